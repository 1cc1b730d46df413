// Audio sources in the headless player on the null device: play, end, loop, stop,
// one-shots, disable and destroy, volume and mute, master volume and silence all.
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/null_audio_device.h"
#include "engine/core/player.h"

using namespace Terrace;

namespace {

// One channel of constant samples at 48000 a second: 0.5 s gives 24000 samples. The tests find
// voices by this name, so clips playing together in a test need different ones.
std::shared_ptr<const AudioClip> Clip(const char* name, double seconds) {
  return std::make_shared<AudioClip>(name, 48000, 1, std::vector<float>(static_cast<size_t>(seconds * 48000), 0.1f));
}

// A booted player with an empty scene and a null audio device. Each Step() advances the clock by
// 0.125 s, which binary floating point holds exactly, so clip lengths that are multiples of it end
// on a known frame: 0.5 s on the fourth.
struct AudioFixture : testing::Test {
  Player player{std::make_unique<FixedStepClock>(0.125)};
  // Not owned: the device is handed over to InstallAudio() in SetUp(), and the tests keep this
  // pointer to look into its mixer.
  NullAudioDevice* device = nullptr;
  Audio* audio = nullptr;

  void SetUp() override {
    player.scenes().Register(0, "Start", [](Player&) {});
    player.Boot();
    auto d = std::make_unique<NullAudioDevice>();
    // Taken before the move, which leaves d empty.
    device = d.get();
    audio = &InstallAudio(player, std::move(d));
  }
  void TearDown() override { player.Shutdown(); }
  AudioSource& Source(const char* name = "speaker") { return player.CreateObject(name).AddComponent<AudioSource>(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) player.Step();
  }
  // Returns the first voice playing a clip of that name, or null when there is none. The tests
  // call it again after a Step() instead of keeping the pointer, as the voices may have changed.
  const Voice* VoiceOf(const char* clip) const {
    for (auto& v : device->mixer().Voices())
      if (v.clip->name == clip) return &v;
    return nullptr;
  }
};

using AudioSources = AudioFixture;

TEST_F(AudioSources, AClipPlaysForItsLengthAndIsRecorded) {
  AudioSource& s = Source();
  s.clip = Clip("whistle", 0.5);
  s.volume = 0.8f;
  s.Play();
  EXPECT_TRUE(s.IsPlaying());
  ASSERT_EQ(device->Played().size(), 1u);
  EXPECT_EQ(device->Played()[0].clip, "whistle");
  EXPECT_FLOAT_EQ(device->Played()[0].volume, 0.8f);
  EXPECT_FALSE(device->Played()[0].loop);
  // Three frames make 0.375 s, still short of the clip's 0.5 s.
  Frames(3);
  EXPECT_TRUE(s.IsPlaying());
  player.Step();  // 0.5 s have passed
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_EQ(device->mixer().VoiceCount(), 0u);
}

TEST_F(AudioSources, MusicLoopsUntilStoppedAndPlayRestartsIt) {
  AudioSource& music = Source("music");
  music.clip = Clip("BG_Menu", 0.25);
  music.loop = true;
  music.Play();
  // Ten frames are 1.25 s, five passes of the 0.25 s clip.
  Frames(10);
  EXPECT_TRUE(music.IsPlaying());
  music.Play();  // restart: still one voice
  EXPECT_EQ(device->mixer().VoiceCount(), 1u);
  // Played() logs every start, so the restart adds an entry although a single voice is sounding.
  EXPECT_EQ(device->Played().size(), 2u);
  EXPECT_TRUE(device->Played()[1].loop);
  // The restart put the clip back at 0, so its last pass takes two frames: at 0.125 s it still
  // plays, at 0.25 s it is over.
  music.loop = false;  // the current pass plays out
  Frames(1);
  EXPECT_TRUE(music.IsPlaying());
  Frames(1);
  EXPECT_FALSE(music.IsPlaying());
  music.loop = true;
  music.Play();
  // Stopped before a frame has passed: the source must report it at once, and no voice may be left
  // after the next frame.
  music.Stop();
  EXPECT_FALSE(music.IsPlaying());
  Frames(1);
  EXPECT_EQ(device->mixer().VoiceCount(), 0u);
}

TEST_F(AudioSources, OneShotsOverlapAndStopWithTheirSource) {
  AudioSource& s = Source();
  s.volume = 0.5f;
  s.clip = Clip("BG_Crowd", 10);
  s.loop = true;
  s.Play();
  s.PlayOneShot(Clip("Shoot", 1), 0.5f);
  s.PlayOneShot(Clip("Ball_Hit_Net", 1));
  EXPECT_EQ(device->mixer().VoiceCount(), 3u);
  ASSERT_NE(VoiceOf("Shoot"), nullptr);
  // A one-shot's scale is multiplied by the source's volume: 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(VoiceOf("Shoot")->volume, 0.25f);
  EXPECT_TRUE(s.IsPlaying());  // one-shots do not change the main clip
  // Stop() ends the looping clip and both one-shots, which would otherwise sound for another
  // second.
  s.Stop();
  EXPECT_EQ(device->mixer().VoiceCount(), 0u);
}

TEST_F(AudioSources, DisablingOrDestroyingASourceStopsItsSounds) {
  AudioSource& a = Source("a");
  a.clip = Clip("a", 10);
  a.Play();
  a.PlayOneShot(Clip("a-shot", 10));
  AudioSource& b = Source("b");
  b.clip = Clip("b", 10);
  b.Play();
  // Disabling has to end the main clip and the one-shot alike; both are 10 s long, so neither can
  // have ended by itself.
  a.SetEnabled(false);
  EXPECT_FALSE(a.IsPlaying());
  EXPECT_EQ(VoiceOf("a-shot"), nullptr);
  a.Play();  // a disabled source stays silent
  EXPECT_FALSE(a.IsPlaying());
  player.Destroy(b.gameObject());
  player.Step();
  // Zero covers both sources: b went with its object, and the Play() on the disabled a left no
  // voice behind.
  EXPECT_EQ(device->mixer().VoiceCount(), 0u);
}

TEST_F(AudioSources, VolumeAndMuteApplyToThePlayingSoundFromTheNextFrame) {
  AudioSource& s = Source();
  s.clip = Clip("BG_Crowd1", 10);
  s.loop = true;
  s.Play();
  // Changed after Play(), so the voice still has the old volume until the next Step() passes the
  // new one on.
  s.volume = 0.3f;
  player.Step();
  EXPECT_FLOAT_EQ(VoiceOf("BG_Crowd1")->volume, 0.3f);
  s.mute = true;
  player.Step();
  // Muting sets the voice's volume to 0 and leaves the source's own volume alone, which is why 0.3
  // comes back below.
  EXPECT_EQ(VoiceOf("BG_Crowd1")->volume, 0.0f);
  EXPECT_TRUE(s.IsPlaying());  // muted sources play on
  s.mute = false;
  player.Step();
  EXPECT_FLOAT_EQ(VoiceOf("BG_Crowd1")->volume, 0.3f);
}

TEST_F(AudioSources, PlayOnAwakeStartsASourceBuiltWithAScene) {
  auto clip = Clip("BG_Menu1", 10);
  // The lambda holds its own reference to the clip. The fields are set after AddComponent()
  // returns, so the automatic start has to come later than the component's creation to see
  // playOnAwake.
  player.scenes().Register(1, "Menu", [clip](Player& p) {
    auto& s = p.CreateObject("music").AddComponent<AudioSource>();
    s.clip = clip;
    s.loop = true;
    s.playOnAwake = true;
  });
  player.scenes().LoadScene(1);
  player.Step();
  player.Step();
  auto* s = player.FindObjectOfType<AudioSource>();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->IsPlaying());
}

