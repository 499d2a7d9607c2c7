// Converting a loaded RTF document: the generator's 4.9 MB document with its tables
// (bench/make_rtf_bench.py --tables, 40,000 paragraphs and 200 tables) loaded into a viewer that
// has no window, then written once as RTF or as a DocX package into memory, as a converter does.
// The tables are measured for the export; that must neither create the viewer's window nor lay
// out the document. Targets (release build): RTF under 100 ms, DocX under 250 ms.
//
// Only the first save after a load is timed (a later one finds the tables measured already); the
// load before it and taking the viewer down are not. "window" counts the saves after which the
// viewer had a window (0 is right).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Classes.h"
#include "GuiApplication.h"
#include "RTFBenchInput.h"
#include "RVClasses.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "VazeVeda.h"

namespace {

enum TConvertTarget { ctRTF, ctDocX };

// range(0): TConvertTarget.
void BM_SaveLoadedRTF(benchmark::State& state) {
  RVEnsureGuiApplication();
  const auto target = static_cast<TConvertTarget>(state.range(0));
  const std::string& rtf = RTFBenchDocument(40000, true);
  TBytesStream stream(rtf);
  size_t bytes = 0;
  int windows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto style = std::make_unique<TRVStyle>();
    auto viewer = std::make_unique<RUrozEzad>();
    viewer->SetStyle(style.get());
    stream.SetPosition(0);
    if (!viewer->LoadRTFFromStream(stream)) state.SkipWithError("the document did not load");
    TRVMemoryStream out;
    state.ResumeTiming();
    const bool saved = target == ctRTF ? viewer->SaveRTFToStream(out, false) : viewer->SaveDocXToStream(out, false);
    state.PauseTiming();
    if (!saved) state.SkipWithError("the document was not written");
    bytes = static_cast<size_t>(out.Size());
    if (viewer->HandleAllocated()) ++windows;
    viewer.reset();
    style.reset();
    state.ResumeTiming();
  }
  state.counters["bytes"] = double(bytes);
  state.counters["window"] = double(windows);
}

BENCHMARK(BM_SaveLoadedRTF)
    ->ArgNames({"docx"})
    ->Arg(ctRTF)
    ->Arg(ctDocX)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
