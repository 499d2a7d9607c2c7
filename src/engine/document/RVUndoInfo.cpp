/*
 * Answers an undo record's questions about the document that owns it and the items it touched.
 */
#include "RVUndoInfo.h"

TCustomRVData* (*RVUndoListOwnerHook)(TRVUndoList* List) = nullptr;

TCustomRVData* TRVUndoInfo::GetUndoListOwnerRVData() const {
  return FUndoList && RVUndoListOwnerHook ? RVUndoListOwnerHook(FUndoList) : nullptr;
}

void TRVUndoItemNoInfo::GetItemsRange(Integer& StartItem, Integer& EndItem, TCustomRVData* RVData) {
  if (ItemNo < 0) return;
  StartItem = ItemNo;
  // With ItemNo 4 and LastAffectedItemNo still -1, the range is 4 to 4.
  EndItem = LastAffectedItemNo >= 0 ? LastAffectedItemNo : ItemNo;
}
