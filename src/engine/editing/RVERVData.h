// The document data of every editor: a control's root document with what editing adds to it
// (the caret and the stops of its line, the current text and paragraph styles and tag, the undo
// and redo lists with the switch that says where records go, the item resizer and the custom
// caret).
//
// Every edit runs in one order: the editor forwards it to an active cell editor; the editor's
// BeforeChange may refuse it; an undo step opens (BeginUndoSequence); the data's operation
// changes the document only through its undoable primitives, each appending a record to the
// step before it changes anything; the touched paragraphs are formatted again, or the whole
// document when its minimal width changed; the caret is placed and
// DoAfterFormatAndCaretPositioning runs; Change ends the edit and the editor's DoChange raises
// its change event.
#pragma once

#include <functional>
#include <memory>

#include "Persistent.h"
#include "RVEditRootProps.h"
#include "RVRVData.h"
#include "RVUndo.h"
#include "RVUndoProps.h"
#include "RVUndoRecords.h"

class TBitmap;
class TRVItemResizer;
class TRVEditRVData;
enum TRVResizeHandleIndex : int;

// Where undo records go now.
enum TRVUndoDest { udNone, udUndo, udRedo };

// ---- settings of the editing unit (nothing in the program changes them)
extern Integer RVCaretWidth;               // 0: caret width in pixels; 0 or less: the system's
extern Byte RVCaretMode;                   // 0; 1: the caret covers the character after it
extern Integer RVCaretExtraHeight;         // 0: pixels added at the caret's top and bottom
extern Integer RVMinCaretHeight;           // 0
extern Integer RVMaxCaretHeight;           // 1000
extern Byte RVCaretAlignment;              // 0: starts at the stop; 1: centred on it
extern bool RVMeasureStandardCaret;        // false: the system caret is also passed to the measuring event
extern bool RVResizeKeepsAspectRatio;      // true: a corner handle keeps the aspect ratio without Shift
extern bool RVEnterKeepsEmptyListItems;    // false: Enter in an empty list item leaves the list

// One caret stop of the caret line: its x in document coordinates, its draw item and the offset
// in it (text: 1 = before the first character; other draw items: 0 before, 1 after).
class TRVCharPos : public TCollectionItem {
  RV_DECLARE_CLASS(TRVCharPos)
 public:
  explicit TRVCharPos(TCollection* Collection) : TCollectionItem(Collection) {}
  Integer X = 0;
  Integer DrawItemNo = -1;
  Integer Offset = -1;
  // Copies the three fields from another stop; any other source is ignored.
  void Assign(TPersistent* Source) override;
};

// The stops of the caret line in the order of its draw items and their characters.
class TRVCharPosCollection : public TCollection {
  RV_DECLARE_CLASS(TRVCharPosCollection)
 public:
  TRVCharPosCollection() : TCollection(TRVCharPos::StaticClass()) {}
  TRVCharPos* Items(Integer Index) const { return static_cast<TRVCharPos*>(TCollection::Items(Index)); }
  TRVCharPos* GetItem(Integer Index) const { return Items(Index); }
  void SetItem(Integer Index, TRVCharPos* Value) { Items(Index)->Assign(Value); }
};

// The editor's switches (stored as a 16-bit number, in this order).
enum TRVEditorOption {
  rvoClearTagOnStyleApp, rvoCtrlJumps, rvoDoNotWantReturns, rvoDoNotWantShiftReturns, rvoWantTabs,
  rvoAutoSwitchLang, rvoHideReadOnlyCaret, rvoNoImageResize, rvoNoCaretHighlightJumps, rvoNoReadOnlyJumps,
  rvoDragDropPicturesFromLinks, rvoAlt0CodesUseKeyboardCodepage
};
using TRVEditorOptions = TSet<TRVEditorOption>;
inline const TRVEditorOptions RVDefaultEditorOptions{rvoCtrlJumps, rvoWantTabs};

// What ApplyListStyle does with the markers of the selected paragraphs.
enum TRVParaListOperation { rvplopChange, rvplopRemove, rvplopLevel };

// The converter of a style application: NewStyleNo comes in as StyleNo; AppliedToText is false
// for the current style and for paragraph styles.
using TRVStyleConversionEvent_ = std::function<void(TObject* Sender, Integer StyleNo, Integer ParaStyleNo,
                                                    Integer UserData, bool AppliedToText, Integer& NewStyleNo)>;

// What the editing data and its undo lists ask of the editor control that owns the data. A
// control whose data is an editing data implements it; without one the data works alone.
class IRVEditorControl {
 public:
  virtual ~IRVEditorControl() = default;
  // Redrawing suspended and resumed (the calls nest).
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  // Runs after every change; without ClearRedo the redo list survives (undo and redo).
  virtual void DoChange(bool ClearRedo) = 0;
  virtual void SetModified(bool Value) = 0;
  // The editor's current styles (they report the change to the application).
  virtual void SetCurTextStyleNo(Integer Value) = 0;
  virtual void SetCurParaStyleNo(Integer Value) = 0;
  // The cell editor active directly inside this editor; nullptr when none.
  virtual IRVEditorControl* GetActiveCellEditor() = 0;
  // Undo and redo of the editor's own lists, and the kind of their newest steps.
  virtual void DoUndo(bool AllowMessages) = 0;
  virtual void DoRedo(bool AllowMessages) = 0;
  virtual TRVUndoType UndoAction() = 0;
  virtual TRVUndoType RedoAction() = 0;

  // ---- item resizing and change notification: the editor's checks, switches and events. The
  // defaults are those of an editor that allows every change and has no events assigned.
  // Before a change: false refuses it (read-only, OnChanging); the live-spelling worker stops.
  virtual bool BeforeChange(bool FromOutside) { return true; }
  virtual bool GetReadOnly() { return false; }
  virtual TRVEditorOptions GetEditorOptions() { return RVDefaultEditorOptions; }
  virtual bool GetForceFieldHighlight() { return false; }
  // The selection is about to be reported; the caret moved to another item or into one.
  virtual void Selecting() {}
  virtual void AfterCaretMove() {}
  // The editor's deletion of the selection as an edit of its own (a drag moved it elsewhere).
  virtual void DeleteSelection() {}
  // OnItemResize of the root editor: the old size of the resized item, -1 when it kept none.
  virtual void DoItemResize(TCustomRVFormattedData* RVData, Integer ItemNo, Integer Val1, Integer Val2) {}
  // OnCheckStickingItems of the root editor; false when the event is not assigned.
  virtual bool DoCheckStickingItems(TCustomRVData* RVData, Integer FirstItemNo, bool& Sticking) { return false; }
  // The data of the top-level editor (the innermost active cell editor); nullptr: this editor's.
  virtual TRVEditRVData* GetTopLevelEditorData() { return nullptr; }
  // ---- caret and navigation: what the caret asks of its editor. The editor control answers
  // them; until it does, these answers stand (no events, editable, no custom caret drawn).
  // OnMeasureCustomCaret may change the caret's rectangle; OnDrawCustomCaret draws the custom
  // caret (IsAssignedDrawCustomCaret: whether the application handles it).
  virtual void DoMeasureCustomCaret(TRect& Rect) {}
  virtual bool IsAssignedDrawCustomCaret() { return false; }
  virtual void DoDrawCustomCaret(TCanvas* Canvas, const TRect& Rect) {}
  // Replaces the selection with Text as typing does (the character-code toggle hands its result
  // here).
  virtual void InsertTextW(const TRVUnicodeString& Text) {}

