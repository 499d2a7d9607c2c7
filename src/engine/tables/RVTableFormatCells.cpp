// After the column widths: the columns are placed, every cell's content is formatted to its
// width, the rows are measured from the content and the best heights, stretched under cells that
// span rows and placed, and the cells whose text runs vertically are formatted last, into the
// height the rows gave them. A cell whose content and width did not change keeps its lines (and
// its content minimum) unless the pass asks for no caching. Where the columns keep their widths,
// a short layout lays out again only the bands of rows that changed: the edited row's after a
// change in the cell editor, and those of the cells whose numbers a count changed.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "PtRVData.h"
#include "RVEdit.h"
#include "RVGrIn.h"
#include "RVMarker.h"
#include "RVSeqItem.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "RVTableInplaceEdit.h"
#include "RVTableLayout.h"

namespace {

inline void RVTableHashMix(uint64_t& H, uint64_t V) {
  H ^= V;
  H *= 0x100000001b3ULL;
}

// Adds a temporary state to a document and takes it away again however the work ends (only
// when it was not there before, for states that may be nested).
struct TRVTableDocStateScope {
  TRVTableDocStateScope(TCustomRVData* AData, TRVState AState, bool OnlyIfAbsent)
      : Data(AData), St(AState), Remove(!OnlyIfAbsent || !AData->State.Contains(AState)) {
    Data->State.Include(St);
  }
  ~TRVTableDocStateScope() {
    if (Remove) Data->State.Exclude(St);
  }
  TCustomRVData* Data;
  TRVState St;
  bool Remove;
};

struct TRVTableStateScope {
  TRVTableStateScope(TRVTableItemInfo* ATable, TRVTableState AState) : Table(ATable), St(AState) {
    Table->FState.Include(St);
  }
  ~TRVTableStateScope() { Table->FState.Exclude(St); }
  TRVTableItemInfo* Table;
  TRVTableState St;
};

}  // namespace

uint32_t GRVTableFormatPass = 0;

// ---------------------------------------------------------------------------------------------
// Reuse of a cell's layout

uint64_t TRVTableCellData::LayoutKey() {
  if (GRVTableFormatPass != 0 && FKeyPass == GRVTableFormatPass) return FLayoutKey;
  const uint64_t key = ComputeLayoutKey();
  if (key != FLayoutKey || key == 0) {
    FLayoutKey = key;
    DropLayoutCache();
  }
  FKeyPass = GRVTableFormatPass;
  return key;
}

void TRVTableItemInfo::DropCellLayoutsMadeElsewhere() {
  // The hidden editor of an operation on many cells takes the items of the cells it works in,
  // tables among them, into its own document, where they are laid out on its canvas: what they
  // measured there does not hold once they are back, nor what they had measured here while there.
  TCustomRVData* main = FRows->MainRVData();
  TCustomRVData* root = main ? main->GetRootData() : nullptr;
  // A pass without caching follows changes the cells cannot see (the style sheet's): whatever
  // asks first during it (the document's minimum width, the table around this one) gets the
  // cells measured anew, and the rest of the pass reuses that.
  const bool newPass = GRVNoCachingPass != 0 && GRVNoCachingPass != FCellsNoCachingPass;
  // A table that was not in its document when the document was last laid out whole without
  // caching (it waited in an undo or redo list, or in the record of rows or cells taken out)
  // missed such a change: it is measured and laid out anew, the tables in its cells with it, as
  // each of them finds the same when its cell lays it out.
  const uint32_t whole = RVWholeNoCachingPassOf(root);
  const bool missed = !newPass && whole != 0 && static_cast<int32_t>(FCellsNoCachingPass - whole) < 0;
  if (root == FCellsLayoutRoot && !newPass && !missed) return;
  FCellsLayoutRoot = root;
  if (newPass) FCellsNoCachingPass = GRVNoCachingPass;
  if (missed) {
    FCellsNoCachingPass = whole;
    // The screen layout is made whole: its width is no longer one a layout may be kept for.
    Fmt->FWidth = 0;
    ResetShortLayout();
  }
  for (Integer r = 0; r < RowCount(); ++r)
    for (Integer c = 0; c < ColCount(); ++c)
      if (TRVTableCellData* cell = FRows->Get(r)->Get(c)) cell->DropLayoutCache();
}

namespace {

// The stamp a numbered item took when a count last gave its shown text another one; -1 for an
// item that is neither a list marker nor a sequence item (a note among them).
Int64 RVTableNumberStamp(TCustomRVItemInfo* Item) {
  if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(Item)) return marker->NumbersStamp;
  if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(Item)) return seq->NumbersStamp;
  return -1;
}

