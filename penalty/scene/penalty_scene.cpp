#include "penalty/scene/penalty_scene.h"

#include <functional>
#include <string>

#include "penalty/penalty_images.h"
#include "common/ui_kit/ui_builder.h"
#include "engine/core/player.h"
#include "engine/anim/animator.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_component.h"
#include "engine/render/shapes.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/physics/physics_world.h"
#include "penalty/ball_target.h"
#include "penalty/camera_manager.h"
#include "penalty/game_logic.h"
#include "penalty/goal_determine.h"
#include "penalty/goal_keeper.h"
#include "penalty/goal_keeper_clone.h"
#include "penalty/leaderboard.h"
#include "penalty/mediater.h"
#include "penalty/panels.h"
#include "penalty/props/flag.h"
#include "penalty/props/fog_controller.h"
#include "penalty/props/on_off_btn.h"
#include "penalty/penalty_config.h"
#include "penalty/score_system.h"
#include "penalty/share_card.h"
#include "penalty/shoot.h"
#include "penalty/shot_auto_reset.h"
#include "penalty/slow_motion.h"
#include "penalty/smooth_look_at.h"
#include "penalty/sound_manager.h"
#include "penalty/stadium/keeper_model.h"
#include "penalty/stadium/stadium.h"
#include "penalty/sound_system.h"
#include "penalty/ui_manager.h"
#include "penalty/ui_settings.h"
#include "penalty/wall.h"
#include "penalty/wall_collission.h"

