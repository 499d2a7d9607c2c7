// Formatting the 4-million-character benchmark document (40,000 paragraphs in the six text styles,
// Times-like 12 pt text) into lines at 602 pixels, the text width of an A4 page. Targets: under
// 250 ms (lines finished, justified ones too), and under 2 bytes of memory per character for the
// draw items; the draw items of a band of the formatted document found in under 10 microseconds.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "LayoutBenchDocument.h"

namespace {

using TFormatFixture = bench_document::TLayoutDocument;

void BM_FormatDocument(benchmark::State& state) {
  TFormatFixture f;
  f.doc.FormatNow();  // fonts and canvases made once, as a shown document has them
  for (auto _ : state) benchmark::DoNotOptimize(f.doc.FormatNow());
  Integer lines = 0;
  for (Integer i = 0; i < f.doc.DrawItems.Count(); ++i) lines += f.doc.DrawItems[i]->FromNewLine ? 1 : 0;
  state.counters["lines"] = lines;
  state.counters["draw_items"] = f.doc.DrawItems.Count();
  state.counters["ns_per_line"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_FormatDocument)->Unit(benchmark::kMillisecond);

// The same document with every paragraph justified: line finishing stretches each line but the
// last of a paragraph over its spaces.
void BM_FormatJustifiedDocument(benchmark::State& state) {
  TFormatFixture f;
  for (Integer i = 0; i < f.style.ParaStyles()->Count(); ++i) f.style.ParaStyles()->GetItem(i)->SetAlignment(rvaJustify);
  f.doc.FormatNow();
  for (auto _ : state) benchmark::DoNotOptimize(f.doc.FormatNow());
}
BENCHMARK(BM_FormatJustifiedDocument)->Unit(benchmark::kMillisecond);

// Finding the draw items of a 1000-pixel band (the first from which painting starts and the last
// one reached), at bands spread over the whole formatted document. Target: under 10 microseconds.
void BM_DrawItemsOfABand(benchmark::State& state) {
  TFormatFixture f;
  f.doc.FormatNow();
  const Integer height = f.doc.DocumentHeight;
  Integer top = 0;
  for (auto _ : state) {
    top = (top + 7919) % height;
    benchmark::DoNotOptimize(f.doc.GetFirstVisible(top));
    benchmark::DoNotOptimize(f.doc.GetDrawItemNo(top + 1000, 3));
  }
  state.counters["document_height"] = height;
}
BENCHMARK(BM_DrawItemsOfABand)->Unit(benchmark::kMicrosecond);

// The memory the draw items take: the heap in use after the first formatting less before it (the
// canvases and fonts made on the way count too).
void BM_DrawItemMemory(benchmark::State& state) {
  double perChar = 0;
  for (auto _ : state) {
    TFormatFixture f;
    const size_t before = mallinfo2().uordblks;
    f.doc.FormatNow();
    const size_t after = mallinfo2().uordblks;
    perChar = static_cast<double>(after - before) / (bench_document::kParagraphs * bench_document::kParaChars);
  }
  state.counters["bytes_per_char"] = perChar;
}
BENCHMARK(BM_DrawItemMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench_document::RunKeepingHeap(argc, argv); }
