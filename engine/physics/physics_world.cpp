/*
 * Connects the engine's colliders and rigidbodies to a Bullet dynamics world. Before a step or a
 * ray cast, Sync compares components and transforms with the records kept in Impl and rebuilds the
 * Bullet objects that differ. A step then simulates, corrects the bounce of swept bodies, writes
 * poses back to the transforms and gathers touches; DeliverCallbacks later turns the touches of
 * successive steps into enter, stay and exit moments. ObjectInfo, hung on the Bullet objects,
 * leads from Bullet's results back to components. A shape must be let go by the object or body
 * using it before it is freed.
 */
#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/physics/collider.h"
#include "engine/physics/detail/bullet_convert.h"
#include "engine/physics/rigidbody.h"

namespace Terrace {

using detail::FromBt;
using detail::ShapeKind;
using detail::ShapeDescription;
using detail::ToBt;

namespace {

// Surfaces combine by the average, for friction and bounce alike.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

// Attached to every Bullet object as its user pointer.
struct ObjectInfo {
  Rigidbody* body = nullptr;                         // the body it is or follows
  Collider* single = nullptr;                        // own object of one collider
  const std::vector<Collider*>* children = nullptr;  // a body's compound, by child index
  bool trigger = false;
  bool dynamic = false;
  float sweptRadius = 0;
  Vector3 preVelocity{0, 0, 0};  // before the current step

  // For a compound, Bullet's index is the child number, so with three children index 2 gives the
  // third collider. A hit on a plain shape comes with -1; that and other out-of-range values fall
  // back to the first child. An object made for one collider ignores the index, which for a
  // triangle mesh is a triangle number.
  Collider* ColliderAt(int index) const {
    if (single) return single;
    if (!children || children->empty()) return nullptr;
    if (index >= 0 && index < static_cast<int>(children->size())) return (*children)[static_cast<size_t>(index)];
    return children->front();
  }
  bool HasColliders() const { return single || (children && !children->empty()); }
};

ObjectInfo* InfoOf(const btCollisionObject* o) { return o ? static_cast<ObjectInfo*>(o->getUserPointer()) : nullptr; }

// Which pairs Bullet looks at: never two parts of one body, never two static things, and
// solid pairs only when one side is dynamic (a kinematic body does not collide with static
// scenery); triggers meet anything that has or is a body.
struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const ObjectInfo* a = InfoOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    const ObjectInfo* b = InfoOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b || !a->HasColliders() || !b->HasColliders()) return false;
    // A trigger below a body carries that body in its info although it is an object of its own, so
    // this test also keeps a body from meeting its own triggers.
    if (a->body && a->body == b->body) return false;
    if (a->trigger || b->trigger) return a->body || b->body;
    return a->dynamic || b->dynamic;
  }
};

// Exposes the predictive contacts that continuous collision creates within a step.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  const btAlignedObjectArray<btPersistentManifold*>& PredictiveManifolds() const { return m_predictiveManifolds; }
};

Vector3 AbsScale(const Vector3& s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

float MaxComponent(const Vector3& v) { return std::max({v.x, v.y, v.z}); }

bool Near(const Vector3& a, const Vector3& b) { return glm::all(glm::lessThanEqual(glm::abs(a - b), Vector3(1e-6f))); }

bool SamePose(const btTransform& a, const btTransform& b) {
  return a.getOrigin() == b.getOrigin() && a.getRotation() == b.getRotation();
}

// Per-step velocity factor Bullet wants for a drag of `drag` 1/s: v·(1−d)^dt = v/(1+drag·dt).
btScalar DampingFor(float drag, float dt) {
  // Bullet multiplies the velocity by (1-d)^dt, so d is found by taking the wanted factor to the
  // power 1/dt. With drag 1 and dt 0.02 the factor is 1/1.02 = 0.980, keep is 0.980^50, about
  // 0.37, and d about 0.63.
  if (drag <= 0 || dt <= 0) return 0;
  const double keep = std::pow(1.0 / (1.0 + static_cast<double>(drag) * dt), 1.0 / dt);
  return static_cast<btScalar>(std::clamp(1.0 - keep, 0.0, 1.0));
}

enum class Role { None, Static, Trigger, Child };

constexpr float kMinSize = 1e-4f;     // metres; smaller shapes are clamped to this
constexpr float kHullMargin = 0.004f; // Bullet adds this around hulls; its default 4 cm is too fat
constexpr float kMaxRayLength = 1e5f; // "unlimited" ray casts, metres
// The swept sphere sits a little inside the shape, so that a body stopped by a sweep
// touches (by up to 5% of its radius) and the next step sees the contact.
constexpr float kSweptFraction = 0.95f;

}  // namespace

// Members are destroyed in reverse order, so the records go before the Bullet world declared above
// them; the destructor first takes their objects out of it. The world is built from the
// dispatcher, broadphase, solver and configuration, which must therefore be declared before it.
struct PhysicsWorld::Impl {
  struct ColliderRec {
    Collider* collider = nullptr;
    uint64_t serial = 0;
    ShapeDescription description;
    Vector3 scale{1, 1, 1};
    bool hull = false;  // a triangle mesh built as its hull (on a body)
    // Set after the first attempt even if that gave no shape, so a bad mesh warns once and is not
    // tried again until its description, scale or hull choice changes.
    bool built = false;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> triangles;
    float inscribed = 0;    // radius of a sphere inside the shape, metres
    Vector3 offset{0, 0, 0};  // scaled centre in the object's rotated frame
    Role role = Role::None;
    // The body as of the last sync. The component may be gone by now, so this is compared and
    // looked up by address and not read through.
    Rigidbody* attached = nullptr;
    // The body this collider follows by the hierarchy, kept until colliders, bodies or
    // parents change (see attachVersion).
    Rigidbody* follows = nullptr;
    std::unique_ptr<btCollisionObject> object;  // Static and Trigger roles
    ObjectInfo info;
    btTransform pose = btTransform::getIdentity();
  };

  struct BodyRec {
    Rigidbody* rb = nullptr;
    uint64_t serial = 0;
    // A Bullet body needs a shape at all times, and this one serves while there are no children.
    // ObjectInfo::HasColliders is false then, so the body pairs with nothing and rays pass it.
    std::unique_ptr<btSphereShape> placeholder = std::make_unique<btSphereShape>(btScalar(0.01));
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<Collider*> children;
    std::vector<btTransform> childPoses;
    // This step's children and their poses, refilled each sync (capacity kept).
    std::vector<Collider*> nextChildren;
    std::vector<btTransform> nextPoses;
    ObjectInfo info;
    bool inWorld = false;
    bool dirty = true;
    bool direct = false;  // one shape at the body's origin, used without a compound
    bool warnedSweep = false;
    bool kinematic = false;
    float mass = -1;
    // True once Bullet holds a pose for this body. From then on lastPosition and lastRotation tell
    // a move made through the transform from the result of a step.
    bool written = false;
    Vector3 lastPosition{0, 0, 0};
    Quaternion lastRotation{1, 0, 0, 0};
  };

