// Requests sent from worker threads: the frame loop is never held up, the outcome comes
// back through the main-thread dispatcher in the frame loop, a completion whose owner
// has gone is dropped, and the threads are joined when the requests' owner ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/player.h"
#include "platform/http/background_request.h"
#include "platform/http/http_client.h"
#include "tests/http/http_test_util.h"
#include "tests/support/test_player.h"

namespace Terrace {
namespace {

using namespace std::chrono_literals;

// The player is a member of the derived fixture, so it ends before the members of the base
// fixture.
struct BackgroundRequestTest : Testing::LoopbackFixture {
  Testing::TestPlayer t;
  void SetUp() override {
    LoopbackFixture::SetUp();
    // Must come before a test asks for the player's requests, since BackgroundRequestsOf gives
    // null for a player without a client.
    InstallHttpClient(t.player(), client);
  }
  // Steps frames until the condition holds, bounded by the wall clock (the server answers
  // in real time).
  bool StepUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    // The condition is tested before each step, so no frame runs once it holds. After 20 s the
    // result is false, which the callers turn into a test failure.
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      t.player().Step();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
};

TEST_F(BackgroundRequestTest, TheOutcomeArrivesOnTheFrameLoopWhileFramesGoOn) {
  server.Post("/consent", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("seen " + req.body, "text/plain");
  });
  server.SetDelay("/consent", 300ms);
  BackgroundRequests* requests = BackgroundRequestsOf(t.player());
  ASSERT_NE(requests, nullptr);
  EXPECT_EQ(requests, BackgroundRequestsOf(t.player()));  // one per player

  const auto frameThread = std::this_thread::get_id();
  std::string body;
  std::thread::id ranOn;
  // `body` and `ranOn` are plain locals without a lock because the completion runs on the thread
  // that steps the frames; the recorded thread id is compared below to prove it.
  requests->Start(HttpRequest::Post(server.Url("/consent"), "yes"), [&](const Result<HttpResponse>& outcome) {
    ranOn = std::this_thread::get_id();
    body = outcome.Ok() ? outcome.Value().body : outcome.ErrorText();
  });
  // The server holds the answer 300 ms; frames keep stepping meanwhile.
  const auto start = std::chrono::steady_clock::now();
  t.player().Step();
  // The bound lies under the server's 300 ms delay, so a Step that waited for the answer would
  // fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_EQ(requests->Running(), 1u);
  ASSERT_TRUE(StepUntil([&] { return !body.empty(); }));
  EXPECT_EQ(body, "seen yes");
  EXPECT_EQ(ranOn, frameThread);
  EXPECT_EQ(requests->Running(), 0u);
}

TEST_F(BackgroundRequestTest, FailuresAndTimeOutsReachTheCompletionAsErrors) {
  server.Post("/slow", [](const httplib::Request&, httplib::Response& res) { res.set_content("late", "text/plain"); });
  // Ten times the 0.3 s time-out given to this request below, so the answer cannot come first.
  server.SetDelay("/slow", 3000ms);
  // A complete answer, but HttpFailed counts its 503 as a failure, and the failure text is then
  // the status line.
  server.Post("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
  BackgroundRequests& requests = *BackgroundRequestsOf(t.player());
  std::string slow, gone, refused;
  // Makes a completion that writes its outcome into one string. "ok" or the failure text leaves it
  // non-empty, which is how the wait below knows that the request is done.
  auto record = [](std::string& into) {
    return [&into](const Result<HttpResponse>& outcome) { into = HttpFailed(outcome) ? HttpFailureText(outcome) : "ok"; };
  };
  requests.Start(HttpRequest::Post(server.Url("/slow"), "").Timeout(0.3), record(slow));
  requests.Start(HttpRequest::Post(server.Url("/gone"), ""), record(gone));
  requests.Start(HttpRequest::Post("http://127.0.0.1:" + std::to_string(Testing::UnusedPort()) + "/x", ""),
                 record(refused));
  ASSERT_TRUE(StepUntil([&] { return !slow.empty() && !gone.empty() && !refused.empty(); }));
  EXPECT_NE(slow, "ok");
  EXPECT_NE(slow.find("timed out"), std::string::npos) << slow;
  EXPECT_EQ(gone, "HTTP/1.1 503 Service Unavailable");
  EXPECT_NE(refused, "ok");
}

TEST_F(BackgroundRequestTest, ACompletionWhoseOwnerHasGoneIsDroppedAndTheRequestStillGoesOut) {
  server.Post("/consent", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
  server.SetDelay("/consent", 200ms);
  BackgroundRequests& requests = *BackgroundRequestsOf(t.player());
  auto owner = std::make_shared<int>(1);
  bool ran = false;
  requests.Start(HttpRequest::Post(server.Url("/consent"), ""), [&](const Result<HttpResponse>&) { ran = true; },
                 owner);
  // Released while the server still holds the answer for 200 ms, so the owner is gone before there
  // is an outcome to deliver. Start must not keep it alive, or the completion would run.
  owner.reset();
  ASSERT_TRUE(StepUntil([&] { return requests.Running() == 0; }));
  // Gives a completion that was queued late two more frames to run in before its absence is
  // checked.
  t.RunFrames(2);
  EXPECT_FALSE(ran);
  EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(BackgroundRequestTest, EndingTheOwnerWaitsForThreadsStillSending) {
  // Atomic because the handler sets it on a server thread while the test thread reads it.
  std::atomic<bool> answered = false;
  server.Post("/consent", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content("", "text/plain");
    answered = true;
  });
  server.SetDelay("/consent", 200ms);
  {
    // Built directly instead of taken from the player, so that the end of this block destroys it
    // while the request is still out.
    BackgroundRequests requests(client, t.player().SharedDispatcher());
    requests.Start(HttpRequest::Post(server.Url("/consent"), ""), nullptr);
  }
  // No frame is stepped in this test, so the wait for the answer can only have happened in the
  // destructor.
  EXPECT_TRUE(answered);
}

TEST(BackgroundRequestsOf, APlayerWithoutAnHttpClientHasNone) {
  Testing::TestPlayer t;
  // Code that sends in the background has to check for this null before calling Start.
  EXPECT_EQ(BackgroundRequestsOf(t.player()), nullptr);
}

}  // namespace
}  // namespace Terrace
