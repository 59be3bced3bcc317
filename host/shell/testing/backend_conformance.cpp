/*
 * Runs one set of behavioural tests against any back end that BackendConformance is given. Each
 * test gets a driver from its parameter, has the driver build a back end, and runs a body on the
 * back end's main thread through run_with while the event loop runs. A Recorder supplies the
 * application hooks and keeps what the back end reported. The driver acts as the user and the
 * page, and it pumps the loop until a condition holds or kLimit passes. Most results are checked
 * after run returns, once the loop has ended.
 */
#include "backend_conformance.h"

#include <gmock/gmock.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "base/json.h"
#include "shell/platform/platform.h"

namespace nivo::shell::testing {

// Served as the window's only document; each '__nivo_event' the page receives is kept in
// window.__conformanceEvents as the event name, a space and its payload as JSON, such as "tick 1",
// the form the events test expects.
std::string conformance_page() {
  return R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>conformance</title>
<script>
  window.__conformanceEvents = [];
  document.addEventListener('__nivo_event', (e) => {
    const m = JSON.parse(e.detail);
    window.__conformanceEvents.push(m.event + ' ' + JSON.stringify(m.payload));
  });
</script></head><body><p>conformance</p></body></html>)html";
}

namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;

// Generous: it turns a hang into a failure, and the machine may be loaded.
constexpr auto kLimit = 30s;
// The only configured window; lookups under any other label are expected to return null.
constexpr const char* kWindow = "main";

// One window of 448 by 400 that loads index.html; the asset callback serves that page for
// "/index.html" and nothing else, and the permission callback allows every pair it is asked about.
AppContext conformance_context() {
  AppContext context;
  context.product_name = "conformance";
  context.version = "0.0.1";
  context.identifier = "com.quillon.nivo-timer.conformance";
  WindowConfig window;
  window.label = kWindow;
  window.url = "index.html";
  window.title = "conformance main";
  window.width = 448;
  window.height = 400;
  context.windows.push_back(window);
  context.asset = [](std::string_view path) -> std::optional<Asset> {
    if (path == "/index.html") return Asset{"text/html; charset=utf-8", conformance_page()};
    return std::nullopt;
  };
  context.allowed = [](std::string_view, std::string_view) { return true; };
  return context;
}

// What the back end told the application, in order; filled on the main
// thread (page replies arrive from elsewhere and are joined at the end).
struct Recorder {
  std::vector<std::pair<std::string, WindowEvent::Kind>> window_events;
  // True at first, so a close request is refused until a test clears it.
  bool prevent_close = true;

  struct Message {
    std::string window;
    std::string text;
    std::optional<Error> refusal;
  };
  std::vector<Message> messages;
  // Set: replies wait until the test releases them, from another thread.
  bool hold_replies = false;
  // Each held reply is kept with its envelope parsed, so a test can send it later from a thread of
  // its choosing.
  std::vector<std::pair<Json, PageReply>> held;

  std::vector<std::string> committed;
  struct Subscription {
    std::string window;
    PageDelivery deliver;
  };
  std::map<std::uint64_t, Subscription> subscriptions;
  std::vector<std::uint64_t> unsubscribed;
  // Reply threads, joined when the recorder is destroyed; a std::thread destroyed while still
  // joinable ends the program.
  std::vector<std::thread> repliers;

  ~Recorder() {
    for (auto& t : repliers) t.join();
  }

  // The reply the page gets: what it asked, echoed back, or the refusal.
  static std::string envelope_for(const Json& message, const std::optional<Error>& refusal, const std::string& window) {
    // The id is copied back so the reply matches its call; it is 0 when the message has none.
    Json envelope{{"id", message.value("id", Json(0))}};
    if (refusal) {
      envelope["ok"] = false;
      envelope["error"] = *refusal;
    } else {
      envelope["ok"] = true;
      // Echoing the command and the window lets a test see which call an answer belongs to.
      envelope["value"] = Json{{"cmd", message.value("cmd", "")}, {"window", window}};
    }
    return envelope.dump();
  }

