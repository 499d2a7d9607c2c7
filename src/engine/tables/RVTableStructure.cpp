// The table's structure commands: rows and columns inserted and deleted, cells merged, unmerged
// and split. Each command checks its arguments before it changes anything, closes the cell
// editor, and wraps the grid's primitive into one undo step of the editor, which the grid's
// records fill; the step is closed on every path. Inside it, the lines after the table that the
// command renumbered are laid out and their range recorded (TRVTableUndoStep).
#include <algorithm>

#include "RVERVData.h"
#include "RVErrors.h"
#include "RVTable.h"
#include "RVTableUndoStep.h"
#include "RVThread.h"
#include "RVUndo.h"
#include "VazeVeda.h"

namespace {

[[noreturn]] void RVTableStructIndexError() { throw EVazeVedaError(UnicodeString(RVTableErrorInvalidIndex)); }

// The selection rectangle or the edited cell; without either the document's beep.
bool RVTableStructTarget(TRVTableItemInfo& Table, Integer& Top, Integer& Left, Integer& Cols, Integer& Rows) {
  if (Table.GetNormalizedSelectionBounds(true, Top, Left, Cols, Rows)) return true;
  if (TCustomRVData* main = Table.Rows()->MainRVData()) main->Beep();
  return false;
}

// The live-spelling worker of the viewer at the root of the table's document, when it has one.
TRVWordEnumThread* RVTableSpellThread(TRVTableItemInfo& Table, TCustomVazeVeda** Viewer = nullptr) {
  TCustomRVData* main = Table.FState.Contains(rvtsInserted) && Table.Rows() ? Table.Rows()->MainRVData() : nullptr;
  auto* viewer = main ? dynamic_cast<TCustomVazeVeda*>(main->GetAbsoluteRootData()->GetParentControl()) : nullptr;
  if (Viewer) *Viewer = viewer;
  return viewer ? viewer->FWordEnumThread.get() : nullptr;
}

// Before a command changes anything (the cell editor's closing included): the worker reads the
// document without a lock, so it stops, as it does before every edit.
void RVTableStructBegin(TRVTableItemInfo& Table) {
  if (TRVWordEnumThread* thread = RVTableSpellThread(Table)) thread->Stop(false, false);
}

// After every command: a selection kept across it marks the cells that now lie in it (new,
// merged or split cells among them); the worker goes back to the table and on at once, not at
// the next edit.
void RVTableStructDone(TRVTableItemInfo& Table) {
  if (Table.FState.Contains(rvtsSelExists)) Table.UpdateCellSelection();
  Table.ResetLiveSpelling();
  TCustomVazeVeda* viewer = nullptr;
  if (RVTableSpellThread(Table, &viewer)) viewer->ContinueLiveSpelling();
  Table.Changed();
}

TRVEditRVData* RVTableStructEditData(TRVTableItemInfo& Table) {
  return Table.FState.Contains(rvtsInserted) ? dynamic_cast<TRVEditRVData*>(Table.Rows()->MainRVData()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Helpers of every command

Integer TRVTableItemInfo::BeginModify() {
  TRVEditRVData* data = RVTableStructEditData(*this);
  const Integer itemNo = data ? GetMyItemNo() : -1;
  if (itemNo < 0) return 0;
  Integer modifyData = 0;
  data->BeginItemModify(itemNo, modifyData);
  return modifyData;
}

void TRVTableItemInfo::EndModify(Integer ModifyData) {
  TRVEditRVData* data = RVTableStructEditData(*this);
  const Integer itemNo = data ? GetMyItemNo() : -1;
  if (itemNo >= 0) data->EndItemModify(itemNo, ModifyData);
}

void TRVTableItemInfo::EditorChangeEx(bool ClearRedo) {
  if (TRVEditRVData* data = RVTableStructEditData(*this)) data->ChangeEx(ClearRedo);
}

bool TRVTableItemInfo::CanEditCell(Integer Row, Integer Col, bool Automatic) {
  bool allow = true;
  if (FOnCellEditing) FOnCellEditing(this, Row, Col, Automatic, allow);
  return allow;
}


// ---------------------------------------------------------------------------------------------
// Inserting

void TRVTableItemInfo::InsertRows(Integer Index, Integer Count, Integer CopyIndex, bool Select) {
  if (Index < 0 || Index > RowCount() || CopyIndex < -1 || CopyIndex >= RowCount()) RVTableStructIndexError();
  RVTableStructBegin(*this);
  DestroyInplace(true);
  {
    TRVTableUndoStep step(*this, rvutTableInsertRows);
    FRows->InsertRows(Index, Count, CopyIndex, false);
  }
  if (Select && Count > 0) SelectRows(Index, Count);
  RVTableStructDone(*this);
}

void TRVTableItemInfo::InsertCols(Integer Index, Integer Count, Integer CopyIndex, bool Select) {
  if (Index < 0 || Index > ColCount() || CopyIndex < -1 || CopyIndex >= ColCount()) RVTableStructIndexError();
  RVTableStructBegin(*this);
  DestroyInplace(true);
  {
    TRVTableUndoStep step(*this, rvutTableInsertCols);
    FRows->InsertCols(Index, Count, CopyIndex, false);
  }
  if (Select && Count > 0) SelectCols(Index, Count);
  RVTableStructDone(*this);
}

void TRVTableItemInfo::InsertRowsAbove(Integer Count) {
  Integer top, left, cols, rows;
  if (!RVTableStructTarget(*this, top, left, cols, rows)) return;
  InsertRows(top, Count, top, true);
}

void TRVTableItemInfo::InsertRowsBelow(Integer Count) {
  Integer top, left, cols, rows;
  if (!RVTableStructTarget(*this, top, left, cols, rows)) return;
  InsertRows(top + rows, Count, top + rows - 1, true);
}

void TRVTableItemInfo::InsertColsLeft(Integer Count) {
  Integer top, left, cols, rows;
  if (!RVTableStructTarget(*this, top, left, cols, rows)) return;
  InsertCols(left, Count, left, true);
}

void TRVTableItemInfo::InsertColsRight(Integer Count) {
  Integer top, left, cols, rows;
  if (!RVTableStructTarget(*this, top, left, cols, rows)) return;
  InsertCols(left + cols, Count, left + cols - 1, true);
}

// ---------------------------------------------------------------------------------------------
// Deleting

void TRVTableItemInfo::DeleteRows(Integer Index, Integer Count, bool DecreaseHeight, bool EditCellAfter) {
  DeleteBlock(false, Index, Count, DecreaseHeight, EditCellAfter);
}

void TRVTableItemInfo::DeleteCols(Integer Index, Integer Count, bool DecreaseWidth, bool EditCellAfter) {
  DeleteBlock(true, Index, Count, DecreaseWidth, EditCellAfter);
}

void TRVTableItemInfo::DeleteBlock(bool Cols, Integer Index, Integer Count, bool Decrease, bool EditCellAfter) {
  if (FRows->Empty()) return;
  const Integer lineCount = Cols ? ColCount() : RowCount();
  if (Index < 0 || Index >= lineCount || Count <= 0 || (Index == 0 && Count > lineCount)) RVTableStructIndexError();
  // Where the cell editor comes back to: the edited cell moved over the block (to the block's
  // start from inside it), else the block's first row or column.
  Integer row = -1, col = -1;
  if (GetEditedCell(row, col)) {
    Integer& line = Cols ? col : row;
    if (line >= Index + Count)
      line -= Count;
    else if (line > Index)
      line = Index;
  } else {
    row = Cols ? 0 : Index;
    col = Cols ? Index : 0;
  }
  RVTableStructBegin(*this);
  DestroyInplace(true);
  Deselect();
  {
    TRVTableUndoStep step(*this, Cols ? rvutTableDeleteCols : rvutTableDeleteRows);
    if (Cols)
      FRows->DeleteCols(Index, Count, Decrease);
    else
      FRows->DeleteRows(Index, Count, Decrease);
  }
  if (!FRows->Empty() && IsEditable() && FOptions.Contains(rvtoEditing) && EditCellAfter)
    ReopenCellEditor(std::min(row, RowCount() - 1), std::min(col, ColCount() - 1));
  RVTableStructDone(*this);
}

void TRVTableItemInfo::DeleteSelectedRows() {
  Integer top, left, cols, rows;
  if (!RVTableStructTarget(*this, top, left, cols, rows)) return;
  DeleteRows(top, rows, true, true);
}

void TRVTableItemInfo::DeleteSelectedCols() {
  Integer top, left, cols, rows;
  if (!RVTableStructTarget(*this, top, left, cols, rows)) return;
  DeleteCols(left, cols, true, true);
}

void TRVTableItemInfo::DeleteEmptyRows() {
  for (Integer r = RowCount() - 1; r >= 0; --r) {
    TRVTableRow* row = FRows->Get(r);
    bool empty = true;
    for (Integer c = 0; c < row->Count() && empty; ++c) empty = !row->Get(c);
    if (empty && row->Count() > 0) DeleteRows(r, 1, false, true);
  }
}

void TRVTableItemInfo::DeleteEmptyCols() {
  if (FRows->Empty()) return;
  for (Integer c = ColCount() - 1; c >= 0; --c) {
    bool empty = true;
    for (Integer r = 0; r < RowCount() && empty; ++r) empty = !FRows->Get(r)->Get(c);
    if (empty) DeleteCols(c, 1, false, true);
  }
}

// ---------------------------------------------------------------------------------------------
// Merging, unmerging, splitting

void TRVTableItemInfo::MergeCells(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan,
                                  bool AllowMergeRC) {
  RVTableStructBegin(*this);
  DestroyInplace(true);
  {
    TRVTableUndoStep step(*this, rvutTableMerge);
    FRows->MergeCells(TopRow, LeftCol, ColSpan, RowSpan, AllowMergeRC, true);
  }
  RVTableStructDone(*this);
}

bool TRVTableItemInfo::CanMergeSelectedCells(bool AllowMergeRC) {
  if (!FState.Contains(rvtsSelExists)) return false;
  Integer top, left, cols, rows;
  return GetNormalizedSelectionBounds(false, top, left, cols, rows) &&
         FRows->CanMergeCells(top, left, cols, rows, AllowMergeRC);
}

void TRVTableItemInfo::MergeSelectedCells(bool AllowMergeRC) {
  if (!FState.Contains(rvtsSelExists)) return;
  Integer top, left, cols, rows;
  if (GetNormalizedSelectionBounds(false, top, left, cols, rows)) MergeCells(top, left, cols, rows, AllowMergeRC);
}

void TRVTableItemInfo::UnmergeCells(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan,
                                    bool UnmergeRows, bool UnmergeCols) {
  // A rectangle outside the grid would have the grid read past its rows.
  if (TopRow < 0 || LeftCol < 0 || RowSpan < 0 || ColSpan < 0 || TopRow + RowSpan > RowCount() ||
      LeftCol + ColSpan > ColCount())
    RVTableStructIndexError();
  RVTableStructBegin(*this);
  SaveInplace();
  try {
    TRVTableUndoStep step(*this, rvutTableSplit);
    FRows->UnmergeCells(TopRow, LeftCol, ColSpan, RowSpan, UnmergeRows, UnmergeCols);
  } catch (...) {
    RestoreInplace();
    RVTableStructDone(*this);
    throw;
  }
  RestoreInplace();
  RVTableStructDone(*this);
}

void TRVTableItemInfo::UnmergeSelectedCells(bool UnmergeRows, bool UnmergeCols) {
  Integer top, left, cols, rows;
  if (GetNormalizedSelectionBounds(true, top, left, cols, rows))
    UnmergeCells(top, left, cols, rows, UnmergeRows, UnmergeCols);
}

void TRVTableItemInfo::SplitSelectedCellsVertically(Integer ColCount) {
  Integer top, left, cols, rows;
  if (!GetNormalizedSelectionBounds(true, top, left, cols, rows)) return;
  RVTableStructBegin(*this);
  DestroyInplace(true);
  {
    TRVTableUndoStep step(*this, rvutTableSplit);
    const Integer added = FRows->SplitCellsVertically(top, left, cols, rows, ColCount);
    Select(top, left, rows - 1, added + cols - 1);
  }
  RVTableStructDone(*this);
}

void TRVTableItemInfo::SplitSelectedCellsHorizontally(Integer RowCount) {
  Integer top, left, cols, rows;
  if (!GetNormalizedSelectionBounds(true, top, left, cols, rows)) return;
  RVTableStructBegin(*this);
  DestroyInplace(true);
  {
    TRVTableUndoStep step(*this, rvutTableSplit);
    const Integer added = FRows->SplitCellsHorizontally(top, left, cols, rows, RowCount);
    Select(top, left, added + rows - 1, cols - 1);
  }
  RVTableStructDone(*this);
}