TEST_F(AudioSources, MasterVolumeMuteAndSilenceAll) {
  AudioSource& a = Source("a");
  a.clip = Clip("a", 10);
  a.Play();
  // Played through Audio itself and tied to no source, so SilenceAll() has to reach more than the
  // sources' own sounds.
  audio->PlayOneShot(Clip("Whistle", 10), 0.7f);
  EXPECT_EQ(device->mixer().VoiceCount(), 2u);
  audio->SetMasterVolume(0.25f);
  EXPECT_FLOAT_EQ(device->mixer().MasterVolume(), 0.25f);
  audio->SetMuted(true);
  EXPECT_TRUE(device->mixer().Muted());
  // Muting the output is not stopping: the source still counts as playing until SilenceAll().
  EXPECT_TRUE(a.IsPlaying());
  audio->SilenceAll();
  EXPECT_FALSE(a.IsPlaying());
  EXPECT_EQ(device->mixer().VoiceCount(), 0u);
}

// Builds its own player, because the fixture installs audio in SetUp() and this test needs a
// source from before that.
TEST(AudioInstall, SilentOutputUsesTheNullDeviceAndASourceWithoutAudioStaysQuiet) {
  Player player{std::make_unique<FixedStepClock>(0.1)};
  player.scenes().Register(0, "Start", [](Player&) {});
  player.Boot();
  auto& s = player.CreateObject("s").AddComponent<AudioSource>();
  s.clip = Clip("x", 1);
  s.Play();  // no Audio service yet
  EXPECT_FALSE(s.IsPlaying());
  Audio& audio = InstallAudio(player, AudioOutput::Silent);
  EXPECT_EQ(audio.device().Name(), "null");
  // The second call returns the Audio already installed, even though it asks for another output.
  EXPECT_EQ(&InstallAudio(player, AudioOutput::Speakers), &audio);  // installed once
  s.Play();
  EXPECT_TRUE(s.IsPlaying());
  player.Shutdown();
}

}  // namespace
