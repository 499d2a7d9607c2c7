// The minimum widths that formatting asks: the widest unbreakable content of the document (it
// never gets narrower than that) and what a line needs beside floating boxes.
#include <algorithm>

#include "CRVFData.h"
#include "RVFormattingState.h"
#include "RVFontCache.h"
#include "RVFormatUtils.h"
#include "RVFuncs.h"
#include "RVItem.h"
#include "RVMarker.h"
#include "RVStyle.h"
#include "RVUni.h"

using namespace rvformat;

namespace {

Integer DevX(TRVStyle* Style, TRVStyleLength V, const TRVScreenAndDevice* sad, Integer PPI) {
  return Style->GetAsDevicePixelsX(V, sad, PPI, 0);
}

// The last item of the line section that begins at Start.
Integer LineSectionEnd(TCustomRVFormattedData* Data, Integer Start) {
  Integer end = Start;
  while (end + 1 < Data->ItemCount() && !Data->IsDisplayedFromNewLine(end + 1)) ++end;
  return end;
}

// Wrapping needs both the document's word wrap and the paragraph's consent. The option belongs to
// the paragraph, so its items give the same answer and callers may pass whichever one they have.
bool ParaWraps(TCustomRVFormattedData* Data, Integer ItemNo) {
  return Data->GetWordWrap() && !Para(Data, Data->GetDisplayedItemParaNo(ItemNo))->Options().Contains(rvpaoNoWrap);
}

}  // namespace

