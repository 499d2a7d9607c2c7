// Per-formatting caches of text-style metrics: for one formatting pass of one document, each
// text style's font applied to a canvas with the metrics that line layout needs (text metrics,
// empty-line height, hyphen and average character widths, sub- and superscript offsets, the
// typographic-ascent correction). The fast cache gives every style a canvas of its own; the
// low-resource cache shares the formatting canvas and applies a style again when another is
// asked for.
#pragma once

#include "RVClasses.h"
#include "RVFontInfo.h"
#include "FontTypes.h"

class TCanvas;
class TRVStyle;

// What the cache needs of the document it formats: its resolution. The document data answers
// it; a cache without such an owner uses the screen's.
class IRVFontCacheOwner {
 public:
  virtual ~IRVFontCacheOwner() = default;
  virtual Integer GetPixelsPerInch() const = 0;
};

class TRVFontInfoCacheItem : public TObject {
  RV_DECLARE_CLASS(TRVFontInfoCacheItem)
 public:
  TRVBiDiMode LastBiDiMode = rvbdUnspecified;  // the paragraph direction last applied to Canvas
  TCanvas* Canvas = nullptr;
  TEXTMETRICW TextMetric{};
  TRVExtraFontInfo ExtraFontInfo;
  TFontInfo* FontInfo = nullptr;  // the text style (not owned)
  Integer VerticalOffset = 0;     // baseline shift, up positive
  Integer EmptyLineHeight = 0;
  Integer AverageCharWidth = 0;  // the width of "X", at least 1 (formatting-canvas units)
  Integer HyphenWidth = 0;       // the width of "-" in screen units
  Integer HyphenWidthFC = 0;     // the same in formatting-canvas units
  TRVDocRotation Rotation = rvrotNone;
  bool UseVerticalFont = false;
  bool IsSymbolFont = false;
  Integer DrawOffsetY = 0;  // vertical correction of drawing when typographic metrics are used
};

class TRVFontInfoCache : public TRVList {
  RV_DECLARE_CLASS(TRVFontInfoCache)
 public:
  // Keeps the arguments and holds one empty entry per text style of ARVStyle.
  TRVFontInfoCache(TObject* ARVData, TRVStyle* ARVStyle, TCanvas* ACanvas, TCanvas* ADrawCanvas,
                   bool ACanUseCustomPPI);
  ~TRVFontInfoCache() override;
  // Frees every item and the invalid item.
  void Clear() override;
  // The item of text style Index, made or brought up to date; an index outside the list gives
  // the invalid item, built from the style the sheet returns for it.
  virtual TRVFontInfoCacheItem* GetItems(Integer Index) = 0;
  TRVFontInfoCacheItem* operator[](Integer Index) { return GetItems(Index); }
  TObject* Owner() const { return FOwner; }

  TRVBiDiMode CurParaBiDiMode = rvbdUnspecified;
  bool IgnoreParaBiDiMode = false;
  Integer LastTextStyle = -1;
  TRVDocRotation Rotation = rvrotNone;
  bool UseVerticalFonts = false;
  const TRVScreenAndDevice* PSaD = nullptr;

 protected:
  // The resolution, the vertical outcome and the item for Index (the list grown to hold it).
  Integer StartGetItems(Integer Index, bool& Vertical, TRVFontInfoCacheItem*& Item);
  // Stores a new item where GetItems found none.
  void StoreItem(Integer Index, TRVFontInfoCacheItem* Item);
  // The formatting canvas is the high-resolution one.
  bool FormatCanvasDiffers() const { return FCanvas != FDrawCanvas; }
  // The baseline shift and script height of a sub- or superscript style, on C holding its full
  // font; false for other styles.
  bool ScriptStep(TRVFontInfoCacheItem* Item, TCanvas* C);
  // The metrics on C holding the style's font.
  void MetricsStep(TRVFontInfoCacheItem* Item, TCanvas* C);
  void ApplyStyleTo(TCanvas* C, Integer Index, bool IgnoreSubSuperScript, bool Vertical, Integer PPI);

  TCanvas* FCanvas;
  TCanvas* FDrawCanvas;
  TRVStyle* FRVStyle;
  bool FCanUseCustomPPI;
  TObject* FOwner;
  TRVFontInfoCacheItem* FInvalidItem = nullptr;
};

// One compatible canvas per style in use: no font switching while formatting.
class TRVFontInfoCacheFast : public TRVFontInfoCache {
  RV_DECLARE_CLASS(TRVFontInfoCacheFast)
 public:
  using TRVFontInfoCache::TRVFontInfoCache;
  ~TRVFontInfoCacheFast() override;
  // Destroys the items' canvases, then the items.
  void Clear() override;
  TRVFontInfoCacheItem* GetItems(Integer Index) override;
};

// The formatting canvas shared by all styles: a style is applied when another is asked for.
class TRVFontInfoCacheLowResource : public TRVFontInfoCache {
  RV_DECLARE_CLASS(TRVFontInfoCacheLowResource)
 public:
  using TRVFontInfoCache::TRVFontInfoCache;
  TRVFontInfoCacheItem* GetItems(Integer Index) override;
};
