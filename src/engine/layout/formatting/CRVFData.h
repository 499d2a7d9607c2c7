// A document that is laid out: the document data with its draw items, its formatted size, the
// selection held as draw-item positions, hyperlink numbering, the state of mouse interaction, soft
// page breaks and the notion of a displayed item (hidden text, hidden objects and list markers
// with nothing displayed after them on their line get no draw item unless hidden text is shown).
// Every document that is shown, edited or printed derives from it; what depends on where the
// document lives (its area, margins, scrolling, events, background, canvas) is a virtual
// operation that the descendant answers.
//
// The operations of formatting, painting, hit testing, mouse handling, dragging, search and
// scrolling are declared here and filled by their own units; until then they raise the
// abstract-method error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "CRVData.h"
#include "DLines.h"
#include "RVClasses.h"
#include "RVFontInfo.h"
#include "RVLayoutServices.h"
#include "RVParaInfo.h"
#include "WinGdi.h"

class TCanvas;
class TControl;
class TGraphic;
class TBitmap;
class TRVBackground;
class TRVAnimator;
class TRVSelectionHandles;
class TRVDragDropCaretInfo;
class TRVGraphicInterface;
class TRVFontInfoCache;
class TParaInfo;
class TRVTabItemInfo;
struct IRVDropSource;
struct TRVFormattingState;
struct TRVDisplayedParaWalks;
enum TTextLayout : Integer;

// What draws the current XOR feedback.
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, Integer X, Integer Y)>;

// How a mouse selection in progress treats words (the selection modes use it).
enum TRVSelectingState { rvsesInWord, rvsesOutsideWord, rvsesFreeMode, rvsesParaMode };

class TRVSelectingInfo : public TObject {
  RV_DECLARE_CLASS(TRVSelectingInfo)
 public:
  Integer DrawItemSOffs = 0, DrawItemEOffs = 0;
  Integer DrawItemSWordOffs1 = 0, DrawItemSWordOffs2 = 0;
  Integer DrawItemEWordOffs1 = 0, DrawItemEWordOffs2 = 0;
  Integer DrawItemSNo = 0, DrawItemENo = 0;
  TRVSelectingState SWordState = rvsesInWord, EWordState = rvsesInWord;

  // The end starts at the anchor and its word; rvsesParaMode makes both states paragraph mode,
  // another state is the anchor's, with the end in a word.
  void InitE(TRVSelectingState ASWordState);
  // Where a draw-item position lies with respect to the anchor's word.
  bool IsInSWord(Integer No, Integer Offs) const;
  bool IsBelowSWord(Integer No, Integer Offs) const;
  bool IsAboveSWord(Integer No, Integer Offs) const;
  bool AreWordsEqual() const;
  // The word (No, WordOffs1, WordOffs2) is the one the end is in; the end word is also matched
  // by its draw item, so that a word at the same offsets of another draw item is a new one.
  bool IsEWord(Integer No, Integer WordOffs1, Integer WordOffs2) const;
  // The mouse moved back towards the anchor inside the end word.
  bool IsEFreeStateNeeded(Integer No, Integer Offs) const;
};

// Where a page of the print layout starts.
class TRVSoftPageBreakInfo : public TObject {
  RV_DECLARE_CLASS(TRVSoftPageBreakInfo)
 public:
  Integer ItemNo = 0;
  Integer Offset = 0;
  Integer ExtraData = 0;
};

// Owns its page breaks.
class TRVSoftPageBreakList : public TRVList {
  RV_DECLARE_CLASS(TRVSoftPageBreakList)
 public:
  TRVSoftPageBreakInfo* Get(Integer Index) const { return static_cast<TRVSoftPageBreakInfo*>(TList::Get(Index)); }
};

// What to do with an item position that has no draw item (the item is not displayed): no
// result, or the nearest displayed position above or below.
enum TRVDrawItemPosition { rvdpStrict, rvdpBetterAbove, rvdpBetterBelow };

// What PrepareTransform changed on a canvas, so that RestoreTransform can undo it.
struct TRVStoreDocTransform {
  bool Used = false;
  bool AdvancedMode = false;
  XFORM XForm{1, 0, 0, 1, 0, 0};
};
enum TRVTransformBase { rvtrbLocal, rvtrbRoot, rvtrbAbsRoot, rvtrbRecursive, rvtrbInplaceBackground };

// Formatting passes that laid out a whole document, in this process: tests read the count to see
// that an operation formatted the document once (or not at all). The root count leaves out the
// documents inside items (a table's cells are laid out whole whenever their table is).
Int64 RVGetFullFormatCount();
Int64 RVGetRootFullFormatCount();
void RVCountFullFormat();

// The pass that lays documents out without reusing what their parts remember of earlier layouts
// (what changed may be something those parts do not see, such as the style sheet), numbered; 0
// while none runs. A part that remembers layouts of its own (a table, those of its cells) drops
// what it made before the pass the first time it is asked during it, so that whatever asks first
// (the document's minimum width, a table measuring the tables in its cells) gets what the pass
// lays out. A pass asked for inside another belongs to it.
extern uint32_t GRVNoCachingPass;
class TRVNoCachingPassScope {
 public:
  // Starts a pass unless Start is false or a pass runs.
  explicit TRVNoCachingPassScope(bool Start);
  ~TRVNoCachingPassScope() { GRVNoCachingPass = FSaved; }
  TRVNoCachingPassScope(const TRVNoCachingPassScope&) = delete;
  TRVNoCachingPassScope& operator=(const TRVNoCachingPassScope&) = delete;

 private:
  uint32_t FSaved;
};

// The pass without caching that last laid out Data whole (its WholeNoCachingPass), 0 when Data is
// no formatted document: asked at every measuring of a table, without a dynamic cast.
uint32_t RVWholeNoCachingPassOf(TCustomRVData* Data);

// ---- painting (CRVFDataPaint.cpp): switches of the special-character display, read as painting
// runs (which kinds are shown is RVShownSpecialCharacters of the text styles).
// The paragraph end shown as a return arrow and the line break as a down arrow, instead of the
// pilcrow and the return arrow.
extern bool RVAlternativeSpecialMarks;  // false
// Special characters are drawn also when painting for print.
extern bool RVSpecialCharactersInPrint;  // false
// A space glyph ends a text draw item whose line wrapped inside its item (at the swallowed space).
extern bool RVShowWrapSpace;  // false

// When the checkpoint-visible event is raised.
enum TCPEventKind { cpeNone, cpeAsSectionStart, cpeWhenVisible };

// ---- soft page breaks: what a document paginated for printing tells of where its pages start
// (its page lookups answer). PageNo counts from 1.
class IRVSoftPageBreakSource {
 public:
  virtual ~IRVSoftPageBreakSource() = default;
  virtual Integer PagesCount() = 0;
  // The page starts inside an item split over pages (a table), which keeps such a start itself.
  virtual bool IsComplexSoftPageBreak(Integer PageNo) = 0;
  virtual void AssignComplexSoftPageBreakToItem(Integer PageNo, TCustomRVFormattedData* RVData) = 0;
  virtual void GetFirstItemOnPageEx(Integer PageNo, Integer& ItemNo, Integer& OffsetInItem, Integer& ExtraData) = 0;
};

// What a document's widest content (CalculateMinDocWidthPlus from its first item, on the screen)
// was when last asked, kept so that the next answer measures only the line sections formatted
// again since: a document asked after every change (the cell editor's, which its table asks for
// the edited cell's minimum) keeps one, and the formatting passes tell it what they formatted.
// The widest width stands while nothing formatted since is wider and one line section of that
// width (the witness) still measures it; otherwise, after a pass over the whole document, another
// item count than it was told of or another canvas, everything is measured again.
struct TRVMinDocWidthMemo {
  TCanvas* Canvas = nullptr;
  bool Valid = false;
  Integer Width = 0;
  // The first item of a line section Width wide; -1 when none is known.
  Integer Witness = -1;
  // The items formatted again since the last answer, numbered as now (none when First > Last).
  Integer DirtyFirst = 0, DirtyLast = -1;
  // The item count the memo last knew of.
  Integer ItemCount = 0;

  void Reset() { Valid = false; }
  // Items First .. Last (numbered as now) were formatted again after a change that inserted
  // ItemsInserted items (removed, when negative) among those of the formatted range.
  void ItemsFormatted(Integer First, Integer Last, Integer ItemsInserted);
};

