/*
 * Binds a formatted document to the scrolling control that shows it. Window, scroll position and
 * palette answers come from the control (FVazeVeda); options, margins and event handlers come from
 * its viewer link (FViewer). Many methods first ask IsRoot: a root document answers from its own
 * objects, and any other passes the call to TRVControlData. The root flag is itself read through
 * the viewer link, so without a link the root branches are not taken. Marker, sequence, animator
 * and print-field lists are made on demand and owned here, as are the selection handles and the
 * smart popup button, which must be dropped or moved when the content they point at changes.
 */
#include "RVRVData.h"

#include <algorithm>

#include "Cursors.h"
#include "Forms.h"
#include "Graphics.h"
#include "RVAnimate.h"
#include "RVDataRootPropsEx.h"
#include "RVDocParams.h"
#include "RVDragDrop.h"
#include "RVFontCache.h"
#include "RVGrIn.h"
#include "RVItem.h"
#include "RVMarker.h"
#include "RVPopup.h"
#include "RVScroll.h"
#include "RVSelectionHandles.h"
#include "RVSeqItem.h"
#include "RVStyle.h"
#include "RVUni.h"
#include "RVViewerLink.h"
#include "WinUser.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(RUrozEzadRVData, TRVControlData, TRVScroller*)

RUrozEzadRVData::RUrozEzadRVData(TRVScroller* AVazeVeda)
    : FVazeVeda(AVazeVeda), FViewer(RVViewerLinkOf(AVazeVeda)) {
  // The root properties are built at once, so root branches use FRootProperties without a null
  // check. The root events, in contrast, wait for the first GetRootEvents call.
  FRootProperties = std::make_unique<TRVDataRootProperties>(AVazeVeda, FViewer);
}

// Takes the document apart by hand instead of leaving it to the member destructors, because the
// order matters. The final Clear is called by its qualified name, so this class's own Clear, with
// its notices to the host and the viewer, does not run during destruction.
RUrozEzadRVData::~RUrozEzadRVData() {
  // A drop source still referenced by the desktop outlives this document and its control.
  if (FDropSource) FDropSource->ControlGone();
  FDropSource = nullptr;
  // An exception leaving a destructor would end the program, so anything thrown during the
  // teardown is swallowed. Animation is stopped before the animator list is freed, so that the
  // viewer is not left playing animators that no longer exist.
  try {
    DestroySelectionHandles();
    FMarkers.reset();
    FSeqList.reset();
    if (FViewer) FViewer->StopAnimation();
    FAnimatorList.reset();
    FFontInfoCache.reset();
    FreeMeasuringCanvas();
    // The items go while the root events and properties still exist: freeing them may raise
    // events.
    TCustomRVFormattedData::Clear();
  } catch (...) {
  }
}

// Reads the flag through GetFlags, which returns an empty set when there is no viewer link. A
// document without a link therefore answers false, and its calls fall through to TRVControlData.
bool RUrozEzadRVData::IsRoot() { return GetFlags().Contains(rvflRoot); }

// Gives null when the topmost document is of another class or has no viewer link, so callers must
// test the result.
TRVViewerLink* RUrozEzadRVData::AbsoluteRootViewer() {
  auto* root = dynamic_cast<RUrozEzadRVData*>(GetAbsoluteRootData());
  return root ? root->FViewer : nullptr;
}

std::unique_ptr<TRVDataRootEvents> RUrozEzadRVData::CreateRootEvents(TRVScroller* Owner) {
  return std::make_unique<TRVDataRootEventsEx>(Owner, RVViewerLinkOf(Owner));
}

// ---------------------------------------------------------------------------------------------
// Answers from the control

TRVDataRootProperties* RUrozEzadRVData::GetRootProperties() {
  return IsRoot() ? FRootProperties.get() : TRVControlData::GetRootProperties();
}

// The events object is made on the first request at the root and kept for the life of the
// document. Calling this during destruction could create it anew.
TRVDataRootEvents* RUrozEzadRVData::GetRootEvents() {
  if (!IsRoot()) return TRVControlData::GetRootEvents();
  if (!FRootEvents) FRootEvents = CreateRootEvents(FVazeVeda);
  return FRootEvents.get();
}

bool RUrozEzadRVData::GetWordWrap() {
  return IsRoot() ? (FViewer && FViewer->FWordWrap) : TRVControlData::GetWordWrap();
}

TRVOptions RUrozEzadRVData::GetOptions() { return FViewer ? FViewer->FOptions : TRVOptions(); }

void RUrozEzadRVData::SetOptions(TRVOptions Value) {
  if (FViewer) FViewer->FOptions = Value;
}

TRVFlags RUrozEzadRVData::GetFlags() { return FViewer ? FViewer->Flags : TRVFlags(); }

void RUrozEzadRVData::SetFlags(TRVFlags Value) {
  if (FViewer) FViewer->Flags = Value;
}

Integer RUrozEzadRVData::GetMaxLength() {
  return IsRoot() ? (FViewer ? FViewer->FMaxLength : 0) : TRVControlData::GetMaxLength();
}

TRVRTFReaderProperties* RUrozEzadRVData::GetRTFProperties() {
  return FViewer ? FViewer->GetRTFReadProperties() : nullptr;
}

TRVStyle* RUrozEzadRVData::GetRVStyle() { return FViewer ? FViewer->FStyle : nullptr; }

TControl* RUrozEzadRVData::GetParentControl() { return FVazeVeda; }

TCustomRVData* RUrozEzadRVData::GetChosenRVData() { return FVazeVeda ? FVazeVeda->ChosenRVData() : nullptr; }

TCustomRVItemInfo* RUrozEzadRVData::GetChosenItem() { return FVazeVeda ? FVazeVeda->ChosenItem() : nullptr; }

