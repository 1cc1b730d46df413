#include "penalty/scene/penalty_scene.h"
#include "penalty/scene/shooting_kit_builder.h"

#include <functional>
#include <string>
#include <vector>

#include "penalty/penalty_images.h"
#include "common/images/slot_texture.h"
#include "common/ui_kit/club_look.h"
#include "common/ui_kit/ui_builder.h"
#include "common/ui_kit/ui_slots.h"
#include "engine/core/player.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/render/render_component.h"
#include "penalty/game_logic.h"
#include "penalty/kit/shoot.h"
#include "penalty/leaderboard.h"
#include "penalty/mediater.h"
#include "penalty/panels.h"
#include "penalty/props/empty_stands.h"
#include "penalty/props/game_over_summary.h"
#include "penalty/props/hidden_behind_panel.h"
#include "penalty/props/on_off_btn.h"
#include "penalty/props/shot_outcome.h"
#include "penalty/props/text_outline.h"
#include "penalty/penalty_config.h"
#include "penalty/penalty_texts.h"
#include "penalty/back_key.h"
#include "penalty/score_system.h"
#include "engine/render/camera.h"
#include "penalty/share_card.h"
#include "penalty/share_card_art.h"
#include "penalty/sound_manager.h"
#include "penalty/sound_system.h"
#include "penalty/ui_manager.h"
#include "penalty/ui_settings.h"

