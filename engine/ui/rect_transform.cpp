/*
 * Computes rectangles and screen matrices on demand, from the UI root downwards. The getters go
 * through Refresh, which runs the driver, refreshes the parent, and calls Recompute only if the
 * recorded inputs differ. Recompute also reconciles the anchored position with the Transform, so a
 * const getter can move the Transform. A parent's stamp_ tells its children that its geometry
 * changed. The setters write the public fields directly and rely on the next Refresh to notice.
 */
#include "engine/ui/rect_transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/core/player.h"

namespace Terrace {

RectTransform* RectTransform::ParentRect() const {
  const Transform& t = transform();
  const Transform* parent = t.Parent();
  if (!parent) return nullptr;
  const GameObject& o = parent->gameObject();
  // The key is compared rather than the cached pointer, since nullptr is a valid cached answer for
  // a parent without a rectangle.
  if (parent != lookedUpParent_ || t.ParentVersion() != lookedUpParentVersion_ ||
      o.ComponentsVersion() != lookedUpComponentsVersion_) {
    lookedUpParent_ = parent;
    lookedUpParentVersion_ = t.ParentVersion();
    lookedUpComponentsVersion_ = o.ComponentsVersion();
    parentRect_ = o.GetComponent<RectTransform>();
  }
  return parentRect_;
}

void RectTransform::Refresh() const {
  // A driver may read this same rectangle while setting it, which enters Refresh again; the flag
  // stops that from recursing endlessly.
  if (driver_ && !driving_) {
    driving_ = true;
    driver_->DriveRect(const_cast<RectTransform&>(*this));
    driving_ = false;
  }
  const RectTransform* parent = ParentRect();
  // Must come before the inputs are gathered: the parent's stamp is current only after its own
  // refresh.
  if (parent) parent->Refresh();
  const Inputs now{anchorMin, anchorMax, pivot, sizeDelta, parent, parent ? parent->stamp_ : 0,
                   transform().Version()};
  if (computed_ && now == inputs_) return;
  Recompute(parent);
}

void RectTransform::Recompute(const RectTransform* parent) const {
  // In a parent 400 wide, anchors 0 to 1 with sizeDelta -20 give a width of 380, starting at x
  // -190 for a centred pivot. Without a parent the size is sizeDelta alone.
  const Vector2 parentSize = parent ? parent->rect_.Size() : Vector2{0, 0};
  const Vector2 size = parentSize * (anchorMax - anchorMin) + sizeDelta;
  const UiRect rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};

  Transform& t = transform();
  // A move is measured against the reference of the last placing, not the new one. With reference
  // 100 and anchored 20 the Transform was put at 120; a tween to 150 makes the anchored position
  // 50, which then carries over to a new reference.
  const Vector3 local = t.LocalPosition();
  const Vector2 at{local.x, local.y};
  // Someone moved the Transform since we last placed it: that move is the new position.
  if (at != writtenLocal_) anchoredPosition_ = at - referenceUsed_;
  Vector2 reference{0, 0};
  if (parent) {
    const UiRect& p = parent->rect_;
    const Vector2 lo = p.Min() + anchorMin * p.Size();
    const Vector2 hi = p.Min() + anchorMax * p.Size();
    reference = lo + (hi - lo) * pivot;
  }
  const Vector2 want = reference + anchoredPosition_;
  // Writing only on a difference avoids needless Transform changes; z is left as it was.
  if (want != at) t.SetLocalPosition({want.x, want.y, local.z});
  writtenLocal_ = want;
  referenceUsed_ = reference;

  const Matrix4 localMatrix = glm::translate(Matrix4(1.0f), t.LocalPosition()) * glm::mat4_cast(t.LocalRotation()) *
                              glm::scale(Matrix4(1.0f), t.LocalScale());
  const Matrix4 toScreen = parent ? parent->toScreen_ * localMatrix : localMatrix;
  // Below, only a change of what they see makes the children compute again.
  if (!computed_ || !(rect == rect_) || toScreen != toScreen_) ++stamp_;
  // Stored after the comparison above, which needs the old values.
  rect_ = rect;
  local_ = localMatrix;
  toScreen_ = toScreen;
  computed_ = true;
  // The version is read again because placing the Transform may have changed it; the earlier one
  // would force another recompute.
  inputs_ = Inputs{anchorMin, anchorMax, pivot, sizeDelta, parent, parent ? parent->stamp_ : 0, t.Version()};
}

UiRect RectTransform::Rect() const {
  Refresh();
  return rect_;
}

Vector2 RectTransform::AnchoredPosition() const {
  Refresh();
  return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(Vector2 position) {
  // Takes in any pending Transform move first. Otherwise Recompute would find that move later and
  // overwrite the new position with it.
  Refresh();
  if (position == anchoredPosition_) return;
  anchoredPosition_ = position;
  computed_ = false;  // places the Transform again
  Refresh();
}

Vector2 RectTransform::OffsetMin() const { return AnchoredPosition() - sizeDelta * pivot; }
Vector2 RectTransform::OffsetMax() const { return AnchoredPosition() + sizeDelta * (Vector2{1, 1} - pivot); }

void RectTransform::SetOffsetMin(Vector2 offset) {
  // The upper right corner stays put. At size 100, centred pivot and anchored 0, moving the
  // minimum from -50 to -30 gives size 80 and anchored 10, so the maximum is still 50.
  const Vector2 change = offset - OffsetMin();
  const Vector2 anchored = AnchoredPosition();
  sizeDelta -= change;
  SetAnchoredPosition(anchored + change * (Vector2{1, 1} - pivot));
}

void RectTransform::SetOffsetMax(Vector2 offset) {
  const Vector2 change = offset - OffsetMax();
  const Vector2 anchored = AnchoredPosition();
  sizeDelta += change;
  // The pivot shifts by its share of the growth, so the lower left corner stays put.
  SetAnchoredPosition(anchored + change * pivot);
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  sizeDelta = {-(left + right), -(bottom + top)};
  // Insets of 10 left and 30 right with a centred pivot give sizeDelta -40 and anchored -10.
  SetAnchoredPosition(Vector2{left, bottom} + sizeDelta * pivot);
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
  Vector2 parentSize{0, 0};
  if (RectTransform* parent = ParentRect()) parentSize = parent->Rect().Size();
  const int i = axis == RectAxis::Horizontal ? 0 : 1;
  // Takes off the part the anchors already span: for size 300 in a parent of 400 with anchors 0.25
  // to 0.75, sizeDelta becomes 100.
  sizeDelta[i] = size - parentSize[i] * (anchorMax[i] - anchorMin[i]);
}

Matrix4 RectTransform::LocalMatrix() const {
  Refresh();
  return local_;
}

Matrix4 RectTransform::LocalToScreen() const {
  Refresh();
  return toScreen_;
}

void RectTransform::ScreenCorners(Vector2 (&corners)[4]) const {
  Refresh();
  const Matrix4& m = toScreen_;
  const UiRect& r = rect_;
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
  // Undoes TransformPoint2: remove the translation, then apply the inverse 2 x 2 part. With scale
  // 2 and translation (100, 50), the point (120, 70) maps to (10, 10).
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
  // Without a slash the length is npos, so the whole name is searched.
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
  // The average of the corners is the centre wherever the pivot lies, and under rotation too.
  return (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
}

}  // namespace Terrace
