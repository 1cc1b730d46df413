/*
 * Keeps face tracking off until there are designs, then puts the first on the material and listens
 * for taps on the mask buttons. A tap leads to SwapARFace, which changes both the material's
 * texture and the buttons' look. faceTexs and faceButtons must be filled before InitializeARFace.
 */
#include "facepaint/ar_face_swapper.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/render/sprite.h"
#include "facepaint/mask_icon_button.h"
#include "platform/face/face_manager.h"

using namespace Terrace;

namespace Facepaint {

void ARFaceSwapper::Awake() {
  if (FaceManager* m = aRFaceManager.Get()) m->SetEnabled(false);
}

void ARFaceSwapper::InitializeARFace() {
  // Without designs tracking stays off and no button is listened to.
  if (faceTexs.empty()) return;
  for (auto& b : faceButtons)
    if (MaskIconButton* button = b.Get())
      Keep(button->OnMaskButtonClicked.Subscribe(
          [this](std::shared_ptr<Texture> texture, GameObject* current) { SwapARFace(std::move(texture), current); }));
  if (ARMat) ARMat->SetTexture("_MainTex", faceTexs[0]);
  if (FaceManager* m = aRFaceManager.Get()) m->SetEnabled(true);
}

void ARFaceSwapper::SwapARFace(std::shared_ptr<Texture> maskTexture, GameObject* current) {
  // All buttons are reset first and the tapped one is marked after, or the reset would wipe its
  // mark. The selected look is the one kept in the button's disabled sprite.
  if (GameObject* panel = iconPanel.Get())
    for (Transform* child : panel->transform().Children())
      if (auto* image = child->gameObject().GetComponent<Image>()) image->sprite = unselectedSprite;
  if (current)
    if (auto* button = current->GetComponent<Button>())
      if (auto* image = current->GetComponent<Image>()) image->sprite = button->spriteState.disabledSprite;
  if (ARMat) ARMat->SetTexture("_MainTex", std::move(maskTexture));
}

}  // namespace Facepaint
