// A table cell: its properties, its place in the grid and in undo records, the document
// questions it answers for the table, its geometry and the chosen sub-document inside it.
#include <algorithm>

#include "ComponentStream.h"
#include "RVControlItem.h"
#include "RVEdit.h"
#include "RVFMisc.h"
#include "RVGrCache.h"
#include "RVGrHandler.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "RVTableLayout.h"
#include "RVTableStream.h"
#include "RVTableStreamPictures.h"
#include "RVThumbCache.h"
#include "RVUni.h"
#include "RVUndoInfo.h"
#include "VazeVeda.h"

// Lets a table cell act as a document of its own inside the table. Questions it can't answer
// itself go up through GetRow and GetTable to the document that holds the table, or, while an undo
// record holds the cell, through ContainerUndoItem to the owner of the undo list. While the cell
// editor is open on the cell, GetRVData leads to the editor's document, so code that reads the
// content must start there and not at the cell's own items. Hint, tag, opacity, background and the
// chosen sub-document live in FExtras, which may be absent and then stands for the defaults.
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVTableCellData, TRVItemFormattedData, TRVTableRow*)

RV_PUBLISHED(TRVTableCellData,
             Prop("Color", &TRVTableCellData::Color, &TRVTableCellData::SetColor)
                 .Default(clNone)
                 .Idents(&ColorToIdent, &IdentToColor),
             Prop("Opacity", &TRVTableCellData::Opacity, &TRVTableCellData::SetOpacity).Default(100000),
             Prop("BorderColor", &TRVTableCellData::BorderColor, &TRVTableCellData::SetBorderColor)
                 .Default(clNone)
                 .Idents(&ColorToIdent, &IdentToColor),
             Prop("BorderLightColor", &TRVTableCellData::BorderLightColor, &TRVTableCellData::SetBorderLightColor)
                 .Default(clNone)
                 .Idents(&ColorToIdent, &IdentToColor),
             Prop("BestWidth", &TRVTableCellData::BestWidth, &TRVTableCellData::SetBestWidth).Default(0),
             Prop("BestHeight", &TRVTableCellData::BestHeight, &TRVTableCellData::SetBestHeight).Default(0),
             Prop("VisibleBorders", &TRVTableCellData::VisibleBorders, &TRVTableCellData::SetVisibleBorders)
                 .Stored(&TRVTableCellData::IsVisibleBordersStored),
             Prop("VAlign", &TRVTableCellData::VAlign, &TRVTableCellData::SetVAlign).Default(rvcVDefault),
             Prop("BackgroundImage", &TRVTableCellData::BackgroundImage, &TRVTableCellData::SetBackgroundImage)
                 .Stored(false),
             Prop("BackgroundStyle", &TRVTableCellData::BackgroundStyle, &TRVTableCellData::SetBackgroundStyle)
                 .Default(rvbsColor),
             Prop("BackgroundImageFileName", &TRVTableCellData::BackgroundImageFileName,
                  &TRVTableCellData::SetBackgroundImageFileName),
             Prop("Hint", &TRVTableCellData::Hint, &TRVTableCellData::SetHint),
             Prop("Rotation", &TRVTableCellData::Rotation, &TRVTableCellData::SetRotation).Default(rvrotNone),
             Prop("Tag", &TRVTableCellData::Tag, &TRVTableCellData::SetTag).Stored(&TRVTableCellData::IsTagStored),
             Prop("Options", &TRVTableCellData::CellOptions, &TRVTableCellData::SetCellOptions)
                 .Default(TRVTableCellOptions{}))

// ---------------------------------------------------------------------------------------------
// Life

TRVTableCellData::TRVTableCellData(TRVTableRow* ARow) : TRVTableCellData(ARow, true) {}

// Without the empty item the cell starts with no items at all, a state that HasData and
// MeasureMinWidth allow for. Otherwise it gets one empty text item of style 0 and paragraph style
// 0, which HasData still counts as no data.
TRVTableCellData::TRVTableCellData(TRVTableRow* ARow, bool WithEmptyItem)
    : TRVItemFormattedData(ARow) {
  TRVTableCellData::ResetProperties();
  if (WithEmptyItem) AddNL(u"", 0, 0);
}

TRVTableCellData::~TRVTableCellData() {
  // The items leave the lists of the document above while this cell still answers for them
  // (the table may already have left that document).
  FDestroying = true;
  // An exception must not leave a destructor, so whatever the clean-up throws ends here. The
  // thumbnail goes first, while the table and its document can still be reached to find the cache
  // that lists it.
  try {
    DropBackgroundThumbnail();
    if (TRVTableItemInfo* table = GetTable())
      if (table->FLastCellMovedAbove == this) table->FLastCellMovedAbove = nullptr;
    Clear();
  } catch (...) {
  }
  // Released after Clear, because GetRow asks ContainerUndoItem, which is kept in the extras,
  // while the items are being removed.
  FExtras.reset();
}

// Puts the properties back to the defaults without touching the items, the bounds or the link to
// the row. State is emptied too, so flags set in it before the call are lost.
void TRVTableCellData::ResetProperties() {
  FVisibleBorders.SetAll(true);
  FColor = clNone;
  FVAlign = rvcVDefault;
  State = TRVStates();
  FBestWidth = 0;
  FBestHeight = 0;
  // The chosen sub-document and the undo record holding the cell are no properties: they stay.
  if (FExtras) {
    TExtras defaults;
    defaults.ChosenRVData = FExtras->ChosenRVData;
    defaults.ChosenItem = FExtras->ChosenItem;
    defaults.ContainerUndoItem = FExtras->ContainerUndoItem;
    *FExtras = std::move(defaults);
    // With nothing left to keep, the extras go entirely and the getters answer with their defaults
    // again.
    if (!FExtras->ChosenRVData && !FExtras->ChosenItem && !FExtras->ContainerUndoItem) FExtras.reset();
  }
}

namespace {
// The getters return references, so the text they give when there are no extras has to outlive the
// call.
const TRVUnicodeString RVTableCellNoText;
}

