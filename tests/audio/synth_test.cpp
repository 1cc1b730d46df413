// Sound recipes: parsing, the sound they make (length, loudness, pitch), repeatability,
// and errors in recipe text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/audio/synth.h"

using namespace Terrace;

namespace {

// The kind of recipes the sample club's sounds are made from.
constexpr const char* kKick = R"(# a boot striking the ball: a fast falling thump and a short slap
layer wave=sine freq=160 to=45 length=0.18 gain=0.9 attack=0.001 decay=0.05 sustain=0.4 release=0.12
layer wave=noise length=0.03 gain=0.4 lowpass=3000 attack=0.0005 release=0.025 seed=7
)";
// A recipe line starts with either gain or layer, and here a gain line comes before the layers.
// The 2900 Hz tone is the pitch the tone test looks for, and the noise layer is quiet beside it.
constexpr const char* kWhistle = R"(gain 0.9
layer wave=sine freq=2900 length=0.45 gain=0.6 vibrato=28:0.03 attack=0.01 release=0.06
layer wave=noise length=0.45 gain=0.05 lowpass=5000
)";
// The second layer ends at 0.3 + 2.0 = 2.3 s, before the first one's 2.5 s, so the clip's expected
// length is the latest layer end and not the sum of the lengths.
constexpr const char* kCrowd = R"(layer wave=noise length=2.5 gain=0.5 lowpass=900 tremolo=0.7:0.6 attack=0.4 release=0.8 seed=3
layer wave=noise start=0.3 length=2.0 gain=0.3 lowpass=2500 tremolo=1.3:0.5 attack=0.3 release=0.6 seed=11
)";
constexpr const char* kClick = "layer wave=square freq=1800 length=0.012 gain=0.35 attack=0.0005 release=0.008\n";

// Strength of one frequency in a mono clip (Goertzel), normalised by length.
double Power(const AudioClip& clip, double hz) {
  // Phase step per sample in radians: 2900 Hz at 48000 samples per second gives about 0.38.
  const double w = 2 * 3.14159265358979 * hz / clip.SampleRate();
  double s1 = 0, s2 = 0;
  for (float x : clip.Samples()) {
    // A two-term resonator: energy at the chosen frequency builds up in s1 and s2, while other
    // frequencies mostly cancel out.
    const double s = x + 2 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  // Dividing by the frame count squared stops the result from growing with clip length; a steady
  // sine of amplitude A gives about A * A / 4.
  return (s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2) / static_cast<double>(clip.Frames() * clip.Frames());
}

// Indexes samples by frame, so it suits mono clips. The end is clamped to the clip, which makes
// the SIZE_MAX default mean "to the end", and an empty range gives 0.
float Peak(const AudioClip& clip, size_t from = 0, size_t to = SIZE_MAX) {
  float p = 0;
  for (size_t i = from; i < std::min(to, clip.Frames()); ++i) p = std::max(p, std::abs(clip.Samples()[i]));
  return p;
}

// Counts sign changes between neighbours, about two per cycle of a plain tone; zero counts as
// positive. The end is not clamped, so callers must keep it within the clip.
int ZeroCrossings(const AudioClip& clip, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from + 1; i < to; ++i) n += (clip.Samples()[i - 1] < 0) != (clip.Samples()[i] < 0);
  return n;
}

TEST(Synth, TheSampleRecipesMakeClipsOfTheirLengthWithinFullScale) {
  struct Case {
    const char* name;
    const char* text;
    double seconds;
  };
  const Case cases[] = {{"kick", kKick, 0.18}, {"whistle", kWhistle, 0.45}, {"crowd", kCrowd, 2.5}, {"click", kClick, 0.012}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = ParseSoundRecipe(c.text);
    ASSERT_TRUE(parsed.recipe) << parsed.error;
    auto clip = Synthesize(*parsed.recipe, c.name);
    EXPECT_EQ(clip->name, c.name);
    EXPECT_EQ(clip->Channels(), 1);
    // One frame of slack at 48 kHz, for lengths that do not fall exactly on a frame.
    EXPECT_NEAR(clip->LengthSeconds(), c.seconds, 1.0 / 48000);
    EXPECT_GT(Peak(*clip), 0.1f);
    EXPECT_LE(Peak(*clip), 1.0f);
    EXPECT_LT(std::abs(clip->Samples().back()), 0.05f);  // released, no click at the end
    auto again = Synthesize(*parsed.recipe, c.name);
    EXPECT_EQ(again->Samples(), clip->Samples());  // repeatable to the bit
  }
}

