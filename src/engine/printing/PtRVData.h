// Printable documents: documents that show another document's items, formatted at the
// resolution of a printing device, cut into pages and drawn one page at a time.
//
// A paginated document keeps one record per page (where the page begins in the draw items and,
// for an object split over pages, in its parts; where the page's top lies in the formatted
// document; how high its content is; which footnotes and sidenotes it prints). Objects that may be
// split over pages (tall pictures here, tables later) are laid out by a draw item that keeps the
// list of its page parts. The paginator walks the draw items once, page after page, honouring
// page breaks, keep-lines-together, keep-with-next, widow and orphan control, the document's
// keep-together request, floating boxes that travel with their anchor line, split objects and
// footnotes that shrink the room of their page.
//
// What a printable document asks of the printable view that holds it and of the printing
// component that owns that view goes through IRVPrintableView; the printing units implement it.
//
// Every vertical coordinate here is in device pixels of the printable document.
#pragma once

#include <memory>
#include <vector>

#include "CRVFData.h"
#include "RVRVData.h"
#include "Persistent.h"
#include "RVClasses.h"
#include "RVBack.h"
#include "RVFloatingBox.h"

class TBitmap;
class TControl;
class TRVBackground;
class TRVFootnoteItemInfo;
class TRVMultiImagePrintInfo;
class TRVRectItemInfo;
class TRVStoreSubRVData;
class TCustomPrintableRVData;
class TRVFootnotePtblRVData;
class TRVFootnoteRefList;

// A state of a document for the length of a block, removed however the block ends.
class TRVDataStateScope {
 public:
  TRVDataStateScope(TCustomRVData* Data, TRVState State) : FData(Data), FState(State) { FData->State.Include(State); }
  ~TRVDataStateScope() { FData->State.Exclude(FState); }
  TRVDataStateScope(const TRVDataStateScope&) = delete;
  TRVDataStateScope& operator=(const TRVDataStateScope&) = delete;

 private:
  TCustomRVData* FData;
  TRVState FState;
};

// The steps that pagination reports to the printing component.
enum TRVPrintingStep { rvpsStarting, rvpsProceeding, rvpsFinished };

// ---------------------------------------------------------------------------------------------
// What the printable view and its printing component answer for the documents they print. The
// main printable document holds it; every other printable document asks its absolute root.

class IRVPrintableView {
 public:
  virtual ~IRVPrintableView();
  // The printable view itself: colours and pictures are resolved against it (may be nullptr).
  virtual TControl* GetViewControl() = 0;
  // Font selection may use a custom resolution (the view answers false).
  virtual bool CanUseCustomPPI() = 0;
  // The printing component's switch: items are drawn as they would be into a metafile.
  virtual bool MetafileCompatibility() = 0;
  // The number shown on page PageNo, and the number of pages of the printout.
  virtual Integer GetDispPageNo(Integer PageNo) = 0;
  virtual Integer PagesCount() = 0;
  // The height of the line between the text and the footnotes of a page.
  virtual Integer GetNoteSeparatorHeight() = 0;
  // The printable document of a footnote of the printed document; nullptr when it has none.
  virtual TRVFootnotePtblRVData* GetFootnoteRVData(TRVFootnoteItemInfo* Footnote) = 0;
  // Places the footnotes of a closed page of the main document on that page.
  virtual void CalcFootnotesCoords(TRVFootnoteRefList* References, Integer PageNo) = 0;
};

// ---------------------------------------------------------------------------------------------
// Lists of notes on a page

// The footnote documents printed at the bottom of one page (not owned).
class TRVFootnoteRefList : public TList {
  RV_DECLARE_CLASS(TRVFootnoteRefList)
 public:
  TRVFootnoteRefList() = default;
  TRVFootnotePtblRVData* Get(Integer Index) const { return static_cast<TRVFootnotePtblRVData*>(TList::Get(Index)); }
  void Put(Integer Index, TRVFootnotePtblRVData* Value) { TList::Put(Index, Value); }
  TRVFootnotePtblRVData* operator[](Integer Index) const { return Get(Index); }
  // The last entry of the footnote item; -1 when there is none.
  Integer GetFootnoteIndex(TRVFootnoteItemInfo* Footnote) const;
  // Removes (without freeing) the last entry of the footnote item; nothing when there is none.
  void DeleteByFootnote(TRVFootnoteItemInfo* Footnote);
  // By the numbers of the footnotes, lowest first (entries with one number keep their order).
  void Sort();
};

// The sidenote and text-box documents placed on one page or in one header or footer, in
// placement order (owned).
class TRVSidenoteList : public TRVList {
  RV_DECLARE_CLASS(TRVSidenoteList)
 public:
  TRVSidenoteList() = default;
  TCustomPrintableRVData* GetItems(Integer Index) const;
  void SetItems(Integer Index, TCustomPrintableRVData* Value);
  void Add(TCustomPrintableRVData* Value);
};

// ---------------------------------------------------------------------------------------------
// Page records

class TRVPageInfo : public TCollectionItem {
  RV_DECLARE_CLASS(TRVPageInfo)
 public:
  explicit TRVPageInfo(TCollection* ACollection);
  ~TRVPageInfo() override;
  // Copies the five numbers and new lists of the same footnote documents; the sidenotes stay.
  void Assign(TPersistent* Source) override;

  // The page's top: its first line's top less its paragraph's space before, or, when the page
  // begins with a part of a split object, that object's top less its paragraph's space before.
  Integer StartY = 0;
  Integer StartDrawItemNo = 0;
  // 0 when the page begins at a draw-item boundary; n when it begins with the n-th part (from 1)
  // of the split object at StartDrawItemNo.
  Integer StartPart = 0;
  // On a page that begins with a split object's part: the coordinate that maps to the page's top
  // for the draw items after that object.
  Integer StartY2 = 0;
  // From the page's top to the bottom of its last line with its paragraph's space after.
  Integer DocumentHeight = 0;
  // The footnotes of the page; nullptr for none. The list is owned, its documents are not.
  std::unique_ptr<TRVFootnoteRefList> FootnoteRVDataList;
  // The footnotes of earlier pages that go on on this one, printed after its text and before its
  // own footnotes; nullptr for none. Owned like FootnoteRVDataList.
  std::unique_ptr<TRVFootnoteRefList> ContinuedFootnotes;
  // The sidenotes and text boxes of the page, made by their placement; owned with its documents.
  std::unique_ptr<TRVSidenoteList> Sidenotes;
};

