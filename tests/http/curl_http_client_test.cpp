// The libcurl client against a real server on loopback: methods, headers and bodies both
// ways, statuses, redirects, time-outs, refused connections, cancelling, many requests
// at once on one Poll loop, and the blocking form from a background thread.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "http_test_util.h"
#include "tests/support/temp_dir.h"

using namespace Terrace;
using namespace Terrace::Testing;
using namespace std::chrono_literals;


namespace {

// Answers with what it received: method, the X-Probe headers in order, and the body.
void Echo(const httplib::Request& req, httplib::Response& res) {
  // The request headers are a multimap with case-insensitive names, and entries with equal names
  // keep the order they came in. The range therefore gives the probes as they arrived, and the
  // joined text shows both the values and their order.
  std::string probes;
  auto [from, to] = req.headers.equal_range("X-Probe");
  // The comma goes in front of a value only when text is already there, so "first" and "second"
  // become "first,second".
  for (auto it = from; it != to; ++it) probes += (probes.empty() ? "" : ",") + it->second;
  res.set_header("X-Echo-Method", req.method);
  res.set_header("X-Echo-Probes", probes);
  // A request without a body gets its method name back, so a GET has something to compare. For a
  // HEAD the same content is set but no body is sent, which is why that case expects an empty one.
  res.set_content(req.body.empty() ? req.method : req.body, "application/octet-stream");
}

using CurlClient = LoopbackFixture;

TEST_F(CurlClient, GetHeadAndPostCarryHeadersAndBodiesBothWays) {
  server.Get("/echo", Echo);
  server.Post("/echo", Echo);
  // The length has to be given: 4 bytes for "vote", 1 for the NUL, 8 for the JSON and 1 for 0xFF
  // make 14. Built from the literal alone, the string would end at the NUL and hold just "vote".
  const std::string binary("vote\0{\"id\":7}\xFF", 14);
  struct Case {
    HttpRequest request;
    std::string expectedBody;
  } cases[] = {
      {HttpRequest::Get(server.Url("/echo")), "GET"},
      {HttpRequest::Head(server.Url("/echo")), ""},
      {HttpRequest::Post(server.Url("/echo"), binary, "application/json"), binary},
  };
  for (auto& c : cases) {
    const std::string method(HttpMethodName(c.request.method));
    SCOPED_TRACE(method);
    // The same name is added twice, and the second call must add to the first rather than replace
    // it. The loop variable is a non-const reference because the request is changed in place.
    c.request.Header("X-Probe", "first").Header("X-Probe", "second");
    auto op = client->Send(c.request);
    ASSERT_TRUE(Await(*client, op));
    // This has to stop the test when it fails, since an operation that was not answered has a null
    // Response() and the next line dereferences it.
    ASSERT_TRUE(op->Answered()) << op->FailureText();
    const HttpResponse& r = *op->Response();
    EXPECT_EQ(r.statusCode, 200);
    EXPECT_EQ(r.body, c.expectedBody);
    // The server set these names in mixed case. Looking one up in lower case and the other in
    // upper case shows that header lookup ignores case.
    EXPECT_EQ(r.HeaderValue("x-echo-method"), method);
    EXPECT_EQ(r.HeaderValue("X-ECHO-PROBES"), "first,second");
    EXPECT_EQ(r.finalUrl, server.Url("/echo"));

    // Each case is awaited before the next one is sent, so the last recorded request belongs to
    // this case.
    const RecordedRequest seen = server.Requests().back();
    EXPECT_EQ(seen.method, method);
    EXPECT_EQ(seen.body, c.request.method == HttpMethod::Post ? binary : "");
    if (c.request.method == HttpMethod::Post) {
      EXPECT_EQ(seen.Header("Content-Type"), "application/json");
    }
  }
}

TEST_F(CurlClient, QueryValuesArriveDecoded) {
  server.Get("/q", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  // Each special character would do harm if sent raw: the "&" would end v at "a b" and begin a new
  // parameter named c. The last letter is outside ASCII, so it has to survive as several encoded
  // bytes.
  const std::string value = "a b&c=d/é";
  // The inner call adds the first parameter to a bare URL, and the outer one must extend a URL
  // that already has a query.
  auto op = client->Send(HttpRequest::Get(AppendQuery(AppendQuery(server.Url("/q"), "ts", "1700000000"), "v", value)));
  ASSERT_TRUE(Await(*client, op));
  ASSERT_TRUE(op->Answered()) << op->FailureText();
  const RecordedRequest seen = server.Requests().back();
  EXPECT_EQ(seen.Param("ts"), "1700000000");
  EXPECT_EQ(seen.Param("v"), value);
}

TEST_F(CurlClient, ErrorStatusesAreCompletedRequestsWithTheirBody) {
  server.Get("/busy", [](const httplib::Request&, httplib::Response& res) {
    res.status = 503;
    res.set_content("{\"error\":\"busy\"}", "application/json");
  });
  server.Post("/denied", [](const httplib::Request&, httplib::Response& res) {
    res.status = 401;
    res.set_content("bad sign", "text/plain");
  });
  struct Case {
    HttpRequest request;
    int status;
    std::string body;
    std::string failure;
  } cases[] = {
      {HttpRequest::Get(server.Url("/nothing-here.json")), 404, "not found", "HTTP/1.1 404 Not Found"},
      {HttpRequest::Get(server.Url("/busy")), 503, "{\"error\":\"busy\"}", "HTTP/1.1 503 Service Unavailable"},
      {HttpRequest::Post(server.Url("/denied"), "{}"), 401, "bad sign", "HTTP/1.1 401 Unauthorized"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.request.url);
    auto op = client->Send(c.request);
    ASSERT_TRUE(Await(*client, op));
    // Answered, so the body is there to read, and failed, with the status line as its text.
    ASSERT_TRUE(op->Answered()) << op->FailureText();
    // Answered and Failed are not opposites. A 503 with a body is both, while a transport error is
    // failed but not answered.
    EXPECT_TRUE(op->Failed());
    EXPECT_EQ(op->StatusCode(), c.status);
    EXPECT_EQ(op->Response()->body, c.body);
    EXPECT_EQ(op->FailureText(), c.failure);
  }
}

TEST_F(CurlClient, ServedFilesArriveByteForByteEvenWhenCompressedOnTheWay) {
  TempDir dir;
  std::string json = "[";
  for (int i = 0; i < 2000; ++i) json += "{\"name\":\"player " + std::to_string(i) + "\",\"votes\":" + std::to_string(i * 7) + "},";
  // Each element was written with a comma after it, so the last comma is overwritten with the
  // closing bracket to leave a valid array.
  json.back() = ']';
  std::string picture(70000, '\0');
  // Since 31 is odd, each run of 256 bytes holds every byte value once, NUL and line ends
  // included. Adding i / 256 shifts each run by one: byte 0 is 0 and byte 256 is 1. A lost or
  // swapped run next to another therefore changes the result.
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>((i * 31 + i / 256) & 0xFF);
  dir.WriteFile("club/matches.json", json);
  dir.WriteFile("club/img/crest.png", picture);
  server.ServeFolder(dir.Path(), "/content");

  struct Case {
    std::string path;
    // A reference spares a copy of the large bodies; both strings are declared before the table
    // and outlive it.
    const std::string& bytes;
    std::string contentType;
    bool compressed;
  } cases[] = {
      {"/content/club/matches.json", json, "application/json", true},
      {"/content/club/img/crest.png", picture, "image/png", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto op = client->Send(HttpRequest::Get(server.Url(c.path)));
    ASSERT_TRUE(Await(*client, op));
    ASSERT_TRUE(op->Answered()) << op->FailureText();
    EXPECT_EQ(op->StatusCode(), 200);
    EXPECT_EQ(op->Response()->HeaderValue("Content-Type"), c.contentType);
    // The server compresses text when the client offers it; the body arrives decoded.
    EXPECT_EQ(op->Response()->FindHeader("Content-Encoding") != nullptr, c.compressed);
    EXPECT_EQ(op->Response()->body.size(), c.bytes.size());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole body, as EXPECT_EQ
    // would.
    EXPECT_TRUE(op->Response()->body == c.bytes);
    EXPECT_EQ(op->Progress(), 1.0f);
    // The picture travels uncompressed, so its size on the wire and its decoded size are both
    // 70000. A compressed answer has two different sizes, so the counters are not compared with
    // the body there.
    if (!c.compressed) {
      EXPECT_EQ(op->BytesReceived(), static_cast<int64_t>(c.bytes.size()));
      EXPECT_EQ(op->BytesExpected(), static_cast<int64_t>(c.bytes.size()));
    }
  }
  // A HEAD answer announces 70000 bytes but sends none, so the client must finish without waiting
  // for them.
  auto head = client->Send(HttpRequest::Head(server.Url("/content/club/img/crest.png")));
  ASSERT_TRUE(Await(*client, head));
  ASSERT_TRUE(head->Answered()) << head->FailureText();
  EXPECT_EQ(head->StatusCode(), 200);
  EXPECT_EQ(head->Response()->HeaderValue("Content-Length"), std::to_string(picture.size()));
  EXPECT_EQ(head->Response()->body, "");
}

TEST_F(CurlClient, RedirectsAreFollowedUpToTheLimit) {
  server.Get("/old", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(server.Url("/new")); });
  server.Get("/new", [](const httplib::Request&, httplib::Response& res) { res.set_content("moved here", "text/plain"); });
  // This address redirects to itself, so only the client's redirect limit can end the request.
  server.Get("/loop", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(server.Url("/loop")); });

  auto moved = client->Send(HttpRequest::Get(server.Url("/old")));
  // Both requests are under way before either is awaited, so the second may already be done when
  // its own wait begins.
  auto looping = client->Send(HttpRequest::Get(server.Url("/loop")));
  ASSERT_TRUE(Await(*client, moved));
  ASSERT_TRUE(Await(*client, looping));
  ASSERT_TRUE(moved->Answered()) << moved->FailureText();
  EXPECT_EQ(moved->Response()->body, "moved here");
  EXPECT_EQ(moved->Response()->finalUrl, server.Url("/new"));
  // Every hop was a proper HTTP response, yet running out of redirects counts as a request without
  // an answer.
  EXPECT_FALSE(looping->Answered());
  EXPECT_NE(looping->FailureText().find("redirect"), std::string::npos) << looping->FailureText();
}

TEST_F(CurlClient, TransportFailuresAreErrorsWithTheLibrarysText) {
  server.Get("/slow", [](const httplib::Request&, httplib::Response& res) { res.set_content("late", "text/plain"); });
  // The delay is far longer than the 0.3 second time-outs below, so the answer cannot win the
  // race.
  server.SetDelay("/slow", 20s);
  const std::string refusedUrl = "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/doc.json";
  struct Case {
    HttpRequest request;
    // Only a part of the message is matched. "onnect" fits both "Connect" and "connect", and the
    // "resolve" case uses the reserved .invalid domain, which never has an address.
    std::string errorPart;
  } cases[] = {
      {HttpRequest::Get(server.Url("/slow")).Timeout(0.3), "timed out"},
      {HttpRequest::Head(server.Url("/slow")).Timeout(0.3), "timed out"},
      {HttpRequest::Get(refusedUrl), "onnect"},
      {HttpRequest::Get("http://no-such-host.invalid/doc.json"), "resolve"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.request.url);
    auto op = client->Send(c.request);
    ASSERT_TRUE(Await(*client, op));
    EXPECT_FALSE(op->Answered());
    EXPECT_TRUE(op->Failed());
    // No status line was received, so the code stays 0 and there is no response object to read.
    EXPECT_EQ(op->StatusCode(), 0);
    EXPECT_EQ(op->Response(), nullptr);
    EXPECT_NE(op->FailureText().find(c.errorPart), std::string::npos) << op->FailureText();
  }
}

TEST_F(CurlClient, BadRequestsFailWithAClearErrorInsteadOfCrashing) {
  // The table covers an empty and a malformed URL, schemes other than HTTP, a header value whose
  // line break would start a second header line, and a header name containing the separator
  // itself.
  struct Case {
    HttpRequest request;
  } cases[] = {
      {HttpRequest::Get("")},
      {HttpRequest::Get("not a url")},
      {HttpRequest::Get("file:///etc/passwd")},
      {HttpRequest::Get("ftp://127.0.0.1/x")},
      {HttpRequest::Get(server.Url("/x")).Header("X-Bad", "a\r\nInjected: yes")},
      {HttpRequest::Get(server.Url("/x")).Header("Bad:Name", "v")},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.request.url);
    auto op = client->Send(c.request);
    // Even a request that cannot be sent gives back an operation, and it completes through the
    // same polling as the others.
    ASSERT_TRUE(Await(*client, op));
    EXPECT_FALSE(op->Answered());
    EXPECT_FALSE(op->FailureText().empty());
    auto blocking = client->SendBlocking(c.request);
    EXPECT_FALSE(blocking.Ok());
    EXPECT_FALSE(blocking.ErrorText().empty());
  }
  // The two header cases point at the running server, so a count of zero shows they were refused
  // before anything was sent.
  EXPECT_EQ(server.RequestCount(), 0u);
}

