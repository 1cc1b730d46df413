// Where sound goes: an output with its own mixer. SdlAudioDevice plays through SDL2's
// audio; NullAudioDevice (headless runs, tests) plays nothing but keeps time and records
// what was asked to play. Owned by the Audio service; used on the frame loop only.
#pragma once

#include <memory>
#include <string_view>

#include "engine/audio/audio_clip.h"
#include "engine/audio/mixer.h"

namespace Terrace {

struct PlayOptions {
  float volume = 1;   // linear gain of this sound, before the master volume
  bool loop = false;  // music and ambience loop; effects do not
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  virtual std::string_view Name() const = 0;
  virtual int SampleRate() const = 0;
  virtual int Channels() const = 0;

  // 0 when the clip is empty.
  virtual VoiceId Play(std::shared_ptr<const AudioClip> clip, const PlayOptions& options) = 0;
  virtual void Stop(VoiceId id) = 0;
  virtual void StopAll() = 0;
  virtual bool IsPlaying(VoiceId id) const = 0;
  virtual void SetVolume(VoiceId id, float volume) = 0;
  virtual void SetLoop(VoiceId id, bool loop) = 0;
  virtual void SetMasterVolume(float volume) = 0;
  virtual void SetMuted(bool muted) = 0;

  // Once a frame with the frame's unscaled seconds (sound does not slow down with time).
  virtual void Update(double /*unscaledSeconds*/) {}
};

}  // namespace Terrace
