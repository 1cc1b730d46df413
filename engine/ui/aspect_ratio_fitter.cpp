/*
 * Registers as the rectangle's driver while enabled, and DriveRect then sets the size by the
 * chosen mode. A ratio of zero or less leaves the rectangle alone.
 */
#include "engine/ui/aspect_ratio_fitter.h"

#include <algorithm>

#include "engine/core/game_object.h"

namespace Terrace {

void AspectRatioFitter::OnEnable() { RectOf(gameObject()).SetDriver(this); }

void AspectRatioFitter::OnDisable() {
  // Another driver may have taken over since, and must not be cleared.
  if (auto* r = GetComponent<RectTransform>(); r && r->Driver() == this) r->SetDriver(nullptr);
}

void AspectRatioFitter::DriveRect(RectTransform& rect) {
  if (aspectRatio <= 0) return;
  switch (aspectMode) {
    case AspectMode::None:
      break;
    case AspectMode::WidthControlsHeight:
      rect.SetSizeWithCurrentAnchors(RectAxis::Vertical, rect.Rect().width / aspectRatio);
      break;
    case AspectMode::HeightControlsWidth:
      rect.SetSizeWithCurrentAnchors(RectAxis::Horizontal, rect.Rect().height * aspectRatio);
      break;
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent: {
      RectTransform* parent = rect.ParentRect();
      if (!parent) break;
      const Vector2 p = parent->Rect().Size();
      if (p.x <= 0 || p.y <= 0) break;
      // Anchored to the whole parent, the size delta makes up the difference.
      rect.anchorMin = {0, 0};
      rect.anchorMax = {1, 1};
      // Tries the full parent width first. In a 200x100 parent with ratio 1 that is 200x200, too
      // tall: FitInParent switches to 100x100, EnvelopeParent keeps 200x200.
      Vector2 size{p.x, p.x / aspectRatio};
      const bool tooTall = size.y > p.y;
      if (aspectMode == AspectMode::FitInParent ? tooTall : !tooTall) size = {p.y * aspectRatio, p.y};
      rect.sizeDelta = size - p;
      rect.SetAnchoredPosition({0, 0});
      break;
    }
  }
}

}  // namespace Terrace
