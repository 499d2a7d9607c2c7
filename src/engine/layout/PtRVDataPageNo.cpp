// Where a position of the printed document lands: the page of a paginated printable document on
// which it is printed.
#include <algorithm>

#include "PtRVData.h"

bool TCustomMultiPagePtblRVData::GetPageNo(TCustomRVData* RVData, Integer ItemNo, Integer OffsetInItem,
                                           TCustomRVData* PrintSourceRVData, Integer& PageNo, Integer& LocalPageNo,
                                           Integer& LocalPageCount, TCustomPrintableRVData*& PtRVData) {
  // PrintSourceRVData may be null; the position is then looked for only inside objects.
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
      // Stands when neither test below stops the loop: the object starts after the first draw item
      // of the last page.
      PageNo = Pages->Count();
      for (Integer p = 0; p < Pages->Count(); ++p) {
        TRVPageInfo* page = Pages->GetItem(p);
        if (page->StartDrawItemNo == i) {
          // StartPart counts from 1 and partNo from 0. If the object starts midway down page 2 and
          // page 3 (p = 2) begins with its part 2, partNo 0 gives 3 + 0 + 1 - 2 = 2 and partNo 1
          // gives 3.
          PageNo = multi->PartsList().Count() > 0 ? p + 1 + partNo + 1 - page->StartPart : p + 1;
          break;
        }
        if (page->StartDrawItemNo > i) {
          // Page p + 1 already starts past the object, so the object lies on the page before it,
          // number p.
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
    // Going backwards finds the last page that starts at or before the position; start items
    // outside DrawItems are passed over.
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
