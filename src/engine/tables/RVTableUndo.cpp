/*
 * Carries out undo and redo of structural table changes; a Flag or a saved old value makes one
 * class serve both directions. The helpers at the top turn item numbers and grid positions into
 * live objects, and an Undo then resolves, verifies, adds its opposite, changes the table and
 * calls Changed. The opposite has to exist before the change, because primitives that take cells
 * or rows out are handed its list to put them in. TRVUndoMultiCellsModify differs in its middle
 * part: it replays nested steps cell by cell in a hidden editor.
 */
#include "RVTableUndo.h"

#include <memory>
#include <utility>

#include "RVERVData.h"
#include "RVErrors.h"
#include "RVTableTemporalEditor.h"

// Every record replays through the grid's inverse primitives and records its opposite (same
// class, Flag inverted, the same positions, counts and old sizes) into the list the editing
// document takes records into now. A record checks its table, positions and counts before it
// changes anything: a record that does not fit the grid raises "Undo error", and the undo list
// then drops both lists and formats the document fully.
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoInsertTableRows, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoInsertTableCell, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoSpreadOverEmptyCells, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoSpan, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoFreeEmptyCell, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoChangeEmptyCellStyles, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoInsertEmptyCell, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoCellSpitHorz, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoCellSpitVert, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoDeleteRows, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TCustomRVUndoWithCells, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoDeleteCols, TCustomRVUndoWithCells)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoCellsClear, TCustomRVUndoWithCells)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoMergeItem, TObject)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoMerge, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoUnmerge, TRVUndoModifyItemProps)

namespace {

// The code after a check indexes and dereferences on the strength of it. Conditions passed in are
// ordered so that && stops before an index that an earlier term has already ruled out.
void RVTableUndoCheck(bool Ok) {
  if (!Ok) RaiseVazeVedaError(TRVErrorMessage::rverrUndo);
}

// Slots Col .. Col + ColCount - 1 of rows Row .. Row + RowCount - 1 lie in the grid (counts of 0
// name nothing and fit anywhere a slot could be inserted).
bool RVTableUndoRectFits(TRVTableRows* Grid, Integer Row, Integer Col, Integer RowCount, Integer ColCount) {
  // The row bound is tested before the loop, so Get(r) stays inside the grid: in a grid of 3 rows,
  // Row 2 with RowCount 2 gives 4 > 3 and fails. Each row is then measured by its own Count, since
  // a record such as TRVUndoInsertTableCell changes the length of a single row.
  if (Row < 0 || Col < 0 || RowCount < 0 || ColCount < 0 || Row + RowCount > Grid->RowCount()) return false;
  for (Integer r = Row; r < Row + RowCount; ++r)
    if (Col + ColCount > Grid->Get(r)->Count()) return false;
  return true;
}

// The opposite record of Self's class for the same table (nil when the document takes none).
template <class T>
T* RVTableUndoOpposite(TCustomRVData* RVData, const T& Self, bool AffectSize, bool AffectWidth) {
  // Nothing of Self except the item number is carried over; the caller fills in the rest and must
  // cope with nil. A document that is not a TRVEditRVData also gives nil, through the failed cast.
  return AddTableUndoInfo<T>(dynamic_cast<TRVEditRVData*>(RVData), Self.ItemNo, AffectSize, AffectWidth);
}

// The opposite of a grid record: its fields as they are, Flag inverted.
template <class T>
T* RVTableUndoFlipped(TCustomRVData* RVData, const T& Self, bool AffectSize, bool AffectWidth) {
  // Copying through TFields slices the record down to its plain fields. Owned lists such as Rows
  // and MergedItemsList stay behind, so two records do not claim the same cells; the opposite's
  // list is filled separately when the replay takes something out of the grid.
  typename T::TFields fields = Self;
  fields.Flag = !Self.Flag;
  return AddTableUndoInfo<T>(dynamic_cast<TRVEditRVData*>(RVData), Self.ItemNo, AffectSize, AffectWidth, fields);
}

}  // namespace

