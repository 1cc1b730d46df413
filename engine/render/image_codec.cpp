#include "engine/render/image_codec.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "engine/core/frame_loop_guard.h"

namespace Terrace {

namespace {

std::string SizeText(uint64_t width, uint64_t height) { return std::to_string(width) + "x" + std::to_string(height); }

// ---- PNG ----

// The longest run zlib can expand one compressed byte into is a little over 1030 bytes:
// data that inflates to more than this many times its size cannot be a real stream.
constexpr uint64_t kMaxInflateRatio = 1032;

// The bytes of every IDAT chunk, walking the chunk list without trusting its lengths
// beyond the data.
uint64_t CompressedPngBytes(std::span<const uint8_t> bytes) {
  uint64_t total = 0;
  size_t at = 8;
  while (at + 8 <= bytes.size()) {
    const uint64_t length = uint64_t{bytes[at]} << 24 | uint64_t{bytes[at + 1]} << 16 |
                            uint64_t{bytes[at + 2]} << 8 | bytes[at + 3];
    const bool idat = bytes[at + 4] == 'I' && bytes[at + 5] == 'D' && bytes[at + 6] == 'A' && bytes[at + 7] == 'T';
    const uint64_t available = bytes.size() - at - 8;
    if (idat) total += std::min(length, available);
    if (length + 4 > available) break;
    at += static_cast<size_t>(length) + 12;
  }
  return total;
}

// What the libpng callbacks share; plain data only, because libpng leaves by longjmp.
struct PngJob {
  std::span<const uint8_t> bytes;
  size_t offset = 0;
  uint64_t maxPixels = 0;
  char error[200] = {};
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<uint8_t>* pixels = nullptr;
  std::vector<png_bytep>* rows = nullptr;
  png_uint_32 width = 0, height = 0;
};

void SetJobError(PngJob& job, const char* text) {
  std::snprintf(job.error, sizeof job.error, "%s", text);
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  SetJobError(*static_cast<PngJob*>(png_get_error_ptr(png)), message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}  // recoverable oddities (unknown chunks, bad sRGB profiles)

void ReadPngBytes(png_structp png, png_bytep out, size_t length) {
  auto& job = *static_cast<PngJob*>(png_get_io_ptr(png));
  if (length > job.bytes.size() - job.offset) png_error(png, "the data ends early");
  std::memcpy(out, job.bytes.data() + job.offset, length);
  job.offset += length;
}

// The whole read through libpng's classic interface. Its simplified reader scales the
// rows of 16-bit interlaced pictures wrongly (libpng 1.6.39), so the transforms are set
// here one by one, in the order and with the gamma defaults that reader uses.
// Returns false with job.error set. Nothing here owns memory: libpng may longjmp out.
bool RunPngRead(PngJob& job) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  png_set_read_fn(job.png, &job, ReadPngBytes);
  png_read_info(job.png, job.info);

  job.width = png_get_image_width(job.png, job.info);
  job.height = png_get_image_height(job.png, job.info);
  const int depth = png_get_bit_depth(job.png, job.info);
  const int colour = png_get_color_type(job.png, job.info);
  const bool interlaced = png_get_interlace_type(job.png, job.info) != PNG_INTERLACE_NONE;
  const uint64_t pixels = uint64_t{job.width} * job.height;
  if (pixels == 0 || pixels > job.maxPixels) {
    std::snprintf(job.error, sizeof job.error, "%s is more than the %llu pixels a picture may have",
                  SizeText(job.width, job.height).c_str(), static_cast<unsigned long long>(job.maxPixels));
    return false;
  }
  // The filtered rows the compressed data must inflate to (interlacing adds a little).
  const uint64_t rowBytes = (uint64_t{job.width} * png_get_channels(job.png, job.info) * depth + 7) / 8;
  const uint64_t rawBytes = (rowBytes + 1) * job.height;
  const uint64_t compressed = CompressedPngBytes(job.bytes);
  if (compressed * kMaxInflateRatio + 64 < (interlaced ? rawBytes - rawBytes / 8 : rawBytes)) {
    std::snprintf(job.error, sizeof job.error, "%s is more than its %llu bytes of data can hold",
                  SizeText(job.width, job.height).c_str(), static_cast<unsigned long long>(compressed));
    return false;
  }

  // The file's gamma when it names one; else sRGB, or linear light for 16-bit channels.
  png_set_alpha_mode_fixed(job.png, PNG_ALPHA_PNG, depth == 16 ? PNG_GAMMA_LINEAR : PNG_DEFAULT_sRGB);
  png_set_expand(job.png);  // palettes to RGB, 1-4 bit greys to 8, tRNS to alpha
  if (depth == 16) png_set_scale_16(job.png);
  if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(job.png);
  if (!(colour & PNG_COLOR_MASK_ALPHA)) png_set_add_alpha(job.png, 0xFF, PNG_FILLER_AFTER);
  png_set_alpha_mode_fixed(job.png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);  // out: sRGB, straight alpha
  png_set_interlace_handling(job.png);
  png_read_update_info(job.png, job.info);
  if (png_get_rowbytes(job.png, job.info) != size_t{job.width} * 4) png_error(job.png, "unexpected row layout");

  job.pixels->resize(static_cast<size_t>(pixels) * 4);
  job.rows->resize(job.height);
  for (png_uint_32 y = 0; y < job.height; ++y) (*job.rows)[y] = job.pixels->data() + size_t{y} * job.width * 4;
  png_read_image(job.png, job.rows->data());
  png_read_end(job.png, nullptr);
  return true;
}

Result<std::shared_ptr<Texture>> DecodePng(std::span<const uint8_t> bytes, const ImageDecodeLimits& limits) {
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
  PngJob job;
  job.bytes = bytes;
  job.maxPixels = limits.maxPixels;
  job.pixels = &pixels;
  job.rows = &rows;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, OnPngError, OnPngWarning);
  if (job.png) job.info = png_create_info_struct(job.png);
  if (!job.png || !job.info) {
    png_destroy_read_struct(job.png ? &job.png : nullptr, nullptr, nullptr);
    return Error{"PNG decode failed: out of memory"};
  }
  const bool read = RunPngRead(job);
  png_destroy_read_struct(&job.png, &job.info, nullptr);
  if (!read) return Error{std::string("PNG decode failed: ") + job.error};
  return std::make_shared<Texture>(static_cast<int>(job.width), static_cast<int>(job.height), std::move(pixels));
}

// ---- JPEG ----

struct TurboHandle {
  tjhandle handle;
  explicit TurboHandle(tjhandle h) : handle(h) {}
  ~TurboHandle() {
    if (handle) tjDestroy(handle);
  }
  TurboHandle(const TurboHandle&) = delete;
  TurboHandle& operator=(const TurboHandle&) = delete;
};

std::string TurboError(tjhandle h) { return tjGetErrorStr2(h); }

// The marker structure of a JPEG, read before decoding: turbojpeg decodes whatever
// arrived and only warns when the data ends early, which would store a half-grey picture.
struct JpegLayout {
  std::string error;              // a structural fault; "" when none was found
  bool sequential = true;         // baseline or extended (one pass per component)
  bool huffman = true;            // not arithmetic coding
  bool ended = false;             // an end marker (FF D9) was reached
  bool complete = false;          // every component got every bit of every coefficient
  uint64_t entropyBytes = 0;      // bytes of coded data in all scans
};

JpegLayout ReadJpegLayout(std::span<const uint8_t> bytes) {
  JpegLayout layout;
  struct Component {
    int id = -1;
    bool scanned = false;
    int lowestBit[64];  // per coefficient: the last successive-approximation bit sent, 99 = none
  };
  std::vector<Component> components;
  bool framed = false;
  size_t at = 2;
  auto u16 = [&](size_t i) { return (size_t{bytes[i]} << 8) | bytes[i + 1]; };
  while (at < bytes.size()) {
    if (bytes[at] != 0xFF) {  // stray bytes between segments: the decoder skips them too
      ++at;
      continue;
    }
    while (at < bytes.size() && bytes[at] == 0xFF) ++at;  // fill bytes
    if (at >= bytes.size()) break;
    const uint8_t marker = bytes[at++];
    if (marker == 0xD9) {
      layout.ended = true;
      break;
    }
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    if (at + 2 > bytes.size()) return layout.error = "the data ends inside a segment", layout;
    const size_t length = u16(at);
    if (length < 2 || at + length > bytes.size()) return layout.error = "the data ends inside a segment", layout;
    const size_t body = at + 2, next = at + length;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (framed || length < 8) return layout.error = "a damaged frame header", layout;
      framed = true;
      layout.sequential = !(marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE);
      layout.huffman = marker < 0xC8;
      const size_t count = bytes[body + 5];
      if (count == 0 || length != 8 + 3 * count) return layout.error = "a damaged frame header", layout;
      for (size_t c = 0; c < count; ++c) {
        Component component;
        component.id = bytes[body + 6 + 3 * c];
        std::fill(std::begin(component.lowestBit), std::end(component.lowestBit), 99);
        components.push_back(component);
      }
    } else if (marker == 0xDA) {
      if (!framed || length < 6) return layout.error = "a scan before its frame", layout;
      const size_t count = bytes[body];
      if (count == 0 || length != 6 + 2 * count) return layout.error = "a damaged scan header", layout;
      const int first = bytes[body + 1 + 2 * count], last = bytes[body + 2 + 2 * count];
      const int high = bytes[body + 3 + 2 * count] >> 4, low = bytes[body + 3 + 2 * count] & 15;
      for (size_t c = 0; c < count; ++c) {
        const int id = bytes[body + 1 + 2 * c];
        for (Component& component : components) {
          if (component.id != id) continue;
          component.scanned = true;
          if (layout.sequential) {
            std::fill(std::begin(component.lowestBit), std::end(component.lowestBit), 0);
          } else if (first <= last && last < 64 && (high == 0 || high == low + 1)) {
            for (int k = first; k <= last; ++k) component.lowestBit[k] = std::min(component.lowestBit[k], low);
          }
        }
      }
      // The coded data runs to the next marker that is not a stuffed zero or a restart.
      size_t end = next;
      while (end < bytes.size()) {
        if (bytes[end] == 0xFF && end + 1 < bytes.size()) {
          const uint8_t following = bytes[end + 1];
          if (following == 0x00 || (following >= 0xD0 && following <= 0xD7) || following == 0xFF) {
            end += following == 0xFF ? 1 : 2;
            continue;
          }
          break;
        }
        ++end;
      }
      layout.entropyBytes += end - next;
      at = end;
      continue;
    }
    at = next;
  }
  layout.complete = framed;
  for (const Component& component : components) {
    for (int bit : component.lowestBit) layout.complete = layout.complete && bit == 0;
  }
  return layout;
}