// The limit is passed when the client is made, so this test builds its own pair instead of using
// the fixture. The server is declared first and so outlives the client.
TEST(CurlClientLimits, ABodyOverTheLimitFailsTheRequest) {
  LoopbackServer server;
  server.Get("/big", [](const httplib::Request&, httplib::Response& res) { res.set_content(std::string(5000, 'x'), "application/zip"); });
  ASSERT_TRUE(server.Start());
  CurlHttpClientOptions options;
  options.maxResponseBytes = 1000;
  auto client = MakeCurlClient(options);
  ASSERT_TRUE(client);
  auto op = client->Send(HttpRequest::Get(server.Url("/big")));
  ASSERT_TRUE(Await(*client, op));
  EXPECT_FALSE(op->Answered());
  EXPECT_NE(op->FailureText().find("too large"), std::string::npos) << op->FailureText();
}

TEST_F(CurlClient, ACancelledRequestCompletesAsCancelledAndNothingArrivesLater) {
  server.Get("/slow/.*", [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.path, "text/plain"); });
  server.SetDelay("/slow/short", 100ms);
  server.SetDelay("/slow/long", 400ms);

  int callbacks = 0;
  auto neverSent = client->Send(HttpRequest::Get(server.Url("/slow/never")));
  neverSent->OnDone([&](HttpOperation&) { ++callbacks; });
  neverSent->Cancel();

  auto inFlight = client->Send(HttpRequest::Get(server.Url("/slow/short")));
  inFlight->OnDone([&](HttpOperation&) { ++callbacks; });
  ASSERT_TRUE(PollUntil(*client, [&] { return server.RequestCount() == 1; }));
  inFlight->Cancel();
  // No Poll runs between Cancel and these checks, so Cancel itself must finish the operation.
  EXPECT_TRUE(inFlight->IsDone());
  EXPECT_TRUE(inFlight->Cancelled());
  EXPECT_EQ(inFlight->FailureText(), "cancelled");

  // The longer request is answered after the cancelled one would have been.
  auto later = client->Send(HttpRequest::Get(server.Url("/slow/long")));
  ASSERT_TRUE(Await(*client, later));
  ASSERT_TRUE(later->Answered()) << later->FailureText();
  // Extra polls give a late completion the chance to be delivered before the callback count is
  // checked.
  for (int i = 0; i < 20; ++i) client->Poll();

  EXPECT_EQ(callbacks, 0);
  for (const auto& op : {neverSent, inFlight}) {
    EXPECT_FALSE(op->Answered());
    EXPECT_EQ(op->FailureText(), "cancelled");
  }
  EXPECT_EQ(client->InFlightCount(), 0u);
  // Nothing of either waits to be handed back (the transfer thread may have sent the
  // first before it was cancelled, and let it go then).
  EXPECT_EQ(client->FinishedWaiting(), 0u);
  // Cancelling a finished request changes nothing.
  later->Cancel();
  EXPECT_TRUE(later->Answered());
  EXPECT_FALSE(later->Cancelled());
}