namespace Penalty {

using namespace Terrace;

namespace {

const Vector4 kDim{0.01f, 0.06f, 0.07f, 0.72f};
const Vector4 kWhite{1, 1, 1, 1};

using Ui::Placement;

// A button's action: one of the flow's operations, on the scene's UIManager.
std::function<void()> Flow(void (UIManager::*operation)()) {
  return [operation] {
    if (auto* ui = UIManager::share()) (ui->*operation)();
  };
}

// A button's action: ask for a panel, as a ChangePanelButton would.
std::function<void()> ToPanel(PanelType panel) {
  return [panel] { ChangePanelButton::Request(panel); };
}

GameObject& MakePanelObject(GameObject& parent, const std::string& name, PanelType type) {
  RectTransform& rect = Ui::MakeRect(parent, name);
  rect.gameObject().AddComponent<Panel>().panelType = type;
  return rect.gameObject();
}

Text& Label(GameObject& parent, const std::string& name, const std::string& text, int size, const Placement& at,
            Vector4 color = kWhite, FontStyle style = FontStyle::Bold) {
  Text& label = Ui::MakeLabel(parent, name, text, size, color, TextAnchor::MiddleCenter, style);
  Ui::Place(label.rectTransform(), at);
  return label;
}

// A rounded card in the club's look, centred.
Image& Card(GameObject& parent, const std::string& name, Vector2 size, Vector2 position = {0, 0}) {
  Image& card = Ui::MakePanel(parent, name, {0.03f, 0.16f, 0.19f, 0.96f}, ClubStyle().cornerRadius);
  Ui::Place(card.rectTransform(), {.size = size, .position = position});
  return card;
}

enum class Fill { Solid, Outline };

// A button drawn in the club's look (no document picture).
Button& KitButton(GameObject& parent, const std::string& name, const std::string& label, const Placement& at, Fill fill,
                  std::function<void()> action) {
  Button& button = Ui::MakeButton(parent, name, label, ClubStyle(), fill == Fill::Solid);
  Ui::Place(RectOf(button.gameObject()), at);
  Ui::OnClick(button, std::move(action));
  return button;
}

// A sound switch of the settings panel: a caption, and a rounded track that shows a gold
// pill with its knob on the right while on. The Toggle and its OnOffBtn share the object.
Toggle& SoundSwitch(GameObject& card, const std::string& name, const std::string& caption, float y,
                    void (OnOffBtn::*onChange)()) {
  Label(card, name + "Caption", caption, 44, {.size = {520, 90}, .position = {-150, y}}, kWhite);
  Image& track = Ui::MakePanel(card, name, {1, 1, 1, 0.16f}, 44);
  Ui::Place(track.rectTransform(), {.size = {180, 88}, .position = {250, y}});
  Image& offKnob = Ui::MakePanel(track.gameObject(), "Knob", ClubStyle().muted, 34);
  Ui::Place(offKnob.rectTransform(), {.anchor = {0, 0.5f}, .size = {68, 68}, .position = {44, 0}});
  offKnob.raycastTarget = false;
  Image& on = Ui::MakePanel(track.gameObject(), "On", ClubStyle().secondary, 44);
  on.rectTransform().Stretch();
  on.raycastTarget = false;
  Image& onKnob = Ui::MakePanel(on.gameObject(), "Knob", kWhite, 34);
  Ui::Place(onKnob.rectTransform(), {.anchor = {1, 0.5f}, .size = {68, 68}, .position = {-44, 0}});
  onKnob.raycastTarget = false;
  Toggle& toggle = track.gameObject().AddComponent<Toggle>();
  toggle.targetGraphic = &track;
  toggle.graphic = &on;
  OnOffBtn& button = track.gameObject().AddComponent<OnOffBtn>();
  // The pill's knob goes with it (the toggle itself only switches the pill's own drawing).
  GameObject& onObject = on.gameObject();
  toggle.Keep(toggle.OnValueChanged.Subscribe([&button, &onObject, onChange](bool isOn) {
    onObject.SetActive(isOn);
    (button.*onChange)();
  }));
  return toggle;
}

// The panels, one builder each, in the order they are made (which is also their drawing
// order on the canvas). Each names its objects after the fields that hold them and
// hands its slots to the mediator and its texts to the UIManager.

// Placements shared by several panels.
constexpr Placement kCornerIcon{.anchor = {1, 1}, .size = {130, 130}, .position = {-110, -100}};
constexpr Vector2 kCardButton{420, 130};

GameObject& BuildMainMenu(GameObject& canvas, Mediater& mediater, UIManager& ui) {
  GameObject& menu = MakePanelObject(canvas, "mainMenu", PanelType::Main);
  mediater.mainMenu = &menu;
  mediater.menuBg = &Ui::BackgroundSlot<ServerLoadImage>(menu, "menuBg", ClubStyle());
  mediater.teamLogo = &Ui::ImageSlot<ServerLoadImage>(
      menu, "teamLogo", {.anchor = {0.5f, 1}, .size = {300, 300}, .position = {0, -260}});
  Label(menu, "Title", "PENALTIS", 110, {.anchor = {0.5f, 1}, .size = {1000, 140}, .position = {0, -500}},
        ClubStyle().secondary);
  Label(menu, "Subtitle", "Marca y suma: cada gol cuenta", 44,
        {.anchor = {0.5f, 1}, .size = {1000, 70}, .position = {0, -590}}, ClubStyle().muted, FontStyle::Normal);
  ui.HighScoreText = &Label(menu, "HighScoreText", "0", 64, {.size = {600, 90}, .position = {0, 190}});
  Label(menu, "HighScoreCaption", "MEJOR MARCA", 34, {.size = {600, 50}, .position = {0, 260}}, ClubStyle().muted);
  mediater.playButton = &Ui::ButtonSlot<ServerLoadButton>(menu, "playButton", {.size = {620, 190}, .position = {0, -20}},
                                                          Flow(&UIManager::StartGame));
  // The round icons in one row under the play button.
  auto icon = [](float x) { return Placement{.size = {170, 170}, .position = {x, -290}}; };
  mediater.tutorialButton =
      &Ui::IconSlot<ServerLoadImage>(menu, "tutorialButton", icon(-300), Flow(&UIManager::ViewTutorial));
  mediater.leaderboardButton =
      &Ui::IconSlot<ServerLoadImage>(menu, "leaderboardButton", icon(-100), Flow(&UIManager::ViewLeaderBoard));
  mediater.contestButton =
      &Ui::IconSlot<ServerLoadImage>(menu, "contestButton", icon(100), Flow(&UIManager::OpenContestURL));
  mediater.settingsButton =
      &Ui::IconSlot<ServerLoadImage>(menu, "settingsButton", icon(300), Flow(&UIManager::ViewGameSettings));
  mediater.menuExitButton = &Ui::IconSlot<ServerLoadImage>(
      menu, "menuExitButton", {.anchor = {1, 1}, .size = {130, 130}, .position = {-100, -100}},
      Flow(&UIManager::ExitGame));
  mediater.sponsorLogoMenu = &Ui::ImageSlot<ServerLoadImage>(
      menu, "sponsorLogoMenu", {.anchor = {0.5f, 0}, .size = {540, 180}, .position = {0, 190}});
  return menu;
}

// The game: scoreboard on top, the goal message in the middle.
GameObject& BuildGamePanel(GameObject& canvas, Mediater& mediater, UIManager& ui) {
  GameObject& game = MakePanelObject(canvas, "gamePanel", PanelType::GameScene);
  mediater.gamePanel = &game;
  ui.GamePanel = &game;
  mediater.gamePanelBg = &Ui::ImageSlot<ServerLoadImage>(
      game, "gamePanelBg", {.anchor = {0.5f, 1}, .size = {1080, 200}, .position = {0, -100}}, Ui::Aspect::Fill);
  Label(game, "ScoreCaption", "GOLES", 34, {.anchor = {0, 1}, .size = {300, 50}, .position = {190, -60}},
        ClubStyle().muted);
  ui.ScoreText = &Label(game, "ScoreText", "0", 84, {.anchor = {0, 1}, .size = {300, 110}, .position = {190, -130}});
  // The lives indicator: its pictures are set by the flow, not by a slot.
  Image& life = Ui::MakePanel(game, "PlayerLife", kWhite);
  Ui::Place(life.rectTransform(), {.anchor = {0.5f, 1}, .size = {330, 110}, .position = {0, -100}});
  life.preserveAspect = true;
  life.raycastTarget = false;
  ui.PlayerLife = &life;
  mediater.gamePauseButton =
      &Ui::IconSlot<ServerLoadImage>(game, "gamePauseButton", kCornerIcon, Flow(&UIManager::PauseGame));
  // The gold goal message over a dark outline and a drop shadow, so it reads over the crowd.
  std::vector<Weak<Text>> outline;
  const Vector2 around[] = {{-5, 0}, {5, 0}, {0, -5}, {0, 5}, {-4, -4}, {4, -4}, {-4, 4}, {4, 4}, {3, -10}};
  for (size_t i = 0; i < std::size(around); ++i) {
    const bool shadow = i + 1 == std::size(around);
    outline.push_back(&Label(game, shadow ? "GoalResponseShadow" : "GoalResponseOutline", "", 120,
                             {.size = {1000, 200}, .position = Vector2{0, 260} + around[i]},
                             shadow ? Vector4{0, 0, 0, 0.45f} : Vector4{0.02f, 0.08f, 0.10f, 0.9f}));
  }
  ui.GoalResponseText =
      &Label(game, "GoalResponseText", "", 120, {.size = {1000, 200}, .position = {0, 260}}, ClubStyle().secondary);
  TextOutline& goalOutline = ui.GoalResponseText.Get()->gameObject().AddComponent<TextOutline>();
  goalOutline.source = ui.GoalResponseText.Get();
  goalOutline.copies = std::move(outline);
  // How a missed shot ended, under the message, with its own outline.
  std::vector<Weak<Text>> captionOutline;
  for (Vector2 d : {Vector2{-3, 0}, Vector2{3, 0}, Vector2{0, -3}, Vector2{0, 3}, Vector2{2, -7}})
    captionOutline.push_back(&Label(game, "ShotOutcomeOutline", "", 64,
                                    {.size = {1000, 110}, .position = Vector2{0, 130} + d},
                                    Vector4{0.02f, 0.08f, 0.10f, 0.9f}));
  Text& caption = Label(game, "ShotOutcomeText", "", 64, {.size = {1000, 110}, .position = {0, 130}});
  TextOutline& captionLines = caption.gameObject().AddComponent<TextOutline>();
  captionLines.source = &caption;
  captionLines.copies = std::move(captionOutline);
  caption.gameObject().AddComponent<ShotOutcome>().caption = &caption;
  return game;
}

// Tutorial: the hint picture with its text, and a pause button.
GameObject& BuildTutorial(GameObject& canvas, Mediater& mediater, UIManager& ui, const PenaltyTexts& texts) {
  GameObject& tutorial = MakePanelObject(canvas, "tutorialPanel", PanelType::Tutorial);
  mediater.tutorialPanel = &tutorial;
  Image& hint = Ui::MakePanel(tutorial, "TutorialImage", kWhite);
  Ui::Place(hint.rectTransform(), {.size = {360, 360}, .position = {0, -250}});
  hint.preserveAspect = true;
  hint.raycastTarget = false;
  Text& hintText = Ui::MakeLabel(hint.gameObject(), "Text", "", 52, kWhite, TextAnchor::MiddleCenter, FontStyle::Bold);
  Ui::Place(hintText.rectTransform(), {.anchor = {0.5f, 1}, .size = {1000, 200}, .position = {0, 140}});
  ui.TutorialImage = &hint;
  mediater.tutorialPauseButton =
      &Ui::IconSlot<ServerLoadImage>(tutorial, "tutorialPauseButton", kCornerIcon, Flow(&UIManager::PauseGame));
  // The way past the tutorial, straight into a game, across from the pause button.
  Button& skip = KitButton(tutorial, "skipTutorialButton", texts.skipTutorial,
                           {.anchor = {0, 1}, .size = {300, 110}, .position = {200, -100}}, Fill::Outline,
                           Flow(&UIManager::SkipTutorial));
  // Dark under gold words, so that it reads over the stadium's boards.
  if (auto* back = skip.GetComponent<Image>()) back->color = {0.03f, 0.12f, 0.15f, 0.85f};
  if (auto* words = skip.gameObject().GetComponentInChildren<Text>()) {
    words->color = ClubStyle().secondary;
    words->fontSize = 46;
  }
  return tutorial;
}

// Pause: the card's crest sits at its foot, so the way out goes below the card.
GameObject& BuildPause(GameObject& canvas, Mediater& mediater, UIManager& ui) {
  GameObject& pause = MakePanelObject(canvas, "pausePanel", PanelType::Pause);
  mediater.pausePanel = &pause;
  Ui::MakePanel(pause, "Dim", kDim);
  mediater.pauseBg = &Ui::ImageSlot<ServerLoadImage>(pause, "pauseBg", {.size = {900, 1000}, .position = {0, 60}});
  ui.PauseScoreText = &Label(pause, "PauseScoreText", "0", 90, {.size = {600, 120}, .position = {0, 150}});
  mediater.resumeButton = &Ui::ButtonSlot<ServerLoadButton>(
      pause, "resumeButton", {.size = kCardButton, .position = {0, 20}}, Flow(&UIManager::ResumeGame));
  mediater.pauseRestartButton = &Ui::ButtonSlot<ServerLoadButton>(
      pause, "pauseRestartButton", {.size = kCardButton, .position = {0, -125}}, Flow(&UIManager::RestartGame));
  mediater.pauseExitButton = &Ui::ButtonSlot<ServerLoadButton>(
      pause, "pauseExitButton", {.size = kCardButton, .position = {0, -540}}, Flow(&UIManager::ExitToMenu));
  return pause;
}

GameObject& BuildGameOver(GameObject& canvas, Mediater& mediater, UIManager& ui) {
  GameObject& over = MakePanelObject(canvas, "gameOverPanel", PanelType::GameOver);
  mediater.gameOverPanel = &over;
  ui.GameOverPanel = &over;
  Ui::MakePanel(over, "Dim", kDim);
  mediater.gameOverBg =
      &Ui::ImageSlot<ServerLoadImage>(over, "gameOverBg", {.size = {900, 1100}, .position = {0, 80}});
  // Under the card's banner: why the game ended, then the goals and the fan's best.
  GameOverSummary& summary = over.AddComponent<GameOverSummary>();
  summary.reason = &Label(over, "GameOverReason", "", 54, {.size = {820, 70}, .position = {0, 358}}, ClubStyle().secondary);
  summary.ending = &Label(over, "GameOverEnding", "", 38, {.size = {820, 56}, .position = {0, 304}}, kWhite,
                          FontStyle::Normal);
  Label(over, "GameOverCaption", "GOLES", 34, {.size = {600, 44}, .position = {0, 256}}, ClubStyle().muted);
  ui.GameOverScoreText = &Label(over, "GameOverScoreText", "0", 124, {.size = {600, 170}, .position = {0, 150}});
  summary.best = &Label(over, "GameOverBest", "", 40, {.size = {820, 56}, .position = {0, 52}}, ClubStyle().muted);
  summary.record = &Label(over, "GameOverRecord", "", 44, {.size = {820, 60}, .position = {0, 52}}, ClubStyle().secondary);
  mediater.gameOverRestartButton = &Ui::ButtonSlot<ServerLoadButton>(
      over, "gameOverRestartButton", {.size = kCardButton, .position = {0, -42}}, Flow(&UIManager::RestartGame));
  mediater.gameOverExitButton = &Ui::ButtonSlot<ServerLoadButton>(
      over, "gameOverExitButton", {.size = kCardButton, .position = {0, -570}}, Flow(&UIManager::ExitToMenu));
  Button& toShare =
      KitButton(over, "shareButton", "COMPARTIR", {.size = {420, 110}, .position = {0, -172}}, Fill::Outline, nullptr);
  toShare.gameObject().AddComponent<ChangePanelButton>().objectivePanel = PanelType::Share;
  return over;
}

// The head of a full-screen panel opened from the menu: the background picture, the
// crest and the way back to the menu, named name + "Bg", "Logo" and "BackButton".
struct PanelHead {
  ServerLoadImage& background;
  ServerLoadImage& logo;
  ServerLoadButton& back;
};
PanelHead BuildPanelHead(GameObject& panel, const std::string& name, const Placement& logo) {
  ServerLoadImage& background = Ui::BackgroundSlot<ServerLoadImage>(panel, name + "Bg", ClubStyle());
  ServerLoadImage& crest = Ui::ImageSlot<ServerLoadImage>(panel, name + "Logo", logo);
  ServerLoadButton& back = Ui::BackButton<ServerLoadButton>(panel, name + "BackButton", ToPanel(PanelType::Main));
  return {background, crest, back};
}

// Leaderboard: two tabs over a recycling list.
GameObject& BuildLeaderboard(GameObject& canvas, Mediater& mediater, UIManager& ui) {
  GameObject& board = MakePanelObject(canvas, "leaderboard", PanelType::LeaderBoards);
  mediater.leaderboard = &board;
  const PanelHead head =
      BuildPanelHead(board, "leaderboard", {.anchor = {0.5f, 1}, .size = {200, 200}, .position = {0, -150}});
  mediater.leaderboardBg = &head.background;
  mediater.leaderboardLogo = &head.logo;
  mediater.leaderboardBackButton = &head.back;
  Label(board, "LeaderboardTitle", "CLASIFICACIÓN", 64,
        {.anchor = {0.5f, 1}, .size = {1000, 90}, .position = {0, -310}}, ClubStyle().secondary);
  UIScrollController& scroller = board.AddComponent<UIScrollController>();
  Weak<UIScrollController> weakScroller(scroller);
  auto tab = [](float x) { return Placement{.anchor = {0.5f, 1}, .size = {420, 120}, .position = {x, -440}}; };
  ServerLoadButton& allTime = Ui::ButtonSlot<ServerLoadButton>(board, "allTimeButton", tab(-220), [weakScroller] {
    if (auto* s = weakScroller.Get()) s->DownloadAllTimeLeaderBoard();
  });
  ServerLoadButton& monthly = Ui::ButtonSlot<ServerLoadButton>(board, "monthlyButton", tab(220), [weakScroller] {
    if (auto* s = weakScroller.Get()) s->DownloadMonthlyLeaderBoard();
  });
  mediater.allTimeButton = &allTime;
  mediater.monthlyButton = &monthly;
  scroller.AllTime = allTime.GetComponent<Button>();
  scroller.Monthly = monthly.GetComponent<Button>();
  Image& view = Ui::MakePanel(board, "LeaderboardList", {1, 1, 1, 0.06f}, ClubStyle().cornerRadius);
  view.rectTransform().Stretch(60, 140, 60, 540);
  RecyclingList& list = Ui::MakeRecyclingList(view.gameObject(), 110);
  list.paddingTop = 12;
  list.rowFactory = [](RectTransform& parent) -> GameObject& {
    Image& row = Ui::MakePanel(parent.gameObject(), "Row", {1, 1, 1, 0.05f}, 24);
    Text& name = Ui::MakeLabel(row.gameObject(), "Name", "", 44, ClubStyle().text, TextAnchor::MiddleLeft);
    name.rectTransform().Stretch(40, 0, 40, 0);
    name.horizontalOverflow = HorizontalWrapMode::Overflow;
    Text& score = Ui::MakeLabel(name.gameObject(), "Score", "", 44, ClubStyle().secondary, TextAnchor::MiddleRight,
                                FontStyle::Bold);
    score.rectTransform().Stretch();
    return row.gameObject();
  };
  scroller.scroll = &list;
  Text& loadingList = Label(board, "LoadingTextObject", "Cargando...", 44, {.size = {900, 80}, .position = {0, -200}},
                            ClubStyle().muted, FontStyle::Normal);
  ui.LoadingTextObject = &loadingList.gameObject();
  return board;
}

// Settings: the player's card and the sound switches (effects and background music).
GameObject& BuildSettings(GameObject& canvas, Mediater& mediater) {
  GameObject& settings = MakePanelObject(canvas, "settings", PanelType::Settings);
  mediater.settings = &settings;
  const PanelHead head =
      BuildPanelHead(settings, "settings", {.anchor = {0.5f, 1}, .size = {260, 260}, .position = {0, -260}});
  mediater.settingsBg = &head.background;
  mediater.settingsLogo = &head.logo;
  mediater.settingsBackButton = &head.back;
  GameObject& playerCard = Card(settings, "PlayerCard", {900, 420}, {0, 100}).gameObject();
  Label(playerCard, "PlayerCaption", "JUGADOR", 36, {.anchor = {0.5f, 1}, .size = {800, 60}, .position = {0, -70}},
        ClubStyle().muted);
  UISettings& settingsCard = settings.AddComponent<UISettings>();
  settingsCard.PlayerName = &Label(playerCard, "PlayerName", "", 56, {.size = {820, 90}, .position = {0, 20}});
  settingsCard.PlayerEmail = &Label(playerCard, "PlayerEmail", "", 38, {.size = {820, 70}, .position = {0, -80}},
                                    ClubStyle().muted, FontStyle::Normal);
  GameObject& soundCard = Card(settings, "SoundCard", {900, 300}, {0, -260}).gameObject();
  SoundSwitch(soundCard, "sfxToggle", "EFECTOS", 60, &OnOffBtn::OnButtonClickSFX);
  SoundSwitch(soundCard, "musicToggle", "MÚSICA", -60, &OnOffBtn::OnButtonClickMusic);
  return settings;
}

// The share panel's card as the shared picture shows it: the club's crest and name from
// the document, and the captions in the fan's language; filled each time the panel shows.
class SharePreview final : public Component {
 public:
  Weak<Image> crest;
  Weak<Text> club, title, goalsCaption, bestCaption, hashtag;