// Warnings that real encoders' output raises and that leave the picture whole.
bool HarmlessJpegWarning(const std::string& text) {
  return text.find("extraneous bytes before marker 0xd9") != std::string::npos ||
         text.find("unknown JFIF revision") != std::string::npos;
}

// The smallest of turbojpeg's scales whose picture still covers the fit box (the whole
// picture when there is no box or it is not smaller).
std::pair<int, int> ScaledJpegSize(int width, int height, const ImageDecodeLimits& limits) {
  if (limits.fitWidth <= 0 || limits.fitHeight <= 0 || (width <= limits.fitWidth && height <= limits.fitHeight))
    return {width, height};
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  std::pair<int, int> best{width, height};
  for (int i = 0; factors && i < count; ++i) {
    const tjscalingfactor f = factors[i];
    if (f.num > f.denom) continue;  // never larger than the picture
    const int w = TJSCALED(width, f), h = TJSCALED(height, f);
    if (w >= std::min(width, limits.fitWidth) && h >= std::min(height, limits.fitHeight) &&
        uint64_t(w) * uint64_t(h) < uint64_t(best.first) * uint64_t(best.second))
      best = {w, h};
  }
  return best;
}

Result<std::shared_ptr<Texture>> DecodeJpeg(std::span<const uint8_t> bytes, const ImageDecodeLimits& limits) {
  TurboHandle tj(tjInitDecompress());
  if (!tj.handle) return Error{"JPEG decode failed: no decoder"};
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  auto* data = const_cast<unsigned char*>(bytes.data());  // turbojpeg's API is not const-correct
  if (tjDecompressHeader3(tj.handle, data, static_cast<unsigned long>(bytes.size()), &width, &height, &subsampling,
                          &colorspace) != 0)
    return Error{"JPEG decode failed: " + TurboError(tj.handle)};
  const uint64_t pixels = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0));
  if (pixels == 0 || pixels > limits.maxPixels)
    return Error{"JPEG decode failed: " + SizeText(uint64_t(width), uint64_t(height)) + " is more than the " +
                 std::to_string(limits.maxPixels) + " pixels a picture may have"};

  const JpegLayout layout = ReadJpegLayout(bytes);
  if (!layout.error.empty()) return Error{"JPEG decode failed: " + layout.error};
  if (!layout.complete) return Error{"JPEG decode failed: the data ends before the picture's last scan"};
  // Huffman coding spends at least one bit on every 8x8 block's first coefficient.
  const uint64_t blocks = uint64_t((width + 7) / 8) * uint64_t((height + 7) / 8);
  if (layout.huffman && layout.entropyBytes * 8 < blocks)
    return Error{"JPEG decode failed: " + SizeText(uint64_t(width), uint64_t(height)) + " is more than its " +
                 std::to_string(layout.entropyBytes) + " bytes of data can hold"};

  // Without its end marker the decoder cannot tell complete data from data cut short;
  // with one added, a scan that stops early shows as a warning.
  std::vector<uint8_t> closed;
  if (!layout.ended) {
    closed.reserve(bytes.size() + 2);
    closed.assign(bytes.begin(), bytes.end());
    closed.push_back(0xFF);
    closed.push_back(0xD9);
    data = closed.data();
  }
  const auto size = static_cast<unsigned long>(layout.ended ? bytes.size() : closed.size());
  const auto [outWidth, outHeight] = ScaledJpegSize(width, height, limits);
  std::vector<uint8_t> rgba(static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight) * 4);
  if (tjDecompress2(tj.handle, data, size, rgba.data(), outWidth, 0, outHeight, TJPF_RGBA,
                    TJFLAG_ACCURATEDCT | TJFLAG_LIMITSCANS) != 0) {
    const std::string why = TurboError(tj.handle);
    if (tjGetErrorCode(tj.handle) != TJERR_WARNING || !HarmlessJpegWarning(why))
      return Error{"JPEG decode failed: " + why};
  }
  return std::make_shared<Texture>(outWidth, outHeight, std::move(rgba));
}

