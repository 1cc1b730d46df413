/*
 * Builds the match voting scene in one call and wires its parts together. BuildVotingMatchScene
 * first puts the data components on a root object, then builds the popups, screens, headline bar,
 * onboarding and loading cover. Two records gather the results: CanvasController gets the screens,
 * and VotingParts gets the pieces that HandOutParts spreads at the end. Taps reach the screens
 * through callbacks that hold raw pointers to components of the same scene. Icons and tab pills
 * are drawn into textures here from small coverage functions.
 */
#include "voting/scene/voting_scene.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/documents/voting/voting_document.h"
#include "common/ui_kit/blur_cover.h"
#include "common/ui_kit/ui_builder.h"
#include "common/ui_kit/ui_slots.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "host/host_handoff.h"
#include "platform/digests.h"
#include "platform/save_file_store.h"
#include "voting/data/data_dispatcher.h"
#include "voting/data/data_fetcher.h"
#include "voting/data/voting_images.h"
#include "voting/screens/canvas_controller.h"
#include "voting/screens/canvas_controller_pots.h"
#include "voting/screens/headline_area.h"
#include "voting/screens/intro_screens.h"
#include "voting/screens/language_manager.h"
#include "voting/screens/leaderboard_permission.h"
#include "voting/screens/leaderboard_screen.h"
#include "voting/screens/preferences_popup.h"
#include "voting/screens/primary_color_text.h"
#include "voting/screens/result_and_vote_screens.h"
#include "voting/screens/rewards.h"
#include "voting/screens/scene_markers.h"
#include "voting/screens/card_wheels.h"
#include "voting/screens/player_cards.h"
#include "voting/screens/voting_parts.h"
#include "voting/scene/results_wheel.h"
#include "voting/scene/voting_wheel.h"

#include "voting/scene/loading_error.h"
#include "voting/scene/scene_look.h"
#include "voting/scene/scene_parts.h"

namespace MotmSubmodule {

using namespace Terrace;
using Ui::Placement;
using namespace Parts;

namespace {

using Look::Ink;
using Look::kWhite;


// Two-part pill for the leaderboard's tab switch: gold under the selected half.
std::shared_ptr<Sprite> TabSprite(bool leftSelected) {
  // Draws the picture pixel by pixel: a white track over the full width at 15 percent and a gold
  // pill over one half. With leftSelected the gold spans 0 to 480, otherwise 480 to 960. The size
  // equals that of selectionTabBg in BuildLeaderboard, so there one texel covers one reference
  // pixel.
  constexpr int w = 960, h = 120;
  constexpr float r = 60;
  auto t = std::make_shared<Texture>(w, h);
  // Coverage of a pill spanning [x0, x1] at a pixel, with a one-pixel soft edge.
  auto coverage = [&](int x, int y, float x0, float x1) {
    const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
    // Distance is taken to the pill's centre line, which runs from x0 + 60 to x1 - 60; clamping px
    // to it gives the round ends. For the left half at y = 60, x = 479 has its centre at 479.5, so
    // d is about 59.5 and the coverage just under 1; x = 480 gives about 60.5 and coverage 0.
    const float cx = std::clamp(px, x0 + r, x1 - r);
    const float d = std::hypot(px - cx, py - h / 2.0f);
    return std::clamp(r - d + 0.5f, 0.0f, 1.0f);
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float outer = coverage(x, y, 0, w);
      const float gold = leftSelected ? coverage(x, y, 0, w / 2.0f) : coverage(x, y, w / 2.0f, w);
      // Gold over a faint white track.
      const float a = gold + (1 - gold) * 0.15f * outer;
      // Share of gold in the visible colour, once the alpha is divided out. With gold 0.5 and
      // outer 1, a is 0.575 and k is 0.87; on the bare track k is 0 and the pixel is white with
      // alpha 38. Outside the pill a is 0, and the test avoids dividing by it.
      const float k = a > 0 ? gold / a : 0;
      auto mix = [&](float g, float wh) { return static_cast<uint8_t>((g * k + wh * (1 - k)) * 255); };
      t->SetPixel(x, y, {mix(0.93f, 1), mix(0.73f, 1), mix(0.20f, 1), static_cast<uint8_t>(a * 255)});
    }
  }
  t->MarkChanged();
  return Sprite::Create(t);
}

// The headline bar follows the screen in front: its tab of that screen turns gold.
class HeadlineTabs final : public Component {
 public:
  // One tab of the bar with the screen it stands for. The links are weak, so Mark passes over an
  // image or label that has been destroyed.
  struct Tab {
    MotmScreen screen;
    Weak<Image> background;
    Weak<Text> label;
  };
  std::vector<Tab> tabs;

 protected:
  void Start() override {
    // HeadlineArea must sit on the same object; without it the tabs keep the colours they were
    // built with.
    if (auto* headline = GetComponent<HeadlineArea>()) {
      Keep(headline->SetCurrentScreen.Subscribe([this](MotmScreen s) { Mark(s); }));
      // The subscription covers later changes; this call paints the screen that is in front
      // already.
      Mark(headline->currentScreen);
    }
  }

 private:
  // Repaints each tab, not just the two that change, so the result does not depend on the earlier
  // state. A screen without a tab leaves them all plain.
  void Mark(MotmScreen screen) {
    for (Tab& tab : tabs) {
      const bool on = tab.screen == screen;
      if (Image* b = tab.background.Get()) b->color = on ? ClubStyle().secondary : Vector4{1, 1, 1, 0.10f};
      if (Text* l = tab.label.Get()) l->color = on ? Ink() : kWhite;
    }
  }
};

// ---- The bar's icons: drawn once at build time, white or gold on clear ----------------

// How much of the point (x, y) in the unit square (y down) an icon covers, 0 to 1.
using IconShape = std::function<float(float x, float y)>;

// Projects the point on the line from a to b; t clamped to 0..1 keeps the nearest point within the
// stroke, which rounds its ends. For the top row of Bars, the point (0.1, 0.28) gives t = -0.17,
// clamped to 0, and a distance of 0.1, more than 0.06, so the result is 0. The two ends must
// differ, as equal ones make the divisor zero.
float Segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
  const float dx = bx - ax, dy = by - ay;
  const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(x - ax - t * dx, y - ay - t * dy) <= halfWidth ? 1.0f : 0.0f;
}

// The edges count as inside, and the answer is a hard 0 or 1 like Segment's; the softening is left
// to Icon.
float Box(float x, float y, float x0, float y0, float x1, float y1) {
  return x >= x0 && x <= x1 && y >= y0 && y <= y1 ? 1.0f : 0.0f;
}

