/*
 * Puts a live control into the text flow as a document item: it measures it with its border,
 * places it when the text is laid out, detaches it for undo and hiding, draws it for print, and
 * writes and reads it as an RVF record. The item normally owns the control, and `Control` may be
 * null, in which case a placeholder keeps the record's class name and body so a later save can
 * write them back. Attaching only hides and parents the control; AdjustInserted gives it a
 * position and shows it. Reading is fed one line at a time, so fields set by earlier lines decide
 * how the body, which comes last, is treated. HTML, RTF, DocX and plain text hold only what the
 * application answers for the control.
 */
#include "RVControlItem.h"
#include "RVHtmlSave.h"

#include <algorithm>

#include "CRVData.h"
#include "Controls.h"
#include "Graphics.h"
#include "RVBreakItem.h"
#include "RVDataRootProps.h"
#include "RVFMisc.h"
#include "RVGrIn.h"
#include "RVHTMLFuncs.h"
#include "RVLabelItem.h"
#include "RVStrFuncs.h"
#include "RVStyle.h"
#include "RVUni.h"
#include "StdCtrls.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVControlItemInfo, TRVRectItemInfo, TCustomRVData*)

namespace {
// The control item is the factory's built-in kind -5; the controls it reads are registered.
struct TControlUnitInit {
  TControlUnitInit() {
    // The number must equal the StyleNo that both constructors set. A record with this number is
    // then created as a control item.
    RVSetBuiltInItemClass(-5, TRVControlItemInfo::StaticClass());
    RVRegisterStdControls();
  }
} GControlUnitInit;

// Null when there is no data or when its parent control is not a windowed one. Callers hand the
// result straight to SetParent, so null leaves the control without a parent.
TWinControl* ParentWindowOf(TCustomRVData* ARVData) {
  return ARVData ? dynamic_cast<TWinControl*>(ARVData->GetParentControl()) : nullptr;
}

// Adds a state to the absolute root for the duration, taking it off again only when it was not
// there before.
class TRootStateScope {
 public:
  TRootStateScope(TCustomRVData* data, TRVState state) : FRoot(data ? data->GetAbsoluteRootData() : nullptr), FState(state) {
    if (FRoot) {
      FHad = FRoot->State.Contains(state);
      FRoot->State.Include(state);
    }
  }
  // With nested scopes for the same state, the inner one finds it already set and leaves it alone,
  // and the outer one removes it. Without data there is no root and the scope does nothing.
  ~TRootStateScope() {
    if (FRoot && !FHad) FRoot->State.Exclude(FState);
  }

 private:
  // Not owned; the root has to outlive the scope.
  TCustomRVData* FRoot;
  TRVState FState;
  bool FHad = false;
};
}  // namespace

TRVControlItemInfo::TRVControlItemInfo(TCustomRVData* ARVData) : TRVRectItemInfo(ARVData) { StyleNo = -5; }

TRVControlItemInfo::TRVControlItemInfo(TCustomRVData* ARVData, TControl* AControl, TRVVAlign AVAlign)
    : TRVRectItemInfo(ARVData) {
  StyleNo = -5;
  Control = AControl;
  VAlign = AVAlign;
}

TRVControlItemInfo::~TRVControlItemInfo() {
  // A shared control belongs to the application and survives the item, unless the item created it
  // itself while reading a file. Deleting a null control does nothing.
  if (!FShared || FControlMadeByReading) delete Control;
}

// The flag is kept even when the control has no parent. Such a control is left untouched here and
// gets its visibility from AdjustInserted, which shows it only if the flag is set.
void TRVControlItemInfo::SetVisible(bool Value) {
  FVisible = Value;
  if (Control && Control->Parent()) Control->SetVisible(Value);
}

// Copies settings and the placeholder record, not the control. A copied placeholder can therefore
// still write the class name and body it was read from, while the copy of an item with a live
// control has to be given a control separately.
void TRVControlItemInfo::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TRVControlItemInfo*>(Source)) {
    PercentWidth = src->PercentWidth;
    FResizable = src->FResizable;
    FVisible = src->FVisible;
    FDPIScalable = src->FDPIScalable;
    FPlaceholder = src->FPlaceholder;
    FPlaceholderClassName = src->FPlaceholderClassName;
    FPlaceholderBody = src->FPlaceholderBody;
  }
  TRVRectItemInfo::Assign(Source);
}

// ---------------------------------------------------------------------------------------------
// Sizes

