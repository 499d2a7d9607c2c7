/*
 * Implements a horizontal rule that fills a line of the document: its size, its drawing on screen
 * and printer, and its output as text, HTML, RTF, DocX and RVF. LineWidth, Color and Style hold
 * the look, with LineWidth in the units of the style sheet. OnDocWidthChange works out the size
 * and stores it through one hook; painting and printing read it back through the other, so layout
 * must come first. For RTF, FillRTFTables must run before SaveRTF, because the text refers to the
 * colour by number.
 */
#include "RVBreakItem.h"

#include "CRVData.h"
#include "RVHtmlSave.h"
#include "Classes.h"
#include "RVDocX.h"
#include "RVFMisc.h"
#include "RVFontInfo.h"
#include "RVFuncs.h"
#include "RVHTMLFuncs.h"
#include "RVIOServices.h"
#include "RVRTFSave.h"
#include "RVStyle.h"
#include "RVUni.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVBreakItemInfo, TRVFullLineItemInfo, TCustomRVData*)

bool (*RVGetDrawItemSizeHook)(TCustomRVData* RVData, Integer DrawItemNo, Integer& Width, Integer& Height) = nullptr;
// While the hooks are null, OnDocWidthChange stores nothing, and PaintFullWidth and Print return
// without drawing.
void (*RVSetDrawItemSizeHook)(TRVDrawLineInfo* dli, Integer Width, Integer Height) = nullptr;

namespace {
// The break is the factory's built-in kind -1.
struct TBreakUnitInit {
  // Runs during static initialization, in no set order against other source files, so the
  // registration must work before main begins.
  TBreakUnitInit() { RVSetBuiltInItemClass(-1, TRVBreakItemInfo::StaticClass()); }
} GBreakUnitInit;

// A style number of a file or a caller outside the five looks.
bool ValidBreakStyle(Integer v) { return v >= rvbsLine && v <= rvbsDashed; }
}  // namespace

// The -1 must equal the kind registered above, as SaveRVF writes StyleNo into the item header.
TRVBreakItemInfo::TRVBreakItemInfo(TCustomRVData* ARVData) : TRVFullLineItemInfo(ARVData) { StyleNo = -1; }

// ALineWidth is a Byte, so a break made here is at most 255 units wide; wider ones can come
// through the property or RVF.
TRVBreakItemInfo::TRVBreakItemInfo(TCustomRVData* ARVData, Byte ALineWidth, TRVBreakStyle AStyle, TColor AColor)
    : TRVFullLineItemInfo(ARVData) {
  StyleNo = -1;
  LineWidth = ALineWidth;
  Style = AStyle;
  Color = AColor;
}

// A source of another class leaves the three look fields as they are, but the base class still
// receives it.
void TRVBreakItemInfo::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TRVBreakItemInfo*>(Source)) {
    LineWidth = src->LineWidth;
    Color = src->Color;
    Style = src->Style;
  }
  TRVFullLineItemInfo::Assign(Source);
}

bool TRVBreakItemInfo::GetBoolValue(TRVItemBoolProperty Prop) const {
  if (Prop == rvbpIgnorePara || Prop == rvbpFullWidth) return true;
  return TRVFullLineItemInfo::GetBoolValue(Prop);
}

bool TRVBreakItemInfo::GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const {
  // Print gets the device metrics and draws the rule itself at device resolution, so no bitmap
  // step is asked for.
  switch (Prop) {
    case rvbpPrintToBMP:
    case rvbpPrintToBMPIfNoMetafiles:
      return false;
    case rvbpActualPrintSize:
      return true;
    default:
      return TRVFullLineItemInfo::GetBoolValueEx(Prop, RVStyle);
  }
}

