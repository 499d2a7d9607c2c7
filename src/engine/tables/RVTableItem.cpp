// The table item: creation, its life in documents and undo lists, the undo helpers that the grid
// asks, loading notifications and the overrides of the item's operations.
#include <algorithm>

#include "RVEdit.h"
#include "RVERVData.h"
#include "RVFReader.h"
#include "RVGrCache.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "RVTableInplaceEdit.h"
#include "RVTableUndo.h"
#include "RVThumbCache.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVTableItemInfo, TRVFullLineItemInfo, TCustomRVData*)
RV_IMPLEMENT_CLASS_CREATABLE(TRVTableItemFormattingInfo, TObject)
RV_IMPLEMENT_CLASS(TRVTableStoreSubRVData, TRVStoreSubRVData)
RV_IMPLEMENT_CLASS(TRVTableStreamSaveInfo, TObject)
RV_IMPLEMENT_CLASS(TRVTableStoredColWidths, TObject)

const char16_t* const RVTableErrorInvalidIndex = u"Invalid row or column index";
const char16_t* const RVTableErrorMergeParams = u"Parameters for cell merging are not correct";

// ---------------------------------------------------------------------------------------------
// Layout record, stored position, stream state

TRVTableItemFormattingInfo::TRVTableItemFormattingInfo(bool CreateRows) {
  if (CreateRows) Rows = std::make_unique<TRVList>();
}

TRVTableItemFormattingInfo::~TRVTableItemFormattingInfo() = default;

void TRVTableItemFormattingInfo::Assign(const TRVTableItemFormattingInfo& Source) {
  ColWidths.Assign(Source.ColWidths);
  RowHeights.Assign(Source.RowHeights);
  ColStarts.Assign(Source.ColStarts);
  RowStarts.Assign(Source.RowStarts);
  FWidth = Source.FWidth;
  FHeight = Source.FHeight;
}

void TRVTableItemFormattingInfo::Clear() {
  ColWidths.Clear();
  RowHeights.Clear();
  ColStarts.Clear();
  RowStarts.Clear();
}

void TRVTableItemFormattingInfo::QuickClear() {
  ColWidths.SetCount(0);
  RowHeights.SetCount(0);
  ColStarts.SetCount(0);
  RowStarts.SetCount(0);
}

std::unique_ptr<TRVStoreSubRVData> TRVTableStoreSubRVData::Duplicate() const {
  return std::make_unique<TRVTableStoreSubRVData>(Row, Col);
}

Integer TRVTableStoreSubRVData::Compare(const TRVStoreSubRVData* StoreSub) const {
  auto* other = dynamic_cast<const TRVTableStoreSubRVData*>(StoreSub);
  if (!other) throw EInvalidCast(u"Invalid class typecast");
  return Row != other->Row ? Row - other->Row : Col - other->Col;
}

TRVTableStreamSaveInfo::TRVTableStreamSaveInfo(TRVTableItemInfo* Table)
    : RowCount(Table ? Table->RowCount() : 0), ColCount(Table ? Table->ColCount() : 0) {}

// ---------------------------------------------------------------------------------------------
// Creation

TRVTableItemInfo::TRVTableItemInfo(TCustomRVData* RVData) : TRVTableItemInfo(1, 1, RVData) {}

TRVTableItemInfo::TRVTableItemInfo(Integer nRows, Integer nCols, TCustomRVData* AMainRVData)
    : TRVFullLineItemInfo(AMainRVData) {
  InitTable(nRows, nCols, AMainRVData);
  FState.Include(rvtsModified);
  FState.Include(rvtsJustCreated);
}

