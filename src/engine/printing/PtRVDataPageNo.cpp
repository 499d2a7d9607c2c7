// Page lookups of a paginated printable document: the page on which a position of the printed
// document lands, what a page begins with, and the content of pages saved as RVF.
#include <algorithm>

#include "PtRVData.h"
#include "RVLabelItem.h"
#include "RVRectItem.h"

bool TCustomMultiPagePtblRVData::GetPageNo(TCustomRVData* RVData, Integer ItemNo, Integer OffsetInItem,
                                           TCustomRVData* PrintSourceRVData, Integer& PageNo, Integer& LocalPageNo,
                                           Integer& LocalPageCount, TCustomPrintableRVData*& PtRVData) {
  const bool own =
      PrintSourceRVData && (RVData == PrintSourceRVData->GetRVData() || RVData == PrintSourceRVData->GetSourceRVData());
  if (!own) {
    // A position inside an object (a table cell): the object's draw item knows its part.
    for (Integer i = 0; i < DrawItems.Count(); ++i) {
      auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems[i]);
      Integer partNo = -1;
      if (!multi || !multi->GetPartNo(RVData, ItemNo, OffsetInItem, partNo, LocalPageNo, LocalPageCount, PtRVData))
        continue;
      partNo = std::max<Integer>(partNo, 0);
      if (!Pages) {
        PageNo = 1;
        return true;
      }
      PageNo = Pages->Count();
      for (Integer p = 0; p < Pages->Count(); ++p) {
        TRVPageInfo* page = Pages->GetItem(p);
        if (page->StartDrawItemNo == i) {
          PageNo = multi->PartsList().Count() > 0 ? p + 1 + partNo + 1 - page->StartPart : p + 1;
          break;
        }
        if (page->StartDrawItemNo > i) {
          PageNo = p;
          break;
        }
      }
      return true;
    }
    return false;
  }
  if (!Pages) {
    PageNo = LocalPageNo = 1;
  } else {
    Integer found = -1;
    for (Integer p = Pages->Count() - 1; p >= 0 && found < 0; --p) {
      const Integer d = Pages->GetItem(p)->StartDrawItemNo;
      if (d < 0 || d >= DrawItems.Count()) continue;
      const TRVDrawLineInfo* first = DrawItems[d];
      if (first->ItemNo < ItemNo || (first->ItemNo == ItemNo && first->Offs <= OffsetInItem)) found = p + 1;
    }
    if (found < 0) return false;
    PageNo = LocalPageNo = found;
  }
  LocalPageCount = 1;
  PtRVData = this;
  return true;
}

// ---------------------------------------------------------------------------------------------
// What a page begins with

void TCustomMultiPagePtblRVData::GetFirstItemOnPageEx(Integer PageNo, Integer& ItemNo, Integer& OffsetInItem,
                                                      Integer& ExtraData) {
  ItemNo = OffsetInItem = ExtraData = -1;
  TRVPageInfo* page = PageRecord(PageNo);
  if (!page || page->StartDrawItemNo < 0 || page->StartDrawItemNo >= DrawItems.Count()) return;
  const Integer d = page->StartDrawItemNo;
  if (page->StartPart >= 1)
    if (TRVMultiDrawItemPart* part = GetDrawItemPart(d, page->StartPart - 1)) ExtraData = part->GetSoftPageBreakInfo();
  DrawItem2Item(d, GetItem(DrawItems[d]->ItemNo)->StyleNo >= 0 ? 1 : 0, ItemNo, OffsetInItem);
}

bool TCustomMultiPagePtblRVData::IsComplexSoftPageBreak(Integer PageNo) {
  TRVPageInfo* page = PageRecord(PageNo);
  if (!page || page->StartPart <= 0) return false;
  TRVMultiDrawItemPart* part = GetDrawItemPart(page->StartDrawItemNo, page->StartPart - 1);
  return part && part->IsComplexSoftPageBreak(DrawItems[page->StartDrawItemNo]);
}

void TCustomMultiPagePtblRVData::AssignComplexSoftPageBreakToItem(Integer PageNo, TCustomRVFormattedData* RVData) {
  TRVPageInfo* page = PageRecord(PageNo);
  if (!page || page->StartPart < 1 || !RVData) return;
  TRVMultiDrawItemPart* part = GetDrawItemPart(page->StartDrawItemNo, page->StartPart - 1);
  TCustomRVData* target = RVData->GetRVData();
  TRVDrawLineInfo* drawItem = DrawItems[page->StartDrawItemNo];
  // The item is looked up by number in the document it was printed from: a number that document
  // does not have (it changed since) is left alone.
  if (!part || !target || drawItem->ItemNo < 0 || drawItem->ItemNo >= target->ItemCount()) return;
  part->AssignSoftPageBreaksToItem(drawItem, target->GetItem(drawItem->ItemNo));
}

