/*
 * Drives the store commands through StoreHarness on a manual clock and checks replies, change
 * events and files on disk. It covers merging defaults with the file, the autosave debounce, one
 * store per file, refused paths and options, failed saves and exit. Each fixture's data subfolder
 * does not exist at first, so its absence proves nothing was written. The last test instead uses
 * the real runtime and a second thread, racing saves against exit.
 */
#include <gtest/gtest.h>

#include <thread>

#include "shell/asio_runtime.h"
#include "store_test_harness.h"

namespace nivo::shell {
namespace {

using testing::folder_names;
using testing::read_text;
using testing::Reply;
using testing::StoreHarness;
using testing::TempFolder;
using testing::write_text;

// The harness defaults as they are written: two-space indent, theme before nickname, no trailing
// newline.
constexpr const char* kDefaultsFile = "{\n  \"theme\": \"system\",\n  \"nickname\": \"\"\n}";

class StoreServiceTest : public ::testing::Test {
 protected:
  TempFolder temp;
  std::filesystem::path data = temp.path() / "com.quillon.nivo-timer";
  std::filesystem::path file = data / "setting.json";
  StoreHarness host{data};
};

TEST_F(StoreServiceTest, FirstStartAnswersTheDefaultsAndWritesNothing) {
  const auto rid = host.load_settings();
  EXPECT_EQ(host.call("get", {{"rid", rid}, {"key", "theme"}}).value, Json::array({"system", true}));
  EXPECT_EQ(host.call("get", {{"rid", rid}, {"key", "nickname"}}).value, Json::array({"", true}));
  EXPECT_EQ(host.call("get", {{"rid", rid}, {"key", "missing"}}).value, Json::array({nullptr, false}));
  // Defaults alone are not a change, so after a full second on the clock neither the file nor the
  // folder exists.
  host.runtime->advance(Millis(1000));
  EXPECT_FALSE(std::filesystem::exists(data));
}

TEST_F(StoreServiceTest, TheFileOverridesDefaultsAndKeepsUnknownMembers) {
  write_text(file, R"({"theme": "dark", "window": {"x": 3}})");
  const auto rid = host.load_settings();
  // The file's "dark" wins over the default, and the default nickname fills the gap; the unknown
  // "window" member must survive the next write.
  EXPECT_EQ(host.call("get", {{"rid", rid}, {"key", "theme"}}).value, Json::array({"dark", true}));
  EXPECT_EQ(host.call("get", {{"rid", rid}, {"key", "nickname"}}).value, Json::array({"", true}));
  ASSERT_TRUE(host.call("set", {{"rid", rid}, {"key", "nickname"}, {"value", "Ann"}}).ok);
  // autoSave true keeps the default 100 ms debounce, so this advance lets the write happen.
  host.runtime->advance(Millis(100));
  // Member order is not part of the written form.
  EXPECT_EQ(nlohmann::json::parse(read_text(file)),
            nlohmann::json::parse(R"({"theme": "dark", "window": {"x": 3}, "nickname": "Ann"})"));
}

TEST_F(StoreServiceTest, OverrideDefaultsTakesTheFileAlone) {
  write_text(file, R"({"theme": "dark"})");
  const Reply r = host.call(
      "load", {{"path", "setting.json"}, {"options", {{"defaults", {{"nickname", "x"}}}, {"overrideDefaults", true}}}});
  ASSERT_TRUE(r.ok);
  // With overrideDefaults the "x" default is not merged in, and only the file's member remains.
  EXPECT_EQ(host.call("entries", {{"rid", r.value}}).value, Json::parse(R"([["theme", "dark"]])"));
}

TEST_F(StoreServiceTest, OperationsAnswerFromTheCache) {
  const auto rid = host.load_settings(Json{{"a", 1}});
  const Json r = {{"rid", rid}};
  auto with = [&](const Json& extra) {
    Json args = r;
    args.update(extra);
    return args;
  };
  ASSERT_TRUE(host.call("set", with({{"key", "b"}, {"value", {{"deep", true}}}})).ok);
  EXPECT_EQ(host.call("has", with({{"key", "b"}})).value, true);
  EXPECT_EQ(host.call("keys", r).value, Json::parse(R"(["a", "b"])"));
  EXPECT_EQ(host.call("values", r).value, Json::parse(R"([1, {"deep": true}])"));
  EXPECT_EQ(host.call("entries", r).value, Json::parse(R"([["a", 1], ["b", {"deep": true}]])"));
  EXPECT_EQ(host.call("length", r).value, 2);
  EXPECT_EQ(host.call("delete", with({{"key", "b"}})).value, true);
  EXPECT_EQ(host.call("delete", with({{"key", "b"}})).value, false);
  ASSERT_TRUE(host.call("set", with({{"key", "a"}, {"value", 5}})).ok);
  // reset discards the change to "a", so the entries return to the defaults {"a": 1}.
  ASSERT_TRUE(host.call("reset", r).ok);
  EXPECT_EQ(host.call("entries", r).value, Json::parse(R"([["a", 1]])"));
  ASSERT_TRUE(host.call("clear", r).ok);
  EXPECT_EQ(host.call("length", r).value, 0);
  host.runtime->advance(Millis(100));
  // After clear the store is written as an empty object with no newline.
  EXPECT_EQ(read_text(file), "{}");
}

TEST_F(StoreServiceTest, OneStorePerFileUntilItIsClosed) {
  const auto rid = host.load_settings();
  EXPECT_EQ(host.load_settings(), rid);
  // "./setting.json" resolves to the same file, so it gets the same rid.
  EXPECT_EQ(host.call("load", {{"path", "./setting.json"}}).value, rid);
  EXPECT_EQ(host.call("get_store", {{"path", "setting.json"}}).value, rid);
  EXPECT_EQ(host.call("get_store", {{"path", "other.json"}}).value, nullptr);
  // Closing the resource frees the file: get_store then answers null and load hands out a new rid,
  // while the old rid is refused.
  ASSERT_TRUE(host.resources->close(ResourceTable::Rid(rid)));
  EXPECT_EQ(host.call("get_store", {{"path", "setting.json"}}).value, nullptr);
  EXPECT_NE(host.load_settings(), rid);
  const Reply closed = host.call("get", {{"rid", rid}, {"key", "theme"}});
  EXPECT_FALSE(closed.ok);
  EXPECT_EQ(closed.value, "resource id " + std::to_string(rid) + " is invalid");
}

TEST_F(StoreServiceTest, EverySetSendsAChangeEventEvenWithTheSameValue) {
  const auto rid = host.load_settings();
  host.events.clear();
  // Setting the same value twice still sends two events, and delete sends value null with exists
  // false.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(host.call("set", {{"rid", rid}, {"key", "nickname"}, {"value", "Ann"}}).ok);
  ASSERT_TRUE(host.call("delete", {{"rid", rid}, {"key", "theme"}}).ok);
  // The harness records each event as its name, a space and the payload. The payload's path is the
  // resolved absolute file.
  const std::string prefix =
      "store://change {\"path\":" + Json(file.string()).dump() + ",\"resourceId\":" + std::to_string(rid) + ",";
  EXPECT_EQ(host.events, (std::vector<std::string>{
                             prefix + R"("key":"nickname","value":"Ann","exists":true})",
                             prefix + R"("key":"nickname","value":"Ann","exists":true})",
                             prefix + R"("key":"theme","value":null,"exists":false})",
                         }));
}

TEST_F(StoreServiceTest, ThreeQuickSetsAreWrittenOnceAFullDelayAfterTheLast) {
  const auto rid = host.load_settings();
  // Sets land at 0, 40 and 80 ms and the clock ends at 120. Each set restarts the one pending
  // sleep.
  for (const char* name : {"a", "b", "c"}) {
    ASSERT_TRUE(host.call("set", {{"rid", rid}, {"key", "nickname"}, {"value", name}}).ok);
    host.runtime->advance(Millis(40));
  }
  EXPECT_EQ(host.runtime->pending_sleeps(), 1u);
  host.runtime->advance(Millis(59));  // 99 ms after the third set
  EXPECT_FALSE(std::filesystem::exists(file));
  // At 180 ms, a full 100 after the set at 80, the single write holds the last value "c".
  host.runtime->advance(Millis(1));
  EXPECT_EQ(read_text(file), "{\n  \"theme\": \"system\",\n  \"nickname\": \"c\"\n}");
  EXPECT_EQ(host.runtime->pending_sleeps(), 0u);
}

TEST_F(StoreServiceTest, AutoSaveOptions) {
  struct Case {
    Json auto_save;
    Millis written_after;  // 0: never
  };
  // false never writes, 250 writes after 250 ms, and a missing autoSave key falls back to 100 ms.
  for (const Case& c : {Case{false, Millis(0)}, Case{250, Millis(250)}, Case{Json(nullptr), Millis(100)}}) {
    SCOPED_TRACE(c.auto_save.dump());
    TempFolder other;
    StoreHarness h(other.path());
    Json options = Json::object();
    if (!c.auto_save.is_null()) options["autoSave"] = c.auto_save;
    const Reply loaded = h.call("load", {{"path", "s.json"}, {"options", options}});
    ASSERT_TRUE(loaded.ok);
    ASSERT_TRUE(h.call("set", {{"rid", loaded.value}, {"key", "k"}, {"value", 1}}).ok);
    // Advances to one millisecond short of the write, or ten seconds for the case that never
    // writes.
    h.runtime->advance(c.written_after == Millis(0) ? Millis(10'000) : c.written_after - Millis(1));
    EXPECT_FALSE(std::filesystem::exists(other.path() / "s.json"));
    if (c.written_after == Millis(0)) continue;
    h.runtime->advance(Millis(1));
    EXPECT_EQ(read_text(other.path() / "s.json"), "{\n  \"k\": 1\n}");
  }
}

TEST_F(StoreServiceTest, MalformedFilesLoadTheDefaultsLogOnceAndStayUntouched) {
  for (const std::string text : {"not json {", "[1, 2]", "\"dark\"", "", "{\"theme\": "}) {
    SCOPED_TRACE(text);
    TempFolder other;
    const auto path = other.path() / "setting.json";
    write_text(path, text);
    StoreHarness h(other.path());
    ::testing::internal::CaptureStderr();
    const auto rid = h.load_settings();
    const std::string logged = ::testing::internal::GetCapturedStderr();
    // Each malformed file logs exactly one line, naming the path and the load failure.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
    EXPECT_NE(logged.find("store " + path.string() +
                          " could not be loaded, using the defaults: Failed to "
                          "deserialize store. "),
              std::string::npos)
        << logged;
    EXPECT_EQ(h.call("get", {{"rid", rid}, {"key", "theme"}}).value, Json::array({"system", true}));
    h.service->on_exit();  // nothing changed: nothing to write
    EXPECT_EQ(read_text(path), text);
    // The first change writes the defaults plus that change over the malformed text.
    ASSERT_TRUE(h.call("set", {{"rid", rid}, {"key", "theme"}, {"value", "dark"}}).ok);
    h.runtime->advance(Millis(100));
    EXPECT_EQ(nlohmann::json::parse(read_text(path)), nlohmann::json::parse(R"({"theme": "dark", "nickname": ""})"));
  }
}

TEST_F(StoreServiceTest, PathsOutsideTheDataFolderAreRefusedAndTouchNothing) {
  struct Case {
    std::string path;
    std::string error;
  };
  // Absolute, climbing, empty and folder-only paths each fail with their own message, for load and
  // for get_store alike.
  const Case cases[] = {
      {"/tmp/evil.json", "store path \"/tmp/evil.json\" is absolute; only names inside the data folder are allowed"},
      {"../evil.json",
       "store path \"../evil.json\" climbs out with \"..\"; only names inside the data folder are allowed"},
      {"a/../../evil.json",
       "store path \"a/../../evil.json\" climbs out with \"..\"; only names inside the data folder are allowed"},
      {"", "store path \"\" names no file"},
      {"sub/", "store path \"sub/\" names no file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    for (const char* op : {"load", "get_store"}) {
      const Reply r = host.call(op, {{"path", c.path}});
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.value, c.error);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(data));
  // Not even the data folder was made inside the temporary folder.
  EXPECT_EQ(folder_names(temp.path()), std::vector<std::string>{});
  // A name in a folder of its own inside the data folder is fine.
  const Reply nested = host.call("load", {{"path", "sub/inner.json"}});
  ASSERT_TRUE(nested.ok);
  ASSERT_TRUE(host.call("set", {{"rid", nested.value}, {"key", "k"}, {"value", 1}}).ok);
  host.runtime->advance(Millis(100));
  // The save creates the nested "sub" folder as it writes.
  EXPECT_TRUE(std::filesystem::exists(data / "sub" / "inner.json"));
}

TEST_F(StoreServiceTest, AnUnknownDataFolderFailsEveryLoad) {
  StoreHarness h{std::filesystem::path()};
  const Reply r = h.call("load", {{"path", "setting.json"}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value, "the application data folder is unknown");
}

TEST_F(StoreServiceTest, BadLoadOptionsAreRefused) {
  // Each is refused for its own reason. In order: defaults not an object, a string autoSave, a
  // negative one, one past the largest int64, one past kMaxAutoSaveMs, an unknown encoding, and
  // options that are not an object.
  for (const Json& options :
       {Json::parse(R"({"defaults": [1]})"), Json::parse(R"({"autoSave": "soon"})"), Json::parse(R"({"autoSave": -5})"),
        Json::parse(R"({"autoSave": 9223372036854775808})"), Json::parse(R"({"autoSave": 2147483648})"),
        Json::parse(R"({"serializeFnName": "toml"})"), Json::parse("3")}) {
    SCOPED_TRACE(options.dump());
    EXPECT_FALSE(host.call("load", {{"path", "setting.json"}, {"options", options}}).ok);
  }
  // A refused load registers nothing for the file.
  EXPECT_EQ(host.call("get_store", {{"path", "setting.json"}}).value, nullptr);
}

TEST_F(StoreServiceTest, AnExplicitSaveReportsAFolderThatCannotBeWritten) {
  // A plain file where the data folder should be: no one, root included, can make the folder.
  write_text(temp.path() / "blocked", "");
  StoreHarness h(temp.path() / "blocked" / "data");
  const Reply loaded = h.call("load", {{"path", "setting.json"}});
  ASSERT_TRUE(loaded.ok);
  ASSERT_TRUE(h.call("set", {{"rid", loaded.value}, {"key", "nickname"}, {"value", "Ann"}}).ok);
  const Reply saved = h.call("save", {{"rid", loaded.value}});
  ASSERT_TRUE(saved.answered);
  EXPECT_FALSE(saved.ok);
  EXPECT_NE(saved.value.get<std::string>().find("cannot create folder"), std::string::npos) << saved.value;
  // The failed save keeps the change in the store, so on_exit tries again and logs the failure.
  EXPECT_EQ(h.call("get", {{"rid", loaded.value}, {"key", "nickname"}}).value, Json::array({"Ann", true}));

  ::testing::internal::CaptureStderr();
  h.service->on_exit();
  const std::string logged = ::testing::internal::GetCapturedStderr();
  const std::string expected =
      "failed to save store " + (temp.path() / "blocked" / "data" / "setting.json").string() + " with error ";
  // rfind from position 0 checks that the log starts with the expected text.
  EXPECT_EQ(logged.rfind(expected, 0), 0u) << logged;
}

TEST_F(StoreServiceTest, ExitWritesAPendingChangeAtOnceAndDropsTheAutosave) {
  const auto rid = host.load_settings();
  ASSERT_TRUE(host.call("set", {{"rid", rid}, {"key", "theme"}, {"value", "dark"}}).ok);
  // on_exit writes at once rather than waiting for the debounce.
  host.service->on_exit();
  EXPECT_EQ(nlohmann::json::parse(read_text(file)), nlohmann::json::parse(R"({"theme": "dark", "nickname": ""})"));
  // With the file removed, a second on the clock shows the autosave was dropped, because nothing
  // rewrites the file.
  std::filesystem::remove(file);
  host.runtime->advance(Millis(1000));
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(StoreServiceTest, WrittenFormIsTwoSpacePrettyJsonWithoutATrailingNewline) {
  const auto rid = host.load_settings();
  ASSERT_TRUE(host.call("set", {{"rid", rid}, {"key", "nickname"}, {"value", ""}}).ok);
  // The explicit save writes at once. The result matches kDefaultsFile byte for byte, and no
  // temporary is left beside it.
  ASSERT_TRUE(host.call("save", {{"rid", rid}}).ok);
  EXPECT_EQ(read_text(file), kDefaultsFile);
  EXPECT_EQ(folder_names(data), std::vector<std::string>{"setting.json"});
}

// Saves on the real runtime's thread (autosaves with no delay) and on a
// thread of its own, while the program exits and changes still arrive: the
// file ends whole, with the newest entries, and no temporary file is left.
TEST(StoreRace, SaveRacingWithExitLeavesTheNewestEntries) {
  TempFolder temp;
  // Thirty rounds share one folder, each with a fresh runtime, service and command table.
  for (int round = 0; round < 30; ++round) {
    auto core = std::make_shared<AppCore>();
    core->runtime = std::make_shared<AsioRuntime>();
    const AppHandle app(core);
    StoreService service(temp.path());
    CommandTable table;
    service.register_commands(table);
    (void)app.manage(std::make_shared<ResourceTable>());
    const Reply loaded =
        testing::call(table, app, "plugin:store|load", {{"path", "setting.json"}, {"options", {{"autoSave", 0}}}});
    ASSERT_TRUE(loaded.ok);
    auto store = app.try_state<ResourceTable>()->get<Store>(ResourceTable::Rid(loaded.value.get<std::uint64_t>()));
    // The saver sets and saves nickname while this thread sets theme, so its saves overlap the
    // runtime's autosaves.
    std::thread saver([&] {
      for (int i = 0; i < 5; ++i) {
        store->set("nickname", "saver" + std::to_string(i));
        (void)store->save();
      }
    });
    for (int i = 0; i < 5; ++i) store->set("theme", "t" + std::to_string(i));
    saver.join();
    // on_exit runs after the join, so "saver4" and "t4" are both in the store when it saves.
    service.on_exit();
    const Json on_disk = Json::parse(testing::read_text(temp.path() / "setting.json"));
    EXPECT_EQ(on_disk, store->entries());
    EXPECT_EQ(on_disk["theme"], "t4");
    EXPECT_EQ(on_disk["nickname"], "saver4");
    core->runtime.reset();  // stops the runtime's thread before the folder is read
    // Only the store file remains, with no temporary left by any of the overlapping saves.
    EXPECT_EQ(folder_names(temp.path()), std::vector<std::string>{"setting.json"});
  }
}

}  // namespace
}  // namespace nivo::shell
