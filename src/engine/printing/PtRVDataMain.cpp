// The main printable document of a printable view: the printer's canvas and resolutions, the page
// geometry of the three page kinds (margins, headers and footers, content heights), the
// pagination of the whole document, and what is drawn around the text of a page.
#include <algorithm>

#include "Controls.h"
#include "Graphics.h"
#include "Printers.h"
#include "PtblRV.h"
#include "RVErrors.h"
#include "RVFuncs.h"
#include "RVGrIn.h"
#include "RVMarker.h"
#include "RVNote.h"
#include "RVStyle.h"
#include "WinGdi.h"

// Turns the printer's resolution and the view's margins into page geometry, cuts the document into
// pages and paints what surrounds their text. Formatting runs in a fixed order: InitFormatPages
// obtains the canvas and the geometry, FormatPages fills the page records, and FinalizeFormatPages
// adjusts page-dependent content and gives the canvas back. Drawing later relies on the results
// kept in PrnSad, the margin rectangles, the content heights and the page records. Footnotes that
// do not fit travel from page to page in FCarriedFootnotes.
RV_IMPLEMENT_CLASS(TCustomMainPtblRVData, TCustomMultiPagePtblRVData)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TPrintableRVData, TCustomMainPtblRVData, TRVScroller*)

// ---------------------------------------------------------------------------------------------
// TCustomMainPtblRVData

TCustomMainPtblRVData::TCustomMainPtblRVData(TRVScroller* AVazeVeda) : TCustomMultiPagePtblRVData(AVazeVeda) {
  // Created once here, since the pagination methods use the collection without testing the
  // pointer.
  Pages = std::make_unique<TRVPageCollection>();
}

TCustomMainPtblRVData::~TCustomMainPtblRVData() = default;

// Gives nullptr when the control is of another class, so callers test the result.
TCustomPrintableRV* TCustomMainPtblRVData::PrintableView() { return dynamic_cast<TCustomPrintableRV*>(FVazeVeda); }

TCustomRVPrint* TCustomMainPtblRVData::RVPrint() {
  TCustomPrintableRV* view = PrintableView();
  return view ? view->RVPrint() : nullptr;
}

void TCustomMainPtblRVData::Clear() {
  TCustomMultiPagePtblRVData::Clear();
  FPrevMarkers.reset();
}

// FItems may refer to a list that belongs to another document. After clearing, it is pointed at an
// empty list owned by this object, so the other document can go away without leaving a dangling
// pointer. The empty list is made once and reused.
void TCustomMainPtblRVData::ForgetSharedItems() {
  Clear();
  if (!FNoItems) FNoItems = std::make_unique<TRVItemList>();
  FItems = FNoItems.get();
}

TRVMarkerList* TCustomMainPtblRVData::GetPrevMarkers() {
  if (!FPrevMarkers) FPrevMarkers = std::make_unique<TRVMarkerList>();
  return FPrevMarkers.get();
}

// A transparent document answers clNone, which makes the page painter skip its colour fill.
TColor TCustomMainPtblRVData::GetColor() { return Transparent ? clNone : TCustomMultiPagePtblRVData::GetColor(); }

// The record is filled while the page geometry is prepared; before that it holds no usable
// resolutions.
void TCustomMainPtblRVData::FillScreenAndDevice(TRVScreenAndDevice& SaD) { SaD = PrnSad; }

// When the first paragraph is the continuation of one begun elsewhere, its list comes from the
// stored marker fields. A negative list number means no list and gives false.
bool TCustomMainPtblRVData::GetAbortedFirstParaList(Integer& ListNo, Integer& Level) {
  if (!State.Contains(rvstFirstParaAborted)) return TCustomMultiPagePtblRVData::GetAbortedFirstParaList(ListNo, Level);
  ListNo = FirstMarkerListNo;
  Level = FirstMarkerLevel;
  return ListNo >= 0;
}

bool TCustomMainPtblRVData::IgnorePageBreaks() {
  TCustomRVPrint* print = RVPrint();
  return print && print->FIgnorePageBreaks;
}

TRVBackground* TCustomMainPtblRVData::GetBackgroundForPrinting() {
  TCustomPrintableRV* view = PrintableView();
  return view ? view->Background.get() : nullptr;
}

TRect TCustomMainPtblRVData::GetTmpM(TRVHFType HFType) {
  switch (HFType) {
    case rvhftFirstPage: return TmpMFirstPage;
    case rvhftEvenPages: return TmpMEvenPages;
    default: return TmpMNormal;
  }
}

// The three heights are computed at the end of the geometry step, so a change of margins, headers
// or footers needs that step again.
Integer TCustomMainPtblRVData::GetContentHeightForPage(Integer PageNo) {
  switch (GetPageKind(PageNo)) {
    case rvhftFirstPage: return ContentHeightFirstPage;
    case rvhftEvenPages: return ContentHeightEvenPages;
    default: return ContentHeightNormal;
  }
}

// What lies above a page's text: its top margin, the source's top margin and, on the first page,
// the content printed before the document.
Integer TCustomMainPtblRVData::HeightAboveText(Integer PageNo, Integer GlobalPageNo) {
  // With a margin of 300, a source margin of 20 and a start of 150, page 1 has 470 above its text
  // and later pages with the same margin have 320. The margin goes by the printout's page, the
  // start by the document's own.
  Integer above = GetTmpMForPage(GlobalPageNo).Top + TmpTMPix;
  if (PageNo == 1)
    if (TCustomRVPrint* print = RVPrint()) above += print->StartAt;
  return above;
}

