// The Android back key (Escape in a window) in the penalty game, as a fan expects it: in
// play (the game or the tutorial) it pauses; on the pause panel it resumes; on the game
// over panel it returns to the menu; on the share panel it goes back to the game over
// panel, as the panel's own back control does; on the leaderboard and settings it returns
// to the menu; on the menu, and on the loading panel (also with its error), it leaves for
// the club's app by the host hand-off. One per scene, beside the UIManager.
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace Penalty {

class Mediater;
class PanelMenager;

class BackKey final : public Terrace::Component {
 public:
  Terrace::Weak<Mediater> mediater;
  Terrace::Weak<PanelMenager> panels;

  // What the key does now.
  void OnBack();

 protected:
  void Update() override;
};

}  // namespace Penalty
