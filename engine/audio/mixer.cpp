/*
 * Adds playing clips into an output buffer, or only moves them on in time when no sound is needed.
 * Both paths go through Move, which wraps or finishes a voice, and the Mixer drops the finished
 * ones afterwards.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace Terrace {
namespace {

// Clip frames per output frame.
double Step(const AudioClip& clip, int sampleRate) { return static_cast<double>(clip.SampleRate()) / sampleRate; }

void Move(Voice& v, double frames) {
  const double length = static_cast<double>(v.clip->Frames());
  v.position += frames;
  if (v.position < length) return;
  if (v.loop && length > 0) {
    // The remainder keeps the overshoot, so the loop stays in time: with 100 frames, position
    // 101.5 becomes 1.5. It also covers a jump across several loops.
    v.position = std::fmod(v.position, length);
  } else {
    v.finished = true;
  }
}

// The clip's value for one output channel at a fractional frame.
float Read(const AudioClip& clip, size_t frame, int channel, int outChannels) {
  if (clip.Channels() == 1) return clip.Sample(frame, 0);
  if (outChannels == 1) return 0.5f * (clip.Sample(frame, 0) + clip.Sample(frame, 1));
  return clip.Sample(frame, std::min(channel, 1));
}

}  // namespace

void MixVoices(std::span<Voice> voices, std::span<float> out, int channels, int sampleRate, float masterGain) {
  std::fill(out.begin(), out.end(), 0.0f);
  const size_t frames = out.size() / static_cast<size_t>(channels);
  for (Voice& v : voices) {
    if (v.finished || !v.clip || v.clip->Frames() == 0) {
      v.finished = true;
      continue;
    }
    const AudioClip& clip = *v.clip;
    const size_t length = clip.Frames();
    // A 44100 Hz clip in a 48000 Hz output moves 0.91875 clip frames per output frame.
    const double step = Step(clip, sampleRate);
    const float gain = v.volume * masterGain;
    for (size_t f = 0; f < frames && !v.finished; ++f) {
      // Each voice must come in with a position below its clip's length; Move keeps that true by
      // wrapping or finishing it.
      const size_t i0 = static_cast<size_t>(v.position);
      const float frac = static_cast<float>(v.position - static_cast<double>(i0));
      const bool hasNext = i0 + 1 < length || v.loop;
      const size_t i1 = i0 + 1 < length ? i0 + 1 : 0;
      for (int c = 0; c < channels; ++c) {
        float s = Read(clip, i0, c, channels);
        // Blends towards the next frame, which is frame 0 at the end of a looping clip and silence
        // at the end of any other: a last sample of 0.8 at frac 0.25 gives 0.6.
        if (frac > 0) s += ((hasNext ? Read(clip, i1, c, channels) : 0.0f) - s) * frac;
        out[f * static_cast<size_t>(channels) + static_cast<size_t>(c)] += s * gain;
      }
      Move(v, step);
    }
  }
  // Clamped once, after the whole sum: 0.7 + 0.7 - 0.6 gives 0.8, whereas clamping after each
  // voice would give 0.4.
  for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
}

void AdvanceVoices(std::span<Voice> voices, size_t frames, int sampleRate) {
  for (Voice& v : voices) {
    if (v.finished || !v.clip || v.clip->Frames() == 0) {
      v.finished = true;
      continue;
    }
    Move(v, Step(*v.clip, sampleRate) * static_cast<double>(frames));
  }
}

VoiceId Mixer::Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop) {
  if (!clip || clip->Frames() == 0) return 0;
  Voice v;
  // Numbering starts at 1, which leaves 0 to mean that nothing was started.
  v.id = nextId_++;
  v.clip = std::move(clip);
  v.volume = volume;
  v.loop = loop;
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void Mixer::Stop(VoiceId id) {
  std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}

void Mixer::StopAll() { voices_.clear(); }

bool Mixer::IsPlaying(VoiceId id) const {
  return id != 0 && std::any_of(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id && !v.finished; });
}

void Mixer::SetVolume(VoiceId id, float volume) {
  for (Voice& v : voices_)
    if (v.id == id) v.volume = volume;
}

void Mixer::SetLoop(VoiceId id, bool loop) {
  for (Voice& v : voices_)
    if (v.id == id) v.loop = loop;
}

void Mixer::Render(std::span<float> out) {
  MixVoices(voices_, out, channels_, sampleRate_, muted_ ? 0.0f : masterVolume_);
  // Counts mixed output frames; time skipped through Advance() is not included.
  framesRendered_ += out.size() / static_cast<size_t>(channels_);
  DropFinished();
}

void Mixer::Advance(size_t frames) {
  AdvanceVoices(voices_, frames, sampleRate_);
  DropFinished();
}

void Mixer::DropFinished() {
  std::erase_if(voices_, [](const Voice& v) { return v.finished; });
}

}  // namespace Terrace