TRVUnicodeString RUrozEzadRVData::GetNoteText() {
  return IsRoot() ? FRootProperties->NoteText : TRVControlData::GetNoteText();
}

HPALETTE RUrozEzadRVData::GetRVPalette() { return FVazeVeda ? FVazeVeda->GetPalette() : nullptr; }

tagLOGPALETTE* RUrozEzadRVData::GetRVLogPalette() {
  if (!FVazeVeda) return nullptr;
  return reinterpret_cast<tagLOGPALETTE*>(const_cast<LOGPALETTE*>(FVazeVeda->GetLogPalette()));
}

TRVPaletteAction RUrozEzadRVData::GetDoInPaletteMode() {
  return FVazeVeda ? FVazeVeda->DoInPaletteMode() : rvpaDoNothing;
}

TRVBiDiMode RUrozEzadRVData::GetBiDiMode() { return FVazeVeda ? FVazeVeda->BiDiMode() : rvbdUnspecified; }

// At the root the viewer's handler receives Text by reference and can change it for the caller.
// The document concerned is passed along as RVData, since it may be a nested one rather than this
// one.
void RUrozEzadRVData::ItemAction(TRVItemAction Action, TCustomRVItemInfo* Item, TCustomRVData* RVData,
                                 TRVUnicodeString& Text) {
  if (!IsRoot()) {
    TRVControlData::ItemAction(Action, Item, RVData, Text);
    return;
  }
  if (FViewer && FViewer->FOnItemAction) FViewer->FOnItemAction(FVazeVeda, Action, Item, Text, RVData);
}

void RUrozEzadRVData::DoBeforeSaving() {
  TRVControlData::DoBeforeSaving();
  if (IsRoot() && FViewer) FViewer->DoBeforeSaving();
}

void RUrozEzadRVData::ControlAction2(TCustomRVData* RVData, TRVControlAction AControlAction, Integer ItemNo,
                                     TControl* Control) {
  // Without a handler nothing is touched, not even the style. A document that is not root ignores
  // the call instead of passing it to the base class.
  if (!IsRoot() || !FViewer || !FViewer->FOnControlAction) return;
  // The handler is given an item number but not the document that number belongs to. Storing the
  // document in the style first lets the handler find it there. The value is not put back
  // afterwards.
  if (TRVStyle* style = GetRVStyle()) style->RVData = RVData;
  FViewer->FOnControlAction(FVazeVeda, AControlAction, ItemNo, Control);
}

void RUrozEzadRVData::AfterAddStyle(TCustomRVInfo* StyleInfo) {
  if (!IsRoot()) {
    TRVControlData::AfterAddStyle(StyleInfo);
    return;
  }
  if (FViewer && FViewer->FOnAddStyle) FViewer->FOnAddStyle(FVazeVeda, StyleInfo);
}

// With AllowCreate false the result can be null at the root, so a caller that just wants to look
// must handle a missing list. The list stays owned here until DestroySeqList or the destructor
// frees it.
TRVSeqList* RUrozEzadRVData::GetSeqList(bool AllowCreate) {
  if (!IsRoot()) return TRVControlData::GetSeqList(AllowCreate);
  if (!FSeqList && AllowCreate) FSeqList = std::make_unique<TRVSeqList>();
  return FSeqList.get();
}

TRVMarkerList* RUrozEzadRVData::GetMarkers(bool AllowCreate) {
  if (!IsRoot()) return TRVControlData::GetMarkers(AllowCreate);
  if (!FMarkers && AllowCreate) {
    FMarkers = std::make_unique<TRVMarkerList>();
    // The link to the preceding marker list is made once, at creation. A list that already exists
    // keeps its old link even if GetPrevMarkers would now give another answer.
    FMarkers->PrevMarkerList = GetPrevMarkers();
  }
  return FMarkers.get();
}

TColor RUrozEzadRVData::GetColor() {
  TColor color = FVazeVeda ? FVazeVeda->Color() : clNone;
  // clNone on the control means that it has no colour of its own, so the style's colour is used.
  // The result can still be clNone when there is no style.
  if (color == clNone)
    if (TRVStyle* style = GetRVStyle()) color = style->Color();
  return color;
}

TRVDocParameters* RUrozEzadRVData::GetDocParameters(bool AllowCreate) {
  if (!IsRoot()) return TRVControlData::GetDocParameters(AllowCreate);
  // A caller that must not create gets null unless parameters were already assigned. This test has
  // to come before GetDocParameters, which is reached only when creation is allowed or the
  // parameters are there.
  if (!AllowCreate && !FRootProperties->IsDocParametersAssigned()) return nullptr;
  return FRootProperties->GetDocParameters();
}

TList* RUrozEzadRVData::GetPrintFieldList(bool AllowCreate) {
  if (!IsRoot()) return TRVControlData::GetPrintFieldList(AllowCreate);
  if (!FPrintFieldList && AllowCreate) FPrintFieldList = std::make_unique<TList>();
  return FPrintFieldList.get();
}

TRVDocObjectCollection* RUrozEzadRVData::GetDocObjects() {
  return IsRoot() && FViewer ? FViewer->GetDocObjects() : nullptr;
}

TControl* RUrozEzadRVData::GetInplaceEditor() { return FVazeVeda ? FVazeVeda->GetInplaceEditor() : nullptr; }

void RUrozEzadRVData::DestroyInplace() {
  if (FVazeVeda) FVazeVeda->DestroyInplace();
}

bool RUrozEzadRVData::CanShowVScrollBar() {
  return FVazeVeda && FVazeVeda->VScrollVisible() && !FVazeVeda->VDisableNoScroll();
}

