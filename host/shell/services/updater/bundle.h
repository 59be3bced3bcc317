#pragma once
// The installed bundle (a folder that holds the program and what it installs
// beside it; install_target.h says where) and its replacement by a new one.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/error.h"

namespace nivo::shell::updater {

inline constexpr const char* kMoveIntoPlaceError = "Failed to move the new app into place";

// How a folder is moved; a seam so that a test can make one move fail.
using MovePath = std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)>;
// Renames, and copies then deletes across file systems.
std::error_code move_path(const std::filesystem::path& from, const std::filesystem::path& to);

// Puts the unpacked bundle `fresh` in place of `bundle`, keeping the old one
// aside until the new one is in place and moving it back if anything fails.
// Fails with an error code of std::errc::permission_denied when the folder
// holding the bundle cannot be written.
std::error_code replace_bundle(const std::filesystem::path& fresh, const std::filesystem::path& bundle,
                               const MovePath& move = move_path);

// Runs `argv` (the program as argv[0]) with administrator rights; true when
// it ran and succeeded.
using RunPrivileged = std::function<bool(const std::vector<std::string>& argv)>;

struct InstallOptions {
  std::filesystem::path bundle;
  std::filesystem::path temp_dir;  // where the extraction folder is made
  // The command that replaces the bundle as the administrator: the program
  // path with the arguments that make it call replace_bundle.
  std::vector<std::string> privileged_replace;
  RunPrivileged run_privileged;
  MovePath move = move_path;
};

// Unpacks `archive` and replaces the bundle. On every failure the bundle on
// disk is as it was and the extraction folder is gone.
Status install_bundle(std::string_view archive, const InstallOptions& options);

}  // namespace nivo::shell::updater
