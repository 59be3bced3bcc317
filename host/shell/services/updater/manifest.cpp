/*
 * Turns the update endpoint's answer into a Release: read_manifest_json parses the body within
 * kManifestLimits, then parse_manifest checks fields in a fixed order and stops at the first
 * fault, whose text becomes the error. The version comes from `version`, or else `name`; a
 * `platforms` map, when present, alone supplies url and signature for the target, otherwise the
 * top-level ones are used. check_rfc3339 checks pub_date by hand, position by position.
 */
#include "manifest.h"

#include <cctype>

#include "base/outside_json.h"

namespace nivo::shell::updater {

namespace {

// Optional string member: absent or null is nothing; another type is an error.
Result<std::optional<std::string>> optional_string(const Json& object, const char* key) {
  auto it = object.find(key);
  // A null member counts as absent, so `"notes": null` gives no notes rather than an error.
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string())
    return Result<std::optional<std::string>>::failure(std::string("invalid type for `") + key +
                                                       "`: expected a string");
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

Status check_rfc3339(const std::string& t) {
  // date "T" time, the time with optional fraction, then "Z" or an offset.
  auto digits = [&](std::size_t at, std::size_t n) {
    // Bounds come first, so a short string fails here instead of being read past its end.
    if (at + n > t.size()) return false;
    for (std::size_t i = at; i < at + n; ++i)
      if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    return true;
  };
  // Only ever called on ranges that digits has already accepted, so stoi sees plain decimal digits
  // and cannot throw.
  auto num = [&](std::size_t at, std::size_t n) { return std::stoi(t.substr(at, n)); };
  auto fail = [&](const std::string& why) { return Status::failure(why); };
  if (!digits(0, 4) || t.size() < 10 || t[4] != '-' || !digits(5, 2) || t[7] != '-' || !digits(8, 2))
    return fail("the date is not in the form YYYY-MM-DD");
  if (t.size() < 19) return fail("the time is missing or incomplete");
  if (t[10] != 'T' && t[10] != 't' && t[10] != ' ') return fail("expected \"T\" between the date and the time");
  if (!digits(11, 2) || t[13] != ':' || !digits(14, 2) || t[16] != ':' || !digits(17, 2))
    return fail("the time is not in the form hh:mm:ss");
  const int year = num(0, 4), month = num(5, 2), day = num(8, 2);
  // February gets 29 days here; the leap test then refuses the 29th in common years, so 2026-02-29
  // fails and 2024-02-29 passes.
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return fail("the month is out of range");
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day < 1 || day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return fail("the day is out of range");
  // Seconds up to 60, to admit a leap second.
  if (num(11, 2) > 23 || num(14, 2) > 59 || num(17, 2) > 60) return fail("the time is out of range");
  std::size_t at = 19;
  // The fraction may have any number of digits, but a point with none after it fails.
  if (at < t.size() && t[at] == '.') {
    const std::size_t start = ++at;
    while (at < t.size() && std::isdigit(static_cast<unsigned char>(t[at]))) ++at;
    if (at == start) return fail("expected digits after the decimal point");
  }
  if (at < t.size() && (t[at] == 'Z' || t[at] == 'z')) {
    ++at;
  } else if (at < t.size() && (t[at] == '+' || t[at] == '-')) {
    // The at + 3 test keeps t[at + 3] in range for an offset cut short, such as a bare "+02".
    if (!digits(at + 1, 2) || at + 3 >= t.size() || t[at + 3] != ':' || !digits(at + 4, 2))
      return fail("the offset is not in the form +hh:mm");
    if (num(at + 1, 2) > 23 || num(at + 4, 2) > 59) return fail("the offset is out of range");
    at += 6;
  } else {
    return fail("expected \"Z\" or an offset after the time");
  }
  // Anything left over, such as a second offset after "Z", is refused rather than ignored.
  if (at != t.size()) return fail("trailing input after the date-time");
  return Status::success();
}

Result<Release> parse_manifest(const Json& manifest, const std::string& target) {
  using R = Result<Release>;
  if (!manifest.is_object()) return R::failure("the updater response is not a JSON object");
  Release r;
  r.raw = manifest;

  auto version = manifest.find("version");
  // `name` is read only when `version` is absent; with both present, `version` wins.
  if (version == manifest.end()) version = manifest.find("name");
  if (version == manifest.end()) return R::failure("missing field `version`");
  if (!version->is_string()) return R::failure("invalid type for `version`: expected a string");
  r.version_text = version->get<std::string>();
  // Strips every leading "v": "vv1.2.0" becomes "1.2.0"; a text of only "v"s becomes empty and
  // parse_version judges it.
  r.version_text.erase(0, r.version_text.find_first_not_of('v'));
  auto parsed = parse_version(r.version_text);
  if (!parsed.ok()) return R::failure(parsed.error());
  r.version = std::move(parsed.value());

  auto notes = optional_string(manifest, "notes");
  if (!notes.ok()) return R::failure(notes.error());
  r.notes = notes.value();
  auto date = optional_string(manifest, "pub_date");
  if (!date.ok()) return R::failure(date.error());
  if (date.value()) {
    // The date is checked for its form and then stored as sent, never converted.
    if (Status s = check_rfc3339(*date.value()); !s.ok())
      return R::failure("invalid value for `pub_date`: " + s.error());
    r.pub_date = date.value();
  }

  auto platforms = manifest.find("platforms");
  // A null `platforms` counts as absent, so the top-level url and signature are used.
  if (platforms != manifest.end() && !platforms->is_null()) {
    if (!platforms->is_object()) return R::failure("invalid type for `platforms`: expected a map");
    auto entry = platforms->find(target);
    if (entry == platforms->end())
      return R::failure("the platform `" + target + "` was not found on the response `platforms` object");
    for (const char* key : {"url", "signature"}) {
      // An entry that is not an object yields end(), so it fails with the same text as an object
      // lacking the key.
      auto it = entry->is_object() ? entry->find(key) : entry->end();
      if (it == entry->end() || !it->is_string())
        return R::failure(std::string("the `") + key + "` field of the platform `" + target +
                          "` was not set on the updater response");
    }
    r.url = entry->at("url").get<std::string>();
    r.signature = entry->at("signature").get<std::string>();
    // Top-level url and signature are ignored once a platform entry is found.
    return r;
  }
  for (const char* key : {"url", "signature"}) {
    auto it = manifest.find(key);
    if (it == manifest.end() || !it->is_string())
      return R::failure(std::string("the `") + key + "` field was not set on the updater response");
  }
  r.url = manifest.at("url").get<std::string>();
  r.signature = manifest.at("signature").get<std::string>();
  return r;
}

Result<Json> read_manifest_json(std::string_view body) {
  Result<Json> manifest = parse_outside_json(body, kManifestLimits);
  // The parser's own reason follows the fixed prefix, so depth, size and encoding faults stay
  // distinguishable.
  if (!manifest.ok()) return Result<Json>::failure("the updater response is not valid JSON: " + manifest.error());
  return manifest;
}

}  // namespace nivo::shell::updater
