/*
 * Builds the data an animator plays, namely parameters, layers, states, transitions and blend
 * trees, and turns a blend tree's inputs into clip weights. Setup starts on the controller: a
 * state is added to a layer, a transition to a state or to the layer's any-state list, and the
 * returned reference is then chained to set its conditions and timing. States, parameters and
 * destinations refer to each other by name, so they can be declared in any order. A mistyped name
 * goes unnoticed here until Validate resolves it. BlendWeights keeps no state of its own and
 * depends only on the tree and the inputs.
 */
#include "engine/anim/animator_controller.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Terrace {

// Conditions accumulate with each call, while the other chained setters overwrite what was set
// before.
AnimatorTransition& AnimatorTransition::When(std::string parameter, ConditionMode mode, float threshold) {
  conditions.push_back(AnimatorCondition{mode, std::move(parameter), threshold});
  return *this;
}

AnimatorTransition& AnimatorTransition::ExitTime(float normalizedTime) {
  hasExitTime = true;
  exitTime = normalizedTime;
  return *this;
}

// Shares its field with NormalizedDuration, so the last call wins: Duration(0.2) followed by
// NormalizedDuration(0.5) leaves 0.5 as a fraction.
AnimatorTransition& AnimatorTransition::Duration(float seconds) {
  duration = seconds;
  durationUnit = DurationUnit::Seconds;
  return *this;
}

AnimatorTransition& AnimatorTransition::NormalizedDuration(float fraction) {
  duration = fraction;
  durationUnit = DurationUnit::Normalized;
  return *this;
}

AnimatorTransition& AnimatorTransition::Offset(float normalizedTime) {
  offset = normalizedTime;
  return *this;
}

AnimatorTransition& AnimatorTransition::NoSelfTransition() {
  canTransitionToSelf = false;
  return *this;
}

// Returns the stored transition for chaining. Hold the result by reference, since settings made on
// a copy never reach the state.
AnimatorTransition& AnimatorState::AddTransition(std::string destination) {
  AnimatorTransition& t = transitions.emplace_back();
  t.destination = std::move(destination);
  return t;
}

// Leaves the position at the origin. The 1D weighting reads thresholds and the 2D one reads
// positions, so use the overload that fits the tree's type.
BlendTree& BlendTree::Add(std::shared_ptr<const AnimationClip> clip, float threshold) {
  children.push_back(BlendChild{std::move(clip), threshold, {0, 0}});
  return *this;
}

BlendTree& BlendTree::Add(std::shared_ptr<const AnimationClip> clip, Vector2 position) {
  children.push_back(BlendChild{std::move(clip), 0, position});
  return *this;
}

std::vector<float> BlendWeights(const BlendTree& tree, float x, float y) {
  std::vector<float> w;
  BlendWeights(tree, x, y, w);
  return w;
}

