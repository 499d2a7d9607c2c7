// The editor control: the viewer whose root document is an editing document, with a caret, a
// read-only switch, undo and redo and the events that tell the application about changes.
// RUrozEzadEdit is the component form that publishes it.
//
// The control keeps no editing logic of its own beyond the frame that every public edit runs
// in: the operation is forwarded to the innermost active cell editor (the editor chain); the
// editor that acts asks BeforeChange, which refuses in read-only mode or when OnChanging says no
// and stops the live-spelling worker; the editing document does the work; Change (DoChange)
// marks the editor modified, clears the redo list, raises OnChange and lets live spelling go on.
// A cell editor raises its events with the root editor (the one that holds the table) as Sender,
// and the handler lists registered with either serve the whole document.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "RVBreakItem.h"
#include "Imm.h"
#include "RVERVData.h"
#include "VazeVeda.h"

class TCustomVazeVedaEdit;
class TRVDropTarget;
class TStrings;
class IDataObject;
class IDropTarget;

// The formats that the editor takes from the clipboard and from drag and drop.
enum TRVDragDropFormat {
  rvddRVF, rvddRTF, rvddText, rvddUnicodeText, rvddBitmap, rvddMetafile, rvddURL, rvddFiles, rvddHTML
};
using TRVDragDropFormats = TSet<TRVDragDropFormat>;
enum TRVGetOutDirection { rvdLeft, rvdUp, rvdRight, rvdDown, rvdTop, rvdBottom };
// How the editor searches (SearchTextW).
enum TRVESearchOption { rvseoMatchCase, rvseoDown, rvseoWholeWord, rvseoMultiItem, rvseoSmartStart };
using TRVESearchOptions = TSet<TRVESearchOption>;
// Undo and redo deferred until a cell editor is gone, posted by the editor to itself.
constexpr UINT WM_RVUNDOFROMINPLACE = WM_USER + 13, WM_RVREDOFROMINPLACE = WM_USER + 14;
// Edit-control messages of redo.
constexpr UINT EM_REDO = WM_USER + 84, EM_CANREDO = WM_USER + 85;
// A typed Alt+0 code of 128 to 159 as code page 1252 has it (the five undefined positions stay);
// every other value unchanged.
uint32_t RVMapAlt0Code(uint32_t Code);
enum TRVDropFileAction { rvdfNone, rvdfInsert, rvdfLink };
enum TRVOleDropEffect { rvdeNone, rvdeCopy, rvdeMove, rvdeLink };
using TRVOleDropEffects = TSet<TRVOleDropEffect>;

// ---- dropping into the editor: platform drop effects (none 0, copy 1, move 2, link 4) and the
// editor's drop effects; the extension of a dropped link ("" when its last part has none).
TRVOleDropEffects RVOleDropEffectsOf(Integer Effects);
TRVOleDropEffect RVOleDropEffectOf(Integer Effect);
Integer RVPlatformDropEffect(TRVOleDropEffect Effect);
UnicodeString ExtractURLExtension(const UnicodeString& URL);

// Default formats of drag and drop (191: all but URL and HTML) and of pasting (447: all but URL).
inline const TRVDragDropFormats RVDefaultAcceptDragDropFormats =
    TRVDragDropFormats::FromBits(0xBF);
inline const TRVDragDropFormats RVDefaultAcceptPasteFormats = TRVDragDropFormats::FromBits(0x1BF);

// ---- the editor's events
using TRVChangingEvent = std::function<void(TCustomVazeVedaEdit* Sender, bool& CanEdit)>;
using TRVDeletingEvent = std::function<void(TObject* Sender, bool& CanDelete)>;
using TRVStyleConversionEvent =
    std::function<void(TObject* Sender, Integer StyleNo, Integer UserData, bool AppliedToText, Integer& NewStyleNo)>;
using TRVPasteEvent = std::function<void(TObject* Sender, bool& DoDefault)>;
using TRVDrawCustomCaretEvent = std::function<void(TObject* Sender, TCanvas* Canvas, TRect Rect)>;
using TRVMeasureCustomCaretEvent = std::function<void(TObject* Sender, TRect& Rect)>;
using TRVItemTextEditEvent =
    std::function<void(TObject* Sender, const TRVUnicodeString& OldText, TCustomRVData* RVData, Integer ItemNo,
                       TRVTag& NewTag, Integer& NewStyleNo)>;
using TRVItemResizeEvent =
    std::function<void(TObject* Sender, TCustomRVFormattedData* RVData, Integer ItemNo, Integer Val1, Integer Val2)>;
using TRVStickingItemsEvent =
    std::function<void(TObject* Sender, TCustomRVData* RVData, Integer FirstItemNo, bool& Sticking)>;
using TRVOnCaretGetOutEvent = std::function<void(TObject* Sender, TRVGetOutDirection Direction)>;
using TRVDropFilesEvent =
    std::function<void(TObject* Sender, TStrings* Files, TRVDropFileAction& FileAction, bool& DoDefault)>;
using TRVDropFileEvent = std::function<void(TObject* Sender, const TRVUnicodeString& FileName, bool& DoDefault)>;
using TRVOleDragEnterEvent =
    std::function<void(TObject* Sender, IDataObject* DataObject, TShiftState Shift, Integer X, Integer Y,
                       TRVOleDropEffects PossibleDropEffects, TRVOleDropEffect& DropEffect)>;
using TRVOleDragOverEvent = std::function<void(TObject* Sender, TShiftState Shift, Integer X, Integer Y,
                                               TRVOleDropEffects PossibleDropEffects, TRVOleDropEffect& DropEffect)>;
using TRVOleDropEvent =
    std::function<void(TObject* Sender, IDataObject* DataObject, TShiftState Shift, Integer X, Integer Y,
                       TRVOleDropEffects PossibleDropEffects, TRVOleDropEffect& DropEffect, bool& DoDefault)>;

