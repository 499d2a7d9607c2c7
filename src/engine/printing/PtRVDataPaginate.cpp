// Pagination: a printable document, already formatted as one long column at the device
// resolution, is cut into pages by walking its draw items from top to bottom. Each call of
// FormatNextPage closes the page being filled and opens the next one; the running values (the
// next draw item, the height used above the document, the page's top in document coordinates,
// the bottom of what was placed, the split in progress, the room left and the page's footnotes)
// are the caller's and go from call to call.
#include <algorithm>

#include "PtRVData.h"
#include "RVFormatUtils.h"
#include "RVNote.h"
#include "RVParaInfo.h"
#include "RVStyle.h"

RV_IMPLEMENT_CLASS(TCustomMultiPagePtblRVData, TCustomPrintableRVData)

TCustomMultiPagePtblRVData::~TCustomMultiPagePtblRVData() = default;

// ---------------------------------------------------------------------------------------------
// Page lookups

TRVPageInfo* TCustomMultiPagePtblRVData::PageRecord(Integer PageNo) const {
  if (!Pages || PageNo < 1 || PageNo > Pages->Count()) return nullptr;
  return Pages->GetItem(PageNo - 1);
}

void TCustomMultiPagePtblRVData::GetDrawItemsRange(Integer PageNo, Integer& StartNo, Integer& EndNo, Integer& Part) {
  if (!Pages) {
    TCustomPrintableRVData::GetDrawItemsRange(PageNo, StartNo, EndNo, Part);
    return;
  }
  // A page number is checked at both ends: page 0 has no record before it.
  // A page of footnotes only (after the last page of text) has no draw items either.
  TRVPageInfo* page = PageRecord(PageNo);
  if (!page || page->StartDrawItemNo >= DrawItems.Count()) {
    StartNo = EndNo = Part = -1;
    return;
  }
  StartNo = page->StartDrawItemNo;
  Part = page->StartPart - 1;
  if (PageNo == Pages->Count()) {
    EndNo = DrawItems.Count() - 1;
  } else {
    // The next page continuing the same object (from its second part on) shares its draw item.
    TRVPageInfo* next = Pages->GetItem(PageNo);
    EndNo = next->StartDrawItemNo - 1 + (next->StartPart > 1 ? 1 : 0);
  }
}

Integer TCustomMultiPagePtblRVData::GetPageTop(Integer PageNo, Integer GlobalPageNo) {
  TRVPageInfo* page = PageRecord(PageNo);
  return page ? page->StartY : 0;
}

Integer TCustomMultiPagePtblRVData::GetPageTop2(Integer PageNo, Integer GlobalPageNo) {
  TRVPageInfo* page = PageRecord(PageNo);
  return page ? page->StartY2 : 0;
}

bool TCustomMultiPagePtblRVData::HasPage(Integer PageNo) {
  if (!Pages) return PageNo < 2;
  return PageNo >= 1 && PageNo <= Pages->Count();
}

TRVSidenoteList* TCustomMultiPagePtblRVData::GetSidenoteList(Integer PageNo) {
  TRVPageInfo* page = PageRecord(PageNo);
  return page ? page->Sidenotes.get() : nullptr;
}

void TCustomMultiPagePtblRVData::PostFormat(Integer GlobalPageNo) {
  if (!Pages) {
    TCustomPrintableRVData::PostFormat(GlobalPageNo);
    return;
  }
  const Integer count = PrintoutPageCount();
  for (Integer n = 1; n <= Pages->Count(); ++n) AdjustPrintFieldsForPage(n, DispPageNo(GlobalPageNo + n - 1), count);
}

Integer TCustomMultiPagePtblRVData::GetNoteSeparatorHeight() {
  IRVPrintableView* view = GetPrintableView();
  return view ? view->GetNoteSeparatorHeight() : 0;
}

TRVFootnotePtblRVData* TCustomMultiPagePtblRVData::GetFootnoteRVData(TRVFootnoteItemInfo* Footnote) {
  IRVPrintableView* view = GetPrintableView();
  return view ? view->GetFootnoteRVData(Footnote) : nullptr;
}

