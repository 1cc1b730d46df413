/*
 * Turns a press on the skydome into an open hotspot panel and runs that panel's controls. The
 * controller's FixedUpdate casts a ray, matches the hit's texture coordinates to the document's
 * hotspots, builds a panel and hands it the data through SetModel, then SetActive. The view's own
 * Update casts a second ray for the close control and the picture; closing travels back through
 * the Close event to the controller, which destroys the panel. The pair hotspotIndex and
 * prevHotspotIndex decides whether a press opens something new.
 */
#include "portal/hotspots.h"

#include "engine/core/log.h"
#include "engine/core/player.h"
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

// Trailing zeros go first, then a bare point: "0.250000" gives "0.25" and "100.000000" gives
// "100", since the point shields the zeros before it.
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
    // Requests the pictures of image hotspots as soon as a document is ready, before a panel asks
    // for them. The handler looks the Config up again and captures nothing.
    configReady_ = config->ConfigReady.Subscribe([] {
      const auto& p = Config::Instance()->Model().portal;
      if (!p.isHotSpots) return;
      for (const auto& h : p.hotspots)
        if (h.contentType == "image")
          if (ImageDownloader* downloader = ImageDownloader::Instance()) downloader->DownloadTexture2DFromURL(h.imageURL);
    });
  }
}

// A hit also shifts the index pair, so this is not a pure test; a miss leaves both as they were.
// Where squares overlap, the first in the list wins.
bool HotspotController::DidHitHotspot(float u, float v) {
  const Config* config = Config::Instance();
  if (!config) return false;
  const auto& p = config->Model().portal;
  const float t = p.hotspotTreshold;
  for (size_t i = 0; i < p.hotspots.size(); ++i) {
    const auto& h = p.hotspots[i];
    // The bounds are exclusive: with u = 0.5 and a threshold of 0.25, a hit must lie between 0.25
    // and 0.75. A threshold of 0 matches nothing.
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
  // The index is kept between presses while the list belongs to the current document, so it is
  // checked against the list's present size.
  if (static_cast<size_t>(hotspotIndex) >= list.size()) return std::nullopt;
  return list[static_cast<size_t>(hotspotIndex)];
}

// Does nothing harmful when no panel is open. The index pair is left alone here; the Close handler
// in FixedUpdate resets it.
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
  // With the camera at the panel's position there is no direction to face, so the old rotation
  // stays.
  if (glm::length(away) < 1e-6f) return;
  panel.transform().SetRotation(Terrace::Math::LookRotation(away, Terrace::Math::Up));
  // Only the turn about the vertical axis is kept, so the panel stays upright when the camera is
  // above or below it.
  const Terrace::Vector3 e = panel.transform().EulerAngles();
  panel.transform().SetEulerAngles({0, e.y, 0});
}

