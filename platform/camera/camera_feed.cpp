#include "platform/camera/camera_feed.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/shapes.h"

namespace Terrace {

namespace {
constexpr float kPictureDepth = 100;
const CameraFrame kNoFrame;
}  // namespace

CameraFeed::~CameraFeed() { Stop(); }

void CameraFeed::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void CameraFeed::Start() {
  GameObject& view = player().CreateObject("CameraView");
  view.transform().SetParent(&transform(), WorldPositionStays::No);
  auto& camera = view.AddComponent<Camera>();
  camera.projection = Projection::Orthographic;
  camera.nearClipPlane = 0.1f;
  camera.farClipPlane = 1000;
  camera.backgroundColor = {0, 0, 0, 1};
  camera_ = Weak<Camera>(camera);

  GameObject& quad = player().CreateObject("CameraPicture");
  quad.transform().SetParent(&transform(), WorldPositionStays::No);
  quad.AddComponent<MeshFilter>().mesh = Shapes::Quad(1, 1);
  auto material = std::make_shared<Material>(Shader::Unlit);
  material->renderQueue = RenderQueue::Background;
  texture_ = std::make_shared<Texture>(1, 1);
  material->SetMainTexture(texture_);
  quad.AddComponent<MeshRenderer>().SetMaterial(material);
  quad_ = Weak<GameObject>(quad);
  quad.SetActive(false);
  if (source) {
    fps_ = source->FramesPerSecond() > 0 ? source->FramesPerSecond() : 30;
    worker_ = std::thread([this] { Work(); });
  }
  Advance();
}

const CameraFrame& CameraFeed::Frame() const { return hasFront_ ? buffers_[static_cast<size_t>(front_)].frame : kNoFrame; }

void CameraFeed::Work() {
  if (onStart) onStart();
  int64_t read = -1;
  for (;;) {
    int64_t want = 0;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || due_ > read; });
      if (stopping_) return;
      want = due_;
    }
    Buffer& b = buffers_[static_cast<size_t>(back_)];
    bool ok = true, fresh = false;
    while (read < want) {
      b.frame.index = read;
      ok = source->Read(b.frame);
      if (!ok || b.frame.index <= read) break;  // ended, or a camera with nothing new yet
      read = b.frame.index;
      fresh = true;
    }
    if (!ok) {
      {
        std::lock_guard lock(mutex_);
        ended_ = true;
      }
      done_.notify_all();
      return;
    }
    if (!fresh || b.frame.width <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    const size_t pixels = static_cast<size_t>(b.frame.width) * static_cast<size_t>(b.frame.height);
    b.rgba.resize(pixels * 4);
    const uint8_t* rgb = b.frame.rgb.data();
    uint8_t* rgba = b.rgba.data();
    for (size_t i = 0; i < pixels; ++i) {
      rgba[i * 4] = rgb[i * 3];
      rgba[i * 4 + 1] = rgb[i * 3 + 1];
      rgba[i * 4 + 2] = rgb[i * 3 + 2];
      rgba[i * 4 + 3] = 255;
    }
    if (onFrame) onFrame(b.frame, static_cast<double>(b.frame.index) / fps_, back_);
    back_ = latest_.exchange(back_ | kFresh) & 3;
    {
      std::lock_guard lock(mutex_);
      finished_ = read;
    }
    done_.notify_all();
  }
}

void CameraFeed::Advance() {
  if (!source || !worker_.joinable()) return;
  const double now = player().time().time;
  if (startTime_ < 0) startTime_ = now;
  const auto due = static_cast<int64_t>(std::floor((now - startTime_) * fps_ + 1e-6));
  if (waitForFrames) {
    // One frame further each time the clock has moved on, and wait for it.
    if (due > asked_ || asked_ < 0) {
      std::unique_lock lock(mutex_);
      if (!ended_) {
        ++asked_;
        due_ = asked_;
        wake_.notify_all();
        done_.wait(lock, [&] { return ended_ || stopping_ || finished_ >= asked_; });
      }
    }
  } else if (due > asked_) {
    asked_ = due;
    {
      std::lock_guard lock(mutex_);
      due_ = due;
    }
    wake_.notify_all();
  }
  if (!(latest_.load(std::memory_order_acquire) & kFresh)) return;
  front_ = latest_.exchange(front_) & 3;
  hasFront_ = true;
  Buffer& b = buffers_[static_cast<size_t>(front_)];
  if (!texture_ || b.frame.width <= 0) return;
  if (texture_->Width() != b.frame.width || texture_->Height() != b.frame.height)
    texture_->Reset(b.frame.width, b.frame.height, std::vector<uint8_t>(b.rgba.size(), 255));
  // The texture takes the worker's picture; the buffer gets the old one to fill next.
  std::swap(texture_->MutablePixels(), b.rgba);
  texture_->MarkChanged();
}

void CameraFeed::LateUpdate() {
  Camera* camera = camera_.Get();
  GameObject* quad = quad_.Get();
  const CameraFrame& frame = Frame();
  if (!camera || !quad || frame.width <= 0) return;
  const auto w = static_cast<float>(frame.width), h = static_cast<float>(frame.height);
  if (!quad->ActiveSelf()) quad->SetActive(true);
  quad->transform().SetPosition({w / 2, -h / 2, kPictureDepth});
  quad->transform().SetLocalScale({w, h, 1});
  // Fill the screen: the picture's shorter side against the screen's, the rest cropped.
  const float screenAspect = camera->Aspect() > 0 ? camera->Aspect() : 1;
  camera->orthographicSize = (w / h > screenAspect) ? h / 2 : w / screenAspect / 2;
  camera->transform().SetPosition({w / 2, -h / 2, 0});
}

}  // namespace Terrace
