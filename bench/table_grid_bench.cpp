// Tables: creating a 1,000-row, 10-column table in a viewer's document with a short text in every
// cell (target: under 10 ms, freeing it included), and 1,000 random structure operations (merge,
// unmerge, inserting and deleting rows and columns) on a 100 x 20 table and on one of four times
// its cells, reported as the time per cell the operations touched: the per-cell time stays the
// same when the table grows, so the operations are linear in the cells they touch.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "GuiApplication.h"
#include "RVStyle.h"
#include "RVRVData.h"
#include "RVTable.h"
#include "VazeVeda.h"

namespace {

void BM_CreateTableWithText(benchmark::State& state) {
  RVEnsureGuiApplication();
  TRVStyle style;
  RUrozEzad viewer;
  viewer.SetStyle(&style);
  const Integer rows = static_cast<Integer>(state.range(0)), cols = 10;
  for (auto _ : state) {
    auto table = std::make_unique<TRVTableItemInfo>(rows, cols, viewer.RVData);
    for (Integer r = 0; r < rows; ++r)
      for (Integer c = 0; c < cols; ++c) table->GetCells(r, c)->SetItemTextW(0, u"cell text");
    viewer.RVData->AddItem(u"", std::move(table));
    viewer.RVData->Clear();
  }
  state.counters["cells"] = rows * cols;
}
BENCHMARK(BM_CreateTableWithText)->Arg(1000)->Unit(benchmark::kMillisecond);

// One random operation; answers the number of cells it touched.
Integer RandomTableOperation(TRVTableRows* Rows, std::mt19937& Rng, Integer MinRows, Integer MaxRows,
                             Integer MinCols, Integer MaxCols) {
  auto rand = [&](Integer lo, Integer hi) { return std::uniform_int_distribution<Integer>(lo, hi)(Rng); };
  const Integer n = Rows->RowCount(), m = Rows->GetColCount();
  switch (rand(0, 5)) {
    case 0: {
      Integer r = rand(0, n - 1), c = rand(0, m - 1), cs = rand(1, 4), rs = rand(1, 4);
      Rows->MergeCells(r, c, cs, rs, true, true);
      return cs * rs;
    }
    case 1: {
      Integer r = rand(0, n - 1), c = rand(0, m - 1), rs = std::min(4, n - r), cs = std::min(4, m - c);
      Rows->UnmergeCells(r, c, cs, rs, true, true);
      return cs * rs;
    }
    case 2:
      if (n >= MaxRows) return 0;
      Rows->InsertRows(rand(0, n), 1, rand(-1, n - 1), false);
      return m;
    case 3:
      if (m >= MaxCols) return 0;
      Rows->InsertCols(rand(0, m), 1, rand(-1, m - 1), false);
      return n;
    case 4:
      if (n <= MinRows) return 0;
      Rows->DeleteRows(rand(1, n - 1), 1, false);
      return m;
    default:
      if (m <= MinCols) return 0;
      Rows->DeleteCols(rand(1, m - 1), 1, false);
      return n;
  }
}

void BM_RandomStructureOperations(benchmark::State& state) {
  RVEnsureGuiApplication();
  TRVStyle style;
  RUrozEzad viewer;
  viewer.SetStyle(&style);
  const Integer rows = static_cast<Integer>(state.range(0)), cols = static_cast<Integer>(state.range(1));
  Int64 touched = 0;
  void (*oldBeep)() = RVBeepHook;
  RVBeepHook = [] {};
  for (auto _ : state) {
    state.PauseTiming();
    std::mt19937 rng(75);
    auto table = std::make_unique<TRVTableItemInfo>(rows, cols, viewer.RVData);
    TRVTableItemInfo* t = table.get();
    viewer.RVData->AddItem(u"", std::move(table));
    state.ResumeTiming();
    for (int i = 0; i < 1000; ++i)
      touched += RandomTableOperation(t->Rows(), rng, rows / 2, rows * 3 / 2, cols / 2, cols * 3 / 2);
    state.PauseTiming();
    viewer.RVData->Clear();
    state.ResumeTiming();
  }
  RVBeepHook = oldBeep;
  state.counters["per_cell"] =
      benchmark::Counter(static_cast<double>(touched), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RandomStructureOperations)->Args({100, 20})->Args({200, 40})->Args({400, 80})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
