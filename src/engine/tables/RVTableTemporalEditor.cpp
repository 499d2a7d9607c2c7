/*
 * Lets one invisible editor borrow the content of table cells in turn. The pointer Cell decides
 * how its document answers: while set, parent questions go to the cell and list questions take the
 * base class path; while null, the document behaves as one nested in the parent editor.
 * RVTableTemporalTakeCell sets the pointer and RVTableTemporalGiveBackCell clears it, so work on a
 * cell's items belongs between the two calls.
 */
#include "RVTableTemporalEditor.h"

#include "RVTable.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVTableTemporalEditorData, TRVEditRVData, TRVScroller*)
RV_IMPLEMENT_CLASS(TRVTableTemporalEditor, TCustomVazeVedaEdit)

TCustomRVData* TRVTableTemporalEditorData::GetSourceRVData() {
  return Cell ? static_cast<TCustomRVData*>(Cell) : this;
}

void TRVTableTemporalEditorData::GetParentInfo(Integer& ParentItemNo, std::unique_ptr<TRVStoreSubRVData>& Location) {
  if (Cell) {
    Cell->GetParentInfo(ParentItemNo, Location);
    return;
  }
  TRVEditRVData::GetParentInfo(ParentItemNo, Location);
}

TCustomRVData* TRVTableTemporalEditorData::GetAbsoluteParentData() {
  if (Cell) return Cell->GetAbsoluteParentData();
  auto* parent = FVazeVeda ? dynamic_cast<TCustomVazeVeda*>(FVazeVeda->Parent()) : nullptr;
  return parent ? parent->RVData : nullptr;
}

TCustomRVData* TRVTableTemporalEditorData::GetAbsoluteRootData() {
  TCustomRVData* parent = GetAbsoluteParentData();
  // Without a parent the document is a root of its own: every document relies on having one.
  return parent ? parent->GetAbsoluteRootData() : this;
}

// The qualified calls bypass virtual dispatch: with a cell, TRVEditRVData's version is skipped on
// purpose, because it would answer with the control's own list.
TRVSeqList* TRVTableTemporalEditorData::GetSeqList(bool AllowCreate) {
  return Cell ? TCustomRVData::GetSeqList(AllowCreate) : TRVEditRVData::GetSeqList(AllowCreate);
}

TRVMarkerList* TRVTableTemporalEditorData::GetMarkers(bool AllowCreate) {
  return Cell ? TCustomRVData::GetMarkers(AllowCreate) : TRVEditRVData::GetMarkers(AllowCreate);
}

TList* TRVTableTemporalEditorData::GetPrintFieldList(bool AllowCreate) {
  return Cell ? TCustomRVData::GetPrintFieldList(AllowCreate) : TRVEditRVData::GetPrintFieldList(AllowCreate);
}

// The document's lists are the document's to destroy.
void TRVTableTemporalEditorData::DestroySeqList() {
  if (!Cell) TRVEditRVData::DestroySeqList();
}

void TRVTableTemporalEditorData::DestroyMarkers() {
  if (!Cell) TRVEditRVData::DestroyMarkers();
}

void TRVTableTemporalEditorData::DestroyPrintFieldList() {
  if (!Cell) TRVEditRVData::DestroyPrintFieldList();
}

void RVTableTemporalTakeCell(TRVTableTemporalEditorData& Data, TRVTableCellData* Cell) {
  // Set before the items move, so that whatever asks for the parent or the lists during the drain
  // already gets the cell's answers.
  Data.Cell = Cell;
  try {
    Data.DrainFrom(Cell);
  } catch (...) {
    Data.Cell = nullptr;
    throw;
  }
}

void RVTableTemporalGiveBackCell(TRVTableTemporalEditorData& Data, TRVTableCellData* Cell) {
  // The items go back while the document still stands in for the cell; the cell then answers
  // for them itself.
  try {
    Cell->DrainFrom(&Data);
  } catch (...) {
    Data.Cell = nullptr;
    throw;
  }
  Data.Cell = nullptr;
}

TRVTableTemporalEditor::TRVTableTemporalEditor(TWinControl* AParent)
    : TCustomVazeVedaEdit(nullptr, TRVTableTemporalEditorData::StaticClass()) {
  SetVisible(false);
  SetParent(AParent);
  // SetParent has to come first: the root is found through the control's parent, and without one
  // this document would be its own root.
  auto* data = static_cast<TRVEditRVData*>(RVData);
  auto* root = dynamic_cast<TCustomRVFormattedData*>(data->GetAbsoluteRootData());
  if (root) {
    data->UndoList->FRVData = root;
    data->RedoList->FRVData = root;
  }
  SetLiveSpellingMode(rvlspManualStart);
}

TCustomVazeVedaEdit* RVTableOuterEditor(TCustomRVData* Main) {
  auto* root = Main ? dynamic_cast<RUrozEzadRVData*>(Main->GetAbsoluteRootData()) : nullptr;
  return root ? dynamic_cast<TCustomVazeVedaEdit*>(root->FVazeVeda) : nullptr;
}

// Outer is dereferenced without a test, so the caller makes sure that it is not null.
std::unique_ptr<TRVTableTemporalEditor> RVTableCreateTemporalEditor(TCustomVazeVedaEdit* Outer) {
  auto editor = std::make_unique<TRVTableTemporalEditor>(Outer);
  editor->SetOptions(Outer->Options());
  editor->SetEditorOptions(Outer->EditorOptions());
  editor->SetStyle(Outer->Style());
  editor->SetUseStyleTemplates(Outer->UseStyleTemplates());
  // The direction without a layout of the (empty) document.
  editor->RVData->State.Include(rvstSkipFormatting);
  editor->SetBiDiMode(Outer->BiDiMode());
  editor->RVData->State.Exclude(rvstSkipFormatting);
  // Only whether undo is recorded carries over, not the outer count: 50 becomes -1, and 0 stays 0.
  editor->SetUndoLimit(Outer->UndoLimit() != 0 ? -1 : 0);
  return editor;
}