bool RUrozEzadRVData::IsVScrollBarShown() {
  if (!FVazeVeda || !FVazeVeda->HandleAllocated()) return false;
  const LONG style = GetWindowLong(FVazeVeda->Handle(), GWL_STYLE);
  return (style & WS_VSCROLL) != 0 && (style & WS_HSCROLL) == 0;
}

// ---------------------------------------------------------------------------------------------
// The font-measurement cache

namespace {

// Owner supplies the style, flags and options, while RVData is the document the cache is made for;
// the two differ when a nested document is measured. The fast cache needs both rvoFastFormatting
// and an NT platform, otherwise the low-resource one is chosen. The caller owns the result.
TRVFontInfoCache* NewFontInfoCache(TCustomRVFormattedData* Owner, TCustomRVFormattedData* RVData, TCanvas* ACanvas,
                                   TCanvas* AFormatCanvas) {
  TRVStyle* style = Owner->GetRVStyle();
  const bool customPPI = Owner->GetFlags().Contains(rvflCanUseCustomPPI);
  if (Owner->GetOptions().Contains(rvoFastFormatting) && RVIsNTPlatform)
    return new TRVFontInfoCacheFast(RVData, style, AFormatCanvas, ACanvas, customPPI);
  return new TRVFontInfoCacheLowResource(RVData, style, AFormatCanvas, ACanvas, customPPI);
}

}  // namespace

TRVFontInfoCache* RUrozEzadRVData::CreateFontInfoCache(TCanvas* ACanvas, TCanvas* AFormatCanvas) {
  // The old cache is freed before the new one is built, so both do not hold resources at once.
  // Pointers obtained earlier from this method or from GetFontInfoCache are invalid from here on.
  FFontInfoCache.reset();
  FFontInfoCache.reset(NewFontInfoCache(this, this, ACanvas, AFormatCanvas));
  return FFontInfoCache.get();
}

void RUrozEzadRVData::DestroyFontInfoCache(TRVFontInfoCache*& Cache) {
  // When the cache passed in is the one kept here, the unique_ptr must let go of it before the
  // base class disposes of it. Otherwise it would be deleted a second time by the next reset or by
  // the destructor. A cache that was made for one caller goes straight to the base class.
  if (Cache && Cache == FFontInfoCache.get()) static_cast<void>(FFontInfoCache.release());
  TRVControlData::DestroyFontInfoCache(Cache);
}

// Returns the kept cache if CreateFontInfoCache has made one, whatever canvases and document are
// passed. If not, it builds a fresh cache that is not stored here, so the caller has to hand it
// back through DestroyFontInfoCache.
TRVFontInfoCache* RUrozEzadRVData::GetFontInfoCache(TCanvas* ACanvas, TCanvas* AFormatCanvas,
                                                    TCustomRVFormattedData* RVData) {
  if (FFontInfoCache) return FFontInfoCache.get();
  return NewFontInfoCache(this, RVData ? RVData : this, ACanvas, AFormatCanvas);
}

// ---------------------------------------------------------------------------------------------
// Animation

bool RUrozEzadRVData::AllowAnimation() {
  if (!IsRoot()) return TRVControlData::AllowAnimation();
  return FViewer && FViewer->FAnimationMode != rvaniDisabled;
}

// The root collects the animators, and other documents pass theirs to the base class. An animator
// that arrives while animation is already playing makes the viewer start again, so that the
// newcomer is included; otherwise it just waits in the list.
void RUrozEzadRVData::InsertAnimator(TRVAnimator*& Animator) {
  if (!IsRoot()) {
    TRVControlData::InsertAnimator(Animator);
    return;
  }
  if (!Animator) return;
  if (!FAnimatorList) FAnimatorList = std::make_unique<TRVAnimatorList>();
  FAnimatorList->Add(Animator);
  if (FPlayingAnimation && FViewer) FViewer->StartAnimation();
}

void RUrozEzadRVData::ResetAniBackground() {
  if (!IsRoot()) {
    TRVControlData::ResetAniBackground();
    return;
  }
  if (FAnimatorList) FAnimatorList->ResetBackground();
}

// ---------------------------------------------------------------------------------------------
// Geometry and scrolling

void RUrozEzadRVData::GetOrigin(Integer& ALeft, Integer& ATop) { ALeft = ATop = 0; }
void RUrozEzadRVData::GetOriginEx(Integer& ALeft, Integer& ATop) { ALeft = ATop = 0; }
Integer RUrozEzadRVData::GetAreaWidth() { return FVazeVeda ? FVazeVeda->XSize : 0; }
// The height is counted in scroll units, not pixels. Multiply it by GetVSmallStep to get pixels,
// as GetFullDocumentHeight and SetSmartPopupCoords do.
Integer RUrozEzadRVData::GetAreaHeight() { return FVazeVeda ? FVazeVeda->YSize : 0; }
Integer RUrozEzadRVData::GetLeftMargin() { return FViewer ? FViewer->FLeftMargin : 0; }
Integer RUrozEzadRVData::GetRightMargin() { return FViewer ? FViewer->FRightMargin : 0; }
Integer RUrozEzadRVData::GetTopMargin() { return FViewer ? FViewer->FTopMargin : 0; }
Integer RUrozEzadRVData::GetBottomMargin() { return FViewer ? FViewer->FBottomMargin : 0; }
Integer RUrozEzadRVData::GetMinTextWidth() { return FViewer ? FViewer->FMinTextWidth : 0; }
Integer RUrozEzadRVData::GetMaxTextWidth() { return FViewer ? FViewer->FMaxTextWidth : 0; }
Integer RUrozEzadRVData::GetWidth() { return FVazeVeda ? FVazeVeda->ClientWidth() : 0; }
Integer RUrozEzadRVData::GetHeight() { return FVazeVeda ? FVazeVeda->ClientHeight() : 0; }

