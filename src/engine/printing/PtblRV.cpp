// The printable view and the printing component's part that does not depend on the concrete view:
// page counting and the printed page range, the footnote and endnote documents of a printout and
// their places on the pages, the note separator, and the drawing of a page of the printout.
#include "PtblRV.h"

#include <algorithm>

#include "Graphics.h"
#include "RVFuncs.h"
#include "RVGrIn.h"
#include "RVLayoutInfo.h"
#include "RVNote.h"
#include "RVStyle.h"
#include "WinUser.h"

// Lays out and draws the notes of a printout next to its text pages, with the printing component
// and its view each holding a pointer to the other. PrepareFootnotes measures the separator and
// formats a document per footnote; AdjustFootnotePositions and FormatEndnotes use that height, so
// they must run after it. FormatEndnotes continues from the end of the text and writes one page
// record for the last text page and one for each page it adds. PagesCount, PostFormat and DrawPage
// all rely on record 0 standing for the last text page. Most component properties are stored in
// the view or its main document.
RV_IMPLEMENT_CLASS(TRVFootnoteList, TRVList)
RV_IMPLEMENT_CLASS_CREATABLE(TRVEndnotePage, TObject)
RV_IMPLEMENT_CLASS(TRVEndnotePageList, TRVList)
RV_IMPLEMENT_CLASS(TRVEndnoteList, TRVList)
RV_IMPLEMENT_CLASS_CREATABLE(TRVVirtualPrinterProperties, TPersistent)
RV_IMPLEMENT_CLASS(TCustomRVPrint, TComponent)
RV_IMPLEMENT_CLASS(TRVPrint, TCustomRVPrint)
RV_IMPLEMENT_CLASS(TCustomPrintableRV, TCustomVazeVeda)
RV_IMPLEMENT_CLASS(TPrintableRV, TCustomPrintableRV)

// ---------------------------------------------------------------------------------------------
// Note lists

TRVFootnotePtblRVData* TRVFootnoteList::Get(Integer Index) const {
  // The list stores untyped pointers, so the cast goes back through TObject before going down to
  // the note class. A direct cast from void* would be right only if the object and its TObject
  // part had the same address.
  return static_cast<TRVFootnotePtblRVData*>(static_cast<TObject*>(TList::Get(Index)));
}

namespace {

// The footnote lists are ordered by the address of the footnote item.
int CompareByFootnote(void* Item, void* Footnote) {
  // The two arguments differ in kind: a list entry, whose Footnote field is the key, and the bare
  // footnote address looked for. Addresses are compared as integers because C++ does not specify
  // the order of pointers to unrelated objects.
  const auto key =
      reinterpret_cast<uintptr_t>(static_cast<TRVFootnotePtblRVData*>(static_cast<TObject*>(Item))->Footnote);
  const auto wanted = reinterpret_cast<uintptr_t>(Footnote);
  return key < wanted ? -1 : key > wanted ? 1 : 0;
}

}  // namespace

void TRVFootnoteList::SortByFootnotes() {
  // Passes the footnote of the second record, not the record itself, because the comparator
  // expects a bare footnote there. Sorting and lookup thus share one order.
  std::stable_sort(FList.begin(), FList.end(), [](void* a, void* b) {
    return CompareByFootnote(a, static_cast<TRVFootnotePtblRVData*>(static_cast<TObject*>(b))->Footnote) < 0;
  });
}

TRVFootnotePtblRVData* TRVFootnoteList::FindByFootnote(TRVFootnoteItemInfo* Footnote) const {
  // Needs the order made by SortByFootnotes, which PrepareFootnotes calls after adding its last
  // document. A footnote without a document gives null.
  const Integer index = Find(Footnote, CompareByFootnote);
  return index >= 0 ? Get(index) : nullptr;
}

TRVEndnotePtblRVData* TRVEndnoteList::Get(Integer Index) const {
  return static_cast<TRVEndnotePtblRVData*>(static_cast<TObject*>(TList::Get(Index)));
}

void TRVEndnoteList::PostFormat() {
  // G is the global page on which the current note starts, beginning at the last text page. With 3
  // text pages and 3 records PagesCount is 5, so G = 5 - 3 + 1 = 3. If note 0 has two pages it
  // gets 3 and G becomes 4; a note 1 that starts a new page then gets 5.
  Integer G = FOwner->PagesCount() - Pages.Count() + 1;
  for (Integer k = 0; k < Count(); ++k) {
    TRVEndnotePtblRVData* note = Get(k);
    note->PostFormat(note->FromNewPage ? G + 1 : G);
    if (note->FromNewPage) ++G;
    G += note->Pages->Count() - 1;
  }
}

