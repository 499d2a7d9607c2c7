// Where the table hands the caret, the keyboard focus and the hyperlink numbers to its cells: the
// caret entering from the text around the table, Tab focus walking the cells' focusable items,
// hyperlinks numbered through the cells in reading order, and Shift+arrows moving the far corner
// of a cell selection.
#include <algorithm>

#include "CRVFData.h"
#include "RVERVData.h"
#include "RVEdit.h"
#include "RVTable.h"
#include "Messages.h"

namespace {

TCustomRVFormattedData* RVTableFocusFormattedMain(const TRVTableItemInfo& Table) {
  return dynamic_cast<TCustomRVFormattedData*>(Table.Rows()->MainRVData());
}

bool RVTableFocusInGrid(const TRVTableItemInfo& Table, Integer Row, Integer Col) {
  return Row >= 0 && Col >= 0 && Row < Table.RowCount() && Col < Table.ColCount();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The caret entering the table

bool TRVTableItemInfo::EnterItem(Integer From, Integer Coord) {
  if (RowCount() == 0 || ColCount() == 0 || !FOptions.Contains(rvtoEditing)) return false;
  const Integer lastRow = RowCount() - 1, lastCol = ColCount() - 1;
  Integer row = 0, col = 0;
  bool atStart = true, atEnd = false;
  switch (From) {
    case rvedLeft: break;
    case rvedRight:
      FRows->GetMainCell(lastRow, lastCol, row, col);
      atStart = false;
      atEnd = true;
      break;
    case rvedTop:
    case rvedBottom: {
      const Integer c = GetColAtX(Coord);
      if (c < 0) return false;
      FRows->GetMainCell(From == rvedTop ? 0 : lastRow, c, row, col);
      atStart = From == rvedTop;
      atEnd = true;
      break;
    }
    default: return false;
  }
  CreateInplace(-1, row, col, false, atStart, atEnd, false, false);
  // The caret entered only when the editor now edits that cell (the cell may refuse editing).
  Integer editRow, editCol;
  TCustomVazeVedaEdit* editor = GetEditedCell(editRow, editCol);
  if (!editor || editRow != row || editCol != col) return false;
  if (From == rvedTop || From == rvedBottom) {
    // The caret goes to the line at the top or bottom, at the x the caret had above or below.
    auto* data = dynamic_cast<TCustomRVFormattedData*>(editor->RVData);
    if (data) {
      const Integer x = Coord - Fmt->ColStarts[col];
      const Integer y = From == rvedTop ? 0 : (data->IsVerticalText() ? data->DocumentWidth : data->DocumentHeight);
      Integer no = -1, offs = 0;
      data->FindDrawItemForSel(x, y, no, offs, false, false, false, true);
      if (no >= 0) {
        Integer itemNo, itemOffs;
        data->DrawItem2Item(no, offs, itemNo, itemOffs);
        data->SetSelectionBounds(itemNo, itemOffs, itemNo, itemOffs);
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Hyperlink numbers

void TRVTableItemInfo::BuildJumps(Integer& StartJumpNo) {
  TCustomRVData* main = FRows->MainRVData();
  const Integer mainFirst = main ? main->FirstJumpNo() : 0;
  Integer editRow, editCol;
  TCustomVazeVedaEdit* editor = GetEditedCell(editRow, editCol);
  for (Integer r = 0; r < RowCount(); ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < row->Count(); ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell) continue;
      cell->SetFirstJumpNo(mainFirst);
      auto* editData = editor && r == editRow && c == editCol ? dynamic_cast<TRVEditRVData*>(editor->RVData) : nullptr;
      if (editData) {
        // The edited cell's items live in the editor, whose numbers are seen from the main
        // document's. The editing document's own numbering is called: the cell editor's
        // document answers its virtual one by numbering the whole outer document.
        editor->SetFirstJumpNo(StartJumpNo + mainFirst);
        const Integer count = editData->TRVEditRVData::BuildJumpsInfo(true);
        StartJumpNo = editor->FirstJumpNo() + count - mainFirst;
      } else {
        cell->BuildJumps(StartJumpNo);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Keyboard focus

void TRVTableItemInfo::ValidateFocusedCell() {
  if (!RVTableFocusInGrid(*this, FocusedCellRow, FocusedCellCol)) {
    FocusedCellRow = FocusedCellCol = -1;
    return;
  }
  // A merge may have covered the focused slot: its cell holds the focus now.
  FRows->GetMainCell(FocusedCellRow, FocusedCellCol, FocusedCellRow, FocusedCellCol);
}

bool TRVTableItemInfo::MoveFocus(bool GoForward, TCustomRVData*& TopLevelRVData, Integer& TopLevelItemNo) {
  ValidateFocusedCell();
  if (RowCount() == 0 || ColCount() == 0) return false;
  if (FocusedCellRow < 0) {
    if (GoForward) {
      FocusedCellRow = FocusedCellCol = 0;
    } else {
      FRows->GetMainCell(RowCount() - 1, ColCount() - 1, FocusedCellRow, FocusedCellCol);
    }
  }
  // Every round moves on to a cell further in reading order (rows are never added), so the walk
  // ends at the table's end at the latest.
  for (;;) {
    TRVTableCellData* cell = GetCells(FocusedCellRow, FocusedCellCol);
    const Integer next = cell->GetNextFocusedItem(cell->PointerState().FocusedItemNo, GoForward, TopLevelRVData, TopLevelItemNo);
    cell->SetFocusedItemNo(next);
    if (next != -1) return true;
    Integer r, c;
    if (!GetCellTo(FocusedCellRow, FocusedCellCol, GoForward ? rvcdNext : rvcdPrev, r, c, true, false)) {
      FocusedCellRow = FocusedCellCol = -1;
      return false;
    }
    FocusedCellRow = r;
    FocusedCellCol = c;
  }
}

void TRVTableItemInfo::ClearFocus() {
  ValidateFocusedCell();
  if (FocusedCellRow < 0) return;
  TRVTableCellData* cell = GetCells(FocusedCellRow, FocusedCellCol);
  cell->ClearFocus();
  // The cell keeps no focused item: the next Tab into it starts from its first one.
  cell->SetFocusedItemNo(-1);
  FocusedCellRow = FocusedCellCol = -1;
}

bool TRVTableItemInfo::AdjustFocusToControl(TControl* Control, TCustomRVData*& TopLevelRVData,
                                            Integer& TopLevelItemNo) {
  Integer row, col, itemNo;
  TRVTableCellData* cell = GetCellWhichOwnsControl(Control, row, col, itemNo);
  if (!cell) return false;
  FocusedCellRow = row;
  FocusedCellCol = col;
  cell->SetFocusedItemNo(itemNo);
  TCustomRVItemInfo* item = cell->GetRVData()->GetItem(itemNo);
  item->AdjustFocusToControl(Control, TopLevelRVData, TopLevelItemNo);
  if (item->GetBoolValue(rvbpImmediateControlOwner)) {
    TopLevelItemNo = itemNo;
    TopLevelRVData = cell;
  }
  return true;
}

void TRVTableItemInfo::AdjustFocusToCell(Integer Row, Integer Col, TCustomRVData* TopLevelRVData,
                                         Integer TopLevelItemNo) {
  FocusedCellRow = Row;
  FocusedCellCol = Col;
  if (TCustomRVFormattedData* main = RVTableFocusFormattedMain(*this))
    main->AdjustFocus(GetMyItemNo(), TopLevelRVData, TopLevelItemNo);
}

// ---------------------------------------------------------------------------------------------
// Shift+arrows on a cell selection

void TRVTableItemInfo::KeyDown(Word Key, TShiftState Shift) {
  TCustomRVData* main = FRows->MainRVData();
  if (!FState.Contains(rvtsSelExists) || !main || !main->GetOptions().Contains(rvoAllowSelection) ||
      FOptions.Contains(rvtoNoCellSelect))
    return;
  // An undo may have taken rows or columns from under the selection: reading its corner would
  // run past a row, so it goes and the key with it.
  RepairSelection();
  if (!FState.Contains(rvtsSelExists)) return;
  const Integer oldRowOffs = FSelRowOffs, oldColOffs = FSelColOffs;
  const Integer cornerRow = FSelStartRow + FSelRowOffs, cornerCol = FSelStartCol + FSelColOffs;
  switch (Key) {
    case VK_LEFT:
      if (cornerCol <= 0) return;
      --FSelColOffs;
      break;
    case VK_UP:
      if (cornerRow <= 0) return;
      --FSelRowOffs;
      break;
    case VK_RIGHT:
      if (cornerCol >= ColCount() - 1) return;
      ++FSelColOffs;
      break;
    case VK_DOWN:
      if (cornerRow >= RowCount() - 1) return;
      ++FSelRowOffs;
      break;
    default: break;
  }
  if (FSelRowOffs != 0 || FSelColOffs != 0)
    FState.Include(rvtsSelExists);
  else if (FStoredInplace.Stored)
    FState.Exclude(rvtsSelExists);
  UpdateCellSelectionIn(FSelStartRow, FSelStartCol, oldColOffs, oldRowOffs);
  if (auto* formatted = RVTableFocusFormattedMain(*this)) formatted->Invalidate();
  if (!FState.Contains(rvtsSelExists)) {
    // Back on the anchor: the cell editor that the selection closed comes back.
    RestoreInplace();
    FStoredInplace.Stored = false;
  }
}