// ---------------------------------------------------------------------------------------------
// Saving pages

bool TCustomMultiPagePtblRVData::SavePagesAsRVF(TStream& Stream, Integer PageNo, TRVFSaveScope Scope, TColor Color,
                                                IRVBackgroundInfo* Background, TRVLayoutInfo* Layout) {
  if (!PageRecord(PageNo)) return false;
  StreamSavePage = PageNo;
  // The state is on for the writer only, however it ends.
  TRVDataStateScope saving(this, rvstSavingPage);
  TRVScreenAndDevice sad{};
  FillScreenAndDevice(sad);
  try {
    return SaveRVFToStreamEx(Stream, Scope, Color, Background, Layout, true, &sad);
  } catch (...) {
    return false;
  }
}

bool TCustomMultiPagePtblRVData::SavePageAsRVF(TStream& Stream, Integer PageNo, TColor Color,
                                               IRVBackgroundInfo* Background, TRVLayoutInfo* Layout) {
  return SavePagesAsRVF(Stream, PageNo, rvfss_Page, Color, Background, Layout);
}

bool TCustomMultiPagePtblRVData::SaveFromPageAsRVF(TStream& Stream, Integer FirstPageNo, TColor Color,
                                                   IRVBackgroundInfo* Background, TRVLayoutInfo* Layout) {
  return SavePagesAsRVF(Stream, FirstPageNo, rvfss_FromPage, Color, Background, Layout);
}

void TCustomMultiPagePtblRVData::GetRVFSaveRange(TRVFSaveScope SaveScope, Integer& StartItem, Integer& EndItem,
                                                 Integer& StartOffs, Integer& EndOffs,
                                                 TRVMultiDrawItemPart*& FirstPart, TRVMultiDrawItemPart*& LastPart,
                                                 TCustomRVItemInfo*& SelectedItem) {
  if (SaveScope != rvfss_Page && SaveScope != rvfss_FromPage) {
    TCustomPrintableRVData::GetRVFSaveRange(SaveScope, StartItem, EndItem, StartOffs, EndOffs, FirstPart, LastPart,
                                            SelectedItem);
    return;
  }
  // 1.
  SelectedItem = nullptr;
  FirstPart = LastPart = nullptr;
  StartItem = EndItem = -1;
  StartOffs = EndOffs = 0;
  // 2. The page's draw items; a page that does not exist saves nothing.
  Integer startNo = -1, endNo = -1, part = -1;
  GetDrawItemsRange(StreamSavePage, startNo, endNo, part);
  if (startNo < 0 || startNo >= DrawItems.Count()) return;
  if (part >= 0) FirstPart = GetDrawItemPart(startNo, part);
  if (SaveScope == rvfss_FromPage) {
    // 3.
    endNo = DrawItems.Count() - 1;
  } else {
    // 4. A split object that ends the page and goes on to the next one: its first part only.
    TRVPageInfo* next = PageRecord(StreamSavePage + 1);
    if (endNo > startNo && next && next->StartPart > 1) LastPart = GetDrawItemPart(endNo, 0);
  }
  endNo = std::min<Integer>(endNo, DrawItems.Count() - 1);
  // 5.
  DrawItem2Item(startNo, GetOffsBeforeDrawItem(startNo), StartItem, StartOffs);
  DrawItem2Item(endNo, GetOffsAfterDrawItem(endNo), EndItem, EndOffs);
}

// ---------------------------------------------------------------------------------------------
// Page-number fields drawn on a page show the number the printout gives that page and the
// printout's page count (a first number other than 1 included).

namespace {

[[maybe_unused]] const bool GPrintPageNumbersInstalled = [] {
  RVPrintPageNumbersHook = [](TCustomRVData* RVData, Integer PageNo, Integer& DispPageNo, Integer& PageCount) {
    auto* printable = dynamic_cast<TCustomPrintableRVData*>(RVData);
    IRVPrintableView* view = printable ? printable->GetPrintableView() : nullptr;
    if (!view) return;
    DispPageNo = view->GetDispPageNo(PageNo);
    PageCount = view->PagesCount();
  };
  return true;
}();

}  // namespace
