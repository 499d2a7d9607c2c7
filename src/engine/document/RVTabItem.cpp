/*
 * Implements a tab character as an item that carries a text style, an alignment and an optional
 * leader text. Formatting takes the height and descent from the font of that style; Paint and
 * Print fetch the final size through hooks and both draw through DrawTab. The style reference may
 * be MaxInt, which stands for the default of the paragraph, so drawing and measuring first turn it
 * into a real index with ResolveTextStyle. The remaining methods write the tab as RTF, DocX, HTML
 * and RVF, and store its alignment and leader in a binary formatting stream.
 */
#include "RVTabItem.h"

#include <algorithm>
#include "RVHtmlSave.h"

#include "CRVData.h"
#include "Classes.h"
#include "FontTypes.h"
#include "Graphics.h"
#include "RVBreakItem.h"
#include "RVClasses.h"
#include "RVFMisc.h"
#include "RVFontInfo.h"
#include "RVFuncs.h"
#include "RVGrIn.h"
#include "RVHTMLFuncs.h"
#include "RVLayoutServices.h"
#include "RVStyle.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVTabItemInfo, TRVSimpleRectItemInfo, TCustomRVData*)

namespace {
// Ties the built-in style number to the class before main starts.
struct TTabUnitInit {
  TTabUnitInit() { RVSetBuiltInItemClass(-12, TRVTabItemInfo::StaticClass()); }
} GTabUnitInit;

// Releases a canvas made for measuring, also when measuring fails.
struct TTabOwnedCanvas {
  TCanvas* Canvas = nullptr;
  // Deleting a null pointer does nothing, so the holder can stand unused when a canvas was already
  // at hand.
  ~TTabOwnedCanvas() { delete Canvas; }
};

// Converts a colour for the screen (colour mode of a page-layout host or themes) unless printing.
TColor ScreenColor(TCustomRVData* ARVData, TColor c, bool Printing) {
  return Printing || !ARVData ? c : ARVData->GetActualColor(c);
}
}  // namespace

// Gives DrawTab and OnDocWidthChange an index they can use in the style sheet. Without a document
// there is no sheet to check against, so the stored number is returned as it is, with MaxInt read
// as 0.
Integer TRVTabItemInfo::ResolveTextStyle(TCustomRVData* ARVData) {
  if (!ARVData) return FTextStyleNo == MaxInt ? 0 : FTextStyleNo;
  Integer no = ARVData->GetActualTextStyle(this);
  TRVStyle* style = ARVData->GetRVStyle();
  // A damaged or stale reference draws in style 0 rather than outside the sheet.
  if (!style || no < 0 || no >= style->TextStyles()->Count()) return 0;
  return no;
}

void TRVTabItemInfo::Assign(TPersistent* Source) {
  // The tab's own fields are copied only from another tab; the base class handles what all items
  // share.
  if (auto* src = dynamic_cast<TRVTabItemInfo*>(Source)) {
    FTextStyleNo = src->FTextStyleNo;
    Leader = src->Leader;
    Align = src->Align;
  }
  TRVSimpleRectItemInfo::Assign(Source);
}

bool TRVTabItemInfo::GetBoolValue(TRVItemBoolProperty Prop) const {
  switch (Prop) {
    case rvbpDrawingChangesFont:
    case rvbpAlwaysInText:
    case rvbpSwitchToAssStyleNo: return true;
    default: return TRVSimpleRectItemInfo::GetBoolValue(Prop);
  }
}

bool TRVTabItemInfo::GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const {
  switch (Prop) {
    case rvbpPrintToBMP: return false;
    case rvbpActualPrintSize: return true;
    case rvbpJump: {
      if (!RVStyle) return false;
      // A tab acts as a link when its text style does. The index is checked before the lookup
      // because, unlike ResolveTextStyle, this path does not replace a bad one.
      Integer no = GetActualTextStyleNo(RVStyle);
      return no >= 0 && no < RVStyle->TextStyles()->Count() && RVStyle->TextStyles()->GetItem(no)->Jump();
    }
    default: return TRVSimpleRectItemInfo::GetBoolValueEx(Prop, RVStyle);
  }
}

