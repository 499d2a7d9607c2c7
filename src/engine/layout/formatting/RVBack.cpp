/*
 * Paints a background, a colour with a picture laid over it, on a screen canvas or a printed page.
 * GraphicHolder keeps the picture; ImageCopy keeps one graphic derived from it, either a thumbnail
 * or a palette copy, and FHasThumbnail tells which. A change of picture goes through AssignImage,
 * which drops the old copy and ends in UpdatePaletted, where a palette copy may be made. Draw and
 * Print both choose the graphic, lay the colour where it is needed and then pass a callback to
 * PlaceTiles or PlaceSingle, which work out positions only. Draw may renew the thumbnail first,
 * while Print leaves thumbnails aside and works in device pixels.
 */
#include "RVBack.h"

#include <algorithm>
#include <functional>

#include "Graphics.h"
#include "RVFuncs.h"
#include "RVGrCache.h"
#include "RVGrHandler.h"
#include "RVGrIn.h"
#include "RVLayoutServices.h"
#include "RVStyle.h"
#include "RVThumbCache.h"
#include "RVThumbMaker.h"
#include "WinPictures.h"

RV_IMPLEMENT_CLASS(TRVBackground, TObject)

Integer RVMaxBackgroundTileCount = 5000;

namespace {

bool IsCornerOrCentre(TBackgroundStyle Style) {
  return Style == bsCentered || Style == bsTopLeft || Style == bsTopRight || Style == bsBottomLeft ||
         Style == bsBottomRight;
}

// The image leaves parts of the area to the colour.
bool LeavesAreaUncovered(TBackgroundStyle Style) { return Style == bsNoBitmap || IsCornerOrCentre(Style); }

// A length in standard pixels at PixelsPerInch.
Integer StandardToPixels(TRVStyle* Style, Integer Value, Integer PixelsPerInch) {
  // Without a style the standard pixel is 1/96 inch, so 10 at 144 pixels per inch gives 15.
  return Style ? Style->StandardPixelsToPixels(Value, PixelsPerInch) : MulDiv(Value, PixelsPerInch, 96);
}

// Rounds down, where C++ division rounds towards zero; tiles left of or above the grid origin need
// this. With A = -5 and B = 16 the quotient 0 is lowered to -1, the tile that really holds the
// point; -32 / 16 has no remainder and stays -2.
Int64 FloorDiv(Int64 A, Int64 B) {
  Int64 q = A / B;
  if (A % B != 0 && (A < 0) != (B < 0)) --q;
  return q;
}

// Where the picture goes, in area coordinates: (X, Y) and the size it is drawn at.
using TPlacementProc = std::function<void(Integer X, Integer Y, Integer W, Integer H)>;

// Tiles of W x H with their grid at (OrgX, OrgY), covering the span [From, To] of area coordinates
// (bounds included); false, with nothing placed, when there are more tiles than allowed or the
// tile has no size.
bool PlaceTiles(Integer OrgX, Integer OrgY, Integer W, Integer H, const TRect& Span, const TPlacementProc& Place) {
  if (W <= 0 || H <= 0) return false;
  // The subtraction is done in 64 bits because a far scroll origin could overflow 32. As the
  // bounds are included, a span 0..200 with W = 100 and OrgX = 0 gives columns 0 to 2.
  const Int64 i0 = FloorDiv(static_cast<Int64>(Span.Left) - OrgX, W);
  const Int64 i1 = FloorDiv(static_cast<Int64>(Span.Right) - OrgX, W);
  const Int64 j0 = FloorDiv(static_cast<Int64>(Span.Top) - OrgY, H);
  const Int64 j1 = FloorDiv(static_cast<Int64>(Span.Bottom) - OrgY, H);
  // When the last index lies before the first, the count becomes 0: nothing is placed, yet the
  // result is true, so callers do not fall back to the colour.
  const Int64 cols = std::max<Int64>(i1 - i0 + 1, 0), rows = std::max<Int64>(j1 - j0 + 1, 0);
  const Int64 limit = std::max<Integer>(RVMaxBackgroundTileCount, 0);
  // Each count is tested before the product, so the product of two values within a 32-bit limit
  // cannot overflow 64 bits.
  if (cols > limit || rows > limit || cols * rows > limit) return false;
  for (Int64 j = j0; j <= j1; ++j)
    for (Int64 i = i0; i <= i1; ++i)
      Place(static_cast<Integer>(OrgX + i * W), static_cast<Integer>(OrgY + j * H), W, H);
  return true;
}

// The single placements (stretched, centred, the corners) on the box (Left, Top, Width, Height).
void PlaceSingle(TBackgroundStyle Style, Integer Left, Integer Top, Integer Width, Integer Height, Integer W, Integer H,
                 const TPlacementProc& Place) {
  // Stretching ignores W and H; the other placements keep them and may reach outside the box.
  // Centring a picture 140 wide in a box of 100 gives an offset of -20, an equal overhang on both
  // sides. The styles not listed place nothing.
  switch (Style) {
    case bsStretched:
      Place(Left, Top, Width, Height);
      break;
    case bsCentered:
      Place(Left + (Width - W) / 2, Top + (Height - H) / 2, W, H);
      break;
    case bsTopLeft:
      Place(Left, Top, W, H);
      break;
    case bsTopRight:
      Place(Left + Width - W, Top, W, H);
      break;
    case bsBottomLeft:
      Place(Left, Top + Height - H, W, H);
      break;
    case bsBottomRight:
      Place(Left + Width - W, Top + Height - H, W, H);
      break;
    default:
      break;
  }
}

// Restores a saved canvas state when the drawing ends, also by an exception.
struct TCanvasStateGuard {
  TRVGraphicInterface* GI;
  TCanvas* Canvas;
  Integer State;
  TCanvasStateGuard(TRVGraphicInterface* G, TCanvas* C) : GI(G), Canvas(C), State(G->SaveCanvasState(C)) {}
  ~TCanvasStateGuard() {
    // A destructor is noexcept by default and may run while another exception unwinds, so an
    // exception leaving it would end the program.
    try {
      GI->RestoreCanvasState(Canvas, State);
    } catch (...) {
    }
  }
  // A copy would restore the same saved state a second time.
  TCanvasStateGuard(const TCanvasStateGuard&) = delete;
  TCanvasStateGuard& operator=(const TCanvasStateGuard&) = delete;
};

// A 32-bit bitmap of W x H screen pixels holding what the printed document shows behind it
// (white paper where it shows nothing), with the colour blended over it at Opacity.
std::unique_ptr<TBitmap> BackgroundBitmap(Integer W, Integer H, IRVBackgroundPrintingData* PData, Integer Left,
                                          Integer Top, const TRVScreenAndDevice& sad, Integer ItemBackgroundLayer,
                                          Integer PageNo, TColor Color, TRVOpacity Opacity, TRVGraphicInterface* GI) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf32bit);
  bmp->SetSize(W, H);
  const TRect all(0, 0, W, H);
  bmp->Canvas()->Brush()->SetStyle(bsSolid);
  bmp->Canvas()->Brush()->SetColor(clWhite);
  bmp->Canvas()->FillRect(all);
  // The order matters: white paper, then the document's own background, then the colour blended
  // over both. Without PData the colour is blended over plain white.
  if (PData) PData->DrawBackToBitmap(Left, Top, bmp.get(), sad, ItemBackgroundLayer, false, true, true, PageNo);
  if (Color != clNone && Opacity > 0) GI->FillRectAlpha(bmp->Canvas(), all, Color, RVOpacityToAlpha(Opacity));
  return bmp;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life and state

