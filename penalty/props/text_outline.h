// A dark outline and drop shadow for a label that must read over a busy picture (the gold
// goal message over the crowd): copies of the label drawn behind it, a few pixels around
// it and below, that follow its text every frame (assigned only when it changed). The
// copies are the scene's labels, made before the label so that they draw under it.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace Terrace {
class Text;
}

namespace Penalty {

class TextOutline final : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::Text> source;
  std::vector<Terrace::Weak<Terrace::Text>> copies;

 protected:
  void LateUpdate() override;
};

}  // namespace Penalty
