/*
 * Drives the updater's commands end to end against a scripted fake HTTP function, a temporary
 * bundle and a minisign key made for each test. The Updater fixture queues Answers that the fake
 * takes one per request, records every HttpRequest, runs blocking work inline and collects every
 * event the app emits. Tests can then assert on requests, replies, events and the bundle's files.
 * Parameterised cases cover how a check combines endpoint outcomes. UpdaterQuitting leaves
 * run_blocking empty so the service's own worker thread runs the work, and checks what on_exit
 * ends, drops and waits for.
 */
#include "updater_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <thread>

#include "base/outside_json.h"
#include "shell/manual_runtime.h"
#include "shell/resources.h"
#include "shell/testing/call.h"
#include "test_support.h"

namespace nivo::shell::updater {
namespace {

using shell::testing::call;
using shell::testing::page_args;
using shell::testing::Reply;

// What the fake server answers for one request: a transport error, or a
// status with the body in pieces.
struct Answer {
  // When this is set, the fake fails the request without a status or body.
  std::optional<Error> transport_error;
  long status = 200;
  std::string reason = "OK";
  std::optional<std::uint64_t> content_length;
  std::vector<std::string> pieces;
};

Answer failed(const std::string& error) { return Answer{error, 0, "", std::nullopt, {}}; }
Answer with_status(long status, const std::string& reason) {
  return Answer{std::nullopt, status, reason, std::nullopt, {}};
}
// This gives one piece and no content length, so Started reports a null length.
Answer with_body(const std::string& body) { return Answer{std::nullopt, 200, "OK", std::nullopt, {body}}; }

// The manifest's key for this build's releases, from the install target.
const std::string kOwnPlatform = std::string(target_os()) + "-" + std::string(kTargetArch);

// The url is the one the wrapped fakes below match to tell a download apart from a check.
Answer manifest(const std::string& version, const std::string& signature = "SIG") {
  Json m{
      {"version", version},
      {"platforms", Json{{kOwnPlatform, Json{{"url", "https://releases.test/a.tar.gz"}, {"signature", signature}}}}}};
  return with_body(m.dump());
}

// The updater wired to a scripted server, a bundle in a temporary folder
// and a runtime the test drives.
class Updater : public ::testing::Test {
 protected:
  Updater() {
    core_->runtime = runtime_;
    (void)app.manage(resources);
    // Each emitted event is recorded as "<event> <payload>", the form the event expectations
    // compare against.
    app.events().add_listener([this](const std::string& event, const std::string& payload) {
      events.push_back(event + " " + payload);
      return Status::success();
    });
    // The installed program's content matches current_version, so the tests can see whether the
    // bundle was replaced.
    testing::write_file(dir.path() / "bundle" / program_in_bundle(), "program 1.1.9");
    key = std::make_unique<testing::MinisignKey>(dir.path());
  }

  UpdaterSettings settings() {
    UpdaterSettings s;
    // The endpoint uses all three placeholders so the check test can see them filled.
    s.endpoints = {"https://releases.test/{{target}}/{{arch}}/{{current_version}}/latest.json"};
    s.pubkey = key->pubkey_b64();
    s.current_version = "1.1.9";
    s.executable = dir.path() / "bundle" / program_in_bundle();
    s.temp_dir = dir.path();
    s.run_blocking = [](const Task& t) { t(); };
    // The fake records the request and then plays the next scripted Answer. Running out of answers
    // fails the request.
    s.http = [this](const HttpRequest& r, const OnChunk& on_chunk) -> Result<HttpResponse> {
      requests.push_back(r);
      if (answers.empty()) return Result<HttpResponse>::failure("no answer scripted");
      Answer a = answers.front();
      answers.pop_front();
      if (a.transport_error) return Result<HttpResponse>::failure(*a.transport_error);
      HttpResponse head{a.status, a.reason, a.content_length, ""};
      // Each piece goes to on_chunk with the head before it is appended, so the returned body is
      // complete. An on_chunk failure aborts the transfer mid-body.
      for (const auto& p : a.pieces) {
        if (on_chunk)
          if (Status piece = on_chunk(head, p); !piece.ok()) return Result<HttpResponse>::failure(piece);
        head.body += p;
      }
      return head;
    };
    return s;
  }

