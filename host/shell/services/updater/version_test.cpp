/*
 * Checks the version parser and ordering against fixed examples: pairs with the expected sign of
 * their comparison, texts that must fail with an exact message, and one text that must be written
 * back unchanged.
 */
#include "version.h"

#include <gtest/gtest.h>

namespace nivo::shell::updater {
namespace {

struct Pair {
  const char* a;
  const char* b;
  int order;  // sign of compare(a, b)
};

class VersionOrder : public ::testing::TestWithParam<Pair> {};

TEST_P(VersionOrder, ComparesBothWays) {
  const auto& p = GetParam();
  auto a = parse_version(p.a);
  auto b = parse_version(p.b);
  ASSERT_TRUE(a.ok()) << a.error();
  ASSERT_TRUE(b.ok()) << b.error();
  // Reduces any negative, zero or positive result to -1, 0 or 1 so it can be compared with order.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  EXPECT_EQ(sign(compare_versions(a.value(), b.value())), p.order);
  // Swapping the operands must flip the sign, so each pair also checks the reverse direction.
  EXPECT_EQ(sign(compare_versions(b.value(), a.value())), -p.order);
}

// Among the pairs, "1.0.0-alpha" beats "1.0.0-1" because numeric identifiers sort before words,
// and the last core number is the largest value a uint64 holds, so it still parses.
INSTANTIATE_TEST_SUITE_P(Pairs, VersionOrder,
                         ::testing::Values(Pair{"1.2.0", "1.1.9", 1}, Pair{"0.1.15", "0.1.15", 0},
                                           Pair{"0.1.16", "0.1.15", 1}, Pair{"0.2.0", "0.1.99", 1},
                                           Pair{"1.0.0", "0.99.99", 1}, Pair{"0.1.10", "0.1.9", 1},
                                           Pair{"1.0.0", "1.0.0-rc.1", 1}, Pair{"1.0.0-rc.2", "1.0.0-rc.1", 1},
                                           Pair{"1.0.0-rc.10", "1.0.0-rc.9", 1}, Pair{"1.0.0-beta", "1.0.0-alpha.1", 1},
                                           Pair{"1.0.0-alpha.1", "1.0.0-alpha", 1}, Pair{"1.0.0-alpha", "1.0.0-1", 1},
                                           Pair{"1.0.0+build.2", "1.0.0+build.1", 1}, Pair{"1.0.0+1", "1.0.0", 1},
                                           Pair{"1.0.0+abc", "1.0.0+abc", 0}, Pair{"1.0.0-rc.1+b", "1.0.0-rc.1", 1},
                                           Pair{"18446744073709551615.0.0", "1.0.0", 1}));

struct Bad {
  const char* text;
  const char* error;
};

class VersionRefused : public ::testing::TestWithParam<Bad> {};

TEST_P(VersionRefused, WithTheParsersMessage) {
  auto v = parse_version(GetParam().text);
  ASSERT_FALSE(v.ok());
  // The message must match exactly, so rewording a failure in the parser means changing these
  // texts too.
  EXPECT_EQ(v.error(), GetParam().error);
}

// "1.2.3-" and "1.2.3+" fail on an empty segment instead of being read as having no suffix.
INSTANTIATE_TEST_SUITE_P(
    Texts, VersionRefused,
    ::testing::Values(Bad{"", "empty string, expected a semver version"},
                      Bad{"1.2", "unexpected end of input while parsing a version: 1.2"},
                      Bad{"1.2.3.4", "unexpected end of input while parsing build metadata: 1.2.3.4"},
                      Bad{"1.x.3", "unexpected character in minor version number: x"},
                      Bad{"01.2.3", "invalid leading zero in major version number"},
                      Bad{"1.2.3-", "empty identifier segment in pre-release"},
                      Bad{"1.2.3-01", "invalid leading zero in pre-release identifier"},
                      Bad{"1.2.3-a_b", "unexpected character '_' in pre-release"},
                      Bad{"1.2.3+", "empty identifier segment in build metadata"},
                      Bad{"99999999999999999999.0.0", "value of major version number exceeds u64::MAX"}));

TEST(Version, WritesItsTextBack) {
  auto v = parse_version("1.0.0-rc.1+linux.7");
  ASSERT_TRUE(v.ok());
  // A round trip keeps the pre-release and build identifiers in order, each with its own
  // separator.
  EXPECT_EQ(v.value().text(), "1.0.0-rc.1+linux.7");
}

}  // namespace
}  // namespace nivo::shell::updater
