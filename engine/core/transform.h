// An object's place in the hierarchy and in space: local position, rotation and scale
// relative to the parent, world values derived on demand. Owned by its GameObject; the
// parent/children links are the object tree (changed only through SetParent).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object_host.h"

namespace Terrace {

class GameObject;

enum class WorldPositionStays { No, Yes };

class Transform {
 public:
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *gameObject_; }

  // Hierarchy
  Transform* Parent() const { return parent_; }
  void SetParent(Transform* parent, WorldPositionStays stays = WorldPositionStays::Yes);
  int ChildCount() const { return static_cast<int>(children_.size()); }
  Transform& GetChild(int index) const { return *children_.at(static_cast<size_t>(index)); }
  const std::vector<Transform*>& Children() const { return children_; }
  // A descendant by name, or by a path of names such as "Panel/Title".
  Transform* Find(std::string_view path) const;
  Transform& Root();
  bool IsChildOf(const Transform& ancestor) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling() { SetSiblingIndex(0); }

  // Local values
  const Vector3& LocalPosition() const { return localPosition_; }
  void SetLocalPosition(const Vector3& p) {
    if (p == localPosition_) return;
    localPosition_ = p;
    MarkMoved();
  }
  const Quaternion& LocalRotation() const { return localRotation_; }
  void SetLocalRotation(const Quaternion& q) {
    const Quaternion n = glm::normalize(q);
    if (n == localRotation_) return;
    localRotation_ = n;
    MarkMoved();
  }
  const Vector3& LocalScale() const { return localScale_; }
  void SetLocalScale(const Vector3& s) {
    if (s == localScale_) return;
    localScale_ = s;
    MarkMoved();
  }
  // Changes whenever the local position, rotation or scale or the parent changes (and, at
  // times, when only an ancestor moved), so that what is derived from them can be kept.
  uint32_t Version() const { return version_; }
  // Changes whenever the parent changes.
  uint32_t ParentVersion() const { return parentVersion_; }

  Vector3 LocalEulerAngles() const { return Math::EulerAngles(localRotation_); }
  void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Math::Euler(degrees)); }

  // World values
  Vector3 Position() const;
  void SetPosition(const Vector3& world);
  Quaternion Rotation() const;
  void SetRotation(const Quaternion& world);
  Vector3 EulerAngles() const { return Math::EulerAngles(Rotation()); }
  void SetEulerAngles(const Vector3& degrees) { SetRotation(Math::Euler(degrees)); }
  Vector3 LossyScale() const;
  Vector3 Forward() const { return Rotation() * Math::Forward; }
  Vector3 Up() const { return Rotation() * Math::Up; }
  Vector3 Right() const { return Rotation() * Math::Right; }

  Matrix4 LocalToWorldMatrix() const;
  Matrix4 WorldToLocalMatrix() const;

  // Points include scale and position; directions only rotation; vectors rotation and scale.
  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;
  Vector3 TransformDirection(const Vector3& local) const { return Rotation() * local; }
  Vector3 InverseTransformDirection(const Vector3& world) const;
  Vector3 TransformVector(const Vector3& local) const;

  // Turns so that forward points at the target (world space).
  void LookAt(const Vector3& worldTarget, const Vector3& worldUp = Math::Up);
  void LookAt(const Transform& target, const Vector3& worldUp = Math::Up) { LookAt(target.Position(), worldUp); }
  enum class Space { Self, World };
  void Translate(const Vector3& delta, Space space = Space::Self);
  void Rotate(const Vector3& eulerDegrees, Space space = Space::Self);
  void RotateAround(const Vector3& point, const Vector3& axis, float degrees);

 private:
  friend class GameObject;
  friend class Player;
  // Made by its object, which it reaches through the object's door.
  Transform(GameObject& owner, ObjectHost& host) : gameObject_(&owner), host_(&host) {}
  void Detach();
  // The world matrix of this transform and of everything below it is out of date.
  void MarkMoved();
  // The world matrix, rotation and scale from the parent's, when a change made them stale.
  void UpdateWorld() const;

  GameObject* gameObject_;
  ObjectHost* host_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_{0, 0, 0};
  Quaternion localRotation_{1, 0, 0, 0};
  Vector3 localScale_{1, 1, 1};
  // The world matrix, rotation and scale, computed when first asked for after a change
  // here or above (the physics step asks for every collider's pose each fixed step).
  mutable Matrix4 worldMatrix_{1.0f};
  mutable Quaternion worldRotation_{1, 0, 0, 0};
  mutable Vector3 lossyScale_{1, 1, 1};
  mutable bool worldDirty_ = true;  // when set here, it is set on every descendant too
  uint32_t version_ = 0;
  uint32_t parentVersion_ = 0;
};

}  // namespace Terrace
