/*
 * Opens a content panel where the user presses a hotspot on the skydome, and marks the hotspots
 * with pulsing dots. HotspotController casts a ray from the pointer, turns the texture coordinates
 * of the hit into an index in the config document and builds a panel there. It hands the data to
 * the panel's HotspotView, which shows a picture or video or opens a website, and whose Close
 * event makes the controller destroy the panel. HotspotMarkers places its dots from the same
 * document. Panel and markers copy the skydome's stencil comparison, so they appear where the sky
 * does.
 */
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
#include "portal/portal_controller.h"
#include "portal/portal_images.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/shapes.h"
#include "engine/core/ray.h"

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
  // Trailing zeros go first, then a bare point: "0.500000" becomes "0.5" and "2.000000" becomes
  // "2." and then "2".
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

// ---- HotspotController --------------------------------------------------------------

void HotspotController::Start() {
  if (Config* config = parts.config.Get()) {
    // Pictures are requested as soon as the config is ready, so that SetModel may find them loaded
    // when a hotspot is pressed.
    configReady_ = config->ConfigReady.Subscribe([this] {
      const ConfigModel* document = parts.Document();
      if (!document || !document->portal.isHotSpots) return;
      for (const auto& h : document->portal.hotspots)
        if (h.contentType == HotspotKind::Image)
          if (ImageDownloader* downloader = parts.images.Get()) downloader->DownloadTexture2DFromURL(h.imageURL);
    });
  }
}

