/*
 * Implements a document item that shows one piece of text in one text style and is laid out as a
 * rectangle. The measured size is cached: the size queries call UpdateMe, which runs
 * MeasureLabelText again when the cache is marked stale or the text style has changed. Paint and
 * Print work out the rectangle, in screen or device pixels, and leave the drawing to
 * PaintLabelText. The remaining methods write and read the item as RVF lines and export it to RTF,
 * DocX and HTML. Measuring and drawing depend on the parent RVData and its style, so the parent
 * has to be set first.
 */
#include "RVLabelItem.h"

#include <algorithm>
#include "RVHtmlSave.h"

#include "CRVData.h"
#include "Classes.h"
#include "FontTypes.h"
#include "Graphics.h"
#include "RVClasses.h"
#include "RVBreakItem.h"
#include "RVDocXSaveFuncs.h"
#include "RVFMisc.h"
#include "RVFontInfo.h"
#include "RVFuncs.h"
#include "RVGrIn.h"
#include "RVHTMLFuncs.h"
#include "RVIOServices.h"
#include "RVLayoutServices.h"
#include "RVRTFSave.h"
#include "RVStrFuncs.h"
#include "RVStyle.h"
#include "RVUni.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVLabelItemInfo, TRVRectItemInfo, TCustomRVData*)

Integer (*RVDrawItemBaselineHook)(TRVDrawLineInfo* dli) = nullptr;
// While this is null, Print keeps the page number it was given and passes a page count of 0.
void (*RVPrintPageNumbersHook)(TCustomRVData* RVData, Integer PageNo, Integer& DispPageNo, Integer& PageCount) = nullptr;
// While this is null, Print hands a null draw item to GetTextForPrinting.
TRVDrawLineInfo* (*RVDrawItemOfDataHook)(TCustomRVData* RVData, Integer DrawItemNo) = nullptr;

namespace {
// The single static object of this type registers the class under -200, the StyleNo that the
// constructor gives each label, before main starts, and unregisters it at exit.
struct TLabelUnitInit {
  TLabelUnitInit() { RVRegisterItemClass(-200, TRVLabelItemInfo::StaticClass()); }
  ~TLabelUnitInit() { RVUnregisterItemClass(TRVLabelItemInfo::StaticClass()); }
} GLabelUnitInit;

// The position of a name is its property number less 200: "cursor" at index 2 is property 202.
// SetExtraCustomProperty depends on this order and on there being seven names, so a new name has
// to go at the end, with a matching constant and loop limit.
const char* const GLabelPropNames[] = {"protect",   "removeinternalleading", "cursor",       "minwidth",
                                       "alignment", "removespacebelow",      "usetypometric"};

// Releases a canvas that the label made for measuring, also when measuring fails.
struct TOwnedCanvas {
  TRVGraphicInterface* GI = nullptr;
  TCanvas* Canvas = nullptr;
  // GI is used only when Canvas is set, so whoever fills this in must store GI before creating the
  // canvas.
  ~TOwnedCanvas() {
    if (Canvas) GI->DestroyCompatibleCanvas(Canvas);
  }
};
}  // namespace

// A line that is not a number counts as 0, so a damaged field does not stop the reading of the
// document. Exceptions other than EConvertError still pass through.
Integer RVFFieldLineToInt(const TRVRawByteString& s) {
  try {
    return RVStrToIntA(s);
  } catch (const EConvertError&) {
    return 0;
  }
}

Integer RVFFieldValueToInt(const TRVUnicodeString& s) {
  try {
    return RVStrToIntW(s);
  } catch (const EConvertError&) {
    return 0;
  }
}

// Puts Arg in place of %s or %0:s and turns %% into a single percent sign. With Arg "7", "Page %s,
// 100%%" becomes "Page 7, 100%". Arg is inserted as it is, so percent signs inside it are not
// expanded.
TRVUnicodeString RVFormatFieldString(const TRVUnicodeString& Fmt, const TRVUnicodeString& Arg) {
  TRVUnicodeString r;
  r.reserve(Fmt.size() + Arg.size());
  for (size_t i = 0; i < Fmt.size(); ++i) {
    Char c = Fmt[i];
    if (c != u'%') {
      r += c;
      continue;
    }
    if (i + 1 < Fmt.size() && Fmt[i + 1] == u'%') {
      r += u'%';
      ++i;
    } else if (i + 1 < Fmt.size() && Fmt[i + 1] == u's') {
      r += Arg;
      ++i;
    } else if (Fmt.compare(i + 1, 3, u"0:s") == 0) {
      // The comparison starts at i + 1, which is at most Fmt.size(), so a percent sign at the very
      // end does not throw; it just compares unequal and ends in the branch below.
      r += Arg;
      // Skips the three characters 0:s; the loop's own increment steps over the percent sign.
      i += 3;
    } else {
      // One unknown specifier gives up the whole expansion: "%s of %d" comes back unchanged, even
      // though its %s was already replaced in r.
      return Fmt;
    }
  }
  return r;
}

// A null ARVData is accepted: the label then has no style to measure in, and UpdateMe does nothing
// until Inserted or another call sets a parent.
TRVLabelItemInfo::TRVLabelItemInfo(TCustomRVData* ARVData) : TRVRectItemInfo(ARVData) {
  StyleNo = -200;
  VAlign = rvvaBaseline;
  SetParentRVData(ARVData);
  FCanUseCustomPPI = ARVData && ARVData->GetFlags().Contains(rvflCanUseCustomPPI);
  UseTypoMetric = true;
  Cursor = 0;
  Spacing = 0;
}

TRVLabelItemInfo::TRVLabelItemInfo(TCustomRVData* ARVData, Integer ATextStyleNo, const TRVUnicodeString& AText)
    : TRVLabelItemInfo(ARVData) {
  SetTextStyleNo(ATextStyleNo);
  SetText(AText);
}

// Null without a parent, so callers have to test the result.
TRVStyle* TRVLabelItemInfo::RVStyle() const { return FParentRVData ? FParentRVData->GetRVStyle() : nullptr; }

void TRVLabelItemInfo::SetText(const TRVUnicodeString& Value) {
  FText = Value;
  Changed();
}

// Setting the same value again keeps the cached measurement. A new value must drop it, because the
// measured Width already has the minimum applied to it.
void TRVLabelItemInfo::SetMinWidth(TRVStyleLength Value) {
  if (Value == FMinWidth) return;
  FMinWidth = Value;
  FUpdated = false;
}

void TRVLabelItemInfo::SetTextStyleNo(Integer Value) {
  FTextStyleNo = Value;
  Changed();
}

// The label fields are copied only from another label, while the base part is assigned from
// whatever Source is. The parent and the measured font are not among the fields copied here.
void TRVLabelItemInfo::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TRVLabelItemInfo*>(Source)) {
    SetTextStyleNo(src->TextStyleNo());
    SetText(src->Text());
    ProtectTextStyleNo = src->ProtectTextStyleNo;
    SetMinWidth(src->MinWidth());
    FAlignment = src->FAlignment;
    Cursor = src->Cursor;
    RemoveInternalLeading = src->RemoveInternalLeading;
    RemoveSpaceBelow = src->RemoveSpaceBelow;
    UseTypoMetric = src->UseTypoMetric;
  }
  TRVRectItemInfo::Assign(Source);
}

