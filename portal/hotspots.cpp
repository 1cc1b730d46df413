#include "portal/hotspots.h"

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/render_component.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/video/video_player.h"
#include "host/native_analytics.h"
#include "host/vask_utility.h"
#include "platform/browser.h"
#include "portal/portal_images.h"

namespace ARPortalSubmodule {

using Terrace::Log::Info;

namespace {

void OpenURL(Terrace::Player& player, const std::string& url) {
  auto* browser = player.services().Find<Terrace::BrowserService>();
  if (!browser) {
    Info("no browser to open " + url);
    return;
  }
  if (auto opened = browser->OpenURL(url); !opened) Info(opened.ErrorText());
}

void Track(std::string_view typeMajor, std::string_view typeMinor, std::string_view resourceMajor,
           std::string_view resourceMinor) {
  if (auto* analytics = NativeAnalytics::Instance())
    analytics->TrackCustomWithResource(typeMajor, typeMinor, resourceMajor, resourceMinor);
}

std::string Text(float v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

// ---- HotspotController --------------------------------------------------------------

void HotspotController::Start() {
  if (Config* config = Config::Instance()) {
    configReady_ = config->ConfigReady.Subscribe([] {
      const auto& p = Config::Instance()->Model().portal;
      if (!p.isHotSpots) return;
      for (const auto& h : p.hotspots)
        if (h.contentType == "image")
          if (ImageDownloader* downloader = ImageDownloader::Instance()) downloader->DownloadTexture2DFromURL(h.imageURL);
    });
  }
}

bool HotspotController::DidHitHotspot(float u, float v) {
  const Config* config = Config::Instance();
  if (!config) return false;
  const auto& p = config->Model().portal;
  const float t = p.hotspotTreshold;
  for (size_t i = 0; i < p.hotspots.size(); ++i) {
    const auto& h = p.hotspots[i];
    if (h.u - t < u && u < h.u + t && h.v - t < v && v < h.v + t) {
      prevHotspotIndex = hotspotIndex;
      hotspotIndex = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

std::optional<hotspotComponent> HotspotController::GetHotspotData() const {
  const Config* config = Config::Instance();
  if (hotspotIndex < 0 || !config) return std::nullopt;
  const auto& list = config->Model().portal.hotspots;
  if (static_cast<size_t>(hotspotIndex) >= list.size()) return std::nullopt;
  return list[static_cast<size_t>(hotspotIndex)];
}

void HotspotController::CloseHotspot() {
  if (Terrace::GameObject* panel = activeHotspotComponent.Get()) player().Destroy(*panel);
  activeHotspotComponent = nullptr;
  isHotspotActive = false;
}

void HotspotController::FaceCamera(Terrace::GameObject& panel) const {
  Terrace::Camera* camera = cam.Get();
  if (!camera) return;
  // The panel's front (-z of its quads) towards the camera: its +z points away.
  const Terrace::Vector3 away = panel.transform().Position() - camera->transform().Position();
  if (glm::length(away) < 1e-6f) return;
  panel.transform().SetRotation(Terrace::Math::LookRotation(away, Terrace::Math::Up));
  const Terrace::Vector3 e = panel.transform().EulerAngles();
  panel.transform().SetEulerAngles({0, e.y, 0});
}

bool HotspotController::PointerOnPanel() const {
  Terrace::GameObject* panel = activeHotspotComponent.Get();
  Terrace::Camera* camera = cam.Get();
  auto* physics = player().services().Find<Terrace::PhysicsWorld>();
  if (!panel || !isHotspotActive || !camera || !physics) return false;
  auto hit = physics->Raycast(camera->ScreenPointToRay(player().input().MousePosition()),
                              std::numeric_limits<float>::infinity(), 1u << kPanelLayer);
  if (!hit || !hit->gameObject()) return false;
  for (const Terrace::Transform* t = &hit->gameObject()->transform(); t; t = t->Parent())
    if (&t->gameObject() == panel) return true;
  return false;
}

void HotspotController::ClassifyPress() {
  const Terrace::Input& input = player().input();
  const int64_t frame = time().frameCount;
  if (input.GetMouseButtonDown(0) && pressFrame_ != frame) {
    pressFrame_ = frame;
    pressOnPanel_ = PointerOnPanel();
  }
}

void HotspotController::Update() {
  // A press in a frame without a physics step is classified before the next step.
  if (Config* config = Config::Instance(); config && config->Model().portal.isHotSpots) ClassifyPress();
}

void HotspotController::FixedUpdate() {
  const Config* config = Config::Instance();
  if (!config || !config->Model().portal.isHotSpots) return;
  if (Terrace::GameObject* panel = activeHotspotComponent.Get(); panel && isHotspotActive) FaceCamera(*panel);
  const Terrace::Input& input = player().input();
  ClassifyPress();
  if (!input.GetMouseButton(0) || pressOnPanel_) return;
  Terrace::Camera* camera = cam.Get();
  auto* physics = player().services().Find<Terrace::PhysicsWorld>();
  if (!camera || !physics) return;
  auto hit = physics->Raycast(camera->ScreenPointToRay(input.MousePosition()),
                              std::numeric_limits<float>::infinity(), kSkydomeMask);
  if (!hit || !hit->gameObject() || !hit->gameObject()->CompareTag("skydome")) return;
  Info("Raycast hit: " + hit->gameObject()->name);
  const Terrace::EventSystem* events = Terrace::EventSystem::Current(player());
  Info(std::string("over a UI element: ") + (events && events->IsPointerOverUi() ? "True" : "False"));
  Info(Text(hit->textureCoord.x) + ", " + Text(hit->textureCoord.y));
  if (!DidHitHotspot(hit->textureCoord.x, hit->textureCoord.y) || hotspotIndex == prevHotspotIndex) return;
  if (isHotspotActive) CloseHotspot();
  Terrace::GameObject* under = parent.Get();
  if (!hotspotComponent || !under) return;
  Terrace::GameObject& panel = hotspotComponent(*under);
  panel.transform().SetPosition(hit->point);
  FaceCamera(panel);
  auto* view = panel.GetComponent<HotspotView>();
  if (!view) return;
  view->eventCamera = camera;
  const auto data = GetHotspotData();
  if (!data) return;
  view->SetModel(*data);
  Info("[HotspotController] opened hotspot " + std::to_string(hotspotIndex));
  HotspotClicked.Raise(*data);
  view->SetActive(true);
  close_ = view->Close.Subscribe([this] {
    CloseHotspot();
    hotspotIndex = prevHotspotIndex = -1;
    Info("[HotspotController] closed the hotspot panel");
  });
  activeHotspotComponent = &panel;
  isHotspotActive = true;
}

// ---- HotspotView --------------------------------------------------------------------

std::shared_ptr<Terrace::Material> HotspotView::MaterialOf(Terrace::GameObject* object) const {
  if (!object) return nullptr;
  auto* r = object->GetComponent<Terrace::RenderComponent>();
  return r ? r->GetMaterial() : nullptr;
}

void HotspotView::ShowPart(Terrace::GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

void HotspotView::SetModel(const hotspotComponent& model) {
  currentModel = model;
  Info(model.scale);
  if (!model.scale.empty()) transform().SetLocalScale(Terrace::VaskUtility::GetVector3FromString(model.scale));
  if (model.contentType.empty()) return;
  Terrace::GameObject* picture = image.Get() ? &image.Get()->gameObject() : nullptr;
  Terrace::GameObject* video = videoPlayer.Get() ? &videoPlayer.Get()->gameObject() : nullptr;
  if (model.contentType == "image") {
    if (ServerLoadImage* slot = image.Get()) slot->SetAsserUrl3D(model.imageURL, "_MainTex");
    hotspotMat = MaterialOf(picture);
    // A picture already in the table shows at once (its slot starts after this call).
    if (auto it = ImageDownloader::SeverAssets.find(model.imageURL); it != ImageDownloader::SeverAssets.end() && hotspotMat)
      hotspotMat->SetTexture("_MainTex", it->second);
    if (model.websiteURL.empty()) imageInteractable = false;
  } else if (model.contentType == "video") {
    if (auto* v = videoPlayer.Get()) v->url = model.videoURL;
    Track("V", "", "AR_PORTAL_VIDEO", model.videoURL);
    hotspotMat = MaterialOf(video);
  } else if (model.contentType == "website") {
    Track("QLURL_LAUNCH", model.websiteURL, "AR_PORTAL", "");
    OpenURL(player(), model.websiteURL);
    ShowPart(video, false);
    ShowPart(picture, false);
    ShowPart(closeButton.Get(), false);
  }
}

void HotspotView::OnClickImage() {
  if (!imageInteractable) return;
  Track("V", "", "AR_PORTAL_IMAGE", currentModel.websiteURL);
  OpenURL(player(), currentModel.websiteURL);
}

void HotspotView::SetActive(bool value) {
  if (!value) {
    HideScreen.Raise();
    return;
  }
  ShowScreen.Raise();
  Terrace::GameObject* picture = image.Get() ? &image.Get()->gameObject() : nullptr;
  Terrace::GameObject* video = videoPlayer.Get() ? &videoPlayer.Get()->gameObject() : nullptr;
  if (currentModel.contentType == "image") {
    ShowPart(video, false);
    ShowPart(picture, true);
  } else if (currentModel.contentType == "video") {
    ShowPart(video, true);
    ShowPart(picture, false);
    if (auto* v = videoPlayer.Get()) v->Play();
  }
}

void HotspotView::Start() { PortalObjMaterial = MaterialOf(player().FindWithTag("skydome")); }

void HotspotView::FixedUpdate() {
  if (!hotspotMat || !PortalObjMaterial) return;
  // Every part of the panel is drawn where the skydome is: through the doorway from
  // outside, all around from inside.
  const int comp = PortalObjMaterial->GetInt("_StencilComp");
  Terrace::GameObject* picture = image.Get() ? &image.Get()->gameObject() : nullptr;
  Terrace::GameObject* video = videoPlayer.Get() ? &videoPlayer.Get()->gameObject() : nullptr;
  for (Terrace::GameObject* part : {picture, video, closeButton.Get()})
    if (auto m = MaterialOf(part)) m->SetInt("_StencilComp", comp);
}

Terrace::GameObject* HotspotView::ControlUnderPointer() const {
  // World-space hit test on the panel layer, from the event camera.
  Terrace::Camera* camera = eventCamera.Get();
  auto* physics = player().services().Find<Terrace::PhysicsWorld>();
  const Terrace::CanvasGroup* group = screenCG.Get();
  if (!camera || !physics || (group && !group->interactable)) return nullptr;
  auto hit = physics->Raycast(camera->ScreenPointToRay(player().input().MousePosition()),
                              std::numeric_limits<float>::infinity(), 1u << kPanelLayer);
  if (!hit || !hit->gameObject()) return nullptr;
  Terrace::GameObject* target = hit->gameObject();
  if (closeButton.Get() == target) return target;
  if (image.Get() && &image.Get()->gameObject() == target) return target;
  return nullptr;
}

void HotspotView::Update() {
  const Terrace::Input& input = player().input();
  if (armed_ && input.GetMouseButtonDown(0)) pressed_ = ControlUnderPointer();
  if (input.GetMouseButtonUp(0)) {
    Terrace::GameObject* pressed = pressed_.Get();
    pressed_ = nullptr;
    if (pressed && ControlUnderPointer() == pressed) {
      if (pressed == closeButton.Get())
        OnClickClose();
      else
        OnClickImage();
      return;
    }
  }
  if (!input.GetMouseButton(0)) armed_ = true;
}

}  // namespace ARPortalSubmodule
