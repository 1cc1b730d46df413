#include "engine/render/image_codec.h"

#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Terrace {
namespace {

// A picture with distinct corners, a gradient and varying alpha, so flips and channel
// swaps show.
std::shared_ptr<Texture> TestPicture(int w = 37, int h = 21) {
  auto t = std::make_shared<Texture>(w, h);
  // Both sides must be at least 2, because the gradients divide by w - 1 and h - 1. Alpha stays
  // within 56..255, so no pixel is fully transparent and its colour matters in comparisons.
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
  // 37 and 21 are TestPicture's default size and must change together with it.
  EXPECT_EQ(back.Value()->Width(), 37);
  EXPECT_EQ(back.Value()->Height(), 21);
  // PNG is lossless, so the whole array must match, varying alpha included.
  EXPECT_EQ(back.Value()->Pixels(), picture->Pixels());
  EXPECT_EQ(back.Value()->GetPixel(0, 0), (Color32{255, 0, 0, 255}));
}

TEST(ImageCodec, JpegRoundTripIsCloseAndOpaque) {
  // Smooth content: JPEG keeps it within a few levels at high quality.
  auto picture = std::make_shared<Texture>(64, 48);
  // The factors keep the gradients inside a byte: 63 * 4 = 252 and 47 * 5 = 235. Alpha is 10
  // everywhere, so a decoded 255 cannot have come from the source.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) picture->SetPixel(x, y, Color32{uint8_t(x * 4), uint8_t(y * 5), 128, 10});
  for (int quality : {95, 40}) {
    auto jpeg = EncodeJpeg(*picture, quality);
    ASSERT_TRUE(jpeg) << jpeg.ErrorText();
    EXPECT_EQ(DetectImageFormat(jpeg.Value()), ImageFormat::Jpeg);
    auto back = DecodeImage(jpeg.Value());
    ASSERT_TRUE(back) << back.ErrorText();
    // The size is asserted, not just expected, because the loops below read 64x48 pixels from the
    // decoded picture.
    ASSERT_EQ(back.Value()->Width(), 64);
    ASSERT_EQ(back.Value()->Height(), 48);
    double error = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        Color32 a = picture->GetPixel(x, y), b = back.Value()->GetPixel(x, y);
        error += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        ASSERT_EQ(b.a, 255);  // JPEG has no alpha
      }
    // The sum covers three channels per pixel, so this is the mean error per sample: under 2
    // levels at quality 95 and under 5 at quality 40.
    EXPECT_LT(error / (64 * 48 * 3), quality > 90 ? 2.0 : 5.0) << "quality " << quality;
  }
  // Shows that the quality argument reaches the encoder: the same picture must take fewer bytes at
  // 10 than at 100.
  auto small = EncodeJpeg(*picture, 10), large = EncodeJpeg(*picture, 100);
  ASSERT_TRUE(small && large);
  EXPECT_LT(small.Value().size(), large.Value().size());
}

// PNG colour types other than RGBA come out as RGBA.
// A JPEG larger than the size it is shown at is decoded at the smallest scale that still
// covers that size (1/8 steps), never smaller and never larger than the picture; a PNG
// is decoded whole. The scaled picture is the picture, not a crop: its colours sit where
// they were.
TEST(ImageCodec, AJpegIsDecodedAtTheSmallestScaleThatCoversItsShownSize) {
  auto picture = std::make_shared<Texture>(256, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 256; ++x) picture->SetPixel(x, y, x < 128 ? Color32{250, 20, 20, 255} : Color32{20, 20, 250, 255});
  auto jpeg = EncodeJpeg(*picture, 95);
  ASSERT_TRUE(jpeg);
  struct Case {
    int fitWidth, fitHeight, width, height;
  } cases[] = {
      {0, 0, 256, 128},      // no size: whole
      {64, 32, 64, 32},      // a quarter exactly
      {65, 32, 96, 48},      // just over a quarter: the next step up (3/8)
      {32, 100, 224, 112},   // the taller need decides (7/8)
      {20, 10, 32, 16},      // never below 1/8
      {4096, 2048, 256, 128} // larger than the picture: whole, never enlarged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fitWidth) + "x" + std::to_string(c.fitHeight));
    ImageDecodeLimits limits;
    limits.fitWidth = c.fitWidth;
    limits.fitHeight = c.fitHeight;
    auto decoded = DecodeImage(jpeg.Value(), limits);
    ASSERT_TRUE(decoded) << decoded.ErrorText();
    const Texture& t = *decoded.Value();
    EXPECT_EQ(t.Width(), c.width);
    EXPECT_EQ(t.Height(), c.height);
    EXPECT_GT(t.GetPixel(t.Width() / 4, t.Height() / 2).r, 200);
    EXPECT_GT(t.GetPixel(t.Width() * 3 / 4, t.Height() / 2).b, 200);
  }
  auto png = EncodePng(*picture);
  ASSERT_TRUE(png);
  ImageDecodeLimits small;
  small.fitWidth = 64;
  small.fitHeight = 32;
  auto whole = DecodeImage(png.Value(), small);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole.Value()->Width(), 256);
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
  // The size goes in as the buffer's capacity and comes back as the bytes written, so the vector
  // is trimmed to it before decoding.
  png_alloc_size_t size = bytes.size();
  ASSERT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, grey, 0, nullptr));
  bytes.resize(size);
  auto decoded = DecodeImage(bytes);
  ASSERT_TRUE(decoded) << decoded.ErrorText();
  // Rows are packed two samples wide, so (1, 0) is grey[1] = 85 and (1, 1) is grey[3] = 255. Grey
  // is copied into all three colours, and alpha becomes opaque.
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
  // Pixel (1, 0) has index 1, the second palette entry, so its alpha of 128 must survive the
  // palette lookup.
  EXPECT_EQ(p.Value()->GetPixel(1, 0), (Color32{200, 100, 50, 128}));
}