void TRVTableItemInfo::InitTable(Integer nRows, Integer nCols, TCustomRVData* AMainRVData) {
  // (Virtual operations answer for this class while it is constructed: a descendant with other
  // cells or another layout record resets them in its own constructor.)
  TObject* fmt = GetFormattingInfoClass()->Create(nullptr);
  Fmt.reset(fmt ? static_cast<TRVTableItemFormattingInfo*>(fmt) : new TRVTableItemFormattingInfo(false));
  StyleNo = -60;
  FRows = std::make_unique<TRVTableRows>(nRows, nCols, AMainRVData, this);
  // A new table stands in no document yet: until its document's list changes, asking for its
  // number needs no search (a table being read is asked at every cell).
  if (AMainRVData) FAbsentFromItemsStamp = AMainRVData->Items()->Stamp();
  for (Integer i = 0; i < RVTableColorCount; ++i)
    FColors[i] = GetDefaultColorValue(static_cast<TRVTableColorProperty>(i));
  FOptions = RVTableDefaultOptions;
  FPrintOptions = RVTableDefaultPrintOptions;
  RVLoadTableCursors();
  FTextRowSeparator = u"\r\n";
  FTextColSeparator = u"\r\n";
  FVisibleBorders = std::make_unique<TRVBooleanRect>(true);
}

TRVTableItemInfo::~TRVTableItemInfo() {
  try {
    DropEditorAndLayout();
  } catch (...) {
  }
  // The cells go while the grid still answers for them.
  if (FRows) FRows->Clear();
  FRows.reset();
  Fmt.reset();
  FBackground.reset();
  FVisibleBorders.reset();
  FStoredColWidths.reset();
}

TColor TRVTableItemInfo::GetDefaultColorValue(TRVTableColorProperty ColorType) {
  switch (ColorType) {
    case rvtcColor: return clWindow;
    case rvtcBorderLightColor:
    case rvtcCellBorderLightColor: return clBtnHighlight;
    case rvtcBorderColor:
    case rvtcCellBorderColor:
    case rvtcVRuleColor:
    case rvtcHRuleColor: return clWindowText;
    default: return clNone;
  }
}

// ---------------------------------------------------------------------------------------------
// Grid access and the table in its document

void TRVTableItemInfo::SetCells(Integer Row, Integer Col, TRVTableCellData* Value) {
  TRVTableCellData* cell = GetCells(Row, Col);
  if (!cell) return;
  cell->Assign(Value);
}

bool TRVTableItemInfo::GetCellPosition(TRVTableCellData* Cell, Integer& Row, Integer& Col) const {
  Row = Col = -1;
  if (!Cell) return false;
  const Integer r = Cell->FCachedRow, c = Cell->FCachedCol;
  if (r >= 0 && r < RowCount() && c >= 0 && c < FRows->Get(r)->Count() && FRows->Get(r)->Get(c) == Cell) {
    Row = r;
    Col = c;
    return true;
  }
  // A miss places every cell of the grid: after a table is built or its rows and columns move,
  // asking for each cell in turn would otherwise search the grid once for each.
  for (Integer i = 0; i < RowCount(); ++i) {
    TRVTableRow* row = FRows->Get(i);
    for (Integer j = 0; j < row->Count(); ++j)
      if (TRVTableCellData* cell = row->Get(j)) {
        cell->FCachedRow = i;
        cell->FCachedCol = j;
        if (cell == Cell) {
          Row = i;
          Col = j;
        }
      }
  }
  return Row >= 0;
}

Integer TRVTableItemInfo::GetMyItemNo() {
  TCustomRVData* doc = FRows ? FRows->MainRVData() : nullptr;
  if (!doc) return -1;
  const TRVItemList* items = doc->Items();
  if (CachedItemNo >= 0 && CachedItemNo < doc->ItemCount() && items->At(CachedItemNo) == this)
    return CachedItemNo;
  if (CachedItemNo < 0 && FAbsentFromItemsStamp != 0 && items->Stamp() == FAbsentFromItemsStamp) return -1;
  CachedItemNo = doc->GetItemNo(this);
  FAbsentFromItemsStamp = CachedItemNo < 0 ? items->Stamp() : 0;
  return CachedItemNo;
}

bool TRVTableItemInfo::IsInEditor() const {
  return FRows && dynamic_cast<TRVEditRVData*>(FRows->MainRVData()) != nullptr;
}

bool TRVTableItemInfo::IsInEditorRoot() const {
  TCustomRVData* doc = FRows ? FRows->MainRVData() : nullptr;
  return doc && dynamic_cast<TRVEditRVData*>(doc->GetAbsoluteRootData()) != nullptr;
}

