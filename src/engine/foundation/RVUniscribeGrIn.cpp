// The complex-script graphic interface on the bound script-string service.
#include "RVUniscribeGrIn.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "FontTypes.h"
#include "GdiText.h"
#include "RVUni.h"
#include "RVUniscribe.h"

RV_IMPLEMENT_CLASS(TRVUniscribeGlyphDXData, TCustomRVGlyphDXData)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUniscribeGraphicInterface, TRVWinGraphicInterface)

TRVGraphicInterface* RVCreateUniscribeGraphicInterface() {
  return RVIsUniscribeAvailable() ? new TRVUniscribeGraphicInterface() : nullptr;
}

namespace {

// Fallback fonts, glyph output and ligatures: what every analysis asks for.
constexpr DWORD kBaseFlags = SSA_FALLBACK | SSA_GLYPHS | SSA_LINK;

// The service measures with the font selected in the context, so the state is required before the
// handle is handed out. Drawing asks for one more state than this and therefore does not use the
// helper.
HDC TextDC(TCanvas* c) {
  c->RequiredState(false, false, true);
  return c->GetHandle();
}

// Soft hyphen, zero-width space and word joiner. Unless the caller passes IgnoreSpecialChars, the
// fit and caret code below gives them no room, whatever width the font has for them.
bool IsSpecialChar(char16_t c) { return c == 0x00AD || c == 0x200B || c == 0x2060; }

// One analysis of an operation; freed when the operation ends (also on an exception).
class TAnalysis {
 public:
  TAnalysis() = default;
  // The handle has one owner; a copy would free the same analysis twice.
  TAnalysis(const TAnalysis&) = delete;
  TAnalysis& operator=(const TAnalysis&) = delete;
  ~TAnalysis() { Free(); }

  SCRIPT_STRING_ANALYSIS SSA = nullptr;