void TRVEndnoteList::DrawPage(Integer GlobalPageNo, Integer GlobalPageCount, Integer GlobalFirstPageNumber,
                              Integer PageNo, TCanvas* Canvas, bool Printing, bool Preview, bool Correction) {
  // A record that does not exist draws nothing.
  if (PageNo < 0 || PageNo >= Pages.Count()) return;
  TRVEndnotePage* record = Pages.Get(PageNo);
  // The index is -1 in the record of a last text page that shows no endnote, so the range check
  // also ends the drawing for that page.
  const Integer k = record->Index;
  if (k < 0 || k >= Count()) return;
  TRVEndnotePtblRVData* note = Get(k);
  TCustomPrintableRV* view = FOwner->rv;
  TCustomMainPtblRVData* main = FOwner->MainData();
  // One separator at most is drawn per page, above the first endnote shown there. A note that
  // continues or opens a new page is placed from the top of the page and gets the full-width line;
  // one that follows the text gets the short line.
  if (view && main && (PageNo == 0 || record->Page > 1 || note->FromNewPage)) {
    const Integer y = main->GetTmpMForPage(GlobalPageNo).Top + main->TmpTMPix +
                      (record->Page > 1 ? note->NextStartAt : note->StartAt);
    view->DrawNoteSeparatorAbove(GlobalPageNo, y, Canvas, record->Page > 1 || note->FromNewPage);
  }
  note->DrawPage(record->Page, GlobalPageNo, Canvas, Printing, Preview, Correction);
  // A note that goes on to another page leaves no room below it, so the notes after it are looked
  // at only when this is its last page.
  if (record->Page != note->Pages->Count()) return;
  // Short endnotes after one that ends on this page follow it.
  for (Integer j = k + 1; j < Count(); ++j) {
    TRVEndnotePtblRVData* next = Get(j);
    // These notes have no record of their own, so they are found by walking forward. The walk
    // stops at a note that opens a new page, and after drawing the first page of a note with
    // several pages, since that one runs on to the next page.
    if (next->FromNewPage) break;
    next->DrawPage(1, GlobalPageNo, Canvas, Printing, Preview, Correction);
    if (next->Pages->Count() > 1) break;
  }
}

// ---------------------------------------------------------------------------------------------
// Virtual printer

void TRVVirtualPrinterProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TRVVirtualPrinterProperties*>(Source);
  if (!src) {
    // A source of another class, or null, is left to the base class, and no field here changes.
    TPersistent::Assign(Source);
    return;
  }
  PageWidth = src->PageWidth;
  PixelsPerInch = src->PixelsPerInch;
  PageHeight = src->PageHeight;
  Active = src->Active;
}

Integer TRVVirtualPrinterProperties::GetActualPixelsPerInchX() const {
  // The first positive value wins: the explicit resolution, then the global override, then that of
  // the screen. Zero or a negative number therefore means "not set".
  if (PixelsPerInch > 0) return PixelsPerInch;
  if (RVScreenPPIOverride > 0) return RVScreenPPIOverride;
  return RVGetScreenPPI(nullptr);
}

Integer TRVVirtualPrinterProperties::GetActualPixelsPerInchY() const { return GetActualPixelsPerInchX(); }

// ---------------------------------------------------------------------------------------------
// The printing component

TCustomRVPrint::TCustomRVPrint(TComponent* AOwner) : TComponent(AOwner) {}

TCustomRVPrint::~TCustomRVPrint() = default;

void TCustomRVPrint::SetView(TCustomPrintableRV* View) {
  // The view gets a pointer back to this component, through which it asks for the page count, the
  // printed range and the displayed page numbers.
  rv = View;
  if (rv) rv->SetRVPrint(this);
}

TCustomVazeVeda* TCustomRVPrint::GetSourceVazeVeda() { return rv; }

TCustomMainPtblRVData* TCustomRVPrint::MainData() { return rv ? rv->MainData() : nullptr; }

bool TCustomRVPrint::IsDestinationReady() {
  TCustomMainPtblRVData* main = MainData();
  return main && main->FIsDestinationReady;
}

