// Sidenotes and text boxes on pages: each box of a printed document gets a printable document of
// its own on every page its anchor lands on, sized by its width and height kinds and placed
// relative to the page, its margins (inner and outer by the page's parity), its text area, or the
// line, paragraph or character of its anchor; the boxes of one side of the text are drawn with
// their fill, clipped content and frame.
#include <algorithm>
#include <memory>

#include "Controls.h"
#include "Graphics.h"
#include "PtblRV.h"
#include "RVFuncs.h"
#include "RVGrIn.h"
#include "RVItem.h"
#include "RVParaInfo.h"
#include "RVSidenote.h"
#include "RVStyle.h"
#include "RVTableServices.h"

namespace {

// The first draw item of an item. A printable document shares its items with another document, so
// the items do not record its draw items: they are looked up (draw items follow item order; a
// linear walk covers a layout where they do not).
Integer FirstDrawItemOf(TCustomRVFormattedData& Data, Integer ItemNo) {
  const Integer n = Data.DrawItems.Count();
  Integer lo = 0, hi = n;
  while (lo < hi) {
    const Integer mid = lo + (hi - lo) / 2;
    if (Data.DrawItems[mid]->ItemNo < ItemNo)
      lo = mid + 1;
    else
      hi = mid;
  }
  // The binary search result counts only if it is an exact match whose predecessor belongs to
  // another item. Otherwise the order may be broken, and the walk below decides.
  if (lo < n && Data.DrawItems[lo]->ItemNo == ItemNo && (lo == 0 || Data.DrawItems[lo - 1]->ItemNo != ItemNo))
    return lo;
  for (Integer d = 0; d < n; ++d)
    if (Data.DrawItems[d]->ItemNo == ItemNo) return d;
  return -1;
}

// A length or share of a reference length: R x Value / 100000, halves to even.
Integer Share(Integer Reference, Integer Value) {
  // A Value of 100000 is the whole reference, so Share(600, 50000) is 300. The product is formed
  // in long double, so it is not bound by the range of Integer.
  return static_cast<Integer>(Round(static_cast<long double>(Reference) * Value / 100000.0L));
}

// The page-level values a box is measured against on page N.
struct TPageFrame {
  TPrintableRVData* Main;
  Integer N;
  Integer PW, PH, ViewWidth;
  // Coordinates start at the edge of the printable area, not of the paper: the paper runs from
  // -PhysM.Left to PW + PhysM.Right, and likewise vertically.
  TRect PhysM, Margins;
  Integer AreaLeft, ContentHeight;

