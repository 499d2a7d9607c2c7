// Splitting cells into columns or rows, and emptying cells.
#include "RVERVData.h"
#include "RVTable.h"
#include "RVTableUndo.h"

// ---------------------------------------------------------------------------------------------
// Splitting

// Splitting along an axis: columns (Cols) or rows. Positions are given as (along the axis, across
// it); a cell's span along the axis is the one that is split.
Integer TRVTableRows::SplitCell(Integer Row, Integer Col, Integer N, bool Cols) {
  // Returns the number of lines added to the grid: N - span when the cell covers fewer lines than
  // N, otherwise 0. One part or fewer, or a slot covered by a merged cell, changes nothing.
  if (N <= 1) return 0;
  TRVTableCellData* cell = Get(Row)->Get(Col);
  if (!cell) return 0;
  auto mainCell = [&](Integer a, Integer o, Integer& ma, Integer& mo) {
    return Cols ? GetMainCell(o, a, mo, ma) : GetMainCell(a, o, ma, mo);
  };
  auto spanAlong = [&](TRVTableCellData* c) { return Cols ? c->FColSpan : c->FRowSpan; };
  auto spanAcross = [&](TRVTableCellData* c) { return Cols ? c->FRowSpan : c->FColSpan; };
  // MergeCells takes the column span before the row span, so the two spans trade places with the
  // axis.
  auto merge = [&](Integer a, Integer o, Integer along, Integer across) {
    if (Cols)
      MergeCells(o, a, along, across, true, true);
    else
      MergeCells(a, o, across, along, true, true);
  };
  const Integer pos = Cols ? Col : Row, fixed = Cols ? Row : Col;
  Integer span = spanAlong(cell);
  const Integer across = spanAcross(cell);
  // Only the span along the split axis is undone. When span equals N, this alone makes the parts
  // and neither branch below runs.
  if (span > 1) UnmergeCell(Row, Col, !Cols, Cols);
  if (span < N) {
    const Integer result = N - span;
    // Runs from the far line back, so lines inserted after a do not shift those still to be
    // divided.
    for (Integer a = pos + span - 1; a >= pos; --a) {
      // Dividing what is left by the lines left spreads the remainder: span 2 and N 5 give k = 2
      // (one line added), then k = 3 (two added), 3 in all.
      const Integer k = N / span;
      if (Cols)
        InsertCols(a + 1, k - 1, a, true);
      else
        InsertRows(a + 1, k - 1, a, true);
      // Only the split cell's own line gains cells: across the grid the other cells of line a
      // are merged back over the new lines.
      Integer o = (Cols ? RowCount() : GetColCount()) - 1;
      while (o >= 0) {
        Integer ma, mo;
        TRVTableCellData* other = mainCell(a, o, ma, mo);
        if (mo != fixed) {
          Integer la, lo;
          // The merged length runs from the cell's own start to the end of whatever holds the last
          // new line: with a = 2, k = 3 and a single cell, 4 + 1 - 2 = 3.
          TRVTableCellData* last = mainCell(a + k - 1, mo, la, lo);
          merge(ma, mo, la + spanAlong(last) - ma, spanAcross(other));
        }
        // Continues before the main cell's first slot, so a cell merged across several slots is
        // handled once.
        o = mo - 1;
      }
      --span;
      N -= k;
    }
    return result;
  }
  // Fewer parts than lines: the lines from the far end are merged in groups.
  if (span > N) {
    Integer end = pos + span;
    while (N > 0 && span > 0) {
      // Later groups take the remainder: 5 lines into 2 parts merge the last 2, then the first 3.
      const Integer k = span / N;
      merge(end - k, fixed, k, across);
      end -= k;
      span -= k;
      --N;
    }
  }
  return 0;
}

Integer TRVTableRows::SplitCellVertically(Integer Row, Integer Col, Integer N) { return SplitCell(Row, Col, N, true); }

Integer TRVTableRows::SplitCellHorizontally(Integer Row, Integer Col, Integer N) {
  return SplitCell(Row, Col, N, false);
}

Integer TRVTableRows::SplitCellsVertically(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan,
                                           Integer N) {
  // Columns go from right to left so that insertions leave the unvisited ones in place. With N = 3
  // and two single cells in a column, the first adds 2 columns; the second then spans 3 and is
  // only unmerged, so the sum is 2.
  Integer result = 0;
  for (Integer c = LeftCol + ColSpan - 1; c >= LeftCol; --c)
    for (Integer r = TopRow; r < TopRow + RowSpan; ++r)
      if (Get(r)->Get(c)) result += SplitCellVertically(r, c, N);
  return result;
}

Integer TRVTableRows::SplitCellsHorizontally(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan,
                                             Integer N) {
  // The same scheme by rows, from the bottom up. Covered slots are skipped, so a merged cell is
  // split only if its main slot lies in the rectangle.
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
  // Without CellsList the cells are emptied in place; with it, each is replaced by an empty twin
  // and the old cell goes to the list for RestoreCells.
  auto* main = dynamic_cast<TCustomRVFormattedData*>(FMainRVData);
  for (Integer i = 0; i < RowList.Count(); ++i) {
    TRVTableRow* row = Get(RowList.Get(i));
    const Integer col = ColList.Get(i);
    TRVTableCellData* cell = row->Get(col);
    if (!cell) continue;
    Integer styleNo = 0, paraNo = 0;
    // Read before clearing, because the empty item added afterwards needs these styles.
    CellFirstStyles(cell, styleNo, paraNo);
    if (!CellsList) {
      cell->Clear();
      cell->AddNL(u"", styleNo, paraNo);
      continue;
    }
    // Noted before the old cell is deselected and loses its mark, so the twin can take the mark
    // over.
    const bool selected = cell->State.Contains(rvstCompletelySelected);
    cell->Deselect(nullptr, false);
    std::unique_ptr<TRVTableCellData> fresh(NewCell(row));
    fresh->AssignAttributesFrom(cell, true, 1, 1);
    fresh->AssignBoundsFrom(cell);
    // The twin must cover the same slots as the old cell, since the covered slots around it are
    // left as they are.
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
    // fresh has released its pointer by now, so the replacement is fetched from the row.
    if (chosen) main->SilentReplaceChosenRVData(row->Get(col));
  }
}

void TRVTableRows::RestoreCells(TRVList& CellsList, const TRVIntegerList& RowList, const TRVIntegerList& ColList) {
  auto* main = dynamic_cast<TCustomRVFormattedData*>(FMainRVData);
  const Integer count = std::min(CellsList.Count(), RowList.Count());
  for (Integer i = 0; i < count; ++i) {
    // Cast back through TObject*, the type ClearCells stored; the cell's own address may differ
    // from that of its base.
    auto* kept = static_cast<TRVTableCellData*>(static_cast<TObject*>(CellsList.Get(i)));
    if (!kept) continue;
    TRVTableRow* row = Get(RowList.Get(i));
    const Integer col = ColList.Get(i);
    // Owns the replaced cell until the end of this pass, so the chosen document must be switched
    // to kept before then.
    std::unique_ptr<TRVTableCellData> current(row->Extract(col));
    row->Put(col, kept);
    // The row holds the cell now, so the list gives up its pointer before it is cleared.
    CellsList.Put(i, nullptr);
    if (main && current && main->GetChosenRVData() == current.get()) main->SilentReplaceChosenRVData(kept);
    kept->Inserting(kept, true);
    kept->MovingFromUndoList();
    kept->Inserted(kept);
  }
  CellsList.Clear();
}
