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

// A cell property changed by name; the cell is looked up at (Row, Col).
class TRVUndoModifyCellIntProperty : public TRVUndoModifyItemIntProperty {
  RV_DECLARE_CLASS(TRVUndoModifyCellIntProperty)
 public:
  Integer Row = 0, Col = 0;
  void Undo(TCustomRVData* RVData) override;
  void SetOppositeUndoInfoProps(TRVUndoModifyItemProps* UndoInfo) override;
};

class TRVUndoModifyCellStrProperty : public TRVUndoModifyItemStrProperty {
  RV_DECLARE_CLASS(TRVUndoModifyCellStrProperty)
 public:
  Integer Row = 0, Col = 0;
  void Undo(TCustomRVData* RVData) override;
  void SetOppositeUndoInfoProps(TRVUndoModifyItemProps* UndoInfo) override;
};

class TRVUndoModifyCellIntProperties : public TRVUndoModifyItemIntProperties {
  RV_DECLARE_CLASS(TRVUndoModifyCellIntProperties)
 public:
  Integer Row = 0, Col = 0;
  void Undo(TCustomRVData* RVData) override;
  void SetOppositeUndoInfoProps(TRVUndoModifyItemProps* UndoInfo) override;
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
