// The mask catalogue: turns the team bundle held by the session into the camera scene's
// content, one mask button per design (in the bundle's order), their face textures, the
// camera screen's skin and the share hashtags, then announces that it is built. One per
// camera scene (Instance); the bundle belongs to the session (GameManager), which it
// reaches, with the face swapper it hands the designs to, through its FacepaintParts.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/bundle/asset_bundle.h"
#include "common/ui_kit/named_parts.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/single_instance.h"
#include "engine/core/task.h"
#include "engine/render/sprite.h"
#include "facepaint/facepaint_parts.h"

namespace Terrace {
class GameObject;
class Image;
class Text;
}  // namespace Terrace

namespace Facepaint {

// The mask a bundle's icon belongs to: its file name up to the first "_"
// ("assets/images/mask_icons/abc_icon.png" gives "abc").
std::string MaskNameOfIcon(const std::string& iconName);

class LoadAssetBundle : public Terrace::Component, public Terrace::SingleInstance<LoadAssetBundle> {
 public:
  using Object = Terrace::Weak<Terrace::GameObject>;
  using ImageRef = Terrace::Weak<Terrace::Image>;

  FacepaintParts parts;  // handed over by the scene builder
  Object UICanvas, BackGroundImage, IconScrollPanel;
  Object HeadLineLogoImageSponsor, HeadLineLogo, BottomPanel1, BottomPanel2, TeamFrame;
  Object BackButton, ShareButton, SaveButton, DeleteButton, CloseButton, QuitButton;
  Terrace::Weak<Terrace::Text> TopFeatureText;
  ImageRef BorderFrame, TopLeftCornerLogo, BottomRightCornerLogo, BottomLeftCornerLogo, TopRightCornerLogo,
      TeamBottomImage, RecorderButton, MediaSaved, Protip;
  std::string MaskName;
  std::shared_ptr<Terrace::Sprite> defaultSprite;
  Terrace::Event<> OnAssetsLoaded;
  // The camera screen's parts, bound by name from the built screen (BindNamedParts).
  TERRACE_NAMED_PARTS(UICanvas, BackGroundImage, IconScrollPanel, HeadLineLogo, HeadLineLogoImageSponsor, TeamFrame,
                      BottomPanel1, BottomPanel2, BackButton, ShareButton, SaveButton, DeleteButton, CloseButton,
                      TopFeatureText, BorderFrame, TopLeftCornerLogo, TopRightCornerLogo, BottomLeftCornerLogo,
                      BottomRightCornerLogo, TeamBottomImage, RecorderButton)
  // The built-in template "Prefab/MaskButtonIcon": makes one button under `parent`.
  std::function<Terrace::GameObject&(Terrace::GameObject& parent)> maskButtonTemplate;

  Terrace::Task LoadAssetsFromBundle(std::shared_ptr<Terrace::AssetBundle> bundle);
  void Quit();

 protected:
  void Awake() override;

 private:
  Terrace::Task LoadAsset(std::shared_ptr<Terrace::AssetBundle> bundle, std::string name, Terrace::AssetType type,
                          std::shared_ptr<Terrace::AssetBundleRequest>& into);
  Terrace::Task MakeMaskButton(std::shared_ptr<Terrace::AssetBundle> bundle, std::string iconName);
  Terrace::Task ApplySkin(std::shared_ptr<Terrace::AssetBundle> bundle);
  std::vector<Terrace::Image*> TargetsOf(size_t skinIndex) const;
};

}  // namespace Facepaint
