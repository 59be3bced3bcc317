#pragma once
// The Linux back end: GTK 3 windows with WebKitGTK 4.1 web views.
#include <memory>
#include <string>
#include <vector>

#include "shell/platform/backend.h"
#include "shell/platform/make_backend.h"
#include "shell/platform/platform.h"

namespace nivo::shell::gtk {

class GtkBackend final : public Backend, public Platform {
 public:
  using Options = BackendOptions;

  // On the thread that will run GTK: it becomes the main thread.
  explicit GtkBackend(Options options);
  ~GtkBackend() override;
  GtkBackend(const GtkBackend&) = delete;
  GtkBackend& operator=(const GtkBackend&) = delete;

  Platform& platform() override { return *this; }
  Status run(const AppContext& context, const AppHooks& hooks) override;

  MainThread& main_thread() override;
  Result<std::shared_ptr<Tray>> create_tray(TrayOptions options) override;
  Result<std::shared_ptr<GlobalShortcuts>> create_global_shortcuts(ShortcutHandler handler) override;
  SessionInstance& session_instance() override;
  Notifier& notifier() override;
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