class TCustomRVFormattedData : public TCustomRVData, public IRVFormattedData, public IRVDrawnDocument {
  RV_DECLARE_CLASS(TCustomRVFormattedData)
 public:
  TCustomRVFormattedData();
  ~TCustomRVFormattedData() override;

  // ---- fields
  // Text inserted into one item by an edit that changed nothing else: Count characters at Offs
  // (1-based) of item ItemNo's text. Said just before the edit's paragraphs are formatted again
  // (and taken back after it), it lets FormatParasExact repaint only the lines whose pixels
  // changed, from where they changed, instead of the paragraphs' whole band.
  struct TInsertedText {
    Integer ItemNo = -1, Offs = 0, Count = 0;
  };
  // What the mouse, the keyboard focus and the last partial reformatting left behind: the
  // hyperlink and draw item under the mouse, the capturing item, the selecting drag, XOR feedback
  // (a rule or a picture being dragged), the focused, active and partially selected items, the
  // last raised checkpoint, soft page breaks and the band the last FormatParasExact repainted.
  // Made when first set: most documents (every cell of a big table) never have any, and until
  // then every field reads as its default (PointerState()). Clearing resets the fields that
  // existed.
  struct TPointerState {
    TRVCPInfo* LastRaisedCP = nullptr;
    TCustomRVItemInfo* CaptureMouseItem = nullptr;
    TCustomRVItemInfo* ActiveItem = nullptr;
    // The item that holds the selection inside itself (a table whose cells are selected).
    TCustomRVItemInfo* PartialSelectedItem = nullptr;
    std::unique_ptr<TRVSelectingInfo> SelectingInfo;
    std::unique_ptr<TRVSoftPageBreakList> SoftPageBreaks;
    // The XOR handler, the mouse position it draws at and whether its image is on screen.
    TMouseMoveEvent XorDrawing;
    Integer XorMouseX = 0, XorMouseY = 0;
    bool XorImageDrawn = false;
    // The draw-item range of the hyperlink under the mouse, the draw item last under it and the
    // hyperlink draw item on which a button went down.
    Integer LastJumpDIMovedAboveFirst = -1, LastJumpDIMovedAboveLast = -1;
    Integer LastDIMovedAbove = -1;
    Integer LastJumpDIDowned = -1;
    Integer ClickedDrawItemNo = 0;
    Integer FocusedItemNo = -1;
    // The area (client coordinates) that the last FormatParasExact invalidated.
    TRect LastReformattedArea;
    // The insertion that the edit being formatted reported (ItemNo -1: none).
    TInsertedText InsertedText;
  };
  std::unique_ptr<TPointerState> FPointerState;
  // The state to read (the defaults while there is none).
  const TPointerState& PointerState() const { return FPointerState ? *FPointerState : NoPointerState(); }
  // The state to change, made on first use.
  TPointerState& EditPointerState();
  // No focused item (-1) needs no state made.
  void SetFocusedItemNo(Integer ItemNo) {
    if (FPointerState || ItemNo != -1) EditPointerState().FocusedItemNo = ItemNo;
  }
  static const TPointerState& NoPointerState();
  // The XOR handler (empty without one) and whether its image is on screen.
  const TMouseMoveEvent& XorHandler() const { return PointerState().XorDrawing; }
  bool XorImageDrawn() const { return PointerState().XorImageDrawn; }
  // Hyperlinks numbered by the last formatting.
  Integer nJmps = 0;
  Integer LastItemFormatted = -1;
  // Set while formatting resizes the document area, so that the resize does not format again.
  bool AlreadyFormatted = false;
  // The pass without caching (GRVNoCachingPass) that last laid out this document whole; 0 before
  // any. A part that remembers layouts of its own and missed that pass (it waited in an undo or
  // redo list while the style sheet changed) has to lay itself out anew when it comes back.
  uint32_t WholeNoCachingPass = 0;
  // The formatted text area without margins; the whole height with margins; where lines wrap.
  Integer DocumentWidth = -1;
  Integer DocumentHeight = 0;
  Integer TextWidth = -1;
  TRVDrawLines DrawItems;
  // The selection as draw-item positions (the end may precede the start); -1 without one.
  Integer FSelStartNo = -1, FSelEndNo = -1;
  Integer FSelStartOffs = 0, FSelEndOffs = 0;

  TCustomRVItemInfo* CaptureMouseItem() const { return PointerState().CaptureMouseItem; }
  TCustomRVItemInfo* PartialSelectedItem() const { return PointerState().PartialSelectedItem; }
  TRVSoftPageBreakList* SoftPageBreaks() { return GetSoftPageBreaks(); }

  // =============================================================================================
  // Virtual operations, with the answers of a document that nothing else tells

