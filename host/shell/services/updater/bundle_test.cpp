/*
 * Exercises install_bundle end to end on a real folder tree. A fixture lays down a version 1
 * bundle under a temporary root and records a snapshot of it. Each case installs an archive
 * through options() and checks the outcome against that snapshot and against the folders that must
 * be empty afterwards. A successful install must leave only the archive's content. A refused or
 * failed install must leave the bundle as the snapshot saw it, no extraction folder in temp and no
 * backup beside the bundle. The privileged runner only records its argv and reports failure, so no
 * case gains administrator rights.
 */
#include "bundle.h"

#include <gtest/gtest.h>

#include "install_target.h"
#include "test_support.h"

namespace nivo::shell::updater {
namespace {

using testing::Entry;
using testing::make_tar_gz;
using testing::read_file;
using testing::snapshot;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

// An installed bundle (version 1) in a temporary folder.
class Install : public ::testing::Test {
 protected:
  TempDir root;
  // The bundle sits alone in its parent folder, so expect_no_leftovers can treat any other entry
  // there as a backup left behind.
  fs::path bundle = root.path() / "apps" / "nivo-timer";
  fs::path temp = root.path() / "tmp";
  // Taken in SetUp after the files are written, and compared with the bundle after each failed
  // install.
  std::map<std::string, std::string> before;
  std::vector<std::vector<std::string>> privileged_calls;

  void SetUp() override {
    write_file(bundle / program_in_bundle(), "program 1");
    write_file(bundle / "share" / "doc" / "old.txt", "old");
    fs::create_directories(temp);
    before = snapshot(bundle);
  }
  InstallOptions options(MovePath move = move_path) {
    return InstallOptions{bundle,
                          temp,
                          {"/opt/nivo-timer/bin/nivo-timer", "--replace-bundle"},
                          [this](const std::vector<std::string>& argv) {
                            // Records each request and reports failure, so a case that reaches the
                            // administrator step ends in kMoveIntoPlaceError without anything
                            // being run.
                            privileged_calls.push_back(argv);
                            return false;
                          },
                          std::move(move)};
  }
  // Nothing left behind: no extraction folder, no backup beside the bundle.
  void expect_no_leftovers() {
    // The extraction folder is made under temp, so an empty temp means it was removed.
    EXPECT_TRUE(fs::is_empty(temp));
    for (const auto& e : fs::directory_iterator(bundle.parent_path()))
      EXPECT_EQ(e.path(), bundle) << "left behind: " << e.path();
  }
};

TEST_F(Install, ReplacesTheBundleWithTheArchivesContent) {
  ASSERT_EQ(install_bundle(testing::bundle_archive("program 2"), options()), Status::success());
  EXPECT_EQ(read_file(bundle / program_in_bundle()), "program 2");
  EXPECT_FALSE(fs::exists(bundle / "share" / "doc" / "old.txt"));
  // The archive's symlink must arrive as a link with its relative target unchanged, not as a copy
  // of what it points to.
  EXPECT_EQ(fs::read_symlink(bundle / "share" / "current"), "applications");
  expect_no_leftovers();
}

struct Hostile {
  const char* name;
  std::vector<Entry> entries;
  const char* error;
};

// Each Hostile row becomes its own case, named after its name field by the lambda at the end of
// the instantiation.
class HostileArchive : public Install, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileArchive, IsRefusedAndTheBundleStaysByteIdentical) {
  const Status s = install_bundle(make_tar_gz(GetParam().entries), options());
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), GetParam().error);
  EXPECT_EQ(snapshot(bundle), before);
  EXPECT_FALSE(fs::exists(root.path() / "escaped"));
  EXPECT_TRUE(privileged_calls.empty());
  expect_no_leftovers();
}

// Every row except no_program and empty also carries a valid program under the single top folder
// b, so the refusal can only come from the hostile entry itself.
const Entry kProgram{Entry::kFile, "b/" + program_in_bundle().generic_string(), "program 2"};