// The page top is subtracted from document positions when drawing, so lowering it moves the text
// down. A page that begins at 5000 with 320 above its text gets 4680, and its first line lands at
// 320.
Integer TCustomMainPtblRVData::GetPageTop(Integer PageNo, Integer GlobalPageNo) {
  return TCustomMultiPagePtblRVData::GetPageTop(PageNo, GlobalPageNo) - HeightAboveText(PageNo, GlobalPageNo);
}

Integer TCustomMainPtblRVData::GetPageTop2(Integer PageNo, Integer GlobalPageNo) {
  return TCustomMultiPagePtblRVData::GetPageTop2(PageNo, GlobalPageNo) - HeightAboveText(PageNo, GlobalPageNo);
}

// Pages are numbered from 1. The count comes from the print component if there is one, otherwise
// from the page records; with no pages every number raises the error.
void TCustomMainPtblRVData::ValidatePageNo(Integer PageNo) {
  TCustomRVPrint* print = RVPrint();
  const Integer count = print ? print->PagesCount() : (Pages ? Pages->Count() : 0);
  if (PageNo <= 0 || PageNo > count) RaiseVazeVedaError(TRVErrorMessage::rverrInvalidPageNumber);
}

void TCustomMainPtblRVData::NotifyHyperlinkDrawn(TCustomRVData* RVData, Integer ItemNo, const TRect& R) {
  TCustomRVPrint* print = RVPrint();
  if (print && print->FOnDrawHyperlink) print->FOnDrawHyperlink(print, RVData, ItemNo, R);
}

void TCustomMainPtblRVData::NotifyCheckpointDrawn(TCustomRVData* RVData, Integer ItemNo, Integer X, Integer Y) {
  TCustomRVPrint* print = RVPrint();
  if (print && print->FOnDrawCheckpoint) print->FOnDrawCheckpoint(print, RVData, ItemNo, X, Y);
}

void TCustomMainPtblRVData::GetPrintableItemsRange(Integer& MinItemNo, Integer& MaxItemNo) {
  TCustomMultiPagePtblRVData::GetPrintableItemsRange(MinItemNo, MaxItemNo);
  if (TCustomRVPrint* print = RVPrint()) {
    // The lower limit replaces the inherited one outright, while a negative upper limit means no
    // limit and keeps the last item of the document.
    MinItemNo = print->FMinPrintedItemNo;
    if (print->FMaxPrintedItemNo >= 0) MaxItemNo = print->FMaxPrintedItemNo;
  }
}

void TCustomMainPtblRVData::DrawPage(Integer PageNo, Integer GlobalPageNo, TCanvas* Canvas, bool Printing, bool Preview,
                                     bool Correction) {
  // A page number of zero or below draws nothing and raises no error.
  if (PageNo > 0) TCustomMultiPagePtblRVData::DrawPage(PageNo, GlobalPageNo, Canvas, Printing, Preview, Correction);
}

Integer TCustomMainPtblRVData::GetFirstPageStartAt() {
  TCustomRVPrint* print = RVPrint();
  return print ? print->StartAt : 0;
}

void TCustomMainPtblRVData::SetLastPageEnd(Integer Value) {
  if (TCustomRVPrint* print = RVPrint()) print->EndAt = Value;
}

// On the first page the end position also has to count the space taken by content printed before
// the document. It adds to the stored value, so it must follow SetLastPageEnd and run once for the
// page.
void TCustomMainPtblRVData::AdjustLastPageEnd(Integer PageNo) {
  if (TCustomRVPrint* print = RVPrint(); print && PageNo == 1) print->EndAt += print->StartAt;
}

// The page's sidenotes below the text before it; its footnotes, their separator and its sidenotes
// above the text after it.
void TCustomMainPtblRVData::PaintBeforePage(TCanvas* Canvas, Integer GlobalPageNo, bool Printing, bool Preview,
                                            bool Correction, bool InRange) {
  // RVDrawSidenotes is a hook that may be unset; sidenotes are then not drawn.
  if (HasPage(GlobalPageNo) && RVDrawSidenotes)
    RVDrawSidenotes(this, Canvas, GlobalPageNo, GlobalPageNo, Printing, Preview, Correction, rvpitBelowText, false);
}

void TCustomMainPtblRVData::PaintAfterPage(TCanvas* Canvas, Integer GlobalPageNo, bool Printing, bool Preview,
                                           bool Correction, bool InRange) {
  if (!HasPage(GlobalPageNo)) return;
  if (TRVPageInfo* page = PageRecord(GlobalPageNo)) {
    Integer minItemNo = 0, maxItemNo = -1;
    GetPrintableItemsRange(minItemNo, maxItemNo);
    TCustomRVData* source = GetSourceRVDataForPrintingEx();
    // A footnote is printed with its reference: the reference, or the table holding it, as an
    // item of the printed document.
    auto printed = [&](TRVFootnotePtblRVData* note) {
      // Compares item numbers of the source document with the printed range, so printing a
      // selection leaves out notes whose references lie outside it.
      const Integer itemNo = RVNoteItemNoInDocument(note->Footnote, source);
      return itemNo >= minItemNo && itemNo <= maxItemNo;
    };
    // The notes that go on from earlier pages, then the page's own; the separator above the first
    // part printed here, full width above a note that goes on.
    TRVFootnotePtblRVData* first = nullptr;
    bool firstContinues = false;
    for (TRVFootnoteRefList* notes : {page->ContinuedFootnotes.get(), page->FootnoteRVDataList.get()}) {
      for (Integer k = 0; notes && k < notes->Count(); ++k) {
        TRVFootnotePtblRVData* note = notes->Get(k);
        // A part number of 0 means that the note prints nothing on this page.
        if (note->PartOnPage(GlobalPageNo) == 0) continue;
        if (!first) {
          // Remembered before the range test on purpose: the separator belongs to the topmost note
          // of the page, and is left out when that note is not printed.
          first = note;
          firstContinues = notes == page->ContinuedFootnotes.get();
        }
        if (printed(note)) note->DrawOnPage(GlobalPageNo, Canvas, Printing, Preview, Correction);
      }
    }
    if (first && printed(first))
      if (TCustomPrintableRV* view = PrintableView())
        view->DrawNoteSeparatorAbove(GlobalPageNo, first->TopOnPage(GlobalPageNo), Canvas, firstContinues);
  }
  // Last, so that these sidenotes lie over the text and the footnotes.
  if (RVDrawSidenotes)
    RVDrawSidenotes(this, Canvas, GlobalPageNo, GlobalPageNo, Printing, Preview, Correction, rvpitAboveText, false);
}

