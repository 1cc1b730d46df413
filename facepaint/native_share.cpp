/*
 * Takes the photo, previews it and passes it on. ShareScreenshotWithText locks the camera controls
 * and, after a short tween, ShowPreview requests a capture; Snapshot crops the result into
 * `texture`, shows it and writes a JPEG in the background. Saving and sharing encode a fresh PNG
 * from `texture`, so they work only between a capture and Close, which drops it. Work that
 * finishes later checks a lifetime token before touching the component. Back and Quit hand control
 * to the host, while FixedUpdate turns the back key into closing the preview or quitting.
 */
#include "facepaint/native_share.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/tweens.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/render/picture_encoding.h"
#include "engine/render/render_service.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "facepaint/facepaint_services.h"
#include "facepaint/game_manager.h"
#include "host/host_handoff.h"
#include "host/preference_keys.h"
#include "platform/bundles/bundle_cache.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/share_sheet.h"

using namespace Terrace;

namespace Facepaint {

namespace {

// Null when the player has no save-file store; callers test for it.
SaveFileStore* StoreOf(Player& player) { return player.services().Find<SaveFileStore>(); }

void SetGroup(CanvasGroup* group, float alpha, bool live) {
  if (!group) return;
  group->alpha = alpha;
  group->interactable = live;
  group->blocksRaycasts = live;
}

}  // namespace

// The path is copied from ScreenshotName once, here, so a later change of the name has no effect.
// The three objects are found by name, inactive ones included, since the preview picture is
// switched off between photos.
void NativeShare::Awake() {
  screenShotPath = ScreenshotName;
  SharePanel = Weak<GameObject>(player().Find("SharePanel", IncludeInactive::Yes));
  ScreenshotImage = Weak<GameObject>(player().Find("ScreenshotImage", IncludeInactive::Yes));
  ShareOrClose = Weak<GameObject>(player().Find("ShareOrClose", IncludeInactive::Yes));
}

// Takes input away from the share screen but leaves its alpha as authored.
void NativeShare::Start() {
  if (CanvasGroup* g = shareScreenCG.Get()) {
    g->interactable = false;
    g->blocksRaycasts = false;
  }
}

// The text argument is ignored; hashtags are passed at sharing time instead. The shutter and back
// buttons stay off until Close turns them on again.
void NativeShare::ShareScreenshotWithText(const std::string&) {
  if (auto* shutter = GetComponent<AudioSource>()) shutter->Play();
  // The previous photo's file goes first, so that the Exists test in Share cannot be met by an old
  // picture.
  if (SaveFileStore* store = StoreOf(player()); store && store->Exists(screenShotPath))
    (void)store->DeleteFile(screenShotPath);
  if (Button* b = clickButton.Get()) b->interactable = false;
  if (Button* b = backButton.Get()) b->SetEnabled(false);
  if (CanvasGroup* g = shareScreenCG.Get()) {
    g->alpha = 1;
    Weak<CanvasGroup> weak(*g);
    // Alpha is already 1 and the tween runs from 1 to 1, so its effect is a pause of 0.1 seconds
    // before the capture. Without a share screen group there is no tween, and so no photo.
    InstallTweens(player())
        .To<float>(*this, [weak] { return weak.Get() ? weak.Get()->alpha : 1.f; },
                   [weak](float a) {
                     if (auto* group = weak.Get()) group->alpha = a;
                   },
                   1.0f, 0.1f)
        .OnComplete([this] { ShowPreview(); });
  }
  if (CanvasGroup* g = shareScreenOrClose.Get()) {
    g->interactable = true;
    g->blocksRaycasts = true;
  }
}

void NativeShare::ShowPreview() {
  StartCoroutine(TakeSnapshot());
  StartCoroutine([]() -> Task { co_await WaitForSeconds{0.5f}; }());
}

Task NativeShare::TakeSnapshot() {
  auto* rendering = player().services().Find<RenderService>();
  if (!rendering) {
    Log::Error("Capture: nothing renders in this player");
    co_return;
  }
  // The frame the share screen is drawn in, once drawn.
  const std::weak_ptr<const void> alive = LifetimeToken();
  // The picture arrives through this callback after the coroutine has ended, possibly after the
  // component is gone. The token must be tested before any member is used.
  rendering->RequestCapture([this, alive](Result<std::shared_ptr<Texture>> screen) {
    if (alive.expired()) return;
    if (!screen) {
      Log::Error("Capture: " + screen.ErrorText());
      return;
    }
    Snapshot(*screen.Value());
  });
}

// Cuts the share panel's anchor rectangle out of the screen picture. With a 900 by 1600 screen and
// anchors from y 0.125 to 0.75 and up to x 1, y0 is 200, y1 is 1200 and the photo is 900 by 1000.
// Without a panel the whole screen is taken.
void NativeShare::Snapshot(const Texture& screen) {
  const int W = screen.Width(), H = screen.Height();
  Vector2 anchorMin{0, 0}, anchorMax{1, 1};
  if (GameObject* panel = SharePanel.Get()) {
    const RectTransform& rect = RectOf(*panel);
    anchorMin = rect.anchorMin;
    anchorMax = rect.anchorMax;
  }
  // The left edge is always the screen's; the rest follows the panel's anchors.
  const int y0 = std::clamp(static_cast<int>(anchorMin.y * static_cast<float>(H)), 0, H);
  const int x1 = std::clamp(static_cast<int>(anchorMax.x * static_cast<float>(W)), 0, W);
  // The lower bound is y0, so inverted anchors give a height of zero, not a negative one, and end
  // in the check below.
  const int y1 = std::clamp(static_cast<int>(anchorMax.y * static_cast<float>(H)), y0, H);
  const int width = x1, height = y1 - y0;
  if (width <= 0 || height <= 0) {
    Log::Error("Capture: the share panel is empty");
    // Returns before `texture` is replaced or the preview is shown.
    return;
  }
  // Screen y runs up from the bottom; the texture's rows run down from the top.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (int row = 0; row < height; ++row) {
    // With H 1600 and y1 1200, row 0 comes from source row 400 and row 999 from 1399, which is
    // screen height 200, the panel's lower edge.
    const int sourceRow = H - y1 + row;
    // Four bytes per pixel; the casts come before the multiplication so that it is done in size_t.
    const uint8_t* from = screen.Pixels().data() + static_cast<size_t>(sourceRow) * static_cast<size_t>(W) * 4;
    uint8_t* to = pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(width) * 4;
    std::copy(from, from + static_cast<ptrdiff_t>(width) * 4, to);
  }
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // a photo is opaque
  texture = std::make_shared<Texture>(width, height, std::move(pixels));
  // Kept as a JPEG file, encoded on a worker.
  const std::weak_ptr<const void> alive = LifetimeToken();
  // The file appears only once the encoding is done, and Share depends on it. A failure is logged
  // and leaves the preview and `texture` as they are.
  EncodeInBackground(
      player(), *texture, PictureFormat::Jpeg,
      [this, alive](EncodedPicture& jpeg) {
        if (alive.expired()) return;
        if (!jpeg)
          Log::Error("Capture: " + jpeg.ErrorText());
        else if (SaveFileStore* store = StoreOf(player()))
          if (Status written = store->WriteBytes(screenShotPath, jpeg.Value()); !written)
            Log::Error("Capture: " + written.ErrorText());
      },
      100);
  // The preview uses the picture in memory and does not wait for the file.
  if (GameObject* shown = ScreenshotImage.Get()) {
    if (auto* raw = shown->GetComponent<RawImage>()) raw->texture = texture;
    shown->SetActive(true);
  }
  if (GameObject* controls = ShareOrClose.Get())
    if (auto* g = controls->GetComponent<CanvasGroup>()) g->alpha = 1;
}

