// ChooseLevelWindowsChange: the missions pager. Next and previous move currentWindow one
// step, wrapping at both ends (back from the first lands on the last); then only the
// current mission window is shown, its bullet takes activeBullet and plays its Animation's
// "BulletsAnim", and every other bullet takes inactiveBullet. A component; the windows,
// bullets and sprites belong to the scene.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/render/sprite.h"

namespace Terrace {
class GameObject;
class Image;
}  // namespace Terrace

class ChooseLevelWindowsChange final : public Terrace::Component {
 public:
  std::vector<Terrace::Weak<Terrace::GameObject>> missionWindows;
  std::vector<Terrace::Weak<Terrace::Image>> bulletsPosition;  // one per window, same order
  std::shared_ptr<Terrace::Sprite> activeBullet;
  std::shared_ptr<Terrace::Sprite> inactiveBullet;
  int32_t currentWindow = 0;

  void OnNextButtonClick();
  void OnPrevButtonClick();

 private:
  void Move(int step);
  void Show();
};
