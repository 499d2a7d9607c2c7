// What documents ask of their tables besides layout, on the table benchmark document (50 x 6
// cells a table) with 50, 100 and 200 tables: the walk of every cell as a sub-document (first,
// then next from the cell found, as search and the walkers step), deleting unused styles (every
// cell marked and renumbered), and the document's formatting stream with every table's block
// written and read back. No target of their own: each is to grow in proportion to the cells
// (the complexity fit reports it).
#include <benchmark/benchmark.h>

#include "CRVFData.h"
#include "TableBenchDocument.h"

namespace {

Integer Cells(const benchmark::State& state) {
  return static_cast<Integer>(state.range(0)) * bench_tables::kRows * bench_tables::kCols;
}

void BM_TableSubDocumentWalk(benchmark::State& state) {
  bench_tables::TTableBenchDocument doc(static_cast<Integer>(state.range(0)));
  TRVEditRVData& data = doc.data();
  Int64 visited = 0;
  for (auto _ : state) {
    for (Integer i = 0; i < data.ItemCount(); ++i) {
      TCustomRVItemInfo* item = data.GetItem(i);
      std::unique_ptr<TRVStoreSubRVData> store;
      for (TCustomRVData* sub = item->GetSubRVData(store, rvdFirst, nullptr); sub;
           sub = item->GetSubRVData(store, rvdNext, sub))
        ++visited;
    }
  }
  benchmark::DoNotOptimize(visited);
  state.SetComplexityN(Cells(state));
  state.counters["cells"] = Cells(state);
}
BENCHMARK(BM_TableSubDocumentWalk)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_TableDeleteUnusedStyles(benchmark::State& state) {
  bench_tables::TTableBenchDocument doc(static_cast<Integer>(state.range(0)));
  for (auto _ : state) doc.data().DeleteUnusedStyles(true, true, true);
  state.SetComplexityN(Cells(state));
  state.counters["cells"] = Cells(state);
}
BENCHMARK(BM_TableDeleteUnusedStyles)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_TableFormattingSave(benchmark::State& state) {
  bench_tables::TTableBenchDocument doc(static_cast<Integer>(state.range(0)));
  doc.FormatFully();
  TMemoryStream stream;
  for (auto _ : state) {
    stream.SetSize(0);
    doc.data().SaveFormattingToStream(stream);
  }
  state.SetComplexityN(Cells(state));
  state.counters["cells"] = Cells(state);
  state.counters["bytes"] = static_cast<double>(stream.Size());
}
BENCHMARK(BM_TableFormattingSave)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_TableFormattingLoad(benchmark::State& state) {
  bench_tables::TTableBenchDocument doc(static_cast<Integer>(state.range(0)));
  doc.FormatFully();
  TMemoryStream stream;
  doc.data().SaveFormattingToStream(stream);
  for (auto _ : state) {
    stream.SetPosition(0);
    doc.data().LoadFormattingFromStream(stream);
  }
  state.SetComplexityN(Cells(state));
  state.counters["cells"] = Cells(state);
}
BENCHMARK(BM_TableFormattingLoad)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
