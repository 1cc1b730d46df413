// Panel switching: `PanelMenager` shows exactly the panel of the type carried by the one
// panel-type event (from ChangePanelButton.PanelChange() or GameLogic.GameStateChange);
// each `Panel` sets touch input, the crowd, the tutorial and the background music for
// its type whenever it becomes visible (the kit through the ShootingKit the scene builder
// hands it); `ChangePanelButton` asks for a panel.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/player_state.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "penalty/penalty_parts.h"
#include "penalty/panel_type.h"

namespace Penalty {

class Panel final : public Terrace::Component {
 public:
  PanelType panelType = PanelType::Basic;
  PenaltyParts game;  // handed over by the scene builder

 protected:
  void OnEnable() override;

 private:
  void StartOrContinueTutorial();
};

class PanelMenager final : public Terrace::Component {
 public:
  std::vector<Terrace::Weak<Terrace::GameObject>> panels;  // each carries a Panel

  // Every panel is active exactly when its type is `type`.
  void OnPanelChange(PanelType type);
  // The type of the last change (Main once started).
  PanelType Current() const { return current_; }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  Terrace::Subscription buttonChange_, stateChange_;
  PanelType current_ = PanelType::Main;
};

class ChangePanelButton final : public Terrace::Component {
 public:
  PanelType objectivePanel = PanelType::Main;
  // Class-wide: any button's request for a panel.
  static Terrace::Event<PanelType>& PanelChange() { return Terrace::PlayerLocal<struct PanelChangeKey, Terrace::Event<PanelType>>(); }

  // Whistle for the game panel, the click, then PanelChange(objectivePanel).
  void OnButtonClick();
  // The same request from any button's action: the sounds, then PanelChange(panel).
  static void Request(PanelType panel);

 protected:
  void Start() override;
};

}  // namespace Penalty
