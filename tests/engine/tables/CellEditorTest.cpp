// The cell editor in an editor with a window (messages posted and pumped): opening and closing,
// typing and undo as steps of the outer editor, moves between cells with Tab and the arrows,
// leaving the table, selections out of a cell, the editor reopened by structure commands,
// editors closed while messages to them are still queued, and RVF inserted into a cell.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "Forms.h"
#include "RVErrors.h"
#include "RVNote.h"
#include "RVSeqItem.h"
#include "RVViewerLink.h"
#include "RVTableInplaceEdit.h"
#include "RandomSeeds.h"
#include "TableTestDocs.h"
#include "engine/editing/EditTestDocs.h"
#include "engine/editing/FreshLoadCheck.h"
#include "WinUser.h"
#include "engine/layout/ScrollTestControl.h"

namespace {

class CellEditorTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    Editor->SetBounds(0, 0, 640, 400);
    Editor->HandleNeeded();
    OldBeep = Application()->OnBeep;
    Application()->OnBeep = [this](TBeepKind, UINT) { ++Beeps; };
  }
  void TearDown() override {
    Pump();
    Application()->OnBeep = OldBeep;
    TableFixture::TearDown();
  }
  // A table of Rows x Cols whose cells hold one letter each ("a", "b", ... row by row) with a
  // paragraph after it, laid out.
  TRVTableItemInfo* Table(Integer Rows, Integer Cols) {
    EditDoc()->Clear();
    auto table = std::make_unique<TRVTableItemInfo>(Rows, Cols, EditDoc());
    for (Integer r = 0; r < Rows; ++r)
      for (Integer c = 0; c < Cols; ++c)
        SetCellText(table->GetCells(r, c), TRVUnicodeString(1, static_cast<char16_t>(u'a' + r * Cols + c)));
    TRVTableItemInfo* raw = table.get();
    EditDoc()->AddNL(u"before", 0, 0);
    EditDoc()->AddItem(u"", std::move(table));
    EditDoc()->AddNL(u"after", 0, 0);
    Editor->Format();
    return raw;
  }
  static void Pump() { Application()->ProcessMessages(); }
  TRVTableInplaceEdit* Cell(TRVTableItemInfo* T) { return dynamic_cast<TRVTableInplaceEdit*>(T->FInplaceEditor); }
  // The edited cell, (-1, -1) without an editor.
  static std::pair<Integer, Integer> Edited(TRVTableItemInfo* T) {
    Integer r, c;
    T->GetEditedCell(r, c);
    return {r, c};
  }
  static void Key(TWinControl* C, Word Vk, TShiftState Shift = {}, Char Ch = 0) { TableSendKey(C, Vk, Shift, Ch); }
  static void Type(TWinControl* C, const std::string& Text) {
    for (char ch : Text) Key(C, static_cast<Word>(std::toupper(static_cast<unsigned char>(ch))), {}, static_cast<Char>(ch));
  }
  std::string Rvf() {
    TRVMemoryStream s;
    Editor->SaveRVFToStream(s, false);
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  }
  // The caret of the editor's document (item, offset).
  static std::pair<Integer, Integer> Caret(TCustomVazeVedaEdit* E) {
    Integer sn, so, en, eo;
    E->RVData->GetSelectionBounds(sn, so, en, eo, true);
    return {en, eo};
  }
  std::function<void(TBeepKind, UINT)> OldBeep;
  int Beeps = 0;
};

TEST_F(CellEditorTest, OpensOnTheCellAndGivesTheContentBack) {
  TRVTableItemInfo* t = Table(2, 2);
  std::vector<std::string> ends;
  t->FOnCellEndEdit = [&](TObject*, Integer Row, Integer Col, bool Clearing) {
    ends.push_back(std::to_string(Row) + std::to_string(Col) + (Clearing ? "C" : ""));
  };
  t->EditCell(1, 0);
  TRVTableInplaceEdit* e = Cell(t);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Edited(t), std::make_pair(1, 0));
  EXPECT_EQ(t->GetCells(1, 0)->ItemCount(), 0);
  EXPECT_EQ(e->RVData->GetItemTextW(0), u"c");
  EXPECT_EQ(t->GetCells(1, 0)->GetRVData(), e->RVData);
  EXPECT_EQ(Editor->InplaceEditEditor(), e);
  EXPECT_EQ(Caret(e), std::make_pair(0, 1));
  // Another cell: the first editor closes and the content is back.
  t->EditCell(0, 1);
  EXPECT_EQ(TableCellText(t->GetCells(1, 0)), "c");
  EXPECT_EQ(Edited(t), std::make_pair(0, 1));
  t->DestroyInplace(false);
  EXPECT_EQ(Edited(t), std::make_pair(-1, -1));
  EXPECT_EQ(TableCellText(t->GetCells(0, 1)), "b");
  EXPECT_EQ(ends, (std::vector<std::string>{"10", "01C"}));
  EXPECT_TRUE(TableGridIsSound(t));
}

TEST_F(CellEditorTest, CaretPlacementWhenOpened) {
  TRVTableItemInfo* t = Table(1, 1);
  SetCellText(t->GetCells(0, 0), u"xyz");
  Editor->Format();
  struct TCase {
    bool AtStart, AtEnd;
    Integer Offs;
  } cases[] = {{true, false, 1}, {false, true, 4}, {true, true, 1}};
  for (const TCase& c : cases) {
    t->CreateInplace(-1, 0, 0, false, c.AtStart, c.AtEnd, false, true);
    ASSERT_NE(Cell(t), nullptr);
    EXPECT_EQ(Caret(Cell(t)), std::make_pair(0, c.Offs)) << c.AtStart << c.AtEnd;
    t->DestroyInplace(true);
  }
}

TEST_F(CellEditorTest, RefusedByOnCellEditingUnlessUnquestioning) {
  TRVTableItemInfo* t = Table(2, 2);
  t->FOnCellEditing = [](TObject*, Integer Row, Integer, bool, bool& Allow) { Allow = Row == 0; };
  t->EditCell(0, 0);
  t->EditCell(1, 1);
  EXPECT_EQ(Edited(t), std::make_pair(0, 0)) << "the refused cell leaves the open editor";
  t->EditCellEx(1, 1, true);
  EXPECT_EQ(Edited(t), std::make_pair(1, 1));
  // A table whose cells may not be edited opens nothing by EditCell, but EditCellEx unquestioning.
  t->FOnCellEditing = nullptr;
  t->DestroyInplace(true);
  t->SetOptions(t->Options() - TRVTableOptions{rvtoEditing});
  t->EditCell(0, 1);
  EXPECT_EQ(Edited(t), std::make_pair(-1, -1));
  t->EditCellEx(0, 1, true);
  EXPECT_EQ(Edited(t), std::make_pair(0, 1));
  // A viewer's table only chooses the cell.
  TRVTableItemInfo* v = AddTable(Doc(), 2, 2);
  Viewer->Format();
  v->EditCell(1, 1);
  EXPECT_EQ(v->FInplaceEditor, nullptr);
  EXPECT_EQ(Doc()->GetChosenRVData(), v->GetCells(1, 1));
}

TEST_F(CellEditorTest, TypingBecomesOneOuterStepWhenTheEditorCloses) {
  TRVTableItemInfo* t = Table(2, 2);
  const std::string before = Rvf();
  t->EditCell(0, 0);
  Type(Cell(t), "xy");
  EXPECT_EQ(EditDoc()->UndoList->Count(), 0);
  t->DestroyInplace(true);
  ASSERT_EQ(EditDoc()->UndoList->Count(), 1);
  TRVUndoInfos* step = EditDoc()->UndoList->Newest();
  ASSERT_EQ(step->Count(), 1);
  auto* record = dynamic_cast<TRVUndoCellModify*>(step->Get(0));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Row, 0);
  EXPECT_EQ(record->Col, 0);
  EXPECT_EQ(record->ItemNo, 1);
  EXPECT_EQ(TableCellText(t->GetCells(0, 0)), "xya");
  // An editor closed without steps leaves no step.
  t->EditCell(1, 1);
  t->DestroyInplace(true);
  EXPECT_EQ(EditDoc()->UndoList->Count(), 1);
  // The outer undo reopens the editor on (0, 0) with the caret where it was; the posted message
  // undoes the last character there, the next undo the first.
  const std::string typed = Rvf();
  t->EditCell(1, 0);
  Editor->Undo();
  Pump();
  EXPECT_EQ(Edited(t), std::make_pair(0, 0));
  EXPECT_EQ(Cell(t)->RVData->GetItemTextW(0), u"xa");
  Editor->Undo();
  t->DestroyInplace(true);
  EXPECT_EQ(Rvf(), before);
  EXPECT_EQ(EditDoc()->UndoList->Count(), 0);
  ASSERT_EQ(EditDoc()->RedoList->Count(), 1);
  // Redone the same way.
  Editor->Redo();
  Pump();
  Editor->Redo();
  t->DestroyInplace(true);
  EXPECT_EQ(Rvf(), typed);
}

