// Deleting a selection in the formatted 4-million-character benchmark document (40,000
// paragraphs, Times-like 12 pt, 602 pixels wide) in an editing document: from the middle of one
// paragraph to the middle of the one 1,000 paragraphs later, with the undo step, the partial
// reformat and the caret. Target: under 20 ms median. Its Undo is measured beside it.
#include <benchmark/benchmark.h>

#include "EditBenchDocument.h"

namespace {

struct TDeleteFixture : TEditBenchDocument {
  TDeleteFixture() { first = data().ItemCount() / 2 - 500; }

  void Select() {
    const Integer last = first + 1000;
    PlaceCaretAt(last, 51);
    TRVEditRVData& d = data();
    d.SetSelectionBounds(first, 51, last, 51);
  }
  bool Delete() {
    const bool done = data().DeleteSelection_();
    data().EndUndoSequence();
    data().UndoDest = udNone;
    return done;
  }
  void Undo() {
    data().UndoList->Undo(&data());
    data().RedoList->Clear();
  }

  Integer first = 0;
};

void BM_DeleteSelectionOf1000Paragraphs(benchmark::State& state) {
  TDeleteFixture f;
  const Integer items = f.data().ItemCount();
  bool refused = false;
  for (auto _ : state) {
    state.PauseTiming();
    f.Select();
    state.ResumeTiming();
    refused |= !f.Delete();
    state.PauseTiming();
    f.Undo();
    state.ResumeTiming();
  }
  state.counters["refused"] = refused ? 1 : 0;
  state.counters["items_back"] = f.data().ItemCount() == items ? 1 : 0;
}
BENCHMARK(BM_DeleteSelectionOf1000Paragraphs)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_UndoDeleteSelectionOf1000Paragraphs(benchmark::State& state) {
  TDeleteFixture f;
  for (auto _ : state) {
    state.PauseTiming();
    f.Select();
    f.Delete();
    state.ResumeTiming();
    f.Undo();
  }
}
BENCHMARK(BM_UndoDeleteSelectionOf1000Paragraphs)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return bench_document::RunKeepingHeap(argc, argv); }
