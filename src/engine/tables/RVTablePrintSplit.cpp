// The table's print draw item: one printable document per cell, the table laid out for the
// device, and the table split into page parts between and inside rows. A part is built row by
// row: each cell taking part says how high it needs to be (a trial page for a cell that starts in
// the part, a real page for one that continues), the rows' tops follow, and the row that does not
// fit is either moved whole to the next part or cut inside its cells. Every part that is followed
// by another places at least one row or advances a cut cell by a page, so splitting ends.
#include <algorithm>

#include "RVNote.h"
#include "RVStyle.h"
#include "RVTableLayout.h"
#include "RVTablePrint.h"

RV_IMPLEMENT_CLASS(TRVTablePrintPart, TRVMultiDrawItemPart)
RV_IMPLEMENT_CLASS(TRVTablePrintData, TObject)
RV_IMPLEMENT_CLASS(TRVTablePrintInfo, TRVMultiDrawItemInfo)

namespace {

// The cell pages formed when the rest of a cell is completed at once.
constexpr Integer kRVTableNoHeightLimit = 268435455;

// cursad for the duration of a call.
struct TRVTablePrintSadScope {
  TRVTablePrintSadScope(TRVTableItemInfo* ATable, const TRVScreenAndDevice* sad)
      : Table(ATable), Saved(ATable->cursad) {
    Table->cursad = sad;
  }
  ~TRVTablePrintSadScope() { Table->cursad = Saved; }
  TRVTableItemInfo* Table;
  const TRVScreenAndDevice* Saved;
};

}  // namespace

Integer RVTableRealHeadingRowCount(TRVTableItemInfo* Table) {
  const Integer n = Table->RowCount();
  const Integer h = std::min(Table->GetIntegerProperty(rvtipHeadingRowCount), n);
  if (h <= 0 || Table->ColCount() == 0) return 0;
  return Table->CanSplitBelowRow(h - 1, 0, -1) ? h : 0;
}

// ---------------------------------------------------------------------------------------------
// Parts

Integer TRVTablePrintPart::LastRow() const {
  return FRowIndices.size() < 2 ? FirstRow() : FRowIndices[FRowIndices.size() - 2];
}

Integer TRVTablePrintPart::TopCut(Integer Col) const {
  return Col >= 0 && Col < static_cast<Integer>(FTableTopCutLine.size()) ? FTableTopCutLine[Col] : 0;
}

bool TRVTablePrintPart::IsComplexSoftPageBreak(TRVDrawLineInfo* DrawItem) {
  return std::any_of(FTableTopCutLine.begin(), FTableTopCutLine.end(), [](Integer v) { return v > 1; });
}

// ---------------------------------------------------------------------------------------------
// The print draw item

TRVTablePrintInfo::TRVTablePrintInfo(TRVTableItemInfo* ATable)
    : FTable(ATable), FHeadingRowCount(RVTableRealHeadingRowCount(ATable)) {
  // A table class with a layout record of its own gets it for the device too.
  TObject* fmt = ATable->GetFormattingInfoClass()->Create(nullptr);
  auto* own = dynamic_cast<TRVTableItemFormattingInfo*>(fmt);
  if (!own) delete fmt;
  Fmt.reset(own ? own : new TRVTableItemFormattingInfo(false));
  if (!Fmt->Rows) Fmt->Rows = std::make_unique<TRVList>();
}

TRVTablePrintInfo::~TRVTablePrintInfo() = default;

TCellPtblRVData* TRVTablePrintInfo::CellDoc(Integer Row, Integer Col) const {
  const Integer nCols = FTable->ColCount();
  if (Row < 0 || Col < 0 || Col >= nCols || !Fmt->Rows) return nullptr;
  const Int64 index = static_cast<Int64>(Row) * nCols + Col;
  if (index >= Fmt->Rows->Count()) return nullptr;
  return static_cast<TCellPtblRVData*>(static_cast<TObject*>(Fmt->Rows->Get(static_cast<Integer>(index))));
}

TRVTablePrintPart* TRVTablePrintInfo::Part(Integer Index) const {
  auto& parts = const_cast<TRVTablePrintInfo*>(this)->PartsList();
  if (Index < 0 || Index >= parts.Count()) return nullptr;
  TRVMultiDrawItemPart* part = parts.Get(Index);
  if (!part) return nullptr;
  // Only table parts are ever stored here.
  auto* tablePart = dynamic_cast<TRVTablePrintPart*>(part);
  if (!tablePart) throw EInvalidCast(u"Invalid class typecast");
  return tablePart;
}

Integer TRVTablePrintInfo::PartCount() const {
  auto& parts = const_cast<TRVTablePrintInfo*>(this)->PartsList();
  Integer n = parts.Count();
  if (n > 0 && !parts.Get(n - 1)) --n;
  return n;
}

