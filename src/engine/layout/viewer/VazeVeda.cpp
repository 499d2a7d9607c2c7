/*
 * Implements the viewer control: a scrolling window that owns one root document (RVData) and
 * passes formatting, painting, selection and property requests on to it. Format calls and size
 * messages go through DoFormat to the document's Format_, and Paint then draws the laid-out
 * result. Where a layout host is attached (LayoutHost), it may supply the canvas to format on, and
 * Paint draws no document itself. RVData is made in the constructor and reads nullptr while the
 * destructor deletes it, so code reachable from there tests it. The spelling worker reads the
 * document too and has to be gone before the document is.
 */
#include "VazeVeda.h"

#include <vector>

#include "Cursors.h"
#include "Forms.h"
#include "GdiText.h"
#include "ImgList.h"
#include "RVAnimate.h"
#include "RVDataRootPropsEx.h"
#include "RVDocParams.h"
#include "RVDragDrop.h"
#include "RVLayoutInfo.h"
#include "RVMarker.h"
#include "RVRTFProps.h"
#include "RVRVData.h"
#include "RVSelectionHandles.h"
#include "RVSeqItem.h"
#include "RVStyle.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "WinUser.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TCustomVazeVeda, TRVScroller, TComponent*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(RUrozEzad, TCustomVazeVeda, TComponent*)

bool (*RVPanSelectionHandles)(TRVSelectionHandles* Handles, TRVHandlePanStep Step, Integer X, Integer Y) = nullptr;

RV_ENUM_NAMES(TRVOption, "rvoAllowSelection", "rvoSingleClick", "rvoScrollToEnd", "rvoClientTextWidth",
              "rvoShowCheckpoints", "rvoShowPageBreaks", "rvoShowSpecialCharacters", "rvoShowHiddenText",
              "rvoTagsArePChars", "rvoAutoCopyText", "rvoAutoCopyUnicodeText", "rvoAutoCopyRVF", "rvoAutoCopyImage",
              "rvoAutoCopyRTF", "rvoFormatInvalidate", "rvoDblClickSelectsWord", "rvoRClickDeselects",
              "rvoDisallowDrag", "rvoShowItemHints", "rvoShowGridLines", "rvoFastFormatting", "rvoPercentEncodedURL",
              "rvoAssignImageFileNames")

namespace {

// The version text and address of the notice that a designed viewer shows.
constexpr std::u16string_view kVersionText = u"v18.4";
constexpr std::u16string_view kVendorAddress = u"";

// Adds a state to a document for the length of a scope and takes it away again afterwards
// (also on an exception) unless it was there before.
class TStateScope {
 public:
  // Remembers whether the state was there already, which makes nested scopes for one state work:
  // the inner scope finds it set and leaves it, and the outer one, which found it absent, takes it
  // away. Data must not be null and must outlive the scope.
  TStateScope(TCustomRVData* Data, TRVState State) : FData(Data), FState(State) {
    FHad = FData->State.Contains(FState);
    FData->State.Include(FState);
  }
  ~TStateScope() {
    if (!FHad) FData->State.Exclude(FState);
  }
  TStateScope(const TStateScope&) = delete;
  TStateScope& operator=(const TStateScope&) = delete;

