// Tables: the table item (style number -60), its grid of rows and cell slots, and the cells, each
// a formatted document of its own. The grid carries out every structural change (merging,
// unmerging, inserting and deleting rows and columns, splitting and emptying cells) one primitive
// at a time; while the table stands in an editor whose undo is on, each primitive first leaves its
// undo record (RVTableUndo.h) and hands what it removes to that record, and the inverse primitive
// that the record's replay calls lives beside it.
//
// The rest of the engine reaches a table only through the item's virtual operations, the
// item-class registry and the table services of layout; this unit registers -60 and installs
// those services when it is initialised.
//
// Coordinates: a cell's Left, Top, Width and Height are pixels of the table's layout relative to
// the table's top left, paddings included. Lengths of properties are in the style sheet's units;
// a negative width is a percentage of the table's width.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "RVBack.h"
#include "RVClasses.h"
#include "RVDataList.h"
#include "RVNonTextItem.h"
#include "RVRectItem.h"
#include "RVStyleValues.h"
#include "RVUndo.h"
#include "TypInfo.h"

class TCanvas;
class TControl;
class TWinControl;
class TFiler;
class TRVStyle;
class TRVUndoInfo;
class TRVEditRVData;
class TCustomVazeVedaEdit;
class TRVTableRow;
class TRVGraphicInterface;
class TRVTableItemFormattingInfo;
class TRVTableRows;
class TRVTableItemInfo;
class TRVTableCellData;
class TRVTablePrintPart;
class TRVTablePrintData;
class TCellPtblRVData;
class TRVUndoMerge;
class TRVUndoCellsClear;
class TRVTableInplaceEdit;

// The value names of rotation and of a background's placement, which the published properties of
// tables and cells are the first to stream.
RV_ENUM_NAMES(TRVDocRotation, "rvrotNone", "rvrot90", "rvrot180", "rvrot270")
RV_ENUM_NAMES(TRVItemBackgroundStyle, "rvbsColor", "rvbsStretched", "rvbsTiled", "rvbsCentered")

// A width: 0 automatic, negative a percentage (-50 is 50 %), positive a length in style units.
using TRVHTMLLength = Integer;

enum TRVCellVAlign { rvcTop, rvcMiddle, rvcBottom, rvcVDefault };
RV_ENUM_NAMES(TRVCellVAlign, "rvcTop", "rvcMiddle", "rvcBottom", "rvcVDefault")

enum TRVTableCellOption { rvtcoReverseLineOrder, rvtcoUseVerticalFonts };
RV_ENUM_NAMES(TRVTableCellOption, "rvtcoReverseLineOrder", "rvtcoUseVerticalFonts")
using TRVTableCellOptions = TSet<TRVTableCellOption>;

enum TRVTableState {
  rvtsInserted, rvtsEditMode, rvtsModified, rvtsFormatInplace, rvtsVerticalDraggedRule, rvtsDRChangeTableWidth,
  rvtsJustCreated, rvtsInplaceIsReformatting, rvtsSelExists, rvtsSavingFragment
};
using TRVTableStates = TSet<TRVTableState>;

enum TRVTableOption {
  rvtoEditing, rvtoRowSizing, rvtoColSizing, rvtoRowSelect, rvtoColSelect, rvtoNoCellSelect,
  rvtoRTFSaveCellPixelBestWidth, rvtoRTFAllowAutofit, rvtoHideGridLines, rvtoOverlappingCorners,
  rvtoCellBelowBorders, rvtoIgnoreContentWidth, rvtoIgnoreContentHeight
};
RV_ENUM_NAMES(TRVTableOption, "rvtoEditing", "rvtoRowSizing", "rvtoColSizing", "rvtoRowSelect", "rvtoColSelect",
              "rvtoNoCellSelect", "rvtoRTFSaveCellPixelBestWidth", "rvtoRTFAllowAutofit", "rvtoHideGridLines",
              "rvtoOverlappingCorners", "rvtoCellBelowBorders", "rvtoIgnoreContentWidth", "rvtoIgnoreContentHeight")
using TRVTableOptions = TSet<TRVTableOption>;
// 31: editing, row and column sizing and selecting.
inline constexpr TRVTableOptions RVTableDefaultOptions{rvtoEditing, rvtoRowSizing, rvtoColSizing, rvtoRowSelect,
                                                       rvtoColSelect};

enum TRVTablePrintOption { rvtoHalftoneBorders, rvtoRowsSplit, rvtoWhiteBackground, rvtoContinue };
RV_ENUM_NAMES(TRVTablePrintOption, "rvtoHalftoneBorders", "rvtoRowsSplit", "rvtoWhiteBackground", "rvtoContinue")
using TRVTablePrintOptions = TSet<TRVTablePrintOption>;
// 3: half-tone borders, rows split over pages.
inline constexpr TRVTablePrintOptions RVTableDefaultPrintOptions{rvtoHalftoneBorders, rvtoRowsSplit};

enum TRVTableBorderStyle { rvtbRaised, rvtbLowered, rvtbColor, rvtbRaisedColor, rvtbLoweredColor };
RV_ENUM_NAMES(TRVTableBorderStyle, "rvtbRaised", "rvtbLowered", "rvtbColor", "rvtbRaisedColor", "rvtbLoweredColor")

// The sixteen colours of a table, by index; each has a published property of its own name.
enum TRVTableColorProperty {
  rvtcColor, rvtcBorderColor, rvtcBorderLightColor, rvtcCellBorderColor, rvtcCellBorderLightColor,
  rvtcHeadingRowColor, rvtcLastRowColor, rvtcOddRowsColor, rvtcEvenRowsColor, rvtcFirstColumnColor,
  rvtcLastColumnColor, rvtcOddColumnsColor, rvtcEvenColumnsColor, rvtcVRuleColor, rvtcHRuleColor,
  rvtcCellOverrideColor
};
constexpr Integer RVTableColorCount = 16;
// The three integer properties kept by index.
enum TRVTableIntProperty { rvtipRowBandSize, rvtipColBandSize, rvtipHeadingRowCount };

// The table's own error texts.
extern const char16_t* const RVTableErrorInvalidIndex;   // "Invalid row or column index"
extern const char16_t* const RVTableErrorMergeParams;    // "Parameters for cell merging are not correct"

// The events of a table (raised by painting, borders and the cell editor).
using TRVTableDrawBackEvent =
    std::function<void(TObject* Sender, TCanvas* Canvas, Integer Left, Integer Top, Integer Right, Integer Bottom,
                       bool TableSelected, bool CellSelected, bool Printing, Integer Row, Integer Col, bool& DoDefault)>;
using TRVTableDrawBorderEvent = std::function<void(
    TObject* Sender, TCanvas* Canvas, Integer Left, Integer Top, Integer Right, Integer Bottom, Integer Width,
    TColor LightColor, TColor Color, TColor BackgroundColor, TRVTableBorderStyle Style, bool Printing,
    TRVBooleanRect* VisibleBorders, Integer Row, Integer Col, bool& DoDefault)>;
using TRVCellEditingEvent =
    std::function<void(TObject* Sender, Integer Row, Integer Col, bool Automatic, bool& AllowEdit)>;
using TRVCellEndEditEvent = std::function<void(TObject* Sender, Integer Row, Integer Col, bool Clearing)>;

// What every cell of a grid gets from the document above (none of it changes while the table is
// laid out): remembered once for the grid during a pass of laying it out.
struct TRVTablePassMemo {
  uint32_t OptionsPass = 0, StylePass = 0, RootPass = 0;
  TRVOptions Options;
  TRVStyle* Style = nullptr;
  TCustomRVData* AbsRoot = nullptr;
  TRVDataRootProperties* RootProps = nullptr;
};

// ---------------------------------------------------------------------------------------------
// A cell

class TRVTableCellData : public TRVItemFormattedData {
  RV_DECLARE_CLASS(TRVTableCellData)
  RV_DECLARE_PUBLISHED
 public:
  // One empty text item in text style 0 and paragraph style 0, spans 1, default properties.
  explicit TRVTableCellData(TRVTableRow* ARow);
  // Without the empty item: for readers that give the cell its content at once.
  TRVTableCellData(TRVTableRow* ARow, bool WithEmptyItem);
  ~TRVTableCellData() override;

  // ---- fields
  TColor FColor = clNone;
  TRVCellVAlign FVAlign = rvcVDefault;
  TRVHTMLLength FBestWidth = 0;
  TRVStyleLength FBestHeight = 0;
  Integer FRowSpan = 1, FColSpan = 1;
  // FTop is the top the cell's row had when it was placed: rows that moved below an edited row
  // since are found by their tops (the table's pending shift), and Top() answers where they are.
  Integer FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  // The last grid position the table found the cell at (checked before it is trusted).
  Integer FCachedRow = -1, FCachedCol = -1;
  // What few cells set (border colours, opacity, rotation, options, background, hint, tag), the
  // sub-document chosen inside the cell and the undo record that holds a cell taken out of its
  // grid: made when first needed, so that a plain cell (most cells of a big table) does not carry
  // it. The getters answer the defaults without it.
  struct TExtras {
    TColor BorderColor = clNone, BorderLightColor = clNone;
    TRVOpacity Opacity = 100000;
    TRVDocRotation Rotation = rvrotNone;
    TRVTableCellOptions Options;
    std::unique_ptr<TRVBackground> Background;
    TRVUnicodeString BackgroundImageFileName, Hint;
    TRVTag Tag;
    TCustomRVFormattedData* ChosenRVData = nullptr;
    TCustomRVItemInfo* ChosenItem = nullptr;
    TRVUndoInfo* ContainerUndoItem = nullptr;
    // The table's pass without caching (FCellsNoCachingPass) that the cell's remembered minimum
    // and lines followed when it went into the undo record.
    uint32_t NoCachingPassAway = 0;
  };
  std::unique_ptr<TExtras> FExtras;
  TExtras& Extras() {
    if (!FExtras) FExtras = std::make_unique<TExtras>();
    return *FExtras;
  }
  TRVBackground* Background() const { return FExtras ? FExtras->Background.get() : nullptr; }
  TCustomRVFormattedData* ChosenRVData() const { return FExtras ? FExtras->ChosenRVData : nullptr; }
  // The undo record that holds the cell while it lies outside the grid (then it has no row).
  TRVUndoInfo* ContainerUndoItem() const { return FExtras ? FExtras->ContainerUndoItem : nullptr; }

  // ---- properties
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TRVOpacity Opacity() const { return FExtras ? FExtras->Opacity : 100000; }
  void SetOpacity(TRVOpacity Value);
  TColor BorderColor() const { return FExtras ? FExtras->BorderColor : clNone; }
  void SetBorderColor(TColor Value) {
    if (FExtras || Value != clNone) Extras().BorderColor = Value;
  }
  TColor BorderLightColor() const { return FExtras ? FExtras->BorderLightColor : clNone; }
  void SetBorderLightColor(TColor Value) {
    if (FExtras || Value != clNone) Extras().BorderLightColor = Value;
  }
  // Plain stores: undoable changes go through the table.
  TRVHTMLLength BestWidth() const { return FBestWidth; }
  void SetBestWidth(TRVHTMLLength Value) { FBestWidth = Value; }
  TRVStyleLength BestHeight() const { return FBestHeight; }
  void SetBestHeight(TRVStyleLength Value) { FBestHeight = Value; }
  TRVBooleanRect* VisibleBorders() const { return &FVisibleBorders; }
  void SetVisibleBorders(TRVBooleanRect* Value) { FVisibleBorders.Assign(Value); }
  TRVCellVAlign VAlign() const { return FVAlign; }
  void SetVAlign(TRVCellVAlign Value) { FVAlign = Value; }
  // The background picture (nil without one); setting copies it. Both background setters need
  // the cell to be in a table, whose document keeps the picture cache.
  TGraphic* BackgroundImage() const;
  void SetBackgroundImage(TGraphic* Value) { AssignBackgroundImage(Value, true); }
  TRVItemBackgroundStyle BackgroundStyle() const;
  void SetBackgroundStyle(TRVItemBackgroundStyle Value);
  const TRVUnicodeString& BackgroundImageFileName() const;
  void SetBackgroundImageFileName(const TRVUnicodeString& Value) {
    if (FExtras || !Value.empty()) Extras().BackgroundImageFileName = Value;
  }
  const TRVUnicodeString& Hint() const;
  void SetHint(const TRVUnicodeString& Value) {
    if (FExtras || !Value.empty()) Extras().Hint = Value;
  }
  TRVDocRotation Rotation() const { return FExtras ? FExtras->Rotation : rvrotNone; }
  void SetRotation(TRVDocRotation Value) {
    if (FExtras || Value != rvrotNone) Extras().Rotation = Value;
  }
  const TRVTag& Tag() const;
  void SetTag(const TRVTag& Value) {
    if (FExtras || !Value.empty()) Extras().Tag = Value;
  }
  TRVTableCellOptions CellOptions() const { return FExtras ? FExtras->Options : TRVTableCellOptions(); }
  void SetCellOptions(TRVTableCellOptions Value) {
    if (FExtras || Value != TRVTableCellOptions()) Extras().Options = Value;
  }
  Integer Left() const { return FLeft; }
  // FTop with the table's pending shift of the rows it lies in.
  Integer Top() const;
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  Integer RowSpan() const { return FRowSpan; }
  Integer ColSpan() const { return FColSpan; }
  TRVGraphicHolder* BackgroundImageGraphicHolder() const;
  bool IsTagStored() const { return !Tag().empty(); }
  bool IsVisibleBordersStored() const { return !FVisibleBorders.IsAllEqual(true); }

