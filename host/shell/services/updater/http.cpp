/*
 * Runs one HTTP GET through libcurl and enforces the request's limits from inside its callbacks.
 * http_get configures the handle and points the header, body and progress callbacks at one
 * Transfer. on_header_line tracks each response's Content-Length and checks it at the end of the
 * headers. on_body counts, keeps and forwards the pieces, and on_progress checks cancellation and
 * stalls. A callback that stops the transfer first stores its reason in Transfer::ended, and
 * http_get reads that before curl's result code, so the caller sees the reason rather than curl's
 * abort.
 */
#include "http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <mutex>
#include "base/outside_json.h"

namespace nivo::shell::updater {

namespace {

// Shared by every callback of one http_get call through curl's user pointer, and lives on that
// call's stack.
struct Transfer {
  CURL* curl = nullptr;
  const HttpRequest* request = nullptr;
  // Filled as the transfer goes: the status from curl, the reason and Content-Length from header
  // lines; the kept body is moved in only at the end.
  HttpResponse head;
  std::string body;
  std::uint64_t received = 0;  // of the current response's body
  const OnChunk* on_chunk = nullptr;
  // Present only when the request asks for stall checks; keeps its window across progress calls.
  std::optional<StallWatch> stall;
  // Set by a callback that ends the transfer; the reason it fails with.
  std::optional<Error> ended;
};

bool success_status(long status) { return status >= 200 && status <= 299; }

std::string too_large_text(const HttpRequest& r) { return r.body_name + " is larger than " + size_text(*r.max_body); }

std::string trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A successful response whose announced length is over the limit: it fails
// before the body, however slowly the body would come.
bool too_large_announced(Transfer& t) {
  const HttpRequest& r = *t.request;
  // With no limit, no announced length, or a length within the limit, the decision is left to
  // on_body.
  if (!r.max_body || !t.head.content_length || *t.head.content_length <= *r.max_body) return false;
  // The status is not taken from the header lines, so it is read from curl here.
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.head.status);
  if (!success_status(t.head.status)) return false;
  t.ended = too_large_text(r);
  return true;
}

// Each header line; a status line starts a new response (after a redirect).
std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    // Each response after a redirect announces its own length, so the previous response's length
    // and byte count must not carry over.
    t->head.content_length.reset();
    t->received = 0;
    const auto first = line.find(' ');
    const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    // From "HTTP/1.1 404 Not Found\r\n" the trimmed text after the second space gives "Not Found";
    // a line with fewer than two spaces gives an empty reason.
    t->head.reason = second == std::string_view::npos ? "" : trim(line.substr(second + 1));
    return line.size();
  }
  const auto colon = line.find(':');
  if (colon != std::string_view::npos && iequals(trim(line.substr(0, colon)), "content-length"))
    t->head.content_length = parse_content_length(trim(line.substr(colon + 1)));
  // A blank line ends a response's headers; returning 0 there makes curl abort before any body is
  // read.
  if (trim(line).empty() && too_large_announced(*t)) return 0;  // the end of the headers
  return line.size();
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::string_view piece(data, size * count);
  if (piece.empty()) return 0;
  curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &t->head.status);
  const HttpRequest& r = *t->request;
  if (r.max_body) {
    // An error page is only cut short.
    const bool over = t->received + piece.size() > *r.max_body;
    // With a limit of 65536 and 65000 bytes received, a 1024-byte piece makes 66024 and is over.
    // The piece that crosses the limit is never counted, kept or passed on.
    if (success_status(t->head.status) && over) {
      t->ended = too_large_text(r);
      return 0;
    }
    if (over) {
      // The error response keeps what arrived before the crossing piece, and the empty reason
      // tells http_get to return it as an answer.
      t->head.body = std::move(t->body);
      t->ended = Error();  // an empty reason: the response so far is the answer
      return 0;
    }
  }
  t->received += piece.size();
  if (r.keep_body) {
    // One allocation of the announced size rather than doubling growth,
    // which would briefly hold twice the body.
    if (t->body.empty() && t->head.content_length && (!r.max_body || *t->head.content_length <= *r.max_body))
      t->body.reserve(*t->head.content_length);
    t->body.append(piece);
  }
  // The default OnChunk is an empty function and is skipped.
  if (*t->on_chunk) {
    if (Status s = (*t->on_chunk)(t->head, piece); !s.ok()) {
      t->ended = s.error();
      return 0;
    }
  }
  return piece.size();
}

