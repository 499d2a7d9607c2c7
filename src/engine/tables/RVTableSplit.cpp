// Splitting cells into columns or rows, and emptying cells.
#include "RVERVData.h"
#include "RVTable.h"
#include "RVTableUndo.h"

// ---------------------------------------------------------------------------------------------
// Splitting

Integer TRVTableRows::SplitCellVertically(Integer Row, Integer Col, Integer N) {
  if (N <= 1) return 0;
  TRVTableCellData* cell = Get(Row)->Get(Col);
  if (!cell) return 0;
  Integer cs = cell->FColSpan;
  const Integer rowSpan = cell->FRowSpan;
  if (cs > 1) UnmergeCell(Row, Col, false, true);
  if (cs < N) {
    const Integer result = N - cs;
    for (Integer col = Col + cs - 1; col >= Col; --col) {
      const Integer a = N / cs;
      InsertCols(col + 1, a - 1, col, true);
      // Only row Row gains cells: in every other row the cells of column col are merged back
      // over the new columns.
      Integer r = RowCount() - 1;
      while (r >= 0) {
        Integer mr, mc;
        TRVTableCellData* other = GetMainCell(r, col, mr, mc);
        if (mr != Row) {
          Integer lr, lc;
          TRVTableCellData* lastCell = GetMainCell(mr, col + a - 1, lr, lc);
          MergeCells(mr, mc, lc + lastCell->FColSpan - mc, other->FRowSpan, true, true);
        }
        r = mr - 1;
      }
      --cs;
      N -= a;
    }
    return result;
  }
  if (cs > N) {
    Integer end = Col + cs;
    while (N > 0 && cs > 0) {
      const Integer k = cs / N;
      MergeCells(Row, end - k, k, rowSpan, true, true);
      end -= k;
      cs -= k;
      --N;
    }
  }
  return 0;
}

Integer TRVTableRows::SplitCellHorizontally(Integer Row, Integer Col, Integer N) {
  if (N <= 1) return 0;
  TRVTableCellData* cell = Get(Row)->Get(Col);
  if (!cell) return 0;
  Integer rs = cell->FRowSpan;
  const Integer colSpan = cell->FColSpan;
  if (rs > 1) UnmergeCell(Row, Col, true, false);
  if (rs < N) {
    const Integer result = N - rs;
    for (Integer row = Row + rs - 1; row >= Row; --row) {
      const Integer a = N / rs;
      InsertRows(row + 1, a - 1, row, true);
      // Only column Col gains cells: in every other column the cells of row row are merged
      // back down over the new rows.
      Integer c = GetColCount() - 1;
      while (c >= 0) {
        Integer mr, mc;
        TRVTableCellData* other = GetMainCell(row, c, mr, mc);
        if (mc != Col) {
          Integer lr, lc;
          TRVTableCellData* lastCell = GetMainCell(row + a - 1, mc, lr, lc);
          MergeCells(mr, mc, other->FColSpan, lr + lastCell->FRowSpan - mr, true, true);
        }
        c = mc - 1;
      }
      --rs;
      N -= a;
    }
    return result;
  }
  if (rs > N) {
    Integer end = Row + rs;
    while (N > 0 && rs > 0) {
      const Integer k = rs / N;
      MergeCells(end - k, Col, colSpan, k, true, true);
      end -= k;
      rs -= k;
      --N;
    }
  }
  return 0;
}

Integer TRVTableRows::SplitCellsVertically(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan,
                                           Integer N) {
  Integer result = 0;
  for (Integer c = LeftCol + ColSpan - 1; c >= LeftCol; --c)
    for (Integer r = TopRow; r < TopRow + RowSpan; ++r)
      if (Get(r)->Get(c)) result += SplitCellVertically(r, c, N);
  return result;
}

Integer TRVTableRows::SplitCellsHorizontally(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan,
                                             Integer N) {
  Integer result = 0;
  for (Integer r = TopRow + RowSpan - 1; r >= TopRow; --r)
    for (Integer c = LeftCol; c < LeftCol + ColSpan; ++c)
      if (Get(r)->Get(c)) result += SplitCellHorizontally(r, c, N);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Emptying cells

void TRVTableRows::ClearCells(TRVList* CellsList, const TRVIntegerList& RowList, const TRVIntegerList& ColList,
                              TRVUndoInfo* Record) {
  auto* main = dynamic_cast<TCustomRVFormattedData*>(FMainRVData);
  for (Integer i = 0; i < RowList.Count(); ++i) {
    TRVTableRow* row = Get(RowList.Get(i));
    const Integer col = ColList.Get(i);
    TRVTableCellData* cell = row->Get(col);
    if (!cell) continue;
    Integer styleNo = 0, paraNo = 0;
    CellFirstStyles(cell, styleNo, paraNo);
    if (!CellsList) {
      cell->Clear();
      cell->AddNL(u"", styleNo, paraNo);
      continue;
    }
    const bool selected = cell->State.Contains(rvstCompletelySelected);
    cell->Deselect(nullptr, false);
    std::unique_ptr<TRVTableCellData> fresh(NewCell(row));
    fresh->AssignAttributesFrom(cell, true, 1, 1);
    fresh->AssignBoundsFrom(cell);
    fresh->FColSpan = cell->FColSpan;
    fresh->FRowSpan = cell->FRowSpan;
    fresh->Clear();
    fresh->AddNL(u"", styleNo, paraNo);
    if (selected) fresh->State.Include(rvstCompletelySelected);
    const bool chosen = main && main->GetChosenRVData() == cell;
    CellsList->Add(static_cast<TObject*>(cell));
    cell->State.Exclude(rvstCompletelySelected);
    cell->MovingToUndoList(Record);
    row->Put(col, fresh.release());
    if (chosen) main->SilentReplaceChosenRVData(row->Get(col));
  }
}

void TRVTableRows::RestoreCells(TRVList& CellsList, const TRVIntegerList& RowList, const TRVIntegerList& ColList) {
  auto* main = dynamic_cast<TCustomRVFormattedData*>(FMainRVData);
  const Integer count = std::min(CellsList.Count(), RowList.Count());
  for (Integer i = 0; i < count; ++i) {
    auto* kept = static_cast<TRVTableCellData*>(static_cast<TObject*>(CellsList.Get(i)));
    if (!kept) continue;
    TRVTableRow* row = Get(RowList.Get(i));
    const Integer col = ColList.Get(i);
    std::unique_ptr<TRVTableCellData> current(row->Extract(col));
    row->Put(col, kept);
    CellsList.Put(i, nullptr);
    if (main && current && main->GetChosenRVData() == current.get()) main->SilentReplaceChosenRVData(kept);
    kept->Inserting(kept, true);
    kept->MovingFromUndoList();
    kept->Inserted(kept);
  }
  CellsList.Clear();
}
