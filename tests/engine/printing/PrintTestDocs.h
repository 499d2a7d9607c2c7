// Printable documents for the tests and the pagination benchmark: a printable view that answers
// with fixed values, footnote documents of fixed height, and a paginated printable document
// formatted at 300 pixels per inch for a page of fixed height, sharing the items of a source
// document. A builder lays out paragraphs of given line heights by hand, so that pagination can be
// checked against exact numbers.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Graphics.h"
#include "engine/layout/LayoutTestDocs.h"
#include "PtRVData.h"
#include "RVDataRootProps.h"
#include "RVGraphicItem.h"
#include "RVNote.h"
#include "RVParaInfo.h"
#include "RVRectItem.h"
#include "RVStyle.h"

// The answers of a control, fixed: no margins, Width x Height pixels, no events.
template <class Base>
class TTestPrintHost : public Base {
 public:
  TTestPrintHost() : Base(nullptr) {}
  bool GetWordWrap() override { return true; }
  TRVFlags GetFlags() override { return Flags; }
  void SetFlags(TRVFlags Value) override { Flags = Value; }
  TRVStyle* GetRVStyle() override { return Style; }
  TRVDataRootProperties* GetRootProperties() override { return RootProps; }
  Integer GetAreaWidth() override { return Width; }
  Integer GetAreaHeight() override { return Height; }
  Integer GetLeftMargin() override { return 0; }
  Integer GetRightMargin() override { return 0; }
  Integer GetTopMargin() override { return 0; }
  Integer GetBottomMargin() override { return 0; }
  Integer GetMinTextWidth() override { return 0; }
  Integer GetMaxTextWidth() override { return 0; }
  Integer GetWidth() override { return Width; }
  Integer GetHeight() override { return Height; }
  void SetDocumentAreaSize(Integer, Integer, bool, bool) override {}
  void AdjustVScrollUnits() override {}
  void ScrollTo(Integer, bool) override {}
  void HScrollTo(Integer) override {}
  Integer GetVSmallStep() override { return 10; }
  bool IsAssignedRVMouseUp() override { return false; }
  bool IsAssignedRVMouseDown() override { return false; }
  bool IsAssignedJump() override { return false; }
  bool IsAssignedCheckpointVisible() override { return false; }
  void DoCheckpointVisible(TRVCPInfo*) override {}
  TRVBackground* GetBackground() override { return nullptr; }
  void DoRVMouseUp(Integer, TShiftState, Integer, Integer, Integer) override {}
  void DoRVMouseDown(Integer, TShiftState, Integer, Integer, Integer) override {}
  void DoJump(Integer) override {}
  void DoRVMouseMove(Integer) override {}
  TCursor GetNormalCursor() override { return 0; }

  TRVStyle* Style = nullptr;
  TRVFlags Flags;
  TRVDataRootProperties* RootProps = nullptr;
  Integer Width = 1200, Height = 1000;
};

// A footnote's printable document: only its height matters to pagination.
using TTestNoteData = TTestPrintHost<TRVFootnotePtblRVData>;

class TTestPrintView : public IRVPrintableView {
 public:
  TControl* GetViewControl() override { return nullptr; }
  bool CanUseCustomPPI() override { return false; }
  bool MetafileCompatibility() override { return false; }
  Integer GetDispPageNo(Integer PageNo) override { return PageNo + DispOffset; }
  Integer PagesCount() override { return Count; }
  Integer GetNoteSeparatorHeight() override { return Separator; }
  TRVFootnotePtblRVData* GetFootnoteRVData(TRVFootnoteItemInfo* Footnote) override {
    auto it = Notes.find(Footnote);
    return it == Notes.end() ? nullptr : it->second.get();
  }
  void CalcFootnotesCoords(TRVFootnoteRefList*, Integer PageNo) override { PlacedNotePages.push_back(PageNo); }

  // A printable document of Height pixels for a footnote.
  TTestNoteData* AddNote(TRVFootnoteItemInfo* Footnote, Integer Height) {
    auto note = std::make_unique<TTestNoteData>();
    note->Footnote = Footnote;
    note->DocumentHeight = Height;
    TTestNoteData* raw = note.get();
    Notes[Footnote] = std::move(note);
    return raw;
  }

  std::map<TRVFootnoteItemInfo*, std::unique_ptr<TTestNoteData>> Notes;
  std::vector<Integer> PlacedNotePages;
  Integer Separator = 6;
  Integer Count = 1;
  Integer DispOffset = 0;
};

// The main printable document of a test: a root at Ppi pixels per inch sharing Source's items,
// with pages of PageHeight pixels placed at (AreaLeft, AreaTop) on the canvas.
class TTestPrintableData : public TTestPrintHost<TCustomMultiPagePtblRVData> {
 public:
  TTestPrintableData(TRVStyle* AStyle, TCustomRVData* Source, Integer Ppi = 300) : Props(nullptr) {
    Style = AStyle;
    Props.DocumentPixelsPerInch = Ppi;
    RootProps = &Props;
    Flags = TRVFlags{rvflRoot, rvflShareContents, rvflAllowCustomDrawItems, rvflPrinting};
    ShareItemsFrom(Source);
    Pages = std::make_unique<TRVPageCollection>();
    FPrintableView = &View;
  }
  ~TTestPrintableData() override {
    try {
      Clear();
    } catch (...) {
    }
    DrawItems.FreeAndClear();
    FFontCache.Reset();
    if (Style) Style->GraphicInterface()->DestroyCompatibleCanvas(FCanvas);
  }

