// A headless player stepping physics at 0.008 s per frame (one fixed step per frame), with
// builders for the usual test objects and a component that records every physics moment.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace Terrace::Testing {

// PhysicsScene owns a player and its physics world, and its builders put colliders and bodies into
// that player. A test attaches a MomentRecorder to an object, advances the scene with Steps or
// Seconds, then reads what the physics callbacks stored. The clock and the fixed step share this
// constant, so a frame's time equals one physics step.
inline constexpr float kStep = 0.008f;

struct Moment {
  std::string kind;   // "TriggerEnter", "CollisionStay", ...
  std::string other;  // the other collider's object
  int64_t step = 0;
  // Stays zero for trigger moments and for collisions reported with no contacts.
  Vector3 normal{0, 0, 0};  // first contact's normal (collisions)
  Vector3 point{0, 0, 0};
  Vector3 relativeVelocity{0, 0, 0};
  size_t contacts = 0;
  bool otherHasBody = false;  // collisions: the other's Rigidbody was handed over
};

class MomentRecorder : public Component {
 public:
  std::vector<Moment> moments;
  int Count(const std::string& kind) const {
    int n = 0;
    for (auto& m : moments) n += m.kind == kind;
    return n;
  }
  // Returns the earliest match, or null if there is none. The pointer goes into the vector, so
  // stepping on may append a moment, reallocate and leave it dangling; copy what you need first.
  const Moment* First(const std::string& kind) const {
    for (auto& m : moments)
      if (m.kind == kind) return &m;
    return nullptr;
  }

 protected:
  void OnTriggerEnter(Collider& other) override { Add("TriggerEnter", other); }
  void OnTriggerStay(Collider& other) override { Add("TriggerStay", other); }
  void OnTriggerExit(Collider& other) override { Add("TriggerExit", other); }
  void OnCollisionEnter(const Collision& c) override { Add("CollisionEnter", c); }
  void OnCollisionStay(const Collision& c) override { Add("CollisionStay", c); }
  void OnCollisionExit(const Collision& c) override { Add("CollisionExit", c); }

 private:
  // Looks the world up through the player's services, so physics must be installed before a
  // callback arrives.
  int64_t Step() const { return player().services().Get<PhysicsWorld>().StepCount(); }
  void Add(const char* kind, Collider& other) { moments.push_back({kind, other.gameObject().name, Step()}); }
  void Add(const char* kind, const Collision& c) {
    // A collision without an object is recorded under an empty name.
    Moment m{kind, c.gameObject ? c.gameObject->name : "", Step()};
    if (!c.contacts.empty()) {
      m.normal = c.contacts.front().normal;
      m.point = c.contacts.front().point;
    }
    m.relativeVelocity = c.relativeVelocity;
    m.otherHasBody = c.rigidbody != nullptr;
    m.contacts = c.contacts.size();
    moments.push_back(m);
  }
};

struct PhysicsScene {
  // Must stay declared above world: members initialise in declaration order, and Install needs a
  // finished player.
  Player player{std::make_unique<FixedStepClock>(kStep)};
  PhysicsWorld& world;

  PhysicsScene() : world(Install(player)) {}

  static PhysicsWorld& Install(Player& p) {
    p.time().fixedDeltaTime = kStep;
    return InstallPhysics(p);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) player.Step();
  }
  // Rounds to the nearest step, so float error cannot drop one: 0.25 s is 31.25 steps, plus 0.5
  // gives 31.75, cut to 31.
  void Seconds(float s) { Steps(static_cast<int>(s / kStep + 0.5f)); }

  // Adds a collider but no Rigidbody, unlike Ball.
  GameObject& Box(const std::string& name, const Vector3& position, const Vector3& size) {
    GameObject& o = player.CreateObject(name);
    o.transform().SetPosition(position);
    o.AddComponent<BoxCollider>().size = size;
    return o;
  }
  // A ball of `radius` with a dynamic body.
  GameObject& Ball(const std::string& name, const Vector3& position, float radius, const Vector3& velocity = {0, 0, 0},
                   CollisionDetectionMode mode = CollisionDetectionMode::Discrete) {
    GameObject& o = player.CreateObject(name);
    o.transform().SetPosition(position);
    o.AddComponent<SphereCollider>().radius = radius;
    auto& rb = o.AddComponent<Rigidbody>();
    rb.mass = 0.43f;
    rb.collisionDetectionMode = mode;
    rb.SetVelocity(velocity);
    return o;
  }
};

}  // namespace Terrace::Testing
