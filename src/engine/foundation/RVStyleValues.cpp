/*
 * Holds the value objects of a paragraph style: four-sided lengths and flags, borders, backgrounds
 * and tab stops, with their copying, comparing, scoring, unit conversion, drawing and INI storage.
 * Border and background each own a rectangle of offsets and pass it the same property set they are
 * given, split into one flag per side. Lengths stay in the style sheet's units and become pixels
 * only while drawing, through the converter passed in. The tab collection must be ordered by
 * position, because its lookup is a binary search; changes therefore end in a sort, or are wrapped
 * in an update that does.
 */
#include "RVStyleValues.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "ComponentStream.h"
#include "Graphics.h"
#include "GraphicsNames.h"
#include "IniFiles.h"
#include "RVClasses.h"
#include "RVErrors.h"
#include "RVGrIn.h"
#include "RVIniValues.h"
#include "RVSimilarity.h"
#include "SysUtils.h"

// A set with bits 0 to 43, so it holds the properties with ordinals 0 to 43. The constant must
// grow with the enumeration, or a property added at its end is left out of "all". The 1 is widened
// first because shifting a 32-bit value by 44 is undefined.
const TRVParaInfoProperties RVAllParaInfoProperties = TRVParaInfoProperties::FromBits((uint64_t(1) << 44) - 1);

// Puts Word in place of the %s in fs. Keys nest this way: "Border%s" with "Offsets%s" gives
// "BorderOffsets%s", because the inserted text is not expanded again, and that with "Left" gives
// "BorderOffsetsLeft".
UnicodeString RVStyleKey(const UnicodeString& fs, const UnicodeString& Word) { return Format(fs, {Word}); }

namespace {

// The colour of border lines in a colour mode: the black-and-white modes draw every line black.
TColor BorderColorForMode(TControl* AControl, TColor Color, TRVColorMode ColorMode) {
  if (ColorMode == rvcmBlackAndWhite || ColorMode == rvcmBlackOnWhite) return clBlack;
  return RVGetColorForMode(AControl, Color, ColorMode);
}

// Lengths and scores are computed in 64 bits and held within 32: a value at the limit must stay
// there, not wrap round to the other end.
Integer Sat32(Int64 v) { return static_cast<Integer>(std::clamp<Int64>(v, INT32_MIN, INT32_MAX)); }
Integer SatScore(Int64 v) { return Sat32(v); }

// Edges are computed in 64 bits and held within half the 32-bit range: lengths from a damaged
// file must not wrap a rectangle's edge around into the paragraph, and the width and height of
// a rectangle made of such edges must still fit in 32 bits for whoever measures it.
Integer SatEdge(Int64 v) { return static_cast<Integer>(std::clamp<Int64>(v, INT32_MIN / 2, INT32_MAX / 2)); }

}  // namespace

// Accepts 0 to Count - 1 and gives Default for everything else, so the result can be cast to an
// enumeration of Count values: with Count 3, a stored 2 is kept while 3 and -1 give Default.
// Default itself is not checked.
Integer RVIniReadOrdinalValue(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& Key,
                              Integer Default, Integer Count) {
  Integer v = ini->ReadInteger(Section, Key, Default);
  return v < 0 || v >= Count ? Default : v;
}

// Collects the names of a streamed set into a mask in which bit i stands for the name with ordinal
// i; RVWritePropertySetBits is the reverse.
UInt64 RVReadPropertySetBits(TReader& Reader, const TEnumInfo& Info, const char16_t* PropName) {
  // A value of another kind is skipped before the error is raised, so that the reader already
  // stands behind it if the caller handles the error and reads on.
  if (Reader.NextValue() != vaSet) {
    Reader.SkipValue();
    RaiseVazeVedaError(TRVErrorMessage::rverrInvalidPropertyValue, {PropName});
  }
  UInt64 bits = 0;
  // ReadSet takes every name of the value, so a stream stays in step whatever the names are; a
  // value of more names than the enumeration has is refused without being kept.
  for (const UnicodeString& name : Reader.ReadSet(Info.Count)) {
    // A name the enumeration does not know sets no bit, and the rest of the set is still read. The
    // upper limit keeps the shift within the 64 bits of the mask; ordinal 3 sets the value 8.
    Integer v = GetEnumValue(Info, name);
    if (v >= 0 && v < 64) bits |= UInt64(1) << v;
  }
  return bits;
}

// Writes names rather than numbers, in ordinal order: Bits of 5 writes the names of ordinals 0 and
// 2. Bits at or beyond Info.Count have no name and are dropped.
void RVWritePropertySetBits(TWriter& Writer, const TEnumInfo& Info, UInt64 Bits) {
  std::vector<UnicodeString> names;
  for (Integer i = 0; i < Info.Count && i < 64; ++i)
    if (Bits & (UInt64(1) << i)) names.push_back(GetEnumName(Info, i));
  Writer.WriteSet(names);
}

// =============================================================================================
// TRVRect

RV_IMPLEMENT_CLASS(TRVRect, TPersistent)
RV_PUBLISHED(TRVRect,
             Prop("Left", &TRVRect::Left, &TRVRect::SetLeft).Default(0),
             Prop("Right", &TRVRect::Right, &TRVRect::SetRight).Default(0),
             Prop("Top", &TRVRect::Top, &TRVRect::SetTop).Default(0),
             Prop("Bottom", &TRVRect::Bottom, &TRVRect::SetBottom).Default(0))

void TRVRect::Assign(TPersistent* Source) {
  // The numbers are copied as they are, with no unit conversion, so both rectangles must hold
  // lengths of the same unit.
  if (auto* src = dynamic_cast<TRVRect*>(Source)) {
    FLeft = src->FLeft;
    FTop = src->FTop;
    FRight = src->FRight;
    FBottom = src->FBottom;
    return;
  }
  TPersistent::Assign(Source);
}

// Sides whose flag is false keep their present value. Border and background use this to apply a
// chosen part of another style's offsets.
void TRVRect::AssignValidProperties(const TRVRect* Source, bool ValL, bool ValT, bool ValR, bool ValB) {
  if (ValL) FLeft = Source->FLeft;
  if (ValT) FTop = Source->FTop;
  if (ValR) FRight = Source->FRight;
  if (ValB) FBottom = Source->FBottom;
}

void TRVRect::SetAll(TRVStyleLength Value) { FLeft = FTop = FRight = FBottom = Value; }

// Copies the stored lengths without converting them, so Rect then holds four distances in style
// units, not a position on the canvas.
void TRVRect::AssignToRect(TRect& Rect) const {
  Rect.Left = FLeft;
  Rect.Top = FTop;
  Rect.Right = FRight;
  Rect.Bottom = FBottom;
}

