// The scroller: the scrolling window on which the viewer (and through it the editor) is built.
// It owns the window's scroll bars and scroll position, the vertical scroll unit, scrolling by
// keys, wheel and touch pan, the window border, the sub-document chosen for in-place editing and
// focus helpers that see through in-place editors. It knows nothing of documents: the viewer
// overrides its hooks. TCustomRVControl is the base of the engine's controls, with the hooks of
// an outside page-layout host (neutral here).
#pragma once

#include <memory>

#include "ComObj.h"
#include "Controls.h"
#include "RVDocTypes.h"
#include "RVStyleInfos.h"
#include "StdCtrls.h"
#include "WinPictures.h"

class TCustomRVData;
class TCustomRVItemInfo;
class IDataObject;  // the data of a drag and drop

class TCustomRVControl : public TCustomControl {
  RV_DECLARE_CLASS(TCustomRVControl)
 public:
  using TCustomControl::TCustomControl;
  // The hooks of an outside page-layout host; no host exists here, so all answer "none".
  virtual TCustomRVControl* SRVGetActiveEditor(bool MainDoc) { return nullptr; }
  virtual TCustomRVControl* GetOwnerItemInMainDocEditor() { return SRVGetActiveEditor(true); }
  virtual void RegisterSRVChangeActiveEditorHandler(TComponent* Component, TNotifyEvent Event) {}
  virtual void UnregisterSRVChangeActiveEditorHandler(TComponent* Component) {}
  virtual bool HasOwnerItemInMainDoc() { return false; }
  virtual void RegisterStyleTemplatesChangeHandler(TComponent* Component, TNotifyEvent Event) {}
  virtual void UnregisterStyleTemplatesChangeHandler(TComponent* Component) {}
  virtual bool SetInsertControlHandler(std::function<void(TObject* Sender, TControl* Control)> Event) {
    return false;
  }
  // The document a viewer control shows (the viewer answers); nullptr for other controls. The
  // documents reach an in-place viewer's document through it.
  virtual TCustomRVData* GetViewerRVData() { return nullptr; }
  // This control is the in-place editor of another one and is to close: it closes now and is
  // freed once the message being handled returns (a cell editor gives its content back first).
  virtual void ReleaseInplaceEditor() { FreeAfterMessage(this); }
};

// Inserted controls keep their true vertical position in the window in their Tag; Top shows it
// clamped to what a window can hold.
Integer RVClampControlTop(NativeInt V);  // -10000 .. 10000
Integer RVGetControlTopByTag(TControl* Control);
void RVSetControlTopByTag(TControl* Control);

class TRVScroller : public TCustomRVControl {
  RV_DECLARE_CLASS(TRVScroller)
 public:
  explicit TRVScroller(TComponent* AOwner = nullptr);
  ~TRVScroller() override;

  // ---- scrolling
  // Sets the scroll area (XS pixels wide, YS small steps high) and the bars; only with a window,
  // never re-entered.
  void UpdateScrollBars(Integer XS, Integer YS, bool UpdateH, bool UseDNS);
  // Only with a window. Clamped to the area; an unchanged position does nothing more; otherwise
  // the window's pixels and the child controls move (or everything is repainted under
  // FullRedraw) and OnVScrolled follows. Without Redraw only the children move.
  virtual void SetVPos(Integer p, bool Redraw);
  // The same horizontally, in pixels, always redrawing; OnHScrolled follows.
  virtual void SetHPos(Integer p);
  void SetVScrollPos(Integer Value) { SetVPos(Value, true); }
  // Scrolls so that the document's Y (pixels) is at the top, in whole small steps.
  void ScrollTo(Integer Y) { SetVPos(Y / FSmallStep, true); }
  void ScrollToNoRedraw(Integer Y) { SetVPos(Y / FSmallStep, false); }
  // The last possible positions (range maximum - page + 1), from the bar when it is shown.
  Integer GetVScrollMax();
  Integer GetHScrollMax();

