// A sound in memory: interleaved float samples in [-1, 1], one or two channels, at a
// sample rate. Decoded from WAV (wav.h) or synthesised (synth.h). Immutable once made;
// shared (std::shared_ptr<const AudioClip>) by sources and the device's mixer, which
// may read it on the audio thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/resources.h"

namespace Terrace {

class AudioClip final : public Resource {
 public:
  // `samples` holds frames × channels values; a partial last frame is dropped.
  AudioClip(std::string clipName, int sampleRate, int channels, std::vector<float> samples);

  int SampleRate() const { return sampleRate_; }  // Hz, typically 48000 or 44100
  int Channels() const { return channels_; }      // 1 or 2
  size_t Frames() const { return samples_.size() / static_cast<size_t>(channels_); }
  double LengthSeconds() const { return static_cast<double>(Frames()) / sampleRate_; }
  const std::vector<float>& Samples() const { return samples_; }
  float Sample(size_t frame, int channel) const { return samples_[frame * static_cast<size_t>(channels_) + static_cast<size_t>(channel)]; }

 private:
  int sampleRate_;
  int channels_;
  std::vector<float> samples_;
};

}  // namespace Terrace
