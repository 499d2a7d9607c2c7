// Building a document in code: 4 million characters in 40,000 paragraphs of 100 characters
// through AddNL, in the 6 text styles of a default style sheet. Two shapes: one run per
// paragraph (styles taking turns), and six runs per paragraph (one per style), which is the
// harder case for the memory of items. Reported: time per document, and the heap bytes the
// document holds beyond its UTF-16 text, per character and per item (item_record_bytes is the
// fixed record of a text item; the rest is the text's heap block and the list's pointer).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchDocument.h"

namespace {

using namespace bench_document;

size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_BuildDocument(benchmark::State& state) {
  const int runsPerPara = static_cast<int>(state.range(0));
  TRVStyle style;
  const std::vector<std::u16string> runs = Runs(runsPerPara);
  const double chars = double(kParagraphs) * kParaChars;
  const double items = double(kParagraphs) * runsPerPara;
  size_t heldBytes = 0;
  for (auto _ : state) {
    size_t before = HeapInUse();
    auto doc = std::make_unique<TBenchRVData>(&style);
    Build(*doc, runs, runsPerPara);
    state.PauseTiming();
    heldBytes = HeapInUse() - before;
    benchmark::DoNotOptimize(doc->ItemCount());
    doc.reset();
    state.ResumeTiming();
  }
  const double beyondText = double(heldBytes) - chars * 2;
  state.counters["bytes_per_char_beyond_text"] = beyondText / chars;
  state.counters["bytes_per_item_beyond_text"] = beyondText / items;
  state.counters["item_record_bytes"] = double(sizeof(TRVTextItemInfo));
  state.counters["items"] = items;
}

// A fresh process builds its first document on memory the system has still to hand out.
BENCHMARK(BM_BuildDocument)->Name("BM_BuildFirstDocument")->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildDocument)->Arg(1)->Arg(kStyles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_document::RunKeepingHeap(argc, argv); }
