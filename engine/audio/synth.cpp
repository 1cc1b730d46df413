/*
 * Turns a text recipe into a list of layers, and the layers into one mono clip. Parsing goes line
 * by line: each layer line starts from the default SynthLayer and is filled key by key, and the
 * first error ends the parse. Rendering sizes one buffer for all layers, lets each layer add its
 * samples to it, and only then applies the recipe's gain and the clamp. Oscillator phase, filter
 * and noise state are local to a layer's rendering, so layers do not influence each other and
 * equal input repeats the same samples.
 */
#include "engine/audio/synth.h"

#include "engine/core/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace Terrace {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Level at `t` seconds into a layer of `length` seconds. For example attack 0.1, decay 0.1 and
// release 0.2 in a 0.2 s layer sum to 0.4, so all three are halved to 0.05, 0.05 and 0.1. A zero
// attack or decay makes its range empty, so its division by zero is never reached.
float EnvelopeAt(const Envelope& e, double t, double length) {
  double a = std::max(0.0f, e.attack), d = std::max(0.0f, e.decay), r = std::max(0.0f, e.release);
  const double sum = a + d + r;
  if (sum > length && sum > 0) {
    const double k = length / sum;
    a *= k;
    d *= k;
    r *= k;
  }
  const double sustain = std::clamp(e.sustain, 0.0f, 1.0f);
  if (t < a) return static_cast<float>(t / a);
  if (t < a + d) return static_cast<float>(1 - (1 - sustain) * (t - a) / d);
  if (t < length - r) return static_cast<float>(sustain);
  if (r <= 0) return static_cast<float>(sustain);
  return static_cast<float>(sustain * std::max(0.0, (length - t) / r));
}

// `phase` counts cycles, not radians, and only its fraction matters. Triangle runs from -1 at 0
// through 1 at 0.5 and back; noise ignores the phase and advances `noise` instead.
float Wave(Waveform w, double phase, uint32_t& noise) {
  const double p = phase - std::floor(phase);  // cycles, 0..1
  switch (w) {
    case Waveform::Sine: return static_cast<float>(std::sin(kTwoPi * p));
    case Waveform::Square: return p < 0.5 ? 1.0f : -1.0f;
    case Waveform::Saw: return static_cast<float>(2 * p - 1);
    case Waveform::Triangle: return static_cast<float>(p < 0.5 ? 4 * p - 1 : 3 - 4 * p);
    case Waveform::Noise:
      // An xorshift step: a nonzero state never becomes zero, while zero would stay zero for good.
      // The division maps the 32-bit range onto -1..1.
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      return static_cast<float>(noise) / 2147483648.0f - 1.0f;
  }
  return 0;
}

void RenderLayer(const SynthLayer& l, std::vector<float>& out, int rate) {
  if (!(l.length > 0)) return;
  const size_t first = static_cast<size_t>(std::max(0.0, std::round(static_cast<double>(l.start) * rate)));
  const size_t count = static_cast<size_t>(std::round(l.length * rate));
  // Seed 0 is replaced because the noise generator cannot leave a zero state.
  uint32_t noise = l.seed ? l.seed : 1;
  double phase = 0;
  float filtered = 0;
  // Share of the gap to the new sample that the filter closes per frame: 5000 Hz at a rate of
  // 48000 gives about 0.48. With 1 the filter passes the input through.
  const float alpha = l.lowpassHz > 0 ? static_cast<float>(1 - std::exp(-kTwoPi * l.lowpassHz / rate)) : 1.0f;
  const bool sweep = l.frequencyEnd > 0 && l.frequency > 0;
  // Start and length are rounded separately, so a layer can overrun the buffer by a frame: 1.5
  // frames each give first 2 and count 2 in a buffer of 3. The bound drops the excess.
  for (size_t i = 0; i < count && first + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // Equal times give equal ratios: 400 to 1600 Hz passes 800 Hz at the halfway point.
    double f = sweep ? l.frequency * std::pow(l.frequencyEnd / l.frequency, t / l.length) : l.frequency;
    if (l.vibratoHz > 0) f *= 1 + l.vibratoDepth * std::sin(kTwoPi * l.vibratoHz * t);
    float s = Wave(l.wave, phase, noise);
    // Summing the phase, rather than computing it from `f * t`, keeps the wave continuous while
    // sweep or vibrato changes `f`.
    phase += f / rate;
    filtered += alpha * (s - filtered);
    s = filtered;
    float amp = l.gain * EnvelopeAt(l.envelope, t, l.length);
    // Swings between 1 and 1 - depth, starting at full loudness; depth 0.4 dips to 0.6.
    if (l.tremoloHz > 0) amp *= static_cast<float>(1 - l.tremoloDepth * 0.5 * (1 - std::cos(kTwoPi * l.tremoloHz * t)));
    out[first + i] += s * amp;
  }
}

