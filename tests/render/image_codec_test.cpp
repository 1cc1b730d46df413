#include "engine/render/image_codec.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>

namespace Terrace {
namespace {

// A picture with distinct corners, a gradient and varying alpha, so flips and channel
// swaps show.
std::shared_ptr<Texture> TestPicture(int w = 37, int h = 21) {
  auto t = std::make_shared<Texture>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      t->SetPixel(x, y, Color32{uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)), uint8_t((x + y) % 7 * 30),
                                uint8_t(255 - (x * 3 + y) % 200)});
  t->SetPixel(0, 0, {255, 0, 0, 255});  // top left red
  return t;
}

TEST(ImageCodec, PngRoundTripIsExact) {
  auto picture = TestPicture();
  auto png = EncodePng(*picture);
  ASSERT_TRUE(png) << png.ErrorText();
  EXPECT_EQ(DetectImageFormat(png.Value()), ImageFormat::Png);
  auto back = DecodeImage(png.Value());
  ASSERT_TRUE(back) << back.ErrorText();
  EXPECT_EQ(back.Value()->Width(), 37);
  EXPECT_EQ(back.Value()->Height(), 21);
  EXPECT_EQ(back.Value()->Pixels(), picture->Pixels());
  EXPECT_EQ(back.Value()->GetPixel(0, 0), (Color32{255, 0, 0, 255}));
}

TEST(ImageCodec, JpegRoundTripIsCloseAndOpaque) {
  // Smooth content: JPEG keeps it within a few levels at high quality.
  auto picture = std::make_shared<Texture>(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) picture->SetPixel(x, y, Color32{uint8_t(x * 4), uint8_t(y * 5), 128, 10});
  for (int quality : {95, 40}) {
    auto jpeg = EncodeJpeg(*picture, quality);
    ASSERT_TRUE(jpeg) << jpeg.ErrorText();
    EXPECT_EQ(DetectImageFormat(jpeg.Value()), ImageFormat::Jpeg);
    auto back = DecodeImage(jpeg.Value());
    ASSERT_TRUE(back) << back.ErrorText();
    ASSERT_EQ(back.Value()->Width(), 64);
    ASSERT_EQ(back.Value()->Height(), 48);
    double error = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        Color32 a = picture->GetPixel(x, y), b = back.Value()->GetPixel(x, y);
        error += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        ASSERT_EQ(b.a, 255);  // JPEG has no alpha
      }
    EXPECT_LT(error / (64 * 48 * 3), quality > 90 ? 2.0 : 5.0) << "quality " << quality;
  }
  auto small = EncodeJpeg(*picture, 10), large = EncodeJpeg(*picture, 100);
  ASSERT_TRUE(small && large);
  EXPECT_LT(small.Value().size(), large.Value().size());
}

// PNG colour types other than RGBA come out as RGBA.
TEST(ImageCodec, DecodesGreyAndPalettePng) {
  const uint8_t grey[4] = {0, 85, 170, 255};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 2;
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> bytes(1024);
  png_alloc_size_t size = bytes.size();
  ASSERT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, grey, 0, nullptr));
  bytes.resize(size);
  auto decoded = DecodeImage(bytes);
  ASSERT_TRUE(decoded) << decoded.ErrorText();
  EXPECT_EQ(decoded.Value()->GetPixel(1, 0), (Color32{85, 85, 85, 255}));
  EXPECT_EQ(decoded.Value()->GetPixel(1, 1), (Color32{255, 255, 255, 255}));

  const uint8_t indices[4] = {0, 1, 1, 0};
  const uint8_t palette[8] = {10, 20, 30, 255, 200, 100, 50, 128};  // RGBA entries
  png_image paletted{};
  paletted.version = PNG_IMAGE_VERSION;
  paletted.width = 2;
  paletted.height = 2;
  paletted.format = PNG_FORMAT_RGBA_COLORMAP;
  paletted.colormap_entries = 2;
  std::vector<uint8_t> pbytes(1024);
  png_alloc_size_t psize = pbytes.size();
  ASSERT_TRUE(png_image_write_to_memory(&paletted, pbytes.data(), &psize, 0, indices, 0, palette));
  pbytes.resize(psize);
  auto p = DecodeImage(pbytes);
  ASSERT_TRUE(p) << p.ErrorText();
  EXPECT_EQ(p.Value()->GetPixel(0, 0), (Color32{10, 20, 30, 255}));
  EXPECT_EQ(p.Value()->GetPixel(1, 0), (Color32{200, 100, 50, 128}));
}

TEST(ImageCodec, BadBytesGiveErrorsNotCrashes) {
  auto png = EncodePng(*TestPicture()).Value();
  auto jpeg = EncodeJpeg(*TestPicture(), 80).Value();
  std::vector<uint8_t> badCrc = png;
  badCrc[30] ^= 0x5A;  // inside IHDR: its CRC no longer matches
  std::vector<uint8_t> hugePng = png;
  // IHDR width at bytes 16..19: claim 0x7FFFFF00 pixels wide.
  hugePng[16] = 0x7F; hugePng[17] = 0xFF; hugePng[18] = 0xFF; hugePng[19] = 0x00;
  std::vector<uint8_t> noise(300);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 97 + 13);
  std::vector<uint8_t> jpegGarbage = {0xFF, 0xD8, 0xFF, 0x00, 0x12, 0x34};
  std::vector<uint8_t> pngGarbage = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3, 4, 5};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"noise", noise},
      {"PNG magic then garbage", pngGarbage},
      {"JPEG magic then garbage", jpegGarbage},
      {"PNG cut after its header", std::vector<uint8_t>(png.begin(), png.begin() + 40)},
      {"PNG cut in its data", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2))},
      {"PNG with a broken CRC", badCrc},
      {"PNG claiming a huge size", hugePng},
      {"JPEG cut in its header", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20)},
  };
  for (const auto& c : cases) {
    auto r = DecodeImage(c.bytes);
    EXPECT_FALSE(r) << c.what;
    EXPECT_FALSE(r.ErrorText().empty()) << c.what;
  }
}

TEST(ImageCodec, EncodingAnEmptyTextureFails) {
  Texture empty(0, 0);
  EXPECT_FALSE(EncodePng(empty));
  EXPECT_FALSE(EncodeJpeg(empty, 80));
}

}  // namespace
}  // namespace Terrace
