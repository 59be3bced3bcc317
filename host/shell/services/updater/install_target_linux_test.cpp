/*
 * Tests the Linux install target: the names it reports for releases, which program paths
 * find_bundle accepts as a bundle of their own, and how run_as_administrator passes its arguments
 * to pkexec and reads its exit status. The pkexec tests point PATH at a temporary folder for each
 * test, so posix_spawnp finds only the script that install writes there.
 */
#include "install_target.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "test_support.h"

namespace nivo::shell::updater {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

// Published manifests and archives already carry these names; a build that
// asked for others would find no update.
TEST(LinuxInstallTarget, KeepsTheNamesReleasesArePublishedUnder) {
  EXPECT_EQ(target_os(), "linux");
  EXPECT_EQ(program_in_bundle().generic_string(), "bin/nivo-timer");
#if defined(__x86_64__)
  // Checked only on x86_64 builds; an aarch64 build checks no processor name here.
  EXPECT_EQ(kTargetArch, "x86_64");
#endif
}

TEST(FindBundle, OnlyAFolderOfItsOwn) {
  TempDir root;
  write_file(root.path() / "mine" / "bin" / "nivo-timer", "p");
  write_file(root.path() / "usr" / "bin" / "nivo-timer", "p");
  write_file(root.path() / "usr" / "bin" / "ls", "p");
  write_file(root.path() / "build" / "nivo-timer", "p");

  auto mine = find_bundle(root.path() / "mine" / "bin" / "nivo-timer");
  ASSERT_TRUE(mine.ok()) << mine.error();
  EXPECT_EQ(mine.value(), root.path() / "mine");
  // Each path breaks a different rule: usr/bin also holds ls, build is not named bin, and
  // /bin/nivo-timer would leave the root folder as its bundle, which is refused.
  for (const fs::path& exe : {root.path() / "usr" / "bin" / "nivo-timer", root.path() / "build" / "nivo-timer",
                              fs::path("/bin/nivo-timer"), fs::path("/usr/bin/nivo-timer")}) {
    auto r = find_bundle(exe);
    ASSERT_FALSE(r.ok()) << exe;
    EXPECT_EQ(r.error(), kExtractPathError);
  }
}

// PATH is only a folder that may hold a stand-in pkexec, which records its
// arguments and exits with the status it is given.
class FakePkexec : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path recorded = dir.path() / "argv";
  std::optional<std::string> saved_path;

  void SetUp() override {
    if (const char* path = std::getenv("PATH")) saved_path = path;
    ::setenv("PATH", dir.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_path) ::setenv("PATH", saved_path->c_str(), 1);
    else ::unsetenv("PATH");
  }
  void install(int exit_status) {
    write_file(dir.path() / "pkexec", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + recorded.string() + "'\nexit " +
                                          std::to_string(exit_status) + "\n");
    fs::permissions(dir.path() / "pkexec", fs::perms::owner_all);
  }
};

TEST_F(FakePkexec, PassesTheCommandAsItsOwnArgumentsAndReportsItsStatus) {
  const std::vector<std::string> argv{"/opt/nivo-timer/bin/nivo-timer", "--replace-bundle", "/tmp/new dir",
                                      "/opt/nivo-timer"};
  // PATH holds only the empty temporary folder, so posix_spawnp finds no pkexec and the call gives
  // false.
  EXPECT_FALSE(run_as_administrator(argv)) << "no pkexec at all";

  install(0);
  EXPECT_TRUE(run_as_administrator(argv));
  // The script prints one argument per line, so "/tmp/new dir" arriving whole shows that each
  // element reaches pkexec as its own argument, with no shell splitting.
  EXPECT_EQ(read_file(recorded), "/opt/nivo-timer/bin/nivo-timer\n--replace-bundle\n/tmp/new dir\n/opt/nivo-timer\n");

  install(126);  // pkexec's status when the prompt is dismissed
  EXPECT_FALSE(run_as_administrator(argv));
}

}  // namespace
}  // namespace nivo::shell::updater
