/*
 * Computes an area's corners on screen, tests two such quads for overlap and delivers the phases
 * to events and handlers. While enabled, an area is registered with the player's UiSystem, which
 * decides when to call Overlaps and Notify. Working in screen pixels lets areas under different
 * parents, rotations and scales be compared.
 */
#include "engine/ui/ui_trigger_area.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace Terrace {

namespace {

// Separating axis test for two convex quads.
bool Separated(const Vector2 (&a)[4], const Vector2 (&b)[4]) {
  // Projects both quads on the normal of each edge of a; a gap on one normal proves them apart.
  // For squares spanning x 0 to 2 and 3 to 5, the normal (-2, 0) gives -4 to 0 against -10 to -6,
  // a gap.
  for (int i = 0; i < 4; ++i) {
    const Vector2 edge = a[(i + 1) % 4] - a[i];
    const Vector2 axis{-edge.y, edge.x};
    if (axis.x == 0 && axis.y == 0) continue;
    float amin = 1e30f, amax = -1e30f, bmin = 1e30f, bmax = -1e30f;
    for (int k = 0; k < 4; ++k) {
      const float pa = glm::dot(a[k], axis), pb = glm::dot(b[k], axis);
      amin = std::min(amin, pa), amax = std::max(amax, pa);
      bmin = std::min(bmin, pb), bmax = std::max(bmax, pb);
    }
    // The comparison is strict, so quads that just touch count as overlapping.
    if (amax < bmin || bmax < amin) return true;
  }
  return false;
}

}  // namespace

void UiTriggerArea::ScreenQuad(Vector2 (&corners)[4]) const {
  const RectTransform& rect = RectOf(gameObject());
  const UiRect r = rect.Rect();
  // Both components must be positive; a size of (50, 0) falls back to the whole rectangle.
  const Vector2 s = (size.x > 0 && size.y > 0) ? size : r.Size();
  const Vector2 c = r.Center() + offset;
  const Matrix4 m = rect.LocalToScreen();
  corners[0] = TransformPoint2(m, c + Vector2{-s.x, -s.y} * 0.5f);
  corners[1] = TransformPoint2(m, c + Vector2{-s.x, s.y} * 0.5f);
  corners[2] = TransformPoint2(m, c + Vector2{s.x, s.y} * 0.5f);
  corners[3] = TransformPoint2(m, c + Vector2{s.x, -s.y} * 0.5f);
}

bool UiTriggerArea::Overlaps(const UiTriggerArea& other) const {
  Vector2 a[4], b[4];
  ScreenQuad(a);
  other.ScreenQuad(b);
  // Each call tries the normals of its first quad only, so both orders are needed.
  return !Separated(a, b) && !Separated(b, a);
}

void UiTriggerArea::Notify(Phase phase, UiTriggerArea& other) {
  // The loop below tests self before calling gameObject(), which must not be reached on an area
  // that a handler has destroyed.
  Weak<UiTriggerArea> self(this), them(&other);
  const Event<UiTriggerArea&>& e = phase == Phase::Enter ? TriggerEnter : phase == Phase::Stay ? TriggerStay : TriggerExit;
  e.Raise(other);
  // Handlers may destroy either side; the components list is walked by index.
  for (size_t i = 0; self && them && i < gameObject().Components().size(); ++i) {
    Component* c = gameObject().Components()[i].get();
    auto* h = dynamic_cast<UiTriggerHandler*>(c);
    if (!h || c->Destroyed() || !c->IsActiveAndEnabled()) continue;
    if (phase == Phase::Enter) h->OnUiTriggerEnter(other);
    else if (phase == Phase::Stay) h->OnUiTriggerStay(other);
    else h->OnUiTriggerExit(other);
  }
}

void UiTriggerArea::OnEnable() {
  RectOf(gameObject());
  UiSystem::Of(player()).Add(*this);
}

void UiTriggerArea::OnDisable() { UiSystem::Of(player()).Remove(*this); }

}  // namespace Terrace
