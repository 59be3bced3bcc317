#pragma once
// What kind of period a countdown is, and how the program hears that one
// has ended. The page says which kind it starts; the engine only carries it
// to the end, where the program words its notice from it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace nivo::timer_v2 {

enum class PeriodKind : std::uint8_t { Focus, Rest };

// "focus" or "rest"; nothing for any other text.
std::optional<PeriodKind> period_kind_from(std::string_view text);

struct CompletedPeriod {
  std::uint64_t minutes = 0;
  PeriodKind kind = PeriodKind::Focus;

  bool operator==(const CompletedPeriod&) const = default;
};

// Managed by the program. The engine calls it as a countdown completes,
// before the page hears of it. Any thread; never waits and never fails to
// its caller.
struct PeriodEnd {
  std::function<void(const CompletedPeriod& period)> notify;
};

}  // namespace nivo::timer_v2