const TRVUnicodeString& TRVTableCellData::BackgroundImageFileName() const {
  return FExtras ? FExtras->BackgroundImageFileName : RVTableCellNoText;
}

const TRVUnicodeString& TRVTableCellData::Hint() const { return FExtras ? FExtras->Hint : RVTableCellNoText; }

const TRVTag& TRVTableCellData::Tag() const { return FExtras ? FExtras->Tag : RVTableCellNoText; }

// Copies how the cell looks and behaves, not its content or position. FColor is written directly,
// while the other properties mostly go through their setters, which decide whether extras are
// needed.
void TRVTableCellData::AssignAttributesFrom(TRVTableCellData* Cell, bool IncludeSize, Integer DivColSpan,
                                            Integer DivRowSpan) {
  FColor = Cell->FColor;
  SetBorderColor(Cell->BorderColor());
  SetBorderLightColor(Cell->BorderLightColor());
  // The test keeps a cell with default opacity from creating extras for it, yet still overwrites
  // an older value where extras exist.
  if (FExtras || Cell->Opacity() != 100000) Extras().Opacity = Cell->Opacity();
  FVisibleBorders.Assign(&Cell->FVisibleBorders);
  FVAlign = Cell->FVAlign;
  // The picture is copied only into a cell of a table, whose document keeps the picture cache.
  if (GetTable()) {
    AssignBackgroundImage(Cell->BackgroundImage(), true);
    SetBackgroundStyle(Cell->BackgroundStyle());
  }
  SetBackgroundImageFileName(Cell->BackgroundImageFileName());
  SetRotation(Cell->Rotation());
  SetCellOptions(Cell->CellOptions());
  SetHint(Cell->Hint());
  SetTag(Cell->Tag());
  // The divisors share out the size of a cell that is being split; 0 copies it whole. A best width
  // of 100 over 3 columns gives 33 to each.
  if (IncludeSize) {
    // Truncated towards zero, percentages alike (-50 over 3 columns is -16).
    FBestWidth = DivColSpan != 0 ? Cell->FBestWidth / DivColSpan : Cell->FBestWidth;
    FBestHeight = DivRowSpan != 0 ? Cell->FBestHeight / DivRowSpan : Cell->FBestHeight;
  }
}

void TRVTableCellData::AssignBoundsFrom(TRVTableCellData* Cell) {
  // The top comes as the cell's FTop: no pending shift of rows may apply to it differently here.
  for (TRVTableCellData* c : {this, Cell})
    if (TRVTableItemInfo* table = c->GetTable()) table->ApplyTopShift();
  FLeft = Cell->FLeft;
  FTop = Cell->FTop;
  FWidth = Cell->FWidth;
  FHeight = Cell->FHeight;
}

// ---------------------------------------------------------------------------------------------
// The cell in its table

TRVTableRow* TRVTableCellData::GetRow() const {
  // FList points to the row only while no undo record holds the cell, hence the test before the
  // cast.
  return ContainerUndoItem() ? nullptr : static_cast<TRVTableRow*>(FList);
}

// Null when a link of the chain is missing: the cell is in an undo record, has no row, or its row
// belongs to no grid. Most methods below take that as the sign to fall back to the cell's own
// values.
TRVTableItemInfo* TRVTableCellData::GetTable() const {
  TRVTableRow* row = GetRow();
  return row && row->FRows ? row->FRows->FTable : nullptr;
}

TCustomRVData* TRVTableCellData::UndoOwnerRVData() const {
  TRVUndoInfo* holder = ContainerUndoItem();
  return holder ? holder->GetUndoListOwnerRVData() : nullptr;
}

// The document above, but only when the table really stands in it as an item. GetSeqList,
// GetMarkers and GetPrintFieldList depend on this, so that a table still being built or already
// taken out does not reach or create the lists of a document it is not part of.
TCustomRVData* TRVTableCellData::MainRVDataWithTable() const {
  TRVTableItemInfo* table = GetTable();
  if (!table || !table->Rows()->MainRVData()) return nullptr;
  // A cell being destroyed empties itself out of the lists above even when its table has
  // already left its document (a table that never stood in one listed nothing there).
  if (FDestroying) return table->State().Contains(rvtsInserted) ? table->Rows()->MainRVData() : nullptr;
  if (table->GetMyItemNo() < 0) return nullptr;
  return table->Rows()->MainRVData();
}

bool TRVTableCellData::HasData(bool CheckStyles) const {
  // While the cell editor is open the cell's items live in its document.
  TCustomRVData* data = const_cast<TRVTableCellData*>(this)->GetRVData();
  const Integer n = data->ItemCount();
  if (n == 0) return false;
  if (n > 1) return true;
  TCustomRVItemInfo* item = data->GetItem(0);
  if (item->Checkpoint()) return true;
  // A negative StyleNo marks something other than text, such as a picture or a nested table, and
  // that is data even without text.
  if (item->StyleNo < 0 || !item->ItemText.empty()) return true;
  if (CheckStyles) return item->StyleNo != 0 || item->ParaNo != 0;
  return false;
}

// Looks for one protected item: text is judged by its style, anything else by its own
// DeleteProtect flag. Without a style object protection can't be looked up and the answer is yes.
bool TRVTableCellData::CanDeleteContent() {
  TRVStyle* style = GetRVStyle();
  if (!style) return true;
  TCustomRVData* data = GetRVData();
  for (Integer i = 0; i < data->ItemCount(); ++i) {
    TCustomRVItemInfo* item = data->GetItem(i);
    if (item->StyleNo >= 0) {
      Integer styleNo = data->GetActualStyle(item);
      if (style->TextStyles()->GetItem(styleNo)->Protection().Contains(rvprDeleteProtect)) return false;
    } else if (auto* nonText = dynamic_cast<TRVNonTextItemInfo*>(item); nonText && nonText->DeleteProtect) {
      return false;
    }
  }
  return true;
}