// How an outside host reaches the editor behind a control. The component's own lifetime rules
// apply: the interface does not own the editor.
class IRVGerUrozEzadEditInterface {
 public:
  static constexpr const char* IID = "{EC35A1AC-04BD-49C4-979E-98C51CE9DB90}";
  virtual TCustomVazeVedaEdit* GerUrozEzadEdit() = 0;

 protected:
  ~IRVGerUrozEzadEditInterface() = default;
};

class TCustomVazeVedaEdit : public TCustomVazeVeda, public IRVEditorControl, public IRVGerUrozEzadEditInterface {
  RV_DECLARE_CLASS(TCustomVazeVedaEdit)
 public:
  explicit TCustomVazeVedaEdit(TComponent* AOwner = nullptr);
  // A root document of another editing class (a constructor calls only its own class's
  // GetDataClass).
  TCustomVazeVedaEdit(TComponent* AOwner, TClass ADataClass);
  ~TCustomVazeVedaEdit() override;

  // ---- dropping into the editor (RVEditDrop.cpp): the drop target's calls, the format of a
  // move inside the editor, the insertion frame of a drop and the handlers of each format.
  // Each handler answers whether it inserted something.
  Word GetMoveDataFormat();
  bool PerformOleDrop(Integer& Effect);
  void BeginDropInsert();
  void EndDropInsert(bool CallChange);
  bool DropRVF();
  bool DropRTF();
  bool DropAnsiText();
  bool DropUnicodeText();
  bool DropAnyText();
  bool DropBitmap();
  bool DropMetafile();
  bool DropFileList();
  // A picture file, ".rtf", ".rvf" or ".txt"; only regular files are opened.
  bool DropOneFile(const UnicodeString& FileName);
  // UTF-16, UTF-8 with its byte-order mark, else the system code page.
  bool InsertTextFileAuto(const UnicodeString& FileName);
  bool DropURL();
  bool DropPictureURL(const UnicodeString& URL);

 protected:
  bool DropTargetEnter(Integer X, Integer Y) override;
  void DropTargetEnterEvent(IDataObject* DataObj, Integer KeyState, TPoint pt, Integer PossibleEffects,
                            Integer& Effect) override;
  void DropTargetLeave() override;
  bool DropTargetOver(Integer X, Integer Y) override;
  void DropTargetOverEvent(Integer KeyState, TPoint pt, Integer PossibleEffects, Integer& Effect) override;
  void DropTargetReleased() override;
  Integer DropTargetDrop(IDataObject* DataObj, bool Moving, Integer KeyState, TPoint pt,
                         Integer PossibleDropEffects) override;
  bool DropTargetAcceptsFormat(Word Format) override;

 private:
  // What one drop keeps while it runs.
  struct TRVDropState {
    IDataObject* DataObject = nullptr;
    bool Move = false;
    Integer PossibleEffects = 0, KeyState = 0;
    TPoint Point;
    Word Format = 0;
    Integer StartItemNo = -1, StartOffs = 0, StartItemCount = 0;
    bool AtStart = false, WasText = false;
    bool InsertionBegun = false, GroupOpened = false;
    // This editor's undo and redo lists before the drop (with the steps of the open cell
    // editors in them), once counted: a failed drop goes back to them.
    Integer UndoCount = 0, RedoCount = 0;
    bool Counted = false;
  };
  TRVDropState FDrop;
  TRVEditRVData* DropRootData();
  TPoint DropRootPoint(TPoint pt);
  void SetRootEditorRedraw(bool Redraw);
  void OpenDropGroup();
  // The cell editors open below this one, outermost first; their steps handed to this editor;
  // their steps undone and forgotten.
  std::vector<TCustomVazeVedaEdit*> DropCellEditors();
  void FinalizeDropCellSteps();
  void UndoDropCellSteps();
  void RollBackDrop();
  // The top-level editor's caret and items are where BeginDropInsert found them.
  bool DropInsertedNothing();
  bool DropStream(Word Format, bool RTF);
  // Insert between BeginDropInsert and EndDropInsert (closed also when it raises); its answer.
  bool InsertInDropFrame(const std::function<bool()>& Insert);
  bool DropPicture(std::unique_ptr<TGraphic> Graphic, const UnicodeString& FileName);
  void StoreDroppedImageFileName(const UnicodeString& FileName);

 public:
  // ---- fields, in their order
  bool FModified = false;  // set by every change, cleared only by the application
  Integer FLockCount = 0;  // BeginUpdate nesting
  bool FReadOnly = false;
  TRVEditorOptions FEditorOptions = RVDefaultEditorOptions;
  TRVDragDropFormats FAcceptDragDropFormats = RVDefaultAcceptDragDropFormats;
  TRVDragDropFormats FAcceptPasteFormats = RVDefaultAcceptPasteFormats;
  TNotifyEvent FOnCurParaStyleChanged, FOnCurTextStyleChanged, FOnChange, FOnCaretMove;
  TRVChangingEvent FOnChanging;
  TRVDeletingEvent FOnDeleting;
  TRVStyleConversionEvent FOnStyleConversion, FOnParaStyleConversion;
  TRVPasteEvent FOnPaste;
  TRVDrawCustomCaretEvent FOnDrawCustomCaret;
  TRVMeasureCustomCaretEvent FOnMeasureCustomCaret;
  TRVItemTextEditEvent FOnItemTextEdit;
  TRVItemResizeEvent FOnItemResize;
  TRVStickingItemsEvent FOnCheckStickingItems;
  bool FForceFieldHighlight = false;
  // The high half of a surrogate pair typed as its own character message, waiting for its low
  // half; 0 when none.
  Char FPendingHighSurrogate = 0;
  TRVOnCaretGetOutEvent FOnCaretGetOut;
  TRVDropFilesEvent FOnDropFiles;
  TRVDropFileEvent FOnDropFile;
  // Made with the first window, registered with every window, released with the editor.
  TRVDropTarget* FDropTarget = nullptr;
  TRVOleDragEnterEvent FOnOleDragEnter;
  TRVOleDropEvent FOnOleDrop;
  TRVOleDragOverEvent FOnOleDragOver;
  TNotifyEvent FOnOleDragLeave, FOnBeforeOleDrop, FOnAfterOleDrop;
  TRVVAlign FDefaultPictureVAlign = rvvaBaseline;
  // The converter that the editing document calls while it applies a style.
  TRVStyleConversionEvent_ FCurStyleConversion;