  // ---- attributes
  // Copies colours, opacity, borders, alignment, background (a copy of the picture), file
  // name, rotation, options, hint and tag; with IncludeSize the best sizes divided by the spans.
  virtual void AssignAttributesFrom(TRVTableCellData* Cell, bool IncludeSize, Integer DivColSpan, Integer DivRowSpan);
  // Properties back to their defaults (spans, rectangle and content kept).
  virtual void ResetProperties();
  // What a descendant paints behind the cell besides its colour and picture (nothing here).
  virtual void DrawExtraBackground(TCanvas* Canvas, const TRect& R, bool Printing, bool Preview,
                                   const TRVScreenAndDevice* PSaD, Integer PixelsPerInch, TObject* Fmt,
                                   bool ConvertSizeToScreen, Integer CellPageNo) {}
  virtual bool HasExtraBackground() { return false; }
  void AssignBoundsFrom(TRVTableCellData* Cell);

  // ---- the cell in its table
  // The table of the row that holds the cell; nil while detached or without a row.
  TRVTableItemInfo* GetTable() const;
  TRVTableRow* GetRow() const;
  bool IsDetached() const { return ContainerUndoItem() != nullptr || !FList; }
  // Whether the cell holds something worth keeping: more than one item, an item with a
  // checkpoint, or one item that is not an empty text (with CheckStyles, an empty text in text
  // style 0 and paragraph style 0 is the only empty one). The content asked about is what the
  // cell shows (GetRVData).
  bool HasData(bool CheckStyles) const;
  // False when an item is protected from deletion (true without a style sheet).
  bool CanDeleteContent();
  // The cell editor's document while it edits this cell, else the cell itself.
  TCustomRVData* GetRVData() override;
  TControl* GetEditor() override;
  // The document that edits the cell: the cell editor's, opened on the cell when it is not yet;
  // the cell itself where no editor opens.
  TCustomRVData* Edit() override;
  // The cell moves into an undo record (it loses its row) and back (the caller puts it into a
  // slot afterwards). Back in a table that followed a pass without caching since (the style
  // sheet changed while the cell was away), it forgets the minimum and the lines it remembers.
  void MovingToUndoList(TRVUndoInfo* AContainerUndoItem);
  void MovingFromUndoList();
  // ---- background picture
  void AssignBackgroundImage(TGraphic* Graphic, bool Copy);
  bool HasBackgroundImage() const;
  void SaveBackgroundImageToStream(TStream& Stream);
  void SaveBackgroundImageToFile(const UnicodeString& FileName);

  // ---- geometry and colours
  // The alignment in force: the cell's, else its row's (a row's default counts as middle).
  TRVCellVAlign GetRealVAlign();
  // How far the content is moved down inside the cell by its vertical alignment.
  Integer GetExtraVOffs();
  // The height the content asks for (the editor's document while it edits the cell), at least
  // BestHeight.
  Integer GetCellHeight();
  // The content's minimum width; remembered per resolution until the content changes.
  Integer GetMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas);
  // ---- reuse of the content's layout (RVTableFormat.cpp)
  // A fingerprint of what the content's minimum width and lines depend on; 0 when they are not
  // reused (the cell editor edits the cell, or an item other than text is in it).
  uint64_t LayoutKey();
  // Formats the content to the cell's width unless it was formatted to that width and has not
  // changed since (or NoCaching); answers whether it formatted.
  bool FormatContent(bool NoCaching, Integer HPadding, Integer VPadding);
  void DropLayoutCache() {
    FMinWidthValid = false;
    FFormatValid = false;
  }
  // The fingerprint the content had when last asked, and the formatting pass that asked it
  // (content does not change during one; outside a pass it is asked again each time). The
  // minimum width and the lines are reused while they were made for this fingerprint: a new one
  // invalidates both. What the document above answers (options, style sheet, root) is
  // remembered by the row.
  uint64_t FLayoutKey = 0;
  uint32_t FKeyPass = 0;
  // Whether the content held a list marker or a note (here or in a table inside it) when the
  // fingerprint was taken.
  bool FHoldsNumbers = false;
  Integer FMinWidthPPI = 0, FMinWidthValue = 0, FFormatWidth = -1, FFormatHeight = -1;
  bool FMinWidthValid = false, FFormatValid = false;
  // The colour under the content, and the cell's own colour in the table's scheme.
  TColor GetCellColor();
  Integer GetCellHPadding();
  Integer GetCellVPadding();
  uint64_t ComputeLayoutKey();
  // The content minimum measured without the remembered value.
  Integer MeasureMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas);

  // ---- virtual operations of the document, in their slot order
  void DefineProperties(TFiler& Filer) override;
  TRVOptions GetOptions() override;
  TRVStyle* GetRVStyle() override;
  TCustomRVData* GetAbsoluteRootData() override;
  TRVDataRootProperties* GetRootProperties() override;
  bool SupportsPageBreaks() const override { return false; }
  void GetParentInfo(Integer& ParentItemNo, std::unique_ptr<TRVStoreSubRVData>& Location) override;
  TCustomRVData* GetChosenRVData() override { return ChosenRVData(); }
  TCustomRVItemInfo* GetChosenItem() override { return FExtras ? FExtras->ChosenItem : nullptr; }
  void ItemAction(TRVItemAction Action, TCustomRVItemInfo* Item, TCustomRVData* RVData,
                  TRVUnicodeString& Text) override;
  void ControlAction2(TCustomRVData* RVData, TRVControlAction AControlAction, Integer ItemNo,
                      TControl* Control) override;
  TRVSeqList* GetSeqList(bool AllowCreate) override;
  TRVMarkerList* GetMarkers(bool AllowCreate) override;
  TColor GetColor() override;
  void ConvertToDifferentUnits(TRVStyleUnits OldUnits, TRVStyleUnits NewUnits, bool ConvertItems) override;
  bool KeepTogether() override;
  TRVDocRotation GetRotation() override;
  bool UseVerticalFonts() override;
  TList* GetPrintFieldList(bool AllowCreate) override;
  void GetOrigin(Integer& ALeft, Integer& ATop) override;
  void GetOriginEx(Integer& ALeft, Integer& ATop) override;
  Integer GetAreaWidth() override { return GetWidth(); }
  Integer GetAreaHeight() override { return GetHeight(); }
  Integer GetWidth() override;
  Integer GetHeight() override;
  void ResetSubCoords() override;
  TTextLayout GetVerticalAlign() override;
  Integer GetHOffs() override;
  Integer GetVOffs() override;
  TRVBackground* GetBackground() override { return Background(); }
  Integer GetTransformedY(Integer Y, Integer LineTopY, Integer LineBottomY) override;
  Integer GetTransformedDItemTop(Integer DrawItemNo) override;
  Integer GetTransformedDItemObjectTop(Integer DrawItemNo) override;
  bool IsLineOrderReversed() override;
  bool GetItemBackground(Integer ItemNo, const TRect& R, bool MakeImageRect, TColor& Color, TBitmap*& bmp,
                         bool& UseBitmap, TRVGraphicInterface* GraphicInterface, bool AllowThumbnails,
                         bool Printing, Integer LocalPageNo) override;
  void AssignChosenRVData(TCustomRVFormattedData* RVData, TCustomRVItemInfo* Item) override;
  void UnassignChosenRVData(TCustomRVData* RVData) override;
  // ---- dynamic operations
  TRVUnicodeString GetItemHint(TCustomRVData* RVData, Integer ItemNo, const TRVUnicodeString& UpperRVDataHint) override;
  void ControlAction(TCustomRVData* RVData, TRVControlAction AControlAction, Integer ItemNo,
                     TCustomRVItemInfo* Item) override;
  void AdjustFocus(Integer NewFocusedItemNo, TCustomRVData* TopLevelRVData, Integer TopLevelItemNo) override;
  void DoSelect() override {}
  void Deselect(TCustomRVItemInfo* NewPartiallySelected, bool MakeEvent) override;

 private:
  // The document the undo list holding the detached cell belongs to.
  TCustomRVData* UndoOwnerRVData() const;
  // The table's main document when the table can be found in it.
  TCustomRVData* MainRVDataWithTable() const;
  // The main document's origin (GetOriginEx with Ex) moved to the cell's content.
  void OriginInMain(Integer& ALeft, Integer& ATop, bool Ex);
  // The grid's memo while its table is laid out; nil outside a pass or outside a grid.
  TRVTablePassMemo* PassMemo();
  // The colour in the table's scheme (the override colour first).
  TColor ColorInTable(bool UseTableColor, bool UseParentBackground);
  // The background picture's thumbnail leaves the root's cache and is freed.
  void DropBackgroundThumbnail();
  void FreeEmptyBackground();
  void AfterBackgroundChange();
  void UpdateEditorColors();
  // The rectangle of an item's image for GetItemBackground.
  TRect ItemBackgroundRect(Integer ItemNo, const TRect& R, bool MakeImageRect);
  // The cell's own colour and picture (and what a descendant adds) painted into bmp, whose
  // top-left corner is at R's in the cell.
  void PaintCellLayer(TBitmap* bmp, const TRect& R, TColor CellColor, TRVGraphicInterface* GraphicInterface,
                      bool AllowThumbnails, bool Printing);
  // Set while the cell is destroyed: its items still leave the lists of the document above.
  bool FDestroying = false;
  // Four flags, cheaper kept inside the cell than apart.
  mutable TRVBooleanRect FVisibleBorders{true};
};

// ---------------------------------------------------------------------------------------------
// Rows and the grid

class TRVTableRow : public TRVDataList {
  RV_DECLARE_CLASS(TRVTableRow)
 public:
  // nCols new cells of the table's cell class (the grid's table must be set).
  TRVTableRow(Integer nCols, TRVTableRows* ARows, TCustomRVData* MainRVData);
  // The cells go while the row still answers their questions.
  ~TRVTableRow() override { Clear(); }

  TRVCellVAlign FVAlign = rvcTop;
  bool FPageBreakBefore = false;
  bool FKeepTogether = false;
  TRVTableRows* FRows;

  TRVCellVAlign VAlign() const { return FVAlign; }
  void SetVAlign(TRVCellVAlign Value) { FVAlign = Value; }
  bool PageBreakBefore() const { return FPageBreakBefore; }
  void SetPageBreakBefore(bool Value) { FPageBreakBefore = Value; }
  bool KeepTogether() const { return FKeepTogether; }
  void SetKeepTogether(bool Value) { FKeepTogether = Value; }

  // Every cell's parent document is the document holding the table.
  TCustomRVData* GetParentRVData() override;

  // A new cell of the table's cell class, appended or inserted.
  TRVTableCellData* Add();
  TRVTableCellData* Insert(Integer Index);
  // The cell of a slot (nil for a covered slot); list errors outside the row.
  TRVTableCellData* Get(Integer Index) const {
    return static_cast<TRVTableCellData*>(static_cast<TObject*>(TList::Get(Index)));
  }
  TRVTableCellData* operator[](Integer Index) const { return Get(Index); }
  // Stores a cell (which then belongs to this row) or nil.
  void Put(Integer Index, TRVTableCellData* Value);
  void InsertEmptySlot(Integer Index);
  void InsertCell(Integer Index, TRVTableCellData* Cell);
  // Takes the cell out of its slot (left nil) without freeing it.
  TRVTableCellData* Extract(Integer Index);
  // The largest BestHeight of the row's own one-row cells (0 when none).
  TRVStyleLength GetBestHeight() const;
  // The largest cell height of the row's own one-row cells; 10 when that is 0 or there is none.
  Integer GetHeight() const;
  bool HasCellEndingWithin(Integer Row, Integer SpanTop, Integer SpanCount) const;
};

class TRVTableRows : public TRVList {
  RV_DECLARE_CLASS(TRVTableRows)
 public:
  TRVTableRows(Integer nRows, Integer nCols, TCustomRVData* AMainRVData, TRVTableItemInfo* ATable);
  ~TRVTableRows() override;

