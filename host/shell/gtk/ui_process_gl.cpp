#include "ui_process_gl.h"

#include <EGL/egl.h>
#include <glib.h>

#include <cstring>

namespace nivo::shell::gtk {

namespace {

constexpr const char* kVendorFiles = "__EGL_VENDOR_LIBRARY_FILENAMES";

}  // namespace

bool ui_process_draws_without_gl() {
  // WebKit reads any value but "0" as off.
  const char* dmabuf_off = g_getenv("WEBKIT_DISABLE_DMABUF_RENDERER");
  return dmabuf_off && std::strcmp(dmabuf_off, "0") != 0;
}

void keep_egl_drivers_out_of_this_process() {
  // GLVND reads its vendor list once per process, at the first EGL call. Make
  // that call with an empty list, then give the environment back, so that
  // every later EGL call here finds no driver (WebKit's UI side goes on without
  // an EGL display) while the processes spawned later find theirs. A user who
  // chose the vendors themselves keeps them. Without GLVND the variable means
  // nothing and this changes nothing.
  if (g_getenv(kVendorFiles)) return;
  g_setenv(kVendorFiles, "", TRUE);
  (void)eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  g_unsetenv(kVendorFiles);
}

}  // namespace nivo::shell::gtk
