// The printable document of a table cell: one page after another on request of the table's
// splitting, undone page by page when pagination backtracks, with the footnotes of its items
// charged to the page that prints them.
#include <algorithm>

#include "RVNote.h"
#include "RVStyle.h"
#include "RVTablePrint.h"

// Cuts a cell's laid-out draw items into pages and can take the pages back one at a time. Forming
// a page first stores the running values, then lets the base class advance them. Undoing a page
// gives its footnotes' heights back, resets the objects split on it and restores the stored
// values. The footnote list and the remaining height belong to the caller and pass by reference
// through both directions, so what was charged must be released with the same
// FootnotesChangeHeight.
RV_IMPLEMENT_CLASS(TCellPtblRVData, TRectPtblRVData)

TRVTableCellData* TCellPtblRVData::SourceCell() const {
  return dynamic_cast<TRVTableCellData*>(FSourceDataForPrinting);
}

TRVStyle* TCellPtblRVData::GetRVStyle() {
  return FSourceDataForPrinting ? FSourceDataForPrinting->GetRVStyle() : TRectPtblRVData::GetRVStyle();
}

bool TCellPtblRVData::IsLineOrderReversed() {
  auto* source = dynamic_cast<TCustomRVFormattedData*>(FSourceDataForPrinting);
  return source && source->IsLineOrderReversed();
}

bool TCellPtblRVData::KeepTogether() { return FSourceDataForPrinting && FSourceDataForPrinting->KeepTogether(); }

// Returns the top margin minus the bottom one, not their sum: margins of 10 and 4 pixels give 6,
// and equal margins give 0.
Integer TCellPtblRVData::MarginDelta() {
  TRVStyle* style = GetRVStyle();
  const Integer ppi = GetPixelsPerInch();
  const Integer tm = style ? style->StandardPixelsToPixels(GetTopMargin(), ppi) : GetTopMargin();
  const Integer bm = style ? style->StandardPixelsToPixels(GetBottomMargin(), ppi) : GetBottomMargin();
  return tm - bm;
}

Integer TCellPtblRVData::GetTransformedY(Integer AY, Integer LineTopY, Integer LineBottomY) {
  if (!IsLineOrderReversed()) return AY;
  // Mirrors the line's place but keeps the offset inside the line. With height 100, equal margins
  // and a line from 10 to 30, y 10 becomes 70 and y 15 becomes 75. The margin term keeps the
  // mirrored content between the original top and bottom margins.
  return DocumentHeight + AY + MarginDelta() - LineBottomY - LineTopY;
}

Integer TCellPtblRVData::GetTransformedDItemTop(Integer ADrawItemNo) {
  if (!IsLineOrderReversed()) return TRectPtblRVData::GetTransformedDItemTop(ADrawItemNo);
  Integer top = 0, bottom = 0, first = 0, last = 0;
  GetLineVerticalBoundsOrigEx(ADrawItemNo, top, bottom, first, last);
  return GetTransformedY(DrawItems[ADrawItemNo]->Top, top, bottom);
}

Integer TCellPtblRVData::GetTransformedDItemObjectTop(Integer ADrawItemNo) {
  if (!IsLineOrderReversed()) return TRectPtblRVData::GetTransformedDItemObjectTop(ADrawItemNo);
  TRVDrawLineInfo* dli = DrawItems[ADrawItemNo];
  // A floating object is mirrored by its own box instead of the bounds of a line: at top 10 with
  // height 20 in a document of 100 with equal margins, it lands at 70.
  if (dynamic_cast<TRVFloatingDrawLineInfo*>(dli))
    return DocumentHeight + MarginDelta() - dli->GetObjectTop() - dli->GetObjectHeight();
  Integer top = 0, bottom = 0, first = 0, last = 0;
  GetLineVerticalBoundsOrigEx(ADrawItemNo, top, bottom, first, last);
  return GetTransformedY(dli->GetObjectTop(), top, bottom);
}

// DrawItemNo is the next draw item to place, so reaching the count means that nothing is left.
bool TCellPtblRVData::Finished() const { return DrawItems.Count() == 0 || DrawItemNo >= DrawItems.Count(); }

