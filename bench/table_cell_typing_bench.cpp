// Typing one character into a cell of a 1,000-row, 5-column table through the cell editor (the
// middle row, third column, holding a short word), in an editor 612 pixels wide with Times-like
// 12 pt text: the typing step in the cell editor, its lines laid out again, the table reformatted
// when the cell's size asks for it, and the caret placed. Target: under 1 ms a character. A second
// figure types the character that makes the cell's text wrap onto a new line (the row grows and
// the table is laid out and shown again).
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchDocument.h"
#include "RVEdit.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "RVTableInplaceEdit.h"
#include "TableBenchDocument.h"

namespace {

constexpr Integer kRows = 1000, kCols = 5;

struct TCellTypingFixture {
  TCellTypingFixture() {
    editor = bench_tables::NewReportEditor(style);
    table = bench_tables::AddBenchTable(*editor->RVData, kRows, kCols, 0);
    // The edited cell starts with a short word, so that a typed character fits its line.
    table->GetCells(kRows / 2, 2)->SetItemTextW(0, u"Sum");
    editor->AddNL(u"And a paragraph after it.", 0, 0);
    editor->Format();
    table->EditCell(kRows / 2, 2);
    cell = dynamic_cast<TRVTableInplaceEdit*>(table->FInplaceEditor);
  }
  TRVEditRVData& data() { return *cell->EditData(); }
  // The caret at the end of the cell's text.
  void CaretAtEnd() {
    const Integer last = data().ItemCount() - 1;
    data().SetSelectionBounds(last, data().GetOffsAfterItem(last), last, data().GetOffsAfterItem(last));
  }
  void Type(Char c) {
    Char key = c;
    cell->KeyPress(key);
  }
  void Undo() { cell->Undo(); }
  Integer Lines() { return data().DrawItems.Count(); }

  TRVStyle style;
  std::unique_ptr<RUrozEzadEdit> editor;
  TRVTableItemInfo* table = nullptr;
  TRVTableInplaceEdit* cell = nullptr;
};

// Apart, so that a profiler counts the timed characters alone
// (valgrind --tool=callgrind --toggle-collect='*TimedCharacter*').
[[gnu::noinline]] void TimedCharacter(TCellTypingFixture& F, Char C) { F.Type(C); }

void BM_TypeInCell(benchmark::State& state) {
  TCellTypingFixture f;
  if (!f.cell) {
    state.SkipWithError("no cell editor");
    return;
  }
  f.CaretAtEnd();
  for (auto _ : state) {
    TimedCharacter(f, u'x');
    state.PauseTiming();
    f.Undo();
    f.CaretAtEnd();
    state.ResumeTiming();
  }
  state.counters["lines"] = f.Lines();
}
BENCHMARK(BM_TypeInCell)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The cell's text is filled up to the last character that still fits its line: the next one
// wraps, and the row and the table below it move.
void BM_TypeWrappingCharacterInCell(benchmark::State& state) {
  TCellTypingFixture f;
  if (!f.cell) {
    state.SkipWithError("no cell editor");
    return;
  }
  f.CaretAtEnd();
  const Integer lines = f.Lines();
  for (int i = 0; i < 400 && f.Lines() == lines; ++i) f.Type(u'w');
  if (f.Lines() == lines) {
    state.SkipWithError("the cell never wrapped");
    return;
  }
  f.Undo();
  f.CaretAtEnd();
  for (auto _ : state) {
    TimedCharacter(f, u'w');
    state.PauseTiming();
    const bool wrapped = f.Lines() > lines;
    f.Undo();
    f.CaretAtEnd();
    state.ResumeTiming();
    if (!wrapped) {
      state.SkipWithError("the character did not wrap");
      break;
    }
  }
}
BENCHMARK(BM_TypeWrappingCharacterInCell)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return bench_document::RunKeepingHeap(argc, argv); }
