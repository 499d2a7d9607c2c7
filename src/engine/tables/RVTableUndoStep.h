// One undo step of a table command (a structure change, a resize): opened on construction; at
// its end the lines after the table that the command renumbered are laid out, and group mode
// ended (a step that took no record dropped) whatever happens inside.
#pragma once

#include <exception>

#include "Classes.h"
#include "RVERVData.h"
#include "RVSeqItem.h"
#include "RVTable.h"
#include "RVUndo.h"

// The notes and list markers after a table are numbered on from those in its cells. A command
// that takes cells away with theirs, or moves a cell's items before those of another (a merge puts
// a lower cell's content above the cells on its left: a restart or a list's parent moved ahead
// renumbers every line after it), renumbers lines after the table. The step takes the numbers'
// stamp before the command changes anything; when the command has ended as it should, the lines
// to which the recount gave another text are laid out again (in the command's step, the cell
// editor closed), down to the last of them, and their range recorded in the step, so that undo
// and redo, which move the items back and again, lay them out too. A command that renumbers
// nothing finds nothing to lay out.
class TRVTableUndoStep {
 public:
  TRVTableUndoStep(TRVTableItemInfo& Table, TRVUndoType UndoType) : FTable(Table) {
    if (Table.FState.Contains(rvtsInserted) && Table.Rows()) {
      FData = dynamic_cast<TRVEditRVData*>(Table.Rows()->MainRVData());
      FItemNo = FData ? Table.GetMyItemNo() : -1;
      FStamp = RVNextNumbersStamp();
    }
    FTable.BeginUndoGroup(UndoType);
  }
  // A failure to lay out the renumbered lines goes on to the command's caller once the step is
  // closed; a command that failed keeps its own error.
  ~TRVTableUndoStep() noexcept(false) {
    std::exception_ptr error;
    if (std::uncaught_exceptions() == FUncaught && FData && FItemNo >= 0) {
      try {
        FData->UpdateAfterRenumbering(FItemNo, FStamp);
      } catch (...) {
        error = std::current_exception();
      }
    }
    try {
      FTable.EndUndoGroup();
      if (FTable.FState.Contains(rvtsInserted))
        if (auto* data = dynamic_cast<TRVEditRVData*>(FTable.Rows()->MainRVData()))
          if (data->UndoList) data->UndoList->PopIfEmpty();
    } catch (...) {
    }
    if (error) std::rethrow_exception(error);
  }
  TRVTableUndoStep(const TRVTableUndoStep&) = delete;
  TRVTableUndoStep& operator=(const TRVTableUndoStep&) = delete;

 private:
  TRVTableItemInfo& FTable;
  const int FUncaught = std::uncaught_exceptions();
  TRVEditRVData* FData = nullptr;
  Integer FItemNo = -1;
  Int64 FStamp = 0;
};