class TRVPageCollection : public TCollection {
  RV_DECLARE_CLASS(TRVPageCollection)
 public:
  TRVPageCollection();
  // A new record with every field 0 or nil, appended.
  TRVPageInfo* Add() { return static_cast<TRVPageInfo*>(TCollection::Add()); }
  TRVPageInfo* GetItem(Integer Index) const { return static_cast<TRVPageInfo*>(TCollection::Items(Index)); }
  void SetItem(Integer Index, TRVPageInfo* Value) { GetItem(Index)->Assign(Value); }
  TRVPageInfo* operator[](Integer Index) const { return GetItem(Index); }
};

// ---------------------------------------------------------------------------------------------
// Objects split over pages

// The page parts of one split object, first part first (owned).
class TRVMultiDrawItemPartsList : public TRVList {
  RV_DECLARE_CLASS(TRVMultiDrawItemPartsList)
 public:
  TRVMultiDrawItemPartsList() = default;
  TRVMultiDrawItemPart* Get(Integer Index) const { return static_cast<TRVMultiDrawItemPart*>(TList::Get(Index)); }
  void Put(Integer Index, TRVMultiDrawItemPart* Value) { TList::Put(Index, Value); }
  TRVMultiDrawItemPart* operator[](Integer Index) const { return Get(Index); }
};

// The draw item of an object that may be split over pages. The base forgets its parts when asked
// to and has no footnotes or sub-documents of its own; tables and pictures say more.
class TRVMultiDrawItemInfo : public TRVComplexLineHeightDrawLineInfo {
  RV_DECLARE_CLASS(TRVMultiDrawItemInfo)
 public:
  TRVMultiDrawItemInfo() = default;
  TRVMultiDrawItemPartsList& PartsList() { return FPartsList; }

  // Forgets every page part (before the object is paginated again, or when a page break moves
  // before it).
  virtual void ResetPages(TRVFootnoteRefList*& FootnoteRVDataList, Integer& ReleasedHeightAfterFootnotes,
                          bool FootnotesChangeHeight);
  // Undoes the placement of the last page part.
  virtual void UnformatLastPage(TRVFootnoteRefList*& FootnoteRVDataList, Integer& ReleasedHeightAfterFootnotes,
                                bool FootnotesChangeHeight) {}
  // Adds the footnotes inside the object to the page's list, reducing AHeight by theirs when
  // FootnotesChangeHeight.
  virtual void AddAllFootnotes(TRVFootnoteRefList*& FootnoteRVDataList, Integer& AHeight,
                               bool FootnotesChangeHeight) {}
  // Reduces AHeight by the footnotes inside the object; tells whether the page now has some.
  virtual void DecHeightByFootnotes(Integer& AHeight, bool& ThisPageHasFootnotes) {}
  virtual void RemoveAllFootnotes(TRVFootnoteRefList*& FootnoteRVDataList, Integer& AHeight,
                                  bool FootnotesChangeHeight) {}
  // Where a position of a sub-document of the object is printed: its 0-based part, the page
  // local to the printable sub-document and that sub-document. False (PartNo -1, no pages, no
  // document) for an object without sub-documents.
  virtual bool GetPartNo(TCustomRVData* RVData, Integer AItemNo, Integer OffsInItem, Integer& PartNo,
                         Integer& LocalPageNo, Integer& LocalPageCount, TCustomPrintableRVData*& PtRVData);
  // The content and outer boxes and the origin of a sub-document on a part, relative to the object.
  virtual bool GetSubDocCoords(TRVStoreSubRVData* Location, Integer Part, TRect& InnerCoords, TRect& OuterCoords,
                               TPoint& Origin) {
    return false;
  }
  // The page of the sub-document printed on a part (0 or less for none).
  virtual Integer GetLocalPageNoFor(TRVStoreSubRVData* Location, Integer Part) { return 1; }
  virtual TCustomPrintableRVData* GetPrintableRVDataFor(TRVStoreSubRVData* Location) { return nullptr; }

 private:
  TRVMultiDrawItemPartsList FPartsList;
};

// The draw item of a picture or control with a minimum height on page: the box's own splitting
// decides the parts.
class TRVMultiImageDrawItemInfo : public TRVMultiDrawItemInfo {
  RV_DECLARE_CLASS(TRVMultiImageDrawItemInfo)
 public:
  TRVMultiImageDrawItemInfo(TRVRectItemInfo* AItem, TCustomRVData* ARVData);
  ~TRVMultiImageDrawItemInfo() override;
  bool InitSplit(const TRVScreenAndDevice& SaD, bool IgnorePageBreaks) override;
  bool CanSplitFirst(Integer Y, const TRVScreenAndDevice& SaD, bool FirstOnPage, bool PageHasFootnotes,
                     bool FootnotesChangeHeight, bool IgnorePageBreaks) override;
  bool SplitAt(Integer Y, const TRVScreenAndDevice& SaD, bool FirstOnPage, TRVFootnoteRefList*& FootnoteRVDataList,
               Integer& MaxHeight, bool FootnotesChangeHeight, bool IgnorePageBreaks) override;
 private:
  // The parts live in this draw item's list; the splitter gets back the last one while it cuts.
  void TakeParts();
  std::unique_ptr<TRVMultiImagePrintInfo> FSplitter;
};