// Whether items From.. of Data hold a list marker or a sequence item whose stamp is above After,
// themselves or in the documents of an item among them (a table's cells, a box's text) at any
// depth (a cell that a cell editor edits is read in the editor). After -1: any such item.
bool RVTableItemsHoldNumbers(TCustomRVData& Data, Integer From, Int64 After) {
  for (Integer i = From; i < Data.ItemCount(); ++i) {
    TCustomRVItemInfo* item = Data.GetItem(i);
    if (item->StyleNo >= 0) continue;
    if (RVTableNumberStamp(item) > After) return true;
    if (!item->GetBoolValue(rvbpHasSubRVData)) continue;
    std::unique_ptr<TRVStoreSubRVData> store;
    for (TCustomRVData* sub = item->GetSubRVData(store, rvdFirst, nullptr); sub;
         sub = item->GetSubRVData(store, rvdNext, sub))
      if (TCustomRVData* shown = sub->GetRVData(); shown && RVTableItemsHoldNumbers(*shown, 0, After)) return true;
  }
  return false;
}

// Whether placing Cell moves anything: an item that its placing places (a control, a table), or
// anything of a rotated cell or of one a cell editor shows.
bool RVTableCellPlacesChildren(TRVTableCellData& Cell) {
  TCustomRVData* shown = Cell.GetRVData();
  if (Cell.IsVerticalText() || shown != &Cell) return true;
  for (Integer i = 0; i < Cell.ItemCount(); ++i) {
    TCustomRVItemInfo* item = Cell.GetItem(i);
    if (item->StyleNo >= 0) continue;
    auto* object = dynamic_cast<TRVNonTextItemInfo*>(item);
    if (object && object->PlacesWhenAdjusted()) return true;
  }
  return false;
}

}  // namespace

uint64_t TRVTableCellData::ComputeLayoutKey() {
  FHoldsNumbers = false;
  if (GetRVData() != this) {
    // The document shown instead (the cell editor's) changes with every keystroke, and walking it
    // for numbered items would cost its length each time: it counts as holding them, so that a
    // count that gives numbers other texts lays the table out whole.
    FHoldsNumbers = true;
    return 0;
  }
  // The style sheet is not part of it: a change there is followed by a pass without caching.
  uint64_t h = 0xcbf29ce484222325ULL;
  RVTableHashMix(h, static_cast<uint64_t>(Rotation()));
  RVTableHashMix(h, CellOptions().Bits());
  RVTableHashMix(h, static_cast<uint64_t>(ItemCount()));
  for (Integer i = 0; i < ItemCount(); ++i) {
    TCustomRVItemInfo* item = GetItem(i);
    // Objects may change their size without the cell knowing: their cells are always laid out.
    if (item->StyleNo < 0) {
      FHoldsNumbers = RVTableItemsHoldNumbers(*this, i, -1);
      return 0;
    }
    RVTableHashMix(h, static_cast<uint64_t>(item->StyleNo));
    RVTableHashMix(h, static_cast<uint64_t>(item->ParaNo));
    RVTableHashMix(h, item->ItemOptions().Bits());
    RVTableHashMix(h, std::hash<std::u16string_view>()(item->ItemText));
  }
  return h == 0 ? 1 : h;
}

Integer TRVTableCellData::GetMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas) {
  const uint64_t key = LayoutKey();
  // The resolution the minimum was measured for (0 on screen).
  const Integer ppi = sad ? sad->ppixDevice * 65536 + sad->ppixScreen : 0;
  if (key != 0 && FMinWidthValid && ppi == FMinWidthPPI) return FMinWidthValue;
  FMinWidthValid = false;
  const Integer w = MeasureMinWidth(sad, Canvas);
  FMinWidthValid = key != 0 && FLayoutKey == key;
  FMinWidthPPI = ppi;
  FMinWidthValue = w;
  return w;
}

