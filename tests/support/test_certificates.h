// Certificates made on the spot for HTTPS tests: a development CA and a server
// certificate it signs for 127.0.0.1 and localhost, written as PEM files into a folder
// the test owns. Never trusted by the system; a client trusts them only when told to.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/loopback_server.h"

namespace Terrace::Testing {

struct TestCertificates {
  std::filesystem::path caCertificate;  // give this to the client as its extra CA file
  TlsFiles server;                      // give this to LoopbackServer
};

// The server certificate names `subjectAltNames` (OpenSSL's "IP:..,DNS:.." form).
// Throws std::runtime_error if OpenSSL fails (a broken test machine, not a test result).
TestCertificates MakeTestCertificates(const std::filesystem::path& dir,
                                      const std::string& subjectAltNames = "IP:127.0.0.1,DNS:localhost");

}  // namespace Terrace::Testing
