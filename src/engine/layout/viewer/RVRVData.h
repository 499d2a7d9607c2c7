// The root document of a viewer control: every question that formatting, painting, hit testing
// and the mouse code ask about size, margins, scrolling, canvas, colour, cursor, options, flags
// and events is answered from the control, and the services a document tree needs once live
// here: root properties and events, touch selection handles, the smart popup button, the drop
// source of a drag, the animators, the font-measurement cache, the sequence, marker and
// print-field lists and the shared state of an RVF read.
//
// It acts as the root while its control's Flags hold rvflRoot; a viewer embedded in another
// document (a cell's in-place editor) gets a data object whose root-only answers fall back to
// the inherited ones, which ask the absolute root. The editing data and the printable documents
// derive from it.
//
// The shared state of an RVF read (TRVFGlobalReadData, RVFReader.h) is the document model's:
// a document without a parent keeps it while a read uses it (FRVFReadData), so the reader finds
// it wherever the read started.
#pragma once

#include <memory>

#include "RVCtrlData.h"
#include "RVFReader.h"  // TRVFGlobalReadData
#include "RVDataRootProps.h"

class TRVScroller;
class TRVViewerLink;
class TRVSelectionHandles;
class TRVSmartPopupButton;
class TRVAnimatorList;
class TRVDropSource;
class TRVSeqList;
class TRVMarkerList;
class TRVGraphicInterface;

class RUrozEzadRVData : public TRVControlData {
  RV_DECLARE_CLASS(RUrozEzadRVData)
 public:
  // The control's data, made through the class the control names (its virtual constructor).
  explicit RUrozEzadRVData(TRVScroller* AVazeVeda);
  ~RUrozEzadRVData() override;

  // ---- fields
  std::unique_ptr<TRVDataRootProperties> FRootProperties;
  // Made on first use by CreateRootEvents (so that a descendant's events class is used).
  std::unique_ptr<TRVDataRootEvents> FRootEvents;
  // The owning control (not owned) and the viewer it is (nullptr for a scroller that is none).
  TRVScroller* FVazeVeda;
  TRVViewerLink* FViewer;
  std::unique_ptr<TRVFontInfoCache> FFontInfoCache;
  // The document point where a possible drag started.
  Integer FClickX = 0, FClickY = 0;
  std::unique_ptr<TRVSelectionHandles> FSelectionHandles;
  std::unique_ptr<TList> FPrintFieldList;
  std::unique_ptr<TRVSeqList> FSeqList;
  std::unique_ptr<TRVMarkerList> FMarkers;
  // Animation is wanted (set by the control's StartAnimation, cleared by StopAnimation).
  bool FPlayingAnimation = false;
  std::unique_ptr<TRVAnimatorList> FAnimatorList;
  // The drop source of a drag that started here; not freed here.
  TRVDropSource* FDropSource = nullptr;
  std::unique_ptr<TRVSmartPopupButton> FSmartPopupButton;

