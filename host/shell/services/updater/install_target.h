#pragma once
// What an install of this program is on the system it was built for: the
// names its releases go by, where the program sits inside its bundle, how
// the bundle is found and how the administrator is asked to replace it.
// One source file per system defines it (install_target_linux.cpp); the
// build compiles only its own. Download, manifest and signature checks are
// the same everywhere and live elsewhere; so does the restart into the new
// bundle, which is the desktop back end's (Platform::restart).
//
// On macOS the bundle is nivo-timer.app with the program at
// Contents/MacOS/nivo-timer, the system is "darwin" and the administrator is
// asked through osascript; docs/porting-macos.md describes that file.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace nivo::shell::updater {

inline constexpr const char* kExtractPathError = "Failed to determine updater package extract path.";

// The system's name in endpoint addresses ({{target}}) and in the release
// manifest's platform keys ("<os>-<arch>").
std::string_view target_os();

// The processor's name likewise ({{arch}}): fixed when the program is
// compiled, so a build for one processor asks only for its own releases.
#if defined(__x86_64__)
inline constexpr std::string_view kTargetArch = "x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view kTargetArch = "aarch64";
#else
#error "No release name for this processor: add one to install_target.h and to scripts/publish-bundle."
#endif

// The program's file inside a bundle, relative to the bundle's folder.
const std::filesystem::path& program_in_bundle();

// The bundle that holds `executable`, the running program; fails with
// kExtractPathError when the program does not sit in a bundle of its own.
Result<std::filesystem::path> find_bundle(const std::filesystem::path& executable);

// Runs `argv` (the program as argv[0]) with administrator rights through the
// desktop's authorisation prompt; true when it ran and succeeded.
bool run_as_administrator(const std::vector<std::string>& argv);

}  // namespace nivo::shell::updater
