/*
 * Raises the shared ball-hit event when the object entering contact carries the "Ball" tag.
 */
#include "penalty/kit/wall_collission.h"

#include "engine/core/collision.h"
#include "engine/core/game_object.h"

void WallCollission::OnCollisionEnter(const Terrace::Collision& collision) {
  if (!collision.gameObject || !collision.gameObject->CompareTag("Ball")) return;
  EventBallHit().Raise();
}