  Integer VScrollPos() const { return VPos; }
  Integer HScrollPos() const { return HPos; }
  void SetHScrollPos(Integer Value) { SetHPos(Value); }
  Integer VScrollMax() { return GetVScrollMax(); }
  Integer HScrollMax() { return GetHScrollMax(); }
  bool VScrollVisible() const { return FVScrollVisible; }
  void SetVScrollVisible(bool Value);
  bool HScrollVisible() const { return FHScrollVisible; }
  void SetHScrollVisible(bool Value);
  // The vertical scroll unit in pixels; never below 1 (this setter ignores 0 and negatives).
  Integer VSmallStep() const { return FSmallStep; }
  virtual void SetVSmallStep(Integer Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);
  bool Tracking() const { return FTracking; }
  void SetTracking(bool Value) { FTracking = Value; }
  bool UseXPThemes() const { return FUseXPThemes; }
  void SetUseXPThemes(bool Value);
  Integer WheelStep() const { return FWheelStep; }
  void SetWheelStep(Integer Value) { FWheelStep = Value; }
  TRVBiDiMode BiDiMode() const { return FBiDiMode; }
  virtual void SetBiDiMode(TRVBiDiMode Value);
  TRVPaletteAction DoInPaletteMode() const { return FDoInPaletteMode; }
  void SetDoInPaletteMode(TRVPaletteAction Value);
  bool FullRedraw() const { return FFullRedraw; }
  void SetFullRedraw(bool Value) { FFullRedraw = Value; }
  bool NoVScroll() const { return FNoVScroll; }
  void SetNoVScroll(bool Value) { FNoVScroll = Value; }
  bool NoHScroll() const { return FNoHScroll; }
  void SetNoHScroll(bool Value) { FNoHScroll = Value; }
  bool VDisableNoScroll() const { return FVDisableNoScroll; }
  void SetVDisableNoScroll(bool Value) { FVDisableNoScroll = Value; }
  Integer AreaWidth() const { return XSize; }
  Integer AreaHeight() const { return YSize; }
  Integer ScrollFactor() const { return FScrollFactor; }
  Cardinal Theme() const { return FTheme; }
  HPALETTE GetPalette() const { return RVPalette; }
  const LOGPALETTE* GetLogPalette() const { return reinterpret_cast<const LOGPALETTE*>(PRVLogPal.get()); }
  // Set while PaintTo_ paints a copy of the control.
  bool PaintingCopy() const { return FPaintingCopy; }

  // ---- the chosen sub-document (the one an in-place editor edits)
  void AssignChosenRVData(TCustomRVData* RVData, TCustomRVItemInfo* Item);
  void SilentReplaceChosenRVData(TCustomRVData* RVData);
  void UnassignChosenRVData(TCustomRVData* RVData);
  TCustomRVData* GetChosenRVData();
  TCustomRVData* ChosenRVData() const { return FChosenRVData; }
  TCustomRVItemInfo* ChosenItem() const { return FChosenItem; }
  TWinControl* GetInplaceEditor();
  TWinControl* InplaceEditor() { return GetInplaceEditor(); }
  // Frees the in-place editor.
  void DestroyInplace();

  // ---- focus
  // This control or one of its chain of in-place editors has the focus.
  bool FocusedEx();
  // The control and all its parents are enabled.
  bool EnabledEx();
  // Becomes the parent form's active control without the handling of a focus that arrives.
  void SetFocusSilent();

  // Paints the control and its windowed children into a device context at (X, Y).
  void PaintTo_(HDC DC, Integer X, Integer Y);

  void SetEnabled(bool v) override;

  TNotifyEvent OnVScrolled, OnHScrolled;

  Integer HPos = 0;  // horizontal position in pixels
  Integer VPos = 0;  // vertical position in small steps
  Integer XSize = 0, YSize = 0;  // the scroll area: pixels wide, small steps high
  bool KeyboardScroll = true;    // arrow and page keys scroll

 protected:
  friend class TRVScrollerInternalIfcObject;

