/*
 * Implements a rectangular item, such as a box around an image: its alignment, spacing, border and
 * background, and how these are stored, painted and exported to HTML, CSS, RTF and OOXML. Lengths
 * are held in the units of the style and converted to pixels, twips or points at the point of use;
 * without a style most size calculations take the raw numbers as pixels. For printing, a box with
 * a minimum height on a page can be cut: InitSplit makes one part for the whole image, and each
 * successful SplitAt then divides the last part in two. Image sizes come from the overridable
 * GetImageWidth and GetImageHeight families, to which the box methods add borders.
 */
#include "RVRectItem.h"

#include "CRVData.h"
#include "RVFMisc.h"
#include "RVFontInfo.h"
#include "RVGrIn.h"
#include "RVDocXSaveFuncs.h"
#include "RVErrors.h"
#include "RVFuncs.h"
#include "RVHTMLFuncs.h"
#include "RVStyle.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVSimpleRectItemInfo, TRVNonTextItemInfo, TCustomRVData*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVRectItemInfo, TRVSimpleRectItemInfo, TCustomRVData*)
RV_IMPLEMENT_CLASS(TRVMultiDrawItemPart, TObject)
RV_IMPLEMENT_CLASS(TRVImagePrintPart, TRVMultiDrawItemPart)
RV_IMPLEMENT_CLASS(TRVMultiImagePrintInfo, TObject)

Integer (*RVDrawItemObjectHeightHook)(TRVDrawLineInfo* dli) = nullptr;
// While this is null, or when it returns null, CreatePrintingDrawItem falls back to the inherited
// draw item and the box is not split.
TObject* (*RVCreateSplitBoxDrawItemHook)(TRVRectItemInfo* Item, TCustomRVData* RVData) = nullptr;

TRVRectItemInfo::TRVRectItemInfo(TCustomRVData* ARVData) : TRVSimpleRectItemInfo(ARVData) {}

// A source of another class skips the box fields and goes straight to the inherited Assign, which
// also runs after a full copy.
void TRVRectItemInfo::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TRVRectItemInfo*>(Source)) {
    FMinHeightOnPage = src->FMinHeightOnPage;
    VAlign = src->VAlign;
    VShift = src->VShift;
    VShiftAbs = src->VShiftAbs;
    Spacing = src->Spacing;
    BorderWidth = src->BorderWidth;
    OuterHSpacing = src->OuterHSpacing;
    OuterVSpacing = src->OuterVSpacing;
    BackgroundColor = src->BackgroundColor;
    BorderColor = src->BorderColor;
  }
  TRVSimpleRectItemInfo::Assign(Source);
}

// Floating is not stored: it follows from VAlign, so changing the alignment to or from left or
// right also changes how the box is laid out and whether it may be split.
bool TRVRectItemInfo::GetBoolValue(TRVItemBoolProperty Prop) const {
  if (Prop == rvbpFloating) return VAlign == rvvaLeft || VAlign == rvvaRight;
  return TRVSimpleRectItemInfo::GetBoolValue(Prop);
}

void TRVRectItemInfo::ConvertToDifferentUnits(TRVStyle* ARVStyle, TRVStyleUnits OldUnits, TRVStyleUnits NewUnits,
                                              bool Recursive) {
  // Conversion needs the style, so without one the numbers stay in the old units.
  if (!ARVStyle) return;
  Spacing = ARVStyle->GetAsDifferentUnitsEx(Spacing, OldUnits, NewUnits);
  BorderWidth = ARVStyle->GetAsDifferentUnitsEx(BorderWidth, OldUnits, NewUnits);
  OuterHSpacing = ARVStyle->GetAsDifferentUnitsEx(OuterHSpacing, OldUnits, NewUnits);
  OuterVSpacing = ARVStyle->GetAsDifferentUnitsEx(OuterVSpacing, OldUnits, NewUnits);
  // A percentage stays a percentage.
  if (VShiftAbs) VShift = ARVStyle->GetAsDifferentUnitsEx(VShift, OldUnits, NewUnits);
}