// The table has a single cell editor, so it belongs to this cell only if the chosen row and column
// lead back to it. They are checked against the present size of the grid before they are used as
// indexes.
TControl* TRVTableCellData::GetEditor() {
  TRVTableItemInfo* table = GetTable();
  if (!table || !table->FInplaceEditor || table->ChosenCellRow < 0 || table->ChosenCellCol < 0) return nullptr;
  if (table->ChosenCellRow >= table->RowCount() || table->ChosenCellCol >= table->ColCount()) return nullptr;
  return table->GetCells(table->ChosenCellRow, table->ChosenCellCol) == this ? table->FInplaceEditor : nullptr;
}

// Leads to the document that holds the items now. Where the editor is missing or is another kind
// of control the cast gives null and the cell answers for itself.
TCustomRVData* TRVTableCellData::GetRVData() {
  if (auto* editor = dynamic_cast<TCustomVazeVeda*>(GetEditor())) return editor->RVData;
  return this;
}

TCustomRVData* TRVTableCellData::Edit() {
  // What is done to a cell in an editor is done through its cell editor (its undo steps become
  // the outer editor's): the editor is opened on the cell, on the cells that hold its table
  // first. Where no editor opens (a viewer, a table in the undo list, a cell the application
  // keeps closed) the cell itself answers.
  if (!GetEditor() && !IsDetached())
    if (TRVTableItemInfo* table = GetTable()) {
      Integer row = -1, col = -1;
      if (table->GetCellPosition(this, row, col)) table->EditCell(row, col);
    }
  // Asked again and not taken for granted, since EditCell may have opened nothing.
  return GetRVData();
}

// Cuts the cell off from its table in an order that matters. Thumbnail, spelling and table are
// dealt with while GetTable and the root can still be found; once ContainerUndoItem is set or
// FList is cleared, GetRow returns null.
void TRVTableCellData::MovingToUndoList(TRVUndoInfo* AContainerUndoItem) {
  DropBackgroundThumbnail();
  if (TRVBackground* background = Background()) background->FreeThumbnail();
  TCustomRVData* root = GetAbsoluteRootData();
  if (auto* viewer = dynamic_cast<TCustomVazeVeda*>(root ? root->GetParentControl() : nullptr))
    viewer->RemoveRVDataFromLiveSpelling(this);
  TRVTableItemInfo* table = GetTable();
  if (table && table->FLastCellMovedAbove == this) table->FLastCellMovedAbove = nullptr;
  for (Integer i = 0; i < ItemCount(); ++i) FItems->At(i)->MovingToUndoList(i, this, AContainerUndoItem);
  if (FExtras || AContainerUndoItem) {
    Extras().ContainerUndoItem = AContainerUndoItem;
    // Notes which pass without caching the table had reached. If the count is 7 now and 9 on
    // return, MovingFromUndoList drops the remembered layout; if it is still 7, the layout is
    // kept.
    FExtras->NoCachingPassAway = table ? table->FCellsNoCachingPass : 0;
  }
  FList = nullptr;
}

void TRVTableCellData::MovingFromUndoList() {
  // Has to come before GetTable, which finds no table while an undo record is set. FList is not
  // restored here, so the cell must already be back in its row for the table to be found.
  if (FExtras) FExtras->ContainerUndoItem = nullptr;
  // Its table drops every cell's remembered layout when it follows a pass without caching; one
  // that came while this cell was away is followed now (a cell not yet in its slot measures
  // anew).
  TRVTableItemInfo* table = GetTable();
  if (!FExtras || !table || FExtras->NoCachingPassAway != table->FCellsNoCachingPass) DropLayoutCache();
  for (Integer i = 0; i < ItemCount(); ++i) FItems->At(i)->MovingFromUndoList(i, this);
}

// ---------------------------------------------------------------------------------------------
// Background picture and colours

TGraphic* TRVTableCellData::BackgroundImage() const {
  TRVBackground* background = Background();
  return background ? background->Bitmap() : nullptr;
}

TRVGraphicHolder* TRVTableCellData::BackgroundImageGraphicHolder() const {
  TRVBackground* background = Background();
  return background ? background->GraphicHolder.get() : nullptr;
}

bool TRVTableCellData::HasBackgroundImage() const {
  TRVGraphicHolder* holder = BackgroundImageGraphicHolder();
  return holder && !holder->IsEmpty();
}

TRVItemBackgroundStyle TRVTableCellData::BackgroundStyle() const {
  TRVBackground* background = Background();
  return background ? background->ItemBackStyle() : rvbsColor;
}

// The cache is found through a document: the undo list's owner for a detached cell, otherwise the
// one that holds the table. The cell leaves the cache before the thumbnail is freed, so the cache
// doesn't go on listing a cell without one.
void TRVTableCellData::DropBackgroundThumbnail() {
  TRVBackground* background = Background();
  if (!background || !background->HasThumbnail()) return;
  TCustomRVData* doc = IsDetached() ? UndoOwnerRVData() : GetTable() ? GetTable()->Rows()->MainRVData() : nullptr;
  if (TRVThumbnailCache* cache = RVGetThumbnailCache(doc)) cache->RemoveThumbnail(this);
  background->FreeThumbnail();
}

void TRVTableCellData::FreeEmptyBackground() {
  if (FExtras && FExtras->Background && FExtras->Background->Empty()) FExtras->Background.reset();
}

void TRVTableCellData::AfterBackgroundChange() {
  if (TControl* editor = GetEditor()) editor->Invalidate();
  if (TRVTableItemInfo* table = GetTable())
    if (auto* main = dynamic_cast<TCustomRVFormattedData*>(table->Rows()->MainRVData())) main->ResetAniBackground();
}