// This and the following properties are kept in the main document. Without a view the getters
// return a default and the setters drop the value, so a view must be set before they are assigned.
bool TCustomRVPrint::NoMetafiles() { return MainData() && MainData()->FNoMetafiles; }
void TCustomRVPrint::SetNoMetafiles(bool Value) {
  if (MainData()) MainData()->FNoMetafiles = Value;
}
Integer TCustomRVPrint::MetafilePixelsPerInch() { return MainData() ? MainData()->FMetafilePixelsPerInch : 0; }
void TCustomRVPrint::SetMetafilePixelsPerInch(Integer Value) {
  if (MainData()) MainData()->FMetafilePixelsPerInch = Value;
}
bool TCustomRVPrint::TransparentBackground() { return MainData() && MainData()->Transparent; }
void TCustomRVPrint::SetTransparentBackground(bool Value) {
  if (MainData()) MainData()->Transparent = Value;
}
TRVColorMode TCustomRVPrint::ColorMode() { return MainData() ? MainData()->ColorMode : rvcmPrinterColor; }
void TCustomRVPrint::SetColorMode(TRVColorMode Value) {
  if (MainData()) MainData()->ColorMode = Value;
}

Integer TCustomRVPrint::PagesCount() {
  TCustomMainPtblRVData* main = MainData();
  Integer count = main && main->Pages ? main->Pages->Count() : 0;
  // The first endnote record belongs to the last text page, which is already counted. With 3 text
  // pages and 2 records the result is 3 + 2 - 1 = 4.
  if (rv && rv->FEndnotes && rv->FEndnotes->Pages.Count() > 0) count += rv->FEndnotes->Pages.Count() - 1;
  return count;
}

Integer TCustomRVPrint::GetPageNo(TCustomRVData* RVData, Integer ItemNo, Integer OffsetInItem) {
  TCustomMainPtblRVData* main = MainData();
  TCustomVazeVeda* source = GetSourceVazeVeda();
  // Returns -1 both when there is no source or main document and when the position is not found on
  // a page. FirstPageNo and LastPageNo each turn that into a usable page number.
  if (!main || !source || !source->RVData) return -1;
  Integer pageNo = -1, localPageNo = 0, localCount = 0;
  TCustomPrintableRVData* ptData = nullptr;
  if (!main->GetPageNo(RVData, ItemNo, OffsetInItem, source->RVData, pageNo, localPageNo, localCount, ptData))
    return -1;
  return pageNo;
}

Integer TCustomRVPrint::FirstPageNo() {
  // Item numbers start at 0, so a minimum of 0 or less sets no lower limit. A minimum past the
  // last item gives the page after the last one, which makes the printed range empty.
  if (FMinPrintedItemNo < 1) return 1;
  TCustomVazeVeda* source = GetSourceVazeVeda();
  TCustomRVData* data = source ? source->RVData : nullptr;
  if (data && FMinPrintedItemNo < data->ItemCount())
    return std::max<Integer>(GetPageNo(data, FMinPrintedItemNo, data->GetOffsBeforeItem(FMinPrintedItemNo)), 1);
  return std::max<Integer>(PagesCount() + 1, 1);
}

Integer TCustomRVPrint::LastPageNo() {
  TCustomVazeVeda* source = GetSourceVazeVeda();
  TCustomRVData* data = source ? source->RVData : nullptr;
  // The range ends at an item's page only if that item comes before the last one. A negative
  // maximum, the last item or a position without a page gives the full count, which includes the
  // pages added for endnotes.
  if (data && FMaxPrintedItemNo >= 0 && FMaxPrintedItemNo < data->ItemCount() - 1) {
    const Integer page = GetPageNo(data, FMaxPrintedItemNo, data->GetOffsAfterItem(FMaxPrintedItemNo));
    if (page > 0) return page;
  }
  return PagesCount();
}

namespace {

// The canvas measures in text style 0, as the notes' separator is sized by it.
void ApplyNoteStyle(TCustomRVPrint* Print, TCustomMainPtblRVData* Main) {
  TRVStyle* style = Main->GetRVStyle();
  // Without a style, a printer canvas or a text style the canvas keeps the font it has.
  if (!style || !Main->PrinterCanvas || style->TextStyles()->Count() == 0) return;
  style->ApplyStyle(Main->PrinterCanvas, 0, rvbdUnspecified, false, true, nullptr, true, false, false, &Main->PrnSad,
                    Print->GetOriginalDocumentPixelsPerInch());
}

}  // namespace

