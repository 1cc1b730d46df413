// A directional light: shines along its object's forward with a colour and an intensity.
// The Lit shader uses the first active light of the scene plus the renderer's ambient
// colour (RenderSettings). A component.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/render_settings.h"

namespace Terrace {

class Light final : public Component {
 public:
  Vector4 color{1, 1, 1, 1};
  float intensity = 1;
};

}  // namespace Terrace
