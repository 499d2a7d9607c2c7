// The editing seam that document items use: undo records (the editor's undo list owns and runs
// them), and what an item asks of the editing document that holds it. The editor's document data
// implements IRVEditingData; a document that is not edited does not, and items then change it
// without recording anything.
#pragma once

#include <memory>

#include "System.h"

class TCustomRVData;

class TRVUndoInfo : public TObject {
 public:
  // Whether undoing needs the document formatted again, and repaginated.
  virtual bool RequiresFormat() { return true; }
  virtual bool RequiresRepagination(TCustomRVData* RVData) { return false; }
  // Restores what the record saved, in RVData (the document whose undo list holds the record).
  virtual void Undo(TCustomRVData* RVData) = 0;
};

// A record that refers to an item of its document by index.
class TRVUndoItemNoInfo : public TRVUndoInfo {
 public:
  Integer ItemNo = -1;
};

class IRVEditingData {
 public:
  virtual ~IRVEditingData() = default;
  // True when the editor keeps undo records (it has an undo list).
  virtual bool HasUndoList() = 0;
  // Appends a record of an item modification to the undo list, which then owns it.
  virtual void AddModifyItemUndo(std::unique_ptr<TRVUndoItemNoInfo> Info) = 0;
  // Opens the undo step of an item modification (later records join it).
  virtual void BeginModifyItemUndoSequence() = 0;
  // The document was modified (the change event and the modified flag).
  virtual void Change() = 0;
};

// The editing side of a document; nullptr for a document that is not edited.
inline IRVEditingData* RVGetEditingData(TObject* RVData) { return dynamic_cast<IRVEditingData*>(RVData); }
