/*
 * Each goal verdict starts a countdown and may light a corner zone; the per-frame update then
 * scales the marker until the countdown runs out and switches both off.
 */
#include "penalty/props/scoring_zone_flash.h"

#include <cmath>

#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "penalty/kit/goal_determine.h"

namespace Penalty {

void ScoringZoneFlash::Start() {
  verdict_ = GoalDetermine::EventFinishShoot().Subscribe([this](bool isGoal, Area area) { OnVerdict(isGoal, area); });
}

// The handler captures this, so its subscription must end with the component.
void ScoringZoneFlash::OnDestroy() { verdict_.Cancel(); }

void ScoringZoneFlash::OnVerdict(bool isGoal, Area area) {
  if (!isGoal) return;
  // Set before the zone is chosen, so a goal outside the corners still times the marker's pulse.
  left_ = showFor;
  Terrace::GameObject* zone = area == Area::CornerLeft    ? cornerLeft.Get()
                              : area == Area::CornerRight ? cornerRight.Get()
                                                          : nullptr;
  // Only a zone found off goes into lit_, the one switched off at the end.
  if (zone && !zone->ActiveSelf()) {
    zone->SetActive(true);
    lit_ = zone;
  }
}

void ScoringZoneFlash::Update() {
  if (left_ <= 0) return;
  left_ -= time().deltaTime;
  // The marker swells in and beats while it shows.
  if (Terrace::GameObject* marker = icon.Get(); marker && marker->ActiveSelf()) {
    const float shown = showFor - left_;
    const float grow = std::min(1.0f, shown / 0.15f);
    // Swings between 0.88 and 1.12: at pulseSize 0.6 the grown marker spans 0.528 to 0.672.
    const float beat = 1 + 0.12f * std::sin(shown * 14.0f);
    marker->transform().SetLocalScale(Terrace::Vector3{1, 1, 1} * (pulseSize * grow * beat));
  }
  if (left_ > 0) return;
  if (Terrace::GameObject* zone = lit_.Get()) zone->SetActive(false);
  lit_.Reset();
  if (Terrace::GameObject* marker = icon.Get()) marker->SetActive(false);
}

}  // namespace Penalty