// A footnote put into a cell and deleted there, undone once the editor has closed: the steps
// come back in a new editor, and the note, taken from the closed editor's document (which is
// gone), is numbered in the new one. Redone, it goes again.
TEST_F(CellEditorTest, ANoteDeletedInAClosedEditorComesBackByUndo) {
  TRVTableItemInfo* t = Table(2, 2);
  const std::string before = Rvf();
  t->EditCell(0, 0);
  auto* note = new TRVFootnoteItemInfo(Cell(t)->RVData, 0, 1, false);
  note->Document()->AddNL(u"a note", 0, 0);
  ASSERT_TRUE(Cell(t)->InsertItem(u"", note));
  const std::string noted = Rvf();
  Key(Cell(t), VK_BACK);
  ASSERT_EQ(Rvf(), before);
  t->EditCell(1, 1);
  ASSERT_EQ(Edited(t), std::make_pair(1, 1));
  // The outer step reopens the editor on (0, 0), whose posted message undoes the deletion.
  Editor->Undo();
  Pump();
  ASSERT_EQ(Edited(t), std::make_pair(0, 0));
  TRVSeqList* notes = EditDoc()->GetSeqList(false);
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->Count(), 1);
  t->DestroyInplace(true);
  EXPECT_EQ(Rvf(), noted);
  t->EditCell(1, 1);
  Editor->Redo();
  Pump();
  t->DestroyInplace(true);
  EXPECT_EQ(Rvf(), before);
  EXPECT_EQ(EditDoc()->GetSeqList(false)->Count(), 0);
}

// The cell editor's document keeps its widest content (the cell's minimum, which the table sizes
// its columns with) from the paragraphs it formats again: after each change, one that widens
// the widest line, one beside it, one that takes it away or splits it, its undo, a paragraph
// style and Enter, the answer is what measuring the whole document gives. The memo is asked on
// the canvas the table asks it on (the editor document's own): asked on another, it would
// measure the whole document every time, for the test and for the table.
TEST_F(CellEditorTest, TheEditorKeepsItsWidestContentUpToDate) {
  const Integer noWrap = Style.ParaStyles()->Count();
  Style.ParaStyles()->Add()->SetOptions(TRVParaOptions{rvpaoNoWrap});
  const Integer indented = Style.ParaStyles()->Count();
  Style.ParaStyles()->Add()->SetLeftIndent(40);
  TRVTableItemInfo* t = Table(1, 1);
  TRVTableCellData* cell = t->GetCells(0, 0);
  cell->Clear();
  cell->AddNL(u"short", 0, noWrap);
  cell->AddNL(u"a longer line that does not wrap", 0, noWrap);
  cell->AddNL(u"plain", 0, 0);
  Editor->Format();
  t->EditCell(0, 0);
  TRVTableInplaceEdit* e = Cell(t);
  ASSERT_NE(e, nullptr);
  TRVTableInplaceRVData* d = e->InplaceData();
  auto kept = [&] { return d->CalculateMinDocWidthMemo(d->FMinWidthMemo, nullptr); };
  auto whole = [&] { return d->CalculateMinDocWidthPlus(0, nullptr, nullptr); };
  auto at = [&](Integer ItemNo, Integer Offs) { d->SetSelectionBounds(ItemNo, Offs, ItemNo, Offs); };
  const Integer first = kept();
  ASSERT_EQ(first, whole());
  struct TStep {
    const char* Name;
    std::function<void()> Do;
  } steps[] = {
      {"the widest line widened", [&] { at(1, 33), Type(e, "xx"); }},
      {"a narrower line typed in", [&] { at(0, 6), Type(e, "er"); }},
      {"the widest line emptied", [&] {
         d->SetSelectionBounds(1, 1, 1, d->GetOffsAfterItem(1));
         Key(e, VK_BACK);
       }},
      {"the emptying undone", [&] { e->Undo(); }},
      {"the widest line split", [&] { at(1, 10), Key(e, VK_RETURN); }},
      {"the split undone", [&] { e->Undo(); }},
      {"an indent for the last line", [&] { at(2, 1), e->ApplyParaStyle(indented); }},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    step.Do();
    Pump();
    EXPECT_EQ(kept(), whole());
  }
  EXPECT_GT(kept(), first);
}

// Typing that widens the edited cell's content without changing its height (into a line that
// does not wrap) sizes the columns again: the table is laid out as a fresh load of the document
// lays it out.
TEST_F(CellEditorTest, AWiderMinimumSizesTheColumnsAgain) {
  const Integer noWrap = Style.ParaStyles()->Count();
  Style.ParaStyles()->Add()->SetOptions(TRVParaOptions{rvpaoNoWrap});
  TRVTableItemInfo* t = Table(1, 2);
  t->GetCells(0, 0)->GetItem(0)->ParaNo = noWrap;
  Editor->Format();
  t->EditCell(0, 0);
  const Integer height = t->GetFormattingInfo()->FHeight, width = t->GetFormattingInfo()->ColWidths[0];
  Type(Cell(t), "wwwwwwwwwwwwwwwwwwww");
  EXPECT_EQ(t->GetFormattingInfo()->FHeight, height);
  EXPECT_GT(t->GetFormattingInfo()->ColWidths[0], width);
  TTableFreshLoad fresh;
  EXPECT_EQ(TableLayoutShot(t, EditDoc()), fresh.Layout(*Editor, TTableFreshLoad::Saved(*Editor), t->GetMyItemNo()));
}

TEST_F(CellEditorTest, UndoLimitOfTheCellEditor) {
  for (Integer limit : {0, 100}) {
    Editor->SetUndoLimit(limit);
    TRVTableItemInfo* t = Table(1, 2);
    t->EditCell(0, 0);
    EXPECT_EQ(Cell(t)->UndoLimit(), limit == 0 ? 0 : -1);
    Type(Cell(t), "q");
    EXPECT_EQ(Cell(t)->EditData()->UndoList->Count(), limit == 0 ? 0 : 1);
    t->DestroyInplace(true);
    EXPECT_EQ(EditDoc()->UndoList->Count(), limit == 0 ? 0 : 1);
  }
}

TEST_F(CellEditorTest, UndoWithAnEmptyOwnListUndoesTheOuterStep) {
  TRVTableItemInfo* t = Table(2, 2);
  Editor->SetSelectionBounds(2, 6, 2, 6);
  Type(Editor.get(), "z");
  ASSERT_EQ(EditDoc()->GetItemTextW(2), u"afterz");
  t->EditCell(0, 0);
  Cell(t)->Undo();
  Pump();
  EXPECT_EQ(EditDoc()->GetItemTextW(2), u"after");
}

TEST_F(CellEditorTest, TabMovesAndAppendsRows) {
  TRVTableItemInfo* t = Table(2, 2);
  t->EditCell(0, 0);
  Key(Cell(t), VK_TAB);
  EXPECT_EQ(Edited(t), std::make_pair(0, 1));
  Key(Cell(t), VK_TAB, {ssShift});
  EXPECT_EQ(Edited(t), std::make_pair(0, 0));
  // Shift+Tab in the first cell beeps and stays.
  const int beeps = Beeps;
  Key(Cell(t), VK_TAB, {ssShift});
  EXPECT_EQ(Edited(t), std::make_pair(0, 0));
  EXPECT_GT(Beeps, beeps);
  // Tab in the last cell appends a row and enters it.
  t->EditCell(1, 1);
  Key(Cell(t), VK_TAB);
  EXPECT_EQ(t->RowCount(), 3);
  EXPECT_EQ(Edited(t), std::make_pair(2, 0));
  EXPECT_TRUE(TableGridIsSound(t));
}

