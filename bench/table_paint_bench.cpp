// Painting one screen (1000 x 800 pixels) of the table benchmark document (200 tables of 50 x 6
// cells with a short text in each) laid out at the screen's width, at scroll positions spread over
// the document: cells with their texts, borders and grid lines. Target: under 3 ms a screen.
#include <benchmark/benchmark.h>

#include "Graphics.h"
#include "TableBenchDocument.h"

namespace {

constexpr Integer kScreenWidth = 1000, kScreenHeight = 800;

struct TTablePaintFixture {
  TTablePaintFixture() {
    doc.control.SetBounds(0, 0, kScreenWidth, kScreenHeight);
    doc.FormatFully();
    screen.SetPixelFormat(pf32bit);
    screen.SetSize(kScreenWidth, kScreenHeight);
  }
  void ScrollTo(Integer Index, Integer Count) {
    TRVEditRVData& data = doc.data();
    doc.control.ScrollToNoRedraw(
        static_cast<Integer>(static_cast<Int64>(data.DocumentHeight - kScreenHeight) * Index / Count));
  }
  void PaintScreen() {
    TRVEditRVData& data = doc.data();
    const TRect all(0, 0, kScreenWidth, kScreenHeight);
    data.DrawBackground(screen.Canvas(), all, doc.style.GraphicInterface(), true, false);
    data.PaintTo(screen.Canvas(), all, false, false, false, false, true, 0, 0, 0, data.DrawItems.Count() - 1, nullptr,
                 nullptr, false);
  }
  bench_tables::TTableBenchDocument doc;
  TBitmap screen;
};

// Apart, so that a profiler counts the timed paints alone
// (valgrind --tool=callgrind --toggle-collect='*TimedPaint*').
[[gnu::noinline]] void TimedPaint(TTablePaintFixture& F) { F.PaintScreen(); }

void BM_PaintTableScreen(benchmark::State& state) {
  static TTablePaintFixture f;
  constexpr Integer kPositions = 16;
  Integer n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    f.ScrollTo(n++ % kPositions, kPositions);
    state.ResumeTiming();
    TimedPaint(f);
  }
  state.counters["height"] = f.doc.data().DocumentHeight;
  state.counters["voffs"] = f.doc.data().GetVOffs();
}
BENCHMARK(BM_PaintTableScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
