// Keystrokes that change the height of the edited cell, typed through the cell editor and undone:
// a paragraph break in the middle of the cell's text, a character that wraps the cell's last line
// (a short word typed after others) and a Backspace that joins two paragraphs. Each is typed in
// two places of two sizes, 64 times apart: the middle row of a table of 3 columns (500 and 32,000
// rows, a short text in every cell), and the middle paragraph of the one cell of a table whose
// cell holds 1,000 and 64,000 paragraphs. The editor is 612 x 1000 pixels with Times-like 12 pt
// text; what a keystroke paints is part of its time. "do" times the keystroke (its undo untimed),
// "undo" times the undo (the keystroke untimed). Target: the 64-times case costs at most twice the
// small one, and every case stays under 2 ms.
//
// BM_LineShapes types a paragraph break at the end of a cell's only line, in the middle row of
// tables of 500, 4,000 and 32,000 rows of 3 columns, for each shape of that line: plain, numbered,
// bulleted (the break makes a new list item; no other number in the document changes), plain in a
// row joined to the next by a cell spanning both, and numbered in the cell of a table nested in
// the edited cell (both cell editors open). "enter" times the break, "undo" its undo, "delete" a
// Delete at the end of the line that joins the line after it (in a list, takes that line's list
// item out). Target: every shape within 1.5 times the plain line's time at every size, and 64 times
// the rows at most 1.3 times the time. One more shape, "all bulleted", has a bulleted line in every
// cell of the table, all of one list: the table's layout stays short, but a new item recounts the
// markers of its list after it, as in a document without tables, so its time grows with the rows
// (outside the target).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchDocument.h"
#include "RVEdit.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "RVTableInplaceEdit.h"
#include "TableBenchDocument.h"

namespace {

enum TGrowthPlace { kRows500, kRows32000, kParas1000, kParas64000 };
enum TGrowthKey { kParagraphBreak, kWrappingChar, kJoiningBackspace };

const char* PlaceName(int Place) {
  static const char* names[] = {"rows:500", "rows:32000", "paras:1000", "paras:64000"};
  return names[Place];
}
const char* KeyName(int Key) {
  static const char* names[] = {"break", "wrap", "join"};
  return names[Key];
}

// The text of a paragraph of the long cell; it ends with a space, so that two paragraphs joined
// make no longer word.
std::u16string LongCellParagraph(Integer No) {
  return u"Paragraph " + bench_tables::CellText(0, No, 1) + u" of the cell. ";
}

struct TCellGrowthFixture {
  TCellGrowthFixture(int Place, int Key) {
    editor = bench_tables::NewReportEditor(style);
    const bool rows = Place == kRows500 || Place == kRows32000;
    const Integer nRows = Place == kRows500 ? 500 : Place == kRows32000 ? 32000 : 1;
    table = bench_tables::AddBenchTable(*editor->RVData, nRows, rows ? 3 : 1, 0);
    row = nRows / 2;
    col = rows ? 1 : 0;
    TRVTableCellData* cell = table->GetCells(row, col);
    if (!rows) {
      const Integer paras = Place == kParas1000 ? 1000 : 64000;
      cell->SetItemTextW(0, LongCellParagraph(0));
      for (Integer p = 1; p < paras; ++p) cell->AddNL(LongCellParagraph(p), 0, 0);
    } else if (Key == kJoiningBackspace) {
      // Two paragraphs that a Backspace at the start of the second joins into the cell's text.
      cell->SetItemTextW(0, u"Alpha 01234 ");
      cell->AddNL(u"ok", 0, 0);
    }
    editor->AddNL(u"And a paragraph after it.", 0, 0);
    editor->Format();
    table->EditCell(row, col);
    inplace = dynamic_cast<TRVTableInplaceEdit*>(table->FInplaceEditor);
    if (!inplace) return;
    // The place of the keystroke: the middle paragraph of the cell's document (the second one of
    // the short cell for the join).
    const Integer n = data().ItemCount();
    item = rows ? (Key == kJoiningBackspace ? 1 : 0) : n / 2;
    if (Key == kParagraphBreak) {
      // Between two words of the middle paragraph.
      const TRVUnicodeString text = data().GetItemTextW(item);
      offs = static_cast<Integer>(text.find(u' ')) + 2;
    } else if (Key == kJoiningBackspace) {
      offs = data().GetOffsBeforeItem(item);
    } else {
      offs = data().GetOffsAfterItem(item);
      FillToWrap();
    }
  }
  TRVEditRVData& data() { return *inplace->EditData(); }
  Integer Lines() { return data().DrawItems.Count(); }
  void Caret() { data().SetSelectionBounds(item, offs, item, offs); }
  void Type(Char C) {
    Char key = C;
    inplace->KeyPress(key);
  }
  void Press(Word Vk) {
    Word key = Vk;
    inplace->KeyDown(key, {});
  }
  // Short words after spaces until the next letter wraps the line; the caret stays before it.
  // (A space that would wrap is taken back: the word before it grows instead.)
  void FillToWrap() {
    Caret();
    const Integer lines = Lines();
    bool spaces = true;
    for (int i = 0; i < 400; ++i) {
      Type(u'w');
      if (Lines() > lines) {
        inplace->Undo();
        offs = data().GetOffsAfterItem(item);
        wraps = Lines() == lines;
        return;
      }
      if (!spaces) continue;
      Type(u' ');
      if (Lines() > lines) {
        inplace->Undo();
        spaces = false;
      }
    }
  }
  void Keystroke(int Key) {
    Caret();
    if (Key == kParagraphBreak)
      Press(VK_RETURN);
    else if (Key == kJoiningBackspace)
      Press(VK_BACK);
    else
      Type(u'w');
  }