TEST_F(CellEditorTest, TabCharacters) {
  TRVTableItemInfo* t = Table(1, 2);
  t->EditCell(0, 0);
  // A tab character typed while Ctrl is up is dropped.
  Cell(t)->Perform(WM_CHAR, 9, 0);
  Pump();
  EXPECT_EQ(Cell(t)->RVData->ItemCount(), 1);
  EXPECT_EQ(Edited(t), std::make_pair(0, 0));
  // Ctrl+Tab types what the editor types for Tab.
  Key(Cell(t), VK_TAB, {ssCtrl});
  EXPECT_EQ(Edited(t), std::make_pair(0, 0));
  const Integer items = Cell(t)->RVData->ItemCount();
  EXPECT_GT(items, 1);
  // Also when Ctrl is up again by the time the character that the key posted comes.
  BYTE state[256] = {};
  state[VK_CONTROL] = 0x80;
  SetKeyboardState(state);
  Cell(t)->Perform(WM_KEYDOWN, VK_TAB, 0);
  state[VK_CONTROL] = 0;
  SetKeyboardState(state);
  Pump();
  EXPECT_EQ(Edited(t), std::make_pair(0, 0));
  EXPECT_GT(Cell(t)->RVData->ItemCount(), items);
}

// Saved while a cell is being edited, the document holds what the cell shows: the bytes saved
// once the editor has closed, as text and as binary RVF; for a cell of a table nested in an
// edited cell, the outer cell keeps its text, the nested table and the paragraph after it.
TEST_F(CellEditorTest, SavedWhileACellIsEditedTheDocumentHoldsWhatTheCellShows) {
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    TRVFOptions options = Editor->RVFOptions();
    if (binary)
      options.Include(rvfoSaveBinary);
    else
      options.Exclude(rvfoSaveBinary);
    Editor->SetRVFOptions(options);
    TRVTableItemInfo* t = Table(2, 2);
    // Opening an editor on cell (0, 1) of In changes nothing of the file; typing in it does, and
    // the file is then the one saved once the editors have closed.
    auto openTypeClose = [&](TRVTableItemInfo* In, const std::string& Text) {
      const std::string closed = Rvf();
      In->EditCell(0, 1);
      ASSERT_EQ(Edited(In), std::make_pair(0, 1));
      EXPECT_EQ(Rvf(), closed);
      Type(Cell(In), Text);
      const std::string typed = Rvf();
      t->DestroyInplace(true);
      EXPECT_NE(typed, closed);
      EXPECT_EQ(typed, Rvf());
    };
    openTypeClose(t, "xy");
    TRVTableCellData* host = t->GetCells(1, 1);
    auto inner = std::make_unique<TRVTableItemInfo>(1, 2, host);
    SetCellText(inner->GetCells(0, 1), u"deep");
    TRVTableItemInfo* in = inner.get();
    host->AddItem(u"", std::move(inner));
    host->AddNL(u"below", 0, 0);
    Editor->Format();
    openTypeClose(in, "z");
  }
}

