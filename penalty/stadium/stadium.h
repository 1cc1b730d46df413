// The penalty game's stadium, built in code under the scene's "Pitch" root: a striped
// pitch with its lines, the goal (posts and crossbar with capsule colliders, a
// see-through net with box colliders behind), stands with the crowd, advertising boards,
// the boundary wall in the club's colour, floodlights, a sun and a sky, the ball (a
// continuous-collision body with a blob shadow and a trail), the keeper, the pool of
// defenders and the cameras. Sizes are real football's, in metres; the goal line is
// z = 0 with the goal's centre at the origin and the ball on the negative z side.
// BuildStadium returns weak handles to the parts the game wires up; it owns nothing.
//
// Tags: the ball "Ball", posts and crossbar "Obstacle", the net "Net", boards, the wall
// and the stands "Wall", the keeper and defenders "Player", the camera "MainCamera".
#pragma once

#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/trail_renderer.h"
#include "penalty/stadium/defender_model.h"
#include "penalty/stadium/keeper_model.h"
#include "penalty/stadium/stadium_look.h"

namespace Terrace {
class Player;
}

namespace Penalty {

namespace StadiumSize {
inline constexpr float kGoalWidth = 7.32f;    // between the posts' inner faces
inline constexpr float kGoalHeight = 2.44f;   // ground to the crossbar's underside
inline constexpr float kPostWidth = 0.12f;    // posts and crossbar, diameter
inline constexpr float kNetDepthTop = 1.0f;   // behind the crossbar
inline constexpr float kNetDepthBottom = 2.0f;
inline constexpr float kBallRadius = 0.11f;
inline constexpr float kBallMass = 0.43f;     // kg
inline constexpr float kPenaltySpot = 11;     // metres in front of the goal line
inline constexpr float kPenaltyAreaDepth = 16.5f;
inline constexpr float kPenaltyAreaWidth = 40.32f;
inline constexpr float kGoalAreaDepth = 5.5f;
inline constexpr float kGoalAreaWidth = 18.32f;
inline constexpr float kPitchWidth = 68;
inline constexpr float kHalfLength = 52.5f;   // goal line to the halfway line
inline constexpr float kKeeperDepth = -0.5f;  // the keeper's stand in front of the line
}  // namespace StadiumSize

struct StadiumHandles {
  Terrace::Weak<Terrace::GameObject> pitch;  // grass and lines; its collider is the ground
  Terrace::Weak<Terrace::GameObject> goal, poleLeft, poleRight, crossbar, net;  // left = -x
  std::shared_ptr<Terrace::Material> netMaterial;
  Terrace::Weak<Terrace::GameObject> ballParent, ball, ballShadow;
  Terrace::Weak<Terrace::Rigidbody> ballBody;
  Terrace::Weak<Terrace::TrailRenderer> ballTrail;
  std::shared_ptr<Terrace::Material> ballMaterial;
  // The crowd: every stand draws with crowdMaterial; `crowd` is the object whose
  // renderer's material 0 it is (the document's crowd slot) and the one to hide.
  Terrace::Weak<Terrace::GameObject> crowd;
  std::shared_ptr<Terrace::Material> crowdMaterial;
  // Advertising boards: one object (a mesh renderer whose material 0 takes the
  // document's board picture as "_MainTex") per board.
  std::vector<Terrace::Weak<Terrace::GameObject>> boards;
  std::vector<std::shared_ptr<Terrace::Material>> boardMaterials;
  Terrace::Weak<Terrace::MeshRenderer> boundaryWall;  // its material's "_Color" is the club's
  Terrace::Weak<Terrace::GameObject> sun;
  Terrace::Weak<Terrace::GameObject> keeper;
  KeeperHandles keeperParts;
  std::vector<DefenderHandles> defenders;
  Terrace::Weak<Terrace::GameObject> mainCameraObject, backCameraObject;
  Terrace::Weak<Terrace::Camera> mainCamera, backCamera;  // the back camera starts disabled
};

struct StadiumOptions {
  int defenders = 6;
  bool buildKeeper = true;  // false: the game builds its keeper with BuildKeeper itself
};

StadiumHandles BuildStadium(Terrace::Player& player, Terrace::GameObject& pitchRoot, const StadiumLook& look,
                            StadiumOptions options = {});

// Where the broadcast camera stands for a ball at `ball`: 5 m behind it on the line to
// the goal's centre, 1.7 m high, pitched down 6° and turned towards the goal.
void PlaceCameraBehindBall(Terrace::Transform& camera, const Terrace::Vector3& ball);

}  // namespace Penalty