  // ---- the editor repaints itself and the controls inside it (after a change of the
  // background, at the end of an update).
  virtual void RefreshAll() {}
  // ---- insertion and deletion: the editor's events and option (an editor without handlers
  // keeps these answers)
  // OnDeleting: may refuse the deletion of the selection by clearing CanDelete.
  virtual void DoDeleting(bool& CanDelete) {}
  // OnItemTextEdit, after the text of an item changed: the handler may give the item another tag
  // or text style (NewTag and NewStyleNo come in as the item's). False when there is no handler.
  virtual bool DoItemTextEdit(const TRVUnicodeString& OldText, TCustomRVData* RVData, Integer ItemNo,
                              TRVTag& NewTag, Integer& NewStyleNo) {
    return false;
  }
  // The option that clears the tag of text whose style changes (rvoClearTagOnStyleApp).
  virtual bool ClearTagOnStyleApp() { return GetEditorOptions().Contains(rvoClearTagOnStyleApp); }
  // ---- Enter, Delete and Backspace: Backspace before the first item of the document removes
  // the page break there through the editor's RemoveCurrentPageBreak (its own step). False: the
  // editor leaves it to the data, which removes the break with the same primitive and step type.
  virtual bool CallRemoveCurrentPageBreak() { return false; }
  // ---- style application: the editor's FCurStyleConversion, the converter it sets before it
  // applies a style; nullptr when the editor keeps none.
  virtual TRVStyleConversionEvent_* CurStyleConversion() { return nullptr; }
};

// Kinds of style application.
enum TRVEStyleConversionType {
  rvscParaStyle, rvscTextStyle, rvscParaStyleConversion, rvscTextStyleConversion, rvscParaStyleTemplateReset,
  rvscParaStyleTemplateNoReset, rvscTextStyleTemplateReset, rvscTextStyleTemplateNoReset
};

// The side from which the caret enters an item that holds documents of its own.
enum TRVEnterDirection { rvedLeft, rvedRight, rvedTop, rvedBottom };

// A list marker item (it never holds the caret, and starts its paragraph).
inline bool RVIsListMarkerItem(const TCustomRVItemInfo* Item) { return Item && Item->StyleNo == -11; }

// The window of a root document and those of the cell editors inside it are painted again: a
// layout of the whole root (numbers that reach into other documents) changes what they all show.
void RVInvalidateWithCellEditors(TCustomRVFormattedData& Root);

class TRVEditRVData : public RUrozEzadRVData, public IRVEditingData {
  RV_DECLARE_CLASS(TRVEditRVData)
 public:
  explicit TRVEditRVData(TRVScroller* AVazeVeda);
  ~TRVEditRVData() override;

  // ---- fields
  // The style to return to when the caret enters an item whose style does not switch.
  Integer FPrevTextStyleNo = 0;
  // The tag given to typed or inserted text, and the text style it belongs to (-1: none).
  TRVTag FCurTag;
  Integer FCurTagStyleNo = 0;
  std::unique_ptr<TRVItemResizer> FResizer;
  TControl* ResizingControl = nullptr;
  // The x kept for Up/Down moves; MaxInt: none.
  Integer FUpDownMovingX = MaxInt;
  std::unique_ptr<TRVEditRootEvents> FRootEditEvents;
  std::unique_ptr<TRVEditRootProperties> FRootEditProperties;
  bool FCaretPosAdjustable = false;
  bool FCustomCaretActive = false;
  bool FCustomCaretVisible = false;
  TRect FCustomCaretRect;
  TPoint FCustomCaretOldPos;
  std::unique_ptr<TBitmap> FCustomCaretBack;
  std::unique_ptr<TRVDragDropCaretInfo> FDragDropCaretInfo;
  Integer FCurTextStyleNo = 0;
  Integer FCurParaStyleNo = 0;
  // Both lists belong to the absolute root data.
  std::unique_ptr<TRVUndoList> UndoList;
  std::unique_ptr<TRVUndoList> RedoList;
  TRVUndoDest UndoDest = udNone;
  // The caret: its draw item and the index of its stop in CharEnds; -1 when not placed.
  Integer CaretDrawItemNo = -1;
  Integer CaretOffs = -1;
  std::unique_ptr<TRVCharPosCollection> CharEnds;
  Integer CaretHeight = 0;

  TRVItemResizer* Resizer() const { return FResizer.get(); }
  // The absolute root's objects: a cell editor shares its root editor's caret-move lock, handler
  // lists, Alt code and custom caret interval.
  TRVEditRootEvents* RootEditEvents();
  TRVEditRootProperties* RootEditProperties();
  TRVEditRootEvents* GetRootEditEvents() { return RootEditEvents(); }
  TRVEditRootProperties* GetRootEditProperties() { return RootEditProperties(); }
  // The editor control that owns the data; nullptr when it is none.
  IRVEditorControl* GetEditorControl();
  // The editor of the absolute root data (the events' sender); nullptr when it is none.
  IRVEditorControl* GetRootEditorControl();

  // ---- life cycle
  // Leaves an empty, unformatted document with empty lists, current styles 0 and an editor that
  // counts as not modified; while the editor is being destroyed the style setters are not called.
  void Clear() override;
  void ClearTemporal() override;
  void StartPartialFormatting() override;

  // ---- undo steps
  // The list that records go to now; nullptr records nothing.
  TRVUndoList* GetUndoList();
  void BeginUndoSequence(TRVUndoType UndoType, bool AllowFinalize);
  void BeginNamedUndoSequence(TRVUndoType UndoType, const TRVUnicodeString& Caption, bool AllowFinalize);
  // Opens a step of the redo list; records replayed by undo build it.
  void BeginRedoSequence(TRVUndoType UndoType, const TRVUnicodeString& Caption);
  void EndUndoSequence();
  void SetUndoGroupMode(bool GroupUndo);
  // Lets the partially selected or chosen item close an undo step of its own (a table closes its
  // cell editor's step) before this list opens a new one; does nothing when re-entered.
  void FinalizeUndoGroup();
  // Markers of a bracket of steps that one Undo replays as a whole. The undo-list pair raises in
  // group mode; all four leave UndoDest at udNone.
  void BeginUndoGroup2(TRVUndoType UndoType);
  void EndUndoGroup2(TRVUndoType UndoType);
  void BeginRedoGroup2(TRVUndoType UndoType);
  void EndRedoGroup2(TRVUndoType UndoType);
  // Records the item's old style, then changes it as style templates require.
  void ModifyStyleNoByTemplate(TCustomRVItemInfo* Item, Integer NewStyleNo) override;

  // ---- helpers of the data model
  // From ItemNo, the last item before the next displayed paragraph start.
  Integer GetDisplayedParaEndItemNo(Integer ItemNo);
  // The minimal width of the whole paragraphs from First's to Last's, as the document stands.
  Integer WholeParasMinWidth(Integer First, Integer Last);
  // Gives the items of the range ParaNo, except those of a protected paragraph style that do not
  // continue a changed paragraph; whether something changed. FullReformat: whether the change of
  // the range's minimal width needs the whole document formatted.
  bool SetParaNoInRange(Integer StartItemNo, Integer EndItemNo, Integer ParaNo, bool& FullReformat);

  // ---- the caret's item and offset in it (-1 without a caret); an item holding a nested
  // selection or a chosen sub-document is the caret's item, at offset 1
  Integer GetCurItemNo();
  Integer GetOffsetInCurItem();
  void ResetUpDownMovingX();

