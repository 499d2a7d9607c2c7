// Tables in print: every cell is laid out for the device by a printable document of its own, which
// shares the cell's items and is cut into pages while the table is split; the table's print draw
// item holds the device layout, those documents and the page parts. A part is a run of rows (the
// last one possibly cut inside its cells) with the heading rows repeated above it.
//
// Coordinates of a part: device pixels from the top of the table's outer frame as printed on that
// page. The heading rows keep their places of the table layout; the part's own rows follow them.
#pragma once

#include <memory>
#include <vector>

#include "PtRVData.h"
#include "RVRectItem.h"
#include "RVTable.h"

// The state of a cell document's pagination before its last page was formed.
struct TRVPageFormatSaveRec {
  Integer DrawItemNo = 0, StartAt = 0, StartY = 0, Y = 0, EndAt = 0, PagesCount = 0;
  bool Splitting = false;
};

// ---------------------------------------------------------------------------------------------
// The printable document of one cell

class TCellPtblRVData : public TRectPtblRVData {
  RV_DECLARE_CLASS(TCellPtblRVData)
 public:
  using TRectPtblRVData::TRectPtblRVData;

  // ---- fields, in order: the running values of the pagination between pages
  Integer DrawItemNo = 0;
  Integer StartAt = 0, StartY = 0, Y = 0;
  // Pages formed so far.
  Integer CurPageNo = 0;
  // Where the content of the last formed page ends (from that page's top).
  Integer EndAt = 0;
  bool Splitting = false;
  TRVPageFormatSaveRec PrevPageInfo;

  // The cell whose items are printed (nullptr for another source).
  TRVTableCellData* SourceCell() const;

  TRVStyle* GetRVStyle() override;
  Integer GetTransformedY(Integer AY, Integer LineTopY, Integer LineBottomY) override;
  Integer GetTransformedDItemTop(Integer ADrawItemNo) override;
  Integer GetTransformedDItemObjectTop(Integer ADrawItemNo) override;
  bool IsLineOrderReversed() override;
  // A row kept together keeps its cells' content together.
  bool KeepTogether() override;
  void SetLastPageEnd(Integer Value) override { EndAt = Value; }
  // The list that the cell's first paragraph continues (the cell's own, copied when printing).
  bool GetAbortedFirstParaList(Integer& ListNo, Integer& Level) override;
  void CopyContinuedList(TCustomRVData* Source);
  // Re-measures the page numbers and counts of page PageNo (1 for a document not cut into pages)
  // for page GlobalPageNo of the printout.
  void AdjustFieldsForPage(Integer PageNo, Integer GlobalPageNo);

  // Forms the next page within AMaxHeight (less the footnotes when FootnotesChangeHeight); false,
  // with nothing changed, when the document had already finished.
  bool FormatNextPage(Integer& AMaxHeight, TRVFootnoteRefList*& FootnoteRVDataList, bool FootnotesChangeHeight);
  // Undoes the last page (all of them when it is the only one).
  void UnformatLastPage(TRVFootnoteRefList*& FootnoteRVDataList, Integer& ReleasedHeightAfterFootnotes,
                        bool FootnotesChangeHeight);
  // Forgets every page; the footnotes of the document leave the list.
  void ResetPages(TRVFootnoteRefList*& FootnoteRVDataList, Integer& ReleasedHeightAfterFootnotes,
                  bool FootnotesChangeHeight, bool InHeader);
  // No draw items, or every draw item placed.
  bool Finished() const;
  // The height of page PageNo's content (the whole document's without that page).
  Integer PageContentHeight(Integer PageNo);

  // ---- footnotes of the draw items from FromDItem on (the table's footnote services)
  // Adds the footnote documents not yet in the list, charging their heights (the separator once
  // when the list is made).
  void AddFootnotes(Integer FromDItem, TRVFootnoteRefList*& FootnoteRVDataList, Integer& AHeight,
                    bool FootnotesChangeHeight);
  // Takes the footnotes' heights (and the separator for a page without footnotes yet) from
  // AHeight; false as soon as AHeight turns negative.
  bool DecHeightByFootnotes(Integer FromDItem, Integer& AHeight, bool& PageHasFootnotes);
  // Removes the footnotes found in the list, giving their heights back (the separator too when the
  // list becomes empty; the list is then freed).
  void RemoveFootnotes(Integer FromDItem, TRVFootnoteRefList*& FootnoteRVDataList, Integer& AHeight,
                       bool FootnotesChangeHeight);

 private:
  // The draw items' splittable objects of one range undone (ToDItem exclusive).
  void ResetSplitItems(Integer FromDItem, Integer ToDItem, TRVFootnoteRefList*& FootnoteRVDataList,
                       Integer& Released, bool FootnotesChangeHeight);
  // The vertical margins in pixels of the document.
  Integer MarginDelta();
  // The states before the pages before the last one (PrevPageInfo is the last one's).
  std::vector<TRVPageFormatSaveRec> FOlderPageInfo;
  Integer FContinuedListNo = -1, FContinuedLevel = -1;
};

// ---------------------------------------------------------------------------------------------
// Page parts and the print draw item

