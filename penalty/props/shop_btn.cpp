/*
 * The flip comes after all the reads, so between presses IsSaleOn holds the state the next press
 * will show.
 */
#include "penalty/props/shop_btn.h"

#include "engine/core/game_object.h"
#include "engine/ui/image.h"

void ShopBtn::OnClick() {
  if (auto* icon = promoIcon.Get()) icon->sprite = IsSaleOn ? activePromoIcon : inactivePromoIcon;
  if (auto* window = promoWindow.Get()) window->sprite = IsSaleOn ? activePromoWindow : inactivePromoWinow;
  if (auto* mark = exclamationMark.Get()) mark->SetActive(IsSaleOn);
  IsSaleOn = !IsSaleOn;
}
