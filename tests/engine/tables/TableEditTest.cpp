// Cell selection, structure commands and operations on many cells of a table in an editor: the
// normalized rectangle and the selection marks, one undo step per command (none when refused),
// the cells emptied or restyled, the moves between cells and the cell under a point.
#include <gtest/gtest.h>

#include <functional>

#include "Forms.h"
#include "RVControlItem.h"
#include "StdCtrls.h"
#include "RVErrors.h"
#include "TableTestDocs.h"

namespace {

// Runs commands on a table that sits in a live editor and checks what each leaves in the grid, the
// selection and the undo list. Table() fills the grid, hands the item to the document and formats
// it, so a test holds only a raw pointer into the document and fetches a new one after
// EditDoc()->Clear(). Bounds() reads the selection as a rectangle and MarksMatch() compares it
// with the marks on the cells. Steps(), Newest() and GroupMode() read the document's undo list,
// which tests empty or measure beforehand when the number of steps matters.
class TableEditTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    Editor->SetBounds(0, 0, 640, 400);
    OldBeep = Application()->OnBeep;
    Application()->OnBeep = [this](TBeepKind Kind, UINT) {
      // The former handler is not called from here, so message beeps are only counted while a test
      // runs and other kinds are dropped.
      if (Kind == bkMessageBeep) ++MessageBeeps;
    };
  }
  void TearDown() override {
    // The handler captures this, so it must be replaced before the fixture goes away; the
    // application object outlives each test.
    Application()->OnBeep = OldBeep;
    TableFixture::TearDown();
  }
  // A table with Setup applied to its grid before it enters the editor (nothing recorded), laid
  // out with a paragraph after it.
  TRVTableItemInfo* Table(Integer Rows, Integer Cols, const std::function<void(TRVTableRows*)>& Setup = {}) {
    auto table = std::make_unique<TRVTableItemInfo>(Rows, Cols, EditDoc());
    // Letters run row by row, so in a table of 3 columns the cell (1, 2) holds 'a' + 1 * 3 + 2 =
    // 'f'. Later checks on text rely on this.
    for (Integer r = 0; r < Rows; ++r)
      for (Integer c = 0; c < Cols; ++c)
        SetCellText(table->GetCells(r, c), TRVUnicodeString(1, static_cast<char16_t>(u'a' + r * Cols + c)));
    // Setup comes after the filling loop because a merge leaves the slots it covers without a
    // cell, and the loop writes to every slot.
    if (Setup) Setup(table->Rows());
    // Taken before the move, which leaves the unique_ptr empty.
    TRVTableItemInfo* raw = table.get();
    EditDoc()->AddItem(u"", std::move(table));
    EditDoc()->AddNL(u"after", 0, 0);
    Editor->Format();
    return raw;
  }
  Integer Steps() { return EditDoc()->UndoList->Count(); }
  TRVUndoInfos* Newest() { return EditDoc()->UndoList->Newest(); }
  // Zero means that no undo group is still open. A command that returned or threw halfway without
  // closing its group would show up here.
  Integer GroupMode() { return EditDoc()->UndoList->GroupModeCount; }
  // The column span stands before the row span, as in the calls that fill it: {1, 0, 3, 2} is row
  // 1, column 0, three columns wide and two rows high.
  struct TRect4 {
    Integer Top, Left, ColSpan, RowSpan;
    bool operator==(const TRect4&) const = default;
  };
  static TRect4 Bounds(TRVTableItemInfo* T) {
    TRect4 r{-1, -1, -1, -1};
    // On failure all four values are set again, so "no selection" compares equal to {-1, -1, -1,
    // -1} whatever the call wrote before it returned false.
    if (!T->GetNormalizedSelectionBounds(false, r.Top, r.Left, r.ColSpan, r.RowSpan)) r = {-1, -1, -1, -1};
    return r;
  }
  // rvstCompletelySelected lies exactly on the cells IsCellSelected reports.
  static testing::AssertionResult MarksMatch(TRVTableItemInfo* T) { return TableMarksMatch(T); }
  std::function<void(TBeepKind, UINT)> OldBeep;
  int MessageBeeps = 0;
};

// ---- selection

