// terrace-service's HTTP server under hostile or heavy clients: slow senders do not hold
// up others and are dropped at their deadline, oversized requests are refused early with
// bounded memory, range requests stay small, one connection serves many requests, and
// Stop() takes well under a second with connections open.
#include <gtest/gtest.h>
#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/service/content_files.h"
#include "apps/service/game_service.h"
#include "apps/service/penalty_routes.h"
#include "tests/support/temp_dir.h"

using namespace Terrace;
using namespace Terrace::Service;
using Clock = std::chrono::steady_clock;

namespace {

// A raw connection, for what an HTTP client library would not send.
class RawConnection {
 public:
  // A failed connect is recorded in connected_ instead of failing the test, because gtest's ASSERT
  // macros cannot be used in a constructor; a test that depends on the connection checks
  // Connected() or the result of Send().
  explicit RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The destructor closes fd_, so a copy would close the same descriptor a second time, possibly
  // after the system had given the number to another connection. No move is generated either,
  // which is why the tests keep these objects behind unique_ptr in their vectors.
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return connected_; }
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      // send() may take only part of the bytes, so the loop drops what was taken and offers the
      // rest. MSG_NOSIGNAL turns a write to a closed connection into an error return; a SIGPIPE
      // would end the whole test process, and these tests do write to connections the server has
      // dropped.
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // What arrives until the peer closes, `until` is seen, or the time is up.
  std::string Receive(std::chrono::milliseconds within, std::string_view until = {}) {
    std::string out;
    const auto end = Clock::now() + within;
    while (Clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      // The wait is worked out anew from the fixed end on each round, so a peer that trickles
      // bytes cannot stretch it. The lower bound of 1 matters when the clock passes the end
      // between the two readings: poll() takes a negative timeout as "wait for ever". A timeout or
      // an interrupted call just goes back to the check of the deadline.
      if (::poll(&p, 1, static_cast<int>(std::max<long long>(1, left))) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      // Zero is the end of the stream, a negative result a reset or another error; both count as
      // closed. What arrived before is still returned, so an answer followed by a close is not
      // lost.
      if (n <= 0) {
        closed_ = true;
        break;
      }
      out.append(buffer, static_cast<size_t>(n));
      // The search runs over everything received so far, since the marker may be split between two
      // reads. Bytes that came in the same read after the marker are returned as well.
      if (!until.empty() && out.find(until) != std::string::npos) break;
    }
    return out;
  }
  // Whether the server has closed the connection (reads end of stream or a reset).
  bool ClosedByPeer(std::chrono::milliseconds within) {
    // Without a marker Receive() drains whatever the server still sent, which is needed because
    // the end of the stream only shows after those bytes. closed_ stays set, so a close noticed by
    // an earlier Receive() counts too.
    Receive(within);
    return closed_;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
};

// Takes the kB figure from the VmRSS line; stoll skips the blanks before the number and stops at
// the unit. The service runs inside the test process, so the figure covers server and clients
// together. Returns -1 if there is no such line.
long long ResidentKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
  return -1;
}

// Starts a service inside the test process on a temporary content folder. Each test calls
// StartService() itself, because the limits have to be known before the service is built.
// TearDown() destroys the service while the folder with its files and database still exists.
struct ServerFixture : testing::Test {
  Testing::TempDir dir{"terrace-http"};
  std::unique_ptr<GameService> service;
  std::string picture;

  void StartService(HttpLimits limits = {}) {
    picture.resize(101 * 1024);
    // Position i holds the letter 'a' + i % 26, so a range served from a wrong offset shows up in
    // a comparison unless it is off by a multiple of 26. The size is 101 * 1024 = 103424 bytes.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>('a' + i % 26);
    dir.WriteFile("content/img/player.jpg", picture);
    dir.WriteFile("content/penalty/config.json", R"({"scoreUrl":"{{SERVICE_URL}}/penalty/score"})");
    ServiceConfig config;
    config.contentRoot = (dir / "content").string();
    config.databasePath = (dir / "service.db").string();
    config.secrets.penalty = "PenaltySecretPenaltySecretPenaltySecret1";
    config.logRequests = false;
    config.limits = limits;
    service = std::make_unique<GameService>(config);
    RegisterPenaltyRoutes(*service);
    ASSERT_TRUE(service->Start().Ok());
  }
  void TearDown() override { service.reset(); }