Integer TRVControlItemInfo::BorderX(TRVStyle* ARVStyle, Integer PixelsPerInch) const {
  // The border is stored in the style's units and converted to pixels here; without a style the
  // stored number is used as it is.
  return ARVStyle ? ARVStyle->GetAsPixels(GetBorderWidth(), PixelsPerInch, 1) : GetBorderWidth();
}

Integer TRVControlItemInfo::BorderY(TRVStyle* ARVStyle, Integer PixelsPerInch) const {
  return ARVStyle ? ARVStyle->GetAsPixels(GetBorderHeight(), PixelsPerInch, 1) : GetBorderHeight();
}

Integer TRVControlItemInfo::GetWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) {
  // The control's own width is already in pixels, so only the border is converted. A control 100
  // wide with a 3 pixel border gives 100 + 2 * 3 = 106.
  return (Control ? Control->Width() : 0) + 2 * BorderX(ARVStyle, PixelsPerInch);
}

Integer TRVControlItemInfo::GetHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) {
  return (Control ? Control->Height() : 0) + 2 * BorderY(ARVStyle, PixelsPerInch);
}

Integer TRVControlItemInfo::GetImageWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) {
  return Control ? Control->Width() : 0;
}

Integer TRVControlItemInfo::GetImageHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) {
  return Control ? Control->Height() : 0;
}

Integer TRVControlItemInfo::GetImageWidthEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) {
  Integer w = GetImageWidth(ARVStyle, PixelsPerInch);
  // Scales from document to device resolution: 100 pixels at 96 per inch become 625 on a 600 per
  // inch device. The test on ppiDocument prevents a division by zero, and without a device the
  // screen size is returned.
  return sad && sad->ppiDocument > 0 ? MulDiv(w, sad->ppixDevice, sad->ppiDocument) : w;
}

Integer TRVControlItemInfo::GetImageHeightEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad,
                                             Integer PixelsPerInch) {
  Integer h = GetImageHeight(ARVStyle, PixelsPerInch);
  return sad && sad->ppiDocument > 0 ? MulDiv(h, sad->ppiyDevice, sad->ppiDocument) : h;
}

Integer TRVControlItemInfo::GetWidthEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) {
  if (!sad) return GetWidth(ARVStyle, PixelsPerInch);
  // The border goes from style units directly to device pixels, apart from the control's size,
  // because the two start from different units.
  Integer b = ARVStyle ? ARVStyle->GetAsDevicePixelsX(GetBorderWidth(), sad, PixelsPerInch, 1) : GetBorderWidth();
  return GetImageWidthEx(ARVStyle, sad, PixelsPerInch) + 2 * b;
}

Integer TRVControlItemInfo::GetHeightEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) {
  if (!sad) return GetHeight(ARVStyle, PixelsPerInch);
  Integer b = ARVStyle ? ARVStyle->GetAsDevicePixelsY(GetBorderHeight(), sad, PixelsPerInch, 1) : GetBorderHeight();
  return GetImageHeightEx(ARVStyle, sad, PixelsPerInch) + 2 * b;
}

Integer TRVControlItemInfo::GetMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas, TCustomRVData* ARVData) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  Integer ppi = ARVData ? ARVData->GetPixelsPerInch() : 96;
  // A control with a percentage width follows the document, so its present width must not limit
  // how narrow the text can get; a fixed 20 screen pixels stands in for it.
  Integer w = PercentWidth != 0 ? 20 : (Control ? Control->Width() : 0);
  if (sad) w = RVScreenToDeviceX(w, *sad);
  Integer b = style ? style->GetAsDevicePixelsX(GetBorderWidth(), sad, ppi, 1) : GetBorderWidth();
  return w + 2 * b;
}

bool TRVControlItemInfo::GetBoolValue(TRVItemBoolProperty Prop) const {
  switch (Prop) {
    case rvbpSpecialPrintImageWidth: return PercentWidth != 0;
    // A placeholder counts as valid although it has no control, so an item whose control could not
    // be made can stay in the document.
    case rvbpValid: return Control != nullptr || FPlaceholder;
    case rvbpImmediateControlOwner:
    case rvbpResizeHandlesOutside: return true;
    // A percentage width is recalculated from the document width, which would override a size set
    // by hand, so such an item is not resizable whatever the flag says.
    case rvbpResizable: return FResizable && PercentWidth == 0;
    default: return TRVRectItemInfo::GetBoolValue(Prop);
  }
}