// Samples each pixel at 4 by 4 points, which turns the shapes' hard 0 or 1 into soft edges. The
// samples lie at 0.125, 0.375, 0.625 and 0.875 of the pixel, and dividing by 96 takes them to the
// unit square.
std::shared_ptr<Sprite> Icon(const IconShape& shape, Vector4 colour) {
  constexpr int n = 96, k = 4;  // pixels, samples per side
  auto t = std::make_shared<Texture>(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float covered = 0;
      for (int sy = 0; sy < k; ++sy)
        for (int sx = 0; sx < k; ++sx)
          covered += shape((x + (sx + 0.5f) / k) / n, (y + (sy + 0.5f) / k) / n);
      // Half covered, 8 of 16 samples, with kIconOff's 0.55 gives a = 0.275 and a stored alpha of
      // 70. The colour is written even where a is 0, so that blending between neighbouring texels
      // does not pull in another colour at the edge.
      const float a = covered / (k * k) * colour.w;
      t->SetPixel(x, y, {static_cast<uint8_t>(colour.x * 255), static_cast<uint8_t>(colour.y * 255),
                         static_cast<uint8_t>(colour.z * 255), static_cast<uint8_t>(a * 255)});
    }
  t->MarkChanged();
  return Sprite::Create(t);
}

// Two strokes that meet at the tip, (0.34, 0.5). Taking the larger value joins them; a sum would
// count the overlap twice and push the alpha past 1.
float ChevronLeft(float x, float y) {
  return std::max(Segment(x, y, 0.62f, 0.2f, 0.34f, 0.5f, 0.075f), Segment(x, y, 0.34f, 0.5f, 0.62f, 0.8f, 0.075f));
}
// Mirrored by flipping x, so the tip moves from 0.34 to 0.66.
float ChevronRight(float x, float y) { return ChevronLeft(1 - x, y); }
float Bars(float x, float y) {
  float c = 0;
  for (float row : {0.28f, 0.5f, 0.72f}) c = std::max(c, Segment(x, y, 0.2f, row, 0.8f, row, 0.06f));
  return c;
}
// All results: a list of matches, a dot before each line.
float List(float x, float y) {
  float c = 0;
  for (float row : {0.27f, 0.5f, 0.73f}) {
    c = std::max(c, std::hypot(x - 0.2f, y - row) <= 0.07f ? 1.0f : 0.0f);
    // The stroke's round end reaches back to 0.38 - 0.055 = 0.325, which leaves a gap after the
    // dot, whose edge is at 0.27.
    c = std::max(c, Segment(x, y, 0.38f, row, 0.82f, row, 0.055f));
  }
  return c;
}
// Predict: a tick in a ring.
float Tick(float x, float y) {
  const float d = std::hypot(x - 0.5f, y - 0.5f);
  // The ring is 0.08 wide, about 8 of the icon's 96 pixels.
  const float ring = d <= 0.42f && d >= 0.34f ? 1.0f : 0.0f;
  // The two strokes share the point (0.45, 0.65), where the tick bends; its far end stays clear of
  // the ring's inner edge at 0.34.
  return std::max({ring, Segment(x, y, 0.32f, 0.52f, 0.45f, 0.65f, 0.055f), Segment(x, y, 0.45f, 0.65f, 0.69f, 0.37f, 0.055f)});
}
// Leaderboard: a podium.
float Podium(float x, float y) {
  // Three blocks with a common foot at 0.82 and gaps of 0.02, about two texels. Their tops at
  // 0.22, 0.42 and 0.56 make the middle one the tallest, then the left, then the right.
  return std::max({Box(x, y, 0.38f, 0.22f, 0.62f, 0.82f), Box(x, y, 0.12f, 0.42f, 0.36f, 0.82f),
                   Box(x, y, 0.64f, 0.56f, 0.88f, 0.82f)});
}
// Rewards: a star.
float StarIcon(float x, float y) {
  // Inside the star when the point lies within the polygon of its ten corners.
  constexpr int corners = 10;
  float vx[corners], vy[corners];
  for (int i = 0; i < corners; ++i) {
    constexpr float kPi = 3.14159265f;
    // Corners go round in steps of 36 degrees, starting at -90, which is up because y points down:
    // corner 0 is (0.5, 0.10). Even corners are the tips, odd ones the notches between them.
    const float angle = -kPi / 2 + kPi * static_cast<float>(i) / 5;
    const float r = i % 2 == 0 ? 0.44f : 0.19f;
    vx[i] = 0.5f + r * std::cos(angle);
    // The centre is at 0.54 since a five-pointed star reaches 0.44 up from it but about 0.36 down;
    // the span is then 0.10 to 0.90, level in the square.
    vy[i] = 0.54f + r * std::sin(angle);
  }
  // Counts the edges that a ray going right from the point would cross; an odd count means inside.
  // An edge whose ends lie on the same side of y fails the first test, so the division by vy[j] -
  // vy[i] is not reached with a zero.
  bool inside = false;
  for (int i = 0, j = corners - 1; i < corners; j = i++)
    if ((vy[i] > y) != (vy[j] > y) && x < (vx[j] - vx[i]) * (y - vy[i]) / (vy[j] - vy[i]) + vx[i]) inside = !inside;
  return inside ? 1.0f : 0.0f;
}

// The pale shade for a menu icon whose screen is not in front; LayOutHeadlineMenu draws a second
// copy of each entry's icon with it.
const Vector4 kIconOff{1, 1, 1, 0.55f};

// A square control of the bar: a translucent pill with an icon, raising `action`.
Button& IconButton(GameObject& parent, const std::string& name, const std::string& iconName,
                   std::shared_ptr<Sprite> icon, const Placement& at, std::function<void()> action) {
  Image& pill = Ui::MakePanel(parent, name, {1, 1, 1, 0.10f}, 30);
  Ui::Place(pill.rectTransform(), at);
  Button& button = pill.gameObject().AddComponent<Button>();
  button.targetGraphic = &pill;
  Ui::OnClick(button, std::move(action));
  RectTransform& iconRect = Ui::MakeRect(pill.gameObject(), iconName);
  Ui::Place(iconRect, {.size = {56, 56}});
  Image& image = iconRect.gameObject().AddComponent<Image>();
  image.sprite = std::move(icon);
  // The icon lies over the pill; with its own hits off, a tap on it goes to the pill, which is the
  // button's target.
  image.raycastTarget = false;
  return button;
}

