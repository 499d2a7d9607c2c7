// Points and draw items: the line under a point, the draw item and offset that a click selects
// (floating boxes first, lines in visual order, caret stops from the graphic interface), the draw
// item under the mouse for hovering, and the floating box under a point. Leaving the control ends
// the hover.
#include <algorithm>
#include <climits>
#include <vector>

#include "CRVFData.h"
#include "RVBack.h"
#include "RVFontInfo.h"
#include "RVFormatUtils.h"
#include "RVGrIn.h"
#include "RVStyle.h"
#include "RVUni.h"

namespace {

using rvformat::kListMarkerStyle;

Integer BoxTop(const TRVDrawLineInfo* D, Integer Top) { return std::min(Top - D->GetExtraSpaceAbove(), Top); }

// The line under document point Y: its first and last draw items. The line whose top (the
// space above it included) lies at or above Y; a point above the document gives the first line.
void LineUnderPoint(TCustomRVFormattedData& Data, Integer Y, Integer& First, Integer& Last) {
  TRVDrawLines& items = Data.DrawItems;
  const Integer n = items.Count();
  void* const* list = items.List();
  auto at = [&](Integer i) { return static_cast<const TRVDrawLineInfo*>(list[i]); };
  auto top = [&](Integer i) { return at(i)->Top - at(i)->GetExtraSpaceAbove(); };
  Integer found = 0;
  if (Y >= items[0]->Top + items[0]->Height && n > 1) {
    Integer low = 1, high = n - 1;
    while (high - low > 1) {
      const Integer mid = (low + high) / 2;
      // In a long document each step reads a draw item far from the last one: the two that the
      // next step may read are fetched while this one is compared.
      __builtin_prefetch(list[(low + mid) / 2]);
      __builtin_prefetch(list[(mid + high) / 2]);
      if (Y < top(mid))
        high = mid;
      else
        low = mid;
    }
    found = Y >= top(high) ? high : low;
  }
  Data.GetDrawItemsOfLine(found, First, Last);
  if (Last + 1 >= n) return;
  Integer nextFirst, nextLast;
  Data.GetDrawItemsOfLine(Last + 1, nextFirst, nextLast);
  for (Integer i = nextFirst; i <= nextLast; ++i)
    if (top(i) <= Y) {
      First = nextFirst;
      Last = nextLast;
      return;
    }
}

// The same for a document that draws its lines at other places (the first line lowest): the
// tests read the drawn tops and look at the bottoms.
void LineUnderPointReversed(TCustomRVFormattedData& Data, Integer Y, Integer& First, Integer& Last) {
  TRVDrawLines& items = Data.DrawItems;
  const Integer n = items.Count();
  auto bottom = [&](Integer i) { return Data.GetTransformedDItemTop(i) + items[i]->Height; };
  Integer found = 0;
  if (Data.GetTransformedDItemTop(0) >= Y && n > 1) {
    Integer low = 1, high = n - 1;
    while (high - low > 1) {
      const Integer mid = (low + high) / 2;
      if (bottom(mid) < Y)
        high = mid;
      else
        low = mid;
    }
    found = Y <= bottom(high) ? high : low;
  }
  Data.GetDrawItemsOfLine(found, First, Last);
  if (Last + 1 >= n) return;
  Integer nextFirst, nextLast;
  Data.GetDrawItemsOfLine(Last + 1, nextFirst, nextLast);
  for (Integer i = nextFirst; i <= nextLast; ++i)
    if (Y <= bottom(i)) {
      First = nextFirst;
      Last = nextLast;
      return;
    }
}

bool InFloatBox(Integer X, Integer Y, Integer Left, Integer Top, Integer Width, Integer Height) {
  return X >= Left && X <= Left + Width && Y >= Top && Y <= Top + Height;
}

}  // namespace

void TCustomRVFormattedData::GetDrawItemsOfLine(Integer DrawItemNo, Integer& FirstDrawItemNo, Integer& LastDrawItemNo) {
  const Integer n = DrawItems.Count();
  if (DrawItemNo < 0 || DrawItemNo >= n) {
    FirstDrawItemNo = LastDrawItemNo = -1;
    return;
  }
  FirstDrawItemNo = DrawItemNo;
  while (FirstDrawItemNo > 0 && !DrawItems[FirstDrawItemNo]->FromNewLine) --FirstDrawItemNo;
  LastDrawItemNo = DrawItemNo;
  while (LastDrawItemNo + 1 < n && !DrawItems[LastDrawItemNo + 1]->FromNewLine) ++LastDrawItemNo;
}

// ---------------------------------------------------------------------------------------------
// The position a click selects

