// Page records, the lists of notes on a page, and the draw items of objects split over pages.
#include <algorithm>

#include "PtRVData.h"
#include "RVNote.h"
#include "RVRectItem.h"

// Keeps what pagination records about each page and cuts an image box into parts that fit on
// successive pages. The paginator drives the split draw items: InitSplit starts a split,
// CanSplitFirst tests the room for a first part, and repeated SplitAt calls cut further parts.
// Finished parts rest in the draw item's own parts list, while the splitter holds one only for the
// length of a call. Page records refer to those parts by number, so their order has to stay put. A
// hook set during static initialization lets layout create these draw items.
RV_IMPLEMENT_CLASS(TRVFootnoteRefList, TList)
RV_IMPLEMENT_CLASS(TRVSidenoteList, TRVList)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVPageInfo, TCollectionItem, TCollection*)
RV_IMPLEMENT_CLASS(TRVPageCollection, TCollection)
RV_IMPLEMENT_CLASS(TRVMultiDrawItemPartsList, TRVList)
RV_IMPLEMENT_CLASS(TRVMultiDrawItemInfo, TRVComplexLineHeightDrawLineInfo)
RV_IMPLEMENT_CLASS(TRVMultiImageDrawItemInfo, TRVMultiDrawItemInfo)
RV_IMPLEMENT_CLASS_CREATABLE(TRVFootnoteDrawItem, TRVComplexLineHeightDrawLineInfo)

IRVPrintableView::~IRVPrintableView() = default;

// ---------------------------------------------------------------------------------------------
// Notes on a page

Integer TRVFootnoteRefList::GetFootnoteIndex(TRVFootnoteItemInfo* Footnote) const {
  // The paginator asks this before adding a note, so -1 is an ordinary answer meaning the note is
  // not on the page yet.
  for (Integer i = Count() - 1; i >= 0; --i)
    if (Get(i)->Footnote == Footnote) return i;
  return -1;
}

void TRVFootnoteRefList::DeleteByFootnote(TRVFootnoteItemInfo* Footnote) {
  const Integer i = GetFootnoteIndex(Footnote);
  if (i >= 0) Delete(i);
}

// A stable sort by Counter: notes with equal counters keep the order in which they were added, and
// an entry without a footnote counts as 0.
void TRVFootnoteRefList::Sort() {
  auto number = [](void* p) {
    TRVFootnoteItemInfo* note = static_cast<TRVFootnotePtblRVData*>(p)->Footnote;
    return note ? note->Counter : 0;
  };
  std::stable_sort(FList.begin(), FList.end(), [&](void* a, void* b) { return number(a) < number(b); });
}

// The list holds untyped pointers, so entries go in and come out through TObject*; casting
// straight to the derived class could give a wrong address.
TCustomPrintableRVData* TRVSidenoteList::GetItems(Integer Index) const {
  return static_cast<TCustomPrintableRVData*>(static_cast<TObject*>(Get(Index)));
}

void TRVSidenoteList::SetItems(Integer Index, TCustomPrintableRVData* Value) {
  TObject* old = static_cast<TObject*>(Get(Index));
  Put(Index, static_cast<TObject*>(Value));
  // Storing the same document again must not delete it.
  if (old != Value) delete old;
}

void TRVSidenoteList::Add(TCustomPrintableRVData* Value) { TList::Add(static_cast<TObject*>(Value)); }

// ---------------------------------------------------------------------------------------------
// Page records

TRVPageInfo::TRVPageInfo(TCollection* ACollection) : TCollectionItem(ACollection) {}

TRVPageInfo::~TRVPageInfo() = default;

void TRVPageInfo::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TRVPageInfo*>(Source);
  if (!src) {
    TCollectionItem::Assign(Source);
    return;
  }
  StartY = src->StartY;
  StartDrawItemNo = src->StartDrawItemNo;
  // 0 when the page does not begin with a split object, otherwise the part number counted from 1.
  StartPart = src->StartPart;
  StartY2 = src->StartY2;
  DocumentHeight = src->DocumentHeight;
  // A missing list stays missing in the copy, and each record owns its own list object.
  const auto copyOf = [](const std::unique_ptr<TRVFootnoteRefList>& List) {
    std::unique_ptr<TRVFootnoteRefList> copy;
    if (List) {
      copy = std::make_unique<TRVFootnoteRefList>();
      copy->Assign(*List);
    }
    return copy;
  };
  FootnoteRVDataList = copyOf(src->FootnoteRVDataList);
  ContinuedFootnotes = copyOf(src->ContinuedFootnotes);
}

TRVPageCollection::TRVPageCollection() : TCollection(TRVPageInfo::StaticClass()) {}

// ---------------------------------------------------------------------------------------------
// Split objects

