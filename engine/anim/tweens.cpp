/*
 * Plays tweens from a list of shared states, while the Tween handles given to callers hold only
 * weak references to them. Start queues a state, and Update advances it from the next frame on:
 * Advance waits out the delay, captures the start value once, applies eased progress and ends in
 * Complete. Both sides meet in the alive flag: a handle or a finished tween clears it, and Compact
 * later drops the state from the list, though not while Update is walking it.
 */
#include "engine/anim/tweens.h"

#include <cassert>
#include <cmath>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/time.h"

namespace Terrace {

// ---- owners and handles ----

TweenOwner::TweenOwner(const Component& component) : token_(component.LifetimeToken()), owned_(true) {}
TweenOwner::TweenOwner(const GameObject& object) : token_(object.LifetimeToken()), owned_(true) {}

// A dead state can stay in the list until the next Compact, so a successful lock alone does not
// mean the tween is running. The returned pointer also keeps the state valid while a callback
// runs.
std::shared_ptr<detail::TweenState> Tween::Live() const {
  auto s = state_.lock();
  return s && s->alive ? s : nullptr;
}

bool Tween::IsActive() const {
  auto s = Live();
  return s && s->OwnersAlive();
}

void Tween::Kill(KillMode mode) {
  auto s = Live();
  if (!s) return;
  if (mode == KillMode::Complete && s->OwnersAlive()) {
    // finish may write the start value (after an even yoyo count), so a tween that has not started
    // must read it first. Until then the start slot made by To() holds the end value.
    if (!s->started) {
      s->started = true;
      if (s->actions.capture) s->actions.capture();
    }
    s->Complete();
  }
  s->alive = false;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  if (auto s = Live()) s->onComplete = std::move(callback);
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  // Once the tween has started, a new delay is ignored. A negative delay counts as 0.
  if (auto s = Live(); s && !s->started) s->delay = std::max(0.0f, seconds);
  return *this;
}

Tween& Tween::SetEase(Ease ease) {
  if (auto s = Live()) s->ease = ease;
  return *this;
}

Tween& Tween::SetTimeMode(TimeMode mode) {
  if (auto s = Live()) s->timeMode = mode;
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  if (auto s = Live()) {
    // Any negative count is stored as -1 and loops without end; 0 becomes 1.
    s->loops = loops < 0 ? -1 : std::max(1, loops);
    s->loopType = type;
  }
  return *this;
}

Tween& Tween::AddOwner(const TweenOwner& owner) {
  if (auto s = Live(); s && owner.Owned()) s->owners.push_back(owner.Token());
  return *this;
}

float Tween::Duration() const {
  // Locks directly instead of through Live(), so a finished tween still reports its length while
  // its state exists; Elapsed() gives 0 by then.
  auto s = state_.lock();
  return s ? static_cast<float>(s->duration) : 0.0f;
}

float Tween::Elapsed() const {
  auto s = Live();
  return s ? static_cast<float>(s->elapsed) : 0.0f;
}

// ---- one tween ----

namespace detail {

void TweenState::Complete() {
  // Cleared before the callbacks run, so a Kill() from inside them finds no live tween and cannot
  // complete it twice.
  alive = false;
  // An odd-numbered yoyo loop runs backwards, so an even count of yoyo loops ends at the start.
  const bool atEnd = !(loopType == LoopType::Yoyo && loops > 0 && loops % 2 == 0);
  if (actions.finish) actions.finish(atEnd);
  if (auto done = std::move(onComplete)) {
    onComplete = nullptr;
    done();
  }
}

void TweenState::Advance(double seconds) {
  if (delay > 0) {
    delay -= seconds;
    if (delay > kTimeEpsilon) return;
    // With 0.1 s of delay left and a 0.25 s frame, delay becomes -0.15 and the tween gets 0.15 s.
    seconds = std::max(0.0, -delay);  // the rest of the frame plays the tween
    delay = 0;
  }
  if (!started) {
    started = true;
    if (actions.capture) actions.capture();
    if (!alive) return;  // a getter that killed its own tween
  }
  elapsed += seconds;
  // A zero duration completes here even with endless loops, which also keeps the divisions below
  // from dividing by zero.
  if (duration <= 0 || (loops > 0 && elapsed + kTimeEpsilon >= duration * loops)) {
    Complete();
    return;
  }
  const double loop = std::floor(elapsed / duration);
  // With a duration of 2 s and 2.5 s elapsed, loop is 1 and t is 0.25; yoyo turns that into 0.75.
  double t = (elapsed - loop * duration) / duration;
  if (loopType == LoopType::Yoyo && static_cast<int64_t>(loop) % 2 == 1) t = 1 - t;
  if (actions.apply) actions.apply(Evaluate(ease, static_cast<float>(t)));
}

}  // namespace detail

// ---- the service ----

Tweens::Tweens(const Time& time) : time_(&time) {}

Tween Tweens::Start(const TweenOwner& owner, float seconds, detail::TweenActions actions) {
  auto s = std::make_shared<detail::TweenState>();
  s->actions = std::move(actions);
  s->duration = std::max(0.0f, seconds);
  s->createdFrame = time_->frameCount;
  if (owner.Owned()) s->owners.push_back(owner.Token());
  tweens_.push_back(s);
  return Tween(s);
}

Tween Tweens::Text(const TweenOwner& owner, std::function<void(const std::string&)> set, std::string text,
                   float seconds, const TextReveal& options) {
  // An explicit seed leaves the service's own sequence where it was.
  const uint32_t seed = options.seed ? *options.seed : NextSeed();
  auto scrambler = std::make_shared<TextScrambler>(text, options, seed);
  detail::TweenActions actions;
  actions.apply = [set, scrambler](float k) { set(scrambler->At(k)); };
  actions.finish = [set, scrambler](bool atEnd) { set(atEnd ? scrambler->Target() : std::string()); };
  return Start(owner, seconds, std::move(actions));
}

Tween Tweens::Custom(const TweenOwner& owner, std::function<void(float)> tick, float seconds) {
  detail::TweenActions actions;
  actions.apply = tick;
  actions.finish = [tick](bool atEnd) { tick(atEnd ? 1.0f : 0.0f); };
  return Start(owner, seconds, std::move(actions));
}

void Tweens::Update() {
  ++updating_;
  // Tweens started by a callback join the list behind the count and wait for the next frame.
  const size_t count = tweens_.size();
  for (size_t i = 0; i < count; ++i) {
    // Copied, not referenced: a callback may start a tween, and the growing vector could then move
    // its elements.
    auto s = tweens_[i];
    if (!s->alive || s->createdFrame >= time_->frameCount) continue;
    if (!s->OwnersAlive()) {
      s->alive = false;
      continue;
    }
    s->Advance(s->timeMode == TimeMode::Scaled ? time_->deltaTime : time_->unscaledDeltaTime);
  }
  --updating_;
  Compact();
}

void Tweens::Compact() {
  // Erasing during Update would shift the entries its index walks over, so a KillAll from a
  // callback leaves the removal to the end of Update.
  if (updating_ == 0) std::erase_if(tweens_, [](const auto& s) { return !s->alive; });
}

size_t Tweens::KillAll(const TweenOwner& owner, KillMode mode) {
  if (!owner.Owned()) return 0;
  size_t n = 0;
  // Completing a tween can run callbacks that change tweens_, so the loop walks a copy. Tweens
  // started by those callbacks are not in it and survive.
  const auto snapshot = tweens_;
  for (auto& s : snapshot) {
    if (!s->alive) continue;
    bool match = false;
    // Two tokens name the same owner when neither orders before the other. This compares
    // ownership, so no token has to be locked.
    for (auto& o : s->owners) match = match || (!o.owner_before(owner.Token()) && !owner.Token().owner_before(o));
    if (!match) continue;
    Tween(s).Kill(mode);
    ++n;
  }
  Compact();
  return n;
}

size_t Tweens::KillAll(KillMode mode) {
  size_t n = 0;
  const auto snapshot = tweens_;
  for (auto& s : snapshot) {
    if (!s->alive) continue;
    Tween(s).Kill(mode);
    ++n;
  }
  Compact();
  return n;
}

size_t Tweens::ActiveCount() const {
  size_t n = 0;
  for (auto& s : tweens_) n += s->alive && s->OwnersAlive() ? 1 : 0;
  return n;
}

uint32_t Tweens::NextSeed() {
  // xorshift32: a fixed sequence of non-zero seeds.
  seedState_ ^= seedState_ << 13;
  seedState_ ^= seedState_ >> 17;
  seedState_ ^= seedState_ << 5;
  return seedState_;
}

Tweens& InstallTweens(Player& player) {
  if (Tweens* existing = player.services().Find<Tweens>()) return *existing;
  auto& tweens = player.services().Provide(std::make_shared<Tweens>(player.time()));
  // The hook captures the service by plain pointer, and the service holds the subscription itself.
  tweens.hook_ = player.AddHook(FramePhase::Tweens, [t = &tweens] { t->Update(); });
  return tweens;
}

Tweens& TweensOf(Player& player) {
  Tweens* t = player.services().Find<Tweens>();
  assert(t && "InstallTweens(player) has not been called");
  return *t;
}

}  // namespace Terrace
