// The stadium as the game sees it: every part the game wires up exists and is tagged,
// the goal's mouth is 7.32 x 2.44 m between the posts' inner faces and under the
// crossbar, the ball is a continuous-collision body that bounces off the frame, the
// keeper and a defender at 30 m/s, and the broadcast camera behind the ball frames the
// goal from the spots the game uses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "stadium_fixture.h"

using namespace Terrace;
using namespace Penalty;
using Penalty::Testing::StadiumFixture;

namespace {

// The nearest hit along a ray on an object with `tag`, or nullopt.
std::optional<RaycastHit> FirstTagged(PhysicsWorld& world, const Ray& ray, const std::string& tag) {
  for (const RaycastHit& hit : world.RaycastAll(ray, 20))
    if (hit.gameObject() && hit.gameObject()->CompareTag(tag)) return hit;
  return std::nullopt;
}

}  // namespace

TEST_F(StadiumFixture, BuildsEveryPartTheGameWiresUp) {
  const StadiumHandles& s = stadium;
  struct Tagged {
    const char* what;
    GameObject* object;
    const char* tag;
  };
  const Tagged parts[] = {
      {"ball", s.ball.Get(), "Ball"},           {"left post", s.poleLeft.Get(), "Obstacle"},
      {"right post", s.poleRight.Get(), "Obstacle"}, {"crossbar", s.crossbar.Get(), "Obstacle"},
      {"keeper", s.keeper.Get(), "Player"},     {"main camera", s.mainCameraObject.Get(), "MainCamera"},
  };
  for (const Tagged& p : parts) {
    SCOPED_TRACE(p.what);
    ASSERT_NE(p.object, nullptr);
    EXPECT_EQ(p.object->tag, p.tag);
  }
  EXPECT_LT(s.poleLeft->transform().Position().x, 0) << "the left post is on the shooter's left";
  EXPECT_EQ(Camera::Main(tp.player()), s.mainCamera.Get());
  ASSERT_NE(s.backCamera.Get(), nullptr);
  EXPECT_FALSE(s.backCamera->Enabled()) << "the reverse camera does not draw unless the game asks";

  // The net: see-through, and its colliders are tagged so the shooter slows the ball.
  ASSERT_NE(s.net.Get(), nullptr);
  ASSERT_TRUE(s.netMaterial);
  EXPECT_TRUE(s.netMaterial->IsTransparent());
  EXPECT_EQ(s.netMaterial->GetInt("_CullMode", 2), 0) << "seen from inside and outside";
  int netColliders = 0;
  for (auto* c : s.net->GetComponentsInChildren<BoxCollider>()) netColliders += c->gameObject().CompareTag("Net");
  EXPECT_GE(netColliders, 4) << "back, roof and both sides";

  // Picture slots: each board its own material showing the board picture; one crowd
  // material on the crowd's renderer; the wall's colour from the look.
  ASSERT_GE(s.boards.size(), 10u);
  ASSERT_EQ(s.boards.size(), s.boardMaterials.size());
  for (size_t i = 0; i < s.boards.size(); ++i) {
    auto* renderer = s.boards[i]->GetComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetMaterial(), s.boardMaterials[i]) << "material 0 takes the document's board picture";
    EXPECT_TRUE(s.boardMaterials[i]->HasTexture("_MainTex"));
    if (i > 0) {
      EXPECT_NE(s.boardMaterials[i], s.boardMaterials[i - 1]) << "one slot per board";
    }
  }
  ASSERT_NE(s.crowd.Get(), nullptr);
  EXPECT_EQ(s.crowd->GetComponent<MeshRenderer>()->GetMaterial(), s.crowdMaterial);
  EXPECT_TRUE(s.crowdMaterial->MainTexture());
  EXPECT_EQ(s.crowdMaterial->MainTexture()->wrapMode, WrapMode::Repeat) << "the crowd repeats over the stands";
  ASSERT_NE(s.boundaryWall.Get(), nullptr);
  EXPECT_EQ(s.boundaryWall->GetMaterial()->Color(), look.wallColor);
  ASSERT_TRUE(s.ballMaterial && s.ballMaterial->MainTexture());
  EXPECT_EQ(s.ball->GetComponent<MeshRenderer>()->GetMaterial(), s.ballMaterial);

  // Ball: shadow on the ground under it, a short trail.
  ASSERT_NE(s.ballShadow.Get(), nullptr);
  const Vector3 ball = s.ball->transform().Position(), shadow = s.ballShadow->transform().Position();
  EXPECT_NEAR(shadow.x, ball.x, 1e-4f);
  EXPECT_NEAR(shadow.z, ball.z, 1e-4f);
  EXPECT_NEAR(shadow.y, 0.015f, 1e-4f);
  ASSERT_NE(s.ballTrail.Get(), nullptr);
  EXPECT_NEAR(s.ballTrail->time, 0.2f, 1e-6f);
  EXPECT_GE(s.defenders.size(), 6u);
}

