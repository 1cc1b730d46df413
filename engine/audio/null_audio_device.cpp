#include "engine/audio/null_audio_device.h"

#include <cmath>

namespace Terrace {

VoiceId NullAudioDevice::Play(std::shared_ptr<const AudioClip> clip, const PlayOptions& options) {
  if (clip) played_.push_back(PlayedSound{clip->name, options.volume, options.loop, seconds_});
  return mixer_.Play(std::move(clip), options.volume, options.loop);
}

void NullAudioDevice::Update(double unscaledSeconds) {
  if (!(unscaledSeconds > 0)) return;
  seconds_ += unscaledSeconds;
  pendingFrames_ += unscaledSeconds * mixer_.SampleRate();
  // A microsecond of slack, so 0.5 s of 0.125 s frames ends a 0.5 s clip on time.
  const double whole = std::floor(pendingFrames_ + 1e-6 * mixer_.SampleRate());
  if (whole <= 0) return;
  pendingFrames_ -= whole;
  mixer_.Advance(static_cast<size_t>(whole));
}

}  // namespace Terrace