bool TRVBreakItemInfo::SetExtraIntPropertyEx(Integer Prop, Integer Value) {
  // Width and colour are taken unchecked, even a width of zero or less, which is why PaintLine and
  // AsText raise small widths to 1.
  switch (Prop) {
    case rveipcBreakLineWidth:
      LineWidth = Value;
      return true;
    case rveipcBreakStyle:
      // Refused before the cast, so Style keeps its old value and the switches that draw it meet
      // only the five looks.
      if (!ValidBreakStyle(Value)) return false;
      Style = static_cast<TRVBreakStyle>(Value);
      return true;
    case rveipcBreakColor:
      Color = Value;
      return true;
    default:
      return TRVFullLineItemInfo::SetExtraIntPropertyEx(Prop, Value);
  }
}

bool TRVBreakItemInfo::GetExtraIntPropertyEx(Integer Prop, Integer& Value) const {
  switch (Prop) {
    case rveipcBreakLineWidth:
      Value = LineWidth;
      return true;
    case rveipcBreakStyle:
      Value = Style;
      return true;
    case rveipcBreakColor:
      Value = Color;
      return true;
    default:
      return TRVFullLineItemInfo::GetExtraIntPropertyEx(Prop, Value);
  }
}

void TRVBreakItemInfo::ConvertToDifferentUnits(TRVStyle* ARVStyle, TRVStyleUnits OldUnits, TRVStyleUnits NewUnits,
                                               bool Recursive) {
  // LineWidth is the one length of a break. Without a style there is nothing to convert with, and
  // the number stays as it is.
  if (ARVStyle) LineWidth = ARVStyle->GetAsDifferentUnitsEx(LineWidth, OldUnits, NewUnits);
}

TColor TRVBreakItemInfo::GetLineColor(TRVStyle* RVStyle) const {
  // A colour of its own wins. Without one the rule takes the colour of text style 0, which must
  // therefore exist, or clWindowText when there is no style sheet.
  if (Color != clNone || !RVStyle) return Color == clNone ? clWindowText : Color;
  return RVStyle->TextStyles()->GetItem(0)->Color();
}

// ---------------------------------------------------------------------------------------------
// Size, painting, printing

void TRVBreakItemInfo::GetSize(Integer DocWidth, TRVStyle* RVStyle, const TRVScreenAndDevice* sad,
                               Integer PixelsPerInch, Integer& Width, Integer& Height, Integer& Desc) const {
  // With device metrics, screen pixels are scaled to the device: MulDiv(5, 600, 96) gives 31.
  // Without them the result stays in screen pixels.
  auto toDevX = [&](Integer v) { return sad ? MulDiv(v, sad->ppixDevice, sad->ppixScreen) : v; };
  auto toDevY = [&](Integer v) { return sad ? MulDiv(v, sad->ppiyDevice, sad->ppiyScreen) : v; };
  Integer m = toDevX(5);
  Integer b = toDevY(5);
  // lw is in screen pixels even for a device, because b is scaled afterwards; scaling here too
  // would apply the factor twice.
  Integer ppi = sad ? sad->ppiyScreen : PixelsPerInch;
  Integer lw = RVStyle ? RVStyle->GetAsPixels(LineWidth, ppi, 1) : LineWidth;
  // b is the half height around the middle row. Up to 10 pixels the default of 5 is enough; on
  // screen a line of 20 gives b 10 and Height 21, against 11 for thin ones. The height is odd, so
  // Height / 2 is b again, and PaintLine and PrintLine find the middle that way.
  if (lw > 10) b = toDevY(lw / 2);
  Height = 2 * b + 1;
  Width = DocWidth - 2 * m;
  Desc = b;
}

void TRVBreakItemInfo::OnDocWidthChange(Integer DocWidth, TRVDrawLineInfo* dli, TCanvas* Canvas, TCustomRVData* ARVData,
                                        const TRVScreenAndDevice* sad, Integer& HShift, Integer& Desc,
                                        TRVDocWidthChangeStates State) {
  HShift = 0;
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  Integer ppi = ARVData ? ARVData->GetPixelsPerInch() : 96;
  Integer w, h;
  GetSize(DocWidth, style, sad, ppi, w, h, Desc);
  // The size is kept with the draw item, not in the break, and is fetched later by the item's
  // number.
  if (dli && RVSetDrawItemSizeHook) RVSetDrawItemSizeHook(dli, w, h);
}