// Takes the maximum side by side, which lets a caller gather the largest offsets of several
// rectangles: 5, 5, 5, 5 met by sides 3, 8, 5, 0 becomes 5, 8, 5, 5.
void TRVRect::AssignToRectIfGreater(TRect& Rect) const {
  Rect.Left = std::max(Rect.Left, FLeft);
  Rect.Top = std::max(Rect.Top, FTop);
  Rect.Right = std::max(Rect.Right, FRight);
  Rect.Bottom = std::max(Rect.Bottom, FBottom);
}

// Moves each edge outward by its side converted to pixels: 100, 100, 200, 200 with four sides of
// 10 pixels becomes 90, 90, 210, 210. A negative side moves its edge inward if AllowNegativeValues
// is set and otherwise counts as 0.
void TRVRect::InflateRect(TRect& Rect, const TRVStyleUnitsConverter* RVStyle, bool AllowNegativeValues,
                          Integer PixelsPerInch) const {
  auto px = [&](TRVStyleLength v) {
    // The minimum of 1 keeps a small offset from vanishing: 5 twips at 96 per inch is 0.33 pixel
    // and becomes 1. The sign is kept, so -5 twips becomes -1, which the next line may turn into
    // 0.
    Integer r = RVStyle->GetAsPixels(v, PixelsPerInch, 1);
    return (!AllowNegativeValues && r < 0) ? 0 : r;
  };
  // Widening to 64 bits before the subtraction matters, because SatEdge can only limit a value
  // that has not already overflowed.
  Rect.Left = SatEdge(Int64(Rect.Left) - px(FLeft));
  Rect.Top = SatEdge(Int64(Rect.Top) - px(FTop));
  Rect.Right = SatEdge(Int64(Rect.Right) + px(FRight));
  Rect.Bottom = SatEdge(Int64(Rect.Bottom) + px(FBottom));
}

// The device form of InflateRect. Left and right use the horizontal resolution, top and bottom the
// vertical one, since the two may differ. The minimum of 1 pixel applies to top and bottom only; a
// tiny left or right offset may round to 0, as the widths in TRVBorder::DrawSaD may.
void TRVRect::InflateRectSaD(TRect& Rect, const TRVStyleUnitsConverter* RVStyle, const TRVScreenAndDevice& sad,
                             bool AllowNegativeValues) const {
  auto clip = [&](Integer r) { return (!AllowNegativeValues && r < 0) ? 0 : r; };
  Rect.Left = SatEdge(Int64(Rect.Left) - clip(RVStyle->GetAsDevicePixelsX(FLeft, sad, 0)));
  Rect.Top = SatEdge(Int64(Rect.Top) - clip(RVStyle->GetAsDevicePixelsY(FTop, sad, 1)));
  Rect.Right = SatEdge(Int64(Rect.Right) + clip(RVStyle->GetAsDevicePixelsX(FRight, sad, 0)));
  Rect.Bottom = SatEdge(Int64(Rect.Bottom) + clip(RVStyle->GetAsDevicePixelsY(FBottom, sad, 1)));
}

bool TRVRect::IsEqual(const TRVRect* Value) const { return IsEqualEx(Value, false, false, false, false); }

bool TRVRect::IsAllEqual(Integer Value) const {
  return FLeft == Value && FTop == Value && FRight == Value && FBottom == Value;
}

// An ignored side counts as equal whatever it holds, so with all four flags set the result is true
// for any two rectangles.
bool TRVRect::IsEqualEx(const TRVRect* Value, bool IgnoreL, bool IgnoreT, bool IgnoreR, bool IgnoreB) const {
  return (IgnoreL || FLeft == Value->FLeft) && (IgnoreT || FTop == Value->FTop) &&
         (IgnoreR || FRight == Value->FRight) && (IgnoreB || FBottom == Value->FBottom);
}

// Adds the scores of the four sides and divides the sum by Wht, where 0 or below counts as 1. The
// division drops the fraction: a sum of 250 with Wht 100 gives 2. The sum is kept in 64 bits so
// that four large scores cannot overflow before SatScore limits them.
Integer TRVRect::SimilarityValue(const TRVRect* Value, Integer Weight, Integer Wht) const {
  Int64 sum = Int64(RVIntSimilarityValue(FLeft, Value->FLeft, Weight)) +
              RVIntSimilarityValue(FTop, Value->FTop, Weight) + RVIntSimilarityValue(FRight, Value->FRight, Weight) +
              RVIntSimilarityValue(FBottom, Value->FBottom, Weight);
  return SatScore(sum / (Wht > 0 ? Wht : 1));
}

// The flags choose which sides are written. The default of 0 given to the writer must stay the
// same as the one LoadFromINI falls back to, or a side would change its value on the way through
// the file.
void TRVRect::SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs, bool L, bool T,
                        bool R, bool B) const {
  if (L) RVIniWriteInteger(ini, Section, RVStyleKey(fs, u"Left"), 0, FLeft);
  if (R) RVIniWriteInteger(ini, Section, RVStyleKey(fs, u"Right"), 0, FRight);
  if (T) RVIniWriteInteger(ini, Section, RVStyleKey(fs, u"Top"), 0, FTop);
  if (B) RVIniWriteInteger(ini, Section, RVStyleKey(fs, u"Bottom"), 0, FBottom);
}

// There are no flags here: all four sides are overwritten, and a side whose key is absent becomes
// 0 instead of keeping its old value.
void TRVRect::LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) {
  FLeft = ini->ReadInteger(Section, RVStyleKey(fs, u"Left"), 0);
  FRight = ini->ReadInteger(Section, RVStyleKey(fs, u"Right"), 0);
  FTop = ini->ReadInteger(Section, RVStyleKey(fs, u"Top"), 0);
  FBottom = ini->ReadInteger(Section, RVStyleKey(fs, u"Bottom"), 0);
}

// The rectangle does not know its own unit, so the caller names the old one and must convert only
// once per change; a second call would scale the numbers again. At 96 pixels per inch, 4 pixels
// become 60 twips.
void TRVRect::ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                                      TRVStyleUnits NewUnits) {
  FLeft = ARVStyle->GetAsDifferentUnitsEx(FLeft, OldUnits, NewUnits);
  FTop = ARVStyle->GetAsDifferentUnitsEx(FTop, OldUnits, NewUnits);
  FRight = ARVStyle->GetAsDifferentUnitsEx(FRight, OldUnits, NewUnits);
  FBottom = ARVStyle->GetAsDifferentUnitsEx(FBottom, OldUnits, NewUnits);
}

// =============================================================================================
// TRVBooleanRect