bool TRVTableItemInfo::IsUndoEnabled() const {
  if (!FState.Contains(rvtsInserted) || !FRows || !FRows->MainRVData()) return false;
  auto* root = dynamic_cast<TRVEditRVData*>(FRows->MainRVData()->GetRootData());
  return root && root->UndoList && root->UndoList->Limit() != 0;
}

Integer TRVTableItemInfo::GetUndoItemNo() {
  return FState.Contains(rvtsInserted) && IsInEditor() && IsUndoEnabled() ? GetMyItemNo() : -1;
}

bool TRVTableItemInfo::CanChange() {
  if (!IsInEditor()) return false;
  auto* data = static_cast<TRVEditRVData*>(FRows->MainRVData());
  IRVEditorControl* editor = data->GetEditorControl();
  return !editor || editor->BeforeChange(true);
}

void TRVTableItemInfo::DropEditorAndLayout() {
  DestroyInplace(false);
  if (FRows) DropMouseState();
  if (Fmt) Fmt->Clear();
  ResetShortLayout();
}

void TRVTableItemInfo::DoAfterFillingRows(Integer Row, Integer Count) {
  if (Count <= 0 || Row < 0 || Row >= RowCount()) return;
  Count = std::min(Count, RowCount() - Row);
  TRVIntegerList rows, cols;
  for (Integer r = Row; r < Row + Count; ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < row->Count(); ++c)
      if (row->Get(c)) {
        rows.Add(r);
        cols.Add(c);
      }
  }
  if (rows.Count() == 0) return;
  TRVEditRVData* data = FState.Contains(rvtsInserted) ? dynamic_cast<TRVEditRVData*>(FRows->MainRVData()) : nullptr;
  if (!data) return;
  data->BeginUndoSequence(rvutDelete, true);
  data->SetUndoGroupMode(true);
  try {
    if (auto* info = AddTableUndoInfo<TRVUndoCellsClear>(data, GetMyItemNo(), true, true)) {
      info->RowList.Assign(rows);
      info->ColList.Assign(cols);
      info->CellsList.Clear();
      // Replaying the record empties the cells the application filled.
      info->Flag = true;
    }
  } catch (...) {
    data->SetUndoGroupMode(false);
    data->ChangeEx(true);
    throw;
  }
  data->SetUndoGroupMode(false);
  data->ChangeEx(true);
}

// ---------------------------------------------------------------------------------------------
// The item's operations

bool TRVTableItemInfo::GetBoolValue(TRVItemBoolProperty Prop) const {
  switch (Prop) {
    case rvbpDrawingChangesFont:
    case rvbpAlwaysInText:
    case rvbpHasSubRVData:
    case rvbpNoHTML_P: return true;
    case rvbpDocXInRun: return false;
    case rvbpValid: return !FRVFStreamPending;
    default: return TRVFullLineItemInfo::GetBoolValue(Prop);
  }
}

bool TRVTableItemInfo::GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const {
  return Prop == rvbpPrintToBMP ? false : TRVFullLineItemInfo::GetBoolValueEx(Prop, RVStyle);
}

void TRVTableItemInfo::BeforeLoading(TRVLoadFormat FileFormat) {
  // RTF and RVF readers announce the cells' items through AfterLoading instead.
  if (FileFormat == rvlfRTF || FileFormat == rvlfRVF || FileFormat == rvlfOther) FState.Exclude(rvtsJustCreated);
}

void TRVTableItemInfo::AfterLoading(TRVLoadFormat FileFormat) { AfterLoadingEx(FileFormat, 0, RowCount()); }

void TRVTableItemInfo::AfterLoadingEx(TRVLoadFormat FileFormat, Integer FirstRow, Integer ARowCount) {
  const Integer last = std::min(FirstRow + ARowCount, RowCount());
  for (Integer r = std::max<Integer>(FirstRow, 0); r < last; ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < row->Count(); ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell) continue;
      TCustomRVData* data = cell->GetRVData();
      for (Integer i = 0; i < data->ItemCount(); ++i) {
        TCustomRVItemInfo* item = data->GetItem(i);
        data->DoOnAddSpecialItem(item, i);
        item->AfterLoading(FileFormat);
      }
    }
  }
}

