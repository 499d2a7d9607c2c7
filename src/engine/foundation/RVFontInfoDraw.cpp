// Text styles on a canvas: selecting a style's font (also on the high-resolution formatting
// canvas), its colours by draw state and colour mode, and drawing a run of styled text with its
// special-character marks, hand-drawn underlines and overline.
#include <algorithm>
#include <cmath>
#include <memory>

#include "Graphics.h"
#include "RVFontInfo.h"
#include "RVGrIn.h"
#include "RVStyle.h"
#include "RVUni.h"
#include "FontTypes.h"
#include "WinGdi.h"

// Puts a text style on a canvas and paints runs of text with it. Apply selects the font, character
// spacing and alignment, ApplyColor sets the font colour and the brush, and Draw expects both to
// be in effect, since it reads font, brush and spacing back from the canvas. Draw then chooses
// between plain output and output by glyph positions, and adds special-character marks, the blank
// at the left, the underline and the overline in that order. Runs measured on a reference canvas
// use units finer by RVFormatCanvasFactor, so their text and marks are painted under a scaling
// transform.
TRVShownSpecialCharacters RVShownSpecialCharacters{rvsscSpace,         rvsscNBSP,       rvsscTab,
                                                   rvsscParagraphMark, rvsscSoftHyphen, rvsscParagraphAttributes,
                                                   rvsscPlaceholder,   rvsscFloatingLine};
// Widens the BiDi flag only when glyph positions are measured on a reference canvas; measuring on
// the drawing canvas ignores it.
bool RVForceBiDiOnRefCanvas = false;

namespace {
// Soft hyphens are shown as the switch says.
[[maybe_unused]] const bool gSoftHyphenSwitchInstalled = [] {
  // The hook looks into the set on each call, so a change to RVShownSpecialCharacters takes effect
  // without installing it again.
  RVSoftHyphenIsShownSpecialCharacter = [] { return Boolean(RVShownSpecialCharacters.Contains(rvsscSoftHyphen)); };
  return true;
}();
}  // namespace

namespace {

bool IsThick(TRVUnderlineType t) {
  return t == rvutThick || t == rvutThickDotted || t == rvutThickDashed || t == rvutThickLongDashed ||
         t == rvutThickDashDotted || t == rvutThickDashDotDotted;
}

// The collection's resolution for styles applied with a custom one (0: none).
Integer CollectionPPI(const TCustomRVFontInfo* Info) {
  // A style outside a TFontInfos collection fails the cast and gives 0, the same answer as a
  // collection without its own resolution, so callers need only test for nonzero.
  auto* infos = dynamic_cast<TFontInfos*>(Info->Collection());
  return infos ? infos->PixelsPerInch : 0;
}

// The pixels per inch that a style's font height is computed at.
Integer StylePPI(const TCustomRVFontInfo* Info, TCanvas* Canvas, bool CanUseCustomPPI, bool ToFormatCanvas) {
  // The order is a priority: the formatting canvas overrides a custom resolution, and the canvas
  // font's resolution is the last resort.
  if (ToFormatCanvas) return RVFormatCanvasPixelsPerInch;
  if (CanUseCustomPPI && CollectionPPI(Info) != 0) return CollectionPPI(Info);
  return Canvas->Font()->GetPixelsPerInch();
}

bool IsScript(TRVSubSuperScriptType t) { return t == rvsssSubscript || t == rvsssSuperScript; }

}  // namespace

// Translates the underline kind into a pattern number and base length for RVDrawPatternHLine, with
// Y as the middle of the line. Right comes before Left in the parameters; both are Integer, so a
// swapped call still compiles.
void RVDrawUnderline(TCanvas* Canvas, TRVUnderlineType UnderlineType, TColor Color,
                     TRVGraphicInterface* GraphicInterface, Integer Thickness, Integer Y, Integer Right, Integer Left) {
  if (Left == Right || !Canvas || !GraphicInterface) return;
  // Zero is raised before doubling, so a thick kind with thickness 0 comes out as 2 and stays
  // distinct from a thin one at 1.
  if (Thickness == 0) Thickness = 1;
  if (IsThick(UnderlineType)) Thickness *= 2;
  Integer pattern = 0, base = 0;
  switch (UnderlineType) {
    // Thin and thick variants share a pattern and differ only by the doubling above. Kinds not
    // listed keep pattern 0 with base 0.
    case rvutDotted:
    case rvutThickDotted: pattern = 2; base = 4; break;
    case rvutDashed:
    case rvutThickDashed: pattern = 3; base = 12; break;
    case rvutLongDashed:
    case rvutThickLongDashed: pattern = 3; base = 24; break;
    case rvutDashDotted:
    case rvutThickDashDotted: pattern = 4; base = 14; break;
    case rvutDashDotDotted:
    case rvutThickDashDotDotted: pattern = 5; base = 16; break;
    default: break;
  }
  if (UnderlineType == rvutDouble) {
    // Two thinner lines stand one full thickness above and below Y: thickness 4 gives lines of 2
    // at Y - 4 and Y + 4. The lower bound of 1 keeps them visible at thickness 1, however the half
    // is rounded.
    Integer t = std::max<Integer>(Round(static_cast<Extended>(Thickness) / 2), 1);
    RVDrawPatternHLine(Canvas, Color, 0, t, Left, Right, Y - Thickness, 0, GraphicInterface);
    RVDrawPatternHLine(Canvas, Color, 0, t, Left, Right, Y + Thickness, 0, GraphicInterface);
  } else {
    RVDrawPatternHLine(Canvas, Color, pattern, Thickness, Left, Right, Y, base, GraphicInterface);
  }
}

