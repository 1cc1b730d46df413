// Sound through SDL2's audio: opens the default output (float samples, stereo at 48 kHz
// unless asked otherwise) and mixes on SDL's audio thread. Without hardware it opens
// with SDL_AUDIODRIVER=dummy (or disk); opening fails with an error text otherwise.
// Owned by the Audio service; closes the device and SDL's audio subsystem when destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/audio_device.h"

namespace Terrace {

class SdlAudioDevice final : public AudioDevice {
 public:
  struct OpenResult {
    std::unique_ptr<SdlAudioDevice> device;
    std::string error;
  };
  static OpenResult Open(int sampleRate = 48000, int channels = 2);
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  std::string_view Name() const override { return "sdl"; }
  int SampleRate() const override { return mixer_.SampleRate(); }
  int Channels() const override { return mixer_.Channels(); }
  VoiceId Play(std::shared_ptr<const AudioClip> clip, const PlayOptions& options) override;
  void Stop(VoiceId id) override;
  void StopAll() override;
  bool IsPlaying(VoiceId id) const override;
  void SetVolume(VoiceId id, float volume) override;
  void SetLoop(VoiceId id, bool loop) override;
  void SetMasterVolume(float volume) override;
  void SetMuted(bool muted) override;

  // SDL's driver in use ("pulseaudio", "alsa", "dummy"...).
  const std::string& DriverName() const { return driver_; }
  // Frames the audio thread has mixed so far.
  uint64_t FramesRendered() const;

 private:
  SdlAudioDevice(int sampleRate, int channels) : mixer_(sampleRate, channels) {}
  static void Callback(void* self, uint8_t* stream, int length);
  class Lock;

  Mixer mixer_;
  uint32_t device_ = 0;
  std::string driver_;
};

}  // namespace Terrace