void TRVTableItemInfo::MoveBackgroundsToCache(TCustomRVData* ARVData) {
  TRVGraphicCache* cache = RVGetGraphicCache(ARVData);
  if (FBackground && FBackground->GraphicHolder) FBackground->GraphicHolder->ChangeCache(cache);
  for (Integer r = 0; r < RowCount(); ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < row->Count(); ++c)
      if (TRVTableCellData* cell = row->Get(c); cell && cell->Background() && cell->Background()->GraphicHolder)
        cell->Background()->GraphicHolder->ChangeCache(cache);
  }
}

void TRVTableItemInfo::Inserting(TCustomRVData* ARVData, TRVUnicodeString& AText, bool Safe) {
  FRows->FMainRVData = ARVData;
  if (ARVData)
    FState.Include(rvtsInserted);
  else
    FState.Exclude(rvtsInserted);
  if (ARVData && dynamic_cast<TRVEditRVData*>(ARVData->GetRootData()))
    FState.Include(rvtsEditMode);
  else
    FState.Exclude(rvtsEditMode);
  for (Integer r = 0; r < RowCount(); ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < row->Count(); ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell) continue;
      cell->FList = row;
      if (cell->ItemCount() == 0) cell->AddNL(u"", 0, 0);
      cell->Inserting(cell, Safe);
    }
  }
  if (ARVData) MoveBackgroundsToCache(ARVData);
  TRVFullLineItemInfo::Inserting(ARVData, AText, Safe);
}

void TRVTableItemInfo::Inserted(TCustomRVData* ARVData, Integer ItemNo) {
  TRVFullLineItemInfo::Inserted(ARVData, ItemNo);
  if (!FState.Contains(rvtsJustCreated)) return;
  // The cells' items are announced once the chain of documents reaches a root; a table inside a
  // cell of a table that is not in a document yet, at any depth (a document built from the
  // outside in), waits for its outer table's announcement, which reaches it through the tables
  // around it: announced early, the items would find no list and never be listed.
  if (!ARVData) return;
  if (!ARVData->GetFlags().Contains(rvflRoot)) {
    Integer parentItemNo = -1;
    std::unique_ptr<TRVStoreSubRVData> location;
    ARVData->GetParentInfo(parentItemNo, location);
    if (parentItemNo < 0) return;
    // Its cells lie a level below the document it went into, which lies a level below each cell
    // that holds it: cells past the walks' bound are never announced.
    auto* cell = dynamic_cast<TRVTableCellData*>(ARVData);
    for (int levels = 1; cell; ++levels) {
      if (levels >= RVMaxWalkedNesting) return;
      TRVTableItemInfo* table = cell->GetTable();
      if (!table || table->GetMyItemNo() < 0) return;
      cell = dynamic_cast<TRVTableCellData*>(table->Rows()->MainRVData());
    }
  }
  try {
    for (Integer r = 0; r < RowCount(); ++r) {
      TRVTableRow* row = FRows->Get(r);
      for (Integer c = 0; c < row->Count(); ++c) {
        TRVTableCellData* cell = row->Get(c);
        if (!cell) continue;
        for (Integer i = 0; i < cell->ItemCount(); ++i) {
          TCustomRVItemInfo* item = cell->GetItem(i);
          cell->DoOnAddSpecialItem(item, i);
          item->Inserted(cell, i);
        }
      }
    }
  } catch (...) {
    FState.Exclude(rvtsJustCreated);
    throw;
  }
  FState.Exclude(rvtsJustCreated);
}

void TRVTableItemInfo::MovingToUndoList(Integer ItemNo, TCustomRVData* ARVData, TRVUndoInfo* AContainerUndoItem) {
  DestroyInplace(false);
  DropMouseState();
  if (FBackground && FBackground->HasThumbnail()) {
    if (TRVThumbnailCache* cache = RVGetThumbnailCache(FRows->MainRVData())) cache->RemoveThumbnail(this);
    FBackground->FreeThumbnail();
  }
  FRows->DetachCells(0, 0, RowCount(), ColCount(), AContainerUndoItem);
  FRows->FMainRVData = nullptr;
  TRVFullLineItemInfo::MovingToUndoList(ItemNo, ARVData, AContainerUndoItem);
}

