// Saving the table benchmark document (200 tables of 50 x 6 cells, 60,000 short cell texts) as RTF
// to memory, complete with the default RTF options, after it has been laid out once (as a shown
// document is). Target: under 60 ms per save in a release build.
#include <benchmark/benchmark.h>

#include "RVClasses.h"
#include "RVIOServices.h"
#include "RVNote.h"
#include "TableBenchDocument.h"

namespace {

void BM_SaveTableDocumentRTF(benchmark::State& state) {
  bench_tables::TTableBenchDocument doc;
  doc.FormatFully();
  size_t bytes = 0;
  for (auto _ : state) {
    TRVMemoryStream ms;
    TRVRTFSavingData saving;
    if (!doc.data().SaveRTFToStream(ms, false, 0, clWindow, nullptr, &saving, rvrtfdtMain, true, false, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr))
      state.SkipWithError("save failed");
    bytes = static_cast<size_t>(ms.Size());
    benchmark::DoNotOptimize(ms.Memory());
  }
  state.counters["cells"] = bench_tables::kTables * bench_tables::kRows * bench_tables::kCols;
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_SaveTableDocumentRTF)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