  bool Made() const { return SSA != nullptr; }
  // May be called early and again by the destructor: the handle is nil after the first call, so
  // the second does nothing.
  void Free() {
    if (SSA && RVUniscribe.ScriptStringFree) RVUniscribe.ScriptStringFree(&SSA);
    SSA = nullptr;
  }
  // The number of characters the analysis kept: with SSA_CLIP those that fit the requested width,
  // otherwise the whole run. Like the other readers below, it needs Made() to be true.
  Integer OutChars() const {
    const int* p = RVUniscribe.ScriptString_pcOutChars(SSA);
    return p ? *p : 0;
  }
  TSize Size() const {
    const SIZE* s = RVUniscribe.ScriptString_pSize(SSA);
    return s ? TSize(s->cx, s->cy) : TSize(0, 0);
  }
  // The logical widths, in an array of at least MinCount entries (zeros past the analysed ones).
  std::vector<Integer> LogicalWidths(Integer MinCount) const {
    Integer n = OutChars();
    // At least one entry, so that data() is a valid address. With 3 analysed characters and
    // MinCount 5 the result has 5 entries, the last two 0, and callers can index it up to Length.
    std::vector<Integer> w(static_cast<size_t>(std::max<Integer>({n, MinCount, 1})), 0);
    if (n > 0) RVUniscribe.ScriptStringGetLogicalWidths(SSA, w.data());
    return w;
  }
  // The x of a character's leading or trailing edge, counted from the start of the run. In
  // right-to-left text the trailing edge is the left one, so callers needing left and right must
  // sort the two.
  Integer CPtoX(Integer Cp, bool Trailing) const {
    int x = 0;
    RVUniscribe.ScriptStringCPtoX(SSA, Cp, Trailing ? TRUE : FALSE, &x);
    return x;
  }
};

// The reading direction comes from the context's text alignment, not from the BiDi argument of the
// interface methods, so the alignment must be set before an operation starts.
DWORD AnalysisFlags(const TRVGraphicInterface& gi, HDC dc) {
  DWORD f = kBaseFlags;
  if (::GetTextAlign(dc) & TA_RTLREADING) f |= SSA_RTL;
  if (gi.SupportTabs) f |= SSA_TAB;
  if (gi.SupportHotkeys) f |= SSA_HOTKEY;
  return f;
}

// Analyses a run with the given widths W (nil: the font's). A non-zero CharExtra (the extra the
// caller took off the context) is applied by analysing once more with the widths grown by it,
// so that every analysed width holds the extra spacing by the GDI interface's rules.
void Analyse(HDC dc, PWideChar Str, Integer Length, DWORD Flags, Integer ReqWidth, const Integer* W,
             Integer CharExtra, TAnalysis& A) {
  // An earlier result is dropped first, so on empty input or an unbound service A is left unmade,
  // which is the callers' signal to fall back to GDI.
  A.Free();
  if (!RVIsUniscribeAvailable() || !Str || Length <= 0) return;
  SCRIPT_TABDEF tab;  // no stops, scale 0, origin 0: the service's default stops
  // The recommended glyph buffer (1.5 glyphs a character and 16 more).
  int glyphs = static_cast<int>(std::min<Int64>(static_cast<Int64>(std::ceil(1.5 * Length + 16)), MaxInt));
  // The -1 tells the service that the text is UTF-16. Any result but S_OK leaves A unmade. The tab
  // definition is passed only together with SSA_TAB.
  auto run = [&](const Integer* widths) {
    HRESULT hr = RVUniscribe.ScriptStringAnalyse(dc, Str, Length, glyphs, -1, Flags, ReqWidth, nullptr, nullptr,
                                                 widths, (Flags & SSA_TAB) ? &tab : nullptr, nullptr, &A.SSA);
    if (hr != S_OK) A.Free();
  };
  run(W);
  // Widths supplied by the caller are used as they stand, so they must already contain the extra.
  // Otherwise the count and widths are read before Free, since both come from the handle it drops.
  // If the second analysis fails, A stays unmade rather than holding widths without the extra.
  if (A.Made() && CharExtra != 0 && !W) {
    Integer count = A.OutChars();
    std::vector<Integer> widths = A.LogicalWidths(Length);
    A.Free();
    TRVGraphicInterface::ApplyCharExtraToDX(Str, std::min(count, Length), CharExtra, widths.data());
    run(widths.data());
  }
}

}  // namespace

TRVUniscribeGraphicInterface::TRVUniscribeGraphicInterface() = default;

TSize TRVUniscribeGraphicInterface::TextSizeBasic(TCanvas* Canvas, PWideChar Str, Integer Length, Boolean BiDi) {
  if (Length > 0) {
    HDC dc = TextDC(Canvas);
    TAnalysis a;
    // Takes the character extra off the context during the analysis; Analyse puts the same amount
    // back through the widths. The guard ends with this block, before the GDI fallback runs.
    TRVCharExtraZeroed zero(dc);
    Analyse(dc, Str, Length, AnalysisFlags(*this, dc), -1, nullptr, zero.Value(), a);
    if (a.Made()) return a.Size();
  }
  // No analysis: the GDI measure (with the context's extra restored).
  return TRVWinGraphicInterface::TextSizeBasic(Canvas, Str, Length, BiDi);
}

