// The libcurl client's transfers run on its own thread: they finish while no frame runs
// (the frame loop only hands the finished ones back, in the order they finished), and a
// request whose owner goes away mid-transfer (a scene unloaded, the player ended) is let
// go without anything reaching the owner later. Run under the asan preset too.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/player.h"
#include "http_test_util.h"

using namespace Terrace;
using namespace Terrace::Testing;
using namespace std::chrono_literals;

namespace {

// Waits in real time, without stepping any frame.
template <class Done>
bool WaitUntil(Done done, std::chrono::seconds limit = 20s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Sends its requests when told, records their answers in the order they came, and (as a
// screen does) lets its requests go when it is destroyed. Its callbacks use `this`.
class Requester : public Component {
 public:
  std::vector<std::string> answers;
  std::vector<int> answeredFrames;
  std::vector<std::shared_ptr<HttpOperation>> requests;
  int* destroyed = nullptr;  // the test's, outlives the component

  void Fetch(const std::string& url) {
    auto op = player().services().Get<HttpClient>().Send(HttpRequest::Get(url));
    op->OnDone([this](HttpOperation& done) {
      answers.push_back(done.Answered() ? done.Response()->body : "failed: " + done.FailureText());
      answeredFrames.push_back(time().frameCount);
    });
    requests.push_back(std::move(op));
  }

 protected:
  void OnDestroy() override {
    for (auto& op : requests) op->Cancel();
    if (destroyed) ++*destroyed;
  }
};

struct TransferThread : testing::Test {
  LoopbackServer server;
  std::shared_ptr<CurlHttpClient> client;
  std::unique_ptr<Player> player = std::make_unique<Player>(std::make_unique<FixedStepClock>(1.0 / 60));
  Requester* requester = nullptr;

  void SetUp() override {
    server.Get("/n/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.matches[1].str(), "text/plain");
    });
    // Big enough to take many reads, so a client that moved transfers only in frames
    // could not finish it between two of them.
    server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(4 << 20, 'x'), "application/octet-stream");
    });
    server.Get("/slow", [](const httplib::Request&, httplib::Response& res) { res.set_content("late", "text/plain"); });
    server.SetDelay("/slow", 300ms);
    ASSERT_TRUE(server.Start());
    client = MakeCurlClient();
    ASSERT_TRUE(client);
    InstallHttpClient(*player, client);
    player->scenes().Register(0, "Screen", [this](Player& p) {
      requester = &p.CreateObject("requester").AddComponent<Requester>();
    });
    player->scenes().Register(1, "Next", [](Player& p) { p.CreateObject("next"); });
    player->Boot();
    player->Step();
  }
};

TEST_F(TransferThread, RequestsFinishWhileNoFrameRunsAndOneFrameCompletesThemInOrder) {
  // More requests than the host's six connections, so the waiting ones must be started
  // by the thread as the first ones finish; and a large body.
  constexpr size_t kSmall = 10;
  requester->Fetch(server.Url("/big"));
  for (size_t i = 0; i < kSmall; ++i) requester->Fetch(server.Url("/n/" + std::to_string(i)));
  const int frameBefore = player->time().frameCount;

  ASSERT_TRUE(WaitUntil([&] { return client->FinishedWaiting() == kSmall + 1; }))
      << client->FinishedWaiting() << " finished without frames";
  // Finished, but completed only on the frame loop: nothing has been called yet.
  EXPECT_TRUE(requester->answers.empty());
  for (const auto& op : requester->requests) EXPECT_FALSE(op->IsDone());
  EXPECT_EQ(client->InFlightCount(), kSmall + 1);
  EXPECT_EQ(server.RequestCount(), kSmall + 1);

  player->Step();
  ASSERT_EQ(requester->answers.size(), kSmall + 1);
  EXPECT_EQ(client->FinishedWaiting(), 0u);
  EXPECT_EQ(client->InFlightCount(), 0u);
  for (int frame : requester->answeredFrames) EXPECT_EQ(frame, frameBefore + 1);
  // Every answer once, whatever the order the server gave them in.
  std::vector<std::string> expected;
  for (size_t i = 0; i < kSmall; ++i) expected.push_back(std::to_string(i));
  std::vector<std::string> small;
  for (const std::string& a : requester->answers)
    if (a.size() == (4u << 20)) EXPECT_EQ(a, std::string(4 << 20, 'x'));
    else small.push_back(a);
  std::sort(small.begin(), small.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(small, expected);
}

TEST_F(TransferThread, ACallbackSentRequestAlsoFinishesWithoutFrames) {
  std::shared_ptr<HttpOperation> second;
  auto first = client->Send(HttpRequest::Get(server.Url("/n/1")));
  first->OnDone([&](HttpOperation&) { second = client->Send(HttpRequest::Get(server.Url("/n/2"))); });
  ASSERT_TRUE(WaitUntil([&] { return client->FinishedWaiting() == 1; }));
  player->Step();
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->IsDone());
  ASSERT_TRUE(WaitUntil([&] { return client->FinishedWaiting() == 1; }));
  player->Step();
  ASSERT_TRUE(second->Answered()) << second->FailureText();
  EXPECT_EQ(second->Response()->body, "2");
}

TEST_F(TransferThread, AScreenUnloadedMidTransferLetsItsRequestGoAndHearsNothingLater) {
  int destroyed = 0;
  requester->destroyed = &destroyed;
  requester->Fetch(server.Url("/slow"));
  requester->Fetch(server.Url("/big"));
  auto requests = requester->requests;
  ASSERT_TRUE(WaitUntil([&] { return server.RequestCount() >= 1; }));
  player->scenes().LoadScene(1);
  player->Step();
  ASSERT_EQ(destroyed, 1);
  requester = nullptr;
  for (const auto& op : requests) {
    EXPECT_TRUE(op->Cancelled());
    EXPECT_EQ(op->FailureText(), "cancelled");
  }
  // Past the slow answer: the thread dropped both transfers, nothing waits to be handed
  // back, and frames after it call nothing on the destroyed screen.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(client->FinishedWaiting(), 0u);
  for (int i = 0; i < 5; ++i) player->Step();
  EXPECT_EQ(client->InFlightCount(), 0u);
}

TEST_F(TransferThread, ThePlayerEndingMidTransferStopsTheThreadAndCallsNothing) {
  int destroyed = 0;
  requester->destroyed = &destroyed;
  requester->Fetch(server.Url("/slow"));
  requester->Fetch(server.Url("/big"));
  auto requests = requester->requests;
  ASSERT_TRUE(WaitUntil([&] { return server.RequestCount() >= 1; }));
  std::weak_ptr<CurlHttpClient> watch = client;
  client.reset();  // the player's services hold the only client left
  player->Shutdown();
  player.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(destroyed, 1);
  for (const auto& op : requests) {
    EXPECT_TRUE(op->IsDone());
    EXPECT_FALSE(op->Answered());
  }
  // The answers the server still sends reach no one.
  std::this_thread::sleep_for(400ms);
}

}  // namespace
