// Saving a 4-million-character document as RVF: 40,000 paragraphs of 100 characters built
// through AddNL in the 6 text styles of a default style sheet, one run per paragraph (styles
// taking turns) or six runs per paragraph, written to memory in the text form (hexadecimal
// lines) and the binary form (raw UTF-16). Target: under 120 ms per save in a release build.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchDocument.h"
#include "RVClasses.h"

namespace {

using namespace bench_document;

// range(0): runs per paragraph; range(1): 1 for the binary form.
void BM_SaveRVF(benchmark::State& state) {
  const int runsPerPara = static_cast<int>(state.range(0));
  const bool binary = state.range(1) != 0;
  TRVStyle style;
  TRVDataRootProperties props(nullptr);
  props.DocumentPixelsPerInch = 96;
  props.RVFOptions = {rvfoSaveTextStyles, rvfoSaveParaStyles};
  if (binary) props.RVFOptions.Include(rvfoSaveBinary);
  TBenchRVData doc(&style, &props);
  Build(doc, Runs(runsPerPara), runsPerPara);
  size_t bytes = 0;
  for (auto _ : state) {
    TRVMemoryStream ms;
    if (!doc.SaveRVFToStream(ms, false, clNone, nullptr, nullptr, true)) state.SkipWithError("save failed");
    bytes = static_cast<size_t>(ms.Size());
    benchmark::DoNotOptimize(ms.Memory());
  }
  state.counters["bytes"] = double(bytes);
  state.counters["items"] = double(doc.ItemCount());
}

BENCHMARK(BM_SaveRVF)
    ->ArgNames({"runs", "binary"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({kStyles, 0})
    ->Args({kStyles, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
