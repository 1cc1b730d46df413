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
#include "voting/scene/results_wheel.h"
#include "voting/scene/voting_wheel.h"

#include "voting/scene/scene_look.h"
#include "voting/scene/scene_parts.h"

namespace MotmSubmodule {

using namespace Terrace;
using Ui::Placement;
using namespace Parts;

namespace {

using Look::kInk;
using Look::kStyle;
using Look::kWhite;


// Two-part pill for the leaderboard's tab switch: gold under the selected half.
std::shared_ptr<Sprite> TabSprite(bool leftSelected) {
  constexpr int w = 960, h = 120;
  constexpr float r = 60;
  auto t = std::make_shared<Texture>(w, h);
  // Coverage of a pill spanning [x0, x1] at a pixel, with a one-pixel soft edge.
  auto coverage = [&](int x, int y, float x0, float x1) {
    const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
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
  struct Tab {
    MotmScreen screen;
    Weak<Image> background;
    Weak<Text> label;
  };
  std::vector<Tab> tabs;

 protected:
  void Start() override {
    if (auto* headline = GetComponent<HeadlineArea>()) {
      Keep(headline->SetCurrentScreen.Subscribe([this](MotmScreen s) { Mark(s); }));
      Mark(headline->currentScreen);
    }
  }

 private:
  void Mark(MotmScreen screen) {
    for (Tab& tab : tabs) {
      const bool on = tab.screen == screen;
      if (Image* b = tab.background.Get()) b->color = on ? kStyle.secondary : Vector4{1, 1, 1, 0.10f};
      if (Text* l = tab.label.Get()) l->color = on ? kInk : kWhite;
    }
  }
};

HeadlineArea& BuildHeadline(GameObject& canvas) {
  RectTransform& rect = Ui::MakeRect(canvas, "headlineArea");
  Ui::Place(rect, {.anchor = {0.5f, 1}, .size = {1080, kHeadlineHeight}, .position = {0, -kHeadlineHeight / 2}});
  GameObject& bar = rect.gameObject();
  Ui::MakeGradient(bar, "HeadlineShade", {0.02f, 0.26f, 0.29f, 0.98f}, {0.02f, 0.14f, 0.17f, 0.98f});
  HeadlineArea& headline = bar.AddComponent<HeadlineArea>();
  // The sponsor strip across the top, its logo in the middle.
  headline.sponsorBg_ = &PictureSlot(bar, "sponsorBg", {.anchor = {0.5f, 1}, .size = {1080, 130}, .position = {0, -65}});
  headline.sponsorTitleBar_ =
      &PictureSlot(bar, "sponsorTitleBar", {.anchor = {0.5f, 1}, .size = {324, 90}, .position = {0, -65}});
  // Back, the title, the match sponsor.
  KitButton(bar, "mainBackButton", "<", {.anchor = {0, 1}, .size = {100, 100}, .position = {80, -195}}, false,
            [&headline] { headline.MainBack.Raise(); });
  Text& title = Label(bar, "title", "JUGADOR DEL PARTIDO", 46, {.anchor = {0.5f, 1}, .size = {640, 90}, .position = {-20, -195}});
  title.gameObject().AddComponent<PrimaryColorText>();
  headline.title = &title;
  headline.sponsorImage = &PictureSlot(bar, "sponsorImage", {.anchor = {1, 1}, .size = {180, 60}, .position = {-115, -195}});
  HeadlineTabs& tabs = bar.AddComponent<HeadlineTabs>();
  struct TabSpec {
    const char* name;
    const char* label;
    MotmScreen screen;
    Event<>* event;
  };
  HeadlineArea* h = &headline;
  const TabSpec specs[] = {
      {"allResultsTab", "PARTIDOS", MotmScreen::AllResult, &h->AllResults},
      {"predictTab", "VOTAR", MotmScreen::Voting, &h->Predict},
      {"leaderboardTab", "RANKING", MotmScreen::Leaderboard, nullptr},
      {"rewardsTab", "PREMIOS", MotmScreen::Rewards, &h->Rewards},
  };
  float x = -390;
  for (const TabSpec& spec : specs) {
    Image& pill = Ui::MakePanel(bar, spec.name, {1, 1, 1, 0.10f}, 40);
    Ui::Place(pill.rectTransform(), {.anchor = {0.5f, 1}, .size = {240, 84}, .position = {x, -330}});
    Button& button = pill.gameObject().AddComponent<Button>();
    button.targetGraphic = &pill;
    Event<>* event = spec.event;
    Ui::OnClick(button, [h, event] {
      if (event) event->Raise();
      else h->Leaderboard();
    });
    Text& label = Label(pill.gameObject(), "Text", spec.label, 34, {.size = {240, 84}});
    tabs.tabs.push_back({spec.screen, &pill, &label});
    x += 260;
  }
  return headline;
}

// A results or voting screen: its heading; the cards come with the screens themselves.
template <class Screen>
Screen& BuildMatchScreen(GameObject& canvas, const std::string& name, const std::string& heading) {
  Screen& screen = ScreenObject<Screen>(canvas, name);
  Label(screen.gameObject(), "Heading", heading, 56, {.anchor = {0.5f, 1}, .size = {960, 100}, .position = {0, -90}});
  return screen;
}

GameObject& PlayerRow(GameObject& parent, int index, float height) {
  RectTransform& rect = Ui::MakeRect(parent, "playerRow" + std::to_string(index + 1));
  rect.SetAnchors({0, 1}, {1, 1});
  rect.pivot = {0.5f, 1};
  rect.sizeDelta = {0, height - 14};
  rect.SetAnchoredPosition({0, -static_cast<float>(index) * height});
  GameObject& row = rect.gameObject();
  Ui::MakePanel(row, "RowBg", kRow, 30).raycastTarget = false;
  PlayerScoreTableRow& r = row.AddComponent<PlayerScoreTableRow>();
  Image& badge = Ui::MakePanel(row, "StandingBadge", kStyle.secondary, 36);
  Ui::Place(badge.rectTransform(), {.anchor = {0, 0.5f}, .size = {72, 72}, .position = {70, 0}});
  r.standing = &Label(badge.gameObject(), "standing", "", 38, {.size = {72, 72}}, kInk);
  RectTransform& shot = Ui::MakeRect(row, "playerHeadShot");
  Ui::Place(shot, {.anchor = {0, 0.5f}, .size = {92, 92}, .position = {180, 0}});
  RawImage& head = shot.gameObject().AddComponent<RawImage>();
  head.raycastTarget = false;
  r.playerHeadShot = &head;
  r.tempTexture = Clear();
  r.playerName = &Label(row, "playerName", "", 40, {.anchor = {0, 0.5f}, .size = {520, 80}, .position = {500, 0}},
                        kWhite, FontStyle::Bold, TextAnchor::MiddleLeft);
  r.score = &Label(row, "score", "", 44, {.anchor = {1, 0.5f}, .size = {160, 80}, .position = {-90, 0}},
                   kStyle.secondary, FontStyle::Bold, TextAnchor::MiddleRight);
  row.SetActive(false);
  return row;
}

GameObject& UserRow(RectTransform& content) {
  RectTransform& rect = Ui::MakeRect(content.gameObject(), "userRow");
  GameObject& row = rect.gameObject();
  Ui::MakePanel(row, "RowBg", kRow, 30).raycastTarget = false;
  UserScoreTableRow& r = row.AddComponent<UserScoreTableRow>();
  r.standing = &Label(row, "standing", "", 40, {.anchor = {0, 0.5f}, .size = {110, 80}, .position = {80, 0}},
                      kStyle.secondary);
  r.playerName = &Label(row, "playerName", "", 40, {.anchor = {0, 0.5f}, .size = {580, 80}, .position = {450, 0}},
                        kWhite, FontStyle::Normal, TextAnchor::MiddleLeft);
  r.score = &Label(row, "score", "", 42, {.anchor = {1, 0.5f}, .size = {200, 80}, .position = {-110, 0}}, kWhite,
                   FontStyle::Normal, TextAnchor::MiddleRight);
  return row;
}

LeaderboardScreen& BuildLeaderboard(GameObject& canvas) {
  LeaderboardScreen& screen = ScreenObject<LeaderboardScreen>(canvas, "leaderboardScreen");
  GameObject& s = screen.gameObject();
  LeaderboardScreen* ls = &screen;
  Label(s, "Heading", "CLASIFICACIÓN", 56, {.anchor = {0.5f, 1}, .size = {960, 90}, .position = {0, -80}});

  screen.motmSelected = TabSprite(true);
  screen.userscoresSelected = TabSprite(false);
  Image& tabs = Ui::MakePanel(s, "selectionTabBg", kWhite);
  tabs.sprite = screen.motmSelected;
  tabs.type = ImageType::Simple;
  Ui::Place(tabs.rectTransform(), {.anchor = {0.5f, 1}, .size = {960, 120}, .position = {0, -200}});
  screen.selectionTabBg = &tabs;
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
  screen.motmStandingText->color = screen.black;
  screen.userscoreText->color = screen.yellow;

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
  screen.userscoreRowsParent = &userView.gameObject().GetComponent<ScrollRect>()->content->gameObject();
  Ui::BlurCover blur = Ui::MakeBlurCover(usersTable.gameObject(), "blur", kStyle,
                                         "Comparte tu nombre para ver\nla clasificación de aficionados");
  screen.blur = blur.group;

  Button& settings = KitButton(s, "settingsButton", "PRIVACIDAD", {.anchor = {0.5f, 0}, .size = {520, 120}, .position = {0, 150}},
                               false, [ls] { ls->OnClickSettings(); });
  settings.interactable = false;
  Ui::AddGroup(settings.gameObject(), 0);  // the button with its label fades with the tab
  screen.settingsButton = &settings;
  screen.loading = &Label(s, "loading", "Cargando...", 44, {.size = {900, 100}, .position = {0, 0}}, kStyle.muted,
                          FontStyle::Normal);

  Image& bar = Ui::MakePanel(s, "snackbar", kStyle.secondary, 36);
  Ui::Place(bar.rectTransform(), {.anchor = {0.5f, 0}, .size = {900, 120}, .position = {0, 320}});
  bar.raycastTarget = false;
  Label(bar.gameObject(), "Text", "Preferencias guardadas", 40, {.size = {900, 120}}, kInk);
  CanvasGroup& snack = Ui::AddGroup(bar.gameObject(), 0);
  snack.blocksRaycasts = false;
  screen.snackbar = &snack;
  return screen;
}

InstructionScreen& BuildInstructions(GameObject& canvas) {
  InstructionScreen& screen = ScreenObject<InstructionScreen>(canvas, "instructionScreen");
  GameObject& s = screen.gameObject();
  Ui::MakePanel(s, "Dim", {0.02f, 0.10f, 0.12f, 0.96f});
  Label(s, "Heading", "CÓMO VOTAR", 64, {.anchor = {0.5f, 1}, .size = {960, 110}, .position = {0, -120}},
        kStyle.secondary);
  const char* steps[] = {"Gira la rueda y elige a tu jugador", "Pulsa VOTAR y confirma tu voto",
                         "Sigue los porcentajes en directo", "Suma puntos y gana premios cada semana"};
  for (int i = 0; i < 4; ++i) {
    const float y = -330 - i * 190.0f;
    Image& card = Ui::MakePanel(s, "step" + std::to_string(i + 1), kRow, 36);
    Ui::Place(card.rectTransform(), {.anchor = {0.5f, 1}, .size = {940, 160}, .position = {0, y}});
    card.raycastTarget = false;
    Image& badge = Ui::MakePanel(card.gameObject(), "Badge", kStyle.secondary, 48);
    Ui::Place(badge.rectTransform(), {.anchor = {0, 0.5f}, .size = {96, 96}, .position = {90, 0}});
    Label(badge.gameObject(), "Number", std::to_string(i + 1), 52, {.size = {96, 96}}, kInk);
    Label(card.gameObject(), "Text", steps[i], 40, {.anchor = {0, 0.5f}, .size = {720, 140}, .position = {540, 0}},
          kWhite, FontStyle::Normal, TextAnchor::MiddleLeft);
  }
  Label(s, "SponsorCaption", "Patrocinado por", 32, {.anchor = {0.5f, 0}, .size = {600, 50}, .position = {0, 560}},
        kStyle.muted, FontStyle::Normal);
  screen.instructionSponsor =
      &PictureSlot(s, "instructionSponsor", {.anchor = {0.5f, 0}, .size = {450, 150}, .position = {0, 450}});
  InstructionScreen* is = &screen;
  KitButton(s, "exitInstructionButton", "¡A VOTAR!", {.anchor = {0.5f, 0}, .size = {640, 150}, .position = {0, 200}},
            true, [is] { is->OnClickExitInstruction(); });
  return screen;
}

RewardsScreen& BuildRewards(GameObject& canvas) {
  RewardsScreen& screen = ScreenObject<RewardsScreen>(canvas, "rewardsScreen");
  GameObject& s = screen.gameObject();
  Label(s, "Heading", "PREMIOS", 64, {.anchor = {0.5f, 1}, .size = {960, 110}, .position = {0, -100}}, kStyle.secondary);
  Label(s, "Subheading", "Vota en el partido abierto y entra en el sorteo", 36,
        {.anchor = {0.5f, 1}, .size = {960, 70}, .position = {0, -190}}, kStyle.muted, FontStyle::Normal);
  RewardsScreen* rs = &screen;
  auto prize = [&](const std::string& name, float y, void (RewardsScreen::*click)()) {
    ServerLoadImage& slot = PictureSlot(s, name, {.anchor = {0.5f, 1}, .size = {840, 588}, .position = {0, y}});
    Button& b = slot.gameObject().AddComponent<Button>();
    slot.GetComponent<RawImage>()->raycastTarget = true;
    b.targetGraphic = slot.GetComponent<RawImage>();
    Ui::OnClick(b, [rs, click] { (rs->*click)(); });
    return &slot;
  };
  screen.grandPrize = prize("grandPrize", -560, &RewardsScreen::OnClickGrandPrize);
  screen.regularPrize = prize("regularPrize", -1180, &RewardsScreen::OnClickRegularPrize);
  return screen;
}

OnboardingScreen& BuildOnboarding(Player& player) {
  Canvas& canvas = Ui::MakeCanvas(player, "OnboardingCanvas", 5);
  RectTransform& rect = Ui::MakeRect(canvas.gameObject(), "onboardingScreen");
  rect.Stretch();
  Ui::AddGroup(rect.gameObject(), 1);
  OnboardingScreen& screen = rect.gameObject().AddComponent<OnboardingScreen>();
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

void BuildPopups(Player& player) {
  Canvas& canvas = Ui::MakeCanvas(player, "PopupCanvas", 8);
  // Preferences.
  RectTransform& rect = Ui::MakeRect(canvas.gameObject(), "prefrencesPopUpScreen");
  rect.Stretch();
  CanvasGroup& group = Ui::AddGroup(rect.gameObject(), 0);
  group.interactable = group.blocksRaycasts = false;
  PrefrencesPopUpScreen& popup = rect.gameObject().AddComponent<PrefrencesPopUpScreen>();
  Ui::MakePanel(rect.gameObject(), "Dim", kDim);
  Image& card = Ui::MakePanel(rect.gameObject(), "Card", kCard, kStyle.cornerRadius);
  Ui::Place(card.rectTransform(), {.size = {920, 640}});
  Label(card.gameObject(), "Title", "TU PRIVACIDAD", 54, {.anchor = {0.5f, 1}, .size = {840, 90}, .position = {0, -90}},
        kStyle.secondary);
  Label(card.gameObject(), "Question", "¿Quieres aparecer con tu nombre en la\nclasificación de aficionados?", 40,
        {.anchor = {0.5f, 1}, .size = {840, 160}, .position = {0, -230}}, kWhite, FontStyle::Normal);
  popup.selected = TintedRounded(player, 40, kStyle.secondary);
  popup.unselected = TintedRounded(player, 40, {1, 1, 1, 0.16f});
  PrefrencesPopUpScreen* p = &popup;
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
  yes->sprite = no->sprite = popup.unselected;

  // The prize.
  RectTransform& prizeRect = Ui::MakeRect(canvas.gameObject(), "prizePopup");
  prizeRect.Stretch();
  CanvasGroup& prizeGroup = Ui::AddGroup(prizeRect.gameObject(), 0);
  prizeGroup.interactable = prizeGroup.blocksRaycasts = false;
  PrizePopupView& prize = prizeRect.gameObject().AddComponent<PrizePopupView>();
  prize.cg = &prizeGroup;
  Ui::MakePanel(prizeRect.gameObject(), "Dim", kDim);
  Image& prizeCard = Ui::MakePanel(prizeRect.gameObject(), "Card", kCard, kStyle.cornerRadius);
  Ui::Place(prizeCard.rectTransform(), {.size = {920, 1000}});
  prize.title = &Label(prizeCard.gameObject(), "title", "", 50, {.anchor = {0.5f, 1}, .size = {840, 90}, .position = {0, -90}},
                       kStyle.secondary);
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
  Ui::MakeGradient(rect.gameObject(), "LoadingShade", kStyle.primary, {0, 0, 0, 1});
  CanvasGroup& group = Ui::AddGroup(rect.gameObject(), 1);
  LoadingScreen& loading = rect.gameObject().AddComponent<LoadingScreen>();
  Label(rect.gameObject(), "LoadingTitle", "MVP DEL PARTIDO", 90, {.size = {1000, 130}, .position = {0, 140}},
        kStyle.secondary);
  loading.loading = &Label(rect.gameObject(), "loading", "Cargando...", 46, {.size = {1000, 90}, .position = {0, 10}},
                           kWhite, FontStyle::Normal);
  loading.internetWarning = &Label(rect.gameObject(), "internetWarning", "", 36,
                                   {.size = {900, 200}, .position = {0, -160}}, kStyle.muted, FontStyle::Normal);
  return group;
}

}  // namespace

void BuildVotingMatchScene(Player& player) {
  // The data side first: the others subscribe to it when they start.
  GameObject& root = player.CreateObject("VotingMatch");
  root.AddComponent<Config>();
  root.AddComponent<ImageDownloader>();
  root.AddComponent<DataFetcher>();
  root.AddComponent<DataDispatcher>().deviceUniqueIdentifier = DeviceIdOf(player);
  root.AddComponent<LanguageManager>();
  root.AddComponent<LeaderboardPermission>();
  BuildPopups(player);

  Canvas& canvas = Ui::MakeCanvas(player, "VotingCanvas", 0);
  GameObject& c = canvas.gameObject();
  CanvasController& controller = c.AddComponent<CanvasController>();
  RectTransform& bgRect = Ui::MakeRect(c, "bgShade");
  bgRect.Stretch();
  Ui::MakeGradient(bgRect.gameObject(), "Shade", kStyle.primary, kStyle.background);
  controller.bg = &PictureSlot(c, "bg", nullptr);
  controller.bgSponsor = &PictureSlot(c, "bgSponsor", {.anchor = {0.5f, 0}, .size = {240, 80}, .position = {0, 60}});
  AllResultScreen& results = BuildMatchScreen<AllResultScreen>(c, "allresultScreen", "PARTIDOS");
  BuildResultsWheel(player, results.gameObject(), results);
  // The results are the screen in front when the cover lifts: every mode that does not
  // open a match leaves them up without fading them in.
  CanvasGroup& resultsGroup = *results.GetComponent<CanvasGroup>();
  resultsGroup.alpha = 1;
  resultsGroup.interactable = resultsGroup.blocksRaycasts = true;
  controller.allresultScreen = &results;
  VotingScreen& voting = BuildMatchScreen<VotingScreen>(c, "votingScreen", "VOTA AL MEJOR");
  BuildVotingWheel(player, voting.gameObject(), voting);
  voting.allResultScreen = controller.allresultScreen;
  controller.votingScreen = &voting;
  controller.leaderboardScreen = &BuildLeaderboard(c);
  controller.rewardsScreen = &BuildRewards(c);
  controller.instructionScreen = &BuildInstructions(c);
  controller.headlineArea = &BuildHeadline(c);
  controller.onboardingScreen = &BuildOnboarding(player);
  controller.blackLoading = &BuildBlackLoading(player);
}

}  // namespace MotmSubmodule