TEST_F(CellEditorTest, ArrowsLeaveTheCell) {
  TRVTableItemInfo* t = Table(3, 2);
  struct TCase {
    const char* Name;
    Integer Row, Col;
    Word Vk;
    bool AtEnd;
    std::pair<Integer, Integer> Cell;    // the edited cell after, (-1, -1): none
    std::pair<Integer, Integer> Outer;  // the outer caret when the editor closed
  } cases[] = {
      {"left from (2,0)", 2, 0, VK_LEFT, false, {1, 1}, {0, 0}},
      {"left from (0,0)", 0, 0, VK_LEFT, false, {-1, -1}, {1, 0}},
      {"down in the last row", 2, 1, VK_DOWN, true, {-1, -1}, {1, 1}},
      {"right from (0,0)", 0, 0, VK_RIGHT, true, {0, 1}, {0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    t->CreateInplace(-1, c.Row, c.Col, false, !c.AtEnd, c.AtEnd, false, true);
    Key(Cell(t), c.Vk);
    EXPECT_EQ(Edited(t), c.Cell);
    if (c.Cell.first >= 0) {
      // Entered from the right, the caret stands at the end of the cell's text.
      if (c.Vk == VK_LEFT) { EXPECT_EQ(Caret(Cell(t)), std::make_pair(0, 2)); }
      t->DestroyInplace(true);
    } else {
      EXPECT_EQ(Caret(Editor.get()), c.Outer);
    }
  }
}

TEST_F(CellEditorTest, ShiftArrowAtTheEdgeSelectsTheCell) {
  TRVTableItemInfo* t = Table(3, 3);
  t->CreateInplace(-1, 1, 1, false, true, false, false, true);
  Key(Cell(t), VK_LEFT, {ssShift});
  EXPECT_EQ(t->FInplaceEditor, nullptr);
  Integer r, c, ro, co;
  ASSERT_TRUE(t->GetSelectionBounds(r, c, ro, co));
  EXPECT_EQ(std::make_pair(r, c), std::make_pair(1, 1));
}

TEST_F(CellEditorTest, MessagesToAClosedEditorAreDropped) {
  TRVTableItemInfo* t = Table(2, 2);
  t->EditCell(0, 0);
  HWND first = Cell(t)->WindowHandle();
  PostMessage(first, WM_RVMOVETOCELL, rvcdNext, 0);
  PostMessage(first, WM_RVCELLUNDO, 0, 0);
  PostMessage(first, WM_RVSELECTFROMCELL, VK_RIGHT, 0);
  t->DestroyInplace(true);
  EXPECT_FALSE(IsWindow(first));
  Pump();
  EXPECT_EQ(t->FInplaceEditor, nullptr);
  // Bad parameters are ignored.
  t->EditCell(0, 0);
  Cell(t)->Perform(WM_RVMOVETOCELL, 99, 0);
  Cell(t)->Perform(WM_RVSELECTFROMCELL, VK_HOME, 0);
  EXPECT_EQ(Edited(t), std::make_pair(0, 0));
  // A move handled by the editor itself frees it after its message.
  Cell(t)->Perform(WM_RVMOVETOCELL, rvcdNext, 0);
  EXPECT_EQ(Edited(t), std::make_pair(0, 1));
}

TEST_F(CellEditorTest, TableOrDocumentGoesWithTheEditorOpen) {
  {
    TRVTableItemInfo* t = Table(2, 2);
    int ends = 0;
    bool clearing = false;
    t->FOnCellEndEdit = [&](TObject*, Integer, Integer, bool Clearing) {
      ++ends;
      clearing = Clearing;
    };
    t->EditCell(1, 1);
    Type(Cell(t), "w");
    EditDoc()->Clear();
    EXPECT_EQ(Editor->InplaceEditEditor(), nullptr);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(clearing);
    Pump();
  }
  {
    TRVTableItemInfo* t = Table(2, 2);
    t->EditCell(1, 1);
    Editor->SetSelectionBounds(0, 1, 2, 1);
    Editor->DeleteSelection();
    EXPECT_EQ(Editor->InplaceEditEditor(), nullptr);
    Pump();
    Editor->Undo();
    Pump();
    EXPECT_EQ(EditDoc()->ItemCount(), 3);
  }
}

TEST_F(CellEditorTest, DeleteRowsReopensTheEditor) {
  struct TCase {
    Integer EditRow, Expected;
  } cases[] = {{3, 1}, {2, 1}, {0, 0}};
  for (const TCase& c : cases) {
    TRVTableItemInfo* t = Table(4, 2);
    t->EditCell(c.EditRow, 0);
    t->DeleteRows(1, 2, false, true);
    EXPECT_EQ(Edited(t), std::make_pair(c.Expected, 0)) << c.EditRow;
    t->DestroyInplace(true);
  }
}

TEST_F(CellEditorTest, InsertRowsBelowTheEditedCell) {
  TRVTableItemInfo* t = Table(3, 2);
  t->EditCell(2, 1);
  t->InsertRowsBelow(1);
  EXPECT_EQ(t->RowCount(), 4);
  EXPECT_EQ(t->FInplaceEditor, nullptr);
  Integer r, c, ro, co;
  ASSERT_TRUE(t->GetSelectionBounds(r, c, ro, co));
  EXPECT_EQ(r, 3);
  EXPECT_TRUE(TableGridIsSound(t));
}

// RVF inserted at the end of a cell's text: a checkpoint after the fragment's last item is
// dropped there as anywhere, so that the insertion is one outer step that Undo and Redo take back
// and forth to the same bytes, or no step and no change.
TEST_F(CellEditorTest, AFragmentsTrailingCheckpointIsDroppedInACell) {
  const struct {
    const char* name;
    std::string fragment;
    const char* want;
  } cases[] = {
      {"a checkpoint alone", "-2 1 0 0 0\r\ncp\r\n", "a"},
      {"text and a checkpoint", "-8 1 3 2\r\n0 1 -1 8 3 0\r\n7800\r\n-2 1 0 0 0 0 0 0\r\ncp\r\n", "ax"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRVTableItemInfo* t = Table(1, 2);
    const std::string before = Rvf();
    t->EditCell(0, 0);
    Cell(t)->SetSelectionBounds(0, 2, 0, 2);
    TRVMemoryStream s;
    s.WriteBuffer(c.fragment.data(), Integer(c.fragment.size()));
    s.SetPosition(0);
    EXPECT_TRUE(Editor->InsertRVFFromStreamEd(s));
    t->DestroyInplace(true);
    EXPECT_EQ(TableCellText(t->GetCells(0, 0)), c.want);
    const std::string after = Rvf();
    if (std::string(c.want) == "a") {
      EXPECT_EQ(EditDoc()->UndoList->Count(), 0);
      EXPECT_EQ(after, before);
      continue;
    }
    ASSERT_EQ(EditDoc()->UndoList->Count(), 1);
    Editor->Undo();
    Pump();
    t->DestroyInplace(true);
    EXPECT_EQ(Rvf(), before);
    Editor->Redo();
    Pump();
    t->DestroyInplace(true);
    EXPECT_EQ(Rvf(), after);
  }
}

TEST_F(CellEditorTest, TypingTabbingAndUndoingGivesTheBytesBack) {
  TRVTableItemInfo* t = Table(3, 3);
  const std::string before = Rvf();
  t->EditCell(0, 0);
  Type(Cell(t), "ab");
  Key(Cell(t), VK_TAB);
  Type(Cell(t), "c");
  EXPECT_EQ(TableCellText(t->GetCells(0, 0)), "aba");
  for (int i = 0; i < 3; ++i) Key(Editor->GetTopLevelEditor(), 'Z', {ssCtrl});
  t->DestroyInplace(true);
  EXPECT_EQ(Rvf(), before);
}

}  // namespace

namespace {

// A pixel of a control's window.
COLORREF PixelOf(TWinControl* C, int X, int Y) {
  HDC dc = GetDC(C->WindowHandle());
  const COLORREF p = GetPixel(dc, X, Y);
  ReleaseDC(C->WindowHandle(), dc);
  return p & 0xFFFFFF;
}

TEST_F(CellEditorTest, GridLinesDrawnByTheEditorWithoutCellBorders) {
  Editor->SetOptions(Editor->Options() + TRVOptions{rvoShowGridLines});
  Style.SetGridColor(clRed);
  struct TCase {
    TPenStyle Style;
    bool Drawn;
  } cases[] = {{psSolid, true}, {psClear, false}};
  for (const TCase& c : cases) {
    Style.SetGridStyle(c.Style);
    TRVTableItemInfo* t = Table(2, 2);
    ASSERT_EQ(t->CellBorderWidth(), 0);
    t->EditCell(0, 0);
    TRVTableInplaceEdit* e = Cell(t);
    e->Repaint();
    const int w = e->ClientWidth(), h = e->ClientHeight();
    for (auto [x, y] : {std::pair{0, h / 2}, std::pair{w - 1, h / 2}, std::pair{w / 2, h - 1}})
      EXPECT_EQ(PixelOf(e, x, y) == 0x0000FF, c.Drawn) << c.Style << " at " << x << "," << y;
    t->DestroyInplace(true);
  }
}

// An editor on a cell taller than the window paints only what the window shows of it; a part that
// comes into view later shows what the document holds, as a paint of the whole editor does: also
// after a change painted while the part lay beyond the window.
TEST_F(CellEditorTest, APartOfATallEditorComingIntoViewIsPainted) {
  TRVTableItemInfo* t = Table(1, 1);
  TRVTableCellData* cell = t->GetCells(0, 0);
  cell->Clear();
  for (int i = 0; i < 100; ++i) cell->AddNL(u"line " + IntToStr(i), 0, 0);
  Editor->Format();
  t->EditCell(0, 0);
  TRVTableInplaceEdit* e = Cell(t);
  ASSERT_NE(e, nullptr);
  ASSERT_GT(e->Height(), 3 * Editor->ClientHeight());
  Pump();
  // A paragraph break at the top moves every line below it while they lie beyond the window.
  e->RVData->SetSelectionBounds(0, 1, 0, 1);
  Key(e, VK_RETURN);
  Pump();
  // The part that the window shows after scrolling, in the editor's client coordinates.
  Editor->ScrollTo(2 * Editor->ClientHeight());
  Pump();
  const TRect shown = e->ShownPart();
  ASSERT_GT(shown.Top, Editor->ClientHeight());
  auto pixels = [&] {
    std::vector<COLORREF> p;
    for (int y = shown.Top; y < shown.Bottom; y += 3)
      for (int x = shown.Left; x < shown.Right; x += 5) p.push_back(PixelOf(e, x, y));
    return p;
  };
  const std::vector<COLORREF> shownNow = pixels();
  e->Invalidate();
  e->Update();
  EXPECT_EQ(shownNow, pixels());
}

// Cell editors two (and three) deep over a nested cell far taller than the window: what moves the
// windows around the innermost editor without placing it (the window scrolled by its bar, by its
// wheel or following the caret, or made taller) brings parts of it into view that it left
// unpainted while they lay beyond; the window shows them as a whole repaint does, also after a
// keystroke painted while they lay beyond.
TEST_F(CellEditorTest, ANestedEditorComingIntoViewIsPainted) {
  enum TMove { kBar, kWheel, kCaret, kTaller };
  const struct TCase {
    const char* Name;
    TMove Move;
    bool Keystroke;
    int Depth;
  } cases[] = {{"bar", kBar, false, 2},
               {"bar after a keystroke", kBar, true, 2},
               {"bar, three deep", kBar, true, 3},
               {"wheel", kWheel, false, 2},
               {"caret", kCaret, false, 2},
               {"taller window after a keystroke", kTaller, true, 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Editor->SetBounds(0, 0, 640, 400);
    TRVTableItemInfo* t = Table(1, 1);
    TRVTableItemInfo* in = t;
    for (int level = 1; level < c.Depth; ++level) {
      TRVTableCellData* host = in->GetCells(0, 0);
      auto nested = std::make_unique<TRVTableItemInfo>(1, 1, host);
      in = nested.get();
      host->AddItem(u"", std::move(nested));
    }
    TRVTableCellData* cell = in->GetCells(0, 0);
    cell->Clear();
    for (int i = 0; i < 100; ++i) cell->AddNL(u"line " + IntToStr(i), 0, 0);
    Editor->Format();
    // Opened from the outside in, as a user's clicks open them.
    in->EditCell(0, 0);
    TRVTableInplaceEdit* e = Cell(in);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(Editor->GetTopLevelEditor(), e);
    ASSERT_GT(e->Height(), 3 * Editor->ClientHeight());
    Pump();
    e->RVData->SetSelectionBounds(0, 1, 0, 1);
    if (c.Keystroke) Key(e, VK_RETURN);
    const Integer vpos = Editor->VScrollPos();
    switch (c.Move) {
      case kBar:
        for (int i = 0; i < 2; ++i) Editor->Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
        break;
      case kWheel:
        e->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<SHORT>(-6 * WHEEL_DELTA))), 0);
        break;
      case kCaret:
        for (int i = 0; i < 60; ++i) Key(e, VK_DOWN);
        break;
      case kTaller: Editor->SetBounds(0, 0, 640, 900); break;
    }
    Pump();
    if (c.Move != kTaller) {
      EXPECT_GT(Editor->VScrollPos(), vpos);
    }
    EXPECT_EQ(DiffersFromAWholeRepaint(Editor.get()), "");
    t->DestroyInplace(true);
  }
}

TEST_F(CellEditorTest, TableColoursReachTheEditor) {
  TRVTableItemInfo* t = Table(2, 2);
  t->EditCell(0, 0);
  const TColor initial = Cell(t)->Color();
  struct TCase {
    TRVTableColorProperty Prop;
    bool Recoloured;
  } cases[] = {{rvtcBorderColor, false}, {rvtcColor, true}, {rvtcHeadingRowColor, true}, {rvtcFirstColumnColor, true}};
  for (const TCase& c : cases) {
    t->SetColor(c.Prop, 0x123456);
    EXPECT_EQ(Cell(t)->Color() != initial, c.Recoloured) << c.Prop;
    t->SetColor(c.Prop, TRVTableItemInfo::GetDefaultColorValue(c.Prop));
    t->ColorChanged();
  }
}

TEST_F(CellEditorTest, ScrollingOfAnEditorTallerThanItsCell) {
  for (bool rotated : {false, true}) {
    TRVTableItemInfo* t = Table(1, 2);
    t->GetCells(0, 0)->SetBestHeight(20);
    TRVTableCellData* cell = t->GetCells(0, 0);
    cell->Clear();
    for (int i = 0; i < 30; ++i) cell->AddNL(u"line", 0, 0);
    if (rotated) cell->SetRotation(rvrot90);
    Editor->Format();
    // The cell shows part of its content: an editor with a height of its own.
    t->EditCell(0, 0);
    TRVTableInplaceEdit* e = Cell(t);
    ASSERT_NE(e, nullptr);
    if (!rotated) {
      e->SetBounds(e->Left(), e->Top(), e->Width(), 30);
      t->DestroyInplace(true);
      t->EditCell(0, 0);
      e = Cell(t);
    }
    EXPECT_EQ(e->NormalScrolling, !rotated && e->ClientHeight() < e->InplaceData()->DocumentHeight) << rotated;
    if (e->NormalScrolling) { EXPECT_EQ(e->WheelStep(), Editor->WheelStep()); }
    t->DestroyInplace(true);
  }
}

TEST_F(CellEditorTest, ClicksAfterTheOpeningClick) {
  TRVTableItemInfo* t = Table(2, 2);
  // The editor opens as a press opens it: the time of the message being handled is its click's.
  PostMessage(Editor->WindowHandle(), WM_USER + 999, 0, 0);
  Pump();
  t->CreateInplace(-1, 0, 0, false, true, false, true, true);
  TRVTableInplaceEdit* e = Cell(t);
  ASSERT_NE(e->FClickTime, 0);
  // A press within the double-click time of the opening click is a double click; a double click
  // while that time is kept is a triple click at the root control.
  bool doubled = false;
  e->OnDblClick = [&](TObject*) { doubled = true; };
  e->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  e->Perform(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_TRUE(doubled);
  Pump();
  e->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, Editor->WindowHandle(), WM_RVEVENT, WM_RVEVENT, PM_NOREMOVE));
  auto* data = reinterpret_cast<TRVMessageData*>(msg.lParam);
  EXPECT_EQ(data->Event, rvetTripleClick);
  EXPECT_EQ(e->FClickTime, 0);
}