  CommandTable table(UpdaterSettings s) {
    CommandTable t;
    // The service is destroyed on return. The commands keep working through the shared settings
    // and inline run_blocking, but their keep_going reports false.
    UpdaterService(std::move(s)).register_commands(t);
    return t;
  }

  Reply run(const CommandTable& t, const std::string& command, Json args = Json::object()) {
    return call(t, app, command, std::move(args), runtime_.get());
  }

  // Download files anywhere under the test's folder.
  std::vector<std::string> download_files() {
    std::vector<std::string> found;
    // The scan is recursive by name prefix, so a download file is found whether it sits beside the
    // bundle or in a temporary folder.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
      if (e.path().filename().string().rfind(".nivo-timer-download-", 0) == 0)
        found.push_back(std::filesystem::relative(e.path(), dir.path()).string());
    return found;
  }

  std::string signed_archive(std::string& signature) {
    std::string archive = testing::bundle_archive("program 1.2.0");
    testing::write_file(dir.path() / "a.tar.gz", archive);
    // The key signs a file, so the archive is written out first, and the signature is returned
    // through the parameter.
    signature = key->sign_b64(dir.path() / "a.tar.gz", false);
    return archive;
  }

  std::shared_ptr<ManualRuntime> runtime_ = std::make_shared<ManualRuntime>();
  std::shared_ptr<AppCore> core_ = std::make_shared<AppCore>();
  AppHandle app{core_};
  std::shared_ptr<ResourceTable> resources = std::make_shared<ResourceTable>();
  testing::TempDir dir;
  std::unique_ptr<testing::MinisignKey> key;
  std::deque<Answer> answers;
  std::vector<HttpRequest> requests;
  std::vector<std::string> events;
};

TEST_F(Updater, OffersANewerReleaseWithItsMetadata) {
  // The manifest says "v1.2.0". The reply reports "1.2.0", while rawJson keeps the text as sent.
  answers.push_back(manifest("v1.2.0"));
  const Reply r = run(table(settings()), "plugin:updater|check");
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(r.value["version"], "1.2.0");
  EXPECT_EQ(r.value["currentVersion"], "1.1.9");
  EXPECT_EQ(r.value["date"], nullptr);
  EXPECT_EQ(r.value["body"], nullptr);
  EXPECT_EQ(r.value["rawJson"]["version"], "v1.2.0");
  EXPECT_TRUE(r.value["rid"].is_number_unsigned());
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].url, "https://releases.test/" + std::string(target_os()) + "/" + std::string(kTargetArch) +
                                 "/1.1.9/latest.json");
  // Only the default Accept header is sent, because the page passed none.
  EXPECT_EQ(requests[0].headers, (std::vector<std::pair<std::string, std::string>>{{"Accept", "application/json"}}));
}

TEST_F(Updater, AnswersNullForTheSameOrAnOlderVersion) {
  // The last case raises current_version to 1.2.0, so the prerelease counts as older.
  for (const char* version : {"1.1.9", "1.1.8", "1.2.0-rc.1+x"}) {
    answers.push_back(manifest(version));
    auto s = settings();
    if (std::string(version) == "1.2.0-rc.1+x") s.current_version = "1.2.0";
    // Each iteration builds a fresh table and consumes exactly one scripted answer.
    const Reply r = run(table(s), "plugin:updater|check");
    ASSERT_TRUE(r.ok) << r.value;
    EXPECT_EQ(r.value, nullptr) << version;
  }
}

TEST_F(Updater, TriesEachEndpointInOrder) {
  auto s = settings();
  s.endpoints = {"https://one.test/latest.json", "https://two.test/latest.json", "https://three.test/latest.json"};
  // A refused connection and a 500 are skipped, and the third endpoint's manifest is offered.
  answers.push_back(failed("connection refused"));
  answers.push_back(with_status(500, "Internal Server Error"));
  answers.push_back(manifest("1.2.0"));
  const Reply r = run(table(s), "plugin:updater|check");
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(r.value["version"], "1.2.0");
  EXPECT_EQ(requests.size(), 3u);
}

