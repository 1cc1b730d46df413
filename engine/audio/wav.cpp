/*
 * Converts between WAV bytes and clips of float samples. Decoding walks the chunks in file order,
 * remembers the format fields, and builds the clip at the first data chunk, after checking that
 * the fields agree with one another. Encoding writes a fixed header followed by 16-bit samples.
 * The two file functions only add reading, writing and path names around these, so the format
 * rules live in the byte functions.
 */
#include "engine/audio/wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

namespace Terrace {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
// Marks a longer fmt chunk whose real format sits in the sub-format field; DecodeWav swaps it in
// before checking.
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Built byte by byte, so neither the host's byte order nor the pointer's alignment matters.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
// Compares four bytes: the caller must have that many at p, and the tag must be four characters
// long.
bool Tag(const uint8_t* p, std::string_view tag) { return std::memcmp(p, tag.data(), 4) == 0; }

ClipResult Fail(std::string text) { return ClipResult{nullptr, std::move(text)}; }

// Relies on DecodeWav having checked the format and bit count: any float size but 32 is read as 64
// bits, and any PCM size not listed as 32.
float ReadSample(const uint8_t* p, uint16_t format, uint16_t bits) {
  if (format == kFormatFloat) {
    if (bits == 32) {
      float f;
      std::memcpy(&f, p, 4);
      // NaN and infinities become silence, so they cannot spread through later mixing.
      return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
    }
    uint64_t raw = 0;
    for (int i = 0; i < 8; ++i) raw |= static_cast<uint64_t>(p[i]) << (8 * i);
    double d;
    std::memcpy(&d, &raw, 8);
    return std::isfinite(d) ? static_cast<float>(std::clamp(d, -1.0, 1.0)) : 0.0f;
  }
  switch (bits) {
    case 8: return (static_cast<float>(p[0]) - 128.0f) / 128.0f;  // 8-bit WAV is unsigned
    case 16: return static_cast<float>(static_cast<int16_t>(U16(p))) / 32768.0f;
    case 24: {
      int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
      // Extends the sign of 24 bits: 0xFFFFFF is 16777215, minus 16777216 gives -1.
      if (v & 0x800000) v -= 0x1000000;
      return static_cast<float>(v) / 8388608.0f;
    }
    // Divides as double, since a float cannot hold every 32-bit integer exactly.
    default: return static_cast<float>(static_cast<int32_t>(U32(p)) / 2147483648.0);
  }
}

}  // namespace