TEST_F(CurlClient, ManyRequestsAreInFlightAtOnceOnOnePollLoop) {
  // Each answer waits until every request has reached the server, so a client that sent
  // them one after another would get 504s.
  constexpr int kCount = 6;
  // The handlers run at the same time on server threads, so the counter is guarded by this mutex.
  std::mutex m;
  std::condition_variable cv;
  int arrived = 0;
  server.Get("/gate/(\\d+)", [&](const httplib::Request& req, httplib::Response& res) {
    std::unique_lock lock(m);
    ++arrived;
    cv.notify_all();
    // Waiting releases the mutex, which lets the next handler in to count itself. The sixth
    // arrival finds the condition true and goes straight on, and its notify has woken the other
    // five.
    const bool all = cv.wait_for(lock, 10s, [&] { return arrived >= kCount; });
    res.status = all ? 200 : 504;
    res.set_content(req.matches[1].str(), "text/plain");
  });

  std::vector<std::shared_ptr<HttpOperation>> ops;
  std::vector<int> doneOrder;
  for (int i = 0; i < kCount; ++i) {
    ops.push_back(client->Send(HttpRequest::Get(server.Url("/gate/" + std::to_string(i)))));
    // The index is captured by value because the loop variable has moved on by the time the
    // callback runs.
    ops.back()->OnDone([&doneOrder, i](HttpOperation&) { doneOrder.push_back(i); });
  }
  // This holds even if some transfers have already finished, since an operation leaves the count
  // only when a Poll hands it back.
  EXPECT_EQ(client->InFlightCount(), static_cast<size_t>(kCount));
  ASSERT_TRUE(PollUntil(*client, [&] { return client->InFlightCount() == 0; }));
  for (int i = 0; i < kCount; ++i) {
    ASSERT_TRUE(ops[i]->Answered()) << ops[i]->FailureText();
    EXPECT_EQ(ops[i]->StatusCode(), 200);
    EXPECT_EQ(ops[i]->Response()->body, std::to_string(i));
  }
  // Only the number of callbacks is checked, because the server may release the six answers in any
  // order.
  EXPECT_EQ(doneOrder.size(), static_cast<size_t>(kCount));
}