  // One pair of colliders in contact during a step; a is the one with the lower serial, whichever
  // way round Bullet reported them. The handles are weak because components may go away between
  // the step and the delivery.
  struct Touch {
    Weak<Collider> a, b;
    Weak<Rigidbody> bodyA, bodyB;
    uint64_t serialA = 0, serialB = 0;
    bool trigger = false;
    Vector3 relativeVelocityA{0, 0, 0};  // b's velocity minus a's
    std::vector<ContactPoint> pointsA;   // normals towards a
  };

  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  PairFilter filter;
  DynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

  uint64_t nextSerial = 1;
  std::vector<std::unique_ptr<ColliderRec>> colliders;  // registration order
  std::vector<std::unique_ptr<BodyRec>> bodies;
  std::unordered_map<const Collider*, ColliderRec*> colliderIndex;
  std::unordered_map<const Rigidbody*, BodyRec*> bodyIndex;

  // Touches by the last step, not yet delivered, and those delivered last time: the
  // first `count` entries of each; the entries past them keep their buffers for reuse.
  std::vector<Touch> gathered;
  size_t gatheredCount = 0;
  std::vector<Touch> previous;
  size_t previousCount = 0;
  std::vector<uint64_t> gatheredKeys;  // the pair key of each gathered touch
  // Reused by the delivery: the receivers of one side, the collision handed to them.
  std::vector<Weak<Component>> receivers;
  Collision collision;

  // Registrations of colliders and bodies; with the hierarchy's version it tells when the
  // collider-to-body table must be built again.
  uint64_t registrations = 0;
  uint64_t attachedAt = ~uint64_t{0};
  uint64_t hierarchyAt = ~uint64_t{0};

