/* The engine's floor for a running countdown: a GTK window with a WebKitGTK
 * view set up as nivo-timer sets up its own (448 x 400, no hardware
 * acceleration, the C library's allocator and no allocator scavenger in the
 * UI process, no JIT, the shared-memory renderer, no OpenGL in the UI
 * process, no memory-pressure monitor) showing a static copy of the
 * countdown screen's clock and bar, which the page itself updates once a
 * second with setInterval. No host, no bridge, no React: whatever this
 * costs, no page code or host code can go below.
 *
 *   engine_floor [--minutes M] [--frames N]
 *     --minutes M  the countdown's length (default 5), which sets how often
 *                  the bar moves: once in M * 60 / 100 seconds
 *     --frames N   times N updates the way tick_work.mjs times the program's
 *                  ticks, prints one line and exits; without it the window
 *                  runs until killed (tick_cpu.sh measures its CPU)
 */
#include <EGL/egl.h>
#include <dlfcn.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char* const kPage =
    "<!doctype html><html><head><meta charset=utf-8><style>"
    "*{box-sizing:border-box;margin:0}"
    "html,body{height:100%;background:#fff;font-family:sans-serif;color:#fff}"
    ".screen{height:100vh;display:flex;flex-direction:column;background:color-mix(in oklab,#065f46 50%,transparent)}"
    ".top{height:44px}"
    ".panel{flex:1;display:flex;flex-direction:column;gap:8px;padding:16px}"
    ".header{text-align:center;font-size:18px;line-height:28px}"
    ".clock{height:128px;contain:strict;text-align:center;font-size:128px;line-height:128px;"
    "font-variant-numeric:tabular-nums}"
    ".row{width:calc(100% * 5 / 6);margin:32px auto 0;display:flex;align-items:center;gap:12px}"
    ".track{flex:1;height:8px;border-radius:9999px;overflow:hidden;"
    "background:color-mix(in oklab,#059669 20%,transparent)}"
    ".bar{width:100%;height:100%;background:#059669;transform:translateX(-100%);"
    "transition:transform 150ms cubic-bezier(0.4,0,0.2,1)}"
    ".button{width:36px;height:36px;border-radius:9999px;background:#fff3}"
    "</style></head><body><div class=screen><div class=top></div><div class=panel>"
    "<p class=header>Focus</p><p class=clock id=clock></p>"
    "<div class=row><div class=track><div class=bar id=bar></div></div><div class=button></div></div>"
    "</div></div><script>"
    "const clock = document.getElementById('clock'), bar = document.getElementById('bar');"
    "const pad = (n) => String(n).padStart(2, '0');"
    "const total = Number(new URLSearchParams(location.search).get('minutes')) * 60;"
    "let remaining = total;"
    "window.__work = [];"
    "setInterval(() => {"
    "  if (remaining === 0) return;"
    "  remaining -= 1;"
    "  const tick = { start: performance.now() };"
    "  clock.textContent = pad(Math.floor(remaining / 60)) + ':' + pad(remaining % 60);"
    "  const value = 100 - Math.floor((remaining / total) * 100);"
    "  bar.style.transform = `translateX(-${100 - value}%)`;"
    "  tick.dom = performance.now();"
    "  requestAnimationFrame(() => {"
    "    tick.frame = performance.now();"
    "    const channel = new MessageChannel();"
    "    channel.port1.onmessage = () => { tick.rendered = performance.now(); window.__work.push(tick); };"
    "    channel.port2.postMessage(0);"
    "  });"
    "}, 1000);"
    "</script></body></html>";

/* Median and mean of script, frame and their sum over the recorded updates. */
static const char* const kReport =
    "const w = window.__work;"
    "const median = (a) => { a = [...a].sort((x, y) => x - y); const m = a.length >> 1;"
    "  return a.length % 2 ? a[m] : (a[m - 1] + a[m]) / 2; };"
    "const mean = (a) => a.reduce((s, x) => s + x, 0) / a.length;"
    "const row = (what, a) => `${what} median ${median(a).toFixed(1)} mean ${mean(a).toFixed(2)} ms`;"
    "return [row('script', w.map((t) => t.dom - t.start)),"
    "        row('frame', w.map((t) => t.rendered - t.frame)),"
    "        row('script + frame', w.map((t) => t.dom - t.start + t.rendered - t.frame))].join('; ')"
    "  + ` (${w.length} updates)`;";

static WebKitWebView* view;
static int frames_wanted;

static void print_report(GObject* source, GAsyncResult* result, gpointer unused) {
  (void)unused;
  GError* error = NULL;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (value) {
    char* text = jsc_value_to_string(value);
    printf("%s\n", text);
    g_free(text);
    g_object_unref(value);
  } else {
    fprintf(stderr, "engine_floor: %s\n", error->message);
    g_error_free(error);
  }
  gtk_main_quit();
}

static void on_count(GObject* source, GAsyncResult* result, gpointer unused);

static gboolean poll_count(gpointer unused) {
  (void)unused;
  webkit_web_view_evaluate_javascript(view, "window.__work ? window.__work.length : 0", -1, NULL, NULL, NULL, on_count,
                                      NULL);
  return G_SOURCE_REMOVE;
}

static void on_count(GObject* source, GAsyncResult* result, gpointer unused) {
  (void)unused;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, NULL);
  const int seen = value ? jsc_value_to_int32(value) : 0;
  if (value) g_object_unref(value);
  if (seen >= frames_wanted)
    webkit_web_view_call_async_javascript_function(view, kReport, -1, NULL, NULL, NULL, NULL, print_report, NULL);
  else g_timeout_add_seconds(1, poll_count, NULL);
}

int main(int argc, char** argv) {
  int minutes = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--frames") == 0) {
      frames_wanted = atoi(argv[i + 1]);
    } else if (strcmp(argv[i], "--minutes") == 0) {
      minutes = atoi(argv[i + 1]);
    } else {
      fprintf(stderr, "usage: engine_floor [--minutes M] [--frames N]\n");
      return 2;
    }
  }
  if (minutes < 1) minutes = 5;
  /* The same allocator and engine choices as nivo-timer's, made at the same point. */
  g_setenv("Malloc", "1", FALSE);
  /* This process chose its allocator before main; stop its scavenger instead. */
  void (*suspend_scavenger)(void) = NULL;
  *(void**)&suspend_scavenger = dlsym(RTLD_DEFAULT, "pas_scavenger_suspend"); /* POSIX's way round ISO C */
  if (suspend_scavenger) suspend_scavenger();
  g_setenv("JSC_useJIT", "0", FALSE);
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  g_setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", FALSE);
  /* No GL in this process: GTK skips its GLX probe, and GLVND, reading an
     empty vendor list at the first EGL call, leaves WebKit's UI side without
     an EGL display; the web process, spawned later, gets the usual list. */
  g_setenv("GDK_GL", "disable", FALSE);
  if (!g_getenv("__EGL_VENDOR_LIBRARY_FILENAMES")) {
    g_setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "", TRUE);
    (void)eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    g_unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
  }
  gtk_init(&argc, &argv);

  view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "engine_floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 448, 400);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  char base[64];
  snprintf(base, sizeof base, "http://localhost/?minutes=%d", minutes);
  webkit_web_view_load_html(view, kPage, base);
  gtk_widget_show_all(window);
  if (frames_wanted > 0) g_timeout_add_seconds(1, poll_count, NULL);
  gtk_main();
  return 0;
}