bool TRVControlItemInfo::GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const {
  switch (Prop) {
    case rvbpDisplayActiveState:
    case rvbpImageSizeInDocDPI: return true;
    case rvbpAllowsFocus: {
      auto* win = dynamic_cast<TWinControl*>(Control);
      return win && win->TabStop() && win->CanFocus();
    }
    case rvbpXORFocus: return false;
    // The same 1 to 100 range that OnDocWidthChange applies; other values are stored and saved but
    // do not set the width there.
    case rvbpActualPrintSize: return PercentWidth >= 1 && PercentWidth <= 100;
    default: return TRVRectItemInfo::GetBoolValueEx(Prop, RVStyle);
  }
}

bool TRVControlItemInfo::SetExtraIntProperty(TRVExtraItemProperty Prop, Integer Value) {
  switch (Prop) {
    // Negative values become 0, which means no minimum and is not written to RVF.
    case rvepMinHeightOnPage: FMinHeightOnPage = std::max(Value, 0); return true;
    case rvepResizable: FResizable = Value != 0; return true;
    // Goes through SetVisible rather than setting the flag, so a control already in a window
    // changes with it.
    case rvepVisible: SetVisible(Value != 0); return true;
    case rvepShared: FShared = Value != 0; return true;
    default: return TRVRectItemInfo::SetExtraIntProperty(Prop, Value);
  }
}

bool TRVControlItemInfo::GetExtraIntProperty(TRVExtraItemProperty Prop, Integer& Value) const {
  switch (Prop) {
    case rvepMinHeightOnPage: Value = FMinHeightOnPage; return true;
    case rvepResizable: Value = FResizable; return true;
    case rvepVisible: Value = FVisible; return true;
    case rvepShared: Value = FShared; return true;
    default: return TRVRectItemInfo::GetExtraIntProperty(Prop, Value);
  }
}

bool TRVControlItemInfo::SetExtraIntPropertyEx(Integer Prop, Integer Value) {
  switch (Prop) {
    case rveipcControlPercentWidth: PercentWidth = Value; return true;
    case rveipcControlDPIScalable: FDPIScalable = Value != 0; return true;
    default: return TRVRectItemInfo::SetExtraIntPropertyEx(Prop, Value);
  }
}

bool TRVControlItemInfo::GetExtraIntPropertyEx(Integer Prop, Integer& Value) const {
  switch (Prop) {
    case rveipcControlPercentWidth: Value = PercentWidth; return true;
    case rveipcControlDPIScalable: Value = FDPIScalable; return true;
    default: return TRVRectItemInfo::GetExtraIntPropertyEx(Prop, Value);
  }
}

// These two properties travel under text names, the others under numbers. The names must match the
// ones SaveRVFExtraProperties writes, or a saved value would not come back.
bool TRVControlItemInfo::SetExtraCustomProperty(const TRVAnsiString& PropName, const TRVUnicodeString& Value) {
  if (PropName == "percentwidth") {
    // A value that is not a number is no percentage.
    PercentWidth = RVFFieldValueToInt(Value);
    return true;
  }
  if (PropName == "dpiscalable") {
    FDPIScalable = RVFFieldValueToInt(Value) != 0;
    return true;
  }
  return TRVRectItemInfo::SetExtraCustomProperty(PropName, Value);
}

// ---------------------------------------------------------------------------------------------
// Life in the document

void TRVControlItemInfo::AttachControl(TCustomRVData* ARVData) {
  if (!Control) return;
  // Hidden before the parent changes, so the control does not appear in the new window at its old
  // position; AdjustInserted shows it once it has been placed.
  Control->Hide();
  Control->SetParent(ParentWindowOf(ARVData));
}

void TRVControlItemInfo::DetachControl() {
  if (!Control) return;
  Control->Hide();
  Control->SetParent(nullptr);
}

void TRVControlItemInfo::Inserting(TCustomRVData* ARVData, TRVUnicodeString& AText, bool Safe) {
  if (Control) {
    Control->Hide();
    // When Safe is false the control is deliberately left without a parent. The application's
    // event follows, so it sees the control hidden and with its parent already decided.
    Control->SetParent(Safe && ARVData ? ParentWindowOf(ARVData) : nullptr);
    if (ARVData)
      if (TRVDataRootEvents* events = ARVData->GetRootEvents()) events->DoOnInsertControl(Control);
  }
  TRVRectItemInfo::Inserting(ARVData, AText, Safe);
}

