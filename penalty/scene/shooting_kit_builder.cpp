#include "penalty/scene/shooting_kit_builder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "penalty/penalty_images.h"
#include "common/ui_kit/club_look.h"
#include "common/ui_kit/ui_builder.h"
#include "engine/anim/animator.h"
#include "engine/core/player.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_component.h"
#include "engine/render/shapes.h"
#include "penalty/game_logic.h"
#include "penalty/kit/ball_target.h"
#include "penalty/kit/camera_manager.h"
#include "penalty/kit/goal_determine.h"
#include "penalty/kit/goal_keeper.h"
#include "penalty/kit/goal_keeper_clone.h"
#include "penalty/kit/shoot.h"
#include "penalty/kit/shot_auto_reset.h"
#include "penalty/kit/slow_motion.h"
#include "penalty/kit/smooth_look_at.h"
#include "penalty/kit/wall.h"
#include "penalty/kit/wall_collission.h"
#include "penalty/mediater.h"
#include "penalty/props/flag.h"
#include "penalty/props/fog_controller.h"
#include "penalty/props/scoring_zone_flash.h"
#include "penalty/stadium/keeper_model.h"
#include "penalty/stadium/stadium.h"

namespace Penalty {

using namespace Terrace;

namespace {
}  // namespace

// The pitch's small props: a corner flag at each corner of this end, waving, and a light
// haze over the far stands (the stadium's sky is out of it).
void AddPitchProps(GameObject& pitch) {
  auto poleMaterial = std::make_shared<Material>(Shader::Lit);
  poleMaterial->SetColor("_Color", {0.95f, 0.95f, 0.92f, 1});
  auto clothMaterial = std::make_shared<Material>(Shader::Lit);
  clothMaterial->SetColor("_Color", ClubStyle().secondary);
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
// the time: the length of its state is the length of the dive the keeper is timed with.
// The keeper's own dive (and the fall after it) runs slower than that timing, so that its
// full stretch comes after the ball: the keeper gets a glove to balls near it, while the
// corners beat it. From level 3 the dive gets quicker level by level (0.6 of the timing's
// pace up to level 2, 0.66 at level 12) and the level's reach (its fly distance) grows
// along with it: at the top a well-struck corner is saved about three times in five.
// 13 is the keeper under manual control, with level 2's machines.
float KeeperDiveSpeed(int level) {
  if (level <= 2 || level >= 13) return 0.6f;
  return 0.6f + 0.006f * static_cast<float>(level - 2);
}

void AddKeeperLevels(GoalKeeperLevel& levels) {
  std::shared_ptr<AnimatorController> clone = MakeKeeperController("Keeper clone");
  clone->SetDefaultState(KeeperAnim::kSave);
  clone->FindState(KeeperAnim::kSave)->transitions.clear();
  std::shared_ptr<AnimatorController> keeper;
  for (int level = 0; level < 14; ++level) {
    if (level < 13) {
      keeper = MakeKeeperController("Keeper level " + std::to_string(level));
      keeper->FindState(KeeperAnim::kSave)->speed = KeeperDiveSpeed(level);
      keeper->FindState(KeeperAnim::kFall)->speed = KeeperDiveSpeed(level);
    } else {
      keeper = std::const_pointer_cast<AnimatorController>(levels._animatorControllers[2]);
    }
    levels._animatorControllers.push_back(keeper);
    levels._animatorControllerClones.push_back(clone);
  }
}

namespace {

uint8_t Byte(float f) { return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); }

// A scoring zone's face: a gold frame with rounded corners over a light gold wash and
// thin diagonal stripes, so it reads against the net and the crowd.
std::shared_ptr<Texture> ZoneTexture() {
  const int w = 192, h = 128;
  auto t = std::make_shared<Texture>(w, h);
  const Vector4 gold = ClubStyle().secondary;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
      float a = ((x + y) / 12) % 2 == 0 ? 0.26f : 0.16f;
      if (edge < 7) a = 0.95f;
      // Rounded outer corners.
      const float cx = std::clamp(float(x), 14.0f, float(w - 15)), cy = std::clamp(float(y), 14.0f, float(h - 15));
      if (std::hypot(float(x) - cx, float(y) - cy) > 14) a = 0;
      t->SetPixel(x, y, {Byte(gold.r), Byte(gold.g), Byte(gold.b), Byte(a)});
    }
  }
  return t;
}

// The success marker: a gold five-pointed star with a soft white glow.
std::shared_ptr<Texture> StarTexture() {
  const int n = 128;
  auto t = std::make_shared<Texture>(n, n);
  const float c = (n - 1) / 2.0f;
  std::vector<Vector2> star;
  for (int i = 0; i < 10; ++i) {
    const float r = (i % 2 == 0 ? 0.46f : 0.2f) * n;
    const float a = Math::Deg2Rad * (90 + 36.0f * float(i));
    star.push_back({c + r * std::cos(a), c - r * std::sin(a)});
  }
  auto inside = [&](float x, float y) {
    bool in = false;
    for (size_t i = 0, j = star.size() - 1; i < star.size(); j = i++)
      if ((star[i].y > y) != (star[j].y > y) &&
          x < (star[j].x - star[i].x) * (y - star[i].y) / (star[j].y - star[i].y) + star[i].x)
        in = !in;
    return in;
  };
  const Vector4 gold = ClubStyle().secondary;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float d = std::hypot(float(x) - c, float(y) - c) / (0.5f * n);
      Color32 px{255, 250, 220, Byte(0.45f * (1 - d) * (1 - d))};
      if (inside(float(x), float(y))) px = {Byte(gold.r), Byte(gold.g), Byte(gold.b), 255};
      t->SetPixel(x, y, px);
    }
  }
  return t;
}

