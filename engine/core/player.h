// The Player owns everything that would otherwise be global: time, input, scenes and
// their objects, tasks, the main-thread dispatcher, resources, services and the registry
// behind every single instance, class-wide event and shared table (player_state.h). Step() runs
// one frame in the fixed order written in player.cpp. Services hook into the frame at
// named phases (physics, HTTP polling, tweens, rendering).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/event.h"
#include "engine/core/frame_loop_guard.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/background_work.h"
#include "engine/core/main_thread_dispatcher.h"
#include "engine/core/object_host.h"
#include "engine/core/player_state.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/services.h"
#include "engine/core/task_scheduler.h"
#include "engine/core/time.h"

namespace Terrace {

// Where services join the frame; see Player::Step for the whole order.
enum class FramePhase {
  FrameStart,      // before input: preference reloads, input sources
  AfterInput,      // after input: the UI's event routing
  PhysicsStep,     // each fixed step, before the components' fixed steps
  AfterFixedStep,  // each fixed step, after them: trigger and collision callbacks
  BeforeTasks,     // after the frame step: network polling
  Tweens,          // after resumed tasks
  Render,          // after the late step
  FrameEnd,        // after destruction and scene loads
  Count
};

struct Screen {
  int width = 1080;
  int height = 1920;
  float dpi = 420;
};

class Player : private PlayerHost {
 public:
  explicit Player(std::unique_ptr<Clock> clock = std::make_unique<SteadyClock>());
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Builds the scene at once (the start scene), before the first frame.
  void Boot(int buildIndex = 0);
  // One frame.
  void Step();
  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }
  // Calls every component's OnApplicationQuit, then destroys every object. Idempotent.
  void Shutdown();

  void SetApplicationFocus(bool hasFocus);
  void SetApplicationPause(bool paused);

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Input& input() { return input_; }
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  SceneManager& scenes() { return scenes_; }
  TaskScheduler& tasks() { return tasks_; }
  ResourceRegistry& resources() { return resources_; }
  Services& services() { return services_; }
  // This player's single instances, class-wide events and tables; entered for all it runs.
  StateRegistry& state() { return state_; }
  // Where this player's log lines go (its frames, the code run in its registry, its
  // workers' jobs); nullptr, the default, is the process's sink (Log::SetSink). The sink
  // outlives the player or is reset first.
  void SetLogSink(LogSink* sink) { Log::SetPlayerSink(state_, sink); }
  // How strictly this player's frames refuse picture decoding and encoding (off in the
  // apps; the tests' players abort), and what they caught.
  FrameLoopGuard::Watch& frameLoopGuard() { return frameLoopGuard_; }
  MainThreadDispatcher& dispatcher() { return *dispatcher_; }
  // For background threads, which may outlive a frame.
  std::shared_ptr<MainThreadDispatcher> SharedDispatcher() const { return dispatcher_; }
  // Worker threads whose results come back in the frame step, a bounded amount a frame.
  BackgroundWork& background() { return *background_; }

  // Counts every change of a transform's parent in this player, so that a table built
  // from the hierarchy (the physics' collider-to-body table) knows when to look again.
  uint64_t HierarchyVersion() const { return hierarchyVersion_; }

  [[nodiscard]] Subscription AddHook(FramePhase phase, std::function<void()> hook);

  // Objects
  GameObject& CreateObject(std::string name);
  // Destruction happens at the end of the frame (or `delay` scaled seconds later).
  void Destroy(GameObject& object, float delay = 0);
  void Destroy(Component& component);
  void DontDestroyOnLoad(GameObject& object);
  GameObject* Find(std::string_view name, IncludeInactive inactive = IncludeInactive::No) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType(IncludeInactive inactive = IncludeInactive::No) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(IncludeInactive inactive = IncludeInactive::No) const;
  size_t ObjectCount() const { return objects_.size(); }
  // Roots of the active and the kept scene, in creation order.
  std::vector<GameObject*> RootObjects() const;

 private:
  // The door its objects use.
  Player& HostPlayer() override { return *this; }
  const Time& HostTime() const override { return time_; }
  TaskScheduler& HostTasks() override { return tasks_; }
  StateRegistry& HostState() override { return state_; }
  bool HostBuildingScene() const override { return buildingScene_ > 0; }
  GameObject& HostCreateObject(std::string name) override { return CreateObject(std::move(name)); }
  void HostRegister(Component& component) override { Register(component); }
  void HostHierarchyMoved() override { ++hierarchyVersion_; }

  void BeginFrame();
  void RunStarts();
  void RunFixedSteps();
  void ForEachStarted(void (Component::*moment)());
  void Raise(FramePhase phase) { hooks_[static_cast<size_t>(phase)].Raise(); }
  void Register(Component& c);
  void ProcessDestruction();
  void DestroyNow(Component& c);
  void LoadPendingScene();
  void BuildScene(int buildIndex);

  StateRegistry state_;  // first: outlives every object, which may clear its field in it
  std::unique_ptr<Clock> clock_;
  FrameLoopGuard::Watch frameLoopGuard_;
  Time time_;
  double lastFrameStart_ = 0;
  double accumulator_ = 0;
  Input input_;
  Screen screen_;
  SceneManager scenes_;
  TaskScheduler tasks_{time_};
  ResourceRegistry resources_;
  Services services_;
  std::shared_ptr<MainThreadDispatcher> dispatcher_ = std::make_shared<MainThreadDispatcher>();
  std::array<Event<>, static_cast<size_t>(FramePhase::Count)> hooks_;
  std::unique_ptr<BackgroundWork> background_ = std::make_unique<BackgroundWork>();

  std::vector<std::unique_ptr<GameObject>> objects_;  // creation order
  std::vector<Component*> components_;                // creation order, for the moments
  std::vector<Component*> pendingStart_;
  std::vector<Component*> deferredWake_;              // attached while a scene is built
  int buildingScene_ = 0;
  std::vector<GameObject*> destroyObjects_;
  std::vector<Component*> destroyComponents_;
  struct TimedDestroy {
    Weak<GameObject> object;
    double due;
  };
  std::vector<TimedDestroy> timedDestroys_;
  uint64_t hierarchyVersion_ = 0;
  bool quitRequested_ = false;
  bool shutDown_ = false;
};

template <class T>
T* Player::FindObjectOfType(IncludeInactive inactive) const {
  for (auto& o : objects_) {
    if (o->destroyPending_ || (inactive == IncludeInactive::No && !o->ActiveInHierarchy())) continue;
    if (T* t = o->GetComponent<T>()) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> Player::FindObjectsOfType(IncludeInactive inactive) const {
  std::vector<T*> out;
  for (auto& o : objects_) {
    if (o->destroyPending_ || (inactive == IncludeInactive::No && !o->ActiveInHierarchy())) continue;
    for (T* t : o->GetComponents<T>()) out.push_back(t);
  }
  return out;
}

// Work that must not block a frame (decoding a bundle's asset, reading a cached file) on
// the player's worker threads: `work` runs on another thread and touches only what it
// owns; `done` runs on the frame loop in a later frame's hand-back.
inline void RunInBackground(Player& player, std::function<void()> work, std::function<void()> done) {
  player.background().Run<bool>(
      [work = std::move(work)] {
        work();
        return true;
      },
      [done = std::move(done)](bool&) { done(); });
}

}  // namespace Terrace