// ---- pagination

void TCustomMainPtblRVData::InitFormatPages() {
  // The canvas comes first because the geometry reads the device's resolution from it, and
  // formatting needs both. The canvas stays open for FormatPages and is released in
  // FinalizeFormatPages.
  ReportFormattingStep(0, rvpsStarting);
  PrinterCanvas = InitPrinterCanvas();
  FIsDestinationReady = PrinterCanvas != nullptr;
  if (!PrinterCanvas) {
    ClearTemporal();
    // No page may be drawn from the records of an earlier formatting.
    Pages->Clear();
    return;
  }
  PreparePageGeometry();
  // The longest text line follows the width of the view, which the geometry step has just set; it
  // is converted to screen pixels, the unit of the two margins.
  if (TCustomPrintableRV* view = PrintableView())
    view->SetMaxTextWidth(RVDeviceToScreenX(view->ClientWidth(), PrnSad) - view->LeftMargin() - view->RightMargin());
  Format_(false, true, false, 0, PrinterCanvas, false, false, false, false, false);
}

namespace {

// A new list of the footnotes carried into a page; nullptr for none.
TRVFootnoteRefList* CarriedFootnotesList(const std::vector<TRVFootnotePtblRVData*>& Notes) {
  // The caller owns the returned list.
  if (Notes.empty()) return nullptr;
  auto* list = new TRVFootnoteRefList();
  for (TRVFootnotePtblRVData* note : Notes) list->Add(note);
  return list;
}

}  // namespace

// Calls FormatNextPage until the draw items are used up, then adds pages for footnotes still
// waiting. The position variables carry the state from call to call, including a stop in the
// middle of a split object. Returns the number of pages, 0 for an empty document.
Integer TCustomMainPtblRVData::FormatPages() {
  Pages->Clear();
  FCarriedFootnotes.clear();
  if (DrawItems.Count() == 0) return 0;
  ReportFormattingStep(0, rvpsProceeding);
  const Integer separator = GetNoteSeparatorHeight();
  Integer i = 0, startAt = 0, startY = 0, y = 0;
  bool splitting = false;
  while (i < DrawItems.Count()) {
    // Footnotes that go on from the page before come first in the page's list and take their
    // room before its text: the text keeps at least a line (the paginator always places one).
    TRVFootnoteRefList* notes = CarriedFootnotesList(FCarriedFootnotes);
    // Before the first page exists the count is 0, and the height of page 1 is used.
    Integer maxHeight = GetContentHeightForPage(std::max(Pages->Count(), 1)) - TmpTMPix - TmpBMPix;
    if (notes) {
      // With 6000 available, a separator of 20 and carried notes of 300 and 500, the text gets
      // 5180. The result may be small or negative when the notes are long.
      maxHeight -= separator;
      for (TRVFootnotePtblRVData* note : FCarriedFootnotes) maxHeight -= note->RemainingHeight();
    }
    const Integer before = i, pagesBefore = Pages->Count();
    FormatNextPage(i, startAt, startY, y, splitting, maxHeight, notes, true);
    // A closed page takes its notes; what no page took is not kept.
    delete notes;
    // Every call places something or opens a page; one that does neither would never end.
    if (i == before && Pages->Count() == pagesBefore) break;
  }
  // Footnotes that go on after the last page of text fill pages of their own: records that begin
  // past the last draw item. Each such page takes at least a line of the first of them.
  const auto left = [this] {
    Integer height = 0;
    for (TRVFootnotePtblRVData* note : FCarriedFootnotes) height += note->RemainingHeight();
    // Pairs compare by the number of notes first and then by height. Going from 2 notes and 700 to
    // 2 notes and 500 is progress, and so is 1 note with 900; an unchanged pair ends the loop.
    return std::make_pair(FCarriedFootnotes.size(), height);
  };
  while (!FCarriedFootnotes.empty()) {
    const auto before = left();
    TRVPageInfo* page = Pages->Add();
    // A start past the last draw item is how IsFootnotePage recognises the page, so it must be set
    // before PlaceFootnotesOfPage runs.
    page->StartDrawItemNo = DrawItems.Count();
    // The carried notes enter through the page's own list, and PlaceFootnotesOfPage then moves
    // them to the list of continued ones.
    page->FootnoteRVDataList.reset(CarriedFootnotesList(FCarriedFootnotes));
    const Integer P = Pages->Count();
    PlaceFootnotesOfPage(P);
    // There is no text on such a page, so its end is 0, plus the start offset if it is page 1.
    SetLastPageEnd(0);
    AdjustLastPageEnd(P);
    ReportFormattingStep(P, rvpsProceeding);
    // Each page takes something; one that took nothing would never end.
    if (!FCarriedFootnotes.empty() && left() >= before) break;
  }
  FCarriedFootnotes.clear();
  return Pages->Count();
}

