/*
 * Answers readiness checks from one background thread that runs a query on request. Ready() and
 * Run() meet through two counters under mutex_: asked_ is at most one ahead of answered_, and a
 * caller waits until answered_ reaches the number it saw.
 */
#include "apps/service/service_health.h"

namespace Terrace::Service {

ReadinessProbe::ReadinessProbe(ServiceDatabase& database) : database_(database), thread_([this] { Run(); }) {}

// Joining waits for a query in progress, so the database must outlive the probe.
ReadinessProbe::~ReadinessProbe() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool ReadinessProbe::Ready(std::chrono::milliseconds limit, std::string& why) {
  std::unique_lock lock(mutex_);
  // A probe asked for and not answered yet is shared; otherwise a new one.
  if (asked_ == answered_) {
    ++asked_;
    wake_.notify_one();
  }
  const unsigned long long wanted = asked_;
  if (!done_.wait_for(lock, limit, [&] { return answered_ >= wanted || stopping_; })) {
    why = "the database did not answer within " + std::to_string(limit.count()) + " ms";
    return false;
  }
  if (!lastOk_) why = lastWhy_;
  return lastOk_;
}

void ReadinessProbe::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || asked_ > answered_; });
    if (stopping_) return;
    const unsigned long long probing = asked_;
    // Unlocked during the query, so that callers can still time out and the destructor can set
    // stopping_.
    lock.unlock();
    auto answer = database_.Query("SELECT 1");
    const bool ok = answer && !answer.Value().empty() && IntOf(answer.Value()[0][0]) == 1;
    lock.lock();
    lastOk_ = ok;
    lastWhy_ = ok ? "" : (answer ? "the database gave no answer" : "the database failed: " + answer.ErrorText());
    answered_ = probing;
    done_.notify_all();
  }
}

}  // namespace Terrace::Service