bool TRVTableCellData::FormatContent(bool NoCaching, Integer HPadding, Integer VPadding) {
  const uint64_t key = LayoutKey();
  // The lines depend on the content's area, which the table's paddings take from the cell's box:
  // a cell of the same width whose paddings changed is laid out again.
  const Integer width = FWidth - 2 * HPadding, height = FHeight - 2 * VPadding;
  // A cell emptied and filled again with what it had lost its lines on the way.
  if (!NoCaching && key != 0 && FFormatValid && FFormatWidth == width &&
      (!IsVerticalText() || FFormatHeight == height) && (DrawItems.Count() > 0 || ItemCount() == 0))
    return false;
  FFormatValid = false;
  Format(NoCaching, false);
  FFormatValid = key != 0 && FLayoutKey == key;
  FFormatWidth = width;
  FFormatHeight = height;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Cells, rows

namespace {

// Formats one cell's content on screen, with the state that keeps the controls of its items where
// they are until the table is placed.
void RVTableFormatCellContent(TRVTableCellData* Cell, bool NoCaching, Integer HPadding, Integer VPadding) {
  TRVTableDocStateScope scope(Cell, rvstDoNotMoveChildren, false);
  Cell->FormatContent(NoCaching, HPadding, VPadding);
}

TRectPtblRVData* RVTablePrintCell(TRVTableItemFormattingInfo* AFmt, Integer Index) {
  if (!AFmt->Rows || Index >= AFmt->Rows->Count()) return nullptr;
  return dynamic_cast<TRectPtblRVData*>(static_cast<TObject*>(AFmt->Rows->Get(Index)));
}

bool RVTablePrintCellIsVertical(TRectPtblRVData* Data) {
  auto* cell = dynamic_cast<TRVTableCellData*>(Data->FSourceDataForPrinting);
  return cell && cell->IsVerticalText();
}

// The starts of the columns (Horizontal) or rows from their sizes, First for the first and Gap
// between the end of one's content and the start of the next one's; then every cell's padded
// area along that axis (its spans included) and its printable document's content area. Cells
// keep their screen geometry when printing unless the root reuses the print layout.
void RVTablePlaceAlong(TRVTableItemInfo* Table, TRVTableItemFormattingInfo* AFmt, bool Horizontal, Int64 First,
                       Int64 Pad, Int64 Gap) {
  const TRVIntegerList& sizes = Horizontal ? AFmt->ColWidths : AFmt->RowHeights;
  TRVIntegerList& starts = Horizontal ? AFmt->ColStarts : AFmt->RowStarts;
  const Integer n = sizes.Count();
  starts.Clear();
  for (Integer i = 0; i < n; ++i) {
    starts.Add(RVTableClampInt(First));
    First += sizes[i] + Gap;
  }
  TRVTableRows* rows = Table->Rows();
  TCustomRVData* root = rows->MainRVData() ? rows->MainRVData()->GetAbsoluteRootData() : nullptr;
  const bool setCells = !AFmt->Rows || (root && root->GetFlags().Contains(rvflCanReUsePrintFormatting));
  const Integer nRows = Table->RowCount(), nCols = Table->ColCount();
  // Every cell gets its top: no shift of rows is pending any more.
  if (setCells && !Horizontal) Table->FShortLayout.CellsPlacedAlongRows();
  for (Integer r = 0; r < nRows; ++r) {
    TRVTableRow* row = rows->Get(r);
    for (Integer c = 0; c < nCols; ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell) continue;
      const Integer i = Horizontal ? c : r;
      const Integer span = std::min(Horizontal ? cell->FColSpan : cell->FRowSpan, n - i);
      Int64 size = sizes[i] + 2 * Pad + (span - 1) * Gap;
      for (Integer k = i + 1; k < i + span; ++k) size += sizes[k];
      if (setCells) {
        (Horizontal ? cell->FLeft : cell->FTop) = starts[i];
        (Horizontal ? cell->FWidth : cell->FHeight) = RVTableClampInt(size);
      }
      if (TRectPtblRVData* p = RVTablePrintCell(AFmt, r * nCols + c)) {
        (Horizontal ? p->DX : p->DY) = RVTableClampInt(starts[i] + Pad);
        (Horizontal ? p->Width : p->Height) = RVTableClampInt(size - 2 * Pad);
      }
    }
  }
}

}  // namespace

void TRVTableItemInfo::FormatCells(TRVTableItemFormattingInfo* AFmt, bool NoCaching, bool Reformatting,
                                   bool& HasRotatedCells) {
  const Integer nRows = RowCount(), nCols = ColCount();
  const Int64 HP = PxX(FCellHPadding), CB = PxX(FCellBorderWidth);
  RVTablePlaceAlong(this, AFmt, true, static_cast<Int64>(PxX(FBorderWidth)) + PxX(FBorderHSpacing) + CB, HP,
                    2 * HP + 2 * CB + PxX(FCellHSpacing));
  const bool printing = AFmt->Rows != nullptr;
  TCustomRVData* root = FRows->MainRVData() ? FRows->MainRVData()->GetAbsoluteRootData() : nullptr;
  if (printing) {
    for (Integer i = 0; i < AFmt->Rows->Count(); ++i) {
      TRectPtblRVData* p = RVTablePrintCell(AFmt, i);
      if (!p) continue;
      if (RVTablePrintCellIsVertical(p))
        HasRotatedCells = true;
      else
        p->Format(NoCaching, false);
    }
    return;
  }
  TRVTableDocStateScope partial(root ? root : FRows->MainRVData(), rvstFormattingPart, true);
  const Integer VP = PxY(FCellVPadding);
  bool numbers = false;
  FShortLayout.ListingObjectCells();
  for (Integer r = 0; r < nRows; ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < nCols; ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell) continue;
      // The cell's fingerprint of this pass (its formatting takes it) says whether it holds
      // numbered items.
      // Cells that hold more than text (a cell holding only text has a key of its content) and
      // rotated ones, formatted later, are listed for placing.
      // (Their content minimums were measured for the columns' widths before.)
      if (cell->IsVerticalText()) {
        HasRotatedCells = true;
        cell->LayoutKey();
        FShortLayout.ListObjectCell(r, c, cell->FMinWidthValue, true);
      } else {
        RVTableFormatCellContent(cell, NoCaching, static_cast<Integer>(HP), VP);
        if (cell->FLayoutKey == 0)
          FShortLayout.ListObjectCell(r, c, cell->FMinWidthValue, RVTableCellPlacesChildren(*cell));
      }
      numbers = numbers || cell->FHoldsNumbers;
    }
  }
  FShortLayout.CellsFormatted(numbers);
  SyncInplaceEditor(false, Reformatting);
}

