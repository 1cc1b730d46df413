// Per-player bookkeeping of the UI, in one place: the enabled root canvases (for drawing and
// hit tests), the current event system and the 2D trigger areas, whose contacts are updated
// after each fixed step. Each part keeps its own registry in its unit (UiCanvases,
// UiEventSystems, UiTriggerAreas), so that the parts never include this system; it sits
// above them and reads and steps them. Created on first use by UiSystem::Of and kept in the
// player's services, it brings the three registries (and their frame hooks) up with it;
// it owns no scene objects.
#pragma once

#include <vector>

namespace Terrace {

class Canvas;
class EventSystem;
class Player;
class UiDrawList;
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

  // The trigger contacts' step, which UiTriggerAreas runs after every fixed step
  // (FramePhase::AfterFixedStep).
  void StepTriggers();

  // Registration in the parts' own registries (the parts add themselves there on
  // OnEnable and leave on OnDisable).
  void Add(Canvas& canvas);
  void Remove(Canvas& canvas);
  void Add(EventSystem& system);
  void Remove(EventSystem& system);
  void Add(UiTriggerArea& area);
  void Remove(UiTriggerArea& area);

 private:
  Player& player_;
};

}  // namespace Terrace