TRVTableItemInfo& RVTableOfUndoRecord(TCustomRVData* RVData, Integer ItemNo) {
  // The range is tested before GetItem, as the item number may no longer match the document.
  RVTableUndoCheck(RVData && ItemNo >= 0 && ItemNo < RVData->ItemCount());
  auto* table = dynamic_cast<TRVTableItemInfo*>(RVData->GetItem(ItemNo));
  RVTableUndoCheck(table && table->Rows());
  return *table;
}

TRVTableRow* RVTableUndoRowAt(TRVTableItemInfo& Table, Integer Row) {
  RVTableUndoCheck(Row >= 0 && Row < Table.RowCount());
  return Table.Rows()->Get(Row);
}

TRVTableCellData* RVTableUndoCellAt(TRVTableItemInfo& Table, Integer Row, Integer Col) {
  TRVTableRow* row = RVTableUndoRowAt(Table, Row);
  // A covered slot is a null entry in its row, so being inside the row is not enough: a cell has
  // to begin here.
  RVTableUndoCheck(Col >= 0 && Col < row->Count() && row->Get(Col));
  return row->Get(Col);
}

// ---------------------------------------------------------------------------------------------
// Rows, slots and spans

void TRVUndoInsertTableRows::Undo(TCustomRVData* RVData) {
  TRVTableItemInfo& table = RVTableOfUndoRecord(RVData, ItemNo);
  TRVTableRows* grid = table.Rows();
  // Inserting may happen just past the last row, while deleting needs the whole range to exist.
  // With 5 rows, Row 5 and Count 2 fit when Flag is set (5 <= 5) but not otherwise (7 > 5).
  RVTableUndoCheck(Count > 0 && Row >= 0 && (Flag ? Row <= grid->RowCount() : Row + Count <= grid->RowCount()));
  RVTableUndoFlipped(RVData, *this, true, true);
  if (Flag)
    grid->InsertNewRows(Row, Count);
  else
    grid->DeleteRowsAt(Row, Count);
  table.Changed();
}

void TRVUndoInsertTableCell::Undo(TCustomRVData* RVData) {
  TRVTableItemInfo& table = RVTableOfUndoRecord(RVData, ItemNo);
  TRVTableRow* row = RVTableUndoRowAt(table, Row);
  // Col equal to the row's Count is valid only for insertion, where it appends a slot.
  RVTableUndoCheck(Col >= 0 && (Flag ? Col <= row->Count() : Col < row->Count()));
  RVTableUndoFlipped(RVData, *this, true, true);
  if (Flag)
    row->Insert(Col);
  else
    row->Delete(Col);
  table.Changed();
}

void TRVUndoSpreadOverEmptyCells::Undo(TCustomRVData* RVData) {
  TRVTableItemInfo& table = RVTableOfUndoRecord(RVData, ItemNo);
  // Called for its check alone: the spreading starts from a cell, so a covered slot at this
  // position is refused.
  RVTableUndoCellAt(table, Row, Col);
  RVTableUndoCheck(ColSpan >= 1 && RVTableUndoRectFits(table.Rows(), Row, Col, 1, ColSpan));
  RVTableUndoFlipped(RVData, *this, true, true);
  if (Flag)
    table.Rows()->SpreadOverEmptyCells(Row, Col, ColSpan);
  else
    table.Rows()->UnspreadOverEmptyCells(Row, Col, ColSpan);
  table.Changed();
}

void RVTableSetCellSpan(TRVTableCellData* Cell, Integer Row, Integer Col, bool IsColSpan, Integer Span,
                        TRVUndoSpan* Record) {
  // The reference lets one path save and overwrite either span. The record must be filled before
  // the assignment below, which destroys the old value.
  Integer& span = IsColSpan ? Cell->FColSpan : Cell->FRowSpan;
  if (Record) {
    Record->IsColSpan = IsColSpan;
    Record->Row = Row;
    Record->Col = Col;
    Record->OldSpan = span;
  }
  span = Span;
}