// Sizes obtained during loading are not relied on: the next size query measures again in the style
// of the document that now holds the label.
void TRVLabelItemInfo::AfterLoading(TRVLoadFormat FileFormat) {
  TRVRectItemInfo::AfterLoading(FileFormat);
  FUpdated = false;
}

// A null ARVData leaves the earlier parent and its resolution flag in force instead of clearing
// them.
void TRVLabelItemInfo::Inserted(TCustomRVData* ARVData, Integer ItemNo) {
  if (ARVData) {
    SetParentRVData(ARVData);
    FCanUseCustomPPI = ARVData->GetFlags().Contains(rvflCanUseCustomPPI);
  }
  TRVRectItemInfo::Inserted(ARVData, ItemNo);
}

void TRVLabelItemInfo::MovingToUndoList(Integer ItemNo, TCustomRVData* ARVData, TRVUndoInfo* AContainerUndoItem) {
  TRVRectItemInfo::MovingToUndoList(ItemNo, ARVData, AContainerUndoItem);
  // The undo list belongs to the editor of ARVData's tree: the label keeps measuring in it.
  if (!ARVData) return;
  SetParentRVData(ARVData);
  // Kinds built on labels leave the sequence and print-field lists (a plain label is in none).
  ARVData->DoOnDeleteSpecialItem(this);
}

// Reverses MovingToUndoList: the base class goes first, then the parent is set, and only then is
// the item announced to the document's special lists. A null ARVData clears the parent, after
// which UpdateMe returns at once.
void TRVLabelItemInfo::MovingFromUndoList(Integer ItemNo, TCustomRVData* ARVData) {
  TRVRectItemInfo::MovingFromUndoList(ItemNo, ARVData);
  SetParentRVData(ARVData);
  if (ARVData) ARVData->DoOnAddSpecialItem(this);
}

// ---------------------------------------------------------------------------------------------
// Extra properties

bool TRVLabelItemInfo::SetExtraIntPropertyEx(Integer Prop, Integer Value) {
  // Properties that alter the measured size go through Changed or SetMinWidth. The protection
  // flag, the cursor and the alignment are simply stored, since they have no part in measuring.
  // False means that the value was refused or, from the base class, not handled.
  switch (Prop) {
    case rveipcProtectTextStyleNo: ProtectTextStyleNo = Value != 0; return true;
    case rveipcRemoveInternalLeading: RemoveInternalLeading = Value != 0; Changed(); return true;
    case rveipcCursor: Cursor = static_cast<TCursor>(Value); return true;
    case rveipcMinWidth: SetMinWidth(Value); return true;
    case rveipcAlignment:
      // An alignment from a file outside the three is refused rather than stored.
      if (Value < taLeftJustify || Value > taCenter) return false;
      FAlignment = static_cast<TAlignment>(Value);
      return true;
    case rveipcRemoveSpaceBelow: RemoveSpaceBelow = Value != 0; Changed(); return true;
    case rveipcUseTypoMetric: UseTypoMetric = Value != 0; Changed(); return true;
    default: return TRVRectItemInfo::SetExtraIntPropertyEx(Prop, Value);
  }
}

bool TRVLabelItemInfo::GetExtraIntPropertyEx(Integer Prop, Integer& Value) const {
  switch (Prop) {
    case rveipcProtectTextStyleNo: Value = ProtectTextStyleNo; return true;
    case rveipcRemoveInternalLeading: Value = RemoveInternalLeading; return true;
    case rveipcCursor: Value = Cursor; return true;
    case rveipcMinWidth: Value = FMinWidth; return true;
    case rveipcAlignment: Value = FAlignment; return true;
    case rveipcRemoveSpaceBelow: Value = RemoveSpaceBelow; return true;
    case rveipcUseTypoMetric: Value = UseTypoMetric; return true;
    default: return TRVRectItemInfo::GetExtraIntPropertyEx(Prop, Value);
  }
}

bool TRVLabelItemInfo::SetExtraStrPropertyEx(Integer Prop, const TRVUnicodeString& Value) {
  if (Prop != rvespcText) return TRVRectItemInfo::SetExtraStrPropertyEx(Prop, Value);
  SetText(Value);
  return true;
}

bool TRVLabelItemInfo::GetExtraStrPropertyEx(Integer Prop, TRVUnicodeString& Value) const {
  if (Prop != rvespcText) return TRVRectItemInfo::GetExtraStrPropertyEx(Prop, Value);
  Value = FText;
  return true;
}

// Tells the caller how much work a change needs. Alignment only moves the text inside an area of
// unchanged size, so a repaint is enough; the minimum width and the metric options change the size
// and need reformatting.
TRVReformatType TRVLabelItemInfo::GetExtraIntPropertyReformat(Integer Prop) const {
  switch (Prop) {
    case rveipcProtectTextStyleNo:
    case rveipcCursor: return rvrfNone;
    case rveipcAlignment: return rvrfRepaint;
    case rveipcRemoveInternalLeading:
    case rveipcMinWidth:
    case rveipcRemoveSpaceBelow:
    case rveipcUseTypoMetric: return rvrfNormal;
    default: return TRVRectItemInfo::GetExtraIntPropertyReformat(Prop);
  }
}

TRVReformatType TRVLabelItemInfo::GetExtraStrPropertyReformat(Integer Prop) const {
  return Prop == rvespcText ? rvrfNormal : TRVRectItemInfo::GetExtraStrPropertyReformat(Prop);
}

bool TRVLabelItemInfo::SetExtraCustomProperty(const TRVAnsiString& PropName, const TRVUnicodeString& Value) {
  // The value is converted leniently, so text that is not a number sets the property to 0, which
  // turns a flag off.
  for (Integer i = 0; i < 7; ++i)
    if (PropName == GLabelPropNames[i]) return SetExtraIntPropertyEx(200 + i, RVFFieldValueToInt(Value));
  return TRVRectItemInfo::SetExtraCustomProperty(PropName, Value);
}

// ---------------------------------------------------------------------------------------------
// Queries and sizes

bool TRVLabelItemInfo::GetBoolValue(TRVItemBoolProperty Prop) const {
  switch (Prop) {
    case rvbpDrawingChangesFont:
    case rvbpAlwaysInText: return true;
    // The same flag makes ApplyStyleConversion leave the label alone, so a protected label keeps
    // its text style in both cases.
    case rvbpSwitchToAssStyleNo: return !ProtectTextStyleNo;
    default: return TRVRectItemInfo::GetBoolValue(Prop);
  }
}