Integer RUrozEzadRVData::GetFullDocumentHeight() {
  if (!IsRoot()) return TRVControlData::GetFullDocumentHeight();
  return FVazeVeda ? FVazeVeda->YSize * FVazeVeda->VSmallStep() : 0;
}

void RUrozEzadRVData::SetDocumentAreaSize(Integer Width, Integer Height, bool UpdateH, bool) {
  if (!FVazeVeda) return;
  // The step is kept at 1 or more because it is used as a divisor.
  const Integer step = std::max(FVazeVeda->VSmallStep(), 1);
  // The height is rounded up to whole scroll units so that the last partial unit can still be
  // reached. With a step of 10, a height of 1005 gives (1005 + 9) / 10 = 101 units, while plain
  // division would give 100 and cut off 5 pixels.
  FVazeVeda->UpdateScrollBars(Width, (Height + step - 1) / step, UpdateH, true);
}

// Keeps the number of vertical scroll units at or below 32000 by choosing a larger step for tall
// documents. It goes back to a step of 10 once the document has shrunk enough for that to fit. A
// step of 10 or less is left alone while the units stay within the limit.
void RUrozEzadRVData::AdjustVScrollUnits() {
  if (!FVazeVeda) return;
  const Integer step = std::max(FVazeVeda->VSmallStep(), 1);
  if (FVazeVeda->VScrollVisible() && DocumentHeight / step > 32000) {
    Integer n = DocumentHeight / 32000;
    // Integer division rounds n down, so the step may still be too small. For a height of 100000,
    // n is 3 and 100000 / 3 = 33333 exceeds the limit, so n becomes 4 and gives 25000 units. n
    // cannot be zero here, because the branch requires a height above 32000.
    if (DocumentHeight / n > 32000) ++n;
    FVazeVeda->SetVSmallStep(n);
  } else if (step > 10 && DocumentHeight / 10 <= 32000) {
    FVazeVeda->SetVSmallStep(10);
  }
}

Integer RUrozEzadRVData::GetHOffs() { return FVazeVeda ? FVazeVeda->HPos : 0; }

// Converts the scroll position from units to pixels, then takes off the gap above a vertically
// aligned document. The result is negative for a short document that is centred or at the bottom:
// with a gap of 100 and no scrolling it is -100.
Integer RUrozEzadRVData::GetVOffs() {
  return (FVazeVeda ? FVazeVeda->VPos * FVazeVeda->VSmallStep() : 0) - GetRVDataExtraVOffs();
}

// Gives the empty space above a document that is shorter than the window. With a client height of
// 500 and a document height of 300 the gap is 0 for top, 100 for centre and 200 for bottom
// alignment.
Integer RUrozEzadRVData::GetRVDataExtraVOffs() {
  if (!FViewer || !FVazeVeda) return 0;
  Integer offs = 0;
  switch (FViewer->FVAlign) {
    case tlTop: return 0;
    case tlCenter: offs = (FVazeVeda->ClientHeight() - DocumentHeight) / 2; break;
    case tlBottom: offs = FVazeVeda->ClientHeight() - DocumentHeight; break;
  }
  // A document taller than the window makes the difference negative. The floor of 0 leaves such a
  // document to ordinary scrolling.
  return std::max(offs, 0);
}

void RUrozEzadRVData::ScrollTo(Integer Y, bool Redraw) {
  // While rvstNoScroll is set, scroll requests are dropped, not queued, so they are not carried
  // out later.
  if (State.Contains(rvstNoScroll) || !FVazeVeda) return;
  if (Redraw)
    FVazeVeda->ScrollTo(Y);
  else
    FVazeVeda->ScrollToNoRedraw(Y);
}

void RUrozEzadRVData::HScrollTo(Integer X) {
  if (State.Contains(rvstNoScroll) || !FVazeVeda) return;
  FVazeVeda->SetHPos(X);
}

Integer RUrozEzadRVData::GetVSmallStep() { return FVazeVeda ? FVazeVeda->VSmallStep() : 1; }

TCPEventKind RUrozEzadRVData::GetCPEventKind() { return FViewer ? FViewer->FCPEventKind : cpeNone; }

TRVBackground* RUrozEzadRVData::GetBackground() { return FViewer ? FViewer->GetViewerBackground() : nullptr; }

// Normally returns the control's own canvas. Inside a windowless measuring section, while the
// control has no window handle, it returns a screen-compatible canvas instead, made on first use
// and shared until the section ends. If there is no style to make one with, the control's canvas
// is used after all.
TCanvas* RUrozEzadRVData::GetCanvas() {
  auto* control = dynamic_cast<TCustomControl*>(FVazeVeda);
  if (!control) return nullptr;
  TCanvas* canvas = nullptr;
  if (FWindowlessMeasuring > 0 && !control->HandleAllocated()) {
    if (!FMeasuringCanvas)
      if (TRVStyle* style = GetRVStyle()) {
        // The graphic interface is remembered with the canvas because the style, or its interface,
        // may be another by the time the canvas is freed. The canvas has to go back to the
        // interface that made it.
        FMeasuringCanvasGI = style->GraphicInterface();
        FMeasuringCanvas = FMeasuringCanvasGI->CreateScreenCompatibleCanvas();
      }
    canvas = FMeasuringCanvas;
  }
  if (!canvas) canvas = control->Canvas();
  // The resolution is set on each call, so text is measured at the document's current pixels per
  // inch even if that changed since the last call.
  if (TRVDataRootProperties* props = GetRootProperties())
    canvas->Font()->SetPixelsPerInch(props->GetRealDocumentPixelsPerInch());
  return canvas;
}

