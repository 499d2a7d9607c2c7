// Saving the 4-million-character benchmark document as RTF: 40,000 paragraphs of 100 characters
// built through AddNL in the 6 text styles of a default style sheet, one run per paragraph
// (styles taking turns) or six runs per paragraph, written to memory as a complete document with
// the default RTF options. Target: under 80 ms per save in a release build.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchDocument.h"
#include "RVClasses.h"
#include "RVIOServices.h"
#include "RVNote.h"

namespace {

using namespace bench_document;

// range(0): runs per paragraph.
void BM_SaveRTF(benchmark::State& state) {
  const int runsPerPara = static_cast<int>(state.range(0));
  TRVStyle style;
  TRVDataRootProperties props(nullptr);
  props.DocumentPixelsPerInch = 96;
  TBenchRVData doc(&style, &props);
  Build(doc, Runs(runsPerPara), runsPerPara);
  size_t bytes = 0;
  for (auto _ : state) {
    TRVMemoryStream ms;
    TRVRTFSavingData saving;
    if (!doc.SaveRTFToStream(ms, false, 0, clWindow, nullptr, &saving, rvrtfdtMain, true, false, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr))
      state.SkipWithError("save failed");
    bytes = static_cast<size_t>(ms.Size());
    benchmark::DoNotOptimize(ms.Memory());
  }
  state.counters["bytes"] = double(bytes);
  state.counters["items"] = double(doc.ItemCount());
}

BENCHMARK(BM_SaveRTF)->ArgNames({"runs"})->Arg(1)->Arg(kStyles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