// Writes one weight per child, in child order, into the caller's vector, which lets repeated calls
// reuse its storage. A tree without children gives an empty result.
void BlendWeights(const BlendTree& tree, float x, float y, std::vector<float>& w) {
  const size_t n = tree.children.size();
  w.assign(n, 0.0f);
  if (n == 0) return;
  // A NaN input would fail both threshold comparisons below and leave no child selected, so
  // non-finite inputs count as 0.
  if (!std::isfinite(x)) x = 0;
  if (!std::isfinite(y)) y = 0;
  if (tree.type == BlendTreeType::Simple1D) {
    // lo: the highest threshold at or below x; hi: the lowest at or above it.
    int lo = -1, hi = -1;
    auto threshold = [&](int i) { return tree.children[static_cast<size_t>(i)].threshold; };
    for (int i = 0; i < static_cast<int>(n); ++i) {
      const float t = threshold(i);
      // The strict comparisons keep the first of several children with equal thresholds; later
      // duplicates get no weight.
      if (t <= x && (lo < 0 || t > threshold(lo))) lo = i;
      if (t >= x && (hi < 0 || t < threshold(hi))) hi = i;
    }
    if (lo < 0) {
      // Above every threshold, or exactly on one, the next branch likewise gives a single child
      // the full weight, so inputs are never extrapolated.
      w[static_cast<size_t>(hi)] = 1;  // below every threshold: the lowest child
    } else if (hi < 0 || lo == hi || threshold(lo) == threshold(hi)) {
      w[static_cast<size_t>(lo)] = 1;
    } else {
      // With thresholds 0, 2 and 6 and x = 3, lo is the child at 2 and hi the one at 6, so k =
      // 0.25 and the weights are 0, 0.75 and 0.25.
      const float k = (x - threshold(lo)) / (threshold(hi) - threshold(lo));
      w[static_cast<size_t>(lo)] = 1 - k;
      w[static_cast<size_t>(hi)] = k;
    }
    return;
  }
  // Freeform 2D: each child's weight falls off towards every other child.
  const Vector2 p{x, y};
  float total = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vector2 pi = tree.children[i].position;
    float wi = 1;
    for (size_t j = 0; j < n && wi > 0; ++j) {
      if (j == i) continue;
      const Vector2 d = tree.children[j].position - pi;
      const float len2 = glm::dot(d, d);
      if (len2 <= 0) continue;  // two children at one point share it
      // Projects the input onto the line from this child to the other: 1 at this child, 0 at the
      // other. The smallest result counts, so a child has no weight once the input reaches any
      // other child along that line.
      wi = std::min(wi, std::clamp(1 - glm::dot(p - pi, d) / len2, 0.0f, 1.0f));
    }
    w[i] = wi;
    total += wi;
  }
  if (total > 0) {
    // Raw weights need not add up to 1. Children at (0,0), (2,0) and (0,2) with input (0.5,0.5)
    // get 0.75, 0.25 and 0.25, a total of 1.25, which becomes 0.6, 0.2 and 0.2.
    for (float& v : w) v /= total;
  } else {
    // Outside every band (cannot happen with two or more distinct points): the nearest.
    size_t best = 0;
    for (size_t i = 1; i < n; ++i)
      if (glm::length(tree.children[i].position - p) < glm::length(tree.children[best].position - p)) best = i;
    w[best] = 1;
  }
}

// Layer 0 exists from the start, so states can be added to it without calling AddLayer first.
AnimatorController::AnimatorController(std::string controllerName) : name(std::move(controllerName)) {
  AnimatorLayer& base = AddLayer("Base Layer");
  base.ikPass = true;
}

// A name that is already taken returns the existing parameter with its old type, and the revision
// stays put. The typed wrappers therefore check the type before writing a default; when it
// matches, adding again replaces the default.
AnimatorParameter& AnimatorController::AddParameter(std::string parameter, AnimatorParameterType type) {
  for (AnimatorParameter& p : parameters_)
    if (p.name == parameter) return p;
  ++revision_;
  AnimatorParameter& p = parameters_.emplace_back();
  p.name = std::move(parameter);
  p.type = type;
  return p;
}

AnimatorParameter& AnimatorController::AddFloat(std::string parameter, float defaultValue) {
  AnimatorParameter& p = AddParameter(std::move(parameter), AnimatorParameterType::Float);
  if (p.type == AnimatorParameterType::Float) p.defaultFloat = defaultValue;
  return p;
}

AnimatorParameter& AnimatorController::AddInteger(std::string parameter, int defaultValue) {
  AnimatorParameter& p = AddParameter(std::move(parameter), AnimatorParameterType::Int);
  if (p.type == AnimatorParameterType::Int) p.defaultInt = defaultValue;
  return p;
}

AnimatorParameter& AnimatorController::AddBool(std::string parameter, bool defaultValue) {
  AnimatorParameter& p = AddParameter(std::move(parameter), AnimatorParameterType::Bool);
  if (p.type == AnimatorParameterType::Bool) p.defaultBool = defaultValue;
  return p;
}

AnimatorParameter& AnimatorController::AddTrigger(std::string parameter) {
  return AddParameter(std::move(parameter), AnimatorParameterType::Trigger);
}

const AnimatorParameter* AnimatorController::FindParameter(std::string_view parameter) const {
  for (const AnimatorParameter& p : parameters_)
    if (p.name == parameter) return &p;
  return nullptr;
}

AnimatorLayer& AnimatorController::AddLayer(std::string layerName, float weight) {
  ++revision_;
  AnimatorLayer& layer = layers_.emplace_back();
  layer.name = std::move(layerName);
  layer.defaultWeight = weight;
  return layer;
}

// An existing name on that layer returns the state as it is and ignores the clip passed in.
AnimatorState& AnimatorController::AddState(std::string stateName, std::shared_ptr<const AnimationClip> clip,
                                            int layer) {
  AnimatorLayer& l = Layer(layer);
  for (AnimatorState& s : l.states)
    if (s.name == stateName) return s;
  ++revision_;
  AnimatorState& s = l.states.emplace_back();
  s.name = std::move(stateName);
  s.clip = std::move(clip);
  // The first state added becomes the default, unless SetDefaultState has already named one.
  if (l.defaultState.empty()) l.defaultState = s.name;
  return s;
}

