/*
 * Runs the frame and the life of the objects in it. Step reads the clock, spends the accumulated
 * time in whole fixed steps, runs the frame and late moments, and leaves destruction and scene
 * loads to the end. Register lists a component both for the moments and for its start. Destroy
 * only marks and queues; ProcessDestruction later runs the callbacks and frees the memory. The raw
 * pointers in components_ and pendingStart_ stay usable during a frame because that pass drops
 * them before it frees their owners.
 */
#include "engine/core/player.h"

#include <algorithm>
#include <cassert>

#include "engine/core/frame_loop_guard.h"
#include "engine/core/log.h"

namespace Terrace {

Player::Player(std::unique_ptr<Clock> clock) : clock_(std::move(clock)) {}

Player::~Player() {
  StateScope scope(state_);
  Shutdown();
}

Subscription Player::AddHook(FramePhase phase, std::function<void()> hook) {
  return hooks_[static_cast<size_t>(phase)].Subscribe(std::move(hook));
}

void Player::Boot(int buildIndex) {
  StateScope scope(state_);
  scenes_.pending_ = buildIndex;
  LoadPendingScene();
}

// The frame, in order. This is the one place the order is written down.
void Player::Step() {
  StateScope scope(state_);  // everything the frame runs reads this player's state
  const FrameLoopGuard::StepScope stepping(frameLoopGuard_);
  BeginFrame();
  Raise(FramePhase::FrameStart);

  // 1. Input.
  input_.BeginFrame();
  Raise(FramePhase::AfterInput);

  // 2. Fixed steps (physics, fixed step, trigger and collision callbacks).
  RunStarts();
  RunFixedSteps();

  // 3. Frame step; background results handed back; resumed tasks; tweens; delayed and repeated calls.
  RunStarts();
  ForEachStarted(&Component::Update);
  Raise(FramePhase::BeforeTasks);
  background_->HandBack();
  tasks_.ResumeFrameStep();
  Raise(FramePhase::Tweens);
  tasks_.RunDelayedCalls();

  // 4. Late step, rendering.
  ForEachStarted(&Component::LateUpdate);
  Raise(FramePhase::Render);

  // 5. End-of-frame tasks, then the main-thread dispatcher's queue.
  tasks_.ResumeEndOfFrame();
  dispatcher_->RunPending();

  // 6. Deferred destruction and scene loads.
  ProcessDestruction();
  LoadPendingScene();
  Raise(FramePhase::FrameEnd);
}

void Player::BeginFrame() {
  const double now = clock_->FrameStart();
  // A clock that steps back counts as no time passed, so no time here runs backwards.
  const double elapsed = std::max(0.0, now - lastFrameStart_);
  lastFrameStart_ = now;
  const double capped = std::min(elapsed, static_cast<double>(time_.maximumDeltaTime));
  const double scaled = capped * time_.timeScale;
  ++time_.frameCount;
  time_.unscaledDeltaTime = static_cast<float>(elapsed);
  time_.deltaTime = static_cast<float>(scaled);
  time_.unscaledTime += elapsed;
  time_.time += scaled;
  time_.realtimeSinceStartup = now;
  accumulator_ += scaled;
}

void Player::RunFixedSteps() {
  const double step = time_.fixedDeltaTime;
  // A step of zero or less would never drain the accumulator, and the loop would not end.
  if (step <= 0) return;
  const float frameDelta = time_.deltaTime;
  const double frameTime = time_.time;
  while (accumulator_ + kTimeEpsilon >= step) {
    accumulator_ -= step;
    time_.fixedTime += step;
    time_.inFixedTimeStep = true;
    // Inside a fixed step, deltaTime and time read as the fixed values, so the same component code
    // works in either step. The frame's own values are put back after the loop.
    time_.deltaTime = time_.fixedDeltaTime;
    time_.time = time_.fixedTime;
    Raise(FramePhase::PhysicsStep);
    ForEachStarted(&Component::FixedUpdate);
    Raise(FramePhase::AfterFixedStep);
    tasks_.ResumeAfterFixedStep();
  }
  // The epsilon lets a step run that rounding left a hair short, which can push the accumulator
  // just below zero.
  if (accumulator_ < 0) accumulator_ = 0;
  time_.inFixedTimeStep = false;
  time_.deltaTime = frameDelta;
  time_.time = frameTime;
}

void Player::RunStarts() {
  if (!startsDue_) return;
  startsDue_ = false;
  // Starts may add components; those start in this pass too.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (!c || c->started_ || c->destroyed_ || !c->live_) continue;
    c->started_ = true;
    c->Start();
  }
  // Components that are not live yet stay listed for a later pass.
  std::erase_if(pendingStart_, [](Component* c) { return !c || c->started_ || c->destroyed_; });
}