RV_IMPLEMENT_CLASS(TRVBooleanRect, TPersistent)
RV_PUBLISHED(TRVBooleanRect,
             Prop("Left", &TRVBooleanRect::Left, &TRVBooleanRect::SetLeft).Default(true),
             Prop("Right", &TRVBooleanRect::Right, &TRVBooleanRect::SetRight).Default(true),
             Prop("Top", &TRVBooleanRect::Top, &TRVBooleanRect::SetTop).Default(true),
             Prop("Bottom", &TRVBooleanRect::Bottom, &TRVBooleanRect::SetBottom).Default(true))

void TRVBooleanRect::SetValues(bool ALeft, bool ATop, bool ARight, bool ABottom) {
  FLeft = ALeft;
  FTop = ATop;
  FRight = ARight;
  FBottom = ABottom;
}

// The order is left, top, right, bottom. TRVBorder::SimilarityValue pairs these flags by index
// with offsets listed in the same order, so changing it here would compare the wrong sides.
void TRVBooleanRect::GetValues(bool& ALeft, bool& ATop, bool& ARight, bool& ABottom) const {
  ALeft = FLeft;
  ATop = FTop;
  ARight = FRight;
  ABottom = FBottom;
}

void TRVBooleanRect::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TRVBooleanRect*>(Source)) {
    SetValues(src->FLeft, src->FTop, src->FRight, src->FBottom);
    return;
  }
  TPersistent::Assign(Source);
}

// Works as in TRVRect: a side is copied only where its flag is true, and the others stay as they
// were.
void TRVBooleanRect::AssignValidProperties(const TRVBooleanRect* Source, bool ValL, bool ValT, bool ValR,
                                           bool ValB) {
  if (ValL) FLeft = Source->FLeft;
  if (ValT) FTop = Source->FTop;
  if (ValR) FRight = Source->FRight;
  if (ValB) FBottom = Source->FBottom;
}

bool TRVBooleanRect::IsEqual(const TRVBooleanRect* Value) const {
  return IsEqualEx(Value, false, false, false, false);
}

bool TRVBooleanRect::IsEqual2(bool ALeft, bool ATop, bool ARight, bool ABottom) const {
  return FLeft == ALeft && FTop == ATop && FRight == ARight && FBottom == ABottom;
}

bool TRVBooleanRect::IsAllEqual(bool Value) const { return IsEqual2(Value, Value, Value, Value); }

bool TRVBooleanRect::IsEqualEx(const TRVBooleanRect* Value, bool IgnoreL, bool IgnoreT, bool IgnoreR,
                               bool IgnoreB) const {
  return (IgnoreL || FLeft == Value->FLeft) && (IgnoreT || FTop == Value->FTop) &&
         (IgnoreR || FRight == Value->FRight) && (IgnoreB || FBottom == Value->FBottom);
}

// The default here is true, not 0 as for lengths, and LoadFromINI falls back to the same value: a
// side without a key is read back as visible.
void TRVBooleanRect::SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs, bool L,
                               bool T, bool R, bool B) const {
  if (L) RVIniWriteBoolean(ini, Section, RVStyleKey(fs, u"Left"), true, FLeft);
  if (R) RVIniWriteBoolean(ini, Section, RVStyleKey(fs, u"Right"), true, FRight);
  if (T) RVIniWriteBoolean(ini, Section, RVStyleKey(fs, u"Top"), true, FTop);
  if (B) RVIniWriteBoolean(ini, Section, RVStyleKey(fs, u"Bottom"), true, FBottom);
}

void TRVBooleanRect::LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) {
  FLeft = RVIniReadBoolean(ini, Section, RVStyleKey(fs, u"Left"), true);
  FRight = RVIniReadBoolean(ini, Section, RVStyleKey(fs, u"Right"), true);
  FTop = RVIniReadBoolean(ini, Section, RVStyleKey(fs, u"Top"), true);
  FBottom = RVIniReadBoolean(ini, Section, RVStyleKey(fs, u"Bottom"), true);
}

// =============================================================================================
// TRVBorder

RV_IMPLEMENT_CLASS(TRVBorder, TPersistent)
RV_PUBLISHED(TRVBorder,
             Prop("Width", &TRVBorder::Width, &TRVBorder::SetWidth).Default(1),
             Prop("InternalWidth", &TRVBorder::InternalWidth, &TRVBorder::SetInternalWidth).Default(1),
             Prop("Color", &TRVBorder::Color, &TRVBorder::SetColor)
                 .Default(clWindowText)
                 .Idents(&ColorToIdent, &IdentToColor),
             Prop("Style", &TRVBorder::Style, &TRVBorder::SetStyle).Default(rvbNone),
             Prop("VisibleBorders", &TRVBorder::VisibleBorders, &TRVBorder::SetVisibleBorders),
             Prop("BorderOffsets", &TRVBorder::BorderOffsets, &TRVBorder::SetBorderOffsets))

TRVBorder::TRVBorder(TPersistent* AOwner)
    : FColor(clWindowText), FVisibleBorders(new TRVBooleanRect(true)), FBorderOffsets(new TRVRect(this)),
      FOwner(AOwner) {}

// Lets a caller supply its own offsets object. The border keeps it and releases it with itself, so
// the caller must not delete it, and it must not be null because the methods use it unchecked.
TRVBorder::TRVBorder(TPersistent* AOwner, TRVRect* Offsets)
    : FColor(clWindowText), FVisibleBorders(new TRVBooleanRect(true)), FBorderOffsets(Offsets), FOwner(AOwner) {}

TRVBorder::~TRVBorder() = default;

// The two owned rectangles are copied by content, so the borders go on holding separate objects.
// FOwner is left alone: a copy still belongs to its own owner.
void TRVBorder::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TRVBorder*>(Source)) {
    FWidth = src->FWidth;
    FStyle = src->FStyle;
    FColor = src->FColor;
    FInternalWidth = src->FInternalWidth;
    FVisibleBorders->Assign(src->FVisibleBorders.get());
    FBorderOffsets->Assign(src->FBorderOffsets.get());
    return;
  }
  TPersistent::Assign(Source);
}

// Returns to the same values that are published as defaults, so a border that was reset equals a
// newly built one without offsets. The owned objects are kept and only refilled, which leaves
// pointers to them valid.
void TRVBorder::Reset() {
  FBorderOffsets->SetAll(0);
  FVisibleBorders->SetAll(true);
  FStyle = rvbNone;
  FColor = clWindowText;
  FWidth = 1;
  FInternalWidth = 1;
}

void TRVBorder::Draw(const TRect& Rect, TCanvas* Canvas, const TRVStyleUnitsConverter* RVStyle,
                     TRVGraphicInterface* GraphicInterface, TRVColorMode ColorMode, Integer PixelsPerInch,
                     TControl* AControl) const {
  if (FStyle == rvbNone) return;
  TRect R = Rect;
  FBorderOffsets->InflateRect(R, RVStyle, AllowNegativeOffsets(), PixelsPerInch);
  // The minimum of 1 keeps a thin but non-zero line visible on a coarse screen; a width of 0 stays
  // 0.
  Integer W = RVStyle->GetAsPixels(FWidth, PixelsPerInch, 1);
  Integer I = RVStyle->GetAsPixels(FInternalWidth, PixelsPerInch, 1);
  DrawLines(R, Canvas, GraphicInterface, BorderColorForMode(AControl, FColor, ColorMode), W, W, I, I);
}