void TCustomRVPrint::PrepareFootnotes() {
  TCustomMainPtblRVData* main = MainData();
  TCustomVazeVeda* source = GetSourceVazeVeda();
  if (!main || !rv || !main->PrinterCanvas) return;
  TRVStyle* style = main->GetRVStyle();
  // 1. The separator's metrics.
  ApplyNoteStyle(this, main);
  // The height of a hyphen in the note style is the space kept between the text and the notes. It
  // is stored in the view, where placement and drawing both read it, so they agree.
  rv->FNoteSeparatorHeight = style ? style->GraphicInterface()->TextHeight(main->PrinterCanvas, u"-", false, false) : 0;
  // The line is one screen pixel thick, converted to the device's resolution so that it does not
  // get thinner on a printer with a higher one.
  rv->FNoteLineWidth = RVScreenToDeviceY(1, main->PrnSad);
  // 2. A document for every footnote of the source, hidden ones too.
  rv->FFootnotes = std::make_unique<TRVFootnoteList>(this);
  TCustomRVData* data = source ? source->RVData : nullptr;
  // The width is that of the page between the normal margins, so the margins must be computed
  // before this method runs.
  const Integer width = main->GetPageWidth() - main->TmpMNormal.Left - main->TmpMNormal.Right;
  for (auto* note = RVGetFirstFootnoteInRVData(data, true); note;
       note = static_cast<TRVFootnoteItemInfo*>(
           RVGetNextNoteOfClass(data, note, TRVFootnoteItemInfo::StaticClass(), true))) {
    auto doc = std::make_unique<TRVFootnotePtblRVData>(rv, note->Document(), main);
    doc->Footnote = note;
    // The note paints no background of its own, so what the page has drawn beneath it stays
    // visible.
    doc->ParentDrawsBack = true;
    doc->Transparent = true;
    doc->FColor = clNone;
    doc->Left = main->TmpMNormal.Left;
    doc->Width = width;
    // Top and height are provisional: the vertical place depends on which notes share a page and
    // is set in CalcFootnotesCoords.
    doc->Top = 0;
    doc->Height = 1;
    doc->FormatInRect();
    rv->FFootnotes->Add(doc.release());
  }
  // Documents were added in the order of the source, so GetFootnoteRVData can look them up only
  // after this sort.
  rv->FFootnotes->SortByFootnotes();
}

void TCustomRVPrint::AdjustFootnotePositions() {
  TCustomMainPtblRVData* main = MainData();
  if (!main || !rv) return;
  for (Integer p = 1; p <= main->Pages->Count(); ++p) {
    TRVPageInfo* page = main->Pages->GetItem(p - 1);
    Integer top = 0;
    if (!main->GetFootnotesTop(p, top)) continue;
    // T is the highest place the notes may take: the end of the text plus the separator. If the
    // text ends at 700 and the separator is 20, T is 720; notes at 700 move down by 20, while
    // notes at 750 give -30 and stay.
    const Integer T = main->GetTmpMForPage(p).Top + main->TmpTMPix + page->DocumentHeight + rv->FNoteSeparatorHeight;
    const Integer shift = T - top;
    if (shift <= 0) continue;
    // Whatever of a note the page prints (a part of a note that goes on, an own note) moves.
    for (TRVFootnoteRefList* notes : {page->ContinuedFootnotes.get(), page->FootnoteRVDataList.get()})
      for (Integer k = 0; notes && k < notes->Count(); ++k) notes->Get(k)->MoveOnPage(p, shift);
  }
}

