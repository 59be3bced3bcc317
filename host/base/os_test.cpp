#include "os.h"

#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>

namespace nivo::os {
namespace {

std::string this_thread_name() {
  std::array<char, 64> name{};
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
  EXPECT_EQ(path.filename(), "host_tests");
  EXPECT_EQ(access(path.c_str(), X_OK), 0);
  EXPECT_EQ(&executable_path(), &path);  // read once
}

}  // namespace
}  // namespace nivo::os
