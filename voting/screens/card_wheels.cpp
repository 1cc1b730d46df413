/*
 * Turns two card wheels under vertical drags and raises an event when a card crosses the area
 * behind a wheel. Drag steps set the angle directly, the release becomes a velocity, and each
 * wheel's FinishDrag turns that into a coast; the voting wheel snaps to its grid once the coast
 * completes. Drags and tweens both go through SetAngle, so the angle itself is kept only in the
 * wheel object's rotation. The triggers read SpinningClockwise, which drags and snaps set.
 */
#include "voting/screens/card_wheels.h"

#include <algorithm>
#include <cmath>

#include "common/documents/voting/voting_document.h"
#include "engine/anim/tweens.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "voting/screens/match_cards.h"
#include "voting/screens/player_cards.h"
#include "voting/screens/wheel_angle.h"

namespace MotmSubmodule {

using namespace Terrace;

namespace {

float Normalized(float degrees) { return NormalizedWheelAngle(degrees); }

}  // namespace

float CardWheelBase::CurrentRotation() const { return WheelRotation(wheel.Get()); }

void CardWheelBase::SetAngle(float degrees) {
  if (GameObject* w = wheel.Get()) w->transform().SetLocalEulerAngles({0, 0, Normalized(degrees)});
}

// Each step is worked out from the angle at the call, so a running turn overwrites other changes
// to the angle. That is why a new drag kills both tweens first.
Tween CardWheelBase::TurnBy(float by, float seconds, Ease ease) {
  const float from = CurrentRotation();
  return InstallTweens(player())
      .Custom(*this, [this, from, by](float k) { SetAngle(from + by * k); }, seconds)
      .SetEase(ease);
}

void CardWheelBase::AutoRotate() {
  rotationTween = TurnBy(0.5f, 0.5f, kDefaultEase);
  SpinningClockwise = false;
}

void CardWheelBase::Reset() {
  SetAngle(0);
  dragged_ = false;
}

void CardWheelBase::OnPointerDown(PointerEventData&) {
  if (IgnoresDrags()) return;
  autoRotateAdjustTween.Kill();
}

void CardWheelBase::OnBeginDrag(PointerEventData& data) {
  if (IgnoresDrags()) return;
  dragged_ = true;
  OnDragBegan();
  rotationTween.Kill();
  autoRotateAdjustTween.Kill();
  pointerID = data.pointerId;
  startPointerY = data.position.y;
  startDragTime = static_cast<float>(player().time().realtimeSinceStartup);
}

void CardWheelBase::OnDrag(PointerEventData& data) {
  if (IgnoresDrags() || data.delta.y == 0) return;
  // Sideways movement adds to the length, but the vertical sign alone picks the direction: 3
  // across and 4 up give length 5 and turn the wheel by -0.5 degrees.
  const float s = std::min(std::hypot(data.delta.x, data.delta.y), kMaxStepPixels);
  const bool up = data.delta.y > 0;
  SetAngle(CurrentRotation() + (up ? -s : s) / kPixelsPerDegree);
  isDraggingUp = SpinningClockwise = up;
}

void CardWheelBase::OnEndDrag(PointerEventData& data) {
  if (IgnoresDrags()) return;
  endPointerY = data.position.y;
  endDragTime = static_cast<float>(player().time().realtimeSinceStartup);
  // The floor prevents a division by zero. 600 pixels up in 0.25 s give 600 / 75 = 8, passed on as
  // -8 because dragging up lowers the angle.
  const float seconds = std::max(endDragTime - startDragTime, 1e-3f);
  const float v = std::clamp((endPointerY - startPointerY) / (seconds * 300.0f), -kMaxThrow, kMaxThrow);
  dragVelocity = v;
  FinishDrag(-v);
}

// ---- The voting wheel -----------------------------------------------------------------

void Carousel::OnDragBegan() {
  if (PlayerHighlightCard* frame = parts.highlight.Get()) {
    frame->VoteButtonSetActive(false);
    frame->SpinningStart();
  }
}

void Carousel::FinishDrag(float velocity) {
  // A weak release still runs a turn of 0 degrees, because Snap hangs on that tween's completion.
  // A velocity of -8 turns -16 degrees; the limit of 30 turns 120.
  if (std::abs(velocity) < 1) velocity = 0;
  const bool fast = std::abs(velocity) > 27;
  rotationTween = TurnBy(velocity * (fast ? 4.0f : 2.0f), fast ? 0.75f : 0.25f, Ease::OutCubic);
  rotationTween.OnComplete([this] { Snap(); });
}

void Carousel::Snap() {
  const float angle = CurrentRotation();
  const float r = std::fmod(angle, kGridDegrees);
  // Exactly half way the wheel stays where it is and the frame is not told. The angle
  // reads back from the rotation with a little float noise (15 comes back as 15.000001),
  // so half way is anything within a hair of it.
  if (std::abs(r - kGridDegrees / 2) <= kHalfwayTolerance) return;
  float by;
  // From 50 degrees r is 20, so the wheel goes on by 10 to 60; from 40 r is 10 and it goes back to
  // 30.
  if (r > kGridDegrees / 2) {
    SpinningClockwise = false;
    by = kGridDegrees - r;
  } else {
    SpinningClockwise = true;
    by = -r;
  }
  // The last step lands on the grid exactly, whatever the eased steps before it read.
  const float target = std::round((angle + by) / kGridDegrees) * kGridDegrees;
  autoRotateAdjustTween =
      InstallTweens(player())
          .Custom(*this, [this, angle, by, target](float k) { SetAngle(k >= 1 ? target : angle + by * k); }, 0.25f)
          .SetEase(kDefaultEase);
  // The frame is told as the snap starts, not when its 0.25 s are over.
  if (PlayerHighlightCard* frame = parts.highlight.Get()) {
    frame->SpinningStop();
    frame->VoteButtonSetActive(true);
  }
}

// ---- The results wheel ----------------------------------------------------------------

void AllResultCarousel::Start() {
  if (Config* config = Config::Instance()) {
    Keep(config->ConfigReady.Subscribe([this] {
      GameObject* w = wheel.Get();
      if (!w || !Config::Instance()) return;
      Vector3 p = w->transform().LocalPosition();
      w->transform().SetLocalPosition({p.x, Config::Instance()->Model().motm.allResultPositionY, 0});
    }));
  }
}

void AllResultCarousel::FinishDrag(float velocity) {
  // The weakest throw that coasts, 0.3, turns 1.5 degrees; the strongest, 30, turns 150.
  if (std::abs(velocity) < 0.3f) return;
  rotationTween = TurnBy(velocity * 5.0f, 1.0f, Ease::OutCubic);
}

void AllResultCarousel::RotateCarouselToAngle(float angle) { SetAngle(angle); }

// ---- Recycling triggers -----------------------------------------------------------------

namespace {

template <class View, class Trigger>
void Entered(Trigger& trigger, const CardWheelBase* wheel, UiTriggerArea& other) {
  View* card = other.gameObject().template GetComponent<View>();
  if (!card) return;
  trigger.spinningState = wheel && wheel->SpinningClockwise;
  trigger.LoadDataTrigger.Raise(*card);
}

template <class View, class Trigger>
void Left(Trigger& trigger, const CardWheelBase* wheel, UiTriggerArea& other) {
  View* card = other.gameObject().template GetComponent<View>();
  if (!card) return;
  // The direction is kept per trigger, not per card, so an exit is compared with the latest entry.
  // A missing wheel counts as not clockwise.
  if ((wheel && wheel->SpinningClockwise) != trigger.spinningState) trigger.LoadDataTrigger.Raise(*card);
}

}  // namespace

void LoadPlayerCarouselCardDataTrigger::OnUiTriggerEnter(UiTriggerArea& other) {
  Entered<PlayerCarouselCardView>(*this, parts.wheel.Get(), other);
}
void LoadPlayerCarouselCardDataTrigger::OnUiTriggerExit(UiTriggerArea& other) {
  Left<PlayerCarouselCardView>(*this, parts.wheel.Get(), other);
}

void MatchCardDataTrigger::OnUiTriggerEnter(UiTriggerArea& other) {
  Entered<MatchCardView>(*this, parts.resultsWheel.Get(), other);
}
void MatchCardDataTrigger::OnUiTriggerExit(UiTriggerArea& other) {
  Left<MatchCardView>(*this, parts.resultsWheel.Get(), other);
}

}  // namespace MotmSubmodule
