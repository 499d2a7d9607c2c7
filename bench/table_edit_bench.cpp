// Editing a table's structure. Target: inserting a row into a 1,000-row x 5-column table (a word
// in each cell) in an editing document, with its undo step and the reformat of the table's item,
// in under 2 ms. Between runs the step is undone (not timed), so every run starts from the same
// 1,000 rows; deleting the row with its step and reformat is measured the same way.
#include <benchmark/benchmark.h>

#include "TableBenchDocument.h"

namespace {

struct TEditBenchTable {
  TEditBenchTable() : doc(1, 1000, 5) {
    static const char16_t* const words[] = {u"Alpha", u"Bravo", u"Delta", u"Gamma", u"Kappa", u"Sigma", u"Omega"};
    table = static_cast<TRVTableItemInfo*>(doc.data().GetItem(kItemNo));
    for (Integer r = 0; r < table->RowCount(); ++r)
      for (Integer c = 0; c < table->ColCount(); ++c) table->GetCells(r, c)->SetItemTextW(0, words[(r * 5 + c) % 7]);
    doc.FormatFully();
  }
  // The command between the editing bracket of the table's item, as an application calls it.
  template <class F>
  void Modify(F&& Command) {
    Integer modifyData = 0;
    doc.data().BeginItemModify(kItemNo, modifyData);
    Command();
    doc.data().EndItemModify(kItemNo, modifyData);
  }
  void Insert() { Modify([&] { table->InsertRows(500, 1, 499, false); }); }
  void Delete() { Modify([&] { table->DeleteRows(500, 1, true, false); }); }
  // The newest step undone, with the reformat the undo list makes; the redo list is kept short.
  void UndoStep() {
    doc.data().UndoList->Undo(&doc.data());
    if (doc.data().RedoList->Count() > 200) doc.data().RedoList->Clear();
  }
  Integer Steps() { return doc.data().UndoList->Count(); }

  static constexpr Integer kItemNo = 1;
  bench_tables::TTableBenchDocument doc;
  TRVTableItemInfo* table;
};

void BM_InsertRowWithUndoStepAndReformat(benchmark::State& state) {
  TEditBenchTable b;
  const Integer steps0 = b.Steps();
  for (auto _ : state) {
    b.Insert();
    state.PauseTiming();
    const Integer steps = b.Steps();
    b.UndoStep();
    state.ResumeTiming();
    if (steps != steps0 + 1) {
      state.SkipWithError("the insertion made no single step");
      break;
    }
  }
  state.counters["rows"] = b.table->RowCount();
}
BENCHMARK(BM_InsertRowWithUndoStepAndReformat)->Unit(benchmark::kMicrosecond);

void BM_DeleteRowWithUndoStepAndReformat(benchmark::State& state) {
  TEditBenchTable b;
  for (auto _ : state) {
    b.Delete();
    state.PauseTiming();
    b.UndoStep();
    state.ResumeTiming();
  }
  state.counters["rows"] = b.table->RowCount();
}
BENCHMARK(BM_DeleteRowWithUndoStepAndReformat)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
