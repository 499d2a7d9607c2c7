// The cell editor: an editor control laid over one table cell while that cell is edited, and its
// document, which stands in for the cell. The cell's items live in this document while the editor
// is open (the table moves them in and back, RVTableInplace.cpp). The document answers every
// question about its place among the documents through the cell (geometry, rotation, background,
// line order); the control defers to the outer editor (read-only state, undo and redo once its own
// lists are empty, RTF settings) and turns keys and mouse gestures into moves between cells,
// selections across cells and events of the outer control.
//
// Life: the table creates it, binds it (SetParentRVData, SetCell) and shows it; the table closes it
// (Close: content back into the cell, steps merged into the outer editor) and frees it once the
// message being handled returns, so that an editor closed from its own handler is never used
// after it is freed.
#pragma once

#include <functional>

#include "RVEdit.h"

class TRVTableItemInfo;
class TRVTableCellData;
class TRVTableInplaceEdit;

// Private messages between the cell editor, its table and the outer control.
constexpr UINT WM_RVMOVETOCELL = WM_USER + 10;    // wParam: a TRVCellDirection
constexpr UINT WM_RVCELLUNDO = WM_USER + 11;      // the editor undoes its own step
constexpr UINT WM_RVCELLREDO = WM_USER + 12;      // the editor redoes its own step
constexpr UINT WM_RVSELECTFROMCELL = WM_USER + 18;  // wParam: VK_LEFT .. VK_DOWN
constexpr UINT WM_RVCLOSECELLEDITOR = 0xB021;

using TRVTableInplaceChangeEvent = std::function<void(TObject* Sender, bool ClearRedo)>;

class TRVTableInplaceRVData : public TRVEditRVData {
  RV_DECLARE_CLASS(TRVTableInplaceRVData)
 public:
  explicit TRVTableInplaceRVData(TRVScroller* AVazeVeda) : TRVEditRVData(AVazeVeda) {}

  // Set whenever the document's area size is set (read and cleared by the editor's resized).
  bool resized = false;
  // Painted on the outer control's canvas: offsets come from the cell.
  bool DrawOnParentMode = false;
  TTextLayout VAlignment = tlTop;
  // The area size last set (-1: none yet).
  Integer FAreaWidth = -1, FAreaHeight = -1;
  // The widest content, which the table asks for after every change (the cell's minimum).
  TRVMinDocWidthMemo FMinWidthMemo;
  TRVMinDocWidthMemo* MinDocWidthMemo() override { return &FMinWidthMemo; }

  TRVTableInplaceEdit* Editor() const;
  TRVTableCellData* Cell() const;

  // ---- the tree: every question goes to the edited cell
  bool CanLoadLayout() const override { return false; }
  TCustomRVData* GetSourceRVData() override;
  void GetParentInfo(Integer& ParentItemNo, std::unique_ptr<TRVStoreSubRVData>& Location) override;
  TCustomRVData* GetAbsoluteParentData() override;
  TCustomRVData* GetAbsoluteRootData() override;
  TRVDocRotation GetRotation() override;
  bool UseVerticalFonts() override;
  TRVSoftPageBreakList* GetSoftPageBreaks() override;
  bool IsLineOrderReversed() override;
  bool GetItemBackground(Integer ItemNo, const TRect& R, bool MakeImageRect, TColor& Color, TBitmap*& bmp,
                         bool& UseBitmap, TRVGraphicInterface* GraphicInterface, bool AllowThumbnails,
                         bool Printing, Integer LocalPageNo) override;
  TRVUnicodeString GetItemHint(TCustomRVData* RVData, Integer ItemNo, const TRVUnicodeString& UpperRVDataHint) override;

