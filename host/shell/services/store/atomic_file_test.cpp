#include "atomic_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include "store_test_harness.h"

namespace nivo::shell {
namespace {

using testing::read_text;
using testing::TempFolder;

// Large enough that a write in place would be seen half done.
std::string version_text(int version) {
  return "{\n  \"version\": " + std::to_string(version) + ",\n  \"pad\": \"" +
         std::string(std::size_t{64} * 1024, char('a' + version % 26)) + "\"\n}";
}

// Kills a process that saves over and over at seeded random moments; every
// time, the file holds one of the versions it wrote, whole.
TEST(AtomicReplace, AKilledWriterLeavesTheOldOrTheNewContentNeverAMix) {
  TempFolder temp;
  const auto path = temp.path() / "setting.json";
  ASSERT_TRUE(replace_file_atomically(path, version_text(0)).ok());
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> delay_us(0, 3000);
  int last_seen = 0;
  for (int round = 0; round < 300; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int version = last_seen + 1;; ++version)
        if (!replace_file_atomically(path, version_text(version)).ok()) _exit(2);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own: " << status;

    const std::string text = read_text(path);
    const Json parsed = Json::parse(text, nullptr, false);
    ASSERT_TRUE(parsed.is_object() && parsed.contains("version")) << "round " << round << ": torn file";
    const int version = parsed["version"].get<int>();
    ASSERT_EQ(text, version_text(version)) << "round " << round;
    ASSERT_GE(version, last_seen) << "round " << round << ": an older version came back";
    last_seen = version;
  }
  // What the killed writers left behind goes at the next start, and only that.
  remove_stale_temporaries(path);
  EXPECT_EQ(testing::folder_names(temp.path()), std::vector<std::string>{"setting.json"});
  EXPECT_EQ(read_text(path), version_text(last_seen));
}

TEST(AtomicReplace, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  TempFolder temp;
  const auto path = temp.path() / "setting.json";
  ASSERT_TRUE(replace_file_atomically(path, "old").ok());
  // The target is a folder with something in it: the rename fails.
  std::filesystem::create_directories(temp.path() / "taken" / "inside");
  const Status failed = replace_file_atomically(temp.path() / "taken", "new");
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(read_text(path), "old");
  EXPECT_EQ(testing::folder_names(temp.path()), (std::vector<std::string>{"setting.json", "taken"}));
}

}  // namespace
}  // namespace nivo::shell