void TRVMultiDrawItemInfo::ResetPages(TRVFootnoteRefList*& FootnoteRVDataList,
                                      Integer& ReleasedHeightAfterFootnotes, bool FootnotesChangeHeight) {
  FPartsList.Clear();
}

bool TRVMultiDrawItemInfo::GetPartNo(TCustomRVData* RVData, Integer AItemNo, Integer OffsInItem, Integer& PartNo,
                                     Integer& LocalPageNo, Integer& LocalPageCount,
                                     TCustomPrintableRVData*& PtRVData) {
  // The base class has no parts to search; returning false makes GetPageNo go on to the next draw
  // item.
  PartNo = -1;
  LocalPageCount = 0;
  PtRVData = nullptr;
  return false;
}

TRVMultiImageDrawItemInfo::TRVMultiImageDrawItemInfo(TRVRectItemInfo* AItem, TCustomRVData* ARVData)
    : FSplitter(std::make_unique<TRVMultiImagePrintInfo>(AItem, ARVData)) {}

TRVMultiImageDrawItemInfo::~TRVMultiImageDrawItemInfo() = default;

// Moves ownership of the parts, in order. The emptied slots are then cleared so that the splitter
// keeps no null entries.
void TRVMultiImageDrawItemInfo::TakeParts() {
  for (auto& part : FSplitter->PartsList) PartsList().Add(part.release());
  FSplitter->PartsList.clear();
}

namespace {

// The box measures its parts in screen pixels and gives each the device height of its screen
// height, both rounded: a room of Y device pixels is offered as the largest height whose part
// does not come out taller than Y.
Integer RoomInWholeScreenPixels(Integer Y, const TRVScreenAndDevice& SaD) {
  // With 96 screen and 600 device pixels per inch, Y = 99 gives 16 screen pixels, which come back
  // as 100, too tall. Y drops to 96, which gives 15 and comes back as 94, so 96 is offered.
  const Integer screen = SaD.ppiyScreen, device = SaD.ppiyDevice;
  if (screen <= 0 || device <= 0) return Y;
  while (Y > 0 && MulDiv(MulDiv(Y, screen, device), device, screen) > Y) --Y;
  return Y;
}

}  // namespace

bool TRVMultiImageDrawItemInfo::InitSplit(const TRVScreenAndDevice& SaD, bool IgnorePageBreaks) {
  // Both lists are emptied first, so a split can be started again on the same draw item.
  PartsList().Clear();
  FSplitter->PartsList.clear();
  const bool result = FSplitter->InitSplit(SaD, IgnorePageBreaks);
  TakeParts();
  return result;
}

bool TRVMultiImageDrawItemInfo::CanSplitFirst(Integer Y, const TRVScreenAndDevice& SaD, bool FirstOnPage,
                                              bool PageHasFootnotes, bool FootnotesChangeHeight,
                                              bool IgnorePageBreaks) {
  return FSplitter->CanSplitFirst(RoomInWholeScreenPixels(Y, SaD), SaD, FirstOnPage, PageHasFootnotes,
                                  FootnotesChangeHeight, IgnorePageBreaks);
}

bool TRVMultiImageDrawItemInfo::SplitAt(Integer Y, const TRVScreenAndDevice& SaD, bool FirstOnPage,
                                        TRVFootnoteRefList*& FootnoteRVDataList, Integer& MaxHeight,
                                        bool FootnotesChangeHeight, bool IgnorePageBreaks) {
  // The splitter cuts its last part: it gets that part back for the call.
  TRVMultiDrawItemPartsList& parts = PartsList();
  if (parts.Count() > 0) {
    const Integer last = parts.Count() - 1;
    // The splitter owns the part from here, so its slot in the draw item's list is removed without
    // freeing it.
    FSplitter->PartsList.emplace_back(static_cast<TRVImagePrintPart*>(parts.Get(last)));
    parts.DeleteAsPointer(last);
  }
  bool result = false;
  try {
    result = FSplitter->SplitAt(RoomInWholeScreenPixels(Y, SaD), SaD, FirstOnPage, FootnoteRVDataList, MaxHeight,
                                FootnotesChangeHeight, IgnorePageBreaks);
  } catch (...) {
    // On failure too the parts go back, otherwise the draw item would lose its last part.
    TakeParts();
    throw;
  }
  TakeParts();
  return result;
}

// ---------------------------------------------------------------------------------------------
// Layout makes the draw items that split boxes over pages.

namespace {

TObject* CreateSplitBoxDrawItem(TRVRectItemInfo* Item, TCustomRVData* RVData) {
  return new TRVMultiImageDrawItemInfo(Item, RVData);
}

// The constant exists only for its initializer, which installs the hook.
[[maybe_unused]] const bool GSplitBoxHookInstalled = [] {
  RVCreateSplitBoxDrawItemHook = CreateSplitBoxDrawItem;
  return true;
}();

}  // namespace
