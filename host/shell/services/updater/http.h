#pragma once
// HTTP GET for the updater, over libcurl.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace nivo::shell::updater {

struct HttpRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // name, value
  std::optional<std::uint64_t> timeout_ms;                   // none: wait as long as it takes
  std::string proxy;
  std::string user_agent;
  std::string ca_file;  // empty: the system's certificate store
  bool allow_http = false;
  // Asked about once a second and with every piece: false ends the
  // transfer with an error, even one that has stalled.
  std::function<bool()> keep_going;
};

struct HttpResponse {
  long status = 0;
  std::string reason;
  std::optional<std::uint64_t> content_length;  // as announced; none when absent or malformed
  std::string body;
};

// Called for each piece of the body as it arrives, with the response's
// status and headers (`head.body` is not filled in yet); the piece is kept
// in the final response's body as well.
using OnChunk = std::function<void(const HttpResponse& head, std::string_view piece)>;

// Fails only on a transport error; any HTTP status is a response.
Result<HttpResponse> http_get(const HttpRequest& request, const OnChunk& on_chunk = {});

// The function the updater fetches through; a seam for its unit tests.
using HttpGet = std::function<Result<HttpResponse>(const HttpRequest&, const OnChunk&)>;

// "Content-Length" as an unsigned decimal number, or none.
std::optional<std::uint64_t> parse_content_length(std::string_view value);

}  // namespace nivo::shell::updater
