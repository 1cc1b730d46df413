// A defender of the free-kick wall that thuds when the ball hits it: on contact with an
// object tagged "Ball" it plays Ball_Hit_Player_Wall through the sound manager. A
// component on each defender of the pool; it holds nothing.
#pragma once

#include "engine/core/component.h"

class WallCollission : public Terrace::Component {
 protected:
  void OnCollisionEnter(const Terrace::Collision& collision) override;
};
