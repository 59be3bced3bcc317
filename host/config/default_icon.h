#pragma once
// The default window icon, decoded at build time from icons/32x32.png by
// tools/embed_icon (the definition is generated). It is also the tray image.
#include "shell/platform/tray.h"

namespace nivo::config {

// 32 × 32, 8-bit RGBA, rows top to bottom.
const shell::RgbaImage& default_window_icon();

}  // namespace nivo::config