TEST_F(CellEditorTest, MiddleButtonPansTheRootEditor) {
  TRVTableItemInfo* t = Table(2, 2);
  for (int i = 0; i < 200; ++i) EditDoc()->AddNL(u"more", 0, 0);
  Editor->Format();
  Editor->SetControlStyle(Editor->ControlStyle() + TControlStyle{csPannable});
  t->EditCell(0, 0);
  SetCursorPos(10, 10);
  EXPECT_EQ(Cell(t)->Perform(WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(2, 2)), 1);
  TPanningWindow* pan = TPanningWindow::Active();
  ASSERT_NE(pan, nullptr);
  EXPECT_EQ(pan->PannedControl(), Editor.get());
  // Its origin mark stands centred on the point the pan started from.
  EXPECT_TRUE(pan->Visible());
  EXPECT_EQ(pan->Left() + pan->Width() / 2, 10);
  EXPECT_EQ(pan->Top() + pan->Height() / 2, 10);
  const Integer pos = Editor->VScrollPos();
  SetCursorPos(10, 200);
  pan->Perform(WM_TIMER, 1, 0);
  EXPECT_GT(Editor->VScrollPos(), pos);
  pan->Perform(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_EQ(TPanningWindow::Active(), nullptr);
}

TEST_F(CellEditorTest, ANestedCellOpensTheOuterEditorFirst) {
  TRVTableItemInfo* outer = Table(2, 2);
  TRVTableCellData* host = outer->GetCells(1, 1);
  auto inner = std::make_unique<TRVTableItemInfo>(1, 2, host);
  TRVTableItemInfo* in = inner.get();
  host->AddItem(u"", std::move(inner));
  Editor->Format();
  std::vector<std::string> asked;
  outer->FOnCellEditing = [&](TObject*, Integer Row, Integer Col, bool, bool&) {
    asked.push_back("outer " + std::to_string(Row) + std::to_string(Col));
  };
  in->FOnCellEditing = [&](TObject*, Integer Row, Integer Col, bool, bool&) {
    asked.push_back("inner " + std::to_string(Row) + std::to_string(Col));
  };
  in->EditCell(0, 1);
  EXPECT_EQ(asked, (std::vector<std::string>{"outer 11", "inner 01"}));
  EXPECT_EQ(Edited(in), std::make_pair(0, 1));
  outer->DestroyInplace(true);
  Pump();
  // The containing cell lost (out of its row, or in a row of another table): an error, and the
  // open editor stays as it was.
  TRVTableItemInfo* other = AddTable(EditDoc(), 1, 1);
  Editor->Format();
  outer->EditCell(0, 0);
  ASSERT_EQ(Edited(outer), std::make_pair(0, 0));
  asked.clear();
  auto* ownRow = host->FList;
  for (auto* row : {decltype(ownRow){}, static_cast<decltype(ownRow)>(other->Rows()->Get(0))}) {
    host->FList = row;
    try {
      in->EditCell(0, 0);
      ADD_FAILURE() << "no error";
    } catch (const EVazeVedaError& e) {
      EXPECT_EQ(e.Message(), u"Internal error");
    }
    host->FList = ownRow;
    EXPECT_EQ(Edited(outer), std::make_pair(0, 0));
    EXPECT_EQ(Edited(in), std::make_pair(-1, -1));
  }
  EXPECT_TRUE(asked.empty());
}

TEST_F(CellEditorTest, NestedTablesOpenFromTheOutside) {
  TRVTableItemInfo* outer = Table(2, 2);
  TRVTableCellData* host = outer->GetCells(1, 1);
  auto inner = std::make_unique<TRVTableItemInfo>(2, 2, host);
  SetCellText(inner->GetCells(1, 0), u"deep");
  TRVTableItemInfo* in = inner.get();
  host->AddItem(u"", std::move(inner));
  Editor->Format();
  in->EditCell(1, 0);
  EXPECT_EQ(Edited(outer), std::make_pair(1, 1));
  ASSERT_EQ(Edited(in), std::make_pair(1, 0));
  EXPECT_EQ(Editor->GetTopLevelEditor(), in->FInplaceEditor);
  Type(Cell(in), "x");
  EXPECT_EQ(Cell(in)->RVData->GetItemTextW(0), u"xdeep");
  // Closing the outer editor closes the inner one first; the typing is one outer step.
  outer->DestroyInplace(true);
  EXPECT_EQ(Editor->InplaceEditEditor(), nullptr);
  EXPECT_EQ(TableCellText(in->GetCells(1, 0)), "xdeep");
  EXPECT_EQ(EditDoc()->UndoList->Count(), 1);
  Editor->Undo();
  Pump();
  EXPECT_EQ(Edited(in), std::make_pair(1, 0));
  EXPECT_EQ(in->GetCells(1, 0)->GetRVData()->GetItemTextW(0), u"deep");
}

}  // namespace