  // ---- the caret line and caret placement (RVERVDataCaret.cpp)
  // Rebuilds CharEnds for the line of CaretDrawItemNo and sets CaretOffs to the caret's stop.
  // DLOffs is the wanted draw-item offset minus 2: for text -1 before the first character and
  // k - 1 after the k-th, for another draw item -2 before and -1 after it. No stop stands before
  // a list marker that begins the line.
  virtual void OnChangeCaretLine(Integer DLOffs);
  // Turns the caret stop into the platform caret (or the custom caret's rectangle), moves the
  // selection end there, takes the current styles from the item on the caret's left, marks the
  // active item and the hyperlink under the caret, and scrolls the caret into view. An invalid
  // stop puts the caret on the first draw item and raises "Invalid caret position...".
  virtual void ChangeCaret(bool ForceCreate = false, bool ScrollToCaret = false, bool DontChangeStyle = false,
                           bool RefreshBefore = false);
  Integer GetCaretWidth();
  // The caret's rectangle in client coordinates for the stop at (X, Y), Height high.
  void GetCaretRect(Integer X, Integer Y, TRect& Rect, Integer Height);
  // Centres the caret on its stop, or ends it at the stop in right-to-left text.
  void AlignCaretRect(TRect& Rect);
  // The extent of the character after the caret; false at the line's end.
  bool GetCurrentCharCoord(Integer& Left, Integer& Right);
  // The hexadecimal digits (at most MaxLength) that end at the caret, or else the character (or
  // surrogate pair) before it; ItemNo and Offs: the item and the count of characters before the
  // caret in it.
  void GetCurrentHexNumberOrChar(TRVUnicodeString& Text, Integer& ItemNo, Integer MaxLength, Integer& Offs);
  // Turns the hexadecimal code at the caret (or selected) into its character, or the character
  // into its code, through the editor's InsertTextW. False when there is nothing to turn, or the
  // code is no character (above U+10FFFF or a surrogate).
  bool ReplaceCharCode();

  // ---- navigation keys, the caret tests and the custom caret (RVERVDataKeys.cpp)
  // Each answers true when the caret cannot move on and would leave the document in the key's
  // direction. Shift extends the selection (StartShiftMoving and EndShiftMoving around the call
  // are the key handler's), Ctrl jumps by words, paragraphs or to the document's ends.
  bool OnHomePress(bool Shift, bool Ctrl);
  bool OnEndPress(bool Shift, bool Ctrl);
  bool OnLeftPress(bool Shift, bool Ctrl);
  bool OnRightPress(bool Shift, bool Ctrl);
  bool OnUpPress(bool Shift, bool Ctrl);
  bool OnDownPress(bool Shift, bool Ctrl);
  bool OnPgUpPress(bool Shift);
  bool OnPgDownPress(bool Shift);
  void MoveCaretToTheBeginningOfThePrevParagraph(bool Select);
  void MoveCaretToTheEndOfTheNextParagraph(bool Select);
  void UpdateSelectionEnd();
  bool EnterItem(TCustomRVItemInfo* Item, TRVEnterDirection From, Integer Coord);
  void StartShiftMoving();
  void EndShiftMoving();
  // The inherited anchor; without a selection, the caret stop.
  void GetSelStart(Integer& DINo, Integer& DIOffs) override;
  // The x to which vertical moves return (MaxInt: none), kept by the absolute root in its
  // coordinates and answered in this document's.
  Integer GetUpDownMovingX();
  void SetUpDownMovingX(Integer X);
  // The caret tests.
  bool IsCaretAtLineStart() const { return CaretOffs == 0; }
  bool IsCaretAtLineEnd() const { return CaretOffs == CharEnds->Count() - 1; }
  bool IsCaretOnLastLine();
  Integer CharEndToItemOffset(Integer Index);
  bool CaretAtStartOfParaOrLine(bool ParaStart, bool AllowEmptyWide);
  bool CaretAtEndOfParaOrLine(bool ParaStart);
  void SkipListMarkerDrawItem(bool Forward, Integer& Offs);
  void SkipListMarkerItem(Integer& ItemNo, Integer& Offs, bool Forward);
  // The custom caret: an application-drawn caret blinking on window timer 3.
  void ActivateCustomCaretTimer();
  virtual void DrawCustomCaret();
  void ClearCustomCaret();
  void PaintBuffered() override;
  void RestartCaretTimer() override;

  // ---- the current styles (reported by the editor)
  void SetCurTextStyleNo(Integer Value);
  void SetCurParaStyleNo(Integer Value);

  // ---- undoable primitives of item styles
  void Do_StyleNo(Integer ItemNo, Integer StyleNo);
  void Do_AssociatedTextStyleNo(Integer ItemNo, Integer TextStyleNo);

  // ---- undoable primitives of items, text, paragraph flags, tags and checkpoints
  // (RVERVDataPrimitives.cpp). Each checks its arguments first (a bad item index or offset raises
  // "Undo error" and changes nothing), then appends its record to the step that GetUndoList names
  // (none: nothing is recorded), then makes its change. None of them formats, moves the caret or
  // reports a change. FullReformat tells whether the change of minimal widths needs the whole
  // document formatted again rather than the touched paragraphs.
  //
  // An item that leaves the document while a list records goes into the record, which owns it
  // until its Undo puts the same object back; without a list it is freed at once.
  //
  // FromUndo: the call replays a record. It makes exactly the inverse of the recorded change and
  // nothing more: the paragraph styles, breaks and page breaks that changed with the original
  // change have records of their own, replayed before or after it. (Inserting a paragraph start
  // or starting a paragraph would otherwise restyle the lines after it while they still hold
  // the styles of the moment the record was made.)
  void Do_InsertItem(Integer ItemNo, TRVUnicodeString& s, std::unique_ptr<TCustomRVItemInfo> Item, bool FromUndo,
                     bool& FullReformat);
  void Do_DeleteItem(Integer ItemNo, bool& FullReformat);
  void Do_DeleteItems(Integer StartItemNo, Integer EndItemNo, bool& FullReformat);
  // Inserts every item of List at ItemNo, in List order (so a list filled last item first gives
  // the document order), and empties List: the document owns the items then.
  void Do_InsertItems(Integer ItemNo, TRVItemList& List, bool FromUndo, bool& FullReformat);
  // For callers that insert a block themselves: the record before (nullptr without a list or
  // for Count 0), and the paragraph and checkpoint repair after.
  TRVUndoInsertItemsInfo* Do_InsertItems_1(Integer ItemNo, Integer Count);
  void Do_InsertItems_2(Integer ItemNo, Integer Count, bool& FullReformat, TRVUndoInsertItemsInfo* Record);
  // NewItem takes the old item's place, paragraph, options, checkpoint and text s.
  void Do_ModifyItem(Integer ItemNo, const TRVUnicodeString& s, std::unique_ptr<TCustomRVItemInfo> NewItem);
  // NewItem takes the old item's properties (its own StyleNo kept) and text.
  void Do_ReplaceItem(Integer ItemNo, std::unique_ptr<TCustomRVItemInfo> NewItem);
  // Text items only; Length -1: to the end of the text.
  void Do_DeleteSubstring(Integer ItemNo, Integer Index, Integer Length);
  void Do_InsertSubstring(Integer ItemNo, Integer Index, const TRVUnicodeString& s);
  void Do_ChangeText(Integer ItemNo, const TRVUnicodeString& s);
  bool Do_Para(Integer FirstItemNo, Integer EndItemNo, Integer ParaNo, bool& FullReformat);
  bool Do_ParaList(Integer StartItemNo, const TRVIntegerList& ParaList, bool& FullReformat);
  // SameAsPrev: the item joins the paragraph before it (its break and page break go first);
  // otherwise it starts a paragraph of ParaNo (-1: keeping its own). The rest of the paragraph
  // follows its paragraph style. FromUndo: only the item's flag changes (see above).
  void Do_NewLine(Integer ItemNo, bool SameAsPrev, Integer ParaNo, bool& FullReformat, bool FromUndo = false);
  void Do_BR(Integer ItemNo, bool BR, bool& FullReformat);
  // Of the item right after a list marker, the marker's flags are meant.
  void Do_PageBreak(Integer ItemNo, bool PageBreak);
  void Do_ClearTextFlow(Integer ItemNo, bool ClearLeft, bool ClearRight);
  void Do_ChangeVAlign(Integer ItemNo, TRVVAlign VAlign);
  // The control of a control item; Reformat: whether the item's paragraphs are formatted again.
  void Do_Resize(Integer ItemNo, Integer Width, Integer Height, bool Reformat);
  void Do_Tag(Integer ItemNo, const TRVTag& Tag, bool AssignAsIs);
  void Do_ExtraIntProperty(Integer ItemNo, Integer Prop, Integer Value, TRVReformatType ReformatType);
  void Do_ExtraStrProperty(Integer ItemNo, Integer Prop, const TRVUnicodeString& Value,
                           TRVReformatType ReformatType);
  // ItemNo -1: the pending checkpoint. An item (or the pending place) that already has one, and
  // deleting where there is none, raise "Checkpoint error".
  void Do_AddCP(Integer ItemNo, std::unique_ptr<TRVCPInfo> Checkpoint);
  void Do_DeleteCP(Integer ItemNo);
  void Do_MoveCP(Integer FromItemNo, Integer ToItemNo);
  // Merges the item with the next one (the callers ask CanConcateWithNext first).
  void Do_Concate(Integer ItemNo);
  // A record whose replay formats the range again (SuperReformat: the root as for a resize).
  void Do_ReformateRange(Integer StartNo, Integer EndNo, bool SuperReformat);
  // Sets the size of a control item's control (its own size notification changes nothing
  // meanwhile) and, when Reformat, lays out its paragraph again (ResizeControlItem). Raises
  // "Can't get or set this kind of information for this item" for another kind of item.
  void ResizeControl(Integer ItemNo, Integer Width, Integer Height, bool Reformat);

