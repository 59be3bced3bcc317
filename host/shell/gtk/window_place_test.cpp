/*
 * Checks place_again against a table of frames on one or two 1920 × 1080 monitors, with the left
 * monitor's work area under a top panel. Also checks windows larger than that area and windows
 * smaller than kReachable.
 */
#include "window_place.h"

#include <gtest/gtest.h>

namespace nivo::shell::gtk {
namespace {

// A 448 × 400 window with a thin frame, on one or two 1920 × 1080 monitors.
constexpr int kW = 450, kH = 430;
const Rect kLeft{0, 0, 1920, 1080};
const Rect kRight{1920, 0, 1920, 1080};
const Rect kLeftWork{0, 30, 1920, 1050};  // a panel along the top

TEST(PlaceAgain, KeepsAPlaceAMonitorShowsAndCentresOneNoneDoes) {
  struct Case {
    const char* what;
    Rect frame;
    std::vector<Rect> monitors;
    Point expected;
  };
  // Centring on kLeftWork gives (1920 - 450) / 2 = 735 across and 30 + (1050 - 430) / 2 = 340
  // down.
  const Point centred{(1920 - kW) / 2, 30 + (1050 - kH) / 2};
  const Case cases[] = {
      {"inside the one monitor", {1300, 500, kW, kH}, {kLeft}, {1300, 500}},
      {"on the second monitor", {2500, 100, kW, kH}, {kLeft, kRight}, {2500, 100}},
      {"across the seam of two monitors", {1700, 100, kW, kH}, {kLeft, kRight}, {1700, 100}},
      {"its left 64 pixels at the right edge", {1920 - 64, 200, kW, kH}, {kLeft}, {1920 - 64, 200}},
      {"its top 64 pixels at the bottom edge", {200, 1080 - 64, kW, kH}, {kLeft}, {200, 1080 - 64}},
      {"on a monitor that was unplugged", {2500, 100, kW, kH}, {kLeft}, centred},
      {"only a sliver at the right edge", {1920 - 20, 200, kW, kH}, {kLeft}, centred},
      {"above the screen", {300, -kH - 5, kW, kH}, {kLeft}, centred},
      {"far off every monitor", {-5000, -5000, kW, kH}, {kLeft, kRight}, centred},
      {"with no monitor reported", {100, 100, kW, kH}, {}, centred},
  };
  for (const Case& c : cases) EXPECT_EQ(place_again(c.frame, c.monitors, kLeftWork), c.expected) << c.what;
}

TEST(PlaceAgain, AWindowLargerThanTheWorkAreaKeepsItsCornerOnIt) {
  // 2500 × 1200 exceeds the 1920 × 1050 work area both ways, so both halves clamp to 0 and the
  // corner lands at the work area's origin, 0, 30.
  EXPECT_EQ(place_again({5000, 5000, 2500, 1200}, {kLeft}, kLeftWork), (Point{0, 30}));
  // A small window needs only what it has to be reachable.
  EXPECT_EQ(place_again({1870, 10, 40, 40}, {kLeft}, kLeftWork), (Point{1870, 10}));
  // With only a monitor at x 1920, the frame at x 1870 overlaps nothing, so the 40 × 40 window is
  // centred at 940, 535.
  EXPECT_EQ(place_again({1870, 10, 40, 40}, {kRight}, kLeftWork), (Point{(1920 - 40) / 2, 30 + (1050 - 40) / 2}));
}

}  // namespace
}  // namespace nivo::shell::gtk