  TCustomRVData* FMainRVData;
  TRVTableItemInfo* FTable;
  TRVTablePassMemo FPassMemo;
  TCustomRVData* MainRVData() const { return FMainRVData; }

  void Reset(Integer nRows, Integer nCols);
  bool Empty() const;
  TRVTableRow* Add(Integer nCols);
  TRVTableRow* Insert(Integer Index, Integer nCols);
  TRVTableRow* Get(Integer Index) const { return static_cast<TRVTableRow*>(static_cast<TObject*>(TList::Get(Index))); }
  TRVTableRow* operator[](Integer Index) const { return Get(Index); }
  void Put(Integer Index, TRVTableRow* Value);
  // An existing row object, owned by this grid from now on.
  void InsertRow(Integer Index, TRVTableRow* Row);
  Integer RowCount() const { return Count(); }
  Integer GetColCount() const;
  // A new cell of the table's cell class for a row.
  // A cell of the table's cell class; one of the plain class made WithEmptyItem false has no item.
  TRVTableCellData* NewCell(TRVTableRow* Row, bool WithEmptyItem = true) const;

  // The cell that covers slot (ARow, ACol) and where it begins.
  TRVTableCellData* GetMainCell(Integer ARow, Integer ACol, Integer& MRow, Integer& MCol) const;

  // ---- merging
  bool CanMergeCells(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan, bool AllowMergeRC);
  void MergeCells(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan, bool AllowMergeRC,
                  bool ChangeBestWidth);
  TRVHTMLLength CalcMergedBestWidth(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan) const;
  void UnmergeCell(Integer Row, Integer Col, bool UnmergeRows, bool UnmergeCols);
  void UnmergeCells(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan, bool UnmergeRows,
                    bool UnmergeCols);

  // ---- rows and columns
  void InsertCols(Integer ACol, Integer Count, Integer CopyIndex, bool DecreaseWidth);
  void InsertRows(Integer ARow, Integer Count, Integer CopyIndex, bool DecreaseHeight);
  void DeleteRows(Integer ARow, Integer Count, bool DecreaseHeight);
  void DeleteCols(Integer ACol, Integer Count, bool DecreaseWidth);

  // ---- splitting (answers the number of columns or rows added to the table)
  Integer SplitCellVertically(Integer Row, Integer Col, Integer N);
  Integer SplitCellHorizontally(Integer Row, Integer Col, Integer N);
  Integer SplitCellsVertically(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan, Integer N);
  Integer SplitCellsHorizontally(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan, Integer N);

  // ---- emptying cells. Without a list each cell is emptied in place; with one (owned by the
  // record made by AddUndoCellsClear) each cell moves into the record and a new empty cell with
  // its attributes takes its slot.
  void ClearCells(TRVList* CellsList, const TRVIntegerList& RowList, const TRVIntegerList& ColList,
                  TRVUndoInfo* Record);
  TRVList* AddUndoCellsClear(Integer ItemNo, const TRVIntegerList& RowList, const TRVIntegerList& ColList);

  // ---- measuring helpers of the width calculation
  Integer GetColMinWidth(Integer Col, const TRVScreenAndDevice* sad, TCanvas* Canvas) const;
  TRVHTMLLength GetColBestWidth(Integer Col) const;
  Integer GetColPercentWidth(Integer Col, Integer TableWidth) const;
  bool IsPercentCol(Integer Col) const;

  // ---- inverse primitives (the table undo records replay through them)
  void InsertNewRows(Integer Index, Integer Count);
  void DeleteRowsAt(Integer Index, Integer Count);
  void SpreadOverEmptyCells(Integer Row, Integer Col, Integer ColSpan);
  void UnspreadOverEmptyCells(Integer Row, Integer Col, Integer ColSpan);
  void FreeCellsInRect(Integer Row, Integer Col, Integer RowSpan, Integer ColSpan);
  void CreateCellsInRect(Integer Row, Integer Col, Integer RowSpan, Integer ColSpan);
  void InsertEmptySlots(Integer Row, Integer Col, Integer RowCount, Integer ColCount);
  void DeleteSlots(Integer Row, Integer Col, Integer RowCount, Integer ColCount);
  // The cell at (Row, Col) is cut at row Row2: a new cell with its attributes takes the rows from
  // Row2 on; JoinCellAtRow gives them back (BestHeight OldBestHeight).
  void SplitCellAtRow(Integer Row, Integer Col, Integer Row2, bool DecreaseHeight);
  void JoinCellAtRow(Integer Row, Integer Col, Integer Row2, TRVStyleLength OldBestHeight);
  void SplitCellAtCol(Integer Row, Integer Col, Integer Col2, bool DecreaseWidth);
  void JoinCellAtCol(Integer Row, Integer Col, Integer Col2, TRVHTMLLength OldBestWidth);
  // Rows leave the grid into Rows (their cells detached into Record) or, without a list, are
  // freed; RestoreRows puts the row objects of Rows back at Index and empties the list.
  void RemoveRows(Integer Index, Integer Count, TRVList* Rows, TRVUndoInfo* Record);
  void RestoreRows(Integer Index, TRVList& Rows);
  // Columns leave the grid: row by row, the removed slots from the last column of the block to
  // the first go into CellsList (cells detached into Record) or, without a list, are freed.
  void RemoveCols(Integer Index, Integer Count, TRVList* CellsList, TRVUndoInfo* Record);
  void RestoreCols(Integer Index, Integer Count, TRVList& CellsList);
  void RestoreCells(TRVList& CellsList, const TRVIntegerList& RowList, const TRVIntegerList& ColList);
  // The merge: the other cells of the rectangle are drained into its top-left cell and leave the
  // grid (into Record, else freed). RestoreMergedCells gives them back with their items.
  void DoMergeCells(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan, bool ChangeBestWidth,
                    TRVUndoMerge* Record);
  void RestoreMergedCells(Integer Row, Integer Col, Integer OldColSpan, Integer OldRowSpan, TRVList& MergedItemsList,
                          TRVHTMLLength OldBestWidth);
  void DoUnmergeCell(Integer Row, Integer Col, bool UnmergeRows, bool UnmergeCols);
  void RestoreUnmergedCell(Integer Row, Integer Col, Integer OldColSpan, Integer OldRowSpan,
                           TRVHTMLLength OldBestWidth, TRVStyleLength OldBestHeight);
  // Every cell of a rectangle moves into a record (into List when given) or out of it.
  void DetachCells(Integer Row, Integer Col, Integer RowCount, Integer ColCount, TRVUndoInfo* Record);
  void AttachCells(Integer Row, Integer Col, Integer RowCount, Integer ColCount, bool CallInserting);

 private:
  bool AdjustMergeRect(Integer TopRow, Integer LeftCol, Integer& ColSpan, Integer& RowSpan) const;
  Integer SplitCell(Integer Row, Integer Col, Integer N, bool Cols);
  // Before a block of rows (or columns, Cols) is deleted: cells that begin in it and go on past it
  // are cut at its end, cells that begin before it and reach into it shrink.
  void TrimCellsAroundBlock(Integer ItemNo, Integer First, Integer Count, bool Cols, bool Decrease);
  bool HasColWithoutCells(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan) const;
  bool HasRowWithoutCells(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan) const;
  void UnmergeRowAcross(Integer Row, Integer Col, Integer ColSpan, Integer RowSpan, TRVHTMLLength W);
  void SetSpan(Integer ItemNo, Integer Row, Integer Col, Integer Span, bool IsColSpan);
  void SetEmptyCellStyles(Integer ItemNo, Integer Row, Integer Col, Integer StyleNo, Integer ParaNo);
  void AddUndoInsertRows(Integer ItemNo, Integer Row, Integer Count);
  void AddUndoInsertCell(Integer ItemNo, Integer Row, Integer Col);
  void AddUndoSpreadOverEmptyCells(Integer ItemNo, Integer Row, Integer Col, Integer ColSpan);
  void AddUndoFreeEmptyCell(Integer ItemNo, Integer Row, Integer Col, Integer ColSpan, Integer RowSpan);
  void AddUndoInsertEmptyCell(Integer ItemNo, Integer Row, Integer Col, Integer ColCount, Integer RowCount);
  void AddUndoCellSplitHorz(Integer ItemNo, Integer Row, Integer Col, Integer Row2, bool DecreaseHeight);
  void AddUndoCellSplitVert(Integer ItemNo, Integer Row, Integer Col, Integer Col2, bool DecreaseWidth);
  TRVUndoInfo* AddUndoDeleteRows(Integer ItemNo, Integer Row, Integer Count, TRVList*& Rows);
  TRVUndoInfo* AddUndoDeleteCols(Integer ItemNo, Integer Col, Integer Count, TRVList*& CellsList);
  TRVUndoMerge* AddUndoMerge(Integer ItemNo, Integer Row, Integer Col, Integer OldColSpan, Integer OldRowSpan,
                             Integer NewColSpan, Integer NewRowSpan, TRVHTMLLength OldBestWidth);
  void AddUndoUnmerge(Integer ItemNo, Integer Row, Integer Col, bool UnmergeRows, bool UnmergeCols);
  // The editing document that takes the grid's records now; nil when none is made.
  TRVEditRVData* UndoData() const;
  // The text style of a cell's first text item with an empty tag, and its first paragraph style.
  void CellFirstStyles(TRVTableCellData* Cell, Integer& StyleNo, Integer& ParaNo) const;
};

// The cells that cover the slots of a table's rows, asked for row after row: the slots of a row
// that a cell covers from above are taken from the row before. (GetMainCell walks up the rows,
// which a cell merged down over many rows would pay for at each of its slots.)
class TRVTableSlotWalker {
 public:
  struct TSlot {
    TRVTableCellData* Cell = nullptr;
    Integer Row = -1, Col = -1;
  };
  explicit TRVTableSlotWalker(const TRVTableRows* ARows) : Rows(ARows) {}
  // The slots of row R, each with the cell that covers it and where that cell begins (valid
  // until the next call).
  const std::vector<TSlot>& Row(Integer R);

 private:
  const TRVTableRows* Rows;
  std::vector<TSlot> Current, Next;
  Integer CurrentRow = -1;
};

// ---------------------------------------------------------------------------------------------
// Layout record, stored cell position, stream and editor state

class TRVTableItemFormattingInfo : public TObject {
  RV_DECLARE_CLASS(TRVTableItemFormattingInfo)
 public:
  explicit TRVTableItemFormattingInfo(bool CreateRows = false);
  ~TRVTableItemFormattingInfo() override;
  TRVIntegerList ColWidths, RowHeights, ColStarts, RowStarts;
  Integer FWidth = 0, FHeight = 0;
  // The printable cell documents of a printing layout (made only when asked for).
  std::unique_ptr<TRVList> Rows;
  // The four lists and the size; not Rows.
  void Assign(const TRVTableItemFormattingInfo& Source);
  void Clear();
  // Counts 0, memory kept.
  void QuickClear();
};

// What the table's print draw item gives the formatting for a device: the device record it is
// printed with and the layout record of the printed table, whose Rows hold the printable cell
// documents (TRectPtblRVData descendants whose source is the cell).
class IRVTablePrintFormatting {
 public:
  virtual ~IRVTablePrintFormatting() = default;
  virtual const TRVScreenAndDevice* PrintScreenAndDevice() = 0;
  virtual TRVTableItemFormattingInfo* PrintFormattingInfo() = 0;
};

class TRVTableStoreSubRVData : public TRVStoreSubRVData {
  RV_DECLARE_CLASS(TRVTableStoreSubRVData)
 public:
  TRVTableStoreSubRVData(Integer ARow, Integer ACol) : Row(ARow), Col(ACol) {}
  Integer Row, Col;
  std::unique_ptr<TRVStoreSubRVData> Duplicate() const override;
  // Row difference, else column difference; another class raises the invalid-cast error.
  Integer Compare(const TRVStoreSubRVData* StoreSub) const override;
};

// What one component-stream save or load of the table is about (kept while it runs).
class TRVTableStreamSaveInfo : public TObject {
  RV_DECLARE_CLASS(TRVTableStreamSaveInfo)
 public:
  explicit TRVTableStreamSaveInfo(TRVTableItemInfo* Table);
  TRVTablePrintPart* Part = nullptr;
  Integer CellPage = 1;
  TCellPtblRVData* CellPtblRVData = nullptr;
  Integer TopRow = 0, LeftCol = 0, RowCount = 0, ColCount = 0;
  bool SaveHeadingRows = false;
  bool SelectionOnly = false;
  bool SavePictures = true;
  bool NoReset = false;
  bool LoadResult = true;
};

