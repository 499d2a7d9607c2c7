// Typing one character through the editor control's key messages (WM_KEYDOWN, then WM_CHAR) into
// a paragraph in the middle of the formatted 4-million-character benchmark document (40,000
// paragraphs, Times-like 12 pt, 602 pixels wide), and undoing and redoing that typing step with
// Ctrl+Z and Ctrl+Shift+Z. Target: each under 1 ms median.
// The typed character is also compared with the peer, Qt's QTextDocument holding the same text in
// the same styles at the same width, which takes the same character at the same place through a
// text cursor, its layout of the paragraph brought up to date; target: the editor's typing (its
// repaint of the changed lines included) at most 0.004 times the peer's. Compare them in one run
// with --benchmark_enable_random_interleaving=true (the repetitions interleaved).
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchDocument.h"
#include "Forms.h"
#include "GuiApplication.h"
#include "LayoutBenchDocument.h"
#include "QtPeerDocument.h"
#include "RVEdit.h"
#include "RVFontInfo.h"
#include "RVStyle.h"
#include "UndoRedoLoops.h"
#include "WinUser.h"

namespace {

struct TKeysFixture {
  TKeysFixture() {
    RVEnsureGuiApplication();
    bench_document::SetTimesLike(style);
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
    // The window painted once, as the user sees it before typing: the first typing repaints
    // only what it changes.
    PlaceCaret();
    editor->Update();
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

// The peer: the same character typed at the same place (the 51st character of the middle
// paragraph), undone untimed.
void BM_QtTypeOneCharacter(benchmark::State& state) {
  TRVStyle style;
  bench_document::SetTimesLike(style);
  bench_document::TQtPeerDocument peer(style, bench_document::kTextWidth);
  const int para = bench_document::kParagraphs / 2;
  const int length = peer.doc->findBlockByNumber(para).length();
  for (auto _ : state) {
    peer.Type(para, 50, QStringLiteral("x"));
    state.PauseTiming();
    peer.doc->undo();
    state.ResumeTiming();
  }
  state.counters["typed_and_back"] = peer.doc->findBlockByNumber(para).length() == length ? 1 : 0;
}
BENCHMARK(BM_QtTypeOneCharacter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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