// The draw item of a footnote reference in a printable document: the paginator records the
// printable document of its note.
class TRVFootnoteDrawItem : public TRVComplexLineHeightDrawLineInfo {
  RV_DECLARE_CLASS(TRVFootnoteDrawItem)
 public:
  TRVFootnoteDrawItem() = default;
  TRVFootnotePtblRVData* DocumentRVData = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The document data of every printable document

class TCustomPrintableRVData : public RUrozEzadRVData, public IRVBackgroundPrintingData {
  RV_DECLARE_CLASS(TCustomPrintableRVData)
 public:
  using RUrozEzadRVData::RUrozEzadRVData;
  ~TCustomPrintableRVData() override;

  // ---- fields
  // The page background of the page being drawn, at screen resolution; nullptr for a plain colour
  // and outside DrawPage.
  std::unique_ptr<TBitmap> FBackgroundBmp;
  // The draw item being drawn (nullptr outside the item pass), and the paragraph style whose
  // background is being drawn while there is none.
  TRVDrawLineInfo* FDrawItem = nullptr;
  TParaInfo* FParaStyle = nullptr;
  // The sidenote or text box whose content is being drawn.
  TCustomRVItemInfo* FTextBoxItem = nullptr;
  // The top of the current item on the page.
  Integer FItemTop = 0;
  // A container draws the background: the document draws no page colour of its own.
  bool ParentDrawsBack = false;
  // The view and component that print this document (the main document's holder sets it).
  IRVPrintableView* FPrintableView = nullptr;

  // Its item list is always another document's.
  bool ShareItems() const override { return true; }
  TRVDocWidthChangeStates GetDocWidthChangeStates(bool NoCaching, bool Reformatting, bool UseFormatCanvas,
                                                  bool ThisLevelOnly) override;
  // Footnote references get draw items that remember their note's printable document.
  TClass GetStandardDrawLineInfoClass(TCustomRVItemInfo* Item, TParaInfo* ParaStyle) override;
  // The parts of split objects.
  TRVMultiDrawItemPart* GetDrawItemPart(Integer DItemNo, Integer PartNo) override;
  // This document's view, or its absolute root's; nullptr when none is attached.
  IRVPrintableView* GetPrintableView();

  // ---- virtual operations of printable documents
  virtual TRVBackground* GetBackgroundForPrinting() { return nullptr; }
  // The document coordinates that map to the top of the printable area of a page, for its first
  // draw items and for those after a split part that begins the page.
  virtual Integer GetPageTop(Integer PageNo, Integer GlobalPageNo) { return 0; }
  virtual Integer GetPageTop2(Integer PageNo, Integer GlobalPageNo) { return 0; }
  // The device coordinate of the top of the document's area on a page.
  virtual Integer GetPrintableAreaTop(Integer PageNo) { return 0; }
  virtual Integer GetRotatedCellVOffset() { return 0; }
  virtual void PaintBeforePage(TCanvas* Canvas, Integer GlobalPageNo, bool Printing, bool Preview, bool Correction,
                               bool InRange) {}
  virtual void PaintAfterPage(TCanvas* Canvas, Integer GlobalPageNo, bool Printing, bool Preview, bool Correction,
                              bool InRange) {}
  virtual void ValidatePageNo(Integer PageNo) {}
  virtual TRVColorMode GetPrintColorMode() { return rvcmPrinterColor; }
  virtual void NotifyHyperlinkDrawn(TCustomRVData* RVData, Integer ItemNo, const TRect& R) {}
  virtual void NotifyCheckpointDrawn(TCustomRVData* RVData, Integer ItemNo, Integer X, Integer Y) {}
  virtual bool HasPage(Integer PageNo) { return true; }
  // Headers, footers, notes and sidenotes print no footnotes of their own.
  virtual bool SkipsFootnotes() { return false; }
  virtual bool UsesNoMetafiles() { return false; }
  virtual Integer MetafilePixelsPerInch() { return 0; }
  // The document whose items are printed.
  virtual TCustomRVData* GetSourceRVDataForPrinting() { return nullptr; }
  virtual TCustomRVData* GetSourceRVDataForPrintingEx() { return GetSourceRVDataForPrinting(); }
  // The draw items of a page and the part of the first one (-1 when the page does not begin
  // inside a split object).
  virtual void GetDrawItemsRange(Integer PageNo, Integer& StartNo, Integer& EndNo, Integer& Part);
  virtual Integer GetPrintableAreaLeft(Integer PageNo) { return 0; }
  // Draws page PageNo of this document (1 for one that is not paginated) as page GlobalPageNo of
  // the printout. Raises when the document has no style sheet.
  virtual void DrawPage(Integer PageNo, Integer GlobalPageNo, TCanvas* Canvas, bool Printing, bool Preview,
                        bool Correction);
  // Paints into bmp what this document shows behind the rectangle (Left, Top, bmp's size), in
  // screen pixels relative to the document's area on page PageNo.
  // (What lies behind a background printed with transparency: a table's or a cell's.)
  void DrawBackToBitmap(Integer Left, Integer Top, TBitmap* bmp, const TRVScreenAndDevice& sad,
                        Integer ItemBackgroundLayer, bool RelativeToItem, bool AllowBitmaps, bool ParentAllowBitmaps,
                        Integer PageNo) override;
  // The items that are printed.
  virtual void GetPrintableItemsRange(Integer& MinItemNo, Integer& MaxItemNo);
  virtual Integer GetContentHeightForPage(Integer PageNo);
  virtual TCanvas* InitPrinterCanvas() { return nullptr; }
  virtual void DonePrinterCanvas(TCanvas* Canvas) {}
  // The page-dependent widths (page numbers and counts) for the page(s) of this document.
  virtual void PostFormat(Integer GlobalPageNo);
  bool AllowTransparentDrawing() override { return false; }

 protected:
  // Re-measures the page-dependent items of page PageNo for the displayed number and the count.
  void AdjustPrintFieldsForPage(Integer PageNo, Integer DispPageNo, Integer PageCount);
  // The displayed number of a global page and the number of pages of the printout (the page
  // itself and 1 without a view).
  Integer DispPageNo(Integer GlobalPageNo);
  Integer PrintoutPageCount();
};

// ---------------------------------------------------------------------------------------------
// Printable documents divided into pages

class TCustomMultiPagePtblRVData : public TCustomPrintableRVData, public IRVSoftPageBreakSource {
  RV_DECLARE_CLASS(TCustomMultiPagePtblRVData)
 public:
  using TCustomPrintableRVData::TCustomPrintableRVData;
  ~TCustomMultiPagePtblRVData() override;

