// The hidden editor through which the table applies an editing operation to many cells: an
// invisible child of the outer editor, whose document answers as a document inside the outer
// editor's and whose undo lists belong to the outer editor's absolute root. Each cell's items are
// drained into it, the operation runs, its undo steps go into the table's record and the items
// are drained back.
#pragma once

#include <memory>

#include "RVEdit.h"

class TRVTableCellData;

class TRVTableTemporalEditorData : public TRVEditRVData {
  RV_DECLARE_CLASS(TRVTableTemporalEditorData)
 public:
  explicit TRVTableTemporalEditorData(TRVScroller* AVazeVeda) : TRVEditRVData(AVazeVeda) {}
  // While it holds a cell's items the document stands in for that cell: its place among the
  // documents is the cell's, so that the list markers and notes it holds keep their places, and
  // their numbers, among the document's (a marker looks for the one before it through the cells
  // before its own). Set while the items are there (RVTableTemporalTakeCell).
  TRVTableCellData* Cell = nullptr;
  TCustomRVData* GetSourceRVData() override;
  void GetParentInfo(Integer& ParentItemNo, std::unique_ptr<TRVStoreSubRVData>& Location) override;
  // The cell's parent and root; without a cell, the parent editor's document and its absolute
  // root; without a parent, no parent and itself as the root.
  TCustomRVData* GetAbsoluteParentData() override;
  TCustomRVData* GetAbsoluteRootData() override;
  // Standing in for a cell, it numbers its markers, sequences and fields in the document's lists
  // as the cell does, not in lists of its own (a control's document is a root with its lists).
  TRVSeqList* GetSeqList(bool AllowCreate) override;
  TRVMarkerList* GetMarkers(bool AllowCreate) override;
  TList* GetPrintFieldList(bool AllowCreate) override;
  void DestroySeqList() override;
  void DestroyMarkers() override;
  void DestroyPrintFieldList() override;
  IRVVudizOderEzuvInterface* GetVudizOderEzuvInterface() override { return nullptr; }
};

// A cell's items moved into the hidden editor's document, which then stands in for the cell, and
// back into the cell (the document stands in for no cell afterwards, however the move ends).
void RVTableTemporalTakeCell(TRVTableTemporalEditorData& Data, TRVTableCellData* Cell);
void RVTableTemporalGiveBackCell(TRVTableTemporalEditorData& Data, TRVTableCellData* Cell);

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
