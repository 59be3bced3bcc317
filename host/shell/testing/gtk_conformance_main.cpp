// The back-end contracts on the GTK back end, in a desktop session (an X
// server or a Wayland compositor, and a D-Bus session bus): the end-to-end
// level runs this under Xvfb and under weston. The driver plays the desktop
// through GTK, WebKitGTK and D-Bus's public interfaces only; it knows
// nothing of the back end's insides.
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "backend_conformance.h"
#include "base/json.h"
#include "base/os.h"
#include "shell/platform/make_backend.h"

namespace nivo::shell::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kClaimFlag = "--conformance-claim";
constexpr const char* kSendFlag = "--conformance-send";
constexpr auto kCallLimit = 10s;

// Lets GLib's loop run until `done` or the deadline.
bool pump(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The conformance windows are titled "conformance <label>".
GtkWindow* find_window(const std::string& label) {
  const std::string title = "conformance " + label;
  GtkWindow* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    const char* t = gtk_window_get_title(GTK_WINDOW(w->data));
    if (t && title == t) found = GTK_WINDOW(w->data);
  }
  g_list_free(windows);
  return found;
}

WebKitWebView* find_view(const std::string& label) {
  GtkWindow* window = find_window(label);
  if (!window) return nullptr;
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  return child && WEBKIT_IS_WEB_VIEW(child) ? WEBKIT_WEB_VIEW(child) : nullptr;
}

// Runs `body` as an async function in the page's own world, as the page's
// script would; `done` gets its result as text (null on a failure).
void call_in_page(WebKitWebView* view, const std::string& body, GVariant* args,
                  std::function<void(const char* result)> done) {
  auto* callback = new std::function<void(const char*)>(std::move(done));
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, args, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(const char*)>> done(static_cast<std::function<void(const char*)>*>(data));
        g_autoptr(GError) error = nullptr;
        g_autoptr(JSCValue) value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        g_autofree char* text = value && jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
        (*done)(text);
      },
      callback);
}

std::optional<std::string> run_in_page(WebKitWebView* view, const std::string& body) {
  bool finished = false;
  std::optional<std::string> answer;
  call_in_page(view, body, nullptr, [&](const char* text) {
    finished = true;
    if (text) answer = text;
  });
  if (!pump([&] { return finished; }, kCallLimit)) return std::nullopt;
  return answer;
}

// One D-Bus call on the session bus, the loop running meanwhile (the callee
// may be this process); null on a failure.
GVariant* bus_call(const char* dest, const char* path, const char* interface, const char* method, GVariant* params) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return nullptr;
  struct Call {
    bool finished = false;
    GVariant* reply = nullptr;
  } call;
  g_dbus_connection_call(
      bus, dest, path, interface, method, params, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* c = static_cast<Call*>(data);
        c->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        c->finished = true;
      },
      &call);
  pump([&] { return call.finished; }, kCallLimit);
  g_object_unref(bus);
  return call.reply;
}

// The newest tray item this process has put on the bus.
std::optional<std::string> newest_tray_item() {
  g_autoptr(GVariant) names =
      bus_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", nullptr);
  if (!names) return std::nullopt;
  const std::string prefix = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-";
  std::optional<std::string> newest;
  long newest_serial = -1;
  g_autoptr(GVariantIter) iter = nullptr;
  g_variant_get(names, "(as)", &iter);
  const char* name = nullptr;
  while (g_variant_iter_next(iter, "&s", &name)) {
    const std::string n = name;
    if (n.rfind(prefix, 0) != 0) continue;
    const long serial = std::strtol(n.c_str() + prefix.size(), nullptr, 10);
    if (serial > newest_serial) newest_serial = serial, newest = n;
  }
  return newest;
}

// Runs this program again as a later launch would, the loop running meanwhile.
std::string run_elsewhere(const char* flag, const std::string& app_id) {
  const std::string self = os::executable_path().string();
  g_autoptr(GError) error = nullptr;
  g_autoptr(GSubprocess) child =
      g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error, self.c_str(), flag, app_id.c_str(), nullptr);
  if (!child) return std::string("error: ") + error->message;
  struct Out {
    bool finished = false;
    std::string text;
  } out;
  g_subprocess_communicate_utf8_async(
      child, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* o = static_cast<Out*>(data);
        g_autofree char* text = nullptr;
        if (g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &text, nullptr, nullptr) && text)
          o->text = text;
        o->finished = true;
      },
      &out);
  if (!pump([&] { return out.finished; }, 20s)) return "error: the later launch did not end";
  while (!out.text.empty() && out.text.back() == '\n') out.text.pop_back();
  return out.text;
}