 private:
  TCustomRVData* FData;
  TRVState FState;
  bool FHad = false;
};

// The viewer that owns a root document, when the document is a viewer's.
TCustomVazeVeda* ViewerOfData(TObject* Data) {
  // A null Data passes through the cast as nullptr, so the result of a lookup can be handed in
  // untested. The second cast fails when the document's owner is a scroller that is no viewer.
  auto* root = dynamic_cast<RUrozEzadRVData*>(Data);
  return root ? dynamic_cast<TCustomVazeVeda*>(root->FVazeVeda) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and destruction

TCustomVazeVeda::TCustomVazeVeda(TComponent* AOwner) : TCustomVazeVeda(AOwner, RUrozEzadRVData::StaticClass()) {}

// The document class comes in as an argument because a virtual GetDataClass called from this
// constructor would not reach the override of a derived class. RVData is made before everything
// that needs it, such as the background's graphic cache.
TCustomVazeVeda::TCustomVazeVeda(TComponent* AOwner, TClass ADataClass) : TRVScroller(AOwner) {
  FControlStyle.Include(csSetCaption);
  TObject* made = ADataClass ? ADataClass->Create(static_cast<TRVScroller*>(this)) : nullptr;
  RVData = dynamic_cast<RUrozEzadRVData*>(made);
  if (!RVData) {
    // A class that cannot be made by name, or is no root data: the viewer's own.
    delete made;
    RVData = new RUrozEzadRVData(this);
  }
  FRVCursor = crDefault;
  // clNone means that the viewer has no colour of its own: GetColor then answers the style sheet's
  // colour, or clWindow when there is no sheet either.
  SetColor(clNone);
  FLeftMargin = FRightMargin = FTopMargin = FBottomMargin = 5;
  FMaxTextWidth = FMinTextWidth = 0;
  FStyle = nullptr;
  Background = std::make_unique<TRVBackground>(true, RVGetGraphicCache(RVData));
  // The bitmap reports its own changes, so editing it in place has the same effect as
  // SetBackgroundBitmap. The handler holds a bare pointer to this viewer.
  if (TGraphic* bitmap = Background->Bitmap()) bitmap->OnChange = [this](TObject* Sender) { DoOnBackBitmapChange(Sender); };
  SetBounds(Left(), Top(), 100, 40);
  Flags = RVDefaultViewerFlags;
  ScrollTimerActive = false;
  FOptions = RVDefaultViewerOptions;
  SetBorderStyle(bsSingle);
  FLiveSpellingMode = rvlspManualStart;
  FAnimationMode = rvaniManualStart;
  FWordWrap = true;
}

TCustomVazeVeda::~TCustomVazeVeda() {
  // Set first, because Format and InvalidateAll return at once in this state; clearing the
  // document below then starts no new layout or repaint.
  Include(TComponentStateFlag::csDestroying);
  // The worker reads the document without a lock, so it has to end before Clear starts to change
  // the items.
  FreeWordEnumThread();
  // The window goes first, while this class still answers its messages.
  DestroyHandle();
  Background.reset();
  // An exception that left a destructor would end the program, so a failing Clear is swallowed and
  // the rest of the clean-up still runs.
  try {
    Clear();
  } catch (...) {
  }
  // The data's own destructor may ask the viewer for it: it reads nullptr by then.
  RUrozEzadRVData* data = RVData;
  RVData = nullptr;
  delete data;
  FRTFReadProperties.reset();
  FSmartPopupProperties.reset();
  // The informer outlives the viewer: code further up the call stack can look at ControlDestroyed
  // and knows not to touch the viewer again.
  if (FDestroyInformer) FDestroyInformer->ControlDestroyed = true;
  FDocObjects.reset();
}

// Ends the spelling worker and waits for it. Finish comes first because it is what brings the
// worker out of its steps and lets Execute return; a WaitFor before it would wait for a thread
// that nobody had asked to stop. Each stage has its own try block, so a failure in one does not
// skip the next. Without a thread it does nothing.
void TCustomVazeVeda::FreeWordEnumThread() {
  if (!FWordEnumThread) return;
  TRVWordEnumThread* thread = FWordEnumThread.get();
  try {
    thread->Finish();
  } catch (...) {
  }
  try {
    thread->Terminate();
  } catch (...) {
  }
  try {
    thread->WaitFor();
  } catch (...) {
  }
  // The thread's destructor joins it too, so the worker never outlives the document it reads.
  FWordEnumThread.reset();
}

bool TCustomVazeVeda::Designing() const { return ComponentState().Contains(TComponentStateFlag::csDesigning); }

bool TCustomVazeVeda::Destroying() const { return ComponentState().Contains(TComponentStateFlag::csDestroying); }

IRVVudizOderEzuvInterface* TCustomVazeVeda::LayoutHost() {
  if (!RVData) return nullptr;
  // The question goes to the absolute root and not to this document, so the editor of a nested
  // document finds the same host as the viewer around it. The answer is nullptr when there is no
  // host.
  TCustomRVData* root = RVData->GetAbsoluteRootData();
  return root ? root->GetVudizOderEzuvInterface() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Virtual operations of the viewer

void TCustomVazeVeda::ResetTemporalState() {
  // Timer 1 is the scroll timer. Its flag is cleared even without a window, because Windows
  // removes a window's timers together with the window.
  if (ScrollTimerActive) {
    if (HandleAllocated()) KillTimer(WindowHandle(), 1);
    ScrollTimerActive = false;
  }
  RVData->ClearTemporal();
}

void TCustomVazeVeda::SetStyle(TRVStyle* Value) {
  if (Value == FStyle) return;
  // The old sheet's notification is withdrawn and the new one's asked for, so that Notification
  // hears of the sheet's destruction and sets the link back to nullptr; the sheet is not owned. A
  // new sheet leads to a repaint at most, not to a new layout: the caller formats the document
  // itself when text sizes may differ.
  if (FStyle) FStyle->RemoveFreeNotification(this);
  FStyle = Value;
  if (FStyle) FStyle->FreeNotification(this);
  if ((Designing() || FOptions.Contains(rvoFormatInvalidate)) && RVData && !LayoutHost()) Invalidate();
}

void TCustomVazeVeda::RefreshAfterScroll(bool Repaint) {
  if (Repaint) RVData->Refresh();
  // An in-place editor is a viewer with a window of its own, so it has to be refreshed separately
  // when scrolling redraws everything. The call recurses, which reaches an editor inside that
  // editor as well.
  if (FullRedraw())
    if (auto* editor = dynamic_cast<TCustomVazeVeda*>(GetInplaceEditor())) editor->RefreshAfterScroll(true);
}

TClass TCustomVazeVeda::GetDataClass() { return RUrozEzadRVData::StaticClass(); }

TRVRTFReaderProperties* TCustomVazeVeda::GetRTFReadProperties() {
  // Made on first use, with the class that GetRTFReadPropertiesClass names. If that class gives no
  // object, or one of another kind, the object is deleted and the standard class is used, so the
  // result is not null. The viewer keeps ownership.
  if (!FRTFReadProperties) {
    TClass cls = GetRTFReadPropertiesClass();
    TObject* made = cls ? cls->Create(RVData) : nullptr;
    auto* props = dynamic_cast<TRVRTFReaderProperties*>(made);
    if (!props) {
      delete made;
      props = new TRVRTFReaderProperties(RVData);
    }
    FRTFReadProperties.reset(props);
  }
  return FRTFReadProperties.get();
}

TClass TCustomVazeVeda::GetRTFReadPropertiesClass() {
  // A host's class wins over the standard one, but it has an effect only until the properties
  // object has been made.
  if (IRVVudizOderEzuvInterface* host = LayoutHost())
    if (TClass cls = host->GetRTFReadPropertiesClass()) return cls;
  return TRVRTFReaderProperties::StaticClass();
}

UnicodeString TCustomVazeVeda::SavePicture(TRVSaveFormat DocumentSaveFormat, const UnicodeString& ImagePrefix,
                                           const UnicodeString& Path, Integer& ImageSaveNo, bool OverrideFiles,
                                           TColor CurrentFileColor, TGraphic* gr) {
  return RVData->SavePicture(DocumentSaveFormat, ImagePrefix, Path, ImageSaveNo, OverrideFiles, CurrentFileColor, gr);
}

TClass TCustomVazeVeda::GetRVDropSourceClass() { return TRVDropSource::StaticClass(); }

TRVWordEnumThread* TCustomVazeVeda::GetRootWordEnumThread() {
  // A nested editor's text is checked by the worker of the root viewer, so an edit there has to
  // stop that worker and not one of its own. When the root belongs to no viewer, this viewer's
  // thread is the answer. Either may be nullptr, which means that live spelling is not running.
  TCustomVazeVeda* root = RVData ? ViewerOfData(RVData->GetAbsoluteRootData()) : nullptr;
  return root ? root->FWordEnumThread.get() : FWordEnumThread.get();
}

// ---------------------------------------------------------------------------------------------
// Formatting

void TCustomVazeVeda::DoFormat(bool OnlyResized, bool ForceFormat, bool OnlyTail, bool NoCaching, bool Reformatting) {
  // With a scroll step of 0, in design mode or without a document the old layout stays as it is.
  // The flags tell the passes apart: Format passes ForceFormat and NoCaching, Reformat adds
  // OnlyResized and Reformatting, FormatTail adds OnlyTail to Format's flags, and a change of
  // window size passes OnlyResized alone.
  if (VSmallStep() == 0 || Designing() || !RVData) return;
  RVData->Format_(OnlyResized, ForceFormat, false, 0, GetFormatCanvas(Canvas()), OnlyTail, NoCaching, Reformatting,
                  true, false);
}

void TCustomVazeVeda::Format() {
  if (Destroying()) return;
  DoFormat(false, true, false, true, false);
  // The repaint follows the layout, since painting earlier would show the old positions. Without
  // rvoFormatInvalidate the caller has to repaint by itself.
  if (FOptions.Contains(rvoFormatInvalidate)) InvalidateAll();
  if (FAnimationMode == rvaniOnFormat) StartAnimation();
}

void TCustomVazeVeda::Reformat() {
  // The pass below asks for a resize-only layout. A document still marked as unformatted gets a
  // complete Format instead.
  if (RVData && RVData->State.Contains(rvstEditorUnformatted)) {
    Format();
    return;
  }
  DoFormat(true, true, false, true, true);
  if (FOptions.Contains(rvoFormatInvalidate)) InvalidateAll();
}

void TCustomVazeVeda::FormatTail() {
  DoFormat(false, true, true, true, false);
  if (FOptions.Contains(rvoFormatInvalidate)) InvalidateAll();
}

namespace {

// The viewers of the extra documents of a root (headers, footers and other named documents).
std::vector<TObject*> ExtraDocumentObjects(RUrozEzadRVData* Data) {
  // The objects in the list are the documents: FormatAll and ReformatAll look up the viewer of
  // each with ViewerOfData, and ClearAll uses them directly. The pointers are copied, so changes
  // to the list during the caller's loop do not disturb it, but the documents themselves must live
  // until the loop ends. No document or no list gives an empty vector.
  std::vector<TObject*> result;
  TRVDataRootProperties* props = Data ? Data->GetRootProperties() : nullptr;
  TRVStringList* list = props ? props->GetExtraDocuments() : nullptr;
  if (list)
    for (Integer i = 0; i < list->Count(); ++i) result.push_back(list->GetObject(i));
  return result;
}

}  // namespace

void TCustomVazeVeda::FormatAll() {
  // The extra documents belong to the root, so a nested viewer skips them and formats itself
  // alone. They are formatted first, then the host is told, and the main document comes last.
  // Documents without a viewer are passed over.
  if (IsRoot())
    for (TObject* obj : ExtraDocumentObjects(RVData))
      if (TCustomVazeVeda* viewer = ViewerOfData(obj)) viewer->Format();
  if (IRVVudizOderEzuvInterface* host = LayoutHost()) host->AfterFormatAll(true);
  Format();
}

void TCustomVazeVeda::ReformatAll() {
  if (IsRoot())
    for (TObject* obj : ExtraDocumentObjects(RVData))
      if (TCustomVazeVeda* viewer = ViewerOfData(obj)) viewer->Reformat();
  if (IRVVudizOderEzuvInterface* host = LayoutHost()) host->AfterFormatAll(true);
  Reformat();
}

void TCustomVazeVeda::ClearAll() {
  // Works on the documents directly and not through their viewers, so an extra document that no
  // viewer shows is emptied as well. The host gets false here, where FormatAll and ReformatAll
  // pass true.
  if (IsRoot())
    for (TObject* obj : ExtraDocumentObjects(RVData))
      if (auto* data = dynamic_cast<TCustomRVData*>(obj)) data->Clear();
  if (IRVVudizOderEzuvInterface* host = LayoutHost()) host->AfterFormatAll(false);
  Clear();
}

void TCustomVazeVeda::Clear() {
  if (RVData) RVData->Clear();
}

void TCustomVazeVeda::InvalidateAll() {
  // Repaints the viewer together with the windows inside it. A child viewer is handled by
  // recursion; for another windowed child the controls within it are gathered through its
  // tab-order list. Windows that have not been created yet are skipped, since they will be painted
  // when they appear.
  if (Destroying() || !HandleAllocated()) return;
  Invalidate();
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* child = Controls(i);
    if (auto* viewer = dynamic_cast<TCustomVazeVeda*>(child))
      viewer->InvalidateAll();
    else if (auto* win = dynamic_cast<TWinControl*>(child); win && win->HandleAllocated()) {
      win->Invalidate();
      std::vector<TWinControl*> inner;
      win->GetTabOrderList(inner);
      for (TWinControl* c : inner)
        if (c->HandleAllocated()) c->Invalidate();
    }
  }
}

TCanvas* TCustomVazeVeda::GetFormatCanvas(TCanvas* DefCanvas) {
  // Text measured on the host's canvas gets the host's line breaks; without a host, or if it
  // offers no canvas, the caller's canvas is used.
  if (IRVVudizOderEzuvInterface* host = LayoutHost())
    if (TCanvas* canvas = host->GetFormatCanvas()) return canvas;
  return DefCanvas;
}

// ---------------------------------------------------------------------------------------------
// Coordinates

TPoint TCustomVazeVeda::ClientToDocument(const TPoint& P) {
  // Takes the origin away and adds the scroll offsets. With origin (10, 0) and scroll offsets (0,
  // 200), client point (50, 30) becomes document point (40, 230). DocumentToClient is the exact
  // inverse and leads back to (50, 30), so a change to one of them needs the same change in the
  // other.
  Integer x = 0, y = 0;
  RVData->GetOriginEx(x, y);
  return TPoint(P.X + RVData->GetHOffs() - x, P.Y + RVData->GetVOffs() - y);
}

TPoint TCustomVazeVeda::DocumentToClient(const TPoint& P) {
  Integer x = 0, y = 0;
  RVData->GetOriginEx(x, y);
  return TPoint(P.X + x - RVData->GetHOffs(), P.Y + y - RVData->GetVOffs());
}

// ---------------------------------------------------------------------------------------------
// Properties by identifier

Integer TCustomVazeVeda::GetIntProperty(TRVIntProperty Prop) {
  // The document parameters are fetched only if they have been assigned; otherwise dp is null and
  // each property taken from them reads 0. The setters differ: they go through DocParameters() in
  // any case.
  TRVDocParameters* dp = DocParametersAssigned() ? DocParameters() : nullptr;
  switch (Prop) {
    case rvipLeftMargin: return FLeftMargin;
    case rvipRightMargin: return FRightMargin;
    case rvipTopMargin: return FTopMargin;
    case rvipBottomMargin: return FBottomMargin;
    case rvipMaxTextWidth: return FMaxTextWidth;
    case rvipMinTextWidth: return FMinTextWidth;
    case rvipBackgroundStyle: return BackgroundStyle();
    case rvipColor: return static_cast<Integer>(Color());
    case rvipBiDiMode: return BiDiMode();
    case rvipDPUnits: return dp ? Integer(dp->Units()) : 0;
    case rvipDPOrientation: return dp ? Integer(dp->Orientation()) : 0;
    case rvipDPTitlePage: return dp ? Integer(dp->TitlePage()) : 0;
    case rvipDPFacingPages: return dp ? Integer(dp->FacingPages()) : 0;
    case rvipDPMirrorMargins: return dp ? Integer(dp->MirrorMargins()) : 0;
  }
  return 0;
}

void TCustomVazeVeda::SetIntProperty(TRVIntProperty Prop, Integer Value) {
  // Values are stored without a new layout or repaint, so several can be set in a row and the
  // caller formats once at the end. Numbers outside an enumeration's range are ignored and do not
  // reach the cast, which leaves the old value in place. BiDiMode uses the variant that skips
  // formatting for the same reason.
  switch (Prop) {
    case rvipLeftMargin: FLeftMargin = Value; return;
    case rvipRightMargin: FRightMargin = Value; return;
    case rvipTopMargin: FTopMargin = Value; return;
    case rvipBottomMargin: FBottomMargin = Value; return;
    case rvipMaxTextWidth: FMaxTextWidth = Value; return;
    case rvipMinTextWidth: FMinTextWidth = Value; return;
    case rvipBackgroundStyle:
      if (Value >= bsNoBitmap && Value <= bsBottomRight) SetBackgroundStyle(static_cast<TBackgroundStyle>(Value));
      return;
    case rvipColor: SetColor(static_cast<TColor>(Value)); return;
    case rvipBiDiMode:
      if (Value >= rvbdUnspecified && Value <= rvbdRightToLeft) SetBiDiModeWithoutFormatting(TRVBiDiMode(Value));
      return;
    case rvipDPUnits:
      if (Value >= rvuInches && Value <= rvuPoints) DocParameters()->SetUnits(static_cast<TRVUnits>(Value));
      return;
    case rvipDPOrientation:
      if (Value == poPortrait || Value == poLandscape)
        DocParameters()->SetOrientation(static_cast<TPrinterOrientation>(Value));
      return;
    case rvipDPTitlePage: DocParameters()->SetTitlePage(Value != 0); return;
    case rvipDPFacingPages: DocParameters()->SetFacingPages(Value != 0); return;
    case rvipDPMirrorMargins: DocParameters()->SetMirrorMargins(Value != 0); return;
  }
}

TRVUnicodeString TCustomVazeVeda::GetStrProperty(TRVStrProperty Prop) {
  // Unassigned document parameters read as an empty string.
  if (!DocParametersAssigned()) return TRVUnicodeString();
  switch (Prop) {
    case rvspDPTitle: return DocParameters()->Title();
    case rvspDPAuthor: return DocParameters()->Author();
    case rvspDPComments: return DocParameters()->Comments();
  }
  return TRVUnicodeString();
}

void TCustomVazeVeda::SetStrProperty(TRVStrProperty Prop, const TRVUnicodeString& Value) {
  switch (Prop) {
    case rvspDPTitle: DocParameters()->SetTitle(Value); return;
    case rvspDPAuthor: DocParameters()->SetAuthor(Value); return;
    case rvspDPComments: DocParameters()->SetComments(Value); return;
  }
}

TRVLength TCustomVazeVeda::GetFloatProperty(TRVFloatProperty Prop) {
  if (!DocParametersAssigned()) {
    // Stands in for document parameters that are not assigned: 1.25 for the side margins, 1 for
    // top and bottom, 0.5 for the header and footer positions. A caller that also asks for the
    // units gets 0 from GetIntProperty in this state.
    switch (Prop) {
      case rvfpDPLeftMargin:
      case rvfpDPRightMargin: return 1.25L;
      case rvfpDPTopMargin:
      case rvfpDPBottomMargin: return 1;
      case rvfpDPHeaderY:
      case rvfpDPFooterY: return 0.5L;
    }
    return 0;
  }
  TRVDocParameters* dp = DocParameters();
  switch (Prop) {
    case rvfpDPLeftMargin: return dp->LeftMargin();
    case rvfpDPRightMargin: return dp->RightMargin();
    case rvfpDPTopMargin: return dp->TopMargin();
    case rvfpDPBottomMargin: return dp->BottomMargin();
    case rvfpDPHeaderY: return dp->HeaderY();
    case rvfpDPFooterY: return dp->FooterY();
  }
  return 0;
}

void TCustomVazeVeda::SetFloatProperty(TRVFloatProperty Prop, TRVLength Value) {
  switch (Prop) {
    case rvfpDPLeftMargin: DocParameters()->SetLeftMargin(Value); return;
    case rvfpDPRightMargin: DocParameters()->SetRightMargin(Value); return;
    case rvfpDPTopMargin: DocParameters()->SetTopMargin(Value); return;
    case rvfpDPBottomMargin: DocParameters()->SetBottomMargin(Value); return;
    case rvfpDPHeaderY: DocParameters()->SetHeaderY(Value); return;
    case rvfpDPFooterY: DocParameters()->SetFooterY(Value); return;
  }
}

// ---------------------------------------------------------------------------------------------
// Document setup

bool TCustomVazeVeda::DocParametersAssigned() {
  // Can be called without a document, where it answers false. DocParameters below has no such test
  // and needs RVData.
  TRVDataRootProperties* props = RVData ? RVData->GetRootProperties() : nullptr;
  return props && props->IsDocParametersAssigned();
}

TRVDocParameters* TCustomVazeVeda::DocParameters() { return RVData->GetRootProperties()->GetDocParameters(); }

void TCustomVazeVeda::SetDocParameters(TRVDocParameters* Value) { RVData->GetRootProperties()->SetDocParameters(Value); }

TRVLayoutInfo* TCustomVazeVeda::CreateLayoutInfo() {
  // The caller owns the returned object. The same seven values are read back by ApplyLayoutInfo,
  // so a field added to one method belongs in the other too.
  auto* layout = new TRVLayoutInfo();
  layout->LeftMargin = FLeftMargin;
  layout->RightMargin = FRightMargin;
  layout->TopMargin = FTopMargin;
  layout->BottomMargin = FBottomMargin;
  layout->MinTextWidth = FMinTextWidth;
  layout->MaxTextWidth = FMaxTextWidth;
  layout->BiDiMode = BiDiMode();
  return layout;
}

void TCustomVazeVeda::ApplyLayoutInfo(TRVLayoutInfo* Layout) {
  // Takes over the values without a layout, and the text direction with formatting held back; the
  // caller formats afterwards. Layout remains the caller's.
  FLeftMargin = Layout->LeftMargin;
  FRightMargin = Layout->RightMargin;
  FTopMargin = Layout->TopMargin;
  FBottomMargin = Layout->BottomMargin;
  FMinTextWidth = Layout->MinTextWidth;
  FMaxTextWidth = Layout->MaxTextWidth;
  SetBiDiModeWithoutFormatting(Layout->BiDiMode);
}

void TCustomVazeVeda::SetBiDiModeWithoutFormatting(TRVBiDiMode Value) {
  // SetBiDiMode ends with a Format unless it finds this state on the document. The scope takes the
  // state away again on return or on an exception. It needs a document, which SetBiDiMode alone
  // does not.
  TStateScope skip(RVData, rvstSkipFormatting);
  SetBiDiMode(Value);
}

Integer TCustomVazeVeda::DocumentPixelsPerInch() const { return RVData->GetRootProperties()->DocumentPixelsPerInch; }

void TCustomVazeVeda::SetDocumentPixelsPerInch(Integer Value) {
  TRVDataRootProperties* props = RVData->GetRootProperties();
  props->DocumentPixelsPerInch = Value;
  // The control's font keeps its point size at the new resolution.
  const Integer size = Font()->GetSize();
  Font()->SetPixelsPerInch(props->GetRealDocumentPixelsPerInch());
  Font()->SetSize(size);
}

void TCustomVazeVeda::ConvertDocToDifferentUnits(TRVStyleUnits NewUnits) {
  // The sheet's present units are taken as the units to convert from, so this has to run before
  // the sheet itself is switched. If the sheet has the new units already, nothing is converted and
  // the lengths in the documents stay as they were.
  if (!FStyle || NewUnits == FStyle->Units()) return;
  // Asked of a cell editor, the whole tree is converted: the style sheet's units, which the
  // caller changes next, are those of every document of the tree.
  RVData->GetTreeRoot()->ConvertToDifferentUnits(FStyle->Units(), NewUnits, true);
}

void TCustomVazeVeda::RefreshSequences() {
  // Without a list of sequences, or without a style sheet, there is nothing to number. The
  // counters are recalculated from index 0 before the strings, since the displayed text is made
  // from the counter values.
  TRVSeqList* list = RVData->GetSeqList(false);
  if (!list || !FStyle) return;
  list->RecalcCounters(0, FStyle, true);
  list->RecalcDisplayStrings(FStyle);
}

void TCustomVazeVeda::RefreshListMarkers() {
  // Follows the same order as RefreshSequences, for the list markers: counters first, then their
  // texts.
  TRVMarkerList* list = RVData->GetMarkers(false);
  if (!list || !FStyle) return;
  list->RecalcCounters(0, FStyle, true);
  list->RecalcDisplayStrings(FStyle);
}

// ---------------------------------------------------------------------------------------------
// Handlers registered with the root

namespace {

using THandlerList = std::unique_ptr<TRVEventHandlerList> TRVDataRootEvents::*;

// Registers or unregisters a component's handler in one of the root events' lists; nothing
// while the viewer has no document.
void RegisterRootHandler(RUrozEzadRVData* Data, THandlerList List, TComponent* Component, const TNotifyEvent* Event) {
  // List is a pointer to a member, which lets one function serve the six handler lists of the root
  // events. A null Event means unregister. The list is handed over as the owning pointer itself,
  // not as the object it holds, so it may still be empty.
  if (!Data) return;
  TRVDataRootEvents* events = Data->GetRootEvents();
  if (Event)
    TCustomRVDataEvents::RegisterEventHandler(Component, *Event, events->*List);
  else
    TCustomRVDataEvents::UnregisterEventHandler(Component, events->*List);
}

}  // namespace

void TCustomVazeVeda::RegisterStyleTemplatesChangeHandler(TComponent* Component, TNotifyEvent Event) {
  RegisterRootHandler(RVData, &TRVDataRootEvents::StyleTemplatesChangeHandlers, Component, &Event);
}
void TCustomVazeVeda::UnregisterStyleTemplatesChangeHandler(TComponent* Component) {
  RegisterRootHandler(RVData, &TRVDataRootEvents::StyleTemplatesChangeHandlers, Component, nullptr);
}
void TCustomVazeVeda::RegisterHScrollHandler(TComponent* Component, TNotifyEvent Event) {
  RegisterRootHandler(RVData, &TRVDataRootEvents::HScrollHandlers, Component, &Event);
}
void TCustomVazeVeda::UnregisterHScrollHandler(TComponent* Component) {
  RegisterRootHandler(RVData, &TRVDataRootEvents::HScrollHandlers, Component, nullptr);
}
void TCustomVazeVeda::RegisterVScrollHandler(TComponent* Component, TNotifyEvent Event) {
  RegisterRootHandler(RVData, &TRVDataRootEvents::VScrollHandlers, Component, &Event);
}
void TCustomVazeVeda::UnregisterVScrollHandler(TComponent* Component) {
  RegisterRootHandler(RVData, &TRVDataRootEvents::VScrollHandlers, Component, nullptr);
}
void TCustomVazeVeda::RegisterSaveHandler(TComponent* Component, TNotifyEvent Event) {
  RegisterRootHandler(RVData, &TRVDataRootEvents::SaveHandlers, Component, &Event);
}
void TCustomVazeVeda::UnRegisterSaveHandler(TComponent* Component) {
  RegisterRootHandler(RVData, &TRVDataRootEvents::SaveHandlers, Component, nullptr);
}
void TCustomVazeVeda::RegisterClearHandler(TComponent* Component, TNotifyEvent Event) {
  RegisterRootHandler(RVData, &TRVDataRootEvents::ClearHandlers, Component, &Event);
}
void TCustomVazeVeda::UnRegisterClearHandler(TComponent* Component) {
  RegisterRootHandler(RVData, &TRVDataRootEvents::ClearHandlers, Component, nullptr);
}
void TCustomVazeVeda::RegisterResizeHandler(TComponent* Component, TNotifyEvent Event) {
  RegisterRootHandler(RVData, &TRVDataRootEvents::ResizeHandlers, Component, &Event);
}
void TCustomVazeVeda::UnregisterResizeHandler(TComponent* Component) {
  RegisterRootHandler(RVData, &TRVDataRootEvents::ResizeHandlers, Component, nullptr);
}

bool TCustomVazeVeda::SetInsertControlHandler(std::function<void(TObject* Sender, TControl* Control)> Event) {
  // There is a single slot, not a list. A second handler is refused with false while one is set;
  // passing an empty function frees the slot and succeeds even if it was free already.
  TRVDataRootEvents* events = RVData->GetRootEvents();
  if (Event && events->OnInsertControl) return false;
  events->OnInsertControl = std::move(Event);
  return true;
}

void TCustomVazeVeda::SetHeader(TCustomRVData* Header, TRVHFType HeaderType) { RVData->SetHeader(Header, HeaderType); }

void TCustomVazeVeda::SetFooter(TCustomRVData* Footer, TRVHFType FooterType) { RVData->SetFooter(Footer, FooterType); }

void TCustomVazeVeda::GetFocusedItem(TCustomRVFormattedData*& ARVData, Integer& AItemNo) {
  ARVData = RVData->TopLevelFocusedRVData;
  AItemNo = RVData->TopLevelFocusedItemNo;
}

// ---------------------------------------------------------------------------------------------
// Smart popup and selection handles

namespace {

// Popup button and selection handles are kept at the absolute root, so that nested editors share
// them. If the root is of another class, Data itself takes its place; the result is null only for
// a null Data.
RUrozEzadRVData* AbsoluteRootData(RUrozEzadRVData* Data) {
  auto* root = Data ? dynamic_cast<RUrozEzadRVData*>(Data->GetAbsoluteRootData()) : nullptr;
  return root ? root : Data;
}

// Runs with the child alignment of a control suspended; the caller placed the children itself.
template <typename F>
void WithAlignmentSuspended(TWinControl* Parent, F&& Work) {
  // Adding or removing a child would otherwise make the parent arrange its children again. The
  // pending request is dropped before alignment is enabled, because EnableAlign would carry it
  // out. The exception path does the same, so that each DisableAlign has its EnableAlign. Without
  // a parent the work simply runs.
  if (!Parent) {
    Work();
    return;
  }
  Parent->DisableAlign();
  try {
    Work();
  } catch (...) {
    Parent->SetAlignmentNeeded(false);
    Parent->EnableAlign();
    throw;
  }
  Parent->SetAlignmentNeeded(false);
  Parent->EnableAlign();
}

}  // namespace

bool TCustomVazeVeda::SmartPopupVisible() {
  RUrozEzadRVData* root = AbsoluteRootData(RVData);
  // The existence of the button counts as visible, which is why hiding it destroys it.
  return root && root->FSmartPopupButton != nullptr;
}

void TCustomVazeVeda::SetSmartPopupVisible(bool Value) {
  RUrozEzadRVData* root = AbsoluteRootData(RVData);
  if (!root) return;
  // A request to show the popup in design mode is treated as a request to hide it.
  if (!Value || Designing()) {
    if (root->FSmartPopupButton)
      WithAlignmentSuspended(root->FSmartPopupButton->Parent(), [&] { root->FSmartPopupButton.reset(); });
    return;
  }
  if (!root->FSmartPopupButton) {
    // No page-layout host places buttons in this program: the button lives in the root's viewer.
    auto* parent = dynamic_cast<TWinControl*>(root->FVazeVeda);
    auto button = std::make_unique<TRVSmartPopupButton>(this);
    // The button stays hidden until it has its parent and properties and BeforeShowSmartPopup has
    // run, so it does not flash up unfinished.
    button->SetVisible(false);
    if (parent) button->SetParent(parent);
    button->SetSmartPopupProperties(SmartPopupProperties());
    root->FSmartPopupButton = std::move(button);
  }
  BeforeShowSmartPopup();
  // The pointer is fetched again and tested, because BeforeShowSmartPopup may have taken the
  // button away.
  if (TRVSmartPopupButton* button = root->FSmartPopupButton.get()) {
    button->SetVisible(true);
    button->BringToFront();
  }
}

TRVSmartPopupProperties* TCustomVazeVeda::SmartPopupProperties() {
  if (!FSmartPopupProperties) {
    FSmartPopupProperties = std::make_unique<TRVSmartPopupProperties>();
    FSmartPopupProperties->VazeVeda = this;
  }
  return FSmartPopupProperties.get();
}

void TCustomVazeVeda::SetSmartPopupProperties(TRVSmartPopupProperties* Value) {
  // Null drops the object, and the next SmartPopupProperties call makes one with default values.
  // Another object is copied by Assign and stays the caller's. Assigning the viewer's own object
  // does nothing. SetDocObjects and SetRTFReadProperties follow the same pattern.
  if (!Value) {
    FSmartPopupProperties.reset();
    return;
  }
  if (Value != FSmartPopupProperties.get()) SmartPopupProperties()->Assign(Value);
}

bool TCustomVazeVeda::SelectionHandlesVisible() { return RVData->GetSelectionHandles() != nullptr; }

void TCustomVazeVeda::SetSelectionHandlesVisible(bool Value) {
  // Setting the present state again does nothing, so existing handles are not made anew. The
  // handles are created and destroyed on the root's document, and the whole viewer is repainted
  // because they may lie over child windows.
  if (Value == SelectionHandlesVisible()) return;
  RUrozEzadRVData* root = AbsoluteRootData(RVData);
  if (Value) {
    root->CreateSelectionHandles(true);
    root->UpdateSelectionHandles(true);
  } else {
    root->DestroySelectionHandles();
  }
  InvalidateAll();
}

// ---------------------------------------------------------------------------------------------
// Root notifications, live spelling and animation

void TCustomVazeVeda::DoBeforeSaving() {
  // Only a root viewer announces saving and clearing; a nested editor keeps silent, so the
  // registered handlers are not called once for every editor.
  if (IsRoot() && RVData) RVData->GetRootEvents()->ExecuteSave();
}

void TCustomVazeVeda::DoOnClear() {
  if (IsRoot() && RVData) RVData->GetRootEvents()->ExecuteClear();
}

void TCustomVazeVeda::ClearLiveSpellingResults() {
  // The worker ends before the marks are removed, since it could otherwise mark words again behind
  // the enumeration. The thread is gone afterwards, and live spelling has to be started anew.
  // Without a thread the items are not visited at all.
  if (!FWordEnumThread) return;
  FreeWordEnumThread();
  RVData->EnumItems(
      [](TCustomRVData* Data, Integer ItemNo, Integer, const UnicodeString&, bool&) {
        Data->GetItem(ItemNo)->ClearLiveSpellingResult();
      },
      0, UnicodeString());
  InvalidateAll();
}

void TCustomVazeVeda::StartAnimation() {
  // The flag is set even if there are no animators yet. A list that is active already is left
  // alone, so a repeated call does not restart the timer. LastMinInterval keeps the interval that
  // timer 2 was started with, to be compared with a later MinInterval.
  RVData->FPlayingAnimation = true;
  TRVAnimatorList* list = RVData->FAnimatorList.get();
  if (list && !list->Active) {
    list->Active = true;
    list->LastMinInterval = list->MinInterval;
    if (HandleAllocated()) SetTimer(WindowHandle(), 2, static_cast<UINT>(list->MinInterval));
  }
}

void TCustomVazeVeda::StopAnimation() {
  // May be called without a document. The timer is killed only where a window exists and the list
  // was active, which mirrors the start.
  if (!RVData) return;
  RVData->FPlayingAnimation = false;
  TRVAnimatorList* list = RVData->FAnimatorList.get();
  if (HandleAllocated() && list && list->Active) {
    list->Active = false;
    KillTimer(WindowHandle(), 2);
  }
}

TCustomRVFormattedData* TCustomVazeVeda::GetLiveSpellingRVData() { return RVData; }

void TCustomVazeVeda::DoSpellingCheck(const TRVUnicodeString& AWord, Integer StyleNo, bool& Misspelled) {
  // Runs in the spelling worker's thread, so the handler must be able to work outside the main
  // thread. Without a handler Misspelled keeps the value it came in with.
  if (FOnSpellingCheck) FOnSpellingCheck(this, AWord, StyleNo, Misspelled);
}

TCustomRVData* TCustomVazeVeda::GetViewerRVData() { return RVData; }

TWinControl* TCustomVazeVeda::GetChosenDataEditor(TCustomRVData* ChosenRVData) {
  // Answers nullptr for a document that is not formatted data, for one without an open editor, and
  // for an editor that is no windowed control.
  auto* data = dynamic_cast<TCustomRVFormattedData*>(ChosenRVData);
  return data ? dynamic_cast<TWinControl*>(data->GetEditor()) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Properties

void TCustomVazeVeda::SetAllowSelection(bool Value) {
  if (Value)
    FOptions.Include(rvoAllowSelection);
  else
    FOptions.Exclude(rvoAllowSelection);
}

void TCustomVazeVeda::SetSingleClick(bool Value) {
  if (Value)
    FOptions.Include(rvoSingleClick);
  else
    FOptions.Exclude(rvoSingleClick);
}

TBackgroundStyle TCustomVazeVeda::BackgroundStyle() const { return Background->Style; }

void TCustomVazeVeda::SetBackgroundStyle(TBackgroundStyle Value) {
  Background->Style = Value;
  DoOnBackBitmapChange(this);
}

TGraphic* TCustomVazeVeda::BackgroundBitmap() const { return Background->Bitmap(); }

void TCustomVazeVeda::SetBackgroundBitmap(TGraphic* Value) {
  TGraphic* bitmap = Background->Bitmap();
  // The picture is copied into the existing bitmap, and Value stays the caller's. Null copies an
  // empty bitmap instead of removing the object, which keeps the change handler set in the
  // constructor. A background that has no bitmap ignores the call.
  if (!bitmap || Value == bitmap) return;
  if (Value) {
    bitmap->Assign(Value);
  } else {
    TBitmap empty;
    bitmap->Assign(&empty);
  }
  DoOnBackBitmapChange(this);
}

TRVTabNavigationType TCustomVazeVeda::TabNavigation() { return RVData->TabNavigation; }

void TCustomVazeVeda::SetTabNavigation(TRVTabNavigationType Value) { RVData->TabNavigation = Value; }

Integer TCustomVazeVeda::FirstJumpNo() const { return RVData->FirstJumpNo(); }

void TCustomVazeVeda::SetFirstJumpNo(Integer Value) { RVData->SetFirstJumpNo(Value); }

TRVDocObjectCollection* TCustomVazeVeda::DocObjects() {
  if (!FDocObjects) FDocObjects = std::make_unique<TRVDocObjectCollection>(this);
  return FDocObjects.get();
}

void TCustomVazeVeda::SetDocObjects(TRVDocObjectCollection* Value) {
  if (!Value) {
    FDocObjects.reset();
    return;
  }
  if (Value != FDocObjects.get()) DocObjects()->Assign(Value);
}

void TCustomVazeVeda::SetRTFReadProperties(TRVRTFReaderProperties* Value) {
  if (!Value) {
    FRTFReadProperties.reset();
    return;
  }
  if (Value != FRTFReadProperties.get()) GetRTFReadProperties()->Assign(Value);
}

Integer TCustomVazeVeda::ItemCount() { return RVData->ItemCount(); }

Integer TCustomVazeVeda::DocumentHeight() { return RVData->DocumentHeight; }

Integer TCustomVazeVeda::FirstItemVisible() { return RVData->GetFirstItemVisible(); }

Integer TCustomVazeVeda::LastItemVisible() { return RVData->GetLastItemVisible(); }

TCustomRVData* TCustomVazeVeda::GetHeaderFooterRVData(TRVFullHeaderFooterType HFType) {
  return dynamic_cast<TCustomRVData*>(RVData->GetRootProperties()->GetHeaderFooter(HFType));
}

// Makes a getter and a setter for the root property of the same name: the first use gives
// UseStyleTemplates() and SetUseStyleTemplates(bool). The setters write the field and do nothing
// more, so no layout or repaint follows.
#define RV_ROOT_PROPERTY(Type, Name)                                                              \
  Type TCustomVazeVeda::Name() { return RVData->GetRootProperties()->Name; }                     \
  void TCustomVazeVeda::Set##Name(Type Value) { RVData->GetRootProperties()->Name = Value; }
RV_ROOT_PROPERTY(bool, UseStyleTemplates)
RV_ROOT_PROPERTY(TRVStyleTemplateInsertMode, StyleTemplateInsertMode)
RV_ROOT_PROPERTY(TRVFReaderStyleMode, RVFParaStylesReadMode)
RV_ROOT_PROPERTY(TRVFReaderStyleMode, RVFTextStylesReadMode)
RV_ROOT_PROPERTY(TRVFWarnings, RVFWarnings)
RV_ROOT_PROPERTY(TRVFOptions, RVFOptions)
RV_ROOT_PROPERTY(TRVRTFOptions, RTFOptions)
#undef RV_ROOT_PROPERTY

TRVUnicodeString TCustomVazeVeda::NoteText() { return RVData->GetRootProperties()->NoteText; }

void TCustomVazeVeda::SetNoteText(const TRVUnicodeString& Value) { RVData->GetRootProperties()->NoteText = Value; }

TRVUnicodeString TCustomVazeVeda::Delimiters() { return RVData->GetRootProperties()->Delimiters; }

void TCustomVazeVeda::SetDelimiters(const TRVUnicodeString& Value) { RVData->GetRootProperties()->Delimiters = Value; }

bool TCustomVazeVeda::UseVCLThemes() { return RVData->GetRootProperties()->UseVCLThemes; }

void TCustomVazeVeda::SetUseVCLThemes(bool Value) {
  TRVDataRootProperties* props = RVData->GetRootProperties();
  if (Value == props->UseVCLThemes) return;
  props->UseVCLThemes = Value;
  RVData->ResetAniBackground();
  if (HandleAllocated()) InvalidateAll();
}

TStringList* TCustomVazeVeda::DocProperties() { return RVData->GetRootProperties()->GetDocProperties(); }

void TCustomVazeVeda::SetDocProperties(TStringList* Value) {
  // The root's own list stays in place and takes a copy of the strings; null empties it. Assigning
  // the list to itself is skipped.
  TStringList* props = DocProperties();
  if (Value != props) {
    if (Value)
      props->Assign(*Value);
    else
      props->Clear();
  }
}

TColor TCustomVazeVeda::GetColor() {
  if (Color() != clNone) return Color();
  if (FStyle) return FStyle->Color();
  return clWindow;
}

void TCustomVazeVeda::SetVSmallStep(Integer Value) {
  if (Value <= 0) return;
  // Keeps the height at no more than 32000 scroll steps while the vertical bar is shown. For a
  // height of 320000 a step of 10 gives 32000 and is accepted; 9 gives 35555 and is ignored, so
  // the old step stays. Zero and negative steps were turned away above, which also protects this
  // division.
  if (VScrollVisible() && DocumentHeight() / Value > 32000) return;
  TRVScroller::SetVSmallStep(Value);
}

void TCustomVazeVeda::SetBiDiMode(TRVBiDiMode Value) {
  if (Value == BiDiMode()) return;
  IRVVudizOderEzuvInterface* host = LayoutHost();
  // With a host the field is written directly, and the window is not made again; a root viewer
  // tells the host of the change further down. The selection is dropped before the layout changes
  // under it.
  if (host)
    FBiDiMode = Value;
  else
    TRVScroller::SetBiDiMode(Value);  // the window is made again
  if (!RVData) return;
  RVData->Deselect(nullptr, true);
  if (host && IsRoot()) host->BiDiModeChanged(this);
  // SetBiDiModeWithoutFormatting sets this state to leave the layout to its caller.
  if (!RVData->State.Contains(rvstSkipFormatting)) Format();
}

// ---------------------------------------------------------------------------------------------
// Background, palette, loading, invalidation

void TCustomVazeVeda::DoOnBackBitmapChange(TObject*) {
  // Updating the palette can change the bitmap, and its OnChange leads back here; the test stops
  // that recursion. It also covers calls that come when there is no document.
  if (!RVData || RVData->UpdatingBackgroundPalette()) return;
  // A background that does not move with the text, or a transparent control, cannot be scrolled by
  // shifting the old pixels. RefreshAfterScroll reads this setting too.
  SetFullRedraw(Background->ScrollRequiresFullRedraw() || IsTransparentControl());
  RVData->UpdateBackgroundPaletteInfo(Background.get());
  if (FOptions.Contains(rvoFormatInvalidate)) Invalidate();
  RVData->ResetAniBackground();
}

void TCustomVazeVeda::UpdatePaletteInfo() {
  TRVScroller::UpdatePaletteInfo();
  if (!RVData) return;
  RVData->UpdateItemsPaletteInfo();
  RVData->UpdateBackgroundPaletteInfo(Background.get());
  Invalidate();
}

void TCustomVazeVeda::Loaded() {
  TRVScroller::Loaded();
  UpdatePaletteInfo();
  // A viewer without a parent form is not laid out yet. InitScrollRanges formats a document that
  // has items, so the layout can still follow from there.
  if (GetParentForm(this)) Format();
}

void TCustomVazeVeda::Invalidate() {
  TRVScroller::Invalidate();
  // The host is told which operation took place by a code: 0 for Invalidate, 2 for Update. The
  // document is tested first because both can be called while there is none.
  if (RVData && RVData->GetAbsoluteRootData())
    if (IRVVudizOderEzuvInterface* host = LayoutHost()) host->ControlInvalidated(this, 0);
}

void TCustomVazeVeda::Update() {
  TRVScroller::Update();
  if (RVData && RVData->GetAbsoluteRootData())
    if (IRVVudizOderEzuvInterface* host = LayoutHost()) host->ControlInvalidated(this, 2);
}

void TCustomVazeVeda::Resize() {
  TRVScroller::Resize();
  // Resize handlers are called for the root viewer alone, and not while the document is in the
  // rvstControlHiding state.
  if (IsRoot() && RVData && !RVData->State.Contains(rvstControlHiding)) RVData->GetRootEvents()->ExecuteResize();
}

// ---------------------------------------------------------------------------------------------
// Window

void TCustomVazeVeda::CreateParams(TCreateParams& Params) {
  TRVScroller::CreateParams(Params);
  // The window has no caption of its own: its text is the document's (text messages).
}

void TCustomVazeVeda::CreateWnd() {
  // Size messages that arrive while the window is being made find this flag in WMSize and start no
  // layout. InitScrollRanges clears it and formats once. It is reset on an exception too, as later
  // size changes would otherwise be ignored.
  FCreatingWindow = true;
  try {
    TRVScroller::CreateWnd();
  } catch (...) {
    FCreatingWindow = false;
    throw;
  }
  FCreatingWindow = false;
}

void TCustomVazeVeda::InitScrollPositions() {
  // A document with items keeps its scroll position, so a window that is made again, as after a
  // change of text direction, shows the same place.
  if (RVData && RVData->ItemCount() > 0) return;
  TRVScroller::InitScrollPositions();
}

void TCustomVazeVeda::InitScrollRanges() {
  // Cleared before formatting, so that size messages caused by the layout are handled normally
  // again. Only a document with items is formatted here; an empty one gets the base class's
  // ranges.
  FCreatingWindow = false;
  if (RVData && RVData->ItemCount() > 0)
    DoFormat(true, false, false, false, false);
  else
    TRVScroller::InitScrollRanges();
}

void TCustomVazeVeda::WMSize(TMessage& Message) {
  // Formatting may show or hide a scroll bar, which changes the client area and sends another size
  // message from inside this one. The flag drops such nested messages; without it the two could
  // call each other without end.
  if (FResizing) return;
  FResizing = true;
  try {
    // No layout while printing or while the window is being made. The base class receives the
    // message in either case, after the document has its new layout.
    if (!Flags.Contains(rvflPrinting) && !FCreatingWindow) {
      DoFormat(true, false, false, false, false);
      if (!LayoutHost()) InvalidateAll();
    }
    TRVScroller::Dispatch(Message);
  } catch (...) {
    FResizing = false;
    throw;
  }
  FResizing = false;
}

void TCustomVazeVeda::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SIZE: WMSize(Message); return;
    case WM_ERASEBKGND:
      // The buffered painting covers the whole area.
      Message.Result = 1;
      return;
    default:
      // The handlers are tried in this order, and the first to return true ends the dispatch. What
      // none of them takes goes to the base class.
      if (DispatchViewerMessage(Message) || DispatchEditMessage(Message) || DispatchAnimationTimer(Message)) return;
      TRVScroller::Dispatch(Message);
  }
}

void TCustomVazeVeda::Notification(TComponent* AComponent, TOperation Operation) {
  TRVScroller::Notification(AComponent, Operation);
  // A removed component may be the style sheet, the popup's image list or its menu. Each link is
  // cleared here, since it would otherwise point to a destroyed object.
  if (Operation != opRemove) return;
  if (AComponent == FStyle) SetStyle(nullptr);
  if (FSmartPopupProperties) {
    if (AComponent == FSmartPopupProperties->ImageList()) FSmartPopupProperties->SetImageList(nullptr);
    if (AComponent == FSmartPopupProperties->Menu()) FSmartPopupProperties->SetMenu(nullptr);
  }
}

void TCustomVazeVeda::DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
  // A nested viewer hands the gesture to its parent, with the point moved into the parent's
  // coordinates: (5, 5) in a child placed at (100, 40) becomes (105, 45). This repeats until the
  // root viewer is reached, where the selection handles are.
  if (!IsRoot()) {
    if (auto* parent = dynamic_cast<TCustomVazeVeda*>(Parent())) {
      TGestureEventInfo moved = EventInfo;
      moved.Location = TPoint(EventInfo.Location.X + Left(), EventInfo.Location.Y + Top());
      parent->DoGesture(moved, Handled);
      return;
    }
  }
  TRVSelectionHandles* handles = RVData ? RVData->GetSelectionHandles() : nullptr;
  // A pan belongs to the handles only when it begins or while one of them is being dragged; other
  // pans fall through to the base class, which handles them as without handles.
  if (EventInfo.GestureID == igiPan && handles && (EventInfo.Flags.Contains(gfBegin) || handles->Dragging())) {
    // Inertia events come after the finger has left the screen. They count as handled but move
    // nothing, so the selection stays where the finger left it.
    if (!EventInfo.Flags.Contains(gfInertia)) {
      TPoint p = ClientToDocument(EventInfo.Location);
      if (auto* data = dynamic_cast<TCustomRVFormattedData*>(handles->RVData))
        data->RotateCoordsFromScreenToDocAbs(p.X, p.Y);
      if (EventInfo.Flags.Contains(gfBegin)) {
        // The hook decides whether the pan starts on a handle. If it declines, or no hook is set,
        // the base class gets the gesture.
        if (RVPanSelectionHandles && RVPanSelectionHandles(handles, rvhpBegin, p.X, p.Y)) {
          InvalidateAll();
        } else {
          TRVScroller::DoGesture(EventInfo, Handled);
          return;
        }
      } else if (EventInfo.Flags.Contains(gfEnd)) {
        if (RVPanSelectionHandles) RVPanSelectionHandles(handles, rvhpEnd, p.X, p.Y);
        // The selection event is raised once, at the end of the pan, and not for each movement in
        // between.
        RVData->DoSelect();
        InvalidateAll();
      } else if (RVPanSelectionHandles && RVPanSelectionHandles(handles, rvhpMove, p.X, p.Y)) {
        InvalidateAll();
      }
    }
    Handled = true;
    return;
  }
  TRVScroller::DoGesture(EventInfo, Handled);
}

