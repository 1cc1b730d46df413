// The portal's placement and rendering: PortalController (plane detection on and off,
// standing the doorway in front of the user, the opening effects), PortalCameraController
// (on the doorway, with a trigger volume: which side of the doorway the camera is on,
// switched into the skydome's "_StencilComp" and the doorway plane's "_CullMode") and
// Skydome (the 360 picture or video inside the sphere). Components of the portal scene,
// reaching the document and the pictures through the scene's PortalParts; the
// PortalMediator drives the first and the skydome's video, the others run by themselves.
#pragma once

#include <string>
#include <utility>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/task.h"
#include "engine/render/material.h"
#include "portal/portal_parts.h"

namespace Terrace {
class ArSession;
class VideoPlayer;
}  // namespace Terrace

namespace ARPortalSubmodule {

// The render-state values the portal uses (see engine/render/render_state.h).
namespace PortalRenderState {
inline constexpr int kStencilEqual = 3;     // the skydome seen from outside: only through the doorway
inline constexpr int kStencilNotEqual = 6;  // from inside: everywhere but the doorway
inline constexpr int kCullFront = 1;        // the doorway plane from inside
inline constexpr int kCullBack = 2;         // the doorway plane from outside
inline constexpr int kStencilReference = 1;
}  // namespace PortalRenderState

class PortalController final : public Terrace::Component {
 public:
  using Object = Terrace::Weak<Terrace::GameObject>;
  Object arPortal;
  Object portalPosition;
  Object hexParent;
  Object portalFire;
  Object skyDome;
  Object portalStone;
  Terrace::Event<> PlaneFound;
  Object ARCamera;
  bool IsGeneratePortal = false;
  Object planelessProtal;
  PortalParts parts;  // handed over by the scene builder

  void StartPlaneTracking();
  void Restart() { StartPlaneTracking(); }
  void StopPlaneTracking();
  void PlacePlanelessPortal();
  void PlacePortal();
  Terrace::Task FadeInStone();
  void DebugReset();
  void AdjustScale(float factor);
  void AnimateInPortal();
  Terrace::Task EnableGreenScreen();

 protected:
  void Start() override;
  void Update() override;

 private:
  Terrace::ArSession* Session() const;
  bool hidden_ = false;  // the portal is hidden once, after every component has started
  Terrace::Subscription configReady_, planesChanged_, prepared_, ended_;
  Terrace::Weak<Terrace::VideoPlayer> fireVideo_;
  std::shared_ptr<Terrace::Material> rim_;  // the rim's own instance, made when fading in
};

class PortalCameraController final : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::GameObject> MainCamera;
  Terrace::Weak<Terrace::GameObject> PortalObject;
  std::shared_ptr<Terrace::Material> PortalObjMaterial;
  std::shared_ptr<Terrace::Material> PlanePortal;
  static bool& isInside() { return Terrace::PlayerLocal<struct isInsideKey, bool>(); }
  bool comingFromInside = false;
  bool comingFromOuside = true;
  bool isDetected = false;

 protected:
  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(Terrace::Collider& other) override;
  void OnTriggerExit(Terrace::Collider& other) override;

 private:
  void FindMaterials();
};

class Skydome final : public Terrace::Component {
 public:
  PortalParts parts;  // handed over by the scene builder
  std::shared_ptr<Terrace::Material> skydomeMat;
  Terrace::Event<> PlaySkydomeVideo;

  void OnImageDownloadingDone(const std::string& url);
  // The sky picture's size that the screen can show, pixels (it is decoded no larger).
  std::pair<int, int> SkyPixelsShown();

 protected:
  void Start() override;

 private:
  Terrace::Subscription imageDone_, configReady_, play_;
};

// Keeps the AR camera's near plane closer than the doorway plane while the camera is near
// the doorway, so that the plane is never cut away by it and the wrong world never shows
// in the doorway for a frame of the crossing. On the AR camera; the side rules are
// PortalCameraController's and are not touched.
class ThresholdNearPlane final : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::GameObject> doorway;  // the doorway plane (tag "portalplane")
  float nearPlane = 0.05f;     // metres, away from the doorway
  float minimum = 1e-5f;       // metres; a closer plane is only met on the plane itself
  float guardDistance = 1.0f;  // metres from the plane within which the near plane follows it

 protected:
  void LateUpdate() override;
};

// The first material of an object's renderer (the one its tag names), or nullptr.
std::shared_ptr<Terrace::Material> SharedMaterialOf(Terrace::GameObject* object);

}  // namespace ARPortalSubmodule
