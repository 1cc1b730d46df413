// Slow motion near the goal: a shot chosen for it ("Never", "Sometimes" — every
// `_slowMotionAfterCount`-th shot — or "Always") slows time to a tenth once the ball comes
// within 3 m of this object (the goal's centre), for 6 s of real time. The game flow
// resets it before every shot and reads `_slowMotion` (a slow-motion shot's goal message
// is not revealed). One per scene (`share`); it owns only the time scale it sets.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/single_instance.h"

class SlowMotion : public Terrace::Component, public Terrace::SingleInstance<SlowMotion> {
 public:
  static SlowMotion* share() { return Instance(); }

  bool _slowMotion = false;          // this shot is a slow-motion shot
  float _slowMotionRange = 3;        // m from this object
  float _slowMotionTimeScale = 0.1f;
  float _slowMotionTime = 6;         // s of real time
  float _slowMotionTimeCount = 0;
  bool _slowMotionActive = false;
  int _count = 0;                    // shots counted
  std::string _mode = "Never";       // "Never", "Sometimes" or "Always"
  int _slowMotionAfterCount = 4;
  float _currentTimeScale = 1;       // saved by pause
  Terrace::Weak<Terrace::GameObject> _ball;  // the shooter's object

  virtual void reset();
  void eventShootStart();
  void pause();
  void unPause();

 protected:
  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override { shoot_.Cancel(); }

 private:
  Terrace::Subscription shoot_;
};
