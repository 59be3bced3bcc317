/*
 * Builds the program's shell in two steps. assemble registers the stores, services, the shared
 * timer state, the setup step, the window-event rules, the command table and a hold rule on the
 * builder. shell_context copies the generated context's names, windows and icon into the shell's
 * form, and wraps its page files and permission table in lookup functions. Those functions capture
 * the files and the table by value, not by reference to the context.
 */
#include "assemble.h"

#include "commands.h"
#include "config/data_folder.h"
#include "config/permissions.h"
#include "setup.h"
#include "shell/services/opener/opener_service.h"
#include "shell/services/process/process_service.h"
#include "shell/services/store/store_service.h"
#include "timer_v2/emit.h"
#include "timer_v2/timer_v2_state.h"
#include "timer_v2/update_hold_rule.h"
#include "tray/app_tray.h"
#include "updater.h"
#include "window/main_window.h"

namespace nivo::app {

void assemble(shell::Builder& builder) {
  builder.service(std::make_unique<shell::StoreService>(config::app_data_folder()));
  builder.service(std::make_unique<shell::ProcessService>());
  builder.manage(std::make_shared<timer_v2::TimerV2State>());
  builder.service(std::make_unique<shell::updater::UpdaterService>(updater_settings()));
  builder.setup(setup);
  // The opener's scope is the permission table's; it is built into the
  // program, so reading it here does not wait for the context.
  builder.service(std::make_unique<shell::OpenerService>(
      [table = config::builtin_permissions()](const std::string& url) { return table.url_in_opener_scope(url); }));
  // Both handlers get the same event, and the close rule runs first, so the tray's handler already
  // sees prevent_close set on a close request.
  builder.on_window_event([](const shell::AppHandle& app, shell::WindowEvent& event) {
    on_window_event(app, event);
    on_tray_window_event(app, event);
  });
  // One table holds the window, timer and shortcut commands.
  builder.command_table(command_table());
  // Ticks nobody can see cost the page nothing; the newest arrives on showing.
  builder.hold_while_hidden(timer_v2::kUpdateEvent, timer_v2::update_may_replace);
}

shell::AppContext shell_context(const config::Context& c) {
  shell::AppContext s;
  s.product_name = c.product_name;
  s.version = c.version;
  s.identifier = c.identifier;
  s.windows = {c.main_window};
  s.default_window_icon = c.default_window_icon;
  // A path not among the page files yields nullopt; a found file's content type and body are moved
  // into the Asset.
  s.asset = [files = c.page_files](std::string_view path) -> std::optional<shell::Asset> {
    auto served = config::lookup_page_file(files, path);
    if (!served) return std::nullopt;
    return shell::Asset{std::move(served->content_type), std::move(served->body)};
  };
  // The permission check is the table's allows(key, window) as it is.
  s.allowed = [table = c.permissions](std::string_view key, std::string_view window) {
    return table.allows(key, window);
  };
  return s;
}

}  // namespace nivo::app
