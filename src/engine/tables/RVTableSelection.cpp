// The table's cell selection: an anchor cell and the offsets to the moving corner, the
// normalized rectangle that painting, text output and the commands read, and the
// rvstCompletelySelected mark that every selected cell carries.
#include <algorithm>

#include "CRVFData.h"
#include "RVTable.h"

namespace {

TCustomRVFormattedData* RVTableSelFormattedMain(TRVTableItemInfo& Table) {
  return dynamic_cast<TCustomRVFormattedData*>(Table.Rows()->MainRVData());
}

bool RVTableSelInGrid(const TRVTableItemInfo& Table, Integer Row, Integer Col) {
  return Row >= 0 && Col >= 0 && Row < Table.RowCount() && Col < Table.ColCount();
}

// Whether the cell's document has a selection, a partially selected item, or is the main
// document's chosen one.
bool RVTableSelCellHasSelection(TCustomRVFormattedData* Main, TRVTableCellData* Cell) {
  auto* data = dynamic_cast<TCustomRVFormattedData*>(Cell->GetRVData());
  if (!data || data->FSelStartNo >= 0 || data->FSelEndNo >= 0 || data->PartialSelectedItem()) return true;
  return Main && (Main->GetChosenRVData() == Cell || Main->GetChosenRVData() == data);
}

// A box (Top, Left to Bottom, Right exclusive) grown over the cells covering the slots of its
// border rows and columns, each with its full span.
struct TRVTableSelBox {
  Integer Top, Left, Bottom, Right;
  void Take(const TRVTableRows& Rows, Integer Row, Integer Col) {
    Integer mr, mc;
    TRVTableCellData* cell = Rows.GetMainCell(Row, Col, mr, mc);
    Top = std::min(Top, mr);
    Left = std::min(Left, mc);
    Bottom = std::max(Bottom, mr + cell->FRowSpan);
    Right = std::max(Right, mc + cell->FColSpan);
  }
  void TakeBorder(const TRVTableRows& Rows) {
    const TRVTableSelBox b = *this;
    for (Integer c = b.Left; c < b.Right; ++c) {
      Take(Rows, b.Top, c);
      Take(Rows, b.Bottom - 1, c);
    }
    for (Integer r = b.Top; r < b.Bottom; ++r) {
      Take(Rows, r, b.Left);
      Take(Rows, r, b.Right - 1);
    }
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rectangles

bool TRVTableItemInfo::SelectionRect(Integer StartRow, Integer StartCol, Integer RowOffs, Integer ColOffs,
                                     Integer& TopRow, Integer& LeftCol, Integer& ColSpan, Integer& RowSpan) const {
  const Integer farRow = StartRow + RowOffs, farCol = StartCol + ColOffs;
  if (!RVTableSelInGrid(*this, StartRow, StartCol) || !RVTableSelInGrid(*this, farRow, farCol)) return false;
  Integer r1, c1, r2, c2;
  TRVTableCellData* a = FRows->GetMainCell(StartRow, StartCol, r1, c1);
  TRVTableCellData* b = FRows->GetMainCell(farRow, farCol, r2, c2);
  TopRow = std::min(r1, r2);
  LeftCol = std::min(c1, c2);
  RowSpan = std::max(r1 + a->FRowSpan, r2 + b->FRowSpan) - TopRow;
  ColSpan = std::max(c1 + a->FColSpan, c2 + b->FColSpan) - LeftCol;
  return true;
}

void TRVTableItemInfo::RepairSelection() {
  if (!FState.Contains(rvtsSelExists)) return;
  const bool inside = RVTableSelInGrid(*this, FSelStartRow, FSelStartCol) &&
                      RVTableSelInGrid(*this, FSelStartRow + FSelRowOffs, FSelStartCol + FSelColOffs);
  if (inside) return;
  // Rows or columns went under the selection (an undo, a change through the grid): nothing
  // may read past the grid, so the selection goes with the marks it left.
  FState.Exclude(rvtsSelExists);
  if (TCustomRVFormattedData* main = RVTableSelFormattedMain(*this)) {
    main->ReleaseMouseCapture(this);
    if (main->GetChosenRVData()) main->SilentReplaceChosenRVData(nullptr);
  }
  FMakingSelection = false;
  for (Integer r = 0; r < RowCount(); ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < row->Count(); ++c)
      if (TRVTableCellData* cell = row->Get(c)) cell->State.Exclude(rvstCompletelySelected);
  }
}

bool TRVTableItemInfo::GetSelectionBounds(Integer& StartRow, Integer& StartCol, Integer& RowOffs, Integer& ColOffs) {
  StartRow = FSelStartRow;
  StartCol = FSelStartCol;
  RowOffs = FSelRowOffs;
  ColOffs = FSelColOffs;
  return FState.Contains(rvtsSelExists);
}

bool TRVTableItemInfo::GetFullSelectionBounds(bool IncludeEditedCell, Integer& TopRow, Integer& LeftCol,
                                              Integer& ColSpan, Integer& RowSpan) {
  RepairSelection();
  if (!FState.Contains(rvtsSelExists))
    return GetNormalizedSelectionBounds(IncludeEditedCell, TopRow, LeftCol, ColSpan, RowSpan);
  const Integer r1 = std::min(FSelStartRow, FSelStartRow + FSelRowOffs);
  const Integer r2 = std::max(FSelStartRow, FSelStartRow + FSelRowOffs);
  const Integer c1 = std::min(FSelStartCol, FSelStartCol + FSelColOffs);
  const Integer c2 = std::max(FSelStartCol, FSelStartCol + FSelColOffs);
  TRVTableSelBox box{r1, c1, r2 + 1, c2 + 1};
  box.TakeBorder(*FRows);
  TopRow = box.Top;
  LeftCol = box.Left;
  RowSpan = box.Bottom - box.Top;
  ColSpan = box.Right - box.Left;
  return true;
}

bool TRVTableItemInfo::IsCellSelected(Integer Row, Integer Col) {
  if (!FState.Contains(rvtsSelExists) || !RVTableSelInGrid(*this, Row, Col)) return false;
  Integer top, left, colSpan, rowSpan;
  if (!GetNormalizedSelectionBounds(false, top, left, colSpan, rowSpan)) return false;
  Integer r, c;
  TRVTableCellData* cell = FRows->GetMainCell(Row, Col, r, c);
  return left < c + cell->FColSpan && c < left + colSpan && top < r + cell->FRowSpan && r < top + rowSpan;
}

// ---------------------------------------------------------------------------------------------
// Marking the cells

void TRVTableItemInfo::MarkCellsIn(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan) {
  if (RowSpan < 0) {
    TopRow = LeftCol = 0;
    RowSpan = RowCount();
    ColSpan = ColCount();
  }
  // The selection rectangle once, not per cell.
  Integer sTop = 0, sLeft = 0, sCols = 0, sRows = 0;
  const bool any = FState.Contains(rvtsSelExists) && GetNormalizedSelectionBounds(false, sTop, sLeft, sCols, sRows);
  TCustomRVFormattedData* main = RVTableSelFormattedMain(*this);
  const Integer lastRow = std::min(TopRow + RowSpan, RowCount());
  for (Integer r = std::max<Integer>(TopRow, 0); r < lastRow; ++r) {
    TRVTableRow* row = FRows->Get(r);
    const Integer lastCol = std::min(LeftCol + ColSpan, row->Count());
    for (Integer c = std::max<Integer>(LeftCol, 0); c < lastCol; ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell) continue;
      const bool selected = any && sLeft < c + cell->FColSpan && c < sLeft + sCols && sTop < r + cell->FRowSpan &&
                            r < sTop + sRows;
      if (selected) {
        cell->State.Include(rvstCompletelySelected);
        continue;
      }
      // The anchor cell keeps the text selection a mouse selection starts from; a cell with
      // nothing selected in it and not chosen has nothing to give up (a large table is marked
      // after every command).
      if ((r != FSelStartRow || c != FSelStartCol) && RVTableSelCellHasSelection(main, cell))
        cell->Deselect(nullptr, true);
      cell->State.Exclude(rvstCompletelySelected);
    }
  }
  if (main) main->ResetAniBackground();
}

void TRVTableItemInfo::UpdateCellSelection() { MarkCellsIn(0, 0, 0, -1); }

void TRVTableItemInfo::UpdateCellSelectionIn(Integer OldStartRow, Integer OldStartCol, Integer OldColOffs,
                                             Integer OldRowOffs) {
  Integer top = 0, left = 0, cols = 0, rows = 0;
  Integer oTop, oLeft, oCols, oRows;
  // An old selection that no longer fits the grid: all cells are marked again.
  if (OldStartRow >= 0 && OldStartCol >= 0 &&
      !SelectionRect(OldStartRow, OldStartCol, OldRowOffs, OldColOffs, oTop, oLeft, oCols, oRows)) {
    UpdateCellSelection();
    return;
  }
  const bool hasOld = OldStartRow >= 0 && OldStartCol >= 0;
  Integer nTop, nLeft, nCols, nRows;
  const bool hasNew = SelectionRect(FSelStartRow, FSelStartCol, FSelRowOffs, FSelColOffs, nTop, nLeft, nCols, nRows);
  if (!hasOld && !hasNew) return;
  if (hasOld && hasNew) {
    top = std::min(oTop, nTop);
    left = std::min(oLeft, nLeft);
    rows = std::max(oTop + oRows, nTop + nRows) - top;
    cols = std::max(oLeft + oCols, nLeft + nCols) - left;
  } else if (hasOld) {
    top = oTop, left = oLeft, rows = oRows, cols = oCols;
  } else {
    top = nTop, left = nLeft, rows = nRows, cols = nCols;
  }
  // Widened once along the border rows and columns, so that the merged cells met there are
  // covered whole.
  TRVTableSelBox box{top, left, top + rows, left + cols};
  box.TakeBorder(*FRows);
  MarkCellsIn(box.Top, box.Left, box.Right - box.Left, box.Bottom - box.Top);
}

// ---------------------------------------------------------------------------------------------
// Selecting

void TRVTableItemInfo::Select(Integer StartRow, Integer StartCol, Integer RowOffs, Integer ColOffs) {
  if (!FState.Contains(rvtsInserted)) return;
  DestroyInplace(true);
  TCustomRVFormattedData* main = RVTableSelFormattedMain(*this);
  if (!main || !main->GetOptions().Contains(rvoAllowSelection)) return;
  if (FRows->Empty()) return;
  // Both corners are held to the grid.
  auto clampTo = [](Integer v, Integer n) { return std::clamp<Integer>(v, 0, n - 1); };
  const Integer n = RowCount(), m = ColCount();
  const Integer r1 = clampTo(StartRow, n), c1 = clampTo(StartCol, m);
  const Integer r2 = clampTo(StartRow + RowOffs, n), c2 = clampTo(StartCol + ColOffs, m);
  main->SetPartialSelectedItem(this);
  FState.Include(rvtsSelExists);
  FSelStartRow = r1;
  FSelStartCol = c1;
  FSelRowOffs = r2 - r1;
  FSelColOffs = c2 - c1;
  UpdateCellSelection();
  main->Invalidate();
  main->DoSelect();
}

void TRVTableItemInfo::Deselect() {
  DestroyInplace(true);
  FState.Exclude(rvtsSelExists);
  FSelStartRow = FSelStartCol = -1;
  FSelRowOffs = FSelColOffs = 0;
  FMakingSelection = false;
  UpdateCellSelection();
  TCustomRVFormattedData* main = RVTableSelFormattedMain(*this);
  if (ChosenCellRow >= 0 && ChosenCellCol >= 0) {
    if (main && RVTableSelInGrid(*this, ChosenCellRow, ChosenCellCol)) {
      Integer r, c;
      main->UnassignChosenRVData(FRows->GetMainCell(ChosenCellRow, ChosenCellCol, r, c));
    }
    ChosenCellRow = ChosenCellCol = -1;
  }
  if (main) {
    main->Invalidate();
    main->DoSelect();
  }
}

bool TRVTableItemInfo::StartSelecting(Integer Row, Integer Col, bool FromKeyboard) {
  TCustomRVFormattedData* main = RVTableSelFormattedMain(*this);
  if (!main || !main->GetOptions().Contains(rvoAllowSelection) || FOptions.Contains(rvtoNoCellSelect)) return false;
  if (!RVTableSelInGrid(*this, Row, Col)) return false;
  // The cell editor stays open; what it shows is kept for the cell editor's return.
  Integer editRow, editCol;
  FStoredInplace.Stored = GetEditedCell(editRow, editCol) != nullptr;
  if (FStoredInplace.Stored) {
    FStoredInplace.Row = editRow;
    FStoredInplace.Col = editCol;
    UpdateStoredInplaceSelection();
  }
  const Integer oldRow = FSelStartRow, oldCol = FSelStartCol, oldRowOffs = FSelRowOffs, oldColOffs = FSelColOffs;
  FSelStartRow = Row;
  FSelStartCol = Col;
  FSelRowOffs = FSelColOffs = 0;
  if (FromKeyboard)
    FState.Include(rvtsSelExists);
  else
    FState.Exclude(rvtsSelExists);
  main->SetPartialSelectedItem(this);
  if (!FromKeyboard) main->SetMouseCapture(this, MyLeft, MyTop);
  UpdateCellSelectionIn(oldRow, oldCol, oldColOffs, oldRowOffs);
  FMakingSelection = !FromKeyboard;
  return true;
}

TCustomVazeVedaEdit* TRVTableItemInfo::GetEditedCell(Integer& Row, Integer& Col) {
  // The cell editor works on the chosen cell.
  if (!FInplaceEditor) {
    Row = Col = -1;
    return nullptr;
  }
  Row = ChosenCellRow;
  Col = ChosenCellCol;
  return FInplaceEditor;
}
