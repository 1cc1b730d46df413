// The penalty game as its own parts see each other: weak handles to the game's sound,
// score, flow and UI in one scene, with the shooting kit. The scene builder fills one when
// it builds the game and hands it to each part; a handle reads as empty when that part is
// missing or gone. It owns nothing.
//
// The parts form a ladder and calls only go down it: sound, then score (ScoreSystem), then
// the flow (GameLogic), then the UI (UIManager), then the panels, the leaderboard and the
// share card. News goes up through the lower part's events (the score's OutOfLives, the
// flow's TutorialHint), never by a lower part calling a higher one.
#pragma once

#include "engine/core/handle.h"
#include "penalty/kit/shooting_kit.h"

namespace Penalty {

class GameLogic;
class ScoreSystem;
class SoundManager;
class UIManager;

struct PenaltyParts {
  Terrace::Weak<SoundManager> sound;
  Terrace::Weak<ScoreSystem> score;
  Terrace::Weak<GameLogic> logic;
  Terrace::Weak<UIManager> ui;
  ShootingKit kit;
};

}  // namespace Penalty
