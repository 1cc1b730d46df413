// The check of a signed request: the URL carries "ts" (whole seconds since 1970 UTC) and
// "sign", the SHA-512 (128 lower-case hex digits) of the request's fields in the order
// each endpoint states, followed by the endpoint's signing secret and the same ts.
#pragma once

#include <string>
#include <string_view>

namespace Terrace::Service {

// The signature a client must send for these fields (already concatenated in order).
std::string ExpectedSignature(std::string_view fields, std::string_view secret, std::string_view ts);

// True when ts is a whole number and sign matches (compared in constant time).
bool SignatureValid(std::string_view fields, std::string_view secret, std::string_view ts, std::string_view sign);

}  // namespace Terrace::Service
