// One undo step of a table command (a structure change, a resize): opened on construction, group
// mode ended (and a step that took no record dropped) whatever happens inside.
#pragma once

#include <memory>

#include "Classes.h"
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

// The notes and list markers after a table are numbered on from those in its cells. A command
// that takes cells away with theirs renumbers those after the table: collected before the change
// (in the command's step, the cell editor closed), laid out again after it, and their range
// recorded in the step, so that undo and redo, which bring the cells back and take them away
// again, lay them out too.
class TRVTableRenumbering {
 public:
  explicit TRVTableRenumbering(TRVTableItemInfo& Table) {
    if (!Table.FState.Contains(rvtsInserted) || !Table.Rows()) return;
    FData = dynamic_cast<TRVEditRVData*>(Table.Rows()->MainRVData());
    const Integer itemNo = FData && FData->GetUndoList() ? Table.GetMyItemNo() : -1;
    if (itemNo < 0) {
      FData = nullptr;
      return;
    }
    FData->PrepareForUpdateRangeAfterMarkersOrSeq(itemNo, itemNo, true, FFirstItemNo, FLastMarkerIndex,
                                                  FLastSeqIndex, FListNos, FSeqNames);
  }
  // After the change, while the step is open.
  void Update() {
    if (FData && FFirstItemNo >= 0)
      FData->UpdateAfterMarkersOrSeq(FFirstItemNo, FLastMarkerIndex, FLastSeqIndex, FListNos.get(), FSeqNames.get());
  }

 private:
  TRVEditRVData* FData = nullptr;
  Integer FFirstItemNo = -1, FLastMarkerIndex = -1, FLastSeqIndex = -1;
  std::unique_ptr<TRVIntegerList> FListNos;
  std::unique_ptr<TStringList> FSeqNames;
};