TRVBackground::TRVBackground(bool CreateBitmap, TRVGraphicCache* Cache) {
  // Without CreateBitmap the holder stays null, so the other methods must test GraphicHolder
  // before using it.
  if (CreateBitmap) {
    GraphicHolder = std::make_unique<TRVGraphicHolder>(Cache);
    GraphicHolder->SetGraphic(new TBitmap());
  }
}

TRVBackground::~TRVBackground() = default;

TGraphic* TRVBackground::Bitmap() const { return GraphicHolder ? GraphicHolder->GetGraphic() : nullptr; }

// The item styles are fewer, so the mapping loses detail: bsTopLeft is reported as rvbsCentered,
// and passing that to SetItemBackStyle gives bsCentered. Likewise bsTiledAndScrolled comes back as
// bsTiled.
TRVItemBackgroundStyle TRVBackground::ItemBackStyle() const {
  switch (Style) {
    case bsNoBitmap:
      return rvbsColor;
    case bsStretched:
      return rvbsStretched;
    case bsTiled:
    case bsTiledAndScrolled:
      return rvbsTiled;
    default:
      return rvbsCentered;
  }
}

void TRVBackground::SetItemBackStyle(TRVItemBackgroundStyle Value) {
  switch (Value) {
    case rvbsColor:
      Style = bsNoBitmap;
      break;
    case rvbsStretched:
      Style = bsStretched;
      break;
    case rvbsTiled:
      Style = bsTiled;
      break;
    case rvbsCentered:
      Style = bsCentered;
      break;
  }
}

