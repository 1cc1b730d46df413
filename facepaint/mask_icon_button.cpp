/*
 * Passes a tap on the button of the same object on to listeners, with the mask's texture and the
 * game object; the subscription is made in Start, so SetMaskName may run before it.
 */
#include "facepaint/mask_icon_button.h"

#include "engine/core/game_object.h"
#include "engine/ui/button.h"

namespace Facepaint {

void MaskIconButton::SetMaskName(const std::string& name, std::shared_ptr<Terrace::Texture> texture) {
  maskName = name;
  maskTexture = std::move(texture);
}

void MaskIconButton::Button_Click() { OnMaskButtonClicked.Raise(maskTexture, &gameObject()); }

void MaskIconButton::Start() {
  if (auto* button = GetComponent<Terrace::Button>()) Keep(button->OnClick.Subscribe([this] { Button_Click(); }));
}

}  // namespace Facepaint
