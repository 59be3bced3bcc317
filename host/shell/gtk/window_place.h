#pragma once
// Where a window that was hidden goes when it is shown again: back to its
// old place, unless no monitor shows enough of it there any more (one was
// unplugged, the screen shrank), in which case it is centred on the
// monitor the user is at. Plain geometry, no GTK.
#include <vector>

namespace nivo::shell::gtk {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// How much of a window a monitor must show for the user to reach it (its
// title bar, say): this many pixels each way, or the whole window if smaller.
inline constexpr int kReachable = 64;

// `frame`: the window with its frame where it was hidden, in root
// coordinates. `monitors`: every monitor's area now. `current`: the work
// area of the monitor the user is at. Returns the frame's new top-left.
Point place_again(const Rect& frame, const std::vector<Rect>& monitors, const Rect& current);

}  // namespace nivo::shell::gtk
