// Saving a 4-million-character document as classic HTML: 40,000 paragraphs of 100 characters built
// through AddNL in the 6 text styles of a default style sheet, one run per paragraph (styles
// taking turns) or six runs per paragraph, written to memory 8-bit (numeric references) and as
// UTF-8. Target: under 100 ms per save in a release build. The same document as HTML with the style
// sheet (classes, and inline declarations): under 120 ms per save.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchDocument.h"
#include "RVClasses.h"
#include "RVHTMLCSSWriter.h"
#include "RVHTMLWriter.h"
#include "RVHtmlSave.h"

namespace {

using namespace bench_document;

// range(0): runs per paragraph; range(1): 1 for UTF-8.
void BM_SaveHTML(benchmark::State& state) {
  const int runsPerPara = static_cast<int>(state.range(0));
  const bool utf8 = state.range(1) != 0;
  RVInstallHTMLWriter();
  TRVStyle style;
  TBenchRVData doc(&style);
  Build(doc, Runs(runsPerPara), runsPerPara);
  size_t bytes = 0;
  for (auto _ : state) {
    TRVHTMLSavingData data;
    data.CPPrefix = u"VazeVedaCheckpoint";
    if (utf8) data.SaveOptions = {rvsoUTF8};
    TRVMemoryStream ms;
    if (!doc.SaveHTMLToStream(ms, clNone, nullptr, &data)) state.SkipWithError("save failed");
    bytes = static_cast<size_t>(ms.Size());
    benchmark::DoNotOptimize(ms.Memory());
  }
  state.counters["bytes"] = double(bytes);
  state.counters["items"] = double(doc.ItemCount());
}

BENCHMARK(BM_SaveHTML)
    ->ArgNames({"runs", "utf8"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({kStyles, 0})
    ->Args({kStyles, 1})
    ->Unit(benchmark::kMillisecond);

// range(0): runs per paragraph; range(1): 1 for inline declarations instead of classes.
void BM_SaveHTMLCSS(benchmark::State& state) {
  const int runsPerPara = static_cast<int>(state.range(0));
  RVInstallHTMLCSSWriter();
  TRVStyle style;
  TBenchRVData doc(&style);
  Build(doc, Runs(runsPerPara), runsPerPara);
  size_t bytes = 0;
  for (auto _ : state) {
    TRVHTMLSavingData data;
    data.CPPrefix = u"VazeVedaCheckpoint";
    data.CSSVersion = true;
    data.UseCSS = true;
    if (state.range(1) != 0) data.SaveOptions = {rvsoInlineCSS};
    TRVMemoryStream ms;
    if (!doc.SaveHTMLToStreamEx(ms, clNone, nullptr, &data)) state.SkipWithError("save failed");
    bytes = static_cast<size_t>(ms.Size());
    benchmark::DoNotOptimize(ms.Memory());
  }
  state.counters["bytes"] = double(bytes);
  state.counters["items"] = double(doc.ItemCount());
}

BENCHMARK(BM_SaveHTMLCSS)
    ->ArgNames({"runs", "inline"})
    ->Args({1, 0})
    ->Args({kStyles, 0})
    ->Args({kStyles, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
