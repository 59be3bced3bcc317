#pragma once
// How the program's page and the host speak, whatever the back end: where
// the page comes from, where it may go, and the two scripts every load of
// it gets. A back end adds only the transport:
// - serve kPageScheme's addresses from the application's assets, and treat
//   the scheme as secure;
// - inject relay_script() into the isolated world kBridgeWorld and
//   page_bridge_script() into the page's own world, at document start, top
//   frame only, for addresses matching kPageMatch;
// - in kBridgeWorld, a script-message handler named kBridgeHandler whose
//   postMessage(text) returns a promise of the reply envelope's text
//   (WebKitGTK's handlers with reply; WKWebView's WKScriptMessageHandlerWithReply);
// - deliver events by calling kDeliverCall in kBridgeWorld with `message`
//   bound to event_message()'s text;
// - refuse messages unless the view shows is_own_origin(), with
//   foreign_origin_refusal(), and allow navigation only where may_navigate().
#include <string>
#include <string_view>

namespace nivo::shell {

inline constexpr const char* kPageScheme = "nivo";
inline constexpr const char* kPageOrigin = "nivo://localhost";
inline constexpr const char* kPageMatch = "nivo://localhost/*";
// The isolated world that alone can post to the host.
inline constexpr const char* kBridgeWorld = "nivo-bridge";
inline constexpr const char* kBridgeHandler = "nivo";
inline constexpr const char* kDeliverCall = "window.__nivoDeliver(message)";

// The page's address for `path` inside the program's own origin.
std::string page_address(std::string_view path);

// Whether `uri` belongs to the program's own origin ("nivo://localhost" or
// below it; "nivo://localhost.example" is not).
bool is_own_origin(std::string_view uri);

// Whether the web view may go to `uri`: our origin, or a blank or inline
// document, which reach nothing since the bridge is injected only into our
// origin. Everything else goes to the opener, never into the view.
bool may_navigate(std::string_view uri);

// The error a call from any other document gets.
std::string foreign_origin_refusal();

// Defines window.__NIVO_IPC__ (invoke, listen, platform) in the page's own
// world. `platform` is what the page reads as the desktop it runs on
// ("linux", "macos"), named by the back end.
std::string page_bridge_script(std::string_view platform);

// Runs in kBridgeWorld: relays calls to the host and replies and events back
// to the page, through DOM events carrying JSON text.
std::string relay_script();

// The text kDeliverCall hands the page for one event.
std::string event_message(std::string_view event, std::string_view payload_json);

}  // namespace nivo::shell
