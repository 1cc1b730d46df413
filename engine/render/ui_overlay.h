// The 2D overlay of a frame: the UI submits its draw lists here and the renderer draws
// them over the cameras' picture, lowest sorting order first (submission order among
// equals), then forgets them. Submit from a `beforeRender` handler (raised just before
// drawing) or any time earlier in the frame. Colours and textures are straight alpha
// (not premultiplied); they blend as src*a + dst*(1-a). A player service (InstallRenderer
// provides one).
#pragma once

#include <utility>
#include <vector>

#include "engine/core/event.h"
#include "engine/render/draw_list.h"

namespace Terrace {

class UiOverlay {
 public:
  // Raised by the render service right before the frame is drawn (and only then).
  Event<> beforeRender;

  void Submit(UiDrawList list, int sortingOrder = 0);
  // The submitted lists in drawing order.
  std::vector<const UiDrawList*> Lists() const;
  size_t Count() const { return lists_.size(); }
  void Clear() { lists_.clear(); }

 private:
  std::vector<std::pair<int, UiDrawList>> lists_;
};

}  // namespace Terrace