namespace {

// The offset in text draw item No (of Data) nearest to X among the caret stops of its displayed
// text (justification included); without a Canvas to measure on, the nearer end.
Integer TextOffsetAt(TCustomRVFormattedData& Data, Integer No, Integer X, TCanvas* Canvas, TRVBiDiMode ParaBiDi) {
  TRVDrawLineInfo* d = Data.DrawItems[No];
  TCustomRVItemInfo* item = Data.GetItem(d->ItemNo);
  TRVStyle* style = Data.GetRVStyle();
  if (!style) return 1;
  const Integer styleNo = Data.GetActualStyle(item);
  TFontInfo* font = style->TextStyles()->GetItem(styleNo);
  const TRVBiDiMode itemBiDi = font->BiDiMode() != rvbdUnspecified ? font->BiDiMode() : ParaBiDi;
  const bool rtl = itemBiDi == rvbdRightToLeft;
  const Integer len = d->TextLength;
  const Integer middle = d->Left + d->Width / 2;
  if (len <= 0) {
    // An empty text: after it only when it is wide enough to be pointed at.
    if (font->EmptyWidth() < 1) return 1;
    return (rtl ? X < middle : X > middle) ? 2 : 1;
  }
  if (!Canvas) return (rtl ? X < middle : X > middle) ? len + 1 : 1;  // nothing to measure on
  std::vector<Integer> stops;
  Data.GetDrawItemCaretPositions(No, stops);
  const Integer base = d->Left + d->GetSpaceAtLeft();
  Integer best = 0;
  Int64 bestDistance = -1;
  for (Integer k = 0; k < static_cast<Integer>(stops.size()); ++k) {
    const Int64 pos = static_cast<Int64>(base) + stops[static_cast<size_t>(k)];
    const Int64 distance = pos > X ? pos - X : X - pos;
    if (bestDistance < 0 || distance < bestDistance || (distance == bestDistance && (rtl ? pos > X : pos < X))) {
      best = k;
      bestDistance = distance;
    }
  }
  // A caret inside a character (a surrogate pair, a cluster) goes to its end.
  if (best >= 1) {
    const Integer next = TCustomRVData::GetNextCharOffs(Data.DrawItems.GetString(No, Data.Items()), best);
    if (next > best + 1) best = next - 1;
  }
  return std::clamp(best + 1, 1, len + 1);
}

}  // namespace

void TCustomRVFormattedData::FindDrawItemForSel(Integer X, Integer Y, Integer& No, Integer& Offs, bool FStrict,
                                                bool IgnoreFloating, bool XYAlreadyRotated, bool XYLocalRotation) {
  if (!XYAlreadyRotated) RotateCoordsFromScreenToDoc(X, Y, XYLocalRotation, false);
  No = -1;
  Offs = -1;
  const Integer n = DrawItems.Count();
  if (n == 0) return;
  TCanvas* canvas = GetFormatCanvas();
  const bool reversed = IsLineOrderReversed();
  Integer first, last;
  if (reversed)
    LineUnderPointReversed(*this, Y, first, last);
  else
    LineUnderPoint(*this, Y, first, last);
  if (!IgnoreFloating) {
    const Integer box =
        reversed ? FindFloatingDrawItemAtReversed(first, X, Y, nullptr) : FindFloatingDrawItemAt(first, X, Y);
    if (box >= 0) {
      No = box;
      Offs = 1;
      return;
    }
  }
  const TRVBiDiMode paraBiDi = GetParaBiDiMode(GetDisplayedItemParaNo(DrawItems[first]->ItemNo));
  const bool rtl = paraBiDi == rvbdRightToLeft;
  // Lines with a direction may stand in another order than their draw items: the neighbours
  // of a draw item are those beside it on the screen. Without a direction they stand in their
  // own order.
  const bool reorder = !FStrict && paraBiDi != rvbdUnspecified;
  std::vector<Integer> visual;
  std::vector<Integer> rank;
  if (reorder) {
    for (Integer i = first; i <= last; ++i) visual.push_back(i);
    std::stable_sort(visual.begin(), visual.end(),
                     [&](Integer a, Integer b) { return DrawItems[a]->Left < DrawItems[b]->Left; });
    rank.resize(visual.size());
    for (size_t k = 0; k < visual.size(); ++k) rank[static_cast<size_t>(visual[k] - first)] = static_cast<Integer>(k);
  }
  Integer hit = -1;
  for (Integer i = first; i <= last; ++i) {
    const TRVDrawLineInfo* d = DrawItems[i];
    bool isHit;
    if (FStrict) {
      const Integer top = GetTransformedDItemTop(i);
      isHit = X >= d->Left && X < d->Left + d->Width && Y >= top - d->GetExtraSpaceAbove() && Y <= top + d->Height;
    } else {
      const Integer k = reorder ? rank[static_cast<size_t>(i - first)] : i - first;
      const bool rightmost = k == last - first;
      const Integer right = rightmost ? -1 : reorder ? visual[static_cast<size_t>(k + 1)] : i + 1;
      isHit = (X >= d->Left && (rightmost || X < DrawItems[right]->Left)) || (k == 0 && X < d->Left);
    }
    if (isHit) hit = i;
  }
  if (hit < 0) return;
  No = hit;
  const TRVDrawLineInfo* d = DrawItems[hit];
  TCustomRVItemInfo* item = GetItem(d->ItemNo);
  if (item->StyleNo < 0) {
    const bool leftHalf = X <= d->Left + d->Width / 2;
    Offs = leftHalf != rtl ? 0 : 1;
  } else {
    Offs = TextOffsetAt(*this, hit, X, canvas, paraBiDi);
  }
  if (!FStrict && item->StyleNo == kListMarkerStyle && hit + 1 < n) {
    No = hit + 1;
    Offs = GetOffsBeforeDrawItem(No);
  }
}