void TRVTablePrintInfo::ResetAllCells(TRVFootnoteRefList*& FootnoteRVDataList, Integer& Released,
                                      bool FootnotesChangeHeight) {
  const Integer nCols = std::max<Integer>(FTable->ColCount(), 1);
  ForEachCellDoc([&](TCellPtblRVData* Doc, Integer Index) {
    Doc->ResetPages(FootnoteRVDataList, Released, FootnotesChangeHeight, Index / nCols < FHeadingRowCount);
    return true;
  });
}

void TRVTablePrintInfo::ResetPages(TRVFootnoteRefList*& FootnoteRVDataList, Integer& ReleasedHeightAfterFootnotes,
                                   bool FootnotesChangeHeight) {
  if (PartCount() == 0) RemoveAllFootnotes(FootnoteRVDataList, ReleasedHeightAfterFootnotes, FootnotesChangeHeight);
  ResetAllCells(FootnoteRVDataList, ReleasedHeightAfterFootnotes, FootnotesChangeHeight);
  TRVMultiDrawItemInfo::ResetPages(FootnoteRVDataList, ReleasedHeightAfterFootnotes, FootnotesChangeHeight);
}

void TRVTablePrintInfo::AddAllFootnotes(TRVFootnoteRefList*& FootnoteRVDataList, Integer& AHeight,
                                        bool FootnotesChangeHeight) {
  ForEachCellDoc([&](TCellPtblRVData* Doc, Integer) {
    Doc->AddFootnotes(0, FootnoteRVDataList, AHeight, FootnotesChangeHeight);
    return true;
  });
}

void TRVTablePrintInfo::DecHeightByFootnotes(Integer& AHeight, bool& ThisPageHasFootnotes) {
  ForEachCellDoc(
      [&](TCellPtblRVData* Doc, Integer) { return Doc->DecHeightByFootnotes(0, AHeight, ThisPageHasFootnotes); });
}

void TRVTablePrintInfo::RemoveAllFootnotes(TRVFootnoteRefList*& FootnoteRVDataList, Integer& AHeight,
                                           bool FootnotesChangeHeight) {
  ForEachCellDoc([&](TCellPtblRVData* Doc, Integer) {
    Doc->RemoveFootnotes(0, FootnoteRVDataList, AHeight, FootnotesChangeHeight);
    return true;
  });
}

