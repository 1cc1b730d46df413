// A document the service answers many GETs with (a leaderboard, a match list): built
// from the running totals at most once per maxAge, however many readers ask, and served
// as the same bytes in between. Not a cache of files (ContentCache) nor of rows.
//
// One build at a time: while a reader rebuilds a document that has grown old, the others
// are answered with the one held (only the very first build is waited for). Its age
// counts from when the build finished, so a slow build is not started again at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Terrace::Service {

template <class T>
class CachedValue {
 public:
  // The value, rebuilt by `build` when the one held is older than maxAge (0: always,
  // by every caller, for tests that read their own writes at once).
  std::shared_ptr<const T> Get(std::chrono::milliseconds maxAge, const std::function<T()>& build) {
    if (maxAge.count() <= 0) {
      auto fresh = std::make_shared<const T>(build());
      std::lock_guard lock(mutex_);
      ++builds_;
      return fresh;
    }
    std::unique_lock lock(mutex_);
    for (;;) {
      if (document_ && std::chrono::steady_clock::now() - builtAt_ < maxAge) return document_;
      if (!building_) break;
      if (document_) return document_;  // another reader is rebuilding it
      built_.wait(lock);
    }
    building_ = true;
    lock.unlock();
    std::shared_ptr<const T> fresh;
    try {
      fresh = std::make_shared<const T>(build());
    } catch (...) {
      lock.lock();
      building_ = false;
      built_.notify_all();
      throw;
    }
    lock.lock();
    document_ = std::move(fresh);
    builtAt_ = std::chrono::steady_clock::now();
    building_ = false;
    ++builds_;
    built_.notify_all();
    return document_;
  }
  // The value held when Get() would answer with it without building (fresh, or another
  // caller rebuilding it); otherwise null. Never waits for a build.
  std::shared_ptr<const T> Ready(std::chrono::milliseconds maxAge) const {
    if (maxAge.count() <= 0) return nullptr;
    std::lock_guard lock(mutex_);
    if (!document_) return nullptr;
    if (building_ || std::chrono::steady_clock::now() - builtAt_ < maxAge) return document_;
    return nullptr;
  }
  size_t Builds() const {
    std::lock_guard lock(mutex_);
    return builds_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable built_;
  std::shared_ptr<const T> document_;
  std::chrono::steady_clock::time_point builtAt_;
  bool building_ = false;
  size_t builds_ = 0;
};

using CachedDocument = CachedValue<std::string>;

}  // namespace Terrace::Service