  // The root document as the editing document it is.
  TRVEditRVData* EditData() const { return static_cast<TRVEditRVData*>(RVData); }

  // ---- the editor chain
  // The innermost active cell editor (following the in-place editors), or this editor.
  TCustomVazeVedaEdit* GetTopLevelEditor();
  TCustomVazeVedaEdit* TopLevelEditor() { return GetTopLevelEditor(); }
  // The editor that holds the document's absolute root (for a cell editor, the editor of the
  // table); nullptr without a document.
  TCustomVazeVedaEdit* GetRootEditor();
  TCustomVazeVedaEdit* RootEditor() { return GetRootEditor(); }
  // The cell editor active directly inside this editor, or nullptr: the one that the public edit
  // operations are forwarded to.
  TCustomVazeVedaEdit* InplaceEditEditor();
  TCustomRVControl* SRVGetActiveEditor(bool MainDoc) override;
  TCustomVazeVedaEdit* GerUrozEzadEdit() override { return this; }

  // ---- current styles: read from the top-level editor, set through the forwarding rule
  Integer GetCurParaStyleNo();
  Integer GetActualCurTextStyleNo();
  // The current text style with "the paragraph's default" resolved.
  Integer GetCurTextStyleNo();
  Integer CurParaStyleNo() { return GetCurParaStyleNo(); }
  Integer CurTextStyleNo() { return GetCurTextStyleNo(); }
  Integer ActualCurTextStyleNo() { return GetActualCurTextStyleNo(); }
  void SetCurParaStyleNo(Integer Value) override;
  void SetCurTextStyleNo(Integer Value) override;
  void SetActualCurTextStyleNo(Integer Value) { SetCurTextStyleNo(Value); }
  // Raise the style-change events and handlers (Sender: the root editor).
  virtual void CurParaStyleChange();
  virtual void CurTextStyleChange();
  // The caret moved: OnCaretMove and the caret-move handlers, unless locked.
  void AfterCaretMove() override;

  // ---- handlers that other components register with the root (nothing without a document)
  void RegisterCurTextStyleChangeHandler(TComponent* Component, TNotifyEvent Event);
  void UnregisterCurTextStyleChangeHandler(TComponent* Component);
  void RegisterCurParaStyleChangeHandler(TComponent* Component, TNotifyEvent Event);
  void UnregisterCurParaStyleChangeHandler(TComponent* Component);
  void RegisterCaretMoveHandler(TComponent* Component, TNotifyEvent Event);
  void UnregisterCaretMoveHandler(TComponent* Component);

  // ---- the change protocol
  // Whether a change may start now (FromOutside: asked by something other than the mouse work
  // of an item, which may then hold the capture). A refusal beeps and changes nothing.
  bool BeforeChange(bool FromOutside) override;
  // OnChanging's answer (true when it is not assigned).
  virtual bool QueryChanging();
  bool CanChange() { return BeforeChange(true); }
  // After every change; undo and redo keep the redo list (ClearRedo false).
  void DoChange(bool AClearRedo) override;
  void Change() { DoChange(true); }
  virtual void ClearRedo();

  // ---- painting suspended while changes are made (nested)
  void BeginUpdate() override;
  void EndUpdate() override;
  // The document and the controls inside it, of the root editor and every active cell editor.
  void RefreshAll() override;

  // ---- read-only and enabling
  bool GetReadOnly() override { return FReadOnly; }
  virtual void SetReadOnly(bool Value);
  // Stores the switch alone (for editors that manage the rest themselves).
  void SetFReadOnly(bool Value) { FReadOnly = Value; }
  bool ReadOnly() { return GetReadOnly(); }
  void SetEnabled(bool Value) override;

  // ---- the events copied to a cell editor
  // The editor's own handlers of Source (when it is an editor), except OnChange and
  // OnCaretGetOut.
  void AssignEvents(TCustomVazeVeda* Source);

  // ---- properties
  bool Modified() const { return FModified; }
  void SetModified(bool Value) override { FModified = Value; }
  TRVEditorOptions EditorOptions() const { return FEditorOptions; }
  void SetEditorOptions(TRVEditorOptions Value) { FEditorOptions = Value; }
  TRVDragDropFormats AcceptDragDropFormats() const { return FAcceptDragDropFormats; }
  void SetAcceptDragDropFormats(TRVDragDropFormats Value) { FAcceptDragDropFormats = Value; }
  TRVDragDropFormats AcceptPasteFormats() const { return FAcceptPasteFormats; }
  void SetAcceptPasteFormats(TRVDragDropFormats Value) { FAcceptPasteFormats = Value; }
  TRVVAlign DefaultPictureVAlign() const { return FDefaultPictureVAlign; }
  void SetDefaultPictureVAlign(TRVVAlign Value) { FDefaultPictureVAlign = Value; }
  bool ForceFieldHighlight() const { return FForceFieldHighlight; }
  void SetForceFieldHighlight(bool Value) { FForceFieldHighlight = Value; }
  // The undo list's limit (-1: unlimited).
  Integer UndoLimit() const;
  void SetUndoLimit(Integer Value);
  // Kept by the root document, shared with cell editors.
  Integer CustomCaretInterval() const;
  void SetCustomCaretInterval(Integer Value);
  bool ReadOnlyProp() const { return FReadOnly; }
  void SetReadOnlyProp(bool Value) { SetReadOnly(Value); }
  TRVTabNavigationType TabNavigationProp() const { return RVData->TabNavigation; }
  TRVLiveSpellingMode LiveSpellingModeProp() const { return FLiveSpellingMode; }
  TCursor CursorProp() const { return RVCursor(); }
  TRVSmartPopupProperties* SmartPopupPropertiesProp() const {
    return const_cast<TCustomVazeVedaEdit*>(this)->SmartPopupProperties();
  }