// The bar's top: the sponsor strip with its logo in the middle; back, the title, the
// user's score and the menu button.
void LayOutHeadlineTop(GameObject& bar, HeadlineArea* h) {
  // The strip takes the top 130 pixels. The row with back, title, score and menu is centred 190
  // below the top edge, its 100-pixel buttons spanning 140 to 240.
  PictureSlot(bar, "sponsorBg_", {.anchor = {0.5f, 1}, .size = {1080, 130}, .position = {0, -65}});
  PictureSlot(bar, "sponsorTitleBar_", {.anchor = {0.5f, 1}, .size = {324, 90}, .position = {0, -65}});
  IconButton(bar, "mainBackButton", "backIcon", Icon(ChevronLeft, kWhite),
             {.anchor = {0, 1}, .size = {100, 100}, .position = {80, -190}}, [h] { h->OnClickMainBack(); });
  Text& title = Label(bar, "title", HeadlineArea::kSpanishTitle, 40, {.anchor = {0.5f, 1}, .size = {560, 90}, .position = {-60, -190}});
  title.gameObject().AddComponent<PrimaryColorText>();
  Image& scoreBadge = Ui::MakePanel(bar, "scoreBadge", {0, 0, 0, 0.28f}, 38);
  Ui::Place(scoreBadge.rectTransform(), {.anchor = {1, 1}, .size = {170, 76}, .position = {-225, -190}});
  scoreBadge.raycastTarget = false;
  // The number is aligned right and the unit left, so they meet at a fixed place: the score's box
  // ends at 98 of the badge's 170 pixels, the unit's begins at 108, and a longer score grows to
  // the left.
  Label(scoreBadge.gameObject(), "score", "0", 36, {.anchor = {0, 0.5f}, .size = {84, 70}, .position = {56, 0}},
        ClubStyle().secondary, FontStyle::Bold, TextAnchor::MiddleRight);
  Label(scoreBadge.gameObject(), "scoreUnit", "PTS", 22, {.anchor = {1, 0.5f}, .size = {52, 70}, .position = {-36, 0}},
        ClubStyle().muted, FontStyle::Bold, TextAnchor::MiddleLeft);
  IconButton(bar, "menuButton", "menuIcon", Icon(Bars, kWhite), {.anchor = {1, 1}, .size = {100, 100}, .position = {-80, -190}},
             [h] { h->OnClickMenu(); });
}

// The left and right tabs either side of the four screens' tabs.
void LayOutHeadlineTabs(GameObject& bar, HeadlineArea* h) {
  IconButton(bar, "leftTab", "leftTabIcon", Icon(ChevronLeft, kWhite),
             {.anchor = {0, 1}, .size = {76, 84}, .position = {52, -320}}, [h] { h->OnClickLeftTab(); });
  IconButton(bar, "rightTab", "rightTabIcon", Icon(ChevronRight, kWhite),
             {.anchor = {1, 1}, .size = {76, 84}, .position = {-52, -320}}, [h] { h->OnClickRightTab(); });
  // Goes on the bar itself, since its Start looks for HeadlineArea on its own object;
  // BuildHeadline adds that one before it calls here.
  HeadlineTabs& tabs = bar.AddComponent<HeadlineTabs>();
  // A row of the table below; the member pointer lets one loop wire a different handler to each
  // tab.
  struct TabSpec {
    const char* name;
    const char* label;
    MotmScreen screen;
    void (HeadlineArea::*click)();
  };
  const TabSpec specs[] = {
      {"allResultsTab", "PARTIDOS", MotmScreen::AllResult, &HeadlineArea::OnClickAllResults},
      {"predictTab", "VOTAR", MotmScreen::Voting, &HeadlineArea::OnClickPredict},
      {"leaderboardTab", "RANKING", MotmScreen::Leaderboard, &HeadlineArea::OnClickLeaderboard},
      {"rewardsTab", "PREMIOS", MotmScreen::Rewards, &HeadlineArea::OnClickRewards},
  };
  // Centres run -336, -112, 112, 336: a 208-wide pill plus a gap of 16. The row then spans -440 to
  // 440, which leaves 10 pixels to each arrow button, whose inner edges are at -450 and 450.
  float x = -336;
  for (const TabSpec& spec : specs) {
    Image& pill = Ui::MakePanel(bar, spec.name, {1, 1, 1, 0.10f}, 40);
    Ui::Place(pill.rectTransform(), {.anchor = {0.5f, 1}, .size = {208, 84}, .position = {x, -320}});
    Button& button = pill.gameObject().AddComponent<Button>();
    button.targetGraphic = &pill;
    // The member pointer is copied into the callback because specs is gone once this function
    // returns; a reference to spec would dangle.
    Ui::OnClick(button, [h, click = spec.click] { (h->*click)(); });
    Text& label = Label(pill.gameObject(), "Text", spec.label, 30, {.size = {208, 84}});
    tabs.tabs.push_back({spec.screen, &pill, &label});
    x += 224;
  }
}

// One row of the drop-down menu: a button that folds the menu and then does `action`.
Image& MenuRow(GameObject& menu, const char* name, float y, std::function<void()> action) {
  // The row just raises `action`; folding the menu is up to the callers, whose callbacks bring the
  // HideMenu call with them.
  Image& row = Ui::MakePanel(menu, name, Row(), 30);
  Ui::Place(row.rectTransform(), {.anchor = {0.5f, 1}, .size = {500, 104}, .position = {0, y}});
  Button& button = row.gameObject().AddComponent<Button>();
  button.targetGraphic = &row;
  Ui::OnClick(button, std::move(action));
  return row;
}