namespace {

TEST_F(CellEditorTest, TabLoopsAppendRowsAndShiftTabComesBack) {
  TRVTableItemInfo* t = Table(3, 3);
  t->EditCell(0, 0);
  // 27 moves: the ninth passes the last cell and appends a row, and so does every third after it.
  for (int i = 0; i < 27; ++i) Key(Cell(t), VK_TAB);
  EXPECT_EQ(t->RowCount(), 10);
  EXPECT_EQ(Edited(t), std::make_pair(9, 0));
  for (int i = 0; i < 27; ++i) Key(Cell(t), VK_TAB, {ssShift});
  EXPECT_EQ(Edited(t), std::make_pair(0, 0));
  EXPECT_TRUE(TableGridIsSound(t));
  t->DestroyInplace(true);
  // Each appended row is one undo step.
  EXPECT_EQ(EditDoc()->UndoList->Count(), 7);
}

TEST_F(CellEditorTest, TwoUndosBeforeThePostedMessageIsHandled) {
  TRVTableItemInfo* t = Table(2, 2);
  const std::string before = Rvf();
  t->EditCell(0, 0);
  Type(Cell(t), "xy");
  t->EditCell(1, 1);
  Type(Cell(t), "z");
  t->DestroyInplace(true);
  ASSERT_EQ(EditDoc()->UndoList->Count(), 2);
  // Both outer steps are undone before any posted message is handled.
  Editor->Undo();
  Editor->Undo();
  Pump();
  for (int i = 0; i < 4; ++i) {
    Editor->Undo();
    Pump();
  }
  t->DestroyInplace(true);
  EXPECT_EQ(Rvf(), before);
  EXPECT_TRUE(TableGridIsSound(t));
}

TEST_F(CellEditorTest, PostedUndoLeavesAReadOnlyEditorAlone) {
  TRVTableItemInfo* t = Table(2, 2);
  t->EditCell(0, 0);
  Type(Cell(t), "x");
  t->DestroyInplace(true);
  Editor->Undo();
  // The editor became read-only before the posted undo arrived: nothing is undone, nothing is
  // made editable, and the steps go back to the outer editor when the cell editor closes.
  Editor->SetReadOnly(true);
  Pump();
  EXPECT_TRUE(Editor->ReadOnly());
  EXPECT_EQ(TableCellText(t->GetCells(0, 0)) + std::string(), "");
  EXPECT_EQ(t->GetCells(0, 0)->GetRVData()->GetItemTextW(0), u"xa");
  t->DestroyInplace(true);
  EXPECT_EQ(EditDoc()->UndoList->Count(), 1);
}

TEST_F(CellEditorTest, SavedEditorComesBackWithItsSelection) {
  TRVTableItemInfo* t = Table(2, 2);
  SetCellText(t->GetCells(1, 0), u"hello");
  Editor->Format();
  t->EditCell(1, 0);
  Cell(t)->SetSelectionBounds(0, 2, 0, 4);
  t->SaveInplace();
  EXPECT_EQ(t->FInplaceEditor, nullptr);
  t->RestoreInplace();
  ASSERT_NE(Cell(t), nullptr);
  Integer sn, so, en, eo;
  Cell(t)->RVData->GetSelectionBounds(sn, so, en, eo, true);
  EXPECT_EQ(std::make_tuple(sn, so, en, eo), std::make_tuple(0, 2, 0, 4));
  // A stored selection that no longer fits puts the caret at the start.
  t->SaveInplace();
  SetCellText(t->GetCells(1, 0), u"h");
  t->RestoreInplace();
  Cell(t)->RVData->GetSelectionBounds(sn, so, en, eo, true);
  EXPECT_EQ(std::make_tuple(sn, so, en, eo), std::make_tuple(0, 1, 0, 1));
}

TEST_F(CellEditorTest, SavedEditorComesBackWithItsChosenInnerTable) {
  TRVTableItemInfo* t = Table(2, 2);
  auto inner = std::make_unique<TRVTableItemInfo>(2, 2, t->GetCells(1, 0));
  TRVTableItemInfo* nested = inner.get();
  t->GetCells(1, 0)->AddItem(u"", std::move(inner));
  Editor->Format();
  t->EditCell(1, 0);
  nested->Select(0, 0, 1, 1);
  ASSERT_EQ(Cell(t)->RVData->PartialSelectedItem(), nested);
  t->SaveInplace();
  EXPECT_EQ(t->GetCells(1, 0)->PartialSelectedItem(), nullptr);
  t->RestoreInplace();
  ASSERT_NE(Cell(t), nullptr);
  EXPECT_EQ(Cell(t)->RVData->PartialSelectedItem(), nested);
  // A stored item the cell no longer holds is not given back.
  t->SaveInplace();
  SetCellText(t->GetCells(1, 0), u"h");
  t->RestoreInplace();
  ASSERT_NE(Cell(t), nullptr);
  EXPECT_EQ(Cell(t)->RVData->PartialSelectedItem(), nullptr);
}

}  // namespace

namespace {

// Random sessions in cell editors: a cell opened, characters typed and deleted, moves with Tab
// and the arrows (never past the table's ends, whose steps are the grid's), the editor closed.
// Undone one step at a time with the posted messages handled, the document is the one before;
// redone, the one before the undo. RV_CELL_EDITOR_SEED picks another seed, RV_CELL_EDITOR_SEEDS=a-b
// runs seeds a to b.
TEST_F(CellEditorTest, RandomSessionsUndoAndRedoExactly) {
  for (const unsigned seed : RandomRunSeeds("RV_CELL_EDITOR_SEED", 6143u)) {
    std::mt19937 rng(seed);
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " case " << k);
      EditDoc()->UndoList->Clear();
      EditDoc()->RedoList->Clear();
      TRVTableItemInfo* t = Table(3, 3);
      const std::string original = Rvf();
      for (int session = 0; session < 4; ++session) {
        t->EditCell(rnd(0, 2), rnd(0, 2));
        for (int step = 0; step < 8; ++step) {
          ASSERT_NE(Cell(t), nullptr);
          const auto [row, col] = Edited(t);
          switch (rnd(0, 4)) {
            case 0:
            case 1: Type(Cell(t), std::string(1, static_cast<char>('m' + rnd(0, 5)))); break;
            case 2: Key(Cell(t), VK_BACK); break;
            case 3:
              if (row * 3 + col < 8) Key(Cell(t), VK_TAB);
              break;
            default:
              if (row > 0) Key(Cell(t), VK_UP);
              break;
          }
        }
        t->DestroyInplace(true);
      }
      const std::string edited = Rvf();
      int guard = 0;
      while (EditDoc()->UndoList->Count() > 0 || (Editor->InplaceEditEditor() && Editor->UndoAction() != rvutNone)) {
        ASSERT_LT(++guard, 500);
        Editor->Undo();
        Pump();
      }
      t->DestroyInplace(true);
      EXPECT_EQ(Rvf(), original);
      guard = 0;
      while (EditDoc()->RedoList->Count() > 0 || (Editor->InplaceEditEditor() && Editor->RedoAction() != rvutNone)) {
        ASSERT_LT(++guard, 500);
        Editor->Redo();
        Pump();
      }
      t->DestroyInplace(true);
      EXPECT_EQ(Rvf(), edited);
      EXPECT_TRUE(TableGridIsSound(t));
    }
  }
}

}  // namespace

