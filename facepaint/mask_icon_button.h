// One mask button of the camera screen: the design's name and face texture, and the tap
// that announces them. Made by the catalogue (LoadAssetBundle) from the built-in
// template; the face swapper listens. Not the catalogue, not the swapper.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace Facepaint {

class MaskIconButton : public Terrace::Component {
 public:
  std::string maskName;
  std::shared_ptr<Terrace::Texture> maskTexture;
  std::shared_ptr<Terrace::Sprite> defaultSprite;  // not used
  std::string URL;                                 // not used
  Terrace::Event<std::shared_ptr<Terrace::Texture>, Terrace::GameObject*> OnMaskButtonClicked;

  void SetMaskName(const std::string& name, std::shared_ptr<Terrace::Texture> texture);
  void Button_Click();
  void LoadHelmet() {}

 protected:
  void Start() override;
};

}  // namespace Facepaint