// Also false for a page number that has no record.
bool TCustomMainPtblRVData::IsFootnotePage(Integer PageNo) {
  TRVPageInfo* page = PageRecord(PageNo);
  return page && page->StartDrawItemNo >= DrawItems.Count();
}

Integer TCustomMainPtblRVData::FullTextHeight(Integer PageNo) {
  return GetContentHeightForPage(PageNo) - TmpTMPix - TmpBMPix;
}

// Looks at continued notes before the page's own, the order in which they are stacked downwards,
// so the first one found is the highest. Top is left unchanged when the result is false.
bool TCustomMainPtblRVData::GetFootnotesTop(Integer PageNo, Integer& Top) {
  TRVPageInfo* page = PageRecord(PageNo);
  if (!page) return false;
  for (TRVFootnoteRefList* notes : {page->ContinuedFootnotes.get(), page->FootnoteRVDataList.get()})
    for (Integer k = 0; notes && k < notes->Count(); ++k)
      if (notes->Get(k)->PartOnPage(PageNo) > 0) {
        Top = notes->Get(k)->TopOnPage(PageNo);
        return true;
      }
  return false;
}

// Distributes the notes of a finished page: whole ones first, then perhaps a part of one, and the
// rest into FCarriedFootnotes for the next page. It needs the page's DocumentHeight, so the text
// must have been placed before.
void TCustomMainPtblRVData::PlaceFootnotesOfPage(Integer PageNo) {
  TRVPageInfo* page = PageRecord(PageNo);
  TCustomPrintableRV* view = PrintableView();
  if (!page || !view) return;
  // 1. The notes carried into this page came first in its list: they are not the page's own.
  std::vector<TRVFootnotePtblRVData*> flow;
  // The swap empties the carried list, which is refilled below with what does not fit here.
  flow.swap(FCarriedFootnotes);
  if (!flow.empty()) {
    page->ContinuedFootnotes = std::make_unique<TRVFootnoteRefList>();
    for (TRVFootnotePtblRVData* note : flow) {
      page->ContinuedFootnotes->Add(note);
      if (page->FootnoteRVDataList) page->FootnoteRVDataList->Remove(note);
    }
  }
  // An empty list is dropped, so that later code can take a null pointer to mean no notes.
  if (page->FootnoteRVDataList && page->FootnoteRVDataList->Count() == 0) page->FootnoteRVDataList.reset();
  // 2. The page's own notes in their order, each with its number on the page, stacked upwards
  // from the bottom margin.
  if (TRVFootnoteRefList* own = page->FootnoteRVDataList.get()) {
    view->CalcFootnotesCoords(own, PageNo);
    for (Integer k = 0; k < own->Count(); ++k) flow.push_back(own->Get(k));
  }
  if (flow.empty()) return;
  // 3. The room below the text and the separator, down to the bottom margin. Notes whole while
  // they fit; the first that does not is cut at a line (at least one on a page of notes alone,
  // where nothing else could take the room) and goes on on the next page with all after it.
  const Integer bottom = GetPageHeight() - GetTmpMForPage(PageNo).Bottom;
  // The separator's height is reserved whether or not the notes fit. If the text reaches far down,
  // the room computed next can be negative.
  const Integer top = HeightAboveText(PageNo, PageNo) + page->DocumentHeight + GetNoteSeparatorHeight();
  const bool notesOnly = IsFootnotePage(PageNo);
  Integer room = bottom - top;
  std::vector<std::pair<TRVFootnotePtblRVData*, Integer>> placed;
  size_t k = 0;
  for (; k < flow.size(); ++k) {
    TRVFootnotePtblRVData* note = flow[k];
    // A note once cut always continues through CutPart, even if the rest of it would fit. With a
    // room of 500, a note of 300 is placed whole and leaves 200; a following note of 250 has to be
    // cut.
    if (!note->IsCut() && note->DocumentHeight <= std::max<Integer>(room, 0)) {
      placed.emplace_back(note, note->DocumentHeight);
      room -= note->DocumentHeight;
      continue;
    }
    Integer height = 0;
    // If no line fits, k stays at this note and it is carried over complete.
    if (!note->CutPart(room, notesOnly && placed.empty(), PageNo, height)) break;
    placed.emplace_back(note, height);
    room -= height;
    // A note that goes on ends the page. Since k is not advanced, the note is both placed here and
    // carried to the next page; one that is finished lets the next note try the remaining room.
    if (!note->AllCut()) break;
  }
  for (; k < flow.size(); ++k) {
    // Puts the carried notes into the cutting state, so the next page handles them with CutPart
    // and not as whole notes.
    flow[k]->StartCutting();
    FCarriedFootnotes.push_back(flow[k]);
  }
  // 4. What this page prints stands on the bottom margin, below the text.
  Integer height = 0;
  for (const auto& p : placed) height += p.second;
  // The block rests on the bottom margin: with the margin at 6600 and parts of 300 and 190, it
  // starts at 6110. It cannot start above the end of the text and the separator.
  Integer y = std::max(bottom - height, top);
  const Integer left = GetPrintableAreaLeft(PageNo) + RVScreenToDeviceX(view->LeftMargin(), PrnSad);
  for (const auto& [note, h] : placed) {
    // A cut note stands at a different place on each of its pages, so the place is stored with the
    // part; a whole note has a single position.
    if (note->IsCut()) {
      note->SetPartPlace(note->PartOnPage(PageNo), y, left);
    } else {
      note->Top = y;
      note->Left = left;
    }
    y += h;
  }
}

