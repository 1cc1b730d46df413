// WAV files: decoding RIFF/WAVE bytes (PCM 8, 16, 24 or 32 bit, float 32 or 64 bit, mono
// or stereo, also in the extensible header) into an AudioClip, and encoding a clip as
// 16-bit PCM. Bad bytes give an error text, never a crash. Free functions; the caller
// owns the bytes and the clip.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace Terrace {

// A decoded clip, or the reason there is none ("not a RIFF/WAVE file").
struct ClipResult {
  std::shared_ptr<AudioClip> clip;
  std::string error;
  bool Ok() const { return clip != nullptr; }
};

ClipResult DecodeWav(std::span<const uint8_t> bytes, std::string clipName);
ClipResult LoadWavFile(const std::string& path);

std::vector<uint8_t> EncodeWav(const AudioClip& clip);
// Empty on success, else the error text.
std::string SaveWavFile(const AudioClip& clip, const std::string& path);

}  // namespace Terrace