// ---------------------------------------------------------------------------------------------
// Painting

void TCustomVazeVeda::DrawNotice(const UnicodeString& Text) {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(GetColor());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Pen()->SetColor(Ctl3D() ? clWindow : clWindowText);
  canvas->Font()->SetName(u"MS Sans Serif");
  canvas->Font()->SetSize(8);
  canvas->Font()->SetColor(clWindowText);
  canvas->Font()->SetStyle(TFontStyles{});
  TRect client = ClientRect();
  // The whole area is filled first, because the erase message is answered without any drawing.
  canvas->FillRect(client);
  RECT r{client.Left, client.Top, client.Right, client.Bottom};
  // The cast is possible because char16_t and WCHAR are both 16 bits wide on Windows. The text is
  // broken between words, and what does not fit into the client area is cut off.
  DrawTextW(canvas->GetHandle(), reinterpret_cast<const WCHAR*>(Text.c_str()), static_cast<int>(Text.size()), &r,
            DT_WORDBREAK);
  if (!Ctl3D()) {
    canvas->Brush()->SetColor(clWindowText);
    canvas->FrameRect(client);
  }
}

void TCustomVazeVeda::Paint() {
  // Without a style sheet the text cannot be drawn, so a message says what is missing; in design
  // mode a notice takes the document's place. Both return before the document is touched.
  if (Designing()) {
    DrawNotice(::Format(u"%s:%s %s (%s)", {Name(), ClassName(), UnicodeString(kVersionText), UnicodeString(kVendorAddress)}));
    return;
  }
  if (!FStyle) {
    DrawNotice(UnicodeString(u"Style is not defined\r") +
               ::Format(u"Create a TRVStyle object and assign it to %s.Style", {Name()}));
    return;
  }
  // A viewer inside a layout host draws no document here; Invalidate and Update pass the news on
  // to the host instead.
  if (LayoutHost()) return;
  // An XOR drawing disappears when it is drawn a second time at the same place. It is removed
  // before the document is painted and drawn again after OnPaint; if the painting went over it,
  // the next removal would leave a mark instead of erasing one.
  const bool xorShown = RVData->ClearXorDrawing();
  RVData->PaintBuffered();
  if (FOnPaint) FOnPaint(this, Canvas(), false);
  if (xorShown) RVData->XorDrawing();
}