TEST_F(CurlClient, ACallbackMaySendTheNextRequest) {
  server.Get("/step/(\\d)", [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.matches[1].str(), "text/plain"); });
  std::shared_ptr<HttpOperation> second;
  auto first = client->Send(HttpRequest::Get(server.Url("/step/1")));
  first->OnDone([&](HttpOperation& done) {
    // The first answer's body is "1", so the next address ends in /step/2. The client must accept
    // a new request while its Poll is still delivering this one.
    second = client->Send(HttpRequest::Get(server.Url("/step/" + std::to_string(std::stoi(done.Response()->body) + 1))));
  });
  // The pointer is null until the first callback has run, so it is tested before IsDone.
  ASSERT_TRUE(PollUntil(*client, [&] { return second && second->IsDone(); }));
  ASSERT_TRUE(second->Answered()) << second->FailureText();
  EXPECT_EQ(second->Response()->body, "2");
}

TEST_F(CurlClient, TheBlockingFormWorksFromABackgroundThreadWithoutAnyPoll) {
  server.Post("/vote", Echo);
  const std::string refusedUrl = "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/vote";
  std::optional<Result<HttpResponse>> accepted, refused;
  std::thread worker([&] {
    accepted = client->SendBlocking(HttpRequest::Post(server.Url("/vote"), "{\"choice\":9}").Header("X-Probe", "bg"));
    refused = client->SendBlocking(HttpRequest::Post(refusedUrl, "{}"));
  });
  // Joining first makes the worker's writes to both results visible here without a lock.
  worker.join();
  ASSERT_TRUE(accepted && refused);
  ASSERT_TRUE(accepted->Ok()) << accepted->ErrorText();
  EXPECT_EQ(accepted->Value().statusCode, 200);
  EXPECT_EQ(accepted->Value().body, "{\"choice\":9}");
  EXPECT_EQ(accepted->Value().HeaderValue("X-Echo-Probes"), "bg");
  EXPECT_FALSE(refused->Ok());
  EXPECT_NE(refused->ErrorText().find("onnect"), std::string::npos) << refused->ErrorText();
}