struct CheckCase {
  const char* name;
  std::vector<Answer> answers;
  Json reply;  // a text: the error; null: no update; otherwise the offered version
};

class CheckOutcome : public Updater, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckOutcome, Replies) {
  auto s = settings();
  s.endpoints = {"https://one.test/latest.json", "https://two.test/latest.json"};
  for (const auto& a : GetParam().answers) answers.push_back(a);
  const Reply r = run(table(s), "plugin:updater|check");
  ASSERT_TRUE(r.answered);
  const Json& want = GetParam().reply;
  // A string reply means rejection; null or an object means success.
  EXPECT_EQ(r.ok, !want.is_string());
  if (want.is_object()) EXPECT_EQ(r.value["version"], want["version"]);
  else EXPECT_EQ(r.value, want);
}

// A 204 stops the check even though the second endpoint would offer 1.3.0. A non-JSON body fails
// without asking the second endpoint. A timeout outlives a later 404. Two non-2xx answers give
// kNoReleaseError. A manifest without platforms is skipped for the next endpoint. A manifest
// lacking this build's platform yields that error even after a later 404.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckOutcome,
    ::testing::Values(
        CheckCase{"no_content_stops", {with_status(204, "No Content"), manifest("1.3.0")}, Json(nullptr)},
        CheckCase{
            "not_json_fails_at_once",
            {with_body("<html>"), manifest("1.3.0")},
            Json("the updater response is not valid JSON: [json.exception.parse_error.101] parse error at line 1, "
                 "column 1: syntax error while parsing value - invalid literal; last read: '<'")},
        CheckCase{"transport_error_remembered",
                  {failed("error sending request: timeout"), with_status(404, "Not Found")},
                  Json("error sending request: timeout")},
        CheckCase{
            "no_manifest_anywhere", {with_status(404, "Not Found"), with_status(503, "Busy")}, Json(kNoReleaseError)},
        CheckCase{"bad_manifest_then_good",
                  {with_body(R"({"version":"1.2.0"})"), manifest("1.3.0")},
                  Json{{"version", "1.3.0"}}},
        CheckCase{"platform_missing",
                  {with_body(R"({"version":"1.2.0","platforms":{"plan9-mips":{"url":"u","signature":"s"}}})"),
                   with_status(404, "Not Found")},
                  Json("the platform `" + kOwnPlatform + "` was not found on the response `platforms` object")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Updater, RefusesBeforeAnyRequest) {
  struct Case {
    std::function<void(UpdaterSettings&)> change;
    const char* error;
  };
  // The third case puts the executable outside any bundle, which fails with kExtractPathError.
  const Case cases[] = {
      {[](UpdaterSettings& s) { s.endpoints.clear(); }, kNoEndpointsError},
      {[](UpdaterSettings& s) { s.endpoints = {"http://releases.test/latest.json"}; }, kInsecureEndpointError},
      {[&](UpdaterSettings& s) { s.executable = dir.path() / "nivo-timer"; }, kExtractPathError},
  };
  for (const auto& c : cases) {
    auto s = settings();
    c.change(s);
    const Reply r = run(table(s), "plugin:updater|check");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value, c.error);
  }
  // None of the refusals reached the fake server.
  EXPECT_TRUE(requests.empty());
}

TEST_F(Updater, FillsInTheEncodedPlaceholders) {
  EXPECT_EQ(endpoint_address("https://h/%7B%7Btarget%7D%7D-%7B%7Barch%7D%7D/{{current_version}}", "1.0.0+b\x01",
                             "linux", "x86_64"),
            "https://h/linux-x86_64/1.0.0%2Bb%01");
}