  TPageFrame(TPrintableRVData* AMain, Integer APageNo) : Main(AMain), N(APageNo) {
    PW = Main->GetPageWidth();
    PH = Main->GetPageHeight();
    TCustomPrintableRV* view = Main->PrintableView();
    ViewWidth = view ? view->Width() : Main->GetWidth();
    PhysM = Main->PhysM;
    Margins = Main->GetTmpMForPage(N);
    AreaLeft = Main->GetPrintableAreaLeft(N);
    ContentHeight = Main->GetContentHeightForPage(N);
  }
  // Odd pages have their inner margin on the left, even pages on the right; widths and intervals
  // both rely on this test and must agree.
  bool Odd() const { return N % 2 == 1; }
  // The page's left and right margins, from the physical edges.
  Integer LeftMarginWidth() const { return AreaLeft + PhysM.Left; }
  // The paper's right edge less the right edge of the text area. With PW 1000, PhysM.Right 20,
  // AreaLeft 80 and ViewWidth 800 the margin is 140.
  Integer RightMarginWidth() const { return PW + PhysM.Right - AreaLeft - ViewWidth; }
};

// The result is the outer width, paddings included; PlaceBox takes them off. An absolute width is
// converted to device pixels and returned at once, while the relative kinds choose a reference
// length that is scaled by Share.
Integer BoxWidth(const TRVBoxProperties* Box, const TPageFrame& F, TRVStyle* Style, const TRVScreenAndDevice& SaD) {
  Integer R = 0;
  switch (Box->WidthType()) {
    case rvbwtAbsolute: return Style->GetAsDevicePixelsX(Box->Width(), SaD, 0);
    case rvbwtRelPage: R = F.PW + F.PhysM.Left + F.PhysM.Right; break;
    case rvbwtRelMainTextArea: R = F.ViewWidth; break;
    case rvbwtRelLeftMargin: R = F.LeftMarginWidth(); break;
    case rvbwtRelRightMargin: R = F.RightMarginWidth(); break;
    case rvbwtRelInnerMargin: R = F.Odd() ? F.LeftMarginWidth() : F.RightMarginWidth(); break;
    case rvbwtRelOuterMargin: R = F.Odd() ? F.RightMarginWidth() : F.LeftMarginWidth(); break;
  }
  return Share(R, Box->Width());
}

// Works as BoxWidth does, on the vertical axis. PlaceBox does not call it for rvbhtAuto, where the
// height comes from the formatted content instead.
Integer BoxHeight(const TRVBoxProperties* Box, const TPageFrame& F, TRVStyle* Style, const TRVScreenAndDevice& SaD) {
  Integer R = 0;
  switch (Box->HeightType()) {
    case rvbhtAbsolute:
    case rvbhtAuto: return Style->GetAsDevicePixelsY(Box->Height(), SaD, 0);
    case rvbhtRelPage: R = F.PH + F.PhysM.Top + F.PhysM.Bottom; break;
    case rvbhtRelMainTextArea: R = F.ContentHeight; break;
    case rvbhtRelTopMargin: R = F.Margins.Top + F.PhysM.Top; break;
    case rvbhtRelBottomMargin: R = F.Margins.Bottom + F.PhysM.Bottom; break;
  }
  return Share(R, Box->Height());
}

// Where a box starts on an axis: by an offset, a share of the interval [A, B], or an alignment
// in it (the free space F may be negative: a box wider than its interval starts before it).
Integer Place(TRVFloatPositionKind Kind, Integer Alignment, Integer A, Integer B, Integer Offset, Integer PadBefore,
              Integer PadAfter, Integer Size) {
  switch (Kind) {
    // The returned coordinate is where the content starts, after the leading padding, and not the
    // outer edge of the box.
    case rvfpkAbsPosition: return A + Offset + PadBefore;
    case rvfpkPercentPosition: return A + Share(B - A, Offset) + PadBefore;
    case rvfpkAlignment: break;
  }
  // The space left once the content and both paddings are set in the interval. For A = 100, B =
  // 500, paddings of 10 and Size 200 it is 180: alignment 1 returns 200, and alignment 2 returns
  // 290, so that the content ends at 490 and the padding at 500.
  const Integer F = B - A - PadBefore - PadAfter - Size;
  switch (Alignment) {
    case 1: return A + F / 2 + PadBefore;
    case 2: return A + F + PadBefore;
    default: return A + PadBefore;
  }
}

// Gives the stretch of the page that a horizontal anchor refers to. rvhanCharacter has no such
// stretch and falls to the empty default; PlaceBox uses the anchor's rectangle for it.
void HorizontalInterval(TRVHorizontalAnchor Anchor, const TPageFrame& F, Integer& A, Integer& B) {
  const Integer AL = F.AreaLeft, AR = F.AreaLeft + F.ViewWidth;
  const Integer pageLeft = -F.PhysM.Left, pageRight = F.PW + F.PhysM.Right;
  switch (Anchor) {
    case rvhanPage: A = pageLeft, B = pageRight; break;
    case rvhanLeftMargin: A = pageLeft, B = AL; break;
    case rvhanRightMargin: A = AR, B = pageRight; break;
    case rvhanMainTextArea: A = AL, B = AR; break;
    case rvhanInnerMargin:
      if (F.Odd())
        A = pageLeft, B = AL;
      else
        A = AR, B = pageRight;
      break;
    case rvhanOuterMargin:
      if (F.Odd())
        A = AR, B = pageRight;
      else
        A = pageLeft, B = AL;
      break;
    default: A = B = 0; break;
  }
}

void VerticalInterval(TRVVerticalAnchor Anchor, const TPageFrame& F, Integer& A, Integer& B) {
  // The text area is measured from the top margin down, so the bottom margin starts where the
  // content height ends. The line and paragraph anchors get the empty default below, because
  // PlaceBox takes their interval from the anchor.
  const Integer top = F.Margins.Top, bottom = F.ContentHeight + F.Margins.Top;
  switch (Anchor) {
    case rvvanPage: A = -F.PhysM.Top, B = F.PH + F.PhysM.Bottom; break;
    case rvvanTopMargin: A = -F.PhysM.Top, B = top; break;
    case rvvanMainTextArea: A = top, B = bottom; break;
    case rvvanBottomMargin: A = bottom, B = F.PH + F.PhysM.Bottom; break;
    default: A = B = 0; break;
  }
}

// The sidenote list of page N of a main document, made on first use; a header's or footer's own.
TRVSidenoteList* ListFor(TCustomMultiPagePtblRVData* RVData, Integer N) {
  // A header or footer keeps a single list whatever N is. The list stays owned by its document or
  // page record, and callers only borrow the pointer.
  if (auto* hf = dynamic_cast<TRVHeaderFooterRVData*>(RVData)) {
    if (!hf->Sidenotes) hf->Sidenotes = std::make_unique<TRVSidenoteList>();
    return hf->Sidenotes.get();
  }
  // Pages are numbered from 1 but stored from 0. A page that does not exist gives null, and
  // PlaceBox then places nothing.
  if (!RVData->Pages || N < 1 || N > RVData->Pages->Count()) return nullptr;
  TRVPageInfo* page = RVData->Pages->GetItem(N - 1);
  if (!page->Sidenotes) page->Sidenotes = std::make_unique<TRVSidenoteList>();
  return page->Sidenotes.get();
}

// Places one box on page N.
void PlaceBox(TCustomMultiPagePtblRVData* RVData, TPrintableRVData* Main, TRVSidenoteItemInfo* Item,
              TCustomPrintableRVData* PtRVData, Integer ItemNo, Integer N, Integer LocalPageNo) {
  TRVSidenoteList* list = ListFor(RVData, N);
  TRVStyle* style = Main->GetRVStyle();
  TCustomPrintableRV* view = Main->PrintableView();
  if (!list || !style || !view) return;
  const TRVScreenAndDevice& sad = Main->PrnSad;
  const TRVBoxProperties* box = Item->BoxProperties();
  const TRVBoxPosition* pos = Item->BoxPosition();
  const TPageFrame frame(Main, N);
  // 1.
  const Integer PL = box->GetTotalLeftPaddingSaD(style, &sad, 0), PT = box->GetTotalTopPaddingSaD(style, &sad, 0),
                PR = box->GetTotalRightPaddingSaD(style, &sad, 0),
                PB = box->GetTotalBottomPaddingSaD(style, &sad, 0);
  // 2.
  auto D = std::make_unique<TRVSidenotePtblRVData>(view, Item->Document(), RVData);
  const TRVBoxBackgroundRect* back = box->Background();
  // The fill is painted by RVDrawSidenotesOfPage before the content, so the box's own document
  // must not paint it again.
  D->ParentDrawsBack = true;
  D->Transparent = back->Color() == clNone || back->Opacity() < 100000;
  D->Sidenote = Item;
  D->FColor = back->Color();
  D->SidenoteItemRVData = PtRVData;
  D->SidenoteItemNo = ItemNo;
  // 3.
  D->Width = std::max<Integer>(BoxWidth(box, frame, style, sad) - PL - PR, 0);
  // Formatting needs the final width, and the height is read only afterwards. A box 300 wide with
  // paddings of 10 on each side is formatted at 280.
  D->FormatInRect();
  D->Height = D->DocumentHeight;
  // 4.
  Integer CH = D->DocumentHeight, VO = 0;
  if (box->HeightType() != rvbhtAuto) {
    // CH is the height of the content area and VO the shift of the text inside it. A box 200 high
    // with paddings of 10 has CH 180; a text 100 high leaves 80 free, so VO is 40 when centred and
    // 80 at the bottom.
    CH = std::max<Integer>(BoxHeight(box, frame, style, sad) - PT - PB, 0);
    const Integer free = CH - D->DocumentHeight;
    VO = box->VAlign() == tlCenter ? free / 2 : box->VAlign() == tlBottom ? free : 0;
    // Text taller than the box would give a negative shift. It starts at the top instead, and its
    // end is cut off by the clipping done when the box is drawn.
    VO = std::max<Integer>(VO, 0);
  }
  // 5. The anchor's own rectangles when the box follows it.
  TCustomRVData* parent = Item->ParentRVData();
  // Inside a table cell both axes go through the anchor lookup, even for page or margin anchors,
  // because the cell then stands in for the page.
  const bool inCell = pos->RelativeToCell() && parent && RVTableServices().IsTableCell(parent->GetSourceRVData());
  const bool useAnchorH = pos->HorizontalAnchor() == rvhanCharacter || inCell;
  const bool useAnchorV =
      pos->VerticalAnchor() == rvvanLine || pos->VerticalAnchor() == rvvanParagraph || inCell;
  TRect RHorz(0, 0, 0, 0), RVert(0, 0, 0, 0);
  if (useAnchorH || useAnchorV) {
    bool foundHere = false;
    if (!RVData->GetAnchorObjectCoords(PtRVData, ItemNo, N, LocalPageNo, pos->HorizontalAnchor(),
                                       pos->VerticalAnchor(), pos->RelativeToCell(), RHorz, RVert, foundHere)) {
      // A failed lookup does not drop the box: it is placed against an empty interval at 0, so its
      // offset alone decides where it stands.
      RHorz = RVert = TRect(0, 0, 0, 0);
    }
  }
  // 6.
  Integer A = 0, B = 0;
  // A and B serve both axes in turn, so top must be computed before they are overwritten with the
  // horizontal interval.
  if (useAnchorV)
    A = RVert.Top, B = RVert.Bottom;
  else
    VerticalInterval(pos->VerticalAnchor(), frame, A, B);
  const Integer top = Place(pos->VerticalPositionKind(), pos->VerticalAlignment(), A, B,
                            style->GetAsDevicePixelsY(pos->VerticalOffset(), sad, 0), PT, PB, CH);
  if (useAnchorH)
    A = RHorz.Left, B = RHorz.Right;
  else
    HorizontalInterval(pos->HorizontalAnchor(), frame, A, B);
  const Integer left = Place(pos->HorizontalPositionKind(), pos->HorizontalAlignment(), A, B,
                             style->GetAsDevicePixelsX(pos->HorizontalOffset(), sad, 0), PL, PR, D->Width);
  // FullRect is the content area without paddings, and drawing uses it for fill, clipping and
  // border. Only the document's own Top is moved by VO, so vertical alignment shifts the text but
  // not the box.
  D->FullRect = TRect(left, top, left + D->Width, top + CH);
  D->Left = left;
  D->Top = top + VO;
  // 7.
  list->Add(D.release());
}

}  // namespace