  // A root with a page-layout host tells it that formatting starts.
  virtual void NotifyLayoutHostBeforeFormat();
  virtual TRVSoftPageBreakList* GetSoftPageBreaks() { return PointerState().SoftPageBreaks.get(); }
  virtual TControl* GetInplaceEditor() { return nullptr; }
  virtual void DestroyInplace() {}
  virtual void PaintOverlay(TCanvas* Canvas, Integer XOffs, Integer YOffs, Integer FirstDrawItemNo,
                            Integer LastDrawItemNo, bool PrintMode, bool StrictTop, bool StrictBottom) {}
  // Deselects first, stores the item and raises the selection event; the current item changes
  // nothing.
  virtual void SetPartialSelectedItem(TCustomRVItemInfo* Item);
  // What items whose width depends on the document are told: printing from the flags, the rest
  // from the formatting pass.
  virtual TRVDocWidthChangeStates GetDocWidthChangeStates(bool NoCaching, bool Reformatting, bool UseFormatCanvas,
                                                          bool ThisLevelOnly);
  // The screen at the style sheet's resolution; the device and the document at the document's.
  virtual void FillScreenAndDevice(TRVScreenAndDevice& SaD);
  virtual void EnsureDocumentNotEmpty(Integer FirstItemNo, Integer LastItemNo, bool PartialFormatting) {}
  virtual void RestartCaretTimer() {}
  // The list level that a first paragraph continues from the previous page; false here.
  virtual bool GetAbortedFirstParaList(Integer& ListNo, Integer& Level);
  // The root live-spells the item the caret leaves; other documents ask it.
  virtual void LiveSpellCurrentItem();
  virtual bool CanShowVScrollBar() { return false; }
  virtual bool IsVScrollBarShown() { return false; }
  // The font caches of formatting passes: made by the root; a document frees only its own.
  TRVFontInfoCache* CreateFontInfoCache(TCanvas* ACanvas, TCanvas* AFormatCanvas) override { return nullptr; }
  virtual void DestroyFontInfoCache(TRVFontInfoCache*& Cache);
  virtual TRVFontInfoCache* GetFontInfoCache(TCanvas* ACanvas, TCanvas* AFormatCanvas,
                                             TCustomRVFormattedData* RVData);
  // Frees the draw items and forgets everything that refers to them; the items stay.
  virtual void ClearTemporal();
  // Animation belongs to the absolute root.
  bool AllowAnimation() override;
  virtual void InsertAnimator(TRVAnimator*& Animator);
  virtual void ResetAniBackground();
  virtual void GetOrigin(Integer& ALeft, Integer& ATop);
  virtual void GetOriginEx(Integer& ALeft, Integer& ATop);
  virtual Integer GetAreaWidthRot();
  // The size of the document's area, its margins (pixels at the document resolution), the
  // text-width limits (0: none) and the control's client size.
  virtual Integer GetAreaWidth() = 0;
  virtual Integer GetAreaHeight() = 0;
  virtual Integer GetLeftMargin() = 0;
  virtual Integer GetRightMargin() = 0;
  virtual Integer GetTopMargin() = 0;
  virtual Integer GetBottomMargin() = 0;
  virtual Integer GetMinTextWidth() = 0;
  virtual Integer GetMaxTextWidth() = 0;
  Integer GetWidth() override = 0;
  // A page break is drawn across the area the document is laid out in, whatever part of it is
  // painted.
  Integer GetDrawnDocumentWidth() const override { return const_cast<TCustomRVFormattedData*>(this)->GetWidth(); }
  virtual Integer GetHeight() = 0;
  virtual Integer GetFullDocumentHeight();
  virtual Integer GetWidthRot();
  virtual Integer GetHeightRot();
  virtual void GetPrerotatedSize(Integer& W, Integer& H);
  virtual void SetDocumentAreaSize(Integer Width, Integer Height, bool UpdateH, bool AllowEvents) = 0;
  virtual void ResetSubCoords() {}
  // The parent control's conversions (unchanged without one).
  virtual TPoint ClientToScreen(const TPoint& P);
  virtual TPoint ScreenToClient(const TPoint& P);
  virtual TTextLayout GetVerticalAlign();
  virtual void AdjustSpecialControlsCoords(TCustomRVFormattedData* RVData) {}
  virtual void ShowRectangle(Integer Left, Integer Top, Integer Width, Integer Height);
  virtual void AdjustVScrollUnits() = 0;
  // Scroll offsets (the root's are the control's).
  virtual Integer GetHOffs() { return 0; }
  virtual Integer GetVOffs() { return 0; }
  virtual Integer GetRVDataExtraVOffs() { return 0; }
  virtual void ScrollTo(Integer Y, bool Redraw) = 0;
  virtual void HScrollTo(Integer X) = 0;
  virtual Integer GetVSmallStep() = 0;
  virtual void AfterVScroll();
  // Whether the control has these events (the root's answer, where the document asks it).
  virtual bool IsAssignedRVMouseUp() = 0;
  virtual bool IsAssignedRVMouseDown() = 0;
  virtual bool IsAssignedRVRightClick();
  virtual bool IsAssignedJump() = 0;
  virtual bool IsAssignedRVDblClick();
  virtual bool IsAssignedCheckpointVisible() = 0;
  virtual void DoGetItemCursor(TCustomRVData* RVData, Integer ItemNo, TCursor& Cursor);
  virtual void DoCheckpointVisible(TRVCPInfo* CheckpointData) = 0;
  void DoCurrentTextStyleConversion(Integer& StyleNo, Integer ParaStyleNo, Integer ItemNo, Integer UserData,
                                    bool ToWholeParagraphs) override;
  virtual TCPEventKind GetCPEventKind();
  virtual TRVBackground* GetBackground() = 0;
  // The root's canvas.
  virtual TCanvas* GetCanvas();
  virtual TControl* GetEditor() { return nullptr; }
  virtual TRVDragDropCaretInfo* GetDragDropCaretInfo();
  virtual bool IsDragging();
  // Touch selection handles; none until a touch selection makes them.
  virtual TRVSelectionHandles* GetSelectionHandles() { return nullptr; }
  virtual bool IsSticking(Integer FirstItemNo, bool NoSound);
  // The root's formatting canvas, or DefCanvas.
  TCanvas* GetFormatCanvasEx(TCanvas* DefCanvas) override;
  virtual void DrawBackground(TCanvas* Canvas, const TRect& R, TRVGraphicInterface* GraphicInterface,
                              bool AllowThumbnails, bool Printing);
  virtual void PaintTo(TCanvas* Canvas, const TRect& AClipRect, bool StrictTop, bool StrictBottom,
                       bool InplaceOnMainCanvas, bool PrintMode, bool UseWordPainters, Integer ExtraXOffs,
                       Integer ExtraYOffs, Integer MinDItemNo, Integer MaxDItemNo, TRVMultiDrawItemPart* MinItemPart,
                       TRVMultiDrawItemPart* MaxItemPart, bool ForMetafile);
  virtual bool GetItemBackground(Integer ItemNo, const TRect& R, bool MakeImageRect, TColor& Color, TBitmap*& bmp,
                                 bool& UseBitmap, TRVGraphicInterface* GraphicInterface, bool AllowThumbnails,
                                 bool Printing, Integer LocalPageNo);
  virtual Integer GetTransformedY(Integer Y, Integer LineTopY, Integer LineBottomY);
  virtual Integer GetTransformedDItemTop(Integer DrawItemNo);
  virtual Integer GetTransformedDItemObjectTop(Integer DrawItemNo);
  virtual bool IsLineOrderReversed();
  // Draws (the first time) or erases (the next) the XOR image of the assigned handler.
  virtual void XorDrawing();
  virtual void StartPartialFormatting() {}
  virtual bool Format_(bool OnlyResized, bool ForceFormat, bool NoScroll, Integer depth, TCanvas* Canvas,
                       bool OnlyTail, bool NoCaching, bool Reformatting, bool CallOnFormat, bool AbsRotation);
  // The formatting stream: LastItemFormatted, DocumentWidth, DocumentHeight and TextWidth, then
  // the draw items. A damaged stream raises EReadError and changes nothing of the document's
  // layout.
  virtual void LoadFormattingFromStream(TStream& Stream);
  // The chosen sub-document (a cell being edited); nothing here but the style-change request.
  virtual void AssignChosenRVData(TCustomRVFormattedData* RVData, TCustomRVItemInfo* Item) {}
  virtual void SilentReplaceChosenRVData(TCustomRVFormattedData* RVData) {}
  virtual void UnassignChosenRVData(TCustomRVData* RVData);
  // The selection as item positions (the editor answers its caret).
  virtual void GetSelectionBoundsEx(Integer& StartItemNo, Integer& StartItemOffs, Integer& EndItemNo,
                                    Integer& EndItemOffs, bool ANormalize);
  // The anchor as a draw-item position, not normalised.
  virtual void GetSelStart(Integer& DINo, Integer& DIOffs);
  // The selection as draw-item positions, start first when ANormalize.
  virtual void GetSelBounds(Integer& StartNo, Integer& EndNo, Integer& StartOffs, Integer& EndOffs, bool ANormalize);
  // Reaction to a changed selection.
  virtual void DoOnSelection(bool AllowScrolling);
  virtual Integer GetFirstItemVisible();
  virtual Integer GetLastItemVisible();
  virtual void DeleteParas(Integer FirstItemNo, Integer LastItemNo);
  // False for a root and when the absolute root is not formatted, else the absolute root's answer.
  virtual bool AllowChanging();
  virtual bool IgnorePageBreaks() { return false; }

  // Empties the document: the soft page breaks, the selection, the draw items, then the items.
  void Clear() override;
  void DeleteItems(Integer FirstItemNo, Integer Count) override;
  // Forgets what refers to the item before it is freed.
  void FreeItemObject(TCustomRVItemInfo* Item, bool Clearing) override;

  // ---- operations that the descendants may replace (mouse, drag, focus, events)
  virtual void DeselectPartiallySelectedItem(TCustomRVItemInfo* Item);
  virtual bool CanStartDrag();
  virtual bool CreateDropSourceForDrag(IRVDropSource*& DropSource, Integer& OKEffect);
  virtual void ReleaseDropSource(bool DeleteSelection);
  virtual void StoreDragStartPoint(Integer X, Integer Y);
  virtual bool IsBeyondDragThreshold(Integer X, Integer Y);
  virtual void AdjustFocus(Integer NewFocusedItemNo, TCustomRVData* TopLevelRVData, Integer TopLevelItemNo);
  virtual void DoRVMouseUp(Integer Button, TShiftState Shift, Integer ItemNo, Integer X, Integer Y) = 0;
  virtual void DoRVMouseDown(Integer Button, TShiftState Shift, Integer ItemNo, Integer X, Integer Y) = 0;
  virtual void DoRVRightClick(const TRVUnicodeString& ClickedWord, Integer StyleNo, Integer X, Integer Y);
  void DoJump(Integer JumpNo) override = 0;
  virtual void DoRVMouseMove(Integer id) = 0;
  virtual void DoRVDblClick(const TRVUnicodeString& ClickedWord, Integer StyleNo);
  // The selection event (the absolute root raises it).
  virtual void DoSelect();
  virtual TCursor GetNormalCursor() = 0;
  void SetCursor(TCursor Cursor) override;
  bool GetForceFieldHighlight() override { return false; }
  virtual void MouseMove(TShiftState Shift, Integer X, Integer Y);
  virtual void MouseUp(Integer Button, TShiftState Shift, Integer X, Integer Y);
  virtual void MouseDown(Integer Button, TShiftState Shift, Integer X, Integer Y);
  virtual void AdjustMouseUpSelection() {}
  virtual void CreateSelectionHandlesAfterTap();
  virtual bool CancelResize();
  // Clears the selection (nothing while it is already being cleared): focus, partial selection,
  // and with MakeEvent the selection event.
  virtual void Deselect(TCustomRVItemInfo* NewPartiallySelected, bool MakeEvent);
  virtual void SrchSelectIt(Integer StartItemNo, Integer StartOffs, Integer EndItemNo, Integer EndOffs, bool Invert);
  virtual void SrchStart(bool Down, bool FromStart, bool SmartStart, Integer& strt, Integer& Offs);
  // Passes the hint to the absolute root.
  void SetControlHint(const UnicodeString& Hint) override;
  virtual void LockSelectionEvents();
  virtual void UnlockSelectionEvents();