namespace {

// Text typed into a cell until it wraps: the row grows, and the cell editor grows with its cell
// (and moves with it when the table moves).
TEST_F(CellEditorTest, TheEditorFollowsItsCell) {
  Editor->SetBounds(0, 0, 300, 300);
  TRVTableItemInfo* t = Table(2, 3);
  t->EditCell(1, 1);
  TRVTableCellData* cell = t->GetCells(1, 1);
  auto placed = [&] {
    Integer x = 0, y = 0;
    EditDoc()->GetItemClientCoords(1, x, y);
    TControl* e = Cell(t);
    return e->Left() == x + cell->Left() && e->Top() == y + cell->Top() && e->Width() == cell->Width() &&
           e->Height() == cell->Height();
  };
  ASSERT_TRUE(placed());
  const Integer height = cell->Height();
  Type(Cell(t), "a longer text that wraps");
  ASSERT_GT(cell->Height(), height);
  EXPECT_TRUE(placed());
  // The row above grows: the cell moves down, and the editor with it.
  const Integer top = cell->Top();
  Integer data = 0;
  Editor->BeginItemModify(1, data);
  SetCellText(t->GetCells(0, 0), u"a longer text that wraps in a narrow cell");
  t->Changed();
  Editor->EndItemModify(1, data);
  ASSERT_GT(cell->Top(), top);
  EXPECT_TRUE(placed());
}

TEST_F(CellEditorTest, AWiderCellLaysTheDocumentOutAgain) {
  Editor->SetBounds(0, 0, 200, 300);
  TRVTableItemInfo* t = Table(1, 2);
  const Integer width = EditDoc()->DocumentWidth;
  t->EditCell(0, 0);
  // A picture wider than the document: the table's minimal width passes the document's width,
  // and the document is laid out again as a whole.
  auto* picture = new TBitmap();
  picture->SetSize(300, 10);
  ASSERT_TRUE(Cell(t)->InsertPicture(u"", picture, rvvaBaseline));
  EXPECT_GT(EditDoc()->DocumentWidth, width);
  EXPECT_EQ(t->FShortLayout.MinWidthPlus, EditDoc()->CalculateMinItemWidthPlusEx(1));
  EXPECT_GE(Cell(t)->Width(), 300);
  // More typing that leaves the minimal widths as they are changes neither.
  const Integer minWidth = t->FShortLayout.MinWidthPlus, docWidth = EditDoc()->DocumentWidth;
  Type(Cell(t), "ab");
  EXPECT_EQ(t->FShortLayout.MinWidthPlus, minWidth);
  EXPECT_EQ(EditDoc()->DocumentWidth, docWidth);
}

// A cell's one empty line counts only its indents towards the cell's minimum, two lines are
// measured: a line break there widens the cell's minimum while its editor's document keeps its
// widest content. The table is sized again, and the document that holds it, narrower than the
// table, is laid out again for the table's new width: a centred line above the table moves as in
// a fresh load. In the root document, and in the editor of an outer cell that keeps its size (its
// table does not size its columns by their content).
TEST_F(CellEditorTest, AWiderTableLaysOutTheDocumentAroundItAgain) {
  for (bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "in an outer cell" : "in the root");
    Editor->SetBounds(0, 0, 120, 300);
    EditDoc()->Clear();
    TCustomRVData* doc = EditDoc();
    TRVTableItemInfo* outer = nullptr;
    if (nested) {
      outer = AddTable(EditDoc(), 1, 1);
      outer->SetOptions(outer->Options() + TRVTableOptions{rvtoIgnoreContentWidth});
      outer->GetCells(0, 0)->SetBestHeight(100);
      doc = outer->GetCells(0, 0);
      doc->Clear();
    }
    doc->AddNL(u"centred", 0, 1);
    auto owned = std::make_unique<TRVTableItemInfo>(1, 2, doc);
    TRVTableItemInfo* t = owned.get();
    SetCellText(t->GetCells(0, 0), u"");
    SetCellText(t->GetCells(0, 1), u"wide");
    t->SetCellBestWidth(150, 0, 1);
    doc->AddItem(u"", std::move(owned));
    Editor->Format();
    t->EditCell(0, 0);
    ASSERT_NE(Cell(t), nullptr);
    const Integer width = t->GetFormattingInfo()->FWidth;
    Key(Cell(t), VK_RETURN, {ssShift});
    ASSERT_GT(t->GetFormattingInfo()->FWidth, width);
    EXPECT_EQ(FreshLoadFault(*Editor), "");
    TTableFreshLoad fresh;
    TRVTableItemInfo* top = outer ? outer : t;
    EXPECT_EQ(TableLayoutShot(top, EditDoc()), fresh.Layout(*Editor, TTableFreshLoad::Saved(*Editor), top->GetMyItemNo()));
  }
}

// A word typed into a numbered line whose list goes on in another cell has the numbers after it
// laid out again, with the whole document: the table is wider than the window now. A line break
// in the word narrows the table again, and the document around it is laid out again for that, as
// a fresh load lays it out (a centred line above moves back): the change is measured against the
// table's minimum that its last whole layout gave, not the one the editor opened with.
TEST_F(CellEditorTest, ANarrowerTableLaysOutTheDocumentAroundItAgain) {
  const Integer list = AddNumberedList(Style, 18);
  // Lines that do not wrap: the typed word widens the cell's minimum.
  Style.ParaStyles()->Add()->SetOptions(TRVParaOptions{rvpaoNoWrap});
  const Integer noWrap = Style.ParaStyles()->Count() - 1;
  Editor->SetBounds(0, 0, 200, 300);
  EditDoc()->Clear();
  EditDoc()->AddNL(u"centred", 0, 1);
  TRVTableItemInfo* t = AddTable(EditDoc(), 1, 2);
  for (Integer c = 0; c < 2; ++c) {
    t->GetCells(0, c)->Clear();
    t->GetCells(0, c)->AddNL(c ? u"b" : u"a", 0, noWrap);
    t->GetCells(0, c)->SetListMarkerInfo(0, list, 0, 1, 0, false);
  }
  Editor->Format();
  const Integer window = EditDoc()->DocumentWidth;
  t->EditCell(0, 0);
  TRVTableInplaceEdit* e = Cell(t);
  ASSERT_NE(e, nullptr);
  const Integer end = e->RVData->ItemCount() - 1;
  e->RVData->SetSelectionBounds(end, e->RVData->GetOffsAfterItem(end), end, e->RVData->GetOffsAfterItem(end));
  e->InsertText(u"unbreakablewordsunbreakable", false);
  Pump();
  ASSERT_GT(EditDoc()->DocumentWidth, window);
  const Integer wide = EditDoc()->DocumentWidth;
  e->RVData->SetSelectionBounds(end, 12, end, 12);
  Key(e, VK_RETURN, {ssShift});
  Pump();
  ASSERT_LT(EditDoc()->CalculateMinItemWidthPlusEx(1), wide);
  EXPECT_EQ(FreshLoadFault(*Editor), "");
  TTableFreshLoad fresh;
  EXPECT_EQ(TableLayoutShot(t, EditDoc()), fresh.Layout(*Editor, TTableFreshLoad::Saved(*Editor), 1));
}