void TRVTableCellData::AssignBackgroundImage(TGraphic* Graphic, bool Copy) {
  // Also ends the call when there is no picture and none is given.
  if (Graphic == BackgroundImage()) return;
  TRVTableItemInfo* table = GetTable();
  TCustomRVData* main = table ? table->Rows()->MainRVData() : nullptr;
  // A background object is created only for a picture that has something in it; clearing a cell
  // that has no background creates nothing.
  if (!Background() && Graphic && !Graphic->GetEmpty())
    Extras().Background = std::make_unique<TRVBackground>(false, RVGetGraphicCache(main));
  if (TRVBackground* background = Background()) {
    // The thumbnail was made from the old picture, so it goes before the new one is assigned.
    DropBackgroundThumbnail();
    background->AssignImage(Graphic, main, Copy, this);
  }
  FreeEmptyBackground();
  AfterBackgroundChange();
}

void TRVTableCellData::SetBackgroundStyle(TRVItemBackgroundStyle Value) {
  if (Value == BackgroundStyle()) return;
  // The style can be set before there is a picture, so the object that holds it may have to be
  // created here. Going back to rvbsColor without a picture lets FreeEmptyBackground remove it
  // again.
  if (!Background() && Value != rvbsColor) {
    TRVTableItemInfo* table = GetTable();
    Extras().Background =
        std::make_unique<TRVBackground>(false, RVGetGraphicCache(table ? table->Rows()->MainRVData() : nullptr));
  }
  if (TRVBackground* background = Background()) {
    DropBackgroundThumbnail();
    background->SetItemBackStyle(Value);
  }
  FreeEmptyBackground();
  AfterBackgroundChange();
}

void TRVTableCellData::SaveBackgroundImageToStream(TStream& Stream) {
  if (TRVGraphicHolder* holder = BackgroundImageGraphicHolder()) holder->SaveToStream(Stream, false);
}

void TRVTableCellData::SaveBackgroundImageToFile(const UnicodeString& FileName) {
  if (TRVGraphicHolder* holder = BackgroundImageGraphicHolder()) holder->SaveToFile(FileName);
}

// GetEditor returns an editor only if the chosen cell is this one, so the chosen row and column
// can be used to ask for its colour. The background of the main document is reset even when no
// editor is open.
void TRVTableCellData::UpdateEditorColors() {
  TRVTableItemInfo* table = GetTable();
  auto* editor = dynamic_cast<TCustomVazeVeda*>(GetEditor());
  if (table && editor) {
    editor->SetColor(table->GetCellColor(table->ChosenCellRow, table->ChosenCellCol, true, true));
    editor->Invalidate();
  }
  if (table)
    if (auto* main = dynamic_cast<TCustomRVFormattedData*>(table->Rows()->MainRVData())) main->ResetAniBackground();
}

void TRVTableCellData::SetColor(TColor Value) {
  FColor = Value;
  UpdateEditorColors();
}

void TRVTableCellData::SetOpacity(TRVOpacity Value) {
  if (FExtras || Value != 100000) Extras().Opacity = Value;
  UpdateEditorColors();
}

// The colour is settled in this order: the cell's own colour if there is no table, then the
// table's override colour if one is set, then whatever the table works out for the cell's place.
// The flags set GetCellColor, which leaves out the table's colour and the background behind it,
// apart from GetColor, which lets both in.
TColor TRVTableCellData::ColorInTable(bool UseTableColor, bool UseParentBackground) {
  TRVTableItemInfo* table = GetTable();
  if (!table) return FColor;
  TColor over = table->GetColor(rvtcCellOverrideColor);
  if (over != clNone) return over;
  Integer row, col;
  if (!table->GetCellPosition(this, row, col)) return FColor;
  return table->GetCellColor(row, col, UseTableColor, UseParentBackground);
}

TColor TRVTableCellData::GetCellColor() { return ColorInTable(false, false); }

TColor TRVTableCellData::GetColor() { return ColorInTable(true, true); }

// ---------------------------------------------------------------------------------------------
// Document questions

void TRVTableCellData::GetParentInfo(Integer& ParentItemNo, std::unique_ptr<TRVStoreSubRVData>& Location) {
  ParentItemNo = -1;
  Location.reset();
  TRVTableItemInfo* table = GetTable();
  if (!table) return;
  ParentItemNo = table->GetMyItemNo();
  Integer row, col;
  table->GetCellPosition(this, row, col);
  Location = std::make_unique<TRVTableStoreSubRVData>(row, col);
}

// The cell's own hint is handed up as the one to fall back on, and is used here too if the
// document above returns nothing.
TRVUnicodeString TRVTableCellData::GetItemHint(TCustomRVData* RVData, Integer ItemNo,
                                               const TRVUnicodeString& UpperRVDataHint) {
  TRVUnicodeString hint;
  if (TCustomRVData* parent = GetAbsoluteParentData()) hint = parent->GetItemHint(RVData, ItemNo, Hint());
  return hint.empty() ? Hint() : hint;
}

// Asked many times for every cell laid out: kept to a few loads (GetRow's answer, read directly).
inline TRVTablePassMemo* TRVTableCellData::PassMemo() {
  if (GRVTableFormatPass == 0 || ContainerUndoItem() || !FList) return nullptr;
  TRVTableRows* rows = static_cast<TRVTableRow*>(FList)->FRows;
  return rows ? &rows->FPassMemo : nullptr;
}

TRVStyle* TRVTableCellData::GetRVStyle() {
  // Asked at every step of laying out the content: remembered for the grid while the table is
  // laid out (every cell in it has the same document above).
  TRVTablePassMemo* memo = PassMemo();
  // A stored answer is good while its stamp equals the current pass. A new pass needs no clearing:
  // with StylePass 12 and GRVTableFormatPass 13 the style is simply looked up again.
  if (memo && memo->StylePass == GRVTableFormatPass) return memo->Style;
  TRVStyle* style = TRVItemFormattedData::GetRVStyle();
  if (memo) {
    memo->StylePass = GRVTableFormatPass;
    memo->Style = style;
  }
  return style;
}