void TRVBorder::DrawSaD(const TRect& Rect, TCanvas* Canvas, const TRVStyleUnitsConverter* RVStyle,
                        const TRVScreenAndDevice& sad, TRVColorMode ColorMode, TRVGraphicInterface* GraphicInterface,
                        TControl* AControl) const {
  if (FStyle == rvbNone) return;
  TRect R = Rect;
  FBorderOffsets->InflateRectSaD(R, RVStyle, sad, AllowNegativeOffsets());
  // WX and IX are the thickness of and the gap between upright lines, WY and IY the same for level
  // lines. On a device with 600 by 1200 pixels per inch, a width of 72 twips gives WX 30 and WY
  // 60, the same physical thickness.
  Integer WX = RVStyle->GetAsDevicePixelsX(FWidth, sad, 0);
  Integer WY = RVStyle->GetAsDevicePixelsY(FWidth, sad, 1);
  Integer IX = RVStyle->GetAsDevicePixelsX(FInternalWidth, sad, 0);
  Integer IY = RVStyle->GetAsDevicePixelsY(FInternalWidth, sad, 1);
  DrawLines(R, Canvas, GraphicInterface, BorderColorForMode(AControl, FColor, ColorMode), WX, WY, IX, IY);
}

// Draws one, two or three nested frames around R, from the inside out, as filled rectangles. Both
// thick styles and the double style have two lines. The colour must already suit the colour mode.
void TRVBorder::DrawLines(TRect R, TCanvas* Canvas, TRVGraphicInterface* GraphicInterface, TColor Color, Integer WX,
                          Integer WY, Integer IX, Integer IY) const {
  // The four edges start one pixel outside R, so the lines surround the content instead of
  // covering it. With R from 10 to 20 and a width of 1, L is 9 and Rt is 21; the left line is
  // passed as 9 to 10 and the right one as 21 to 22.
  Int64 L = Int64(R.Left) - 1, T = Int64(R.Top) - 1, Rt = Int64(R.Right) + 1, B = Int64(R.Bottom) + 1;
  Canvas->Pen()->SetColor(Color);
  Integer count = FStyle == rvbSingle ? 1 : FStyle == rvbTriple ? 3 : 2;
  const auto fill = [&](Int64 l, Int64 t, Int64 r, Int64 b) {
    GraphicInterface->FillRect(Canvas, TRect(SatEdge(l), SatEdge(t), SatEdge(r), SatEdge(b)));
  };
  // The first pass draws the innermost line; each pass steps outward by a gap and a line.
  for (Integer pass = count; pass >= 1; --pass) {
    // Passes count down, so in a two-line style pass 2 is the inner line and pass 1 the outer one.
    // The thick line has twice the width, which is why GetTotalWidth counts three widths for these
    // styles.
    Int64 h = WY, v = WX;
    if ((FStyle == rvbThickInside && pass == 2) || (FStyle == rvbThickOutside && pass == 1)) {
      h *= 2;
      v *= 2;
    }
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Color);
    Canvas->Pen()->SetWidth(0);
    Canvas->Pen()->SetStyle(psClear);
    // Each line runs the full outer length of its frame, corners included. A corner is therefore
    // filled as soon as one of its two sides is visible, and neighbouring lines join without a
    // notch.
    if (FVisibleBorders->Top()) fill(L - v + 1, T - h + 1, Rt + v, T + 1);
    if (FVisibleBorders->Bottom()) fill(L - v + 1, B, Rt + v, B + h);
    if (FVisibleBorders->Right()) fill(Rt, T - h + 1, Rt + v, B + h);
    if (FVisibleBorders->Left()) fill(L - v + 1, T - h + 1, L + 1, B + h);
    // The next frame starts beyond the line just drawn and one gap. With width 2 and gap 3, L goes
    // from 9 to 4: the first line fills 8 to 10, the second 3 to 5, and 3 pixels stay free between
    // them. v and h already include the doubling of a thick line.
    L -= IX + v;
    Rt += IX + v;
    T -= IY + h;
    B += IY + h;
  }
  // Only the pen width is set back here; pen style, pen colour and brush stay changed, so drawing
  // code that follows must set the ones it needs.
  Canvas->Pen()->SetWidth(1);
}

bool TRVBorder::IsEqual(const TRVBorder* Value) const {
  return FStyle == Value->FStyle && FColor == Value->FColor && FWidth == Value->FWidth &&
         FInternalWidth == Value->FInternalWidth && FBorderOffsets->IsEqual(Value->FBorderOffsets.get()) &&
         FVisibleBorders->IsEqual(Value->FVisibleBorders.get());
}

// A property in IgnoreList passes its test whatever the values are; with rvpiBorder_Width listed,
// widths 1 and 5 compare as equal. Each side of the offsets and of the visibility flags has its
// own property. With an empty list the result is that of IsEqual.
bool TRVBorder::IsEqual_Para(const TRVBorder* Value, TRVParaInfoProperties IgnoreList) const {
  const auto ign = [&](TRVParaInfoProperty p) { return IgnoreList.Contains(p); };
  return (ign(rvpiBorder_Style) || FStyle == Value->FStyle) && (ign(rvpiBorder_Color) || FColor == Value->FColor) &&
         (ign(rvpiBorder_Width) || FWidth == Value->FWidth) &&
         (ign(rvpiBorder_InternalWidth) || FInternalWidth == Value->FInternalWidth) &&
         FBorderOffsets->IsEqualEx(Value->FBorderOffsets.get(), ign(rvpiBorder_BO_Left), ign(rvpiBorder_BO_Top),
                                   ign(rvpiBorder_BO_Right), ign(rvpiBorder_BO_Bottom)) &&
         FVisibleBorders->IsEqualEx(Value->FVisibleBorders.get(), ign(rvpiBorder_Vis_Left), ign(rvpiBorder_Vis_Top),
                                    ign(rvpiBorder_Vis_Right), ign(rvpiBorder_Vis_Bottom));
}