bool TRVLabelItemInfo::GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const {
  switch (Prop) {
    case rvbpDisplayActiveState: return RVStyle && RVStyle->FieldHighlightType() == rvfhCurrent;
    case rvbpJump:
    case rvbpAllowsFocus:
    case rvbpXORFocus:
    case rvbpHotColdJump: {
      // All four properties depend on whether the label's text style is a hypertext one; the
      // hot/cold property also needs that style to react to the mouse. Without a style object, or
      // with a negative style number, the answer is no.
      if (!RVStyle) return false;
      Integer no = GetActualTextStyleNo(RVStyle);
      if (no < 0) return false;
      bool jump = RVStyle->TextStyles()->GetItem(no)->Jump();
      if (Prop != rvbpHotColdJump) return jump;
      return jump && RVStyle->StyleHoverSensitive(no);
    }
    case rvbpPrintToBMP: return false;
    case rvbpActualPrintSize: return true;
    default: return TRVRectItemInfo::GetBoolValueEx(Prop, RVStyle);
  }
}

// Gives the border on one side, so callers add it twice for a full width or height. With sad the
// result is in device pixels, without it in screen pixels. If there is no style to convert with,
// the stored lengths are returned as they are.
void TRVLabelItemInfo::GetBorderPixels(TCustomRVData* ARVData, const TRVScreenAndDevice* sad, Integer& BW,
                                       Integer& BH) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : RVStyle();
  if (!style) {
    BW = GetBorderWidth();
    BH = GetBorderHeight();
    return;
  }
  Integer ppi = ARVData ? ARVData->GetPixelsPerInch() : 96;
  if (sad) {
    BW = style->GetAsDevicePixelsX(GetBorderWidth(), sad, ppi, 1);
    BH = style->GetAsDevicePixelsY(GetBorderHeight(), sad, ppi, 1);
  } else {
    BW = style->GetAsPixels(GetBorderWidth(), ppi, 1);
    BH = style->GetAsPixels(GetBorderHeight(), ppi, 1);
  }
}

Integer TRVLabelItemInfo::GetWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) {
  // Has to come first: Width may be stale until UpdateMe has run. With a Width of 50 and a border
  // of 3 pixels the result is 56.
  UpdateMe();
  Integer bw = ARVStyle ? ARVStyle->GetAsPixels(GetBorderWidth(), PixelsPerInch, 1) : GetBorderWidth();
  return Width + 2 * bw;
}

Integer TRVLabelItemInfo::GetHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) {
  UpdateMe();
  Integer bh = ARVStyle ? ARVStyle->GetAsPixels(GetBorderHeight(), PixelsPerInch, 1) : GetBorderHeight();
  return Height + 2 * bh;
}

Integer TRVLabelItemInfo::GetDescend(TRVStyle* ARVStyle, Integer PixelsPerInch) {
  UpdateMe();
  Integer bh = ARVStyle ? ARVStyle->GetAsPixels(GetBorderHeight(), PixelsPerInch, 1) : GetBorderHeight();
  // Only the bottom border counts here, because this is the distance from the baseline down to the
  // lower edge of the item.
  return Descend + bh;
}

// The text is not broken across lines, so the narrowest the label can be is its full text, or
// FMinWidth if that is larger, plus both borders. With a text of 40 pixels, a minimum of 60 and a
// border of 2, this gives 64. Without a style neither the minimum nor the border is added.
Integer TRVLabelItemInfo::GetMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas, TCustomRVData* ARVData) {
  UpdateMe();
  TCustomRVData* data = ARVData ? ARVData : FParentRVData;
  TRVStyle* style = data ? data->GetRVStyle() : nullptr;
  Integer ppi = data ? data->GetPixelsPerInch() : 96;
  Integer w = sad ? RVScreenToDeviceX(Width, *sad) : Width;
  if (style) {
    w = std::max(w, style->GetAsDevicePixelsX(FMinWidth, sad, ppi, 1));
    w += 2 * style->GetAsDevicePixelsX(GetBorderWidth(), sad, ppi, 1);
  }
  return w;
}

// ---------------------------------------------------------------------------------------------
// Behaviour

void TRVLabelItemInfo::Execute(TCustomRVData* ARVData) {
  // A jump can only be carried out by a document that has formatted data, so in any other the call
  // does nothing.
  if (!ARVData || !RVGetFormattedData(ARVData)) return;
  // JumpID is relative to this document's own numbering; FirstJumpNo shifts it to the number that
  // the jump handler expects.
  if (GetBoolValueEx(rvbpJump, ARVData->GetRVStyle())) RVFormattedDoJump(ARVData, JumpID + ARVData->FirstJumpNo());
}

bool TRVLabelItemInfo::MouseMove(TShiftState Shift, Integer X, Integer Y, Integer ItemNo, TCustomRVData* ARVData) {
  bool r = TRVRectItemInfo::MouseMove(Shift, X, Y, ItemNo, ARVData);
  // Cursor 0 means that the label has no cursor of its own, and the base class result stands.
  if (Cursor == 0) return r;
  if (ARVData) RVFormattedSetCursor(ARVData, Cursor);
  return true;
}

void TRVLabelItemInfo::MarkStylesInUse(TRVDeleteUnusedStylesData& Data) {
  TRVRectItemInfo::MarkStylesInUse(Data);
  TRVDeleteUnusedStylesData::MarkUsed(Data.UsedTextStyles(), FTextStyleNo);
}

void TRVLabelItemInfo::UpdateStyles(TRVDeleteUnusedStylesData& Data) {
  TRVRectItemInfo::UpdateStyles(Data);
  TRVIntegerList* list = Data.UsedTextStyles();
  // Each list entry is one more than the amount to subtract: style 5 with entry 3 becomes 5 - (3 -
  // 1) = 3, and entry 1 leaves the number as it is. Numbers outside the list, such as the MaxInt
  // placeholder, are left untouched.
  if (list && FTextStyleNo >= 0 && FTextStyleNo < list->Count()) FTextStyleNo -= list->Get(FTextStyleNo) - 1;
}

void TRVLabelItemInfo::ApplyStyleConversion(TCustomRVData* ARVData, Integer ItemNo, Integer UserData,
                                            Integer ConvType, bool Recursive) {
  if (ProtectTextStyleNo || !ARVData) return;
  // The conversion starts from the resolved number, not from FTextStyleNo, which may hold the
  // MaxInt placeholder.
  Integer no = ResolveTextStyle(ARVData);
  RVFormattedDoCurrentTextStyleConversion(ARVData, no, ParaNo, ItemNo, UserData, false);
  FTextStyleNo = no;
  FUpdated = false;
}

void TRVLabelItemInfo::ConvertToDifferentUnits(TRVStyle* ARVStyle, TRVStyleUnits OldUnits, TRVStyleUnits NewUnits,
                                               bool Recursive) {
  TRVRectItemInfo::ConvertToDifferentUnits(ARVStyle, OldUnits, NewUnits, Recursive);
  // The minimum width is stored in the units of the style, so it has to change together with them
  // or the same number would mean another length.
  if (ARVStyle) FMinWidth = ARVStyle->GetAsDifferentUnitsEx(FMinWidth, OldUnits, NewUnits);
}

