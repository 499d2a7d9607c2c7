// The documents printed around the text of a page: documents drawn in one rectangle (headers,
// footers, footnotes, sidenotes), and endnotes, which are paginated after the text. They all print
// another document's items and measure and draw on the main printable document's device.
#include <algorithm>

#include "Graphics.h"
#include "PtblRV.h"
#include "RVFuncs.h"
#include "RVGrIn.h"
#include "RVItem.h"
#include "RVNote.h"
#include "RVParaInfo.h"
#include "RVStyle.h"

// Connects the documents placed around the page text to the main printable document, which
// supplies their canvas, device metrics and colour mode, while their content comes from a source
// document. A document in a rectangle reaches it through its view or its parent, an endnote
// through its view alone. For a footnote, the presence of Pages decides how it behaves: without it
// the note is one block at Top and Left, with it the note is a list of parts, each with its own
// page and place. Parts are cut first, then placed, then moved or drawn by global page number.
RV_IMPLEMENT_CLASS(TRectPtblRVData, TCustomMultiPagePtblRVData)
RV_IMPLEMENT_CLASS(TRVHeaderFooterRVData, TRectPtblRVData)
RV_IMPLEMENT_CLASS(TRVFootnotePtblRVData, TRectPtblRVData)
RV_IMPLEMENT_CLASS(TRVSidenotePtblRVData, TRectPtblRVData)
RV_IMPLEMENT_CLASS(TRVEndnotePtblRVData, TCustomMultiPagePtblRVData)

namespace {

// The main printable document of the view that a printable document is made on.
TCustomMainPtblRVData* ViewMainData(TRVScroller* Control) {
  auto* view = dynamic_cast<TCustomVazeVeda*>(Control);
  // Null when the control is another kind of view or its document is not a main printable one, so
  // callers need a fallback.
  return view ? dynamic_cast<TCustomMainPtblRVData*>(view->RVData) : nullptr;
}

// A footnote numbered on its page shows the place the pagination gave it among the footnotes of
// that page, where its reference prints and in the references inside its own text.
[[maybe_unused]] const bool GFootnoteNumbersOnPageInstalled = [] {
  // Zero tells the caller that the item has no number given by the page, either because it is no
  // footnote or because its printable document is not attached yet.
  RVFootnoteNumberOnPageHook = [](TRVDrawLineInfo* DrawItem) -> Integer {
    auto* d = dynamic_cast<TRVFootnoteDrawItem*>(DrawItem);
    return d && d->DocumentRVData ? d->DocumentRVData->IndexOnPage : 0;
  };
  // Walks up from the given document to the nearest printed footnote that holds it. NumberOnPage
  // is written only on a match, so after a null result it still has the caller's value.
  RVPrintedFootnoteOfDataHook = [](TCustomRVData* RVData, Integer& NumberOnPage) -> TRVFootnoteItemInfo* {
    // Documents inside a printed footnote (a table's cells) lead up to it; the depth is bounded
    // as documents nest.
    for (Integer depth = 0; RVData && depth < 64; ++depth, RVData = RVData->GetAbsoluteParentData())
      if (auto* note = dynamic_cast<TRVFootnotePtblRVData*>(RVData)) {
        NumberOnPage = note->IndexOnPage;
        return note->Footnote;
      }
    return nullptr;
  };
  return true;
}();

}  // namespace

// ---------------------------------------------------------------------------------------------
// Documents in a rectangle

TRectPtblRVData::TRectPtblRVData(TRVScroller* AVazeVeda, TCustomRVData* SourceDataForPrinting,
                                 TCustomPrintableRVData* ParentPrintData)
    : TCustomMultiPagePtblRVData(AVazeVeda),
      FSourceDataForPrinting(SourceDataForPrinting),
      FParentPrintData(ParentPrintData) {
  // The items are shared with the source rather than built here, so a change to an item through
  // this document also shows in the source.
  if (SourceDataForPrinting) ShareItemsFrom(SourceDataForPrinting);
}