TEST_F(TableEditTest, NormalizedRectangleAndMarks) {
  struct TCase {
    const char* Name;
    Integer Rows, Cols;
    std::function<void(TRVTableRows*)> Setup;
    std::function<void(TRVTableItemInfo*)> Select;
    TRect4 Expected;
  };
  // Select takes an anchor and offsets, not sizes: (2, 3, -2, -3) runs back to (0, 0) and covers 4
  // columns by 3 rows. An anchor on a covered slot moves to the cell that owns it, so (1, 1)
  // becomes (0, 0) in the second case, while a merged cell that only sticks out below does not
  // stretch the rectangle. Corners off the grid are held to it: rows -4 to 5 become 0 to 2 and
  // columns 1 to 8 become 1 to 2.
  const TCase cases[] = {
      {"backwards", 4, 4, {}, [](TRVTableItemInfo* t) { t->Select(2, 3, -2, -3); }, {0, 0, 4, 3}},
      {"anchor in a merged cell", 3, 3, [](TRVTableRows* g) { g->MergeCells(0, 0, 2, 2, true, false); },
       [](TRVTableItemInfo* t) { t->Select(1, 1, 1, 1); }, {0, 0, 3, 3}},
      {"merged cell sticking out", 3, 3, [](TRVTableRows* g) { g->MergeCells(1, 1, 1, 2, true, false); },
       [](TRVTableItemInfo* t) { t->Select(0, 0, 1, 2); }, {0, 0, 3, 2}},
      {"rows", 4, 3, {}, [](TRVTableItemInfo* t) { t->SelectRows(1, 2); }, {1, 0, 3, 2}},
      {"columns", 3, 4, {}, [](TRVTableItemInfo* t) { t->SelectCols(2, 2); }, {0, 2, 2, 3}},
      {"corners held to the grid", 3, 3, {}, [](TRVTableItemInfo* t) { t->Select(-4, 1, 9, 7); }, {0, 1, 2, 3}},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    EditDoc()->Clear();
    TRVTableItemInfo* t = Table(k.Rows, k.Cols, k.Setup);
    k.Select(t);
    EXPECT_TRUE(t->PartiallySelected());
    EXPECT_EQ(EditDoc()->PartialSelectedItem(), t);
    EXPECT_EQ(Bounds(t), k.Expected);
    EXPECT_TRUE(MarksMatch(t));
    EXPECT_TRUE(TableGridIsSound(t));
  }
  // The merged cell (1, 1) reaching row 2 counts as selected from its covered slot; (2, 0) does not.
  TRVTableItemInfo* t = Table(3, 3, [](TRVTableRows* g) { g->MergeCells(1, 1, 1, 2, true, false); });
  t->Select(0, 0, 1, 2);
  EXPECT_TRUE(t->IsCellSelected(2, 1));
  EXPECT_FALSE(t->IsCellSelected(2, 0));
  Integer r, c, ro, co;
  EditDoc()->Clear();
  t = Table(4, 3);
  t->SelectRows(1, 2);
  // These are the anchor and the signed offsets, rows first: from (1, 0) one row down and two
  // columns right. The normalized form of the same selection is {1, 0, 3, 2}.
  ASSERT_TRUE(t->GetSelectionBounds(r, c, ro, co));
  EXPECT_EQ((std::vector<Integer>{r, c, ro, co}), (std::vector<Integer>{1, 0, 1, 2}));
  t->Deselect();
  EXPECT_FALSE(t->GetSelectionBounds(r, c, ro, co));
  // A failed call still writes its outputs: the row becomes -1 instead of keeping the 1 from the
  // call above.
  EXPECT_EQ(r, -1);
  EXPECT_EQ(Bounds(t), (TRect4{-1, -1, -1, -1}));
  EXPECT_TRUE(MarksMatch(t));
}

TEST_F(TableEditTest, FullBoundsTakeTheCellsOnTheEdges) {
  TRVTableItemInfo* t = Table(3, 3, [](TRVTableRows* g) { g->MergeCells(1, 0, 2, 1, true, false); });
  // The rectangle is rows 0 to 2 of columns 1 and 2. Its slot (1, 1) is covered by the cell (1,
  // 0), but neither corner is a covered slot, so nothing pulls the rectangle to the left.
  t->Select(0, 1, 2, 1);
  // The cell (1, 0) over the left edge widens the saved part, not the rectangle; it counts as
  // selected.
  EXPECT_EQ(Bounds(t), (TRect4{0, 1, 2, 3}));
  TRect4 full{};
  ASSERT_TRUE(t->GetFullSelectionBounds(false, full.Top, full.Left, full.ColSpan, full.RowSpan));
  EXPECT_EQ(full, (TRect4{0, 0, 3, 3}));
  EXPECT_TRUE(t->IsCellSelected(1, 0));
  // (0, 0) lies inside the full bounds, yet its own cell does not touch the rectangle. Being in
  // the widened part alone does not select a cell.
  EXPECT_FALSE(t->IsCellSelected(0, 0));
  EXPECT_TRUE(MarksMatch(t));
}

