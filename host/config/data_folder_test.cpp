#include "data_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace nivo::config {
namespace {

TEST(AppDataFolder, FollowsTheXdgRule) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string folder;
  };
  const Case cases[] = {
      {{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/ann"}}, "/data/com.quillon.nivo-timer"},
      {{{"HOME", "/home/ann"}}, "/home/ann/.local/share/com.quillon.nivo-timer"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/ann"}}, "/home/ann/.local/share/com.quillon.nivo-timer"},
      // A relative XDG value is ignored, as the XDG rule says.
      {{{"XDG_DATA_HOME", "data"}, {"HOME", "/home/ann/"}}, "/home/ann/.local/share/com.quillon.nivo-timer"},
      {{{"XDG_DATA_HOME", "data"}}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    const auto folder = app_data_folder([&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(folder.string(), c.folder);
  }
}

}  // namespace
}  // namespace nivo::config
