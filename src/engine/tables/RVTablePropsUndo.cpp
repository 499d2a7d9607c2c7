// Undoable properties of a table, of its cells and of its rows, the undo helpers that the grid
// and the structure edits ask, and the records that undo the property changes.
//
// While the table stands in an editing document (rvtsInserted and an editing main document), a
// setter records its change through the editing document's property primitives, which store the
// value through the published property table. The table's rvtsInserted is off while such a
// store runs, so that the setter reached through the table takes its plain path and never
// records a second step for the same change.
#include <algorithm>

#include "Graphics.h"
#include "RVEdit.h"
#include "RVERVData.h"
#include "RVErrors.h"
#include "RVGrCache.h"
#include "RVTable.h"
#include "RVTablePropsUndo.h"
#include "RVTableUndo.h"
#include "RVThumbCache.h"
#include "TypInfo.h"

// Undo makes its opposite record through the class reference of the running record, so a record
// class that is to be created this way has to be registered as creatable.
// TRVUndoRowBooleanProperty is a shared base and is registered without that; its two descendants
// supply the flag.
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoModifyCellIntProperty, TRVUndoModifyItemIntProperty)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoModifyCellStrProperty, TRVUndoModifyItemStrProperty)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoModifyCellIntProperties, TRVUndoModifyItemIntProperties)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoModifyVisibleBorders, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoModifyBackgroundImage, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoRowProperty, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoRowVAlign, TRVUndoRowProperty)
RV_IMPLEMENT_CLASS(TRVUndoRowBooleanProperty, TRVUndoRowProperty)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoRowPageBreakBefore, TRVUndoRowBooleanProperty)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoRowKeepTogether, TRVUndoRowBooleanProperty)

