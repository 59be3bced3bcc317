/*
 * Tests PageCalls end to end through a real CommandTable and permission check, on a ManualRuntime
 * that send drains before it returns. The cases cover well-formed calls, malformed and hostile
 * message text, a refusal from the back end, and a permission granted to one window only. Each
 * case asserts exactly one reply per message and checks the id it carries.
 */
#include "page_calls.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/hostile_json.h"
#include "base/outside_json.h"
#include "manual_runtime.h"

namespace nivo::shell {
namespace {

// The bridge as the page sees it: message text in, reply envelopes out.
class PageCallsTest : public ::testing::Test {
 protected:
  PageCallsTest() {
    core_->runtime = runtime_;
    CommandTable table;
    // echo returns its `value` argument, so a call without one yields the dispatcher's argument
    // error.
    table.add_sync("echo", [](const Invocation& c) { return arg<Json>(c, "value"); });
    table.add_sync("who", [](const Invocation& c) { return Json(c.window_label); });
    table.add_async("later", [](const Invocation&, const Responder& r) { r.resolve("done"); });
    // Two plugin commands that differ only in what the permission check below grants them.
    table.add_sync("plugin:svc|granted", [](const Invocation&) { return Json(true); });
    table.add_sync("plugin:svc|withheld", [](const Invocation&) { return Json(true); });
    calls_ = std::make_unique<PageCalls>(
        std::move(table),
        [](std::string_view key, std::string_view window) {
          // Commands without the plugin: prefix are allowed from any window. Of the plugin
          // commands, only plugin:svc|granted is allowed, and only from window main.
          return !key.starts_with("plugin:") || (key == "plugin:svc|granted" && window == "main");
        },
        AppHandle(core_));
  }

  // Every reply to one message, parsed.
  std::vector<Json> send(std::string_view message, const std::optional<Error>& refusal = std::nullopt,
                         const std::string& window = "main") {
    auto replies = std::make_shared<std::vector<Json>>();
    calls_->handle(window, message, refusal,
                   [replies](const std::string& text) { replies->push_back(Json::parse(text)); });
    // Runs any tasks the call spawned on the runtime, so replies sent from them are counted too.
    runtime_->run_ready();
    return *replies;
  }

