// The end of a line: its pending tab, then the line itself: its horizontal alignment (left, right,
// centre, justified over its spaces or distributed over its characters), the objects aligned to
// the line's top, bottom or middle, the paragraph's line spacing, the visual order of a line of
// mixed writing directions, and the floating boxes anchored after other content on the line.
#include <algorithm>
#include <cmath>
#include <vector>

#include "CRVFData.h"
#include "GdiText.h"
#include "RVFormatUtils.h"
#include "RVFormattingState.h"
#include "RVFuncs.h"
#include "RVRectItem.h"
#include "RVStyle.h"
#include "RVStyleValues.h"
#include "RVUni.h"

using namespace rvformat;

namespace {

// Turns the draw items of a line that has just been filled into their final places.
// FinishPendingTab must run first, because FinishLine measures the free space from the right edge
// of the last draw item. FinishLine then settles the vertical places and the line spacing, spreads
// or shifts the items in logical order, reorders them visually, and finally sizes the anchors and
// places late floating boxes. All steps work on DrawItems in place, between the first and last
// index of the line, and take the line's limits from the formatting state. The extra height E goes
// back to the caller, which adds it below the line.
constexpr Integer kDistributedSpaceCount = -100;
// Floating anchors are never lower than this, so that a box can be picked at its anchor.
constexpr Integer kMinAnchorHeight = 5;

// Null is allowed and gives false, since the cast of a null pointer is null. AlignAbsObjects
// relies on this when it passes the result of its own cast.
bool IsLineAligned(TCustomRVItemInfo* Item) {
  auto* rect = dynamic_cast<TRVRectItemInfo*>(Item);
  return rect && (rect->VAlign == rvvaAbsTop || rect->VAlign == rvvaAbsBottom || rect->VAlign == rvvaAbsMiddle);
}

// For these two spacing types the line is measured against ReqAscent and ReqDescent, which
// StartNewLine works out from the paragraph's line spacing.
bool HeightFromRequired(TParaInfo* Para) {
  return Para->LineSpacingType() == rvlsLineHeightAtLeast || Para->LineSpacingType() == rvlsLineHeightExact;
}

// The offset of a line with free space F for an alignment.
Integer AlignmentOffset(TRVAlignment Alignment, Integer F) {
  // A negative F, from a line wider than its space, gives 0, so the line keeps its left edge and
  // overflows to the right. With F = 7 the centre offset is 3 and the right offset 7.
  switch (Alignment) {
    case rvaLeft:
      return 0;
    case rvaCenter:
      return std::max(0, F / 2);
    default:
      return std::max(0, F);
  }
}

// D may be negative, which moves the items left; ReorderLine uses that to take back a first-line
// indent.
void MoveRight(TRVDrawLines& Items, Integer First, Integer Last, Integer D) {
  if (D == 0) return;
  for (Integer i = First; i <= Last; ++i) Items[i]->Left += D;
}

// The first and last strong directions of a text, rvbdUnspecified where it has none.
void StrongDirections(const Char* Text, Integer Length, Cardinal Locale, std::vector<WORD>& Types,
                      TRVBiDiMode& First, TRVBiDiMode& Last) {
  // Both results are set before the early returns, so empty text or a failed classification reads
  // as neutral. Types is the caller's buffer, reused from one call to the next.
  First = Last = rvbdUnspecified;
  if (Length <= 0) return;
  Types.resize(static_cast<size_t>(Length));
  if (!GetStringTypeExW(Locale, CT_CTYPE2, Text, Length, Types.data())) return;
  // Digits, spaces and punctuation are passed over. In a text of Latin letters followed by Hebrew
  // letters and a full stop, First is left-to-right and Last is right-to-left.
  for (WORD t : Types) {
    if (t != C2_LEFTTORIGHT && t != C2_RIGHTTOLEFT) continue;
    Last = t == C2_LEFTTORIGHT ? rvbdLeftToRight : rvbdRightToLeft;
    if (First == rvbdUnspecified) First = Last;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The pending tab

void TCustomRVFormattedData::FinishPendingTab(TRVFormattingState& State) {
  if (State.PendingTabDItem < 0) return;
  const Integer tabNo = State.PendingTabDItem;
  // The tab is forgotten before anything can return, so a second call for the same line does
  // nothing.
  State.PendingTabDItem = -1;
  const Integer lastNo = State.InsertIndex - 1;
  if (tabNo > lastNo || tabNo >= DrawItems.Count()) return;
  // A tab stop beyond the right edge of the line is pulled back to that edge.
  const Integer T = std::min(State.PendingTabPos, State.LineLeft + State.LineWidth);
  TRVDrawLineInfo* L = DrawItems[lastNo];
  TRVDrawLineInfo* B = DrawItems[tabNo];
  Integer D;
  // Right alignment makes the text after the tab end at T, while centring puts the middle of that
  // text at T. If the tab ends at 100, the text at 160 and T is 200, D is 40 for right and (400 -
  // 100 - 160) / 2 = 70 for centre, which places the text from 170 to 230.
  if (State.PendingTabAlign == rvtaRight)
    D = T - (L->Left + L->Width);
  else
    D = (2 * T - B->Left - B->Width - L->Left - L->Width) / 2;
  // Text that already reaches past its stop stays where it is, because a tab is not narrowed.
  if (D < 0) D = 0;
  // The tab absorbs the distance as width, so the items of the line still touch each other after
  // the shift.
  B->Width += D;
  for (Integer i = tabNo + 1; i <= lastNo; ++i) DrawItems[i]->Left += D;
  State.CurX += D;
}

// ---------------------------------------------------------------------------------------------
// The line

void TCustomRVFormattedData::FinishLine(bool IsParaEnd, TRVFormattingState& State, Integer& E) {
  E = 0;
  // The flag works once: the first line end after it is set leaves the draw items alone and
  // reports no extra height.
  if (State.SkipFirstLineEnd) {
    State.SkipFirstLineEnd = false;
    return;
  }
  // The line to finish ends just before the insertion point. When nothing has been inserted yet,
  // the call ends here with E = 0, so callers need not check for a first line.
  const Integer last = State.InsertIndex - 1;
  if (last < 0 || last >= DrawItems.Count() || !DrawItems[last]) return;
  TRVDrawLineInfo* L = DrawItems[last];
  // FormatItem has already placed a full-width item completely, so there is no line left to finish
  // behind it.
  if (GetItem(L->ItemNo)->GetBoolValue(rvbpFullWidth)) return;
  Integer first = last;
  while (first > 0 && !DrawItems[first]->FromNewLine) --first;

  const Integer paraNo = GetDisplayedItemParaNo(L->ItemNo, &State.ParaWalks);
  TParaInfo* para = Para(this, paraNo);
  const bool rtl = GetParaBiDiMode(paraNo) == rvbdRightToLeft;
  const TRVAlignment towardsEnd = rtl ? rvaRight : rvaLeft;

  // A is the alignment for this line and LA the one for a paragraph's last line. LA starts as a
  // copy, which is how rvllaJustify keeps justification or distribution on the last line too.
  TRVAlignment A = para->Alignment();
  TRVAlignment LA = A;
  if (A == rvaJustify || A == rvaDistribute) {
    switch (para->LastLineAlignment()) {
      case rvllaDefault: LA = towardsEnd; break;
      case rvllaLeft: LA = rvaLeft; break;
      case rvllaRight: LA = rvaRight; break;
      case rvllaCenter: LA = rvaCenter; break;
      case rvllaJustify: break;
    }
  }
  // This has to precede the replacement of LA below. A last line set to justify must still
  // stretch, while LA from there on serves merely as the fallback for a line with nothing to
  // stretch.
  if (IsParaEnd) A = LA;
  // What a line without stretchable characters takes.
  if (LA == rvaJustify || LA == rvaDistribute) LA = towardsEnd;

  // This is measured while the items are still in logical order, where the last one is also the
  // rightmost. It is negative when the line is too full.
  const Integer F = State.LineLeft + State.LineWidth - (L->Left + L->Width);
  const Integer C = AlignmentOffset(A, F), C2 = AlignmentOffset(LA, F);

  // Aligned objects move first, because they can shift the whole line down and the spacing below
  // reads the tops and bottoms that result.
  const Integer X = State.HasAbsAlignedObjects ? AlignAbsObjects(first, last, paraNo, State) : 0;
  E = ApplyLineSpacing(first, last, paraNo, State) + X;
  // With a required height the correction is kept in the draw items' extra space and is not
  // reported, so the caller does not add it to the next line's position.
  if (HeightFromRequired(para)) E = 0;

  // Stretching chains each item to the one before it in logical order, so it must come before
  // ReorderLine, which carries the resulting widths over to the visual order.
  if (A == rvaJustify)
    JustifyLine(first, last, F, C2);
  else if (A == rvaDistribute)
    DistributeLine(first, last, paraNo, F, C2, State);
  else
    MoveRight(DrawItems, first, last, C);
  ReorderLine(first, last, paraNo, State);

  // This comes last because anchors take the final top and bottom of the line, and boxes are
  // placed below it using E.
  if (State.HasFloatingOnLine || State.HasPlaceholderOnLine) SizeLineAnchors(first, last, E, State);
}

// ---------------------------------------------------------------------------------------------
// Justification and distribution

namespace {

// Gives the free space F to the stretchable draw items of a part of a line by their counts
// weighted by height, or moves the part by C2 when nothing in it stretches. Counts[k] belongs to
// draw item First + k.
void StretchPart(TRVDrawLines& Items, Integer First, Integer Last, Integer LineFirst, Integer F, Integer C2,
                 const std::vector<Integer>& Counts, bool Distributed) {
  // The sum is 64-bit because it adds up products of counts and heights. A negative height weighs
  // nothing.
  Int64 total = 0;
  for (Integer i = First; i <= Last; ++i)
    total += static_cast<Int64>(Counts[i - First]) * std::max(Items[i]->Height, 0);
  // When a tab precedes the part, this shifts just the items after the tab; the tab and what
  // stands before it stay.
  if (total <= 0) {
    MoveRight(Items, First, Last, C2);
    return;
  }
  // A line that is already too full has nothing to give.
  Int64 free = std::max(F, 0);
  // Each share is taken from what is left over rather than from the original sum, so rounding
  // loses no pixel. With F = 10 and three items of equal weight the shares are 3, then 7 / 2 = 3,
  // then the remaining 4.
  for (Integer i = First; i <= Last; ++i) {
    TRVDrawLineInfo* d = Items[i];
    const Integer count = Counts[i - First];
    if (count > 0) {
      const Int64 weight = static_cast<Int64>(count) * std::max(d->Height, 0);
      const Int64 share = total > 0 ? free * weight / total : 0;
      // A distributed item gets the fixed marker in place of its count, which keeps it distinct
      // from an item justified over a number of spaces.
      d->SetSpaceCount(Distributed ? kDistributedSpaceCount : count);
      // The natural width has to be saved before the share is added, since Width is the sole place
      // that holds it.
      d->SetTextWidth(d->Width);
      d->Width += static_cast<Integer>(share);
      total -= weight;
      free -= share;
    }
    // Widths to the left have just changed, so the item is set against its neighbour. The first
    // item of the line keeps its place, while the first one after a tab is set against the tab.
    if (i > LineFirst) d->Left = Items[i - 1]->Left + Items[i - 1]->Width;
  }
}

// The first draw item of the part of the line that stretches: the one after the last tab.
Integer StretchStart(TCustomRVData* Data, TRVDrawLines& Items, Integer First, Integer Last) {
  // Items up to the last tab must not stretch, or the text after the tab would leave its stop.
  // When the line ends with a tab the result is Last + 1, and the callers return.
  for (Integer i = Last; i >= First; --i)
    if (Data->GetItem(Items[i]->ItemNo)->StyleNo == kTabStyle) return i + 1;
  return First;
}

}  // namespace

// Counts the spaces in each text item after the last tab and lets StretchPart share out F by them.
// F is the free space of the whole line, which is right for the part as well because nothing
// before it moves.
void TCustomRVFormattedData::JustifyLine(Integer First, Integer Last, Integer F, Integer C2) {
  const Integer start = StretchStart(this, DrawItems, First, Last);
  if (start > Last) return;
  std::vector<Integer> spaces(static_cast<size_t>(Last - start + 1), 0);
  for (Integer i = start; i <= Last; ++i) {
    const TRVDrawLineInfo* d = DrawItems[i];
    // Objects and empty text keep a count of 0: they do not widen but still move along with their
    // neighbours.
    if (d->TextLength <= 0 || GetItem(d->ItemNo)->StyleNo < 0) continue;
    const TRVUnicodeString& text = GetItemTextW(d->ItemNo);
    // Offs counts from 1. Offs = 5 with TextLength = 3 gives the half-open range 4 to 7, and the
    // clamping keeps it inside the item's text.
    const Integer from = std::clamp(d->Offs - 1, 0, static_cast<Integer>(text.size()));
    const Integer to = std::clamp(from + d->TextLength, from, static_cast<Integer>(text.size()));
    spaces[i - start] = static_cast<Integer>(std::count(text.begin() + from, text.begin() + to, u' '));
  }
  StretchPart(DrawItems, start, Last, First, F, C2, spaces, false);
}

// Works like JustifyLine but counts the characters that the graphic interface can expand. Without
// a font cache nothing can be measured, the counts stay 0, and StretchPart moves the part by C2.
void TCustomRVFormattedData::DistributeLine(Integer First, Integer Last, Integer ParaNo, Integer F, Integer C2,
                                            TRVFormattingState& State) {
  const Integer start = StretchStart(this, DrawItems, First, Last);
  if (start > Last) return;
  std::vector<Integer> counts(static_cast<size_t>(Last - start + 1), 0);
  TRVStyle* style = GetRVStyle();
  TRVGraphicInterface* gi = style->GraphicInterface();
  if (State.FontCache) {
    const TRVBiDiMode paraMode = GetParaBiDiMode(ParaNo);
    // The outermost draw items in visual order keep their outer characters unexpanded.
    Integer leftmost = First, rightmost = Last;
    // Without a paragraph direction the visual order equals the logical one, so First and Last
    // already are the outer items. The order is asked for over the whole line, so an item after a
    // tab is not taken for the left edge.
    if (paraMode != rvbdUnspecified) {
      std::vector<Integer> order;
      GetLineVisualOrder(First, Last, paraMode, order);
      leftmost = order.front();
      rightmost = order.back();
    }
    State.FontCache->CurParaBiDiMode = paraMode;
    TRVUnicodeString shown;
    for (Integer i = start; i <= Last; ++i) {
      TRVDrawLineInfo* d = DrawItems[i];
      TCustomRVItemInfo* item = GetItem(d->ItemNo);
      if (d->TextLength <= 0 || item->StyleNo < 0) continue;
      const Integer styleNo = GetActualStyle(item);
      TFontInfo* textStyle = style->TextStyles()->GetItem(styleNo);
      TRVFontInfoCacheItem* fi = State.FontCache->GetItems(styleNo);
      // Counting has to use the text as displayed, with capitals and special characters applied,
      // because the indices found below refer to that string.
      RVGetDisplayText(DrawItems.GetString(i, Items()), textStyle->StyleEx().Contains(rvfsAllCaps), i == Last,
                       AreSpecialCharactersShown(), false, fi->IsSymbolFont, shown);
      const Integer len = static_cast<Integer>(shown.size());
      const bool bidi = textStyle->BiDiMode() != rvbdUnspecified || paraMode != rvbdUnspecified;
      Integer count = gi->GetExpandableCharCount(fi->Canvas, shown.data(), len, bidi, fi->IsSymbolFont);
      const bool isLeft = i == leftmost, isRight = i == rightmost;
      if (isLeft || isRight) {
        Integer leftIndex = -1, rightIndex = -1;
        gi->GetOutermostNonExpandableCharacters(fi->Canvas, shown.data(), len, bidi, fi->IsSymbolFont, isLeft,
                                                isRight, leftIndex, rightIndex);
        // An index of -1 means that no such character was found, and the count stays. The stored
        // index is one higher than the found one.
        if (isLeft && leftIndex >= 0) {
          --count;
          d->SetLeftNoExpandIndex(leftIndex + 1);
        }
        if (isRight && rightIndex >= 0) {
          --count;
          d->SetRightNoExpandIndex(rightIndex + 1);
        }
      }
      // An item that is both leftmost and rightmost can lose two, so a single expandable character
      // would give 1 - 2 = -1 without this limit.
      counts[i - start] = std::max(count, 0);
    }
    // Measuring went on in other styles: the style being formatted comes back.
    if (State.CurTextStyle >= 0) SelectTextStyle(State.CurTextStyle, State);
  }
  StretchPart(DrawItems, start, Last, First, F, C2, counts, true);
}

// ---------------------------------------------------------------------------------------------
// Vertical places

Integer TCustomRVFormattedData::AlignAbsObjects(Integer First, Integer Last, Integer ParaNo,
                                                TRVFormattingState& State) {
  // Finds the extent T to B of the line without its aligned objects, places those objects against
  // it, and returns how far the line then reaches below B. For a line from 100 to 120 with a
  // middle object 25 high, the object goes to 97, the whole line moves down by 3, the object ends
  // at 125, and the result is 5.
  TParaInfo* para = Para(this, ParaNo);
  Integer T, B;
  // A required height sets the least extent around the baseline, so objects align to the
  // prescribed line even when its text is smaller.
  if (HeightFromRequired(para)) {
    T = State.LineBaseline - State.ReqAscent;
    B = State.LineBaseline + State.ReqDescent;
  } else {
    T = B = DrawItems[First]->Top;
  }
  for (Integer i = First; i <= Last; ++i) {
    const TRVDrawLineInfo* d = DrawItems[i];
    // Aligned objects are left out because their present places are provisional and would distort
    // the extent they are about to be aligned to.
    if (IsLineAligned(GetItem(d->ItemNo))) continue;
    T = std::min(T, d->Top);
    B = std::max(B, d->Top + d->Height);
  }
  Integer above = 0;  // how far an aligned object sticks out above the line
  for (Integer i = First; i <= Last; ++i) {
    TRVDrawLineInfo* d = DrawItems[i];
    auto* rect = dynamic_cast<TRVRectItemInfo*>(GetItem(d->ItemNo));
    if (!IsLineAligned(rect)) continue;
    Integer top;
    if (rect->VAlign == rvvaAbsTop)
      top = T;
    else if (rect->VAlign == rvvaAbsBottom)
      top = B - d->Height;
    else  // halfway, rounded down wherever the line stands (moving a line moves it whole)
      top = T + static_cast<Integer>(std::floor((B - T - d->Height) / 2.0));
    // The baseline moves by the same distance as the top, which keeps the two consistent for the
    // object.
    d->BaseLine += top - d->Top;
    d->Top = top;
    above = std::max(above, T - top);
  }
  // An object sticking out above pushes the whole line down so that it does not cover the line
  // before. A line of exact height keeps its place and lets the object overhang.
  if (above > 0 && para->LineSpacingType() != rvlsLineHeightExact) {
    for (Integer i = First; i <= Last; ++i) {
      DrawItems[i]->Top += above;
      DrawItems[i]->BaseLine += above;
    }
  }
  Integer bottom = B;
  for (Integer i = First; i <= Last; ++i) bottom = std::max(bottom, DrawItems[i]->Top + DrawItems[i]->Height);
  return bottom - B;
}

Integer TCustomRVFormattedData::ApplyLineSpacing(Integer First, Integer Last, Integer ParaNo,
                                                 TRVFormattingState& State) {
  // Works out the extra space that the paragraph's spacing type asks for, notes it on each draw
  // item of the line, and returns the part below. Draw items keep their own tops here.
  TParaInfo* para = Para(this, ParaNo);
  const Integer spacing = para->LineSpacing();
  Integer E = 0;
  switch (para->LineSpacingType()) {
    case rvlsPercent: {
      // 100 percent changes nothing, and values under 50 are ignored altogether.
      if (spacing == 100 || spacing < 50) break;
      Integer top = 0, bottom = 0;
      bool any = false;
      for (Integer i = First; i <= Last; ++i) {
        const TRVDrawLineInfo* d = DrawItems[i];
        // The percentage applies to the height of the text alone, so a tall picture does not
        // inflate the spacing, and a line without text gets none.
        if (GetItem(d->ItemNo)->StyleNo < 0) continue;
        top = any ? std::min(top, d->Top) : d->Top;
        bottom = any ? std::max(bottom, d->Top + d->Height) : d->Top + d->Height;
        any = true;
      }
      // Text 20 high gives 10 more at 150 percent and 4 less at 80 percent. The product is 64-bit
      // so that it cannot overflow before the division.
      if (any) E = static_cast<Integer>(static_cast<Int64>(bottom - top) * (spacing - 100) / 100);
      break;
    }
    case rvlsSpaceBetween:
      if (spacing >= 0) E = DeviceY(GetRVStyle(), spacing, State.SaD);
      break;
    case rvlsLineHeightAtLeast:
    case rvlsLineHeightExact: {
      const bool atLeast = para->LineSpacingType() == rvlsLineHeightAtLeast;
      Integer top = DrawItems[First]->Top, bottom = DrawItems[First]->Top + DrawItems[First]->Height;
      for (Integer i = First + 1; i <= Last; ++i) {
        top = std::min(top, DrawItems[i]->Top);
        bottom = std::max(bottom, DrawItems[i]->Top + DrawItems[i]->Height);
      }
      // Compares the ascent the line has with the one required. With ReqAscent = 16 and ReqDescent
      // = 4, a line of ascent 12 and descent 5 gets 4 above and -1 below. The exact type keeps the
      // -1, whereas the at-least type raises it to 0.
      Integer aboveExtra = State.ReqAscent - (State.LineBaseline - top);
      if (atLeast) aboveExtra = std::max(aboveExtra, 0);
      if (aboveExtra != 0)
        for (Integer i = First; i <= Last; ++i) DrawItems[i]->SetExtraSpaceAbove(aboveExtra);
      E = State.ReqDescent - (bottom - State.LineBaseline);
      if (atLeast) E = std::max(E, 0);
      break;
    }
  }
  if (E != 0)
    for (Integer i = First; i <= Last; ++i) DrawItems[i]->SetExtraSpaceBelow(E);
  return E;
}

// ---------------------------------------------------------------------------------------------
// Visual order

void TCustomRVFormattedData::GetLineVisualOrder(Integer First, Integer Last, TRVBiDiMode ParaMode,
                                                std::vector<Integer>& Order) {
  // Builds the order by inserting the items one by one, so that Order[k] ends as the draw item at
  // visual place k and holds First to Last once each. An empty range gives an empty order.
  Order.clear();
  if (Last < First) return;
  TRVStyle* style = GetRVStyle();
  const Integer n = Last - First + 1;
  // Per draw item: whether it is text (a neutral text looks ahead over text only), its text
  // style's own direction, and its first and last strong characters.
  struct TInfo {
    bool Text = false;
    TRVBiDiMode Own = rvbdUnspecified, FirstStrong = rvbdUnspecified, LastStrong = rvbdUnspecified;
  };
  std::vector<TInfo> info(static_cast<size_t>(n));
  std::vector<WORD> types;
  for (Integer k = 0; k < n; ++k) {
    const TRVDrawLineInfo* d = DrawItems[First + k];
    TCustomRVItemInfo* item = GetItem(d->ItemNo);
    if (item->StyleNo < 0) continue;
    info[k].Text = true;
    // An empty text item still counts as text, so the look-ahead of a neutral text passes over it
    // instead of stopping as it does at an object.
    if (d->TextLength <= 0) continue;
    TFontInfo* textStyle = style->TextStyles()->GetItem(GetActualStyle(item));
    info[k].Own = textStyle->BiDiMode();
    const TRVUnicodeString& text = GetItemTextW(d->ItemNo);
    const Integer from = std::clamp(d->Offs - 1, 0, static_cast<Integer>(text.size()));
    const Integer len = std::clamp(d->TextLength, 0, static_cast<Integer>(text.size()) - from);
    StrongDirections(text.data() + from, len, RVPrimaryLanguageToLocale(RVCharsetToLanguage(textStyle->Charset())),
                     types, info[k].FirstStrong, info[k].LastStrong);
  }

  Order.reserve(static_cast<size_t>(n));
  // R is the direction in force where the previous item ended; an item whose start matches it
  // continues the same run.
  TRVBiDiMode R = ParaMode;
  Integer prevPos = -1;
  for (Integer k = 0; k < n; ++k) {
    // Objects keep these values: they join the run they stand in, and the paragraph's direction
    // applies again after them.
    TRVBiDiMode start = R, end = ParaMode;
    const TInfo& it = info[k];
    if (it.Text && DrawItems[First + k]->TextLength > 0) {
      // A text style with its own direction replaces the running one at once, so the item is
      // compared with its own style instead of with what stood before it.
      if (it.Own != rvbdUnspecified) start = end = R = it.Own;
      if (it.FirstStrong != rvbdUnspecified) {
        start = it.FirstStrong;
        end = it.LastStrong;
      } else {
        // Neutral text takes the direction of the strong text that follows it on the line.
        TRVBiDiMode ahead = rvbdUnspecified;
        for (Integer j = k + 1; j < n && info[j].Text && ahead == rvbdUnspecified; ++j) ahead = info[j].FirstStrong;
        // Neutral text between two pieces of the same direction stays in their run. Where the
        // direction changes after it, it falls back to the paragraph's direction.
        start = end = ahead == rvbdUnspecified || ahead == R ? R : ParaMode;
      }
    }
    // An item that starts a new run is placed by the paragraph's direction, and those that
    // continue the run by the run's. In a left-to-right paragraph, the items L0 R1 R2 L3 give 0,
    // then 0 1, then 0 2 1, then 0 2 1 3. In a right-to-left one, R0 L1 L2 R3 ends as 3 1 2 0.
    const TRVBiDiMode effective = start == R ? R : ParaMode;
    R = end;
    Integer pos;
    if (ParaMode == rvbdRightToLeft)
      pos = effective == rvbdRightToLeft ? 0 : prevPos + 1;
    else
      pos = effective == rvbdRightToLeft ? std::max(prevPos, 0) : static_cast<Integer>(Order.size());
    Order.insert(Order.begin() + pos, First + k);
    prevPos = pos;
  }
}

// Gives the items new left edges in visual order, keeping widths and gaps. It expects a line that
// is already aligned and stretched.
void TCustomRVFormattedData::ReorderLine(Integer First, Integer Last, Integer ParaNo, TRVFormattingState& State) {
  const TRVBiDiMode paraMode = GetParaBiDiMode(ParaNo);
  if (paraMode == rvbdUnspecified) return;
  if (paraMode == rvbdRightToLeft) {
    // The first-line indent of a right-to-left paragraph belongs at its right: the line moves
    // back left, or right by the overhang of the list marker that begins it.
    const TRVDrawLineInfo* d = DrawItems[First];
    // This applies to the line that opens a paragraph, since other lines carry no first-line
    // indent or marker.
    if (d->FromNewPara && IsDisplayedParaStart(d->ItemNo)) {
      TCustomRVItemInfo* item = GetItem(d->ItemNo);
      auto* marker = item->StyleNo == kListMarkerStyle ? dynamic_cast<TRVNonTextItemInfo*>(item) : nullptr;
      // StartNewLine added the indent to the line's left edge and took it from its width. Moving
      // back by it frees the same amount at the right: with an indent of 30, a full line from 130
      // to 500 becomes 100 to 470.
      MoveRight(DrawItems, First, Last,
                marker ? RVScreenToDeviceX(marker->GetLeftOverhang(), State.SaD) : -State.LineFirstIndent);
    }
  }
  if (Last <= First) return;
  std::vector<Integer> order;
  GetLineVisualOrder(First, Last, paraMode, order);
  // The gap before each draw item in logical order goes after it in visual order.
  std::vector<Integer> gaps(static_cast<size_t>(Last - First + 1), 0);
  // The gaps are collected before the loop below overwrites the left edges they are computed from.
  for (Integer i = First + 1; i <= Last; ++i)
    gaps[i - First] = DrawItems[i]->Left - (DrawItems[i - 1]->Left + DrawItems[i - 1]->Width);
  Integer x = DrawItems[First]->Left;
  for (Integer i : order) {
    TRVDrawLineInfo* d = DrawItems[i];
    d->Left = x;
    x += d->Width + gaps[i - First];
  }
}

// ---------------------------------------------------------------------------------------------
// Floating boxes

void TCustomRVFormattedData::SizeLineAnchors(Integer First, Integer Last, Integer E, TRVFormattingState& State) {
  // T to B is the extent that the anchors and placeholders of the line will fill, and low is where
  // boxes found after content may begin.
  Integer T = DrawItems[First]->Top, B = T, low = T;
  for (Integer i = First; i <= Last; ++i) {
    const TRVDrawLineInfo* d = DrawItems[i];
    T = std::min(T, d->Top);
    B = std::max(B, d->Top + d->Height);
    low = std::max(low, d->Top + d->Height + d->GetExtraSpaceBelow());
  }
  low += E;
  // The top is raised and the bottom kept: a line from 100 to 102 gives anchors from 97 to 102.
  if (B - T < kMinAnchorHeight) T = B - kMinAnchorHeight;
  bool afterContent = false;
  for (Integer i = First; i <= Last; ++i) {
    TRVDrawLineInfo* d = DrawItems[i];
    TCustomRVItemInfo* item = GetItem(d->ItemNo);
    // Both are needed: the item must be floating and its draw item must be of the class that can
    // hold a box's position.
    const bool floating = item->GetBoolValue(rvbpFloating) && dynamic_cast<TRVFloatingDrawLineInfo*>(d);
    if (floating || item->GetBoolValue(rvbpPlaceholder)) {
      d->Top = T;
      d->Height = std::min(B - T, kMaxDrawItemHeight);
    }
    // Placeholders count as content here. In a line of box, text, box, this loop places just the
    // second box.
    if (!floating) {
      afterContent = true;
    } else if (afterContent) {
      // Boxes anchored at the line's start were placed when they were met.
      Integer y = low;
      // PlaceFloatingBox changes its Y, so each box gets a fresh copy of low and finds its own
      // place from there.
      PlaceFloatingBox(State, y, i);
    }
  }
}

// Finds room for one box at or after Y and registers it with the floats. Y comes back as the top
// actually used, or unchanged when the draw item or its item is not of a floating kind.
void TCustomRVFormattedData::PlaceFloatingBox(TRVFormattingState& State, Integer& Y, Integer DItemNo) {
  auto* box = dynamic_cast<TRVFloatingDrawLineInfo*>(DrawItems[DItemNo]);
  auto* rect = dynamic_cast<TRVRectItemInfo*>(GetItem(DrawItems[DItemNo]->ItemNo));
  if (!box || !rect) return;
  if (!State.Floats) State.Floats = std::make_unique<TRVFloatingDrawItems>();
  box->FloatTop = Y;
  // Boxes other than those aligned right go to the left side.
  box->FloatType = rect->VAlign == rvvaRight ? rvdifRight : rvdifLeft;
  Integer desc = 0;
  // The size must be known before the call below, which searches for a place wide enough for
  // FloatWidth.
  ObjectSize(this, rect, State, GetFlags().Contains(rvflPrinting), box->FloatWidth, box->FloatHeight, &desc);
  box->FloatLeft = State.MinLineLeft;
  Integer W = State.MaxLineRight - State.MinLineLeft;
  const bool pb = rect->PageBreakBefore();
  // FloatTop, FloatLeft and W go in as the wanted top and the full line range, and come back
  // fitted around the boxes already placed. A page break before the box clears both sides.
  TRVFloatingDrawItems::AdjustLineSize(State.Floats.get(), State.MinLineLeft, box->FloatWidth, State.MaxLineRight,
                                       box->FloatTop, box->FloatLeft, W, false, rect->ClearLeft() || pb,
                                       rect->ClearRight() || pb, State.FloatsOfLine.get());
  Y = box->FloatTop;
  box->FloatBaseLine = box->FloatTop + box->FloatHeight - desc;
  // Moves a right box to the far end of the range found: with a left edge of 100, W = 300 and a
  // width of 80, it goes to 320.
  if (box->FloatType == rvdifRight) box->FloatLeft += W - box->FloatWidth;
  // The box is added after its place is found, so it does not have to avoid itself. It joins both
  // lists, because later lines flow around Floats and also pass FloatsOfLine when they look for
  // room.
  State.Floats->Add(box);
  if (!State.FloatsOfLine) State.FloatsOfLine = std::make_unique<TRVFloatingDrawItems>();
  State.FloatsOfLine->Add(box);
}
