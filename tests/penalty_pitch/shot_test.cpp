// The swipe shot and the goal judge in the real scene: scripted swipes on the ball, the
// forward speed by the spot, verdicts by where the ball goes, and a top-speed ball
// against the posts, the crossbar, the keeper and a defender.
#include <algorithm>
#include <cmath>

#include "engine/render/render_component.h"
#include "engine/ui/text.h"
#include "penalty/kit/smooth_look_at.h"
#include "tests/penalty_pitch/pitch_fixture.h"

namespace Terrace::Testing {
namespace {

using Penalty::GameLogic;
using Penalty::ScoreSystem;

TEST_F(PenaltyPitch, TheFirstUnguardedShotSwipedAtTheGoalIsAGoal) {
  StartPlaying();
  const Vector3 spot = BallPosition();
  EXPECT_EQ(Shooter().BallPositionX(), 0);
  EXPECT_GE(-spot.z, 19);
  EXPECT_LE(-spot.z, 20);
  const Vector2 from = OnScreen(spot);
  const Vector2 to = OnScreen({0, 0, 1});
  ASSERT_GT(to.y - from.y, 150) << "the goal should be well above the ball on the screen";
  t->Swipe(from, to, 0.2);
  EXPECT_EQ(strikes, 1);
  EXPECT_TRUE(Shooter()._isShoot);
  // The ball flies at the turn's forward speed, straight at the goal.
  EXPECT_NEAR(Ball().Velocity().z, Shooter()._zVelocity, 0.5f);
  EXPECT_NEAR(Ball().Velocity().x, 0, 0.3f);
  auto verdict = AwaitVerdict();
  ASSERT_TRUE(verdict);
  EXPECT_TRUE(verdict->first);
  EXPECT_EQ(ScoreSystem::share()->UserScore(), 1);
}

// The same swipe (down on the ball, one move to the goal, up) at 30, 60 and 144 frames a
// second: the ball's path, physics step by physics step, and the verdict are the same.
TEST_F(PenaltyPitch, TheSameSwipeGivesTheSamePathAtAnyFrameRate) {
  std::vector<std::vector<Vector3>> paths;
  std::vector<std::pair<bool, Area>> outcomes;
  for (double fps : {30.0, 60.0, 144.0}) {
    SCOPED_TRACE(fps);
    verdicts.clear();
    strikes = 0;
    StartPlaying(1.0 / fps);
    Shooter().reset(-3, -20);
    t->RunSeconds(1.0);  // settled on the grass from its 0.16 m drop
    std::vector<Vector3> path;
    Subscription record = t->player().AddHook(FramePhase::AfterFixedStep, [&] {
      if (Shooter()._isShoot && path.size() < 100) path.push_back(BallPosition());
    });
    const Vector2 from = OnScreen(BallPosition());
    const Vector2 to = OnScreen({1.5f, 0, 1});
    t->Down(from);
    t->RunFrames(1);
    t->Move(to);
    t->RunFrames(1);
    t->Up(to);
    ASSERT_EQ(strikes, 1);
    auto verdict = AwaitVerdict();
    ASSERT_TRUE(verdict);
    outcomes.push_back(*verdict);
    ASSERT_GE(path.size(), 60u);
    paths.push_back(path);
    t.reset();
  }
  for (size_t run = 1; run < paths.size(); ++run) {
    EXPECT_EQ(outcomes[run], outcomes[0]);
    // Until the first bounce the flight is the same to the millimetre (the resting ball
    // shivers by a few micrometres before the strike).
    for (size_t i = 0; i < 60; ++i) EXPECT_NEAR(glm::length(paths[run][i] - paths[0][i]), 0, 1e-3f) << i;
  }
}

TEST_F(PenaltyPitch, SwipesThatDoNotStrike) {
  StartPlaying();
  // The sky above the ball: the first screen point straight up whose ray meets nothing in 100 m.
  auto* physics = t->player().services().Find<PhysicsWorld>();
  ASSERT_TRUE(physics);
  const Vector2 ball = OnScreen(BallPosition());
  std::optional<Vector2> sky;
  for (float y = ball.y + 120; y < 960 && !sky; y += 10)
    if (!physics->RaycastFromScreen(MainCamera(), {ball.x, y}, 100)) sky = Vector2{ball.x, y};
  ASSERT_TRUE(sky) << "no point above the ball looks at open sky";

  struct Case {
    const char* name;
    Vector2 from, to;
  };
  const Case cases[] = {
      {"downwards", ball + Vector2{0, 200}, ball},
      {"sideways only", ball, ball + Vector2{220, 0}},
      {"shorter than 100 px on a 960 px screen", ball, ball + Vector2{0, 95}},
      {"its ray hits nothing", ball, *sky},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One move straight to the end point, so no point on the way decides.
    t->Down(c.from);
    t->RunFrames(1);
    t->Move(c.to);
    t->RunFrames(1);
    t->Up(c.to);
    t->RunFrames(3);
    EXPECT_EQ(strikes, 0);
    EXPECT_FALSE(Shooter()._isShoot);
    EXPECT_LT(glm::length(Ball().Velocity()), 0.05f);
  }
  // The same screen then strikes with a proper swipe.
  t->Swipe(ball, OnScreen({0, 0, 1}), 0.2);
  EXPECT_EQ(strikes, 1);
}

TEST_F(PenaltyPitch, ReleasingEndsSteeringAndANewTouchDoesNotBringItBack) {
  StartPlaying();
  const Vector2 from = OnScreen(BallPosition());
  t->Swipe(from, OnScreen({0, 0, 1}), 0.1);
  ASSERT_EQ(strikes, 1);
  EXPECT_FALSE(Shooter()._canControlBall);
  const float vx = Ball().Velocity().x;
  t->Swipe({100, 300}, {400, 300}, 0.1);  // a sideways move in flight
  EXPECT_NEAR(Ball().Velocity().x, vx, 0.05f);
}

TEST_F(PenaltyPitch, AFingerHeldInFlightBendsTheBallUntilThreeQuartersOfTheWay) {
  StartPlaying();
  const Vector2 from = OnScreen(BallPosition());
  const Vector2 aim = OnScreen({0, 0, 1});
  t->Down(from);
  t->RunFrames(1);
  for (int i = 1; i <= 4; ++i) {
    t->Move(from + (aim - from) * (i / 4.0f));
    t->RunFrames(1);
  }
  ASSERT_EQ(strikes, 1);
  ASSERT_TRUE(Shooter()._canControlBall);
  const float vx = Shooter().transform().Parent()->InverseTransformDirection(Ball().Velocity()).x;
  // Moves to the right bend the ball to the right by factorLeftRight × 0.8 per pixel.
  Vector2 finger = aim;
  finger.x += 50;
  t->Move(finger);
  t->RunFrames(1);
  const float bent = Shooter().transform().Parent()->InverseTransformDirection(Ball().Velocity()).x;
  EXPECT_NEAR(bent - vx, Shooter().factorLeftRight * 50 * 0.8f, 0.15f);
  // Once past three quarters of the way the finger no longer steers.
  ASSERT_TRUE(t->RunUntil([&] { return BallPosition().z > -Shooter()._ballControlLimit; }, 2));
  finger.x += 50;
  t->Move(finger);
  t->RunFrames(1);
  EXPECT_FALSE(Shooter()._canControlBall);
  t->Up(finger);
  t->RunFrames(1);
}

TEST_F(PenaltyPitch, TheForwardSpeedAndTheSteeringLimitFollowTheSpot) {
  StartPlaying();
  struct Case {
    float x, z, speed;
  };
  const float wide = (std::sqrt(9.0f * 9 + 17.0f * 17) - 16.5f) / (30 - 16.5f);
  const Case cases[] = {
      {0, -30, 30},
      {0, -16.5f, 18},
      {0, -35, 30},  // beyond the farthest distance the speed stays at the top
      {0, -11, 18},  // nearer than the nearest it stays at the bottom
      {-9, -17, 18 + 12 * wide},  // the distance to the goal's centre counts, not z alone
  };
  std::vector<float> heard;
  Subscription listen = Shoot::EventChangeSpeedZ().Subscribe([&](float v) { heard.push_back(v); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.z);
    Shooter().reset(c.x, c.z);
    EXPECT_NEAR(Shooter()._zVelocity, c.speed, 1e-3f);
    EXPECT_NEAR(heard.back(), c.speed, 1e-3f);
    EXPECT_NEAR(Shooter()._ballControlLimit, -c.z * 0.25f, 1e-4f);
    EXPECT_EQ(BallPosition(), (Vector3{c.x, 0.16f, c.z}));
    // The ball's frame faces the goal's centre.
    const Vector3 forward = Shooter().transform().Parent()->Forward();
    const Vector3 towards = glm::normalize(Vector3{-c.x, 0, -c.z});
    EXPECT_NEAR(glm::dot(forward, towards), 1, 1e-4f);
  }
}

TEST_F(PenaltyPitch, VerdictsByWhereTheBallGoes) {
  struct Case {
    const char* name;
    float x, y;
    bool goal;
    Area area;
  };
  const Case cases[] = {
      {"centre", 0, 1.0f, true, Area::Normal},
      {"under the crossbar", 0, 2.1f, true, Area::Top},
      {"top left corner", -3.1f, 2.0f, true, Area::CornerLeft},
      {"top right corner", 3.1f, 2.0f, true, Area::CornerRight},
      {"low left", -3.1f, 0.6f, true, Area::Left},
      {"low right", 3.1f, 0.6f, true, Area::Right},
      {"wide", -5.5f, 1.0f, false, Area::None},
      {"over the bar", 0.5f, 3.4f, false, Area::None},
  };
  StartPlaying();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    FireAt({c.x * 0.8f, 1.0f, -4}, c.x, c.y, 14);
    auto verdict = AwaitVerdict();
    ASSERT_TRUE(verdict);
    EXPECT_EQ(verdict->first, c.goal);
    EXPECT_EQ(verdict->second, c.area);
    // One verdict per shot.
    t->RunSeconds(1.6);
    EXPECT_EQ(verdicts.size(), 1u);
  }
}

// The scoring zones can be seen: each top corner has a drawn look under the judge's zone,
// hidden in play; a goal into a corner lights that corner and the success star where the
// ball went in, and both go out before the next shot. The tutorial's hint shows both.
TEST_F(PenaltyPitch, TheCornerZonesAndTheSuccessStarShowOnACornerGoal) {
  StartPlaying();
  GoalDetermine& judge = *GoalDetermine::share();
  auto look = [](const Weak<GameObject>& zone) -> GameObject* {
    GameObject* o = zone.Get();
    for (Transform* child : o ? o->transform().Children() : std::vector<Transform*>{})
      if (child->gameObject().name == "ZoneLook") return &child->gameObject();
    return nullptr;
  };
  GameObject* left = look(judge._areaCornerLeft);
  GameObject* right = look(judge._areaCornerRight);
  ASSERT_TRUE(left && right);
  for (GameObject* l : {left, right}) {
    auto* r = l->GetComponent<RenderComponent>();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->Enabled());
    EXPECT_FALSE(l->ActiveInHierarchy());  // hidden while playing
  }
  GameObject* star = judge._goalSuccessIcon.Get();
  ASSERT_TRUE(star);
  EXPECT_TRUE(star->GetComponent<RenderComponent>());
  EXPECT_FALSE(star->ActiveInHierarchy());