  // ---- sizes and places
  // The edited cell's minimum is this document's widest content, and the table's minimum counts
  // it: where the table lies in another cell editor's document, that document's widest content,
  // which its memo keeps, is to be measured again at the table, at every level of editors.
  void NotifyLayoutHostBeforeFormat() override;
  void GetOriginEx(Integer& ALeft, Integer& ATop) override;
  void GetPrerotatedSize(Integer& W, Integer& H) override;
  // The lines are as long as the cell's, whatever the shape of the editor's window.
  Integer GetWidthRot() override;
  void SetDocumentAreaSize(Integer Width, Integer Height, bool UpdateH, bool AllowEvents) override;
  TTextLayout GetVerticalAlign() override { return VAlignment; }
  // Without the editor's own scrolling the outer document scrolls to the rectangle.
  void ShowRectangle(Integer Left, Integer Top, Integer Width, Integer Height) override;
  Integer GetHOffs() override;
  Integer GetVOffs() override;

  // ---- painting
  TRVBackground* GetBackground() override;
  void DrawBackground(TCanvas* Canvas, const TRect& R, TRVGraphicInterface* GraphicInterface, bool AllowThumbnails,
                      bool Printing) override;
  void PaintTo(TCanvas* Canvas, const TRect& AClipRect, bool StrictTop, bool StrictBottom, bool InplaceOnMainCanvas,
               bool PrintMode, bool UseWordPainters, Integer ExtraXOffs, Integer ExtraYOffs, Integer MinDItemNo,
               Integer MaxDItemNo, TRVMultiDrawItemPart* MinItemPart, TRVMultiDrawItemPart* MaxItemPart,
               bool ForMetafile) override;
  Integer GetTransformedY(Integer Y, Integer LineTopY, Integer LineBottomY) override;
  Integer GetTransformedDItemTop(Integer DrawItemNo) override;
  Integer GetTransformedDItemObjectTop(Integer DrawItemNo) override;

  // ---- hyperlinks and events: numbered with the outer document
  Integer BuildJumpsInfo(bool IgnoreReadOnly) override;
  void ClearJumpsInfo() override;
  Integer ReallyBuildJumpsInfo() { return TRVEditRVData::BuildJumpsInfo(true); }
  void DoRVDblClick(const TRVUnicodeString& ClickedWord, Integer StyleNo) override;
};

class TRVTableInplaceEdit : public RUrozEzadEdit {
  RV_DECLARE_CLASS(TRVTableInplaceEdit)
 public:
  explicit TRVTableInplaceEdit(TComponent* AOwner = nullptr);
  ~TRVTableInplaceEdit() override;

  // ---- fields, in order
  TCustomRVFormattedData* FRVData = nullptr;
  TRVTableItemInfo* FTable = nullptr;
  bool FClearing = false;
  TColor FColor = clWindow;
  TRVTableInplaceChangeEvent FOnChangeEx;
  bool FTransparent = false;
  Integer FClickTime = 0;
  Integer FTableItemNo = -1;
  TRVTableCellData* FCell = nullptr;
  Integer FRow = -1, FCol = -1;
  bool NormalScrolling = false;

  TRVTableInplaceRVData* InplaceData() const { return static_cast<TRVTableInplaceRVData*>(RVData); }
  // FRVData as an editing document (nil when the table lies in a viewer's document).
  TRVEditRVData* OuterEditData() const;
  // The editor control of FRVData (nil when it is none).
  TCustomVazeVedaEdit* OuterEditor() const;

  // ---- set-up (called by the table)
  void SetParentRVData(TCustomRVFormattedData* ARVData);
  void SetCell(Integer Row, Integer Col, TRVTableItemInfo* Table, Integer CellHPadding, Integer CellVPadding);
  void SetCellPaddings(Integer CellHPadding, Integer CellVPadding);
  void UpdateVerticalAlignment();
  void SetClearingState() { FClearing = true; }
  // The document's area size changed since the last call.
  bool resized();
  void SelectCompletely(bool Select);
  // The press that opened the editor, handed on by the table as a plain press: not through the
  // window procedure, which would take it for the second click of a double click.
  void PressFromTable(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    MouseDown(Button, Shift, X, Y);
  }