// The drop-down menu under the menu button, over the screens (it hangs below the bar and
// moves with it): the four entries, their icons lit for the screen in front, the other
// voting scenes, and the match sponsor at its foot.
void LayOutHeadlineMenu(GameObject& bar, HeadlineArea& headline) {
  HeadlineArea* h = &headline;
  RectTransform& menuRect = Ui::MakeRect(bar, "menuView");
  // The anchor is the bar's top right corner and the position is the menu's centre: half its
  // height of 940 is 470, so its top lies 250 below the bar's top, 10 under the menu button. Its
  // right edge is 30 pixels in from the bar's.
  Ui::Place(menuRect, {.anchor = {1, 1}, .size = {560, 940}, .position = {-310, -250 - 470}});
  GameObject& menu = menuRect.gameObject();
  Image& menuBg = Ui::MakePanel(menu, "menuBg", {0.03f, 0.16f, 0.19f, 1}, ClubStyle().cornerRadius);
  menuBg.raycastTarget = true;  // a tap between the entries stays in the menu
  CanvasGroup& menuGroup = Ui::AddGroup(menu, 0);
  // The menu starts folded. Alpha 0 alone would leave an unseen panel that still swallows taps
  // meant for the screens under it.
  menuGroup.interactable = menuGroup.blocksRaycasts = false;
  // One menu entry. `active` and `inactive` point to the members of HeadlineArea that get the gold
  // and the pale sprite, so the loop can fill a different pair for each entry.
  struct Entry {
    const char* name;
    const char* icon;
    const char* label;
    std::shared_ptr<Sprite> HeadlineArea::*active;
    std::shared_ptr<Sprite> HeadlineArea::*inactive;
    IconShape shape;
    void (HeadlineArea::*click)();
  };
  const Entry entries[] = {
      {"allResultsItem", "allResults", "PARTIDOS", &HeadlineArea::allresultsActive, &HeadlineArea::allresultsInActive,
       List, &HeadlineArea::OnClickAllResults},
      {"predictItem", "predict", "VOTAR", &HeadlineArea::predictActive, &HeadlineArea::predictInActive, Tick,
       &HeadlineArea::OnClickPredict},
      {"leaderboardItem", "leaderboad", "RANKING", &HeadlineArea::leaderboardActive, &HeadlineArea::leaderboardInActive,
       Podium, &HeadlineArea::OnClickLeaderboard},
      {"rewardsItem", "rewards", "PREMIOS", &HeadlineArea::rewardsActive, &HeadlineArea::rewardsInActive, StarIcon,
       &HeadlineArea::OnClickRewards},
  };
  // Rows are 104 tall and 118 apart, a gap of 14. The four entries sit at -90, -208, -326 and
  // -444, and the two scene rows carry on at -562 and -680, so y runs through both loops. The last
  // row ends 732 below the menu's top; the sponsor caption starts at 770, so a further row would
  // run into it.
  float y = -90;
  for (const Entry& e : entries) {
    // An entry opens its screen and folds the menu away.
    Image& row = MenuRow(menu, e.name, y, [h, click = e.click] {
      (h->*click)();
      h->HideMenu();
    });
    // Both versions are drawn here and kept in HeadlineArea, so lighting an entry needs no more
    // than a change of sprite. The row starts with the pale one.
    headline.*e.active = Icon(e.shape, ClubStyle().secondary);
    headline.*e.inactive = Icon(e.shape, kIconOff);
    RectTransform& iconRect = Ui::MakeRect(row.gameObject(), e.icon);
    Ui::Place(iconRect, {.anchor = {0, 0.5f}, .size = {64, 64}, .position = {66, 0}});
    Image& icon = iconRect.gameObject().AddComponent<Image>();
    icon.sprite = headline.*e.inactive;
    icon.raycastTarget = false;
    Label(row.gameObject(), "Text", e.label, 34, {.anchor = {0, 0.5f}, .size = {340, 80}, .position = {300, 0}}, kWhite,
          FontStyle::Bold, TextAnchor::MiddleLeft);
    y -= 118;
  }
  // The other voting scenes: the season's vote (menu item 0) and the voting hub (item 1).
  const std::pair<const char*, const char*> scenes[] = {{"seasonItem", "TEMPORADA"}, {"hubItem", "INICIO"}};
  // `index` is copied into the callback and is also the item number OnClickMenuItem receives, so
  // the order of `scenes` matters. The menu is folded first, before the item can lead away from
  // this scene.
  for (int index = 0; index < 2; ++index) {
    Image& row = MenuRow(menu, scenes[index].first, y, [h, index] {
      h->HideMenu();
      h->OnClickMenuItem(index);
    });
    Label(row.gameObject(), "Text", scenes[index].second, 34, {.size = {500, 80}}, kWhite, FontStyle::Bold);
    y -= 118;
  }
  Label(menu, "sponsorCaption", "Patrocinado por", 26, {.anchor = {0.5f, 0}, .size = {500, 40}, .position = {0, 150}},
        ClubStyle().muted, FontStyle::Normal);
  PictureSlot(menu, "sponsor", {.anchor = {0.5f, 0}, .size = {270, 90}, .position = {0, 80}});
}

HeadlineArea& BuildHeadline(GameObject& canvas) {
  RectTransform& rect = Ui::MakeRect(canvas, "headlineArea");
  // Positions go by the centre, so half the height down from the top edge puts the bar flush with
  // it.
  Ui::Place(rect, {.anchor = {0.5f, 1}, .size = {1080, kHeadlineHeight}, .position = {0, -kHeadlineHeight / 2}});
  GameObject& bar = rect.gameObject();
  Ui::AddGroup(bar, 1);  // the bar is a screen of its own, always up
  Ui::MakeGradient(bar, "background", {0.02f, 0.26f, 0.29f, 0.98f}, {0.02f, 0.14f, 0.17f, 0.98f});
  HeadlineArea& headline = bar.AddComponent<HeadlineArea>();
  headline.noneSeclected = Ui::RoundedSprite(canvas.player(), 40);
  headline.leftSelected = TabSprite(true);
  LayOutHeadlineTop(bar, &headline);
  LayOutHeadlineTabs(bar, &headline);
  LayOutHeadlineMenu(bar, headline);
  // Must come after the three layouts: they name their objects but hand no label or picture slot
  // to `headline` themselves, so linking by name needs the finished tree. Renaming an object there
  // can break its link here.
  BindNamedParts(headline, bar);
  return headline;
}

// A results or voting screen: its heading; the cards come with the screens themselves.
template <class Screen>
Screen& BuildMatchScreen(GameObject& canvas, const std::string& name, const std::string& heading) {
  Screen& screen = ScreenObject<Screen>(canvas, name);
  Label(screen.gameObject(), "Heading", heading, 56, {.anchor = {0.5f, 1}, .size = {960, 100}, .position = {0, -90}});
  return screen;
}

