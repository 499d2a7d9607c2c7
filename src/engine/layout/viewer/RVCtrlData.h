// The formatted data of a document that has a window of its own: which item holds the keyboard
// focus (here or in a sub-document), moving that focus with Tab among the focusable items and
// the other controls of the form, the dotted focus rectangle, and painting the visible part of
// the document through an off-screen bitmap.
#pragma once

#include <memory>

#include "CRVFData.h"

class TWinControl;
struct TRVPaintBuffers;

// Which key moves the keyboard focus among the items.
enum TRVTabNavigationType { rvtnNone, rvtnTab, rvtnCtrlTab };

class TRVControlData : public TCustomRVFormattedData {
  RV_DECLARE_CLASS(TRVControlData)
 public:
  TRVControlData();
  ~TRVControlData() override;

  // ---- fields
  // The item that holds the keyboard focus, in TopLevelFocusedRVData (this document or a
  // sub-document); -1 and nullptr for none.
  Integer TopLevelFocusedItemNo = -1;
  TCustomRVFormattedData* TopLevelFocusedRVData = nullptr;
  TRVTabNavigationType TabNavigation = rvtnTab;

  // ---- overridden
  void ClearTemporal() override;
  void DeleteParas(Integer FirstItemNo, Integer LastItemNo) override;
  void AdjustFocus(Integer NewFocusedItemNo, TCustomRVData* TopLevelRVData, Integer TopLevelItemNo) override;
  // Removes the focus (the document is repainted when an item had it), then the selection.
  void Deselect(TCustomRVItemInfo* NewPartiallySelected, bool MakeEvent) override;
  // The focus rectangle is erased around the mouse handling and drawn again afterwards.
  void MouseUp(Integer Button, TShiftState Shift, Integer X, Integer Y) override;

  // ---- own
  // Paints the clip box of the root's canvas through an off-screen bitmap of its size. An
  // Exception raised by painting is shown as red "Error:" text instead of passing on; the focus
  // rectangle and the drop caret are erased before and drawn again after, on every path.
  virtual void PaintBuffered();
  // Runs the focused item (follows a hyperlink, clicks a control).
  void ExecuteFocused();
  // Draws (XOR: the second call erases) the dotted rectangle around every draw item of the
  // focused item, when that item wants one.
  void DrawFocusedRect(TCanvas* Canvas);
  // Moves the keyboard focus to the next (Shift: previous) focusable item, or on to the next
  // control of the form; PrevCtrl is the control that had the focus before, or nullptr.
  void DoTabNavigation(bool Shift, TWinControl* PrevCtrl);

 private:
  void DoTabNavigationStep(bool Shift, TWinControl* PrevCtrl, bool MayRepeat);
  // The off-screen bitmaps of the last buffered paints, taken again by paints of their size.
  std::unique_ptr<TRVPaintBuffers> FPaintBuffers;
};