void TRVLabelItemInfo::SaveFormattingToStream(TStream& Stream) {
  // LoadFormattingFromStream begins at Width, so its caller must already have read the leading -1.
  // The order of the other four values has to match there.
  Integer v[5] = {-1, Width, Height, Descend, YOffs};
  Stream.WriteBuffer(v, sizeof(v));
  Byte u = FUpdated ? 1 : 0;
  Stream.WriteBuffer(&u, 1);
}

void TRVLabelItemInfo::LoadFormattingFromStream(TStream& Stream) {
  Integer v[4];
  Stream.ReadBuffer(v, sizeof(v));
  Width = v[0];
  Height = v[1];
  Descend = v[2];
  YOffs = v[3];
  Byte u = 0;
  Stream.ReadBuffer(&u, 1);
  // The flag alone does not keep the loaded sizes. UpdateMe also wants FMeasuredFont to equal the
  // current style, and the stream holds no font, so a label that has not been measured yet is
  // still measured at the first query.
  FUpdated = u != 0;
}

// ---------------------------------------------------------------------------------------------
// Measuring

Integer TRVLabelItemInfo::ResolveTextStyle(TCustomRVData* ARVData) {
  // The document passed in takes precedence over the parent. With neither, the MaxInt placeholder
  // cannot be resolved and style 0 stands in for it.
  TCustomRVData* data = ARVData ? ARVData : FParentRVData;
  if (!data) return FTextStyleNo == MaxInt ? 0 : FTextStyleNo;
  return data->GetActualTextStyle(this);
}

TRVLabelItemInfo::~TRVLabelItemInfo() = default;

// FParentRVData must not be null here; UpdateMe checks it before calling. A missing style object
// or a number outside the style list gives null.
TFontInfo* TRVLabelItemInfo::CurrentTextStyle() {
  TRVStyle* style = FParentRVData->GetRVStyle();
  const Integer no = ResolveTextStyle(FParentRVData);
  return style && no >= 0 && no < style->TextStyles()->Count() ? style->TextStyles()->GetItem(no) : nullptr;
}

void TRVLabelItemInfo::UpdateMe() {
  if (!FParentRVData) return;
  TFontInfo* font = CurrentTextStyle();
  // A measurement made in a text style whose properties changed since is stale as well: a
  // fresh load of the document measures in the style as it is now.
  if (FUpdated && (!font || (FMeasuredFont && FMeasuredFont->IsEqual(font, {})))) return;
  MeasureLabelText(FText, FParentRVData, nullptr, true, FCanUseCustomPPI, Width, Height, Descend, YOffs);
  // Set even if there was no style and nothing was measured. Once a style is available, the empty
  // FMeasuredFont makes the test above fail and the label is measured after all.
  FUpdated = true;
  if (!font) {
    FMeasuredFont.reset();
    return;
  }
  // A copy is kept instead of a pointer: a style edited in place would otherwise be compared with
  // itself and look unchanged.
  if (!FMeasuredFont) FMeasuredFont = std::make_unique<TFontInfo>(nullptr);
  FMeasuredFont->Assign(font);
}

// Measures any text in the label's style and returns the results through the last four parameters,
// so printing can measure a different text without touching the cached sizes. Without a style it
// returns early and leaves those parameters as they were. AHeight and ADescend exclude the border,
// and AYOffs is zero or the shift caused by removed leading.
void TRVLabelItemInfo::MeasureLabelText(const TRVUnicodeString& AText, TCustomRVData* ARVData, TCanvas* Canvas,
                                        bool ApplyMinWidth, bool CanUseCustomPPI, Integer& AWidth, Integer& AHeight,
                                        Integer& ADescend, Integer& AYOffs) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  if (!style) return;
  Integer no = ResolveTextStyle(ARVData);
  TRVDataRootProperties* props = ARVData->GetRootProperties();
  Integer ppi = props ? props->GetRealDocumentPixelsPerInch() : ARVData->GetPixelsPerInch();
  if (ppi <= 0) ppi = ARVData->GetPixelsPerInch();
  // OnDocWidthChange compares this with the document's resolution to notice that the cached sizes
  // belong to another one.
  FLastUsedDPI = ppi;
  TRVGraphicInterface* gi = style->GraphicInterface();
  TOwnedCanvas owned;
  // The document's format canvas is preferred, then the caller's canvas, and a temporary one is
  // made only when both are null. Only the format canvas has its own scale, so formatCanvas
  // records that the results must be converted back.
  TCanvas* canvas = RVFormattedGetFormatCanvasEx(ARVData, nullptr);
  bool formatCanvas = canvas != nullptr;
  if (!canvas) canvas = Canvas;
  if (!canvas) {
    owned.GI = gi;
    owned.Canvas = gi->CreateScreenCompatibleCanvas();
    canvas = owned.Canvas;
    // A new screen canvas does not know the document's resolution, so its font gets it before the
    // style is applied.
    canvas->Font()->SetPixelsPerInch(ppi);
  }
  // Has to precede every metric and width query below, as they all describe the font currently
  // selected in the canvas.
  style->ApplyStyle(canvas, no, rvbdUnspecified, CanUseCustomPPI, false, nullptr, false, formatCanvas,
                    ARVData->UseVerticalFonts(), nullptr, ppi);
  TEXTMETRICW tm{};
  gi->GetTextMetrics(canvas, tm);
  Integer h = tm.tmHeight, d = tm.tmDescent, offs = 0;
  bool typoAsked = false;
  if (TRVOutlineTextMetricsPtr otm = RVGetOutlineTextMetrics(canvas, gi)) {
    // Bit 7 of the selection flags: the font asks for its typographic metrics.
    if (otm->otmfsSelection & 0x80) {
      typoAsked = true;
      // otmDescent is negative below the baseline, so subtracting it adds to the height. Ascent
      // 15, descent -4 and line gap 2 give a height of 21, or 19 with RemoveInternalLeading, and a
      // descent of 4.
      h = otm->otmAscent - otm->otmDescent;
      if (!RemoveInternalLeading) h += static_cast<Integer>(otm->otmLineGap);
      d = -otm->otmDescent;
    } else if (UseTypoMetric) {
      if (RemoveInternalLeading) {
        // Replaces the font's ascent by the typographic one. With otmAscent 12 and tmAscent 15, a
        // height of 19 becomes 16 and the offset becomes -3.
        h += otm->otmAscent - tm.tmAscent;
        offs += otm->otmAscent - tm.tmAscent;
      }
      if (RemoveSpaceBelow) {
        // The two descents have opposite signs, so their sum is the space to take off. With
        // otmDescent -3 and tmDescent 4 the sum is 1, and height and descent both shrink by 1.
        h -= otm->otmDescent + tm.tmDescent;
        d -= otm->otmDescent + tm.tmDescent;
      }
    }
  }
  if (RemoveInternalLeading && !UseTypoMetric && !typoAsked) {
    // Reached only when typographic metrics are switched off for the label and the font does not
    // ask for them, so leading is not taken off a second time.
    h -= tm.tmInternalLeading;
    offs = -tm.tmInternalLeading;
  }
  Integer w = gi->TextWidth(canvas, AText, false, false);
  // Converted only after the metric arithmetic above, which must use values of one scale
  // throughout.
  if (formatCanvas) {
    w = RVFromFormatCanvas(w, true);
    h = RVFromFormatCanvas(h, true);
    d = RVFromFormatCanvas(d, true);
    offs = RVFromFormatCanvas(offs, true);
  }
  // Applied after the conversion because the minimum is computed in ordinary pixels at ppi, not in
  // the scale of the format canvas.
  if (ApplyMinWidth) w = std::max(w, style->GetAsPixels(FMinWidth, ppi, 1));
  AWidth = w;
  AHeight = h;
  ADescend = d;
  AYOffs = offs;
}

