// The test form of the client: canned answers by URL, a handler for the rest, recorded
// requests, completion on the next Poll, holding requests in flight, cancelling.
#include <gtest/gtest.h>

#include <thread>

#include "platform/http/fake_http_client.h"

using namespace Terrace;

// The two leaderboard entries show the order of the lookup: "?page=2" has an entry of its own and
// wins, while "?ts=1&sign=ab" has none and falls back to the URL without its query, giving
// "board".
TEST(FakeHttpClient, AnswersByExactUrlThenByUrlWithoutQueryThenHandlerThen404) {
  FakeHttpClient fake;
  fake.SetResponse("http://svc/leaderboard", 200, "board");
  fake.SetResponse("http://svc/leaderboard?page=2", 200, "page two");
  fake.SetError("http://svc/down", "Couldn't connect to server");
  // Asked only for URLs without a canned answer. It returns its own 404 for anything but /echo,
  // and puts the request body into a header there.
  fake.SetHandler([](const HttpRequest& r) -> Result<HttpResponse> {
    if (r.url.find("/echo") == std::string::npos) return HttpResponse{404, {}, "", r.url};
    return HttpResponse{201, {{"X-Seen", r.body}}, "handled", r.url};
  });
  // The HEAD case expects an empty body although "board" is set for its URL: the fake leaves the
  // body out, as a real server would.
  struct Case {
    HttpRequest request;
    bool ok;
    int status;
    std::string body;
  } cases[] = {
      {HttpRequest::Get("http://svc/leaderboard"), true, 200, "board"},
      {HttpRequest::Get("http://svc/leaderboard?page=2"), true, 200, "page two"},
      {HttpRequest::Get("http://svc/leaderboard?ts=1&sign=ab"), true, 200, "board"},
      {HttpRequest::Head("http://svc/leaderboard"), true, 200, ""},
      {HttpRequest::Get("http://svc/down"), false, 0, ""},
      {HttpRequest::Post("http://svc/echo", "{}"), true, 201, "handled"},
      {HttpRequest::Get("http://svc/other"), true, 404, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.request.url);
    auto op = fake.Send(c.request);
    // Even a canned answer is not delivered inside Send; completion waits for Poll, so code under
    // test cannot come to rely on an immediate result.
    EXPECT_FALSE(op->IsDone());
    fake.Poll();
    ASSERT_TRUE(op->IsDone());
    EXPECT_EQ(op->Answered(), c.ok);
    EXPECT_EQ(op->StatusCode(), c.status);
    if (c.ok) {
      EXPECT_EQ(op->Response()->body, c.body);
    }
  }
  // Every request is recorded, including the one that ended in an error. Index 5 is the POST, the
  // only case with a body.
  EXPECT_EQ(fake.RequestCount(), std::size(cases));
  EXPECT_EQ(fake.Requests()[5].body, "{}");
}

TEST(FakeHttpClient, WithoutAHandlerAnUnknownUrlIsA404) {
  FakeHttpClient fake;
  auto op = fake.Send(HttpRequest::Get("http://svc/nothing"));
  fake.Poll();
  ASSERT_TRUE(op->Answered());
  EXPECT_EQ(op->StatusCode(), 404);
}

TEST(FakeHttpClient, HeldRequestsStayInFlightUntilReleasedAndCancelledOnesNeverCallBack) {
  FakeHttpClient fake;
  fake.SetResponse("http://svc/a", 200, "a");
  // Hold comes before the sends, so the polls below leave both requests in flight.
  fake.Hold();
  int calls = 0;
  auto kept = fake.Send(HttpRequest::Get("http://svc/a"));
  auto dropped = fake.Send(HttpRequest::Get("http://svc/a"));
  kept->OnDone([&](HttpOperation&) { ++calls; });
  dropped->OnDone([&](HttpOperation&) { ++calls; });
  for (int i = 0; i < 3; ++i) fake.Poll();
  EXPECT_EQ(fake.InFlightCount(), 2u);
  // Cancelling takes the request out of the count at once, even while the fake is holding.
  dropped->Cancel();
  EXPECT_EQ(fake.InFlightCount(), 1u);
  fake.Release();
  fake.Poll();
  // Only the kept request calls back. The cancelled one stays silent after the release, though it
  // had a callback registered and a canned answer waiting.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(kept->Answered());
  EXPECT_EQ(dropped->FailureText(), "cancelled");
  EXPECT_EQ(fake.InFlightCount(), 0u);
}

