// Inserting and deleting rows and columns, with the inverse primitives that undo replays.
#include <algorithm>
#include <vector>

#include "RVERVData.h"
#include "RVErrors.h"
#include "RVTable.h"
#include "RVTableUndo.h"

namespace {

// The item-modify bracket of a structure edit: opened when the edit starts, closed when it ends,
// also when an exception leaves it, so that the undo step stays well formed.
class TRVTableModifyBracket {
 public:
  // With no editor or an ItemNo of -1 FData stays null, and the whole bracket does nothing.
  TRVTableModifyBracket(TRVEditRVData* Data, Integer ItemNo) : FData(ItemNo != -1 ? Data : nullptr), FItemNo(ItemNo) {
    if (FData) FData->Do_ItemModifyTerminator(FItemNo, true);
  }
  // Runs while an exception may already be unwinding the stack, where a second one would end the
  // program, so errors from the closing call are swallowed.
  ~TRVTableModifyBracket() {
    if (!FData) return;
    try {
      FData->Do_ItemModifyTerminator(FItemNo, false);
    } catch (...) {
    }
  }
  // FData is cleared before the call, so the destructor cannot close the bracket again even if
  // this call throws. Here, unlike in the destructor, an exception reaches the caller.
  void Close() {
    TRVEditRVData* data = std::exchange(FData, nullptr);
    if (data) data->Do_ItemModifyTerminator(FItemNo, false);
  }
  // A copy would close the same bracket a second time.
  TRVTableModifyBracket(const TRVTableModifyBracket&) = delete;
  TRVTableModifyBracket& operator=(const TRVTableModifyBracket&) = delete;