bool TRVBackground::EmptyImage() const { return !GraphicHolder || GraphicHolder->IsEmpty(); }
// Not the opposite of Visible: a stretched style without a picture, or a picture under bsNoBitmap,
// is neither empty nor visible.
bool TRVBackground::Empty() const { return Style == bsNoBitmap && EmptyImage(); }
bool TRVBackground::Visible() const { return Style != bsNoBitmap && !EmptyImage(); }

// Only bsTiledAndScrolled moves its tiles with the scroll offsets (see Draw). In the other picture
// styles the picture stays fixed to the area while the content moves, so shifting the pixels
// already on screen would carry it along.
bool TRVBackground::ScrollRequiresFullRedraw() const {
  return !EmptyImage() && Style != bsNoBitmap && Style != bsTiledAndScrolled;
}

bool TRVBackground::IsSemitransparent() const {
  if (EmptyImage()) return false;
  // Even an opaque picture counts when it is centred or in a corner, because the area around it
  // stays uncovered.
  return RVGraphicHandler()->IsTransparent(Bitmap()) || IsCornerOrCentre(Style);
}

void TRVBackground::FreeImage() {
  GraphicHolder.reset();
  ImageCopy.reset();
  FHasThumbnail = false;
}

// ImageCopy also serves as the palette copy, so this drops that copy too; the picture itself
// stays.
void TRVBackground::FreeThumbnail() {
  ImageCopy.reset();
  FHasThumbnail = false;
}

// The cache entry goes first, while the thumbnail still exists. Without a document or an owner
// there is no entry to look up, but the copy is freed all the same.
void TRVBackground::DropThumbnail(TCustomRVData* RVData, TObject* BackgroundOwner) {
  if (RVData && BackgroundOwner)
    if (TRVThumbnailCache* cache = RVGetThumbnailCache(RVData)) cache->RemoveThumbnail(BackgroundOwner);
  FreeThumbnail();
}

// ---------------------------------------------------------------------------------------------
// The image

