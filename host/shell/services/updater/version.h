#pragma once
// Semantic versions as the release manifest and the program state them:
// MAJOR.MINOR.PATCH, an optional pre-release after "-" and optional build
// metadata after "+".
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"

namespace nivo::shell::updater {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;    // dot-separated identifiers; empty: a release
  std::vector<std::string> build;  // dot-separated identifiers; empty: none

  std::string text() const;
};

// Parses `text` exactly; the failure names what is wrong and where.
Result<Version> parse_version(const std::string& text);

// Negative, zero or positive as `a` is older than, equal to or newer than
// `b`. A pre-release is older than its release; build metadata orders like
// a pre-release (none before some), so only equal texts compare equal.
int compare_versions(const Version& a, const Version& b);

}  // namespace nivo::shell::updater