Integer TCustomRVPrint::FormatEndnotes() {
  TCustomMainPtblRVData* main = MainData();
  // Expects formatted text pages, the separator height from PrepareFootnotes, and EndAt holding
  // the end of the text on the last page. On return EndAt is the end of the last endnote, and the
  // result is the number of pages added.
  if (!main || !rv || main->Pages->Count() == 0) return 0;
  // 1. The room on the last page of text.
  const Integer P = main->Pages->Count();
  const Integer PH = main->GetPageHeight(), sep = rv->FNoteSeparatorHeight;
  auto fullHeight = [&](Integer PageNo) {
    const TRect m = main->GetTmpMForPage(PageNo);
    return PH - (main->TmpTMPix + main->TmpBMPix + m.Top + m.Bottom);
  };
  Integer notesTop = 0;
  const bool footnotes = main->GetFootnotesTop(P, notesTop);
  // Y is counted from below the top margin, so the limit is too. If the page has footnotes, the
  // endnotes must end one separator height above them; otherwise the whole text height is
  // available.
  Integer MaxH = footnotes ? notesTop - sep - main->GetTmpMForPage(P).Top - (main->TmpTMPix + main->TmpBMPix)
                           : fullHeight(P);
  // 2. The endnotes of the source.
  TCustomVazeVeda* source = GetSourceVazeVeda();
  TCustomRVData* data = source ? source->RVData : nullptr;
  const bool allowHidden = main->GetOptions().Contains(rvoShowHiddenText);
  TRVEndnoteItemInfo* note = IgnoresEndnotes() ? nullptr : RVGetFirstEndnoteInRVData(data, allowHidden);
  if (!note) {
    // Footnotes take the bottom of the page, so even without endnotes the page counts as filled to
    // its full height.
    if (footnotes) EndAt = fullHeight(P);
    return 0;
  }
  // 3.
  ApplyNoteStyle(this, main);
  // The first endnote starts one separator height below the text, which leaves room for the line.
  // Later notes start right where the one before ends.
  Integer Y = EndAt + sep;
  rv->FEndnotes = std::make_unique<TRVEndnoteList>(this);
  TRVEndnotePageList& pages = rv->FEndnotes->Pages;
  // The record waits until it is known whether note 0 fits on the last text page. Later it is
  // non-null only for a note that opens a page, so a note that follows another on the same page
  // adds no record.
  auto pending = std::make_unique<TRVEndnotePage>(0, 1);
  Integer pageCount = P;
  // 4. Each endnote after the text or the endnote before it.
  for (; note; note = static_cast<TRVEndnoteItemInfo*>(
                   RVGetNextNoteOfClass(data, note, TRVEndnoteItemInfo::StaticClass(), allowHidden))) {
    const Integer index = rv->FEndnotes->Count();
    auto E = std::make_unique<TRVEndnotePtblRVData>(rv);
    // The endnote's document is printed through a separate object that uses the items of the
    // source, and formatting it needs the printer canvas set up above.
    E->ShareItemsFrom(note->Document());
    E->Endnote = note;
    E->Format_(false, true, false, 0, main->PrinterCanvas, false, true, false, false, false);
    // What is left on the current page. If the start of the note does not fit in it, the note
    // moves to a new page, where the limit is recomputed because margins can differ from page to
    // page.
    Integer room = MaxH - Y;
    if (!E->CanPlaceFirstPageHere(room, false, main->PrnSad, false, false)) {
      ++pageCount;
      MaxH = fullHeight(pageCount);
      Y = sep;
      E->FromNewPage = true;
      // Only for the first note does the text page need a placeholder, to keep record 0 bound to
      // it. If 3 text pages leave no room for note 0, the records are (-1, -1) and (0, 1), and the
      // method returns 1.
      if (index == 0) {
        // The last page of text shows no endnote.
        pending->Index = pending->Page = -1;
        pages.Add(pending.release());
      }
      pending = std::make_unique<TRVEndnotePage>(index, 1);
    }
    if (pending) pages.Add(pending.release());
    E->StartAt = Y;
    E->NextStartAt = sep;
    Integer i = 0, startAt = 0, startY = 0, y = 0, call = 0;
    bool splitting = false;
    while (i < E->DrawItems.Count()) {
      // Each pass formats one page of the note. The first uses the page and record chosen above;
      // each later pass opens a new page with its own record, whose page number within the note
      // starts at 1.
      if (call > 0) {
        ++pageCount;
        MaxH = fullHeight(pageCount);
        pages.Add(new TRVEndnotePage(index, call + 1));
      }
      TRVFootnoteRefList* list = nullptr;
      const Integer before = i, pagesBefore = E->Pages->Count();
      E->FormatNextPage(i, startAt, startY, y, splitting, MaxH, list, false);
      // The list of footnote references that formatting may hand back is not used for endnotes,
      // and deleting null is harmless.
      delete list;
      ++call;
      // A pass that neither moves to another item nor adds a page would repeat forever, so the
      // note is left as it stands.
      if (i == before && E->Pages->Count() == pagesBefore) break;
    }
    Y = E->EndAt;
    rv->FEndnotes->Add(E.release());
  }
  // 5.
  EndAt = Y;
  // Record 0 is the last text page, so only the others are added pages. With two pages for note 0
  // and a new page for note 1 the records are (0, 1), (0, 2) and (1, 1), and the result is 2.
  return pages.Count() - 1;
}

// ---- TRVPrint

