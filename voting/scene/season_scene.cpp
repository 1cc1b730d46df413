/*
 * Builds the season vote as one scene: the data components on a root object, the main canvas with
 * its screens and bar, and a loading canvas above it. Components are connected by plain pointers
 * while they are made, and button taps go through small lambdas to methods of the screens, the
 * headline or the controller. Shared references are gathered in one VotingParts record along the
 * way. The record is handed out at the very end, when both the objects and the record are
 * complete.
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
#include "engine/anim/tweens.h"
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
#include "platform/settings.h"
#include "platform/save_file_store.h"
#include "voting/data/data_dispatcher.h"
#include "voting/data/data_fetcher.h"
#include "voting/data/voting_images.h"
#include "voting/screens/canvas_controller.h"
#include "voting/screens/canvas_controller_pots.h"
#include "voting/screens/card_wheels.h"
#include "voting/screens/voting_screen_pots.h"
#include "voting/screens/player_cards.h"
#include "voting/screens/voting_parts.h"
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

// The season's bar is lower than the match scene's: no tabs.
constexpr float kBarHeight = 260;
constexpr float kSeasonHeadingBand = 210;  // the heading and its line, over the wheel
// The sponsor's page, on the content host.
constexpr const char* kSponsorPagePath = "/kzq/shared/club/concurso.html";

// The season voting screen under the bar: the wheel of candidates with the highlight frame
// and its vote, the line over the wheel, the snackbar that thanks the fan once the vote is
// made and the sponsor control over the picture's footer.
VotingScreenPots& BuildSeasonVoting(Player& player, GameObject& canvas, VotingParts& record) {
  // With false the screen gets neither the 400 inset nor the UnderHeadline component; the fixed
  // inset of this scene's lower bar is set just below.
  VotingScreenPots& voting = ScreenObject<VotingScreenPots>(canvas, "votingScreen", false);
  GameObject& s = voting.gameObject();
  RectOf(s).Stretch(0, 0, 0, kBarHeight);
  // A veil over the sponsor picture so the cards read; the footer with the sponsor stays clear.
  RectTransform& veilRect = Ui::MakeRect(s, "veil");
  // The veil ends 190 above the bottom edge, while the sponsor control reaches from 20 to 170, so
  // the footer stays unshaded.
  veilRect.Stretch(0, 190, 0, 0);
  Ui::MakeGradient(veilRect.gameObject(), "VeilShade", {0.01f, 0.08f, 0.10f, 0.80f}, {0.01f, 0.08f, 0.10f, 0.55f})
      .raycastTarget = false;
  Label(s, "Heading", "ELIGE A TU JUGADOR", 54, {.anchor = {0, 1}, .size = {700, 100}, .position = {410, -90}}, kWhite,
        FontStyle::Bold, TextAnchor::MiddleLeft);

  // The wheel builder returns pointers to what it made. The turning wheel and the highlight go
  // into the record for other components, the rest straight into this screen.
  const VotingWheelParts parts = BuildVotingWheelParts(player, s, kSeasonHeadingBand);
  record.wheel = parts.turning;
  record.highlight = parts.highlight;
  voting.wheel = parts.wheel;
  voting.loadPlayerCarouselCardDataTrigger = parts.trigger;
  voting.snackbarCG = parts.snackbar;
  // The wheel's week line is reused as a fixed subtitle. It has the same width and x as the
  // heading, so both start 60 from the left edge (410 - 700 / 2).
  if (Text* line = parts.weekNumber) {
    line->text = "UN VOTO POR TEMPORADA";
    line->alignment = TextAnchor::MiddleLeft;
    Ui::Place(line->rectTransform(), {.anchor = {0, 1}, .size = {700, 70}, .position = {410, -165}});
  }
  if (parts.snackBarText) parts.snackBarText->text = "¡Gracias por tu voto!";
  // At the builder's own height of 170 the 130 tall snackbar would cover 105 to 235 and overlap
  // the sponsor control; centred at 300 it covers 235 to 365.
  if (parts.snackbar) {
    // Above the sponsor's footer.
    RectOf(parts.snackbar->gameObject()).SetAnchoredPosition({0, 300});
    // The lambda holds a pointer because capturing the reference by value would copy the screen
    // instead of calling the one in the scene.
    VotingScreenPots* vs = &voting;
    KitButton(parts.snackbar->gameObject(), "hideSnackbarButton", "×", {.anchor = {1, 0.5f}, .size = {90, 90}, .position = {-70, 0}},
              false, [vs] { vs->HideSnackBarMessage(); });
    // The text is centred, so going from 940 to 780 takes 80 off each side and makes room for the
    // close button on the right.
    if (parts.snackBarText) RectOf(parts.snackBarText->gameObject()).sizeDelta = {780, 120};
  }

  // The sponsor control: the picture's footer, tappable.
  const Settings* settings = player.services().Find<Settings>();
  // Host and path are simply joined and the path brings its own leading slash, so the host must
  // not end in one. Without settings the host part is empty.
  const std::string sponsorPage = (settings ? settings->contentHost : std::string()) + kSponsorPagePath;
  RectTransform& sponsorRect = Ui::MakeRect(s, "sponsorButton");
  Ui::Place(sponsorRect, {.anchor = {0.5f, 0}, .size = {1000, 150}, .position = {0, 95}});
  // The sponsor's art belongs to the background picture, so a fully transparent image gives the
  // button an area that can be hit.
  Image& hit = sponsorRect.gameObject().AddComponent<Image>();
  hit.color = {0, 0, 0, 0};
  Button& sponsor = sponsorRect.gameObject().AddComponent<Button>();
  sponsor.targetGraphic = &hit;
  VotingScreenPots* vs = &voting;
  // The page string is captured by value, since the local one is gone when this function returns.
  Ui::OnClick(sponsor, [vs, sponsorPage] { vs->OnClickSponsor(sponsorPage); });
  return voting;
}

}  // namespace

void BuildVotingSeasonScene(Player& player) {
  InstallTweens(player);  // the wheel's cards scale through the player's tweens
  GameObject& root = player.CreateObject("VotingSeason");
  root.AddComponent<Config>();
  root.AddComponent<ImageDownloader>();
  // Filled step by step during the build; nothing reads it before HandOutParts at the end.
  VotingParts parts;
  DataFetcher& fetcher = root.AddComponent<DataFetcher>();
  DataDispatcher& dispatcher = root.AddComponent<DataDispatcher>();
  // An empty string when the player has no file-backed store or the identifier can't be read.
  dispatcher.deviceUniqueIdentifier = DeviceIdOf(player);
  // The dispatcher and the record point to the same fetcher, so the screens and the dispatcher
  // work on one data source.
  dispatcher.fetcher = &fetcher;
  parts.fetcher = &fetcher;
  parts.dispatcher = &dispatcher;
  parts.languages = &root.AddComponent<LanguageManager>();

  // Order 0 keeps this canvas below the loading canvas, which uses 10. Within the canvas, objects
  // are made from back to front: shade, picture, voting screen, instructions, bar, menu.
  Canvas& canvas = Ui::MakeCanvas(player, "SeasonCanvas", 0);
  GameObject& c = canvas.gameObject();
  CanvasControllerPots& controller = c.AddComponent<CanvasControllerPots>();
  RectTransform& shade = Ui::MakeRect(c, "bgShade");
  shade.Stretch();
  Ui::MakeGradient(shade.gameObject(), "Shade", ClubStyle().primary, ClubStyle().background);
  RectTransform& bgRect = Ui::MakeRect(c, "bg");
  bgRect.Stretch();
  RawImage& bg = bgRect.gameObject().AddComponent<RawImage>();
  bg.raycastTarget = false;
  // While the picture is clear, the club's gradient behind it shows through.
  bg.texture = Clear();
  controller.bg = &bg;

  // The season voting screen over the sponsor picture.
  controller.votingScreen = &BuildSeasonVoting(player, c, parts);

  // The instructions: the season's own picture, a button to go on.
  InstructionScreen& instruction = ScreenObject<InstructionScreen>(c, "instructionScreen", false);
  RectTransform& pictureRect = Ui::MakeRect(instruction.gameObject(), "instructions");
  // Fills the whole screen, also behind the headline bar, which is made later and lies over it.
  pictureRect.Stretch();
  RawImage& picture = pictureRect.gameObject().AddComponent<RawImage>();
  picture.raycastTarget = false;
  picture.texture = Clear();
  controller.instructions = &picture;
  InstructionScreen* is = &instruction;
  KitButton(instruction.gameObject(), "exitInstructionButton", "¡A VOTAR!",
            {.anchor = {0.5f, 0}, .size = {640, 150}, .position = {0, 200}}, true, [is] { is->OnClickExitInstruction(); });
  controller.instructionScreen = &instruction;

  // The reduced headline bar: back, the title, the menu with the match and the hub.
  RectTransform& barRect = Ui::MakeRect(c, "headlineArea");
  // The bar is placed by its centre, half its height below the top edge, so it ends 260 down,
  // exactly where the voting screen's inset starts. Both use kBarHeight and move together.
  Ui::Place(barRect, {.anchor = {0.5f, 1}, .size = {1080, kBarHeight}, .position = {0, -kBarHeight / 2}});
  GameObject& bar = barRect.gameObject();
  Image& barShade = Ui::MakePanel(bar, "background", {0.02f, 0.20f, 0.23f, 0.96f});
  barShade.raycastTarget = false;
  Ui::AddGroup(bar, 1);
  HeadlineAreaPots& headline = bar.AddComponent<HeadlineAreaPots>();
  headline.background = &barShade;
  HeadlineAreaPots* h = &headline;
  Button& back = KitButton(bar, "mainBackButton", "<", {.anchor = {0, 0.5f}, .size = {100, 100}, .position = {80, 0}},
                           false, [h] { h->OnClickMainBack(); });
  headline.backIcon = &back.gameObject();
  // Centred and 720 wide on a 1080 bar, the title covers 180 to 900 and stays clear of the back
  // button (30 to 130) and the menu button (950 to 1050).
  Label(bar, "title", "JUGADOR DE LA TEMPORADA", 44, {.size = {720, 90}}).gameObject().AddComponent<PrimaryColorText>();
  KitButton(bar, "menuButton", "≡", {.anchor = {1, 0.5f}, .size = {100, 100}, .position = {-80, 0}}, false,
            [h] { h->OnClickMenu(); });
  RectTransform& menuRect = Ui::MakeRect(c, "menuView");
  // Anchored to the top right corner, the menu covers 270 to 590 from the top, so it opens 10
  // below the bar and keeps 20 from the right edge.
  Ui::Place(menuRect, {.anchor = {1, 1}, .size = {620, 320}, .position = {-330, -430}});
  Ui::MakePanel(menuRect.gameObject(), "MenuBg", Card(), ClubStyle().cornerRadius).raycastTarget = false;
  CanvasGroup& menu = Ui::AddGroup(menuRect.gameObject(), 0);
  // Zero alpha only hides the menu. Both flags must be off as well, or its unseen buttons would
  // take taps meant for the screen below.
  menu.interactable = menu.blocksRaycasts = false;
  headline.menuView = &menu;
  // The number is all OnClickMenuItem is told about the tapped entry: 0 for the match, 1 for the
  // hub. Changing the order of the buttons must not change these numbers.
  KitButton(menuRect.gameObject(), "matchMenuItem", "MVP PARTIDO", {.size = {540, 120}, .position = {0, 70}}, false,
            [h] { h->OnClickMenuItem(0); });
  KitButton(menuRect.gameObject(), "hubMenuItem", "VOTACIONES", {.size = {540, 120}, .position = {0, -70}}, false,
            [h] { h->OnClickMenuItem(1); });
  controller.headlineArea = &headline;

  // The loading overlay until the two pictures are in.
  Canvas& loadingCanvas = Ui::MakeCanvas(player, "LoadingCanvas", 10);
  RectTransform& loadingRect = Ui::MakeRect(loadingCanvas.gameObject(), "loading");
  loadingRect.Stretch();
  Ui::MakeGradient(loadingRect.gameObject(), "LoadingShade", ClubStyle().primary, {0, 0, 0, 1});
  // Unlike the menu and the screens, this group starts at full alpha, so the overlay covers the
  // scene from the first frame.
  controller.loading = &Ui::AddGroup(loadingRect.gameObject(), 1);
  LoadingScreen& loading = loadingRect.gameObject().AddComponent<LoadingScreen>();
  Label(loadingRect.gameObject(), "LoadingTitle", "JUGADOR DE LA TEMPORADA", 72, {.size = {1000, 130}, .position = {0, 140}},
        ClubStyle().secondary);
  loading.loading = &Label(loadingRect.gameObject(), "loadingText", "Cargando...", 46,
                           {.size = {1000, 90}, .position = {0, 10}}, kWhite, FontStyle::Normal);
  // Starts empty, so nothing is seen in its place until a warning is written into it.
  loading.internetWarning = &Label(loadingRect.gameObject(), "internetWarning", "", 36,
                                   {.size = {900, 200}, .position = {0, -160}}, ClubStyle().muted, FontStyle::Normal);
  // A stuck start says so, with a retry; the way out is the scene's own back.
  CanvasControllerPots* cp = &controller;
  // It is given the loading canvas and not the overlay's own rect, which carries the canvas group
  // the controller holds.
  BuildLoadingError(loadingCanvas.gameObject(), loading, "JUGADOR DE LA TEMPORADA", 72, [cp] { cp->OnClickBack(); });
  // Must stay the last step: it reaches only components that already exist, and the record needs
  // the wheel and highlight set by BuildSeasonVoting. HeadlineAreaPots is not among the types it
  // serves, so its references are set by hand above.
  HandOutParts(player, parts);
}

}  // namespace MotmSubmodule