  // Answers from another thread, as the shell's asynchronous commands do.
  void reply_from_elsewhere(PageReply reply, std::string envelope) {
    // Each reply gets a thread of its own, and none is joined before the destructor, so replies
    // may arrive in any order.
    repliers.emplace_back(
        [reply = std::move(reply), envelope = std::move(envelope)]() mutable { reply(std::move(envelope)); });
  }

  AppHooks hooks() {
    AppHooks hooks;
    hooks.on_window_event = [this](WindowEvent& e) {
      window_events.emplace_back(e.label, e.kind);
      // Only close requests get a verdict, taken from prevent_close at the moment of the request.
      if (e.kind == WindowEvent::Kind::CloseRequested) e.prevent_close = prevent_close;
    };
    hooks.on_page_message = [this](const std::string& window, std::string_view text,
                                   const std::optional<Error>& refusal, PageReply reply) {
      messages.push_back({window, std::string(text), refusal});
      Json message = Json::parse(text, nullptr, false);
      // Text that is not a JSON object is treated as an empty object, so the envelope still gets
      // id 0 and an empty command.
      if (!message.is_object()) message = Json::object();
      std::string envelope = envelope_for(message, refusal, window);
      if (hold_replies) held.emplace_back(Json::parse(envelope), std::move(reply));
      else reply_from_elsewhere(std::move(reply), std::move(envelope));
    };
    hooks.on_page_committed = [this](const std::string& window) { committed.push_back(window); };
    hooks.subscribe = [this](const std::string& window, PageDelivery deliver) {
      // Ids start at 1 and grow with the map, so the first window to subscribe gets 1.
      const std::uint64_t id = subscriptions.size() + 1;
      subscriptions[id] = {window, std::move(deliver)};
      return id;
    };
    hooks.unsubscribe = [this](std::uint64_t id) { unsubscribed.push_back(id); };
    return hooks;
  }
};

// Runs `backend` with the window "main" and `body` on the main thread once
// the loop runs; the loop ends when the body returns, however it returns.
Status run_with(Backend& backend, Recorder& recorder, const std::function<void()>& body) {
  const AppContext context = conformance_context();
  AppHooks hooks = recorder.hooks();
  // setup runs before the loop; posting the body from another thread queues it, instead of running
  // it at once as run does on the main thread, so the body starts only once the loop runs.
  hooks.setup = [&backend, &body] {
    // Handed over from another thread, so it waits for the loop to run.
    std::thread([&backend, &body] {
      // exit(0) follows the body even when an ASSERT inside it fails, because a failed ASSERT only
      // returns from the lambda, so the loop always ends.
      backend.platform().main_thread().run([&backend, &body] {
        body();
        backend.platform().exit(0);
      });
    }).join();
    return Status::success();
  };
  return backend.run(context, hooks);
}

// Looks only at events for the main window.
bool saw(const Recorder& recorder, WindowEvent::Kind kind) {
  for (const auto& [label, k] : recorder.window_events)
    if (label == kWindow && k == kind) return true;
  return false;
}

// Shows, hides and shows the window again, then sends two close requests: the first is refused and
// the second is allowed.
TEST_P(BackendConformance, AWindowReportsShowingHidingAndCloseRequestsThatAHandlerMayRefuse) {
  auto driver = GetParam().make();
  auto backend = driver->make_backend();
  Recorder recorder;
  Platform& platform = backend->platform();
  const Status ran = run_with(*backend, recorder, [&] {
    EXPECT_EQ(platform.window("elsewhere"), nullptr);
    const std::shared_ptr<Window> window = platform.window(kWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->label(), kWindow);
    // is_visible can fail, and a failure counts as not visible.
    const auto visible = [&] { return window->is_visible().ok() && window->is_visible().value(); };
    ASSERT_TRUE(driver->pump_until([&] { return visible() && saw(recorder, WindowEvent::Kind::Shown); }, kLimit))
        << "a window configured visible is shown and says so";

    // Cleared before each step so an event left from the step before cannot satisfy the next wait.
    recorder.window_events.clear();
    ASSERT_TRUE(window->hide().ok());
    ASSERT_TRUE(driver->pump_until([&] { return saw(recorder, WindowEvent::Kind::Hidden); }, kLimit));
    EXPECT_FALSE(visible());
    EXPECT_FALSE(saw(recorder, WindowEvent::Kind::Shown));

    recorder.window_events.clear();
    ASSERT_TRUE(window->show().ok());
    ASSERT_TRUE(driver->pump_until([&] { return visible() && saw(recorder, WindowEvent::Kind::Shown); }, kLimit));

    // Refused: the window stays where it is.
    recorder.window_events.clear();
    driver->request_close(*backend, kWindow);
    ASSERT_TRUE(driver->pump_until([&] { return saw(recorder, WindowEvent::Kind::CloseRequested); }, kLimit));
    (void)driver->pump_until([] { return false; }, 300ms);  // room for a wrong hide to happen
    EXPECT_TRUE(visible());
    EXPECT_FALSE(saw(recorder, WindowEvent::Kind::Hidden));

    // Allowed: the window leaves the screen.
    recorder.prevent_close = false;
    recorder.window_events.clear();
    driver->request_close(*backend, kWindow);
    ASSERT_TRUE(driver->pump_until([&] { return saw(recorder, WindowEvent::Kind::Hidden); }, kLimit));
    EXPECT_FALSE(visible());
    EXPECT_TRUE(saw(recorder, WindowEvent::Kind::CloseRequested));
  });
  EXPECT_TRUE(ran.ok()) << ran.error();
}

