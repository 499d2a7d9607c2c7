// The grid: rows of cell slots, the search for the cell covering a slot, the measuring helpers of
// the width calculation, and the undo records that the structure primitives leave.
#include <algorithm>
#include <memory>

#include "RVERVData.h"
#include "RVErrors.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "RVTableUndo.h"

// Keeps a table's cells as a list of rows, each a list of slots that hold either a cell or null. A
// null slot is covered by a cell that begins further left or higher up, and GetMainCell turns such
// a slot back into its cell by checking the spans. Every row must therefore have the same number
// of slots, and the spans must cover each null slot exactly. The measuring helpers read one column
// at a time from this grid. The AddUndo methods describe a change to the record list that UndoData
// supplies; where they copy old values from a cell, they have to run before that cell is changed.
RV_IMPLEMENT_CLASS(TRVTableRow, TRVDataList)
RV_IMPLEMENT_CLASS(TRVTableRows, TRVList)

// ---------------------------------------------------------------------------------------------
// A row

TRVTableRow::TRVTableRow(Integer nCols, TRVTableRows* ARows, TCustomRVData* MainRVData)
    : TRVDataList(MainRVData), FRows(ARows) {
  // A negative nCols reserves nothing and the loop below adds nothing, so the row starts empty.
  SetCapacity(std::max<Integer>(nCols, 0));
  // Add asks FRows for the new cell, so ARows may be null only when there are no columns to fill.
  for (Integer i = 0; i < nCols; ++i) Add();
}

// A row that RemoveRows has moved into an undo record has no FRows and so reports no parent until
// InsertRow ties it to a grid again.
TCustomRVData* TRVTableRow::GetParentRVData() { return FRows ? FRows->FMainRVData : nullptr; }

TRVTableCellData* TRVTableRow::Add() {
  // The unique_ptr keeps the cell until the list has taken it, so a failing list call frees the
  // cell instead of leaking it. After release the row owns the cell and the caller only borrows
  // the pointer.
  std::unique_ptr<TRVTableCellData> cell(FRows->NewCell(this));
  TList::Add(static_cast<TObject*>(cell.get()));
  return cell.release();
}

TRVTableCellData* TRVTableRow::Insert(Integer Index) {
  // An Index equal to Count() is allowed and appends. The test comes before the cell is created.
  if (Index < 0 || Index > Count()) Error(RTLConsts::SListIndexError, Index);
  std::unique_ptr<TRVTableCellData> cell(FRows->NewCell(this));
  TList::Insert(Index, static_cast<TObject*>(cell.get()));
  return cell.release();
}

// A null Value marks the slot as covered. A real cell gets its FList pointed at this row, since it
// may have been built for, or come from, another place.
void TRVTableRow::Put(Integer Index, TRVTableCellData* Value) {
  TList::Put(Index, Value ? static_cast<TObject*>(Value) : nullptr);
  if (Value) Value->FList = this;
}

// Adds a slot without a cell. Some span must cover it by the time the edit ends, or GetMainCell
// finds no cell for it.
void TRVTableRow::InsertEmptySlot(Integer Index) { TList::Insert(Index, nullptr); }

// Unlike Insert, this takes an existing cell, or null for a covered slot, which lets RestoreCols
// put back both kinds in one loop.
void TRVTableRow::InsertCell(Integer Index, TRVTableCellData* Cell) {
  TList::Insert(Index, Cell ? static_cast<TObject*>(Cell) : nullptr);
  if (Cell) Cell->FList = this;
}

TRVTableCellData* TRVTableRow::Extract(Integer Index) {
  TRVTableCellData* cell = Get(Index);
  // The slot stays in the row as null, so later columns keep their numbers. The caller takes over
  // the returned cell, which is null if the slot was already covered.
  TList::Put(Index, nullptr);
  return cell;
}

