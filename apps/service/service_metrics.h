// What terrace-service counts for its operators, served as /metrics in the Prometheus
// text format (version 0.0.4) on the service's separate metrics address: requests by
// route and status, their latency per route as a histogram, and the figures read when
// the page is asked for (writes and batches, the write queue, database errors and
// retries, the content cache, open connections, dropped log lines). Routes are the
// registered paths, "static" for the content folder and "unmatched" for the rest, so the
// number of series stays bounded whatever paths clients send. Thread-safe.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Terrace::Service {

// One value read at render time.
struct MetricSample {
  std::string name;  // terrace_...
  std::string help;
  std::string type;  // "counter" or "gauge"
  double value = 0;
};

class ServiceMetrics {
 public:
  // Upper bounds of the latency buckets, in seconds.
  static constexpr std::array<double, 12> kLatencyBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                             0.1,   0.25,   0.5,   1.0,  2.5,   5.0};

  void CountRequest(std::string_view route, int status, std::chrono::steady_clock::duration took);

  // The page: the request series, then the samples given.
  std::string Render(const std::vector<MetricSample>& samples) const;

  // Requests counted for a route and status so far (tests).
  unsigned long long Requests(std::string_view route, int status) const;

 private:
  struct Latency {
    std::array<unsigned long long, kLatencyBuckets.size()> buckets{};  // not cumulative
    unsigned long long count = 0;
    double sum = 0;
  };
  mutable std::mutex mutex_;
  std::map<std::string, std::map<int, unsigned long long>, std::less<>> requests_;  // route, status
  std::map<std::string, Latency, std::less<>> latency_;
};

// A label value as the text format writes it (backslash, quote and newline escaped).
std::string EscapeLabelValue(std::string_view value);

}  // namespace Terrace::Service
