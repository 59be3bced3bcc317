#pragma once
// A back end with no desktop behind it, for running the application's
// hooks in host unit tests: a real run loop on the thread that made it,
// windows that report what a window system would, a page per window that
// speaks the bridge's message and reply texts, and a session instance that
// other fake back ends of the same process see, as other processes of the
// program see a real one.
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/json.h"
#include "shell/platform/backend.h"
#include "shell/platform/main_thread.h"
#include "shell/platform/platform.h"
#include "shell/testing/fake_platform.h"

namespace nivo::shell::testing {

// The main thread of a fake back end: tasks from any thread wait in one
// queue that the loop runs in order.
class LoopMainThread final : public MainThread {
 public:
  bool is_current() const override { return std::this_thread::get_id() == owner_; }

  void require(const char* where) const { check_main_thread(is_current(), where); }

  // Runs what is queued now; waits up to `wait` for a task when none is.
  bool run_batch(std::chrono::milliseconds wait) {
    std::deque<Task> batch;
    {
      std::unique_lock lock(mutex_);
      ready_.wait_for(lock, wait, [this] { return !tasks_.empty(); });
      batch.swap(tasks_);
    }
    for (auto& task : batch) task();
    return !batch.empty();
  }

  void shut_down() {
    std::deque<Task> dropped;
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(tasks_);
  }

 protected:
  void post(Task task) override {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
  }

 private:
  std::thread::id owner_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> tasks_;
  bool closed_ = false;
};

// A window as a window system keeps it: shown or not, and a report of each change.
class LoopWindow final : public Window {
 public:
  LoopWindow(std::string label, const LoopMainThread& main, std::function<void(WindowEvent&)> on_event)
      : label_(std::move(label)), main_(main), on_event_(std::move(on_event)) {}

  const std::string& label() const override { return label_; }
  Status show() override {
    main_.require(__func__);
    minimised_ = false;
    set_shown(true);
    return Status::success();
  }
  Status hide() override {
    main_.require(__func__);
    set_shown(false);
    return Status::success();
  }
  Status unminimize() override {
    main_.require(__func__);
    minimised_ = false;
    return Status::success();
  }
  Status set_focus() override {
    main_.require(__func__);
    return Status::success();
  }
  Result<bool> is_visible() const override {
    main_.require(__func__);
    return shown_ && !minimised_;
  }
  Result<bool> is_focused() const override {
    main_.require(__func__);
    return shown_;
  }

  // The close button: the handler may keep the window; otherwise it goes.
  void request_close() {
    WindowEvent e{label_, WindowEvent::Kind::CloseRequested, false};
    if (on_event_) on_event_(e);
    if (e.prevent_close) return;
    set_shown(false);
    report(WindowEvent::Kind::Destroyed);
  }

 private:
  void set_shown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    report(shown ? WindowEvent::Kind::Shown : WindowEvent::Kind::Hidden);
  }
  void report(WindowEvent::Kind kind) {
    WindowEvent e{label_, kind, false};
    if (on_event_) on_event_(e);
  }
  std::string label_;
  const LoopMainThread& main_;
  std::function<void(WindowEvent&)> on_event_;
  bool shown_ = false;
  bool minimised_ = false;
};

// The page of one window, as the bridge presents it to the host: calls go
// out as {"id","cmd","args"} text and come back as the reply envelope.
class LoopPage {
 public:
  using Answered = std::function<void(bool ok, const std::string& json)>;

  LoopPage(std::string window, const AppHooks& hooks, LoopMainThread& main)
      : window_(std::move(window)), hooks_(hooks), main_(main), alive_(std::make_shared<LoopPage*>(this)) {
    subscription_ = hooks_.subscribe(
        window_, [alive = std::weak_ptr<LoopPage*>(alive_)](const std::string& event, const std::string& payload) {
          if (auto self = alive.lock()) (*self)->events.push_back(event + " " + payload);
        });
  }
  ~LoopPage() {
    alive_.reset();
    hooks_.unsubscribe(subscription_);
  }
  LoopPage(const LoopPage&) = delete;
  LoopPage& operator=(const LoopPage&) = delete;