TEST_F(StadiumFixture, ProceduralPicturesStandInForMissingOnesAndGivenOnesAreKept) {
  StadiumLook given;
  given.crowd = std::make_shared<Texture>(2, 2);
  const StadiumLook filled = given.WithFallbacks();
  EXPECT_EQ(filled.crowd, given.crowd);
  for (const auto& t : {filled.pitch, filled.board, filled.ball, filled.keeperKit, filled.defenderShirt,
                        filled.defenderCrest, filled.defenderShorts, filled.defenderShoes, filled.defenderSocks}) {
    ASSERT_TRUE(t);
    EXPECT_GT(t->Width(), 1);
  }
  // The board is drawn in the club's colours: below the word it is the primary colour.
  const Texture& board = *filled.board;
  int primaryish = 0;
  for (int x = 0; x < board.Width(); ++x) {
    const Color32 c = board.GetPixel(x, board.Height() - 10);
    primaryish += c.g > c.r + 40 && c.b > c.r + 40;  // teal: green and blue well over red
  }
  EXPECT_GT(primaryish, board.Width() * 9 / 10);
}

TEST_F(StadiumFixture, TheGoalMouthIsSevenThirtyTwoByTwoFortyFourBetweenTheInnerFaces) {
  world->SyncTransforms();
  const auto left = FirstTagged(*world, Ray{{0, 1.2f, 0}, {-1, 0, 0}}, "Obstacle");
  const auto right = FirstTagged(*world, Ray{{0, 1.2f, 0}, {1, 0, 0}}, "Obstacle");
  const auto bar = FirstTagged(*world, Ray{{1.0f, 0.5f, 0}, {0, 1, 0}}, "Obstacle");
  ASSERT_TRUE(left && right && bar);
  EXPECT_EQ(left->gameObject(), stadium.poleLeft.Get());
  EXPECT_EQ(right->gameObject(), stadium.poleRight.Get());
  EXPECT_EQ(bar->gameObject(), stadium.crossbar.Get());
  EXPECT_NEAR(right->point.x - left->point.x, 7.32f, 0.002f);
  EXPECT_NEAR(left->point.x, -3.66f, 0.002f) << "centred on the origin";
  EXPECT_NEAR(bar->point.y, 2.44f, 0.002f);
  // Posts and crossbar are 12 cm thick.
  const Bounds post = stadium.poleLeft->GetComponent<CapsuleCollider>()->WorldBounds();
  EXPECT_NEAR(post.extents.x * 2, 0.12f, 0.002f);
  const Bounds crossbar = stadium.crossbar->GetComponent<CapsuleCollider>()->WorldBounds();
  EXPECT_NEAR(crossbar.extents.y * 2, 0.12f, 0.002f);
}