void TRVUniscribeGraphicInterface::GetTextExtentExPoint(TCanvas* Canvas, PWideChar Str, Integer Length,
                                                        Integer MaxExtent, Boolean BiDi, Boolean IgnoreSpecialChars,
                                                        PInteger PCoords, Integer& Fit, TSize& Size) {
  // Per-character coordinates are not available from this method; callers must pass nil and use
  // GetGlyphDX or GetCaretPositions instead.
  if (PCoords) throw EAssertionFailed(u"Assertion failure");
  if (Length > 0) {
    HDC dc = TextDC(Canvas);
    TRVStringAdjRecord rec;
    // The delta is what must be added to the analysed width to get the width the caller counts, so
    // its negative widens the limit for the service. With a delta of -6 and MaxExtent 100, D is 6
    // and the analysis may reach 106.
    Integer D = IgnoreSpecialChars ? 0 : -GetTextWidthAdjustingDeltaEx(Canvas, Str, Length, rec);
    // MaxInt stands for no limit and is passed on unchanged; other sums are formed in 64 bits and
    // clamped, so that they cannot overflow.
    Integer R = MaxExtent == MaxInt ? MaxInt
                                    : static_cast<Integer>(std::clamp<Int64>(Int64(MaxExtent) + D, -MaxInt - 1, MaxInt));
    // Remembered outside the block, so that the fallback runs only after the guard has restored
    // the context's extra.
    bool made = false;
    {
      TAnalysis a;
      TRVCharExtraZeroed zero(dc);
      Integer E = zero.Value();
      DWORD flags = AnalysisFlags(*this, dc);
      // Clipping works on the widths of the analysis being made. With an extra, the first analysis
      // has widths without it, so clipping there would be wrong; the fit is then found by the loop
      // over the widths.
      if (R >= 0 && E == 0) flags |= SSA_CLIP;
      Analyse(dc, Str, Length, flags, R, nullptr, E, a);
      if (a.Made()) {
        made = true;
        Size = a.Size();
        Integer n = std::min(a.OutChars(), Length);
        if (E != 0) {
          // The analysis was not clipped: fit by the widths, special characters taking no room.
          std::vector<Integer> w = a.LogicalWidths(Length);
          Int64 sum = 0;
          Fit = n;
          // Stops before the first character that would pass the limit. Widths 10, 10, 10 with
          // MaxExtent 25 reach 20 after two characters, and the third would make 30, so Fit is 2
          // and Size.cx is 20.
          for (Integer i = 0; i < n; ++i) {
            Integer wi = (!IgnoreSpecialChars && IsSpecialChar(Str[i])) ? 0 : w[i];
            if (sum + wi > MaxExtent) {
              Fit = i;
              Size.cx = static_cast<Integer>(sum);
              break;
            }
            sum += wi;
          }
        } else {
          Fit = n;
          // Released before the loop, because TextSizeBasic makes an analysis of its own on each
          // round.
          a.Free();
          if (D != 0) {
            // The limit was widened by the delta of the whole run, but the fitted part may hold
            // fewer special characters. Say MaxExtent is 100 and two soft hyphens of width 3 gave
            // the limit 106: if only one is in a fitted part 105 wide, its counted width is 102.
            // One character is then dropped and the rest measured again, until it fits or nothing
            // is left.
            for (;;) {
              Size.cx += GetTextWidthAdjustingDeltaEx(Canvas, Str, Fit, rec);
              if (Fit < 1 || Size.cx <= MaxExtent) break;
              --Fit;
              Size = TextSizeBasic(Canvas, Str, Fit, false);
            }
          }
        }
      }
    }
    if (made) return;
  }
  TRVWinGraphicInterface::GetTextExtentExPoint(Canvas, Str, Length, MaxExtent, BiDi, IgnoreSpecialChars, PCoords, Fit,
                                               Size);
}