namespace Penalty {

using namespace Terrace;

namespace {

const UiStyle kStyle;
const Vector4 kDim{0.01f, 0.06f, 0.07f, 0.72f};
const Vector4 kWhite{1, 1, 1, 1};

// A picture slot placed by anchors, size and position (reference pixels).
ServerLoadImage& ImageSlot(GameObject& parent, const std::string& name, Vector2 anchor, Vector2 size, Vector2 position,
                           bool preserveAspect = true) {
  Image& image = Ui::MakePanel(parent, name, kWhite);
  Ui::Place(image.rectTransform(), anchor, anchor, size, position);
  image.preserveAspect = preserveAspect;
  image.raycastTarget = false;
  return image.gameObject().AddComponent<ServerLoadImage>();
}

// A full-panel background picture under a gradient in the club's colours (seen until
// the picture arrives).
ServerLoadImage& BackgroundSlot(GameObject& parent, const std::string& name) {
  Ui::MakeGradient(parent, name + "Shade", kStyle.primary, kStyle.background);
  Image& image = Ui::MakePanel(parent, name, kWhite);
  image.raycastTarget = false;
  return image.gameObject().AddComponent<ServerLoadImage>();
}

void OnClick(Button& button, std::function<void(UIManager&)> action) {
  button.Keep(button.OnClick.Subscribe([action = std::move(action)] {
    if (auto* ui = UIManager::share()) action(*ui);
  }));
}

// A button whose looks come from the document (normal, then tap when pressed).
ServerLoadButton& ButtonSlot(GameObject& parent, const std::string& name, Vector2 anchor, Vector2 size, Vector2 position,
                             std::function<void(UIManager&)> action) {
  Image& image = Ui::MakePanel(parent, name, kWhite);
  Ui::Place(image.rectTransform(), anchor, anchor, size, position);
  image.preserveAspect = true;
  Button& button = image.gameObject().AddComponent<Button>();
  button.targetGraphic = &image;
  button.transition = SelectableTransition::SpriteSwap;
  if (action) OnClick(button, std::move(action));
  return image.gameObject().AddComponent<ServerLoadButton>();
}

// An icon button whose single picture comes from the document (an image slot).
ServerLoadImage& IconSlot(GameObject& parent, const std::string& name, Vector2 anchor, Vector2 size, Vector2 position,
                          std::function<void(UIManager&)> action) {
  ServerLoadImage& slot = ImageSlot(parent, name, anchor, size, position);
  auto* image = slot.GetComponent<Image>();
  image->raycastTarget = true;
  Button& button = slot.gameObject().AddComponent<Button>();
  button.targetGraphic = image;
  if (action) OnClick(button, std::move(action));
  return slot;
}

// A back button that asks for a panel through ChangePanelButton.
ServerLoadButton& BackButton(GameObject& parent, const std::string& name, PanelType to) {
  ServerLoadButton& slot = ButtonSlot(parent, name, {0, 1}, {150, 150}, {110, -110}, nullptr);
  slot.gameObject().AddComponent<ChangePanelButton>().objectivePanel = to;
  return slot;
}

GameObject& MakePanelObject(GameObject& parent, const std::string& name, PanelType type) {
  RectTransform& rect = Ui::MakeRect(parent, name);
  rect.gameObject().AddComponent<Panel>().panelType = type;
  return rect.gameObject();
}

Text& Label(GameObject& parent, const std::string& name, const std::string& text, int size, Vector2 anchor,
            Vector2 box, Vector2 position, Vector4 color = kWhite, FontStyle style = FontStyle::Bold) {
  Text& label = Ui::MakeLabel(parent, name, text, size, color, TextAnchor::MiddleCenter, style);
  Ui::Place(label.rectTransform(), anchor, anchor, box, position);
  return label;
}

// A rounded card in the club's look, centred.
Image& Card(GameObject& parent, const std::string& name, Vector2 size, Vector2 position = {0, 0}) {
  Image& card = Ui::MakePanel(parent, name, {0.03f, 0.16f, 0.19f, 0.96f}, kStyle.cornerRadius);
  Ui::Place(card.rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, size, position);
  return card;
}

Button& KitButton(GameObject& parent, const std::string& name, const std::string& label, Vector2 anchor, Vector2 size,
                  Vector2 position, bool filled, std::function<void(UIManager&)> action) {
  Button& button = Ui::MakeButton(parent, name, label, kStyle, filled);
  Ui::Place(button.GetComponent<RectTransform>() ? *button.GetComponent<RectTransform>() : RectOf(button.gameObject()),
            anchor, anchor, size, position);
  if (action) OnClick(button, std::move(action));
  return button;
}

// A sound switch of the settings panel: a caption, and a rounded track that shows a gold
// pill with its knob on the right while on. The Toggle and its OnOffBtn share the object.
Toggle& SoundSwitch(GameObject& card, const std::string& name, const std::string& caption, float y,
                    void (OnOffBtn::*onChange)()) {
  Label(card, name + "Caption", caption, 44, {0.5f, 0.5f}, {520, 90}, {-150, y}, kWhite);
  Image& track = Ui::MakePanel(card, name, {1, 1, 1, 0.16f}, 44);
  Ui::Place(track.rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {180, 88}, {250, y});
  Image& offKnob = Ui::MakePanel(track.gameObject(), "Knob", kStyle.muted, 34);
  Ui::Place(offKnob.rectTransform(), {0, 0.5f}, {0, 0.5f}, {68, 68}, {44, 0});
  offKnob.raycastTarget = false;
  Image& on = Ui::MakePanel(track.gameObject(), "On", kStyle.secondary, 44);
  on.rectTransform().Stretch();
  on.raycastTarget = false;
  Image& onKnob = Ui::MakePanel(on.gameObject(), "Knob", kWhite, 34);
  Ui::Place(onKnob.rectTransform(), {1, 0.5f}, {1, 0.5f}, {68, 68}, {-44, 0});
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

// The pitch's small props: a corner flag at each corner of this end, waving, and a light
// haze over the far stands (the stadium's sky is out of it).
void AddPitchProps(GameObject& pitch) {
  auto poleMaterial = std::make_shared<Material>(Shader::Lit);
  poleMaterial->SetColor("_Color", {0.95f, 0.95f, 0.92f, 1});
  auto clothMaterial = std::make_shared<Material>(Shader::Lit);
  clothMaterial->SetColor("_Color", kStyle.secondary);
  clothMaterial->SetInt("_CullMode", 0);  // seen from both sides as it turns
  const float x = StadiumSize::kPitchWidth / 2;
  for (float side : {-1.0f, 1.0f}) {
    GameObject& corner = pitch.CreateChild(side < 0 ? "CornerFlagLeft" : "CornerFlagRight");
    corner.transform().SetLocalPosition({side * x, 0, 0});
    GameObject& pole = corner.CreateChild("Pole");
    pole.transform().SetLocalPosition({0, 0.75f, 0});
    pole.AddComponent<MeshFilter>().mesh = Shapes::Cylinder(0.02f, 1.5f, 12);
    pole.AddComponent<MeshRenderer>().SetMaterial(poleMaterial);
    GameObject& pivot = corner.CreateChild("Flag");
    pivot.transform().SetLocalPosition({0, 1.32f, 0});
    GameObject& cloth = pivot.CreateChild("Cloth");
    cloth.transform().SetLocalPosition({0.22f, 0, 0});
    cloth.AddComponent<MeshFilter>().mesh = Shapes::Quad(0.44f, 0.32f);
    cloth.AddComponent<MeshRenderer>().SetMaterial(clothMaterial);
    pivot.AddComponent<Flag>();
  }
  FogController& fog = pitch.AddComponent<FogController>();
  fog.isFogActive = true;
  fog.fogMode = FogMode::Linear;
  fog.fogColor = {0.42f, 0.50f, 0.62f, 1};  // the sky at the horizon
  fog.fogStartDistance = 70;
  fog.fogEndDistance = 420;
}

// Per-level state machines of the keeper and of its clone. The clone stands in "save" all
// the time: the length of its state is the length of the dive the keeper is timed with, so
// every level keeps the clip's own half second (the levels differ in how late they start
// and how far they fly).
void AddKeeperLevels(GoalKeeperLevel& levels) {
  std::shared_ptr<AnimatorController> keeper, clone;
  for (int level = 0; level < 14; ++level) {
    // Levels from 2 on share level 2's machines.
    if (level <= 2) {
      keeper = MakeKeeperController("Keeper level " + std::to_string(level));
      clone = MakeKeeperController("Keeper clone level " + std::to_string(level));
      clone->SetDefaultState(KeeperAnim::kSave);
      clone->FindState(KeeperAnim::kSave)->transitions.clear();
    }
    levels._animatorControllers.push_back(keeper);
    levels._animatorControllerClones.push_back(clone);
  }
}

// The pitch side: physics, the stadium under "Pitch" (goal, ball, keeper, defenders,
// cameras), the shooter on the ball, the judge with its markers, the predicted crossing
// point on the keeper's plane, the keeper with its clone and levels, the wall, slow
// motion and the camera rig, wired together and to the document's 3D slots.
void BuildShootingKit(Player& player, GameObject& pitch, GameLogic& logic, Mediater& mediater) {
  if (!player.services().Find<PhysicsWorld>()) InstallPhysics(player);
  player.time().fixedDeltaTime = 0.008f;

  const StadiumLook look;
  StadiumOptions options;
  options.buildKeeper = false;  // the keeper is the kit's
  options.defenders = 6;
  StadiumHandles stadium = BuildStadium(player, pitch, look, options);

  GameObject& kit = player.CreateObject("ShootingKit");
  GameObject& ball = *stadium.ball.Get();
  ShootAI& shooter = ball.AddComponent<ShootAI>();
  shooter._ball = stadium.ballBody.Get();
  shooter._ballParent = stadium.ballParent.Get();
  shooter._effect = stadium.ballTrail.Get();
  shooter._ballShadow = stadium.ballShadow.Get();
  shooter.StadiumCrowd = stadium.crowd.Get();

  GoalDetermine& judge = kit.CreateChild("GoalDetermine").AddComponent<GoalDetermine>();
  SetUpGoalMarkers(judge, StadiumSize::kGoalWidth, StadiumSize::kGoalHeight, StadiumSize::kNetDepthBottom);
  judge._ball = &ball;
  judge._poleLeft = stadium.poleLeft.Get();
  judge._poleRight = stadium.poleRight.Get();
  judge.SetCornerMarkersActive(false);

  // The crossing point: the keeper's plane half a metre in front of the line, its normal +z.
  GameObject& target = kit.CreateChild("BallTarget");
  BallTarget& ballTarget = target.AddComponent<BallTarget>();
  GameObject& endPoint = kit.CreateChild("EndPoint");
  endPoint.transform().SetPosition({0, 0, StadiumSize::kKeeperDepth});
  endPoint.transform().SetEulerAngles({90, 0, 0});
  ballTarget._endPoint = &endPoint;
  ballTarget._ball = &ball;
  ballTarget._ballRigidBody = stadium.ballBody.Get();
  shooter._ballTarget = &target;

  // The keeper faces the shooter; its clone rides along and measures how far the dive
  // reaches on either side.
  GameObject& keeper = kit.CreateChild("GoalKeeper");
  keeper.transform().SetPosition({0, 0, StadiumSize::kKeeperDepth});
  keeper.transform().SetEulerAngles({0, 180, 0});
  KeeperHandles body = BuildKeeper(keeper, look, &pitch);
  GoalKeeper& goalKeeper = keeper.AddComponent<GoalKeeper>();
  GoalKeeperLevel& levels = keeper.AddComponent<GoalKeeperLevel>();
  keeper.AddComponent<GoalKeeperHorizontalFly>();
  goalKeeper._animator = body.animator.Get();
  goalKeeper._ball = &ball;
  goalKeeper._ballTarget = &target;
  goalKeeper._endPoint = &endPoint;
  goalKeeper._matGK = body.kitMaterial;
  shooter._goalKeeper = &keeper;
  logic.GoalKeeperObject = &keeper;
  GameObject& cloneObject = keeper.CreateChild("GoalKeeperClone");
  GoalKeeperClone& clone = cloneObject.AddComponent<GoalKeeperClone>();
  // The clone measures to the points the dive's glove reaches, not to the goal posts: the
  // travel adds the distance to the ball beyond that reach (or takes off what the dive
  // would overshoot). Measured to the posts it ran away from every ball inside the goal.
  GameObject& reachLeft = cloneObject.CreateChild("DiveReachLeft");
  reachLeft.transform().SetLocalPosition({KeeperAnim::kDiveReach, 0, 0});  // the keeper faces -z
  GameObject& reachRight = cloneObject.CreateChild("DiveReachRight");
  reachRight.transform().SetLocalPosition({-KeeperAnim::kDiveReach, 0, 0});
  clone._pointLeft = &reachLeft;
  clone._pointRight = &reachRight;
  Animator& cloneAnimator = cloneObject.AddComponent<Animator>();
  cloneAnimator.updateMode = AnimatorUpdateMode::AnimatePhysics;
  AddKeeperLevels(levels);
  cloneAnimator.SetController(levels._animatorControllerClones.front());
  goalKeeper._animatorSave = &cloneAnimator;
  levels._animator = body.animator.Get();
  levels._animatorClone = &cloneAnimator;

  Wall& wall = kit.CreateChild("Wall").AddComponent<Wall>();
  wall._poleLeft = stadium.poleLeft.Get();
  wall._poleRight = stadium.poleRight.Get();
  for (const DefenderHandles& defender : stadium.defenders) {
    if (GameObject* o = defender.root.Get()) {
      o->AddComponent<WallCollission>();
      wall._bodiesEditor.push_back(o);
    }
    if (auto* r = defender.kitRenderer.Get()) mediater.defenders.push_back(r);
  }
  kit.CreateChild("SlowMotion").AddComponent<SlowMotion>();

  GameObject& rig = kit.CreateChild("CameraManager");
  CameraManager& cameras = rig.AddComponent<CameraManager>();
  GameObject& cameraObject = *stadium.mainCameraObject.Get();
  cameraObject.AddComponent<SmoothLookAt>();
  cameras._cameraMain = &cameraObject;
  cameras._cameraBack = stadium.backCameraObject.Get();
  cameras._camerasMain.push_back(stadium.mainCamera.Get());
  cameras._ball = &ball;

  // The document's 3D pictures go onto the stadium's own surfaces.
  mediater.football = &ball.AddComponent<ServerLoadImage>();
  // Three board slots (three downloads of the sponsor picture, as before the stadium); the
  // other boards draw with the material of one of those three.
  mediater.stadiumLogos.clear();
  for (size_t i = 0; i < stadium.boards.size(); ++i) {
    GameObject* o = stadium.boards[i].Get();
    if (!o) continue;
    if (i < 3) {
      mediater.stadiumLogos.push_back(&o->AddComponent<ServerLoadImage>());
    } else if (auto* r = o->GetComponent<RenderComponent>(); r && i % 3 < stadium.boardMaterials.size()) {
      r->SetMaterial(stadium.boardMaterials[i % 3]);
    }
  }
  if (GameObject* crowd = stadium.crowd.Get()) mediater.audience = &crowd->AddComponent<ServerLoadImage>();
  mediater.boundaryWall = stadium.boundaryWall.Get();
  mediater.goalKeeper = body.kitRenderer.Get();
}

}  // namespace

void BuildPenaltyScene(Player& player) {
  // Managers. The document holder and the downloader come first: the others subscribe
  // to them when they start.
  GameObject& root = player.CreateObject("PenaltyGame");
  root.AddComponent<Config>();
  root.AddComponent<ImageDownloader>();
  GameLogic& logic = root.AddComponent<GameLogic>();
  root.AddComponent<ScoreSystem>();
  UIManager& ui = root.AddComponent<UIManager>();
  root.AddComponent<SoundManager>();
  root.AddComponent<SoundSystem>();
  root.AddComponent<ShotAutoReset>();
  Mediater& mediater = root.AddComponent<Mediater>();
  PanelMenager& panels = root.AddComponent<PanelMenager>();
  root.AddComponent<ShareCardScreen>();

  // The stadium, the goal and the players, and the shooting kit: the ball and its shooter,
  // the goal judge, the keeper, the wall, slow motion and the camera rig, on a physics
  // world stepping every 8 ms. The stadium's ball, boards and crowd carry the document's
  // 3D picture slots.
  GameObject& pitch = player.CreateObject("Pitch");
  BuildShootingKit(player, pitch, logic, mediater);
  AddPitchProps(pitch);

  Canvas& canvas = Ui::MakeCanvas(player, "PenaltyCanvas", 0);
  GameObject& c = canvas.gameObject();

  // Main menu.
  GameObject& menu = MakePanelObject(c, "mainMenu", PanelType::Main);
  mediater.mainMenu = &menu;
  mediater.menuBg = &BackgroundSlot(menu, "menuBg");
  mediater.teamLogo = &ImageSlot(menu, "teamLogo", {0.5f, 1}, {300, 300}, {0, -260});
  Label(menu, "Title", "PENALTIS", 110, {0.5f, 1}, {1000, 140}, {0, -500}, kStyle.secondary);
  Label(menu, "Subtitle", "Marca y suma: cada gol cuenta", 44, {0.5f, 1}, {1000, 70}, {0, -590}, kStyle.muted,
        FontStyle::Normal);
  Text& best = Label(menu, "HighScoreText", "0", 64, {0.5f, 0.5f}, {600, 90}, {0, 190});
  ui.HighScoreText = &best;
  Label(menu, "HighScoreCaption", "MEJOR MARCA", 34, {0.5f, 0.5f}, {600, 50}, {0, 260}, kStyle.muted);
  mediater.playButton =
      &ButtonSlot(menu, "playButton", {0.5f, 0.5f}, {620, 190}, {0, -20}, [](UIManager& u) { u.StartGame(); });
  const float iconsY = -290;
  mediater.tutorialButton =
      &IconSlot(menu, "tutorialButton", {0.5f, 0.5f}, {170, 170}, {-300, iconsY}, [](UIManager& u) { u.ViewTutorial(); });
  mediater.leaderboardButton = &IconSlot(menu, "leaderboardButton", {0.5f, 0.5f}, {170, 170}, {-100, iconsY},
                                         [](UIManager& u) { u.ViewLeaderBoard(); });
  mediater.contestButton =
      &IconSlot(menu, "contestButton", {0.5f, 0.5f}, {170, 170}, {100, iconsY}, [](UIManager& u) { u.OpenContestURL(); });
  mediater.settingsButton = &IconSlot(menu, "settingsButton", {0.5f, 0.5f}, {170, 170}, {300, iconsY},
                                      [](UIManager& u) { u.ViewGameSettings(); });
  mediater.menuExitButton =
      &IconSlot(menu, "menuExitButton", {1, 1}, {130, 130}, {-100, -100}, [](UIManager& u) { u.ExitGame(); });
  mediater.sponsorLogoMenu = &ImageSlot(menu, "sponsorLogoMenu", {0.5f, 0}, {540, 180}, {0, 190});

  // The game: scoreboard on top, the goal message in the middle.
  GameObject& game = MakePanelObject(c, "gamePanel", PanelType::GameScene);
  mediater.gamePanel = &game;
  ui.GamePanel = &game;
  mediater.gamePanelBg = &ImageSlot(game, "gamePanelBg", {0.5f, 1}, {1080, 200}, {0, -100}, false);
  Label(game, "ScoreCaption", "GOLES", 34, {0, 1}, {300, 50}, {190, -60}, kStyle.muted);
  ui.ScoreText = &Label(game, "ScoreText", "0", 84, {0, 1}, {300, 110}, {190, -130});
  Image& life = Ui::MakePanel(game, "PlayerLife", kWhite);
  Ui::Place(life.rectTransform(), {0.5f, 1}, {0.5f, 1}, {330, 110}, {0, -100});
  life.preserveAspect = true;
  life.raycastTarget = false;
  ui.PlayerLife = &life;
  mediater.gamePauseButton =
      &IconSlot(game, "gamePauseButton", {1, 1}, {130, 130}, {-110, -100}, [](UIManager& u) { u.PauseGame(); });
  Text& goalText = Label(game, "GoalResponseText", "", 120, {0.5f, 0.5f}, {1000, 200}, {0, 260}, kStyle.secondary);
  ui.GoalResponseText = &goalText;

  // Tutorial: the hint picture with its text, and a pause button.
  GameObject& tutorial = MakePanelObject(c, "tutorialPanel", PanelType::Tutorial);
  mediater.tutorialPanel = &tutorial;
  Image& hint = Ui::MakePanel(tutorial, "TutorialImage", kWhite);
  Ui::Place(hint.rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {360, 360}, {0, -250});
  hint.preserveAspect = true;
  hint.raycastTarget = false;
  Text& hintText = Ui::MakeLabel(hint.gameObject(), "Text", "", 52, kWhite, TextAnchor::MiddleCenter, FontStyle::Bold);
  Ui::Place(hintText.rectTransform(), {0.5f, 1}, {0.5f, 1}, {1000, 200}, {0, 140});
  ui.TutorialImage = &hint;
  mediater.tutorialPauseButton =
      &IconSlot(tutorial, "tutorialPauseButton", {1, 1}, {130, 130}, {-110, -100}, [](UIManager& u) { u.PauseGame(); });

  // Pause: the card's crest sits at its foot, so the way out goes below the card.
  GameObject& pause = MakePanelObject(c, "pausePanel", PanelType::Pause);
  mediater.pausePanel = &pause;
  Ui::MakePanel(pause, "Dim", kDim);
  mediater.pauseBg = &ImageSlot(pause, "pauseBg", {0.5f, 0.5f}, {900, 1000}, {0, 60});
  ui.PauseScoreText = &Label(pause, "PauseScoreText", "0", 90, {0.5f, 0.5f}, {600, 120}, {0, 150});
  mediater.resumeButton =
      &ButtonSlot(pause, "resumeButton", {0.5f, 0.5f}, {420, 130}, {0, 20}, [](UIManager& u) { u.ResumeGame(); });
  mediater.pauseRestartButton =
      &ButtonSlot(pause, "pauseRestartButton", {0.5f, 0.5f}, {420, 130}, {0, -125}, [](UIManager& u) { u.RestartGame(); });
  mediater.pauseExitButton =
      &ButtonSlot(pause, "pauseExitButton", {0.5f, 0.5f}, {420, 130}, {0, -540}, [](UIManager& u) { u.ExitToMenu(); });

  // Game over.
  GameObject& over = MakePanelObject(c, "gameOverPanel", PanelType::GameOver);
  mediater.gameOverPanel = &over;
  ui.GameOverPanel = &over;
  Ui::MakePanel(over, "Dim", kDim);
  mediater.gameOverBg = &ImageSlot(over, "gameOverBg", {0.5f, 0.5f}, {900, 1100}, {0, 80});
  Label(over, "GameOverCaption", "GOLES", 36, {0.5f, 0.5f}, {600, 60}, {0, 290}, kStyle.muted);
  ui.GameOverScoreText = &Label(over, "GameOverScoreText", "0", 140, {0.5f, 0.5f}, {600, 170}, {0, 180});
  mediater.gameOverRestartButton = &ButtonSlot(over, "gameOverRestartButton", {0.5f, 0.5f}, {420, 130}, {0, -30},
                                               [](UIManager& u) { u.RestartGame(); });
  mediater.gameOverExitButton = &ButtonSlot(over, "gameOverExitButton", {0.5f, 0.5f}, {420, 130}, {0, -570},
                                            [](UIManager& u) { u.ExitToMenu(); });
  Button& toShare = KitButton(over, "shareButton", "COMPARTIR", {0.5f, 0.5f}, {420, 120}, {0, -175}, false, nullptr);
  toShare.gameObject().AddComponent<ChangePanelButton>().objectivePanel = PanelType::Share;

  // Leaderboard: two tabs over a recycling list.
  GameObject& board = MakePanelObject(c, "leaderboard", PanelType::LeaderBoards);
  mediater.leaderboard = &board;
  mediater.leaderboardBg = &BackgroundSlot(board, "leaderboardBg");
  mediater.leaderboardLogo = &ImageSlot(board, "leaderboardLogo", {0.5f, 1}, {200, 200}, {0, -150});
  mediater.leaderboardBackButton = &BackButton(board, "leaderboardBackButton", PanelType::Main);
  Label(board, "LeaderboardTitle", "CLASIFICACIÓN", 64, {0.5f, 1}, {1000, 90}, {0, -310}, kStyle.secondary);
  UIScrollController& scroller = board.AddComponent<UIScrollController>();
  ServerLoadButton& allTime = ButtonSlot(board, "allTimeButton", {0.5f, 1}, {420, 120}, {-220, -440},
                                         nullptr);
  ServerLoadButton& monthly = ButtonSlot(board, "monthlyButton", {0.5f, 1}, {420, 120}, {220, -440}, nullptr);
  mediater.allTimeButton = &allTime;
  mediater.monthlyButton = &monthly;
  scroller.AllTime = allTime.GetComponent<Button>();
  scroller.Monthly = monthly.GetComponent<Button>();
  Weak<UIScrollController> weakScroller(scroller);
  allTime.GetComponent<Button>()->Keep(allTime.GetComponent<Button>()->OnClick.Subscribe([weakScroller] {
    if (auto* s = weakScroller.Get()) s->DownloadAllTimeLeaderBoard();
  }));
  monthly.GetComponent<Button>()->Keep(monthly.GetComponent<Button>()->OnClick.Subscribe([weakScroller] {
    if (auto* s = weakScroller.Get()) s->DownloadMonthlyLeaderBoard();
  }));
  Image& view = Ui::MakePanel(board, "LeaderboardList", {1, 1, 1, 0.06f}, kStyle.cornerRadius);
  view.rectTransform().Stretch(60, 140, 60, 540);
  view.gameObject().AddComponent<RectMask>();
  ScrollRect& scrollRect = view.gameObject().AddComponent<ScrollRect>();
  RectTransform& content = Ui::MakeRect(view.gameObject(), "Content");
  content.SetAnchors({0, 1}, {1, 1});
  content.pivot = {0.5f, 1};
  content.sizeDelta = {0, 0};
  scrollRect.content = &content;
  RecyclingList& list = view.gameObject().AddComponent<RecyclingList>();
  list.rowHeight = 110;
  list.paddingTop = 12;
  list.rowFactory = [](RectTransform& parent) -> GameObject& {
    Image& row = Ui::MakePanel(parent.gameObject(), "Row", {1, 1, 1, 0.05f}, 24);
    Text& name = Ui::MakeLabel(row.gameObject(), "Name", "", 44, kStyle.text, TextAnchor::MiddleLeft);
    name.rectTransform().Stretch(40, 0, 40, 0);
    name.horizontalOverflow = HorizontalWrapMode::Overflow;
    Text& score = Ui::MakeLabel(name.gameObject(), "Score", "", 44, kStyle.secondary, TextAnchor::MiddleRight,
                                FontStyle::Bold);
    score.rectTransform().Stretch();
    return row.gameObject();
  };
  scroller.scroll = &list;
  Text& loadingList = Label(board, "LoadingTextObject", "Cargando...", 44, {0.5f, 0.5f}, {900, 80}, {0, -200},
                            kStyle.muted, FontStyle::Normal);
  ui.LoadingTextObject = &loadingList.gameObject();

  // Settings: the player's card.
  GameObject& settingsPanel = MakePanelObject(c, "settings", PanelType::Settings);
  mediater.settings = &settingsPanel;
  mediater.settingsBg = &BackgroundSlot(settingsPanel, "settingsBg");
  mediater.settingsLogo = &ImageSlot(settingsPanel, "settingsLogo", {0.5f, 1}, {260, 260}, {0, -260});
  mediater.settingsBackButton = &BackButton(settingsPanel, "settingsBackButton", PanelType::Main);
  Image& playerCard = Card(settingsPanel, "PlayerCard", {900, 420}, {0, 100});
  Label(playerCard.gameObject(), "PlayerCaption", "JUGADOR", 36, {0.5f, 1}, {800, 60}, {0, -70}, kStyle.muted);
  UISettings& settingsCard = settingsPanel.AddComponent<UISettings>();
  settingsCard.PlayerName = &Label(playerCard.gameObject(), "PlayerName", "", 56, {0.5f, 0.5f}, {820, 90}, {0, 20});
  settingsCard.PlayerEmail = &Label(playerCard.gameObject(), "PlayerEmail", "", 38, {0.5f, 0.5f}, {820, 70}, {0, -80},
                                    kStyle.muted, FontStyle::Normal);
  // The sound switches: effects and background music.
  Image& soundCard = Card(settingsPanel, "SoundCard", {900, 300}, {0, -260});
  SoundSwitch(soundCard.gameObject(), "sfxToggle", "EFECTOS", 60, &OnOffBtn::OnButtonClickSFX);
  SoundSwitch(soundCard.gameObject(), "musicToggle", "MÚSICA", -60, &OnOffBtn::OnButtonClickMusic);

  // Share: the card that is captured, and the button that shares it.
  GameObject& sharePanel = MakePanelObject(c, "sharePanel", PanelType::Share);
  Ui::MakeGradient(sharePanel, "ShareShade", kStyle.primary, kStyle.background);
  Image& shareCard = Card(sharePanel, "ShareCard", {900, 900}, {0, 180});
  Label(shareCard.gameObject(), "ShareTitle", "MI TANDA DE PENALTIS", 50, {0.5f, 1}, {820, 80}, {0, -90},
        kStyle.secondary);
  Label(shareCard.gameObject(), "ShareScoreCaption", "GOLES", 36, {0.5f, 0.5f}, {600, 60}, {0, 190}, kStyle.muted);
  ui.shareScoreText = &Label(shareCard.gameObject(), "shareScoreText", "0", 200, {0.5f, 0.5f}, {700, 240}, {0, 40});
  Label(shareCard.gameObject(), "ShareBestCaption", "MEJOR MARCA", 36, {0.5f, 0.5f}, {600, 60}, {0, -160},
        kStyle.muted);
  ui.shareHighScoreText =
      &Label(shareCard.gameObject(), "shareHighScoreText", "0", 90, {0.5f, 0.5f}, {600, 120}, {0, -250});
  KitButton(sharePanel, "shareNowButton", "COMPARTIR", {0.5f, 0}, {640, 150}, {0, 400}, true,
            [](UIManager& u) { u.ShareScore(); });
  Button& shareBack = KitButton(sharePanel, "shareBackButton", "VOLVER", {0.5f, 0}, {640, 130}, {0, 220}, false, nullptr);
  shareBack.gameObject().AddComponent<ChangePanelButton>().objectivePanel = PanelType::GameOver;

  // A quit panel switches the player off when shown.
  GameObject& quit = MakePanelObject(c, "quitPanel", PanelType::Quit);

  for (GameObject* panel : {&menu, &game, &tutorial, &pause, &over, &board, &settingsPanel, &sharePanel, &quit})
    panels.panels.push_back(panel);
  // Only the menu is live while the pictures load (the others wake when first shown).
  for (GameObject* panel : {&game, &tutorial, &pause, &over, &board, &settingsPanel, &sharePanel, &quit})
    panel->SetActive(false);

  // The loading panel covers everything until the menu's pictures are in.
  Canvas& loadingCanvas = Ui::MakeCanvas(player, "LoadingCanvas", 10);
  GameObject& loading = Ui::MakeRect(loadingCanvas.gameObject(), "loadingPanel").gameObject();
  Ui::MakeGradient(loading, "LoadingShade", kStyle.primary, kStyle.background);
  Label(loading, "LoadingTitle", "PENALTIS", 110, {0.5f, 0.5f}, {1000, 140}, {0, 120}, kStyle.secondary);
  mediater.loadingText =
      &Label(loading, "loadingText", "Cargando...", 44, {0.5f, 0.5f}, {1000, 200}, {0, -40}, kStyle.muted,
             FontStyle::Normal);
  Ui::AddGroup(loading);
  mediater.loadingPanel = &loading;
}

}  // namespace Penalty
