// Slow motion's side that the game flow reads and resets: `_slowMotion` marks the
// current shot as a slow-motion shot (its goal message is not revealed) and reset()
// ends slow motion before the next shot. When and how time slows lives behind it.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/single_instance.h"

class SlowMotion : public Terrace::Component, public Terrace::SingleInstance<SlowMotion> {
 public:
  static SlowMotion* share() { return Instance(); }
  bool _slowMotion = false;
  std::string _mode = "Never";  // "Never", "Sometimes" or "Always"

  virtual void reset() { _slowMotion = false; }
};
