// After the column widths: the columns are placed, every cell's content is formatted to its
// width, the rows are measured from the content and the best heights, stretched under cells that
// span rows and placed, and the cells whose text runs vertically are formatted last, into the
// height the rows gave them. A cell whose content and width did not change keeps its lines (and
// its content minimum) unless the pass asks for no caching.
#include <algorithm>
#include <climits>
#include <vector>

#include "PtRVData.h"
#include "RVEdit.h"
#include "RVStyle.h"
#include "RVTable.h"

namespace {

Integer RVTableCellsClamp(Int64 V) { return V > INT_MAX ? INT_MAX : V < INT_MIN ? INT_MIN : static_cast<Integer>(V); }

Int64 RVTableCellsMulDiv(Int64 A, Int64 B, Int64 C) {
  if (C == 0) return 0;
  __int128 p = static_cast<__int128>(A) * B;
  const bool negative = (p < 0) != (C < 0);
  if (p < 0) p = -p;
  __int128 c = C < 0 ? -static_cast<__int128>(C) : C;
  __int128 q = (p + c / 2) / c;
  if (negative) q = -q;
  return q > INT_MAX ? INT_MAX : q < INT_MIN ? INT_MIN : static_cast<Int64>(q);
}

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

// The formatting pass of a table in progress (0: none). Cells remember their fingerprint for it,
// since their content does not change while their table is laid out.
uint32_t GRVTableFormatPass = 0;

// ---------------------------------------------------------------------------------------------
// Reuse of a cell's layout

uint64_t TRVTableCellData::LayoutKey() {
  if (GRVTableFormatPass != 0 && FKeyPass == GRVTableFormatPass) return FKeyMemo;
  const uint64_t key = ComputeLayoutKey();
  if (GRVTableFormatPass != 0) {
    FKeyPass = GRVTableFormatPass;
    FKeyMemo = key;
  }
  return key;
}

uint64_t TRVTableCellData::ComputeLayoutKey() {
  if (GetRVData() != this) return 0;
  uint64_t h = 0xcbf29ce484222325ULL;
  RVTableHashMix(h, reinterpret_cast<uintptr_t>(GetRVStyle()));
  RVTableHashMix(h, static_cast<uint64_t>(FRotation));
  RVTableHashMix(h, FOptions.Bits());
  RVTableHashMix(h, static_cast<uint64_t>(ItemCount()));
  for (Integer i = 0; i < ItemCount(); ++i) {
    TCustomRVItemInfo* item = GetItem(i);
    // Objects may change their size without the cell knowing: their cells are always laid out.
    if (item->StyleNo < 0) return 0;
    RVTableHashMix(h, static_cast<uint64_t>(item->StyleNo));
    RVTableHashMix(h, static_cast<uint64_t>(item->ParaNo));
    RVTableHashMix(h, item->ItemOptions().Bits());
    RVTableHashMix(h, item->ItemText.size());
    for (Char ch : item->ItemText) RVTableHashMix(h, ch);
  }
  return h == 0 ? 1 : h;
}

Integer TRVTableCellData::GetMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas) {
  const uint64_t key = LayoutKey();
  // The resolution the minimum was measured for (0 on screen).
  const Integer ppi = sad ? sad->ppixDevice * 65536 + sad->ppixScreen : 0;
  if (key != 0 && key == FMinWidthKey && ppi == FMinWidthPPI) return FMinWidthValue;
  const Integer w = MeasureMinWidth(sad, Canvas);
  FMinWidthKey = key;
  FMinWidthPPI = ppi;
  FMinWidthValue = w;
  return w;
}