void RUrozEzadRVData::EndWindowlessMeasuring() {
  // Sections can be nested, and the canvas is freed when the count returns to zero. A canvas
  // pointer obtained inside the outermost section must not be kept past its end. An extra call at
  // zero does nothing.
  if (FWindowlessMeasuring > 0 && --FWindowlessMeasuring == 0) FreeMeasuringCanvas();
}

void RUrozEzadRVData::FreeMeasuringCanvas() {
  if (FMeasuringCanvas) FMeasuringCanvasGI->DestroyCompatibleCanvas(FMeasuringCanvas);
  FMeasuringCanvas = nullptr;
  FMeasuringCanvasGI = nullptr;
}

// Scope guard that opens a measuring section on the topmost document, so that nested documents
// share one count and one canvas. It does nothing for a null document or a root of another class.
// The guard keeps a plain pointer, so the root document must outlive it.
TRVWindowlessMeasuring::TRVWindowlessMeasuring(TCustomRVData* RVData)
    : FRoot(RVData ? dynamic_cast<RUrozEzadRVData*>(RVData->GetAbsoluteRootData()) : nullptr) {
  if (FRoot) FRoot->BeginWindowlessMeasuring();
}

TRVWindowlessMeasuring::~TRVWindowlessMeasuring() {
  if (FRoot) FRoot->EndWindowlessMeasuring();
}

TCanvas* RUrozEzadRVData::GetFormatCanvasEx(TCanvas* DefCanvas) {
  return FViewer ? FViewer->GetFormatCanvas(DefCanvas) : DefCanvas;
}

// ---------------------------------------------------------------------------------------------
// The chosen sub-document

void RUrozEzadRVData::AssignChosenRVData(TCustomRVFormattedData* RVData, TCustomRVItemInfo* Item) {
  if (FVazeVeda) FVazeVeda->AssignChosenRVData(RVData, Item);
  TRVControlData::AssignChosenRVData(RVData, Item);
}

void RUrozEzadRVData::SilentReplaceChosenRVData(TCustomRVFormattedData* RVData) {
  if (FVazeVeda) FVazeVeda->SilentReplaceChosenRVData(RVData);
}

void RUrozEzadRVData::UnassignChosenRVData(TCustomRVData* RVData) {
  // Both the base class and the control are told below, and either may call back into this method.
  // The state flag turns such a nested call into a no-op instead of endless recursion.
  if (State.Contains(rvstUnAssigningChosen)) return;
  State.Include(rvstUnAssigningChosen);
  try {
    TRVControlData::UnassignChosenRVData(RVData);
    if (FVazeVeda) FVazeVeda->UnassignChosenRVData(RVData);
  } catch (...) {
    // The flag must be cleared on the error path too, or later attempts to unassign the chosen
    // document would be silently ignored.
    State.Exclude(rvstUnAssigningChosen);
    throw;
  }
  State.Exclude(rvstUnAssigningChosen);
}

// ---------------------------------------------------------------------------------------------
// Events

bool RUrozEzadRVData::IsAssignedRVMouseUp() { return FViewer && FViewer->FOnRVMouseUp; }
bool RUrozEzadRVData::IsAssignedRVMouseDown() { return FViewer && FViewer->FOnRVMouseDown; }
bool RUrozEzadRVData::IsAssignedRVRightClick() { return FViewer && FViewer->FOnRVRightClick; }
bool RUrozEzadRVData::IsAssignedJump() { return FViewer && FViewer->FOnJump; }
bool RUrozEzadRVData::IsAssignedRVDblClick() { return FViewer && FViewer->FOnRVDblClick; }
bool RUrozEzadRVData::IsAssignedCheckpointVisible() { return FViewer && FViewer->FOnCheckpointVisible; }

void RUrozEzadRVData::DoGetItemCursor(TCustomRVData* RVData, Integer ItemNo, TCursor& Cursor) {
  if (!IsRoot()) {
    TRVControlData::DoGetItemCursor(RVData, ItemNo, Cursor);
    return;
  }
  if (FViewer && FViewer->FOnGetItemCursor) FViewer->FOnGetItemCursor(FVazeVeda, RVData, ItemNo, Cursor);
}

void RUrozEzadRVData::DoCheckpointVisible(TRVCPInfo* CheckpointData) {
  if (FViewer && FViewer->FOnCheckpointVisible) FViewer->FOnCheckpointVisible(FVazeVeda, CheckpointData);
}

void RUrozEzadRVData::DoRVMouseMove(Integer id) {
  if (FViewer && FViewer->FOnRVMouseMove) FViewer->FOnRVMouseMove(FVazeVeda, id);
}

void RUrozEzadRVData::DoRVMouseDown(Integer Button, TShiftState Shift, Integer ItemNo, Integer X, Integer Y) {
  if (FViewer && FViewer->FOnRVMouseDown)
    FViewer->FOnRVMouseDown(FVazeVeda, static_cast<TMouseButton>(Button), Shift, ItemNo, X, Y);
}

void RUrozEzadRVData::DoRVMouseUp(Integer Button, TShiftState Shift, Integer ItemNo, Integer X, Integer Y) {
  if (IsAssignedRVMouseUp())
    FViewer->FOnRVMouseUp(FVazeVeda, static_cast<TMouseButton>(Button), Shift, ItemNo, X, Y);
}

void RUrozEzadRVData::DoRVRightClick(const TRVUnicodeString& ClickedWord, Integer StyleNo, Integer X, Integer Y) {
  if (FViewer && FViewer->FOnRVRightClick) FViewer->FOnRVRightClick(FVazeVeda, ClickedWord, StyleNo, X, Y);
}

void RUrozEzadRVData::DoRVDblClick(const TRVUnicodeString& ClickedWord, Integer StyleNo) {
  if (FViewer && FViewer->FOnRVDblClick) FViewer->FOnRVDblClick(FVazeVeda, ClickedWord, StyleNo);
}

