/*
 * Keeps the object tree and turns local position, rotation and scale into world values on demand.
 * Setters write local values and call MarkMoved, which flags the whole subtree; readers go through
 * UpdateWorld, which recomputes from the nearest up-to-date ancestor down. This rests on one rule:
 * below a stale transform everything is stale, so marking can stop early. Any direct write to a
 * local value must therefore be followed by MarkMoved.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <cassert>

#include <glm/gtc/matrix_transform.hpp>

namespace Terrace {

void Transform::SetParent(Transform* parent, WorldPositionStays stays) {
  if (parent == parent_) return;
  assert(parent != this && (!parent || !parent->IsChildOf(*this)) && "a parent cycle");
  // World values and the active state are read before detaching, as they depend on the old parent.
  const Vector3 worldPos = Position();
  const Quaternion worldRot = Rotation();
  const Vector3 worldScale = LossyScale();
  const bool wasActive = host_->HostActiveInHierarchy();
  Detach();
  host_->HostHierarchyMoved();
  // Detach returns early for a root, so the change is counted here as well. A move between two
  // parents counts twice: compare versions only for equality.
  ++parentVersion_;
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (stays == WorldPositionStays::Yes) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    const Vector3 ps = parent_ ? parent_->LossyScale() : Vector3{1, 1, 1};
    // World scale 6 under a parent scale of 2 gives local 3. A parent scale of 0 cannot be divided
    // out, so the world value is kept as local.
    auto safe = [](float w, float p) { return p == 0 ? w : w / p; };
    localScale_ = {safe(worldScale.x, ps.x), safe(worldScale.y, ps.y), safe(worldScale.z, ps.z)};
  }
  worldDirty_ = false;  // so that the whole subtree is marked again below
  MarkMoved();
  host_->HostHierarchyChanged(wasActive);
}

// Local values stay as they are, so the world pose shifts unless the caller restores it, as
// SetParent does.
void Transform::Detach() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
  ++parentVersion_;
  host_->HostHierarchyMoved();
  worldDirty_ = false;
  MarkMoved();
}

// Each name is matched against direct children only: "Panel/Title" looks for Title directly under
// a child named Panel.
Transform* Transform::Find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (Transform* child : children_) {
    if (child->host_->HostName() != head) continue;
    if (slash == std::string_view::npos) return child;
    // If this branch lacks the rest of the path, the search goes on with later siblings of the
    // same name.
    if (Transform* found = child->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

Transform& Transform::Root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  const auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  // The index refers to the list without this transform: moving A to 2 in A, B, C gives B, C, A.
  // SetAsLastSibling passes 3 here, which is clamped to 2.
  index = std::clamp(index, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + index, this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(parent_ ? static_cast<int>(parent_->children_.size()) : 0); }

void Transform::MarkMoved() {
  // Counted even when already stale, so two moves without a read between them raise the version
  // twice but walk the subtree once.
  ++version_;
  if (worldDirty_) return;  // its descendants are marked already
  worldDirty_ = true;
  for (Transform* child : children_) child->MarkMoved();
}

void Transform::UpdateWorld() const {
  if (!worldDirty_) return;
  // Applied to a point from right to left: scale, then rotation, then translation.
  const Matrix4 local = glm::translate(Matrix4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                        glm::scale(Matrix4(1.0f), localScale_);
  if (parent_) {
    // The parent comes first; clearing the flag here under a stale parent would break the marking
    // rule.
    parent_->UpdateWorld();
    worldMatrix_ = parent_->worldMatrix_ * local;
    // Normalized so that rounding errors do not build up down a deep chain.
    worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
    // A product per axis, which leaves out the shear that a rotated child gets under uneven scale;
    // the matrix includes it.
    lossyScale_ = parent_->lossyScale_ * localScale_;
  } else {
    worldMatrix_ = local;
    worldRotation_ = localRotation_;
    lossyScale_ = localScale_;
  }
  worldDirty_ = false;
}

Matrix4 Transform::LocalToWorldMatrix() const {
  UpdateWorld();
  return worldMatrix_;
}

Matrix4 Transform::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

Vector3 Transform::Position() const {
  // Needs only the parent's matrix, so this transform's own may stay stale.
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(const Vector3& world) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
  MarkMoved();
}

Quaternion Transform::Rotation() const {
  UpdateWorld();
  return worldRotation_;
}

void Transform::SetRotation(const Quaternion& world) {
  // With the parent turned 90 degrees about an axis, a world turn of 120 about it becomes a local
  // 30.
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->Rotation()) * world : world);
  MarkMoved();
}

Vector3 Transform::LossyScale() const {
  UpdateWorld();
  return lossyScale_;
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
  return Vector3(LocalToWorldMatrix() * Vector4(local, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  return Vector3(WorldToLocalMatrix() * Vector4(world, 1.0f));
}

Vector3 Transform::InverseTransformDirection(const Vector3& world) const {
  return glm::inverse(Rotation()) * world;
}

Vector3 Transform::TransformVector(const Vector3& local) const {
  // The zero fourth component drops the translation.
  return Vector3(LocalToWorldMatrix() * Vector4(local, 0.0f));
}

void Transform::LookAt(const Vector3& worldTarget, const Vector3& worldUp) {
  const Vector3 dir = worldTarget - Position();
  // Too close to give a direction, so the rotation is kept.
  if (glm::length(dir) < 1e-6f) return;
  SetRotation(Math::LookRotation(dir, worldUp));
}

void Transform::Translate(const Vector3& delta, Space space) {
  // Scale is left out, so a step of 1 along the own axes covers 1 world unit under any parent
  // scale.
  const Vector3 worldDelta = space == Space::Self ? TransformDirection(delta) : delta;
  SetPosition(Position() + worldDelta);
}

void Transform::Rotate(const Vector3& eulerDegrees, Space space) {
  const Quaternion r = Math::Euler(eulerDegrees);
  if (space == Space::Self) {
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    SetLocalRotation(localRotation_ * r);
  } else {
    SetRotation(r * Rotation());
  }
}

// The object orbits and turns with the orbit: from (1,0,0), 180 degrees about the vertical axis
// through the origin leads to (-1,0,0), facing the opposite way.
void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
  const Quaternion r = Math::AngleAxis(degrees, axis);
  SetPosition(point + r * (Position() - point));
  SetRotation(r * Rotation());
}

}  // namespace Terrace
