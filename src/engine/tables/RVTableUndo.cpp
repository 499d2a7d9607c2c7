#include "RVTableUndo.h"

#include <utility>

#include "RVERVData.h"

// The records replay through the grid's inverse primitives; their replay belongs to the table
// undo records, which fill Undo in. Until then a record only holds what its operation removed.
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoInsertTableRows, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoInsertTableCell, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoSpreadOverEmptyCells, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoSpan, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoFreeEmptyCell, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoChangeEmptyCellStyles, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoInsertEmptyCell, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoCellSpitHorz, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoCellSpitVert, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoDeleteRows, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TCustomRVUndoWithCells, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoDeleteCols, TCustomRVUndoWithCells)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoCellsClear, TCustomRVUndoWithCells)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoMergeItem, TObject)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoMerge, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoUnmerge, TRVUndoModifyItemProps)

TRVUndoMerge::~TRVUndoMerge() {
  // The merge items do not own their cells: the record does.
  for (Integer i = 0; i < MergedItemsList.Count(); ++i)
    if (TRVUndoMergeItem* item = Item(i)) delete std::exchange(item->Cell, nullptr);
}

void TRVUndoMultiCellsModify::Undo(TCustomRVData* RVData) {
  if (UndoList) UndoList->Clear();
}

TRVUndoMultiCellsModify* AddMultiCellsUndoInfo(TRVEditRVData* RVData, Integer ItemNo) {
  TRVUndoList* list = RVData ? RVData->GetUndoList() : nullptr;
  if (!list) return nullptr;
  auto info = std::make_unique<TRVUndoMultiCellsModify>();
  info->ItemNo = ItemNo;
  info->UndoList =
      std::make_unique<TRVUndoList>(dynamic_cast<TCustomRVFormattedData*>(RVData->GetAbsoluteRootData()));
  info->UndoList->SetLimit(-1);
  TRVUndoMultiCellsModify* result = info.get();
  list->AddInfo(std::move(info));
  return result;
}
