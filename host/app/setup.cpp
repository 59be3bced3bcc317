#include "setup.h"

#include "shortcut/show_hide_shortcut.h"
#include "tray/setup_tray.h"

namespace nivo::app {

Status setup(const shell::AppHandle& app) {
  if (Status failed = setup_tray(app)) return failed;
  return setup_shortcut(app);
}

}  // namespace nivo::app
