// Scene-wide look of the 3D draws: the ambient light of the Lit shader and the fog that
// every built-in mesh shader blends in by distance from the camera (the 2D overlay and UI
// are never fogged). Plain values held by the renderer (Renderer::settings), reached from
// a scene through SceneRenderSettings(player) (render_service.h); a new renderer starts
// from these defaults. A material with the integer property "_Fog" set to 0 is not fogged
// (a sky drawn far away).
#pragma once

#include "engine/core/math.h"

namespace Terrace {

// How the fog thickens with the distance d (metres from the camera's position):
// Linear: fully fogged from fogEndDistance, clear up to fogStartDistance;
// Exponential: clear part exp(-density·d); ExponentialSquared: exp(-(density·d)²).
enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

struct RenderSettings {
  Vector4 ambientLight{0.35f, 0.35f, 0.38f, 1};

  bool fog = false;
  Vector4 fogColor{0.5f, 0.5f, 0.5f, 1};  // straight RGB 0..1; alpha is not used
  FogMode fogMode = FogMode::ExponentialSquared;
  float fogStartDistance = 0;    // metres, Linear only
  float fogEndDistance = 300;    // metres, Linear only; at or below the start the fog is a step at the end
  float fogDensity = 0.01f;      // 1/metres, the exponential modes only
};

}  // namespace Terrace
