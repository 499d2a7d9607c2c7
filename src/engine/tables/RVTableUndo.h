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

// A grid record whose fields (Fields, a plain struct) are all that its opposite needs: the
// opposite takes them over as they are, with Flag inverted (RVTableUndo.cpp). The operation that
// makes the record fills them at once (AddTableUndoInfo with the fields).
template <class Fields>
class TRVTableGridUndo : public TRVUndoModifyItemProps, public Fields {
 public:
  using TFields = Fields;
};

// The table records of a grid operation, each filled by the operation that makes it.
struct TRVUndoInsertTableRowsFields {
  Integer Row = 0, Count = 0;
  bool Flag = false;
};
class TRVUndoInsertTableRows : public TRVTableGridUndo<TRVUndoInsertTableRowsFields> {
  RV_DECLARE_CLASS(TRVUndoInsertTableRows)
 public:
  void Undo(TCustomRVData* RVData) override;
};

struct TRVUndoInsertTableCellFields {
  Integer Row = 0, Col = 0;
  bool Flag = false;
};
class TRVUndoInsertTableCell : public TRVTableGridUndo<TRVUndoInsertTableCellFields> {
  RV_DECLARE_CLASS(TRVUndoInsertTableCell)
 public:
  void Undo(TCustomRVData* RVData) override;
};

struct TRVUndoSpreadOverEmptyCellsFields {
  Integer Row = 0, Col = 0, ColSpan = 0;
  bool Flag = false;
};
class TRVUndoSpreadOverEmptyCells : public TRVTableGridUndo<TRVUndoSpreadOverEmptyCellsFields> {
  RV_DECLARE_CLASS(TRVUndoSpreadOverEmptyCells)
 public:
  void Undo(TCustomRVData* RVData) override;
};

class TRVUndoSpan : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TRVUndoSpan)
 public:
  bool IsColSpan = false;
  Integer Row = 0, Col = 0, OldSpan = 0;
  void Undo(TCustomRVData* RVData) override;
};

struct TRVUndoFreeEmptyCellFields {
  bool Flag = false;
  Integer Row = 0, Col = 0, ColSpan = 0, RowSpan = 0;
};
class TRVUndoFreeEmptyCell : public TRVTableGridUndo<TRVUndoFreeEmptyCellFields> {
  RV_DECLARE_CLASS(TRVUndoFreeEmptyCell)
 public:
  void Undo(TCustomRVData* RVData) override;
};

class TRVUndoChangeEmptyCellStyles : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TRVUndoChangeEmptyCellStyles)
 public:
  Integer Row = 0, Col = 0, StyleNo = 0, ParaNo = 0;
  void Undo(TCustomRVData* RVData) override;
};

struct TRVUndoInsertEmptyCellFields {
  bool Flag = false;
  Integer Row = 0, Col = 0, ColCount = 0, RowCount = 0;
};
class TRVUndoInsertEmptyCell : public TRVTableGridUndo<TRVUndoInsertEmptyCellFields> {
  RV_DECLARE_CLASS(TRVUndoInsertEmptyCell)
 public:
  void Undo(TCustomRVData* RVData) override;
};

struct TRVUndoCellSpitHorzFields {
  bool Flag = false, DecreaseHeight = false;
  Integer Row = 0, Col = 0, Row2 = 0, OldBestHeight = 0;
};
class TRVUndoCellSpitHorz : public TRVTableGridUndo<TRVUndoCellSpitHorzFields> {
  RV_DECLARE_CLASS(TRVUndoCellSpitHorz)
 public:
  void Undo(TCustomRVData* RVData) override;
};

struct TRVUndoCellSpitVertFields {
  bool Flag = false, DecreaseWidth = false;
  Integer Row = 0, Col = 0, Col2 = 0;
  TRVHTMLLength OldBestWidth = 0;
};
class TRVUndoCellSpitVert : public TRVTableGridUndo<TRVUndoCellSpitVertFields> {
  RV_DECLARE_CLASS(TRVUndoCellSpitVert)
 public:
  void Undo(TCustomRVData* RVData) override;
};

// Rows: the row objects taken out of the grid, their cells detached into this record.
struct TRVUndoDeleteRowsFields {
  bool Flag = false;
  Integer Row = 0, Count = 0;
};
class TRVUndoDeleteRows : public TRVTableGridUndo<TRVUndoDeleteRowsFields> {
  RV_DECLARE_CLASS(TRVUndoDeleteRows)
 public:
  TRVList Rows;
  void Undo(TCustomRVData* RVData) override;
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
  void Undo(TCustomRVData* RVData) override;
};

// The emptied cells at (RowList[i], ColList[i]); CellsList: the former cells in the same order.
class TRVUndoCellsClear : public TCustomRVUndoWithCells {
  RV_DECLARE_CLASS(TRVUndoCellsClear)
 public:
  TRVIntegerList RowList, ColList;
  void Undo(TCustomRVData* RVData) override;
};

// A cell merged away: where it stood, how many of the merged cell's items were its own (0 when
// it held nothing worth keeping) and the cell itself (owned by the merge record).
class TRVUndoMergeItem : public TObject {
  RV_DECLARE_CLASS(TRVUndoMergeItem)
 public:
  Integer Row = 0, Col = 0, ItemCount = 0;
  TRVTableCellData* Cell = nullptr;
  // The cell's pending checkpoint went into the merged cell (which had none): undoing the merge
  // takes it back from there.
  bool TookPending = false;
};