  // ---- what the editing document asks of its editor
  IRVEditorControl* GetActiveCellEditor() override { return InplaceEditEditor(); }
  void DoUndo(bool AllowMessages) override;
  void DoRedo(bool AllowMessages) override;
  TRVUndoType UndoAction() override;
  TRVUndoType RedoAction() override;
  // Replays the newest step of the editor's own undo (redo) list, whatever the editors around it
  // or in it hold; false when it replayed nothing.
  bool ReplayOwnStep(bool Redo);
  TRVEditorOptions GetEditorOptions() override { return FEditorOptions; }
  bool GetForceFieldHighlight() override { return FForceFieldHighlight; }
  // The selection is about to be reported: nothing for the editor itself.
  void Selecting() override {}
  TRVEditRVData* GetTopLevelEditorData() override { return GetTopLevelEditor()->EditData(); }
  // OnItemResize, OnCheckStickingItems, OnMeasureCustomCaret and OnDrawCustomCaret with this
  // editor as Sender (the data asks the root editor for the first two).
  void DoItemResize(TCustomRVFormattedData* RVData, Integer ItemNo, Integer Val1, Integer Val2) override;
  bool DoCheckStickingItems(TCustomRVData* RVData, Integer FirstItemNo, bool& Sticking) override;
  void DoMeasureCustomCaret(TRect& Rect) override;
  bool IsAssignedDrawCustomCaret() override { return static_cast<bool>(FOnDrawCustomCaret); }
  void DoDrawCustomCaret(TCanvas* Canvas, const TRect& Rect) override;
  // OnDeleting and OnItemTextEdit (Sender: the root editor); rvoClearTagOnStyleApp.
  void DoDeleting(bool& CanDelete) override;
  bool DoItemTextEdit(const TRVUnicodeString& OldText, TCustomRVData* RVData, Integer ItemNo, TRVTag& NewTag,
                      Integer& NewStyleNo) override;
  bool ClearTagOnStyleApp() override { return FEditorOptions.Contains(rvoClearTagOnStyleApp); }
  // ---- style application: the converter the document calls
  TRVStyleConversionEvent_* CurStyleConversion() override { return &FCurStyleConversion; }

  // ---- style application and style templates (RVEditStyles.cpp). Each operation goes to an
  // active cell editor; otherwise BeforeChange may refuse it (with the document's beep), the
  // editor opens the step and sets FCurStyleConversion to the converter of that application,
  // and the document converts the selected paragraphs or text through it. The template
  // operations refuse what does not fit (templates off, a template of the wrong kind) with the
  // message beep. Recursive: the documents inside the selected items too.
  // Paragraph style ParaStyleNo for the selected paragraphs (rvutPara).
  void ApplyParaStyle(Integer ParaStyleNo);
  // Text style TextStyleNo for the selected text; without a selection, for what is typed next.
  void ApplyTextStyle(Integer TextStyleNo);
  // The application's own conversions (OnStyleConversion, OnParaStyleConversion); nothing
  // without the event. A text conversion without a selection asks no permission.
  void ApplyStyleConversion(Integer UserData, bool Recursive = true);
  void ApplyParaStyleConversion(Integer UserData, bool Recursive = true);
  // Template TemplateNo (an index of the style sheet's templates; -1: none) for the selected
  // paragraphs or text (rvutStyleTemplate). Without ResetAdditionalFormatting the formatting
  // that the styles add to their templates is kept.
  void ApplyParaStyleTemplate(Integer TemplateNo, bool ResetAdditionalFormatting = true, bool Recursive = true);
  void ApplyTextStyleTemplate(Integer TemplateNo, bool ResetAdditionalFormatting = true, bool Recursive = true);
  // Template TemplateNo to the paragraphs or to the text, as its kind and the selection say, in
  // one step: a paragraph template, no selection or whole paragraphs go to the paragraphs, a
  // text template or a selection inside one paragraph to the text; -1 clears the templates.
  void ApplyStyleTemplate(Integer TemplateNo, bool Recursive = true);
  // Replaces the style sheet's templates as one rvutStyleTemplate step and lays out everything
  // again; in a cell editor whose root editor shares the style sheet, a beep instead.
  void ChangeStyleTemplates(TRVStyleTemplateCollection* NewStyleTemplates);
  // The paragraph (text) style that style Index becomes with template TemplateNo applied (-1:
  // the template formatting cleared), found among the styles or added; a style-protected style
  // stays. Reset empties the style's own additions to its template first.
  Integer ApplyParaTemplateToStyle(Integer Index, bool Reset, Integer TemplateNo);
  Integer ApplyTextTemplateToStyle(Integer Index, Integer ParaStyleNo, bool Reset, Integer TemplateNo);
  // The converters (TRVStyleConversionEvent_) that the operations above set.
  void TextStyleApplier(TObject* Sender, Integer StyleNo, Integer ParaStyleNo, Integer UserData, bool AppliedToText,
                        Integer& NewStyleNo);
  void StyleConversionRelay(TObject* Sender, Integer StyleNo, Integer ParaStyleNo, Integer UserData,
                            bool AppliedToText, Integer& NewStyleNo);
  void ParaStyleConversionRelay(TObject* Sender, Integer StyleNo, Integer ParaStyleNo, Integer UserData,
                                bool AppliedToText, Integer& NewStyleNo);
  void ParaTemplateResetConverter(TObject* Sender, Integer StyleNo, Integer ParaStyleNo, Integer UserData,
                                  bool AppliedToText, Integer& NewStyleNo);
  void ParaTemplateKeepConverter(TObject* Sender, Integer StyleNo, Integer ParaStyleNo, Integer UserData,
                                 bool AppliedToText, Integer& NewStyleNo);
  void TextTemplateResetConverter(TObject* Sender, Integer StyleNo, Integer ParaStyleNo, Integer UserData,
                                  bool AppliedToText, Integer& NewStyleNo);
  void TextTemplateKeepConverter(TObject* Sender, Integer StyleNo, Integer ParaStyleNo, Integer UserData,
                                 bool AppliedToText, Integer& NewStyleNo);