  // Measures on a screen-compatible canvas whose fonts are at the document's resolution.
  TCanvas* GetCanvas() override {
    if (!FCanvas && Style) {
      FCanvas = Style->GraphicInterface()->CreateScreenCompatibleCanvas();
      FCanvas->Font()->SetPixelsPerInch(Props.DocumentPixelsPerInch);
    }
    return FCanvas;
  }
  TRVFontInfoCache* CreateFontInfoCache(TCanvas* ACanvas, TCanvas* AFormatCanvas) override {
    return FFontCache.Create(this, Style, ACanvas, AFormatCanvas);
  }
  TRVFontInfoCache* GetFontInfoCache(TCanvas* ACanvas, TCanvas* AFormatCanvas, TCustomRVFormattedData*) override {
    return FFontCache.Get() ? FFontCache.Get() : CreateFontInfoCache(ACanvas, AFormatCanvas);
  }
  void DestroyFontInfoCache(TRVFontInfoCache*& Cache) override { FFontCache.Destroy(Cache); }

  TColor GetColor() override { return Color; }
  bool KeepTogether() override { return Together; }
  bool IgnorePageBreaks() override { return IgnorePB; }
  Integer GetFirstPageStartAt() override { return FirstStartAt; }
  bool MayLeavePageEmpty() override { return MayLeaveEmpty; }
  void ReportFormattingStep(Integer PageCompleted, TRVPrintingStep Step) override {
    Steps.push_back({PageCompleted, Step});
  }
  TRVBackground* GetBackgroundForPrinting() override { return PageBackground; }
  void GetPrintableItemsRange(Integer& MinItemNo, Integer& MaxItemNo) override {
    TCustomPrintableRVData::GetPrintableItemsRange(MinItemNo, MaxItemNo);
    if (MinPrinted >= 0) MinItemNo = MinPrinted;
  }
  Integer GetContentHeightForPage(Integer) override { return PageHeight; }
  Integer GetPrintableAreaLeft(Integer) override { return AreaLeft; }
  Integer GetPrintableAreaTop(Integer) override { return AreaTop; }
  // The page's top lies AreaTop below the canvas's top.
  Integer GetPageTop(Integer PageNo, Integer GlobalPageNo) override {
    return TCustomMultiPagePtblRVData::GetPageTop(PageNo, GlobalPageNo) - AreaTop;
  }
  Integer GetPageTop2(Integer PageNo, Integer GlobalPageNo) override {
    return TCustomMultiPagePtblRVData::GetPageTop2(PageNo, GlobalPageNo) - AreaTop;
  }
  void PaintBeforePage(TCanvas*, Integer, bool, bool, bool, bool InRange) override { InRangeBefore.push_back(InRange); }
  void PaintAfterPage(TCanvas*, Integer, bool, bool, bool, bool InRange) override { InRangeAfter.push_back(InRange); }

  void FormatNow() { Format_(false, true, false, 0, GetFormatCanvas(), false, false, false, false, false); }
  // Cuts the formatted document into pages as the main document does: every call gets the page's
  // whole height and an empty list of footnotes.
  Integer Paginate() {
    Pages->Clear();
    Steps.clear();
    Integer i = 0, startAt = 0, startY = 0, y = 0, calls = 0;
    bool splitting = false;
    while (i < DrawItems.Count()) {
      TRVFootnoteRefList* notes = nullptr;
      Integer maxHeight = PageHeight;
      FormatNextPage(i, startAt, startY, y, splitting, maxHeight, notes, true);
      delete notes;  // a page takes its list; none is left over
      if (++calls > 10 * (DrawItems.Count() + 10)) break;  // never: every call advances
    }
    Finished = i >= DrawItems.Count();
    View.Count = Pages->Count();
    return Pages->Count();
  }
  TRVPageInfo* Page(Integer PageNo) { return Pages->GetItem(PageNo - 1); }

  TRVDataRootProperties Props;
  TTestPrintView View;
  Integer PageHeight = 1000;
  Integer AreaLeft = 0, AreaTop = 0;
  TColor Color = clWhite;
  bool Together = false, IgnorePB = false, MayLeaveEmpty = true;
  Integer FirstStartAt = 0;
  Integer MinPrinted = -1;
  TRVBackground* PageBackground = nullptr;
  std::vector<std::pair<Integer, TRVPrintingStep>> Steps;
  std::vector<bool> InRangeBefore, InRangeAfter;
  bool Finished = false;

 private:
  TCanvas* FCanvas = nullptr;
  TTestFontCache FFontCache;
};

