/*
 * Turns a component's fields and calls into voices on the player's audio device. It remembers the
 * voice ids and the last values sent for the main clip, so that Update can pass later changes on
 * to sounds already playing. Disabling or destroying the component stops them.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio.h"
#include "engine/core/player.h"

namespace Terrace {

AudioDevice* AudioSource::Device() const {
  Audio* audio = player().services().Find<Audio>();
  return audio ? &audio->device() : nullptr;
}

void AudioSource::Play() {
  AudioDevice* device = Device();
  if (!device || !IsActiveAndEnabled()) return;
  // The id may belong to a sound that has already ended; ids are not reused, so stopping it cannot
  // cut off another sound.
  if (main_ != 0) device->Stop(main_);
  appliedVolume_ = EffectiveVolume();
  appliedLoop_ = loop;
  main_ = device->Play(clip, PlayOptions{appliedVolume_, loop});
}

void AudioSource::Stop() {
  AudioDevice* device = Device();
  if (!device) return;
  if (main_ != 0) device->Stop(main_);
  for (auto& s : oneShots_) device->Stop(s.id);
  main_ = 0;
  oneShots_.clear();
}

bool AudioSource::IsPlaying() const {
  AudioDevice* device = Device();
  return device && main_ != 0 && device->IsPlaying(main_);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> effect, float volumeScale) {
  AudioDevice* device = Device();
  if (!device || !IsActiveAndEnabled()) return;
  // Forgets effects that have ended, so the list does not grow with each shot.
  std::erase_if(oneShots_, [device](const OneShot& s) { return !device->IsPlaying(s.id); });
  if (VoiceId id = device->Play(std::move(effect), PlayOptions{EffectiveVolume(volumeScale), false}))
    oneShots_.push_back({id, volumeScale});
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::Update() {
  AudioDevice* device = Device();
  if (!device) return;
  if (main_ != 0 && EffectiveVolume() != appliedVolume_) {
    appliedVolume_ = EffectiveVolume();
    device->SetVolume(main_, appliedVolume_);
  }
  if (main_ != 0 && loop != appliedLoop_) {
    appliedLoop_ = loop;
    device->SetLoop(main_, loop);
  }
  // An effect of scale 0.5 on a source of volume 0.8 gets 0.4, or 0 while muted.
  for (auto& s : oneShots_) device->SetVolume(s.id, EffectiveVolume(s.scale));
}

void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

}  // namespace Terrace
