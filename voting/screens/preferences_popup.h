// `PrefrencesPopUpScreen`: the small popup where the user says yes or no to being listed
// on the user standings. It keeps the answer in the integer preference it is told to
// edit (share_data in the voting scene), reports it through SharePermission, sends the
// consent for the consent keys and hides itself half a second after an answer. A scene
// component and a screen, handed the scene's record (voting_parts.h).
#pragma once

#include <memory>
#include <string>

#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/single_instance.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "voting/screens/game_screen.h"
#include "voting/screens/voting_parts.h"

namespace MotmSubmodule {

class PrefrencesPopUpScreen final : public GameScreen,
                                      public Terrace::SingleInstance<PrefrencesPopUpScreen> {
 public:
  VotingParts parts;  // the scene's record, handed over by its builder
  static constexpr float kHideDelaySeconds = 0.5f;

  std::shared_ptr<Terrace::Sprite> selected, unselected;
  Terrace::Weak<Terrace::Image> yes, no;
  Terrace::Weak<Terrace::Text> yesText, noText;
  Terrace::Vector4 white{1, 1, 1, 1};  // label colour of the option not chosen
  Terrace::Vector4 black{0.05f, 0.08f, 0.1f, 1};  // label colour of the chosen option
  Terrace::Event<bool> SharePermission;
  int currentSelection = 1;      // 1 yes, 0 no
  std::string playerPrefsToSet;  // the integer preference the popup edits

  void Init(std::string PlayerPerfsToSet) { playerPrefsToSet = std::move(PlayerPerfsToSet); }
  void OnClickYes();
  void OnClickNo();
  // Cancels a pending hide and shows the popup.
  void ForceShow();
  // The delayed hide after an answer (GameScreen's fade out).
  void HidePopUp() { OnHideScreen(); }

 protected:
  void Awake() override;

 private:
  void OnShow();
  void Mark(int selection);
};

}  // namespace MotmSubmodule
