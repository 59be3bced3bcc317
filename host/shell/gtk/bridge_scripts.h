#pragma once
#include <string>

namespace nivo::shell::gtk {

// The isolated world that alone can post to the host.
inline constexpr const char* kBridgeWorld = "nivo-bridge";
inline constexpr const char* kBridgeHandler = "nivo";
// Where pages come from; the only origin the bridge is injected into.
inline constexpr const char* kPageOrigin = "nivo://localhost";

// Defines window.__NIVO_IPC__ in the page's own world.
std::string page_bridge_script(const std::string& platform);
// Runs in the isolated world: relays calls to the host and replies and
// events back to the page, through DOM events carrying JSON text.
std::string relay_script();

}  // namespace nivo::shell::gtk