  // Forwarded; else, when something is selected and a change may start, the selection goes
  // (the Delete key, cutting, a drag that moved the selection elsewhere).
  void DeleteSelection() override;

  // ---- the current item and items by number (RVEditCurItem.cpp). The Current forms act in the
  // innermost active cell editor; the Ed forms on an item of this editor's own document. Every
  // change asks BeforeChange first (ResizeControl does not) and is one undo step; a class check
  // raises "Can't get or set this kind of information for this item" before any step opens.
  Integer GetCurItemNo();
  Integer GetOffsetInCurItem();
  Integer CurItemNo() { return GetCurItemNo(); }
  Integer OffsetInCurItem() { return GetOffsetInCurItem(); }
  bool IsCaretAtTheBeginningOfLine();
  Integer GetCurItemStyle();
  Integer CurItemStyle() { return GetCurItemStyle(); }
  TCustomRVItemInfo* GetCurrentItem();
  // The innermost editor whose current item is of RequiredClass answers; false when none.
  bool GetCurrentItemEx(TClass RequiredClass, TCustomVazeVedaEdit*& ItemVazeVedaEdit, TCustomRVItemInfo*& Item);
  void GetCurrentBreakInfo(TRVStyleLength& AWidth, TRVBreakStyle& AStyle, TColor& AColor, TRVTag& ATag);
  void GetCurrentBulletInfo(TRVUnicodeString& AName, Integer& AImageIndex, TCustomImageList*& AImageList,
                            TRVTag& ATag);
  void GetCurrentHotspotInfo(TRVUnicodeString& AName, Integer& AImageIndex, Integer& AHotImageIndex,
                             TCustomImageList*& AImageList, TRVTag& ATag);
  void GetCurrentPictureInfo(TRVUnicodeString& AName, TGraphic*& Agr, TRVVAlign& AVAlign, TRVTag& ATag);
  void GetCurrentControlInfo(TRVUnicodeString& AName, TControl*& Actrl, TRVVAlign& AVAlign, TRVTag& ATag);
  void GetCurrentTextInfo(TRVUnicodeString& AText, TRVTag& ATag);
  TRVTag GetCurrentTag();
  TRVVAlign GetCurrentItemVAlign();
  bool GetCurrentItemExtraIntProperty(TRVExtraItemProperty Prop, Integer& Value);
  bool GetCurrentItemExtraIntPropertyEx(Integer Prop, Integer& Value);
  bool GetCurrentItemExtraStrProperty(TRVExtraItemStrProperty Prop, TRVUnicodeString& Value);
  bool GetCurrentItemExtraStrPropertyEx(Integer Prop, TRVUnicodeString& Value);
  void SetBreakInfoEd(Integer ItemNo, TRVStyleLength AWidth, TRVBreakStyle AStyle, TColor AColor, const TRVTag& ATag);
  // The item keeps its image list: AImageList is not used (nor by SetHotspotInfoEd).
  void SetBulletInfoEd(Integer ItemNo, const TRVUnicodeString& AName, Integer AImageIndex,
                       TCustomImageList* AImageList, const TRVTag& ATag);
  void SetHotspotInfoEd(Integer ItemNo, const TRVUnicodeString& AName, Integer AImageIndex, Integer AHotImageIndex,
                        TCustomImageList* AImageList, const TRVTag& ATag);
  // The item takes Agr (a copy when Agr is its own picture); laid out again only when the
  // picture's size or the alignment changes.
  void SetPictureInfoEd(Integer ItemNo, const TRVUnicodeString& AName, TGraphic* Agr, TRVVAlign AVAlign,
                        const TRVTag& ATag);
  void SetControlInfoEd(Integer ItemNo, const TRVUnicodeString& AName, TRVVAlign AVAlign, const TRVTag& ATag);
  // Nothing when the value is already set; else BeforeChange decides, as for every setter.
  void SetItemTagEd(Integer ItemNo, const TRVTag& ATag);
  void SetItemVAlignEd(Integer ItemNo, TRVVAlign AVAlign);
  void SetCurrentBreakInfo(TRVStyleLength AWidth, TRVBreakStyle AStyle, TColor AColor, const TRVTag& ATag);
  void SetCurrentBulletInfo(const TRVUnicodeString& AName, Integer AImageIndex, TCustomImageList* AImageList,
                            const TRVTag& ATag);
  void SetCurrentHotspotInfo(const TRVUnicodeString& AName, Integer AImageIndex, Integer AHotImageIndex,
                             TCustomImageList* AImageList, const TRVTag& ATag);
  void SetCurrentPictureInfo(const TRVUnicodeString& AName, TGraphic* Agr, TRVVAlign AVAlign, const TRVTag& ATag);
  void SetCurrentControlInfo(const TRVUnicodeString& AName, TRVVAlign AVAlign, const TRVTag& ATag);
  void SetCurrentTag(const TRVTag& ATag);
  void SetCurrentItemVAlign(TRVVAlign AVAlign);
  // Nothing unless the item has the property with another value. AutoReformat: the layout
  // follows as the item says the property needs; otherwise the caller lays out.
  void SetItemExtraIntPropertyExEd(Integer ItemNo, Integer Prop, Integer Value, bool AutoReformat);
  void SetItemExtraStrPropertyExEd(Integer ItemNo, Integer Prop, const TRVUnicodeString& Value, bool AutoReformat);
  void SetItemExtraIntPropertyEd(Integer ItemNo, TRVExtraItemProperty Prop, Integer Value, bool AutoReformat);
  void SetItemExtraStrPropertyEd(Integer ItemNo, TRVExtraItemStrProperty Prop, const TRVUnicodeString& Value,
                                 bool AutoReformat);
  void SetCurrentItemExtraIntProperty(TRVExtraItemProperty Prop, Integer Value, bool AutoReformat);
  void SetCurrentItemExtraIntPropertyEx(Integer Prop, Integer Value, bool AutoReformat);
  void SetCurrentItemExtraStrProperty(TRVExtraItemStrProperty Prop, const TRVUnicodeString& Value, bool AutoReformat);
  void SetCurrentItemExtraStrPropertyEx(Integer Prop, const TRVUnicodeString& Value, bool AutoReformat);
  void BeginItemModify(Integer ItemNo, Integer& ModifyData);
  void EndItemModify(Integer ItemNo, Integer ModifyData);
  void BeginCurrentItemModify(Integer& ModifyData);
  void EndCurrentItemModify(Integer ModifyData);
  void SplitAtCaret();
  void SelectCurrentWord();
  void InsertPageBreak();
  void AdjustControlPlacement(Integer ItemNo);
  // The item of Control, in the active cell editor first, then here.
  void AdjustControlPlacement2(TControl* Control);
  void ResizeControl(Integer ItemNo, Integer NewWidth, Integer NewHeight);
  void ResizeCurrentControl(Integer NewWidth, Integer NewHeight);
  // ItemNo < 0: the current item (then in the active cell editor).
  void ConvertToHotPicture(Integer ItemNo);
  void ConvertToPicture(Integer ItemNo);
  // The misspelled word at the caret (or starting the text item right after a non-text caret
  // item on the same line); SelectIt selects it.
  bool GetCurrentMisspelling(bool SelectIt, TRVUnicodeString& Word, Integer& StyleNo);
  // A context popup opens below a misspelled word at the caret.
  virtual void AdjustPopupPoint(TPoint& Point);
  // The smart popup button belongs to the top-level editor's current item.
  virtual void PrepareSmartPopup();
  // ---- insertion operations (RVEditInsert.cpp). Each goes to an active cell editor; else it
  // replaces the selection at the caret as one undoable step and reports the change.
  // The frame of an insertion. BeforeInserting refuses with a beep when a table is partly
  // selected or the selection may not be deleted, silently when BeforeChange refuses; otherwise
  // it opens an rvutInsert step in group mode and deletes the selection, keeping the current
  // text style. AfterInserting ends the step (an empty one goes) and reports the change.
  bool BeforeInserting();
  void AfterInserting();
  bool InsertBreak(TRVStyleLength AWidth, TRVBreakStyle AStyle, TColor AColor);
  bool InsertBullet(Integer ImageIndex, TCustomImageList* ImageList);
  bool InsertHotspot(Integer ImageIndex, Integer HotImageIndex, TCustomImageList* ImageList);
  // A tab of the current text style.
  bool InsertTab();
  bool InsertControl(const TRVUnicodeString& AName, TControl* Ctrl, TRVVAlign AVAlign);
  // The picture (and the item of InsertItem) belongs to the editor from the call on: a refused
  // insertion frees it.
  bool InsertPicture(const TRVUnicodeString& AName, TGraphic* gr, TRVVAlign AVAlign);
  bool InsertHotPicture(const TRVUnicodeString& AName, TGraphic* gr, TRVVAlign AVAlign);
  bool InsertItem(const TRVUnicodeString& AName, TCustomRVItemInfo* Item);
  // One text item of the current styles with the tag (tabs as the style sheet's spaces); the 8-bit
  // form reads the bytes in the code page of the text's style.
  bool InsertStringWTag(const TRVUnicodeString& s, const TRVTag& ATag);
  bool InsertStringTag(const TRVUnicodeString& s, const TRVTag& ATag) { return InsertStringWTag(s, ATag); }
  bool InsertStringATag(const TRVAnsiString& s, const TRVTag& ATag);
  // Text with line, paragraph and page breaks and tabs, with the current tag where it fits.
  void InsertTextW(const TRVUnicodeString& AText, bool CaretBefore);
  void InsertText(const TRVUnicodeString& AText, bool CaretBefore) { InsertTextW(AText, CaretBefore); }
  void InsertTextA(const TRVAnsiString& AText, bool CaretBefore);
  void InsertTextW(const TRVUnicodeString& Text) override { InsertTextW(Text, false); }
  // Text files: false only when reading fails; a refused change answers true.
  bool InsertTextFromFile(const UnicodeString& FileName, Cardinal CodePage);
  bool InsertTextFromFileW(const UnicodeString& FileName);
  bool InsertOEMTextFromFile(const UnicodeString& FileName);
  bool InsertTextFromFileUTF8(const UnicodeString& FileName);
  // The top-level editor's answer.
  bool CanDelete();
  // The current item's text; setting it is one rvutModifyItem step that keeps the selection
  // inside the item.
  TRVAnsiString GetCurrentItemTextA();
  TRVUnicodeString GetCurrentItemTextW();
  TRVUnicodeString GetCurrentItemText() { return GetCurrentItemTextW(); }
  void SetCurrentItemTextA(const TRVAnsiString& s);
  void SetCurrentItemTextW(const TRVUnicodeString& s);
  void SetCurrentItemText(const TRVUnicodeString& s) { SetCurrentItemTextW(s); }
  void SetItemTextEdA(Integer ItemNo, const TRVAnsiString& s);
  void SetItemTextEdW(Integer ItemNo, const TRVUnicodeString& s);
  void SetItemTextEd(Integer ItemNo, const TRVUnicodeString& s) { SetItemTextEdW(ItemNo, s); }
  // Checkpoints as undoable steps; "at the caret" is the caret item's at its start, the next
  // item's at its end.
  void SetCheckpointInfoEd(Integer ItemNo, const TRVTag& ATag, const TRVUnicodeString& AName, bool ARaiseEvent);
  void RemoveCheckpointEd(Integer ItemNo);
  void SetCurrentCheckpointInfo(const TRVTag& ATag, const TRVUnicodeString& AName, bool ARaiseEvent);
  void RemoveCurrentCheckpoint();
  TRVCPInfo* GetCurrentCheckpoint();
  TRVCPInfo* GetCheckpointAtCaret();
  void RemoveCheckpointAtCaret();
  // A checkpoint at the caret (a text item is split there first), one rvutAddCheckpoint step;
  // with no item to take it (the caret at the end of the last item) the message beep sounds and
  // nothing is added.
  void InsertCheckpoint(const TRVTag& ATag, const TRVUnicodeString& AName, bool ARaiseEvent);

