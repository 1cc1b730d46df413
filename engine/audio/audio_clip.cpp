/*
 * Checks a clip's format and trims its samples to whole frames.
 */
#include "engine/audio/audio_clip.h"

#include <cassert>

namespace Terrace {

AudioClip::AudioClip(std::string clipName, int sampleRate, int channels, std::vector<float> samples)
    : sampleRate_(sampleRate), channels_(channels), samples_(std::move(samples)) {
  assert(sampleRate > 0 && "an audio clip needs a sample rate");
  assert((channels == 1 || channels == 2) && "audio clips are mono or stereo");
  name = std::move(clipName);
  // Seven stereo samples become six, so Frames() times channels matches the vector's size.
  samples_.resize(samples_.size() - samples_.size() % static_cast<size_t>(channels_));
}

}  // namespace Terrace
