// The software mixer: the voices that are playing (a clip, a position, a volume, a loop
// flag) and the pure function that adds them into an output buffer. Devices own one
// Mixer each and call it from their audio thread under their own lock; it is not
// thread-safe by itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace Terrace {

// Identifies a playing sound; 0 is none. Never reused within a mixer.
using VoiceId = uint64_t;

struct Voice {
  VoiceId id = 0;
  std::shared_ptr<const AudioClip> clip;
  double position = 0;  // in clip frames; fractional when the rates differ
  float volume = 1;     // linear gain, 0..1 (more amplifies)
  bool loop = false;
  bool finished = false;
};

// Overwrites `out` (interleaved frames of `channels` channels at `sampleRate` Hz) with
// the sum of the voices, each scaled by its volume and by `masterGain`, clamped to
// [-1, 1]. Mono clips go to every channel; stereo clips into mono are averaged; clips at
// other rates are resampled linearly. Voices advance; a looping voice wraps to its
// start, any other is marked finished at its end.
void MixVoices(std::span<Voice> voices, std::span<float> out, int channels, int sampleRate, float masterGain);

// Moves the voices on by `frames` output frames without producing sound.
void AdvanceVoices(std::span<Voice> voices, size_t frames, int sampleRate);

class Mixer {
 public:
  Mixer(int sampleRate, int channels) : sampleRate_(sampleRate), channels_(channels) {}

  VoiceId Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop);
  void Stop(VoiceId id);
  void StopAll();
  bool IsPlaying(VoiceId id) const;
  void SetVolume(VoiceId id, float volume);
  // A voice that stops looping plays on to the end of its clip.
  void SetLoop(VoiceId id, bool loop);

  // Master volume applies to every voice; muting silences the output while the voices
  // play on (unmuting resumes them where they would be).
  void SetMasterVolume(float volume) { masterVolume_ = volume; }
  float MasterVolume() const { return masterVolume_; }
  void SetMuted(bool muted) { muted_ = muted; }
  bool Muted() const { return muted_; }

  // Fills `out` (frames × channels floats) and drops the voices that have ended.
  void Render(std::span<float> out);
  void Advance(size_t frames);

  int SampleRate() const { return sampleRate_; }
  int Channels() const { return channels_; }
  size_t VoiceCount() const { return voices_.size(); }
  const std::vector<Voice>& Voices() const { return voices_; }
  uint64_t FramesRendered() const { return framesRendered_; }

 private:
  void DropFinished();

  int sampleRate_;
  int channels_;
  std::vector<Voice> voices_;
  VoiceId nextId_ = 1;
  float masterVolume_ = 1;
  bool muted_ = false;
  uint64_t framesRendered_ = 0;
};

}  // namespace Terrace
