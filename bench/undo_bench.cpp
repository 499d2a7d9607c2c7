// Undo and redo of small edits in the formatted 4-million-character benchmark document (40,000
// paragraphs, Times-like 12 pt, 602 pixels wide) held by an editing document: one character put
// into the paragraph in the middle as one undo step, then, per iteration, that step undone and
// redone. Each replay formats the paragraph again (and asks whether the document's width moves)
// instead of the whole document. Target: under 1 ms for an undo and a redo together.
// The second benchmark replays a typing step one character a call, as the editor's Undo and Redo
// commands do while the user holds the keys; the third times what asking whether the document's
// width moves adds to one replay.
#include <benchmark/benchmark.h>

#include "LayoutBenchDocument.h"
#include "engine/editing/EditTestControl.h"

namespace {

struct TUndoFixture {
  TUndoFixture() : control(&style) {
    bench_document::SetTimesLike(style);
    control.SetBounds(0, 0, bench_document::kTextWidth + 10, 1000);
    static const auto runs = bench_document::Runs(1);
    bench_document::Build(*control.Data, runs, 1);
    control.FormatNow();
    item = control.Data->ItemCount() / 2;
  }
  TRVEditRVData& Data() { return *control.Data; }

  TRVStyle style;
  TEditTestControl control;
  Integer item = 0;
};

// The newest undo step undone and redone by turns, with what the replays formatted.
void TimeUndoRedo(benchmark::State& state, TUndoFixture& f) {
  TRVEditRVData& d = f.Data();
  const Int64 formats = RVGetFullFormatCount();
  for (auto _ : state) {
    d.UndoList->Undo(&d);
    d.RedoList->Redo(&d);
  }
  state.counters["whole_formats"] = static_cast<double>(RVGetFullFormatCount() - formats);
  state.counters["band_height"] = d.PointerState().LastReformattedArea.Bottom - d.PointerState().LastReformattedArea.Top;
}

// One character inserted by a primitive as one step; the step undone and redone by turns.
void BM_UndoRedoOneCharacter(benchmark::State& state) {
  TUndoFixture f;
  TRVEditRVData& d = f.Data();
  d.BeginUndoSequence(rvutInsert, true);
  d.Do_InsertSubstring(f.item, Integer(d.GetItemTextW(f.item).size() / 2), u"x");
  d.EndUndoSequence();
  d.UndoDest = udNone;
  TimeUndoRedo(state, f);
}
BENCHMARK(BM_UndoRedoOneCharacter)->Unit(benchmark::kMicrosecond);

// A typed character taken back and given back: a typing step replays one character a call.
void BM_UndoRedoTypedCharacter(benchmark::State& state) {
  TUndoFixture f;
  TRVEditRVData& d = f.Data();
  const Integer at = Integer(d.GetItemTextW(f.item).size() / 2);
  d.UndoList->AddTyping(f.item, at);
  TRVUnicodeString text = d.GetItemTextW(f.item);
  text.insert(text.begin() + (at - 1), u'x');
  d.SetItemTextW(f.item, text);
  d.FormatParas(d.GetItem(f.item)->DrawItemNo, d.GetItem(f.item + 1)->DrawItemNo - 1, 0, false);
  TimeUndoRedo(state, f);
}
BENCHMARK(BM_UndoRedoTypedCharacter)->Unit(benchmark::kMicrosecond);

// What the width guard of a replay adds to it: the minimal width of the sections that the replay
// of one character formats again (the paragraph and its neighbours), measured before and after.
void BM_ReplayWidthGuardAlone(benchmark::State& state) {
  TUndoFixture f;
  TRVEditRVData& d = f.Data();
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.CalculateParaSectionsMinWidthDef(f.item - 1, f.item + 1));
    benchmark::DoNotOptimize(d.CalculateParaSectionsMinWidthDef(f.item - 1, f.item + 1));
  }
}
BENCHMARK(BM_ReplayWidthGuardAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench_document::RunKeepingHeap(argc, argv); }