std::shared_ptr<Material> GlowMaterial(std::shared_ptr<Texture> texture) {
  auto m = std::make_shared<Material>(Shader::Unlit);
  m->SetTexture("_MainTex", std::move(texture));
  m->SetRenderMode(RenderMode::Transparent);
  m->SetInt("_CullMode", 0);
  m->SetInt("_Fog", 0);
  return m;
}

}  // namespace

// The looks of the judge's scoring zones (the two top corners: a framed gold panel just
// inside the goal mouth, shown by the tutorial's hint and on a corner goal) and of its
// success marker (a star where the ball went in), and the flash that shows them.
void AddScoringZoneLooks(GoalDetermine& judge) {
  auto zoneMaterial = GlowMaterial(ZoneTexture());
  for (GameObject* zone : {judge._areaCornerLeft.Get(), judge._areaCornerRight.Get()}) {
    if (!zone) continue;
    // The zone's scale is its box (1.5 x 1 x depth m): a unit quad under it covers the
    // corner; it stands 5 cm behind the goal line, inside the frame.
    const Vector3 size = zone->transform().LocalScale();
    GameObject& look = zone->CreateChild("ZoneLook");
    look.transform().SetLocalPosition({0, 0, (0.05f - zone->transform().Position().z) / size.z});
    look.AddComponent<MeshFilter>().mesh = Shapes::Quad(0.96f, 0.94f);
    look.AddComponent<MeshRenderer>().SetMaterial(zoneMaterial);
  }
  GameObject& icon = judge.gameObject().CreateChild("GoalSuccessIcon");
  icon.AddComponent<MeshFilter>().mesh = Shapes::Quad(1, 1);
  icon.AddComponent<MeshRenderer>().SetMaterial(GlowMaterial(StarTexture()));
  icon.SetActive(false);
  judge._goalSuccessIcon = &icon;
  ScoringZoneFlash& flash = judge.gameObject().AddComponent<ScoringZoneFlash>();
  flash.cornerLeft = judge._areaCornerLeft.Get();
  flash.cornerRight = judge._areaCornerRight.Get();
  flash.icon = &icon;
}

// The pitch side: physics, the stadium under "Pitch" (goal, ball, keeper, defenders,
// cameras), the shooter on the ball, the judge with its markers, the predicted crossing
// point on the keeper's plane, the keeper with its clone and levels, the wall, slow
// motion, the camera rig and the auto-reset, wired together and to the document's 3D slots.
ShootingKit BuildShootingKit(Player& player, GameObject& pitch, GameLogic& logic, Mediater& mediater) {
  if (!player.services().Find<PhysicsWorld>()) InstallPhysics(player);
  player.time().fixedDeltaTime = 0.008f;

  // The stands, boards, wall and the defenders' trim in the club's colours.
  StadiumLook look;
  look.primary = ClubStyle().primary;
  look.secondary = ClubStyle().secondary;
  look.wallColor = {Vector3(look.primary) * 0.92f, 1};
  StadiumOptions options;
  options.buildKeeper = false;  // the keeper is the kit's
  options.defenders = 6;
  StadiumHandles stadium = BuildStadium(player, pitch, look, options);

  GameObject& kit = player.CreateObject("ShootingKit");
  ShotAutoReset& autoReset = kit.AddComponent<ShotAutoReset>();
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
  AddScoringZoneLooks(judge);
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
  GoalKeeperHorizontalFly& fly = keeper.AddComponent<GoalKeeperHorizontalFly>();
  goalKeeper._animator = body.animator.Get();
  goalKeeper._ball = &ball;
  goalKeeper._ballTarget = &target;
  goalKeeper._endPoint = &endPoint;
  goalKeeper._matGK = body.kitMaterial;
  goalKeeper._poleLeft = stadium.poleLeft.Get();
  goalKeeper._poleRight = stadium.poleRight.Get();
  fly._goalKeeper = &goalKeeper;
  levels._goalKeeper = &goalKeeper;
  levels._fly = &fly;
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
  fly._clone = &clone;
  fly._level = &levels;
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
  SlowMotion& slowMotion = kit.CreateChild("SlowMotion").AddComponent<SlowMotion>();
  slowMotion._ball = &ball;

  GameObject& rig = kit.CreateChild("CameraManager");
  CameraManager& cameras = rig.AddComponent<CameraManager>();
  GameObject& cameraObject = *stadium.mainCameraObject.Get();
  cameraObject.AddComponent<SmoothLookAt>();
  cameras._cameraMain = &cameraObject;
  cameras._cameraBack = stadium.backCameraObject.Get();
  cameras._camerasMain.push_back(stadium.mainCamera.Get());
  cameras._ball = &ball;
  shooter._mainCam = stadium.mainCamera.Get();  // the rig's main camera aims the swipe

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

  return ShootingKit{.shooter = &shooter,
                     .judge = &judge,
                     .ballTarget = &ballTarget,
                     .keeper = &goalKeeper,
                     .keeperFly = &fly,
                     .keeperLevel = &levels,
                     .keeperClone = &clone,
                     .wall = &wall,
                     .slowMotion = &slowMotion,
                     .cameras = &cameras,
                     .autoReset = &autoReset};
}

}  // namespace Penalty
