// How the libcurl client uses its connections: a few per host at once however many
// requests are sent, kept alive and reused; a request waiting for a connection does not
// spend its time-out; a GET whose connection is refused or dropped before the answer is
// tried again, unseen by the caller, and a POST never is.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "http_test_util.h"

using namespace Terrace;
using namespace Terrace::Testing;
using namespace std::chrono_literals;

namespace {

// A loopback server whose connections stay open for the whole test, so that every new
// connection it counts is one the client chose to open.
struct KeptAlive : testing::Test {
  LoopbackServer server;
  std::shared_ptr<CurlHttpClient> client;
  void SetUp() override {
    server.SetKeepAlive(30s, 1000);
    ASSERT_TRUE(server.Start());
    client = MakeCurlClient();
    ASSERT_TRUE(client);
  }
};

// Answers held at the server until the test lets them go (or the gate goes out of scope;
// handlers still waking up share the gate's state).
class HeldAnswers {
 public:
  ~HeldAnswers() { Release(); }
  void Hold(LoopbackServer& server, const std::string& pattern) {
    server.Get(pattern, [state = state_](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(state->m);
      state->cv.wait_for(lock, 30s, [&] { return state->released; });
      res.set_content("held", "text/plain");
    });
  }
  void Release() {
    {
      std::lock_guard lock(state_->m);
      state_->released = true;
    }
    state_->cv.notify_all();
  }

 private:
  struct State {
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST_F(KeptAlive, ManyRequestsToOneHostRunSixAtATimeOverSixConnections) {
  // The requests arrive in waves: each waits until its whole wave of six has reached the
  // server, so a client that ran fewer at once would get 504s, and one that ran more
  // would show more than six in the handler together.
  constexpr int kWave = 6;
  constexpr int kCount = 3 * kWave;
  std::mutex m;
  std::condition_variable cv;
  int arrived = 0;
  int inside = 0;
  int mostInside = 0;
  server.Get("/wave/(\\d+)", [&](const httplib::Request& req, httplib::Response& res) {
    std::unique_lock lock(m);
    const int wave = arrived++ / kWave;
    mostInside = std::max(mostInside, ++inside);
    cv.notify_all();
    const bool whole = cv.wait_for(lock, 20s, [&] { return arrived >= (wave + 1) * kWave; });
    --inside;
    res.status = whole ? 200 : 504;
    res.set_content(req.matches[1].str(), "text/plain");
  });

  std::vector<std::shared_ptr<HttpOperation>> ops;
  for (int i = 0; i < kCount; ++i) ops.push_back(client->Send(HttpRequest::Get(server.Url("/wave/" + std::to_string(i)))));
  EXPECT_EQ(client->InFlightCount(), static_cast<size_t>(kCount));
  ASSERT_TRUE(PollUntil(*client, [&] { return client->InFlightCount() == 0; }, 60s));
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(ops[i]->Failed()) << ops[i]->FailureText();
    EXPECT_EQ(ops[i]->Response()->body, std::to_string(i));
  }
  EXPECT_EQ(mostInside, kWave);
  EXPECT_LE(server.MostConnectionsAtOnce(), static_cast<size_t>(kWave));
  // Later waves went over the first wave's connections.
  EXPECT_LE(server.ConnectionCount(), static_cast<size_t>(kWave));
}

TEST_F(KeptAlive, RequestsOneAfterAnotherShareOneConnection) {
  server.Get("/n/(\\d+)", [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.matches[1].str(), "text/plain"); });
  for (int i = 0; i < 8; ++i) {
    auto op = client->Send(HttpRequest::Get(server.Url("/n/" + std::to_string(i))));
    ASSERT_TRUE(Await(*client, op));
    ASSERT_FALSE(op->Failed()) << op->FailureText();
    EXPECT_EQ(op->Response()->body, std::to_string(i));
  }
  EXPECT_EQ(server.ConnectionCount(), 1u);
}

TEST_F(KeptAlive, ARequestWaitingForAConnectionDoesNotSpendItsTimeOut) {
  // Six held answers fill the host's connections; a seventh request with a short time-out
  // waits for one of them longer than its time-out, and is answered once it runs.
  HeldAnswers gate;
  gate.Hold(server, "/held/\\d+");
  server.Get("/quick", [](const httplib::Request&, httplib::Response& res) { res.set_content("quick", "text/plain"); });

  std::vector<std::shared_ptr<HttpOperation>> held;
  for (int i = 0; i < 6; ++i) held.push_back(client->Send(HttpRequest::Get(server.Url("/held/" + std::to_string(i)))));
  auto quick = client->Send(HttpRequest::Get(server.Url("/quick")).Timeout(1.5));
  ASSERT_TRUE(PollUntil(*client, [&] { return server.RequestCount() == 6; }));
  const auto waitedUntil = std::chrono::steady_clock::now() + 2s;
  ASSERT_TRUE(PollUntil(*client, [&] { return std::chrono::steady_clock::now() > waitedUntil; }));
  EXPECT_FALSE(quick->IsDone()) << quick->FailureText();
  EXPECT_EQ(server.RequestCount(), 6u);  // it never left the client

  gate.Release();
  ASSERT_TRUE(PollUntil(*client, [&] { return client->InFlightCount() == 0; }));
  ASSERT_FALSE(quick->Failed()) << quick->FailureText();
  EXPECT_EQ(quick->Response()->body, "quick");
  for (const auto& op : held) EXPECT_FALSE(op->Failed()) << op->FailureText();
}

TEST_F(KeptAlive, HostsDoNotShareTheirSlots) {
  // Six held answers on one host leave another host's requests elsewhere to run.
  LoopbackServer other;
  ASSERT_TRUE(other.Start());
  other.Get("/elsewhere", [](const httplib::Request&, httplib::Response& res) { res.set_content("elsewhere", "text/plain"); });
  HeldAnswers gate;
  gate.Hold(server, "/held/\\d+");
  for (int i = 0; i < 6; ++i) client->Send(HttpRequest::Get(server.Url("/held/" + std::to_string(i))));
  auto elsewhere = client->Send(HttpRequest::Get(other.Url("/elsewhere")));
  const bool answered = Await(*client, elsewhere);
  gate.Release();
  ASSERT_TRUE(answered);
  ASSERT_FALSE(elsewhere->Failed()) << elsewhere->FailureText();
  ASSERT_TRUE(PollUntil(*client, [&] { return client->InFlightCount() == 0; }));
}

// A bare TCP server that treats its connections by a script, one at a time: it reads the
// request, then closes without answering, resets the connection, or answers 200 "ok"
// (the default once the script is used up).
class ScriptedServer {
 public:
  enum class Act { Close, Reset, Answer };

