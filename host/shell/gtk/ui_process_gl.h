#pragma once

namespace nivo::shell::gtk {

// Whether this (the UI) process can do without OpenGL: the page is rendered by
// the web process and handed over in shared memory, and GTK paints the window
// with cairo. Not so when the user turned WebKit's DMA-BUF renderer back on: it
// hands frames over through an EGL context here.
bool ui_process_draws_without_gl();

// Keeps EGL drivers out of this process: WebKit's UI side otherwise opens an
// EGL display, which loads Mesa's driver and LLVM for nothing. The web
// process still gets its own: it is spawned later, with the environment as the
// user had it. Call before any other thread exists.
void keep_egl_drivers_out_of_this_process();

}  // namespace nivo::shell::gtk