void TRVBackground::AssignImage(TGraphic* AImage, TCustomRVData* ARVData, bool Copy, TObject* BackgroundOwner) {
  if (!AImage && !GraphicHolder) return;
  // Assigning the graphic already held is a no-op; the thumbnail or palette copy survives as well.
  if (AImage && GraphicHolder && AImage == GraphicHolder->GetGraphicAsIs()) return;
  if (FHasThumbnail && BackgroundOwner)
    if (TRVThumbnailCache* cache = RVGetThumbnailCache(ARVData)) cache->RemoveThumbnail(BackgroundOwner);
  // The picture given may be the cached copy itself; it must outlive the copy's release.
  if (ImageCopy.get() == AImage && !Copy) (void)ImageCopy.release();
  if (Copy) {
    std::unique_ptr<TGraphic> copy;
    if (AImage) {
      // The duplicate is made, and the transparency read, before FreeImage: AImage may be
      // ImageCopy or otherwise depend on what is about to be released.
      copy.reset(RVGraphicHandler()->CreateGraphic(AImage->ClassType()));
      if (copy) copy->Assign(AImage);
    }
    const bool transparent = AImage && AImage->GetTransparent();
    FreeImage();
    if (AImage) {
      GraphicHolder = std::make_unique<TRVGraphicHolder>(RVGetGraphicCache(ARVData));
      if (copy) GraphicHolder->SetGraphic(copy.release());
      GraphicHolder->SetTransparent(transparent);
    }
  } else {
    // Without Copy the holder is kept if there is one and receives AImage itself, not a duplicate;
    // a null AImage removes the picture altogether.
    FreeThumbnail();
    if (AImage) {
      if (!GraphicHolder) GraphicHolder = std::make_unique<TRVGraphicHolder>(RVGetGraphicCache(ARVData));
      GraphicHolder->SetGraphic(AImage);
    } else {
      FreeImage();
    }
  }
  if (ARVData)
    UpdatePaletted(ARVData->GetDoInPaletteMode(), ARVData->GetRVPalette(), ARVData->GetRVLogPalette());
  else
    UpdatePaletted(rvpaDoNothing, nullptr, nullptr);
}

// Rebuilds the palette copy from the held picture. rvpaAssignPalette changes the palette of the
// picture itself; the two copying actions leave it alone and give the palette to ImageCopy.
// FHasThumbnail stays false in that case, which is how Print recognises a palette copy.
void TRVBackground::UpdatePaletted(TRVPaletteAction PaletteAction, HPALETTE Palette, tagLOGPALETTE* LogPalette) {
  (void)Palette;
  FreeThumbnail();
  // Without a palette the only effect is that the old copy is gone; AssignImage relies on this
  // when it has no document.
  if (!LogPalette || EmptyImage()) return;
  const auto* logPal = reinterpret_cast<const LOGPALETTE*>(LogPalette);
  TRVTemporaryGraphic image(GraphicHolder.get());
  if (!image.Graphic) return;
  TRVGraphicHandler* gh = RVGraphicHandler();
  switch (PaletteAction) {
    case rvpaAssignPalette:
      gh->SetPalette(image.Graphic, logPal);
      break;
    case rvpaCreateCopies:
    case rvpaCreateCopiesEx: {
      // Under rvpaCreateCopiesEx a JPEG is copied into a plain bitmap; other pictures keep their
      // own class.
      if (PaletteAction == rvpaCreateCopiesEx && gh->GetGraphicType(image.Graphic) == rvgtJPEG)
        ImageCopy = std::make_unique<TBitmap>();
      else
        ImageCopy.reset(gh->CreateGraphic(image.Graphic->ClassType()));
      if (!ImageCopy) return;
      ImageCopy->Assign(image.Graphic);
      gh->SetPalette(ImageCopy.get(), logPal);
      break;
    }
    case rvpaDoNothing:
      break;
  }
}

