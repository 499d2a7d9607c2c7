/*
 * Keeps equally sized raster images with straight alpha and draws them by index. Add and AddMasked
 * turn a bitmap and its mask into alpha values, and both end in AddPieces, which cuts the result
 * to the list's size and stores it. The Draw methods translate the list's settings into flags and
 * colours for ImageList_DrawEx, which does the pixel work on a copy. A handle is the address of
 * the list object, so a registry of live lists, kept up by constructor and destructor, lets
 * ImageList_DrawEx reject a handle whose list is gone.
 */
#include "ImgList.h"

#include <algorithm>
#include <cstring>

#include "ByteOrder.h"
#include "Pictures.h"
#include "RasterCodecs.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TCustomImageList, TComponent, TComponent*)

namespace {

// Being a function static, the registry is built inside the first list's constructor and so
// outlives even lists with static lifetime, whose destructors still need it.
TLiveObjects<TCustomImageList>& LiveLists() {
  static TLiveObjects<TCustomImageList> s;
  return s;
}

}  // namespace

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) { LiveLists().Add(this); }

TCustomImageList::~TCustomImageList() { LiveLists().Remove(this); }

// The handle owns nothing and needs no release; it is valid for as long as the list object exists.
HIMAGELIST TCustomImageList::GetHandle() const {
  return reinterpret_cast<HIMAGELIST>(const_cast<TCustomImageList*>(this));
}

void TCustomImageList::SetWidth(Integer v) {
  // Refusing zero and negative sizes keeps FWidth positive, which AddPieces relies on when it
  // divides by it. Setting the present size again keeps the images.
  if (v == FWidth || v <= 0) return;
  FWidth = v;
  Clear();
}

void TCustomImageList::SetHeight(Integer v) {
  if (v == FHeight || v <= 0) return;
  FHeight = v;
  Clear();
}

void TCustomImageList::Clear() { FImages.clear(); }

void TCustomImageList::Delete(Integer Index) {
  if (Index < 0 || Index >= Count()) throw EInvalidOperation("Invalid ImageList Index");
  // Later images move down by one, so indexes above this one that a caller has stored no longer
  // fit.
  FImages.erase(FImages.begin() + Index);
}

Integer TCustomImageList::AddPieces(const TRasterImage& img) {
  if (img.Width <= 0 || img.Height <= 0) return -1;
  const Integer first = Count();
  // Only whole pieces count once the image is wider than the list: 40 pixels at a list width of 16
  // give 2 pieces, and the last 8 columns are dropped. A narrower image still gives one piece.
  const Integer pieces = std::max(1, img.Width / FWidth);
  for (Integer k = 0; k < pieces; ++k) {
    auto piece = std::make_unique<TRasterImage>();
    piece->Allocate(FWidth, FHeight);
    piece->HasAlpha = true;
    // Rows beyond the list's height are cut off, and a lower image fills only the top rows of the
    // piece.
    for (Integer y = 0; y < std::min(FHeight, img.Height); ++y) {
      const Integer x0 = k * FWidth, n = std::min(FWidth, img.Width - x0);
      if (n > 0) std::memcpy(piece->Row(y), img.Row(y) + size_t(x0) * 4, size_t(n) * 4);
    }
    FImages.push_back(std::move(piece));
  }
  return first;
}

Integer TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
  if (!Image || Image->GetEmpty()) return -1;
  TRasterImage img = TBitmapPixels::Get(*Image);
  const bool ownAlpha = Image->GetPixelFormat() == pf32bit && Image->GetAlphaFormat() != afIgnored;
  TRasterImage mask;
  if (Mask && !Mask->GetEmpty()) mask = TBitmapPixels::Get(*Mask);
  for (int y = 0; y < img.Height; ++y)
    for (int x = 0; x < img.Width; ++x) {
      uint8_t* p = img.Row(y) + size_t(x) * 4;
      // Stored pixels carry straight alpha, so premultiplied colours are divided by their alpha,
      // rounded: 64 at alpha 128 gives (16320 + 64) / 128 = 128. Alpha 0 would divide by zero and
      // 255 changes nothing, so both are skipped. This must come before the lines below overwrite
      // the alpha.
      if (Image->GetAlphaFormat() == afPremultiplied && p[3] && p[3] != 255)
        for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::min(255, (p[c] * 255 + p[3] / 2) / p[3]));
      if (!ownAlpha) p[3] = 0xFF;
      if (y < mask.Height && x < mask.Width) {
        const uint8_t* m = mask.Row(y) + size_t(x) * 4;
        // Any mask colour but black makes the pixel fully transparent; pixels outside a smaller
        // mask keep their alpha.
        if (m[0] | m[1] | m[2]) p[3] = 0;
      }
    }
  return AddPieces(img);
}

Integer TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  if (!Image || Image->GetEmpty()) return -1;
  TRasterImage img = TBitmapPixels::Get(*Image);
  // Resolves a system colour first, since the pixels can only be compared with a plain RGB value.
  const Cardinal key = ColorToRGB(MaskColor);
  for (size_t i = 0; i < img.Pixels.size(); i += 4) {
    uint8_t* p = img.Pixels.data() + i;
    // Bytes lie in the order blue, green, red, alpha. Only an exact match becomes transparent, and
    // alpha the bitmap had is replaced.
    p[3] = RGB(p[2], p[1], p[0]) == key ? 0 : 0xFF;
  }
  return AddPieces(img);
}