TEST(ImageCodec, BadBytesGiveErrorsNotCrashes) {
  auto png = EncodePng(*TestPicture()).Value();
  auto jpeg = EncodeJpeg(*TestPicture(), 80).Value();
  std::vector<uint8_t> badCrc = png;
  // After the 8-byte signature come length and type, then the 13 header bytes at 16..28 and the
  // CRC at 29..32. Flipping byte 30 changes the stored CRC and leaves the width and height as they
  // were.
  badCrc[30] ^= 0x5A;  // inside IHDR: its CRC no longer matches
  std::vector<uint8_t> hugePng = png;
  // IHDR width at bytes 16..19: claim 0x7FFFFF00 pixels wide.
  hugePng[16] = 0x7F; hugePng[17] = 0xFF; hugePng[18] = 0xFF; hugePng[19] = 0x00;
  std::vector<uint8_t> noise(300);
  // The first byte is 13, so the noise starts with neither the PNG nor the JPEG magic.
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
    // A failed result must also carry a message, not just convert to false.
    EXPECT_FALSE(r.ErrorText().empty()) << c.what;
  }
}

// ---- fixtures written with libpng's classic writer and turbojpeg ----

struct PngSpec {
  const char* what;
  int colourType;  // PNG_COLOR_TYPE_...
  int depth;
  double gamma = 0;  // a gAMA chunk when non-zero
  bool transparentEntry = false;  // a tRNS chunk (palettes: entry 1 half transparent)
};

// Every sample of an h-row picture at `depth` bits, varied so row and column mix-ups show.
std::vector<uint8_t> SampleRows(const PngSpec& spec, int h, size_t rowBytes) {
  std::vector<uint8_t> rows(rowBytes * size_t(h));
  // The index, the row number and a quadratic term are mixed and cut to the low byte, so
  // neighbouring rows differ. These are raw packed bytes: at 2 bits one byte holds four samples,
  // at 16 bits a sample spans two.
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t((i * 131 + (i / rowBytes) * 71 + i * i / 7) & 0xFF);
  if (spec.colourType == PNG_COLOR_TYPE_PALETTE) {
    for (auto& b : rows) b = uint8_t(b % 4);  // 8-bit indices into a 4-entry palette
  }
  return rows;
}

