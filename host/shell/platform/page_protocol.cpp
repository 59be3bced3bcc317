/*
 * Decides which addresses belong to the page origin or may be shown, formats event messages, and
 * builds the two injected scripts. The page-world bridge and the isolated relay talk only through
 * DOM events: the bridge dispatches __nivo_call, the relay posts it to the host and returns the
 * reply as __nivo_reply. Host events reach the bridge through __nivoDeliver as __nivo_event. Call
 * and listener ids share one counter.
 */
#include "page_protocol.h"

#include "base/json.h"

namespace nivo::shell {

std::string page_address(std::string_view path) {
  std::string address = std::string(kPageOrigin) + "/";
  address += path;
  return address;
}

bool is_own_origin(std::string_view uri) {
  const std::string_view origin = kPageOrigin;
  return uri.substr(0, origin.size()) == origin && (uri.size() == origin.size() || uri[origin.size()] == '/');
}

// Exact matches only, so "about:blankx" is refused.
bool may_navigate(std::string_view uri) { return is_own_origin(uri) || uri == "about:blank" || uri == "about:srcdoc"; }

std::string foreign_origin_refusal() { return std::string("calls are accepted only from ") + kPageOrigin; }

std::string event_message(std::string_view event, std::string_view payload_json) {
  // Only the name is escaped; the payload is inserted verbatim and must already be valid JSON
  // text.
  std::string message = "{\"event\":" + Json(event).dump() + ",\"payload\":";
  message += payload_json;
  message += "}";
  return message;
}

std::string page_bridge_script(std::string_view platform) {
  // The guard keeps a second injection from redefining the API. listen() registers its handler
  // before asking the host and removes it if the request fails. The returned unlisten runs once.
  // The platform name goes in as a JSON string literal, so quotes cannot end it.
  return R"JS((() => {
  if (window.__NIVO_IPC__) return;
  const pending = new Map();
  const handlers = new Map();
  let nextId = 1;
  document.addEventListener('__nivo_reply', (e) => {
    const m = JSON.parse(e.detail);
    const p = pending.get(m.id);
    if (!p) return;
    pending.delete(m.id);
    if (m.ok) p.resolve(m.value); else p.reject(m.error);
  });
  document.addEventListener('__nivo_event', (e) => {
    const m = JSON.parse(e.detail);
    const forEvent = handlers.get(m.event);
    if (!forEvent) return;
    for (const handler of [...forEvent.values()]) {
      try { handler(m.payload); } catch (err) { console.error(err); }
    }
  });
  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      // The id goes first, so the host can answer it however broken the rest is.
      const detail = JSON.stringify({ id, cmd: String(command), args: args === undefined ? {} : args });
      pending.set(id, { resolve, reject });
      document.dispatchEvent(new CustomEvent('__nivo_call', { detail }));
    });
  }
  async function listen(event, handler) {
    const id = nextId++;
    if (!handlers.has(event)) handlers.set(event, new Map());
    handlers.get(event).set(id, handler);
    try {
      await invoke('plugin:event|listen', { event, handler: id });
    } catch (err) {
      handlers.get(event).delete(id);
      throw err;
    }
    let active = true;
    return () => {
      if (!active) return;
      active = false;
      const forEvent = handlers.get(event);
      if (forEvent) {
        forEvent.delete(id);
        if (forEvent.size === 0) handlers.delete(event);
      }
      invoke('plugin:event|unlisten', { event, eventId: id }).catch(() => {});
    };
  }
  Object.defineProperty(window, '__NIVO_IPC__', {
    value: Object.freeze({ invoke, listen, platform: )JS" +
         Json(platform).dump() + R"JS( }),
    writable: false, configurable: false, enumerable: false,
  });
})();)JS";
}

// When postMessage rejects, the relay answers with the leading id so the waiting promise still
// settles. Without an id the answer carries null, which matches no pending call and is ignored.
std::string relay_script() {
  return R"JS((() => {
  const post = window.webkit.messageHandlers[)JS" +
         Json(kBridgeHandler).dump() + R"JS(];
  const answer = (text) => document.dispatchEvent(new CustomEvent('__nivo_reply', { detail: text }));
  document.addEventListener('__nivo_call', (e) => {
    if (typeof e.detail !== 'string') return;
    // Only the leading id is read here; the host reads the rest, within its limits.
    const lead = /^\{"id":(\d+)[,}]/.exec(e.detail);
    const id = lead ? Number(lead[1]) : null;
    post.postMessage(e.detail).then(answer, (err) =>
      answer(JSON.stringify({ id, ok: false, error: String(err && err.message || err) })));
  });
  window.__nivoDeliver = (message) =>
    document.dispatchEvent(new CustomEvent('__nivo_event', { detail: message }));
})();)JS";
}

}  // namespace nivo::shell