// Gives the draw item its size and returns the descent for the line. Printing measures into local
// variables, so the cached screen sizes stay valid; otherwise the cached sizes are used, renewed
// if needed.
void TRVLabelItemInfo::OnDocWidthChange(Integer DocWidth, TRVDrawLineInfo* dli, TCanvas* Canvas,
                                        TCustomRVData* ARVData, const TRVScreenAndDevice* sad, Integer& HShift,
                                        Integer& Desc, TRVDocWidthChangeStates State) {
  TRVRectItemInfo::OnDocWidthChange(DocWidth, dli, Canvas, ARVData, sad, HShift, Desc, State);
  TCustomRVData* data = ARVData ? ARVData : FParentRVData;
  if (!data) return;
  TRVStyle* style = data->GetRVStyle();
  Integer ppi = data->GetPixelsPerInch();
  Integer w, h;
  if (State.Contains(rvdwcsPrinting)) {
    Integer d, offs, bw, bh;
    // The minimum width is switched off here because the next step applies it in device pixels.
    MeasureLabelText(GetPrintMeasureText(data), data, Canvas, false, data->GetFlags().Contains(rvflCanUseCustomPPI),
                     w, h, d, offs);
    if (style) w = std::max(w, style->GetAsDevicePixelsX(FMinWidth, sad, ppi, 1));
    GetBorderPixels(data, sad, bw, bh);
    w += 2 * bw;
    h += 2 * bh;
    Desc = d + bh;
  } else {
    TRVDataRootProperties* props = data->GetRootProperties();
    Integer docPPI = props ? props->GetRealDocumentPixelsPerInch() : ppi;
    // Has to come before UpdateMe, which looks at the text style but not at the resolution and
    // would otherwise keep sizes made for the old one.
    if (docPPI != FLastUsedDPI) FUpdated = false;
    UpdateMe();
    Integer bw, bh;
    GetBorderPixels(data, nullptr, bw, bh);
    w = Width + 2 * bw;
    h = Height + 2 * bh;
    Desc = bh + Descend;
  }
  if (dli && RVSetDrawItemSizeHook) RVSetDrawItemSizeHook(dli, w, h);
}

// Measures the text that will really appear on the given page, which may differ in length from
// page to page. The cached sizes are not changed; without any document the width is 0.
Integer TRVLabelItemInfo::GetFinalPrintingWidth(TCanvas* Canvas, TRVDrawLineInfo* dli, TCustomRVData* ARVData,
                                                Integer PageNo, Integer PageCount, const TRVScreenAndDevice* PSaD) {
  TCustomRVData* data = ARVData ? ARVData : FParentRVData;
  if (!data) return 0;
  Integer w, h, d, offs, bw, bh;
  MeasureLabelText(GetTextForPrinting(data, dli, PageNo, PageCount), data, Canvas, true,
                   data->GetFlags().Contains(rvflCanUseCustomPPI), w, h, d, offs);
  GetBorderPixels(data, PSaD, bw, bh);
  return w + 2 * bw;
}

// ---------------------------------------------------------------------------------------------
// Painting and printing

void TRVLabelItemInfo::Paint(Integer X, Integer Y, TCanvas* Canvas, TRVItemDrawStates State, TRVDrawLineInfo* dli,
                             TCustomRVData* ARVData, bool ForMetafile) {
  TCustomRVData* data = ARVData ? ARVData : FParentRVData;
  TRVStyle* style = data ? data->GetRVStyle() : nullptr;
  if (!style || !Canvas) return;
  UpdateMe();
  Integer bw, bh;
  GetBorderPixels(data, nullptr, bw, bh);
  // The draw item may be wider than the label, for example in a justified line. The measured size
  // serves when no hook is installed or it reports nothing positive.
  Integer objW = dli && RVDrawItemObjectWidthHook ? RVDrawItemObjectWidthHook(dli) : 0;
  if (objW <= 0) objW = Width + 2 * bw;
  Integer objH = dli && RVDrawItemObjectHeightHook ? RVDrawItemObjectHeightHook(dli) : 0;
  if (objH <= 0) objH = Height + 2 * bh;
  if (HasVisibleBorder()) {
    Integer ppi = data->GetPixelsPerInch();
    Integer h = style->GetAsPixels(OuterHSpacing, ppi, 1), v = style->GetAsPixels(OuterVSpacing, ppi, 1);
    Canvas->Pen()->SetWidth(std::max(style->GetAsPixels(BorderWidth, ppi, 1), 1));
    Canvas->Pen()->SetColor(data->GetActualColor(BorderColor));
    // With this pen style a thick line is drawn inside the rectangle, so the border does not grow
    // past the item.
    Canvas->Pen()->SetStyle(psInsideFrame);
    Canvas->Brush()->SetStyle(bsClear);
    // The outer spacing stays outside the frame: with X 10, objW 60 and h 4 the frame runs from 14
    // to 66.
    Canvas->Rectangle(X + h, Y + v, X + objW - h, Y + objH - v);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(1);
  }
  // The text area spans the draw item: wider than the text when a justified line stretched it.
  TRect area(X + bw, Y + bh, X + std::max(objW - bw, bw + Width), Y + bh + Height);
  bool theme = false;
  if (data->GetVudizOderEzuvInterface())
    theme = data->GetVudizOderEzuvInterface()->GetColorMode() != rvcmColor;
  else if (TRVDataRootProperties* props = data->GetRootProperties())
    theme = props->UseVCLThemes;
  // The null device argument is what tells PaintLabelText that it draws on the screen.
  PaintLabelText(area, Canvas, nullptr, bh, bw, FText, theme, dli, State, rvcmColor);
}

