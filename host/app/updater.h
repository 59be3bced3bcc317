#pragma once
// The program's updater: its settings from the built-in configuration, and
// the privileged bundle replacement the updater runs this program for.
#include "shell/services/updater/updater_service.h"

namespace nivo::app {

inline constexpr const char* kReplaceBundleFlag = "--replace-bundle";

shell::updater::UpdaterSettings updater_settings();

// `nivo-timer --replace-bundle NEW BUNDLE`, run as the administrator through
// the authorisation prompt: replaces BUNDLE by NEW. Returns the exit status.
int replace_bundle_command(const char* fresh, const char* bundle);

}  // namespace nivo::app