// VAlign is saved here as a number and not among the extra properties, so the order of the
// TRVVAlign values is part of the file format.
TRVAnsiString TRVRectItemInfo::GetRVFHeaderTail(TCustomRVData* ARVData) { return std::to_string(Integer(VAlign)); }

bool TRVRectItemInfo::ReadRVFHeaderTail(const char*& P, TCustomRVData* ARVData, bool UTF8Strings,
                                        bool& AssStyleNameUsed) {
  // A header line that ends before the alignment is valid and means the baseline. Text that is not
  // a number fails the read instead.
  if (*P == 0 || *P == '\r' || *P == '\n') {
    VAlign = rvvaBaseline;
    return true;
  }
  Integer v;
  if (!RVFReadIntegerA(P, v)) return false;
  // An alignment this program does not know (a damaged or newer file) sits on the baseline.
  VAlign = v >= rvvaBaseline && v <= rvvaRight ? static_cast<TRVVAlign>(v) : rvvaBaseline;
  return true;
}

// Returns whether the property was accepted. Negative spacings and widths become 0, so -3 for
// rvepSpacing stores 0, while VShift keeps its sign.
bool TRVRectItemInfo::SetExtraIntProperty(TRVExtraItemProperty Prop, Integer Value) {
  switch (Prop) {
    case rvepVShift:
      VShift = Value;
      return true;
    case rvepVShiftAbs:
      VShiftAbs = Value != 0;
      return true;
    case rvepSpacing:
      Spacing = std::max(Value, 0);
      return true;
    case rvepBorderWidth:
      BorderWidth = std::max(Value, 0);
      return true;
    case rvepOuterHSpacing:
      OuterHSpacing = std::max(Value, 0);
      return true;
    case rvepOuterVSpacing:
      OuterVSpacing = std::max(Value, 0);
      return true;
    case rvepColor:
      BackgroundColor = Value;
      return true;
    case rvepBorderColor:
      BorderColor = Value;
      return true;
    case rvepVAlign:
      // An alignment out of range is refused and the old one kept, unlike in ReadRVFHeaderTail,
      // which turns it into the baseline. The check must come before the cast.
      if (Value < rvvaBaseline || Value > rvvaRight) return false;
      VAlign = static_cast<TRVVAlign>(Value);
      return true;
    default:
      return TRVSimpleRectItemInfo::SetExtraIntProperty(Prop, Value);
  }
}

bool TRVRectItemInfo::GetExtraIntProperty(TRVExtraItemProperty Prop, Integer& Value) const {
  switch (Prop) {
    case rvepVShift: Value = VShift; return true;
    case rvepVShiftAbs: Value = VShiftAbs ? 1 : 0; return true;
    case rvepSpacing: Value = Spacing; return true;
    case rvepBorderWidth: Value = BorderWidth; return true;
    case rvepOuterHSpacing: Value = OuterHSpacing; return true;
    case rvepOuterVSpacing: Value = OuterVSpacing; return true;
    case rvepColor: Value = BackgroundColor; return true;
    case rvepBorderColor: Value = BorderColor; return true;
    case rvepVAlign: Value = VAlign; return true;
    default: return TRVSimpleRectItemInfo::GetExtraIntProperty(Prop, Value);
  }
}

// Must equal the number of records SaveRVFExtraProperties writes, so each condition here has its
// twin there and both have to change together. For example, Spacing 3 and BorderWidth 2 with the
// other fields at their unsaved values add 2 to the inherited count.
Integer TRVRectItemInfo::GetRVFExtraPropertyCount() const {
  return TRVSimpleRectItemInfo::GetRVFExtraPropertyCount() + (VShift != 0) + VShiftAbs + (Spacing != 1) +
         (BorderWidth != 0) + (BorderColor != 0) + (BackgroundColor != clNone) + (OuterHSpacing != 0) +
         (OuterVSpacing != 0);
}

void TRVRectItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
  TRVSimpleRectItemInfo::SaveRVFExtraProperties(Stream);
  // A field is written only when it differs from the value that a new item is expected to have,
  // and for Spacing that value is 1, not 0. A Spacing of 0 is therefore written.
  if (VShift != 0) RVWriteRVFExtraIntProperty(Stream, rvepVShift, VShift);
  if (VShiftAbs) RVWriteRVFExtraIntProperty(Stream, rvepVShiftAbs, 1);
  if (Spacing != 1) RVWriteRVFExtraIntProperty(Stream, rvepSpacing, Spacing);
  if (BorderWidth != 0) RVWriteRVFExtraIntProperty(Stream, rvepBorderWidth, BorderWidth);
  if (BorderColor != 0) RVWriteRVFExtraIntProperty(Stream, rvepBorderColor, BorderColor);
  if (BackgroundColor != clNone) RVWriteRVFExtraIntProperty(Stream, rvepColor, BackgroundColor);
  if (OuterHSpacing != 0) RVWriteRVFExtraIntProperty(Stream, rvepOuterHSpacing, OuterHSpacing);
  if (OuterVSpacing != 0) RVWriteRVFExtraIntProperty(Stream, rvepOuterVSpacing, OuterVSpacing);
}

void TRVRectItemInfo::Paint(Integer X, Integer Y, TCanvas* Canvas, TRVItemDrawStates State, TRVDrawLineInfo* dli,
                            TCustomRVData* ARVData, bool ForMetafile) {
  // The draw item's size is wanted first, as it is the size the layout gave the box. A missing
  // hook or a result of 0 or less leads to the item's own size below, separately for width and
  // height.
  Integer w = dli && RVDrawItemObjectWidthHook ? RVDrawItemObjectWidthHook(dli) : 0;
  Integer h = dli && RVDrawItemObjectHeightHook ? RVDrawItemObjectHeightHook(dli) : 0;
  // Without a draw item the box takes its own size.
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  Integer ppi = ARVData ? ARVData->GetPixelsPerInch() : 96;
  if (w <= 0) w = GetWidth(style, ppi);
  if (h <= 0) h = GetHeight(style, ppi);
  PaintDef(X, Y, w, h, Canvas, State, ARVData, true);
}

// Paints from back to front: background or selection, border, frame of the current item, hidden
// mark. W and H include the outer spacing, which is taken off each side for the background and the
// border. Nothing is drawn without a style or a canvas.
void TRVRectItemInfo::PaintDef(Integer X, Integer Y, Integer W, Integer H, TCanvas* Canvas,
                               TRVItemDrawStates State, TCustomRVData* ARVData, bool PaintBackground) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  if (!style || !Canvas) return;
  auto screen = [&](TColor c) { return ARVData->GetActualColor(c); };
  TRVGraphicInterface* gi = style->GraphicInterface();
  Integer ppi = ARVData->GetPixelsPerInch();
  Integer h = style->GetAsPixels(OuterHSpacing, ppi, 1);
  Integer v = style->GetAsPixels(OuterVSpacing, ppi, 1);
  if (PaintBackground) {
    TColor color = clNone;
    // A selected box is filled one pixel further out on each side, so the selection shows around
    // it. With X 10, W 100 and h 5 the fill runs from 15 to 105, and from 14 to 106 when selected.
    Integer e = 0;
    if (State.Contains(rvidsSelected)) {
      color = State.Contains(rvidsControlFocused) ? style->SelColor() : style->InactiveSelColor();
      e = 1;
    }
    // Reached with clNone when the box is not selected or when the selection colour itself is
    // clNone; the box's own background then takes over.
    if (color == clNone) color = BackgroundColor;
    if (color != clNone) {
      Canvas->Brush()->SetStyle(bsSolid);
      Canvas->Brush()->SetColor(screen(color));
      gi->FillRect(Canvas, TRect(X + h - e, Y + v - e, X + W + e - h, Y + H + e - v));
    }
  }
  if (BorderWidth > 0 && BorderColor != clNone) {
    // At least one pixel, so that a thin border does not vanish when its width rounds to 0.
    Integer bw = std::max(style->GetAsPixels(BorderWidth, ppi, 1), 1);
    Canvas->Pen()->SetWidth(bw);
    Canvas->Pen()->SetColor(screen(BorderColor));
    // This pen style keeps a wide line inside the rectangle; a plain solid pen would be centred on
    // the edge and spill into the outer spacing.
    Canvas->Pen()->SetStyle(psInsideFrame);
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->Rectangle(X + h, Y + v, X + W - h, Y + H - v);
    // The pen is set back to a solid line of width 1, so that later drawing on the canvas does not
    // inherit the wide border pen.
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(1);
  }
  if (State.Contains(rvidsCurrent) && style->CurrentItemColor() != clNone) {
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetColor(screen(style->CurrentItemColor()));
    Canvas->Brush()->SetStyle(bsClear);
    // Lies one pixel outside the full box, outer spacing included, so it does not cover the
    // border.
    Canvas->Rectangle(X - 1, Y - 1, X + W + 1, Y + H + 1);
  }
  if (Hidden) RVDrawHiddenUnderline(Canvas, screen(style->TextStyles()->GetItem(0)->Color()), X, X + W, Y + H + 1, gi);
}