void TCustomMainPtblRVData::FinalizeFormatPages() {
  // Runs after pagination because the page count is known only now. Notes are adjusted with the
  // number of the page that holds them.
  PostFormat(1);
  for (Integer p = 1; p <= Pages->Count(); ++p) {
    TRVPageInfo* page = Pages->GetItem(p - 1);
    if (page->Sidenotes)
      for (Integer k = 0; k < page->Sidenotes->Count(); ++k) page->Sidenotes->GetItems(k)->PostFormat(p);
    if (page->FootnoteRVDataList)
      for (Integer k = 0; k < page->FootnoteRVDataList->Count(); ++k) page->FootnoteRVDataList->Get(k)->PostFormat(p);
  }
  TCanvas* canvas = PrinterCanvas;
  // The field is cleared before the canvas is released, so that it cannot be reached through this
  // object afterwards.
  PrinterCanvas = nullptr;
  DonePrinterCanvas(canvas);
  ReportFormattingStep(Pages->Count(), rvpsFinished);
}

// ---- the device record

void TCustomMainPtblRVData::PrepareMarginPixels() {
  // Depends on the resolutions in PrnSad, so both device methods call this as their last step.
  TmpTMPix = RVScreenToDeviceY(FTopMarginPix, PrnSad);
  TmpBMPix = RVScreenToDeviceY(FBottomMarginPix, PrnSad);
}

void TCustomMainPtblRVData::PrepareRealDevice() {
  TRVStyle* style = GetRVStyle();
  TCustomRVPrint* print = RVPrint();
  PrnSad.ppixScreen = PrnSad.ppiyScreen = style ? style->UnitsPixelsPerInch() : 96;
  PrnSad.ppiDocument = print ? print->GetOriginalDocumentPixelsPerInch() : PrnSad.ppiyScreen;
  HDC dc = PrinterCanvas ? PrinterCanvas->GetHandle() : nullptr;
  // Without a device handle the device resolution equals the screen's, so conversions between the
  // two change nothing.
  PrnSad.ppixDevice = dc ? GetDeviceCaps(dc, LOGPIXELSX) : PrnSad.ppixScreen;
  PrnSad.ppiyDevice = dc ? GetDeviceCaps(dc, LOGPIXELSY) : PrnSad.ppiyScreen;
  PrepareMarginPixels();
}

// Takes the resolutions from the virtual printer's settings and not from a device context; 96
// stands in when there are no settings.
void TCustomMainPtblRVData::PrepareVirtualDevice() {
  auto* print = dynamic_cast<TRVPrint*>(RVPrint());
  TRVVirtualPrinterProperties* printer = print ? print->VirtualPrinter() : nullptr;
  PrnSad.ppixDevice = printer ? printer->GetActualPixelsPerInchX() : 96;
  PrnSad.ppiyDevice = printer ? printer->GetActualPixelsPerInchY() : 96;
  PrnSad.ppixScreen = PrnSad.ppiyScreen = print ? print->UnitsPixelsPerInch() : 96;
  PrnSad.ppiDocument = print ? print->GetOriginalDocumentPixelsPerInch() : PrnSad.ppiyScreen;
  PrepareMarginPixels();
}

void TCustomMainPtblRVData::PreparePageGeometry() { PrepareRealDevice(); }

// ---------------------------------------------------------------------------------------------
// TPrintableRVData

TPrintableRVData::TPrintableRVData(TRVScroller* AVazeVeda) : TCustomMainPtblRVData(AVazeVeda) {}

// A clip region is still held here only if a page was left without restoring it. It is freed
// through the graphic interface, which needs a control and a style.
TPrintableRVData::~TPrintableRVData() {
  if (RgnSaved && Rgn)
    if (TRVStyle* style = FVazeVeda ? GetRVStyle() : nullptr) style->GraphicInterface()->FreeClipRgn(Rgn);
}

namespace {

TPrintableRV* PrintableRVOf(TRVScroller* Control) { return dynamic_cast<TPrintableRV*>(Control); }

// Gives nullptr when the virtual printer is absent or switched off, which callers take as a
// request to use the real printer.
TRVVirtualPrinterProperties* ActiveVirtualPrinter(TCustomRVPrint* Print) {
  auto* print = dynamic_cast<TRVPrint*>(Print);
  TRVVirtualPrinterProperties* printer = print ? print->VirtualPrinter() : nullptr;
  return printer && printer->Active ? printer : nullptr;
}

}  // namespace

// Page 1 with a title page is decided first, then even pages with facing pages switched on.
// Without either setting, every page is a normal one.
TRVHFType TPrintableRVData::GetPageKind(Integer PageNo) {
  TPrintableRV* view = PrintableRVOf(FVazeVeda);
  if (!view) return rvhftNormal;
  if (PageNo == 1 && view->FTitlePage) return rvhftFirstPage;
  if (PageNo % 2 == 0 && view->FFacingPages) return rvhftEvenPages;
  return rvhftNormal;
}

TRVHeaderFooterRVData* TPrintableRVData::GetHeaderOrFooter(TRVHFType HFType, bool IsHeader) {
  switch (HFType) {
    case rvhftFirstPage: return IsHeader ? FirstPageHeader.get() : FirstPageFooter.get();
    case rvhftEvenPages: return IsHeader ? EvenPagesHeader.get() : EvenPagesFooter.get();
    default: return IsHeader ? Header.get() : Footer.get();
  }
}