  // ---- the keyboard, undo and redo, search, page breaks, lists and the input method
  // (RVEditKeys.cpp, RVEditUndo.cpp)
  // Key messages as the platform delivers them: key-down (Alt codes, scrolling, the selection,
  // shortcuts, caret keys after the rotation and direction remapping, Enter, Backspace, Delete,
  // Tab), the typed character and key-up.
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  // Alt+X toggles the character code at the caret; undo, redo, cut and paste; else the viewer's.
  void ProcessShortCut(Word& Key, TShiftState Shift) override;
  // A caret key as the document shows it: turned with the document's rotation, Left and Right
  // swapped in right-to-left text, the vertical keys swapped when lines run bottom to top.
  Word RemapArrowKey(Word Key);
  void DoBackspaceKey(bool Ctrl);
  void DoDeleteKey(bool Ctrl);
  void DoEnterKey(bool Shift);
  void CallOnCaretGetOut(TRVGetOutDirection Direction);

  // Undo and redo: a read-only editor plays the message beep; otherwise the step that UndoAction
  // (RedoAction) reports is replayed by the editor of the chain of cell editors that holds it
  // (StepHolder), after the cell editors open inside that one are closed.
  virtual void Undo() { DoUndo(true); }
  virtual void Redo() { DoRedo(true); }
  virtual TRVUnicodeString UndoName();
  virtual TRVUnicodeString RedoName();
  void ClearUndo();
  virtual void RemoveUndoMessagesFromQueue() {}
  // A new step of UndoType (a custom one named AName); later changes record into it until
  // another step opens.
  void BeginUndoGroup(TRVUndoType UndoType);
  void BeginUndoCustomGroup(const TRVUnicodeString& AName);
  // While on (counted), later changes join the newest step, those made in cell editors when the
  // cell editors close or the group does.
  void SetUndoGroupMode(bool GroupUndo);
  // Brackets of steps that one Undo replays whole; they raise in group mode.
  void BeginUndoGroup2(TRVUndoType UndoType);
  void EndUndoGroup2(TRVUndoType UndoType);
  void BeginUndoCustomGroup2(const TRVUnicodeString& AName);
  void EndUndoCustomGroup2(const TRVUnicodeString& AName);