// Column widths read from RVF, for the device resolution they were made for.
class TRVTableStoredColWidths : public TObject {
  RV_DECLARE_CLASS(TRVTableStoredColWidths)
 public:
  Integer ppxDevice = 0;
  Integer TableWidth = 0;
  TRVIntegerList ColWidths;
};

// A closed cell editor's cell and selection, kept across reformatting.
struct TRVTableInplaceParamStorage {
  bool Stored = false;
  Integer StartNo = 0, EndNo = 0, StartOffs = 0, EndOffs = 0;
  Integer Row = -1, Col = -1;
  // The item with a selection inside (a table of the cell whose cells are chosen) and its
  // number; nil and -1 for none.
  TCustomRVItemInfo* PartialSelected = nullptr;
  Integer PartialSelectedNo = -1;
};

// A short layout: where the columns keep their widths, the bands of rows that changed laid out
// again alone (a band: a row and those that cells spanning rows join to it), the rows below them
// moved, and only the cells that moved and hold more than text placed. A change in the cell
// editor that keeps the edited cell's content minimum asks the layout it starts for the edited
// row's band (InplaceChangeEx sets Requested); a count that gave numbers shown in cells other
// texts asks for the bands of those cells. FormatTable takes both (LayOutShort, where the rows'
// heights allow it), the next AdjustInserted places what it listed, and Reset ends everything it
// builds on. What the table's layouts found besides (whether its cells show numbers, and the
// table's minimum in the document around it) outlives a Reset: the next layout renews it.
struct TRVTableShortLayout {
  // The last complete layout of Fmt on the screen: the document width it was made for (-1: none,
  // or Fmt holds another layout), and the edited cell's content minimum that its columns were
  // sized with (-1: not known). Only a change that keeps that minimum asks for a short layout.
  Integer DocWidth = -1, EditedMinWidth = -1;
  bool Requested = false;
  // Whether the columns' widths follow the cells' content minimums (not for widths stored with
  // the table or a table that ignores its content's widths).
  bool ContentSizesColumns = false;
  // What the next AdjustInserted places: after a short layout, only the cells listed (the rows'
  // laid out, and those below them that hold more than text), while the other cells' children
  // are where the last placement put them or moved with the table; after any other layout, every
  // cell. The last placement: where the table stood (PlacedX, PlacedY) and where it put its cell
  // editor.
  std::vector<std::pair<Integer, Integer>> CellsToPlace;
  bool PlaceListedCells = false, PlacementPending = true;
  Integer PlacedX = 0, PlacedY = 0, PlacedEditorLeft = 0, PlacedEditorTop = 0;
  TCustomVazeVedaEdit* PlacedEditor = nullptr;
  // The cells that hold more than text (rotated cells among them), in the order of rows and
  // columns, as the whole table was last laid out or a short layout found them since, with the
  // content minimum the columns were sized with: only they can show numbers. Places: the cell
  // holds something a placement moves (a control, a table; a rotated cell, a cell an editor
  // shows), which moves with the cell; list markers and notes alone move with their rows' tops.
  struct TObjectCell {
    Integer Row, Col, MinWidth;
    bool Places;
  };
  std::vector<TObjectCell> ObjectCells;
  // The rows from TopShiftRow on moved down by TopShift since their cells were placed, which left
  // their FTop at least TopShiftFrom (rows are placed in ascending order): a cell's Top() adds the
  // shift then. A complete placement of the rows ends it.
  Integer TopShiftRow = -1, TopShiftFrom = 0, TopShift = 0;

  // ---- outliving a Reset
  // Whether the cells showed list markers or notes when the table was last laid out on screen,
  // and the stamp of their lists then (ShownNumbersStamp): a table whose width stays keeps its
  // layout, unless numbers it shows may have changed (an edit before it renumbered them).
  // CellsHeldNumbers: what the cells' formatting of the last pass found.
  bool HoldsNumbers = false, CellsHeldNumbers = false;
  Int64 ShownNumbersStamp = 0;
  // While a cell editor is open: the table's minimum with its paragraph's indents, as the
  // document around it measured it when the editor opened or the whole table was last laid out.
  Integer MinWidthPlus = 0;

  // Ends the short layout: the shift pending goes into the cells of Rows (when given), the next
  // placement places every cell, and nothing is asked of the next layout.
  void Reset(TRVTableRows* Rows);
  // A change in the cell editor asks the layout it starts for the edited row's band (or asks
  // nothing); the layout takes what was asked.
  void Ask(bool EditedRow) { Requested = EditedRow; }
  bool TakeRequest() { return std::exchange(Requested, false); }
  // The pending shift goes into the cells' FTop.
  void ApplyTopShift(TRVTableRows& Rows);
  // The rows after Row, whose cells' tops are at least From, moved by Delta more.
  void ShiftRowsBelow(Integer Row, Integer From, Integer Delta);
  // Every cell got its top: no shift of rows is pending any more.
  void CellsPlacedAlongRows() { TopShift = 0; }
  // A whole layout of Fmt for DocWidth, whose columns were sized with the edited cell's content
  // minimum EditedMin (-1: no cell is edited) and follow the cells' content where
  // ContentSizes.
  void LaidOutWhole(Integer ADocWidth, Integer EditedMin, bool ContentSizes);
  // A cell editor opened on a cell whose content minimum the columns were sized with (-1: not
  // known, the layout being gone or about to be made again).
  void EditorOpened(Integer EditedMin) { EditedMinWidth = DocWidth >= 0 ? EditedMin : -1; }
  // The table's minimum in the document around it is now Min, where that document is DocWidth
  // wide: whether that document is laid out whole, its width being one the change can move.
  bool MinWidthPlusMoves(Integer Min, Integer ADocWidth);
  // The table's minimum in the document around it, as that document measured it.
  void MinWidthPlusMeasured(Integer Min) { MinWidthPlus = Min; }
  // The numbers the cells show: whether they may have changed since the layout showed them
  // (Stamp: their lists' stamp now), and the stamp the layout showed. A formatting of every cell
  // finds whether they hold numbers; a layout of the whole table on the screen shows what it
  // found, a short one adds the cells it laid out.
  bool NumbersMayHaveChanged(Int64 Stamp) const { return HoldsNumbers && ShownNumbersStamp != Stamp; }
  void NumbersShown(Int64 Stamp) { ShownNumbersStamp = Stamp; }
  void CellsFormatted(bool HeldNumbers) { CellsHeldNumbers = HeldNumbers; }
  void CellsNumbersShown(Int64 Stamp) {
    HoldsNumbers = CellsHeldNumbers;
    ShownNumbersStamp = Stamp;
  }
  void CellShowsNumbers() { HoldsNumbers = true; }
  // The cells holding more than text are listed anew, as a formatting of every cell finds them.
  void ListingObjectCells() { ObjectCells.clear(); }
  // A cell of Row, Col holding more than text, with the content minimum MinWidth and Places (see
  // TObjectCell), listed in order, or its entry renewed.
  void ListObjectCell(Integer Row, Integer Col, Integer MinWidth, bool Places);
  // What the next placement places after a short layout: the cells listed by ListCellToPlace,
  // unless a placement of every cell is still due (PlacesEveryCell), which places them all.
  bool PlacesEveryCell() const { return PlacementPending; }
  void PlaceEveryCellNext() { PlacementPending = true; }
  void PlaceListedCellsNext() { PlaceListedCells = true; }
  void ListCellToPlace(Integer Row, Integer Col) { CellsToPlace.emplace_back(Row, Col); }
  // Whether the placement of the table at X, Y with its cell editor Editor may place only the
  // cells listed: a short layout listed them, and the editor moved as far as the table did
  // since the last placement (what scrolls the document moved the other cells' children too).
  bool PlacesListedCellsOnly(const TCustomVazeVedaEdit* Editor, Integer EditorLeft, Integer EditorTop, Integer X,
                             Integer Y) const;
  // The table was placed at X, Y with its cell editor Editor at EditorLeft, EditorTop.
  void Placed(TCustomVazeVedaEdit* Editor, Integer EditorLeft, Integer EditorTop, Integer X, Integer Y);
};

// The rows of a table that one screen page shows (page layout on screen).
class TRVTablePaintItemPart : public TRVMultiDrawItemPart {
  RV_DECLARE_CLASS(TRVTablePaintItemPart)
 public:
  Integer StartRow = 0, LastRow = -1;
};

// The moves from cell to cell.
enum TRVCellDirection { rvcdLeft, rvcdUp, rvcdRight, rvcdDown, rvcdDocTop, rvcdDocBottom, rvcdNext, rvcdPrev };

// ---------------------------------------------------------------------------------------------
// The table item

class TRVTableItemInfo : public TRVFullLineItemInfo {
  RV_DECLARE_CLASS(TRVTableItemInfo)
  RV_DECLARE_PUBLISHED
 public:
  // A 1 x 1 table.
  explicit TRVTableItemInfo(TCustomRVData* RVData);
  TRVTableItemInfo(Integer nRows, Integer nCols, TCustomRVData* AMainRVData);
  ~TRVTableItemInfo() override;

  // ---- fields, in order
  std::unique_ptr<TRVTableRows> FRows;
  TRVTableCellData* FLastCellMovedAbove = nullptr;
  TRVTableStates FState;
  Integer CachedItemNo = -1;
  // The stamp of the document's item list when the table was last known not to be in it (0: not
  // known): a table asked for again and again while it is built, before it is inserted, is not
  // searched for.
  uint64_t FAbsentFromItemsStamp = 0;
  Integer MyTop = 0, MyLeft = 0, MyClientTop = 0, MyClientLeft = 0;
  Integer MouseRow = -1, MouseCol = -1;
  Integer DRMin = 0, DRMax = 0, DRNo = 0, DRCoord = 0, DRDelta = 0;
  Integer FSelStartCol = -1, FSelStartRow = -1, FSelColOffs = 0, FSelRowOffs = 0;
  Integer BusyCount = 0;
  Integer FocusedCellRow = -1, FocusedCellCol = -1, ChosenCellRow = -1, ChosenCellCol = -1;
  TRVStyleLength FCellVSpacing = 2, FCellHSpacing = 2, FCellHPadding = 1, FCellVPadding = 1, FBorderWidth = 0;
  TRVHTMLLength FBestWidth = 0;
  TColor FColors[RVTableColorCount];
  Integer FIntegerProperties[3] = {1, 1, 0};
  TRVStyleLength FCellBorderWidth = 0, FHRuleWidth = 0, FVRuleWidth = 0, FBorderHSpacing = 2, FBorderVSpacing = 2;
  TRVTableBorderStyle FBorderStyle = rvtbRaised, FCellBorderStyle = rvtbLowered;
  bool FHOutermostRule = false, FVOutermostRule = false;
  TRVTableOptions FOptions;
  TRVTablePrintOptions FPrintOptions;
  TRVTableInplaceParamStorage FStoredInplace;
  TRVUnicodeString FTextRowSeparator, FTextColSeparator, FBackgroundImageFileName;
  std::unique_ptr<TRVBackground> FBackground;
  std::unique_ptr<TRVBooleanRect> FVisibleBorders;
  // The component stream being written or read; nil otherwise.
  TRVTableStreamSaveInfo* FStreamSaveInfo = nullptr;
  std::unique_ptr<TRVTableStoredColWidths> FStoredColWidths;
  TRVOpacity FOpacity = 100000;
  TRVTableDrawBorderEvent FOnDrawBorder;
  TRVTableDrawBackEvent FOnDrawBackground;
  TRVCellEditingEvent FOnCellEditing;
  TRVCellEndEditEvent FOnCellEndEdit;
  // The state of a printing of the table (printing makes and keeps it).
  TRVTablePrintData* FPrintData = nullptr;
  TNotifyEvent fOnCreateInplaceEditor, fOnDestroyInplaceEditor;
  std::unique_ptr<TRVTableItemFormattingInfo> Fmt;
  const TRVScreenAndDevice* cursad = nullptr;
  bool FMakingSelection = false;
  // The cell editor while one is open (on the chosen cell).
  TCustomVazeVedaEdit* FInplaceEditor = nullptr;
  // How often the table was laid out short, and whole, while a cell editor was open on it (what
  // tests read to tell which way a change went).
  Integer InplaceRowLayouts = 0, InplaceTableLayouts = 0;
  // The root document the table was last measured or laid out in, whose canvas and fonts
  // measured what its cells remember (compared only, never followed: it may be gone), and the
  // last pass without caching (GRVNoCachingPass) that it was measured or laid out in, or that
  // laid out that document whole while the table was away from it.
  const TCustomRVData* FCellsLayoutRoot = nullptr;
  uint32_t FCellsNoCachingPass = 0;
  // The short layout (see TRVTableShortLayout) and what it builds on.
  TRVTableShortLayout FShortLayout;
  // Fmt holds no screen layout a short layout can build on any more (it was dropped, read from
  // a stream or taken from a printing, the table changed, or the whole table is laid out now).
  void ResetShortLayout() { FShortLayout.Reset(FRows.get()); }
  // The pending shift goes into the cells' FTop.
  void ApplyTopShift() {
    if (FRows) FShortLayout.ApplyTopShift(*FRows);
  }