// Draws Width nested frames, each one pixel thick and one pixel further in. R is inclusive: the
// right and bottom edges lie on R.Right and R.Bottom, so callers pass their exclusive edges less
// 1.
void RVDraw3DFrame(TCanvas* Canvas, TRect R, TColor TopLeftColor, TColor BottomRightColor, Integer Width) {
  Canvas->Pen()->SetWidth(1);
  for (Integer i = 0; i < Width; ++i) {
    Canvas->Pen()->SetColor(TopLeftColor);
    Canvas->MoveTo(R.Left, R.Bottom);
    Canvas->LineTo(R.Left, R.Top);
    Canvas->LineTo(R.Right, R.Top);
    // A frame too low for two separate edges keeps only its left and top lines. With Width 1, a
    // rule 1 or 2 pixels thick arrives with a difference of 0 or 1 and ends here; one of 3 pixels
    // gets all four sides.
    if (R.Bottom - R.Top <= Width) {
      ++R.Top;
      --R.Bottom;
      continue;
    }
    Canvas->Pen()->SetColor(BottomRightColor);
    // Goes on from the upper right corner where the top line ended, so the order of the LineTo
    // calls matters.
    Canvas->LineTo(R.Right, R.Bottom);
    Canvas->LineTo(R.Left, R.Bottom);
    ++R.Left;
    ++R.Top;
    --R.Right;
    --R.Bottom;
  }
}

void TRVBreakItemInfo::PaintLine(TCanvas* Canvas, Integer X, Integer Top, Integer W, Integer H, TRVItemDrawStates State,
                                 TRVStyle* AStyle, TCustomRVData* ARVData) {
  // Applies the document's colour mapping, so a colour that skips this helper would not follow it.
  auto screen = [&](TColor c) { return ARVData ? ARVData->GetActualColor(c) : c; };
  TRVGraphicInterface* gi = AStyle ? AStyle->GraphicInterface() : nullptr;
  TColor color = screen(GetLineColor(AStyle));
  Canvas->Pen()->SetColor(color);
  Canvas->Pen()->SetStyle(psInsideFrame);
  Canvas->Brush()->SetStyle(bsClear);
  Integer ppi = ARVData ? ARVData->GetPixelsPerInch() : 96;
  Integer lw = AStyle ? AStyle->GetAsPixels(LineWidth, ppi, 1) : LineWidth;
  // A width that rounds to nothing still shows as one pixel.
  if (lw < 1) lw = 1;
  Integer x1 = X, x2 = x1 + W;
  Integer yc = Top + H / 2;
  // Centres the line on yc with y2 exclusive: yc 20 and lw 3 give 19 and 22, that is rows 19, 20
  // and 21.
  Integer y1 = yc - lw / 2, y2 = y1 + lw;
  switch (Style) {
    case rvbsLine:
      // The pattern numbers 0, 1 and 3 must be the same as in PrintLine, so that paper matches the
      // screen.
      RVDrawPatternHLine(Canvas, color, 0, lw, x1, x2, yc, 0, gi);
      break;
    case rvbsDotted:
      RVDrawPatternHLine(Canvas, color, 1, lw, x1, x2, yc, 0, gi);
      break;
    case rvbsDashed:
      RVDrawPatternHLine(Canvas, color, 3, lw, x1, x2, yc, 0, gi);
      break;
    case rvbsRectangle:
      Canvas->Pen()->SetWidth(1);
      // The clear brush set above leaves the inside open.
      Canvas->Rectangle(x1, y1, x2, y2);
      break;
    case rvbs3d:
      RVDraw3DFrame(Canvas, TRect(x1, y1, x2 - 1, y2 - 1), screen(clBtnShadow), screen(clBtnFace), 1);
      break;
  }
  // Undoes the pen style of the rule before the marks are drawn. The brush must be clear, or the
  // selection frame would cover the rule.
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Pen()->SetWidth(1);
  Canvas->Brush()->SetStyle(bsClear);
  if (State.Contains(rvidsSelected) && AStyle) {
    TColor sel = AStyle->GetSelectionColor(State.Contains(rvidsControlFocused), true);
    if (sel != clNone) {
      Canvas->Pen()->SetColor(screen(sel));
      Canvas->Rectangle(x1, y1 - 1, x2, y2 + 1);
    }
  }
  // Rectangle leaves out its lower edge, so the selection frame ends on row y2 and this underline
  // starts just below it.
  if (Hidden && AStyle)
    RVDrawHiddenUnderline(Canvas, screen(AStyle->TextStyles()->GetItem(0)->Color()), x1, x2, y2 + 1, gi);
}

