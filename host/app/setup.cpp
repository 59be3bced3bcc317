#include "setup.h"

#include "shortcut/show_hide_shortcut.h"
#include "tray/app_tray.h"

namespace nivo::app {

Status setup(const shell::AppHandle& app) {
  if (Status tray = setup_tray(app); !tray.ok()) return tray;
  return setup_shortcut(app);
}

}  // namespace nivo::app
