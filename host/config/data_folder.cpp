#include "data_folder.h"

#include <cstdlib>

#include "identity.h"

namespace nivo::config {

namespace {

std::filesystem::path absolute_from(const Environment& env, const char* name) {
  const char* value = env(name);
  if (!value || !*value) return {};
  std::filesystem::path path(value);
  return path.is_absolute() ? path : std::filesystem::path();
}

}  // namespace

std::filesystem::path app_data_folder(const Environment& env) {
  std::filesystem::path base = absolute_from(env, "XDG_DATA_HOME");
  if (base.empty()) {
    const std::filesystem::path home = absolute_from(env, "HOME");
    if (home.empty()) return {};
    base = home / ".local" / "share";
  }
  return (base / kIdentifier).lexically_normal();
}

std::filesystem::path app_data_folder() {
  return app_data_folder([](const char* name) { return std::getenv(name); });
}

}  // namespace nivo::config
