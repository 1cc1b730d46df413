/*
 * Turns a panel type into its name, as a view of a string literal that stays valid throughout the
 * run.
 */
#include "penalty/panel_type.h"

namespace Penalty {

std::string_view PanelTypeName(PanelType type) {
  // There is no default case, so a compiler that checks enum switches can report an enumerator
  // left out here.
  switch (type) {
    case PanelType::Basic: return "Basic";
    case PanelType::Main: return "Main";
    case PanelType::Settings: return "Settings";
    case PanelType::Shop: return "Shop";
    case PanelType::Missions: return "Missions";
    case PanelType::Quit: return "Quit";
    case PanelType::LvlComplete: return "LvlComplete";
    case PanelType::LogIn: return "LogIn";
    case PanelType::ChooseLvl: return "ChooseLvl";
    case PanelType::Pause: return "Pause";
    case PanelType::GameScene: return "GameScene";
    case PanelType::GameOver: return "GameOver";
    case PanelType::LeaderBoards: return "LeaderBoards";
    case PanelType::Share: return "Share";
    case PanelType::Tutorial: return "Tutorial";
  }
  // Reached by a value cast from outside the enumerators.
  return "Basic";
}

}  // namespace Penalty
