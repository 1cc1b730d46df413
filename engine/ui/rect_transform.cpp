#include "engine/ui/rect_transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/core/player.h"

namespace Terrace {

RectTransform* RectTransform::ParentRect() const {
  Transform* parent = transform().Parent();
  return parent ? parent->gameObject().GetComponent<RectTransform>() : nullptr;
}

UiRect RectTransform::Rect() const {
  if (driver_ && !driving_) {
    driving_ = true;
    driver_->DriveRect(const_cast<RectTransform&>(*this));
    driving_ = false;
  }
  Vector2 parentSize{0, 0};
  if (RectTransform* parent = ParentRect()) parentSize = parent->Rect().Size();
  const Vector2 size = parentSize * (anchorMax - anchorMin) + sizeDelta;
  return UiRect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Vector2 RectTransform::AnchorReference() const {
  RectTransform* parent = ParentRect();
  if (!parent) return {0, 0};
  const UiRect p = parent->Rect();
  const Vector2 lo = p.Min() + anchorMin * p.Size();
  const Vector2 hi = p.Min() + anchorMax * p.Size();
  return lo + (hi - lo) * pivot;
}

void RectTransform::Sync() const {
  if (driver_ && !driving_) {
    driving_ = true;
    driver_->DriveRect(const_cast<RectTransform&>(*this));
    driving_ = false;
  }
  Transform& t = transform();
  const Vector3 local = t.LocalPosition();
  const Vector2 now{local.x, local.y};
  // Someone moved the Transform since we last placed it: that move is the new position.
  if (now != writtenLocal_) anchoredPosition_ = now - referenceUsed_;
  const Vector2 reference = AnchorReference();
  const Vector2 want = reference + anchoredPosition_;
  if (want != now) t.SetLocalPosition({want.x, want.y, local.z});
  writtenLocal_ = want;
  referenceUsed_ = reference;
}

Vector2 RectTransform::AnchoredPosition() const {
  Sync();
  return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(Vector2 position) {
  Sync();
  anchoredPosition_ = position;
  Sync();
}

Vector2 RectTransform::OffsetMin() const { return AnchoredPosition() - sizeDelta * pivot; }
Vector2 RectTransform::OffsetMax() const { return AnchoredPosition() + sizeDelta * (Vector2{1, 1} - pivot); }

void RectTransform::SetOffsetMin(Vector2 offset) {
  const Vector2 change = offset - OffsetMin();
  const Vector2 anchored = AnchoredPosition();
  sizeDelta -= change;
  SetAnchoredPosition(anchored + change * (Vector2{1, 1} - pivot));
}

void RectTransform::SetOffsetMax(Vector2 offset) {
  const Vector2 change = offset - OffsetMax();
  const Vector2 anchored = AnchoredPosition();
  sizeDelta += change;
  SetAnchoredPosition(anchored + change * pivot);
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  sizeDelta = {-(left + right), -(bottom + top)};
  SetAnchoredPosition(Vector2{left, bottom} + sizeDelta * pivot);
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
  Vector2 parentSize{0, 0};
  if (RectTransform* parent = ParentRect()) parentSize = parent->Rect().Size();
  const int i = axis == RectAxis::Horizontal ? 0 : 1;
  sizeDelta[i] = size - parentSize[i] * (anchorMax[i] - anchorMin[i]);
}

Matrix4 RectTransform::LocalMatrix() const {
  Sync();
  const Transform& t = transform();
  return glm::translate(Matrix4(1.0f), t.LocalPosition()) * glm::mat4_cast(t.LocalRotation()) *
         glm::scale(Matrix4(1.0f), t.LocalScale());
}

Matrix4 RectTransform::LocalToScreen() const {
  if (RectTransform* parent = ParentRect()) return parent->LocalToScreen() * LocalMatrix();
  return LocalMatrix();
}

void RectTransform::ScreenCorners(Vector2 (&corners)[4]) const {
  const Matrix4 m = LocalToScreen();
  const UiRect r = Rect();
  corners[0] = TransformPoint2(m, {r.XMin(), r.YMin()});
  corners[1] = TransformPoint2(m, {r.XMin(), r.YMax()});
  corners[2] = TransformPoint2(m, {r.XMax(), r.YMax()});
  corners[3] = TransformPoint2(m, {r.XMax(), r.YMin()});
}

Vector2 RectTransform::ScreenToLocal(Vector2 p) const {
  const Matrix4 m = LocalToScreen();
  // The 2D affine part: the view looks along z, so depth does not matter.
  const float a = m[0][0], b = m[1][0], c = m[0][1], d = m[1][1];
  const float det = a * d - b * c;
  if (std::abs(det) < 1e-12f) return {1e30f, 1e30f};  // collapsed: nothing is inside
  const Vector2 q = p - Vector2{m[3][0], m[3][1]};
  return {(d * q.x - b * q.y) / det, (-c * q.x + a * q.y) / det};
}

RectTransform& RectOf(GameObject& object) {
  if (auto* r = object.GetComponent<RectTransform>()) return *r;
  return object.AddComponent<RectTransform>();
}

std::optional<Vector2> LocateUiObject(Player& player, std::string_view name) {
  // "card3/winner": the first active object of the first name, then down its children.
  const auto slash = name.find('/');
  GameObject* object = player.Find(name.substr(0, slash));
  if (object && slash != std::string_view::npos) {
    Transform* below = object->transform().Find(name.substr(slash + 1));
    object = below && below->gameObject().ActiveInHierarchy() ? &below->gameObject() : nullptr;
  }
  if (!object) return std::nullopt;
  auto* rect = object->GetComponent<RectTransform>();
  if (!rect) return std::nullopt;
  Vector2 corners[4];
  rect->ScreenCorners(corners);
  return (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
}

}  // namespace Terrace
