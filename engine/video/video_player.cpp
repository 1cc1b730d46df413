#include "engine/video/video_player.h"

#include "engine/core/log.h"
#include "engine/core/player.h"

namespace Terrace {

void VideoPlayer::Prepare() {
  if ((preparing_ || prepared_) && openedUrl_ == url) return;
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
  if (!texture_) texture_ = std::make_shared<Texture>(2, 2);
}

void VideoPlayer::Play() {
  if (!prepared_) {
    playWhenPrepared_ = true;
    Prepare();
    return;
  }
  playing_ = true;
}

void VideoPlayer::Pause() {
  playing_ = false;
  playWhenPrepared_ = false;
}

void VideoPlayer::Stop() {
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
    source_->FrameAt(0, *texture_);
    if (targetMaterial) targetMaterial->SetTexture(targetMaterialProperty, texture_);
    prepareCompleted.Raise();
    if (playWhenPrepared_) {
      playWhenPrepared_ = false;
      playing_ = true;
    }
    return;
  }
  if (!playing_) return;
  time_ += player().time().deltaTime;
  if (!source_->FrameAt(time_, *texture_)) {
    loopPointReached.Raise();
    if (isLooping && source_) {
      source_->Rewind();
      time_ = 0;
    } else {
      playing_ = false;
    }
  }
}

}  // namespace Terrace