void RVDrawHiddenUnderline(TCanvas* Canvas, TColor Color, Integer Left, Integer Right, Integer Y,
                           TRVGraphicInterface* GraphicInterface) {
  // The thickness is fixed at 1, so this mark does not grow with the font as other underlines do.
  RVDrawPatternHLine(Canvas, Color, 6, 1, Left, Right, Y, 3, GraphicInterface);
}

// ---- applying ---------------------------------------------------------------------------------

Integer TCustomRVFontInfo::GetScriptHeight(TCanvas* Canvas, TRVGraphicInterface* GraphicInterface) const {
  // Works from the font now selected on the canvas, so the full-size font must be in place first;
  // a call after the reduced height is set would shrink it again. The result is positive and
  // callers negate it. With height -30 and no outline metrics it is 20; with metrics suggesting 8,
  // the floor of one third makes it 10.
  Integer h = Canvas->Font()->GetHeight();
  if (auto otm = RVGetOutlineTextMetrics(Canvas, GraphicInterface)) {
    Integer size = FSubSuperScriptType == rvsssSubscript ? otm->otmptSubscriptSize.y : otm->otmptSuperscriptSize.y;
    return std::max<Integer>(size, Round(std::abs(static_cast<Extended>(h)) / 3));
  }
  return std::abs(Round(static_cast<Extended>(h) * 2 / 3));
}

void TCustomRVFontInfo::AssignToLogFont(LOGFONTW& LogFont, TCanvas* Canvas, bool CanUseCustomPPI,
                                        bool CanUseFontQuality, bool ExcludeUnderline, bool ToFormatCanvas,
                                        TRVStyle* RVStyle) const {
  // Zeroing leaves lfWidth at 0, which lets the system choose the natural width, and also supplies
  // the terminator of the face name copied below.
  LogFont = LOGFONTW{};
  // FSizeDouble counts half points, hence 144 (2 * 72) as divisor. For 11 points it is 22, and at
  // 96 pixels per inch 22 * 96 / 144 rounds to 15. The minus sign asks for character height rather
  // than cell height.
  LogFont.lfHeight = -MulDiv(FSizeDouble, StylePPI(this, Canvas, CanUseCustomPPI, ToFormatCanvas), 144);
  LogFont.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  LogFont.lfItalic = FStyle.Contains(fsItalic) ? 1 : 0;
  LogFont.lfStrikeOut = FStyle.Contains(fsStrikeOut) ? 1 : 0;
  LogFont.lfUnderline = FStyle.Contains(fsUnderline) && !ExcludeUnderline ? 1 : 0;
  LogFont.lfCharSet = static_cast<BYTE>(FCharset);
  LogFont.lfQuality = CanUseFontQuality && RVStyle ? static_cast<BYTE>(RVStyle->FontQuality()) : DEFAULT_QUALITY;
  // Longer names are cut to LF_FACESIZE - 1 characters so that the last element stays zero.
  size_t n = std::min<size_t>(FFontName.size(), LF_FACESIZE - 1);
  std::copy(FFontName.begin(), FFontName.begin() + n, LogFont.lfFaceName);
}