void TRVTableItemInfo::SyncInplaceEditor(bool Vertical, bool Reformatting) {
  if (!FInplaceEditor || ChosenCellRow < 0 || ChosenCellCol < 0 || ChosenCellRow >= RowCount() ||
      ChosenCellCol >= ColCount())
    return;
  TRVTableCellData* cell = GetCells(ChosenCellRow, ChosenCellCol);
  if (!cell || cell->IsVerticalText() != Vertical) return;
  TRVTableStateScope scope(this, rvtsInplaceIsReformatting);
  const Integer old = FInplaceEditor->Width();
  FInplaceEditor->SetWidth(cell->FWidth);
  // New paddings (the editor's margins) or a new alignment: the editor's lines follow now, before
  // the rows take the cell's height from them.
  if (FState.Contains(rvtsFormatInplace))
    FormatInplaceEditor();
  else if (FInplaceEditor->Width() == old && Reformatting)
    FInplaceEditor->Reformat();
}

void TRVTableItemInfo::PlaceRows(TRVTableItemFormattingInfo* AFmt) {
  const Int64 VP = PxY(FCellVPadding), CBY = PxY(FCellBorderWidth);
  RVTablePlaceAlong(this, AFmt, false, CBY + PxY(FBorderWidth) + PxY(FBorderVSpacing), VP,
                    PxY(FCellVSpacing) + 2 * VP + 2 * CBY);
}

void TRVTableItemInfo::FormatRotatedCells(TRVTableItemFormattingInfo* AFmt, bool NoCaching, bool Reformatting) {
  if (AFmt->Rows) {
    for (Integer i = 0; i < AFmt->Rows->Count(); ++i)
      if (TRectPtblRVData* p = RVTablePrintCell(AFmt, i); p && RVTablePrintCellIsVertical(p))
        p->Format(NoCaching, false);
    return;
  }
  TCustomRVData* root = FRows->MainRVData() ? FRows->MainRVData()->GetAbsoluteRootData() : nullptr;
  TRVTableDocStateScope partial(root ? root : FRows->MainRVData(), rvstFormattingPart, true);
  const Integer nRows = RowCount(), nCols = ColCount();
  const Integer HP = PxX(FCellHPadding), VP = PxY(FCellVPadding);
  for (Integer r = 0; r < nRows; ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < nCols; ++c)
      if (TRVTableCellData* cell = row->Get(c); cell && cell->IsVerticalText())
        RVTableFormatCellContent(cell, NoCaching, HP, VP);
  }
  SyncInplaceEditor(true, Reformatting);
}

namespace {

// The height of a line of an empty first text item when printing: a space in its text style and
// its paragraph's spacing.
Int64 RVTableEmptyLineHeight(TRVTableItemInfo* Table, TRVTableCellData* Cell, TCanvas* Canvas,
                             TRVGraphicInterface* GI) {
  if (Cell->ItemCount() == 0 || !Canvas || !GI) return 0;
  TCustomRVItemInfo* item = Cell->GetItem(0);
  if (item->StyleNo < 0) return 0;
  TRVStyle* style = Cell->GetRVStyle();
  if (!style) return 0;
  const Integer styleNo = Cell->GetActualTextStyle(item);
  if (styleNo < 0 || styleNo >= style->TextStyles()->Count()) return 0;
  style->ApplyStyle(Canvas, styleNo, rvbdUnspecified, true, false, nullptr, false, false, Cell->UseVerticalFonts(),
                    Table->cursad, Cell->GetPixelsPerInch());
  Char space[] = u" ";
  Int64 h = GI->TextSize(Canvas, space, 1, false, false).cy;
  if (item->ParaNo >= 0 && item->ParaNo < style->ParaStyles()->Count()) {
    TParaInfo* para = style->ParaStyles()->GetItem(item->ParaNo);
    h += Table->PxY(para->SpaceBefore()) + Table->PxY(para->SpaceAfter());
  }
  return h;
}

// The heights of rows First..Last (Heights[k - First] for row k) stretched where a cell spanning
// rows among them needs more (Need: the cell's height with its paddings) than the rows it spans
// give it, the rows in which no cell ends inside the span taking the growth first; answers how
// much the rows grew together. The cells of those rows span no row after Last (but where the
// grid ends).
template <class TNeed>
Int64 RVTableStretchUnderSpans(TRVTableRows* Rows, Integer First, Integer Last, Int64* Heights, Int64 VP, Int64 SpanGap,
                               const TNeed& Need) {
  Int64 grown = 0;
  auto height = [&](Integer k) -> Int64& { return Heights[k - First]; };
  for (Integer r = First; r <= Last; ++r) {
    TRVTableRow* row = Rows->Get(r);
    for (Integer c = 0; c < row->Count(); ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell || cell->FRowSpan <= 1) continue;
      const Integer span = std::min(cell->FRowSpan, Last + 1 - r);
      const Int64 need = Need(cell, r, c);
      Int64 avail = (span - 1) * SpanGap;
      for (Integer k = r; k < r + span; ++k) avail += height(k) + 2 * VP;
      if (avail >= need) continue;
      Int64 amount = need - avail;
      grown += amount;
      std::vector<Integer> taking;
      for (Integer k = r; k < r + span; ++k)
        if (!Rows->Get(k)->HasCellEndingWithin(k, r, span)) taking.push_back(k);
      if (taking.empty())
        for (Integer k = r; k < r + span; ++k) taking.push_back(k);
      Int64 sum = 0;
      for (Integer k : taking) sum += height(k);
      for (size_t i = 0; i < taking.size(); ++i) {
        const Integer k = taking[i];
        // The last taking row gets what is left, also when the rows' heights add up to 0.
        const Int64 share = i + 1 == taking.size() ? amount : RVTableMulDiv(height(k), amount, sum);
        amount -= share;
        sum -= height(k);
        height(k) += share;
      }
    }
  }
  return grown;
}

}  // namespace

