// The graphic interface's own text operations, written once on the virtual contract: measuring
// without invisible special characters, fitting, justification spreading over advances and
// coordinates, character extra on advances, character-range coordinates and clipping, drawing
// with positions measured on another canvas, canvas font and transform save/restore, and the
// editor's small line drawings.
#include <unicode/uchar.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "FontTypes.h"
#include "RVGrIn.h"
#include "RVUni.h"

namespace {

// Derived classes supply the raw measurements through the virtual calls, and the code here
// corrects or reshapes the numbers afterwards. Justification has two parallel forms, one over
// advance widths and one over left/right coordinates, and both choose the same characters through
// CharStarts so that drawing and hit positions agree. Range coordinates feed the clipping code,
// which turns them into one rectangle or a union of several. No state is kept in the interface
// object between calls: caches and saved canvas settings travel in records the caller holds, so
// each copy or scale call must be paired with its restoring call on the same canvas.
constexpr char16_t kZWS = 0x200B, kSoftHyphenChar = 0x00AD, kWordJoinerChar = 0x2060;

bool IsCombining(UChar32 c) {
  int8_t t = u_charType(c);
  return t == U_NON_SPACING_MARK || t == U_ENCLOSING_MARK || t == U_COMBINING_SPACING_MARK;
}

// The next-character step: surrogate pairs and combining sequences stay together.
Integer NextCharPos(PWideChar Str, Integer Length, Integer i) {
  // The character at i is always stepped over, even if it is itself a combining mark, so the
  // result is greater than i and loops built on this function end. For "e", U+0301, "a", a step
  // from 0 gives 2.
  if (i >= Length) return Length;
  char16_t c = Str[i];
  Integer j = i + 1;
  if (c >= 0xD800 && c <= 0xDBFF && j < Length && Str[j] >= 0xDC00 && Str[j] <= 0xDFFF) ++j;
  while (j < Length) {
    UChar32 cp = Str[j];
    Integer k = j + 1;
    if (cp >= 0xD800 && cp <= 0xDBFF && k < Length && Str[k] >= 0xDC00 && Str[k] <= 0xDFFF) {
      // The mark test needs the full code point, because combining marks also exist above U+FFFF;
      // a lone surrogate is tested as it stands.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (Str[k] - 0xDC00);
      ++k;
    }
    if (!IsCombining(cp)) break;
    j = k;
  }
  return j;
}

// Character starts of a run: position 0 and every position the next-character step lands on
// (the step here is bounded by the run, which need not end with a terminator); on systems
// outside the NT family every position.
std::vector<bool> CharStarts(PWideChar Str, Integer Length) {
  // A negative length gives an empty vector, so callers may index the result only below Length.
  std::vector<bool> starts(Length > 0 ? Length : 0, false);
  if (!Str || !RVIsNTPlatform) {
    starts.assign(starts.size(), true);
    return starts;
  }
  for (Integer i = 0; i < Length; i = NextCharPos(Str, Length, i)) starts[i] = true;
  return starts;
}

// Adds d to every entry greater than x.
void ShiftAfter(Integer x, Integer d, Integer Length, PInteger L, PInteger R, PInteger PCP) {
  // Comparing positions instead of indexes makes this work for right-to-left runs too, where the
  // characters further right on screen are not the later ones in the string. The entry equal to x
  // stays put, so a character keeps its left edge and grows at its right one. A negative d closes
  // space up.
  for (Integer i = 0; i < Length; ++i) {
    if (L[i] > x) L[i] += d;
    if (R[i] > x) R[i] += d;
  }
  // Caret positions are optional and have one entry more than there are characters, for the caret
  // after the last one.
  if (PCP)
    for (Integer i = 0; i <= Length; ++i)
      if (PCP[i] > x) PCP[i] += d;
}

Integer Sign(Integer v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

void RVGetCharStarts(PWideChar Str, Integer Length, std::vector<bool>& Starts) { Starts = CharStarts(Str, Length); }

void InitRVStringAdjRecord(TRVStringAdjRecord& Rec) {
  // A negative width means "not measured yet", so a record must be reset before it is used with
  // another font or canvas; otherwise the old widths would be subtracted.
  Rec.ZWSWidth = -1;
  Rec.SHRWidth = -1;
  Rec.WJWidth = -1;
}

Integer TRVGraphicInterface::GetTextWidthAdjustingDeltaEx(TCanvas* Canvas, PWideChar Str, Integer Length,
                                                         TRVStringAdjRecord& Rec) {
  // The result is a correction to add to a measured width, so it is zero or negative: two soft
  // hyphens 4 units wide give -8.
  Integer delta = 0;
  auto widthOf = [&](Integer& slot, char16_t c) {
    // Each special character is measured alone, once per record; further occurrences reuse the
    // slot.
    if (slot < 0) slot = TextSizeBasic(Canvas, &c, 1, false).cx;
    return slot;
  };
  if (RVIsVistaOrLater) {
    // Only the soft hyphen is taken out here: a plain scan for it (formatting asks this of
    // every text it measures).
    for (Integer i = 0; i < Length; ++i)
      if (Str[i] == kSoftHyphenChar) delta -= widthOf(Rec.SHRWidth, kSoftHyphenChar);
    return delta;
  }
  for (Integer i = 0; i < Length; ++i) {
    char16_t c = Str[i];
    if (c == kSoftHyphenChar)
      delta -= widthOf(Rec.SHRWidth, c);
    else if (!RVIsVistaOrLater && c == kZWS)
      delta -= widthOf(Rec.ZWSWidth, c);
    else if (!RVIsVistaOrLater && c == kWordJoinerChar)
      delta -= widthOf(Rec.WJWidth, c);
  }
  return delta;
}

Integer TRVGraphicInterface::GetTextWidthAdjustingDelta(TCanvas* Canvas, PWideChar Str, Integer Length) {
  // A fresh record means the special characters are measured again on each call; loops over many
  // runs on one canvas do better sharing a record through the Ex form.
  TRVStringAdjRecord rec;
  return GetTextWidthAdjustingDeltaEx(Canvas, Str, Length, rec);
}

void TRVGraphicInterface::AdjustCoordArray(PWideChar Str, Integer Length, PInteger PCoords) {
  // The word joiner is taken out on every system here (its advance is not always zero).
  for (Integer i = 0; i < Length; ++i) {
    char16_t c = Str[i];
    if (c == kSoftHyphenChar || c == kWordJoinerChar || (!RVIsVistaOrLater && c == kZWS)) {
      // PCoords holds running right edges, so an advance is the difference from the previous
      // entry. Taking it from this entry and all later ones gives the character zero width: 5, 9,
      // 14 with a soft hyphen in the middle becomes 5, 5, 10. Earlier removals are already in the
      // array, so the differences stay right.
      Integer adv = i == 0 ? PCoords[0] : PCoords[i] - PCoords[i - 1];
      if (adv == 0) continue;
      for (Integer k = i; k < Length; ++k) PCoords[k] -= adv;
    }
  }
}

TSize TRVGraphicInterface::TextSize(TCanvas* Canvas, PWideChar Str, Integer Length, Boolean BiDi,
                                    Boolean IgnoreSpecialChars) {
  // The correction for special characters touches the width alone; the height is what the raw
  // measurement gave.
  TSize sz = TextSizeBasic(Canvas, Str, Length, BiDi);
  if (!IgnoreSpecialChars) sz.cx += GetTextWidthAdjustingDelta(Canvas, Str, Length);
  return sz;
}

Integer TRVGraphicInterface::TextWidth(TCanvas* Canvas, const UnicodeString& S, Boolean BiDi,
                                       Boolean IgnoreSpecialChars) {
  return TextSize(Canvas, S.data(), static_cast<Integer>(S.size()), BiDi, IgnoreSpecialChars).cx;
}

Integer TRVGraphicInterface::TextHeight(TCanvas* Canvas, const UnicodeString& S, Boolean BiDi, Boolean) {
  // The flag for special characters is accepted but has no effect, since they are corrected in
  // width only.
  return TextSizeBasic(Canvas, S.data(), static_cast<Integer>(S.size()), BiDi).cy;
}

void TRVGraphicInterface::MaxFit(TCanvas* Canvas, PWideChar Str, Integer Length, Integer Width, Boolean BiDi,
                                 Boolean IgnoreSpecialChars, Integer& Fit, TSize& Size) {
  if (Length > 0) {
    GetTextExtentExPoint(Canvas, Str, Length, Width, BiDi, IgnoreSpecialChars, nullptr, Fit, Size);
  } else {
    // An empty run never reaches GetTextExtentExPoint; its size still comes from measuring zero
    // characters.
    Fit = 0;
    Size = TextSize(Canvas, Str, 0, BiDi, IgnoreSpecialChars);
  }
}

void TRVGraphicInterface::ApplyCharExtraToDX(PWideChar Str, Integer Count, Integer CharExtra, PInteger PDX) {
  if (CharExtra == 0 || Count <= 0) return;
  std::vector<bool> starts = CharStarts(Str, Count);
  for (Integer i = 0; i < Count; ++i) {
    // The extra goes once to each whole character, on its first position. Zero advances, such as
    // those of hidden characters, stay zero.
    if (!starts[i] || PDX[i] <= 0) continue;
    // With an extra of -3, an advance of 5 becomes 2, while advances of 3 and 2 both become 1.
    if (CharExtra >= 1 || PDX[i] > -CharExtra)
      PDX[i] += CharExtra;
    else
      PDX[i] = 1;  // a glyph never shrinks below one pixel
  }
}

Integer TRVGraphicInterface::GetCharExtraWidth(PWideChar Str, Integer Count, Integer CharExtra, const Integer* PDX) {
  if (CharExtra == 0 || Count <= 0) return 0;
  std::vector<bool> starts = CharStarts(Str, Count);
  Integer total = 0;
  for (Integer i = 0; i < Count; ++i) {
    // These tests must stay in step with ApplyCharExtraToDX, because the total is meant to equal
    // what that method adds. Pass the advances as they were before it ran: for 5 and 2 with an
    // extra of -3 the result is -3 - 1 = -4.
    if (!starts[i] || PDX[i] <= 0) continue;
    if (CharExtra >= 1 || PDX[i] > -CharExtra)
      total += CharExtra;
    else
      total += 1 - PDX[i];
  }
  return total;
}

void TRVGraphicInterface::ExpandSpacesInDX(PWideChar Str, Integer Length, PInteger PDX, Integer SpaceCount,
                                           Integer ExtraSpacing, const Cardinal* POrder) {
  if (SpaceCount <= 0 || ExtraSpacing == 0) return;
  // A run with more spaces than counted gives nothing to the spaces past the count.
  for (Integer i = 0; i < Length && SpaceCount > 0; ++i) {
    if (Str[i] != u' ') continue;
    // Dividing what is left by the spaces left spends the whole amount without a separate
    // remainder pass: 10 units over 3 spaces give 3, 3 and 4.
    Integer q = ExtraSpacing / SpaceCount;
    PDX[POrder ? POrder[i] : i] += q;
    ExtraSpacing -= q;
    --SpaceCount;
  }
}

void TRVGraphicInterface::DistributeSpacingToDX(PWideChar Str, Integer Length, PInteger PDX, Integer ExtraSpacing,
                                                Integer LeftNoExpIndex, Integer RightNoExpIndex,
                                                const Cardinal* POrder) {
  if (ExtraSpacing == 0 || Length <= 0) return;
  std::vector<bool> starts = CharStarts(Str, Length);
  std::vector<Integer> eligible;
  for (Integer i = 0; i < Length; ++i) {
    // The string, the character starts and the two excluded indexes are in logical order, but
    // advances are stored in display order, so the tests use i and the advance is reached through
    // k.
    Integer k = POrder ? static_cast<Integer>(POrder[i]) : i;
    if (PDX[k] != 0 && i != LeftNoExpIndex && i != RightNoExpIndex && starts[i]) eligible.push_back(k);
  }
  Integer n = static_cast<Integer>(eligible.size());
  // With no character to take the space, the advances stay as they are and the extra is not spent.
  if (n == 0) return;
  if (std::abs(ExtraSpacing) >= n) {
    // Division truncates toward zero, so the remainder keeps the sign of the extra: -7 over 3
    // characters gives -2 each and leaves -1.
    Integer q = ExtraSpacing / n;
    if (q != 0)
      for (Integer k : eligible) PDX[k] += q;
    ExtraSpacing %= n;
  }
  Integer r = ExtraSpacing;
  if (r == 0) return;
  // The remaining units fall evenly spaced, not at the start.
  Integer step = (n - 1) / (std::abs(r) + 1);
  // The step is worked out again after each unit from the characters and units still left. With 10
  // eligible characters and 3 units, the steps are 2, 2 and 1, so the units go to characters 2, 5
  // and 7, counted from 0.
  Integer skip = step;
  for (Integer k : eligible) {
    if (skip > 0) {
      --skip;
      continue;
    }
    PDX[k] += Sign(r);
    r -= Sign(r);
    if (r == 0) break;
    n -= step + 1;
    if (n <= 0) break;
    step = (n - 1) / (std::abs(r) + 1);
    skip = step;
  }
}

void TRVGraphicInterface::ExpandSpacesInCoords(PWideChar Str, Integer Length, PInteger PCoordsL, PInteger PCoordsR,
                                               PInteger PCP, Integer SpaceCount, Integer ExtraSpacing) {
  if (SpaceCount <= 0 || ExtraSpacing == 0) return;
  for (Integer i = 0; i < Length && SpaceCount > 0; ++i) {
    if (Str[i] != u' ') continue;
    Integer q = ExtraSpacing / SpaceCount;
    // The left edge is read when its turn comes, since earlier spaces may have moved it. A space
    // at 10 to 14 given 3 units becomes 10 to 17, and what began at 14 now begins at 17.
    ShiftAfter(PCoordsL[i], q, Length, PCoordsL, PCoordsR, PCP);
    ExtraSpacing -= q;
    --SpaceCount;
  }
}

void TRVGraphicInterface::DistributeSpacingInCoords(PWideChar Str, Integer Length, PInteger PCoordsL,
                                                    PInteger PCoordsR, PInteger PCP, Integer ExtraSpacing,
                                                    Integer LeftNoExpIndex, Integer RightNoExpIndex) {
  if (ExtraSpacing == 0 || Length <= 0) return;
  std::vector<bool> starts = CharStarts(Str, Length);
  std::vector<Integer> eligible;
  for (Integer i = 0; i < Length; ++i)
    if (PCoordsL[i] != PCoordsR[i] && i != LeftNoExpIndex && i != RightNoExpIndex && starts[i]) eligible.push_back(i);
  Integer n = static_cast<Integer>(eligible.size());
  if (n == 0) return;
  // The share q and the remainder c are spent in a single pass here, because each shift moves
  // everything to its right. The spacing rule must match DistributeSpacingToDX: 13 units over 10
  // characters give 1 to each and one more to characters 2, 5 and 7.
  Integer q = ExtraSpacing / n, c = ExtraSpacing % n, s = Sign(ExtraSpacing);
  // Without a remainder the step exceeds the number of characters, so the branch that adds an
  // extra unit is never entered.
  Integer step = c != 0 ? (n - 1) / (std::abs(c) + 1) : Length + 1;
  Integer skip = step;
  for (Integer i : eligible) {
    Integer x = PCoordsL[i];
    if (skip > 0) {
      --skip;
      if (q != 0) ShiftAfter(x, q, Length, PCoordsL, PCoordsR, PCP);
    } else {
      ShiftAfter(x, q + s, Length, PCoordsL, PCoordsR, PCP);
      n -= step + 1;
      if (c == s || n <= 0) {
        // The last remainder unit is spent; a skip longer than the run leaves just the even share
        // for the rest.
        skip = Length + 1;
      } else {
        step = (n - 1) / (std::abs(c - s) + 1);
        skip = step;
      }
      c -= s;
    }
  }
}

void TRVGraphicInterface::GetTextRangeCoords(TCanvas* Canvas, PWideChar Str, Integer Length, Integer SpaceCount,
                                             Integer ExtraSpaceWidth, Boolean BiDi, Boolean IgnoreSpecialChars,
                                             Integer CharIndex1, Integer CharIndex2, TRVCoordRangeRecord& Coords,
                                             Integer LeftNoExpIndex, Integer RightNoExpIndex) {
  std::unique_ptr<TCustomRVGlyphDXData> data(GetGlyphDX(Canvas, Str, Length, SpaceCount, ExtraSpaceWidth, BiDi,
                                                        IgnoreSpecialChars, false, true, LeftNoExpIndex,
                                                        RightNoExpIndex));
  // CharIndex1 and CharIndex2 are both inclusive and must lie within the run. The first record is
  // overwritten, link included, so free an old chain before reusing the record.
  Coords.Left = data->PXL[CharIndex1];
  Coords.Right = data->PXR[CharIndex1];
  Coords.PNext = nullptr;
  TRVCoordRangeRecord* cur = &Coords;
  for (Integer i = CharIndex1 + 1; i <= CharIndex2; ++i) {
    Integer l = data->PXL[i], r = data->PXR[i];
    // Ranges that touch or overlap merge: 0 to 5, 5 to 9 and 20 to 26 give 0 to 9 and 20 to 26.
    // Each character is compared with the latest record alone, so in mixed-direction text a record
    // may still touch an earlier one.
    if (l > cur->Right || r < cur->Left) {
      auto* next = new TRVCoordRangeRecord{l, r, nullptr};
      cur->PNext = next;
      cur = next;
    } else {
      if (l < cur->Left) cur->Left = l;
      if (r > cur->Right) cur->Right = r;
    }
  }
}

void TRVGraphicInterface::FreeAdditionalCoordRangeRecords(TRVCoordRangeRecord& Coords) {
  // The first record belongs to the caller and is not deleted. Clearing its link at the end makes
  // a repeated call harmless.
  TRVCoordRangeRecord* p = Coords.PNext;
  while (p) {
    TRVCoordRangeRecord* next = p->PNext;
    delete p;
    p = next;
  }
  Coords.PNext = nullptr;
}

Boolean TRVGraphicInterface::ApplyTextRangeRegion(TCanvas* Canvas, TCanvas* RefCanvas, PWideChar Str, Integer Length,
                                                  Integer SpaceCount, Integer ExtraSpaceWidth, Boolean BiDi,
                                                  Boolean IgnoreSpecialChars, Integer CharIndex1, Integer CharIndex2,
                                                  Integer Left, Integer TextLeft, Integer Top, Integer Bottom,
                                                  Integer LeftNoExpIndex, Integer RightNoExpIndex) {
  // False means an empty range and an untouched clip. After true the clip stays changed, so a
  // caller that needs the old one must save it beforehand.
  if (CharIndex2 < CharIndex1) return false;
  TRVCoordRangeRecord ranges;
  NativeUInt saved = 0, acc = 0;
  try {
    GetTextRangeCoords(RefCanvas, Str, Length, SpaceCount, ExtraSpaceWidth, BiDi, IgnoreSpecialChars, CharIndex1,
                       CharIndex2, ranges, LeftNoExpIndex, RightNoExpIndex);
    if (!ranges.PNext && (CharIndex1 > 0 || ranges.Left == 0 || Left == TextLeft)) {
      // A range that starts at the first character also covers the gap between Left and TextLeft.
      // With Left 10, TextLeft 14 and a range of 0 to 20, the clip runs from 10 to 34; a range of
      // 12 to 20 from a later character gives 26 to 34.
      Integer x0 = CharIndex1 > 0 ? TextLeft : Left;
      IntersectClipRect(Canvas, x0 + ranges.Left, Top, TextLeft + ranges.Right, Bottom);
    } else {
      RemoveClipRgn(Canvas, saved);
      IntersectClipRect(Canvas, Left + ranges.Left, Top, Left + ranges.Right, Bottom);
      auto addRect = [&](Integer l, Integer r) {
        // Intersecting can only shrink a clip, so the area gathered so far is set aside in acc,
        // the new rectangle becomes the clip alone, and the union joins the two. Zeroing acc keeps
        // the exception handler from freeing the handle twice.
        RemoveClipRgn(Canvas, acc);
        IntersectClipRect(Canvas, l, Top, r, Bottom);
        UnionClipRgn(Canvas, acc);
        FreeClipRgn(acc);
        acc = 0;
      };
      for (TRVCoordRangeRecord* p = ranges.PNext; p; p = p->PNext) addRect(TextLeft + p->Left, TextLeft + p->Right);
      // The strip before the text belongs to the first character and needs its own rectangle here,
      // for example 10 to 14.
      if (CharIndex1 == 0 && Left != TextLeft) addRect(Left, TextLeft);
      // Never reach outside the clipping the canvas had; a canvas without clipping keeps the
      // union itself (intersecting with "no region" would remove all clipping and paint the
      // whole run as selected).
      if (saved != 0) {
        IntersectClipRgn(Canvas, saved);
        FreeClipRgn(saved);
        saved = 0;
      }
    }
  } catch (...) {
    // Handles already released were set to 0, which stands for no region. Range records are linked
    // as they are made, so a chain cut short by an exception is freed as well.
    FreeClipRgn(acc);
    FreeClipRgn(saved);
    FreeAdditionalCoordRangeRecords(ranges);
    throw;
  }
  FreeAdditionalCoordRangeRecords(ranges);
  return true;
}

void TRVGraphicInterface::TextOutRef(TCanvas* Canvas, TCanvas* RefCanvas, Integer X, Integer Y, PWideChar Str,
                                     Integer Length, Boolean BiDi, Boolean IgnoreSpecialChars, Boolean ForMetafile,
                                     Integer LeftNoExpIndex, Integer RightNoExpIndex) {
  if (Canvas == RefCanvas) {
    TextOut(Canvas, X, Y, Str, Length, ForMetafile);
    return;
  }
  // Positions come from the reference canvas, so line layout stays the same on a device with other
  // font metrics. No justification space is passed: both the space count and the extra width are
  // 0.
  std::unique_ptr<TCustomRVGlyphDXData> data(GetGlyphDX(RefCanvas, Str, Length, 0, 0, BiDi, IgnoreSpecialChars, true,
                                                        true, LeftNoExpIndex, RightNoExpIndex));
  Integer N = Canvas->Font()->GetPixelsPerInch(), D = RefCanvas->Font()->GetPixelsPerInch();
  if (N != D) {
    if (data->PDX) {
      // Rescaled from the running sum, so that the total does not drift.
      Integer s = 0;
      for (Integer i = 0, n = data->AdvanceCount(Length); i < n; ++i) {
        // The unscaled advance is kept because the running sum must stay in reference units. Going
        // from 144 to 96 pixels per inch, advances 5, 5, 5 become 3, 4, 3 with the right total of
        // 10, where rounding each alone would give 9.
        Integer a = data->PDX[i];
        data->PDX[i] = MulDiv(s + a, N, D) - MulDiv(s, N, D);
        s += a;
      }
    }
    for (PInteger arr : {data->PXL, data->PXR})
      if (arr)
        for (Integer i = 0; i < Length; ++i) arr[i] = MulDiv(arr[i], N, D);
  }
  TextOutWithDX(Canvas, X, Y, Str, Length, ForMetafile, data.get());
}

void TRVGraphicInterface::CopyCanvasFont(TCanvas* SourceCanvas, TCanvas* DestCanvas,
                                         TRVCanvasStoreFontParams& OldState) {
  // Alignment and character extra are not recorded in OldState, so FinalizeCopyCanvasFont leaves
  // the copied values on the destination.
  SetTextAlign(DestCanvas, GetTextAlign(SourceCanvas));
  SetTextCharacterExtra(DestCanvas, GetTextCharacterExtra(SourceCanvas));
  OldState.Charset = DestCanvas->Font()->GetCharset();
  if (SourceCanvas->Font()->GetCharset() != OldState.Charset)
    DestCanvas->Font()->SetCharset(SourceCanvas->Font()->GetCharset());
  // The destination now uses the source's own font handle, so the source font must stay alive
  // until FinalizeCopyCanvasFont puts the old handle back.
  OldState.FontHandle = SetFontHandle(DestCanvas, GetFontHandle(SourceCanvas));
}

void TRVGraphicInterface::FinalizeCopyCanvasFont(TCanvas*, TCanvas* DestCanvas,
                                                 const TRVCanvasStoreFontParams& OldState) {
  SetFontHandle(DestCanvas, OldState.FontHandle);
  if (DestCanvas->Font()->GetCharset() != OldState.Charset) DestCanvas->Font()->SetCharset(OldState.Charset);
}

void TRVGraphicInterface::ScaleCanvasTransform(TCanvas* Canvas, TRVCanvasStoreTransformParams& OldState,
                                               Integer ScaleFactor) {
  if (IsAdvancedGraphicsMode(Canvas)) {
    // Dividing the matrix makes ScaleFactor logical units cover what one covered before: with a
    // factor of 4, eM11 goes from 1 to 0.25. The offsets eDx and eDy are left alone because they
    // are added after the matrix is applied. ScaleFactor must not be 0.
    GetWorldTransform(Canvas, OldState.XForm);
    XFORM xf = OldState.XForm;
    xf.eM11 /= ScaleFactor;
    xf.eM12 /= ScaleFactor;
    xf.eM21 /= ScaleFactor;
    xf.eM22 /= ScaleFactor;
    SetWorldTransform(Canvas, xf);
  } else {
    // Enlarging the window extent has the same effect as shrinking the matrix. The origin is
    // scaled as well, so that the logical point 4x lands where x did for a factor of 4.
    GetWindowOrgEx(Canvas, OldState.wopt);
    GetWindowExtEx(Canvas, OldState.wesz);
    SetWindowExtEx(Canvas, OldState.wesz.cx * ScaleFactor, OldState.wesz.cy * ScaleFactor, nullptr);
    SetWindowOrgEx(Canvas, OldState.wopt.X * ScaleFactor, OldState.wopt.Y * ScaleFactor, nullptr);
  }
}

void TRVGraphicInterface::RestoreCanvasTransform(TCanvas* Canvas, const TRVCanvasStoreTransformParams& OldState) {
  // The canvas must be in the same graphics mode as when it was scaled, because just the fields of
  // that mode's branch were filled in.
  if (IsAdvancedGraphicsMode(Canvas)) {
    SetWorldTransform(Canvas, OldState.XForm);
  } else {
    SetWindowOrgEx(Canvas, OldState.wopt.X, OldState.wopt.Y, nullptr);
    SetWindowExtEx(Canvas, OldState.wesz.cx, OldState.wesz.cy, nullptr);
  }
}

void TRVGraphicInterface::MoveWindowOrgAdvanced(TCanvas* Canvas, Integer DX, Integer DY) {
  if (IsAdvancedGraphicsMode(Canvas)) {
    XFORM xf{1, 0, 0, 1, static_cast<FLOAT>(DX), static_cast<FLOAT>(DY)};
    ModifyWorldTransform(Canvas, xf);
  } else {
    TPoint org;
    GetWindowOrgEx(Canvas, org);
    // Lowering the window origin moves the drawing the other way: from origin 0, a DX of 5 gives
    // -5, and logical 0 then appears 5 units further right.
    SetWindowOrgEx(Canvas, org.X - DX, org.Y - DY, nullptr);
  }
}

void TRVGraphicInterface::LineDragDropCaret(TCanvas* Canvas, Integer X, Integer Y1, Integer Y2) {
  // Testing y itself, not its distance from Y1, keeps the dots on the same rows wherever the caret
  // starts: 3 to 8 draws rows 4, 6 and 8.
  for (Integer y = Y1; y <= Y2; ++y)
    if (y % 2 == 0) Line(Canvas, X, y, X + 2, y);
}

void TRVGraphicInterface::DrawTableResizeVLine(TCanvas* Canvas, Integer X, Integer Y1, Integer Y2) {
  // Three short dashes and a wider gap repeat every 8 units, counted from Y1. The end is tested
  // per group, so the last group is drawn whole: from 0 to 10, the second group starts at 8 and
  // its last dash at 12.
  for (Integer y = Y1; y < Y2; y += 8) {
    Line(Canvas, X, y, X, y + 1);
    Line(Canvas, X, y + 2, X, y + 3);
    Line(Canvas, X, y + 4, X, y + 5);
  }
}

void TRVGraphicInterface::DrawTableResizeHLine(TCanvas* Canvas, Integer X1, Integer X2, Integer Y) {
  // The pattern and its period must match DrawTableResizeVLine for both guides to look alike; here
  // too the last group may run a little past X2.
  for (Integer x = X1; x < X2; x += 8) {
    Line(Canvas, x, Y, x + 1, Y);
    Line(Canvas, x + 2, Y, x + 3, Y);
    Line(Canvas, x + 4, Y, x + 5, Y);
  }
}
