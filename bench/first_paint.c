/* Starts a program and reports how long after its exec the first top-level
 * window it owns shows anything but one flat colour: the same outside view
 * of "first paint" for any GTK program, with nothing added to the program.
 *
 *   first_paint PROGRAM [ARGS...]
 *
 * Prints "pid=<child pid> map_ms=<ms> first_paint_ms=<ms>" once painted
 * (first_paint_ms "timeout" after 30 s; map_ms is when the window became
 * viewable), then waits for the child and passes
 * SIGTERM/SIGINT on to it. The window is found by its _NET_WM_PID. */
#define _GNU_SOURCE  // NOLINT(bugprone-reserved-identifier): glibc reads this name to expose its extensions
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static pid_t child;

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

/* A window may vanish or be unmapped between the query and the capture. */
static int ignore_errors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

static void forward(int sig) {
  if (child > 0) kill(child, sig);
}

static long window_pid(Display* d, Window w, Atom pid_atom) {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = NULL;
  long pid = -1;
  if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
      data && n == 1 && format == 32)
    pid = (long)*(unsigned long*)data;
  if (data) XFree(data);
  return pid;
}

/* The child's viewable top-level window, or None. */
static Window find_window(Display* d, Atom pid_atom) {
  Window root_ret, parent, *kids = NULL, found = None;
  unsigned int n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &kids, &n)) return None;
  for (unsigned int i = 0; i < n && found == None; i++) {
    XWindowAttributes a;
    if (window_pid(d, kids[i], pid_atom) == child && XGetWindowAttributes(d, kids[i], &a) &&
        a.map_state == IsViewable && a.width > 1 && a.height > 1)
      found = kids[i];
  }
  if (kids) XFree(kids);
  return found;
}

/* True when the window's pixels are not all one colour. */
static int painted(Display* d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return 0;
  XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!img) return 0;
  unsigned long first = XGetPixel(img, 0, 0);
  int varied = 0;
  for (int y = 0; y < a.height && !varied; y++)
    for (int x = 0; x < a.width; x++)
      if (XGetPixel(img, x, y) != first) {
        varied = 1;
        break;
      }
  XDestroyImage(img);
  return varied;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: first_paint PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "first_paint: no X display\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);

  double start = now_ms();
  child = fork();
  if (child == 0) {
    execvp(argv[1], argv + 1);
    perror("first_paint: exec");
    _exit(127);
  }
  signal(SIGTERM, forward);
  signal(SIGINT, forward);

  Window w = None;
  double mapped = -1;
  const struct timespec step = {0, 1000000}; /* 1 ms between looks */
  for (;;) {
    if (now_ms() - start > 30000) {
      printf("pid=%d map_ms=%.1f first_paint_ms=timeout\n", child, mapped);
      break;
    }
    if (waitpid(child, NULL, WNOHANG) == child) {
      printf("pid=%d first_paint_ms=exited\n", child);
      return 1;
    }
    if (w == None && (w = find_window(d, pid_atom)) != None) mapped = now_ms() - start;
    if (w != None && painted(d, w)) {
      printf("pid=%d map_ms=%.1f first_paint_ms=%.1f\n", child, mapped, now_ms() - start);
      break;
    }
    nanosleep(&step, NULL);
  }
  fflush(stdout);
  XCloseDisplay(d);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return 0;
}