void TRVTableItemInfo::FormatRowsAndCells(TRVTableItemFormattingInfo* AFmt, TCanvas* Canvas,
                                          TRVDocWidthChangeStates AState, TRVGraphicInterface* GraphicInterface) {
  const bool noCaching = AState.Contains(rvdwcsNoCaching), reformatting = AState.Contains(rvdwcsReformatting);
  const Integer nRows = RowCount(), nCols = ColCount();
  bool hasRotated = false;
  FormatCells(AFmt, noCaching, reformatting, hasRotated);

  const Int64 VP = PxY(FCellVPadding), VS = PxY(FCellVSpacing), CBY = PxY(FCellBorderWidth);
  Int64 height = 2 * (nRows * VP + PxY(FBorderWidth) + PxY(FBorderVSpacing)) + (nRows - 1) * VS + 2 * nRows * CBY;
  const bool printing = AFmt->Rows != nullptr;
  const bool ignoreContentHeight = FOptions.Contains(rvtoIgnoreContentHeight);
  auto contentCounts = [&](TRVTableCellData* cell) {
    return !cell->IsVerticalText() && !(ignoreContentHeight && cell->FBestHeight > 0);
  };
  std::vector<Int64> heights(nRows);
  for (Integer r = 0; r < nRows; ++r) {
    TRVTableRow* row = FRows->Get(r);
    Int64 h;
    if (!printing) {
      h = row->GetHeight();
    } else {
      h = 0;
      for (Integer c = 0; c < nCols; ++c) {
        TRVTableCellData* cell = row->Get(c);
        if (!cell || cell->FRowSpan != 1) continue;
        if (cell->FBestHeight > 0) h = std::max<Int64>(h, PxY(cell->FBestHeight));
        if (!contentCounts(cell)) continue;
        TRectPtblRVData* p = RVTablePrintCell(AFmt, r * nCols + c);
        Int64 ch = p ? p->DocumentHeight : ScreenToDeviceY(cell->DocumentHeight);
        if (ch == 0) ch = RVTableEmptyLineHeight(this, cell, Canvas, GraphicInterface);
        h = std::max(h, ch);
      }
      if (h == 0) h = 10;
    }
    heights[r] = h;
    height += h;
  }

  // Rows stretched under cells spanning rows whose content needs more.
  if (nRows > 0)
    height += RVTableStretchUnderSpans(FRows.get(), 0, nRows - 1, heights.data(), VP, VS + 2 * CBY,
                                       [&](TRVTableCellData* cell, Integer r, Integer c) -> Int64 {
                                         if (!printing)
                                           return static_cast<Int64>(cell->GetCellHeight()) +
                                                  2 * cell->GetCellVPadding();
                                         Int64 need = cell->FBestHeight > 0 ? PxY(cell->FBestHeight) : 0;
                                         if (contentCounts(cell))
                                           if (TRectPtblRVData* p = RVTablePrintCell(AFmt, r * nCols + c))
                                             need = std::max<Int64>(need, p->DocumentHeight);
                                         return need + 2 * VP;
                                       });
  AFmt->RowHeights.Clear();
  for (Integer r = 0; r < nRows; ++r) AFmt->RowHeights.Add(RVTableClampInt(heights[r]));
  AFmt->FHeight = RVTableClampInt(height);
  PlaceRows(AFmt);
  if (hasRotated) FormatRotatedCells(AFmt, noCaching, reformatting);
  AfterFormat(AFmt);
}

// ---------------------------------------------------------------------------------------------
// The short layout