  // Milliseconds a fresh client needs for one document.
  double FreshClientMs() {
    // The clock starts before the client exists and each call makes a new one, so the time
    // includes connecting and being accepted, not just an answer on a connection already open.
    const auto start = Clock::now();
    httplib::Client client("127.0.0.1", service->Port());
    client.set_read_timeout(5, 0);
    auto r = client.Get("/penalty/config.json");
    EXPECT_TRUE(r && r->status == 200);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
};

using HttpServerLimits = ServerFixture;

TEST_F(HttpServerLimits, SlowClientsDoNotDelayANewOneAndAreDroppedAtTheirDeadline) {
  HttpLimits limits;
  // The two loops are timed around this value: five rounds of 100 ms stay inside it, and seven
  // more of 150 ms bring the total to at least 1550 ms, just past it.
  limits.headerDeadline = std::chrono::milliseconds(1500);
  StartService(limits);
  // 64 clients that send their headers a byte at a time.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 64; ++i) {
    slow.push_back(std::make_unique<RawConnection>(service->Port()));
    ASSERT_TRUE(slow.back()->Connected());
    slow.back()->Send("G");
  }
  std::vector<double> times;
  // Continues the "G" already sent, so the bytes form a proper request line. Only the first 12
  // characters go out, up to "GET /penalty/", so the headers are still unfinished at the end of
  // the test.
  const std::string trickle = "ET /penalty/config.json HTTP/1.1\r\nHost: x\r\n";
  for (size_t step = 0; step < 5; ++step) {
    for (auto& c : slow) c->Send(trickle.substr(step, 1));
    times.push_back(FreshClientMs());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::sort(times.begin(), times.end());
  // With five samples this is times[2]. The slowest one gets a looser limit below, so a single
  // scheduling hiccup does not fail the test.
  EXPECT_LT(times[times.size() / 2], 100.0) << "median of a new client's request with 64 slow ones open";
  EXPECT_LT(times.back(), 500.0);
  // A lower bound, not an equality: the connection of the last fresh client may still be counted.
  EXPECT_GE(service->Server().OpenConnections(), 64u);
  // Still trickling, but past the deadline for their headers: closed.
  for (size_t step = 5; step < 12; ++step) {
    // The result of Send() is ignored on purpose, since the server may close any of these
    // connections during this loop.
    for (auto& c : slow) c->Send(trickle.substr(step, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  EXPECT_TRUE(slow.front()->ClosedByPeer(std::chrono::milliseconds(1000)));
  EXPECT_LT(service->Server().OpenConnections(), 4u);
}

TEST_F(HttpServerLimits, AHugeBodyIsRefusedWith413BeforeItIsReadAndMemoryStaysBounded) {
  StartService();
  // Measured once the service is up, so its start-up memory does not count as growth.
  const long long before = ResidentKb();
  const std::string chunk(1 << 20, 'x');
  // Announced: the answer comes before any of the body is sent.
  {
    RawConnection c(service->Port());
    ASSERT_TRUE(c.Send("POST /penalty/score?ts=1&sign=x HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                       "Content-Length: 104857600\r\n\r\n"));
    const std::string answer = c.Receive(std::chrono::milliseconds(2000), "\r\n\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
  }
  // Eight at once, sending their 100 MB in chunks (no length given): each is cut off early.
  std::vector<std::thread> senders;
  std::atomic<int> refused{0};
  for (int i = 0; i < 8; ++i) {
    senders.emplace_back([&] {
      RawConnection c(service->Port());
      if (!c.Send("POST /penalty/score HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
      char size[16];
      // A chunk is its size in hexadecimal, a line end, the data and another line end. For 1 << 20
      // bytes the size line reads "100000".
      std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
      // Sends until the answer arrives, as a client that reads while it sends.
      std::string answer;
      for (int mb = 0; mb < 100 && answer.empty(); ++mb) {
        // A failed send is not yet a failure of the test: the server may have answered and closed,
        // and that answer is still looked for after the loop.
        if (!c.Send(size) || !c.Send(chunk) || !c.Send("\r\n")) break;
        answer = c.Receive(std::chrono::milliseconds(1), "\r\n\r\n");
      }
      // The loop stops at the first bytes of an answer, which may be only part of the headers, or
      // at a failed send with nothing read yet. Either way the rest gets up to two seconds.
      if (answer.find("\r\n\r\n") == std::string::npos)
        answer += c.Receive(std::chrono::milliseconds(2000), "\r\n\r\n");
      if (answer.rfind("HTTP/1.1 413", 0) == 0) ++refused;
    });
  }
  for (auto& t : senders) t.join();
  // The threads only count. One that returns early or gets another status leaves the count below
  // 8, so the failure is reported here.
  EXPECT_EQ(refused.load(), 8);
  EXPECT_LT(ResidentKb() - before, 64 * 1024) << "kB more resident after 800 MB were sent at the service";
  // The service still answers.
  EXPECT_LT(FreshClientMs(), 2000.0);
}

TEST_F(HttpServerLimits, OversizedOrTooManyHeadersAre431) {
  StartService();
  for (const std::string& extra : {"X-Big: " + std::string(20000, 'h') + "\r\n", [] {
         std::string many;
         // A hundred headers of 9 or 10 bytes, 990 bytes in all, so this request is refused for
         // the number of its headers, while the one before it has a single header that is too
         // long.
         for (int i = 0; i < 100; ++i) many += "X-H" + std::to_string(i) + ": v\r\n";
         return many;
       }()}) {
    RawConnection c(service->Port());
    ASSERT_TRUE(c.Send("GET /penalty/config.json HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n"));
    const std::string answer = c.Receive(std::chrono::milliseconds(2000), "\r\n\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 431", 0), 0u) << answer.substr(0, 100);
  }
  RawConnection garbage(service->Port());
  ASSERT_TRUE(garbage.Send("NOT HTTP AT ALL\r\n\r\n"));
  EXPECT_EQ(garbage.Receive(std::chrono::milliseconds(2000), "\r\n\r\n").rfind("HTTP/1.1 400", 0), 0u);
}

TEST_F(HttpServerLimits, ManyRangesAreRefusedAndOverlappingOnesMerged) {
  StartService();
  httplib::Client client("127.0.0.1", service->Port());
  std::string nine = "bytes=";
  // The ranges run from 0-100000 to 899-100899, all inside the picture's 103424 bytes and all
  // overlapping. The 416 therefore comes from their number, not from their position, and is given
  // although they would merge into one.
  for (int i = 0; i < 900; ++i) nine += (i ? "," : "") + std::to_string(i) + "-" + std::to_string(i + 100000);
  auto many = client.Get("/img/player.jpg", {{"Range", nine}});
  ASSERT_TRUE(many);
  EXPECT_EQ(many->status, 416);
  EXPECT_LT(many->body.size(), picture.size());
  // A few that overlap are one range.
  auto merged = client.Get("/img/player.jpg", {{"Range", "bytes=10-19,15-29,30-39"}});
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->status, 206);
  // 10-19 and 15-29 overlap and 30-39 follows on directly, which makes 10-39: both ends included,
  // so 30 bytes.
  EXPECT_EQ(merged->get_header_value("Content-Range"), "bytes 10-39/" + std::to_string(picture.size()));
  EXPECT_EQ(merged->body, picture.substr(10, 30));
  // Two apart: a multipart answer with both.
  auto two = client.Get("/img/player.jpg", {{"Range", "bytes=0-3,-4"}});
  ASSERT_TRUE(two);
  EXPECT_EQ(two->status, 206);
  EXPECT_EQ(two->get_header_value("Content-Type").rfind("multipart/byteranges; boundary=", 0), 0u);
  EXPECT_NE(two->body.find(picture.substr(0, 4)), std::string::npos);
  EXPECT_NE(two->body.find(picture.substr(picture.size() - 4)), std::string::npos);
  // Eight bytes of content plus the part headers; the bound shows that the whole picture was not
  // sent.
  EXPECT_LT(two->body.size(), 1000u);
}

TEST(ContentRanges, ParsesMergesAndRefuses) {
  using Kind = RangeRequest::Kind;
  struct Case {
    std::string header;
    Kind kind;
    std::vector<std::pair<size_t, size_t>> ranges;
  };
  // 65 single bytes from 0-0 to 640-640, and below nine from 0-0 to 80-80. The nine all lie inside
  // the 100-byte document and stay apart, so they are refused for their number alone. Both lists
  // end in a comma, which does not make them malformed.
  std::string sixtyFive = "bytes=";
  for (int i = 0; i < 65; ++i) sixtyFive += std::to_string(i * 10) + "-" + std::to_string(i * 10) + ",";
  std::string nineApart = "bytes=";
  for (int i = 0; i < 9; ++i) nineApart += std::to_string(i * 10) + "-" + std::to_string(i * 10) + ",";
  const Case cases[] = {
      {"", Kind::Whole, {}},
      {"items=0-1", Kind::Whole, {}},
      {"bytes=5-2", Kind::Whole, {}},  // malformed: ignored
      {"bytes=abc", Kind::Whole, {}},
      {"bytes=0-0", Kind::Partial, {{0, 0}}},
      {"bytes=90-", Kind::Partial, {{90, 99}}},
      {"bytes=-10", Kind::Partial, {{90, 99}}},
      {"bytes=-500", Kind::Partial, {{0, 99}}},
      {"bytes=50-1000", Kind::Partial, {{50, 99}}},
      {"bytes=0-9, 10-19", Kind::Partial, {{0, 19}}},  // touching ranges merge
      {"bytes=40-49,0-9", Kind::Partial, {{0, 9}, {40, 49}}},
      {"bytes=100-", Kind::Unsatisfiable, {}},
      {sixtyFive, Kind::Unsatisfiable, {}},
      {nineApart, Kind::Unsatisfiable, {}},
  };
  for (const Case& c : cases) {
    // With a size of 100 the last valid position is 99, which is where open and too long ranges
    // end in the table.
    const RangeRequest r = ParseRanges(c.header, 100);
    EXPECT_EQ(r.kind, c.kind) << c.header;
    std::vector<std::pair<size_t, size_t>> got;
    for (const ByteRange& b : r.ranges) got.emplace_back(b.first, b.last);
    EXPECT_EQ(got, c.ranges) << c.header;
  }
}

using HttpServerConnections = ServerFixture;

TEST_F(HttpServerConnections, OneConnectionServesManyRequestsAndAnswersExpectContinue) {
  StartService();
  {
    httplib::Client client("127.0.0.1", service->Port());
    client.set_keep_alive(true);
    for (int i = 0; i < 200; ++i) {
      auto r = client.Get(i % 2 ? "/img/player.jpg" : "/penalty/config.json");
      ASSERT_TRUE(r) << i;
      ASSERT_EQ(r->status, 200) << i;
    }
    EXPECT_EQ(service->Server().OpenConnections(), 1u);
  }
  RawConnection c(service->Port());
  ASSERT_TRUE(c.Send("POST /penalty/score HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n"));
  // The interim answer ends with an empty line too, so Receive() stops there and the final status
  // is left for the next call.
  EXPECT_EQ(c.Receive(std::chrono::milliseconds(2000), "\r\n\r\n").rfind("HTTP/1.1 100", 0), 0u);
  ASSERT_TRUE(c.Send("{}"));
  // No ticket: refused, but only after the body was read.
  EXPECT_EQ(c.Receive(std::chrono::milliseconds(2000), "\r\n\r\n").rfind("HTTP/1.1 401", 0), 0u);
}

TEST_F(HttpServerConnections, StopTakesUnderASecondWithIdleAndSlowConnectionsOpen) {
  StartService();
  std::vector<std::unique_ptr<RawConnection>> open;
  for (int i = 0; i < 32; ++i) {
    open.push_back(std::make_unique<RawConnection>(service->Port()));
    // Odd connections send a whole request and then sit idle; even ones stop in the middle of the
    // request line. open.front(), checked at the end, is one of the unfinished ones.
    open.back()->Send(i % 2 ? "GET /penalty/config.json HTTP/1.1\r\nHost: x\r\n\r\n" : "GET /pen");
  }
  // Gives the server time to accept the connections and read what was sent, so that Stop() meets
  // them in both states.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto start = Clock::now();
  service->Stop();
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
  EXPECT_TRUE(open.front()->ClosedByPeer(std::chrono::milliseconds(500)));
}

}  // namespace