bool TRVTableCellData::FormatContent(bool NoCaching) {
  const uint64_t key = LayoutKey();
  // A cell emptied and filled again with what it had lost its lines on the way.
  if (!NoCaching && key != 0 && key == FFormatKey && FFormatWidth == FWidth &&
      (!IsVerticalText() || FFormatHeight == FHeight) && (DrawItems.Count() > 0 || ItemCount() == 0))
    return false;
  FFormatKey = 0;
  Format(NoCaching, false);
  FFormatKey = key;
  FFormatWidth = FWidth;
  FFormatHeight = FHeight;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Cells, rows

namespace {

// Formats one cell's content on screen, with the state that keeps the controls of its items where
// they are until the table is placed.
void RVTableFormatCellContent(TRVTableCellData* Cell, bool NoCaching) {
  TRVTableDocStateScope scope(Cell, rvstDoNotMoveChildren, false);
  Cell->FormatContent(NoCaching);
}

TRectPtblRVData* RVTablePrintCell(TRVTableItemFormattingInfo* AFmt, Integer Index) {
  if (!AFmt->Rows || Index >= AFmt->Rows->Count()) return nullptr;
  return dynamic_cast<TRectPtblRVData*>(static_cast<TObject*>(AFmt->Rows->Get(Index)));
}

bool RVTablePrintCellIsVertical(TRectPtblRVData* Data) {
  auto* cell = dynamic_cast<TRVTableCellData*>(Data->FSourceDataForPrinting);
  return cell && cell->IsVerticalText();
}

}  // namespace

void TRVTableItemInfo::FormatCells(TRVTableItemFormattingInfo* AFmt, bool NoCaching, bool Reformatting,
                                   bool& HasRotatedCells) {
  const Integer nRows = RowCount(), nCols = ColCount();
  const Int64 HP = PxX(FCellHPadding), CB = PxX(FCellBorderWidth);
  const Int64 G = 2 * HP + 2 * CB + PxX(FCellHSpacing);
  AFmt->ColStarts.Clear();
  Int64 x = static_cast<Int64>(PxX(FBorderWidth)) + PxX(FBorderHSpacing) + CB;
  for (Integer c = 0; c < nCols; ++c) {
    AFmt->ColStarts.Add(RVTableCellsClamp(x));
    x += AFmt->ColWidths[c] + G;
  }
  const bool printing = AFmt->Rows != nullptr;
  TCustomRVData* root = FRows->MainRVData() ? FRows->MainRVData()->GetAbsoluteRootData() : nullptr;
  const bool setCells = !printing || (root && root->GetFlags().Contains(rvflCanReUsePrintFormatting));
  for (Integer r = 0; r < nRows; ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < nCols; ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell) continue;
      const Integer span = std::min(cell->FColSpan, nCols - c);
      Int64 w = AFmt->ColWidths[c] + 2 * HP + (span - 1) * G;
      for (Integer k = c + 1; k < c + span; ++k) w += AFmt->ColWidths[k];
      if (setCells) {
        cell->FLeft = AFmt->ColStarts[c];
        cell->FWidth = RVTableCellsClamp(w);
      }
      if (TRectPtblRVData* p = RVTablePrintCell(AFmt, r * nCols + c)) {
        p->DX = RVTableCellsClamp(AFmt->ColStarts[c] + HP);
        p->Width = RVTableCellsClamp(w - 2 * HP);
      }
    }
  }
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
  for (Integer r = 0; r < nRows; ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < nCols; ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell) continue;
      if (cell->IsVerticalText())
        HasRotatedCells = true;
      else
        RVTableFormatCellContent(cell, NoCaching);
    }
  }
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
  if (FInplaceEditor->Width() == old && Reformatting) FInplaceEditor->Reformat();
}