void TRVControlItemInfo::Inserted(TCustomRVData* ARVData, Integer ItemNo) {
  TRVRectItemInfo::Inserted(ARVData, ItemNo);
  // The page-layout host hears of added controls through its own interface (none is attached).
}

void TRVControlItemInfo::AdjustInserted(Integer X, Integer Y, bool adjusty, TCustomRVData* ARVData) {
  if (!Control) return;
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  Integer ppi = ARVData ? ARVData->GetPixelsPerInch() : 96;
  // X and Y are the corner of the whole item, so the border is added to reach the control inside
  // it.
  Control->SetLeft(X + BorderX(style, ppi));
  // The vertical place travels in the tag; the viewer's scroller turns it into the top.
  Control->SetTag(Y + BorderY(style, ppi));
  if (adjusty) Control->SetTop(static_cast<Integer>(Control->Tag()));
  bool host = ARVData && ARVData->GetVudizOderEzuvInterface();
  // Under rotation the control is not shown unless the host interface is present; it then stays
  // hidden as AttachControl or Inserting left it.
  if (FVisible && (!ARVData || !ARVData->IsRotationUsed() || host)) Control->Show();
}

void TRVControlItemInfo::OnDocWidthChange(Integer DocWidth, TRVDrawLineInfo* dli, TCanvas* Canvas,
                                          TCustomRVData* ARVData, const TRVScreenAndDevice* sad, Integer& HShift,
                                          Integer& Desc, TRVDocWidthChangeStates State) {
  TRVRectItemInfo::OnDocWidthChange(DocWidth, dli, Canvas, ARVData, sad, HShift, Desc, State);
  if (PercentWidth < 1 || PercentWidth > 100) return;
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  Integer ppi = ARVData ? ARVData->GetPixelsPerInch() : 96;
  Integer h = GetHeightEx(style, sad, ppi);
  // The percentage covers the whole item, border included. With DocWidth 800 and 50 percent the
  // item is 400 wide, and a 2 pixel border leaves 396 for the control. The product is taken in 64
  // bits so that a large width cannot overflow.
  Integer w = static_cast<Integer>(static_cast<Int64>(DocWidth) * PercentWidth / 100);
  if (dli && RVSetDrawItemSizeHook) RVSetDrawItemSizeHook(dli, w, h);
  // While printing only the draw item takes the new size. The control on screen keeps its width,
  // and PrintToBitmapEx widens it for just as long as its picture is being made.
  if (!State.Contains(rvdwcsPrinting) && Control) Control->SetWidth(w - 2 * BorderX(style, ppi));
}

void TRVControlItemInfo::Focusing() {
  // A control without a window, or one that cannot take the focus at the moment, is passed over
  // silently.
  if (auto* win = dynamic_cast<TWinControl*>(Control))
    if (win->CanFocus()) win->SetFocus();
}

void TRVControlItemInfo::MovingToUndoList(Integer ItemNo, TCustomRVData* ARVData, TRVUndoInfo* AContainerUndoItem) {
  // Detached first, so the control is out of the window by the time the application is told of the
  // move.
  DetachControl();
  if (ARVData) ARVData->ControlAction(ARVData, rvcaMoveToUndoList, ItemNo, this);
  TRVRectItemInfo::MovingToUndoList(ItemNo, ARVData, AContainerUndoItem);
}

void TRVControlItemInfo::MovingFromUndoList(Integer ItemNo, TCustomRVData* ARVData) {
  // The mirror of MovingToUndoList: the application is told while the control is still detached,
  // and only then does it get its parent back. It stays hidden until AdjustInserted places it.
  if (ARVData) ARVData->ControlAction(ARVData, rvcaMoveFromUndoList, ItemNo, this);
  if (Control) Control->SetParent(ParentWindowOf(ARVData));
}

void TRVControlItemInfo::Hiding(TCustomRVData* ARVData) {
  // The root carries this state only while the control changes parents, so the hiding can be told
  // apart from other changes to the control.
  TRootStateScope scope(ARVData, rvstControlHiding);
  DetachControl();
}

void TRVControlItemInfo::Unhiding(TCustomRVData* ARVData) {
  TRootStateScope scope(ARVData, rvstControlHiding);
  AttachControl(ARVData);
}

void TRVControlItemInfo::Paint(Integer X, Integer Y, TCanvas* Canvas, TRVItemDrawStates State, TRVDrawLineInfo* dli,
                               TCustomRVData* ARVData, bool ForMetafile) {
  if (FVisible) TRVRectItemInfo::Paint(X, Y, Canvas, State, dli, ARVData, ForMetafile);
}