void TCustomImageList::GetBitmap(Integer Index, TBitmap* Image) {
  if (!Image || Index < 0 || Index >= Count()) return;
  TRasterImage img = *FImages[size_t(Index)];
  // Without a background colour the transparent parts come out white.
  const Cardinal bk = FBkColor == clNone ? 0xFFFFFF : ColorToRGB(FBkColor);
  for (size_t i = 0; i < img.Pixels.size(); i += 4) {
    uint8_t* p = img.Pixels.data() + i;
    const unsigned a = p[3];
    // Adding 127 rounds the division by 255. Black at alpha 128 over white gives (0 + 255 * 127 +
    // 127) / 255 = 127, and alpha 255 returns the colour unchanged.
    p[0] = uint8_t((p[0] * a + GetBValue(bk) * (255 - a) + 127) / 255);
    p[1] = uint8_t((p[1] * a + GetGValue(bk) * (255 - a) + 127) / 255);
    p[2] = uint8_t((p[2] * a + GetRValue(bk) * (255 - a) + 127) / 255);
    p[3] = 0xFF;
  }
  TBitmapPixels::Set(*Image, img, false);
}

void TCustomImageList::GetIcon(Integer Index, TIcon* Image) {
  if (!Image) return;
  Image->SetHandle(Index < 0 || Index >= Count() ? nullptr : CreateIconFromImage(*FImages[size_t(Index)]));
}

void TCustomImageList::Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, bool Enabled) {
  Draw(Canvas, X, Y, Index, FDrawingStyle, itImage, Enabled);
}

void TCustomImageList::Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, TDrawingStyle Style, TImageType Type,
                            bool) {
  if (!Canvas || Index < 0 || Index >= Count()) return;
  UINT style = Style == dsFocus ? ILD_FOCUS : Style == dsSelected ? ILD_SELECTED
               : Style == dsTransparent ? ILD_TRANSPARENT : ILD_NORMAL;
  if (Type == itMask) style |= ILD_MASK;
  // clNone and clDefault are markers, not colours, so they are mapped to their CLR_ counterparts
  // before ColorToRGB is used. With no blend colour set, dsSelected and dsFocus therefore draw
  // without a tint.
  const COLORREF bk = FBkColor == clNone ? CLR_NONE : ColorToRGB(FBkColor);
  const COLORREF fg = FBlendColor == clNone ? CLR_NONE : FBlendColor == clDefault ? CLR_DEFAULT : ColorToRGB(FBlendColor);
  ImageList_DrawEx(GetHandle(), Index, Canvas->GetHandle(), X, Y, 0, 0, bk, fg, style);
}

BOOL ImageList_DrawEx(HIMAGELIST list, int i, HDC dc, int x, int y, int w, int h, COLORREF rgbBk, COLORREF rgbFg,
                      UINT style) {
  const TCustomImageList* l = reinterpret_cast<const TCustomImageList*>(list);
  // Must precede every access through l, as the handle may point to a destroyed list.
  if (!LiveLists().Contains(l)) return FALSE;
  if (!dc || i < 0 || i >= l->Count()) return FALSE;
  TRasterImage img = *l->FImages[size_t(i)];
  const bool transparent = (style & ILD_TRANSPARENT) || rgbBk == CLR_NONE;
  const COLORREF fg = rgbFg == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : rgbFg;
  // The weight is in 256ths, and ILD_BLEND50 wins when both blend bits are set. CLR_NONE has to
  // give 0, or its bytes would be mixed in as white.
  const unsigned blend = rgbFg == CLR_NONE ? 0 : (style & ILD_BLEND50) ? 128 : (style & ILD_BLEND25) ? 64 : 0;
  for (size_t k = 0; k < img.Pixels.size(); k += 4) {
    uint8_t* p = img.Pixels.data() + k;
    if (style & ILD_MASK) {
      // The mask is drawn white where alpha is 0 and black elsewhere, so a partly transparent
      // pixel counts as opaque. Blending and background are skipped for it.
      const uint8_t m = p[3] ? 0 : 0xFF;
      p[0] = p[1] = p[2] = m;
      p[3] = 0xFF;
      continue;
    }
    if (blend) {
      p[0] = uint8_t((p[0] * (256 - blend) + GetBValue(fg) * blend) >> 8);
      p[1] = uint8_t((p[1] * (256 - blend) + GetGValue(fg) * blend) >> 8);
      p[2] = uint8_t((p[2] * (256 - blend) + GetRValue(fg) * blend) >> 8);
    }
    // Filled after blending, so that the background itself is not tinted.
    if (!transparent) {
      const unsigned a = p[3];
      p[0] = uint8_t((p[0] * a + GetBValue(rgbBk) * (255 - a) + 127) / 255);
      p[1] = uint8_t((p[1] * a + GetGValue(rgbBk) * (255 - a) + 127) / 255);
      p[2] = uint8_t((p[2] * a + GetRValue(rgbBk) * (255 - a) + 127) / 255);
      p[3] = 0xFF;
    }
  }
  TBitmap bmp;
  TBitmapPixels::Set(bmp, img, true);
  TCanvas canvas;
  canvas.SetHandle(dc);
  bmp.Draw(&canvas, Bounds(x, y, w > 0 ? w : img.Width, h > 0 ? h : img.Height));
  // Detaches the caller's device context before the local canvas is destroyed.
  canvas.SetHandle(nullptr);
  return TRUE;
}