  // Own virtual operations.
  virtual void CreateThemeHandle();
  virtual void FreeThemeHandle();
  virtual void DoOnVScrolled();
  virtual void DoOnHScrolled();
  virtual void PrepareVScrollRedraw() {}
  // Raises OnResize (after the scroll bars were set).
  virtual void DoOnResize();
  // Hooks the viewer fills.
  virtual void InitScrollPositions();
  virtual void InitScrollRanges();
  virtual Integer GetDefaultSmallStep() { return 10; }
  virtual void CreateLogPalette();
  virtual void UpdatePaletteInfo();
  // What the scroller asks of a chosen sub-document that it does not know (the viewer's
  // formatted documents answer): its in-place editor, and removing its selection.
  virtual TWinControl* GetChosenDataEditor(TCustomRVData* ChosenRVData) { return nullptr; }
  virtual void DeselectChosenData(TCustomRVData* RVData) {}
  // The drop-target hooks of drag and drop, neutral here (the editor accepts drops).
  virtual bool DropTargetEnter(Integer X, Integer Y) { return false; }
  virtual void DropTargetEnterEvent(IDataObject* DataObj, Integer KeyState, TPoint pt, Integer PossibleEffects,
                                    Integer& Effect) {}
  virtual void DropTargetLeave() {}
  virtual bool DropTargetOver(Integer X, Integer Y) { return false; }
  virtual void DropTargetOverEvent(Integer KeyState, TPoint pt, Integer PossibleEffects, Integer& Effect) {}
  virtual void DropTargetReleased() {}
  virtual Integer DropTargetDrop(IDataObject* DataObj, bool Moving, Integer KeyState, TPoint pt,
                                 Integer PossibleDropEffects) {
    return 0;
  }
  virtual bool DropTargetAcceptsFormat(Word Format) { return false; }

  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) override;

  TBorderStyle FBorderStyle = bsNone;
  Integer FSmallStep = 1;
  bool FTracking = true;
  bool FFullRedraw = false;
  bool FVScrollVisible = true, FHScrollVisible = true;
  Integer FVScrollMax = 0, FVScrollPage = 0;
  Integer FHScrollMax = 0, FHScrollPage = 0;
  TRVPaletteAction FDoInPaletteMode = rvpaCreateCopies;
  bool FUseXPThemes = true;
  bool FNoVScroll = false, FNoHScroll = false;
  bool FSilentFocusing = false;
  bool FUpdatingScrollBars = false;
  TRVBiDiMode FBiDiMode = rvbdUnspecified;
  bool FVDisableNoScroll = false;
  TCustomRVItemInfo* FChosenItem = nullptr;
  TCustomRVData* FChosenRVData = nullptr;
  Cardinal FTheme = 0;
  Integer FScrollFactor = 1;
  TPoint FPanPoint;
  Integer FPanVPos = 0, FPanHPos = 0;
  Integer FWheelStep = 2;
  HPALETTE RVPalette = nullptr;
  std::unique_ptr<BYTE[]> PRVLogPal;
  bool FCtl3D = true;
  bool FPaintingCopy = false;

 private:
  void MoveChildren(Integer DX, Integer DY);
  // A position clamped by the bar when it is shown, else to 0 .. Max - Page + 1.
  Integer ClampedPosition(int Bar, Integer p, Integer Max, Integer Page);
  // The window's pixels and the children follow a change of position (all repainted instead
  // under FullRedraw; only the children without Redraw).
  void ScrollContent(Integer DX, Integer DY, bool Redraw);
  Integer LastPosition(int Bar, Integer Max, Integer Page);
  void ScrollMessage(TMessage& Message, bool Vertical);
  void PaintFrameCorner();
  bool BarShown(int Bar);
  bool DoWheel(Integer Direction);
  void FreePalette();
};

// The base of the drop target and drop source objects of a scroller: it keeps the component
// library initialized while it lives and passes the drop events to its owner's hooks.
class TRVScrollerInternalIfcObject : public TInterfacedObject {
 public:
  explicit TRVScrollerInternalIfcObject(TRVScroller* AOwner);
  ~TRVScrollerInternalIfcObject() override;
  HRESULT InitRes;
  TRVScroller* FOwner;

  bool DoDragEnter(Integer X, Integer Y) { return FOwner->DropTargetEnter(X, Y); }
  void DoDragEnterEvent(IDataObject* DataObj, Integer KeyState, TPoint pt, Integer PossibleEffects, Integer& Effect) {
    FOwner->DropTargetEnterEvent(DataObj, KeyState, pt, PossibleEffects, Effect);
  }
  void DoDragLeave() { FOwner->DropTargetLeave(); }
  bool DoDragOver(Integer X, Integer Y) { return FOwner->DropTargetOver(X, Y); }
  void DoDragOverEvent(Integer KeyState, TPoint pt, Integer PossibleEffects, Integer& Effect) {
    FOwner->DropTargetOverEvent(KeyState, pt, PossibleEffects, Effect);
  }
  Integer DoDrop(IDataObject* DataObj, bool Moving, Integer KeyState, TPoint pt, Integer PossibleDropEffects) {
    return FOwner->DropTargetDrop(DataObj, Moving, KeyState, pt, PossibleDropEffects);
  }
  bool DoAcceptsFormat(Word Format) { return FOwner->DropTargetAcceptsFormat(Format); }
  virtual void NotifyOwnerReleased() { FOwner->DropTargetReleased(); }
};
