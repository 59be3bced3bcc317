#pragma once
// The table of shell operations that the page may call. The host's own
// commands need no grant; every "plugin:" operation needs one.
#include <string>
#include <string_view>
#include <vector>

namespace nivo::config {

struct Grant {
  std::string key;                   // "plugin:<service>|<operation>"
  std::vector<std::string> windows;  // window label patterns ("*" matches any run of characters)
};

struct PermissionTable {
  std::vector<Grant> grants;
  std::vector<std::string> opener_url_scope;  // patterns an opened address must match

  // Whether window `window` of the program's own origin may call `key`.
  bool allows(std::string_view key, std::string_view window) const;
  // Whether the opener may open `url`.
  bool url_in_opener_scope(std::string_view url) const;
};

// The program's built-in table.
PermissionTable builtin_permissions();

// Glob match where '*' matches any run of characters, including none.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace nivo::config