// ---------------------------------------------------------------------------------------------
// Printing

bool TRVControlItemInfo::PrintToBitmap(TCanvas* Bkgnd, bool Preview, TCustomRVData* ARVData, Integer DItemNo,
                                       TRVMultiDrawItemPart* Part, TRVColorMode ColorMode) {
  if (!FVisible || !Control || !Bkgnd) return false;
  // RVMakeControlImage returns a new bitmap that the caller must free; the smart pointer does so
  // on each way out.
  std::unique_ptr<TBitmap> image(RVMakeControlImage(Control, BackgroundColor));
  if (!image) return false;
  Bkgnd->Draw(0, 0, image.get());
  return true;
}

bool TRVControlItemInfo::PrintToBitmapEx(TBitmap* Bkgnd, TCustomRVData* ARVData, Integer ImgTop) {
  if (!FVisible || !Control || !Bkgnd) return false;
  Integer oldWidth = Control->Width();
  // Puts the on-screen width back on every way out, the early return and an exception included.
  // Without a percentage width nothing was changed and nothing is restored.
  struct TRestoreWidth {
    TControl* c;
    Integer w;
    bool on;
    ~TRestoreWidth() {
      if (on) c->SetWidth(w);
    }
  } restore{Control, oldWidth, PercentWidth > 0};
  // The control lays itself out at the bitmap's width before it is drawn, so its content is
  // arranged for the page rather than stretched.
  if (PercentWidth > 0) Control->SetWidth(Bkgnd->GetWidth());
  std::unique_ptr<TBitmap> image(RVMakeControlImage(Control, BackgroundColor));
  if (!image) return false;
  if (FMinHeightOnPage > 0) {
    // Draws one slice of a control that may span pages. With ImgTop 300 the picture is shifted up
    // by 300, so its row 300 lands on the first row of the bitmap.
    Bkgnd->Canvas()->Draw(0, -ImgTop, image.get());
  } else {
    // The bitmap only ever grows, so a larger control is not cut off. A smaller one is centred: a
    // 120 wide picture in a 200 wide bitmap starts at 40.
    if (Bkgnd->GetWidth() < image->GetWidth() || Bkgnd->GetHeight() < image->GetHeight())
      Bkgnd->SetSize(std::max(Bkgnd->GetWidth(), image->GetWidth()), std::max(Bkgnd->GetHeight(), image->GetHeight()));
    Bkgnd->Canvas()->Draw((Bkgnd->GetWidth() - image->GetWidth()) / 2, (Bkgnd->GetHeight() - image->GetHeight()) / 2,
                          image.get());
  }
  return true;
}

// The caller owns the returned bitmap; it is null only when there is no control.
TBitmap* RVMakeControlImage(TControl* Control, TColor Color) {
  if (!Control) return nullptr;
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetSize(Control->Width(), Control->Height());
  // These two values are not real fill colours, so the background becomes white.
  if (Color == clNone || Color == clDefault) Color = clWhite;
  bmp->Canvas()->Brush()->SetStyle(bsSolid);
  bmp->Canvas()->Brush()->SetColor(Color);
  bmp->Canvas()->FillRect(TRect(0, 0, Control->Width(), Control->Height()));
  RVDrawControlImage(Control, bmp->Canvas(), 0, 0);
  return bmp.release();
}

void RVDrawControlImage(TControl* Control, TCanvas* Canvas, Integer X, Integer Y) {
  // Buttons, edits, memos and panels (with their children) are drawn by their own widgets,
  // which is what the window shows; window-less controls have nothing of their own to draw.
  if (auto* win = dynamic_cast<TWinControl*>(Control)) win->PaintTo(Canvas, X, Y);
}

// ---------------------------------------------------------------------------------------------
// Outputs

UnicodeString TRVControlItemInfo::AskComponentText(TCustomRVData* ARVData, Integer ItemNo, const UnicodeString& Path,
                                                   TRVSaveFormat Format) {
  // An empty result means there is nothing to write: no data, no event handler, no control, or an
  // application that does not implement the event. Callers then write nothing at all. Exceptions
  // of other kinds pass through.
  TRVDataRootEvents* events = ARVData ? ARVData->GetRootEvents() : nullptr;
  if (!events || !Control) return {};
  try {
    return events->SaveComponentToFile(Path, Control, ARVData, ItemNo, Format);
  } catch (const EAbstractError&) {
    return {};  // no application answers
  }
}