  // Into the top left corner (x < 0) of the empty goal.
  FireAt(BallPosition(), -3.0f, 2.0f, 20);
  auto verdict = AwaitVerdict();
  ASSERT_TRUE(verdict);
  EXPECT_TRUE(verdict->first);
  EXPECT_EQ(verdict->second, Area::CornerLeft);
  EXPECT_TRUE(left->ActiveInHierarchy());
  EXPECT_FALSE(right->ActiveInHierarchy());
  ASSERT_TRUE(star->ActiveInHierarchy());
  EXPECT_LT(std::abs(star->transform().Position().x + 3.0f), 0.5f);
  EXPECT_GT(star->transform().Position().y, 1.5f);
  t->RunSeconds(1.6);  // the next shot is prepared
  EXPECT_FALSE(left->ActiveInHierarchy());
  EXPECT_FALSE(star->ActiveInHierarchy());

  // The tutorial's hint after two goals shows both corners.
  judge.SetCornerMarkersActive(true);
  EXPECT_TRUE(left->ActiveInHierarchy() && right->ActiveInHierarchy());
}

TEST_F(PenaltyPitch, AShotThatTouchedAPostBeforeGoingInIsACornerGoal) {
  StartPlaying();
  Restart();
  FireAt({0, 1, -4}, 0, 1, 14);
  GoalDetermine::share()->hitPole(Area::Pole, {-3.7f, 1, 0});
  auto verdict = AwaitVerdict();
  ASSERT_TRUE(verdict);
  EXPECT_TRUE(verdict->first);
  EXPECT_EQ(verdict->second, Area::CornerLeft);
}

