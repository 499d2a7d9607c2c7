// The background picture of a document (and of table cells and tables): an image in a graphic
// holder, its placement, and a cached second image that is either a thumbnail scaled once to the
// size shown on screen or a palette copy. It draws itself on screen and on a printed page and
// tells what scrolling requires. The background colour is not kept here: every drawing call is
// given the colour and its opacity.
#pragma once

#include <memory>

#include "CRVData.h"
#include "RVDocTypes.h"
#include "RVStyleUnits.h"
#include "Types.h"
#include "WinGdi.h"

class TBitmap;
class TCanvas;
class TGraphic;
class TRVGraphicCache;
class TRVGraphicHolder;
class TRVGraphicInterface;
class TRVStyle;
struct tagLOGPALETTE;

// Where the picture goes. Stored files keep the ordinal, so the order is fixed.
enum TBackgroundStyle {
  bsNoBitmap,
  bsStretched,
  bsTiled,
  bsTiledAndScrolled,
  bsCentered,
  bsTopLeft,
  bsTopRight,
  bsBottomLeft,
  bsBottomRight
};

// The placements an item (a table, a cell) offers.
enum TRVItemBackgroundStyle { rvbsColor, rvbsStretched, rvbsTiled, rvbsCentered };

// A tiled drawing that would need more tiles fills its area with the colour instead (5000).
extern Integer RVMaxBackgroundTileCount;

// What printing a background asks of the printable document it is printed for. A document that
// is not printable answers as one that allows no transparent drawing and draws nothing behind.
class IRVBackgroundPrintingData {
 public:
  virtual ~IRVBackgroundPrintingData() = default;
  // Whether the page may be drawn with transparency (a preview may, a printer may not).
  virtual bool AllowTransparentDrawing() = 0;
  // Paints into bmp what the document shows behind the rectangle (Left, Top, bmp's size) on page
  // PageNo, in screen pixels relative to the document's area.
  virtual void DrawBackToBitmap(Integer Left, Integer Top, TBitmap* bmp, const TRVScreenAndDevice& sad,
                                Integer ItemBackgroundLayer, bool RelativeToItem, bool AllowBitmaps,
                                bool ParentAllowBitmaps, Integer PageNo) = 0;
};

class TRVBackground : public TObject, public IRVBackgroundInfo {
  RV_DECLARE_CLASS(TRVBackground)
 public:
  // With CreateBitmap the background gets a holder on Cache with a new empty bitmap.
  TRVBackground(bool CreateBitmap, TRVGraphicCache* Cache);
  ~TRVBackground() override;

  // The thumbnail (when FHasThumbnail) or a palette copy of the image.
  std::unique_ptr<TGraphic> ImageCopy;
  bool FHasThumbnail = false;
  TBackgroundStyle Style = bsNoBitmap;
  std::unique_ptr<TRVGraphicHolder> GraphicHolder;

  // The holder's picture; nullptr without a holder.
  TGraphic* Bitmap() const;
  TGraphic* Thumbnail() const { return ImageCopy.get(); }
  bool HasThumbnail() const { return FHasThumbnail; }
  // Tiled-and-scrolled reads as tiled and the corners as centred; writing gives the plain style.
  TRVItemBackgroundStyle ItemBackStyle() const;
  void SetItemBackStyle(TRVItemBackgroundStyle Value);

  // No placement and no image.
  bool Empty() const;
  // No holder, or an empty one.
  bool EmptyImage() const;
  // A placement and an image.
  bool Visible() const;
  // Only a tiled-and-scrolled image moves with the text; any other image forbids shifting the
  // window content when scrolling.
  bool ScrollRequiresFullRedraw() const;
  // The image lets something through: the picture is transparent, or it is placed without
  // covering the area.
  bool IsSemitransparent() const;
  void FreeImage();
  void FreeThumbnail();

  // Puts AImage in. With Copy the background holds a copy of it (on the root's picture cache of
  // ARVData); without, it takes AImage itself and frees the picture it held. Assigning the
  // picture held already changes nothing. BackgroundOwner keys the thumbnail in the root's
  // thumbnail cache.
  void AssignImage(TGraphic* AImage, TCustomRVData* ARVData, bool Copy, TObject* BackgroundOwner);
  // Drops the cached copy and, with a logical palette, gives the picture the palette or makes a
  // palette copy.
  void UpdatePaletted(TRVPaletteAction PaletteAction, HPALETTE Palette, tagLOGPALETTE* LogPalette);
  // Makes, keeps or drops the thumbnail for an area of Width x Height pixels at PixelsPerInch,
  // and records it in the root's thumbnail cache under BackgroundOwner.
  void UpdateThumbnail(TCustomRVData* RVData, TObject* BackgroundOwner, Integer Width, Integer Height,
                       TRVStyle* ARVStyle, Integer PixelsPerInch);

  // Draws the background of an area on a canvas whose origin is Rect's top-left corner (with
  // Clipping, on a canvas where Rect lies at its own coordinates). Left, Top, Width, Height: the
  // area in the coordinates of Rect; HOffs, VOffs: the scroll offsets of the content. Pictures
  // that fail to draw are passed over.
  void Draw(TCanvas* Canvas, const TRect& Rect, Integer HOffs, Integer VOffs, Integer Left, Integer Top, Integer Width,
            Integer Height, TColor Color, TRVOpacity Opacity, bool Clipping, bool PrintSimulation,
            TRVGraphicInterface* GraphicInterface, TCustomRVData* RVData, TObject* BackgroundOwner,
            bool AllowThumbnails, TRVStyle* ARVStyle, Integer PixelsPerInch);
  // Prints the background of ARect (device pixels), a part of AFullRect, on a page. The picture's
  // lengths are scaled from screen to device by sad; it is placed on AFullRect (tiles keep to its
  // grid and cover ARect) and cut to it. PrintingRVData answers through IRVBackgroundPrintingData
  // when it can. The colour is printed as given whatever the colour mode.
  void Print(TCanvas* Canvas, const TRect& ARect, const TRect& AFullRect, const TRVScreenAndDevice& sad, TColor Color,
             TRVOpacity Opacity, bool Printing, tagLOGPALETTE* LogPalette, TCustomRVData* PrintingRVData,
             Integer ItemBackgroundLayer, TRVGraphicInterface* GraphicInterface, Integer PageNo,
             TRVColorMode ColorMode);

  // What the RVF writer reads.
  Integer GetStyleOrdinal() const override { return Style; }
  TGraphic* GetImage() const override { return Bitmap(); }

 private:
  // Removes the thumbnail from the root's thumbnail cache of RVData and frees it.
  void DropThumbnail(TCustomRVData* RVData, TObject* BackgroundOwner);
};
