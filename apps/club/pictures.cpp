/*
 * Reads a picture's dimensions straight from its leading bytes, for two formats. PNG is recognised
 * by its signature and has its size at a fixed offset; a JPEG has to be walked segment by segment
 * until a frame header turns up.
 */
#include "apps/club/pictures.h"

namespace Terrace::Club {

namespace {
std::uint32_t Big32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}
}  // namespace

std::optional<std::pair<int, int>> PictureSize(std::span<const std::uint8_t> bytes) {
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (bytes.size() >= 24 && std::equal(kPng, kPng + 8, bytes.begin())) {
    const std::uint32_t w = Big32(bytes, 16), h = Big32(bytes, 20);
    // PNG stores unsigned 32-bit sizes; the bound keeps both casts to int exact.
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return std::nullopt;
    return std::pair<int, int>(int(w), int(h));
  }
  if (bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
      if (bytes[at] != 0xFF) return std::nullopt;
      const std::uint8_t marker = bytes[at + 1];
      if (marker == 0xFF) {
        ++at;
        continue;
      }
      const std::size_t length = (std::size_t(bytes[at + 2]) << 8) | bytes[at + 3];
      // C4, C8 and CC lie inside the frame range but are not frame headers; C4, for one, defines
      // Huffman tables.
      const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (frame) {
        if (at + 9 > bytes.size()) return std::nullopt;
        const int h = (bytes[at + 5] << 8) | bytes[at + 6];
        const int w = (bytes[at + 7] << 8) | bytes[at + 8];
        if (w == 0 || h == 0) return std::nullopt;
        return std::pair<int, int>(w, h);
      }
      if (length < 2) return std::nullopt;
      // The length counts its own two bytes but not the marker's two, so length 16 at offset 2
      // leads to offset 20.
      at += 2 + length;
    }
  }
  return std::nullopt;
}

}  // namespace Terrace::Club
