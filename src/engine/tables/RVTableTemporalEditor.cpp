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

TCustomVazeVedaEdit* RVTableOuterEditor(TCustomRVData* Main) {
  auto* root = Main ? dynamic_cast<RUrozEzadRVData*>(Main->GetAbsoluteRootData()) : nullptr;
  return root ? dynamic_cast<TCustomVazeVedaEdit*>(root->FVazeVeda) : nullptr;
}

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
  editor->SetUndoLimit(Outer->UndoLimit() != 0 ? -1 : 0);
  return editor;
}