  // The class of a new draw item: floating boxes get theirs, other items one by their paragraph's
  // line spacing (justified paragraphs and list markers can be justified).
  TClass GetStandardDrawLineInfoClass(TCustomRVItemInfo* Item, TParaInfo* ParaStyle) override;

  // =============================================================================================
  // Formatting: lines of draw items for the width of the document's area (CRVFDataFormat.cpp,
  // placing in lines CRVFDataPlace.cpp, line ends CRVFDataFinish.cpp, minimum widths
  // CRVFDataMinWidth.cpp)

  // Formats one displayed item into draw items at State.InsertIndex.
  void FormatItem(const TRVUnicodeString& Text, Integer ItemNo, TRVFormattingState& State, TCanvas* Canvas);
  // Ends the current line and starts the next one for item ItemNo; Wrapped: the line breaks
  // inside the flow rather than at an item that starts a displayed line.
  void StartNewLine(Integer ItemNo, bool Wrapped, TRVFormattingState& State);
  // Finishes the current line (its draw items from the line start to State.InsertIndex - 1):
  // alignment, line spacing, visual order, floating boxes anchored after other content. IsParaEnd:
  // the line ends its paragraph for alignment. E is the extra height by which the next line moves
  // down. The steps are in the line-finishing block below.
  void FinishLine(bool IsParaEnd, TRVFormattingState& State, Integer& E);
  // Gives the pending right or centre tab of the line its width.
  void FinishPendingTab(TRVFormattingState& State);
  // Places the box of floating draw item DItemNo at or below Y (Y gets its top).
  void PlaceFloatingBox(TRVFormattingState& State, Integer& Y, Integer DItemNo);
  // Sizes and places the draw item of an inline object (any non-text item that is not full
  // width) on the current line.
  void PlaceInlineObject(Integer ItemNo, TRVFormattingState& State, TCanvas* Canvas);
  // Places the text of a text item as one or more text draw items.
  void PlaceTextItem(const TRVUnicodeString& Text, Integer ItemNo, TRVFormattingState& State);
  // How many code units of the remaining text (DisplayText and ItemText from its first unit, at
  // most Length of them) fit into Avail pixels; Width gets their width.
  Integer FitText(TRVFormattingState& State, const Char* ItemText, const Char* DisplayText, Integer Length,
                  Integer Avail, bool BiDi, Integer& Width);
  // Makes the current line at least A high above its baseline.
  void RaiseLineAscent(Integer A, TRVFormattingState& State);
  // Whether, after a piece of Width pixels of item ItemNo on the line, the rest of its word in
  // the following items still fits.
  bool RestOfWordFits(Integer ItemNo, Integer Width, Integer CharsInPiece, bool PieceEndsWithSoftHyphen,
                      TRVFormattingState& State);
  // Whether the line may break at the start of item ItemNo.
  bool CanBreakBeforeItem(Integer ItemNo);
  // Selects text style StyleNo for measuring (through the font cache, with the paragraph's
  // direction).
  void SelectTextStyle(Integer StyleNo, TRVFormattingState& State);
  // The horizontal place of a line: its indents, converted to device pixels.
  // Walks, when given, answers the walks back to the paragraph for lines asked in order.
  void GetLineIndents(Integer ItemNo, bool FirstLine, const TRVScreenAndDevice& SaD, Integer& LeftIndent,
                      Integer& RightIndent, Integer& FirstIndent, TRVDisplayedParaWalks* Walks = nullptr);

  // ---- line finishing (CRVFDataFinish.cpp): the steps of FinishLine on the draw items First ..
  // Last of a line of paragraph style ParaNo.
  // Stretches the part of the line after its last tab by the free space F, over its spaces
  // weighted by their draw items' heights (the rounding carried forward); a part without spaces
  // moves right by C2, the last-line alignment's offset.
  void JustifyLine(Integer First, Integer Last, Integer F, Integer C2);
  // The same over the characters that the graphic interface can expand; the outermost characters
  // of the line in visual order stay unexpanded.
  void DistributeLine(Integer First, Integer Last, Integer ParaNo, Integer F, Integer C2, TRVFormattingState& State);
  // Places the objects aligned to the line's top, bottom or middle; the answer is how far the line
  // now reaches below its bottom.
  Integer AlignAbsObjects(Integer First, Integer Last, Integer ParaNo, TRVFormattingState& State);
  // The extra space of the paragraph's line spacing: given to the draw items, and the extra height
  // below the line as the answer.
  Integer ApplyLineSpacing(Integer First, Integer Last, Integer ParaNo, TRVFormattingState& State);
  // Puts a line of a paragraph with a direction into visual order: the draw items keep their
  // logical order in the list, their Lefts follow the visual order, each followed by the gap that
  // stood before it.
  void ReorderLine(Integer First, Integer Last, Integer ParaNo, TRVFormattingState& State);
  // The draw items First .. Last from the left in the visual order of a paragraph of direction
  // ParaMode.
  void GetLineVisualOrder(Integer First, Integer Last, TRVBiDiMode ParaMode, std::vector<Integer>& Order);
  // Floating anchors and placeholders take the line's height (5 pixels at least); boxes anchored
  // after other content are placed below the line (E: the line's extra height).
  void SizeLineAnchors(Integer First, Integer Last, Integer E, TRVFormattingState& State);

  // ---- minimum widths (pixels of the device when sad is given, else of the document)
  // The widest line section from FirstItemNo to the end.
  Integer CalculateMinDocWidthPlus(Integer FirstItemNo, const TRVScreenAndDevice* sad, TCanvas* Canvas);
  // The memo of the widest content that the document keeps (none here); its formatting passes
  // tell it what they formatted.
  virtual TRVMinDocWidthMemo* MinDocWidthMemo() { return nullptr; }
  // CalculateMinDocWidthPlus(0, nullptr, Canvas) through the memo: only what was formatted since
  // the memo last answered is measured, unless it cannot tell the answer from that.
  Integer CalculateMinDocWidthMemo(TRVMinDocWidthMemo& Memo, TCanvas* Canvas);
  // The line section containing StartItemNo.
  Integer CalculateParaSectionMinWidth(Integer StartItemNo, Integer& FirstParaItemNo, const TRVScreenAndDevice* sad,
                                       TCanvas* Canvas);
  // The indents of the line section containing ItemNo (0 when it is not displayed).
  Integer CalculateEmptyParaSectionWidth(Integer ItemNo, Integer& FirstParaItemNo, const TRVScreenAndDevice* sad,
                                         TCanvas* Canvas, bool EventNegativeFirstIndent);
  Integer CalculateMinItemsWidthPlusWrap(Integer StartItemNo, Integer EndItemNo, Integer& FirstParaItemNo,
                                         const TRVScreenAndDevice* sad, TCanvas* Canvas);
  Integer CalculateMinItemWidthWrap(Integer ItemNo, const TRVScreenAndDevice* sad, TCanvas* Canvas,
                                    bool IgnoreFloating, bool IgnoreMarkers);
  // The width of the range laid out on one line.
  Integer CalculateMinItemsWidthNoWrap(Integer StartItemNo, Integer EndItemNo, const TRVScreenAndDevice* sad,
                                       TCanvas* Canvas, bool IgnoreFloating, bool IgnoreMarkers);
  // The width a line beginning with FirstItemNo needs beside floating boxes.
  Integer CalculateMinLineWidth(Integer FirstItemNo, const TRVScreenAndDevice* sad, TCanvas* Canvas);

  // ---- draw items of items, and the visible range
  // The first draw item of an item by a linear search; -1 for item -1 or none.
  Integer FindDrawItemByItem(Integer ItemNo);
  // The draw item at the vertical position BoundLine (see CRVFDataFormat.cpp for the options).
  Integer GetDrawItemNo(Integer BoundLine, Integer Option);
  // Moves the controls of non-text items to their draw items.
  void AdjustChildrenCoords();