// The view's own document wins; the parent's absolute root is the fallback, which covers a
// rectangle made on a control that ViewMainData does not recognise. The result can still be null,
// and the methods below test for that.
TCustomMainPtblRVData* TRectPtblRVData::MainData() {
  if (TCustomMainPtblRVData* main = ViewMainData(FVazeVeda)) return main;
  return FParentPrintData ? dynamic_cast<TCustomMainPtblRVData*>(FParentPrintData->GetAbsoluteRootData()) : nullptr;
}

// The result is subtracted from a document position to get a place on the page, hence the minus
// signs. With Top 900, DY 10 and no Pages it is -910, so the document's first row lands at 910.
Integer TRectPtblRVData::GetPageTop(Integer PageNo, Integer GlobalPageNo) {
  return -Top - DY + (Pages ? TCustomMultiPagePtblRVData::GetPageTop(PageNo, GlobalPageNo) : 0);
}

Integer TRectPtblRVData::GetPageTop2(Integer PageNo, Integer GlobalPageNo) {
  return -Top - DY + (Pages ? TCustomMultiPagePtblRVData::GetPageTop2(PageNo, GlobalPageNo) : 0);
}

// Styles are taken from the source because the shared items refer to styles by their numbers
// there.
TRVStyle* TRectPtblRVData::GetRVStyle() {
  return FSourceDataForPrinting ? FSourceDataForPrinting->GetRVStyle() : TCustomMultiPagePtblRVData::GetRVStyle();
}

TRVDocRotation TRectPtblRVData::GetRotation() {
  return FSourceDataForPrinting ? FSourceDataForPrinting->GetRotation() : TCustomMultiPagePtblRVData::GetRotation();
}

// Unlike the style and the rotation, this has no inherited fallback: a missing source, or one that
// is not a formatted document, gives false.
bool TRectPtblRVData::UseVerticalFonts() {
  auto* source = dynamic_cast<TCustomRVFormattedData*>(FSourceDataForPrinting);
  return source && source->UseVerticalFonts();
}

TCanvas* TRectPtblRVData::GetCanvas() {
  TCustomMainPtblRVData* main = MainData();
  return main ? main->PrinterCanvas : TCustomMultiPagePtblRVData::GetCanvas();
}

// Null here means that no main document was found; GetCanvas falls back to the inherited canvas
// instead.
TCanvas* TRectPtblRVData::InitPrinterCanvas() {
  TCustomMainPtblRVData* main = MainData();
  return main ? main->PrinterCanvas : nullptr;
}

// Layout and drawing must use the same metrics as the main document, or line breaks and heights
// measured here would not match the page they are placed on.
void TRectPtblRVData::FillScreenAndDevice(TRVScreenAndDevice& SaD) {
  if (TCustomMainPtblRVData* main = MainData())
    SaD = main->PrnSad;
  else
    TCustomMultiPagePtblRVData::FillScreenAndDevice(SaD);
}

TRVColorMode TRectPtblRVData::GetPrintColorMode() {
  TCustomMainPtblRVData* main = MainData();
  return main ? main->ColorMode : TCustomMultiPagePtblRVData::GetPrintColorMode();
}

bool TRectPtblRVData::AllowTransparentDrawing() {
  return FParentPrintData && FParentPrintData->AllowTransparentDrawing();
}

bool TRectPtblRVData::SkipsFootnotes() {
  return FParentPrintData ? FParentPrintData->SkipsFootnotes() : TCustomMultiPagePtblRVData::SkipsFootnotes();
}

void TRectPtblRVData::NotifyHyperlinkDrawn(TCustomRVData* RVData, Integer ItemNo, const TRect& R) {
  if (FParentPrintData) FParentPrintData->NotifyHyperlinkDrawn(RVData, ItemNo, R);
}

void TRectPtblRVData::NotifyCheckpointDrawn(TCustomRVData* RVData, Integer ItemNo, Integer X, Integer Y) {
  if (FParentPrintData) FParentPrintData->NotifyCheckpointDrawn(RVData, ItemNo, X, Y);
}

