// The back-end contracts on the fake back end that host unit tests run the
// application on: a fake that breaks them would let those tests pass
// against behaviour no real desktop has.
#include <thread>

#include "backend_conformance.h"
#include "fake_backend.h"

namespace nivo::shell::testing {
namespace {

// Runs the shared conformance suite on FakeBackend, each hook acting on the fake that the latest
// make_backend call created, doing what a desktop would do to a real back end.
class FakeDriver final : public BackendDriver {
 public:
  std::unique_ptr<Backend> make_backend() override {
    auto backend = std::make_unique<FakeBackend>();
    // The returned unique_ptr owns the fake, so every other hook must run after make_backend and
    // only while that backend is still alive.
    fake_ = backend.get();
    return backend;
  }

  // The deadline is checked before each 5 ms batch, so a condition that is already true returns
  // true without running the loop, and a limit of 10 s allows about 2000 batches at most.
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) override {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      (void)fake_->loop().run_batch(std::chrono::milliseconds(5));
    }
    return true;
  }

  void request_close(Backend&, const std::string& label) override {
    // The window system's request arrives through the loop, not inside the caller.
    std::thread([this, label] {
      fake_->main_thread().run([this, label] {
        // A label with no loop window turns the request into a no-op.
        if (LoopWindow* window = fake_->loop_window(label)) window->request_close();
      });
    }).join();
  }

  // Ready only means that the fake has a page under this label; no loading state is checked.
  bool page_ready(Backend&, const std::string& label) override { return fake_->page(label) != nullptr; }

  void call_from_page(Backend&, const std::string& label, const std::string& command, const std::string& args_json,
                      PageAnswered answered) override {
    // With no error in the third argument the call is treated as coming from the page's own
    // origin, unlike call_from_foreign_origin, which passes an Error there.
    fake_->page(label)->call(command, args_json, std::nullopt, [answered](bool ok, const std::string& json) {
      answered(PageAnswer{ok, json});
    });
  }

  bool call_from_foreign_origin(Backend&, const std::string& label, const std::string& command,
                                PageAnswered answered) override {
    fake_->page(label)->call(command, "{}", Error("calls are accepted only from the program's own origin"),
                             [answered](bool ok, const std::string& json) {
                               answered(PageAnswer{ok, json});
                             });
    // True: the fake can stage a foreign-origin call, so the suite goes on to check the refusal.
    return true;
  }

  std::optional<std::vector<std::string>> page_events(Backend&, const std::string& label) override {
    return fake_->page(label)->events;
  }

  void reload_page(Backend&, const std::string& label) override { fake_->page(label)->load(); }

  std::optional<std::string> tray_title(Backend&) override {
    // With no tray created yet this gives nullopt rather than an empty title.
    if (!fake_->tray()) return std::nullopt;
    return fake_->tray()->title();
  }

  bool click_tray(Backend&) override {
    std::thread([this] { fake_->main_thread().run([this] { fake_->tray()->click(); }); }).join();
    return true;
  }

  bool start_notification_server() override { return true; }
  std::vector<std::string> notification_summaries() override {
    std::vector<std::string> summaries;
    for (const auto& n : fake_->notifications().sent) summaries.push_back(n.summary);
    return summaries;
  }
  bool click_newest_notification() override {
    // At least one notification must have been sent before this is called.
    auto action = fake_->notifications().sent.back().on_default_action;
    std::thread([this, action] { fake_->main_thread().run(action); }).join();
    return true;
  }

  // Another process: a fake back end of its own on a thread of its own.
  std::string claim_elsewhere(const std::string& app_id) override {
    return elsewhere([&](FakeBackend& other) -> std::string {
      // The handler ignores requests, because only the claim outcome is reported.
      const Result<bool> claimed = other.session_instance().claim(app_id, [](InstanceRequest) {});
      if (!claimed.ok()) return "error: " + claimed.error();
      return claimed.value() ? "claimed" : "refused";
    });
  }
  std::string send_from_elsewhere(const std::string& app_id) override {
    return elsewhere([&](FakeBackend& other) -> std::string {
      const Status sent = other.session_instance().send(app_id, InstanceRequest::Activate);
      return sent.ok() ? "sent" : "error: " + sent.error();
    });
  }

 private:
  // Runs `act` on a separate FakeBackend on its own thread while this thread pumps its own fake's
  // loop, so a claim or send that needs this side to answer can go ahead; `answer` is locked
  // because both threads touch it.
  std::string elsewhere(const std::function<std::string(FakeBackend&)>& act) {
    std::optional<std::string> answer;
    std::mutex mutex;
    std::thread other([&] {
      FakeBackend backend;
      std::string a = act(backend);
      std::lock_guard lock(mutex);
      answer = std::move(a);
    });
    (void)pump_until(
        [&] {
          std::lock_guard lock(mutex);
          return answer.has_value();
        },
        std::chrono::seconds(10));
    // The join still waits for the thread even when pumping stops at the 10 s limit.
    other.join();
    return answer.value_or("error: no answer");
  }

  // Stays null until make_backend is called.
  FakeBackend* fake_ = nullptr;
};

// The factory makes a new FakeDriver on each call and names the instance "Fake".
INSTANTIATE_TEST_SUITE_P(Fake, BackendConformance,
                         ::testing::Values(NamedDriver{"Fake", [] { return std::make_unique<FakeDriver>(); }}),
                         driver_name);

}  // namespace
}  // namespace nivo::shell::testing
