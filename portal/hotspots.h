// The hotspots on the 360 picture: HotspotController hit-tests taps on the skydome
// (physics layer 9) against the document's hotspot squares and keeps the one open panel;
// HotspotView is that panel, a world-space portal screen with a picture (optionally a
// link), a video surface and a close control, drawn only where the skydome is drawn.
// Components of the portal scene; the scene builder hands the controller the panel's
// builder (the template it clones) and the scene's PortalParts (the document and the
// pictures).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/render/material.h"
#include "portal/portal_config.h"
#include "portal/portal_parts.h"
#include "portal/portal_screens.h"

namespace Terrace {
class Camera;
class Mesh;
struct Ray;
class VideoPlayer;
}  // namespace Terrace

namespace ARPortalSubmodule {

class ServerLoadImage;

// Physics layers of the portal: the skydome's collider, the panels' controls.
inline constexpr int kSkydomeLayer = 9;
inline constexpr uint32_t kSkydomeMask = 1u << kSkydomeLayer;  // 512
inline constexpr int kPanelLayer = 8;

class HotspotController final : public Terrace::Component {
 public:
  // Builds one panel (an object with a HotspotView) under the parent it is given.
  using PanelTemplate = std::function<Terrace::GameObject&(Terrace::GameObject& parent)>;

  Terrace::Weak<Terrace::Camera> cam;
  Terrace::Weak<Terrace::GameObject> parent;
  PanelTemplate hotspotComponent;
  Terrace::Weak<Terrace::GameObject> activeHotspotComponent;
  bool isHotspotActive = false;
  int32_t hotspotIndex = -1;
  int32_t prevHotspotIndex = -1;
  Terrace::Event<const ARPortalSubmodule::hotspotComponent&> HotspotClicked;
  PortalParts parts;  // handed over by the scene builder

  bool DidHitHotspot(float u, float v);
  std::optional<ARPortalSubmodule::hotspotComponent> GetHotspotData() const;
  void CloseHotspot();

 protected:
  void Start() override;
  void FixedUpdate() override;
  void Update() override;

 private:
  void FaceCamera(Terrace::GameObject& panel) const;
  // A press that begins on the open panel (its picture, video or close control) belongs to
  // the panel: it is never hit-tested against the skydome behind it, however long it is held.
  void ClassifyPress();
  bool PointerOnPanel() const;
  // Whether the skydome is drawn where the ray meets it at `distance`: from outside only
  // through the doorway, from inside everywhere but the doorway. A tap where the fan sees
  // the room opens nothing.
  bool SkydomeShownAlong(const Terrace::Ray& ray, float distance, const Terrace::GameObject& sky) const;
  int64_t pressFrame_ = -1;
  bool pressOnPanel_ = false;
  Terrace::Subscription configReady_, close_;
};

class HotspotView final : public GameScreen {
 public:
  Terrace::Event<> Close;
  Terrace::Weak<ServerLoadImage> image;
  bool imageInteractable = true;  // the picture's tap control
  Terrace::Weak<Terrace::VideoPlayer> videoPlayer;
  Terrace::Weak<Terrace::GameObject> closeButton;
  ARPortalSubmodule::hotspotComponent currentModel;
  std::shared_ptr<Terrace::Material> PortalObjMaterial;
  std::shared_ptr<Terrace::Material> hotspotMat;
  Terrace::Weak<Terrace::Camera> eventCamera;  // taps on the panel's controls are cast from it
  PortalParts parts;  // handed over by the hotspot controller that opens it

  void SetModel(const ARPortalSubmodule::hotspotComponent& model);
  void SetActive(bool value);
  void OnClickClose() { Close.Raise(); }
  void OnClickImage();

 protected:
  void Start() override;
  void FixedUpdate() override;
  void Update() override;

 private:
  std::shared_ptr<Terrace::Material> MaterialOf(Terrace::GameObject* object) const;
  Terrace::GameObject* ControlUnderPointer() const;
  void ShowPart(Terrace::GameObject* object, bool shown);
  // The panel's controls act on release over the control the press began on; the press
  // that opened the panel (held on from before it existed) is not a press on them.
  bool armed_ = false;
  Terrace::Weak<Terrace::GameObject> pressed_;
};

// The hotspots' markers: a bright point at each hotspot of the document, pulsing, on the
// inside of the skydome, drawn where the skydome is drawn and faded in with it. On the
// skydome's object (its mesh gives the point of a texture coordinate); no collider, so
// taps go through to the skydome.
class HotspotMarkers final : public Terrace::Component {
 public:
  float pulsesPerSecond = 1.2f;
  PortalParts parts;  // handed over by the scene builder

  // The point of the mesh (in its own coordinates) whose texture coordinate is (u, v), or
  // none when no triangle holds it.
  static std::optional<Terrace::Vector3> PointAt(const Terrace::Mesh& mesh, float u, float v);
  size_t Count() const { return markers_.size(); }

 protected:
  void Start() override;
  void Update() override;

 private:
  void Build();
  struct Marker {
    Terrace::Weak<Terrace::GameObject> root, halo;
    float phase = 0;
  };
  std::vector<Marker> markers_;
  std::shared_ptr<Terrace::Material> sky_, core_, halo_;
  Terrace::Subscription configReady_;
};

}  // namespace ARPortalSubmodule
