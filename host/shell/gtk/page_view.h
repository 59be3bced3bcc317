#pragma once
// A web view showing the program's page from its own origin, with the
// bridge to the host. Main thread only.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/platform/backend.h"
#include "shell/platform/main_thread.h"

namespace nivo::shell::gtk {

class PageView {
 public:
  struct Options {
    std::string window_label;
    std::string start_path;     // e.g. "index.html"
    std::string page_platform;  // what the page reads as its desktop: "linux"
    std::vector<std::string> page_scripts;
    bool controlled_by_automation = false;
  };

  PageView(WebKitWebContext* context, const Options& options, const AppHooks& hooks, MainThread& main_thread);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  WebKitWebView* view() const { return view_; }
  void load();

 private:
  static void on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  bool from_own_origin() const;
  void deliver(const std::string& event, const std::string& payload_json);

  Options options_;
  const AppHooks& hooks_;
  MainThread& main_thread_;
  WebKitUserContentManager* content_ = nullptr;  // owned
  WebKitWebView* view_ = nullptr;                // owned
  std::uint64_t subscription_ = 0;
  // Lets deliveries queued for the main thread notice that this view is gone.
  std::shared_ptr<PageView*> alive_;
};

}  // namespace nivo::shell::gtk