// `height` is the distance between rows, not the row's own size: with 124 a row is 110 tall, and
// index 2 starts 248 below the top. Anchors at the left and right edges with a zero width offset
// stretch it to the parent's width. Object names count from 1.
GameObject& PlayerRow(GameObject& parent, int index, float height) {
  RectTransform& rect = Ui::MakeRect(parent, "playerRow" + std::to_string(index + 1));
  rect.SetAnchors({0, 1}, {1, 1});
  rect.pivot = {0.5f, 1};
  rect.sizeDelta = {0, height - 14};
  rect.SetAnchoredPosition({0, -static_cast<float>(index) * height});
  GameObject& row = rect.gameObject();
  Ui::MakePanel(row, "RowBg", Row(), 30).raycastTarget = false;
  PlayerScoreTableRow& r = row.AddComponent<PlayerScoreTableRow>();
  Image& badge = Ui::MakePanel(row, "StandingBadge", ClubStyle().secondary, 36);
  Ui::Place(badge.rectTransform(), {.anchor = {0, 0.5f}, .size = {72, 72}, .position = {70, 0}});
  r.standing = &Label(badge.gameObject(), "standing", "", 38, {.size = {72, 72}}, Ink());
  RectTransform& shot = Ui::MakeRect(row, "playerHeadShot");
  Ui::Place(shot, {.anchor = {0, 0.5f}, .size = {92, 92}, .position = {180, 0}});
  RawImage& head = shot.gameObject().AddComponent<RawImage>();
  head.raycastTarget = false;
  r.playerHeadShot = &head;
  r.tempTexture = Clear();
  r.playerName = &Label(row, "playerName", "", 40, {.anchor = {0, 0.5f}, .size = {520, 80}, .position = {500, 0}},
                        kWhite, FontStyle::Bold, TextAnchor::MiddleLeft);
  r.score = &Label(row, "score", "", 44, {.anchor = {1, 0.5f}, .size = {200, 60}, .position = {-125, 14}},
                   ClubStyle().secondary, FontStyle::Bold, TextAnchor::MiddleRight);
  r.scoreUnit = &Label(row, "scoreUnit", "", 24, {.anchor = {1, 0.5f}, .size = {200, 34}, .position = {-125, -30}},
                       ClubStyle().muted, FontStyle::Normal, TextAnchor::MiddleRight);
  // Rows are built ahead of the data, so each starts switched off and shows nothing until there is
  // a player for it.
  row.SetActive(false);
  return row;
}

// Builds a row for the recycling list, which gets this function through rowFactory. Unlike
// PlayerRow it takes no index and sets no anchors, size or position, since a recycled row stands
// for different users over time.
GameObject& UserRow(RectTransform& content) {
  RectTransform& rect = Ui::MakeRect(content.gameObject(), "userRow");
  GameObject& row = rect.gameObject();
  Ui::MakePanel(row, "RowBg", Row(), 30).raycastTarget = false;
  UserScoreTableRow& r = row.AddComponent<UserScoreTableRow>();
  r.standing = &Label(row, "standing", "", 40, {.anchor = {0, 0.5f}, .size = {110, 80}, .position = {80, 0}},
                      ClubStyle().secondary);
  r.playerName = &Label(row, "playerName", "", 40, {.anchor = {0, 0.5f}, .size = {580, 80}, .position = {450, 0}},
                        kWhite, FontStyle::Normal, TextAnchor::MiddleLeft);
  r.score = &Label(row, "score", "", 42, {.anchor = {1, 0.5f}, .size = {200, 60}, .position = {-125, 14}}, kWhite,
                   FontStyle::Normal, TextAnchor::MiddleRight);
  r.scoreUnit = &Label(row, "scoreUnit", "", 24, {.anchor = {1, 0.5f}, .size = {200, 34}, .position = {-125, -30}},
                       ClubStyle().muted, FontStyle::Normal, TextAnchor::MiddleRight);
  return row;
}

LeaderboardScreen& BuildLeaderboard(GameObject& canvas) {
  LeaderboardScreen& screen = ScreenObject<LeaderboardScreen>(canvas, "leaderboardScreen");
  GameObject& s = screen.gameObject();
  LeaderboardScreen* ls = &screen;
  Label(s, "Heading", "CLASIFICACIÓN", 56, {.anchor = {0.5f, 1}, .size = {960, 90}, .position = {0, -80}});

  // Both states of the switch are drawn up front, so changing tab takes a swap of sprites and no
  // new drawing.
  screen.motmSelected = TabSprite(true);
  screen.userscoresSelected = TabSprite(false);
  // The white tint leaves the sprite's own gold and white as drawn. The type is then set to Simple
  // because the picture fits the slot as a whole, unlike a rounded panel whose corners are kept
  // apart from its middle.
  Image& tabs = Ui::MakePanel(s, "selectionTabBg", kWhite);
  tabs.sprite = screen.motmSelected;
  tabs.type = ImageType::Simple;
  Ui::Place(tabs.rectTransform(), {.anchor = {0.5f, 1}, .size = {960, 120}, .position = {0, -200}});
  screen.selectionTabBg = &tabs;
  // Makes one half of the switch: a 480-wide area centred at -240 or 240 whose image is fully
  // transparent, there to take the tap while the shared sprite shows through. The inner callback
  // copies ls and click, because what this lambda captures by reference ends with the function.
  auto tabButton = [&](const std::string& name, const std::string& text, float x, void (LeaderboardScreen::*click)()) {
    RectTransform& r = Ui::MakeRect(tabs.gameObject(), name);
    Ui::Place(r, {.size = {480, 120}, .position = {x, 0}});
    Image& hit = r.gameObject().AddComponent<Image>();
    hit.color = {0, 0, 0, 0};
    Button& b = r.gameObject().AddComponent<Button>();
    b.targetGraphic = &hit;
    Ui::OnClick(b, [ls, click] { (ls->*click)(); });
    return &Label(r.gameObject(), "Text", text, 38, {.size = {480, 120}});
  };
  screen.motmStandingText = tabButton("motmStandingButton", "JUGADORES", -240, &LeaderboardScreen::OnClickMoTM);
  screen.userscoreText = tabButton("userscoreButton", "AFICIONADOS", 240, &LeaderboardScreen::OnClickUserScore);
  // Matches the state that motmSelected shows: black text on the gold left half, yellow on the
  // right. The tables below start the same way, players visible and users hidden, so a different
  // opening tab means changing sprite, text colours and groups together.
  screen.motmStandingText->color = screen.black;
  screen.userscoreText->color = screen.yellow;

  // Shared by the two tables, so switching tabs swaps them in place; they span 300 to 1260 below
  // the screen's top.
  const Placement table{.anchor = {0.5f, 1}, .size = {960, 960}, .position = {0, -780}};
  constexpr float kRowHeight = 124;
  // The player standings: fixed rows on a scrolling view.
  RectTransform& players = Ui::MakeRect(s, "motmStandingTable");
  Ui::Place(players, table);
  screen.motmStandingTable = &Ui::AddGroup(players.gameObject(), 1);
  RectTransform& playerView = Ui::MakeRect(players.gameObject(), "playerScrollView");
  playerView.Stretch();
  playerView.gameObject().AddComponent<RectMask>();
  ScrollRect& playerScroll = playerView.gameObject().AddComponent<ScrollRect>();
  RectTransform& playerRows = Ui::MakeRect(playerView.gameObject(), "playerscoreRowsParent");
  playerRows.SetAnchors({0, 1}, {1, 1});
  playerRows.pivot = {0.5f, 1};
  // Height for the full set of rows, 124 each, with the same count as the loop below builds; a
  // smaller value would leave the last rows out of the scroll's reach.
  playerRows.sizeDelta = {0, kRowHeight * LeaderboardScreen::kMostPlayerRows};
  playerScroll.content = &playerRows;
  for (int i = 0; i < static_cast<int>(LeaderboardScreen::kMostPlayerRows); ++i)
    PlayerRow(playerRows.gameObject(), i, kRowHeight);
  screen.playerscoreRowsParent = &playerRows.gameObject();

  // The user standings on the recycling list, under the frosted cover until consent.
  RectTransform& usersTable = Ui::MakeRect(s, "userscoresTable");
  Ui::Place(usersTable, table);
  CanvasGroup& usersGroup = Ui::AddGroup(usersTable.gameObject(), 0);
  usersGroup.interactable = usersGroup.blocksRaycasts = false;
  screen.userscoresTable = &usersGroup;
  RectTransform& userView = Ui::MakeRect(usersTable.gameObject(), "userScrollView");
  userView.Stretch();
  RecyclingList& list = Ui::MakeRecyclingList(userView.gameObject(), kRowHeight);
  list.rowFactory = [](RectTransform& content) -> GameObject& { return UserRow(content); };
  screen.scroll = &list;
  // MakeRecyclingList has to come first: the ScrollRect and its content on userView come from it,
  // and this line follows both pointers without a check.
  screen.userscoreRowsParent = &userView.gameObject().GetComponent<ScrollRect>()->content->gameObject();
  // A child of the users' table, so it shows and fades along with it, and made after the list so
  // that it lies on top.
  Ui::BlurCover blur = Ui::MakeBlurCover(usersTable.gameObject(), "blur", ClubStyle(),
                                         "Comparte tu nombre para ver\nla clasificación de aficionados");
  screen.blur = blur.group;

  Button& settings = KitButton(s, "settingsButton", "PRIVACIDAD", {.anchor = {0.5f, 0}, .size = {520, 120}, .position = {0, 150}},
                               false, [ls] { ls->OnClickSettings(); });
  // Off at first like the users' table, since the players' tab opens first. Fading the group alone
  // would hide the button without disabling it.
  settings.interactable = false;
  Ui::AddGroup(settings.gameObject(), 0);  // the button with its label fades with the tab
  screen.settingsButton = &settings;
  screen.loading = &Label(s, "loading", "Cargando...", 44, {.size = {900, 100}, .position = {0, 0}}, ClubStyle().muted,
                          FontStyle::Normal);

  Image& bar = Ui::MakePanel(s, "snackbar", ClubStyle().secondary, 36);
  Ui::Place(bar.rectTransform(), {.anchor = {0.5f, 0}, .size = {900, 120}, .position = {0, 320}});
  bar.raycastTarget = false;
  Label(bar.gameObject(), "Text", "Preferencias guardadas", 40, {.size = {900, 120}}, Ink());
  CanvasGroup& snack = Ui::AddGroup(bar.gameObject(), 0);
  // The bar lies over the lower part of the screen; with blocking off it lets taps through even
  // while it is visible.
  snack.blocksRaycasts = false;
  screen.snackbar = &snack;
  return screen;
}

