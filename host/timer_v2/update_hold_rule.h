#pragma once
// Which "timer_v2://update" a page whose window is hidden may skip.
#include <string>

namespace nivo::timer_v2 {

// True when the update `next` (payload JSON) leaves the page as it would
// have been after `previous` and then `next`: both are ticks of the same
// running countdown, which the page copies field by field, the newest
// winning. A status change, a new length (which starts the page's fresh
// look at the host) and anything unreadable never replace.
bool update_may_replace(const std::string& previous, const std::string& next);

}  // namespace nivo::timer_v2
