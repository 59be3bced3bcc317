#include "page_view.h"

#include <cstring>

#include "bridge_scripts.h"

namespace nivo::shell::gtk {

bool is_own_origin(const std::string& uri) {
  const std::string origin = kPageOrigin;
  return uri == origin || uri.rfind(origin + "/", 0) == 0;
}

namespace {

void add_script(WebKitUserContentManager* content, const std::string& source, const char* world) {
  static const char* const kAllow[] = {"nivo://localhost/*", nullptr};
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, kAllow, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kAllow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// Blank and inline documents reach nothing (the bridge is only injected
// into our origin); every other address must be ours.
bool may_navigate(const std::string& uri) {
  return is_own_origin(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

}  // namespace

PageView::PageView(WebKitWebContext* context, const Options& options, const RunHooks& hooks)
    : options_(options), hooks_(hooks), alive_(std::make_shared<PageView*>(this)) {
  content_ = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, kBridgeHandler, kBridgeWorld);
  g_signal_connect(content_, (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                   G_CALLBACK(on_message), this);
  add_script(content_, relay_script(), kBridgeWorld);
  add_script(content_, page_bridge_script("linux"), nullptr);
  for (const auto& s : options_.page_scripts) add_script(content_, s, nullptr);

  WebKitSettings* settings = webkit_settings_new();
  // The page is small and mostly static: software rendering costs no
  // visible quality here and saves a GPU process's worth of memory.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                       content_, "settings", settings, "is-controlled-by-automation",
                                       options_.controlled_by_automation, nullptr));
  g_object_unref(settings);
  g_object_ref_sink(view_);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);

  listener_ = hooks_.core->events.add_listener(
      [alive = std::weak_ptr<PageView*>(alive_), label = options_.window_label, interest = hooks_.interest,
       main = hooks_.core->platform](const std::string& event, const std::string& payload) -> Status {
        if (!interest->wants(label, event)) return {};
        if (!main) return Error("the window system is not running");
        main->main_thread().post([alive, event, payload] {
          if (auto self = alive.lock()) (*self)->deliver(event, payload);
        });
        return {};
      });
}

PageView::~PageView() {
  hooks_.core->events.remove_listener(listener_);
  alive_.reset();
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(content_, this);
  g_object_unref(view_);
  g_object_unref(content_);
}

void PageView::load() {
  webkit_web_view_load_uri(view_, (std::string(kPageOrigin) + "/" + options_.start_path).c_str());
}

bool PageView::from_own_origin() const {
  const char* uri = webkit_web_view_get_uri(view_);
  return uri && is_own_origin(uri);
}

void PageView::deliver(const std::string& event, const std::string& payload_json) {
  const std::string message = "{\"event\":" + Json(event).dump() + ",\"payload\":" + payload_json + "}";
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "message", "s", message.c_str());
  webkit_web_view_call_async_javascript_function(view_, "window.__nivoDeliver(message)", -1,
                                                 g_variant_dict_end(&args), kBridgeWorld, nullptr, nullptr,
                                                 nullptr, nullptr);
}

void PageView::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                          gpointer self_ptr) {
  auto* self = static_cast<PageView*>(self_ptr);
  JSCContext* js = jsc_value_get_context(value);
  auto answer = [js = JSC_CONTEXT(g_object_ref(js)), reply = webkit_script_message_reply_ref(reply)](
                    const Json& envelope) {
    const std::string text = envelope.dump();
    JSCValue* v = jsc_value_new_string(js, text.c_str());
    webkit_script_message_reply_return_value(reply, v);
    g_object_unref(v);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  };

  Json request;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    request = Json::parse(text, nullptr, false);
    g_free(text);
  }
  if (!request.is_object() || !request.contains("id") || !request.contains("cmd") || !request["cmd"].is_string()) {
    answer(Json{{"id", request.is_object() && request.contains("id") ? request["id"] : Json(nullptr)},
                {"ok", false},
                {"error", "malformed call from the page"}});
    return;
  }
  const Json id = request["id"];
  std::string command = request["cmd"].get<std::string>();
  if (!self->from_own_origin()) {
    answer(Json{{"id", id}, {"ok", false}, {"error", "calls are accepted only from " + std::string(kPageOrigin)}});
    return;
  }
  // Answers may come from any thread; they go back to the page on the main thread.
  auto shared_answer = std::make_shared<decltype(answer)>(std::move(answer));
  Platform* platform = self->hooks_.core->platform;
  Responder responder([id, shared_answer, platform](bool ok, const Json& value) {
    Json envelope = ok ? Json{{"id", id}, {"ok", true}, {"value", value}}
                       : Json{{"id", id}, {"ok", false}, {"error", value}};
    platform->main_thread().post([shared_answer, envelope = std::move(envelope)] { (*shared_answer)(envelope); });
  });
  Json args = request.contains("args") ? request["args"] : Json::object();
  self->hooks_.on_call(self->options_.window_label, std::move(command), std::move(args), std::move(responder));
}

gboolean PageView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // New windows are never opened here: external links go through the opener.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && may_navigate(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

void PageView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self_ptr) {
  auto* self = static_cast<PageView*>(self_ptr);
  // A new document starts with no listeners.
  if (event == WEBKIT_LOAD_COMMITTED) self->hooks_.interest->forget_window(self->options_.window_label);
}

}  // namespace nivo::shell::gtk