TEST_P(BackendConformance, TasksHandedOverFromOtherThreadsRunInOrderOnTheMainThread) {
  auto driver = GetParam().make();
  auto backend = driver->make_backend();
  Recorder recorder;
  MainThread& main = backend->platform().main_thread();
  // Checked before the loop runs: the thread that built the back end is the main thread, and
  // another thread is not.
  EXPECT_TRUE(main.is_current()) << "the thread that made the back end is its main thread";
  bool current_elsewhere = true;
  std::thread([&] { current_elsewhere = main.is_current(); }).join();
  EXPECT_FALSE(current_elsewhere);

  constexpr int kTasks = 200;
  std::vector<int> order;
  std::atomic<int> off_main{0};
  const Status ran = run_with(*backend, recorder, [&] {
    bool ran_at_once = false;
    // On the main thread, run calls the task before it returns.
    main.run([&] { ran_at_once = true; });
    EXPECT_TRUE(ran_at_once) << "on the main thread a task runs at once";

    std::thread poster([&] {
      for (int i = 0; i < kTasks; ++i)
        main.run([&, i] {
          // order is touched only inside tasks, so it needs no lock as long as every task runs on
          // the main thread; off_main counts any task that did not.
          if (!main.is_current()) ++off_main;
          order.push_back(i);
        });
    });
    // The poster may still be posting while the body pumps; it is joined once every task has run.
    ASSERT_TRUE(driver->pump_until([&] { return order.size() == std::size_t(kTasks); }, kLimit));
    poster.join();
  });
  ASSERT_TRUE(ran.ok()) << ran.error();
  EXPECT_EQ(off_main, 0);
  std::vector<int> expected(kTasks);
  for (int i = 0; i < kTasks; ++i) expected[i] = i;
  // Tasks posted from one thread must run in the order they were posted, 0 to 199.
  EXPECT_EQ(order, expected);

  // Once the loop has ended, a task handed over is dropped, not kept.
  auto token = std::make_shared<int>(0);
  bool late_ran = false;
  // Posted after run returned, when no loop is left to run it.
  std::thread([&] { main.run([&late_ran, token] { late_ran = true; }); }).join();
  (void)driver->pump_until([] { return false; }, 100ms);
  EXPECT_FALSE(late_ran);
  // A count of 1 means only token itself is left; a task that was kept would hold a second
  // reference.
  EXPECT_EQ(token.use_count(), 1) << "the dropped task still holds what it captured";
}

#ifdef NIVO_DEBUG_CHECKS
TEST_P(BackendConformance, AMainThreadOnlyCallFromAnotherThreadStopsTheProgram) {
  // The checked statement starts a thread, and the threadsafe style allows for that.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto driver = GetParam().make();
  auto backend = driver->make_backend();
  Platform& platform = backend->platform();
  // Either call, made from a thread other than the main one, must abort with a message containing
  // "off the main thread".
  EXPECT_DEATH(std::thread([&] { (void)platform.window(kWindow); }).join(), "off the main thread");
  EXPECT_DEATH(std::thread([&] { (void)platform.notifier(); }).join(), "off the main thread");
}
#endif

