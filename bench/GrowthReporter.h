// How benchmarks that run one operation at N = 1,000, 2,000, 4,000 and 8,000 report their growth:
// each size runs three times and keeps its best time, and a summary after the run prints the
// best time of each size, as the clock and as the processor time of the process (which a busy
// machine inflates less), and the growth from the smallest to the largest size (linear work
// grows about 8x). An operation sets the counter "N" to its size.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace growth_report {

inline double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// The four sizes, three runs each, the best of them reported.
inline benchmark::internal::Benchmark* Sizes(benchmark::internal::Benchmark* b) {
  return b->ArgName("N")
      ->Arg(1000)
      ->Arg(2000)
      ->Arg(4000)
      ->Arg(8000)
      ->Iterations(1)
      ->Repetitions(3)
      ->ComputeStatistics("min", Min)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMillisecond);
}

// Prints what the console shows and keeps the best time of each operation and size.
class TGrowthReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name != "min" || run.error_occurred) continue;
      auto n = run.counters.find("N");
      if (n == run.counters.end()) continue;
      auto& sizes = Best[run.run_name.function_name];
      sizes[static_cast<int>(n->second.value)] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
      if (std::find(Order.begin(), Order.end(), run.run_name.function_name) == Order.end())
        Order.push_back(run.run_name.function_name);
    }
  }
  // The summary; Target says what the growth and the times should stay within.
  void PrintSummary(const char* Target) const {
    for (bool cpu : {false, true}) {
      if (Order.empty()) break;
      std::printf("\nbest of 3, %s ms (growth from the smallest to the largest N; %s)\n", cpu ? "processor" : "clock",
                  Target);
      for (const std::string& op : Order) {
        const auto& sizes = Best.at(op);
        const auto ms = [cpu](const std::pair<double, double>& t) { return cpu ? t.second : t.first; };
        std::printf("%-34s", op.c_str());
        for (const auto& [n, t] : sizes) std::printf(" %6d: %9.2f", n, ms(t));
        if (sizes.size() >= 2 && ms(sizes.begin()->second) > 0)
          std::printf("   growth %.1fx", ms(sizes.rbegin()->second) / ms(sizes.begin()->second));
        std::printf("\n");
      }
    }
  }
  std::vector<std::string> Order;
  std::map<std::string, std::map<int, std::pair<double, double>>> Best;  // operation -> N -> real, CPU ms
};

}  // namespace growth_report