  // ---- visible range, line bounds, invalidation and XOR drawing (CRVFDataVisible.cpp)
  // The draw item from which painting of a band starting at TopLine begins.
  Integer GetFirstVisible(Integer TopLine);
  // The vertical extent of the line that starts at FirstDrawItemNo (extra space below included)
  // and its last draw item; the Ex form first finds the start of DrawItemNo's line.
  void GetLineVerticalBoundsOrig(Integer FirstDrawItemNo, Integer& LineTopY, Integer& LineBottomY,
                                 Integer& LastDrawItemNo);
  void GetLineVerticalBoundsOrigEx(Integer DrawItemNo, Integer& LineTopY, Integer& LineBottomY,
                                   Integer& FirstDrawItemNo, Integer& LastDrawItemNo);
  // Where each draw item is drawn vertically when the document reverses its line order (one
  // entry per draw item); nullptr when it draws lines where they are stored.
  std::unique_ptr<TRVIntegerList> BuildTransformedYCoords();
  // Repainting: a draw item's box grown by Spacing, the draw items of the hovered hyperlink, a
  // rectangle of the control (all of it when the document is rotated or reverses its lines), the
  // whole control.
  void InvalidateDrawItem(Integer DrawItemNo, Integer Spacing, bool FromLiveSpelling);
  void InvalidateHighlightedJump();
  void InvalidateRect(const TRect& R, bool FromLiveSpelling);
  void Invalidate();
  void Refresh();
  void UpdateView();
  // The one XOR image a document may show (a table's resize frame). XorDrawingEx draws it at a
  // point of the window; a new handler first erases what the old one drew; unassigning acts only
  // for the current handler's code (the same function, or the same kind of callable object);
  // ClearXorDrawing erases the image and tells whether one was drawn.
  void XorDrawingEx(Integer X, Integer Y);
  void AssignXorDrawing(const TMouseMoveEvent& p);
  void UnAssignXorDrawing(const TMouseMoveEvent& p);
  bool UsingThisXorDrawing(const TMouseMoveEvent& p);
  bool ClearXorDrawing();
  // The palette copies of a background, made with rvstChangingBkPalette in the state.
  void UpdateBackgroundPaletteInfo(TRVBackground* Background);
  bool UpdatingBackgroundPalette();

  // ---- the canvas transform of a rotated document
  void PrepareTransform(TCanvas* Canvas, TRVStoreDocTransform& OldState, Integer ExtraX, Integer ExtraY,
                        TRVTransformBase Base, Integer DocHeight);
  void RestoreTransform(TCanvas* Canvas, const TRVStoreDocTransform& OldState);

  // =============================================================================================
  // Partial reformatting, minimum widths of ranges and items, page-dependent widths
  // (CRVFDataPartial.cpp, CRVFDataMinWidth.cpp, CRVFDataItemWidth.cpp)

  // ---- minimum widths (the Def and PlusEx forms: no device, the formatting canvas)
  // The widest line section of the range widened to whole displayed lines; FirstParaItemNo
  // follows the displayed paragraph starts met.
  Integer CalculateParaSectionsMinWidth(Integer StartItemNo, Integer EndItemNo, const TRVScreenAndDevice* sad,
                                        TCanvas* Canvas, Integer& FirstParaItemNo);
  Integer CalculateParaSectionsMinWidthDef(Integer StartItemNo, Integer EndItemNo);
  Integer CalculateParaSectionMinWidthDef(Integer StartItemNo);
  // The line section of the item.
  Integer CalculateMinItemWidthPlusEx(Integer ItemNo);
  // What the range needs: of its first and last line sections only the part inside the range
  // where the paragraph wraps; 0 for an empty range.
  Integer CalculateMinItemsWidthPlusEx(Integer StartItemNo, Integer EndItemNo);
  // What inserting Item at InsertItemNo would need (0 for a hidden item).
  Integer CalculateMinWidthAfterInsert(TCustomRVItemInfo* Item, Integer InsertItemNo);

  // ---- formatting changed paragraphs again
  // The state of a pass over items: limits, resolution, font cache and canvases.
  void StartFormattingState(TRVFormattingState& State, TCanvas* Canvas);
  // Formats the items First .. Last into draw items (hidden ones get none); NextItemNo follows
  // the item being formatted, and is Last + 1 at the end.
  void FormatItemsOfPass(Integer FirstItemNo, Integer LastItemNo, TRVFormattingState& State, TCanvas* Canvas,
                         Integer& NextItemNo);
  // The line sections (runs from a draw item with FromNewPara) around DINo1 .. DINo2; with
  // IncludeAdjacent one more on each side.
  void GetParaBoundsEx(Integer DINo1, Integer DINo2, Integer& ParaStart, Integer& ParaEnd, bool IncludeAdjacent);
  void AdjustDrawItemsForFormatParas(Integer& StartDrawItemNo, Integer& EndDrawItemNo, Integer ItemsInserted);
  // Formats the line sections of the draw items again; ItemsInserted items were inserted
  // (negative: deleted) among their items since the draw items were built.
  void FormatParas(Integer StartDrawItemNo, Integer EndDrawItemNo, Integer ItemsInserted, bool ThisLevelOnly);
  // Formats exactly the draw items StartDrawItemNo .. EndDrawItemNo again (more where floating
  // boxes reach further), moves the rest of the document by the change of height and repaints
  // the band that changed.
  void FormatParasExact(Integer StartDrawItemNo, Integer EndDrawItemNo, Integer ItemsInserted, bool NoCaching,
                        bool ThisLevelOnly);
  // Numbers the hyperlinks from StartJumpNo in draw-item order (all draw items of an item share
  // its number; items number their own sub-documents) and advances StartJumpNo past them.
  void BuildJumps(Integer& StartJumpNo);

  // ---- widths of draw items that depend on the page
  // Gives a draw item a new width and repairs its line: tabs around it absorb the change first,
  // then the alignment of the line moves the others (a justified line gives up its stretch).
  void ChangeDItemWidth(Integer DItemNo, Integer NewWidth);
  // The page-dependent widths (page numbers, page counts) of the draw items of a range, for a
  // page; FirstItemPart is the part of the first draw item when an object split over pages
  // begins the range.
  void AdjustItemsPrintingWidth(Integer FirstDrawItemNo, Integer LastDrawItemNo, Integer FirstItemPart,
                                Integer PageNo, Integer PageCount, const TRVScreenAndDevice* PSaD);
  void AdjustAllItemsPrintingWidth(Integer PageNo, Integer PageCount, const TRVScreenAndDevice* PSaD);
  // Part PartNo of a draw item that printing split over pages; nullptr for an ordinary draw item
  // and for -1 (the draw items of split objects answer for their parts).
  virtual TRVMultiDrawItemPart* GetDrawItemPart(Integer DItemNo, Integer PartNo) { return nullptr; }

  // =============================================================================================
  // Lifecycle and small queries

  // Hover over a hyperlink ends; with CallEvent the mouse-move event says so (id -1).
  void ClearJumps(bool CallEvent);
  // The hovered hyperlink grows over neighbouring draw items whose items have its (non-empty)
  // tag, so that adjacent links with one tag highlight as one.
  void ExpandHoveredJumpByTag();
  // Selects everything (nothing for a document without items).
  void SelectAll();
  // 1 before a text draw item, else 0; after: TextLength + 1 for text (2 for an empty text whose
  // style has an empty width), else 1.
  Integer GetOffsBeforeDrawItem(Integer DrawItemNo);
  Integer GetOffsAfterDrawItem(Integer DrawItemNo);
  // Merges every item that can be into the one before it.
  void Normalize();
  TCanvas* GetFormatCanvas();
  void Format(bool NoCaching, bool AbsRotation);
  // The formatting stream; the selection of the top-level chosen document is put back
  // afterwards, also when writing fails.
  void SaveFormattingToStream(TStream& Stream);
  // Tells every item that it is hidden.
  void Hiding();
  // Which of its item's draw items holds a position (0-based); -1 for no such item or no draw
  // item. PreferPartAfter counts a position at the start of the next draw item in that one.
  Integer GetItemPart(Integer ItemNo, Integer OffsetInItem, bool PreferPartAfter);
  // A screen point in the control's client coordinates (through the page-layout host when one
  // is attached).
  void GetMouseClientCoords(TControl* Control, Integer& X, Integer& Y);
  // Draw items from two item positions, widened to whole lines (a list marker that begins the
  // first line is left out).
  void ExpandToLines(Integer ItemNo1, Integer Offs1, Integer ItemNo2, Integer Offs2, Integer& DItemNo1,
                     Integer& DItemNo2);
  // True when soft page breaks were cleared (none while they are to be preserved).
  bool ClearSoftPageBreaks();