void TRVBreakItemInfo::PaintFullWidth(Integer Left, Integer Right, Integer Top, TCanvas* Canvas,
                                      TRVItemDrawStates State, TRVStyle* AStyle, const TRect& ClipRect,
                                      TCustomRVData* ARVData, Integer ADrawItemNo, Integer ExtraX, Integer ExtraY,
                                      TRVMultiDrawItemPart* PaintPart, bool ForMetafile) {
  Integer w = 0, h = 0;
  // The width comes from the stored size, not from Left and Right; if there is none, nothing is
  // drawn.
  if (!RVGetDrawItemSizeHook || !RVGetDrawItemSizeHook(ARVData, ADrawItemNo, w, h)) return;
  PaintLine(Canvas, Left - ExtraX, Top - ExtraY, w, h, State, AStyle, ARVData);
}

void TRVBreakItemInfo::PrintLine(TCanvas* Canvas, Integer X, Integer Y, Integer W, Integer H,
                                 const TRVScreenAndDevice& sad, TRVColorMode ColorMode, TCustomRVData* ARVData) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  TRVGraphicInterface* gi = style ? style->GraphicInterface() : nullptr;
  TControl* control = ARVData ? ARVData->GetParentControl() : nullptr;
  TColor color = RVGetColorForMode(control, GetLineColor(style), ColorMode);
  Canvas->Pen()->SetStyle(psInsideFrame);
  Canvas->Pen()->SetMode(pmCopy);
  Canvas->Pen()->SetColor(color);
  Integer lw = style ? style->GetAsDevicePixelsY(LineWidth, sad, 1) : LineWidth;
  Integer yc = Y + H / 2;
  Integer y1 = yc - lw / 2;
  switch (Style) {
    case rvbsLine:
      RVDrawPatternHLine(Canvas, color, 0, lw, X, X + W, yc, 0, gi);
      break;
    case rvbsDotted:
      RVDrawPatternHLine(Canvas, color, 1, lw, X, X + W, yc, 0, gi);
      break;
    case rvbsDashed:
      RVDrawPatternHLine(Canvas, color, 3, lw, X, X + W, yc, 0, gi);
      break;
    case rvbsRectangle:
      // One screen pixel in device pixels, 600 against 96 giving 6, so the outline does not shrink
      // to a hairline on a printer. A screen resolution of 0 cannot be divided by and gives 1.
      Canvas->Pen()->SetWidth(sad.ppixScreen > 0 ? MulDiv(1, sad.ppixDevice, sad.ppixScreen) : 1);
      Canvas->Brush()->SetStyle(bsClear);
      Canvas->Rectangle(X, y1, X + W, y1 + lw);
      break;
    case rvbs3d: {
      // The frame is built from one-pixel rings, so its thickness is their number: 600 / 96 is
      // 6.25 and gives 6.
      Integer frame =
          sad.ppiyScreen > 0 ? static_cast<Integer>(Round(static_cast<Extended>(sad.ppiyDevice) / sad.ppiyScreen)) : 1;
      RVDraw3DFrame(Canvas, TRect(X, y1, X + W - 1, y1 + lw - 1), RVGetColorForMode(control, clBtnShadow, ColorMode),
                    RVGetColorForMode(control, clBtnHighlight, ColorMode), frame);
      break;
    }
  }
  // Only the pen style is put back; pen width, mode and colour stay as set, so later drawing must
  // set its own.
  Canvas->Pen()->SetStyle(psSolid);
}

