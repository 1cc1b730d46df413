// A video player component: a file or URL shown as a texture, put into a material's
// texture property (or read by a raw image). Prepare, Play, Pause, Stop, looping, the
// end event. Decoding is done by a VideoSource that the installed VideoSourceFactory
// opens (a player service); the player only picks the frame for the current time, so a
// frame never waits for a decoder. Without a factory, Prepare reports an error. The
// video's sound plays through the Audio service's mixer while the video plays.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/audio/audio_clip.h"
#include "engine/audio/mixer.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace Terrace {

// One opened video. Implementations decode ahead on their own thread.
class VideoSource {
 public:
  virtual ~VideoSource() = default;
  // The first frame is decoded (size and rate known).
  virtual bool Ready() const = 0;
  // Why the video cannot play ("" while fine).
  virtual std::string Error() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual double FrameRate() const = 0;
  // Copies the latest decoded frame shown at `seconds` into `out` when it differs from
  // the one copied before; false once `seconds` is past the last frame.
  virtual bool FrameAt(double seconds, Texture& out) = 0;
  // Back to the start (looping, Stop).
  virtual void Rewind() = 0;
  // The whole sound track once Ready (null for a silent video).
  virtual std::shared_ptr<const AudioClip> Sound() const { return nullptr; }
};

// A source that never opened: it only says why (an address refused, no decoder to hand).
class FailedVideoSource final : public VideoSource {
 public:
  explicit FailedVideoSource(std::string why) : why_(std::move(why)) {}
  bool Ready() const override { return false; }
  std::string Error() const override { return why_; }
  int Width() const override { return 0; }
  int Height() const override { return 0; }
  double FrameRate() const override { return 0; }
  bool FrameAt(double, Texture&) override { return false; }
  void Rewind() override {}

 private:
  std::string why_;
};

class VideoSourceFactory {
 public:
  virtual ~VideoSourceFactory() = default;
  virtual std::unique_ptr<VideoSource> Open(const std::string& url) = 0;
};

class VideoPlayer : public Component {
 public:
  std::string url;
  bool isLooping = false;
  bool playOnAwake = false;
  // Where the frames go: this material's texture property (the surface's material).
  std::shared_ptr<Material> targetMaterial;
  std::string targetMaterialProperty = "_MainTex";
  // The sound's gain (0..1); mute keeps the video playing silently.
  float volume = 1;
  bool mute = false;

  Event<> prepareCompleted;
  Event<> loopPointReached;  // the last frame was shown (also when looping)
  Event<std::string> errorReceived;

  void Prepare();
  void Play();
  void Pause();
  void Stop();
  bool isPrepared() const { return prepared_; }
  bool isPlaying() const { return playing_; }
  double time() const { return time_; }
  // The texture frames are written to (created on the first Prepare).
  const std::shared_ptr<Texture>& texture() const { return texture_; }

 protected:
  void Update() override;
  void OnDisable() override { StopSound(); }
  void OnDestroy() override {
    StopSound();
    source_.reset();
  }

 private:
  std::unique_ptr<VideoSource> source_;
  std::string openedUrl_;
  std::shared_ptr<Texture> texture_;
  bool preparing_ = false, prepared_ = false, playing_ = false, playWhenPrepared_ = false;
  double time_ = 0;

  // The sound from `time_` on, as a voice of the Audio service's mixer.
  void StartSound();
  void StopSound();
  VoiceId voice_ = 0;
  float appliedVolume_ = 1;
};

}  // namespace Terrace