// If the state already exists, it keeps its clip and transitions and has its blend tree replaced.
AnimatorState& AnimatorController::AddBlendTreeState(std::string stateName, std::shared_ptr<const BlendTree> tree,
                                                     int layer) {
  AnimatorState& s = AddState(std::move(stateName), nullptr, layer);
  s.blendTree = std::move(tree);
  return s;
}

AnimatorTransition& AnimatorController::AddAnyStateTransition(std::string destination, int layer) {
  AnimatorTransition& t = Layer(layer).anyStateTransitions.emplace_back();
  t.destination = std::move(destination);
  return t;
}

// The name is not checked, so it may be set before the state is added; Validate reports it if it
// still matches nothing.
void AnimatorController::SetDefaultState(std::string stateName, int layer) {
  ++revision_;
  Layer(layer).defaultState = std::move(stateName);
}

const AnimatorState* AnimatorController::FindState(std::string_view stateName, int layer) const {
  if (layer < 0 || layer >= LayerCount()) return nullptr;
  for (const AnimatorState& s : Layer(layer).states)
    if (s.name == stateName) return &s;
  return nullptr;
}

AnimatorState* AnimatorController::FindState(std::string_view stateName, int layer) {
  // as_const picks the const overload; without it this function would call itself forever. Casting
  // the const away is valid because this object is non-const here.
  return const_cast<AnimatorState*>(std::as_const(*this).FindState(stateName, layer));
}

// Collects every problem it finds instead of stopping at the first, and changes nothing. An empty
// list means none of these checks failed.
std::vector<std::string> AnimatorController::Validate() const {
  std::vector<std::string> problems;
  auto check = [&](const AnimatorTransition& t, int layer, const std::string& from) {
    const std::string where = "transition " + from + " -> " + t.destination;
    if (!FindState(t.destination, layer)) problems.push_back(where + ": no such state");
    if (!t.hasExitTime && t.conditions.empty()) problems.push_back(where + ": no condition and no exit time");
    // The finiteness test is needed because NaN < 0 is false, so the sign test alone would let NaN
    // through.
    if (!std::isfinite(t.duration) || t.duration < 0) problems.push_back(where + ": bad duration");
    for (const AnimatorCondition& c : t.conditions) {
      const AnimatorParameter* p = FindParameter(c.parameter);
      if (!p) {
        problems.push_back(where + ": no parameter '" + c.parameter + "'");
        continue;
      }
      const bool flag = p->type == AnimatorParameterType::Bool || p->type == AnimatorParameterType::Trigger;
      const bool ifMode = c.mode == ConditionMode::If || c.mode == ConditionMode::IfNot;
      // Bool and trigger parameters go with If and IfNot, number parameters with the remaining
      // modes; a mismatch either way is reported.
      if (flag != ifMode) problems.push_back(where + ": condition does not fit parameter '" + c.parameter + "'");
      if (p->type == AnimatorParameterType::Trigger && c.mode == ConditionMode::IfNot)
        problems.push_back(where + ": a trigger can only be tested as set");
    }
  };
  for (int l = 0; l < LayerCount(); ++l) {
    const AnimatorLayer& layer = Layer(l);
    // A layer with an empty default name, such as one without states, is not reported.
    if (!layer.defaultState.empty() && !FindState(layer.defaultState, l))
      problems.push_back("layer " + layer.name + ": no default state '" + layer.defaultState + "'");
    for (const AnimatorTransition& t : layer.anyStateTransitions) check(t, l, "Any State");
    for (const AnimatorState& s : layer.states) {
      for (const AnimatorTransition& t : s.transitions) check(t, l, s.name);
      if (!s.blendTree) continue;
      std::vector<std::string> names{s.blendTree->parameterX};
      // The second parameter is checked only for 2D trees, because 1D weighting ignores y.
      if (s.blendTree->type == BlendTreeType::Freeform2D) names.push_back(s.blendTree->parameterY);
      for (const std::string& p : names) {
        const AnimatorParameter* param = FindParameter(p);
        if (!param || (param->type != AnimatorParameterType::Float && param->type != AnimatorParameterType::Int))
          problems.push_back("state " + s.name + ": blend parameter '" + p + "' is not a number parameter");
      }
    }
  }
  return problems;
}

}  // namespace Terrace
