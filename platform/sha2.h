// SHA-256 and SHA-512 in plain C++, for the builds with no OpenSSL (the browser's): the
// raw digests of the bytes as given. The desktop signs through OpenSSL; a test holds the
// two to the same answers.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace Terrace {

std::array<uint8_t, 32> Sha256(std::string_view bytes);
std::array<uint8_t, 64> Sha512(std::string_view bytes);

}  // namespace Terrace
