#pragma once
// What the bus-side test tools share: they own one well-known name on the
// session bus, print "ready" once they do, then answer one command per line
// (from their arguments, or from stdin until "quit" or end of input) with
// "ok[ <value>]" or "error <text>". Every tool knows "sleep <ms>" (runs the
// bus that long) and "quit".
#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace tool {

using Command = std::function<std::string(const std::string& line)>;

inline void pump() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Runs the bus while it waits, so calls and signals keep flowing.
inline bool wait_until(int ms, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    pump();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

inline std::string rest_of(std::istringstream& in) {
  std::string rest;
  std::getline(in, rest);
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  return rest;
}

inline void reply(const std::string& text) { std::cout << text << std::endl; }

// The tool's own commands, after the ones every tool knows.
inline std::string answer(const Command& run, const std::string& line) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  if (cmd == "sleep") {
    int ms = 0;
    in >> ms;
    wait_until(ms, [] { return false; });
    return "ok";
  }
  return run(line);
}

// The session bus, or null once standard error says why not.
inline GDBusConnection* session_bus(const char* tool) {
  g_autoptr(GError) error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) std::cerr << tool << ": no session bus: " << error->message << std::endl;
  return bus;
}

struct StdinLoop {
  GMainLoop* loop;
  Command run;
};

inline gboolean on_stdin(GIOChannel* channel, GIOCondition, gpointer data) {
  auto* self = static_cast<StdinLoop*>(data);
  gchar* line = nullptr;
  gsize length = 0;
  const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
  std::string text(line ? line : "");
  g_free(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR || text == "quit") {
    g_main_loop_quit(self->loop);
    return G_SOURCE_REMOVE;
  }
  if (!text.empty()) reply(answer(self->run, text));
  return G_SOURCE_CONTINUE;
}

// Owns `name` on `bus` and serves commands; returns the exit status.
inline int serve(GDBusConnection* bus, const char* name, const char* tool, int argc, char** argv, const Command& run) {
  struct Claim {
    bool ready = false;
    bool lost = false;
  } claim;
  g_bus_own_name_on_connection(
      bus, name, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      [](GDBusConnection*, const gchar*, gpointer c) { static_cast<Claim*>(c)->ready = true; },
      [](GDBusConnection*, const gchar*, gpointer c) { static_cast<Claim*>(c)->lost = true; }, &claim, nullptr);
  while (!claim.ready && !claim.lost) g_main_context_iteration(nullptr, TRUE);
  if (claim.lost) {
    std::cerr << tool << ": another program owns " << name << std::endl;
    return 1;
  }
  reply("ready");

  if (argc > 1) {
    for (int i = 1; i < argc; ++i) {
      const std::string out = answer(run, argv[i]);
      reply(out);
      if (out.rfind("error", 0) == 0) return 1;
    }
    return 0;
  }
  StdinLoop state{g_main_loop_new(nullptr, FALSE), run};
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), on_stdin, &state);
  g_main_loop_run(state.loop);
  g_io_channel_unref(input);
  g_main_loop_unref(state.loop);
  return 0;
}

}  // namespace tool
