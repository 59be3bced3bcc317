#pragma once

#include <string>
#include <vector>

namespace nivo::shell::gtk {

// Keeps OpenGL out of this (the UI) process when nothing here will draw with
// it: the page is rendered by the web process and handed over in shared
// memory, and GTK paints the window with cairo. Without this, GTK's GLX probe
// and WebKit's EGL display each load Mesa's driver and LLVM for nothing.
// The web process still gets EGL: it is spawned later, with the environment
// as the user had it. Call before any other thread exists and before GTK
// starts. Returns the variables it set and left set (a browser we start should
// not inherit them).
std::vector<std::string> keep_gl_out_of_ui_process();

}  // namespace nivo::shell::gtk