TEST(FakeHttpClient, ARequestSentFromACallbackWaitsForTheNextPoll) {
  FakeHttpClient fake;
  std::shared_ptr<HttpOperation> next;
  auto first = fake.Send(HttpRequest::Get("http://svc/1"));
  // This Send happens during Poll. The new request must not complete in that same Poll, or a
  // callback that keeps sending would never let Poll return.
  first->OnDone([&](HttpOperation&) { next = fake.Send(HttpRequest::Get("http://svc/2")); });
  fake.Poll();
  ASSERT_TRUE(next);
  EXPECT_FALSE(next->IsDone());
  fake.Poll();
  EXPECT_TRUE(next->IsDone());
}

TEST(FakeHttpClient, BlockingRequestsFromThreadsAreAnsweredAndRecorded) {
  FakeHttpClient fake;
  fake.SetResponse("http://svc/vote", 200, "{\"ok\":true}");
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      // No Poll runs in this test, so the blocking form must answer by itself. The URL carries a
      // query and still finds the entry without one, and the four calls must be recorded correctly
      // even when they overlap.
      auto r = fake.SendBlocking(HttpRequest::Post("http://svc/vote?ts=5", "{}"));
      if (r.Ok() && r.Value().body == "{\"ok\":true}") ++ok;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 4);
  EXPECT_EQ(fake.RequestCount(), 4u);
}

// Runs each outcome through the polled operation and through the free functions on a blocking
// result, and expects the same reading from both.
TEST(HttpOutcome, OneReadingOfAnsweredFailedAndTheFailureTextForBothForms) {
  FakeHttpClient fake;
  fake.SetResponse("http://svc/ok", 200, "fine");
  fake.SetResponse("http://svc/empty", 204, "");
  fake.SetResponse("http://svc/moved", 304, "");
  fake.SetResponse("http://svc/missing", 404, "no such page");
  fake.SetResponse("http://svc/teapot", 418, "short and stout");
  fake.SetResponse("http://svc/broken", 500, "oops");
  fake.SetError("http://svc/down", "Couldn't connect to server");
  // 200 and 204 succeed; 304 counts as failed although it was answered. The failure text carries a
  // reason phrase for 404 and 500, but for 304 and 418 it ends after the number.
  struct Case {
    std::string url;
    bool answered, failed;
    std::string failure;
  } cases[] = {
      {"http://svc/ok", true, false, ""},
      {"http://svc/empty", true, false, ""},
      {"http://svc/moved", true, true, "HTTP/1.1 304"},
      {"http://svc/missing", true, true, "HTTP/1.1 404 Not Found"},
      {"http://svc/teapot", true, true, "HTTP/1.1 418"},
      {"http://svc/broken", true, true, "HTTP/1.1 500 Internal Server Error"},
      {"http://svc/down", false, true, "Couldn't connect to server"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto op = fake.Send(HttpRequest::Get(c.url));
    // While the request is pending it is neither answered nor failed and has no text, so a false
    // Failed does not mean success until IsDone.
    EXPECT_FALSE(op->Answered());
    EXPECT_FALSE(op->Failed());
    EXPECT_EQ(op->FailureText(), "");
    fake.Poll();
    EXPECT_EQ(op->Answered(), c.answered);
    EXPECT_EQ(op->Failed(), c.failed);
    EXPECT_EQ(op->FailureText(), c.failure);
    // Response is null exactly when there was no answer; an error status still has one.
    EXPECT_EQ(op->Response() != nullptr, c.answered);

    const auto blocking = fake.SendBlocking(HttpRequest::Get(c.url));
    EXPECT_EQ(HttpAnswered(blocking), c.answered);
    EXPECT_EQ(HttpFailed(blocking), c.failed);
    EXPECT_EQ(HttpFailureText(blocking), c.failure);
  }
  auto cancelled = fake.Send(HttpRequest::Get("http://svc/ok"));
  // A cancelled request counts as failed and not answered, without any Poll.
  cancelled->Cancel();
  EXPECT_FALSE(cancelled->Answered());
  EXPECT_TRUE(cancelled->Failed());
  EXPECT_EQ(cancelled->FailureText(), "cancelled");
}
