// The state machine an Animator runs: parameters (float, integer, bool, trigger), layers
// of named states (each with a clip, a blend tree of clips or nothing, a speed and an
// optional speed-multiplier parameter), transitions between them (from a state or from any state, on parameter
// conditions and/or an exit time, with a cross-fade) and a default state per layer.
// A shared asset built in code (held by shared_ptr); several Animators may run one
// controller at once, each with its own parameter values and playback. It holds no time.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/core/math.h"

namespace Terrace {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
};

enum class ConditionMode {
  If,        // bool or trigger is set
  IfNot,     // bool is clear
  Greater,   // float or integer > threshold
  Less,      // float or integer < threshold
  Equals,    // integer (or float) == threshold
  NotEqual,  // integer (or float) != threshold
};

struct AnimatorCondition {
  ConditionMode mode = ConditionMode::If;
  std::string parameter;
  float threshold = 0;
};

enum class DurationUnit {
  Seconds,     // the cross-fade lasts `duration` seconds
  Normalized,  // ... `duration` times the source state's length
};

// Fires when every condition holds and, with an exit time, once the source state's
// normalised time reaches it. Exit times below 1 on a looping state are met once per loop
// (when the time passes n + exitTime); otherwise from exitTime on. The triggers a
// transition's conditions read are consumed when it fires.
struct AnimatorTransition {
  std::string destination;  // a state of the same layer
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 0.75f;  // normalised time of the source state
  float duration = 0.25f;  // cross-fade, in `durationUnit`; 0 switches at once
  DurationUnit durationUnit = DurationUnit::Seconds;
  float offset = 0;  // normalised time at which the destination starts
  bool canTransitionToSelf = true;  // any-state transitions only

  // Builder helpers: state.AddTransition("idle").When("move", ConditionMode::Equals, 0).Duration(0.1f)
  AnimatorTransition& When(std::string parameter, ConditionMode mode, float threshold = 0);
  AnimatorTransition& ExitTime(float normalizedTime);
  AnimatorTransition& Duration(float seconds);
  AnimatorTransition& NormalizedDuration(float fraction);
  AnimatorTransition& Offset(float normalizedTime);
  AnimatorTransition& NoSelfTransition();
};

// A motion that mixes clips by parameters, played as one state: the clips share the
// state's normalised time and its length is the weighted mean of theirs. Simple1D places
// the clips on one float parameter by threshold (linear between neighbours, clamped at
// the ends); Freeform2D places them at points of a plane of two parameters (gradient-band
// weights: exact at each point, fading to zero towards its neighbours). Events come from
// the clip that weighs most.
enum class BlendTreeType { Simple1D, Freeform2D };

struct BlendChild {
  std::shared_ptr<const AnimationClip> clip;
  float threshold = 0;     // Simple1D
  Vector2 position{0, 0};  // Freeform2D
};

struct BlendTree {
  BlendTreeType type = BlendTreeType::Simple1D;
  std::string parameterX;  // float parameters (an integer one works too)
  std::string parameterY;  // Freeform2D only
  std::vector<BlendChild> children;
  bool loop = false;  // replaces the clips' own looping flags

  BlendTree& Add(std::shared_ptr<const AnimationClip> clip, float threshold);
  BlendTree& Add(std::shared_ptr<const AnimationClip> clip, Vector2 position);
};

// The children's weights (summing to 1, or all 0 without children) at parameter values x, y.
std::vector<float> BlendWeights(const BlendTree& tree, float x, float y = 0);
// The same into `out` (one per child), for callers that keep the buffer between frames.
void BlendWeights(const BlendTree& tree, float x, float y, std::vector<float>& out);

struct AnimatorState {
  std::string name;  // fixed once added
  std::shared_ptr<const AnimationClip> clip;  // none (and no tree): the rest pose for 1 s
  std::shared_ptr<const BlendTree> blendTree;  // when set, played instead of `clip`
  float speed = 1;  // playback rate; negative plays backwards
  std::string speedParameter;  // a float parameter multiplying `speed`; empty: none
  std::deque<AnimatorTransition> transitions;  // checked in order; the first that fires wins

  AnimatorTransition& AddTransition(std::string destination);
};

struct AnimatorLayer {
  std::string name;
  float defaultWeight = 1;  // the first layer always counts fully
  bool ikPass = false;      // the Animator asks for limb goals after sampling this layer
  std::deque<AnimatorState> states;  // references stay valid as states are added
  std::deque<AnimatorTransition> anyStateTransitions;  // checked before the state's own
  std::string defaultState;  // empty: the first state
};

class AnimatorController {
 public:
  // Starts with one layer, "Base Layer", which asks for limb goals.
  explicit AnimatorController(std::string controllerName = {});

  std::string name;

  // Parameters; adding a name twice returns the first one unchanged.
  AnimatorParameter& AddFloat(std::string parameter, float defaultValue = 0);
  AnimatorParameter& AddInteger(std::string parameter, int defaultValue = 0);
  AnimatorParameter& AddBool(std::string parameter, bool defaultValue = false);
  AnimatorParameter& AddTrigger(std::string parameter);
  const std::deque<AnimatorParameter>& Parameters() const { return parameters_; }
  const AnimatorParameter* FindParameter(std::string_view parameter) const;

  AnimatorLayer& AddLayer(std::string layerName, float weight = 1);
  int LayerCount() const { return static_cast<int>(layers_.size()); }
  AnimatorLayer& Layer(int index) { return layers_.at(static_cast<size_t>(index)); }
  const AnimatorLayer& Layer(int index) const { return layers_.at(static_cast<size_t>(index)); }
  const std::deque<AnimatorLayer>& Layers() const { return layers_; }

  // Adds a state to a layer (the layer's first state becomes its default); a name already
  // in the layer returns that state unchanged.
  AnimatorState& AddState(std::string stateName, std::shared_ptr<const AnimationClip> clip, int layer = 0);
  AnimatorState& AddBlendTreeState(std::string stateName, std::shared_ptr<const BlendTree> tree, int layer = 0);
  AnimatorTransition& AddAnyStateTransition(std::string destination, int layer = 0);
  void SetDefaultState(std::string stateName, int layer = 0);
  const AnimatorState* FindState(std::string_view stateName, int layer = 0) const;
  AnimatorState* FindState(std::string_view stateName, int layer = 0);

  // Problems an Animator would trip over: unknown destinations or parameters, conditions
  // that do not fit their parameter's type, transitions that could fire every pass.
  std::vector<std::string> Validate() const;

  // Changes with every added state, layer or parameter, so Animators know to look again.
  uint64_t Revision() const { return revision_; }

 private:
  AnimatorParameter& AddParameter(std::string parameter, AnimatorParameterType type);

  std::deque<AnimatorParameter> parameters_;
  std::deque<AnimatorLayer> layers_;
  uint64_t revision_ = 1;
};

}  // namespace Terrace
