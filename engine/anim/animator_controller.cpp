#include "engine/anim/animator_controller.h"

#include <cmath>
#include <utility>

namespace Terrace {

AnimatorTransition& AnimatorTransition::When(std::string parameter, ConditionMode mode, float threshold) {
  conditions.push_back(AnimatorCondition{mode, std::move(parameter), threshold});
  return *this;
}

AnimatorTransition& AnimatorTransition::ExitTime(float normalizedTime) {
  hasExitTime = true;
  exitTime = normalizedTime;
  return *this;
}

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

AnimatorTransition& AnimatorState::AddTransition(std::string destination) {
  AnimatorTransition& t = transitions.emplace_back();
  t.destination = std::move(destination);
  return t;
}

AnimatorController::AnimatorController(std::string controllerName) : name(std::move(controllerName)) {
  AnimatorLayer& base = AddLayer("Base Layer");
  base.ikPass = true;
}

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

AnimatorState& AnimatorController::AddState(std::string stateName, std::shared_ptr<const AnimationClip> clip,
                                            int layer) {
  AnimatorLayer& l = Layer(layer);
  for (AnimatorState& s : l.states)
    if (s.name == stateName) return s;
  ++revision_;
  AnimatorState& s = l.states.emplace_back();
  s.name = std::move(stateName);
  s.clip = std::move(clip);
  if (l.defaultState.empty()) l.defaultState = s.name;
  return s;
}

AnimatorTransition& AnimatorController::AddAnyStateTransition(std::string destination, int layer) {
  AnimatorTransition& t = Layer(layer).anyStateTransitions.emplace_back();
  t.destination = std::move(destination);
  return t;
}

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
  return const_cast<AnimatorState*>(std::as_const(*this).FindState(stateName, layer));
}

std::vector<std::string> AnimatorController::Validate() const {
  std::vector<std::string> problems;
  auto check = [&](const AnimatorTransition& t, int layer, const std::string& from) {
    const std::string where = "transition " + from + " -> " + t.destination;
    if (!FindState(t.destination, layer)) problems.push_back(where + ": no such state");
    if (!t.hasExitTime && t.conditions.empty()) problems.push_back(where + ": no condition and no exit time");
    if (!std::isfinite(t.duration) || t.duration < 0) problems.push_back(where + ": bad duration");
    for (const AnimatorCondition& c : t.conditions) {
      const AnimatorParameter* p = FindParameter(c.parameter);
      if (!p) {
        problems.push_back(where + ": no parameter '" + c.parameter + "'");
        continue;
      }
      const bool flag = p->type == AnimatorParameterType::Bool || p->type == AnimatorParameterType::Trigger;
      const bool ifMode = c.mode == ConditionMode::If || c.mode == ConditionMode::IfNot;
      if (flag != ifMode) problems.push_back(where + ": condition does not fit parameter '" + c.parameter + "'");
      if (p->type == AnimatorParameterType::Trigger && c.mode == ConditionMode::IfNot)
        problems.push_back(where + ": a trigger can only be tested as set");
    }
  };
  for (int l = 0; l < LayerCount(); ++l) {
    const AnimatorLayer& layer = Layer(l);
    if (!layer.defaultState.empty() && !FindState(layer.defaultState, l))
      problems.push_back("layer " + layer.name + ": no default state '" + layer.defaultState + "'");
    for (const AnimatorTransition& t : layer.anyStateTransitions) check(t, l, "Any State");
    for (const AnimatorState& s : layer.states)
      for (const AnimatorTransition& t : s.transitions) check(t, l, s.name);
  }
  return problems;
}

}  // namespace Terrace