// Gives a shift only for baseline alignment. A relative VShift is a percentage of the image height
// at 96 pixels per inch: a height of 40 and a VShift of 25 give 10px.
TRVAnsiString TRVRectItemInfo::GetVShiftCSS(TRVStyle* ARVStyle) {
  if (VShift == 0 || VAlign != rvvaBaseline) return {};
  Integer ih = GetImageHeight(ARVStyle, 96);
  if (ih == 0) return {};
  if (VShiftAbs && ARVStyle) return "vertical-align : " + ARVStyle->GetCSSSize(VShift) + ";";
  return "vertical-align : " + std::to_string(MulDiv(ih, VShift, 100)) + "px;";
}

// Left and right become a float, the others a vertical-align. The baseline gives nothing, which
// leaves the property free for GetVShiftCSS, so GetCSS never writes vertical-align twice.
TRVAnsiString TRVRectItemInfo::GetVAlignCSS() const {
  const char* value = nullptr;
  switch (VAlign) {
    case rvvaMiddle:
    case rvvaAbsMiddle: value = "middle"; break;
    case rvvaAbsTop: value = "text-top"; break;
    case rvvaAbsBottom: value = "text-bottom"; break;
    case rvvaLeft: value = "left"; break;
    case rvvaRight: value = "right"; break;
    default: return {};
  }
  const char* prop = VAlign == rvvaLeft || VAlign == rvvaRight ? "float" : "vertical-align";
  return TRVAnsiString(prop) + ": " + value + ";";
}

// Replaces the content of CSS; the add helper drops empty parts and puts one space between the
// others. SpacingInSize means the caller already counts Spacing in the image size, so the padding
// is left out to avoid adding it twice.
void TRVRectItemInfo::GetCSS(TRVStyle* ARVStyle, bool SpacingInSize, TRVAnsiString& CSS, bool NoBackground) {
  CSS.clear();
  auto add = [&](const TRVAnsiString& s) {
    if (s.empty()) return;
    if (!CSS.empty()) CSS += " ";
    CSS += s;
  };
  auto size = [&](TRVStyleLength v) { return ARVStyle ? ARVStyle->GetCSSSize(v) : std::to_string(v) + "px"; };
  add(GetVShiftCSS(ARVStyle));
  add(GetVAlignCSS());
  if (Hidden) add("display: none;");
  if (Spacing > 0 && !SpacingInSize) add("padding : " + size(Spacing) + ";");
  if (BackgroundColor != clNone && !NoBackground) add("background-color : " + RVGetCSSBackColorStr(BackgroundColor) + ";");
  if (BorderWidth > 0) add("border : " + RVGetHTMLColorStrA(BorderColor, false) + " solid " + size(BorderWidth) + ";");
  if (OuterHSpacing > 0 || OuterVSpacing > 0) add("margin : " + size(OuterVSpacing) + " " + size(OuterHSpacing) + ";");
}

