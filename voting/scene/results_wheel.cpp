/*
 * Builds the results screen's object tree and hands out pointers into it, with the cards' texts
 * left empty for later. BuildResultsWheel nests a masked view, a holder that stays put and the
 * wheel that turns inside it; Card makes each card as a child of the wheel, so the cards travel
 * with it, while the load trigger hangs on the holder and keeps its place. BuildPopup then adds
 * the winners' panel beside the view, outside its mask. The carousel, the fade, the card views and
 * the screen are joined by plain pointers to these objects, so they rely on the tree staying
 * alive.
 */
#include "voting/scene/results_wheel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "common/ui_kit/ui_builder.h"
#include "common/ui_kit/ui_slots.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_trigger_area.h"
#include "voting/screens/card_wheels.h"
#include "voting/screens/match_cards.h"
#include "voting/screens/result_and_vote_screens.h"

#include "voting/scene/scene_look.h"
#include "voting/scene/wheel_fade.h"

namespace MotmSubmodule {

using namespace Terrace;
using Ui::Placement;

namespace {

using Look::Ink;
using Look::kWhite;
const Vector4 kCardFill{0.96f, 0.97f, 0.96f, 1};
constexpr float kRadius = Look::kWheelRadius;
constexpr float kFrontX = -120;  // the front card's centre, from the screen's centre
// Twelve cards at the 30 degree step used in Card close the full 360. Changing the count means
// changing that step, and the trigger's 15 degree half step in BuildResultsWheel too.
constexpr int kCards = 12;
// The pitch from one popup row to the next; the row itself is 14 less, so 136 high with a 14 gap.
constexpr float kRowHeight = 150;
// The screen's heading band at its top (the heading's label spans 40 to 140).
constexpr float kHeadingBand = 160;
// The sponsor's strip at the screen's foot (its picture spans 20 to 100), kept clear.
constexpr float kSponsorBand = 120;

Text& Label(GameObject& parent, const std::string& name, const std::string& text, int size, const Placement& at,
            Vector4 color = Ink(), FontStyle style = FontStyle::Bold, TextAnchor align = TextAnchor::MiddleCenter) {
  Text& label = Ui::MakeLabel(parent, name, text, size, color, align, style);
  Ui::Place(label.rectTransform(), at);
  // Labels lie over buttons and the wheel, so they must let taps and drags through to what is
  // beneath.
  label.raycastTarget = false;
  return label;
}


// A round crest standing in for a logo or headshot until the picture arrives.
std::shared_ptr<Texture> Crest(uint8_t r, uint8_t g, uint8_t b) {
  constexpr int n = 48;
  auto t = std::make_shared<Texture>(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float d = std::hypot(x + 0.5f - n / 2.0f, y + 0.5f - n / 2.0f);
      // Distances run from the pixel's centre to the middle of the 48 square. Below 23 is opaque
      // and above 19 is white, so d = 10 shows the given colour, d = 21 the white ring, and a
      // corner, at about 33, is transparent.
      const uint8_t a = d < n / 2.0f - 1 ? 255 : 0;
      const bool ring = d > n / 2.0f - 5;
      t->SetPixel(x, y, {ring ? uint8_t(255) : r, ring ? uint8_t(255) : g, ring ? uint8_t(255) : b, a});
    }
  t->MarkChanged();
  return t;
}

// The texture may be null, as for a popup row's headshot. Like Label, the picture ignores
// raycasts, so use it only for things that aren't tapped.
RawImage& Picture(GameObject& parent, const std::string& name, const Placement& at, std::shared_ptr<Texture> texture) {
  RectTransform& rect = Ui::MakeRect(parent, name);
  Ui::Place(rect, at);
  RawImage& image = rect.gameObject().AddComponent<RawImage>();
  image.texture = std::move(texture);
  image.raycastTarget = false;
  return image;
}

MatchCardView& Card(Player& player, GameObject& wheel, int slot, std::shared_ptr<Sprite> cardSprite) {
  // Slot 0 sits at 180 degrees, the front, and higher slots go clockwise: slot 1 is at 150, which
  // puts it at about (-866, 500) from the wheel's centre, above the front card.
  const float degrees = 180.0f - 30.0f * static_cast<float>(slot);
  const float radians = glm::radians(degrees);
  RectTransform& rect = Ui::MakeRect(wheel, "matchCard" + std::to_string(slot));
  Ui::Place(rect, {.size = {620, 270}, .position = {kRadius * std::cos(radians), kRadius * std::sin(radians)}});
  // The tilt cancels out at the front. Slot 1 leans -30 degrees, so once the wheel has turned +30
  // to bring it round, the card stands upright like slot 0 at the start.
  rect.gameObject().transform().SetLocalEulerAngles({0, 0, degrees - 180.0f});
  GameObject& card = rect.gameObject();
  Image& bg = card.AddComponent<Image>();
  bg.sprite = cardSprite;
  bg.type = ImageType::Sliced;
  bg.color = kCardFill;
  bg.raycastTarget = false;  // the wheel behind takes the drags
  Button& own = card.AddComponent<Button>();
  own.transition = SelectableTransition::None;
  MatchCardView& view = card.AddComponent<MatchCardView>();
  view.nonWinnerBg = view.winnerBg = cardSprite;
  view.matchCardBg = &bg;
  card.AddComponent<UiTriggerArea>().size = {80, 80};

  Image& band = Ui::MakePanel(card, "TitleBand", ClubStyle().primary, 18);
  Ui::Place(band.rectTransform(), {.anchor = {0.5f, 1}, .size = {620, 64}, .position = {0, -32}});
  band.raycastTarget = false;
  // The match's label ("Jornada 9: Racing Albufera – Atlético Robledal") fits the band.
  view.gameNumber = &Label(band.gameObject(), "gameNumber", "", 30, {.size = {580, 60}}, kWhite);
  // Best fit shrinks a long label from 30 down to 18 at the smallest before it may run past its
  // 580 width.
  view.gameNumber.Get()->resizeTextForBestFit = true;
  view.gameNumber.Get()->resizeTextMinSize = 18;
  view.gameNumber.Get()->resizeTextMaxSize = 30;
  view.gameNumber.Get()->horizontalOverflow = HorizontalWrapMode::Overflow;  // one line, smaller

  view.homeTeam = &Picture(card, "homeTeam", {.anchor = {0, 0.5f}, .size = {96, 96}, .position = {80, 10}}, Crest(20, 90, 100));
  view.atOrVs = &Label(card, "atOrVs", "vs", 28, {.anchor = {0, 0.5f}, .size = {70, 50}, .position = {160, 10}}, ClubStyle().muted);
  view.awayTeam = &Picture(card, "awayTeam", {.anchor = {0, 0.5f}, .size = {96, 96}, .position = {240, 10}}, Crest(150, 40, 40));
  view.yourAnswer = &Label(card, "yourAnswer", "", 24, {.anchor = {0, 0}, .size = {330, 56}, .position = {170, 36}},
                           Ink(), FontStyle::Normal);

  RectTransform& winnerRect = Ui::MakeRect(card, "winner");
  Ui::Place(winnerRect, {.anchor = {1, 0.5f}, .size = {130, 130}, .position = {-120, 6}});
  // Made by hand and not through Picture, which turns raycasts off: this image has to take the
  // taps for the button on the same object.
  RawImage& winner = winnerRect.gameObject().AddComponent<RawImage>();
  winner.texture = Crest(200, 200, 205);
  Button& winnerButton = winnerRect.gameObject().AddComponent<Button>();
  // The click handlers keep this raw pointer, which holds because the view and both buttons belong
  // to the same card's tree.
  MatchCardView* v = &view;
  Ui::OnClick(winnerButton, [v] {
    // A tap does nothing before a model is set, or when there is one winner or none; the popup is
    // for two or more.
    if (v->CurrentDataModel && v->CurrentDataModel->Winners.size() > 1) v->OnClickMultipleWinners();
  });
  view.winner = &winner;
  // The caption goes with the picture, so a live card shows neither.
  view.winnerText = &Label(winnerRect.gameObject(), "winnerText", "", 24, {.anchor = {0.5f, 0}, .size = {200, 40}, .position = {0, -26}});

  Image& badge = Ui::MakePanel(card, "MultipleWinner", ClubStyle().secondary, 16);
  Ui::Place(badge.rectTransform(), {.anchor = {1, 1}, .size = {60, 40}, .position = {-60, -90}});
  badge.gameObject().AddComponent<Button>().interactable = false;
  Label(badge.gameObject(), "Text", "+", 30, {.size = {60, 40}});
  badge.gameObject().SetActive(false);
  view.MultipleWinner = &badge.gameObject();

  // The vote-now pill: its first child is the look, the label sits on it.
  RectTransform& voteRect = Ui::MakeRect(card, "VoteNow");
  // The pill covers 20 to 240 from the card's right edge and the winner's picture 55 to 185, so
  // the two share one spot and should not be shown together.
  Ui::Place(voteRect, {.anchor = {1, 0.5f}, .size = {220, 90}, .position = {-130, 0}});
  Image& look = Ui::MakePanel(voteRect.gameObject(), "Look", ClubStyle().secondary, 45);
  // The button's own object has no graphic, so the look must catch the taps for it.
  look.raycastTarget = true;
  Button& voteButton = voteRect.gameObject().AddComponent<Button>();
  voteButton.targetGraphic = &look;
  Label(look.gameObject(), "Text", "VOTA", 34, {.size = {220, 90}});
  Ui::OnClick(voteButton, [v] { v->OnClickVoteNow(); });
  voteRect.gameObject().SetActive(false);
  view.VoteNow = &voteRect.gameObject();
  (void)player;
  return view;
}

void BuildPopup(Player& player, GameObject& s, AllResultScreen& screen) {
  RectTransform& popupRect = Ui::MakeRect(s, "multipleWinnerView");
  popupRect.Stretch();
  GameObject& popupObject = popupRect.gameObject();
  CanvasGroup& group = Ui::AddGroup(popupObject, 0);
  // The popup spans the whole screen even while invisible. If it still blocked raycasts, it would
  // swallow the drags meant for the wheel.
  group.interactable = group.blocksRaycasts = false;
  MultipleWinnerView& view = popupObject.AddComponent<MultipleWinnerView>();
  view.cg = &group;
  view.placeHolderTexture = Crest(200, 200, 205);
  Ui::MakePanel(popupObject, "Dim", {0.01f, 0.05f, 0.06f, 0.8f});
  Image& card = Ui::MakePanel(popupObject, "Card", {0.03f, 0.16f, 0.19f, 0.98f}, ClubStyle().cornerRadius);
  Ui::Place(card.rectTransform(), {.size = {900, 760}});
  Label(card.gameObject(), "Heading", "GANADORES", 48, {.anchor = {0.5f, 1}, .size = {820, 100}, .position = {0, -70}},
        ClubStyle().secondary);
  RectTransform& rows = Ui::MakeRect(card.gameObject(), "popUp");
  // The box is three rows, 450 high, and its top edge is 130 below the card's top, just under the
  // heading, which ends at 120.
  Ui::Place(rows, {.anchor = {0.5f, 1}, .size = {840, 3 * kRowHeight}, .position = {0, -130 - 1.5f * kRowHeight}});
  view.popUp = &rows.gameObject();
  std::shared_ptr<Sprite> rowSprite = Ui::RoundedSprite(player, 24);
  // The lambda outlives this function, so it holds its own share of the sprite, and all rows use
  // that one sprite.
  view.makeRow = [rowSprite](GameObject& parent) -> WinnerRow& {
    // Count the children before MakeRect adds the new row, or every row lands one place too low.
    // The first three get centres at -75, -225 and -375. Rows still under the parent from an
    // earlier showing are counted as well and push new ones down.
    const float index = static_cast<float>(parent.transform().Children().size());
    RectTransform& rect = Ui::MakeRect(parent, "winnerRow");
    Ui::Place(rect, {.anchor = {0.5f, 1}, .size = {840, kRowHeight - 14}, .position = {0, -(index + 0.5f) * kRowHeight}});
    GameObject& row = rect.gameObject();
    Image& bg = row.AddComponent<Image>();
    bg.sprite = rowSprite;
    bg.type = ImageType::Sliced;
    bg.color = {0.06f, 0.24f, 0.28f, 1};
    bg.raycastTarget = false;
    WinnerRow& r = row.AddComponent<WinnerRow>();
    r.playerHeadshot = &Picture(row, "playerHeadshot", {.anchor = {0, 0.5f}, .size = {110, 110}, .position = {80, 0}}, nullptr);
    r.playerNumberAndName = &Label(row, "playerNumberAndName", "", 38, {.anchor = {0, 0.5f}, .size = {480, 60}, .position = {400, 20}},
                                   kWhite, FontStyle::Bold, TextAnchor::MiddleLeft);
    r.playerPosition = &Label(row, "playerPosition", "", 28, {.anchor = {0, 0.5f}, .size = {480, 44}, .position = {400, -30}},
                              ClubStyle().muted, FontStyle::Normal, TextAnchor::MiddleLeft);
    r.votingPercent = &Label(row, "votingPercent", "", 44, {.anchor = {1, 0.5f}, .size = {170, 70}, .position = {-100, 0}},
                             ClubStyle().secondary, FontStyle::Bold, TextAnchor::MiddleRight);
    return r;
  };
  Button& close = Ui::MakeButton(card.gameObject(), "closeButton", "CERRAR", ClubStyle(), false);
  Ui::Place(RectOf(close.gameObject()), {.anchor = {0.5f, 0}, .size = {380, 110}, .position = {0, 90}});
  MultipleWinnerView* v = &view;
  Ui::OnClick(close, [v] { v->HideMultipleWinner(); });
  screen.multipleWinnerView = &view;
}

}  // namespace

AllResultCarousel& BuildResultsWheel(Player& player, GameObject& s, AllResultScreen& screen) {
  // The wheel turns in the area below the screen's heading and is cut off at its edge, so
  // the cards leaving the front pass under the heading's band instead of over its text.
  RectTransform& viewRect = Ui::MakeRect(s, "resultsView");
  // The top inset is 160 and the bottom one 120, so the view's middle, and with it the wheel's
  // centre, lies 20 below the screen's.
  viewRect.Stretch(0, kSponsorBand, 0, kHeadingBand);
  viewRect.gameObject().AddComponent<RectMask>();
  RectTransform& holderRect = Ui::MakeRect(viewRect.gameObject(), "allResultCarousel");
  // The holder marks the wheel's centre: -120 + 1000 = 880 right of the middle, which leaves the
  // front card, 1000 to its left, at -120.
  Ui::Place(holderRect, {.size = {10, 10}, .position = {kFrontX + kRadius, 0}});
  GameObject& holder = holderRect.gameObject();

  RectTransform& wheelRect = Ui::MakeRect(holder, "wheel");
  // The square reaches 1350 from the centre at its nearest, and a card's outer corners about 1317,
  // so the grip covers the cards at any turn.
  Ui::Place(wheelRect, {.size = {2 * kRadius + 700, 2 * kRadius + 700}});
  Image& grip = wheelRect.gameObject().AddComponent<Image>();
  grip.color = {0, 0, 0, 0};  // catches drags anywhere over the wheel
  AllResultCarousel& carousel = wheelRect.gameObject().AddComponent<AllResultCarousel>();
  carousel.wheel = &wheelRect.gameObject();
  screen.wheel = &wheelRect.gameObject();
  std::shared_ptr<Sprite> cardSprite = Ui::RoundedSprite(player, 28);
  WheelEdgeFade& fade = wheelRect.gameObject().AddComponent<WheelEdgeFade>();
  fade.wheel = &wheelRect.gameObject();
  for (int slot = 0; slot < kCards; ++slot) {
    MatchCardView& card = Card(player, wheelRect.gameObject(), slot, cardSprite);
    // Each card gets its own group, stored under its slot number, so the fade can dim cards one by
    // one.
    fade.cards[static_cast<size_t>(slot)] = &Ui::AddGroup(card.gameObject(), 1);
  }

  // Behind the wheel, where the ring of the first layout closes (between slots 5 and 6).
  RectTransform& triggerRect = Ui::MakeRect(holder, "loadMatchCardDataTrigger");
  const float behind = glm::radians(15.0f);
  // Slot 5 starts at 30 degrees and slot 6 at 0, so 15 is midway, at about (966, 259) from the
  // holder. As a child of the holder the trigger stays there while the cards pass.
  Ui::Place(triggerRect, {.size = {120, 120}, .position = {kRadius * std::cos(behind), kRadius * std::sin(behind)}});
  triggerRect.gameObject().AddComponent<UiTriggerArea>();
  screen.loadMatchCardDataTrigger = &triggerRect.gameObject().AddComponent<MatchCardDataTrigger>();

  // The popup's parent is the screen's object and not the masked view, so it isn't clipped at the
  // heading or sponsor bands.
  BuildPopup(player, s, screen);
  return carousel;
}

}  // namespace MotmSubmodule