// The woodwork and the net are heard once a shot: a ball off the inside of the post into
// the net, then a ball straight into the net.
TEST_F(PenaltyPitch, ThePostAndTheNetAreHeardOnceAShot) {
  StartPlaying();
  Restart();
  std::vector<Penalty::Sounds> played;
  Subscription listen =
      Penalty::SoundManager::share()->EffectPlayed.Subscribe([&](Penalty::Sounds s) { played.push_back(s); });
  auto count = [&](Penalty::Sounds s) { return std::count(played.begin(), played.end(), s); };
  FireAt({0, 0.11f, -11}, 3.6f, 1, 20);
  ASSERT_TRUE(AwaitVerdict());
  t->RunSeconds(1.0);
  EXPECT_EQ(count(Penalty::Sounds::Ball_Hit_Bar), 1);
  EXPECT_LE(count(Penalty::Sounds::Ball_Hit_Net), 1);
  Restart();  // unguarded again
  played.clear();
  FireAt({0, 0.11f, -11}, 0.5f, 1, 20);
  ASSERT_TRUE(AwaitVerdict());
  t->RunSeconds(1.0);
  EXPECT_EQ(count(Penalty::Sounds::Ball_Hit_Bar), 0);
  EXPECT_EQ(count(Penalty::Sounds::Ball_Hit_Net), 1);
}

