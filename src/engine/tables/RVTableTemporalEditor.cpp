#include "RVTableTemporalEditor.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVTableTemporalEditorData, TRVEditRVData, TRVScroller*)
RV_IMPLEMENT_CLASS(TRVTableTemporalEditor, TCustomVazeVedaEdit)

TCustomRVData* TRVTableTemporalEditorData::GetAbsoluteParentData() {
  auto* parent = FVazeVeda ? dynamic_cast<TCustomVazeVeda*>(FVazeVeda->Parent()) : nullptr;
  return parent ? parent->RVData : nullptr;
}

TCustomRVData* TRVTableTemporalEditorData::GetAbsoluteRootData() {
  TCustomRVData* parent = GetAbsoluteParentData();
  // Without a parent the document is a root of its own: every document relies on having one.
  return parent ? parent->GetAbsoluteRootData() : this;
}

TRVTableTemporalEditor::TRVTableTemporalEditor(TWinControl* AParent)
    : TCustomVazeVedaEdit(nullptr, TRVTableTemporalEditorData::StaticClass()) {
  SetVisible(false);
  SetParent(AParent);
  auto* data = static_cast<TRVEditRVData*>(RVData);
  auto* root = dynamic_cast<TCustomRVFormattedData*>(data->GetAbsoluteRootData());
  if (root) {
    data->UndoList->FRVData = root;
    data->RedoList->FRVData = root;
  }
  SetLiveSpellingMode(rvlspManualStart);
}
