/*
 * Runs one endless tween whose callback sets the rotation from a fixed starting pose, so repeated
 * swings can't add up to a drift.
 */
#include "penalty/props/flag.h"

#include "engine/anim/tweens.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"

void Flag::Start() {
  const Terrace::Quaternion rest = transform().LocalRotation();
  auto& tweens = Terrace::InstallTweens(player());
  wave_ = tweens
              .Custom(*this,
                      [this, rest](float k) {
                        // Multiplying on the right turns about the flag's own axis; k = 0.5 gives
                        // 90 degrees from rest.
                        transform().SetLocalRotation(rest * Terrace::Math::AngleAxis(kTurnDegrees * k, Terrace::Math::Up));
                      },
                      kTurnSeconds)
              .SetEase(Terrace::Ease::Linear)
              .SetLoops(-1, Terrace::LoopType::Yoyo);
}
