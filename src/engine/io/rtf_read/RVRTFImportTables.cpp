// Tables read from RTF: the table events of the reader turned into table items. See
// RVRTFImportTables.h for the shape of the work; this file holds the event handler, the laying
// of each row onto the grid, and the table's properties derived at its end.
//
// Row definitions from outside are often malformed. None may fail the read, lose cell text or
// leave an inconsistent grid, so the grid is changed only through the table's own operations
// (which keep every slot covered by exactly one cell), merges the table refuses are skipped,
// boundaries are kept ascending, and text that no grid cell takes joins a neighbouring one.
#include "RVRTFImportTables.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "CRVData.h"
#include "RVItem.h"
#include "RVParaInfo.h"
#include "RVRTFImport.h"
#include "RVRTFReaderRows.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "SysUtils.h"

Int64 RVRTFImportMaxTableCells = 1000000;

RV_IMPLEMENT_CLASS(TSubDataInfo, TObject)
RV_IMPLEMENT_CLASS(TTableSubDataInfo, TSubDataInfo)

namespace {

// Common writers stay at 63 columns; a boundary that would add one beyond this snaps to the
// nearest existing one.
constexpr Integer RVRTFTblMaxColumns = 1000;
// Two boundaries this close are one column line.
constexpr Integer RVRTFTblTolerance = 1;
// A cell merged down continues the cell above when their edges, as their rows gave them, lie this
// close (other writers round boundaries in their own ways); it takes that cell's edges.
constexpr Int64 RVRTFTblVMergeSnap = 5;

bool RVRTFTblSideHasBorder(const TRVRTFParaBorder& Border, TRVRTFSide Side) {
  const TRVRTFBorderSide* s = Border.SideIfAny(Side);
  return s && s->BorderType != rtf_brdr_None;
}

Integer RVRTFTblSideWidth(const TRVRTFParaBorder& Border, TRVRTFSide Side) {
  const TRVRTFBorderSide* s = Border.SideIfAny(Side);
  return s ? std::max(s->WidthTw, 0) : 0;
}

TColor RVRTFTblSideColor(const TRVRTFParaBorder& Border, TRVRTFSide Side) {
  const TRVRTFBorderSide* s = Border.SideIfAny(Side);
  return s ? s->Color : clNone;
}

// The average of Sum over Count, halves to even; 0 for no count.
Integer RVRTFTblAverage(Int64 Sum, Integer Count) {
  if (Count <= 0) return 0;
  return static_cast<Integer>(Round(static_cast<long double>(Sum) / Count));
}

TRVAlignment RVRTFTblAlignment(TRVRTFAlignment Alignment) {
  switch (Alignment) {
    case rtf_al_Right: return rvaRight;
    case rtf_al_Center: return rvaCenter;
    default: return rvaLeft;
  }
}

// A scratch cell whose content is more than the empty paragraph that every cell end gives.
bool RVRTFTblHasContent(TCustomRVData* Cell) {
  const Integer n = Cell->ItemCount();
  if (n == 0) return false;
  if (n > 1) return true;
  return Cell->GetItem(0)->StyleNo < 0 || !Cell->GetItemTextW(0).empty();
}

// Empties a scratch cell. Clearing one that holds nothing would change nothing and is not cheap
// (selection, item hooks), which counts at one clearing per cell of every row.
void RVRTFTblEmpty(TCustomRVData* Cell) {
  if (Cell->ItemCount() > 0 || Cell->FirstCP || Cell->NotAddedCP || Cell->CPCount != 0 || Cell->FFirstParaListNo != -1 ||
      Cell->FFirstParaLevel != -1 || Cell->State.Contains(rvstFirstParaAborted) ||
      Cell->State.Contains(rvstLastParaAborted))
    Cell->Clear();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The entry

TTableSubDataInfo::TTableSubDataInfo() = default;
TTableSubDataInfo::~TTableSubDataInfo() = default;

void TTableSubDataInfo::OutermostToInner(TRVRTFSide Side) {
  CellBorderWidthTw += OutermostCellBorderWidthTw[Side];
  CellBorderCount += OutermostCellBorderCount[Side];
  OutermostCellBorderWidthTw[Side] = 0;
  OutermostCellBorderCount[Side] = 0;
}

void TTableSubDataInfo::Finalize(TRVStyle* ARVStyle, Integer DefStyleNo, Integer DefParaNo, bool ExplicitTableWidth,
                                 bool AutoHideGridLines, bool UseSingleCellPadding) {
  TRVTableItemInfo* t = table.get();
  auto conv = [ARVStyle](Integer Tw) { return ARVStyle->TwipsToUnits(Tw); };
  // Border widths: a pixel sheet rounds thin lines away, except that a line above 4 twips stays
  // one pixel wide.
  auto convBorder = [ARVStyle](Integer Tw) -> Integer {
    if (ARVStyle->Units() != rvstuPixels) return ARVStyle->TwipsToUnits(Tw);
    const Integer ppi = ARVStyle->UnitsPixelsPerInch() > 0 ? ARVStyle->UnitsPixelsPerInch() : 96;
    const Integer v = static_cast<Integer>(Round(static_cast<long double>(Tw) * ppi / 1440));
    return v == 0 && Tw > 4 ? 1 : v;
  };
  // 1. Colours
  if (CellFlatBorder) t->SetCellBorderStyle(rvtbColor);
  if (t->GetColor(rvtcBorderColor) == t->GetColor(rvtcBorderLightColor)) t->SetBorderStyle(rvtbColor);
  // 2. Padding
  if (UseSingleCellPadding) {
    t->SetCellPadding(std::max(0, conv(RVRTFTblAverage(static_cast<Int64>(CellHPaddingTw) + CellVPaddingTw,
                                                       CellHPaddingCount + CellVPaddingCount))));
  } else {
    t->SetCellHPadding(std::max(0, conv(RVRTFTblAverage(CellHPaddingTw, CellHPaddingCount))));
    t->SetCellVPadding(std::max(0, conv(RVRTFTblAverage(CellVPaddingTw, CellVPaddingCount))));
  }
  // 3. Width
  if (VazeVedaSpecial) {
    t->SetBestWidth(BestWidth > 0 ? conv(BestWidth) : std::max(BestWidth, -100));
  } else if (BestWidth > 0) {
    t->SetBestWidth(conv(BestWidth));
  } else if (BestWidth < 0) {
    t->SetBestWidth(std::max(BestWidth / 50, -100));
  } else if (ExplicitTableWidth && HRules.Count() > 1) {
    t->SetBestWidth(std::max(0, conv(HRules[HRules.Count() - 1] - HRules[0])));
  }
  // 4. Border widths
  if (CellBorderCount > 0) t->SetCellBorderWidth(std::max(0, convBorder(RVRTFTblAverage(CellBorderWidthTw, CellBorderCount))));
  if (BorderCount > 0) t->SetBorderWidth(std::max(0, convBorder(RVRTFTblAverage(BorderWidthTw, BorderCount))));
  const Integer cellBorder = t->CellBorderWidth();
  const Integer rows = t->RowCount();
  // 5. Vertical spacing between rows
  UseBorderVSpacing = UseBorderVSpacing || UsePrevBottomSpacing;
  if (UseCellVSpacing && rows > 1)
    t->SetCellVSpacing(conv(RVRTFTblAverage(VSpacingTw, rows - 1)));
  else
    t->SetCellVSpacing(-cellBorder);
  // 6. Vertical spacing at the borders; without it the outermost top and bottom cell borders
  // stand for the table's border.
  Int64 outerSum = 0;
  Integer outerCount = 0;
  bool outerCounted = false;
  // The outermost cell borders of two more sides join the count; the table's border is their
  // average width beyond the cells' own.
  auto outerBorder = [&](TRVRTFSide A, TRVRTFSide B) {
    for (TRVRTFSide side : {A, B}) {
      outerSum += OutermostCellBorderWidthTw[side];
      outerCount += OutermostCellBorderCount[side];
    }
    if (outerCount == 0) return;
    t->SetBorderWidth(std::max(0, convBorder(RVRTFTblAverage(outerSum, outerCount)) - cellBorder));
    outerCounted = true;
  };
  if (UseBorderVSpacing) {
    t->SetBorderVSpacing(conv(VBorderSpacing1Tw + VBorderSpacing2Tw));
  } else {
    t->SetBorderWidth(0);
    t->SetBorderVSpacing(0);
    outerBorder(rtf_side_Top, rtf_side_Bottom);
  }
  // 7. Horizontal spacing
  if (UseHSpacing) {
    t->SetCellHSpacing(conv(RVRTFTblAverage(HSpacingTw, rows)));
    t->SetBorderHSpacing(t->CellHSpacing());
  } else {
    t->SetCellHSpacing(-cellBorder);
    t->SetBorderHSpacing(0);
    t->SetBorderVSpacing(0);
    outerBorder(rtf_side_Left, rtf_side_Right);
  }
  // 8. Visible borders from the outermost cell borders
  if (outerCounted) {
    if (cellBorder != 0 || outerCount >= 2 * (rows + t->ColCount())) {
      bool shown[4];
      for (Integer s = 0; s < 4; ++s)
        shown[s] = OutermostCellBorderCount[s] > 0 &&
                   convBorder(RVRTFTblAverage(OutermostCellBorderWidthTw[s], OutermostCellBorderCount[s])) > cellBorder;
      t->VisibleBorders()->SetValues(shown[rtf_side_Left], shown[rtf_side_Top], shown[rtf_side_Right],
                                     shown[rtf_side_Bottom]);
    } else {
      t->SetCellBorderWidth(t->BorderWidth());
      t->SetBorderWidth(0);
    }
  }
  // 9. The cells' widths without their paddings, borders and spacing
  const Integer cols = t->ColCount();
  if (!VazeVedaSpecial) {
    const Integer hSpacing = t->CellHSpacing();
    const Integer cb = t->CellBorderWidth();
    Integer p = 2 * (t->CellHPadding() + cb);
    if (hSpacing < 0) p -= cb;
    if (!Word2000 && hSpacing > 0) p += hSpacing;
    Integer q = p;
    if (!Word2000 && hSpacing > 0) q += cols == 1 ? hSpacing : hSpacing / 2;
    for (Integer r = 0; r < rows; ++r)
      for (Integer c = 0; c < cols; ++c) {
        TRVTableCellData* cell = t->Cells(r, c);
        if (!cell || cell->BestWidth() <= 0) continue;
        const bool edge = c == 0 || c + cell->ColSpan() >= cols;
        cell->SetBestWidth(std::max(1, cell->BestWidth() - (edge ? q : p)));
      }
  }
  // 10. An item in every empty cell
  for (Integer r = 0; r < rows; ++r)
    for (Integer c = 0; c < cols; ++c)
      if (TRVTableCellData* cell = t->Cells(r, c); cell && cell->ItemCount() == 0)
        cell->AddNLW(u"", DefStyleNo, DefParaNo);
  // 11. A width from the file covers the borders (and negative spacing) too
  if (!VazeVedaSpecial && t->BestWidth() > 0) {
    Integer w = t->BestWidth() + 2 * t->CellBorderWidth();
    if (t->CellHSpacing() < 0) w += t->CellHSpacing() * (cols + 1);
    t->SetBestWidth(std::max(1, w));
  }
  // 12.
  if (AutoHideGridLines) {
    TRVTableOptions options = t->Options();
    options.Include(rvtoHideGridLines);
    t->SetOptions(options);
  }
}

// ---------------------------------------------------------------------------------------------
// The builder of one row

// Lays one row (the scratch row and the reader's row definition) onto the table's grid.
struct TRVRTFTableBuilder {
  TRVRTFImport& Imp;
  TTableSubDataInfo& Info;
  TRVTableItemInfo* T;
  TRVTableRows* Rows;
  TRVTableItemInfo* L;
  const TRVRTFRowProperties& R;
  TRVStyle* Style;
  Integer r;
  // The RTF cells of the row (a row without any gets one).
  std::vector<const TRVRTFCellProperties*> Cells;
  TRVRTFCellProperties SynthCell;
  // The grid cell that took the last RTF cell's content; text no RTF cell takes joins it.
  TRVTableCellData* LastPlaced = nullptr;
  // Cells of the new row made without the empty item that taking a scratch cell's text would
  // clear again. Taking text or becoming a placeholder fills one; any other use, and the row's
  // end, give it the item first, so the result is that of cells made with it. Entries of cells
  // taken or merged away are null.
  std::vector<TRVTableCellData*> Bare;
  size_t BareFrom = 0;

  TRVRTFTableBuilder(TRVRTFImport& AImp, TTableSubDataInfo& AInfo, const TRVRTFRowProperties& ARow)
      : Imp(AImp), Info(AInfo), T(AInfo.table.get()), Rows(AInfo.table->Rows()), L(AInfo.lastrow.get()), R(ARow),
        Style(AImp.FRVStyle), r(AImp.CurrentRow) {}

  TRVTableRow* Row(Integer Index) const { return Rows->Get(Index); }
  Integer ColCount() const { return Rows->GetColCount(); }
  Integer HCount() const { return Info.HRules.Count(); }
  Integer H(Integer i) const { return Info.HRules[i]; }
  Integer GridCols() const { return HCount() - 1; }
  Integer Conv(Integer Tw) const { return Style->TwipsToUnits(Tw); }
  TCustomRVData* Scratch(Integer j) const {
    TRVTableRow* row = L->Rows()->Get(0);
    return j < row->Count() ? row->Get(j) : nullptr;
  }

  // The index of the first boundary not left of v; the count when v lies right of all.
  Integer LowerBoundary(Int64 v) const {
    Integer lo = 0, hi = HCount();
    while (lo < hi) {
      const Integer mid = lo + (hi - lo) / 2;
      if (H(mid) < v) lo = mid + 1; else hi = mid;
    }
    return lo;
  }

  // The index of v in the boundaries: an equal one; else one within the tolerance; else the first
  // greater one; the count when v lies right of all.
  Integer FindBoundary(Integer v) const {
    const Integer i = LowerBoundary(v);
    if (i < HCount() && H(i) == v) return i;
    if (i > 0 && static_cast<Int64>(v) - H(i - 1) <= RVRTFTblTolerance) return i - 1;
    return i;
  }

  bool Differs(Integer i, Integer v) const { return std::abs(static_cast<Int64>(H(i)) - v) > RVRTFTblTolerance; }

  // The new row, its cells without items where the cell class allows.
  void AddBareRow(Integer nCols) {
    TRVTableRow* row = Rows->Add(0);
    row->SetCapacity(nCols);
    Bare.clear();
    Bare.reserve(static_cast<size_t>(std::max<Integer>(nCols, 0)));
    BareFrom = 0;
    for (Integer i = 0; i < nCols; ++i) {
      std::unique_ptr<TRVTableCellData> cell(Rows->NewCell(row, false));
      row->InsertCell(row->Count(), cell.get());
      if (cell->ItemCount() == 0) Bare.push_back(cell.get());
      cell.release();
    }
  }

  // Takes Cell off the list of cells without items; true when it was on it.
  bool TakeBare(TRVTableCellData* Cell) {
    if (!Cell || Cell->ItemCount() != 0) return false;
    while (BareFrom < Bare.size() && !Bare[BareFrom]) ++BareFrom;
    for (size_t i = BareFrom; i < Bare.size(); ++i)
      if (Bare[i] == Cell) {
        Bare[i] = nullptr;
        return true;
      }
    return false;
  }

  // A cell of the new row used before taking text gets the item it was made without.
  void FillBare(TRVTableCellData* Cell) {
    if (TakeBare(Cell)) Cell->AddNL(u"", 0, 0);
  }

  void FillBareRow() {
    if (r < 0 || r >= Rows->RowCount()) return;
    TRVTableRow* row = Row(r);
    for (Integer c = 0; c < row->Count(); ++c) FillBare(row->Get(c));
    Bare.clear();
  }

  // Merges when the table allows it; a refused merge is skipped.
  void Merge(Integer Top, Integer Left, Integer ColSpan, Integer RowSpan) {
    if (Top < 0 || Left < 0 || Top >= Rows->RowCount() || Left >= ColCount()) return;
    ColSpan = std::min(ColSpan, ColCount() - Left);
    RowSpan = std::min(RowSpan, Rows->RowCount() - Top);
    if (ColSpan < 1 || RowSpan < 1 || (ColSpan == 1 && RowSpan == 1)) return;
    TRVTableCellData* main = Row(Top)->Get(Left);
    if (!main) return;
    if (!Rows->CanMergeCells(Top, Left, ColSpan, RowSpan, true)) return;
    // The main cell keeps its item; the new row's cells merged away go.
    FillBare(main);
    if (r >= Top && r < Top + RowSpan)
      for (Integer c = Left; c < Left + ColSpan; ++c)
        if (TRVTableCellData* victim = Row(r)->Get(c); victim && victim != main) TakeBare(victim);
    Rows->MergeCells(Top, Left, ColSpan, RowSpan, true, false);
  }

  bool InsertCols(Integer At, Integer Count) {
    try {
      Rows->InsertCols(At, Count, -1, false);
      return true;
    } catch (const Exception&) {
      return false;
    }
  }

  void MakePlaceholder(TRVTableCellData* Cell) {
    if (!Cell) return;
    const bool bare = TakeBare(Cell);
    Cell->VisibleBorders()->SetAll(false);
    if (!bare) Cell->Clear();
    const Integer paraNo = Imp.FindOrAddSimpleParaStyle(rvaLeft, 0);
    Cell->AddNLW(u"", Imp.DefaultTextStyleForPara(paraNo), paraNo);
  }

  // Column Col of the rows above joined into one cell, made a placeholder (the rows above did
  // not reach there).
  void JoinColumnAbove(Integer Col) {
    if (r <= 0) return;
    Merge(0, Col, 1, r);
    MakePlaceholder(Row(0)->Get(Col));
  }

  // Columns k and k + 1 of the rows above become one cell where the new column k split a cell.
  void JoinColumnsAbove(Integer k) {
    if (k < 0 || k >= ColCount() - 2) return;
    for (Integer row = 0; row < r; ++row) {
      TRVTableCellData* left = Row(row)->Get(k);
      if (left) left->Clear();
    }
    for (Integer row = 0; row < r; ++row) {
      TRVTableCellData* left = Row(row)->Get(k);
      TRVTableCellData* right = Row(row)->Get(k + 1);
      if (!left || !right) continue;
      left->AssignAttributesFrom(right, true, 1, 1);
      const Integer cs = right->ColSpan() + 1, rs = right->RowSpan();
      if (Rows->CanMergeCells(row, k, cs, rs, true)) {
        Rows->MergeCells(row, k, cs, rs, true, false);
      }
    }
  }

  // The grid cell at (Row, Col) takes the scratch cell's content: into the cell itself when it
  // begins there (cleared first), else appended to the cell that covers it.
  void TakeContent(Integer RowNo, Integer Col, TCustomRVData* Source) {
    if (!Source) return;
    Integer mr, mc;
    TRVTableCellData* main = Rows->GetMainCell(RowNo, Col, mr, mc);
    if (mr == RowNo && mc == Col) {
      if (!TakeBare(main)) main->Clear();
      main->DrainFrom(Source);
    } else if (RVRTFTblHasContent(Source)) {
      FillBare(main);
      main->DrainFrom(Source);
    }
    RVRTFTblEmpty(Source);
    LastPlaced = main;
  }

  // The properties of an RTF cell for a grid cell spanning boundaries a to b.
  void CellProperties(TRVTableCellData* Cell, const TRVRTFCellProperties& cp, Integer a, Integer b) {
    ++Info.CellCount;
    // Setting a colour also tells the table's editor and document; most cells keep the default.
    if (Cell->Color() != cp.Color) Cell->SetColor(cp.Color);
    if (R.VazeVedaSpecial) {
      if (cp.BestHeightTw > 0) Cell->SetBestHeight(Conv(cp.BestHeightTw));
    } else if (R.HeightTw > 0) {
      Cell->SetBestHeight(Conv(R.HeightTw));
    }
    for (TRVRTFSide side : {rtf_side_Left, rtf_side_Top, rtf_side_Right, rtf_side_Bottom}) {
      if (!RVRTFTblSideHasBorder(cp.Border, side)) continue;
      const bool outer = (side == rtf_side_Left && a == 0) || (side == rtf_side_Top && r == 0) ||
                         (side == rtf_side_Right && b == HCount() - 1) || side == rtf_side_Bottom;
      const Integer w = RVRTFTblSideWidth(cp.Border, side);
      if (outer) {
        Info.OutermostCellBorderWidthTw[side] += w;
        ++Info.OutermostCellBorderCount[side];
      } else {
        Info.CellBorderWidthTw += w;
        ++Info.CellBorderCount;
      }
    }
    const bool l = RVRTFTblSideHasBorder(cp.Border, rtf_side_Left), t = RVRTFTblSideHasBorder(cp.Border, rtf_side_Top),
               rt = RVRTFTblSideHasBorder(cp.Border, rtf_side_Right),
               bt = RVRTFTblSideHasBorder(cp.Border, rtf_side_Bottom);
    Cell->VisibleBorders()->SetValues(l, t, rt, bt);
    const TColor c1 = l ? RVRTFTblSideColor(cp.Border, rtf_side_Left) : t ? RVRTFTblSideColor(cp.Border, rtf_side_Top)
                                                                          : clNone;
    const TColor c2 = rt ? RVRTFTblSideColor(cp.Border, rtf_side_Right)
                         : bt ? RVRTFTblSideColor(cp.Border, rtf_side_Bottom) : clNone;
    Cell->SetBorderColor(c1);
    Cell->SetBorderLightColor(c2);
    if (c1 != clNone && c2 != clNone && c1 != c2) Info.CellFlatBorder = false;
    // Width
    if (cp.BestWidth != 0) Info.Word2000 = true;
    TRVHTMLLength w = 0;
    if (R.VazeVedaSpecial) {
      w = cp.BestWidth > 0 ? Conv(cp.BestWidth) : std::max(cp.BestWidth, -100);
    } else if (Info.Word2000) {
      w = cp.BestWidth > 0 ? Conv(cp.BestWidth) : std::max(cp.BestWidth / 50, -100);
    } else if (a >= 0 && b < HCount() && b > a) {
      w = Conv(H(b) - H(a));
    }
    Cell->SetBestWidth(w);
    switch (cp.TextFlow) {
      case rtf_ctf_TopDown: Cell->SetRotation(rvrot90); break;
      case rtf_ctf_BottomUp: Cell->SetRotation(rvrot270); break;
      default: break;
    }
    switch (cp.VAlign) {
      case rtf_val_Top: Cell->SetVAlign(rvcTop); break;
      case rtf_val_Bottom: Cell->SetVAlign(rvcBottom); break;
      case rtf_val_Center: Cell->SetVAlign(rvcMiddle); break;
    }
  }

  void RowStatistics() {
    // 2. Heading rows
    if (R.Heading) T->SetIntegerProperty(rvtipHeadingRowCount, T->RowCount());
    // 3. Alignment
    if (r == 0) {
      Info.Alignment = R.Alignment;
      Info.AlignmentDefined = R.AlignmentDefined;
      Info.AlignmentEqual = R.AlignmentDefined;
    } else {
      // The previous row's bottom was not the table's edge.
      Info.OutermostToInner(rtf_side_Bottom);
      Info.AlignmentEqual = Info.AlignmentEqual && R.AlignmentDefined && R.Alignment == Info.Alignment;
    }
    // 4. Spacing
    const bool useTop = R.GetUseSpacing(rtf_side_Top), useBottom = R.GetUseSpacing(rtf_side_Bottom);
    bool useLeft = R.GetUseSpacing(rtf_side_Left), useRight = R.GetUseSpacing(rtf_side_Right);
    const Integer top = R.GetSpacingTw(rtf_side_Top), bottom = R.GetSpacingTw(rtf_side_Bottom);
    const Integer left = R.GetSpacingTw(rtf_side_Left), right = R.GetSpacingTw(rtf_side_Right);
    if (useTop) {
      if (r > 0) {
        Info.VSpacingTw += top;
      } else {
        Info.VBorderSpacing1Tw = top;
        Info.UseBorderVSpacing = true;
      }
    }
    if (r == 0)
      T->VisibleBorders()->SetValues(RVRTFTblSideHasBorder(R.Border, rtf_side_Left),
                                     RVRTFTblSideHasBorder(R.Border, rtf_side_Top),
                                     RVRTFTblSideHasBorder(R.Border, rtf_side_Right),
                                     T->VisibleBorders()->Bottom());
    {
      bool l, t, rt, b;
      T->VisibleBorders()->GetValues(l, t, rt, b);
      T->VisibleBorders()->SetValues(l, t, rt, RVRTFTblSideHasBorder(R.Border, rtf_side_Bottom));
    }
    Info.VSpacingTw += Info.VBorderSpacing2Tw;
    if ((useLeft && left >= 0) || (useRight && right >= 0)) Info.UseHSpacing = true;
    if (r > 0 && ((useTop && top >= 0) || Info.UsePrevBottomSpacing)) Info.UseCellVSpacing = true;
    Info.UsePrevBottomSpacing = useBottom && bottom >= 0;
    // Negative spacings count as not given from here on.
    useLeft = useLeft && left >= 0;
    useRight = useRight && right >= 0;
    Info.VBorderSpacing2Tw = useBottom && bottom >= 0 ? bottom : 0;
    auto padding = [this](TRVRTFSide Side) { return R.GetUsePadding(Side) ? R.GetPaddingTw(Side) : 0; };
    Info.HSpacingTw += useLeft ? left : R.GapHTw - padding(rtf_side_Left);
    Info.HSpacingTw += useRight ? right : R.GapHTw - padding(rtf_side_Right);
    // 5. Row borders and paddings
    for (TRVRTFSide side : {rtf_side_Left, rtf_side_Top, rtf_side_Right, rtf_side_Bottom}) {
      if (RVRTFTblSideHasBorder(R.Border, side)) {
        Info.BorderWidthTw += RVRTFTblSideWidth(R.Border, side);
        ++Info.BorderCount;
      }
      const bool horz = side == rtf_side_Left || side == rtf_side_Right;
      if (R.GetUsePadding(side)) (horz ? Info.CellHPaddingTw : Info.CellVPaddingTw) += std::max(0, R.GetPaddingTw(side));
      ++(horz ? Info.CellHPaddingCount : Info.CellVPaddingCount);
    }
    // 6. Width
    if (R.VazeVedaSpecial) {
      Info.BestWidth = R.BestWidth;
      Info.VazeVedaSpecial = true;
    } else if ((Info.BestWidth == 0 && R.BestWidth != 0) || (Info.BestWidth < 0 && R.BestWidth < 0 && R.BestWidth < Info.BestWidth) ||
               (Info.BestWidth > 0 && R.BestWidth > 0 && R.BestWidth > Info.BestWidth)) {
      Info.BestWidth = R.BestWidth;
    }
    // 7. Border colours
    if (RVRTFTblSideHasBorder(R.Border, rtf_side_Left))
      T->SetColor(rvtcBorderLightColor, RVRTFTblSideColor(R.Border, rtf_side_Left));
    else if (RVRTFTblSideHasBorder(R.Border, rtf_side_Top))
      T->SetColor(rvtcBorderLightColor, RVRTFTblSideColor(R.Border, rtf_side_Top));
    if (RVRTFTblSideHasBorder(R.Border, rtf_side_Right))
      T->SetColor(rvtcBorderColor, RVRTFTblSideColor(R.Border, rtf_side_Right));
    else if (RVRTFTblSideHasBorder(R.Border, rtf_side_Bottom))
      T->SetColor(rvtcBorderColor, RVRTFTblSideColor(R.Border, rtf_side_Bottom));
  }

  void FirstRow(Integer LeftEdge) {
    Info.HRules.Clear();
    Info.HRules.Add(LeftEdge);
    const Integer n = static_cast<Integer>(Cells.size());
    const Integer placed = std::min(n, RVRTFTblMaxColumns);
    // The grid column each cell begins at; -1 for a cell merged into the one before whose edge is
    // not right of the edge before it: as in any later row, it has no column of its own and its
    // text joins the cell it is merged into. (A column for it would put the merged cell's right
    // edge a twip right of where a later row of the same cells puts it, and a cell merged down
    // from it would continue it or not by which row it is.)
    std::vector<Integer> cols(static_cast<size_t>(placed), -1);
    for (Integer j = 0; j < placed; ++j) {
      const Integer prev = H(HCount() - 1);
      Integer edge = Cells[j]->RightBoundaryTw;
      if (j > 0 && Cells[j]->HMerge == rtf_cm_Merged && edge <= prev) continue;
      // Boundaries stay ascending: an edge not right of the one before counts as 1 twip right of it.
      if (edge <= prev) edge = prev == MaxInt ? prev : prev + 1;
      cols[static_cast<size_t>(j)] = GridCols();
      Info.HRules.Add(edge);
    }
    for (Integer j = 0; j < placed; ++j) {
      const Integer c = cols[static_cast<size_t>(j)];
      if (c < 0) {
        PourLeftover(Scratch(j));
        continue;
      }
      if (Cells[j]->HMerge == rtf_cm_Merged && c > 0) {
        Integer mr, mc;
        Rows->GetMainCell(0, c - 1, mr, mc);
        Merge(0, mc, c - mc + 1, 1);
      }
      TRVTableCellData* cell = Row(0)->Get(c);
      if (cell) CellProperties(cell, *Cells[j], c, c + 1);
      TakeContent(0, c, Scratch(j));
    }
    // The row's cells for the next row to continue.
    const Integer gridCols = GridCols();
    Info.PrevRowCells.clear();
    for (Integer c = 0; c < gridCols;) {
      TRVTableCellData* cell = Row(0)->Get(c);
      const Integer end = cell ? std::min(c + cell->ColSpan(), gridCols) : c + 1;
      if (cell) Info.PrevRowCells.push_back({H(c), H(end), 0, H(c), H(end)});
      c = end;
    }
    // Placeholders for the columns left over (removed at the table's end).
    for (Integer c = gridCols; c < ColCount(); ++c) MakePlaceholder(Row(0)->Get(c));
  }

  // The left edge of a later row; returns the grid column its first cell begins at.
  Integer LaterRowLeftEdge(Integer LeftEdge) {
    const Integer i = FindBoundary(LeftEdge);
    const Integer gap = R.GapHTw;
    if (i == HCount()) {
      // The row starts right of every boundary: a gap column, empty above and a placeholder here.
      if (GridCols() >= RVRTFTblMaxColumns) return GridCols();
      Info.OutermostToInner(rtf_side_Right);
      Info.HRules.Add(LeftEdge);
      if (!InsertCols(i - 1, 1)) {
        Info.HRules.Delete(HCount() - 1);
        return GridCols();
      }
      JoinColumnAbove(i - 1);
      Merge(r, 0, i, 1);
      TRVTableCellData* lead = Row(r)->Get(0);
      MakePlaceholder(lead);
      if (lead) lead->SetBestWidth(std::max(0, Conv(H(i) - H(0)) - 2 * Conv(gap)));
      return i;
    }
    if (i > 0) {
      if (Differs(i, LeftEdge) && GridCols() < RVRTFTblMaxColumns) {
        Info.HRules.Insert(i, LeftEdge);
        if (InsertCols(i - 1, 1)) {
          JoinColumnsAbove(i - 1);
        } else {
          Info.HRules.Delete(i);
        }
      }
      Merge(r, 0, i, 1);
      TRVTableCellData* lead = Row(r)->Get(0);
      MakePlaceholder(lead);
      if (lead) lead->SetBestWidth(Conv(H(i) - H(0)));
      return i;
    }
    if (Differs(0, LeftEdge) && GridCols() < RVRTFTblMaxColumns) {
      Info.OutermostToInner(rtf_side_Left);
      Info.HRules.Insert(0, LeftEdge);
      if (InsertCols(0, 1)) {
        if (TRVTableCellData* first = Row(r)->Get(0))
          if (TRVTableCellData* next = Row(r)->Get(1)) first->AssignAttributesFrom(next, false, 1, 1);
        JoinColumnAbove(0);
      } else {
        Info.HRules.Delete(0);
      }
    }
    return 0;
  }

  // Adds Edge as the boundary of index e (the count: after all) with its column, when the column
  // limit allows; returns the boundary index the cell ends at.
  Integer AddBoundary(Integer e, Integer Edge) {
    if (e == HCount()) {
      if (GridCols() >= RVRTFTblMaxColumns) return HCount() - 1;
      Info.HRules.Add(Edge);
      if (!InsertCols(e - 1, 1)) {
        Info.HRules.Delete(HCount() - 1);
        return HCount() - 1;
      }
      JoinColumnAbove(e - 1);
      if (r > 0)
        if (TRVTableCellData* first = Row(0)->Get(e - 1)) first->SetBestWidth(Conv(H(e) - H(e - 1)));
      return e;
    }
    if (GridCols() >= RVRTFTblMaxColumns) {
      // Snap to the nearer of the two boundaries around the edge.
      return static_cast<Int64>(Edge) - H(e - 1) < static_cast<Int64>(H(e)) - Edge ? e - 1 : e;
    }
    Info.HRules.Insert(e, Edge);
    if (InsertCols(e - 1, 1)) {
      JoinColumnsAbove(e - 1);
    } else {
      Info.HRules.Delete(e);
    }
    return e;
  }

  // The boundary index a later row's cell that begins at boundary c ends at, adding a boundary
  // (and a column) when needed. An edge equal to a boundary ends there. Within a row every cell
  // has a column of its own (OwnColumn; a cell merged into the one before needs none): a cell
  // whose edge is not right of its start ends a twip right of it. An edge within the tolerance of
  // a boundary right of c ends on that boundary, unless the row's next cell (edge NextEdge, when
  // it needs a column of its own) ends within the tolerance of it too: then both keep their own
  // edges. At most c when the cell has no column of its own.
  Integer CellEnd(Integer c, Integer Edge, bool OwnColumn, const Integer* NextEdge) {
    if (!OwnColumn) {
      const Integer e = FindBoundary(Edge);
      if (e <= c) return e;
      if (e == HCount() || Differs(e, Edge)) return AddBoundary(e, Edge);
      return e;
    }
    if (Edge <= H(c)) {
      if (H(c) == MaxInt) return c;
      Edge = H(c) + 1;
    }
    const Integer i = LowerBoundary(Edge);
    if (i < HCount() && H(i) == Edge) return i;
    for (const Integer k : {i - 1, i}) {
      if (k <= c || k >= HCount() || Differs(k, Edge)) continue;
      if (NextEdge && static_cast<Int64>(*NextEdge) <= static_cast<Int64>(H(k)) + RVRTFTblTolerance) continue;
      return k;
    }
    return AddBoundary(i, Edge);
  }

  // The edges the row will be laid at (into Laid, one more than the cells): a cell with a column of
  // its own ends a twip right of its start at least.
  void LaidEdges(Integer LeftEdge, const std::vector<Integer>& Edges, std::vector<Int64>& Laid) const {
    const size_t n = Cells.size();
    Laid.resize(n + 1);
    Laid[0] = LeftEdge;
    for (size_t j = 0; j < n; ++j)
      Laid[j + 1] = Cells[j]->HMerge == rtf_cm_Merged ? std::max<Int64>(Edges[j], Laid[j]) : std::max<Int64>(Edges[j], Laid[j] + 1);
  }

  // Cells merged down (with the cells merged across into them) whose edges, as the row will lay
  // them, lie within a few twips of those a cell of the row laid before was given by its own row
  // take that cell's edges, which moves the edges they share with their neighbours too; other
  // writers round boundaries their own way, and a merge whose edges drift by a few twips from row
  // to row goes on as long as each row stays near the row above. Continues[j] names that cell (in
  // the entry's PrevRowCells) for the first RTF cell j of such a group, -1 elsewhere. Laid: the
  // edges the row will be laid at.
  void SnapContinuations(Integer& LeftEdge, std::vector<Integer>& Edges, const std::vector<Int64>& Laid,
                         std::vector<Integer>& Continues) const {
    const size_t n = Cells.size();
    Continues.assign(n, -1);
    const std::vector<TTableSubDataInfo::TPlacedCell>& above = Info.PrevRowCells;
    if (r == 0 || above.empty()) return;
    if (std::none_of(Cells.begin(), Cells.end(), [](const TRVRTFCellProperties* p) { return p->VMerge == rtf_cm_Merged; }))
      return;
    // Boundary b of the row: its left edge for 0, the right edge of cell b - 1 after it.
    auto boundary = [&](size_t b) -> Integer& { return b == 0 ? LeftEdge : Edges[b - 1]; };
    // Boundaries a group has placed already (no other group moves them), and where boundary b
    // lies now.
    std::vector<char> fixed(n + 1, 0);
    auto now = [&](size_t b) -> Int64 { return fixed[b] ? boundary(b) : Laid[b]; };
    for (size_t j0 = 0, jm = 0; j0 < n; j0 = jm + 1) {
      jm = j0;
      while (jm + 1 < n && Cells[jm + 1]->HMerge == rtf_cm_Merged) ++jm;
      if (Cells[j0]->VMerge != rtf_cm_Merged) continue;
      const Int64 lo = Laid[j0], hi = Laid[jm + 1];
      auto it = std::lower_bound(above.begin(), above.end(), lo - RVRTFTblVMergeSnap,
                                 [](const TTableSubDataInfo::TPlacedCell& p, Int64 v) { return p.RowLeftTw < v; });
      // The nearest cell: by both edges, then by the left one.
      Integer best = -1;
      Int64 bestOff = 0, bestLeft = 0;
      for (; it != above.end() && it->RowLeftTw <= lo + RVRTFTblVMergeSnap; ++it) {
        const Int64 left = std::abs(it->RowLeftTw - lo), off = left + std::abs(it->RowRightTw - hi);
        if (std::abs(it->RowRightTw - hi) > RVRTFTblVMergeSnap) continue;
        if (best >= 0 && (off > bestOff || (off == bestOff && left >= bestLeft))) continue;
        best = static_cast<Integer>(it - above.begin());
        bestOff = off;
        bestLeft = left;
      }
      if (best < 0) continue;
      const TTableSubDataInfo::TPlacedCell& cell = above[static_cast<size_t>(best)];
      // The left edge moves only when no other group has placed it already and the cells before
      // keep a width. A cell before that a left edge moved left would leave without one (one of
      // no width in the file is laid a twip right of its start) makes room by moving its start
      // left too, by no more than a merge down may lie off, so that it does not push the group off
      // the cell above; the row's left edge and edges placed already stay.
      size_t pulled = j0;
      if (cell.LeftTw != now(j0)) {
        if (fixed[j0]) continue;
        Int64 most = static_cast<Int64>(cell.LeftTw) - 1;
        while (pulled > 1 && most > -static_cast<Int64>(MaxInt) && !fixed[pulled - 1] && now(pulled - 1) > most &&
               now(pulled - 1) - most <= RVRTFTblVMergeSnap) {
          --pulled;
          --most;
        }
        if (j0 > 0 && now(pulled - 1) > most) continue;
      }
      for (size_t b = pulled; b < j0; ++b) {
        boundary(b) = static_cast<Integer>(static_cast<Int64>(cell.LeftTw) - static_cast<Int64>(j0 - b));
        fixed[b] = 1;
      }
      boundary(j0) = cell.LeftTw;
      boundary(jm + 1) = cell.RightTw;
      fixed[j0] = fixed[jm + 1] = 1;
      Continues[j0] = best;
    }
  }

  // The row's cells from grid column c0 to boundary e (a group: a cell and the cells merged across
  // into it) continue the cell Above of the row before, which was merged down, when they cover
  // exactly its columns: that cell takes this row too, and is returned. Otherwise they stay cells
  // of their own row (nullptr). Cp: the first cell's properties.
  TRVTableCellData* ContinueAbove(Integer c0, Integer e, const TTableSubDataInfo::TPlacedCell& Above,
                                  const TRVRTFCellProperties& cp) {
    if (r <= 0 || e <= c0 || H(c0) != Above.LeftTw || H(e) != Above.RightTw) return nullptr;
    TRVTableCellData* own = Row(r)->Get(c0);
    if (!own || own->ColSpan() != e - c0 || own->RowSpan() != 1) return nullptr;
    const Integer mr = Above.MainRow;
    if (mr < 0 || mr >= r) return nullptr;
    TRVTableCellData* above = Row(mr)->Get(c0);
    if (!above || above->ColSpan() != e - c0 || mr + above->RowSpan() != r) return nullptr;
    // The row's one cell over these columns goes into the cell above, which grows by the row: the
    // same as the table's merge of the two, without checking again every slot of the rows the
    // cell spans already (a cell merged down over many rows would pay for them at every row).
    TakeBare(own);
    if (own->HasData(false)) above->DrainFrom(own);
    if (LastPlaced == own) LastPlaced = above;
    delete Row(r)->Extract(c0);
    ++above->FRowSpan;
    if (!R.VazeVedaSpecial && R.HeightTw > 0) above->SetBestHeight(above->BestHeight() + Conv(R.HeightTw));
    if (RVRTFTblSideHasBorder(cp.Border, rtf_side_Bottom)) {
      Info.OutermostCellBorderWidthTw[rtf_side_Bottom] += RVRTFTblSideWidth(cp.Border, rtf_side_Bottom);
      ++Info.OutermostCellBorderCount[rtf_side_Bottom];
    }
    bool l, t, rt, b;
    above->VisibleBorders()->GetValues(l, t, rt, b);
    above->VisibleBorders()->SetValues(l, t, rt, RVRTFTblSideHasBorder(cp.Border, rtf_side_Bottom));
    return above;
  }

  // The cell the text of a scratch cell goes to, known already: appended when it has any.
  void AppendContent(TRVTableCellData* Main, TCustomRVData* Source) {
    if (!Source) return;
    if (RVRTFTblHasContent(Source)) {
      FillBare(Main);
      Main->DrainFrom(Source);
    }
    RVRTFTblEmpty(Source);
    LastPlaced = Main;
  }

  void LaterRow(Integer LeftEdge) {
    const Integer n = static_cast<Integer>(Cells.size());
    // (Buffers of the entry, kept from row to row.)
    std::vector<Integer>& edges = Info.RowEdges;
    std::vector<Integer>& continues = Info.RowContinues;
    edges.resize(static_cast<size_t>(n));
    for (Integer j = 0; j < n; ++j) edges[static_cast<size_t>(j)] = Cells[static_cast<size_t>(j)]->RightBoundaryTw;
    std::vector<Int64>& laid = Info.RowLaid;
    LaidEdges(LeftEdge, edges, laid);
    SnapContinuations(LeftEdge, edges, laid, continues);
    Integer c = LaterRowLeftEdge(LeftEdge);
    // This row's cells for the next row to continue.
    std::vector<TTableSubDataInfo::TPlacedCell>& placed = Info.RowCells;
    placed.clear();
    // The group being laid: its first RTF cell, the grid column it began at, and the cell above it
    // continues once it is laid.
    Integer groupFirst = 0, groupCol = c;
    TRVTableCellData* continued = nullptr;
    // Ends the group at boundary e; Last: its last RTF cell.
    auto endGroup = [&](Integer e, Integer Last) {
      const Int64 rowLeft = laid[static_cast<size_t>(groupFirst)], rowRight = laid[static_cast<size_t>(Last) + 1];
      const Integer k = continues[static_cast<size_t>(groupFirst)];
      if (k >= 0) {
        const TTableSubDataInfo::TPlacedCell& above = Info.PrevRowCells[static_cast<size_t>(k)];
        continued = ContinueAbove(groupCol, e, above, *Cells[static_cast<size_t>(groupFirst)]);
        if (continued) placed.push_back({above.LeftTw, above.RightTw, above.MainRow, rowLeft, rowRight});
      }
      if (!continued && e > groupCol)
        if (TRVTableCellData* own = Row(r)->Get(groupCol))
          placed.push_back({H(groupCol), H(std::min(groupCol + own->ColSpan(), HCount() - 1)), r, rowLeft, rowRight});
    };
    for (Integer j = 0; j < n; ++j) {
      const TRVRTFCellProperties& cp = *Cells[static_cast<size_t>(j)];
      TCustomRVData* scratch = Scratch(j);
      const bool own = cp.HMerge != rtf_cm_Merged;
      if (own || j == 0) {
        groupFirst = j;
        groupCol = c;
        continued = nullptr;
      }
      const bool groupEnds = j + 1 >= n || Cells[static_cast<size_t>(j) + 1]->HMerge != rtf_cm_Merged;
      if (c >= GridCols() && GridCols() >= RVRTFTblMaxColumns) {
        // No column is left for this cell (column limit): its text joins the last cell.
        PourLeftover(scratch);
        continue;
      }
      Integer edge = edges[static_cast<size_t>(j)];
      if (cp.HMerge == rtf_cm_First && j + 1 < n) {
        const Integer next = edges[static_cast<size_t>(j) + 1];
        edge = c + 1 < HCount() ? std::min(H(c + 1), next) : next;
      }
      const bool nextOwn = j + 1 < n && Cells[static_cast<size_t>(j) + 1]->HMerge != rtf_cm_Merged;
      const Integer e = CellEnd(c, edge, own, nextOwn ? &edges[static_cast<size_t>(j) + 1] : nullptr);
      if (e <= c) {
        PourLeftover(scratch);
        if (groupEnds) endGroup(c, j);
        continue;
      }
      Merge(r, c, e - c, 1);
      if (!own && c > 0) {
        // Joined with the cell of this row before it; a cell merged down from a row above keeps
        // its columns.
        Integer mr, mc;
        Rows->GetMainCell(r, c - 1, mr, mc);
        if (mr == r) Merge(mr, mc, e - mc, 1);
      }
      if (groupEnds) endGroup(e, j);
      if (continued) {
        AppendContent(continued, scratch);
      } else {
        if (TRVTableCellData* cell = Row(r)->Get(c)) CellProperties(cell, cp, c, e);
        TakeContent(r, c, scratch);
      }
      c = e;
    }
    std::swap(Info.PrevRowCells, placed);
    // 12. Placeholders for the rest of the row.
    for (Integer k = c; k < ColCount(); ++k) MakePlaceholder(Row(r)->Get(k));
  }

  // Text that no grid cell takes joins the last placed cell, or the row's first when none was.
  void PourLeftover(TCustomRVData* Source) {
    if (!Source || !RVRTFTblHasContent(Source)) return;
    TRVTableCellData* target = LastPlaced;
    if (!target) {
      Integer mr, mc;
      target = Rows->GetMainCell(r, 0, mr, mc);
    }
    FillBare(target);
    target->DrainFrom(Source);
    RVRTFTblEmpty(Source);
  }

  // Rows of covered slots only (every cell of theirs begins above) are removed; the cells above
  // lose the row from their span.
  static void DeleteEmptyRows(TRVTableItemInfo* Table) {
    TRVTableRows* rows = Table->Rows();
    const Integer cols = rows->GetColCount();
    for (Integer r = rows->RowCount() - 1; r > 0; --r) {
      TRVTableRow* row = rows->Get(r);
      bool empty = true;
      for (Integer c = 0; c < cols && empty; ++c) empty = row->Get(c) == nullptr;
      if (!empty) continue;
      // The covering cells are found before any span changes (the search relies on them).
      std::vector<TRVTableCellData*> covers;
      for (Integer c = 0; c < cols; ++c) {
        Integer mr, mc;
        TRVTableCellData* cover = rows->GetMainCell(r, c, mr, mc);
        if (covers.empty() || covers.back() != cover) covers.push_back(cover);
      }
      for (TRVTableCellData* cover : covers) --cover->FRowSpan;
      rows->Delete(r);
    }
  }

  // Ends the table's building and puts it into the document that encloses it (its entry is off
  // the stack); an empty table is freed. The entry gets an empty table in its place.
  static void PutTableAway(TRVRTFImport& Imp, TTableSubDataInfo& Info) {
    TRVTableItemInfo* t = Info.table.get();
    // The surplus columns go first, so that the table's properties see its real edges.
    const Integer grid = std::max(Info.HRules.Count() - 1, 0);
    const Integer cols = t->ColCount();
    if (t->RowCount() > 0 && cols > grid) {
      if (grid == 0)
        t->Rows()->Clear();
      else
        t->Rows()->DeleteCols(grid, cols - grid, false);
    }
    const Integer defPara = Imp.FindOrAddSimpleParaStyle(rvaLeft, 0);
    if (t->RowCount() > 0 && t->ColCount() > 0)
      Info.Finalize(Imp.FRVStyle, Imp.DefaultTextStyleForPara(defPara), defPara, Imp.Props.ExplicitTableWidth,
                    Imp.Props.AutoHideTableGridLines(), Imp.Props.UseSingleCellPadding());
    std::unique_ptr<TRVTableItemInfo> owned = std::move(Info.table);
    Info.table = std::make_unique<TRVTableItemInfo>(0, 0, Info.PrevRVData);
    // The table takes the bookmark that was pending when it began. One started inside the table
    // and not yet given to an item waits for the item after it; being the later start, it wins
    // over the table's own when the table is not put away.
    UnicodeString setAside = std::move(Imp.FPendingBookmark);
    Imp.FPendingBookmark = std::move(Info.BookmarkName);
    Info.BookmarkName.clear();
    struct TRVRTFTblBookmarkRestore {
      TRVRTFImport& Imp;
      UnicodeString& SetAside;
      ~TRVRTFTblBookmarkRestore() {
        if (!SetAside.empty()) Imp.FPendingBookmark = std::move(SetAside);
      }
    } restoreBookmark{Imp, setAside};
    if (t->RowCount() == 0 || t->ColCount() == 0) return;
    DeleteEmptyRows(t);
    t->ParaNo = Imp.FindOrAddSimpleParaStyle(
        Info.AlignmentDefined ? RVRTFTblAlignment(Info.Alignment) : rvaLeft, Info.HRules.Count() > 0 ? Info.HRules[0] : 0);
    t->Hidden = Info.Hidden;
    TCustomRVData* savedData = Imp.CurrentRVData;
    const Integer savedRow = Imp.CurrentRow, savedCol = Imp.CurrentCol;
    Imp.CurrentRVData = Info.PrevRVData;
    Imp.CurrentRow = Info.ParentRow;
    Imp.CurrentCol = Info.ParentCol;
    TRVUnicodeString text;
    Imp.InsertItem(text, std::move(owned), rtf_ts_NewPara);
    Imp.CurrentRVData = savedData;
    Imp.CurrentRow = savedRow;
    Imp.CurrentCol = savedCol;
  }

  // The text of the scratch row goes into the enclosing document as paragraphs (the entry is
  // off the stack).
  static void MoveScratchOut(TRVRTFImport& Imp, TTableSubDataInfo& Info) {
    TCustomRVData* savedData = Imp.CurrentRVData;
    const Integer savedRow = Imp.CurrentRow, savedCol = Imp.CurrentCol;
    Imp.CurrentRVData = Info.PrevRVData;
    Imp.CurrentRow = Info.ParentRow;
    Imp.CurrentCol = Info.ParentCol;
    TRVTableRow* row = Info.lastrow->Rows()->Get(0);
    for (Integer j = 0; j < row->Count(); ++j) {
      TRVTableCellData* cell = row->Get(j);
      if (!cell || !RVRTFTblHasContent(cell)) continue;
      TRVItemList* list = cell->Items();
      for (Integer k = 0; k < list->Count(); ++k) {
        TCustomRVItemInfo* item = list->At(k);
        if (!item) continue;
        TRVRTFPosition pos = rtf_ts_NewPara;
        if (k == 0) {
          item->ExcludeOption(rvioSameAsPrev);
          item->ExcludeOption(rvioBR);
        } else if (item->SameAsPrev()) {
          pos = rtf_ts_ContinuePara;
        } else if (item->BR()) {
          pos = rtf_ts_NewLine;
        }
        TRVUnicodeString text = std::move(item->ItemText);
        list->SetObject(k, nullptr);
        Imp.InsertItem(text, std::unique_ptr<TCustomRVItemInfo>(item), pos);
      }
      list->Clear();
    }
    Imp.CurrentRVData = savedData;
    Imp.CurrentRow = savedRow;
    Imp.CurrentCol = savedCol;
  }

  void Run() {
    // The RTF cells; a row without any gets one over the table's width (or an inch).
    Cells.reserve(static_cast<size_t>(R.CellProps.Count()) + 1);
    for (Integer j = 0; j < R.CellProps.Count(); ++j) Cells.push_back(R.CellProps.Get(j));
    Integer leftEdge = R.LeftTw;
    if (Cells.empty()) {
      SynthCell.RightBoundaryTw =
          HCount() > 1 ? H(HCount() - 1) : static_cast<Integer>(std::min<Int64>(static_cast<Int64>(leftEdge) + 1440, MaxInt));
      Cells.push_back(&SynthCell);
    }
    // 1. A new row, with spare columns when the scratch row has more cells than the table columns.
    // The scratch cells that \cell closed (the one opened by the last \cell only holds text that
    // no cell takes).
    const Integer scratchCols = std::min(L->Rows()->Get(0)->Count(), std::max(Imp.CurrentCol, 0));
    struct TFillAtEnd {
      TRVRTFTableBuilder& B;
      ~TFillAtEnd() {
        try {
          B.FillBareRow();
        } catch (...) {
        }
      }
    } fillAtEnd{*this};
    if (r == 0) {
      AddBareRow(std::min(std::max(scratchCols, static_cast<Integer>(Cells.size())), RVRTFTblMaxColumns) + 1);
    } else {
      AddBareRow(ColCount());
      if (ColCount() < scratchCols && ColCount() <= RVRTFTblMaxColumns) {
        const Integer before = ColCount();
        const Integer spare = std::min(scratchCols, RVRTFTblMaxColumns) + 1 - before;
        if (spare > 0 && InsertCols(before, spare) && r > 1) {
          Merge(0, before, spare, r + 1);
          MakePlaceholder(Row(0)->Get(before));
        }
      }
    }
    Row(r)->SetPageBreakBefore(Info.PageBreakBefore);
    RowStatistics();
    // 8. A left edge right of the first cell's right edge is a mistake of the writer.
    if (R.CellProps.Count() > 0 && leftEdge > R.CellProps.Get(0)->RightBoundaryTw + RVRTFTblTolerance)
      leftEdge = R.CellProps.Get(0)->RightBoundaryTw - 10;
    if (r == 0)
      FirstRow(leftEdge);
    else
      LaterRow(leftEdge);
    // Text of scratch cells that no RTF cell took.
    const Integer scratchNow = L->Rows()->Get(0)->Count();
    for (Integer j = static_cast<Integer>(Cells.size()); j < scratchNow; ++j) PourLeftover(Scratch(j));
  }
};

// ---------------------------------------------------------------------------------------------
// Events

TRVRTFImport::~TRVRTFImport() {
  // A read that failed leaves tables open: the innermost go first, since a nested table's cells
  // belong to a cell of the table around it.
  while (!SubDataList.empty()) SubDataList.pop_back();
  LastRowForNewTable.reset();
}

namespace {

TTableSubDataInfo* RVRTFTblCurrent(std::vector<std::unique_ptr<TSubDataInfo>>& List) {
  return List.empty() ? nullptr : dynamic_cast<TTableSubDataInfo*>(List.back().get());
}

// The scratch row back to one empty cell, as new, for the next row. Its other cells go emptied
// to the spare ones, which the next row's cells are taken from.
void RVRTFTblResetScratch(TTableSubDataInfo& Info) {
  TRVTableRows* rows = Info.lastrow->Rows();
  if (rows->RowCount() != 1 || rows->Get(0)->Count() == 0 || !rows->Get(0)->Get(0)) {
    rows->Reset(1, 1);
    return;
  }
  TRVTableRow* row = rows->Get(0);
  while (row->Count() > 1) {
    const Integer last = row->Count() - 1;
    TRVTableCellData* cell = row->Get(last);
    if (!cell) {
      row->DeleteAsPointer(last);
      continue;
    }
    RVRTFTblEmpty(cell);
    cell->ResetProperties();
    Info.SpareScratchCells.reserve(Info.SpareScratchCells.size() + 1);
    row->DeleteAsPointer(last);
    cell->FList = nullptr;
    Info.SpareScratchCells.emplace_back(cell);
  }
  TRVTableCellData* first = row->Get(0);
  RVRTFTblEmpty(first);
  first->ResetProperties();
  row->SetVAlign(rvcTop);
  row->SetPageBreakBefore(false);
  row->SetKeepTogether(false);
}

// A cell appended to the scratch row: a spare one when there is one.
void RVRTFTblAddScratchCell(TTableSubDataInfo& Info, TRVTableRow* Row) {
  if (Info.SpareScratchCells.empty()) {
    Row->Add();
    return;
  }
  Row->InsertCell(Row->Count(), Info.SpareScratchCells.back().get());
  Info.SpareScratchCells.back().release();
  Info.SpareScratchCells.pop_back();
}

}  // namespace

void TRVRTFImport::ReaderTable(TRVRTFTableEventKind WhatHappens, bool& Processed) {
  Processed = true;
  // Cells get their placeholder items and the table its paragraph style here.
  FStylesInUse = true;
  // A note reference never stands "just before" a note across a cell or row boundary (and the
  // scratch cells that held it are moved away or freed here).
  LastNoteRefIndex = -1;
  MarkedNestedTable = nullptr;
  switch (WhatHappens) {
    case rvf_tbl_TableStart: {
      auto info = std::make_unique<TTableSubDataInfo>();
      info->table = std::make_unique<TRVTableItemInfo>(0, 0, CurrentRVData);
      TRVTableItemInfo* t = info->table.get();
      if (PageBreak && PageBreakRVData == CurrentRVData) {
        t->IncludeOption(rvioPageBreakBefore);
        PageBreak = false;
        PageBreakRVData = nullptr;
      }
      // A bookmark started just before the table names the table itself.
      info->BookmarkName = std::move(FPendingBookmark);
      FPendingBookmark.clear();
      t->BeforeLoading(rvlfRTF);
      t->SetColor(rvtcColor, clNone);
      t->SetBorderStyle(rvtbRaisedColor);
      t->SetCellBorderStyle(rvtbLoweredColor);
      for (TRVTableColorProperty p : {rvtcCellBorderColor, rvtcBorderColor, rvtcBorderLightColor, rvtcCellBorderLightColor})
        t->SetColor(p, clWindowText);
      const bool takenOver = LastRowForNewTable != nullptr;
      if (takenOver) {
        info->lastrow = std::move(LastRowForNewTable);
        info->lastrow->Rows()->FMainRVData = CurrentRVData;
      } else {
        info->lastrow = std::make_unique<TRVTableItemInfo>(1, 1, CurrentRVData);
      }
      info->lastrow->BeforeLoading(rvlfRTF);
      info->PrevRVData = CurrentRVData;
      info->ParentRow = CurrentRow;
      info->ParentCol = CurrentCol;
      CurrentRow = CurrentCol = 0;
      CurrentRVData = info->lastrow->Cells(0, 0);
      if (!takenOver) CurrentRVData->Clear();
      SubDataList.push_back(std::move(info));
      break;
    }
    case rvf_tbl_CellEnd: {
      TTableSubDataInfo* info = CurrentTable();
      if (!info) break;
      if (!Reader.RTFState().CharProps().Hidden) info->Hidden = false;
      if (info->IsLastRow) {
        info->IsLastRow = false;
        bool p = true;
        ReaderTable(rvf_tbl_TableLastRowEnd, p);
        if (p) ReaderTable(rvf_tbl_TableStart, p);
        Processed = true;
        info = CurrentTable();
        if (!info) break;
      }
      TRVTableRow* scratchRow = info->lastrow->Rows()->Get(0);
      if (CurrentRVData->ItemCount() == 0) {
        ReaderNewText(TRVAnsiString(), rtf_ts_NewPara);
        // The empty paragraph may have got a list marker; it must be finished while its cell is
        // still the current document, since the row end moves the cell's items away.
        ReaderUpdateMarker();
      }
      // More cells than any row may have: the rest of the row's text stays in the last one.
      if (CurrentCol + 1 >= RVRTFTblMaxColumns + 1) break;
      ++CurrentCol;
      if (scratchRow->Count() <= CurrentCol) RVRTFTblAddScratchCell(*info, scratchRow);
      CurrentRVData = scratchRow->Get(CurrentCol);
      RVRTFTblEmpty(CurrentRVData);
      break;
    }
    case rvf_tbl_RowEnd: {
      TTableSubDataInfo* info = CurrentTable();
      if (!info) break;
      // A row without any definition has no cells.
      const TRVRTFRowProperties* defined = Reader.RTFState().RowPropsIfAny();
      std::optional<TRVRTFRowProperties> noDefinition;
      if (!defined) {
        noDefinition.emplace();
        noDefinition->FinishCellList();
      }
      const TRVRTFRowProperties& rowProps = defined ? *defined : *noDefinition;
      const Integer scratchCols = info->lastrow->Rows()->Get(0)->Count();
      const Int64 rowCells = std::max<Int64>(std::max<Int64>(info->table->ColCount(), scratchCols),
                                             rowProps.CellProps.Count()) + 1;
      if (!info->Overflow && FTableCellsRead + rowCells > RVRTFImportMaxTableCells) info->Overflow = true;
      if (info->Overflow) {
        // The read's cell limit: the table so far goes into its document, and its further
        // rows are read as paragraphs there.
        std::unique_ptr<TSubDataInfo> entry = std::move(SubDataList.back());
        SubDataList.pop_back();
        try {
          if (info->table->RowCount() > 0) TRVRTFTableBuilder::PutTableAway(*this, *info);
          TRVRTFTableBuilder::MoveScratchOut(*this, *info);
        } catch (...) {
          SubDataList.push_back(std::move(entry));
          throw;
        }
        SubDataList.push_back(std::move(entry));
      } else {
        FTableCellsRead += rowCells;
        TRVRTFTableBuilder builder(*this, *info, rowProps);
        builder.Run();
      }
      if (!Reader.RTFState().CharProps().Hidden) info->Hidden = false;
      info->RowFinished = true;
      ++CurrentRow;
      CurrentCol = 0;
      RVRTFTblResetScratch(*info);
      info->IsLastRow = rowProps.LastRow;
      info->PageBreakBefore = false;
      CurrentRVData = info->lastrow->Cells(0, 0);
      RVRTFTblEmpty(CurrentRVData);
      break;
    }
    case rvf_tbl_TableEnd:
    case rvf_tbl_TableForcedEnd:
    case rvf_tbl_TableLastRowEnd: {
      TTableSubDataInfo* info = CurrentTable();
      if (!info) break;
      if (WhatHappens == rvf_tbl_TableEnd && !info->RowFinished) {
        Processed = false;
        break;
      }
      std::unique_ptr<TSubDataInfo> entry = std::move(SubDataList.back());
      SubDataList.pop_back();
      // A page break pending inside the table goes to the document after it.
      if (PageBreak && PageBreakRVData == CurrentRVData) PageBreakRVData = info->PrevRVData;
      const bool savedPageBreak = PageBreak;
      TCustomRVData* savedPageBreakData = PageBreakRVData;
      PageBreak = false;
      PageBreakRVData = nullptr;
      CurrentRVData = info->PrevRVData;
      CurrentRow = info->ParentRow;
      CurrentCol = info->ParentCol;
      const TRVTableItemInfo* ended = info->table.get();
      if (!info->Overflow) TRVRTFTableBuilder::PutTableAway(*this, *info);
      if (Reader.NestedTableMarked() && CurrentRVData->ItemCount() > 0 &&
          CurrentRVData->GetItem(CurrentRVData->ItemCount() - 1) == ended)
        MarkedNestedTable = ended;
      if (WhatHappens == rvf_tbl_TableLastRowEnd) {
        LastRowForNewTable = std::move(info->lastrow);
      } else if (WhatHappens == rvf_tbl_TableForcedEnd && !info->RowFinished) {
        TRVRTFTableBuilder::MoveScratchOut(*this, *info);
        // The marker and note reference pending in the scratch row have gone with the row's items.
        LastMarker = nullptr;
        LastMarkerIndex = -1;
        LastNoteRefIndex = -1;
      }
      PageBreak = savedPageBreak;
      PageBreakRVData = savedPageBreakData;
      break;
    }
  }
}

TTableSubDataInfo* TRVRTFImport::CurrentTable() {
  if (HFType != rtf_hf_MainText && SubDataList.size() <= FHFSubDataDepth) return nullptr;
  return RVRTFTblCurrent(SubDataList);
}

void TRVRTFImport::EndTablesDownTo(size_t Depth) {
  while (SubDataList.size() > Depth && RVRTFTblCurrent(SubDataList)) {
    bool processed = true;
    ReaderTable(rvf_tbl_TableForcedEnd, processed);
  }
}

void TRVRTFImport::EndOpenSubData() {
  // A header or footer still open keeps the main text's tables out of reach.
  while (!SubDataList.empty() && HFType == rtf_hf_MainText) {
    const size_t before = SubDataList.size();
    if (RVRTFTblCurrent(SubDataList)) {
      bool processed = true;
      ReaderTable(rvf_tbl_TableForcedEnd, processed);
    } else {
      ReaderNote(rtf_ne_End, rtf_ts_NewPara);
    }
    if (SubDataList.size() >= before) break;
  }
}

void TRVRTFImport::InsertItemIntoSubData(TRVUnicodeString& Text, std::unique_ptr<TCustomRVItemInfo> Item) {
  TCustomRVData* doc = CurrentRVData;
  TCustomRVItemInfo* raw = Item.get();
  TTableSubDataInfo* info = CurrentTable();
  if (info && doc->ItemCount() == 0 && CurrentCol == 0 && Reader.RTFState().ParaProps().PageBreakBefore)
    info->PageBreakBefore = true;
  const Integer n = doc->ItemCount();
  if (n == 0 || doc->GetItem(n - 1)->GetBoolValue(rvbpFullWidth)) raw->ExcludeOption(rvioSameAsPrev);
  raw->Inserting(doc, Text, true);
  const Integer index = doc->Items()->AddObject(std::move(Text), raw);
  Item.release();
  raw->Inserted(doc, index);
  doc->DoOnAddSpecialItem(raw, index);
  if (info) info->RowFinished = false;
}
