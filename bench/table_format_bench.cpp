// Formatting tables. Targets: the table benchmark document (200 tables of 50 x 6 cells, 60,000
// short cell texts) laid out completely at 602 pixels in under 150 ms; one 1,000-row x 5-column
// table in under 15 ms; a change of one cell's text in that table (the editing bracket around the
// table's item) reformatting the table, not the document, in under 2 ms.
#include <benchmark/benchmark.h>

#include "TableBenchDocument.h"

namespace {

// Apart, so that a profiler counts the timed layouts alone
// (valgrind --tool=callgrind --toggle-collect='*TimedFormat*').
[[gnu::noinline]] void TimedFormat(bench_tables::TTableBenchDocument& Doc) { Doc.FormatFully(); }

void BM_FormatTableDocument(benchmark::State& state) {
  bench_tables::TTableBenchDocument doc;
  doc.FormatFully();  // fonts and canvases made once, as a shown document has them
  for (auto _ : state) TimedFormat(doc);
  state.counters["cells"] = bench_tables::kTables * bench_tables::kRows * bench_tables::kCols;
  state.counters["height"] = doc.data().DocumentHeight;
}
BENCHMARK(BM_FormatTableDocument)->Unit(benchmark::kMillisecond);

void BM_FormatBigTable(benchmark::State& state) {
  bench_tables::TTableBenchDocument doc(1, 1000, 5);
  doc.FormatFully();
  for (auto _ : state) TimedFormat(doc);
  state.counters["cells"] = 5000;
}
BENCHMARK(BM_FormatBigTable)->Unit(benchmark::kMillisecond);

// A cell in the middle of the 1,000-row table gets another text, as typing a character into it
// does: the table's item is bracketed, the table marked changed, and its line laid out again.
void BM_ReformatAfterCellChange(benchmark::State& state) {
  bench_tables::TTableBenchDocument doc(1, 1000, 5);
  doc.FormatFully();
  TRVEditRVData& data = doc.data();
  const Integer itemNo = 1;
  auto* table = static_cast<TRVTableItemInfo*>(data.GetItem(itemNo));
  TRVTableCellData* cell = table->GetCells(500, 2);
  std::u16string text = cell->GetItemTextW(0);
  Integer n = 0;
  for (auto _ : state) {
    text += static_cast<char16_t>(u'a' + n++ % 26);
    if (text.size() > 40) text.resize(15);
    Integer modifyData = 0;
    data.BeginItemModify(itemNo, modifyData);
    cell->SetItemTextW(0, text);
    table->Changed();
    data.EndItemModify(itemNo, modifyData);
  }
}
BENCHMARK(BM_ReformatAfterCellChange)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
