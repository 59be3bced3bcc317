/*
 * Tests the Linux os functions. Thread naming runs on a spawned thread, leaving the runner's own
 * thread name alone. The executable path is checked against this test binary, and user_data_home
 * is checked over a table of environments served by a lookup lambda.
 */
#include "os.h"

#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <thread>

namespace nivo::os {
namespace {

std::string this_thread_name() {
  std::array<char, 64> name{};
  // Reads back what the kernel stored; the buffer starts zeroed, so it stays terminated even if
  // the call fails.
  pthread_getname_np(pthread_self(), name.data(), name.size());
  return name.data();
}

TEST(Os, NamesAThreadEvenWhenTheNameIsTooLongForTheKernel) {
  std::string short_name, long_name;
  std::thread([&] {
    name_this_thread("nivo-runtime");
    short_name = this_thread_name();
    // The kernel refuses a name of 16 bytes or more outright; it must be cut, not lost.
    name_this_thread("a-name-much-longer-than-fifteen");
    long_name = this_thread_name();
  }).join();
  EXPECT_EQ(short_name, "nivo-runtime");
  EXPECT_EQ(long_name, "a-name-much-lon");
}

TEST(Os, ExecutablePathIsThisRunningProgram) {
  const std::filesystem::path& path = executable_path();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(path.is_absolute());
  // Holds only when the suite is built as host_tests.
  EXPECT_EQ(path.filename(), "host_tests");
  EXPECT_EQ(access(path.c_str(), X_OK), 0);
  EXPECT_EQ(&executable_path(), &path);  // read once
}

TEST(Os, UserDataHomeFollowsTheXdgRule) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string folder;
  };
  const Case cases[] = {
      {{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/ann"}}, "/data"},
      {{{"HOME", "/home/ann"}}, "/home/ann/.local/share"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/ann"}}, "/home/ann/.local/share"},
      // A relative XDG value is ignored, as the XDG rule says.
      {{{"XDG_DATA_HOME", "data"}, {"HOME", "/home/ann/"}}, "/home/ann/.local/share"},
      {{{"XDG_DATA_HOME", "data"}}, ""},
      {{{"HOME", "home/ann"}}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    // The lambda plays getenv's part, answering null for any name the case leaves out.
    const auto folder = user_data_home([&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(folder.lexically_normal().string(), std::filesystem::path(c.folder).lexically_normal().string())
        << (c.env.count("HOME") ? c.env.at("HOME") : "(no HOME)");
  }
}

}  // namespace
}  // namespace nivo::os
