// The free-kick wall's side that the game flow switches: `Wall.IsWall` shows or hides the
// defenders and `setWall(ballPosition)` lines them up against the ball. Which defenders
// stand and where is decided behind setWall.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/single_instance.h"

class Wall : public Terrace::Component, public Terrace::SingleInstance<Wall> {
 public:
  static Wall* share() { return Instance(); }

  std::vector<Terrace::Weak<Terrace::GameObject>> _bodiesEditor;  // the pool of defenders
  std::vector<Terrace::Weak<Terrace::GameObject>> _bodies;        // standing now

  bool IsWall() const { return _isWall; }
  void SetIsWall(bool value) {
    _isWall = value;
    SetActiveWall(value);
  }
  // Lines the wall up between the ball's spot and the near post.
  virtual void setWall(Terrace::Vector3 ballPosition) { lastBallPosition = ballPosition; }
  Terrace::Vector3 lastBallPosition{0, 0, 0};

 protected:
  // Off hides every defender of the pool and of the wall; on shows the standing ones.
  virtual void SetActiveWall(bool value) {
    for (auto& body : _bodiesEditor)
      if (auto* o = body.Get()) o->SetActive(false);
    for (auto& body : _bodies)
      if (auto* o = body.Get()) o->SetActive(value);
  }

 private:
  bool _isWall = false;
};
