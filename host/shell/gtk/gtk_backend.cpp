#include "gtk_backend.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "base/log.h"
#include "base/os.h"
#include "dbus_instance.h"
#include "dbus_notifier.h"
#include "desktop_color_scheme.h"
#include "engine_allocator.h"
#include "main_thread.h"
#include "native_window.h"
#include "page_view.h"
#include "portal_hotkeys.h"
#include "shell/platform/page_protocol.h"
#include "sni_tray.h"
#include "ui_process_gl.h"
#include "x11_hotkeys.h"

namespace nivo::shell::gtk {

struct GtkBackend::Impl {
  GtkMainThread main_thread;
  DbusSessionInstance instance;
  std::unique_ptr<DbusNotifier> notifier;   // made once the program's identity is known
  WebKitWebContext* web_context = nullptr;  // owned
  std::map<std::string, std::shared_ptr<NativeWindow>> windows;
  std::map<std::string, std::unique_ptr<PageView>> views;
  // Released at the end of the run: the program's state that holds them
  // may never be destroyed, and a desktop should not learn of our exit
  // only from the bus.
  std::vector<std::weak_ptr<GlobalShortcuts>> shortcuts;
  std::string identifier;  // the program's, once run() knows it
  bool restart_requested = false;
  int exit_code = 0;
  // The program file as started: after an update has replaced it, the
  // process's own link names the old, deleted file.
  std::string executable;
  // The engine variables this process set itself: what a browser we start must not inherit.
  std::vector<std::string> engine_variables_set;
};

namespace {

// What the page reads as the desktop it runs on: its key names follow it.
constexpr const char* kPagePlatform = "linux";

void serve_page_file(WebKitURISchemeRequest* request, gpointer context_ptr) {
  const auto* context = static_cast<const AppContext*>(context_ptr);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<Asset> asset;
  if (is_own_origin(uri) && context->asset) asset = context->asset(path && *path ? path : "/");
  if (!asset) {
    g_autoptr(GError) error =
        g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s is not part of the program", uri.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  auto* body = new std::string(std::move(asset->body));
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  // Headers too, so the page's own requests see the type (fetch reads headers only).
  // The response takes ownership of the headers.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

std::string data_dir(const AppContext& context, const char* base) {
  return std::string(base) + "/" + context.identifier + "/webview";
}

WebKitWebContext* make_web_context(const AppContext& context) {
  g_autoptr(WebKitWebsiteDataManager) data = webkit_website_data_manager_new(
      "base-data-directory", data_dir(context, g_get_user_data_dir()).c_str(), "base-cache-directory",
      data_dir(context, g_get_user_cache_dir()).c_str(), nullptr);
  WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(data);
  webkit_web_context_set_cache_model(web, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(web, kPageScheme, serve_page_file, const_cast<AppContext*>(&context), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
  return web;
}

struct AutomationLink {
  const AppContext* context;
  WebKitWebView* view;
};

WebKitWebView* hand_over_view(WebKitAutomationSession*, gpointer link) {
  return static_cast<AutomationLink*>(link)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer link_ptr) {
  auto* link = static_cast<AutomationLink*>(link_ptr);
  g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
  webkit_application_info_set_name(info, link->context->product_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(link->context->version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, guint64(major), guint64(minor), guint64(micro));
  webkit_automation_session_set_application_info(session, info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(hand_over_view), link);
}

// Linux has no application menu; Ctrl + Q is its Quit everywhere, and the
// page binds no Ctrl + Q of its own. Window accelerators come before the
// web view sees the key.
void add_quit_key(GtkWindow* window) {
  GtkAccelGroup* accels = gtk_accel_group_new();
  GClosure* quit = g_cclosure_new(G_CALLBACK(+[](GtkAccelGroup*, GObject*, guint, GdkModifierType) -> gboolean {
                                    gtk_main_quit();
                                    return TRUE;
                                  }),
                                  nullptr, nullptr);
  gtk_accel_group_connect(accels, GDK_KEY_q, GDK_CONTROL_MASK, GtkAccelFlags(0), quit);
  gtk_window_add_accel_group(window, accels);
  g_object_unref(accels);  // the window holds it
}

gboolean quit_on_signal(gpointer) {
  gtk_main_quit();
  return G_SOURCE_CONTINUE;  // removed by run() once the loop has ended
}

}  // namespace

// Engine choices, each measured with bench/ (idle PSS and a shown countdown's
// CPU), set here unless the user set them. WebKit's own allocator runs a
// scavenger thread that wakes ten to twenty times a second for as long as the
// page keeps allocating, which a countdown does every second; "Malloc" gives
// the web and network processes the C library's allocator, which has none
// (this process has chosen its allocator by now, so its scavenger is stopped
// instead). The page runs a few milliseconds of script a second:
// JavaScriptCore's interpreter keeps up, and its JIT costs the web process
// about 8 MiB. The DMA-BUF renderer hands frames over through an EGL context
// of this process; the shared-memory path costs about 5 MiB less here and no
// CPU. The memory-pressure monitor reads the system's memory figures every
// five seconds, about 1.5 ms of CPU each time, for the whole life of the
// program, to tell a web process of a few MiB of caches to drop them; the web
// process still watches its own size.
constexpr const char* kEngineVariables[][2] = {{"Malloc", "1"},
                                               {"JSC_useJIT", "0"},
                                               {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
                                               {"WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1"}};

GtkBackend::GtkBackend(Options options) : options_(std::move(options)), impl_(std::make_unique<Impl>()) {
  stop_engine_allocator_scavenger();
  auto set_unless_user_did = [this](const char* name, const char* value) {
    if (g_getenv(name)) return;
    g_setenv(name, value, TRUE);
    impl_->engine_variables_set.emplace_back(name);
  };
  for (const auto& [name, value] : kEngineVariables) set_unless_user_did(name, value);
  if (ui_process_draws_without_gl()) {
    // GTK reads this when it starts and skips its GLX probe; the web process
    // does not draw with GDK, so the variable may stay for it too.
    set_unless_user_did("GDK_GL", "disable");
    keep_egl_drivers_out_of_this_process();
  }
  impl_->executable = os::executable_path().string();
}

GtkBackend::~GtkBackend() {
  if (impl_->web_context) g_object_unref(impl_->web_context);
}

MainThread& GtkBackend::main_thread() { return impl_->main_thread; }

SessionInstance& GtkBackend::session_instance() { return impl_->instance; }

Notifier& GtkBackend::notifier() {
  require_main_thread(__func__);
  if (!impl_->notifier) impl_->notifier = std::make_unique<DbusNotifier>(std::string(), std::string());
  return *impl_->notifier;
}

Result<std::shared_ptr<Tray>> GtkBackend::create_tray(TrayOptions options) {
  return create_sni_tray(std::move(options));
}

Result<std::shared_ptr<GlobalShortcuts>> GtkBackend::create_global_shortcuts(ShortcutHandler handler) {
  // An X server lets any client grab a key, and the grab answers at once;
  // elsewhere (Wayland) only the desktop hands out global keys.
  auto made = running_on_x11() ? create_x11_global_shortcuts(std::move(handler))
                               : create_portal_global_shortcuts(impl_->identifier, std::move(handler));
  if (made.ok()) impl_->shortcuts.push_back(made.value());
  return made;
}

std::shared_ptr<Window> GtkBackend::window(const std::string& label) {
  require_main_thread(__func__);
  auto it = impl_->windows.find(label);
  return it == impl_->windows.end() ? nullptr : it->second;
}

Status GtkBackend::open_url(const std::string& url) {
  g_autoptr(GError) error = nullptr;
  // The engine choices are for our WebKit processes, not the browser.
  g_autoptr(GAppLaunchContext) launch = g_app_launch_context_new();
  for (const std::string& name : impl_->engine_variables_set) g_app_launch_context_unsetenv(launch, name.c_str());
  if (!g_app_info_launch_default_for_uri(url.c_str(), launch, &error))
    return Status::failure(error ? error->message : "no application can open " + url);
  return Status::success();
}

void GtkBackend::restart() {
  require_main_thread(__func__);
  // A program that cannot start keeps the running one.
  if (impl_->executable.empty() || access(impl_->executable.c_str(), X_OK) != 0) {
    log_line("restart failed: " + impl_->executable + " cannot be run");
    return;
  }
  impl_->restart_requested = true;
  gtk_main_quit();
}

void GtkBackend::exit(int code) {
  require_main_thread(__func__);
  impl_->exit_code = code;
  gtk_main_quit();
}

Status GtkBackend::run(const AppContext& context, const AppHooks& hooks) {
  require_main_thread(__func__);
  if (!gtk_init_check(nullptr, nullptr))
    return Status::failure(
        "cannot open a display: is WAYLAND_DISPLAY or DISPLAY set, and a Wayland compositor or X server running?");
  // The window's WM class and, on Wayland, its app id: the desktop entry's
  // name, so docks and the overview group the window under its launcher.
  impl_->identifier = context.identifier;
  g_set_prgname(context.identifier.c_str());
  gdk_set_program_class(context.identifier.c_str());
  g_set_application_name(context.product_name.c_str());
  impl_->notifier =
      std::make_unique<DbusNotifier>(context.identifier, notification_icon(impl_->executable, context.identifier));

  follow_desktop_color_scheme();
  impl_->web_context = make_web_context(context);
  if (options_.automation) webkit_web_context_set_automation_allowed(impl_->web_context, TRUE);

  for (const WindowConfig& config : context.windows) {
    auto window = std::make_shared<NativeWindow>(config, context.default_window_icon, hooks.on_window_event);
    auto view = std::make_unique<PageView>(impl_->web_context,
                                           PageView::Options{.window_label = config.label,
                                                             .start_path = config.url,
                                                             .page_platform = kPagePlatform,
                                                             .page_scripts = hooks.page_scripts,
                                                             .controlled_by_automation = options_.automation},
                                           hooks, impl_->main_thread);
    gtk_container_add(GTK_CONTAINER(window->gtk_window()), GTK_WIDGET(view->view()));
    add_quit_key(window->gtk_window());
    gtk_widget_show(GTK_WIDGET(view->view()));
    // Keys typed into the window go to the page.
    gtk_widget_grab_focus(GTK_WIDGET(view->view()));
    view->load();
    if (config.visible) (void)window->show();  // showing a GTK window cannot fail
    impl_->windows.emplace(config.label, window);
    impl_->views.emplace(config.label, std::move(view));
  }

  AutomationLink link{&context, nullptr};
  if (options_.automation && !impl_->views.empty()) {
    link.view = impl_->views.begin()->second->view();
    g_signal_connect(impl_->web_context, "automation-started", G_CALLBACK(on_automation_started), &link);
    // A WebDriver session ends by closing its view; that ends the program.
    g_signal_connect(link.view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer) { gtk_main_quit(); }), nullptr);
  }

  if (Status set_up = hooks.setup(); !set_up.ok()) {
    impl_->main_thread.shut_down();
    impl_->views.clear();
    impl_->windows.clear();
    return Status::failure("Failed to setup app: " + set_up.error());
  }

  // There is no application menu on Linux; the session's usual signals quit.
  const guint sigint = g_unix_signal_add(SIGINT, quit_on_signal, nullptr);
  const guint sigterm = g_unix_signal_add(SIGTERM, quit_on_signal, nullptr);
  gtk_main();
  g_source_remove(sigint);
  g_source_remove(sigterm);

  // Every way out ends the loop and comes here: the exit steps run once,
  // while the windows and the main thread's queue still stand.
  for (const auto& weak : impl_->shortcuts)
    if (auto shortcuts = weak.lock()) shortcuts->release();
  if (hooks.on_exit) hooks.on_exit();
  impl_->main_thread.shut_down();
  impl_->views.clear();
  impl_->windows.clear();
  if (impl_->restart_requested && !options_.argv.empty()) {
    std::vector<char*> argv;
    for (auto& a : options_.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(impl_->executable.c_str(), argv.data());
    return Status::failure(std::string("restart failed: ") + g_strerror(errno));
  }
  if (impl_->exit_code != 0) std::exit(impl_->exit_code);
  return Status::success();
}

}  // namespace nivo::shell::gtk

namespace nivo::shell {

std::unique_ptr<Backend> make_backend(BackendOptions options) {
  return std::make_unique<gtk::GtkBackend>(std::move(options));
}

}  // namespace nivo::shell