  Impl() {
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0, 0, 0));  // each body gets its own (useGravity)
  }

  ~Impl() {
    for (auto& c : colliders) RemoveObject(*c);
    for (auto& b : bodies) RemoveBody(*b);
  }

  ColliderRec* Find(const Collider& c) {
    auto it = colliderIndex.find(&c);
    return it == colliderIndex.end() ? nullptr : it->second;
  }
  BodyRec* Find(const Rigidbody* rb) {
    auto it = bodyIndex.find(rb);
    return it == bodyIndex.end() ? nullptr : it->second;
  }

  // Must run before rec.shape is replaced, because the object holds a plain pointer to it. The
  // next sync creates the object again if it is still needed.
  void RemoveObject(ColliderRec& rec) {
    if (rec.object) world.removeCollisionObject(rec.object.get());
    rec.object.reset();
  }
  void RemoveBody(BodyRec& rec) {
    if (rec.inWorld) world.removeRigidBody(rec.body.get());
    rec.inWorld = false;
  }
  // Takes a body apart before one of its shapes goes away; rebuilt by the next sync.
  void DetachChildren(BodyRec& rec) {
    // The order matters: the body leaves the world while its old shape still exists, then points
    // at the placeholder, and after that the compound is freed. Otherwise Bullet would be left
    // with a pointer to a freed shape.
    RemoveBody(rec);
    rec.body->setCollisionShape(rec.placeholder.get());
    rec.compound.reset();
    rec.children.clear();
    rec.childPoses.clear();
    rec.dirty = true;
  }
  void MarkDirty(Rigidbody* rb) {
    if (BodyRec* b = Find(rb)) DetachChildren(*b);
  }

  // The nearest registered body on the collider's object or above it.
  Rigidbody* AttachedBody(const Collider& c) {
    for (const Transform* t = &c.transform(); t; t = t->Parent())
      for (const auto& component : t->gameObject().Components())
        if (auto* rb = dynamic_cast<Rigidbody*>(component.get()); rb && Find(rb)) return rb;
    return nullptr;
  }
  // The collider-to-body table, looked at again only when something it depends on changed.
  void RefreshAttachments(uint64_t hierarchy) {
    // Both stored counters start at the largest value, so the first call does not match and builds
    // the table. Later the walk up the parents of each collider is skipped as long as nobody
    // joined, left or changed parent.
    if (attachedAt == registrations && hierarchyAt == hierarchy) return;
    for (auto& rec : colliders) rec->follows = AttachedBody(*rec->collider);
    attachedAt = registrations;
    hierarchyAt = hierarchy;
  }

  // Expects that no Bullet object uses the old shape any more. Unusable geometry leaves rec.shape
  // null, and Sync then keeps the collider out of physics. Scale is worked into the dimensions
  // because the poses given to Bullet carry only position and rotation.
  void BuildShape(ColliderRec& rec) {
    rec.shape.reset();
    rec.triangles.reset();
    rec.inscribed = 0;
    const ShapeDescription& s = rec.description;
    const Vector3 scale = rec.scale;
    rec.offset = s.center * scale;
    const std::string& name = rec.collider->gameObject().name;
    switch (s.kind) {
      case ShapeKind::None:
        return;
      case ShapeKind::Sphere: {
        const float r = std::max(std::fabs(s.radius) * MaxComponent(scale), kMinSize);
        rec.shape = std::make_unique<btSphereShape>(r);
        rec.inscribed = r;
        return;
      }
      case ShapeKind::Box: {
        const Vector3 half = glm::max(glm::abs(s.size * scale) * 0.5f, Vector3(kMinSize));
        rec.shape = std::make_unique<btBoxShape>(ToBt(half));
        rec.inscribed = std::min({half.x, half.y, half.z});
        return;
      }
      case ShapeKind::Capsule: {
        const int axis = std::clamp(s.axis, 0, 2);
        // The radius follows the larger of the two scales across the axis, and Bullet's height
        // leaves out the caps. Radius 0.5 and height 2 unscaled give a cylinder of 1; at scale (2,
        // 1, 1) along Y the radius is 1, the cylinder 2 - 2 = 0, and the capsule a sphere.
        float across = 0;
        for (int i = 0; i < 3; ++i)
          if (i != axis) across = std::max(across, scale[i]);
        const float r = std::max(std::fabs(s.radius) * across, kMinSize);
        const float between = std::max(0.0f, std::fabs(s.height) * scale[axis] - 2 * r);
        if (axis == 0) rec.shape = std::make_unique<btCapsuleShapeX>(r, between);
        if (axis == 1) rec.shape = std::make_unique<btCapsuleShape>(r, between);
        if (axis == 2) rec.shape = std::make_unique<btCapsuleShapeZ>(r, between);
        rec.inscribed = r;
        return;
      }
      case ShapeKind::ConvexHull:
      case ShapeKind::TriangleMesh: {
        const auto& mesh = s.mesh ? *s.mesh : detail::MeshData{};
        if (s.kind == ShapeKind::TriangleMesh && !rec.hull) {
          auto tm = std::make_unique<btTriangleMesh>(true, false);
          const auto& idx = mesh.triangles;
          for (size_t i = 0; i + 2 < idx.size(); i += 3) {
            if (idx[i] >= mesh.positions.size() || idx[i + 1] >= mesh.positions.size() ||
                idx[i + 2] >= mesh.positions.size()) {
              Log::Warning("MeshCollider on " + name + ": triangle index out of range; no collider");
              return;
            }
            // Triangles go in one by one in their original order, so Bullet's triangle n is the
            // index triple starting at 3n. RaycastAll relies on this to find the vertices of a
            // hit. An incomplete triple at the end is ignored.
            tm->addTriangle(ToBt(mesh.positions[idx[i]] * scale), ToBt(mesh.positions[idx[i + 1]] * scale),
                            ToBt(mesh.positions[idx[i + 2]] * scale), false);
          }
          if (tm->getNumTriangles() == 0) {
            Log::Warning("MeshCollider on " + name + ": no triangles; no collider");
            return;
          }
          // The shape refers to the triangle mesh instead of copying it, so rec.triangles has to
          // live as long as the shape does. It stays null for hulls, which is how a ray cast tells
          // the two apart.
          rec.shape = std::make_unique<btBvhTriangleMeshShape>(tm.get(), true);
          rec.triangles = std::move(tm);
          return;
        }
        Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        for (const Vector3& p : mesh.positions) {
          lo = glm::min(lo, p * scale);
          hi = glm::max(hi, p * scale);
        }
        const Vector3 extent = hi - lo;
        const int spanned = (extent.x > kMinSize) + (extent.y > kMinSize) + (extent.z > kMinSize);
        if (mesh.positions.size() < 4 || spanned < 3) {
          Log::Warning("MeshCollider on " + name + ": the points span no volume; no collider");
          return;
        }
        auto hullShape = std::make_unique<btConvexHullShape>();
        for (const Vector3& p : mesh.positions) hullShape->addPoint(ToBt(p * scale), false);
        hullShape->recalcLocalAabb();
        hullShape->optimizeConvexHull();
        hullShape->setMargin(kHullMargin);
        rec.shape = std::move(hullShape);
        // A rough value, since a hull may taper: one that measures 1 m along its thinnest axis
        // yields 0.25, half the radius that would fit a true box.
        rec.inscribed = std::min({extent.x, extent.y, extent.z}) * 0.25f;
        return;
      }
    }
  }

  btTransform ColliderPose(const ColliderRec& rec) const {
    const Transform& t = rec.collider->transform();
    const Quaternion rotation = t.Rotation();
    return ToBt(t.Position() + rotation * rec.offset, rotation);
  }

  // Colliders and bodies from their components and transforms, before a step or a query.
  void Sync(const Vector3& gravity, float dt, uint64_t hierarchy) {
    RefreshAttachments(hierarchy);
    for (auto& owned : bodies) owned->nextChildren.clear();
    for (auto& owned : colliders) {
      ColliderRec& rec = *owned;
      Collider& c = *rec.collider;
      Rigidbody* attached = rec.follows;
      // Being a trigger outranks having a body: such a collider stays out of the compound and
      // keeps an object of its own that follows the transform, with the body noted in its info.
      const Role role = c.isTrigger ? Role::Trigger : attached ? Role::Child : Role::Static;
      const ShapeDescription description = c.Description();
      const Vector3 scale = AbsScale(c.transform().LossyScale());
      const bool hull = role != Role::Static && description.kind == ShapeKind::TriangleMesh;
      // The old shape may still be in use by the collider's object or by a body, so both let go
      // before BuildShape frees it. rec.attached, not the new attachment, names the body that
      // holds it.
      if (!rec.built || !(description == rec.description) || !Near(scale, rec.scale) || hull != rec.hull) {
        RemoveObject(rec);
        if (rec.role == Role::Child) MarkDirty(rec.attached);
        rec.description = description;
        rec.scale = scale;
        rec.hull = hull;
        rec.built = true;
        BuildShape(rec);
      }
      if (role != rec.role || attached != rec.attached) {
        RemoveObject(rec);
        if (rec.role == Role::Child) MarkDirty(rec.attached);
        if (role == Role::Child) MarkDirty(attached);
        rec.role = role;
        rec.attached = attached;
      }
      if (!rec.shape) continue;
      if (role == Role::Child) {
        // The order is that of registration, so the first child, whose material the whole body
        // takes, is the earliest registered one.
        if (BodyRec* body = Find(attached)) body->nextChildren.push_back(&c);
        continue;
      }
      const btTransform pose = ColliderPose(rec);
      rec.info.single = &c;
      rec.info.body = attached;
      rec.info.trigger = role == Role::Trigger;
      rec.info.dynamic = false;
      if (!rec.object) {
        rec.object = std::make_unique<btCollisionObject>();
        rec.object->setCollisionShape(rec.shape.get());
        rec.object->setUserPointer(&rec.info);
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (role == Role::Trigger) {
          // A trigger reports overlaps without taking part in the solver's response. One that
          // follows a body moves with it, so it is kinematic instead of static and is kept from
          // falling asleep.
          flags = btCollisionObject::CF_NO_CONTACT_RESPONSE |
                  (attached ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT);
        }
        rec.object->setCollisionFlags(flags);
        if (attached) rec.object->setActivationState(DISABLE_DEACTIVATION);
        rec.object->setWorldTransform(pose);
        rec.object->setInterpolationWorldTransform(pose);
        rec.pose = pose;
        world.addCollisionObject(rec.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
      } else if (!SamePose(pose, rec.pose)) {
        rec.object->setWorldTransform(pose);
        rec.pose = pose;
        // Refreshing the box here lets a ray cast find the object at its new place without waiting
        // for a step.
        world.updateSingleAabb(rec.object.get());
      }
      rec.object->setFriction(c.material.friction);
      rec.object->setRestitution(c.material.bounciness);
    }

    for (auto& owned : bodies) {
      BodyRec& rec = *owned;
      Rigidbody& rb = *rec.rb;
      Transform& t = rb.transform();
      // A requested move is used up by the first sync after it, and is applied before the pose is
      // read. On a dynamic body the position then differs from the last one written, so it is
      // handled as a teleport below.
      if (rb.movePosition_) t.SetPosition(*std::exchange(rb.movePosition_, std::nullopt));
      if (rb.moveRotation_) t.SetRotation(*std::exchange(rb.moveRotation_, std::nullopt));
      const Vector3 position = t.Position();
      const Quaternion rotation = t.Rotation();
      const btTransform pose = ToBt(position, rotation);
      const btTransform inverse = pose.inverse();
      const std::vector<Collider*>& children = rec.nextChildren;
      std::vector<btTransform>& poses = rec.nextPoses;
      poses.clear();
      for (Collider* c : children) poses.push_back(inverse * ColliderPose(*Find(*c)));

      btRigidBody& body = *rec.body;
      const bool kinematic = rb.isKinematic;
      const float mass = std::max(rb.mass, 1e-6f);
      // Bullet sweeps only convex bodies, so a lone centred shape goes in as itself (the ball).
      const bool direct = children.size() == 1 && poses[0].getOrigin().length2() < btScalar(1e-10) &&
                          std::fabs(poses[0].getRotation().getW()) > btScalar(1 - 1e-6);
      // A change of structure takes the body out of the world and adds it again, which makes
      // Bullet drop the pairs and contacts cached for the old shape. Children that merely moved
      // within a compound take the cheaper branch further down.
      if (rec.dirty || children != rec.children || kinematic != rec.kinematic || direct != rec.direct) {
        RemoveBody(rec);
        rec.children = children;
        rec.childPoses = poses;
        rec.compound.reset();
        rec.direct = direct;
        if (children.empty()) {
          body.setCollisionShape(rec.placeholder.get());
        } else if (direct) {
          body.setCollisionShape(Find(*children[0])->shape.get());
        } else {
          rec.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(children.size()));
          for (size_t i = 0; i < children.size(); ++i) rec.compound->addChildShape(poses[i], Find(*children[i])->shape.get());
          body.setCollisionShape(rec.compound.get());
        }
        int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setCollisionFlags(flags);
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        if (kinematic) {
          body.setActivationState(DISABLE_DEACTIVATION);
        } else if (body.getActivationState() == DISABLE_DEACTIVATION) {
          // setActivationState refuses to leave DISABLE_DEACTIVATION, so the return to dynamic
          // needs the forced variant; without it the body could not fall asleep again.
          body.forceActivationState(ACTIVE_TAG);
        }
        rec.kinematic = kinematic;
        rec.mass = -1;
        rec.dirty = false;
        // A dynamic body rebuilt in mid-flight keeps the pose Bullet holds. One that has not been
        // placed yet needs its pose before it enters the broadphase.
        if (!rec.written || kinematic) {
          body.setWorldTransform(pose);
          body.setInterpolationWorldTransform(pose);
        }
        world.addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        rec.inWorld = true;
      } else if (rec.compound) {
        bool moved = false;
        for (size_t i = 0; i < poses.size(); ++i) {
          if (SamePose(poses[i], rec.childPoses[i])) continue;
          rec.compound->updateChildTransform(static_cast<int>(i), poses[i], false);
          moved = true;
        }
        if (moved) {
          rec.compound->recalculateLocalAabb();
          rec.childPoses = poses;
        }
      }

      // Compared with the value last handed over, so mass and inertia are computed on a change or
      // after a rebuild, which resets rec.mass to -1. A kinematic body counts as 0, which to
      // Bullet means immovable by forces.
      if (rec.mass != (kinematic ? 0 : mass)) {
        btVector3 inertia(0, 0, 0);
        if (!kinematic) {
          if (rec.children.size() == 1) {
            // One shape: its own inertia about its centre, moved to the body's origin.
            Find(*rec.children[0])->shape->calculateLocalInertia(mass, inertia);
            // The parallel axis theorem, diagonal terms: 2 kg at offset (0, 3, 0) adds 2 * (9, 0,
            // 9) = (18, 0, 18), so turning about Y gets no harder.
            const btVector3 d = rec.childPoses[0].getOrigin();
            inertia += mass * btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(),
                                        d.x() * d.x() + d.y() * d.y());
          } else if (rec.compound) {
            rec.compound->calculateLocalInertia(mass, inertia);
          } else {
            rec.placeholder->calculateLocalInertia(mass, inertia);
          }
        }
        body.setMassProps(kinematic ? 0 : mass, inertia);
        body.updateInertiaTensor();
        rec.mass = kinematic ? 0 : mass;
      }

      if (const auto* first = children.empty() ? nullptr : Find(*children.front())) {
        body.setFriction(first->collider->material.friction);
        body.setRestitution(first->collider->material.bounciness);
      }
      body.setDamping(DampingFor(rb.drag, dt), DampingFor(rb.angularDrag, dt));
      body.setGravity(rb.useGravity && !kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
      using C = RigidbodyConstraints;
      const auto c = rb.constraints;
      body.setLinearFactor(btVector3(HasFlag(c, C::FreezePositionX) ? 0 : 1, HasFlag(c, C::FreezePositionY) ? 0 : 1,
                                     HasFlag(c, C::FreezePositionZ) ? 0 : 1));
      body.setAngularFactor(btVector3(HasFlag(c, C::FreezeRotationX) ? 0 : 1, HasFlag(c, C::FreezeRotationY) ? 0 : 1,
                                      HasFlag(c, C::FreezeRotationZ) ? 0 : 1));
      // Frozen axes hold still even against a velocity set directly.
      body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
      body.setAngularVelocity(body.getAngularVelocity() * body.getAngularFactor());

      float swept = 0;
      for (Collider* child : children) swept = std::max(swept, Find(*child)->inscribed);
      swept *= kSweptFraction;
      const bool continuous = rb.collisionDetectionMode == CollisionDetectionMode::Continuous && !kinematic;
      if (continuous && !rec.direct && !children.empty() && !rec.warnedSweep) {
        Log::Warning("Rigidbody on " + rb.gameObject().name +
                     ": continuous collision needs one solid collider centred on the body; stepping it discretely");
        rec.warnedSweep = true;
      }
      if (continuous && rec.direct && swept > 0) {
        // Bullet sweeps the body once its motion in a step exceeds the threshold, here half the
        // swept radius. A ball of radius 0.5 sweeps 0.475 and does so beyond 0.2375 m per step. A
        // threshold of 0 switches sweeping off.
        body.setCcdSweptSphereRadius(swept);
        body.setCcdMotionThreshold(swept * 0.5f);
      } else {
        body.setCcdMotionThreshold(0);
      }

      if (kinematic) {
        // The interpolation pose stays at the old place, because Bullet derives a kinematic body's
        // velocity from the difference between the two. Setting both would make it push things as
        // if it stood still.
        body.setWorldTransform(pose);
      } else if (!rec.written || !Near(position, rec.lastPosition) || rotation != rec.lastRotation) {
        // Moved by its transform (or placed for the first time): teleport, keep the velocity.
        body.setWorldTransform(pose);
        body.setInterpolationWorldTransform(pose);
        body.activate(true);
        rec.lastPosition = position;
        rec.lastRotation = rotation;
        rec.written = true;
      }
      // Bullet sums forces until its step is over, so a ray cast that syncs earlier hands them
      // over without losing them. Clearing the pending values afterwards keeps them from being
      // applied twice. A sleeping body would not react, hence the wake-up.
      if (rb.pendingForce_ != Vector3{0, 0, 0}) {
        body.applyCentralForce(ToBt(rb.pendingForce_));
        body.activate(true);
      }
      if (rb.pendingTorque_ != Vector3{0, 0, 0}) {
        body.applyTorque(ToBt(rb.pendingTorque_));
        body.activate(true);
      }
      rb.pendingForce_ = rb.pendingTorque_ = Vector3{0, 0, 0};
      ClampSpin(rb, body);
      world.updateSingleAabb(&body);

      rec.info.body = &rb;
      rec.info.children = &rec.children;
      rec.info.dynamic = !kinematic;
      rec.info.sweptRadius = swept;
    }
  }

  // Shortens the angular velocity to the limit and keeps its axis: 10 rad/s under a limit of 7
  // becomes 7. A negative limit counts as 0 and stops the spin. It runs before the step for
  // velocities set from outside and after it for what the solver added.
  static void ClampSpin(const Rigidbody& rb, btRigidBody& body) {
    const btScalar limit = std::max(rb.maxAngularVelocity, 0.0f);
    const btVector3 w = body.getAngularVelocity();
    if (w.length2() > limit * limit) body.setAngularVelocity(w.normalized() * limit);
  }

  // Goes through the body's own record, because a trigger that follows a body has an ObjectInfo
  // whose preVelocity stays zero.
  Vector3 PreVelocity(const ObjectInfo& info) {
    if (!info.body) return {0, 0, 0};
    if (BodyRec* b = Find(info.body)) return b->info.preVelocity;
    return {0, 0, 0};
  }

  // Files a contact under its pair of colliders: the first one in a step opens a Touch, later ones
  // add a point to it. Colliders without a record are ignored.
  void AddTouch(const ObjectInfo& ia, const ObjectInfo& ib, Collider* ca, Collider* cb, const ContactPoint& pointOnA) {
    ColliderRec* ra = Find(*ca);
    ColliderRec* rb = Find(*cb);
    if (!ra || !rb || ra == rb) return;
    bool swap = ra->serial > rb->serial;
    // The lower serial goes into the upper half, so the key does not depend on Bullet's order:
    // colliders 3 and 7 give (3 << 32) ^ 7 either way.
    const uint64_t key = swap ? (rb->serial << 32) ^ ra->serial : (ra->serial << 32) ^ rb->serial;
    // A step has a handful of touches: a look along them beats a map that allocates.
    size_t slot = 0;
    while (slot < gatheredCount && gatheredKeys[slot] != key) ++slot;
    if (slot == gatheredCount) {
      if (gatheredCount == gathered.size()) gathered.emplace_back();
      if (gatheredCount == gatheredKeys.size()) gatheredKeys.push_back(0);
      gatheredKeys[gatheredCount] = key;
      Touch& t = gathered[gatheredCount++];
      // Slots past the count are reused with their old contents, so points from an earlier step
      // have to go first.
      t.pointsA.clear();
      t.a = swap ? cb : ca;
      t.b = swap ? ca : cb;
      t.bodyA = swap ? ib.body : ia.body;
      t.bodyB = swap ? ia.body : ib.body;
      t.serialA = swap ? rb->serial : ra->serial;
      t.serialB = swap ? ra->serial : rb->serial;
      t.trigger = ia.trigger || ib.trigger;
      const Vector3 va = PreVelocity(ia), vb = PreVelocity(ib);
      // Uses velocities from before the step, since by now the solver has taken away the approach
      // speed. The value is b minus a; with swapped sides that is Bullet's first object minus its
      // second.
      t.relativeVelocityA = swap ? va - vb : vb - va;
    }
    ContactPoint p = pointOnA;
    if (swap) p.normal = -p.normal;
    gathered[slot].pointsA.push_back(p);
  }

  // Starts over from zero, so touches that were not delivered before the next step are replaced by
  // the new ones.
  void Gather(float contactOffset) {
    gatheredCount = 0;
    const int count = dispatcher.getNumManifolds();
    for (int m = 0; m < count; ++m) {
      const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
      const ObjectInfo* ia = InfoOf(manifold->getBody0());
      const ObjectInfo* ib = InfoOf(manifold->getBody1());
      if (!ia || !ib) continue;
      const bool trigger = ia->trigger || ib->trigger;
      if (trigger ? !(ia->body || ib->body) : !(ia->dynamic || ib->dynamic)) continue;
      for (int i = 0; i < manifold->getNumContacts(); ++i) {
        const btManifoldPoint& p = manifold->getContactPoint(i);
        // The distance is negative in penetration. A trigger needs the shapes to meet, at 0 or
        // less, while a solid pair counts as touching up to contactOffset apart.
        if (p.getDistance() > (trigger ? 0 : contactOffset)) continue;
        Collider* ca = ia->ColliderAt(p.m_index0);
        Collider* cb = ib->ColliderAt(p.m_index1);
        if (!ca || !cb) continue;
        ContactPoint cp;
        cp.point = FromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * btScalar(0.5));
        cp.normal = FromBt(p.m_normalWorldOnB);
        cp.separation = p.getDistance();
        AddTouch(*ia, *ib, ca, cb, cp);
      }
    }
    // A fast body stopped by a sweep within the step touched what it was stopped by.
    const auto& predictive = world.PredictiveManifolds();
    for (int m = 0; m < predictive.size(); ++m) {
      const btPersistentManifold* manifold = predictive[m];
      const ObjectInfo* ia = InfoOf(manifold->getBody0());
      const ObjectInfo* ib = InfoOf(manifold->getBody1());
      if (!ia || !ib || ia->trigger || ib->trigger) continue;
      for (int i = 0; i < manifold->getNumContacts(); ++i) {
        const btManifoldPoint& p = manifold->getContactPoint(i);
        // An impulse above zero shows that the contact did hold the body back and was more than a
        // prediction.
        if (p.m_appliedImpulse <= 0) continue;
        Collider* ca = ia->ColliderAt(0);
        Collider* cb = ib->ColliderAt(0);
        if (!ca || !cb) continue;
        ContactPoint cp;
        cp.normal = FromBt(p.m_normalWorldOnB);
        // In a sweep contact Bullet stores the body's centre at the moment of impact, so the
        // touched surface lies one shape radius away against the normal. The division undoes
        // kSweptFraction: 0.475 / 0.95 = 0.5.
        cp.point = FromBt(p.getPositionWorldOnB()) - cp.normal * (ia->sweptRadius / kSweptFraction);
        cp.separation = 0;
        AddTouch(*ia, *ib, ca, cb, cp);
      }
    }
  }

  // A trigger overlaps or not, step by step: Bullet's contact cache would keep a point
  // alive after the shapes part (it is there to warm-start the solver, which triggers
  // never use).
  void ForgetTriggerContacts() {
    const int count = dispatcher.getNumManifolds();
    for (int m = 0; m < count; ++m) {
      btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
      const ObjectInfo* ia = InfoOf(manifold->getBody0());
      const ObjectInfo* ib = InfoOf(manifold->getBody1());
      if ((ia && ia->trigger) || (ib && ib->trigger)) manifold->clearManifold();
    }
  }

  // Bullet's sweep contacts stop a fast body dead along the normal; give it the bounce
  // its materials ask for, from its speed before the step.
  void BounceSweptBodies() {
    const auto& predictive = world.PredictiveManifolds();
    for (int m = 0; m < predictive.size(); ++m) {
      const btPersistentManifold* manifold = predictive[m];
      auto* body = const_cast<btRigidBody*>(btRigidBody::upcast(manifold->getBody0()));
      const ObjectInfo* ia = InfoOf(manifold->getBody0());
      if (!body || !ia) continue;
      const btScalar bounce = AverageRestitution(manifold->getBody0(), manifold->getBody1());
      for (int i = 0; i < manifold->getNumContacts(); ++i) {
        const btManifoldPoint& p = manifold->getContactPoint(i);
        if (p.m_appliedImpulse <= 0) continue;
        const btVector3 n = p.m_normalWorldOnB;
        // The normal points towards the swept body, so approach is negative when it flies in: -10
        // with a combined bounce of 0.5 asks for 5 along the normal. If the solver left 0, 5 is
        // added; if the body already leaves at 5 or more, nothing changes. Approaches slower than
        // the solver's threshold get no bounce.
        const btScalar approach = n.dot(ToBt(ia->preVelocity));
        if (approach >= -world.getSolverInfo().m_restitutionVelocityThreshold) continue;
        const btScalar wanted = -approach * bounce;
        const btScalar now = n.dot(body->getLinearVelocity());
        if (now < wanted) body->setLinearVelocity(body->getLinearVelocity() + n * (wanted - now));
      }
    }
  }

  // Kinematic bodies are left out, since there the transform leads and Bullet follows.
  void WriteBack() {
    for (auto& owned : bodies) {
      BodyRec& rec = *owned;
      if (!rec.inWorld || rec.kinematic) continue;
      Rigidbody& rb = *rec.rb;
      ClampSpin(rb, *rec.body);
      const btTransform& pose = rec.body->getWorldTransform();
      Transform& t = rb.transform();
      t.SetPosition(FromBt(pose.getOrigin()));
      t.SetRotation(FromBt(pose.getRotation()));
      // Read back what the transform holds, so the next sync sees no teleport.
      rec.lastPosition = t.Position();
      rec.lastRotation = t.Rotation();
      rec.written = true;
    }
  }
};