InstructionScreen& BuildInstructions(GameObject& canvas) {
  InstructionScreen& screen = ScreenObject<InstructionScreen>(canvas, "instructionScreen");
  GameObject& s = screen.gameObject();
  Ui::MakePanel(s, "Dim", {0.02f, 0.10f, 0.12f, 0.96f});
  Label(s, "Heading", "CÓMO VOTAR", 64, {.anchor = {0.5f, 1}, .size = {960, 110}, .position = {0, -120}},
        ClubStyle().secondary);
  const char* steps[] = {"Gira la rueda y elige a tu jugador", "Pulsa VOTAR y confirma tu voto",
                         "Sigue los porcentajes en directo", "Suma puntos y gana premios cada semana"};
  for (int i = 0; i < 4; ++i) {
    // The cards centre at -265, -433, -601 and -769; each is 150 tall, which leaves 18 between
    // them.
    const float y = -265 - i * 168.0f;
    Image& card = Ui::MakePanel(s, "step" + std::to_string(i + 1), Row(), 36);
    Ui::Place(card.rectTransform(), {.anchor = {0.5f, 1}, .size = {940, 150}, .position = {0, y}});
    card.raycastTarget = false;
    Image& badge = Ui::MakePanel(card.gameObject(), "Badge", ClubStyle().secondary, 48);
    Ui::Place(badge.rectTransform(), {.anchor = {0, 0.5f}, .size = {96, 96}, .position = {90, 0}});
    Label(badge.gameObject(), "Number", std::to_string(i + 1), 52, {.size = {96, 96}}, Ink());
    Label(card.gameObject(), "Text", steps[i], 38, {.anchor = {0, 0.5f}, .size = {720, 140}, .position = {540, 0}},
          kWhite, FontStyle::Normal, TextAnchor::MiddleLeft);
  }
  Label(s, "SponsorCaption", "Patrocinado por", 32, {.anchor = {0.5f, 0}, .size = {600, 50}, .position = {0, 600}},
        ClubStyle().muted, FontStyle::Normal);
  screen.instructionSponsor =
      &PictureSlot(s, "instructionSponsor", {.anchor = {0.5f, 0}, .size = {450, 150}, .position = {0, 480}});
  // The button is a child of this screen's object, so the pointer in its callback does not outlive
  // the screen it names.
  InstructionScreen* is = &screen;
  KitButton(s, "exitInstructionButton", "¡A VOTAR!", {.anchor = {0.5f, 0}, .size = {640, 150}, .position = {0, 200}},
            true, [is] { is->OnClickExitInstruction(); });
  return screen;
}

