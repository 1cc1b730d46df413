#include "engine/render/image_codec.h"

#include <png.h>
#include <turbojpeg.h>

#include <string>

namespace Terrace {

namespace {

// A header claiming more than this is treated as hostile rather than allocated (pixels).
constexpr uint64_t kMaxPixels = 8192ull * 8192ull;

Result<std::shared_ptr<Texture>> DecodePng(std::span<const uint8_t> bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    std::string why = image.message;
    png_image_free(&image);
    return Error{"PNG decode failed: " + why};
  }
  if (image.width == 0 || image.height == 0 || uint64_t{image.width} * image.height > kMaxPixels) {
    png_image_free(&image);
    return Error{"PNG decode failed: unsupported size " + std::to_string(image.width) + "x" +
                 std::to_string(image.height)};
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    std::string why = image.message;
    png_image_free(&image);
    return Error{"PNG decode failed: " + why};
  }
  auto texture = std::make_shared<Texture>(static_cast<int>(image.width), static_cast<int>(image.height),
                                           std::move(pixels));
  png_image_free(&image);
  return texture;
}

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

Result<std::shared_ptr<Texture>> DecodeJpeg(std::span<const uint8_t> bytes) {
  TurboHandle tj(tjInitDecompress());
  if (!tj.handle) return Error{"JPEG decode failed: no decoder"};
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  auto* data = const_cast<unsigned char*>(bytes.data());  // turbojpeg's API is not const-correct
  const auto size = static_cast<unsigned long>(bytes.size());
  if (tjDecompressHeader3(tj.handle, data, size, &width, &height, &subsampling, &colorspace) != 0)
    return Error{"JPEG decode failed: " + TurboError(tj.handle)};
  if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kMaxPixels)
    return Error{"JPEG decode failed: unsupported size " + std::to_string(width) + "x" + std::to_string(height)};
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  if (tjDecompress2(tj.handle, data, size, pixels.data(), width, 0, height, TJPF_RGBA, TJFLAG_ACCURATEDCT) != 0) {
    // Warnings (a slightly damaged stream) still leave a usable picture.
    if (tjGetErrorCode(tj.handle) != TJERR_WARNING) return Error{"JPEG decode failed: " + TurboError(tj.handle)};
  }
  return std::make_shared<Texture>(width, height, std::move(pixels));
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

Result<std::shared_ptr<Texture>> DecodeImage(std::span<const uint8_t> bytes) {
  switch (DetectImageFormat(bytes)) {
    case ImageFormat::Png: return DecodePng(bytes);
    case ImageFormat::Jpeg: return DecodeJpeg(bytes);
    case ImageFormat::Unknown: break;
  }
  return Error{bytes.empty() ? "image decode failed: no bytes" : "image decode failed: neither PNG nor JPEG"};
}

Result<std::vector<uint8_t>> EncodePng(const Texture& texture) {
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
