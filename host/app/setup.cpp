/*
 * Runs the setup steps in order, tray, then period-end notice, then hot key, and returns the first
 * failing status.
 */
#include "setup.h"

#include "config/data_folder.h"
#include "notify/period_end_notice.h"
#include "shortcut/show_hide_shortcut.h"
#include "tray/app_tray.h"

namespace nivo::app {

Status setup(const shell::AppHandle& app) {
  if (Status tray = setup_tray(app); !tray.ok()) return tray;
  if (Status notice = setup_period_end_notice(app); !notice.ok()) return notice;
  return setup_shortcut(app, NoticeRecord(notice_record_file(config::app_data_folder())));
}

}  // namespace nivo::app