bool ValidTexture(const Texture& t) {
  return t.Width() > 0 && t.Height() > 0 &&
         t.Pixels().size() == static_cast<size_t>(t.Width()) * static_cast<size_t>(t.Height()) * 4;
}

}  // namespace

ImageFormat DetectImageFormat(std::span<const uint8_t> bytes) {
  if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
    return ImageFormat::Png;
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return ImageFormat::Jpeg;
  return ImageFormat::Unknown;
}

Result<std::shared_ptr<Texture>> DecodeImage(std::span<const uint8_t> bytes, const ImageDecodeLimits& limits) {
  FrameLoopGuard::Check("DecodeImage");
  switch (DetectImageFormat(bytes)) {
    case ImageFormat::Png: return DecodePng(bytes, limits);
    case ImageFormat::Jpeg: return DecodeJpeg(bytes, limits);
    case ImageFormat::Unknown: break;
  }
  return Error{bytes.empty() ? "image decode failed: no bytes" : "image decode failed: neither PNG nor JPEG"};
}

Result<std::vector<uint8_t>> EncodePng(const Texture& texture) {
  FrameLoopGuard::Check("EncodePng");
  if (!ValidTexture(texture)) return Error{"PNG encode failed: empty texture"};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(texture.Width());
  image.height = static_cast<png_uint_32>(texture.Height());
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, texture.Pixels().data(), 0, nullptr))
    return Error{std::string("PNG encode failed: ") + image.message};
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, texture.Pixels().data(), 0, nullptr))
    return Error{std::string("PNG encode failed: ") + image.message};
  out.resize(size);
  return out;
}

Result<std::vector<uint8_t>> EncodeJpeg(const Texture& texture, int quality) {
  FrameLoopGuard::Check("EncodeJpeg");
  if (!ValidTexture(texture)) return Error{"JPEG encode failed: empty texture"};
  if (quality < 1) quality = 1;
  if (quality > 100) quality = 100;
  TurboHandle tj(tjInitCompress());
  if (!tj.handle) return Error{"JPEG encode failed: no encoder"};
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  if (tjCompress2(tj.handle, texture.Pixels().data(), texture.Width(), 0, texture.Height(), TJPF_RGBA, &jpeg,
                  &size, TJSAMP_420, quality, TJFLAG_ACCURATEDCT) != 0) {
    if (jpeg) tjFree(jpeg);
    return Error{"JPEG encode failed: " + TurboError(tj.handle)};
  }
  std::vector<uint8_t> out(jpeg, jpeg + size);
  tjFree(jpeg);
  return out;
}

}  // namespace Terrace
