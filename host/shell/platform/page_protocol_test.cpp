#include "page_protocol.h"

#include <gtest/gtest.h>

#include "base/json.h"

namespace nivo::shell {
namespace {

// Addresses a web view may be asked to show, and whether the page there may
// call the host and whether the view may go there at all.
struct AddressCase {
  const char* uri;
  bool own;
  bool navigable;
};

TEST(PageProtocol, OnlyTheProgramsOwnOriginMayCallAndOnlyItOrABlankDocumentMayBeShown) {
  const AddressCase cases[] = {
      {"nivo://localhost", true, true},
      {"nivo://localhost/", true, true},
      {"nivo://localhost/index.html?x=1#top", true, true},
      // Lookalikes that a prefix test alone would let through.
      {"nivo://localhost.example.com/", false, false},
      {"nivo://localhostx/index.html", false, false},
      {"nivo://localhos", false, false},
      {"nivo://other/index.html", false, false},
      {"NIVO://LOCALHOST/index.html", false, false},
      {"https://localhost/", false, false},
      {"file:///etc/passwd", false, false},
      {"javascript:alert(1)", false, false},
      {"", false, false},
      // Blank and inline documents reach nothing: the bridge is only injected into our origin.
      {"about:blank", false, true},
      {"about:srcdoc", false, true},
      {"about:blankx", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_own_origin(c.uri), c.own) << c.uri;
    EXPECT_EQ(may_navigate(c.uri), c.navigable) << c.uri;
  }
}

TEST(PageProtocol, ThePageAddressLiesInsideTheOwnOrigin) {
  EXPECT_EQ(page_address("index.html"), "nivo://localhost/index.html");
  EXPECT_TRUE(is_own_origin(page_address("index.html")));
  EXPECT_NE(foreign_origin_refusal().find(kPageOrigin), std::string::npos);
}

TEST(PageProtocol, AnEventMessageIsOneJsonObjectWhateverTheEventIsCalled) {
  const Json message = Json::parse(event_message(R"(odd "name" \ </script>)", R"({"a":[1,2]})"));
  EXPECT_EQ(message, Json::parse(R"({"event":"odd \"name\" \\ </script>","payload":{"a":[1,2]}})"));
}

TEST(PageProtocol, ThePlatformNameReachesThePageAsAStringLiteral) {
  // A name with a quote must not end the literal early and run as script.
  const std::string script = page_bridge_script("mac'os\"");
  EXPECT_NE(script.find(R"(platform: "mac'os\"")"), std::string::npos) << script;
  EXPECT_NE(page_bridge_script("linux").find(R"(platform: "linux")"), std::string::npos);
}

}  // namespace
}  // namespace nivo::shell