TEST_F(CurlClient, BlockingCallsFromSeveralThreadsDoNotDisturbTheFrameLoopsRequests) {
  server.Get("/n/(\\d+)", [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.matches[1].str(), "text/plain"); });
  server.SetDelay("/n/100", 200ms);
  auto frameRequest = client->Send(HttpRequest::Get(server.Url("/n/100")));
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        // The four threads use 0 to 4, 10 to 14, 20 to 24 and 30 to 34. These are 20 different
        // numbers, none of them 100, so an answer handed to the wrong caller would not match.
        const std::string n = std::to_string(t * 10 + i);
        auto r = client->SendBlocking(HttpRequest::Get(server.Url("/n/" + n)));
        if (r.Ok() && r.Value().body == n) ++good;
      }
    });
  ASSERT_TRUE(Await(*client, frameRequest));
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 20);
  ASSERT_TRUE(frameRequest->Answered()) << frameRequest->FailureText();
  EXPECT_EQ(frameRequest->Response()->body, "100");
}

TEST_F(CurlClient, ShuttingTheClientDownEndsItsRequestsWithoutCallbacks) {
  server.Get("/slow", [](const httplib::Request&, httplib::Response& res) { res.set_content("late", "text/plain"); });
  server.SetDelay("/slow", 20s);
  auto op = client->Send(HttpRequest::Get(server.Url("/slow")));
  bool called = false;
  op->OnDone([&](HttpOperation&) { called = true; });
  // Waiting for the server to see the request makes sure the client is destroyed in the middle of
  // a transfer.
  ASSERT_TRUE(PollUntil(*client, [&] { return server.RequestCount() == 1; }));
  client.reset();
  // The test still holds the operation, which must be finished and readable after its client is
  // gone.
  EXPECT_TRUE(op->IsDone());
  EXPECT_FALSE(op->Answered());
  EXPECT_FALSE(called);
}

}  // namespace
