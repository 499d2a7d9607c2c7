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

#include "CRVFData.h"
#include "RVRVData.h"
#include "Persistent.h"
#include "RVClasses.h"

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
  // Copies the five numbers and a new list of the same footnote documents; the sidenotes stay.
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

class TCustomPrintableRVData : public RUrozEzadRVData {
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
  virtual void DrawBackToBitmap(Integer Left, Integer Top, TBitmap* bmp, const TRVScreenAndDevice& sad,
                                Integer ItemBackgroundLayer, bool RelativeToItem, bool AllowBitmaps,
                                bool ParentAllowBitmaps, Integer PageNo);
  // The items that are printed.
  virtual void GetPrintableItemsRange(Integer& MinItemNo, Integer& MaxItemNo);
  virtual Integer GetContentHeightForPage(Integer PageNo);
  virtual TCanvas* InitPrinterCanvas() { return nullptr; }
  virtual void DonePrinterCanvas(TCanvas* Canvas) {}
  // The page-dependent widths (page numbers and counts) for the page(s) of this document.
  virtual void PostFormat(Integer GlobalPageNo);
  virtual bool AllowTransparentDrawing() { return false; }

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

class TCustomMultiPagePtblRVData : public TCustomPrintableRVData {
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
  // Whether the first page part of this document fits into Height (for a container placing it).
  bool CanPlaceFirstPageHere(Integer& Height, bool ParentIsFirstItemOnPage, const TRVScreenAndDevice& sad,
                             bool ThisPageHasFootnotes, bool FootnotesChangeHeight);
  // The view's answers (0 and nullptr without a view).
  Integer GetNoteSeparatorHeight();
  TRVFootnotePtblRVData* GetFootnoteRVData(TRVFootnoteItemInfo* Footnote);

 protected:
  // The page record PageNo (from 1); nullptr outside the pages or without pages.
  TRVPageInfo* PageRecord(Integer PageNo) const;
};

// The printable document of one footnote: what the paginator records about where its reference
// was placed. Its drawing belongs to the printing of notes.
class TRVFootnotePtblRVData : public TCustomMultiPagePtblRVData {
  RV_DECLARE_CLASS(TRVFootnotePtblRVData)
 public:
  using TCustomMultiPagePtblRVData::TCustomMultiPagePtblRVData;
  // 1-based position among the footnotes of its page.
  Integer IndexOnPage = 0;
  TRVFootnoteItemInfo* Footnote = nullptr;
  // The printable document in which the reference was placed, and its draw item there.
  TCustomRVFormattedData* FootnoteItemRVData = nullptr;
  Integer FootnoteDItemNo = -1;
  bool SkipsFootnotes() override { return true; }
};