// SpaceCount selects the justification: above 0 the spaces are expanded, -100 distributes
// ExtraSpaceWidth over the characters within the two index limits, and other values leave the
// measured positions alone. Widths and coordinates are adjusted separately but with the same
// arguments, so they describe the same layout. The caller owns the returned object.
TCustomRVGlyphDXData* TRVUniscribeGraphicInterface::GetGlyphDX(TCanvas* Canvas, PWideChar Str, Integer Length,
                                                               Integer SpaceCount, Integer ExtraSpaceWidth,
                                                               Boolean BiDi, Boolean IgnoreSpecialChars,
                                                               Boolean NeedDX, Boolean NeedCoords,
                                                               Integer LeftNoExpIndex, Integer RightNoExpIndex) {
  if (Length > 0) {
    // Owns the half-filled result, so an exception during filling does not leak it.
    std::unique_ptr<TRVUniscribeGlyphDXData> data;
    {
      HDC dc = TextDC(Canvas);
      TAnalysis a;
      TRVCharExtraZeroed zero(dc);
      Analyse(dc, Str, Length, AnalysisFlags(*this, dc), -1, nullptr, zero.Value(), a);
      if (a.Made()) {
        data = std::make_unique<TRVUniscribeGlyphDXData>();
        if (NeedDX) {
          data->PDX = TCustomRVGlyphDXData::AllocBlock(Length);
          std::vector<Integer> w = a.LogicalWidths(Length);
          // Copying Length entries stays in bounds because LogicalWidths was asked for at least
          // that many.
          std::copy_n(w.begin(), Length, data->PDX);
          if (SpaceCount > 0)
            ExpandSpacesInDX(Str, Length, data->PDX, SpaceCount, ExtraSpaceWidth, nullptr);
          else if (SpaceCount == -100)
            DistributeSpacingToDX(Str, Length, data->PDX, ExtraSpaceWidth, LeftNoExpIndex, RightNoExpIndex,
                                  nullptr);
        }
        if (NeedCoords) {
          data->PXL = TCustomRVGlyphDXData::AllocBlock(Length);
          data->PXR = TCustomRVGlyphDXData::AllocBlock(Length);
          for (Integer i = 0; i < Length; ++i) {
            // A right-to-left character with its leading edge at 30 and trailing edge at 22 is
            // stored as left 22, right 30.
            Integer l = a.CPtoX(i, false), t = a.CPtoX(i, true);
            data->PXL[i] = std::min(l, t);
            data->PXR[i] = std::max(l, t);
          }
          if (SpaceCount > 0)
            ExpandSpacesInCoords(Str, Length, data->PXL, data->PXR, nullptr, SpaceCount, ExtraSpaceWidth);
          else if (SpaceCount == -100)
            DistributeSpacingInCoords(Str, Length, data->PXL, data->PXR, nullptr, ExtraSpaceWidth, LeftNoExpIndex,
                                      RightNoExpIndex);
        }
      }
    }
    if (data) return data.release();
  }
  return TRVWinGraphicInterface::GetGlyphDX(Canvas, Str, Length, SpaceCount, ExtraSpaceWidth, BiDi,
                                            IgnoreSpecialChars, NeedDX, NeedCoords, LeftNoExpIndex, RightNoExpIndex);
}

void TRVUniscribeGraphicInterface::TextOutWithDX(TCanvas* Canvas, Integer X, Integer Y, PWideChar Str, Integer Length,
                                                 Boolean ForMetafile, TCustomRVGlyphDXData* Data) {
  // Positions measured by the GDI fallback are drawn by GDI.
  if (Length <= 0 || dynamic_cast<TRVWinGlyphDXData*>(Data)) {
    TRVWinGraphicInterface::TextOutWithDX(Canvas, X, Y, Str, Length, ForMetafile, Data);
    return;
  }
  // Given widths replace the font's, and Analyse adds no extra to them, so the spacing measured by
  // GetGlyphDX is not applied a second time. Without widths the run is drawn with the font's own,
  // plus the context's extra.
  const Integer* W = Data ? Data->PDX : nullptr;
  {
    Canvas->RequiredState(false, true, true);
    HDC dc = Canvas->GetHandle();
    TAnalysis a;
    TRVCharExtraZeroed zero(dc);
    Analyse(dc, Str, Length, AnalysisFlags(*this, dc), -1, W, zero.Value(), a);
    if (a.Made()) {
      if (!ForMetafile) {
        // A clear brush leaves the background as it is; any other brush has it filled behind the
        // text.
        UINT options = Canvas->Brush()->GetStyle() == bsClear ? 0 : ETO_OPAQUE;
        RVUniscribe.ScriptStringOut(a.SSA, X, Y, options, nullptr, 0, 0, FALSE);
      } else {
        // The metafile gets the text itself with one advance per character: what the units
        // inside a character advance goes to the character's start. The caller's widths are
        // left as they were.
        std::vector<Integer> widths = W ? std::vector<Integer>(W, W + Length) : a.LogicalWidths(Length);
        std::vector<bool> starts;
        RVGetCharStarts(Str, Length, starts);
        Integer last = 0;
        for (Integer i = 0; i < Length; ++i) {
          // Widths 9, 4, 8 whose second unit continues the first character become 13, 0, 8: the
          // total stays 21, and no advance falls inside a character. The test against last keeps a
          // run that begins inside a character from adding the first width to itself and then
          // clearing it.
          if (starts[i]) {
            last = i;
          } else if (i != last) {
            widths[last] += widths[i];
            widths[i] = 0;
          }
        }
        ExtTextOutW(dc, X, Y, 0, nullptr, Str, static_cast<UINT>(Length), W ? widths.data() : nullptr);
      }
      return;
    }
  }
  // No analysis: GDI draws the run, so that text measured by the GDI fallback is still shown.
  if (ForMetafile)
    TRVWinGraphicInterface::TextOut(Canvas, X, Y, Str, Length, true);
  else
    TRVWinGraphicInterface::TextOutWithDX(Canvas, X, Y, Str, Length, false, Data);
}