// Finds which item of Top holds the note, climbing from sub-document to parent. A note in a table
// cell yields the number of the table's item, also through nested tables; -1 means that Top was
// not reached.
Integer RVNoteItemNoInDocument(TCustomRVNoteItemInfo* Item, TCustomRVData* Top) {
  if (!Item || !Top) return -1;
  TCustomRVData* data = Item->ParentRVData();
  Integer itemNo = data ? data->GetItemNo(Item) : -1;
  TCustomRVData* wanted = Top->GetSourceRVData();
  // The bound stops a broken chain of parents, not a deep document.
  for (Integer depth = 0; data && itemNo >= 0 && depth < 10000; ++depth) {
    // Source data are compared because a printable document and its source share items but are
    // different objects.
    if (data->GetSourceRVData() == wanted || data == Top) return itemNo;
    std::unique_ptr<TRVStoreSubRVData> location;
    Integer parentItemNo = -1;
    // The parent's item number has to be asked of the current level before data moves up; after
    // that it would belong to the wrong document.
    data->GetParentInfo(parentItemNo, location);
    data = data->GetAbsoluteParentData();
    itemNo = parentItemNo;
  }
  return -1;
}

// Walks the sidenotes of the source document, finds the page of each anchor with GetPageNo and
// lets PlaceBox add a box per page. An anchor on page 4 with a localPageCount of 3 gets boxes on
// pages 4, 5 and 6. Pages must already be laid out, since a main document without them has no list
// to fill. Boxes are appended and nothing here empties the lists, so one call per layout is
// expected.
void RVPlaceSidenotesOnPages(TCustomMultiPagePtblRVData* RVData, TPrintableRVData* PrintableRVData,
                             TRVHFType HFType) {
  if (!RVData || !PrintableRVData) return;
  const bool headerOrFooter = dynamic_cast<TRVHeaderFooterRVData*>(RVData) != nullptr;
  // 1.
  TCustomRVData* S = RVData->GetSourceRVDataForPrintingEx();
  if (!S) return;
  const bool allowHidden = RVData->GetOptions().Contains(rvoShowHiddenText);
  for (TRVSidenoteItemInfo* item = RVGetFirstSidenoteInRVData(S, allowHidden); item;
       item = RVGetNextSidenoteInRVData(S, item, allowHidden)) {
    // 2.
    auto* parent = dynamic_cast<TCustomRVFormattedData*>(item->ParentRVData());
    if (!parent) continue;
    const Integer itemNo = parent->GetItemNo(item);
    Integer pageNo = -1, localPageNo = 0, localPageCount = 0;
    TCustomPrintableRVData* ptData = nullptr;
    // Anchors in S itself are resolved by comparing page starts, those in cells through the draw
    // items. ptData receives the printable document that holds the anchor, which PlaceBox needs
    // for the coordinates.
    if (itemNo < 0 ||
        !RVData->GetPageNo(parent, itemNo, 1, S, pageNo, localPageNo, localPageCount, ptData) || !ptData)
      continue;
    // 3. A header's or footer's boxes stand on a page of their kind.
    if (headerOrFooter) pageNo = HFType == rvhftFirstPage ? 1 : HFType == rvhftEvenPages ? 2 : 3;
    // 4. An object split over pages repeats its boxes on each of them.
    // The printable document that holds the anchor shares the items of the anchor's document.
    for (Integer n = pageNo; n < pageNo + std::max<Integer>(localPageCount, 1); ++n)
      PlaceBox(RVData, PrintableRVData, item, ptData, itemNo, n, localPageNo + (n - pageNo));
  }
}