TEST_F(TableEditTest, SelectionThatLeftTheGridIsDropped) {
  TRVTableItemInfo* t = Table(4, 2);
  // The anchor is in row 3 and the other corner in row 2, exactly the two rows removed next, so
  // both corners end up below the last remaining row.
  t->Select(3, 0, -1, 1);
  // Rows taken away under the selection (as an undo does) leave its corners outside.
  t->Rows()->DeleteRowsAt(2, 2);
  EXPECT_FALSE(t->IsCellSelected(1, 0));
  EXPECT_EQ(Bounds(t), (TRect4{-1, -1, -1, -1}));
  EXPECT_FALSE(t->PartiallySelected());
  EXPECT_TRUE(MarksMatch(t));
  // An empty grid selects nothing.
  t->Rows()->DeleteRowsAt(0, 2);
  // Corners are normally held to the grid, but with no rows there is nothing to hold them to, so
  // the call must leave no selection.
  t->Select(0, 0, 1, 1);
  EXPECT_FALSE(t->PartiallySelected());
}

TEST_F(TableEditTest, StartSelectingFromTheKeyboardOrTheMouse) {
  TRVTableItemInfo* t = Table(3, 3);
  // With true, as from the keyboard, the cell is selected at once.
  ASSERT_TRUE(t->StartSelecting(1, 1, true));
  EXPECT_EQ(Bounds(t), (TRect4{1, 1, 1, 1}));
  EXPECT_TRUE(MarksMatch(t));
  // With false, as from the mouse, the earlier selection ends and no cell is selected yet; the
  // table only captures the mouse for the drag that may follow.
  ASSERT_TRUE(t->StartSelecting(2, 2, false));
  EXPECT_FALSE(t->PartiallySelected());
  EXPECT_EQ(EditDoc()->CaptureMouseItem(), t);
  EXPECT_TRUE(MarksMatch(t));
  t->SetOptions(t->Options() + rvtoNoCellSelect);
  EXPECT_FALSE(t->StartSelecting(0, 0, true));
}

// ---- structure commands

TEST_F(TableEditTest, InsertRowsBelowASelectedCellCopiesItsRowAndSelectsTheNewRow) {
  TRVTableItemInfo* t = Table(3, 3);
  t->SetCellColor(clRed, 2, 0);
  // Empties the list so that the single step expected below is the insertion, whatever the
  // colouring recorded.
  EditDoc()->UndoList->Clear();
  // Only column 1 is selected while the colour is in column 0, so finding red in the new row shows
  // that the whole row was copied and not just the selected cell.
  t->Select(2, 1, 0, 0);
  t->InsertRowsBelow(1);
  ASSERT_EQ(t->RowCount(), 4);
  EXPECT_EQ(t->GetCells(3, 0)->Color(), clRed);
  EXPECT_EQ(Bounds(t), (TRect4{3, 0, 3, 1}));
  EXPECT_TRUE(MarksMatch(t));
  ASSERT_EQ(Steps(), 1);
  EXPECT_EQ(Newest()->UndoType, rvutTableInsertRows);
  EXPECT_EQ(GroupMode(), 0);
  // Above, left and right of the selected row.
  t->InsertRowsAbove(2);
  // The two new rows take positions 3 and 4 and push the formerly selected row to 5. They then
  // become the selection.
  EXPECT_EQ(t->RowCount(), 6);
  EXPECT_EQ(Bounds(t), (TRect4{3, 0, 3, 2}));
  // The selected rows span all three columns, so "right" means after column 2 and the new column
  // gets index 3.
  t->InsertColsRight(1);
  EXPECT_EQ(t->ColCount(), 4);
  EXPECT_EQ(Bounds(t), (TRect4{0, 3, 1, 6}));
  t->InsertColsLeft(1);
  // The new column takes index 3 and pushes the selected one to 4, so the bounds read the same
  // although they now cover a different column.
  EXPECT_EQ(Bounds(t), (TRect4{0, 3, 1, 6}));
  EXPECT_EQ(Steps(), 4);
  EXPECT_TRUE(TableGridIsSound(t));
}

TEST_F(TableEditTest, MarksFollowTheGridUnderAKeptSelection) {
  TRVTableItemInfo* t = Table(3, 3);
  t->Select(0, 0, 2, 1);
  // The -1 means that no row is copied, and the final false leaves the selection alone instead of
  // moving it to the new row.
  t->InsertRows(1, 1, -1, false);
  // Which cells stay selected is not fixed here, only that the marks agree with IsCellSelected
  // after each change to the grid.
  EXPECT_TRUE(MarksMatch(t));
  t->InsertCols(0, 1, -1, false);
  EXPECT_TRUE(MarksMatch(t));
  // The two insertions made the grid 4 by 4, so this block of 3 columns and 2 rows from (2, 1)
  // ends exactly at the last column and row.
  t->MergeCells(2, 1, 3, 2, true);
  EXPECT_TRUE(MarksMatch(t));
  t->UnmergeCells(0, 0, 4, 4, true, true);
  EXPECT_TRUE(MarksMatch(t));
  // The editor's reformat of the table's item keeps the selection.
  Integer data = 0;
  // The insertion runs between the two calls, which must get the same data variable.
  Editor->BeginItemModify(t->GetMyItemNo(), data);
  t->InsertRowsBelow(1);
  Editor->EndItemModify(t->GetMyItemNo(), data);
  EXPECT_TRUE(t->PartiallySelected());
  EXPECT_EQ(EditDoc()->PartialSelectedItem(), t);
  EXPECT_TRUE(MarksMatch(t));
}