// A table in a rotated cell shows turned with it, and so does the window of an editor opened on
// one of its cells: as wide as the cell is high. The editor's document still lays out at the
// cell's own width, as the cell does: the table and its rotated cell are laid out as a fresh
// load lays them out, after the editor opens and after a keystroke in it.
TEST_F(CellEditorTest, AnEditorOnACellInARotatedCellLaysOutAtTheCellsWidth) {
  TRVTableItemInfo* outer = Table(1, 1);
  TRVTableCellData* host = outer->GetCells(0, 0);
  host->SetRotation(rvrot90);
  host->SetBestHeight(300);
  auto owned = std::make_unique<TRVTableItemInfo>(1, 1, host);
  TRVTableItemInfo* inner = owned.get();
  inner->SetBestWidth(200);
  inner->GetCells(0, 0)->Clear();
  inner->GetCells(0, 0)->AddNL(u"two words", 0, 1);
  host->AddItem(u"", std::move(owned));
  Editor->Format();
  inner->EditCell(0, 0);
  ASSERT_NE(Cell(inner), nullptr);
  TTableFreshLoad fresh;
  auto kept = [&] { return TableLayoutShot(outer, EditDoc()); };
  auto loaded = [&] { return fresh.Layout(*Editor, TTableFreshLoad::Saved(*Editor), outer->GetMyItemNo()); };
  EXPECT_EQ(kept(), loaded());
  Type(Cell(inner), "x");
  EXPECT_EQ(kept(), loaded());
}

}  // namespace
namespace {

// A note or a numbered line put into a cell renumbers the one after the table, or the note after
// the table in the outer cell when it is put into a nested cell; taken out again by Delete or
// Backspace, it renumbers it back. Done, undone and redone, the window shows the numbers as a whole
// repaint does (the outer cell editor's too), in upright and in turned cells. A turned cell's
// document is as wide as its widest line: a note alone on an indented line, or a list marker, is
// that line, and taking it out lays the cell's document out whole, after which the numbers past
// the table must be laid out and shown all the same.
TEST_F(CellEditorTest, NumbersRenumberedFromACellShowInEveryWindow) {
  const Integer list = AddNumberedList(Style, 18);
  const Integer indented = Style.ParaStyles()->Count();
  Style.ParaStyles()->Add()->SetLeftIndent(8);
  enum TKind { kNote, kNumberedLine, kNoteInTheOuterCell };
  enum TRemoval { kKept, kByDelete, kByBackspace };
  const struct TCase {
    const char* Name;
    TKind Kind;
    TRVDocRotation Rotation;
    // The cell holds one empty indented line instead of a letter.
    bool Alone;
    TRemoval Removal;
  } cases[] = {
      {"note", kNote, rvrotNone, false, kKept},
      {"numbered line", kNumberedLine, rvrotNone, false, kKept},
      {"note in the outer cell", kNoteInTheOuterCell, rvrotNone, false, kKept},
      {"note taken out by Delete", kNote, rvrotNone, false, kByDelete},
      {"note in a turned cell taken out by Backspace", kNote, rvrot90, false, kByBackspace},
      {"note alone in a turned cell taken out by Delete", kNote, rvrot90, true, kByDelete},
      {"note alone in a turned cell taken out by Backspace", kNote, rvrot90, true, kByBackspace},
      {"note alone in a cell turned the other way taken out by Backspace", kNote, rvrot270, true, kByBackspace},
      {"numbered line in a turned cell, its marker taken out by Backspace", kNumberedLine, rvrot90, false,
       kByBackspace},
  };
  auto addNote = [](TCustomRVData* Doc) {
    auto note = std::make_unique<TRVFootnoteItemInfo>(Doc, 0, 1, false);
    note->Document()->AddNL(u"a note", 0, 0);
    note->IncludeOption(rvioSameAsPrev);
    Doc->AddItem(u"", std::move(note));
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRVTableItemInfo* outer = Table(1, 1);
    TRVTableItemInfo* t = outer;
    if (c.Kind == kNote) addNote(EditDoc());
    if (c.Kind == kNoteInTheOuterCell) {
      TRVTableCellData* host = t->GetCells(0, 0);
      auto nested = std::make_unique<TRVTableItemInfo>(1, 1, host);
      TRVTableItemInfo* in = nested.get();
      host->AddItem(u"", std::move(nested));
      host->AddNL(u"below", 0, 0);
      addNote(host);
      t = in;
    }
    TRVTableCellData* cell = t->GetCells(0, 0);
    cell->SetRotation(c.Rotation);
    if (c.Alone) {
      cell->Clear();
      cell->AddNL(u"", 0, indented);
    }
    Editor->Format();
    if (c.Kind == kNumberedLine) {
      EditDoc()->SetSelectionBounds(EditDoc()->ItemCount() - 1, 1, EditDoc()->ItemCount() - 1, 1);
      Editor->ApplyListStyle(list, 0, 1, false, false);
    }
    t->EditCell(0, 0);
    TRVTableInplaceEdit* e = Cell(t);
    ASSERT_NE(e, nullptr);
    Pump();
    if (c.Kind == kNumberedLine) {
      e->ApplyListStyle(list, 0, 1, false, false);
    } else {
      auto* typed = new TRVFootnoteItemInfo(e->RVData, 0, 1, false);
      typed->Document()->AddNL(u"typed note", 0, 0);
      e->InsertItem(u"", typed);
    }
    Pump();
    EXPECT_EQ(DiffersFromAWholeRepaint(Editor.get()), "") << "done";
    if (c.Removal != kKept) {
      // The caret before the note for Delete, after it for Backspace; after the marker for
      // Backspace on a numbered line.
      TCustomRVFormattedData* d = e->RVData;
      Integer n = 0;
      if (c.Kind == kNumberedLine)
        n = 1;
      else
        while (n < d->ItemCount() && !dynamic_cast<TRVFootnoteItemInfo*>(d->GetItem(n))) ++n;
      ASSERT_LT(n, d->ItemCount());
      const Integer at = c.Removal == kByBackspace && c.Kind == kNote ? d->GetOffsAfterItem(n) : d->GetOffsBeforeItem(n);
      d->SetSelectionBounds(n, at, n, at);
      Key(e, c.Removal == kByDelete ? VK_DELETE : VK_BACK);
      Pump();
      ASSERT_EQ(d->ItemCount(), 1);
      EXPECT_EQ(DiffersFromAWholeRepaint(Editor.get()), "") << "taken out";
    }
    e->Undo();
    Pump();
    EXPECT_EQ(DiffersFromAWholeRepaint(Editor.get()), "") << "undone";
    e->Redo();
    Pump();
    EXPECT_EQ(DiffersFromAWholeRepaint(Editor.get()), "") << "redone";
    outer->DestroyInplace(true);
  }
}

}  // namespace
namespace {

// The editor on a rotated cell, cut by the window's top: a keystroke paints the part the window
// shows, and after a scroll that brings nothing new into view the window shows what a whole
// paint shows.
TEST_F(CellEditorTest, AnEditorOnARotatedCellPaintedInPartLandsWhereAWholePaintPutsIt) {
  TRVTableItemInfo* t = Table(1, 2);
  TRVTableCellData* tall = t->GetCells(0, 0);
  tall->Clear();
  for (int i = 0; i < 12; ++i) tall->AddNL(u"line " + IntToStr(i), 0, 0);
  TRVTableCellData* rotated = t->GetCells(0, 1);
  rotated->Clear();
  for (int i = 0; i < 4; ++i) rotated->AddNL(u"words upon words, more words, and yet more words", 0, 0);
  rotated->SetRotation(rvrot90);
  // Lines below, so that the window scrolls.
  for (int i = 0; i < 30; ++i) EditDoc()->AddNL(u"below", 0, 0);
  Editor->Format();
  t->EditCell(0, 1);
  TRVTableInplaceEdit* e = Cell(t);
  ASSERT_NE(e, nullptr);
  Pump();
  for (int i = 0; i < 3; ++i) Editor->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
  ASSERT_LT(e->Top(), 0);
  const Integer last = e->RVData->ItemCount() - 1;
  e->RVData->SetSelectionBounds(last, e->RVData->GetOffsAfterItem(last), last, e->RVData->GetOffsAfterItem(last));
  Type(e, "x");
  ASSERT_LT(e->Top(), 0);
  EXPECT_EQ(DiffersFromAWholeRepaint(Editor.get()), "") << "typed";
  for (WORD code : {SB_LINEDOWN, SB_LINEDOWN, SB_LINEUP}) {
    Editor->Perform(WM_VSCROLL, code, 0);
    Pump();
    EXPECT_EQ(DiffersFromAWholeRepaint(Editor.get()), "") << "scrolled by " << code;
  }
}

}  // namespace
namespace {

// Without cell borders the editor draws the cell's grid lines over its content: when it scrolls
// that content (a cell that shows part of it), they stand where a whole paint draws them.
TEST_F(CellEditorTest, TheGridLinesAnEditorDrawsStayWhenItScrolls) {
  Editor->SetOptions(Editor->Options() + TRVOptions{rvoShowGridLines});
  TRVTableItemInfo* t = Table(1, 2);
  ASSERT_EQ(t->CellBorderWidth(), 0);
  TRVTableCellData* cell = t->GetCells(0, 0);
  cell->Clear();
  for (int i = 0; i < 6; ++i) cell->AddNL(u"line " + IntToStr(i), 0, 0);
  t->SetOptions(t->Options() + TRVTableOptions{rvtoIgnoreContentHeight});
  cell->SetBestHeight(40);
  Editor->Format();
  t->EditCell(0, 0);
  TRVTableInplaceEdit* e = Cell(t);
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(e->NormalScrolling);
  Pump();
  for (int notches : {-1, 1}) {
    const Integer vpos = e->VScrollPos();
    e->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<SHORT>(notches * WHEEL_DELTA))), 0);
    Pump();
    ASSERT_NE(e->VScrollPos(), vpos) << notches;
    EXPECT_EQ(DiffersFromAWholeRepaint(Editor.get()), "") << notches;
  }
  t->DestroyInplace(true);
}

}  // namespace