// Draws background, text and hidden mark in TextArea, which excludes the border; BW and BH widen
// it again for clipping. A null sad means screen drawing, where ColorMode is ignored. The style
// comes from the label's own parent, so that must be set even if the caller had another document
// at hand.
void TRVLabelItemInfo::PaintLabelText(const TRect& TextArea, TCanvas* Canvas, const TRVScreenAndDevice* sad,
                                      Integer BH, Integer BW, const TRVUnicodeString& AText, bool ThemeFlag,
                                      TRVDrawLineInfo* dli, TRVItemDrawStates State, TRVColorMode ColorMode) {
  TCustomRVData* data = FParentRVData;
  TRVStyle* style = data ? data->GetRVStyle() : nullptr;
  if (!style) return;
  TRVGraphicInterface* gi = style->GraphicInterface();
  NativeUInt oldRgn = 0;
  gi->GetClipRgn(Canvas, oldRgn);
  // Restores the caller's clip region on every way out, including an exception, and then frees the
  // saved region.
  struct TRestoreClip {
    TRVGraphicInterface* gi;
    TCanvas* canvas;
    NativeUInt& rgn;
    ~TRestoreClip() {
      gi->RestoreClipRgn(canvas, rgn);
      gi->FreeClipRgn(rgn);
    }
  } restore{gi, Canvas, oldRgn};
  gi->IntersectClipRect(Canvas, TextArea.Left - BW, TextArea.Top - BH, TextArea.Right + BW, TextArea.Bottom + BH);

  // Font first, colours second, then highlight and fill: the brush left by the colour step decides
  // whether the area is filled at all.
  Integer no = ResolveTextStyle(data);
  Integer ppi = data->GetPixelsPerInch();
  style->ApplyStyle(Canvas, no, rvbdUnspecified, State.Contains(rvidsCanUseCustomPPI), false, nullptr, false, false,
                    data->UseVerticalFonts(), sad, ppi);
  TRVTextDrawStates ts;
  if (State.Contains(rvidsSelected)) ts.Include(rvtsSelected);
  if (State.Contains(rvidsHover)) ts.Include(rvtsHover);
  if (State.Contains(rvidsControlFocused)) ts.Include(rvtsControlFocused);
  bool printing = sad != nullptr;
  style->ApplyStyleColor(Canvas, no, ts, printing, printing ? ColorMode : rvcmColor, data->GetParentControl());

  if (!State.Contains(rvidsSelected)) {
    TRVFieldHighlightType fh = style->FieldHighlightType();
    // The "current" mode needs the item to be the current one and also either focused or in a
    // document that forces the highlight. Selected text skips this, so the selection colour is not
    // overwritten.
    bool highlight = fh == rvfhAlways ||
                     (fh == rvfhCurrent && State.Contains(rvidsCurrent) &&
                      (State.Contains(rvidsControlFocused) || RVFormattedGetForceFieldHighlight(data)));
    if (highlight) {
      Canvas->Brush()->SetStyle(bsSolid);
      Canvas->Brush()->SetColor(style->FieldHighlightColor());
    }
  }
  if (Canvas->Brush()->GetStyle() != bsClear) gi->FillRect(Canvas, TextArea);
  // The text goes over the area as the brush says, not with the background that the drawing
  // before left on the canvas (a selected text's colour, painted opaque).
  Canvas->RequiredState(false, true, false);
  // Hidden text gets a separate underline at the end, so the font's own one is taken off first.
  if (Hidden) Canvas->Font()->SetStyle(Canvas->Font()->GetStyle() - fsUnderline);

  Integer textW = gi->TextWidth(Canvas, AText, false, false);
  Integer areaW = TextArea.Right - TextArea.Left;
  Integer baseline = dli && RVDrawItemBaselineHook ? RVDrawItemBaselineHook(dli) : -1;
  // Text is drawn on its baseline (the style sets baseline alignment): the draw item's, else the
  // measured one, which is where removed leading leaves it.
  Integer ascent = sad ? RVScreenToDeviceY(Height - Descend, *sad) : Height - Descend;
  // The draw item's baseline counts from the top of the whole item, so the border is subtracted
  // from the area's top. With Top 25, BH 5 and baseline 18 the text sits at 38; without a draw
  // item, Height 20 and Descend 4 put it at 41 on the screen.
  Integer y = baseline >= 0 ? TextArea.Top - BH + baseline : TextArea.Top + ascent;
  std::u16string s = AText;
  // A label with a minimum width is aligned as one piece, and so is text that already fits exactly
  // or is empty and has no glyphs to spread. Otherwise the difference in width comes from a
  // justified line and is distributed among the characters.
  if (FMinWidth > 0 || areaW == textW || s.empty()) {
    // For a centred text of 40 pixels in an area from 10 to 110, x becomes (120 - 40) / 2 = 40.
    Integer x = TextArea.Left;
    if (FAlignment == taRightJustify)
      x = TextArea.Right - textW;
    else if (FAlignment == taCenter)
      x = (TextArea.Left + TextArea.Right - textW) / 2;
    gi->TextOut(Canvas, x, y, s.data(), static_cast<Integer>(s.size()), false);
  } else {
    TRVBiDiMode bidi = style->TextStyles()->GetItem(no)->BiDiMode();
    // A style without a direction of its own takes that of the paragraph; the glyph advances
    // depend on it.
    if (bidi == rvbdUnspecified) bidi = data->GetParaBiDiMode(ParaNo);
    bool rtl = bidi == rvbdRightToLeft;
    std::unique_ptr<TCustomRVGlyphDXData> dx(gi->GetGlyphDX(Canvas, s.data(), static_cast<Integer>(s.size()), 0, 0,
                                                           rtl, false, true, false, -1, -1));
    if (dx && dx->PDX) {
      // Spreads the extra width over the glyph advances: an area of 120 and a text of 100 leave 20
      // pixels to share out.
      TRVGraphicInterface::DistributeSpacingToDX(s.data(), static_cast<Integer>(s.size()), dx->PDX, areaW - textW,
                                                 -1, -1, dx->POrder);
      gi->TextOutWithDX(Canvas, TextArea.Left, y, s.data(), static_cast<Integer>(s.size()), false, dx.get());
    } else {
      // Without glyph advances there is nothing to stretch, so the text is drawn at its natural
      // width from the left edge.
      gi->TextOut(Canvas, TextArea.Left, y, s.data(), static_cast<Integer>(s.size()), false);
    }
  }
  if (Hidden) {
    // The underline lies one pixel below the clipped rectangle, so the caller's clip region has to
    // come back before it is drawn.
    gi->RestoreClipRgn(Canvas, oldRgn);
    RVDrawHiddenUnderline(Canvas, Canvas->Font()->GetColor(), TextArea.Left - BW, TextArea.Right + BW,
                          TextArea.Bottom + BH + 1, gi);
  }
  // Leaves a clear brush, so that later text on this canvas is not painted with the highlight or
  // selection colour behind it.
  Canvas->Brush()->SetStyle(bsClear);
}