TRVAnsiString RVGetHTMLAlignAttribute(TRVVAlign VAlign, bool XHTML, bool UseCSS) {
  // With CSS the alignment comes from GetVAlignCSS, so the attribute would only duplicate it.
  if (UseCSS) return {};
  const char* v = nullptr;
  switch (VAlign) {
    case rvvaMiddle: v = "middle"; break;
    case rvvaAbsTop: v = "top"; break;
    case rvvaAbsBottom: v = "absbottom"; break;
    case rvvaAbsMiddle: v = "absmiddle"; break;
    case rvvaLeft: v = "left"; break;
    case rvvaRight: v = "right"; break;
    default: return {};
  }
  return XHTML ? TRVAnsiString(" align=\"") + v + "\"" : TRVAnsiString(" align=") + v;
}

void TRVRectItemInfo::GetHTMLImageAttributes(TRVStyle* ARVStyle, bool NoHTMLImageSize, TRVAnsiString& Attrs,
                                             TRVSaveOptions SaveOptions, bool UseCSS, bool NoBackground,
                                             bool SpacingInSize, const TRVUnicodeString& Alt) {
  TRVAnsiString r;
  auto add = [&](const TRVAnsiString& s) {
    if (s.empty()) return;
    if (!r.empty()) r += " ";
    r += s;
  };
  // Numbers are quoted in XHTML, like every attribute value there.
  auto num = [&](Integer v) { return RVQuoteHTMLAttrVal(std::to_string(v), SaveOptions); };
  auto html = [&](TRVStyleLength v) { return num(ARVStyle ? ARVStyle->GetAsHTMLPixels(v) : v); };
  Integer ew = 0, eh = 0;
  // A width or height set on the item itself is written even when NoHTMLImageSize is true or the
  // size option is off.
  bool explicitSize = (GetExtraIntProperty(rvepImageWidth, ew) && ew > 0) ||
                      (GetExtraIntProperty(rvepImageHeight, eh) && eh > 0);
  Integer w = GetImageWidth(ARVStyle, 96), h = GetImageHeight(ARVStyle, 96);
  // Spacing lies on both sides, hence the doubling: with no style, a width of 100 and a Spacing of
  // 2 give 104.
  if (SpacingInSize) {
    w += 2 * (ARVStyle ? ARVStyle->GetAsHTMLPixels(Spacing) : Spacing);
    h += 2 * (ARVStyle ? ARVStyle->GetAsHTMLPixels(Spacing) : Spacing);
  }
  // The option has the attribute written even for a width of 0, because border=0 is what keeps
  // browsers from framing a linked image.
  if (!UseCSS && (BorderWidth > 0 || SaveOptions.Contains(rvsoNoHypertextImageBorders)))
    add("border=" + html(BorderWidth));
  if ((SaveOptions.Contains(rvsoImageSizes) && !NoHTMLImageSize) || explicitSize)
    add("width=" + num(w) + " height=" + num(h));
  // Written for an empty Alt too, so the result always holds at least this attribute.
  add("alt=\"" + RVStringToHTMLString(RVMakeHTMLAttrStrW(Alt), SaveOptions, ARVStyle) + "\"");
  if (!UseCSS && Spacing > 0 && !SpacingInSize)
    add("hspace=" + html(Spacing + OuterHSpacing) + " vspace=" + html(Spacing + OuterVSpacing));
  if (!Hint().empty()) add(RVStringToHTMLString(RVMakeHintAttribute(rvsfHTML, Hint()), SaveOptions, ARVStyle));
  if (UseCSS) {
    TRVAnsiString css;
    GetCSS(ARVStyle, SpacingInSize, css, NoBackground);
    if (!css.empty()) add("style=\"" + css + "\"");
  }
  Attrs = r.empty() ? " " : " " + r + " ";
}

// Wraps Content in RTF groups, the border inside and the hidden mark outside, so that each format
// ends with its closing brace. ColorIndex is the border colour's position in the RTF colour table,
// which the caller must have filled. With no border and nothing hidden, Content comes back
// unchanged.
TRVAnsiString TRVRectItemInfo::WrapRTFBorderAndHidden(TRVStyle* ARVStyle, Integer ColorIndex,
                                                      const TRVAnsiString& Content, bool HiddenParent) const {
  TRVAnsiString s = Content;
  if (BorderWidth > 0 && BorderColor != clNone && ARVStyle)
    s = "{\\chbrdr\\brdrs\\brdrw" + std::to_string(ARVStyle->GetAsTwips(BorderWidth)) + "\\brsp" +
        std::to_string(ARVStyle->GetAsTwips(Spacing)) + "\\brdrcf" + std::to_string(ColorIndex) + s + "}";
  if (Hidden || HiddenParent) s = "{\\v" + s + "}";
  return s;
}