// Same course as TextOutWithDX without given widths, so the extra is worked into the analysis and
// taken off the context while drawing.
void TRVUniscribeGraphicInterface::TextOut(TCanvas* Canvas, Integer X, Integer Y, PWideChar Str, Integer Length,
                                           Boolean ForMetafile) {
  if (Length > 0) {
    Canvas->RequiredState(false, true, true);
    HDC dc = Canvas->GetHandle();
    TAnalysis a;
    TRVCharExtraZeroed zero(dc);
    Analyse(dc, Str, Length, AnalysisFlags(*this, dc), -1, nullptr, zero.Value(), a);
    if (a.Made()) {
      if (!ForMetafile) {
        UINT options = Canvas->Brush()->GetStyle() == bsClear ? 0 : ETO_OPAQUE;
        RVUniscribe.ScriptStringOut(a.SSA, X, Y, options, nullptr, 0, 0, FALSE);
      } else {
        // The metafile records the text alone, without an array of advances. The analysis only
        // decides between this call and the GDI fallback.
        ExtTextOutW(dc, X, Y, 0, nullptr, Str, static_cast<UINT>(Length), nullptr);
      }
      return;
    }
  }
  TRVWinGraphicInterface::TextOut(Canvas, X, Y, Str, Length, ForMetafile);
}

Integer TRVUniscribeGraphicInterface::GetExpandableCharCount(TCanvas* Canvas, PWideChar Str, Integer Length,
                                                             Boolean BiDi, Boolean IgnoreSpecialChars) {
  if (Length > 0) {
    HDC dc = TextDC(Canvas);
    TAnalysis a;
    // The context as it is: the extra does not change which characters advance.
    Analyse(dc, Str, Length, AnalysisFlags(*this, dc), -1, nullptr, 0, a);
    if (a.Made()) {
      // Counts characters rather than UTF-16 units, and only those that advance. Three characters
      // with widths 8, 0, 7 give 2, since the middle one, such as a combining mark, offers no
      // place for extra space.
      std::vector<Integer> w = a.LogicalWidths(Length);
      std::vector<bool> starts;
      RVGetCharStarts(Str, Length, starts);
      Integer count = 0;
      for (Integer i = 0; i < Length; ++i)
        if (starts[i] && w[i] != 0) ++count;
      return count;
    }
  }
  return TRVWinGraphicInterface::GetExpandableCharCount(Canvas, Str, Length, BiDi, IgnoreSpecialChars);
}