  // Closes the editor now: a nested cell editor first, the cell stops being the chosen
  // sub-document, the content goes back (the table's InplaceDeleted) and the parent takes the
  // focus back when it is due. Once only; freeing the editor closes it when nobody did.
  void Close();
  bool Closed() const { return FClosed; }
  // Set by the table while it closes the editor (a second close from inside is ignored).
  bool FClosing = false;
  // Closes now and frees after the message being handled (the outer viewer's way).
  void ReleaseInplaceEditor() override;

  // ---- deference to the outer editor
  bool BeforeChange(bool FromOutside) override;
  bool GetReadOnly() override;
  void SetReadOnly(bool Value) override;
  TRVRTFReaderProperties* GetRTFReadProperties() override;
  bool DocParametersAssigned() override;
  // Undo and redo asked of the editor take the step of the whole chain (StepHolder).
  TCustomVazeVedaEdit* ChainOuterEditor() override;
  void RemoveUndoMessagesFromQueue() override;
  void DoChange(bool ClearRedo) override;

  // ---- keys, scrolling and painting
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void SetVPos(Integer p, bool Redraw) override;
  void SetHPos(Integer p) override {}
  bool IsTransparentControl() override { return FTransparent; }
  void RefreshAfterScroll(bool Repaint) override;
  // Without a window no size message comes: a new size lays the document out at once. A part of
  // this editor or of the editors nested in it that comes into view is painted now.
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  // The part of the client area that the windows around the editor show (an editor as tall as a
  // long cell reaches far beyond them), in client coordinates.
  TRect ShownPart();

 protected:
  TClass GetDataClass() override { return TRVTableInplaceRVData::StaticClass(); }
  void WndProc(TMessage& Message) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Click() override;
  void DragDrop(TObject* Source, Integer X, Integer Y) override;
  void DoEndDrag(TObject* Target, Integer X, Integer Y) override;

 private:
  bool FClosed = false;
  // The last paint left out what lay beyond the part shown then, FShownWhenPainted.
  bool FPaintedShownOnly = false;
  TRect FShownWhenPainted;
  // Whether the last paint drew the grid's top edge: it does where the editor is as tall as its
  // cell, and leaves it to the table where the cell's alignment moved its content down.
  bool FPaintedTopGridEdge = false;
  // Whether the grid lines drawn by the last paint no longer fit where the editor now stands in
  // its cell (a cell whose alignment offset went away keeps its editor's size).
  bool GridEdgesMoved();
  // Ctrl+Tab went down: the tab character it posts is typed.
  bool FCtrlTabPending = false;
  // A part that comes into view which was not painted while it lay beyond the windows around the
  // editor is painted now: called whenever the editor or a window around it moved or took
  // another size.
  void PaintWhatCameIntoView();
  // The pen of the cell's grid lines when they are the editor's to draw (the table has no cell
  // borders and the root shows grid lines); false when it draws none.
  bool GridPen(TPenStyle& PenStyle, TColor& PenColor);
  void WMMoveToCell(TMessage& Message);
  void WMCellUndo(bool Redo);
  void WMSelectFromCell(TMessage& Message);
  void WMCloseCellEditor();
  // Posts an event of the editor to the outer root control (it frees the data).
  void PostToRoot(std::unique_ptr<TObject> Data);
  // A drag event (a TRVEventType) with the point in the root control's client area.
  void PostDragEvent(Integer Event, TObject* Obj, Integer X, Integer Y);
  // A point of this editor's client area in the client area of the absolute root's control.
  TPoint PointInRootControl(Integer X, Integer Y);
  bool StartPanning();
};

// The class every cell editor is made of (nothing in the program changes it).
extern TClass TableInplaceEditorClass;
// A move to the next cell past the last one appends a row.
extern bool TableTabAppendsRow;