// The test tool that stands in for the desktop's notification server
// (Debian's own servers show bubbles no test can click): it owns the
// server's name on the session bus and answers one command per line.
class NotificationServerTool {
 public:
  ~NotificationServerTool() {
    if (!child_) return;
    (void)ask("quit");
    g_subprocess_force_exit(child_);
    g_object_unref(lines_);
    g_object_unref(child_);
  }

  bool start() {
    const std::filesystem::path tool = os::executable_path().parent_path() / "notification_server";
    g_autoptr(GError) error = nullptr;
    child_ = g_subprocess_new(GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE), &error,
                              tool.c_str(), nullptr);
    if (!child_) return false;
    lines_ = g_data_input_stream_new(g_subprocess_get_stdout_pipe(child_));
    return next_line() == "ready";
  }

  // "ok[ value]" or "error text"; empty when the tool has gone.
  std::string ask(const std::string& command) {
    const std::string line = command + "\n";
    if (!g_output_stream_write_all(g_subprocess_get_stdin_pipe(child_), line.data(), line.size(), nullptr, nullptr,
                                   nullptr))
      return {};
    return next_line();
  }

 private:
  std::string next_line() {
    struct Read {
      bool finished = false;
      std::string line;
    } read;
    g_data_input_stream_read_line_async(
        lines_, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* r = static_cast<Read*>(data);
          g_autofree char* text =
              g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, nullptr, nullptr);
          if (text) r->line = text;
          r->finished = true;
        },
        &read);
    // The read must end before `read` goes: a tool that hangs fails the run.
    if (!pump([&] { return read.finished; }, 20s)) std::abort();
    return read.line;
  }

  GSubprocess* child_ = nullptr;
  GDataInputStream* lines_ = nullptr;
};

