// One undo step of a table command (a structure change, a resize): opened on construction, group
// mode ended (and a step that took no record dropped) whatever happens inside.
#pragma once

#include "Classes.h"
#include "RVERVData.h"
#include "RVSeqItem.h"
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
// that takes cells away with theirs, or moves a cell's items before those of another (a merge puts
// a lower cell's content above the cells on its left: a restart or a list's parent moved ahead
// renumbers every line after it), renumbers lines after the table. Those to which the recount
// gave another text are laid out again after the change (in the command's step, the cell editor
// closed), down to the last of them, and their range recorded in the step, so that undo and redo,
// which move the items back and again, lay them out too.
class TRVTableRenumbering {
 public:
  explicit TRVTableRenumbering(TRVTableItemInfo& Table) {
    if (!Table.FState.Contains(rvtsInserted) || !Table.Rows()) return;
    FData = dynamic_cast<TRVEditRVData*>(Table.Rows()->MainRVData());
    FItemNo = FData ? Table.GetMyItemNo() : -1;
    FStamp = RVNextNumbersStamp();
  }
  // After the change, while the step is open.
  void Update() {
    if (FData && FItemNo >= 0) FData->UpdateAfterRenumbering(FItemNo, FStamp);
  }

 private:
  TRVEditRVData* FData = nullptr;
  Integer FItemNo = -1;
  Int64 FStamp = 0;
};
