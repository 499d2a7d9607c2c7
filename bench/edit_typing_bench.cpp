// Typing one character into a paragraph in the middle of the formatted 4-million-character
// benchmark document (40,000 paragraphs, Times-like 12 pt, 602 pixels wide) in an editing
// document, through KeyPress: the typing step, the changed lines formatted again and the caret
// placed. Target: under 1 ms median; the Undo and Redo of that typing step, each under 1 ms.
#include <benchmark/benchmark.h>

#include "EditBenchDocument.h"
#include "UndoRedoLoops.h"

namespace {

struct TTypingFixture : TEditBenchDocument {
  TTypingFixture() { item = data().ItemCount() / 2; }

  // The caret in the middle of the item, with its style the current one.
  void PlaceCaret() {
    PlaceCaretAt(item, 51);
    TRVEditRVData& d = data();
    d.FCurTextStyleNo = d.GetItem(item)->StyleNo;
    d.FCurParaStyleNo = d.GetItem(item)->ParaNo;
  }
  void Type() { data().KeyPress(u'x'); }
  void Undo() { data().UndoList->Undo(&data()); }
  void Redo() { data().RedoList->Redo(&data()); }
  void ClearRedo() { data().RedoList->Clear(); }
  Integer Length() { return Integer(data().GetItemTextW(item).size()); }

  Integer item = 0;
};

void BM_TypeOneCharacter(benchmark::State& state) {
  TTypingFixture f;
  const Integer length = f.Length();
  for (auto _ : state) {
    state.PauseTiming();
    f.PlaceCaret();
    state.ResumeTiming();
    f.Type();
    state.PauseTiming();
    f.Undo();
    f.ClearRedo();
    state.ResumeTiming();
  }
  state.counters["text_back"] = f.Length() == length ? 1 : 0;
}
BENCHMARK(BM_TypeOneCharacter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_UndoTyping(benchmark::State& state) {
  TTypingFixture f;
  TimeUndoOfTyping(state, f);
}
BENCHMARK(BM_UndoTyping)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RedoTyping(benchmark::State& state) {
  TTypingFixture f;
  TimeRedoOfTyping(state, f);
}
BENCHMARK(BM_RedoTyping)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return bench_document::RunKeepingHeap(argc, argv); }
