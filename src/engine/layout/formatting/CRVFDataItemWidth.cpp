// Draw items whose width depends on the page they are printed on (page numbers, page counts):
// the width changes in place and the line is repaired as formatting would have laid it out, so
// that a page needs no new formatting pass.
#include <algorithm>
#include <vector>

#include "CRVFData.h"
#include "RVFormatUtils.h"
#include "RVItem.h"
#include "RVStyle.h"
#include "RVTabItem.h"

using namespace rvformat;

namespace {

// How much a tab of Width pixels takes of a change Amount of the text it positions: all of a
// narrowing change up to its own width, all of a widening one.
Integer TabTakes(Integer Amount, Integer Width) { return Amount > 0 ? std::min(Amount, std::max(Width, 0)) : Amount; }

}  // namespace

void TCustomRVFormattedData::ChangeDItemWidth(Integer DItemNo, Integer NewWidth) {
  if (DItemNo < 0 || DItemNo >= DrawItems.Count()) return;
  TRVDrawLineInfo* changed = DrawItems[DItemNo];
  const Integer D = NewWidth - changed->Width;
  if (D == 0) return;

  // The line in visual order.
  Integer first = DItemNo;
  while (first > 0 && !DrawItems[first]->FromNewLine) --first;
  Integer end = DItemNo + 1;
  while (end < DrawItems.Count() && !DrawItems[end]->FromNewLine) ++end;
  std::vector<TRVDrawLineInfo*> line;
  for (Integer i = first; i < end; ++i) line.push_back(DrawItems[i]);
  std::stable_sort(line.begin(), line.end(),
                   [](const TRVDrawLineInfo* a, const TRVDrawLineInfo* b) { return a->Left < b->Left; });
  const Integer n = static_cast<Integer>(line.size());
  const Integer pos = static_cast<Integer>(std::find(line.begin(), line.end(), changed) - line.begin());
  auto tabOf = [&](Integer k) -> TRVTabItemInfo* {
    const Integer itemNo = line[k]->ItemNo;
    if (itemNo < 0 || itemNo >= ItemCount() || GetItem(itemNo)->StyleNo != kTabStyle) return nullptr;
    return static_cast<TRVTabItemInfo*>(GetItem(itemNo));
  };
  Integer tabBefore = -1, tabAfter = -1;
  for (Integer k = pos - 1; k >= 0 && tabBefore < 0; --k)
    if (tabOf(k)) tabBefore = k;
  for (Integer k = pos + 1; k < n && tabAfter < 0; ++k)
    if (tabOf(k)) tabAfter = k;

  // The alignment the line has.
  const Integer paraNo = GetDisplayedItemParaNo(changed->ItemNo);
  TParaInfo* para = Para(this, paraNo);
  const bool rtl = GetParaBiDiMode(paraNo) == rvbdRightToLeft;
  TRVAlignment align = para->Alignment();
  if (align == rvaJustify || align == rvaDistribute) {
    if (end >= DrawItems.Count() || DrawItems[end]->FromNewPara) {
      switch (para->LastLineAlignment()) {
        case rvllaDefault: align = rtl ? rvaRight : rvaLeft; break;
        case rvllaLeft: align = rvaLeft; break;
        case rvllaRight: align = rvaRight; break;
        case rvllaCenter: align = rvaCenter; break;
        case rvllaJustify: break;
      }
    }
    if ((align == rvaJustify || align == rvaDistribute) &&
        std::none_of(line.begin(), line.end(), [](const TRVDrawLineInfo* d) { return d->GetSpaceCount() != 0; }))
      align = rtl ? rvaRight : rvaLeft;
  }

  // The change of width of each draw item, and what the line as a whole still changes by.
  std::vector<Integer> grow(static_cast<size_t>(n), 0);
  grow[pos] = D;
  Integer rest = D;
  auto take = [&](Integer k, Integer Amount) {
    grow[k] -= Amount;
    rest -= Amount;
  };
  if (align == rvaJustify || align == rvaDistribute) {
    // The stretch the line received gives the change back in proportion.
    Int64 stretch = 0;
    for (const TRVDrawLineInfo* d : line)
      if (d->GetSpaceCount() != 0) stretch += std::max(0, d->Width - d->GetTextWidth());
    Int64 left = stretch > 0 ? (rest > 0 ? std::min<Int64>(rest, stretch) : rest) : 0;
    for (Integer k = 0; k < n && stretch > 0; ++k) {
      if (line[k]->GetSpaceCount() == 0) continue;
      const Int64 own = std::max(0, line[k]->Width - line[k]->GetTextWidth());
      const Int64 share = left * own / stretch;
      stretch -= own;
      left -= share;
      take(k, static_cast<Integer>(share));
    }
    Integer x = line[0]->Left;
    for (Integer k = 0; k < n; ++k) {
      line[k]->Left = x;
      line[k]->Width += grow[k];
      x += line[k]->Width;
    }
    if (rtl && rest != 0)
      for (TRVDrawLineInfo* d : line) d->Left -= rest;
    return;
  }

  // A tab before the draw item absorbs the change first (a right tab all of it, a centre tab
  // half), the next tab what remains; the alignment moves the line by the rest.
  if (tabBefore >= 0) {
    const Integer W = line[tabBefore]->Width;
    const TRVTabAlign a = tabOf(tabBefore)->Align;
    if (a == rvtaRight) {
      take(tabBefore, TabTakes(rest, W));
    } else if (a == rvtaCenter) {
      Integer half = TabTakes(rest / 2, W);
      if (tabAfter >= 0 && half > 0) half = std::min(half, line[tabAfter]->Width);
      take(tabBefore, half);
    }
  }
  if (tabAfter >= 0) take(tabAfter, TabTakes(rest, line[tabAfter]->Width));
  const Integer shift = align == rvaRight ? rest : align == rvaCenter ? rest / 2 : 0;
  Integer before = 0;
  for (Integer k = 0; k < n; ++k) {
    line[k]->Left += before - shift;
    before += grow[k];
    line[k]->Width += grow[k];
  }
}

