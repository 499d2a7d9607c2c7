/*
 * Replays an undo or redo step that belongs to one table cell, through that cell's inplace editor.
 * Undo opens the editor on the recorded cell if needed, appends the recorded steps to the editor's
 * undo or redo list and puts the caret back. Normally the replay is then left to a message posted
 * to the editor. Inside a whole-cell replay it runs at once, and what it recorded is packed into
 * an opposite record for the outer document's step.
 */
#include "RVTable.h"
#include "RVTableInplaceEdit.h"
#include "RVTableUndo.h"
#include <algorithm>

#include "SysUtils.h"
#include "WinUser.h"

void TRVUndoCellModify::Undo(TCustomRVData* RVData) {
  auto* table = RVData && ItemNo >= 0 && ItemNo < RVData->ItemCount()
                    ? dynamic_cast<TRVTableItemInfo*>(RVData->GetItem(ItemNo))
                    : nullptr;
  if (!table) throw EInvalidCast(u"Invalid class typecast");
  Integer row = -1, col = -1;
  if (!table->GetEditedCell(row, col) || row != Row || col != Col) table->EditCellEx(Row, Col, true);
  auto* editor = dynamic_cast<TRVTableInplaceEdit*>(table->GetEditedCell(row, col));
  if (!editor || row != Row || col != Col || !UndoList) return;
  TRVEditRVData* data = editor->InplaceData();
  TRVUndoList* target = IsRedo ? data->RedoList.get() : data->UndoList.get();
  // Steps already in the list lie below this count, so the replay loop stops before it reaches
  // them.
  const Integer kept = target->Count();
  while (UndoList->Count() > 0) {
    auto* step = UndoList->Get(0);
    UndoList->DeleteAsPointer(0);
    target->AddInfos(std::unique_ptr<TRVUndoInfos>(step));
  }
  if (data->ItemCount() > 0) {
    // The recorded caret may not fit the present content: item 5 in a document of 3 items becomes
    // item 2.
    const Integer item = std::clamp<Integer>(CaretItemNo, 0, data->ItemCount() - 1);
    const Integer offs =
        std::clamp<Integer>(CaretOffs, data->GetOffsBeforeItem(item), data->GetOffsAfterItem(item));
    editor->SetSelectionBounds(item, offs, item, offs);
  }
  if (!ReplaysWhole && !TRVWholeCellReplayScope::Inside()) {
    if (editor->HandleAllocated()) PostMessage(editor->WindowHandle(), IsRedo ? WM_RVCELLREDO : WM_RVCELLUNDO, 0, 0);
    return;
  }
  TRVWholeCellReplayScope whole;
  TRVUndoList* opposite = IsRedo ? data->UndoList.get() : data->RedoList.get();
  const Integer oppositeKept = opposite->Count();
  // A typing step gives back one character a replay, and stays until it has none.
  while (target->Count() > kept && editor->ReplayOwnStep(IsRedo)) {
  }
  auto* outer = dynamic_cast<TRVEditRVData*>(RVData);
  TRVUndoList* dest = outer ? outer->GetUndoList() : nullptr;
  if (!dest || dest->Count() == 0 || opposite->Count() == oppositeKept) return;
  // What the replays recorded goes into the outer step being built, as one record that replays
  // whole in its turn.
  auto record = std::make_unique<TRVUndoCellModify>();
  record->Row = Row;
  record->Col = Col;
  record->CaretItemNo = data->GetCurItemNo();
  record->CaretOffs = data->GetOffsetInCurItem();
  record->ItemNo = ItemNo;
  record->IsRedo = !IsRedo;
  record->ReplaysWhole = true;
  if (IsRedo)
    record->UndoList = std::make_unique<TRVUndoList>(opposite->FRVData);
  else
    record->UndoList = std::make_unique<TRVRedoList>(opposite->FRVData);
  // The index stays fixed because each removal moves the next step into its place, which keeps the
  // recorded order.
  while (opposite->Count() > oppositeKept) {
    auto* step = opposite->Get(oppositeKept);
    opposite->DeleteAsPointer(oppositeKept);
    record->UndoList->AddInfos(std::unique_ptr<TRVUndoInfos>(step));
  }
  dest->AddInfo(std::move(record));
}
