// Saving the 4-million-character benchmark document (40,000 paragraphs of 100 characters in the 6
// text styles of a default style sheet; one run per paragraph, or six) from a viewer as a whole
// DocX package in memory: settings, the document part, font table, styles, relationships and
// content types, each part deflated into the ZIP package. Target: under 300 ms.
#include <benchmark/benchmark.h>

#include "BenchDocument.h"
#include "GuiApplication.h"
#include "RVClasses.h"
#include "RVRVData.h"
#include "VazeVeda.h"

namespace {

using namespace bench_document;

// range(0): runs per paragraph.
void BM_SaveDocXPackage(benchmark::State& state) {
  RVEnsureGuiApplication();
  const int runsPerPara = static_cast<int>(state.range(0));
  TRVStyle style;
  RUrozEzad viewer;
  viewer.SetStyle(&style);
  const auto runs = Runs(runsPerPara);
  Build(*viewer.RVData, runs, runsPerPara);
  size_t bytes = 0;
  for (auto _ : state) {
    TRVMemoryStream ms;
    if (!viewer.SaveDocXToStream(ms, false)) state.SkipWithError("the package was not written");
    bytes = static_cast<size_t>(ms.Size());
    benchmark::DoNotOptimize(ms.Memory());
  }
  state.counters["bytes"] = double(bytes);
  state.counters["items"] = double(viewer.RVData->ItemCount());
}

BENCHMARK(BM_SaveDocXPackage)->ArgNames({"runs"})->Arg(1)->Arg(kStyles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
