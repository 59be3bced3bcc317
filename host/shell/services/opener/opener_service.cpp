#include "opener_service.h"

namespace nivo::shell {

Error url_not_allowed_text(const std::string& url) { return "Not allowed to open url " + url; }

void OpenerService::register_commands(CommandTable& table) {
  table.add_sync(plugin_key("opener", "open_url"), [scope = scope_](const Invocation& call) {
    const auto url = arg<std::string>(call, "url");
    if (call.args.contains("with") && !call.args.at("with").is_null())
      throw CommandError("opening with a chosen application is not supported");
    if (!scope(url)) throw CommandError(url_not_allowed_text(url));
    Platform* platform = call.app.platform();
    if (!platform) throw CommandError("no window system to open " + url);
    if (Status opened = platform->open_url(url); !opened.ok()) throw CommandError(opened.error());
    return Json(nullptr);
  });
}

std::vector<std::string> OpenerService::page_scripts() const {
  // Sends external links to the system's handler: primary-button clicks
  // on anchors that open a new window or carry Ctrl or Shift, to an address
  // of another origin with a web, mail or phone scheme.
  return {R"JS((() => {
  window.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const a = e.composedPath().find((el) => el instanceof Node && el.nodeName.toUpperCase() === 'A');
    if (!a || !a.href) return;
    if (a.target !== '_blank' && !e.ctrlKey && !e.shiftKey) return;
    let url;
    try { url = new URL(a.href); } catch (_) { return; }
    if (url.origin === window.location.origin) return;
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
    e.preventDefault();
    window.__NIVO_IPC__.invoke('plugin:opener|open_url', { url: url.toString() }).catch(() => {});
  });
})();)JS"};
}

}  // namespace nivo::shell