void TRVUndoSpan::Undo(TCustomRVData* RVData) {
  TRVTableItemInfo& table = RVTableOfUndoRecord(RVData, ItemNo);
  TRVTableCellData* cell = RVTableUndoCellAt(table, Row, Col);
  RVTableUndoCheck(OldSpan >= 1);
  // There is no Flag here because the record swaps values. If OldSpan is 3 and the cell now has 1,
  // the opposite receives 1 and the cell 3; replaying the opposite swaps them again. The opposite
  // may be nil, in which case only the span changes.
  RVTableSetCellSpan(cell, Row, Col, IsColSpan, OldSpan, RVTableUndoOpposite(RVData, *this, true, true));
  table.Changed();
}

void TRVUndoFreeEmptyCell::Undo(TCustomRVData* RVData) {
  TRVTableItemInfo& table = RVTableOfUndoRecord(RVData, ItemNo);
  // The explicit tests for at least 1 are needed because RVTableUndoRectFits accepts counts of 0.
  RVTableUndoCheck(RowSpan >= 1 && ColSpan >= 1 && RVTableUndoRectFits(table.Rows(), Row, Col, RowSpan, ColSpan));
  RVTableUndoFlipped(RVData, *this, true, true);
  if (Flag)
    table.Rows()->FreeCellsInRect(Row, Col, RowSpan, ColSpan);
  else
    table.Rows()->CreateCellsInRect(Row, Col, RowSpan, ColSpan);
  table.Changed();
}

void RVTableSetEmptyCellStyles(TRVTableCellData* Cell, Integer Row, Integer Col, Integer StyleNo, Integer ParaNo,
                               TRVUndoChangeEmptyCellStyles* Record) {
  if (Record) {
    Record->Row = Row;
    Record->Col = Col;
    Record->StyleNo = Cell->ItemCount() > 0 ? Cell->GetItem(0)->StyleNo : 0;
    Record->ParaNo = Cell->ItemCount() > 0 ? Cell->GetItem(0)->ParaNo : 0;
  }
  // Clearing comes after the record has read the first item, whose styles could not be recovered
  // afterwards.
  Cell->Clear();
  Cell->AddNL(u"", StyleNo, ParaNo);
}

void TRVUndoChangeEmptyCellStyles::Undo(TCustomRVData* RVData) {
  TRVTableItemInfo& table = RVTableOfUndoRecord(RVData, ItemNo);
  TRVTableCellData* cell = RVTableUndoCellAt(table, Row, Col);
  RVTableUndoCheck(StyleNo >= 0 && ParaNo >= 0);
  // Another swap without a Flag: the opposite takes the styles the cell has now, then the cell
  // gets the recorded ones.
  RVTableSetEmptyCellStyles(cell, Row, Col, StyleNo, ParaNo, RVTableUndoOpposite(RVData, *this, true, true));
  table.Changed();
}

void TRVUndoInsertEmptyCell::Undo(TCustomRVData* RVData) {
  TRVTableItemInfo& table = RVTableOfUndoRecord(RVData, ItemNo);
  TRVTableRows* grid = table.Rows();
  // An insertion passes 0 columns, so only the insertion point has to fit. In rows of 4 slots,
  // inserting at Col 4 passes (4 + 0), while deleting 2 slots from Col 3 fails (3 + 2 > 4).
  RVTableUndoCheck(RowCount >= 1 && ColCount >= 1 &&
                   RVTableUndoRectFits(grid, Row, Col, RowCount, Flag ? 0 : ColCount));
  // Only covered slots go: a slot holding a cell belongs to another record's change.
  if (!Flag)
    for (Integer r = Row; r < Row + RowCount; ++r)
      for (Integer c = Col; c < Col + ColCount; ++c) RVTableUndoCheck(!grid->Get(r)->Get(c));
  RVTableUndoFlipped(RVData, *this, true, true);
  if (Flag)
    grid->InsertEmptySlots(Row, Col, RowCount, ColCount);
  else
    grid->DeleteSlots(Row, Col, RowCount, ColCount);
  table.Changed();
}

// ---------------------------------------------------------------------------------------------
// Cells cut and joined

