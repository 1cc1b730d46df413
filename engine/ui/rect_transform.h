// A rectangle in the UI hierarchy: anchors on the parent's rectangle, a pivot, a size delta
// and an anchored position (the pivot's offset from the anchor point). The object's
// Transform keeps the local position, rotation and scale; the anchored position is stored
// here and written into the Transform whenever the parent's rectangle moves, so code that
// moves the Transform (tweens) moves the rectangle too. The rectangle and the matrix to the
// screen are kept and computed again only when something they come from changed (this
// rectangle's fields, its Transform, its parent's rectangle, the parent itself): every
// use checks the chain up to the root, so they are never stale, and an unchanged UI costs
// a comparison per level instead of the matrices. Units are canvas units (reference pixels).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace Terrace {

class Player;
class RectTransform;

// A rectangle: position of the lower-left corner and size.
struct UiRect {
  float x = 0, y = 0, width = 0, height = 0;
  float XMin() const { return x; }
  float YMin() const { return y; }
  float XMax() const { return x + width; }
  float YMax() const { return y + height; }
  Vector2 Min() const { return {x, y}; }
  Vector2 Max() const { return {x + width, y + height}; }
  Vector2 Size() const { return {width, height}; }
  Vector2 Center() const { return {x + width / 2, y + height / 2}; }
  bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  bool operator==(const UiRect&) const = default;
};

// Something that sets a rectangle's size or anchors before it is used (a root canvas, an
// aspect-ratio fitter). One per rectangle; it registers itself while enabled.
class RectDriver {
 public:
  virtual ~RectDriver() = default;
  virtual void DriveRect(RectTransform& rect) = 0;
};

enum class RectAxis { Horizontal, Vertical };

class RectTransform final : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};  // fractions of the parent's rectangle
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};      // fraction of this rectangle
  Vector2 sizeDelta{100, 100};    // size beyond the anchors' span

  // The rectangle in its own local space (the pivot is the origin).
  UiRect Rect() const;
  Vector2 Size() const { return Rect().Size(); }

  Vector2 AnchoredPosition() const;
  void SetAnchoredPosition(Vector2 position);
  // Corners relative to the anchors: lower left and upper right.
  Vector2 OffsetMin() const;
  Vector2 OffsetMax() const;
  void SetOffsetMin(Vector2 offset);
  void SetOffsetMax(Vector2 offset);
  // Sets the size along one axis keeping the anchors (changes sizeDelta).
  void SetSizeWithCurrentAnchors(RectAxis axis, float size);

  // Shorthands for building layouts.
  void SetAnchors(Vector2 min, Vector2 max) { anchorMin = min, anchorMax = max; }
  // Stretches over the whole parent with the given insets (left, bottom, right, top).
  void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

  // Local to screen pixels (origin bottom left), through the UI hierarchy up to the root
  // canvas. Includes every rectangle's rotation and local scale.
  Matrix4 LocalToScreen() const;
  // Local matrix relative to the parent (position, rotation, scale of the Transform).
  Matrix4 LocalMatrix() const;
  // The four corners in screen pixels: lower left, upper left, upper right, lower right.
  void ScreenCorners(Vector2 (&corners)[4]) const;
  // A screen point in this rectangle's local space (orthographic view along z).
  Vector2 ScreenToLocal(Vector2 screenPoint) const;
  bool ContainsScreenPoint(Vector2 screenPoint) const { return Rect().Contains(ScreenToLocal(screenPoint)); }

  // The parent's rectangle transform, or nullptr for a UI root.
  RectTransform* ParentRect() const;

  // Installed by drivers while they are enabled; nullptr clears.
  void SetDriver(RectDriver* driver) { driver_ = driver; }
  RectDriver* Driver() const { return driver_; }

 private:
  // Runs the driver, then brings the kept geometry up to date with the parent chain.
  void Refresh() const;
  // Computes the rectangle, places the Transform at the anchored position (a move of the
  // Transform since the last placing is the new anchored position) and the matrices.
  void Recompute(const RectTransform* parent) const;

  // What the kept geometry was computed from. The fields are public, so they are
  // compared rather than watched; the Transform and the parent report changes by version.
  struct Inputs {
    Vector2 anchorMin{0, 0}, anchorMax{0, 0}, pivot{0, 0}, sizeDelta{0, 0};
    const RectTransform* parent = nullptr;
    uint64_t parentStamp = 0;
    uint32_t transformVersion = 0;
    bool operator==(const Inputs&) const = default;
  };

  RectDriver* driver_ = nullptr;  // a component of this object; clears itself when disabled
  mutable Vector2 anchoredPosition_{0, 0};
  mutable Vector2 writtenLocal_{0, 0};
  mutable Vector2 referenceUsed_{0, 0};
  mutable bool driving_ = false;
  mutable bool computed_ = false;
  mutable Inputs inputs_;
  mutable uint64_t stamp_ = 0;  // changes whenever rect_ or toScreen_ changes
  mutable UiRect rect_;
  mutable Matrix4 local_{1.0f};
  mutable Matrix4 toScreen_{1.0f};
  // The parent's rectangle transform, looked up again when the parent or its components change.
  mutable const Transform* lookedUpParent_ = nullptr;
  mutable uint32_t lookedUpParentVersion_ = 0;
  mutable uint32_t lookedUpComponentsVersion_ = 0;
  mutable RectTransform* parentRect_ = nullptr;
};

// The object's rectangle transform, added if it has none.
RectTransform& RectOf(GameObject& object);

// The screen centre of the active UI object of that name, where an input script's tap
// lands; nothing when there is no such object or it has no rectangle. A name with
// slashes is a path: the first active object of its first part, then down through the
// children of the parts that follow ("matchCard3/winner").
std::optional<Vector2> LocateUiObject(Player& player, std::string_view name);

// Transform of a screen-space matrix: a point.
inline Vector2 TransformPoint2(const Matrix4& m, Vector2 p) {
  return {m[0][0] * p.x + m[1][0] * p.y + m[3][0], m[0][1] * p.x + m[1][1] * p.y + m[3][1]};
}

}  // namespace Terrace