// Takes one of two routes: at a character scale of 100 it sets the properties of the canvas font,
// otherwise it builds a logical font with an explicit width and selects it through the graphic
// interface. Both end in ApplyBiDiMode, which sets spacing and alignment. Colours are left to
// ApplyColor.
void TCustomRVFontInfo::Apply(TCanvas* Canvas, TRVBiDiMode DefBiDiMode, bool CanUseCustomPPI, bool CanUseFontQuality,
                              const TRVExtraFontInfo* ExtraFontInfo, bool IgnoreSubSuperScript, bool ToFormatCanvas,
                              bool UseVerticalFont, const TRVScreenAndDevice* PSaD, TRVStyle* RVStyle,
                              Integer PixelsPerInch) const {
  if (!Canvas || !RVStyle) return;
  TRVGraphicInterface* gi = RVStyle->GraphicInterface();
  bool script = !IgnoreSubSuperScript && IsScript(FSubSuperScriptType);
  if (FCharScale == 100) {
    TFont* font = Canvas->Font();
    if (font->GetStyle() != FStyle) font->SetStyle(FStyle);
    // Half points only through the height; whole points keep the font's size in points.
    if (ToFormatCanvas || (CanUseCustomPPI && CollectionPPI(this) != 0) || FSizeDouble % 2 != 0)
      font->SetHeight(-MulDiv(FSizeDouble, StylePPI(this, Canvas, CanUseCustomPPI, ToFormatCanvas), 144));
    else
      font->SetSize(Size());
    if (CanUseFontQuality && font->GetQuality() != RVStyle->FontQuality()) font->SetQuality(RVStyle->FontQuality());
    // On Windows a face name starting with "@" selects the font's variant for vertical text. A
    // name that already has the prefix is not given a second one.
    if (UseVerticalFont && (FFontName.empty() || FFontName[0] != u'@'))
      font->SetName(u"@" + FFontName);
    else
      font->SetName(FFontName);
    if (font->GetCharset() != FCharset) font->SetCharset(FCharset);
    // Must come last: GetScriptHeight measures the canvas font, so name, style, charset and full
    // size have to be set by now. ExtraFontInfo brings a height worked out earlier and avoids the
    // measuring.
    if (script)
      font->SetHeight(-(ExtraFontInfo ? ExtraFontInfo->ScriptHeight : GetScriptHeight(Canvas, gi)));
  } else if (gi) {
    // A scaled font: a logical font of the style, its width set from the average character.
    LOGFONTW lf;
    // The underline is excluded because Draw, for scaled fonts, takes it from the style and draws
    // it by hand; leaving it in the font would give two lines.
    AssignToLogFont(lf, Canvas, CanUseCustomPPI, CanUseFontQuality, true, ToFormatCanvas, RVStyle);
    // Selected at natural width first, because the script height and the average character width
    // below are measured on the canvas.
    gi->SetLogFont(Canvas, lf);
    if (script) {
      lf.lfHeight = -(ExtraFontInfo ? ExtraFontInfo->ScriptHeight : GetScriptHeight(Canvas, gi));
      gi->SetLogFont(Canvas, lf);
    }
    // Measured after any script reduction, so the scale applies to the final height. An average
    // width of 7 at scale 150 gives 1050 / 100 = 10, the fraction being dropped. Without metrics
    // the width of "x" stands in.
    TEXTMETRICW tm{};
    if (gi->GetTextMetrics(Canvas, tm))
      lf.lfWidth = FCharScale * tm.tmAveCharWidth / 100;
    else
      lf.lfWidth = gi->TextWidth(Canvas, u"x", false, false) * FCharScale / 100;
    // Only this last selection carries the scaled width; the earlier ones served measuring.
    gi->SetLogFont(Canvas, lf);
  }
  ApplyBiDiMode(Canvas, DefBiDiMode, ToFormatCanvas, PSaD, RVStyle, PixelsPerInch);
}

void TCustomRVFontInfo::ApplyBiDiMode(TCanvas* Canvas, TRVBiDiMode DefBiDiMode, bool ToFormatCanvas,
                                      const TRVScreenAndDevice* PSaD, TRVStyle* RVStyle, Integer PixelsPerInch) const {
  if (!Canvas || !RVStyle || !RVStyle->GraphicInterface()) return;
  TRVGraphicInterface* gi = RVStyle->GraphicInterface();
  // On the formatting canvas the spacing is rounded to pixels first and then multiplied, so it
  // stays a whole multiple of RVFormatCanvasFactor. Draw later reads this value back to decide
  // whether plain output can handle it.
  Integer extra = ToFormatCanvas ? RVStyle->GetAsPixels(FCharSpacing, PixelsPerInch, 0) * RVFormatCanvasFactor
                                 : RVStyle->GetAsDevicePixelsX(FCharSpacing, PSaD, PixelsPerInch, 0);
  gi->SetTextCharacterExtra(Canvas, extra);
  // The style's own direction wins; the default, usually from the paragraph, applies only when the
  // style leaves it unspecified.
  TRVBiDiMode mode = FBiDiMode != rvbdUnspecified ? FBiDiMode : DefBiDiMode;
  // Baseline alignment is required in both directions: Draw passes BaseLine as the vertical
  // position, and with top alignment the text would hang below it.
  gi->SetTextAlign(Canvas, mode == rvbdRightToLeft ? TA_BASELINE | TA_RTLREADING : TA_BASELINE);
}