void TPrintableRVData::SetHeaderOrFooter(TCustomRVData* RVData, TRVHFType HFType, bool IsHeader) {
  std::unique_ptr<TRVHeaderFooterRVData>* slot = nullptr;
  switch (HFType) {
    case rvhftNormal: slot = IsHeader ? &Header : &Footer; break;
    case rvhftFirstPage: slot = IsHeader ? &FirstPageHeader : &FirstPageFooter; break;
    case rvhftEvenPages: slot = IsHeader ? &EvenPagesHeader : &EvenPagesFooter; break;
    default: return;
  }
  // The old header or footer is destroyed first, so passing no document simply removes it.
  slot->reset();
  if (!RVData) return;
  auto hf = std::make_unique<TRVHeaderFooterRVData>(FVazeVeda, RVData, this);
  // The side margins are copied from the source at this moment; later changes there do not reach
  // the header or footer by this path.
  if (auto* formatted = dynamic_cast<TCustomRVFormattedData*>(RVData)) {
    hf->FLeftMargin = formatted->GetLeftMargin();
    hf->FRightMargin = formatted->GetRightMargin();
  }
  *slot = std::move(hf);
}

TCustomRVData* TPrintableRVData::GetSourceRVDataForPrintingEx() {
  TCustomRVPrint* print = RVPrint();
  TCustomVazeVeda* source = print ? print->GetSourceVazeVeda() : nullptr;
  return source ? source->RVData : GetSourceRVDataForPrinting();
}

Integer TPrintableRVData::GetPrintableAreaLeft(Integer PageNo) {
  TPrintableRV* view = PrintableRVOf(FVazeVeda);
  // With mirrored margins, even pages begin at the separately computed left edge.
  if (view && view->FMirrorMargins && PageNo % 2 == 0) return TmpLMMir;
  return TCustomMainPtblRVData::GetPrintableAreaLeft(PageNo);
}

TRVMarkerList* TPrintableRVData::GetMarkers(bool AllowCreate) {
  TCustomRVData* source = GetSourceRVDataForPrintingEx();
  // The test against this prevents the method from calling itself without end. Markers belong to
  // the source and are not created here, whatever AllowCreate says.
  return source && source != this ? source->GetMarkers(false) : nullptr;
}

void TPrintableRVData::ReportFormattingStep(Integer PageCompleted, TRVPrintingStep Step) {
  auto* print = dynamic_cast<TRVPrint*>(RVPrint());
  if (print && print->FOnFormatting) print->FOnFormatting(PrintableView(), PageCompleted, Step);
}

Integer TPrintableRVData::GetPageWidth() {
  if (TRVVirtualPrinterProperties* printer = ActiveVirtualPrinter(RVPrint())) return printer->PageWidth;
  return Printer()->PageWidth();
}

Integer TPrintableRVData::GetPageHeight() {
  if (TRVVirtualPrinterProperties* printer = ActiveVirtualPrinter(RVPrint())) return printer->PageHeight;
  return Printer()->PageHeight();
}

TCanvas* TPrintableRVData::InitPrinterCanvas() {
  TRVStyle* style = GetRVStyle();
  // The null result makes InitFormatPages clear the page records and stop.
  if (!style) return nullptr;
  if (TRVVirtualPrinterProperties* printer = ActiveVirtualPrinter(RVPrint())) {
    // A virtual printer has no device of its own, so a screen canvas serves for measuring, with
    // its font set to the virtual resolution.
    TCanvas* canvas = style->GraphicInterface()->CreateScreenCompatibleCanvas();
    if (canvas) canvas->Font()->SetPixelsPerInch(printer->GetActualPixelsPerInchY());
    return canvas;
  }
  return style->GraphicInterface()->CreatePrinterCanvas();
}

// Accepts nullptr, which is what is left when no canvas could be made. If the style has gone
// meanwhile, the canvas is deleted directly.
void TPrintableRVData::DonePrinterCanvas(TCanvas* Canvas) {
  if (!Canvas) return;
  if (TRVStyle* style = GetRVStyle())
    style->GraphicInterface()->DestroyCompatibleCanvas(Canvas);
  else
    delete Canvas;
}

