// Searching the formatted 4-million-character benchmark document (laid out at 602 pixels) for a
// word it does not hold, case-insensitively, from its start to its end: item by item, and with
// runs over the items of each line. Target: under 20 ms a search.
#include <benchmark/benchmark.h>

#include "LayoutBenchDocument.h"

namespace {

bench_document::TLayoutDocument& Fixture() {
  static bench_document::TLayoutDocument f;
  return f;
}

void Search(benchmark::State& state, bool MultiItem) {
  TTestFormattedData& doc = Fixture().doc;
  if (doc.DrawItems.Count() == 0) doc.FormatNow();
  Int64 characters = 0;
  for (Integer i = 0; i < doc.ItemCount(); ++i) characters += doc.GetItemTextW(i).size();
  for (auto _ : state) {
    const bool found = doc.SearchText(true, false, false, true, MultiItem, false, u"zqxjvw");
    benchmark::DoNotOptimize(found);
    if (found) state.SkipWithError("the absent word was found");
  }
  state.counters["characters"] = static_cast<double>(characters);
}

void BM_SearchAbsentWord(benchmark::State& state) { Search(state, false); }
BENCHMARK(BM_SearchAbsentWord)->Unit(benchmark::kMillisecond);

void BM_SearchAbsentWordMultiItem(benchmark::State& state) { Search(state, true); }
BENCHMARK(BM_SearchAbsentWordMultiItem)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