void TRVBackground::UpdateThumbnail(TCustomRVData* RVData, TObject* BackgroundOwner, Integer Width, Integer Height,
                                    TRVStyle* ARVStyle, Integer PixelsPerInch) {
  TRVThumbnailCache* cache = RVGetThumbnailCache(RVData);
  bool useful = false;
  if (GraphicHolder && Style != bsNoBitmap) {
    const Integer ownW = GraphicHolder->GetWidth(), ownH = GraphicHolder->GetHeight();
    Integer tw = Width, th = Height;
    // A stretched picture is shown at the size of the area, the others at their own size scaled to
    // the resolution. The host's zoom then applies to both: without a style, a width of 200 at 192
    // pixels per inch is 400, and 600 at 150 percent.
    if (Style != bsStretched) {
      tw = StandardToPixels(ARVStyle, ownW, PixelsPerInch);
      th = StandardToPixels(ARVStyle, ownH, PixelsPerInch);
    }
    if (IRVVudizOderEzuvInterface* host = RVData ? RVData->GetVudizOderEzuvInterface() : nullptr) {
      const long double zoom = host->GetZoomPercent() / 100.0L;
      tw = static_cast<Integer>(Round(tw * zoom));
      th = static_cast<Integer>(Round(th * zoom));
    }
    // At its own size the picture needs no scaling, so a thumbnail would only duplicate it.
    const bool ownSize = ownW == tw && ownH == th;
    useful = !ownSize;
    if (GraphicHolder->SupportsThumbnails() && cache && cache->MaxCount != 0 && !ownSize && tw > 0 && th > 0)
      RVRefreshThumbnail(GraphicHolder.get(), tw, th, ImageCopy, FHasThumbnail);
  }
  if (!FHasThumbnail) return;
  // A thumbnail left from an earlier size, zoom or style is no longer wanted, so its cache entry
  // and its bitmap go together.
  if (!useful) {
    DropThumbnail(RVData, BackgroundOwner);
    return;
  }
  if (cache && BackgroundOwner) cache->AddThumbnail(BackgroundOwner);
}

// ---------------------------------------------------------------------------------------------
// Drawing on screen