class GtkDriver final : public BackendDriver {
 public:
  std::unique_ptr<Backend> make_backend() override { return shell::make_backend(BackendOptions{}); }

  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) override {
    return pump(done, limit);
  }

  // As a window manager's close button: a delete request the window may refuse.
  void request_close(Backend&, const std::string& label) override {
    if (GtkWindow* window = find_window(label)) gtk_window_close(window);
  }

  bool page_ready(Backend&, const std::string& label) override {
    WebKitWebView* view = find_view(label);
    if (!view || webkit_web_view_is_loading(view)) return false;
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri || std::strncmp(uri, "nivo://localhost/", 17) != 0) return false;
    return run_in_page(view,
                       "return String(typeof window.__NIVO_IPC__ === 'object' && "
                       "Array.isArray(window.__conformanceEvents))") == "true";
  }

  void call_from_page(Backend&, const std::string& label, const std::string& command, const std::string& args_json,
                      PageAnswered answered) override {
    WebKitWebView* view = find_view(label);
    if (!view) return answered(PageAnswer{false, "\"no such window\""});
    GVariantDict args;
    g_variant_dict_init(&args, nullptr);
    g_variant_dict_insert(&args, "command", "s", command.c_str());
    g_variant_dict_insert(&args, "args", "s", args_json.c_str());
    call_in_page(
        view,
        "try { return JSON.stringify({ ok: true, value: await window.__NIVO_IPC__.invoke(command, "
        "JSON.parse(args)) }); } catch (e) { return JSON.stringify({ ok: false, error: e }); }",
        g_variant_dict_end(&args), [answered = std::move(answered)](const char* text) {
          const Json answer = text ? Json::parse(text, nullptr, false) : Json();
          if (!answer.is_object()) return answered(PageAnswer{false, "\"the page's call failed\""});
          const bool ok = answer.value("ok", false);
          answered(PageAnswer{ok, (ok ? answer.value("value", Json()) : answer.value("error", Json())).dump()});
        });
  }

  // The back end refuses to navigate anywhere else and injects the bridge
  // into its own origin only, so no test can get another origin's call to it.
  bool call_from_foreign_origin(Backend&, const std::string&, const std::string&, PageAnswered) override {
    return false;
  }

  std::optional<std::vector<std::string>> page_events(Backend&, const std::string& label) override {
    WebKitWebView* view = find_view(label);
    if (!view) return std::nullopt;
    const auto text = run_in_page(view, "return JSON.stringify(window.__conformanceEvents || [])");
    if (!text) return std::nullopt;
    const Json events = Json::parse(*text, nullptr, false);
    if (!events.is_array()) return std::nullopt;
    std::vector<std::string> lines;
    for (const Json& e : events)
      if (e.is_string()) lines.push_back(e.get<std::string>());
    return lines;
  }

  void reload_page(Backend&, const std::string& label) override {
    if (WebKitWebView* view = find_view(label)) webkit_web_view_reload(view);
  }

  // As the panel reads it: the item's label property over the bus.
  std::optional<std::string> tray_title(Backend&) override {
    const auto item = newest_tray_item();
    if (!item) return std::nullopt;
    g_autoptr(GVariant) reply = bus_call(item->c_str(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                                         g_variant_new("(ss)", "org.kde.StatusNotifierItem", "XAyatanaLabel"));
    if (!reply) return std::nullopt;
    g_autoptr(GVariant) boxed = nullptr;
    g_variant_get(reply, "(v)", &boxed);
    if (!g_variant_is_of_type(boxed, G_VARIANT_TYPE_STRING)) return std::nullopt;
    return std::string(g_variant_get_string(boxed, nullptr));
  }

  // As the panel clicks it: Activate on the item.
  bool click_tray(Backend&) override {
    const auto item = newest_tray_item();
    if (!item) return false;
    g_autoptr(GVariant) reply = bus_call(item->c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                                         g_variant_new("(ii)", 0, 0));
    return reply != nullptr;
  }

  bool start_notification_server() override {
    notifications_ = std::make_unique<NotificationServerTool>();
    return notifications_->start();
  }
  std::vector<std::string> notification_summaries() override {
    std::vector<std::string> summaries;
    const std::string count = notifications_->ask("count");
    const int n = count.rfind("ok ", 0) == 0 ? std::atoi(count.c_str() + 3) : 0;
    for (int i = 0; i < n; ++i) {
      const std::string summary = notifications_->ask("get " + std::to_string(i) + " summary");
      if (summary.rfind("ok", 0) == 0) summaries.push_back(summary.size() > 3 ? summary.substr(3) : "");
    }
    return summaries;
  }
  // As the server reports a click on the notification itself.
  bool click_newest_notification() override {
    const std::string id = notifications_->ask("get last id");
    if (id.rfind("ok ", 0) != 0) return false;
    return notifications_->ask("invoke " + id.substr(3) + " default").rfind("ok", 0) == 0;
  }

  std::string claim_elsewhere(const std::string& app_id) override { return run_elsewhere(kClaimFlag, app_id); }
  std::string send_from_elsewhere(const std::string& app_id) override { return run_elsewhere(kSendFlag, app_id); }

 private:
  std::unique_ptr<NotificationServerTool> notifications_;
};

INSTANTIATE_TEST_SUITE_P(Gtk, BackendConformance,
                         ::testing::Values(NamedDriver{"Gtk", [] { return std::make_unique<GtkDriver>(); }}),
                         driver_name);

// The later launch: claims or sends once, prints the outcome, ends.
int later_launch(const std::string& flag, const std::string& app_id) {
  const auto backend = make_backend(BackendOptions{});
  SessionInstance& instance = backend->platform().session_instance();
  std::string outcome;
  if (flag == kClaimFlag) {
    const Result<bool> claimed = instance.claim(app_id, [](InstanceRequest) {});
    outcome = !claimed.ok() ? "error: " + claimed.error() : claimed.value() ? "claimed" : "refused";
  } else {
    const Status sent = instance.send(app_id, InstanceRequest::Activate);
    outcome = sent.ok() ? "sent" : "error: " + sent.error();
  }
  std::printf("%s\n", outcome.c_str());
  return 0;
}

}  // namespace
}  // namespace nivo::shell::testing

int main(int argc, char** argv) {
  using namespace nivo::shell::testing;
  if (argc == 3 && (std::strcmp(argv[1], kClaimFlag) == 0 || std::strcmp(argv[1], kSendFlag) == 0))
    return later_launch(argv[1], argv[2]);
  // The web views keep their data under the user's folders: a folder of the
  // run's own instead (a death test's child starts no web view).
  bool death_test_child = false;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) death_test_child = true;
  g_autofree char* data = death_test_child ? nullptr : g_dir_make_tmp("nivo-conformance-XXXXXX", nullptr);
  if (data) {
    g_setenv("XDG_DATA_HOME", data, TRUE);
    g_setenv("XDG_CACHE_HOME", data, TRUE);
  }
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  if (data) {
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
  }
  return status;
}