// ---------------------------------------------------------------------------------------------
// The published properties

RV_PUBLISHED(RUrozEzad, Prop("BottomMargin", &RUrozEzad::BottomMargin, &RUrozEzad::SetBottomMargin).Default(5),
             Prop("LeftMargin", &RUrozEzad::LeftMargin, &RUrozEzad::SetLeftMargin).Default(5),
             Prop("MaxLength", &RUrozEzad::MaxLength, &RUrozEzad::SetMaxLength).Default(0),
             Prop("MaxTextWidth", &RUrozEzad::MaxTextWidth, &RUrozEzad::SetMaxTextWidth).Default(0),
             Prop("MinTextWidth", &RUrozEzad::MinTextWidth, &RUrozEzad::SetMinTextWidth).Default(0),
             Prop("Options", &RUrozEzad::Options, &RUrozEzad::SetOptions).Default(RVDefaultViewerOptions),
             Prop("RightMargin", &RUrozEzad::RightMargin, &RUrozEzad::SetRightMargin).Default(5),
             Prop("TopMargin", &RUrozEzad::TopMargin, &RUrozEzad::SetTopMargin).Default(5),
             Prop("VAlign", &RUrozEzad::VAlign, &RUrozEzad::SetVAlign).Default(tlTop),
             Prop("WordWrap", &RUrozEzad::WordWrap, &RUrozEzad::SetWordWrap).Default(true),
             Prop("Cursor", &RUrozEzad::RVCursor, &RUrozEzad::SetRVCursor).Default(crDefault),
             Prop("FirstJumpNo", &RUrozEzad::FirstJumpNo, &RUrozEzad::SetFirstJumpNo).Default(0),
             Prop("DocumentPixelsPerInch", &RUrozEzad::DocumentPixelsPerInch, &RUrozEzad::SetDocumentPixelsPerInch)
                 .Default(0),
             Prop("BiDiMode", &RUrozEzad::BiDiMode, &RUrozEzad::SetBiDiMode).Default(rvbdUnspecified),
             Prop("HScrollVisible", &RUrozEzad::HScrollVisible, &RUrozEzad::SetHScrollVisible).Default(true),
             Prop("VScrollVisible", &RUrozEzad::VScrollVisible, &RUrozEzad::SetVScrollVisible).Default(true),
             Prop("Tracking", &RUrozEzad::Tracking, &RUrozEzad::SetTracking).Default(true),
             Prop("UseXPThemes", &RUrozEzad::UseXPThemes, &RUrozEzad::SetUseXPThemes).Default(true),
             Prop("WheelStep", &RUrozEzad::WheelStep, &RUrozEzad::SetWheelStep).Default(2))