// Encodes from `texture`, not from the JPEG file, so the picture is not compressed with loss
// twice. The text is copied into the callback because the caller's string may be gone by then.
void NativeShare::HandToSheet(const std::string& text) {
  auto* sheet = player().services().Find<ShareSheet>();
  if (!texture || !sheet) return;
  const std::weak_ptr<const void> alive = LifetimeToken();
  EncodeInBackground(player(), *texture, PictureFormat::Png, [this, alive, text](EncodedPicture& png) {
    // The token is tested before player() is called; the sheet is looked up again instead of being
    // kept across the background work.
    auto* still = alive.expired() ? nullptr : player().services().Find<ShareSheet>();
    if (!still) return;
    if (!png) {
      Log::Error("Capture: " + png.ErrorText());
      return;
    }
    if (auto shared = still->SharePicture(png.Value(), kGalleryName, text); !shared)
      Log::Error("Capture: " + shared.ErrorText());
  });
}

void NativeShare::SaveToCameraRoll() {
  auto* sheet = player().services().Find<ShareSheet>();
  if (!texture || !sheet) return;
  const std::weak_ptr<const void> alive = LifetimeToken();
  EncodeInBackground(player(), *texture, PictureFormat::Png, [this, alive](EncodedPicture& png) {
    auto* still = alive.expired() ? nullptr : player().services().Find<ShareSheet>();
    if (png && still) (void)still->SaveToGallery(png.Value(), kGalleryName);
  });
}