void TCustomMultiPagePtblRVData::PlaceFootnotesOfPage(Integer PageNo) {
  TRVPageInfo* page = PageRecord(PageNo);
  IRVPrintableView* view = GetPrintableView();
  if (page && page->FootnoteRVDataList && view) view->CalcFootnotesCoords(page->FootnoteRVDataList.get(), PageNo);
}

// ---------------------------------------------------------------------------------------------
// The paginator

namespace {

using rvformat::DeviceY;

// What one document's pagination looks at over and over: the paragraph of a draw item (the walk
// goes forward, so the last answer is kept), and the lines of draw items.
class TLineView {
 public:
  explicit TLineView(TCustomMultiPagePtblRVData& AData) : Data(AData), Style(AData.GetRVStyle()) {
    Data.FillScreenAndDevice(SaD);
  }

  TCustomMultiPagePtblRVData& Data;
  TRVStyle* Style;
  TRVScreenAndDevice SaD{};

  TRVDrawLineInfo* DI(Integer D) const { return Data.DrawItems[D]; }
  Integer Count() const { return Data.DrawItems.Count(); }
  bool ItemStart(Integer D) const { return D == 0 || DI(D - 1)->ItemNo != DI(D)->ItemNo; }
  bool ParaStart(Integer D) { return Data.IsDrawItemParaStart(D); }
  TParaInfo* Para(Integer D) {
    Select(D);
    return FPara;
  }
  bool HasOption(Integer D, TRVParaOption Option) { return Para(D)->Options().Contains(Option); }
  Integer SpaceBefore(Integer D) {
    Select(D);
    return FSpaceBefore;
  }
  Integer SpaceAfter(Integer D) {
    Select(D);
    return FSpaceAfter;
  }
  // The line start at or before D.
  Integer LineStartOf(Integer D) const {
    while (D > 0 && !DI(D)->FromNewLine) --D;
    return D;
  }
  // The next line start after D; Count() when there is none.
  Integer NextLineStart(Integer D) const {
    ++D;
    while (D < Count() && !DI(D)->FromNewLine) ++D;
    return D;
  }
  // The top of the line starting at K less its paragraph's space before.
  Integer LineTop(Integer K) {
    const Integer end = NextLineStart(K);
    Integer top = DI(K)->Top - DI(K)->GetExtraSpaceAbove();
    for (Integer j = K + 1; j < end; ++j) top = std::min(top, DI(j)->Top - DI(j)->GetExtraSpaceAbove());
    return top - SpaceBefore(K);
  }
  // The bottom of the line ending at K (floating boxes reaching into it included) with its
  // paragraph's space after; 0 before the first draw item.
  Integer LineBottom(Integer K) {
    if (K < 0) return 0;
    Integer bottom = DI(K)->Top + DI(K)->Height + DI(K)->GetExtraSpaceBelow();
    for (Integer j = K; j >= 0; --j) {
      TRVDrawLineInfo* d = DI(j);
      bottom = std::max(bottom, d->Top + d->Height + d->GetExtraSpaceBelow());
      if (auto* box = dynamic_cast<TRVFloatingDrawLineInfo*>(d)) bottom = std::max(bottom, box->FloatBottom());
      if (d->FromNewLine && !d->FloatingAboveUsed) break;
    }
    return bottom + SpaceAfter(K);
  }
  TCustomRVItemInfo* Item(Integer D) const { return Data.GetItem(DI(D)->ItemNo); }
  // Only objects are split and only footnote references are footnotes: text items are not asked.
  TRVMultiDrawItemInfo* Multi(Integer D) const {
    return Item(D)->StyleNo < 0 ? dynamic_cast<TRVMultiDrawItemInfo*>(DI(D)) : nullptr;
  }
  TRVFootnoteItemInfo* Footnote(Integer D) const {
    TCustomRVItemInfo* item = Item(D);
    return item->StyleNo < 0 ? dynamic_cast<TRVFootnoteItemInfo*>(item) : nullptr;
  }