// A 30 m/s ball at the frame, the keeper and a defender never passes through: it is
// stopped or turned back before the obstacle's far side.
TEST_F(StadiumFixture, AThirtyMetreShotBouncesOffPostsCrossbarKeeperAndWall) {
  ASSERT_EQ(stadium.ballBody->collisionDetectionMode, CollisionDetectionMode::Continuous);
  GameObject& defender = *stadium.defenders.front().root.Get();
  defender.SetActive(true);
  defender.transform().SetPosition({2.0f, 0, -6});
  defender.transform().SetEulerAngles({0, 180, 0});
  struct Shot {
    const char* target;
    Vector3 from;
    float farSideZ;  // the obstacle's back, world z
  };
  const Shot shots[] = {
      {"left post, dead centre", {-3.72f, 1.0f, -3}, 0.06f},
      {"right post, 5 cm inside", {3.67f, 1.4f, -3}, 0.06f},
      {"crossbar", {0.8f, 2.50f, -3}, 0.06f},
      {"keeper's chest", {0.0f, 1.3f, -3}, -0.35f},
      {"defender's chest", {2.0f, 1.35f, -9}, -5.85f},
  };
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.target);
    Rigidbody& ball = *stadium.ballBody.Get();
    stadium.ball->transform().SetPosition(shot.from);
    ball.SetVelocity({0, 0, 30});
    ball.SetAngularVelocity({0, 0, 0});
    float furthest = shot.from.z;
    for (int i = 0; i < 40; ++i) {
      tp.RunFrames(1);
      furthest = std::max(furthest, stadium.ball->transform().Position().z);
    }
    EXPECT_LT(furthest, shot.farSideZ) << "the ball's centre never reached the far side";
    EXPECT_LT(ball.Velocity().z, 0) << "it bounced back";
  }
}

// The broadcast camera 5 m behind the ball, 1.7 m up, pitched 6°: from the spots the
// game uses, the whole goal and the keeper are in view, in portrait and landscape.
TEST_F(StadiumFixture, TheCameraBehindTheBallFramesTheGoalFromTheGamesSpots) {
  Camera& camera = *stadium.mainCamera.Get();
  struct View {
    Vector3 ball;
    int width, height;
    float fov;
  };
  const View views[] = {
      {{0, 0, -20}, 1080, 1920, 43}, {{-9, 0, -17}, 1080, 1920, 43}, {{0, 0, -20}, 1920, 1080, 30},
      {{-9, 0, -17}, 1920, 1080, 30}, {{12, 0, -30}, 1080, 1920, 43}, {{0, 0, -16.5f}, 1080, 1920, 43},
  };
  for (const View& v : views) {
    SCOPED_TRACE("ball " + std::to_string(v.ball.x) + "," + std::to_string(v.ball.z) + " screen " +
                 std::to_string(v.width) + "x" + std::to_string(v.height));
    tp->screen().width = v.width;
    tp->screen().height = v.height;
    camera.fieldOfView = v.fov;
    PlaceCameraBehindBall(camera.transform(), v.ball);
    if (v.ball == Vector3{0, 0, -20}) {
      EXPECT_LT(glm::length(camera.transform().Position() - Vector3{0, 1.7f, -25}), 1e-4f);
      EXPECT_GT(camera.transform().Forward().z, 0.99f);
    }
    const Vector3 corners[] = {{-3.72f, 0, 0}, {3.72f, 0, 0}, {-3.72f, 2.56f, 0}, {3.72f, 2.56f, 0},
                               {0, 1.8f, -0.5f}, v.ball};
    for (const Vector3& c : corners) {
      const Vector3 p = camera.WorldToViewportPoint(c);
      EXPECT_GT(p.z, 0) << "in front of the camera";
      EXPECT_TRUE(p.x > 0.02f && p.x < 0.98f && p.y > 0.02f && p.y < 0.98f)
          << "point " << c.x << "," << c.y << "," << c.z << " at viewport " << p.x << "," << p.y;
    }
    // The goal sits in the upper middle of the picture, above the ball.
    const Vector3 goal = camera.WorldToViewportPoint({0, 1.2f, 0});
    EXPECT_NEAR(goal.x, 0.5f, 0.2f);
    EXPECT_GT(goal.y, camera.WorldToViewportPoint(v.ball).y);
  }
}