  // ---- grid access
  TRVTableRows* Rows() const { return FRows.get(); }
  Integer RowCount() const { return FRows->RowCount(); }
  Integer ColCount() const { return FRows->GetColCount(); }
  TRVTableCellData* GetCells(Integer Row, Integer Col) const { return FRows->Get(Row)->Get(Col); }
  TRVTableCellData* Cells(Integer Row, Integer Col) const { return GetCells(Row, Col); }
  // A covered slot is left alone; a slot holding a cell hands Value to that cell's assignment,
  // which takes no other cell (the platform's assignment error, nothing changed).
  void SetCells(Integer Row, Integer Col, TRVTableCellData* Value);
  // Where a cell is, (-1, -1) when it is not in this grid.
  bool GetCellPosition(TRVTableCellData* Cell, Integer& Row, Integer& Col) const;
  TRVTableStates State() const { return FState; }
  void SetState(TRVTableStates Value) { FState = Value; }
  void Changed() { FState.Include(rvtsModified); }
  TRVTableItemFormattingInfo* GetFormattingInfo() const { return Fmt.get(); }

  // ---- the table in its document
  // The table's index in the grid's document (remembered, checked on every call); -1 when it is
  // not there.
  Integer GetMyItemNo();
  // GetMyItemNo while the table stands in an editor whose undo is on; else -1.
  Integer GetUndoItemNo();
  bool IsInEditor() const;
  bool IsEditable() const { return IsInEditor(); }
  bool IsInEditorRoot() const;
  bool IsUndoEnabled() const;
  bool CanChange();
  // Closes the cell editor, drops the XOR feedback and mouse capture of the table and empties
  // the layout.
  void DropEditorAndLayout();
  // Cells of rows that an application filled without undo: undoing the step that holds them
  // empties them.
  void DoAfterFillingRows(Integer Row, Integer Count);
  void AfterLoadingEx(TRVLoadFormat FileFormat, Integer FirstRow, Integer ARowCount);

  // ---- undoable properties of the table, its cells and rows (RVTablePropsUndo.cpp). While the
  // table stands in an editing document, a change that alters a value is one undo step of the
  // editor (in undo group mode, part of the open one), and a store through the published
  // property table takes the plain path; otherwise the value is stored plainly. A change to
  // the same value records nothing. A cell or row outside the grid, or a covered slot, raises
  // RVTableErrorInvalidIndex before anything changes. ItemNo -1: the table's own item number;
  // a table not found in its document stores plainly.
  void ChangeIntProperty(const UnicodeString& PropertyName, Integer Value, bool AffectSize, bool AffectWidth);
  void ChangeCellIntProperty(Integer ItemNo, const UnicodeString& PropertyName, Integer Value, Integer Row,
                             Integer Col, bool AffectSize, bool AffectWidth);
  void ChangeCellStrProperty(Integer ItemNo, const UnicodeString& PropertyName, Integer Row, Integer Col,
                             const TRVUnicodeString& Value);
  // The four sides at once (one record; nothing, not even Changed, when they do not change).
  void SetTableVisibleBorders(bool Left, bool Top, bool Right, bool Bottom);
  void SetCellBestHeight(TRVStyleLength Value, Integer Row, Integer Col);
  void SetCellBestHeightEx(Integer ItemNo, TRVStyleLength Value, Integer Row, Integer Col);
  void SetCellBestWidth(TRVHTMLLength Value, Integer Row, Integer Col);
  void SetCellBestWidthEx(Integer ItemNo, TRVHTMLLength Value, Integer Row, Integer Col);
  void SetCellRotation(TRVDocRotation Value, Integer Row, Integer Col);
  void SetCellRotationEx(Integer ItemNo, TRVDocRotation Value, Integer Row, Integer Col);
  void SetCellOptions(TRVTableCellOptions Value, Integer Row, Integer Col);
  void SetCellOptionsEx(Integer ItemNo, TRVTableCellOptions Value, Integer Row, Integer Col);
  void SetCellColor(TColor Value, Integer Row, Integer Col);
  void SetCellColorEx(Integer ItemNo, TColor Value, Integer Row, Integer Col);
  void SetCellOpacity(TRVOpacity Value, Integer Row, Integer Col);
  void SetCellOpacityEx(Integer ItemNo, TRVOpacity Value, Integer Row, Integer Col);
  void SetCellBackgroundStyle(TRVItemBackgroundStyle Value, Integer Row, Integer Col);
  void SetCellBackgroundStyleEx(Integer ItemNo, TRVItemBackgroundStyle Value, Integer Row, Integer Col);
  void SetCellBorderColor(TColor Value, Integer Row, Integer Col);
  void SetCellBorderColorEx(Integer ItemNo, TColor Value, Integer Row, Integer Col);
  void SetCellBorderLightColor(TColor Value, Integer Row, Integer Col);
  void SetCellBorderLightColorEx(Integer ItemNo, TColor Value, Integer Row, Integer Col);
  void SetCellVAlign(TRVCellVAlign Value, Integer Row, Integer Col);
  void SetCellVAlignEx(Integer ItemNo, TRVCellVAlign Value, Integer Row, Integer Col);
  void SetCellTag(const TRVTag& Value, Integer Row, Integer Col);
  void SetCellTagEx(Integer ItemNo, const TRVTag& Value, Integer Row, Integer Col);
  void SetCellBackgroundImageFileName(const TRVUnicodeString& Value, Integer Row, Integer Col);
  void SetCellBackgroundImageFileNameEx(Integer ItemNo, const TRVUnicodeString& Value, Integer Row, Integer Col);
  void SetCellHint(const TRVUnicodeString& Value, Integer Row, Integer Col);
  void SetCellHintEx(Integer ItemNo, const TRVUnicodeString& Value, Integer Row, Integer Col);
  void SetCellVisibleBorders(bool Left, bool Top, bool Right, bool Bottom, Integer Row, Integer Col);
  void SetCellVisibleBordersEx(Integer ItemNo, bool Left, bool Top, bool Right, bool Bottom, Integer Row,
                               Integer Col);
  // The cell's picture becomes a copy of Value (nil: none).
  void SetCellBackgroundImage(TGraphic* Value, Integer Row, Integer Col);
  void SetCellBackgroundImageEx(Integer ItemNo, TGraphic* Value, Integer Row, Integer Col);
  // Row properties: they leave rvtsModified alone.
  void SetRowVAlign(TRVCellVAlign Value, Integer Row);
  void SetRowVAlignEx(Integer ItemNo, TRVCellVAlign Value, Integer Row);
  void SetRowPageBreakBefore(bool Value, Integer Row);
  void SetRowPageBreakBeforeEx(Integer ItemNo, bool Value, Integer Row);
  void SetRowKeepTogether(bool Value, Integer Row);
  void SetRowKeepTogetherEx(Integer ItemNo, bool Value, Integer Row);
  // The cell at (Row, Col) takes Source's attributes (with IncludeSize its best sizes divided by
  // the spans, a span below 1 taken as 1).
  void AssignCellAttributes(Integer ItemNo, Integer Row, Integer Col, TRVTableCellData* Source, bool IncludeSize,
                            Integer DivColSpan, Integer DivRowSpan);
  // A store made by an undo or redo step or by the property primitives takes the plain path.
  void BeforeUndoChangeProperty() override;
  void AfterUndoChangeProperty() override;
  // In an editing document: opens a step of UndoType that every following change joins, until
  // EndUndoGroup.
  void BeginUndoGroup(TRVUndoType UndoType);
  void EndUndoGroup();
  // HeadingRowCount limited to the rows; 0 unless the heading rows end on a row boundary.
  Integer GetRealHeadingRowCount();
  bool CanUseHeadingRowCount();
  // What the cell editor takes after a change: pending steps of its own into the editor's list,
  // the paddings, the vertical alignment, the colour under its cell. Each acts only on an open
  // cell editor.
  void MergeInplaceUndo(bool DestroyLists);
  void UpdateInplacePaddings();
  void UpdateInplaceVAlign();
  void ColorChanged();

  // ---- colours (RVTableColors.cpp)
  TColor GetColor(TRVTableColorProperty ColorType) const { return FColors[ColorType]; }
  // Undoable by the colour's name (RVTablePropsUndo.cpp).
  void SetColor(TRVTableColorProperty ColorType, TColor Value);
  static TColor GetDefaultColorValue(TRVTableColorProperty ColorType);
  // The effective colour of the cell covering (Row, Col), first match: the override colour, the
  // cell's own, heading rows, the last row, the first and last column, column bands, row bands;
  // then the table's Color when UseTableColor, and when that is none and UseParentBackground,
  // the background of the table's paragraph or the document's colour (formatted documents).
  TColor GetCellColor(Integer Row, Integer Col, bool UseTableColor, bool UseParentBackground);
  // The cell has no colour of its own scheme or is not opaque.
  bool IsCellTransparent(Integer Row, Integer Col);
  // Something under the cell shows through it: neither the cell nor the table is opaque, nor the
  // background of the table's paragraph in a formatted document.
  bool IsTransparentBehindCell(Integer Row, Integer Col);
  // The cell covering a slot; Row and Col become where it begins.
  TRVTableCellData* GetCoveringCell(Integer& Row, Integer& Col) const;

  // ---- borders (RVTableBorders.cpp)
  // Draws a border whose outer edge is the rectangle in canvas pixels (Row and Col -1: the
  // table's outer border): OnDrawBorder first (with the unconverted Width), then the border in
  // Style with the visible sides, grid lines on hidden sides (and, for Width 0, a grid outline)
  // when ShowGrid and not Printing; LastPixel (0 or 1) extends line ends. Nothing outside a
  // non-empty ClipRect.
  void DrawBorder(TCanvas* Canvas, Integer Left, Integer Top, Integer Right, Integer Bottom, TRVStyleLength Width,
                  TColor LightColor, TColor Color, TColor BackgroundColor, TRVTableBorderStyle Style, bool ShowGrid,
                  bool Editing, bool Printing, const TRect& ClipRect, TRVBooleanRect* VisibleBorders, Integer Row,
                  Integer Col, TRVColorMode ColorMode, TRVStyle* RVStyle, Integer LastPixel);
  enum TRVBorderSide { rvbsideLeft, rvbsideTop, rvbsideRight, rvbsideBottom };
  // A hidden side of the cell at (Row, Col) lies under the border of its neighbour (negative cell
  // spacing) or of the table (negative border spacing at the table's edge): no grid line there.
  bool IsBorderSideCovered(Integer Row, Integer Col, TRVBorderSide Side) const;

  // ---- painting (RVTablePaint.cpp)
  // Paints the table with its top-left corner at (Left, Top) minus (ExtraX, ExtraY) on the canvas:
  // background, rules, outer border, then every cell inside ClipRect (all zero: no clipping) with
  // its background, content and border. PrintingRVData and PrintPart are given only when a page
  // is printed (none on screen); PaintPart narrows the rows of a screen page.
  void DrawTable(Integer Left, Integer Top, TCanvas* Canvas, TRVItemDrawStates State, TRVStyle* AStyle,
                 TRVTableItemFormattingInfo* AFmt, bool DrawHeading, const TRect& ClipRect, TRVColorMode ColorMode,
                 TCustomRVData* PrintingRVData, TRVTablePrintPart* PrintPart, TRVTablePaintItemPart* PaintPart,
                 Integer ExtraX, Integer ExtraY, Integer PageNo, bool ForMetafile, Integer DrawItemNo);
  // What lies under a cell (the table's paragraph background where the table lets it through,
  // then the table's colour or picture) painted into a rectangle of Rect's size at (0, 0).
  void DrawBackgroundUnderCell(TCanvas* Canvas, TRVTableCellData* Cell, const TRect& Rect,
                               TRVGraphicInterface* GraphicInterface, bool AllowThumbnails);
  // No table colour, and a background picture that lets something through.
  bool IsSemiTransparentBackground() const;
  void FreeThumbnail() override;