// Cells that span several rows are left out, since their height does not belong to this row alone.
// Starting from 0 also means that a negative FBestHeight has no effect.
TRVStyleLength TRVTableRow::GetBestHeight() const {
  TRVStyleLength result = 0;
  for (Integer i = 0; i < Count(); ++i)
    if (TRVTableCellData* cell = Get(i); cell && cell->FRowSpan == 1) result = std::max(result, cell->FBestHeight);
  return result;
}

Integer TRVTableRow::GetHeight() const {
  Integer result = 0;
  for (Integer i = 0; i < Count(); ++i)
    if (TRVTableCellData* cell = Get(i); cell && cell->FRowSpan == 1) result = std::max(result, cell->GetCellHeight());
  // A row in which no single-row cell has a height, for instance one made only of covered slots,
  // still gets a height of 10 instead of collapsing.
  return result == 0 ? 10 : result;
}

// The row does not know its own index, so the caller passes it as Row. A cell here ends at Row +
// FRowSpan - 1: with Row 3, SpanTop 2 and SpanCount 3, a span of 2 ends at row 4 and counts, while
// a span of 3 ends at row 5 and does not.
bool TRVTableRow::HasCellEndingWithin(Integer Row, Integer SpanTop, Integer SpanCount) const {
  if (Row < SpanTop) return false;
  for (Integer i = 0; i < Count(); ++i)
    if (TRVTableCellData* cell = Get(i); cell && Row + cell->FRowSpan - 1 <= SpanTop + SpanCount - 1) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// The grid

TRVTableRows::TRVTableRows(Integer nRows, Integer nCols, TCustomRVData* AMainRVData, TRVTableItemInfo* ATable)
    : FMainRVData(AMainRVData), FTable(ATable) {
  Reset(nRows, nCols);
}

TRVTableRows::~TRVTableRows() { Clear(); }

TRVTableCellData* TRVTableRows::NewCell(TRVTableRow* Row, bool WithEmptyItem) const {
  TClass cls = FTable ? FTable->GetCellClass() : nullptr;
  // A table class that is missing or not derived from TRVTableCellData falls back to the base cell
  // class; the static_cast at the end relies on this test.
  if (!cls || !cls->InheritsFrom(TRVTableCellData::StaticClass())) cls = TRVTableCellData::StaticClass();
  // WithEmptyItem = false takes effect only for the base class. A derived class is created through
  // its class reference, which has no such parameter.
  if (!WithEmptyItem && cls == TRVTableCellData::StaticClass()) return new TRVTableCellData(Row, false);
  TObject* obj = cls->Create(Row);
  if (!obj) obj = new TRVTableCellData(Row);
  return static_cast<TRVTableCellData*>(obj);
}

void TRVTableRows::Reset(Integer nRows, Integer nCols) {
  Clear();
  SetCapacity(std::max<Integer>(nRows, 0));
  for (Integer i = 0; i < nRows; ++i) Add(nCols);
}

// Looking at the first row is enough because all rows have equal length. Rows without slots also
// count as empty, which is the state after every column has been deleted.
bool TRVTableRows::Empty() const { return Count() == 0 || Get(0)->Count() == 0; }

TRVTableRow* TRVTableRows::Add(Integer nCols) {
  auto row = std::make_unique<TRVTableRow>(nCols, this, FMainRVData);
  TList::Add(static_cast<TObject*>(row.get()));
  return row.release();
}

TRVTableRow* TRVTableRows::Insert(Integer Index, Integer nCols) {
  if (Index < 0 || Index > Count()) Error(RTLConsts::SListIndexError, Index);
  auto row = std::make_unique<TRVTableRow>(nCols, this, FMainRVData);
  TList::Insert(Index, static_cast<TObject*>(row.get()));
  return row.release();
}

void TRVTableRows::Put(Integer Index, TRVTableRow* Value) {
  TList::Put(Index, Value ? static_cast<TObject*>(Value) : nullptr);
  if (Value) Value->FRows = this;
}

// Row must not be null here, unlike in Put. Setting FRows again matters for rows coming back from
// an undo record, as RemoveRows cleared it.
void TRVTableRows::InsertRow(Integer Index, TRVTableRow* Row) {
  TList::Insert(Index, static_cast<TObject*>(Row));
  Row->FRows = this;
}

// The first row speaks for all of them, so in the middle of a column edit, while rows differ in
// length, this number holds only for row 0.
Integer TRVTableRows::GetColCount() const { return Count() == 0 ? 0 : Get(0)->Count(); }

// Returns the cell covering (ARow, ACol) and, in MRow and MCol, the slot where it begins. For slot
// (2, 2) under a 2 by 2 cell that begins at (1, 1), row 2 is walked left without a match, then row
// 1 is walked from column 2 to column 1, where both distances are 1 and below the spans of 2.
TRVTableCellData* TRVTableRows::GetMainCell(Integer ARow, Integer ACol, Integer& MRow, Integer& MCol) const {
  MRow = ARow;
  MCol = ACol;
  if (TRVTableCellData* cell = Get(ARow)->Get(ACol)) return cell;
  // A covered slot: its cell begins to the left in this row or in a row above. A grid whose
  // spans do not cover the slot runs out of rows, which raises the list error.
  for (;;) {
    TRVTableRow* row = Get(MRow);
    while (MCol > 0 && !row->Get(MCol)) --MCol;
    TRVTableCellData* cell = row->Get(MCol);
    // Only the nearest cell to the left needs testing in each row: one further left that reached
    // ACol would overlap it.
    if (cell && ACol - MCol < cell->FColSpan && ARow - MRow < cell->FRowSpan) return cell;
    // The search restarts at the asked column, since a cell in the row above may begin anywhere
    // from there to the left.
    MCol = ACol;
    --MRow;
  }
}

const std::vector<TRVTableSlotWalker::TSlot>& TRVTableSlotWalker::Row(Integer R) {
  // A repeated call for the same row returns the stored result without looking at the grid, so a
  // walker must not be kept across a change of structure.
  if (R == CurrentRow) return Current;
  const TRVTableRow* row = Rows->Get(R);
  const Integer n = row->Count();
  // The stored row helps only if it is the one directly above and equally long. Walking down row
  // by row therefore stays cheap, while a jump to another row falls back on GetMainCell.
  const bool fromAbove = R > 0 && CurrentRow == R - 1 && static_cast<Integer>(Current.size()) == n;
  Next.assign(static_cast<size_t>(n), TSlot());
  for (Integer c = 0; c < n; ++c) {
    TSlot& s = Next[static_cast<size_t>(c)];
    if (TRVTableCellData* cell = row->Get(c)) {
      s = {cell, R, c};
      continue;
    }
    const TSlot* left = c > 0 ? &Next[static_cast<size_t>(c) - 1] : nullptr;
    const TSlot* above = fromAbove ? &Current[static_cast<size_t>(c)] : nullptr;
    // Only the far edges are compared, because a slot to the left or above names a cell that
    // begins no later than this one. A cell at row 1, column 2 with spans of 2 covers row 2,
    // column 3: 1 + 2 > 2 and 2 + 2 > 3.
    auto covers = [R, c](const TSlot* x) {
      return x && x->Cell && x->Row + x->Cell->FRowSpan > R && x->Col + x->Cell->FColSpan > c;
    };
    if (covers(left))
      s = *left;
    else if (covers(above))
      s = *above;
    else
      s.Cell = Rows->GetMainCell(R, c, s.Row, s.Col);
  }
  // Swapping keeps both buffers for reuse. The returned reference is to Current, so the next call
  // for another row replaces what the caller sees through it.
  std::swap(Current, Next);
  CurrentRow = R;
  return Current;
}

void TRVTableRows::CellFirstStyles(TRVTableCellData* Cell, Integer& StyleNo, Integer& ParaNo) const {
  StyleNo = Cell->GetFirstTextStyleNo(true);
  ParaNo = Cell->GetFirstParaStyleNo();
}

// ---------------------------------------------------------------------------------------------
// Measuring helpers

Integer TRVTableRows::GetColMinWidth(Integer Col, const TRVScreenAndDevice* sad, TCanvas* Canvas) const {
  // Covered slots and cells wider than one column are passed over; a column with nothing else
  // gives 0.
  Integer result = 0;
  for (Integer r = 0; r < Count(); ++r)
    if (TRVTableCellData* cell = Get(r)->Get(Col); cell && cell->FColSpan == 1)
      result = std::max(result, cell->GetMinWidth(sad, Canvas));
  return result;
}

TRVHTMLLength TRVTableRows::GetColBestWidth(Integer Col) const {
  TRVHTMLLength result = 0;
  for (Integer r = 0; r < Count(); ++r) {
    TRVTableCellData* cell = Get(r)->Get(Col);
    if (!cell || cell->FColSpan != 1) continue;
    // A negative FBestWidth is a percentage, and a single one overrides every fixed width in the
    // column: widths of 120, -30 and 200 give 0, not 200. GetColPercentWidth answers for such
    // columns.
    if (cell->FBestWidth < 0) return 0;
    result = std::max(result, cell->FBestWidth);
  }
  return result;
}

Integer TRVTableRows::GetColPercentWidth(Integer Col, Integer TableWidth) const {
  Integer result = 0;
  for (Integer r = 0; r < Count(); ++r) {
    TRVTableCellData* cell = Get(r)->Get(Col);
    // The sign is dropped and the share is taken of TableWidth: -25 in a table 600 wide gives 600
    // * 25 / 100 = 150. The product is formed in Int64 so that a wide table does not overflow it.
    if (cell && cell->FColSpan == 1 && cell->FBestWidth < 0)
      result = std::max(result, static_cast<Integer>(static_cast<Int64>(TableWidth) * -cell->FBestWidth / 100));
  }
  return result;
}

// A percentage cell over several columns marks only the last of them. One that begins in column 1
// with FColSpan 3 and FBestWidth -40 makes column 3 a percentage column, but not columns 1 and 2.
bool TRVTableRows::IsPercentCol(Integer Col) const {
  const Integer colCount = GetColCount();
  for (Integer r = 0; r < Count(); ++r) {
    TRVTableRow* row = Get(r);
    if (TRVTableCellData* cell = row->Get(Col)) {
      if (cell->FColSpan == 1 && cell->FBestWidth < 0) return true;
      continue;
    }
    Integer mr, mc;
    TRVTableCellData* cover = GetMainCell(r, Col, mr, mc);
    if (cover->FBestWidth >= 0) continue;
    // The covering cell ends at this column: the column is the last one, or the next slot holds
    // a cell or is covered by another cell.
    bool endsHere = Col == colCount - 1 || row->Get(Col + 1) != nullptr;
    // Col + 1 is a valid column here, because the last column has already set endsHere.
    if (!endsHere) {
      Integer mr2, mc2;
      endsHere = GetMainCell(r, Col + 1, mr2, mc2) != cover;
    }
    if (endsHere) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Undo records

TRVEditRVData* TRVTableRows::UndoData() const {
  // Null means that no undo is kept: the grid has no table, the table is not inserted in a
  // document, or the main data is not an editor. Methods that hand out a record or its list then
  // return null.
  if (!FTable || !FTable->State().Contains(rvtsInserted)) return nullptr;
  return dynamic_cast<TRVEditRVData*>(FMainRVData);
}

namespace {
// Records that refer to the table by a number the caller may not know yet.
Integer RVTableRecordItemNo(TRVTableItemInfo* Table, Integer ItemNo) {
  // -1 stands for a number not yet known and is looked up through the table; without a table it
  // stays -1.
  return ItemNo == -1 && Table ? Table->GetMyItemNo() : ItemNo;
}
}  // namespace

// Span is the new total, not an increase, and Row and Col name the slot where the cell begins, not
// a covered one. The record is created first and handed to the function that changes the span.
void TRVTableRows::SetSpan(Integer ItemNo, Integer Row, Integer Col, Integer Span, bool IsColSpan) {
  TRVTableCellData* cell = Get(Row)->Get(Col);
  RVTableSetCellSpan(
      cell, Row, Col, IsColSpan, Span,
      AddTableUndoInfo<TRVUndoSpan>(UndoData(), RVTableRecordItemNo(FTable, ItemNo), true, IsColSpan));
}

void TRVTableRows::SetEmptyCellStyles(Integer ItemNo, Integer Row, Integer Col, Integer StyleNo, Integer ParaNo) {
  TRVTableCellData* cell = Get(Row)->Get(Col);
  RVTableSetEmptyCellStyles(
      cell, Row, Col, StyleNo, ParaNo,
      AddTableUndoInfo<TRVUndoChangeEmptyCellStyles>(UndoData(), RVTableRecordItemNo(FTable, ItemNo), true, true));
}

void TRVTableRows::AddUndoInsertRows(Integer ItemNo, Integer Row, Integer Count) {
  AddTableUndoInfo<TRVUndoInsertTableRows>(UndoData(), RVTableRecordItemNo(FTable, ItemNo), true, true,
                                           {.Row = Row, .Count = Count});
}

void TRVTableRows::AddUndoInsertCell(Integer ItemNo, Integer Row, Integer Col) {
  AddTableUndoInfo<TRVUndoInsertTableCell>(UndoData(), RVTableRecordItemNo(FTable, ItemNo), true, true,
                                           {.Row = Row, .Col = Col});
}

void TRVTableRows::AddUndoSpreadOverEmptyCells(Integer ItemNo, Integer Row, Integer Col, Integer ColSpan) {
  AddTableUndoInfo<TRVUndoSpreadOverEmptyCells>(UndoData(), ItemNo, true, true,
                                                {.Row = Row, .Col = Col, .ColSpan = ColSpan});
}

void TRVTableRows::AddUndoFreeEmptyCell(Integer ItemNo, Integer Row, Integer Col, Integer ColSpan, Integer RowSpan) {
  AddTableUndoInfo<TRVUndoFreeEmptyCell>(UndoData(), ItemNo, true, true,
                                         {.Row = Row, .Col = Col, .ColSpan = ColSpan, .RowSpan = RowSpan});
}

void TRVTableRows::AddUndoInsertEmptyCell(Integer ItemNo, Integer Row, Integer Col, Integer ColCount,
                                          Integer RowCount) {
  // An empty rectangle changes nothing and leaves no record.
  if (ColCount <= 0 || RowCount <= 0) return;
  AddTableUndoInfo<TRVUndoInsertEmptyCell>(UndoData(), ItemNo, true, true,
                                           {.Row = Row, .Col = Col, .ColCount = ColCount, .RowCount = RowCount});
}

void TRVTableRows::AddUndoCellSplitHorz(Integer ItemNo, Integer Row, Integer Col, Integer Row2, bool DecreaseHeight) {
  // OldBestHeight is read from the cell at this moment, so the call must come before
  // SplitCellAtRow, which may reduce it. JoinCellAtRow needs the exact old value.
  AddTableUndoInfo<TRVUndoCellSpitHorz>(UndoData(), ItemNo, true, false,
                                        {.DecreaseHeight = DecreaseHeight,
                                         .Row = Row,
                                         .Col = Col,
                                         .Row2 = Row2,
                                         .OldBestHeight = Get(Row)->Get(Col)->FBestHeight});
}

void TRVTableRows::AddUndoCellSplitVert(Integer ItemNo, Integer Row, Integer Col, Integer Col2, bool DecreaseWidth) {
  // The old width has to be stored because the split rounds down: 100 cut to 2 of 3 columns gives
  // 66, and scaling 66 back gives 99.
  AddTableUndoInfo<TRVUndoCellSpitVert>(UndoData(), ItemNo, true, true,
                                        {.DecreaseWidth = DecreaseWidth,
                                         .Row = Row,
                                         .Col = Col,
                                         .Col2 = Col2,
                                         .OldBestWidth = Get(Row)->Get(Col)->FBestWidth});
}

// Rows comes back pointing at the list inside the record, or null if no undo is kept. RemoveRows
// uses that difference to choose between moving the rows and freeing them.
TRVUndoInfo* TRVTableRows::AddUndoDeleteRows(Integer ItemNo, Integer Row, Integer Count, TRVList*& Rows) {
  Rows = nullptr;
  auto* info = AddTableUndoInfo<TRVUndoDeleteRows>(UndoData(), ItemNo, true, true, {.Row = Row, .Count = Count});
  if (!info) return nullptr;
  Rows = &info->Rows;
  return info;
}

TRVUndoInfo* TRVTableRows::AddUndoDeleteCols(Integer ItemNo, Integer Col, Integer Count, TRVList*& CellsList) {
  CellsList = nullptr;
  auto* info = AddTableUndoInfo<TRVUndoDeleteCols>(UndoData(), ItemNo, true, true);
  if (!info) return nullptr;
  info->Col = Col;
  info->Count = Count;
  CellsList = &info->CellsList;
  return info;
}

TRVUndoMerge* TRVTableRows::AddUndoMerge(Integer ItemNo, Integer Row, Integer Col, Integer OldColSpan,
                                         Integer OldRowSpan, Integer NewColSpan, Integer NewRowSpan,
                                         TRVHTMLLength OldBestWidth) {
  auto* info = AddTableUndoInfo<TRVUndoMerge>(UndoData(), ItemNo, true, true,
                                              {.Row = Row,
                                               .Col = Col,
                                               .OldColSpan = OldColSpan,
                                               .OldRowSpan = OldRowSpan,
                                               .NewColSpan = NewColSpan,
                                               .NewRowSpan = NewRowSpan,
                                               .OldBestWidth = OldBestWidth});
  // Old and new spans come from the caller, while the merged items are gathered from the grid
  // itself, and only if a record exists.
  if (info) info->AddMergedItems(*this);
  return info;
}

// Spans and best sizes are copied from the cell now, so the record must be made before the cell is
// unmerged. Row and Col must name the slot where the cell begins.
void TRVTableRows::AddUndoUnmerge(Integer ItemNo, Integer Row, Integer Col, bool UnmergeRows, bool UnmergeCols) {
  TRVTableCellData* cell = Get(Row)->Get(Col);
  AddTableUndoInfo<TRVUndoUnmerge>(UndoData(), ItemNo, true, true,
                                   {.UnmergeCols = UnmergeCols,
                                    .UnmergeRows = UnmergeRows,
                                    .Row = Row,
                                    .Col = Col,
                                    .OldColSpan = cell->FColSpan,
                                    .OldRowSpan = cell->FRowSpan,
                                    .OldBestHeight = cell->FBestHeight,
                                    .OldBestWidth = cell->FBestWidth});
}

// The index lists are copied, so the caller may change its own afterwards. The returned CellsList
// stays inside the record; null means that no undo is kept.
TRVList* TRVTableRows::AddUndoCellsClear(Integer ItemNo, const TRVIntegerList& RowList, const TRVIntegerList& ColList) {
  auto* info = AddTableUndoInfo<TRVUndoCellsClear>(UndoData(), ItemNo, true, true);
  if (!info) return nullptr;
  info->RowList.Assign(RowList);
  info->ColList.Assign(ColList);
  return &info->CellsList;
}
