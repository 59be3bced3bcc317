/*
 * Checks the built-in permission table case by case. Host commands pass without a grant, and
 * granted plugin operations pass only from "main". Anything ungranted or inexactly spelt fails,
 * and the opener scope takes only web, mail and phone addresses. glob_match's edge cases close the
 * file.
 */
#include "permissions.h"

#include <gtest/gtest.h>

namespace nivo::config {
namespace {

TEST(PermissionTable, AllowsExactlyTheGrantedOperations) {
  const PermissionTable table = builtin_permissions();
  struct Case {
    const char* key;
    const char* window;
    bool allowed;
  };
  // Partial or padded keys such as "plugin:store|", "plugin:" or one with a trailing space fail,
  // because a grant key must match exactly.
  const Case cases[] = {
      // The host's own commands need no grant.
      {"greet", "main", true},
      {"start_timer_v2", "main", true},
      {"anything_unknown", "main", true},
      // Granted service operations, for "main" only.
      {"plugin:event|listen", "main", true},
      {"plugin:event|unlisten", "main", true},
      {"plugin:resources|close", "main", true},
      {"plugin:store|load", "main", true},
      {"plugin:updater|download_and_install", "main", true},
      {"plugin:process|restart", "main", true},
      {"plugin:opener|open_url", "main", true},
      {"plugin:window|is_visible", "main", true},
      {"plugin:event|listen", "other", false},
      // Window-changing operations, exit and the global shortcut are never granted.
      {"plugin:window|hide", "main", false},
      {"plugin:window|show", "main", false},
      {"plugin:window|set_focus", "main", false},
      {"plugin:window|close", "main", false},
      {"plugin:window|set_size", "main", false},
      {"plugin:process|exit", "main", false},
      {"plugin:global-shortcut|register", "main", false},
      {"plugin:global-shortcut|unregister_all", "main", false},
      {"plugin:store|", "main", false},
      {"plugin:", "main", false},
      {"plugin:event|listen ", "main", false},
  };
  for (const auto& c : cases) EXPECT_EQ(table.allows(c.key, c.window), c.allowed) << c.key << " from " << c.window;
}

TEST(PermissionTable, OpenerScopeTakesOnlyWebMailAndPhoneAddresses) {
  const PermissionTable table = builtin_permissions();
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.com/help", true},
      {"http://example.com", true},
      {"HTTPS://example.com", true},
      {"mailto:someone@example.com", true},
      {"tel:+4912345", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"nivo://localhost/index.html", false},
      {"ftp://example.com", false},
      {"https:example.com", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(table.url_in_opener_scope(c.url), c.allowed) << c.url;
}

TEST(GlobMatch, StarMatchesAnyRun) {
  EXPECT_TRUE(glob_match("main", "main"));
  // With no star the whole text must match, so a longer text fails.
  EXPECT_FALSE(glob_match("main", "main2"));
  // A lone star matches empty text, since trailing stars are skipped.
  EXPECT_TRUE(glob_match("*", ""));
  EXPECT_TRUE(glob_match("a*b*c", "aXXbYYc"));
  // After the last star the text must end in "c", and here it does not.
  EXPECT_FALSE(glob_match("a*b*c", "aXXbYY"));
  // A trailing star accepts an empty rest.
  EXPECT_TRUE(glob_match("http://*", "http://"));
}

}  // namespace
}  // namespace nivo::config
