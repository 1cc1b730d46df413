/*
 * Turns bytes into lower-case hex digests, makes random and device identifiers, and checks or
 * converts UTF-8 text. Hashing and randomness have two forms chosen at compile time, one for the
 * browser and one over OpenSSL, and both give their digests as hex. The device identifier prefers
 * a machine id, then a well-formed stored id, and makes a random one and stores it only when
 * neither is found. The text functions that check or convert walk their input with the same
 * decoder, which moves on at least one byte even over ill-formed input, so their loops end.
 */
#include "platform/digests.h"

#ifdef __EMSCRIPTEN__
#include <unistd.h>  // getentropy: the browser's crypto.getRandomValues

#include "platform/sha2.h"
#else
#include <openssl/evp.h>
#include <openssl/rand.h>
#endif

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/atomic_file.h"
#include "platform/data_folder.h"

namespace Terrace {
namespace {

// Writes the high half of each byte first, so 0x0F becomes "0f" and leading zeros are kept.
std::string Hex(const unsigned char* data, size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (size_t i = 0; i < size; ++i) {
    out[2 * i] = digits[data[i] >> 4];
    out[2 * i + 1] = digits[data[i] & 0xF];
  }
  return out;
}

#ifdef __EMSCRIPTEN__
// getentropy refuses requests above 256 bytes; the callers here ask for 16. A failure ends the
// process, since going on would hand out predictable identifiers.
void RandomBytes(unsigned char* out, size_t size) {
  if (getentropy(out, size) != 0) std::abort();
}
#else
void RandomBytes(unsigned char* out, size_t size) {
  if (RAND_bytes(out, static_cast<int>(size)) != 1) std::abort();
}

// The buffer has room for OpenSSL's largest digest, and `length` tells how much was filled: 64
// bytes for SHA-512, 32 for SHA-256.
std::string DigestHex(const EVP_MD* kind, std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  bool ok = context && EVP_DigestInit_ex(context.get(), kind, nullptr) == 1 &&
            EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) == 1 &&
            EVP_DigestFinal_ex(context.get(), digest.data(), &length) == 1;
  // A digest of memory only fails when OpenSSL cannot allocate; nothing sane follows.
  if (!ok) std::abort();
  return Hex(digest.data(), length);
}
#endif

// A missing or unreadable file gives "", just like an empty first line, so callers need only one
// test to move on to their next choice.
std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

#ifdef __EMSCRIPTEN__
std::string Sha512Hex(std::string_view bytes) {
  const auto digest = Sha512(bytes);
  return Hex(digest.data(), digest.size());
}
std::string Sha256Hex(std::string_view bytes) {
  const auto digest = Sha256(bytes);
  return Hex(digest.data(), digest.size());
}
#else
std::string Sha512Hex(std::string_view bytes) { return DigestHex(EVP_sha512(), bytes); }
std::string Sha256Hex(std::string_view bytes) { return DigestHex(EVP_sha256(), bytes); }
#endif

std::string NewUuidV4() {
  std::array<unsigned char, 16> bytes{};
  RandomBytes(bytes.data(), bytes.size());
  // Keeps the low four random bits: 0xAB becomes 0x4B, so the third group starts with 4.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  // Keeps six random bits: 0xFF becomes 0xBF, so the fourth group starts with 8, 9, a or b.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant 10xx
  std::string hex = Hex(bytes.data(), bytes.size());
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

Result<std::string> DeviceUniqueIdentifier(const std::string& dataFolder) {
  return DeviceUniqueIdentifier(dataFolder, {"/etc/machine-id", "/var/lib/dbus/machine-id"});
}

Result<std::string> DeviceUniqueIdentifier(const std::string& dataFolder,
                                           const std::vector<std::string>& machineIdFiles) {
  std::error_code error;
  // The folder need not exist yet: weakly_canonical resolves the part that does and normalises the
  // rest. If it fails, the path is used as given.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(dataFolder, error);
  std::string folder = error ? dataFolder : canonical.string();
  for (const auto& file : machineIdFiles) {
    std::string machine = ReadFirstLine(file);
    // The id depends on the machine, the separator, the folder and the cut to 32 digits; changing
    // how they combine gives existing installations a new id.
    if (!machine.empty()) return Sha256Hex(machine + "\n" + folder).substr(0, 32);
  }

  std::string idPath = folder + "/device-id";
  std::string stored = ReadFirstLine(idPath);
  // A stored id of another length or with other characters, such as upper-case hex, is ignored and
  // replaced below.
  if (stored.size() == 32 && stored.find_first_not_of("0123456789abcdef") == std::string::npos) return stored;
  if (Status made = EnsureFolder(folder); !made) return Error{"cannot keep the device id: " + made.ErrorText()};
  std::array<unsigned char, 16> random{};
  RandomBytes(random.data(), random.size());
  std::string fresh = Hex(random.data(), random.size());
  auto written = WriteFileAtomically(idPath, fresh + "\n");
  if (!written) return Error{"cannot keep the device id: " + written.ErrorText()};
  return fresh;
}

// The caller must keep `offset` below the size, as the lead byte is read unchecked. The returned
// length never reaches past the end.
Utf8Step DecodeUtf8At(std::string_view bytes, size_t offset) {
  auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[offset + i]); };
  const size_t available = bytes.size() - offset;
  unsigned char lead = at(0);
  if (lead < 0x80) return {lead, 1};
  size_t need = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  int32_t value = 0;
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlongs
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, value = lead & 0x07;
    // A smaller second byte would encode a value below U+10000, which fits in three bytes.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return {-1, 1};
  }
  for (size_t i = 1; i <= need; ++i) {
    // Input ending inside a character is one ill-formed piece: a final E2 82 gives length 2.
    if (i >= available) return {-1, i};
    unsigned char byte = at(i);
    bool fits = i == 1 ? (byte >= low && byte <= high) : IsContinuation(byte);
    // The byte that does not fit is not consumed, so decoding resumes on it: E2 41 gives one error
    // of length 1, then "A".
    if (!fits) return {-1, i};
    // Each continuation byte adds six bits: C3 A9 starts at 3 and becomes 0xE9.
    value = (value << 6) | (byte & 0x3F);
  }
  return {value, need + 1};
}

bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    Utf8Step step = DecodeUtf8At(bytes, i);
    if (step.codePoint < 0) return false;
    i += step.length;
  }
  return true;
}

std::string ToAscii(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    Utf8Step step = DecodeUtf8At(utf8, i);
    out.push_back(step.codePoint >= 0 && step.codePoint < 0x80 ? static_cast<char>(step.codePoint) : '?');
    i += step.length;
  }
  return out;
}

std::vector<uint8_t> Utf8Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Well-formed characters are copied unchanged. The result can outgrow the reserved size, since one
// bad byte becomes three.
std::string SanitizeUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    Utf8Step step = DecodeUtf8At(bytes, i);
    if (step.codePoint < 0) out += "\xEF\xBF\xBD";
    else out.append(bytes.substr(i, step.length));
    i += step.length;
  }
  return out;
}

}  // namespace Terrace
