// The silent device for headless runs and tests: voices advance with the frame time
// (so a 0.5 s clip stops playing after 0.5 s), nothing is mixed or heard, and every
// request to play is recorded for tests to check.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio_device.h"

namespace Terrace {

struct PlayedSound {
  std::string clip;     // the clip's name
  float volume = 1;
  bool loop = false;
  double at = 0;        // device seconds since it was made
};

class NullAudioDevice final : public AudioDevice {
 public:
  explicit NullAudioDevice(int sampleRate = 48000, int channels = 2) : mixer_(sampleRate, channels) {}

  std::string_view Name() const override { return "null"; }
  int SampleRate() const override { return mixer_.SampleRate(); }
  int Channels() const override { return mixer_.Channels(); }
  VoiceId Play(std::shared_ptr<const AudioClip> clip, const PlayOptions& options) override;
  void Stop(VoiceId id) override { mixer_.Stop(id); }
  void StopAll() override { mixer_.StopAll(); }
  bool IsPlaying(VoiceId id) const override { return mixer_.IsPlaying(id); }
  void SetVolume(VoiceId id, float volume) override { mixer_.SetVolume(id, volume); }
  void SetLoop(VoiceId id, bool loop) override { mixer_.SetLoop(id, loop); }
  void SetMasterVolume(float volume) override { mixer_.SetMasterVolume(volume); }
  void SetMuted(bool muted) override { mixer_.SetMuted(muted); }
  void Update(double unscaledSeconds) override;

  const std::vector<PlayedSound>& Played() const { return played_; }
  void ClearPlayed() { played_.clear(); }
  const Mixer& mixer() const { return mixer_; }
  double Seconds() const { return seconds_; }

 private:
  Mixer mixer_;
  std::vector<PlayedSound> played_;
  double seconds_ = 0;
  double pendingFrames_ = 0;  // fractions of a frame carried between updates
};

}  // namespace Terrace