// ---- colours ----------------------------------------------------------------------------------

void TCustomRVFontInfo::ApplyColor(TCanvas* Canvas, TRVStyle* RVStyle, TRVTextDrawStates DrawState, bool Printing,
                                   TRVColorMode ColorMode, TControl* AControl) const {
  ApplyTextColor(Canvas, RVStyle, DrawState, Printing, ColorMode, AControl);
  ApplyBackColor(Canvas, RVStyle, DrawState, Printing, ColorMode, AControl);
}

// Colour sources are tried in order of priority: selection, hover, printing by colour mode, then
// the plain or disabled colour. The canvas font must already be selected, as only its colour and,
// on hover, its underline are changed.
void TCustomRVFontInfo::ApplyTextColor(TCanvas* Canvas, TRVStyle* RVStyle, TRVTextDrawStates DrawState,
                                       bool Printing, TRVColorMode ColorMode, TControl* AControl) const {
  if (!Canvas || !RVStyle) return;
  TFont* font = Canvas->Font();
  // At scale 100 the hover underline goes into the font, where Draw looks for it. For other scales
  // Draw checks the hover state itself.
  if (FHoverEffects.Contains(rvheUnderline) && FCharScale == 100 && DrawState.Contains(rvtsHover))
    font->SetStyle(font->GetStyle() + fsUnderline);
  // A disabled colour of clNone switches the disabled look off. When active it overrides the hover
  // and plain colours, but not selection or printing.
  bool disabled = DrawState.Contains(rvtstControlDisabled) && RVStyle->DisabledFontColor() != clNone;
  TColor c;
  if (DrawState.Contains(rvtsSelected)) {
    c = RVStyle->GetSelectionColor(DrawState.Contains(rvtsControlFocused), false);
  } else if (DrawState.Contains(rvtsHover)) {
    c = FHoverColor != clNone ? FHoverColor : RVStyle->HoverColor();
    if (disabled) c = RVStyle->DisabledFontColor();
  } else if (Printing) {
    switch (ColorMode) {
      case rvcmPrinterColor: c = RVGetPrinterSysColor(FColor); break;
      case rvcmGrayScale: c = RVColorToGray(RVGetPrinterSysColor(FColor)); break;
      case rvcmBlackAndWhite: {
        TColor text = RVGetPrinterSysColor(FColor);
        // Without a background only white text stays white and everything else prints black. With
        // one, the lighter of the two becomes white. The test here is >= while ApplyBackColor uses
        // <, so equal luminances give white text on black, and text and background cannot end up
        // the same.
        if (FBackColor == clNone)
          c = ColorToRGB(text) == ColorToRGB(clWhite) ? clWhite : clBlack;
        else
          c = RVGetColorLuminance(text) >= RVGetColorLuminance(RVGetPrinterSysColor(FBackColor)) ? clWhite : clBlack;
        break;
      }
      case rvcmBlackOnWhite: c = clBlack; break;
      default: c = FColor; break;
    }
  } else {
    c = disabled ? RVStyle->DisabledFontColor() : FColor;
  }
  // Catches sources that have no colour set, such as hover with clNone both in this style and in
  // RVStyle. It precedes the theme mapping so that a real colour is mapped.
  if (c == clNone) c = FColor;
  if (ColorMode == rvcmVCLThemeColor) c = RVGetVCLStyleColor(AControl, c);
  font->SetColor(c);
}

