#include "RVFitText.h"

#include <algorithm>

#include "RVFormatUtils.h"
#include "RVGrIn.h"
#include "RVUni.h"

namespace {

using rvformat::kSoftHyphen;

// No combining mark and no surrogate lies below U+0300: a boundary before such a code unit needs
// no look at the text before it.
inline bool StartsCharacterPlainly(Char c) { return c < 0x0300; }

}  // namespace

Integer RVCharBoundaryAtOrBefore(const Char* Text, Integer Length, Integer Count) {
  if (Count <= 0) return 0;
  if (Count >= Length) return Length;
  if (StartsCharacterPlainly(Text[Count])) return Count;
  // Walk the characters from the nearest code unit that surely starts one.
  Integer start = Count;
  while (start > 0 && !StartsCharacterPlainly(Text[start])) --start;
  const Char* p = Text + start;
  const Char* end = Text + Length;
  Integer result = start;
  while (p < end) {
    const Char* q = RVNextCharPtr(p);
    // The walk never goes past the text (the pointer step stops at a terminator only).
    if (q <= p || q > end) q = std::min(end, p + 1);
    if (q - Text > Count) break;
    p = q;
    result = static_cast<Integer>(p - Text);
  }
  return result;
}

Integer RVFirstCharLength(const Char* Text, Integer Length) {
  if (Length <= 0) return 0;
  if (Length == 1 || StartsCharacterPlainly(Text[1])) return 1;
  const Char* q = RVNextCharPtr(Text);
  Integer n = static_cast<Integer>(q - Text);
  return n < 1 ? 1 : std::min(n, Length);
}

Integer RVFitTextWidth(const TRVFitTextInput& In, Integer Count) {
  if (Count <= 0) return 0;
  Integer w = In.GI->TextSize(In.Canvas, In.DisplayText, Count, In.BiDi, In.SymbolFont).cx;
  if (!In.SymbolFont && In.ItemText[Count - 1] == kSoftHyphen && Count < In.TextLength) w += In.HyphenWidth;
  return w;
}

namespace {

// A soft hyphen right after the fitted text would begin the next line: the line ends one code
// unit earlier, where the break search can choose the hyphen.
Integer BeforeFollowingSoftHyphen(const TRVFitTextInput& In, Integer K) {
  if (!In.SymbolFont && K > 0 && K < In.TextLength && In.ItemText[K] == kSoftHyphen) --K;
  return K;
}

// K moved back to a character boundary and, when the text then still does not fit, by one more
// character; Width its width.
Integer SettleOnCharacter(const TRVFitTextInput& In, Integer K, Integer& Width) {
  Integer k = RVCharBoundaryAtOrBefore(In.ItemText, In.TextLength, K);
  Width = RVFitTextWidth(In, k);
  while (k > 0 && Width > In.Avail) {
    k = RVCharBoundaryAtOrBefore(In.ItemText, In.TextLength, k - 1);
    Width = RVFitTextWidth(In, k);
  }
  return k;
}

}  // namespace

Integer RVFitTextDirect(const TRVFitTextInput& In, Integer& Width) {
  Integer k = 0;
  TSize size;
  In.GI->MaxFit(In.Canvas, In.DisplayText, In.Length, std::max(In.Avail, 0), In.BiDi, In.SymbolFont, k, size);
  k = std::clamp(k, 0, In.Length);
  if (!In.SymbolFont && k > 0 && In.DisplayText[k - 1] == kSoftHyphen && k < In.TextLength &&
      size.cx + In.HyphenWidth > In.Avail)
    --k;
  k = BeforeFollowingSoftHyphen(In, k);
  return SettleOnCharacter(In, k, Width);
}

Integer RVFitTextMeasured(const TRVFitTextInput& In, Integer& Width) {
  const Integer n = In.Length;
  if (n <= 0) {
    Width = 0;
    return 0;
  }
  const Integer avail = In.Avail;
  // An average width of 0 would tell nothing: it counts as 1.
  const Integer average = std::max<Integer>(In.AverageCharWidth, 1);
  Integer l = static_cast<Integer>(std::clamp<Int64>(std::max<Int64>(10, Int64(avail) * 2 / average), 1, n));
  Integer lo = 0, wlo = 0, hi = -1, whi = 0;
  for (;;) {
    const Integer w = RVFitTextWidth(In, l);
    if (w <= avail) {
      lo = l;
      wlo = w;
      if (l == n) break;
      l = static_cast<Integer>(std::min<Int64>(Int64(l) * 2, n));
    } else {
      hi = l;
      whi = w;
      break;
    }
  }
  if (hi >= 0) {
    // Interpolate between a count that fits and one that does not; equal widths (characters of
    // no width) give no slope, and the search bisects instead.
    while (hi > lo + 1) {
      Integer guess;
      if (whi > wlo)
        guess = lo + static_cast<Integer>(Int64(hi - lo) * (avail - wlo) / (whi - wlo));
      else
        guess = lo + (hi - lo) / 2;
      guess = std::clamp(guess, lo + 1, hi - 1);
      const Integer w = RVFitTextWidth(In, guess);
      if (w == avail) {
        lo = guess;
        wlo = w;
        break;
      }
      if (w < avail) {
        lo = guess;
        wlo = w;
      } else {
        hi = guess;
        whi = w;
      }
    }
  }
  lo = BeforeFollowingSoftHyphen(In, lo);
  return SettleOnCharacter(In, lo, Width);
}