ClipResult DecodeWav(std::span<const uint8_t> bytes, std::string clipName) {
  if (bytes.size() < 12 || !Tag(bytes.data(), "RIFF") || !Tag(bytes.data() + 8, "WAVE"))
    return Fail("not a RIFF/WAVE file");
  bool haveFormat = false;
  uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
  uint32_t rate = 0;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const uint8_t* chunk = bytes.data() + at;
    const size_t declared = U32(chunk + 4);
    // The loop condition guarantees eight header bytes, so this cannot wrap below zero.
    const size_t available = bytes.size() - at - 8;
    const size_t size = std::min(declared, available);  // a cut-off file keeps what it has
    const uint8_t* body = chunk + 8;
    if (Tag(chunk, "fmt ")) {
      if (size < 16) return Fail("fmt chunk too short");
      format = U16(body);
      channels = U16(body + 2);
      rate = U32(body + 4);
      blockAlign = U16(body + 12);
      bits = U16(body + 14);
      if (format == kFormatExtensible) {
        if (size < 40) return Fail("extensible fmt chunk too short");
        format = U16(body + 24);  // first two bytes of the sub-format GUID
      }
      haveFormat = true;
    } else if (Tag(chunk, "data")) {
      // The format fields are needed to read samples, so chunk order matters here.
      if (!haveFormat) return Fail("data chunk before the fmt chunk");
      if (format != kFormatPcm && format != kFormatFloat)
        return Fail("unsupported WAV format " + std::to_string(format));
      if (channels != 1 && channels != 2) return Fail("unsupported channel count " + std::to_string(channels));
      if (rate == 0 || rate > 384000) return Fail("bad sample rate " + std::to_string(rate));
      const bool pcmBits = bits == 8 || bits == 16 || bits == 24 || bits == 32;
      const bool floatBits = bits == 32 || bits == 64;
      if ((format == kFormatPcm && !pcmBits) || (format == kFormatFloat && !floatBits))
        return Fail("unsupported sample size " + std::to_string(bits) + " bits");
      const size_t bytesPerSample = bits / 8u;
      // Requires tightly packed frames. As the checks above leave at least one channel and one
      // byte per sample, it also rules out a zero divisor below.
      if (blockAlign != bytesPerSample * channels) return Fail("bad block align " + std::to_string(blockAlign));
      // Rounds down, dropping a partial last frame: 10 bytes of 16-bit stereo give 2 frames.
      const size_t frames = size / blockAlign;
      std::vector<float> samples(frames * channels);
      for (size_t i = 0; i < samples.size(); ++i) samples[i] = ReadSample(body + i * bytesPerSample, format, bits);
      return ClipResult{std::make_shared<AudioClip>(std::move(clipName), static_cast<int>(rate), channels, std::move(samples)), {}};
    }
    // Skips chunks of other kinds. A size of 5 moves on by 8 + 5 + 1 = 14; even an empty chunk
    // moves on by 8, so the walk ends.
    at += 8 + size + (size & 1);  // chunks are padded to even sizes
  }
  return Fail(haveFormat ? "no data chunk" : "no fmt chunk");
}

ClipResult LoadWavFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("cannot open " + path);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Without a slash, find_last_of gives npos and adding 1 wraps to 0, which keeps the whole path.
  // "sounds/goal.wav" ends up as the clip name "goal".
  std::string base = path.substr(path.find_last_of('/') + 1);
  base = base.substr(0, base.find_last_of('.'));
  auto result = DecodeWav(bytes, base);
  if (!result.Ok()) result.error = path + ": " + result.error;
  return result;
}

std::vector<uint8_t> EncodeWav(const AudioClip& clip) {
  // Two bytes per sample whatever depth the clip was decoded from, so the data size is even and
  // needs no padding byte.
  const uint32_t dataBytes = static_cast<uint32_t>(clip.Samples().size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  auto put = [&](std::string_view s) { out.insert(out.end(), s.begin(), s.end()); };
  auto u16 = [&](uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const uint32_t channels = static_cast<uint32_t>(clip.Channels());
  const uint32_t rate = static_cast<uint32_t>(clip.SampleRate());
  put("RIFF");
  // Size of all that follows this field: 4 for WAVE, 24 for the fmt chunk, 8 for the data header,
  // then the samples.
  u32(36 + dataBytes);
  put("WAVE");
  put("fmt ");
  u32(16);
  u16(kFormatPcm);
  u16(channels);
  u32(rate);
  // Bytes per second, then bytes per frame: 48 kHz stereo gives 192000 and 4.
  u32(rate * channels * 2);
  u16(channels * 2);
  u16(16);
  put("data");
  u32(dataBytes);
  for (float s : clip.Samples()) {
    // The decoder's scale (1/32768), so a clip survives the round trip to half a step.
    const long v = std::clamp(std::lround(std::clamp(s, -1.0f, 1.0f) * 32768.0f), -32768L, 32767L);
    // Keeps the two's complement bits: -1 is written as FF FF.
    u16(static_cast<uint16_t>(static_cast<int16_t>(v)));
  }
  return out;
}

// Replaces a file already at that path. The clip is encoded in memory before the file is opened.
std::string SaveWavFile(const AudioClip& clip, const std::string& path) {
  const auto bytes = EncodeWav(clip);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return "cannot write " + path;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out ? std::string() : "cannot write " + path;
}

}  // namespace Terrace