  // ---- undoable primitives of properties, styles, sub-documents and compound item changes
  // (RVERVDataProps.cpp). They record into the step that GetUndoList names, except where a list
  // is given. A property is found by name in the published properties of SubObject, or of the
  // item when SubObject is nullptr; a name that the class does not publish (or of another kind)
  // raises before anything is recorded. The record is of UndoInfoClass (nullptr: the primitive's
  // own class), so that a derived record can carry its own fields over to the opposite record;
  // the answer is the record made (nullptr when nothing changed or nothing records). The item
  // hears of the change before and after it, also when setting fails.
  TRVUndoModifyItemProps* Do_ModifyItemIntProperty(Integer ItemNo, TObject* SubObject,
                                                   const UnicodeString& PropertyName, Integer Value, bool AffectSize,
                                                   bool AffectWidth, TClass UndoInfoClass);
  TRVUndoModifyItemProps* Do_ModifyItemStrProperty(Integer ItemNo, TObject* SubObject,
                                                   const UnicodeString& PropertyName, const TRVUnicodeString& Value,
                                                   TClass UndoInfoClass);
  // PropList: names with their new ordinal values in the integer slots. Only the properties
  // that differ are set and recorded (in one record); nothing differing records nothing.
  TRVUndoModifyItemProps* Do_ModifyItemIntProperties(Integer ItemNo, TObject* SubObject, const TStringList* PropList,
                                                     bool AffectSize, bool AffectWidth, TClass UndoInfoClass);
  // The editor's properties by identifier, recorded with their former values (nothing when the
  // value does not change; for lengths, when it changes by 1e-20 or less).
  void Do_SetIntProperty(TRVIntProperty Prop, Integer Value);
  void Do_SetStrProperty(TRVStrProperty Prop, const TRVUnicodeString& Value);
  void Do_SetFloatProperty(TRVFloatProperty Prop, TRVLength Value);
  // The editor's background picture becomes a copy of Graphic; a picture that the bitmap cannot
  // take is drawn at 0,0 onto a white bitmap of its size instead.
  void Do_SetBackgroundImage(TGraphic* Graphic);
  // Renumbers the paragraph styles of every item of SubDoc through ParaMapList, or without a
  // map puts back the numbers of NewIndices item by item; the record goes into List itself.
  void Do_ChangeAllParas(const TRVIntegerList* ParaMapList, TCustomRVData* SubDoc, const TRVIntegerList* NewIndices,
                         TRVUndoList* List);
  // The same for text styles; its record goes to GetUndoList (List is not used).
  void Do_ChangeAllTextStyles(const TRVIntegerList* StyleMapList, TCustomRVData* SubDoc,
                              const TRVIntegerList* NewIndices, TRVUndoList* List);
  // The style sheet takes a copy of NewStyleTemplates; the document hears of it.
  bool Do_ChangeStyleTemplates(TRVStyleTemplateCollection* NewStyleTemplates);
  // Records the text and paragraph styles of SubDoc's style sheet into List (nothing without one).
  void Do_RememberStyles(TCustomRVData* SubDoc, TRVUndoList* List);
  // SubDoc takes the RVF of Stream (read from its start); its former content is recorded. A
  // control's root document is laid out again through its control. Reading that fails puts the
  // former content back and raises "Error in reading RVF subdocument". SubDoc may not be the
  // document whose undo lists record (reading clears them).
  void Do_ChangeSubDoc(TStream& Stream, TCustomRVData* SubDoc);
  // Opens an rvutSubDoc step holding Stream, the RVF of SubDoc before a change the caller made.
  void RememberSubDoc(std::unique_ptr<TRVMemoryStream> Stream, TCustomRVData* SubDoc);
  // The record before (Opening) or after the records of one compound change of an item.
  void Do_ItemModifyTerminator(Integer ItemNo, bool Opening);

  // ---- inserting an item at the caret and deleting the selection (RVERVDataInsert.cpp,
  // RVERVDataDelete.cpp)
  // New text items of the registered text class; the Like forms take Source's properties with
  // its item options reduced to rvioUnicode. The Insert forms put the item in at ItemNo through
  // Do_InsertItem and answer it.
  std::unique_ptr<TCustomRVItemInfo> CreateTextItem(const TRVTag& Tag, Integer ParaNo, bool BR, bool SameAsPrev,
                                                    Integer StyleNo);
  std::unique_ptr<TCustomRVItemInfo> CreateTextItemLike(const TRVTag& Tag, TCustomRVItemInfo* Source, bool BR,
                                                        bool SameAsPrev);
  TCustomRVItemInfo* InsertNewTextItem(TRVUnicodeString& s, Integer ItemNo, bool& FullReformat, bool BR,
                                       bool SameAsPrev, Integer StyleNo, Integer ParaNo, const TRVTag& Tag);
  TCustomRVItemInfo* InsertTextItemLike(TRVUnicodeString& s, Integer ItemNo, bool& FullReformat, bool BR,
                                        bool SameAsPrev, TCustomRVItemInfo* Source, const TRVTag& Tag);
  TCustomRVItemInfo* InsertEmptyTextItem(Integer ItemNo, const TRVTag& Tag, bool BR, bool SameAsPrev, Integer StyleNo,
                                         Integer ParaNo);
  // The tail of a split text item: Source's properties and tag, rvioSameAsPrev as in Source, no
  // checkpoint.
  std::unique_ptr<TCustomRVItemInfo> CreateSplitTextItem(TCustomRVItemInfo* Source);

  // Inserts Item (text s) at the caret inside the open undo step, formats the touched paragraphs
  // (or the whole document when its minimal width changes) and puts the caret after the item
  // (CaretAtItemStart: before it). False, after a beep, when the item did not go in: refused or
  // dropped (a list marker outside an empty line, an item that would part sticking items); the
  // item is freed then and nothing changed. SplitText gets the former text of a split text item
  // unless CallItemTextEdit (then the editor hears of both halves).
  bool InsertSomething(std::unique_ptr<TCustomRVItemInfo> Item, TRVUnicodeString& s, bool CallItemTextEdit,
                       bool CaretAtItemStart, bool InheritTag, TRVUnicodeString& SplitText);
  // The core of every insertion at the caret, without formatting. False: refused (the item is
  // freed, nothing changed). True with ItemNo -1: the item was dropped and freed; the insertion
  // of RVF goes on with the rest. Otherwise ItemNo is the new item's index, Count the number of
  // items the document gained, ListNo the list a list marker joined (-1 otherwise), TakenListNo
  // the list of the paragraph marker that a list marker replaced (an empty list line that it
  // took; -1 otherwise): the markers of that list after it go down by one.
  bool InsertItemAtCaret(std::unique_ptr<TCustomRVItemInfo> Item, TRVUnicodeString& s, bool NewPara, Integer& ListNo,
                         Integer& TakenListNo, bool& FullReformat, Integer& Count, Integer& ItemNo,
                         bool CallItemTextEdit, bool InheritTag, TRVUnicodeString& SplitText);

