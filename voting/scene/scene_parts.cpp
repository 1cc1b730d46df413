/*
 * Small builders and one component shared by the voting scenes. The builders create an object
 * under a given parent, place it and return a reference to the component, so a scene can go on to
 * wire it up. UnderHeadline runs every frame after layout and follows the headline bar.
 * HandOutParts comes last in a build: it walks the finished scene and assigns one record of shared
 * references to the voting components it finds.
 */
#include "voting/scene/scene_parts.h"

#include <cmath>

#include "engine/core/player.h"
#include "engine/ui/raw_image.h"
#include "platform/digests.h"
#include "platform/save_file_store.h"
#include "voting/screens/canvas_controller.h"
#include "voting/screens/canvas_controller_pots.h"
#include "voting/screens/card_wheels.h"
#include "voting/screens/intro_screens.h"
#include "voting/screens/language_manager.h"
#include "voting/screens/leaderboard_permission.h"
#include "voting/screens/leaderboard_screen.h"
#include "voting/screens/match_cards.h"
#include "voting/screens/player_cards.h"
#include "voting/screens/preferences_popup.h"
#include "voting/screens/result_and_vote_screens.h"
#include "voting/screens/rewards.h"
#include "voting/screens/voting_screen.h"
#include "voting/screens/voting_screen_pots.h"

namespace MotmSubmodule::Parts {

using namespace Terrace;
using Ui::Placement;

Text& Label(GameObject& parent, const std::string& name, const std::string& text, int size, const Placement& at,
            Vector4 color, FontStyle style, TextAnchor align) {
  Text& label = Ui::MakeLabel(parent, name, text, size, color, align, style);
  Ui::Place(label.rectTransform(), at);
  // A text lying over a button must not take the tap meant for it.
  label.raycastTarget = false;
  return label;
}
Button& KitButton(GameObject& parent, const std::string& name, const std::string& label, const Placement& at,
                  bool filled, std::function<void()> action) {
  Button& button = Ui::MakeButton(parent, name, label, ClubStyle(), filled);
  Ui::Place(RectOf(button.gameObject()), at);
  Ui::OnClick(button, std::move(action));
  return button;
}

std::shared_ptr<Texture> Clear() {
  // Built on the first call and then shared by every caller, so painting into the returned texture
  // would change each slot that still shows it.
  static const auto clear = [] {
    auto t = std::make_shared<Texture>(1, 1);
    t->Fill({0, 0, 0, 0});
    return t;
  }();
  return clear;
}

ServerLoadImage& PictureSlot(GameObject& parent, const std::string& name, const Placement* at) {
  RectTransform& rect = Ui::MakeRect(parent, name);
  if (at) Ui::Place(rect, *at);
  else rect.Stretch();
  RawImage& raw = rect.gameObject().AddComponent<RawImage>();
  raw.raycastTarget = false;
  raw.texture = Clear();
  ServerLoadImage& slot = rect.gameObject().AddComponent<ServerLoadImage>();
  // The raw image and the eight per-device pictures start from the same clear texture, so
  // whichever one the slot shows first is invisible.
  slot.android = slot.ipad = slot.ipadretina = slot.iphone4 = slot.iphone5 = slot.iphone6p7p = slot.iphone67 =
      slot.iphonex = Clear();
  return slot;
}
ServerLoadImage& PictureSlot(GameObject& parent, const std::string& name, const Placement& at) {
  return PictureSlot(parent, name, &at);
}

std::shared_ptr<Sprite> TintedRounded(Player& player, float radius, Vector4 colour) {
  std::shared_ptr<Sprite> base = Ui::RoundedSprite(player, radius);
  // Works on a copy, so the kit's own sprite keeps its colours.
  auto texture = std::make_shared<Texture>(*base->texture);
  for (int y = 0; y < texture->Height(); ++y)
    for (int x = 0; x < texture->Width(); ++x) {
      const auto p = texture->GetPixel(x, y);
      // The colour replaces the pixel's, while the alpha is scaled, which keeps the smooth
      // corners: a pixel alpha of 200 with colour.w 0.5 becomes 100. Components must lie between 0
      // and 1 to fit a byte.
      texture->SetPixel(x, y, {static_cast<uint8_t>(colour.x * 255), static_cast<uint8_t>(colour.y * 255),
                               static_cast<uint8_t>(colour.z * 255), static_cast<uint8_t>(p.a * colour.w)});
    }
  texture->MarkChanged();
  auto sprite = Sprite::Create(texture);
  // Without the border the corners would stretch with the image.
  sprite->border = base->border;
  return sprite;
}

std::string DeviceIdOf(Player& player) {
  // Only a file-backed store has a root folder to read the identifier from; no store or another
  // kind gives "".
  auto* files = dynamic_cast<FileSaveFileStore*>(player.services().Find<SaveFileStore>());
  if (!files) return {};
  auto id = DeviceUniqueIdentifier(files->RootFolder());
  return id ? id.Value() : std::string();
}

void UnderHeadline::LateUpdate() {
  if (!looked_) {
    // Set before the search, so a bar added after the first LateUpdate is not found.
    looked_ = true;
    if (Terrace::Transform* parent = transform().Parent())
      for (Terrace::Transform* sibling : parent->Children())
        if (sibling->gameObject().name == "headlineArea") bar_ = sibling->gameObject().GetComponent<Terrace::RectTransform>();
  }
  const Terrace::RectTransform* bar = bar_.Get();
  auto* rect = GetComponent<Terrace::RectTransform>();
  if (!bar || !rect) return;
  // The bar hangs from the top edge by its centre.
  const float inset = bar->sizeDelta.y * 0.5f - bar->AnchoredPosition().y;
  // Compared with the last inset applied, so slow drift still adds up to an update. A 400 tall bar
  // centred at -200 gives 400, the starting value, and nothing is written; moved to -260 it gives
  // 460.
  if (std::abs(inset - inset_) < 0.5f) return;
  inset_ = inset;
  rect->Stretch(0, 0, 0, inset);
}

}  // namespace MotmSubmodule::Parts

namespace MotmSubmodule {

namespace {

// The fold runs the search once per listed type, from left to right.
template <class... Kinds>
void HandTo(Terrace::Player& player, const VotingParts& parts) {
  (
      [&] {
        for (Kinds* part : player.FindObjectsOfType<Kinds>(Terrace::IncludeInactive::Yes)) part->parts = parts;
      }(),
      ...);
}

}  // namespace

// A new component type with a `parts` member must be added to this list, and objects created after
// the call get nothing.
void HandOutParts(Terrace::Player& player, const VotingParts& parts) {
  HandTo<CanvasController, CanvasControllerPots, AllResultScreen, VotingScreen, VotingScreenPots, LeaderboardScreen,
         LoadingScreen, LanguagePicker, LeaderboardPermission, PrefrencesPopUpScreen, PrizePopupView, MatchCardView,
         MatchCardDataTrigger, Carousel, LoadPlayerCarouselCardDataTrigger, PlayerHighlightCard,
         PlayerCarouselCardView>(player, parts);
}

}  // namespace MotmSubmodule
