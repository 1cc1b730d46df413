// The 2D overlay of a frame: the UI submits its draw lists here and the renderer draws
// them over the cameras' picture, lowest sorting order first (submission order among
// equals), then forgets them. Submit from a `beforeRender` handler (raised just before
// drawing) or any time earlier in the frame. Colours and textures are straight alpha
// (not premultiplied); they blend as src*a + dst*(1-a). A player service (InstallRenderer
// provides one). The lists' storage stays from frame to frame: a UI that fills the list
// Open hands out draws without allocating once the lists have grown.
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
  // An empty list to fill in place for this frame, at that sorting order; valid until
  // the next Open or Clear.
  UiDrawList& Open(int sortingOrder = 0);
  // The submitted lists in drawing order; valid until the next call or Clear.
  const std::vector<const UiDrawList*>& Lists() const;
  size_t Count() const { return count_; }
  void Clear();

 private:
  struct Entry {
    int sortingOrder = 0;
    size_t sequence = 0;
    UiDrawList list;
  };
  std::vector<Entry> entries_;  // the first count_ are this frame's; the rest keep storage
  size_t count_ = 0;
  mutable std::vector<const Entry*> order_;
  mutable std::vector<const UiDrawList*> lists_;
};

}  // namespace Terrace
