/*
 * Drives one video from opening to its end. Prepare opens a source, Update polls it until it is
 * ready or failed, and from then on advances time_ by the frame's delta and asks for the picture
 * at that time. Sound is a separate voice that is started and stopped alongside playing_, and
 * time_ decides where it begins. A Play before the source is ready is remembered and carried out
 * by Update.
 */
#include "engine/video/video_player.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/player.h"

namespace Terrace {

void VideoPlayer::StartSound() {
  // Ends an earlier voice first, so a repeated start never leaves two playing.
  StopSound();
  Audio* audio = player().services().Find<Audio>();
  std::shared_ptr<const AudioClip> sound = source_ ? source_->Sound() : nullptr;
  if (!audio || !sound) return;
  // Resuming part-way: the rest of the track as its own clip (once per resume, not per frame).
  if (time_ > 0) {
    // At 2.5 s and 48000 Hz this is frame 120000, which in stereo skips 240000 floats below. A
    // position past the track's end plays nothing.
    const size_t from = std::min(sound->Frames(), static_cast<size_t>(time_ * sound->SampleRate()));
    if (from >= sound->Frames()) return;
    const auto& all = sound->Samples();
    sound = std::make_shared<AudioClip>(sound->name, sound->SampleRate(), sound->Channels(),
                                        std::vector<float>(all.begin() + static_cast<std::ptrdiff_t>(from * static_cast<size_t>(sound->Channels())), all.end()));
  }
  appliedVolume_ = mute ? 0.0f : volume;
  voice_ = audio->device().Play(std::move(sound), PlayOptions{appliedVolume_, false});
}

void VideoPlayer::StopSound() {
  if (voice_ == 0) return;
  if (Audio* audio = player().services().Find<Audio>()) audio->device().Stop(voice_);
  voice_ = 0;
}

void VideoPlayer::Prepare() {
  // The same URL already opening or open is left alone; after an error both flags are false, so
  // the call opens it again.
  if ((preparing_ || prepared_) && openedUrl_ == url) return;
  StopSound();
  source_.reset();
  prepared_ = false;
  preparing_ = false;
  time_ = 0;
  auto* factory = player().services().Find<VideoSourceFactory>();
  if (url.empty() || !factory) {
    const std::string why = url.empty() ? "no video URL" : "no video decoder";
    Log::Info("VideoPlayer: " + why);
    errorReceived.Raise(why);
    return;
  }
  source_ = factory->Open(url);
  openedUrl_ = url;
  preparing_ = source_ != nullptr;
  // A small placeholder, so Update has a texture to write into. It is kept for later videos, and
  // materials holding it stay bound.
  if (!texture_) texture_ = std::make_shared<Texture>(2, 2);
}

void VideoPlayer::Play() {
  if (!prepared_) {
    playWhenPrepared_ = true;
    Prepare();
    return;
  }
  // A Play while already playing must not restart the sound.
  if (!playing_) StartSound();
  playing_ = true;
}

void VideoPlayer::Pause() {
  StopSound();
  playing_ = false;
  playWhenPrepared_ = false;
}

void VideoPlayer::Stop() {
  StopSound();
  playing_ = false;
  playWhenPrepared_ = false;
  time_ = 0;
  if (source_) source_->Rewind();
}

void VideoPlayer::Update() {
  if (!source_) return;
  if (preparing_) {
    if (const std::string error = source_->Error(); !error.empty()) {
      preparing_ = false;
      source_.reset();
      Log::Info("VideoPlayer: " + error);
      errorReceived.Raise(error);
      return;
    }
    if (!source_->Ready()) return;
    preparing_ = false;
    prepared_ = true;
    // The first picture is in the texture before the material and the listeners get to see it.
    source_->FrameAt(0, *texture_);
    if (targetMaterial) targetMaterial->SetTexture(targetMaterialProperty, texture_);
    prepareCompleted.Raise();
    if (playWhenPrepared_) {
      playWhenPrepared_ = false;
      playing_ = true;
      StartSound();
    }
    return;
  }
  if (!playing_) return;
  if (voice_ != 0 && (mute ? 0.0f : volume) != appliedVolume_) {
    appliedVolume_ = mute ? 0.0f : volume;
    if (Audio* audio = player().services().Find<Audio>()) audio->device().SetVolume(voice_, appliedVolume_);
  }
  time_ += player().time().deltaTime;
  if (!source_->FrameAt(time_, *texture_)) {
    // A source that stopped on an error (a stream past its length bound) ends the video
    // with that error instead of its end event.
    if (std::string error = source_->Error(); !error.empty()) {
      playing_ = false;
      StopSound();
      source_.reset();
      prepared_ = false;
      Log::Info("VideoPlayer: " + error);
      errorReceived.Raise(error);
      return;
    }
    loopPointReached.Raise();
    // source_ is tested again because a listener of the event may have dropped it.
    if (isLooping && source_) {
      source_->Rewind();
      // Zeroed before StartSound, which would otherwise cut the track at the old time.
      time_ = 0;
      StartSound();
    } else {
      playing_ = false;
      StopSound();
    }
  }
}

}  // namespace Terrace