Integer TCellPtblRVData::PageContentHeight(Integer PageNo) {
  TRVPageInfo* page = PageRecord(PageNo);
  if (!page) return DocumentHeight;
  // The last formed page of an unfinished document is the open record: its end is not known yet.
  if (PageNo == CurPageNo) return EndAt;
  return page->DocumentHeight;
}

// ---------------------------------------------------------------------------------------------
// Pages

bool TCellPtblRVData::FormatNextPage(Integer& AMaxHeight, TRVFootnoteRefList*& FootnoteRVDataList,
                                     bool FootnotesChangeHeight) {
  if (Finished()) return false;
  // A fresh start. StartAt, StartY, Y and Splitting are not cleared here, so they must already
  // hold their initial values, as ResetPages leaves them.
  if (!Pages || CurPageNo == 0) {
    Pages = std::make_unique<TRVPageCollection>();
    CurPageNo = 0;
    DrawItemNo = 0;
    FOlderPageInfo.clear();
  }
  // Before the first page there is no earlier state to keep. After three pages the vector holds
  // the states before pages 1 and 2, and PrevPageInfo the one before page 3.
  if (CurPageNo > 0) FOlderPageInfo.push_back(PrevPageInfo);
  PrevPageInfo.DrawItemNo = DrawItemNo;
  PrevPageInfo.StartAt = StartAt;
  PrevPageInfo.StartY = StartY;
  PrevPageInfo.Y = Y;
  PrevPageInfo.EndAt = EndAt;
  // The count must be taken before the base call, because UnformatLastPage deletes the records
  // beyond it.
  PrevPageInfo.PagesCount = Pages->Count();
  PrevPageInfo.Splitting = Splitting;
  TCustomMultiPagePtblRVData::FormatNextPage(DrawItemNo, StartAt, StartY, Y, Splitting, AMaxHeight, FootnoteRVDataList,
                                             FootnotesChangeHeight);
  ++CurPageNo;
  // A page that did not end the document closed at the next page's start: its end is its height.
  if (!Finished()) {
    if (TRVPageInfo* page = PageRecord(CurPageNo)) EndAt = page->DocumentHeight;
  }
  return true;
}

void TCellPtblRVData::ResetSplitItems(Integer FromDItem, Integer ToDItem, TRVFootnoteRefList*& FootnoteRVDataList,
                                      Integer& Released, bool FootnotesChangeHeight) {
  // The caller passes DrawItemNo + 1 to include an object cut at the page's end. In a finished
  // document of 5 items that is 6, which is clamped to 5.
  ToDItem = std::min(ToDItem, DrawItems.Count());
  for (Integer d = std::max<Integer>(FromDItem, 0); d < ToDItem; ++d)
    if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems[d]); multi && multi->PartsList().Count() > 0) {
      // The object that began the undone page keeps the parts of the pages before it.
      if (d == FromDItem && PrevPageInfo.Splitting)
        multi->UnformatLastPage(FootnoteRVDataList, Released, FootnotesChangeHeight);
      else
        multi->ResetPages(FootnoteRVDataList, Released, FootnotesChangeHeight);
    }
}

void TCellPtblRVData::UnformatLastPage(TRVFootnoteRefList*& FootnoteRVDataList, Integer& ReleasedHeightAfterFootnotes,
                                       bool FootnotesChangeHeight) {
  if (!Pages || CurPageNo == 0) return;
  // Undoing the only page is a full reset, which also discards the page collection; the restoring
  // below then deals with page 2 and later.
  if (CurPageNo == 1) {
    ResetPages(FootnoteRVDataList, ReleasedHeightAfterFootnotes, FootnotesChangeHeight, false);
    return;
  }
  const Integer from = PrevPageInfo.DrawItemNo;
  // This step and the next need the old DrawItemNo and PrevPageInfo, so both must run before the
  // values are restored. The scan goes on to the last draw item, but notes absent from the list
  // release nothing.
  RemoveFootnotes(from, FootnoteRVDataList, ReleasedHeightAfterFootnotes, FootnotesChangeHeight);
  ResetSplitItems(from, DrawItemNo + 1, FootnoteRVDataList, ReleasedHeightAfterFootnotes, FootnotesChangeHeight);
  DrawItemNo = PrevPageInfo.DrawItemNo;
  StartAt = PrevPageInfo.StartAt;
  StartY = PrevPageInfo.StartY;
  Y = PrevPageInfo.Y;
  EndAt = PrevPageInfo.EndAt;
  Splitting = PrevPageInfo.Splitting;
  while (Pages->Count() > std::max<Integer>(PrevPageInfo.PagesCount, 1)) Pages->Delete(Pages->Count() - 1);
  --CurPageNo;
  // Steps the saved state back one page, so that undoing can be repeated. After page 3 is undone,
  // PrevPageInfo describes the state before page 2.
  if (!FOlderPageInfo.empty()) {
    PrevPageInfo = FOlderPageInfo.back();
    FOlderPageInfo.pop_back();
  }
}

