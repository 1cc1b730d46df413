// Requests on the player: InstallHttpClient polls the client in the frame, a task that
// awaits a request resumes with the answer in the frame it arrived, and a task whose
// component goes away while its request is in flight never continues.
#include <gtest/gtest.h>

#include "engine/core/player.h"
#include "http_test_util.h"
#include "platform/http/fake_http_client.h"

using namespace Terrace;
using namespace Terrace::Testing;
using namespace std::chrono_literals;

namespace {

// Fetches one document in a task, as a feature's configuration holder does.
class Fetcher : public Component {
 public:
  std::string url;
  std::string body;
  std::string error;
  int status = 0;
  int resumedFrame = -1;
  bool continued = false;
  std::shared_ptr<HttpOperation> request;  // shared with the test, to watch it finish

  void Fetch(std::string target) {
    url = std::move(target);
    StartCoroutine(Run());
  }

 private:
  Task Run() {
    request = player().services().Get<HttpClient>().Send(HttpRequest::Get(url));
    auto done = co_await request;
    continued = true;
    resumedFrame = time().frameCount;
    if (done->Answered()) {
      status = done->StatusCode();
      body = done->Response()->body;
    } else {
      error = done->FailureText();
    }
  }
};

struct PlayerFixture : testing::Test {
  LoopbackServer server;
  Player player{std::make_unique<FixedStepClock>(1.0 / 60)};
  GameObject* object = nullptr;
  Fetcher* fetcher = nullptr;

  void SetUp() override {
    server.Get("/config.json", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{\"global\":{\"useCache\":true}}", "application/json");
    });
    server.Get("/slow.json", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    server.SetDelay("/slow.json", 150ms);
    ASSERT_TRUE(server.Start());
    auto client = MakeCurlClient();
    ASSERT_TRUE(client);
    InstallHttpClient(player, client);
    player.scenes().Register(0, "Start", [this](Player& p) {
      object = &p.CreateObject("fetcher");
      fetcher = &object->AddComponent<Fetcher>();
    });
    player.Boot();
    player.Step();
  }
  // Frames until the condition holds (real sockets need real time between frames).
  template <class Done>
  bool StepUntil(Done done) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      player.Step();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
};

using HttpOnThePlayer = PlayerFixture;

TEST_F(HttpOnThePlayer, ATaskAwaitingARequestResumesWithTheAnswerInTheFrameItArrived) {
  int completedFrame = -1;
  fetcher->Fetch(server.Url("/config.json"));
  ASSERT_TRUE(fetcher->request);
  fetcher->request->OnDone([&](HttpOperation&) { completedFrame = player.time().frameCount; });
  EXPECT_FALSE(fetcher->continued);
  ASSERT_TRUE(StepUntil([&] { return fetcher->continued; }));
  EXPECT_EQ(fetcher->status, 200);
  EXPECT_EQ(fetcher->body, "{\"global\":{\"useCache\":true}}");
  EXPECT_EQ(fetcher->error, "");
  EXPECT_EQ(fetcher->resumedFrame, completedFrame);
}

TEST_F(HttpOnThePlayer, ATaskSeesTransportErrorsAndErrorStatusesAlike) {
  fetcher->Fetch(server.Url("/missing.json"));
  ASSERT_TRUE(StepUntil([&] { return fetcher->continued; }));
  EXPECT_EQ(fetcher->status, 404);

  auto& second = object->AddComponent<Fetcher>();
  second.Fetch("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/config.json");
  ASSERT_TRUE(StepUntil([&] { return second.continued; }));
  EXPECT_EQ(second.status, 0);
  EXPECT_FALSE(second.error.empty());
}

TEST_F(HttpOnThePlayer, ATaskWhoseComponentIsDestroyedInFlightNeverContinues) {
  fetcher->Fetch(server.Url("/slow.json"));
  auto request = fetcher->request;
  player.Step();
  player.Destroy(*fetcher);
  player.Step();
  fetcher = nullptr;
  // The answer still arrives and completes the request; only the task is gone.
  ASSERT_TRUE(StepUntil([&] { return request->IsDone(); }));
  EXPECT_TRUE(request->Answered()) << request->FailureText();
  for (int i = 0; i < 5; ++i) player.Step();
  EXPECT_EQ(object->GetComponent<Fetcher>(), nullptr);
}

TEST_F(HttpOnThePlayer, ATaskWhoseObjectIsDeactivatedInFlightNeverContinues) {
  // The component stays alive (unlike the case above), so its fields can be read.
  fetcher->Fetch(server.Url("/slow.json"));
  auto request = fetcher->request;
  player.Step();
  object->SetActive(false);
  ASSERT_TRUE(StepUntil([&] { return request->IsDone(); }));
  for (int i = 0; i < 5; ++i) player.Step();
  EXPECT_TRUE(request->Answered()) << request->FailureText();
  EXPECT_FALSE(fetcher->continued);
  EXPECT_EQ(fetcher->body, "");
}

TEST(HttpInstall, InstallingAgainReplacesTheClientAndItsPoll) {
  Player player{std::make_unique<FixedStepClock>(1.0 / 60)};
  player.scenes().Register(0, "Start", [](Player&) {});
  player.Boot();
  auto first = std::make_shared<FakeHttpClient>();
  auto second = std::make_shared<FakeHttpClient>();
  EXPECT_EQ(&InstallHttpClient(player, first), first.get());
  auto early = first->Send(HttpRequest::Get("http://content/a"));
  player.Step();
  EXPECT_TRUE(early->IsDone());

  InstallHttpClient(player, second);
  EXPECT_EQ(&player.services().Get<HttpClient>(), second.get());
  auto stale = first->Send(HttpRequest::Get("http://content/b"));
  auto fresh = second->Send(HttpRequest::Get("http://content/c"));
  player.Step();
  EXPECT_FALSE(stale->IsDone());
  EXPECT_TRUE(fresh->IsDone());
}

}  // namespace