 private:
  // The paragraph of draw item D's item. The walk goes forward: the item after the last one asked
  // keeps its paragraph unless it starts one.
  void Select(Integer D) {
    const Integer itemNo = DI(D)->ItemNo;
    if (itemNo == FItemNo) return;
    const bool same = FItemNo >= 0 && itemNo == FItemNo + 1 && !Data.IsDisplayedParaStart(itemNo);
    const Integer paraNo = same ? FParaNo : Data.GetDisplayedItemParaNo(itemNo);
    FItemNo = itemNo;
    if (paraNo == FParaNo && FPara) return;
    FParaNo = paraNo;
    FPara = Style->ParaStyles()->GetItem(paraNo);
    FSpaceBefore = DeviceY(Style, FPara->SpaceBefore(), SaD);
    FSpaceAfter = DeviceY(Style, FPara->SpaceAfter(), SaD);
  }
  Integer FItemNo = -1, FParaNo = -1;
  TParaInfo* FPara = nullptr;
  Integer FSpaceBefore = 0, FSpaceAfter = 0;
};

class TPaginator : public TLineView {
 public:
  TPaginator(TCustomMultiPagePtblRVData& AData, Integer& Ai, Integer& AStartAt, Integer& AStartY, Integer& AY,
             bool& ASplitting, Integer& AMaxHeight, TRVFootnoteRefList*& AList, bool AFootnotesChangeHeight)
      : TLineView(AData), i(Ai), StartAt(AStartAt), StartY(AStartY), Y(AY), Splitting(ASplitting),
        MaxHeight(AMaxHeight), List(AList), FootnotesChangeHeight(AFootnotesChangeHeight) {
    IgnorePB = Data.IgnorePageBreaks();
    Collects = !Data.SkipsFootnotes();
    // The main printable document is the absolute root of every printable document.
    IsMain = Data.GetAbsoluteRootData() == &Data;
  }

  void Run();

 private:
  Integer& i;
  Integer& StartAt;
  Integer& StartY;
  Integer& Y;
  bool& Splitting;
  Integer& MaxHeight;
  TRVFootnoteRefList*& List;
  bool FootnotesChangeHeight;
  bool IgnorePB = false, Collects = true, IsMain = false;
  Integer PagesAtStart = 0;

  TRVPageCollection& Pages() { return *Data.Pages; }
  TRVPageInfo* Current() { return Pages().GetItem(Pages().Count() - 1); }
  Integer PageNo() { return Pages().Count(); }
  static Integer RecordStart(const TRVPageInfo* r) { return r->StartPart > 0 ? r->StartY2 : r->StartY; }
  Integer Limit() const { return StartY + MaxHeight - StartAt; }
  bool StartsCurrent(Integer D) { return Current()->StartDrawItemNo == D; }
  bool BreakBefore(Integer D) {
    return D > 0 && ItemStart(D) && !IgnorePB && Item(D)->PageBreakBefore() && !StartsCurrent(D);
  }

