/*
 * Forwards UI calls to the three per-player registries, looking each one up through its Of and
 * holding nothing but the player reference. Registering here or with a registry directly therefore
 * has the same effect.
 */
#include "engine/ui/ui_system.h"

#include <memory>

#include "engine/core/player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_trigger_area.h"

namespace Terrace {

UiSystem::UiSystem(Player& player) : player_(player) {
  // In the order the frame hooks were always joined: triggers, overlay, input routing.
  UiTriggerAreas::Of(player_);
  UiCanvases::Of(player_);
  UiEventSystems::Of(player_);
}

UiSystem& UiSystem::Of(Player& player) {
  if (auto* s = player.services().Find<UiSystem>()) return *s;
  // The constructor runs before Provide stores the system, so a registry must not call
  // UiSystem::Of while it is being created: the lookup would fail and construct again.
  return player.services().Provide(std::make_shared<UiSystem>(player));
}

void UiSystem::BuildOverlay(UiDrawList& out) const { UiCanvases::Of(player_).BuildOverlay(out); }

std::vector<Canvas*> UiSystem::RootCanvases() const { return UiCanvases::Of(player_).RootCanvases(); }

EventSystem* UiSystem::CurrentEventSystem() const { return UiEventSystems::Of(player_).Current(); }

// An extra step beside the hooked one: areas still touching get another stay.
void UiSystem::StepTriggers() { UiTriggerAreas::Of(player_).Step(); }

void UiSystem::Add(Canvas& canvas) { UiCanvases::Of(player_).Add(canvas); }
void UiSystem::Remove(Canvas& canvas) { UiCanvases::Of(player_).Remove(canvas); }
void UiSystem::Add(EventSystem& system) { UiEventSystems::Of(player_).Add(system); }
void UiSystem::Remove(EventSystem& system) { UiEventSystems::Of(player_).Remove(system); }
void UiSystem::Add(UiTriggerArea& area) { UiTriggerAreas::Of(player_).Add(area); }
// Raises exit for the area's open contacts before returning, so handlers may run inside this call.
void UiSystem::Remove(UiTriggerArea& area) { UiTriggerAreas::Of(player_).Remove(area); }

}  // namespace Terrace