// The counterpart of IsEqual_Para: the same properties, but here a listed one is copied. A
// property added to the border needs a line in both, and in SaveToINI.
void TRVBorder::AssignValidProperties(const TRVBorder* Source, TRVParaInfoProperties ValidProperties) {
  const auto has = [&](TRVParaInfoProperty p) { return ValidProperties.Contains(p); };
  if (has(rvpiBorder_Color)) FColor = Source->FColor;
  if (has(rvpiBorder_Style)) FStyle = Source->FStyle;
  if (has(rvpiBorder_Width)) FWidth = Source->FWidth;
  if (has(rvpiBorder_InternalWidth)) FInternalWidth = Source->FInternalWidth;
  FBorderOffsets->AssignValidProperties(Source->FBorderOffsets.get(), has(rvpiBorder_BO_Left), has(rvpiBorder_BO_Top),
                                        has(rvpiBorder_BO_Right), has(rvpiBorder_BO_Bottom));
  FVisibleBorders->AssignValidProperties(Source->FVisibleBorders.get(), has(rvpiBorder_Vis_Left),
                                         has(rvpiBorder_Vis_Top), has(rvpiBorder_Vis_Right),
                                         has(rvpiBorder_Vis_Bottom));
}

// The thickness of one side in style units, lines and gaps together, matching what DrawLines
// draws. Width 2 and gap 3 give 2 for single, 7 for double, 12 for triple and 9 for the thick
// styles. Offsets and hidden sides are not considered. Drawing rounds width and gap to pixels
// separately, so the pixel total can differ slightly from this length converted as a whole.
TRVStyleLength TRVBorder::GetTotalWidth() const {
  // In 64 bits and held within 32, as the edges are: widths from a damaged file must not wrap.
  const Int64 w = FWidth, iw = FInternalWidth;
  switch (FStyle) {
    case rvbSingle: return FWidth;
    case rvbDouble: return Sat32(2 * w + iw);
    case rvbTriple: return Sat32(3 * w + 2 * iw);
    case rvbThickInside:
    case rvbThickOutside: return Sat32(3 * w + iw);
    default: return 0;
  }
}

// Scores how alike two borders look, and higher means closer. Sides visible in both earn points
// for colour, width, gap, style and offset; a side hidden in both adds 20000, and a side visible
// in only one takes 20000 away.
Integer TRVBorder::SimilarityValue(const TRVBorder* Value, Integer Wht) const {
  if (Wht <= 0) Wht = 1;
  bool a[4], b[4];
  FVisibleBorders->GetValues(a[0], a[1], a[2], a[3]);
  Value->FVisibleBorders->GetValues(b[0], b[1], b[2], b[3]);
  for (int i = 0; i < 4; ++i) {
    // With style rvbNone nothing is drawn, so the side counts as hidden whatever its flag says.
    // Two borders without a style thus match on all four sides and score 80000, however their
    // other fields differ.
    a[i] = a[i] && FStyle != rvbNone;
    b[i] = b[i] && Value->FStyle != rvbNone;
  }
  Integer n = 0;
  for (int i = 0; i < 4; ++i)
    if (a[i] && b[i]) ++n;
  Int64 score = 0;
  // The line properties are shared by the four sides, so their score is multiplied by the number
  // of sides seen in both borders. If there are none, colour and width have no influence.
  if (n > 0)
    score = Int64(n) * (Int64(RVColorSimilarityValue(FColor, Value->FColor, 3333, 3000)) +
                        RVIntSimilarityValue(FWidth, Value->FWidth, 1000 / Wht) +
                        RVIntSimilarityValue(FInternalWidth, Value->FInternalWidth, 1000 / Wht) +
                        (FStyle == Value->FStyle ? 1000 : 0));
  const TRVRect* o1 = FBorderOffsets.get();
  const TRVRect* o2 = Value->FBorderOffsets.get();
  const TRVStyleLength off1[4] = {o1->Left(), o1->Top(), o1->Right(), o1->Bottom()};
  const TRVStyleLength off2[4] = {o2->Left(), o2->Top(), o2->Right(), o2->Bottom()};
  for (int i = 0; i < 4; ++i) {
    // If only the top line is visible in both, the other three sides add 60000; if one border
    // shows all four and the other none, the result is -80000.
    if (!a[i] && !b[i]) score += 20000;
    else if (a[i] != b[i]) score -= 20000;
  }
  // An offset matters only where both borders draw a line, so differences on hidden sides cost
  // nothing.
  for (int i = 0; i < 4; ++i)
    if (a[i] && b[i]) score += RVIntSimilarityValue(off1[i], off2[i], 100 / Wht);
  return SatScore(score);
}

// Offsets, width and gap must change unit together, because drawing reads all of them through the
// same converter.
void TRVBorder::ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                                        TRVStyleUnits NewUnits) {
  FBorderOffsets->ConvertToDifferentUnits(ARVStyle, OldUnits, NewUnits);
  FWidth = ARVStyle->GetAsDifferentUnitsEx(FWidth, OldUnits, NewUnits);
  FInternalWidth = ARVStyle->GetAsDifferentUnitsEx(FInternalWidth, OldUnits, NewUnits);
}

void TRVBorder::SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                          TRVParaInfoProperties Properties) const {
  const auto has = [&](TRVParaInfoProperty p) { return Properties.Contains(p); };
  if (has(rvpiBorder_Width)) RVIniWriteInteger(ini, Section, RVStyleKey(fs, u"Width"), 1, FWidth);
  // The style is stored as its ordinal, so renumbering the enumeration would change the meaning of
  // files already written.
  if (has(rvpiBorder_Style)) RVIniWriteInteger(ini, Section, RVStyleKey(fs, u"Style"), 0, FStyle);
  if (has(rvpiBorder_Color)) RVIniWriteInteger(ini, Section, RVStyleKey(fs, u"Color"), clWindowText, FColor);
  if (has(rvpiBorder_InternalWidth))
    RVIniWriteInteger(ini, Section, RVStyleKey(fs, u"InternalWidth"), 1, FInternalWidth);
  // The inner %s survives the first substitution and is filled with the side's name by the
  // rectangle, which yields one key per side.
  FBorderOffsets->SaveToINI(ini, Section, RVStyleKey(fs, u"Offsets%s"), has(rvpiBorder_BO_Left),
                            has(rvpiBorder_BO_Top), has(rvpiBorder_BO_Right), has(rvpiBorder_BO_Bottom));
  FVisibleBorders->SaveToINI(ini, Section, RVStyleKey(fs, u"Visible%s"), has(rvpiBorder_Vis_Left),
                             has(rvpiBorder_Vis_Top), has(rvpiBorder_Vis_Right), has(rvpiBorder_Vis_Bottom));
}

// Sets the whole border, not just the properties that were saved: a key left out by SaveToINI
// comes back as the default, not as the former value. The defaults must agree with those in
// SaveToINI.
void TRVBorder::LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) {
  FWidth = ini->ReadInteger(Section, RVStyleKey(fs, u"Width"), 1);
  FStyle = RVIniReadOrdinal(ini, Section, RVStyleKey(fs, u"Style"), rvbNone);
  FColor = ini->ReadInteger(Section, RVStyleKey(fs, u"Color"), clWindowText);
  FInternalWidth = ini->ReadInteger(Section, RVStyleKey(fs, u"InternalWidth"), 1);
  FBorderOffsets->LoadFromINI(ini, Section, RVStyleKey(fs, u"Offsets%s"));
  FVisibleBorders->LoadFromINI(ini, Section, RVStyleKey(fs, u"Visible%s"));
}