// The jump is posted to the window of the topmost document's control instead of calling the
// handler directly. The handler thus runs later from the message loop, when the current mouse or
// keyboard processing is over. Ownership of the message passes to PostObjectMessage.
void RUrozEzadRVData::DoJump(Integer JumpNo) {
  auto message = std::make_unique<TRVJumpMessageData>();
  message->Event = rvetJump;
  message->id = JumpNo;
  auto* control = dynamic_cast<TWinControl*>(GetAbsoluteRootData()->GetParentControl());
  // Without a window there is nobody to deliver it to; the message goes with this scope.
  if (!control || !control->HandleAllocated()) return;
  PostObjectMessage(control->Handle(), WM_RVEVENT, 0, std::move(message));
}

void RUrozEzadRVData::DoSelect() {
  if (!IsRoot()) {
    TRVControlData::DoSelect();
    return;
  }
  if (!FVazeVeda || FVazeVeda->ComponentState().Contains(TComponentStateFlag::csDestroying) ||
      !FVazeVeda->HandleAllocated())
    return;
  // The handles are brought up to date before the lock on the select event is tested. They follow
  // the selection even while the viewer's handler is held back.
  UpdateSelectionHandles(false);
  TRVDataRootEvents* events = GetRootEvents();
  if (events && events->IsOnSelectLocked()) return;
  if (FViewer && FViewer->FOnSelect) FViewer->FOnSelect(FVazeVeda);
}

TCursor RUrozEzadRVData::GetNormalCursor() { return FViewer ? FViewer->FRVCursor : crDefault; }

// Builds the hint from the item's own property, then lets the viewer's handler replace it. If the
// outcome is empty, the hint of the enclosing level is used, and an item number out of range gives
// that hint directly.
TRVUnicodeString RUrozEzadRVData::GetItemHint(TCustomRVData* RVData, Integer ItemNo,
                                              const TRVUnicodeString& UpperRVDataHint) {
  if (ItemNo < 0 || !RVData || ItemNo >= RVData->ItemCount()) return UpperRVDataHint;
  TRVUnicodeString hint;
  RVData->GetItem(ItemNo)->GetExtraStrProperty(rvespHint, hint);
  if (FViewer && FViewer->FOnItemHint) FViewer->FOnItemHint(FVazeVeda, RVData, ItemNo, hint);
  return hint.empty() ? UpperRVDataHint : hint;
}

void RUrozEzadRVData::SetControlHint(const UnicodeString& Hint) {
  if (!IsRoot()) {
    TRVControlData::SetControlHint(Hint);
    return;
  }
  if (!FVazeVeda) return;
  // The old hint has to be read before SetHint overwrites it. The comparison further down uses it
  // to avoid showing the same hint again on each call.
  const UnicodeString old = FVazeVeda->Hint();
  FVazeVeda->SetHint(Hint);
  // A host that displays the control itself is just notified and takes over from there. The code
  // after this branch handles hints for a control without such a host.
  if (IRVVudizOderEzuvInterface* host = GetVudizOderEzuvInterface()) {
    host->HintChanged(FVazeVeda);
    return;
  }
  TCustomHint* own = FVazeVeda->CustomHint();
  if (Hint.empty()) {
    if (own) own->HideHint();
    Application()->CancelHint();
  } else if (Hint != old) {
    if (own) {
      own->ShowHint(FVazeVeda);
    } else {
      POINT p{0, 0};
      GetCursorPos(&p);
      Application()->ActivateHint(TPoint(p.x, p.y));
    }
  }
}

// Asks the viewer's handler on each call and stores nothing, so the answer may change between
// calls. Only a document without a parent asks it; others go through the base class. The result is
// null when there is no handler or the handler leaves it unset.
IRVVudizOderEzuvInterface* RUrozEzadRVData::GetVudizOderEzuvInterface() {
  if (GetAbsoluteParentData()) return TRVControlData::GetVudizOderEzuvInterface();
  IRVVudizOderEzuvInterface* ifc = nullptr;
  if (FVazeVeda && FViewer && FViewer->FOnGetVudizOderEzuvInterface) FViewer->FOnGetVudizOderEzuvInterface(ifc);
  return ifc;
}

void RUrozEzadRVData::DoStyleTemplatesChange() {
  if (!IsRoot()) {
    TRVControlData::DoStyleTemplatesChange();
    return;
  }
  if (TRVDataRootEvents* events = GetRootEvents()) events->ExecuteStyleTemplatesChange();
}

void RUrozEzadRVData::DestroyPrintFieldList() {
  if (IsRoot())
    FPrintFieldList.reset();
  else
    TRVControlData::DestroyPrintFieldList();
}

void RUrozEzadRVData::DestroySeqList() {
  if (IsRoot())
    FSeqList.reset();
  else
    TRVControlData::DestroySeqList();
}

void RUrozEzadRVData::DestroyMarkers() {
  if (IsRoot())
    FMarkers.reset();
  else
    TRVControlData::DestroyMarkers();
}

void RUrozEzadRVData::SetHeader(TCustomRVData* RVData, TRVHFType HeaderType) {
  FRootProperties->SetHeader(RVData, HeaderType);
}

void RUrozEzadRVData::SetFooter(TCustomRVData* RVData, TRVHFType FooterType) {
  FRootProperties->SetFooter(RVData, FooterType);
}

// ---------------------------------------------------------------------------------------------
// Clearing and the RVF read state

void RUrozEzadRVData::Clear() {
  if (FViewer) {
    FViewer->ClearLiveSpellingResults();
    if (FViewer->FAnimationMode == rvaniOnFormat) FViewer->StopAnimation();
  }
  // The button holds pointers to an item and its document, so it has to go before the items are
  // freed.
  FSmartPopupButton.reset();
  const bool root = IsRoot();
  if (root) FRootProperties->ClearThumbnailCache();
  TRVControlData::Clear();
  if (!root) return;
  if (IRVVudizOderEzuvInterface* host = GetVudizOderEzuvInterface()) host->AfterClear(this);
  if (FViewer) FViewer->DoOnClear();
}

