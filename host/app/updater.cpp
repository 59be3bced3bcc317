#include "updater.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/log.h"
#include "base/os.h"
#include "config/context.h"
#include "config/identity.h"
#include "shell/services/updater/install_target.h"

namespace nivo::app {

namespace fs = std::filesystem;

namespace {

// How long a download may stall. End-to-end tests of test builds shorten it
// through NIVO_UPDATER_STALL_MS, the way NIVO_TICK_MS shortens the tick.
shell::updater::StallLimit stall_limit() {
  shell::updater::StallLimit limit;
#ifdef NIVO_TEST_SEAMS
  if (const char* text = std::getenv("NIVO_UPDATER_STALL_MS")) {
    std::int64_t ms = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, ms);
    if (error == std::errc() && stop == end && ms > 0) limit.window = std::chrono::milliseconds(ms);
  }
#endif
  return limit;
}

}  // namespace

shell::updater::UpdaterSettings updater_settings() {
  const config::UpdaterConfig c = config::builtin_updater_config();
  shell::updater::UpdaterSettings s;
  s.endpoints = c.endpoints;
  s.pubkey = c.pubkey;
  s.ca_file = c.ca_file;
  s.current_version = config::kVersion;
  s.user_agent = std::string("nivo-timer-updater/") + config::kVersion;
  s.stall = stall_limit();
  s.executable = os::executable_path();
  s.privileged_replace = {s.executable.string(), kReplaceBundleFlag};
  return s;
}

int replace_bundle_command(const char* fresh, const char* bundle) {
  // Only a real bundle, and only with a program in the new one: this runs
  // with administrator rights.
  const fs::path target(bundle);
  const fs::path& program = shell::updater::program_in_bundle();
  if (!shell::updater::find_bundle(target / program).ok() || !fs::is_regular_file(fs::path(fresh) / program)) {
    log_line(std::string("replace bundle: ") + shell::updater::kExtractPathError);
    return 1;
  }
  if (std::error_code ec = shell::updater::replace_bundle(fresh, target)) {
    log_line("replace bundle: " + ec.message());
    return 1;
  }
  return 0;
}

}  // namespace nivo::app