  // ---- the document data's operations, answered from the control
  TRVDataRootProperties* GetRootProperties() override;
  TRVDataRootEvents* GetRootEvents() override;
  bool GetWordWrap() override;
  bool CanLoadLayout() const override { return true; }
  TRVOptions GetOptions() override;
  void SetOptions(TRVOptions Value) override;
  TRVFlags GetFlags() override;
  void SetFlags(TRVFlags Value) override;
  Integer GetMaxLength() override;
  TRVRTFReaderProperties* GetRTFProperties() override;
  TRVStyle* GetRVStyle() override;
  TControl* GetParentControl() override;
  TCustomRVData* GetChosenRVData() override;
  TCustomRVItemInfo* GetChosenItem() override;
  TRVUnicodeString GetNoteText() override;
  HPALETTE GetRVPalette() override;
  tagLOGPALETTE* GetRVLogPalette() override;
  TRVPaletteAction GetDoInPaletteMode() override;
  TRVBiDiMode GetBiDiMode() override;
  void Clear() override;
  void ItemAction(TRVItemAction Action, TCustomRVItemInfo* Item, TCustomRVData* RVData,
                  TRVUnicodeString& Text) override;
  void DoBeforeSaving() override;
  void ControlAction2(TCustomRVData* RVData, TRVControlAction AControlAction, Integer ItemNo,
                      TControl* Control) override;
  void InitStyleMappings(PRVIntegerList& PTextStylesMapping, PRVIntegerList& PParaStylesMapping,
                         Integer*& PPixelsPerInch, TRVStyleUnits*& PUnits,
                         PRVIntegerList& PListStylesMapping) override;
  void DoneStyleMappings(bool AsSubDoc) override;
  void SetRVFUseUnits(bool Value) override;
  void AfterAddStyle(TCustomRVInfo* StyleInfo) override;
  TRVSeqList* GetSeqList(bool AllowCreate) override;
  TRVMarkerList* GetMarkers(bool AllowCreate) override;
  TColor GetColor() override;
  TRVDocParameters* GetDocParameters(bool AllowCreate) override;
  TList* GetPrintFieldList(bool AllowCreate) override;
  TRVDocObjectCollection* GetDocObjects() override;
  TControl* GetInplaceEditor() override;
  void DestroyInplace() override;
  bool CanShowVScrollBar() override;
  bool IsVScrollBarShown() override;
  TRVFontInfoCache* CreateFontInfoCache(TCanvas* ACanvas, TCanvas* AFormatCanvas) override;
  void DestroyFontInfoCache(TRVFontInfoCache*& Cache) override;
  // The held cache, or, without one, a new cache for RVData that the caller releases through
  // DestroyFontInfoCache.
  TRVFontInfoCache* GetFontInfoCache(TCanvas* ACanvas, TCanvas* AFormatCanvas,
                                     TCustomRVFormattedData* RVData) override;
  bool AllowAnimation() override;
  void InsertAnimator(TRVAnimator*& Animator) override;
  void ResetAniBackground() override;
  void GetOrigin(Integer& ALeft, Integer& ATop) override;
  void GetOriginEx(Integer& ALeft, Integer& ATop) override;
  Integer GetAreaWidth() override;
  Integer GetAreaHeight() override;
  Integer GetLeftMargin() override;
  Integer GetRightMargin() override;
  Integer GetTopMargin() override;
  Integer GetBottomMargin() override;
  Integer GetMinTextWidth() override;
  Integer GetMaxTextWidth() override;
  Integer GetWidth() override;
  Integer GetHeight() override;
  Integer GetFullDocumentHeight() override;
  void SetDocumentAreaSize(Integer Width, Integer Height, bool UpdateH, bool AllowEvents) override;
  void AdjustSpecialControlsCoords(TCustomRVFormattedData* RVData) override;
  // Keeps the vertical scroll range within 32000 units.
  void AdjustVScrollUnits() override;
  Integer GetHOffs() override;
  Integer GetVOffs() override;
  // The offset that places a short document by the control's VAlign (never negative).
  Integer GetRVDataExtraVOffs() override;
  void ScrollTo(Integer Y, bool Redraw) override;
  void HScrollTo(Integer X) override;
  Integer GetVSmallStep() override;
  bool IsAssignedRVMouseUp() override;
  bool IsAssignedRVMouseDown() override;
  bool IsAssignedRVRightClick() override;
  bool IsAssignedJump() override;
  bool IsAssignedRVDblClick() override;
  bool IsAssignedCheckpointVisible() override;
  void DoGetItemCursor(TCustomRVData* RVData, Integer ItemNo, TCursor& Cursor) override;
  void DoCheckpointVisible(TRVCPInfo* CheckpointData) override;
  TCPEventKind GetCPEventKind() override;
  TRVBackground* GetBackground() override;
  TCanvas* GetCanvas() override;
  TRVDragDropCaretInfo* GetDragDropCaretInfo() override { return nullptr; }
  bool IsDragging() override;
  TRVSelectionHandles* GetSelectionHandles() override;
  TCanvas* GetFormatCanvasEx(TCanvas* DefCanvas) override;
  void AssignChosenRVData(TCustomRVFormattedData* RVData, TCustomRVItemInfo* Item) override;
  void SilentReplaceChosenRVData(TCustomRVFormattedData* RVData) override;
  void UnassignChosenRVData(TCustomRVData* RVData) override;