TRVPrint::TRVPrint(TComponent* AOwner)
    : TCustomRVPrint(AOwner), FVirtualPrinter(std::make_unique<TRVVirtualPrinterProperties>()) {
  FPrintMePixelsPerInch = RVGetScreenPPI(nullptr);
  SetView(CreatePrintableView());
  // Must follow SetView, because the color mode is stored in the view's main document and would be
  // lost without one.
  SetColorMode(rvcmPrinterColor);
}

TRVPrint::~TRVPrint() = default;

TCustomPrintableRV* TRVPrint::CreatePrintableView() { return new TPrintableRV(this); }

namespace {
// Gives null when the view is of another class or absent. The properties below then return fixed
// defaults and ignore assignments, and Margins returns null, so its callers must check.
TPrintableRV* PrintableRVOfPrint(TCustomRVPrint* Print) { return dynamic_cast<TPrintableRV*>(Print->rv); }
}  // namespace

TRVUnitsRect* TRVPrint::Margins() {
  TPrintableRV* view = PrintableRVOfPrint(this);
  return view ? view->FMargins.get() : nullptr;
}
TRVUnits TRVPrint::Units() {
  TPrintableRV* view = PrintableRVOfPrint(this);
  return view ? view->FUnits : rvuMillimeters;
}
void TRVPrint::SetUnits(TRVUnits Value) {
  if (TPrintableRV* view = PrintableRVOfPrint(this)) view->FUnits = Value;
}
TRVLength TRVPrint::HeaderY() {
  TPrintableRV* view = PrintableRVOfPrint(this);
  return view && view->PrintableData() ? view->PrintableData()->HeaderY : 10;
}
void TRVPrint::SetHeaderY(TRVLength Value) {
  if (TPrintableRV* view = PrintableRVOfPrint(this); view && view->PrintableData())
    view->PrintableData()->HeaderY = Value;
}
TRVLength TRVPrint::FooterY() {
  TPrintableRV* view = PrintableRVOfPrint(this);
  return view && view->PrintableData() ? view->PrintableData()->FooterY : 10;
}
void TRVPrint::SetFooterY(TRVLength Value) {
  if (TPrintableRV* view = PrintableRVOfPrint(this); view && view->PrintableData())
    view->PrintableData()->FooterY = Value;
}
bool TRVPrint::MirrorMargins() {
  TPrintableRV* view = PrintableRVOfPrint(this);
  return view && view->FMirrorMargins;
}
void TRVPrint::SetMirrorMargins(bool Value) {
  if (TPrintableRV* view = PrintableRVOfPrint(this)) view->FMirrorMargins = Value;
}
bool TRVPrint::FacingPages() {
  TPrintableRV* view = PrintableRVOfPrint(this);
  return view && view->FFacingPages;
}
void TRVPrint::SetFacingPages(bool Value) {
  if (TPrintableRV* view = PrintableRVOfPrint(this)) view->FFacingPages = Value;
}
bool TRVPrint::TitlePage() {
  TPrintableRV* view = PrintableRVOfPrint(this);
  return view && view->FTitlePage;
}
void TRVPrint::SetTitlePage(bool Value) {
  if (TPrintableRV* view = PrintableRVOfPrint(this)) view->FTitlePage = Value;
}

// ---------------------------------------------------------------------------------------------
// The printable view

TCustomPrintableRV::TCustomPrintableRV(TComponent* AOwner) : TCustomVazeVeda(AOwner) { Init(); }

TCustomPrintableRV::TCustomPrintableRV(TComponent* AOwner, TClass ADataClass) : TCustomVazeVeda(AOwner, ADataClass) {
  Init();
}

void TCustomPrintableRV::Init() {
  SetVisible(false);
  // The flags must be set before the view is used, and both constructors come through here so that
  // no view lacks them.
  Flags.Exclude(rvflUseJumps);
  Flags.Exclude(rvflCanUseCustomPPI);
  Flags.Exclude(rvflCanProcessGetText);
  Flags.Include(rvflShareContents);
  Flags.Include(rvflAllowCustomDrawItems);
  Flags.Include(rvflPrinting);
  FTopMargin = FBottomMargin = 0;
  SetBorderStyle(bsNone);
  // The printable documents find the view through their main document.
  if (auto* data = dynamic_cast<TCustomPrintableRVData*>(RVData)) data->FPrintableView = this;
}