// Works in device pixels: cached screen sizes are scaled through sad, unless the draw item
// supplies its own size. The text may depend on the page, so it is requested here instead of using
// FText directly.
void TRVLabelItemInfo::Print(TCanvas* Canvas, Integer X, Integer Y, Integer x2, bool Printing, bool Preview,
                             bool Correction, const TRVScreenAndDevice& sad, TRVMultiDrawItemPart* Part,
                             TRVColorMode ColorMode, TCustomRVData* ARVData, Integer DItemNo, Integer PageNo,
                             bool ForMetafile) {
  TCustomRVData* data = ARVData ? ARVData : FParentRVData;
  if (!data || !Canvas) return;
  UpdateMe();
  Integer bw, bh;
  GetBorderPixels(data, &sad, bw, bh);
  Integer w = 0, h = 0;
  if (RVGetDrawItemSizeHook) RVGetDrawItemSizeHook(data, DItemNo, w, h);
  if (w <= 0) w = RVScreenToDeviceX(Width, sad) + 2 * bw;
  if (h <= 0) h = RVScreenToDeviceY(Height, sad) + 2 * bh;
  // YOffs is negative when leading was removed above the text, which moves the text area up by
  // that amount.
  Integer top = Y + RVScreenToDeviceY(YOffs, sad) + bh;
  TRect area(X + bw, top, X + w - bw, top + h - 2 * bh);
  TRVItemDrawStates state;
  if (data->GetFlags().Contains(rvflCanUseCustomPPI)) state.Include(rvidsCanUseCustomPPI);
  Integer dispPageNo = PageNo, pageCount = 0;
  if (RVPrintPageNumbersHook) RVPrintPageNumbersHook(data, PageNo, dispPageNo, pageCount);
  TRVDrawLineInfo* dli = RVDrawItemOfDataHook ? RVDrawItemOfDataHook(data, DItemNo) : nullptr;
  TRVUnicodeString text = GetTextForPrinting(data, dli, dispPageNo, pageCount);
  // No draw item is passed on, so the baseline comes from the measured Height and Descend; dli was
  // needed only to choose the text.
  PaintLabelText(area, Canvas, &sad, bh, bw, text, false, nullptr, state, ColorMode);
}

// ---------------------------------------------------------------------------------------------
// RVF

Integer TRVLabelItemInfo::GetRVFExtraPropertyCount() const {
  // Each flag counts as 0 or 1, one for each line that SaveRVFExtraProperties writes. The two
  // methods must keep the same conditions, because the count goes into the header before the
  // lines.
  return TRVRectItemInfo::GetRVFExtraPropertyCount() + RemoveInternalLeading + RemoveSpaceBelow + !UseTypoMetric;
}

void TRVLabelItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
  TRVRectItemInfo::SaveRVFExtraProperties(Stream);
  if (RemoveInternalLeading) RVWriteRVFExtraNamedIntProperty(Stream, "removeinternalleading", 1);
  if (RemoveSpaceBelow) RVWriteRVFExtraNamedIntProperty(Stream, "removespacebelow", 1);
  if (!UseTypoMetric) RVWriteRVFExtraNamedIntProperty(Stream, "usetypometric", 0);
}

// The order of these lines is the Index that ReadLabelRVFLine switches on, from 0 for the text
// style to 3 for the protection.
void TRVLabelItemInfo::SaveLabelRVFLines(TStream& Stream, TCustomRVData* ARVData) {
  RVFWriteLine(Stream, RVFFormatTextStyleRefFor(ARVData, FTextStyleNo));
  RVFWriteLine(Stream, std::to_string(FMinWidth));
  RVFWriteLine(Stream, std::to_string(Integer(FAlignment)));
  RVFWriteLine(Stream, ProtectTextStyleNo ? "protect" : "no-protect");
}

void TRVLabelItemInfo::SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo,
                               const TRVUnicodeString& Name, TRVMultiDrawItemPart* Part, bool ForceSameAsPrev,
                               const TRVScreenAndDevice* PSaD) {
  // The 6 stands for the text, the four lines of SaveLabelRVFLines and the name. A line added or
  // removed below has to change it, along with the line numbers in ReadRVFLine.
  SaveRVFHeaderLine(Stream, ARVData, GetRVFExtraPropertyCount() + 6, AParaNo, ForceSameAsPrev, 0);
  RVFWriteLine(Stream, RVFEncodeString(FText));
  SaveLabelRVFLines(Stream, ARVData);
  RVFWriteLine(Stream, RVFEncodeString(Name));
  SaveRVFExtraProperties(Stream);
}

void TRVLabelItemInfo::ReadLabelRVFLine(Integer Index, const TRVRawByteString& s, TCustomRVData* ARVData,
                                        bool UTF8Strings, bool& AssStyleNameUsed) {
  switch (Index) {
    case 0: {
      Integer no = 0;
      bool nameUsed = false;
      const char* p = s.c_str();
      // A reference that cannot be read leaves the current text style in place.
      if (RVFReadTextStyleRefFor(ARVData, p, no, nameUsed, UTF8Strings)) SetTextStyleNo(no);
      if (nameUsed) AssStyleNameUsed = true;
      break;
    }
    case 1: SetMinWidth(RVFFieldLineToInt(s)); break;
    case 2: {
      // An alignment from a file that is none of the three is taken as the left edge.
      Integer a = RVFFieldLineToInt(s);
      FAlignment = a >= taLeftJustify && a <= taCenter ? static_cast<TAlignment>(a) : taLeftJustify;
      break;
    }
    // Anything other than the exact word "protect" reads as unprotected.
    case 3: ProtectTextStyleNo = s == "protect"; break;
  }
}

// Mirrors SaveRVF by line number: 0 is the text, 1 to 4 the label fields, 5 the name, and later
// lines are extra properties. Bad values are replaced or ignored, and the method does not report
// failure itself.
bool TRVLabelItemInfo::ReadRVFLine(const TRVRawByteString& s, TCustomRVData* ARVData, Integer ReadType,
                                   Integer LineNo, Integer LineCount, TRVUnicodeString& Name, TRVFReadMode& ReadMode,
                                   TRVFReadState& ReadState, bool UTF8Strings, bool& UTF8Complete,
                                   bool& AssStyleNameUsed, Integer PixelsPerInch) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  Cardinal cp = style ? style->DefCodePage() : 0;
  switch (LineNo) {
    case 0: SetText(RVFDecodeString(s, UTF8Strings, cp)); break;
    case 1:
    case 2:
    case 3:
    case 4: ReadLabelRVFLine(LineNo - 1, s, ARVData, UTF8Strings, AssStyleNameUsed); break;
    case 5:
      // The name is decoded by the UTF8Complete flag, whereas the text and the extra properties
      // follow UTF8Strings.
      Name = RVFDecodeString(s, UTF8Complete, cp);
      SetParentRVData(ARVData);
      break;
    default: ReadRVFExtraProperty(s, UTF8Strings, cp);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// RTF, DocX, HTML

TRVAnsiString TRVLabelItemInfo::GetRTFCode(TCustomRVData* ARVData, Integer ColorIndex, bool HiddenParent) {
  TCustomRVData* data = ARVData ? ARVData : FParentRVData;
  TRVStyle* style = data ? data->GetRVStyle() : nullptr;
  TRVDataRootProperties* props = data ? data->GetRootProperties() : nullptr;
  bool dup = props ? props->RTFOptions.Contains(rvrtfDuplicateUnicode) : true;
  // The code page is that of the resolved text style; 1252 is used when there is no document to
  // ask.
  Cardinal cp = data ? data->GetStyleCodePage(ResolveTextStyle(data)) : 1252;
  TRVAnsiString s = RVMakeRTFUnicodeStrEx(FText, cp, dup, false, false, false);
  if (HasVisibleBorder() && style)
    s = "{\\chbrdr\\brdrs\\brdrw" + std::to_string(style->GetAsTwips(BorderWidth)) + "\\brsp" +
        std::to_string(style->GetAsTwips(Spacing)) + "\\brdrcf" + std::to_string(ColorIndex) + " " + s + "}";
  // Wrapped last, so the hidden group also encloses the border group and hides both together.
  if (Hidden || HiddenParent) s = "{\\v " + s + "}";
  return s;
}

void TRVLabelItemInfo::SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel,
                               TRVRTFSavingData* SavingData, Integer DocType, bool HiddenParent) {
  // Without the export's tables the border takes colour 0 (auto).
  const Integer colorNo = RVGetRTFColorNumber(SavingData ? SavingData->RTFTables : nullptr, BorderColor);
  Stream.WriteString(GetRTFCode(ARVData, colorNo, HiddenParent));
}