void TRVControlItemInfo::SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                    const TRVUnicodeString& AText, TRVHTMLSavingData* SavingData) {
  UnicodeString s = AskComponentText(ARVData, ItemNo, SavingData->Path, rvsfHTML);
  // ARVData needs no test here, because AskComponentText returns text only when it is given.
  if (!s.empty()) Stream.WriteString(RVStringToHTMLString(s, SavingData->SaveOptions, ARVData->GetRVStyle()));
}

TRVUnicodeString TRVControlItemInfo::AsText(TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                                            TRVTextSavingData* SavingData) {
  return AskComponentText(ARVData, ItemNo, {}, rvsfText);
}

void TRVControlItemInfo::SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel,
                                 TRVRTFSavingData* SavingData, Integer DocType, bool HiddenParent) {
  UnicodeString s = AskComponentText(ARVData, ItemNo, {}, rvsfRTF);
  if (s.empty()) return;
  TRVAnsiString a = RVUnicodeToAnsi(0, s);
  // The application's answer goes in unescaped and so must already be valid RTF. When the item or
  // its parent is hidden it is wrapped in a group with \v, the RTF mark for hidden text, which
  // ends with the group.
  Stream.WriteString(Hidden || HiddenParent ? "{\\v" + a + "}" : a);
}

void TRVControlItemInfo::SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                   TRVDocXSavingData* SavingData, bool HiddenParent) {
  UnicodeString s = AskComponentText(ARVData, ItemNo, {}, rvsfDocX);
  // Written as it stands in UTF-8, so the answer must already be valid markup for the place where
  // the item sits.
  if (!s.empty()) Stream.WriteString(UTF8Encode(s));
}

// ---------------------------------------------------------------------------------------------
// RVF

Integer TRVControlItemInfo::GetRVFExtraPropertyCount() const {
  // Each flag adds 1 exactly when SaveRVFExtraProperties writes a line for it; a new property must
  // be added to both. SaveRVF puts this count in the header before the lines, and ReadRVFLine
  // finds the body by it, so a mismatch would make it take a wrong line for the body. An invisible
  // item with 50 percent width adds 2 to the base count.
  return TRVRectItemInfo::GetRVFExtraPropertyCount() + (FMinHeightOnPage > 0) + FResizable + !FVisible + FShared +
         (PercentWidth != 0) + !FDPIScalable;
}

void TRVControlItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
  TRVRectItemInfo::SaveRVFExtraProperties(Stream);
  if (FMinHeightOnPage > 0) RVWriteRVFExtraIntProperty(Stream, rvepMinHeightOnPage, FMinHeightOnPage);
  if (FResizable) RVWriteRVFExtraIntProperty(Stream, rvepResizable, 1);
  if (!FVisible) RVWriteRVFExtraIntProperty(Stream, rvepVisible, 0);
  if (FShared) RVWriteRVFExtraIntProperty(Stream, rvepShared, 1);
  if (PercentWidth != 0) RVWriteRVFExtraCustomProperty(Stream, "percentwidth", IntToStr(PercentWidth));
  if (!FDPIScalable) RVWriteRVFExtraCustomProperty(Stream, "dpiscalable", u"0");
}

