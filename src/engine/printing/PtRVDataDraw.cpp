// Drawing one page of a printable document: the page background, then paragraph backgrounds and
// borders with text backgrounds section by section, then the items. Items that cannot be printed
// directly are composed in a bitmap that first receives what lies behind them.
#include <algorithm>
#include <memory>

#include "Controls.h"
#include "Graphics.h"
#include "PtRVData.h"
#include "RVBack.h"
#include "RVErrors.h"
#include "RVFontInfo.h"
#include "RVFuncs.h"
#include "RVGrIn.h"
#include "RVGraphicItem.h"
#include "RVItem.h"
#include "RVNote.h"
#include "RVParaInfo.h"
#include "RVRectItem.h"
#include "RVStyle.h"
#include "RVUni.h"

// Puts one page on a canvas by combining overridable answers about the document with a short-lived
// painter. The document supplies its draw item range, page tops and printable area; DrawPage hands
// them to TPagePainter, which paints the background, calls PaintBeforePage, draws the items in two
// passes and calls PaintAfterPage. The painter and DrawBackToBitmap share state through the
// document's fields: FBackgroundBmp, FParaStyle, FDrawItem and FItemTop must be set before a
// backdrop is asked for. Run clears the bitmap and the draw item pointer when the page ends, also
// after an exception.
RV_IMPLEMENT_CLASS(TCustomPrintableRVData, TCustomRVFormattedData)

TCustomPrintableRVData::~TCustomPrintableRVData() = default;

// ---------------------------------------------------------------------------------------------
// What every printable document answers

TRVDocWidthChangeStates TCustomPrintableRVData::GetDocWidthChangeStates(bool NoCaching, bool Reformatting,
                                                                        bool UseFormatCanvas, bool ThisLevelOnly) {
  TRVDocWidthChangeStates states =
      TCustomRVFormattedData::GetDocWidthChangeStates(NoCaching, Reformatting, UseFormatCanvas, ThisLevelOnly);
  if (UsesNoMetafiles()) states.Include(rvdwcsNoMetafiles);
  if (IRVPrintableView* view = GetPrintableView(); view && view->MetafileCompatibility())
    states.Include(rvdwcsMetafileCompatibility);
  return states;
}

// Footnote references that do not float get their own draw item class, provided the document
// allows custom draw items; other items keep the inherited choice.
TClass TCustomPrintableRVData::GetStandardDrawLineInfoClass(TCustomRVItemInfo* Item, TParaInfo* ParaStyle) {
  if (GetFlags().Contains(rvflAllowCustomDrawItems) && Item && !Item->GetBoolValue(rvbpFloating) &&
      dynamic_cast<TRVFootnoteItemInfo*>(Item))
    return TRVFootnoteDrawItem::StaticClass();
  return TCustomRVFormattedData::GetStandardDrawLineInfoClass(Item, ParaStyle);
}

// Returns nullptr for an index out of range, for a draw item that is not split and for a part
// number past its list. Callers take nullptr to mean that the object has no separate part, so they
// use its whole height.
TRVMultiDrawItemPart* TCustomPrintableRVData::GetDrawItemPart(Integer DItemNo, Integer PartNo) {
  if (DItemNo < 0 || DItemNo >= DrawItems.Count() || PartNo < 0) return nullptr;
  auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems[DItemNo]);
  if (!multi || PartNo >= multi->PartsList().Count()) return nullptr;
  return multi->PartsList().Get(PartNo);
}

// A nested document has no view pointer of its own and borrows the one of its root. The result is
// still nullptr when neither has one, so callers need a fallback.
IRVPrintableView* TCustomPrintableRVData::GetPrintableView() {
  if (FPrintableView) return FPrintableView;
  auto* root = dynamic_cast<TCustomPrintableRVData*>(GetAbsoluteRootData());
  return root && root != this ? root->FPrintableView : nullptr;
}

// By default the whole document is a single page, whatever PageNo says. Part stays at -1, which
// means that the page does not begin with a part of a split object.
void TCustomPrintableRVData::GetDrawItemsRange(Integer PageNo, Integer& StartNo, Integer& EndNo, Integer& Part) {
  StartNo = 0;
  EndNo = DrawItems.Count() - 1;
  Part = -1;
}

// An empty document gives the range 0 to -1, which contains no item.
void TCustomPrintableRVData::GetPrintableItemsRange(Integer& MinItemNo, Integer& MaxItemNo) {
  MinItemNo = 0;
  MaxItemNo = ItemCount() - 1;
}

Integer TCustomPrintableRVData::GetContentHeightForPage(Integer PageNo) {
  TControl* control = GetParentControl();
  return control ? control->ClientHeight() : GetHeight();
}

Integer TCustomPrintableRVData::DispPageNo(Integer GlobalPageNo) {
  IRVPrintableView* view = GetPrintableView();
  return view ? view->GetDispPageNo(GlobalPageNo) : GlobalPageNo;
}

Integer TCustomPrintableRVData::PrintoutPageCount() {
  IRVPrintableView* view = GetPrintableView();
  return view ? view->PagesCount() : 1;
}

// Resolves the page's draw items first, then passes them on with the displayed page number and the
// page count. The device record has to be filled before the call because the new widths are
// measured with it.
void TCustomPrintableRVData::AdjustPrintFieldsForPage(Integer PageNo, Integer DispPageNo, Integer PageCount) {
  Integer first = -1, last = -1, part = -1;
  GetDrawItemsRange(PageNo, first, last, part);
  // An empty document yields first 0 and last -1 from the default range, and leaves here.
  if (first < 0 || last < first) return;
  TRVScreenAndDevice sad{};
  FillScreenAndDevice(sad);
  AdjustItemsPrintingWidth(first, last, part, DispPageNo, PageCount, &sad);
}