TEST_P(BackendConformance, EveryPageCallGetsExactlyItsOwnReplyWhicheverThreadAnswers) {
  auto driver = GetParam().make();
  auto backend = driver->make_backend();
  Recorder recorder;
  // Replies are held so the test can answer them in an order it picks.
  recorder.hold_replies = true;
  std::map<std::string, PageAnswer> answers;  // by command
  int answer_count = 0;
  const Status ran = run_with(*backend, recorder, [&] {
    ASSERT_TRUE(driver->pump_until([&] { return driver->page_ready(*backend, kWindow); }, kLimit));
    // Three calls with the same arguments, so only the command tells them apart.
    for (const char* command : {"first", "second", "third"})
      driver->call_from_page(*backend, kWindow, command, R"({"n":1})", [&, command](PageAnswer answer) {
        ++answer_count;
        answers[command] = std::move(answer);
      });
    // All three calls reach the application before any of them is answered.
    ASSERT_TRUE(driver->pump_until([&] { return recorder.held.size() == 3; }, kLimit));
    // Answered last to first, each from a thread of its own.
    for (auto it = recorder.held.rbegin(); it != recorder.held.rend(); ++it)
      recorder.reply_from_elsewhere(std::move(it->second), it->first.dump());
    // Answers come back last to first from separate threads, and each must still reach the
    // callback of its own call.
    ASSERT_TRUE(driver->pump_until([&] { return answer_count == 3; }, kLimit));
    (void)driver->pump_until([] { return false; }, 200ms);  // room for a second reply to arrive
  });
  ASSERT_TRUE(ran.ok()) << ran.error();
  ASSERT_EQ(recorder.messages.size(), 3U) << "each call reaches the application once";
  for (const auto& m : recorder.messages) {
    EXPECT_EQ(m.window, kWindow);
    EXPECT_FALSE(m.refusal) << *m.refusal;
    const Json message = Json::parse(m.text);
    // The arguments arrive under "args" in the page's message.
    EXPECT_EQ(message["args"], Json({{"n", 1}})) << m.text;
  }
  EXPECT_EQ(answer_count, 3);
  for (const char* command : {"first", "second", "third"}) {
    ASSERT_TRUE(answers.count(command)) << command;
    EXPECT_TRUE(answers[command].ok) << answers[command].json;
    // The echoed command shows that each answer went to the call that asked for it.
    EXPECT_EQ(Json::parse(answers[command].json), Json({{"cmd", command}, {"window", kWindow}}));
  }
}

TEST_P(BackendConformance, ACallFromAnotherOriginIsRefusedAndStillAnswered) {
  auto driver = GetParam().make();
  auto backend = driver->make_backend();
  Recorder recorder;
  std::optional<PageAnswer> answer;
  bool possible = true;
  const Status ran = run_with(*backend, recorder, [&] {
    ASSERT_TRUE(driver->pump_until([&] { return driver->page_ready(*backend, kWindow); }, kLimit));
    // The driver returns false when it cannot load another origin in the window.
    possible =
        driver->call_from_foreign_origin(*backend, kWindow, "greet", [&](PageAnswer a) { answer = std::move(a); });
    if (possible) {
      ASSERT_TRUE(driver->pump_until([&] { return answer.has_value(); }, kLimit));
    }
  });
  ASSERT_TRUE(ran.ok()) << ran.error();
  // Skipped only after run returned, so the loop still ends normally.
  if (!possible) GTEST_SKIP() << "this back end cannot be brought to show another origin";
  ASSERT_EQ(recorder.messages.size(), 1U);
  ASSERT_TRUE(recorder.messages[0].refusal);
  EXPECT_FALSE(answer->ok);
  // The page's answer is the refusal itself, serialized as JSON.
  EXPECT_EQ(Json::parse(answer->json), Json(*recorder.messages[0].refusal));
}

