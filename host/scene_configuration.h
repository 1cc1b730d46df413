// One record of the start scene's dispatch table: which scene_id opens which build
// index, and after how long. The remaining delay lives in the record and is never
// reset, so a record whose delay has run out loads at once when dispatched again.
#pragma once

namespace Terrace {

class Player;

struct SceneConfiguration {
  int scene_id = 0;
  int scene_index = 0;
  bool CheckCameraPermission = false;
  float time = 0.5f;  // seconds left before the load

  // One dispatch step: counts the delay down by the last frame, then requests the load
  // (again each step until the scene has changed).
  void DispatchSceneTo(Player& player);
};

}  // namespace Terrace
