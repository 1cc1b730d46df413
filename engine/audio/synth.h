// Sound synthesis, so that the game's effects and ambience are generated from short text
// recipes kept in the repository instead of recorded files. A recipe is a few layers
// (tone, chirp or noise, each with an envelope and optional filter and modulation)
// summed into a mono clip. Pure functions; the caller owns the recipes and the clips.
//
// Recipe text, one layer per line, '#' starts a comment:
//   # whistle: a pea whistle's trill
//   gain 0.9
//   layer wave=sine freq=2900 length=0.45 gain=0.6 vibrato=28:0.03 attack=0.01 release=0.06
//   layer wave=noise length=0.45 gain=0.08 lowpass=5000
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace Terrace {

enum class Waveform { Sine, Square, Saw, Triangle, Noise };

// Attack, decay and release in seconds; sustain is the level (0..1) held between them.
// When they add up to more than the layer, they are shortened in proportion.
struct Envelope {
  float attack = 0.005f;
  float decay = 0;
  float sustain = 1;
  float release = 0.02f;
};

struct SynthLayer {
  Waveform wave = Waveform::Sine;
  float start = 0;          // seconds into the clip
  float length = 0.2f;      // seconds
  float frequency = 440;    // Hz at the start
  float frequencyEnd = 0;   // Hz at the end (a chirp, swept exponentially); 0: no sweep
  float gain = 0.5f;
  Envelope envelope;
  float lowpassHz = 0;      // one-pole low-pass cut-off; 0: none
  float vibratoHz = 0;      // frequency wobble rate...
  float vibratoDepth = 0;   // ...and depth as a fraction of the frequency (0.03 = 3 %)
  float tremoloHz = 0;      // loudness wobble rate...
  float tremoloDepth = 0;   // ...and depth, 0..1 (crowds swell and fade)
  uint32_t seed = 1;        // noise sequence
};

struct SoundRecipe {
  std::vector<SynthLayer> layers;
  float gain = 1;  // applied to the sum, which is then clamped to [-1, 1]
};

// A mono clip as long as the latest-ending layer.
std::shared_ptr<AudioClip> Synthesize(const SoundRecipe& recipe, std::string clipName, int sampleRate = 48000);

struct RecipeResult {
  std::optional<SoundRecipe> recipe;
  std::string error;  // "line 3: unknown key 'fre'"
};
RecipeResult ParseSoundRecipe(std::string_view text);

}  // namespace Terrace
