// Saving a 4-million-character document as classic HTML: 40,000 paragraphs of 100 characters built
// through AddNL in the 6 text styles of a default style sheet, one run per paragraph (styles
// taking turns) or six runs per paragraph, written to memory 8-bit (numeric references) and as
// UTF-8. Target: under 100 ms per save in a release build. The same document as HTML with the style
// sheet (classes, and inline declarations): under 120 ms per save.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchDocument.h"
#include "RVClasses.h"
#include "RVHTMLCSSWriter.h"
#include "RVHtmlSave.h"

namespace {

using namespace bench_document;

// Saves the document built with runsPerPara runs a paragraph, each time with fresh saving data
// that setup fills; CSS chooses the writer with the style sheet.
void RunHTMLSave(benchmark::State& state, int runsPerPara, bool CSS,
                 const std::function<void(TRVHTMLSavingData&)>& setup) {
  RVInstallHTMLCSSWriter();
  TRVStyle style;
  TBenchRVData doc(&style);
  Build(doc, Runs(runsPerPara), runsPerPara);
  size_t bytes = 0;
  for (auto _ : state) {
    TRVHTMLSavingData data;
    data.CPPrefix = u"VazeVedaCheckpoint";
    setup(data);
    TRVMemoryStream ms;
    const bool ok = CSS ? doc.SaveHTMLToStreamEx(ms, clNone, nullptr, &data)
                        : doc.SaveHTMLToStream(ms, clNone, nullptr, &data);
    if (!ok) state.SkipWithError("save failed");
    bytes = static_cast<size_t>(ms.Size());
    benchmark::DoNotOptimize(ms.Memory());
  }
  state.counters["bytes"] = double(bytes);
  state.counters["items"] = double(doc.ItemCount());
}

// range(0): runs per paragraph; range(1): 1 for UTF-8.
void BM_SaveHTML(benchmark::State& state) {
  RunHTMLSave(state, static_cast<int>(state.range(0)), false, [&](TRVHTMLSavingData& data) {
    if (state.range(1) != 0) data.SaveOptions = {rvsoUTF8};
  });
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
  RunHTMLSave(state, static_cast<int>(state.range(0)), true, [&](TRVHTMLSavingData& data) {
    data.CSSVersion = true;
    data.UseCSS = true;
    if (state.range(1) != 0) data.SaveOptions = {rvsoInlineCSS};
  });
}

BENCHMARK(BM_SaveHTMLCSS)
    ->ArgNames({"runs", "inline"})
    ->Args({1, 0})
    ->Args({kStyles, 0})
    ->Args({kStyles, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