// The document's own page is 1 here, while the displayed number comes from GlobalPageNo. A
// one-page document repeated on many pages can thus show a different number on each.
void TCustomPrintableRVData::PostFormat(Integer GlobalPageNo) {
  AdjustPrintFieldsForPage(1, DispPageNo(GlobalPageNo), PrintoutPageCount());
}

// ---------------------------------------------------------------------------------------------
// What lies behind an item

void TCustomPrintableRVData::DrawBackToBitmap(Integer Left, Integer Top, TBitmap* bmp, const TRVScreenAndDevice& sad,
                                              Integer ItemBackgroundLayer, bool RelativeToItem, bool AllowBitmaps,
                                              bool ParentAllowBitmaps, Integer PageNo) {
  TRVStyle* style = GetRVStyle();
  // Without a style there is no graphic interface to draw with, so the bitmap stays as the caller
  // prepared it.
  if (!style || !bmp) return;
  TRVGraphicInterface* gi = style->GraphicInterface();
  IRVPrintableView* view = GetPrintableView();
  TControl* control = view ? view->GetViewControl() : GetParentControl();
  const TRVColorMode mode = GetPrintColorMode();
  // 1. Relative to the item being drawn.
  if (RelativeToItem && FDrawItem) {
    // Left and Top are screen pixels from the corner of the printable area. The draw item's
    // position is in device pixels, so it is converted first; FItemTop is a canvas coordinate and
    // loses the area's top as well.
    Left += RVDeviceToScreenX(FDrawItem->Left, sad);
    Top += RVDeviceToScreenY(FItemTop - GetPrintableAreaTop(PageNo), sad);
  }
  // 2. The item and its paragraph.
  TCustomRVItemInfo* item = nullptr;
  TParaInfo* para = nullptr;
  // The source of the paragraph depends on the caller. A text box item has none, a current draw
  // item gives its own paragraph, and with no draw item the paragraph left in FParaStyle by
  // ParagraphBackground is used.
  if (FTextBoxItem) {
    item = FTextBoxItem;
  } else if (FDrawItem) {
    item = GetItem(FDrawItem->ItemNo);
    para = style->ParaStyles()->GetItem(GetDisplayedItemParaNo(FDrawItem->ItemNo));
  } else {
    para = FParaStyle;
  }
  const TRect whole(0, 0, bmp->GetWidth(), bmp->GetHeight());
  const TRVBackgroundRect* back = para ? para->Background() : nullptr;
  // Opacity counts up to 100000, which is fully opaque. Such a paragraph hides the page picture,
  // so its colour alone is filled in and the picture is not copied.
  const bool opaque = back && back->Color() != clNone && back->Opacity() >= 100000;
  // 3. The page background, or the paragraph's or the document's colour where the document is.
  if (AllowBitmaps && ParentAllowBitmaps && FBackgroundBmp && !opaque) {
    gi->CopyRect(bmp->Canvas(), whole, FBackgroundBmp->Canvas(), Bounds(Left, Top, whole.Right, whole.Bottom));
  } else {
    TColor color = opaque ? back->Color() : GetColor();
    if (color == clNone) color = clWhite;
    // The document's area in screen pixels, with its corner at 0, 0, the same system as Left and
    // Top.
    const TRect area(0, 0, RVDeviceToScreenX(GetWidth(), sad), RVDeviceToScreenY(GetContentHeightForPage(PageNo), sad));
    TRect part;
    // Only the piece of the bitmap that lies over the document is coloured. With Left -10, a
    // bitmap 50 wide and an area 200 wide, the overlap is 0 to 40; moved by 10 it fills columns 10
    // to 50 and leaves the first ten alone.
    if (IntersectRect(part, area, Bounds(Left, Top, whole.Right, whole.Bottom))) {
      part.Offset(-Left, -Top);
      gi->FillColorRect(bmp->Canvas(), part, ColorToRGB(RVGetBackColorForMode(control, color, mode)));
    }
  }
  // 4. A semi-transparent paragraph background over it.
  if (back && back->IsSemitransparent()) back->Draw(whole, bmp->Canvas(), true, mode, gi, true, control);
  // 5. The item's own background layers.
  if (ItemBackgroundLayer == 0 || !item) return;
  TRect full = whole;
  // The bitmap may cover just a piece of the item, so the item's full rectangle is given too,
  // measured from the bitmap's corner. For a text box item the bitmap itself counts as the full
  // rectangle.
  if (FDrawItem) {
    full = Bounds(FDrawItem->Left, FItemTop - GetPrintableAreaTop(PageNo) - GetRotatedCellVOffset(), FDrawItem->Width,
                  FDrawItem->Height);
    RVDeviceToScreenRect(full, sad);
    full.Offset(-Left, -Top);
  }
  item->DrawBackgroundForPrinting(bmp->Canvas(), whole, full, mode, ItemBackgroundLayer, gi, AllowBitmaps, control);
}

// ---------------------------------------------------------------------------------------------
// Drawing a page

