// The free-kick wall: `Wall.IsWall` (set by the game flow) shows or hides the defenders,
// and setWall(ballPosition) draws two to six of them at random from the pool — fewer the
// wider the ball's angle to the goal — and lines them up 11 m in front of the ball, from
// half a metre outside the line to the near post towards the goal's centre. One per scene
// (`share`); the defenders are objects of the scene that it places but does not own.
#pragma once

#include <random>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/single_instance.h"

namespace Terrace {
class RenderComponent;
}

class Wall : public Terrace::Component, public Terrace::SingleInstance<Wall> {
 public:
  static Wall* share() { return Instance(); }

  std::vector<Terrace::Weak<Terrace::GameObject>> _bodiesEditor;  // the pool of defenders
  std::vector<Terrace::Weak<Terrace::GameObject>> _bodies;        // standing now
  Terrace::Weak<Terrace::GameObject> _poleLeft, _poleRight;       // the posts (left = -x)
  Terrace::Weak<Terrace::GameObject> _sphere, _sphere1;
  std::vector<Terrace::Weak<Terrace::RenderComponent>> _renderers;

  bool IsWall() const { return _isWall; }
  void SetIsWall(bool value) {
    _isWall = value;
    SetActiveWall(value);
  }
  // Lines the wall up between the ball's spot and the near post.
  void setWall(Terrace::Vector3 ballPosition);
  void SetActiveWall(bool active);

  // Defenders for a ball at `angle` degrees off the straight line to the goal.
  static int DefenderCount(float angle);
  // The signed angle of a ball at `ballPosition`: 0 straight in front, > 0 from the -x side.
  static float AngleOf(Terrace::Vector3 ballPosition);

 protected:
  void Awake() override;

 private:
  bool _isWall = false;
  std::mt19937 random_{20240802u};  // seeded: a headless run draws the same walls
};