 protected:
  void OnEnable() override {
    const PenaltyTexts texts = CurrentTexts(player());
    if (auto* t = title.Get()) t->text = texts.shareTitle;
    if (auto* t = goalsCaption.Get()) t->text = texts.goals;
    if (auto* t = bestCaption.Get()) t->text = texts.bestScore;
    const Config* config = Config::Instance();
    if (!config || !config->ConfigModel) return;
    const auto& penalty = config->ConfigModel->penalty;
    if (auto* t = club.Get()) t->text = penalty.club.name;
    if (auto* t = hashtag.Get()) t->text = penalty.club.hashtag;
    const ImageDownloader* downloader = ImageDownloader::Instance();
    auto picture = downloader ? downloader->Find(penalty.logo) : nullptr;
    if (Image* image = crest.Get()) {
      image->sprite = picture ? WholeTextureSprite(picture) : nullptr;
      image->gameObject().SetActive(picture != nullptr);
    }
  }
};

// Share: the card that is captured, and the button that shares it.
GameObject& BuildShare(GameObject& canvas, UIManager& ui) {
  GameObject& share = MakePanelObject(canvas, "sharePanel", PanelType::Share);
  Ui::MakeGradient(share, "ShareShade", ClubStyle().primary, ClubStyle().background);
  Image& frame = Card(share, "ShareCard", {900, 1040}, {0, 210});
  frame.color = ClubStyle().secondary;  // a gold edge around the card, as on the picture
  GameObject& card = Card(frame.gameObject(), "ShareCardFace", {880, 1020}).gameObject();
  SharePreview& preview = share.AddComponent<SharePreview>();
  Image& crest = Ui::MakePanel(card, "shareCrest", kWhite);
  Ui::Place(crest.rectTransform(), {.anchor = {0.5f, 1}, .size = {190, 190}, .position = {0, -135}});
  crest.preserveAspect = true;
  crest.raycastTarget = false;
  preview.crest = &crest;
  preview.club = &Label(card, "shareClubName", "", 54, {.anchor = {0.5f, 1}, .size = {820, 76}, .position = {0, -290}},
                        ClubStyle().secondary);
  Image& rule = Ui::MakePanel(card, "ShareRule", ClubStyle().secondary);
  Ui::Place(rule.rectTransform(), {.anchor = {0.5f, 1}, .size = {280, 5}, .position = {0, -338}});
  preview.title = &Label(card, "ShareTitle", "MI TANDA DE PENALTIS", 38,
                         {.anchor = {0.5f, 1}, .size = {820, 60}, .position = {0, -385}});
  preview.goalsCaption = &Label(card, "ShareScoreCaption", "GOLES", 36, {.size = {600, 56}, .position = {0, 40}},
                                ClubStyle().muted);
  ui.shareScoreText = &Label(card, "shareScoreText", "0", 190, {.size = {700, 250}, .position = {0, -90}});
  preview.bestCaption = &Label(card, "ShareBestCaption", "MEJOR MARCA", 36, {.size = {600, 56}, .position = {0, -225}},
                               ClubStyle().muted);
  ui.shareHighScoreText = &Label(card, "shareHighScoreText", "0", 90, {.size = {600, 110}, .position = {0, -310}},
                                 ClubStyle().secondary);
  preview.hashtag = &Label(card, "shareHashtag", "", 34, {.size = {820, 56}, .position = {0, -420}}, ClubStyle().muted);
  KitButton(share, "shareNowButton", "COMPARTIR", {.anchor = {0.5f, 0}, .size = {640, 150}, .position = {0, 330}},
            Fill::Solid, Flow(&UIManager::ShareScore));
  Button& back = KitButton(share, "shareBackButton", "VOLVER",
                           {.anchor = {0.5f, 0}, .size = {640, 130}, .position = {0, 160}}, Fill::Outline, nullptr);
  back.gameObject().AddComponent<ChangePanelButton>().objectivePanel = PanelType::GameOver;
  return share;
}

// A quit panel switches the player off when shown.
GameObject& BuildQuit(GameObject& canvas) { return MakePanelObject(canvas, "quitPanel", PanelType::Quit); }

// The loading panel, on a canvas of its own above the game's, covers everything until
// the menu's pictures are in. A failed start shows its message there, with a retry and
// the way back to the club's app.
void BuildLoading(Player& player, Mediater& mediater, const PenaltyTexts& texts) {
  Canvas& canvas = Ui::MakeCanvas(player, "LoadingCanvas", 10);
  GameObject& loading = Ui::MakeRect(canvas.gameObject(), "loadingPanel").gameObject();
  // The shade takes every touch: nothing behind the panel (the menu, the pitch) reacts.
  Ui::MakeGradient(loading, "LoadingShade", ClubStyle().primary, ClubStyle().background).raycastTarget = true;
  Label(loading, "LoadingTitle", "PENALTIS", 110, {.size = {1000, 140}, .position = {0, 240}}, ClubStyle().secondary);
  Image& rule = Ui::MakePanel(loading, "LoadingRule", ClubStyle().secondary);
  Ui::Place(rule.rectTransform(), {.size = {260, 6}, .position = {0, 156}});
  // The words on a card of their own, so that a message reads as one.
  Image& words = Ui::MakePanel(loading, "LoadingCard", {1, 1, 1, 0.07f}, ClubStyle().cornerRadius);
  Ui::Place(words.rectTransform(), {.size = {960, 300}, .position = {0, -40}});
  mediater.loadingText = &Label(words.gameObject(), "loadingText", texts.loading, 46, {.size = {900, 260}}, kWhite,
                                FontStyle::Normal);
  mediater.retryButton = &KitButton(loading, "retryButton", texts.retry, {.size = {640, 150}, .position = {0, -330}},
                                    Fill::Solid, [weak = Weak<Mediater>(mediater)] {
                                      if (Mediater* m = weak.Get()) m->Retry();
                                    }).gameObject();
  mediater.loadingLeaveButton = &KitButton(loading, "loadingLeaveButton", texts.leave,
                                           {.size = {640, 130}, .position = {0, -500}}, Fill::Outline,
                                           Flow(&UIManager::LeaveToClubApp))
                                     .gameObject();
  mediater.retryButton.Get()->SetActive(false);
  mediater.loadingLeaveButton.Get()->SetActive(false);
  Ui::AddGroup(loading);
  mediater.loadingPanel = &loading;
}

}  // namespace

void BuildPenaltyScene(Player& player) {
  // Managers. The document holder and the downloader come first: the others subscribe
  // to them when they start.
  GameObject& root = player.CreateObject("PenaltyGame");
  root.AddComponent<Config>();
  root.AddComponent<ImageDownloader>();
  GameLogic& logic = root.AddComponent<GameLogic>();
  ScoreSystem& scoreSystem = root.AddComponent<ScoreSystem>();
  UIManager& ui = root.AddComponent<UIManager>();
  SoundManager& sound = root.AddComponent<SoundManager>();
  SoundSystem& soundSystem = root.AddComponent<SoundSystem>();
  Mediater& mediater = root.AddComponent<Mediater>();
  PanelMenager& panels = root.AddComponent<PanelMenager>();
  ShareCardScreen& shareCard = root.AddComponent<ShareCardScreen>();
  BackKey& backKey = root.AddComponent<BackKey>();
  backKey.mediater = &mediater;
  backKey.panels = &panels;
  // The fan's language for the texts built into the panels (the document's rewordings
  // follow where a panel fills its texts when shown).
  const PenaltyTexts texts = CurrentTexts(player);

  // The stadium, the goal and the players, and the shooting kit: the ball and its shooter,
  // the goal judge, the keeper, the wall, slow motion and the camera rig, on a physics
  // world stepping every 8 ms. The stadium's ball, boards and crowd carry the document's
  // 3D picture slots.
  GameObject& pitch = player.CreateObject("Pitch");
  const ShootingKit kit = BuildShootingKit(player, pitch, logic, mediater);
  const PenaltyParts game{.sound = &sound, .score = &scoreSystem, .logic = &logic, .ui = &ui, .kit = kit};
  logic.game = ui.game = scoreSystem.game = soundSystem.game = game;
  AddPitchProps(pitch);
  // The share card's own face and camera: the shared picture is the card alone.
  ShareCardArt* art = nullptr;
  shareCard.shareCamera = &BuildShareCardRig(root, art);
  shareCard.art = art;
  for (Camera* camera : pitch.GetComponentsInChildren<Camera>(IncludeInactive::Yes))
    camera->cullingMask &= ~(1u << kShareCardLayer);

  // The panels on the game's canvas. Only the menu is live while the pictures load (the
  // others wake when first shown).
  GameObject& c = Ui::MakeCanvas(player, "PenaltyCanvas", 0).gameObject();
  GameObject* const all[] = {
      &BuildMainMenu(c, mediater, ui), &BuildGamePanel(c, mediater, ui), &BuildTutorial(c, mediater, ui, texts),
      &BuildPause(c, mediater, ui),    &BuildGameOver(c, mediater, ui),  &BuildLeaderboard(c, mediater, ui),
      &BuildSettings(c, mediater),     &BuildShare(c, ui),               &BuildQuit(c),
  };
  for (GameObject* panel : all) panels.panels.push_back(panel);
  // A goal shakes the net's cords; the game-over card tells how the last shot ended.
  for (ShotOutcome* outcome : c.GetComponentsInChildren<ShotOutcome>(IncludeInactive::Yes)) {
    if (GameObject* cloth = player.Find("NetCloth", IncludeInactive::Yes)) outcome->net = cloth;
    for (GameOverSummary* summary : c.GetComponentsInChildren<GameOverSummary>(IncludeInactive::Yes))
      summary->outcome = outcome;
  }
  // Empty seats in the club's colours while the crowd is away (the tutorial).
  if (Shoot* shooter = kit.shooter.Get())
    if (GameObject* crowd = shooter->StadiumCrowd.Get()) AddEmptyStands(*crowd, ClubStyle().primary, ClubStyle().secondary);
  // The ball and its shadow stay out of the game-over and share panels' picture.
  if (Shoot* shooter = kit.shooter.Get()) {
    std::vector<Weak<RenderComponent>> ball;
    for (RenderComponent* r : shooter->gameObject().GetComponentsInChildren<RenderComponent>(IncludeInactive::Yes))
      ball.push_back(r);
    if (GameObject* shadow = shooter->_ballShadow.Get())
      for (RenderComponent* r : shadow->GetComponentsInChildren<RenderComponent>(IncludeInactive::Yes)) ball.push_back(r);
    for (GameObject* panel : all)
      if (panel->name == "gameOverPanel" || panel->name == "sharePanel")
        panel->AddComponent<HiddenBehindPanel>().renderers = ball;
  }
  for (Panel* panel : c.GetComponentsInChildren<Panel>(IncludeInactive::Yes)) panel->game = game;
  for (GameObject* panel : all)
    if (panel != mediater.mainMenu.Get()) panel->SetActive(false);

  BuildLoading(player, mediater, texts);
}

}  // namespace Penalty