  // The page used while a page is saved as RVF.
  Integer StreamSavePage = 0;
  // The page records; nullptr in documents drawn in one rectangle.
  std::unique_ptr<TRVPageCollection> Pages;

  // ---- virtual operations of paginated documents
  virtual void ReportFormattingStep(Integer PageCompleted, TRVPrintingStep Step) {}
  // The height used above this document on its first page, and on its following pages.
  virtual Integer GetFirstPageStartAt() { return 0; }
  virtual Integer GetNextPageStartAt() { return 0; }
  virtual void SetLastPageEnd(Integer Value) {}
  virtual void AdjustLastPageEnd(Integer PageNo) {}
  virtual bool MayLeavePageEmpty() { return true; }
  virtual TRVSidenoteList* GetSidenoteList(Integer PageNo);
  // The footnotes of page PageNo (its record holds them) get their places, once the page is
  // closed and its height known: here the view's CalcFootnotesCoords.
  virtual void PlaceFootnotesOfPage(Integer PageNo);
  // The height of the text area of page PageNo when no footnote takes from it; 0 when this
  // document does not cut footnotes that are taller than a page.
  virtual Integer FullTextHeight(Integer PageNo) { return 0; }

  // Pages hold whole pages of draw items; documents without pages are one page.
  void GetDrawItemsRange(Integer PageNo, Integer& StartNo, Integer& EndNo, Integer& Part) override;
  Integer GetPageTop(Integer PageNo, Integer GlobalPageNo) override;
  Integer GetPageTop2(Integer PageNo, Integer GlobalPageNo) override;
  bool HasPage(Integer PageNo) override;
  void PostFormat(Integer GlobalPageNo) override;

  // Closes the current page and opens the next one, or finishes the document. The caller keeps
  // the running values from call to call and gives a fresh MaxHeight and a nil list of footnotes
  // before each call, until i reaches the number of draw items. Every call places at least one
  // line or part, or ends the document.
  void FormatNextPage(Integer& i, Integer& StartAt, Integer& StartY, Integer& Y, bool& Splitting, Integer& MaxHeight,
                      TRVFootnoteRefList*& FootnoteRVDataList, bool FootnotesChangeHeight);
  // The height of the line that begins at draw item From, from its top less its paragraph's space
  // before to its bottom with the space after (what a page needs to take that line); 0 past the
  // end.
  Integer LineHeightAt(Integer From);
  // Whether the first page part of this document fits into Height (for a container placing it).
  bool CanPlaceFirstPageHere(Integer& Height, bool ParentIsFirstItemOnPage, const TRVScreenAndDevice& sad,
                             bool ThisPageHasFootnotes, bool FootnotesChangeHeight);
  // The page on which a position (RVData, ItemNo, OffsetInItem) is printed, PrintSourceRVData
  // being the document this one prints; with the page local to the printable document that holds
  // it, that document's page count and that document. False when the position is not printed.
  bool GetPageNo(TCustomRVData* RVData, Integer ItemNo, Integer OffsetInItem, TCustomRVData* PrintSourceRVData,
                 Integer& PageNo, Integer& LocalPageNo, Integer& LocalPageCount, TCustomPrintableRVData*& PtRVData);
  // ---- page lookups and saving pages (PtRVDataPageNo.cpp). Pages count from 1; a page outside
  // 1 .. the number of pages gives -1 results, false, or nothing done.
  // The item position that page PageNo begins with, and the page-break information of the split
  // object's part it begins with (-1 when it begins at a draw item).
  void GetFirstItemOnPageEx(Integer PageNo, Integer& ItemNo, Integer& OffsetInItem, Integer& ExtraData) override;
  // The page begins inside a split object that keeps such a start itself.
  bool IsComplexSoftPageBreak(Integer PageNo) override;
  // The split object's part that begins the page stores its page-break positions in the item of
  // RVData's document (the document this one was printed from).
  void AssignComplexSoftPageBreakToItem(Integer PageNo, TCustomRVFormattedData* RVData) override;
  Integer PagesCount() override { return Pages ? Pages->Count() : 0; }
  // The content of one page, or of every page from FirstPageNo on, as RVF.
  bool SavePageAsRVF(TStream& Stream, Integer PageNo, TColor Color, IRVBackgroundInfo* Background,
                     TRVLayoutInfo* Layout);
  bool SaveFromPageAsRVF(TStream& Stream, Integer FirstPageNo, TColor Color, IRVBackgroundInfo* Background,
                         TRVLayoutInfo* Layout);
  // The page scopes save the range of StreamSavePage; the other scopes as a formatted document.
  void GetRVFSaveRange(TRVFSaveScope SaveScope, Integer& StartItem, Integer& EndItem, Integer& StartOffs,
                       Integer& EndOffs, TRVMultiDrawItemPart*& FirstPart, TRVMultiDrawItemPart*& LastPart,
                       TCustomRVItemInfo*& SelectedItem) override;

  // The reference rectangles (page coordinates) of the anchor item ItemNo of PtRVData on page
  // CurPageNo, PtRVData's own page being PageNoInPtRVData: its draw item across, and down its
  // draw item, line or paragraph. An anchor inside an object split over the page is asked of the
  // object's sub-documents; with RelativeToCell the page anchors then stand for the cell's boxes.
  // FoundHere tells that the anchor lies in this document itself.
  bool GetAnchorObjectCoords(TCustomPrintableRVData* PtRVData, Integer ItemNo, Integer CurPageNo,
                             Integer PageNoInPtRVData, TRVHorizontalAnchor HorObject, TRVVerticalAnchor VertObject,
                             bool RelativeToCell, TRect& RHorz, TRect& RVert, bool& FoundHere);

