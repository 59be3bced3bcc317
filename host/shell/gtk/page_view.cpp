/*
 * Builds the WebKit view for one window and connects its page with the host. The constructor
 * registers a message handler that can reply in a separate script world, injects the relay script
 * there and the page bridge plus any extra scripts in the page's own world, and subscribes to host
 * events for its window label. Page messages go to on_page_message with a reply closure that
 * returns the answer on the main thread. Host events come back through deliver, which calls a
 * function in the bridge world. Navigation policy admits only top-level navigations that
 * may_navigate accepts, and each committed load is reported to the hooks.
 */
#include "page_view.h"

#include "main_thread.h"
#include "shell/platform/page_protocol.h"

namespace nivo::shell::gtk {

namespace {

void add_script(WebKitUserContentManager* content, const std::string& source, const char* world) {
  // Scripts run at document start in the top frame only, and only on pages matching kPageMatch; a
  // null world puts the script in the page's own world.
  static const char* const kAllow[] = {kPageMatch, nullptr};
  g_autoptr(WebKitUserScript) script =
      world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, kAllow, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kAllow, nullptr);
  webkit_user_content_manager_add_script(content, script);
}

// The text of a script message; empty (which no call parses as) when the
// page posted anything but a string.
std::string message_text(JSCValue* value) {
  if (!jsc_value_is_string(value)) return {};
  g_autofree char* text = jsc_value_to_string(value);
  return text ? text : "";
}

}  // namespace

PageView::PageView(WebKitWebContext* context, const Options& options, const AppHooks& hooks, MainThread& main_thread)
    : options_(options), hooks_(hooks), main_thread_(main_thread), alive_(std::make_shared<PageView*>(this)) {
  require_main_thread(__func__);
  content_ = webkit_user_content_manager_new();
  // Registering with reply makes each message carry a reply object that the host can answer later.
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, kBridgeHandler, kBridgeWorld);
  // The detailed signal name limits this handler to messages sent to the bridge's handler name.
  g_signal_connect(content_, (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                   G_CALLBACK(on_message), this);
  // The relay lives in the bridge world, out of reach of page scripts; the page bridge and extra
  // scripts run in the page's world.
  add_script(content_, relay_script(), kBridgeWorld);
  add_script(content_, page_bridge_script(options_.page_platform), nullptr);
  for (const auto& s : options_.page_scripts) add_script(content_, s, nullptr);

  g_autoptr(WebKitSettings) settings = webkit_settings_new();
  // The page is small and mostly static: software rendering costs no
  // visible quality here and saves a GPU process's worth of memory.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Developer tools and script-opened windows are off; new-window requests are also refused in
  // on_decide_policy.
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content_,
                                       "settings", settings, "is-controlled-by-automation",
                                       options_.controlled_by_automation, nullptr));
  // Sinks the floating reference so the destructor's unref releases the one this object owns.
  g_object_ref_sink(view_);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);

  // An event delivered after alive_ is reset finds the weak pointer expired and is dropped.
  subscription_ = hooks_.subscribe(options_.window_label, [alive = std::weak_ptr<PageView*>(alive_)](
                                                              const std::string& event, const std::string& payload) {
    if (auto self = alive.lock()) (*self)->deliver(event, payload);
  });
}

PageView::~PageView() {
  require_main_thread(__func__);
  // Unsubscribing and then resetting alive_ cuts host events off on both paths before the web
  // objects are released.
  hooks_.unsubscribe(subscription_);
  alive_.reset();
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(content_, this);
  g_object_unref(view_);
  g_object_unref(content_);
}

void PageView::load() {
  require_main_thread(__func__);
  webkit_web_view_load_uri(view_, page_address(options_.start_path).c_str());
}

bool PageView::from_own_origin() const {
  const char* uri = webkit_web_view_get_uri(view_);
  return uri && is_own_origin(uri);
}

void PageView::deliver(const std::string& event, const std::string& payload_json) {
  require_main_thread(__func__);
  const std::string message = event_message(event, payload_json);
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "message", "s", message.c_str());
  // With no cancellable or callback, the page function's result is ignored; -1 marks the function
  // text as null-terminated.
  webkit_web_view_call_async_javascript_function(view_, kDeliverCall, -1, g_variant_dict_end(&args), kBridgeWorld,
                                                 nullptr, nullptr, nullptr, nullptr);
}

void PageView::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                          gpointer self_ptr) {
  auto* self = static_cast<PageView*>(self_ptr);
  // The reply and the context it is made in are kept until the host answers.
  struct Pending {
    Pending(JSCContext* context, WebKitScriptMessageReply* message_reply)
        : js(JSC_CONTEXT(g_object_ref(context))), reply(webkit_script_message_reply_ref(message_reply)) {}
    ~Pending() {
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    }
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    JSCContext* js;
    WebKitScriptMessageReply* reply;
  };
  // Shared so every copy of the reply closure keeps the reply and its context alive until the last
  // copy is gone.
  auto pending = std::make_shared<Pending>(jsc_value_get_context(value), reply);
  MainThread* main_thread = &self->main_thread_;
  PageReply answer = [pending, main_thread](std::string envelope) {
    // The answer is handed to the main thread through run, and the JavaScript value and reply are
    // made there.
    main_thread->run([pending, envelope = std::move(envelope)] {
      g_autoptr(JSCValue) v = jsc_value_new_string(pending->js, envelope.c_str());
      webkit_script_message_reply_return_value(pending->reply, v);
    });
  };
  std::optional<Error> refusal;
  // A page that has left its own origin still reaches the hook, but with a refusal passed
  // alongside the message.
  if (!self->from_own_origin()) refusal = foreign_origin_refusal();
  self->hooks_.on_page_message(self->options_.window_label, message_text(value), refusal, std::move(answer));
}

gboolean PageView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer) {
  // Other decision types, such as responses, return FALSE so WebKit applies its default.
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
  // TRUE tells WebKit the decision was made here.
  return TRUE;
}

void PageView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self_ptr) {
  auto* self = static_cast<PageView*>(self_ptr);
  // A new document starts with no listeners.
  if (event == WEBKIT_LOAD_COMMITTED) self->hooks_.on_page_committed(self->options_.window_label);
}

}  // namespace nivo::shell::gtk
