/*
 * Joins the user data home with the program identifier and normalises the result; an empty home
 * gives an empty path.
 */
#include "data_folder.h"

#include <cstdlib>

#include "base/os.h"
#include "identity.h"

namespace nivo::config {

std::filesystem::path app_data_folder(const os::Environment& env) {
  const std::filesystem::path base = os::user_data_home(env);
  if (base.empty()) return {};
  return (base / kIdentifier).lexically_normal();
}

std::filesystem::path app_data_folder() {
  // Process variant: each name is looked up with getenv.
  return app_data_folder([](const char* name) { return std::getenv(name); });
}

}  // namespace nivo::config
