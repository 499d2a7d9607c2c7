// Numbered sequences: a document of N captioned figures ("Figure " text, then a "Fig" sequence
// item, with every tenth caption a "Table" and every hundredth a name of its own). Measured:
// building and freeing the document (each added item is listed and counted), recounting the
// whole list for every name, and deleting the middle half at once. All are linear in N (the
// complexity fit reports it); the target is 10,000 figures.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "CRVData.h"
#include "RVSeqItem.h"
#include "RVStyle.h"

namespace {

class TSeqBenchData : public TCustomRVData {
  RV_DECLARE_CLASS(TSeqBenchData)
 public:
  explicit TSeqBenchData(TRVStyle* style) : FStyle(style) {}
  ~TSeqBenchData() override { Clear(); }
  TRVFlags GetFlags() override { return {rvflRoot}; }
  void SetFlags(TRVFlags) override {}
  TRVStyle* GetRVStyle() override { return FStyle; }
  TRVSeqList* GetSeqList(bool AllowCreate) override {
    if (!FList && AllowCreate) FList = std::make_unique<TRVSeqList>();
    return FList.get();
  }
  void DestroySeqList() override { FList.reset(); }

 private:
  TRVStyle* FStyle;
  std::unique_ptr<TRVSeqList> FList;
};

RV_IMPLEMENT_CLASS(TSeqBenchData, TCustomRVData)

TRVUnicodeString NameOf(int i) {
  if (i % 100 == 99) return u"Unique" + std::u16string(1, char16_t(u'A' + i / 100 % 26)) + std::u16string(1, char16_t(u'a' + i % 26));
  return i % 10 == 9 ? u"Table" : u"Fig";
}

void Build(TSeqBenchData& doc, int n) {
  for (int i = 0; i < n; ++i) {
    doc.AddNL(u"Figure ", 0, 0);
    doc.AddItem(u"", std::make_unique<TRVSeqItemInfo>(&doc, NameOf(i), rvseqDecimal, 0, 0, false));
  }
}

void BM_BuildNumberedFigures(benchmark::State& state) {
  TRVStyle style;
  for (auto _ : state) {
    TSeqBenchData doc(&style);
    Build(doc, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(doc.GetSeqList(false));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildNumberedFigures)->Arg(2500)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RecountAllNames(benchmark::State& state) {
  TRVStyle style;
  TSeqBenchData doc(&style);
  Build(doc, static_cast<int>(state.range(0)));
  TRVSeqList* list = doc.GetSeqList(false);
  for (auto _ : state) list->RecalcCounters(0, &style, true);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RecountAllNames)->Arg(2500)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond)->Complexity();

// Deleting the middle half of the captions at once, as an editor deletes a selection.
void BM_DeleteHalf(benchmark::State& state) {
  TRVStyle style;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<TSeqBenchData>(&style);
    Build(*doc, static_cast<int>(state.range(0)));
    state.ResumeTiming();
    doc->DeleteItems(doc->ItemCount() / 4, doc->ItemCount() / 2);
    benchmark::DoNotOptimize(doc->GetSeqList(false));
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DeleteHalf)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
