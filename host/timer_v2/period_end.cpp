/*
 * Maps the page's mode text to a PeriodKind; any other text yields none.
 */
#include "period_end.h"

namespace nivo::timer_v2 {

std::optional<PeriodKind> period_kind_from(std::string_view text) {
  if (text == "focus") return PeriodKind::Focus;
  if (text == "rest") return PeriodKind::Rest;
  return std::nullopt;
}

}  // namespace nivo::timer_v2