TEST_F(TableEditTest, RefusedAndFailingCommandsAddNoStep) {
  TRVTableItemInfo* t = Table(4, 3);
  TTableBeepCounter beeps;
  struct TCase {
    const char* Name;
    std::function<void()> Run;
    bool Raises;
    int Beeps;
  };
  // Three kinds of refusal: a command that needs a selection beeps once, an index or count outside
  // the grid raises, and an impossible merge (0 columns wide) does nothing silently. All cases
  // share one table, since none of them may change it; the unmerge fails because row 3 plus 2 rows
  // passes the end at 4.
  const TCase cases[] = {
      {"insert below without selection", [&] { t->InsertRowsBelow(1); }, false, 1},
      {"insert columns left without selection", [&] { t->InsertColsLeft(1); }, false, 1},
      {"delete selected rows without selection", [&] { t->DeleteSelectedRows(); }, false, 1},
      {"insert rows copying a row past the end", [&] { t->InsertRows(0, 1, t->RowCount(), false); }, true, 0},
      {"insert rows past the end", [&] { t->InsertRows(t->RowCount() + 1, 1, -1, false); }, true, 0},
      {"insert columns before the start", [&] { t->InsertCols(-1, 1, -1, false); }, true, 0},
      {"delete more rows than there are", [&] { t->DeleteRows(0, t->RowCount() + 1, true, false); }, true, 0},
      {"delete no column", [&] { t->DeleteCols(1, 0, true, false); }, true, 0},
      {"unmerge outside the grid", [&] { t->UnmergeCells(3, 0, 1, 2, true, true); }, true, 0},
      {"merge what cannot merge", [&] { t->MergeCells(0, 0, 0, 1, false); }, false, 0},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    TTableBeepCounter::Count() = 0;
    const Integer steps = Steps();
    if (k.Raises) {
      // Only the library's own error is caught, to compare its text. An exception of another type
      // leaves the loop and fails the test.
      try {
        k.Run();
        ADD_FAILURE() << "no error";
      } catch (const EVazeVedaError& e) {
        EXPECT_EQ(e.Message(), UnicodeString(RVTableErrorInvalidIndex));
      }
    } else {
      k.Run();
    }
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(GroupMode(), 0);
    EXPECT_EQ(TTableBeepCounter::Count(), k.Beeps);
    EXPECT_EQ(t->RowCount(), 4);
    EXPECT_EQ(t->ColCount(), 3);
  }
  // An index equal to the row count is valid and appends, whereas one more was refused above. The
  // total of one step also confirms that no refused command left any behind.
  t->InsertRows(t->RowCount(), 1, -1, false);
  EXPECT_EQ(t->RowCount(), 5);
  EXPECT_EQ(Steps(), 1);
}

TEST_F(TableEditTest, DeletingRowsCutsTheBlockAndEndsTheSelection) {
  TRVTableItemInfo* t = Table(4, 2);
  t->Select(0, 0, 1, 1);
  // The last argument allows the count to be cut: 100 rows from row 1 become the three that exist.
  // With false, a count that is too large raises, as the refused commands above show.
  t->DeleteRows(1, 100, true, true);
  EXPECT_EQ(t->RowCount(), 1);
  EXPECT_FALSE(t->PartiallySelected());
  EXPECT_EQ(Newest()->UndoType, rvutTableDeleteRows);
  // The final true selects the two new columns, 2 and 3, and DeleteSelectedCols depends on that to
  // bring the table back to 2 columns.
  t->InsertCols(2, 2, 1, true);
  t->DeleteSelectedCols();
  EXPECT_EQ(t->ColCount(), 2);
  EXPECT_EQ(Newest()->UndoType, rvutTableDeleteCols);
  EXPECT_TRUE(TableGridIsSound(t));
}

