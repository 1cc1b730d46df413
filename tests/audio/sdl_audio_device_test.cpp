// The SDL device without sound hardware: SDL's dummy driver opens and pulls mixed audio
// on its own thread; an unknown driver fails with a text and the player falls back to
// the silent device.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/core/log.h"
#include "engine/core/player.h"

using namespace Terrace;

namespace {

struct DriverScope {
  explicit DriverScope(const char* driver) { setenv("SDL_AUDIODRIVER", driver, 1); }
  ~DriverScope() { unsetenv("SDL_AUDIODRIVER"); }
};

TEST(SdlAudioDevice, OpensWithTheDummyDriverAndMixesOnItsThread) {
  DriverScope driver("dummy");
  auto opened = SdlAudioDevice::Open();
  ASSERT_TRUE(opened.device) << opened.error;
  SdlAudioDevice& device = *opened.device;
  EXPECT_EQ(device.DriverName(), "dummy");
  EXPECT_EQ(device.SampleRate(), 48000);
  EXPECT_EQ(device.Channels(), 2);
  auto clip = std::make_shared<AudioClip>("click", 48000, 1, std::vector<float>(2400, 0.5f));  // 50 ms
  VoiceId id = device.Play(clip, PlayOptions{0.5f, false});
  EXPECT_NE(id, 0u);
  // The audio thread consumes the clip at its own pace; allow it ample wall time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (device.IsPlaying(id) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(device.IsPlaying(id));
  EXPECT_GE(device.FramesRendered(), 2400u);
  VoiceId loop = device.Play(clip, PlayOptions{1, true});
  device.SetVolume(loop, 0.2f);
  device.SetMuted(true);
  EXPECT_TRUE(device.IsPlaying(loop));
  device.StopAll();
  EXPECT_FALSE(device.IsPlaying(loop));
}

TEST(SdlAudioDevice, AnUnknownDriverFailsAndThePlayerPlaysSilently) {
  DriverScope driver("no-such-driver");
  auto opened = SdlAudioDevice::Open();
  EXPECT_FALSE(opened.device);
  EXPECT_NE(opened.error.find("SDL audio"), std::string::npos) << opened.error;

  ScopedLogCapture log;
  Player player{std::make_unique<FixedStepClock>(0.1)};
  Audio& audio = InstallAudio(player, AudioOutput::Speakers);
  EXPECT_EQ(audio.device().Name(), "null");
  EXPECT_TRUE(log.ContainsSubstring("playing silently"));
}

TEST(SdlAudioDevice, ThePlayerUsesItWhenItOpens) {
  DriverScope driver("dummy");
  Player player{std::make_unique<FixedStepClock>(0.1)};
  Audio& audio = InstallAudio(player, AudioOutput::Speakers);
  EXPECT_EQ(audio.device().Name(), "sdl");
}

}  // namespace
