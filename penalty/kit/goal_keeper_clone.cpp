/*
 * Measures the clone's distance along x to each point; a point that is gone keeps its last
 * distance.
 */
#include "penalty/kit/goal_keeper_clone.h"

#include <cmath>

#include "engine/core/transform.h"

void GoalKeeperClone::Measure() {
  const float x = transform().Position().x;
  if (auto* left = _pointLeft.Get()) nearDistanceLeft = std::abs(x - left->transform().Position().x);
  if (auto* right = _pointRight.Get()) nearDistanceRight = std::abs(x - right->transform().Position().x);
}