TEST_F(TableEditTest, DeleteEmptyRowsAndColumns) {
  // Both cells of row 1 reach into row 2, so row 2 has no cell of its own and counts as empty.
  // Deleting it must shorten both spans from 2 to 1.
  TRVTableItemInfo* t = Table(4, 2, [](TRVTableRows* g) {
    g->MergeCells(1, 0, 1, 2, true, false);
    g->MergeCells(1, 1, 1, 2, true, false);
  });
  t->DeleteEmptyRows();
  ASSERT_EQ(t->RowCount(), 3);
  EXPECT_EQ(t->GetCells(1, 0)->RowSpan(), 1);
  EXPECT_EQ(t->GetCells(1, 1)->RowSpan(), 1);
  EXPECT_EQ(Steps(), 1);
  EditDoc()->Clear();
  // The same sideways: each row's second cell spans columns 1 to 3, so columns 2 and 3 hold no
  // cell of their own and only two columns remain.
  t = Table(2, 4, [](TRVTableRows* g) {
    g->MergeCells(0, 1, 3, 1, true, false);
    g->MergeCells(1, 1, 3, 1, true, false);
  });
  t->DeleteEmptyCols();
  EXPECT_EQ(t->ColCount(), 2);
  EXPECT_TRUE(TableGridIsSound(t));
}

TEST_F(TableEditTest, MergeUnmergeAndSplitTheSelection) {
  TRVTableItemInfo* t = Table(3, 3);
  EditDoc()->UndoList->Clear();
  t->Select(0, 0, 1, 1);
  EXPECT_TRUE(t->CanMergeSelectedCells(false));
  t->MergeSelectedCells(false);
  EXPECT_EQ(Newest()->UndoType, rvutTableMerge);
  EXPECT_EQ(t->GetCells(0, 0)->ColSpan(), 2);
  // The contents are joined in reading order of the merged block; c at (0, 2) lies outside it.
  EXPECT_EQ(TableCellText(t->GetCells(0, 0)), "a|b|d|e");
  t->Select(0, 0, 0, 0);
  t->UnmergeSelectedCells(true, true);
  EXPECT_EQ(Newest()->UndoType, rvutTableSplit);
  for (Integer r = 0; r < 2; ++r)
    for (Integer c = 0; c < 2; ++c) {
      ASSERT_NE(t->GetCells(r, c), nullptr);
      // Spans are at least 1, so a product of 1 means that both are 1.
      EXPECT_EQ(t->GetCells(r, c)->RowSpan() * t->GetCells(r, c)->ColSpan(), 1);
    }
  t->Select(2, 2, 0, 0);
  t->SplitSelectedCellsVertically(3);
  // Splitting one cell into 3 adds two columns to the grid, 3 + 2 = 5, and the selection grows to
  // cover all three parts.
  EXPECT_EQ(t->ColCount(), 5);
  EXPECT_EQ(Bounds(t), (TRect4{2, 2, 3, 1}));
  EXPECT_TRUE(MarksMatch(t));
  t->SplitSelectedCellsHorizontally(2);
  // Both halves of the split stay selected, three cells wide, and the grid gains one row.
  EXPECT_EQ(t->RowCount(), 4);
  EXPECT_EQ(Bounds(t), (TRect4{2, 2, 3, 2}));
  EXPECT_EQ(Steps(), 4);
  EXPECT_EQ(GroupMode(), 0);
  EXPECT_TRUE(TableGridIsSound(t));
}

TEST_F(TableEditTest, WithoutUndoNothingIsRecorded) {
  Editor->SetUndoLimit(0);
  TRVTableItemInfo* t = Table(3, 3);
  t->Select(0, 0, 1, 1);
  t->MergeSelectedCells(false);
  // Row 1 runs through the merged 2 by 2 cell, so this insertion and the deletion after it both
  // cut into its span. The grid goes from 3 rows to 5 and back to 3.
  t->InsertRows(1, 2, 0, true);
  t->DeleteRows(0, 2, true, false);
  t->Select(0, 0, 1, 1);
  t->DeletePartiallySelected();
  EXPECT_EQ(EditDoc()->UndoList->Count(), 0);
  EXPECT_EQ(GroupMode(), 0);
  EXPECT_TRUE(TableGridIsSound(t));
}

// ---- cells