// Without a parent, GetAbsoluteRootData returns this very object, and asking it again would
// recurse without end. The comparison with this stops that here and in MetafilePixelsPerInch.
bool TRectPtblRVData::UsesNoMetafiles() {
  auto* root = dynamic_cast<TCustomPrintableRVData*>(GetAbsoluteRootData());
  return root && root != this && root->UsesNoMetafiles();
}

Integer TRectPtblRVData::MetafilePixelsPerInch() {
  auto* root = dynamic_cast<TCustomPrintableRVData*>(GetAbsoluteRootData());
  return root && root != this ? root->MetafilePixelsPerInch() : 0;
}

TCustomRVData* TRectPtblRVData::GetParentData() { return FParentPrintData; }
TCustomRVData* TRectPtblRVData::GetAbsoluteParentData() { return FParentPrintData; }

TCustomRVData* TRectPtblRVData::GetRootData() { return FParentPrintData ? FParentPrintData->GetRootData() : this; }

// The chain of parents ends at a document without one, which is its own root, so the result is
// never null as long as the parents keep to the same rule.
TCustomRVData* TRectPtblRVData::GetAbsoluteRootData() {
  return FParentPrintData ? FParentPrintData->GetAbsoluteRootData() : this;
}

TRVFontInfoCache* TRectPtblRVData::GetFontInfoCache(TCanvas* ACanvas, TCanvas* AFormatCanvas,
                                                    TCustomRVFormattedData* RVData) {
  // The parent's cache is used, but asked for on behalf of this document when the caller names
  // none, so that the request is not taken as one for the parent's own text.
  if (auto* parent = dynamic_cast<TCustomRVFormattedData*>(FParentPrintData))
    return parent->GetFontInfoCache(ACanvas, AFormatCanvas, RVData ? RVData : this);
  return TCustomMultiPagePtblRVData::GetFontInfoCache(ACanvas, AFormatCanvas, RVData);
}

void TRectPtblRVData::DestroyFontInfoCache(TRVFontInfoCache*& Cache) {
  // Only a cache made for this document is freed; the parent's stays with the parent.
  TCustomRVFormattedData::DestroyFontInfoCache(Cache);
}

// Formats on the canvas from GetCanvas, the main document's printer canvas when there is one, so
// the main document must have its canvas ready before this call.
void TRectPtblRVData::FormatInRect() { Format_(false, true, false, 0, GetCanvas(), false, true, false, false, false); }