namespace {

// The first pass compares StyleNo with this value to keep such items from starting a paragraph
// background.
constexpr Integer kPrintBreakStyle = -1;

// Holds what one call of DrawPage needs and is discarded after it. Positions are kept in document
// coordinates and become canvas coordinates by adding AreaLeft to x and subtracting TopY from y.
class TPagePainter {
 public:
  TPagePainter(TCustomPrintableRVData& AData, Integer APageNo, Integer AGlobalPageNo, TCanvas* ACanvas,
               bool APrinting, bool APreview, bool ACorrection)
      : Data(AData), PageNo(APageNo), GlobalPageNo(AGlobalPageNo), Canvas(ACanvas), Printing(APrinting),
        Preview(APreview), Correction(ACorrection) {}
  void Run();

 private:
  TCustomPrintableRVData& Data;
  // PageNo selects the page within this document; GlobalPageNo is the page of the printout and
  // selects margins and areas. They differ for a document such as a header, whose page 1 is drawn
  // on many pages.
  Integer PageNo, GlobalPageNo;
  TCanvas* Canvas;
  bool Printing, Preview, Correction;
  TRVStyle* Style = nullptr;
  TRVGraphicInterface* GI = nullptr;
  IRVPrintableView* View = nullptr;
  TControl* Control = nullptr;
  bool ForMetafile = false;
  TRVColorMode ColorMode = rvcmPrinterColor;
  TRVScreenAndDevice SaD{};
  // The starting values describe empty ranges. Part is -1 for no split part, or the index of the
  // part of a split object being placed; both passes change it as they go.
  Integer StartNo = -1, EndNo = -1, Part = -1, MinItemNo = 0, MaxItemNo = -1;
  Integer TopY = 0, AreaLeft = 0, AreaTop = 0, LeftMargin = 0;
  // One bitmap serves the objects that PrintThroughBitmap composes on the page; it is resized for
  // each of them.
  std::unique_ptr<TBitmap> WorkBmp;
  // Replacement y coordinates indexed by draw item, or null when the draw items' own tops apply.
  // Vertical positions should be read through Y, or the two cases drift apart.
  std::unique_ptr<TRVIntegerList> Tops;

  TRVDrawLineInfo* DI(Integer D) const { return Data.DrawItems[D]; }
  TCustomRVItemInfo* Item(Integer D) const { return Data.GetItem(DI(D)->ItemNo); }
  Integer Y(Integer D) const { return Tops ? Tops->Get(D) : DI(D)->Top; }
  // An item can be spread over several draw items; this is true for the first of them. The test
  // for 0 comes first because it keeps D - 1 from running below the list.
  bool ItemStart(Integer D) const { return D == 0 || DI(D - 1)->ItemNo != DI(D)->ItemNo; }
  bool InRange(Integer ItemNo) const { return ItemNo >= MinItemNo && ItemNo <= MaxItemNo; }
  bool NoDrawItems() const { return StartNo < 0 || EndNo < StartNo; }
  // DevX and DevY give device pixels for drawing on the page canvas. ScrX and ScrY give screen
  // pixels, the unit of the bitmaps, so the two pairs must not be mixed in one sum.
  Integer DevX(TRVStyleLength V) const { return V == 0 ? 0 : Style->GetAsDevicePixelsX(V, SaD, 0); }
  Integer DevY(TRVStyleLength V) const { return V == 0 ? 0 : Style->GetAsDevicePixelsY(V, SaD, 0); }
  Integer ScrX(TRVStyleLength V) const { return V == 0 ? 0 : Style->GetAsPixels(V, SaD.ppixScreen, 0); }
  Integer ScrY(TRVStyleLength V) const { return V == 0 ? 0 : Style->GetAsPixels(V, SaD.ppiyScreen, 0); }
  // A split object whose part list is empty counts as not split.
  TRVMultiDrawItemInfo* Multi(Integer D) const {
    auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DI(D));
    return multi && multi->PartsList().Count() > 0 ? multi : nullptr;
  }
  // The page holds only the first part of a split object that is its last draw item.
  void LastPartRule(Integer D) {
    // When the page has a single draw item, the part delivered by GetDrawItemsRange must stand,
    // hence the test that EndNo differs from StartNo.
    if (D == EndNo && EndNo != StartNo && Multi(D)) Part = 0;
  }
  // After a split part that begins the page, the draw items are placed from the second top.
  void PartReset(Integer D) {
    // Nothing changes after an ordinary draw item. Both passes must call this at the end of a draw
    // item, even a skipped one, or the rest of the page would be placed from the wrong top.
    if (Part == -1) return;
    Part = -1;
    if (D == StartNo) TopY = Data.GetPageTop2(PageNo, GlobalPageNo);
  }
  TRVMultiDrawItemPart* PartObject(Integer D) const { return Part >= 0 ? Data.GetDrawItemPart(D, Part) : nullptr; }

  void PageBackground();
  void Items();
  Integer SectionEnd(Integer D);
  void ParagraphBackground(Integer D);
  void SemiTransparentParaBack(const TRect& Back, Integer ParaNo);
  void TextBackgrounds(Integer D);
  void VerticalExtent(Integer D, Integer& Top, Integer& Bottom);
  void DrawObject(Integer D);
  void RectBackgroundAndBorder(Integer D, TCustomRVItemInfo* Item, Integer X, TRVMultiDrawItemPart* PartObj);
  void PrintThroughBitmap(Integer D, TCustomRVItemInfo* Item, Integer X, TRVMultiDrawItemPart* PartObj);
  void DrawTextItem(Integer D);
};