// =============================================================================================
// TRVBackgroundRect

RV_IMPLEMENT_CLASS(TRVBackgroundRect, TPersistent)
RV_PUBLISHED(TRVBackgroundRect,
             Prop("Color", &TRVBackgroundRect::Color, &TRVBackgroundRect::SetColor)
                 .Default(clNone)
                 .Idents(&ColorToIdent, &IdentToColor),
             Prop("Opacity", &TRVBackgroundRect::Opacity, &TRVBackgroundRect::SetOpacity).Default(100000),
             Prop("BorderOffsets", &TRVBackgroundRect::BorderOffsets, &TRVBackgroundRect::SetBorderOffsets))

TRVBackgroundRect::TRVBackgroundRect(TPersistent* AOwner)
    : FBorderOffsets(new TRVRect(this)), FColor(clNone), FOwner(AOwner) {}

// As in TRVBorder, the given offsets object now belongs to this one and must not be null.
TRVBackgroundRect::TRVBackgroundRect(TPersistent* AOwner, TRVRect* Offsets)
    : FBorderOffsets(Offsets), FColor(clNone), FOwner(AOwner) {}

TRVBackgroundRect::~TRVBackgroundRect() = default;

void TRVBackgroundRect::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TRVBackgroundRect*>(Source)) {
    FColor = src->FColor;
    FBorderOffsets->Assign(src->FBorderOffsets.get());
    FOpacity = src->FOpacity;
    return;
  }
  TPersistent::Assign(Source);
}

// clNone stands for no background, and 100000 is full opacity.
void TRVBackgroundRect::Reset() {
  FBorderOffsets->SetAll(0);
  FColor = clNone;
  FOpacity = 100000;
}

// Grows Rect in place by the offsets. Draw does not apply them itself, so a caller that wants them
// must pass its rectangle through here, or through PrepareDrawSaD for a device, first.
void TRVBackgroundRect::PrepareDraw(TRect& Rect, const TRVStyleUnitsConverter* RVStyle,
                                    Integer PixelsPerInch) const {
  FBorderOffsets->InflateRect(Rect, RVStyle, AllowNegativeOffsets(), PixelsPerInch);
}

void TRVBackgroundRect::PrepareDrawSaD(TRect& Rect, const TRVStyleUnitsConverter* RVStyle,
                                       const TRVScreenAndDevice& sad) const {
  FBorderOffsets->InflateRectSaD(Rect, RVStyle, sad, AllowNegativeOffsets());
}

// Fills Rect exactly as given. Nothing is drawn without a colour or in the two black-and-white
// modes, and an opacity of 0 also draws nothing even when UseOpacity is false.
void TRVBackgroundRect::Draw(const TRect& Rect, TCanvas* Canvas, bool /*Printing*/, TRVColorMode ColorMode,
                             TRVGraphicInterface* GraphicInterface, bool UseOpacity, TControl* AControl) const {
  if (FColor == clNone || FOpacity == 0 || ColorMode == rvcmBlackAndWhite || ColorMode == rvcmBlackOnWhite) return;
  TColor color = RVGetColorForMode(AControl, FColor, ColorMode);
  Canvas->Pen()->SetStyle(psClear);
  // Right and bottom are extended by one pixel: 10 to 20 is passed on as 10 to 21. The addition is
  // made in 64 bits, so an edge at the 32-bit limit is held by SatEdge and does not wrap.
  const TRect R(SatEdge(Rect.Left), SatEdge(Rect.Top), SatEdge(Int64(Rect.Right) + 1), SatEdge(Int64(Rect.Bottom) + 1));
  // Without UseOpacity the fill is solid (alpha 255), even for a colour stored as partly
  // transparent.
  GraphicInterface->FillRectAlpha(Canvas, R, color, UseOpacity ? RVOpacityToAlpha(FOpacity) : Byte(255));
  // Leaves a solid pen and a clear brush, so that what is drawn over the background next does not
  // inherit the invisible pen or paint with a filled brush.
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Brush()->SetStyle(bsClear);
}

// True only from 1 to 99999: at 0 Draw paints nothing and at 100000 it covers fully, so in neither
// case does anything have to be blended.
bool TRVBackgroundRect::IsSemitransparent() const {
  return FColor != clNone && FOpacity >= 1 && FOpacity <= 99999;
}

bool TRVBackgroundRect::IsEqual(const TRVBackgroundRect* Value) const {
  return FColor == Value->FColor && FOpacity == Value->FOpacity &&
         FBorderOffsets->IsEqual(Value->FBorderOffsets.get());
}

bool TRVBackgroundRect::IsEqual_Para(const TRVBackgroundRect* Value, TRVParaInfoProperties IgnoreList) const {
  const auto ign = [&](TRVParaInfoProperty p) { return IgnoreList.Contains(p); };
  return (ign(rvpiBackground_Color) || FColor == Value->FColor) &&
         (ign(rvpiBackground_Opacity) || FOpacity == Value->FOpacity) &&
         FBorderOffsets->IsEqualEx(Value->FBorderOffsets.get(), ign(rvpiBackground_BO_Left),
                                   ign(rvpiBackground_BO_Top), ign(rvpiBackground_BO_Right),
                                   ign(rvpiBackground_BO_Bottom));
}

void TRVBackgroundRect::AssignValidProperties(const TRVBackgroundRect* Source,
                                              TRVParaInfoProperties ValidProperties) {
  const auto has = [&](TRVParaInfoProperty p) { return ValidProperties.Contains(p); };
  if (has(rvpiBackground_Color)) FColor = Source->FColor;
  if (has(rvpiBackground_Opacity)) FOpacity = Source->FOpacity;
  FBorderOffsets->AssignValidProperties(Source->FBorderOffsets.get(), has(rvpiBackground_BO_Left),
                                        has(rvpiBackground_BO_Top), has(rvpiBackground_BO_Right),
                                        has(rvpiBackground_BO_Bottom));
}

// Wht reduces only the share of the offsets; colour and opacity count in full.
Integer TRVBackgroundRect::SimilarityValue(const TRVBackgroundRect* Value, Integer Wht) const {
  return SatScore(Int64(RVColorSimilarityValue(FColor, Value->FColor, 10000, 50000)) +
                  RVIntSimilarityValue(FOpacity, Value->FOpacity, 1000) +
                  FBorderOffsets->SimilarityValue(Value->FBorderOffsets.get(), 100, Wht));
}