  // The view's answers (0 and nullptr without a view).
  Integer GetNoteSeparatorHeight();
  TRVFootnotePtblRVData* GetFootnoteRVData(TRVFootnoteItemInfo* Footnote);

 protected:
  // The page record PageNo (from 1); nullptr outside the pages or without pages.
  TRVPageInfo* PageRecord(Integer PageNo) const;

 private:
  // Saves with a page scope, the saving state on for the writer only.
  bool SavePagesAsRVF(TStream& Stream, Integer PageNo, TRVFSaveScope Scope, TColor Color,
                      IRVBackgroundInfo* Background, TRVLayoutInfo* Layout);
};

// ---------------------------------------------------------------------------------------------
// Printing: the main printable document of a printable view with its page geometry, and the
// documents printed around its text (headers, footers, footnotes, sidenotes, endnotes).

class TCustomPrintableRV;
class TCustomRVPrint;
class TRVEndnoteItemInfo;
class TRVSidenoteItemInfo;
class TCustomRVNoteItemInfo;
class TRVMarkerList;

class TPrintableRVData;

// The item of the document Top that holds a note or box item: the item itself when it lies in
// Top, else the item (a table) of Top in whose sub-documents it lies at any depth; -1 when it does
// not lie in Top. A note or box is printed with its page when that item is in the printed range.
Integer RVNoteItemNoInDocument(TCustomRVNoteItemInfo* Item, TCustomRVData* Top);

// The placement and drawing of sidenotes and text boxes on pages: the boxes of a main printable
// document (HFType has no effect then) or of one header or footer (HFType its page kind) are
// placed; those of one side of the text of a page are drawn (PtRVDataSidenotes.cpp). Hooks, so
// that a test can watch the calls; they start as the functions below.
void RVPlaceSidenotesOnPages(TCustomMultiPagePtblRVData* RVData, TPrintableRVData* PrintableRVData, TRVHFType HFType);
void RVDrawSidenotesOfPage(TCustomMultiPagePtblRVData* RVData, TCanvas* Canvas, Integer PageNo, Integer GlobalPageNo,
                           bool Printing, bool Preview, bool Correction, TRVFloatPositionInText PositionInText,
                           bool DoPostFormat);
extern void (*RVPlaceSidenotes)(TCustomMultiPagePtblRVData* RVData, TPrintableRVData* PrintableRVData,
                                TRVHFType HFType);
extern void (*RVDrawSidenotes)(TCustomMultiPagePtblRVData* RVData, TCanvas* Canvas, Integer PageNo,
                               Integer GlobalPageNo, bool Printing, bool Preview, bool Correction,
                               TRVFloatPositionInText PositionInText, bool DoPostFormat);

// The main printable document: the printer's canvas and resolutions, the margins of the three
// page kinds in device pixels, the content heights, and the pagination of the whole document.
class TCustomMainPtblRVData : public TCustomMultiPagePtblRVData {
  RV_DECLARE_CLASS(TCustomMainPtblRVData)
 public:
  explicit TCustomMainPtblRVData(TRVScroller* AVazeVeda);
  ~TCustomMainPtblRVData() override;

  // ---- fields
  // List markers before the document (numbering that continues earlier content); made on request.
  std::unique_ptr<TRVMarkerList> FPrevMarkers;
  // The device's canvas while formatting or drawing (not owned here); nullptr otherwise.
  TCanvas* PrinterCanvas = nullptr;
  // The source viewer's top and bottom margins, device pixels.
  Integer TmpTMPix = 0, TmpBMPix = 0;
  // Screen: the style sheet's units; device: the printer's; document: the source's resolution.
  TRVScreenAndDevice PrnSad{};
  // The source viewer's top and bottom margins, screen pixels.
  Integer FTopMarginPix = 0, FBottomMarginPix = 0;
  // The page colour is none.
  bool Transparent = false;
  // Margins (left, top, right, bottom) of normal pages, the title page and even pages, device
  // pixels from the device's printable origin; and the device's unprintable margins.
  TRect TmpMNormal, TmpMFirstPage, TmpMEvenPages, PhysM;
  Integer ContentHeightNormal = 0, ContentHeightFirstPage = 0, ContentHeightEvenPages = 0;
  TRVColorMode ColorMode = rvcmPrinterColor;
  bool FIsDestinationReady = false;
  bool FNoMetafiles = false;
  Integer FMetafilePixelsPerInch = 0;
  // The list level that the first paragraph continues (the view's layout record keeps it).
  Integer FirstMarkerListNo = -1, FirstMarkerLevel = -1;
  // While paginating: the footnotes that go on past the page being filled, in printing order.
  std::vector<TRVFootnotePtblRVData*> FCarriedFootnotes;

  // Forgets the items of the source it showed: an empty list of its own stands in their place.
  void ForgetSharedItems();

  // ---- virtual operations
  virtual void PreparePageGeometry();
  virtual Integer GetPageWidth() { return 0; }
  virtual Integer GetPageHeight() { return 0; }
  virtual void FinalizeFormatPages();
  // The kind of a page (normal here; the title page and even pages where the view asks for them).
  virtual TRVHFType GetPageKind(Integer PageNo) { return rvhftNormal; }

  // ---- pagination, in this order
  void InitFormatPages();
  // The number of pages: those of the text, then pages of their own for footnotes that go on
  // after the last page of text (records that begin past the last draw item).
  Integer FormatPages();
  // The top of the first footnote part printed on page PageNo (a continued note's, else an own
  // note's); false when the page prints none.
  bool GetFootnotesTop(Integer PageNo, Integer& Top);
  // The page holds no text: footnotes that go on after the last page of text.
  bool IsFootnotePage(Integer PageNo);

  // ---- page kinds
  TRect GetTmpM(TRVHFType HFType);
  TRect GetTmpMForPage(Integer PageNo) { return GetTmpM(GetPageKind(PageNo)); }
  Integer GetContentHeightForPage(Integer PageNo) override;
  TRVMarkerList* GetPrevMarkers() override;
  // The view and its printing component (nullptr when the document is not a printable view's).
  TCustomPrintableRV* PrintableView();
  TCustomRVPrint* RVPrint();