GameObject* RaycastHit::gameObject() const { return collider ? &collider->gameObject() : nullptr; }

PhysicsWorld::PhysicsWorld(Player& player) : player_(player), impl_(std::make_unique<Impl>()) {
  // Bullet's combining rules are process-wide; every world sets the same ones.
  gCalculateCombinedFrictionCallback = &AverageFriction;
  gCalculateCombinedRestitutionCallback = &AverageRestitution;
}

// Bodies may outlive the world, so they drop their pointers to the btRigidBody objects that are
// freed with impl_.
PhysicsWorld::~PhysicsWorld() {
  lifetime_.End();
  for (auto& b : impl_->bodies) b->rb->body_ = nullptr;
}

// A second registration is ignored. The handle is set here as well because InstallPhysics
// registers colliders without going through OnEnable. The Bullet shape and object do not exist
// until the next sync.
void PhysicsWorld::Register(Collider& collider) {
  if (impl_->Find(collider)) return;
  auto rec = std::make_unique<Impl::ColliderRec>();
  rec->collider = &collider;
  rec->serial = impl_->nextSerial++;
  impl_->colliderIndex[&collider] = rec.get();
  impl_->colliders.push_back(std::move(rec));
  ++impl_->registrations;
  collider.world_ = Weak<PhysicsWorld>(this);
}