std::vector<uint8_t> WritePng(const PngSpec& spec, int interlace, int w = 19, int h = 13) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, where setjmp then returns non-zero. The caller
  // sees an empty vector, which the tests assert against.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, size_t n) {
        auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), spec.depth, spec.colourType, interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[4] = {{10, 20, 30}, {200, 100, 50}, {0, 255, 128}, {255, 255, 255}};
  png_byte alphas[2] = {255, 128};
  // Green and blue stay 0, so the transparent colour for RGB pictures is (3, 0, 0).
  png_color_16 transparent{};
  transparent.gray = 3;
  transparent.red = 3;
  if (spec.colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 4);
  // For palettes libpng uses the alpha list: entry 0 gets 255, entry 1 gets 128, and the entries
  // past the list stay opaque. For RGB it uses the single colour instead.
  if (spec.transparentEntry) png_set_tRNS(png, info, alphas, 2, &transparent);
  if (spec.gamma > 0) png_set_gAMA(png, info, spec.gamma);
  png_write_info(png, info);
  // The row size follows from the header set above, so it must be read after png_set_IHDR. For 19
  // pixels of 16-bit RGB it is 19 * 6 = 114 bytes; for 2-bit grey it is 5, the last one partly
  // padding.
  const size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<uint8_t> rows = SampleRows(spec, h, rowBytes);
  std::vector<png_bytep> pointers;
  for (int y = 0; y < h; ++y) pointers.push_back(rows.data() + size_t(y) * rowBytes);
  // png_write_image runs the Adam7 passes itself when interlacing is on, so the same full rows
  // serve both layouts.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// libpng's own sRGB reader, which decodes pictures without interlacing right.
std::vector<uint8_t> SimplifiedRead(const std::vector<uint8_t>& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
  // The format must be set after the begin call, which fills in the file's own format, and before
  // PNG_IMAGE_SIZE, which works from it.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // A failed read gives an empty vector, which cannot equal a decoded picture, so the comparison
  // fails instead of passing on partial pixels.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
  png_image_free(&image);
  return pixels;
}