void TRVTableItemInfo::PlaceRows(TRVTableItemFormattingInfo* AFmt) {
  const Integer nRows = RowCount(), nCols = ColCount();
  const Int64 VP = PxY(FCellVPadding), CBY = PxY(FCellBorderWidth);
  const Int64 H = PxY(FCellVSpacing) + 2 * VP + 2 * CBY;
  AFmt->RowStarts.Clear();
  Int64 y = CBY + PxY(FBorderWidth) + PxY(FBorderVSpacing);
  for (Integer r = 0; r < nRows; ++r) {
    AFmt->RowStarts.Add(RVTableCellsClamp(y));
    y += AFmt->RowHeights[r] + H;
  }
  const bool printing = AFmt->Rows != nullptr;
  TCustomRVData* root = FRows->MainRVData() ? FRows->MainRVData()->GetAbsoluteRootData() : nullptr;
  const bool setCells = !printing || (root && root->GetFlags().Contains(rvflCanReUsePrintFormatting));
  for (Integer r = 0; r < nRows; ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < nCols; ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell) continue;
      const Integer span = std::min(cell->FRowSpan, nRows - r);
      Int64 h = AFmt->RowHeights[r] + 2 * VP + (span - 1) * H;
      for (Integer k = r + 1; k < r + span; ++k) h += AFmt->RowHeights[k];
      if (setCells) {
        cell->FTop = AFmt->RowStarts[r];
        cell->FHeight = RVTableCellsClamp(h);
      }
      if (TRectPtblRVData* p = RVTablePrintCell(AFmt, r * nCols + c)) {
        p->DY = RVTableCellsClamp(AFmt->RowStarts[r] + VP);
        p->Height = RVTableCellsClamp(h - 2 * VP);
      }
    }
  }
}

void TRVTableItemInfo::FormatRotatedCells(TRVTableItemFormattingInfo* AFmt, bool NoCaching, bool Reformatting) {
  if (AFmt->Rows) {
    for (Integer i = 0; i < AFmt->Rows->Count(); ++i)
      if (TRectPtblRVData* p = RVTablePrintCell(AFmt, i); p && RVTablePrintCellIsVertical(p)) p->Format(NoCaching, false);
    return;
  }
  TCustomRVData* root = FRows->MainRVData() ? FRows->MainRVData()->GetAbsoluteRootData() : nullptr;
  TRVTableDocStateScope partial(root ? root : FRows->MainRVData(), rvstFormattingPart, true);
  const Integer nRows = RowCount(), nCols = ColCount();
  for (Integer r = 0; r < nRows; ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < nCols; ++c)
      if (TRVTableCellData* cell = row->Get(c); cell && cell->IsVerticalText()) RVTableFormatCellContent(cell, NoCaching);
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
  for (Integer r = 0; r < nRows; ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < nCols; ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell || cell->FRowSpan <= 1) continue;
      const Integer span = std::min(cell->FRowSpan, nRows - r);
      Int64 need;
      if (!printing) {
        need = static_cast<Int64>(cell->GetCellHeight()) + 2 * cell->GetCellVPadding();
      } else {
        need = cell->FBestHeight > 0 ? PxY(cell->FBestHeight) : 0;
        if (contentCounts(cell))
          if (TRectPtblRVData* p = RVTablePrintCell(AFmt, r * nCols + c)) need = std::max<Int64>(need, p->DocumentHeight);
        need += 2 * VP;
      }
      Int64 avail = (span - 1) * (VS + 2 * CBY);
      for (Integer k = r; k < r + span; ++k) avail += heights[k] + 2 * VP;
      if (avail >= need) continue;
      Int64 amount = need - avail;
      height += amount;
      std::vector<Integer> taking;
      for (Integer k = r; k < r + span; ++k)
        if (!FRows->Get(k)->HasCellEndingWithin(k, r, span)) taking.push_back(k);
      if (taking.empty())
        for (Integer k = r; k < r + span; ++k) taking.push_back(k);
      Int64 sum = 0;
      for (Integer k : taking) sum += heights[k];
      for (size_t i = 0; i < taking.size(); ++i) {
        const Integer k = taking[i];
        // The last taking row gets what is left, also when the rows' heights add up to 0.
        const Int64 share = i + 1 == taking.size() ? amount : RVTableCellsMulDiv(heights[k], amount, sum);
        amount -= share;
        sum -= heights[k];
        heights[k] += share;
      }
    }
  }
  AFmt->RowHeights.Clear();
  for (Integer r = 0; r < nRows; ++r) AFmt->RowHeights.Add(RVTableCellsClamp(heights[r]));
  AFmt->FHeight = RVTableCellsClamp(height);
  PlaceRows(AFmt);
  if (hasRotated) FormatRotatedCells(AFmt, noCaching, reformatting);
  AfterFormat(AFmt);
}