TEST_F(Updater, DownloadsWithEventsVerifiesAndInstalls) {
  std::string signature;
  const std::string archive = signed_archive(signature);
  answers.push_back(manifest("1.2.0", signature));
  // Three pieces, as a server sends them.
  const std::size_t third = archive.size() / 3;
  answers.push_back(Answer{std::nullopt,
                           200,
                           "OK",
                           archive.size(),
                           {archive.substr(0, third), archive.substr(third, third), archive.substr(2 * third)}});
  auto s = settings();
  // A zero interval makes every piece its own Progress event.
  s.progress_interval = std::chrono::milliseconds(0);
  // A separate temporary folder shows that the download file was placed beside the bundle rather
  // than there.
  s.temp_dir = dir.path() / "tmp";
  std::filesystem::create_directories(s.temp_dir);
  std::vector<std::string> during;
  s.http = [&, scripted = s.http](const HttpRequest& r, const OnChunk& on_chunk) {
    auto response = scripted(r, on_chunk);
    // The listing is taken before the response returns, while the download file still exists.
    if (r.url == "https://releases.test/a.tar.gz") during = download_files();
    return response;
  };
  const auto t = table(s);
  const Reply found = run(t, "plugin:updater|check");
  ASSERT_TRUE(found.ok) << found.value;
  const Reply installed =
      run(t, "plugin:updater|download_and_install", Json{{"rid", found.value["rid"]}, {"onEvent", "__CHANNEL__:7"}});
  ASSERT_TRUE(installed.ok) << installed.value;
  EXPECT_EQ(installed.value, nullptr);
  const std::string n = std::to_string(third);
  EXPECT_EQ(events,
            (std::vector<std::string>{"__channel__:7 {\"event\":\"Started\",\"data\":{\"contentLength\":" +
                                          std::to_string(archive.size()) + "}}",
                                      "__channel__:7 {\"event\":\"Progress\",\"data\":{\"chunkLength\":" + n + "}}",
                                      "__channel__:7 {\"event\":\"Progress\",\"data\":{\"chunkLength\":" + n + "}}",
                                      "__channel__:7 {\"event\":\"Progress\",\"data\":{\"chunkLength\":" +
                                          std::to_string(archive.size() - 2 * third) + "}}",
                                      "__channel__:7 {\"event\":\"Finished\"}"}));
  EXPECT_EQ(requests[1].url, "https://releases.test/a.tar.gz");
  EXPECT_EQ(requests[1].headers,
            (std::vector<std::pair<std::string, std::string>>{{"Accept", "application/octet-stream"}}));
  EXPECT_EQ(testing::read_file(dir.path() / "bundle" / program_in_bundle()), "program 1.2.0");
  // The archive streamed to a file beside the bundle, gone once installed;
  // the body bounded, and kept only in that file.
  ASSERT_EQ(during.size(), 1u);
  // An empty parent relative to dir.path() means the file sat directly in the folder that holds
  // the bundle.
  EXPECT_EQ(std::filesystem::path(during[0]).parent_path(), "");
  EXPECT_TRUE(download_files().empty());
  EXPECT_EQ(requests[0].max_body, kManifestLimits.max_bytes);
  EXPECT_EQ(requests[1].max_body, kMaxArchiveBytes);
  EXPECT_FALSE(requests[1].keep_body);
  // With no stall argument, the request keeps the settings' default stall window.
  EXPECT_EQ(requests[1].stall->window, kStallWindow);
}

