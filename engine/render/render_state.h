// The fixed-function state a material asks for, read from its integer properties:
//   _StencilComp  0 off (default), 1 never, 2 less, 3 equal, 4 less-equal, 5 greater,
//                 6 not-equal, 7 greater-equal, 8 always (reference compared with buffer)
//   _StencilRef 0..255 (0), _StencilReadMask / _StencilWriteMask (255),
//   _StencilPass  0 keep (default), 1 zero, 2 replace, 3 incr-sat, 4 decr-sat, 5 invert,
//                 6 incr-wrap, 7 decr-wrap — applied where stencil and depth pass
//   _CullMode     0 none, 1 front, 2 back (default)
//   _ColorMask    bits R=8 G=4 B=2 A=1, 15 all (default), 0 none
//   _ZWrite       1 on (default for opaque), 0 off (default for transparent)
//   _ZTest        comparison as _StencilComp, 4 less-equal (default), 0 off
// Values outside these ranges fall back to the default. Backend independent.
#pragma once

#include <cstdint>

#include "engine/render/material.h"

namespace Terrace {

enum class CompareFunction { Disabled = 0, Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class StencilOp { Keep = 0, Zero, Replace, IncrementSaturate, DecrementSaturate, Invert, IncrementWrap, DecrementWrap };
enum class CullMode { None = 0, Front, Back };
enum class BlendMode { Off, Alpha };

struct RenderState {
  CompareFunction stencilCompare = CompareFunction::Disabled;
  int stencilRef = 0;
  uint8_t stencilReadMask = 255;
  uint8_t stencilWriteMask = 255;
  StencilOp stencilPass = StencilOp::Keep;
  CullMode cull = CullMode::Back;
  uint8_t colorMask = 15;
  bool depthWrite = true;
  CompareFunction depthTest = CompareFunction::LessEqual;
  BlendMode blend = BlendMode::Off;
  bool operator==(const RenderState&) const = default;
};

RenderState ResolveRenderState(const Material& material);

}  // namespace Terrace
