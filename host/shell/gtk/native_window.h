#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/platform/app_context.h"
#include "shell/platform/window.h"
#include "shell/platform/window_event.h"
#include "window_place.h"

namespace nivo::shell::gtk {

// A top-level GTK window built from a WindowConfig. Main thread only.
class NativeWindow final : public Window {
 public:
  NativeWindow(const WindowConfig& config, const RgbaImage& icon, std::function<void(WindowEvent&)> on_event);
  ~NativeWindow() override;
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  GtkWindow* gtk_window() const { return window_; }
  const std::string& label() const override { return label_; }
  Status show() override;
  Status hide() override;
  Status unminimize() override;
  Status set_focus() override;
  Result<bool> is_visible() const override;
  Result<bool> is_focused() const override;

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_state(GtkWidget*, GdkEventWindowState* e, gpointer self);
  static void on_map(GtkWidget*, gpointer self);
  static void on_unmap(GtkWidget*, gpointer self);
  // Tells the handler; returns the event as the handler left it.
  WindowEvent report(WindowEvent::Kind kind);
  // An X11 window manager places a newly mapped window anew, so a window
  // shown again would jump; we keep its place across hide and show.
  // Wayland compositors place windows themselves.
  void remember_place();
  void restore_place();
  std::optional<Rect> hidden_at_;  // the frame where it was last hidden
  std::string label_;
  GtkWindow* window_ = nullptr;  // owned: a reference of our own
  bool iconified_ = false;
  std::function<void(WindowEvent&)> on_event_;
};

}  // namespace nivo::shell::gtk