  // ---- overrides
  void Clear() override;
  TColor GetColor() override;
  void FillScreenAndDevice(TRVScreenAndDevice& SaD) override;
  bool GetAbortedFirstParaList(Integer& ListNo, Integer& Level) override;
  TCanvas* GetCanvas() override { return PrinterCanvas; }
  bool IgnorePageBreaks() override;
  TRVBackground* GetBackgroundForPrinting() override;
  Integer GetPageTop(Integer PageNo, Integer GlobalPageNo) override;
  Integer GetPageTop2(Integer PageNo, Integer GlobalPageNo) override;
  Integer GetPrintableAreaTop(Integer PageNo) override { return GetTmpMForPage(PageNo).Top; }
  Integer GetPrintableAreaLeft(Integer PageNo) override { return GetTmpMForPage(PageNo).Left; }
  void PaintBeforePage(TCanvas* Canvas, Integer GlobalPageNo, bool Printing, bool Preview, bool Correction,
                       bool InRange) override;
  void PaintAfterPage(TCanvas* Canvas, Integer GlobalPageNo, bool Printing, bool Preview, bool Correction,
                      bool InRange) override;
  // Raises for a page outside 1 .. the number of pages of the printout.
  void ValidatePageNo(Integer PageNo) override;
  TRVColorMode GetPrintColorMode() override { return ColorMode; }
  void NotifyHyperlinkDrawn(TCustomRVData* RVData, Integer ItemNo, const TRect& R) override;
  void NotifyCheckpointDrawn(TCustomRVData* RVData, Integer ItemNo, Integer X, Integer Y) override;
  bool UsesNoMetafiles() override { return FNoMetafiles; }
  Integer MetafilePixelsPerInch() override { return FMetafilePixelsPerInch; }
  TCustomRVData* GetSourceRVDataForPrinting() override { return this; }
  void GetPrintableItemsRange(Integer& MinItemNo, Integer& MaxItemNo) override;
  // Only pages from 1 are drawn.
  void DrawPage(Integer PageNo, Integer GlobalPageNo, TCanvas* Canvas, bool Printing, bool Preview,
                bool Correction) override;
  Integer GetFirstPageStartAt() override;
  void SetLastPageEnd(Integer Value) override;
  void AdjustLastPageEnd(Integer PageNo) override;
  // The footnotes of a closed page below its text: the notes carried into the page first, then
  // its own; what does not fit goes on on the next page (cut at a line when it begins here).
  void PlaceFootnotesOfPage(Integer PageNo) override;
  Integer FullTextHeight(Integer PageNo) override;

 protected:
  // The device record of the platform printer, and of the virtual printer.
  void PrepareRealDevice();
  void PrepareVirtualDevice();
  // The source viewer's top and bottom margins converted to the device.
  void PrepareMarginPixels();
  // The height above the text of a page (its top margin, the source's, content before the document).
  Integer HeightAboveText(Integer PageNo, Integer GlobalPageNo);

 private:
  std::unique_ptr<TRVItemList> FNoItems;
};

class TRVHeaderFooterRVData;

// The main printable document of the printable view of the printing component: headers and
// footers of the three page kinds, page geometry from the component's margins, units, mirror and
// facing options and the real or virtual printer, and what is drawn around the text of a page.
class TPrintableRVData : public TCustomMainPtblRVData {
  RV_DECLARE_CLASS(TPrintableRVData)
 public:
  explicit TPrintableRVData(TRVScroller* AVazeVeda);
  ~TPrintableRVData() override;

  // The clip region saved while the margins clip the main text (0 for none).
  NativeUInt Rgn = 0;
  bool RgnSaved = false;
  // The left margin of even pages when margins are mirrored.
  Integer TmpLMMir = 0;
  std::unique_ptr<TRVHeaderFooterRVData> Header, Footer, FirstPageHeader, FirstPageFooter, EvenPagesHeader,
      EvenPagesFooter;
  // From the page's top edge to the header, and from its bottom edge to the footer, in the
  // component's units.
  TRVLength HeaderY = 10, FooterY = 10;

  TRVHeaderFooterRVData* GetHeaderOrFooter(TRVHFType HFType, bool IsHeader);
  // The header or footer of a page's kind (none when that kind has none, even with a normal one).
  TRVHeaderFooterRVData* GetHeaderForPage(Integer PageNo) { return GetHeaderOrFooter(GetPageKind(PageNo), true); }
  TRVHeaderFooterRVData* GetFooterForPage(Integer PageNo) { return GetHeaderOrFooter(GetPageKind(PageNo), false); }
  // Frees the header or footer of a kind and makes one for RVData (none for nullptr).
  void SetHeaderOrFooter(TCustomRVData* RVData, TRVHFType HFType, bool IsHeader);

  TRVHFType GetPageKind(Integer PageNo) override;
  TCustomRVData* GetSourceRVDataForPrintingEx() override;
  void PaintBeforePage(TCanvas* Canvas, Integer GlobalPageNo, bool Printing, bool Preview, bool Correction,
                       bool InRange) override;
  void PaintAfterPage(TCanvas* Canvas, Integer GlobalPageNo, bool Printing, bool Preview, bool Correction,
                      bool InRange) override;
  TCanvas* InitPrinterCanvas() override;
  void DonePrinterCanvas(TCanvas* Canvas) override;
  TRVMarkerList* GetMarkers(bool AllowCreate) override;
  void ReportFormattingStep(Integer PageCompleted, TRVPrintingStep Step) override;
  Integer GetPrintableAreaLeft(Integer PageNo) override;
  void PreparePageGeometry() override;
  Integer GetPageWidth() override;
  Integer GetPageHeight() override;
  // The margin clip comes off however drawing the page ends.
  void DrawPage(Integer PageNo, Integer GlobalPageNo, TCanvas* Canvas, bool Printing, bool Preview,
                bool Correction) override;