TEST_F(PenaltyPitch, BallsThatStopShortOrRollWideAreMissesAfterASecond) {
  StartPlaying();
  // At rest in front of the goal: a miss a second after the strike.
  Restart();
  Fire({0, 0.11f, -8}, {0, 0, 0});
  const double struck = t->Now();
  auto verdict = AwaitVerdict();
  ASSERT_TRUE(verdict);
  EXPECT_FALSE(verdict->first);
  EXPECT_NEAR(t->Now() - struck, 1.0, 0.1);
  // Rolling back towards the shooter.
  Restart();
  Fire({0, 0.11f, -8}, {0, 0, -4});
  verdict = AwaitVerdict();
  ASSERT_TRUE(verdict);
  EXPECT_FALSE(verdict->first);
  // Still approaching, but more than 10 m wide and getting wider.
  Restart();
  Fire({-12, 0.11f, -15}, {-6, 0, 3});
  verdict = AwaitVerdict(3);
  ASSERT_TRUE(verdict);
  EXPECT_FALSE(verdict->first);
  EXPECT_LT(BallPosition().z, 0);
}

// A 30 m/s ball against thin or moving things: it bounces off, it never passes through.
// Every ending reads differently: a goal (the net bellows, the goal's sounds), a save, a
// post, a block by the wall and a wide ball (each its caption and its contact's sound),
// and in each the camera stops chasing the ball once the shot is decided. The player
// holds a life for each miss (corner goals first), so the game goes on.
TEST_F(PenaltyPitch, EachWayAShotEndsLooksAndSoundsItsOwn) {
  StartPlaying();
  Text& caption = *t->player().Find("ShotOutcomeText", IncludeInactive::Yes)->GetComponent<Text>();
  GameObject& cloth = *t->player().Find("NetCloth", IncludeInactive::Yes);
  SmoothLookAt& look = *CameraManager::share()->_cameraMain.Get()->GetComponent<SmoothLookAt>();
  using Penalty::Sounds;
  struct Case {
    const char* name;
    bool keeper, wall;
    float x, y;  // where the ball is aimed on the goal line (from 11 m straight in front)
    bool goal;
    const char* caption;
    Sounds heard;  // the sound only this ending makes
  };
  const Case cases[] = {
      {"goal", false, false, 0.8f, 1.0f, true, "", Sounds::Ball_Hit_Goal},
      {"saved", true, false, 0, 1.1f, false, "¡PARADA!", Sounds::GoalKeeper_Catch},
      {"crossbar", false, false, 0.5f, 2.57f, false, "¡AL PALO!", Sounds::Ball_Hit_Bar},
      {"blocked", false, true, 0, 0, false, "BLOQUEADO", Sounds::Ball_Hit_Player_Wall},
      {"wide", false, false, 6.5f, 1.0f, false, "FUERA", Sounds::Crowd_Out},
  };
  const Sounds distinctive[] = {Sounds::Ball_Hit_Goal, Sounds::GoalKeeper_Catch, Sounds::Ball_Hit_Bar,
                                Sounds::Ball_Hit_Player_Wall};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t->RunSeconds(1.6);  // the last shot's auto-reset is behind us
    while (!c.goal && Penalty::ScoreSystem::share()->UserLives() < 1) Shot(true, Area::CornerLeft);
    GameLogic::share()->ToggleGoalKeeper(c.keeper);
    Shooter().reset(0, -20);
    GoalKeeper::share()->reset();
    CameraManager::share()->reset();
    Wall::share()->SetIsWall(c.wall);
    if (c.wall) Wall::share()->setWall({0, 0, -20});
    t->RunFrames(2);
    std::vector<Sounds> played;
    Subscription listen = Penalty::SoundManager::share()->EffectPlayed.Subscribe([&](Sounds s) { played.push_back(s); });
    const float netDepth = cloth.transform().LocalScale().z;
    float netMoved = 0;
    const Vector3 from{0, 0.11f, c.wall ? -20.0f : -11.0f};
    if (c.wall) {
      // Straight at the chest of the wall's first defender, 11 m ahead.
      const Vector3 chest = Wall::share()->_bodies.front().Get()->transform().Position() + Vector3{0, 1.3f, 0};
      const float flight = (chest.z - from.z) / 20;
      Fire(from, {(chest.x - from.x) / flight, (chest.y - from.y) / flight + 0.5f * 9.81f * flight, 20});
    } else {
      FireAt(from, c.x, c.y, 20);
    }
    Shooter()._isShoot = true;
    CameraManager::share()->MoveCameraWhenShoot();
    auto verdict = AwaitVerdict();
    ASSERT_TRUE(verdict);
    EXPECT_EQ(verdict->first, c.goal);
    EXPECT_TRUE(CameraManager::share()->IsHolding());
    EXPECT_NE(look.target.Get(), &Shooter().gameObject());
    t->RunUntil([&] {
      netMoved = std::max(netMoved, std::abs(cloth.transform().LocalScale().z - netDepth));
      return false;
    }, 0.3);
    EXPECT_EQ(caption.text, c.caption);
    EXPECT_EQ(netMoved > 0.01f, c.goal);
    EXPECT_NE(std::find(played.begin(), played.end(), c.heard), played.end());
    for (Sounds other : distinctive) {
      if (other != c.heard) {
        EXPECT_EQ(std::find(played.begin(), played.end(), other), played.end()) << static_cast<int>(other);
      }
    }
    Wall::share()->SetIsWall(false);
  }
  // The caption goes before the next shot.
  t->RunSeconds(1.6);
  EXPECT_EQ(caption.text, "");
}

