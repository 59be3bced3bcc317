#include "log.h"

#include <unistd.h>

#include <cerrno>

#include <string>

namespace nivo {

void log_line(std::string_view text) {
  std::string line(text);
  line += '\n';
  // Standard error is unbuffered; one write(2) keeps the line whole.
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere left to report it
    rest.remove_prefix(std::size_t(n));
  }
}

}  // namespace nivo