void HotspotController::FixedUpdate() {
  const Config* config = Config::Instance();
  if (!config || !config->Model().portal.isHotSpots) return;
  // Comes before the button test so that an open panel keeps turning to the camera without a
  // press.
  if (Terrace::GameObject* panel = activeHotspotComponent.Get(); panel && isHotspotActive) FaceCamera(*panel);
  const Terrace::Input& input = player().input();
  if (!input.GetMouseButton(0)) return;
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
  // DidHitHotspot must run first because it updates the indices compared after it. From -1 and -1,
  // a press on hotspot 2 gives previous -1, current 2 and opens it; the next step with the button
  // still held gives 2 and 2 and stops here. A press on hotspot 5 then gives 2 and 5, which
  // replaces the panel.
  if (!DidHitHotspot(hit->textureCoord.x, hit->textureCoord.y) || hotspotIndex == prevHotspotIndex) return;
  if (isHotspotActive) CloseHotspot();
  Terrace::GameObject* under = parent.Get();
  if (!hotspotComponent || !under) return;
  Terrace::GameObject& panel = hotspotComponent(*under);
  panel.transform().SetPosition(hit->point);
  // Needs the position set just above, since the facing direction is measured from it.
  FaceCamera(panel);
  auto* view = panel.GetComponent<HotspotView>();
  if (!view) return;
  // Without this camera the view's Update returns early and the panel's controls do not respond.
  view->eventCamera = camera;
  const auto data = GetHotspotData();
  if (!data) return;
  // Must come before SetActive, which chooses the parts to show from the model stored here.
  view->SetModel(*data);
  HotspotClicked.Raise(*data);
  view->SetActive(true);
  close_ = view->Close.Subscribe([this] {
    // Both indices go back to -1 so that the same hotspot can be opened again; otherwise the
    // comparison above would reject it.
    CloseHotspot();
    hotspotIndex = prevHotspotIndex = -1;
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
  // With no content type the model and scale are still applied, but the parts and hotspotMat stay
  // untouched.
  if (model.contentType.empty()) return;
  Terrace::GameObject* picture = image.Get() ? &image.Get()->gameObject() : nullptr;
  Terrace::GameObject* video = videoPlayer.Get() ? &videoPlayer.Get()->gameObject() : nullptr;
  if (model.contentType == "image") {
    if (ServerLoadImage* slot = image.Get()) slot->SetAsserUrl3D(model.imageURL, "_MainTex");
    hotspotMat = MaterialOf(picture);
    // A picture already in the table shows at once (its slot starts after this call).
    if (auto it = ImageDownloader::SeverAssets.find(model.imageURL); it != ImageDownloader::SeverAssets.end() && hotspotMat)
      hotspotMat->SetTexture("_MainTex", it->second);
    // A picture without a link ignores taps: OnClickImage returns at once.
    if (model.websiteURL.empty()) imageInteractable = false;
  } else if (model.contentType == "video") {
    if (auto* v = videoPlayer.Get()) v->url = model.videoURL;
    Track("V", "", "AR_PORTAL_VIDEO", model.videoURL);
    hotspotMat = MaterialOf(video);
  } else if (model.contentType == "website") {
    // A website hotspot opens its page right here, not on a later tap, and hides the panel's
    // parts. SetActive has no case for it, so they stay hidden.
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
    // Playback starts here because SetModel has already set the address.
    if (auto* v = videoPlayer.Get()) v->Play();
  }
}

void HotspotView::Start() { PortalObjMaterial = MaterialOf(player().FindWithTag("skydome")); }

void HotspotView::FixedUpdate() {
  if (!hotspotMat || !PortalObjMaterial) return;
  // Copied from the skydome's material at every fixed step, so a change to its stencil comparison
  // reaches the picture and the video as well.
  const int comp = PortalObjMaterial->GetInt("_StencilComp");
  Terrace::GameObject* picture = image.Get() ? &image.Get()->gameObject() : nullptr;
  Terrace::GameObject* video = videoPlayer.Get() ? &videoPlayer.Get()->gameObject() : nullptr;
  if (auto m = MaterialOf(picture)) m->SetInt("_StencilComp", comp);
  if (auto m = MaterialOf(video)) m->SetInt("_StencilComp", comp);
}

void HotspotView::Update() {
  // The panel's controls: a press on the close control or on the picture (world-space
  // hit test on the panel layer, from the event camera).
  const Terrace::Input& input = player().input();
  // The panel can appear while the opening press is still held, so the button must be seen up once
  // before a new press counts.
  if (!input.GetMouseButton(0)) armed_ = true;
  if (!armed_ || !input.GetMouseButtonDown(0)) return;
  Terrace::Camera* camera = eventCamera.Get();
  auto* physics = player().services().Find<Terrace::PhysicsWorld>();
  const Terrace::CanvasGroup* group = screenCG.Get();
  if (!camera || !physics || (group && !group->interactable)) return;
  auto hit = physics->Raycast(camera->ScreenPointToRay(input.MousePosition()),
                              std::numeric_limits<float>::infinity(), 1u << kPanelLayer);
  if (!hit || !hit->gameObject()) return;
  Terrace::GameObject* target = hit->gameObject();
  if (closeButton.Get() == target) {
    OnClickClose();
  } else if (image.Get() && &image.Get()->gameObject() == target) {
    OnClickImage();
  }
}

}  // namespace ARPortalSubmodule
