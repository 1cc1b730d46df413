// Decoding and encoding of pictures: PNG through libpng, JPEG through turbojpeg. Bytes
// in, a Texture (RGBA8, rows top first) out, and back. Bad or truncated bytes give an
// error text, never a crash. Stateless functions; the caller owns what they return.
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

// Any PNG (palette, grey, 16-bit, interlaced) or baseline/progressive JPEG into RGBA8.
Result<std::shared_ptr<Texture>> DecodeImage(std::span<const uint8_t> bytes);

// RGBA8 PNG, alpha kept.
Result<std::vector<uint8_t>> EncodePng(const Texture& texture);
// JPEG (alpha dropped); quality 1..100, 75 is the usual default.
Result<std::vector<uint8_t>> EncodeJpeg(const Texture& texture, int quality = 75);

}  // namespace Terrace
