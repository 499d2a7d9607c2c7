// Paginating the 4-million-character benchmark document (40,000 paragraphs in the six text
// styles, Times-like 12 pt text) into A4 pages: a printable document sharing its items, formatted
// 602 pixels wide at 96 pixels per inch, cut into pages of 931 pixels of text (A4 with margins of an
// inch), as the main printable document does it (the records cleared, then page after page).
// Target: under 100 ms.
#include <benchmark/benchmark.h>

#include "LayoutBenchDocument.h"
#include "engine/printing/PrintTestDocs.h"

namespace {

constexpr Integer kA4TextHeight = 1123 - 2 * 96;

struct TPaginateFixture {
  TPaginateFixture() : print(&layout.style, &layout.doc, 96) {
    print.Width = bench_document::kTextWidth;
    print.PageHeight = kA4TextHeight;
    print.GetCanvas()->Font()->SetPixelsPerInch(96);
    print.FormatNow();
  }
  bench_document::TLayoutDocument layout;
  TTestPrintableData print;
};

void BM_PaginateA4(benchmark::State& state) {
  static TPaginateFixture f;
  for (auto _ : state) benchmark::DoNotOptimize(f.print.Paginate());
  state.counters["pages"] = f.print.Pages->Count();
  state.counters["draw_items"] = f.print.DrawItems.Count();
}
BENCHMARK(BM_PaginateA4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
