#include "context.h"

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
  // Build settings: each builder supplies their own release server and key.
  if (*NIVO_UPDATER_ENDPOINT) c.updater.endpoints.emplace_back(NIVO_UPDATER_ENDPOINT);
  c.updater.pubkey = NIVO_UPDATER_PUBKEY;
  return c;
}

}  // namespace nivo::config