TCustomRVData* TRVTableCellData::GetAbsoluteRootData() {
  TRVTablePassMemo* memo = PassMemo();
  if (memo && memo->RootPass == GRVTableFormatPass) return memo->AbsRoot;
  TCustomRVData* root = TRVItemFormattedData::GetAbsoluteRootData();
  // A cell with nothing above is its own root: that answer is the cell's alone.
  if (memo && root != this) {
    memo->RootPass = GRVTableFormatPass;
    memo->AbsRoot = root;
    // Stored under the same stamp as the root, which is what lets GetRootProperties trust RootPass
    // for both.
    memo->RootProps = TRVItemFormattedData::GetRootProperties();
  }
  return root;
}

TRVDataRootProperties* TRVTableCellData::GetRootProperties() {
  if (TRVTablePassMemo* memo = PassMemo()) {
    // Called for what it leaves in the memo, not for its result.
    if (memo->RootPass != GRVTableFormatPass) GetAbsoluteRootData();
    // Still not remembered: the cell is its own root.
    if (memo->RootPass == GRVTableFormatPass) return memo->RootProps;
  }
  return TRVItemFormattedData::GetRootProperties();
}

TRVOptions TRVTableCellData::GetOptions() {
  TRVTablePassMemo* memo = PassMemo();
  if (memo && memo->OptionsPass == GRVTableFormatPass) return memo->Options;
  TRVOptions options;
  // A detached cell takes the options of the undo list's owner, or none if it has no owner.
  // PassMemo gives null for a cell in an undo record, so these are not remembered for the grid.
  if (IsDetached()) {
    if (TCustomRVData* owner = UndoOwnerRVData()) options = owner->GetOptions();
  } else {
    options = TRVItemFormattedData::GetOptions();
  }
  // Taken out before the answer is stored, so that remembered and fresh answers agree.
  options.Exclude(rvoClientTextWidth);
  if (memo) {
    memo->OptionsPass = GRVTableFormatPass;
    memo->Options = options;
  }
  return options;
}

TRVSeqList* TRVTableCellData::GetSeqList(bool AllowCreate) {
  return MainRVDataWithTable() ? TRVItemFormattedData::GetSeqList(AllowCreate) : nullptr;
}

TRVMarkerList* TRVTableCellData::GetMarkers(bool AllowCreate) {
  return MainRVDataWithTable() ? TRVItemFormattedData::GetMarkers(AllowCreate) : nullptr;
}

TList* TRVTableCellData::GetPrintFieldList(bool AllowCreate) {
  return MainRVDataWithTable() ? TRVItemFormattedData::GetPrintFieldList(AllowCreate) : nullptr;
}

// In an undo record the owner of the undo list hears of the action instead of the documents above;
// with no owner it is dropped.
void TRVTableCellData::ItemAction(TRVItemAction Action, TCustomRVItemInfo* Item, TCustomRVData* RVData,
                                  TRVUnicodeString& Text) {
  if (IsDetached()) {
    if (TCustomRVData* owner = UndoOwnerRVData()) owner->ItemAction(Action, Item, RVData, Text);
    return;
  }
  TRVItemFormattedData::ItemAction(Action, Item, RVData, Text);
}

void TRVTableCellData::ControlAction(TCustomRVData* RVData, TRVControlAction AControlAction, Integer ItemNo,
                                     TCustomRVItemInfo* Item) {
  // Text (a style number of 0 or more) is never a control.
  if (auto* control = Item && Item->StyleNo < 0 ? dynamic_cast<TRVControlItemInfo*>(Item) : nullptr)
    ControlAction2(RVData, AControlAction, ItemNo, control->Control);
}

// An attached cell reports straight to the root above its table's document and skips the levels
// between. Nothing is reported when there is no such root.
void TRVTableCellData::ControlAction2(TCustomRVData* RVData, TRVControlAction AControlAction, Integer ItemNo,
                                      TControl* Control) {
  if (IsDetached()) {
    TCustomRVData* owner = UndoOwnerRVData();
    if (!owner) return;
    // The owner must be able to tell a control destroyed with its undo record from one removed
    // from the document. The item number becomes -1, because the item has no place in the document
    // any more.
    if (AControlAction == rvcaDestroy) AControlAction = rvcaDestroyInUndoList;
    owner->ControlAction2(RVData, AControlAction, -1, Control);
    return;
  }
  TRVTableItemInfo* table = GetTable();
  TCustomRVData* main = table ? table->Rows()->MainRVData() : nullptr;
  if (TCustomRVData* root = main ? main->GetAbsoluteRootData() : nullptr)
    root->ControlAction2(RVData, AControlAction, ItemNo, Control);
}

void TRVTableCellData::AdjustFocus(Integer NewFocusedItemNo, TCustomRVData* TopLevelRVData, Integer TopLevelItemNo) {
  TRVItemFormattedData::AdjustFocus(NewFocusedItemNo, TopLevelRVData, TopLevelItemNo);
  if (TRVTableItemInfo* table = GetTable()) {
    Integer row, col;
    if (table->GetCellPosition(this, row, col)) table->AdjustFocusToCell(row, col, TopLevelRVData, TopLevelItemNo);
  }
}

// Best sizes are stored in style units, so they have to change together with the items. Without a
// style object they stay as they are.
void TRVTableCellData::ConvertToDifferentUnits(TRVStyleUnits OldUnits, TRVStyleUnits NewUnits, bool ConvertItems) {
  // The items are converted where they live: in the cell editor's document while it is open.
  if (TCustomRVData* shown = GetRVData(); shown != this)
    shown->ConvertToDifferentUnits(OldUnits, NewUnits, ConvertItems);
  else
    TRVItemFormattedData::ConvertToDifferentUnits(OldUnits, NewUnits, ConvertItems);
  TRVStyle* style = GetRVStyle();
  if (!style) return;
  FBestHeight = style->GetAsDifferentUnitsEx(FBestHeight, OldUnits, NewUnits);
  // A percentage stays a percentage.
  if (FBestWidth > 0) FBestWidth = style->GetAsDifferentUnitsEx(FBestWidth, OldUnits, NewUnits);
}