TEST_F(PenaltyPitch, ATopSpeedBallNeverPassesThroughPostsCrossbarKeeperOrDefenders) {
  StartPlaying();
  Restart();
  GameLogic::share()->ToggleGoalKeeper(true);
  Wall::share()->SetIsWall(true);
  Wall::share()->setWall({0, 0, -20});
  t->RunFrames(2);

  // The widest solid collider under an object, as physics sees it.
  auto boundsOf = [&](GameObject& root) {
    Bounds best;
    float size = -1;
    for (auto* c : root.GetComponentsInChildren<Collider>()) {
      if (c->isTrigger) continue;
      const Bounds b = c->WorldBounds();
      const float area = b.extents.x * b.extents.y;
      if (area > size) {
        size = area;
        best = b;
      }
    }
    return best;
  };
  GameObject* keeper = t->player().Find("GoalKeeper");
  GameObject* crossbar = t->player().Find("Crossbar");
  ASSERT_TRUE(keeper && crossbar);
  GameObject* defender = Wall::share()->_bodies.front().Get();
  ASSERT_TRUE(defender);
  struct Case {
    const char* name;
    const char* tag;
    Bounds box;
    Vector3 aim;  // offset from the box's centre
  };
  const Bounds bar = boundsOf(*crossbar);
  const Case cases[] = {
      {"left post", "Obstacle", boundsOf(*GoalDetermine::share()->_poleLeft.Get()), {0, -0.2f, 0}},
      {"right post", "Obstacle", boundsOf(*GoalDetermine::share()->_poleRight.Get()), {0, 0.3f, 0}},
      {"crossbar", "Obstacle", bar, {1.0f, 0, 0}},
      {"keeper", "Player", boundsOf(*keeper), {0, 0, 0}},
      {"defender", "Player", boundsOf(*defender), {0, 0, 0}},
  };
  constexpr float kRadius = 0.11f;
  std::vector<Penalty::Sounds> played;
  Subscription sounds = Penalty::SoundManager::share()->EffectPlayed.Subscribe([&](Penalty::Sounds s) { played.push_back(s); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.box.extents.x, 0);
    bool touched = false;
    Subscription contact = Shoot::EventOnCollisionEnter().Subscribe([&](const Collision& hit) {
      if (hit.gameObject && hit.gameObject->CompareTag(c.tag)) touched = true;
    });
    // From 4 m in front, straight at it at 30 m/s (gravity's drop over 0.13 s made up).
    const Vector3 at = c.box.center + c.aim;
    const Vector3 from = at - Vector3{0, 0, 4};
    Fire(from, {0, 0.5f * 9.81f * (4.0f / 30), 30});
    // Neither a verdict nor a dive: the things stand where they were aimed at.
    GoalDetermine::share()->_goalCheck = false;
    GoalKeeper::share()->_isShootEnd = true;
    bool through = false;
    for (int i = 0; i < 12; ++i) {
      t->RunFrames(1);
      // Behind the thing yet still in its shadow (not deflected round it): it tunnelled.
      const Vector3 p = BallPosition();
      if (p.z > c.box.Max().z + kRadius && std::abs(p.x - at.x) < 0.02f && std::abs(p.y - at.y) < 0.05f)
        through = true;
    }
    EXPECT_TRUE(touched);
    EXPECT_FALSE(through) << "the ball went through";
    EXPECT_LT(Ball().Velocity().z, 15.0f) << "the ball should have lost most of its speed";
  }
  // Only the defender of the wall thuds.
  EXPECT_EQ(std::count(played.begin(), played.end(), Penalty::Sounds::Ball_Hit_Player_Wall), 1);
}

}  // namespace
}  // namespace Terrace::Testing