void TPagePainter::Run() {
  // 1-2. The style sheet, the view's answers and the device.
  Style = Data.GetRVStyle();
  // The error is raised before the canvas is touched.
  if (!Style) RaiseVazeVedaError(TRVErrorMessage::rverrPrintStyleNotAssigned);
  GI = Style->GraphicInterface();
  View = Data.GetPrintableView();
  ForMetafile = View && View->MetafileCompatibility();
  Control = View ? View->GetViewControl() : Data.GetParentControl();
  ColorMode = Data.GetPrintColorMode();
  Data.FillScreenAndDevice(SaD);
  Canvas->Brush()->SetStyle(bsClear);
  // A bitmap from an earlier page must not serve as the backdrop of this one; DrawBackToBitmap
  // copies from it whenever it exists.
  Data.FBackgroundBmp.reset();
  // 3. The draw items of the page and the printed items.
  Data.GetDrawItemsRange(PageNo, StartNo, EndNo, Part);
  Data.GetPrintableItemsRange(MinItemNo, MaxItemNo);
  AreaLeft = Data.GetPrintableAreaLeft(GlobalPageNo);
  AreaTop = Data.GetPrintableAreaTop(GlobalPageNo);
  // 4-5. The page background, for a page whose first item is printed.
  const bool firstInRange = NoDrawItems() || InRange(DI(StartNo)->ItemNo);
  // A page without draw items counts as in range and still gets its background.
  if (firstInRange) PageBackground();
  // Comes after the page background, which would otherwise cover what is painted here, and before
  // the items, so that they lie on top.
  Data.PaintBeforePage(Canvas, GlobalPageNo, Printing, Preview, Correction, firstInRange);
  // 6-7. The items; the temporaries go however drawing ends.
  if (Data.HasPage(PageNo)) {
    // The bitmap and the draw item pointer live in the document and outlast this painter, so they
    // are cleared before the exception goes on.
    try {
      Items();
    } catch (...) {
      Data.FBackgroundBmp.reset();
      Data.FDrawItem = nullptr;
      throw;
    }
  }
  Data.FBackgroundBmp.reset();
  Data.FDrawItem = nullptr;
  // 8.
  const bool lastInRange = NoDrawItems() || InRange(DI(EndNo)->ItemNo);
  Data.PaintAfterPage(Canvas, GlobalPageNo, Printing, Preview, Correction, lastInRange);
}

// A picture background is composed once in screen pixels, printed, and kept for DrawBackToBitmap.
// Without a picture the area is simply filled with the document's colour.
void TPagePainter::PageBackground() {
  const Integer width = Data.GetWidth(), height = Data.GetContentHeightForPage(GlobalPageNo);
  TRVBackground* back = Data.GetBackgroundForPrinting();
  if (back && back->Style != bsNoBitmap && !back->EmptyImage()) {
    // A page has no scrolling: the tiles stay put.
    if (back->Style == bsTiledAndScrolled) back->Style = bsTiled;
    const Integer w = RVDeviceToScreenX(width, SaD), h = RVDeviceToScreenY(height, SaD);
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(pf32bit);
    bmp->SetSize(std::max<Integer>(w, 0), std::max<Integer>(h, 0));
    back->Draw(bmp->Canvas(), TRect(0, 0, w, h), 0, 0, 0, 0, w, h, Data.GetColor(), 100000, false, true, GI, &Data,
               Data.GetSourceRVData(), false, Style, SaD.ppiyScreen);
    // The document owns the bitmap from here on; Run releases it after the last item.
    Data.FBackgroundBmp = std::move(bmp);
    RVDrawOrPrintGraphic(Canvas, AreaLeft, AreaTop, GI, !Printing, Data.FBackgroundBmp.get(), &SaD, -1, -1);
    return;
  }
  // With no colour, or with a parent that paints the background, the canvas is left as it is.
  if (Data.ParentDrawsBack || Data.GetColor() == clNone) return;
  GI->FillColorRect(Canvas, Bounds(AreaLeft, AreaTop, width, height),
                    ColorToRGB(RVGetBackColorForMode(Control, Data.GetColor(), ColorMode)));
}