  // Whether the selection may be deleted under the protection rules (the editor's OnDeleting
  // may refuse too).
  bool CanDelete();
  // Deletes the selection inside an rvutDelete step (left open for the caller), reformats, puts
  // the caret where the selection was. True when deleted or when nothing was selected; false,
  // after a beep, when refused (nothing changed then).
  bool DeleteSelection_();
  // Formats the whole document when FullFormat and its minimal width is no longer the document
  // width, else the paragraphs of the draw items (ItemsInserted < 0: items were removed); answers
  // whether it formatted the whole document.
  bool Reformat_(bool FullFormat, Integer StartDrawItemNo, Integer EndDrawItemNo, Integer ItemsInserted,
                 bool ThisLevelOnly);
  // Whether items First..Last include one that lays out documents of its own in its lines (a
  // table; a note's document is not laid out there): a format of this level only keeps their
  // layout, whatever changed around them.
  bool LaysOutSubDocuments(Integer First, Integer Last);

  // ---- persistent checkpoints: a persistent checkpoint keeps its paragraph apart and its place
  bool HasPersistentCheckpoint(Integer ItemNo);
  bool ParaHasPersistentCheckpoint(Integer ItemNo);
  // Moves the item's persistent checkpoint to the next item of its paragraph (unless NoNext),
  // else to the previous one; true when moved or when there is none, false when neither
  // neighbour can take it.
  bool MovePersistentCheckpoint(Integer ItemNo, bool NoNext);

  // ---- the current tag and the item-text-edit event
  // Whether text of StyleB may take a tag given for StyleA.
  bool IsTagCompatible(Integer StyleA, Integer StyleB);
  // The editor's OnItemTextEdit for the item; a changed tag or style is recorded (the Undo form
  // opens a step of UndoType first). True when the handler changed something.
  bool ApplyItemTextEditEvent(const TRVUnicodeString& OldText, Integer ItemNo, TRVUndoType UndoType);
  bool ApplyItemTextEditEventNoUndo(const TRVUnicodeString& OldText, Integer ItemNo);

  // ---- style application (RVERVDataStyles.cpp): paragraph styles of the selected paragraphs and
  // text-style conversions of the selected text, each conversion through the editor's
  // FCurStyleConversion; the current styles and tag
  // The paragraph style, or (other ConvType) each item's converted paragraph style, for the
  // paragraphs of the selection or of the caret, widened to whole displayed paragraphs; Recursive:
  // the sub-documents of the items inside the selection too. The paragraphs are formatted again
  // and the selection and caret kept; CallOnChange ends the edit with Change.
  virtual void ApplyParaStyle(Integer ParaStyleNo, TRVEStyleConversionType ConvType, bool Recursive = false,
                              bool CallOnChange = false);
  // Converts the text styles of the selection in one rvutStyleNo step: text items are split at
  // the selection's ends (a style-split-protected item is converted whole), other items convert
  // themselves, equal neighbours merge afterwards. Without a selection only the current text
  // style changes, except on an empty text item, which is converted at once.
  void ApplyStyleConversion_(Integer UserData, TRVEStyleConversionType ConvType, bool Recursive);
  Integer GetCurParaStyleNo() override { return FCurParaStyleNo; }
  // The text style that the current text style resolves to in the current paragraph style.
  Integer GetActualCurStyleNo();
  // An item's associated text style converted as its text would be, and recorded.
  void DoCurrentTextStyleConversion(Integer& StyleNo, Integer ParaStyleNo, Integer ItemNo, Integer UserData,
                                    bool ToWholeParagraphs) override;
  // The current tag becomes that of the caret's item when its style may carry it to the current
  // text style.
  void AssignCurTag();
  // The deletion of unused styles keeps the current styles (and what they resolve to); afterwards
  // they are renumbered, the undo lists (holding old numbers) cleared and the change events fired.
  void MarkStylesInUse(TRVDeleteUnusedStylesData& Data) override;
  void AfterDeleteStyles(TRVDeleteUnusedStylesData& Data) override;

  // ---- style templates in editing (RVERVDataTemplates.cpp)
  // Replaces the style sheet's templates inside the open step (the editor's rvutStyleTemplate):
  // every text and paragraph style bound to a template is derived again from the new ones,
  // styles that became equal are merged and the items renumbered, for the style sheets of the
  // extra documents that take their templates from this one (headers, footers) first, then for
  // this one; each sheet once, with every document that uses it (the whole tree from the root,
  // open cell editors included, and the extra documents that share the sheet). Afterwards the
  // editor reports its current styles. Without UseStyleTemplates only a beep.
  void ChangeStyleTemplates(TRVStyleTemplateCollection* NewStyleTemplates);
  // The paragraph (text) styles of SubDoc's style sheet bound to templates, derived again from
  // NewStyleTemplates with their own deviations kept; a kind that no longer fits unbinds them,
  // a template that is gone gives "Normal". Merged styles renumber the items of every document
  // of the sheet (DocumentsOfStyleSheet), recorded in List. True when styles were merged.
  bool ApplyChangedStyleTemplatesToParagraphs(TRVStyleTemplateCollection* NewStyleTemplates, TCustomRVData* SubDoc,
                                              TRVUndoList* List);
  bool ApplyChangedStyleTemplatesToText(TRVStyleTemplateCollection* NewStyleTemplates, TCustomRVData* SubDoc,
                                        TRVUndoList* List);
  // SubDoc and, when it is a whole document (the root of its tree), the root of this tree and
  // the extra documents kept with it that use SubDoc's style sheet: what a renumbering of that
  // sheet's styles must reach, each document once.
  std::vector<TCustomRVData*> DocumentsOfStyleSheet(TCustomRVData* SubDoc);
  // Removes the styles equal to another (a Standard style is never removed in favour of
  // another); Map translates old indices to new ones. True when anything was merged.
  static bool MergeDuplicateStyles(TCustomRVInfos* Styles, TRVIntegerList& Map);
  // The active editor (its innermost cell editor) reports its current styles, even unchanged.
  void CallStyleChangeEvents();
  // The document's renumbering, then the current style follows it: mapped, or without a map
  // (undo) taken from the caret's item.
  void ChangeParagraphStyles(const TRVIntegerList* ParaMapList, const TRVIntegerList* NewIndices,
                             TRVIntegerList* OldIndices, Integer& Index) override;
  void ChangeTextStyles(const TRVIntegerList* TextMapList, const TRVIntegerList* NewIndices,
                        TRVIntegerList* OldIndices, Integer& Index) override;

