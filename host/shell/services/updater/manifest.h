#pragma once
// The release manifest that the endpoint answers with.
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "version.h"

namespace nivo::shell::updater {

// NOLINTNEXTLINE(bugprone-exception-escape): a null Json is built without allocating
struct Release {
  Version version;
  std::string version_text;  // as sent, leading "v"s removed
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;        // of the archive for this platform
  std::string signature;  // Base64 of the minisign signature file
  Json raw;               // the manifest as received
};

// Reads `manifest` for the platform `target` ("linux-x86_64"). Fails with
// the text the page and the log see.
Result<Release> parse_manifest(const Json& manifest, const std::string& target);
// The endpoint's answer as JSON, read within the manifest's limits (size,
// nesting); fails with "the updater response is not valid JSON: " and why.
Result<Json> read_manifest_json(std::string_view body);

// Checks an RFC 3339 date-time ("2026-01-02T03:04:05.6Z", "...+02:00").
Status check_rfc3339(const std::string& text);

}  // namespace nivo::shell::updater