// Two passes over the same draw items. Backgrounds and borders come first, so a later paragraph's
// background cannot cover an item that is already drawn. Each pass starts from the same TopY and
// Part.
void TPagePainter::Items() {
  TopY = Data.GetPageTop(PageNo, GlobalPageNo);
  LeftMargin = RVScreenToDeviceX(Data.GetLeftMargin(), SaD);
  WorkBmp = std::make_unique<TBitmap>();
  WorkBmp->SetPixelFormat(pf32bit);
  Tops = Data.BuildTransformedYCoords();
  if (NoDrawItems()) return;

  // The first pass: paragraph backgrounds and borders, and text backgrounds, section by section.
  const Integer firstPart = Part;
  for (Integer D = StartNo; D <= EndNo; ++D) {
    LastPartRule(D);
    TCustomRVItemInfo* item = Item(D);
    // The first draw item of the page opens a section even in the middle of a paragraph; without
    // that, a paragraph continued from the page before would lose its background here.
    if ((D == StartNo || (ItemStart(D) && item->CanBeBorderStart())) && item->StyleNo != kPrintBreakStyle) {
      ParagraphBackground(D);
      TextBackgrounds(D);
    }
    // Comes after the section that begins with the split part is painted, so that section uses the
    // first top and later ones the second.
    PartReset(D);
  }
  // The first pass has moved TopY and Part, so both return to their values for the start of the
  // page.
  TopY = Data.GetPageTop(PageNo, GlobalPageNo);
  Part = firstPart;
  // ParagraphBackground leaves the style pointing at the last paragraph it handled; the link is
  // cut before items are drawn.
  Style->ItemNo = -1;
  Style->RVData = nullptr;

  // The second pass: the items.
  const TRVOptions options = Data.GetOptions();
  TCustomRVData* source = Data.GetSourceRVDataForPrinting();
  if (!source) source = &Data;
  for (Integer D = StartNo; D <= EndNo; ++D) {
    TRVDrawLineInfo* d = DI(D);
    // DrawBackToBitmap finds the item and its paragraph through this pointer, so it must be set
    // before DrawObject.
    Data.FDrawItem = d;
    if (d->ItemNo < MinItemNo) {
      // A skipped item may be the split part that begins the page, and the items after it still
      // need the second top.
      PartReset(D);
      continue;
    }
    // Leaving the loop relies on draw items standing in the order of their items.
    if (d->ItemNo > MaxItemNo) break;
    LastPartRule(D);
    TCustomRVItemInfo* item = Item(D);
    const Integer y = Y(D);
    if (item->GetBoolValueEx(rvbpJump, Style))
      Data.NotifyHyperlinkDrawn(source, d->ItemNo, Bounds(d->Left + AreaLeft, y - TopY, d->Width, d->Height));
    // A checkpoint is reported once for its item on the page: at the item's first draw item, and
    // for a split object at its first part or when it is whole.
    if (TRVCPInfo* cp = item->Checkpoint(); cp && ItemStart(D) && Part <= 0) {
      Data.FItemTop = y - TopY;
      Data.NotifyCheckpointDrawn(source, d->ItemNo, d->Left + AreaLeft, Data.FItemTop);
      if (options.Contains(rvoShowCheckpoints))
        Style->DrawCheckpoint(Canvas, d->Left + AreaLeft, Data.FItemTop, AreaLeft, Data.GetWidth(), &Data, d->ItemNo,
                              0, cp->RaiseEvent, Control);
    }
    // A negative style number marks an object; zero and above is a text style.
    if (Data.GetActualStyle(item) < 0)
      DrawObject(D);
    else
      DrawTextItem(D);
    PartReset(D);
  }
}

// ---------------------------------------------------------------------------------------------
// Paragraph and text backgrounds

// The draw items of a section: up to the next one that starts an item able to start a border,
// not beyond the page.
Integer TPagePainter::SectionEnd(Integer D) {
  // Returns the index after the section, so draw item D belongs to it in any case. With the page
  // ending at 9 and borders starting at 3 and 6, a call for 3 returns 6 and a call for 6 returns
  // 10.
  Integer end = D + 1;
  while (end <= EndNo && !(ItemStart(end) && Item(end)->CanBeBorderStart())) ++end;
  return end;
}

// The top and bottom of draw item D on the page (before moving by TopY): a split part that
// begins the page is as high as its part, a split object that ends the page as its first part.
void TPagePainter::VerticalExtent(Integer D, Integer& Top, Integer& Bottom) {
  TRVDrawLineInfo* d = DI(D);
  Top = Y(D) - d->GetExtraSpaceAbove();
  Bottom = Y(D) + d->Height + d->GetExtraSpaceBelow();
  // Works from the current value of Part, so it has to be called before PartReset for that draw
  // item.
  if (D == StartNo && Part >= 0) {
    if (TRVMultiDrawItemPart* part = Data.GetDrawItemPart(D, Part)) {
      Top = Y(D);
      Bottom = Y(D) + part->Height;
    }
  } else if (D == EndNo && EndNo != StartNo) {
    // For an object at y 1000 that is 500 high and has a first part of 120, the bottom becomes
    // 1120 instead of 1500 plus the space below.
    if (TRVMultiDrawItemPart* part = Data.GetDrawItemPart(D, 0)) Bottom = Y(D) + part->Height;
  }
}

void TPagePainter::ParagraphBackground(Integer D) {
  TRVDrawLineInfo* d = DI(D);
  if (!InRange(d->ItemNo)) return;
  const Integer paraNo = Data.GetDisplayedItemParaNo(d->ItemNo);
  TParaInfo* para = Style->ParaStyles()->GetItem(paraNo);
  // With the paragraph stored and no draw item set, DrawBackToBitmap takes the paragraph as its
  // subject instead of an item.
  Data.FParaStyle = para;
  Data.FDrawItem = nullptr;
  const TRVBackgroundRect* back = para->Background();
  // A paragraph with neither border nor visible background is skipped, unless a handler of
  // OnDrawParaBack may want to draw something itself.
  if (para->Border()->Style() == rvbNone && (back->Color() == clNone || back->Opacity() < 1) && !Style->OnDrawParaBack)
    return;
  TRect r;
  // A hanging first line widens the box, an ordinary indent does not: with a left indent of 100, a
  // first indent of -30 gives 70 and one of 30 gives 100, before margins.
  r.Left = DevX(para->LeftIndent()) + LeftMargin + AreaLeft + std::min<Integer>(DevX(para->FirstIndent()), 0);
  r.Right = LeftMargin + AreaLeft + Data.TextWidth - DevX(para->RightIndent());
  const Integer end = SectionEnd(D);
  for (Integer j = D; j < end; ++j) {
    Integer top = 0, bottom = 0;
    VerticalExtent(j, top, bottom);
    // The first draw item sets the extent and the others can only enlarge it, since the tallest
    // object of a line need not be the first.
    r.Top = j == D ? top : std::min<Integer>(r.Top, top);
    r.Bottom = j == D ? bottom : std::max<Integer>(r.Bottom, bottom);
  }
  r.Offset(0, -TopY);
  --r.Right;
  --r.Bottom;
  // The background uses a padded copy because the border further down is drawn from the unpadded
  // rectangle.
  TRect padded = r;
  back->PrepareDrawSaD(padded, Style, SaD);
  Style->ItemNo = d->ItemNo;
  Style->RVData = &Data;
  // Added to a canvas position, the two shifts give back the document position: x loses AreaLeft
  // and y regains TopY.
  Style->XShiftParam = -AreaLeft;
  Style->YShiftParam = TopY;
  // On paper, or where transparent drawing is not allowed, a partly transparent colour is composed
  // in a bitmap. Paragraphs without a colour still go to DrawParaBack, which gives a handler its
  // chance.
  if (Printing || !Data.AllowTransparentDrawing()) {
    if (back->Color() != clNone && back->Opacity() < 100000)
      SemiTransparentParaBack(padded, paraNo);
    else
      Style->DrawParaBack(Canvas, paraNo, padded, true, ColorMode, false, Control);
  } else {
    Style->DrawParaBack(Canvas, paraNo, padded, true, ColorMode, true, Control);
  }
  // The border follows the background so that its lines are not painted over.
  para->Border()->DrawSaD(r, Canvas, Style, SaD, ColorMode, GI, Control);
}

