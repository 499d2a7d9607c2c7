// The undo records of a table's structure: what each grid primitive leaves in the editor's undo
// step before it changes the grid, with the cells and rows it removed. A record owns what it
// holds: the cells and rows are detached from the table (no row, the record as their container)
// until the inverse primitive puts them back, and a record that is discarded frees them.
//
// Every record is about the table at ItemNo of the document whose undo list holds it (action
// rvuModifyItem). Flag chooses the direction of the paired grid operation that replaying the
// record performs: a record made by a grid operation starts with Flag false, so that its replay
// is the inverse of that operation.
#pragma once

#include <memory>

#include "RVClasses.h"
#include "RVERVData.h"
#include "RVTable.h"
#include "RVUndoProps.h"

// The table records of a grid operation, each filled by the operation that makes it.
class TRVUndoInsertTableRows : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TRVUndoInsertTableRows)
 public:
  Integer Row = 0, Count = 0;
  bool Flag = false;
};

class TRVUndoInsertTableCell : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TRVUndoInsertTableCell)
 public:
  Integer Row = 0, Col = 0;
  bool Flag = false;
};

class TRVUndoSpreadOverEmptyCells : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TRVUndoSpreadOverEmptyCells)
 public:
  Integer Row = 0, Col = 0, ColSpan = 0;
  bool Flag = false;
};

class TRVUndoSpan : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TRVUndoSpan)
 public:
  bool IsColSpan = false;
  Integer Row = 0, Col = 0, OldSpan = 0;
};

class TRVUndoFreeEmptyCell : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TRVUndoFreeEmptyCell)
 public:
  bool Flag = false;
  Integer Row = 0, Col = 0, ColSpan = 0, RowSpan = 0;
};

class TRVUndoChangeEmptyCellStyles : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TRVUndoChangeEmptyCellStyles)
 public:
  Integer Row = 0, Col = 0, StyleNo = 0, ParaNo = 0;
};

class TRVUndoInsertEmptyCell : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TRVUndoInsertEmptyCell)
 public:
  bool Flag = false;
  Integer Row = 0, Col = 0, ColCount = 0, RowCount = 0;
};

class TRVUndoCellSpitHorz : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TRVUndoCellSpitHorz)
 public:
  bool Flag = false, DecreaseHeight = false;
  Integer Row = 0, Col = 0, Row2 = 0, OldBestHeight = 0;
};

class TRVUndoCellSpitVert : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TRVUndoCellSpitVert)
 public:
  bool Flag = false, DecreaseWidth = false;
  Integer Row = 0, Col = 0, Col2 = 0;
  TRVHTMLLength OldBestWidth = 0;
};

// Rows: the row objects taken out of the grid, their cells detached into this record.
class TRVUndoDeleteRows : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TRVUndoDeleteRows)
 public:
  bool Flag = false;
  Integer Row = 0, Count = 0;
  TRVList Rows;
};

// CellsList: detached cells (covered slots as nil entries).
class TCustomRVUndoWithCells : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TCustomRVUndoWithCells)
 public:
  bool Flag = false;
  TRVList CellsList;
};

// CellsList: row by row, the slots of columns Col + Count - 1 down to Col.
class TRVUndoDeleteCols : public TCustomRVUndoWithCells {
  RV_DECLARE_CLASS(TRVUndoDeleteCols)
 public:
  Integer Col = 0, Count = 0;
};

// The emptied cells at (RowList[i], ColList[i]); CellsList: the former cells in the same order.
class TRVUndoCellsClear : public TCustomRVUndoWithCells {
  RV_DECLARE_CLASS(TRVUndoCellsClear)
 public:
  TRVIntegerList RowList, ColList;
};

// A cell merged away: where it stood, how many of the merged cell's items were its own (0 when
// it held nothing worth keeping) and the cell itself (owned by the merge record).
class TRVUndoMergeItem : public TObject {
  RV_DECLARE_CLASS(TRVUndoMergeItem)
 public:
  Integer Row = 0, Col = 0, ItemCount = 0;
  TRVTableCellData* Cell = nullptr;
};

class TRVUndoMerge : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TRVUndoMerge)
 public:
  ~TRVUndoMerge() override;
  bool Flag = false;
  Integer Row = 0, Col = 0, OldColSpan = 0, OldRowSpan = 0, NewColSpan = 0, NewRowSpan = 0;
  TRVHTMLLength OldBestWidth = 0;
  // Of TRVUndoMergeItem, in row order, left to right. A merged cell whose pending checkpoint the
  // top-left cell could not take (it had one) keeps it here until the merge is undone.
  TRVList MergedItemsList;
  TRVUndoMergeItem* Item(Integer Index) const {
    return static_cast<TRVUndoMergeItem*>(static_cast<TObject*>(MergedItemsList.Get(Index)));
  }
};

class TRVUndoUnmerge : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TRVUndoUnmerge)
 public:
  bool Flag = false, UnmergeCols = false, UnmergeRows = false;
  Integer Row = 0, Col = 0, OldColSpan = 0, OldRowSpan = 0, OldBestHeight = 0;
  TRVHTMLLength OldBestWidth = 0;
};

// The steps of an operation applied to many cells through the hidden editor: for entry i, the
// cell at (RowList[i], ColList[i]) made CountList[i] steps, which lie in UndoList in that order.
class TRVUndoMultiCellsModify : public TRVCompositeUndo {
 public:
  TRVUndoMultiCellsModify() { Action = rvuModifyItem; }
  TRVIntegerList RowList, ColList, CountList;
  Integer OldW = 0;
  // Replaying the cells' steps (each cell's content drained into a hidden editor and back) is
  // the table's undo records' work; until then undoing drops the steps, so that the step
  // holding this record ends instead of replaying cell steps against the outer document.
  void Undo(TCustomRVData* RVData) override;
};

// Typing and other edits inside the cell editor, moved into the outer editor's list as one
// step: the cell at (Row, Col) of the table at ItemNo, with the caret where the cell editor left
// it. Replaying it reopens the cell editor there and hands it the nested step.
class TRVUndoCellModify : public TRVCompositeUndo {
 public:
  TRVUndoCellModify() { Action = rvuModifyItem; }
  Integer Row = 0, Col = 0, CaretItemNo = 0, CaretOffs = 0;
  // Opens the cell editor on (Row, Col) when it is elsewhere, hands it the nested steps and
  // asks it (posted) to undo or redo them (RVTableInplaceUndo.cpp).
  void Undo(TCustomRVData* RVData) override;
  bool RequiresFormattedDocBefore() override { return true; }
  bool RequiresFormat() override { return false; }
};

// A new TRVUndoMultiCellsModify for the table at ItemNo in the step the editing document takes
// records into now (nil when it takes none), with an empty nested list of the absolute root.
TRVUndoMultiCellsModify* AddMultiCellsUndoInfo(TRVEditRVData* RVData, Integer ItemNo);

// A new record of class T in the step the editing document takes records into now (nil when it
// takes none): action rvuModifyItem, ItemNo and the two size flags set, appended to the step.
template <class T>
T* AddTableUndoInfo(TRVEditRVData* RVData, Integer ItemNo, bool AffectSize, bool AffectWidth) {
  TRVUndoList* list = RVData ? RVData->GetUndoList() : nullptr;
  if (!list) return nullptr;
  auto info = std::make_unique<T>();
  info->Action = rvuModifyItem;
  info->ItemNo = ItemNo;
  info->AffectSize = AffectSize;
  info->AffectWidth = AffectWidth;
  T* result = info.get();
  list->AddInfo(std::move(info));
  return result;
}
