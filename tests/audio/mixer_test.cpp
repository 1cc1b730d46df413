// The mixer on plain sample buffers: sums with volumes, channel mapping, loops, ends,
// clamping, master volume and mute, resampling; and the Mixer's voice table.
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/mixer.h"

using namespace Terrace;

namespace {

// Samples are interleaved by channel: with channels = 2, six values make three frames of left and
// right.
std::shared_ptr<const AudioClip> Clip(std::vector<float> samples, int channels = 1, int rate = 48000) {
  return std::make_shared<AudioClip>("clip", rate, channels, std::move(samples));
}

Voice V(std::shared_ptr<const AudioClip> clip, float volume = 1, bool loop = false) {
  Voice v;
  v.clip = std::move(clip);
  v.volume = volume;
  v.loop = loop;
  return v;
}

TEST(MixVoices, SumsTwoClipsEachScaledByItsVolume) {
  std::vector<Voice> voices = {V(Clip({0.1f, 0.2f, 0.3f, 0.4f}), 0.5f),
                               V(Clip({0.4f, -0.4f, 0.2f, -0.2f, 0.6f, -0.6f}, 2), 0.25f)};
  std::vector<float> out(8, 9.0f);  // stale values are overwritten
  MixVoices(voices, out, 2, 48000, 1.0f);
  // First frame: the mono clip gives 0.1 * 0.5 = 0.05 on both sides, the stereo clip 0.4 * 0.25 =
  // 0.1 left and -0.1 right. The stereo clip has three frames, so the fourth holds the mono clip
  // alone: 0.4 * 0.5 = 0.2.
  const float want[] = {0.05f + 0.1f, 0.05f - 0.1f, 0.1f + 0.05f, 0.1f - 0.05f,
                        0.15f + 0.15f, 0.15f - 0.15f, 0.2f, 0.2f};
  for (size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], want[i]) << i;
  EXPECT_TRUE(voices[0].finished);  // both clips have played their last frame
  EXPECT_TRUE(voices[1].finished);
}

TEST(MixVoices, StereoIntoMonoIsAveragedAndMasterGainScalesEverything) {
  std::vector<Voice> voices = {V(Clip({0.8f, 0.2f, -0.4f, 0.0f}, 2))};
  std::vector<float> out(2);
  MixVoices(voices, out, 1, 48000, 0.5f);
  // The two channels are averaged, then scaled: (0.8 + 0.2) / 2 = 0.5, times the master gain 0.5
  // is 0.25.
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  EXPECT_FLOAT_EQ(out[1], -0.1f);
}

TEST(MixVoices, ALoopWrapsAndAOneShotEndsInSilence) {
  std::vector<Voice> voices = {V(Clip({1, 2, 3}), 0.1f, true)};
  std::vector<float> out(8);
  MixVoices(voices, out, 1, 48000, 1);
  const float looped[] = {0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 0.1f, 0.2f};
  for (size_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(out[i], looped[i]) << i;
  EXPECT_FALSE(voices[0].finished);
  // The position counts clip frames and wraps: eight frames are two passes of three and two more,
  // so frame 2 is next.
  EXPECT_DOUBLE_EQ(voices[0].position, 2.0);

  voices = {V(Clip({0.5f, 0.5f, 0.5f}))};
  // The buffer still holds the looped samples, so the zeros expected after the clip's end must
  // really be written.
  MixVoices(voices, out, 1, 48000, 1);
  const float once[] = {0.5f, 0.5f, 0.5f, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(out[i], once[i]) << i;
  EXPECT_TRUE(voices[0].finished);
}

TEST(MixVoices, LoudSumsAreClampedToFullScale) {
  std::vector<Voice> voices = {V(Clip({0.9f, -0.9f})), V(Clip({0.9f, -0.9f}))};
  std::vector<float> out(2);
  MixVoices(voices, out, 1, 48000, 1);
  // The clamp works on the sum, 0.9 + 0.9 = 1.8, and gives the limit itself, so an exact
  // comparison is right.
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], -1.0f);
}

TEST(MixVoices, AClipAtHalfTheRateIsInterpolated) {
  std::vector<Voice> voices = {V(Clip({0.0f, 1.0f, 0.5f}, 1, 24000))};
  std::vector<float> out(6);
  MixVoices(voices, out, 1, 48000, 1);
  // At half the rate each output frame moves 0.5 clip frames. Position 1.5 lies between 1.0 and
  // 0.5 and gives 0.75; position 2.5 lies between the last sample and silence and gives 0.25.
  const float want[] = {0.0f, 0.5f, 1.0f, 0.75f, 0.5f, 0.25f};  // fades to silence after the end
  for (size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(out[i], want[i]) << i;
  EXPECT_TRUE(voices[0].finished);
}

TEST(Mixer, StopAndEndRemoveVoicesAndMuteKeepsTimeRunning) {
  Mixer mixer(48000, 1);
  auto ramp = Clip({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
  VoiceId a = mixer.Play(ramp, 1, false);
  VoiceId b = mixer.Play(ramp, 1, true);
  EXPECT_NE(a, b);
  // Id 0 means that nothing was started, here for a null clip and for one without samples.
  EXPECT_EQ(mixer.Play(nullptr, 1, false), 0u);
  EXPECT_EQ(mixer.Play(Clip({}), 1, false), 0u);
  mixer.Stop(b);
  EXPECT_FALSE(mixer.IsPlaying(b));
  std::vector<float> out(2);
  mixer.SetMuted(true);
  mixer.Render(out);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 0.0f);
  mixer.SetMuted(false);
  mixer.SetMasterVolume(0.5f);
  mixer.Render(out);
  // The muted Render() used up samples 0 and 1, so this one starts at 0.3, halved by the master
  // volume to 0.15.
  EXPECT_FLOAT_EQ(out[0], 0.15f);  // went on during the mute
  EXPECT_FLOAT_EQ(out[1], 0.2f);
  EXPECT_TRUE(mixer.IsPlaying(a));
  std::vector<float> rest(3);
  // Two samples are left for three frames: the voice ends inside this call and is gone from the
  // table afterwards.
  mixer.Render(rest);
  EXPECT_FALSE(mixer.IsPlaying(a));
  EXPECT_EQ(mixer.VoiceCount(), 0u);
  // 2 + 2 + 3 frames: the muted ones count, and so does the one after the clip's end.
  EXPECT_EQ(mixer.FramesRendered(), 7u);
}

TEST(Mixer, ALoopThatIsReleasedPlaysToItsEnd) {
  Mixer mixer(48000, 1);
  VoiceId id = mixer.Play(Clip({1, 1, 1, 1}), 1, true);
  // Moves time on without an output buffer: ten frames in a loop of four end at frame 2.
  mixer.Advance(10);
  EXPECT_TRUE(mixer.IsPlaying(id));
  mixer.SetLoop(id, false);
  mixer.Advance(1);  // at frame 3 of 4
  EXPECT_TRUE(mixer.IsPlaying(id));
  mixer.Advance(1);
  EXPECT_FALSE(mixer.IsPlaying(id));
  // A looping voice does not end by itself, so only StopAll() can have stopped it.
  VoiceId other = mixer.Play(Clip({1}), 1, true);
  mixer.StopAll();
  EXPECT_FALSE(mixer.IsPlaying(other));
}

}  // namespace