// The note documents were built with pointers to this view and its main document, so they are
// released here, before the base class destructor runs.
TCustomPrintableRV::~TCustomPrintableRV() { FreeNotesLists(); }

TCustomMainPtblRVData* TCustomPrintableRV::MainData() const { return dynamic_cast<TCustomMainPtblRVData*>(RVData); }

void TCustomPrintableRV::CreateParams(TCreateParams& Params) {
  TCustomVazeVeda::CreateParams(Params);
  // A pop-up window: the hidden view needs no parent.
  Params.Style = (Params.Style & ~WS_CHILD) | WS_POPUP;
}

void TCustomPrintableRV::ApplyLayoutInfo(TRVLayoutInfo* Layout) {
  TCustomVazeVeda::ApplyLayoutInfo(Layout);
  TCustomMainPtblRVData* main = MainData();
  // The marker of the first paragraph matters only if the layout begins in the middle of it.
  // Otherwise both values are reset to -1, so that nothing remains from a layout applied earlier.
  if (Layout->FirstParaAborted != 0) {
    RVData->State.Include(rvstFirstParaAborted);
    if (main) {
      main->FirstMarkerListNo = Layout->FirstMarkerListNo;
      main->FirstMarkerLevel = Layout->FirstMarkerLevel;
    }
  } else {
    RVData->State.Exclude(rvstFirstParaAborted);
    if (main) main->FirstMarkerListNo = main->FirstMarkerLevel = -1;
  }
  if (Layout->LastParaAborted != 0)
    RVData->State.Include(rvstLastParaAborted);
  else
    RVData->State.Exclude(rvstLastParaAborted);
}

void TCustomPrintableRV::FreeNotesLists() {
  FEndnotes.reset();
  FFootnotes.reset();
}

void TCustomPrintableRV::InitFormatPages() {
  // Creating the window and hiding the scroll bars must not start a formatting of their own. The
  // flag is cleared on failure too, or later formatting would stay switched off.
  RVData->State.Include(rvstSkipFormatting);
  try {
    HandleNeeded();
    SetVScrollVisible(false);
    SetHScrollVisible(false);
  } catch (...) {
    RVData->State.Exclude(rvstSkipFormatting);
    throw;
  }
  RVData->State.Exclude(rvstSkipFormatting);
  // Notes from an earlier formatting hold places on pages that are about to be rebuilt, so they go
  // before the main document starts again.
  FreeNotesLists();
  if (TCustomMainPtblRVData* main = MainData()) main->InitFormatPages();
}

Integer TCustomPrintableRV::FormatPages() {
  TCustomMainPtblRVData* main = MainData();
  return main ? main->FormatPages() : 0;
}

void TCustomPrintableRV::FinalizeFormatPages() {
  if (TCustomMainPtblRVData* main = MainData()) main->FinalizeFormatPages();
}

TRVFootnotePtblRVData* TCustomPrintableRV::GetFootnoteRVData(TRVFootnoteItemInfo* Footnote) {
  return FFootnotes ? FFootnotes->FindByFootnote(Footnote) : nullptr;
}

bool TCustomPrintableRV::MetafileCompatibility() { return FRVPrint && FRVPrint->FMetafileCompatibility; }

Integer TCustomPrintableRV::GetDispPageNo(Integer PageNo) {
  // Without a printing component the number is shown as it is, and PagesCount reports a single
  // page.
  return FRVPrint ? FRVPrint->GetDispPageNo(PageNo) : PageNo;
}

Integer TCustomPrintableRV::PagesCount() { return FRVPrint ? FRVPrint->PagesCount() : 1; }

void TCustomPrintableRV::CalcFootnotesCoords(TRVFootnoteRefList* References, Integer PageNo) {
  TCustomMainPtblRVData* main = MainData();
  if (!References || !main) return;
  // Sorting comes first because both the stacking and the numbers on the page follow the order of
  // the list.
  References->Sort();
  const Integer left = main->GetPrintableAreaLeft(PageNo) + RVScreenToDeviceX(LeftMargin(), main->PrnSad);
  Integer Y = main->GetPageHeight() - main->GetTmpMForPage(PageNo).Bottom;
  // Notes are stacked upward from the bottom margin, last one first. With a page height of 1000, a
  // bottom margin of 100 and notes 40 and 30 high, the second gets top 870 and number 2, the first
  // top 830 and number 1.
  for (Integer k = References->Count() - 1; k >= 0; --k) {
    TRVFootnotePtblRVData* note = References->Get(k);
    Y -= note->DocumentHeight;
    note->Top = Y;
    note->Left = left;
    note->IndexOnPage = k + 1;
  }
}

