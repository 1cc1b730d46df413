// Per-player bookkeeping of the UI: the enabled root canvases (for drawing and hit tests),
// the current event system and the 2D trigger areas, whose contacts it updates after each
// fixed step. It hands the canvases' draw lists to the renderer: whenever the player has a
// UiOverlay service (engine/render), each root canvas submits its freshly built list there
// from the overlay's beforeRender, with its sort order. Created on first use by
// UiSystem::Of and kept in the player's services; it owns no scene objects.
#pragma once

#include <vector>

#include "engine/core/event.h"
#include "engine/core/handle.h"

namespace Terrace {

class Canvas;
class EventSystem;
class Player;
class UiDrawList;
class UiOverlay;
class UiTriggerArea;

class UiSystem {
 public:
  explicit UiSystem(Player& player);
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  // The player's UI system, created and hooked into the frame on first use.
  static UiSystem& Of(Player& player);

  // Root canvases (no canvas above them) in drawing order: sort order, then the order in
  // which they were enabled. The last one is drawn on top.
  std::vector<Canvas*> RootCanvases() const;
  // The first enabled event system, or nullptr.
  EventSystem* CurrentEventSystem() const;

  // Every root canvas's tree in drawing order into one list (cleared first); for
  // renderers without a UiOverlay and for tests.
  void BuildOverlay(UiDrawList& out) const;

  // Trigger contacts: called after every fixed step (FramePhase::AfterFixedStep).
  void StepTriggers();

  // Registration by the components themselves (OnEnable / OnDisable).
  void Add(Canvas& canvas);
  void Remove(Canvas& canvas);
  void Add(EventSystem& system);
  void Remove(EventSystem& system);
  void Add(UiTriggerArea& area);
  void Remove(UiTriggerArea& area);

 private:
  struct Contact {
    Weak<UiTriggerArea> a, b;
    bool touching = true;
  };

  // Links to the player's UiOverlay once there is one (checked every frame, as the
  // renderer may be installed after the first canvas).
  void LinkOverlay();
  void SubmitToOverlay();

  Player& player_;
  Subscription fixedStepHook_;
  Subscription frameStartHook_;
  Subscription afterInputHook_;
  UiOverlay* linkedOverlay_ = nullptr;
  Subscription overlayHook_;
  // Raw pointers are safe here: every component removes itself when disabled, and a
  // component is always disabled before it is destroyed.
  std::vector<Canvas*> canvases_;
  std::vector<EventSystem*> eventSystems_;
  std::vector<UiTriggerArea*> areas_;
  std::vector<Contact> contacts_;
};

}  // namespace Terrace