 private:
  // Gives back the clip region that the margins replaced.
  void RestoreMarginClip(TCanvas* Canvas);
  // The page's OnPagePrepaint and OnPagePostpaint rectangles.
  void PageRects(Integer PageNo, TRect& PageRect, TRect& PrintAreaRect);
  // Draws a header or footer on a page with its sidenotes.
  void DrawHeaderOrFooter(TRVHeaderFooterRVData* HF, TCanvas* Canvas, Integer GlobalPageNo, bool Printing,
                          bool Preview, bool Correction, bool PostFormat);
};

// A printable document drawn in one rectangle of a page: headers, footers, footnotes and
// sidenotes (and table cells printed over pages). It prints another document's items.
class TRectPtblRVData : public TCustomMultiPagePtblRVData {
  RV_DECLARE_CLASS(TRectPtblRVData)
 public:
  TRectPtblRVData(TRVScroller* AVazeVeda, TCustomRVData* SourceDataForPrinting = nullptr,
                  TCustomPrintableRVData* ParentPrintData = nullptr);

  TCustomRVData* FSourceDataForPrinting = nullptr;
  TCustomPrintableRVData* FParentPrintData = nullptr;
  // The rectangle on the page, the offset of the content inside it, its size (the width is the
  // formatting width), device pixels.
  Integer Left = 0, Top = 0, DX = 0, DY = 0, Width = 0, Height = 0;
  Integer VOffsInRotatedCell = 0;
  bool Transparent = false;
  bool ComplexBackground = false;
  TColor FColor = clNone;

  // The main printable document of the view (nullptr when there is none).
  TCustomMainPtblRVData* MainData();

  Integer GetPrintableAreaLeft(Integer PageNo) override { return Left + DX; }
  Integer GetPrintableAreaTop(Integer PageNo) override { return Top + DY; }
  Integer GetPageTop(Integer PageNo, Integer GlobalPageNo) override;
  Integer GetPageTop2(Integer PageNo, Integer GlobalPageNo) override;
  Integer GetWidth() override { return Width; }
  Integer GetHeight() override { return Height; }
  Integer GetRotatedCellVOffset() override { return VOffsInRotatedCell; }
  TColor GetColor() override { return FColor; }
  Integer GetLeftMargin() override { return 0; }
  Integer GetRightMargin() override { return 0; }
  Integer GetTopMargin() override { return 0; }
  Integer GetBottomMargin() override { return 0; }
  Integer GetMinTextWidth() override { return 0; }
  Integer GetMaxTextWidth() override { return 0; }
  TRVStyle* GetRVStyle() override;
  TRVDocRotation GetRotation() override;
  bool UseVerticalFonts() override;
  TCanvas* GetCanvas() override;
  TCanvas* InitPrinterCanvas() override;
  void FillScreenAndDevice(TRVScreenAndDevice& SaD) override;
  TRVColorMode GetPrintColorMode() override;
  bool AllowTransparentDrawing() override;
  bool SkipsFootnotes() override;
  void NotifyHyperlinkDrawn(TCustomRVData* RVData, Integer ItemNo, const TRect& R) override;
  void NotifyCheckpointDrawn(TCustomRVData* RVData, Integer ItemNo, Integer X, Integer Y) override;
  bool UsesNoMetafiles() override;
  Integer MetafilePixelsPerInch() override;
  TCustomRVData* GetSourceRVDataForPrinting() override { return FSourceDataForPrinting; }
  TCustomRVData* GetParentData() override;
  TCustomRVData* GetAbsoluteParentData() override;
  TCustomRVData* GetRootData() override;
  TCustomRVData* GetAbsoluteRootData() override;
  // Formatting caches belong to the parent; a document frees only a cache of its own.
  TRVFontInfoCache* CreateFontInfoCache(TCanvas* ACanvas, TCanvas* AFormatCanvas) override { return nullptr; }
  TRVFontInfoCache* GetFontInfoCache(TCanvas* ACanvas, TCanvas* AFormatCanvas, TCustomRVFormattedData* RVData) override;
  void DestroyFontInfoCache(TRVFontInfoCache*& Cache) override;
  void DrawBackToBitmap(Integer Left, Integer Top, TBitmap* bmp, const TRVScreenAndDevice& sad,
                        Integer ItemBackgroundLayer, bool RelativeToItem, bool AllowBitmaps, bool ParentAllowBitmaps,
                        Integer PageNo) override;
  // Formats the document for its width (Width) on the main document's canvas.
  void FormatInRect();
};

// A header or footer.
class TRVHeaderFooterRVData : public TRectPtblRVData {
  RV_DECLARE_CLASS(TRVHeaderFooterRVData)
 public:
  TRVHeaderFooterRVData(TRVScroller* AVazeVeda, TCustomRVData* SourceDataForPrinting,
                        TCustomPrintableRVData* ParentPrintData);
  ~TRVHeaderFooterRVData() override;

  std::unique_ptr<TRVSidenoteList> Sidenotes;
  // Screen pixels; left and right come from the source when it is set as header or footer.
  Integer FLeftMargin = 0, FRightMargin = 0, FTopMargin = 0, FBottomMargin = 0;

