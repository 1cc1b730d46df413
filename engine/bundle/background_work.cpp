/*
 * Starts every job on its own std::async thread and keeps its future beside its completion. A
 * BeforeTasks hook polls the futures each frame and runs the completions of finished jobs, so the
 * job list is touched only from the frame loop and needs no lock.
 */
#include "engine/bundle/background_work.h"

#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "engine/core/player.h"

namespace Terrace {

namespace {

class BackgroundWork {
 public:
  explicit BackgroundWork(Player& player)
      : hook_(player.AddHook(FramePhase::BeforeTasks, [this] { Poll(); })) {}
  ~BackgroundWork() {
    for (auto& job : jobs_) job.future.wait();
  }

  void Add(std::function<void()> work, std::function<void()> done) {
    jobs_.push_back({std::async(std::launch::async, std::move(work)), std::move(done)});
  }

 private:
  struct Job {
    std::future<void> future;
    std::function<void()> done;
  };
  void Poll() {
    // Completions may add work; take the finished ones out first.
    for (size_t i = 0; i < jobs_.size();) {
      if (jobs_[i].future.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        ready_.push_back(std::move(jobs_[i].done));
        // The next job slides into index i, so i advances only when nothing is erased.
        jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    // A completion that adds work grows jobs_, not ready_, so this walk stays valid.
    for (auto& done : ready_) done();
    ready_.clear();
  }

  std::vector<Job> jobs_;
  std::vector<std::function<void()>> ready_;
  Subscription hook_;
};

}  // namespace

void RunInBackground(Player& player, std::function<void()> work, std::function<void()> done) {
  auto* service = player.services().Find<BackgroundWork>();
  if (!service) service = &player.services().Provide(std::make_shared<BackgroundWork>(player));
  service->Add(std::move(work), std::move(done));
}

}  // namespace Terrace
