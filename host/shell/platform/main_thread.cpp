/*
 * Records which thread is the main one and compares callers against it. Only builds with
 * NIVO_DEBUG_CHECKS enforce the check, by logging the caller's name and aborting.
 */
#include "main_thread.h"

#include <cstdlib>
#include <string>
#include <thread>

#include "base/log.h"

namespace nivo::shell {

namespace {

std::thread::id& main_thread_id() {
  // A default-constructed id matches no thread, so on_main_thread() is false everywhere until
  // claim_main_thread() runs.
  static std::thread::id id;
  return id;
}

}  // namespace

void claim_main_thread() { main_thread_id() = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == main_thread_id(); }

void check_main_thread(bool on_it, const char* where) {
#ifdef NIVO_DEBUG_CHECKS
  if (on_it) return;
  log_line(std::string(where) + " was called off the main thread");
  std::abort();
#else
  (void)on_it;
  (void)where;
#endif
}

}  // namespace nivo::shell
