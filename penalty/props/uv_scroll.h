// UVScroll: a texture that slides across its surface (a scrolling advertising board).
// When it starts the main texture offset of the shared material (the first material of
// the renderer on this object, so every object sharing it scrolls together) is (0, 0);
// each frame it is (t·scrollSpeedX, t·scrollSpeedY) wrapped into [0, 1), t being the
// scaled time since the player started, in seconds. A component.
#pragma once

#include "engine/core/component.h"

class UVScroll final : public Terrace::Component {
 public:
  float scrollSpeedX = 0.1f;  // texture widths per second
  float scrollSpeedY = 0.1f;  // texture heights per second

  // The offset for a time and a speed: t·speed wrapped into [0, 1).
  static float Offset(double seconds, float speed);

 protected:
  void Start() override;
  void Update() override;
};
