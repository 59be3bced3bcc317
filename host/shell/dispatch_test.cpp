/*
 * Tests command dispatch on a ManualRuntime, so async tasks wait until run_ready: exact refusal
 * texts for unknown commands, bad arguments, unmanaged state and thrown errors, the handler's
 * value as the reply, and a Responder that sends only its first answer.
 */
#include "dispatch.h"

#include <gtest/gtest.h>

#include "manual_runtime.h"
#include "testing/call.h"

namespace nivo::shell {
namespace {

struct Named {};  // a state type nobody manages

using testing::Reply;

class DispatchTest : public ::testing::Test {
 protected:
  DispatchTest() {
    // Async commands spawn on the core's runtime, here the manual one the test drives.
    core_->runtime = runtime_;
    table_.add_sync("echo_name", [](const Invocation& c) { return Json(arg<std::string>(c, "name")); });
    table_.add_sync("minutes", [](const Invocation& c) { return Json(arg<std::uint64_t>(c, "minutes")); });
    table_.add_sync("needs_state", [](const Invocation& c) {
      managed<Named>(c, "tray");
      return Json(nullptr);
    });
    table_.add_async(
        "later", [](const Invocation& c, const Responder& r) { c.app.runtime().spawn([r] { r.resolve("done"); }); });
    // Throws before answering, so dispatch turns the text into the rejection.
    table_.add_async("refuses", [](const Invocation&, const Responder&) { throw CommandError("no, thanks"); });
  }

  Reply call(const std::string& command, const std::string& args_json) {
    return testing::call(table_, AppHandle(core_), command, Json::parse(args_json), runtime_.get());
  }

  std::shared_ptr<ManualRuntime> runtime_ = std::make_shared<ManualRuntime>();
  std::shared_ptr<AppCore> core_ = std::make_shared<AppCore>();
  CommandTable table_;
};

TEST_F(DispatchTest, RefusalTextsAreExact) {
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  };
  // Lookup is case-sensitive ("Echo_name" is not found); 18446744073709551616 is one past the u64
  // range, parses as float and is refused as a wrong type.
  const Case cases[] = {
      {"nope", "{}", "Command nope not found"},
      {"Echo_name", R"({"name":"a"})", "Command Echo_name not found"},
      {"echo_name", "{}", "invalid args `name` for command `echo_name`: command echo_name missing required key name"},
      {"echo_name", R"({"name":5})",
       "invalid args `name` for command `echo_name`: invalid type: integer `5`, expected a string"},
      {"echo_name", R"({"name":null})",
       "invalid args `name` for command `echo_name`: invalid type: null, expected a string"},
      {"echo_name", R"({"name":[1]})",
       "invalid args `name` for command `echo_name`: invalid type: sequence, expected a string"},
      {"minutes", R"({"minutes":-1})",
       "invalid args `minutes` for command `minutes`: invalid value: integer `-1`, expected u64"},
      {"minutes", R"({"minutes":1.5})",
       "invalid args `minutes` for command `minutes`: invalid type: floating point `1.5`, expected u64"},
      {"minutes", R"({"minutes":"5"})",
       "invalid args `minutes` for command `minutes`: invalid type: string \"5\", expected u64"},
      {"minutes", R"({"minutes":18446744073709551616})",
       "invalid args `minutes` for command `minutes`: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {"needs_state", "{}",
       "state not managed for field `tray` on command `needs_state`. You must call `.manage()` before using this command"},
      {"refuses", "{}", "no, thanks"},
  };
  for (const auto& c : cases) {
    const Reply r = call(c.command, c.args);
    // Every refusal must be answered, not just not resolved.
    ASSERT_TRUE(r.answered) << c.command << " " << c.args;
    EXPECT_FALSE(r.ok) << c.command << " " << c.args;
    EXPECT_EQ(r.value, Json(c.error)) << c.command << " " << c.args;
  }
}

TEST_F(DispatchTest, RepliesWithTheHandlersValue) {
  EXPECT_EQ(call("echo_name", R"({"name":" Ada "})").value, Json(" Ada "));
  // The largest u64 is accepted as is.
  EXPECT_EQ(call("minutes", R"({"minutes":18446744073709551615})").value, Json(18446744073709551615ull));
  // Values built in code hold small numbers as signed; they are still unsigned minutes.
  Json args = {{"minutes", 5}};
  auto reply = std::make_shared<Reply>();
  // A sync command answers before dispatch returns, so the reply can be read straight after.
  table_.dispatch(Invocation{"minutes", args, "main", AppHandle(core_)}, Responder([reply](bool ok, const Json& v) {
                    *reply = Reply{true, ok, v};
                  }));
  EXPECT_EQ(reply->value, Json(5));
}

TEST_F(DispatchTest, AsyncCommandsRunOnTheRuntimeAndAnswerOnce) {
  auto reply = std::make_shared<Reply>();
  int answers = 0;
  table_.dispatch(Invocation{"later", Json::object(), "main", AppHandle(core_)},
                  Responder([reply, &answers](bool ok, const Json& v) {
                    ++answers;
                    *reply = Reply{true, ok, v};
                  }));
  // After run_ready the answer has arrived exactly once.
  EXPECT_FALSE(reply->answered) << "the dispatcher returns before the task runs";
  runtime_->run_ready();
  EXPECT_TRUE(reply->ok);
  EXPECT_EQ(reply->value, Json("done"));
  EXPECT_EQ(answers, 1);
}

TEST(ResponderTest, OnlyTheFirstAnswerIsSent) {
  std::vector<std::string> sent;
  Responder r([&](bool ok, const Json& v) { sent.push_back((ok ? "ok:" : "err:") + v.dump()); });
  r.reject("first");
  // Answers after the first are dropped, whatever their kind.
  r.resolve(1);
  r.reject("third");
  EXPECT_EQ(sent, std::vector<std::string>{"err:\"first\""});
}

}  // namespace
}  // namespace nivo::shell