namespace {

// The starts of the rows after Last move by Delta, and with them the cells of those rows: without
// touching the cells, as a shift pending for every cell whose placed top is at least that of the
// row after Last (the rows' starts ascend). A shift pending from other rows goes into the cells
// first; where the starts do not ascend, the cells move now. Gap: what lies between one row's
// content and the next one's.
void RVTableMoveRowsBelow(TRVTableItemInfo* Table, Integer Last, Integer Delta, Int64 Gap) {
  TRVIntegerList& starts = Table->GetFormattingInfo()->RowStarts;
  const Integer n = starts.Count();
  TRVTableShortLayout& s = Table->FShortLayout;
  if (s.TopShift != 0 && s.TopShiftRow != Last + 1) Table->ApplyTopShift();
  bool lazy = true;
  // (A shift pending here is one on the same rows.)
  const Integer from = s.TopShift != 0 ? s.TopShiftFrom : starts.Get(Last + 1);
  if (s.TopShift == 0) {
    // The cells' tops are their rows' starts now: the first row after Last must start below
    // every row before it and at or above every row after it. Rows of no negative height
    // follow one another without a negative gap: then the starts never descend.
    if (Gap >= 0)
      lazy = starts.Get(Last) < from;
    else
      for (Integer i = 0; i < n && lazy; ++i) lazy = i <= Last ? starts.Get(i) < from : starts.Get(i) >= from;
  }
  for (Integer i = Last + 1; i < n; ++i) starts.Put(i, starts.Get(i) + Delta);
  if (lazy) {
    s.ShiftRowsBelow(Last, from, Delta);
    return;
  }
  for (Integer k = Last + 1; k < Table->RowCount(); ++k) {
    TRVTableRow* below = Table->Rows()->Get(k);
    for (Integer c = 0; c < below->Count(); ++c)
      if (TRVTableCellData* cell = below->Get(c)) cell->FTop += Delta;
  }
}

// The band of Row: First..Last, the fewest rows around it that no cell spans across (the heights
// of their rows depend on their own cells alone). False where a cell of the band runs vertically
// (laid out after the rows).
bool RVTableRowBand(TRVTableItemInfo* Table, Integer Row, Integer& First, Integer& Last) {
  TRVTableRows* rows = Table->Rows();
  const Integer nRows = Table->RowCount();
  First = Last = Row;
  for (bool grew = true; grew;) {
    grew = false;
    // A cell from above that reaches into the band covers a slot of its first row (the rows a
    // cell spans follow one another).
    TRVTableRow* top = rows->Get(First);
    for (Integer c = 0; c < top->Count() && !grew; ++c) {
      if (top->Get(c)) continue;
      Integer mr = First, mc = c;
      rows->GetMainCell(First, c, mr, mc);
      if (mr < First) {
        First = mr;
        grew = true;
      }
    }
    for (Integer r = First; r <= Last; ++r) {
      TRVTableRow* row = rows->Get(r);
      for (Integer c = 0; c < row->Count(); ++c)
        if (TRVTableCellData* cell = row->Get(c)) {
          if (cell->IsVerticalText()) return false;
          if (const Integer end = std::min(r + cell->FRowSpan, nRows) - 1; end > Last) {
            Last = end;
            grew = true;
          }
        }
    }
  }
  return true;
}

}  // namespace

void TRVTableShortLayout::Reset(TRVTableRows* Rows) {
  if (Rows) ApplyTopShift(*Rows);
  TRVTableShortLayout kept;
  kept.HoldsNumbers = HoldsNumbers;
  kept.CellsHeldNumbers = CellsHeldNumbers;
  kept.ShownNumbersStamp = ShownNumbersStamp;
  kept.MinWidthPlus = MinWidthPlus;
  *this = std::move(kept);
}

void TRVTableShortLayout::ApplyTopShift(TRVTableRows& Rows) {
  if (TopShift == 0) return;
  const Integer shift = TopShift, from = TopShiftFrom;
  TopShift = 0;
  for (Integer r = 0; r < Rows.RowCount(); ++r) {
    TRVTableRow* row = Rows.Get(r);
    for (Integer c = 0; c < row->Count(); ++c)
      if (TRVTableCellData* cell = row->Get(c); cell && cell->FTop >= from) cell->FTop += shift;
  }
}

void TRVTableShortLayout::ShiftRowsBelow(Integer Row, Integer From, Integer Delta) {
  if (TopShift == 0) {
    TopShiftRow = Row + 1;
    TopShiftFrom = From;
  }
  TopShift += Delta;
}

void TRVTableShortLayout::LaidOutWhole(Integer ADocWidth, Integer EditedMin, bool ContentSizes) {
  DocWidth = ADocWidth;
  EditedMinWidth = EditedMin;
  ContentSizesColumns = ContentSizes;
}

bool TRVTableShortLayout::MinWidthPlusMoves(Integer Min, Integer ADocWidth) {
  // A minimum that stays, or one that stays within the document's width where the old one was,
  // leaves the document's width alone.
  const bool moves = !(Min == MinWidthPlus || (Min <= ADocWidth && MinWidthPlus < ADocWidth));
  MinWidthPlus = Min;
  return moves;
}

