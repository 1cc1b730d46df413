// The base of everything a canvas draws (Image, RawImage, Text): a colour, whether the
// pointer can hit it, and the tint a selectable's colour transition applies on top.
// Subclasses add their geometry in Draw. A component on an object with a RectTransform
// (added when missing).
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/ui_draw_context.h"

namespace Terrace {

class RectTransform;

class Graphic : public Component {
 public:
  static constexpr uint32_t kComponentKind = ComponentKinds::kUiGraphic;
  using ComponentKindOwner = Graphic;

  Vector4 color{1, 1, 1, 1};  // straight RGBA, 0..1
  bool raycastTarget = true;   // the pointer stops here (and reaches handlers above)

  RectTransform& rectTransform() const;

  // Set by a selectable's colour transition; multiplies `color`.
  Vector4 Tint() const { return tint_; }
  void SetTint(Vector4 tint) { tint_ = tint; }
  // Colour, tint applied; the context multiplies in the groups' alpha.
  Vector4 FinalColor() const { return color * tint_; }

  // Adds this graphic's geometry (called by the canvas, in hierarchy order).
  virtual void Draw(UiDrawContext& context) = 0;
  // Whether a point in local space hits the graphic; the rectangle by default.
  virtual bool HitTest(Vector2 localPoint) const;

 protected:
  void Awake() override;

 private:
  Vector4 tint_{1, 1, 1, 1};
};

}  // namespace Terrace
