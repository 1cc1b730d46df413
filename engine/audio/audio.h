// The Audio service: the player's one output device, the master volume, muting and
// "silence all". Owned by player.services() (InstallAudio); AudioSource components play
// through it. Without it installed, sources stay silent.
#pragma once

#include <memory>

#include "engine/audio/audio_device.h"
#include "engine/core/event.h"

namespace Terrace {

class Player;

// Headless runs and tests use Silent; a player in a window uses Speakers, which falls
// back to Silent (with a log line) when no audio device opens.
enum class AudioOutput { Silent, Speakers };

class Audio {
 public:
  explicit Audio(std::unique_ptr<AudioDevice> device);

  AudioDevice& device() { return *device_; }

  // A sound not tied to any source (it plays to its end even if the caller is destroyed).
  VoiceId PlayOneShot(std::shared_ptr<const AudioClip> clip, float volume = 1);

  // Master volume, 0..1, for every sound.
  void SetMasterVolume(float volume);
  float MasterVolume() const { return masterVolume_; }
  // Mute keeps sounds playing silently; unmuting brings them back where they are.
  void SetMuted(bool muted);
  bool Muted() const { return muted_; }
  // Stops every sound now, music included (the player does this before quitting).
  void SilenceAll();

  // Once a frame, with unscaled seconds.
  void Update(double unscaledSeconds) { device_->Update(unscaledSeconds); }

 private:
  friend Audio& InstallAudio(Player& player, std::unique_ptr<AudioDevice> device);
  std::unique_ptr<AudioDevice> device_;
  float masterVolume_ = 1;
  bool muted_ = false;
  Subscription hook_;
};

// Provides the Audio service with a device for `output` and updates it every frame.
// Calling it again returns the one already installed.
Audio& InstallAudio(Player& player, AudioOutput output);
// Installs a given device (a test's own NullAudioDevice, for instance).
Audio& InstallAudio(Player& player, std::unique_ptr<AudioDevice> device);

}  // namespace Terrace
