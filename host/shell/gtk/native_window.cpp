/*
 * Wraps one GTK top-level window for the shell. The constructor builds it from a WindowConfig with
 * size limits and an icon, and connects four GTK signals to static handlers. Close, map and unmap
 * reach the owner's callback as window events through report. The window-state handler tracks
 * minimization so is_visible can leave out an iconified window. On X11, hide records the frame and
 * show or set_focus moves the window back there before it maps, with place_again keeping it on a
 * present monitor; on other displays these steps do nothing.
 */
#include "native_window.h"

#include <gdk/gdkwayland.h>

#include "main_thread.h"
#include "x11_hotkeys.h"

namespace nivo::shell::gtk {

namespace {

GdkPixbuf* pixbuf_from(const RgbaImage& image) {
  // Returns null, so no icon is set, when the width is zero or the byte count is not width ×
  // height × 4; for example, a 16×16 icon needs exactly 1024 bytes.
  if (image.width == 0 || image.rgba.size() != std::size_t(image.width) * image.height * 4) return nullptr;
  g_autoptr(GBytes) bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  // The rowstride is four bytes per pixel with no padding, matching tightly packed RGBA rows.
  return gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, int(image.width), int(image.height),
                                   int(image.width) * 4);
}

Rect rect_of(const GdkRectangle& r) { return {r.x, r.y, r.width, r.height}; }

// The work area of the monitor under the pointer: where the user is.
Rect current_work_area(GdkDisplay* display) {
  // Without a seat or pointer the position stays at the origin, which picks the monitor containing
  // (0, 0).
  int x = 0, y = 0;
  if (GdkSeat* seat = gdk_display_get_default_seat(display))
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  // Falls back to the primary monitor, then the first one, when no monitor contains the point;
  // with none at all the area stays empty.
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{0, 0, 0, 0};
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  return rect_of(area);
}

}  // namespace

NativeWindow::NativeWindow(const WindowConfig& config, const RgbaImage& icon,
                           std::function<void(WindowEvent&)> on_event)
    : label_(config.label), on_event_(std::move(on_event)) {
  require_main_thread(__func__);
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  // Sinks the floating reference so this object holds one of its own, which the destructor's unref
  // balances after gtk_widget_destroy.
  g_object_ref_sink(window_);
  gtk_window_set_title(window_, config.title.c_str());
  gtk_window_set_default_size(window_, config.width, config.height);
  gtk_window_set_resizable(window_, config.resizable);
  gtk_window_set_decorated(window_, config.decorations);
  gtk_window_set_accept_focus(window_, config.focus);
  GdkGeometry hints{};
  int mask = 0;
  // Limits apply when either dimension is positive; the other dimension then goes in as
  // configured, possibly zero.
  if (config.min_width > 0 || config.min_height > 0) {
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (config.max_width > 0 || config.max_height > 0) {
    hints.max_width = config.max_width;
    hints.max_height = config.max_height;
    mask |= GDK_HINT_MAX_SIZE;
  }
  // GTK on Wayland draws the title bar and shadow itself, inside the
  // surface that the hints bound, so equal limits would squeeze the page
  // by their size. A window that cannot be resized keeps its default
  // size for the page and adds its own decoration around it.
  const bool fixed = config.min_width == config.width && config.max_width == config.width &&
                     config.min_height == config.height && config.max_height == config.height;
  // For example, width 400 with min and max 400, and height 300 with min and max 300, on Wayland:
  // the hints are dropped and the window is only made non-resizable.
  if (fixed && GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window_)))) {
    gtk_window_set_resizable(window_, FALSE);
    mask = 0;
  }
  if (mask) gtk_window_set_geometry_hints(window_, nullptr, &hints, GdkWindowHints(mask));
  g_autoptr(GdkPixbuf) pb = pixbuf_from(icon);
  if (pb) gtk_window_set_icon(window_, pb);
  // Each handler gets this pointer as its data; the destructor disconnects them by that data
  // before destroying the window, so none fires on a destroyed object.
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this);
  g_signal_connect(window_, "map", G_CALLBACK(on_map), this);
  g_signal_connect(window_, "unmap", G_CALLBACK(on_unmap), this);
}