// Finds the characters at the visual ends of the run whose extra space would stick out of it. An
// index of -1 means that there is nothing to exclude at that end. The indexes are logical
// positions in Str, which is the form the justification arguments LeftNoExpIndex and
// RightNoExpIndex take.
void TRVUniscribeGraphicInterface::GetOutermostNonExpandableCharacters(TCanvas* Canvas, PWideChar Str, Integer Length,
                                                                       Boolean BiDi, Boolean IgnoreSpecialChars,
                                                                       Boolean Left, Boolean Right,
                                                                       Integer& LeftIndex, Integer& RightIndex) {
  if (Length <= 0 || (!Left && !Right)) {
    LeftIndex = -1;
    RightIndex = -1;
    return;
  }
  HDC dc = TextDC(Canvas);
  std::vector<UINT> order;
  std::vector<Integer> w;
  {
    TAnalysis a;
    Analyse(dc, Str, Length, AnalysisFlags(*this, dc), -1, nullptr, 0, a);
    if (a.Made()) {
      // Sized for the larger of the two counts, because the service writes one entry per analysed
      // character while the loops below read Length entries. The array stays empty when no
      // analysis was made, which is tested after the block.
      order.assign(static_cast<size_t>(std::max(a.OutChars(), Length)), 0);
      RVUniscribe.ScriptStringGetOrder(a.SSA, order.data());
      w = a.LogicalWidths(Length);
    }
  }
  if (order.empty()) {
    TRVWinGraphicInterface::GetOutermostNonExpandableCharacters(Canvas, Str, Length, BiDi, IgnoreSpecialChars, Left,
                                                                Right, LeftIndex, RightIndex);
    return;
  }
  std::vector<bool> starts;
  RVGetCharStarts(Str, Length, starts);
  // These values remain when no character of the run advances.
  LeftIndex = 0;
  RightIndex = Length - 1;
  bool found = false;
  UINT minOrder = 0, maxOrder = 0;
  // order holds the visual position of each character, so the smallest value marks the left end
  // and the largest the right end. Units inside a character and characters without width are
  // skipped, as in GetExpandableCharCount. On equal positions the first character is kept.
  for (Integer i = 0; i < Length; ++i) {
    if (!starts[i] || w[i] == 0) continue;
    if (!found || order[i] < minOrder) {
      minOrder = order[i];
      LeftIndex = i;
    }
    if (!found || order[i] > maxOrder) {
      maxOrder = order[i];
      RightIndex = i;
    }
    found = true;
  }
  // Character types decide for a character that no earlier character shows the direction of.
  std::vector<WORD> types;
  bool rtlReading = (::GetTextAlign(dc) & TA_RTLREADING) != 0;
  // Compares with the nearest earlier character at a different visual position; if that one lies
  // further left, the text runs left to right. For order 0, 1, 2 the outcome is -1 and 2; for a
  // Hebrew run with order 2, 1, 0 it is 2 and -1.
  auto runsLTR = [&](Integer k) {
    for (Integer j = k - 1; j >= 0; --j)
      if (order[j] != order[k]) return order[j] < order[k];
    // The types are fetched on first need and kept for the second call.
    if (types.empty()) {
      types.assign(static_cast<size_t>(Length), 0);
      Cardinal locale = RVPrimaryLanguageToLocale(RVCharsetToLanguage(Canvas->Font()->GetCharset()));
      GetStringTypeExW(locale, CT_CTYPE2, Str, Length, types.data());
    }
    WORD t = types[k];
    // Neutral characters follow the reading direction: in left-to-right reading all but strong
    // right-to-left characters count as left-to-right, in right-to-left reading only strong
    // left-to-right characters and digits do.
    if (!rtlReading) return t != C2_RIGHTTOLEFT;
    return t == C2_LEFTTORIGHT || t == C2_EUROPENUMBER || t == C2_ARABICNUMBER;
  };
  // Extra space goes after a character in its reading direction: behind the right-most
  // left-to-right or the left-most right-to-left character it would fall outside the run.
  if (!Left || runsLTR(LeftIndex)) LeftIndex = -1;
  if (!Right || !runsLTR(RightIndex)) RightIndex = -1;
}