  TRVStyle style;
  std::unique_ptr<RUrozEzadEdit> editor;
  TRVTableItemInfo* table = nullptr;
  TRVTableInplaceEdit* inplace = nullptr;
  Integer row = 0, col = 0, item = 0, offs = 0;
  bool wraps = false;
};

// Apart, so that a profiler counts the timed keystrokes and undos alone
// (valgrind --tool=callgrind --toggle-collect='*TimedKeystroke*').
[[gnu::noinline]] void TimedKeystroke(TCellGrowthFixture& F, int Key) { F.Keystroke(Key); }
[[gnu::noinline]] void TimedUndo(TCellGrowthFixture& F) { F.inplace->Undo(); }

void BM_CellGrowth(benchmark::State& state) {
  const int place = static_cast<int>(state.range(0)), key = static_cast<int>(state.range(1));
  const bool timeUndo = state.range(2) != 0;
  state.SetLabel(std::string(PlaceName(place)) + " " + KeyName(key) + (timeUndo ? " undo" : " do"));
  // One fixture for the timings of a keystroke and of its undo (and their repetitions): a table
  // of 32,000 rows takes seconds to make.
  static std::unique_ptr<TCellGrowthFixture> kept;
  static int keptPlace = -1, keptKey = -1;
  if (!kept || keptPlace != place || keptKey != key) {
    kept.reset();
    kept = std::make_unique<TCellGrowthFixture>(place, key);
    keptPlace = place;
    keptKey = key;
    // A first keystroke and its undo, untimed: what the first one after opening the editor does
    // once (placing every cell of the table laid out before) is not what typing costs.
    if (kept->inplace && (key != kWrappingChar || kept->wraps)) {
      kept->Keystroke(key);
      kept->inplace->Undo();
    }
  }
  TCellGrowthFixture& f = *kept;
  if (!f.inplace || (key == kWrappingChar && !f.wraps)) {
    state.SkipWithError("no cell editor, or the cell never wrapped");
    return;
  }
  const Integer lines = f.Lines();
  const Integer height = f.table->GetFormattingInfo()->FHeight;
  for (auto _ : state) {
    bool grew = false;
    if (timeUndo) {
      state.PauseTiming();
      f.Keystroke(key);
      grew = f.table->GetFormattingInfo()->FHeight != height && f.Lines() != lines;
      state.ResumeTiming();
      TimedUndo(f);
    } else {
      TimedKeystroke(f, key);
      state.PauseTiming();
      grew = f.table->GetFormattingInfo()->FHeight != height && f.Lines() != lines;
      f.inplace->Undo();
      state.ResumeTiming();
    }
    if (!grew || f.table->GetFormattingInfo()->FHeight != height) {
      state.SkipWithError("the keystroke left the table's height as it was, or its undo did not");
      break;
    }
  }
}
BENCHMARK(BM_CellGrowth)
    ->ArgsProduct({{kRows500, kRows32000, kParas1000, kParas64000},
                   {kParagraphBreak, kWrappingChar, kJoiningBackspace},
                   {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

enum TLineShape { kPlainLine, kNumberedLine, kBulletedLine, kSpannedRow, kNestedNumbered, kEveryCellBulleted };
enum TLineKey { kEnter, kEnterUndo, kDelete };

const char* LineShapeName(int Shape) {
  static const char* names[] = {"plain", "numbered", "bulleted", "spanned", "nested", "all bulleted"};
  return names[Shape];
}
const char* LineKeyName(int Key) {
  static const char* names[] = {"enter", "undo", "delete"};
  return names[Key];
}

struct TLineShapeFixture {
  TLineShapeFixture(int AShape, Integer Rows, int Key) : Shape(AShape) {
    RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
    editor = bench_tables::NewReportEditor(style);
    const Integer numbered = AddList(rvlstDecimal, u"%0:s."), bulleted = AddList(rvlstBullet, u"\u2022");
    table = bench_tables::AddBenchTable(*editor->RVData, Rows, 3, 0);
    const Integer row = Rows / 2;
    // The first column's cell of the edited row spans it and the next one.
    if (Shape == kSpannedRow) table->MergeCells(row, 0, 1, 2, true);
    if (Shape == kEveryCellBulleted)
      for (Integer r = 0; r < Rows; ++r)
        for (Integer c = 0; c < 3; ++c) table->GetCells(r, c)->SetListMarkerInfo(0, bulleted, 0, 1, 0, false);
    TRVTableCellData* cell = table->GetCells(row, 1);
    if (Shape == kNestedNumbered) {
      cell->Clear();
      auto nested = std::make_unique<TRVTableItemInfo>(1, 1, cell);
      nested->GetCells(0, 0)->SetItemTextW(0, bench_tables::CellText(0, row, 1));
      cell->AddItem(u"", std::move(nested));
    }
    editor->AddNL(u"And a paragraph after it.", 0, 0);
    editor->Format();
    table->EditCell(row, 1);
    inplace = dynamic_cast<TRVTableInplaceEdit*>(table->FInplaceEditor);
    if (inplace && Shape == kNestedNumbered) {
      auto* inner = dynamic_cast<TRVTableItemInfo*>(inplace->EditData()->GetItem(0));
      inplace = nullptr;
      if (!inner) return;
      inner->EditCell(0, 0);
      inplace = dynamic_cast<TRVTableInplaceEdit*>(inner->FInplaceEditor);
    }
    if (!inplace) return;
    if (Shape == kNumberedLine || Shape == kNestedNumbered || Shape == kBulletedLine) {
      inplace->ApplyListStyle(Shape == kBulletedLine ? bulleted : numbered, 0, 1, false, false);
    }
    // For Delete, a line after the cell's line, the way Enter makes it (a new list item).
    if (Key == kDelete) {
      CaretAtEnd();
      Press(VK_RETURN);
      Char key = u'k';
      inplace->KeyPress(key);
    }
    // (Setting up was no step a keystroke's undo goes back to.)
    data().UndoList->Clear();
  }
  Integer AddList(TRVListType Type, const char16_t* Format) {
    TRVListLevel* level = style.ListStyles()->Add()->Levels()->Add();
    level->SetListType(Type);
    level->SetFormatString(Format);
    level->SetLeftIndent(24);
    return style.ListStyles()->Count() - 1;
  }
  TRVEditRVData& data() { return *inplace->EditData(); }
  void CaretAtEnd() {
    const Integer last = data().ItemCount() - 1;
    data().SetSelectionBounds(last, data().GetOffsAfterItem(last), last, data().GetOffsAfterItem(last));
  }
  void Press(Word Vk) {
    Word key = Vk;
    inplace->KeyDown(key, {});
  }
  // Enter at the end of the cell's last line, or Delete at the end of its first.
  void Keystroke(int Key) {
    if (Key == kDelete) {
      const Integer first = Shape == kPlainLine || Shape == kSpannedRow ? 0 : 1;
      data().SetSelectionBounds(first, data().GetOffsAfterItem(first), first, data().GetOffsAfterItem(first));
      Press(VK_DELETE);
    } else {
      CaretAtEnd();
      Press(VK_RETURN);
    }
  }

  const int Shape;
  TRVStyle style;
  std::unique_ptr<RUrozEzadEdit> editor;
  TRVTableItemInfo* table = nullptr;
  TRVTableInplaceEdit* inplace = nullptr;
};

[[gnu::noinline]] void TimedLineKeystroke(TLineShapeFixture& F, int Key) { F.Keystroke(Key); }
[[gnu::noinline]] void TimedLineUndo(TLineShapeFixture& F) { F.inplace->Undo(); }

void BM_LineShapes(benchmark::State& state) {
  const int shape = static_cast<int>(state.range(0)), key = static_cast<int>(state.range(2));
  const Integer rows = static_cast<Integer>(state.range(1));
  state.SetLabel(std::string(LineShapeName(shape)) + " rows:" + std::to_string(rows) + " " + LineKeyName(key));
  const int press = key == kDelete ? kDelete : kEnter;
  // One fixture for the repetitions of a case (and for "enter" and "undo", which share it).
  static std::unique_ptr<TLineShapeFixture> kept;
  static int keptShape = -1, keptPress = -1;
  static Integer keptRows = -1;
  if (!kept || keptShape != shape || keptRows != rows || keptPress != press) {
    kept.reset();
    kept = std::make_unique<TLineShapeFixture>(shape, rows, press);
    keptShape = shape;
    keptRows = rows;
    keptPress = press;
    // A first keystroke and its undo, untimed: what the first one after opening the editor does
    // once (placing every cell of the table laid out before) is not what typing costs.
    if (kept->inplace) {
      kept->Keystroke(press);
      kept->inplace->Undo();
    }
  }
  TLineShapeFixture& f = *kept;
  if (!f.inplace) {
    state.SkipWithError("no cell editor");
    return;
  }
  const Integer height = f.table->GetFormattingInfo()->FHeight;
  for (auto _ : state) {
    bool changed = false;
    if (key == kEnterUndo) {
      state.PauseTiming();
      f.Keystroke(press);
      changed = f.table->GetFormattingInfo()->FHeight != height;
      state.ResumeTiming();
      TimedLineUndo(f);
    } else {
      TimedLineKeystroke(f, press);
      state.PauseTiming();
      changed = f.table->GetFormattingInfo()->FHeight != height;
      f.inplace->Undo();
      state.ResumeTiming();
    }
    if (!changed || f.table->GetFormattingInfo()->FHeight != height) {
      state.SkipWithError("the keystroke left the table's height as it was, or its undo did not");
      break;
    }
  }
}
BENCHMARK(BM_LineShapes)
    ->ArgsProduct({{kPlainLine, kNumberedLine, kBulletedLine, kSpannedRow, kNestedNumbered, kEveryCellBulleted},
                   {500, 4000, 32000},
                   {kEnter, kEnterUndo, kDelete}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return bench_document::RunKeepingHeap(argc, argv); }