// Works out margins, headers, footers and content heights in device pixels. The order matters:
// headers and footers are formatted to the corrected side margins, their heights then change the
// top and bottom margins, and the content heights come last.
void TPrintableRVData::PreparePageGeometry() {
  auto* print = dynamic_cast<TRVPrint*>(RVPrint());
  TPrintableRV* view = PrintableRVOf(FVazeVeda);
  if (!print || !view) {
    TCustomMainPtblRVData::PreparePageGeometry();
    return;
  }
  const Integer PW = GetPageWidth(), PH = GetPageHeight();
  // 1. The device and its unprintable margins.
  if (ActiveVirtualPrinter(print)) {
    PrepareVirtualDevice();
    // A virtual page is printable up to its edges.
    PhysM = TRect(0, 0, 0, 0);
  } else {
    PrepareRealDevice();
    HDC dc = PrinterCanvas->GetHandle();
    PhysM.Left = GetDeviceCaps(dc, PHYSICALOFFSETX);
    PhysM.Top = GetDeviceCaps(dc, PHYSICALOFFSETY);
    // The device reports the left offset and the full width; the right strip is what remains. For
    // a sheet 5100 wide with 4900 printable and an offset of 100, it is 100.
    PhysM.Right = GetDeviceCaps(dc, PHYSICALWIDTH) - PW - PhysM.Left;
    PhysM.Bottom = GetDeviceCaps(dc, PHYSICALHEIGHT) - PH - PhysM.Top;
  }
  // 2.
  PrinterCanvas->Font()->SetPixelsPerInch(PrnSad.ppiyDevice);
  // 3. The margins from the device's printable origin.
  const TRVUnits units = view->FUnits;
  const Integer upi = print->UnitsPixelsPerInch();
  auto toX = [&](TRVLength v) { return RVUnitsToPixels(units, upi, PrnSad.ppixDevice, v); };
  auto toY = [&](TRVLength v) { return RVUnitsToPixels(units, upi, PrnSad.ppiyDevice, v); };
  TRVUnitsRect* margins = view->FMargins.get();
  TRect& m = TmpMNormal;
  // Margins are set from the edge of the paper, but the canvas begins at the printable area. A
  // margin of 600 with an offset of 100 becomes 500; one smaller than the offset becomes negative.
  m.Left = toX(margins->GetLeft()) - PhysM.Left;
  m.Top = toY(margins->GetTop()) - PhysM.Top;
  m.Right = toX(margins->GetRight()) - PhysM.Right;
  m.Bottom = toY(margins->GetBottom()) - PhysM.Bottom;
  // On mirrored pages the right margin is on the left side, where the left unprintable strip
  // applies.
  TmpLMMir = toX(margins->GetRight()) - PhysM.Left;
  // 4. Margins inside the unprintable area.
  if (print->FFixMarginsMode == rvfmmAutoCorrect) {
    if (m.Left < 0) {
      // The part cut off on the left is taken from the right margin, so the text keeps its width.
      // A left margin of -20 with a right one of 200 becomes 0 and 180.
      m.Right += m.Left;
      m.Left = 0;
    }
    if (m.Top < 0) {
      m.Bottom += m.Top;
      m.Top = 0;
    }
    m.Right = std::max<Integer>(m.Right, 0);
    m.Bottom = std::max<Integer>(m.Bottom, 0);
    TmpLMMir = std::max<Integer>(TmpLMMir, 0);
  }
  // 5. Horizontal fit.
  m.Left = std::min<Integer>(m.Left, PW);
  // Limited by what the left margin leaves over, so that the text width cannot fall below zero.
  m.Right = std::min<Integer>(m.Right, PW - m.Left);
  TmpLMMir = std::min<Integer>(TmpLMMir, PW);
  // The left margin must also leave room for the mirrored one: with a page width of 1000 and a
  // mirrored margin of 400, it is at most 600.
  m.Left = std::min<Integer>(m.Left, PW - TmpLMMir);
  // 6.
  TmpMFirstPage = TmpMEvenPages = TmpMNormal;
  const TRVHFType kinds[3] = {rvhftNormal, rvhftFirstPage, rvhftEvenPages};
  auto margin = [&](TRVHFType kind) -> TRect& {
    return kind == rvhftFirstPage ? TmpMFirstPage : kind == rvhftEvenPages ? TmpMEvenPages : TmpMNormal;
  };
  // 7. Headers push the text down.
  for (TRVHFType kind : kinds)
    if (TRVHeaderFooterRVData* hf = GetHeaderOrFooter(kind, true)) {
      TRect& km = margin(kind);
      hf->Left = km.Left;
      // The width must be known before FormatInRect, because it decides the line breaks and so the
      // height used below.
      hf->Width = PW - km.Left - km.Right;
      hf->Top = std::max<Integer>(toY(HeaderY) - PhysM.Top, 0);
      hf->Height = 1;
      hf->FormatInRect();
      // The text moves only if the header reaches into it. A header at 200 that is 450 high pushes
      // a top margin of 500 down to 650; one that is 200 high changes nothing.
      km.Top = std::max<Integer>(km.Top, hf->Top + hf->DocumentHeight);
    }
  // 8. Footers raise the bottom.
  for (TRVHFType kind : kinds)
    if (TRVHeaderFooterRVData* hf = GetHeaderOrFooter(kind, false)) {
      TRect& km = margin(kind);
      hf->Left = km.Left;
      hf->Width = PW - km.Left - km.Right;
      // The top is provisional, because a footer's place depends on its height, which is known
      // only after formatting.
      hf->Top = 0;
      hf->Height = 1;
      hf->FormatInRect();
      // The distance from the bottom of the printable area up to the footer's top. With a height
      // of 300, FooterY giving 250 and an unprintable strip of 100, it is 450; on a page of 6400
      // the footer starts at 5950.
      const Integer h = hf->DocumentHeight + toY(FooterY) - PhysM.Bottom;
      hf->Top = std::max<Integer>(PH - h, 0);
      km.Bottom = std::max<Integer>(km.Bottom, h);
    }
  // 9-10. Vertical fit and the content heights.
  for (TRVHFType kind : kinds) {
    TRect& km = margin(kind);
    // Done after headers and footers, which may have grown the margins past the page. The bottom
    // one gives way to the top one, so their sum stays within the page height.
    km.Top = std::min<Integer>(km.Top, PH);
    km.Bottom = std::min<Integer>(km.Bottom, PH - km.Top);
  }
  ContentHeightNormal = std::max<Integer>(PH - TmpMNormal.Top - TmpMNormal.Bottom, 0);
  ContentHeightFirstPage = std::max<Integer>(PH - TmpMFirstPage.Top - TmpMFirstPage.Bottom, 0);
  ContentHeightEvenPages = std::max<Integer>(PH - TmpMEvenPages.Top - TmpMEvenPages.Bottom, 0);
  // 11. The view is as large as the text area of normal pages.
  {
    // The state is held for the length of this block, so that resizing the view does not start a
    // formatting of its own in the middle of this one.
    TRVDataStateScope skip(this, rvstSkipFormatting);
    view->SetBounds(view->Left(), view->Top(), std::max<Integer>(PW - TmpMNormal.Left - TmpMNormal.Right, 0),
                    ContentHeightNormal);
    view->SetVScrollVisible(false);
    view->SetHScrollVisible(false);
  }
  // 12.
  if (RVPlaceSidenotes)
    for (TRVHFType kind : kinds)
      for (bool isHeader : {true, false})
        if (TRVHeaderFooterRVData* hf = GetHeaderOrFooter(kind, isHeader)) RVPlaceSidenotes(hf, this, kind);
}