class TRVTablePrintPart : public TRVMultiDrawItemPart {
  RV_DECLARE_CLASS(TRVTablePrintPart)
 public:
  using TRVMultiDrawItemPart::TRVMultiDrawItemPart;
  // Per column: 0 where the cell of the first row began in this part, else the page inside that
  // cell at which this part continues it. Empty when no cell continues from the part before.
  std::vector<Integer> FTableTopCutLine;
  // Per column: 0, or the page inside the cell at which the next part continues it (1: the cell
  // begins only there). Empty when the last row finished. The next part's top cut line is a copy.
  std::vector<Integer> FTableBottomCutLine;
  // The top of each of the part's rows and one more for the bottom; the table row of each.
  std::vector<Integer> FRowStarts;
  std::vector<Integer> FRowIndices;
  bool FRowFinished = true;
  Integer FHeadingHeight = 0;
  TRVTableItemFormattingInfo* FFmtRef = nullptr;

  Integer FirstRow() const { return FRowIndices.empty() ? -1 : FRowIndices.front(); }
  // The last row shown (the entry before the bottom).
  Integer LastRow() const;
  // The top cut value of a column (0 without a top cut line or outside it).
  Integer TopCut(Integer Col) const;

  Integer GetSoftPageBreakInfo() override { return FirstRow(); }
  bool IsComplexSoftPageBreak(TRVDrawLineInfo* DrawItem) override;
};

// While a cell page is printed: the cell and its rectangle (screen pixels relative to the table).
class TRVTablePrintData : public TObject {
  RV_DECLARE_CLASS(TRVTablePrintData)
 public:
  TRect CellRect;
  Integer CellRow = -1, CellCol = -1, CellPage = -1;
  TRVTableItemFormattingInfo* CurrentPrintFmt = nullptr;
};

class TRVTablePrintInfo : public TRVMultiDrawItemInfo, public IRVTablePrintFormatting {
  RV_DECLARE_CLASS(TRVTablePrintInfo)
 public:
  explicit TRVTablePrintInfo(TRVTableItemInfo* ATable);
  ~TRVTablePrintInfo() override;

  TRVScreenAndDevice sad{};
  TRVTableItemInfo* FTable;
  Integer FHeadingRowCount = 0;
  std::unique_ptr<TRVTableItemFormattingInfo> Fmt;

  // ---- IRVTablePrintFormatting
  const TRVScreenAndDevice* PrintScreenAndDevice() override { return &sad; }
  TRVTableItemFormattingInfo* PrintFormattingInfo() override { return Fmt.get(); }

  // ---- virtual operations, in slot order
  void SetSize(Integer AWidth, Integer AHeight) override {}
  void ResetPages(TRVFootnoteRefList*& FootnoteRVDataList, Integer& ReleasedHeightAfterFootnotes,
                  bool FootnotesChangeHeight) override;
  void UnformatLastPage(TRVFootnoteRefList*& FootnoteRVDataList, Integer& ReleasedHeightAfterFootnotes,
                        bool FootnotesChangeHeight) override;
  void AddAllFootnotes(TRVFootnoteRefList*& FootnoteRVDataList, Integer& AHeight,
                       bool FootnotesChangeHeight) override;
  void DecHeightByFootnotes(Integer& AHeight, bool& ThisPageHasFootnotes) override;
  void RemoveAllFootnotes(TRVFootnoteRefList*& FootnoteRVDataList, Integer& AHeight,
                          bool FootnotesChangeHeight) override;
  bool GetPartNo(TCustomRVData* RVData, Integer AItemNo, Integer OffsInItem, Integer& PartNo, Integer& LocalPageNo,
                 Integer& LocalPageCount, TCustomPrintableRVData*& PtRVData) override;
  bool GetSubDocCoords(TRVStoreSubRVData* Location, Integer Part, TRect& InnerCoords, TRect& OuterCoords,
                       TPoint& Origin) override;
  Integer GetLocalPageNoFor(TRVStoreSubRVData* Location, Integer Part) override;
  TCustomPrintableRVData* GetPrintableRVDataFor(TRVStoreSubRVData* Location) override;
  // ---- splitting
  bool InitSplit(const TRVScreenAndDevice& SaD, bool IgnorePageBreaks) override;
  bool CanSplitFirst(Integer AY, const TRVScreenAndDevice& SaD, bool FirstOnPage, bool PageHasFootnotes,
                     bool FootnotesChangeHeight, bool IgnorePageBreaks) override;
  bool SplitAt(Integer AY, const TRVScreenAndDevice& SaD, bool FirstOnPage, TRVFootnoteRefList*& FootnoteRVDataList,
               Integer& MaxHeight, bool FootnotesChangeHeight, bool IgnorePageBreaks) override;

  // ---- lookups
  // The printable document of a slot; nullptr for a covered slot, a slot without one or a slot
  // outside the table.
  TCellPtblRVData* CellDoc(Integer Row, Integer Col) const;
  // Part Index (nullptr outside the list and for the slot still being built).
  TRVTablePrintPart* Part(Integer Index) const;
  // The number of parts built (without the slot of the part being built).
  Integer PartCount() const;

 private:
  friend class TRVTableSplitter;
  // Fn(document, its index in Fmt's Rows) for every cell document in grid order, while it answers
  // true.
  template <class TFn>
  void ForEachCellDoc(TFn Fn) {
    for (Integer i = 0; Fmt->Rows && i < Fmt->Rows->Count(); ++i)
      if (auto* doc = static_cast<TCellPtblRVData*>(static_cast<TObject*>(Fmt->Rows->Get(i))))
        if (!Fn(doc, i)) return;
  }
  // Every cell document forgets its pages.
  void ResetAllCells(TRVFootnoteRefList*& FootnoteRVDataList, Integer& Released, bool FootnotesChangeHeight);
};

// The table's usable heading row count: 0 unless the heading rows can be repeated (no cell of
// them goes on into the body), else min(HeadingRowCount, row count).
Integer RVTableRealHeadingRowCount(TRVTableItemInfo* Table);
