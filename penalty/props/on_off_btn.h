// OnOffBtn: the settings panel's sound switches. Each switch is a Toggle on the same
// object; its change calls OnButtonClickSFX or OnButtonClickMusic (wired by the scene),
// which read the toggle's state and switch the penalty sound manager's effects or music.
// A component of the switch object; it owns nothing but the last state read.
#pragma once

#include "engine/core/component.h"

class OnOffBtn final : public Terrace::Component {
 public:
  bool IsSFXOn = true;    // effects on, as last read from the toggle
  bool isMusicOn = true;  // background music on, as last read from the toggle

  // Reads the toggle into IsSFXOn and switches the effects on or off.
  void OnButtonClickSFX();
  // Reads the toggle into isMusicOn and switches the music on or off.
  void OnButtonClickMusic();
  // A switch with no sound behind it: does nothing.
  void OnButtonClick() {}
};