// Called about once a second even while nothing arrives, and with every piece.
int on_progress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  const auto& keep_going = t->request->keep_going;
  if (keep_going && !keep_going()) {
    // A nonzero return makes curl abort; ended is set first so http_get reports the cancellation
    // rather than the abort.
    t->ended = kCancelledError;
    return 1;
  }
  // downloaded is curl's running total for the transfer, which StallWatch compares with the total
  // at its window's start.
  if (t->stall && t->stall->stalled(std::chrono::steady_clock::now(), std::uint64_t(downloaded))) {
    t->ended = t->stall->error_text(t->request->body_name);
    return 1;
  }
  return 0;
}

void ensure_global_init() {
  static std::once_flag once;
  // call_once runs curl_global_init exactly once, even when several threads call http_get at the
  // same time.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlCloser {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListCloser {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
  std::uint64_t n = 0;
  if (value.empty()) return std::nullopt;
  // from_chars takes no sign or spaces, and the end check rejects trailing text. So "12" gives 12,
  // while "12abc", "-1" and a number past the uint64 range all give none.
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return n;
}

bool StallWatch::stalled(std::chrono::steady_clock::time_point now, std::uint64_t bytes) {
  // With the defaults, 16 bytes a second over 30000 ms needs 480 bytes a window. The floor of 1
  // keeps a rate that rounds to zero from counting no progress as enough.
  const std::uint64_t needed = limit_.min_bytes_per_second * std::uint64_t(limit_.window.count()) / 1000;
  // The first call, or enough bytes since the window began, starts a new window at now. Otherwise
  // the window runs on and stalls once it is a full window old.
  if (!since_ || bytes - bytes_at_since_ >= std::max<std::uint64_t>(needed, 1)) {
    since_ = now;
    bytes_at_since_ = bytes;
    return false;
  }
  return now - *since_ >= limit_.window;
}

std::string StallWatch::error_text(const std::string& body_name) const {
  // Rounded up, so a window of 1500 ms reads as 2 s.
  const auto seconds = (limit_.window.count() + 999) / 1000;
  return body_name + " stopped arriving: fewer than " + std::to_string(limit_.min_bytes_per_second) +
         " bytes a second for " + std::to_string(seconds) + " s";
}

Result<HttpResponse> http_get(const HttpRequest& request, const OnChunk& on_chunk) {
  ensure_global_init();
  std::unique_ptr<CURL, CurlCloser> curl(curl_easy_init());
  if (!curl) return Result<HttpResponse>::failure("the HTTP client could not start");
  CURL* c = curl.get();
  Transfer t;
  t.curl = c;
  t.request = &request;
  t.on_chunk = &on_chunk;
  if (request.stall) t.stall.emplace(*request.stall);

  std::unique_ptr<curl_slist, ListCloser> list;
  // curl_slist_append returns the list's head, and reset takes ownership of it back after release.
  auto add = [&](const std::string& line) { list.reset(curl_slist_append(list.release(), line.c_str())); };
  bool has_user_agent = false;
  for (const auto& [name, value] : request.headers) {
    std::string line = name;
    line += ": ";
    line += value;
    add(line);
    if (iequals(name, "user-agent")) has_user_agent = true;
  }
  // A caller's own User-Agent header, written in any letter case, takes precedence over
  // request.user_agent.
  if (!has_user_agent && !request.user_agent.empty()) add("User-Agent: " + request.user_agent);

  // Only the web's own schemes: an address from the manifest must not
  // reach local files or other protocols.
  const char* protocols = request.allow_http ? "https,http" : "https";
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
  // Keeps curl from raising signals for its timeouts in a program with other threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  if (request.timeout_ms) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(*request.timeout_ms));
  if (!request.proxy.empty()) curl_easy_setopt(c, CURLOPT_PROXY, request.proxy.c_str());
  if (!request.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.ca_file.c_str());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header_line);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  // Progress calls are only turned on when cancellation or stall checks will use them.
  if (request.keep_going || request.stall) {
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  }

  const CURLcode rc = curl_easy_perform(c);
  // An empty reason means an error page was cut at the limit; on_body already moved the part
  // received into head.body.
  if (t.ended && !t.ended->empty()) return Result<HttpResponse>::failure(*t.ended);
  if (t.ended) return std::move(t.head);  // an error page cut short at the limit
  if (rc != CURLE_OK)
    return Result<HttpResponse>::failure(std::string("error sending request: ") + curl_easy_strerror(rc));
  // Read again here because on_body reads the status only when a body piece arrives.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.head.status);
  t.head.body = std::move(t.body);
  return std::move(t.head);
}

}  // namespace nivo::shell::updater