  // ---- displayed items (with rvoShowHiddenText every item is displayed)
  bool IsItemNotDisplayed(Integer ItemNo);
  // The same test on an item object, without the list-marker rule.
  bool IsItemInfoNotDisplayed(TCustomRVItemInfo* Item);
  // The item and every following item up to the next line start are not displayed.
  bool IsLineSectionNotDisplayed(Integer ItemNo);
  bool IsDisplayedParaStart(Integer ItemNo);
  bool IsDisplayedFromNewLine(Integer ItemNo);
  // The same for the next displayed item; true when there is none.
  bool IsNextDisplayedParaStart(Integer ItemNo);
  bool IsNextDisplayedFromNewLine(Integer ItemNo);
  // The paragraph style of a displayed item, and the item that starts its displayed paragraph;
  // Walks, when given, shortens the walks of items asked in rising order.
  Integer GetDisplayedItemParaNo(Integer ItemNo, TRVDisplayedParaWalks* Walks = nullptr);
  Integer GetDisplayedParaNoOrCurrent(Integer ItemNo, Integer CurrentParaNo);
  Integer GetDisplayedParaStartItemNo(Integer ItemNo, TRVDisplayedParaWalks* Walks = nullptr);
  Integer GetDisplayedLineStartItemNo(Integer ItemNo);
  Integer GetFirstDisplayedItemNo();
  Integer GetLastDisplayedItemNo();
  Integer GetPrevDisplayedItemNo(Integer ItemNo);
  Integer GetNextDisplayedItemNo(Integer ItemNo);
  void ExpandToDisplayedPara(Integer First, Integer Last, Integer& NewFirst, Integer& NewLast);
  void ExpandToDisplayedLines(Integer First, Integer Last, Integer& NewFirst, Integer& NewLast);
  bool AreSpecialCharactersShown();

  // ---- positions: draw-item positions and item positions
  void DrawItem2Item(Integer DrawItemNo, Integer DrawItemOffs, Integer& ItemNo, Integer& ItemOffs);
  void Item2DrawItem(Integer ItemNo, Integer ItemOffs, Integer& DrawItemNo, Integer& DrawItemOffs,
                     TRVDrawItemPosition PosIfHidden);
  void Item2FirstDrawItem(Integer ItemNo, Integer& DrawItemNo);
  void Item2LastDrawItem(Integer ItemNo, Integer& DrawItemNo);
  // A position at the end of a wrapped line moves to the start of the next one.
  void ShiftPosToTheNewLine(Integer& DItemNo, Integer& DOffs);
  void StoreSelBounds(Integer& StartNo, Integer& EndNo, Integer& StartOffs, Integer& EndOffs, bool ANormalize);
  void RestoreSelBounds(Integer StartNo, Integer EndNo, Integer StartOffs, Integer EndOffs,
                        bool PreferLineBeginning);
  void GetSelectionBounds(Integer& StartItemNo, Integer& StartItemOffs, Integer& EndItemNo, Integer& EndItemOffs,
                          bool ANormalize);
  void SetSelectionBounds(Integer StartItemNo, Integer StartItemOffs, Integer EndItemNo, Integer EndItemOffs);
  void DoSetSelectionBounds(Integer StartItemNo, Integer StartItemOffs, Integer EndItemNo, Integer EndItemOffs,
                            bool PreferLineBeginning);
  // Keeps each end of the selection inside its draw item.
  void ClampSelectionOffsets();

  // =============================================================================================
  // Selection and navigation queries (CRVFDataSelection.cpp). The queries marked "chosen first"
  // answer from the chosen sub-document when there is one.

  // As SetSelectionBounds, but a position at the end of a wrapped line shows at the start of the
  // next one.
  void SetSelectionBoundsDown(Integer StartItemNo, Integer StartItemOffs, Integer EndItemNo, Integer EndItemOffs);
  // Chosen first. Whether something is selected: positions that show the same caret place are
  // not a selection. Unless the mouse is selecting, such positions are then made one: AllowReset
  // removes the selection, and without it the start joins the end (the caret), so that an edit at
  // the caret leaves no start behind on the other side of an item boundary. With
  // UsePartialSelected an item with a selection inside counts.
  bool SelectionExists(bool AllowReset, bool UsePartialSelected);
  // Whether an item position (a draw-item position) lies in the selection, the bounds included
  // when IncludeBorders; a sub-document also answers true when its owner item is selected.
  bool Item_InsideSelection(Integer ItemNo, Integer ItemOffs, bool IncludeBorders);
  bool IsDrawItemInsideSelection(Integer DrawItemNo, Integer Offs, bool IncludeBorders);
  // The selection crosses a paragraph start; it covers whole paragraphs.
  bool IsMultiParagraphSelection();
  bool IsWholeParagraphSelection();
  // Chosen first. The one whole item the selection covers (RVData holds it); false and ItemNo -1
  // for none. The Do form decides on normalised item bounds.
  bool GetSingleSelectedItem(TCustomRVData*& RVData, Integer& ItemNo);
  void DoGetSingleSelectedItem(Integer StartNo, Integer StartOffs, Integer EndNo, Integer EndOffs, Integer& ItemNo);
  // The picture of the single selected item (nullptr for none).
  TGraphic* GetSelectedImage();
  // Chosen first. The selection as plain text (text only, no byte-order mark; ForANSI: symbol
  // fonts as look-alikes); "" without a selection or without the text writer. The A form is in
  // the document's default code page.
  TRVUnicodeString GetSelTextW(bool ForANSI);
  TRVAnsiString GetSelTextA();
  // The word under a client point (FindWordAt adds the scroll position; FindWordAt_ takes a point
  // relative to the control, or to this document when CoordRelativeToControl is false), looked up
  // in the innermost sub-document under it (RVData). On a delimiter the answer is true with an
  // empty word; an item that is not text answers its text and its (negative) style; Offs is where
  // the word starts.
  bool FindWordAt(TRVUnicodeString& Word, Integer X, Integer Y, Integer& StyleNo, Integer& ItemNo, Integer& Offs,
                  TCustomRVData*& RVData);
  bool FindWordAt_(TRVUnicodeString& Word, Integer X, Integer Y, Integer& StyleNo, Integer& ItemNo, Integer& Offs,
                   TCustomRVData*& RVData, bool CoordRelativeToControl);
  // FindWordAt; ItemNo -1 and "" when nothing is there.
  void GetWordAt(Integer X, Integer Y, TCustomRVData*& RVData, Integer& ItemNo, TRVUnicodeString& Word);
  // Selects the word (an item that is not text whole) under a client point.
  void SelectWordAt(Integer X, Integer Y);
  // Selects the line that holds the item position.
  void SelectLine(Integer ItemNo, Integer Offs);
  // The item position strictly under a point of the document; ItemNo -1 for none.
  void GetItemAt(Integer X, Integer Y, Integer& ItemNo, Integer& OffsetInItem);
  // The item position under a point, in the innermost sub-document there (RVData);
  // InSubRVDataOwnerItem: the point is on an item with sub-documents but in none of them.
  void GetItemAtEx(Integer X, Integer Y, TCustomRVData*& RVData, Integer& ItemNo, Integer& OffsetInItem, bool FStrict,
                   bool ClosestSubRVData, bool& InSubRVDataOwnerItem, bool IgnoreFloating,
                   bool CoordRelativeToControl);
  // Selects the control item owning AControl here or in a sub-document; false when none does.
  bool SelectControl(TControl* AControl);

  // ---- what a draw item is in its line and paragraph (false for a draw item that does not
  // exist; the paragraph and section ends answer true for -1 in a formatted document)
  bool IsDrawItemItemStart(Integer DrawItemNo);
  bool IsDrawItemParaStart(Integer DrawItemNo);
  bool IsDrawItemParaSectionStart(Integer DrawItemNo);
  bool IsDrawItemParaEnd(Integer DrawItemNo);
  bool IsDrawItemParaSectionEnd(Integer DrawItemNo);
  // It starts a line, or an item right after a list marker.
  bool IsDrawItemFromNewLine(Integer DrawItemNo);
  // The next line is a wrap (the same item goes on, or its item does not start a line).
  bool IsDrawItemLastOnWrappedLine(Integer DrawItemNo);
  bool IsDrawItemStartsTheSecondParaLine(Integer DrawItemNo);
  bool IsDrawItemStartsTheLastParaLine(Integer DrawItemNo);
  Integer GetDrawItemStyle(Integer DrawItemNo);
  // Characters of its item after it are not displayed (spaces left out at a wrap).
  bool IsDrawItemFollowedByUndisplayedText(Integer DrawItemNo);

