// The settings panel's player card: the signed-in player's name and e-mail, shown each
// time the panel opens (nothing when the host wrote no e-mail). A component of the
// settings panel; it reads the profile that GameLogic holds.
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/ui/text.h"
#include "penalty/game_logic.h"
#include "penalty/text_util.h"

namespace Penalty {

class UISettings final : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::Text> PlayerName;
  Terrace::Weak<Terrace::Text> PlayerEmail;

 protected:
  void OnEnable() override {
    const GameLogic* logic = GameLogic::share();
    if (!logic || Trim(logic->GetJanrainEmailID()).empty()) return;
    if (auto* t = PlayerName.Get()) t->text = Trim(logic->GetFirstName()) + " " + Trim(logic->GetLastName());
    if (auto* t = PlayerEmail.Get()) t->text = Trim(logic->GetJanrainEmailID());
  }
};

}  // namespace Penalty
