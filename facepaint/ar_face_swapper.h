// Wears the chosen design on the tracked face: switches face tracking on when the mask
// catalogue above it has built the buttons and calls InitializeARFace, puts the first design on the shared face material, and swaps the
// texture and the buttons' selected look on each tap. A component of the camera scene;
// the face manager (tracking and the face objects) is the platform's.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace Terrace {
class FaceManager;
class GameObject;
struct Sprite;
}

namespace Facepaint {

class MaskIconButton;

class ARFaceSwapper : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::FaceManager> aRFaceManager;
  std::vector<std::shared_ptr<Terrace::Texture>> faceTexs;
  std::vector<Terrace::Weak<MaskIconButton>> faceButtons;
  std::shared_ptr<Terrace::Material> ARMat;
  // The catalogue's strip of buttons and their unselected look, handed over with the designs.
  Terrace::Weak<Terrace::GameObject> iconPanel;
  std::shared_ptr<Terrace::Sprite> unselectedSprite;

  void InitializeARFace();
  void SwapARFace(std::shared_ptr<Terrace::Texture> maskTexture, Terrace::GameObject* current);

 protected:
  void Awake() override;
};

}  // namespace Facepaint