  // ---- protection
  // Option is in the protection of the item's text style (for an item that is not text, of its
  // associated text style; its own delete protection counts for rvprDeleteProtect).
  bool IsProtected(Integer ItemNo, TRVProtectOption Option);
  bool IsParaProtected(Integer ParaNo, TRVParaOption Option);
  // The item's displayed paragraph is read-only.
  bool IsItemParaProtected(Integer ItemNo);
  // Whether text may be typed at the item position (read-only paragraphs, sticking neighbours
  // and modify-protected items refuse it, silently).
  bool CanInsertHere(Integer ItemNo, Integer Offs);

  // ---- the chosen sub-document and the base hooks
  // Makes this sub-document its parent's chosen one (viewers only: an editor chooses by its
  // caret).
  void ChooseMe();
  // The autoscroll timer moved the view while the mouse selects; nothing to do here.
  void OnTimerScroll() {}
  // An in-place viewer's document hears of the deleted styles too.
  void AfterDeleteStyles(TRVDeleteUnusedStylesData& Data) override;
  // For a selection: the item holding a selection inside it alone, else the selection's item
  // bounds; other scopes as the document.
  void GetRVFSaveRange(TRVFSaveScope SaveScope, Integer& StartItem, Integer& EndItem, Integer& StartOffs,
                       Integer& EndOffs, TRVMultiDrawItemPart*& FirstPart, TRVMultiDrawItemPart*& LastPart,
                       TCustomRVItemInfo*& SelectedItem) override;

  // =============================================================================================
  // Positions on screen, rotation transforms and scrolling into view (CRVFDataCoords.cpp).
  // Document coordinates are those of the unrotated layout.

  // The transform of PrepareTransform with its offsets, sizes and alignment given.
  void DoPrepareTransform(TCanvas* Canvas, TRVStoreDocTransform& OldState, Integer ExtraX, Integer ExtraY,
                          Integer HOffs, Integer VOffs, Integer Width, Integer Height, Integer DocHeight,
                          TTextLayout VAlign, TRVTransformBase Base);
  // The first draw item's left and drawn top (false when the item has none); the client form
  // takes off the scroll position.
  bool GetItemCoords(Integer ItemNo, Integer& Left, Integer& Top);
  bool GetItemClientCoords(Integer ItemNo, Integer& Left, Integer& Top);
  // The box of the Part-th draw item of the item (of its object when AllowFloating) in the
  // window of the absolute root; false when there is no such draw item.
  bool GetItemCoordsAbsRoot(Integer ItemNo, Integer Part, bool AllowFloating, TRect& R);
  // The caret place before offset DrawItemOffs of a draw item (held inside the draw item): its X,
  // and the draw item's drawn top and bottom. Nothing changes for a draw item that does not
  // exist.
  void GetCoordsOfDrawItem(Integer DrawItemNo, Integer DrawItemOffs, Integer& X, Integer& Top, Integer& Bottom);
  void GetCoordsOf(Integer ItemNo, Integer Offs, Integer& X, Integer& Top, Integer& Bottom);
  // The caret stops of text draw item DrawItemNo from the start of its text, in document pixels
  // (justification included): one before each character of its displayed text and one after the
  // last (TextLength + 1 unless the displayed form is shorter); only 0 for an empty draw item or
  // without a canvas to measure on.
  // Walks, when given, shortens the walks to the paragraph of draw items asked in order.
  void GetDrawItemCaretPositions(Integer DrawItemNo, std::vector<Integer>& Positions,
                                 TRVDisplayedParaWalks* Walks = nullptr);
  // The horizontal extent, in document pixels, of the characters FirstChar .. LastChar (0-based
  // in the text the draw item shows) of a text draw item, justification included; where the
  // characters lie apart (mixed directions) the extent of the first run. False for an empty draw
  // item, a range outside its text or without a canvas to measure on.
  bool GetDrawItemCharRangeCoords(Integer DrawItemNo, Integer FirstChar, Integer LastChar, Integer& Left,
                                  Integer& Right);
  // The caret places of the selection's start and end; false without a selection.
  bool GetSelectionBoundsCoords(Integer& X1, Integer& Top1, Integer& Bottom1, Integer& X2, Integer& Top2,
                                Integer& Bottom2);
  // The selection's box on the screen (the document's box without a selection).
  TRect GetSelectionRect();

  // =============================================================================================
  // Text search (CRVFDataSearch.cpp) and copying the selection

  // Finds the next (Down) or previous occurrence of Str after the search start (SrchStart; the
  // document's start or end with FromStart), here and in the sub-documents of items, and selects
  // it where it lies; the items above that document choose it, so that the next search goes on
  // from there. MatchCase: no case folding; WholeWord: delimiters around the match in the text
  // as displayed, whatever the items and the search start (a line's start or end, a tab and an
  // item that is not text count as delimiters); MultiItem: a match may run over the text and
  // tab items of one line; SmartStart: the next search starts one character into the current
  // selection, so that overlapping occurrences are found, and goes into a table that the
  // selection starts (down) or ends (up) beside. False (the selection unchanged) when nothing
  // is found.
  bool SearchText(bool Down, bool MatchCase, bool WholeWord, bool FromStart, bool MultiItem, bool SmartStart,
                  const TRVUnicodeString& Str);
  // The selection on the clipboard (CRVFDataCopy.cpp; the chosen sub-document's when there is
  // one, with no colour and no background). Copy: every format (RVF, the picture when one is
  // selected, UTF-16 text, RTF); CopyDef: the formats the rvoAutoCopy options ask for, answering
  // whether any copying is configured; the others clear the clipboard and put their one format.
  // Nothing is copied without a selection.
  virtual void Copy(TColor Color, TRVBackground* Background);
  virtual bool CopyDef(TColor Color, TRVBackground* Background);
  virtual void CopyRVF(TColor Color, TRVBackground* Background);
  virtual void CopyRTF(TColor Color, TRVBackground* Background);
  virtual void CopyTextA();
  virtual void CopyTextW();
  void CopyText() { CopyTextW(); }
  virtual void CopyImage();
  // The 1-based string helpers of the same name, which the copy operation would otherwise hide
  // inside the members of every formatted document.
  static UnicodeString Copy(const UnicodeString& s, Integer Index, Integer Count = MaxInt) {
    return ::Copy(s, Index, Count);
  }
  static std::string Copy(const std::string& s, Integer Index, Integer Count = MaxInt) {
    return ::Copy(s, Index, Count);
  }

  // =============================================================================================
  // Coordinates, hit testing and backgrounds (CRVFDataHitTest.cpp, CRVFDataRotate.cpp)

  // The line holding draw item DrawItemNo: its first and last draw items.
  void GetDrawItemsOfLine(Integer DrawItemNo, Integer& FirstDrawItemNo, Integer& LastDrawItemNo);
  // The position for a window point (X, Y): the draw item and the offset in it; -1 for none.
  // FStrict: only a point inside a draw item hits it (else the nearest on the line under the
  // point). IgnoreFloating: floating boxes are not looked at. XYAlreadyRotated: (X, Y) are
  // document coordinates already; XYLocalRotation: they are converted by this document's own
  // rotation only.
  void FindDrawItemForSel(Integer X, Integer Y, Integer& No, Integer& Offs, bool FStrict, bool IgnoreFloating,
                          bool XYAlreadyRotated, bool XYLocalRotation);
  // The draw item whose box holds the document point (boxes include the space above a line);
  // -1 for none. The reversed form reads the tops of documents that draw their lines elsewhere.
  Integer FindDrawItemAtPoint(Integer X, Integer Y);
  Integer FindDrawItemAtPointReversed(Integer X, Integer Y);
  // The floating draw item whose box holds the point, searched from the line of FromDrawItemNo;
  // -1 for none. TransformedTops: the drawn top of every draw item (nullptr: asked one by one).
  Integer FindFloatingDrawItemAt(Integer FromDrawItemNo, Integer X, Integer Y);
  Integer FindFloatingDrawItemAtReversed(Integer FromDrawItemNo, Integer X, Integer Y,
                                         const TRVIntegerList* TransformedTops);
  // Window points and document points of a rotated, vertically aligned document. AlwaysLocal:
  // by this document's own rotation; ParentInplace: by the absolute parent's, for an in-place
  // editor.
  void RotateCoordsFromScreenToDoc(Integer& X, Integer& Y, bool AlwaysLocal, bool ParentInplace);
  // From the absolute root's window down through every parent to this document.
  void RotateCoordsFromScreenToDocAbs(Integer& X, Integer& Y);
  void RotateCoordsFromDocToScreen(Integer& X, Integer& Y, TRVTransformBase Base);
  void RotateRectFromDocToScreen(TRect& R, TRVTransformBase Base);
  // The mouse left the control: the item under it hears so and the hovered hyperlink ends.
  void MouseLeave();
  // Frees the background's thumbnail (the root's thumbnail cache evicts it so).
  void FreeBackgroundThumbnail() override;

