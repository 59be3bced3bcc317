// The settings file as an attacker (or a broken disk) may leave it, and
// saves that cannot be kept: the program starts, says why, and loses nothing.
#include <gtest/gtest.h>

#include "atomic_file.h"
#include "base/hostile_json.h"
#include "base/outside_json.h"
#include "store_test_harness.h"

namespace nivo::shell {
namespace {

using testing::folder_names;
using testing::read_text;
using testing::StoreHarness;
using testing::TempFolder;
using testing::write_text;

// The one well-formed member the generated cases are built around; a case that can be read yields
// theme dark from it.
constexpr const char* kHonest = R"("theme":"dark")";

TEST(HostileSettingsFile, LoadsTheDefaultsOrWhatCanBeReadAndLeavesTheFileAlone) {
  struct Expect {
    const char* theme;
    const char* nickname;
  };
  // hostile::attacks builds the cases around kHonest, given 50 MiB as their size.
  auto attacks = hostile::attacks(kHonest, 50 * kMiB);
  // As many members as fit in the file's limit are read, in linear time.
  attacks.push_back({"members_60k", hostile::many_members(kHonest, 60'000)});
  for (const hostile::Attack& attack : attacks) {
    SCOPED_TRACE(attack.name);
    TempFolder temp;
    const auto path = temp.path() / "setting.json";
    write_text(path, attack.text);
    StoreHarness host(temp.path());
    std::uint64_t rid = 0;
    ::testing::internal::CaptureStderr();
    // Loading must finish within hostile::kBoundedTime for each case; the load's log is caught
    // from standard error to be checked below.
    EXPECT_LT(hostile::timed([&] { rid = host.load_settings(); }), hostile::kBoundedTime);
    const std::string logged = ::testing::internal::GetCapturedStderr();

    // Only these two cases are readable; every other one must fall back to the defaults, theme
    // system and an empty nickname.
    const bool readable = attack.name == "lone_surrogate" || attack.name == "members_60k";
    const Expect want = attack.name == "lone_surrogate" ? Expect{"dark", "Ada \xEF\xBF\xBD"}
                        : readable                      ? Expect{"dark", ""}
                                                        : Expect{"system", ""};
    // get answers an array of the value and whether the key exists; a value from the defaults
    // counts as existing.
    EXPECT_EQ(host.call("get", {{"rid", rid}, {"key", "theme"}}).value, Json::array({want.theme, true}));
    EXPECT_EQ(host.call("get", {{"rid", rid}, {"key", "nickname"}}).value, Json::array({want.nickname, true}));
    if (!readable) {
      // The log line comes from Store::open's fallback and carries deserialize_store's prefix.
      EXPECT_NE(logged.find("could not be loaded, using the defaults: Failed to deserialize store. "),
                std::string::npos)
          << logged.substr(0, 300);
    }
    host.service->on_exit();  // nothing changed: nothing written
    // EXPECT_TRUE over == keeps a failure from printing texts that may be 50 MiB long.
    EXPECT_TRUE(read_text(path) == attack.text) << "the file changed";
  }
}

TEST(HostileSettingsFile, TheReasonSaysWhichLimitWasBroken) {
  struct Case {
    std::string text;
    const char* reason;
  };
  // Each reason is the exact text after the common prefix, so a change of wording or of a limit
  // breaks this test.
  const Case cases[] = {
      {hostile::deeply_nested(kHonest, 100'000), "nested deeper than 64 levels"},
      {hostile::oversized(kHonest, 50 * kMiB), "larger than 1 MiB"},
  };
  for (const Case& c : cases) {
    Result<Json> entries = deserialize_store(c.text);
    ASSERT_FALSE(entries.ok());
    EXPECT_EQ(entries.error(), std::string("Failed to deserialize store. ") + c.reason);
  }
}

TEST(SettingsFileOrder, MembersKeepTheirWrittenOrderThroughALoadAndASave) {
  TempFolder temp;
  write_text(temp.path() / "setting.json", R"({"window": {"x": 3}, "theme": "dark", "zeta": 1, "alpha": [true]})");
  StoreHarness host(temp.path());
  // The file's theme overwrites the default in place rather than moving to the end.
  const auto rid = host.load_settings();
  ASSERT_TRUE(host.call("set", {{"rid", rid}, {"key", "nickname"}, {"value", "Ann"}}).ok);
  ASSERT_TRUE(host.call("save", {{"rid", rid}}).ok);
  // The defaults' members first, in their order, then the file's others in theirs.
  EXPECT_EQ(read_text(temp.path() / "setting.json"),
            "{\n  \"theme\": \"dark\",\n  \"nickname\": \"Ann\",\n  \"window\": {\n    \"x\": 3\n  },\n"
            "  \"zeta\": 1,\n  \"alpha\": [\n    true\n  ]\n}");
}

// Pretty-printing indents each line by its depth, so a value small enough to
// arrive may grow many times over on its way to the disk.
TEST(SettingsFileSize, ASaveThatWouldOutgrowTheFilesLimitFailsAndKeepsTheOldFile) {
  TempFolder temp;
  const auto path = temp.path() / "setting.json";
  StoreHarness host(temp.path());
  const auto rid = host.load_settings();
  ASSERT_TRUE(host.call("save", {{"rid", rid}}).ok);
  const std::string before = read_text(path);

  // 100,000 zeros nested 60 arrays deep dump compactly to about 200 KB, but pretty-printed inside
  // the settings object each zero gets its own line indented by 124 spaces, over 12 MB, so the
  // save hits the 1 MiB cap.
  Json swollen = Json::array();
  for (int i = 0; i < 100'000; ++i) swollen.push_back(0);
  for (int depth = 0; depth < 60; ++depth) swollen = Json::array({std::move(swollen)});
  ASSERT_LT(swollen.dump().size(), kPageMessageLimits.max_bytes);
  ASSERT_TRUE(host.call("set", {{"rid", rid}, {"key", "nickname"}, {"value", swollen}}).ok);
  const auto saved = host.call("save", {{"rid", rid}});
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.value, "Failed to serialize store. the settings would take more than 1 MiB");
  // The failed serialization writes nothing: no temporary appears and the old file stays.
  EXPECT_EQ(read_text(path), before);
  EXPECT_EQ(folder_names(temp.path()), std::vector<std::string>{"setting.json"});
}

// The page shows a failed autosave; the next change tries again.
TEST(SettingsAutosave, AFailureIsToldToThePageAndTheNextChangeTriesAgain) {
  TempFolder temp;
  // A plain file where the data folder should be: no one, root included, can make the folder.
  write_text(temp.path() / "blocked", "");
  const auto data = temp.path() / "blocked" / "data";
  StoreHarness host(data);
  const auto rid = host.load_settings();
  // Counts the save-failed events the harness recorded, each kept as the event name, a space and
  // its JSON payload.
  auto failures = [&] {
    return std::count_if(host.events.begin(), host.events.end(),
                         [](const std::string& e) { return e.starts_with("store://save-failed "); });
  };

  ::testing::internal::CaptureStderr();
  // Two changes inside one delay give one save and so one failure at 100 ms.
  ASSERT_TRUE(host.call("set", {{"rid", rid}, {"key", "theme"}, {"value", "dark"}}).ok);
  ASSERT_TRUE(host.call("set", {{"rid", rid}, {"key", "theme"}, {"value", "light"}}).ok);
  host.runtime->advance(Millis(100));
  ASSERT_EQ(failures(), 1);
  const Json told = Json::parse(host.events.back().substr(std::string("store://save-failed ").size()));
  EXPECT_EQ(told["path"], (data / "setting.json").string());
  EXPECT_EQ(told["resourceId"], rid);
  // The error comes from creating the data folder, the first step of the atomic replace.
  EXPECT_TRUE(told["error"].get<std::string>().starts_with("cannot create folder ")) << told;
  // No retry comes on its own: the next attempt waits for a change.
  host.runtime->advance(Millis(1000));
  EXPECT_EQ(failures(), 1) << "a failure is told once";

  // With the plain file gone the folder can be made, and the next save writes the whole cache, the
  // earlier theme included.
  std::filesystem::remove(temp.path() / "blocked");
  ASSERT_TRUE(host.call("set", {{"rid", rid}, {"key", "nickname"}, {"value", "Ann"}}).ok);
  host.runtime->advance(Millis(100));
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(failures(), 1);
  EXPECT_EQ(Json::parse(read_text(data / "setting.json")), Json::parse(R"({"theme":"light","nickname":"Ann"})"));
}

// Only the two names with six letters or digits after the .setting.json. prefix are removed by the
// load; .setting.json.folder also has six letters but is a folder, so it stays.
TEST(SettingsTemporaries, TheFirstLoadRemovesWhatKilledSavesLeftAndNothingElse) {
  TempFolder temp;
  write_text(temp.path() / "setting.json", R"({"theme": "dark"})");
  for (const char* name : {".setting.json.a1B2c3", ".setting.json.ZZZZZZ"}) write_text(temp.path() / name, "{\"th");
  // Not ours: another file's temporary, another pattern, a folder, a plain name.
  for (const char* name : {".other.json.a1B2c3", ".setting.json.a1B2c", ".setting.json.a1-2c3", "notes.txt"})
    write_text(temp.path() / name, "keep");
  std::filesystem::create_directories(temp.path() / ".setting.json.folder" / "inside");

  StoreHarness host(temp.path());
  const auto rid = host.load_settings();
  EXPECT_EQ(host.call("get", {{"rid", rid}, {"key", "theme"}}).value, Json::array({"dark", true}));
  EXPECT_EQ(folder_names(temp.path()),
            (std::vector<std::string>{".other.json.a1B2c3", ".setting.json.a1-2c3", ".setting.json.a1B2c",
                                      ".setting.json.folder", "notes.txt", "setting.json"}));
}

}  // namespace
}  // namespace nivo::shell