// PageNo selects the list of boxes, while GlobalPageNo is the page used for offsets and for
// drawing the content. A call draws only the boxes of one PositionInText, so each side of the text
// needs a call of its own.
void RVDrawSidenotesOfPage(TCustomMultiPagePtblRVData* RVData, TCanvas* Canvas, Integer PageNo,
                           Integer GlobalPageNo, bool Printing, bool Preview, bool Correction,
                           TRVFloatPositionInText PositionInText, bool DoPostFormat) {
  if (!RVData || !Canvas) return;
  // 1.
  TRVSidenoteList* list = RVData->GetSidenoteList(PageNo);
  TRVStyle* style = RVData->GetRVStyle();
  if (!list || list->Count() == 0 || !style) return;
  Integer minItemNo = 0, maxItemNo = -1;
  RVData->GetPrintableItemsRange(minItemNo, maxItemNo);
  TRVScreenAndDevice sad{};
  RVData->FillScreenAndDevice(sad);
  auto* hf = dynamic_cast<TRVHeaderFooterRVData*>(RVData);
  // A header or footer is drawn as part of a parent document, so the background behind its boxes
  // is taken from that parent.
  TCustomPrintableRVData* B = hf && hf->FParentPrintData ? hf->FParentPrintData : RVData;
  TCustomRVData* S = RVData->GetSourceRVDataForPrintingEx();
  TRVGraphicInterface* gi = style->GraphicInterface();
  IRVPrintableView* view = RVData->GetPrintableView();
  TControl* control = view ? view->GetViewControl() : nullptr;
  const TRVColorMode mode = RVData->GetPrintColorMode();
  // 3. The box item is forgotten however drawing ends.
  struct TForget {
    // The destructor runs on a normal end and on an exception alike, so the document does not keep
    // pointing at the last box after drawing.
    TCustomPrintableRVData* Data;
    ~TForget() { Data->FTextBoxItem = nullptr; }
  } forget{B};
  // 2.
  for (Integer k = 0; k < list->Count(); ++k) {
    auto* D = dynamic_cast<TRVSidenotePtblRVData*>(list->GetItems(k));
    if (!D || !D->Sidenote || D->Sidenote->BoxPosition()->PositionInText() != PositionInText) continue;
    // The printable range counts items of the source document, so an anchor inside a table is
    // judged by the table's item.
    const Integer anchor = RVNoteItemNoInDocument(D->Sidenote, S);
    if (anchor < minItemNo || anchor > maxItemNo) continue;
    // 2.1
    const TRVBoxProperties* box = D->Sidenote->BoxProperties();
    const TRVBoxBackgroundRect* back = box->Background();
    // Working on a copy keeps FullRect as it was placed, for the clipping and the border below.
    TRect R = D->FullRect;
    B->FTextBoxItem = D->Sidenote;
    back->PrepareDrawSaD(R, style, sad);
    // 2.2 A semi-transparent fill is composed over what lies behind the box.
    if (back->Color() != clNone && back->Opacity() < 100000) {
      TBitmap bmp;
      bmp.SetPixelFormat(pf32bit);
      // The bitmap is in screen pixels although R is in device pixels. The lower bound of 1 keeps
      // a very thin box from asking for an empty bitmap.
      bmp.SetSize(std::max<Integer>(RVDeviceToScreenX(R.Width(), sad), 1),
                  std::max<Integer>(RVDeviceToScreenY(R.Height(), sad), 1));
      gi->FillColorRect(bmp.Canvas(), TRect(0, 0, bmp.GetWidth(), bmp.GetHeight()), ColorToRGB(clWhite));
      // The bitmap takes coordinates relative to the printable area, so the area's left and top
      // are subtracted before scaling to the screen. The finished picture is then drawn at R in
      // device coordinates.
      B->DrawBackToBitmap(RVDeviceToScreenX(R.Left - B->GetPrintableAreaLeft(GlobalPageNo), sad),
                          RVDeviceToScreenY(R.Top - B->GetPrintableAreaTop(GlobalPageNo), sad), &bmp, sad, -1, false,
                          true, true, GlobalPageNo);
      RVDrawOrPrintGraphic(Canvas, R.Left, R.Top, gi, !Printing, &bmp, &sad, -1, -1);
    } else {
      back->Draw(R, Canvas, Printing, mode, gi, false, control);
    }
    // 2.3 The content, clipped to the box.
    const TRect& full = D->FullRect;
    NativeUInt saved = 0;
    // The previous clip region is kept in saved and must be restored on both paths, or everything
    // drawn later would stay cut to this box.
    gi->IntersectClipRectEx(Canvas, full.Left, full.Top, full.Right, full.Bottom, saved);
    try {
      if (DoPostFormat) D->PostFormat(GlobalPageNo);
      // The box's document is drawn as its own page 1, whichever page of the main document it
      // stands on.
      D->DrawPage(1, GlobalPageNo, Canvas, Printing, Preview, Correction);
    } catch (...) {
      gi->RestoreClipRgn(Canvas, saved);
      throw;
    }
    // The clip is lifted before the border is drawn, so the frame is not cut at the edge of the
    // content area.
    gi->RestoreClipRgn(Canvas, saved);
    // 2.4
    box->Border()->DrawSaD(D->FullRect, Canvas, style, sad, mode, gi, control);
  }
}