RewardsScreen& BuildRewards(GameObject& canvas) {
  RewardsScreen& screen = ScreenObject<RewardsScreen>(canvas, "rewardsScreen");
  GameObject& s = screen.gameObject();
  Label(s, "Heading", "PREMIOS", 64, {.anchor = {0.5f, 1}, .size = {960, 110}, .position = {0, -100}}, ClubStyle().secondary);
  // Kept as an object, like noPrizes below, so that the whole line can be switched on or off.
  screen.prizesCaption = &Label(s, "Subheading", "Vota en el partido abierto y entra en el sorteo", 36,
                                {.anchor = {0.5f, 1}, .size = {960, 70}, .position = {0, -190}}, ClubStyle().muted,
                                FontStyle::Normal)
                              .gameObject();
  RewardsScreen* rs = &screen;
  // Makes a picture that is its own button. The raw image is the button's target graphic, so it
  // has to take hits; with raycastTarget off a tap would pass through it.
  auto prize = [&](const std::string& name, float y, void (RewardsScreen::*click)()) {
    ServerLoadImage& slot = PictureSlot(s, name, {.anchor = {0.5f, 1}, .size = {760, 532}, .position = {0, y}});
    Button& b = slot.gameObject().AddComponent<Button>();
    slot.GetComponent<RawImage>()->raycastTarget = true;
    b.targetGraphic = slot.GetComponent<RawImage>();
    Ui::OnClick(b, [rs, click] { (rs->*click)(); });
    return &slot;
  };
  // At 532 tall, the two pictures span 274 to 806 and 844 to 1376 below the top. The noPrizes text
  // is centred at 560, inside the first picture, so showing it together with the pictures would
  // put one over the other; this builder hides neither.
  screen.grandPrize = prize("grandPrize", -540, &RewardsScreen::OnClickGrandPrize);
  screen.regularPrize = prize("regularPrize", -1110, &RewardsScreen::OnClickRegularPrize);
  screen.noPrizes = &Label(s, "noPrizes", "Ahora no hay ningún partido abierto.\nLos premios vuelven con la próxima votación.", 40,
                           {.anchor = {0.5f, 1}, .size = {940, 200}, .position = {0, -560}}, kWhite, FontStyle::Normal)
                         .gameObject();
  return screen;
}

OnboardingScreen& BuildOnboarding(Player& player) {
  // The canvas numbers stack the scene: 0 for the voting screens, 5 for this one, 8 for the popups
  // and 10 for the loading cover.
  Canvas& canvas = Ui::MakeCanvas(player, "OnboardingCanvas", 5);
  RectTransform& rect = Ui::MakeRect(canvas.gameObject(), "onboardingScreen");
  rect.Stretch();
  Ui::AddGroup(rect.gameObject(), 1);
  OnboardingScreen& screen = rect.gameObject().AddComponent<OnboardingScreen>();
  // Siblings draw in the order they are made: the splash covers the instructions, and the clear
  // tap panel, made last, lies over both and gets the touch.
  screen.instructions = &PictureSlot(rect.gameObject(), "instructions", nullptr);
  screen.splash = &PictureSlot(rect.gameObject(), "splash", nullptr);
  // A tap anywhere goes on.
  Image& hit = Ui::MakePanel(rect.gameObject(), "nextButton", {0, 0, 0, 0});
  Button& next = hit.gameObject().AddComponent<Button>();
  next.targetGraphic = &hit;
  OnboardingScreen* os = &screen;
  Ui::OnClick(next, [os] { os->OnClickNext(); });
  return screen;
}

// The preferences and prize popups, into the scene's record.
void BuildPopups(Player& player, VotingParts& parts) {
  Canvas& canvas = Ui::MakeCanvas(player, "PopupCanvas", 8);
  // Preferences.
  RectTransform& rect = Ui::MakeRect(canvas.gameObject(), "prefrencesPopUpScreen");
  rect.Stretch();
  CanvasGroup& group = Ui::AddGroup(rect.gameObject(), 0);
  // The popup fills the screen and has a dim panel: left blocking at alpha 0, it would take taps
  // meant for the canvases under it. The same holds for the prize popup below.
  group.interactable = group.blocksRaycasts = false;
  PrefrencesPopUpScreen& popup = rect.gameObject().AddComponent<PrefrencesPopUpScreen>();
  parts.preferencesPopup = &popup;
  Ui::MakePanel(rect.gameObject(), "Dim", Dim());
  Image& card = Ui::MakePanel(rect.gameObject(), "Card", Card(), ClubStyle().cornerRadius);
  Ui::Place(card.rectTransform(), {.size = {920, 640}});
  Label(card.gameObject(), "Title", "TU PRIVACIDAD", 54, {.anchor = {0.5f, 1}, .size = {840, 90}, .position = {0, -90}},
        ClubStyle().secondary);
  Label(card.gameObject(), "Question", "¿Quieres aparecer con tu nombre en la\nclasificación de aficionados?", 40,
        {.anchor = {0.5f, 1}, .size = {840, 160}, .position = {0, -230}}, kWhite, FontStyle::Normal);
  // These sprites carry their tint in themselves, so an option changes its look by swapping
  // sprites; its image stays white, which leaves the colours as they are.
  popup.selected = TintedRounded(player, 40, ClubStyle().secondary);
  popup.unselected = TintedRounded(player, 40, {1, 1, 1, 0.16f});
  PrefrencesPopUpScreen* p = &popup;
  // Returns image and label together since the popup needs both. `name` also gives the label's
  // object its name, such as yesText.
  auto option = [&](const std::string& name, const std::string& text, float x, void (PrefrencesPopUpScreen::*click)()) {
    Image& image = Ui::MakePanel(card.gameObject(), name, kWhite, 40);
    Ui::Place(image.rectTransform(), {.anchor = {0.5f, 0}, .size = {360, 130}, .position = {x, 110}});
    Button& b = image.gameObject().AddComponent<Button>();
    b.targetGraphic = &image;
    Ui::OnClick(b, [p, click] { (p->*click)(); });
    Text& label = Label(image.gameObject(), name + "Text", text, 44, {.size = {360, 130}});
    return std::pair{&image, &label};
  };
  auto [yes, yesText] = option("yes", "SÍ", -200, &PrefrencesPopUpScreen::OnClickYes);
  auto [no, noText] = option("no", "NO", 200, &PrefrencesPopUpScreen::OnClickNo);
  popup.yes = yes;
  popup.no = no;
  popup.yesText = yesText;
  popup.noText = noText;
  // Both options start unmarked, so the card suggests no answer before there is one.
  yes->sprite = no->sprite = popup.unselected;

  // The prize.
  RectTransform& prizeRect = Ui::MakeRect(canvas.gameObject(), "prizePopup");
  prizeRect.Stretch();
  CanvasGroup& prizeGroup = Ui::AddGroup(prizeRect.gameObject(), 0);
  prizeGroup.interactable = prizeGroup.blocksRaycasts = false;
  PrizePopupView& prize = prizeRect.gameObject().AddComponent<PrizePopupView>();
  parts.prizePopup = &prize;
  prize.cg = &prizeGroup;
  Ui::MakePanel(prizeRect.gameObject(), "Dim", Dim());
  Image& prizeCard = Ui::MakePanel(prizeRect.gameObject(), "Card", Card(), ClubStyle().cornerRadius);
  Ui::Place(prizeCard.rectTransform(), {.size = {920, 1000}});
  prize.title = &Label(prizeCard.gameObject(), "title", "", 50, {.anchor = {0.5f, 1}, .size = {840, 90}, .position = {0, -90}},
                       ClubStyle().secondary);
  prize.matchTitle = &Label(prizeCard.gameObject(), "matchTitle", "", 34,
                            {.anchor = {0.5f, 1}, .size = {840, 90}, .position = {0, -175}}, kWhite, FontStyle::Normal);
  ServerLoadImage& prizeImage = PictureSlot(prizeCard.gameObject(), "prizeImage", {.size = {780, 546}, .position = {0, 20}});
  prize.prizeImage = &prizeImage;
  prize.defaultPrizeTex = Clear();
  PrizePopupView* pv = &prize;
  Button& open = prizeImage.gameObject().AddComponent<Button>();
  prizeImage.GetComponent<RawImage>()->raycastTarget = true;
  open.targetGraphic = prizeImage.GetComponent<RawImage>();
  Ui::OnClick(open, [pv] { pv->OnClickPrize(); });
  KitButton(prizeCard.gameObject(), "closePrizeButton", "CERRAR", {.anchor = {0.5f, 0}, .size = {520, 130}, .position = {0, 120}},
            false, [pv] { pv->HidePrizePopUp(); });
}