  // Search in this editor's document from the caret; a match is selected.
  bool SearchTextW(const TRVUnicodeString& s, TRVESearchOptions SrchOptions);
  bool SearchText(const TRVUnicodeString& s, TRVESearchOptions SrchOptions) { return SearchTextW(s, SrchOptions); }
  // s in the style sheet's default code page.
  bool SearchTextA(const TRVAnsiString& s, TRVESearchOptions SrchOptions);
  void SelectCurrentLine();
  // The caret's line (from 1) and its column in the line (from 1).
  void GetCurrentLineCol(Integer& Line, Integer& Column);

  // Page breaks and text flow; inside a cell editor the page-break commands only beep.
  void RemoveCurrentPageBreak();
  // Backspace before the document's first item removes its page break as this command does.
  bool CallRemoveCurrentPageBreak() override {
    RemoveCurrentPageBreak();
    return true;
  }
  void ClearTextFlow(bool ALeft, bool ARight);
  // Lists applied to the selected paragraphs through the top-level editor, each one step.
  void ApplyListStyle(Integer AListNo, Integer AListLevel, Integer AStartFrom, bool AUseStartFrom, bool ARecursive);
  void RemoveLists(bool ARecursive);
  void ChangeListLevels(Integer LevelDelta);

  // The input method's composition window: by area (CFS_RECT), or for a Korean keyboard by point
  // (CFS_POINT) one pixel below the caret point.
  void GetIMECompositionForm(COMPOSITIONFORM& Form);
  void UpdateIMECompositionWindow();
  // A composition in progress is committed into the document.
  void CompleteIMEComposition();
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

  // ---- the whole document: properties, DocX export, scrolling (RVEditProps.cpp)
  // Each property setter does nothing when the value is the current one (a length: within 1e-20)
  // or BeforeChange refuses; else one undo step: rvutLayout for margins, text widths and
  // direction, rvutBackground for the background style, rvutProperty for the colour and the page
  // setup. With AutoReformat the change is shown (a layout step lays the document out again, a
  // background step repaints) and reported (Change).
  void SetIntPropertyEd(TRVIntProperty Prop, Integer Value, bool AutoReformat);
  void SetStrPropertyEd(TRVStrProperty Prop, const TRVUnicodeString& Value, bool AutoReformat);
  void SetFloatPropertyEd(TRVFloatProperty Prop, TRVLength Value, bool AutoReformat);
  // The background picture becomes a copy of Graphic, as one rvutBackground step.
  void SetBackgroundImageEd(TGraphic* Graphic, bool AutoReformat);
  // The viewer's export with the hyperlinks live; they go again however it ends.
  bool SaveDocXToStream(TStream& Stream, bool SelectionOnly) override;
  // Without ToCenter the top of the draw item's whole line comes 1 pixel below the top of the
  // window (that pixel hidden above it); with ToCenter the draw item's middle comes to the
  // window's middle. A page-layout host scrolls itself.
  void ScrollToDrawItem(TCustomRVFormattedData* ARVData, Integer DrawItemNo, bool ToCenter);

