/*
 * Implements the os interface for Linux. Threads are named through pthread and timer slack is set
 * through prctl. The program path is read once from the /proc/self/exe link into a function-local
 * static. The data home follows the XDG rule, where absolute_from treats an unset, empty or
 * relative variable as absent.
 */
#include <pthread.h>
#include <sys/prctl.h>

#include <string>

#include "os.h"

namespace nivo::os {

namespace {

std::filesystem::path absolute_from(const Environment& env, const char* name) {
  const char* value = env(name);
  if (!value || !*value) return {};
  std::filesystem::path path(value);
  return path.is_absolute() ? path : std::filesystem::path();
}

}  // namespace

void name_this_thread(std::string_view name) {
  // The kernel keeps 15 bytes and refuses a longer name outright.
  const std::string cut(name.substr(0, 15));
  pthread_setname_np(pthread_self(), cut.c_str());
}

// A slack of 1 nanosecond is the smallest the kernel takes; a value of 0 would restore the
// thread's default slack instead.
void keep_timers_exact_on_this_thread() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

const std::filesystem::path& executable_path() {
  static const std::filesystem::path path = [] {
    std::error_code ec;
    std::filesystem::path link = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : link;
  }();
  return path;
}

std::filesystem::path user_data_home(const Environment& env) {
  std::filesystem::path base = absolute_from(env, "XDG_DATA_HOME");
  if (!base.empty()) return base;
  const std::filesystem::path home = absolute_from(env, "HOME");
  if (home.empty()) return {};
  return home / ".local" / "share";
}

std::string_view system_modifier_name() { return "Super"; }

}  // namespace nivo::os