TEST_F(TableEditTest, EmptyingSelectedCellsKeepsStylesAttributesAndMarks) {
  // The count before Add() is the index the new style will get.
  const Integer para = Style.ParaStyles()->Count();
  Style.ParaStyles()->Add();
  TRVTableItemInfo* t = Table(2, 3, [&](TRVTableRows* g) {
    g->Get(0)->Get(1)->Clear();
    // The two items differ in text and paragraph style, so the checks below can tell that the one
    // empty item left behind takes its styles from the first.
    g->Get(0)->Get(1)->AddNL(u"x", 2, para);
    g->Get(0)->Get(1)->AddNL(u"y", 0, 0);
    g->Get(0)->Get(1)->SetColor(clBlue);
  });
  EditDoc()->UndoList->Clear();
  // Having no selection is not a reason to refuse.
  EXPECT_TRUE(t->CanDeletePartiallySelected());
  t->Select(0, 0, 0, 2);
  // Noted before the deletion because the undo record is expected to list the cells the grid held
  // at that time, in column order.
  std::vector<TRVTableCellData*> former{t->GetCells(0, 0), t->GetCells(0, 1), t->GetCells(0, 2)};
  ASSERT_TRUE(t->CanDeletePartiallySelected());
  EditDoc()->DeleteSelection_();
  ASSERT_EQ(Steps(), 1);
  EXPECT_EQ(Newest()->UndoType, rvutDelete);
  // The record is looked for as the last entry of the step. Another type gives nullptr, and the
  // assertion stops the test before it is used.
  auto* record = dynamic_cast<TRVUndoCellsClear*>(Newest()->Get(Newest()->Count() - 1));
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->CellsList.Count(), 3);
  for (Integer c = 0; c < 3; ++c) {
    TRVTableCellData* cell = t->GetCells(0, c);
    EXPECT_EQ(record->CellsList.Get(c), static_cast<void*>(former[c]));
    ASSERT_EQ(cell->ItemCount(), 1);
    EXPECT_EQ(TableCellText(cell), "");
    EXPECT_TRUE(cell->State.Contains(rvstCompletelySelected));
  }
  EXPECT_EQ(t->GetCells(0, 1)->GetItem(0)->StyleNo, 2);
  EXPECT_EQ(t->GetCells(0, 1)->GetItem(0)->ParaNo, para);
  EXPECT_EQ(t->GetCells(0, 1)->Color(), clBlue);
  EXPECT_EQ(TableCellText(t->GetCells(1, 0)), "d");
  EXPECT_EQ(GroupMode(), 0);
  // A delete-protected item in a selected cell refuses the emptying.
  Style.TextStyles()->GetItem(2)->SetProtection({rvprDeleteProtect});
  // The protection belongs to text style 2, so this one item is enough to refuse the whole
  // selected row, though (1, 0) holds plain text.
  SetCellText(t->GetCells(1, 1), u"p", 2);
  t->Select(1, 0, 0, 1);
  EXPECT_FALSE(t->CanDeletePartiallySelected());
  t->SetOptions(t->Options() - rvtoEditing);
  EXPECT_FALSE(t->CanDeletePartiallySelected());
}

TEST_F(TableEditTest, CellsThatRefuseEditingAreSkipped) {
  TRVTableItemInfo* t = Table(2, 2);
  std::vector<std::pair<Integer, Integer>> asked;
  t->FOnCellEditing = [&](TObject*, Integer Row, Integer Col, bool Automatic, bool& AllowEdit) {
    asked.emplace_back(Row, Col);
    EXPECT_TRUE(Automatic);
    // Column 1 is refused, so of the four cells asked about only (0, 0) and (1, 0) may change.
    AllowEdit = Col != 1;
  };
  t->Select(0, 0, 1, 1);
  t->DeletePartiallySelected();
  // Checked before the style command below, which can call the handler again and add to the list.
  EXPECT_EQ(asked.size(), 4u);
  EXPECT_EQ(TableCellText(t->GetCells(0, 0)), "");
  EXPECT_EQ(TableCellText(t->GetCells(1, 1)), "d");
  t->Select(0, 0, 1, 1);
  Editor->ApplyTextStyle(3);
  EXPECT_EQ(t->GetCells(1, 0)->GetItem(0)->StyleNo, 3);
  EXPECT_EQ(t->GetCells(0, 1)->GetItem(0)->StyleNo, 0);
  // Nothing editable: no step at all.
  t->FOnCellEditing = [](TObject*, Integer, Integer, bool, bool& AllowEdit) { AllowEdit = false; };
  // The two commands above did record steps, so the count is compared with this value and not with
  // zero.
  const Integer steps = Steps();
  t->DeletePartiallySelected();
  Editor->ApplyTextStyle(1);
  EXPECT_EQ(Steps(), steps);
  EXPECT_EQ(GroupMode(), 0);
}