  TRVPageInfo* AddRecord(Integer DItemNo, Integer AStartY, Integer Part) {
    TRVPageInfo* r = Pages().Add();
    r->StartDrawItemNo = DItemNo;
    r->StartY = AStartY;
    r->StartPart = Part;
    return r;
  }
  // The page that closes, its height known, takes the footnotes collected for it and the main
  // document places them (those carried from earlier pages came in the list too).
  void GiveNotesTo(TRVPageInfo* Closed, Integer ClosedPageNo) {
    if (!Collects || !IsMain) return;
    if (List) {
      Closed->FootnoteRVDataList.reset(List);
      List = nullptr;
    }
    Data.PlaceFootnotesOfPage(ClosedPageNo);
  }
  void RemoveNote(TRVFootnoteItemInfo* Note) {
    if (!List) return;
    List->DeleteByFootnote(Note);
    if (List->Count() == 0) {
      delete List;
      List = nullptr;
    }
  }
  void AddNote(Integer D, TRVFootnoteItemInfo* Note);
  // Continues the object at i on the next part; false when it ended on this page.
  bool ContinueSplit();
  // The walk over draw items; false when it left because the page ended.
  bool Walk();
  // Decides where the next page begins; true when that is not draw item i.
  bool BreakSearch(bool IsSplitObject, bool OverflowNotAdded, bool EndMode);
  Integer SearchPermittedBreak(Integer From, bool Together);
  void FinishDocument();
};

void TPaginator::AddNote(Integer D, TRVFootnoteItemInfo* Note) {
  TRVFootnotePtblRVData* note = Data.GetFootnoteRVData(Note);
  if (!note || (List && List->GetFootnoteIndex(Note) >= 0)) return;
  if (auto* ref = dynamic_cast<TRVFootnoteDrawItem*>(DI(D))) ref->DocumentRVData = note;
  note->FootnoteItemRVData = &Data;
  note->FootnoteDItemNo = D;
  if (FootnotesChangeHeight) {
    const Integer separator = Data.GetNoteSeparatorHeight(), charged = List ? 0 : separator;
    Integer charge = note->DocumentHeight + charged;
    // A note that no page could hold whole is cut anyway: when its first line fits below the line
    // of its reference, it takes the rest of this page (the page ends after that line) and goes
    // on on the next, instead of taking its reference to the next page and leaving this one
    // half empty.
    const Integer full = Data.FullTextHeight(PageNo());
    const Integer room = Limit() - Y;
    if (full > 0 && note->DocumentHeight + separator > full && room < charge &&
        room >= charged + note->LineHeightAt(0))
      charge = room;
    MaxHeight -= charge;
  }
  if (!List) List = new TRVFootnoteRefList();
  List->Add(note);
}

void TPaginator::Run() {
  // 1-2. Nothing to paginate, or the first page.
  if (Count() == 0) return;
  if (Pages().Count() == 0) {
    AddRecord(0, 0, 0);
    StartY = 0;
    i = 0;
    StartAt = Data.GetFirstPageStartAt();
    Splitting = false;
  }
  PagesAtStart = Pages().Count();
  // 4. A split object goes on with its next part.
  if (Splitting && !ContinueSplit()) return;
  // 5. The walk, then 6. the end of the document.
  if (!Walk()) return;
  if (Pages().Count() != PagesAtStart) return;
  FinishDocument();
}

bool TPaginator::ContinueSplit() {
  TRVMultiDrawItemInfo* d = Multi(i);
  if (!d) {
    // Only a split object can be continued; the walk places anything else.
    Splitting = false;
    return true;
  }
  const Integer P = PageNo();
  TRVPageInfo* cur = Current();
  const Integer sb = SpaceBefore(i), sa = SpaceAfter(i);
  Y += MaxHeight;
  const Integer before = d->PartsList().Count();
  bool more = d->SplitAt(Y, SaD, StartsCurrent(i), List, MaxHeight, FootnotesChangeHeight, IgnorePB);
  // A split that says more follows without a new part of some height would never end: the object
  // ends on this page. An object may keep an empty slot for its next part at the end (tables do):
  // then the part just made must have some height.
  const Integer count = d->PartsList().Count();
  if (more && (count <= before || count < 2)) more = false;
  if (more) {
    TRVMultiDrawItemPart* next = d->PartsList().Get(count - 1);
    TRVMultiDrawItemPart* made = d->PartsList().Get(count - 2);
    if (next ? next->Height <= 0 : !made || made->Height <= 0) more = false;
  }
  if (more) {
    TRVPageInfo* next = AddRecord(i, d->Top - sb, count);
    cur = Pages().GetItem(P - 1);
    const Integer partHeight = d->PartsList().Get(count - 2)->Height;
    if (cur->StartDrawItemNo == i) {
      cur->StartY2 = d->Top + d->Height - partHeight - sb;
      cur->DocumentHeight = sb + partHeight + sa;
    } else {
      cur->DocumentHeight = sb + partHeight + d->Top + sa - RecordStart(cur);
    }
    GiveNotesTo(cur, P);
    Data.ReportFormattingStep(P, rvpsProceeding);
    StartAt = Data.GetNextPageStartAt();
    StartY = 0;
    Y = next->StartY - StartAt - d->Top - sa;
    return false;
  }
  if (cur->StartDrawItemNo == i) {
    Integer n = d->PartsList().Count();
    if (n > 0 && !d->PartsList().Get(n - 1)) --n;
    const Integer last = n > 0 && d->PartsList().Get(n - 1) ? d->PartsList().Get(n - 1)->Height : 0;
    StartY = d->Top + d->Height - last - sb;
    cur->StartY2 = StartY;
  }
  ++i;
  Splitting = false;
  return true;
}

bool TPaginator::Walk() {
  while (i < Count()) {
    TRVDrawLineInfo* d = DI(i);
    const bool breakBefore = BreakBefore(i);
    if (TRVMultiDrawItemInfo* multi = Multi(i); multi && multi->InitSplit(SaD, IgnorePB)) {
      const Integer sb = SpaceBefore(i), sa = SpaceAfter(i);
      TRVPageInfo* cur = Current();
      if (cur->StartDrawItemNo == i) {
        cur->StartPart = 1;
        StartY = d->Top - sb;
      }
      Y = StartY + MaxHeight - StartAt - d->Top - sa;
      if (!breakBefore &&
          (cur->StartDrawItemNo == i ||
           multi->CanSplitFirst(Y, SaD, false, List != nullptr, FootnotesChangeHeight, IgnorePB))) {
        if (BreakSearch(true, true, true)) return false;
        // The first part is cut at once.
        Splitting = true;
        Y -= MaxHeight;
        Data.FormatNextPage(i, StartAt, StartY, Y, Splitting, MaxHeight, List, FootnotesChangeHeight);
        return false;
      }
      if (!breakBefore && BreakSearch(true, true, false)) return false;
      // The object starts the next page with its first part.
      const Integer P = PageNo();
      TRVPageInfo* next = AddRecord(i, d->Top - sb, 1);
      cur = Pages().GetItem(P - 1);
      cur->DocumentHeight = LineBottom(i - 1) - RecordStart(cur);
      Data.ReportFormattingStep(P, rvpsProceeding);
      StartY = 0;
      StartAt = Data.GetNextPageStartAt();
      Y = next->StartY - StartAt - d->Top - sa;
      Splitting = true;
      GiveNotesTo(cur, P);
      return false;
    }
    // Every draw item is tested as if its paragraph ended there.
    Y = d->Top + d->Height + d->GetExtraSpaceBelow();
    if (!breakBefore) Y += SpaceAfter(i);
    if (Y > Limit() || breakBefore) {
      BreakSearch(false, true, false);
      return true;
    }
    if (Collects) {
      if (TRVFootnoteItemInfo* note = Footnote(i)) AddNote(i, note);
      if (TRVMultiDrawItemInfo* multi = Multi(i)) multi->AddAllFootnotes(List, MaxHeight, FootnotesChangeHeight);
      if (Y > Limit()) {
        BreakSearch(false, false, false);
        return true;
      }
    }
    ++i;
  }
  return true;
}

Integer TPaginator::SearchPermittedBreak(Integer From, bool Together) {
  if (From < 0 || From >= Count()) return From;
  // Going back from From over line starts; a paragraph start is always permitted.
  for (Integer c = LineStartOf(From);; c = LineStartOf(c - 1)) {
    if (ParaStart(c)) return c;
    const bool widowOrphan = HasOption(c, rvpaoWidowOrphanControl);
    if (!Together && !HasOption(c, rvpaoKeepLinesTogether) && !HasOption(c, rvpaoKeepWithNext) &&
        (!widowOrphan || (!Data.IsDrawItemStartsTheSecondParaLine(c) && !Data.IsDrawItemStartsTheLastParaLine(c))))
      return c;
    if (c == 0) return c;
  }
}

bool TPaginator::BreakSearch(bool IsSplitObject, bool OverflowNotAdded, bool EndMode) {
  const Integer P = PageNo();
  TRVPageInfo* cur = Current();
  const Integer S = cur->StartDrawItemNo;
  const Integer F = NextLineStart(S) - 1;  // the last draw item of the page's first line
  const bool together = Data.KeepTogether();
  const Integer L = Limit();
  Integer e = i;

  // 1. A floating box of the line before i that reaches below the page takes its line along.
  Integer f = i;
  if (!EndMode && i > 0 && i <= Count()) {
    const Integer lineStart = LineStartOf(i - 1);
    for (Integer k = i - 1; k >= std::max(lineStart, F + 1); --k)
      if (auto* box = dynamic_cast<TRVFloatingDrawLineInfo*>(DI(k)); box && box->FloatBottom() > L) {
        if (lineStart > S) f = lineStart;
        break;
      }
  }

  bool endMode = EndMode;
  for (;;) {
    // 2. The permitted break at or before f, moving whole keep-with-next chains.
    if (!endMode) {
      Integer e0 = -1;
      for (;;) {
        const Integer g = (f >= 0 && f < Count()) ? LineStartOf(f) : -1;
        Integer c = SearchPermittedBreak(f, together);
        if (StartAt <= 0 && g >= 0 && c <= S) {
          if (e0 >= 0) {
            c = e0;
            e = c;
            break;
          }
          c = g;  // the rules forbid it, but the page would hold nothing of this paragraph
        }
        if ((StartAt > 0 || (S < c && c >= 1)) && c != 0 && c < Count() && ParaStart(c) &&
            (together || HasOption(c - 1, rvpaoKeepWithNext))) {
          if (!IgnorePB && ItemStart(c) && Item(c)->PageBreakBefore()) {
            e = c;
            break;
          }
          if (e0 < 0) e0 = c;
          f = c - 1;
          continue;
        }
        e = c;
        break;
      }
    }
    // 3. A floating box anchored above the line of e that reaches it (in end mode: below the
    // page) goes with its anchor.
    Integer g = -1;
    if (e >= Count()) {
      if (endMode) g = Data.DrawItems.FindFirstFloatingAboveDrawItem(Count(), F + 1, L + 1, true);
    } else {
      Integer from = e;
      const Integer end = NextLineStart(e);
      for (Integer j = e + 1; j < end; ++j)
        if (DI(j)->Top < DI(from)->Top) from = j;
      g = endMode ? Data.DrawItems.FindFirstFloatingAboveDrawItem(from, F + 1, L + 1, true)
                  : Data.DrawItems.FindFirstFloatingAboveDrawItem(from, F + 1, 0, false);
    }
    if (g >= 0 && g < e) {
      if (g == 0) {
        e = 0;
        break;
      }
      e = g;
      f = g;
      endMode = false;
      continue;
    }
    break;
  }

  // 4. Every call advances: a page is never left empty, except the first page of a document that
  // starts below earlier content.
  if (!EndMode && e <= S && (StartAt <= 0 || !Data.MayLeavePageEmpty() || P > 1)) {
    const Integer next = NextLineStart(std::max(e, S));
    e = next;
    // The next line start lies inside a paragraph whose end is on this page: the next page begins
    // at the following paragraph, so that every page begins at a line start.
    if (next < i && !ParaStart(next))
      for (Integer p = next + 1; p <= i && p < Count(); ++p)
        if (ParaStart(p)) {
          e = p;
          break;
        }
  }

  // 5. The footnotes and split objects of draw items that move to the next page. Draw items of an
  // overlong first line that stay on this page without being walked give their notes here.
  if (e > i && Collects)
    for (Integer k = OverflowNotAdded ? i : i + 1; k < e && k < Count(); ++k)
      if (TRVFootnoteItemInfo* note = Footnote(k)) AddNote(k, note);
  if ((List && Collects) || e != i) {
    Integer released = 0;
    for (Integer k = std::min(i, Count() - 1); k >= e; --k) {
      if (OverflowNotAdded && k >= i) continue;
      if (List && Collects)
        if (TRVFootnoteItemInfo* note = Footnote(k)) RemoveNote(note);
      if (TRVMultiDrawItemInfo* multi = Multi(k); multi && !(IsSplitObject && k == i))
        multi->ResetPages(List, released, FootnotesChangeHeight);
    }
  }

  // 6. The next page.
  const bool moved = e != i;
  if (e < Count() && (moved || !IsSplitObject)) {
    StartY = LineTop(e);
    AddRecord(e, StartY, 0);
    cur = Pages().GetItem(P - 1);
    cur->DocumentHeight = LineBottom(e - 1) - RecordStart(cur);
    GiveNotesTo(cur, P);
    StartAt = Data.GetNextPageStartAt();
    Splitting = false;
    if (IsSplitObject) {
      if (TRVMultiDrawItemInfo* multi = Multi(i)) multi->PartsList().Clear();
      Data.ReportFormattingStep(P, rvpsProceeding);
    }
  }
  // 7.
  i = e;
  return moved;
}

void TPaginator::FinishDocument() {
  BreakSearch(false, false, true);
  if (Pages().Count() != PagesAtStart) return;
  const Integer P = PageNo();
  TRVPageInfo* last = Current();
  last->DocumentHeight = LineBottom(Count() - 1) - RecordStart(last);
  GiveNotesTo(last, P);
  Data.SetLastPageEnd(last->DocumentHeight);
  Data.AdjustLastPageEnd(P);
  Data.ReportFormattingStep(P, rvpsProceeding);
}

}  // namespace