void TRVBackgroundRect::SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                                  TRVParaInfoProperties Properties) const {
  const auto has = [&](TRVParaInfoProperty p) { return Properties.Contains(p); };
  if (has(rvpiBackground_Color)) RVIniWriteInteger(ini, Section, RVStyleKey(fs, u"Color"), clNone, FColor);
  if (has(rvpiBackground_Opacity)) RVIniWriteInteger(ini, Section, RVStyleKey(fs, u"Opacity"), 100000, FOpacity);
  FBorderOffsets->SaveToINI(ini, Section, RVStyleKey(fs, u"Offsets%s"), has(rvpiBackground_BO_Left),
                            has(rvpiBackground_BO_Top), has(rvpiBackground_BO_Right), has(rvpiBackground_BO_Bottom));
}

// Absent keys give no colour, full opacity and zero offsets, the state Reset produces.
void TRVBackgroundRect::LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) {
  FColor = ini->ReadInteger(Section, RVStyleKey(fs, u"Color"), clNone);
  FOpacity = ini->ReadInteger(Section, RVStyleKey(fs, u"Opacity"), 100000);
  FBorderOffsets->LoadFromINI(ini, Section, RVStyleKey(fs, u"Offsets%s"));
}

// =============================================================================================
// TRVTabInfo

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVTabInfo, TCollectionItem, TCollection*)
RV_PUBLISHED(TRVTabInfo,
             Prop("Position", &TRVTabInfo::Position, &TRVTabInfo::SetPosition),
             Prop("Leader", &TRVTabInfo::Leader, &TRVTabInfo::SetLeader),
             Prop("Align", &TRVTabInfo::Align, &TRVTabInfo::SetAlign).Default(rvtaLeft))

TRVTabInfo::TRVTabInfo(TCollection* ACollection) : TCollectionItem(ACollection) {}

// The position goes through SetPosition, which may move this stop to another index at once. A
// caller looping by index must not expect the stop to stay where it was; the pointer remains good.
void TRVTabInfo::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TRVTabInfo*>(Source)) {
    SetPosition(src->FPosition);
    FAlign = src->FAlign;
    FLeader = src->FLeader;
    return;
  }
  TCollectionItem::Assign(Source);
}

// Stores the position and puts the owning collection back in order, which TRVTabInfos::Find
// depends on. The update bracket gathers the moves of the sort into one change, and it is closed
// on the error path too, since an open one would keep the collection from reporting later changes.
// A stop outside a TRVTabInfos just takes the value.
void TRVTabInfo::SetPosition(TRVStyleLength Value) {
  if (Value == FPosition) return;
  FPosition = Value;
  auto* tabs = dynamic_cast<TRVTabInfos*>(Collection());
  if (!tabs) return;
  tabs->BeginUpdate();
  try {
    tabs->SortTabs();
  } catch (...) {
    tabs->EndUpdate();
    throw;
  }
  tabs->EndUpdate();
}

UnicodeString TRVTabInfo::GetDisplayName() const {
  // The words are indexed by the alignment, so their order must follow the enumeration, and a new
  // alignment needs a word here.
  static const char16_t* const words[] = {u"left", u"right", u"center"};
  UnicodeString s = UnicodeString(words[FAlign]) + u" at " + IntToStr(FPosition);
  if (!FLeader.empty()) {
    s += u" (";
    // The leader is repeated six times to show its effect: position 100 with leader "." reads
    // "left at 100 (......)".
    for (int i = 0; i < 6; ++i) s += FLeader;
    s += u")";
  }
  return s;
}

bool TRVTabInfo::IsEqual(const TRVTabInfo* Value) const {
  return FPosition == Value->FPosition && FAlign == Value->FAlign && FLeader == Value->FLeader;
}

// Nearby positions score up to a weight that shrinks with Wht; equal alignment adds 100 and equal
// leader 50, independent of Wht.
Integer TRVTabInfo::SimilarityValue(const TRVTabInfo* Value, Integer Wht) const {
  return SatScore(Int64(RVIntSimilarityValue(FPosition, Value->FPosition, 200 / (Wht > 0 ? Wht : 1))) +
                  (FAlign == Value->FAlign ? 100 : 0) + (FLeader == Value->FLeader ? 50 : 0));
}

void TRVTabInfo::SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) const {
  RVIniWriteInteger(ini, Section, RVStyleKey(fs, u"Pos"), 0, FPosition);
  RVIniWriteInteger(ini, Section, RVStyleKey(fs, u"Align"), 0, FAlign);
  RVIniWriteUnicodeString(ini, Section, RVStyleKey(fs, u"Leader"), UnicodeString(), FLeader);
}

// Position is set through SetPosition, so a stop in a collection is sorted at once.
// TRVTabInfos::LoadFromINI therefore does not call this for its items but fills their fields
// directly.
void TRVTabInfo::LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) {
  SetPosition(ini->ReadInteger(Section, RVStyleKey(fs, u"Pos"), 0));
  FAlign = RVIniReadOrdinal(ini, Section, RVStyleKey(fs, u"Align"), rvtaLeft);
  RVIniReadUnicodeString(ini, Section, RVStyleKey(fs, u"Leader"), FLeader, UnicodeString());
}

// =============================================================================================
// TRVTabInfos

RV_IMPLEMENT_CLASS(TRVTabInfos, TCollection)

TRVTabInfos::TRVTabInfos(TPersistent* AOwner) : TCollection(TRVTabInfo::StaticClass()), FOwner(AOwner) {}

// Sorts after a change to the collection as a whole; a change to a single item is left alone.
// SortTabs moves items, which reports changes again, and FSorting stops that from starting another
// sort inside the first. The flag is cleared on an error too, or the collection would never sort
// here again.
void TRVTabInfos::Update(TCollectionItem* item) {
  if (item || FSorting) return;
  // The collection announces a new item from the item's base constructor, before the stop itself
  // exists; it is sorted with the others at the next change (a reader's EndUpdate, a position).
  for (Integer i = 0; i < Count(); ++i)
    if (!dynamic_cast<TRVTabInfo*>(Items(i))) return;
  FSorting = true;
  try {
    SortTabs();
  } catch (...) {
    FSorting = false;
    throw;
  }
  FSorting = false;
}

// Returns the new stop, which after the sort need not be the last one. Use the pointer, not
// Count() - 1, to reach it.
TRVTabInfo* TRVTabInfos::Add() {
  auto* tab = static_cast<TRVTabInfo*>(TCollection::Add());
  // Within an update the stops are sorted once at its end.
  if (UpdateCount() == 0) SortTabs();
  return tab;
}