// Writes the header, the name and then, if bodies are saved, the class name, the properties and
// the body. ARVData must not be null. Without a body only the name and properties follow, and the
// application has to supply the control when the file is read.
void TRVControlItemInfo::SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo,
                                 const TRVUnicodeString& Name, TRVMultiDrawItemPart* Part, bool ForceSameAsPrev,
                                 const TRVScreenAndDevice* PSaD) {
  TRVFOptions options = ARVData->GetRVFOptions();
  // Both the class name and the body are needed. If either was lost, the placeholder is saved by
  // name only, as a record without a body.
  bool kept = !Control && FPlaceholder && !FPlaceholderClassName.empty() && !FPlaceholderBody.empty();
  bool body = options.Contains(rvfoSaveControlsBody) && (Control || kept);
  bool binary = options.Contains(rvfoSaveBinary);
  // 1 means no body, 2 a binary body and 0 a hexadecimal one; ReadRVFLine branches on the same
  // numbers.
  Integer readType = !body ? 1 : binary ? 2 : 0;
  // The fixed lines are name, class name and body, or the name alone. With two properties a full
  // record has 5 lines and a name-only one has 3.
  Integer count = GetRVFExtraPropertyCount() + (body ? 3 : 1);
  SaveRVFHeaderLine(Stream, ARVData, count, AParaNo, ForceSameAsPrev, readType);
  RVFWriteLine(Stream, RVFEncodeString(Name));
  if (!body) {
    SaveRVFExtraProperties(Stream);
    return;
  }
  if (!Control) {
    // A placeholder writes the record it was read from.
    RVFWriteLine(Stream, FPlaceholderClassName);
    SaveRVFExtraProperties(Stream);
    if (binary) {
      // A binary body is preceded by its length in four bytes, since raw bytes have no line end to
      // stop at.
      int32_t size = static_cast<int32_t>(FPlaceholderBody.size());
      Stream.WriteBuffer(&size, 4);
      Stream.WriteBuffer(FPlaceholderBody.data(), size);
    } else {
      RVFWriteLine(Stream, RVRawStrToHex(FPlaceholderBody));
    }
    return;
  }
  // Reading looks this name up among the registered classes, so a control of an unregistered class
  // is not created from this line.
  RVFWriteLine(Stream, UTF8Encode(Control->ClassName()));
  SaveRVFExtraProperties(Stream);
  // This pair of notices surrounds the writing of a live control only, letting the application
  // prepare it and then undo that. A placeholder returns earlier and sends neither.
  ARVData->ControlAction(ARVData, rvcaBeforeRVFSave, ItemNo, this);
  if (binary)
    RVFSaveControlToStream(Stream, Control);
  else
    RVFWriteLine(Stream, RVFSaveControlToHex(Control));
  ARVData->ControlAction(ARVData, rvcaAfterRVFSave, ItemNo, this);
}

// Brings a control just read to the document's resolution. Control must not be null.
void TRVControlItemInfo::AdjustReadControl(TCustomRVData* ARVData, Integer FilePixelsPerInch) {
  TRVDataRootProperties* props = ARVData ? ARVData->GetRootProperties() : nullptr;
  Integer docPPI = props ? props->GetRealDocumentPixelsPerInch() : (ARVData ? ARVData->GetPixelsPerInch() : 96);
  if (docPPI <= 0) docPPI = 96;
  if (FDPIScalable && FilePixelsPerInch > 0) {
    TControl* parent = Control->Parent();
    // Stops the control from using its parent's font when that font is meant for another
    // resolution. This has to come before the scaling, so that the scaled font is the control's
    // own.
    if (parent && parent->Font()->GetPixelsPerInch() != docPPI) Control->SetParentFont(false);
    // Scales by docPPI / FilePixelsPerInch: a 100 pixel wide control saved at 96 becomes 150 in a
    // document at 144.
    if (FilePixelsPerInch != docPPI) Control->ChangeScale(docPPI, FilePixelsPerInch);
  }
  // The font is meant for the document's resolution; its (scaled) height stays.
  Integer h = Control->Font()->GetHeight();
  Control->Font()->SetPixelsPerInch(docPPI);
  Control->Font()->SetHeight(h);
}

