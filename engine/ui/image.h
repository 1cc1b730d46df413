// A sprite (or plain colour when there is none) drawn in a rectangle: simple (stretched,
// optionally keeping the sprite's aspect), sliced (nine patches from the sprite's border)
// or filled (a fraction shown horizontally, vertically or as a 360-degree sweep).
// Buttons' sprite swaps go through overrideSprite. A Graphic component.
#pragma once

#include <memory>

#include "engine/render/sprite.h"
#include "engine/ui/graphic.h"

namespace Terrace {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
// Where the fill starts: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top;
// Radial360 0 bottom, 1 right, 2 top, 3 left.
namespace FillOrigin {
inline constexpr int Left = 0, Right = 1;
inline constexpr int Bottom = 0, Top = 1;
inline constexpr int RadialBottom = 0, RadialRight = 1, RadialTop = 2, RadialLeft = 3;
}  // namespace FillOrigin

class Image : public Graphic {
 public:
  std::shared_ptr<Sprite> sprite;
  std::shared_ptr<Sprite> overrideSprite;  // shown instead of `sprite` when set
  ImageType type = ImageType::Simple;
  bool preserveAspect = false;  // simple and filled: fit the sprite's aspect in the rectangle
  bool fillCenter = true;       // sliced: draw the middle patch
  FillMethod fillMethod = FillMethod::Radial360;
  float fillAmount = 1;         // 0..1
  int fillOrigin = 0;
  bool fillClockwise = true;    // radial sweeps
  float pixelsPerUnitMultiplier = 1;  // sliced: larger values give thinner borders

  const std::shared_ptr<Sprite>& ActiveSprite() const { return overrideSprite ? overrideSprite : sprite; }
  // Sizes the rectangle to the sprite's pixels (at 100 pixels per unit, one unit each).
  void SetNativeSize();

  void Draw(UiDrawContext& context) override;
};

}  // namespace Terrace
