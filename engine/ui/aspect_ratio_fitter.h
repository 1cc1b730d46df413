// Keeps a rectangle at an aspect ratio (width / height): one side follows the other, or
// the rectangle fits inside or covers its parent. Applied whenever the rectangle is
// read, so it follows screen and parent changes at once. A component; it drives the
// RectTransform of its object while enabled.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/rect_transform.h"

namespace Terrace {

enum class AspectMode { None, WidthControlsHeight, HeightControlsWidth, FitInParent, EnvelopeParent };

class AspectRatioFitter : public Component, public RectDriver {
 public:
  AspectMode aspectMode = AspectMode::None;
  float aspectRatio = 1;  // width / height

  void DriveRect(RectTransform& rect) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Terrace