void TRVTableShortLayout::ListObjectCell(Integer Row, Integer Col, Integer MinWidth, bool Places) {
  auto at = std::lower_bound(ObjectCells.begin(), ObjectCells.end(), std::make_pair(Row, Col),
                             [](const TObjectCell& o, const std::pair<Integer, Integer>& k) {
                               return o.Row < k.first || (o.Row == k.first && o.Col < k.second);
                             });
  if (at != ObjectCells.end() && at->Row == Row && at->Col == Col)
    at->Places = Places;
  else
    ObjectCells.insert(at, {Row, Col, MinWidth, Places});
}

bool TRVTableShortLayout::PlacesListedCellsOnly(const TCustomVazeVedaEdit* Editor, Integer EditorLeft,
                                                Integer EditorTop, Integer X, Integer Y) const {
  return PlaceListedCells && !PlacementPending && Editor && Editor == PlacedEditor &&
         EditorLeft - PlacedEditorLeft == X - PlacedX && EditorTop - PlacedEditorTop == Y - PlacedY;
}

void TRVTableShortLayout::Placed(TCustomVazeVedaEdit* Editor, Integer EditorLeft, Integer EditorTop, Integer X,
                                 Integer Y) {
  CellsToPlace.clear();
  PlaceListedCells = false;
  PlacementPending = false;
  PlacedX = X;
  PlacedY = Y;
  PlacedEditor = Editor;
  PlacedEditorLeft = EditorLeft;
  PlacedEditorTop = EditorTop;
}

