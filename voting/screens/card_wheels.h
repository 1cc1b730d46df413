// The card wheels: `Carousel` turns the voting wheel under vertical drags, coasts after a
// throw and snaps to the 30-degree grid (one card every 30 degrees), telling the highlight
// frame when to hide and show its vote button; `AllResultCarousel` is the results wheel,
// which coasts without snapping and can be locked. The recycling triggers behind the
// wheels tell the screens which card passed; the model arithmetic is the screens'. Scene
// components, reached through the scene's record (voting_parts.h); they own only their tweens.
#pragma once

#include "engine/anim/tween.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/single_instance.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/ui_trigger_area.h"
#include "voting/screens/voting_parts.h"

namespace MotmSubmodule {

class MatchCardView;
class PlayerCarouselCardView;

// What the two wheels share: the wheel's angle and the drag bookkeeping.
class CardWheelBase : public Terrace::Component,
                      public Terrace::PointerDownHandler,
                      public Terrace::BeginDragHandler,
                      public Terrace::DragHandler,
                      public Terrace::EndDragHandler {
 public:
  // Pixels of one drag step that count at most, and the degrees one pixel turns.
  static constexpr float kMaxStepPixels = 60;
  static constexpr float kPixelsPerDegree = 10;
  static constexpr float kMaxThrow = 30;

  Terrace::Event<> DragComplete;  // kept for scripts; not raised
  Terrace::Weak<Terrace::GameObject> wheel;
  Terrace::Weak<Terrace::GameObject> highlightCard;  // for the scene; the wheel does not use it
  Terrace::Weak<Terrace::GameObject> playerCard;     // likewise
  bool SpinningClockwise = false;  // the angle last decreased
  float startPointerY = 0, endPointerY = 0;
  float startDragTime = 0, endDragTime = 0;
  int pointerID = 0;
  float dragVelocity = 0;
  bool isDraggingUp = false;
  Terrace::Tween rotationTween;
  Terrace::Tween autoRotateAdjustTween;

  // The wheel's angle about its own axis, 0 to 360.
  float CurrentRotation() const;
  // +0.5 degrees over 0.5 s, counter-clockwise.
  void AutoRotate();
  // Angle 0 at once.
  void Reset();
  // A drag has begun since the last Reset().
  bool Dragged() const { return dragged_; }
  virtual void FinishDrag(float velocity) = 0;

  void OnPointerDown(Terrace::PointerEventData& data) override;
  void OnBeginDrag(Terrace::PointerEventData& data) override;
  void OnDrag(Terrace::PointerEventData& data) override;
  void OnEndDrag(Terrace::PointerEventData& data) override;

 protected:
  virtual bool IgnoresDrags() const { return false; }
  virtual void OnDragBegan() {}
  void SetAngle(float degrees);
  // Turns from the current angle by `by` degrees (either way, literally) over `seconds`.
  Terrace::Tween TurnBy(float by, float seconds, Terrace::Ease ease);

 private:
  bool dragged_ = false;
};

class Carousel final : public CardWheelBase, public Terrace::SingleInstance<Carousel> {
 public:
  VotingParts parts;  // the scene's record, handed over by its builder
  static constexpr float kGridDegrees = 30;
  // How far from exactly half a step the wheel still counts as half way (degrees).
  static constexpr float kHalfwayTolerance = 1e-3f;
  Terrace::Weak<Terrace::GameObject> votingScreen;  // for the scene; the wheel does not use it

  using Terrace::SingleInstance<Carousel>::Instance;
  void FinishDrag(float velocity) override;

 protected:
  void OnDragBegan() override;

 private:
  void Snap();
};

class AllResultCarousel final : public CardWheelBase, public Terrace::SingleInstance<AllResultCarousel> {
 public:
  bool IsFixedRotation = false;  // a locked wheel ignores drags

  using Terrace::SingleInstance<AllResultCarousel>::Instance;
  void FinishDrag(float velocity) override;
  // Angle at once, also on a locked wheel.
  void RotateCarouselToAngle(float angle);

 protected:
  bool IgnoresDrags() const override { return IsFixedRotation; }
  void Start() override;
};

// The area behind the voting wheel: a card that enters is loaded; a card that leaves after
// the wheel changed direction is loaded again the new way.
class LoadPlayerCarouselCardDataTrigger final : public Terrace::Component, public Terrace::UiTriggerHandler {
 public:
  VotingParts parts;  // the scene's record, handed over by its builder
  Terrace::Event<PlayerCarouselCardView&> LoadDataTrigger;
  bool spinningState = false;

  void OnUiTriggerEnter(Terrace::UiTriggerArea& other) override;
  void OnUiTriggerExit(Terrace::UiTriggerArea& other) override;
};

// The same behind the results wheel, for match cards.
class MatchCardDataTrigger final : public Terrace::Component, public Terrace::UiTriggerHandler {
 public:
  VotingParts parts;  // the scene's record, handed over by its builder
  Terrace::Event<MatchCardView&> LoadDataTrigger;
  bool spinningState = false;

  void OnUiTriggerEnter(Terrace::UiTriggerArea& other) override;
  void OnUiTriggerExit(Terrace::UiTriggerArea& other) override;
};

}  // namespace MotmSubmodule
