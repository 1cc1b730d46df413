// HTTPS against a loopback server whose certificate a test CA signed: refused while the
// client trusts only the system's store, accepted once the CA file is added to it.
#include <gtest/gtest.h>

#include "http_test_util.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"

using namespace Terrace;
using namespace Terrace::Testing;

namespace {

// Members initialise in declaration order and each depends on the one before: the certificates are
// made under dir, and the server takes its own from certs. Reordering them would use a member
// before it exists.
struct Https : testing::Test {
  TempDir dir;
  TestCertificates certs = MakeTestCertificates(dir / "tls");
  LoopbackServer server{certs.server};
  void SetUp() override {
    server.Get("/config.json", [](const httplib::Request&, httplib::Response& res) { res.set_content("{\"secure\":1}", "application/json"); });
    ASSERT_TRUE(server.Start());
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    // Over plain HTTP no certificate would be checked, and the tests would prove nothing.
    ASSERT_EQ(server.Url().rfind("https://", 0), 0u);
  }
};

TEST_F(Https, AnUnknownIssuerIsRefusedAndTheExtraCaFileMakesItTrusted) {
  auto systemOnly = MakeCurlClient();
  CurlHttpClientOptions withCa;
  withCa.extraCaFile = certs.caCertificate.string();
  auto trusting = MakeCurlClient(withCa);
  ASSERT_TRUE(systemOnly && trusting);

  // Both clients ask the same running server for the same URL, so the refusal can come only from
  // the missing CA file.
  auto refused = systemOnly->Send(HttpRequest::Get(server.Url("/config.json")));
  auto accepted = trusting->Send(HttpRequest::Get(server.Url("/config.json")));
  ASSERT_TRUE(Await(*systemOnly, refused));
  ASSERT_TRUE(Await(*trusting, accepted));
  EXPECT_FALSE(refused->Answered());
  EXPECT_NE(refused->FailureText().find("certificate"), std::string::npos) << refused->FailureText();
  ASSERT_TRUE(accepted->Answered()) << accepted->FailureText();
  EXPECT_EQ(accepted->Response()->body, "{\"secure\":1}");

  auto blocking = trusting->SendBlocking(HttpRequest::Get(server.Url("/config.json")));
  ASSERT_TRUE(blocking.Ok()) << blocking.ErrorText();
  EXPECT_EQ(blocking.Value().statusCode, 200);
  EXPECT_FALSE(systemOnly->SendBlocking(HttpRequest::Get(server.Url("/config.json"))).Ok());
}

TEST(HttpsNames, ACertificateForAnotherHostIsRefusedEvenFromATrustedIssuer) {
  TempDir dir;
  // The CA is trusted here, but the certificate names content.example while the client connects to
  // 127.0.0.1. Only the name check is left to refuse it.
  TestCertificates certs = MakeTestCertificates(dir.Path(), "DNS:content.example");
  LoopbackServer server{certs.server};
  server.Get("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
  ASSERT_TRUE(server.Start());
  CurlHttpClientOptions withCa;
  withCa.extraCaFile = certs.caCertificate.string();
  auto trusting = MakeCurlClient(withCa);
  ASSERT_TRUE(trusting);
  auto r = trusting->SendBlocking(HttpRequest::Get(server.Url("/x")));
  EXPECT_FALSE(r.Ok());
  EXPECT_NE(r.ErrorText().find("127.0.0.1"), std::string::npos) << r.ErrorText();
}

TEST(HttpsSettings, AnUnreadableOrEmptyCaFileIsAnErrorAtCreation) {
  TempDir dir;
  // This file can be read but holds no PEM block, so it gets past the reading step that stops
  // missing.pem, which is never written.
  const auto notPem = dir.WriteFile("not-a-cert.pem", "hello");
  struct Case {
    std::string path;
    std::string errorPart;
  } cases[] = {
      {(dir / "missing.pem").string(), "cannot read"},
      {notPem.string(), "no PEM certificate"},
  };
  for (const auto& c : cases) {
    CurlHttpClientOptions options;
    options.extraCaFile = c.path;
    // Create is called directly because the test needs the error text of the failed result.
    auto made = CurlHttpClient::Create(options);
    EXPECT_FALSE(made.Ok());
    EXPECT_NE(made.ErrorText().find(c.errorPart), std::string::npos) << made.ErrorText();
  }
}

}  // namespace
