#pragma once

namespace nivo::shell::gtk {

// Stops the periodic scavenger of WebKit's own allocator in this (the UI)
// process. It wakes twenty times a second for as long as the engine here keeps
// allocating, which it does for each event handed to a shown page; freed
// memory is still reused, it is only no longer handed back to the system a
// little at a time. Does nothing with an engine built without that allocator.
void stop_engine_allocator_scavenger();

}  // namespace nivo::shell::gtk
