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
  while (UndoList->Count() > 0) {
    auto* step = UndoList->Get(0);
    UndoList->DeleteAsPointer(0);
    target->AddInfos(std::unique_ptr<TRVUndoInfos>(step));
  }
  if (data->ItemCount() > 0) {
    const Integer item = std::clamp<Integer>(CaretItemNo, 0, data->ItemCount() - 1);
    const Integer offs =
        std::clamp<Integer>(CaretOffs, data->GetOffsBeforeItem(item), data->GetOffsAfterItem(item));
    editor->SetSelectionBounds(item, offs, item, offs);
  }
  if (editor->HandleAllocated()) PostMessage(editor->WindowHandle(), IsRedo ? WM_RVCELLREDO : WM_RVCELLUNDO, 0, 0);
}
