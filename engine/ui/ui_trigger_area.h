// A 2D trigger area in UI space: a rectangle (its RectTransform's, or a size and offset of
// its own) that reports enter, stay (each fixed step) and exit against other trigger areas,
// following every rotation and scale of the UI hierarchy. The card wheels use one behind
// the wheel and one on each card. Components on the same object receive the callbacks
// through UiTriggerHandler; others can subscribe to the events.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace Terrace {

class Player;
class UiTriggerArea;

class UiTriggerHandler {
 public:
  virtual ~UiTriggerHandler() = default;
  virtual void OnUiTriggerEnter(UiTriggerArea& /*other*/) {}
  virtual void OnUiTriggerStay(UiTriggerArea& /*other*/) {}
  virtual void OnUiTriggerExit(UiTriggerArea& /*other*/) {}
};

class UiTriggerArea final : public Component {
 public:
  Vector2 size{0, 0};    // local units; zero uses the rectangle's size
  Vector2 offset{0, 0};  // of the area's centre from the rectangle's centre, local units

  Event<UiTriggerArea&> TriggerEnter;
  Event<UiTriggerArea&> TriggerStay;
  Event<UiTriggerArea&> TriggerExit;

  // Corners in screen pixels, in order around the area.
  void ScreenQuad(Vector2 (&corners)[4]) const;
  bool Overlaps(const UiTriggerArea& other) const;

  enum class Phase { Enter, Stay, Exit };
  // Raises the event and calls the handlers on this object (the UI system calls it).
  void Notify(Phase phase, UiTriggerArea& other);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // The indices of this object's components that are trigger handlers, found again when
  // the object's components change (a cast per component then, not per contact and step).
  void FindHandlers();
  struct Handler {
    size_t index;  // in the object's components
    Component* component;
    UiTriggerHandler* handler;
  };
  std::vector<Handler> handlers_;
  uint32_t handlersVersion_ = 0;
  bool handlersFound_ = false;
};

// The player's enabled trigger areas and the contacts between them, updated after each
// fixed step. Created on first use by UiTriggerAreas::Of and kept in the player's
// services; an area adds itself while enabled, and UiSystem reaches the same one.
class UiTriggerAreas {
 public:
  explicit UiTriggerAreas(Player& player);
  UiTriggerAreas(const UiTriggerAreas&) = delete;
  UiTriggerAreas& operator=(const UiTriggerAreas&) = delete;

  static UiTriggerAreas& Of(Player& player);

  void Add(UiTriggerArea& area);
  // Ends the area's contacts (exit on both sides) while both still exist.
  void Remove(UiTriggerArea& area);
  // Enter, stay and exit for this fixed step.
  void Step();

 private:
  struct Contact {
    Weak<UiTriggerArea> a, b;
    bool touching = true;
  };

  struct Call {
    UiTriggerArea::Phase phase;
    Weak<UiTriggerArea> a, b;
  };
  struct Quad {
    Vector2 corners[4];
    Vector2 min, max;
  };

  Subscription fixedStepHook_;
  std::vector<UiTriggerArea*> areas_;
  std::vector<Contact> contacts_;
  // Step's storage, kept between steps (taken out while a step runs its callbacks).
  std::vector<Call> calls_;
  std::vector<Quad> quads_;
};

}  // namespace Terrace
