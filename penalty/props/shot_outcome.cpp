#include "penalty/props/shot_outcome.h"

#include <cmath>

#include "engine/core/collision.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/ui/text.h"
#include "penalty/kit/goal_determine.h"
#include "penalty/kit/goal_keeper.h"
#include "penalty/kit/shoot.h"
#include "penalty/kit/wall_collission.h"

namespace Penalty {

const char* ShotEndingCaption(ShotEnding ending) {
  switch (ending) {
    case ShotEnding::Goal: return "";
    case ShotEnding::Saved: return "¡PARADA!";
    case ShotEnding::Post: return "¡AL PALO!";
    case ShotEnding::Blocked: return "BLOQUEADO";
    case ShotEnding::Wide: return "FUERA";
  }
  return "";
}

void ShotOutcome::Start() {
  if (auto* n = net.Get()) netScale_ = n->transform().LocalScale();
  shoot_ = Shoot::EventShoot().Subscribe([this] {
    keeperTouched_ = postTouched_ = defenderTouched_ = false;
    Clear();
  });
  contact_ = Shoot::EventOnCollisionEnter().Subscribe([this](const Terrace::Collision& c) {
    if (c.gameObject && c.gameObject->CompareTag("Obstacle")) postTouched_ = true;
  });
  keeper_ = GoalKeeper::EventBallHitGK().Subscribe([this] { keeperTouched_ = true; });
  wall_ = WallCollission::EventBallHit().Subscribe([this] { defenderTouched_ = true; });
  verdict_ = GoalDetermine::EventFinishShoot().Subscribe([this](bool isGoal, Area area) { OnVerdict(isGoal, area); });
}

void ShotOutcome::OnDestroy() {
  shoot_.Cancel();
  contact_.Cancel();
  keeper_.Cancel();
  wall_.Cancel();
  verdict_.Cancel();
}

void ShotOutcome::OnDisable() { Clear(); }

void ShotOutcome::Clear() {
  captionLeft_ = 0;
  if (Terrace::Text* text = caption.Get()) text->text.clear();
  if (rippleLeft_ > 0)
    if (auto* n = net.Get()) n->transform().SetLocalScale(netScale_);
  rippleLeft_ = 0;
}

void ShotOutcome::OnVerdict(bool isGoal, Area) {
  // What touched the ball last decides little; what touched it at all is the story: a
  // save beats a post (the keeper pushed it there), a post beats the wide ball it became.
  last_ = isGoal              ? ShotEnding::Goal
          : keeperTouched_   ? ShotEnding::Saved
          : defenderTouched_ ? ShotEnding::Blocked
          : postTouched_     ? ShotEnding::Post
                              : ShotEnding::Wide;
  if (isGoal) {
    rippleLeft_ = rippleFor;
    return;
  }
  // Only while the game shows: a miss that ends the game has the game-over card instead.
  if (!IsActiveAndEnabled()) return;
  if (Terrace::Text* text = caption.Get()) {
    text->text = ShotEndingCaption(last_);
    captionLeft_ = showFor;
  }
}

void ShotOutcome::Update() {
  const float dt = time().deltaTime;
  if (captionLeft_ > 0) {
    captionLeft_ -= dt;
    if (captionLeft_ <= 0)
      if (Terrace::Text* text = caption.Get()) text->text.clear();
  }
  if (rippleLeft_ > 0) {
    rippleLeft_ = std::max(0.0f, rippleLeft_ - dt);
    // The net bellows back and shivers, dying away.
    const float t = rippleFor - rippleLeft_;
    const float fade = rippleLeft_ / rippleFor;
    const float swell = 1 + 0.10f * fade * std::sin(t * 26.0f) + 0.06f * fade;
    if (auto* n = net.Get()) n->transform().SetLocalScale({netScale_.x, netScale_.y, netScale_.z * swell});
  }
}

}  // namespace Penalty
