#include "platform/http/background_request.h"

#include <utility>

#include "engine/core/main_thread_dispatcher.h"
#include "engine/core/player.h"
#include "platform/http/http_client.h"

namespace Terrace {

BackgroundRequests::BackgroundRequests(std::shared_ptr<HttpClient> client,
                                       std::shared_ptr<MainThreadDispatcher> dispatcher)
    : client_(std::move(client)), dispatcher_(std::move(dispatcher)) {}

BackgroundRequests::~BackgroundRequests() {
  std::vector<Worker> workers;
  {
    // The list is swapped out so that joining happens without the lock: a worker needs mutex_ to
    // set its flag, and would deadlock against a join that held it.
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& w : workers)
    if (w.thread.joinable()) w.thread.join();
}

void BackgroundRequests::Start(HttpRequest request, Completion onDone, std::weak_ptr<const void> alive) {
  // An empty handle watches nothing; one made from an owner's token ends with the owner.
  const std::weak_ptr<const void> none;
  const bool watched = alive.owner_before(none) || none.owner_before(alive);
  auto finished = std::make_shared<bool>(false);
  std::lock_guard lock(mutex_);
  ReapFinished();
  if (!client_->CanBlock()) {
    // No thread may wait here (a browser page): the frame loop's own request, its
    // completion handed to the dispatcher as a worker's would be.
    auto operation = client_->Send(std::move(request));
    operation->OnDone([dispatcher = dispatcher_, onDone = std::move(onDone), alive = std::move(alive), watched,
                       finished](HttpOperation& done) mutable {
      *finished = true;
      if (!onDone) return;
      dispatcher->Enqueue([onDone = std::move(onDone), outcome = done.Outcome(), alive, watched] {
        if (watched && alive.expired()) return;
        onDone(outcome);
      });
    });
    sent_.push_back(Sent{std::move(operation), std::move(finished)});
    return;
  }
  // The worker keeps the client and the dispatcher alive; it touches nothing else.
  std::thread thread([this, client = client_, dispatcher = dispatcher_, request = std::move(request),
                      onDone = std::move(onDone), alive = std::move(alive), watched, finished]() mutable {
    Result<HttpResponse> outcome = client->SendBlocking(std::move(request));
    if (onDone) {
      dispatcher->Enqueue([onDone = std::move(onDone), outcome = std::move(outcome), alive, watched] {
        if (watched && alive.expired()) return;
        onDone(outcome);
      });
    }
    std::lock_guard done(mutex_);
    *finished = true;
  });
  workers_.push_back(Worker{std::move(thread), std::move(finished)});
}

size_t BackgroundRequests::Running() const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& w : workers_)
    if (!*w.finished) ++n;
  for (const auto& s : sent_)
    if (!*s.finished) ++n;
  return n;
}

void BackgroundRequests::ReapFinished() {
  std::erase_if(workers_, [](Worker& w) {
    if (!*w.finished) return false;
    w.thread.join();  // it has set the flag as its last step
    return true;
  });
  std::erase_if(sent_, [](const Sent& s) { return *s.finished; });
}

BackgroundRequests* BackgroundRequestsOf(Player& player) {
  if (auto* requests = player.services().Find<BackgroundRequests>()) return requests;
  auto client = player.services().FindShared<HttpClient>();
  if (!client) return nullptr;
  return &player.services().Provide(std::make_shared<BackgroundRequests>(std::move(client), player.SharedDispatcher()));
}

}  // namespace Terrace
