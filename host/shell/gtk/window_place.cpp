/*
 * Decides where a re-shown window goes. place_again keeps the old corner when any monitor passes
 * shows_enough; otherwise it centres the window on the current work area.
 */
#include "window_place.h"

#include <algorithm>

namespace nivo::shell::gtk {

namespace {

bool shows_enough(const Rect& monitor, const Rect& frame) {
  const int left = std::max(monitor.x, frame.x);
  const int right = std::min(monitor.x + monitor.width, frame.x + frame.width);
  const int top = std::max(monitor.y, frame.y);
  const int bottom = std::min(monitor.y + monitor.height, frame.y + frame.height);
  // A non-overlap gives a negative span, which fails. For example, a 450-wide frame at x 1900 on a
  // 1920-wide monitor overlaps only 20 pixels, which is less than 64.
  return right - left >= std::min(kReachable, frame.width) && bottom - top >= std::min(kReachable, frame.height);
}

}  // namespace

Point place_again(const Rect& frame, const std::vector<Rect>& monitors, const Rect& current) {
  if (std::any_of(monitors.begin(), monitors.end(), [&](const Rect& m) { return shows_enough(m, frame); }))
    return {frame.x, frame.y};
  // A window larger than the work area keeps its top left corner on it.
  return {current.x + std::max(0, (current.width - frame.width) / 2),
          current.y + std::max(0, (current.height - frame.height) / 2)};
}

}  // namespace nivo::shell::gtk