void TRVTabItemInfo::MarkStylesInUse(TRVDeleteUnusedStylesData& Data) {
  TRVSimpleRectItemInfo::MarkStylesInUse(Data);
  // Without this mark, a style used only by tabs would be removed as unused.
  TRVDeleteUnusedStylesData::MarkUsed(Data.UsedTextStyles(), FTextStyleNo);
}

void TRVTabItemInfo::UpdateStyles(TRVDeleteUnusedStylesData& Data) {
  TRVSimpleRectItemInfo::UpdateStyles(Data);
  TRVIntegerList* list = Data.UsedTextStyles();
  // Each list entry is one more than the number of removed styles to subtract. Style 5 with entry
  // 3 becomes 5 - (3 - 1) = 3, and entry 1 leaves the number alone. MaxInt lies beyond the list
  // and so stays unchanged.
  if (list && FTextStyleNo >= 0 && FTextStyleNo < list->Count()) FTextStyleNo -= list->Get(FTextStyleNo) - 1;
}

void TRVTabItemInfo::ApplyStyleConversion(TCustomRVData* ARVData, Integer ItemNo, Integer UserData, Integer ConvType,
                                          bool Recursive) {
  if (!ARVData) return;
  Integer no = FTextStyleNo;
  // The default has to be made concrete before it can be converted: the paragraph's default style
  // is used, or style 0 if the paragraph has none or ParaNo is out of range. Afterwards the tab
  // refers to a style by number and no longer follows the paragraph.
  if (no == MaxInt) {
    TRVStyle* style = ARVData->GetRVStyle();
    Integer def = style && ParaNo >= 0 && ParaNo < style->ParaStyles()->Count()
                      ? style->ParaStyles()->GetItem(ParaNo)->DefStyleNo()
                      : -1;
    no = def >= 0 ? def : 0;
  }
  if (no >= 0) no = ARVData->GetStyleFromStyleTemplate(no, ParaNo);
  // Stored before the next call, which is given the field and not the local number.
  FTextStyleNo = no;
  RVFormattedDoCurrentTextStyleConversion(ARVData, FTextStyleNo, ParaNo, ItemNo, UserData, false);
}

// ---------------------------------------------------------------------------------------------
// Size and drawing

void TRVTabItemInfo::OnDocWidthChange(Integer DocWidth, TRVDrawLineInfo* dli, TCanvas* Canvas, TCustomRVData* ARVData,
                                      const TRVScreenAndDevice* sad, Integer& HShift, Integer& Desc,
                                      TRVDocWidthChangeStates State) {
  // Set ahead of the early return, so the caller gets a defined shift even without a style sheet;
  // Desc is left as it was in that case.
  HShift = 0;
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  if (!style) return;
  TRVGraphicInterface* gi = style->GraphicInterface();
  // The formatting canvas, when the document formats on one, measures in its own units.
  TTabOwnedCanvas owned;
  // A formatting canvas takes the place of the one passed in, so the tab is measured on the same
  // canvas as the document.
  TCanvas* formatting = RVFormattedGetFormatCanvasEx(ARVData, nullptr);
  bool formatCanvas = formatting != nullptr;
  if (formatting) Canvas = formatting;
  if (!Canvas) {
    // With no canvas at all, a temporary one is made; the holder above frees it on return or on an
    // exception.
    owned.Canvas = gi->CreateScreenCompatibleCanvas();
    Canvas = owned.Canvas;
  }
  Integer ppi = ARVData->GetPixelsPerInch();
  bool customPPI = ARVData->GetFlags().Contains(rvflCanUseCustomPPI);
  // The font has to be on the canvas before its metrics are read.
  style->ApplyStyle(Canvas, ResolveTextStyle(ARVData), rvbdUnspecified, customPPI, false, nullptr, false, formatCanvas,
                    ARVData->UseVerticalFonts(), sad, ppi);
  TEXTMETRICW tm{};
  gi->GetTextMetrics(Canvas, tm);
  Integer h = tm.tmHeight, d = tm.tmDescent;
  // Both values are still in the units of the formatting canvas and are converted before being
  // stored.
  if (formatCanvas) {
    h = RVFromFormatCanvas(h, true);
    d = RVFromFormatCanvas(d, true);
  }
  // Only the height is settled here. The width is passed as 0.
  if (dli && RVSetDrawItemSizeHook) RVSetDrawItemSizeHook(dli, 0, h);
  Desc = d;
}

