// A picture in memory: RGBA8 pixels, rows top first (as in image files), with wrap and
// filter modes. Shared (std::shared_ptr) by materials, sprites and UI images; the GL
// backend uploads it lazily and again whenever Version() changes. A picture may be
// without pixels (a render target's, or one whose pixels were released once the GPU
// held them: cpuCopy); its size stays. Decoding and encoding live in image_codec.h.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/resources.h"

namespace Terrace {

enum class WrapMode { Clamp, Repeat };
// Trilinear also keeps smaller copies (mipmaps), for pictures drawn much smaller than
// their size (photos in lists); not for render targets.
enum class FilterMode { Point, Bilinear, Trilinear };
// What becomes of the pixels once a renderer keeps the picture itself (the GL backend's
// GPU copy). Released pixels read back through Renderer::ReadPixels(texture); the null
// renderer keeps nothing, so there the pixels always stay. Pictures that are drawn and
// never read again (downloaded pictures: 33 MB of them in the penalty menu) release.
enum class CpuCopy { Keep, ReleaseAfterUpload };

struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Color32&) const = default;
};

class Texture : public Resource {
 public:
  Texture(int width, int height);
  Texture(int width, int height, std::vector<uint8_t> rgba);
  // A picture of that size without pixels (a render target's, filled by a read-back).
  static std::shared_ptr<Texture> WithoutPixels(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // width * height * 4 bytes, rows top first; empty when the picture has none.
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  bool HasPixels() const { return !pixels_.empty(); }
  // Frees the pixels; the size and version stay (a renderer that holds the picture
  // draws on from its own copy).
  void ReleasePixels();
  // Write access; call MarkChanged() after changing pixels so the GPU copy is refreshed.
  std::vector<uint8_t>& MutablePixels() { return pixels_; }
  void MarkChanged() { ++version_; }
  uint64_t Version() const { return version_; }

  // x from the left, y from the TOP row; transparent black without pixels.
  Color32 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color32 c);
  void Fill(Color32 c);
  // Replaces the size and pixels (e.g. a downloaded image loaded into an existing texture).
  void Reset(int width, int height, std::vector<uint8_t> rgba);

  WrapMode wrapMode = WrapMode::Clamp;
  FilterMode filterMode = FilterMode::Bilinear;
  CpuCopy cpuCopy = CpuCopy::Keep;

 private:
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
  uint64_t version_ = 1;
};

}  // namespace Terrace