  // A new document: no listeners, nothing received.
  void load() {
    events.clear();
    if (hooks_.on_page_committed) hooks_.on_page_committed(window_);
  }

  void call(const std::string& command, const std::string& args_json, const std::optional<Error>& refusal,
            Answered answered) {
    const std::uint64_t id = next_id_++;
    const std::string message =
        Json{{"id", id}, {"cmd", command}, {"args", Json::parse(args_json, nullptr, false)}}.dump();
    // The reply may come from any thread; the page hears it on the main thread.
    PageReply reply = [main = &main_, answered = std::move(answered), alive = std::weak_ptr<LoopPage*>(alive_),
                       id](std::string envelope) {
      main->run([alive, answered, id, envelope = std::move(envelope)] {
        if (!alive.lock()) return;
        const Json e = Json::parse(envelope, nullptr, false);
        if (!e.is_object() || e.value("id", Json(0)) != Json(id)) return;  // not this call's: the page drops it
        const bool ok = e.value("ok", false);
        answered(ok, (ok ? e.value("value", Json()) : e.value("error", Json())).dump());
      });
    };
    hooks_.on_page_message(window_, message, refusal, std::move(reply));
  }

  std::vector<std::string> events;

 private:
  std::string window_;
  const AppHooks& hooks_;
  LoopMainThread& main_;
  std::uint64_t subscription_ = 0;
  std::uint64_t next_id_ = 1;
  std::shared_ptr<LoopPage*> alive_;
};

class LoopTray final : public Tray {
 public:
  LoopTray(TrayOptions options, const LoopMainThread& main) : options_(std::move(options)), main_(main) {}
  Status set_title(const std::string& title) override {
    main_.require(__func__);
    title_ = title;
    return Status::success();
  }
  Status set_menu(const std::vector<TrayMenuItem>& menu) override {
    main_.require(__func__);
    menu_ = menu;
    return Status::success();
  }
  const std::string& title() const { return title_; }
  const std::vector<TrayMenuItem>& menu() const { return menu_; }
  // A panel's primary click: a left release.
  void click() const {
    if (options_.on_event) options_.on_event(TrayEvent{TrayEvent::Kind::Click, MouseButton::Left, ButtonState::Up});
  }

 private:
  TrayOptions options_;
  const LoopMainThread& main_;
  std::string title_;
  std::vector<TrayMenuItem> menu_;
};

// Who holds which application id among the fake back ends of this process.
class FakeSessionBus {
 public:
  static FakeSessionBus& get() {
    static FakeSessionBus bus;
    return bus;
  }
  struct Holder {
    MainThread* main;
    std::shared_ptr<InstanceHandler> handler;
  };
  bool take(const std::string& app_id, const void* owner, Holder holder) {
    std::lock_guard lock(mutex_);
    auto [it, fresh] = held_.try_emplace(app_id, owner, holder);
    if (!fresh && it->second.first != owner) return false;
    it->second.second = std::move(holder);
    return true;
  }
  void release_all(const void* owner) {
    std::lock_guard lock(mutex_);
    std::erase_if(held_, [owner](const auto& entry) { return entry.second.first == owner; });
  }
  std::optional<Holder> holder(const std::string& app_id) {
    std::lock_guard lock(mutex_);
    auto it = held_.find(app_id);
    if (it == held_.end()) return std::nullopt;
    return it->second.second;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::pair<const void*, Holder>> held_;
};

class LoopSessionInstance final : public SessionInstance {
 public:
  LoopSessionInstance(LoopMainThread& main) : main_(main) {}  // NOLINT(google-explicit-constructor)
  ~LoopSessionInstance() override { FakeSessionBus::get().release_all(this); }
  LoopSessionInstance(const LoopSessionInstance&) = delete;
  LoopSessionInstance& operator=(const LoopSessionInstance&) = delete;