void TCustomRVFormattedData::AdjustItemsPrintingWidth(Integer FirstDrawItemNo, Integer LastDrawItemNo,
                                                      Integer FirstItemPart, Integer PageNo, Integer PageCount,
                                                      const TRVScreenAndDevice* PSaD) {
  FirstDrawItemNo = std::max(FirstDrawItemNo, 0);
  LastDrawItemNo = std::min(LastDrawItemNo, DrawItems.Count() - 1);
  TRVStyle* style = GetRVStyle();
  TCanvas* canvas = GetFormatCanvas();
  for (Integer i = FirstDrawItemNo; i <= LastDrawItemNo; ++i) {
    TRVDrawLineInfo* d = DrawItems[i];
    if (d->ItemNo < 0 || d->ItemNo >= ItemCount()) continue;
    TCustomRVItemInfo* item = GetItem(d->ItemNo);
    if (item->StyleNo >= 0) continue;
    if (item->GetBoolValueEx(rvbpHasPrintingWidth, style))
      ChangeDItemWidth(i, item->GetFinalPrintingWidth(canvas, d, this, PageNo, PageCount, PSaD));
    Integer part = i == FirstDrawItemNo ? FirstItemPart : -1;
    // The page ends inside an object split over pages: on its first part.
    if (i == LastDrawItemNo && i != FirstDrawItemNo && GetDrawItemPart(i, 0)) part = 0;
    item->AdjustSubitemsDIWidth(PageNo, PageCount, GetDrawItemPart(i, part), d, PSaD);
  }
}

void TCustomRVFormattedData::AdjustAllItemsPrintingWidth(Integer PageNo, Integer PageCount,
                                                         const TRVScreenAndDevice* PSaD) {
  AdjustItemsPrintingWidth(0, DrawItems.Count() - 1, -1, PageNo, PageCount, PSaD);
}