// A viewer's document has no parent: the document model keeps the read state here, where the
// reader finds it, shared by the nested readers of the sub-documents.
void RUrozEzadRVData::InitStyleMappings(PRVIntegerList& PTextStylesMapping, PRVIntegerList& PParaStylesMapping,
                                        Integer*& PPixelsPerInch, TRVStyleUnits*& PUnits,
                                        PRVIntegerList& PListStylesMapping) {
  TRVControlData::InitStyleMappings(PTextStylesMapping, PParaStylesMapping, PPixelsPerInch, PUnits,
                                    PListStylesMapping);
}

void RUrozEzadRVData::DoneStyleMappings(bool AsSubDoc) { TRVControlData::DoneStyleMappings(AsSubDoc); }

void RUrozEzadRVData::SetRVFUseUnits(bool Value) { TRVControlData::SetRVFUseUnits(Value); }

// ---------------------------------------------------------------------------------------------
// Dragging

bool RUrozEzadRVData::IsDragging() { return IsRoot() ? FDropSource != nullptr : TRVControlData::IsDragging(); }

// A drop source that still exists means a drag is in progress, and a second one cannot start until
// ReleaseDropSource has cleared it.
bool RUrozEzadRVData::CanStartDrag() {
  if (!IsRoot()) return TRVControlData::CanStartDrag();
  return !GetOptions().Contains(rvoDisallowDrag) && !FDropSource;
}

// Returns true only if this call created the source. If a drag is already running, DropSource
// receives the existing object but the result is false and OKEffect is left as it was. When
// dragging is disallowed, neither output is written.
bool RUrozEzadRVData::CreateDropSourceForDrag(IRVDropSource*& DropSource, Integer& OKEffect) {
  if (!IsRoot()) return TRVControlData::CreateDropSourceForDrag(DropSource, OKEffect);
  if (GetOptions().Contains(rvoDisallowDrag)) return false;
  bool made = false;
  if (!FDropSource && FViewer) {
    TClass cls = FViewer->GetRVDropSourceClass();
    FDropSource = dynamic_cast<TRVDropSource*>(cls ? cls->Create(FVazeVeda) : nullptr);
    if (FDropSource) {
      // A viewer only lets its content be copied.
      OKEffect = 1;
      made = true;
    }
  }
  DropSource = FDropSource;
  return made;
}

// Ends the drag at the root and makes CanStartDrag possible again. DeleteSelection has no effect
// at the root; it matters only when the call is passed to the base class.
void RUrozEzadRVData::ReleaseDropSource(bool DeleteSelection) {
  if (!IsRoot()) {
    TRVControlData::ReleaseDropSource(DeleteSelection);
    return;
  }
  // The desktop may keep the drag's data object beyond the drag: it must not reach the control.
  if (FDropSource) FDropSource->ControlGone();
  FDropSource = nullptr;
}

void RUrozEzadRVData::StoreDragStartPoint(Integer X, Integer Y) {
  if (!IsRoot()) {
    TRVControlData::StoreDragStartPoint(X, Y);
    return;
  }
  FClickX = X;
  FClickY = Y;
}

bool RUrozEzadRVData::IsBeyondDragThreshold(Integer X, Integer Y) {
  if (!IsRoot()) return TRVControlData::IsBeyondDragThreshold(X, Y);
  const Integer dw = GetSystemMetrics(SM_CXDRAG), dh = GetSystemMetrics(SM_CYDRAG);
  // The system metrics give the full width and height of the drag rectangle, so half of each,
  // rounded up, is compared with the distance from the click. For a width of 4 the limit is (4 +
  // 1) / 2 = 2: a move of 1 pixel is still a click, a move of 2 is a drag. Passing the limit in
  // one direction is enough.
  return !(std::abs(X - FClickX) < (dw + 1) / 2 && std::abs(Y - FClickY) < (dh + 1) / 2);
}

// ---------------------------------------------------------------------------------------------
// Touch selection handles

void RUrozEzadRVData::CreateSelectionHandles(bool EvenForEmptySelection) {
  // RVCreateSelectionHandles is a pointer that may be unset, in which case no handles are ever
  // made. Existing handles are kept, so calling this repeatedly is harmless.
  if (!IsRoot() || FSelectionHandles || !RVCreateSelectionHandles) return;
  if (!EvenForEmptySelection) {
    auto* d = dynamic_cast<TCustomRVFormattedData*>(GetTopLevelChosenRVData());
    if (!d || !d->SelectionExists(false, false)) return;
  }
  FSelectionHandles.reset(RVCreateSelectionHandles());
}

// Moves the handles to the ends of the selection in the innermost chosen document. They are
// destroyed if there is no such document, nothing is selected, or the bounds cannot be found.
// During a drag of a handle an empty selection is accepted, so the handles do not vanish when the
// two ends meet.
void RUrozEzadRVData::UpdateSelectionHandles(bool EvenForEmptySelection) {
  if (!IsRoot() || !FSelectionHandles) return;
  auto* d = dynamic_cast<TCustomRVFormattedData*>(GetTopLevelChosenRVData());
  TRVSelectionHandles* h = FSelectionHandles.get();
  if (d && (EvenForEmptySelection || h->Dragging() || d->SelectionExists(false, false))) {
    h->RVData = d;
    if (d->GetSelectionBoundsCoords(h->X1, h->Top1, h->Bottom1, h->X2, h->Top2, h->Bottom2)) {
      h->CalculatePositions();
      return;
    }
  }
  DestroySelectionHandles();
}

