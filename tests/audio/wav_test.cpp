// WAV decoding of each sample format, the round trip through the encoder, and bad bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/audio/wav.h"

using namespace Terrace;

namespace {

// Appends fields in the little-endian order RIFF uses. It neither pads chunks nor fills in sizes,
// so callers can build damaged files as easily as good ones.
struct WavBuilder {
  std::vector<uint8_t> bytes;
  void Put(std::string_view s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
  // Keeps the low 16 bits, low byte first: 0x1234 becomes 34 12. U32 relies on this to write its
  // two halves, low half first.
  void U16(uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Raw(const std::vector<uint8_t>& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
};

// A whole file with one fmt and one data chunk; `data` holds the raw sample bytes.
std::vector<uint8_t> Wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& data,
                         bool extensible = false, bool junkFirst = false) {
  WavBuilder w;
  w.Put("RIFF");
  w.U32(0);  // readers here do not rely on the RIFF size
  w.Put("WAVE");
  if (junkFirst) {
    w.Put("LIST");
    // The declared size leaves out the pad byte. A decoder that advances by 3 instead of 4 would
    // look for the next chunk one byte too early and miss the fmt chunk.
    w.U32(3);
    w.Put("abc");
    w.bytes.push_back(0);  // pad byte of an odd-sized chunk
  }
  w.Put("fmt ");
  // The plain body is 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes; the extension adds 2 + 2 + 4 + 2 + 14 =
  // 24, making 40.
  w.U32(extensible ? 40 : 16);
  w.U16(extensible ? 0xFFFE : format);
  w.U16(channels);
  w.U32(rate);
  w.U32(rate * channels * bits / 8);
  // Block align is the bytes in one frame: 16-bit stereo gives 2 * 16 / 8 = 4.
  w.U16(static_cast<uint32_t>(channels * bits / 8));
  w.U16(bits);
  if (extensible) {
    // Bytes that follow this field: 2 for valid bits, 4 for the mask and 16 for the sub-format
    // GUID. The real format code sits in the GUID's first two bytes, since the usual place holds
    // 0xFFFE.
    w.U16(22);
    w.U16(bits);
    w.U32(3);  // channel mask
    w.U16(format);
    w.Raw(std::vector<uint8_t>(14, 0));  // rest of the sub-format GUID
  }
  w.Put("data");
  w.U32(static_cast<uint32_t>(data.size()));
  w.Raw(data);
  return w.bytes;
}

// Copies the floats in the host's byte order, which matches the file format on a little-endian
// machine.
std::vector<uint8_t> Floats(std::initializer_list<float> values) {
  std::vector<uint8_t> out(values.size() * 4);
  std::memcpy(out.data(), values.begin(), out.size());
  return out;
}

TEST(Wav, DecodesEachSampleFormat) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int channels;
    std::vector<float> samples;
  };
  // Integers are scaled by half their range. An 8-bit 192 gives (192 - 128) / 128 = 0.5, the
  // 16-bit bytes 00 C0 give -16384 / 32768 = -0.5, and the 24-bit bytes 00 00 E0 give -2097152 /
  // 8388608 = -0.25. The float 2.0 is clamped to 1. In the cut-off case five bytes hold one 4-byte
  // stereo frame, and the odd byte is dropped.
  const Case cases[] = {
      {"8-bit unsigned", Wav(1, 1, 8000, 8, {0, 128, 192}), 1, {-1.0f, 0.0f, 0.5f}},
      {"16-bit", Wav(1, 2, 44100, 16, {0x00, 0x40, 0x00, 0xC0}), 2, {0.5f, -0.5f}},
      {"24-bit", Wav(1, 1, 48000, 24, {0x00, 0x00, 0x40, 0x00, 0x00, 0xE0}), 1, {0.5f, -0.25f}},
      {"32-bit", Wav(1, 1, 48000, 32, {0, 0, 0, 0x40, 0, 0, 0, 0x80}), 1, {0.5f, -1.0f}},
      {"float", Wav(3, 1, 48000, 32, Floats({0.25f, -0.75f, 2.0f})), 1, {0.25f, -0.75f, 1.0f}},
      {"extensible float", Wav(3, 2, 48000, 32, Floats({0.1f, 0.2f}), true), 2, {0.1f, 0.2f}},
      {"after an odd chunk", Wav(1, 1, 22050, 16, {0xFF, 0x7F}, false, true), 1, {32767.0f / 32768.0f}},
      {"cut-off data keeps whole frames", Wav(1, 2, 8000, 16, {0x00, 0x40, 0x00, 0xC0, 0x00}), 2, {0.5f, -0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = DecodeWav(c.file, "snd");
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.clip->Channels(), c.channels);
    // Must stop the test on a mismatch, because the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(r.clip->Samples().size(), c.samples.size());
    for (size_t i = 0; i < c.samples.size(); ++i) EXPECT_FLOAT_EQ(r.clip->Samples()[i], c.samples[i]) << i;
  }
}

TEST(Wav, TheEncoderRoundTripsThroughTheDecoder) {
  std::vector<float> samples;
  // 200 interleaved samples make 100 stereo frames. The 0.8 factor keeps the signal clear of
  // clipping, which would spoil the comparison.
  for (int i = 0; i < 200; ++i) samples.push_back(std::sin(static_cast<float>(i) * 0.1f) * 0.8f);
  AudioClip clip("tone", 22050, 2, samples);
  auto r = DecodeWav(EncodeWav(clip), "tone");
  ASSERT_TRUE(r.Ok()) << r.error;
  EXPECT_EQ(r.clip->SampleRate(), 22050);
  EXPECT_EQ(r.clip->Channels(), 2);
  ASSERT_EQ(r.clip->Samples().size(), samples.size());
  // Half a 16-bit step, about 0.000015, is the most that rounding to the nearest level can lose;
  // the extra 1e-7 covers float arithmetic.
  for (size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(r.clip->Samples()[i], samples[i], 0.5f / 32768 + 1e-7f) << i;

  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("terrace_wav_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "whistle.wav").string();
  EXPECT_EQ(SaveWavFile(clip, path), "");
  auto loaded = LoadWavFile(path);
  ASSERT_TRUE(loaded.Ok()) << loaded.error;
  // The name comes from the file name without its extension, not from the saved clip, which was
  // called "tone".
  EXPECT_EQ(loaded.clip->name, "whistle");
  EXPECT_EQ(loaded.clip->Frames(), 100u);
  std::filesystem::remove_all(dir);
  auto missing = LoadWavFile(path);
  EXPECT_FALSE(missing.Ok());
  EXPECT_NE(missing.error.find("cannot open"), std::string::npos);
}

TEST(Wav, BadBytesGiveAnErrorText) {
  auto noData = Wav(1, 1, 8000, 16, {});
  // With no samples, the data chunk is just its 4-byte id and 4-byte size at the end of the file.
  noData.resize(noData.size() - 8);  // drop the data chunk header
  WavBuilder dataFirst;
  dataFirst.Put("RIFF");
  dataFirst.U32(0);
  dataFirst.Put("WAVEdata");
  dataFirst.U32(0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  // Some files are wrong in more than one way, and the text fixes which fault is reported. The
  // adpcm case also has 4-bit samples and a block align of 4 / 8 = 0, yet the format is what gets
  // named.
  const Case cases[] = {
      {"empty", {}, "not a RIFF/WAVE file"},
      {"short", {'R', 'I', 'F', 'F'}, "not a RIFF/WAVE file"},
      {"png", {0x89, 'P', 'N', 'G', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a RIFF/WAVE file"},
      {"no fmt", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "no fmt chunk"},
      {"no data", noData, "no data chunk"},
      {"data first", dataFirst.bytes, "data chunk before the fmt chunk"},
      {"adpcm", Wav(2, 1, 8000, 4, {1, 2}), "unsupported WAV format 2"},
      {"six channels", Wav(1, 6, 8000, 16, {}), "unsupported channel count 6"},
      {"12 bits", Wav(1, 1, 8000, 12, {}), "unsupported sample size 12 bits"},
      {"64-bit integers", Wav(1, 1, 8000, 64, {}), "unsupported sample size 64 bits"},
      {"rate zero", Wav(1, 1, 0, 16, {}), "bad sample rate 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = DecodeWav(c.bytes, "x");
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.error, c.error);
  }
  auto badAlign = Wav(1, 2, 8000, 16, {0, 0, 0, 0});
  // Offset 32 is 12 bytes of RIFF header, 8 of chunk header and 12 into the fmt body. The right
  // value for 16-bit stereo is 4.
  badAlign[32] = 3;  // block align of the fmt chunk
  EXPECT_EQ(DecodeWav(badAlign, "x").error, "bad block align 3");
}

TEST(Wav, RandomDamageNeverCrashes) {
  const auto good = EncodeWav(AudioClip("c", 8000, 1, std::vector<float>(64, 0.25f)));
  // A fixed seed gives the same sequence on each run, so a failing round can be reproduced.
  std::mt19937 random(5);
  for (int round = 0; round < 2000; ++round) {
    auto bytes = good;
    const int flips = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    // Cuts the file to a random length from 0 up to its full size, so empty input and broken
    // headers are tried as well as flipped bytes.
    bytes.resize(random() % (bytes.size() + 1));
    auto r = DecodeWav(bytes, "c");
    if (r.Ok()) {
      // Damaged files may still decode, but their samples must stay in range. NaN fails both
      // comparisons, so this catches it too.
      for (float s : r.clip->Samples()) ASSERT_TRUE(s >= -1.0f && s <= 1.0f);
    } else {
      EXPECT_FALSE(r.error.empty());
    }
  }
}

}  // namespace
