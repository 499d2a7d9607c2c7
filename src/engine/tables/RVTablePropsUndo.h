// The undo records of the properties of a table, of its cells and of its rows. A cell's record
// never keeps the cell object, only its position: the cell found at (Row, Col) when the record is
// replayed is the one that takes the old value, so that the structure records of the same step,
// which replace cells, leave it valid. Row and Col -1 stand for the table itself.
//
// Replaying a record restores the old value and records the opposite record, of the same class,
// into the list the editing document takes records into now (none when it takes none).
#pragma once

#include <memory>

#include "RVClasses.h"
#include "RVTable.h"
#include "RVUndoProps.h"

class TRVGraphicHolder;

// rvtsInserted is off while the guard lives and comes back (when it was there) also when the
// store raises.
class TRVTableInsertedOff {
 public:
  explicit TRVTableInsertedOff(TRVTableItemInfo& Table) : FTable(Table), FWas(Table.FState.Contains(rvtsInserted)) {
    FTable.FState.Exclude(rvtsInserted);
  }
  ~TRVTableInsertedOff() {
    if (FWas) FTable.FState.Include(rvtsInserted);
  }
  TRVTableInsertedOff(const TRVTableInsertedOff&) = delete;
  TRVTableInsertedOff& operator=(const TRVTableInsertedOff&) = delete;

 private:
  TRVTableItemInfo& FTable;
  bool FWas;
};

// Before a cell's record is replayed: the table at the record's ItemNo learns of the change and
// the record's SubObject becomes the cell now at (Row, Col) (raises when none is there).
void RVTablePrepareCellUndo(TRVUndoModifyItemProps& Record, TCustomRVData* RVData, Integer Row, Integer Col);

// A cell property changed by name (Base: one ordinal, one text, or several ordinals): the cell is
// looked up at (Row, Col) when the record is replayed, and the opposite gets the same position.
template <class Base>
class TRVUndoCellPropertyOf : public Base {
 public:
  Integer Row = 0, Col = 0;
  void Undo(TCustomRVData* RVData) override {
    RVTablePrepareCellUndo(*this, RVData, Row, Col);
    Base::Undo(RVData);
  }
  void SetOppositeUndoInfoProps(TRVUndoModifyItemProps* UndoInfo) override {
    if (auto* opposite = dynamic_cast<TRVUndoCellPropertyOf*>(UndoInfo)) {
      opposite->Row = Row;
      opposite->Col = Col;
      opposite->SubObject = nullptr;
    }
  }
};

class TRVUndoModifyCellIntProperty : public TRVUndoCellPropertyOf<TRVUndoModifyItemIntProperty> {
  RV_DECLARE_CLASS(TRVUndoModifyCellIntProperty)
};

class TRVUndoModifyCellStrProperty : public TRVUndoCellPropertyOf<TRVUndoModifyItemStrProperty> {
  RV_DECLARE_CLASS(TRVUndoModifyCellStrProperty)
};

class TRVUndoModifyCellIntProperties : public TRVUndoCellPropertyOf<TRVUndoModifyItemIntProperties> {
  RV_DECLARE_CLASS(TRVUndoModifyCellIntProperties)
};

// The four visible sides before the change, of the table (Row or Col negative) or of a cell.
class TRVUndoModifyVisibleBorders : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TRVUndoModifyVisibleBorders)
 public:
  Integer Row = -1, Col = -1;
  bool Left = true, Right = true, Top = true, Bottom = true;
  void Undo(TCustomRVData* RVData) override;
};

// The background picture before the change (none when the holder is nil or empty), of the table
// (Row or Col negative) or of a cell. The record owns the holder and the holder its picture until
// the replay hands the picture back.
class TRVUndoModifyBackgroundImage : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TRVUndoModifyBackgroundImage)
 public:
  TRVUndoModifyBackgroundImage();
  ~TRVUndoModifyBackgroundImage() override;
  Integer Row = -1, Col = -1;
  std::unique_ptr<TRVGraphicHolder> GraphicHolder;
  void Undo(TCustomRVData* RVData) override;
};

// A property of the row Row.
class TRVUndoRowProperty : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TRVUndoRowProperty)
 public:
  Integer Row = 0;
};

class TRVUndoRowVAlign : public TRVUndoRowProperty {
  RV_DECLARE_CLASS(TRVUndoRowVAlign)
 public:
  TRVCellVAlign OldVAlign = rvcTop;
  void Undo(TCustomRVData* RVData) override;
};

class TRVUndoRowBooleanProperty : public TRVUndoRowProperty {
  RV_DECLARE_CLASS(TRVUndoRowBooleanProperty)
 public:
  bool OldValue = false;
  void Undo(TCustomRVData* RVData) override;

 protected:
  // The row's flag that the record is about.
  virtual bool& Flag(TRVTableRow* Row) const = 0;
};

class TRVUndoRowPageBreakBefore : public TRVUndoRowBooleanProperty {
  RV_DECLARE_CLASS(TRVUndoRowPageBreakBefore)

 protected:
  bool& Flag(TRVTableRow* Row) const override;
};

class TRVUndoRowKeepTogether : public TRVUndoRowBooleanProperty {
  RV_DECLARE_CLASS(TRVUndoRowKeepTogether)

 protected:
  bool& Flag(TRVTableRow* Row) const override;
};