void TCellPtblRVData::ResetPages(TRVFootnoteRefList*& FootnoteRVDataList, Integer& ReleasedHeightAfterFootnotes,
                                 bool FootnotesChangeHeight, bool InHeader) {
  // Header rows print their documents whole: their footnotes were never charged page by page.
  if (!InHeader) RemoveFootnotes(0, FootnoteRVDataList, ReleasedHeightAfterFootnotes, FootnotesChangeHeight);
  // Objects split inside the cell hold parts of their own, which must go together with the cell's
  // pages, or the next pagination would meet stale parts.
  for (Integer d = 0; d < DrawItems.Count(); ++d)
    if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems[d]); multi && multi->PartsList().Count() > 0)
      multi->ResetPages(FootnoteRVDataList, ReleasedHeightAfterFootnotes, FootnotesChangeHeight);
  Pages.reset();
  // FormatNextPage resumes from these values, so all of them return to the start along with the
  // page records.
  DrawItemNo = 0;
  StartAt = StartY = Y = EndAt = 0;
  CurPageNo = 0;
  Splitting = false;
  PrevPageInfo = TRVPageFormatSaveRec();
  FOlderPageInfo.clear();
}

// ---------------------------------------------------------------------------------------------
// Footnotes

namespace {

TRVFootnoteItemInfo* RVTableCellFootnoteAt(TCellPtblRVData* Data, Integer D) {
  // Draw items refer to their items by number; one whose StyleNo is zero or more gives nullptr
  // without trying the cast.
  TCustomRVItemInfo* item = Data->GetItem(Data->DrawItems[D]->ItemNo);
  return item->StyleNo < 0 ? dynamic_cast<TRVFootnoteItemInfo*>(item) : nullptr;
}

}  // namespace

void TCellPtblRVData::AddFootnotes(Integer FromDItem, TRVFootnoteRefList*& FootnoteRVDataList, Integer& AHeight,
                                   bool FootnotesChangeHeight) {
  if (SkipsFootnotes()) return;
  for (Integer d = std::max<Integer>(FromDItem, 0); d < DrawItems.Count(); ++d) {
    if (TRVFootnoteItemInfo* note = RVTableCellFootnoteAt(this, d)) {
      TRVFootnotePtblRVData* doc = GetFootnoteRVData(note);
      // A document already in the list has been charged, so meeting it again costs no height.
      if (!doc || (FootnoteRVDataList && FootnoteRVDataList->IndexOf(doc) >= 0)) continue;
      if (auto* ref = dynamic_cast<TRVFootnoteDrawItem*>(DrawItems[d])) ref->DocumentRVData = doc;
      doc->FootnoteItemRVData = this;
      doc->FootnoteDItemNo = d;
      if (FootnotesChangeHeight) AHeight -= doc->DocumentHeight;
      // The separator is charged with the first note. With 500 pixels left, notes of 40 and 30 and
      // a separator of 10, AHeight goes to 460, 450 and then 420. It may turn negative here, as
      // nothing stops the loop.
      if (!FootnoteRVDataList) {
        FootnoteRVDataList = new TRVFootnoteRefList();
        if (FootnotesChangeHeight) AHeight -= GetNoteSeparatorHeight();
      }
      FootnoteRVDataList->Add(doc);
    } else if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems[d])) {
      // A nested table adds to the same list, so the separator is shared with the notes of this
      // cell.
      multi->AddAllFootnotes(FootnoteRVDataList, AHeight, FootnotesChangeHeight);
    }
  }
}

