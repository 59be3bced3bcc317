/*
 * Holds the built-in permission table and its matching rules. builtin_permissions expands kGranted
 * into one Grant per service operation, keyed "plugin:<service>|<op>" and limited to the main
 * window label, and adds a fixed opener address scope. PermissionTable::allows lets any key
 * without the "plugin:" prefix through. Otherwise it needs an exact key match plus a window
 * pattern that matches the label. url_in_opener_scope lower-cases the scheme and matches the
 * address against the scope, and both checks rely on glob_match.
 */
#include "permissions.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "window_config.h"

namespace nivo::config {

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

using Ops = std::vector<std::string_view>;

// Service name and the operations of its granted set.
const std::pair<const char*, Ops> kGranted[] = {
    {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "version", "shell_version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu", "set_show_menu_on_left_click",
      "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"available_monitors",
      "current_monitor",
      "cursor_position",
      "get_all_windows",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "scale_factor",
      "theme",
      "title"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"store",
     {"clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load", "reload", "reset", "save",
      "set", "values"}},
    {"updater", {"check", "download", "download_and_install", "install"}},
    {"process", {"restart"}},
};

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matcher with one backtrack point: linear for our patterns.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch after a star, the star swallows one more text character and matching resumes
      // just past it. For example, with "a*b" on "axb", the star first takes nothing and "b" fails
      // on "x"; then the star takes "x" and "b" matches.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool PermissionTable::allows(std::string_view key, std::string_view window) const {
  // Comparing a prefix-length slice also lets shorter keys such as "plug" through as host
  // commands.
  if (key.substr(0, kPluginPrefix.size()) != kPluginPrefix) return true;
  return std::any_of(grants.begin(), grants.end(), [&](const Grant& g) {
    return g.key == key &&
           std::any_of(g.windows.begin(), g.windows.end(), [&](const std::string& w) { return glob_match(w, window); });
  });
}

bool PermissionTable::url_in_opener_scope(std::string_view url) const {
  // Schemes are case-insensitive; compare them in lower case.
  std::string normalised(url);
  // No colon means no scheme, so an empty or bare address is refused.
  const auto colon = normalised.find(':');
  if (colon == std::string::npos) return false;
  // Only the scheme is lower-cased; the rest of the address is matched case-sensitively.
  std::transform(normalised.begin(), normalised.begin() + colon, normalised.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return std::any_of(opener_url_scope.begin(), opener_url_scope.end(),
                     [&](const std::string& pattern) { return glob_match(pattern, normalised); });
}

PermissionTable builtin_permissions() {
  PermissionTable table;
  for (const auto& [service, ops] : kGranted)
    for (std::string_view op : ops)
      table.grants.push_back(Grant{std::string(kPluginPrefix) + service + "|" + std::string(op), {kMainWindow}});
  // Only these four schemes are opened; "https:example.com" fails because the pattern needs "//".
  table.opener_url_scope = {"mailto:*", "tel:*", "http://*", "https://*"};
  return table;
}

}  // namespace nivo::config
