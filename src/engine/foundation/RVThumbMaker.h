// Thumbnails: pictures that a document shows at another size than their own are drawn from a
// bitmap resampled once with a cubic filter. The maker decides which pictures may have one and
// makes it; the thumbnail cache (RVThumbCache.h) bounds how many a document keeps.
#pragma once

#include <memory>
#include <vector>

#include "Graphics.h"

class TRVThumbnailMaker : public TObject {
  RV_DECLARE_CLASS(TRVThumbnailMaker)
 public:
  // Allows TBitmap, TPngImage, TJPEGImage and TWICImage; the largest side is 3000 pixels.
  TRVThumbnailMaker();
  ~TRVThumbnailMaker() override;
  void AllowThumbnailsFor(TGraphicClass Cls);
  void DisallowThumbnailsFor(TGraphicClass Cls);
  // The picture's exact class is allowed and the picture is not transparent.
  bool IsAllowedFor(TGraphic* Gr);
  // Scales both sides by MaxThumbnailSize / the larger side (rounded) when that side is larger.
  void AdjustThumbnailSize(Integer& Width, Integer& Height) const;
  // A new 24-bit bitmap of the picture at the wanted size, or nullptr for pictures that get no
  // thumbnail (and on any failure). Never raises; the caller owns the bitmap.
  TBitmap* MakeThumbnail(TGraphic* Gr, Integer Width, Integer Height);
  Integer GetMaxThumbnailSize() const { return FMaxThumbnailSize; }
  void SetMaxThumbnailSize(Integer v) { FMaxThumbnailSize = v; }

 private:
  std::vector<TGraphicClass> FClassList;
  Integer FMaxThumbnailSize = 3000;
};

// Resamples a 24-bit bitmap into another 24-bit bitmap of the target's size: the two-pass
// Mitchell-Netravali filter (B = C = 1/3) with the given support, mirrored edges and
// single-precision sums. Both bitmaps must be 24-bit and not empty.
void RVResampleBitmap(TBitmap& Source, TBitmap& Target, float Support = 2.0f);

class TRVGraphicHolder;
// Gives ImageCopy the thumbnail of the holder's picture at Width x Height: a copy that is no
// thumbnail (a palette copy) stays, as does a thumbnail of that size as the maker adjusts it;
// otherwise one is made. HasThumbnail tells afterwards whether ImageCopy is a thumbnail.
void RVRefreshThumbnail(TRVGraphicHolder* Holder, Integer Width, Integer Height, std::unique_ptr<TGraphic>& ImageCopy,
                        bool& HasThumbnail);

// The global maker: made at start-up (or on first use) and freed at shutdown.
TRVThumbnailMaker* RVThumbnailMaker();
void RVCreateThumbnailMaker();
void RVFreeThumbnailMaker();
