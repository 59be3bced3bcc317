#pragma once
// The one way to read JSON that comes from outside the program (a file on
// disk, a server's answer, a message from the page). Such text may be built
// to hurt: nesting deep enough to overflow the stack of anything that walks
// it, objects with so many members that ordered insertion turns quadratic,
// or simply too many bytes. Everything here is bounded and linear.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error.h"
#include "json.h"

namespace nivo {

struct JsonLimits {
  std::size_t max_bytes;
  // Far above any honest input, far below what recursion over a value
  // (copy, compare, dump) can survive.
  std::size_t max_depth = 64;
};

inline constexpr std::size_t kMiB = std::size_t(1) << 20;
// The settings file holds a theme and a nickname; the release manifest a
// version, notes and two addresses; a page call a few arguments.
inline constexpr JsonLimits kSettingsFileLimits{1 * kMiB};
inline constexpr JsonLimits kManifestLimits{1 * kMiB};
inline constexpr JsonLimits kPageMessageLimits{4 * kMiB};

// Parses `text` within `limits`. Objects keep their members in the order
// written; a repeated key keeps its first place and its last value. A
// UTF-16 escape of a lone surrogate ("\ud83d" with no partner) reads as
// U+FFFD, as browsers do when they meet one: JSON.stringify writes such
// escapes for strings that hold half a character. Fails with a short text
// ("nested deeper than 64 levels", "larger than 1 MiB", the syntax error).
Result<Json> parse_outside_json(std::string_view text, const JsonLimits& limits);

// The scalar value of the member `key` of the top-level object of `text`,
// when it can be read before anything goes wrong in the text; nothing
// otherwise. Reads only as far as that member.
std::optional<Json> leading_member(std::string_view text, std::string_view key, const JsonLimits& limits);

// Puts each member of `from` into the object `into`: a key `into` has keeps
// its place and takes the new value, a new key goes at the end in `from`'s
// order. Linear in the two sizes, where member-by-member insertion is not.
void merge_members(Json& into, Json from);

// "256 MiB", "512 KiB", "100 bytes": a limit as the error texts say it.
std::string size_text(std::uint64_t bytes);

}  // namespace nivo