// The record owns the shape, so it is erased after the collider's object and the bodies using it
// have let go. Raising the counter makes the next sync look up attachments again.
void PhysicsWorld::Unregister(Collider& collider) {
  Impl::ColliderRec* rec = impl_->Find(collider);
  if (!rec) return;
  impl_->RemoveObject(*rec);
  if (rec->role == Role::Child) impl_->MarkDirty(rec->attached);
  // Any body still holding this shape lets go of it first.
  for (auto& b : impl_->bodies)
    if (std::find(b->children.begin(), b->children.end(), &collider) != b->children.end()) impl_->DetachChildren(*b);
  impl_->colliderIndex.erase(&collider);
  std::erase_if(impl_->colliders, [&](const auto& r) { return r->collider == &collider; });
  ++impl_->registrations;
}

// Prepares the record only: the body starts on the placeholder and enters the Bullet world at the
// next sync. The velocities come from the component, so one that is disabled and enabled again
// goes on with the speed Unregister saved.
void PhysicsWorld::Register(Rigidbody& body) {
  if (impl_->Find(&body)) return;
  auto rec = std::make_unique<Impl::BodyRec>();
  rec->rb = &body;
  rec->serial = impl_->nextSerial++;
  btRigidBody::btRigidBodyConstructionInfo info(body.mass, nullptr, rec->placeholder.get());
  rec->body = std::make_unique<btRigidBody>(info);
  rec->body->setUserPointer(&rec->info);
  rec->body->setSleepingThresholds(btScalar(0.05), btScalar(0.05));
  rec->body->setLinearVelocity(ToBt(body.velocity_));
  rec->body->setAngularVelocity(ToBt(body.angularVelocity_));
  rec->info.body = &body;
  rec->info.children = &rec->children;
  body.body_ = rec->body.get();
  body.world_ = Weak<PhysicsWorld>(this);
  if (body.sleepRequested_) rec->body->setActivationState(ISLAND_SLEEPING);
  impl_->bodyIndex[&body] = rec.get();
  impl_->bodies.push_back(std::move(rec));
  ++impl_->registrations;
}