TEST_P(BackendConformance, EventsReachTheSubscribedPageAndANewDocumentIsReportedAndUnsubscribedAtTheEnd) {
  auto driver = GetParam().make();
  auto backend = driver->make_backend();
  Recorder recorder;
  std::vector<std::string> events;
  std::size_t committed_before_reload = 0;
  const Status ran = run_with(*backend, recorder, [&] {
    // The subscription already exists when the body starts, before the page is ready.
    ASSERT_EQ(recorder.subscriptions.size(), 1U) << "one subscription per window";
    const auto& [id, subscription] = *recorder.subscriptions.begin();
    EXPECT_EQ(subscription.window, kWindow);
    ASSERT_TRUE(driver->pump_until([&] { return driver->page_ready(*backend, kWindow); }, kLimit));
    // The commit of the first document is reported, as later commits are.
    EXPECT_THAT(recorder.committed, Contains(kWindow)) << "the first document is reported too";

    subscription.deliver("tick", "1");
    subscription.deliver("state", R"({"a":[1,2]})");
    ASSERT_TRUE(driver->pump_until(
        [&] {
          auto seen = driver->page_events(*backend, kWindow);
          // Copied only once both events are present, so a partial read never replaces a full one.
          if (seen && seen->size() >= 2) events = *seen;
          return events.size() >= 2;
        },
        kLimit));

    // Remembered so the wait below needs a new commit, not the first one.
    committed_before_reload = recorder.committed.size();
    driver->reload_page(*backend, kWindow);
    ASSERT_TRUE(driver->pump_until(
        [&] { return recorder.committed.size() > committed_before_reload && driver->page_ready(*backend, kWindow); },
        kLimit));
  });
  ASSERT_TRUE(ran.ok()) << ran.error();
  // Events arrive in the order they were delivered, each as its name, a space and its payload.
  EXPECT_THAT(events, ElementsAre("tick 1", R"(state {"a":[1,2]})"));
  EXPECT_EQ(recorder.committed.back(), kWindow);
  // Checked after the loop has ended: when its window ends, the one subscription id is
  // unsubscribed.
  EXPECT_THAT(recorder.unsubscribed, ElementsAre(recorder.subscriptions.begin()->first))
      << "the subscription ends with its window";
}

TEST_P(BackendConformance, TheTrayShowsItsTitleAndReportsAPrimaryClickOnTheMainThread) {
  auto driver = GetParam().make();
  auto backend = driver->make_backend();
  Recorder recorder;
  Platform& platform = backend->platform();
  std::vector<TrayEvent> clicks;
  bool clicked_off_main = false;
  bool can_click = true;
  std::optional<std::string> title_read, cleared_read;
  const Status ran = run_with(*backend, recorder, [&] {
    TrayOptions options;
    // A 2 by 2 RGBA image, that is four pixels of four bytes each, all 0xff.
    options.icon = RgbaImage{2, 2, std::vector<std::uint8_t>(16, 0xff)};
    options.on_event = [&](const TrayEvent& e) {
      if (!platform.main_thread().is_current()) clicked_off_main = true;
      clicks.push_back(e);
    };
    auto tray = platform.create_tray(std::move(options));
    ASSERT_TRUE(tray.ok()) << tray.error();
    // The title is read back through the driver, which polls until the platform shows it.
    ASSERT_TRUE(tray.value()->set_title("24:59").ok());
    ASSERT_TRUE(driver->pump_until(
        [&] {
          title_read = driver->tray_title(*backend);
          return title_read == "24:59";
        },
        kLimit));
    // An empty title must read back as empty.
    ASSERT_TRUE(tray.value()->set_title("").ok());
    ASSERT_TRUE(driver->pump_until(
        [&] {
          cleared_read = driver->tray_title(*backend);
          return cleared_read == "";
        },
        kLimit));

    // False when the driver has no way to click this back end's tray.
    can_click = driver->click_tray(*backend);
    if (can_click) {
      ASSERT_TRUE(driver->pump_until([&] { return !clicks.empty(); }, kLimit));
    }
  });
  ASSERT_TRUE(ran.ok()) << ran.error();
  EXPECT_EQ(title_read, "24:59");
  EXPECT_EQ(cleared_read, "");
  // Skipped only after the title checks, so those still count.
  if (!can_click) GTEST_SKIP() << "no test can click this back end's tray";
  ASSERT_EQ(clicks.size(), 1U);
  EXPECT_EQ(clicks[0].kind, TrayEvent::Kind::Click);
  EXPECT_EQ(clicks[0].button, MouseButton::Left);
  // One primary click, reported on release: the left button in the up state.
  EXPECT_EQ(clicks[0].state, ButtonState::Up);
  EXPECT_FALSE(clicked_off_main);
}