  Result<bool> claim(const std::string& app_id, InstanceHandler handler) override {
    main_.require(__func__);
    return FakeSessionBus::get().take(app_id, this, {&main_, std::make_shared<InstanceHandler>(std::move(handler))});
  }
  // Waits, as a real send does, until the holder's loop has taken the request.
  Status send(const std::string& app_id, InstanceRequest request) override {
    main_.require(__func__);
    auto holder = FakeSessionBus::get().holder(app_id);
    if (!holder) return Status::failure("no one holds " + app_id);
    auto taken = std::make_shared<std::promise<void>>();
    std::future<void> done = taken->get_future();
    holder->main->run([handler = holder->handler, request, taken] {
      (*handler)(request);
      taken->set_value();
    });
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
      return Status::failure(app_id + " did not answer");
    return Status::success();
  }

 private:
  LoopMainThread& main_;
};

class FakeBackend final : public Backend, public Platform {
 public:
  FakeBackend() = default;
  FakeBackend(const FakeBackend&) = delete;
  FakeBackend& operator=(const FakeBackend&) = delete;

  Platform& platform() override { return *this; }

  Status run(const AppContext& context, const AppHooks& hooks) override {
    main_.require(__func__);
    for (const WindowConfig& config : context.windows) {
      auto window = std::make_shared<LoopWindow>(config.label, main_, hooks.on_window_event);
      auto page = std::make_unique<LoopPage>(config.label, hooks, main_);
      page->load();
      if (config.visible) (void)window->show();
      windows_.emplace(config.label, window);
      pages_.emplace(config.label, std::move(page));
    }
    if (Status set_up = hooks.setup ? hooks.setup() : Status::success(); !set_up.ok()) {
      end_windows();
      return Status::failure("Failed to setup app: " + set_up.error());
    }
    while (!quit_) (void)main_.run_batch(std::chrono::milliseconds(50));
    if (hooks.on_exit) hooks.on_exit();
    end_windows();
    if (exit_code_ != 0) std::exit(exit_code_);
    return Status::success();
  }

  MainThread& main_thread() override { return main_; }
  Result<std::shared_ptr<Tray>> create_tray(TrayOptions options) override {
    main_.require(__func__);
    tray_ = std::make_shared<LoopTray>(std::move(options), main_);
    return std::shared_ptr<Tray>(tray_);
  }
  Result<std::shared_ptr<GlobalShortcuts>> create_global_shortcuts(ShortcutHandler) override {
    return Result<std::shared_ptr<GlobalShortcuts>>::failure("this back end has no global shortcuts");
  }
  SessionInstance& session_instance() override { return instance_; }
  Notifier& notifier() override {
    main_.require(__func__);
    return notifier_;
  }
  std::shared_ptr<Window> window(const std::string& label) override {
    main_.require(__func__);
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
  }
  Status open_url(const std::string& url) override { return Status::failure("nothing opens " + url + " here"); }
  void restart() override {
    main_.require(__func__);
    quit_ = true;
  }
  void exit(int code) override {
    main_.require(__func__);
    exit_code_ = code;
    quit_ = true;
  }

  // What a driver plays: the window system, the page, the panel.
  LoopMainThread& loop() { return main_; }
  LoopWindow* loop_window(const std::string& label) {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
  }
  LoopPage* page(const std::string& label) {
    auto it = pages_.find(label);
    return it == pages_.end() ? nullptr : it->second.get();
  }
  LoopTray* tray() { return tray_.get(); }
  FakeNotifier& notifications() { return notifier_; }

 private:
  void end_windows() {
    main_.shut_down();
    pages_.clear();
    windows_.clear();
  }

  LoopMainThread main_;
  LoopSessionInstance instance_{main_};
  FakeNotifier notifier_;
  std::map<std::string, std::shared_ptr<LoopWindow>> windows_;
  std::map<std::string, std::unique_ptr<LoopPage>> pages_;
  std::shared_ptr<LoopTray> tray_;
  bool quit_ = false;
  int exit_code_ = 0;
};

}  // namespace nivo::shell::testing