void TRVUndoCellSpitHorz::Undo(TCustomRVData* RVData) {
  TRVTableItemInfo& table = RVTableOfUndoRecord(RVData, ItemNo);
  TRVTableCellData* cell = RVTableUndoCellAt(table, Row, Col);
  // A split needs Row2 strictly inside the cell and still covered: for Row 2 with a row span of 3,
  // rows 3 and 4 qualify and 5 does not. A join needs a cell that begins at Row2 in the same
  // column; RVTableUndoCellAt raises by itself when there is none.
  if (Flag)
    RVTableUndoCheck(Row2 > Row && Row2 < Row + cell->FRowSpan && RVTableUndoRectFits(table.Rows(), Row2, Col, 1, 1) &&
                     !table.Rows()->Get(Row2)->Get(Col));
  else
    RVTableUndoCheck(Row2 > Row && RVTableUndoCellAt(table, Row2, Col));
  // The width flag is false, unlike in TRVUndoCellSpitVert, since this pair works on a height and
  // carries no width.
  RVTableUndoFlipped(RVData, *this, true, false);
  if (Flag)
    table.Rows()->SplitCellAtRow(Row, Col, Row2, DecreaseHeight);
  else
    table.Rows()->JoinCellAtRow(Row, Col, Row2, OldBestHeight);
  table.Changed();
}

void TRVUndoCellSpitVert::Undo(TCustomRVData* RVData) {
  TRVTableItemInfo& table = RVTableOfUndoRecord(RVData, ItemNo);
  TRVTableCellData* cell = RVTableUndoCellAt(table, Row, Col);
  // The same conditions as for the horizontal cut, turned to columns: with Col 1 and a column span
  // of 2, only Col2 = 2 can be split off.
  if (Flag)
    RVTableUndoCheck(Col2 > Col && Col2 < Col + cell->FColSpan && RVTableUndoRectFits(table.Rows(), Row, Col2, 1, 1) &&
                     !table.Rows()->Get(Row)->Get(Col2));
  else
    RVTableUndoCheck(Col2 > Col && RVTableUndoCellAt(table, Row, Col2));
  // DecreaseWidth serves only the split and OldBestWidth only the join, yet the flipped copy
  // carries both, so that repeated undo and redo still has the value each direction needs.
  RVTableUndoFlipped(RVData, *this, true, true);
  if (Flag)
    table.Rows()->SplitCellAtCol(Row, Col, Col2, DecreaseWidth);
  else
    table.Rows()->JoinCellAtCol(Row, Col, Col2, OldBestWidth);
  table.Changed();
}

// ---------------------------------------------------------------------------------------------
// Rows, columns and cells that leave the grid into a record

void TRVUndoDeleteRows::Undo(TCustomRVData* RVData) {
  TRVTableItemInfo& table = RVTableOfUndoRecord(RVData, ItemNo);
  TRVTableRows* grid = table.Rows();
  if (Flag) {
    RVTableUndoCheck(Count > 0 && Row >= 0 && Row + Count <= grid->RowCount());
  } else {
    // Requiring Count > 0 together with a matching list length is what makes reading the first
    // kept row below valid.
    RVTableUndoCheck(Row >= 0 && Row <= grid->RowCount() && Rows.Count() == Count && Count > 0);
    // The kept rows must fit the grid's columns (any width fits a grid without rows).
    const Integer cols = grid->RowCount() > 0 ? grid->GetColCount() : -1;
    // Reference width for an empty grid, where cols is -1: the kept rows must then agree with the
    // first of them. With a grid of 4 columns each kept row needs 4 slots instead, and this value
    // is not used.
    const Integer keptCols = static_cast<TRVTableRow*>(static_cast<TObject*>(Rows.Get(0)))->Count();
    for (Integer i = 0; i < Rows.Count(); ++i)
      RVTableUndoCheck(static_cast<TRVTableRow*>(static_cast<TObject*>(Rows.Get(i)))->Count() ==
                       (cols >= 0 ? cols : keptCols));
  }
  // Flipping copies Row and Count but not Rows. A repeated deletion fills the opposite's list from
  // the grid; a restoration takes the rows from this record, and the opposite's list stays empty.
  auto* opposite = RVTableUndoFlipped(RVData, *this, true, true);
  if (Flag)
    grid->RemoveRows(Row, Count, opposite ? &opposite->Rows : nullptr, opposite);
  else
    grid->RestoreRows(Row, Rows);
  table.Changed();
}

