#pragma once
// A scriptable stand-in for the desktop back end, for host unit tests:
// windows that log what was done to them, a main thread whose posted tasks
// wait until the test runs them, and tray and hot-key services that record
// their use.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/app.h"
#include "shell/platform/platform.h"

namespace nivo::shell::testing {

// Shared by a fake platform and its windows, so a test can read every
// window operation in the order it happened ("main.show", ...).
using OpLog = std::vector<std::string>;

class FakeWindow final : public Window {
 public:
  FakeWindow(std::string label, std::shared_ptr<OpLog> log) : label_(std::move(label)), log_(std::move(log)) {}

  const std::string& label() const override { return label_; }
  Status show() override { return record("show"); }
  Status hide() override { return record("hide"); }
  Status unminimize() override { return record("unminimize"); }
  Status set_focus() override { return record("set_focus"); }
  Result<bool> is_visible() const override {
    if (visibility_error) return Result<bool>::failure(*visibility_error);
    return visible;
  }
  Result<bool> is_focused() const override { return focused; }

  bool visible = true;
  bool focused = true;
  std::optional<Error> visibility_error;  // set: is_visible fails with it
  std::optional<Error> op_error;          // set: every operation fails with it (after logging)

 private:
  Status record(const std::string& op) {
    log_->push_back(label_ + "." + op);
    return op_error ? Status::failure(*op_error) : Status::success();
  }
  std::string label_;
  std::shared_ptr<OpLog> log_;
};

class FakeMainThread final : public MainThread {
 public:
  bool is_current() const override { return current; }

  // False: the test plays another thread, as the countdown's runtime is.
  bool current = true;

  // Runs posted tasks, and what they post, until none is left.
  std::size_t run_pending() {
    std::size_t ran = 0;
    while (!queue.empty()) {
      Task t = std::move(queue.front());
      queue.pop_front();
      t();
      ++ran;
    }
    return ran;
  }
  std::deque<Task> queue;

 protected:
  void post(Task task) override { queue.push_back(std::move(task)); }
};

class FakeTray final : public Tray {
 public:
  Status set_title(const std::string& title) override {
    titles.push_back(title);
    return title_error ? Status::failure(*title_error) : Status::success();
  }
  Status set_menu(const std::vector<TrayMenuItem>& menu) override {
    menus.push_back(menu);
    return Status::success();
  }
  std::vector<std::string> titles;
  std::vector<std::vector<TrayMenuItem>> menus;  // every menu set after creation
  std::optional<Error> title_error;
};

class FakeGlobalShortcuts final : public GlobalShortcuts {
 public:
  void register_shortcut(const Shortcut& shortcut, const ShortcutName& name, ShortcutBound bound) override {
    names.push_back(name);
    if (answer_later) {
      waiting.push_back(std::move(bound));
      return;
    }
    if (register_error) return bound(Result<std::string>::failure(*register_error));
    registered.push_back(shortcut);
    bound(describe_shortcut(shortcut));
  }
  void release() override { ++releases; }
  std::vector<Shortcut> registered;
  std::vector<ShortcutName> names;
  int releases = 0;
  std::optional<Error> register_error;  // set: the service refuses every shortcut
  bool answer_later = false;            // set: registrations wait in `waiting`, as a portal's do
  std::vector<ShortcutBound> waiting;
};

// Holds the application id when `holder` says so; records what is sent.
class FakeSessionInstance final : public SessionInstance {
 public:
  Result<bool> claim(const std::string& app_id, InstanceHandler h) override {
    claimed.push_back(app_id);
    if (claim_error) return Result<bool>::failure(*claim_error);
    if (held_elsewhere) return false;
    handler = std::move(h);
    return true;
  }
  Status send(const std::string& app_id, InstanceRequest request) override {
    sent.emplace_back(app_id, request);
    if (holder_ends_on_send) held_elsewhere = false;
    if (!held_elsewhere) return Status::failure("no one holds " + app_id);
    return send_error ? Status::failure(*send_error) : Status::success();
  }

  bool held_elsewhere = false;
  bool holder_ends_on_send = false;  // the holder quits just as a request reaches it
  std::optional<Error> claim_error;  // set: claiming fails, as without a bus
  std::optional<Error> send_error;   // set: the holder does not answer
  std::vector<std::string> claimed;
  std::vector<std::pair<std::string, InstanceRequest>> sent;
  InstanceHandler handler;
};

class FakeNotifier final : public Notifier {
 public:
  void send(Notification notification) override { sent.push_back(std::move(notification)); }
  std::vector<Notification> sent;
};

class FakePlatform final : public Platform {
 public:
  MainThread& main_thread() override { return main; }

  Result<std::shared_ptr<Tray>> create_tray(TrayOptions options) override {
    if (tray_error) return Result<std::shared_ptr<Tray>>::failure(*tray_error);
    tray_options = std::move(options);
    tray = std::make_shared<FakeTray>();
    return std::shared_ptr<Tray>(tray);
  }

  Result<std::shared_ptr<GlobalShortcuts>> create_global_shortcuts(ShortcutHandler handler) override {
    if (shortcuts_error) return Result<std::shared_ptr<GlobalShortcuts>>::failure(*shortcuts_error);
    shortcut_handler = std::move(handler);
    shortcuts = std::make_shared<FakeGlobalShortcuts>();
    shortcuts->register_error = register_error;
    shortcuts->answer_later = shortcuts_answer_later;
    return std::shared_ptr<GlobalShortcuts>(shortcuts);
  }

  SessionInstance& session_instance() override { return instance; }
  Notifier& notifier() override { return notifications; }

  std::shared_ptr<Window> window(const std::string& label) override {
    auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second;
  }

  Status open_url(const std::string& url) override {
    opened_urls.push_back(url);
    return Status::success();
  }
  void restart() override { ++restarts; }
  void exit(int code) override { exit_codes.push_back(code); }

  std::shared_ptr<FakeWindow> add_window(const std::string& label) {
    auto w = std::make_shared<FakeWindow>(label, log);
    windows[label] = w;
    return w;
  }

  std::shared_ptr<OpLog> log = std::make_shared<OpLog>();
  FakeMainThread main;
  std::map<std::string, std::shared_ptr<FakeWindow>> windows;

  std::optional<Error> tray_error;
  std::optional<TrayOptions> tray_options;
  std::shared_ptr<FakeTray> tray;

  std::optional<Error> shortcuts_error;  // set: creating the service fails
  std::optional<Error> register_error;   // set: the service refuses every shortcut
  bool shortcuts_answer_later = false;   // set: the service answers registrations only when told
  ShortcutHandler shortcut_handler;
  std::shared_ptr<FakeGlobalShortcuts> shortcuts;

  FakeSessionInstance instance;
  FakeNotifier notifications;
  std::vector<std::string> opened_urls;
  int restarts = 0;
  std::vector<int> exit_codes;
};

// An application handle over `platform` (null: no back end, as in
// host-only tests) and `runtime` (null: none; commands that need one must
// not be called). The platform must outlive the handle's use.
inline AppHandle make_app(Platform* platform, std::shared_ptr<Runtime> runtime = nullptr) {
  auto core = std::make_shared<AppCore>();
  core->platform = platform;
  core->runtime = std::move(runtime);
  return AppHandle(core);
}

}  // namespace nivo::shell::testing