// Follows the priorities of ApplyTextColor, but clNone is a valid outcome here and means a
// transparent background.
void TCustomRVFontInfo::ApplyBackColor(TCanvas* Canvas, TRVStyle* RVStyle, TRVTextDrawStates DrawState,
                                       bool Printing, TRVColorMode ColorMode, TControl* AControl) const {
  if (!Canvas || !RVStyle) return;
  TColor c;
  bool hover = DrawState.Contains(rvtsHover);
  if (DrawState.Contains(rvtsSelected)) {
    c = RVStyle->GetSelectionColor(DrawState.Contains(rvtsControlFocused), true);
  } else if (hover || !Printing || ColorMode == rvcmColor || ColorMode == rvcmVCLThemeColor) {
    // A hover background of clNone does not fall back to FBackColor; the hovered text becomes
    // transparent.
    c = hover ? FHoverBackColor : FBackColor;
  } else {
    switch (ColorMode) {
      case rvcmPrinterColor: c = RVGetPrinterSysColor(FBackColor); break;
      case rvcmGrayScale: c = RVColorToGray(RVGetPrinterSysColor(FBackColor)); break;
      case rvcmBlackAndWhite:
        if (FBackColor == clNone)
          c = clNone;
        else
          c = RVGetColorLuminance(RVGetPrinterSysColor(FColor)) < RVGetColorLuminance(RVGetPrinterSysColor(FBackColor))
                  ? clWhite
                  : clBlack;
        break;
      // Black on white drops the background, matching the black text chosen in ApplyTextColor.
      default: c = clNone; break;
    }
  }
  if (ColorMode == rvcmVCLThemeColor) c = RVGetVCLStyleColor(AControl, c);
  TBrush* brush = Canvas->Brush();
  // Draw tests for bsClear to decide whether there is a background to fill, so transparency must
  // be expressed by the style, not by a colour.
  if (c == clNone) {
    brush->SetStyle(bsClear);
  } else {
    brush->SetColor(c);
    // Set explicitly because Draw can leave the brush clear after an earlier run.
    brush->SetStyle(bsSolid);
  }
}

// ---- drawing ----------------------------------------------------------------------------------