void RUrozEzadRVData::DestroySelectionHandles() { FSelectionHandles.reset(); }

TRVSelectionHandles* RUrozEzadRVData::GetSelectionHandles() {
  if (IsRoot()) return FSelectionHandles.get();
  auto* root = dynamic_cast<TCustomRVFormattedData*>(GetAbsoluteRootData());
  // The comparison with this stops endless recursion when the topmost document is this one
  // although it lacks the root flag.
  return root && root != this ? root->GetSelectionHandles() : nullptr;
}

void RUrozEzadRVData::CreateSelectionHandlesAfterTap() {
  if (!IsRoot()) {
    TRVControlData::CreateSelectionHandlesAfterTap();
    return;
  }
  // Handles are for touch input, so a tap that did not begin with a touch press makes none.
  // Creating them gives them no place yet; the update that follows positions them, or removes them
  // if the selection has no bounds.
  if (!State.Contains(rvstTouchMouseDown)) return;
  CreateSelectionHandles(false);
  UpdateSelectionHandles(false);
}

// ---------------------------------------------------------------------------------------------
// The smart popup button

void RUrozEzadRVData::SetSmartPopupCoords() {
  TRVSmartPopupButton* button = FSmartPopupButton.get();
  if (!button || !button->RVData) return;
  auto* d = dynamic_cast<TCustomRVFormattedData*>(button->RVData->GetRVData());
  // While part of the document is being formatted the draw items are in flux, so the button stays
  // where it is.
  if (!d || GetAbsoluteRootData()->State.Contains(rvstFormattingPart)) return;
  Integer drawItemNo = -1;
  d->Item2LastDrawItem(button->ItemNo, drawItemNo);
  // The item has no drawn piece to attach to, so the button is removed. The local button pointer
  // is invalid after the reset, hence the immediate return.
  if (drawItemNo < 0 || drawItemNo >= d->DrawItems.Count()) {
    FSmartPopupButton.reset();
    return;
  }
  const TRVDrawLineInfo* di = d->DrawItems[drawItemNo];
  TRect r(di->Left, di->Top, di->Left + di->Width, di->Top + di->Height);
  Integer w = button->Width(), h = button->Height();
  IRVVudizOderEzuvInterface* host = GetVudizOderEzuvInterface();
  if (host) {
    // The size is converted to document units when a host zooms the view: at 200 percent a button
    // 20 wide counts as 10, so for a top-left position and an item starting at 100, x becomes 90.
    // Zoom below 100 percent is treated as 100.
    const long double zoom = std::max<long double>(host->GetZoomPercent() / 100.0L, 1.0L);
    w = Round(w / zoom);
    h = Round(h / zoom);
  }
  d->ResetSubCoords();
  d->RotateRectFromDocToScreen(r, rvtrbAbsRoot);
  TRVSmartPopupPosition position =
      button->SmartPopupProperties() ? button->SmartPopupProperties()->Position() : rvsppBottomRight;
  Integer x = 0, y = 0;
  switch (position) {
    case rvsppTopLeft: x = r.Left - w; y = r.Top - h; break;
    case rvsppTopRight: x = r.Right; y = r.Top - h; break;
    case rvsppBottomRight: x = r.Right; y = r.Bottom; break;
    case rvsppBottomLeft: x = r.Left - w; y = r.Bottom; break;
  }
  Integer limit = std::max(GetAreaWidth(), GetWidth());
  if (x + button->Width() > limit) x = limit - button->Width();
  // The check for zero comes after the one for the far edge, so if the button is wider than the
  // whole area, its left side stays visible. The vertical checks follow the same order.
  if (x < 0) x = 0;
  limit = std::max(GetAreaHeight() * GetVSmallStep(), GetHeight());
  if (y + button->Height() > limit) y = limit - button->Height();
  if (y < 0) y = 0;
  TPoint p(x, y);
  if (TRVViewerLink* rootViewer = AbsoluteRootViewer()) p = rootViewer->DocumentToClient(p);
  if (host) {
    host->ConvertSmartPopupPoint(FVazeVeda, p.X, p.Y);
    TWinControl* parent = button->Parent();
    // Setting left and top separately would make the parent realign its children in between.
    // Alignment is held off for both, and it has to be enabled again on the error path as well,
    // because the two calls must balance.
    if (parent) parent->DisableAlign();
    try {
      button->SetLeft(p.X);
      button->SetTop(RVClampControlTop(p.Y));
    } catch (...) {
      if (parent) parent->EnableAlign();
      throw;
    }
    if (parent) parent->EnableAlign();
    return;
  }
  button->SetLeft(p.X);
  // The wanted top is stored in the tag first because RVSetControlTopByTag is given nothing but
  // the button.
  button->SetTag(p.Y);
  RVSetControlTopByTag(button);
}

// Called with a document whose layout changed; it acts only if the button belongs to that
// document.
void RUrozEzadRVData::AdjustSpecialControlsCoords(TCustomRVFormattedData* RVData) {
  TRVSmartPopupButton* button = FSmartPopupButton.get();
  if (!button || !RVData || RVData->GetSourceRVData() != button->RVData) return;
  TCustomRVData* data = RVData->GetRVData();
  // Inserting or deleting items shifts the numbers, so the stored number may be out of range or
  // name another item. The item pointer is the reliable identity, and the number is looked up
  // again from it before the button is placed.
  if (button->ItemNo < 0 || button->ItemNo >= data->ItemCount() || data->GetItem(button->ItemNo) != button->Item)
    button->ItemNo = data->GetItemNo(button->Item);
  SetSmartPopupCoords();
}

void RUrozEzadRVData::RepaintSmartPopup() {
  if (FSmartPopupButton) FSmartPopupButton->Repaint();
}