  // ---- the clipboard: pasting and cutting (RVEditClipboard.cpp)
  // Pastes the first format there that the editor accepts, in this order: RVF, RTF, a link,
  // UTF-16 text, 8-bit text, picture files, a bitmap, a metafile; each replaces the selection as
  // one undo step. OnPaste may take over; whatever fails beeps and changes nothing.
  virtual void Paste();
  virtual bool CanPaste();
  bool CanPasteRVF();
  bool CanPasteRTF();
  bool CanPasteURL();
  bool PasteRVF();
  // True when an RTF block was there (whether or not it could be inserted).
  bool PasteRTF();
  bool PasteURL();
  // The link as a hyperlink made by OnReadHyperlink, or the address as text without a handler.
  void InsertURLText(const TRVUnicodeString& URL, const TRVUnicodeString& LinkText);
  void PasteText() { PasteTextW(); }
  void PasteTextW();
  void PasteTextA();
  bool PasteBitmap(bool TextAsName);
  bool PasteMetafile(bool TextAsName);
  // Every picture file of the clipboard's file list, as one undo step (OnDropFile for each).
  bool PasteGraphicFiles(bool FileNamesAsNames, bool StoreFileNames);
  // Copies the selection as the automatic-copy options say, then deletes it.
  void CutDef();
  // EM_CANPASTE's answer for a clipboard format (0: any that the editor accepts); 0 when read-only.
  LRESULT CanPasteFormat(WPARAM Format);
  // As one undo step replacing the selection; true also when the change is refused (only a
  // reader's failure or a file that cannot be opened gives false).
  bool InsertRVFFromStreamEd(TStream& Stream);
  bool InsertRVFFromFileEd(const UnicodeString& FileName);
  bool InsertRTFFromStreamEd(TStream& Stream);
  bool InsertRTFFromFileEd(const UnicodeString& FileName);

 protected:
  // The current item (a picture just pasted) keeps the file name it came from; the current-item
  // operations fill this in.
  virtual void PasteSetImageFileName(const UnicodeString& FileName);

 private:
  void PasteOtherFormats();
  bool PastePicture(bool Metafile, bool TextAsName);
  bool InsertFromStreamEd(TStream& Stream, bool RTF);
  // Closes the step of an insertion whose reader failed (and took back what it had done).
  void EndRefusedInsertion();

 protected:
  TClass GetDataClass() override { return TRVEditRVData::StaticClass(); }
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  // Handed the drop target's interface once, when the drop target is made with the first
  // window (the drop unit keeps it).
  virtual void SetDropTargetInterface(IDropTarget* DropTarget) {}
  // A pan on a resize handle resizes the item; other gestures are the viewer's.
  void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) override;
  // The caret follows the scrolled document (without scrolling to it), then the viewer's work.
  void DoOnVScrolled() override;
  void DoOnHScrolled() override;
  // The custom caret is taken off before the window's pixels move.
  void PrepareVScrollRedraw() override;
  void AdjustPopupMenuPos(TPoint& Point) override { AdjustPopupPoint(Point); }
  void BeforeShowSmartPopup() override { PrepareSmartPopup(); }
  void HideSmartPopup() { SetSmartPopupVisible(false); }
  // The key and character messages, undo and the input method (RVEditKeys.cpp, RVEditUndo.cpp);
  // true when the message was handled.
  bool DispatchKeyMessage(TMessage& Message);
  bool DispatchUndoMessage(TMessage& Message);
  // DoUndo and DoRedo: the same steps on the undo or the redo list. FUndoStepRan tells whether
  // the last of them undid or redid a step, or posted one to run once a cell editor is gone, so
  // that the undo messages answer what happened.
  void UndoOrRedo(bool Redo, bool AllowMessages);
  bool FUndoStepRan = false;
 public:
  // The editor of this editor's chain of cell editors (from the root editor to the innermost)
  // whose own undo (redo) list holds the step that an Undo (Redo) asked of any of them takes: the
  // innermost one with a step. An editor's steps are always newer than those of the editors
  // around it, which take them over whenever they open a step of their own. nullptr when no
  // editor of the chain has a step.
  TCustomVazeVedaEdit* StepHolder(bool Redo);
  // The editor whose document holds the table of this cell editor; nullptr for an editor that
  // is no cell editor.
  virtual TCustomVazeVedaEdit* ChainOuterEditor() { return nullptr; }

 protected:
  bool DispatchIMEMessage(TMessage& Message);

 private:
  void InitEditor();
  void WMSetFocus(TMessage& Message);
  void WMKillFocus(TMessage& Message);
  // The document has been laid out (a caret may stand in it).
  bool DocumentFormatted();
  // ---- insertion operations
  bool InsertNewItem(const TRVUnicodeString& AName, std::unique_ptr<TCustomRVItemInfo> Item);
  bool InsertTextItem(std::unique_ptr<TCustomRVItemInfo> Item, TRVUnicodeString& Text);
  template <typename TInsert>
  bool InsertTextFrame(bool KeepTag, TInsert Insert);
  Integer CheckpointItemAtCaret();
  // The tag and alignment steps, for callers that BeforeChange has already permitted.
  void ChangeItemTag(Integer ItemNo, const TRVTag& ATag);
  void ChangeItemVAlign(Integer ItemNo, TRVVAlign AVAlign);
};

// The published editor component.
class RUrozEzadEdit : public TCustomVazeVedaEdit {
  RV_DECLARE_CLASS(RUrozEzadEdit)
  RV_DECLARE_PUBLISHED
 public:
  explicit RUrozEzadEdit(TComponent* AOwner = nullptr) : TCustomVazeVedaEdit(AOwner) {}
  RUrozEzadEdit(TComponent* AOwner, TClass ADataClass) : TCustomVazeVedaEdit(AOwner, ADataClass) {}
  // Only rvtnNone: any other value raises "Not supported in editor".
  void SetTabNavigation(TRVTabNavigationType Value);
  TRVTabNavigationType PublishedTabNavigation() const { return TabNavigationProp(); }
};