  // ---- the mouse over the table and rule resizing (RVTableMouse.cpp). Points are in the table's
  // coordinates. The rule numbers: 0 the left (top) border, 1 .. ColCount - 1 (RowCount - 1) the
  // inner rules, ColCount (RowCount) the right (bottom) border, -1 none. MinX is the start of the
  // column left of the rule (-1 for the left border), ZeroChangeX where the rule stands now.
  // Without IsStrict a point outside the table is taken at its nearest edge.
  Integer GetVerticalRuleNo(Integer X, Integer& MinX, Integer& ZeroChangeX, bool IsStrict);
  Integer GetHorizontalRuleNo(Integer Y, Integer& MinY, Integer& ZeroChangeY, bool IsStrict);
  // The column (row) whose content range holds the coordinate; -1 for none.
  Integer GetColAtX(Integer X) const;
  Integer GetRowAtY(Integer Y) const;
  // In an ascending list: the last index when V is at least the last value, else the largest
  // index whose value is below V (0 when none is, and for lists of fewer than 2 entries).
  static Integer FindStartBefore(Integer V, const TRVIntegerList& List);
  // The cell under the mouse: a cell's box less margins that leave its rules and the selecting
  // borders to the table; the last answer is tried first.
  bool GetCellAtMouse(Integer X, Integer Y, Integer& Row, Integer& Col);
  bool MouseMove(TShiftState Shift, Integer X, Integer Y, Integer ItemNo, TCustomRVData* ARVData) override;
  bool MouseDown(Integer Button, TShiftState Shift, Integer X, Integer Y, Integer ItemNo,
                 TCustomRVData* ARVData) override;
  bool MouseUp(Integer Button, TShiftState Shift, Integer X, Integer Y, Integer ItemNo,
               TCustomRVData* ARVData) override;
  void MouseLeave() override;
  // The document's XOR image during a rule drag (X, Y: the mouse in the document's client area).
  void DrawResizeLine(TObject* Sender, TShiftState Shift, Integer X, Integer Y);
  // Width (Height): pixels from the column's (row's) start to the dragged rule. One undo step
  // of the cells' best widths (heights); an index outside the grid or a table without a layout
  // raises RVTableErrorInvalidIndex before anything changes. Without Shift the right neighbour
  // keeps its right edge.
  void ResizeRow(Integer Index, Integer Height);
  void ResizeCol(Integer Index, Integer Width, bool Shift);
  TMouseMoveEvent ResizeLineHandler();
  // A rule of this table is being dragged in Data.
  bool IsDraggingRule(TCustomRVFormattedData* Data);
  // The XOR image, the capture and the drags of the table end (it leaves its document).
  void DropMouseState();

 private:
  bool InCellHitBox(Integer Row, Integer Col, Integer X, Integer Y);
  bool InCellContentBox(TRVTableCellData* Cell, Integer X, Integer Y);
  // FLastCellMovedAbove while it is still a cell of the grid (cleared otherwise).
  TRVTableCellData* LastCellMovedAbove();
  void LeaveLastCell();
  void AfterResize(bool Rows, Integer Index, Integer ModifyData);

 public:
  // ---- cell selection, structure editing and operations on many cells (RVTableSelection.cpp,
  // RVTableStructure.cpp, RVTableCellOps.cpp; the lookups are with the item services below). A
  // rectangle is top row, left column and the two spans; a position on a covered slot means the
  // cell covering it.
  // The raw anchor and offsets; the result is whether a cell selection exists.
  bool GetSelectionBounds(Integer& StartRow, Integer& StartCol, Integer& RowOffs, Integer& ColOffs);
  // The bounding box of the cells met along the edges of the selected rectangle (for saving the
  // selection).
  bool GetFullSelectionBounds(bool IncludeEditedCell, Integer& TopRow, Integer& LeftCol, Integer& ColSpan,
                              Integer& RowSpan);
  // Whether the cell covering (Row, Col) overlaps the selection rectangle.
  bool IsCellSelected(Integer Row, Integer Col);
  // Selects the rectangle from the anchor to the anchor plus the offsets, both held to the grid.
  void Select(Integer StartRow, Integer StartCol, Integer RowOffs, Integer ColOffs);
  void SelectRows(Integer StartRow, Integer Count) { Select(StartRow, 0, Count - 1, ColCount() - 1); }
  void SelectCols(Integer StartCol, Integer Count) { Select(0, StartCol, RowCount() - 1, Count - 1); }
  void Deselect();
  void DeselectPartial() override { Deselect(); }
  // Anchors a new selection at a cell: at once from the keyboard, with the mouse captured
  // otherwise (the selection exists once the mouse leaves the anchor cell).
  bool StartSelecting(Integer Row, Integer Col, bool FromKeyboard);
  // Every cell carries rvstCompletelySelected exactly while it is selected; the In variant walks
  // only the old and the new rectangle.
  void UpdateCellSelection();
  void UpdateCellSelectionIn(Integer OldStartRow, Integer OldStartCol, Integer OldColOffs, Integer OldRowOffs);
  // The cell editor and its cell; nil with (-1, -1) when none is open.
  TCustomVazeVedaEdit* GetEditedCell(Integer& Row, Integer& Col);
  // Structure commands: each is one undo step of the editor (the grid's records) and leaves the
  // cell editor closed; index errors raise RVTableErrorInvalidIndex before anything changes.
  void InsertRows(Integer Index, Integer Count, Integer CopyIndex, bool Select);
  void InsertCols(Integer Index, Integer Count, Integer CopyIndex, bool Select);
  // Around the selection or the edited cell; the document's beep without either.
  void InsertRowsAbove(Integer Count);
  void InsertRowsBelow(Integer Count);
  void InsertColsLeft(Integer Count);
  void InsertColsRight(Integer Count);
  void DeleteRows(Integer Index, Integer Count, bool DecreaseHeight, bool EditCellAfter);
  void DeleteCols(Integer Index, Integer Count, bool DecreaseWidth, bool EditCellAfter);
  void DeleteSelectedRows();
  void DeleteSelectedCols();
  // Rows (columns) in which no cell begins, one step each.
  void DeleteEmptyRows();
  void DeleteEmptyCols();
  bool CanMergeCells(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan, bool AllowMergeRC) {
    return FRows->CanMergeCells(TopRow, LeftCol, ColSpan, RowSpan, AllowMergeRC);
  }
  void MergeCells(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan, bool AllowMergeRC);
  bool CanMergeSelectedCells(bool AllowMergeRC);
  void MergeSelectedCells(bool AllowMergeRC);
  void UnmergeCells(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan, bool UnmergeRows,
                    bool UnmergeCols);
  void UnmergeSelectedCells(bool UnmergeRows, bool UnmergeCols);
  // Every selected cell into ColCount columns (RowCount rows); the result stays selected.
  void SplitSelectedCellsVertically(Integer ColCount);
  void SplitSelectedCellsHorizontally(Integer RowCount);
  // Emptying the selected cells (each keeps one empty text item in its first styles).
  bool CanDeletePartiallySelected() override;
  void DeletePartiallySelected() override;
  // A paragraph or text operation applied to the content of every cell (or every selected cell)
  // through a hidden editor; ConvType is a TRVEStyleConversionType.
  void ApplyToCells(Integer ConvType, Integer UserData, bool SelectedOnly);

  // The editing document's item bracket around a change of the table (0 outside an editor).
  Integer BeginModify();
  void EndModify(Integer ModifyData);
  void EditorChangeEx(bool ClearRedo);
  void EditorChange() { EditorChangeEx(true); }
  // OnCellEditing's answer (true without a handler).
  bool CanEditCell(Integer Row, Integer Col, bool Automatic);
  bool OwnsControl(TControl* AControl) const override;
  // The first cell (row by row) whose shown document holds the control as an item.
  TRVTableCellData* GetCellWhichOwnsControl(TControl* AControl, Integer& ARow, Integer& ACol, Integer& AItemNo) const;

  // ---- row boundaries (RVTableColors.cpp)
  // No cell over columns FirstCol .. LastCol (LastCol < 0: the last column) of Row continues below
  // it; true for Row equal to the row count.
  bool CanSplitBelowRow(Integer Row, Integer FirstCol, Integer LastCol) const;
  // The first row from Row down below which no cell continues (the table may be cut after it).
  Integer GetSplitRowBelow(Integer Row) const;
  // The last row from Row up in which every covering cell begins (the table may be cut before it).
  Integer GetSplitRowAbove(Integer Row) const;
  Integer GetIntegerProperty(TRVTableIntProperty Index) const { return FIntegerProperties[Index]; }
  // Undoable by the property's name (RVTablePropsUndo.cpp).
  void SetIntegerProperty(TRVTableIntProperty Index, Integer Value);