// Fills the bitmap with what lies behind an item. An opaque paragraph colour is enough by itself;
// otherwise a transparent document takes the parent's background, and the rest is left to the
// inherited method. The item's own background goes on last.
void TRectPtblRVData::DrawBackToBitmap(Integer ALeft, Integer ATop, TBitmap* bmp, const TRVScreenAndDevice& sad,
                                       Integer ItemBackgroundLayer, bool RelativeToItem, bool AllowBitmaps,
                                       bool ParentAllowBitmaps, Integer PageNo) {
  TRVStyle* style = GetRVStyle();
  if (!style || !bmp) return;
  // Turns an offset inside the item into one inside the document. From here on ALeft and ATop are
  // relative to the document, which is why the calls below pass false for RelativeToItem.
  if (RelativeToItem && FDrawItem) {
    ALeft += RVDeviceToScreenX(FDrawItem->Left, sad);
    ATop += RVDeviceToScreenY(FItemTop - GetPrintableAreaTop(PageNo), sad);
  }
  TParaInfo* para = FDrawItem ? style->ParaStyles()->GetItem(GetDisplayedItemParaNo(FDrawItem->ItemNo)) : FParaStyle;
  const TRVBackgroundRect* back = para ? para->Background() : nullptr;
  // Only a colour that is set and has an opacity of 100000 or more hides everything beneath it; a
  // weaker one must be blended over the parent's background.
  const bool opaque = back && back->Color() != clNone && back->Opacity() >= 100000;
  TRVGraphicInterface* gi = style->GraphicInterface();
  IRVPrintableView* view = GetPrintableView();
  TControl* control = view ? view->GetViewControl() : GetParentControl();
  const TRVColorMode mode = GetPrintColorMode();
  const TRect whole(0, 0, bmp->GetWidth(), bmp->GetHeight());
  if (opaque) {
    gi->FillColorRect(bmp->Canvas(), whole, ColorToRGB(RVGetBackColorForMode(control, back->Color(), mode)));
  } else if ((ComplexBackground || Transparent) && FParentPrintData) {
    // The parent's background at this rectangle's place in the parent's area.
    const Integer dx =
        RVDeviceToScreenX(GetPrintableAreaLeft(PageNo) - FParentPrintData->GetPrintableAreaLeft(PageNo), sad);
    // Both tops are in device units, so the difference is taken first and converted to screen
    // units once, which avoids rounding each of them separately.
    const Integer dy =
        RVDeviceToScreenY(GetPrintableAreaTop(PageNo) - FParentPrintData->GetPrintableAreaTop(PageNo), sad);
    // The layer is -1 because the item belongs to this document and the parent knows nothing of
    // it; its background is drawn at the end of this method.
    FParentPrintData->DrawBackToBitmap(ALeft + dx, ATop + dy + VOffsInRotatedCell, bmp, sad, -1, false,
                                       AllowBitmaps && ParentAllowBitmaps,
                                       ParentAllowBitmaps && GetRotation() == rvrotNone, PageNo);
    if (back && back->IsSemitransparent()) back->Draw(whole, bmp->Canvas(), true, mode, gi, true, control);
  } else {
    TCustomMultiPagePtblRVData::DrawBackToBitmap(ALeft, ATop, bmp, sad, ItemBackgroundLayer, false, AllowBitmaps,
                                                 ParentAllowBitmaps, PageNo);
    // The inherited method has been given the item's layer, so going on would draw the item's
    // background a second time.
    return;
  }
  if (ItemBackgroundLayer == 0 || !FDrawItem) return;
  // Finds the whole item in the bitmap's coordinates, as the bitmap may cover just a piece of it.
  // If the item starts at 40 screen pixels and ALeft is 30, its left edge falls at 10.
  TRect full = Bounds(FDrawItem->Left, FItemTop - GetPrintableAreaTop(PageNo), FDrawItem->Width, FDrawItem->Height);
  RVDeviceToScreenRect(full, sad);
  full.Offset(-ALeft, -ATop);
  GetItem(FDrawItem->ItemNo)
      ->DrawBackgroundForPrinting(bmp->Canvas(), whole, full, mode, ItemBackgroundLayer, gi, AllowBitmaps, control);
}

// ---------------------------------------------------------------------------------------------
// Headers and footers

TRVHeaderFooterRVData::TRVHeaderFooterRVData(TRVScroller* AVazeVeda, TCustomRVData* SourceDataForPrinting,
                                             TCustomPrintableRVData* ParentPrintData)
    : TRectPtblRVData(AVazeVeda, SourceDataForPrinting, ParentPrintData) {
  FColor = clNone;
}

TRVHeaderFooterRVData::~TRVHeaderFooterRVData() = default;

// A header keeps a formatting cache of its own, as a viewer's document does.
TRVFontInfoCache* TRVHeaderFooterRVData::CreateFontInfoCache(TCanvas* ACanvas, TCanvas* AFormatCanvas) {
  return RUrozEzadRVData::CreateFontInfoCache(ACanvas, AFormatCanvas);
}

// Goes past the rectangle's version on purpose: that one would hand out the parent's cache, and
// the header has its own.
TRVFontInfoCache* TRVHeaderFooterRVData::GetFontInfoCache(TCanvas* ACanvas, TCanvas* AFormatCanvas,
                                                          TCustomRVFormattedData* RVData) {
  return RUrozEzadRVData::GetFontInfoCache(ACanvas, AFormatCanvas, RVData);
}

// Must stay paired with CreateFontInfoCache above: the class that makes the cache is also the one
// that frees it.
void TRVHeaderFooterRVData::DestroyFontInfoCache(TRVFontInfoCache*& Cache) {
  RUrozEzadRVData::DestroyFontInfoCache(Cache);
}

