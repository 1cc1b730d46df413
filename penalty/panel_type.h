// The penalty game's panel types: one value per full-screen panel, carried by the one
// panel-switching event. The game switches Main, Settings, Quit, Pause, GameScene,
// GameOver, LeaderBoards, Share and Tutorial; the other values switch nothing.
#pragma once

#include <string_view>

namespace Penalty {

enum class PanelType {
  Basic = 0,
  Main = 1,
  Settings = 2,
  Shop = 3,
  Missions = 4,
  Quit = 5,
  LvlComplete = 6,
  LogIn = 7,
  ChooseLvl = 8,
  Pause = 9,
  GameScene = 10,
  GameOver = 11,
  LeaderBoards = 12,
  Share = 13,
  Tutorial = 14,
};

std::string_view PanelTypeName(PanelType type);

}  // namespace Penalty
