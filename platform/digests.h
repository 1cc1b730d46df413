// Digests, identifiers and text encodings the features sign and name things with:
// SHA-512 as 128 lower-case hex digits (request signatures), random version-4 UUIDs,
// the device's unique identifier, and UTF-8 / 7-bit ASCII conversions. Pure functions
// over OpenSSL (in the browser over platform/sha2.h and the browser's random source); no
// state except the identifier file described below.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace Terrace {

// 128 lower-case hexadecimal digits of SHA-512 over the bytes as given.
std::string Sha512Hex(std::string_view bytes);
// 64 lower-case hexadecimal digits of SHA-256.
std::string Sha256Hex(std::string_view bytes);

// A random (RFC 4122 version 4) UUID from the system CSPRNG, e.g.
// "0f8a3c1e-5b2d-4e7f-9a6b-1c2d3e4f5a6b": 36 characters, lower case.
std::string NewUuidV4();

// 32 lower-case hex digits, stable for this machine and this data folder: SHA-256 of
// the machine id (/etc/machine-id, else /var/lib/dbus/machine-id) and the folder's
// canonical path. A machine without either file gets a random id generated once and
// kept in the folder as "device-id". An error only when that file cannot be written.
Result<std::string> DeviceUniqueIdentifier(const std::string& dataFolder);
// The same with the machine-id files to try, in order (tests name absent ones).
Result<std::string> DeviceUniqueIdentifier(const std::string& dataFolder,
                                           const std::vector<std::string>& machineIdFiles);

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values past
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// 7-bit ASCII: every code point outside ASCII becomes one "?" ("Núñez" -> "N??ez",
// a 4-byte emoji -> "?"); every ill-formed UTF-8 sequence (maximal subpart) also
// becomes one "?".
std::string ToAscii(std::string_view utf8);

// The UTF-8 bytes of a text (our strings are already UTF-8; this only changes type).
std::vector<uint8_t> Utf8Bytes(std::string_view text);

// Replaces every ill-formed sequence with U+FFFD, so the result is valid UTF-8.
std::string SanitizeUtf8(std::string_view bytes);

// One step of a UTF-8 decoder: the code point at `offset` and its length in bytes, or
// codePoint -1 with the length of the ill-formed subpart (at least 1).
struct Utf8Step {
  int32_t codePoint = -1;
  size_t length = 1;
};
Utf8Step DecodeUtf8At(std::string_view bytes, size_t offset);

}  // namespace Terrace
