/*
 * Translates a material's integer properties into a RenderState, using defaults for missing or
 * out-of-range values.
 */
#include "engine/render/render_state.h"

namespace Terrace {

namespace {
// Replaces rather than clamps: a "_StencilRef" of 300 becomes 0, not 255. It also keeps the enum
// casts below within their named values.
int InRange(int value, int lo, int hi, int fallback) { return value >= lo && value <= hi ? value : fallback; }
}  // namespace

RenderState ResolveRenderState(const Material& m) {
  RenderState s;
  // Either sign is enough: an Opaque material with renderQueue 3000 still blends and by default
  // writes no depth. An explicit "_ZWrite" of 1 overrides only the depth part.
  const bool transparent = m.renderMode == RenderMode::Transparent || m.IsTransparent();
  s.stencilCompare = static_cast<CompareFunction>(InRange(m.GetInt("_StencilComp", 0), 0, 8, 0));
  s.stencilRef = InRange(m.GetInt("_StencilRef", 0), 0, 255, 0);
  s.stencilReadMask = static_cast<uint8_t>(InRange(m.GetInt("_StencilReadMask", 255), 0, 255, 255));
  s.stencilWriteMask = static_cast<uint8_t>(InRange(m.GetInt("_StencilWriteMask", 255), 0, 255, 255));
  s.stencilPass = static_cast<StencilOp>(InRange(m.GetInt("_StencilPass", 0), 0, 7, 0));
  s.cull = static_cast<CullMode>(InRange(m.GetInt("_CullMode", 2), 0, 2, 2));
  s.colorMask = static_cast<uint8_t>(InRange(m.GetInt("_ColorMask", 15), 0, 15, 15));
  s.depthWrite = InRange(m.GetInt("_ZWrite", transparent ? 0 : 1), 0, 1, transparent ? 0 : 1) == 1;
  s.depthTest = static_cast<CompareFunction>(InRange(m.GetInt("_ZTest", 4), 0, 8, 4));
  s.blend = transparent ? BlendMode::Alpha : BlendMode::Off;
  return s;
}

}  // namespace Terrace
