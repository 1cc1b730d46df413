// ShopBtn: the menu's promotion button. Each press (and once when it starts) shows the
// active or the inactive pair of sprites on the promotion icon and window by IsSaleOn,
// shows the exclamation mark exactly when IsSaleOn, then flips IsSaleOn — so the press
// after the start shows the state opposite to the authored one. A component; the sprites
// and images belong to the scene.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/render/sprite.h"

namespace Terrace {
class GameObject;
class Image;
}  // namespace Terrace

class ShopBtn final : public Terrace::Component {
 public:
  bool IsSaleOn = false;
  Terrace::Weak<Terrace::GameObject> exclamationMark;
  std::shared_ptr<Terrace::Sprite> activePromoIcon;
  std::shared_ptr<Terrace::Sprite> inactivePromoIcon;
  std::shared_ptr<Terrace::Sprite> activePromoWindow;
  std::shared_ptr<Terrace::Sprite> inactivePromoWinow;  // the scene's field name, spelled as authored
  Terrace::Weak<Terrace::Image> promoIcon;
  Terrace::Weak<Terrace::Image> promoWindow;

  void OnClick();

 protected:
  void Start() override { OnClick(); }
};
