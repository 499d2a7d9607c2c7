// One undo step of a table command (a structure change, a resize): opened on construction, group
// mode ended (and a step that took no record dropped) whatever happens inside.
#pragma once

#include "RVERVData.h"
#include "RVTable.h"
#include "RVUndo.h"

class TRVTableUndoStep {
 public:
  TRVTableUndoStep(TRVTableItemInfo& Table, TRVUndoType UndoType) : FTable(Table) { FTable.BeginUndoGroup(UndoType); }
  ~TRVTableUndoStep() {
    try {
      FTable.EndUndoGroup();
      if (FTable.FState.Contains(rvtsInserted))
        if (auto* data = dynamic_cast<TRVEditRVData*>(FTable.Rows()->MainRVData()))
          if (data->UndoList) data->UndoList->PopIfEmpty();
    } catch (...) {
    }
  }
  TRVTableUndoStep(const TRVTableUndoStep&) = delete;
  TRVTableUndoStep& operator=(const TRVTableUndoStep&) = delete;

 private:
  TRVTableItemInfo& FTable;
};