// Takes the maximum over the line sections from the one holding FirstItemNo to the end of the
// document. A FirstItemNo inside a section still has that whole section measured, a negative one
// counts as 0, and one past the last item gives 0.
Integer TCustomRVFormattedData::CalculateMinDocWidthPlus(Integer FirstItemNo, const TRVScreenAndDevice* sad,
                                                         TCanvas* Canvas) {
  // Equal resolutions need no scaling to the device.
  if (sad && sad->ppixScreen == sad->ppixDevice && sad->ppiyScreen == sad->ppiyDevice) sad = nullptr;
  Integer result = 0;
  Integer firstPara = -1;
  Integer i = std::max(FirstItemNo, 0);
  while (i < ItemCount()) {
    const Integer start = GetDisplayedLineStartItemNo(i);
    result = std::max(result, CalculateParaSectionMinWidth(start, firstPara, sad, Canvas));
    // Continuing from the larger of start and i makes each step move forward, even when the
    // section began before i. With a section of items 3 to 7 and i = 5, the next i is 8.
    i = LineSectionEnd(this, std::max(start, i)) + 1;
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// The memo of the widest content

void TRVMinDocWidthMemo::ItemsFormatted(Integer First, Integer Last, Integer ItemsInserted) {
  // A memo that is not valid needs no bookkeeping, because CalculateMinDocWidthMemo measures
  // everything for it anyway.
  if (!Valid) return;
  ItemCount += ItemsInserted;
  // The range before the change, numbered as then: the items after it moved by ItemsInserted.
  const Integer oldLast = Last - ItemsInserted;
  // A range that lost all its items leaves a joint: the items on both sides of it.
  const Integer a = Last < First ? First - 1 : First, b = Last < First ? First : Last;
  // Translates an old item number into the new numbering. With First = 4, Last = 7 and two items
  // inserted, oldLast is 5: item 3 stays 3, item 9 becomes 11, and 4 or 5 give Inside, since what
  // they named was replaced.
  auto follow = [&](Integer ItemNo, Integer Inside) {
    return ItemNo < First ? ItemNo : ItemNo > oldLast ? ItemNo + ItemsInserted : Inside;
  };
  // Dirty ranges from several changes merge into one that covers them all, along with whatever
  // lies between. After deleting items 4 and 5 (First = 4, Last = 3, ItemsInserted = -2), the
  // range is the joint 3 to 4. At either end of the document the joint can name an item that does
  // not exist; CalculateMinDocWidthMemo clamps it before use.
  if (DirtyFirst <= DirtyLast) {
    DirtyFirst = std::min(follow(DirtyFirst, First), a);
    DirtyLast = std::max(follow(DirtyLast, Last), b);
  } else {
    DirtyFirst = a;
    DirtyLast = b;
  }
  // The witness is the first item of a section that had the remembered width. If it was itself
  // formatted again, it proves nothing any more and becomes -1; if it stands after the range, it
  // only moves with the numbering.
  if (Witness >= First && Witness <= oldLast)
    Witness = -1;
  else if (Witness > oldLast)
    Witness += ItemsInserted;
}

// Gives the same kind of maximum as CalculateMinDocWidthPlus without device scaling, but
// remeasures only the paragraphs touched since the last call when it can. The memo depends on
// ItemsFormatted being told of each change: a change that keeps the item count and is not reported
// would leave the old width in force.
Integer TCustomRVFormattedData::CalculateMinDocWidthMemo(TRVMinDocWidthMemo& Memo, TCanvas* Canvas) {
  // The canvas is settled first because the memo is compared with it below; widths measured on
  // another canvas do not count.
  if (!Canvas) Canvas = GetFormatCanvas();
  const Integer n = ItemCount();
  // The widest line section among those that the items From .. To touch, as
  // CalculateMinDocWidthPlus walks them, and the first item of the first one that wide.
  auto widest = [&](Integer From, Integer To, Integer& Witness) {
    Integer result = 0, firstPara = -1;
    Witness = -1;
    Integer i = std::max(From, 0);
    while (i <= To && i < n) {
      const Integer start = GetDisplayedLineStartItemNo(i);
      const Integer w = CalculateParaSectionMinWidth(start, firstPara, nullptr, Canvas);
      // The first section becomes the witness even at width 0, so a range with items yields one.
      // Later sections must be strictly wider, which keeps the earliest of equals.
      if (Witness < 0 || w > result) {
        result = std::max(result, w);
        Witness = start;
      }
      i = LineSectionEnd(this, std::max(start, i)) + 1;
    }
    return result;
  };
  auto measureAll = [&] {
    Memo.Canvas = Canvas;
    Memo.Valid = true;
    Memo.ItemCount = n;
    Memo.Width = widest(0, n - 1, Memo.Witness);
    // First above last is the empty range: nothing is waiting to be measured.
    Memo.DirtyFirst = 0;
    Memo.DirtyLast = -1;
    return Memo.Width;
  };
  // A differing item count shows that the memo missed a change. An empty document must also leave
  // here, because clamping to 0 .. n - 1 below needs at least one item.
  if (!Memo.Valid || Memo.Canvas != Canvas || Memo.ItemCount != n || n == 0) return measureAll();
  if (Memo.DirtyFirst > Memo.DirtyLast) return Memo.Width;
  // The widths of a paragraph's line sections depend on its first items (a list marker): the
  // whole paragraphs of what was formatted are measured.
  Integer a = std::clamp(Memo.DirtyFirst, 0, n - 1), b = std::clamp(Memo.DirtyLast, a, n - 1);
  // Runs after the clamping, since it needs numbers of existing items, and widens a and b in place
  // to whole paragraphs.
  ExpandToDisplayedPara(a, b, a, b);
  Integer witness = -1;
  const Integer w = widest(a, b, witness);
  // Sections outside the range were no wider than the old width, so a result that reaches it is
  // the maximum of the document. With an old width of 300, a measured 320 settles the matter; a
  // measured 250 does not, and the witness must be asked.
  if (w >= Memo.Width && witness >= 0) {
    Memo.Width = w;
    Memo.Witness = witness;
  } else {
    // Nothing measured reaches the old width: it stands while the witness, formatted before the
    // range, still has it.
    const Integer old = Memo.Witness;
    Integer firstPara = -1;
    // The witness fails if it is gone, lies in the range just measured as narrower, no longer
    // begins its line section, or measures differently now. Any other section might then be the
    // widest, and only a full pass can tell. Otherwise the check costs a single section.
    if (old < 0 || old >= n || (old >= a && old <= b) || GetDisplayedLineStartItemNo(old) != old ||
        CalculateParaSectionMinWidth(old, firstPara, nullptr, Canvas) != Memo.Width)
      return measureAll();
  }
  Memo.DirtyFirst = 0;
  Memo.DirtyLast = -1;
  return Memo.Width;
}

// StartItemNo may be any item of the section. A wrapping section needs its indents and its widest
// item, one that does not wrap needs its indents and all its items side by side. With indents of
// 40 and items of 50 and 70, that is 110 against 160.
Integer TCustomRVFormattedData::CalculateParaSectionMinWidth(Integer StartItemNo, Integer& FirstParaItemNo,
                                                             const TRVScreenAndDevice* sad, TCanvas* Canvas) {
  if (!Canvas) Canvas = GetFormatCanvas();
  const Integer start = GetDisplayedLineStartItemNo(StartItemNo);
  const Integer end = LineSectionEnd(this, start);
  if (IsDisplayedParaStart(start)) FirstParaItemNo = start;
  if (ParaWraps(this, start)) return CalculateMinItemsWidthPlusWrap(start, end, FirstParaItemNo, sad, Canvas);
  // Here a negative first-line indent does count, because the section is a single line. Markers
  // are left out of the second term since the first already includes them.
  return CalculateEmptyParaSectionWidth(start, FirstParaItemNo, sad, Canvas, true) +
         CalculateMinItemsWidthNoWrap(start, end, sad, Canvas, false, true);
}

// The width a line section takes before any content: indents, and the list marker on the
// paragraph's first section. EventNegativeFirstIndent lets a negative first indent reduce it. With
// indents of 30 left, 10 right and -20 first, the result is 20 with the flag and 40 without, which
// suits wrapped lines that do not have the first indent.
Integer TCustomRVFormattedData::CalculateEmptyParaSectionWidth(Integer ItemNo, Integer& FirstParaItemNo,
                                                               const TRVScreenAndDevice* sad, TCanvas* Canvas,
                                                               bool EventNegativeFirstIndent) {
  if (IsLineSectionNotDisplayed(GetDisplayedLineStartItemNo(ItemNo))) return 0;
  TRVStyle* style = GetRVStyle();
  const Integer ppi = GetPixelsPerInch();
  const Integer paraNo = GetDisplayedItemParaNo(ItemNo);
  TParaInfo* para = Para(this, paraNo);
  const Integer start = GetDisplayedParaStartItemNo(ItemNo);
  TRVListLevel* level = nullptr;
  TCustomRVItemInfo* marker = nullptr;
  if (start >= 0 && GetItem(start)->StyleNo == kListMarkerStyle) {
    marker = GetItem(start);
    level = static_cast<TRVMarkerItemInfo*>(marker)->GetLevelInfo(style);
  } else if (start >= 0 && start <= GetFirstDisplayedItemNo() && State.Contains(rvstFirstParaAborted)) {
    Integer listNo = -1, levelNo = -1;
    // In this state the first paragraph can have a list level without a marker item. List and
    // level numbers are checked against the style's lists; if either is out of range, level stays
    // null and the paragraph's own indents apply.
    if (GetAbortedFirstParaList(listNo, levelNo) && listNo >= 0 && listNo < style->ListStyles()->Count()) {
      TRVListInfo* list = style->ListStyles()->GetItem(listNo);
      if (levelNo >= 0 && levelNo < list->Levels()->Count()) level = list->Levels()->GetItem(levelNo);
    }
  }
  if (level) {
    Integer w = DevX(style, level->LeftIndent(), sad, ppi);
    const Integer first = DevX(style, level->FirstIndent(), sad, ppi);
    if (EventNegativeFirstIndent || first > 0) w += first;
    if (marker && GetDisplayedLineStartItemNo(ItemNo) == start) {
      const Integer m = marker->GetMinWidth(sad, Canvas, this);
      // The alignment decides how much of the marker extends past its position towards the text:
      // all of it, half, or nothing.
      switch (level->MarkerAlignment()) {
        case rvmaLeft: w += m; break;
        case rvmaCenter: w += m / 2; break;
        default: break;
      }
      // The marker must fit from its own indent as well. For a right-aligned marker 30 wide, with
      // a left indent of 24 and no first or marker indent, w rises from 24 to 30.
      w = std::max(w, DevX(style, level->MarkerIndent(), sad, ppi) + m);
    }
    // The level replaces the paragraph's indent on the marker's side only; the opposite side still
    // comes from the paragraph, and that is its left indent in right-to-left text.
    return w + DevX(style, GetParaBiDiMode(paraNo) == rvbdRightToLeft ? para->LeftIndent() : para->RightIndent(), sad,
                    ppi);
  }
  Integer w = DevX(style, para->LeftIndent(), sad, ppi) + DevX(style, para->RightIndent(), sad, ppi);
  const Integer first = DevX(style, para->FirstIndent(), sad, ppi);
  if (!GetItem(ItemNo)->GetBoolValue(rvbpFullWidth) && (first > 0 || EventNegativeFirstIndent)) w += first;
  return w;
}

// A wrapped line can be broken down to one item, so the items are compared and not added. The
// range may begin in the middle of a line section; the indents are then those of the section
// around it.
Integer TCustomRVFormattedData::CalculateMinItemsWidthPlusWrap(Integer StartItemNo, Integer EndItemNo,
                                                               Integer& FirstParaItemNo, const TRVScreenAndDevice* sad,
                                                               TCanvas* Canvas) {
  if (EndItemNo < StartItemNo) return 0;
  Integer result = 0, indents = 0;
  bool haveIndents = false;
  for (Integer i = StartItemNo; i <= EndItemNo; ++i) {
    if (!haveIndents || IsDisplayedFromNewLine(i)) {
      if (IsDisplayedParaStart(i)) FirstParaItemNo = i;
      // Indents are taken anew at each line start, because only the first section of a paragraph
      // includes the marker. A negative sum counts as 0, so that it cannot hide part of an item's
      // width.
      indents = std::max(0, CalculateEmptyParaSectionWidth(i, FirstParaItemNo, sad, Canvas, false));
      haveIndents = true;
    }
    const Integer w = GetItem(i)->StyleNo == kListMarkerStyle ? 0
                                                               : CalculateMinItemWidthWrap(i, sad, Canvas, false, true);
    result = std::max(result, w + indents);
  }
  return result;
}

Integer TCustomRVFormattedData::CalculateMinItemWidthWrap(Integer ItemNo, const TRVScreenAndDevice* sad,
                                                          TCanvas* Canvas, bool IgnoreFloating, bool IgnoreMarkers) {
  if (IsItemNotDisplayed(ItemNo)) return 0;
  TCustomRVItemInfo* item = GetItem(ItemNo);
  if (IgnoreFloating && item->GetBoolValue(rvbpFloating)) return 0;
  TRVStyle* style = GetRVStyle();
  Integer w;
  if (item->StyleNo >= 0 && GetItemTextW(ItemNo).empty()) {
    // A text style can give empty text a width of its own; without a positive one, the item's own
    // minimum is used.
    const TRVStyleLength empty = style->TextStyles()->GetItem(GetActualStyle(item))->EmptyWidth();
    w = empty > 0 ? DevX(style, empty, sad, GetPixelsPerInch()) : item->GetMinWidth(sad, Canvas, this);
  } else {
    w = item->GetMinWidth(sad, Canvas, this);
  }
  // An item that directly follows a list marker on the same line cannot be parted from it, so
  // callers that do not count the marker elsewhere get both widths together.
  if (!IgnoreMarkers && item->SameAsPrev()) {
    const Integer prev = GetPrevDisplayedItemNo(ItemNo);
    if (prev >= 0 && GetItem(prev)->StyleNo == kListMarkerStyle) w += GetItem(prev)->GetMinWidth(sad, Canvas, this);
  }
  return w;
}

// Adds up the items as one unbroken line, with X as the running width. Tabs move X to their stop,
// and floating items are compared with the line at the end instead of lengthening it.
Integer TCustomRVFormattedData::CalculateMinItemsWidthNoWrap(Integer StartItemNo, Integer EndItemNo,
                                                             const TRVScreenAndDevice* sad, TCanvas* Canvas,
                                                             bool IgnoreFloating, bool IgnoreMarkers) {
  TRVStyle* style = GetRVStyle();
  TRVGraphicInterface* gi = style->GraphicInterface();
  const Integer ppi = GetPixelsPerInch();
  const bool shared = ShareItems();
  const bool scaled = Canvas && Canvas != GetCanvas();
  TRVScreenAndDevice screen;
  // Tab stops need a resolution record even when no device is given. Making the device resolution
  // equal to the screen's keeps their positions unscaled.
  if (!sad) {
    FillScreenAndDevice(screen);
    screen.ppixDevice = screen.ppiyDevice = screen.ppixScreen;
  }
  const TRVScreenAndDevice& tabSaD = sad ? *sad : screen;
  Integer X = 0, widestFloat = 0;
  bool tabsStarted = false;
  // The items are asked for their paragraph in order: a line of many runs costs its length.
  TRVDisplayedParaWalks walks;
  Integer base = 0;
  // The last right or centre tab: where it ends, its width and its alignment.
  Integer tabEnd = 0, tabWidth = 0;
  TRVTabAlign tabAlign = rvtaLeft;
  // Text after a right or centre tab first fills the tab's own gap, so that part must not be
  // counted twice. For a tab 60 wide that ends at 100 with 40 of text after it, X is 140; a right
  // tab pulls back 40 to 100, a centre tab 20 to 120. With 80 of text, a right tab gives back only
  // its 60, leaving 120.
  auto settleTab = [&] {
    if (tabAlign == rvtaLeft) return;
    const Integer after = X - tabEnd;
    const Integer pull = std::min(tabAlign == rvtaRight ? after : after / 2, tabWidth);
    if (pull > 0) X -= pull;
    tabAlign = rvtaLeft;
  };
  for (Integer i = StartItemNo; i <= EndItemNo && i < ItemCount(); ++i) {
    TCustomRVItemInfo* item = GetItem(i);
    if (IsItemNotDisplayed(i)) {
      // Measuring has this side effect: an item that is not displayed loses its draw item number,
      // unless the items are shared.
      if (!shared) item->DrawItemNo = -1;
      continue;
    }
    if (IgnoreMarkers && item->StyleNo == kListMarkerStyle) continue;
    if (item->StyleNo == kTabStyle) {
      if (!tabsStarted) {
        Integer left = 0, right = 0, first = 0;
        GetLineIndents(StartItemNo, true, tabSaD, left, right, first);
        // Tab stops are measured with the left margin and indents included, while X starts at 0 at
        // the first item. base converts between the two and is computed only once a tab is met.
        base = RVScreenToDeviceX(GetLeftMargin(), tabSaD) + left + first;
        tabsStarted = true;
      }
      // The previous tab must be settled before the next stop is sought, because the search starts
      // from X and an unsettled X could skip a stop.
      settleTab();
      Integer pos = 0;
      TRVUnicodeString leader;
      TRVTabAlign align = rvtaLeft;
      style->GetNextTab(GetDisplayedItemParaNo(i, &walks), base + X, tabSaD, pos, leader, align, GetBiDiMode(), 0, 0,
                        RVScreenToDeviceX(GetLeftMargin(), tabSaD));
      tabWidth = std::max(0, pos - base - X);
      X = pos - base;
      tabEnd = X;
      tabAlign = align;
      continue;
    }
    if (item->StyleNo < 0) {
      const Integer w = item->GetMinWidth(sad, Canvas, this);
      if (item->GetBoolValue(rvbpFloating)) {
        if (!IgnoreFloating) widestFloat = std::max(widestFloat, w);
      } else {
        X += w;
      }
      continue;
    }
    const Integer styleNo = GetActualStyle(item);
    TFontInfo* textStyle = style->TextStyles()->GetItem(styleNo);
    const TRVUnicodeString& text = GetItemTextW(i);
    if (text.empty()) {
      if (textStyle->EmptyWidth() > 0) X += DevX(style, textStyle->EmptyWidth(), sad, ppi);
      continue;
    }
    const TRVBiDiMode paraBiDi = GetParaBiDiMode(GetDisplayedItemParaNo(i, &walks));
    // The style must be on the canvas before TextSize, which measures with the canvas's current
    // font.
    style->ApplyStyle(Canvas, styleNo, paraBiDi, true, true, nullptr, false, scaled, UseVerticalFonts(), sad, ppi);
    TRVUnicodeString shown;
    // The displayed form is measured, not the stored text: capitals and visible special characters
    // change the width.
    RVGetDisplayText(text, textStyle->StyleEx().Contains(rvfsAllCaps), false, AreSpecialCharactersShown(), false,
                     textStyle->IsSymbolCharset(), shown);
    const Integer w = gi->TextSize(Canvas, shown.data(), static_cast<Integer>(shown.size()),
                                   paraBiDi != rvbdUnspecified ||
                                       textStyle->BiDiMode() != rvbdUnspecified,
                                   textStyle->IsSymbolCharset())
                          .cx;
    X += RVFromFormatCanvas(w, scaled);
  }
  // The last tab has no later tab to settle it.
  settleTab();
  return std::max(X, widestFloat);
}

// Floating items are ignored and markers counted, unlike in the document minimum. A wrapping line
// needs room only for its first item, one that does not wrap needs it for the whole section. Of
// the indents only the first-line one can be added, and a negative one reduces the result.
Integer TCustomRVFormattedData::CalculateMinLineWidth(Integer FirstItemNo, const TRVScreenAndDevice* sad,
                                                      TCanvas* Canvas) {
  Integer w;
  if (!ParaWraps(this, FirstItemNo)) {
    const Integer start = GetDisplayedLineStartItemNo(FirstItemNo);
    w = CalculateMinItemsWidthNoWrap(start, LineSectionEnd(this, start), sad, Canvas, true, false);
  } else {
    Integer itemNo = FirstItemNo;
    // Steps over a marker to the item beside it; CalculateMinItemWidthWrap adds the marker's width
    // back.
    if (GetItem(itemNo)->StyleNo == kListMarkerStyle && itemNo + 1 < ItemCount() &&
        !IsDisplayedFromNewLine(itemNo + 1))
      ++itemNo;
    w = CalculateMinItemWidthWrap(itemNo, sad, Canvas, true, false);
  }
  // A paragraph that starts with a marker is excluded because its indents come from the list
  // level.
  if (IsDisplayedParaStart(FirstItemNo) && !IsItemNotDisplayed(FirstItemNo) &&
      !GetItem(FirstItemNo)->GetBoolValue(rvbpFullWidth) && GetItem(FirstItemNo)->StyleNo != kListMarkerStyle) {
    TRVStyle* style = GetRVStyle();
    w += DevX(style, Para(this, GetDisplayedItemParaNo(FirstItemNo))->FirstIndent(), sad, GetPixelsPerInch());
  }
  return w;
}

// ---------------------------------------------------------------------------------------------
// What ranges and items need, for editing: before and after a change it decides whether the
// whole document must be formatted again.

Integer TCustomRVFormattedData::CalculateParaSectionsMinWidth(Integer StartItemNo, Integer EndItemNo,
                                                              const TRVScreenAndDevice* sad, TCanvas* Canvas,
                                                              Integer& FirstParaItemNo) {
  // Must come before the clamp, whose upper bound would be -1 in an empty document.
  if (ItemCount() == 0) return 0;
  StartItemNo = std::clamp(StartItemNo, 0, ItemCount() - 1);
  EndItemNo = std::min(EndItemNo, ItemCount() - 1);
  Integer result = 0;
  // Going back to the line start means that a section only partly in the range is measured whole,
  // at both ends of the range.
  Integer i = GetDisplayedLineStartItemNo(StartItemNo);
  while (i <= EndItemNo) {
    result = std::max(result, CalculateParaSectionMinWidth(i, FirstParaItemNo, sad, Canvas));
    i = LineSectionEnd(this, i) + 1;
  }
  return result;
}

Integer TCustomRVFormattedData::CalculateParaSectionsMinWidthDef(Integer StartItemNo, Integer EndItemNo) {
  Integer firstPara = -1;
  return CalculateParaSectionsMinWidth(StartItemNo, EndItemNo, nullptr, GetFormatCanvas(), firstPara);
}

Integer TCustomRVFormattedData::CalculateParaSectionMinWidthDef(Integer StartItemNo) {
  if (StartItemNo < 0 || StartItemNo >= ItemCount()) return 0;
  Integer firstPara = -1;
  return CalculateParaSectionMinWidth(StartItemNo, firstPara, nullptr, GetFormatCanvas());
}

Integer TCustomRVFormattedData::CalculateMinItemWidthPlusEx(Integer ItemNo) {
  return CalculateParaSectionMinWidthDef(ItemNo);
}

Integer TCustomRVFormattedData::CalculateMinItemsWidthPlusEx(Integer StartItemNo, Integer EndItemNo) {
  if (ItemCount() == 0) return 0;
  StartItemNo = std::max(StartItemNo, 0);
  EndItemNo = std::min(EndItemNo, ItemCount() - 1);
  if (EndItemNo < StartItemNo) return 0;
  TCanvas* canvas = GetFormatCanvas();
  Integer firstPara = -1;
  // The part of a line section inside the range: of a wrapping paragraph only its own items
  // count, of one that does not wrap the whole section does.
  auto sectionPart = [&](Integer First, Integer Last) {
    const Integer start = GetDisplayedLineStartItemNo(First);
    if (ParaWraps(this, start)) return CalculateMinItemsWidthPlusWrap(First, Last, firstPara, nullptr, canvas);
    return CalculateParaSectionMinWidth(start, firstPara, nullptr, canvas);
  };
  // With sections 0 to 3, 4 to 6 and 7 to 9, the range 2 to 8 splits into 2 to 3, 7 to 8 and the
  // whole section 4 to 6. A range inside one section is answered at once, and adjoining first and
  // last sections leave no middle to measure.
  const Integer firstEnd = LineSectionEnd(this, GetDisplayedLineStartItemNo(StartItemNo));
  if (EndItemNo <= firstEnd) return sectionPart(StartItemNo, EndItemNo);
  const Integer lastStart = GetDisplayedLineStartItemNo(EndItemNo);
  Integer result = std::max(sectionPart(StartItemNo, firstEnd), sectionPart(lastStart, EndItemNo));
  if (firstEnd + 1 <= lastStart - 1)
    result = std::max(result, CalculateParaSectionsMinWidth(firstEnd + 1, lastStart - 1, nullptr, canvas, firstPara));
  return result;
}

Integer TCustomRVFormattedData::CalculateMinWidthAfterInsert(TCustomRVItemInfo* Item, Integer InsertItemNo) {
  if (!Item || IsItemInfoNotDisplayed(Item)) return 0;
  // Items measure on a canvas; the formatting canvas stands in for "none".
  Integer result = Item->GetMinWidth(nullptr, GetFormatCanvas(), this);
  // Without wrapping, the new item lengthens the line it joins, so the widths add up: an item of
  // 50 put into a section of 200 needs 250. In a wrapping paragraph, or past the last item, only
  // the item's own minimum is returned, without indents.
  if (InsertItemNo >= 0 && InsertItemNo < ItemCount() && !ParaWraps(this, InsertItemNo))
    result += CalculateParaSectionMinWidthDef(InsertItemNo);
  return result;
}
