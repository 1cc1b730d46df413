/*
 * Draws the texture's uvRect part as one tinted quad over the rectangle, or nothing when the
 * rectangle is empty.
 */
#include "engine/ui/raw_image.h"

#include "engine/ui/rect_transform.h"

namespace Terrace {

void RawImage::Draw(UiDrawContext& context) {
  const UiRect r = rectTransform().Rect();
  if (r.width <= 0 || r.height <= 0) return;
  context.AddRect(texture, r.Min(), r.Max(), {uvRect.x, uvRect.y}, {uvRect.x + uvRect.width, uvRect.y + uvRect.height},
                  FinalColor());
}

}  // namespace Terrace
