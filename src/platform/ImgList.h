// Image lists: pictures of one size kept together and drawn by index, transparently through
// their masks and, for a selected look, blended half with a colour.
#pragma once

#include <memory>
#include <vector>

#include "Graphics.h"
#include "Persistent.h"

struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;

constexpr UINT ILD_NORMAL = 0, ILD_TRANSPARENT = 1, ILD_BLEND25 = 2, ILD_FOCUS = 2, ILD_BLEND50 = 4,
               ILD_SELECTED = 4, ILD_MASK = 0x10;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF, CLR_DEFAULT = 0xFF000000;

enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TImageType { itImage, itMask };

struct TRasterImage;
class TIcon;

class TCustomImageList : public TComponent {
  RV_DECLARE_CLASS(TCustomImageList)
 public:
  explicit TCustomImageList(TComponent* owner = nullptr);
  ~TCustomImageList() override;
  Integer GetWidth() const { return FWidth; }
  Integer GetHeight() const { return FHeight; }
  // Changing the size empties the list, as the images no longer fit.
  void SetWidth(Integer v);
  void SetHeight(Integer v);
  Integer Count() const { return Integer(FImages.size()); }
  // Adds the image (cut into list-sized pieces when wider) with the mask (white where
  // transparent; nullptr: opaque, or the image's own alpha for 32-bit images with alpha). The
  // index of the first piece added, -1 when nothing was added.
  Integer Add(TBitmap* Image, TBitmap* Mask);
  // Adds the image with every pixel of MaskColor transparent.
  Integer AddMasked(TBitmap* Image, TColor MaskColor);
  void Delete(Integer Index);
  void Clear();
  // Image i as a bitmap of the list's size (the transparent parts in the background colour).
  void GetBitmap(Integer Index, TBitmap* Image);
  // Image i as an icon with its transparency (the icon is emptied for an index outside the list).
  void GetIcon(Integer Index, TIcon* Image);
  TColor GetBkColor() const { return FBkColor; }
  void SetBkColor(TColor v) { FBkColor = v; }
  TColor GetBlendColor() const { return FBlendColor; }
  void SetBlendColor(TColor v) { FBlendColor = v; }
  TDrawingStyle GetDrawingStyle() const { return FDrawingStyle; }
  void SetDrawingStyle(TDrawingStyle v) { FDrawingStyle = v; }
  void Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, bool Enabled = true);
  void Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, TDrawingStyle Style, TImageType Type,
            bool Enabled = true);
  HIMAGELIST GetHandle() const;

 private:
  friend BOOL ImageList_DrawEx(HIMAGELIST, int, HDC, int, int, int, int, COLORREF, COLORREF, UINT);
  Integer AddPieces(const TRasterImage& img);
  Integer FWidth = 16, FHeight = 16;
  std::vector<std::unique_ptr<TRasterImage>> FImages;  // straight alpha: 0 where masked
  TColor FBkColor = clNone, FBlendColor = clNone;
  TDrawingStyle FDrawingStyle = dsNormal;
};

// Draws image i of the list at (x, y); w and h 0 draw at the list's size. rgbBk fills the
// transparent parts unless it is CLR_NONE or ILD_TRANSPARENT is given; ILD_BLEND50 (ILD_BLEND25)
// mixes half (a quarter) of rgbFg (CLR_DEFAULT: the highlight colour) into the opaque parts.
BOOL ImageList_DrawEx(HIMAGELIST list, int i, HDC dc, int x, int y, int w, int h, COLORREF rgbBk, COLORREF rgbFg,
                      UINT style);
