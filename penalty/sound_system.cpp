/*
 * Turns the kit's shot events into effect requests to the shared sound manager, from Start until
 * OnDestroy cancels the subscriptions. The strike clears two flags that the ball's contacts then
 * set, so repeats stay quiet until the next strike. Only the verdict depends on the tutorial
 * state, read from the shooter at that moment.
 */
#include "penalty/sound_system.h"

#include "penalty/kit/goal_determine.h"
#include "penalty/kit/goal_keeper.h"
#include "penalty/kit/shoot.h"
#include "penalty/kit/wall_collission.h"
#include "penalty/sound_manager.h"

namespace Penalty {

namespace {
void Play(Sounds sound) {
  // With no manager alive the request is dropped.
  if (auto* s = SoundManager::share()) s->playSoundSFX(sound);
}
}  // namespace

bool SoundSystem::InTutorial() const {
  const Shoot* shooter = game.kit.shooter.Get();
  // A missing shooter counts as not in the tutorial, so the crowd still reacts.
  return shooter && shooter->IsInTutorial();
}

void SoundSystem::Start() {
  shoot_ = Shoot::EventShoot().Subscribe([this] { OnShoot(); });
  hitGK_ = GoalKeeper::EventBallHitGK().Subscribe([this] { OnBallHitGK(); });
  verdict_ = GoalDetermine::EventFinishShoot().Subscribe([this](bool isGoal, Area area) { OnGoal(isGoal, area); });
  contact_ = Shoot::EventOnCollisionEnter().Subscribe([this](const Terrace::Collision& c) { OnBallContact(c); });
  wall_ = WallCollission::EventBallHit().Subscribe([] { Play(Sounds::Ball_Hit_Player_Wall); });
}

void SoundSystem::OnDestroy() {
  // Four of the handlers capture this, so they must not outlive the component.
  shoot_.Cancel();
  hitGK_.Cancel();
  verdict_.Cancel();
  contact_.Cancel();
  wall_.Cancel();
}

void SoundSystem::OnShoot() {
  // Post, post, net after one strike gives one bar and one net sound.
  barHeard_ = netHeard_ = false;
  Play(Sounds::Shoot);
}

void SoundSystem::OnBallContact(const Terrace::Collision& collision) {
  const Terrace::GameObject* other = collision.gameObject;
  if (!other) return;
  if (other->CompareTag("Obstacle") && !barHeard_) {
    barHeard_ = true;
    Play(Sounds::Ball_Hit_Bar);
  } else if (other->CompareTag("Net") && !netHeard_) {
    netHeard_ = true;
    Play(Sounds::Ball_Hit_Net);
  }
}

void SoundSystem::OnBallHitGK() { Play(Sounds::GoalKeeper_Catch); }

void SoundSystem::OnGoal(bool isGoal, Area area) {
  if (isGoal) {
    // A corner goal requests Ball_Hit_Goal_Extra, then Crowd_Goal outside the tutorial; a tutorial
    // miss requests nothing.
    Play(IsCornerArea(area) ? Sounds::Ball_Hit_Goal_Extra : Sounds::Ball_Hit_Goal);
    if (!InTutorial()) Play(Sounds::Crowd_Goal);
  } else if (!InTutorial()) {
    Play(Sounds::Crowd_Out);
  }
}

}  // namespace Penalty