void TRVBreakItemInfo::Print(TCanvas* Canvas, Integer X, Integer Y, Integer x2, bool Printing, bool Preview,
                             bool Correction, const TRVScreenAndDevice& sad, TRVMultiDrawItemPart* Part,
                             TRVColorMode ColorMode, TCustomRVData* ARVData, Integer DItemNo, Integer PageNo,
                             bool ForMetafile) {
  Integer w = 0, h = 0;
  // The stored size must be in device pixels here, as GetSize returns it when given device
  // metrics.
  if (!RVGetDrawItemSizeHook || !RVGetDrawItemSizeHook(ARVData, DItemNo, w, h)) return;
  PrintLine(Canvas, X, Y, w, h, sad, ColorMode, ARVData);
}

// ---------------------------------------------------------------------------------------------
// Text, HTML, RTF, DocX

TRVUnicodeString TRVBreakItemInfo::AsText(TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                                          TRVTextSavingData* SavingData) {
  // Changes the item itself, not a copy. It also keeps n positive below, as a negative count cast
  // to size_t would ask for a huge string.
  if (LineWidth < 1) LineWidth = 1;
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  Integer px = style ? style->GetAsPixels(LineWidth, 96, 1) : LineWidth;
  // A width read from a file may be anything up to 2^31: the row is bounded, so that a damaged
  // document gives a long row, not gigabytes of text.
  Integer n = LineWidth > 65535 ? 65535 : LineWidth;
  // The length follows LineWidth in the sheet's units, the character follows the thickness in
  // pixels: with pixel units, 1 gives - and 3 gives ===.
  return TRVUnicodeString(static_cast<size_t>(n), px > 1 ? u'=' : u'-');
}

TRVAnsiString TRVBreakItemInfo::GetHTMLCode(TCustomRVData* ARVData, bool UseCSS, const TRVAnsiString& Indent,
                                            const TRVAnsiString& EndingSlash, const TRVAnsiString& NoShadeAttr,
                                            bool UTF8) const {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  TRVAnsiString color = RVGetHTMLColorStrA(GetLineColor(style), false);
  TRVAnsiString hint;
  if (!Hint().empty()) {
    UnicodeString attr = RVMakeHintAttribute(rvsfHTML, Hint());
    // XHTML (empty elements ended by a slash) in 8 bits refers to non-ASCII characters by number.
    const TRVSaveOptions options = EndingSlash.empty() ? TRVSaveOptions{} : TRVSaveOptions{rvsoXHTML};
    // The closing space parts the hint from the next attribute. Without a style sheet there is no
    // code page to use, so the text is then UTF-8 whatever the flag says.
    hint = (UTF8 || !style ? UTF8Encode(attr) : RVStringToHTMLStringCP(attr, options, style->DefCodePage())) + " ";
  }
  if (UseCSS) {
    TRVAnsiString css = "height: " + (style ? style->GetCSSSize(LineWidth) : std::to_string(LineWidth) + "px") + ";";
    // The 3D look gets a height but no colour or border, which leaves the shading to the browser.
    if (Style != rvbs3d) css += " color : " + color + ";";
    if (Style == rvbsLine) css += " background-color : " + color + "; border-width : 0px;";
    // These looks are transparent boxes shown by their borders, while the plain line above is a
    // filled box without one.
    if (Style == rvbsRectangle || Style == rvbsDotted || Style == rvbsDashed) {
      const char* look = Style == rvbsRectangle ? "solid" : Style == rvbsDotted ? "dotted" : "dashed";
      css += std::string(" background-color : transparent; border-style : ") + look + "; border-color : " + color + ";";
      if (Style == rvbsRectangle) css += " border-width : 1px;";
    }
    if (Hidden) css += " display: none;";
    return Indent + "<hr " + hint + "style=\"" + css + "\"" + EndingSlash + ">";
  }
  // noshade would flatten the rule, so the 3D look leaves it out.
  TRVAnsiString noshade = Style == rvbs3d ? TRVAnsiString() : NoShadeAttr + " ";
  Integer px = style ? style->GetAsHTMLPixels(LineWidth) : LineWidth;
  // XHTML (which ends empty elements with a slash) quotes every attribute value.
  const TRVAnsiString size = EndingSlash.empty() ? std::to_string(px) : "\"" + std::to_string(px) + "\"";
  // XHTML has no colour attribute on a rule: there the colour is said in CSS.
  const TRVAnsiString colorAttr = EndingSlash.empty() ? "color=\"" + color + "\"" : "style=\"color: " + color + "\"";
  return Indent + "<hr " + noshade + "size=" + size + " " + hint + colorAttr + EndingSlash + ">";
}