bool TRVTableCellData::KeepTogether() {
  TRVTableRow* row = GetRow();
  return row && row->FKeepTogether;
}

TRVDocRotation TRVTableCellData::GetRotation() { return RVIsNTPlatform ? Rotation() : rvrotNone; }

bool TRVTableCellData::UseVerticalFonts() {
  return IsVerticalText() && CellOptions().Contains(rvtcoUseVerticalFonts);
}

// The published BackgroundImage is not stored; the picture travels as the binary property
// BackgroundImg instead. Both readers are registered whatever the state, while
// rvstDoNotSaveContent holds back the writing of both, and the picture is written only if the
// table's stream information asks for pictures.
void TRVTableCellData::DefineProperties(TFiler& Filer) {
  TRVItemFormattedData::DefineProperties(Filer);
  const bool content = !State.Contains(rvstDoNotSaveContent);
  Filer.DefineBinaryProperty(
      u"Data", [this](TStream& Stream) { ReadRVFSubDoc(Stream); },
      [this](TStream& Stream) { RVTableWriteCellData(this, Stream); }, content && RVTableCellDataStored(this));
  TRVTableItemInfo* table = GetTable();
  const bool pictures = table && table->FStreamSaveInfo && table->FStreamSaveInfo->SavePictures;
  Filer.DefineBinaryProperty(
      u"BackgroundImg",
      [this, table](TStream& Stream) {
        RVTableReadBackgroundImg(Stream, table ? table->Rows()->MainRVData() : nullptr,
                                 [this](TGraphic* Graphic) { AssignBackgroundImage(Graphic, true); });
      },
      [this](TStream& Stream) { RVTableWriteBackgroundImg(Stream, BackgroundImageGraphicHolder()); },
      content && HasBackgroundImage() && pictures);
}

// ---------------------------------------------------------------------------------------------
// Geometry

Integer TRVTableCellData::GetCellHPadding() {
  TRVTableItemInfo* table = GetTable();
  TRVStyle* style = GetRVStyle();
  return table && style ? style->GetAsPixels(table->CellHPadding(), GetPixelsPerInch(), 1) : 0;
}

Integer TRVTableCellData::GetCellVPadding() {
  TRVTableItemInfo* table = GetTable();
  TRVStyle* style = GetRVStyle();
  return table && style ? style->GetAsPixels(table->CellVPadding(), GetPixelsPerInch(), 1) : 0;
}

// Rows can be moved without rewriting their cells: the table keeps one pending shift and the row
// position it starts from. With a shift of 30 from 150, a cell with FTop 200 is at 230 and one
// with FTop 100 stays. Code that needs the real place has to read Top and not FTop.
Integer TRVTableCellData::Top() const {
  TRVTableItemInfo* table = GetTable();
  if (!table) return FTop;
  const TRVTableShortLayout& s = table->FShortLayout;
  return s.TopShift != 0 && FTop >= s.TopShiftFrom ? FTop + s.TopShift : FTop;
}

// FWidth includes the padding on both sides: 100 with a padding of 5 leaves 90 for the content.
Integer TRVTableCellData::GetWidth() { return FWidth - 2 * GetCellHPadding(); }

Integer TRVTableCellData::GetHeight() { return FHeight - 2 * GetCellVPadding(); }

// The offset is negative because it is the place of the content with its sign turned: padding 5,
// MyClientLeft 20 and FLeft 100 give -125.
Integer TRVTableCellData::GetHOffs() {
  TRVTableItemInfo* table = GetTable();
  return -(GetCellHPadding() + (table ? table->MyClientLeft : 0) + FLeft);
}

// As GetHOffs, but with the pending row shift inside Top and the space that vertical alignment
// puts above the content.
Integer TRVTableCellData::GetVOffs() {
  TRVTableItemInfo* table = GetTable();
  return -(GetCellVPadding() + (table ? table->MyClientTop : 0) + GetExtraVOffs() + Top());
}

namespace {
// The table's item coordinates in its formatted main document; false when it has none there.
bool RVTableCellItemCoords(TRVTableItemInfo* Table, TCustomRVFormattedData*& Main, Integer& X, Integer& Y) {
  // Zeroed before the early exits, so OriginInMain can leave the result unchecked when the table
  // has no document or item number.
  X = Y = 0;
  Main = Table ? dynamic_cast<TCustomRVFormattedData*>(Table->Rows()->MainRVData()) : nullptr;
  if (!Main) return false;
  Integer itemNo = Table->GetMyItemNo();
  return itemNo >= 0 && Main->GetItemCoords(itemNo, X, Y);
}
}  // namespace

// Adds up the origin of the document above, the table's place in it and the cell's place in the
// table. If that document is itself a cell, its GetOrigin comes back here, so nested tables are
// summed level by level.
void TRVTableCellData::OriginInMain(Integer& ALeft, Integer& ATop, bool Ex) {
  ALeft = ATop = 0;
  TCustomRVFormattedData* main = nullptr;
  Integer x = 0, y = 0;
  RVTableCellItemCoords(GetTable(), main, x, y);
  if (main) {
    if (Ex)
      main->GetOriginEx(ALeft, ATop);
    else
      main->GetOrigin(ALeft, ATop);
  }
  ALeft += x + GetCellHPadding() + FLeft;
  ATop += y + GetCellVPadding() + Top() + GetExtraVOffs();
}

void TRVTableCellData::GetOrigin(Integer& ALeft, Integer& ATop) { OriginInMain(ALeft, ATop, false); }

void TRVTableCellData::GetOriginEx(Integer& ALeft, Integer& ATop) { OriginInMain(ALeft, ATop, true); }

void TRVTableCellData::ResetSubCoords() {
  TRVItemFormattedData::ResetSubCoords();
  if (auto* parent = dynamic_cast<TCustomRVFormattedData*>(GetParentData())) parent->ResetSubCoords();
  if (TRVTableItemInfo* table = GetTable()) table->ResetSubCoords();
}