bool TRVControlItemInfo::ReadRVFLine(const TRVRawByteString& s, TCustomRVData* ARVData, Integer ReadType,
                                     Integer LineNo, Integer LineCount, TRVUnicodeString& Name,
                                     TRVFReadMode& ReadMode, TRVFReadState& ReadState, bool UTF8Strings,
                                     bool& UTF8Complete, bool& AssStyleNameUsed, Integer PixelsPerInch) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  Cardinal cp = style ? style->DefCodePage() : 0;
  if (ReadType == 1) {
    if (LineNo != 0) {
      ReadRVFExtraProperty(s, UTF8Strings, cp);
      return true;
    }
    Name = RVFDecodeString(s, UTF8Complete, cp);
    TRVDataRootEvents* events = ARVData ? ARVData->GetRootEvents() : nullptr;
    if (events) {
      try {
        // FControlMadeByReading stays false for a control supplied here, so the shared property,
        // which arrives on a later line, decides whether the item frees it.
        Control = events->RVFControlNeeded(Name, Tag());
      } catch (const EAbstractError&) {
        Control = nullptr;  // no application supplies controls
      }
    }
    if (!Control) {
      // Kept without its control, with a warning, rather than lost.
      if (TRVDataRootProperties* props = ARVData ? ARVData->GetRootProperties() : nullptr)
        props->RVFWarnings.Include(rvfwUnknownCtrls);
      FPlaceholder = true;
      return true;
    }
    FPlaceholder = false;
    AttachControl(ARVData);
    return true;
  }
  // A record with a body holds at least the name, the class name and the body. A shorter one
  // is damaged: the item is read without a control, so the document drops it and keeps the
  // rest.
  if (LineCount < 3) {
    if (LineNo == 0)
      if (TRVDataRootProperties* props = ARVData ? ARVData->GetRootProperties() : nullptr)
        props->RVFWarnings.Include(rvfwUnknownCtrls);
    ReadState = rstSkip;
    return true;
  }
  if (LineNo == 0) {
    Name = RVFDecodeString(s, UTF8Complete, cp);
    return true;
  }
  if (LineNo == 1) {
    // Only a registered control class is made from a file; any other name makes nothing here
    // (the body then decides, under the same rule).
    FPlaceholderClassName = s;
    TClass cls = GetClass(UTF8ToUnicode(s));
    if (cls && cls->InheritsFrom(TControl::StaticClass()) && !Control) {
      // Created without an owner, so the item has to free it, which the flag on the next line
      // ensures even if the item is marked as shared.
      Control = static_cast<TControl*>(cls->Create(nullptr));
      FControlMadeByReading = true;
      AttachControl(ARVData);
    }
    // The reader must leave text mode before it reaches a binary body, so the switch happens on
    // the line just before it. With no properties LineCount is 3 and the class line, 1, is that
    // line.
    if (ReadType == 2 && LineNo == LineCount - 2) ReadMode = rmBeforeBinary;
    return true;
  }
  if (LineNo < LineCount - 1) {
    ReadRVFExtraProperty(s, UTF8Strings, cp);
    // The same switch when there are properties: the last of them is the line before the body.
    if (ReadType == 2 && LineNo == LineCount - 2) ReadMode = rmBeforeBinary;
    return true;
  }
  // The body.
  TRVDataRootProperties* props = ARVData ? ARVData->GetRootProperties() : nullptr;
  TRVFOptions options = props ? props->RVFOptions : TRVFOptions();
  TReader::TReaderError onError;
  if (options.Contains(rvfoIgnoreUnknownCtrlProperties))
    onError = [](TReader&, const UnicodeString&, bool& handled) { handled = true; };
  // Passed by reference: it goes in as the control made from the class line, or null, and after a
  // successful read holds the control to use.
  TComponent* component = Control;
  bool ok;
  {
    TRootStateScope scope(ARVData, rvstSkipFormatting);
    TComponent* parent = ParentWindowOf(ARVData);
    // The list limits what the body may create to TControl and its descendants, the same rule as
    // for the class line.
    ok = ReadType == 2 ? RVFLoadControlFromBinary(s, component, {}, onError, parent, {TControl::StaticClass()})
                       : RVFLoadControlFromHex(s, component, {}, onError, parent, {TControl::StaticClass()});
  }
  // A failed read leaves a control it was given to its owner: the item frees its own (made from
  // the class line) and goes on without one.
  if (!ok && component == nullptr && Control) {
    delete Control;
    Control = nullptr;
    FControlMadeByReading = false;
  }
  if (ok) {
    Control = dynamic_cast<TControl*>(component);
    FControlMadeByReading = Control != nullptr;
  }
  if (!Control) {
    if (props) props->RVFWarnings.Include(rvfwUnknownCtrls);
    // Unless the options allow unknown controls, a missing control fails the read here; the
    // warning has been recorded either way.
    if (!options.Contains(rvfoIgnoreUnknownCtrls)) return false;
    // Kept without its control; the body goes back out with the next save.
    FPlaceholder = true;
    FPlaceholderBody.clear();
    if (ReadType == 2) {
      // Kept as raw bytes whichever form the file used, so SaveRVF can write it as binary or
      // hexadecimal according to the options in force at that time.
      FPlaceholderBody = s;
    } else {
      // Damaged hexadecimal keeps no body (the item then saves by name only).
      TRVMemoryStream bytes;
      if (RVHexToStream(s, bytes))
        FPlaceholderBody.assign(static_cast<const char*>(bytes.Memory()), static_cast<size_t>(bytes.Size()));
    }
    ReadState = rstSkip;
    return true;
  }
  FPlaceholder = false;
  // A live control gives its own class name when saved, so the name from the file is no longer
  // needed.
  FPlaceholderClassName.clear();
  Control->Hide();
  // Must wait for the body: the properties before it have by now set FDPIScalable, and the sizes
  // and font to be scaled come with the body itself.
  AdjustReadControl(ARVData, PixelsPerInch);
  ReadState = rstSkip;
  return true;
}
