// A scroll view: drags move a content rectangle inside a viewport (the view's own
// rectangle unless one is set), vertically and/or horizontally; after release the content
// coasts (inertia) and, past its ends, springs back (elastic) or is stopped (clamped).
// The normalized position is 0..1 per axis (0 = bottom / left). A component on the view
// object; put a RectMask on the viewport to clip the content.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/rect_transform.h"

namespace Terrace {

enum class ScrollMovement { Unrestricted, Elastic, Clamped };

class ScrollRect : public Component,
                   public InitializePotentialDragHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler {
 public:
  Weak<RectTransform> content;
  Weak<RectTransform> viewport;  // empty: this object's rectangle
  bool horizontal = false;
  bool vertical = true;
  ScrollMovement movementType = ScrollMovement::Elastic;
  float elasticity = 0.1f;        // seconds to spring back, roughly
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second

  Event<Vector2> OnValueChanged;  // normalized position
  Event<> DragStarted;
  Event<> DragEnded;

  Vector2 NormalizedPosition();
  void SetNormalizedPosition(Vector2 position);
  float VerticalNormalizedPosition() { return NormalizedPosition().y; }
  void SetVerticalNormalizedPosition(float y);
  Vector2 Velocity() const { return velocity_; }
  void StopMovement() { velocity_ = {0, 0}; }
  bool Dragging() const { return dragging_; }

  // How far the content must move to be back inside its limits, viewport units (zero when
  // inside). Positive y: pulled down past the top; negative y: pulled up past the bottom.
  Vector2 BoundsOffset();
  // The content's bounds and the viewport's, in the viewport's local space.
  UiRect ContentBounds();
  UiRect ViewBounds();

  void OnInitializePotentialDrag(PointerEventData& data) override;
  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;

 protected:
  void OnDisable() override;
  void LateUpdate() override;

 private:
  RectTransform& View();
  void SetContentPosition(Vector2 anchored);
  Vector2 OffsetFor(Vector2 delta);

  bool dragging_ = false;
  Vector2 pointerStart_{0, 0};   // viewport local
  Vector2 contentStart_{0, 0};   // anchored position
  Vector2 velocity_{0, 0};       // units per second
  Vector2 previousPosition_{0, 0};
  Vector2 lastNotified_{-1, -1};
};

}  // namespace Terrace
