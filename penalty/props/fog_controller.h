// FogController: the scene's fog as authored. SetFog (also run when it starts) writes
// isFogActive, fogColor, fogMode and the linear distances into the renderer's scene
// settings (engine/render/render_settings.h); the density of the exponential modes is
// left as the renderer has it. A component; without a renderer it logs once and waits.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/render_settings.h"

class FogController final : public Terrace::Component {
 public:
  bool isFogActive = false;
  Terrace::Vector4 fogColor{0.5f, 0.5f, 0.5f, 1};
  Terrace::FogMode fogMode = Terrace::FogMode::ExponentialSquared;
  float fogStartDistance = 0;    // metres
  float fogEndDistance = 300;    // metres

  void SetFog();

 protected:
  void Start() override { SetFog(); }

 private:
  bool warned_ = false;
};