  // ---- numbers of lists and sequences after an edit (RVERVDataMarkers.cpp): an edit can change
  // the numbers, and so the widths, of list markers and sequence items far below it
  // What the range StartNo .. EndNo (widened to paragraphs) holds: the variable-width lists of its
  // markers and the names of its sequence items, the marker and sequence indices of the last ones
  // (ForDeletion: of the first ones, less one), and the range's last item.
  void PrepareForUpdateRangeAfterMarkersOrSeq(Integer StartNo, Integer EndNo, bool ForDeletion, Integer& FirstItemNo,
                                              Integer& LastMarkerIndex, Integer& LastSeqIndex,
                                              std::unique_ptr<TRVIntegerList>& ListNos,
                                              std::unique_ptr<TStringList>& SeqNames);
  // Formats again, and records for undo, the paragraphs after FirstItemNo down to the last marker
  // or sequence item that the collected numbers reach; the whole root when they reach another
  // document. Formatted: this document was just formatted whole, and the range is only recorded,
  // so that undo and redo, which format what their records name, renew those numbers' lines too.
  void UpdateAfterMarkersOrSeq(Integer FirstItemNo, Integer LastMarkerIndex, Integer LastSeqIndex,
                               const TRVIntegerList* ListNos, const TStrings* SeqNames, bool Formatted = false);
  // The same after a change that moved or took out numbered items without naming them (a table
  // command, which moves its cells' items): down to the last marker or sequence item to which a
  // count gave another text since Stamp (RVNextNumbersStamp, taken before the change).
  void UpdateAfterRenumbering(Integer FirstItemNo, Int64 Stamp);
  // Lays out again the documents of the cell editors that this document's editor is open in,
  // below the root editor (a chain two or three deep), the inner first: the root's tables do not
  // lay out what a cell editor holds, so numbers renewed there need this before the root's
  // layout. Anew: nothing kept from the last layout of their tables' cells.
  void FormatOuterCellEditors(bool Anew);
  // The same for the range an insertion put in, and for the list of the paragraph marker that it
  // replaced with a marker of its own (TakenListNo, as InsertItemAtCaret answers it; -1 for none).
  void UpdateRangeAfterMarkersOrSeq(Integer StartNo, Integer EndNo, bool Formatted = false, Integer TakenListNo = -1);
  // A copy of the list marker that starts ItemNo's paragraph (DeleteProtect, Hidden and Reset
  // cleared) goes in at DestItemNo: WithUndo through Do_InsertItem, else straight into the list.
  // False when ItemNo's paragraph starts with no marker (SkipHidden: no displayed one).
  bool InsertParaMarkerCopy(Integer ItemNo, Integer DestItemNo, bool SkipHidden, bool WithUndo, bool& FullReformat);
  // ---- typing, text insertion, and RVF or RTF at the caret (RVERVDataText.cpp)
  // A typed character: typed (InsertTextTyping) when the document may change there, else a beep.
  void KeyPress(Char Key);
  // Typing at the caret, in a step of its own: a character typed into a text item of the current
  // text style joins the newest typing step when it continues it; several characters, another
  // style or a protected item's edge make a new step (a new item for the last two).
  void InsertTextTyping(const TRVUnicodeString& Text);
  // Text with line, paragraph and page breaks and tabs, inside the open step: one text item per
  // chunk in the current styles (AutoTag: with the current tag where it fits), merged with its
  // neighbours afterwards; the caret after the text (CaretBefore: before it). A leading
  // byte-order mark is skipped.
  void InsertTextW(const TRVUnicodeString& AText, bool AutoTag, bool CaretBefore);
  void InsertTextA(const TRVAnsiString& Text, bool AutoTag, bool CaretBefore, Cardinal CodePage);
  // The items after the first of a text insertion (FirstItemNo .. LastItemNo) go into one record;
  // neighbours merge; the paragraphs laid out before (draw items ParaStart .. ParaEnd) are
  // formatted again with the items the document gained, or the whole document when the width
  // rule asks for it (OldWidth: the minimal width of the caret's paragraph before).
  void FinishTextInsertion(Integer FirstItemNo, Integer LastItemNo, bool CaretBefore, Integer ParaStartDrawItemNo,
                           Integer ParaEndDrawItemNo, Integer ItemsAdded, bool FullReformat, bool SplitOff,
                           Integer OldWidth);
  // The rest of the stream as UTF-16 (an odd byte count raises "Can't perform Unicode
  // operation"), or as bytes of CodePage (OEM: of the OEM code page; NUL bytes become "?").
  // False when reading or inserting raised.
  bool InsertTextFromStreamW(TStream& Stream, bool AutoTag);
  bool InsertTextFromStream(TStream& Stream, bool OEM, bool AutoTag, Cardinal CodePage);
  // The same from a file; false also when it cannot be opened.
  bool InsertTextFromFileW(const UnicodeString& FileName, bool AutoTag);
  bool InsertTextFromFile(const UnicodeString& FileName, bool OEM, bool AutoTag, Cardinal CodePage);
  // RVF or RTF read in at the caret in an rvutInsert step. A read that fails takes back everything
  // the insertion recorded since its mark (the deletion of the selection included), beeps and
  // answers false: the document and the selection are as they were.
  bool InsertRVFFromStreamEd_(TStream& Stream);
  bool InsertRTFFromStreamEd_(TStream& Stream);
  // Merges the inserted items InsertPoint .. LastInserted with each other and their neighbours;
  // Offs (the caret offset in the last item) and the counts follow.
  void ConcateAfterAdding(Integer& InsertPoint, Integer& LastInserted, Integer& ItemsAdded, Integer& Offs);
  // The first item of an RVF read into the editor goes in through the caret insertion.
  bool InsertFirstRVFItem(Integer& Index, TRVUnicodeString& s, Integer& NewListNo, bool& FullReformat, bool EditFlag,
                          std::unique_ptr<TCustomRVItemInfo>& Item) override;
  // The root editor saves RTF with live hyperlinks.
  bool SaveRTFToStream(TStream& Stream, bool SelectionOnly, Integer Level, TColor Color, IRVBackgroundInfo* Background,
                       TRVRTFSavingData* SavingData, Integer DocType, bool CompleteDocument, bool HiddenParent,
                       TCustomRVData* Header, TCustomRVData* Footer, TCustomRVData* FirstPageHeader,
                       TCustomRVData* FirstPageFooter, TCustomRVData* EvenPagesHeader,
                       TCustomRVData* EvenPagesFooter) override;
  // Where an insertion began: its undo step and record count, the selection and the style
  // counts before it. The editor sets it before it deletes the selection; a failed read rolls
  // back to it (true when it could).
  struct TRVInsertionMark {
    bool Set = false;
    TRVUndoInfos* Step = nullptr;
    Integer RecordCount = 0;
    Integer SelStartNo = -1, SelStartOffs = 0, SelEndNo = -1, SelEndOffs = 0;
    Integer TextStyles = 0, ParaStyles = 0, ListStyles = 0;
  };
  TRVInsertionMark FInsertionMark;
  void MarkInsertionStart();
  void ClearInsertionMark() { FInsertionMark = TRVInsertionMark(); }
  bool RollBackInsertion();
  // The item's text changed in place inside the open step: selection ends in the item stay
  // inside its new text, live spelling checks it again, its paragraph (or the document, as the
  // width rule says) is laid out again.
  void SetItemTextEd_(Integer ItemNo, const TRVUnicodeString& s);
  // The text item at the caret is cut there, inside the open step; the caret goes to the start of
  // the tail. False (nothing done) when the caret is at an item boundary. (The current-item
  // operations' SplitAtCaret takes this over.)
  bool SplitTextAtCaret_();


