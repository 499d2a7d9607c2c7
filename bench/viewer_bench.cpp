// The viewer with the 4-million-character benchmark document (40,000 paragraphs in the six text
// styles, Times-like 12 pt text), its window 612 x 800 pixels (a text width of 602):
// - loading the RVF that the writer makes of the document (style blocks included; text or binary
//   form) into a viewer,
//   whose window then formats it, and painting the first screen. Target: under 400 ms.
// - making the formatted viewer 10 pixels narrower or wider, which re-wraps the whole document,
//   and painting the screen. Target: under 300 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchDocument.h"
#include "Classes.h"
#include "GuiApplication.h"
#include "RVClasses.h"
#include "RVRVData.h"
#include "VazeVeda.h"
#include "WinUser.h"

namespace {

using namespace bench_document;

constexpr Integer kWidth = 612 + 4, kHeight = 800 + 4;  // the client area inside the border

void BenchStyle(TRVStyle& style);

std::string SavedDocument(bool binary) {
  TRVStyle style;
  BenchStyle(style);
  TRVDataRootProperties props(nullptr);
  props.DocumentPixelsPerInch = 96;
  props.RVFOptions = {rvfoSaveTextStyles, rvfoSaveParaStyles};
  if (binary) props.RVFOptions.Include(rvfoSaveBinary);
  TBenchRVData doc(&style, &props);
  Build(doc, Runs(1), 1);
  TRVMemoryStream ms;
  doc.SaveRVFToStream(ms, false, clNone, nullptr, nullptr, true);
  return std::string(static_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
}

void BenchStyle(TRVStyle& style) {
  for (Integer i = 0; i < style.TextStyles()->Count(); ++i) {
    style.TextStyles()->GetItem(i)->SetFontName(u"Times New Roman");
    style.TextStyles()->GetItem(i)->SetSize(12);
  }
}

// Paints what the window needs now; counts the paints.
void PaintNow(TCustomVazeVeda& viewer) { UpdateWindow(viewer.Handle()); }

// range(0): 1 for the binary form.
void BM_LoadFormatAndPaint(benchmark::State& state) {
  RVEnsureGuiApplication();
  const std::string bytes = SavedDocument(state.range(0) != 0);
  TRVStyle style;
  BenchStyle(style);
  Integer paints = 0, items = 0;
  for (auto _ : state) {
    auto viewer = std::make_unique<RUrozEzad>();
    viewer->SetStyle(&style);
    viewer->SetBounds(0, 0, kWidth, kHeight);
    viewer->FOnPaint = [&](TObject*, TCanvas*, bool) { ++paints; };
    TBytesStream stream(bytes);
    TColor color = clNone;
    if (!viewer->RVData->LoadRVFFromStream(stream, color, nullptr, nullptr)) state.SkipWithError("read failed");
    viewer->HandleNeeded();  // the window formats the document
    PaintNow(*viewer);
    items = viewer->RVData->DrawItems.Count();
    state.PauseTiming();
    viewer.reset();
    state.ResumeTiming();
  }
  state.counters["drawitems"] = items;
  state.counters["paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_LoadFormatAndPaint)->ArgName("binary")->Arg(0)->Arg(1)->MinTime(3.0)->Unit(benchmark::kMillisecond);

void BM_ResizeBy10Pixels(benchmark::State& state) {
  RVEnsureGuiApplication();
  TRVStyle style;
  BenchStyle(style);
  RUrozEzad viewer;
  viewer.SetStyle(&style);
  viewer.SetBounds(0, 0, kWidth, kHeight);
  static const auto runs = Runs(1);
  Build(*viewer.RVData, runs, 1);
  viewer.HandleNeeded();
  PaintNow(viewer);
  Integer paints = 0;
  viewer.FOnPaint = [&](TObject*, TCanvas*, bool) { ++paints; };
  bool narrower = true;
  for (auto _ : state) {
    viewer.SetBounds(0, 0, narrower ? kWidth - 10 : kWidth, kHeight);
    PaintNow(viewer);
    narrower = !narrower;
  }
  state.counters["paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_ResizeBy10Pixels)->MinTime(3.0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunKeepingHeap(argc, argv); }
