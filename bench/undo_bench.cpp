// Undo and redo of small edits in the formatted 4-million-character benchmark document (40,000
// paragraphs, Times-like 12 pt, 602 pixels wide) held by an editing document: one character put
// into the paragraph in the middle as one undo step, then, per iteration, that step undone and
// redone. Each replay formats the paragraph again (and asks whether the document's width moves)
// instead of the whole document. Target: under 1 ms for an undo and a redo together.
// The second benchmark replays a typing step one character a call, as the editor's Undo and Redo
// commands do while the user holds the keys; the third times what asking whether the document's
// width moves adds to one replay.
//
// The block benchmarks: K one-line paragraphs pasted as RVF into a document of 100,000 of them
// (before its paragraph 100, in its middle or before its last paragraph; at paragraph 100 of the
// document of a table cell, through the cell editor), or K of its paragraphs selected there and
// deleted, and each of the two steps undone and redone, in an editor 612 pixels wide. Only the
// step named is timed; the others of the cycle that leaves the document as it was are not. An
// undo or a redo of a block costs about what its paste costs (at most 3 times), and no step grows
// more than 8 times for a block 8 times longer, wherever in the document it is made.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "GuiApplication.h"
#include "LayoutBenchDocument.h"
#include "RVEdit.h"
#include "RVTable.h"
#include "RVTableInplaceEdit.h"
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

// ---- block edits in a long document

constexpr Integer kLongParagraphs = 100000;

// A one-line paragraph of the long document or of a pasted block.
std::u16string LongDocLine(const char16_t* Kind, Integer No) {
  std::u16string s = Kind;
  for (Integer d = 100000; d > 0; d /= 10) s += static_cast<char16_t>(u'0' + No / d % 10);
  return s + u" holds a short line of text.";
}

// Where a block goes: in the editor's own document or in the document of a table cell.
enum TBlockPlace { bpFront, bpMiddle, bpEnd, bpCell };

// An editor holding the long document, or a short one with a one-cell table that holds it (the
// cell's editor open); blocks of RVF made once per length. Made once per place and shared by the
// benchmarks, each of which leaves the document as it found it.
struct TLongDocument {
  explicit TLongDocument(TBlockPlace Place) {
    RVEnsureGuiApplication();
    bench_document::SetTimesLike(style);
    editor = std::make_unique<RUrozEzadEdit>();
    editor->SetStyle(&style);
    editor->SetBounds(0, 0, 612, 1000);
    if (Place == bpCell) {
      editor->AddNL(u"The table that follows holds the long document in its cell.", 0, 0);
      auto owned = std::make_unique<TRVTableItemInfo>(1, 1, editor->RVData);
      TRVTableItemInfo* table = owned.get();
      TCustomRVData* cell = table->GetCells(0, 0);
      cell->Clear();
      for (Integer p = 0; p < kLongParagraphs; ++p) cell->AddNL(LongDocLine(u"Cell paragraph ", p), p % 6, p % 2);
      editor->AddItem(u"", std::move(owned));
      editor->AddNL(u"And a paragraph after it.", 0, 0);
      editor->Format();
      table->EditCell(0, 0);
      edit = dynamic_cast<TRVTableInplaceEdit*>(table->FInplaceEditor);
    } else {
      for (Integer p = 0; p < kLongParagraphs; ++p) editor->AddNL(LongDocLine(u"Paragraph ", p), p % 6, p % 2);
      editor->Format();
      edit = editor.get();
    }
    at = Place == bpMiddle ? kLongParagraphs / 2 : Place == bpEnd ? kLongParagraphs - 1 : 100;
  }
  static TLongDocument& Of(TBlockPlace Place) {
    static std::map<TBlockPlace, std::unique_ptr<TLongDocument>> docs;
    std::unique_ptr<TLongDocument>& doc = docs[Place];
    if (!doc) doc = std::make_unique<TLongDocument>(Place);
    return *doc;
  }

