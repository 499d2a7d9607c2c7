// The printing component's operations: taking a source viewer and page settings, paginating in
// the order the notes and boxes need, printing, previews at any scale, page lookups and saving,
// and the millimetre properties of older stored forms.
#include <algorithm>
#include <memory>

#include "ComponentStream.h"
#include "Controls.h"
#include "Graphics.h"
#include "PtblRV.h"
#include "RVDataRootProps.h"
#include "RVDocParams.h"
#include "RVFuncs.h"
#include "RVGrIn.h"
#include "RVLayoutInfo.h"
#include "RVStyle.h"
#include "WinGdi.h"

namespace {

// The cast gives nullptr both when there is no view and when the view is of another class, so
// callers need one test for either case.
TPrintableRV* PrintableView(TCustomRVPrint* Print) { return dynamic_cast<TPrintableRV*>(Print->rv); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TCustomRVPrint

void TCustomRVPrint::Loaded() {
  TComponent::Loaded();
  UpdatePaletteInfo();
}

void TCustomRVPrint::UpdatePaletteInfo() {
  if (rv) rv->UpdatePaletteInfo();
}

// Leaves the component as if nothing had been formatted. TRVPrint::Clear wraps this with the parts
// that depend on the source viewer, so the base method must work without one.
void TCustomRVPrint::Clear() {
  if (TCustomMainPtblRVData* main = MainData()) {
    main->Clear();
    // Page records hold documents that show the source's notes: they go with the items.
    main->Pages->Clear();
  }
  if (rv) rv->FreeNotesLists();
  // FormatPages sets this again once a whole pagination has gone through.
  Ready = false;
}

void TCustomRVPrint::GetFirstItemOnPage(Integer PageNo, Integer& ItemNo, Integer& OffsetInItem) {
  // The extra value is required by the longer form and is dropped here.
  Integer extra = -1;
  GetFirstItemOnPageEx(PageNo, ItemNo, OffsetInItem, extra);
}

void TCustomRVPrint::GetFirstItemOnPageEx(Integer PageNo, Integer& ItemNo, Integer& OffsetInItem,
                                          Integer& ExtraData) {
  // All three results are set before any check, so a caller who asks for page 0 or a page past the
  // end reads -1 and not its own old values.
  ItemNo = OffsetInItem = ExtraData = -1;
  TCustomMainPtblRVData* main = MainData();
  // The bound comes from the main document, not from this component's PagesCount(), which counts
  // the endnote pages as well.
  if (!main || PageNo < 1 || PageNo > main->PagesCount()) return;
  main->GetFirstItemOnPageEx(PageNo, ItemNo, OffsetInItem, ExtraData);
}

bool TCustomRVPrint::IsComplexSoftPageBreak(Integer PageNo) {
  TCustomMainPtblRVData* main = MainData();
  // The range test stands before the call, so the document is asked about existing pages only;
  // without a view the answer is false.
  return main && PageNo >= 1 && PageNo <= main->PagesCount() && main->IsComplexSoftPageBreak(PageNo);
}

void TCustomRVPrint::AssignComplexSoftPageBreakToItem(Integer PageNo, TCustomRVFormattedData* RVData) {
  TCustomMainPtblRVData* main = MainData();
  if (main && PageNo >= 1 && PageNo <= main->PagesCount()) main->AssignComplexSoftPageBreakToItem(PageNo, RVData);
}

bool TCustomRVPrint::SavePageAsRVF(TStream& Stream, Integer PageNo) {
  TCustomMainPtblRVData* main = MainData();
  // False is returned before the stream is touched, so a failed page number leaves no partial
  // output.
  if (!main || !rv || PageNo < 1 || PageNo > main->PagesCount()) return false;
  // The layout object belongs to this method and lives until the save returns; the document only
  // borrows it, as it does the view's background.
  std::unique_ptr<TRVLayoutInfo> layout(rv->CreateLayoutInfo());
  return main->SavePageAsRVF(Stream, PageNo, rv->Color(), rv->Background.get(), layout.get());
}

bool TCustomRVPrint::SaveFromPageAsRVF(TStream& Stream, Integer FirstPageNo) {
  TCustomMainPtblRVData* main = MainData();
  if (!main || !rv || FirstPageNo < 1 || FirstPageNo > main->PagesCount()) return false;
  std::unique_ptr<TRVLayoutInfo> layout(rv->CreateLayoutInfo());
  return main->SaveFromPageAsRVF(Stream, FirstPageNo, rv->Color(), rv->Background.get(), layout.get());
}

void TCustomRVPrint::GetMinimalMargins(TRect& MarginsRect, bool ScreenResolution) {
  TCustomMainPtblRVData* main = MainData();
  MarginsRect = main ? main->PhysM : TRect(0, 0, 0, 0);
  // PhysM is in device pixels already, so the conversion below runs only for screen pixels.
  // Without a document the result is four zeros.
  if (!main || !ScreenResolution) return;
  MarginsRect.Left = RVDeviceToScreenX(MarginsRect.Left, main->PrnSad);
  MarginsRect.Right = RVDeviceToScreenX(MarginsRect.Right, main->PrnSad);
  MarginsRect.Top = RVDeviceToScreenY(MarginsRect.Top, main->PrnSad);
  MarginsRect.Bottom = RVDeviceToScreenY(MarginsRect.Bottom, main->PrnSad);
}

TSize TCustomRVPrint::PageSizeInDevicePixels() {
  TCustomMainPtblRVData* main = MainData();
  if (!main || !rv) return TSize{0, 0};
  const TRect& m = main->TmpMNormal;
  // The client area of the view is the text area, so the margins are added on both sides: a client
  // width of 4000 with margins of 400 and 400 makes a page 4800 wide. The normal margins are used
  // whatever the page, which gives all previews one size.
  return TSize{rv->ClientWidth() + m.Left + m.Right, rv->ClientHeight() + m.Top + m.Bottom};
}

Integer TCustomRVPrint::GetPreview100PercentWidth(Integer APixelsPerInch) {
  TCustomMainPtblRVData* main = MainData();
  // MulDiv can't divide by zero, and the device resolution may not be known yet; 0 then tells the
  // caller that there is no size.
  if (!main || main->PrnSad.ppixDevice <= 0) return 0;
  // Device pixels become pixels of the asked resolution: 4800 pixels at 600 per inch are 8 inches,
  // so 96 per inch gives 4800 * 96 / 600 = 768. MulDiv rounds and keeps the product from
  // overflowing.
  return MulDiv(PageSizeInDevicePixels().cx, APixelsPerInch, main->PrnSad.ppixDevice);
}

Integer TCustomRVPrint::GetPreview100PercentHeight(Integer APixelsPerInch) {
  TCustomMainPtblRVData* main = MainData();
  if (!main || main->PrnSad.ppiyDevice <= 0) return 0;
  return MulDiv(PageSizeInDevicePixels().cy, APixelsPerInch, main->PrnSad.ppiyDevice);
}

Integer TCustomRVPrint::GetPreview100PercentWidth(TControl* AControlForDPI) {
  return GetPreview100PercentWidth(RVGetScreenPPI(AControlForDPI));
}

Integer TCustomRVPrint::GetPreview100PercentHeight(TControl* AControlForDPI) {
  return GetPreview100PercentHeight(RVGetScreenPPI(AControlForDPI));
}

Integer TCustomRVPrint::Preview100PercentWidth() {
  TCustomMainPtblRVData* main = MainData();
  // Uses the screen resolution recorded with the printer's metrics, not that of a particular
  // control.
  return main ? GetPreview100PercentWidth(main->PrnSad.ppixScreen) : 0;
}

Integer TCustomRVPrint::Preview100PercentHeight() {
  TCustomMainPtblRVData* main = MainData();
  return main ? GetPreview100PercentHeight(main->PrnSad.ppiyScreen) : 0;
}

void TCustomRVPrint::DrawPreview(Integer pgNo, TCanvas* Canvas, const TRect& PageRect) {
  TCustomMainPtblRVData* main = MainData();
  TRVStyle* style = rv ? rv->Style() : nullptr;
  // A style can only come from a view, so this test also covers rv for the drawing below.
  if (!main || !style || !Canvas) return;
  TRVGraphicInterface* gi = style->GraphicInterface();
  // 1.
  const Integer oldMode = gi->GetMapMode(Canvas);
  // The fill must come before the mapping changes, while PageRect is still in plain pixels. A
  // canvas that arrives with another mapping mode is not filled, and its caller provides the
  // page's ground.
  if (oldMode == MM_TEXT) {
    Canvas->Brush()->SetColor(clWhite);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Pen()->SetColor(clWhite);
    Canvas->FillRect(PageRect);
  }
  // 2. The page's device pixels onto PageRect.
  gi->SetMapMode(Canvas, MM_ANISOTROPIC);
  const TSize page = PageSizeInDevicePixels();
  TSize oldWindowExt{0, 0}, oldViewportExt{0, 0};
  TPoint oldViewportOrg(0, 0);
  // Extents take effect only in a scalable mode, hence the mode is set first. A page of 4800 by
  // 6000 shown in a rectangle of 480 by 600 draws each device pixel at a tenth of its size. The
  // two axes scale separately, so a rectangle of other proportions stretches the page.
  gi->SetWindowExtEx(Canvas, page.cx, page.cy, &oldWindowExt);
  gi->SetViewportExtEx(Canvas, PageRect.Width(), PageRect.Height(), &oldViewportExt);
  // Moves the page's point (0, 0) to the corner of PageRect, so the view can draw as if the page
  // were alone on the canvas.
  gi->SetViewportOrgEx(Canvas, PageRect.Left, PageRect.Top, &oldViewportOrg);
  // 3.
  const Integer oldPPI = Canvas->Font()->GetPixelsPerInch();
  // Fonts are sized for the device's resolution and the mapping then shrinks them with the rest;
  // at screen resolution the text would be too small for its laid out places.
  Canvas->Font()->SetPixelsPerInch(main->PrnSad.ppiyDevice);
  // 5. Everything back, however drawing ends.
  auto restore = [&] {
    Canvas->Font()->SetPixelsPerInch(oldPPI);
    gi->SetViewportOrgEx(Canvas, oldViewportOrg.X, oldViewportOrg.Y, nullptr);
    gi->SetViewportExtEx(Canvas, oldViewportExt.cx, oldViewportExt.cy, nullptr);
    gi->SetWindowExtEx(Canvas, oldWindowExt.cx, oldWindowExt.cy, nullptr);
    // The mode goes back last, because setting extents has no effect once a fixed mode such as
    // MM_TEXT is selected.
    gi->SetMapMode(Canvas, oldMode);
  };
  // The page number is checked against the total with endnote pages. The view is told that it is
  // both printing and previewing, unlike in TRVPrint::DrawPage, where one excludes the other.
  try {
    // 4.
    if (pgNo > 0 && pgNo <= PagesCount()) rv->DrawPage(pgNo, Canvas, true, true, FPreviewCorrection);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TCustomRVPrint::DrawMarginsRect(TCanvas* Canvas, const TRect& PageRect, Integer PageNo) {
  TCustomMainPtblRVData* main = MainData();
  if (!main || !rv || !Canvas) return;
  // Margins and height are those of this very page, so the rectangle follows pages whose text area
  // differs from the normal one.
  const TRect m = main->GetTmpMForPage(PageNo);
  const Integer W = rv->ClientWidth(), H = main->GetContentHeightForPage(PageNo);
  const Integer fullW = W + m.Left + m.Right, fullH = H + m.Top + m.Bottom;
  // Both sums are divisors in the scaling below.
  if (fullW <= 0 || fullH <= 0) return;
  const Integer left = main->GetPrintableAreaLeft(PageNo);
  // Scales a device position into PageRect: with a page 4800 wide and a rectangle 480 wide
  // starting at 20, position 400 lands at 20 + 40 = 60.
  auto x = [&](Integer v) { return PageRect.Left + MulDiv(v, PageRect.Width(), fullW); };
  auto y = [&](Integer v) { return PageRect.Top + MulDiv(v, PageRect.Height(), fullH); };
  // Rectangle also fills its inside with the current brush, so a caller who wants only a frame
  // over a drawn page must set a clear brush first.
  Canvas->Rectangle(x(left), y(m.Top), x(left + W), y(m.Top + H));
}

// ---------------------------------------------------------------------------------------------
// TRVPrint

void TRVPrint::FreeHeaderFooterSidenotes() {
  TPrintableRV* view = PrintableView(this);
  TPrintableRVData* data = view ? view->PrintableData() : nullptr;
  if (!data) return;
  // Covers the header and footer of each page kind. The sidenote documents belong to them and are
  // released by the reset, both on Clear and before a new pagination.
  for (TRVHFType kind : {rvhftNormal, rvhftFirstPage, rvhftEvenPages})
    for (bool isHeader : {true, false})
      if (TRVHeaderFooterRVData* hf = data->GetHeaderOrFooter(kind, isHeader)) hf->Sidenotes.reset();
}

void TRVPrint::Clear() {
  FreeHeaderFooterSidenotes();
  TCustomRVPrint::Clear();
  if (TCustomMainPtblRVData* main = MainData()) main->ForgetSharedItems();
  // The notification is withdrawn while the pointer is still valid; a viewer being destroyed never
  // gets here, since Notification has set the pointer to nullptr.
  if (FPrintMe) FPrintMe->RemoveFreeNotification(this);
  FPrintMe = nullptr;
}

void TRVPrint::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomRVPrint::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == FPrintMe) {
    // The items the view showed go with the viewer.
    FPrintMe = nullptr;
    // FPrintMe is already nullptr, so Clear drops the pages and shared items without calling into
    // the viewer that is going away.
    Clear();
  }
}

void TRVPrint::AssignSource(TCustomVazeVeda* PrintMe) {
  TPrintableRV* view = PrintableView(this);
  if (!PrintMe || !view) {
    Clear();
    return;
  }
  // The former viewer must stop reporting to this component. The pointer is still good here
  // because Notification forgets a viewer as soon as it is destroyed.
  if (FPrintMe && FPrintMe != PrintMe) FPrintMe->RemoveFreeNotification(this);
  FPrintMe = PrintMe;
  PrintMe->FreeNotification(this);
  TRVDataRootProperties* props = PrintMe->RVData->GetRootProperties();
  // The document's own resolution is preferred; the control's is the fallback when there are no
  // root properties.
  FPrintMePixelsPerInch = props ? props->GetRealDocumentPixelsPerInch() : RVGetScreenPPI(PrintMe);
  FUnitsPixelsPerInch = PrintMe->Style() ? PrintMe->Style()->UnitsPixelsPerInch() : 96;
  TCustomMainPtblRVData* main = MainData();
  main->ShareItemsFrom(PrintMe->RVData);
  // Nothing below may format the view.
  TRVDataStateScope skip(main, rvstSkipFormatting);
  // The scope above holds to the end of the method, so a setter added here must stay below it or
  // it may start formatting the shared items at this point.
  view->SetLeftMargin(PrintMe->LeftMargin());
  view->SetRightMargin(PrintMe->RightMargin());
  // The view's own vertical margins stay zero; the source's go to the main document instead, in
  // the two fields below.
  view->SetTopMargin(0);
  view->SetBottomMargin(0);
  main->FTopMarginPix = PrintMe->TopMargin();
  main->FBottomMarginPix = PrintMe->BottomMargin();
  view->SetStyle(PrintMe->Style());
  view->SetDoInPaletteMode(PrintMe->DoInPaletteMode());
  view->SetBackgroundBitmap(PrintMe->BackgroundBitmap());
  view->SetBackgroundStyle(PrintMe->BackgroundStyle());
  view->SetColor(PrintMe->Color());
  view->SetBiDiMode(PrintMe->BiDiMode());
}

void TRVPrint::AssignDocParameters(TRVDocParameters* DocParameters) {
  // Without margins to fill, nothing is taken over, not even the page options.
  if (!DocParameters || !Margins()) return;
  const TRVUnits from = DocParameters->Units(), to = Units();
  // Values move from the units of the parameters to those of the component, whose own units stay
  // as they are: 1 inch arrives as 25.4 when the component works in millimetres.
  auto convert = [&](TRVLength v) { return RVConvertUnits(from, to, FUnitsPixelsPerInch, v); };
  Margins()->SetLeft(convert(DocParameters->LeftMargin()));
  Margins()->SetRight(convert(DocParameters->RightMargin()));
  Margins()->SetTop(convert(DocParameters->TopMargin()));
  Margins()->SetBottom(convert(DocParameters->BottomMargin()));
  SetHeaderY(convert(DocParameters->HeaderY()));
  SetFooterY(convert(DocParameters->FooterY()));
  SetMirrorMargins(DocParameters->MirrorMargins());
  SetFacingPages(DocParameters->FacingPages());
  SetTitlePage(DocParameters->TitlePage());
}

void TRVPrint::SetHeader(TCustomRVFormattedData* RVData, TRVHFType HeaderType) {
  TPrintableRV* view = PrintableView(this);
  // The last argument picks header or footer; without a view the call has no effect.
  if (view && view->PrintableData()) view->PrintableData()->SetHeaderOrFooter(RVData, HeaderType, true);
}

void TRVPrint::SetFooter(TCustomRVFormattedData* RVData, TRVHFType FooterType) {
  TPrintableRV* view = PrintableView(this);
  if (view && view->PrintableData()) view->PrintableData()->SetHeaderOrFooter(RVData, FooterType, false);
}

// The steps depend on each other and must keep their order. FormattingID is changed on each run
// that has a view and goes round from 9999 to 0.
Integer TRVPrint::FormatPages(TRVDisplayOptions PrintOptions) {
  TPrintableRV* view = PrintableView(this);
  if (!view) return 0;
  // 1.
  if (FPrintMe) FPrintMe->RVData->DoBeforeSaving();
  // 2.
  FormattingID = FormattingID + 1 == 10000 ? 0 : FormattingID + 1;
  // 3.
  FreeHeaderFooterSidenotes();
  // 4.
  view->InitFormatPages();
  // Whether there is a usable destination is asked after InitFormatPages; without one, no notes
  // are made and no pages are counted.
  if (!IsDestinationReady()) return 0;
  // 5.
  PrepareFootnotes();
  // Pagination needs the footnote documents and the separator's height to leave room under the
  // text, so PrepareFootnotes has to come before it.
  const Integer n = view->FormatPages();
  AdjustFootnotePositions();
  // Endnotes start on the last page of text, which must be complete by now, footnotes included.
  // Only added pages are counted: 10 pages of text and 2 more for endnotes return 12.
  const Integer a = FormatEndnotes();
  // 6.
  RVPlaceSidenotes(view->PrintableData(), view->PrintableData(), rvhftNormal);
  // Page numbers of endnotes can be given only when the pages of text and endnotes are all known.
  if (view->FEndnotes) view->FEndnotes->PostFormat();
  view->FinalizeFormatPages();
  Ready = true;
  // 7.
  return n + a;
}

void TRVPrint::Print(const UnicodeString& Title, Integer Copies, bool Collate, TRVPageSet PageSet, bool Ascending) {
  if (TPrintableRV* view = PrintableView(this)) view->Print(Title, Copies, Collate, PageSet, Ascending);
}

void TRVPrint::PrintPages(Integer firstPgNo, Integer lastPgNo, const UnicodeString& Title, Integer Copies,
                          bool Collate, TRVPageSet PageSet, bool Ascending) {
  if (TPrintableRV* view = PrintableView(this))
    view->PrintPages(firstPgNo, lastPgNo, Title, Copies, Collate, PageSet, Ascending);
}

void TRVPrint::ContinuousPrint() {
  if (TPrintableRV* view = PrintableView(this)) view->ContinuousPrint();
}

void TRVPrint::MakePreview(Integer pgNo, TBitmap* bmp, TControl* AControlForDPI) {
  if (!bmp) return;
  const Integer w = GetPreview100PercentWidth(AControlForDPI), h = GetPreview100PercentHeight(AControlForDPI);
  // The bitmap is resized only when its size differs, so repeated previews of equal size reuse it.
  if (bmp->GetWidth() != w || bmp->GetHeight() != h) bmp->SetSize(w, h);
  MakeScaledPreview(pgNo, bmp);
}

void TRVPrint::MakeScaledPreview(Integer pgNo, TBitmap* bmp) {
  if (bmp) DrawPreview(pgNo, bmp->Canvas(), TRect(0, 0, bmp->GetWidth(), bmp->GetHeight()));
}

void TRVPrint::DrawPage(Integer APageNo, TCanvas* ACanvas, bool APreview) {
  TCustomMainPtblRVData* main = MainData();
  if (!main || !rv || !ACanvas) return;
  const Integer oldPPI = ACanvas->Font()->GetPixelsPerInch();
  ACanvas->Font()->SetPixelsPerInch(main->PrnSad.ppiyDevice);
  try {
    // Exactly one of the two flags is true. The page number is passed on as it is, so the caller
    // keeps it within 1 and PagesCount().
    rv->DrawPage(APageNo, ACanvas, !APreview, APreview, FPreviewCorrection);
  } catch (...) {
    ACanvas->Font()->SetPixelsPerInch(oldPPI);
    throw;
  }
  ACanvas->Font()->SetPixelsPerInch(oldPPI);
}

void TRVPrint::DrawPageAt(Integer Left, Integer Top, Integer APageNo, TCanvas* ACanvas, bool APreview) {
  TRVStyle* style = rv ? rv->Style() : nullptr;
  if (!style || !ACanvas) return;
  TRVGraphicInterface* gi = style->GraphicInterface();
  TPoint old(0, 0);
  // A negative window origin shifts drawing to the right and down: with Left at 300, a point at x
  // = 10 appears at 310. The former origin is kept and put back even when drawing throws.
  gi->SetWindowOrgEx(ACanvas, -Left, -Top, &old);
  try {
    DrawPage(APageNo, ACanvas, APreview);
  } catch (...) {
    gi->SetWindowOrgEx(ACanvas, old.X, old.Y, nullptr);
    throw;
  }
  gi->SetWindowOrgEx(ACanvas, old.X, old.Y, nullptr);
}

namespace {

TRect HeaderFooterRect(TPrintableRV* View, Integer PageNo, bool IsHeader) {
  TPrintableRVData* data = View ? View->PrintableData() : nullptr;
  if (!data || !data->GetHeaderOrFooter(rvhftNormal, IsHeader)) return TRect(0, 0, 0, 0);
  TRVHeaderFooterRVData* hf = IsHeader ? data->GetHeaderForPage(PageNo) : data->GetFooterForPage(PageNo);
  if (!hf) return TRect(0, 0, 0, 0);
  // Horizontally the box starts from the printable area of the page, which may vary by page;
  // vertically from the box's own Top. With an area at 400, DX 10, Top 200 and DY 5 the corner is
  // (410, 205).
  const Integer left = data->GetPrintableAreaLeft(PageNo) + hf->DX, top = hf->Top + hf->DY;
  // The height is that of the laid out content, so it is meaningful after formatting.
  return TRect(left, top, left + hf->Width, top + hf->DocumentHeight);
}

}  // namespace

TRect TRVPrint::GetHeaderRect(Integer PageNo) { return HeaderFooterRect(PrintableView(this), PageNo, true); }

TRect TRVPrint::GetFooterRect(Integer PageNo) { return HeaderFooterRect(PrintableView(this), PageNo, false); }

void TRVPrint::ConvertToUnits(TRVUnits AUnits) {
  const TRVUnits from = Units();
  // With no margins the units stay unchanged too, so the stored numbers and their units never
  // part.
  if (AUnits == from || !Margins()) return;
  Margins()->ConvertToUnits(from, AUnits, FUnitsPixelsPerInch);
  SetHeaderY(RVConvertUnits(from, AUnits, FUnitsPixelsPerInch, HeaderY()));
  SetFooterY(RVConvertUnits(from, AUnits, FUnitsPixelsPerInch, FooterY()));
  // The units change last, after each number has been converted from the old ones.
  SetUnits(AUnits);
}

// ---- millimetres

TRVLength TRVPrint::FromMM(Integer Value) {
  return RVConvertUnits(rvuMillimeters, Units(), FUnitsPixelsPerInch, Value);
}

Integer TRVPrint::ToMM(TRVLength Value) {
  // Rounding to whole millimetres loses the fraction: 0.3 inch is 7.62 and reads as 8, and writing
  // that 8 back stores a slightly larger margin.
  return static_cast<Integer>(Round(RVConvertUnits(Units(), rvuMillimeters, FUnitsPixelsPerInch, Value)));
}

// Without a margins object the four margin getters return 0 and their setters do nothing.
Integer TRVPrint::LeftMarginMM() { return Margins() ? ToMM(Margins()->GetLeft()) : 0; }
void TRVPrint::SetLeftMarginMM(Integer Value) {
  if (Margins()) Margins()->SetLeft(FromMM(Value));
}
Integer TRVPrint::RightMarginMM() { return Margins() ? ToMM(Margins()->GetRight()) : 0; }
void TRVPrint::SetRightMarginMM(Integer Value) {
  if (Margins()) Margins()->SetRight(FromMM(Value));
}
Integer TRVPrint::TopMarginMM() { return Margins() ? ToMM(Margins()->GetTop()) : 0; }
void TRVPrint::SetTopMarginMM(Integer Value) {
  if (Margins()) Margins()->SetTop(FromMM(Value));
}
Integer TRVPrint::BottomMarginMM() { return Margins() ? ToMM(Margins()->GetBottom()) : 0; }
void TRVPrint::SetBottomMarginMM(Integer Value) {
  if (Margins()) Margins()->SetBottom(FromMM(Value));
}
Integer TRVPrint::HeaderYMM() { return ToMM(HeaderY()); }
void TRVPrint::SetHeaderYMM(Integer Value) { SetHeaderY(FromMM(Value)); }
Integer TRVPrint::FooterYMM() { return ToMM(FooterY()); }
void TRVPrint::SetFooterYMM(Integer Value) { SetFooterY(FromMM(Value)); }

void TRVPrint::DefineProperties(TFiler& Filer) {
  TCustomRVPrint::DefineProperties(Filer);
  const struct {
    const char16_t* Name;
    void (TRVPrint::*Set)(Integer);
  } old[] = {{u"LeftMarginMM", &TRVPrint::SetLeftMarginMM},     {u"RightMarginMM", &TRVPrint::SetRightMarginMM},
             {u"TopMarginMM", &TRVPrint::SetTopMarginMM},       {u"BottomMarginMM", &TRVPrint::SetBottomMarginMM},
             {u"HeaderYMM", &TRVPrint::SetHeaderYMM},           {u"FooterYMM", &TRVPrint::SetFooterYMM}};
  for (const auto& p : old) {
    // The method pointer is copied so that the reader callback holds its own value and does not
    // depend on the local table.
    auto set = p.Set;
    // The final false says there is nothing to store, which is why the writer is empty. Each
    // number read goes through the ordinary setter and is converted to the units in force at that
    // moment.
    Filer.DefineProperty(
        p.Name, [this, set](TReader& Reader) { (this->*set)(Reader.ReadInteger()); }, [](TWriter&) {}, false);
  }
}