TEST_F(TableEditTest, ParagraphStyleReachesOnlyTheSelectedCellsInOneStep) {
  const Integer para = Style.ParaStyles()->Count();
  Style.ParaStyles()->Add()->SetSpaceBefore(10);
  TRVTableItemInfo* t = Table(3, 3);
  EditDoc()->UndoList->Clear();
  t->Select(1, 1, 1, 1);
  Editor->ApplyParaStyle(para);
  ASSERT_EQ(Steps(), 1);
  EXPECT_EQ(Newest()->UndoType, rvutPara);
  ASSERT_EQ(Newest()->Count(), 1);
  auto* record = dynamic_cast<TRVUndoMultiCellsModify*>(Newest()->Get(0));
  ASSERT_NE(record, nullptr);
  // There is one entry for each cell, not for each row: the selection covers two rows but four
  // cells.
  EXPECT_EQ(record->RowList.Count(), 4);
  EXPECT_EQ(record->UndoList->Count(), 4);
  for (Integer r = 0; r < 3; ++r)
    for (Integer c = 0; c < 3; ++c) {
      TRVTableCellData* cell = t->GetCells(r, c);
      EXPECT_EQ(cell->GetItem(0)->ParaNo, r >= 1 && c >= 1 ? para : 0) << r << "," << c;
      EXPECT_EQ(TableCellText(cell), std::string(1, static_cast<char>('a' + r * 3 + c)));
    }
  EXPECT_EQ(GroupMode(), 0);
  // The rows grew with the space before the paragraphs.
  const Integer h = t->GetFormattingInfo()->RowHeights.Get(1);
  Editor->Format();
  EXPECT_EQ(t->GetFormattingInfo()->RowHeights.Get(1), h);
  // A selection of the whole document reaches every cell, in the outer step.
  Editor->SelectAll();
  EXPECT_FALSE(t->PartiallySelected());
  Editor->ApplyParaStyle(para);
  // Only one step is added for the nine cells, on top of the one from the cell selection.
  EXPECT_EQ(Steps(), 2);
  for (Integer r = 0; r < 3; ++r)
    for (Integer c = 0; c < 3; ++c) EXPECT_EQ(t->GetCells(r, c)->GetItem(0)->ParaNo, para) << r << "," << c;
  EXPECT_EQ(GroupMode(), 0);
}

TEST_F(TableEditTest, TextStyleOperationIsOneStyleStep) {
  TRVTableItemInfo* t = Table(2, 2);
  EditDoc()->UndoList->Clear();
  t->Select(0, 0, 0, 1);
  Editor->ApplyTextStyle(3);
  ASSERT_EQ(Steps(), 1);
  EXPECT_EQ(Newest()->UndoType, rvutStyleNo);
  EXPECT_EQ(t->GetCells(0, 1)->GetItem(0)->StyleNo, 3);
  EXPECT_EQ(t->GetCells(1, 1)->GetItem(0)->StyleNo, 0);
  // An operation that raises leaves every cell its content.
  Integer calls = 0;
  Editor->FOnParaStyleConversion = [&](TObject*, Integer, Integer, bool, Integer&) {
    // Failing on the second call stops the operation midway, when one conversion has already been
    // made.
    if (++calls == 2) throw Exception(u"conversion failed");
  };
  EXPECT_THROW(Editor->ApplyParaStyleConversion(1), Exception);
  for (Integer r = 0; r < 2; ++r)
    for (Integer c = 0; c < 2; ++c) EXPECT_EQ(TableCellText(t->GetCells(r, c)).size(), 1u);
  // The exception must not leave an undo group open, or later commands would be recorded into it.
  EXPECT_EQ(GroupMode(), 0);
}

// ---- navigation and hit tests

TEST_F(TableEditTest, CellToCell) {
  TRVTableItemInfo* t = Table(4, 3);
  struct TCase {
    Integer Row, Col;
    TRVCellDirection Dir;
    bool Found;
    Integer NewRow, NewCol;
  };
  // Left, Right, Next and Prev wrap across row ends: right from (1, 2) gives (2, 0). Up and Down
  // stop at the edge. A direction that does not move between cells, or a start outside the grid
  // such as row -1 or 4, finds nothing.
  const TCase cases[] = {
      {1, 2, rvcdRight, true, 2, 0}, {3, 0, rvcdLeft, true, 2, 2}, {0, 0, rvcdLeft, false, 0, 0},
      {0, 1, rvcdUp, false, 0, 0},   {1, 1, rvcdUp, true, 0, 1},   {3, 1, rvcdDown, false, 0, 0},
      {3, 2, rvcdRight, false, 0, 0}, {2, 2, rvcdNext, true, 3, 0}, {2, 0, rvcdPrev, true, 1, 2},
      {1, 1, rvcdDocTop, false, 0, 0}, {-1, 0, rvcdNext, false, 0, 0}, {4, 0, rvcdPrev, false, 0, 0},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(testing::Message() << k.Row << "," << k.Col << " dir " << k.Dir);
    // No cell has the index -7, so a call that reports success without writing its outputs is
    // caught.
    Integer r = -7, c = -7;
    ASSERT_EQ(t->GetCellTo(k.Row, k.Col, k.Dir, r, c, true, false), k.Found);
    if (k.Found) { EXPECT_EQ((std::pair{r, c}), (std::pair{k.NewRow, k.NewCol})); }
  }
  // From a covered slot: nothing.
  EditDoc()->Clear();
  t = Table(2, 2, [](TRVTableRows* g) { g->MergeCells(0, 0, 2, 1, true, false); });
  Integer r, c;
  EXPECT_FALSE(t->GetCellTo(0, 1, rvcdDown, r, c, true, false));
  EXPECT_TRUE(t->GetCellTo(0, 0, rvcdDown, r, c, true, false));
  EXPECT_EQ((std::pair{r, c}), (std::pair<Integer, Integer>{1, 0}));
  // Past the ends: the message beep unless quiet; Next from the last cell appends a row.
  MessageBeeps = 0;
  EXPECT_FALSE(t->GetCellTo(0, 0, rvcdPrev, r, c, false, false));
  EXPECT_EQ(MessageBeeps, 1);
  // The same failure with the quiet argument set: the count stays at 1.
  EXPECT_FALSE(t->GetCellTo(1, 1, rvcdNext, r, c, true, false));
  EXPECT_EQ(MessageBeeps, 1);
  EditDoc()->UndoList->Clear();
  // Not quiet, but allowed to append, so there is a cell to go to and no beep: from (1, 1) the
  // move lands at the start of the new row 2.
  ASSERT_TRUE(t->GetCellTo(1, 1, rvcdNext, r, c, false, true));
  EXPECT_EQ((std::pair{r, c}), (std::pair<Integer, Integer>{2, 0}));
  EXPECT_EQ(t->RowCount(), 3);
  ASSERT_EQ(Steps(), 1);
  EXPECT_EQ(Newest()->UndoType, rvutTableInsertRows);
  EXPECT_EQ(MessageBeeps, 1);
}

