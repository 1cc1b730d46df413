// The physics service of a player, on Bullet. Installed into player.services() by
// InstallPhysics; it steps once per fixed step of the player (FramePhase::PhysicsStep, with
// time().fixedDeltaTime), takes kinematic bodies and moved colliders from their transforms
// before the step, writes dynamic bodies back after it, and after the components' fixed
// step (FramePhase::AfterFixedStep) calls the trigger and collision moments of every
// component on both objects. Also answers ray casts. Not a scene: it only mirrors the
// enabled Collider and Rigidbody components, which register themselves.
//
// Callback rules:
// - Trigger moments fire when a trigger overlaps another collider and at least one of the
//   two has a Rigidbody (kinematic counts); collision moments when two solid colliders
//   touch and at least one is a dynamic body.
// - Both colliders' objects receive them, and so does the object of each one's Rigidbody
//   when that is another object. Only active and enabled components are called.
// - Contact normals point from the other collider towards the receiving one;
//   relativeVelocity is the other's velocity minus the receiver's, from before the step.
// - When a collider is disabled, its partners get the exit moment at the next delivery;
//   when it is destroyed, they get none (there is nothing left to hand them).
// - Callbacks may destroy objects, add or remove colliders and move things: changes are
//   picked up by the next step.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/physics_membership.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/bounds.h"
#include "engine/core/ray.h"

namespace Terrace {

class Collider;
class GameObject;
class Player;
class Rigidbody;

enum class QueryTriggerInteraction {
  UseGlobal,  // PhysicsWorld::queriesHitTriggers decides
  Ignore,
  Collide,
};

// Anything that turns a screen point (pixels, origin bottom left) into a world ray, such
// as a camera; physics needs no more of it than that.
template <class T>
concept ScreenPointRays = requires(const T& rays, const Vector2& screenPixels) {
  { rays.ScreenPointToRay(screenPixels) } -> std::convertible_to<Ray>;
};

// Layer 2 is "ignore ray casts", as the default mask leaves it out.
inline constexpr uint32_t kIgnoreRaycastLayer = 2;
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

struct RaycastHit {
  Vector3 point{0, 0, 0};
  Vector3 normal{0, 0, 0};  // surface normal, facing the ray's origin side
  float distance = 0;       // metres from the ray's origin
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the collider's body, if any
  // Non-convex mesh colliders only: the triangle (index into the triangle list, by
  // triples) and the texture coordinate there; -1 and 0,0 otherwise.
  int triangleIndex = -1;
  Vector2 textureCoord{0, 0};
  Vector3 barycentricCoordinate{0, 0, 0};

  GameObject* gameObject() const;
};

class PhysicsWorld;
PhysicsWorld& InstallPhysics(Player& player);

class PhysicsWorld final : public PhysicsMembership {
 public:
  explicit PhysicsWorld(Player& player);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Vector3 Gravity() const { return gravity_; }
  void SetGravity(const Vector3& gravity) { gravity_ = gravity; }  // m/s²
  bool queriesHitTriggers = true;
  // Solid contacts closer than this count as touching, metres.
  float contactOffset = 0.01f;

  // The nearest hit along the ray within maxDistance metres on the masked layers.
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
                                    uint32_t layerMask = kDefaultRaycastLayers,
                                    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every hit, nearest first (one per collider).
  std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
                                     uint32_t layerMask = kDefaultRaycastLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // From the camera through a screen point (pixels, origin bottom left).
  std::optional<RaycastHit> RaycastFromScreen(const ScreenPointRays auto& camera, const Vector2& screenPixels,
                                              float maxDistance = std::numeric_limits<float>::infinity(),
                                              uint32_t layerMask = kDefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return Raycast(camera.ScreenPointToRay(screenPixels), maxDistance, layerMask, triggers);
  }

  // Takes transforms and collider settings into Bullet now. Steps and queries do this
  // themselves; call it to read WorldBounds right after moving something.
  void SyncTransforms();
  // One step of `seconds` and the gathering of its contacts; the player's hook calls it.
  void Step(float seconds);
  // Calls the trigger and collision moments gathered by the last step; the player's hook
  // calls it after the components' fixed step.
  void DeliverCallbacks();

  int64_t StepCount() const { return stepCount_; }

  std::weak_ptr<const void> LifetimeToken() const override { return lifetime_.Watch(); }

 private:
  friend class Collider;
  friend class Rigidbody;
  friend PhysicsWorld& InstallPhysics(Player& player);
  struct Impl;

  void Register(Collider& collider) override;
  void Unregister(Collider& collider) override;
  void Register(Rigidbody& body) override;
  void Unregister(Rigidbody& body) override;
  Bounds ColliderBounds(const Collider& collider) const override;

  Player& player_;
  Vector3 gravity_{0, -9.81f, 0};
  int64_t stepCount_ = 0;
  std::unique_ptr<Impl> impl_;
  Subscription stepHook_;
  Subscription callbackHook_;
  Lifetime lifetime_;
};

// Creates the world, provides it as a service and hooks it into the player's fixed steps.
// Enabled colliders and bodies that already exist join it at once.
PhysicsWorld& InstallPhysics(Player& player);

}  // namespace Terrace