void TRVUndoDeleteCols::Undo(TCustomRVData* RVData) {
  TRVTableItemInfo& table = RVTableOfUndoRecord(RVData, ItemNo);
  TRVTableRows* grid = table.Rows();
  // The rectangle starts at row 0 and covers the full height, so every row is checked for the
  // columns. Restoring passes 0 columns, which allows Col just after the last one.
  RVTableUndoCheck(Count > 0 && Col >= 0 && RVTableUndoRectFits(grid, 0, Col, grid->RowCount(), Flag ? Count : 0));
  // Covered slots count too, as nil entries: 2 columns over 3 rows need exactly 6 entries.
  if (!Flag) RVTableUndoCheck(CellsList.Count() == grid->RowCount() * Count);
  // This class is not a TRVTableGridUndo and has no TFields to copy, so the fields are set by
  // hand. A field added to the class has to be added here as well, or redo loses it.
  auto* opposite = RVTableUndoOpposite(RVData, *this, true, true);
  if (opposite) {
    opposite->Flag = !Flag;
    opposite->Col = Col;
    opposite->Count = Count;
  }
  if (Flag)
    grid->RemoveCols(Col, Count, opposite ? &opposite->CellsList : nullptr, opposite);
  else
    grid->RestoreCols(Col, Count, CellsList);
  table.Changed();
}

void TRVUndoCellsClear::Undo(TCustomRVData* RVData) {
  TRVTableItemInfo& table = RVTableOfUndoRecord(RVData, ItemNo);
  // The lists are parallel: 3 positions need 3 rows, 3 columns and, for a restoration, 3 kept
  // cells. When Flag is set the cells are still in the grid, so CellsList is not consulted.
  RVTableUndoCheck(RowList.Count() == ColList.Count() && (Flag || CellsList.Count() == RowList.Count()));
  // All positions are resolved before the first change, so a bad last entry cannot leave the
  // earlier cells already replaced.
  for (Integer i = 0; i < RowList.Count(); ++i) RVTableUndoCellAt(table, RowList.Get(i), ColList.Get(i));
  auto* opposite = RVTableUndoOpposite(RVData, *this, true, true);
  if (opposite) {
    opposite->Flag = !Flag;
    // The positions are copied because the opposite addresses the same cells; the cells themselves
    // go into its CellsList only when Flag is set.
    opposite->RowList.Assign(RowList);
    opposite->ColList.Assign(ColList);
  }
  if (Flag)
    table.Rows()->ClearCells(opposite ? &opposite->CellsList : nullptr, RowList, ColList, opposite);
  else
    table.Rows()->RestoreCells(CellsList, RowList, ColList);
  table.Changed();
}

// ---------------------------------------------------------------------------------------------
// Merging and unmerging

TRVUndoMerge::~TRVUndoMerge() {
  // The merge items do not own their cells: the record does.
  for (Integer i = 0; i < MergedItemsList.Count(); ++i)
    if (TRVUndoMergeItem* item = Item(i)) delete std::exchange(item->Cell, nullptr);
}

// Has to run before the grid merges, while the cells still stand in their slots with their own
// items. For a 2 by 2 merge at (1, 1) it lists (1, 2), (2, 1) and (2, 2), leaving out covered
// slots and the top-left cell, which survives.
void TRVUndoMerge::AddMergedItems(TRVTableRows& Grid) {
  for (Integer r = Row; r < Row + NewRowSpan; ++r)
    for (Integer c = Col; c < Col + NewColSpan; ++c) {
      TRVTableCellData* cell = Grid.Get(r)->Get(c);
      if (!cell || (r == Row && c == Col)) continue;
      auto item = std::make_unique<TRVUndoMergeItem>();
      item->Row = r;
      item->Col = c;
      item->Cell = cell;
      // A cell without data counts as 0 items even if it holds some, matching what it brings into
      // the merged cell; undoing the merge relies on these counts to divide the items again.
      item->ItemCount = cell->HasData(false) ? cell->ItemCount() : 0;
      MergedItemsList.Add(static_cast<TObject*>(item.release()));
    }
}

