#include "context.h"

#include <cstdlib>

#include "default_icon.h"
#include "identity.h"

namespace nivo::config {

Context generate_context() {
  Context c;
  c.product_name = kProductName;
  c.version = kVersion;
  c.identifier = kIdentifier;
  c.main_window = main_window_config();
  c.icon_files = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"};
  c.default_window_icon = default_window_icon();
  c.page_files = page_files();
  c.permissions = builtin_permissions();
  c.updater = builtin_updater_config();
  return c;
}

UpdaterConfig builtin_updater_config() {
  UpdaterConfig u;
  // Build settings: each builder supplies their own release server and key;
  // with no endpoint the program never asks for updates.
  if (*NIVO_UPDATER_ENDPOINT) u.endpoints.emplace_back(NIVO_UPDATER_ENDPOINT);
  u.pubkey = NIVO_UPDATER_PUBKEY;
#ifdef NIVO_TEST_SEAMS
  // The end-to-end release server's certificate comes from a test authority.
  if (const char* ca = std::getenv("NIVO_UPDATER_CA_FILE")) u.ca_file = ca;
#endif
  return u;
}

}  // namespace nivo::config