// ---- around the text of a page

void TPrintableRVData::PageRects(Integer PageNo, TRect& PageRect, TRect& PrintAreaRect) {
  const TRect m = GetTmpMForPage(PageNo);
  const Integer width = GetWidth(), height = GetContentHeightForPage(PageNo);
  // The printable area starts at the page's own left edge, mirrored or not, while the page
  // rectangle starts at 0, 0 and adds the margins to the content size.
  PrintAreaRect = Bounds(GetPrintableAreaLeft(PageNo), GetPrintableAreaTop(PageNo), width, height);
  PageRect = TRect(0, 0, width + m.Left + m.Right, height + m.Top + m.Bottom);
}

void TPrintableRVData::DrawHeaderOrFooter(TRVHeaderFooterRVData* HF, TCanvas* Canvas, Integer GlobalPageNo,
                                          bool Printing, bool Preview, bool Correction, bool PostFormat) {
  // The same object is drawn on pages with different left edges, so its position is renewed for
  // each page.
  HF->Left = GetPrintableAreaLeft(GlobalPageNo);
  if (RVDrawSidenotes)
    RVDrawSidenotes(HF, Canvas, 1, GlobalPageNo, Printing, Preview, Correction, rvpitBelowText, true);
  if (PostFormat) HF->PostFormat(GlobalPageNo);
  // The header or footer is a document with a single page, hence page 1, while the printout's page
  // number selects the area and the numbers shown.
  HF->DrawPage(1, GlobalPageNo, Canvas, Printing, Preview, Correction);
  if (RVDrawSidenotes)
    RVDrawSidenotes(HF, Canvas, 1, GlobalPageNo, Printing, Preview, Correction, rvpitAboveText, true);
}

// The clip is set last, so the handler, the headers and footers and the sidenotes below the text
// can draw into the margins. Here InRange concerns the first item of the page.
void TPrintableRVData::PaintBeforePage(TCanvas* Canvas, Integer GlobalPageNo, bool Printing, bool Preview,
                                       bool Correction, bool InRange) {
  auto* print = dynamic_cast<TRVPrint*>(RVPrint());
  TRect pageRect, printArea;
  PageRects(GlobalPageNo, pageRect, printArea);
  // 1.
  if (print && print->FOnPagePrepaint)
    print->FOnPagePrepaint(print, GlobalPageNo, Canvas, Preview || !Printing, pageRect, printArea);
  // 2. The page's header and footer, for a page whose text is printed.
  if (InRange) {
    if (TRVHeaderFooterRVData* header = GetHeaderForPage(GlobalPageNo))
      DrawHeaderOrFooter(header, Canvas, GlobalPageNo, Printing, Preview, Correction, true);
    if (TRVHeaderFooterRVData* footer = GetFooterForPage(GlobalPageNo))
      DrawHeaderOrFooter(footer, Canvas, GlobalPageNo, Printing, Preview, Correction, false);
  }
  // 3.
  TCustomMainPtblRVData::PaintBeforePage(Canvas, GlobalPageNo, Printing, Preview, Correction, InRange);
  // 4. The text is clipped to its area.
  if (print && print->FClipMargins) {
    if (TRVStyle* style = GetRVStyle()) {
      NativeUInt saved = 0;
      style->GraphicInterface()->IntersectClipRectEx(Canvas, printArea.Left, printArea.Top, printArea.Right,
                                                     printArea.Bottom, saved);
      Rgn = saved;
      // A separate flag records that a region is held, as the saved value alone does not tell.
      RgnSaved = true;
    }
  }
}

// May be called more than once: the flag and the field are cleared before the canvas is restored,
// so a second call does nothing.
void TPrintableRVData::RestoreMarginClip(TCanvas* Canvas) {
  if (!RgnSaved) return;
  RgnSaved = false;
  const NativeUInt saved = Rgn;
  Rgn = 0;
  if (TRVStyle* style = GetRVStyle()) style->GraphicInterface()->RestoreClipRgn(Canvas, saved);
}

void TPrintableRVData::PaintAfterPage(TCanvas* Canvas, Integer GlobalPageNo, bool Printing, bool Preview,
                                      bool Correction, bool InRange) {
  auto* print = dynamic_cast<TRVPrint*>(RVPrint());
  // Ends the clip set before the text, so that notes and the closing event can draw outside the
  // text area.
  RestoreMarginClip(Canvas);
  // The page's events close it, even when its notes fail.
  auto postpaint = [&] {
    // Here InRange concerns the last item of the page, so the closing event is left out when
    // printing stops before the page ends.
    if (!InRange || !print || !print->FOnPagePostPaint) return;
    TRect pageRect, printArea;
    PageRects(GlobalPageNo, pageRect, printArea);
    print->FOnPagePostPaint(print, GlobalPageNo, Canvas, Preview || !Printing, pageRect, printArea);
  };
  try {
    TCustomMainPtblRVData::PaintAfterPage(Canvas, GlobalPageNo, Printing, Preview, Correction, InRange);
  } catch (...) {
    // The event fires before the exception goes on; the call further down is then not reached, so
    // it fires once either way.
    postpaint();
    throw;
  }
  postpaint();
}

void TPrintableRVData::DrawPage(Integer PageNo, Integer GlobalPageNo, TCanvas* Canvas, bool Printing, bool Preview,
                                bool Correction) {
  try {
    TCustomMainPtblRVData::DrawPage(PageNo, GlobalPageNo, Canvas, Printing, Preview, Correction);
  } catch (...) {
    // If the items fail, PaintAfterPage is not reached and the canvas would stay clipped for
    // whatever is drawn next.
    RestoreMarginClip(Canvas);
    throw;
  }
}