// Draws in layers: background, then underline, overline and strike-out, then the leader, then the
// special-character mark on top. W and H are the final size of the tab, and sad is null on the
// screen.
void TRVTabItemInfo::DrawTab(TCanvas* Canvas, Integer X, Integer Y, Integer W, Integer H, TCustomRVData* ARVData,
                             TRVItemDrawStates State, const TRVScreenAndDevice* sad, TRVColorMode ColorMode,
                             bool Printing, bool CanUseCustomPPI) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  if (!style || !Canvas) return;
  TRVGraphicInterface* gi = style->GraphicInterface();
  Integer no = ResolveTextStyle(ARVData);
  TFontInfo* fi = style->TextStyles()->GetItem(no);
  Integer ppi = ARVData->GetPixelsPerInch();

  TRVTextDrawStates ts;
  if (State.Contains(rvidsSelected)) ts.Include(rvtsSelected);
  if (State.Contains(rvidsHover)) ts.Include(rvtsHover);
  if (State.Contains(rvidsControlFocused)) ts.Include(rvtsControlFocused);
  style->ApplyStyleColor(Canvas, no, ts, Printing, ColorMode, ARVData->GetParentControl());
  style->ApplyStyle(Canvas, no, rvbdUnspecified, CanUseCustomPPI, false, nullptr, false, false,
                    ARVData->UseVerticalFonts(), sad, ppi);

  // With a clear brush or no colour, what lies behind the tab stays visible.
  if (Canvas->Brush()->GetStyle() != bsClear && Canvas->Brush()->GetColor() != clNone)
    gi->FillRect(Canvas, TRect(X, Y, X + W, Y + H));

  TFontStyles fs = Canvas->Font()->GetStyle();
  bool underline = fs.Contains(fsUnderline), strike = fs.Contains(fsStrikeOut);
  bool overline = fi->StyleEx().Contains(rvfsOverline);
  // Read after the style colours were applied, so it already reflects the selected and hover
  // states.
  TColor fontColor = Canvas->Font()->GetColor();
  // Fonts draw these lines only along with text, and a tab outputs none, so they are drawn by hand
  // here.
  if (underline || strike || overline || Hidden) {
    TRVOutlineTextMetricsPtr otm = RVGetOutlineTextMetrics(Canvas, gi);
    Integer defThickness = RVGetDefaultLineThickness(Canvas->Font()->GetSize());
    if (underline || Hidden) {
      TColor c;
      // A selected or hidden tab takes the text colour for its line. Otherwise the hover underline
      // colour wins over the underline colour, and that over the style's text colour, each only if
      // it is set.
      if (State.Contains(rvidsSelected) || Hidden) {
        c = fontColor;
      } else {
        c = fi->Color();
        if (fi->UnderlineColor() != clNone) c = fi->UnderlineColor();
        if (State.Contains(rvidsHover) && fi->HoverUnderlineColor() != clNone) c = fi->HoverUnderlineColor();
        c = ScreenColor(ARVData, c, Printing);
      }
      Integer y, thickness;
      if (otm) {
        // This flag of the font selects which ascent places the baseline: the typographic ascent
        // plus line gap, or the ordinary text ascent.
        bool typo = (otm->otmfsSelection & 0x80) != 0;
        Integer ascent = typo ? otm->otmAscent + static_cast<Integer>(otm->otmLineGap) : otm->otmTextMetrics.tmAscent;
        thickness = static_cast<Integer>(otm->otmsUnderscoreSize);
        // The underline position is measured upwards from the baseline, so a negative one lies
        // below it. With Y 100, ascent 16, position -2 and thickness 2, the line is centred at 100
        // + 1 + 2 + 16 = 119.
        y = Y + thickness / 2 - otm->otmsUnderscorePosition + ascent;
      } else {
        thickness = defThickness;
        // Without outline metrics the line sits at the bottom edge: Y 100, H 20 and thickness 2
        // give 119.
        y = Y + H - thickness / 2;
      }
      // Hidden text has its own underline, which replaces that of the style. Both kinds reach one
      // pixel past each edge of the tab.
      if (Hidden)
        RVDrawHiddenUnderline(Canvas, c, X - 1, X + W + 1, y, gi);
      else
        RVDrawUnderline(Canvas, fi->UnderlineType(), c, gi, thickness, y, X + W + 1, X - 1);
    }
    if (overline) RVDrawUnderline(Canvas, rvutNormal, fontColor, gi, defThickness, Y - defThickness / 2, X + W, X);
    // The strike-out height comes from the outline metrics alone, so no line is drawn when the
    // font supplies none.
    if (strike && otm) {
      // At least 1, since small sizes can round the font's value down to 0.
      Integer thickness = std::max<Integer>(static_cast<Integer>(otm->otmsStrikeoutSize), 1);
      // With Y 100, ascent 16 and strike-out position 5, the line lies at 111.
      Integer y = Y + otm->otmTextMetrics.tmAscent - otm->otmsStrikeoutPosition;
      Canvas->Pen()->SetStyle(psInsideFrame);
      Canvas->Pen()->SetWidth(thickness);
      Canvas->Pen()->SetColor(fontColor);
      gi->Line(Canvas, X - 1, y, X + W + 1, y);
      // Puts the pen back to a plain one-pixel line for the drawing that follows.
      Canvas->Pen()->SetStyle(psSolid);
      Canvas->Pen()->SetWidth(1);
    }
  }

  if (!Leader.empty()) {
    // Applied again so that measuring and drawing the leader do not depend on what the line
    // drawing left on the canvas.
    style->ApplyStyle(Canvas, no, rvbdUnspecified, CanUseCustomPPI, false, nullptr, false, false,
                      ARVData->UseVerticalFonts(), sad, ppi);
    Integer lw = gi->TextWidth(Canvas, Leader, false, false);
    // The loop below advances by lw and would not end with a width of 0.
    if (lw > 0) {
      Cardinal oldAlign = gi->GetTextAlign(Canvas);
      // Restores the text alignment when the block is left, also through an exception.
      struct TRestoreAlign {
        TRVGraphicInterface* gi;
        TCanvas* canvas;
        Cardinal align;
        ~TRestoreAlign() { gi->SetTextAlign(canvas, align); }
      } restore{gi, Canvas, oldAlign};
      gi->SetTextAlign(Canvas, TA_LEFT);
      // Over what lies behind, not with the background that the drawing before left on the
      // canvas.
      Canvas->Brush()->SetStyle(bsClear);
      Canvas->RequiredState(false, true, false);
      std::u16string s = Leader;
      // Keeps at least one leader width free at each end. With X 0, W 100 and lw 10, copies start
      // at 10, 20 and so on up to 80, eight in all. A tab narrower than three leader widths shows
      // none.
      for (Integer x = X + lw; x + lw <= X + W - lw; x += lw)
        gi->TextOut(Canvas, x, Y, s.data(), static_cast<Integer>(s.size()), false);
    }
  }

  if (!Printing && State.Contains(rvidsShowSpecialCharacters) && RVShownSpecialCharacters.Contains(rvsscTab)) {
    // The arrow is 5 to 10 pixels long, so in a tab narrower than 5 it extends beyond the edges.
    Integer a = std::clamp<Integer>(W, 5, 10);
    TColor c = State.Contains(rvidsSelected) || style->SpecialCharactersColor() == clNone
                   ? fontColor
                   : ScreenColor(ARVData, style->SpecialCharactersColor(), Printing);
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetColor(c);
    // Centres the arrow: X 0 and W 30 give length 10, right end xm 20 and left end x0 10.
    Integer xm = (X + X + W + a) / 2, ym = (Y + Y + H) / 2, x0 = xm - a;
    gi->Line(Canvas, xm, ym, x0 - 1, ym);
    // Three short upright lines form the arrow head, at the left end for right-to-left text and at
    // the right end otherwise.
    if (State.Contains(rvidsRTL)) {
      gi->Line(Canvas, x0 + 1, ym + 2, x0 + 1, ym - 1);
      gi->Line(Canvas, x0 + 2, ym + 3, x0 + 2, ym - 2);
      gi->Line(Canvas, x0 + 3, ym + 3, x0 + 3, ym - 2);
    } else {
      gi->Line(Canvas, xm - 1, ym + 2, xm - 1, ym - 1);
      gi->Line(Canvas, xm - 2, ym + 3, xm - 2, ym - 2);
      gi->Line(Canvas, xm - 3, ym + 3, xm - 3, ym - 2);
    }
  }
}

