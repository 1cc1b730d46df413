// The world-tracking AR session: the device's pose in the session's space (y up, the
// origin where tracking started, on the floor), plane detection switched on and off,
// the detected planes with their boundaries (each shown or hidden), one notification per
// change of them, hit tests from a screen ray against them, and the camera permission.
// Face tracking is not part of it. Forms: DesktopArSession (a furnished room seen by a
// device moved by keys and scripts) and TestArSession (tests set pose and planes).
// The player provides one as a service; InstallArSession ticks it every frame.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/input_script.h"
#include "engine/core/math.h"
#include "engine/core/ray.h"

namespace Terrace {

class Camera;
class GameObject;
class Player;

struct ArPose {
  Vector3 position{0, 0, 0};
  Quaternion rotation{1, 0, 0, 0};
  Vector3 Up() const { return rotation * Math::Up; }
  Vector3 Forward() const { return rotation * Math::Forward; }
};

enum class ArPlaneAlignment { HorizontalUp, HorizontalDown, Vertical };

struct ArPlane {
  int64_t trackableId = 0;
  ArPlaneAlignment alignment = ArPlaneAlignment::HorizontalUp;
  ArPose pose;                     // centre of the plane; its up is the plane's normal
  std::vector<Vector2> boundary;   // convex, metres in the plane's own x (right) and z (forward)
  bool visible = true;             // drawn by the plane visualiser
  double boundaryChangedAt = 0;    // session seconds of the last change of the boundary
};

// Which trackables a hit test considers (flags). Planes count within their boundary only.
enum class TrackableType : uint32_t { None = 0, PlaneWithinPolygon = 1, All = 0xFFFFFFFFu };

struct ArRaycastHit {
  float distance = 0;    // metres from the ray's origin
  ArPose pose;           // at the hit point, rotated like the plane (up = the plane's normal)
  int64_t trackableId = 0;
};

enum class CameraPermission { NotDetermined, Granted, Denied };

class ArSession {
 public:
  virtual ~ArSession() = default;

  // Device pose in session space.
  const ArPose& DevicePose() const { return pose_; }

  // Plane detection: off until asked. Stopping keeps the planes found so far.
  void SetPlaneDetection(bool detect);
  bool PlaneDetection() const { return detecting_; }
  const std::vector<ArPlane>& Planes() const { return planes_; }
  // Shows or hides one plane (or all) in the visualiser; no change notification.
  void SetPlaneVisible(int64_t trackableId, bool visible);
  void SetAllPlanesVisible(bool visible);
  // Raised once per frame in which planes were added, grew or were removed.
  Event<> PlanesChanged;

  // Hits against the detected planes (within their boundary), nearest first.
  std::vector<ArRaycastHit> Raycast(const Ray& ray, TrackableType types = TrackableType::All) const;

  CameraPermission Permission() const { return permission_; }
  void SetPermission(CameraPermission permission) { permission_ = permission; }

  // One frame: reads the device's motion and updates planes (InstallArSession calls it).
  void Tick(Player& player, double seconds);
  double SessionSeconds() const { return seconds_; }

  // The camera image behind the AR content (the desktop's room); nothing by default.
  virtual void BuildCameraBackground(Player& player);

  // Script commands walk and turn (input_script.h); ignored by forms without a device.
  virtual void Move(const ScriptCommand& command);

 protected:
  virtual void Advance(Player& player, double seconds) = 0;
  void SetPose(const ArPose& pose) { pose_ = pose; }
  // Adds or replaces a plane (by id); the notification is raised at the end of the tick.
  void UpsertPlane(ArPlane plane);
  void RemovePlane(int64_t trackableId);
  std::vector<ArPlane>& MutablePlanes() { return planes_; }
  void MarkChanged() { changed_ = true; }

 private:
  ArPose pose_;
  std::vector<ArPlane> planes_;
  bool detecting_ = false;
  bool changed_ = false;
  double seconds_ = 0;
  CameraPermission permission_ = CameraPermission::Granted;
};

// Provides the session as a service and ticks it after each frame's input, before the
// fixed steps, so components see this frame's pose.
ArSession& InstallArSession(Player& player, std::shared_ptr<ArSession> session);

// The AR camera's object follows the session's device pose (a component on it).
class ArCameraDriver final : public Component {
 protected:
  void Awake() override;

 private:
  Subscription hook_;
};

// The desktop: a furnished living room (floor, four walls, a sofa, a window, a rug)
// seen from a device held 1.4 m above the floor. The arrow keys turn it, W/S/A/D walk
// it; scripts move it with walk and turn. With detection on, the floor is reported after
// about 2 s of movement and grows as more of it comes into view.
class DesktopArSession : public ArSession {
 public:
  DesktopArSession();
  void BuildCameraBackground(Player& player) override;
  void Move(const ScriptCommand& command) override;

  // The room's layer (drawn by the background camera only).
  static constexpr int kRoomLayer = 20;
  static constexpr float kDeviceHeight = 1.4f;   // metres above the floor
  static constexpr float kWalkSpeed = 1.0f;      // metres a second with the keys
  static constexpr float kTurnSpeed = 60.0f;     // degrees a second with the keys
  static constexpr double kMovementToFind = 2.0; // seconds of movement before the floor is found

 protected:
  void Advance(Player& player, double seconds) override;

 private:
  struct Motion {
    Vector3 amount{0, 0, 0};  // walk: metres right/up/forward; turn: yaw/pitch degrees
    bool turn = false;
    double duration = 0;
    double done = 0;
  };
  void Integrate(const Vector3& walk, float yaw, float pitch);
  void GrowFloor();

  std::vector<Motion> motions_;
  float yaw_ = 0, pitch_ = -20;  // degrees; a small look down at the start
  Vector3 position_{0, kDeviceHeight, 0};
  double movingSeconds_ = 0;
  // Seen part of the floor, axis-aligned in session space (metres).
  float minX_ = 0, maxX_ = 0, minZ_ = 0, maxZ_ = 0;
  bool floorFound_ = false;
};

// Tests: pose and planes set directly; nothing moves by itself.
class TestArSession final : public ArSession {
 public:
  void SetDevicePose(const ArPose& pose) { SetPose(pose); }
  // Adds or replaces a plane; while detection is on, the next tick notifies.
  void PutPlane(ArPlane plane);
  void DropPlane(int64_t trackableId) { RemovePlane(trackableId); }

 protected:
  void Advance(Player&, double) override {}

 private:
  std::vector<ArPlane> pending_;
};

// Draws the detected planes that are visible: a translucent fill whose edge fades out
// over `featherWidth` metres, and which fades out once its boundary has not changed for
// `fadeAfter` seconds. A component; it reads the session in its late step.
class ArPlaneVisualizer final : public Component {
 public:
  float featherWidth = 0.2f;  // metres
  float fadeAfter = 2.0f;     // seconds without a boundary change
  float fadeDuration = 0.5f;  // seconds
  Vector4 color{1, 1, 1, 0.45f};

  // The fill's opacity for a plane (0 when hidden or faded), for tests.
  float OpacityOf(const ArPlane& plane, double now) const;

 protected:
  void LateUpdate() override;

 private:
  struct Shown {
    int64_t id = 0;
    Weak<GameObject> object;
    size_t boundaryPoints = 0;
    double changedAt = -1;
  };
  std::vector<Shown> shown_;
};


}  // namespace Terrace
