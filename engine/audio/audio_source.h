// A component that plays sounds at its object: one main clip (Play, Stop, IsPlaying;
// music is a source with loop = true) and any number of one-shot effects on top. Its
// sounds stop when it is disabled or destroyed. Needs the player's Audio service;
// without one it stays silent. Fields set while a scene is built apply at its first
// enable (playOnAwake); later changes of volume, mute and loop apply from its next frame step.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/mixer.h"
#include "engine/core/component.h"

namespace Terrace {

class AudioDevice;

class AudioSource : public Component {
 public:
  std::shared_ptr<const AudioClip> clip;
  float volume = 1;       // linear, 0..1
  bool loop = false;
  bool mute = false;      // plays on silently
  bool playOnAwake = false;

  // Starts `clip` from its beginning (restarting it if it plays). Does nothing while the
  // source is not active and enabled.
  void Play();
  // Stops the main clip and every one-shot of this source.
  void Stop();
  // The main clip is playing (one-shots do not count).
  bool IsPlaying() const;
  // Plays `effect` once at volume × volumeScale, overlapping whatever plays already.
  void PlayOneShot(std::shared_ptr<const AudioClip> effect, float volumeScale = 1);

 protected:
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  AudioDevice* Device() const;
  float EffectiveVolume(float scale = 1) const { return mute ? 0.0f : volume * scale; }

  VoiceId main_ = 0;
  struct OneShot {
    VoiceId id;
    float scale;
  };
  std::vector<OneShot> oneShots_;
  float appliedVolume_ = 1;
  bool appliedLoop_ = false;
};

}  // namespace Terrace