void TRVTabItemInfo::Paint(Integer X, Integer Y, TCanvas* Canvas, TRVItemDrawStates State, TRVDrawLineInfo* dli,
                           TCustomRVData* ARVData, bool ForMetafile) {
  // The size is kept by the drawing item and read through hooks; without them it is 0.
  Integer w = dli && RVDrawItemObjectWidthHook ? RVDrawItemObjectWidthHook(dli) : 0;
  Integer h = dli && RVDrawItemObjectHeightHook ? RVDrawItemObjectHeightHook(dli) : 0;
  DrawTab(Canvas, X, Y, w, h, ARVData, State, nullptr, rvcmColor, false, State.Contains(rvidsCanUseCustomPPI));
}

void TRVTabItemInfo::Print(TCanvas* Canvas, Integer X, Integer Y, Integer x2, bool Printing, bool Preview,
                           bool Correction, const TRVScreenAndDevice& sad, TRVMultiDrawItemPart* Part,
                           TRVColorMode ColorMode, TCustomRVData* ARVData, Integer DItemNo, Integer PageNo,
                           bool ForMetafile) {
  Integer w = 0, h = 0;
  // Printing finds the size by the index of the drawing item, as it has no line info at hand.
  if (ARVData && RVGetDrawItemSizeHook) RVGetDrawItemSizeHook(ARVData, DItemNo, w, h);
  bool customPPI = ARVData && ARVData->GetFlags().Contains(rvflCanUseCustomPPI);
  // The empty state leaves out selection and hover colours, and printing is passed as true
  // whatever the Printing argument says, so a preview uses the same colours.
  DrawTab(Canvas, X, Y, w, h, ARVData, {}, &sad, ColorMode, true, customPPI);
}

