#pragma once
// HTTP GET for the updater, over libcurl.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace nivo::shell::updater {

// A transfer that moves fewer than `min_bytes_per_second` on average over
// `window` has stalled and ends with an error: a server that sends a byte
// now and then must not hold the updater for ever.
inline constexpr std::chrono::seconds kStallWindow{30};
struct StallLimit {
  std::chrono::milliseconds window = kStallWindow;
  std::uint64_t min_bytes_per_second = 16;
};

struct HttpRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // name, value
  std::optional<std::uint64_t> timeout_ms;                   // none: wait as long as it takes
  std::string proxy;
  std::string user_agent;
  std::string ca_file;  // empty: the system's certificate store
  bool allow_http = false;
  // Asked about once a second and with every piece: false ends the
  // transfer with kCancelledError, even one that has stalled.
  std::function<bool()> keep_going;
  // The most the body may hold: a larger Content-Length fails before the
  // first piece, a longer body as soon as it passes the limit. Only for
  // statuses from 200 to 299; error pages are cut off at the limit.
  std::optional<std::uint64_t> max_body;
  // How the body is named in the error texts ("the update archive").
  std::string body_name = "the response";
  // False: the body goes only to the pieces' callback, not the response.
  bool keep_body = true;
  std::optional<StallLimit> stall = StallLimit{};
};

inline constexpr const char* kCancelledError = "the download was cancelled";

struct HttpResponse {
  long status = 0;
  std::string reason;
  std::optional<std::uint64_t> content_length;  // as announced; none when absent or malformed
  std::string body;
};

// Called for each piece of the body as it arrives, with the response's
// status and headers (`head.body` is not filled in yet); the piece is kept
// in the final response's body as well unless the request says otherwise.
// A failure ends the transfer with its text.
using OnChunk = std::function<Status(const HttpResponse& head, std::string_view piece)>;

// Fails only on a transport error; any HTTP status is a response.
Result<HttpResponse> http_get(const HttpRequest& request, const OnChunk& on_chunk = {});

// The function the updater fetches through; a seam for its unit tests.
using HttpGet = std::function<Result<HttpResponse>(const HttpRequest&, const OnChunk&)>;

// "Content-Length" as an unsigned decimal number, or none.
std::optional<std::uint64_t> parse_content_length(std::string_view value);

// Watches a transfer's byte count over time; see StallLimit.
class StallWatch {
 public:
  explicit StallWatch(StallLimit limit) : limit_(limit) {}
  // True once the bytes seen in the last full window fall short.
  bool stalled(std::chrono::steady_clock::time_point now, std::uint64_t bytes);
  std::string error_text(const std::string& body_name) const;

 private:
  StallLimit limit_;
  std::optional<std::chrono::steady_clock::time_point> since_;
  std::uint64_t bytes_at_since_ = 0;
};

}  // namespace nivo::shell::updater
