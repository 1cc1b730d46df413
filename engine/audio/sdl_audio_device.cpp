/*
 * Plays a Mixer through an SDL output device. Open starts the audio subsystem, opens the device
 * and unpauses it; from then on SDL's audio thread calls Callback, which pulls sound from the
 * mixer. The methods here that reach the same mixer from the frame loop take a Lock first, so the
 * two threads take turns.
 */
#include "engine/audio/sdl_audio_device.h"

#include <SDL.h>

#include <span>

namespace Terrace {

// Holds SDL's lock of the device, which the audio thread holds while it mixes.
class SdlAudioDevice::Lock {
 public:
  explicit Lock(const SdlAudioDevice& d) : id_(d.device_) { SDL_LockAudioDevice(id_); }
  ~Lock() { SDL_UnlockAudioDevice(id_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  SDL_AudioDeviceID id_;
};

SdlAudioDevice::OpenResult SdlAudioDevice::Open(int sampleRate, int channels) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return {nullptr, std::string("SDL audio: ") + SDL_GetError()};
  std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(sampleRate, channels));
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(channels);
  want.samples = 1024;  // about 21 ms at 48 kHz: short enough for a kick to land on its frame
  want.callback = &SdlAudioDevice::Callback;
  // SDL keeps this raw pointer for the callback. It stays valid when the unique_ptr is moved out,
  // since the object itself does not move.
  want.userdata = device.get();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants.
  device->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device->device_ == 0) {
    // Copied before the subsystem shuts down, as later SDL calls can replace the error text. The
    // destructor skips its own quit because device_ is 0, so the one init is matched by one quit.
    std::string error = std::string("SDL audio: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return {nullptr, error};
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  device->driver_ = driver ? driver : "";
  // SDL opens a device paused, so the callback does not run until this call, after the setup above
  // is done.
  SDL_PauseAudioDevice(device->device_, 0);
  return {std::move(device), {}};
}

SdlAudioDevice::~SdlAudioDevice() {
  if (device_ != 0) {
    // Must happen before the members are destroyed, or the callback could still render from a dead
    // mixer_.
    SDL_CloseAudioDevice(device_);  // waits for the audio thread
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int length) {
  auto* d = static_cast<SdlAudioDevice*>(self);
  // length is in bytes: 1024 stereo frames are 8192 bytes, or 2048 floats. No Lock is taken
  // because SDL already holds the device lock around the callback.
  d->mixer_.Render(std::span<float>(reinterpret_cast<float*>(stream), static_cast<size_t>(length) / sizeof(float)));
}

VoiceId SdlAudioDevice::Play(std::shared_ptr<const AudioClip> clip, const PlayOptions& options) {
  Lock lock(*this);
  return mixer_.Play(std::move(clip), options.volume, options.loop);
}
void SdlAudioDevice::Stop(VoiceId id) {
  Lock lock(*this);
  mixer_.Stop(id);
}
void SdlAudioDevice::StopAll() {
  Lock lock(*this);
  mixer_.StopAll();
}
bool SdlAudioDevice::IsPlaying(VoiceId id) const {
  // Reading needs the lock too, since Render erases finished voices on the audio thread.
  Lock lock(*this);
  return mixer_.IsPlaying(id);
}
void SdlAudioDevice::SetVolume(VoiceId id, float volume) {
  Lock lock(*this);
  mixer_.SetVolume(id, volume);
}
void SdlAudioDevice::SetLoop(VoiceId id, bool loop) {
  Lock lock(*this);
  mixer_.SetLoop(id, loop);
}
void SdlAudioDevice::SetMasterVolume(float volume) {
  Lock lock(*this);
  mixer_.SetMasterVolume(volume);
}
void SdlAudioDevice::SetMuted(bool muted) {
  Lock lock(*this);
  mixer_.SetMuted(muted);
}
uint64_t SdlAudioDevice::FramesRendered() const {
  Lock lock(*this);
  return mixer_.FramesRendered();
}

}  // namespace Terrace
