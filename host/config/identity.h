#pragma once
// Who the program is. The version is written once, in CMakeLists.txt's
// project(); CMake generates config/version.h from it.
#include "config/version.h"

namespace nivo::config {

inline constexpr const char* kProductName = "nivo-timer";
inline constexpr const char* kIdentifier = "com.quillon.nivo-timer";

}  // namespace nivo::config
