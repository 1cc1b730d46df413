// The pitch side of the penalty scene: the stadium under "Pitch", the shooting kit on it
// (shooter on the ball, goal judge, crossing point, keeper with its clone and levels, wall,
// slow motion, camera rig, auto-reset) and the ShootingKit record the game's components get,
// the pitch's small props, and the document's 3D picture slots on the stadium's surfaces.
// Not the panels (penalty_scene.cpp). The objects it makes belong to the scene.
#pragma once

#include "penalty/kit/shooting_kit.h"

namespace Terrace {
class GameObject;
class Player;
}  // namespace Terrace

class GoalKeeperLevel;

namespace Penalty {

class GameLogic;
class Mediater;

// The stadium and the shooting kit under `pitch`, wired to the game's flow and mediator;
// the kit's components, for the game's components to be handed.
ShootingKit BuildShootingKit(Terrace::Player& player, Terrace::GameObject& pitch, GameLogic& logic, Mediater& mediater);
// Per-level state machines of the keeper and of its clone.
void AddKeeperLevels(GoalKeeperLevel& levels);
// The corner flags and the haze over the far stands.
void AddPitchProps(Terrace::GameObject& pitch);

}  // namespace Penalty
