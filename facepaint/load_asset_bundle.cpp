/*
 * Fills the camera screen from the team's asset bundle while a cover hides it. Awake starts
 * LoadAssetsFromBundle, which walks the bundle's asset names one at a time: a mask icon becomes a
 * button through MakeMaskButton, and the first ui asset triggers ApplySkin once for the whole
 * screen. Each load goes through LoadAsset, which suspends, so scene objects are held weakly and
 * looked up again afterwards. Only when all loads are done is the cover lifted, the face swapper
 * started, OnAssetsLoaded raised and the interface shown, in that order.
 */
#include "facepaint/load_asset_bundle.h"

#include <array>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "facepaint/ar_face_swapper.h"
#include "facepaint/game_manager.h"
#include "facepaint/mask_icon_button.h"
#include "host/host_handoff.h"
#include "host/preference_keys.h"

using namespace Terrace;

namespace Facepaint {

// For "assets/images/mask_icons/abc_icon.png" start moves to 7, 14 and 25, leaving "abc_icon.png",
// which is cut at the "_" to "abc". A path with fewer than three slashes gives an empty name; a
// file without "_" keeps its whole name, extension included.
std::string MaskNameOfIcon(const std::string& iconName) {
  // The fourth "/"-piece: assets/images/mask_icons/<file>.
  size_t start = 0;
  for (int piece = 0; piece < 3; ++piece) {
    const size_t slash = iconName.find('/', start);
    if (slash == std::string::npos) return {};
    start = slash + 1;
  }
  // On the last piece find returns npos, and the huge count makes substr run to the end of the
  // string.
  std::string file = iconName.substr(start, iconName.find('/', start) - start);
  return file.substr(0, file.find('_'));
}

namespace {

// Inactive children count too, so a label can be set while its object is hidden.
Text* FirstText(GameObject& object) { return object.GetComponentInChildren<Text>(IncludeInactive::Yes); }
Image* ImageOf(const LoadAssetBundle::Object& o) { return o.Get() ? o.Get()->GetComponent<Image>() : nullptr; }

}  // namespace

void LoadAssetBundle::Awake() {
  if (GameObject* cover = BackGroundImage.Get())
    if (Text* text = FirstText(*cover)) text->text = "LOADING...";
  // Hidden until LoadAssetsFromBundle ends, so a half-built screen is not shown.
  if (GameObject* ui = UICanvas.Get()) ui->SetActive(false);
  GameManager* manager = parts.session.Get();
  if (!manager) {
    Log::Error("there is a problem: no GameManager");
    if (GameObject* cover = BackGroundImage.Get())
      if (auto* group = cover->GetComponent<CanvasGroup>()) {
        // Without a session there is no bundle to load, so the cover stays up and keeps catching
        // touches.
        group->alpha = 1;
        group->blocksRaycasts = true;
        group->interactable = true;
      }
    return;
  }
  StartCoroutine(LoadAssetsFromBundle(manager->asset_bundle));
}

// Leaves `into` untouched when the asset is not found, so callers pass a null pointer and test it
// afterwards. `into` refers to a local of the calling coroutine, which must therefore await this
// task before it returns. Bundle and name are taken by value so that they live as long as the
// task.
Task LoadAssetBundle::LoadAsset(std::shared_ptr<AssetBundle> bundle, std::string name, AssetType type,
                                std::shared_ptr<AssetBundleRequest>& into) {
  Log::Info("Requesting: " + name);
  auto request = bundle->LoadAssetAsync(player(), name, type);
  co_await request;
  if (request->Found()) into = request;
}

Task LoadAssetBundle::LoadAssetsFromBundle(std::shared_ptr<AssetBundle> bundle) {
  co_await NextFrame{};
  if (!bundle) co_return;  // the cover stays with "LOADING..."
  const std::vector<std::string> names = bundle->GetAllAssetNames();
  Log::Info("Size is :" + std::to_string(names.size()));
  PreferenceStore& prefs = player().services().Get<PreferenceStore>();
  if (Text* header = TopFeatureText.Get()) header->text = PrefKeys::HeaderText.Read(prefs);
  bool skinApplied = false;
  for (const std::string& name : names) {
    // Tested before the ui branch; names that match neither are skipped here, though some, such as
    // face textures, are loaded by path later.
    if (name.find("images/mask_icons/") != std::string::npos) {
      Log::Info("str name is : " + name);
      // Awaited one by one, so the buttons and the swapper's lists keep the order of the names.
      co_await MakeMaskButton(bundle, name);
    } else if (name.find("images/ui/") != std::string::npos && !skinApplied) {
      // Applying the skin again for every later ui asset gives the same result.
      skinApplied = true;
      co_await ApplySkin(bundle);
    }
  }
  // Keep, because the buttons and the skin go on showing sprites that came from this bundle. No
  // load from it may follow.
  bundle->Unload(AssetBundle::Objects::Keep);
  if (GameObject* cover = BackGroundImage.Get())
    if (auto* group = cover->GetComponent<CanvasGroup>()) {
      group->alpha = 0;
      group->blocksRaycasts = false;
      group->interactable = false;
    }
  if (GameManager* session = parts.session.Get()) session->reloadedAssets = false;
  // The swapper below wears the catalogue: it learns the strip and the unselected look,
  // then starts tracking with the first design.
  if (ARFaceSwapper* swapper = parts.swapper.Get(); swapper && swapper->IsActiveAndEnabled()) {
    swapper->iconPanel = IconScrollPanel;
    swapper->unselectedSprite = defaultSprite;
    swapper->InitializeARFace();
  }
  OnAssetsLoaded.Raise();
  // Shown after OnAssetsLoaded, so subscribers have run before the interface appears.
  if (GameObject* ui = UICanvas.Get()) ui->SetActive(true);
  Log::Info("Face paint camera screen ready with " + std::to_string(parts.swapper.Get() ? parts.swapper->faceTexs.size() : 0) +
            " designs");
}

Task LoadAssetBundle::MakeMaskButton(std::shared_ptr<AssetBundle> bundle, std::string iconName) {
  GameObject* panel = IconScrollPanel.Get();
  // Without a panel or a template no button is made and no design reaches the swapper.
  if (!panel || !maskButtonTemplate) co_return;
  GameObject& made = maskButtonTemplate(*panel);
  made.transform().SetParent(&panel->transform(), WorldPositionStays::No);
  made.transform().SetLocalScale({1.3f, 1.3f, 1.3f});
  // Four loads follow, and the button may be destroyed while they are pending, so no plain
  // reference is kept across them.
  Weak<GameObject> button(made);

  std::shared_ptr<AssetBundleRequest> frame, icon, tap, texture;
  co_await LoadAsset(bundle, "assets/images/ui/mask_button.png", AssetType::Sprite, frame);
  co_await LoadAsset(bundle, iconName, AssetType::Sprite, icon);
  co_await LoadAsset(bundle, "assets/images/ui/mask_button_tap.png", AssetType::Sprite, tap);
  const std::string maskName = MaskNameOfIcon(iconName);
  // The icon's mask name leads to its face texture: "abc" loads assets/resources/abc.png.
  co_await LoadAsset(bundle, "assets/resources/" + maskName + ".png", AssetType::Texture, texture);
  GameObject* b = button.Get();
  // Leaves before anything is pushed, so a vanished button adds nothing to the swapper's lists.
  if (!b) co_return;

  const std::vector<Image*> images = b->GetComponentsInChildren<Image>(IncludeInactive::Yes);
  // The first image found is the button's frame and the second its icon; the template has to keep
  // that order. A sprite that was not found clears the image.
  if (images.size() > 0) images[0]->sprite = frame ? frame->sprite : nullptr;
  if (images.size() > 1) images[1]->sprite = icon ? icon->sprite : nullptr;
  // Each button overwrites this with the same frame asset; the swapper later receives it as its
  // unselected look.
  defaultSprite = images.empty() ? nullptr : images[0]->sprite;
  if (auto* selectable = b->GetComponent<Button>()) {
    const auto tapSprite = tap ? tap->sprite : nullptr;
    selectable->spriteState.highlightedSprite = tapSprite;
    selectable->spriteState.pressedSprite = tapSprite;
    selectable->spriteState.selectedSprite = nullptr;
    selectable->spriteState.disabledSprite = tapSprite;
  }
  auto faceTexture = texture ? texture->texture : nullptr;
  auto* mask = b->GetComponent<MaskIconButton>();
  // The template may already carry the component; it is added only when absent, so a button does
  // not get two.
  if (!mask) mask = &b->AddComponent<MaskIconButton>();
  // Pushed even when null, so that entry n of faceTexs and entry n of faceButtons belong to the
  // same design. Nothing suspends between the two pushes.
  if (ARFaceSwapper* swapper = parts.swapper.Get()) swapper->faceTexs.push_back(faceTexture);
  mask->SetMaskName(maskName, faceTexture);
  if (ARFaceSwapper* swapper = parts.swapper.Get()) swapper->faceButtons.emplace_back(*mask);
}

namespace {
struct SkinEntry {
  const char* file;
  // A missing required picture clears its image; a missing optional one leaves the image as it
  // was.
  bool required;
  // Only ever switches preserveAspect on; false leaves the image's own setting alone.
  bool keepAspect;
};
// The camera screen's skin, in the order of TargetsOf.
constexpr std::array<SkinEntry, 15> kSkin = {{
    {"headline_bar.png", true, false},
    {"headline_bar_sponsor.png", true, true},
    {"photo_frame.png", true, false},
    {"photo_frame_capture.png", true, false},
    {"photo_frame_sponsor_top_left.png", false, true},
    {"photo_frame_sponsor_bottom_left.png", false, true},
    {"photo_frame_sponsor_bottom_right.png", false, true},
    {"photo_frame_sponsor_top_right.png", false, true},
    {"camera_button.png", true, false},
    {"bottom_cam_seg.png", true, false},
    {"bottom_cam_seg_logo.png", true, false},
    {"share_button.png", false, false},
    {"save_button.png", false, false},
    {"delete_button.png", false, false},
    {"back_button.png", true, false},
}};
}  // namespace

// The case numbers are positions in kSkin, so an entry inserted or moved there must be moved here
// too. Entries may be null when a part is unbound or has no Image. Index 14, the back button,
// falls to default and dresses both the back and close buttons.
std::vector<Image*> LoadAssetBundle::TargetsOf(size_t skinIndex) const {
  switch (skinIndex) {
    case 0: return {ImageOf(HeadLineLogo)};
    case 1: return {ImageOf(HeadLineLogoImageSponsor)};
    case 2: return {ImageOf(TeamFrame)};
    case 3: return {BorderFrame.Get()};
    case 4: return {TopLeftCornerLogo.Get()};
    case 5: return {BottomLeftCornerLogo.Get()};
    case 6: return {BottomRightCornerLogo.Get()};
    case 7: return {TopRightCornerLogo.Get()};
    case 8: return {RecorderButton.Get()};
    case 9: return {ImageOf(BottomPanel1), ImageOf(BottomPanel2)};
    case 10: return {TeamBottomImage.Get()};
    case 11: return {ImageOf(ShareButton)};
    case 12: return {ImageOf(SaveButton)};
    case 13: return {ImageOf(DeleteButton)};
    default: return {ImageOf(BackButton), ImageOf(CloseButton)};
  }
}

Task LoadAssetBundle::ApplySkin(std::shared_ptr<AssetBundle> bundle) {
  for (size_t i = 0; i < kSkin.size(); ++i) {
    std::shared_ptr<AssetBundleRequest> request;
    co_await LoadAsset(bundle, std::string("assets/Images/ui/") + kSkin[i].file, AssetType::Sprite, request);
    if (!request && !kSkin[i].required) continue;  // the authored image stays
    for (Image* image : TargetsOf(i))  // looked up after the load: a frame has passed
      if (image) {
        image->sprite = request ? request->sprite : nullptr;
        if (kSkin[i].keepAspect) image->preserveAspect = true;
      }
  }
  PreferenceStore& prefs = player().services().Get<PreferenceStore>();
  // Reads the labels from the preferences, not the bundle; a missing object or label is skipped.
  auto setLabel = [&](const Object& o, const PrefKeys::StringKey& key) {
    if (GameObject* g = o.Get())
      if (Text* t = FirstText(*g)) t->text = key.Read(prefs);
  };
  setLabel(ShareButton, PrefKeys::ShareButtonText);
  setLabel(SaveButton, PrefKeys::SaveButtonText);
  setLabel(DeleteButton, PrefKeys::DeleteButtonText);
  std::shared_ptr<AssetBundleRequest> hashtags;
  co_await LoadAsset(bundle, "assets/resources/file/hashtags.txt", AssetType::Text, hashtags);
  // Without the file the session keeps the hashtags it already had.
  if (GameManager* session = parts.session.Get(); hashtags && session) session->HashTagText = hashtags->text->text;
}

// Asks for the task to go to the back; nothing loaded here is released.
void LoadAssetBundle::Quit() {
  Log::Info("EDITOR CALLING QUIT");
  MoveTaskToBack(player());
}

}  // namespace Facepaint