// Velocities are saved before the btRigidBody is freed. Collider records may still name this body
// as attached; a lookup by that address then finds no record, and the raised counter makes the
// next sync search anew.
void PhysicsWorld::Unregister(Rigidbody& body) {
  Impl::BodyRec* rec = impl_->Find(&body);
  if (!rec) return;
  body.velocity_ = FromBt(rec->body->getLinearVelocity());
  body.angularVelocity_ = FromBt(rec->body->getAngularVelocity());
  body.body_ = nullptr;
  impl_->RemoveBody(*rec);
  impl_->bodyIndex.erase(&body);
  std::erase_if(impl_->bodies, [&](const auto& r) { return r->rb == &body; });
  ++impl_->registrations;
}

// Brings Bullet up to date without advancing time. The fixed step is needed here because drag is
// converted for a given step length.
void PhysicsWorld::SyncTransforms() { impl_->Sync(gravity_, player_.time().fixedDeltaTime, player_.HierarchyVersion()); }

void PhysicsWorld::Step(float seconds) {
  if (seconds <= 0) return;
  impl_->Sync(gravity_, seconds, player_.HierarchyVersion());
  // Read after the sync, so newly set velocities and frozen axes count, and before the simulation
  // changes them. BounceSweptBodies and AddTouch work from this value.
  for (auto& b : impl_->bodies) b->info.preVelocity = FromBt(b->body->getLinearVelocity());
  // Has to come before the step, whose collision pass finds the trigger overlaps afresh; clearing
  // later would wipe what Gather is about to read.
  impl_->ForgetTriggerContacts();
  // No substeps: exactly one Bullet step of the player's fixed step.
  impl_->world.stepSimulation(seconds, 0, seconds);
  impl_->BounceSweptBodies();
  impl_->WriteBack();
  impl_->Gather(contactOffset);
  ++stepCount_;
}