TRVAnsiString TRVBreakItemInfo::GetRTFCode(TRVStyle* RVStyle, Integer ALevel, Integer ColorIndex,
                                           bool HiddenParent) const {
  TRVAnsiString nest;
  // A level of 0 adds nothing, 1 marks a table paragraph, and from 2 on itap alone names the
  // depth.
  if (ALevel == 1)
    nest = "\\intbl\\itap1";
  else if (ALevel > 1)
    nest = "\\itap" + std::to_string(ALevel);
  // Without a sheet the width counts as pixels at 96 to the inch: 1440 / 96 is 15 twips each, so 2
  // gives 30.
  Integer twips = RVStyle ? RVStyle->GetAsTwips(LineWidth) : LineWidth * 15;
  // The rule is an empty paragraph with a bottom border; fs6, which is 3 points, keeps it low. The
  // final pard stops the border from passing to the next paragraph and repeats nest, since pard
  // clears the table level too.
  TRVAnsiString s = "\\pard" + nest + "\\plain\\fs6\\brdrb\\brdrs\\brdrw" + std::to_string(twips) + "\\brdrcf" +
                    std::to_string(ColorIndex) + "\\par\\pard" + nest;
  // The group confines the hidden property to the break.
  if (Hidden || HiddenParent) s = "{\\v" + s + "}";
  return s;
}

void TRVBreakItemInfo::FillRTFTables(TCustomRVRTFTables* RTFTables, TRVIntegerList* ListOverrideCountList,
                                     TCustomRVData* ARVData) {
  // Passes the raw Color, and SaveRTF looks up the same value; if the two differed, the number
  // would not be found.
  if (RTFTables) RTFTables->AddColor(Color);
}

void TRVBreakItemInfo::SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel,
                               TRVRTFSavingData* SavingData, Integer DocType, bool HiddenParent) {
  const Integer colorNo = RVGetRTFColorNumber(SavingData ? SavingData->RTFTables : nullptr, Color);
  Stream.WriteString(GetRTFCode(ARVData ? ARVData->GetRVStyle() : nullptr, ALevel, colorNo, HiddenParent));
}

