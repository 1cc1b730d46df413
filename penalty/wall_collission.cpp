/*
 * Plays a thud on contact with a ball, ignoring contacts without an object or the tag "Ball".
 */
#include "penalty/wall_collission.h"

#include "engine/core/game_object.h"
#include "penalty/sound_manager.h"

void WallCollission::OnCollisionEnter(const Terrace::Collision& collision) {
  if (!collision.gameObject || !collision.gameObject->CompareTag("Ball")) return;
  if (auto* sounds = Penalty::SoundManager::share()) sounds->playSoundSFX(Penalty::Sounds::Ball_Hit_Player_Wall);
}