TEST(ImageCodec, InterlacedPngsDecodeLikeTheirPlainCopiesWithTheSameGamma) {
  const PngSpec specs[] = {
      {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16},
      {"grey and alpha 16-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
      {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16},
      {"RGBA 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16},
      {"RGB 16-bit, gamma 1/2.2", PNG_COLOR_TYPE_RGB, 16, 1 / 2.2},
      {"RGB 16-bit with a transparent colour", PNG_COLOR_TYPE_RGB, 16, 0, true},
      {"grey 8-bit", PNG_COLOR_TYPE_GRAY, 8},
      {"grey 2-bit", PNG_COLOR_TYPE_GRAY, 2},
      {"grey and alpha 8-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
      {"RGB 8-bit, linear gamma", PNG_COLOR_TYPE_RGB, 8, 1.0},
      {"RGBA 8-bit", PNG_COLOR_TYPE_RGB_ALPHA, 8},
      {"palette with transparency", PNG_COLOR_TYPE_PALETTE, 8, 0, true},
  };
  for (const PngSpec& spec : specs) {
    SCOPED_TRACE(spec.what);
    // Both files hold identical samples and differ only in row order. At 19x13 each of the seven
    // Adam7 passes holds pixels, and neither side is a multiple of 8, so the pattern is also cut
    // at the right and bottom edges.
    const auto plain = WritePng(spec, PNG_INTERLACE_NONE), adam7 = WritePng(spec, PNG_INTERLACE_ADAM7);
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(adam7.empty());
    auto a = DecodeImage(plain), b = DecodeImage(adam7);
    ASSERT_TRUE(a) << a.ErrorText();
    ASSERT_TRUE(b) << b.ErrorText();
    ASSERT_EQ(a.Value()->Width(), 19);
    ASSERT_EQ(a.Value()->Height(), 13);
    // Ties the plain decode to libpng's own result; without it, two equally wrong decodes would
    // still agree below.
    EXPECT_EQ(a.Value()->Pixels(), SimplifiedRead(plain)) << "plain copy";
    // The loop below indexes both arrays by the first one's size, so equal sizes are a
    // precondition.
    ASSERT_EQ(b.Value()->Pixels().size(), a.Value()->Pixels().size());
    int differing = 0;
    for (size_t i = 0; i < a.Value()->Pixels().size(); ++i) differing += a.Value()->Pixels()[i] != b.Value()->Pixels()[i];
    EXPECT_EQ(differing, 0) << "samples of the interlaced copy that differ";
  }
}

std::vector<uint8_t> EncodeTestJpeg(int w, int h, int flags) {
  std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
  // i / 3 / w is the row number, so each row is shifted by a further 11 and rows do not simply
  // repeat.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t((i * 37 + (i / 3 / size_t(w)) * 11) & 0xFF);
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // A null buffer with size 0 makes TurboJPEG allocate the output, which is why tjFree releases
  // it. The result is 0 on success, and a pitch of 0 means tightly packed rows.
  const int ok = tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &jpeg, &size, TJSAMP_420, 85, flags);
  std::vector<uint8_t> out;
  if (ok == 0) out.assign(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

// Offsets just after each scan's header (FF DA) in a JPEG.
std::vector<size_t> ScanStarts(const std::vector<uint8_t>& jpeg) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 3 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) starts.push_back(i + 2 + (size_t(jpeg[i + 2]) << 8 | jpeg[i + 3]));
  return starts;
}

TEST(ImageCodec, JpegsThatEndEarlyOrAreDamagedAreErrors) {
  for (int flags : {0, TJFLAG_PROGRESSIVE}) {
    SCOPED_TRACE(flags ? "progressive" : "baseline");
    const auto whole = EncodeTestJpeg(80, 56, flags);
    // Catches a failed encode, which returns an empty vector, before the offsets below are worked
    // out.
    ASSERT_GT(whole.size(), 600u);
    auto reference = DecodeImage(whole);
    ASSERT_TRUE(reference) << reference.ErrorText();

    // Without its end marker after complete scans, as some encoders write it: accepted.
    auto unended = DecodeImage(std::span(whole).first(whole.size() - 2));
    ASSERT_TRUE(unended) << unended.ErrorText();
    EXPECT_EQ(unended.Value()->Pixels(), reference.Value()->Pixels());

    // Padding after the last scan, before the end marker (the decoder warns): accepted.
    std::vector<uint8_t> padded = whole;
    padded.insert(padded.end() - 2, {0x00, 0x11, 0x22});
    auto paddedPicture = DecodeImage(padded);
    ASSERT_TRUE(paddedPicture) << paddedPicture.ErrorText();
    EXPECT_EQ(paddedPicture.Value()->Pixels(), reference.Value()->Pixels());

    // Cut anywhere from the first scan's data to just before the end marker.
    const size_t firstScan = ScanStarts(whole).front();
    int accepted = 0, tried = 0;
    // The longest prefix tried is three bytes short, so each lacks the end marker and at least one
    // byte before it. That separates these cuts from the accepted one above, which loses the
    // marker alone.
    for (size_t cut = firstScan; cut + 2 < whole.size(); cut += 7, ++tried)
      if (DecodeImage(std::span(whole).first(cut))) ++accepted;
    EXPECT_EQ(accepted, 0) << "of " << tried << " cuts";
    // Cut at each scan boundary (for a progressive picture: a coarse but whole-looking picture).
    for (size_t start : ScanStarts(whole)) {
      // Walks back from the coded data until the two bytes before header are the scan marker, so
      // header - 2 is the marker's offset. Cutting there drops the scan with its header; for the
      // first scan no picture data is left.
      size_t header = start;
      while (header >= 2 && !(whole[header - 2] == 0xFF && whole[header - 1] == 0xDA)) --header;
      EXPECT_FALSE(DecodeImage(std::span(whole).first(header - 2))) << "cut before the scan at " << start;
    }

    // Damage inside the coded data: a run of all-ones bits (no Huffman code) and a
    // restart marker where there is none.
    std::vector<uint8_t> badCode = whole, strayMarker = whole;
    // The damage covers up to 56 bytes past the start of the last scan's data, so that scan must
    // be at least that long.
    const size_t middle = ScanStarts(whole).back() + 40;
    // In coded data FF must be followed by 00 to count as a data byte. Eight such pairs give 64
    // one bits in a row, while a JPEG Huffman code has at most 16.
    for (size_t i = 0; i < 16; i += 2) {
      badCode[middle + i] = 0xFF;
      badCode[middle + i + 1] = 0x00;
    }
    strayMarker[middle] = 0xFF;
    strayMarker[middle + 1] = 0xD3;
    EXPECT_FALSE(DecodeImage(badCode)) << "bad Huffman code";
    EXPECT_FALSE(DecodeImage(strayMarker)) << "stray restart marker";
  }
}

uint32_t Crc32(const uint8_t* data, size_t n) {
  // This is the reflected CRC-32 that PNG chunks use, starting from all ones and inverted at the
  // end.
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int count = 4) {
  // Overwrites in place and does not grow the vector, so at + count must lie within it. For
  // example, 4096 with count 2 becomes 10 00, and 8192 with count 4 becomes 00 00 20 00.
  for (int i = 0; i < count; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * (count - 1 - i)));
}

TEST(ImageCodec, PicturesOverTheBoundOrLargerThanTheirDataAreRefused) {
  // A PNG header claiming 8192x8192 (IHDR width and height at bytes 16..23, CRC after)
  // over its few hundred bytes of data.
  auto png = EncodePng(*TestPicture()).Value();
  std::vector<uint8_t> claimsHuge = png;
  PutBigEndian(claimsHuge, 16, 8192);
  PutBigEndian(claimsHuge, 20, 8192);
  // A chunk's CRC covers its type and data but not its length: 4 + 13 = 17 bytes from offset 12.
  // With it repaired, the claimed size is what the decoder has to refuse.
  PutBigEndian(claimsHuge, 29, Crc32(claimsHuge.data() + 12, 17));
  ImageDecodeLimits generous;
  // 8192 * 8192 is about 67 million pixels, well under 2^30, so the pixel bound passes and the
  // check against the data size must answer.
  generous.maxPixels = 1ull << 30;
  auto r = DecodeImage(claimsHuge, generous);
  ASSERT_FALSE(r);
  EXPECT_NE(r.ErrorText().find("more than its"), std::string::npos) << r.ErrorText();

  // A real 8192x8192 grey PNG of zeros inflates from about 65 KB: refused by the bound.
  std::vector<uint8_t> zeros;
  {
    PngSpec spec{"zeros", PNG_COLOR_TYPE_GRAY, 8};
    png_structp w = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(w);
    // setjmp returns 0 on the direct call. A later libpng error comes back here with a non-zero
    // value and fails the assertion.
    ASSERT_EQ(setjmp(png_jmpbuf(w)), 0);
    png_set_write_fn(
        w, &zeros,
        [](png_structp p, png_bytep data, size_t n) {
          auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
          o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(w, info, 8192, 8192, 8, spec.colourType, PNG_INTERLACE_NONE, 0, 0);
    png_set_compression_level(w, 9);
    png_write_info(w, info);
    std::vector<uint8_t> row(8192, 0);
    for (int y = 0; y < 8192; ++y) png_write_row(w, row.data());
    png_write_end(w, nullptr);
    png_destroy_write_struct(&w, &info);
  }
  // Confirms that the file really is small: 64 MiB of pixels in under 100 KB.
  ASSERT_LT(zeros.size(), 100u * 1024);
  r = DecodeImage(zeros);
  ASSERT_FALSE(r);
  EXPECT_NE(r.ErrorText().find("8192x8192 is more than the 16777216 pixels"), std::string::npos) << r.ErrorText();

  // A JPEG whose frame header says 16384x4096 over a few KB of coded data.
  auto jpeg = EncodeTestJpeg(64, 48, 0);
  std::vector<uint8_t> jpegHuge = jpeg;
  for (size_t i = 0; i + 8 < jpegHuge.size(); ++i)
    if (jpegHuge[i] == 0xFF && jpegHuge[i + 1] == 0xC0) {
      // After the marker come a 2-byte length and a precision byte, then height at +5 and width at
      // +7, height first. JPEG headers have no checksum, so nothing else needs patching.
      PutBigEndian(jpegHuge, i + 5, 4096, 2);
      PutBigEndian(jpegHuge, i + 7, 16384, 2);
      break;
    }
  r = DecodeImage(jpegHuge, generous);
  ASSERT_FALSE(r);
  EXPECT_NE(r.ErrorText().find("16384x4096 is more than its"), std::string::npos) << r.ErrorText();
  // The same bytes under the default limits break both rules, and the message must name the pixel
  // bound.
  r = DecodeImage(jpegHuge);
  ASSERT_FALSE(r);
  EXPECT_NE(r.ErrorText().find("more than the 16777216 pixels"), std::string::npos) << r.ErrorText();

  // The bound is the caller's: exactly at it decodes, one row more does not.
  ImageDecodeLimits tight;
  tight.maxPixels = 64 * 48;
  EXPECT_TRUE(DecodeImage(jpeg, tight));
  EXPECT_TRUE(DecodeImage(EncodePng(*TestPicture(64, 48)).Value(), tight));
  // One pixel less, 3071, must refuse the same 3072-pixel pictures, which pins the comparison as
  // inclusive for both formats.
  tight.maxPixels = 64 * 48 - 1;
  EXPECT_FALSE(DecodeImage(jpeg, tight));
  EXPECT_FALSE(DecodeImage(EncodePng(*TestPicture(64, 48)).Value(), tight));
}

TEST(ImageCodec, EncodingAnEmptyTextureFails) {
  // With no pixels to write, both encoders must return an error and not an empty file.
  Texture empty(0, 0);
  EXPECT_FALSE(EncodePng(empty));
  EXPECT_FALSE(EncodeJpeg(empty, 80));
}

}  // namespace
}  // namespace Terrace
