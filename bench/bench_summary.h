// Figures for the summary table that ./dev bench (bench/collect.sh) prints after every
// benchmark has run. A figure held to a budget or a floor is noted with Budget(name,
// figure, budget) and printed on standard output when the binary exits, one line each:
//   name figure budget ratio
// (name without spaces, units in it: "penalty.frame.flight.cpu_median_us 19.2 40 0.48"),
// the line every benchmark prints, whatever it is written in. Figures without a budget
// are noted "benchmark, figure, value" with Summarize; WriteSummary appends them as
// tab-separated lines to the file named by TERRACE_BENCH_SUMMARY (nothing when unset).
// A later note of the same figure replaces the earlier one: Google Benchmark runs a
// function several times while it picks its iterations. Bench only.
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

struct BudgetLine {
  std::string name;
  double figure = 0, budget = 0;
};

inline std::vector<BudgetLine>& BudgetLines() {
  static std::vector<BudgetLine> lines;
  return lines;
}

// A figure shown in the table without a budget (budget and ratio print as "-").
inline constexpr double kNoBudget = -1;

inline void PrintBudgets() {
  for (const BudgetLine& line : BudgetLines()) {
    if (line.budget < 0)
      std::printf("%s %.3f - -\n", line.name.c_str(), line.figure);
    else if (line.budget == 0)  // a budget of none at all (allocations per frame)
      std::printf("%s %.3f 0 -\n", line.name.c_str(), line.figure);
    else
      std::printf("%s %.3f %.3f %.3f\n", line.name.c_str(), line.figure, line.budget, line.figure / line.budget);
  }
  std::fflush(stdout);
}

// A figure against its budget (or floor: the ratio is then how far above it the figure
// is); printed when the binary exits.
inline void Budget(const std::string& name, double figure, double budget) {
  if (BudgetLines().empty()) std::atexit(PrintBudgets);
  for (BudgetLine& line : BudgetLines()) {
    if (line.name == name) {
      line.figure = figure;
      line.budget = budget;
      return;
    }
  }
  BudgetLines().push_back({name, figure, budget});
}

inline std::string Fixed(double value, int decimals = 2) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

}  // namespace Terrace::Bench