void TCustomPrintableRV::DrawNoteSeparatorAbove(Integer PageNo, Integer Y, TCanvas* ACanvas, bool FullSize) {
  TCustomMainPtblRVData* main = MainData();
  if (!main || !ACanvas) return;
  const TRVScreenAndDevice& sad = main->PrnSad;
  Integer X = main->GetPrintableAreaLeft(PageNo) + RVScreenToDeviceX(LeftMargin(), sad);
  Integer W = Width() - RVScreenToDeviceX(LeftMargin() + RightMargin(), sad);
  const Integer H = FNoteSeparatorHeight;
  ACanvas->Pen()->SetWidth(FNoteLineWidth);
  ACanvas->Pen()->SetStyle(psInsideFrame);
  ACanvas->Pen()->SetColor(static_cast<TColor>(0x808080));
  if (!FullSize) {
    const Integer W3 = W / 3;
    // The short line is a third of the width and starts at the reading side. With a width of 900
    // it is 300 wide, and right-to-left text shifts it by 600.
    if (BiDiMode() == rvbdRightToLeft) X += W - W3;
    W = W3;
  }
  // Y is the top of the note, and the line runs through the middle of the separator space above
  // it, slightly inset at both ends.
  ACanvas->MoveTo(X + H / 2, Y - H / 2);
  ACanvas->LineTo(X + W - H, Y - H / 2);
}

void TCustomPrintableRV::DrawPage(Integer PageNo, TCanvas* ACanvas, bool Printing, bool Preview, bool Correction) {
  TCustomMainPtblRVData* main = MainData();
  if (!main || !FRVPrint) return;
  // 1. Only pages of the printed range.
  if (PageNo < FRVPrint->FirstPageNo() || PageNo > FRVPrint->LastPageNo()) return;
  // 2. A canvas of the device for measuring while the page is drawn.
  TCanvas* made = nullptr;
  // A canvas that is already there belongs to someone else and is left alone; only one made here
  // is given back.
  if (dynamic_cast<TPrintableRVData*>(main) && !main->PrinterCanvas) {
    made = main->InitPrinterCanvas();
    main->PrinterCanvas = made;
  }
  auto giveBack = [&] {
    if (!made) return;
    // The pointer is cleared before the canvas is released, so the main document never refers to a
    // released one. Both the normal and the failing way out come through here.
    main->PrinterCanvas = nullptr;
    main->DonePrinterCanvas(made);
    made = nullptr;
  };
  try {
    // 3. The text, with what the main document draws around it.
    main->DrawPage(PageNo, PageNo, ACanvas, Printing, Preview, Correction);
    // 4. The endnotes, when the printed range reaches the end of the document.
    const Integer textPages = main->Pages->Count(), last = main->ItemCount() - 1;
    // Endnotes stand after the last item, so a range that stops earlier leaves them out. A
    // negative maximum means no upper limit.
    const bool toTheEnd =
        FRVPrint->FMinPrintedItemNo <= last && (FRVPrint->FMaxPrintedItemNo < 0 || FRVPrint->FMaxPrintedItemNo >= last);
    if (FEndnotes && PageNo >= textPages && toTheEnd)
      FEndnotes->DrawPage(PageNo, FRVPrint->PagesCount(), FRVPrint->FPageNoFromNumber, PageNo - textPages, ACanvas,
                          Printing, Preview, Correction);
  } catch (...) {
    giveBack();
    throw;
  }
  giveBack();
}

// ---- TPrintableRV

TPrintableRV::TPrintableRV(TComponent* AOwner)
    : TCustomPrintableRV(AOwner, TPrintableRVData::StaticClass()), FMargins(std::make_unique<TRVUnitsRect>(this)) {
  FMargins->SetAll(20);
}

TPrintableRV::~TPrintableRV() = default;

// The constructor passes the same class explicitly, because in C++ a virtual call made during the
// base constructor does not reach this override.
TClass TPrintableRV::GetDataClass() { return TPrintableRVData::StaticClass(); }

TPrintableRVData* TPrintableRV::PrintableData() const { return dynamic_cast<TPrintableRVData*>(RVData); }

// Null when the view is not attached to a component or is attached to one of another class.
TRVPrint* TPrintableRV::PrintComponent() const { return dynamic_cast<TRVPrint*>(FRVPrint); }