void TRVBackground::Draw(TCanvas* Canvas, const TRect& Rect, Integer HOffs, Integer VOffs, Integer Left, Integer Top,
                         Integer Width, Integer Height, TColor Color, TRVOpacity Opacity, bool Clipping,
                         bool PrintSimulation, TRVGraphicInterface* GraphicInterface, TCustomRVData* RVData,
                         TObject* BackgroundOwner, bool AllowThumbnails, TRVStyle* ARVStyle, Integer PixelsPerInch) {
  if (!Canvas || !GraphicInterface) return;
  TRVGraphicInterface* gi = GraphicInterface;
  Integer w = 0, h = 0;
  if (GraphicHolder && Style != bsNoBitmap) {
    w = StandardToPixels(ARVStyle, GraphicHolder->GetWidth(), PixelsPerInch);
    h = StandardToPixels(ARVStyle, GraphicHolder->GetHeight(), PixelsPerInch);
  }
  TGraphic* gr = nullptr;
  if (AllowThumbnails) {
    // Must come before ImageCopy is read, since it can create, replace or free that copy.
    UpdateThumbnail(RVData, BackgroundOwner, Width, Height, ARVStyle, PixelsPerInch);
    gr = ImageCopy.get();
  }
  if (!gr && GraphicHolder) gr = GraphicHolder->GetGraphic();
  // ImageCopy may be a palette copy instead, so being the graphic in use is not enough to make it
  // a thumbnail.
  const bool isThumbnail = gr && FHasThumbnail && gr == ImageCopy.get();

  std::unique_ptr<TCanvasStateGuard> state;
  // Clipping also moves the origin to the corner of Rect. Without it the canvas must already have
  // its origin there, because everything below draws relative to (0, 0).
  if (Clipping) {
    state = std::make_unique<TCanvasStateGuard>(gi, Canvas);
    gi->IntersectClipRect(Canvas, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
    gi->MoveWindowOrgAdvanced(Canvas, Rect.Left, Rect.Top);
  }
  // The repainted rectangle in area coordinates; an area point (x, y) lands at
  // (x - r.Left, y - r.Top) of the canvas.
  TRect r = Rect;
  // With Left = 100 and Top = 20, a Rect starting at (110, 50) gives r starting at (10, 30); that
  // area point is painted at (0, 0).
  r.Offset(-Left, -Top);
  const TRect canvasRect(0, 0, Rect.Width(), Rect.Height());
  const Byte alpha = RVOpacityToAlpha(Opacity);
  TRVGraphicHandler* gh = RVGraphicHandler();
  const bool noImage = !gr || gr->GetEmpty();
  bool filled = false;
  // May be asked for twice, before a transparent picture and again when its tiles are refused. The
  // flag keeps a translucent colour from being blended twice: half opacity applied twice would
  // cover three quarters.
  auto fill = [&] {
    if (filled || Color == clNone || Opacity <= 0) return;
    gi->FillRectAlpha(Canvas, canvasRect, Color, alpha);
    filled = true;
  };
  // An opaque picture that is stretched or tiled hides the colour, so the fill is left out unless
  // the tiling fails.
  if (noImage || gh->IsTransparent(gr) || LeavesAreaUncovered(Style)) fill();
  if (noImage || Style == bsNoBitmap) return;

  auto* bmp = dynamic_cast<TBitmap*>(gr);
  const bool bitmapPath = bmp && !gh->IsTransparent(gr) && !PrintSimulation && (Style != bsStretched || isThumbnail);
  std::unique_ptr<TBitmap> printBmp;
  if (PrintSimulation && !bmp) printBmp.reset(gh->ToBitmap(gr));
  TGraphic* printed = printBmp ? printBmp.get() : gr;
  const TPlacementProc place = [&](Integer X, Integer Y, Integer PW, Integer PH) {
    if (PW <= 0 || PH <= 0) return;
    const Integer cx = X - r.Left, cy = Y - r.Top;
    if (bitmapPath) {
      // A thumbnail made for a zoomed host has the zoomed size, while PW and PH do not include the
      // zoom; it therefore takes the stretching branch.
      if (bmp->GetWidth() == PW && bmp->GetHeight() == PH)
        gi->DrawBitmap(Canvas, cx, cy, bmp);
      else
        gi->StretchDrawBitmap(Canvas, TRect(cx, cy, cx + PW, cy + PH), bmp);
      return;
    }
    try {
      if (PrintSimulation)
        RVDrawOrPrintGraphic(Canvas, cx, cy, gi, false, printed, nullptr, PH, PW);
      else if (gr->GetWidth() == PW && gr->GetHeight() == PH)
        gi->DrawGraphic(Canvas, cx, cy, gr);
      else
        gi->StretchDrawGraphic(Canvas, TRect(cx, cy, cx + PW, cy + PH), gr);
    } catch (...) {
      // A picture that cannot draw itself leaves its place to the rest of the background.
    }
  };
  if (Style == bsTiled) {
    if (!PlaceTiles(0, 0, w, h, r, place)) fill();
  } else if (Style == bsTiledAndScrolled) {
    // Scrolling shifts the grid the opposite way: with HOffs = 30 and tiles 100 wide, columns
    // start at -30, 70, 170.
    if (!PlaceTiles(-HOffs, -VOffs, w, h, r, place)) fill();
  } else {
    PlaceSingle(Style, 0, 0, Width, Height, w, h, place);
  }
}

// ---------------------------------------------------------------------------------------------
// Printing

void TRVBackground::Print(TCanvas* Canvas, const TRect& ARect, const TRect& AFullRect, const TRVScreenAndDevice& sad,
                          TColor Color, TRVOpacity Opacity, bool Printing, tagLOGPALETTE* LogPalette,
                          TCustomRVData* PrintingRVData, Integer ItemBackgroundLayer,
                          TRVGraphicInterface* GraphicInterface, Integer PageNo, TRVColorMode ColorMode) {
  (void)ColorMode;
  if (!Canvas || !GraphicInterface) return;
  TRVGraphicInterface* gi = GraphicInterface;
  auto* pdata = dynamic_cast<IRVBackgroundPrintingData*>(PrintingRVData);
  // Stays false when the printing document is null or does not offer the interface; the colour and
  // the picture then go through bitmaps.
  const bool transparentAllowed = pdata && pdata->AllowTransparentDrawing();
  TCanvasStateGuard state(gi, Canvas);
  gi->MoveWindowOrgAdvanced(Canvas, ARect.Left, ARect.Top);
  // From here on ARect is (0, 0, its size); the full rectangle keeps its place relative to it.
  const TRect r(0, 0, ARect.Width(), ARect.Height());
  TRect full = AFullRect;
  full.Offset(-ARect.Left, -ARect.Top);

  // Only a palette copy may replace the picture here; a thumbnail is scaled for the screen and
  // would print at the wrong resolution.
  const bool paletteCopy = ImageCopy && !FHasThumbnail;
  TRVTemporaryGraphic held(paletteCopy ? nullptr : GraphicHolder.get());
  TGraphic* gr = paletteCopy ? ImageCopy.get() : held.Graphic;
  const bool noImage = !gr || gr->GetEmpty() || EmptyImage();
  TRVGraphicHandler* gh = RVGraphicHandler();
  const bool opaqueColor = Color != clNone && Opacity >= 100000;

  // The colour over the printed part.
  bool colourDone = false;
  // Runs at most once, although both the step before the picture and the refused tiling ask for
  // it. A translucent colour that the canvas may not blend directly is mixed with the document
  // behind it in a bitmap; if that fails, the solid colour is printed.
  auto printColour = [&] {
    if (colourDone || Color == clNone || Opacity <= 0) return;
    colourDone = true;
    if (opaqueColor) {
      gi->FillColorRect(Canvas, r, Color);
    } else if (!Printing && transparentAllowed) {
      gi->FillRectAlpha(Canvas, r, Color, RVOpacityToAlpha(Opacity));
    } else {
      try {
        // A thin strip can shrink to nothing in screen pixels (3 pixels at 600 per inch are about
        // half a pixel at 96), so at least one is kept.
        const Integer sw = std::max(RVDeviceToScreenX(r.Width(), sad), 1);
        const Integer sh = std::max(RVDeviceToScreenY(r.Height(), sad), 1);
        auto bmp = BackgroundBitmap(sw, sh, pdata, RVDeviceToScreenX(ARect.Left - AFullRect.Left, sad),
                                    RVDeviceToScreenY(ARect.Top - AFullRect.Top, sad), sad, ItemBackgroundLayer, PageNo,
                                    Color, Opacity, gi);
        RVDrawOrPrintGraphic(Canvas, 0, 0, gi, false, bmp.get(), nullptr, r.Height(), r.Width());
      } catch (...) {
        gi->FillColorRect(Canvas, r, Color);
      }
    }
  };
  // On a device, a tiled or stretched picture needs no colour beneath it: the source bitmap or
  // each tile's bitmap carries the colour.
  if (noImage || LeavesAreaUncovered(Style) || (!Printing && transparentAllowed)) printColour();
  if (noImage || Style == bsNoBitmap) return;

  // The picture's own size in screen pixels, and in device pixels.
  const Integer imgW = GraphicHolder ? GraphicHolder->GetWidth() : gr->GetWidth();
  const Integer imgH = GraphicHolder ? GraphicHolder->GetHeight() : gr->GetHeight();
  const Integer w = RVScreenToDeviceX(imgW, sad), h = RVScreenToDeviceY(imgH, sad);
  // Tiles keep to the grid of the full rectangle and cover the printed part.
  auto placeAll = [&](const TPlacementProc& place) {
    if (Style == bsTiled || Style == bsTiledAndScrolled) {
      TRect span = r;
      // Only the left and top are cut here, so that no tile starts before the grid. What passes
      // the right or bottom of the full rectangle is cut later, by the clip rectangle or by
      // printTile.
      span.Left = std::max(span.Left, full.Left);
      span.Top = std::max(span.Top, full.Top);
      // Too many tiles (or none to make): the colour stands for the picture.
      if (!PlaceTiles(full.Left, full.Top, w, h, span, place)) printColour();
    } else {
      PlaceSingle(Style, full.Left, full.Top, full.Width(), full.Height(), w, h, place);
    }
  };

  if (!Printing && transparentAllowed) {
    gi->IntersectClipRect(Canvas, full.Left, full.Top, full.Right, full.Bottom);
    placeAll([&](Integer X, Integer Y, Integer PW, Integer PH) {
      if (PW > 0 && PH > 0) gi->StretchDrawGraphic(Canvas, TRect(X, Y, X + PW, Y + PH), gr);
    });
    return;
  }

  // A real device: the picture goes through a bitmap of its own size, each placement printing the
  // part of it that lies inside the full rectangle.
  if (imgW <= 0 || imgH <= 0) return;
  const bool transparentImage = gh->IsTransparent(gr);
  // An opaque colour looks the same behind every tile and can be painted into the source once.
  // Otherwise the backdrop depends on the tile's position, and each tile needs its own bitmap.
  const bool backBehindEachTile = transparentImage && !opaqueColor;
  TBitmap source(imgW, imgH);
  if (opaqueColor) {
    source.Canvas()->Brush()->SetStyle(bsSolid);
    source.Canvas()->Brush()->SetColor(Color);
    source.Canvas()->FillRect(TRect(0, 0, imgW, imgH));
  }
  if (!backBehindEachTile) source.Canvas()->StretchDraw(TRect(0, 0, imgW, imgH), gr);
  if (LogPalette) gh->SetPalette(&source, reinterpret_cast<const LOGPALETTE*>(LogPalette));

  auto printTile = [&](Integer X, Integer Y, Integer PW, Integer PH) {
    if (PW <= 0 || PH <= 0) return;
    TRect visible;
    if (!IntersectRect(visible, TRect(X, Y, X + PW, Y + PH), full)) return;
    // The visible part in the picture's own pixels.
    const Integer sx = MulDiv(visible.Left - X, imgW, PW), sy = MulDiv(visible.Top - Y, imgH, PH);
    const Integer sx2 = MulDiv(visible.Right - X, imgW, PW), sy2 = MulDiv(visible.Bottom - Y, imgH, PH);
    // A visible strip narrower than one picture pixel would give a size of 0; one pixel is the
    // least that can be printed.
    const Integer sw = std::max(sx2 - sx, 1), sh = std::max(sy2 - sy, 1);
    std::unique_ptr<TBitmap> tile;
    if (backBehindEachTile) {
      tile = BackgroundBitmap(sw, sh, pdata, RVDeviceToScreenX(visible.Left - full.Left, sad),
                              RVDeviceToScreenY(visible.Top - full.Top, sad), sad, ItemBackgroundLayer, PageNo, Color,
                              Opacity, gi);
      // The whole picture is drawn shifted by (-sx, -sy), so that its visible part starts at the
      // corner of the tile and the rest falls outside the bitmap.
      tile->Canvas()->StretchDraw(TRect(-sx, -sy, imgW - sx, imgH - sy), gr);
    } else if (sx != 0 || sy != 0 || sw != imgW || sh != imgH) {
      tile = std::make_unique<TBitmap>(sw, sh);
      gi->CopyRect(tile->Canvas(), TRect(0, 0, sw, sh), source.Canvas(), TRect(sx, sy, sx + sw, sy + sh));
    }
    // A tile that is wholly visible and needs no backdrop of its own prints straight from the
    // shared source bitmap.
    RVDrawOrPrintGraphic(Canvas, visible.Left, visible.Top, gi, false, tile ? tile.get() : &source, nullptr,
                         visible.Height(), visible.Width());
  };
  placeAll(printTile);
}
