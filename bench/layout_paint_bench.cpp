// Painting one screen (1000 x 800 pixels) of the formatted 4-million-character benchmark document
// (40,000 paragraphs in the six text styles, Times-like 12 pt text, laid out at 990 pixels) with a
// selection over the screen and misspelling marks, at scroll positions spread over the document.
// Target: under 4 ms a screen.
#include <benchmark/benchmark.h>

#include "BenchDocument.h"
#include "Graphics.h"
#include "RVItem.h"
#include "engine/layout/LayoutTestDocs.h"

namespace {

constexpr Integer kScreenWidth = 1000, kScreenHeight = 800;

struct TPaintFixture {
  TPaintFixture() : doc(&style) {
    for (Integer i = 0; i < style.TextStyles()->Count(); ++i) {
      style.TextStyles()->GetItem(i)->SetFontName(u"Times New Roman");
      style.TextStyles()->GetItem(i)->SetSize(12);
    }
    doc.ClientWidth = kScreenWidth;
    doc.ClientHeight = kScreenHeight;
    static const auto runs = bench_document::Runs(1);
    bench_document::Build(doc, runs, 1);
    // A misspelled word in every tenth paragraph.
    for (Integer i = 0; i < doc.ItemCount(); i += 10) doc.GetItem(i)->AddMisspelling(1, 4);
    doc.FormatNow();
    screen.SetPixelFormat(pf32bit);
    screen.SetSize(kScreenWidth, kScreenHeight);
  }
  // Scrolls to the top of the screen numbered Index of Count spread over the document, and
  // selects from its first visible item to its last.
  void ScrollTo(Integer Index, Integer Count) {
    doc.VOffs = static_cast<Integer>(static_cast<Int64>(doc.DocumentHeight - kScreenHeight) * Index / Count);
    const Integer first = doc.GetFirstItemVisible(), last = doc.GetLastItemVisible();
    doc.SetSelectionBounds(first, 3, last, 2);
  }
  void PaintScreen() {
    screen.Canvas()->Brush()->SetColor(clWhite);
    screen.Canvas()->FillRect(TRect(0, 0, kScreenWidth, kScreenHeight));
    doc.PaintTo(screen.Canvas(), TRect(0, 0, kScreenWidth, kScreenHeight), false, false, false, false, true, 0, 0, 0,
                doc.DrawItems.Count() - 1, nullptr, nullptr, false);
  }
  TRVStyle style;
  TTestFormattedData doc;
  TBitmap screen;
};

void BM_PaintScreen(benchmark::State& state) {
  static TPaintFixture f;
  constexpr Integer kPositions = 16;
  Integer n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    f.ScrollTo(n++ % kPositions, kPositions);
    state.ResumeTiming();
    f.PaintScreen();
  }
  state.counters["draw_items"] = f.doc.DrawItems.Count();
}
BENCHMARK(BM_PaintScreen)->Unit(benchmark::kMillisecond);

// One screen at a fixed place (the top, the middle, the end), to see whether the place matters.
void BM_PaintScreenAt(benchmark::State& state) {
  static TPaintFixture f;
  f.ScrollTo(static_cast<Integer>(state.range(0)), 2);
  for (auto _ : state) f.PaintScreen();
}
BENCHMARK(BM_PaintScreenAt)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