void TRVUndoMerge::Undo(TCustomRVData* RVData) {
  TRVTableItemInfo& table = RVTableOfUndoRecord(RVData, ItemNo);
  TRVTableRows* grid = table.Rows();
  TRVTableCellData* main = RVTableUndoCellAt(table, Row, Col);
  // Redoing the merge needs only a rectangle that fits, whereas undoing it has to prove that the
  // kept cells and their item counts match the merged cell as it is now.
  if (Flag) {
    RVTableUndoCheck(NewRowSpan >= 1 && NewColSpan >= 1 &&
                     RVTableUndoRectFits(grid, Row, Col, NewRowSpan, NewColSpan));
  } else {
    RVTableUndoCheck(OldRowSpan >= 1 && OldColSpan >= 1);
    // Every cell goes back into a covered slot of the merged cell, and the top-left cell keeps
    // at least one item of its own.
    Integer items = 0;
    for (Integer i = 0; i < MergedItemsList.Count(); ++i) {
      TRVUndoMergeItem* item = Item(i);
      // For a merged cell at (1, 1) spanning 2 by 2, an item at (2, 1) passes and one at (3, 1)
      // fails, as 3 < 1 + 2 does not hold. The top-left position is excluded because the surviving
      // cell occupies it.
      RVTableUndoCheck(item && item->Cell && item->ItemCount >= 0 && item->Row >= Row && item->Col >= Col &&
                       item->Row < Row + main->FRowSpan && item->Col < Col + main->FColSpan &&
                       (item->Row != Row || item->Col != Col) &&
                       RVTableUndoRectFits(grid, item->Row, item->Col, 1, 1) &&
                       !grid->Get(item->Row)->Get(item->Col));
      items += item->ItemCount;
    }
    // Strictly less, so that something remains for the top-left cell: of 5 items the merged cells
    // may reclaim 4, but not 5.
    RVTableUndoCheck(items < main->ItemCount());
  }
  auto* opposite = RVTableUndoFlipped(RVData, *this, true, true);
  if (!Flag) {
    // Read before the restoration below, which is given the old width for this cell; redo needs
    // the width the merge had produced.
    if (opposite) opposite->NewBestWidth = main->FBestWidth;
    // The merge primitives take the column span before the row span, while RVTableUndoRectFits
    // takes rows first. All are plain integers, so swapped arguments would compile unnoticed.
    grid->RestoreMergedCells(Row, Col, OldColSpan, OldRowSpan, MergedItemsList, OldBestWidth);
    table.Changed();
    return;
  }
  // The list is built first because merging changes both the slots and the item counts it records.
  if (opposite) opposite->AddMergedItems(*grid);
  grid->DoMergeCells(Row, Col, NewColSpan, NewRowSpan, false, opposite);
  // Assigned last, so that the recorded width prevails over whatever width the merge left.
  main->FBestWidth = NewBestWidth;
  table.Changed();
}

void TRVUndoUnmerge::Undo(TCustomRVData* RVData) {
  TRVTableItemInfo& table = RVTableOfUndoRecord(RVData, ItemNo);
  TRVTableCellData* cell = RVTableUndoCellAt(table, Row, Col);
  // Unmerging measures the cell's present spans; restoring it measures the recorded ones, because
  // the cell no longer has them.
  if (Flag)
    RVTableUndoCheck(RVTableUndoRectFits(table.Rows(), Row, Col, cell->FRowSpan, cell->FColSpan));
  else
    RVTableUndoCheck(OldRowSpan >= 1 && OldColSpan >= 1 &&
                     RVTableUndoRectFits(table.Rows(), Row, Col, OldRowSpan, OldColSpan));
  RVTableUndoFlipped(RVData, *this, true, true);
  if (Flag)
    table.Rows()->DoUnmergeCell(Row, Col, UnmergeRows, UnmergeCols);
  else
    table.Rows()->RestoreUnmergedCell(Row, Col, OldColSpan, OldRowSpan, OldBestWidth, OldBestHeight);
  table.Changed();
}

