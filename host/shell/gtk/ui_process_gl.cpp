#include "ui_process_gl.h"

#include <EGL/egl.h>
#include <glib.h>

#include <cstring>

namespace nivo::shell::gtk {

namespace {

constexpr const char* kVendorFiles = "__EGL_VENDOR_LIBRARY_FILENAMES";

}  // namespace

std::vector<std::string> keep_gl_out_of_ui_process() {
  std::vector<std::string> left_set;
  // The DMA-BUF renderer hands frames over through an EGL context here: a user
  // who turned it back on needs EGL in this process.
  const char* dmabuf_off = g_getenv("WEBKIT_DISABLE_DMABUF_RENDERER");
  if (!dmabuf_off || std::strcmp(dmabuf_off, "0") == 0) return left_set;
  // GTK reads GDK_GL when it starts; the web process does not draw with GDK,
  // so the variable may stay for it too.
  if (!g_getenv("GDK_GL")) {
    g_setenv("GDK_GL", "disable", TRUE);
    left_set.emplace_back("GDK_GL");
  }
  // GLVND reads its vendor list once per process, at the first EGL call. Make
  // that call with an empty list, then give the environment back, so that
  // every later EGL call here finds no driver (WebKit's UI side goes on without
  // an EGL display) while the processes spawned later find theirs. A user who
  // chose the vendors themselves keeps them. Without GLVND the variable means
  // nothing and this changes nothing.
  if (g_getenv(kVendorFiles)) return left_set;
  g_setenv(kVendorFiles, "", TRUE);
  (void)eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  g_unsetenv(kVendorFiles);
  return left_set;
}

}  // namespace nivo::shell::gtk