TEST(Synth, AToneSoundsAtItsPitchAndAChirpFalls) {
  auto whistle = Synthesize(*ParseSoundRecipe(kWhistle).recipe, "whistle");
  // 1000 Hz is a control far from the tone. A ratio is compared because the noise layer puts a
  // little energy there too.
  EXPECT_GT(Power(*whistle, 2900), 100 * Power(*whistle, 1000));

  SoundRecipe chirp{{SynthLayer{.length = 0.5f, .frequency = 800, .frequencyEnd = 100}}};
  auto clip = Synthesize(chirp, "chirp");
  // The second and ninth tenths are compared, away from the clip's ends. The full sweep falls 8 to
  // 1, but these inner windows see less of it, so the test asks for a factor of 3.
  const size_t tenth = clip->Frames() / 10;
  EXPECT_GT(ZeroCrossings(*clip, tenth, 2 * tenth), 3 * ZeroCrossings(*clip, 8 * tenth, 9 * tenth));
}

TEST(Synth, TheEnvelopeShapesTheLoudness) {
  SynthLayer layer;
  // A square wave holds its full magnitude between flips, so the peak of even a short window reads
  // the envelope directly.
  layer.wave = Waveform::Square;
  layer.frequency = 1000;
  layer.length = 1.0f;
  layer.gain = 1;
  // Attack, decay, sustain level, release: the loudness tops out at 100 ms, settles at 0.5 by 200
  // ms and fades over the last 200 ms. A straight attack has reached 0.1 at 10 ms, hence the 0.11
  // limit below.
  layer.envelope = Envelope{0.1f, 0.1f, 0.5f, 0.2f};
  auto clip = Synthesize(SoundRecipe{{layer}}, "adsr");
  const size_t ms = 48;  // frames per millisecond
  EXPECT_LT(Peak(*clip, 0, 10 * ms), 0.11f);            // early in the attack
  EXPECT_NEAR(Peak(*clip, 95 * ms, 105 * ms), 1.0f, 0.05f);  // top of the attack
  EXPECT_NEAR(Peak(*clip, 400 * ms, 600 * ms), 0.5f, 0.01f);  // sustain
  EXPECT_LT(Peak(*clip, 990 * ms), 0.06f);              // end of the release
}

TEST(Synth, BadRecipesAreRejectedWithTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The texts are compared whole, so the wording and line number are part of the contract. A
  // number must use up its entire value, which is why 440hz fails, and nan is refused although
  // number parsers commonly accept it.
  const Case cases[] = {
      {"", "no layers"},
      {"# only a comment\n", "no layers"},
      {"layer wave=sine\nlayer fre=440\n", "line 2: unknown key 'fre'"},
      {"layer wave=organ", "line 1: unknown wave 'organ'"},
      {"layer freq=abc", "line 1: bad number 'abc' for freq"},
      {"layer freq=440hz", "line 1: bad number '440hz' for freq"},
      {"layer vibrato=5", "line 1: expected rate:depth for vibrato"},
      {"layer length", "line 1: expected key=value, not 'length'"},
      {"tone freq=440", "line 1: expected 'layer' or 'gain', not 'tone'"},
      {"gain\nlayer", "line 1: expected 'gain <number>'"},
      {"layer length=120", "line 1: a layer must start and end within the first 60 seconds"},
      {"layer start=-1", "line 1: a layer must start and end within the first 60 seconds"},
      {"layer freq=nan", "line 1: bad number 'nan' for freq"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = ParseSoundRecipe(c.text);
    EXPECT_FALSE(r.recipe);
    EXPECT_EQ(r.error, c.error);
  }
}

}  // namespace