// A semi-transparent background on paper is composed over what lies beneath it. Failing to make
// the bitmap falls back to the plain background; failing later leaves it undrawn.
void TPagePainter::SemiTransparentParaBack(const TRect& Back, Integer ParaNo) {
  bool ready = false;
  try {
    TBitmap bmp;
    bmp.SetPixelFormat(pf32bit);
    const Integer w = RVDeviceToScreenX(Back.Width(), SaD), h = RVDeviceToScreenY(Back.Height(), SaD);
    // At least one pixel each way, so a very thin paragraph still has a bitmap.
    bmp.SetSize(std::max<Integer>(w, 1), std::max<Integer>(h, 1));
    // DrawBackToBitmap may leave places outside the document untouched; they stay white.
    GI->FillColorRect(bmp.Canvas(), TRect(0, 0, bmp.GetWidth(), bmp.GetHeight()), ColorToRGB(clWhite));
    ready = true;
    // The position is converted from the canvas to the printable area by removing AreaLeft and
    // AreaTop, as that method expects. It is already complete, so RelativeToItem is false.
    Data.DrawBackToBitmap(RVDeviceToScreenX(Back.Left - AreaLeft, SaD), RVDeviceToScreenY(Back.Top - AreaTop, SaD),
                          &bmp, SaD, -1, false, true, true, GlobalPageNo);
    RVDrawOrPrintGraphic(Canvas, Back.Left, Back.Top, GI, !Printing, &bmp, &SaD, -1, -1);
  } catch (...) {
    if (!ready) Style->DrawParaBack(Canvas, ParaNo, Back, true, ColorMode, false, Control);
  }
}

// Neighbouring draw items with the same text style on one line are joined into a run and painted
// with a single call. In a line with styles 2, 2 and 5, the first two form one run and the third
// its own.
void TPagePainter::TextBackgrounds(Integer D) {
  if (Style->TextBackgroundKind() == rvtbkSimple && !Style->OnDrawTextBack) return;
  const bool lines = Style->TextBackgroundKind() == rvtbkLines;
  const Integer end = SectionEnd(D);
  for (Integer j = D; j < end; ++j) {
    TCustomRVItemInfo* item = Item(j);
    if (item->StyleNo < 0) continue;
    const Integer styleNo = Data.GetActualStyle(item);
    Integer k = j;
    while (k + 1 < end && !DI(k + 1)->FromNewLine && Item(k + 1)->StyleNo >= 0 &&
           Data.GetActualStyle(Item(k + 1)) == styleNo)
      ++k;
    Integer left = DI(j)->Left, right = DI(j)->Left + DI(j)->Width, top = 0, bottom = 0;
    VerticalExtent(j, top, bottom);
    for (Integer m = j + 1; m <= k; ++m) {
      Integer t = 0, b = 0;
      VerticalExtent(m, t, b);
      left = std::min(left, DI(m)->Left);
      right = std::max(right, DI(m)->Left + DI(m)->Width);
      top = std::min(top, t);
      bottom = std::max(bottom, b);
    }
    if (lines) {
      // The whole line, whatever the run's own height.
      Integer first = j;
      while (first > 0 && !DI(first)->FromNewLine) --first;
      // Goes over the whole line, possibly past the section or the page's last draw item, so runs
      // of different styles in it get the same top and bottom.
      for (Integer m = first; m < Data.DrawItems.Count() && (m == first || !DI(m)->FromNewLine); ++m) {
        Integer t = 0, b = 0;
        VerticalExtent(m, t, b);
        top = std::min(top, t);
        bottom = std::max(bottom, b);
      }
    }
    Style->DrawTextBack(Canvas, DI(j)->ItemNo, styleNo, &Data, left + AreaLeft, top - TopY, right - left,
                        bottom - top, TRVTextDrawStates(), true, ColorMode, Control);
    // The loop continues after the run; otherwise its later draw items would be painted again.
    j = k;
  }
}

// ---------------------------------------------------------------------------------------------
// Objects

