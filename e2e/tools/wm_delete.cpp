// Asks an X11 window to close the way a window manager does, with the
// WM_DELETE_WINDOW client message. With no window manager (Xvfb) this is
// the only close request there is; `xdotool windowclose` destroys the
// window instead.
//
//   wm_delete <window id>     decimal or 0x-hex
//   wm_delete [--title T]     every window titled T (default "nivo-timer")
//
// Prints the id of each window it asked; exits 1 when none was found.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string title_of(Display* display, Window window) {
  const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

void find_by_title(Display* display, Window window, const std::string& title, std::vector<Window>& found) {
  if (title_of(display, window) == title) found.push_back(window);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) find_by_title(display, children[i], title, found);
  if (children) XFree(children);
}

bool accepts_delete(Display* display, Window window, Atom wm_delete) {
  Atom* protocols = nullptr;
  int count = 0;
  bool yes = false;
  if (XGetWMProtocols(display, window, &protocols, &count)) {
    for (int i = 0; i < count; ++i) yes = yes || protocols[i] == wm_delete;
    XFree(protocols);
  }
  return yes;
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "wm_delete: cannot open the X display\n");
    return 2;
  }
  const Atom wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom wm_delete = XInternAtom(display, "WM_DELETE_WINDOW", False);

  std::vector<Window> targets;
  std::string title = "nivo-timer";
  if (argc == 2 && std::string(argv[1]) != "--title") {
    targets.push_back(Window(std::strtoul(argv[1], nullptr, 0)));
  } else {
    if (argc == 3 && std::string(argv[1]) == "--title") title = argv[2];
    else if (argc != 1) {
      std::fprintf(stderr, "usage: wm_delete <window id> | wm_delete [--title TITLE]\n");
      return 2;
    }
    std::vector<Window> titled;
    find_by_title(display, DefaultRootWindow(display), title, titled);
    // Only windows that take part in the protocol, and of those the mapped
    // ones when there are any: GDK's unmapped client-leader window carries
    // the program's title and protocols too.
    std::vector<Window> mapped;
    for (Window w : titled) {
      if (!accepts_delete(display, w, wm_delete)) continue;
      targets.push_back(w);
      XWindowAttributes attrs;
      if (XGetWindowAttributes(display, w, &attrs) && attrs.map_state == IsViewable) mapped.push_back(w);
    }
    if (!mapped.empty()) targets = mapped;
  }
  if (targets.empty()) {
    std::fprintf(stderr, "wm_delete: no window titled \"%s\"\n", title.c_str());
    return 1;
  }

  for (Window w : targets) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = wm_protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(wm_delete);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, w, False, NoEventMask, &event);
    std::printf("0x%lx\n", w);
  }
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
