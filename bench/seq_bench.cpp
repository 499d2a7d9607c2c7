// Numbered sequences: a document of N captioned figures ("Figure " text, then a "Fig" sequence
// item, with every tenth caption a "Table" and every hundredth a name of its own). Measured:
// building and freeing the document (each added item is listed and counted), recounting the
// whole list for every name, and deleting the middle half at once. All are linear in N (the
// complexity fit reports it); the target is 10,000 figures.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchDocument.h"
#include "RVSeqItem.h"
#include "RVStyle.h"

namespace {

TRVUnicodeString NameOf(int i) {
  if (i % 100 == 99) return u"Unique" + std::u16string(1, char16_t(u'A' + i / 100 % 26)) + std::u16string(1, char16_t(u'a' + i % 26));
  return i % 10 == 9 ? u"Table" : u"Fig";
}

void Build(TBenchRVData& doc, int n) {
  for (int i = 0; i < n; ++i) {
    doc.AddNL(u"Figure ", 0, 0);
    doc.AddItem(u"", std::make_unique<TRVSeqItemInfo>(&doc, NameOf(i), rvseqDecimal, 0, 0, false));
  }
}

void BM_BuildNumberedFigures(benchmark::State& state) {
  TRVStyle style;
  for (auto _ : state) {
    TBenchRVData doc(&style);
    Build(doc, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(doc.GetSeqList(false));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildNumberedFigures)->Arg(2500)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RecountAllNames(benchmark::State& state) {
  TRVStyle style;
  TBenchRVData doc(&style);
  Build(doc, static_cast<int>(state.range(0)));
  TRVSeqList* list = doc.GetSeqList(false);
  for (auto _ : state) list->RecalcCounters(0, &style, true);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RecountAllNames)->Arg(2500)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond)->Complexity();

// Deleting the middle half of the captions at once, as an editor deletes a selection.
void BM_DeleteHalf(benchmark::State& state) {
  TRVStyle style;
  bench_document::TimeDeletingTheMiddleHalf(state, [&] {
    auto doc = std::make_unique<TBenchRVData>(&style);
    Build(*doc, static_cast<int>(state.range(0)));
    return doc;
  });
}
BENCHMARK(BM_DeleteHalf)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

int main(int argc, char** argv) { return bench_document::RunKeepingHeap(argc, argv); }
