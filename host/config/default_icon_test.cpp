/*
 * Checks the embedded default icon's size and format, then samples its alpha and colour at chosen
 * pixels.
 */
#include "default_icon.h"

#include <gtest/gtest.h>

namespace nivo::config {
namespace {

TEST(DefaultWindowIcon, Is32By32EightBitRgba) {
  const shell::RgbaImage& icon = default_window_icon();
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 × 32 pixels at 4 bytes each gives 4096.
  EXPECT_EQ(icon.rgba.size(), 4096u);
}

TEST(DefaultWindowIcon, IsARoundMarkOnATransparentGround) {
  const shell::RgbaImage& icon = default_window_icon();
  // The byte offset of pixel (x, y) is (y * width + x) * 4, plus 3 for alpha; for example (16, 16)
  // gives (16*32+16)*4+3 = 2115.
  auto alpha = [&](int x, int y) { return icon.rgba[(std::size_t(y) * icon.width + x) * 4 + 3]; };
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
  EXPECT_EQ(alpha(16, 16), 255);
  // The disc's emerald shows between the ring and the rim at 3 o'clock.
  const std::uint8_t* p = &icon.rgba[(std::size_t(16) * icon.width + 29) * 4];
  EXPECT_EQ(p[3], 255);
  EXPECT_GT(p[1], p[0] + 80) << "green dominates red";
  EXPECT_GT(p[1], p[2]) << "green dominates blue";
}

}  // namespace
}  // namespace nivo::config