// This type repeats the parameter list of RVPlaceSidenotesOnPages; a change to one must be made in
// both.
void (*RVPlaceSidenotes)(TCustomMultiPagePtblRVData* RVData, TPrintableRVData* PrintableRVData,
                         TRVHFType HFType) = RVPlaceSidenotesOnPages;
void (*RVDrawSidenotes)(TCustomMultiPagePtblRVData* RVData, TCanvas* Canvas, Integer PageNo, Integer GlobalPageNo,
                        bool Printing, bool Preview, bool Correction, TRVFloatPositionInText PositionInText,
                        bool DoPostFormat) = RVDrawSidenotesOfPage;

// ---------------------------------------------------------------------------------------------
// The anchor's rectangles on a page

bool TCustomMultiPagePtblRVData::GetAnchorObjectCoords(TCustomPrintableRVData* PtRVData, Integer ItemNo,
                                                       Integer CurPageNo, Integer PageNoInPtRVData,
                                                       TRVHorizontalAnchor HorObject, TRVVerticalAnchor VertObject,
                                                       bool RelativeToCell, TRect& RHorz, TRect& RVert,
                                                       bool& FoundHere) {
  RHorz = RVert = TRect(0, 0, 0, 0);
  // Two cases: the anchor is an item of this document and is measured directly, or it lies in an
  // object on the page and the object's sub-documents are searched by recursion.
  if (PtRVData == this) {
    // 1.
    const Integer pages = Pages ? Pages->Count() : 0;
    // Without page records only page 1 exists.
    if ((pages == 0 && PageNoInPtRVData != 1) || (pages > 0 && pages < PageNoInPtRVData)) return false;
    // 2.
    if (ItemNo < 0 || ItemNo >= ItemCount()) return false;
    const Integer K = FirstDrawItemOf(*this, ItemNo);
    if (K < 0) return false;
    // 3.
    TRVDrawLineInfo* k = DrawItems[K];
    // The horizontal extent is that of the item's first draw item alone; only the vertical extent
    // is widened to the line or paragraph.
    TRect r(k->Left, 0, k->Left + k->Width, 0);
    Integer first = K, last = K;
    if (VertObject == rvvanLine) {
      while (first > 0 && !DrawItems[first]->FromNewLine) --first;
      while (last + 1 < DrawItems.Count() && !DrawItems[last + 1]->FromNewLine) ++last;
    } else if (VertObject == rvvanParagraph) {
      while (first > 0 && !IsDrawItemParaStart(first)) --first;
      while (last + 1 < DrawItems.Count() && !IsDrawItemParaStart(last + 1)) ++last;
      Integer startNo = -1, endNo = -1, part = -1;
      GetDrawItemsRange(PageNoInPtRVData, startNo, endNo, part);
      if (startNo >= 0) {
        // A paragraph may run over several pages, and only its part on this page counts: draw
        // items 10 to 20 on a page holding 15 to 30 become 15 to 20.
        first = std::max(first, startNo);
        last = std::min(last, endNo);
      }
    }
    for (Integer d = first; d <= last; ++d) {
      TRVDrawLineInfo* di = DrawItems[d];
      const Integer top = GetTransformedDItemTop(d);
      const Integer t = top - di->GetExtraSpaceAbove(), b = top + di->Height + di->GetExtraSpaceBelow();
      if (d == first) {
        r.Top = t;
        r.Bottom = b;
      } else {
        r.Top = std::min(r.Top, t);
        r.Bottom = std::max(r.Bottom, b);
      }
    }
    // Paragraph spacing belongs to the anchor's rectangle: lines from 100 to 160 with 12 before
    // and 6 after give 88 to 166.
    if (VertObject == rvvanParagraph)
      if (TRVStyle* style = GetRVStyle()) {
        TRVScreenAndDevice sad{};
        FillScreenAndDevice(sad);
        TParaInfo* para = style->ParaStyles()->GetItem(GetDisplayedItemParaNo(ItemNo));
        r.Top -= style->GetAsDevicePixelsY(para->SpaceBefore(), sad, 0);
        r.Bottom += style->GetAsDevicePixelsY(para->SpaceAfter(), sad, 0);
      }
    // 4. Into page coordinates.
    TRVPageInfo* page = PageRecord(PageNoInPtRVData);
    // True when the page opens with a later part of a split object and the anchor is a different
    // item. Such items are offset by the page's second start value, not by the one used for the
    // split object.
    const bool afterSplitPart = page && page->StartPart > 0 && K != page->StartDrawItemNo;
    if (dynamic_cast<TCustomMainPtblRVData*>(this) || dynamic_cast<TRVHeaderFooterRVData*>(this)) {
      const Integer pageTop =
          afterSplitPart ? GetPageTop2(PageNoInPtRVData, CurPageNo) : GetPageTop(PageNoInPtRVData, CurPageNo);
      r.Offset(GetPrintableAreaLeft(CurPageNo), -pageTop);
    } else if (page) {
      // A sub-document subtracts only its own page start; the enclosing call adds the place of the
      // object and the page offsets.
      r.Offset(0, -(afterSplitPart ? page->StartY2 : page->StartY));
    }
    // 5.
    if (GetRotation() != rvrotNone) r = TRect(0, 0, 0, 0);
    // Both results hold the same rectangle; PlaceBox reads left and right from one and top and
    // bottom from the other. In a rotated document both are empty.
    RHorz = RVert = r;
    // Tells the enclosing call that the anchor sits directly in its cell, which permits the cell's
    // edges to be used there.
    FoundHere = true;
    return true;
  }
  // The anchor lies inside an object split over this page: its sub-documents are asked.
  Integer startNo = -1, endNo = -1, startPart = -1;
  GetDrawItemsRange(CurPageNo, startNo, endNo, startPart);
  if (startNo < 0) return false;
  for (Integer i = startNo; i <= endNo && i < DrawItems.Count(); ++i) {
    auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems[i]);
    if (!multi) continue;
    const Integer part = i == startNo ? std::max<Integer>(startPart, 0) : i == endNo && i != startNo ? 0 : -1;
    if (part < 0) continue;
    TCustomRVItemInfo* owner = GetItem(multi->ItemNo);
    std::unique_ptr<TRVStoreSubRVData> location;
    for (TCustomRVData* sub = owner->GetSubRVData(location, rvdFirst, nullptr); sub && location;
         sub = owner->GetSubRVData(location, rvdNext, sub)) {
      auto* printable = dynamic_cast<TCustomMultiPagePtblRVData*>(multi->GetPrintableRVDataFor(location.get()));
      // The sub-document's own page number for this part of the object; zero or less skips it. The
      // recursive call gets it as both page numbers.
      const Integer L = printable ? multi->GetLocalPageNoFor(location.get(), part) : 0;
      if (!printable || L <= 0) continue;
      bool subFoundHere = false;
      TRect h, v;
      if (!printable->GetAnchorObjectCoords(PtRVData, ItemNo, L, L, HorObject, VertObject, RelativeToCell, h, v,
                                            subFoundHere))
        continue;
      TRect inner, outer;
      TPoint origin(0, 0);
      multi->GetSubDocCoords(location.get(), part, inner, outer, origin);
      bool ignoreH = false, ignoreV = false;
      if (RelativeToCell && subFoundHere) {
        // Edges taken from inner and outer are already relative to the object, so origin must not
        // be added to them below. Anchors outside the switch keep the rectangle found in the
        // sub-document and still need origin.
        ignoreH = true;
        switch (HorObject) {
          case rvhanPage: h.Left = outer.Left, h.Right = outer.Right; break;
          case rvhanMainTextArea: h.Left = inner.Left, h.Right = inner.Right; break;
          case rvhanLeftMargin: h.Left = outer.Left, h.Right = inner.Left; break;
          case rvhanRightMargin: h.Left = inner.Right, h.Right = outer.Right; break;
          default: ignoreH = false; break;
        }
        ignoreV = true;
        switch (VertObject) {
          case rvvanPage: v.Top = outer.Top, v.Bottom = outer.Bottom; break;
          case rvvanMainTextArea: v.Top = inner.Top, v.Bottom = inner.Bottom; break;
          case rvvanTopMargin: v.Top = outer.Top, v.Bottom = inner.Top; break;
          case rvvanBottomMargin: v.Top = inner.Bottom, v.Bottom = outer.Bottom; break;
          default: ignoreV = false; break;
        }
      }
      // The object's place on the page, as for an anchor of this document.
      TRVPageInfo* page = PageRecord(CurPageNo);
      // Each level of nesting adds its own offset. With an object at 50, a printable area at 80
      // and an origin of 10, an anchor at 5 inside the cell ends up at 145 on the page.
      Integer dx = multi->GetObjectLeft(), dy = GetTransformedDItemObjectTop(i);
      if (dynamic_cast<TCustomMainPtblRVData*>(this) || dynamic_cast<TRVHeaderFooterRVData*>(this)) {
        dx += GetPrintableAreaLeft(CurPageNo);
        dy -= GetPageTop(CurPageNo, CurPageNo);
      } else if (page) {
        dy -= page->StartY;
      }
      h.Offset(dx + (ignoreH ? 0 : origin.X), dy + (ignoreH ? 0 : origin.Y));
      v.Offset(dx + (ignoreV ? 0 : origin.X), dy + (ignoreV ? 0 : origin.Y));
      RHorz = h;
      RVert = v;
      // With nested tables only the innermost cell may replace the page, so outer levels must see
      // false here.
      FoundHere = false;
      return true;
    }
  }
  return false;
}
