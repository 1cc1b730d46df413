/*
 * Plays layered state machines of animation clips on an object's hierarchy. Advance runs one pass
 * and then delivers its events: Sync matches the runtime to the controller, StepLayer moves the
 * playbacks and starts transitions, SampleLayer blends the clips layer by layer into rt.poses, the
 * result is written to the transforms, and IK handlers and goals run on top. AnimatorRuntime holds
 * the state between passes, and Ops is a short-lived set of operations over it that Animator's
 * methods create on the stack. Layer, state and parameter indices depend on Sync having run since
 * the controller last changed.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "engine/anim/detail/animation_pose.h"
#include "engine/anim/limb_ik.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"

namespace Terrace {
namespace detail {

// One object reached from the animator by path. The rest pose is what the object had when it was
// bound; it stands in where no curve applies and is put back when a channel is no longer driven.
// Entries stay at their index, since clip bindings and IK goals refer to them by number.
struct BoundTransform {
  std::string path;
  Weak<GameObject> object;
  LocalPose rest;
  Vector3 restEuler{0, 0, 0};
  unsigned written = 0;  // channels this controller (or a limb goal) drives
};

struct ClipBinding {
  struct Ref {
    int bound;
    AnimatedProperty property;
    size_t curve;
  };
  // The map is keyed by the clip's address, which a new clip can reuse after the old one is freed;
  // BindClip compares this owner to notice that.
  std::weak_ptr<const AnimationClip> owner;
  uint64_t revision = 0;
  std::vector<Ref> refs;     // sorted by bound index
  std::vector<int> targets;  // the distinct bound indices
};

struct Playback {
  int state = -1;
  double time = 0;     // normalised time of the state (unwrapped: 2.5 is half way through a third loop)
  bool fresh = true;   // the next pass includes the start time (events, exit times)
};

// One clip of what a state plays now, with its weight (a clip state has one part).
struct MotionPart {
  // Points at the shared_ptr inside the controller's state or blend tree, so a list of parts holds
  // good only while those stay unchanged.
  const std::shared_ptr<const AnimationClip>* clip;
  float weight;
};

// What one controller layer plays. `next`, `elapsed` and `duration` have meaning only while
// inTransition is set; when the fade ends, `next` is copied to `current`.
struct LayerRuntime {
  Playback current;
  Playback next;
  bool inTransition = false;
  float elapsed = 0;   // seconds into the cross-fade
  float duration = 0;  // seconds
  float weight = 1;
  std::map<std::string, int, std::less<>> stateIndex;
};

struct ParamValue {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float f = 0;
  int i = 0;
  bool b = false;
};

// Settings of one IK goal. The bound indices are -1 until BindIK resolves the paths, and
// SolveGoals needs all three.
struct IKGoalState {
  std::string upper, middle, end;
  int upperBound = -1, middleBound = -1, endBound = -1;
  Vector3 position{0, 0, 0};
  float positionWeight = 0;
  Quaternion rotation{1, 0, 0, 0};
  float rotationWeight = 0;
  std::optional<Vector3> hint;
};

struct PendingEvent {
  AnimationEvent event;
  std::string clip;
};

struct AnimatorRuntime {
  std::shared_ptr<const AnimatorController> controller;
  // The revision and the counts below are a snapshot of the controller at the last rebuild; Sync
  // compares them to tell whether anything changed.
  uint64_t controllerRevision = 0;
  std::vector<size_t> stateCounts;
  size_t parameterCount = 0;

  std::vector<LayerRuntime> layers;
  std::vector<ParamValue> params;
  std::map<std::string, int, std::less<>> paramIndex;

  std::vector<BoundTransform> bound;
  std::map<std::string, int, std::less<>> boundIndex;
  std::map<const AnimationClip*, ClipBinding> clips;
  std::array<IKGoalState, 4> ik;

  std::map<std::string, Event<const AnimationEvent&>, std::less<>> handlers;
  Event<int> ikHandlers;
  std::set<std::string, std::less<>> warned;
  std::vector<PendingEvent> pending;
  std::vector<PendingEvent> delivering;  // the events being handed out, buffer kept
  bool inDelivery = false;
  bool inPass = false;

  // Scratch for sampling, sized to `bound` each pass.
  std::vector<LocalPose> poses;
  std::array<std::vector<LocalPose>, 2> samples;
  std::array<std::vector<char>, 2> sampled;
  // Per bound object while a state's parts are summed: position, scale, rotation, weight.
  std::vector<Vector3> sumPosition, sumScale;
  std::vector<Quaternion> sumRotation;
  // A weight of 0 marks an object the state being sampled has not touched yet; SampleInto sets it
  // back to 0 when done.
  std::vector<float> sumWeight;
  // The state's parts while stepping, while sampling and while measuring a state's length,
  // the blend weights behind them and the objects a sample touched: kept between passes.
  std::vector<MotionPart> parts, sampleParts, lengthParts;
  std::vector<float> weights;
  std::vector<int> touched;
};

}  // namespace detail

using detail::AnimatorRuntime;
using detail::BoundTransform;
using detail::LayerRuntime;
using detail::LocalPose;
using detail::MotionPart;
using detail::Playback;

namespace {

// Loops a single pass may deliver events for; a longer skip drops the oldest loops.
constexpr long kMaxLoopsPerPass = 64;

// Negative infinity is the mark for "no start time given"; positive infinity and NaN do not match.
bool NoTimeGiven(float normalizedTime) { return std::isinf(normalizedTime) && normalizedTime < 0; }

// Seconds along a clip for a state's normalised time.
float PartTime(const AnimationClip& clip, double normalized, bool loop) {
  const double length = clip.Length();
  if (length <= 0) return 0;
  // A looping state at 2.5 on a 4 s clip reads 0.5 * 4 = 2 s, and one at -0.25 reads 3 s; without
  // looping, 2.5 is held at 1, the clip's end.
  double n = normalized;
  if (loop) {
    n -= std::floor(n);
  } else {
    n = std::clamp(n, 0.0, 1.0);
  }
  return static_cast<float>(n * length);
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) { return glm::normalize(glm::slerp(a, b, t)); }

size_t GoalIndex(AvatarIKGoal goal) { return static_cast<size_t>(goal); }

}  // namespace

// ---- the runtime's operations, kept off the header -------------------------------------

namespace {

struct Ops {
  Animator& self;
  AnimatorRuntime& rt;

  std::string Who() const { return "Animator on '" + self.gameObject().name + "'"; }

  void WarnOnce(const std::string& key, const std::string& line) {
    // insert reports true only for a new key. Callers prefix the key, as in "param:" or "path:",
    // so equal names of different kinds do not silence each other.
    if (rt.warned.insert(key).second) Log::Warning(line);
  }

  const AnimatorController* Ctrl() const { return rt.controller.get(); }

  // -- parameters
  detail::ParamValue* Param(std::string_view name, AnimatorParameterType type, const char* typeName) {
    Sync();  // parameters added to the controller since it was set
    auto it = rt.paramIndex.find(name);
    if (it == rt.paramIndex.end()) {
      WarnOnce("param:" + std::string(name), Who() + ": parameter '" + std::string(name) + "' does not exist");
      return nullptr;
    }
    detail::ParamValue& p = rt.params[static_cast<size_t>(it->second)];
    if (p.type != type) {
      WarnOnce("type:" + std::string(name),
               Who() + ": parameter '" + std::string(name) + "' is not a " + typeName);
      return nullptr;
    }
    // The pointer leads into rt.params, which Sync replaces when the controller changes, so
    // callers use it at once and do not keep it.
    return &p;
  }

  // A missing parameter, or one that is not a number, leaves the speed as it is.
  float Multiplier(const AnimatorState& s) const {
    if (s.speedParameter.empty()) return 1;
    auto it = rt.paramIndex.find(s.speedParameter);
    if (it == rt.paramIndex.end()) return 1;
    const detail::ParamValue& p = rt.params[static_cast<size_t>(it->second)];
    if (p.type == AnimatorParameterType::Float) return p.f;
    if (p.type == AnimatorParameterType::Int) return static_cast<float>(p.i);
    return 1;
  }

  // An unknown parameter fails every mode, NotEqual included, and so does a mode that does not
  // suit the type: a number never passes If, a flag never passes Greater. Integers are compared as
  // floats.
  bool Holds(const AnimatorCondition& c) const {
    auto it = rt.paramIndex.find(c.parameter);
    if (it == rt.paramIndex.end()) return false;
    const detail::ParamValue& p = rt.params[static_cast<size_t>(it->second)];
    const bool flag = p.type == AnimatorParameterType::Bool || p.type == AnimatorParameterType::Trigger;
    const float v = p.type == AnimatorParameterType::Float ? p.f : static_cast<float>(p.i);
    switch (c.mode) {
      case ConditionMode::If: return flag && p.b;
      case ConditionMode::IfNot: return flag && !p.b;
      case ConditionMode::Greater: return !flag && v > c.threshold;
      case ConditionMode::Less: return !flag && v < c.threshold;
      case ConditionMode::Equals: return !flag && v == c.threshold;
      case ConditionMode::NotEqual: return !flag && v != c.threshold;
    }
    return false;
  }

  float NumberParameter(const std::string& name) const {
    auto it = rt.paramIndex.find(name);
    if (it == rt.paramIndex.end()) return 0;
    const detail::ParamValue& p = rt.params[static_cast<size_t>(it->second)];
    return p.type == AnimatorParameterType::Float ? p.f : static_cast<float>(p.i);
  }

  // The clips a state plays at the current parameter values.
  void Parts(const AnimatorState& s, std::vector<MotionPart>& out) const {
    out.clear();
    if (s.blendTree) {
      const BlendTree& tree = *s.blendTree;
      std::vector<float>& w = rt.weights;
      // Weights go to a shared scratch list that the next call overwrites; the parts copy what
      // they need. Children without a clip or with weight 0 are left out, so the parts' weights
      // can add up to less than 1, and SampleInto fills the gap with the rest pose.
      BlendWeights(tree, NumberParameter(tree.parameterX), NumberParameter(tree.parameterY), w);
      for (size_t i = 0; i < w.size(); ++i)
        if (w[i] > 0 && tree.children[i].clip) out.push_back({&tree.children[i].clip, w[i]});
    } else if (s.clip) {
      out.push_back({&s.clip, 1.0f});
    }
  }

  static bool Loops(const AnimatorState& s) { return s.blendTree ? s.blendTree->loop : (s.clip && s.clip->loop); }

  // Seconds the state's motion lasts at speed 1: the weighted mean of its clips' lengths; a
  // state without clips (or with empty ones) counts 1 s.
  double Seconds(const AnimatorState& s) const {
    if (!s.blendTree) {
      const float length = s.clip ? s.clip->Length() : 0.0f;
      return length > 0 ? length : 1.0;
    }
    std::vector<MotionPart>& parts = rt.lengthParts;
    Parts(s, parts);
    // For clips of 1 s and 2 s at weights 0.25 and 0.75 this gives 1.75 s. The result is above
    // zero in all cases, which Step needs in order to divide by it.
    double length = 0;
    for (const MotionPart& p : parts) length += p.weight * (*p.clip)->Length();
    return length > 0 ? length : 1.0;
  }

  // -- structure
  const AnimatorState& State(int layer, int index) const {
    return Ctrl()->Layer(layer).states[static_cast<size_t>(index)];
  }

  int StateIndex(int layer, std::string_view name) const {
    const auto& map = rt.layers[static_cast<size_t>(layer)].stateIndex;
    auto it = map.find(name);
    return it == map.end() ? -1 : it->second;
  }

  int DefaultState(int layer) const {
    const AnimatorLayer& l = Ctrl()->Layer(layer);
    if (l.states.empty()) return -1;
    const int index = StateIndex(layer, l.defaultState);
    // An unknown default name falls back to the layer's first state.
    return index >= 0 ? index : 0;
  }

  // Brings the runtime up to date with the controller: names, new layers and parameters.
  // Returns whether anything changed.
  bool Sync() {
    const AnimatorController* c = Ctrl();
    if (!c) return false;
    // A cheap test first, as Sync runs on each pass and parameter access: the revision, then the
    // counts of parameters, layers and states per layer. The counts notice additions even if the
    // revision has stood still.
    bool changed = c->Revision() != rt.controllerRevision || c->Parameters().size() != rt.parameterCount ||
                   static_cast<size_t>(c->LayerCount()) != rt.stateCounts.size();
    for (size_t l = 0; !changed && l < rt.stateCounts.size(); ++l)
      changed = c->Layer(static_cast<int>(l)).states.size() != rt.stateCounts[l];
    if (!changed) return false;
    rt.controllerRevision = c->Revision();
    rt.parameterCount = c->Parameters().size();

    // Parameters: values kept by name and type; new ones at their defaults.
    std::vector<detail::ParamValue> params;
    // rt.params and rt.paramIndex must both stay as they were until this loop ends, since the old
    // values are looked up through them. A parameter whose type changed starts from its default.
    for (const AnimatorParameter& p : c->Parameters()) {
      detail::ParamValue v{p.name, p.type, p.defaultFloat, p.defaultInt,
                           p.type == AnimatorParameterType::Bool && p.defaultBool};
      auto it = rt.paramIndex.find(p.name);
      if (it != rt.paramIndex.end() && rt.params[static_cast<size_t>(it->second)].type == p.type)
        v = rt.params[static_cast<size_t>(it->second)];
      params.push_back(std::move(v));
    }
    rt.params = std::move(params);
    rt.paramIndex.clear();
    // With duplicate names the last parameter wins here; for states, try_emplace keeps the first.
    for (size_t i = 0; i < rt.params.size(); ++i) rt.paramIndex[rt.params[i].name] = static_cast<int>(i);

    rt.layers.resize(static_cast<size_t>(c->LayerCount()));
    rt.stateCounts.assign(static_cast<size_t>(c->LayerCount()), 0);
    for (int l = 0; l < c->LayerCount(); ++l) {
      LayerRuntime& layer = rt.layers[static_cast<size_t>(l)];
      const AnimatorLayer& cl = c->Layer(l);
      rt.stateCounts[static_cast<size_t>(l)] = cl.states.size();
      layer.stateIndex.clear();
      for (size_t s = 0; s < cl.states.size(); ++s) layer.stateIndex.try_emplace(cl.states[s].name, static_cast<int>(s));
      // New layers arrive with state -1 and are started here, as are layers whose state index no
      // longer exists: with 3 states left, index 3 is out of range. Other layers keep their index
      // and time.
      if (layer.current.state < 0 || layer.current.state >= static_cast<int>(cl.states.size())) {
        layer.current = Playback{DefaultState(l), 0, true};
        layer.inTransition = false;
        layer.weight = l == 0 ? 1.0f : cl.defaultWeight;
      }
    }
    for (const std::string& problem : c->Validate())
      WarnOnce("ctrl:" + c->name + ":" + problem, Who() + ": controller '" + c->name + "': " + problem);
    BindAll();
    return true;
  }

  // -- binding
  int BoundFor(const std::string& path) {
    auto it = rt.boundIndex.find(path);
    if (it != rt.boundIndex.end()) {
      BoundTransform& b = rt.bound[static_cast<size_t>(it->second)];
      if (b.object) return it->second;
    }
    Transform* t = path.empty() ? &self.transform() : self.transform().Find(path);
    if (!t) {
      WarnOnce("path:" + path, Who() + ": no object at path '" + path + "'");
      return -1;
    }
    int index;
    if (it != rt.boundIndex.end()) {
      index = it->second;  // the old object is gone; a new one took its place
    } else {
      index = static_cast<int>(rt.bound.size());
      // Growing rt.bound can move its entries, so references into it must not be held across a
      // call to BoundFor.
      rt.bound.emplace_back();
      rt.boundIndex[path] = index;
    }
    BoundTransform& b = rt.bound[static_cast<size_t>(index)];
    b.path = path;
    b.object = Weak<GameObject>(t->gameObject());
    b.rest = LocalPose{t->LocalPosition(), t->LocalRotation(), t->LocalScale()};
    b.restEuler = t->LocalEulerAngles();
    return index;
  }

  detail::ClipBinding& BindClip(const std::shared_ptr<const AnimationClip>& clip) {
    detail::ClipBinding& binding = rt.clips[clip.get()];
    const auto owner = binding.owner.lock();
    // A freed clip locks to null and so does not match; that and a changed revision both rebuild
    // the binding in place.
    if (owner == clip && binding.revision == clip->Revision()) return binding;
    binding = detail::ClipBinding{};
    binding.owner = clip;
    binding.revision = clip->Revision();
    const auto& curves = clip->Curves();
    for (size_t i = 0; i < curves.size(); ++i) {
      const int b = BoundFor(curves[i].path);
      // A curve without its object is skipped, and is looked for again when the clip is next bound
      // afresh.
      if (b < 0) continue;
      binding.refs.push_back({b, curves[i].property, i});
      rt.bound[static_cast<size_t>(b)].written |= detail::ChannelOf(curves[i].property);
    }
    // Grouping by object lets the targets be made by comparing neighbours, and lets SampleInto
    // walk both lists in one go. For bound indices 2, 0, 2 the targets become 0, 2. The stable
    // sort keeps an object's curves in the clip's order.
    std::stable_sort(binding.refs.begin(), binding.refs.end(), [](const auto& x, const auto& y) { return x.bound < y.bound; });
    for (const auto& r : binding.refs)
      if (binding.targets.empty() || binding.targets.back() != r.bound) binding.targets.push_back(r.bound);
    return binding;
  }

  void BindIK() {
    for (detail::IKGoalState& g : rt.ik) {
      g.upperBound = g.middleBound = g.endBound = -1;
      // With all three paths empty the goal is unused; one empty path beside a filled one stands
      // for the animator's own object.
      if (g.upper.empty() && g.middle.empty() && g.end.empty()) continue;
      g.upperBound = BoundFor(g.upper);
      g.middleBound = BoundFor(g.middle);
      g.endBound = BoundFor(g.end);
      // The pass writes the chain's sampled (or rest) rotation before solving, so goals
      // never build on last frame's solution.
      for (int b : {g.upperBound, g.middleBound, g.endBound})
        if (b >= 0) rt.bound[static_cast<size_t>(b)].written |= detail::kRotationChannel;
    }
  }

  // Binds every clip of the controller and the limb chains; objects no longer driven go
  // back to their rest pose.
  void BindAll() {
    std::vector<unsigned> before;
    for (BoundTransform& b : rt.bound) {
      before.push_back(b.written);
      b.written = 0;
    }
    // Clearing the cache makes BindClip resolve the clips again and set the `written` bits anew; a
    // cached binding would return early and leave them at 0.
    rt.clips.clear();
    if (const AnimatorController* c = Ctrl())
      for (const AnimatorLayer& l : c->Layers())
        for (const AnimatorState& s : l.states) {
          if (s.clip) BindClip(s.clip);
          if (s.blendTree)
            for (const BlendChild& child : s.blendTree->children)
              if (child.clip) BindClip(child.clip);
        }
    BindIK();
    for (size_t i = 0; i < before.size(); ++i) {
      BoundTransform& b = rt.bound[i];
      GameObject* o = b.object.Get();
      // An object that had position and rotation driven and now has only rotation gets its rest
      // position back; its rotation is left to the next pass.
      const unsigned dropped = before[i] & ~b.written;
      if (!o || !dropped) continue;
      Transform& t = o->transform();
      if (dropped & detail::kPositionChannel) t.SetLocalPosition(b.rest.position);
      if (dropped & detail::kRotationChannel) t.SetLocalRotation(b.rest.rotation);
      if (dropped & detail::kScaleChannel) t.SetLocalScale(b.rest.scale);
    }
  }

  // -- playback

  AnimatorStateInfo Info(int layer, const Playback& p) const {
    AnimatorStateInfo info;
    if (!Ctrl() || p.state < 0) return info;
    const AnimatorState& s = State(layer, p.state);
    const double seconds = Seconds(s);
    info.name = s.name;
    info.normalizedTime = static_cast<float>(p.time);
    info.speed = s.speed;
    info.speedMultiplier = Multiplier(s);
    // Length at the present speed: a 2 s motion at speed -2 with multiplier 1 takes 1 s. Near
    // speed 0 the division would blow up, so the length at speed 1 is given.
    const float rate = std::abs(s.speed * info.speedMultiplier);
    info.length = static_cast<float>(rate > 1e-6f ? seconds / rate : seconds);
    info.loop = Loops(s);
    return info;
  }

  // Events of the clip whose time lies on the stretch from a to b (seconds along the clip).
  void CollectEvents(const AnimationClip& clip, bool loop, double a, double b, bool fresh) {
    const auto& events = clip.Events();
    if (events.empty()) return;
    const double length = clip.Length();
    auto passed = [&](double t) {
      // The stretch leaves out its start, which the pass before already covered, and includes its
      // end, so an event on the border fires once. A fresh playback has no pass before it, so its
      // start counts too.
      if (b >= a) return (t > a || (fresh && t >= a)) && t <= b;
      return (t < a || (fresh && t <= a)) && t >= b;
    };
    auto push = [&](const AnimationEvent& e) { rt.pending.push_back({e, clip.name}); };
    auto at = [&](const AnimationEvent& e) { return std::clamp(static_cast<double>(e.time), 0.0, std::max(0.0, length)); };
    if (!loop || length <= 0) {
      if (b >= a) {
        for (const AnimationEvent& e : events)
          if (passed(at(e))) push(e);
      } else {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
          if (passed(at(*it))) push(*it);
      }
      return;
    }
    // Loop k begins at k * length. On a 2 s clip from 1.5 to 2.5, loops 0 and 1 are visited, and
    // an event at 0.2 fires as 2.2 in loop 1.
    long first = static_cast<long>(std::floor(std::min(a, b) / length));
    long last = static_cast<long>(std::floor(std::max(a, b) / length));
    // A jump over loops 0 to 100 starts at loop 36 when playing forwards; backwards the high loops
    // are the oldest, so `last` is lowered instead.
    if (last - first > kMaxLoopsPerPass) {
      if (b >= a) first = last - kMaxLoopsPerPass;
      else last = first + kMaxLoopsPerPass;
    }
    if (b >= a) {
      for (long k = first; k <= last; ++k)
        for (const AnimationEvent& e : events)
          if (passed(static_cast<double>(k) * length + at(e))) push(e);
    } else {
      for (long k = last; k >= first; --k)
        for (auto it = events.rbegin(); it != events.rend(); ++it)
          if (passed(static_cast<double>(k) * length + at(*it))) push(*it);
    }
  }

  // Moves a playback on by dt seconds of animator time; returns its normalised times
  // before and after.
  std::pair<double, double> Step(int layer, Playback& p, float dt) {
    const AnimatorState& s = State(layer, p.state);
    const double before = p.time;
    const bool fresh = p.fresh;
    // Normalised time moves by seconds over the motion's length: 0.5 s at speed 2 on a 4 s motion
    // adds 0.25. It is not wrapped, so loops can be counted for events and exit times.
    p.time += static_cast<double>(dt) * s.speed * Multiplier(s) / Seconds(s);
    p.fresh = false;
    // Events of the clip that weighs most, over the stretch of it this pass played.
    Parts(s, rt.parts);
    const MotionPart* main = nullptr;
    for (const MotionPart& part : rt.parts)
      if (!main || part.weight > main->weight) main = &part;
    if (main) {
      const double length = (*main->clip)->Length();
      // Normalised times are scaled by this clip's own length, not by the blend's, so they match
      // its event times.
      CollectEvents(**main->clip, Loops(s), before * length, p.time * length, fresh);
    }
    return {before, p.time};
  }

  static bool ExitReached(float exitTime, double before, double after, bool fresh, bool loop) {
    // In a looping state an exit time below 1 comes round once per loop. With exit time 0.75 and a
    // pass from 1.6 to 1.8, x = ceil(0.85) + 0.75 = 1.75, which was reached.
    if (loop && exitTime < 1) {
      const double lo = std::min(before, after), hi = std::max(before, after);
      double x = std::max(0.0, std::ceil(lo - exitTime)) + exitTime;
      // An exit point exactly at the start belonged to the pass before, so the next loop's is
      // taken.
      if (x <= lo && !fresh) x += 1;
      return x <= hi;
    }
    // Otherwise the exit time is a threshold: while time runs forwards it stays reached once
    // passed, so a transition can go on waiting for its conditions.
    return after >= exitTime;
  }

  void Begin(int layer, int destination, const AnimatorTransition& t, float fromSeconds) {
    LayerRuntime& l = rt.layers[static_cast<size_t>(layer)];
    const double start = t.offset;
    // A normalised duration is a share of the state being left: 0.25 of a 2 s state is 0.5 s.
    const float seconds = t.durationUnit == DurationUnit::Seconds ? t.duration : t.duration * fromSeconds;
    // Written this way round so that NaN also cuts straight over, as zero and negative durations
    // do.
    if (!(seconds > 0)) {
      l.current = Playback{destination, start, true};
      l.inTransition = false;
      return;
    }
    l.next = Playback{destination, start, true};
    l.inTransition = true;
    l.elapsed = 0;
    l.duration = seconds;
  }

  bool TryTransition(int layer, const AnimatorTransition& t, bool fromAnyState, double before, double after,
                     bool fresh) {
    LayerRuntime& l = rt.layers[static_cast<size_t>(layer)];
    const int destination = StateIndex(layer, t.destination);
    if (destination < 0) return false;
    if (fromAnyState && !t.canTransitionToSelf && destination == l.current.state) return false;
    if (!t.hasExitTime && t.conditions.empty()) return false;
    const AnimatorState& from = State(layer, l.current.state);
    if (t.hasExitTime && !ExitReached(t.exitTime, before, after, fresh, Loops(from))) return false;
    for (const AnimatorCondition& c : t.conditions)
      if (!Holds(c)) return false;
    // Triggers are used up after the whole test has passed, so a transition that fails leaves them
    // set. Holds has found each parameter, so the lookup here succeeds. Parameters are shared by
    // the layers: a trigger taken by layer 0 is down again when layer 1 steps.
    for (const AnimatorCondition& c : t.conditions) {
      auto it = rt.paramIndex.find(c.parameter);
      detail::ParamValue& p = rt.params[static_cast<size_t>(it->second)];
      if (p.type == AnimatorParameterType::Trigger) p.b = false;
    }
    Begin(layer, destination, t, Info(layer, l.current).length);
    return true;
  }

  void StepLayer(int layer, float dt) {
    LayerRuntime& l = rt.layers[static_cast<size_t>(layer)];
    const AnimatorLayer& cl = Ctrl()->Layer(layer);
    if (cl.states.empty() || l.current.state < 0) return;
    const bool fresh = l.current.fresh;
    const auto [before, after] = Step(layer, l.current, dt);
    if (l.inTransition) {
      // Both sides keep playing during the fade, so both can raise events.
      Step(layer, l.next, dt);
      // The magnitude is used so that a fade also comes to its end when the animator runs
      // backwards.
      l.elapsed += std::abs(dt);
      if (l.elapsed >= l.duration) {
        l.current = l.next;
        l.inTransition = false;
      }
      return;  // a cross-fade runs to its end before the next transition
    }
    // Any-state transitions are tried before the state's own, and the first in list order that
    // fires ends the search, so a layer starts at most one transition per pass.
    for (const AnimatorTransition& t : cl.anyStateTransitions)
      if (TryTransition(layer, t, true, before, after, fresh)) return;
    const AnimatorState& s = State(layer, l.current.state);
    for (const AnimatorTransition& t : s.transitions)
      if (TryTransition(layer, t, false, before, after, fresh)) return;
  }

  // -- sampling
  // Poses the objects a state drives into a sample slot: its parts summed by weight, an
  // object some part leaves alone taking its rest pose for that share.
  void SampleInto(int layer, const Playback& p, size_t slot) {
    const AnimatorState& s = State(layer, p.state);
    std::vector<MotionPart>& parts = rt.sampleParts;
    Parts(s, parts);
    if (parts.empty()) return;
    // All parts are bound before references into rt.bound are taken, because binding can add
    // entries. The scratch lists then have to grow as well.
    for (const MotionPart& part : parts) BindClip(*part.clip);
    if (rt.poses.size() < rt.bound.size()) Resize();
    const bool loop = Loops(s);
    std::vector<int>& touched = rt.touched;
    touched.clear();
    for (const MotionPart& part : parts) {
      const AnimationClip& clip = **part.clip;
      const detail::ClipBinding& binding = rt.clips[&clip];
      const float t = PartTime(clip, p.time, loop);
      const auto& curves = clip.Curves();
      // r is not reset between targets: refs and targets have the same order, so the two advance
      // together.
      size_t r = 0;
      for (int target : binding.targets) {
        const size_t i = static_cast<size_t>(target);
        const BoundTransform& b = rt.bound[i];
        detail::PoseBuilder builder(b.rest, b.restEuler);
        for (; r < binding.refs.size() && binding.refs[r].bound == target; ++r)
          builder.Set(binding.refs[r].property, curves[binding.refs[r].curve].curve.Evaluate(t));
        const LocalPose pose = builder.Result();
        if (rt.sumWeight[i] == 0) {
          touched.push_back(target);
          rt.sumPosition[i] = Vector3{0, 0, 0};
          rt.sumScale[i] = Vector3{0, 0, 0};
          rt.sumRotation[i] = Quaternion{0, 0, 0, 0};
        }
        Quaternion q = pose.rotation;
        // q and -q are the same rotation but cancel out in a sum, so each is turned to the rest
        // rotation's side first.
        if (glm::dot(q, b.rest.rotation) < 0) q = -q;
        rt.sumPosition[i] += part.weight * pose.position;
        rt.sumScale[i] += part.weight * pose.scale;
        rt.sumRotation[i] = rt.sumRotation[i] + q * part.weight;
        rt.sumWeight[i] += part.weight;
      }
    }
    for (int target : touched) {
      const size_t i = static_cast<size_t>(target);
      const BoundTransform& b = rt.bound[i];
      // If the parts driving this object weigh 0.7 together, 0.3 is left for the rest pose: a
      // sampled x of 10 over a rest x of 0 gives 7.
      const float rest = std::max(0.0f, 1 - rt.sumWeight[i]);
      Quaternion q = b.rest.rotation;
      LocalPose& out = rt.samples[slot][i];
      out.position = rt.sumPosition[i] + rest * b.rest.position;
      out.scale = rt.sumScale[i] + rest * b.rest.scale;
      q = rt.sumRotation[i] + q * rest;
      const float len = glm::length(q);
      // Dividing by the length makes the weighted sum a unit quaternion again; a sum close to zero
      // has no usable direction, so the rest rotation is taken.
      out.rotation = len > 1e-6f ? q / len : b.rest.rotation;
      rt.sampled[slot][i] = 1;
      rt.sumWeight[i] = 0;
    }
  }

  // Grows the scratch to the bound objects; objects bound since start at their rest pose.
  void Resize() {
    const size_t n = rt.bound.size();
    const size_t old = rt.poses.size();
    // Existing entries are left alone, as the lower layers' result may already be in them when
    // SampleInto calls this.
    rt.poses.resize(n);
    for (size_t i = old; i < n; ++i) rt.poses[i] = rt.bound[i].rest;
    rt.sumPosition.resize(n);
    rt.sumScale.resize(n);
    rt.sumRotation.resize(n);
    rt.sumWeight.resize(n, 0.0f);
    for (size_t slot = 0; slot < 2; ++slot) {
      rt.samples[slot].resize(n);
      rt.sampled[slot].resize(n, 0);
    }
  }

  void SampleLayer(int layer) {
    LayerRuntime& l = rt.layers[static_cast<size_t>(layer)];
    if (l.current.state < 0) return;
    // 0.1 s into a 0.4 s fade gives 0.25, so the weights are 0.75 for the current state and 0.25
    // for the next.
    const float fade = l.inTransition && l.duration > 0 ? std::clamp(l.elapsed / l.duration, 0.0f, 1.0f) : 0.0f;
    const size_t count = l.inTransition ? 2 : 1;
    const float weights[2] = {l.inTransition ? 1 - fade : 1.0f, fade};
    SampleInto(layer, l.current, 0);
    if (l.inTransition) SampleInto(layer, l.next, 1);
    const float layerWeight = layer == 0 ? 1.0f : std::clamp(l.weight, 0.0f, 1.0f);
    for (size_t i = 0; i < rt.bound.size(); ++i) {
      const bool touched = rt.sampled[0][i] || (count > 1 && rt.sampled[1][i]);
      if (!touched) continue;
      // A state that does not drive this object contributes what lies below it: the rest
      // pose on the first layer, the lower layers' result above it.
      const LocalPose& below = rt.poses[i];
      Vector3 position{0, 0, 0}, scale{0, 0, 0};
      Quaternion rotation{0, 0, 0, 0};
      Quaternion reference{1, 0, 0, 0};
      for (size_t k = 0; k < count; ++k) {
        const LocalPose& p = rt.sampled[k][i] ? rt.samples[k][i] : below;
        position += weights[k] * p.position;
        scale += weights[k] * p.scale;
        Quaternion q = p.rotation;
        if (k == 0) reference = q;
        else if (glm::dot(reference, q) < 0) q = -q;
        rotation = rotation + q * weights[k];
      }
      const float len = glm::length(rotation);
      rotation = len > 1e-6f ? rotation / len : below.rotation;
      // `out` is the same entry as `below`. Each line reads just the field it then writes, so the
      // lower result is still there when needed.
      LocalPose& out = rt.poses[i];
      out.position = glm::mix(below.position, position, layerWeight);
      out.scale = glm::mix(below.scale, scale, layerWeight);
      out.rotation = Slerp(below.rotation, rotation, layerWeight);
    }
    for (size_t slot = 0; slot < 2; ++slot) std::fill(rt.sampled[slot].begin(), rt.sampled[slot].end(), 0);
  }

  void SolveGoals() {
    for (const detail::IKGoalState& g : rt.ik) {
      if (g.upperBound < 0 || g.middleBound < 0 || g.endBound < 0) continue;
      GameObject* u = rt.bound[static_cast<size_t>(g.upperBound)].object.Get();
      GameObject* m = rt.bound[static_cast<size_t>(g.middleBound)].object.Get();
      GameObject* e = rt.bound[static_cast<size_t>(g.endBound)].object.Get();
      if (!u || !m || !e) continue;
      const float w = std::clamp(g.positionWeight, 0.0f, 1.0f);
      if (w > 0) {
        // The goal pulls from where the animation put the end: with weight 0.5 the target lies
        // half way between that and the goal position.
        const Vector3 sampled = e->transform().Position();
        SolveTwoBoneIK(u->transform(), m->transform(), e->transform(), glm::mix(sampled, g.position, w), g.hint);
      }
      const float wr = std::clamp(g.rotationWeight, 0.0f, 1.0f);
      // Done after the chain is solved, so that it blends from the rotation the end has by then.
      if (wr > 0) e->transform().SetRotation(Slerp(e->transform().Rotation(), g.rotation, wr));
    }
  }

  void Pass(float seconds) {
    Sync();
    // A NaN or infinite step would spoil the playback times for good, so it counts as 0; the pose
    // is still written.
    const float dt = std::isfinite(seconds) ? seconds * self.speed : 0.0f;
    const AnimatorController* c = Ctrl();
    const int layerCount = c ? c->LayerCount() : 0;
    for (int l = 0; l < layerCount; ++l) StepLayer(l, dt);

    Resize();
    for (size_t i = 0; i < rt.bound.size(); ++i) rt.poses[i] = rt.bound[i].rest;  // unanimated objects rest
    // The order matters, since a layer blends over what the ones below it left in rt.poses.
    for (int l = 0; l < layerCount; ++l) SampleLayer(l);
    for (size_t i = 0; i < rt.bound.size(); ++i) {
      const BoundTransform& b = rt.bound[i];
      GameObject* o = b.object.Get();
      // Channels that no clip or goal drives are not written, so other code can move them.
      if (!o || !b.written) continue;
      Transform& t = o->transform();
      if (b.written & detail::kPositionChannel) t.SetLocalPosition(rt.poses[i].position);
      if (b.written & detail::kRotationChannel) t.SetLocalRotation(rt.poses[i].rotation);
      if (b.written & detail::kScaleChannel) t.SetLocalScale(rt.poses[i].scale);
    }

    // Handlers run after the animated pose is in the transforms and before the goals are solved,
    // so goals they set from it take effect in this pass.
    for (int l = 0; l < layerCount; ++l)
      if (c->Layer(l).ikPass) rt.ikHandlers.Raise(l);
    SolveGoals();
  }

  void Deliver() {
    // Events raised by the handlers wait for the next pass; the buffer goes back when empty.
    // A handler that makes the animator deliver again gets a list of its own.
    std::vector<detail::PendingEvent> nested;
    std::vector<detail::PendingEvent>& events = rt.inDelivery ? nested : rt.delivering;
    const bool outer = !rt.inDelivery;
    rt.inDelivery = true;
    events.clear();
    // Taking the whole list first leaves rt.pending empty, so the loop does not run over the list
    // that new events are added to.
    events.swap(rt.pending);
    for (const detail::PendingEvent& p : events) {
      auto it = rt.handlers.find(p.event.functionName);
      if (it == rt.handlers.end() || it->second.Empty()) {
        WarnOnce("event:" + p.event.functionName,
                 Who() + ": event '" + p.event.functionName + "' of clip '" + p.clip + "' has no handler");
        continue;
      }
      it->second.Raise(p.event);
    }
    events.clear();
    if (rt.pending.empty()) rt.pending.swap(events);
    if (outer) rt.inDelivery = false;
  }

  // Resolves a layer for Play and CrossFade; -1 when the state is unknown (warned).
  int LayerFor(std::string_view stateName, int layer) {
    if (!Ctrl()) {
      Log::Warning(Who() + ": no controller to play '" + std::string(stateName) + "'");
      return -1;
    }
    Sync();
    // A negative layer means the first one that has the state.
    if (layer < 0) {
      for (int l = 0; l < Ctrl()->LayerCount(); ++l)
        if (StateIndex(l, stateName) >= 0) return l;
    } else if (layer < Ctrl()->LayerCount() && StateIndex(layer, stateName) >= 0) {
      return layer;
    }
    Log::Warning(Who() + ": no state '" + std::string(stateName) + "'" +
                 (layer >= 0 ? " in layer " + std::to_string(layer) : std::string()));
    return -1;
  }

  // Ends a running cross-fade on whichever side weighs more.
  void Settle(LayerRuntime& l) {
    if (!l.inTransition) return;
    // A new fade has to begin from a single playback, so one of the two is given up. At 0.3 s of a
    // 0.5 s fade the ratio is 0.6, and `next` is kept together with its time.
    if (l.duration <= 0 || l.elapsed / l.duration >= 0.5f) l.current = l.next;
    l.inTransition = false;
  }

  void Fade(std::string_view stateName, int layer, float normalizedTime, float seconds, bool normalizedDuration,
            float duration) {
    const int li = LayerFor(stateName, layer);
    if (li < 0) return;
    LayerRuntime& l = rt.layers[static_cast<size_t>(li)];
    const int index = StateIndex(li, stateName);
    const bool noTime = NoTimeGiven(normalizedTime) || std::isnan(normalizedTime);
    // Asking again for the state already playing or being faded to changes nothing, so a call in
    // every frame does not restart the fade.
    if (noTime && ((!l.inTransition && l.current.state == index) || (l.inTransition && l.next.state == index))) return;
    const float fadeSeconds = normalizedDuration ? duration * Info(li, l.current).length : seconds;
    Settle(l);
    AnimatorTransition t;
    t.offset = noTime ? 0.0f : normalizedTime;
    t.duration = fadeSeconds;
    t.durationUnit = DurationUnit::Seconds;
    Begin(li, index, t, 0);
  }
};

}  // namespace

// ---- Animator ------------------------------------------------------------------------------

Animator::Animator() : rt_(std::make_unique<AnimatorRuntime>()) {}
Animator::~Animator() = default;

void Animator::Awake() {
  // Two hooks cover the update modes. updateMode is read at each call, so it can be changed while
  // running, and just one of the two hooks acts for a given mode. Neither acts before Start.
  Keep(player().AddHook(FramePhase::Tweens, [this] {
    if (!started_ || !IsActiveAndEnabled() || updateMode == AnimatorUpdateMode::AnimatePhysics) return;
    Advance(updateMode == AnimatorUpdateMode::UnscaledTime ? time().unscaledDeltaTime : time().deltaTime);
  }));
  Keep(player().AddHook(FramePhase::AfterFixedStep, [this] {
    if (!started_ || !IsActiveAndEnabled() || updateMode != AnimatorUpdateMode::AnimatePhysics) return;
    Advance(time().fixedDeltaTime);
  }));
}

void Animator::Start() { started_ = true; }

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  Ops ops{*this, *rt_};
  // What each layer plays now, by name and normalised time.
  struct Kept {
    std::string state;
    double normalized = 0;
  };
  std::vector<Kept> kept;
  if (rt_->controller) {
    // The old controller is synced first so that the state indices read here match its present
    // states.
    ops.Sync();
    for (int l = 0; l < static_cast<int>(rt_->layers.size()); ++l) {
      LayerRuntime& layer = rt_->layers[static_cast<size_t>(l)];
      ops.Settle(layer);
      if (layer.current.state < 0) {
        kept.push_back({});
        continue;
      }
      kept.push_back({ops.State(l, layer.current.state).name, layer.current.time});
    }
  }
  rt_->controller = std::move(controller);
  rt_->controllerRevision = 0;
  // With the counts cleared, Sync sees a difference as soon as the new controller has a layer.
  rt_->stateCounts.clear();
  // A state of -1 also makes Sync put the layer weights back to their defaults.
  for (LayerRuntime& layer : rt_->layers) layer.current.state = -1;  // re-chosen below
  if (!rt_->controller) {
    rt_->layers.clear();
    // With no clips left, BindAll puts the objects back to their rest pose, apart from the
    // rotations that IK chains hold.
    ops.BindAll();
    return;
  }
  ops.Sync();
  for (int l = 0; l < static_cast<int>(rt_->layers.size()) && l < static_cast<int>(kept.size()); ++l) {
    const int index = ops.StateIndex(l, kept[static_cast<size_t>(l)].state);
    if (index < 0) continue;
    LayerRuntime& layer = rt_->layers[static_cast<size_t>(l)];
    // Not fresh, so events at the kept time are not raised a second time. A layer whose state the
    // new controller lacks stays at the default chosen by Sync.
    layer.current = Playback{index, kept[static_cast<size_t>(l)].normalized, false};
  }
}

const AnimatorController* Animator::Controller() const { return rt_->controller.get(); }

// A missing parameter or one of another type is ignored with a single warning. The same holds for
// the setters and getters below, where the getters return 0 or false.
void Animator::SetFloat(std::string_view parameter, float value) {
  if (auto* p = Ops{*this, *rt_}.Param(parameter, AnimatorParameterType::Float, "float")) p->f = value;
}
void Animator::SetInteger(std::string_view parameter, int value) {
  if (auto* p = Ops{*this, *rt_}.Param(parameter, AnimatorParameterType::Int, "integer")) p->i = value;
}
void Animator::SetBool(std::string_view parameter, bool value) {
  if (auto* p = Ops{*this, *rt_}.Param(parameter, AnimatorParameterType::Bool, "bool")) p->b = value;
}
// The trigger stays set across passes until a transition uses it up or ResetTrigger clears it.
void Animator::SetTrigger(std::string_view parameter) {
  if (auto* p = Ops{*this, *rt_}.Param(parameter, AnimatorParameterType::Trigger, "trigger")) p->b = true;
}
void Animator::ResetTrigger(std::string_view parameter) {
  if (auto* p = Ops{*this, *rt_}.Param(parameter, AnimatorParameterType::Trigger, "trigger")) p->b = false;
}
float Animator::GetFloat(std::string_view parameter) const {
  // The cast is needed because Param calls Sync, which can rebuild the runtime even for a read.
  auto* p = Ops{const_cast<Animator&>(*this), *rt_}.Param(parameter, AnimatorParameterType::Float, "float");
  return p ? p->f : 0.0f;
}
int Animator::GetInteger(std::string_view parameter) const {
  auto* p = Ops{const_cast<Animator&>(*this), *rt_}.Param(parameter, AnimatorParameterType::Int, "integer");
  return p ? p->i : 0;
}
bool Animator::GetBool(std::string_view parameter) const {
  auto* p = Ops{const_cast<Animator&>(*this), *rt_}.Param(parameter, AnimatorParameterType::Bool, "bool");
  return p && p->b;
}
bool Animator::HasParameter(std::string_view parameter) const {
  Ops{const_cast<Animator&>(*this), *rt_}.Sync();
  return rt_->paramIndex.count(parameter) > 0;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  Ops ops{*this, *rt_};
  const int li = ops.LayerFor(stateName, layer);
  if (li < 0) return;
  LayerRuntime& l = rt_->layers[static_cast<size_t>(li)];
  const int index = ops.StateIndex(li, stateName);
  // Without a start time, a state already playing or being faded to keeps its progress, and
  // another one starts at 0. With a start time the state is set to it even if it is already
  // playing.
  if (NoTimeGiven(normalizedTime)) {
    if (l.current.state == index) {
      // keeps playing where it is
    } else if (l.inTransition && l.next.state == index) {
      l.current = l.next;
    } else {
      l.current = Playback{index, 0, true};
    }
  } else {
    const double t = std::isfinite(normalizedTime) ? normalizedTime : 0.0;
    l.current = Playback{index, t, true};
  }
  l.inTransition = false;
}

void Animator::CrossFade(std::string_view stateName, float normalizedDuration, int layer, float normalizedTime) {
  Ops{*this, *rt_}.Fade(stateName, layer, normalizedTime, 0, true, normalizedDuration);
}

void Animator::CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer, float normalizedTime) {
  Ops{*this, *rt_}.Fade(stateName, layer, normalizedTime, seconds, false, 0);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  Ops ops{const_cast<Animator&>(*this), *rt_};
  ops.Sync();  // layers or states added to the controller since the last pass
  if (!rt_->controller || layer < 0 || layer >= static_cast<int>(rt_->layers.size())) return {};
  return ops.Info(layer, rt_->layers[static_cast<size_t>(layer)].current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
  if (!IsInTransition(layer)) return {};
  return Ops{const_cast<Animator&>(*this), *rt_}.Info(layer, rt_->layers[static_cast<size_t>(layer)].next);
}

bool Animator::IsInTransition(int layer) const {
  return rt_->controller && layer >= 0 && layer < static_cast<int>(rt_->layers.size()) &&
         rt_->layers[static_cast<size_t>(layer)].inTransition;
}

AnimatorTransitionInfo Animator::GetAnimatorTransitionInfo(int layer) const {
  if (!IsInTransition(layer)) return {};
  const LayerRuntime& l = rt_->layers[static_cast<size_t>(layer)];
  return {l.duration > 0 ? std::clamp(l.elapsed / l.duration, 0.0f, 1.0f) : 1.0f, l.duration};
}

int Animator::LayerCount() const { return rt_->controller ? rt_->controller->LayerCount() : 0; }

int Animator::GetLayerIndex(std::string_view layerName) const {
  for (int l = 0; l < LayerCount(); ++l)
    if (rt_->controller->Layer(l).name == layerName) return l;
  return -1;
}

float Animator::GetLayerWeight(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(rt_->layers.size())) return 0;
  return layer == 0 ? 1.0f : rt_->layers[static_cast<size_t>(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
  // The first layer counts in full when sampled, so there is no weight to set for it.
  if (layer <= 0 || layer >= static_cast<int>(rt_->layers.size()) || !std::isfinite(weight)) return;
  rt_->layers[static_cast<size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

Subscription Animator::OnEvent(std::string functionName, std::function<void(const AnimationEvent&)> handler) {
  // Handlers for one name share a list, created at the first subscription. Adding to a std::map
  // keeps iterators valid, so a handler may subscribe to a new name while Deliver runs.
  return rt_->handlers.try_emplace(std::move(functionName)).first->second.Subscribe(std::move(handler));
}

void Animator::SetIKChain(AvatarIKGoal goal, std::string upperPath, std::string middlePath, std::string endPath) {
  detail::IKGoalState& g = rt_->ik[GoalIndex(goal)];
  g.upper = std::move(upperPath);
  g.middle = std::move(middlePath);
  g.end = std::move(endPath);
  // BindAll and not just BindIK, so that objects of the former chain are released and go back to
  // their rest rotation if no clip drives it.
  Ops{*this, *rt_}.BindAll();
}

void Animator::SetIKPosition(AvatarIKGoal goal, const Vector3& worldPosition) {
  rt_->ik[GoalIndex(goal)].position = worldPosition;
}
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
  rt_->ik[GoalIndex(goal)].positionWeight = std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
}
void Animator::SetIKRotation(AvatarIKGoal goal, const Quaternion& worldRotation) {
  rt_->ik[GoalIndex(goal)].rotation = glm::normalize(worldRotation);
}
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
  rt_->ik[GoalIndex(goal)].rotationWeight = std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
}
void Animator::SetIKHintPosition(AvatarIKGoal goal, std::optional<Vector3> worldPosition) {
  rt_->ik[GoalIndex(goal)].hint = worldPosition;
}
Vector3 Animator::GetIKPosition(AvatarIKGoal goal) const { return rt_->ik[GoalIndex(goal)].position; }
float Animator::GetIKPositionWeight(AvatarIKGoal goal) const { return rt_->ik[GoalIndex(goal)].positionWeight; }
Quaternion Animator::GetIKRotation(AvatarIKGoal goal) const { return rt_->ik[GoalIndex(goal)].rotation; }
float Animator::GetIKRotationWeight(AvatarIKGoal goal) const { return rt_->ik[GoalIndex(goal)].rotationWeight; }

Subscription Animator::OnIK(std::function<void(int layer)> handler) {
  return rt_->ikHandlers.Subscribe(std::move(handler));
}

void Animator::Advance(float seconds) {
  if (rt_->inPass) return;  // an event or IK handler asking for a pass inside one
  rt_->inPass = true;
  Ops ops{*this, *rt_};
  ops.Pass(seconds);
  // Events go out after the pass has finished, so handlers see the final pose.
  ops.Deliver();
  rt_->inPass = false;
}

void Animator::Rebind() {
  Ops ops{*this, *rt_};
  for (BoundTransform& b : rt_->bound) {
    Transform* t = b.path.empty() ? &transform() : transform().Find(b.path);
    if (!t) {
      b.object.Reset();
    } else if (b.object.Get() != &t->gameObject()) {
      // The rest pose is taken anew only for a different object. For the same object the present
      // pose may be an animated one, and taking it as rest would make that pose stick.
      b.object = Weak<GameObject>(t->gameObject());
      b.rest = LocalPose{t->LocalPosition(), t->LocalRotation(), t->LocalScale()};
      b.restEuler = t->LocalEulerAngles();
    }
  }
  ops.BindAll();
}

}  // namespace Terrace