// ---------------------------------------------------------------------------------------------
// Outputs

TRVAnsiString TRVTabItemInfo::GetRTFCode(bool HiddenParent) const {
  // The group limits the hidden attribute to this tab. In the plain form, the space ends the
  // control word so that following letters do not become part of it.
  return Hidden || HiddenParent ? "{\\v\\tab}" : "\\tab ";
}

void TRVTabItemInfo::SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel,
                             TRVRTFSavingData* SavingData, Integer DocType, bool HiddenParent) {
  Stream.WriteString(GetRTFCode(HiddenParent));
}

void TRVTabItemInfo::SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                               bool HiddenParent) {
  // Only the tab element is written; the surrounding run with its properties has to be open
  // already.
  Stream.WriteString("<w:tab/>");
}

TRVAnsiString TRVTabItemInfo::GetHTMLCode(TRVStyle* RVStyle, TRVSaveOptions Options, bool UseCSS,
                                          bool NextItemFromSpace) const {
  Integer n = RVStyle ? RVStyle->SpacesInTab() : 0;
  // A missing style sheet or a count that is not positive falls back to 8.
  if (n <= 0) n = 8;
  TRVAnsiString unit;
  Integer len;
  if (!Leader.empty()) {
    unit = RVMakeHTMLStrUTF8(RVStringToHTMLString(Leader, Options, RVStyle), false, NextItemFromSpace, false);
    // Counts the characters of the leader, not of its HTML form, which escaping can lengthen.
    len = static_cast<Integer>(Leader.size());
  } else {
    // Browsers collapse ordinary spaces in a row, so each one is paired with a non-breaking space.
    unit = " &nbsp;";
    len = 2;
  }
  TRVAnsiString r;
  // Rounds up to whole units. With n 8, the space pair is written 4 times, and a three-character
  // leader (8 + 2) / 3 = 3 times, which makes 9 characters.
  for (Integer i = 0, count = (n + len - 1) / len; i < count; ++i) r += unit;
  if (Hidden && UseCSS) r = "<span style=\"{display: none}\">" + r + "</span>";
  return r;
}

