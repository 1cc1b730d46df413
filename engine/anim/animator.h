// The Animator component: runs an AnimatorController for the object it sits on. Each
// pass it advances the layers' states, takes transitions, samples the clips onto the
// object's descendants (cross-fading and layering), asks for limb goals and solves them,
// and then delivers the clips' animation events to the handlers registered here.
// Owned by its GameObject; the controller and clips are shared assets.
//
// When it runs: with AnimatorUpdateMode::Normal (the default) the pass runs once a frame
// in FramePhase::Tweens — after every component's Update and the resumed tasks, before the
// late step — so Update reads the state of the previous pass (plus any Play made since)
// and LateUpdate sees the new pose. With AnimatePhysics it runs after each fixed step
// (FramePhase::AfterFixedStep) by the fixed step, so animated colliders move in step with
// physics and the result does not depend on the frame rate. UnscaledTime ignores the
// time scale. Disabled, or on an inactive object, it does not run and keeps its states,
// times and pose. Clips bound to the empty path move this object itself; scene logic that
// moves the object (sideways dive travel) should leave that path to it.
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/math.h"

namespace Terrace {

namespace detail {
struct AnimatorRuntime;
}

enum class AnimatorUpdateMode { Normal, AnimatePhysics, UnscaledTime };

enum class AvatarIKGoal { LeftFoot, RightFoot, LeftHand, RightHand };

// A snapshot of one layer's state, as Update code reads it.
struct AnimatorStateInfo {
  std::string name;          // empty without a controller or state
  float normalizedTime = 0;  // playback time / clip length; grows past 1 while looping or holding
  float length = 0;          // seconds the state takes at its current speed (clip length / |speed|)
  float speed = 1;           // the state's speed
  float speedMultiplier = 1; // the value of its speed parameter (1 without one)
  bool loop = false;         // the state's clip loops
  bool IsName(std::string_view stateName) const { return !name.empty() && name == stateName; }
};

struct AnimatorTransitionInfo {
  float normalizedTime = 0;  // 0 at the start of the cross-fade, 1 at its end
  float duration = 0;        // seconds
};

class Animator : public Component {
 public:
  // Play's default normalised time: keep the current time when the state is already
  // playing (or being faded to), start at 0 otherwise.
  static constexpr float kCurrentTime = -std::numeric_limits<float>::infinity();

  Animator();
  ~Animator() override;

  // Swapping at run time: each layer keeps its current state by name, at the same
  // normalised time, when the new controller's layer has a state of that name; otherwise
  // it starts the layer's default state. Parameters of the same name and type keep their
  // values; the others start at the new defaults. A running cross-fade ends on whichever
  // side weighs more. Objects only the old controller animated go back to their rest pose.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* Controller() const;

  // Parameters. A missing name or a wrong type logs one warning per name and does nothing.
  void SetFloat(std::string_view parameter, float value);
  void SetInteger(std::string_view parameter, int value);
  void SetBool(std::string_view parameter, bool value);
  // A trigger stays set until a transition that tests it fires (or ResetTrigger).
  void SetTrigger(std::string_view parameter);
  void ResetTrigger(std::string_view parameter);
  float GetFloat(std::string_view parameter) const;
  int GetInteger(std::string_view parameter) const;
  bool GetBool(std::string_view parameter) const;
  bool HasParameter(std::string_view parameter) const;

  // Jumps to a state at once (the state info reads it straight away; the pose follows at
  // the next pass). layer -1: the first layer that has the state. normalizedTime: see
  // kCurrentTime. A running cross-fade on that layer ends. An unknown state logs a warning.
  void Play(std::string_view stateName, int layer = -1, float normalizedTime = kCurrentTime);
  // Cross-fades to a state over a fraction of the current state's length (CrossFade) or
  // over seconds (CrossFadeInFixedTime), the destination starting at the given normalised
  // time (kCurrentTime: 0). Fading to the state already playing, with no time given, does
  // nothing.
  void CrossFade(std::string_view stateName, float normalizedDuration, int layer = -1,
                 float normalizedTime = kCurrentTime);
  void CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer = -1,
                            float normalizedTime = kCurrentTime);

  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  // The destination of the running cross-fade (an empty info when there is none).
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
  bool IsInTransition(int layer) const;
  AnimatorTransitionInfo GetAnimatorTransitionInfo(int layer) const;

  int LayerCount() const;
  int GetLayerIndex(std::string_view layerName) const;  // -1 when missing
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);  // the first layer always weighs 1

  float speed = 1;  // multiplies every state's playback rate
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

  // Animation events: `handler` runs for every event named `functionName` that playback
  // passes, after the pass's pose is written. Keep the subscription in the receiving
  // component (Keep(animator.OnEvent(...))). An event nobody handles logs one warning.
  [[nodiscard]] Subscription OnEvent(std::string functionName, std::function<void(const AnimationEvent&)> handler);

  // Limb goals. A chain names the upper, middle and end bones by paths below this object.
  // Each pass, after sampling, the IK handlers run (with the index of each layer that has
  // ikPass set), then each goal with a weight above 0 pulls its end towards
  // lerp(sampled end position, goal, weight). Goals and weights persist until changed;
  // weights are clamped to 0..1 (a non-number counts 0).
  void SetIKChain(AvatarIKGoal goal, std::string upperPath, std::string middlePath, std::string endPath);
  void SetIKPosition(AvatarIKGoal goal, const Vector3& worldPosition);
  void SetIKPositionWeight(AvatarIKGoal goal, float weight);
  void SetIKRotation(AvatarIKGoal goal, const Quaternion& worldRotation);
  void SetIKRotationWeight(AvatarIKGoal goal, float weight);
  // Where the middle joint should point (elbow, knee); std::nullopt clears it.
  void SetIKHintPosition(AvatarIKGoal goal, std::optional<Vector3> worldPosition);
  Vector3 GetIKPosition(AvatarIKGoal goal) const;
  float GetIKPositionWeight(AvatarIKGoal goal) const;
  Quaternion GetIKRotation(AvatarIKGoal goal) const;
  float GetIKRotationWeight(AvatarIKGoal goal) const;
  [[nodiscard]] Subscription OnIK(std::function<void(int layer)> handler);

  // One pass now, advancing by `seconds` (0 re-samples without moving time). The frame
  // loop calls it by the update mode; tests and scripted cut-scenes may call it directly.
  void Advance(float seconds);
  // Finds the animated objects again (after the hierarchy below changed). Rest poses of
  // objects already known are kept.
  void Rebind();

 protected:
  void Awake() override;
  void Start() override;

 private:
  std::unique_ptr<detail::AnimatorRuntime> rt_;
  bool started_ = false;
};

}  // namespace Terrace
