#pragma once
// The Linux back end: GTK 3 windows with WebKitGTK 4.1 web views.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/platform/backend.h"
#include "shell/platform/platform.h"

namespace nivo::shell::gtk {

class GtkMainThread;
class NativeWindow;
class PageView;

class GtkBackend final : public Backend, public Platform {
 public:
  struct Options {
    bool automation = false;  // accept WebDriver sessions
    std::vector<std::string> argv;  // for restart
  };

  explicit GtkBackend(Options options);
  ~GtkBackend() override;

  Status run(const AppContext& context, const RunHooks& hooks) override;

  MainThread& main_thread() override;
  Result<std::shared_ptr<Tray>> create_tray(TrayOptions options) override;
  Result<std::shared_ptr<GlobalShortcuts>> create_global_shortcuts(ShortcutHandler handler) override;
  std::shared_ptr<Window> window(const std::string& label) override;
  Status open_url(const std::string& url) override;
  void restart() override;
  void exit(int code) override;

 private:
  struct Impl;
  Options options_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nivo::shell::gtk