  // The RVF of K paragraphs of the same styles, as a copy leaves it.
  const std::string& Block(Integer K) {
    std::string& rvf = blocks[K];
    if (rvf.empty()) {
      TEditTestControl source(&style);
      for (Integer p = 0; p < K; ++p) source.Data->AddNL(LongDocLine(u"Pasted paragraph ", p), (p + 3) % 6, p % 2);
      TRVMemoryStream stream;
      source.Data->SaveRVFToStream(stream, false, clNone, nullptr, nullptr, true);
      rvf.assign(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
    }
    return rvf;
  }
  TRVEditRVData& data() { return *edit->EditData(); }
  Integer Items() { return data().ItemCount(); }
  // The caret at the start of paragraph `at`.
  void CaretAtBlock() { edit->SetSelectionBounds(at, 1, at, 1); }
  // K paragraphs from `at`, or the K before the last paragraph where fewer follow `at`.
  void SelectBlock(Integer K) {
    const Integer first = std::min(at, Items() - 1 - K);
    edit->SetSelectionBounds(first, 1, first + K, 1);
  }

  bool Paste(Integer K) {
    const std::string& rvf = Block(K);
    TRVMemoryStream stream;
    stream.WriteBuffer(rvf.data(), static_cast<Integer>(rvf.size()));
    stream.SetPosition(0);
    return edit->InsertRVFFromStreamEd(stream);
  }
  void DeleteBlock() { edit->DeleteSelection(); }
  void Undo() { edit->Undo(); }
  void Redo() { edit->Redo(); }

  TRVStyle style;
  std::unique_ptr<RUrozEzadEdit> editor;
  TCustomVazeVedaEdit* edit = nullptr;
  Integer at = 0;
  std::map<Integer, std::string> blocks;
};

enum TBlockStep { bsPaste, bsUndoPaste, bsRedoPaste, bsDelete, bsUndoDelete, bsRedoDelete };

// One step of a paste or a deletion of K paragraphs timed; the cycle around it untimed.
void TimeBlockStep(benchmark::State& state, TBlockStep Step) {
  const Integer K = static_cast<Integer>(state.range(0));
  TLongDocument& doc = TLongDocument::Of(static_cast<TBlockPlace>(state.range(1)));
  if (!doc.edit) {
    state.SkipWithError("no cell editor");
    return;
  }
  doc.Block(K);
  const Integer items = doc.Items();
  const bool paste = Step <= bsRedoPaste;
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    if (paste) {
      doc.CaretAtBlock();
      if (Step == bsPaste) state.ResumeTiming();
      ok = doc.Paste(K) && ok;
      if (Step == bsPaste) state.PauseTiming();
    } else {
      doc.SelectBlock(K);
      if (Step == bsDelete) state.ResumeTiming();
      doc.DeleteBlock();
      if (Step == bsDelete) state.PauseTiming();
    }
    const bool timesUndo = Step == bsUndoPaste || Step == bsUndoDelete;
    const bool timesRedo = Step == bsRedoPaste || Step == bsRedoDelete;
    if (timesUndo) state.ResumeTiming();
    doc.Undo();
    if (timesUndo) state.PauseTiming();
    if (timesRedo) {
      state.ResumeTiming();
      doc.Redo();
      state.PauseTiming();
      doc.Undo();
    }
    ok = ok && doc.Items() == items;
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("the step did not leave the document as it was");
      break;
    }
  }
  state.counters["items"] = doc.Items();
}

void BM_BlockPaste(benchmark::State& state) { TimeBlockStep(state, bsPaste); }
void BM_BlockPasteUndo(benchmark::State& state) { TimeBlockStep(state, bsUndoPaste); }
void BM_BlockPasteRedo(benchmark::State& state) { TimeBlockStep(state, bsRedoPaste); }
void BM_BlockDelete(benchmark::State& state) { TimeBlockStep(state, bsDelete); }
void BM_BlockDeleteUndo(benchmark::State& state) { TimeBlockStep(state, bsUndoDelete); }
void BM_BlockDeleteRedo(benchmark::State& state) { TimeBlockStep(state, bsRedoDelete); }

// K = 1,000 and 8,000 at each place.
void BlockArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"K", "place"})->Unit(benchmark::kMillisecond)->Iterations(3);
  for (TBlockPlace place : {bpFront, bpMiddle, bpEnd, bpCell})
    for (Integer K : {1000, 8000}) b->Args({K, place});
}
BENCHMARK(BM_BlockPaste)->Apply(BlockArgs);
BENCHMARK(BM_BlockPasteUndo)->Apply(BlockArgs);
BENCHMARK(BM_BlockPasteRedo)->Apply(BlockArgs);
BENCHMARK(BM_BlockDelete)->Apply(BlockArgs);
BENCHMARK(BM_BlockDeleteUndo)->Apply(BlockArgs);
BENCHMARK(BM_BlockDeleteRedo)->Apply(BlockArgs);

}  // namespace

int main(int argc, char** argv) { return bench_document::RunKeepingHeap(argc, argv); }
