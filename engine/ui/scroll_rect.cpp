/*
 * Moves a content rectangle by its anchored position, from pointer drags and from a per-frame step
 * that coasts or springs back. OnBeginDrag records where the pointer and content started, OnDrag
 * places the content relative to that, and LateUpdate samples the drag speed into velocity_, which
 * it then uses once OnEndDrag has cleared dragging_. Limits come from OffsetFor, which compares
 * content and view bounds in the view's local space and returns the correction for a proposed
 * move. LateUpdate also reports changes of the normalized position.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/player.h"

namespace Terrace {

namespace {

// Damped stretch for a drag that overshoots by overStretching, with the same sign. It nears
// viewSize but doesn't reach it: an overshoot of 100 in a view of 100 gives (1 - 1 / 1.55) * 100,
// about 35.5.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  return (1 - 1 / (std::abs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

// Critically damped spring step, with e approximating exp(-x). From 0 towards 100 at rest, with
// smoothTime 0.1 and dt 0.02, x is 0.4, e about 0.67 and the result about 6.2. A step that would
// cross the target lands on it with zero velocity, so the content doesn't oscillate.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2 / smoothTime;
  const float x = omega * dt;
  const float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float output = target + (change + temp) * e;
  if ((target - current > 0) == (output > target)) {
    output = target;
    velocity = dt > 0 ? (output - target) / dt : 0;
  }
  return output;
}

UiRect Bounds(const Vector2* points, int count) {
  Vector2 lo = points[0], hi = points[0];
  for (int i = 1; i < count; ++i) lo = glm::min(lo, points[i]), hi = glm::max(hi, points[i]);
  return UiRect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

}  // namespace

RectTransform& ScrollRect::View() {
  if (RectTransform* v = viewport.Get()) return *v;
  return RectOf(gameObject());
}

UiRect ScrollRect::ViewBounds() { return View().Rect(); }

UiRect ScrollRect::ContentBounds() {
  RectTransform* c = content.Get();
  if (!c) return ViewBounds();
  // Goes through screen space, so the content need not be a direct child of the view. Taking all
  // four corners gives the enclosing box even when the content is rotated.
  const Matrix4 toView = glm::inverse(View().LocalToScreen()) * c->LocalToScreen();
  const UiRect r = c->Rect();
  const Vector2 corners[4] = {TransformPoint2(toView, {r.XMin(), r.YMin()}), TransformPoint2(toView, {r.XMin(), r.YMax()}),
                              TransformPoint2(toView, {r.XMax(), r.YMax()}), TransformPoint2(toView, {r.XMax(), r.YMin()})};
  return Bounds(corners, 4);
}

Vector2 ScrollRect::OffsetFor(Vector2 delta) {
  Vector2 offset{0, 0};
  if (movementType == ScrollMovement::Unrestricted || !content) return offset;
  const UiRect view = ViewBounds();
  UiRect cb = ContentBounds();
  const Vector2 pivot = content->pivot;
  // Content smaller than the view behaves as if it filled it, anchored at its pivot.
  for (int axis = 0; axis < 2; ++axis) {
    float& pos = axis == 0 ? cb.x : cb.y;
    float& size = axis == 0 ? cb.width : cb.height;
    const float viewSize = axis == 0 ? view.width : view.height;
    // For a view spanning 0..400 and content of 100 with pivot 1 resting at 300..400, the excess
    // of 300 moves pos to 0 and size to 400, so the offset is zero and short content rests at the
    // top.
    const float excess = viewSize - size;
    if (excess > 0) {
      pos -= excess * pivot[axis];
      size = viewSize;
    }
  }
  const bool enabled[2] = {horizontal, vertical};
  for (int axis = 0; axis < 2; ++axis) {
    if (!enabled[axis]) continue;
    // After the widening above, size is at least the view's, so a gap can open at one edge only.
    // Content at -600..400 in a view of 0..400 with delta -50 ends at 350 and gets an offset of
    // +50.
    const float lo = cb.Min()[axis] + delta[axis], hi = cb.Max()[axis] + delta[axis];
    if (lo > view.Min()[axis]) offset[axis] = view.Min()[axis] - lo;
    else if (hi < view.Max()[axis]) offset[axis] = view.Max()[axis] - hi;
  }
  return offset;
}

Vector2 ScrollRect::BoundsOffset() { return OffsetFor({0, 0}); }

void ScrollRect::SetContentPosition(Vector2 anchored) {
  RectTransform* c = content.Get();
  if (!c) return;
  const Vector2 now = c->AnchoredPosition();
  if (!horizontal) anchored.x = now.x;
  if (!vertical) anchored.y = now.y;
  if (anchored != now) c->SetAnchoredPosition(anchored);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = {0, 0}; }

void ScrollRect::OnBeginDrag(PointerEventData& data) {
  if (!IsActiveAndEnabled() || !content) return;
  pointerStart_ = View().ScreenToLocal(data.position);
  contentStart_ = content->AnchoredPosition();
  dragging_ = true;
  DragStarted.Raise();
}

void ScrollRect::OnDrag(PointerEventData& data) {
  if (!dragging_ || !IsActiveAndEnabled() || !content) return;
  const Vector2 local = View().ScreenToLocal(data.position);
  // Computed from the drag's start rather than added up per event, so damping applied to earlier
  // events doesn't accumulate.
  Vector2 position = contentStart_ + (local - pointerStart_);
  const Vector2 offset = OffsetFor(position - content->AnchoredPosition());
  position += offset;
  if (movementType == ScrollMovement::Elastic) {
    const UiRect view = ViewBounds();
    // position now sits at the limit; this puts back a damped part of the overshoot. Dragging 100
    // past the top of a view 400 high shows about 48.
    if (offset.x != 0) position.x -= RubberDelta(offset.x, view.width);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, view.height);
  }
  SetContentPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
  if (!dragging_) return;
  // Cleared before the event, so handlers see Dragging() as false while the content is still
  // stretched.
  dragging_ = false;
  DragEnded.Raise();
}

void ScrollRect::OnDisable() {
  // A drag cut off here raises no DragEnded, since OnEndDrag returns early once the flag is clear.
  dragging_ = false;
  velocity_ = {0, 0};
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.Get();
  if (!c) return;
  const float dt = time().unscaledDeltaTime;
  const Vector2 offset = BoundsOffset();
  if (!dragging_ && dt > 0 && (offset != Vector2{0, 0} || velocity_ != Vector2{0, 0})) {
    Vector2 position = c->AnchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      if (movementType == ScrollMovement::Elastic && offset[axis] != 0) {
        float speed = velocity_[axis];
        position[axis] = SmoothDamp(position[axis], position[axis] + offset[axis], speed, elasticity, dt);
        if (std::abs(speed) < 1) speed = 0;
        velocity_[axis] = speed;
      } else if (inertia) {
        // Raising the rate to dt makes the decay independent of frame rate: at 0.135, a speed of
        // 1000 falls to 135 after one second, however many frames that takes.
        velocity_[axis] *= std::pow(decelerationRate, dt);
        if (std::abs(velocity_[axis]) < 1) velocity_[axis] = 0;
        position[axis] += velocity_[axis] * dt;
      } else {
        velocity_[axis] = 0;
      }
    }
    if (movementType == ScrollMovement::Clamped) position += OffsetFor(position - c->AnchoredPosition());
    SetContentPosition(position);
  }
  if (dragging_ && inertia && dt > 0) {
    const Vector2 fresh = (c->AnchoredPosition() - previousPosition_) / dt;
    // Blends in the newest speed to smooth out uneven pointer events: at dt 0.02 a fifth of the
    // difference is taken, and from dt 0.1 upwards the whole of it.
    velocity_ += (fresh - velocity_) * std::min(1.0f, dt * 10);
  }
  // Stored on frames without a drag too, so the first sample of a drag covers one frame's
  // movement.
  previousPosition_ = c->AnchoredPosition();
  const Vector2 normalized = NormalizedPosition();
  if (normalized != lastNotified_) {
    lastNotified_ = normalized;
    OnValueChanged.Raise(normalized);
  }
}

Vector2 ScrollRect::NormalizedPosition() {
  const UiRect view = ViewBounds(), cb = ContentBounds();
  Vector2 out{0, 0};
  for (int axis = 0; axis < 2; ++axis) {
    const float hidden = cb.Size()[axis] - view.Size()[axis];
    if (hidden <= 0) out[axis] = view.Min()[axis] > cb.Min()[axis] ? 1.0f : 0.0f;
    else out[axis] = (view.Min()[axis] - cb.Min()[axis]) / hidden;
  }
  return out;
}

void ScrollRect::SetNormalizedPosition(Vector2 value) {
  RectTransform* c = content.Get();
  if (!c) return;
  const UiRect view = ViewBounds(), cb = ContentBounds();
  Vector2 anchored = c->AnchoredPosition();
  for (int axis = 0; axis < 2; ++axis) {
    const float hidden = cb.Size()[axis] - view.Size()[axis];
    if (hidden <= 0) continue;
    // For 0.25 with 600 hidden and the view's bottom at 0, the content's bottom must be at -150.
    // This writes the position directly, so an axis switched off for dragging moves too.
    const float wantMin = view.Min()[axis] - std::clamp(value[axis], 0.0f, 1.0f) * hidden;
    anchored[axis] += wantMin - cb.Min()[axis];
  }
  c->SetAnchoredPosition(anchored);
  velocity_ = {0, 0};
}

void ScrollRect::SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({NormalizedPosition().x, y}); }

}  // namespace Terrace