void TPagePainter::DrawObject(Integer D) {
  TRVDrawLineInfo* d = DI(D);
  TCustomRVItemInfo* item = Item(D);
  auto* floating = dynamic_cast<TRVFloatingDrawLineInfo*>(d);
  // A floating object's place is separate from that of the line it is anchored in, so its top
  // comes from another method. FItemTop must be right before either way of drawing, as both read
  // it.
  Data.FItemTop = (floating ? Data.GetTransformedDItemObjectTop(D) : Y(D)) - TopY;
  TRVMultiDrawItemPart* part = PartObject(D);
  const Integer x = d->GetObjectLeft() + AreaLeft;
  const bool noMetafiles = Data.UsesNoMetafiles();
  // The detour matters on paper or where transparent drawing is unavailable. The item then decides
  // through its properties, depending on whether metafiles are ruled out, usable, or being
  // recorded.
  const bool viaBitmap =
      (Printing || !Data.AllowTransparentDrawing()) &&
      ((!noMetafiles && item->GetBoolValueEx(rvbpPrintToBMP, Style)) ||
       (noMetafiles && item->GetBoolValueEx(rvbpPrintToBMPIfNoMetafiles, Style)) ||
       (ForMetafile && !item->GetBoolValueEx(rvbpPrintSupportsMetafiles, Style)));
  if (viaBitmap) {
    PrintThroughBitmap(D, item, x, part);
    return;
  }
  // Full-width items receive the right end of the text in x2 and get no box here. For the others
  // x2 stays 0 and the box is drawn first, beneath the item.
  Integer x2 = 0;
  if (item->GetBoolValue(rvbpFullWidth))
    x2 = LeftMargin + AreaLeft + Data.TextWidth;
  else
    RectBackgroundAndBorder(D, item, x, part);
  item->Print(Canvas, x, Data.FItemTop, x2, Printing, Preview, Correction, SaD, part, ColorMode, &Data, D,
              GlobalPageNo, ForMetafile);
}

void TPagePainter::RectBackgroundAndBorder(Integer D, TCustomRVItemInfo* Item, Integer X,
                                           TRVMultiDrawItemPart* PartObj) {
  auto* rect = dynamic_cast<TRVRectItemInfo*>(Item);
  if (!rect) return;
  TRVDrawLineInfo* d = DI(D);
  // The outer spacing lies outside the box. At X 100 with a width of 300 and a spacing of 10, the
  // box runs from 110 to 390.
  const Integer h = DevX(rect->OuterHSpacing), v = DevY(rect->OuterVSpacing);
  const Integer height = PartObj ? PartObj->Height : d->GetObjectHeight();
  const TRect box(X + h, Data.FItemTop + v, X + d->GetObjectWidth() - h, Data.FItemTop + height - v);
  if (rect->BackgroundColor != clNone && !Item->GetBoolValue(rvbpItemPrintsBackground)) {
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(ColorToRGB(RVGetBackColorForMode(Control, rect->BackgroundColor, ColorMode)));
    GI->FillRect(Canvas, box);
  }
  if (rect->BorderWidth >= 1 && rect->BorderColor != clNone) {
    // The inside-frame style keeps a thick border within the box; a solid pen would be centred on
    // its edge.
    Canvas->Pen()->SetStyle(psInsideFrame);
    // A border that comes to less than one device pixel is still drawn one pixel wide.
    Canvas->Pen()->SetWidth(std::max<Integer>(DevY(rect->BorderWidth), 1));
    Canvas->Pen()->SetColor(ColorToRGB(RVGetColorForMode(Control, rect->BorderColor, ColorMode)));
    // Rectangle fills its interior with the current brush, so the brush is cleared to keep the
    // background just painted.
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->Rectangle(box.Left, box.Top, box.Right, box.Bottom);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(1);
  }
  Canvas->Brush()->SetStyle(bsClear);
}

