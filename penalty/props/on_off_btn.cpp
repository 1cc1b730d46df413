/*
 * Each handler copies the toggle's current state instead of flipping its own flag, so the flag
 * can't drift out of step with the switch. The new state then goes to the sound manager.
 */
#include "penalty/props/on_off_btn.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/toggle.h"
#include "penalty/sound_manager.h"

namespace {

// The toggle's state, or nothing (with a warning) when the object has none.
const Terrace::Toggle* ToggleOn(const Terrace::Component& c) {
  const auto* toggle = c.gameObject().GetComponent<Terrace::Toggle>();
  if (!toggle) Terrace::Log::Warning("OnOffBtn on '" + c.gameObject().name + "' has no toggle");
  return toggle;
}

}  // namespace

void OnOffBtn::OnButtonClickSFX() {
  const auto* toggle = ToggleOn(*this);
  // Without a toggle, both the stored flag and the sound stay as they were.
  if (!toggle) return;
  IsSFXOn = toggle->IsOn();
  if (auto* sound = Penalty::SoundManager::share()) sound->SetEffectsOn(IsSFXOn);
}

void OnOffBtn::OnButtonClickMusic() {
  const auto* toggle = ToggleOn(*this);
  if (!toggle) return;
  isMusicOn = toggle->IsOn();
  // The flag above is updated even when there is no sound manager to tell.
  if (auto* sound = Penalty::SoundManager::share()) sound->SetMusicOn(isMusicOn);
}
