#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "install_target.h"

extern char** environ;

namespace nivo::shell::updater {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBinFolder = "bin";
constexpr const char* kProgramFile = "nivo-timer";

}  // namespace

std::string_view target_os() { return "linux"; }

const fs::path& program_in_bundle() {
  static const fs::path path = fs::path(kBinFolder) / kProgramFile;
  return path;
}

// The bundle is <bundle>/bin/nivo-timer with nothing else in bin/: a folder
// shared with other programs (/usr, /usr/local) is the system's, never ours
// to replace.
Result<fs::path> find_bundle(const fs::path& executable) {
  const fs::path bin = executable.parent_path();
  if (executable.filename() != kProgramFile || bin.filename() != kBinFolder || !bin.has_parent_path())
    return Result<fs::path>::failure(kExtractPathError);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(bin, ec))
    if (e.path().filename() != kProgramFile) return Result<fs::path>::failure(kExtractPathError);
  if (ec) return Result<fs::path>::failure(kExtractPathError);
  const fs::path bundle = bin.parent_path();
  if (bundle == bundle.root_path()) return Result<fs::path>::failure(kExtractPathError);
  return bundle;
}

// Through pkexec, which shows the desktop's polkit prompt.
bool run_as_administrator(const std::vector<std::string>& argv) {
  std::vector<std::string> full{"pkexec"};
  full.insert(full.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  args.reserve(full.size() + 1);
  for (auto& a : full) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "pkexec", nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace nivo::shell::updater