// Composes the object in screen pixels: WorkBmp first receives what lies behind the object, then
// the object paints itself over it, and the result is put on the page. The box around it goes
// straight to the canvas.
void TPagePainter::PrintThroughBitmap(Integer D, TCustomRVItemInfo* Item, Integer X, TRVMultiDrawItemPart* PartObj) {
  TRVDrawLineInfo* d = DI(D);
  const bool ownBack = Item->GetBoolValue(rvbpItemPrintsBackground);
  // The picture's size in screen pixels.
  const Integer padX = ownBack ? 2 * ScrX(Item->GetPadding()) : 0, padY = ownBack ? 2 * ScrY(Item->GetPadding()) : 0;
  const Integer height = PartObj ? PartObj->GetImageHeight() : Item->GetImageHeight(Style, SaD.ppiyScreen) + padY;
  Integer width;
  if (Item->GetBoolValue(rvbpFullWidth))
    width = RVDeviceToScreenX(Data.GetWidth() - RVScreenToDeviceX(Data.GetRightMargin(), SaD) - d->Left, SaD);
  else if (Item->GetBoolValue(rvbpSpecialPrintImageWidth))
    width = RVDeviceToScreenX(d->Width, SaD) - 2 * ScrX(Item->GetBorderWidth());
  else
    width = Item->GetImageWidth(Style, SaD.ppixScreen) + padX;
  // Where the picture lies inside the item's box.
  Integer insetX = ScrX(Item->GetBorderWidth()), insetY = ScrY(Item->GetBorderHeight());
  // An item that prints its own background also covers its padding, so its bitmap starts directly
  // inside the border: spacing plus border width, with the padding counted in the size above.
  if (ownBack) {
    auto* rect = dynamic_cast<TRVRectItemInfo*>(Item);
    insetX = rect ? ScrX(rect->OuterHSpacing) + ScrX(rect->BorderWidth) : 0;
    insetY = rect ? ScrY(rect->OuterVSpacing) + ScrY(rect->BorderWidth) : 0;
  }
  // Precedes the size check, so an object with an empty picture still shows its box.
  RectBackgroundAndBorder(D, Item, X, PartObj);
  if (width <= 0 || height <= 0) return;
  WorkBmp->SetSize(width, height);
  // The insets are added because the bitmap starts inside the item's box; without them the
  // backdrop would be shifted against the page.
  Data.DrawBackToBitmap(RVDeviceToScreenX(d->GetObjectLeft(), SaD) + insetX,
                        RVDeviceToScreenY(Data.FItemTop - AreaTop, SaD) + insetY, WorkBmp.get(), SaD, -1, false, true,
                        true, GlobalPageNo);
  // The page canvas stays locked while the item paints into the bitmap.
  bool printed = false;
  Canvas->Lock();
  try {
    if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(Item))
      printed = picture->PrintToBitmapEx(WorkBmp.get(), clNone, Preview, &Data, PartObj);
    else
      printed = Item->PrintToBitmap(WorkBmp->Canvas(), Preview, &Data, D, PartObj, ColorMode);
  } catch (...) {
    // The lock has to be released on the way out as well, since the callers only clean up the
    // document's fields.
    Canvas->Unlock();
    throw;
  }
  Canvas->Unlock();
  // When the item reports that it painted nothing, the bitmap holds just the backdrop and is not
  // put on the page.
  if (!printed) return;
  Integer w = width, h = height;
  // The size on the page is rescaled, not the bitmap. At 96 units per inch and a document
  // resolution of 192, a picture of 200 pixels is output as 100.
  if (Item->GetBoolValueEx(rvbpImageSizeInDocDPI, Style) && SaD.ppiDocument > 0) {
    w = MulDiv(w, Style->UnitsPixelsPerInch(), SaD.ppiDocument);
    h = MulDiv(h, Style->UnitsPixelsPerInch(), SaD.ppiDocument);
  }
  // The insets return to device pixels here, and the height goes before the width in this call.
  RVDrawOrPrintGraphic(Canvas, X + RVScreenToDeviceX(insetX, SaD), Data.FItemTop + RVScreenToDeviceY(insetY, SaD), GI,
                       Preview, WorkBmp.get(), &SaD, h, w);
}

// ---------------------------------------------------------------------------------------------
// Text

void TPagePainter::DrawTextItem(Integer D) {
  TRVDrawLineInfo* d = DI(D);
  TCustomRVItemInfo* item = Item(D);
  const Integer styleNo = Data.GetActualStyle(item);
  const TRVBiDiMode paraBiDi = Data.GetParaBiDiMode(Data.GetDisplayedItemParaNo(d->ItemNo));
  // Backgrounds of runs came with the first pass.
  if (Style->TextBackgroundKind() != rvtbkSimple) {
    // Only the colour of the letters is set, and the clear brush keeps text output from painting
    // over the run backgrounds.
    Style->ApplyStyleTextColor(Canvas, styleNo, TRVTextDrawStates(), true, ColorMode, Control);
    Canvas->Brush()->SetStyle(bsClear);
  } else {
    Style->ApplyStyleColor(Canvas, styleNo, TRVTextDrawStates(), true, ColorMode, Control);
  }
  Style->ApplyStyle(Canvas, styleNo, paraBiDi, View && View->CanUseCustomPPI(), true, nullptr, false, false,
                    Data.UseVerticalFonts(), &SaD, SaD.ppiyScreen);
  TFontInfo* fi = Style->TextStyles()->GetItem(styleNo);
  const bool special = Data.AreSpecialCharactersShown() && RVSpecialCharactersInPrint;
  TRVUnicodeString text;
  RVGetDisplayText(Data.DrawItems.GetString(D, Data.Items()), fi->StyleEx().Contains(rvfsAllCaps),
                   Data.IsDrawItemLastOnWrappedLine(D), special, false, fi->IsSymbolCharset(), text);
  // Text is laid out against the canvas used for formatting, if there is one, so that it fits the
  // widths found then. The page canvas is the fallback.
  TCanvas* reference = Data.GetFormatCanvasEx(nullptr);
  if (!reference) reference = Canvas;
  const Integer spaceAtLeft = d->GetSpaceAtLeft();
  // The space at the left joins the width only when the page canvas itself is the reference.
  const Integer width = d->Width + (reference == Canvas ? spaceAtLeft : 0);
  const Integer y = Y(D);
  Canvas->RequiredState(false, true, false);
  // The baseline keeps its distance from the draw item's top even when y was transformed. With a
  // top of 1000, a baseline of 1012, y 1100 and TopY 900, the text stands at 200 and its baseline
  // at 212.
  Style->DrawStyleText(text, Canvas, d->ItemNo, d->Offs, styleNo, &Data, spaceAtLeft, d->Left + AreaLeft, y - TopY,
                       width, d->Height, y + d->BaseLine - d->Top - TopY, d->GetTextWidth(), d->GetSpaceCount(),
                       TRVTextDrawStates(), true, Preview && Correction, ForMetafile, ColorMode, paraBiDi, reference,
                       d->GetLeftNoExpandIndex() - 1, d->GetRightNoExpandIndex() - 1, &SaD, Control);
}

}  // namespace

// The painter is a temporary, so nothing but the document's own fields carries over between pages.
void TCustomPrintableRVData::DrawPage(Integer PageNo, Integer GlobalPageNo, TCanvas* Canvas, bool Printing,
                                      bool Preview, bool Correction) {
  TPagePainter(*this, PageNo, GlobalPageNo, Canvas, Printing, Preview, Correction).Run();
}