void TRVHeaderFooterRVData::DrawBackToBitmap(Integer ALeft, Integer ATop, TBitmap* bmp, const TRVScreenAndDevice& sad,
                                             Integer ItemBackgroundLayer, bool RelativeToItem, bool AllowBitmaps,
                                             bool ParentAllowBitmaps, Integer PageNo) {
  if (!FParentPrintData) {
    TRectPtblRVData::DrawBackToBitmap(ALeft, ATop, bmp, sad, ItemBackgroundLayer, RelativeToItem, AllowBitmaps,
                                      ParentAllowBitmaps, PageNo);
    return;
  }
  // A header shows the parent's background at its own height on the page. With Top 50 and a
  // printable area starting at 200 the shift is -150 device units, that is, above the text area.
  FParentPrintData->DrawBackToBitmap(
      ALeft, ATop + RVDeviceToScreenY(Top - FParentPrintData->GetPrintableAreaTop(PageNo), sad), bmp, sad,
      ItemBackgroundLayer, RelativeToItem, AllowBitmaps, ParentAllowBitmaps, PageNo);
}

// ---------------------------------------------------------------------------------------------
// Footnotes cut over pages

bool TRVFootnotePtblRVData::AllCut() const {
  // Reaching the end of the items is not enough: while an object is still being split, its rest
  // has to go to a further page. A note with no part cut yet is never finished.
  return Pages && !FPartPlaces.empty() && FCutI >= DrawItems.Count() && !FCutSplitting;
}

Integer TRVFootnotePtblRVData::RemainingHeight() {
  const Integer parts = static_cast<Integer>(FPartPlaces.size());
  // Nothing has been cut yet, so the whole height is still to be placed.
  if (!Pages || parts == 0) return DocumentHeight;
  // This test comes before the page records are read, since a finished note has no next part to
  // look up.
  if (AllCut()) return 0;
  // The record the paginator opened for the next part begins where the rest does.
  return parts < Pages->Count() ? std::max<Integer>(DocumentHeight - Pages->GetItem(parts)->StartY, 0) : 0;
}

// Creating Pages switches the note from one block to parts, and from then on its place is looked
// up by page. Calling it again keeps the parts already cut.
void TRVFootnotePtblRVData::StartCutting() {
  if (!Pages) Pages = std::make_unique<TRVPageCollection>();
}

// Cuts the next part of the note for PageNo and returns its height. False means that no part was
// added: the note is empty or finished, or the room is too small and Force is off. With 30 units
// of room and a next line of 40, the note waits for another page unless forced. Even a false
// result leaves the note in its cut state.
bool TRVFootnotePtblRVData::CutPart(Integer Room, bool Force, Integer PageNo, Integer& PartHeight) {
  PartHeight = 0;
  StartCutting();
  if (DrawItems.Count() == 0 || AllCut()) return false;
  // The line height is not checked in the middle of a split object, since its rest can be divided
  // again to fit the room.
  if (!Force && (Room <= 0 || (!FCutSplitting && LineHeightAt(FCutI) > Room))) return false;
  // The index is taken before the part is added. The record at this index may already be there,
  // opened by the previous cut, so parts are counted by FPartPlaces and not by Pages.
  const Integer part = static_cast<Integer>(FPartPlaces.size());
  // The paginator cuts the part as it cuts pages of text (keeping lines together, objects split),
  // placing at least one line.
  Integer maxHeight = std::max<Integer>(Room, 0);
  TRVFootnoteRefList* none = nullptr;
  // The FCut fields carry the position from one part to the next, so parts must be cut in reading
  // order. No list of footnote references is wanted, hence the null one.
  FormatNextPage(FCutI, FCutStartAt, FCutStartY, FCutY, FCutSplitting, maxHeight, none, false);
  delete none;
  if (Pages->Count() <= part) return false;
  PartHeight = Pages->GetItem(part)->DocumentHeight;
  // The page is known now but the place is not; it stays at zero until SetPartPlace is called.
  FPartPlaces.push_back({PageNo, 0, 0});
  return true;
}