bool HotspotController::DidHitHotspot(float u, float v) {
  const ConfigModel* document = parts.Document();
  if (!document) return false;
  const auto& p = document->portal;
  const float t = p.hotspotTreshold;
  for (size_t i = 0; i < p.hotspots.size(); ++i) {
    const auto& h = p.hotspots[i];
    // A square test with open edges: at threshold 0.05 a hotspot at u 0.5 takes 0.46 but not 0.56.
    // Where squares overlap, the earlier hotspot in the list wins.
    if (h.u - t < u && u < h.u + t && h.v - t < v && v < h.v + t) {
      // Keeps the index of the hit before, so two equal values mean the same hotspot again. From
      // -1 and -1, a hit on 2 gives -1 and 2, which opens; the next hit on 2 gives 2 and 2, which
      // FixedUpdate ignores. A miss changes neither.
      prevHotspotIndex = hotspotIndex;
      hotspotIndex = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

std::optional<hotspotComponent> HotspotController::GetHotspotData() const {
  const ConfigModel* document = parts.Document();
  if (hotspotIndex < 0 || !document) return std::nullopt;
  const auto& list = document->portal.hotspots;
  if (static_cast<size_t>(hotspotIndex) >= list.size()) return std::nullopt;
  return list[static_cast<size_t>(hotspotIndex)];
}

// Leaves both indices alone, because FixedUpdate calls this after DidHitHotspot has set them for
// the next panel; the Close handler resets them itself.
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
  // With the panel at the camera there is no direction to look along, so the old rotation stays.
  if (glm::length(away) < 1e-6f) return;
  panel.transform().SetRotation(Terrace::Math::LookRotation(away, Terrace::Math::Up));
  // Keeps only the turn about the vertical axis, so the panel stands upright however high or low
  // the camera is.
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
  // The collider hit may sit on a child, so the search climbs the parents to the panel's root.
  for (const Terrace::Transform* t = &hit->gameObject()->transform(); t; t = t->Parent())
    if (&t->gameObject() == panel) return true;
  return false;
}

bool HotspotController::SkydomeShownAlong(const Terrace::Ray& ray, float distance, const Terrace::GameObject& sky) const {
  const auto* renderer = sky.GetComponent<Terrace::RenderComponent>();
  const auto material = renderer ? renderer->GetMaterial() : nullptr;
  const Terrace::GameObject* doorway = player().FindWithTag("portalplane");
  const auto* filter = doorway ? doorway->GetComponent<Terrace::MeshFilter>() : nullptr;
  // Without what it needs to decide, the sky counts as shown and the press goes through.
  if (!material || !filter || !filter->mesh) return true;
  const int comp = material->GetInt("_StencilComp");
  if (comp != PortalRenderState::kStencilEqual && comp != PortalRenderState::kStencilNotEqual) return true;
  // Where the ray crosses the doorway's plane, in the doorway's own coordinates (its quad
  // lies in its x-y plane).
  const Terrace::Transform& door = doorway->transform();
  const Terrace::Vector3 o = door.InverseTransformPoint(ray.origin);
  // The difference of two transformed points cancels the doorway's position and keeps its scale,
  // so the factor found below applies in world space too.
  const Terrace::Vector3 d = door.InverseTransformPoint(ray.origin + ray.direction) - o;
  bool throughDoorway = false;
  if (std::abs(d.z) > 1e-6f) {
    // For o.z = -2 and d.z = 0.5 the ray reaches the plane after 4 metres.
    const float along = -o.z / d.z;  // world metres: the direction is of unit length
    const Terrace::Vector3 at = o + d * along;
    const Terrace::Bounds& b = filter->mesh->GetBounds();
    // The crossing counts only in front of the ray's start, nearer than the sky and inside the
    // quad's bounds.
    throughDoorway = along > 0 && along < distance && at.x >= b.Min().x && at.x <= b.Max().x &&
                     at.y >= b.Min().y && at.y <= b.Max().y;
  }
  // With the equal comparison the sky shows only through the doorway; with not-equal it shows
  // everywhere else, so the answer flips.
  return throughDoorway == (comp == PortalRenderState::kStencilEqual);
}

void HotspotController::ClassifyPress() {
  const Terrace::Input& input = player().input();
  const int64_t frame = time().frameCount;
  // Update and FixedUpdate both call this, and several physics steps can fall in one frame; the
  // frame number lets only the first call decide, before the press has opened a panel under the
  // pointer.
  if (input.GetMouseButtonDown(0) && pressFrame_ != frame) {
    pressFrame_ = frame;
    pressOnPanel_ = PointerOnPanel();
  }
}

void HotspotController::Update() {
  // A press in a frame without a physics step is classified before the next step.
  if (const ConfigModel* document = parts.Document(); document && document->portal.isHotSpots) ClassifyPress();
}

void HotspotController::FixedUpdate() {
  const ConfigModel* document = parts.Document();
  if (!document || !document->portal.isHotSpots) return;
  if (Terrace::GameObject* panel = activeHotspotComponent.Get(); panel && isHotspotActive) FaceCamera(*panel);
  const Terrace::Input& input = player().input();
  ClassifyPress();
  // Tests the held button, since the frame of the press may have no physics step. pressOnPanel_
  // lasts for the whole hold, so dragging off the panel does not reach the sky.
  if (!input.GetMouseButton(0) || pressOnPanel_) return;
  Terrace::Camera* camera = cam.Get();
  auto* physics = player().services().Find<Terrace::PhysicsWorld>();
  if (!camera || !physics) return;
  const Terrace::Ray ray = camera->ScreenPointToRay(input.MousePosition());
  auto hit = physics->Raycast(ray, std::numeric_limits<float>::infinity(), kSkydomeMask);
  if (!hit || !hit->gameObject() || !hit->gameObject()->CompareTag("skydome")) return;
  if (!SkydomeShownAlong(ray, hit->distance, *hit->gameObject())) return;
  Info("Raycast hit: " + hit->gameObject()->name);
  const Terrace::EventSystem* events = Terrace::EventSystem::Current(player());
  Info(std::string("over a UI element: ") + (events && events->IsPointerOverUi() ? "True" : "False"));
  Info(Text(hit->textureCoord.x) + ", " + Text(hit->textureCoord.y));
  // DidHitHotspot must come first, as it sets the two indices compared after it; the comparison
  // keeps a held button from opening the same panel at every step.
  if (!DidHitHotspot(hit->textureCoord.x, hit->textureCoord.y) || hotspotIndex == prevHotspotIndex) return;
  if (isHotspotActive) CloseHotspot();
  Terrace::GameObject* under = parent.Get();
  if (!hotspotComponent || !under) return;
  Terrace::GameObject& panel = hotspotComponent(*under);
  // The position comes first because FaceCamera works out its direction from it.
  panel.transform().SetPosition(hit->point);
  FaceCamera(panel);
  auto* view = panel.GetComponent<HotspotView>();
  if (!view) return;
  view->eventCamera = camera;
  // SetModel looks for the picture through parts, so this has to be set before it.
  view->parts = parts;
  const auto data = GetHotspotData();
  if (!data) return;
  view->SetModel(*data);
  Info("[HotspotController] opened hotspot " + std::to_string(hotspotIndex));
  HotspotClicked.Raise(*data);
  // Depends on the model stored by SetModel, which decides the part to show.
  view->SetActive(true);
  close_ = view->Close.Subscribe([this] {
    CloseHotspot();
    // With both back at -1, the same hotspot can be opened again.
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
  // An empty scale leaves the panel at the size it was built with.
  if (!model.scale.empty()) transform().SetLocalScale(Terrace::VaskUtility::GetVector3FromString(model.scale));
  Terrace::GameObject* picture = image.Get() ? &image.Get()->gameObject() : nullptr;
  Terrace::GameObject* video = videoPlayer.Get() ? &videoPlayer.Get()->gameObject() : nullptr;
  switch (model.contentType) {
    case HotspotKind::None:
      return;
    case HotspotKind::Image:
      if (ServerLoadImage* slot = image.Get()) slot->SetAsserUrl3D(model.imageURL, "_MainTex");
      hotspotMat = MaterialOf(picture);
      // A picture already in the table shows at once (its slot starts after this call).
      if (const ImageDownloader* downloader = parts.images.Get(); downloader && hotspotMat)
        if (auto texture = downloader->Find(model.imageURL)) hotspotMat->SetTexture("_MainTex", std::move(texture));
      // Without a website the picture is no button, and OnClickImage does nothing.
      if (model.websiteURL.empty()) imageInteractable = false;
      return;
    case HotspotKind::Video:
      if (auto* v = videoPlayer.Get()) v->url = model.videoURL;
      Track("V", "", "AR_PORTAL_VIDEO", model.videoURL);
      hotspotMat = MaterialOf(video);
      return;
    case HotspotKind::Website:
      Track("QLURL_LAUNCH", model.websiteURL, "AR_PORTAL", "");
      OpenURL(player(), model.websiteURL);
      ShowPart(video, false);
      ShowPart(picture, false);
      ShowPart(closeButton.Get(), false);
      return;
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
  switch (currentModel.contentType) {
    case HotspotKind::Image:
      ShowPart(video, false);
      ShowPart(picture, true);
      return;
    case HotspotKind::Video:
      ShowPart(video, true);
      ShowPart(picture, false);
      if (auto* v = videoPlayer.Get()) v->Play();
      return;
    case HotspotKind::None:
    case HotspotKind::Website:  // opened in the browser; the panel shows nothing
      return;
  }
}

void HotspotView::Start() { PortalObjMaterial = MaterialOf(player().FindWithTag("skydome")); }

void HotspotView::FixedUpdate() {
  // SetModel fills hotspotMat only for pictures and videos, so panels of the other kinds skip the
  // copy.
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
  // Only the close button's or picture's own object counts; hits on other parts, such as the
  // video, give null.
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
    // A click needs press and release on the same control, so sliding off before letting go
    // cancels it.
    if (pressed && ControlUnderPointer() == pressed) {
      if (pressed == closeButton.Get())
        OnClickClose();
      else
        OnClickImage();
      return;
    }
  }
  // The press that opened the panel may still be held, so presses count only after an Update has
  // seen the button up.
  if (!input.GetMouseButton(0)) armed_ = true;
}

// ---- HotspotMarkers -----------------------------------------------------------------

std::optional<Terrace::Vector3> HotspotMarkers::PointAt(const Terrace::Mesh& mesh, float u, float v) {
  // Reverses the texture mapping: finds the first triangle whose texture area holds (u, v) and
  // carries the point over to its corners in mesh space.
  const auto& positions = mesh.Vertices();
  const auto& uvs = mesh.Uvs();
  const auto& triangles = mesh.Triangles();
  if (uvs.size() != positions.size()) return std::nullopt;
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
    if (a >= uvs.size() || b >= uvs.size() || c >= uvs.size()) continue;
    // Barycentric coordinates of (u, v) in the triangle's texture space.
    const Terrace::Vector2 p{u, v}, ta = uvs[a], e1 = uvs[b] - ta, e2 = uvs[c] - ta, q = p - ta;
    const float det = e1.x * e2.y - e1.y * e2.x;
    if (std::abs(det) < 1e-12f) continue;
    // For corners (0,0), (1,0), (0,1) and the point (0.25, 0.5), det is 1, s is 0.25 and t is 0.5;
    // s + t = 0.75 lies inside.
    const float s = (q.x * e2.y - q.y * e2.x) / det, t = (e1.x * q.y - e1.y * q.x) / det;
    // Lets a point lie 0.00001 outside, so rounding does not lose one on an edge shared by two
    // triangles.
    constexpr float kEdge = -1e-5f;
    if (s < kEdge || t < kEdge || s + t > 1 - kEdge) continue;
    return positions[a] + (positions[b] - positions[a]) * s + (positions[c] - positions[a]) * t;
  }
  return std::nullopt;
}

void HotspotMarkers::Start() {
  if (Config* config = parts.config.Get()) configReady_ = config->ConfigReady.Subscribe([this] { Build(); });
}

void HotspotMarkers::Build() {
  // Clears the earlier markers first, so a config that becomes ready again does not double them.
  for (Marker& m : markers_)
    if (Terrace::GameObject* root = m.root.Get()) player().Destroy(*root);
  markers_.clear();
  const ConfigModel* document = parts.Document();
  if (!document) return;
  const auto& p = document->portal;
  const auto* filter = GetComponent<Terrace::MeshFilter>();
  const auto* renderer = GetComponent<Terrace::RenderComponent>();
  if (!p.isHotSpots || !filter || !filter->mesh || !renderer) return;
  sky_ = renderer->GetMaterial();
  auto make = [&](Terrace::Vector4 colour, int queueOffset) {
    auto m = std::make_shared<Terrace::Material>(Terrace::Shader::Unlit);
    m->SetRenderMode(Terrace::RenderMode::Transparent);
    m->SetColor(colour);
    m->SetInt("_StencilRef", PortalRenderState::kStencilReference);
    m->SetInt("_StencilComp", sky_ ? sky_->GetInt("_StencilComp") : PortalRenderState::kStencilEqual);
    m->SetInt("_CullMode", 0);
    m->renderQueue = Terrace::RenderQueue::Geometry + queueOffset;
    return m;
  };
  // All markers share these two materials, so Update recolours them once for all; the core's queue
  // is one above the halo's.
  core_ = make({1.0f, 0.97f, 0.80f, 1}, 5);
  halo_ = make({1.0f, 0.86f, 0.36f, 0.6f}, 4);
  auto dot = Terrace::Shapes::Sphere(0.5f, 16, 8);
  for (size_t i = 0; i < p.hotspots.size(); ++i) {
    const auto& h = p.hotspots[i];
    const auto point = PointAt(*filter->mesh, h.u, h.v);
    if (!point) continue;
    // A little inside the sphere, towards its centre, so the sky never covers it.
    Terrace::GameObject& marker = gameObject().CreateChild("HotspotMarker" + std::to_string(i));
    marker.transform().SetLocalPosition(*point * 0.97f);
    Terrace::GameObject& core = marker.CreateChild("Core");
    core.transform().SetLocalScale(Terrace::Vector3{0.02f});
    core.AddComponent<Terrace::MeshFilter>().mesh = dot;
    core.AddComponent<Terrace::MeshRenderer>().SetMaterial(core_);
    Terrace::GameObject& halo = marker.CreateChild("Halo");
    halo.AddComponent<Terrace::MeshFilter>().mesh = dot;
    halo.AddComponent<Terrace::MeshRenderer>().SetMaterial(halo_);
    // The phase shifts each halo's pulse by 0.7 radians from the one before: 0, 0.7, 1.4.
    markers_.push_back({&marker, &halo, static_cast<float>(i) * 0.7f});
  }
  // Sets colours and halo sizes at once, as the halos have no scale of their own yet.
  Update();
}

void HotspotMarkers::Update() {
  if (!sky_ || !core_ || !halo_) return;
  // Drawn where the skydome is, and faded in with it.
  const int comp = sky_->GetInt("_StencilComp");
  const float opacity = std::clamp(sky_->GetFloat("_Opacity", 1), 0.0f, 1.0f);
  core_->SetInt("_StencilComp", comp);
  halo_->SetInt("_StencilComp", comp);
  const float now = static_cast<float>(time().time);
  const float beat = 0.5f + 0.5f * std::sin(now * pulsesPerSecond * 6.2831853f);
  core_->SetColor({1.0f, 0.97f, 0.80f, opacity});
  // beat runs from 0 to 1, so at full opacity the halo's alpha swings between 0.8 and 0.35.
  halo_->SetColor({1.0f, 0.86f, 0.36f, opacity * (0.8f - 0.45f * beat)});
  // The halo's scale moves between 0.035 and 0.065, wider than the core's 0.02 throughout.
  for (const Marker& m : markers_)
    if (Terrace::GameObject* halo = m.halo.Get())
      halo->transform().SetLocalScale(Terrace::Vector3{0.035f + 0.03f * (0.5f + 0.5f * std::sin(now * pulsesPerSecond * 6.2831853f + m.phase))});
}

}  // namespace ARPortalSubmodule
