#include "apps/service/signed_request.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/digests.h"

namespace Terrace::Service {

std::string ExpectedSignature(std::string_view fields, std::string_view secret, std::string_view ts) {
  std::string text;
  text.reserve(fields.size() + secret.size() + ts.size());
  text.append(fields).append(secret).append(ts);
  return Sha512Hex(text);
}

bool SignatureValid(std::string_view fields, std::string_view secret, std::string_view ts, std::string_view sign) {
  if (secret.empty() || ts.empty() || ts.size() > 20) return false;
  if (!std::all_of(ts.begin(), ts.end(), [](unsigned char c) { return std::isdigit(c); })) return false;
  const std::string expected = ExpectedSignature(fields, secret, ts);
  return sign.size() == expected.size() && CRYPTO_memcmp(sign.data(), expected.data(), expected.size()) == 0;
}

}  // namespace Terrace::Service