// Walks by index because a callback may add components and make the vector reallocate. A component
// whose destruction is only queued still gets its moments until the end of the frame.
void Player::ForEachStarted(void (Component::*moment)()) {
  const size_t count = components_.size();  // components added meanwhile wait a frame
  for (size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    if (c && c->live_ && c->started_ && !c->destroyed_) (c->*moment)();
  }
}

void Player::Register(Component& c) {
  components_.push_back(&c);
  pendingStart_.push_back(&c);
  startsDue_ = true;
  // While a scene is being built, waking waits until the builder has returned, so no component
  // wakes among half-built objects.
  if (buildingScene_ > 0) {
    deferredWake_.push_back(&c);
  } else {
    c.Refresh();
  }
}

GameObject& Player::CreateObject(std::string name) {
  StateScope scope(state_);
  Scene& scene = *scenes_.active_;
  objects_.push_back(std::make_unique<GameObject>(static_cast<PlayerHost&>(*this), scene, std::move(name)));
  // The reference survives growth of objects_, since the vector holds pointers and not the objects
  // themselves.
  return *objects_.back();
}

void Player::Destroy(GameObject& object, float delay) {
  if (object.destroyPending_) return;
  if (delay > 0) {
    // Due in scaled time: at time 10 a delay of 2.5 is due at 12.5, and a timeScale of 0 holds it
    // back. The weak handle covers an object that is destroyed sooner by other means.
    timedDestroys_.push_back(TimedDestroy{Weak<GameObject>(object), time_.time + delay});
    return;
  }
  object.destroyPending_ = true;
  destroyObjects_.push_back(&object);
}

void Player::Destroy(Component& component) {
  if (component.destroyPending_) return;
  component.destroyPending_ = true;
  ++component.gameObject_->componentsVersion_;
  destroyComponents_.push_back(&component);
}

// Marks the root, because a scene load looks only at the scene of the roots; the whole tree around
// the object is therefore kept.
void Player::DontDestroyOnLoad(GameObject& object) {
  GameObject& root = object.transform().Root().gameObject();
  root.scene_ = &scenes_.persistent_;
}

// Ends a component without freeing it. OnDisable runs only if it is live and OnDestroy only if it
// was awoken. Tasks and invokes are stopped after both callbacks, so those started within them go
// too.
void Player::DestroyNow(Component& c) {
  // A component can be queued by itself and also belong to a destroyed object; the second visit
  // ends here.
  if (c.destroyed_) return;
  if (!c.destroyPending_) ++c.gameObject_->componentsVersion_;
  c.destroyPending_ = true;
  if (c.live_) {
    c.live_ = false;
    c.OnDisable();
  }
  if (c.awoken_) c.OnDestroy();
  tasks_.StopAll(c);
  tasks_.CancelInvokes(c);
  c.kept_.clear();
  c.destroyed_ = true;
  c.lifetime_.End();
}

void Player::ProcessDestruction() {
  for (auto it = timedDestroys_.begin(); it != timedDestroys_.end();) {
    GameObject* o = it->object.Get();
    if (!o || o->destroyPending_) {
      it = timedDestroys_.erase(it);
    } else if (time_.time + kTimeEpsilon >= it->due) {
      Destroy(*o);
      it = timedDestroys_.erase(it);
    } else {
      ++it;
    }
  }
  if (destroyObjects_.empty() && destroyComponents_.empty()) return;

  // OnDestroy may destroy more; keep going until nothing is left.
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    // Taking the list out first lets callbacks queue more without disturbing this loop; the outer
    // loop picks those up.
    auto components = std::exchange(destroyComponents_, {});
    for (Component* c : components) DestroyNow(*c);
    auto objects = std::exchange(destroyObjects_, {});
    for (GameObject* root : objects) {
      // Already gone as part of an earlier subtree in this batch.
      if (root->dead_) continue;
      // The whole subtree goes, parents before children.
      std::vector<GameObject*> subtree{root};
      // The list grows while it is walked, level by level: A with children B and C, and D under B,
      // gives A, B, C, D.
      for (size_t i = 0; i < subtree.size(); ++i)
        for (Transform* child : subtree[i]->transform().Children()) subtree.push_back(&child->gameObject());
      for (GameObject* o : subtree) {
        o->destroyPending_ = true;
        for (auto& c : o->components_) DestroyNow(*c);
      }
      root->transform().Detach();
      for (GameObject* o : subtree) {
        o->dead_ = true;
        o->lifetime_.End();
      }
    }
  }

  // The raw pointers go before the components and objects are freed below; in the reverse order
  // these tests would read freed memory.
  std::erase_if(components_, [](Component* c) { return c->destroyed_; });
  std::erase_if(pendingStart_, [](Component* c) { return c->destroyed_; });
  for (auto& o : objects_) {
    if (o->dead_) continue;
    if (std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroyed_; }) > 0)
      ++o->componentsVersion_;
  }
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->dead_; });
}

