// Typing one character through the editor control's key messages (WM_KEYDOWN, then WM_CHAR) into
// a paragraph in the middle of the formatted 4-million-character benchmark document (40,000
// paragraphs, Times-like 12 pt, 602 pixels wide), and undoing and redoing that typing step with
// Ctrl+Z and Ctrl+Shift+Z. Target: each under 1 ms median.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchDocument.h"
#include "Forms.h"
#include "GuiApplication.h"
#include "RVEdit.h"
#include "RVFontInfo.h"
#include "RVStyle.h"
#include "UndoRedoLoops.h"
#include "WinUser.h"

namespace {

struct TKeysFixture {
  TKeysFixture() {
    RVEnsureGuiApplication();
    for (Integer i = 0; i < style.TextStyles()->Count(); ++i) {
      style.TextStyles()->GetItem(i)->SetFontName(u"Times New Roman");
      style.TextStyles()->GetItem(i)->SetSize(12);
    }
    form = std::make_unique<TForm>();
    form->SetBounds(0, 0, 640, 1000);
    editor = new RUrozEzadEdit(form.get());
    editor->SetParent(form.get());
    editor->SetStyle(&style);
    editor->SetBounds(0, 0, 612, 1000);
    editor->HandleNeeded();
    editor->Clear();
    static const auto runs = bench_document::Runs(1);
    bench_document::Build(*editor->RVData, runs, 1);
    editor->Format();
    item = editor->RVData->ItemCount() / 2;
  }
  void PlaceCaret() { editor->SetSelectionBounds(item, 51, item, 51); }
  void Keys(WORD vk, bool ctrl, bool shift, Char ch) {
    BYTE state[256] = {};
    if (ctrl) state[VK_CONTROL] = 0x80;
    if (shift) state[VK_SHIFT] = 0x80;
    SetKeyboardState(state);
    editor->Perform(WM_KEYDOWN, vk, 1);
    if (ch) editor->Perform(WM_CHAR, ch, 1);
    editor->Perform(WM_KEYUP, vk, 1 | (1 << 30));
    BYTE none[256] = {};
    SetKeyboardState(none);
  }
  void Type() { Keys('X', false, false, u'x'); }
  void Undo() { Keys('Z', true, false, 26); }
  void Redo() { Keys('Z', true, true, 26); }
  void ClearRedo() { editor->ClearRedo(); }
  Integer Length() { return Integer(editor->RVData->GetItemTextW(item).size()); }

  TRVStyle style;
  std::unique_ptr<TForm> form;
  RUrozEzadEdit* editor = nullptr;
  Integer item = 0;
};

void BM_EditorTypeOneCharacter(benchmark::State& state) {
  TKeysFixture f;
  const Integer length = f.Length();
  for (auto _ : state) {
    state.PauseTiming();
    f.PlaceCaret();
    state.ResumeTiming();
    f.Type();
    state.PauseTiming();
    f.editor->EditData()->UndoList->Undo(f.editor->EditData());
    f.ClearRedo();
    state.ResumeTiming();
  }
  state.counters["typed_and_back"] = f.Length() == length ? 1 : 0;
}
BENCHMARK(BM_EditorTypeOneCharacter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_EditorCtrlZ(benchmark::State& state) {
  TKeysFixture f;
  TimeUndoOfTyping(state, f);
}
BENCHMARK(BM_EditorCtrlZ)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_EditorCtrlShiftZ(benchmark::State& state) {
  TKeysFixture f;
  TimeRedoOfTyping(state, f);
}
BENCHMARK(BM_EditorCtrlShiftZ)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return bench_document::RunKeepingHeap(argc, argv); }
