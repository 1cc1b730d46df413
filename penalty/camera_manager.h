// The camera rig's side that the game flow resets before every shot: reset() puts the
// cameras behind the ball again and raises EventReset. The placement itself lives behind
// reset.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/single_instance.h"

class CameraManager : public Terrace::Component, public Terrace::SingleInstance<CameraManager> {
 public:
  static CameraManager* share() { return Instance(); }
  static inline Terrace::Event<> EventReset;

  virtual void reset() { EventReset.Raise(); }
};