// The black cover and the loading texts, above everything until the pictures are in.
CanvasGroup& BuildBlackLoading(Player& player) {
  Canvas& canvas = Ui::MakeCanvas(player, "LoadingCanvas", 10);
  RectTransform& rect = Ui::MakeRect(canvas.gameObject(), "blackLoading");
  rect.Stretch();
  Ui::MakeGradient(rect.gameObject(), "LoadingShade", ClubStyle().primary, {0, 0, 0, 1});
  // Starts opaque, so the scene is covered from the moment it is built.
  CanvasGroup& group = Ui::AddGroup(rect.gameObject(), 1);
  LoadingScreen& loading = rect.gameObject().AddComponent<LoadingScreen>();
  Label(rect.gameObject(), "LoadingTitle", "MVP DEL PARTIDO", 90, {.size = {1000, 130}, .position = {0, 140}},
        ClubStyle().secondary);
  loading.loading = &Label(rect.gameObject(), "loading", "Cargando...", 46, {.size = {1000, 90}, .position = {0, 10}},
                           kWhite, FontStyle::Normal);
  loading.internetWarning = &Label(rect.gameObject(), "internetWarning", "", 36,
                                   {.size = {900, 200}, .position = {0, -160}}, ClubStyle().muted, FontStyle::Normal);

  // The message when the start is stuck, over the cover and whatever lies under it.
  LoadingScreen* ls = &loading;
  BuildLoadingError(canvas.gameObject(), loading, "MVP DEL PARTIDO", 90, [ls] { ls->OnClickExit(); });
  // The group returned governs blackLoading alone. The error panel hangs on the canvas beside it
  // with a group of its own, so fading the cover leaves the message untouched.
  return group;
}

}  // namespace

void BuildVotingMatchScene(Player& player) {
  // The data side first: the others subscribe to it when they start.
  GameObject& root = player.CreateObject("VotingMatch");
  root.AddComponent<Initiation>();
  // Config and ImageDownloader become Instance() by being the first of their kind. The picture
  // slots built further down reach the downloader that way, so a second one made earlier elsewhere
  // in the scene would take its place.
  root.AddComponent<Config>();
  root.AddComponent<ImageDownloader>();
  VotingParts parts;
  DataFetcher& fetcher = root.AddComponent<DataFetcher>();
  DataDispatcher& dispatcher = root.AddComponent<DataDispatcher>();
  dispatcher.deviceUniqueIdentifier = DeviceIdOf(player);
  // Fetcher and dispatcher share the root object, so this raw link does not outlive its target
  // while the root stands.
  dispatcher.fetcher = &fetcher;
  parts.fetcher = &fetcher;
  parts.dispatcher = &dispatcher;
  parts.languages = &root.AddComponent<LanguageManager>();
  parts.consent = &root.AddComponent<LeaderboardPermission>();
  // Built before the main canvas yet shown above it, because the canvas number decides and not the
  // order of creation.
  BuildPopups(player, parts);

  Canvas& canvas = Ui::MakeCanvas(player, "VotingCanvas", 0);
  GameObject& c = canvas.gameObject();
  CanvasController& controller = c.AddComponent<CanvasController>();
  RectTransform& bgRect = Ui::MakeRect(c, "bgShade");
  bgRect.Stretch();
  bgRect.gameObject().AddComponent<WhiteRect>();
  Ui::MakeGradient(bgRect.gameObject(), "Shade", ClubStyle().primary, ClubStyle().background);
  // Made before the screens, so the backdrop and its sponsor lie behind them.
  controller.bg = &PictureSlot(c, "bg", nullptr);
  controller.bgSponsor = &PictureSlot(c, "bgSponsor", {.anchor = {0.5f, 0}, .size = {240, 80}, .position = {0, 60}});
  AllResultScreen& results = BuildMatchScreen<AllResultScreen>(c, "allresultScreen", "PARTIDOS");
  parts.resultsWheel = &BuildResultsWheel(player, results.gameObject(), results);
  // The results are the screen in front when the cover lifts: every mode that does not
  // open a match leaves them up without fading them in.
  CanvasGroup& resultsGroup = *results.GetComponent<CanvasGroup>();
  // Alpha and the two flags go together: with alpha alone the results would be seen but would not
  // react to touch.
  resultsGroup.alpha = 1;
  resultsGroup.interactable = resultsGroup.blocksRaycasts = true;
  controller.allresultScreen = &results;
  VotingScreen& voting = BuildMatchScreen<VotingScreen>(c, "votingScreen", "VOTA AL MEJOR");
  // BuildVotingWheel yields two parts in one struct, `turning` and `highlight`, and both go into
  // the record for the other components.
  const VotingWheelParts wheel = BuildVotingWheel(player, voting.gameObject(), voting);
  parts.wheel = wheel.turning;
  parts.highlight = wheel.highlight;
  controller.votingScreen = &voting;
  controller.leaderboardScreen = &BuildLeaderboard(c);
  controller.rewardsScreen = &BuildRewards(c);
  controller.instructionScreen = &BuildInstructions(c);
  // Comes after the screens and the instructions on the same canvas, so the bar and its drop-down
  // menu draw over them.
  controller.headlineArea = &BuildHeadline(c);
  controller.onboardingScreen = &BuildOnboarding(player);
  // The last builder before HandOutParts: by then the record must be filled and the components in
  // place, so a new part belongs above that call.
  controller.blackLoading = &BuildBlackLoading(player);
  // Every part of the scene sees the others through the one record.
  HandOutParts(player, parts);
}

}  // namespace MotmSubmodule
