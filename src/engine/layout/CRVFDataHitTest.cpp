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
#include "RVGrIn.h"
#include "RVStyle.h"
#include "RVUni.h"

namespace {

constexpr Integer kListMarkerStyle = -11;

Integer BoxTop(const TRVDrawLineInfo* D, Integer Top) { return std::min(Top - D->GetExtraSpaceAbove(), Top); }

// The line under document point Y: its first and last draw items. The line whose top (the
// space above it included) lies at or above Y; a point above the document gives the first line.
void LineUnderPoint(TCustomRVFormattedData& Data, Integer Y, Integer& First, Integer& Last) {
  TRVDrawLines& items = Data.DrawItems;
  const Integer n = items.Count();
  auto top = [&](Integer i) { return items[i]->Top - items[i]->GetExtraSpaceAbove(); };
  Integer found = 0;
  if (Y >= items[0]->Top + items[0]->Height && n > 1) {
    Integer low = 1, high = n - 1;
    while (high - low > 1) {
      const Integer mid = (low + high) / 2;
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

void TCustomRVFormattedData::GetDrawItemsOfLine(Integer DrawItemNo, Integer& FirstDrawItemNo,
                                                Integer& LastDrawItemNo) {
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

// The offset in text draw item No (of Data) nearest to X: the caret stops of its displayed text
// as the graphic interface gives them on Canvas (justification included), or, where it gives
// none, the widths of the text's prefixes.
Integer TextOffsetAt(TCustomRVFormattedData& Data, Integer No, Integer X, TCanvas* Canvas, bool Scaled,
                     TRVBiDiMode ParaBiDi) {
  TRVDrawLineInfo* d = Data.DrawItems[No];
  TCustomRVItemInfo* item = Data.GetItem(d->ItemNo);
  TRVStyle* style = Data.GetRVStyle();
  const Integer styleNo = Data.GetActualStyle(item);
  TFontInfo* font = style->TextStyles()->GetItem(styleNo);
  const TRVBiDiMode itemBiDi = font->BiDiMode() != rvbdUnspecified ? font->BiDiMode() : ParaBiDi;
  const bool rtl = itemBiDi == rvbdRightToLeft;
  const Integer len = d->TextLength;
  if (len <= 0) {
    // An empty text: after it only when it is wide enough to be pointed at.
    if (font->EmptyWidth() < 1) return 1;
    const Integer middle = d->Left + d->Width / 2;
    return (rtl ? X < middle : X > middle) ? 2 : 1;
  }
  TRVGraphicInterface* gi = style->GraphicInterface();
  const TRVUnicodeString text = Data.DrawItems.GetString(No, Data.Items());
  const bool symbol = font->Charset() == SYMBOL_CHARSET;
  const bool endsWrappedLine =
      No + 1 < Data.DrawItems.Count() && Data.DrawItems[No + 1]->FromNewLine && !Data.DrawItems[No + 1]->FromNewPara;
  TRVUnicodeString shown;
  RVGetDisplayText(text, font->StyleEx().Contains(rvfsAllCaps), endsWrappedLine, Data.AreSpecialCharactersShown(),
                   false, symbol, shown);
  const Integer count = std::min<Integer>(len, static_cast<Integer>(shown.size()));
  constexpr Integer kUnset = INT_MIN;
  // One entry more than the stops, for implementations that write past the last.
  std::vector<Integer> stops(static_cast<size_t>(count) + 2, kUnset);
  TRVStoreDocTransform transform;
  Data.PrepareTransform(Canvas, transform, 0, 0, rvtrbRoot, -1);
  try {
    style->ApplyStyle(Canvas, styleNo, ParaBiDi, Data.GetFlags().Contains(rvflCanUseCustomPPI),
                      Data.GetFlags().Contains(rvflCanUseCustomPPI), nullptr, false, Scaled, Data.UseVerticalFonts(),
                      nullptr, Data.GetPixelsPerInch());
    const Integer extra = RVToFormatCanvas(d->Width - d->GetSpaceAtLeft() - d->GetTextWidth(), Scaled);
    gi->GetCaretPositions(Canvas, shown.data(), count, d->GetSpaceCount(), extra, itemBiDi != rvbdUnspecified,
                          symbol, stops.data(), d->GetLeftNoExpandIndex(), d->GetRightNoExpandIndex());
    if (std::any_of(stops.begin(), stops.begin() + count + 1, [](Integer v) { return v == kUnset; })) {
      const Integer total = gi->TextSize(Canvas, shown.data(), count, itemBiDi != rvbdUnspecified, symbol).cx;
      for (Integer k = 0; k <= count; ++k) {
        const Integer prefix = k == 0 ? 0 : gi->TextSize(Canvas, shown.data(), k, itemBiDi != rvbdUnspecified, symbol).cx;
        stops[k] = rtl ? total - prefix : prefix;
      }
    }
  } catch (...) {
    Data.RestoreTransform(Canvas, transform);
    throw;
  }
  Data.RestoreTransform(Canvas, transform);
  const Integer base = d->Left + d->GetSpaceAtLeft();
  Integer best = 0;
  Int64 bestDistance = -1;
  for (Integer k = 0; k <= count; ++k) {
    const Int64 pos = static_cast<Int64>(base) + RVFromFormatCanvas(stops[k], Scaled);
    const Int64 distance = pos > X ? pos - X : X - pos;
    if (bestDistance < 0 || distance < bestDistance || (distance == bestDistance && (rtl ? pos > X : pos < X))) {
      best = k;
      bestDistance = distance;
    }
  }
  // A caret inside a character (a surrogate pair, a cluster) goes to its end.
  if (best >= 1) {
    const Integer next = TCustomRVData::GetNextCharOffs(text, best);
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
  const bool scaled = canvas != GetCanvas();
  const bool reversed = IsLineOrderReversed();
  Integer first, last;
  if (reversed)
    LineUnderPointReversed(*this, Y, first, last);
  else
    LineUnderPoint(*this, Y, first, last);
  if (!IgnoreFloating) {
    const Integer box = reversed ? FindFloatingDrawItemAtReversed(first, X, Y, nullptr)
                                 : FindFloatingDrawItemAt(first, X, Y);
    if (box >= 0) {
      No = box;
      Offs = 1;
      return;
    }
  }
  const TRVBiDiMode paraBiDi = GetParaBiDiMode(GetDisplayedItemParaNo(DrawItems[first]->ItemNo));
  const bool rtl = paraBiDi == rvbdRightToLeft;
  // Lines with a direction may stand in another order than their draw items: the neighbours
  // of a draw item are those beside it on the screen.
  std::vector<Integer> visual;
  std::vector<Integer> rank;
  if (!FStrict) {
    for (Integer i = first; i <= last; ++i) visual.push_back(i);
    if (paraBiDi != rvbdUnspecified)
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
      const size_t k = static_cast<size_t>(rank[static_cast<size_t>(i - first)]);
      const bool rightmost = k + 1 == visual.size();
      isHit = (X >= d->Left && (rightmost || X < DrawItems[visual[k + 1]]->Left)) || (k == 0 && X < d->Left);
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
    Offs = TextOffsetAt(*this, hit, X, canvas, scaled, paraBiDi);
  }
  if (!FStrict && item->StyleNo == kListMarkerStyle && hit + 1 < n) {
    No = hit + 1;
    Offs = GetOffsBeforeDrawItem(No);
  }
}

// ---------------------------------------------------------------------------------------------
// The draw item under the mouse

Integer TCustomRVFormattedData::FindDrawItemAtPoint(Integer X, Integer Y) {
  if (IsLineOrderReversed()) return FindDrawItemAtPointReversed(X, Y);
  const Integer n = DrawItems.Count();
  if (n == 0) return -1;
  auto contains = [&](Integer i) {
    const TRVDrawLineInfo* d = DrawItems[i];
    return X >= d->Left && X < d->Left + d->Width && Y >= BoxTop(d, d->Top) && Y < d->Top + d->Height;
  };
  auto top = [&](Integer i) { return DrawItems[i]->Top - DrawItems[i]->GetExtraSpaceAbove(); };
  if (contains(0)) return 0;
  if (n == 1) return FindFloatingDrawItemAt(0, X, Y);
  // The last draw item that begins at or above the point, then back to where the line that
  // holds it may begin.
  Integer low = 1, high = n - 1, found = 0;
  while (low <= high) {
    const Integer mid = low + (high - low) / 2;
    if (top(mid) <= Y) {
      found = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  const Integer ref = top(found);
  Integer i = found;
  while (i > 0 && DrawItems[i - 1]->Top + DrawItems[i - 1]->Height > ref) --i;
  const Integer start = i;
  for (; i < n; ++i) {
    if (i > start && DrawItems[i]->FromNewLine) {
      // A line that begins wholly below the point ends the search.
      Integer lineTop = INT_MAX;
      for (Integer j = i; j < n && (j == i || !DrawItems[j]->FromNewLine); ++j)
        lineTop = std::min(lineTop, BoxTop(DrawItems[j], DrawItems[j]->Top));
      if (lineTop > Y) break;
    }
    if (contains(i)) return i;
  }
  return FindFloatingDrawItemAt(std::min(i, n - 1), X, Y);
}

Integer TCustomRVFormattedData::FindDrawItemAtPointReversed(Integer X, Integer Y) {
  const Integer n = DrawItems.Count();
  if (n == 0) return -1;
  auto drawnTop = [&](Integer i) { return GetTransformedDItemTop(i); };
  auto bottom = [&](Integer i) { return drawnTop(i) + DrawItems[i]->Height; };
  auto contains = [&](Integer i) {
    const TRVDrawLineInfo* d = DrawItems[i];
    return X >= d->Left && X < d->Left + d->Width && Y >= BoxTop(d, drawnTop(i)) && Y < bottom(i);
  };
  if (contains(0)) return 0;
  if (n == 1) return FindFloatingDrawItemAtReversed(0, X, Y, nullptr);
  // The last draw item that ends at or below the point (lines rise with their numbers).
  Integer low = 1, high = n - 1, found = 0;
  while (low <= high) {
    const Integer mid = low + (high - low) / 2;
    if (bottom(mid) >= Y) {
      found = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  const Integer ref = bottom(found);
  Integer i = found;
  while (i > 0 && BoxTop(DrawItems[i - 1], drawnTop(i - 1)) < ref) --i;
  const Integer start = i;
  for (; i < n; ++i) {
    if (i > start && DrawItems[i]->FromNewLine) {
      Integer lineBottom = INT_MIN;
      for (Integer j = i; j < n && (j == i || !DrawItems[j]->FromNewLine); ++j) lineBottom = std::max(lineBottom, bottom(j));
      if (lineBottom <= Y) break;
    }
    if (contains(i)) return i;
  }
  return FindFloatingDrawItemAtReversed(std::min(i, n - 1), X, Y, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Floating boxes under a point

Integer TCustomRVFormattedData::FindFloatingDrawItemAt(Integer FromDrawItemNo, Integer X, Integer Y) {
  const Integer n = DrawItems.Count();
  if (n == 0 || FromDrawItemNo < 0) return -1;
  // Boxes are anchored at or above their tops: the search begins with the first line that
  // lies wholly at or below the point.
  Integer from = n - 1;
  for (Integer i = std::min(FromDrawItemNo, n - 1); i < n;) {
    bool below = true;
    Integer j = i;
    do {
      if (DrawItems[j]->Top < Y) below = false;
      ++j;
    } while (j < n && !DrawItems[j]->FromNewLine);
    if (below && DrawItems[i]->FromNewLine) {
      from = i;
      break;
    }
    i = j;
  }
  bool passedAbove = false;
  for (Integer k = from; k >= 0; --k) {
    const TRVDrawLineInfo* d = DrawItems[k];
    if (auto* box = dynamic_cast<const TRVFloatingDrawLineInfo*>(d))
      if (InFloatBox(X, Y, box->FloatLeft, box->FloatTop, box->FloatWidth, box->FloatHeight)) return k;
    // No box anchored before a line that began above the point reaches into it unless the line
    // says so.
    if (d->Top < Y && !d->FloatingAboveUsed) passedAbove = true;
    if (d->FromNewLine && passedAbove) break;
  }
  return -1;
}

Integer TCustomRVFormattedData::FindFloatingDrawItemAtReversed(Integer FromDrawItemNo, Integer X, Integer Y,
                                                               const TRVIntegerList* TransformedTops) {
  const Integer n = DrawItems.Count();
  if (n == 0 || FromDrawItemNo < 0) return -1;
  auto drawnTop = [&](Integer i) {
    return TransformedTops && i < TransformedTops->Count() ? TransformedTops->Get(i) : GetTransformedDItemTop(i);
  };
  // A draw item lies above the point when the point is below its bottom.
  auto above = [&](Integer i) { return Y > drawnTop(i) + DrawItems[i]->Height; };
  Integer from = n - 1;
  for (Integer i = std::min(FromDrawItemNo, n - 1); i < n;) {
    bool notAbove = true;
    Integer j = i;
    do {
      if (above(j)) notAbove = false;
      ++j;
    } while (j < n && !DrawItems[j]->FromNewLine);
    if (notAbove && DrawItems[i]->FromNewLine) {
      from = i;
      break;
    }
    i = j;
  }
  bool passedAbove = false;
  for (Integer k = from; k >= 0; --k) {
    const TRVDrawLineInfo* d = DrawItems[k];
    if (dynamic_cast<const TRVFloatingDrawLineInfo*>(d) &&
        InFloatBox(X, Y, d->GetObjectLeft(), GetTransformedDItemObjectTop(k), d->GetObjectWidth(),
                   d->GetObjectHeight()))
      return k;
    if (above(k) && !d->FloatingAboveUsed) passedAbove = true;
    if (d->FromNewLine && passedAbove) break;
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Leaving the control

void TCustomRVFormattedData::MouseLeave() {
  TCustomRVData* root = GetAbsoluteRootData();
  if (!root || !root->GetFlags().Contains(rvflUseJumps)) return;
  if (LastDIMovedAbove >= 0 && !FCaptureMouseItem) {
    if (LastDIMovedAbove < DrawItems.Count()) GetItem(DrawItems[LastDIMovedAbove]->ItemNo)->MouseLeave();
    LastDIMovedAbove = -1;
  }
  const Integer first = LastJumpDIMovedAboveFirst, last = LastJumpDIMovedAboveLast;
  ClearJumps(true);
  for (Integer i = std::max(first, 0); first >= 0 && i <= last && i < DrawItems.Count(); ++i)
    InvalidateDrawItem(i, 5, false);
}

void TCustomRVFormattedData::InvalidateDrawItem(Integer, Integer, bool) {}

void TCustomRVFormattedData::FreeBackgroundThumbnail() {
  if (TRVBackground* background = GetBackground()) background->FreeThumbnail();
}