TRVAnsiString TRVBreakItemInfo::GetOOXMLCode(TRVStyle* RVStyle, Integer BreakNo) const {
  TRVAnsiString fill;
  // The 3D look has a fixed grey and ignores Color. An unset colour is written as black, without
  // asking the style sheet.
  if (Style == rvbs3d)
    fill = "#a0a0a0";
  else if (Color == clNone)
    fill = "#000000";
  else
    fill = UpperCase(RVGetHTMLColorStrA(Color, false));
  TRVAnsiString size = RVStyle ? RVStyle->GetCSSSize(LineWidth) : std::to_string(LineWidth) + "px";
  // o:hr with o:hrstd makes the rectangle a standard horizontal rule, so the width of 0 does not
  // hide it.
  TRVAnsiString s = "<w:pict><v:rect id=\"hr" + std::to_string(BreakNo) + "\" style=\"width:0;height:" + size +
                    "\" o:hralign=\"center\" o:hrstd=\"t\"";
  if (Style != rvbs3d) s += " o:hrnoshade=\"t\"";
  s += " o:hr=\"t\" fillcolor=\"" + fill + "\" stroked=\"f\"/></w:pict>";
  return s;
}

// ---------------------------------------------------------------------------------------------
// RVF

TRVAnsiString TRVBreakItemInfo::GetRVFHeaderTail(TCustomRVData* ARVData) {
  // ReadRVFHeaderTail expects this order of colour, look and width, so both must change together.
  return std::to_string(Color) + " " + std::to_string(Style) + " " + std::to_string(LineWidth);
}

bool TRVBreakItemInfo::ReadRVFHeaderTail(const char*& P, TCustomRVData* ARVData, bool UTF8Strings,
                                         bool& AssStyleNameUsed) {
  // A header that ends here is valid: it means a plain line without a colour of its own, one
  // standard pixel thick in the sheet's units.
  if (*P == 0 || *P == '\r' || *P == '\n') {
    Color = clNone;
    Style = rvbsLine;
    TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
    LineWidth = style ? style->StandardPixelsToUnits(1) : 1;
    return true;
  }
  Integer c, s, w;
  // The numbers go into locals first, so a damaged tail returns false with the look unchanged,
  // though P may have moved.
  if (!RVFReadIntegerA(P, c) || !RVFReadIntegerA(P, s) || !RVFReadIntegerA(P, w)) return false;
  Color = c;
  // An unknown look from a newer or damaged file is drawn as the plain line.
  Style = ValidBreakStyle(s) ? static_cast<TRVBreakStyle>(s) : rvbsLine;
  LineWidth = w;
  return true;
}

void TRVBreakItemInfo::SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo,
                               const TRVUnicodeString& Name, TRVMultiDrawItemPart* Part, bool ForceSameAsPrev,
                               const TRVScreenAndDevice* PSaD) {
  // ARVData must not be null here, as it formats the header. The header states the number of extra
  // properties, so what SaveRVFExtraProperties writes next must match GetRVFExtraPropertyCount.
  RVFWriteLine(Stream, ARVData->RVFFormatItemHeader(StyleNo, GetRVFExtraPropertyCount(), AParaNo,
                                                    RVGetItemOptionsForRVF(ItemOptions(), false, true), 0, Tag(),
                                                    GetRVFHeaderTail(ARVData)));
  SaveRVFExtraProperties(Stream);
}

void TRVBreakItemInfo::SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                                  TRVHTMLSavingData* SavingData) {
  // SavingData is required here, unlike in SaveOOXML, which returns without output when it is
  // null.
  Stream.WriteString(GetHTMLCode(ARVData, SavingData->UseCSS, SavingData->Indent, SavingData->GetEndingSlash(),
                                 SavingData->GetNoValueAttribute("noshade"),
                                 SavingData->SaveOptions.Contains(rvsoUTF8)));
}

void TRVBreakItemInfo::SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                 TRVDocXSavingData* SavingData, bool HiddenParent) {
  if (!SavingData) return;
  Stream.WriteString(GetOOXMLCode(ARVData ? ARVData->GetRVStyle() : nullptr, SavingData->BreakIndex));
  // Raised after each write, so breaks saved with the same SavingData get different ids, such as
  // hr0 and hr1.
  ++SavingData->BreakIndex;
}
