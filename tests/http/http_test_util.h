// Shared by the HTTP tests: a loopback server plus a real client, and a poll loop that
// gives up after a generous wall-clock limit so a broken client fails instead of hanging.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/http/curl_http_client.h"
#include "tests/support/loopback_server.h"

namespace Terrace::Testing {

// Polls until the condition holds; false if it still fails after `limit`.
template <class Done>
bool PollUntil(HttpClient& client, Done done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    client.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline bool Await(HttpClient& client, const std::shared_ptr<HttpOperation>& op) {
  return PollUntil(client, [&] { return op->IsDone(); });
}

inline std::shared_ptr<CurlHttpClient> MakeCurlClient(CurlHttpClientOptions options = {}) {
  auto made = CurlHttpClient::Create(std::move(options));
  EXPECT_TRUE(made.Ok()) << made.ErrorText();
  return made.Ok() ? made.Value() : nullptr;
}

struct LoopbackFixture : testing::Test {
  LoopbackServer server;
  std::shared_ptr<CurlHttpClient> client;
  void SetUp() override {
    ASSERT_TRUE(server.Start());
    client = MakeCurlClient();
    ASSERT_TRUE(client);
  }
};

// A port on which nothing listens: bound once by the system's choice, then released.
int UnusedPort();

}  // namespace Terrace::Testing