// ---------------------------------------------------------------------------------------------
// RVF and the formatting stream

TRVAnsiString TRVTabItemInfo::GetRVFHeaderTail(TCustomRVData* ARVData) {
  // Writes the reference that ReadRVFHeaderTail reads back, so the two have to change together.
  return RVFFormatTextStyleRefFor(ARVData, FTextStyleNo);
}

bool TRVTabItemInfo::ReadRVFHeaderTail(const char*& P, TCustomRVData* ARVData, bool UTF8Strings,
                                       bool& AssStyleNameUsed) {
  while (*P == ' ') ++P;
  // A header without a tail is valid and leaves the current style reference as it is.
  if (*P == 0 || *P == '\r' || *P == '\n') return true;
  Integer no = 0;
  bool nameUsed = false;
  // Reads into locals, so a bad reference fails without touching the item.
  if (!RVFReadTextStyleRefFor(ARVData, P, no, nameUsed, UTF8Strings)) return false;
  FTextStyleNo = no;
  // Only ever sets the flag, so what the caller recorded earlier is kept.
  if (nameUsed) AssStyleNameUsed = true;
  return true;
}

void TRVTabItemInfo::SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo,
                             const TRVUnicodeString& Name, TRVMultiDrawItemPart* Part, bool ForceSameAsPrev,
                             const TRVScreenAndDevice* PSaD) {
  // The hint, hidden and delete-protection lines keep what a tab would otherwise lose.
  RVFWriteLine(Stream, ARVData->RVFFormatItemHeader(StyleNo, GetRVFExtraPropertyCount(), AParaNo,
                                                    RVGetItemOptionsForRVF(ItemOptions(), ForceSameAsPrev, true), 0,
                                                    Tag(), GetRVFHeaderTail(ARVData)));
  // The header has already announced how many of these lines follow, so they have to come directly
  // after it.
  SaveRVFExtraProperties(Stream);
}

// Layout: a four-byte marker, one alignment byte, a four-byte character count, then two bytes per
// character. A leader of one character takes 4 + 1 + 4 + 2 = 11 bytes.
void TRVTabItemInfo::SaveFormattingToStream(TStream& Stream) {
  int32_t head = -1;
  Stream.WriteBuffer(&head, 4);
  Byte a = static_cast<Byte>(Align);
  Stream.WriteBuffer(&a, 1);
  int32_t len = static_cast<int32_t>(Leader.size());
  Stream.WriteBuffer(&len, 4);
  for (Char c : Leader) {
    // Splits each character low byte first, the order in which LoadFormattingFromStream joins
    // them.
    uint8_t b[2] = {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)};
    Stream.WriteBuffer(b, 2);
  }
}

// Starts at the alignment byte; the caller has to have read the four-byte marker already.
void TRVTabItemInfo::LoadFormattingFromStream(TStream& Stream) {
  Byte a = 0;
  Stream.ReadBuffer(&a, 1);
  // An unknown alignment value becomes left alignment instead of an invalid enumeration value.
  Align = a <= rvtaCenter ? static_cast<TRVTabAlign>(a) : rvtaLeft;
  int32_t len = 0;
  Stream.ReadBuffer(&len, 4);
  // A damaged stream must not make a huge leader: the characters have to be there.
  if (len < 0 || static_cast<Int64>(len) * 2 > Stream.Size() - Stream.Position())
    throw EReadError(u"Stream read error");
  // Filled in a local string and stored at the end, so a failing read keeps the old leader,
  // although Align has already changed by then.
  std::u16string s(static_cast<size_t>(len), u' ');
  for (Integer i = 0; i < len; ++i) {
    uint8_t b[2];
    Stream.ReadBuffer(b, 2);
    s[static_cast<size_t>(i)] = static_cast<Char>(b[0] | (b[1] << 8));
  }
  Leader = s;
}

void TRVTabItemInfo::SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                                TRVHTMLSavingData* SavingData) {
  // Both ARVData and SavingData have to be given, as they are used without a test.
  Stream.WriteString(GetHTMLCode(ARVData->GetRVStyle(), SavingData->SaveOptions, SavingData->UseCSS,
                                 ARVData->NextItemFromSpace(ItemNo)));
}