// Needs the store, the written file and the picture together. If one is missing the picture is
// dropped too, so further calls fail until a new photo is taken.
void NativeShare::Share() {
  SaveFileStore* store = StoreOf(player());
  if (store && store->Exists(screenShotPath) && texture) {
    HandToSheet("");
    return;
  }
  // The file is gone, or its photo was closed: nothing to share.
  texture.reset();
  Log::Info("Error sharing .Try again later");
}

// Only the first argument is used. Unlike the overload without arguments, this one does not ask
// for the photo file.
void NativeShare::Share(const std::string& shareText, const std::string&, const std::string&, const std::string&) {
  HandToSheet(shareText);
}

Task NativeShare::ShowFinished() {
  Text* label = MediaSaveText.Get();
  if (!label) co_return;
  label->text = PrefKeys::MediaSaveText.Read(player().services().Get<PreferenceStore>());
  label->gameObject().SetActive(true);
  // The label may be destroyed during the wait, so only a weak handle crosses it.
  Weak<Text> weak(*label);
  co_await WaitForSeconds{1.5f};
  if (Text* t = weak.Get()) t->gameObject().SetActive(false);
}

// Undoes ShareScreenshotWithText and Snapshot. The component and the preview image each hold the
// picture, and both let go before UnloadUnused runs at the end. The photo file stays until the
// next shot.
void NativeShare::Close() {
  texture.reset();
  if (CanvasGroup* g = shareScreenCG.Get()) g->alpha = 0;
  SetGroup(shareScreenOrClose.Get(), 0, false);
  // This object may carry the very group that SetGroup has just handled; a different one only has
  // its alpha lowered.
  if (GameObject* controls = ShareOrClose.Get())
    if (auto* g = controls->GetComponent<CanvasGroup>(); g && g != shareScreenOrClose.Get()) g->alpha = 0;
  if (GameObject* shown = ScreenshotImage.Get()) {
    if (auto* raw = shown->GetComponent<RawImage>()) raw->texture = nullptr;
    shown->SetActive(false);
  }
  if (Button* b = clickButton.Get()) b->interactable = true;
  if (Button* b = backButton.Get()) b->SetEnabled(true);
  player().resources().UnloadUnused();
}

// The preferences are written and the bundle released before the hand-off, which comes last.
void NativeShare::Back() {
  player().resources().UnloadUnused();
  PreferenceStore& prefs = player().services().Get<PreferenceStore>();
  PrefKeys::facepaint_url.Write(prefs, "");
  PrefKeys::scene_id.Write(prefs, -1);
  if (GameManager* manager = parts.session.Get(); manager && manager->asset_bundle) {
    // Unload, where the catalogue used Keep: the screen is being left, so the loaded objects go as
    // well. The session's pointer is then cleared so that no one reuses the bundle.
    manager->asset_bundle->Unload(AssetBundle::Objects::Unload);
    manager->asset_bundle.reset();
    BundleCacheOf(player()).Clear();
  }
  Log::Info("Calling Unity Quit");
  QuitUnityAndroid();
}

// Unlike Back, leaves the preferences, the bundle and its cache alone.
void NativeShare::Quit() {
  player().resources().UnloadUnused();
  QuitUnityAndroid();
}

void NativeShare::QuitUnityAndroid() { HostHandOff(player(), kFacepaintDispatcherClass); }

// Say frame 120 holds three fixed steps: the first stores 120 and the other two return. Otherwise
// the first would close the preview and the second, seeing it closed, would quit the player.
void NativeShare::FixedUpdate() {
  // A key goes down in one frame, which may hold several fixed steps: the first one reads it.
  if (!player().input().GetKeyDown(KeyCode::Escape) || backKeyFrame_ == time().frameCount) return;
  backKeyFrame_ = time().frameCount;
  CanvasGroup* preview = shareScreenOrClose.Get();
  // Alpha tells whether the preview is open; Close sets it to 0, so the next press quits.
  if (preview && preview->alpha >= 0.1f)
    Close();
  else
    player().Quit();
}

}  // namespace Facepaint