void TCustomMultiPagePtblRVData::FormatNextPage(Integer& i, Integer& StartAt, Integer& StartY, Integer& Y,
                                                bool& Splitting, Integer& MaxHeight,
                                                TRVFootnoteRefList*& FootnoteRVDataList, bool FootnotesChangeHeight) {
  if (!Pages) Pages = std::make_unique<TRVPageCollection>();
  TPaginator(*this, i, StartAt, StartY, Y, Splitting, MaxHeight, FootnoteRVDataList, FootnotesChangeHeight).Run();
}

Integer TCustomMultiPagePtblRVData::LineHeightAt(Integer From) {
  TLineView v(*this);
  if (From < 0 || From >= v.Count()) return 0;
  const Integer start = v.LineStartOf(From);
  return v.LineBottom(v.NextLineStart(start) - 1) - v.LineTop(start);
}

// ---------------------------------------------------------------------------------------------
// Whether the first part fits into a container's room

bool TCustomMultiPagePtblRVData::CanPlaceFirstPageHere(Integer& Height, bool ParentIsFirstItemOnPage,
                                                       const TRVScreenAndDevice& sad, bool ThisPageHasFootnotes,
                                                       bool FootnotesChangeHeight) {
  TLineView v(*this);
  const Integer n = v.Count();
  if (n == 0) return true;
  if (ParentIsFirstItemOnPage) {
    for (Integer k = 1; k < n; ++k)
      if (v.DI(k)->FromNewLine) return true;
    return false;
  }
  const bool reversed = IsLineOrderReversed();
  const bool together = reversed || KeepTogether();
  const bool ignorePB = IgnorePageBreaks();
  const bool collects = !SkipsFootnotes();
  Integer sa = v.SpaceAfter(0);

  auto splitsHere = [&](Integer k) {
    TRVMultiDrawItemInfo* multi = reversed ? nullptr : v.Multi(k);
    if (!multi || !multi->InitSplit(sad, ignorePB)) return false;
    TRVDrawLineInfo* d = v.DI(k);
    const bool fits = multi->CanSplitFirst(Height - (d->GetExtraSpaceBelow() + d->Top + sa), sad, false,
                                           ThisPageHasFootnotes, FootnotesChangeHeight, ignorePB);
    multi->PartsList().Clear();
    return fits;
  };
  auto fits = [&](Integer k) {
    TRVDrawLineInfo* d = v.DI(k);
    const Integer bottom = d->GetExtraSpaceBelow() + d->Top + d->Height + sa;
    if (bottom >= Height) return false;
    if (FootnotesChangeHeight && collects) {
      if (TRVFootnoteItemInfo* note = v.Footnote(k)) {
        if (TRVFootnotePtblRVData* doc = GetFootnoteRVData(note)) Height -= doc->DocumentHeight;
        if (!ThisPageHasFootnotes) {
          Height -= GetNoteSeparatorHeight();
          ThisPageHasFootnotes = true;
        }
      } else if (TRVMultiDrawItemInfo* multi = v.Multi(k)) {
        if (!multi->InitSplit(sad, ignorePB))
          multi->DecHeightByFootnotes(Height, ThisPageHasFootnotes);
        else
          multi->PartsList().Clear();
      }
      if (bottom >= Height) return false;
    }
    if (auto* box = dynamic_cast<TRVFloatingDrawLineInfo*>(d); box && box->FloatBottom() >= Height) return false;
    return true;
  };

  if (splitsHere(0)) return true;
  if (!fits(0)) return false;
  Integer lines = 1;
  for (Integer k = 1; k < n; ++k) {
    if (v.DI(k)->FromNewLine) {
      if (v.ParaStart(k)) {
        if ((!together && !v.HasOption(k - 1, rvpaoKeepWithNext)) || (!ignorePB && v.Item(k)->PageBreakBefore()))
          return true;
        sa = v.SpaceAfter(k);
      } else if (!together && !v.HasOption(k, rvpaoKeepLinesTogether) && !v.HasOption(k, rvpaoKeepWithNext) &&
                 (!v.HasOption(k, rvpaoWidowOrphanControl) || lines >= 2)) {
        return true;
      }
      ++lines;
    }
    if (splitsHere(k)) return true;
    if (!fits(k)) return false;
  }
  return true;
}