namespace {

// Writes s by glyph positions: on the formatting canvas's scale when the run was measured there,
// else with the extra width of a justified or corrected line spread over the advances. False
// when it drew nothing.
bool DrawByGlyphPositions(const TFontInfo* Info, const UnicodeString& s, TCanvas* Canvas, Integer SpaceAtLeft,
                          Integer Left, Integer Width, Integer BaseLine, Integer TextWidth, Integer SpaceCount,
                          bool PreviewCorrection, bool ForMetafile, bool BiDi, TCanvas* RefCanvas,
                          TRVGraphicInterface* gi, Integer LeftNoExpIndex, Integer RightNoExpIndex) {
  if (s.empty()) return false;
  auto* str = const_cast<PWideChar>(s.data());
  Integer len = static_cast<Integer>(s.size());
  bool ignoreSpecial = Info->IsSymbolCharset();
  std::unique_ptr<TCustomRVGlyphDXData> data;
  // The canvas font is copied to the reference canvas for measuring, and FinalizeCopyCanvasFont
  // must pair with the copy on both ways out, including an exception from GetGlyphDX.
  if (RefCanvas) {
    TRVCanvasStoreFontParams fontState;
    gi->CopyCanvasFont(Canvas, RefCanvas, fontState);
    try {
      // The widths arrive in output units while the advances are in formatting units, so the spare
      // width is converted before it is spread.
      data.reset(gi->GetGlyphDX(RefCanvas, str, len, SpaceCount,
                                RVToFormatCanvas(Width - SpaceAtLeft - TextWidth, true), BiDi || RVForceBiDiOnRefCanvas,
                                ignoreSpecial, true, false, LeftNoExpIndex, RightNoExpIndex));
    } catch (...) {
      gi->FinalizeCopyCanvasFont(Canvas, RefCanvas, fontState);
      throw;
    }
    gi->FinalizeCopyCanvasFont(Canvas, RefCanvas, fontState);
    TRVCanvasStoreTransformParams transform;
    // The advances are in formatting units, so the whole output is scaled and the coordinates are
    // multiplied to match: Left 10 with a blank of 5 starts at 15 * RVFormatCanvasFactor.
    gi->ScaleCanvasTransform(Canvas, transform, RVFormatCanvasFactor);
    gi->TextOutWithDX(Canvas, (Left + SpaceAtLeft) * RVFormatCanvasFactor, BaseLine * RVFormatCanvasFactor, str, len,
                      ForMetafile, data.get());
    gi->RestoreCanvasTransform(Canvas, transform);
    return true;
  }
  // The width passed in may not match this canvas, so it is measured again before the spare width
  // is derived from it.
  if (PreviewCorrection) TextWidth = gi->TextSize(Canvas, str, len, BiDi, ignoreSpecial).cx;
  Integer avail = Width - SpaceAtLeft;
  Integer extra = std::max<Integer>(avail - TextWidth, 0);
  data.reset(gi->GetGlyphDX(Canvas, str, len, SpaceCount, extra, BiDi, ignoreSpecial, true, false, LeftNoExpIndex,
                            RightNoExpIndex));
  bool justified = SpaceCount > 0 || SpaceCount == -100;
  // G is the width the run takes with its advances so far. Justification fills up to avail only if
  // there was room; an overlong run keeps its TextWidth.
  Integer G = justified && extra > 0 ? avail : TextWidth;
  if (PreviewCorrection) {
    // An unjustified run that already fits exactly needs no correction; false sends Draw to plain
    // output.
    if (G == avail && SpaceCount == 0) return false;
    // The remaining difference may be negative: with 100 available and a justified run of 110,
    // extra is 0 and G is 110, so -10 is spread and the run is squeezed to fit.
    if (data && data->PDX)
      TRVGraphicInterface::DistributeSpacingToDX(str, len, data->PDX, avail - G, LeftNoExpIndex, RightNoExpIndex,
                                                 data->POrder);
  }
  gi->TextOutWithDX(Canvas, Left + SpaceAtLeft, BaseLine, str, len, ForMetafile, data.get());
  return true;
}

// "·" over spaces and "°" over non-breaking spaces, centred in their cells at the baseline.
void DrawSpecialCharacterMarks(const TFontInfo* Info, const UnicodeString& s, TCanvas* Canvas, Integer SpaceAtLeft,
                               Integer Left, Integer Width, Integer BaseLine, Integer TextWidth, Integer SpaceCount,
                               TRVStyle* RVStyle, TRVTextDrawStates DrawState, bool BiDi, TCanvas* RefCanvas,
                               TRVGraphicInterface* gi, Integer LeftNoExpIndex, Integer RightNoExpIndex) {
  if (s.empty()) return;
  auto* str = const_cast<PWideChar>(s.data());
  Integer len = static_cast<Integer>(s.size());
  bool ignoreSpecial = Info->IsSymbolCharset();
  std::unique_ptr<TCustomRVGlyphDXData> data;
  bool justified = SpaceCount > 0 || SpaceCount == -100;
  // Must mirror the justification used for the text, otherwise the marks drift away from the
  // spaces they belong to.
  Integer extra = justified ? std::max<Integer>(Width - SpaceAtLeft - TextWidth, 0) : 0;
  if (RefCanvas) {
    TRVCanvasStoreFontParams fontState;
    gi->CopyCanvasFont(Canvas, RefCanvas, fontState);
    try {
      data.reset(gi->GetGlyphDX(RefCanvas, str, len, SpaceCount, RVToFormatCanvas(extra, true),
                                BiDi || RVForceBiDiOnRefCanvas, ignoreSpecial, false, true, LeftNoExpIndex,
                                RightNoExpIndex));
    } catch (...) {
      gi->FinalizeCopyCanvasFont(Canvas, RefCanvas, fontState);
      throw;
    }
    gi->FinalizeCopyCanvasFont(Canvas, RefCanvas, fontState);
  } else {
    data.reset(gi->GetGlyphDX(Canvas, str, len, SpaceCount, extra, BiDi, ignoreSpecial, false, true, LeftNoExpIndex,
                              RightNoExpIndex));
  }
  // Returns before font or brush are touched, so nothing needs restoring.
  if (!data || !data->PXL || !data->PXR) return;
  TFont* font = Canvas->Font();
  TColor oldColor = font->GetColor();
  TBrush oldBrush;
  oldBrush.Assign(*Canvas->Brush());
  // The marks are written over finished text, and an opaque brush would wipe out what lies beneath
  // them.
  Canvas->Brush()->SetStyle(bsClear);
  // In a selection the marks keep the selected text colour, so they stay readable on the selection
  // background.
  if (!DrawState.Contains(rvtsSelected) && RVStyle->SpecialCharactersColor() != clNone)
    font->SetColor(RVStyle->SpecialCharactersColor());
  // Cells measured on the formatting canvas are drawn at its scale, where the canvas font is.
  Integer scale = RefCanvas ? RVFormatCanvasFactor : 1;
  TRVCanvasStoreTransformParams transform;
  if (RefCanvas) gi->ScaleCanvasTransform(Canvas, transform, scale);
  Integer x0 = (Left + SpaceAtLeft) * scale;
  const char16_t dot = u'\u00B7', degree = u'\u00B0';
  // Minus one means not measured yet; each mark is measured once per run, when first needed.
  Integer dotWidth = -1, degreeWidth = -1;
  for (Integer i = 0; i < len; ++i) {
    const char16_t* mark = nullptr;
    Integer* markWidth = nullptr;
    if (s[i] == u' ' && RVShownSpecialCharacters.Contains(rvsscSpace)) {
      mark = &dot;
      markWidth = &dotWidth;
    } else if (s[i] == u'\u00A0' && RVShownSpecialCharacters.Contains(rvsscNBSP)) {
      mark = &degree;
      markWidth = &degreeWidth;
    }
    if (!mark) continue;
    if (*markWidth < 0) *markWidth = gi->TextSizeBasic(Canvas, const_cast<PWideChar>(mark), 1, false).cx;
    // Centres the mark in its cell: edges 10 and 18 with a mark 4 wide give (28 - 4) / 2 = 12, so
    // it covers 12 to 16. The sum does not depend on which edge is the larger.
    gi->TextOut(Canvas, x0 + (data->PXL[i] + data->PXR[i] - *markWidth) / 2, BaseLine * scale,
                const_cast<PWideChar>(mark), 1, false);
  }
  if (RefCanvas) gi->RestoreCanvasTransform(Canvas, transform);
  font->SetColor(oldColor);
  Canvas->Brush()->Assign(oldBrush);
}

}  // namespace