// The cell's own setting wins, then the row's. If both are left at the default the content is
// centred, but a cell without a row is aligned to the top.
TRVCellVAlign TRVTableCellData::GetRealVAlign() {
  if (FVAlign != rvcVDefault) return FVAlign;
  TRVTableRow* row = GetRow();
  if (!row) return rvcTop;
  return row->FVAlign == rvcVDefault ? rvcMiddle : row->FVAlign;
}

TTextLayout TRVTableCellData::GetVerticalAlign() {
  switch (GetRealVAlign()) {
    case rvcMiddle: return tlCenter;
    case rvcBottom: return tlBottom;
    default: return tlTop;
  }
}

// The space above the content, added to the top padding by GetVOffs and OriginInMain. For FHeight
// 100, content 40 and padding 5, centring gives (100 - 40) / 2 - 5 = 25 and bottom alignment 100 -
// 40 - 10 = 50. The editor reports 50 for the same content, and with pad 0 the results are again
// 25 and 50. Rotated cells get none.
Integer TRVTableCellData::GetExtraVOffs() {
  if (GetRotation() != rvrotNone) return 0;
  const TRVCellVAlign align = GetRealVAlign();
  if (align != rvcMiddle && align != rvcBottom) return 0;
  TCustomRVData* data = GetRVData();
  auto* fdata = dynamic_cast<TCustomRVFormattedData*>(data);
  const Integer d = fdata ? fdata->DocumentHeight : 0;
  // The cell's own document height holds no paddings; the editor's holds them.
  const Integer pad = data == this ? GetCellVPadding() : 0;
  if (align == rvcMiddle) return (FHeight - d) / 2 - pad;
  return FHeight - d - 2 * pad;
}

// The larger of content height and best height, both without paddings: content 40 with a best
// height of 60 gives 60, content 80 gives 80. Vertical text adds no height of its own here.
Integer TRVTableCellData::GetCellHeight() {
  Integer h = 0;
  TRVTableItemInfo* table = GetTable();
  // The content may be ignored only if a best height is there to take its place; otherwise the
  // cell would shrink to nothing.
  const bool ignoreContent = table && table->Options().Contains(rvtoIgnoreContentHeight) && FBestHeight > 0;
  if (!IsVerticalText() && !ignoreContent) {
    TCustomRVData* data = GetRVData();
    if (data != this) {
      auto* fdata = dynamic_cast<TCustomRVFormattedData*>(data);
      // The editor's document height holds the paddings, so they come off to match the cell's own.
      h = (fdata ? fdata->DocumentHeight : 0) - 2 * GetCellVPadding();
    } else {
      h = DocumentHeight;
    }
  }
  if (FBestHeight > 0) {
    TRVStyle* style = GetRVStyle();
    Integer best = style ? style->GetAsPixels(FBestHeight, GetPixelsPerInch(), 1) : FBestHeight;
    return std::max(h, best);
  }
  return h;
}

Integer TRVTableCellData::MeasureMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas) {
  TCustomRVData* data = GetRVData();
  if (data->ItemCount() == 0 || IsVerticalText()) return 0;
  if (data->ItemCount() == 1) {
    TCustomRVItemInfo* item = data->GetItem(0);
    TRVStyle* style = GetRVStyle();
    // A blank cell needs no room for text, so its paragraph indents alone make up the width: 10
    // left, 5 right and 0 first line give 15 before conversion. This may be 0, as the least width
    // at the end doesn't apply here.
    if (item->StyleNo >= 0 && item->ItemText.empty() && style) {
      TParaInfo* para = style->ParaStyles()->GetItem(item->ParaNo);
      return style->GetAsDevicePixelsX(para->LeftIndent() + para->RightIndent() + para->FirstIndent(), sad,
                                       GetPixelsPerInch(), 1);
    }
  }
  auto* fdata = dynamic_cast<TCustomRVFormattedData*>(data);
  Integer w = 0;
  if (fdata && data != this && !sad) {
    // The cell editor's document is measured on its own canvas, as it lays itself out (on
    // another one its text would count as measured on a formatting canvas and be scaled), and
    // keeps its widest content up to date from what it formatted.
    TRVMinDocWidthMemo* memo = fdata->MinDocWidthMemo();
    w = memo ? fdata->CalculateMinDocWidthMemo(*memo, nullptr) : fdata->CalculateMinDocWidthPlus(0, nullptr, nullptr);
  } else if (fdata) {
    w = fdata->CalculateMinDocWidthPlus(0, sad, Canvas);
  }
  // Content that measures nothing still gets 10, so the column can't collapse.
  return w == 0 ? 10 : w;
}

// ---------------------------------------------------------------------------------------------
// Reversed line order

bool TRVTableCellData::IsLineOrderReversed() { return CellOptions().Contains(rvtcoReverseLineOrder); }

namespace {
// The document's top and bottom margins in its pixels.
void RVTableReversedMargins(TCustomRVFormattedData& Data, Integer& Top, Integer& Bottom) {
  TRVStyle* style = Data.GetRVStyle();
  const Integer ppi = Data.GetPixelsPerInch();
  Top = style ? style->StandardPixelsToPixels(Data.GetTopMargin(), ppi) : Data.GetTopMargin();
  Bottom = style ? style->StandardPixelsToPixels(Data.GetBottomMargin(), ppi) : Data.GetBottomMargin();
}
}  // namespace

// Mirrors the place of a line in the document but keeps the order inside the line. With a height
// of 200 and equal margins, a line from 20 to 50 moves to 150 to 180: its top gives 200 + 20 - 50
// - 20 = 150, and a point 5 below the top gives 155. The margins are exchanged too, so the first
// line ends where the bottom margin begins.
Integer RVTableReversedY(TCustomRVFormattedData& Data, Integer Y, Integer LineTopY, Integer LineBottomY) {
  Integer tm = 0, bm = 0;
  RVTableReversedMargins(Data, tm, bm);
  return Data.DocumentHeight + Y + tm - bm - LineBottomY - LineTopY;
}

