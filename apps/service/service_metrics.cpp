/*
 * Counts requests as they finish and writes the totals as a text page. CountRequest() adds to two
 * maps keyed by route, and Render() walks the same maps, with mutex_ keeping either from seeing
 * the other halfway. Latencies are stored one bucket per request and summed up only when the page
 * is written, which keeps the counting cheap.
 */
#include "apps/service/service_metrics.h"

#include <cstdio>

namespace Terrace::Service {

namespace {

std::string Number(double v) {
  char buffer[64];
  // Whole numbers as such (counters), others with enough digits to read back.
  if (v == static_cast<double>(static_cast<long long>(v)) && v < 9.0e15 && v > -9.0e15)
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(v));
  else
    std::snprintf(buffer, sizeof buffer, "%.9g", v);
  return buffer;
}

// The help text goes out unescaped, so it must be a single line.
void Header(std::string& out, std::string_view name, std::string_view help, std::string_view type) {
  out.append("# HELP ").append(name).append(" ").append(help).append("\n");
  out.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

}  // namespace

// Works in one pass over the input, so a backslash it adds is never escaped again: a"b becomes
// a\"b.
std::string EscapeLabelValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

void ServiceMetrics::CountRequest(std::string_view route, int status, std::chrono::steady_clock::duration took) {
  const double seconds = std::chrono::duration<double>(took).count();
  std::lock_guard lock(mutex_);
  // The maps compare with std::less<>, so a string_view is looked up without building a string;
  // one is made only for a route's first request.
  auto counted = requests_.find(route);
  if (counted == requests_.end()) counted = requests_.emplace(std::string(route), std::map<int, unsigned long long>{}).first;
  ++counted->second[status];
  auto timed = latency_.find(route);
  if (timed == latency_.end()) timed = latency_.emplace(std::string(route), Latency{}).first;
  Latency& l = timed->second;
  // Finds the first bound that is not below the time: 0.003 s passes 0.001 and 0.0025 and lands in
  // bucket 2 (0.005). A time equal to a bound belongs to that bound, as the format's "le" (less or
  // equal) asks.
  size_t bucket = 0;
  while (bucket < kLatencyBuckets.size() && seconds > kLatencyBuckets[bucket]) ++bucket;
  // A request slower than the last bound, say 7 s, has no bucket; it shows only in count and sum.
  if (bucket < kLatencyBuckets.size()) ++l.buckets[bucket];
  ++l.count;
  l.sum += seconds;
}

// A route or status not counted yet gives 0, and asking does not create an entry.
unsigned long long ServiceMetrics::Requests(std::string_view route, int status) const {
  std::lock_guard lock(mutex_);
  const auto it = requests_.find(route);
  if (it == requests_.end()) return 0;
  const auto one = it->second.find(status);
  return one == it->second.end() ? 0 : one->second;
}

std::string ServiceMetrics::Render(const std::vector<MetricSample>& samples) const {
  std::string out;
  {
    std::lock_guard lock(mutex_);
    Header(out, "terrace_http_requests_total", "Requests answered, by route and status.", "counter");
    for (const auto& [route, statuses] : requests_) {
      for (const auto& [status, count] : statuses) {
        out.append("terrace_http_requests_total{route=\"").append(EscapeLabelValue(route));
        out.append("\",status=\"").append(std::to_string(status)).append("\"} ").append(Number(double(count)));
        out += '\n';
      }
    }
    Header(out, "terrace_http_request_duration_seconds",
           "Time from a request's headers to its answer, by route.", "histogram");
    for (const auto& [route, l] : latency_) {
      const std::string label = EscapeLabelValue(route);
      // The format wants each bucket to include the faster ones: stored counts 2, 0, 3 are written
      // as 2, 2, 5.
      unsigned long long cumulative = 0;
      for (size_t i = 0; i < kLatencyBuckets.size(); ++i) {
        cumulative += l.buckets[i];
        out.append("terrace_http_request_duration_seconds_bucket{route=\"").append(label);
        out.append("\",le=\"").append(Number(kLatencyBuckets[i])).append("\"} ");
        out.append(Number(double(cumulative))).append("\n");
      }
      // The +Inf bucket is the full count, so it also covers requests above the last bound and
      // equals the _count line below.
      out.append("terrace_http_request_duration_seconds_bucket{route=\"").append(label);
      out.append("\",le=\"+Inf\"} ").append(Number(double(l.count))).append("\n");
      out.append("terrace_http_request_duration_seconds_sum{route=\"").append(label).append("\"} ");
      out.append(Number(l.sum)).append("\n");
      out.append("terrace_http_request_duration_seconds_count{route=\"").append(label).append("\"} ");
      out.append(Number(double(l.count))).append("\n");
    }
  }
  // The samples belong to the caller, so they are written after the lock is released.
  for (const MetricSample& s : samples) {
    Header(out, s.name, s.help, s.type);
    out.append(s.name).append(" ").append(Number(s.value)).append("\n");
  }
  return out;
}

}  // namespace Terrace::Service
