// How a canvas maps its reference layout to the real screen: a constant pixel size, or a
// scale from a reference resolution that follows the screen's width, height or a blend
// (logarithmic, so a screen twice as wide and half as high gives 1 at a 0.5 match).
// A plain value held by each Canvas.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace Terrace {

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

struct CanvasScaler {
  CanvasScaleMode mode = CanvasScaleMode::ScaleWithScreenSize;
  Vector2 referenceResolution{1080, 1920};  // a portrait phone
  float matchWidthOrHeight = 0;             // 0 follows the width, 1 the height
  float scaleFactor = 1;                    // for ConstantPixelSize

  // Screen pixels per canvas unit.
  float ScaleFactor(Vector2 screenSize) const {
    if (mode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenSize.x <= 0 || screenSize.y <= 0)
      return 1;
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    const float logW = std::log2(screenSize.x / referenceResolution.x);
    const float logH = std::log2(screenSize.y / referenceResolution.y);
    return std::exp2(logW + (logH - logW) * match);
  }
};

}  // namespace Terrace