bool TRVTableItemInfo::LayOutShort(TRVDocWidthChangeStates AState, bool EditedRow, TCanvas* Canvas) {
  TRVTableItemFormattingInfo* f = Fmt.get();
  TRVTableShortLayout& s = FShortLayout;
  const Integer nRows = RowCount(), nCols = ColCount();
  // (A layout whose width was taken away is to be made whole.)
  if (f->Rows || f->FWidth == 0 || f->ColWidths.Count() != nCols || f->ColStarts.Count() != nCols ||
      f->RowHeights.Count() != nRows || f->RowStarts.Count() != nRows || FState.Contains(rvtsFormatInplace))
    return false;
  auto* editor = dynamic_cast<TRVTableInplaceEdit*>(FInplaceEditor);
  if (editor && editor->Closed()) editor = nullptr;
  // The rows that changed: the edited one, and those of the cells whose numbers a count changed
  // (only cells that hold more than text can show numbers). Numbers of another width may widen a
  // cell's content: the columns are sized again then.
  std::vector<Integer> changed;
  TRVTableCellData* edited = nullptr;
  if (EditedRow) {
    const Integer r = ChosenCellRow;
    if (!editor || r < 0 || r >= nRows || ChosenCellCol < 0 || ChosenCellCol >= nCols) return false;
    edited = GetCells(r, ChosenCellCol);
    if (!edited || edited != editor->FCell) return false;
    changed.push_back(r);
  }
  if (NumbersMayHaveChanged()) {
    TCanvas* canvas = CellsCanvas(Canvas);
    for (const TRVTableShortLayout::TObjectCell& at : s.ObjectCells) {
      TRVTableCellData* cell = at.Row < nRows && at.Col < nCols ? GetCells(at.Row, at.Col) : nullptr;
      TCustomRVData* shown = cell && cell != edited ? cell->GetRVData() : nullptr;
      if (!shown || !RVTableItemsHoldNumbers(*shown, 0, s.ShownNumbersStamp)) continue;
      if (s.ContentSizesColumns && cell->GetMinWidth(nullptr, canvas) != at.MinWidth) return false;
      changed.push_back(at.Row);
    }
  }
  if (changed.empty()) {
    s.NumbersShown(NumbersStamp());
    return true;
  }
  // The bands of the changed rows, in order; bands that meet are one.
  std::sort(changed.begin(), changed.end());
  std::vector<std::pair<Integer, Integer>> bands;
  for (Integer r : changed) {
    if (!bands.empty() && r <= bands.back().second) continue;
    Integer first = r, last = r;
    if (!RVTableRowBand(this, r, first, last)) return false;
    while (!bands.empty() && first <= bands.back().second) {
      first = std::min(first, bands.back().first);
      bands.pop_back();
    }
    bands.emplace_back(first, last);
  }
  const Integer first = bands.front().first, last = bands.back().second;
  auto inBand = [&](Integer r) {
    for (const auto& b : bands)
      if (r >= b.first && r <= b.second) return true;
    return false;
  };
  // The bands' cells are formatted to their widths as FormatCells formats every cell (those whose
  // content did not change keep their lines), and the editor follows its cell.
  const Int64 VP = PxY(FCellVPadding), gap = PxY(FCellVSpacing) + 2 * VP + 2 * static_cast<Int64>(PxY(FCellBorderWidth));
  {
    TCustomRVData* root = FRows->MainRVData() ? FRows->MainRVData()->GetAbsoluteRootData() : nullptr;
    TRVTableDocStateScope partial(root ? root : FRows->MainRVData(), rvstFormattingPart, true);
    const Integer HP = PxX(FCellHPadding);
    for (const auto& b : bands)
      for (Integer r = b.first; r <= b.second; ++r) {
        TRVTableRow* row = FRows->Get(r);
        for (Integer c = 0; c < nCols; ++c)
          if (TRVTableCellData* cell = row->Get(c)) RVTableFormatCellContent(cell, false, HP, static_cast<Integer>(VP));
      }
  }
  if (editor && inBand(ChosenCellRow)) SyncInplaceEditor(false, AState.Contains(rvdwcsReformatting));
  // The heights the bands' own cells give their rows now; the rows between the bands keep theirs.
  std::vector<Int64> heights(static_cast<size_t>(last - first + 1));
  for (Integer r = first; r <= last; ++r)
    heights[r - first] = inBand(r) ? FRows->Get(r)->GetHeight() : f->RowHeights.Get(r);
  for (const auto& b : bands)
    RVTableStretchUnderSpans(FRows.get(), b.first, b.second, heights.data() + (b.first - first), VP, gap - 2 * VP,
                             [](TRVTableCellData* cell, Integer, Integer) {
                               return static_cast<Int64>(cell->GetCellHeight()) + 2 * cell->GetCellVPadding();
                             });
  // The rows' starts from the first band's on. (Sizes that the whole layout would cut to the
  // Integer range take that layout.)
  const Int64 limit = INT_MAX / 4;
  std::vector<Int64> starts(heights.size());
  starts[0] = f->RowStarts.Get(first);
  Int64 delta = 0;
  for (Integer r = first; r <= last; ++r) {
    const Int64 h = heights[r - first];
    if (h + 2 * VP > limit) return false;
    delta += h - f->RowHeights.Get(r);
    if (r < last) starts[r - first + 1] = starts[r - first] + h + gap;
  }
  if (std::abs(static_cast<Int64>(f->FHeight) + delta) > limit ||
      std::abs(static_cast<Int64>(f->RowStarts.Get(nRows - 1)) + delta) > limit)
    return false;
  // The cells of rows after the first get their new tops: a shift pending on rows among them, or
  // one that such a top would take, goes into the cells first (the rows it applies to are those
  // after the last laid out before, and their cells' tops above all others).
  if (s.TopShift != 0 && last > first) {
    bool apply = last >= s.TopShiftRow;
    for (Integer r = first + 1; r <= last && !apply; ++r) apply = starts[r - first] >= s.TopShiftFrom;
    if (apply) ApplyTopShift();
  }
  bool moved = delta != 0;
  for (Integer r = first; r <= last; ++r) {
    const Integer start = static_cast<Integer>(starts[r - first]);
    moved = moved || start != f->RowStarts.Get(r);
    f->RowHeights.Put(r, static_cast<Integer>(heights[r - first]));
    f->RowStarts.Put(r, start);
    TRVTableRow* row = FRows->Get(r);
    const bool band = inBand(r);
    for (Integer c = 0; c < nCols; ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell) continue;
      // (The first row keeps its start, and its cells their top with any shift pending on it.)
      if (r > first) cell->FTop = start;
      if (!band) continue;
      const Integer span = std::min(cell->FRowSpan, nRows - r);
      Int64 size = 2 * VP + (span - 1) * gap;
      for (Integer k = r; k < r + span; ++k) size += heights[k - first];
      cell->FHeight = static_cast<Integer>(size);
    }
  }
  f->FHeight = static_cast<Integer>(f->FHeight + delta);
  if (delta != 0 && last + 1 < nRows) RVTableMoveRowsBelow(this, last, static_cast<Integer>(delta), gap);
  // The bands' cells that hold more than text now are listed with the content minimum that the
  // columns keep (the edited cell's is the one its change kept); numbers their cells show count.
  for (const auto& b : bands)
    for (Integer r = b.first; r <= b.second; ++r)
      for (Integer c = 0; c < nCols; ++c) {
        TRVTableCellData* cell = GetCells(r, c);
        if (!cell) continue;
        if (cell->FHoldsNumbers) s.CellShowsNumbers();
        if (cell->FLayoutKey == 0)
          s.ListObjectCell(r, c, cell == edited ? s.EditedMinWidth : cell->FMinWidthValue,
                           RVTableCellPlacesChildren(*cell));
      }
  s.NumbersShown(NumbersStamp());
  // What AdjustInserted places next: the bands' cells, and the cells holding more than text that
  // moved (their controls and nested tables move with them). A placement of every cell still due
  // places them all.
  if (!s.PlacesEveryCell()) {
    s.PlaceListedCellsNext();
    for (const auto& b : bands)
      for (Integer r = b.first; r <= b.second; ++r)
        for (Integer c = 0; c < nCols; ++c)
          if (GetCells(r, c)) s.ListCellToPlace(r, c);
    if (moved)
      for (const TRVTableShortLayout::TObjectCell& at : s.ObjectCells)
        if (at.Places && at.Row > first && !inBand(at.Row)) s.ListCellToPlace(at.Row, at.Col);
  }
  if (editor) ++InplaceRowLayouts;
  AfterFormat(f);
  return true;
}