// PCP must have room for Length + 1 entries: the caret before the first character, then one after
// each character. L and R hold the character edges and exist so that the spacing helpers can move
// edges and carets together.
Boolean TRVUniscribeGraphicInterface::GetCaretPositions(TCanvas* Canvas, PWideChar Str, Integer Length,
                                                        Integer SpaceCount, Integer ExtraSpaceWidth, Boolean BiDi,
                                                        Boolean IgnoreSpecialChars, PInteger PCP,
                                                        Integer LeftNoExpIndex, Integer RightNoExpIndex) {
  if (Length > 0) {
    std::vector<Integer> L, R;
    {
      HDC dc = TextDC(Canvas);
      TAnalysis a;
      TRVCharExtraZeroed zero(dc);
      Analyse(dc, Str, Length, AnalysisFlags(*this, dc), -1, nullptr, zero.Value(), a);
      if (a.Made()) {
        L.assign(static_cast<size_t>(Length), 0);
        R.assign(static_cast<size_t>(Length), 0);
        PCP[0] = a.CPtoX(0, false);
        for (Integer i = 0; i < Length; ++i) {
          Integer lead = a.CPtoX(i, false), trail = a.CPtoX(i, true);
          // The caret after a right-to-left character stands at its left edge.
          PCP[i + 1] = trail;
          L[i] = std::min(lead, trail);
          R[i] = std::max(lead, trail);
        }
      }
    }
    if (!L.empty()) {
      if (!IgnoreSpecialChars) {
        // Closes the gap of each special character by moving everything right of its left edge
        // back by its width. With edges 0-8, 8-12, 12-20 and a soft hyphen in the middle, the
        // carets 0, 8, 12, 20 become 0, 8, 8, 16. Later special characters are handled in the
        // coordinates already moved.
        for (Integer i = 0; i < Length; ++i) {
          Integer w = R[i] - L[i];
          if (!IsSpecialChar(Str[i]) || w == 0) continue;
          Integer at = L[i];
          for (Integer k = 0; k <= Length; ++k)
            if (PCP[k] > at) PCP[k] -= w;
          for (Integer k = 0; k < Length; ++k) {
            if (R[k] > at) R[k] -= w;
            if (L[k] > at) L[k] -= w;
          }
        }
      }
      // Spacing is added after the special characters are closed up, so the expansion starts from
      // the positions that are really used.
      if (SpaceCount > 0)
        ExpandSpacesInCoords(Str, Length, L.data(), R.data(), PCP, SpaceCount, ExtraSpaceWidth);
      else if (SpaceCount == -100)
        DistributeSpacingInCoords(Str, Length, L.data(), R.data(), PCP, ExtraSpaceWidth, LeftNoExpIndex,
                                  RightNoExpIndex);
      return false;
    }
  }
  // No analysis: the GDI caret positions rather than an unwritten array.
  return TRVWinGraphicInterface::GetCaretPositions(Canvas, Str, Length, SpaceCount, ExtraSpaceWidth, BiDi,
                                                   IgnoreSpecialChars, PCP, LeftNoExpIndex, RightNoExpIndex);
}

// A run that is not empty can take character spacing here, because Analyse builds it into the
// widths; an empty one is left to the GDI rule.
Boolean TRVUniscribeGraphicInterface::DoesTextOutSupportSpacing(Integer Length, Boolean BiDi) {
  if (Length != 0) return true;
  return TRVWinGraphicInterface::DoesTextOutSupportSpacing(Length, BiDi);
}

Boolean TRVUniscribeGraphicInterface::PreferMaxFit(TCanvas* Canvas, Boolean, Boolean, Integer Length,
                                                   Integer EstimFit) {
  // Whole division, with an estimate below 1 counted as 1. Length 100 and EstimFit 20 give 5,
  // which answers false without a character extra and true with one.
  Integer k = Length / std::max<Integer>(EstimFit, 1);
  return GetTextCharacterExtra(Canvas) != 0 ? k < 8 : k < 4;
}
