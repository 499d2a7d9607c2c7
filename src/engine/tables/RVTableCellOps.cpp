// Operations on many cells at once: emptying the selected cells, and a paragraph or text
// operation applied to the content of every (selected) cell through a hidden editor, whose undo
// steps are gathered into one record of the outer editor's step. Also which cell holds a
// control.
#include <memory>

#include "RVEdit.h"
#include "RVERVData.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "RVTableUndoStep.h"
#include "RVTableTemporalEditor.h"
#include "RVTableUndo.h"

namespace {

// Whether an item of a cell may not be deleted.
bool RVTableCellItemDeleteProtected(TCustomRVData* Data, Integer ItemNo) {
  TCustomRVItemInfo* item = Data->GetItem(ItemNo);
  // A negative style number marks an item that is not text: its protection is an integer property
  // of the item itself, and an item that does not report the property counts as unprotected. Text
  // takes its protection from its text style.
  if (item->StyleNo < 0) {
    Integer protect = 0;
    return item->GetExtraIntProperty(rvepDeleteProtect, protect) && protect != 0;
  }
  TRVStyle* style = Data->GetRVStyle();
  // Text without a style sheet, or with a style number past the end of the sheet, counts as
  // unprotected.
  return style && item->StyleNo < style->TextStyles()->Count() &&
         style->TextStyles()->GetItem(item->StyleNo)->Protection().Contains(rvprDeleteProtect);
}

// The undo kind of an operation applied to cells.
TRVUndoType RVTableCellOpUndoType(Integer ConvType) {
  switch (ConvType) {
    case rvscTextStyle:
    case rvscTextStyleConversion: return rvutStyleNo;
    case rvscParaStyle:
    case rvscParaStyleConversion: return rvutPara;
    default: return rvutStyleTemplate;
  }
}

// Runs the operation on whatever is selected in Editor, so ApplyToCells selects the whole cell
// content first. A ConvType outside the list does nothing.
void RVTableRunCellOp(TCustomVazeVedaEdit* Editor, Integer ConvType, Integer UserData) {
  switch (ConvType) {
    case rvscParaStyle: Editor->ApplyParaStyle(UserData); break;
    case rvscTextStyle: Editor->ApplyTextStyle(UserData); break;
    case rvscParaStyleConversion: Editor->ApplyParaStyleConversion(UserData, true); break;
    case rvscTextStyleConversion: Editor->ApplyStyleConversion(UserData, true); break;
    case rvscParaStyleTemplateReset: Editor->ApplyParaStyleTemplate(UserData, true, true); break;
    case rvscParaStyleTemplateNoReset: Editor->ApplyParaStyleTemplate(UserData, false, true); break;
    case rvscTextStyleTemplateReset: Editor->ApplyTextStyleTemplate(UserData, true, true); break;
    case rvscTextStyleTemplateNoReset: Editor->ApplyTextStyleTemplate(UserData, false, true); break;
    default: break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Emptying the selected cells

bool TRVTableItemInfo::CanDeletePartiallySelected() {
  if (!FOptions.Contains(rvtoEditing)) return false;
  Integer top, left, cols, rows;
  // Without a selection of cells, or outside an editor, no item can object, so the answer is true
  // before any cell is looked at.
  if (!GetNormalizedSelectionBounds(false, top, left, cols, rows) || !IsInEditor()) return true;
  for (Integer r = 0; r < RowCount(); ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < row->Count(); ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell || !IsCellSelected(r, c)) continue;
      TCustomRVData* data = cell->GetRVData();
      // One protected item in one selected cell refuses the deletion for the whole selection.
      for (Integer i = 0; i < data->ItemCount(); ++i)
        if (RVTableCellItemDeleteProtected(data, i)) return false;
    }
  }
  return true;
}

void TRVTableItemInfo::DeletePartiallySelected() {
  Integer top, left, cols, rows;
  if (!GetNormalizedSelectionBounds(false, top, left, cols, rows) || !CanChange()) return;
  // The two lists run in parallel: entry i of both names one cell. Selected cells (1,0) and (1,2)
  // give rows 1, 1 and columns 0, 2.
  TRVIntegerList rowList, colList;
  for (Integer r = 0; r < RowCount(); ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < row->Count(); ++c)
      if (row->Get(c) && IsCellSelected(r, c) && CanEditCell(r, c, true)) {
        rowList.Add(r);
        colList.Add(c);
      }
  }
  // Leaving before BeginModify keeps a selection without editable cells from opening an undo step
  // or reporting a change.
  if (rowList.Count() == 0) return;
  const Integer modifyData = BeginModify();
  try {
    TRVTableUndoStep undoStep(*this, rvutDelete);
    // The undo record has to exist before the cells are cleared, because ClearCells receives both
    // the list made here and the record. Without a list the record stays null.
    TRVList* cells = FRows->AddUndoCellsClear(GetUndoItemNo(), rowList, colList);
    TRVUndoInfo* record = nullptr;
    if (cells) {
      auto* data = static_cast<TRVEditRVData*>(FRows->MainRVData());
      TRVUndoInfos* step = data->GetUndoList()->Newest();
      // The record just added is the last one of the newest step, so it is fetched before anything
      // else can add to that step.
      record = step->Get(step->Count() - 1);
    }
    FRows->ClearCells(cells, rowList, colList, record);
    Changed();
  } catch (...) {
    // BeginModify must be matched on the failing path too, with the value it returned.
    EndModify(modifyData);
    throw;
  }
  EndModify(modifyData);
  ResetLiveSpelling();
  EditorChange();
}