// ---------------------------------------------------------------------------------------------
// Documents laid out by hand: paragraphs of lines of given heights, one under the other.

struct TTestPara {
  std::vector<Integer> Lines;  // heights
  TRVParaOptions Options;
  bool PageBreak = false;
  // A footnote reference ends this line (0-based), with a note of NoteHeight pixels.
  Integer NoteLine = -1;
  Integer NoteHeight = 0;
  // A picture (instead of lines) of PictureHeight screen pixels, split over pages in pieces of at
  // least MinHeightOnPage.
  Integer PictureHeight = 0;
  Integer MinHeightOnPage = 0;
};

class TTestPrintLayout {
 public:
  explicit TTestPrintLayout(Integer PageHeight = 1000) : Source(&Style) {
    Source.Flags.Include(rvflRoot);
    Print = std::make_unique<TTestPrintableData>(&Style, &Source);
    Print->PageHeight = PageHeight;
  }

  Integer ParaStyle(TRVParaOptions Options) {
    for (Integer i = 0; i < Style.ParaStyles()->Count(); ++i)
      if (Style.ParaStyles()->GetItem(i)->Options() == Options) return i;
    TParaInfo* para = Style.ParaStyles()->Add();
    para->SetOptions(Options);
    return para->Index();
  }

  // Adds the paragraphs' items to the source and their draw items to the printable document.
  void Build(const std::vector<TTestPara>& Paras) {
    for (const TTestPara& p : Paras) {
      const Integer paraNo = ParaStyle(p.Options);
      if (p.PictureHeight > 0) {
        AddPicture(p, paraNo);
        continue;
      }
      const Integer split = p.NoteLine >= 0 ? p.NoteLine + 1 : static_cast<Integer>(p.Lines.size());
      AddText(p, 0, split, paraNo);
      if (p.NoteLine >= 0) {
        auto owned = std::make_unique<TRVFootnoteItemInfo>(&Source, 0, 1, false);
        TRVFootnoteItemInfo* note = owned.get();
        note->ParaNo = -1;
        note->Counter = ++NoteCounter;
        Source.AddItem(u"", std::move(owned));
        Print->View.AddNote(note, p.NoteHeight);
        Notes.push_back(note);
        AddDrawItem(Source.ItemCount() - 1, 0, 0, false, p.Lines[p.NoteLine], new TRVFootnoteDrawItem());
      }
      if (split < static_cast<Integer>(p.Lines.size())) AddText(p, split, static_cast<Integer>(p.Lines.size()), -1);
    }
  }

  // The device height of a picture box of ImageHeight screen pixels (its padding of 1 around it).
  static Integer PictureBoxHeight(Integer ImageHeight) { return MulDiv(ImageHeight + 2, 300, 96); }

  TRVStyle Style;
  TTestFormattedData Source;
  std::unique_ptr<TTestPrintableData> Print;
  std::vector<TRVFootnoteItemInfo*> Notes;
  Integer Y = 0;

 private:
  void AddDrawItem(Integer ItemNo, Integer Offs, Integer Length, bool FromNewLine, Integer Height,
                   TRVDrawLineInfo* d) {
    // A line's draw items share its top.
    if (FromNewLine) LineTop = Y;
    d->SetData(0, LineTop, ItemNo, FromNewLine);
    d->SetSize(100, Height);
    d->Offs = Offs;
    d->TextLength = Length;
    d->BaseLine = LineTop + Height * 3 / 4;
    Print->DrawItems.Insert(Print->DrawItems.Count(), d);
    Y = std::max(Y, LineTop + Height);
  }
  void AddText(const TTestPara& p, Integer From, Integer To, Integer ParaNo) {
    Source.AddNL(std::u16string(4 * (To - From), u'x'), 0, ParaNo);
    TCustomRVItemInfo* item = Source.GetItem(Source.ItemCount() - 1);
    if (ParaNo >= 0 && p.PageBreak) item->SetPageBreakBefore(true);
    for (Integer l = From; l < To; ++l)
      AddDrawItem(Source.ItemCount() - 1, 1 + 4 * (l - From), 4, true, p.Lines[l], new TRVDrawLineInfo());
  }
  void AddPicture(const TTestPara& p, Integer ParaNo) {
    auto* bmp = new TBitmap();
    bmp->SetPixelFormat(pf24bit);
    bmp->SetSize(40, p.PictureHeight);
    Source.AddPictureEx(u"", bmp, ParaNo, rvvaBaseline);
    auto* item = static_cast<TRVGraphicItemInfo*>(Source.GetItem(Source.ItemCount() - 1));
    if (p.PageBreak) item->SetPageBreakBefore(true);
    item->SetMinHeightOnPage(p.MinHeightOnPage);
    AddDrawItem(Source.ItemCount() - 1, 0, 0, true, PictureBoxHeight(p.PictureHeight),
                new TRVMultiImageDrawItemInfo(item, Print.get()));
  }
  Integer NoteCounter = 0;
  Integer LineTop = 0;
};
