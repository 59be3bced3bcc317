/*
 * Tests parse_manifest on a table of manifests, each accepted with an expected url or refused with
 * its exact error text, then checks version cleanup and the kept raw object. Last, inputs built by
 * base/hostile_json.h pass through read_manifest_json and parse_manifest; each must finish within
 * hostile::kBoundedTime and fail with its expected reason, except two that must parse.
 */
#include "manifest.h"

#include <gtest/gtest.h>

#include "base/hostile_json.h"
#include "base/outside_json.h"

namespace nivo::shell::updater {
namespace {

constexpr const char* kTarget = "linux-x86_64";

// `url` is left empty for refused cases, which never read it; every accepted case expects the
// signature "SIG".
struct Case {
  const char* name;
  const char* manifest;
  const char* error;  // null: accepted
  const char* url = "";
};

class Manifests : public ::testing::TestWithParam<Case> {};

TEST_P(Manifests, ParseOrFailWithTheirText) {
  const Case& c = GetParam();
  // Json::parse gets well-formed literals here, so only parse_manifest's checks are exercised, not
  // the size and depth limits.
  auto r = parse_manifest(Json::parse(c.manifest), kTarget);
  if (c.error) {
    ASSERT_FALSE(r.ok()) << c.manifest;
    EXPECT_EQ(r.error(), c.error);
  } else {
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value().url, c.url);
    EXPECT_EQ(r.value().signature, "SIG");
  }
}

// The first case sets both a platform entry and top-level fields, and expects the entry's url;
// errors are compared whole, so a changed message in manifest.cpp must change here too.
INSTANTIATE_TEST_SUITE_P(
    Table, Manifests,
    ::testing::Values(
        Case{
            "platform_entry",
            R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://a/x.tar.gz","signature":"SIG"}},"url":"https://top","signature":"TOP"})",
            nullptr, "https://a/x.tar.gz"},
        Case{"top_level_url", R"({"version":"1.2.0","url":"https://a/top.tar.gz","signature":"SIG"})", nullptr,
             "https://a/top.tar.gz"},
        Case{"name_for_version", R"({"name":"v1.2.0","url":"u","signature":"SIG"})", nullptr, "u"},
        Case{"full_metadata",
             R"({"version":"1.2.0","notes":"n","pub_date":"2026-03-01T10:00:00.5+01:00","url":"u","signature":"SIG"})",
             nullptr, "u"},
        Case{"other_platform_only", R"({"version":"1.2.0","platforms":{"linux-aarch64":{"url":"u","signature":"s"}}})",
             "the platform `linux-x86_64` was not found on the response `platforms` object"},
        Case{"no_url", R"({"version":"1.2.0","signature":"s"})", "the `url` field was not set on the updater response"},
        Case{"no_signature", R"({"version":"1.2.0","url":"u"})",
             "the `signature` field was not set on the updater response"},
        Case{"platform_without_signature", R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"u"}}})",
             "the `signature` field of the platform `linux-x86_64` was not set on the updater response"},
        Case{"bad_date", R"({"version":"1.2.0","pub_date":"2026-02-30T10:00:00Z","url":"u","signature":"s"})",
             "invalid value for `pub_date`: the day is out of range"},
        Case{"date_without_offset", R"({"version":"1.2.0","pub_date":"2026-02-01T10:00:00","url":"u","signature":"s"})",
             "invalid value for `pub_date`: expected \"Z\" or an offset after the time"},
        Case{"bad_version", R"({"version":"1.2","url":"u","signature":"s"})",
             "unexpected end of input while parsing a version: 1.2"},
        Case{"no_version", R"({"url":"u","signature":"s"})", "missing field `version`"},
        Case{"version_not_text", R"({"version":12,"url":"u","signature":"s"})",
             "invalid type for `version`: expected a string"},
        Case{"notes_not_text", R"({"version":"1.2.0","notes":1,"url":"u","signature":"s"})",
             "invalid type for `notes`: expected a string"},
        Case{"not_an_object", R"([1,2])", "the updater response is not a JSON object"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Manifest, DropsLeadingVsAndKeepsTheRawObject) {
  // Two leading "v"s show all of them are stripped; "extra" is never read by parse_manifest, yet
  // raw must still equal the input.
  const Json m = Json::parse(R"({"version":"vv1.2.0","notes":"fixes","extra":true,"url":"u","signature":"s"})");
  auto r = parse_manifest(m, kTarget);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().version_text, "1.2.0");
  EXPECT_EQ(r.value().notes, "fixes");
  EXPECT_EQ(r.value().pub_date, std::nullopt);
  EXPECT_EQ(r.value().raw, m);
}

// Whoever answers the update address may send anything: the check fails
// with its error (or reads what it can) in bounded time, and never crashes.
TEST(Manifest, HostileAnswersFailWithTheirReasonInBoundedTime) {
  const std::string honest = R"("version":"1.3.0","url":"https://a/x.tar.gz","signature":"SIG")";
  const std::string not_json = "the updater response is not valid JSON: ";
  // Size-based inputs reach up to 100 MiB; the 60,000-member manifest is added as a case that must
  // stay within the limits and still parse.
  auto attacks = hostile::attacks(honest, 100 * kMiB);
  attacks.push_back({"members_60k", hostile::many_members(honest, 60'000)});
  for (const hostile::Attack& attack : attacks) {
    SCOPED_TRACE(attack.name);
    // Starts as a failure, so a body that never ran cannot pass as success.
    Result<Release> release = Result<Release>::failure("not run");
    EXPECT_LT(hostile::timed([&] {
                Result<Json> manifest = read_manifest_json(attack.text);
                release = manifest.ok() ? parse_manifest(manifest.value(), kTarget)
                                        : Result<Release>::failure(manifest.error());
              }),
              hostile::kBoundedTime);
    // The only two inputs expected to parse: a lone surrogate escape is read rather than refused,
    // and many members stay within the limits; both must still yield the honest url.
    if (attack.name == "lone_surrogate" || attack.name == "members_60k") {
      ASSERT_TRUE(release.ok()) << release.error();
      EXPECT_EQ(release.value().url, "https://a/x.tar.gz");
      continue;
    }
    ASSERT_FALSE(release.ok());
    // Every other input must fail with one of three reasons: depth over 64, the JSON library's
    // parse error 101 for bad UTF-8, and over 1 MiB for the rest.
    const std::string reason = attack.name == "nested_100k_deep" ? "nested deeper than 64 levels"
                               : attack.name == "invalid_utf8"   ? "[json.exception.parse_error.101]"
                                                                 : "larger than 1 MiB";
    // starts_with, because the parser appends its own detail after each reason.
    EXPECT_TRUE(release.error().starts_with(not_json + reason)) << release.error().substr(0, 200);
  }
}

}  // namespace
}  // namespace nivo::shell::updater
