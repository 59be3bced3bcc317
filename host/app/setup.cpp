#include "setup.h"

#include "notify/period_end_notice.h"
#include "shortcut/show_hide_shortcut.h"
#include "tray/app_tray.h"

namespace nivo::app {

Status setup(const shell::AppHandle& app) {
  if (Status tray = setup_tray(app); !tray.ok()) return tray;
  if (Status notice = setup_period_end_notice(app); !notice.ok()) return notice;
  return setup_shortcut(app);
}

}  // namespace nivo::app
