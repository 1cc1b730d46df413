/*
 * Places the portal, decides which side of its doorway the camera is on, and fills the surrounding
 * sky with the document's picture or video. ConfigReady handlers set the fire clip's URL and start
 * loading the sky; placement then activates a portal object, and the planeless route also applies
 * the sky's scale and rotation and starts the fade. The parts meet in the skydome's material: the
 * fade writes its opacity, the doorway check its stencil comparison, and the sky loader its
 * texture. Replacing that material on one side only would leave the others writing to one that is
 * no longer drawn.
 */
#include "portal/portal_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/render_component.h"
#include "engine/video/video_player.h"
#include "host/vask_utility.h"
#include "platform/ar_session.h"
#include "portal/portal_config.h"
#include "portal/portal_images.h"

namespace ARPortalSubmodule {

using Terrace::Log::Info;
using Terrace::Vector3;

// Hands back the renderer's material without cloning it, so a property set by one caller is seen
// by the others. Null means no object, no renderer or no material, and callers test for it.
std::shared_ptr<Terrace::Material> SharedMaterialOf(Terrace::GameObject* object) {
  if (!object) return nullptr;
  auto* renderer = object->GetComponent<Terrace::RenderComponent>();
  return renderer ? renderer->GetMaterial() : nullptr;
}

// ---- PortalController ---------------------------------------------------------------

Terrace::ArSession* PortalController::Session() const { return player().services().Find<Terrace::ArSession>(); }

// The fire's player is looked up before the subscription because the ConfigReady handler writes
// the URL into it. Plane detection stays off from here until StartPlaneTracking.
void PortalController::Start() {
  if (auto* fire = portalFire.Get()) fireVideo_ = fire->GetComponent<Terrace::VideoPlayer>();
  if (Config* config = parts.config.Get()) {
    configReady_ = config->ConfigReady.Subscribe([this] {
      const ConfigModel* document = parts.Document();
      if (!document) return;
      const std::string& anim = document->portal.portalAnim;
      Info("[PortalController]" + anim);
      if (auto* video = fireVideo_.Get()) video->url = anim;
    });
  }
  StopPlaneTracking();
  if (auto* session = Session()) {
    planesChanged_ = session->PlanesChanged.Subscribe([this] {
      Info("Plane Found");
      PlaneFound.Raise();
    });
  }
}

// Hides both portals once, on the first Update rather than in Start. hidden_ is set before
// IsGeneratePortal is tested, so a portal left showing by that flag is not hidden on a later frame
// either.
void PortalController::Update() {
  if (hidden_) return;
  hidden_ = true;
  if (IsGeneratePortal) return;
  if (auto* portal = planelessProtal.Get()) portal->SetActive(false);
  if (auto* portal = arPortal.Get()) portal->SetActive(false);
}

void PortalController::StartPlaneTracking() {
  if (auto* session = Session()) {
    session->SetPlaneDetection(true);
    session->SetAllPlanesVisible(true);
  }
}

void PortalController::StopPlaneTracking() {
  if (auto* session = Session()) {
    session->SetAllPlanesVisible(false);
    session->SetPlaneDetection(false);
  }
}

void PortalController::PlacePlanelessPortal() {
  Terrace::GameObject* portal = planelessProtal.Get();
  Terrace::GameObject* camera = ARCamera.Get();
  if (!portal || !camera) return;
  const Vector3 reference = portalPosition.Get() ? portalPosition.Get()->transform().Position() : Vector3{0, 0, 0};
  portal->transform().SetPosition({reference.x, 0, reference.z});
  Terrace::Quaternion heading = camera->transform().Rotation();
  // Dropping x and z and normalising keeps only the turn about the vertical axis, so the portal
  // stands upright however the camera is tilted. A camera yawed 90 degrees and pitched 30 has w
  // and y both about 0.683; normalised they become 0.707, a plain 90 degree yaw.
  heading.x = 0;
  heading.z = 0;
  // With w and y both near zero there is no heading left and normalising would divide by zero, so
  // the identity rotation is used.
  if (glm::length(glm::vec4(heading.x, heading.y, heading.z, heading.w)) < 1e-6f) heading = {1, 0, 0, 0};
  portal->transform().SetRotation(glm::normalize(heading));
  if (auto* hex = hexParent.Get()) {
    const Vector3 away = hex->transform().Position() - camera->transform().Position();
    if (glm::length(away) > 1e-6f) hex->transform().SetRotation(Terrace::Math::LookRotation(away, Terrace::Math::Up));
  }
  portal->SetActive(true);
  if (auto* sky = skyDome.Get()) {
    const ConfigModel* document = parts.Document();
    const std::string none;
    // The document is read at each placement, so one that arrives later changes the sky's scale
    // and rotation only at the next placement.
    sky->transform().SetLocalScale(Terrace::VaskUtility::GetVector3FromString(document ? document->portal.skydomeScale : none));
    sky->transform().SetLocalEulerAngles(
        Terrace::VaskUtility::GetVector3FromString(document ? document->portal.skydomeRotation : none));
  }
  StartCoroutine(FadeInStone());
}

void PortalController::PlacePortal() {
  auto* session = Session();
  Terrace::GameObject* camera = ARCamera.Get();
  Terrace::GameObject* portal = arPortal.Get();
  if (!session || !camera || !portal) return;
  auto* cam = camera->GetComponent<Terrace::Camera>();
  if (!cam) return;
  const Terrace::Ray ray = cam->ScreenPointToRay({cam->PixelWidth() * 0.5f, cam->PixelHeight() * 0.5f});
  auto hits = session->Raycast(ray, Terrace::TrackableType::All);
  // Without a hit nothing has been changed yet, so the call can simply be repeated once a surface
  // is under the screen's centre.
  if (hits.empty()) return;
  const Terrace::ArPose pose = hits.front().pose;
  IsGeneratePortal = false;
  portal->transform().SetPosition(pose.position);
  portal->transform().SetRotation(pose.rotation);
  const Vector3 up = pose.Up();
  const Vector3 cameraPosition = camera->transform().Position();
  // The target takes the camera's x and z but the hit's height, which keeps the portal from
  // tipping towards the viewer. With the camera at (0, 1.5, 0) and a hit at (0, 0, 2), it looks at
  // (0, 0, 0).
  const Vector3 target{cameraPosition.x, pose.position.y, cameraPosition.z};
  portal->transform().LookAt(target, up);
  portal->SetActive(true);
}

Terrace::Task PortalController::FadeInStone() {
  if (auto* stone = portalStone.Get()) {
    if (auto* renderer = stone->GetComponent<Terrace::RenderComponent>(); renderer && renderer->GetMaterial()) {
      // The stone's material is cloned on the first fade only, so the alpha changes stay off the
      // shared original and later fades reuse the same copy.
      if (!rim_) {
        rim_ = renderer->GetMaterial()->Clone();
        renderer->SetMaterial(rim_);
      }
    }
  }
  float t = 0;
  for (;;) {
    // Testing before adding lets the last write reach at least 1. With frames of 0.4 s the values
    // are 0.4, 0.8 and 1.2, and the next pass ends the fade; stopping early would leave the sky
    // slightly transparent.
    if (t >= 1) co_return;
    t += time().deltaTime;
    if (rim_) rim_->SetColor("_Color", {1, 1, 1, t});
    if (auto sky = SharedMaterialOf(skyDome.Get())) sky->SetFloat("_Opacity", t);
    co_await Terrace::NextFrame{};
  }
}

void PortalController::DebugReset() {
  if (rim_) rim_->SetColor("_Color", {1, 1, 1, 0});
  if (auto sky = SharedMaterialOf(skyDome.Get())) sky->SetFloat("_Opacity", 0);
  StartCoroutine(FadeInStone());
}

// The factor is added to each axis, not multiplied: 0.1 takes a scale of 1 to 1.1, and a negative
// factor shrinks the portal.
void PortalController::AdjustScale(float factor) {
  Terrace::GameObject* portal = arPortal.Get();
  if (!portal) return;
  const Vector3 s = portal->transform().LocalScale() + Vector3{factor, factor, factor};
  portal->transform().SetLocalScale(s);
  Info("(" + std::to_string(s.x) + ", " + std::to_string(s.y) + ", " + std::to_string(s.z) + ")");
}

// Needs the URL from ConfigReady to be set already. Both handlers are attached before Prepare, so
// a completion raised straight away is not missed. At the end of the clip the renderer is switched
// off, so no last frame stays in the scene.
void PortalController::AnimateInPortal() {
  auto* video = fireVideo_.Get();
  if (!video) return;
  prepared_ = video->prepareCompleted.Subscribe([this] {
    if (auto* v = fireVideo_.Get()) v->Play();
    StartCoroutine(EnableGreenScreen());
  });
  ended_ = video->loopPointReached.Subscribe([this] {
    if (auto* v = fireVideo_.Get()) {
      v->Stop();
      if (auto* r = v->GetComponent<Terrace::RenderComponent>()) r->SetEnabled(false);
    }
  });
  video->Prepare();
}

// Started together with Play, it turns the fire's renderer on half a second into the clip, so the
// clip must run longer than that.
Terrace::Task PortalController::EnableGreenScreen() {
  co_await Terrace::WaitForSeconds{0.5f};
  if (auto* fire = portalFire.Get())
    if (auto* r = fire->GetComponent<Terrace::RenderComponent>()) r->SetEnabled(true);
}

// ---- PortalCameraController ---------------------------------------------------------

void PortalCameraController::FindMaterials() {
  PortalObjMaterial = SharedMaterialOf(player().FindWithTag("skydome"));
  PlanePortal = SharedMaterialOf(player().FindWithTag("portalplane"));
}

// Begins in the outside state, with the sky drawn only through the doorway, because FixedUpdate
// changes nothing until the camera has entered the trigger.
void PortalCameraController::Start() {
  FindMaterials();
  if (PortalObjMaterial) PortalObjMaterial->SetInt("_StencilComp", PortalRenderState::kStencilEqual);
  if (PlanePortal) PlanePortal->SetInt("_CullMode", PortalRenderState::kCullBack);
}

void PortalCameraController::OnTriggerEnter(Terrace::Collider& other) {
  if (other.gameObject().CompareTag("MainCamera")) isDetected = true;
}

// Leaving the trigger stops the side test but keeps its last result, so a camera that walked deep
// into the sky still counts as inside.
void PortalCameraController::OnTriggerExit(Terrace::Collider& other) {
  if (other.gameObject().CompareTag("MainCamera")) isDetected = false;
}

void PortalCameraController::FixedUpdate() {
  if (!isDetected) return;
  // Looked up again on each step in the trigger, so a material swapped since Start still receives
  // the right state.
  FindMaterials();
  Terrace::GameObject* camera = MainCamera.Get();
  if (!camera) return;
  // Into the doorway's local coordinates as offset, turn and scale (a point on the plane
  // gives exactly 0, which InverseTransformPoint's matrix does not promise).
  const Vector3 offset = camera->transform().Position() - transform().Position();
  // Only the sign of y is used: positive is outside, while zero or less is inside. With an
  // unturned doorway of scale 2, a camera 0.5 along its y axis gives 0.25, hence outside.
  const Vector3 local = (glm::inverse(transform().Rotation()) * offset) / transform().LossyScale();
  if (local.y > 0) {
    if (PortalObjMaterial) PortalObjMaterial->SetInt("_StencilComp", PortalRenderState::kStencilEqual);
    if (PlanePortal) PlanePortal->SetInt("_CullMode", PortalRenderState::kCullBack);
    comingFromInside = false;
    comingFromOuside = true;
    isInside() = false;
  } else {
    comingFromInside = true;
    comingFromOuside = false;
    isInside() = true;
    if (PortalObjMaterial) PortalObjMaterial->SetInt("_StencilComp", PortalRenderState::kStencilNotEqual);
    if (PlanePortal) PlanePortal->SetInt("_CullMode", PortalRenderState::kCullFront);
  }
}

// ---- ThresholdNearPlane -------------------------------------------------------------

void ThresholdNearPlane::LateUpdate() {
  auto* camera = GetComponent<Terrace::Camera>();
  if (!camera) return;
  Terrace::GameObject* plane = doorway.Get();
  float nearest = nearPlane;
  if (plane && plane->ActiveInHierarchy()) {
    // Distance along the plane's normal; the near plane's corners reach further than its
    // centre, so half the distance keeps the whole plane in front of it.
    const Vector3 offset = transform().Position() - plane->transform().Position();
    const float distance = std::abs(glm::dot(offset, plane->transform().Forward()));
    // With nearPlane at 0.3, a distance of 0.1 gives 0.05. The clamp needs minimum to be no
    // greater than nearPlane. Distance is measured to the endless plane, so standing beside the
    // doorway also pulls the near plane in.
    if (distance < guardDistance) nearest = std::clamp(distance * 0.5f, minimum, nearPlane);
  }
  // Written on each LateUpdate, so the normal value returns once the camera moves away or the
  // doorway is inactive.
  camera->nearClipPlane = nearest;
}

// ---- Skydome ------------------------------------------------------------------------

void Skydome::Start() {
  if (!skydomeMat) skydomeMat = SharedMaterialOf(&gameObject());
  if (ImageDownloader* downloader = parts.images.Get())
    imageDone_ = downloader->ImageDownloadingDone.Subscribe([this](const std::string& url) { OnImageDownloadingDone(url); });
  if (Config* config = parts.config.Get()) {
    configReady_ = config->ConfigReady.Subscribe([this] {
      const ConfigModel* document = parts.Document();
      if (!document) return;
      const auto& p = document->portal;
      if (!p.isSkydomeVideo) {
        if (ImageDownloader* downloader = parts.images.Get()) {
          const auto [width, height] = SkyPixelsShown();
          // The size limit is given before the download is requested, so it is known by the time
          // the picture is decoded.
          downloader->ShowAtMost(p.skydomeImage, width, height);
          downloader->DownloadTexture2DFromURL(p.skydomeImage);
        }
      } else if (auto* video = GetComponent<Terrace::VideoPlayer>()) {
        video->url = p.skydomeVideo;
        video->targetMaterial = skydomeMat;
        // Only prepares the video; playback waits for PlaySkydomeVideo.
        video->Prepare();
      }
    });
  }
  play_ = PlaySkydomeVideo.Subscribe([this] {
    if (auto* video = GetComponent<Terrace::VideoPlayer>()) video->Play();
  });
}

// The sky's picture wraps the whole sphere (360 by 180 degrees); from inside, the screen
// shows its height over the camera's vertical field of view (its width over the
// horizontal one), so the picture needs that many pixels a degree all round: 11520 x 5760
// for a 1080x1920 portrait screen at 60 degrees (more than the sample's 4096 x 2048, which
// is then decoded whole); a screen under about 680 px tall gets a smaller picture.
std::pair<int, int> Skydome::SkyPixelsShown() {
  const auto& screen = player().screen();
  const Terrace::Camera* camera = Terrace::Camera::Main(player());
  const float vertical = std::clamp(camera ? camera->fieldOfView : 60.0f, 1.0f, 179.0f) * 3.14159265f / 180;
  const float aspect = screen.height > 0 ? static_cast<float>(screen.width) / static_cast<float>(screen.height) : 1;
  const float horizontal = 2 * std::atan(std::tan(vertical / 2) * aspect);
  // For that portrait screen, 1920 over 1.047 radians is about 1833 pixels a radian and 1080 over
  // 0.628 is about 1720; the larger is taken so neither direction falls short.
  const float perRadian = std::max(static_cast<float>(screen.height) / vertical, static_cast<float>(screen.width) / horizontal);
  const int width = static_cast<int>(std::ceil(perRadian * 2 * 3.14159265f));
  return {width, (width + 1) / 2};
}

// The downloader reports other pictures too, so the URL is compared with the current document's. A
// picture requested by an earlier document, or finishing after a switch to video, is ignored.
void Skydome::OnImageDownloadingDone(const std::string& url) {
  const ConfigModel* document = parts.Document();
  const ImageDownloader* downloader = parts.images.Get();
  if (!document || !downloader) return;
  const auto& p = document->portal;
  if (url != p.skydomeImage || p.isSkydomeVideo || !skydomeMat) return;
  if (auto texture = downloader->Find(url)) skydomeMat->SetTexture("_MainTex", std::move(texture));
}

}  // namespace ARPortalSubmodule