// Paints one run inside the rectangle at Left, Top of the given Width and Height, with SpaceAtLeft
// as a blank inside it before the text. BaseLine is an absolute vertical position. The font style
// is put back at the end, but the brush may be left clear, so colours have to be applied again
// before a run that needs a background.
void TFontInfo::Draw(const UnicodeString& s, TCanvas* Canvas, Integer ThisStyleNo, Integer SpaceAtLeft, Integer Left,
                     Integer Top, Integer Width, Integer Height, Integer BaseLine, Integer TextWidth,
                     Integer SpaceCount, TRVStyle* RVStyle, TRVTextDrawStates DrawState, bool Printing,
                     bool PreviewCorrection, bool ForMetafile, TRVColorMode ColorMode, TRVBiDiMode DefBiDiMode,
                     TCanvas* RefCanvas, TRVGraphicInterface* GraphicInterface, Integer LeftNoExpIndex,
                     Integer RightNoExpIndex, const TRVScreenAndDevice* PSaD, TControl* AControl) const {
  if (!Canvas || !RVStyle || !GraphicInterface) return;
  TRVGraphicInterface* gi = GraphicInterface;
  // Measuring on the drawing canvas itself needs no scaling, so it counts as having no reference
  // canvas.
  if (RefCanvas == Canvas) RefCanvas = nullptr;
  TFont* font = Canvas->Font();
  bool hidden = FOptions.Contains(rvteoHidden);
  // At scale 100 the canvas font tells whether to underline, as Apply and ApplyTextColor put it
  // there. A scaled font was built without underline, so style and hover state are asked instead.
  // Hidden text gets a line either way.
  bool U = FCharScale == 100 ? font->GetStyle().Contains(fsUnderline) || hidden
                             : FStyle.Contains(fsUnderline) ||
                                   (DrawState.Contains(rvtsHover) && FHoverEffects.Contains(rvheUnderline)) || hidden;
  // The font's own underline would run through the blank at the left and cannot take the
  // underline kinds: it is drawn by hand and the font is restored as it was afterwards.
  TFontStyles savedStyle = font->GetStyle();
  bool underlineRemoved = false;
  if ((U || SpaceAtLeft != 0) && FCharScale == 100 && savedStyle.Contains(fsUnderline)) {
    font->SetStyle(savedStyle - fsUnderline);
    underlineRemoved = true;
  }
  if (FBiDiMode != rvbdUnspecified) DefBiDiMode = FBiDiMode;
  bool bidi = DefBiDiMode != rvbdUnspecified;
  auto* str = const_cast<PWideChar>(s.data());
  Integer len = static_cast<Integer>(s.size());

  bool justified = SpaceCount > 0 || SpaceCount == -100;
  // Plain output will not do when positions come from formatting or printing, or when justified
  // text must reach Width. An empty run with a width is included only for the background fill
  // below, since it has no glyphs to paint one.
  bool glyphPositions = Printing || RefCanvas || (s.empty() && Width > 0) || (justified && TextWidth != Width);
  // Spacing between characters also forces glyph positions if plain output cannot apply it for
  // this length and direction.
  if (!glyphPositions && gi->GetTextCharacterExtra(Canvas) != 0 && !gi->DoesTextOutSupportSpacing(len, bidi))
    glyphPositions = true;
  bool drawn = false;
  if (glyphPositions) {
    // Fills the full rectangle once, with no outline, then clears the brush so the glyph output
    // does not paint its own background over it.
    if (Canvas->Brush()->GetStyle() != bsClear && !RefCanvas) {
      Pointer dc = gi->InitDrawing(Canvas);
      gi->SetPen(dc, clNone, 1, psClear);
      gi->FillRect(Canvas, TRect(Left, Top, Left + Width, Top + Height));
      gi->DoneDrawing(dc);
      Canvas->Brush()->SetStyle(bsClear);
    }
    drawn = DrawByGlyphPositions(this, s, Canvas, SpaceAtLeft, Left, Width, BaseLine, TextWidth, SpaceCount,
                                 PreviewCorrection, ForMetafile, bidi, RefCanvas, gi, LeftNoExpIndex, RightNoExpIndex);
  }
  // Also reached after DrawByGlyphPositions declined, for an empty run or one that already fits.
  if (!drawn) gi->TextOut(Canvas, Left + SpaceAtLeft, BaseLine, str, len, ForMetafile);

  if (DrawState.Contains(rvtsSpecialCharacters) && !RVShownSpecialCharacters.Empty())
    DrawSpecialCharacterMarks(this, s, Canvas, SpaceAtLeft, Left, Width, BaseLine, TextWidth, SpaceCount, RVStyle,
                              DrawState, bidi, RefCanvas, gi, LeftNoExpIndex, RightNoExpIndex);

  if (SpaceAtLeft != 0 && (!Printing || RefCanvas)) {
    // A selected run without text shows its blank in unselected colours, so the colours are
    // applied again without the selected state.
    if (DrawState.Contains(rvtsSelected) && s.empty())
      RVStyle->ApplyStyleColor(Canvas, ThisStyleNo, DrawState - rvtsSelected, Printing, ColorMode, AControl);
    // The brush is already clear if the fill above covered the whole rectangle, blank included,
    // and then nothing is painted twice.
    if (Canvas->Brush()->GetStyle() != bsClear) gi->FillRect(Canvas, TRect(Left, Top, Left + SpaceAtLeft, Top + Height));
    Canvas->Brush()->SetStyle(bsClear);
  }

  bool overline = FStyleEx.Contains(rvfsOverline);
  if (U || overline) {
    Integer thickness, y;
    if (auto otm = RVGetOutlineTextMetrics(Canvas, gi)) {
      bool typo = (otm->otmfsSelection & 0x80) != 0;
      Integer ascent = typo ? otm->otmAscent + static_cast<Integer>(otm->otmLineGap) : otm->otmTextMetrics.tmAscent;
      // The underscore position is measured up from the baseline and is negative below it, so
      // subtracting it moves down. With ascent 16, position -2 and size 2, the middle lies at 1 +
      // 2 + 16 = 19 below Top. With a reference canvas the metrics are in formatting units and are
      // converted back.
      y = Top + RVFromFormatCanvas(otm->otmsUnderscoreSize / 2 - otm->otmsUnderscorePosition + ascent,
                                   RefCanvas != nullptr);
      thickness = RVFromFormatCanvas(static_cast<Integer>(otm->otmsUnderscoreSize), RefCanvas != nullptr);
    } else {
      // Fonts without outline metrics get a thickness from their size and a line resting on the
      // bottom edge: height 20 and thickness 2 give Top + 19.
      thickness = RVGetDefaultLineThickness(font->GetSize());
      y = Top + Height - thickness / 2;
    }
    TColor fontColor = font->GetColor();
    if (U) {
      // The hidden mark replaces the style's own underline instead of joining it.
      if (hidden) {
        RVDrawHiddenUnderline(Canvas, fontColor, Left, Left + Width, y, gi);
      } else {
        TColor c;
        if (DrawState.Contains(rvtsSelected))
          c = fontColor;
        else if (DrawState.Contains(rvtsHover) && FHoverUnderlineColor != clNone)
          c = FHoverUnderlineColor;
        else
          c = FUnderlineColor;
        // An unset underline colour follows the text, whichever state chose it.
        if (c == clNone) c = fontColor;
        RVDrawUnderline(Canvas, FUnderlineType, c, gi, thickness, y, Left + Width, Left);
      }
    }
    // The overline ignores underline kind and colour: it is plain, in the text colour, and centred
    // half a thickness above Top.
    if (overline) RVDrawUnderline(Canvas, rvutNormal, fontColor, gi, thickness, Top - thickness / 2, Left + Width, Left);
  }
  // Without this, another run drawn after the same Apply would lose its underline, because U is
  // read from the font.
  if (underlineRemoved) font->SetStyle(savedStyle);
}
