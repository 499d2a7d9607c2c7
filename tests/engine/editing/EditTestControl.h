// A control that holds an editing document as an editor does: a scroller that is a viewer to
// its root document and answers what the editing data asks of its editor (it counts the calls
// and keeps the current styles in the data as the editor's setters do).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "RVERVData.h"
#include "RVScroll.h"
#include "RVStyle.h"
#include "RVViewerLink.h"

class TEditTestControl : public TRVScroller, public TRVViewerLink, public IRVEditorControl {
 public:
  explicit TEditTestControl(TRVStyle* Style) {
    FStyle = Style;
    SetBounds(0, 0, 600, 400);
    SetVSmallStep(10);
    // No provisional scroll bar while measuring: one format is one pass over the items.
    SetVScrollVisible(false);
    Data = std::make_unique<TRVEditRVData>(this);
  }
  ~TEditTestControl() override {
    Include(TComponentStateFlag::csDestroying);
    Data.reset();
  }

  // ---- the viewer
  TCustomRVData* GetViewerRVData() override { return Data.get(); }
  TRVScroller* GetViewerControl() override { return this; }
  TRVBackground* GetViewerBackground() override { return nullptr; }
  TRVRTFReaderProperties* GetRTFReadProperties() override { return nullptr; }
  TRVDocObjectCollection* GetDocObjects() override { return nullptr; }
  TPoint DocumentToClient(const TPoint& P) override { return P; }
  void StartAnimation() override {}
  void StopAnimation() override {}
  void ClearLiveSpellingResults() override {}
  void DoBeforeSaving() override {}
  void DoOnClear() override {}

  // ---- the editor
  void BeginUpdate() override { ++Updates; }
  void EndUpdate() override { --Updates; }
  // As the editor does: the resize handles follow the new layout, and the redo list goes unless
  // the change is an undo or redo.
  void DoChange(bool ClearRedo) override {
    ++ChangeCalls;
    Data->CreateResizer();
    if (ClearRedo) Data->RedoList->Clear();
  }
  void SetModified(bool Value) override { Modified = Value; }
  void SetCurTextStyleNo(Integer Value) override {
    ++StyleSetterCalls;
    Data->FCurTextStyleNo = Value;
  }
  void SetCurParaStyleNo(Integer Value) override {
    ++StyleSetterCalls;
    Data->FCurParaStyleNo = Value;
  }
  IRVEditorControl* GetActiveCellEditor() override { return CellEditor; }
  void DoUndo(bool) override { Data->UndoList->Undo(Data.get()); }
  void DoRedo(bool) override { Data->RedoList->Redo(Data.get()); }
  TRVUndoType UndoAction() override { return Data->UndoList->CurrentUndoType(); }
  TRVUndoType RedoAction() override { return Data->RedoList->CurrentUndoType(); }
  // ---- style application: the converter gives the style being applied (UserData)
  TRVStyleConversionEvent_ FCurStyleConversion = [](TObject*, Integer, Integer, Integer UserData, bool,
                                                    Integer& NewStyleNo) { NewStyleNo = UserData; };
  TRVStyleConversionEvent_* CurStyleConversion() override { return &FCurStyleConversion; }
  bool BeforeChange(bool) override { return AllowChanges; }
  bool GetReadOnly() override { return ReadOnly; }
  TRVEditorOptions GetEditorOptions() override { return Options; }
  void AfterCaretMove() override { ++CaretMoves; }
  void DeleteSelection() override { ++SelectionDeletions; }
  void DoItemResize(TCustomRVFormattedData*, Integer ItemNo, Integer Val1, Integer Val2) override {
    ItemResizes.push_back({ItemNo, Val1, Val2});
  }
  bool DoCheckStickingItems(TCustomRVData*, Integer FirstItemNo, bool& Sticking) override {
    if (!StickingAfter) return false;
    Sticking = StickingAfter(FirstItemNo);
    return true;
  }

  // The document formatted as the control shows it.
  void FormatNow() { Data->Format(false, false); }

  std::unique_ptr<TRVEditRVData> Data;
  IRVEditorControl* CellEditor = nullptr;
  Integer Updates = 0;
  Integer StyleSetterCalls = 0;
  bool Modified = true;
  Integer ChangeCalls = 0;
  bool AllowChanges = true;
  bool ReadOnly = false;
  TRVEditorOptions Options = RVDefaultEditorOptions;
  Integer CaretMoves = 0;
  Integer SelectionDeletions = 0;
  std::vector<std::vector<Integer>> ItemResizes;
  std::function<bool(Integer)> StickingAfter;
};