  // =============================================================================================
  // Keyboard focus among items, and the style-template change event (CRVFDataFocus.cpp)

  // The next (GoForward) or previous item from ItemNo that takes the keyboard focus, itself or
  // inside its sub-documents (TopLevelRVData and TopLevelItemNo get the document and item that
  // hold it); -1 for none. ItemNo -1 starts from the first (or last) item.
  Integer GetNextFocusedItem(Integer ItemNo, bool GoForward, TCustomRVData*& TopLevelRVData,
                             Integer& TopLevelItemNo);
  // The focused item loses the focus.
  void ClearFocus();
  // The style templates changed: the absolute root raises the event.
  virtual void DoStyleTemplatesChange();
  // Draws (XOR: the second call erases) the drop caret of a drag and drop in progress; nothing
  // while drag and drop shows none. A caret of another document is drawn by that document on its
  // own canvas, unless OnlyForSelf.
  virtual void DrawDragDropCaret(TCanvas* Canvas, bool OnlyForSelf);

  // ---- drag and drop (CRVFDataDragDrop.cpp)
  // Runs the drag of the selection through the desktop (the root control calls it when the
  // drag message arrives); afterwards a move may delete the dragged selection.
  void DoDrag();
  // The drop caret goes to the item position in this document.
  void SetDragDropCaret(Integer ItemNo, Integer Offs);
  // The drop caret goes to the position under a client point, and comes into view.
  void SetDragDropCaretTo(Integer X, Integer Y);
  void RemoveDragDropCaret();

  // =============================================================================================
  // Mouse handling and selection modes (CRVFDataMouse.cpp, CRVFDataSelModes.cpp); hyperlinks,
  // checkpoints, line numbers and soft page breaks (CRVFDataJumps.cpp). Mouse points are client
  // points of the control (MouseDown, MouseMove, MouseUp are declared above).

  // The double click at the mouse's place; DblClickAt at a client point: selects the word (a
  // whole item that is not text) with rvoDblClickSelectsWord and raises the double-click event.
  void DblClick();
  void DblClickAt(const TPoint& p);
  // Selects the displayed paragraphs of the selection (in the chosen sub-document when there is one).
  void TripleClick();
  // The point lies left of the left margin, where a drag selects whole lines.
  bool IsAboveLineSelectMargin(Integer X, Integer Y);
  // Item takes every mouse move and release (Left and Top: its draw item's place) until released.
  void SetMouseCapture(TCustomRVItemInfo* Item, Integer& Left, Integer& Top);
  void ReleaseMouseCapture(TCustomRVItemInfo* Item);
  // The draw item under the client point (X + HOffs, Y + VOffs) becomes the hovered one.
  void UpdateHoveredDrawItem(Integer X, Integer Y, Integer HOffs, Integer VOffs);

  // ---- selection modes; X, Y are points of the document (client points plus the scroll offsets)
  // Moves the selection's end under the point in the current mode; true when the bounds changed.
  bool ExtendSelectionTo(Integer X, Integer Y);
  // The same for a drag that started in the line-selection margin (whole lines).
  bool ExtendLineSelectionTo(Integer X, Integer Y);
  void ExpandSelectionToLines(bool CollapseToStart);
  bool ExpandSelectionToParagraph(bool OnlyIfMultiple);
  bool IsSelectionForward();
  bool IsInsideWord(Integer DrawItemNo, Integer Offs);
  // The word around an offset of a text draw item, as offsets of the draw item.
  void GetWordBounds(Integer DrawItemNo, Integer Offs, Integer& WordStart, Integer& WordEnd);

  // ---- hyperlinks by number (id: JumpID + FirstJumpNo)
  Integer GetJumpPointItemNo(Integer id);
  Integer GetJumpPointY(Integer id);
  // Searches the sub-documents too; nullptr and -1 when the number is nowhere.
  void GetJumpPointLocation(Integer id, TCustomRVFormattedData*& RVData, Integer& ItemNo);

  // ---- checkpoints
  void GetCheckpointXY(TRVCPInfo* CheckpointData, Integer& X, Integer& Y);
  Integer GetCheckpointYEx(TRVCPInfo* CheckpointData);
  // cp when it raises events, else the nearest one before it that does (nullptr for none).
  TRVCPInfo* PrevRaisingCheckpoint(TRVCPInfo* cp);

  // ---- line numbers (from 1; a line is a draw item starting a line, an item with sub-documents
  // counts their lines and one line before and after them)
  Integer GetItemLineCount(Integer ItemNo);
  Integer GetLineCount(Integer DrawItemNo, bool BeforeItem);
  Integer GetLineNo(Integer ItemNo, Integer ItemOffs);
  Integer GetLineNoEx(Integer ItemNo, Integer ItemOffs, bool IsLineBegin, TCustomRVData* RootRVData);
  bool GetPositionAtLine(Integer& LineNo, TCustomRVData*& RVData, Integer& ItemNo, Integer& Offs);
  bool GetPositionInItem(Integer ThisItemNo, Integer& LineNo, TCustomRVData*& RVData, Integer& ItemNo,
                         Integer& Offs);

  // ---- soft page breaks from a paginated copy of this document (ClearSoftPageBreaks above)
  void AssignSoftPageBreaks(IRVSoftPageBreakSource* PrintData);
  void AssignSoftPageBreak(IRVSoftPageBreakSource* PrintData, Integer PageNo);

  // ---- steps of the mouse handling
  // The hovered hyperlink follows the hovered draw item (N new, O old); true when N is a link.
  bool UpdateHoveredJump(Integer N, Integer O, bool JumpsJustBuilt);
  // Hover feedback, hints and cursor of the item under the mouse; false when nothing set the
  // cursor.
  bool ProcessItemUnderMouse(TShiftState Shift, Integer X, Integer Y, Integer HOffs, Integer VOffs, bool Hover,
                             bool JumpsJustBuilt);
  // The selection follows a drag.
  void ExtendSelectionWhileDragging(Integer X, Integer Y, Integer HOffs, Integer VOffs);
  // Both ends go to the position nearest the document point (OnlyOutside: only when that position
  // is not in the selection).
  void CollapseSelectionToPoint(Integer X, Integer Y, bool OnlyOutside);
  // The line-selection margin is under the client point and selects there.
  bool IsLineSelectMarginActive(Integer X, Integer Y);
  // The hint of no item.
  void ClearItemHint();
  bool IsValidDrawItemNo(Integer DrawItemNo) const { return DrawItemNo >= 0 && DrawItemNo < DrawItems.Count(); }

 protected:
  // The absolute root as a formatted document when it is another one (else nullptr): the
  // questions that the root answers go there.
  TCustomRVFormattedData* AbsoluteRootFormatted();
};

// The transform of a rotated document on a canvas for the life of the object: however the scope
// ends (an exception while drawing included), the canvas gets back the graphics mode and world
// transform it had.
class TRVDocTransformScope {
 public:
  TRVDocTransformScope(TCustomRVFormattedData* Data, TCanvas* Canvas, Integer ExtraX, Integer ExtraY,
                       TRVTransformBase Base, Integer DocHeight = -1);
  ~TRVDocTransformScope();
  TRVDocTransformScope(const TRVDocTransformScope&) = delete;
  TRVDocTransformScope& operator=(const TRVDocTransformScope&) = delete;
  const TRVStoreDocTransform& State() const { return FState; }

 private:
  TCustomRVFormattedData* FData;
  TCanvas* FCanvas;
  TRVStoreDocTransform FState;
};