TEST_F(Updater, SumsPiecesThatFollowTheLastProgressEventClosely) {
  std::string signature;
  const std::string archive = signed_archive(signature);
  answers.push_back(manifest("1.2.0", signature));
  std::vector<std::string> pieces;
  // Adding one makes exactly four pieces. For example, a size of 1000 gives a step of 251 and
  // pieces of 251, 251, 251 and 247.
  const std::size_t step = archive.size() / 4 + 1;
  for (std::size_t at = 0; at < archive.size(); at += step) pieces.push_back(archive.substr(at, step));
  ASSERT_EQ(pieces.size(), 4u);
  answers.push_back(Answer{std::nullopt, 200, "OK", archive.size(), pieces});
  auto s = settings();
  // With a one-hour interval, only the first piece sends at once; the rest wait for the flush.
  s.progress_interval = std::chrono::hours(1);
  const auto t = table(s);
  const Reply found = run(t, "plugin:updater|check");
  const Reply installed =
      run(t, "plugin:updater|download_and_install", Json{{"rid", found.value["rid"]}, {"onEvent", "__CHANNEL__:3"}});
  ASSERT_TRUE(installed.ok) << installed.value;
  // The first piece at once, the rest summed before "Finished".
  const auto event = [](const std::string& json) { return "__channel__:3 " + json; };
  const auto progress = [&](std::size_t n) {
    return event(R"({"event":"Progress","data":{"chunkLength":)" + std::to_string(n) + "}}");
  };
  EXPECT_EQ(events, (std::vector<std::string>{
                        event(R"({"event":"Started","data":{"contentLength":)" + std::to_string(archive.size()) + "}}"),
                        progress(step), progress(archive.size() - step), event(R"({"event":"Finished"})")}));
}

TEST_F(Updater, ClosingTheUpdateCancelsItsDownload) {
  answers.push_back(manifest("1.2.0"));
  auto s = settings();
  // The rid is filled after the check; the fake reads it when the download arrives.
  Json rid;
  std::vector<bool> going;
  s.http = [&, scripted = s.http](const HttpRequest& r, const OnChunk& on_chunk) -> Result<HttpResponse> {
    if (r.url != "https://releases.test/a.tar.gz") return scripted(r, on_chunk);
    going.push_back(r.keep_going());
    // What the page's "plugin:resources|close" does.
    resources->close(ResourceTable::Rid(rid.get<std::uint64_t>()));
    going.push_back(r.keep_going());
    return Result<HttpResponse>::failure(kCancelledError);
  };
  // Alive through the download: its transfers go on only while it does.
  UpdaterService service(std::move(s));
  CommandTable t;
  service.register_commands(t);
  const Reply found = run(t, "plugin:updater|check");
  rid = found.value["rid"];
  const auto before = testing::snapshot(dir.path() / "bundle");
  const Reply r = run(t, "plugin:updater|download_and_install", Json{{"rid", rid}, {"onEvent", "__CHANNEL__:1"}});
  EXPECT_EQ(r.value, kCancelledError);
  // keep_going was true before the close and false after it.
  EXPECT_EQ(going, (std::vector<bool>{true, false}));
  EXPECT_EQ(testing::snapshot(dir.path() / "bundle"), before);
  EXPECT_TRUE(download_files().empty());
}

