// The penalty scene's sound manager: the named effects and background themes of the
// game, synthesised from the recipes in sound_recipes.cpp when it wakes, played through
// two audio sources (effects and music). Single instance `share`; without the player's
// Audio service the sources stay silent but every request is still reported.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/single_instance.h"

namespace Terrace {
class AudioSource;
}

namespace Penalty {

enum class Sounds {
  Shoot = 0,
  GoalKeeper_Catch = 1,
  Whistle = 2,
  Crowd_Goal = 3,
  Crowd_Out = 4,
  Button1 = 5,
  Button2 = 6,
  Ball_Hit_Bar = 7,
  Ball_Hit_Net = 8,
  Ball_Hit_Player_Wall = 9,
  Ball_Hit_Goal = 10,
  Ball_Hit_Goal_Extra = 11,
  BG_Crowd = 12,
  BG_Crowd1 = 13,
  BG_Menu = 14,
  BG_Menu1 = 15,
  None = 16,
};
inline constexpr int kSoundCount = 16;  // None has no clip

std::string_view SoundName(Sounds sound);
// The recipe text of a sound (engine/audio/synth.h format); "" for None.
std::string_view SoundRecipe(Sounds sound);

class SoundManager final : public Terrace::Component, public Terrace::SingleInstance<SoundManager> {
 public:
  static SoundManager* share() { return Instance(); }

  // Plays an effect once over whatever plays.
  void playSoundSFX(Sounds sound);
  // Loops a background theme; the same theme again keeps playing; None stops the music.
  void playBackgroundMusic(Sounds sound);
  Sounds CurrentMusic() const { return music_; }
  // Stops every effect and the music.
  void StopAll();

  // The settings switches. Effects off: requests are still reported (EffectPlayed) but
  // not heard. Music off: the theme stops and later ones are only remembered; back on,
  // the current theme plays again. Both start on.
  void SetEffectsOn(bool on);
  bool EffectsOn() const { return effectsOn_; }
  void SetMusicOn(bool on);
  bool MusicOn() const { return musicOn_; }

  // Every effect request, in order (for the scene's own listeners and for tests).
  Terrace::Event<Sounds> EffectPlayed;

  std::shared_ptr<const Terrace::AudioClip> Clip(Sounds sound) const;

 protected:
  void Awake() override;

 private:
  std::array<std::shared_ptr<const Terrace::AudioClip>, kSoundCount> clips_;
  Terrace::Weak<Terrace::AudioSource> effects_;
  Terrace::Weak<Terrace::AudioSource> musicSource_;
  Sounds music_ = Sounds::None;
  bool effectsOn_ = true;
  bool musicOn_ = true;
};

}  // namespace Penalty