 private:
  TRVEditRVData* FData;
  Integer FItemNo;
};

[[noreturn]] void RVTableIndexError() { throw EVazeVedaError(UnicodeString(RVTableErrorInvalidIndex)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Inserting columns

void TRVTableRows::InsertCols(Integer ACol, Integer Count, Integer CopyIndex, bool DecreaseWidth) {
  const Integer colCount = GetColCount();
  // ACol equal to colCount appends at the right edge, and a CopyIndex of -1 means that nothing is
  // copied. The indexes are checked before Count, so a bad one raises an error even when there is
  // nothing to insert.
  if (ACol < 0 || ACol > colCount || CopyIndex < -1 || CopyIndex >= colCount) RVTableIndexError();
  if (Count <= 0) return;
  const Integer itemNo = FTable ? FTable->GetUndoItemNo() : -1;
  TRVTableModifyBracket bracket(UndoData(), itemNo);
  const Integer rowCount = RowCount();
  // The cell each row copies (one that begins in the row at column CopyIndex), found while the
  // grid is still whole.
  std::vector<TRVTableCellData*> sources(static_cast<size_t>(rowCount), nullptr);
  // These columns use the numbering from before the insertion. That is enough, as the source's
  // width is changed before its row receives new slots.
  std::vector<Integer> sourceCols(static_cast<size_t>(rowCount), -1);
  if (CopyIndex != -1)
    for (Integer r = 0; r < rowCount; ++r) {
      Integer kr, kc;
      TRVTableCellData* k = GetMainCell(r, CopyIndex, kr, kc);
      // A row that the source only reaches from above gets no source of its own; the copy made in
      // the source's first row spans it.
      if (kr != r) continue;
      sources[static_cast<size_t>(r)] = k;
      sourceCols[static_cast<size_t>(r)] = kc;
    }
  // Rows that a cell widened over the new columns covers: they get covered slots.
  std::vector<bool> covered(static_cast<size_t>(rowCount), false);
  if (ACol < colCount) {
    // The walk goes upwards and jumps to the row above each cell found, so a cell over several
    // rows is widened once. GetMainCell never looks below the row it is asked for, so cells
    // already widened do not disturb it.
    Integer r = rowCount - 1;
    while (r >= 0) {
      Integer mr, mc;
      TRVTableCellData* cell = GetMainCell(r, ACol, mr, mc);
      // The cell begins left of ACol and reaches over it, so it grows instead of being pushed
      // right: from column 1 with FColSpan 3, inserting 2 columns at column 2 gives a span of 5. A
      // cell that begins exactly at ACol is left to move.
      if (mc < ACol) {
        SetSpan(itemNo, mr, mc, cell->FColSpan + Count, true);
        for (Integer k = mr; k < mr + cell->FRowSpan; ++k) covered[static_cast<size_t>(k)] = true;
      }
      r = mr - 1;
    }
  }
  Integer r = 0;
  while (r < rowCount) {
    if (covered[static_cast<size_t>(r)]) {
      AddUndoInsertEmptyCell(itemNo, r, ACol, Count, 1);
      InsertEmptySlots(r, ACol, 1, Count);
      ++r;
      continue;
    }
    TRVTableCellData* source = sources[static_cast<size_t>(r)];
    const Integer sc = sourceCols[static_cast<size_t>(r)];
    // The copies span the rows of their source, but stop before a row that a widened cell
    // covers: two cells may never share a slot.
    Integer span = 1;
    // With a source at row 1 spanning 3 rows and row 3 covered, the copy spans 2 rows. The test
    // against rowCount keeps the index into covered in range.
    if (source)
      while (span < source->FRowSpan && r + span < rowCount && !covered[static_cast<size_t>(r + span)]) ++span;
    // The source shares its width with the copies: 300 over one column with 2 new ones becomes 300
    // * 1 / 3 = 100. This happens before the copies take over the source's attributes.
    if (source && DecreaseWidth && FTable)
      FTable->SetCellBestWidthEx(itemNo, static_cast<TRVHTMLLength>(static_cast<Int64>(source->FBestWidth) *
                                                                    source->FColSpan / (source->FColSpan + Count)),
                                 r, sc);
    Integer styleNo = 0, paraNo = 0;
    if (source) CellFirstStyles(source, styleNo, paraNo);
    for (Integer i = 0; i < Count; ++i) {
      // Each new cell goes in at ACol and pushes the previous one right, so all these records name
      // the same column, and removing the cells one by one at ACol undoes them.
      AddUndoInsertCell(itemNo, r, ACol);
      Get(r)->Insert(ACol);
      if (source) {
        if (FTable) FTable->AssignCellAttributes(itemNo, r, ACol, source, true, source->FColSpan, 1);
        SetEmptyCellStyles(itemNo, r, ACol, styleNo, paraNo);
        if (span > 1) SetSpan(itemNo, r, ACol, span, false);
      }
    }
    // The copies now span rows that do not have the new slots yet. Until those are inserted the
    // rows below are Count slots short, so GetMainCell must not be used in between.
    if (span > 1) {
      AddUndoInsertEmptyCell(itemNo, r + 1, ACol, Count, span - 1);
      InsertEmptySlots(r + 1, ACol, span - 1, Count);
    }
    r += span;
  }
  bracket.Close();
}

// ---------------------------------------------------------------------------------------------
// Inserting rows

void TRVTableRows::InsertRows(Integer ARow, Integer Count, Integer CopyIndex, bool DecreaseHeight) {
  const Integer rowCount = RowCount();
  // ARow equal to rowCount appends at the bottom, and a CopyIndex of -1 copies nothing.
  if (ARow < 0 || ARow > rowCount || CopyIndex < -1 || CopyIndex >= rowCount) RVTableIndexError();
  if (Count <= 0) return;
  const Integer itemNo = FTable ? FTable->GetUndoItemNo() : -1;
  TRVTableModifyBracket bracket(UndoData(), itemNo);
  const Integer colCount = GetColCount();
  // The cell each column copies (one that begins in the column in row CopyIndex), found while
  // the grid is still whole, with the row it begins in.
  std::vector<TRVTableCellData*> sources(static_cast<size_t>(colCount), nullptr);
  std::vector<Integer> sourceRows(static_cast<size_t>(colCount), -1);
  if (CopyIndex != -1)
    for (Integer c = 0; c < colCount; ++c) {
      Integer kr, kc;
      TRVTableCellData* k = GetMainCell(CopyIndex, c, kr, kc);
      // A column that the source only reaches from the left gets no source; the copy made in the
      // source's first column is spread over it.
      if (kc != c) continue;
      sources[static_cast<size_t>(c)] = k;
      // The row is stored as it will be after the insertion, because it is used only then: a
      // source beginning in row 4, with 2 rows inserted at row 3, is found in row 6.
      sourceRows[static_cast<size_t>(c)] = kr < ARow ? kr : kr + Count;
    }
  // Columns that a cell lengthened over the new rows covers.
  std::vector<bool> covered(static_cast<size_t>(colCount), false);
  if (ARow < rowCount) {
    // Going from the right and jumping to the column before each cell found, the walk meets a cell
    // over several columns once.
    Integer c = colCount - 1;
    while (c >= 0) {
      Integer mr, mc;
      TRVTableCellData* cell = GetMainCell(ARow, c, mr, mc);
      // A cell that begins above ARow and reaches over it is lengthened: from row 1 with FRowSpan
      // 2, inserting 3 rows at row 2 gives a span of 5.
      if (mr < ARow) {
        SetSpan(itemNo, mr, mc, cell->FRowSpan + Count, false);
        for (Integer k = mc; k < mc + cell->FColSpan; ++k) covered[static_cast<size_t>(k)] = true;
      }
      c = mc - 1;
    }
  }
  // The row to copy moves down with the insertion if it lies at or below ARow.
  if (CopyIndex >= ARow) CopyIndex += Count;
  AddUndoInsertRows(itemNo, ARow, Count);
  // The new rows arrive with a cell in every slot, even in columns that a lengthened cell already
  // covers. The loop over the columns below removes those extra cells and makes the grid
  // consistent again.
  InsertNewRows(ARow, Count);
  if (CopyIndex != -1 && FTable) {
    TRVTableRow* copied = Get(CopyIndex);
    for (Integer r = ARow; r < ARow + Count; ++r) {
      FTable->SetRowVAlignEx(itemNo, copied->FVAlign, r);
      FTable->SetRowKeepTogetherEx(itemNo, copied->FKeepTogether, r);
    }
  }
  Integer c = 0;
  while (c < colCount) {
    if (covered[static_cast<size_t>(c)]) {
      AddUndoFreeEmptyCell(itemNo, ARow, c, 1, Count);
      FreeCellsInRect(ARow, c, Count, 1);
      ++c;
      continue;
    }
    TRVTableCellData* source = sources[static_cast<size_t>(c)];
    const Integer sr = sourceRows[static_cast<size_t>(c)];
    // Without a source the plain new cells stay as they are, one per slot.
    if (!source) {
      ++c;
      continue;
    }
    // The copies stop before a column that a lengthened cell covers.
    Integer span = 1;
    while (span < source->FColSpan && c + span < colCount && !covered[static_cast<size_t>(c + span)]) ++span;
    // The source shares its height with the new rows: 90 over 2 rows with 1 new row becomes 90 * 2
    // / 3 = 60. FRowSpan still has its old value here, since the columns of a lengthened source
    // are marked as covered and never get this far.
    if (DecreaseHeight && FTable)
      FTable->SetCellBestHeightEx(itemNo, static_cast<TRVStyleLength>(static_cast<Int64>(source->FBestHeight) *
                                                                      source->FRowSpan / (source->FRowSpan + Count)),
                                  sr, c);
    Integer styleNo = 0, paraNo = 0;
    CellFirstStyles(source, styleNo, paraNo);
    for (Integer r = ARow; r < ARow + Count; ++r) {
      if (FTable) FTable->AssignCellAttributes(itemNo, r, c, source, true, 1, source->FRowSpan);
      SetEmptyCellStyles(itemNo, r, c, styleNo, paraNo);
      // Recorded before SpreadOverEmptyCells frees the new cells to the right of the copy.
      AddUndoSpreadOverEmptyCells(itemNo, r, c, span);
      SpreadOverEmptyCells(r, c, span);
    }
    c += span;
  }
  bracket.Close();
}

// ---------------------------------------------------------------------------------------------
// Deleting rows and columns

void TRVTableRows::TrimCellsAroundBlock(Integer ItemNo, Integer First, Integer Count, bool Cols, bool Decrease) {
  // Positions as (along the axis, across it).
  auto mainCell = [&](Integer a, Integer o, Integer& ma, Integer& mo) {
    // For columns both the arguments and the results are swapped, so that a and ma are always
    // positions along the axis being deleted. Position (2, 5) then asks for row 5, column 2.
    return Cols ? GetMainCell(o, a, mo, ma) : GetMainCell(a, o, ma, mo);
  };
  auto spanOf = [&](TRVTableCellData* c) { return Cols ? c->FColSpan : c->FRowSpan; };
  const Integer last = First + Count - 1;
  const Integer lines = Cols ? GetColCount() : RowCount(), across = Cols ? RowCount() : GetColCount();
  // Cells that begin in the block and go on past it are cut: their far part stays.
  if (last < lines - 1) {
    Integer o = across - 1;
    while (o >= 0) {
      Integer ma, mo;
      TRVTableCellData* cell = mainCell(last, o, ma, mo);
      // With First 2 and Count 2 the last deleted line is 3. A cell that begins at 3 with a span
      // of 3 ends at 5 and is cut at 4, leaving a part with a span of 2 there. A cell that begins
      // before the block is left to the second pass, even if it also ends beyond it.
      if (ma >= First && ma + spanOf(cell) - 1 > last) {
        if (Cols) {
          // The record reads the cell's width, so it has to come before the split; the same goes
          // for the height below.
          AddUndoCellSplitVert(ItemNo, mo, ma, First + Count, Decrease);
          SplitCellAtCol(mo, ma, First + Count, Decrease);
        } else {
          AddUndoCellSplitHorz(ItemNo, ma, mo, First + Count, Decrease);
          SplitCellAtRow(ma, mo, First + Count, Decrease);
        }
      }
      o = mo - 1;
    }
  }
  // Cells that begin before the block and reach into it shrink.
  if (First == 0) return;
  Integer o = across - 1;
  while (o >= 0) {
    Integer ma, mo;
    TRVTableCellData* cell = mainCell(First, o, ma, mo);
    if (ma < First) {
      const Integer oldSpan = spanOf(cell);
      // A cell that reaches beyond the block loses Count lines, and one that ends inside it keeps
      // only the lines before First. With First 2 and Count 2, a cell at 1 with a span of 5 keeps
      // 3, and one with a span of 2 keeps 1.
      const Integer newSpan = ma + oldSpan - 1 > last ? oldSpan - Count : First - ma;
      const Integer row = Cols ? mo : ma, col = Cols ? ma : mo;
      // The best size shrinks in proportion to the span, so a width of 100 going from 5 columns to
      // 3 becomes 60.
      if (Decrease && FTable) {
        if (Cols)
          FTable->SetCellBestWidthEx(
              ItemNo, static_cast<TRVHTMLLength>(static_cast<Int64>(cell->FBestWidth) * newSpan / oldSpan), row, col);
        else
          FTable->SetCellBestHeightEx(
              ItemNo, static_cast<TRVStyleLength>(static_cast<Int64>(cell->FBestHeight) * newSpan / oldSpan), row,
              col);
      }
      SetSpan(ItemNo, row, col, newSpan, Cols);
    }
    // Moving past the whole cell matters here: its former slots inside the block are now covered
    // by nothing until the block is removed, and GetMainCell could not resolve them.
    o = mo - 1;
  }
}

void TRVTableRows::DeleteRows(Integer ARow, Integer Count, bool DecreaseHeight) {
  const Integer rowCount = RowCount();
  if (ARow < 0 || ARow >= rowCount || Count <= 0 || (ARow == 0 && Count > rowCount)) RVTableIndexError();
  // Past the first row a Count that is too large is cut to the rows left: row 3 of 5 with Count 9
  // deletes 2. From row 0 the same excess has already raised an error.
  if (ARow > 0) Count = std::min(Count, rowCount - ARow);
  const Integer itemNo = FTable ? FTable->GetUndoItemNo() : -1;
  TRVTableModifyBracket bracket(UndoData(), itemNo);
  // Trimming comes first, so that the removed rows hold only cells lying wholly inside the block
  // and no remaining span points into it.
  TrimCellsAroundBlock(itemNo, ARow, Count, false, DecreaseHeight);
  TRVList* rows = nullptr;
  TRVUndoInfo* record = AddUndoDeleteRows(itemNo, ARow, Count, rows);
  // Without a record rows is null, and RemoveRows frees the rows instead of storing them.
  RemoveRows(ARow, Count, rows, record);
  bracket.Close();
}

void TRVTableRows::DeleteCols(Integer ACol, Integer Count, bool DecreaseWidth) {
  const Integer colCount = GetColCount();
  if (ACol < 0 || ACol >= colCount || Count <= 0 || (ACol == 0 && Count > colCount)) RVTableIndexError();
  if (ACol > 0) Count = std::min(Count, colCount - ACol);
  const Integer itemNo = FTable ? FTable->GetUndoItemNo() : -1;
  TRVTableModifyBracket bracket(UndoData(), itemNo);
  // The same trimming along the other axis, again before any slot leaves the grid.
  TrimCellsAroundBlock(itemNo, ACol, Count, true, DecreaseWidth);
  TRVList* cells = nullptr;
  TRVUndoInfo* record = AddUndoDeleteCols(itemNo, ACol, Count, cells);
  // Deleting all columns leaves the rows in place with no slots, a grid that Empty() reports as
  // empty.
  RemoveCols(ACol, Count, cells, record);
  bracket.Close();
}

// ---------------------------------------------------------------------------------------------
// Inverse primitives

void TRVTableRows::InsertNewRows(Integer Index, Integer Count) {
  if (Count <= 0) return;
  if (Index < 0 || Index > RowCount()) Error(RTLConsts::SListIndexError, Index);
  // In a grid without rows this is 0, so the new rows have no slots.
  const Integer colCount = GetColCount();
  for (Integer i = 0; i < Count; ++i) Insert(Index + i, colCount);
}

void TRVTableRows::DeleteRowsAt(Integer Index, Integer Count) {
  // Deleting from the bottom up keeps the remaining indexes valid.
  for (Integer i = Index + Count - 1; i >= Index; --i) Delete(i);
}

void TRVTableRows::SpreadOverEmptyCells(Integer Row, Integer Col, Integer ColSpan) {
  TRVTableRow* row = Get(Row);
  row->Get(Col)->FColSpan = ColSpan;
  // The cells to the right are freed with their content, so this suits only cells that hold
  // nothing worth keeping. A slot that is already null is harmless, since deleting null does
  // nothing.
  for (Integer c = Col + 1; c < Col + ColSpan; ++c) delete row->Extract(c);
}

void TRVTableRows::UnspreadOverEmptyCells(Integer Row, Integer Col, Integer ColSpan) {
  TRVTableRow* row = Get(Row);
  row->Get(Col)->FColSpan = 1;
  for (Integer c = Col + 1; c < Col + ColSpan; ++c) {
    // Whatever is still in the slot is freed first, so Put never replaces a live cell. The new
    // cell is a fresh one, not the cell that spreading freed.
    delete row->Extract(c);
    row->Put(c, NewCell(row));
  }
}

// Leaves null slots, so a cell outside the rectangle has to cover them. InsertRows lengthens that
// cell first.
void TRVTableRows::FreeCellsInRect(Integer Row, Integer Col, Integer RowSpan, Integer ColSpan) {
  for (Integer r = Row; r < Row + RowSpan; ++r)
    for (Integer c = Col; c < Col + ColSpan; ++c) delete Get(r)->Extract(c);
}

void TRVTableRows::CreateCellsInRect(Integer Row, Integer Col, Integer RowSpan, Integer ColSpan) {
  for (Integer r = Row; r < Row + RowSpan; ++r) {
    TRVTableRow* row = Get(r);
    for (Integer c = Col; c < Col + ColSpan; ++c) {
      delete row->Extract(c);
      row->Put(c, NewCell(row));
    }
  }
}

// Only the given rows grow. The caller must bring all other rows to the same length, as InsertCols
// does by treating every row.
void TRVTableRows::InsertEmptySlots(Integer Row, Integer Col, Integer RowCount, Integer ColCount) {
  for (Integer r = Row; r < Row + RowCount; ++r) {
    TRVTableRow* row = Get(r);
    for (Integer i = 0; i < ColCount; ++i) row->InsertEmptySlot(Col);
  }
}

void TRVTableRows::DeleteSlots(Integer Row, Integer Col, Integer RowCount, Integer ColCount) {
  for (Integer r = Row; r < Row + RowCount; ++r) {
    TRVTableRow* row = Get(r);
    // Slots after Col move left with each deletion, so the same index is deleted each time.
    for (Integer i = 0; i < ColCount; ++i) row->Delete(Col);
  }
}

void TRVTableRows::SplitCellAtRow(Integer Row, Integer Col, Integer Row2, bool DecreaseHeight) {
  TRVTableCellData* cell = Get(Row)->Get(Col);
  const Integer oldSpan = cell->FRowSpan;
  // Row2 must lie inside the cell, below its first row. A cell at row 2 with a span of 5, split at
  // row 4, gives 2 + 5 - 4 = 3 rows to the lower part and leaves 2 to the upper.
  const Integer lower = Row + oldSpan - Row2;
  TRVTableRow* row2 = Get(Row2);
  std::unique_ptr<TRVTableCellData> part(NewCell(row2));
  part->AssignAttributesFrom(cell, true, 1, 1);
  part->FColSpan = cell->FColSpan;
  part->FRowSpan = lower;
  // Computed before the cell itself changes, as both shares need the old height: 100 over 5 rows
  // gives 60 for the lower 3 and, with DecreaseHeight, 40 for the upper 2.
  part->FBestHeight = static_cast<TRVStyleLength>(static_cast<Int64>(lower) * cell->FBestHeight / oldSpan);
  if (DecreaseHeight)
    cell->FBestHeight = static_cast<TRVStyleLength>(static_cast<Int64>(oldSpan - lower) * cell->FBestHeight / oldSpan);
  cell->FRowSpan = oldSpan - lower;
  row2->Put(Col, part.release());
}

void TRVTableRows::JoinCellAtRow(Integer Row, Integer Col, Integer Row2, TRVStyleLength OldBestHeight) {
  TRVTableCellData* cell = Get(Row)->Get(Col);
  // The lower part is freed with its content when the method ends, and its slot is covered again
  // once the upper cell has taken over its rows.
  std::unique_ptr<TRVTableCellData> part(Get(Row2)->Extract(Col));
  cell->FBestHeight = OldBestHeight;
  if (part) cell->FRowSpan += part->FRowSpan;
}

void TRVTableRows::SplitCellAtCol(Integer Row, Integer Col, Integer Col2, bool DecreaseWidth) {
  TRVTableRow* row = Get(Row);
  TRVTableCellData* cell = row->Get(Col);
  const Integer oldSpan = cell->FColSpan;
  // Works as SplitCellAtRow does, across columns. A cell at column 1 with a span of 5, split at
  // column 3, gives 3 columns to the right part. Percentages are divided in the same way: -50
  // becomes -30 on the right and, with DecreaseWidth, -20 on the left.
  const Integer right = Col + oldSpan - Col2;
  std::unique_ptr<TRVTableCellData> part(NewCell(row));
  part->AssignAttributesFrom(cell, true, 1, 1);
  part->FRowSpan = cell->FRowSpan;
  part->FColSpan = right;
  part->FBestWidth = static_cast<TRVHTMLLength>(static_cast<Int64>(right) * cell->FBestWidth / oldSpan);
  if (DecreaseWidth)
    cell->FBestWidth = static_cast<TRVHTMLLength>(static_cast<Int64>(oldSpan - right) * cell->FBestWidth / oldSpan);
  cell->FColSpan = oldSpan - right;
  row->Put(Col2, part.release());
}

void TRVTableRows::JoinCellAtCol(Integer Row, Integer Col, Integer Col2, TRVHTMLLength OldBestWidth) {
  TRVTableRow* row = Get(Row);
  TRVTableCellData* cell = row->Get(Col);
  std::unique_ptr<TRVTableCellData> part(row->Extract(Col2));
  // The stored width is put back rather than adding the two parts, whose rounded shares may not
  // add up to it, and without DecreaseWidth the left part was never reduced.
  cell->FBestWidth = OldBestWidth;
  if (part) cell->FColSpan += part->FColSpan;
}

void TRVTableRows::DetachCells(Integer Row, Integer Col, Integer RowCount, Integer ColCount, TRVUndoInfo* Record) {
  for (Integer r = Row; r < Row + RowCount; ++r) {
    TRVTableRow* row = Get(r);
    for (Integer c = Col; c < Col + ColCount; ++c)
      if (TRVTableCellData* cell = row->Get(c); cell && !cell->ContainerUndoItem()) cell->MovingToUndoList(Record);
  }
}

void TRVTableRows::AttachCells(Integer Row, Integer Col, Integer RowCount, Integer ColCount, bool CallInserting) {
  for (Integer r = Row; r < Row + RowCount; ++r) {
    TRVTableRow* row = Get(r);
    for (Integer c = Col; c < Col + ColCount; ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell) continue;
      // The cell is tied to its row before any notification, so that the calls below find it in
      // its place. MovingFromUndoList comes between Inserting and Inserted.
      cell->FList = row;
      if (CallInserting) cell->Inserting(cell, true);
      cell->MovingFromUndoList();
      if (CallInserting) cell->Inserted(cell);
    }
  }
}

void TRVTableRows::RemoveRows(Integer Index, Integer Count, TRVList* Rows, TRVUndoInfo* Record) {
  if (!Rows) {
    DeleteRowsAt(Index, Count);
    return;
  }
  // The cells are handed to the record while their rows are still in the grid, since DetachCells
  // finds them by row index.
  DetachCells(Index, 0, Count, GetColCount(), Record);
  for (Integer i = 0; i < Count; ++i) {
    TRVTableRow* row = Get(Index);
    // Takes the row out of the list without freeing it, as Rows receives it next. The following
    // row moves up to Index, so every pass reads the same position.
    DeleteAsPointer(Index);
    row->FRows = nullptr;
    Rows->Add(static_cast<TObject*>(row));
  }
}

void TRVTableRows::RestoreRows(Integer Index, TRVList& Rows) {
  const Integer count = Rows.Count();
  for (Integer i = count - 1; i >= 0; --i) {
    auto* row = static_cast<TRVTableRow*>(static_cast<TObject*>(Rows.Get(i)));
    // Going from the last row to the first and always inserting at Index restores the old order:
    // C, then B before it, then A. Each row leaves the record's list without being freed, so it
    // never has two owners for long.
    InsertRow(Index, row);
    Rows.DeleteAsPointer(i);
  }
  // The cells are attached only when all rows are back. GetColCount reads row 0, so if the whole
  // grid had been deleted it would have given 0 before this point.
  AttachCells(Index, 0, count, GetColCount(), true);
}

void TRVTableRows::RemoveCols(Integer Index, Integer Count, TRVList* CellsList, TRVUndoInfo* Record) {
  for (Integer r = 0; r < RowCount(); ++r) {
    TRVTableRow* row = Get(r);
    for (Integer c = Index + Count - 1; c >= Index; --c) {
      if (!CellsList) {
        row->Delete(c);
        continue;
      }
      TRVTableCellData* cell = row->Get(c);
      if (cell) cell->MovingToUndoList(Record);
      // Slots are stored row by row, from right to left within a row, with null for covered ones,
      // so that each row gives exactly Count entries. For columns 1 and 2 the order is (0, 2), (0,
      // 1), (1, 2), (1, 1). RestoreCols depends on it.
      CellsList->Add(cell ? static_cast<TObject*>(cell) : nullptr);
      // The base list's Delete is named explicitly so that only the slot goes; the cell now
      // belongs to CellsList and must not be freed.
      row->TList::Delete(c);
    }
  }
}

void TRVTableRows::RestoreCols(Integer Index, Integer Count, TRVList& CellsList) {
  // Every row gave Count slots; a list of another length belongs to another grid.
  if (CellsList.Count() != RowCount() * Count) Error(RTLConsts::SListIndexError, CellsList.Count());
  // k runs through the list in the order RemoveCols wrote it. Inserting each entry at Index pushes
  // the previous one right, so the stored right-to-left order comes out left to right again.
  Integer k = 0;
  for (Integer r = 0; r < RowCount(); ++r) {
    TRVTableRow* row = Get(r);
    for (Integer i = 0; i < Count; ++i, ++k)
      row->InsertCell(Index, static_cast<TRVTableCellData*>(static_cast<TObject*>(CellsList.Get(k))));
  }
  // The cells belong to their rows again, so the list is emptied through the base class, without
  // freeing them.
  CellsList.TList::Clear();
  AttachCells(0, Index, RowCount(), Count, true);
}
