// Turns its object towards a target after every frame: smoothly (a spherical step of
// frame time × damping towards the look rotation) or at once. The penalty game's main
// camera carries one; CameraManager sets and clears the target. Owns nothing.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"

class SmoothLookAt : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::GameObject> target;  // none: the object keeps its rotation
  float damping = 6;                          // 1/s
  bool smooth = true;

 protected:
  void Awake() override { _myTransform = &transform(); }
  void LateUpdate() override;

 private:
  Terrace::Transform* _myTransform = nullptr;  // its own transform, lives as long as it
};