// Compares the touches of the last two deliveries. A pair in contact during steps 1 and 2 but not
// 3 gets Enter, Stay and Exit in turn. It expects a Step between calls: without one the current
// list is empty and the earlier pairs are sent Exit.
void PhysicsWorld::DeliverCallbacks() {
  using Touch = Impl::Touch;
  Impl& impl = *impl_;
  // This step's touches become the ones delivered last time; the older ones' entries are
  // handed back to the next gathering with their buffers.
  std::swap(impl.gathered, impl.previous);
  std::swap(impl.gatheredCount, impl.previousCount);
  const std::vector<Touch>& current = impl.previous;
  const size_t currentCount = impl.previousCount;
  const std::vector<Touch>& before = impl.gathered;
  const size_t beforeCount = impl.gatheredCount;
  impl.gatheredCount = 0;

  // Compares serials instead of pointers, so a collider that was registered again forms a new pair
  // and gets Enter, even at the same address.
  const auto among = [](const std::vector<Touch>& touches, size_t count, const Touch& t) {
    for (size_t i = 0; i < count; ++i)
      if (touches[i].serialA == t.serialA && touches[i].serialB == t.serialB) return true;
    return false;
  };

  enum class Moment { Enter, Stay, Exit };
  // Every live component on the collider's object and on its body's object.
  const auto gatherReceivers = [&impl](Collider& self, Rigidbody* body) {
    impl.receivers.clear();
    for (const auto& c : self.gameObject().Components()) impl.receivers.emplace_back(c.get());
    if (body && &body->gameObject() != &self.gameObject())
      for (const auto& c : body->gameObject().Components()) impl.receivers.emplace_back(c.get());
  };
  // Tells each side about the other. The handles are resolved at this point because an earlier
  // callback may have destroyed a collider; if either is gone, no message goes out, Exit included.
  const auto send = [&](const Touch& t, Moment moment) {
    for (int side = 0; side < 2; ++side) {
      Collider* self = (side == 0 ? t.a : t.b).Get();
      Collider* other = (side == 0 ? t.b : t.a).Get();
      if (!self || !other) continue;
      Collision& collision = impl.collision;
      collision.collider = nullptr;
      collision.rigidbody = nullptr;
      collision.gameObject = nullptr;
      collision.relativeVelocity = Vector3{0, 0, 0};
      collision.contacts.clear();
      if (!t.trigger) {
        collision.collider = other;
        collision.rigidbody = other->AttachedRigidbody();
        collision.gameObject = &other->gameObject();
        // Points are stored with normals towards a, so side 0 takes them as they are and side 1
        // turns them round; a receiver thus gets normals pointing at its own side. Exit carries
        // neither points nor velocity.
        if (moment != Moment::Exit) {
          collision.relativeVelocity = side == 0 ? t.relativeVelocityA : -t.relativeVelocityA;
          collision.contacts.assign(t.pointsA.begin(), t.pointsA.end());
          if (side == 1)
            for (auto& p : collision.contacts) p.normal = -p.normal;
        }
      }
      gatherReceivers(*self, (side == 0 ? t.bodyA : t.bodyB).Get());
      // A moment may add components: the list is walked by index, as gathered.
      const size_t receiverCount = impl.receivers.size();
      for (size_t r = 0; r < receiverCount; ++r) {
        Component* c = impl.receivers[r].Get();
        // Looked at when its turn comes, because the receiver before it may have disabled or
        // destroyed it.
        if (!c || !c->IsActiveAndEnabled() || c->Destroyed()) continue;
        // A receiver may also have destroyed the other collider, which the calls below pass by
        // reference.
        if (!(side == 0 ? t.b : t.a).Get()) break;
        if (t.trigger) {
          if (moment == Moment::Enter) ContactMoments::TriggerEnter(*c, *other);
          if (moment == Moment::Stay) ContactMoments::TriggerStay(*c, *other);
          if (moment == Moment::Exit) ContactMoments::TriggerExit(*c, *other);
        } else {
          if (moment == Moment::Enter) ContactMoments::CollisionEnter(*c, collision);
          if (moment == Moment::Stay) ContactMoments::CollisionStay(*c, collision);
          if (moment == Moment::Exit) ContactMoments::CollisionExit(*c, collision);
        }
      }
    }
  };

  // Enter and Stay go out before Exit, so a body sliding from one floor tile to the next hears of
  // the new contact before it loses the old one.
  for (size_t i = 0; i < currentCount; ++i)
    send(current[i], among(before, beforeCount, current[i]) ? Moment::Stay : Moment::Enter);
  for (size_t i = 0; i < beforeCount; ++i)
    if (!among(current, currentCount, before[i])) send(before[i], Moment::Exit);
}