struct TRVUndoMergeFields {
  bool Flag = false;
  Integer Row = 0, Col = 0, OldColSpan = 0, OldRowSpan = 0, NewColSpan = 0, NewRowSpan = 0;
  TRVHTMLLength OldBestWidth = 0;
  // The merged cell's BestWidth right after the merge, which redoing it gives back (a merge that
  // kept the top-left cell's width as well as one that recomputed it).
  TRVHTMLLength NewBestWidth = 0;
};
class TRVUndoMerge : public TRVTableGridUndo<TRVUndoMergeFields> {
  RV_DECLARE_CLASS(TRVUndoMerge)
 public:
  ~TRVUndoMerge() override;
  // Of TRVUndoMergeItem, in row order, left to right. A merged cell whose pending checkpoint the
  // top-left cell could not take (it had one) keeps it here until the merge is undone.
  TRVList MergedItemsList;
  TRVUndoMergeItem* Item(Integer Index) const {
    return static_cast<TRVUndoMergeItem*>(static_cast<TObject*>(MergedItemsList.Get(Index)));
  }
  // Adds to MergedItemsList the cells of Grid that merging the cell at (Row, Col) over the new
  // spans takes away, with how many items each brings as they are now.
  void AddMergedItems(TRVTableRows& Grid);
  void Undo(TCustomRVData* RVData) override;
};

struct TRVUndoUnmergeFields {
  bool Flag = false, UnmergeCols = false, UnmergeRows = false;
  Integer Row = 0, Col = 0, OldColSpan = 0, OldRowSpan = 0, OldBestHeight = 0;
  TRVHTMLLength OldBestWidth = 0;
};
class TRVUndoUnmerge : public TRVTableGridUndo<TRVUndoUnmergeFields> {
  RV_DECLARE_CLASS(TRVUndoUnmerge)
 public:
  void Undo(TCustomRVData* RVData) override;
};

// The steps of an operation applied to many cells through the hidden editor: for entry i, the
// cell at (RowList[i], ColList[i]) made CountList[i] steps, which lie in UndoList in that order.
class TRVUndoMultiCellsModify : public TRVCompositeUndo {
 public:
  TRVUndoMultiCellsModify() { Action = rvuModifyItem; }
  TRVIntegerList RowList, ColList, CountList;
  Integer OldW = 0;
  // Each cell's content goes into a hidden editor, which undoes the cell's steps there; the
  // steps that this produces become the opposite record's, so redo runs the same code.
  void Undo(TCustomRVData* RVData) override;
  // The table's paragraph is formatted again; the whole document when the table's minimal width
  // reached the document's width before, or passes it after while changing.
  bool RequiresFormat() override { return true; }
  bool RequiresFullReformat1(TCustomRVData* RVData) override;
  bool RequiresFullReformat2(TCustomRVData* RVData) override;
};

// Typing and other edits inside the cell editor, moved into the outer editor's list as one
// step: the cell at (Row, Col) of the table at ItemNo, with the caret where the cell editor left
// it. Replaying it reopens the cell editor there and hands it the nested step.
class TRVUndoCellModify : public TRVCompositeUndo {
 public:
  TRVUndoCellModify() { Action = rvuModifyItem; }
  Integer Row = 0, Col = 0, CaretItemNo = 0, CaretOffs = 0;
  // The nested steps are a part of the outer step that holds the record, not steps of their
  // own: the record joined a step that group mode kept open (an application's replace-all
  // through cells), so one undo of that step takes them all, whatever other cells it reopens.
  bool ReplaysWhole = false;
  // Opens the cell editor on (Row, Col) when it is elsewhere and hands it the nested steps. The
  // editor replays them one by one as it is asked (the first through a posted message), or,
  // for a record that replays whole (and for every record replayed inside one), all of them at
  // once, their opposites becoming one record of the outer step being built
  // (RVTableInplaceUndo.cpp).
  void Undo(TCustomRVData* RVData) override;
  bool RequiresFormattedDocBefore() override { return true; }
  bool RequiresFormat() override { return false; }
};

// The table that a record is about: item ItemNo of the replayed document. Another item, or an
// item number outside the document, raises "Undo error" (the undo list then clears both lists).
TRVTableItemInfo& RVTableOfUndoRecord(TCustomRVData* RVData, Integer ItemNo);
// The cell that begins at (Row, Col), and the row Row, of a record's table; a position outside the
// grid, or a covered slot, raises "Undo error".
TRVTableCellData* RVTableUndoCellAt(TRVTableItemInfo& Table, Integer Row, Integer Col);
TRVTableRow* RVTableUndoRowAt(TRVTableItemInfo& Table, Integer Row);

// The grid changes that a record of their own replays as well: Record (nil: none) takes the
// position and the value before the change, then the change is made. A span of the cell
// (IsColSpan: its column span) becomes Span; the cell becomes one empty item of StyleNo and
// ParaNo (Record: the styles of its first item, 0 for an empty cell).
void RVTableSetCellSpan(TRVTableCellData* Cell, Integer Row, Integer Col, bool IsColSpan, Integer Span,
                        TRVUndoSpan* Record);
void RVTableSetEmptyCellStyles(TRVTableCellData* Cell, Integer Row, Integer Col, Integer StyleNo, Integer ParaNo,
                               TRVUndoChangeEmptyCellStyles* Record);

// Moves the Count oldest steps of From (all of them when Count is negative) to the end of To, in
// their order, without copying them.
void RVTableMoveUndoSteps(TRVUndoList& From, TRVUndoList& To, Integer Count = -1);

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

// The same for a grid record, which takes Fields as they are.
template <class T>
T* AddTableUndoInfo(TRVEditRVData* RVData, Integer ItemNo, bool AffectSize, bool AffectWidth,
                    const typename T::TFields& Fields) {
  T* info = AddTableUndoInfo<T>(RVData, ItemNo, AffectSize, AffectWidth);
  if (info) static_cast<typename T::TFields&>(*info) = Fields;
  return info;
}
