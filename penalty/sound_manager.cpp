/*
 * Synthesises one clip per sound at wake-up and plays them through two sources, so stopping the
 * music leaves the effects alone. Requests for background themes that arrive as effects are passed
 * on to the music side. The current theme is remembered apart from what is audible, which lets the
 * music switch bring it back.
 */
#include "penalty/sound_manager.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/audio/synth.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace Penalty {

namespace {
// Effects and beds are band-limited well below 11 kHz; half the usual rate halves the
// synthesis work at scene start.
constexpr int kSampleRate = 22050;

bool IsMusic(Sounds s) {
  return s == Sounds::BG_Crowd || s == Sounds::BG_Crowd1 || s == Sounds::BG_Menu || s == Sounds::BG_Menu1;
}
}  // namespace

void SoundManager::Awake() {
  for (int i = 0; i < kSoundCount; ++i) {
    const auto sound = static_cast<Sounds>(i);
    auto parsed = Terrace::ParseSoundRecipe(SoundRecipe(sound));
    // A recipe that fails to parse leaves its clip empty and the other sounds still load.
    if (!parsed.recipe) {
      Terrace::Log::Error("sound " + std::string(SoundName(sound)) + ": " + parsed.error);
      continue;
    }
    clips_[static_cast<size_t>(i)] = Terrace::Synthesize(*parsed.recipe, std::string(SoundName(sound)), kSampleRate);
  }
  effects_ = &gameObject().AddComponent<Terrace::AudioSource>();
  auto& music = gameObject().AddComponent<Terrace::AudioSource>();
  music.loop = true;
  music.volume = 0.6f;
  musicSource_ = &music;
}

std::shared_ptr<const Terrace::AudioClip> SoundManager::Clip(Sounds sound) const {
  const int i = static_cast<int>(sound);
  // None is 16, just past the last index 15, so it yields null.
  return i >= 0 && i < kSoundCount ? clips_[static_cast<size_t>(i)] : nullptr;
}

void SoundManager::playSoundSFX(Sounds sound) {
  // Raised before the switches are checked, so listeners hear of muted requests too.
  EffectPlayed.Raise(sound);
  if (IsMusic(sound)) {
    playBackgroundMusic(sound);
    return;
  }
  if (!effectsOn_) return;
  if (auto* source = effects_.Get(); source && Clip(sound)) source->PlayOneShot(Clip(sound));
}

void SoundManager::playBackgroundMusic(Sounds sound) {
  auto* source = musicSource_.Get();
  if (sound == music_ && source && (source->IsPlaying() || sound == Sounds::None)) return;
  // Stored even when music is off, so SetMusicOn can start the latest theme.
  music_ = sound;
  if (!source) return;
  if (sound == Sounds::None || !musicOn_) {
    source->Stop();
    return;
  }
  source->clip = Clip(sound);
  source->Play();
}

void SoundManager::SetEffectsOn(bool on) {
  effectsOn_ = on;
  if (auto* s = effects_.Get(); s && !on) s->Stop();
}

void SoundManager::SetMusicOn(bool on) {
  // Switching on twice must not restart a playing theme.
  if (on == musicOn_) return;
  musicOn_ = on;
  auto* source = musicSource_.Get();
  if (!source) return;
  if (!on) {
    source->Stop();
  } else if (music_ != Sounds::None) {
    source->clip = Clip(music_);
    source->Play();
  }
}

void SoundManager::StopAll() {
  if (auto* s = effects_.Get()) s->Stop();
  if (auto* s = musicSource_.Get()) s->Stop();
  // Forgetting the theme keeps a later SetMusicOn(true) from reviving it.
  music_ = Sounds::None;
}

}  // namespace Penalty