TRVAnsiString TRVRectItemInfo::GetOOXMLBorderRunProperty(TRVStyle* ARVStyle) const {
  if (BorderWidth <= 0 || BorderColor == clNone || !ARVStyle) return {};
  // The w:sz attribute counts eighths of a point and a point has 20 twips, hence 8 / 20: 15 twips
  // give 6, which is 0.75 points. The space attribute below is in whole points.
  Integer sz = static_cast<Integer>(Round(static_cast<Extended>(ARVStyle->GetAsTwips(BorderWidth)) * 8 / 20));
  Integer space = static_cast<Integer>(Round(ARVStyle->GetAsPoints(Spacing)));
  return "<w:bdr w:val=\"single\" w:sz=\"" + std::to_string(sz) + "\" w:space=\"" + std::to_string(space) +
         "\" w:color=\"" + RVGetOOXMLColorStr(BorderColor, true) + "\"/>";
}

// ---------------------------------------------------------------------------------------------
// Splitting a box over pages

TObject* TRVRectItemInfo::CreatePrintingDrawItem(TCustomRVData* ARVData, TParaInfo* ParaStyle,
                                                 const TRVScreenAndDevice* sad) {
  // A floating box keeps its floating draw item: it is never split.
  if (FMinHeightOnPage > 0 && RVCreateSplitBoxDrawItemHook && !GetBoolValue(rvbpFloating))
    if (TObject* dli = RVCreateSplitBoxDrawItemHook(this, ARVData)) return dli;
  // Reached for boxes with no minimum height on a page, for floating ones, and when the hook is
  // absent or made nothing.
  return TRVSimpleRectItemInfo::CreatePrintingDrawItem(ARVData, ParaStyle, sad);
}

// Top and bottom border together, in screen pixels. Each part of a split image has both, so this
// amount counts once for every part.
Integer TRVMultiImagePrintInfo::BorderTwice(const TRVScreenAndDevice& sad) const {
  TRVStyle* style = FRVData ? FRVData->GetRVStyle() : nullptr;
  Integer b = style ? style->GetAsPixels(FItem->GetBorderHeight(), sad.ppiyScreen, 1) : FItem->GetBorderHeight();
  return 2 * b;
}

// Starts the list with one part that covers the whole image; false means the item is not to be
// split and no part is added. ImgTop and ImgHeight are in screen pixels, Height in device pixels
// with the border: an image of 182 and borders of 10 at 96 to 600 pixels per inch give 192 * 600 /
// 96 = 1200.
bool TRVMultiImagePrintInfo::InitSplit(const TRVScreenAndDevice& sad, bool IgnorePageBreaks) {
  if (FItem->FMinHeightOnPage == 0) return false;
  TRVStyle* style = FRVData ? FRVData->GetRVStyle() : nullptr;
  auto part = std::make_unique<TRVImagePrintPart>();
  part->ImgTop = 0;
  part->ImgHeight = FItem->GetImageHeight(style, sad.ppiyScreen);
  part->Height = MulDiv(BorderTwice(sad) + part->ImgHeight, sad.ppiyDevice, sad.ppiyScreen);
  PartsList.push_back(std::move(part));
  return true;
}

// Tells whether the space Y, in device pixels, can take a first part. The space must hold the
// borders and the minimum height m, and floating boxes are refused.
bool TRVMultiImagePrintInfo::CanSplitFirst(Integer Y, const TRVScreenAndDevice& sad, bool FirstOnPage,
                                           bool PageHasFootnotes, bool FootnotesChangeHeight, bool IgnorePageBreaks) {
  Integer y = MulDiv(Y, sad.ppiyScreen, sad.ppiyDevice);
  Integer b2 = BorderTwice(sad), m = FItem->FMinHeightOnPage;
  TRVStyle* style = FRVData ? FRVData->GetRVStyle() : nullptr;
  if (y <= 0 || !FItem->GetBoolValueEx(rvbpPrintToBMP, style) || m < 1 || FItem->GetBoolValue(rvbpFloating) ||
      y < b2 + m)
    return false;
  Integer ih = FItem->GetImageHeight(style, sad.ppiyScreen);
  // With m 50, borders of 10 and y 100, an image of 300 leaves 200 and may be split. One of 120
  // would leave only 20, which is under m, and does not fit whole, so the answer is false. One of
  // 80 needs 90 in all, fits whole and gives true.
  if (ih - y >= m) return true;
  return !(ih + b2 >= y);
}

