// Deleting a selection in the formatted 4-million-character benchmark document (40,000
// paragraphs, Times-like 12 pt, 602 pixels wide) in an editing document: from the middle of one
// paragraph to the middle of the one 1,000 paragraphs later, with the undo step, the partial
// reformat and the caret. Target: under 20 ms median. Its Undo is measured beside it.
#include <benchmark/benchmark.h>

#include "BenchDocument.h"
#include "engine/editing/EditTestControl.h"

namespace {

struct TDeleteFixture {
  TDeleteFixture() : control(&style) {
    for (Integer i = 0; i < style.TextStyles()->Count(); ++i) {
      style.TextStyles()->GetItem(i)->SetFontName(u"Times New Roman");
      style.TextStyles()->GetItem(i)->SetSize(12);
    }
    control.SetBounds(0, 0, 612, 1000);
    static const auto runs = bench_document::Runs(1);
    bench_document::Build(data(), runs, 1);
    control.FormatNow();
    first = data().ItemCount() / 2 - 500;
  }
  TRVEditRVData& data() { return *control.Data; }

  void Select() {
    TRVEditRVData& d = data();
    const Integer last = first + 1000;
    Integer di = -1, dOffs = 0;
    d.Item2DrawItem(last, 51, di, dOffs, rvdpBetterBelow);
    d.CaretDrawItemNo = di;
    d.OnChangeCaretLine(dOffs - 2);
    d.ChangeCaret(false, false, true);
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

  TRVStyle style;
  TEditTestControl control;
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