TEST_F(TableEditTest, TheCellHoldingAControl) {
  auto* button = new TButton();
  TRVTableItemInfo* t = Table(2, 2, [&](TRVTableRows* g) {
    TRVTableCellData* cell = g->Get(1)->Get(0);
    cell->AddItem(u"", std::make_unique<TRVControlItemInfo>(cell, button, rvvaBaseline));
  });
  Integer r, c, i;
  EXPECT_EQ(t->GetCellWhichOwnsControl(button, r, c, i), t->GetCells(1, 0));
  // The item index is 1 because Table() had already put the cell's letter at index 0.
  EXPECT_EQ((std::vector<Integer>{r, c, i}), (std::vector<Integer>{1, 0, 1}));
  EXPECT_TRUE(t->OwnsControl(button));
  TButton other;
  EXPECT_FALSE(t->OwnsControl(&other));
  EXPECT_EQ(t->GetCellWhichOwnsControl(&other, r, c, i), nullptr);
  EXPECT_EQ(r, -1);
}

TEST_F(TableEditTest, CellUnderAPoint) {
  TRVTableItemInfo* t = Table(2, 2);
  // Without spacing, the refusals below can come only from the cell's own edge pixels and not from
  // gaps around it.
  t->SetCellHSpacing(0);
  t->SetCellVSpacing(0);
  t->SetBorderHSpacing(0);
  t->SetBorderVSpacing(0);
  // Cell positions come from the layout, so they are read only after formatting with the new
  // spacing.
  Editor->Format();
  TRVTableCellData* cell = t->GetCells(1, 1);
  const Integer midY = cell->Top() + cell->Height() / 2, midX = cell->Left() + cell->Width() / 2;
  Integer r, c;
  EXPECT_FALSE(t->GetCellAt(cell->Left(), midY, r, c));
  EXPECT_FALSE(t->GetCellAt(midX, cell->Top(), r, c));
  // Left + Width - 1 is the last pixel column of the cell. Edge pixels are not hits by default;
  // one pixel further in is.
  EXPECT_FALSE(t->GetCellAt(cell->Left() + cell->Width() - 1, midY, r, c));
  ASSERT_TRUE(t->GetCellAt(cell->Left() + 1, midY, r, c));
  EXPECT_EQ((std::pair{r, c}), (std::pair<Integer, Integer>{1, 1}));
  // The extra true counts the edge pixels as part of the cell, so the x refused above is now a
  // hit.
  ASSERT_TRUE(t->GetCellAt(cell->Left(), midY, r, c, true));
  EXPECT_EQ((std::pair{r, c}), (std::pair<Integer, Integer>{1, 1}));
  // At the default spacing of 2, the pixels between two cells belong to neither.
  t->SetCellHSpacing(2);
  t->SetCellVSpacing(2);
  Editor->Format();
  TRVTableCellData* left = t->GetCells(0, 0);
  // Left + Width is the first pixel to the right of the cell, and the assertion makes sure it
  // falls before the next cell begins.
  const Integer gapX = left->Left() + left->Width();
  ASSERT_LT(gapX, t->GetCells(0, 1)->Left());
  EXPECT_FALSE(t->GetCellAt(gapX, left->Top() + left->Height() / 2, r, c));
  EXPECT_TRUE(t->GetCellAt(left->Left() + 2, left->Top() + 2, r, c));
  EXPECT_EQ((std::pair{r, c}), (std::pair<Integer, Integer>{0, 0}));
}

}  // namespace
