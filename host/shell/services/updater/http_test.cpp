/*
 * Checks http_get's limits against a real socket. RawServer listens on a kernel-chosen loopback
 * port, and on a background thread it answers each connection in turn by running a case's respond
 * function with a send callback and a stop flag. That lets a server announce a huge length, stream
 * without end, trickle, or say nothing. request_to aims a request at the server with a 64 KiB body
 * limit. Each case then checks the error text, how much reached the callback, or how long the
 * transfer took. The last two tests check StallWatch against fixed clock times and size_text
 * against sample sizes.
 */
#include "http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include "base/outside_json.h"

namespace nivo::shell::updater {
namespace {

using namespace std::chrono_literals;
constexpr std::uint64_t kLimit = std::uint64_t{64} * 1024;
using Clock = std::chrono::steady_clock;

// A plain-HTTP server on 127.0.0.1 that answers every request with what
// `respond` writes to the socket, so a test can send a body that never ends
// or trickles. (The limits sit below TLS, so plain HTTP shows them as well.)
class RawServer {
 public:
  // Writes to the client; false once the client has gone.
  using Send = std::function<bool(const std::string&)>;
  using Respond = std::function<void(const Send& send, const std::atomic<bool>& stopping)>;

  explicit RawServer(Respond respond) : respond_(std::move(respond)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The zeroed sin_port lets the kernel pick a free port; getsockname then reads which one.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(listen(listener_, 4), 0);
    socklen_t len = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~RawServer() {
    // stopping ends any respond loop still running; shutdown makes the blocked accept4 fail so
    // serve returns before join waits for the thread.
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/file"; }

 private:
  void serve() {
    while (!stopping_) {
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      std::string request;
      char buffer[4096];
      // Reads until the blank line that ends the request headers, or until the client stops
      // sending; the request itself is never examined.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, std::size_t(n));
      }
      respond_(
          [client](const std::string& data) {
            // MSG_NOSIGNAL makes a send to a departed client fail instead of raising SIGPIPE,
            // which is how the respond loops learn the client has gone.
            return send(client, data.data(), data.size(), MSG_NOSIGNAL) == ssize_t(data.size());
          },
          stopping_);
      // Each connection gets one response and is then closed.
      close(client);
    }
  }

  Respond respond_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

HttpRequest request_to(const RawServer& server) {
  HttpRequest r;
  r.url = server.url();
  r.allow_http = true;
  r.body_name = "the update archive";
  r.max_body = kLimit;
  return r;
}

// A body of 1 KiB pieces sent as fast as the client takes them, for ever.
void endless(const RawServer::Send& send, const std::atomic<bool>& stopping) {
  // No Content-Length is sent, so only the limit, a cancellation or the client leaving can end the
  // body.
  if (!send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
  const std::string piece(1024, 'x');
  while (!stopping && send(piece)) {
  }
}

TEST(HttpLimits, AnAnnouncedLengthOverTheLimitFailsBeforeTheBody) {
  std::atomic<bool> body_sent{false};
  RawServer server([&](const RawServer::Send& send, const std::atomic<bool>& stopping) {
    // 1073741824 is far over kLimit. The transfer must therefore end at the blank line after the
    // headers, while the server is still holding the body back for up to 5 s.
    send("HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n");
    // Holds the rest back: only the announced length can end the transfer.
    for (int i = 0; i < 500 && !stopping; ++i) std::this_thread::sleep_for(10ms);
    body_sent = true;
  });
  std::uint64_t kept = 0;
  const auto r = http_get(request_to(server), [&](const HttpResponse&, std::string_view piece) {
    kept += piece.size();
    return Status::success();
  });
  ASSERT_FALSE(r.ok());
  // size_text prints 65536 as "64 KiB".
  EXPECT_EQ(r.error(), "the update archive is larger than 64 KiB");
  EXPECT_EQ(kept, 0u);
  // body_sent is set only after the server's 5 s wait, so false shows the client returned before
  // then.
  EXPECT_FALSE(body_sent) << "the transfer ended before the server gave up";
}

TEST(HttpLimits, ABodyWithNoEndStopsAtTheLimit) {
  RawServer server(endless);
  // The limit must hold whether the body is kept or only passed to the callback.
  for (const bool keep_body : {true, false}) {
    HttpRequest request = request_to(server);
    request.keep_body = keep_body;
    std::uint64_t passed_on = 0;
    const auto r = http_get(request, [&](const HttpResponse&, std::string_view piece) {
      passed_on += piece.size();
      return Status::success();
    });
    ASSERT_FALSE(r.ok()) << keep_body;
    EXPECT_EQ(r.error(), "the update archive is larger than 64 KiB");
    // The piece that crosses the limit is never handed on, so at most kLimit bytes reach the
    // callback.
    EXPECT_LE(passed_on, kLimit);
  }
}

TEST(HttpLimits, AnErrorPageOverTheLimitIsCutShortAndStillAnswers) {
  RawServer server([](const RawServer::Send& send, const std::atomic<bool>& stopping) {
    if (!send("HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n")) return;
    const std::string piece(1024, 'x');
    while (!stopping && send(piece)) {
    }
  });
  // A 404 body over the limit is no error: the response comes back holding what arrived before the
  // limit.
  const auto r = http_get(request_to(server));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().status, 404);
  EXPECT_EQ(r.value().reason, "Not Found");
  EXPECT_LE(r.value().body.size(), kLimit);
}

TEST(HttpLimits, ABodyWithinTheLimitArrivesWhole) {
  // Exactly kLimit bytes: only a body that passes the limit fails, so one that merely reaches it
  // arrives whole.
  const std::string body(kLimit, 'y');
  RawServer server([&](const RawServer::Send& send, const std::atomic<bool>&) {
    send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  });
  const auto r = http_get(request_to(server));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().body, body);
  EXPECT_EQ(r.value().content_length, body.size());
}

TEST(HttpLimits, ATricklingBodyFailsOnceItStalls) {
  // One byte every 50 ms against a floor of 64 bytes a second.
  RawServer server([](const RawServer::Send& send, const std::atomic<bool>& stopping) {
    if (!send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n")) return;
    while (!stopping && send("z")) std::this_thread::sleep_for(50ms);
  });
  HttpRequest request = request_to(server);
  // One byte every 50 ms is about 20 bytes a second. That falls short of the 64 needed in a 1 s
  // window, so no window is ever restarted.
  request.stall = StallLimit{1000ms, 64};
  const auto began = Clock::now();
  const auto r = http_get(request);
  const auto took = Clock::now() - began;
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "the update archive stopped arriving: fewer than 64 bytes a second for 1 s");
  EXPECT_GE(took, 1000ms);
  // Progress checks come about once a second, so the stall can be seen some time after the window
  // ends.
  EXPECT_LT(took, 10s) << "a generous bound that turns a hang into a failure";
}

TEST(HttpLimits, AServerThatSaysNothingStallsToo) {
  RawServer server([](const RawServer::Send&, const std::atomic<bool>& stopping) {
    // Sends not even a status line for up to 10 s, so the stall window starts at zero bytes and
    // stays there.
    for (int i = 0; i < 1000 && !stopping; ++i) std::this_thread::sleep_for(10ms);
  });
  HttpRequest request = request_to(server);
  request.stall = StallLimit{1000ms, 16};
  const auto r = http_get(request);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "the update archive stopped arriving: fewer than 16 bytes a second for 1 s");
}

TEST(HttpLimits, KeepGoingFalseCancelsAndAPieceCanEndTheTransfer) {
  RawServer server(endless);
  HttpRequest request = request_to(server);
  request.max_body.reset();
  std::atomic<std::uint64_t> received{0};
  // keep_going turns false once 8 KiB have reached the callback. max_body was removed, so nothing
  // else would end the endless body.
  request.keep_going = [&] { return received < kLimit / 8; };
  const auto cancelled = http_get(request, [&](const HttpResponse&, std::string_view piece) {
    received += piece.size();
    return Status::success();
  });
  ASSERT_FALSE(cancelled.ok());
  EXPECT_EQ(cancelled.error(), kCancelledError);

  // Without keep_going, the failing callback alone ends the transfer, and its text becomes the
  // error.
  request.keep_going = nullptr;
  const auto refused = http_get(request, [](const HttpResponse&, std::string_view) {
    return Status::failure("cannot write the update archive: No space left on device");
  });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "cannot write the update archive: No space left on device");
}

TEST(StallWatch, CountsTheBytesOfEachWindow) {
  struct Step {
    int at_ms;
    std::uint64_t bytes;
    bool stalled;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"a quiet start stalls after one window", {{0, 0, false}, {999, 0, false}, {1000, 0, true}}},
      {"enough bytes start a new window", {{0, 0, false}, {900, 10, false}, {1800, 10, false}, {1900, 10, true}}},
      {"a trickle below the floor stalls", {{0, 0, false}, {500, 4, false}, {1000, 9, true}}},
      {"a steady flow never stalls", {{0, 0, false}, {600, 10, false}, {1200, 20, false}, {1800, 30, false}}},
  };
  // At 10 bytes a second over 1000 ms, a window needs 10 bytes. In the second case 10 bytes at 900
  // ms start a window there, so 1800 ms is still inside it and 1900 ms completes it with nothing
  // new. In the third case 9 bytes by 1000 ms never reach 10.
  for (const auto& c : cases) {
    StallWatch watch(StallLimit{1000ms, 10});
    // Only differences between times matter, so the clock's zero point serves as the start.
    const auto start = Clock::time_point{};
    for (const auto& step : c.steps)
      EXPECT_EQ(watch.stalled(start + std::chrono::milliseconds(step.at_ms), step.bytes), step.stalled)
          << c.name << " at " << step.at_ms << " ms";
  }
}

TEST(SizeText, SaysTheLimitPlainly) {
  EXPECT_EQ(size_text(std::uint64_t{256} << 20), "256 MiB");
  // Whole MiB and KiB amounts are named in that unit, while 100 stays in bytes.
  EXPECT_EQ(size_text(1 << 20), "1 MiB");
  EXPECT_EQ(size_text(kLimit), "64 KiB");
  EXPECT_EQ(size_text(100), "100 bytes");
}

}  // namespace
}  // namespace nivo::shell::updater
