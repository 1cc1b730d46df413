// Figures for the summary table that ./dev bench prints after every benchmark binary has
// run. A benchmark notes "benchmark, figure, value" (a later note of the same figure
// replaces the earlier one: Google Benchmark runs a function several times while it
// picks its iterations); WriteSummary appends them as tab-separated lines to the file
// named by TERRACE_BENCH_SUMMARY (nothing when it is unset). Bench only.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace Terrace::Bench {

struct SummaryLine {
  std::string benchmark, figure, value;
};

inline std::vector<SummaryLine>& SummaryLines() {
  static std::vector<SummaryLine> lines;
  return lines;
}

inline void Summarize(const std::string& benchmark, const std::string& figure, const std::string& value) {
  for (SummaryLine& line : SummaryLines()) {
    if (line.benchmark == benchmark && line.figure == figure) {
      line.value = value;
      return;
    }
  }
  SummaryLines().push_back({benchmark, figure, value});
}

inline void WriteSummary() {
  const char* path = std::getenv("TERRACE_BENCH_SUMMARY");
  if (!path || !*path) return;
  if (std::FILE* f = std::fopen(path, "a")) {
    for (const SummaryLine& line : SummaryLines())
      std::fprintf(f, "%s\t%s\t%s\n", line.benchmark.c_str(), line.figure.c_str(), line.value.c_str());
    std::fclose(f);
  }
}

inline std::string Fixed(double value, int decimals = 2) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

}  // namespace Terrace::Bench
