// A headless player with physics at the game's fixed step (0.008 s) and the stadium
// built under "Pitch" in its start scene, for the stadium, keeper and defender tests.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/physics/physics_world.h"
#include "penalty/stadium/stadium.h"
#include "tests/support/test_player.h"

namespace Penalty::Testing {

inline constexpr float kFixedStep = 0.008f;

class StadiumFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    tp->time().fixedDeltaTime = kFixedStep;
    world = &Terrace::InstallPhysics(tp.player());
    tp->scenes().Register(0, "Stadium", [this](Terrace::Player& p) {
      Terrace::GameObject& root = p.CreateObject("Pitch");
      stadium = BuildStadium(p, root, look);
    });
    tp.Boot();
  }

  Terrace::Testing::TestPlayer tp{kFixedStep};
  Terrace::PhysicsWorld* world = nullptr;
  StadiumLook look;
  StadiumHandles stadium;
};

}  // namespace Penalty::Testing
