#include "facepaint/facepaint_scenes.h"

#include "common/documents/voting/voting_document.h"
#include "common/ui_kit/named_parts.h"
#include "common/ui_kit/club_look.h"
#include "common/ui_kit/ui_builder.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "facepaint/ar_face_swapper.h"
#include "engine/render/sprite.h"
#include "engine/ui/scroll_rect.h"
#include "facepaint/division_selector.h"
#include "facepaint/facepaint_texts.h"
#include "facepaint/game_manager.h"
#include "facepaint/load_asset_bundle.h"
#include "facepaint/mask_icon_button.h"
#include "facepaint/native_share.h"
#include "facepaint/popup.h"
#include "facepaint/popup_language.h"
#include <functional>

#include "engine/core/log.h"
#include "platform/camera/camera_feed.h"
#include "platform/face/camera_face_source.h"
#include "platform/face/face_manager.h"
#include "platform/settings.h"

using namespace Terrace;

namespace Facepaint {

namespace {


// A full-screen panel with a canvas group and a centred label.
GameObject& CoverPanel(GameObject& parent, const std::string& name, const std::string& text, float alpha) {
  Image& panel = Ui::MakePanel(parent, name, ClubStyle().background);
  Ui::AddGroup(panel.gameObject(), alpha);
  Text& label = Ui::MakeLabel(panel.gameObject(), "Text", text, 56, ClubStyle().text);
  Ui::Place(RectOf(label.gameObject()), {0.1f, 0.3f}, {0.9f, 0.7f});
  return panel.gameObject();
}

// A full-screen warning over everything: the reason (its first text), a retry and the
// way back; hidden and letting touches through until shown.
GameObject& WarningWithRetry(GameObject& parent, const std::string& name, const FacepaintTexts& texts, Component& owner,
                             std::function<void()> retry, std::function<void()> back) {
  Image& panel = Ui::MakePanel(parent, name, ClubStyle().background);
  CanvasGroup& group = Ui::AddGroup(panel.gameObject(), 0);
  group.interactable = group.blocksRaycasts = false;
  Text& label = Ui::MakeLabel(panel.gameObject(), "Text", "", 52, ClubStyle().text);
  Ui::Place(RectOf(label.gameObject()), {0.08f, 0.5f}, {0.92f, 0.72f});
  Button& again = Ui::MakeButton(panel.gameObject(), "retryButton", std::string(texts.retry), ClubStyle());
  Ui::Place(RectOf(again.gameObject()), {0.18f, 0.37f}, {0.82f, 0.44f});
  Button& leave = Ui::MakeButton(panel.gameObject(), "warningBackButton", std::string(texts.back), ClubStyle(), false);
  Ui::Place(RectOf(leave.gameObject()), {0.18f, 0.27f}, {0.82f, 0.34f});
  owner.Keep(again.OnClick.Subscribe(std::move(retry)));
  owner.Keep(leave.OnClick.Subscribe(std::move(back)));
  return panel.gameObject();
}

// The camera view and the tracker over it: a face source the player (or a test) provides,
// else the camera of the settings (TERRACE_CAMERA), else the sample face video. The
// models load on the camera's worker as the scene starts. Without a camera or a model
// the scene runs with no face, and says why once. TERRACE_CAMERA_WAIT=1 makes each frame
// wait for its camera frame (runs that must repeat exactly).
std::shared_ptr<FaceSource> OpenFaceTracking(Player& player) {
  if (auto* provided = player.services().Find<FaceSource>())
    return std::shared_ptr<FaceSource>(provided, [](FaceSource*) {});
  const Settings* settings = player.services().Find<Settings>();
  auto camera = OpenCamera(settings ? settings->Get("TERRACE_CAMERA") : "", SampleFaceVideoPath());
  if (!camera) {
    Log::Warning("Face tracking off: " + camera.ErrorText());
    return nullptr;
  }
  Log::Info("Camera: " + camera.Value()->Name());
  auto& feed = player.CreateObject("CameraFeed").AddComponent<CameraFeed>();
  feed.source = std::move(camera.Value());
  feed.waitForFrames = settings && settings->Get("TERRACE_CAMERA_WAIT") == "1";
  return std::make_shared<CameraFaceSource>(
      feed, [detector = FaceModelPath(settings), landmarks = FaceLandmarkModelPath(settings)] {
        return LoadFaceTracking(detector, landmarks);
      });
}

}  // namespace

namespace {

// Makes a sprite from a 4 by 4 texture of one colour. Channels are expected in 0 to 1, as nothing
// clamps them, and the cast truncates: 0.5 becomes 127.
std::shared_ptr<Sprite> PlainSprite(Vector4 colour) {
  auto texture = std::make_shared<Texture>(4, 4);
  texture->Fill({static_cast<uint8_t>(colour.r * 255), static_cast<uint8_t>(colour.g * 255),
                 static_cast<uint8_t>(colour.b * 255), static_cast<uint8_t>(colour.a * 255)});
  return Sprite::Create(texture);
}

// One league's grid screen: a title, the scrolling grid of logos and the continue button.
GameObject& TeamGrid(GameObject& root, DivisionSelector& picker, const std::string& name, const std::string& title,
                     Weak<GameObject>& content, Weak<ScrollRect>& view) {
  Image& screen = Ui::MakePanel(root, name, ClubStyle().background);
  Ui::AddGroup(screen.gameObject(), 0).interactable = false;
  screen.gameObject().GetComponent<CanvasGroup>()->blocksRaycasts = false;
  Text& heading = Ui::MakeLabel(screen.gameObject(), "Title", title, 64, ClubStyle().text);
  Ui::Place(RectOf(heading.gameObject()), {0.05f, 0.86f}, {0.95f, 0.95f});
  GameObject& viewport = Ui::MakeRect(screen.gameObject(), "ScrollView").gameObject();
  Ui::Place(RectOf(viewport), {0.05f, 0.18f}, {0.95f, 0.84f});
  auto& scroll = viewport.AddComponent<ScrollRect>();
  GameObject& grid = Ui::MakeRect(viewport, name + "ScrollContent").gameObject();
  Ui::Place(RectOf(grid), {0, 1}, {1, 1}, {0, 1400});
  RectOf(grid).pivot = {0.5f, 1};
  scroll.content = Weak<RectTransform>(RectOf(grid));
  Weak<DivisionSelector> weak(picker);
  picker.Keep(scroll.OnValueChanged.Subscribe([weak](Vector2) {
    if (DivisionSelector* d = weak.Get()) d->OnScrollChange();
  }));
  content = Weak<GameObject>(grid);
  view = Weak<ScrollRect>(scroll);
  Button& next = Ui::MakeButton(screen.gameObject(), name + "Continue", "CONTINUAR", ClubStyle());
  Ui::Place(RectOf(next.gameObject()), {0.2f, 0.05f}, {0.8f, 0.13f});
  picker.Keep(next.OnClick.Subscribe([weak] {
    if (DivisionSelector* d = weak.Get()) d->ClickTeamContinueButton();
  }));
  return screen.gameObject();
}

}  // namespace

void BuildFacepaintTeamsScene(Player& player) {
  Canvas& canvas = Ui::MakeCanvas(player, "FacepaintTeamsCanvas");
  GameObject& root = canvas.gameObject();
  Ui::MakeGradient(root, "Background", ClubStyle().primary, ClubStyle().background);

  Image& division = Ui::MakePanel(root, "DivisionScreen", {0, 0, 0, 0});
  Ui::AddGroup(division.gameObject(), 1);
  auto& picker = division.gameObject().AddComponent<DivisionSelector>();
  Text& heading = Ui::MakeLabel(division.gameObject(), "Title", "ELIGE TU LIGA", 72, ClubStyle().text);
  Ui::Place(RectOf(heading.gameObject()), {0.05f, 0.78f}, {0.95f, 0.9f});
  Weak<DivisionSelector> weak(picker);
  auto league = [&](const std::string& name, const std::string& label, Vector2 min, Vector2 max,
                    void (DivisionSelector::*click)()) -> GameObject& {
    Button& b = Ui::MakeButton(division.gameObject(), name, label, ClubStyle(), false);
    Ui::Place(RectOf(b.gameObject()), min, max);
    b.spriteState.highlightedSprite = PlainSprite(ClubStyle().secondary);
    b.spriteState.disabledSprite = PlainSprite(ClubStyle().muted);
    picker.Keep(b.OnClick.Subscribe([weak, click] {
      if (DivisionSelector* d = weak.Get()) (d->*click)();
    }));
    return b.gameObject();
  };
  picker.MarvelaBrontavelDivision = Weak<GameObject>(league("MarvelaBrontavelButton", "LIGA BRONTAVEL", {0.12f, 0.56f},
                                                            {0.88f, 0.68f}, &DivisionSelector::ClickMarvelaBrontavelButton));
  picker.Marvela123Division = Weak<GameObject>(
      league("Marvela123Button", "LIGA 123", {0.12f, 0.40f}, {0.88f, 0.52f}, &DivisionSelector::ClickMarvela123Button));

  GameObject& first = TeamGrid(root, picker, "MarvelaBrontavel", "ELIGE TU EQUIPO", picker.MarvelaBrontavelScrollContent,
                               picker.ScrollViewBrontavel);
  GameObject& second =
      TeamGrid(root, picker, "Marvela123", "ELIGE TU EQUIPO", picker.Marvela123ScrollContent, picker.ScrollView123);
  picker.MarvelaBrontavelTeamSelector = Weak<GameObject>(first);
  picker.Marvela123TeamSelector = Weak<GameObject>(second);
  auto& selector = root.AddComponent<TeamSelector>();
  selector.MarvelaBrontavelTeamSelector = picker.MarvelaBrontavelTeamSelector;
  selector.Marvela123TeamSelector = picker.Marvela123TeamSelector;

  GameObject& loading = CoverPanel(root, "LoadingPanel", "CARGANDO...", 0);
  loading.GetComponent<CanvasGroup>()->blocksRaycasts = false;
  picker.LoadingPanel = Weak<GameObject>(loading);
  Button& next = Ui::MakeButton(division.gameObject(), "DivisionContinue", "CONTINUAR", ClubStyle());
  Ui::Place(RectOf(next.gameObject()), {0.2f, 0.12f}, {0.8f, 0.2f});
  Weak<GameObject> weakLoading(loading);
  picker.Keep(next.OnClick.Subscribe([weak, weakLoading] {
    DivisionSelector* d = weak.Get();
    if (!d || (d->selectID != 0 && d->selectID != 1)) return;
    if (GameObject* l = weakLoading.Get()) l->GetComponent<CanvasGroup>()->alpha = 1;  // while the logos load
    d->ClickDivisionContinue();
  }));

  // The way back to the club app, on each screen of the picker.
  auto back = [&](GameObject& screen) {
    Button& b = Ui::MakeButton(screen, "backButton", "<", ClubStyle(), false);
    Ui::Place(RectOf(b.gameObject()), {0.03f, 0.93f}, {0.15f, 0.985f});
    picker.Keep(b.OnClick.Subscribe([weak] {
      if (DivisionSelector* d = weak.Get()) d->Back();
    }));
  };
  back(division.gameObject());
  back(first);
  back(second);

  // Over the loading panel when the team list cannot be fetched.
  picker.ErrorPanel = Weak<GameObject>(WarningWithRetry(
      root, "TeamsErrorPanel", FacepaintTextsFor(player), picker,
      [weak] {
        if (DivisionSelector* d = weak.Get()) d->Retry();
      },
      [weak] {
        if (DivisionSelector* d = weak.Get()) d->Back();
      }));

  // One logo: a card with the logo and the team's name under it, and a gold ring as its
  // selection mark (hidden until tapped). Three cards a row of 200 units.
  picker.TeamLogoPrefab = [](GameObject& parent) -> GameObject& {
    Image& frame = Ui::MakePanel(parent, "TeamLogo", ClubStyle().surface, 24);
    Ui::Place(RectOf(frame.gameObject()), {0.5f, 1}, {0.5f, 1}, {270, 190});
    auto& button = frame.gameObject().AddComponent<Button>();
    button.targetGraphic = Weak<Graphic>(frame);
    Image& mark = Ui::MakePanel(frame.gameObject(), "TeamSelectedIcon", ClubStyle().secondary, 30);
    Ui::Place(RectOf(mark.gameObject()), {0, 0}, {1, 1}, {20, 20});
    mark.gameObject().SetActive(false);
    Image& card = Ui::MakePanel(frame.gameObject(), "Card", ClubStyle().surface, 24);
    card.raycastTarget = false;
    GameObject& logo = Ui::MakeRect(frame.gameObject(), "TeamButton").gameObject();
    Ui::Place(RectOf(logo), {0.5f, 1}, {0.5f, 1}, {124, 124}, {0, -72});
    auto& raw = logo.AddComponent<RawImage>();
    raw.raycastTarget = false;
    Text& name = Ui::MakeLabel(frame.gameObject(), "TeamName", "", 30, ClubStyle().textOnSurface, TextAnchor::MiddleCenter,
                               FontStyle::Bold);
    Ui::Place(RectOf(name.gameObject()), {0, 0}, {1, 0}, {-16, 48}, {0, 30});
    name.horizontalOverflow = HorizontalWrapMode::Overflow;
    name.resizeTextForBestFit = true;
    name.resizeTextMinSize = 18;
    name.resizeTextMaxSize = 30;
    name.raycastTarget = false;
    auto& team = frame.gameObject().AddComponent<TeamLogoButton>();
    team.TeamButton = Weak<RawImage>(raw);
    team.TeamSelectedIcon = Weak<GameObject>(mark.gameObject());
    team.TeamName = Weak<Text>(name);
    Weak<TeamLogoButton> weakTeam(team);
    team.Keep(button.OnClick.Subscribe([weakTeam] {
      if (TeamLogoButton* t = weakTeam.Get()) t->ButtonClicked();
    }));
    return frame.gameObject();
  };
}

void BuildFacepaintStartScene(Player& player) {
  Canvas& canvas = Ui::MakeCanvas(player, "FacepaintStartCanvas");
  GameObject& root = canvas.gameObject();
  Ui::MakeGradient(root, "Background", ClubStyle().primary, ClubStyle().background);

  Image& splash = Ui::MakePanel(root, "SplashImage", {1, 1, 1, 1});
  splash.preserveAspect = true;
  Text& splashText = Ui::MakeLabel(splash.gameObject(), "SplashText", "", 60, ClubStyle().text);
  Ui::Place(RectOf(splashText.gameObject()), {0.05f, 0.05f}, {0.95f, 0.2f});
  splash.gameObject().SetActive(false);

  // Last (below): the session looks the panels up when it wakes.
  GameObject& manager = player.CreateObject("GameManager");
  const FacepaintTexts& texts = FacepaintTextsFor(player);

  // The popup: voting's document holder, filled by the popup to read the face paint block.
  GameObject& holder = player.CreateObject("Config");
  FacepaintParts parts;
  parts.votingDocument = &holder.AddComponent<MotmSubmodule::Config>();
  auto& language = holder.AddComponent<PopUpLanguage>();
  parts.language = &language;
  // The popup over a dimmed screen: the title (up to two lines), the four texts, the
  // privacy line (a link) and the two controls, decline on a tinted ground so it reads
  // on the white card.
  Image& dim = Ui::MakePanel(root, "PopUp", {0, 0, 0, 0.55f});
  Ui::AddGroup(dim.gameObject(), 0).interactable = false;
  dim.gameObject().GetComponent<CanvasGroup>()->blocksRaycasts = false;
  Image& popupPanel = Ui::MakePanel(dim.gameObject(), "PopUpCard", ClubStyle().surface, ClubStyle().cornerRadius);
  Ui::Place(RectOf(popupPanel.gameObject()), {0.06f, 0.17f}, {0.94f, 0.83f});
  auto& popup = root.AddComponent<Popup>();
  popup.popUpGo = Weak<GameObject>(dim.gameObject());
  auto line = [&](const std::string& name, const std::string& text, float top, float bottom, int size,
                  FontStyle style) -> Text& {
    Text& label = Ui::MakeLabel(popupPanel.gameObject(), name, text, size, ClubStyle().textOnSurface,
                                TextAnchor::MiddleCenter, style);
    Ui::Place(RectOf(label.gameObject()), {0.07f, bottom}, {0.93f, top});
    label.resizeTextForBestFit = true;
    label.resizeTextMinSize = size * 2 / 3;
    label.resizeTextMaxSize = size;
    return label;
  };
  popup.title = Weak<Text>(line("title", "Face paint", 0.96f, 0.78f, 60, FontStyle::Bold));
  popup.subHeader = Weak<Text>(line("subHeader", "", 0.76f, 0.65f, 40, FontStyle::Normal));
  popup.camera = Weak<Text>(line("camera", "", 0.63f, 0.51f, 38, FontStyle::Normal));
  popup.storage = Weak<Text>(line("storage", "", 0.49f, 0.39f, 38, FontStyle::Normal));
  Text& footer = line("subFooter", "", 0.37f, 0.25f, 34, FontStyle::Normal);
  footer.color = ClubStyle().primary;
  popup.subFooter = Weak<Text>(footer);
  Weak<Popup> weakPopup(popup);
  auto& privacy = footer.gameObject().AddComponent<Button>();
  privacy.targetGraphic = Weak<Graphic>(footer);
  popup.Keep(privacy.OnClick.Subscribe([weakPopup] {
    if (Popup* p = weakPopup.Get()) p->OnClickPrivacy();
  }));
  Button& accept = Ui::MakeButton(popupPanel.gameObject(), "yesButton", "OK", ClubStyle());
  Ui::Place(RectOf(accept.gameObject()), {0.52f, 0.05f}, {0.94f, 0.19f});
  popup.yesButton = Weak<Image>(accept.gameObject().GetComponent<Image>());
  popup.yes = Weak<Text>(accept.gameObject().GetComponentInChildren<Text>());
  popup.Keep(accept.OnClick.Subscribe([weakPopup] {
    if (Popup* p = weakPopup.Get()) p->GDPR(true);
  }));
  Button& decline = Ui::MakeButton(popupPanel.gameObject(), "noButton", std::string(texts.decline), ClubStyle(), false);
  Ui::Place(RectOf(decline.gameObject()), {0.06f, 0.05f}, {0.48f, 0.19f});
  decline.gameObject().GetComponent<Image>()->color = {0.9f, 0.93f, 0.94f, 1};
  popup.Keep(decline.OnClick.Subscribe([weakPopup] {
    if (Popup* p = weakPopup.Get()) p->GDPR(false);
  }));
  for (Button* b : {&accept, &decline}) {
    Text* label = b->gameObject().GetComponentInChildren<Text>();
    label->color = ClubStyle().textOnSurface;
    label->horizontalOverflow = HorizontalWrapMode::Overflow;
    label->resizeTextForBestFit = true;
    label->resizeTextMinSize = 30;
    label->resizeTextMaxSize = 48;
  }

  // The warning's controls call the session the popup was handed.
  GameObject& warning = WarningWithRetry(
      root, "WarningPanel", texts, popup,
      [weakPopup] {
        if (Popup* p = weakPopup.Get())
          if (GameManager* session = p->parts.session.Get()) session->Retry();
      },
      [weakPopup] {
        if (Popup* p = weakPopup.Get())
          if (GameManager* session = p->parts.session.Get()) session->Back();
      });
  warning.tag = "warning";

  // The session: the one kept from an earlier visit of the feature, else this new one (a
  // newcomer beside a running session goes as it wakes).
  auto& fresh = manager.AddComponent<GameManager>();
  parts.session = GameManager::instance() ? GameManager::instance() : &fresh;
  popup.parts = language.parts = parts;
}

namespace {

// A stretched picture under `parent`, named for the part it is.
Image& Picture(GameObject& parent, const std::string& name, Vector2 min, Vector2 max) {
  Image& i = Ui::MakePanel(parent, name, {1, 1, 1, 1});
  Ui::Place(RectOf(i.gameObject()), min, max);
  return i;
}

// A one-line button whose word shrinks when the fan's is long ("Compartir").
GameObject& CameraButton(GameObject& parent, const std::string& name, Vector2 min, Vector2 max) {
  Button& b = Ui::MakeButton(parent, name, "", ClubStyle());
  Ui::Place(RectOf(b.gameObject()), min, max);
  Text* label = b.gameObject().GetComponentInChildren<Text>();
  label->rectTransform().Stretch(10, 0, 10, 0);
  label->horizontalOverflow = HorizontalWrapMode::Overflow;
  label->resizeTextForBestFit = true;
  label->resizeTextMinSize = 20;
  label->resizeTextMaxSize = 44;
  return b.gameObject();
}

// The camera screen's frame over the camera view: the headline and its sponsor, the team
// frame with its border and corner logos, the two bottom bars with the design strip, the
// team picture and the recorder, the invitation pill and the back button. The mask
// catalogue binds them by name.
void LayOutCameraFrame(GameObject& ui) {
  Image& headline = Picture(ui, "HeadLineLogo", {0, 0.92f}, {1, 1});
  Picture(headline.gameObject(), "HeadLineLogoImageSponsor", {0.7f, 0.1f}, {0.95f, 0.9f});
  GameObject& frame = Picture(ui, "TeamFrame", {0, 0.16f}, {1, 0.92f}).gameObject();
  Picture(frame, "BorderFrame", {0, 0}, {1, 1});
  Picture(frame, "TopLeftCornerLogo", {0, 0.85f}, {0.2f, 1});
  Picture(frame, "TopRightCornerLogo", {0.8f, 0.85f}, {1, 1});
  Picture(frame, "BottomLeftCornerLogo", {0, 0}, {0.2f, 0.15f});
  Picture(frame, "BottomRightCornerLogo", {0.8f, 0}, {1, 0.15f});
  GameObject& bottom1 = Picture(ui, "BottomPanel1", {0, 0.08f}, {1, 0.16f}).gameObject();
  GameObject& bottom2 = Picture(ui, "BottomPanel2", {0, 0}, {1, 0.08f}).gameObject();
  Picture(bottom2, "TeamBottomImage", {0.35f, 0}, {0.65f, 1});
  // The invitation to choose a design, at the foot of the frame over the designs (the
  // headline bar carries the club's name); left out of the photo.
  Image& headerPill = Ui::MakePanel(ui, "TopFeaturePill", {0, 0, 0, 0.45f}, 28);
  Ui::Place(RectOf(headerPill.gameObject()), {0.22f, 0.168f}, {0.78f, 0.208f});
  headerPill.raycastTarget = false;
  Text& header = Ui::MakeLabel(headerPill.gameObject(), "TopFeatureText", "", 38, ClubStyle().text);
  header.resizeTextForBestFit = true;
  header.resizeTextMinSize = 24;
  header.resizeTextMaxSize = 38;
  header.raycastTarget = false;
  Ui::Place(RectOf(Ui::MakeRect(bottom1, "IconScrollPanel").gameObject()), {0, 0}, {1, 1});
  Image& recorder = Picture(bottom2, "RecorderButton", {0.42f, 0.1f}, {0.58f, 0.9f});
  recorder.gameObject().AddComponent<Button>().targetGraphic = Weak<Graphic>(recorder);
  CameraButton(ui, "BackButton", {0.02f, 0.93f}, {0.12f, 0.99f});
}

// The share screen: the captured area (the frame's), the photo once taken, and the
// preview's controls; transparent until a capture. The preview's controls sit over the
// share screen, not inside it: the share screen never takes touches, and a group that
// lets touches through lets them through for all below.
void LayOutSharePreview(GameObject& root) {
  GameObject& shareScreen = Ui::MakeRect(root, "ShareScreen").gameObject();
  Ui::Place(RectOf(shareScreen), {0, 0}, {1, 1});
  Ui::AddGroup(shareScreen, 0);
  GameObject& sharePanel = Ui::MakeRect(shareScreen, "SharePanel").gameObject();
  Ui::Place(RectOf(sharePanel), {0, 0.16f}, {1, 0.92f});
  GameObject& photo = Ui::MakeRect(sharePanel, "ScreenshotImage").gameObject();
  Ui::Place(RectOf(photo), {0, 0}, {1, 1});
  photo.AddComponent<RawImage>();
  photo.SetActive(false);
  GameObject& controls = Ui::MakeRect(root, "ShareOrClose").gameObject();
  Ui::Place(RectOf(controls), {0, 0}, {1, 1});
  auto& controlsCG = Ui::AddGroup(controls, 0);
  controlsCG.interactable = false;
  controlsCG.blocksRaycasts = false;
  // While the preview is up nothing of the camera screen below answers.
  Ui::MakePanel(controls, "PreviewBlocker", {0, 0, 0, 0});
  // The preview's own bar over the camera screen's bottom panels, so that its buttons
  // do not sit on the capture button, the crest or the designs.
  Image& previewBar = Ui::MakePanel(controls, "PreviewBar", ClubStyle().background);
  Ui::Place(RectOf(previewBar.gameObject()), {0, 0}, {1, 0.16f});
  CameraButton(controls, "ShareButton", {0.06f, 0.045f}, {0.3f, 0.115f});
  CameraButton(controls, "SaveButton", {0.38f, 0.045f}, {0.62f, 0.115f});
  CameraButton(controls, "DeleteButton", {0.7f, 0.045f}, {0.94f, 0.115f});
  // Over the back button, which is off while the preview shows.
  CameraButton(controls, "CloseButton", {0.02f, 0.93f}, {0.12f, 0.99f});
  Text& saved = Ui::MakeLabel(controls, "MediaSaveText", "", 52, ClubStyle().text);
  Ui::Place(RectOf(saved.gameObject()), {0.1f, 0.17f}, {0.9f, 0.23f});
  saved.gameObject().SetActive(false);
}

// The capture and its preview's buttons on a NativeShare, found by their names under `root`.
void WireSharing(Player& player, GameObject& root, const FacepaintParts& parts) {
  const auto find = [&root](std::string_view name) -> GameObject& { return NamedPart(root, name); };
  auto& nativeShare = player.CreateObject("NativeShare").AddComponent<NativeShare>();
  nativeShare.parts = parts;
  nativeShare.shareScreenCG = Weak<CanvasGroup>(find("ShareScreen").GetComponent<CanvasGroup>());
  nativeShare.shareScreenOrClose = Weak<CanvasGroup>(find("ShareOrClose").GetComponent<CanvasGroup>());
  nativeShare.clickButton = Weak<Button>(find("RecorderButton").GetComponent<Button>());
  nativeShare.backButton = Weak<Button>(find("BackButton").GetComponent<Button>());
  nativeShare.MediaSaveText = Weak<Text>(find("MediaSaveText").GetComponent<Text>());
  Weak<NativeShare> weakShare(nativeShare);
  const auto on = [&](std::string_view name, std::function<void(NativeShare&)> action) {
    nativeShare.Keep(find(name).GetComponent<Button>()->OnClick.Subscribe([weakShare, action] {
      if (NativeShare* n = weakShare.Get()) action(*n);
    }));
  };
  Weak<GameObject> weakPill(find("TopFeaturePill"));
  const auto showPill = [weakPill](bool shown) {
    if (GameObject* pill = weakPill.Get()) pill->SetActive(shown);
  };
  on("RecorderButton", [showPill](NativeShare& n) {
    showPill(false);
    n.ShareScreenshotWithText("");
  });
  on("BackButton", [](NativeShare& n) { n.Back(); });
  on("ShareButton", [](NativeShare& n) {
    const GameManager* session = n.parts.session.Get();
    n.Share(session ? session->HashTagText : "", n.screenShotPath, "", "");
  });
  on("SaveButton", [](NativeShare& n) {
    n.SaveToCameraRoll();
    n.StartCoroutine(n.ShowFinished());
  });
  const auto closePreview = [showPill](NativeShare& n) {
    n.Close();
    showPill(true);
  };
  on("DeleteButton", closePreview);
  on("CloseButton", closePreview);
}

// The built-in "Prefab/MaskButtonIcon": a button whose image is the frame, with a child
// image for the icon; 120 reference pixels square, laid left to right and named by their
// place (MaskButtonIcon1 is the first design) so that scripts can tap one.
GameObject& MaskButton(GameObject& parent) {
  const int index = static_cast<int>(parent.transform().Children().size());
  Image& frameImage = Ui::MakePanel(parent, "MaskButtonIcon" + std::to_string(index + 1), {1, 1, 1, 1});
  RectTransform& rect = RectOf(frameImage.gameObject());
  Ui::Place(rect, {0, 0.5f}, {0, 0.5f}, {110, 110}, {90.0f + 170.0f * static_cast<float>(index), 0});
  auto& b = frameImage.gameObject().AddComponent<Button>();
  b.transition = SelectableTransition::SpriteSwap;
  b.targetGraphic = Weak<Graphic>(frameImage);
  Image& icon = Ui::MakePanel(frameImage.gameObject(), "Icon", {1, 1, 1, 1});
  Ui::Place(RectOf(icon.gameObject()), {0.12f, 0.12f}, {0.88f, 0.88f});
  frameImage.gameObject().AddComponent<MaskIconButton>();
  return frameImage.gameObject();
}

}  // namespace

void BuildFacepaintCameraScene(Player& player) {
  // The face material: the design drawn over the camera picture, its transparent pixels
  // leaving the skin as it is.
  auto material = std::make_shared<Material>(Shader::Unlit);
  material->SetRenderMode(RenderMode::Transparent);
  material->SetInt("_CullMode", 0);
  GameObject& faces = player.CreateObject("ARFaceManager");
  auto& faceManager = faces.AddComponent<FaceManager>();
  faceManager.faceMaterial = material;
  faceManager.source = OpenFaceTracking(player);

  Canvas& canvas = Ui::MakeCanvas(player, "FacepaintCameraCanvas");
  GameObject& root = canvas.gameObject();
  GameObject& ui = Ui::MakeRect(root, "UICanvas").gameObject();
  Ui::Place(RectOf(ui), {0, 0}, {1, 1});

  auto& swapper = player.CreateObject("ARFaceSwapper").AddComponent<ARFaceSwapper>();
  swapper.aRFaceManager = Weak<FaceManager>(faceManager);
  swapper.ARMat = material;
  // The session made by the start scene runs on through this one.
  FacepaintParts parts;
  parts.session = GameManager::instance();
  parts.swapper = &swapper;

  LayOutCameraFrame(ui);
  LayOutSharePreview(root);
  WireSharing(player, root, parts);

  // Without a camera the view stays black: say so over it, in the fan's language.
  if (!faceManager.source) {
    Text& noCamera = Ui::MakeLabel(ui, "NoCameraText", std::string(FacepaintTextsFor(player).noCamera), 50, ClubStyle().text);
    Ui::Place(RectOf(noCamera.gameObject()), {0.08f, 0.42f}, {0.92f, 0.66f});
    noCamera.raycastTarget = false;
  }

  CoverPanel(root, "BackGroundImage", "", 1);
  GameObject& permissionPanel = CoverPanel(root, "CameraPermissionPanel", "", 0);
  permissionPanel.GetComponent<CanvasGroup>()->blocksRaycasts = false;  // until it shows
  permissionPanel.GetComponent<CanvasGroup>()->interactable = false;
  auto& permission = permissionPanel.AddComponent<CameraPermission>();
  permission.cg = Weak<CanvasGroup>(permissionPanel.GetComponent<CanvasGroup>());
  permission.cameraPermission = Weak<Text>(permissionPanel.GetComponentInChildren<Text>());

  auto& catalogue = player.CreateObject("LoadAssetBundle").AddComponent<LoadAssetBundle>();
  catalogue.parts = parts;
  BindNamedParts(catalogue, root);
  catalogue.maskButtonTemplate = MaskButton;
}

}  // namespace Facepaint