// In write_through_symlink the first link points inside. But b/up/x written through it is really
// b/x, and ../.. from there leaves the archive, so the error names the second link.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileArchive,
    ::testing::Values(
        Hostile{"traversal",
                {kProgram, {Entry::kFile, "b/../../escaped", "x"}},
                "the update archive holds a path that leaves its folder: b/../../escaped"},
        Hostile{"absolute",
                {kProgram, {Entry::kFile, "/tmp/escaped", "x"}},
                "the update archive holds an absolute path: /tmp/escaped"},
        Hostile{"symlink_out",
                {kProgram, {Entry::kSymlink, "b/share/out", "../../../escaped"}},
                "the update archive holds a link that points outside it: b/share/out"},
        Hostile{"symlink_absolute",
                {kProgram, {Entry::kSymlink, "b/etc", "/etc"}},
                "the update archive holds a link that points outside it: b/etc"},
        Hostile{"write_through_symlink",
                {kProgram, {Entry::kSymlink, "b/up", "."}, {Entry::kSymlink, "b/up/x", "../.."}},
                "the update archive holds a link that points outside it: b/up/x"},
        Hostile{"hardlink_out",
                {kProgram, {Entry::kHardlink, "b/passwd", "/etc/passwd"}},
                "the update archive holds a hard link that points outside it: b/passwd"},
        Hostile{"hardlink_traversal",
                {kProgram, {Entry::kHardlink, "b/x", "b/../../escaped"}},
                "the update archive holds a hard link that points outside it: b/x"},
        Hostile{
            "device", {kProgram, {Entry::kDevice, "b/null", ""}}, "the update archive holds a special file: b/null"},
        Hostile{"two_top_folders",
                {kProgram, {Entry::kFile, "other/x", "x"}},
                "the update archive holds more than one top folder: other/x"},
        Hostile{"no_program", {{Entry::kFile, "b/README", "x"}}, "the update archive does not hold bin/nivo-timer"},
        Hostile{"empty", {}, "the update archive is empty"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Install, RefusesBytesThatAreNoArchive) {
  const Status s = install_bundle("this is not gzip", options());
  ASSERT_FALSE(s.ok());
  // Only the prefix is fixed; the rest of the text carries the reader's own detail.
  EXPECT_EQ(s.error().rfind("the update archive cannot be read", 0), 0u) << s.error();
  EXPECT_EQ(snapshot(bundle), before);
  expect_no_leftovers();
}

TEST_F(Install, PutsTheOldBundleBackWhenTheFinalMoveFails) {
  int moves = 0;
  // Failing the second move, the final one that would bring the new bundle in, forces the old one
  // to be moved back. That later move goes through move_path again because the counter has passed
  // 2.
  auto failing_second_move = [&](const fs::path& from, const fs::path& to) -> std::error_code {
    if (++moves == 2) return std::make_error_code(std::errc::io_error);
    return move_path(from, to);
  };
  const Status s = install_bundle(testing::bundle_archive("program 2"), options(failing_second_move));
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(),
            "cannot replace " + bundle.string() + ": " + std::make_error_code(std::errc::io_error).message());
  EXPECT_EQ(snapshot(bundle), before);
  expect_no_leftovers();
}

TEST_F(Install, AsksForTheAdministratorWhenPermissionIsDenied) {
  // Every move is denied, so install_bundle turns to run_privileged with privileged_replace
  // followed by the unpacked folder and the bundle path.
  auto denied = [](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::permission_denied); };
  const Status s = install_bundle(testing::bundle_archive("program 2"), options(denied));
  // The recorded runner returned false, so the install fails with the move-into-place text rather
  // than the error code's own message.
  EXPECT_EQ(s, Status::failure(kMoveIntoPlaceError));
  ASSERT_EQ(privileged_calls.size(), 1u);
  const auto& argv = privileged_calls[0];
  ASSERT_EQ(argv.size(), 4u);
  EXPECT_EQ(argv[0], "/opt/nivo-timer/bin/nivo-timer");
  EXPECT_EQ(argv[1], "--replace-bundle");
  EXPECT_EQ(argv[2].rfind(temp.string(), 0), 0u) << "the unpacked folder travels as its own argument";
  EXPECT_EQ(argv[3], bundle.string());
  // The denied moves changed nothing, so the bundle still matches the snapshot.
  EXPECT_EQ(snapshot(bundle), before);
  expect_no_leftovers();
}

}  // namespace
}  // namespace nivo::shell::updater