void TRVTableItemInfo::MovingFromUndoList(Integer ItemNo, TCustomRVData* ARVData) {
  FState.Include(rvtsJustCreated);
  FRows->FMainRVData = ARVData;
  FRows->AttachCells(0, 0, RowCount(), ColCount(), false);
  TRVFullLineItemInfo::MovingFromUndoList(ItemNo, ARVData);
}

void TRVTableItemInfo::Hiding(TCustomRVData* ARVData) {
  TRVFullLineItemInfo::Hiding(ARVData);
  for (Integer r = 0; r < RowCount(); ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < row->Count(); ++c)
      if (TRVTableCellData* cell = row->Get(c)) cell->Hiding();
  }
  DropEditorAndLayout();
}

void TRVTableItemInfo::ResetSubCoords() {
  auto* main = dynamic_cast<TCustomRVFormattedData*>(FRows->MainRVData());
  if (!main) return;
  Integer itemNo = GetMyItemNo();
  if (itemNo >= 0) main->GetItemClientCoords(itemNo, MyClientLeft, MyClientTop);
}

Integer TRVTableItemInfo::GetSoftPageBreakDY(Integer Data) {
  if (Data >= 0 && Data < Fmt->RowStarts.Count()) return Fmt->RowStarts.Get(Data);
  return Fmt->FHeight;
}

void TRVTableItemInfo::AdjustInserted(Integer X, Integer Y, bool adjusty, TCustomRVData* ARVData) {
  // An open cell editor follows its cell wherever the table now stands, at the cell's size less
  // what the cell's alignment moves its content down by; it is laid out again when the table's
  // paddings or the cell's alignment changed since it was (SetInplaceBounds).
  auto* editor = dynamic_cast<TRVTableInplaceEdit*>(FInplaceEditor);
  TRVTableCellData* cell = editor && !editor->Closed() ? editor->FCell : nullptr;
  // After a short layout, only the cells it listed moved or changed, while the children of the
  // other cells are where the last placement put them, or moved as far as the table did:
  // scrolling moves the children of the document's control, the cell editor among them, and
  // where the editor moved shows whether they did. Otherwise every cell places what it holds.
  TRVTableShortLayout& s = FShortLayout;
  const bool listed = cell && s.PlacesListedCellsOnly(editor, editor->Left(), editor->Top(), X, Y);
  if (cell && cell->GetTable() == this) {
    const Integer extra = cell->GetExtraVOffs();
    SetInplaceBounds(X + cell->Left(), Y + cell->Top() + extra, cell->Width(), cell->Height() - extra);
  }
  MyClientLeft = X;
  MyClientTop = Y;
  if (listed) {
    for (const auto& [r, c] : s.CellsToPlace)
      if (r < RowCount() && c < ColCount())
        if (TRVTableCellData* cell = FRows->Get(r)->Get(c)) cell->AdjustChildrenCoords();
  } else {
    for (Integer r = 0; r < RowCount(); ++r) {
      TRVTableRow* row = FRows->Get(r);
      for (Integer c = 0; c < row->Count(); ++c)
        if (TRVTableCellData* cell = row->Get(c)) cell->AdjustChildrenCoords();
    }
  }
  s.Placed(editor, editor ? editor->Left() : 0, editor ? editor->Top() : 0, X, Y);
}

bool TRVTableItemInfo::OwnsInplaceEditor(TControl* AEditor) const {
  return AEditor && AEditor == static_cast<TControl*>(FInplaceEditor);
}

bool TRVTableItemInfo::GetExtraStrProperty(TRVExtraItemStrProperty Prop, TRVUnicodeString& Value) const {
  if (Prop == rvespImageFileName) {
    Value = FBackgroundImageFileName;
    return true;
  }
  return TRVFullLineItemInfo::GetExtraStrProperty(Prop, Value);
}

bool TRVTableItemInfo::SetExtraStrProperty(TRVExtraItemStrProperty Prop, const TRVUnicodeString& Value) {
  if (Prop == rvespImageFileName) {
    FBackgroundImageFileName = Value;
    return true;
  }
  return TRVFullLineItemInfo::SetExtraStrProperty(Prop, Value);
}
