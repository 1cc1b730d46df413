/*
 * Both buttons go through Move, which settles the new index before Show redraws all windows and
 * bullets from it.
 */
#include "penalty/props/choose_level_windows_change.h"

#include "engine/anim/animation.h"
#include "engine/core/game_object.h"
#include "engine/ui/image.h"

void ChooseLevelWindowsChange::OnNextButtonClick() { Move(1); }
void ChooseLevelWindowsChange::OnPrevButtonClick() { Move(-1); }

void ChooseLevelWindowsChange::Move(int step) {
  // Signed and 64 bits wide, so a step back can go below zero and a step from an extreme index
  // can't overflow.
  const auto count = static_cast<int64_t>(missionWindows.size());
  // Also keeps the remainder below from dividing by zero.
  if (count == 0) return;
  // Wraps from any stored value, even one outside the windows.
  const int64_t next = (static_cast<int64_t>(currentWindow) + step) % count;
  // The remainder keeps the sign of the dividend: with 3 windows, back from 0 gives -1, raised to
  // 2.
  currentWindow = static_cast<int32_t>(next < 0 ? next + count : next);
  Show();
}

void ChooseLevelWindowsChange::Show() {
  for (size_t i = 0; i < missionWindows.size(); ++i)
    if (auto* window = missionWindows[i].Get()) window->SetActive(static_cast<int32_t>(i) == currentWindow);
  for (size_t i = 0; i < bulletsPosition.size(); ++i) {
    auto* bullet = bulletsPosition[i].Get();
    if (!bullet) continue;
    if (static_cast<int32_t>(i) != currentWindow) {
      bullet->sprite = inactiveBullet;
      continue;
    }
    bullet->sprite = activeBullet;
    if (auto* animation = bullet->gameObject().GetComponent<Terrace::Animation>()) animation->Play("BulletsAnim");
  }
}