  // ---- new virtual operations
  // The root events of the control (descendants may return their own class).
  virtual std::unique_ptr<TRVDataRootEvents> CreateRootEvents(TRVScroller* Owner);

  // ---- the base classes' hooks, answered for the control
  TRVUnicodeString GetItemHint(TCustomRVData* RVData, Integer ItemNo,
                               const TRVUnicodeString& UpperRVDataHint) override;
  IRVVudizOderEzuvInterface* GetVudizOderEzuvInterface() override;
  void DoStyleTemplatesChange() override;
  void DestroyPrintFieldList() override;
  void DoRVMouseUp(Integer Button, TShiftState Shift, Integer ItemNo, Integer X, Integer Y) override;
  void DoRVMouseDown(Integer Button, TShiftState Shift, Integer ItemNo, Integer X, Integer Y) override;
  void DoRVRightClick(const TRVUnicodeString& ClickedWord, Integer StyleNo, Integer X, Integer Y) override;
  // Posts the event to the absolute root's control: OnJump runs after this returns.
  void DoJump(Integer JumpNo) override;
  void DoRVMouseMove(Integer id) override;
  void DoRVDblClick(const TRVUnicodeString& ClickedWord, Integer StyleNo) override;
  void DoSelect() override;
  TCursor GetNormalCursor() override;
  void CreateSelectionHandlesAfterTap() override;
  void SetControlHint(const UnicodeString& Hint) override;
  void DestroySeqList() override;
  void DestroyMarkers() override;
  bool CanStartDrag() override;
  bool CreateDropSourceForDrag(IRVDropSource*& DropSource, Integer& OKEffect) override;
  void ReleaseDropSource(bool DeleteSelection) override;
  void StoreDragStartPoint(Integer X, Integer Y) override;
  bool IsBeyondDragThreshold(Integer X, Integer Y) override;

  // ---- public operations
  void CreateSelectionHandles(bool EvenForEmptySelection);
  void UpdateSelectionHandles(bool EvenForEmptySelection);
  void DestroySelectionHandles();
  // Places the smart popup button beside the last draw item of its item.
  void SetSmartPopupCoords();
  void RepaintSmartPopup();
  void SetHeader(TCustomRVData* RVData, TRVHFType HeaderType);
  void SetFooter(TCustomRVData* RVData, TRVHFType FooterType);
  // Measuring for an export (a table laid out so that its columns can be written): while such a
  // scope is open and the control has no window, GetCanvas answers a memory canvas of the screen,
  // the device the document is laid out for, instead of the control's own canvas, whose handle
  // would create the window and with it lay out the whole document. Scopes nest; the canvas goes
  // with the last one.
  void BeginWindowlessMeasuring() { ++FWindowlessMeasuring; }
  void EndWindowlessMeasuring();

 protected:
  // rvflRoot in the control's flags.
  bool IsRoot();
  // The viewer of the absolute root (nullptr when it is none).
  TRVViewerLink* AbsoluteRootViewer();

 private:
  void FreeMeasuringCanvas();
  Integer FWindowlessMeasuring = 0;
  // The memory canvas of the open scopes, made on first use, and the interface that made it.
  TCanvas* FMeasuringCanvas = nullptr;
  TRVGraphicInterface* FMeasuringCanvasGI = nullptr;
};

// Opens a windowless measuring scope on the absolute root of RVData for its lifetime, when that
// root is a viewer's document (other documents measure without a window anyway).
class TRVWindowlessMeasuring {
 public:
  explicit TRVWindowlessMeasuring(TCustomRVData* RVData);
  ~TRVWindowlessMeasuring();
  TRVWindowlessMeasuring(const TRVWindowlessMeasuring&) = delete;
  TRVWindowlessMeasuring& operator=(const TRVWindowlessMeasuring&) = delete;

 private:
  RUrozEzadRVData* FRoot = nullptr;
};
