/*
 * Derives the offset from total time each frame instead of accumulating it, so rounding errors
 * don't build up; without a renderer or material nothing happens.
 */
#include "penalty/props/uv_scroll.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/render_component.h"

namespace {
Terrace::Material* SharedMaterial(const Terrace::Component& c) {
  auto* renderer = c.gameObject().GetComponent<Terrace::RenderComponent>();
  return renderer ? renderer->GetMaterial().get() : nullptr;
}
}  // namespace

float UVScroll::Offset(double seconds, float speed) {
  // In double: after hours of play a float product would lose the fraction.
  const double v = seconds * static_cast<double>(speed);
  // Infinity and NaN have no fraction to wrap.
  if (!std::isfinite(v)) return 0;
  const double wrapped = v - std::floor(v);
  // A tiny negative v such as -1e-20 has floor -1, and v + 1 rounds to exactly 1.
  return wrapped >= 1 ? 0.0f : static_cast<float>(wrapped);
}

void UVScroll::Start() {
  if (auto* m = SharedMaterial(*this)) m->SetTextureOffset("_MainTex", {0, 0});
}

void UVScroll::Update() {
  if (auto* m = SharedMaterial(*this)) {
    const double t = time().time;
    m->SetTextureOffset("_MainTex", {Offset(t, scrollSpeedX), Offset(t, scrollSpeedY)});
  }
}