namespace {
// Gathers the hits of one ray. Triggers are filtered per object in needsCollision, but layers per
// hit, because the children of one compound can sit on objects with different layers.
struct RayCollector final : btCollisionWorld::RayResultCallback {
  uint32_t mask = kAllLayers;
  bool hitTriggers = true;
  struct Raw {
    btScalar fraction;
    btVector3 normal;
    Collider* collider;
    const btCollisionObject* object;
    int triangle;
  };
  std::vector<Raw> hits;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ObjectInfo* info = InfoOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return info && info->HasColliders() && (hitTriggers || !info->trigger);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const ObjectInfo* info = InfoOf(r.m_collisionObject);
    // Bullet uses this field for the triangle number in a mesh and for the child number in a
    // compound; without shape info it becomes -1. Raw keeps it as a triangle only for an object
    // made for a single collider.
    const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = info ? info->ColliderAt(index) : nullptr;
    if (!c) return m_closestHitFraction;
    const int layer = c->gameObject().layer;
    // A layer outside 0 to 31 has no bit in the mask and cannot be hit; testing the range first
    // also keeps the shift defined.
    if (layer < 0 || layer > 31 || !(mask & (1u << layer))) return m_closestHitFraction;
    const btVector3 normal =
        normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back(Raw{r.m_hitFraction, normal, c, r.m_collisionObject, info->single ? index : -1});
    m_collisionObject = r.m_collisionObject;
    return m_closestHitFraction;  // keep looking along the whole ray
  }
};
}  // namespace

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask,
                                                 QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> out;
  const float length = std::isfinite(maxDistance) ? std::min(maxDistance, kMaxRayLength) : kMaxRayLength;
  const float dirLength = glm::length(ray.direction);
  // Written as negations so that NaN in the direction ends here too. A zero direction or a
  // distance of 0 or less gives an empty result.
  if (!(length > 0) || !(dirLength > 0) || !std::isfinite(dirLength)) return out;
  SyncTransforms();
  const Vector3 direction = ray.direction / dirLength;
  const btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + direction * length);
  RayCollector collector;
  collector.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;  // exact on spheres
  collector.mask = layerMask;
  collector.hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                          (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
  impl_->world.rayTest(from, to, collector);

  std::stable_sort(collector.hits.begin(), collector.hits.end(),
                   [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
  std::vector<const Collider*> seen;
  for (const auto& raw : collector.hits) {
    // Hits are sorted nearest first, so the first one of a collider is kept; a mesh can give one
    // for each triangle the ray crosses.
    if (std::find(seen.begin(), seen.end(), raw.collider) != seen.end()) continue;
    seen.push_back(raw.collider);
    RaycastHit hit;
    hit.distance = raw.fraction * length;
    hit.point = ray.origin + direction * hit.distance;
    hit.normal = glm::normalize(FromBt(raw.normal));
    hit.collider = raw.collider;
    hit.rigidbody = raw.collider->AttachedRigidbody();
    Impl::ColliderRec* rec = impl_->Find(*raw.collider);
    if (raw.triangle >= 0 && rec && rec->triangles && rec->description.mesh) {
      const auto& mesh = *rec->description.mesh;
      const size_t base = static_cast<size_t>(raw.triangle) * 3;
      if (base + 2 < mesh.triangles.size()) {
        // The object's pose holds no scale, so the point is brought into its frame and compared
        // with vertices scaled as in BuildShape.
        const btVector3 local = raw.object->getWorldTransform().invXform(ToBt(hit.point));
        const Vector3 p = FromBt(local);
        const Vector3 a = mesh.positions[mesh.triangles[base]] * rec->scale;
        const Vector3 b = mesh.positions[mesh.triangles[base + 1]] * rec->scale;
        const Vector3 c = mesh.positions[mesh.triangles[base + 2]] * rec->scale;
        // Solves p = a + v * e0 + w * e1 by dot products. With e0 = (1, 0, 0), e1 = (0, 1, 0) and
        // e2 = (0.25, 0.5, 0) the result is v = 0.25, w = 0.5 and 0.25 left for a.
        const Vector3 e0 = b - a, e1 = c - a, e2 = p - a;
        const float d00 = glm::dot(e0, e0), d01 = glm::dot(e0, e1), d11 = glm::dot(e1, e1);
        const float d20 = glm::dot(e2, e0), d21 = glm::dot(e2, e1);
        const float denom = d00 * d11 - d01 * d01;
        // A triangle without area gives 0 here and leaves the barycentric coordinate at its
        // default.
        if (denom != 0) {
          const float v = (d11 * d20 - d01 * d21) / denom;
          const float w = (d00 * d21 - d01 * d20) / denom;
          hit.barycentricCoordinate = {1 - v - w, v, w};
        }
        hit.triangleIndex = raw.triangle;
        if (mesh.uvs.size() == mesh.positions.size()) {
          const Vector3& bc = hit.barycentricCoordinate;
          hit.textureCoord = mesh.uvs[mesh.triangles[base]] * bc.x + mesh.uvs[mesh.triangles[base + 1]] * bc.y +
                             mesh.uvs[mesh.triangles[base + 2]] * bc.z;
        }
      }
    }
    out.push_back(hit);
  }
  return out;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Ray& ray, float maxDistance, uint32_t layerMask,
                                                QueryTriggerInteraction triggers) {
  auto hits = RaycastAll(ray, maxDistance, layerMask, triggers);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

// Works from the last synced poses and does not sync by itself. A collider with its own object has
// its pose there; a child's is the body's pose times its place in the body. A child whose body was
// just taken apart is no longer listed and gets empty bounds. Bullet's corners become centre and
// half size: 1 to 3 on an axis gives 2 and 1.
Bounds PhysicsWorld::ColliderBounds(const Collider& collider) const {
  Impl::ColliderRec* rec = impl_->Find(collider);
  if (!rec || !rec->shape) return {};
  btTransform pose;
  if (rec->object) {
    pose = rec->object->getWorldTransform();
  } else if (Impl::BodyRec* body = impl_->Find(rec->attached)) {
    const auto it = std::find(body->children.begin(), body->children.end(), &collider);
    if (it == body->children.end()) return {};
    pose = body->body->getWorldTransform() * body->childPoses[static_cast<size_t>(it - body->children.begin())];
  } else {
    return {};
  }
  btVector3 lo, hi;
  rec->shape->getAabb(pose, lo, hi);
  return Bounds{FromBt((lo + hi) * btScalar(0.5)), FromBt((hi - lo) * btScalar(0.5))};
}

// Offers one world under two service types, PhysicsWorld and the narrower PhysicsMembership that
// colliders and bodies look for. Stepping and callbacks are hooked to separate phases, so contact
// callbacks are not called from inside Bullet's simulation.
PhysicsWorld& InstallPhysics(Player& player) {
  auto world = std::make_shared<PhysicsWorld>(player);
  PhysicsWorld& ref = player.services().Provide<PhysicsWorld>(world);
  player.services().Provide<PhysicsMembership>(world);  // what colliders and bodies join
  ref.stepHook_ = player.AddHook(FramePhase::PhysicsStep, [&ref, &player] { ref.Step(player.time().fixedDeltaTime); });
  ref.callbackHook_ = player.AddHook(FramePhase::AfterFixedStep, [&ref] { ref.DeliverCallbacks(); });
  // Whatever is already enabled joins now, in creation order.
  for (Rigidbody* body : player.FindObjectsOfType<Rigidbody>())
    if (body->IsActiveAndEnabled()) ref.Register(*body);
  for (Collider* collider : player.FindObjectsOfType<Collider>())
    if (collider->IsActiveAndEnabled()) ref.Register(*collider);
  return ref;
}

}  // namespace Terrace