// Orders a copied list of pointers first and then moves the items to match, because SetIndex
// shifts the collection during the loop. Positions 30, 10, 20 become 10, 30, 20 and then 10, 20,
// 30; places before i are final and no longer touched. The stable sort leaves stops at equal
// positions in their existing order.
void TRVTabInfos::SortTabs() {
  std::vector<TRVTabInfo*> tabs;
  tabs.reserve(Count());
  for (Integer i = 0; i < Count(); ++i) tabs.push_back(GetItem(i));
  // Compared, not subtracted: positions far apart must not overflow into the wrong order.
  std::stable_sort(tabs.begin(), tabs.end(),
                   [](const TRVTabInfo* a, const TRVTabInfo* b) { return a->FPosition < b->FPosition; });
  for (Integer i = 0; i < static_cast<Integer>(tabs.size()); ++i)
    if (tabs[i]->Index() != i) tabs[i]->SetIndex(i);
}

// Returns the index of the stop at exactly Position, or -1. The stops must be in order. The search
// narrows to two neighbours and tests both: for 30 in 10, 20, 30, 40 the pair goes from 0 and 3 to
// 1 and 3, then 1 and 2, and index 2 matches. Among equal positions the lowest index is returned.
Integer TRVTabInfos::Find(TRVStyleLength Position) const {
  if (Count() == 0) return -1;
  Integer lo = 0, hi = Count() - 1;
  while (hi - lo > 1) {
    Integer mid = lo + (hi - lo) / 2;
    if (GetItem(mid)->Position() < Position)
      lo = mid;
    else
      hi = mid;
  }
  if (GetItem(lo)->Position() == Position) return lo;
  if (GetItem(hi)->Position() == Position) return hi;
  return -1;
}

// Compares index by index, which is enough because both collections are kept in order of position.
bool TRVTabInfos::IsEqual(const TRVTabInfos* Value) const {
  if (Count() != Value->Count()) return false;
  for (Integer i = 0; i < Count(); ++i)
    if (!GetItem(i)->IsEqual(Value->GetItem(i))) return false;
  return true;
}

// Keeps only the stops that Value also has with the same position, alignment and leader. It runs
// backwards so that Delete does not shift stops still to be visited.
void TRVTabInfos::Intersect(const TRVTabInfos* Value) {
  for (Integer i = Count() - 1; i >= 0; --i) {
    Integer j = Value->Find(GetItem(i)->Position());
    if (j < 0 || !GetItem(i)->IsEqual(Value->GetItem(j))) Delete(i);
  }
}

// Merges Source into this collection, and Source wins at equal positions: 10 left and 20 left,
// given 20 right and 30 left, become 10 left, 20 right and 30 left. Stops found only here are
// kept.
void TRVTabInfos::AddFrom(const TRVTabInfos* Source) {
  for (Integer i = 0; i < Source->Count(); ++i) {
    const TRVTabInfo* src = Source->GetItem(i);
    Integer j = Find(src->Position());
    TRVTabInfo* tab = j >= 0 ? GetItem(j) : Add();
    // The cast is needed because Assign takes a non-const source; it only reads from it.
    tab->Assign(const_cast<TRVTabInfo*>(src));
    // Within an update neither Add nor a position left at 0 sorts; the next Find needs order.
    if (j < 0) SortTabs();
  }
}

// The list holds positions, not indexes. Each one is looked up afresh because a deletion shifts
// the indexes behind it; positions without a stop are passed over, and a null list deletes
// nothing.
void TRVTabInfos::DeleteList(const TRVIntegerList* Positions) {
  if (!Positions) return;
  for (Integer i = 0; i < Positions->Count(); ++i) {
    Integer j = Find(Positions->Get(i));
    if (j >= 0) Delete(j);
  }
}

// Stops are paired by index, not by position, so an extra stop at the front shifts all the pairs
// after it.
Integer TRVTabInfos::SimilarityValue(const TRVTabInfos* Value, Integer Wht) const {
  Integer n1 = Count(), n2 = Value->Count(), m = std::min(n1, n2);
  Int64 score = 0;
  for (Integer i = 0; i < m; ++i) score += GetItem(i)->SimilarityValue(Value->GetItem(i), Wht);
  // This comes to -400 for each stop that one side has more than the other: 2 against 5 stops
  // gives 1600 - 800 - 2000 = -1200, and equal counts give 0.
  score += Int64(800) * m - Int64(400) * n1 - Int64(400) * n2;
  return SatScore(score);
}

void TRVTabInfos::ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                                          TRVStyleUnits NewUnits) {
  BeginUpdate();
  try {
    // Writes the field directly, because SetPosition would sort during the loop. With some stops
    // converted and others not, items would move under the index, and one could be converted twice
    // and another missed.
    for (Integer i = 0; i < Count(); ++i)
      GetItem(i)->FPosition = ARVStyle->GetAsDifferentUnitsEx(GetItem(i)->FPosition, OldUnits, NewUnits);
    SortTabs();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TRVTabInfos::SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) const {
  RVIniWriteInteger(ini, Section, RVStyleKey(fs, u"TabCount"), 0, Count());
  // An empty word removes the placeholder, so a new one can be placed before the stop's number.
  // With fs "Para%s", stop 2 gets the pattern "ParaTab%s2" and the key "ParaTabPos2".
  const UnicodeString base = RVStyleKey(fs, UnicodeString());
  for (Integer i = 0; i < Count(); ++i) GetItem(i)->SaveToINI(ini, Section, base + u"Tab%s" + IntToStr(i));
}

// A paragraph never has this many tab stops; a larger count comes from a damaged file and would
// only make the reader spin over missing keys.
static constexpr Integer MaxTabsInINI = 1000;

// Replaces all present stops by those in the file. A negative count is read as none, and a stop
// whose keys are absent becomes a left-aligned one at position 0 without a leader.
void TRVTabInfos::LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) {
  Clear();
  Integer n = ini->ReadInteger(Section, RVStyleKey(fs, u"TabCount"), 0);
  n = std::clamp(n, 0, MaxTabsInINI);
  const UnicodeString base = RVStyleKey(fs, UnicodeString());
  // While the update is open, Add does not sort, so the stops keep the order of the file until all
  // fields are filled in.
  BeginUpdate();
  try {
    for (Integer i = 0; i < n; ++i) {
      // Added outside the collection's order, sorted once at the end.
      TRVTabInfo* tab = Add();
      const UnicodeString tfs = base + u"Tab%s" + IntToStr(i);
      // The fields are set directly, since SetPosition would sort the collection once per stop.
      tab->FPosition = ini->ReadInteger(Section, RVStyleKey(tfs, u"Pos"), 0);
      tab->FAlign = RVIniReadOrdinal(ini, Section, RVStyleKey(tfs, u"Align"), rvtaLeft);
      RVIniReadUnicodeString(ini, Section, RVStyleKey(tfs, u"Leader"), tab->FLeader, UnicodeString());
    }
    SortTabs();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}
