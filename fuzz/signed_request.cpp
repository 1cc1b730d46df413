// Fuzzes the service's check of signed requests (every field comes from a client).
// The input is split at NUL bytes into fields, secret, ts and sign. Properties: the
// check never crashes; it accepts the expected signature exactly when the secret is
// set and ts is 1 to 20 digits; it rejects any other sign, including the expected one
// with one byte changed, cut short or in capitals.
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "apps/service/signed_request.h"
#include "fuzz/fuzz_support.h"

namespace {

std::vector<std::string_view> SplitAll(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = text.find('\0');
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool WellFormedTs(std::string_view ts) {
  if (ts.empty() || ts.size() > 20) return false;
  for (char c : ts)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = SplitAll(Terrace::Fuzz::Text(data, size));
  const std::string_view fields = parts[0];
  const std::string_view secret = parts.size() > 1 ? parts[1] : std::string_view("secret");
  const std::string_view ts = parts.size() > 2 ? parts[2] : std::string_view("1700000000");
  const std::string_view sign = parts.size() > 3 ? parts[3] : std::string_view();
  namespace S = Terrace::Service;

  const std::string expected = S::ExpectedSignature(fields, secret, ts);
  FUZZ_CHECK(expected.size() == 128, "a signature that is not 128 hex digits");
  for (char c : expected) FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'), "a signature not in lower-case hex");
  FUZZ_CHECK(S::ExpectedSignature(fields, secret, ts) == expected, "the signature of the same fields changed");

  const bool acceptable = !secret.empty() && WellFormedTs(ts);
  FUZZ_CHECK(S::SignatureValid(fields, secret, ts, expected) == acceptable,
             acceptable ? "the expected signature is rejected" : "a request without a secret or a whole ts is accepted");

  // The fuzzed sign: valid only when it is the expected one.
  FUZZ_CHECK(S::SignatureValid(fields, secret, ts, sign) == (acceptable && sign == expected),
             "a sign other than the expected one is accepted");

  std::string changed = expected;
  const size_t at = size % changed.size();
  changed[at] = changed[at] == '0' ? '1' : '0';
  FUZZ_CHECK(!S::SignatureValid(fields, secret, ts, changed), "a sign with one digit changed is accepted");
  FUZZ_CHECK(!S::SignatureValid(fields, secret, ts, std::string_view(expected).substr(0, 127)), "a short sign is accepted");
  std::string upper = expected;
  bool hasLetter = false;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'f') {
      c = static_cast<char>(c - 'a' + 'A');
      hasLetter = true;
    }
  }
  if (hasLetter) FUZZ_CHECK(!S::SignatureValid(fields, secret, ts, upper), "an upper-case sign is accepted");
  return 0;
}