// Cuts the last part so that its upper piece fits into Y device pixels. All refusals come before
// the first change, so false leaves the parts as they were.
bool TRVMultiImagePrintInfo::SplitAt(Integer Y, const TRVScreenAndDevice& sad, bool FirstOnPage,
                                     TList* FootnoteRVDataList, Integer& MaxHeight, bool FootnotesChangeHeight,
                                     bool IgnorePageBreaks) {
  Integer m = FItem->FMinHeightOnPage;
  if (m <= 0) return false;
  // InitSplit must have run first: calling back() on an empty list is undefined, so printing stops
  // with an error instead.
  if (PartsList.empty()) RaiseVazeVedaError(TRVErrorMessage::rverrInternalPrinting);
  TRVImagePrintPart* last = PartsList.back().get();
  if (m >= last->ImgHeight) return false;
  Integer b2 = BorderTwice(sad);
  // The borders are taken off first, leaving the image height that fits. A last part of 300 with
  // 100 available and borders of 10 is cut into 90 and 210.
  Integer y = MulDiv(Y, sad.ppiyScreen, sad.ppiyDevice) - b2;
  Integer rest = last->ImgHeight - y;
  // Both pieces must reach the minimum height, or the cut is refused and no sliver is left on
  // either page.
  if (rest < m || y < m) return false;
  last->ImgHeight = y;
  last->Height = MulDiv(y + b2, sad.ppiyDevice, sad.ppiyScreen);
  auto part = std::make_unique<TRVImagePrintPart>();
  // The new part starts where the shortened one ends, so the parts cover the image without gap or
  // overlap, and their ImgHeight values still add up to the full height.
  part->ImgTop = last->ImgTop + y;
  part->ImgHeight = rest;
  part->Height = MulDiv(rest + b2, sad.ppiyDevice, sad.ppiyScreen);
  PartsList.push_back(std::move(part));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Sizes of a box around an image

Integer TRVRectItemInfo::GetBoxWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) {
  // Without a style the border is taken as pixels already. GetBorderWidth covers one side, so it
  // counts twice.
  Integer b = ARVStyle ? ARVStyle->GetAsPixels(GetBorderWidth(), PixelsPerInch, 1) : GetBorderWidth();
  return GetImageWidth(ARVStyle, PixelsPerInch) + 2 * b;
}

Integer TRVRectItemInfo::GetBoxHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) {
  Integer b = ARVStyle ? ARVStyle->GetAsPixels(GetBorderHeight(), PixelsPerInch, 1) : GetBorderHeight();
  return GetImageHeight(ARVStyle, PixelsPerInch) + 2 * b;
}

Integer TRVRectItemInfo::GetBoxWidthEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) {
  // Works like GetBoxWidth but in device pixels. Width and height use separate conversions, X here
  // and Y in GetBoxHeightEx, because a device may have different resolutions in the two
  // directions.
  Integer b = ARVStyle ? ARVStyle->GetAsDevicePixelsX(GetBorderWidth(), sad, PixelsPerInch, 1) : GetBorderWidth();
  return GetImageWidthEx(ARVStyle, sad, PixelsPerInch) + 2 * b;
}

Integer TRVRectItemInfo::GetBoxHeightEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) {
  Integer b = ARVStyle ? ARVStyle->GetAsDevicePixelsY(GetBorderHeight(), sad, PixelsPerInch, 1) : GetBorderHeight();
  return GetImageHeightEx(ARVStyle, sad, PixelsPerInch) + 2 * b;
}
