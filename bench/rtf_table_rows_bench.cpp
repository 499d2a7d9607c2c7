// Tables of many rows through RTF, at a number of rows and at twice that number: opened into a
// viewer (the import's grid, then the document's cells placed in it) and saved as RTF (laid out
// for the export, then written). Two tables: rows of three plain cells, and the same rows with
// the first column one cell merged down over all of them. The cost per row must not grow with
// the rows: printed at the end for each benchmark, the time per row at each size and their ratio
// (target: under 1.5, room for the caches of a larger document; a cost that grew with the square
// of the rows would give 2).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "Classes.h"
#include "GuiApplication.h"
#include "RTFBenchLoad.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "VazeVeda.h"

namespace {

std::string TallTableRTF(int Rows, bool MergedDown) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n";
  for (int r = 0; r < Rows; ++r) {
    const char* first = !MergedDown ? "" : r == 0 ? "\\clvmgf" : "\\clvmrg";
    rtf += std::string("\\trowd\\trgaph108") + first + "\\cellx2000\\cellx4000\\cellx6000\n";
    rtf += "\\pard\\intbl " + std::string(MergedDown && r > 0 ? "" : "first") + "\\cell " + "b" + std::to_string(r) +
           "\\cell c" + std::to_string(r) + "\\cell\\row\n";
  }
  return rtf + "\\pard after\\par}";
}

const std::string& Input(int Rows, bool MergedDown) {
  static std::map<std::pair<int, bool>, std::string> inputs;
  std::string& s = inputs[{Rows, MergedDown}];
  if (s.empty()) s = TallTableRTF(Rows, MergedDown);
  return s;
}

// range(0): rows; range(1): the first column merged down.
void BM_OpenTallTable(benchmark::State& state) {
  RVEnsureGuiApplication();
  const std::string& rtf = Input(static_cast<int>(state.range(0)), state.range(1) != 0);
  TBytesStream stream(rtf);
  RTFBenchTimeLoads(state, stream, [](RUrozEzad&) {});
  state.counters["rows"] = double(state.range(0));
}

void BM_SaveTallTable(benchmark::State& state) {
  RVEnsureGuiApplication();
  const std::string& rtf = Input(static_cast<int>(state.range(0)), state.range(1) != 0);
  TBytesStream in(rtf);
  TRVStyle style;
  RUrozEzad viewer;
  viewer.SetStyle(&style);
  if (!viewer.LoadRTFFromStream(in)) state.SkipWithError("the table did not load");
  for (auto _ : state) {
    TRVMemoryStream out;
    if (!viewer.SaveRTFToStream(out, false)) state.SkipWithError("the table did not save");
    benchmark::DoNotOptimize(out.Size());
  }
  state.counters["rows"] = double(state.range(0));
}

void TallTableArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"rows", "merged"});
  for (int merged : {0, 1})
    for (int rows : {4000, 8000}) b->Args({rows, merged});
  b->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_OpenTallTable)->Apply(TallTableArgs);
BENCHMARK(BM_SaveTallTable)->Apply(TallTableArgs);

// Prints what the console shows and keeps the median time of each run, for the ratios.
class TRowsReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name != "median") continue;
      auto rows = run.counters.find("rows");
      if (rows == run.counters.end()) continue;
      const std::string name = run.run_name.function_name + (run.run_name.args.find("merged:1") != std::string::npos
                                                                  ? " merged down"
                                                                  : " plain");
      Medians[name][rows->second.value] = run.GetAdjustedRealTime();
    }
  }
  std::map<std::string, std::map<double, double>> Medians;  // name -> rows -> milliseconds
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRowsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const auto& [name, byRows] : reporter.Medians) {
    if (byRows.size() < 2) continue;
    const auto& [rows1, ms1] = *byRows.begin();
    const auto& [rows2, ms2] = *byRows.rbegin();
    std::printf("%s: %.2f us a row at %.0f rows, %.2f at %.0f; ratio %.2f (target under 1.5)\n", name.c_str(),
                ms1 * 1000 / rows1, rows1, ms2 * 1000 / rows2, rows2, (ms2 / rows2) / (ms1 / rows1));
  }
  benchmark::Shutdown();
  return 0;
}
