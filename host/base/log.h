#pragma once
// The host's one way to write to standard error: a whole line in one write,
// so lines from threads that report at the same moment never interleave.
#include <string_view>

namespace nivo {

void log_line(std::string_view text);

}  // namespace nivo
