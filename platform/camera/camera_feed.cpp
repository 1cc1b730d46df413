/*
 * Copies frames from a camera source into a texture on a quad and frames that quad with an
 * orthographic camera. Start builds the objects and tries a first read, Advance reads and converts
 * a frame when one is due, and LateUpdate fits quad and camera to the frame's size.
 */
#include "platform/camera/camera_feed.h"

#include <algorithm>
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
// Must stay between the camera's clip planes, 0.1 and 1000, or the picture is not drawn.
constexpr float kPictureDepth = 100;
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
  // Hidden until LateUpdate has a frame to size it by.
  quad.SetActive(false);
  Advance();
}

void CameraFeed::Advance() {
  if (!source || ended_) return;
  const double now = player().time().time;
  // The clock starts at the first call with a source, so frame 0 is due immediately.
  if (startTime_ < 0) startTime_ = now;
  // The frame due now by the source's rate; at most one is read a frame.
  const auto due = static_cast<int64_t>(std::floor((now - startTime_) * source->FramesPerSecond() + 1e-6));
  // At 30 frames a second, 0.5 s makes frame 15 due. A second call in the same player frame finds
  // nothing new and returns; a jump from 3 to 6 still reads once. The small addend keeps rounding
  // just below a whole number from delaying a frame.
  if (frame_.index >= 0 && due <= due_) return;
  due_ = due;
  if (!source->Read(frame_)) {
    ended_ = true;
    return;
  }
  if (!texture_ || frame_.width <= 0) return;
  // A new size refills the pixels with 255, which leaves alpha opaque, since the loop below writes
  // only red, green and blue.
  if (texture_->Width() != frame_.width || texture_->Height() != frame_.height)
    texture_->Reset(frame_.width, frame_.height,
                    std::vector<uint8_t>(static_cast<size_t>(frame_.width) * static_cast<size_t>(frame_.height) * 4, 255));
  std::vector<uint8_t>& px = texture_->MutablePixels();
  const size_t count = static_cast<size_t>(frame_.width) * static_cast<size_t>(frame_.height);
  for (size_t i = 0; i < count; ++i) {
    px[i * 4] = frame_.rgb[i * 3];
    px[i * 4 + 1] = frame_.rgb[i * 3 + 1];
    px[i * 4 + 2] = frame_.rgb[i * 3 + 2];
  }
  texture_->MarkChanged();
}

void CameraFeed::LateUpdate() {
  Camera* camera = camera_.Get();
  GameObject* quad = quad_.Get();
  if (!camera || !quad || frame_.width <= 0) return;
  const auto w = static_cast<float>(frame_.width), h = static_cast<float>(frame_.height);
  if (!quad->ActiveSelf()) quad->SetActive(true);
  // A 640 by 480 frame is centred at (320, -240), which puts its top left corner at the origin.
  quad->transform().SetPosition({w / 2, -h / 2, kPictureDepth});
  quad->transform().SetLocalScale({w, h, 1});
  // Fill the screen: the picture's shorter side against the screen's, the rest cropped.
  const float screenAspect = camera->Aspect() > 0 ? camera->Aspect() : 1;
  // The size is half the visible height. For 640 by 480, a screen of aspect 0.5 gets 240 and crops
  // the sides; one of aspect 2 gets 160 and crops top and bottom.
  camera->orthographicSize = (w / h > screenAspect) ? h / 2 : w / screenAspect / 2;
  camera->transform().SetPosition({w / 2, -h / 2, 0});
}

}  // namespace Terrace
