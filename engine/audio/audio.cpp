/*
 * Puts one AudioDevice behind the player's Audio service and forwards playing, volume and muting
 * to it. InstallAudio picks the device, registers the service and hooks its update into the frame.
 */
#include "engine/audio/audio.h"

#include "engine/audio/null_audio_device.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/core/log.h"
#include "engine/core/player.h"

namespace Terrace {

Audio::Audio(std::unique_ptr<AudioDevice> device) : device_(std::move(device)) {}

VoiceId Audio::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volume) {
  return device_->Play(std::move(clip), PlayOptions{volume, false});
}

void Audio::SetMasterVolume(float volume) {
  // Negative volumes become 0, while values above 1 go through and amplify.
  masterVolume_ = volume < 0 ? 0 : volume;
  device_->SetMasterVolume(masterVolume_);
}

void Audio::SetMuted(bool muted) {
  muted_ = muted;
  device_->SetMuted(muted);
}

void Audio::SilenceAll() { device_->StopAll(); }

Audio& InstallAudio(Player& player, std::unique_ptr<AudioDevice> device) {
  // A service that is already installed wins, and the device passed in is not used.
  if (Audio* existing = player.services().Find<Audio>()) return *existing;
  auto& audio = player.services().Provide(std::make_shared<Audio>(std::move(device)));
  // At the start of a frame, by that frame's time: a sound started in frame n has played
  // the time between frames n and n + 1 when frame n + 1 begins.
  audio.hook_ = player.AddHook(FramePhase::FrameStart, [a = &audio, &player] { a->Update(player.time().unscaledDeltaTime); });
  return audio;
}

Audio& InstallAudio(Player& player, AudioOutput output) {
  // Checked before opening anything, so a second call does not open another output.
  if (Audio* existing = player.services().Find<Audio>()) return *existing;
  std::unique_ptr<AudioDevice> device;
  if (output == AudioOutput::Speakers) {
    auto opened = SdlAudioDevice::Open();
    if (opened.device) {
      device = std::move(opened.device);
    } else {
      Log::Warning("Audio: " + opened.error + "; playing silently");
    }
  }
  // Reached for Silent and after a failed open alike, so the service has a device in both cases.
  if (!device) device = std::make_unique<NullAudioDevice>();
  return InstallAudio(player, std::move(device));
}

}  // namespace Terrace
