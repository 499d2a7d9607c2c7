// The hidden editor through which the table applies an editing operation to many cells: an
// invisible child of the outer editor, whose document answers as a document inside the outer
// editor's and whose undo lists belong to the outer editor's absolute root. Each cell's items are
// drained into it, the operation runs, its undo steps go into the table's record and the items
// are drained back.
#pragma once

#include <memory>

#include "RVEdit.h"

class TRVTableTemporalEditorData : public TRVEditRVData {
  RV_DECLARE_CLASS(TRVTableTemporalEditorData)
 public:
  explicit TRVTableTemporalEditorData(TRVScroller* AVazeVeda) : TRVEditRVData(AVazeVeda) {}
  // The parent editor's document and its absolute root; without a parent, no parent and itself
  // as the root.
  TCustomRVData* GetAbsoluteParentData() override;
  TCustomRVData* GetAbsoluteRootData() override;
  IRVVudizOderEzuvInterface* GetVudizOderEzuvInterface() override { return nullptr; }
};

class TRVTableTemporalEditor : public TCustomVazeVedaEdit {
  RV_DECLARE_CLASS(TRVTableTemporalEditor)
 public:
  // No owner, invisible, a child of AParent (the outer editor); live spelling starts only when
  // asked.
  explicit TRVTableTemporalEditor(TWinControl* AParent);
  TClass GetDataClass() override { return TRVTableTemporalEditorData::StaticClass(); }
  // No spelling worker.
  TRVWordEnumThread* GetRootWordEnumThread() override { return nullptr; }
};

// The editor whose document holds the table (the absolute root's control); nil outside an editor.
TCustomVazeVedaEdit* RVTableOuterEditor(TCustomRVData* Main);

// The hidden editor with the outer editor's settings; it records undo when the outer one does.
std::unique_ptr<TRVTableTemporalEditor> RVTableCreateTemporalEditor(TCustomVazeVedaEdit* Outer);