TEST_F(Updater, ATamperedArchiveChangesNothing) {
  std::string signature;
  std::string archive = signed_archive(signature);
  // Flipping one bit leaves the signature unchanged but no longer matching the archive.
  archive[archive.size() / 2] ^= 1;
  answers.push_back(manifest("1.2.0", signature));
  answers.push_back(with_body(archive));
  const auto t = table(settings());
  const Reply found = run(t, "plugin:updater|check");
  const auto before = testing::snapshot(dir.path() / "bundle");
  const Reply r =
      run(t, "plugin:updater|download_and_install", Json{{"rid", found.value["rid"]}, {"onEvent", "__CHANNEL__:1"}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value, "the update signature does not match the downloaded archive");
  EXPECT_EQ(events.back(), "__channel__:1 {\"event\":\"Finished\"}") << "finished comes before the check";
  // with_body gives no content length, so Started carries null.
  EXPECT_EQ(events.front(), "__channel__:1 {\"event\":\"Started\",\"data\":{\"contentLength\":null}}");
  EXPECT_EQ(testing::snapshot(dir.path() / "bundle"), before);
  EXPECT_TRUE(download_files().empty());
}

TEST_F(Updater, ReportsAFailedDownloadStatusWithoutEvents) {
  answers.push_back(manifest("1.2.0"));
  // The 404 still sends a body piece, which the chunk callback ignores.
  answers.push_back(Answer{std::nullopt, 404, "Not Found", std::nullopt, {"missing"}});
  const auto t = table(settings());
  const Reply found = run(t, "plugin:updater|check");
  const Reply r =
      run(t, "plugin:updater|download_and_install", Json{{"rid", found.value["rid"]}, {"onEvent", "__CHANNEL__:1"}});
  EXPECT_EQ(r.value, "Download request failed with status: 404 Not Found");
  EXPECT_TRUE(events.empty());
}

TEST_F(Updater, DownloadThenInstallByResourceIds) {
  std::string signature;
  const std::string archive = signed_archive(signature);
  answers.push_back(manifest("1.2.0", signature));
  answers.push_back(with_body(archive));
  const auto t = table(settings());
  const Reply found = run(t, "plugin:updater|check");
  const Reply bytes =
      run(t, "plugin:updater|download", Json{{"rid", found.value["rid"]}, {"onEvent", "__CHANNEL__:2"}});
  ASSERT_TRUE(bytes.ok) << bytes.value;
  // A download alone leaves the installed program untouched.
  EXPECT_EQ(testing::read_file(dir.path() / "bundle" / program_in_bundle()), "program 1.1.9");
  const Reply r = run(t, "plugin:updater|install", Json{{"updateRid", found.value["rid"]}, {"bytesRid", bytes.value}});
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(testing::read_file(dir.path() / "bundle" / program_in_bundle()), "program 1.2.0");
  // Bytes are only ever held after their check, so an update id is no bytes id.
  const Reply wrong =
      run(t, "plugin:updater|install", Json{{"updateRid", found.value["rid"]}, {"bytesRid", found.value["rid"]}});
  // The update's rid does not name a VerifiedBytes, so install refuses it.
  EXPECT_EQ(wrong.value, "resource id " + found.value["rid"].dump() + " is invalid");
}

TEST_F(Updater, RefusesBadArguments) {
  const auto t = table(settings());
  // Rid 99 was never issued.
  EXPECT_EQ(run(t, "plugin:updater|download_and_install", page_args(R"({"rid":99,"onEvent":"__CHANNEL__:1"})")).value,
            "resource id 99 is invalid");
  answers.push_back(manifest("1.2.0"));
  const Reply found = run(t, "plugin:updater|check");
  // A number is not a channel, so onEvent is refused with its type.
  EXPECT_EQ(run(t, "plugin:updater|download_and_install", Json{{"rid", found.value["rid"]}, {"onEvent", 5}}).value,
            "invalid args `onEvent` for command `plugin:updater|download_and_install`: invalid type: expected a "
            "channel, found 5");
  // An object is refused where a list of pairs is expected.
  EXPECT_EQ(run(t, "plugin:updater|check", page_args(R"({"headers":{"a":"b"}})")).value,
            "invalid args `headers` for command `plugin:updater|check`: expected a list of name and value pairs");
}

// The service's own worker thread, as the program runs it, against quitting.
class UpdaterQuitting : public Updater {
 protected:
  // Dispatches on the worker; the reply comes back from its thread.
  std::future<Reply> send(const CommandTable& t, const std::string& command, Json args = Json::object()) {
    auto promise = std::make_shared<std::promise<Reply>>();
    // The responder fulfils the promise from whichever thread answers.
    t.dispatch(Invocation{command, std::move(args), "main", app}, Responder([promise](bool ok, const Json& value) {
                 promise->set_value(Reply{true, ok, value});
               }));
    // This runs what the dispatch left on the manual runtime; the worker's reply arrives later on
    // its own thread.
    runtime_->run_ready();
    return promise->get_future();
  }
  static bool within_seconds(std::future<Reply>& reply, int seconds) {
    return reply.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready;
  }
  // Whether a reply came; work that is dropped never answers.
  static bool answered(std::future<Reply>& reply) {
    if (reply.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    try {
      return reply.get().answered;
    } catch (const std::future_error&) {
      return false;
    }
  }
  // The service on its own worker thread, and the update its check found.
  struct Running {
    std::unique_ptr<UpdaterService> service;
    CommandTable table;
    Json rid;
  };
  Running start(UpdaterSettings s) {
    // An empty run_blocking makes the service post to its own worker thread.
    s.run_blocking = nullptr;
    Running r{std::make_unique<UpdaterService>(std::move(s)), {}, nullptr};
    r.service->register_commands(r.table);
    auto found = send(r.table, "plugin:updater|check");
    EXPECT_TRUE(within_seconds(found, 10));
    const Reply update = found.get();
    EXPECT_TRUE(update.ok) << update.value;
    r.rid = update.value["rid"];
    return r;
  }
  static void wait_for(const std::atomic<bool>& flag) {
    // This polls for up to 5 seconds, 1000 times at 5 ms each.
    for (int i = 0; i < 1000 && !flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(flag);
  }
};

TEST_F(UpdaterQuitting, EndsAStalledTransferDropsQueuedWorkAndKeepsTheBundle) {
  answers.push_back(manifest("1.2.0"));
  // The second manifest is for the queued check, which must never take it.
  answers.push_back(manifest("1.2.0"));
  UpdaterSettings s = settings();
  std::atomic<bool> stalled{false};
  s.http = [&, scripted = s.http](const HttpRequest& r, const OnChunk& on_chunk) -> Result<HttpResponse> {
    if (r.url != "https://releases.test/a.tar.gz") return scripted(r, on_chunk);
    // A server that never sends a byte.
    EXPECT_TRUE(r.keep_going) << "a transfer the program cannot end";
    stalled = true;
    while (r.keep_going && r.keep_going()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Result<HttpResponse>::failure("error sending request: Callback aborted");
  };
  Running updater = start(std::move(s));
  ASSERT_FALSE(updater.rid.is_null());
  const auto before = testing::snapshot(dir.path() / "bundle");

  auto download = send(updater.table, "plugin:updater|download_and_install",
                       Json{{"rid", updater.rid}, {"onEvent", "__CHANNEL__:1"}});
  wait_for(stalled);
  // This check queues behind the stalled download on the single worker thread.
  auto queued = send(updater.table, "plugin:updater|check");
  updater.service->on_exit();

  // A zero wait proves the reply arrived before on_exit returned, because the join waited for the
  // running task.
  ASSERT_TRUE(within_seconds(download, 0)) << "the transfer ended before quitting went on";
  EXPECT_FALSE(download.get().ok);
  EXPECT_FALSE(answered(queued)) << "work not begun is dropped";
  // The wrapper does not record the stalled download's request, and the queued check never ran.
  EXPECT_EQ(requests.size(), 1u) << "only the first check reached the server";
  EXPECT_EQ(testing::snapshot(dir.path() / "bundle"), before);
  auto late = send(updater.table, "plugin:updater|check");
  // After stop, new work is dropped without an answer.
  EXPECT_FALSE(answered(late)) << "nothing runs after quitting";
}

TEST_F(UpdaterQuitting, WaitsForAnInstallUnderWayToFinish) {
  std::string signature;
  const std::string archive = signed_archive(signature);
  answers.push_back(manifest("1.2.0", signature));
  answers.push_back(with_body(archive));
  UpdaterSettings s = settings();
  std::atomic<bool> moving{false};
  s.move = [&](const std::filesystem::path& from, const std::filesystem::path& to) {
    moving = true;
    // Slow enough that quitting arrives in the middle of the replacement.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return move_path(from, to);
  };
  Running updater = start(std::move(s));
  ASSERT_FALSE(updater.rid.is_null());

  auto installed = send(updater.table, "plugin:updater|download_and_install",
                        Json{{"rid", updater.rid}, {"onEvent", "__CHANNEL__:1"}});
  wait_for(moving);
  updater.service->on_exit();

  // on_exit joined the worker, so the install had already answered.
  ASSERT_TRUE(within_seconds(installed, 0)) << "quitting waited for the install";
  EXPECT_TRUE(installed.get().ok);
  EXPECT_EQ(testing::read_file(dir.path() / "bundle" / program_in_bundle()), "program 1.2.0");
}

}  // namespace
}  // namespace nivo::shell::updater