// ---------------------------------------------------------------------------------------------
// Steps made in many cells

namespace {

// The table's minimal width in the document replayed (0 outside an editing document).
Integer RVTableUndoMinWidth(TCustomRVData* RVData, Integer ItemNo) {
  auto* data = dynamic_cast<TRVEditRVData*>(RVData);
  // Checked here rather than raised as an error: these width questions are separate from the
  // replay, which validates the item itself.
  if (!data || ItemNo < 0 || ItemNo >= data->ItemCount()) return 0;
  return data->CalculateMinItemWidthPlusEx(ItemNo);
}

Integer RVTableUndoDocWidth(TCustomRVData* RVData) {
  auto* data = dynamic_cast<TCustomRVFormattedData*>(RVData);
  return data ? data->DocumentWidth : 0;
}

}  // namespace

// Has to be asked before the replay and RequiresFullReformat2 after it, since OldW is the only
// link between the two. With a document 600 wide, a table minimum of 650 or exactly 600 already
// asks for a full format here.
bool TRVUndoMultiCellsModify::RequiresFullReformat1(TCustomRVData* RVData) {
  OldW = RVTableUndoMinWidth(RVData, ItemNo);
  return OldW >= RVTableUndoDocWidth(RVData);
}

bool TRVUndoMultiCellsModify::RequiresFullReformat2(TCustomRVData* RVData) {
  // Going from 500 to 700 in a document 600 wide gives true; ending at 600 gives false, as the
  // comparison is strict here. An unchanged width gives false too, however large it is.
  const Integer w = RVTableUndoMinWidth(RVData, ItemNo);
  return w != OldW && w > RVTableUndoDocWidth(RVData);
}

