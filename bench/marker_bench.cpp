// List markers: a document of N list paragraphs, recounted whole (counters and display texts),
// and built paragraph by paragraph (each new marker joins the list and is counted). Four
// shapes: one flat numbered list; a two-level list with a heading every 100 items ("1.1",
// "1.2" ...); two lists whose items take turns; one item with all the others under it. Also
// deleting the middle half at once. Each is linear in N (the complexity fit reports it); the
// target is 10,000 list paragraphs recounted within a frame (16 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchDocument.h"
#include "Classes.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVStyle.h"

namespace {

enum TShape { shFlat, shNested, shInterleaved, shLongSublist };

void PrepareStyle(TRVStyle& style) {
  for (int l = 0; l < 2; ++l) {
    TRVListInfo* list = style.ListStyles()->Add();
    TRVListLevel* l0 = list->Levels()->Add();
    l0->SetListType(rvlstDecimal);
    l0->SetFormatString(u"%0:s.");
    TRVListLevel* l1 = list->Levels()->Add();
    l1->SetListType(rvlstLowerAlpha);
    l1->SetFormatString(u"%0:s.%1:s");
    l1->SetOptions({rvloLevelReset});
  }
}

void Build(TBenchRVData& doc, TShape shape, int n) {
  for (int i = 0; i < n; ++i) {
    const int list = shape == shInterleaved ? i % 2 : 0;
    const int level = (shape == shNested && i % 100 != 0) || (shape == shLongSublist && i != 0) ? 1 : 0;
    auto m = std::make_unique<TRVMarkerItemInfo>(&doc, list, level, 1, false);
    m->ParaNo = 0;
    doc.AddItem(u"", std::move(m));
    doc.AddNL(u"A list paragraph", 0, -1);
  }
}

void BM_Recount(benchmark::State& state, TShape shape) {
  TRVStyle style;
  PrepareStyle(style);
  TBenchRVData doc(&style);
  Build(doc, shape, static_cast<int>(state.range(0)));
  TRVMarkerList* list = doc.GetMarkers(false);
  for (auto _ : state) {
    list->RecalcCounters(0, &style, true);
    benchmark::DoNotOptimize(list->GetMarker(list->Count() - 1)->DisplayString.data());
  }
  state.SetComplexityN(state.range(0));
}

void BM_Build(benchmark::State& state, TShape shape) {
  TRVStyle style;
  PrepareStyle(style);
  for (auto _ : state) {
    TBenchRVData doc(&style);
    Build(doc, shape, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(doc.GetMarkers(false));
  }
  state.SetComplexityN(state.range(0));
}

// Deleting the middle half of the document's items at once, as an editor deletes a selection.
void BM_DeleteHalf(benchmark::State& state, TShape shape) {
  TRVStyle style;
  PrepareStyle(style);
  bench_document::TimeDeletingTheMiddleHalf(state, [&] {
    auto doc = std::make_unique<TBenchRVData>(&style);
    Build(*doc, shape, static_cast<int>(state.range(0)));
    return doc;
  });
}

// Reading N/2 list paragraphs (RVF) into the middle of a document of N, as pasting does.
void BM_InsertHalf(benchmark::State& state, TShape shape) {
  TRVStyle style;
  PrepareStyle(style);
  const int n = static_cast<int>(state.range(0));
  TBenchRVData part(&style);
  Build(part, shape, n / 2);
  TMemoryStream rvf;
  part.SaveRVFToStream(rvf, false, clNone, nullptr, nullptr, false);
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<TBenchRVData>(&style);
    Build(*doc, shape, n);
    rvf.SetPosition(0);
    TColor color = clNone;
    state.ResumeTiming();
    doc->InsertRVFFromStream(rvf, doc->ItemCount() / 2, color, nullptr, nullptr, false);
    benchmark::DoNotOptimize(doc->GetMarkers(false));
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

#define MARKER_BENCH(fn, shape)                                                                      \
  BENCHMARK_CAPTURE(fn, shape, shape)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond) \
      ->Complexity()

MARKER_BENCH(BM_Recount, shFlat);
MARKER_BENCH(BM_Recount, shNested);
MARKER_BENCH(BM_Recount, shInterleaved);
MARKER_BENCH(BM_Recount, shLongSublist);
MARKER_BENCH(BM_Build, shFlat);
MARKER_BENCH(BM_Build, shNested);
MARKER_BENCH(BM_Build, shInterleaved);
MARKER_BENCH(BM_Build, shLongSublist);
MARKER_BENCH(BM_DeleteHalf, shFlat);
MARKER_BENCH(BM_DeleteHalf, shNested);
MARKER_BENCH(BM_InsertHalf, shFlat);
MARKER_BENCH(BM_InsertHalf, shNested);

}  // namespace

int main(int argc, char** argv) { return bench_document::RunKeepingHeap(argc, argv); }
