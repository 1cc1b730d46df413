// Decoding and encoding of pictures: PNG through libpng, JPEG through turbojpeg. Bytes
// in, a Texture (RGBA8, rows top first) out, and back. Bad, truncated or damaged bytes
// and pictures larger than the caller's bound give an error text, never a crash or a
// half-grey picture. Stateless functions; the caller owns what they return.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/render/texture.h"
#include "engine/core/result.h"

namespace Terrace {

enum class ImageFormat { Unknown, Png, Jpeg };

// By the magic bytes at the start (PNG: 89 50 4E 47, JPEG: FF D8 FF).
ImageFormat DetectImageFormat(std::span<const uint8_t> bytes);

// The most pixels a decoded picture may have unless the caller says otherwise: twice the
// largest picture the features show (the portal's 4096x2048 sky), 64 MB as RGBA8.
inline constexpr uint64_t kDefaultMaxPicturePixels = 4096ull * 4096ull;

struct ImageDecodeLimits {
  // A picture whose header asks for more is refused before any pixel memory is taken.
  uint64_t maxPixels = kDefaultMaxPicturePixels;
  // The size the picture is shown at, when the caller knows it (0: whole). A JPEG larger
  // than it is decoded at the smallest of the decoder's scales (1/8 steps) that still
  // covers it, width and height, so that its pixels are never taken at full size; a PNG
  // is decoded whole.
  int fitWidth = 0, fitHeight = 0;
};

// Any PNG (palette, grey, 16-bit, interlaced) or baseline/progressive JPEG into RGBA8.
// 16-bit channels are scaled to 8 bits; gamma is handled as libpng's own sRGB reader
// does (a gAMA or sRGB chunk when there is one, else sRGB for 8-bit files and linear
// for 16-bit ones), so interlaced and plain copies of one picture decode alike.
// Refused: a size over `limits`, a header whose size the data cannot hold, data that
// ends early (a JPEG scan cut short, a progression that stops before its last scan) or
// is corrupt. A JPEG without its end marker after complete scans is accepted.
Result<std::shared_ptr<Texture>> DecodeImage(std::span<const uint8_t> bytes, const ImageDecodeLimits& limits = {});

// RGBA8 PNG, alpha kept.
Result<std::vector<uint8_t>> EncodePng(const Texture& texture);
// JPEG (alpha dropped); quality 1..100, 75 is the usual default.
Result<std::vector<uint8_t>> EncodeJpeg(const Texture& texture, int quality = 75);

}  // namespace Terrace