namespace {

// Marked noreturn, so the callers can use the row or cell after the check without a further test.
[[noreturn]] void RVTablePropsIndexError() { throw EVazeVedaError(UnicodeString(RVTableErrorInvalidIndex)); }

// The property names of the sixteen colours and of the three integers, by index.
const char16_t* const RVTableColorPropNames[RVTableColorCount] = {
    u"Color",           u"BorderColor",      u"BorderLightColor", u"CellBorderColor",
    u"CellBorderLightColor", u"HeadingRowColor", u"LastRowColor", u"OddRowsColor",
    u"EvenRowsColor",   u"FirstColumnColor", u"LastColumnColor",  u"OddColumnsColor",
    u"EvenColumnsColor", u"VRuleColor",      u"HRuleColor",       u"CellOverrideColor"};
// The position in this array is the TRVTableIntProperty value: SetIntegerProperty indexes it
// directly. A new value in the enumeration needs its name at the same place, or the change is
// recorded under another property.
const char16_t* const RVTableIntPropNames[3] = {u"RowBandSize", u"ColBandSize", u"HeadingRowCount"};

// The editing document that records the table's changes: the main document while the table is
// inserted into it; nil otherwise.
TRVEditRVData* RVTableRecordingData(TRVTableItemInfo& Table) {
  // A table that is being loaded or built has no rvtsInserted and so records nothing. The test for
  // the rows comes before their first use.
  if (!Table.FState.Contains(rvtsInserted) || !Table.Rows()) return nullptr;
  // A main document that cannot edit fails the cast and gives nil, which sends the setters to
  // their plain store.
  return dynamic_cast<TRVEditRVData*>(Table.Rows()->MainRVData());
}

// The cell that begins at (Row, Col); a position outside the grid or a covered slot raises.
TRVTableCellData* RVTableSetterCell(TRVTableItemInfo& Table, Integer Row, Integer Col) {
  // The row is tested first because the column limit is read from that row. In a row of 3 slots
  // the columns 0 to 2 pass and 3 raises.
  if (Row < 0 || Row >= Table.RowCount() || Col < 0 || Col >= Table.Rows()->Get(Row)->Count())
    RVTablePropsIndexError();
  // A slot covered by a merged cell lies inside the grid but has no cell of its own, so it passes
  // the range test and is caught here.
  TRVTableCellData* cell = Table.GetCells(Row, Col);
  if (!cell) RVTablePropsIndexError();
  return cell;
}

// Rows have no covered slots, so the range test is enough.
TRVTableRow* RVTableSetterRow(TRVTableItemInfo& Table, Integer Row) {
  if (Row < 0 || Row >= Table.RowCount()) RVTablePropsIndexError();
  return Table.Rows()->Get(Row);
}

// The same refresh as the one in AfterBackgroundChange, for changes that do not touch the table's
// own background object.
void RVTableResetAniBackground(TRVTableItemInfo& Table) {
  if (auto* main = dynamic_cast<TCustomRVFormattedData*>(Table.Rows()->MainRVData())) main->ResetAniBackground();
}

// A table setter: on an inserted table the change by name (answers true), else the plain store.
template <typename F>
bool RVTableSetByName(TRVTableItemInfo& Table, const char16_t* Name, Integer Value, bool AffectSize,
                      bool AffectWidth, F&& Store) {
  // The flag alone chooses the path. ChangeIntProperty then finds out whether a document records
  // the change, and reaches the same setter again with the flag off, which ends in Store.
  if (Table.FState.Contains(rvtsInserted)) {
    Table.ChangeIntProperty(Name, Value, AffectSize, AffectWidth);
    // True tells the outer call that the value has been stored and the cell editor may follow; the
    // inner call answers false, so that follow-up runs once.
    return true;
  }
  Store();
  return false;
}

// The target's picture leaves it without being copied and goes into a new holder on Cache (an
// empty holder when it has none). A shared holder does not free its picture when it goes, so
// the target's holder lets go of it before the target drops the holder.
template <typename Target>
std::unique_ptr<TRVGraphicHolder> RVTableTakeBackgroundPicture(Target& Owner, TRVGraphicCache* Cache) {
  // The holder is made even when there is no picture. An undo record with an empty holder means
  // that the owner had none, and undoing it clears the picture.
  auto holder = std::make_unique<TRVGraphicHolder>(Cache);
  TRVGraphicHolder* own = Owner.BackgroundImageGraphicHolder();
  TGraphic* picture = own ? own->GetGraphic() : nullptr;
  if (!picture) return holder;
  // The order matters: take the pointer, mark the holder as shared, then clear the owner. Clearing
  // first would free the picture that the record is about to receive.
  own->SetShared(true);
  Owner.AssignBackgroundImage(nullptr, false);
  // From here the new holder alone is responsible for the picture.
  holder->SetGraphic(picture);
  return holder;
}

// Gives Owner the picture of Holder without copying it; Holder is left empty (or Owner's picture
// is dropped when Holder holds none).
template <typename Target>
void RVTableGiveBackgroundPicture(Target& Owner, TRVGraphicHolder* Holder) {
  // A missing holder counts as an empty one, and the assignment below then clears the owner's
  // picture.
  TGraphic* picture = Holder ? Holder->GetGraphic() : nullptr;
  // Keeps Holder from freeing the picture when the record drops it, as the owner is about to take
  // the same object.
  if (picture) Holder->SetShared(true);
  Owner.AssignBackgroundImage(picture, false);
  // A picture that the owner did not take (an empty one without a background) is freed here.
  TRVGraphicHolder* own = Owner.BackgroundImageGraphicHolder();
  // The owner's holder is fetched again because the assignment may have created or dropped the
  // background. Comparing the object with the one passed in shows whether it was taken.
  if (picture && (!own || own->GetGraphicAsIs() != picture)) delete picture;
}

// The background picture of Owner (the table, Row and Col -1, or the cell at (Row, Col))
// becomes a copy of Value; in an editing document the picture shown now goes into a record.
template <typename Target>
void RVTableSetBackgroundImage(TRVTableItemInfo& Table, Integer ItemNo, Target& Owner, Integer Row, Integer Col,
                               TGraphic* Value) {
  // A repeated assignment of the picture that is already shown must stop here, since the code
  // below would move that very object into the undo record.
  if (Value == Owner.BackgroundImage()) return;
  if (TRVEditRVData* data = RVTableRecordingData(Table)) {
    // A negative ItemNo means that the caller does not know the table's place in the document. If
    // it cannot be found either, the picture changes without a record.
    if (ItemNo < 0) ItemNo = Table.GetMyItemNo();
    if (ItemNo >= 0) {
      // Comes before the new sequence is opened, so that what the cell editor has recorded stays
      // ahead of this change.
      Table.MergeInplaceUndo(false);
      data->BeginUndoSequence(Row < 0 ? rvutTable : rvutTableCell, true);
      // Neither flag is set: a background picture does not alter the layout.
      if (auto* info = AddTableUndoInfo<TRVUndoModifyBackgroundImage>(data, ItemNo, false, false)) {
        info->Row = Row;
        info->Col = Col;
        // Moves the old picture instead of copying it, which leaves the owner without one until
        // the assignment below. If no record could be made, the old picture stays and is replaced
        // there.
        info->GraphicHolder = RVTableTakeBackgroundPicture(Owner, RVGetGraphicCache(data));
      }
    }
  }
  // Copies Value, so the caller still owns it.
  Owner.AssignBackgroundImage(Value, true);
}

// The four visible sides of Borders (the table's, Row and Col -1, or the cell's at (Row, Col)),
// with one record in an editing document; nothing, not even Changed, when they do not change.
void RVTableSetVisibleBorders(TRVTableItemInfo& Table, Integer ItemNo, TRVBooleanRect* Borders, Integer Row,
                              Integer Col, bool Left, bool Top, bool Right, bool Bottom) {
  // Has to precede the recording, otherwise an unchanged set of sides would leave an undo step
  // that does nothing.
  if (Borders->IsEqual2(Left, Top, Right, Bottom)) return;
  if (TRVEditRVData* data = RVTableRecordingData(Table)) {
    if (ItemNo < 0) ItemNo = Table.GetMyItemNo();
    if (ItemNo >= 0) {
      data->BeginUndoSequence(Row < 0 ? rvutTable : rvutTableCell, true);
      if (auto* info = AddTableUndoInfo<TRVUndoModifyVisibleBorders>(data, ItemNo, false, false)) {
        info->Row = Row;
        info->Col = Col;
        // Saves the sides before SetValues overwrites them; the record holds the old state, not
        // the new one.
        Borders->GetValues(info->Left, info->Top, info->Right, info->Bottom);
      }
    }
  }
  Borders->SetValues(Left, Top, Right, Bottom);
  Table.Changed();
}

// A record of Class appended to the step that RVData takes records into now (nil: none).
TRVUndoModifyItemProps* RVTableAddUndoInfoOfClass(TCustomRVData* RVData, TClass Class, Integer ItemNo,
                                                  bool AffectSize, bool AffectWidth) {
  // Any failure on the way gives nil and the callers go on without an opposite record: the undo
  // still takes effect but cannot be redone.
  auto* data = dynamic_cast<TRVEditRVData*>(RVData);
  TRVUndoList* list = data ? data->GetUndoList() : nullptr;
  if (!list) return nullptr;
  // Created from the class reference, so the record has the exact class of the one being undone
  // and the callers may cast it down statically.
  std::unique_ptr<TObject> object(Class->Create());
  auto* record = dynamic_cast<TRVUndoModifyItemProps*>(object.get());
  if (!record) return nullptr;
  // The ownership moves from the TObject pointer to one of the record type. Nothing between the
  // two lines can throw, so the object is not lost.
  object.release();
  std::unique_ptr<TRVUndoModifyItemProps> info(record);
  info->Action = rvuModifyItem;
  info->ItemNo = ItemNo;
  info->AffectSize = AffectSize;
  info->AffectWidth = AffectWidth;
  list->AddInfo(std::move(info));
  // The list owns the record now. The plain pointer stays valid for the caller to fill in the old
  // values.
  return record;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Changes by name

void TRVTableItemInfo::ChangeIntProperty(const UnicodeString& PropertyName, Integer Value, bool AffectSize,
                                         bool AffectWidth) {
  // The same value changes nothing (and opens no step).
  TRVEditRVData* data = GetOrdProp(this, PropertyName) != Value ? RVTableRecordingData(*this) : nullptr;
  // Stays -1 when the value is the same, when no document records, or when the table is not found
  // in it; these cases share the plain store below.
  const Integer itemNo = data ? GetMyItemNo() : -1;
  if (itemNo >= 0) {
    // Lasts to the end of the block, so Changed runs after it with the flag restored.
    TRVTableInsertedOff off(*this);
    MergeInplaceUndo(false);
    data->BeginUndoSequence(rvutTable, true);
    // The record finds the table by its item number (no object pointer to outlive it).
    data->Do_ModifyItemIntProperty(itemNo, nullptr, PropertyName, Value, AffectSize, AffectWidth,
                                   TRVUndoModifyItemIntProperty::StaticClass());
    // Repaints the document; the plain path has no editing document at hand and leaves this out.
    data->Invalidate();
  } else {
    // Needed here as well: with the flag on, the setter would call ChangeIntProperty again and the
    // two would recurse without end.
    TRVTableInsertedOff off(*this);
    SetOrdProp(this, PropertyName, Value);
  }
  Changed();
}

namespace {

// A cell property changed by name through GetProp and SetProp: in an editing document one step
// whose record (of class Record, made by Modify) finds the cell by its position; else the plain
// store.
template <class Record, typename V, typename Get, typename Set, typename Modify>
void RVTableChangeCellProperty(TRVTableItemInfo& Table, Integer ItemNo, const UnicodeString& PropertyName,
                               Integer Row, Integer Col, const V& Value, Get GetProp, Set SetProp, Modify&& DoModify) {
  // Checks the position before anything is recorded, so a wrong row or column raises with the
  // table and the undo list untouched.
  TRVTableCellData* cell = RVTableSetterCell(Table, Row, Col);
  // The value is compared through the same property that will be written. An equal value gives nil
  // here and ends in a plain store of what is already there.
  TRVEditRVData* data = GetProp(cell, PropertyName) != Value ? RVTableRecordingData(Table) : nullptr;
  if (data && ItemNo < 0) ItemNo = Table.GetMyItemNo();
  if (data && ItemNo >= 0) {
    TRVTableInsertedOff off(Table);
    Table.MergeInplaceUndo(false);
    data->BeginUndoSequence(rvutTableCell, true);
    // DoModify both records and stores. It may give no record, and then just the position is left
    // out.
    if (auto* info = dynamic_cast<Record*>(DoModify(data, ItemNo, cell))) {
      info->Row = Row;
      info->Col = Col;
      // The cell was needed to store the value, but the record may outlive the cell object. It
      // keeps the row and column, from which RVTablePrepareCellUndo finds the cell again.
      info->SubObject = nullptr;
    }
  } else {
    TRVTableInsertedOff off(Table);
    SetProp(cell, PropertyName, Value);
  }
  Table.Changed();
}

}  // namespace

// ItemNo may be -1 to have it looked up. AffectSize and AffectWidth go into the record, so that
// undo and redo lay the table out as the first change did.
void TRVTableItemInfo::ChangeCellIntProperty(Integer ItemNo, const UnicodeString& PropertyName, Integer Value,
                                             Integer Row, Integer Col, bool AffectSize, bool AffectWidth) {
  RVTableChangeCellProperty<TRVUndoModifyCellIntProperty>(
      *this, ItemNo, PropertyName, Row, Col, Value, &GetOrdProp, &SetOrdProp,
      [&](TRVEditRVData* Data, Integer AItemNo, TRVTableCellData* Cell) {
        return Data->Do_ModifyItemIntProperty(AItemNo, Cell, PropertyName, Value, AffectSize, AffectWidth,
                                              TRVUndoModifyCellIntProperty::StaticClass());
      });
}

// Takes no layout flags: the tag, the hint and the picture's file name do not alter any size.
void TRVTableItemInfo::ChangeCellStrProperty(Integer ItemNo, const UnicodeString& PropertyName, Integer Row,
                                             Integer Col, const TRVUnicodeString& Value) {
  RVTableChangeCellProperty<TRVUndoModifyCellStrProperty>(
      *this, ItemNo, PropertyName, Row, Col, Value, &GetStrProp, &SetStrProp,
      [&](TRVEditRVData* Data, Integer AItemNo, TRVTableCellData* Cell) {
        return Data->Do_ModifyItemStrProperty(AItemNo, Cell, PropertyName, Value,
                                              TRVUndoModifyCellStrProperty::StaticClass());
      });
}

// Opens a pair with AfterUndoChangeProperty. With the flag off, the published setters that an undo
// reaches store plainly and record nothing.
void TRVTableItemInfo::BeforeUndoChangeProperty() { FState.Exclude(rvtsInserted); }

void TRVTableItemInfo::AfterUndoChangeProperty() {
  // Sets the flag without asking what it was before, so the pair is meant for a table that stands
  // in a document.
  FState.Include(rvtsInserted);
  Changed();
}

// ---------------------------------------------------------------------------------------------
// Setters of the table's published properties

void TRVTableItemInfo::SetBestWidth(TRVHTMLLength Value) {
  // The last two arguments tell whether the heights and the widths have to be worked out again. A
  // best width reaches both, since text that wraps differently changes the row heights.
  RVTableSetByName(*this, u"BestWidth", Value, true, true, [&] { FBestWidth = Value; });
}

void TRVTableItemInfo::SetBorderHSpacing(TRVStyleLength Value) {
  RVTableSetByName(*this, u"BorderHSpacing", Value, true, true, [&] { FBorderHSpacing = Value; });
}

void TRVTableItemInfo::SetBorderVSpacing(TRVStyleLength Value) {
  // Vertical spacing moves rows apart but leaves the columns as they are, so the width flag is
  // off, unlike for the horizontal spacing.
  RVTableSetByName(*this, u"BorderVSpacing", Value, true, false, [&] { FBorderVSpacing = Value; });
}

void TRVTableItemInfo::SetBorderWidth(TRVStyleLength Value) {
  RVTableSetByName(*this, u"BorderWidth", Value, true, true, [&] { FBorderWidth = Value; });
}

void TRVTableItemInfo::SetCellBorderWidth(TRVStyleLength Value) {
  RVTableSetByName(*this, u"CellBorderWidth", Value, true, true, [&] { FCellBorderWidth = Value; });
}

void TRVTableItemInfo::SetCellHSpacing(TRVStyleLength Value) {
  RVTableSetByName(*this, u"CellHSpacing", Value, true, true, [&] { FCellHSpacing = Value; });
}

void TRVTableItemInfo::SetCellVSpacing(TRVStyleLength Value) {
  RVTableSetByName(*this, u"CellVSpacing", Value, true, false, [&] { FCellVSpacing = Value; });
}

void TRVTableItemInfo::SetCellHPadding(TRVStyleLength Value) {
  // The cell editor is updated on the inserted path alone. The inner call, made with the flag off,
  // answers false and leaves it to the outer one.
  if (RVTableSetByName(*this, u"CellHPadding", Value, true, true, [&] { FCellHPadding = Value; }))
    UpdateInplacePaddings();
}

void TRVTableItemInfo::SetCellVPadding(TRVStyleLength Value) {
  if (RVTableSetByName(*this, u"CellVPadding", Value, true, true, [&] { FCellVPadding = Value; }))
    UpdateInplacePaddings();
}

TRVStyleLength TRVTableItemInfo::GetCellPadding() const {
  // The mean of the two paddings, so 4 and 8 read as 6. The sum is taken in floating point and
  // cannot overflow an integer.
  return static_cast<TRVStyleLength>(Round((static_cast<long double>(FCellHPadding) + FCellVPadding) / 2));
}

void TRVTableItemInfo::SetCellPadding(TRVStyleLength Value) {
  if (FState.Contains(rvtsInserted)) {
    // Two steps; the cell editor takes the paddings once, after both.
    ChangeIntProperty(u"CellHPadding", Value, true, true);
    // Goes by name instead of through SetCellVPadding, which would update the cell editor by
    // itself. Separate records also let undo bring back paddings that differed, such as 4 and 8
    // after a common 5.
    ChangeIntProperty(u"CellVPadding", Value, true, true);
    UpdateInplacePaddings();
    return;
  }
  FCellHPadding = Value;
  FCellVPadding = Value;
}

void TRVTableItemInfo::SetBorderStyle(TRVTableBorderStyle Value) {
  // The styles and the rules below change the drawing alone, so both layout flags are off.
  RVTableSetByName(*this, u"BorderStyle", Value, false, false, [&] { FBorderStyle = Value; });
}

void TRVTableItemInfo::SetCellBorderStyle(TRVTableBorderStyle Value) {
  RVTableSetByName(*this, u"CellBorderStyle", Value, false, false, [&] { FCellBorderStyle = Value; });
}

void TRVTableItemInfo::SetHOutermostRule(bool Value) {
  RVTableSetByName(*this, u"HOutermostRule", Value, false, false, [&] { FHOutermostRule = Value; });
}

void TRVTableItemInfo::SetVOutermostRule(bool Value) {
  RVTableSetByName(*this, u"VOutermostRule", Value, false, false, [&] { FVOutermostRule = Value; });
}

void TRVTableItemInfo::SetHRuleWidth(TRVStyleLength Value) {
  RVTableSetByName(*this, u"HRuleWidth", Value, false, false, [&] { FHRuleWidth = Value; });
}

void TRVTableItemInfo::SetVRuleWidth(TRVStyleLength Value) {
  RVTableSetByName(*this, u"VRuleWidth", Value, false, false, [&] { FVRuleWidth = Value; });
}

void TRVTableItemInfo::SetOpacity(TRVOpacity Value) {
  RVTableSetByName(*this, u"Opacity", Value, false, false, [&] { FOpacity = Value; });
  // Runs on both paths, because the colour behind the cell editor depends on the opacity.
  ColorChanged();
}

void TRVTableItemInfo::SetColor(TRVTableColorProperty ColorType, TColor Value) {
  // ColorType indexes the name array directly, so the enumeration and the array must keep the same
  // order. The range test below depends on it too: the heading row to the even columns are the
  // unbroken positions 5 to 12, while the rules at 13 and 14 and the cell override at 15 stay
  // outside.
  RVTableSetByName(*this, RVTableColorPropNames[ColorType], Value, false, false,
                   [&] { FColors[ColorType] = Value; });
  // The colours under the cells; the border and rule colours leave the cell editor alone.
  if (ColorType == rvtcColor || (ColorType >= rvtcHeadingRowColor && ColorType <= rvtcEvenColumnsColor))
    ColorChanged();
}

void TRVTableItemInfo::SetIntegerProperty(TRVTableIntProperty Index, Integer Value) {
  RVTableSetByName(*this, RVTableIntPropNames[Index], Value, false, false,
                   [&] { FIntegerProperties[Index] = Value; });
  // The band sizes and the heading row count decide which colour a cell gets, so the cell editor's
  // colour is taken again although no colour was set.
  ColorChanged();
}

void TRVTableItemInfo::SetBackgroundStyle(TRVItemBackgroundStyle Value) {
  if (Value == BackgroundStyle()) return;
  // The recorded change comes back into this method with the flag off and does the work below,
  // including the refresh.
  if (FState.Contains(rvtsInserted)) {
    ChangeIntProperty(u"BackgroundStyle", Value, false, false);
    return;
  }
  TCustomRVData* main = FRows->MainRVData();
  // A style other than rvbsColor needs an object to live in, even before there is a picture.
  if (!FBackground && Value != rvbsColor) FBackground = std::make_unique<TRVBackground>(false, RVGetGraphicCache(main));
  if (FBackground) {
    // The thumbnail was made for the old style and would go on showing it.
    if (FBackground->HasThumbnail()) {
      if (TRVThumbnailCache* cache = RVGetThumbnailCache(main)) cache->RemoveThumbnail(this);
      FBackground->FreeThumbnail();
    }
    FBackground->SetItemBackStyle(Value);
  }
  FreeEmptyBackground();
  AfterBackgroundChange();
}

void TRVTableItemInfo::SetBackgroundImage(TGraphic* Value) {
  // The first -1 asks for the item number to be looked up; the row and column -1 mark the table
  // itself rather than one of its cells, in the record as well.
  RVTableSetBackgroundImage(*this, -1, *this, -1, -1, Value);
}

void TRVTableItemInfo::SetTableVisibleBorders(bool Left, bool Top, bool Right, bool Bottom) {
  // Uses the same -1 marks as the background picture, so that the undo picks the table's borders.
  RVTableSetVisibleBorders(*this, -1, FVisibleBorders.get(), -1, -1, Left, Top, Right, Bottom);
}

// ---------------------------------------------------------------------------------------------
// Cell setters

namespace {

// After a change of the rotation or the options: the cell editor on this very cell takes the
// paddings and the alignment again.
void RVTableAfterCellLayoutChange(TRVTableItemInfo& Table, Integer Row, Integer Col) {
  // An editor that stands on another cell is not concerned by this change.
  if (!Table.FInplaceEditor || Table.ChosenCellRow != Row || Table.ChosenCellCol != Col) return;
  Table.UpdateInplacePaddings();
  Table.UpdateInplaceVAlign();
  RVTableResetAniBackground(Table);
}

}  // namespace

void TRVTableItemInfo::SetCellBestHeight(TRVStyleLength Value, Integer Row, Integer Col) {
  // The short form of a cell setter passes -1 for an unknown item number. The Ex form spares the
  // lookup for a caller that has the number, for instance when it sets several properties in a
  // row.
  SetCellBestHeightEx(-1, Value, Row, Col);
}
void TRVTableItemInfo::SetCellBestHeightEx(Integer ItemNo, TRVStyleLength Value, Integer Row, Integer Col) {
  // A best height changes the row heights but no column width.
  ChangeCellIntProperty(ItemNo, u"BestHeight", Value, Row, Col, true, false);
}

void TRVTableItemInfo::SetCellBestWidth(TRVHTMLLength Value, Integer Row, Integer Col) {
  SetCellBestWidthEx(-1, Value, Row, Col);
}
void TRVTableItemInfo::SetCellBestWidthEx(Integer ItemNo, TRVHTMLLength Value, Integer Row, Integer Col) {
  ChangeCellIntProperty(ItemNo, u"BestWidth", Value, Row, Col, true, true);
}

void TRVTableItemInfo::SetCellRotation(TRVDocRotation Value, Integer Row, Integer Col) {
  SetCellRotationEx(-1, Value, Row, Col);
}
void TRVTableItemInfo::SetCellRotationEx(Integer ItemNo, TRVDocRotation Value, Integer Row, Integer Col) {
  // Turning the text swaps the directions in which it needs room, so both the widths and the
  // heights are worked out again.
  ChangeCellIntProperty(ItemNo, u"Rotation", Value, Row, Col, true, true);
  RVTableAfterCellLayoutChange(*this, Row, Col);
}

void TRVTableItemInfo::SetCellOptions(TRVTableCellOptions Value, Integer Row, Integer Col) {
  SetCellOptionsEx(-1, Value, Row, Col);
}
void TRVTableItemInfo::SetCellOptionsEx(Integer ItemNo, TRVTableCellOptions Value, Integer Row, Integer Col) {
  // The set travels as its bit mask, since the record and the property primitives deal in
  // integers. Both layout flags are on whichever option changed.
  ChangeCellIntProperty(ItemNo, u"Options", static_cast<Integer>(Value.Bits()), Row, Col, true, true);
  RVTableAfterCellLayoutChange(*this, Row, Col);
}

void TRVTableItemInfo::SetCellColor(TColor Value, Integer Row, Integer Col) { SetCellColorEx(-1, Value, Row, Col); }
void TRVTableItemInfo::SetCellColorEx(Integer ItemNo, TColor Value, Integer Row, Integer Col) {
  // Colours, opacity and background style are painted within the cell's present bounds, so these
  // setters ask for no new layout.
  ChangeCellIntProperty(ItemNo, u"Color", Value, Row, Col, false, false);
}

void TRVTableItemInfo::SetCellOpacity(TRVOpacity Value, Integer Row, Integer Col) {
  SetCellOpacityEx(-1, Value, Row, Col);
}
void TRVTableItemInfo::SetCellOpacityEx(Integer ItemNo, TRVOpacity Value, Integer Row, Integer Col) {
  ChangeCellIntProperty(ItemNo, u"Opacity", Value, Row, Col, false, false);
}

void TRVTableItemInfo::SetCellBackgroundStyle(TRVItemBackgroundStyle Value, Integer Row, Integer Col) {
  SetCellBackgroundStyleEx(-1, Value, Row, Col);
}
void TRVTableItemInfo::SetCellBackgroundStyleEx(Integer ItemNo, TRVItemBackgroundStyle Value, Integer Row,
                                                Integer Col) {
  ChangeCellIntProperty(ItemNo, u"BackgroundStyle", Value, Row, Col, false, false);
}

void TRVTableItemInfo::SetCellBorderColor(TColor Value, Integer Row, Integer Col) {
  SetCellBorderColorEx(-1, Value, Row, Col);
}
void TRVTableItemInfo::SetCellBorderColorEx(Integer ItemNo, TColor Value, Integer Row, Integer Col) {
  ChangeCellIntProperty(ItemNo, u"BorderColor", Value, Row, Col, false, false);
}

void TRVTableItemInfo::SetCellBorderLightColor(TColor Value, Integer Row, Integer Col) {
  SetCellBorderLightColorEx(-1, Value, Row, Col);
}
void TRVTableItemInfo::SetCellBorderLightColorEx(Integer ItemNo, TColor Value, Integer Row, Integer Col) {
  ChangeCellIntProperty(ItemNo, u"BorderLightColor", Value, Row, Col, false, false);
}

void TRVTableItemInfo::SetCellVAlign(TRVCellVAlign Value, Integer Row, Integer Col) {
  SetCellVAlignEx(-1, Value, Row, Col);
}
void TRVTableItemInfo::SetCellVAlignEx(Integer ItemNo, TRVCellVAlign Value, Integer Row, Integer Col) {
  // The alignment is given as a change of the heights alone.
  ChangeCellIntProperty(ItemNo, u"VAlign", Value, Row, Col, true, false);
  // Called without comparing the position, so it also runs when the cell editor stands on another
  // cell.
  UpdateInplaceVAlign();
  RVTableResetAniBackground(*this);
}

void TRVTableItemInfo::SetCellTag(const TRVTag& Value, Integer Row, Integer Col) { SetCellTagEx(-1, Value, Row, Col); }
void TRVTableItemInfo::SetCellTagEx(Integer ItemNo, const TRVTag& Value, Integer Row, Integer Col) {
  // The tag is stored as a string property, which gives it the same undo record as the hint.
  ChangeCellStrProperty(ItemNo, u"Tag", Row, Col, Value);
}

void TRVTableItemInfo::SetCellBackgroundImageFileName(const TRVUnicodeString& Value, Integer Row, Integer Col) {
  SetCellBackgroundImageFileNameEx(-1, Value, Row, Col);
}
void TRVTableItemInfo::SetCellBackgroundImageFileNameEx(Integer ItemNo, const TRVUnicodeString& Value, Integer Row,
                                                        Integer Col) {
  ChangeCellStrProperty(ItemNo, u"BackgroundImageFileName", Row, Col, Value);
}

void TRVTableItemInfo::SetCellHint(const TRVUnicodeString& Value, Integer Row, Integer Col) {
  SetCellHintEx(-1, Value, Row, Col);
}
void TRVTableItemInfo::SetCellHintEx(Integer ItemNo, const TRVUnicodeString& Value, Integer Row, Integer Col) {
  ChangeCellStrProperty(ItemNo, u"Hint", Row, Col, Value);
}

void TRVTableItemInfo::SetCellVisibleBorders(bool Left, bool Top, bool Right, bool Bottom, Integer Row, Integer Col) {
  SetCellVisibleBordersEx(-1, Left, Top, Right, Bottom, Row, Col);
}

void TRVTableItemInfo::SetCellVisibleBordersEx(Integer ItemNo, bool Left, bool Top, bool Right, bool Bottom,
                                               Integer Row, Integer Col) {
  // Raises for a covered slot before the borders are read, so the pointer used in the next call is
  // not nil.
  TRVTableCellData* cell = RVTableSetterCell(*this, Row, Col);
  RVTableSetVisibleBorders(*this, ItemNo, cell->VisibleBorders(), Row, Col, Left, Top, Right, Bottom);
}

void TRVTableItemInfo::SetCellBackgroundImage(TGraphic* Value, Integer Row, Integer Col) {
  SetCellBackgroundImageEx(-1, Value, Row, Col);
}

void TRVTableItemInfo::SetCellBackgroundImageEx(Integer ItemNo, TGraphic* Value, Integer Row, Integer Col) {
  // The dereference is sound because RVTableSetterCell raises instead of giving nil. The cell is
  // passed as the owner and the row and column go into the record.
  RVTableSetBackgroundImage(*this, ItemNo, *RVTableSetterCell(*this, Row, Col), Row, Col, Value);
}

// ---------------------------------------------------------------------------------------------
// Row setters

namespace {

// The common path of the row setters: nothing for the current value; in an editing document a
// record of T (filled by Fill) first; then Store.
template <typename T, typename V, typename Fill, typename Store>
void RVTableSetRowProperty(TRVTableItemInfo& Table, Integer ItemNo, Integer Row, V Current, V Value, Fill&& FillRecord,
                           Store&& StoreValue) {
  // Current is a copy taken by the caller, so the test does not depend on when the field is read.
  if (Current == Value) return;
  if (TRVEditRVData* data = RVTableRecordingData(Table)) {
    if (ItemNo < 0) ItemNo = Table.GetMyItemNo();
    if (ItemNo >= 0) {
      Table.MergeInplaceUndo(false);
      data->BeginUndoSequence(rvutTableRow, true);
      // The record asks for new heights but not for new widths.
      if (auto* info = AddTableUndoInfo<T>(data, ItemNo, true, false)) {
        info->Row = Row;
        // Has to run before StoreValue, as the callers' lambdas read the old value from the row
        // itself.
        FillRecord(*info);
      }
    }
  }
  // Runs with or without a record, so the value is stored even when no document is recording.
  StoreValue();
}

}  // namespace

void TRVTableItemInfo::SetRowVAlign(TRVCellVAlign Value, Integer Row) { SetRowVAlignEx(-1, Value, Row); }

void TRVTableItemInfo::SetRowVAlignEx(Integer ItemNo, TRVCellVAlign Value, Integer Row) {
  TRVTableRow* row = RVTableSetterRow(*this, Row);
  // Repeats the test of the common path so that an unchanged alignment also skips the refresh of
  // the cell editor below.
  if (row->FVAlign == Value) return;
  RVTableSetRowProperty<TRVUndoRowVAlign>(
      *this, ItemNo, Row, row->FVAlign, Value, [&](TRVUndoRowVAlign& Info) { Info.OldVAlign = row->FVAlign; },
      [&] { row->FVAlign = Value; });
  UpdateInplaceVAlign();
  RVTableResetAniBackground(*this);
}

void TRVTableItemInfo::SetRowPageBreakBefore(bool Value, Integer Row) { SetRowPageBreakBeforeEx(-1, Value, Row); }

void TRVTableItemInfo::SetRowPageBreakBeforeEx(Integer ItemNo, bool Value, Integer Row) {
  TRVTableRow* row = RVTableSetterRow(*this, Row);
  // The row keeps the flag in a plain field, not in a published property, which is why a record
  // class of its own is used instead of a change by name.
  RVTableSetRowProperty<TRVUndoRowPageBreakBefore>(
      *this, ItemNo, Row, row->FPageBreakBefore, Value,
      [&](TRVUndoRowPageBreakBefore& Info) { Info.OldValue = row->FPageBreakBefore; },
      [&] { row->FPageBreakBefore = Value; });
}

void TRVTableItemInfo::SetRowKeepTogether(bool Value, Integer Row) { SetRowKeepTogetherEx(-1, Value, Row); }

void TRVTableItemInfo::SetRowKeepTogetherEx(Integer ItemNo, bool Value, Integer Row) {
  TRVTableRow* row = RVTableSetterRow(*this, Row);
  // Differs from the page break setter in the field and the record class alone; the class tells
  // the undo which flag to restore.
  RVTableSetRowProperty<TRVUndoRowKeepTogether>(
      *this, ItemNo, Row, row->FKeepTogether, Value,
      [&](TRVUndoRowKeepTogether& Info) { Info.OldValue = row->FKeepTogether; }, [&] { row->FKeepTogether = Value; });
}

// ---------------------------------------------------------------------------------------------
// Copying a cell's attributes

void TRVTableItemInfo::AssignCellAttributes(Integer ItemNo, Integer Row, Integer Col, TRVTableCellData* Source,
                                            bool IncludeSize, Integer DivColSpan, Integer DivRowSpan) {
  // Checks the position first, so a wrong one raises even when there is no source.
  TRVTableCellData* cell = RVTableSetterCell(*this, Row, Col);
  if (!Source) return;
  // The divisors split the source's size over the cells that it spanned. Values below 1 are raised
  // to 1, which also rules out a division by zero.
  DivColSpan = std::max<Integer>(DivColSpan, 1);
  DivRowSpan = std::max<Integer>(DivRowSpan, 1);
  if (RVTableRecordingData(*this)) {
    if (ItemNo < 0) ItemNo = GetMyItemNo();
    if (ItemNo >= 0) {
      AssignCellAttributesWithUndo(ItemNo, Row, Col, Source, IncludeSize, DivColSpan, DivRowSpan);
      // A recording document implies that the flag was on at the start; this makes sure that it is
      // on again.
      FState.Include(rvtsInserted);
      Changed();
      return;
    }
  }
  // Without a document to record in, the cell copies the attributes directly, sizes divided in the
  // same way.
  cell->AssignAttributesFrom(Source, IncludeSize, DivColSpan, DivRowSpan);
  Changed();
}

void TRVTableItemInfo::AssignCellAttributesWithUndo(Integer ItemNo, Integer Row, Integer Col,
                                                    TRVTableCellData* Source, bool IncludeSize, Integer DivColSpan,
                                                    Integer DivRowSpan) {
  TRVTableCellData* cell = RVTableSetterCell(*this, Row, Col);
  if (!Source) return;
  DivColSpan = std::max<Integer>(DivColSpan, 1);
  DivRowSpan = std::max<Integer>(DivRowSpan, 1);
  TRVBooleanRect* vb = Source->VisibleBorders();
  // The borders, the picture and the three strings have record types of their own and go through
  // their setters, each leaving no record when equal. The integer properties are gathered below
  // into one record. A caller that wants a single step has to open an undo group around the call.
  SetCellVisibleBordersEx(ItemNo, vb->Left(), vb->Top(), vb->Right(), vb->Bottom(), Row, Col);
  SetCellBackgroundImageEx(ItemNo, Source->BackgroundImage(), Row, Col);
  SetCellBackgroundImageFileNameEx(ItemNo, Source->BackgroundImageFileName(), Row, Col);
  SetCellHintEx(ItemNo, Source->Hint(), Row, Col);
  SetCellTagEx(ItemNo, Source->Tag(), Row, Col);
  // Pairs of a property name and a value, with the value kept in the object slot; no objects are
  // referenced.
  TStringList props;
  auto add = [&props](const char16_t* Name, Integer Value) {
    // Widened to pointer size first, so that a negative value such as -50 keeps its sign in the
    // slot. GetInt reads it back.
    props.AddObject(Name, reinterpret_cast<TObject*>(static_cast<NativeInt>(Value)));
  };
  add(u"Color", Source->Color());
  add(u"BorderColor", Source->BorderColor());
  add(u"Opacity", Source->Opacity());
  add(u"BorderLightColor", Source->BorderLightColor());
  add(u"VAlign", Source->VAlign());
  add(u"BackgroundStyle", Source->BackgroundStyle());
  add(u"Rotation", Source->Rotation());
  add(u"Options", static_cast<Integer>(Source->CellOptions().Bits()));
  if (IncludeSize) {
    // Truncated towards zero, percentages alike (-50 over 3 columns is -16).
    add(u"BestWidth", Source->BestWidth() / DivColSpan);
    // Divided like the width: a height of 90 that spanned 3 rows gives 30.
    add(u"BestHeight", Source->BestHeight() / DivRowSpan);
  }
  // The step lays the table out again, when done, undone or redone, as the setter of each property
  // that changes would: the sizes, the rotation and the options reach the widths, the alignment
  // the heights.
  bool differs = false, affectSize = false, affectWidth = false;
  for (Integer i = 0; i < props.Count(); ++i) {
    // Equal values are passed over, so they do not turn on a layout flag. A change of Color alone
    // leaves both flags off, VAlign alone turns on the size, BestWidth alone turns on both.
    if (GetOrdProp(cell, props.Get(i)) == props.GetInt(i)) continue;
    differs = true;
    const UnicodeString name = props.Get(i);
    const bool width = name == u"BestWidth" || name == u"Rotation" || name == u"Options";
    affectWidth = affectWidth || width;
    affectSize = affectSize || width || name == u"BestHeight" || name == u"VAlign";
  }
  // With no difference this is nil, and the plain branch below then finds nothing to store.
  TRVEditRVData* data = differs ? RVTableRecordingData(*this) : nullptr;
  if (ItemNo < 0 && data) ItemNo = GetMyItemNo();
  if (data && ItemNo >= 0) {
    TRVTableInsertedOff off(*this);
    data->BeginUndoSequence(rvutTableCell, true);
    // Changes the properties and records their old values together. The list is local and lives
    // until the call returns.
    if (auto* info = dynamic_cast<TRVUndoModifyCellIntProperties*>(data->Do_ModifyItemIntProperties(
            ItemNo, cell, &props, affectSize, affectWidth, TRVUndoModifyCellIntProperties::StaticClass()))) {
      info->Row = Row;
      info->Col = Col;
      // As for a single cell property, the position replaces the pointer to the cell.
      info->SubObject = nullptr;
    }
  } else {
    // The cell's published properties are stored here with recording off, and values that are
    // already right are not written again.
    TRVTableInsertedOff off(*this);
    for (Integer i = 0; i < props.Count(); ++i)
      if (GetOrdProp(cell, props.Get(i)) != props.GetInt(i)) SetOrdProp(cell, props.Get(i), props.GetInt(i));
  }
  Changed();
}

// ---------------------------------------------------------------------------------------------
// Heading rows, undo groups, the cell editor's part

bool TRVTableItemInfo::CanUseHeadingRowCount() {
  // More heading rows than the table has are cut to the table's size: 5 in a table of 3 rows
  // counts as 3.
  const Integer h = std::min(IntProp<rvtipHeadingRowCount>(), RowCount());
  if (h <= 0) return false;
  // The heading has to come off below its last row, which is row h - 1: with 2 heading rows, the
  // table must be splittable below row 1.
  return CanSplitBelowRow(h - 1, 0, -1);
}

Integer TRVTableItemInfo::GetRealHeadingRowCount() {
  // Gives 0 both for a table without heading rows and for one whose heading cannot be split off,
  // so callers need no second test.
  if (!CanUseHeadingRowCount()) return 0;
  return std::min(IntProp<rvtipHeadingRowCount>(), RowCount());
}

void TRVTableItemInfo::BeginUndoGroup(TRVUndoType UndoType) {
  if (TRVEditRVData* data = RVTableRecordingData(*this)) {
    data->BeginUndoSequence(UndoType, true);
    // The group mode follows the opening of the sequence, so the changes made after this join it.
    data->SetUndoGroupMode(true);
  }
}

void TRVTableItemInfo::EndUndoGroup() {
  // The document is looked up again, so the table has to stand in the same one as at
  // BeginUndoGroup. Each group must be closed before separate steps are wanted.
  if (TRVEditRVData* data = RVTableRecordingData(*this)) data->SetUndoGroupMode(false);
}

void TRVTableItemInfo::ColorChanged() {
  // The position is tested against the present grid, because the chosen cell may be unset or lie
  // beyond a grid that has shrunk.
  if (FInplaceEditor && ChosenCellRow >= 0 && ChosenCellCol >= 0 && ChosenCellRow < RowCount() &&
      ChosenCellCol < ColCount()) {
    FInplaceEditor->SetColor(GetCellColor(ChosenCellRow, ChosenCellCol, true, true));
    FInplaceEditor->Invalidate();
  }
  // Done even without a cell editor, since the table's colours show in the document too.
  RVTableResetAniBackground(*this);
}

// ---------------------------------------------------------------------------------------------
// The records

void RVTablePrepareCellUndo(TRVUndoModifyItemProps& Record, TCustomRVData* RVData, Integer Row, Integer Col) {
  TRVTableItemInfo& table = RVTableOfUndoRecord(RVData, Record.ItemNo);
  table.Changed();
  // The record was stored without a pointer to its cell; the cell that stands at the position now
  // is filled in here, before the property is put back.
  Record.SubObject = RVTableUndoCellAt(table, Row, Col);
}

void TRVUndoModifyVisibleBorders::Undo(TCustomRVData* RVData) {
  TRVTableItemInfo& table = RVTableOfUndoRecord(RVData, ItemNo);
  // A negative row or column marks a record of the table itself.
  TRVTableCellData* cell = Row < 0 || Col < 0 ? nullptr : RVTableUndoCellAt(table, Row, Col);
  SubObject = cell;
  TRVBooleanRect* borders = cell ? cell->VisibleBorders() : table.VisibleBorders();
  // The opposite record takes the state that is about to be replaced. Undoing it later is the
  // redo, so one method serves both directions.
  if (auto* opposite = static_cast<TRVUndoModifyVisibleBorders*>(
          RVTableAddUndoInfoOfClass(RVData, ClassType(), ItemNo, false, false))) {
    opposite->Row = Row;
    opposite->Col = Col;
    borders->GetValues(opposite->Left, opposite->Top, opposite->Right, opposite->Bottom);
  }
  // Follows the reading of the present sides above; in the other order the opposite would repeat
  // this record's values and the redo would do nothing.
  borders->SetValues(Left, Top, Right, Bottom);
  table.Changed();
}

// Defined here, where TRVGraphicHolder is a complete type, as destroying the held picture holder
// requires.
TRVUndoModifyBackgroundImage::TRVUndoModifyBackgroundImage() = default;
TRVUndoModifyBackgroundImage::~TRVUndoModifyBackgroundImage() = default;

void TRVUndoModifyBackgroundImage::Undo(TCustomRVData* RVData) {
  TRVTableItemInfo& table = RVTableOfUndoRecord(RVData, ItemNo);
  TRVTableCellData* cell = Row < 0 || Col < 0 ? nullptr : RVTableUndoCellAt(table, Row, Col);
  if (auto* opposite = static_cast<TRVUndoModifyBackgroundImage*>(
          RVTableAddUndoInfoOfClass(RVData, ClassType(), ItemNo, false, false))) {
    opposite->Row = Row;
    opposite->Col = Col;
    TRVGraphicCache* cache = RVGetGraphicCache(RVData);
    // Moves the present picture out first. The assignment below would otherwise free it, and the
    // redo would have nothing to show.
    opposite->GraphicHolder =
        cell ? RVTableTakeBackgroundPicture(*cell, cache) : RVTableTakeBackgroundPicture(table, cache);
  }
  // Without an opposite the picture shown now is freed by the assignment.
  if (cell)
    RVTableGiveBackgroundPicture(*cell, GraphicHolder.get());
  else
    RVTableGiveBackgroundPicture(table, GraphicHolder.get());
  // The picture has moved to the owner and the holder was marked as shared, so this frees the
  // holder alone.
  GraphicHolder.reset();
  table.Changed();
}

void TRVUndoRowVAlign::Undo(TCustomRVData* RVData) {
  TRVTableItemInfo& table = RVTableOfUndoRecord(RVData, ItemNo);
  TRVTableRow* row = RVTableUndoRowAt(table, Row);
  if (auto* opposite =
          static_cast<TRVUndoRowVAlign*>(RVTableAddUndoInfoOfClass(RVData, ClassType(), ItemNo, true, false))) {
    // The size flag is on, as in the setter, so the redo works out the heights again.
    opposite->Row = Row;
    opposite->OldVAlign = row->FVAlign;
  }
  row->FVAlign = OldVAlign;
  table.Changed();
}

void TRVUndoRowBooleanProperty::Undo(TCustomRVData* RVData) {
  TRVTableItemInfo& table = RVTableOfUndoRecord(RVData, ItemNo);
  // A reference to the row's own field, chosen by the descendant. The code below reads and writes
  // it without knowing which flag it is.
  bool& flag = Flag(RVTableUndoRowAt(table, Row));
  if (auto* opposite = static_cast<TRVUndoRowBooleanProperty*>(
          RVTableAddUndoInfoOfClass(RVData, ClassType(), ItemNo, false, false))) {
    // ClassType names the descendant, so the opposite record restores the same flag as this one.
    opposite->Row = Row;
    opposite->OldValue = flag;
  }
  flag = OldValue;
  table.Changed();
}

// Returns the field itself and not a copy, since Undo writes the old value through the reference.
bool& TRVUndoRowPageBreakBefore::Flag(TRVTableRow* Row) const { return Row->FPageBreakBefore; }
bool& TRVUndoRowKeepTogether::Flag(TRVTableRow* Row) const { return Row->FKeepTogether; }
