#include "voting/scene/voting_wheel.h"

#include <cmath>
#include <string>

#include "common/ui_kit/ui_builder.h"
#include "common/ui_kit/ui_slots.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/render/sprite.h"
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
#include "voting/screens/player_cards.h"
#include "voting/screens/voting_screen.h"

#include "voting/scene/scene_look.h"
#include "voting/scene/scene_parts.h"
#include "voting/scene/wheel_fade.h"

namespace MotmSubmodule {

using namespace Terrace;
using Ui::Placement;

namespace {

using Look::Ink;
using Look::kWhite;
constexpr float kRadius = Look::kWheelRadius;
constexpr float kFrameX = -170;  // the frame's centre, from the screen's centre
constexpr float kCardsPerTurn = 12;
constexpr Vector2 kCardSize{400, 210};
constexpr float kMatchHeadingBand = 215;  // the heading and the match's line under it  // on the wheel; the frame holds it at 1.5 times

// These labels give up raycasts so that a press on a name or number reaches what lies behind it,
// such as the wheel that takes the drags. The captions inside buttons come from MakeButton and do
// not pass through here.
Text& Label(GameObject& parent, const std::string& name, const std::string& text, int size, const Placement& at,
            Vector4 color = kWhite, FontStyle style = FontStyle::Bold, TextAnchor align = TextAnchor::MiddleCenter) {
  Text& label = Ui::MakeLabel(parent, name, text, size, color, align, style);
  Ui::Place(label.rectTransform(), at);
  label.raycastTarget = false;
  return label;
}

// Draws a head and shoulders to stand in for a headshot. The lambda runs on the first call only
// and later calls return the same texture, so all cards share one copy and a pixel changed through
// one would show on the others.
std::shared_ptr<Texture> Silhouette() {
  static const auto picture = [] {
    constexpr int n = 64;
    auto t = std::make_shared<Texture>(n, n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        // The half pixel samples pixel centres and keeps the figure symmetric: x = 31 gives -0.5
        // and x = 32 gives 0.5. The head (centre 42, radius 13) begins at row 29 and the body is
        // cut off after row 27, so row 28 stays background and parts the two.
        const float fx = x + 0.5f - n / 2.0f, fy = y + 0.5f;
        const bool head = std::hypot(fx, fy - 42) < 13;
        const bool body = fy < 28 && std::hypot(fx, fy) < 30;
        const uint8_t v = head || body ? 200 : 60;
        // The brighter value is 200, so the largest sum is 225 and the casts to a byte cannot
        // wrap.
        t->SetPixel(x, y, {v, static_cast<uint8_t>(v + 20), static_cast<uint8_t>(v + 25), 255});
      }
    t->MarkChanged();
    return t;
  }();
  return picture;
}

// A card is drawn at its resting size on the wheel and half as large again in the
// frame, so everything on it is laid out for both: the photo and the share of the votes
// on the left, the shirt number, the name and (in the frame) the position on the right.
PlayerCarouselCardView& Card(GameObject& wheel, int slot) {
  const float degrees = 180.0f - 30.0f * static_cast<float>(slot);
  const float radians = glm::radians(degrees);
  RectTransform& rect = Ui::MakeRect(wheel, "playerCard" + std::to_string(slot));
  Ui::Place(rect, {.size = {kCardSize.x, kCardSize.y}, .position = {kRadius * std::cos(radians), kRadius * std::sin(radians)}});
  rect.gameObject().transform().SetLocalEulerAngles({0, 0, degrees - 180.0f});
  GameObject& card = rect.gameObject();
  PlayerCarouselCardView& view = card.AddComponent<PlayerCarouselCardView>();
  UiTriggerArea& area = card.AddComponent<UiTriggerArea>();
  area.size = {80, 80};

  Image& hex = Ui::MakePanel(card, "hex", {0.04f, 0.21f, 0.24f, 0.96f}, 34);
  hex.raycastTarget = false;
  view.hex = &hex;
  Image& stripe = Ui::MakePanel(hex.gameObject(), "Stripe", ClubStyle().secondary, 5);
  Ui::Place(stripe.rectTransform(), {.anchor = {0, 0.5f}, .size = {10, 160}, .position = {22, 0}});
  stripe.raycastTarget = false;
  RectTransform& shotRect = Ui::MakeRect(hex.gameObject(), "headshot");
  Ui::Place(shotRect, {.anchor = {0, 0.5f}, .size = {130, 130}, .position = {105, 16}});
  RawImage& shot = shotRect.gameObject().AddComponent<RawImage>();
  shot.raycastTarget = false;
  shot.texture = Silhouette();
  view.headshot = &shot;
  view.placeholderHeadshotTexture = Silhouette();
  view.number = &Label(hex.gameObject(), "number", "", 52, {.anchor = {1, 1}, .size = {100, 66}, .position = {-64, -44}},
                       ClubStyle().secondary);
  view.name = &Label(hex.gameObject(), "name", "", 30, {.anchor = {1, 0.5f}, .size = {200, 84}, .position = {-116, -16}},
                     kWhite, FontStyle::Bold, TextAnchor::MiddleLeft);

  RectTransform& detailRect = Ui::MakeRect(hex.gameObject(), "playerHighlightDetail");
  detailRect.Stretch();
  GameObject& detail = detailRect.gameObject();
  view.highlightNumber = &Label(detail, "highlightNumber", "", 58, {.anchor = {1, 1}, .size = {110, 70}, .position = {-66, -44}},
                                ClubStyle().secondary);
  view.highlightName = &Label(detail, "highlightName", "", 28, {.anchor = {1, 0.5f}, .size = {200, 74}, .position = {-116, -8}},
                              kWhite, FontStyle::Bold, TextAnchor::MiddleLeft);
  Image& seperator = Ui::MakePanel(detail, "seperator", ClubStyle().secondary);
  Ui::Place(seperator.rectTransform(), {.anchor = {1, 0.5f}, .size = {200, 3}, .position = {-116, -50}});
  seperator.type = ImageType::Filled;
  seperator.fillMethod = FillMethod::Horizontal;
  seperator.fillAmount = 0;
  seperator.raycastTarget = false;
  view.seperator = &seperator;
  view.playerPosition = &Label(detail, "playerPosition", "", 22, {.anchor = {1, 0.5f}, .size = {200, 36}, .position = {-116, -72}},
                               ClubStyle().muted, FontStyle::Normal, TextAnchor::MiddleLeft);
  detail.SetActive(false);
  view.playerHighlightDetail = &detail;

  // The share of the votes under the photo: the digits end where the sign begins.
  Text& score = Label(hex.gameObject(), "voteScore", "0", 36, {.anchor = {0, 0}, .size = {96, 44}, .position = {96, 28}},
                      ClubStyle().secondary, FontStyle::Bold, TextAnchor::MiddleRight);
  Label(score.gameObject(), "Percent", "%", 26, {.anchor = {1, 0.5f}, .size = {30, 44}, .position = {16, -3}},
        ClubStyle().secondary, FontStyle::Bold, TextAnchor::MiddleLeft);
  score.gameObject().SetActive(false);
  view.voteScore = &score;
  return view;
}

}  // namespace

VotingWheelParts BuildVotingWheelParts(Player& player, GameObject& s, float headingBand) {
  VotingWheelParts parts;
  // The wheel turns in the area below the heading and is cut off at its edge, so the
  // cards leaving the top pass under the heading instead of over its text.
  RectTransform& viewRect = Ui::MakeRect(s, "votingView");
  viewRect.Stretch(0, 0, 0, headingBand);
  viewRect.gameObject().AddComponent<RectMask>();
  // The holder sits so that the wheel's left point, the frame, is at the screen's centre.
  RectTransform& holderRect = Ui::MakeRect(viewRect.gameObject(), "carousel");
  Ui::Place(holderRect, {.size = {10, 10}, .position = {kFrameX + kRadius, headingBand / 2}});
  GameObject& holder = holderRect.gameObject();
  parts.carousel = &holder;

  RectTransform& wheelRect = Ui::MakeRect(holder, "wheel");
  Ui::Place(wheelRect, {.size = {2 * kRadius + 600, 2 * kRadius + 600}});
  Image& grip = wheelRect.gameObject().AddComponent<Image>();
  grip.color = {0, 0, 0, 0};  // catches drags anywhere over the wheel
  Carousel& carousel = wheelRect.gameObject().AddComponent<Carousel>();
  carousel.wheel = &wheelRect.gameObject();
  parts.wheel = &wheelRect.gameObject();
  parts.turning = &carousel;
  WheelEdgeFade& fade = wheelRect.gameObject().AddComponent<WheelEdgeFade>();
  fade.wheel = &wheelRect.gameObject();
  for (int slot = 0; slot < static_cast<int>(kCardsPerTurn); ++slot)
    fade.cards[static_cast<size_t>(slot)] = &Ui::AddGroup(Card(wheelRect.gameObject(), slot).gameObject(), 1);

  // Behind the wheel, where the ring of the first layout closes (between slots 5 and 6).
  RectTransform& triggerRect = Ui::MakeRect(holder, "loadPlayerCarouselCardDataTrigger");
  const float behind = glm::radians(15.0f);
  Ui::Place(triggerRect, {.size = {120, 120}, .position = {kRadius * std::cos(behind), kRadius * std::sin(behind)}});
  triggerRect.gameObject().AddComponent<UiTriggerArea>();
  parts.trigger = &triggerRect.gameObject().AddComponent<LoadPlayerCarouselCardDataTrigger>();

  // The highlight frame over the wheel's left point, in the holder's height.
  RectTransform& frameRect = Ui::MakeRect(holder, "playerHighlightCard");
  Ui::Place(frameRect, {.size = {kCardSize.x * 1.5f + 44, kCardSize.y * 1.5f + 44}, .position = {-kRadius, 0}});
  GameObject& frame = frameRect.gameObject();
  PlayerHighlightCard& highlight = frame.AddComponent<PlayerHighlightCard>();
  parts.highlight = &highlight;
  highlight.wheel = &wheelRect.gameObject();
  frame.AddComponent<UiTriggerArea>().size = {120, 120};
  RectTransform& glowRect = Ui::MakeRect(frame, "highlightCard");
  glowRect.Stretch();
  Image& outline = Ui::MakePanel(glowRect.gameObject(), "Outline", {ClubStyle().secondary.x, ClubStyle().secondary.y, ClubStyle().secondary.z, 0.95f}, 22);
  outline.fillCenter = false;
  outline.raycastTarget = false;
  highlight.highlightCard = &glowRect.gameObject();

  // The vote area under the frame: a gold pill that fills out when the wheel stops.
  highlight.yellowVote = Parts::TintedRounded(player, 40, ClubStyle().secondary);
  // Once voted the pill's place turns into a soft shadow under the frame.
  highlight.whitePixel = Ui::GradientSprite({1, 1, 1, 0}, {1, 1, 1, 0.4f});
  Image& votingBg = Ui::MakePanel(frame, "votingBg", kWhite, 40);
  votingBg.sprite = highlight.yellowVote;
  votingBg.type = ImageType::Filled;
  votingBg.fillMethod = FillMethod::Horizontal;
  Ui::Place(votingBg.rectTransform(), {.anchor = {0.5f, 0}, .size = {420, 110}, .position = {0, -70}});
  votingBg.raycastTarget = false;
  highlight.votingBg = &votingBg;
  Button& vote = Ui::MakeButton(frame, "voteButton", "VOTAR", ClubStyle(), true);
  Ui::Place(RectOf(vote.gameObject()), {.anchor = {0.5f, 0}, .size = {400, 100}, .position = {0, -70}});
  PlayerHighlightCard* h = &highlight;
  Ui::OnClick(vote, [h] { h->OnClickVote(); });
  highlight.voteButton = &vote.gameObject();
  Image& badge = Ui::MakePanel(frame, "yourVote", ClubStyle().secondary, 30);
  Ui::Place(badge.rectTransform(), {.anchor = {0.5f, 1}, .size = {300, 64}, .position = {0, 10}});
  badge.raycastTarget = false;
  Label(badge.gameObject(), "Text", "TU VOTO", 30, {.size = {300, 64}}, Ink());
  badge.gameObject().SetActive(false);
  highlight.yourVote = &badge.gameObject();

  // The snackbar along the bottom.
  RectTransform& snackRect = Ui::MakeRect(s, "snackbar");
  Ui::Place(snackRect, {.anchor = {0.5f, 0}, .size = {980, 130}, .position = {0, 170}});
  Image& snack = Ui::MakePanel(snackRect.gameObject(), "SnackBg", {0.02f, 0.10f, 0.12f, 0.92f}, 40);
  snack.raycastTarget = false;
  CanvasGroup& snackGroup = Ui::AddGroup(snackRect.gameObject(), 0);
  snackGroup.interactable = snackGroup.blocksRaycasts = false;
  parts.snackbar = &snackGroup;
  parts.snackBarText = &Label(snackRect.gameObject(), "snackBarText", "", 38, {.size = {940, 120}}, kWhite, FontStyle::Normal);
  parts.weekNumber = &Label(s, "weekNumber", "", 40, {.anchor = {0.5f, 1}, .size = {960, 70}, .position = {0, -175}},
                            ClubStyle().secondary);
  // The match's label with both teams fits the line.
  parts.weekNumber->resizeTextForBestFit = true;
  parts.weekNumber->resizeTextMinSize = 26;
  parts.weekNumber->resizeTextMaxSize = 40;
  parts.weekNumber->horizontalOverflow = HorizontalWrapMode::Overflow;  // one line, smaller

  // The confirmation window over everything on the screen.
  RectTransform& confirmRect = Ui::MakeRect(s, "confirmationWindow");
  confirmRect.Stretch();
  CanvasGroup& confirm = Ui::AddGroup(confirmRect.gameObject(), 0);
  confirm.interactable = confirm.blocksRaycasts = false;
  highlight.confirmationWindow = &confirm;
  Ui::MakePanel(confirmRect.gameObject(), "Dim", {0.01f, 0.05f, 0.06f, 0.8f});
  Image& card = Ui::MakePanel(confirmRect.gameObject(), "Card", {0.03f, 0.16f, 0.19f, 0.98f}, ClubStyle().cornerRadius);
  Ui::Place(card.rectTransform(), {.size = {900, 560}});
  // The question in the middle of the space over the buttons.
  highlight.confirmationWindowText =
      &Label(card.gameObject(), "confirmationWindowText", "", 46, {.anchor = {0.5f, 1}, .size = {820, 300}, .position = {0, -195}});
  Button& yes = Ui::MakeButton(card.gameObject(), "confirmVoteButton", "CONFIRMAR", ClubStyle(), true);
  Ui::Place(RectOf(yes.gameObject()), {.anchor = {0.5f, 0}, .size = {400, 120}, .position = {215, 110}});
  Ui::OnClick(yes, [h] { h->OnClickConfirmVote(); });
  highlight.confirmationWindowVote = yes.gameObject().GetComponentInChildren<Text>();
  // The labels come in four languages: sized so the longest ("CONFIRMAR", "CANCEL·LA") fit.
  highlight.confirmationWindowVote->fontSize = 44;
  Button& no = Ui::MakeButton(card.gameObject(), "cancelVoteButton", "CANCELAR", ClubStyle(), false);
  Ui::Place(RectOf(no.gameObject()), {.anchor = {0.5f, 0}, .size = {400, 120}, .position = {-215, 110}});
  Ui::OnClick(no, [h] { h->OnClickConfirmationWindowCancel(); });
  highlight.confirmationWindowCancel = no.gameObject().GetComponentInChildren<Text>();
  highlight.confirmationWindowCancel->fontSize = 44;
  return parts;
}

VotingWheelParts BuildVotingWheel(Player& player, GameObject& s, VotingScreen& screen) {
  const VotingWheelParts parts = BuildVotingWheelParts(player, s, kMatchHeadingBand);
  screen.carousel = parts.carousel;
  screen.wheel = parts.wheel;
  screen.loadPlayerCarouselCardDataTrigger = parts.trigger;
  screen.snackbarCG = parts.snackbar;
  screen.snackBarText = parts.snackBarText;
  screen.weekNumber = parts.weekNumber;
  return parts;
}

}  // namespace MotmSubmodule
