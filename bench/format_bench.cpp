// Format as the style sheet's INI keys and the translator's messages use it: a word or a number
// put into a short pattern.
#include <benchmark/benchmark.h>

#include "SysUtils.h"

namespace {

void BM_FormatKey(benchmark::State& state) {
  UnicodeString word = u"LeftIndent";
  for (auto _ : state) benchmark::DoNotOptimize(Format(u"Para%s12", {word}));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatKey);

void BM_FormatNumbers(benchmark::State& state) {
  Integer i = 0;
  const UnicodeString text = u"text";
  for (auto _ : state) benchmark::DoNotOptimize(Format(u"Row %d of %d: %s (%.2f%%)", {++i, 3034, text, 12.5}));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatNumbers);

}  // namespace

BENCHMARK_MAIN();
