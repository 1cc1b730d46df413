// The check of a signed request: the URL carries "ts" (whole seconds since 1970 UTC) and
// "sign", the SHA-512 (128 lower-case hex digits) of the request's fields in the order
// each endpoint states, followed by the endpoint's signing secret and the same ts.
#pragma once

#include <cstdint>
#include <mutex>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Terrace::Service {

// A signed request whose ts is further than this from the service's clock is refused, so
// that a captured URL cannot be replayed later; within it, a write's signature is
// accepted once.
inline constexpr long long kSignedRequestWindowSeconds = 5 * 60;

// The signature a client must send for these fields (already concatenated in order).
std::string ExpectedSignature(std::string_view fields, std::string_view secret, std::string_view ts);

// True when ts is a whole number and sign matches (compared in constant time).
bool SignatureValid(std::string_view fields, std::string_view secret, std::string_view ts, std::string_view sign);

// The form of a signed write's fields, checked before anything is stored: an id is at
// most maxBytes of well-formed UTF-8 without control characters (C0, DEL, C1); a name
// shown to other fans also has no bidirectional marks, embeddings, overrides or isolates
// and no line or paragraph separator; a points value is plain digits from 0 to maxValue
// (no sign, no spaces, no exponent).
inline constexpr size_t kMaxNameBytes = 128;
inline constexpr size_t kMaxEmailBytes = 254;
inline constexpr size_t kMaxTicketBytes = 4096;
bool FieldFits(std::string_view value, size_t maxBytes);
bool NameFits(std::string_view value, size_t maxBytes);
bool ParseSmallCount(std::string_view text, long long maxValue, long long& value);

// Whether ts (whole seconds) is a number within the window around nowSeconds.
bool TimestampFresh(std::string_view ts, long long nowSeconds);

// The signatures of writes accepted within the window: a second request with the same
// signature is a replay. Entries leave once their ts is out of the window, so memory
// follows the write rate of the last ten minutes (16 bytes or so a write). Thread-safe.
class ReplayGuard {
 public:
  // True the first time a signature is offered (and remembers it); false for a repeat.
  bool FirstUse(std::string_view sign, long long ts, long long nowSeconds);
  // Lets a signature be used again (its write was not stored).
  void Forget(std::string_view sign);
  size_t Remembered() const;

 private:
  static uint64_t KeyOf(std::string_view sign);
  mutable std::mutex mutex_;
  std::unordered_map<uint64_t, long long> seen_;  // part of the signature -> when it expires
  std::priority_queue<std::pair<long long, uint64_t>, std::vector<std::pair<long long, uint64_t>>, std::greater<>>
      expiry_;
};

}  // namespace Terrace::Service