// ---------------------------------------------------------------------------------------------
// The draw item under the mouse

namespace {

// The draw item of Items whose box (its left and width, BoxTop and Bottom, right and bottom
// outside) holds the point, or -1; Stop tells where the search stopped. Reached(i): draw item i
// begins, in the order of the lines, at or before the point; Overlaps(i, j): draw item i, of an
// earlier line, reaches past the place where j begins; Beyond(i): the line that draw item i
// begins lies wholly past the point.
template <typename TBoxTop, typename TBottom, typename TReached, typename TOverlaps, typename TBeyond>
Integer DrawItemAt(TRVDrawLines& Items, Integer X, Integer Y, TBoxTop BoxTop, TBottom Bottom, TReached Reached,
                   TOverlaps Overlaps, TBeyond Beyond, Integer& Stop) {
  auto Contains = [&](Integer i) {
    const TRVDrawLineInfo* d = Items[i];
    return X >= d->Left && X < d->Left + d->Width && Y >= BoxTop(i) && Y < Bottom(i);
  };
  const Integer n = Items.Count();
  Stop = 0;
  if (Contains(0)) return 0;
  if (n == 1) return -1;
  // The last draw item that the point has reached, then back to where its line may begin.
  Integer low = 1, high = n - 1, found = 0;
  while (low <= high) {
    const Integer mid = low + (high - low) / 2;
    if (Reached(mid)) {
      found = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  Integer i = found;
  while (i > 0 && Overlaps(i - 1, found)) --i;
  const Integer start = i;
  for (; i < n; ++i) {
    if (i > start && Items[i]->FromNewLine && Beyond(i)) break;
    if (Contains(i)) return i;
  }
  Stop = std::min(i, n - 1);
  return -1;
}

// The extreme of Value over the draw items of the line that draw item First begins.
template <typename TValue, typename TPick>
Integer OverLine(TRVDrawLines& Items, Integer First, TValue Value, TPick Pick) {
  Integer r = Value(First);
  for (Integer j = First + 1; j < Items.Count() && !Items[j]->FromNewLine; ++j) r = Pick(r, Value(j));
  return r;
}

}  // namespace

Integer TCustomRVFormattedData::FindDrawItemAtPoint(Integer X, Integer Y) {
  if (IsLineOrderReversed()) return FindDrawItemAtPointReversed(X, Y);
  if (DrawItems.Count() == 0) return -1;
  auto boxTop = [&](Integer i) { return BoxTop(DrawItems[i], DrawItems[i]->Top); };
  auto bottom = [&](Integer i) { return DrawItems[i]->Top + DrawItems[i]->Height; };
  auto top = [&](Integer i) { return DrawItems[i]->Top - DrawItems[i]->GetExtraSpaceAbove(); };
  Integer stop = 0;
  const Integer hit = DrawItemAt(
      DrawItems, X, Y, boxTop, bottom, [&](Integer i) { return top(i) <= Y; },
      [&](Integer i, Integer j) { return bottom(i) > top(j); },
      [&](Integer i) {
        return OverLine(DrawItems, i, boxTop, [](Integer a, Integer b) { return std::min(a, b); }) > Y;
      },
      stop);
  return hit >= 0 ? hit : FindFloatingDrawItemAt(stop, X, Y);
}

Integer TCustomRVFormattedData::FindDrawItemAtPointReversed(Integer X, Integer Y) {
  if (DrawItems.Count() == 0) return -1;
  // The lines rise with their numbers: a draw item is reached when it ends at or below the point.
  auto boxTop = [&](Integer i) { return BoxTop(DrawItems[i], GetTransformedDItemTop(i)); };
  auto bottom = [&](Integer i) { return GetTransformedDItemTop(i) + DrawItems[i]->Height; };
  Integer stop = 0;
  const Integer hit = DrawItemAt(
      DrawItems, X, Y, boxTop, bottom, [&](Integer i) { return bottom(i) >= Y; },
      [&](Integer i, Integer j) { return boxTop(i) < bottom(j); },
      [&](Integer i) {
        return OverLine(DrawItems, i, bottom, [](Integer a, Integer b) { return std::max(a, b); }) <= Y;
      },
      stop);
  return hit >= 0 ? hit : FindFloatingDrawItemAtReversed(stop, X, Y, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Floating boxes under a point

namespace {

// The floating draw item of Items whose box holds the point, searched from the line of From.
// Boxes are anchored at or above their tops: the search begins with the first line none of
// whose draw items lies above the point (Above) and walks back; no box anchored before a line
// that begins above the point reaches into it unless the line says so (FloatingAboveUsed).
template <typename TAbove, typename TInBox>
Integer FindFloatingBox(TRVDrawLines& Items, Integer From, TAbove Above, TInBox InBox) {
  const Integer n = Items.Count();
  if (n == 0 || From < 0) return -1;
  Integer start = n - 1;
  for (Integer i = std::min(From, n - 1); i < n;) {
    bool noneAbove = true;
    Integer j = i;
    do {
      if (Above(j)) noneAbove = false;
      ++j;
    } while (j < n && !Items[j]->FromNewLine);
    if (noneAbove && Items[i]->FromNewLine) {
      start = i;
      break;
    }
    i = j;
  }
  bool passedAbove = false;
  for (Integer k = start; k >= 0; --k) {
    const TRVDrawLineInfo* d = Items[k];
    if (dynamic_cast<const TRVFloatingDrawLineInfo*>(d) && InBox(k)) return k;
    if (Above(k) && !d->FloatingAboveUsed) passedAbove = true;
    if (d->FromNewLine && passedAbove) break;
  }
  return -1;
}

}  // namespace

Integer TCustomRVFormattedData::FindFloatingDrawItemAt(Integer FromDrawItemNo, Integer X, Integer Y) {
  return FindFloatingBox(
      DrawItems, FromDrawItemNo, [&](Integer i) { return DrawItems[i]->Top < Y; },
      [&](Integer i) {
        const auto* box = static_cast<const TRVFloatingDrawLineInfo*>(DrawItems[i]);
        return InFloatBox(X, Y, box->FloatLeft, box->FloatTop, box->FloatWidth, box->FloatHeight);
      });
}

Integer TCustomRVFormattedData::FindFloatingDrawItemAtReversed(Integer FromDrawItemNo, Integer X, Integer Y,
                                                               const TRVIntegerList* TransformedTops) {
  auto drawnTop = [&](Integer i) {
    return TransformedTops && i < TransformedTops->Count() ? TransformedTops->Get(i) : GetTransformedDItemTop(i);
  };
  // Here a draw item lies above the point when the point is below its drawn bottom.
  return FindFloatingBox(
      DrawItems, FromDrawItemNo, [&](Integer i) { return Y > drawnTop(i) + DrawItems[i]->Height; },
      [&](Integer i) {
        const TRVDrawLineInfo* d = DrawItems[i];
        return InFloatBox(X, Y, d->GetObjectLeft(), GetTransformedDItemObjectTop(i), d->GetObjectWidth(),
                          d->GetObjectHeight());
      });
}

// ---------------------------------------------------------------------------------------------
// Leaving the control

void TCustomRVFormattedData::MouseLeave() {
  TCustomRVData* root = GetAbsoluteRootData();
  if (!root || !root->GetFlags().Contains(rvflUseJumps)) return;
  if (PointerState().LastDIMovedAbove >= 0 && !PointerState().CaptureMouseItem) {
    if (PointerState().LastDIMovedAbove < DrawItems.Count()) GetItem(DrawItems[PointerState().LastDIMovedAbove]->ItemNo)->MouseLeave();
    EditPointerState().LastDIMovedAbove = -1;
  }
  const Integer first = PointerState().LastJumpDIMovedAboveFirst, last = PointerState().LastJumpDIMovedAboveLast;
  ClearJumps(true);
  for (Integer i = std::max(first, 0); first >= 0 && i <= last && i < DrawItems.Count(); ++i)
    InvalidateDrawItem(i, 5, false);
}

void TCustomRVFormattedData::FreeBackgroundThumbnail() {
  if (TRVBackground* background = GetBackground()) background->FreeThumbnail();
}
