// A document the service answers many GETs with (a leaderboard, a match list): built
// from the running totals at most once per maxAge, however many readers ask, and served
// as the same bytes in between. Not a cache of files (ContentCache) nor of rows.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Terrace::Service {

class CachedDocument {
 public:
  // The document, rebuilt by `build` when the one held is older than maxAge (0: always).
  std::shared_ptr<const std::string> Get(std::chrono::milliseconds maxAge, const std::function<std::string()>& build) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    if (!document_ || maxAge.count() <= 0 || now - builtAt_ >= maxAge) {
      document_ = std::make_shared<const std::string>(build());
      builtAt_ = now;
      ++builds_;
    }
    return document_;
  }
  size_t Builds() const {
    std::lock_guard lock(mutex_);
    return builds_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const std::string> document_;
  std::chrono::steady_clock::time_point builtAt_;
  size_t builds_ = 0;
};

}  // namespace Terrace::Service
