/*
 * Decides whether a signed write is acceptable: its signature matches, its fields are well formed,
 * its timestamp is near the present and its signature has not been used before. The checks are
 * separate functions without shared state, except for ReplayGuard, which remembers used signatures
 * under its mutex. The guard reads a signature as hex digits, so SignatureValid() belongs before
 * it.
 */
#include "apps/service/signed_request.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

#include "engine/core/plain_text.h"
#include "platform/digests.h"

namespace Terrace::Service {

// The parts are joined in this order with nothing between them; a signer has to build the same
// bytes.
std::string ExpectedSignature(std::string_view fields, std::string_view secret, std::string_view ts) {
  std::string text;
  text.reserve(fields.size() + secret.size() + ts.size());
  text.append(fields).append(secret).append(ts);
  return Sha512Hex(text);
}

bool SignatureValid(std::string_view fields, std::string_view secret, std::string_view ts, std::string_view sign) {
  // An empty secret is refused, as the signature would then depend on public values alone.
  if (secret.empty() || ts.empty() || ts.size() > 20) return false;
  if (!std::all_of(ts.begin(), ts.end(), [](unsigned char c) { return std::isdigit(c); })) return false;
  const std::string expected = ExpectedSignature(fields, secret, ts);
  // Lengths are compared first because CRYPTO_memcmp reads expected.size() bytes from both; its
  // time does not depend on where they differ.
  return sign.size() == expected.size() && CRYPTO_memcmp(sign.data(), expected.data(), expected.size()) == 0;
}

bool FieldFits(std::string_view value, size_t maxBytes) {
  return value.size() <= maxBytes && IsPlainText(value) && value.find_first_of("\t\n") == std::string_view::npos;
}

bool NameFits(std::string_view value, size_t maxBytes) { return value.size() <= maxBytes && IsPlainName(value); }

// Nine digits at most keep the sum below a billion, so it cannot overflow. Signs and spaces are
// refused, leading zeros pass (007 is 7), and value is untouched on failure.
bool ParseSmallCount(std::string_view text, long long maxValue, long long& value) {
  if (text.empty() || text.size() > 9) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  long long v = 0;
  for (char c : text) v = v * 10 + (c - '0');
  if (v > maxValue) return false;
  value = v;
  return true;
}

// Both ends of the window count as fresh. Trailing characters fail the end check, and a number too
// large for long long fails through ec.
bool TimestampFresh(std::string_view ts, long long nowSeconds) {
  long long seconds = 0;
  auto [end, ec] = std::from_chars(ts.data(), ts.data() + ts.size(), seconds);
  return ec == std::errc() && end == ts.data() + ts.size() && !ts.empty() && ts.front() != '-' &&
         seconds >= nowSeconds - kSignedRequestWindowSeconds && seconds <= nowSeconds + kSignedRequestWindowSeconds;
}

uint64_t ReplayGuard::KeyOf(std::string_view sign) {
  // The signature is a digest already: 16 of its hex digits are key enough.
  uint64_t key = 0;
  for (size_t i = 0; i < sign.size() && i < 16; ++i) key = key * 16 + static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(sign[i])) ? sign[i] - '0' : (sign[i] | 0x20) - 'a' + 10);
  return key;
}

void ReplayGuard::Forget(std::string_view sign) {
  std::lock_guard lock(mutex_);
  seen_.erase(KeyOf(sign));  // its expiry entry finds nothing when it comes due
}

// Purging, looking up and inserting happen under one lock, so of two simultaneous calls with the
// same signature just one gets true.
bool ReplayGuard::FirstUse(std::string_view sign, long long ts, long long nowSeconds) {
  const uint64_t key = KeyOf(sign);
  std::lock_guard lock(mutex_);
  // Strictly less: a timestamp is still fresh in the second it expires, so its entry must survive
  // that second.
  while (!expiry_.empty() && expiry_.top().first < nowSeconds) {
    const auto it = seen_.find(expiry_.top().second);
    // After Forget() the key may have been stored again with another expiry; the times must match
    // before it is erased.
    if (it != seen_.end() && it->second == expiry_.top().first) seen_.erase(it);
    expiry_.pop();
  }
  const long long expires = ts + kSignedRequestWindowSeconds;
  const auto [it, inserted] = seen_.emplace(key, expires);
  if (!inserted) return false;
  expiry_.emplace(expires, key);
  return true;
}

size_t ReplayGuard::Remembered() const {
  std::lock_guard lock(mutex_);
  // May include expired entries, since only FirstUse() clears them out.
  return seen_.size();
}

}  // namespace Terrace::Service