  explicit ScriptedServer(std::vector<Act> script) : script_(std::move(script)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listener_, SOMAXCONN);
    socklen_t len = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedServer() {
    shutdown(listener_, SHUT_RDWR);  // wakes the accept
    thread_.join();
    close(listener_);
  }

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/doc"; }
  int Connections() const { return connections_.load(); }

 private:
  void Serve() {
    for (;;) {
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      const size_t index = static_cast<size_t>(connections_++);
      timeval limit{10, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      ReadRequest(fd);
      switch (index < script_.size() ? script_[index] : Act::Answer) {
        case Act::Close: break;
        case Act::Reset: {
          linger abort{1, 0};  // close sends RST
          setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
          break;
        }
        case Act::Answer: {
          const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
          (void)!write(fd, answer.data(), answer.size());
          break;
        }
      }
      close(fd);
    }
  }
  // The head and, if it announces one, the body.
  static void ReadRequest(int fd) {
    std::string got;
    char buffer[4096];
    size_t need = std::string::npos;
    while (got.size() < need) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) return;
      got.append(buffer, static_cast<size_t>(n));
      const size_t head = got.find("\r\n\r\n");
      if (head == std::string::npos) continue;
      size_t length = 0;
      if (const size_t at = got.find("Content-Length: "); at != std::string::npos && at < head)
        length = std::stoul(got.substr(at + 16));
      need = head + 4 + length;
    }
  }

  std::vector<Act> script_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::thread thread_;
};

using Act = ScriptedServer::Act;

struct RetryCase {
  const char* name;
  HttpMethod method;
  std::vector<Act> script;
  bool answered;
  int connections;
};

const RetryCase kRetryCases[] = {
    {"closed before the answer, then answered", HttpMethod::Get, {Act::Close}, true, 2},
    {"reset, then answered", HttpMethod::Get, {Act::Reset}, true, 2},
    {"reset, closed, then answered", HttpMethod::Get, {Act::Reset, Act::Close}, true, 3},
    {"reset on every try", HttpMethod::Get, {Act::Reset, Act::Reset, Act::Reset}, false, 3},
    {"a POST is sent once", HttpMethod::Post, {Act::Reset}, false, 1},
};

HttpRequest RequestFor(const RetryCase& c, const ScriptedServer& server) {
  return c.method == HttpMethod::Get ? HttpRequest::Get(server.Url()) : HttpRequest::Post(server.Url(), "{\"goal\":1}");
}

TEST(CurlRetries, AGetWhoseConnectionDroppedIsTriedAgainWithOneCompletionInBothForms) {
  auto client = MakeCurlClient();
  ASSERT_TRUE(client);
  for (const auto& c : kRetryCases) {
    SCOPED_TRACE(c.name);
    {
      ScriptedServer server(c.script);
      auto op = client->Send(RequestFor(c, server));
      int completions = 0;
      op->OnDone([&](HttpOperation&) { ++completions; });
      ASSERT_TRUE(Await(*client, op));
      for (int i = 0; i < 10; ++i) client->Poll();
      EXPECT_EQ(completions, 1);
      ASSERT_EQ(op->Answered(), c.answered) << op->FailureText();
      EXPECT_EQ(op->Failed(), !c.answered);
      EXPECT_EQ(op->FailureText().empty(), c.answered);
      if (c.answered) {
        EXPECT_EQ(op->Response()->body, "ok");
      }
      EXPECT_EQ(server.Connections(), c.connections);
    }
    {
      ScriptedServer server(c.script);
      const auto outcome = client->SendBlocking(RequestFor(c, server));
      ASSERT_EQ(HttpAnswered(outcome), c.answered) << HttpFailureText(outcome);
      if (c.answered) {
        EXPECT_EQ(outcome.Value().body, "ok");
      }
      EXPECT_EQ(server.Connections(), c.connections);
    }
  }
}

}  // namespace
