/*
 * Parses semantic version text into a Version, writes a Version back as text, and orders two
 * Versions. parse_version splits off build metadata at the first '+' and then the pre-release at
 * the first '-' of what is left. It checks the three dot-separated core numbers with parse_number
 * and each identifier list with parse_identifiers, and it stops at the first problem with a
 * message that names it. compare_versions orders the core numbers first, then the pre-release
 * lists and then the build lists through compare_identifiers.
 */
#include "version.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace nivo::shell::updater {

namespace {

// True only for a non-empty run of ASCII digits, so the empty string never counts as a number.
bool all_digits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

Result<std::uint64_t> parse_number(const std::string& s, const char* part) {
  // An empty component reports the same message as empty input, as the middle part of "1..3" does.
  if (s.empty()) return Result<std::uint64_t>::failure(std::string("empty string, expected a semver version"));
  if (!all_digits(s))
    return Result<std::uint64_t>::failure("unexpected character in " + std::string(part) + " version number: " + s);
  // A lone "0" passes, while "01" is refused.
  if (s.size() > 1 && s[0] == '0')
    return Result<std::uint64_t>::failure("invalid leading zero in " + std::string(part) + " version number");
  std::uint64_t n = 0;
  // The digit checks above leave overflow as the only failure here: "99999999999999999999" is out
  // of range for a uint64.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size())
    return Result<std::uint64_t>::failure("value of " + std::string(part) + " version number exceeds u64::MAX");
  return n;
}

// Always yields at least one piece: "" gives {""} and "a." gives {"a", ""}, so empty segments
// reach the callers' checks.
std::vector<std::string> split_dots(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = s.find('.', start);
    // When no dot is left, dot - start is huge, so substr takes the rest of the string.
    out.push_back(s.substr(start, dot - start));
    if (dot == std::string::npos) return out;
    start = dot + 1;
  }
}

// numeric_rule refuses leading zeros in all-digit identifiers; the pre-release passes true and
// build metadata passes false.
Result<std::vector<std::string>> parse_identifiers(const std::string& s, const char* part, bool numeric_rule) {
  auto ids = split_dots(s);
  for (const auto& id : ids) {
    if (id.empty())
      return Result<std::vector<std::string>>::failure("empty identifier segment in " + std::string(part));
    for (unsigned char c : id)
      if (!std::isalnum(c) && c != '-')
        return Result<std::vector<std::string>>::failure("unexpected character '" + std::string(1, char(c)) + "' in " +
                                                         part);
    // Only all-digit identifiers are held to the rule: "0", "0a" and "0-1" pass, but "01" does
    // not.
    if (numeric_rule && id.size() > 1 && id[0] == '0' && all_digits(id))
      return Result<std::vector<std::string>>::failure("invalid leading zero in " + std::string(part) + " identifier");
  }
  return ids;
}

// Identifiers compare numerically when both are numbers, numbers before
// words, words by their bytes; a shorter list that is a prefix comes first.
int compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const bool an = all_digits(a[i]), bn = all_digits(b[i]);
    if (an && bn) {
      // With no leading zeros, a longer digit string is the larger number, so nothing is converted
      // and nothing can overflow: "10" beats "9" on length alone.
      if (a[i].size() != b[i].size()) return a[i].size() < b[i].size() ? -1 : 1;
      if (int c = a[i].compare(b[i])) return c < 0 ? -1 : 1;
    } else if (an != bn) {
      return an ? -1 : 1;
    } else if (int c = a[i].compare(b[i])) {
      return c < 0 ? -1 : 1;
    }
  }
  // Every shared position is equal here, so the shorter list is older: "alpha" comes before
  // "alpha.1".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

std::string Version::text() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  auto join = [&](char sep, const std::vector<std::string>& ids) {
    // sep goes before the first identifier and '.' between the rest; an empty list adds nothing,
    // so "1.0.0-rc.1+linux.7" is written back as it was parsed.
    for (std::size_t i = 0; i < ids.size(); ++i) s += (i == 0 ? sep : '.') + ids[i];
  };
  join('-', pre);
  join('+', build);
  return s;
}

Result<Version> parse_version(const std::string& text) {
  std::string core = text;
  std::string build_text, pre_text;
  bool has_build = false, has_pre = false;
  // '+' is split off first, so a '-' inside build metadata stays there; the first '-' of the rest
  // starts the pre-release, so "1.0.0-rc-1" has the single identifier "rc-1".
  if (auto plus = core.find('+'); plus != std::string::npos) {
    build_text = core.substr(plus + 1);
    core.resize(plus);
    has_build = true;
  }
  if (auto dash = core.find('-'); dash != std::string::npos) {
    pre_text = core.substr(dash + 1);
    core.resize(dash);
    has_pre = true;
  }
  auto parts = split_dots(core);
  // Checked after splitting, because "" still splits into one empty part.
  if (text.empty()) return Result<Version>::failure("empty string, expected a semver version");
  if (parts.size() != 3)
    return Result<Version>::failure("unexpected end of input while parsing " +
                                    std::string(parts.size() < 3 ? "a version" : "build metadata") + ": " + text);
  Version v;
  const char* names[] = {"major", "minor", "patch"};
  std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
  // The fields are filled in order and the first bad one ends the parse, so "1.x.y" reports only
  // the minor number.
  for (int i = 0; i < 3; ++i) {
    auto n = parse_number(parts[i], names[i]);
    if (!n.ok()) return Result<Version>::failure(n.error());
    *fields[i] = n.value();
  }
  // A trailing "-" with nothing after it still sets has_pre, so it fails on an empty segment
  // instead of being ignored.
  if (has_pre) {
    auto ids = parse_identifiers(pre_text, "pre-release", true);
    if (!ids.ok()) return Result<Version>::failure(ids.error());
    v.pre = std::move(ids.value());
  }
  if (has_build) {
    auto ids = parse_identifiers(build_text, "build metadata", false);
    if (!ids.ok()) return Result<Version>::failure(ids.error());
    v.build = std::move(ids.value());
  }
  return v;
}

int compare_versions(const Version& a, const Version& b) {
  auto cmp = [](std::uint64_t x, std::uint64_t y) { return x < y ? -1 : (x > y ? 1 : 0); };
  if (int c = cmp(a.major, b.major)) return c;
  if (int c = cmp(a.minor, b.minor)) return c;
  if (int c = cmp(a.patch, b.patch)) return c;
  // A release outranks every pre-release of the same core: 1.0.0 is newer than 1.0.0-rc.1.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;
  if (int c = compare_identifiers(a.pre, b.pre)) return c;
  // Build metadata decides last, so only identical texts compare equal: "1.0.0+1" is newer than
  // "1.0.0".
  return compare_identifiers(a.build, b.build);
}

}  // namespace nivo::shell::updater