  // ---- published properties; the setters of an inserted table are undoable (RVTablePropsUndo.cpp)
  template <TRVTableColorProperty P>
  TColor ColorProp() const {
    return FColors[P];
  }
  template <TRVTableColorProperty P>
  void SetColorProp(TColor Value) {
    SetColor(P, Value);
  }
  template <TRVTableIntProperty P>
  Integer IntProp() const {
    return FIntegerProperties[P];
  }
  template <TRVTableIntProperty P>
  void SetIntProp(Integer Value) {
    SetIntegerProperty(P, Value);
  }
  TRVOpacity Opacity() const { return FOpacity; }
  void SetOpacity(TRVOpacity Value);
  TGraphic* BackgroundImage() const;
  void SetBackgroundImage(TGraphic* Value);
  TRVItemBackgroundStyle BackgroundStyle() const;
  void SetBackgroundStyle(TRVItemBackgroundStyle Value);
  TRVGraphicHolder* BackgroundImageGraphicHolder() const;
  void AssignBackgroundImage(TGraphic* Graphic, bool Copy);
  TRVTableOptions Options() const { return FOptions; }
  void SetOptions(TRVTableOptions Value) { FOptions = Value; }
  TRVTablePrintOptions PrintOptions() const { return FPrintOptions; }
  void SetPrintOptions(TRVTablePrintOptions Value) { FPrintOptions = Value; }
  TRVHTMLLength BestWidth() const { return FBestWidth; }
  void SetBestWidth(TRVHTMLLength Value);
  const TRVUnicodeString& TextRowSeparator() const { return FTextRowSeparator; }
  void SetTextRowSeparator(const TRVUnicodeString& Value) { FTextRowSeparator = Value; }
  const TRVUnicodeString& TextColSeparator() const { return FTextColSeparator; }
  void SetTextColSeparator(const TRVUnicodeString& Value) { FTextColSeparator = Value; }
  const TRVUnicodeString& BackgroundImageFileName() const { return FBackgroundImageFileName; }
  void SetBackgroundImageFileName(const TRVUnicodeString& Value) { FBackgroundImageFileName = Value; }
  TRVStyleLength BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(TRVStyleLength Value);
  TRVTableBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TRVTableBorderStyle Value);
  TRVStyleLength BorderVSpacing() const { return FBorderVSpacing; }
  void SetBorderVSpacing(TRVStyleLength Value);
  TRVStyleLength BorderHSpacing() const { return FBorderHSpacing; }
  void SetBorderHSpacing(TRVStyleLength Value);
  TRVBooleanRect* VisibleBorders() const { return FVisibleBorders.get(); }
  void SetVisibleBorders(TRVBooleanRect* Value) { FVisibleBorders->Assign(Value); }
  TRVStyleLength CellHPadding() const { return FCellHPadding; }
  void SetCellHPadding(TRVStyleLength Value);
  TRVStyleLength CellVPadding() const { return FCellVPadding; }
  void SetCellVPadding(TRVStyleLength Value);
  // The mean of the two paddings (halves to even); setting sets both.
  TRVStyleLength GetCellPadding() const;
  void SetCellPadding(TRVStyleLength Value);
  TRVTableBorderStyle CellBorderStyle() const { return FCellBorderStyle; }
  void SetCellBorderStyle(TRVTableBorderStyle Value);
  TRVStyleLength CellBorderWidth() const { return FCellBorderWidth; }
  void SetCellBorderWidth(TRVStyleLength Value);
  TRVStyleLength CellVSpacing() const { return FCellVSpacing; }
  void SetCellVSpacing(TRVStyleLength Value);
  TRVStyleLength CellHSpacing() const { return FCellHSpacing; }
  void SetCellHSpacing(TRVStyleLength Value);
  TRVStyleLength VRuleWidth() const { return FVRuleWidth; }
  void SetVRuleWidth(TRVStyleLength Value);
  TRVStyleLength HRuleWidth() const { return FHRuleWidth; }
  void SetHRuleWidth(TRVStyleLength Value);
  bool VOutermostRule() const { return FVOutermostRule; }
  void SetVOutermostRule(bool Value);
  bool HOutermostRule() const { return FHOutermostRule; }
  void SetHOutermostRule(bool Value);
  // Storage rules of the paddings: one value when both are equal, each alone otherwise, none at 1.
  bool IsCellHPaddingStored() const { return FCellHPadding != FCellVPadding && FCellHPadding != 1; }
  bool IsCellVPaddingStored() const { return FCellVPadding != FCellHPadding && FCellVPadding != 1; }
  bool IsCellPaddingStored() const { return FCellHPadding == FCellVPadding && FCellHPadding != 1; }
  bool IsVisibleBordersStored() const { return !FVisibleBorders->IsAllEqual(true); }

  // ---- virtual operations of the item that this class overrides
  void DefineProperties(TFiler& Filer) override;
  bool GetBoolValue(TRVItemBoolProperty Prop) const override;
  bool GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const override;
  void PaintFullWidth(Integer Left, Integer Right, Integer Top, TCanvas* Canvas, TRVItemDrawStates State,
                      TRVStyle* AStyle, const TRect& ClipRect, TCustomRVData* ARVData, Integer ADrawItemNo,
                      Integer ExtraX, Integer ExtraY, TRVMultiDrawItemPart* PaintPart, bool ForMetafile) override;
  void BeforeLoading(TRVLoadFormat FileFormat) override;
  void AfterLoading(TRVLoadFormat FileFormat) override;
  bool PartiallySelected() const override { return FState.Contains(rvtsSelExists); }
  void StartExport() override { ++BusyCount; }
  void EndExport() override { --BusyCount; }
  void Inserting(TCustomRVData* ARVData, TRVUnicodeString& AText, bool Safe) override;
  void Inserted(TCustomRVData* ARVData, Integer ItemNo) override;
  void ChooseSubRVData(TRVStoreSubRVData* StoreState) override;
  void CleanUpChosen() override;
  void ResetSubCoords() override;
  Integer GetSoftPageBreakDY(Integer Data) override;
  void AdjustInserted(Integer X, Integer Y, bool adjusty, TCustomRVData* ARVData) override;
  bool PlacesWhenAdjusted() const override { return true; }
  Integer GetMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas, TCustomRVData* ARVData) override;
  void OnDocWidthChange(Integer DocWidth, TRVDrawLineInfo* dli, TCanvas* Canvas, TCustomRVData* ARVData,
                        const TRVScreenAndDevice* sad, Integer& HShift, Integer& Desc,
                        TRVDocWidthChangeStates State) override;
  Integer GetHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) override { return Fmt->FHeight; }
  Integer GetWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) override { return Fmt->FWidth; }
  bool HasThumbnail() const override { return FBackground && FBackground->HasThumbnail(); }
  bool OwnsInplaceEditor(TControl* AEditor) const override;
  void MovingToUndoList(Integer ItemNo, TCustomRVData* ARVData, TRVUndoInfo* AContainerUndoItem) override;
  void MovingFromUndoList(Integer ItemNo, TCustomRVData* ARVData) override;
  void Hiding(TCustomRVData* ARVData) override;
  bool GetExtraStrProperty(TRVExtraItemStrProperty Prop, TRVUnicodeString& Value) const override;
  bool SetExtraStrProperty(TRVExtraItemStrProperty Prop, const TRVUnicodeString& Value) override;

  // ---- printing (RVTablePrint*.cpp, RVTablePrint.h)
  // The print draw item: the device layout of the table and one printable document per cell.
  TObject* CreatePrintingDrawItem(TCustomRVData* ARVData, TParaInfo* ParaStyle,
                                  const TRVScreenAndDevice* sad) override;
  // Prints the page part Part of the table's print draw item DItemNo of ARVData (the whole table
  // for nullptr); another draw item or part class raises the invalid-cast error.
  void Print(TCanvas* Canvas, Integer X, Integer Y, Integer x2, bool Printing, bool Preview, bool Correction,
             const TRVScreenAndDevice& sad, TRVMultiDrawItemPart* Part, TRVColorMode ColorMode,
             TCustomRVData* ARVData, Integer DItemNo, Integer PageNo, bool ForMetafile) override;
  // Under an item printed inside a cell: the table's picture or colour, then (unless
  // ItemBackgroundLayer is 1) the printed cell's.
  void DrawBackgroundForPrinting(TCanvas* Canvas, const TRect& Rect, const TRect& FullRect, TRVColorMode ColorMode,
                                 Integer ItemBackgroundLayer, TRVGraphicInterface* GraphicInterface, bool AllowBitmaps,
                                 TControl* AControl) override;
  // ---- RTF output (RVTableRTF.cpp)
  // The colours the rows will name, then each cell document's own (list counts also without
  // tables); the rows, each with its row and cell definitions around the cell documents, which
  // write themselves at ALevel + 1. Nothing for a table without rows or columns.
  void FillRTFTables(TCustomRVRTFTables* RTFTables, TRVIntegerList* ListOverrideCountList,
                     TCustomRVData* ARVData) override;
  void SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel, TRVRTFSavingData* SavingData,
               Integer DocType, bool HiddenParent) override;
  // The selected cells: the smallest rectangle that holds every cell met along the selection's
  // edges, as a table of its own, with the content of the selected cells only (the whole table
  // without a selection).
  void SaveRTFSelection(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel,
                        TRVRTFSavingData* SavingData, Integer DocType, bool HiddenParent) override;
  // The selected cells' rectangle as a table of its own; nullptr without selected cells.
  std::unique_ptr<TRVTableItemInfo> SelectedCellsTable();
  // ---- DocX output (RVTableDocX.cpp)
  // One w:tbl element: the table's properties and column grid, then each row with its properties
  // and its cells, whose documents write their paragraphs through the document writer. Nothing
  // for a table without rows or columns.
  void SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                 bool HiddenParent) override;
  // The selected cells as a table of their own, as SaveRTFSelection gives them.
  void SaveOOXMLSelection(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                          bool HiddenParent) override;
  // The exports take column widths from a layout of this grid: a table never laid out, or laid out
  // for another number of columns, is laid out for its document's width (600 pixels without one).
  void FormatForExport(TCustomRVData* ARVData);
  // The colours of the left and top sides (C1) and of the right and bottom sides (C2) of an
  // exported border: the two colours of the raised and lowered styles, else the colour alone.
  static void GetExportBorderColors(TRVTableBorderStyle BorderStyle, TColor Color, TColor LightColor, TColor& C1,
                                    TColor& C2);
  // ---- HTML (RVTableHTML.cpp): the table element, its rows and cells with their spans, and the
  // cells' documents through the saving data's writer (classic, or with the style sheet).
  void SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                  TRVHTMLSavingData* SavingData) override;

  // ---- RVF and component streams (RVTableStream.cpp, RVTableStream.h)
  // The RVF item: header, text, extra properties ("colwidths" for a page part saved with its
  // device record), the pictures line ("1" inside, "2" asked for) and the component stream (hex,
  // or a binary block).
  void SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo, const TRVUnicodeString& Name,
               TRVMultiDrawItemPart* Part, bool ForceSameAsPrev, const TRVScreenAndDevice* PSaD) override;
  void SaveRVFSelection(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo) override;
  bool ReadRVFLine(const TRVRawByteString& s, TCustomRVData* ARVData, Integer ReadType, Integer LineNo,
                   Integer LineCount, TRVUnicodeString& Name, TRVFReadMode& ReadMode, TRVFReadState& ReadState,
                   bool UTF8Strings, bool& UTF8Complete, bool& AssStyleNameUsed, Integer PixelsPerInch) override;
  Integer GetRVFExtraPropertyCount() const override;
  void SaveRVFExtraProperties(TStream& Stream) const override;
  // "colwidths": the device resolution, the table width and the column widths.
  bool SetExtraCustomProperty(const TRVAnsiString& PropName, const TRVUnicodeString& Value) override;
  // The component stream of the table. A load reads into a table of its own and replaces this
  // table's grid and properties only when the whole stream was read; a failed load leaves the
  // table as it was. A save or load while another one of this table runs raises "VazeVeda Error".
  void LoadFromStream(TStream& Stream);
  void LoadFromStreamEx(TStream& Stream, Integer StartRow, Integer StartCol, bool AllowReset);
  void SaveToStream(TStream& Stream);
  void SaveRowsToStream(TStream& Stream, Integer Index, Integer Count, bool FragmentOnly);
  void SaveRectangleToStream(TStream& Stream, Integer TopRow, Integer LeftCol, Integer ARowCount, Integer AColCount,
                             bool SelectionOnly, bool FragmentOnly);
  // "C" of the component stream (the save info says where and how).
  void ReadCells(TReader& Reader);
  void WriteCells(TWriter& Writer);
  // Set by the pictures line "2": the pictures are asked for once the stream has been read.
  bool FRVFPicturesOutside = false;
  // A table read from RVF is not valid (the reader drops it) until its stream has been read.
  bool FRVFStreamPending = false;
  bool ReadRVFHeaderTail(const char*& P, TCustomRVData* ARVData, bool UTF8Strings, bool& AssStyleNameUsed) override {
    FRVFStreamPending = true;
    return true;
  }

  // ---- width and layout (RVTableFormat.cpp, RVTableFormatCells.cpp)
  // Every cell forgets the minimum width and the lines it remembers when they were made in
  // another document than the one the table lies in now, before the pass without caching that
  // runs, or before the last one that laid out the table's document whole (the table missed it:
  // its screen layout is made whole again too). Each measuring and layout of the table starts
  // with it.
  void DropCellLayoutsMadeElsewhere();
  // The minimum width in device pixels of cursad = sad (restored afterwards).
  Integer CalcMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas, bool UseCellBestWidths);
  // Every column has a cell of its own (one that starts in it, spanning or not), none covers a
  // slot with a percentage, and every column ends a cell of absolute width.
  bool AreAllColumnsFixed();
  // Borders, border spacing, spacing between columns and the cells' borders, horizontally.
  Integer GetHorzExtraWidth();
  // The canvas the cells' content is measured on: the one the table is handed, but nil (each
  // cell its own) on the screen for a table in the cell editor's document: that document has a
  // canvas of its own, which the table is handed, while the cells lay out on the root's (on
  // another canvas their text would count as measured on a formatting canvas and be scaled).
  TCanvas* CellsCanvas(TCanvas* Canvas);
  // The table's width and column widths for DocWidth, then cells and rows.
  void FormatTable(Integer DocWidth, TRVTableItemFormattingInfo* AFmt, TCanvas* Canvas, TRVDocWidthChangeStates AState,
                   TRVGraphicInterface* GraphicInterface);
  // The second half of FormatTable: column starts, cells, row heights and places, rotated cells,
  // AfterFormat.
  void FormatRowsAndCells(TRVTableItemFormattingInfo* AFmt, TCanvas* Canvas, TRVDocWidthChangeStates AState,
                          TRVGraphicInterface* GraphicInterface);
  void FormatCells(TRVTableItemFormattingInfo* AFmt, bool NoCaching, bool Reformatting, bool& HasRotatedCells);
  // The stamp of the lists of markers and sequence items that the table's numbers belong to.
  Int64 NumbersStamp() const;
  // The cells held numbered items at the last layout, and a count gave a marker or a sequence
  // item of their lists another text since.
  bool NumbersMayHaveChanged() const;
  void PlaceRows(TRVTableItemFormattingInfo* AFmt);
  // The cell editor takes its cell's width (and is laid out again when that stayed and the pass
  // reformats), for the editor on a cell with (Vertical) or without vertical text.
  void SyncInplaceEditor(bool Vertical, bool Reformatting);
  void FormatRotatedCells(TRVTableItemFormattingInfo* AFmt, bool NoCaching, bool Reformatting);
  // A short layout of Fmt: the bands of the edited row (with EditedRow) and of the cells whose
  // numbers a count changed since the last layout laid out again, their cells formatted to their
  // widths as the whole table formats them, and the rows after them moved by the change of their
  // heights. False (nothing changed) where the bands' heights may not be taken alone: a cell of
  // a band runs vertically, a cell whose numbers changed has another content minimum, the edited
  // cell's editor is closed or must be laid out again for new paddings, or Fmt is no complete
  // screen layout of the grid.
  bool LayOutShort(TRVDocWidthChangeStates AState, bool EditedRow, TCanvas* Canvas);
  // The edited cell's content minimum as the columns' widths take it (0 when the table ignores
  // content widths); -1 without a cell editor on one of the table's cells.
  Integer InplaceCellMinWidth(TCanvas* Canvas);
  // Screen pixels to device pixels of cursad vertically (unchanged without one).
  Integer ScreenToDeviceY(Integer Value) const;
  // Device pixels of cursad for a length of the style sheet (a non-zero length at least 1).
  Integer PxX(TRVStyleLength Value) const;
  Integer PxY(TRVStyleLength Value) const;

  // ---- new virtual operations, in this order
  virtual void AfterFormat(TRVTableItemFormattingInfo* AFmt) {}
  virtual void AfterPagination(TRVTableItemFormattingInfo* AFmt, TRVList* PartsList,
                               const TRVScreenAndDevice* sad) {}
  // Drawn over a cell's background (painted in its normal colour, on the cell's first page);
  // OnScreen is false for a printing layout.
  virtual void DrawCellDecoration(TCanvas* Canvas, const TRect& R, Integer Row, Integer Col, bool OnScreen,
                                  bool AllowThumbnails, const TRVScreenAndDevice* sad,
                                  TRVTableItemFormattingInfo* AFmt) {}
  // The class of new cells; every cell the grid makes is of it.
  virtual TClass GetCellClass() { return TRVTableCellData::StaticClass(); }
  virtual void BeforePaint(bool Flag) {}
  // At the end of painting on screen: the table's corner on the canvas, the painted rows, the
  // distances between padded cell areas (H vertical, G horizontal) and the cell paddings.
  virtual void AfterPaint(Integer Left, Integer Top, TCanvas* Canvas, Integer FirstRow, Integer LastRow, Integer H,
                          Integer G, Integer VP, Integer HP) {}
  // After each cell painted on screen (its padded area on the canvas).
  virtual void DrawCellOverlay(Integer Row, Integer Col, Integer Left, Integer Top, Integer Width, Integer Height,
                               TCanvas* Canvas) {}
  // Copies a cell's attributes to the cell at (Row, Col) as undoable steps.
  virtual void AssignCellAttributesWithUndo(Integer ItemNo, Integer Row, Integer Col, TRVTableCellData* Source,
                                            bool IncludeSize, Integer DivColSpan, Integer DivRowSpan);
  virtual TClass GetFormattingInfoClass() { return TRVTableItemFormattingInfo::StaticClass(); }
  virtual void GetExtraCellBackgroundCSS(Integer Row, Integer Col, TRVHTMLSavingData* SavingData,
                                         TRVAnsiString& Images, TRVAnsiString& Positions) {
    Images.clear();
    Positions.clear();
  }
  // Copies the table-level properties of another table (with the table services).
  virtual void AssignProperties(TRVTableItemInfo* Source);

  // ---- item services: styles, units, sub-documents, pages, the formatting block
  // (RVTableSubData.cpp, RVTableFormatStream.cpp). Cells are visited row by row, left to right,
  // covered slots skipped.
  void MarkStylesInUse(TRVDeleteUnusedStylesData& Data) override;
  void UpdateStyles(TRVDeleteUnusedStylesData& Data) override;
  void ChangeParagraphStyles(const TRVIntegerList* ParaMapList, const TRVIntegerList* NewIndices,
                             TRVIntegerList* OldIndices, Integer& Index) override;
  void ChangeTextStyles(const TRVIntegerList* TextMapList, const TRVIntegerList* NewIndices,
                        TRVIntegerList* OldIndices, Integer& Index) override;
  void ApplyStyleConversionToSubRVDatas(Integer UserData, bool SelectedOnly, Integer ConvType) override;
  // The cells (their items too with Recursive), then the table's lengths; nothing recorded for
  // undo.
  void ConvertToDifferentUnits(TRVStyle* ARVStyle, TRVStyleUnits OldUnits, TRVStyleUnits NewUnits,
                               bool Recursive) override;
  // The document of the cell at a point of the table (the cell editor's while it edits it).
  TCustomRVData* GetSubRVDataAt(Integer X, Integer Y, bool ReturnClosest) override;
  // The cells in reading order; StoreState holds a TRVTableStoreSubRVData. Every nil answer
  // frees StoreState (an empty table, a record of another kind, a position outside the grid, a
  // move past either end).
  TCustomRVData* GetSubRVData(std::unique_ptr<TRVStoreSubRVData>& StoreState, TRVSubRVDataPos Position,
                              TCustomRVData* CurRVData) override;
  void ClearSoftPageBreaks() override;
  void AdjustSubitemsDIWidth(Integer PageNo, Integer PageCount, TRVMultiDrawItemPart* Part, TRVDrawLineInfo* DrawItem,
                             const TRVScreenAndDevice* PSaD) override;
  // -1, the four layout lists, the size, then each cell's rectangle and its document's block.
  void SaveFormattingToStream(TStream& Stream) override;
  // Reads aside and commits whole: on a fault (a count other than the grid's, a count past the
  // end, a damaged cell block) EReadError names it and the layout, the cells' rectangles and
  // their draw items stay as they were.
  void LoadFormattingFromStream(TStream& Stream) override;
  // The cell covering (Row, Col) becomes the main document's chosen sub-document; outside the
  // grid nothing happens.
  void ChooseCell(Integer Row, Integer Col);
  void UnassignChosenCell();
  // Outside the grid: -1, -1; a covered slot: the covering cell's position.
  void ValidateChosenCell();
  bool ChosenCellHasSelection();
  // The main document's selection covers the whole table.
  bool IsInsideSelection();
  // FirstRow < 0: the first row after the usable heading rows; LastRow < 0: the last row.
  bool HasPageBreakBeforeRows(Integer FirstRow, Integer LastRow);
  // Places the open cell editor at a rectangle of the main document (height capped at 10000),
  // and lays it out again when rvtsFormatInplace asks for it.
  void SetInplaceBounds(Integer Left, Integer Top, Integer Width, Integer Height);
  // The cell editor's document laid out again whole (its margins or alignment changed), which
  // clears rvtsFormatInplace.
  void FormatInplaceEditor();
  bool HasBackgroundImage() const;
  // The picture's own bytes (no size prefix); nothing without a picture holder.
  void SaveBackgroundImageToStream(TStream& Stream);
  void SaveBackgroundImageToFile(const UnicodeString& FileName);
  // The item number, in the outermost document, of the item holding the table.
  Integer GetTopLevelItemNo();
  // Live spelling starts again at the table's item.
  void ResetLiveSpelling();
  // The smallest rectangle holding the cells at both corners of the selection with their spans
  // (merged cells between them do not widen it); without a selection, the edited cell's with
  // IncludeEditedCell. A selection whose corners left the grid (rows removed under it) is dropped
  // first.
  bool GetNormalizedSelectionBounds(bool IncludeEditedCell, Integer& TopRow, Integer& LeftCol, Integer& ColSpan,
                                    Integer& RowSpan);
  // The cell under a point in the table's coordinates of its current layout; unless
  // IgnoreBorders, none on spacings, borders and the outermost pixel of a cell.
  bool GetCellAt(Integer X, Integer Y, Integer& Row, Integer& Col, bool IgnoreBorders = false);
  // The cell reached from (Row, Col) in a direction; false at the table's ends (with the system
  // beep for Next and Prev unless Quiet), and for the four sides from a covered slot. Next past
  // the last cell appends a row (one undo step) when CanAddRow and the editor allows it.
  bool GetCellTo(Integer Row, Integer Col, TRVCellDirection Dir, Integer& NewRow, Integer& NewCol, bool Quiet,
                 bool CanAddRow);
  // ---- plain text, focus, cell entry and hyperlink numbers (RVTableText.cpp, RVTableFocus.cpp)
  // Every cell's whole text (the cell editor's document for the edited cell) in reading order;
  // TextColSeparator after every column but the last (covered slots too), TextRowSeparator
  // between rows. An odd byte count raises "Can't perform Unicode operation".
  TRVUnicodeString AsText(TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                          TRVTextSavingData* SavingData) override;
  // The selected cells of each row in column order, TextColSeparator between two of them and
  // TextRowSeparator after every row that wrote one; UTF-16LE without a mark.
  void SaveTextSelectionW(TStream& Stream, TCustomRVData* ARVData, TRVTextSavingData* SavingData) override;
  // The caret comes in from the text around the table (From is a TRVEnterDirection; Coord the
  // caret's x in the table for rvedTop and rvedBottom): the cell editor opens on the first cell,
  // the cell covering the last slot, or the cell under Coord in the first or last row, the caret
  // at its start, its end, or nearest to Coord. True when the editor now edits that cell; false
  // on a table without rows or without rvtoEditing, or when no column lies under Coord.
  bool EnterItem(Integer From, Integer Coord) override;
  // Hyperlinks numbered through the cells in reading order from StartJumpNo, which moves past
  // them; every cell's FirstJumpNo is the main document's, and the cell editor's document numbers
  // the edited cell's links.
  void BuildJumps(Integer& StartJumpNo) override;
  // Tab focus through the focusable items of the cells in reading order (from the first or last
  // cell when no cell holds it); false past either end, with no cell focused.
  bool MoveFocus(bool GoForward, TCustomRVData*& TopLevelRVData, Integer& TopLevelItemNo) override;
  void ClearFocus() override;
  // The cell and item owning a control that took the focus become the focused ones.
  bool AdjustFocusToControl(TControl* Control, TCustomRVData*& TopLevelRVData, Integer& TopLevelItemNo) override;
  // A cell took the focus: it becomes the focused cell and the main document's focus moves to
  // the table.
  void AdjustFocusToCell(Integer Row, Integer Col, TCustomRVData* TopLevelRVData, Integer TopLevelItemNo);
  // FocusedCellRow and FocusedCellCol outside the grid become -1, -1; a covered slot becomes the
  // cell covering it.
  void ValidateFocusedCell();
  // Shift+arrows (0x25-0x28) move the far corner of a cell selection by one slot, never past the
  // grid's edge; back on the anchor, a cell editor closed for the selection opens again. A
  // selection left outside the grid is dropped first and the key is ignored.
  void KeyDown(Word Key, TShiftState Shift) override;
  // ---- the cell editor (RVTableInplace.cpp). EditCell opens it on a cell after asking
  // OnCellEditing (EditCellEx with Unquestioning skips the question); in a viewer the cell only
  // becomes the chosen sub-document. CreateInplace closes the old editor, moves the cell's items
  // into a new one laid over the cell and gives it the focus; DestroyInplace closes it at once
  // (items back, the cell formatted again unless ReformatCell is false, which closes it as the
  // document is cleared) and frees it once the message being handled returns. SaveInplace closes
  // it keeping its cell and selection, RestoreInplace reopens it there.
  void EditCell(Integer Row, Integer Col);
  void EditCellEx(Integer Row, Integer Col, bool Unquestioning);
  void CreateInplace(Integer ItemNo, Integer Row, Integer Col, bool ABuildJumps, bool CaretAtStart, bool CaretAtEnd,
                     bool SetTime, bool Unquestioning);
  void DestroyInplace(bool ReformatCell);
  void SaveInplace();
  void RestoreInplace();
  // Called by the closing editor: its steps merged, its items back in the cell, OnCellEndEdit.
  void InplaceDeleted(bool Clearing, TRVTableInplaceEdit* Editor);
  void UpdateStoredInplaceSelection();
  // The outer editor opens a step: the cell editor's steps so far become one step first.
  void FinalizeUndoGroup() override;
  // The editor's handlers: after each change (the table reformats when the cell's size
  // changed), the caret leaving the cell (Direction a TRVGetOutDirection), and the mouse and
  // drag events passed to the outer control (Button a TMouseButton, State a TDragState).
  void InplaceChangeEx(TObject* Sender, bool ClearRedo);
  void InplaceCaretGetOut(TObject* Sender, Integer Direction);
  void InplaceRVMouseUpDown(TObject* Sender, Integer Button, TShiftState Shift, Integer ItemNo, Integer X, Integer Y,
                            bool Down);
  void InplaceMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y);
  void InplaceDragOver(TObject* Sender, TObject* Source, Integer X, Integer Y, Integer State, bool& Accept);
  void InplaceDragDrop(TObject* Sender, TObject* Source, Integer X, Integer Y);

 private:
  void InitTable(Integer nRows, Integer nCols, TCustomRVData* AMainRVData);
  void FreeEmptyBackground();
  void AfterBackgroundChange();
  // The cells' background holders follow the document's picture cache.
  void MoveBackgroundsToCache(TCustomRVData* ARVData);
  // ---- selection and structure editing helpers
  // Drops a selection whose anchor or far corner lies outside the grid.
  void RepairSelection();
  // The normalized rectangle of a selection from (StartRow, StartCol) with the offsets; false
  // when a corner lies outside the grid.
  bool SelectionRect(Integer StartRow, Integer StartCol, Integer RowOffs, Integer ColOffs, Integer& TopRow,
                     Integer& LeftCol, Integer& ColSpan, Integer& RowSpan) const;
  // Marks the cells that begin inside the rectangle (all cells when RowSpan is negative).
  void MarkCellsIn(Integer TopRow, Integer LeftCol, Integer ColSpan, Integer RowSpan);
  // The cell editor back on the cell covering (Row, Col) after rows or columns went.
  void ReopenCellEditor(Integer Row, Integer Col);
  // DeleteRows (DeleteCols when Cols).
  void DeleteBlock(bool Cols, Integer Index, Integer Count, bool Decrease, bool EditCellAfter);
};

// A table of automatic width (BestWidth 0) goes to RTF as autofit; off unless the host turns it on.
extern bool RVTableAutofit;

// Loads the program's cursors of selecting rows and columns into the screen's table.
constexpr TCursor crRVSelectCol = 105, crRVSelectRow = 104;
void RVLoadTableCursors();
