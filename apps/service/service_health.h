// The service's health for its supervisors: /healthz answers while the process serves
// (nothing else is asked), /readyz only when the database answers a trivial query within
// a limit (one second), so that a load balancer or systemd's check takes an instance out
// while its database is away. One probe runs at a time on a thread of its own: callers
// that ask together share it, and a probe stuck on a database that does not answer costs
// one thread, never one per caller. Owned by GameService.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "apps/service/service_database.h"

namespace Terrace::Service {

class ReadinessProbe {
 public:
  explicit ReadinessProbe(ServiceDatabase& database);
  ~ReadinessProbe();
  ReadinessProbe(const ReadinessProbe&) = delete;
  ReadinessProbe& operator=(const ReadinessProbe&) = delete;

  // Whether the database answered within `limit`; why not, when it did not.
  bool Ready(std::chrono::milliseconds limit, std::string& why);

 private:
  void Run();

  ServiceDatabase& database_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  unsigned long long asked_ = 0, answered_ = 0;
  bool lastOk_ = false;
  std::string lastWhy_;
  bool stopping_ = false;
  std::thread thread_;
};

// How long /readyz waits for the database.
inline constexpr std::chrono::milliseconds kReadyLimit{1000};

}  // namespace Terrace::Service