NativeWindow::~NativeWindow() {
  require_main_thread(__func__);
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(GTK_WIDGET(window_));
  g_object_unref(window_);
}

// When the handler sets prevent_close, returning TRUE stops GTK from destroying the window.
gboolean NativeWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self_ptr) {
  // TRUE keeps the window.
  return static_cast<NativeWindow*>(self_ptr)->report(WindowEvent::Kind::CloseRequested).prevent_close;
}

void NativeWindow::on_map(GtkWidget*, gpointer self_ptr) {
  static_cast<NativeWindow*>(self_ptr)->report(WindowEvent::Kind::Shown);
}

void NativeWindow::on_unmap(GtkWidget*, gpointer self_ptr) {
  static_cast<NativeWindow*>(self_ptr)->report(WindowEvent::Kind::Hidden);
}

WindowEvent NativeWindow::report(WindowEvent::Kind kind) {
  // prevent_close starts false, so a missing or silent handler lets the close go ahead.
  WindowEvent e{label_, kind, false};
  if (on_event_) on_event_(e);
  return e;
}

gboolean NativeWindow::on_state(GtkWidget*, GdkEventWindowState* e, gpointer self_ptr) {
  // Only the iconified bit is kept; returning FALSE lets other handlers see the event too.
  static_cast<NativeWindow*>(self_ptr)->iconified_ = (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  return FALSE;
}

void NativeWindow::remember_place() {
  GtkWidget* widget = GTK_WIDGET(window_);
  GdkWindow* surface = gtk_widget_get_window(widget);
  // Records nothing off X11, before the window is realized, or while it is unmapped, so hiding an
  // already hidden window keeps the earlier place.
  if (!running_on_x11() || !surface || !gtk_widget_get_mapped(widget)) return;
  GdkRectangle frame{0, 0, 0, 0};
  gdk_window_get_frame_extents(surface, &frame);
  hidden_at_ = rect_of(frame);
}

void NativeWindow::restore_place() {
  GtkWidget* widget = GTK_WIDGET(window_);
  // Skips when no place was recorded or the window is already visible, so a showing window is
  // never moved.
  if (!hidden_at_ || gtk_widget_get_visible(widget) || !running_on_x11()) return;
  GdkDisplay* display = gtk_widget_get_display(widget);
  std::vector<Rect> monitors;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkRectangle area{0, 0, 0, 0};
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    monitors.push_back(rect_of(area));
  }
  // place_again gets the full geometry of every monitor and the work area under the pointer, and
  // returns the frame corner to use.
  const Point at = place_again(*hidden_at_, monitors, current_work_area(display));
  // With the default north-west gravity both name the frame's corner. GTK
  // keeps its own move for the next mapping; the X window must be moved
  // too, for a manager maps a window that was shown before where it is.
  gtk_window_move(window_, at.x, at.y);
  if (GdkWindow* surface = gtk_widget_get_window(widget)) gdk_window_move(surface, at.x, at.y);
}

Status NativeWindow::show() {
  require_main_thread(__func__);
  // Restoring has to come before the show so the window maps at the remembered place.
  restore_place();
  gtk_widget_show(GTK_WIDGET(window_));
  return Status::success();
}

Status NativeWindow::hide() {
  require_main_thread(__func__);
  // The frame has to be read before hiding, because remember_place records nothing once the window
  // is unmapped.
  remember_place();
  gtk_widget_hide(GTK_WIDGET(window_));
  return Status::success();
}

Status NativeWindow::unminimize() {
  require_main_thread(__func__);
  gtk_window_deiconify(window_);
  return Status::success();
}

Status NativeWindow::set_focus() {
  require_main_thread(__func__);
  restore_place();  // present() shows a hidden window too
  gtk_window_present(window_);
  return Status::success();
}

Result<bool> NativeWindow::is_visible() const {
  require_main_thread(__func__);
  // A minimized window counts as not visible even though GTK still reports the widget visible.
  return gtk_widget_get_visible(GTK_WIDGET(window_)) && !iconified_;
}

Result<bool> NativeWindow::is_focused() const {
  require_main_thread(__func__);
  return gtk_window_is_active(window_) != FALSE;
}

}  // namespace nivo::shell::gtk