// Gives the one-based part on a global page. An uncut note answers 1 for whatever page is asked,
// so the caller must know where it stands. For parts on pages 4 and 5, page 5 gives 2 and page 6
// gives 0.
Integer TRVFootnotePtblRVData::PartOnPage(Integer PageNo) const {
  if (!Pages) return 1;
  for (size_t k = 0; k < FPartPlaces.size(); ++k)
    if (FPartPlaces[k].PageNo == PageNo) return static_cast<Integer>(k) + 1;
  return 0;
}

// Null means an uncut note or no part on this page. The pointer leads into FPartPlaces, so it must
// not be kept across CutPart, which can move the array.
const TRVFootnotePtblRVData::TPartPlace* TRVFootnotePtblRVData::PlaceOn(Integer PageNo) const {
  const Integer part = Pages ? PartOnPage(PageNo) : 0;
  return part > 0 ? &FPartPlaces[static_cast<size_t>(part - 1)] : nullptr;
}

// Part counts from one, and a number outside the parts cut so far is ignored, so a part has to be
// cut before it is placed.
void TRVFootnotePtblRVData::SetPartPlace(Integer Part, Integer ATop, Integer ALeft) {
  if (Part < 1 || Part > static_cast<Integer>(FPartPlaces.size())) return;
  FPartPlaces[static_cast<size_t>(Part - 1)].Top = ATop;
  FPartPlaces[static_cast<size_t>(Part - 1)].Left = ALeft;
  // Top and Left stay where the note begins.
  if (Part == 1) {
    Top = ATop;
    Left = ALeft;
  }
}

// The parameter DY is the shift and hides the member of the same name. Moving the first part also
// moves Top through SetPartPlace. A cut note with no part on this page stays where it is.
void TRVFootnotePtblRVData::MoveOnPage(Integer PageNo, Integer DY) {
  if (const TPartPlace* place = PlaceOn(PageNo))
    SetPartPlace(PartOnPage(PageNo), place->Top + DY, place->Left);
  else if (!Pages)
    Top += DY;
}

Integer TRVFootnotePtblRVData::TopOnPage(Integer PageNo) const {
  const TPartPlace* place = PlaceOn(PageNo);
  return place ? place->Top : Top;
}

void TRVFootnotePtblRVData::DrawOnPage(Integer PageNo, TCanvas* Canvas, bool Printing, bool Preview, bool Correction) {
  // DrawPage takes both numbers: the part counted within the note and the page counted within the
  // printout.
  if (const Integer part = PartOnPage(PageNo); part > 0) DrawPage(part, PageNo, Canvas, Printing, Preview, Correction);
}

Integer TRVFootnotePtblRVData::GetPrintableAreaLeft(Integer PageNo) {
  const TPartPlace* place = PlaceOn(PageNo);
  return place ? place->Left + DX : TRectPtblRVData::GetPrintableAreaLeft(PageNo);
}

Integer TRVFootnotePtblRVData::GetPrintableAreaTop(Integer PageNo) {
  const TPartPlace* place = PlaceOn(PageNo);
  return place ? place->Top + DY : TRectPtblRVData::GetPrintableAreaTop(PageNo);
}

// PageNo is the part and GlobalPageNo the printed page, and the place is found by the latter.
Integer TRVFootnotePtblRVData::GetPageTop(Integer PageNo, Integer GlobalPageNo) {
  const TPartPlace* place = PlaceOn(GlobalPageNo);
  if (!place) return TRectPtblRVData::GetPageTop(PageNo, GlobalPageNo);
  // Skips the rectangle's version, which would subtract the Top of the first part. If the
  // inherited value is 300, the part's Top is 700 and DY is 0, the result is -400, and row 300 of
  // the note prints at 700.
  return -place->Top - DY + TCustomMultiPagePtblRVData::GetPageTop(PageNo, GlobalPageNo);
}

Integer TRVFootnotePtblRVData::GetPageTop2(Integer PageNo, Integer GlobalPageNo) {
  const TPartPlace* place = PlaceOn(GlobalPageNo);
  if (!place) return TRectPtblRVData::GetPageTop2(PageNo, GlobalPageNo);
  return -place->Top - DY + TCustomMultiPagePtblRVData::GetPageTop2(PageNo, GlobalPageNo);
}