void TRVUndoMultiCellsModify::Undo(TCustomRVData* RVData) {
  TRVTableItemInfo& table = RVTableOfUndoRecord(RVData, ItemNo);
  // The lists name a cell and a number of steps for every run of steps in UndoList.
  Integer steps = 0;
  // UndoList is tested first because its count is read further down.
  RVTableUndoCheck(UndoList && RowList.Count() == ColList.Count() && RowList.Count() == CountList.Count());
  for (Integer i = 0; i < RowList.Count(); ++i) {
    RVTableUndoCellAt(table, RowList.Get(i), ColList.Get(i));
    // A count of 0 would be an entry without steps, and a negative one would make
    // RVTableMoveUndoSteps move all the remaining steps into one cell.
    RVTableUndoCheck(CountList.Get(i) >= 1);
    steps += CountList.Get(i);
  }
  // Counts of 2, 1 and 3 need exactly 6 nested steps. This keeps the loop below from running out
  // of steps or positions before the other.
  RVTableUndoCheck(steps == UndoList->Count());
  TCustomVazeVedaEdit* outer = RVTableOuterEditor(RVData);
  // Tested before the opposite is added, and needed because creating the hidden editor
  // dereferences it.
  RVTableUndoCheck(outer != nullptr);

  TRVUndoMultiCellsModify* opposite = AddMultiCellsUndoInfo(dynamic_cast<TRVEditRVData*>(RVData), ItemNo);
  if (opposite) {
    opposite->IsRedo = !IsRedo;
    // The nested list made by AddMultiCellsUndoInfo belongs to the root of RVData; it is replaced
    // by one for the owner of this record's list, with that root only as the fallback.
    TCustomRVData* owner = GetUndoListOwnerRVData();
    if (!owner) owner = RVData->GetAbsoluteRootData();
    opposite->UndoList = std::make_unique<TRVUndoList>(dynamic_cast<TCustomRVFormattedData*>(owner));
    opposite->UndoList->SetLimit(-1);
  }
  std::unique_ptr<TRVTableTemporalEditor> hidden = RVTableCreateTemporalEditor(outer);
  auto* hiddenData = static_cast<TRVTableTemporalEditorData*>(hidden->RVData);
  // Every pass works on entry 0 and on the oldest steps, then drops them. With counts 2 and 3, the
  // first pass takes two steps, and the three that remain start at the front for the second cell.
  while (UndoList->Count() > 0 && RowList.Count() > 0) {
    const Integer row = RowList.Get(0), col = ColList.Get(0), count = CountList.Get(0);
    TRVTableCellData* cell = table.GetCells(row, col);
    // One hidden editor serves all the cells, so it is emptied before each one moves in.
    hidden->Clear();
    RVTableTemporalTakeCell(*hiddenData, cell);
    // The content goes back into its cell whatever the steps do.
    try {
      hidden->Format();
      hidden->SelectAll();
      RVTableMoveUndoSteps(*UndoList, *hiddenData->UndoList, count);
      // Whatever is in the redo list after the replay is counted as this cell's opposite steps.
      // Leftovers from the cell before, which stay there when there is no opposite to move them
      // to, would be counted as well.
      hiddenData->RedoList->Clear();
      // Formatting is held off while the steps run. The flag is lifted on both ways out, because
      // the same editor formats the next cell.
      hiddenData->State.Include(rvstSkipFormatting);
      try {
        while (hiddenData->UndoList->Count() > 0) hiddenData->UndoList->Undo(hiddenData);
      } catch (...) {
        hiddenData->State.Exclude(rvstSkipFormatting);
        throw;
      }
      hiddenData->State.Exclude(rvstSkipFormatting);
      TRVUndoList* made = hiddenData->RedoList.get();
      // A cell whose replay produced no steps gets no entry, since an entry with a count of 0
      // would fail the check when the opposite is replayed.
      if (opposite && made->Count() > 0) {
        opposite->RowList.Add(row);
        opposite->ColList.Add(col);
        // The count is taken before the steps move, as moving them empties the list it is read
        // from.
        opposite->CountList.Add(made->Count());
        RVTableMoveUndoSteps(*made, *opposite->UndoList);
      }
    } catch (...) {
      RVTableTemporalGiveBackCell(*hiddenData, cell);
      throw;
    }
    // The cell has its items back before its entry is dropped, and the three position lists shrink
    // together so that index 0 keeps naming one cell.
    RVTableTemporalGiveBackCell(*hiddenData, cell);
    RowList.Delete(0);
    ColList.Delete(0);
    CountList.Delete(0);
  }
  table.Changed();
}

// Stops at the end of From even when Count asks for more: 5 out of 3 moves 3. Reading index 0 each
// time and appending keeps the order.
void RVTableMoveUndoSteps(TRVUndoList& From, TRVUndoList& To, Integer Count) {
  for (Integer i = 0; From.Count() > 0 && (Count < 0 || i < Count); ++i) {
    TRVUndoInfos* step = From.Get(0);
    // The entry is removed without freeing the step, because the unique_ptr on the next line takes
    // it over for To.
    From.DeleteAsPointer(0);
    To.AddInfos(std::unique_ptr<TRVUndoInfos>(step));
  }
}

// AddTableUndoInfo is not used here: this record is a TRVCompositeUndo whose constructor already
// sets the action, and it gets a nested list instead of the two size flags.
TRVUndoMultiCellsModify* AddMultiCellsUndoInfo(TRVEditRVData* RVData, Integer ItemNo) {
  TRVUndoList* list = RVData ? RVData->GetUndoList() : nullptr;
  if (!list) return nullptr;
  auto info = std::make_unique<TRVUndoMultiCellsModify>();
  info->ItemNo = ItemNo;
  info->UndoList =
      std::make_unique<TRVUndoList>(dynamic_cast<TCustomRVFormattedData*>(RVData->GetAbsoluteRootData()));
  info->UndoList->SetLimit(-1);
  // Taken before the move below empties info. The undo list owns the record from then on, so the
  // caller may fill it in but must not delete it.
  TRVUndoMultiCellsModify* result = info.get();
  list->AddInfo(std::move(info));
  return result;
}
