// The penalty scene's small effects: the ball's scaled mirror bounce (bounciness clamped),
// the flag's endless half-turn, the scrolling texture's wrapped offsets, the fog written
// into the renderer's settings, and the rotation lock under a turning parent.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/anim/transform_tweens.h"
#include "engine/anim/tweens.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/null_renderer.h"
#include "engine/render/render_service.h"
#include "penalty/props/bounce_control.h"
#include "penalty/props/flag.h"
#include "penalty/props/fog_controller.h"
#include "penalty/props/rotation_corrector.h"
#include "penalty/props/uv_scroll.h"
#include "tests/support/test_player.h"

using namespace Terrace;

namespace {

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

struct Scene : testing::Test {
  explicit Scene(double frame = 0.008) : tp(frame) {}
  Testing::TestPlayer tp;
  void SetUp() override {
    tp->scenes().Register(0, "Pitch", [](Player&) {});
    tp.Boot();
  }
};

// ---- ball bounce --------------------------------------------------------------------------

struct Bounce : Scene {
  void SetUp() override {
    Scene::SetUp();
    tp->time().fixedDeltaTime = 0.008f;
    InstallPhysics(tp.player()).SetGravity({0, 0, 0});
  }
};

TEST_F(Bounce, TheBallLeavesAsAScaledMirrorImageOfHowItCame) {
  struct Case {
    float bounciness;
    Vector3 in;
    float effective;  // after the clamp at start
  } cases[] = {
      {0.3f, {5, 0, 0}, 0.3f},    // straight at the wall
      {0.5f, {3, 0, 4}, 0.5f},    // at an angle: along the wall is kept, scaled
      {1.0f, {4, 1, -2}, 1.0f},
      {1.7f, {3, 0, 4}, 1.0f},    // above 1 behaves as 1
      {-0.5f, {3, 0, 4}, 0.0f},   // below 0 stops it
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string what = "case " + std::to_string(index);
    // A wall whose face is the plane x = 2 + 10·index, far from the other cases.
    const float face = 2 + 10.0f * float(index++);
    GameObject& wall = tp->CreateObject("Wall");
    wall.transform().SetPosition({face + 0.5f, 0, 0});
    wall.AddComponent<BoxCollider>().size = {1, 20, 20};
    GameObject& ball = tp->CreateObject("Ball");
    ball.transform().SetPosition({face - 1, 0, 0});
    ball.AddComponent<SphereCollider>().radius = 0.11f;
    auto& body = ball.AddComponent<Rigidbody>();
    body.mass = 0.43f;
    body.SetVelocity(c.in);
    auto& bounce = ball.AddComponent<BounceControl>();
    bounce.bounciness = c.bounciness;
    bounce.Ball = ball;
    tp.RunFrames(1);
    EXPECT_FLOAT_EQ(bounce.bounciness, c.effective) << what;
    ASSERT_TRUE(tp.RunUntil([&] { return body.Velocity().x <= 0; }, 2)) << what << ": it never hit";
    const Vector3 out{-c.in.x * c.effective, c.in.y * c.effective, c.in.z * c.effective};
    ExpectNear(body.Velocity(), out, 1e-3f, what);
    ExpectNear(bounce.lastVelocity, c.in, 1e-4f, what + " (the velocity it came with)");
    tp.RunFrames(5);
    ExpectNear(body.Velocity(), out, 1e-3f, what + " a little later");
  }
}

// ---- flag ---------------------------------------------------------------------------------

struct FlagWave : Scene {
  FlagWave() : Scene(0.1) {}
};

TEST_F(FlagWave, TurnsHalfATurnOverOnePointTwoSecondsAndBackWithoutEnd) {
  GameObject& pole = tp->CreateObject("CornerFlag");
  const Quaternion rest = Math::Euler(20, 0, 0);  // a leaning pole turns about its own axis
  pole.transform().SetLocalRotation(rest);
  pole.AddComponent<Flag>();
  tp.RunFrames(1);  // started; the tween moves from the next frame
  struct Sample {
    int frames;     // after the start frame, 0.1 s each
    float degrees;  // about the pole's own up
  } samples[] = {{3, 45}, {6, 90}, {12, 180}, {15, 135}, {24, 0}, {30, 90}, {36, 180}, {60, 180}, {66, 90}};
  int ran = 0;
  for (const Sample& s : samples) {
    tp.RunFrames(s.frames - ran);
    ran = s.frames;
    const Quaternion expected = rest * Math::AngleAxis(s.degrees, Math::Up);
    EXPECT_LT(Math::Angle(pole.transform().LocalRotation(), expected), 0.05f) << s.frames;
    ExpectNear(pole.transform().Up(), rest * Math::Up, 1e-4f, "the pole's axis stays");
  }
}

// ---- scrolling texture ------------------------------------------------------------------

struct Scroll : Scene {
  Scroll() : Scene(0.25) {}
};

TEST_F(Scroll, OffsetIsTimeTimesSpeedWrappedIntoZeroToOne) {
  struct Case {
    double seconds;
    float speed, offset;
  } cases[] = {
      {2.5, 0.1f, 0.25f}, {2.5, 1.5f, 0.75f}, {2.5, -0.1f, 0.75f}, {12.0, 0.25f, 0},
      {0, 0.1f, 0},       {3600.5, 0.1f, 0.05f}, {1.0, std::nanf(""), 0},
  };
  for (const Case& c : cases) {
    const float got = UVScroll::Offset(c.seconds, c.speed);
    EXPECT_NEAR(got, c.offset, 1e-4f) << c.seconds << " s at " << c.speed;
    EXPECT_GE(got, 0);
    EXPECT_LT(got, 1);
  }
}

TEST_F(Scroll, EveryFrameTheSharedMaterialsMainTextureOffsetFollowsTime) {
  auto board = std::make_shared<Material>(Shader::Unlit);
  board->SetTextureOffset("_MainTex", {0.7f, 0.7f});
  GameObject& a = tp->CreateObject("BoardA");
  a.AddComponent<MeshRenderer>().SetMaterial(board);
  auto& scroll = a.AddComponent<UVScroll>();
  GameObject& b = tp->CreateObject("BoardB");  // shares the material, no scroller of its own
  b.AddComponent<MeshRenderer>().SetMaterial(board);
  scroll.scrollSpeedX = 0;
  scroll.scrollSpeedY = 0;
  tp.RunFrames(1);
  EXPECT_EQ(board->GetTextureOffset("_MainTex"), Vector2(0, 0)) << "reset when it starts";
  scroll.scrollSpeedX = 0.5f;
  scroll.scrollSpeedY = -0.3f;
  tp.RunFrames(9);  // 2.5 s since the player started
  const Vector2 offset = b.GetComponent<MeshRenderer>()->GetMaterial()->GetTextureOffset("_MainTex");
  EXPECT_NEAR(offset.x, 0.25f, 1e-5f);
  EXPECT_NEAR(offset.y, 0.25f, 1e-5f);  // -0.75 wraps to 0.25
  tp->time().timeScale = 0;  // scaled time stands still, so does the board
  tp.RunFrames(4);
  EXPECT_NEAR(board->GetTextureOffset("_MainTex").x, 0.25f, 1e-5f);
}

// ---- fog ------------------------------------------------------------------------------------

TEST_F(Scene, FogControllerWritesItsFogIntoTheRenderersSettings) {
  auto renderer = std::make_shared<NullRenderer>();
  InstallRenderer(tp.player(), renderer);
  renderer->settings.fogDensity = 0.02f;
  auto& fog = tp->CreateObject("Fog").AddComponent<FogController>();
  fog.isFogActive = true;
  fog.fogColor = {0.1f, 0.2f, 0.3f, 1};
  fog.fogMode = FogMode::Linear;
  fog.fogStartDistance = 40;
  fog.fogEndDistance = 120;
  tp.RunFrames(1);  // SetFog at start
  const RenderSettings& s = renderer->settings;
  EXPECT_TRUE(s.fog);
  EXPECT_EQ(s.fogColor, Vector4(0.1f, 0.2f, 0.3f, 1));
  EXPECT_EQ(s.fogMode, FogMode::Linear);
  EXPECT_EQ(s.fogStartDistance, 40);
  EXPECT_EQ(s.fogEndDistance, 120);
  EXPECT_EQ(s.fogDensity, 0.02f) << "left as the renderer has it";

  fog.isFogActive = false;
  fog.fogMode = FogMode::Exponential;
  EXPECT_TRUE(s.fog) << "nothing changes before SetFog";
  fog.SetFog();
  EXPECT_FALSE(s.fog);
  EXPECT_EQ(s.fogMode, FogMode::Exponential);
}

TEST_F(Scene, FogControllerWithoutARendererWarnsOnce) {
  auto& fog = tp->CreateObject("Fog").AddComponent<FogController>();
  tp.RunFrames(1);
  fog.SetFog();
  EXPECT_EQ(tp.log().Count("FogController on 'Fog': no renderer to set the fog on"), 1u);
}

// ---- rotation lock --------------------------------------------------------------------------

// Turns its object by 7 degrees about y in every frame step.
class Spinner : public Component {
 protected:
  void Update() override { transform().Rotate({0, 7, 0}); }
};

struct Lock : Scene {
  Lock() : Scene(1.0 / 60) {}
};

TEST_F(Lock, TheObjectKeepsItsWorldRotationWhileItsParentTurns) {
  InstallTweens(tp.player());
  GameObject& parent = tp->CreateObject("Keeper");
  parent.transform().SetRotation(Math::Euler(0, 30, 0));
  GameObject& label = parent.CreateChild("Label");
  label.transform().SetLocalPosition({0, 2, 1});
  label.transform().SetLocalRotation(Math::Euler(10, 0, 0));
  const Quaternion kept = label.transform().Rotation();
  auto& lock = label.AddComponent<DrovsShooter::RotationCorrector>();
  EXPECT_LT(Math::Angle(lock.rotation, kept), 1e-3f) << "stored when it wakes";
  parent.AddComponent<Spinner>();
  LocalRotateTo(parent.transform(), {25, 200, 0}, 0.5f);  // a tween turns it too
  for (int frame = 0; frame < 40; ++frame) {
    tp.RunFrames(1);
    // |dot| of unit quaternions: 1 for the same rotation (finer than an angle through acos).
    ASSERT_GT(std::abs(glm::dot(label.transform().Rotation(), kept)), 1 - 1e-6f) << frame;
  }
  // The position still follows the parent.
  ExpectNear(label.transform().Position(), parent.transform().TransformPoint({0, 2, 1}), 1e-4f, "position");
  EXPECT_GT(Math::Angle(parent.transform().Rotation(), Math::Euler(0, 30, 0)), 20.0f) << "the parent did turn";
}

}  // namespace
