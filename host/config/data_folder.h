#pragma once
// The per-user folder of the program's own data (settings): the system's
// folder for programs' data joined with the program's identifier.
#include <filesystem>

#include "base/os.h"

namespace nivo::config {

using Environment = os::Environment;

// <user data home>/<identifier>, the home as os::user_data_home finds it.
// Empty when the environment gives no absolute folder.
std::filesystem::path app_data_folder(const Environment& env);
std::filesystem::path app_data_folder();  // from the process environment

}  // namespace nivo::config
