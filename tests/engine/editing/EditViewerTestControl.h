// An editor as the editing document knows it: a viewer control whose root document is an editing
// document, answering what the data asks of its editor. The editing document reaches the
// editor's own properties (margins, colour, page setup, background) through it.
#pragma once

#include "RVERVData.h"
#include "RVStyle.h"
#include "VazeVeda.h"

class TEditViewerControl : public TCustomVazeVeda, public IRVEditorControl {
 public:
  explicit TEditViewerControl(TRVStyle* Style, TClass DataClass = TRVEditRVData::StaticClass())
      : TCustomVazeVeda(nullptr, DataClass) {
    SetStyle(Style);
    SetBounds(0, 0, 600, 400);
    SetVSmallStep(10);
    SetVScrollVisible(false);
  }
  TRVEditRVData& Data() { return *static_cast<TRVEditRVData*>(RVData); }
  // The document formatted as the control shows it.
  void FormatNow() { Data().Format(false, false); }
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void DoChange(bool) override {}
  void SetModified(bool) override {}
  void SetCurTextStyleNo(Integer Value) override { Data().FCurTextStyleNo = Value; }
  void SetCurParaStyleNo(Integer Value) override { Data().FCurParaStyleNo = Value; }
  IRVEditorControl* GetActiveCellEditor() override { return nullptr; }
  void DoUndo(bool) override { Data().UndoList->Undo(&Data()); }
  void DoRedo(bool) override { Data().RedoList->Redo(&Data()); }
  TRVUndoType UndoAction() override { return Data().UndoList->CurrentUndoType(); }
  TRVUndoType RedoAction() override { return Data().RedoList->CurrentUndoType(); }
  // ---- style application: the converter gives the style being applied (UserData)
  TRVStyleConversionEvent_ FCurStyleConversion = [](TObject*, Integer, Integer, Integer UserData, bool,
                                                    Integer& NewStyleNo) { NewStyleNo = UserData; };
  TRVStyleConversionEvent_* CurStyleConversion() override { return &FCurStyleConversion; }
};