bool TRVTablePrintInfo::InitSplit(const TRVScreenAndDevice& SaD, bool IgnorePageBreaks) {
  // A table walked again starts over.
  TRVFootnoteRefList* none = nullptr;
  Integer released = 0;
  ResetAllCells(none, released, false);
  PartsList().Clear();
  const Integer n = FTable->RowCount(), h = FHeadingRowCount;
  if (FTable->Rows()->Empty() || n <= h || FTable->ColCount() == 0 || Fmt->RowStarts.Count() != n) return false;
  bool can = FTable->PrintOptions().Contains(rvtoRowsSplit);
  for (Integer r = h + 1; r < n && !can; ++r) can = FTable->Rows()->Get(r)->PageBreakBefore();
  if (!can) return false;
  PartsList().Add(nullptr);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Splitting

class TRVTableSplitter {
 public:
  TRVTableSplitter(TRVTablePrintInfo& AInfo, const TRVScreenAndDevice& ASaD)
      : Info(AInfo), Table(AInfo.FTable), SavedSad(AInfo.FTable->cursad), SaD(ASaD) {
    Table->cursad = &Info.sad;
    nRows = Table->RowCount();
    nCols = Table->ColCount();
    h = Info.FHeadingRowCount;
    BW = Table->PxY(Table->BorderWidth());
    BVS = Table->PxY(Table->BorderVSpacing());
    CB = Table->PxY(Table->CellBorderWidth());
    VP = Table->PxY(Table->CellVPadding());
    VS = Table->PxY(Table->CellVSpacing());
    D = 2 * (VP + CB) + VS;
    E = BW + BVS - VS;
  }

  ~TRVTableSplitter() { Table->cursad = SavedSad; }
  TRVTableSplitter(const TRVTableSplitter&) = delete;
  TRVTableSplitter& operator=(const TRVTableSplitter&) = delete;
  bool CanSplitFirst(Integer AY, bool FirstOnPage, bool PageHasFootnotes, bool FCH);
  // Builds the next part; with FootnotesChangeHeight a part whose cells brought footnotes is laid
  // out once more in the room the notes leave, and the notes' heights are taken from MaxHeight.
  bool SplitAt(Integer AY, bool FirstOnPage, TRVFootnoteRefList*& List, Integer& MaxHeight, bool FCH, bool IgnorePB);

 private:
  TRVTablePrintInfo& Info;
  TRVTableItemInfo* Table;
  const TRVScreenAndDevice* SavedSad;
  const TRVScreenAndDevice& SaD;
  Integer nRows = 0, nCols = 0, h = 0;
  Integer BW = 0, BVS = 0, CB = 0, VP = 0, VS = 0, D = 0, E = 0;

  TRVTableItemFormattingInfo& Fmt() { return *Info.Fmt; }
  Integer RowTop(Integer Row) { return Fmt().RowStarts[Row] - CB; }
  bool ContentCounts(TRVTableCellData* Cell) {
    return !Cell->IsVerticalText() &&
           !(Table->Options().Contains(rvtoIgnoreContentHeight) && Cell->BestHeight() > 0);
  }
  // The room for content of a cell whose row starts at Start in a part of height Y (frame taken).
  Integer Room(Integer Y, Integer Start) const { return Y - Start - D; }
  // The cells of a slot range taking part in row Row of part P: (cell, its first row, its page).
  struct TActive {
    TRVTableCellData* Cell;
    Integer Row, Col, Page;
  };
  std::vector<TActive> ActiveCells(TRVTablePrintPart* P, Integer Row, bool FirstRowOfPart);
  Integer NeededHeight(const TActive& A, TRVTablePrintPart* P, Integer Room, bool FirstOnPage, bool Retry,
                       TRVFootnoteRefList*& List, bool FCH, Integer& Charged);
  static void UpdateRowStarts(TRVTablePrintPart* P, Integer FromIndex, Integer Index, Integer Value);
  void Complete(TRVTablePrintPart* P, Integer LastRow, TRVFootnoteRefList*& List, bool FCH);
  void Finish();
  bool Build(Integer AY, bool FirstOnPage, TRVFootnoteRefList*& List, bool FCH, bool Retry, bool IgnorePB);
  // The height that the footnotes of a page's list take, with the separator.
  Integer NotesHeight(const TRVFootnoteRefList* List);
  // Whether a cell can begin in Room on this page: its best height and its first page fit.
  bool DefersNot(TRVTableCellData* Cell, TCellPtblRVData* Doc, Integer Room, TRVFootnoteRefList* List) {
    if (Room <= 0 || Room + 1 < Table->PxY(Cell->BestHeight())) return false;
    if (!Doc || Cell->IsVerticalText()) return true;
    Integer room = Room;
    return Doc->CanPlaceFirstPageHere(room, false, SaD, List != nullptr, false);
  }
};

std::vector<TRVTableSplitter::TActive> TRVTableSplitter::ActiveCells(TRVTablePrintPart* P, Integer Row,
                                                                     bool FirstRowOfPart) {
  std::vector<TActive> cells;
  const bool cut = FirstRowOfPart && !P->FTableTopCutLine.empty();
  for (Integer c = 0; c < nCols; ++c) {
    Integer mr = Row, mc = c;
    TRVTableCellData* cell = Table->Rows()->GetMainCell(Row, c, mr, mc);
    if (!cell || mc != c) continue;
    if (cut) {
      const Integer page = P->TopCut(c);
      if (page > 0) cells.push_back({cell, mr, mc, page});
    } else if (mr == Row) {
      cells.push_back({cell, mr, mc, 1});
    }
  }
  return cells;
}

void TRVTableSplitter::UpdateRowStarts(TRVTablePrintPart* P, Integer FromIndex, Integer Index, Integer Value) {
  auto& starts = P->FRowStarts;
  auto& rows = P->FRowIndices;
  while (static_cast<Integer>(starts.size()) <= Index) {
    starts.push_back(starts.back());
    rows.push_back(rows.back() + 1);
  }
  // Tops never go up from one row to the next.
  for (Integer k = std::max(Index, FromIndex + 1); k < static_cast<Integer>(starts.size()); ++k)
    starts[k] = std::max(starts[k], Value);
}

Integer TRVTableSplitter::NeededHeight(const TActive& A, TRVTablePrintPart* P, Integer Room, bool FirstOnPage,
                                       bool Retry, TRVFootnoteRefList*& List, bool FCH, Integer& Charged) {
  TRVTableCellData* cell = A.Cell;
  Integer b = Table->PxY(cell->BestHeight());
  if (FirstOnPage && !Retry) b = std::min(b, std::max(Room, 0));
  if (!ContentCounts(cell)) return b + D;
  TCellPtblRVData* doc = Info.CellDoc(A.Row, A.Col);
  if (!doc) return std::max(b, Table->ScreenToDeviceY(cell->DocumentHeight)) + D;
  if (doc->IsLineOrderReversed()) return std::max(b, doc->DocumentHeight) + D;
  Integer height;
  const bool notes = FCH && A.Row >= h;
  if (A.Page <= 1) {
    // A trial: the page is formed and undone; only its end matters.
    if (doc->CurPageNo > 0) {
      TRVFootnoteRefList* none = nullptr;
      Integer released = 0;
      doc->ResetPages(none, released, false, false);
    }
    Integer room = Room;
    TRVFootnoteRefList* trialNotes = nullptr;
    doc->FormatNextPage(room, trialNotes, notes);
    height = doc->Finished() ? doc->EndAt : Room + 100;
    Integer released = 0;
    doc->ResetPages(trialNotes, released, false, false);
    delete trialNotes;
  } else {
    Integer room = Room;
    if (doc->CurPageNo < A.Page) doc->FormatNextPage(room, List, notes);
    Charged += Room - room;
    if (doc->Finished()) {
      height = doc->EndAt;
    } else {
      height = Room;
      P->FRowFinished = false;
    }
  }
  return std::max(b, height) + D;
}

void TRVTableSplitter::Complete(TRVTablePrintPart* P, Integer LastRow, TRVFootnoteRefList*& List, bool FCH) {
  const Integer first = P->FirstRow();
  LastRow = std::min(LastRow, nRows - 1);
  std::vector<TRVTableCellData*> done;
  for (Integer r = first; r <= LastRow; ++r)
    for (Integer c = nCols - 1; c >= 0; --c) {
      Integer mr = r, mc = c;
      TRVTableCellData* cell = Table->Rows()->GetMainCell(r, c, mr, mc);
      if (!cell || std::find(done.begin(), done.end(), cell) != done.end()) continue;
      done.push_back(cell);
      if (mr < first && P->TopCut(mc) == 0) continue;
      TCellPtblRVData* doc = Info.CellDoc(mr, mc);
      if (!doc || doc->CurPageNo > 0) continue;
      Integer room = kRVTableNoHeightLimit;
      doc->FormatNextPage(room, List, FCH && mr >= h);
    }
}

void TRVTableSplitter::Finish() {
  auto& parts = Info.PartsList();
  if (parts.Count() > 0 && !parts.Get(parts.Count() - 1)) parts.DeleteAsPointer(parts.Count() - 1);
  Table->AfterPagination(Info.Fmt.get(), &parts, &SaD);
}

bool TRVTableSplitter::CanSplitFirst(Integer AY, bool FirstOnPage, bool PageHasFootnotes, bool FCH) {
  if (Info.PartsList().Count() == 0) return false;
  const bool cont = Table->PrintOptions().Contains(rvtoContinue);
  const Integer top = RowTop(cont ? 0 : h);
  const Integer H = Room(AY - E, top);
  if (H <= 0) return false;
  TRVTablePrintPart probe;
  const std::vector<TActive> cells = ActiveCells(&probe, h, false);
  if (FCH) {
    // First with the footnotes that the first pages bring: a failure decides.
    Integer room = H;
    bool hasNotes = PageHasFootnotes;
    for (const TActive& a : cells) {
      TCellPtblRVData* doc = Info.CellDoc(a.Row, a.Col);
      if (!doc) continue;
      if (a.Cell->IsVerticalText()) {
        if (!doc->DecHeightByFootnotes(0, room, hasNotes)) return false;
      } else {
        Integer cellRoom = room;
        if (!doc->CanPlaceFirstPageHere(cellRoom, false, SaD, hasNotes, true)) return false;
        if (cellRoom != room) hasNotes = true;
        room = cellRoom;
      }
    }
  }
  for (const TActive& a : cells) {
    if (!FirstOnPage && H + 1 < Table->PxY(a.Cell->BestHeight())) return false;
    TCellPtblRVData* doc = Info.CellDoc(a.Row, a.Col);
    if (!doc || a.Cell->IsVerticalText()) continue;
    Integer room = H;
    if (!doc->CanPlaceFirstPageHere(room, false, SaD, PageHasFootnotes, false)) return false;
  }
  return true;
}

Integer TRVTableSplitter::NotesHeight(const TRVFootnoteRefList* List) {
  if (!List) return 0;
  Integer height = 0;
  for (Integer i = 0; i < List->Count(); ++i) height += List->Get(i)->DocumentHeight;
  Integer separator = 0;
  Info.ForEachCellDoc([&](TCellPtblRVData* Doc, Integer) {
    separator = Doc->GetNoteSeparatorHeight();
    return false;
  });
  return height + separator;
}

bool TRVTableSplitter::SplitAt(Integer AY, bool FirstOnPage, TRVFootnoteRefList*& List, Integer& MaxHeight, bool FCH,
                               bool IgnorePB) {
  const Integer before = NotesHeight(List);
  bool more = Build(AY, FirstOnPage, List, FCH, false, IgnorePB);
  Integer charged = NotesHeight(List) - before;
  if (FCH && charged > 0 && Info.PartCount() > 0) {
    // The notes took room from the page: the part is laid out once more in what is left.
    Integer released = 0;
    Info.UnformatLastPage(List, released, false);
    more = Build(AY - charged, FirstOnPage, List, FCH, true, IgnorePB);
    charged = NotesHeight(List) - before;
  }
  if (FCH) MaxHeight -= std::max(charged, 0);
  return more;
}

bool TRVTableSplitter::Build(Integer AY, bool FirstOnPage, TRVFootnoteRefList*& List, bool FCH, bool Retry,
                             bool IgnorePB) {
  auto& parts = Info.PartsList();
  if (parts.Count() == 0) return false;
  // 1. The part's first row.
  const Integer slot = parts.Count() - 1;
  if (parts.Get(slot)) parts.Add(nullptr);
  const Integer index = parts.Count() - 1;
  TRVTablePrintPart* prev = Info.Part(index - 1);
  const Integer firstRow = prev ? prev->LastRow() + (prev->FRowFinished ? 1 : 0) : h;
  if (firstRow >= nRows) {
    Finish();
    return false;
  }
  // 2. Where the rows begin: below the heading rows unless this is the first part of a continued
  // table, or the heading rows leave no room for content on this page.
  const bool cont = Table->PrintOptions().Contains(rvtoContinue);
  Integer k = !prev && cont ? 0 : h;
  if (k > 0 && Room(AY - E, RowTop(k)) <= 0) k = 0;
  const Integer R0 = RowTop(k);
  // The heading rows print their footnotes on the page of the first part (SplitAt takes their
  // heights from the room).
  if (!prev && k > 0)
    for (Integer r = 0; r < k; ++r)
      for (Integer c = 0; c < nCols; ++c)
        if (TCellPtblRVData* doc = Info.CellDoc(r, c)) {
          Integer unused = 0;
          doc->AddFootnotes(0, List, unused, false);
        }
  // 3.
  const Integer Y = AY - E;
  auto owned = std::make_unique<TRVTablePrintPart>(&Info);
  TRVTablePrintPart* P = owned.get();
  P->FFmtRef = Info.Fmt.get();
  P->FHeadingHeight = Fmt().RowStarts[k] - Fmt().RowStarts[0];
  // The part before keeps its bottom cut line: its last row shows which cells begin only here.
  if (prev) P->FTableTopCutLine = prev->FTableBottomCutLine;
  parts.Put(index, owned.release());
  parts.Add(nullptr);

  // 4. Row by row.
  Integer charged = 0;  // what the notes took from the cells' own rooms
  Integer r = firstRow, i = 0;
  P->FRowStarts = {R0};
  P->FRowIndices = {firstRow};
  P->FRowFinished = true;
  bool overflow = false;
  for (;;) {
    for (const TActive& a : ActiveCells(P, r, i == 0)) {
      const Integer startIndex = std::max(a.Row - firstRow, 0);
      const Integer start = P->FRowStarts[startIndex];
      const Integer span = std::min(a.Cell->RowSpan(), nRows - a.Row);
      const Integer endIndex = std::max(a.Row + span - firstRow, i + 1);
      const Integer need = NeededHeight(a, P, Room(Y, start), FirstOnPage, Retry, List, FCH, charged);
      UpdateRowStarts(P, startIndex, endIndex, start + need);
    }
    if (static_cast<Integer>(P->FRowStarts.size()) <= i + 1) UpdateRowStarts(P, i, i + 1, P->FRowStarts[i] + D);
    if (!P->FRowFinished || P->FRowStarts.back() > Y) {
      overflow = true;
      break;
    }
    if (r + 1 >= nRows) break;
    if (!IgnorePB && Table->Rows()->Get(r + 1)->PageBreakBefore() && Table->CanSplitBelowRow(r, 0, -1)) break;
    ++r;
    ++i;
  }

  if (!overflow) {
    // 5-6. The part ends below row r, which finished.
    P->FRowStarts.resize(i + 2);
    P->FRowIndices.resize(i + 2);
    P->Height = P->FRowStarts.back() + E;
    Complete(P, r, List, FCH);
    if (r + 1 >= nRows) {
      Finish();
      return false;
    }
    return true;
  }

  // 7. Row r is cut, or moves whole to the next part.
  TRVFootnoteRefList* none = nullptr;
  Integer released = 0;
  // The trials of this row are undone; continuing cells go back to where the part found them.
  for (const TActive& a : ActiveCells(P, r, i == 0))
    if (TCellPtblRVData* doc = Info.CellDoc(a.Row, a.Col)) {
      if (a.Page > 1) {
        while (doc->CurPageNo >= a.Page) doc->UnformatLastPage(List, released, false);
      } else if (a.Row >= firstRow) {
        doc->ResetPages(none, released, false, a.Row < h);
      }
    }
  // Cells spanning into row r from rows above it that began in this part were only tried.
  const bool topCut = !P->FTableTopCutLine.empty();
  for (Integer c = 0; c < nCols; ++c) {
    Integer mr = r, mc = c;
    TRVTableCellData* cell = Table->Rows()->GetMainCell(r, c, mr, mc);
    if (cell && mc == c && mr < r && (mr > firstRow || (mr == firstRow && !topCut)))
      if (TCellPtblRVData* doc = Info.CellDoc(mr, mc)) doc->ResetPages(none, released, false, false);
  }
  P->FRowStarts.resize(i + 1);
  P->FRowIndices.resize(i + 1);
  P->FRowFinished = true;
  charged = 0;
  const Integer start = P->FRowStarts[i];
  if (i > 0 && Table->CanSplitBelowRow(r - 1, 0, -1)) {
    // The row may begin on this page only when each of its cells can place its first page here.
    bool fits = true;
    for (const TActive& a : ActiveCells(P, r, false))
      if (!(fits = DefersNot(a.Cell, Info.CellDoc(a.Row, a.Col), Room(Y, start), List))) break;
    if (!fits) {
      // The part ends below the row before, whose bottom is the start of row r.
      P->Height = start + E;
      Complete(P, r - 1, List, FCH);
      return true;
    }
  }
  // A row kept together is not torn: when one of its cells begins on the next part (a cell from
  // above holds the row on this page), all of them do.
  bool deferRow = false;
  if (i > 0 && Table->Rows()->Get(r)->KeepTogether())
    for (const TActive& a : ActiveCells(P, r, false))
      if ((deferRow = !DefersNot(a.Cell, Info.CellDoc(a.Row, a.Col), Room(Y, start), List))) break;
  // The cut: every cell covering row r and active in this part forms its page here.
  std::vector<Integer> bottomCut(nCols, 0);
  Integer bottom = start + D;
  bool finished = true;
  std::vector<TRVTableCellData*> seen;
  for (Integer c = nCols - 1; c >= 0; --c) {
    Integer mr = r, mc = c;
    TRVTableCellData* cell = Table->Rows()->GetMainCell(r, c, mr, mc);
    if (!cell || std::find(seen.begin(), seen.end(), cell) != seen.end()) continue;
    seen.push_back(cell);
    const bool continued = mr < firstRow || (mr == firstRow && !P->FTableTopCutLine.empty());
    const Integer page = continued ? P->TopCut(mc) : 1;
    if (page == 0) continue;
    const Integer cellStart = P->FRowStarts[std::max(mr - firstRow, 0)];
    TCellPtblRVData* doc = Info.CellDoc(mr, mc);
    // Below earlier rows of the part (a cell from above keeps row r here), a cell of row r that
    // cannot place its first page in what is left begins on the next part (cut value 1).
    if (i > 0 && mr == r && (deferRow || !DefersNot(cell, doc, Room(Y, cellStart), List))) {
      for (Integer s = mc; s < std::min(mc + cell->ColSpan(), nCols); ++s) bottomCut[s] = 1;
      finished = false;
      continue;
    }
    Integer ends;
    bool cellFinished = true;
    if (!doc || !ContentCounts(cell)) {
      if (doc && doc->CurPageNo == 0) {
        Integer limit = kRVTableNoHeightLimit;
        doc->FormatNextPage(limit, List, false);
      }
      ends = cellStart + Table->PxY(cell->BestHeight()) + D;
    } else {
      Integer room = Room(Y, cellStart);
      const Integer before = room;
      if (doc->CurPageNo < std::max(page, 1)) doc->FormatNextPage(room, List, FCH && mr >= h);
      charged += before - room;
      cellFinished = doc->Finished();
      ends = cellStart + doc->EndAt + D;
    }
    for (Integer s = mc; s < std::min(mc + cell->ColSpan(), nCols); ++s) bottomCut[s] = cellFinished ? 0 : doc->CurPageNo + 1;
    if (cellFinished)
      bottom = std::max(bottom, ends);
    else
      finished = false;
  }
  P->FRowFinished = finished;
  Complete(P, r, List, FCH);
  // A cut row takes what is left of the page (nothing, when its cells all begin on the next part).
  P->FRowStarts.push_back(finished ? bottom : std::max(Y, start));
  P->FRowIndices.push_back(r + 1);
  P->Height = P->FRowStarts.back() + E;
  if (finished) {
    if (r + 1 >= nRows) {
      Finish();
      return false;
    }
    return true;
  }
  P->FTableBottomCutLine = std::move(bottomCut);
  return true;
}

bool TRVTablePrintInfo::CanSplitFirst(Integer AY, const TRVScreenAndDevice& SaD, bool FirstOnPage,
                                      bool PageHasFootnotes, bool FootnotesChangeHeight, bool IgnorePageBreaks) {
  return TRVTableSplitter(*this, SaD).CanSplitFirst(AY, FirstOnPage, PageHasFootnotes, FootnotesChangeHeight);
}

bool TRVTablePrintInfo::SplitAt(Integer AY, const TRVScreenAndDevice& SaD, bool FirstOnPage,
                                TRVFootnoteRefList*& FootnoteRVDataList, Integer& MaxHeight,
                                bool FootnotesChangeHeight, bool IgnorePageBreaks) {
  return TRVTableSplitter(*this, SaD)
      .SplitAt(AY, FirstOnPage, FootnoteRVDataList, MaxHeight, FootnotesChangeHeight, IgnorePageBreaks);
}

void TRVTablePrintInfo::UnformatLastPage(TRVFootnoteRefList*& FootnoteRVDataList,
                                         Integer& ReleasedHeightAfterFootnotes, bool FootnotesChangeHeight) {
  auto& parts = PartsList();
  const Integer count = PartCount();
  if (count == 0) {
    RemoveAllFootnotes(FootnoteRVDataList, ReleasedHeightAfterFootnotes, FootnotesChangeHeight);
    return;
  }
  TRVTablePrintPart* P = Part(count - 1);
  const Integer first = P->FirstRow(), last = std::min(P->LastRow(), FTable->RowCount() - 1);
  const Integer nCols = FTable->ColCount();
  std::vector<TCellPtblRVData*> done;
  for (Integer r = first; r <= last; ++r)
    for (Integer c = 0; c < nCols; ++c) {
      Integer mr = r, mc = c;
      if (!FTable->Rows()->GetMainCell(r, c, mr, mc) || mc != c) continue;
      TCellPtblRVData* doc = CellDoc(mr, mc);
      if (!doc || std::find(done.begin(), done.end(), doc) != done.end()) continue;
      done.push_back(doc);
      // A cell continued from the part before drops the page this part showed; a cell that began
      // in this part forgets all its pages.
      if (mr < first || (mr == first && !P->FTableTopCutLine.empty())) {
        if (P->TopCut(mc) > 0)
          doc->UnformatLastPage(FootnoteRVDataList, ReleasedHeightAfterFootnotes, FootnotesChangeHeight);
      } else {
        doc->ResetPages(FootnoteRVDataList, ReleasedHeightAfterFootnotes, FootnotesChangeHeight,
                        mr < FHeadingRowCount);
      }
    }
  // The cut line goes back to the part before; the part's place is the one to build next.
  if (TRVTablePrintPart* prev = Part(count - 2)) prev->FTableBottomCutLine = std::move(P->FTableTopCutLine);
  while (parts.Count() > count) parts.DeleteAsPointer(parts.Count() - 1);
  parts.Delete(count - 1);
  parts.Add(nullptr);
  TRVMultiDrawItemInfo::UnformatLastPage(FootnoteRVDataList, ReleasedHeightAfterFootnotes, FootnotesChangeHeight);
}

// ---------------------------------------------------------------------------------------------
// Lookups

TCustomPrintableRVData* TRVTablePrintInfo::GetPrintableRVDataFor(TRVStoreSubRVData* Location) {
  auto* loc = dynamic_cast<TRVTableStoreSubRVData*>(Location);
  return loc ? CellDoc(loc->Row, loc->Col) : nullptr;
}

Integer TRVTablePrintInfo::GetLocalPageNoFor(TRVStoreSubRVData* Location, Integer PartIndex) {
  auto* loc = dynamic_cast<TRVTableStoreSubRVData*>(Location);
  TRVTablePrintPart* P = Part(PartIndex);
  // A slot outside the table or without a document, or a part that does not exist: no page.
  if (!loc || !CellDoc(loc->Row, loc->Col) || (PartIndex != -1 && !P)) return -1;
  if (!P || P->FirstRow() != loc->Row || P->FTableTopCutLine.empty()) return 1;
  return P->TopCut(loc->Col);
}

bool TRVTablePrintInfo::GetPartNo(TCustomRVData* RVData, Integer AItemNo, Integer OffsInItem, Integer& PartNo,
                                  Integer& LocalPageNo, Integer& LocalPageCount, TCustomPrintableRVData*& PtRVData) {
  PartNo = -1;
  LocalPageCount = 0;
  PtRVData = nullptr;
  const Integer nRows = FTable->RowCount(), nCols = FTable->ColCount();
  for (Integer r = 0; r < nRows; ++r)
    for (Integer c = 0; c < nCols; ++c) {
      TCellPtblRVData* doc = CellDoc(r, c);
      Integer page = 0;
      if (!doc || !doc->GetPageNo(RVData, AItemNo, OffsInItem, doc->FSourceDataForPrinting, page, LocalPageNo,
                                  LocalPageCount, PtRVData))
        continue;
      const Integer count = PartCount();
      if (count == 0) return true;
      if (r < FHeadingRowCount) {
        // A heading row is printed on every part (not on the first of a continued table).
        const bool cont = FTable->PrintOptions().Contains(rvtoContinue);
        PartNo = cont ? 1 : 0;
        LocalPageCount = cont ? count - 1 : count;
        return LocalPageCount > 0;
      }
      // The page inside the cell that shows the position.
      const Integer p = std::max<Integer>(page, 1);
      PartNo = count - 1;
      for (Integer k = 0; k < count; ++k) {
        TRVTablePrintPart* P = Part(k);
        if (P->FirstRow() > r) {
          PartNo = std::max(k - 1, 0);
          break;
        }
        if (P->FirstRow() == r) {
          const Integer cut = P->FTableTopCutLine.empty() ? 1 : P->TopCut(c);
          if (cut > 0 && p >= cut) {
            PartNo = std::min(k + p - cut, count - 1);
          } else {
            PartNo = std::max(k - 1, 0);
          }
          break;
        }
      }
      return true;
    }
  return false;
}

bool TRVTablePrintInfo::GetSubDocCoords(TRVStoreSubRVData* Location, Integer PartIndex, TRect& InnerCoords,
                                        TRect& OuterCoords, TPoint& Origin) {
  auto* loc = dynamic_cast<TRVTableStoreSubRVData*>(Location);
  TCellPtblRVData* doc = loc ? CellDoc(loc->Row, loc->Col) : nullptr;
  if (!doc) return false;
  TRVTablePrintSadScope scope(FTable, &sad);
  TRVTableCellData* cell = FTable->GetCells(loc->Row, loc->Col);
  const Integer CB = FTable->PxY(FTable->CellBorderWidth()), VP = FTable->PxY(FTable->CellVPadding()),
                VS = FTable->PxY(FTable->CellVSpacing());
  InnerCoords = TRect(doc->DX, doc->DY, doc->DX + doc->Width, doc->DY + doc->Height);
  TRVTablePrintPart* P = Part(PartIndex);
  if (PartIndex != -1 && !P) return false;
  Integer page = 1;
  const bool heading = P && loc->Row < std::min(FHeadingRowCount, P->FirstRow()) &&
                       !(PartIndex == 0 && FTable->PrintOptions().Contains(rvtoContinue));
  if (P && !heading) {
    const Integer first = P->FirstRow(), last = P->LastRow();
    const Integer span = std::min(cell->RowSpan(), FTable->RowCount() - loc->Row);
    // The cell must be shown in the part: it begins in it or reaches into its first row.
    if (loc->Row > last || loc->Row + span - 1 < first) return false;
    const Integer lastIndex = static_cast<Integer>(P->FRowStarts.size()) - 1;
    const Integer si = std::max(loc->Row - first, 0);
    const Integer ei = std::min(loc->Row + span - first, lastIndex);
    const Integer top = P->FRowStarts[si] + VP + CB;
    InnerCoords.Top = top;
    InnerCoords.Bottom = top + P->FRowStarts[ei] - P->FRowStarts[si] - (2 * (CB + VP) + VS);
    if (loc->Row <= first && !P->FTableTopCutLine.empty()) page = P->TopCut(loc->Col);
  }
  Origin = TPoint(InnerCoords.Left, InnerCoords.Top);
  const TRVCellVAlign align = cell->GetRealVAlign();
  if (align != rvcTop && page > 0) {
    const Integer shown =
        doc->Pages && page <= doc->CurPageNo ? doc->PageContentHeight(page) : doc->DocumentHeight;
    const Integer free = std::max(InnerCoords.Height() - shown, 0);
    Origin.Y += align == rvcMiddle ? free / 2 : free;
  }
  const Integer HP = FTable->PxX(FTable->CellHPadding());
  OuterCoords = TRect(InnerCoords.Left - HP, InnerCoords.Top - VP, InnerCoords.Right + HP, InnerCoords.Bottom + VP);
  return true;
}
