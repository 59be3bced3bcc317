#include "outside_json.h"

#include <gtest/gtest.h>

#include "hostile_json.h"

namespace nivo {
namespace {

constexpr JsonLimits kSmall{256};

TEST(OutsideJson, ReadsWhatAnHonestWriterWrites) {
  struct Case {
    const char* text;
    const char* dumped;  // compact form of the expected value
  };
  const Case cases[] = {
      {R"({"b":1,"a":[true,null,-2,1.5],"c":{"d":"e"}})", R"({"b":1,"a":[true,null,-2,1.5],"c":{"d":"e"}})"},
      // A repeated key keeps its first place and takes its last value.
      {R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
      // A pair stays a pair; half of one becomes U+FFFD, wherever it stands.
      {R"(["\ud83d\ude00"])", "[\"\xF0\x9F\x98\x80\"]"},
      {R"(["Ada \ud83d"])", "[\"Ada \xEF\xBF\xBD\"]"},
      {R"(["\ude00 x"])", "[\"\xEF\xBF\xBD x\"]"},
      {R"(["\ud83d\ud83d\ude00"])", "[\"\xEF\xBF\xBD\xF0\x9F\x98\x80\"]"},
      {R"({"\ud83d":"\udbff"})", "{\"\xEF\xBF\xBD\":\"\xEF\xBF\xBD\"}"},
      // An escaped backslash before "ud83d" is text, not an escape.
      {R"(["\\ud83d"])", R"(["\\ud83d"])"},
      {"7", "7"},
  };
  for (const Case& c : cases) {
    Result<Json> parsed = parse_outside_json(c.text, kSmall);
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed.value().dump(), c.dumped) << c.text;
  }
  // Non-negative integers read as unsigned, as the command arguments expect.
  EXPECT_TRUE(parse_outside_json("5", kSmall).value().is_number_unsigned());
}

TEST(OutsideJson, RefusesWhatBreaksTheLimitsWithAShortReason) {
  struct Case {
    std::string text;
    std::string error;  // a prefix of the failure's text
  };
  const Case cases[] = {
      {std::string(64, '[') + std::string(64, ']'), ""},
      {std::string(65, '[') + std::string(65, ']'), "nested deeper than 64 levels"},
      {"{\"a\":" + std::string(64, '[') + std::string(64, ']') + "}", "nested deeper than 64 levels"},
      {"\"" + std::string(254, 'a') + "\"", ""},
      {"\"" + std::string(255, 'a') + "\"", "larger than 256 bytes"},
      {"[\"\xff\"]", "[json.exception.parse_error.101]"},
      {"{\"a\":1", "[json.exception.parse_error.101]"},
      {"", "[json.exception.parse_error.101]"},
  };
  for (const Case& c : cases) {
    Result<Json> parsed = parse_outside_json(c.text, kSmall);
    if (c.error.empty()) {
      EXPECT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
    } else {
      ASSERT_FALSE(parsed.ok()) << c.text;
      EXPECT_TRUE(parsed.error().starts_with(c.error)) << c.text << ": " << parsed.error();
    }
  }
}

// The attacks every source meets, at the largest limit a source has.
TEST(OutsideJson, HostileTextsEndInAResultOrAReasonInBoundedTime) {
  for (const hostile::Attack& attack : hostile::attacks(R"("theme":"dark")", kPageMessageLimits.max_bytes)) {
    Result<Json> parsed = Result<Json>::failure("not run");
    EXPECT_LT(hostile::timed([&] { parsed = parse_outside_json(attack.text, kPageMessageLimits); }),
              hostile::kBoundedTime)
        << attack.name;
    // The honest member survives wherever the text could be read at all.
    if (parsed.ok()) {
      EXPECT_EQ(parsed.value().at("theme"), "dark") << attack.name;
    }
    if (attack.name == "members_100k") {
      ASSERT_TRUE(parsed.ok());
      EXPECT_EQ(parsed.value().size(), 100'001u);
      EXPECT_EQ(parsed.value().back(), 99'999);
    }
  }
}

TEST(OutsideJson, LeadingMemberReadsTheIdOfABrokenMessage) {
  struct Case {
    std::string text;
    std::optional<Json> id;
  };
  const Case cases[] = {
      {R"({"id":7,"cmd":"x","args":{"v":"\xff"}})", Json(7)},
      {R"({"id":"a","cmd":)", Json("a")},
      {R"({"cmd":"x","args":{"id":1},"id":null})", Json(nullptr)},
      {"{\"id\":3,\"args\":" + std::string(100'000, '['), Json(3)},
      // Out of reach: after the break, nested, not a scalar, not an object.
      {"{\"args\":" + std::string(100'000, '[') + "],\"id\":3}", std::nullopt},
      {R"({"args":{"id":1}})", std::nullopt},
      {R"({"id":[1],"cmd":"x"})", std::nullopt},
      {R"([{"id":1}])", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(leading_member(c.text, "id", kPageMessageLimits), c.id) << c.text.substr(0, 60);
}

TEST(OutsideJson, MergeKeepsPlacesAppendsNewKeysAndIsLinear) {
  Json into = Json::parse(R"({"theme":"system","nickname":""})");
  merge_members(into, Json::parse(R"({"extra":1,"nickname":"Ada","theme":"dark"})"));
  EXPECT_EQ(into.dump(), R"({"theme":"dark","nickname":"Ada","extra":1})");

  Result<Json> many = parse_outside_json(hostile::many_members(R"("theme":"dark")", 100'000), kPageMessageLimits);
  ASSERT_TRUE(many.ok());
  Json base = Json::parse(R"({"nickname":"","k5":"old"})");
  EXPECT_LT(hostile::timed([&] { merge_members(base, std::move(many).value()); }), hostile::kBoundedTime);
  ASSERT_EQ(base.size(), 100'002u);
  EXPECT_EQ(base.front(), "");
  EXPECT_EQ(base.at("k5"), 5);
  EXPECT_EQ(std::next(base.begin(), 2).key(), "theme");
}

}  // namespace
}  // namespace nivo