  // ---- Enter, Delete and Backspace at the caret (RVERVDataEnter.cpp, RVERVDataBackspace.cpp).
  // Each runs as one undo step that it opens and closes itself (an empty step is dropped, so a
  // refused key leaves the undo list as it was), formats only the paragraphs it touched (the
  // whole document when its minimal width changes) and places the caret. A refusal beeps and
  // changes nothing; a refusal of the editor's BeforeChange is silent.
  //
  // Backspace: Ctrl deletes back to the start of the word, WholeCluster the whole character
  // cluster before the caret (else one character, a surrogate pair kept whole), Count > 0 with
  // Ctrl exactly Count characters; AfterLineEnd: the caret was just moved to the end of the line
  // before. At line starts paragraphs are joined, list markers and page breaks removed, empty
  // items deleted; next to a full-width item the caret only moves. True when something changed
  // or the caret moved.
  bool OnBackSpacePress_(bool Ctrl, bool WholeCluster, Integer Count, bool AfterLineEnd);
  // Delete: the caret moves one character (cluster) right and deletes backwards; at a paragraph
  // end the next paragraph joins this one. Ctrl deletes the word after the caret with the spaces
  // after it.
  bool OnDeletePress_(bool Ctrl, bool AfterLineEnd);
  // Enter (a new paragraph; Shift: a new line in the paragraph) at the caret. Recursive: the
  // second run after an empty list item left its list. True when something was done.
  bool OnEnterPress_(bool Shift, bool Recursive);
  // The paragraph style of a paragraph that follows one of style ParaNo, and the text style of
  // text that follows text of StyleNo (-1: the current one) in a paragraph of ParaNo (NewPara: in
  // a new paragraph). A hyperlink style never continues into the new text.
  Integer GetNextParaNo(Integer ParaNo);
  Integer GetNextStyleNo(Integer StyleNo, Integer ParaNo, bool NewPara);
  // How many characters Backspace removes before the first K characters of Text.
  Integer GetBackspaceLength(const TRVUnicodeString& Text, Integer K, bool Ctrl, bool WholeCluster, Integer Count);
  // How many characters Ctrl+Delete removes after the first K characters of Text.
  Integer GetForwardWordLength(const TRVUnicodeString& Text, Integer K);
  // The caret's stop Offs (an index of CharEnds) ends its line at or after the end of its item;
  // begins its line at or before the start of its item.
  bool IsCharOffsAtTheLineEndAndItemEnd(Integer Offs);
  bool IsCharOffsAtTheLineStartAndItemStart(Integer Offs);
  // The caret at an item position after a key's change (a list marker's draw item stepped
  // over), scrolled into view; WithParaStyle: the current paragraph style is applied then.
  void PlaceCaretAfterBackspace(Integer ItemNo, Integer Offs, bool WithParaStyle);
  void PlaceCaretAfterDelete(Integer ItemNo, Integer Offs, bool WithParaStyle) {
    PlaceCaretAfterBackspace(ItemNo, Offs, WithParaStyle);
  }
  // Applies (rvplopChange), removes (rvplopRemove) or re-levels by AListLevel (rvplopLevel) the
  // list markers of the selected paragraphs as one rvutList step, formats them and the numbers
  // after them again, and keeps the selection.
  void ApplyListStyle(Integer AListNo, Integer AListLevel, Integer AStartFrom, bool AUseStartFrom, bool ARecursive,
                      TRVParaListOperation Operation);
  // The marker work of ApplyListStyle for the paragraphs StartNo .. EndNo, without the step and
  // formatting; the bounds follow the inserted and deleted markers, ItemsAdded counts them, and
  // the variable-width lists of removed markers go to ListNos (their last index to
  // LastVWMarkerIndex), and the last item of the last paragraph changed to LastChangedNo (-1
  // when none changed).
  void ApplyListStyle_(Integer AListNo, Integer AListLevel, Integer AStartFrom, bool AUseStartFrom,
                       TRVParaListOperation Operation, Integer& ItemsAdded, Integer& StartNo, Integer& EndNo,
                       Integer& SelStartNo, Integer& SelStartOffs, Integer& SelEndNo, Integer& SelEndOffs,
                       TRVIntegerList* ListNos, Integer& LastVWMarkerIndex, Integer& LastChangedNo);
  // ---- item resizing and the mouse (RVERVDataResize.cpp)
  // Makes the resize handles for the single selected resizable item (none while the selection
  // is rebuilt, in a document that may not change, with rvoNoImageResize or in a protected
  // paragraph); UpdateResizer makes them again when the layout replaced their draw item.
  void CreateResizer();
  void DestroyResizer();
  void UpdateResizer();
  // The draw item of the single, wholly selected, resizable non-text item; -1 for none.
  Integer SelectedResizableDrawItem();
  // The one item the selection covers wholly and alone; -1 for none.
  Integer SingleSelectedItem();
  // The handles are drawn after the document (not in print, nor unfocused without inactive
  // selection colour).
  void PaintOverlay(TCanvas* Canvas, Integer XOffs, Integer YOffs, Integer FirstDrawItemNo, Integer LastDrawItemNo,
                    bool PrintMode, bool StrictTop, bool StrictBottom) override;
  // The handle at a client point.
  bool GetResizeHandleAt(Integer X, Integer Y, bool ExtraRadius, TRVResizeHandleIndex& Index);
  // The resizer takes the mouse before the viewer's own handling.
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseDown(Integer Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(Integer Button, TShiftState Shift, Integer X, Integer Y) override;
  void XorDrawing() override;
  // Escape: ends what a captured item or a handle drag was doing; whether anything ended.
  bool CancelResize() override;
  void AdjustMouseUpSelection() override;
  // Gives the item a size in pixels (borders included) as one undo step, then reports the change.
  void ResizeItem(Integer ItemNo, Integer Width, Integer Height);
  // Caret-move events are locked together with the selection events.
  void LockSelectionEvents() override;
  void UnlockSelectionEvents() override;
  // The formatted data's test, then the editor's OnCheckStickingItems; a sticking answer beeps
  // unless NoSound.
  bool IsSticking(Integer FirstItemNo, bool NoSound) override;
  // The laying I-beam in vertical text, else the editor's cursor.
  TCursor GetNormalCursor() override;

  // ---- change notification and the hooks of the formatted and root data (RVERVDataChange.cpp)
  // Ends every edit: the resizer and selection handles follow the new layout, the up/down x is
  // forgotten, the editor becomes modified, the current tag goes, the editor's DoChange runs
  // (which clears the redo list when ClearRedo).
  void Change() override { ChangeEx(true); }
  void ChangeEx(bool ClearRedo);

  // ---- what items ask of the document that holds them while it is edited: a note whose
  // document is replaced records the former content in the step that is open (the redo list
  // while a replay runs), so that undo and redo give it back.
  bool HasUndoList() override { return GetUndoList() != nullptr; }
  void AddModifyItemUndo(std::unique_ptr<TRVUndoItemNoInfo> Info) override;
  void BeginModifyItemUndoSequence() override { BeginUndoSequence(rvutModifyItem, true); }
  // An empty document with a style sheet gets one empty paragraph in the current styles,
  // formatted, with the caret in it.
  void PrepareForEdit();
  // Formatting keeps the caret at its character when only the width changed or the tail was
  // formatted; otherwise the caret goes before the first item.
  bool Format_(bool OnlyResized, bool ForceFormat, bool NoScroll, Integer depth, TCanvas* Canvas, bool OnlyTail,
               bool NoCaching, bool Reformatting, bool CallOnFormat, bool AbsRotation) override;
  void LoadFormattingFromStream(TStream& Stream) override;
  // A document that displays nothing gets an empty line in the first visible text style.
  void EnsureDocumentNotEmpty(Integer FirstItemNo, Integer LastItemNo, bool PartialFormatting) override;
  void AfterVScroll() override {}
  // A read-only editor allows changes only inside a data-aware editor.
  bool AllowChanging() override;
  // Makes the hyperlinks live (Ctrl held, saving); the number of hyperlink ids given. A
  // read-only editor without rvoNoReadOnlyJumps keeps them live already and does nothing unless
  // IgnoreReadOnly.
  virtual Integer BuildJumpsInfo(bool IgnoreReadOnly);
  virtual void ClearJumpsInfo();
  // The root editor's HTML saves run with live hyperlinks, which go again however the save ends.
  bool SaveHTMLToStream(TStream& Stream, TColor Color, IRVBackgroundInfo* Background,
                        TRVHTMLSavingData* SavingData) override;
  bool SaveHTMLToStreamEx(TStream& Stream, TColor Color, IRVBackgroundInfo* Background,
                          TRVHTMLSavingData* SavingData) override;
  // Searching starts at the caret (next item when it stands at an item's end going down).
  void SrchStart(bool Down, bool FromStart, bool SmartStart, Integer& strt, Integer& Offs) override;
  void SrchSelectIt(Integer StartItemNo, Integer StartOffs, Integer EndItemNo, Integer EndOffs, bool Invert) override;
  // The caret follows the selection's end (past a list marker).
  void DoOnSelection(bool AllowScrolling) override;
  // Without a selection both ends are the caret.
  void GetSelBounds(Integer& StartNo, Integer& EndNo, Integer& StartOffs, Integer& EndOffs, bool ANormalize) override;
  void GetSelectionBoundsEx(Integer& StartItemNo, Integer& StartItemOffs, Integer& EndItemNo, Integer& EndItemOffs,
                            bool ANormalize) override;
  // The caret point for the input method's composition window.
  TPoint GetIMEWinCoord();
  void DeselectPartiallySelectedItem(TCustomRVItemInfo* Item) override;
  void SetPartialSelectedItem(TCustomRVItemInfo* Value) override;
  // The drop caret of a drag over the editor: held by the root data while anybody uses it.
  TRVDragDropCaretInfo* GetDragDropCaretInfo() override;
  void CreateDragDropCaretInfo();
  void ReleaseDragDropCaretInfo();
  // A drag from an editor that may change and may lose the selection offers to move; a
  // completed move deletes the source selection.
  bool CreateDropSourceForDrag(IRVDropSource*& DropSource, Integer& OKEffect) override;
  void ReleaseDropSource(bool DeleteSelection) override;
  // Live spelling checks again from the item position (ClearPainters: the item's marks after it
  // go first).
  void LaterSetBackLiveSpellingTo(Integer ItemNo, Integer Offs, bool ClearPainters);
  void LiveSpellCurrentItem() override;
  bool GetForceFieldHighlight() override;
  // The tag that typed text inherits is forgotten.
  void ClearCurTag();

  // ---- reformatting after an item changed in place, inserted controls and caret commands
  // (RVERVDataReformat.cpp)
  // Lays out the whole document again when FullFormat (only when ForceFormat or its widths
  // changed), else the paragraph of ItemNo; the caret and the selection stay at their item
  // positions. Reformat takes the selection as it is; ReformatEx gets it (SelStartNo < 0: none).
  void Reformat(bool FullFormat, bool ForceFormat, bool NoScroll, Integer ItemNo, bool AUpdateView,
                bool ThisLevelOnly);
  void ReformatEx(bool FullFormat, bool ForceFormat, bool NoScroll, Integer ItemNo, bool AUpdateView,
                  Integer SelStartNo, Integer SelStartOffs, Integer SelEndNo, Integer SelEndOffs,
                  bool ThisLevelOnly);
  // The bracket around a change of one item: ModifyData is what EndItemModify needs to decide
  // between the item's paragraph and the whole document (the item's minimal width before).
  void BeginItemModify(Integer ItemNo, Integer& ModifyData);
  void EndItemModify(Integer ItemNo, Integer ModifyData);
  void EndItemModifyEx(Integer ItemNo, Integer ModifyData, Integer SelStartNo, Integer SelStartOffs,
                       Integer SelEndNo, Integer SelEndOffs);
  // A control item's control follows its draw item (which is 2 pixels wider and higher than the
  // control): a control of another size makes the layout follow it, one of the same size is
  // moved to it. Ignored while ResizeControl sets the control's bounds. Raises "Can't get or set
  // this kind of information for this item" for another kind of item.
  void AdjustControlPlacement(Integer ItemNo);
  // The paragraph of a control whose size changed is laid out again, the whole document when
  // the change of its minimal width requires it.
  void ResizeControlItem(Integer ItemNo, Integer OldWidth, Integer OldHeight, Integer NewWidth, Integer NewHeight);
  // Selects the word around the caret in a text item (an empty selection on a delimiter that
  // follows a delimiter).
  void SelectCurrentWord();
  // Cuts the caret's text item in two at the caret (one rvutModifyItem step); nothing at its
  // ends or in another item, a beep in a modify-protected one. The caller reports the change.
  void SplitAtCaret();
  // A page break before the caret's paragraph, which Enter splits at the caret first when the
  // caret is not at its start (an empty paragraph at the document's start and before an existing
  // break); one rvutInsertPageBreak step, reported as a change. Nothing when Enter refuses.
  void InsertPageBreak();

  // ---- seams, filled by the units that own them
  // Formatting and caret placement are done: a page-layout host would hear of it (none exists);
  // UpdateControl repaints what changed.
  void DoAfterFormatAndCaretPositioning(bool UpdateControl);
  // The editor control stops the custom caret's timer when its window goes.
  friend class TCustomVazeVedaEdit;

 protected:
  // The caret as an item position (-1 without a caret); the caret's draw item follows its stop.
  void CaretItemPosition(Integer& ItemNo, Integer& ItemOffs);
  // The caret before the first item, or none without draw items.
  void CaretToFirstItem();
  // A read-only editor whose hyperlinks stay live as a viewer's do.
  bool ReadOnlyKeepsJumpsLive();
  template <typename TSave>
  bool SaveWithLiveJumps(TSave Save);
  void DeactivateCustomCaretTimer();
  void DestroyCustomCaretBack();

 private:
  // ---- caret helpers
  // The control's window, nullptr while it has none.
  HWND CaretWindow();
  bool ControlFocused();
  bool IsListMarkerDrawItem(Integer DrawItemNo);
  // The caret goes to draw item offset Offs of CaretDrawItemNo (list markers stepped over in the
  // direction given).
  void MoveCaretToDrawItem(Integer DrawItemNo, Integer Offs, bool Forward);
  // The caret goes to an item position (Item2DrawItem preferring below).
  void MoveCaretToItemOffset(Integer ItemNo, Integer Offs, bool Forward);
  void ParagraphJumpUp(bool Shift);
  void ParagraphJumpDown(bool Shift);
  // A Shift move inside an item that holds a nested selection is the item's; across paragraphs
  // in the paragraph selection mode it goes by whole paragraphs. True when handled so.
  bool PassShiftKeyToNestedSelection(Word Key, bool Shift);
  bool ExtendSelectionByParagraph(bool Forward, bool Shift);
  // Up and Down, and the page keys, share their probe.
  bool VerticalMove(bool Down, bool Shift, bool Ctrl);
  bool PageMove(bool Down, bool Shift);
  // The hyperlink under the caret is shown hovered.
  bool FCaretHoverShown = false;
  bool BeginListItem(TRVUndoList* List, TRVUndoDest Dest, TRVUndoType UndoType, const TRVUnicodeString& Caption);
  // ---- RVF or RTF at the caret: the first read item and the items its insertion made
  Integer FRVFFirstItemNo = -1, FRVFFirstCount = 0, FRVFFirstTakenListNo = -1;
  bool FRVFFirstHadCP = false;
  bool InsertStreamAtCaret(TStream& Stream, bool RTF);
  void AddGroup2Marker(TRVUndoList* List, bool Begin, TRVUndoType UndoType);
  // ---- numbers after an edit: the paragraphs after FirstItemNo down to those holding LastMarker
  // and LastSeq (either may be nullptr) formatted again and recorded (see UpdateAfterMarkersOrSeq).
  void ReformatNumbersAfter(Integer FirstItemNo, TCustomRVItemInfo* LastMarker, TCustomRVItemInfo* LastSeq,
                            bool Formatted);
};

// Style changes of items, recorded with the item's minimal width before the record is undone.
class TRVUndoStyleNoInfo : public TRVUndoItemNoInfo {
 public:
  TRVUndoStyleNoInfo() { Action = rvuStyleNo; }
  Integer WasStyleNo = 0;
  bool RequiresFullReformat2(TCustomRVData* RVData) override;
  void Undo(TCustomRVData* RVData) override;

 protected:
  Integer OldWidth = 0;
};

// WasStyleNo is the item's former associated text style.
class TRVUndoAssociatedTextStyleNoInfo : public TRVUndoStyleNoInfo {
 public:
  void Undo(TCustomRVData* RVData) override;
};