// A trial calculation that takes no list: it changes the caller's height and flag but registers no
// document. Notes are subtracted without checking whether they were charged before.
bool TCellPtblRVData::DecHeightByFootnotes(Integer FromDItem, Integer& AHeight, bool& PageHasFootnotes) {
  if (SkipsFootnotes()) return true;
  for (Integer d = std::max<Integer>(FromDItem, 0); d < DrawItems.Count(); ++d) {
    if (TRVFootnoteItemInfo* note = RVTableCellFootnoteAt(this, d)) {
      if (TRVFootnotePtblRVData* doc = GetFootnoteRVData(note)) AHeight -= doc->DocumentHeight;
      if (!PageHasFootnotes) {
        AHeight -= GetNoteSeparatorHeight();
        PageHasFootnotes = true;
      }
    } else if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems[d])) {
      multi->DecHeightByFootnotes(AHeight, PageHasFootnotes);
    }
    // Exactly zero still fits. With 60 pixels, a separator of 10 and notes of 40 and 20, the
    // height falls to 10 and then to -10, which ends the scan; AHeight then covers just the items
    // visited so far.
    if (AHeight < 0) return false;
  }
  return true;
}

void TCellPtblRVData::RemoveFootnotes(Integer FromDItem, TRVFootnoteRefList*& FootnoteRVDataList, Integer& AHeight,
                                      bool FootnotesChangeHeight) {
  // The list is tested on every pass because removing its last note, here or in a nested table,
  // can free it and set the pointer to nullptr.
  for (Integer d = std::max<Integer>(FromDItem, 0); d < DrawItems.Count() && FootnoteRVDataList; ++d) {
    if (TRVFootnoteItemInfo* note = RVTableCellFootnoteAt(this, d)) {
      // Only a note found in the list was charged: nothing else is given back.
      const Integer index = FootnoteRVDataList->GetFootnoteIndex(note);
      if (index < 0) continue;
      // The document is fetched before its entry is deleted, since its height is still read
      // afterwards; this relies on the list not freeing the document.
      TRVFootnotePtblRVData* doc = FootnoteRVDataList->Get(index);
      FootnoteRVDataList->Delete(index);
      if (FootnotesChangeHeight) AHeight += doc->DocumentHeight;
      if (FootnoteRVDataList->Count() == 0) {
        delete FootnoteRVDataList;
        FootnoteRVDataList = nullptr;
        if (FootnotesChangeHeight) AHeight += GetNoteSeparatorHeight();
      }
    } else if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems[d])) {
      multi->RemoveAllFootnotes(FootnoteRVDataList, AHeight, FootnotesChangeHeight);
    }
  }
}

bool TCellPtblRVData::GetAbortedFirstParaList(Integer& ListNo, Integer& Level) {
  // Both the state flag and a copied list number are needed; otherwise the base class answers.
  if (!State.Contains(rvstFirstParaAborted) || FContinuedListNo < 0)
    return TRectPtblRVData::GetAbortedFirstParaList(ListNo, Level);
  ListNo = FContinuedListNo;
  Level = FContinuedLevel;
  return true;
}

void TCellPtblRVData::CopyContinuedList(TCustomRVData* Source) {
  if (Source && Source->State.Contains(rvstFirstParaAborted) && Source->FFirstParaListNo >= 0) {
    State.Include(rvstFirstParaAborted);
    FContinuedListNo = Source->FFirstParaListNo;
    FContinuedLevel = Source->FFirstParaLevel;
  } else {
    // A null source, or one that continues no list, also clears what an earlier call copied, so
    // old numbering cannot linger.
    State.Exclude(rvstFirstParaAborted);
    FContinuedListNo = FContinuedLevel = -1;
  }
}

void TCellPtblRVData::AdjustFieldsForPage(Integer PageNo, Integer GlobalPageNo) {
  AdjustPrintFieldsForPage(PageNo, DispPageNo(GlobalPageNo), PrintoutPageCount());
}