  std::shared_ptr<ManualRuntime> runtime_ = std::make_shared<ManualRuntime>();
  std::shared_ptr<AppCore> core_ = std::make_shared<AppCore>();
  std::unique_ptr<PageCalls> calls_;
};

TEST_F(PageCallsTest, EachMessageGetsExactlyOneReplyWithItsId) {
  struct Case {
    const char* message;
    const char* reply;
  };
  // Each message is paired with its exact expected reply. The error texts come from the dispatcher
  // and from the permission check.
  const Case cases[] = {
      {R"({"id":1,"cmd":"echo","args":{"value":[1,"a"]}})", R"({"id":1,"ok":true,"value":[1,"a"]})"},
      {R"({"id":"x","cmd":"who"})", R"({"id":"x","ok":true,"value":"main"})"},
      {R"({"id":2,"cmd":"later","args":{}})", R"({"id":2,"ok":true,"value":"done"})"},
      {R"({"id":3,"cmd":"nope"})", R"({"id":3,"ok":false,"error":"Command nope not found"})"},
      {R"({"id":4,"cmd":"echo","args":{}})",
       R"({"id":4,"ok":false,"error":"invalid args `value` for command `echo`: command echo missing required key value"})"},
      {R"({"id":5,"cmd":"plugin:svc|granted"})", R"({"id":5,"ok":true,"value":true})"},
      {R"({"id":6,"cmd":"plugin:svc|withheld"})",
       R"({"id":6,"ok":false,"error":"Command plugin:svc|withheld not allowed by ACL"})"},
      // Not a call: the id comes back when there is one.
      {R"({"id":7})", R"({"id":7,"ok":false,"error":"malformed call from the page"})"},
      {R"({"id":8,"cmd":5})", R"({"id":8,"ok":false,"error":"malformed call from the page"})"},
      {R"({"cmd":"echo"})", R"({"id":null,"ok":false,"error":"malformed call from the page"})"},
      {R"([1,2])", R"({"id":null,"ok":false,"error":"malformed call from the page"})"},
  };
  for (const Case& c : cases) {
    const auto replies = send(c.message);
    // ASSERT stops this case before replies[0] is read when no reply came.
    ASSERT_EQ(replies.size(), 1u) << c.message;
    EXPECT_EQ(replies[0], Json::parse(c.reply)) << c.message;
  }
}

// Whatever a message holds, its reply comes, in bounded time, with the id
// whenever the id stands before the fault (the page's bridge writes it first).
TEST_F(PageCallsTest, HostileMessagesGetTheirReplyWithTheirId) {
  // The body of a valid echo call without its braces, which the hostile generators build their
  // messages around.
  const std::string call = R"("id":41,"cmd":"echo","args":{"value":"ok"})";
  struct Case {
    std::string name;
    std::string message;
    Json id;
    std::optional<Json> value;  // the echoed value; none: refused with `error`
    std::string error = {};     // a prefix of the refusal
  };
  // Deep nesting and oversize are refused by the parse limits, yet the reply still carries the id
  // from the front of the message. 100 000 members stay within the limits and echo normally. A raw
  // 0xff byte fails the parse, while an escaped lone surrogate does not.
  const Case cases[] = {
      {"nested_100k_deep", hostile::deeply_nested(call, 100'000), 41, std::nullopt,
       "malformed call from the page: nested deeper than 64 levels"},
      {"nested_in_args", R"({"id":42,"cmd":"echo","args":{"value":)" + std::string(100'000, '['), 42, std::nullopt,
       "malformed call from the page: nested deeper than 64 levels"},
      {"members_100k", hostile::many_members(call, 100'000), 41, Json("ok")},
      {"over_size", hostile::oversized(call, kPageMessageLimits.max_bytes), 41, std::nullopt,
       "malformed call from the page: larger than 4 MiB"},
      {"empty", "", nullptr, std::nullopt, "malformed call from the page: "},
      {"lone_surrogate", R"({"id":43,"cmd":"echo","args":{"value":"Ada \ud83d"}})", 43, Json("Ada \xEF\xBF\xBD")},
      {"invalid_utf8", "{\"id\":44,\"cmd\":\"echo\",\"args\":{\"value\":\"Ada \xff\"}}", 44, std::nullopt,
       "malformed call from the page: [json.exception.parse_error.101]"},
      {"unreadable_id", "{\"id\":\"\xff\"}", nullptr, std::nullopt, "malformed call from the page: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Json> replies;
    // The bound covers the whole send: parsing, dispatch and draining the runtime.
    const auto took = hostile::timed([&] { replies = send(c.message); });
    EXPECT_LT(took, hostile::kBoundedTime);
    ASSERT_EQ(replies.size(), 1u);
    // The id comes back even for refused messages, and is null when the text is empty or the id
    // itself cannot be read.
    EXPECT_EQ(replies[0]["id"], c.id);
    if (c.value) {
      // For the lone surrogate, the echoed value holds U+FFFD in place of the escape.
      EXPECT_EQ(replies[0], Json({{"id", c.id}, {"ok", true}, {"value", *c.value}}));
    } else {
      EXPECT_EQ(replies[0]["ok"], false);
      // Only the start of the error text is compared; the empty and unreadable-id cases fix just
      // the common prefix.
      EXPECT_TRUE(replies[0]["error"].get<std::string>().starts_with(c.error)) << replies[0]["error"];
    }
  }
}

TEST_F(PageCallsTest, ARefusalFromTheBackEndAnswersInsteadOfTheCommand) {
  // The refusal answers even though `who` would succeed, and its text goes out unchanged as the
  // error.
  const auto replies = send(R"({"id":1,"cmd":"who"})", Error("calls are accepted only from nivo://localhost"));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], Json::parse(R"({"id":1,"ok":false,"error":"calls are accepted only from nivo://localhost"})"));
}

TEST_F(PageCallsTest, PermissionsAreCheckedForTheCallingWindow) {
  // The command that succeeds from main is refused from window other, because the permission check
  // receives the calling window.
  const auto replies = send(R"({"id":1,"cmd":"plugin:svc|granted"})", std::nullopt, "other");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0]["error"], "Command plugin:svc|granted not allowed by ACL");
}

}  // namespace
}  // namespace nivo::shell
