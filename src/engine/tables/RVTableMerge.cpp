// Merging cells into one and unmerging a cell into the slots it covers, with their inverses.
#include <algorithm>
#include <vector>

#include "RVERVData.h"
#include "RVErrors.h"
#include "RVTable.h"
#include "RVTableUndo.h"

namespace {

// Appends Victim's items to Main. While an undo record keeps the victim, a pending checkpoint
// stays where undoing the merge can find it again: Main's stays pending after the drained items
// (instead of going to Victim's first item), and Victim's stays with Victim when Main has one.
// Answers whether Victim's pending checkpoint moved into Main (Main had none).
bool RVTableDrainCell(TRVTableCellData* Main, TRVTableCellData* Victim, bool KeepPending) {
  TRVCPInfo* mainCP = nullptr;
  TRVCPInfo* victimCP = nullptr;
  // CPCount includes the pending checkpoint, so it goes down whenever one is taken off a cell and
  // up again when it is put back.
  if (KeepPending && Main->NotAddedCP) {
    mainCP = std::exchange(Main->NotAddedCP, nullptr);
    --Main->CPCount;
    if (Victim->NotAddedCP) {
      victimCP = std::exchange(Victim->NotAddedCP, nullptr);
      --Victim->CPCount;
    }
  }
  // Has to be worked out before the drain, which can change both cells' pending checkpoints.
  const bool moves = !mainCP && !Main->NotAddedCP && Victim->NotAddedCP;
  auto putBack = [&] {
    if (!mainCP) return;
    // If the drain left Main with another pending checkpoint, the held one replaces it and the
    // count already fits; otherwise the count grows by one.
    if (Main->NotAddedCP) delete std::exchange(Main->NotAddedCP, nullptr); else ++Main->CPCount;
    Main->NotAddedCP = mainCP;
    if (victimCP) {
      Victim->NotAddedCP = victimCP;
      ++Victim->CPCount;
    }
  };
  try {
    Main->DrainFrom(Victim);
  } catch (...) {
    putBack();
    throw;
  }
  putBack();
  return moves && Main->NotAddedCP;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Merging

bool TRVTableRows::AdjustMergeRect(Integer TopRow, Integer LeftCol, Integer& ColSpan, Integer& RowSpan) const {
  // Clips the spans in place to the grid: 5 rows asked for from row 3 of a 6-row table become 3.
  // False means there is nothing to merge, either because one slot remains, because the top-left
  // slot is empty, or because its cell already spans the whole area.
  TRVTableRow* row = Get(TopRow);
  // The top-left slot must lie in the grid before anything is looked at.
  row->Get(LeftCol);
  RowSpan = std::min(RowSpan, RowCount() - TopRow);
  ColSpan = std::min(ColSpan, row->Count() - LeftCol);
  if (ColSpan <= 1 && RowSpan <= 1) return false;
  // Reached only when one span is above 1 and the other below 1, such as 3 columns by 0 rows.
  if (ColSpan < 1 || RowSpan < 1) throw EVazeVedaError(UnicodeString(RVTableErrorMergeParams));
  TRVTableCellData* cell = row->Get(LeftCol);
  if (!cell) return false;
  return !(cell->FRowSpan >= RowSpan && cell->FColSpan >= ColSpan);
}

// Tells whether merging would leave a column with no cell of its own. The first column is skipped
// because the merged cell itself stands there. For example, merging two columns over all the rows
// of a table leaves the second column empty, so the answer is true.
bool TRVTableRows::HasColWithoutCells(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan) const {
  for (Integer c = LeftCol + 1; c < LeftCol + ColSpan; ++c) {
    bool own = false;
    for (Integer r = 0; r < RowCount() && !own; ++r) {
      if (r >= TopRow && r < TopRow + RowSpan) continue;
      own = Get(r)->Get(c) != nullptr;
    }
    if (!own) return true;
  }
  return false;
}

// The same test for rows: a row below the first must still hold a cell outside the merged columns.
bool TRVTableRows::HasRowWithoutCells(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan) const {
  const Integer colCount = GetColCount();
  for (Integer r = TopRow + 1; r < TopRow + RowSpan; ++r) {
    TRVTableRow* row = Get(r);
    bool own = false;
    for (Integer c = 0; c < colCount && !own; ++c) {
      if (c >= LeftCol && c < LeftCol + ColSpan) continue;
      own = row->Get(c) != nullptr;
    }
    if (!own) return true;
  }
  return false;
}

bool TRVTableRows::CanMergeCells(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan,
                                 bool AllowMergeRC) {
  // The spans are this method's own copies, so the clipping does not reach the caller.
  if (!AdjustMergeRect(TopRow, LeftCol, ColSpan, RowSpan)) return false;
  for (Integer r = TopRow; r < TopRow + RowSpan; ++r)
    for (Integer c = LeftCol; c < LeftCol + ColSpan; ++c) {
      Integer mr, mc;
      TRVTableCellData* cell = GetMainCell(r, c, mr, mc);
      // A cell that reaches over the edge of the area would be cut in two. With rows 0 and 1
      // selected, a cell at row 1 spanning 2 rows ends at 3, past the limit of 2, and the merge is
      // refused.
      if (mr < TopRow || mc < LeftCol || mr + cell->FRowSpan > TopRow + RowSpan ||
          mc + cell->FColSpan > LeftCol + ColSpan)
        return false;
    }
  if (AllowMergeRC) return true;
  if (ColSpan > 1 && HasColWithoutCells(TopRow, LeftCol, ColSpan, RowSpan)) return false;
  if (RowSpan > 1 && HasRowWithoutCells(TopRow, LeftCol, ColSpan, RowSpan)) return false;
  return true;
}

void TRVTableRows::MergeCells(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan, bool AllowMergeRC,
                              bool ChangeBestWidth) {
  if (!AdjustMergeRect(TopRow, LeftCol, ColSpan, RowSpan)) return;
  if (!CanMergeCells(TopRow, LeftCol, ColSpan, RowSpan, AllowMergeRC)) {
    if (FMainRVData) FMainRVData->Beep();
    return;
  }
  // An item number of -1 stands for a table that records no undo, for instance one outside an
  // editor or with an undo limit of 0.
  const Integer itemNo = FTable ? FTable->GetUndoItemNo() : -1;
  TRVTableCellData* main = Get(TopRow)->Get(LeftCol);
  // The record takes the old spans and best width here, before DoMergeCells overwrites them; the
  // new width is filled in afterwards.
  TRVUndoMerge* record = AddUndoMerge(itemNo, TopRow, LeftCol, main->FColSpan, main->FRowSpan, ColSpan, RowSpan,
                                      main->FBestWidth);
  DoMergeCells(TopRow, LeftCol, ColSpan, RowSpan, ChangeBestWidth, record);
  if (record) record->NewBestWidth = main->FBestWidth;
}

// Folds the area into its top-left cell. With a record, the emptied cells leave the grid but stay
// alive for RestoreMergedCells; without one they are deleted.
void TRVTableRows::DoMergeCells(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan,
                                bool ChangeBestWidth, TRVUndoMerge* Record) {
  TRVTableCellData* main = Get(TopRow)->Get(LeftCol);
  // Must come before the loop, since the widths are read from cells that the loop takes out of the
  // grid.
  if (ChangeBestWidth) main->FBestWidth = CalcMergedBestWidth(TopRow, LeftCol, ColSpan, RowSpan);
  for (Integer r = TopRow; r < TopRow + RowSpan; ++r) {
    TRVTableRow* row = Get(r);
    for (Integer c = LeftCol; c < LeftCol + ColSpan; ++c) {
      TRVTableCellData* victim = row->Get(c);
      if (!victim || victim == main) continue;
      // Remembers which cell's pending checkpoint went into the main cell, so that undoing the
      // merge can hand it back to the same cell.
      if (victim->HasData(false) && RVTableDrainCell(main, victim, Record != nullptr) && Record)
        for (Integer i = 0; i < Record->MergedItemsList.Count(); ++i)
          if (Record->Item(i)->Cell == victim) Record->Item(i)->TookPending = true;
      if (Record) {
        victim->MovingToUndoList(Record);
        victim->State.Exclude(rvstCompletelySelected);
        row->Extract(c);
      } else {
        row->Extract(c);
        delete victim;
      }
    }
  }
  main->FColSpan = ColSpan;
  main->FRowSpan = RowSpan;
}

// Positive widths are lengths and negative ones percentages. Each row is summed and the widest row
// wins, with any percentage beating any length. A row of 100 and 50 gives 150, a row of -20, 80
// and -30 gives -50, and the two together give -50.
TRVHTMLLength TRVTableRows::CalcMergedBestWidth(Integer TopRow, Integer LeftCol, Integer ColSpan,
                                                Integer RowSpan) const {
  TRVHTMLLength result = 0;
  for (Integer r = TopRow; r < TopRow + RowSpan; ++r) {
    TRVHTMLLength sum = 0;
    TRVTableRow* row = Get(r);
    for (Integer c = LeftCol; c < LeftCol + ColSpan; ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell) continue;
      const TRVHTMLLength w = cell->FBestWidth;
      if (w > 0) {
        if (sum >= 0) sum += w;
      } else if (w < 0) {
        // A percentage outweighs lengths; percentages add up.
        if (sum < 0)
          sum += w;
        else
          sum = w;
      }
    }
    if (sum >= 0) {
      if (result >= 0 && sum > result) result = sum;
    } else if (result >= 0 || sum < result) {
      result = sum;
    }
  }
  return result;
}

// Undoes DoMergeCells. The merged cell's items were appended cell by cell, so the records are
// walked backwards and each takes its share from the tail, with n marking the end of what is still
// to be shared out. With 6 items and records of 1 and 3, the last record takes items 3 to 5, the
// first takes item 2, and items 0 and 1 stay.
void TRVTableRows::RestoreMergedCells(Integer Row, Integer Col, Integer OldColSpan, Integer OldRowSpan,
                                      TRVList& MergedItemsList, TRVHTMLLength OldBestWidth) {
  TRVTableCellData* main = Get(Row)->Get(Col);
  main->FBestWidth = OldBestWidth;
  Integer n = main->ItemCount();
  // The cells get their items back and their slots first, and take part in the document only
  // once the grid is whole again: a cell's items look through the cells before it as they come
  // back (a list marker for the one before it), which must find neither the merged cell's spans
  // nor the emptied entries of its item list.
  std::vector<TRVTableCellData*> restored;
  for (Integer i = MergedItemsList.Count() - 1; i >= 0; --i) {
    auto* mi = static_cast<TRVUndoMergeItem*>(static_cast<TObject*>(MergedItemsList.Get(i)));
    TRVTableCellData* cell = mi->Cell;
    if (!cell) continue;
    Get(mi->Row)->Put(mi->Col, cell);
    // The grid holds the cell from here on, so the record lets go of it before the list is
    // cleared.
    mi->Cell = nullptr;
    cell->Inserting(cell, true);
    const Integer count = std::min(mi->ItemCount, n);
    n -= count;
    // The cell's own pending checkpoint waits after its items again, not on the first of them;
    // one that went into the merged cell comes back from it.
    TRVCPInfo* pending = cell->NotAddedCP;
    if (pending) {
      cell->NotAddedCP = nullptr;
      --cell->CPCount;
    } else if (mi->TookPending && main->NotAddedCP) {
      pending = std::exchange(main->NotAddedCP, nullptr);
      --main->CPCount;
    }
    for (Integer k = n; k < n + count; ++k) {
      TCustomRVItemInfo* item = main->Items()->At(k);
      // An item's checkpoint is unlinked from the merged cell before the item moves to another
      // cell's list.
      if (TRVCPInfo* cp = item->Checkpoint(); cp && cp->ItemInfo == item) main->UnlinkCheckpoint(cp, true);
      // The entry is emptied rather than removed, so the indexes hold during the loop and the
      // later DeleteRange finds no item that now belongs to another cell.
      main->Items()->SetObject(k, nullptr);
      cell->AddItemAsIs(item->ItemText, std::unique_ptr<TCustomRVItemInfo>(item));
    }
    if (pending) {
      if (cell->NotAddedCP) {
        delete pending;
      } else {
        cell->NotAddedCP = pending;
        ++cell->CPCount;
      }
    }
    restored.push_back(cell);
  }
  if (n < main->ItemCount()) main->Items()->DeleteRange(n, main->ItemCount() - n);
  main->FColSpan = OldColSpan;
  main->FRowSpan = OldRowSpan;
  MergedItemsList.Clear();
  // In document order, as the cells stand in the grid.
  for (auto it = restored.rbegin(); it != restored.rend(); ++it) {
    (*it)->MovingFromUndoList();
    (*it)->Inserted(*it);
  }
}

// ---------------------------------------------------------------------------------------------
// Unmerging

void TRVTableRows::UnmergeCells(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan, bool UnmergeRows,
                                bool UnmergeCols) {
  // Runs from the bottom right because splitting a cell fills slots below it and to its right,
  // which this order has already passed.
  for (Integer r = TopRow + RowSpan - 1; r >= TopRow; --r)
    for (Integer c = LeftCol + ColSpan - 1; c >= LeftCol; --c) UnmergeCell(r, c, UnmergeRows, UnmergeCols);
}

void TRVTableRows::UnmergeCell(Integer Row, Integer Col, bool UnmergeRows, bool UnmergeCols) {
  TRVTableCellData* cell = Get(Row)->Get(Col);
  if (!cell) return;
  // Without a span in a requested direction nothing changes, and no undo record is made.
  if (!((UnmergeCols && cell->FColSpan > 1) || (UnmergeRows && cell->FRowSpan > 1))) return;
  AddUndoUnmerge(FTable ? FTable->GetUndoItemNo() : -1, Row, Col, UnmergeRows, UnmergeCols);
  DoUnmergeCell(Row, Col, UnmergeRows, UnmergeCols);
}

// Fills the slots to the right of a cell with new cells that copy its attributes, all with width
// W. When only columns are split, RowSpan keeps the height: a cell of 3 columns by 2 rows becomes
// three cells of 2 rows each.
void TRVTableRows::UnmergeRowAcross(Integer Row, Integer Col, Integer ColSpan, Integer RowSpan, TRVHTMLLength W) {
  TRVTableRow* row = Get(Row);
  TRVTableCellData* first = row->Get(Col);
  for (Integer c = Col + 1; c < Col + ColSpan; ++c) {
    std::unique_ptr<TRVTableCellData> cell(NewCell(row));
    cell->AssignAttributesFrom(first, false, 1, 1);
    cell->FBestWidth = W;
    cell->FRowSpan = RowSpan;
    row->Put(c, cell.release());
  }
  first->FColSpan = 1;
  first->FBestWidth = W;
}

void TRVTableRows::DoUnmergeCell(Integer Row, Integer Col, bool UnmergeRows, bool UnmergeCols) {
  TRVTableCellData* cell = Get(Row)->Get(Col);
  const bool cols = UnmergeCols && cell->FColSpan > 1;
  const bool rows = UnmergeRows && cell->FRowSpan > 1;
  TRVHTMLLength w = cell->FBestWidth;
  if (cols) {
    w = cell->FBestWidth / cell->FColSpan;
    // A share that rounds to nothing keeps its sign, so a length stays a length and a percentage a
    // percentage: 2 over 3 columns gives 1, and -2 gives -1.
    if (w == 0 && cell->FBestWidth != 0) w = cell->FBestWidth > 0 ? 1 : -1;
  }
  // Rows are split first into cells that keep the full column span, and then each of those rows is
  // split across.
  if (rows) {
    const Integer oldRowSpan = cell->FRowSpan;
    const TRVStyleLength h = cell->FBestHeight / oldRowSpan;
    for (Integer r = Row + 1; r < Row + oldRowSpan; ++r) {
      TRVTableRow* row = Get(r);
      std::unique_ptr<TRVTableCellData> part(NewCell(row));
      part->AssignAttributesFrom(cell, true, 1, oldRowSpan);
      part->FColSpan = cell->FColSpan;
      row->Put(Col, part.release());
    }
    cell->FRowSpan = 1;
    cell->FBestHeight = h;
    // Kept aside because the first UnmergeRowAcross call sets this cell's own column span to 1,
    // while the rows below still need the old one.
    const Integer colSpan = cell->FColSpan;
    if (cols)
      for (Integer r = Row; r < Row + oldRowSpan; ++r) UnmergeRowAcross(r, Col, colSpan, 1, w);
  } else if (cols) {
    UnmergeRowAcross(Row, Col, cell->FColSpan, cell->FRowSpan, w);
  }
}

// Deletes the cells that unmerging created and gives the first cell its old spans and sizes. The
// spans are compared before being overwritten, since a difference shows which directions were
// split.
void TRVTableRows::RestoreUnmergedCell(Integer Row, Integer Col, Integer OldColSpan, Integer OldRowSpan,
                                       TRVHTMLLength OldBestWidth, TRVStyleLength OldBestHeight) {
  TRVTableCellData* cell = Get(Row)->Get(Col);
  // Covers the old column span too, because the lower rows may have been split across as well; the
  // first row is left to the next step.
  if (OldRowSpan != cell->FRowSpan)
    for (Integer r = Row + 1; r < Row + OldRowSpan; ++r)
      for (Integer c = Col; c < Col + OldColSpan; ++c) delete Get(r)->Extract(c);
  if (OldColSpan != cell->FColSpan)
    for (Integer c = Col + 1; c < Col + OldColSpan; ++c) delete Get(Row)->Extract(c);
  cell->FColSpan = OldColSpan;
  cell->FRowSpan = OldRowSpan;
  cell->FBestWidth = OldBestWidth;
  cell->FBestHeight = OldBestHeight;
}