// ---------------------------------------------------------------------------------------------
// Applying an operation to cells

void TRVTableItemInfo::ApplyToCells(Integer ConvType, Integer UserData, bool SelectedOnly) {
  if (!FOptions.Contains(rvtoEditing)) return;
  Integer top, left, cols, rows;
  // The bounds only tell whether cells are selected; the loop below asks IsCellSelected for each
  // cell. With SelectedOnly false the method opens no modification and no undo group of its own,
  // and does not call EditorChange.
  if (SelectedOnly && (!GetNormalizedSelectionBounds(false, top, left, cols, rows) || !CanChange())) return;
  TCustomVazeVedaEdit* outer = RVTableOuterEditor(FRows->MainRVData());
  // Without an editor above the table there is nothing to run the operation in.
  if (!outer) return;
  // Null for a table that is not inserted or whose main document is not an editor's. The operation
  // still runs then, but no undo record is made.
  auto* mainData =
      FState.Contains(rvtsInserted) ? dynamic_cast<TRVEditRVData*>(FRows->MainRVData()) : nullptr;
  Integer modifyData = 0;
  if (SelectedOnly) {
    modifyData = BeginModify();
    BeginUndoGroup(RVTableCellOpUndoType(ConvType));
  }
  std::unique_ptr<TRVTableTemporalEditor> hidden;
  try {
    hidden = RVTableCreateTemporalEditor(outer);
    TRVUndoMultiCellsModify* record = mainData ? AddMultiCellsUndoInfo(mainData, GetMyItemNo()) : nullptr;
    // The hidden editor stands in for the outer one, so a conversion needs the outer editor's
    // current conversion value and the handler that belongs to its kind.
    hidden->FCurStyleConversion = outer->FCurStyleConversion;
    if (ConvType == rvscParaStyleConversion) hidden->FOnParaStyleConversion = outer->FOnParaStyleConversion;
    if (ConvType == rvscTextStyleConversion) hidden->FOnStyleConversion = outer->FOnStyleConversion;
    auto* hiddenData = static_cast<TRVTableTemporalEditorData*>(hidden->RVData);
    for (Integer r = 0; r < RowCount(); ++r) {
      TRVTableRow* row = FRows->Get(r);
      for (Integer c = 0; c < row->Count(); ++c) {
        TRVTableCellData* cell = row->Get(c);
        // A null entry is a slot covered by a merged cell; that cell is handled once, at its own
        // slot.
        if (!cell || (SelectedOnly && !IsCellSelected(r, c)) || !CanEditCell(r, c, true)) continue;
        // One hidden editor serves all the cells, so what the previous cell left in it goes first.
        hidden->Clear();
        RVTableTemporalTakeCell(*hiddenData, cell);
        // The content goes back into its cell whatever the operation does.
        try {
          hidden->Format();
          hidden->SelectAll();
          // The flag is set after Format and SelectAll and covers just the operation; both ways
          // out of the operation take it off again.
          hiddenData->State.Include(rvstSkipFormatting);
          try {
            RVTableRunCellOp(hidden.get(), ConvType, UserData);
          } catch (...) {
            hiddenData->State.Exclude(rvstSkipFormatting);
            throw;
          }
          hiddenData->State.Exclude(rvstSkipFormatting);
          TRVUndoList* steps = hiddenData->UndoList.get();
          // A step that the operation opened and left empty (nothing changed) is not kept.
          if (steps)
            for (Integer i = steps->Count() - 1; i >= 0; --i)
              if (steps->Get(i)->IsEmpty()) steps->Delete(i);
          if (record && steps && steps->Count() > 0) {
            record->RowList.Add(r);
            record->ColList.Add(c);
            // CountList tells which steps of the shared undo list belong to which cell: two steps
            // from the first cell and one from the second give counts 2 and 1 over three gathered
            // steps. The count is read before the steps are moved out of the hidden editor's list.
            record->CountList.Add(steps->Count());
            RVTableMoveUndoSteps(*steps, *record->UndoList);
          }
          Changed();
        } catch (...) {
          RVTableTemporalGiveBackCell(*hiddenData, cell);
          throw;
        }
        RVTableTemporalGiveBackCell(*hiddenData, cell);
      }
    }
    // A record that no cell filled leaves the step (an operation that changed nothing adds no
    // step).
    if (record && record->RowList.Count() == 0)
      if (TRVUndoInfos* step = mainData->GetUndoList() ? mainData->GetUndoList()->Newest() : nullptr;
          step && step->Count() > 0 && step->Get(step->Count() - 1) == record)
        step->Delete(step->Count() - 1);
    // The two operations on paragraph styles alone keep the live spelling results; those on text
    // styles and style templates reset them.
    if (ConvType != rvscParaStyle && ConvType != rvscParaStyleConversion) ResetLiveSpelling();
  } catch (...) {
    // The hidden editor goes before the modification and the undo group are closed, on this path
    // as on the normal one.
    hidden.reset();
    if (SelectedOnly) {
      if (FState.Contains(rvtsModified)) EndModify(modifyData);
      EndUndoGroup();
    }
    throw;
  }
  hidden.reset();
  if (SelectedOnly) {
    // EndModify is called only while the table is still marked as modified, but the undo group was
    // opened unconditionally for SelectedOnly and so is always closed.
    if (FState.Contains(rvtsModified)) EndModify(modifyData);
    EndUndoGroup();
    // If no cell changed, the record was taken out above and the group may be empty; an empty step
    // is dropped from the undo list.
    if (mainData && mainData->UndoList) mainData->UndoList->PopIfEmpty();
    EditorChange();
  }
}

// ---------------------------------------------------------------------------------------------
// Controls in cells

bool TRVTableItemInfo::OwnsControl(TControl* AControl) const {
  Integer row, col, itemNo;
  return GetCellWhichOwnsControl(AControl, row, col, itemNo) != nullptr;
}

// Searches row by row and returns the first cell with an item that owns the control; the three
// indexes stay -1 when none does. A table nested in a cell answers through its own OwnsControl, so
// the result is then the outer cell and the nested table's item number in it.
TRVTableCellData* TRVTableItemInfo::GetCellWhichOwnsControl(TControl* AControl, Integer& ARow, Integer& ACol,
                                                            Integer& AItemNo) const {
  ARow = ACol = AItemNo = -1;
  if (!AControl) return nullptr;
  for (Integer r = 0; r < RowCount(); ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < row->Count(); ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell) continue;
      TCustomRVData* data = cell->GetRVData();
      for (Integer i = 0; i < data->ItemCount(); ++i)
        if (data->GetItem(i)->OwnsControl(AControl)) {
          ARow = r;
          ACol = c;
          AItemNo = i;
          return cell;
        }
    }
  }
  return nullptr;
}
