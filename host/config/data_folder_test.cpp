#include "data_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace nivo::config {
namespace {

// Where the system keeps programs' data is the OS seam's rule (tested
// there); this is the program's own part: its identifier below it, and no
// folder at all when the system's cannot be found.
TEST(AppDataFolder, IsTheProgramsIdentifierInsideTheUsersDataHome) {
  const std::map<std::string, std::string> env = {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data"}};
  const Environment lookup = [&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  const std::filesystem::path home = os::user_data_home(lookup);
  ASSERT_FALSE(home.empty());
  EXPECT_EQ(app_data_folder(lookup), home / "com.quillon.nivo-timer");

  EXPECT_EQ(app_data_folder([](const char*) -> const char* { return nullptr; }), std::filesystem::path());
}

}  // namespace
}  // namespace nivo::config
