// Fuzzes picture decoding (PNG and JPEG bytes from the content host and the device
// store). Properties: a decoded texture has a size and exactly width * height * 4
// bytes; encoding it as PNG and decoding that gives the very same pixels; a small one
// also survives a JPEG round trip with its size; bad bytes give an error text; no
// picture is over the pixel bound, and one pixel less of bound refuses it.
#include <cstdint>
#include <string>

#include "engine/render/image_codec.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto bytes = Terrace::Fuzz::Bytes(data, size);
  const Terrace::ImageFormat format = Terrace::DetectImageFormat(bytes);
  auto decoded = Terrace::DecodeImage(bytes);
  if (!decoded) {
    FUZZ_CHECK(!decoded.ErrorText().empty(), "a failed decode without an error text");
    return 0;
  }
  FUZZ_CHECK(format != Terrace::ImageFormat::Unknown, "bytes of no known format decoded");
  const Terrace::Texture& texture = *decoded.Value();
  FUZZ_CHECK(texture.Width() > 0 && texture.Height() > 0, "a decoded picture without a size");
  FUZZ_CHECK(texture.Pixels().size() == static_cast<size_t>(texture.Width()) * static_cast<size_t>(texture.Height()) * 4,
             "pixel bytes do not match the size " + std::to_string(texture.Width()) + "x" +
                 std::to_string(texture.Height()));

  const uint64_t pixels = uint64_t(texture.Width()) * uint64_t(texture.Height());
  FUZZ_CHECK(pixels <= Terrace::kDefaultMaxPicturePixels, "a picture over the default bound decoded");
  Terrace::ImageDecodeLimits tight;
  tight.maxPixels = pixels - 1;
  FUZZ_CHECK(!Terrace::DecodeImage(bytes, tight), "a picture over the caller's bound decoded");

  auto png = Terrace::EncodePng(texture);
  FUZZ_CHECK(png.Ok(), "a decoded picture does not encode as PNG: " + png.ErrorText());
  FUZZ_CHECK(Terrace::DetectImageFormat(png.Value()) == Terrace::ImageFormat::Png, "EncodePng wrote no PNG signature");
  auto again = Terrace::DecodeImage(png.Value());
  FUZZ_CHECK(again.Ok(), "our own PNG does not decode: " + again.ErrorText());
  FUZZ_CHECK(again.Value()->Width() == texture.Width() && again.Value()->Height() == texture.Height(),
             "the PNG round trip changed the size");
  FUZZ_CHECK(again.Value()->Pixels() == texture.Pixels(), "the PNG round trip changed pixels");

  // JPEG is lossy: only the size must survive. Kept to small pictures for speed.
  if (static_cast<size_t>(texture.Width()) * static_cast<size_t>(texture.Height()) <= 256 * 256) {
    auto jpeg = Terrace::EncodeJpeg(texture, 80);
    FUZZ_CHECK(jpeg.Ok(), "a decoded picture does not encode as JPEG: " + jpeg.ErrorText());
    auto fromJpeg = Terrace::DecodeImage(jpeg.Value());
    FUZZ_CHECK(fromJpeg.Ok(), "our own JPEG does not decode: " + fromJpeg.ErrorText());
    FUZZ_CHECK(fromJpeg.Value()->Width() == texture.Width() && fromJpeg.Value()->Height() == texture.Height(),
               "the JPEG round trip changed the size");
  }
  return 0;
}
