// Loading the RTF generator's documents (bench/make_rtf_bench.py with tables) of about 2.5, 5, 10
// and 20 MB into a viewer, as a user's open does: the reader, the tables built, then the runs of
// the whole document merged. The cost per MB must not grow with the size: target, a log-log
// slope of the load time over the size under 1.1 from 2.5 to 20 MB (printed at the end, fitted
// through the median times of the four sizes).
// BM_LoadRTFBenchDocument loads the 4.9 MB document of the RTF reading benchmarks (no tables)
// the same way: target, under 150 ms on a quiet machine.
//
// Each load starts on a new viewer and style sheet; taking them down is not timed. The memory a
// load takes stays with the process for the next one (as in a program that goes on working), so
// that what is timed is the load rather than the system's first touch of fresh pages, whose cost
// on a busy virtual machine varies several times over from run to run.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Classes.h"
#include "GuiApplication.h"
#include "RTFBenchInput.h"
#include "RTFBenchLoad.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "VazeVeda.h"

namespace {

// range(0): paragraphs (20,000 make about 2.5 MB); range(1): with tables.
void BM_LoadRTFScaling(benchmark::State& state) {
  RVEnsureGuiApplication();
  const std::string& rtf = RTFBenchDocument(static_cast<int>(state.range(0)), state.range(1) != 0);
  TBytesStream stream(rtf);
  Integer items = 0;
  RTFBenchTimeLoads(state, stream, [&](RUrozEzad& viewer) { items = viewer.RVData->ItemCount(); });
  const double mb = double(rtf.size()) / 1e6;
  state.counters["MB"] = mb;
  state.counters["items"] = double(items);
  // Seconds per MB: the figure that stays flat when the load is linear.
  state.counters["s_per_MB"] =
      benchmark::Counter(mb, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_LoadRTFScaling)
    ->ArgNames({"paragraphs", "tables"})
    ->Args({20000, 1})
    ->Args({40000, 1})
    ->Args({80000, 1})
    ->Args({160000, 1})
    ->MinWarmUpTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRTFScaling)
    ->Name("BM_LoadRTFBenchDocument")
    ->Args({40000, 0})
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Prints what the console shows and keeps each size's median time, for the slope.
class TSlopeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name != "median" || run.run_name.function_name != "BM_LoadRTFScaling") continue;
      auto mb = run.counters.find("MB");
      if (mb != run.counters.end()) Medians[mb->second.value] = run.GetAdjustedRealTime();
    }
  }
  std::map<double, double> Medians;  // MB -> milliseconds
};

}  // namespace

int main(int argc, char** argv) {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  benchmark::Initialize(&argc, argv);
  TSlopeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.Medians.size() >= 2) {
    // The slope of the least-squares line through the points (log size, log time): a single
    // noisy point sways it less than the two ends alone.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    std::printf("ms per MB:");
    for (const auto& [mb, ms] : reporter.Medians) {
      std::printf(" %.1f at %.1f MB;", ms / mb, mb);
      const double x = std::log(mb), y = std::log(ms);
      n += 1;
      sx += x;
      sy += y;
      sxx += x * x;
      sxy += x * y;
    }
    std::printf(" log-log slope %.2f (target under 1.1)\n", (n * sxy - sx * sy) / (n * sxx - sx * sx));
  }
  benchmark::Shutdown();
  return 0;
}
