// Fuzzes WAV decoding (sound files from bundles and the content folder). Properties: a
// decoded clip is mono or stereo at a sensible rate with finite samples in [-1, 1];
// encoding it as 16-bit PCM and decoding that gives the same rate, channels and frames,
// every sample within half a 16-bit step; bad bytes give an error text.
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/audio/wav.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto decoded = Terrace::DecodeWav(Terrace::Fuzz::Bytes(data, size), "fuzz");
  if (!decoded.Ok()) {
    FUZZ_CHECK(!decoded.error.empty(), "a failed decode without an error text");
    return 0;
  }
  const Terrace::AudioClip& clip = *decoded.clip;
  FUZZ_CHECK(clip.Channels() == 1 || clip.Channels() == 2, "a clip with " + std::to_string(clip.Channels()) + " channels");
  FUZZ_CHECK(clip.SampleRate() > 0 && clip.SampleRate() <= 384000, "a clip at " + std::to_string(clip.SampleRate()) + " Hz");
  FUZZ_CHECK(clip.Samples().size() == clip.Frames() * static_cast<size_t>(clip.Channels()), "a partial frame");
  FUZZ_CHECK(clip.Samples().size() <= size, "more samples than the bytes can hold");  // 8-bit: a byte each
  for (float s : clip.Samples()) FUZZ_CHECK(std::isfinite(s) && s >= -1.0f && s <= 1.0f, "a sample outside [-1, 1]");

  const std::vector<uint8_t> encoded = Terrace::EncodeWav(clip);
  const auto again = Terrace::DecodeWav(encoded, "again");
  FUZZ_CHECK(again.Ok(), "our own WAV does not decode: " + again.error);
  FUZZ_CHECK(again.clip->SampleRate() == clip.SampleRate() && again.clip->Channels() == clip.Channels() &&
                 again.clip->Frames() == clip.Frames(),
             "the WAV round trip changed the rate, channels or length");
  for (size_t i = 0; i < clip.Samples().size(); ++i) {
    const float was = clip.Samples()[i];
    const float now = again.clip->Samples()[i];
    // Half a step (1/65536) from rounding; 1.0 itself is stored as the top value 32767.
    const float tolerance = was > 32767.0f / 32768.0f ? 1.0f / 32768.0f : 0.5f / 32768.0f + 1e-7f;
    FUZZ_CHECK(std::fabs(now - was) <= tolerance, "sample " + std::to_string(i) + " moved from " +
                                                       std::to_string(was) + " to " + std::to_string(now));
  }
  return 0;
}
