// Wears the chosen design on the tracked face: switches face tracking on once the mask
// catalogue is built, puts the first design on the shared face material, and swaps the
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
}

namespace Facepaint {

class MaskIconButton;

class ARFaceSwapper : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::FaceManager> aRFaceManager;
  std::vector<std::shared_ptr<Terrace::Texture>> faceTexs;
  std::vector<Terrace::Weak<MaskIconButton>> faceButtons;
  std::shared_ptr<Terrace::Material> ARMat;

  void InitializeARFace();
  void SwapARFace(std::shared_ptr<Terrace::Texture> maskTexture, Terrace::GameObject* current);

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;

 private:
  Terrace::Subscription loaded_;
};

}  // namespace Facepaint