  Integer GetLeftMargin() override { return FLeftMargin; }
  Integer GetRightMargin() override { return FRightMargin; }
  Integer GetTopMargin() override { return FTopMargin; }
  Integer GetBottomMargin() override { return FBottomMargin; }
  bool SkipsFootnotes() override { return true; }
  TRVSidenoteList* GetSidenoteList(Integer PageNo) override { return PageNo == 1 ? Sidenotes.get() : nullptr; }
  // A font cache of its own.
  TRVFontInfoCache* CreateFontInfoCache(TCanvas* ACanvas, TCanvas* AFormatCanvas) override;
  TRVFontInfoCache* GetFontInfoCache(TCanvas* ACanvas, TCanvas* AFormatCanvas, TCustomRVFormattedData* RVData) override;
  void DestroyFontInfoCache(TRVFontInfoCache*& Cache) override;
  void DrawBackToBitmap(Integer Left, Integer Top, TBitmap* bmp, const TRVScreenAndDevice& sad,
                        Integer ItemBackgroundLayer, bool RelativeToItem, bool AllowBitmaps, bool ParentAllowBitmaps,
                        Integer PageNo) override;
};

// The printable document of one footnote: where its reference was placed, and its place among
// the footnotes of its page.
class TRVFootnotePtblRVData : public TRectPtblRVData {
  RV_DECLARE_CLASS(TRVFootnotePtblRVData)
 public:
  using TRectPtblRVData::TRectPtblRVData;
  // 1-based position among the footnotes of its page.
  Integer IndexOnPage = 0;
  TRVFootnoteItemInfo* Footnote = nullptr;
  // The printable document in which the reference was placed, and its draw item there.
  TCustomRVFormattedData* FootnoteItemRVData = nullptr;
  Integer FootnoteDItemNo = -1;
  bool SkipsFootnotes() override { return true; }

  // ---- a footnote taller than the room its page leaves it is cut at lines into parts, each
  // printed on a page of its own (the paginator cuts them: Pages holds one record a part). A note
  // that is not cut has no Pages and prints whole at Top and Left.
  struct TPartPlace {
    Integer PageNo, Top, Left;
  };
  bool IsCut() const { return Pages != nullptr; }
  // Every line of a cut note is in a part.
  bool AllCut() const;
  // The height still to print: the whole note, or what its parts have not taken yet.
  Integer RemainingHeight();
  // Makes the note a cut one with no part yet: it begins on a later page.
  void StartCutting();
  // Cuts the next part, at most Room high, for page PageNo, and gives its height; false (no part)
  // when not even its next line fits, unless Force (at least one line is taken).
  bool CutPart(Integer Room, bool Force, Integer PageNo, Integer& PartHeight);
  // The part printed on page PageNo (from 1), 0 for none; a note that is not cut is its part 1
  // wherever it is printed.
  Integer PartOnPage(Integer PageNo) const;
  void SetPartPlace(Integer Part, Integer ATop, Integer ALeft);
  // Moves what page PageNo prints of the note down by DY.
  void MoveOnPage(Integer PageNo, Integer DY);
  // Where the note prints on page PageNo: its part's place, or Top and Left.
  Integer TopOnPage(Integer PageNo) const;
  // Draws what of the note page PageNo prints.
  void DrawOnPage(Integer PageNo, TCanvas* Canvas, bool Printing, bool Preview, bool Correction);

  Integer GetPrintableAreaLeft(Integer PageNo) override;
  Integer GetPrintableAreaTop(Integer PageNo) override;
  Integer GetPageTop(Integer PageNo, Integer GlobalPageNo) override;
  Integer GetPageTop2(Integer PageNo, Integer GlobalPageNo) override;
  // Each part's page fields show the number of the page it is printed on.
  void PostFormat(Integer GlobalPageNo) override;

 private:
  const TPartPlace* PlaceOn(Integer PageNo) const;
  // The paginator's running values from one part to the next.
  Integer FCutI = 0, FCutStartAt = 0, FCutStartY = 0, FCutY = 0;
  bool FCutSplitting = false;
  std::vector<TPartPlace> FPartPlaces;
};

// The printable document of one sidenote or text box on one page (its placement fills it).
class TRVSidenotePtblRVData : public TRectPtblRVData {
  RV_DECLARE_CLASS(TRVSidenotePtblRVData)
 public:
  using TRectPtblRVData::TRectPtblRVData;
  // The content box on the page.
  TRect FullRect;
  TRVSidenoteItemInfo* Sidenote = nullptr;
  // The printable document that holds the anchor, and the anchor item there.
  TCustomRVFormattedData* SidenoteItemRVData = nullptr;
  Integer SidenoteItemNo = -1;
  bool SkipsFootnotes() override { return true; }
};

// The printable document of one endnote, paginated like the main text after it.
class TRVEndnotePtblRVData : public TCustomMultiPagePtblRVData {
  RV_DECLARE_CLASS(TRVEndnotePtblRVData)
 public:
  explicit TRVEndnotePtblRVData(TRVScroller* AVazeVeda);

  TRVEndnoteItemInfo* Endnote = nullptr;
  // The height used above it on its first page (text and earlier endnotes, or the separator),
  // and on its following pages (the separator).
  Integer StartAt = 0, NextStartAt = 0;
  // The bottom of its content on its last page, measured like StartAt.
  Integer EndAt = 0;
  bool FromNewPage = false;

  TCustomMainPtblRVData* MainData();

  TCustomRVData* GetParentData() override;
  TCustomRVData* GetAbsoluteParentData() override;
  TCustomRVData* GetRootData() override;
  TCustomRVData* GetAbsoluteRootData() override;
  TCustomRVData* GetSourceRVDataForPrinting() override;
  TCanvas* GetCanvas() override;
  void FillScreenAndDevice(TRVScreenAndDevice& SaD) override;
  Integer GetPrintableAreaLeft(Integer PageNo) override;
  Integer GetPrintableAreaTop(Integer PageNo) override;
  Integer GetPageTop(Integer PageNo, Integer GlobalPageNo) override;
  Integer GetPageTop2(Integer PageNo, Integer GlobalPageNo) override;
  Integer GetFirstPageStartAt() override { return StartAt; }
  Integer GetNextPageStartAt() override { return NextStartAt; }
  void SetLastPageEnd(Integer Value) override { EndAt = Value; }
  void AdjustLastPageEnd(Integer PageNo) override { EndAt += PageNo == 1 ? StartAt : NextStartAt; }
  bool MayLeavePageEmpty() override { return false; }
  bool SkipsFootnotes() override { return true; }

 private:
  // The height above the endnote's content on a page (margins, then what precedes it there).
  Integer HeightAboveText(Integer PageNo, Integer GlobalPageNo);
};