void Player::LoadPendingScene() {
  if (!scenes_.pending_) return;
  const int index = *scenes_.pending_;
  // Cleared before anything runs, so a load requested by OnDestroy or by the builder is kept for
  // the end of a later frame.
  scenes_.pending_.reset();
  // The old scene goes first, except what was kept.
  for (auto& o : objects_)
    if (!o->transform().Parent() && o->scene_ == scenes_.active_.get()) Destroy(*o);
  // Destroy only queued the old roots; they must be gone before the new scene is built.
  ProcessDestruction();
  BuildScene(index);
}

void Player::BuildScene(int buildIndex) {
  const auto* entry = scenes_.Entry(buildIndex);
  assert(entry && "scene not registered");
  // Set before the builder runs, since CreateObject gives new objects the active scene.
  scenes_.active_ = std::make_unique<Scene>(Scene{entry->name, entry->buildIndex});
  ++buildingScene_;
  entry->build(*this);
  --buildingScene_;
  // Wake the new objects in creation order, as if they had been created one by one.
  auto wake = std::exchange(deferredWake_, {});
  for (Component* c : wake) c->Refresh();
  scenes_.sceneLoaded.Raise(*scenes_.active_);
}

std::vector<GameObject*> Player::RootObjects() const {
  std::vector<GameObject*> roots;
  for (auto& o : objects_)
    if (!o->transform().Parent() && !o->dead_) roots.push_back(o.get());
  return roots;
}

// The oldest match wins, as objects_ is in creation order. Objects already queued for destruction
// are passed over, though they still exist.
GameObject* Player::Find(std::string_view name, IncludeInactive inactive) const {
  for (auto& o : objects_) {
    if (o->destroyPending_ || o->name != name) continue;
    if (inactive == IncludeInactive::Yes || o->ActiveInHierarchy()) return o.get();
  }
  return nullptr;
}

GameObject* Player::FindWithTag(std::string_view tag) const {
  for (auto& o : objects_)
    if (!o->destroyPending_ && o->tag == tag && o->ActiveInHierarchy()) return o.get();
  return nullptr;
}

std::vector<GameObject*> Player::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (!o->destroyPending_ && o->tag == tag && o->ActiveInHierarchy()) out.push_back(o.get());
  return out;
}

// Unlike the frame's moments, this also reaches live components that have not started yet.
void Player::SetApplicationFocus(bool hasFocus) {
  StateScope scope(state_);
  const size_t count = components_.size();
  for (size_t i = 0; i < count; ++i)
    if (components_[i]->live_) components_[i]->OnApplicationFocus(hasFocus);
}

void Player::SetApplicationPause(bool paused) {
  StateScope scope(state_);
  const size_t count = components_.size();
  for (size_t i = 0; i < count; ++i)
    if (components_[i]->live_) components_[i]->OnApplicationPause(paused);
}

void Player::Shutdown() {
  if (shutDown_) return;
  // Set first, so a call made from a quit callback, or later by the destructor, returns at once.
  shutDown_ = true;
  StateScope scope(state_);
  const size_t count = components_.size();
  for (size_t i = 0; i < count; ++i)
    if (components_[i]->live_) components_[i]->OnApplicationQuit();
  // Kept roots go too, unlike in a scene load, and only after every quit callback has run.
  for (auto& o : objects_)
    if (!o->transform().Parent()) Destroy(*o);
  ProcessDestruction();
  tasks_.Clear();
}

}  // namespace Terrace
