// Keeps 3D objects out of a panel's picture: while the panel it sits on is shown, the
// listed renderers are switched off (the ball and its shadow under the game-over card,
// where they would show between the card and its buttons), and back on when it hides.
// A component of the panel's object; the renderers are the scene's.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace Terrace {
class RenderComponent;
}

namespace Penalty {

class HiddenBehindPanel final : public Terrace::Component {
 public:
  std::vector<Terrace::Weak<Terrace::RenderComponent>> renderers;

 protected:
  void OnEnable() override { Show(false); }
  void OnDisable() override { Show(true); }

 private:
  void Show(bool visible);
  std::vector<Terrace::Weak<Terrace::RenderComponent>> hidden_;  // the ones this panel switched off
};

}  // namespace Penalty