Integer RVTableReversedDItemTop(TCustomRVFormattedData& Data, Integer DrawItemNo, bool ObjectTop) {
  TRVDrawLineInfo* dli = Data.DrawItems[DrawItemNo];
  // A floating object isn't bound to the height of its line, so it is mirrored by its own: top 30
  // and height 40 in a document of 200 give 130 with equal margins. This branch does not ask
  // whether the order is reversed; callers must have checked that.
  if (ObjectTop && dynamic_cast<TRVFloatingDrawLineInfo*>(dli)) {
    Integer tm = 0, bm = 0;
    RVTableReversedMargins(Data, tm, bm);
    return Data.DocumentHeight + tm - bm - dli->GetObjectTop() - dli->GetObjectHeight();
  }
  Integer top, bottom, first, last;
  // Other items move with their whole line, so the bounds of the line are needed and not those of
  // the item, in the coordinates from before the reversal.
  Data.GetLineVerticalBoundsOrigEx(DrawItemNo, top, bottom, first, last);
  return Data.GetTransformedY(ObjectTop ? dli->GetObjectTop() : dli->Top, top, bottom);
}

Integer TRVTableCellData::GetTransformedY(Integer Y, Integer LineTopY, Integer LineBottomY) {
  return IsLineOrderReversed() ? RVTableReversedY(*this, Y, LineTopY, LineBottomY) : Y;
}

Integer TRVTableCellData::GetTransformedDItemTop(Integer DrawItemNo) {
  if (!IsLineOrderReversed()) return TRVItemFormattedData::GetTransformedDItemTop(DrawItemNo);
  return RVTableReversedDItemTop(*this, DrawItemNo, false);
}

Integer TRVTableCellData::GetTransformedDItemObjectTop(Integer DrawItemNo) {
  if (!IsLineOrderReversed()) return TRVItemFormattedData::GetTransformedDItemObjectTop(DrawItemNo);
  return RVTableReversedDItemTop(*this, DrawItemNo, true);
}

// ---------------------------------------------------------------------------------------------
// The chosen sub-document

void TRVTableCellData::AssignChosenRVData(TCustomRVFormattedData* RVData, TCustomRVItemInfo* Item) {
  // The table is told first which of its cells is chosen, so the choice holds from the outside in
  // before the cell records its own part.
  if (TRVTableItemInfo* table = GetTable()) {
    Integer row, col;
    if (table->GetCellPosition(this, row, col)) {
      auto store = std::make_unique<TRVTableStoreSubRVData>(row, col);
      table->ChooseSubRVData(store.get());
    }
  }
  TRVItemFormattedData::AssignChosenRVData(RVData, Item);
  // The earlier choice is undone before the new one is stored: UnassignChosenRVData compares its
  // argument with the stored one and would not recognise it afterwards.
  if (TCustomRVFormattedData* chosen = ChosenRVData(); chosen && chosen != RVData) UnassignChosenRVData(chosen);
  Extras().ChosenRVData = RVData;
  FExtras->ChosenItem = Item;
}

void TRVTableCellData::UnassignChosenRVData(TCustomRVData* RVData) {
  TRVItemFormattedData::UnassignChosenRVData(RVData);
  // Deselecting the chosen document below can lead back here; the flag ends that second call. The
  // editor's document carries the flag as well, since it may be the one that is asked.
  if (State.Contains(rvstUnAssigningChosen)) return;
  TCustomRVData* data = GetRVData();
  State.Include(rvstUnAssigningChosen);
  if (data != this) data->State.Include(rvstUnAssigningChosen);
  try {
    TCustomRVFormattedData* chosenData = ChosenRVData();
    // The caller may pass the chosen document itself or the one that shows its content while its
    // own cell editor is open.
    if (chosenData && RVData && (RVData == chosenData || RVData == chosenData->GetRVData())) {
      if (auto* chosen = dynamic_cast<TCustomRVFormattedData*>(chosenData->GetRVData())) chosen->Deselect(nullptr, false);
      // Deselecting may have unassigned it already.
      if (FExtras) {
        FExtras->ChosenRVData = nullptr;
        // The field is cleared before the item is told, so a call that comes back during
        // CleanUpChosen finds nothing chosen.
        if (TCustomRVItemInfo* item = std::exchange(FExtras->ChosenItem, nullptr)) item->CleanUpChosen();
      }
    }
  } catch (...) {
    // The flags must come off on failure too, or later calls would return early and the choice
    // could not be undone any more.
    State.Exclude(rvstUnAssigningChosen);
    if (data != this) data->State.Exclude(rvstUnAssigningChosen);
    throw;
  }
  State.Exclude(rvstUnAssigningChosen);
  if (data != this) data->State.Exclude(rvstUnAssigningChosen);
}

void TRVTableCellData::Deselect(TCustomRVItemInfo* NewPartiallySelected, bool MakeEvent) {
  TRVItemFormattedData::Deselect(NewPartiallySelected, MakeEvent);
  // The document above may answer UnassignChosenRVData by deselecting this cell again. The flag
  // stops that circle, though the inherited part has by then run a second time.
  if (IsDetached() || State.Contains(rvstDeselecting)) return;
  TCustomRVData* data = GetRVData();
  State.Include(rvstDeselecting);
  if (data != this) data->State.Include(rvstDeselecting);
  try {
    // With a partially selected item the selection stays inside this cell, so the document above
    // keeps it as its chosen one.
    if (!NewPartiallySelected)
      if (TRVTableItemInfo* table = GetTable())
        if (auto* main = dynamic_cast<TCustomRVFormattedData*>(table->Rows()->MainRVData()))
          main->UnassignChosenRVData(this);
  } catch (...) {
    State.Exclude(rvstDeselecting);
    if (data != this) data->State.Exclude(rvstDeselecting);
    throw;
  }
  State.Exclude(rvstDeselecting);
  if (data != this) data->State.Exclude(rvstDeselecting);
}