bool ParseFloat(std::string_view text, float& out) {
  // A NaN would pass the later range checks, since every comparison with it is false.
  return ParseWholeNumber(text, out) && std::isfinite(out);
}

std::optional<Waveform> ParseWave(std::string_view w) {
  if (w == "sine") return Waveform::Sine;
  if (w == "square") return Waveform::Square;
  if (w == "saw") return Waveform::Saw;
  if (w == "triangle") return Waveform::Triangle;
  if (w == "noise") return Waveform::Noise;
  return std::nullopt;
}

// Reads "key=value" into the layer; empty on success, else the reason.
std::string ApplyKey(SynthLayer& l, std::string_view key, std::string_view value) {
  auto number = [&](float& field) -> std::string {
    return ParseFloat(value, field) ? "" : "bad number '" + std::string(value) + "' for " + std::string(key);
  };
  auto pair = [&](float& rate, float& depth) -> std::string {
    const size_t colon = value.find(':');
    if (colon == std::string_view::npos || !ParseFloat(value.substr(0, colon), rate) ||
        !ParseFloat(value.substr(colon + 1), depth))
      return "expected rate:depth for " + std::string(key);
    return "";
  };
  if (key == "wave") {
    auto w = ParseWave(value);
    if (!w) return "unknown wave '" + std::string(value) + "'";
    l.wave = *w;
    return "";
  }
  if (key == "start") return number(l.start);
  if (key == "length") return number(l.length);
  if (key == "freq") return number(l.frequency);
  if (key == "to") return number(l.frequencyEnd);
  if (key == "gain") return number(l.gain);
  if (key == "attack") return number(l.envelope.attack);
  if (key == "decay") return number(l.envelope.decay);
  if (key == "sustain") return number(l.envelope.sustain);
  if (key == "release") return number(l.envelope.release);
  if (key == "lowpass") return number(l.lowpassHz);
  if (key == "vibrato") return pair(l.vibratoHz, l.vibratoDepth);
  if (key == "tremolo") return pair(l.tremoloHz, l.tremoloDepth);
  if (key == "seed") {
    float s = 0;
    if (!ParseFloat(value, s) || s < 0 || s > 4294967295.0f) return "bad seed '" + std::string(value) + "'";
    l.seed = static_cast<uint32_t>(s);
    return "";
  }
  return "unknown key '" + std::string(key) + "'";
}

}  // namespace

std::shared_ptr<AudioClip> Synthesize(const SoundRecipe& recipe, std::string clipName, int sampleRate) {
  double end = 0;
  for (const auto& l : recipe.layers) end = std::max(end, static_cast<double>(std::max(0.0f, l.start) + std::max(0.0f, l.length)));
  std::vector<float> samples(static_cast<size_t>(std::round(end * sampleRate)), 0.0f);
  for (const auto& l : recipe.layers) RenderLayer(l, samples, sampleRate);
  // Clamping waits for the full sum, so two layers peaking at 0.8 with a recipe gain of 0.5 reach
  // 0.8 unclipped.
  for (float& s : samples) s = std::clamp(s * recipe.gain, -1.0f, 1.0f);
  return std::make_shared<AudioClip>(std::move(clipName), sampleRate, 1, std::move(samples));
}

RecipeResult ParseSoundRecipe(std::string_view text) {
  SoundRecipe recipe;
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) { return RecipeResult{std::nullopt, "line " + std::to_string(number) + ": " + why}; };
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so errors give the line as an editor
    // shows it.
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string head;
    if (!(words >> head)) continue;
    if (head == "gain") {
      std::string value, extra;
      if (!(words >> value) || (words >> extra) || !ParseFloat(value, recipe.gain)) return fail("expected 'gain <number>'");
      continue;
    }
    if (head != "layer") return fail("expected 'layer' or 'gain', not '" + head + "'");
    SynthLayer layer;
    std::string item;
    // Keys come in any order and a repeated one overwrites the earlier value, so the time limits
    // are checked only after the whole line.
    while (words >> item) {
      const size_t eq = item.find('=');
      if (eq == std::string::npos) return fail("expected key=value, not '" + item + "'");
      if (auto why = ApplyKey(layer, std::string_view(item).substr(0, eq), std::string_view(item).substr(eq + 1)); !why.empty())
        return fail(why);
    }
    // A minute is plenty for a sound effect or a crowd loop and bounds the clip's memory.
    if (layer.length < 0 || layer.start < 0 || layer.start + layer.length > 60)
      return fail("a layer must start and end within the first 60 seconds");
    recipe.layers.push_back(layer);
  }
  if (recipe.layers.empty()) return RecipeResult{std::nullopt, "no layers"};
  return RecipeResult{recipe, {}};
}

}  // namespace Terrace