void TRVLabelItemInfo::FillRTFTables(TCustomRVRTFTables* RTFTables, TRVIntegerList* ListOverrideCountList,
                                     TCustomRVData* ARVData) {
  // Uses the same border test as GetRTFCode. The colour has to be in the table before SaveRTF
  // looks up its number.
  if (RTFTables && HasVisibleBorder()) RTFTables->AddColor(BorderColor);
}

// Text in a symbol font is written character by character as w:sym elements, each naming the font
// and a four-digit hexadecimal code, so code 0x41 is written as 0041. Other text, or text without
// a known style, goes into a single w:t element.
TRVAnsiString TRVLabelItemInfo::GetOOXMLText(TCustomRVData* ARVData, const TRVUnicodeString& AText) {
  TCustomRVData* data = ARVData ? ARVData : FParentRVData;
  TRVStyle* style = data ? data->GetRVStyle() : nullptr;
  TFontInfo* font = style ? style->TextStyles()->GetItem(ResolveTextStyle(data)) : nullptr;
  if (!font || !font->IsSymbolCharset()) return "<w:t>" + RVMakeOOXMLStr(AText) + "</w:t>";
  TRVAnsiString r, fontName = RVMakeOOXMLStr2(font->FontName());
  char hex[8];
  for (Char c : AText) {
    std::snprintf(hex, sizeof(hex), "%04X", static_cast<unsigned>(c));
    r += "<w:sym w:font=\"" + fontName + "\" w:char=\"" + hex + "\"/>";
  }
  return r;
}

void TRVLabelItemInfo::SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                 TRVDocXSavingData* SavingData, bool HiddenParent) {
  Stream.WriteString(GetOOXMLText(ARVData, FText));
}

TRVAnsiString TRVLabelItemInfo::GetAdditionalOOXMLRunProperties(TCustomRVData* ARVData, Integer ItemNo,
                                                                TRVDocXSavingData* SavingData) {
  TCustomRVData* data = ARVData ? ARVData : FParentRVData;
  TRVStyle* style = data ? data->GetRVStyle() : nullptr;
  if (!HasVisibleBorder() || !style) return {};
  // w:sz counts eighths of a point and a point is 20 twips, so a border of 15 twips gives 15 * 8 /
  // 20 = 6.
  Integer sz = static_cast<Integer>(Round(static_cast<Extended>(style->GetAsTwips(BorderWidth)) * 8 / 20));
  Integer space = static_cast<Integer>(Round(style->GetAsPoints(Spacing)));
  return "<w:bdr w:val=\"single\" w:sz=\"" + std::to_string(sz) + "\" w:space=\"" + std::to_string(space) +
         "\" w:color=\"" + RVGetOOXMLColorStr(BorderColor, true) + "\"/>";
}

void TRVLabelItemInfo::GetCSS(TRVStyle* ARVStyle, bool SpacingInSize, TRVAnsiString& CSS, bool NoBackground) {
  TRVRectItemInfo::GetCSS(ARVStyle, SpacingInSize, CSS, NoBackground);
  // Alignment is written only along with a minimum width: otherwise the box is as wide as its text
  // and has no room to align it in.
  if (FMinWidth <= 0) return;
  auto add = [&](const TRVAnsiString& s) { CSS += (CSS.empty() ? "" : " ") + s; };
  add("min-width : " + (ARVStyle ? ARVStyle->GetCSSSize(FMinWidth) : std::to_string(FMinWidth) + "px") + ";");
  const char* a = FAlignment == taRightJustify ? "right" : FAlignment == taCenter ? "center" : "left";
  add(TRVAnsiString("text-align : ") + a + ";");
}

// Without CSS only the text itself is returned, so border, minimum width, floating and hidden
// state are not exported.
TRVAnsiString TRVLabelItemInfo::GetHTMLCode(TCustomRVData* ARVData, bool CSSVersion, bool UTF8) {
  TCustomRVData* data = ARVData ? ARVData : FParentRVData;
  TRVStyle* style = data ? data->GetRVStyle() : nullptr;
  TFontInfo* font = style ? style->TextStyles()->GetItem(ResolveTextStyle(data)) : nullptr;
  TRVAnsiString text = RVMakeHTMLText(FText, false, false, font ? font->FontName() : UnicodeString(), UTF8, false, false);
  if (!CSSVersion) return text;
  TRVAnsiString r;
  bool floating = VAlign == rvvaLeft || VAlign == rvvaRight;
  if (floating) r += TRVAnsiString("<div style=\"float: ") + (VAlign == rvvaLeft ? "left" : "right") + ";\">";
  // A span carries what plain text cannot: the box around the text and its minimum width.
  bool span = HasVisibleBorder() || OuterHSpacing > 0 || OuterVSpacing > 0 || FMinWidth > 0 || Spacing > 0 ||
              BackgroundColor != clNone || Hidden;
  if (span) {
    TRVAnsiString css;
    GetCSS(style, false, css, false);
    // A plain inline span ignores min-width in CSS; inline-block makes it take effect while the
    // label still flows with the text.
    r += "<span style=\"display: inline-block; " + css + "\">";
  }
  r += text;
  if (span) r += "</span>";
  if (floating) r += "</div>";
  return r;
}

void TRVLabelItemInfo::SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                                  TRVHTMLSavingData* SavingData) {
  // SavingData is read without a test, so unlike in SaveRTF the caller has to supply it.
  Stream.WriteString(GetHTMLCode(ARVData, SavingData->CSSVersion, SavingData->SaveOptions.Contains(rvsoUTF8)));
}