TEST_P(BackendConformance, ANotificationReachesTheDesktopAndItsClickRunsItsActionOnTheMainThread) {
  auto driver = GetParam().make();
  // Checked before the back end is built, so nothing is built when the test skips.
  if (!driver->start_notification_server()) GTEST_SKIP() << "no notification server for this back end";
  auto backend = driver->make_backend();
  Recorder recorder;
  Platform& platform = backend->platform();
  int actions = 0;
  bool action_off_main = false;
  bool can_click = true;
  std::vector<std::string> summaries;
  const Status ran = run_with(*backend, recorder, [&] {
    // The action records how often it ran and whether it ran on the main thread.
    platform.notifier().send(Notification{"Focus period done", "25 minutes", "", [&] {
                                            if (!platform.main_thread().is_current()) action_off_main = true;
                                            ++actions;
                                          }});
    ASSERT_TRUE(driver->pump_until(
        [&] {
          // The driver lists the summaries its notification server has seen, and exactly the one
          // sent is expected.
          summaries = driver->notification_summaries();
          return !summaries.empty();
        },
        kLimit));
    // Clicking may be unavailable; after a click, the fixed wait gives a second run of the action
    // time to show up.
    can_click = driver->click_newest_notification();
    if (can_click) {
      ASSERT_TRUE(driver->pump_until([&] { return actions > 0; }, kLimit));
      (void)driver->pump_until([] { return false; }, 200ms);  // room for a second run to happen
    }
  });
  ASSERT_TRUE(ran.ok()) << ran.error();
  EXPECT_THAT(summaries, ElementsAre("Focus period done"));
  if (!can_click) GTEST_SKIP() << "no test can click this back end's notifications";
  // The action runs exactly once for the one click.
  EXPECT_EQ(actions, 1);
  EXPECT_FALSE(action_off_main);
}

TEST_P(BackendConformance, OneProcessHoldsTheInstanceAndALaterLaunchReachesIt) {
  auto driver = GetParam().make();
  auto backend = driver->make_backend();
  Recorder recorder;
  Platform& platform = backend->platform();
  // Of this process alone, so runs side by side do not meet.
  const std::string app_id = "com.quillon.conformance.p" + std::to_string(getpid());
  std::vector<InstanceRequest> requests;
  bool request_off_main = false;
  // Before the loop, as the program does: a launch that only hands over builds nothing.
  const Result<bool> claimed = platform.session_instance().claim(app_id, [&](InstanceRequest r) {
    if (!platform.main_thread().is_current()) request_off_main = true;
    requests.push_back(r);
  });
  ASSERT_TRUE(claimed.ok()) << claimed.error();
  // True means this process now holds the id.
  EXPECT_TRUE(claimed.value());

  std::string second_claim, second_send;
  Status unheld = Status::success();
  const Status ran = run_with(*backend, recorder, [&] {
    // While this process holds the id, a claim from elsewhere is refused and a send from elsewhere
    // is delivered here.
    second_claim = driver->claim_elsewhere(app_id);
    second_send = driver->send_from_elsewhere(app_id);
    ASSERT_TRUE(driver->pump_until([&] { return !requests.empty(); }, kLimit));
    // Sent to an id that no process holds, which must fail.
    unheld = platform.session_instance().send(app_id + ".nobody", InstanceRequest::Activate);
  });
  ASSERT_TRUE(ran.ok()) << ran.error();
  EXPECT_EQ(second_claim, "refused");
  EXPECT_EQ(second_send, "sent");
  // Exactly one request, Activate, delivered on the main thread.
  EXPECT_THAT(requests, ElementsAre(InstanceRequest::Activate));
  EXPECT_FALSE(request_off_main);
  EXPECT_FALSE(unheld.ok()) << "no process holds that id";
}

}  // namespace
}  // namespace nivo::shell::testing
