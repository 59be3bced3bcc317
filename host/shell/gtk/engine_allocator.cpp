#include "engine_allocator.h"

#include <dlfcn.h>

namespace nivo::shell::gtk {

void stop_engine_allocator_scavenger() {
  // The web and network processes are spawned with the allocator variable and
  // use the C library's allocator instead. This process chose its allocator
  // when the engine's libraries were loaded, before main, so the variable
  // comes too late here. JavaScriptCore exports the allocator's own switch,
  // though not as public API, so it is looked up and skipped when absent.
  using Suspend = void (*)();
  if (auto suspend = reinterpret_cast<Suspend>(dlsym(RTLD_DEFAULT, "pas_scavenger_suspend"))) suspend();
}

}  // namespace nivo::shell::gtk