// Fields such as page numbers can differ between parts, so each part is adjusted for the page it
// prints on. All the parts must have been cut by then.
void TRVFootnotePtblRVData::PostFormat(Integer GlobalPageNo) {
  if (!Pages) {
    TRectPtblRVData::PostFormat(GlobalPageNo);
    return;
  }
  const Integer count = PrintoutPageCount();
  for (size_t k = 0; k < FPartPlaces.size(); ++k)
    AdjustPrintFieldsForPage(static_cast<Integer>(k) + 1, DispPageNo(FPartPlaces[k].PageNo), count);
}

// ---------------------------------------------------------------------------------------------
// Endnotes

TRVEndnotePtblRVData::TRVEndnotePtblRVData(TRVScroller* AVazeVeda) : TCustomMultiPagePtblRVData(AVazeVeda) {
  // Endnotes are paginated from the start, so unlike footnotes they have no uncut state.
  Pages = std::make_unique<TRVPageCollection>();
  ParentDrawsBack = true;
}

TCustomMainPtblRVData* TRVEndnotePtblRVData::MainData() { return ViewMainData(FVazeVeda); }

TCustomRVData* TRVEndnotePtblRVData::GetParentData() { return MainData(); }
TCustomRVData* TRVEndnotePtblRVData::GetAbsoluteParentData() { return MainData(); }

// Falls back to this document, so callers get a usable root even without a main document.
TCustomRVData* TRVEndnotePtblRVData::GetRootData() {
  TCustomRVData* main = MainData();
  return main ? main : this;
}

TCustomRVData* TRVEndnotePtblRVData::GetAbsoluteRootData() { return GetRootData(); }

TCustomRVData* TRVEndnotePtblRVData::GetSourceRVDataForPrinting() { return Endnote ? Endnote->Document() : nullptr; }

TCanvas* TRVEndnotePtblRVData::GetCanvas() {
  TCustomMainPtblRVData* main = MainData();
  return main ? main->PrinterCanvas : TCustomMultiPagePtblRVData::GetCanvas();
}

void TRVEndnotePtblRVData::FillScreenAndDevice(TRVScreenAndDevice& SaD) {
  if (TCustomMainPtblRVData* main = MainData())
    SaD = main->PrnSad;
  else
    TCustomMultiPagePtblRVData::FillScreenAndDevice(SaD);
}

Integer TRVEndnotePtblRVData::GetPrintableAreaLeft(Integer PageNo) {
  TCustomMainPtblRVData* main = MainData();
  return main ? main->GetPrintableAreaLeft(PageNo) : 0;
}

Integer TRVEndnotePtblRVData::GetPrintableAreaTop(Integer PageNo) {
  TCustomMainPtblRVData* main = MainData();
  return main ? main->GetPrintableAreaTop(PageNo) : 0;
}

// Adds up the space above the notes on a page. The first page starts at StartAt, below what is
// already printed there, and later ones at NextStartAt. With a top margin of 100, TmpTMPix 20,
// StartAt 300 and NextStartAt 0, this gives 420 and then 120.
Integer TRVEndnotePtblRVData::HeightAboveText(Integer PageNo, Integer GlobalPageNo) {
  TCustomMainPtblRVData* main = MainData();
  const Integer above = main ? main->GetTmpMForPage(GlobalPageNo).Top + main->TmpTMPix : 0;
  return above + (PageNo == 1 ? StartAt : NextStartAt);
}

// Subtracting the space moves the notes down: if the inherited top is 0 and the space is 420, the
// result is -420 and the first row prints at 420.
Integer TRVEndnotePtblRVData::GetPageTop(Integer PageNo, Integer GlobalPageNo) {
  return TCustomMultiPagePtblRVData::GetPageTop(PageNo, GlobalPageNo) - HeightAboveText(PageNo, GlobalPageNo);
}

Integer TRVEndnotePtblRVData::GetPageTop2(Integer PageNo, Integer GlobalPageNo) {
  return TCustomMultiPagePtblRVData::GetPageTop2(PageNo, GlobalPageNo) - HeightAboveText(PageNo, GlobalPageNo);
}
