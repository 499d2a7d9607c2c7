/*
 * Measures the font of each text style on demand and keeps the results, so that later requests for
 * the same style need no new measuring. Both GetItems methods begin with StartGetItems, store a
 * new item through StoreItem, then let ScriptStep set the script offset and MetricsStep add to it,
 * in that order. The fast cache gives each item a canvas with its font kept selected; the low
 * resource cache applies every style to the one shared FCanvas. Rotation, UseVerticalFonts and
 * CurParaBiDiMode must be set before an item is requested, as they decide what is redone.
 */
#include "RVFontCache.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Graphics.h"
#include "RVGrIn.h"
#include "RVStyle.h"
#include "WinGdi.h"

RV_IMPLEMENT_CLASS(TRVFontInfoCacheItem, TObject)
RV_IMPLEMENT_CLASS(TRVFontInfoCache, TRVList)
RV_IMPLEMENT_CLASS(TRVFontInfoCacheFast, TRVFontInfoCache)
RV_IMPLEMENT_CLASS(TRVFontInfoCacheLowResource, TRVFontInfoCache)

namespace {

constexpr uint32_t kUseTypoMetrics = 0x80;  // bit 7 of the OS/2 selection flags

}  // namespace

TRVFontInfoCache::TRVFontInfoCache(TObject* ARVData, TRVStyle* ARVStyle, TCanvas* ACanvas, TCanvas* ADrawCanvas,
                                   bool ACanUseCustomPPI)
    : FCanvas(ACanvas), FDrawCanvas(ADrawCanvas), FRVStyle(ARVStyle), FCanUseCustomPPI(ACanUseCustomPPI),
      FOwner(ARVData) {
  // One slot for each style; a null slot means not measured yet. A null style sheet is accepted
  // here, but GetItems needs one.
  if (FRVStyle) SetCount(FRVStyle->TextStyles()->Count());
}

TRVFontInfoCache::~TRVFontInfoCache() { TRVFontInfoCache::Clear(); }

void TRVFontInfoCache::Clear() {
  // FInvalidItem is not in the list and needs its own delete. It is set to null because Clear runs
  // again in the base destructor after the fast cache has cleared itself.
  TRVList::Clear();
  delete FInvalidItem;
  FInvalidItem = nullptr;
}

Integer TRVFontInfoCache::StartGetItems(Integer Index, bool& Vertical, TRVFontInfoCacheItem*& Item) {
  // The print data's resolution comes first, then the owner's, then the screen's; a null owner
  // fails the cast and ends at the screen.
  Integer ppi;
  if (PSaD)
    ppi = PSaD->ppiyScreen;
  else if (auto* owner = dynamic_cast<IRVFontCacheOwner*>(FOwner))
    ppi = owner->GetPixelsPerInch();
  else
    ppi = RVGetScreenPPI(nullptr);
  const TFontName& name = FRVStyle->TextStyles()->GetItem(Index)->FontName();
  // A face named with the at sign is vertical by itself.
  Vertical = UseVerticalFonts && !name.empty() && name[0] != u'@';
  // Styles may have been added since the cache was made: with 5 slots and 8 styles, index 6 grows
  // the list to 7. An index with no slot even then shares FInvalidItem.
  if (Index >= Count() && Index < FRVStyle->TextStyles()->Count()) SetCount(Index + 1);
  Item = Index >= 0 && Index < Count() ? static_cast<TRVFontInfoCacheItem*>(Get(Index)) : FInvalidItem;
  return ppi;
}

// The cache takes ownership of Item, whether in a slot or as the single item for indexes without
// one.
void TRVFontInfoCache::StoreItem(Integer Index, TRVFontInfoCacheItem* Item) {
  if (Index >= 0 && Index < Count()) {
    Put(Index, Item);
  } else {
    delete FInvalidItem;
    FInvalidItem = Item;
  }
}

void TRVFontInfoCache::ApplyStyleTo(TCanvas* C, Integer Index, bool IgnoreSubSuperScript, bool Vertical,
                                    Integer PPI) {
  FRVStyle->ApplyStyle(C, Index, CurParaBiDiMode, FCanUseCustomPPI, FCanUseCustomPPI, nullptr, IgnoreSubSuperScript,
                       FormatCanvasDiffers(), Vertical, PSaD, PPI);
}

// C must hold the full-size font, since the script size is derived from it. True tells the caller
// that the reduced font still has to be applied. Offsets are positive upwards and negative
// downwards.
bool TRVFontInfoCache::ScriptStep(TRVFontInfoCacheItem* Item, TCanvas* C) {
  TRVSubSuperScriptType type = Item->FontInfo->SubSuperScriptType();
  if (type == rvsssNormal) {
    Item->VerticalOffset = 0;
    return false;
  }
  Integer& height = Item->ExtraFontInfo.ScriptHeight;
  Integer& offset = Item->VerticalOffset;
  if (auto otm = RVGetOutlineTextMetrics(C, FRVStyle->GraphicInterface())) {
    if (type == rvsssSubscript) {
      height = otm->otmptSubscriptSize.y;
      offset = -otm->otmptSubscriptOffset.y;
    } else {
      // With ascent 20, height 14 and offset 9 the top would be at 23, so the offset is lowered to
      // 6.
      height = otm->otmptSuperscriptSize.y;
      offset = otm->otmptSuperscriptOffset.y;
      // A superscript never rises above the font's ascent.
      if (otm->otmTextMetrics.tmAscent < offset + height) offset = otm->otmTextMetrics.tmAscent - height;
    }
  } else {
    // Without outline metrics the font height decides, and it may be negative: -12 gives a script
    // height of 8 and an offset of -3 for a subscript or 5 for a superscript.
    Extended h = C->Font()->GetHeight();
    height = std::abs(Round(h * 2 / 3));
    offset = type == rvsssSubscript ? -std::abs(Round(h * 0.25L)) : std::abs(Round(h * 0.45L));
  }
  if (FormatCanvasDiffers()) {
    height = RVFromFormatCanvas(height, true);
    offset = RVFromFormatCanvas(offset, true);
  }
  return true;
}

// C must hold the font the text is drawn with, already reduced for a script style.
void TRVFontInfoCache::MetricsStep(TRVFontInfoCacheItem* Item, TCanvas* C) {
  TRVGraphicInterface* gi = FRVStyle->GraphicInterface();
  TEXTMETRICW& tm = Item->TextMetric;
  gi->GetTextMetrics(C, tm);
  char16_t hyphen[] = u"-";
  TSize hs = gi->TextSize(C, hyphen, 1, false, Item->IsSymbolFont);
  Item->DrawOffsetY = 0;
  auto otm = RVGetOutlineTextMetrics(C, gi);
  if (otm && (otm->otmfsSelection & kUseTypoMetrics)) {
    // The font asks for its typographic metrics: lines are as tall as they say.
    Integer ascent = otm->otmAscent + static_cast<Integer>(otm->otmLineGap);
    Item->DrawOffsetY = tm.tmAscent - ascent;
    Item->EmptyLineHeight = ascent - otm->otmDescent;
    tm.tmAscent = ascent;
    tm.tmDescent = -otm->otmDescent;
    tm.tmHeight = otm->otmAscent - otm->otmDescent;
  } else {
    Item->EmptyLineHeight = hs.cy;
  }
  otm.reset();
  // HyphenWidthFC keeps the width in format canvas units, while HyphenWidth is converted below.
  Item->HyphenWidth = Item->HyphenWidthFC = hs.cx;
  char16_t x[] = u"X";
  Item->AverageCharWidth = std::max<Integer>(gi->TextSize(C, x, 1, false, Item->IsSymbolFont).cx, 1);
  if (FormatCanvasDiffers()) {
    tm.tmAscent = RVFromFormatCanvas(tm.tmAscent, true);
    tm.tmHeight = RVFromFormatCanvas(tm.tmHeight, true);
    Item->EmptyLineHeight = RVFromFormatCanvas(Item->EmptyLineHeight, true);
    Item->HyphenWidth = RVFromFormatCanvas(Item->HyphenWidth, true);
    Item->DrawOffsetY = RVFromFormatCanvas(Item->DrawOffsetY, true);
    // Taken as a difference, not converted by itself, so that rounding cannot make ascent and
    // descent differ in sum from the line height.
    tm.tmDescent = Item->EmptyLineHeight - tm.tmAscent;
  }
  // VShift is a percentage of the height: 25 with tmHeight 20 raises the text by 5. This adds to
  // the offset, so it must be set afresh before each call or the shift would pile up.
  Item->VerticalOffset += MulDiv(tm.tmHeight, Item->FontInfo->VShift(), 100);
}

// ---- fast ---------------------------------------------------------------------------------------

TRVFontInfoCacheFast::~TRVFontInfoCacheFast() { TRVFontInfoCacheFast::Clear(); }

void TRVFontInfoCacheFast::Clear() {
  // The canvases are given back through the style's graphic interface, so the style sheet must
  // outlive this cache.
  TRVGraphicInterface* gi = FRVStyle ? FRVStyle->GraphicInterface() : nullptr;
  auto destroy = [&](TRVFontInfoCacheItem* item) {
    if (item && item->Canvas && gi) gi->DestroyCompatibleCanvas(item->Canvas);
    if (item) item->Canvas = nullptr;
  };
  // The canvases go first, because the inherited Clear drops the items that point to them.
  destroy(FInvalidItem);
  for (Integer i = 0; i < Count(); ++i) destroy(static_cast<TRVFontInfoCacheItem*>(Get(i)));
  TRVFontInfoCache::Clear();
}

TRVFontInfoCacheItem* TRVFontInfoCacheFast::GetItems(Integer Index) {
  bool vertical = false;
  TRVFontInfoCacheItem* item = nullptr;
  Integer ppi = StartGetItems(Index, vertical, item);
  TRVGraphicInterface* gi = FRVStyle->GraphicInterface();
  TFontInfo* style = FRVStyle->TextStyles()->GetItem(Index);
  // Besides a missing item, a changed rotation or vertical form makes the old measurements
  // invalid; the item and its canvas are then reused.
  if (!item || item->Rotation != Rotation || item->UseVerticalFont != vertical) {
    bool isNew = !item;
    if (isNew) {
      auto fresh = std::make_unique<TRVFontInfoCacheItem>();
      fresh->Canvas = gi->CreateCompatibleCanvas(FCanvas);
      if (FormatCanvasDiffers() && gi->GetMapMode(FCanvas) == MM_ANISOTROPIC) {
        TSize ext;
        // The mapping mode comes before the extents, which Windows ignores in modes of fixed
        // scale. With both copied, the new canvas measures at the scale of FCanvas.
        gi->SetMapMode(fresh->Canvas, MM_ANISOTROPIC);
        gi->GetWindowExtEx(FCanvas, ext);
        gi->SetWindowExtEx(fresh->Canvas, ext.cx, ext.cy, nullptr);
        gi->GetViewportExtEx(FCanvas, ext);
        gi->SetViewportExtEx(fresh->Canvas, ext.cx, ext.cy, nullptr);
      }
      fresh->FontInfo = style;
      fresh->IsSymbolFont = style->Charset() == SYMBOL_CHARSET;
      item = fresh.release();
      // Until it is stored nobody owns the item, so a failure must free both it and its canvas.
      try {
        StoreItem(Index, item);
      } catch (...) {
        gi->DestroyCompatibleCanvas(item->Canvas);
        delete item;
        throw;
      }
    }
    // Applied again for an item already made too: its canvas may hold the reduced script font
    // or the other (vertical or horizontal) form of the face, and must not measure with it.
    ApplyStyleTo(item->Canvas, Index, true, vertical, ppi);
    item->LastBiDiMode = CurParaBiDiMode;
    if (gi->IsAdvancedGraphicsMode(FCanvas)) {
      XFORM xf{1, 0, 0, 1, 0, 0};
      gi->GetWorldTransform(FCanvas, xf);
      // Windows accepts a world transform only in the advanced mode, so the mode is set first.
      gi->SetGraphicsMode(item->Canvas, true);
      gi->SetWorldTransform(item->Canvas, xf);
    } else {
      gi->SetGraphicsMode(item->Canvas, false);
    }
    item->Rotation = Rotation;
    item->UseVerticalFont = vertical;
    // The script size is read from the full-size font, then the reduced one is applied, so that
    // MetricsStep measures what will be drawn and the canvas keeps it.
    if (ScriptStep(item, item->Canvas)) ApplyStyleTo(item->Canvas, Index, false, vertical, ppi);
    MetricsStep(item, item->Canvas);
  }
  // A change of direction alone updates the canvas and keeps the measurements.
  if (CurParaBiDiMode != item->LastBiDiMode) {
    style->ApplyBiDiMode(item->Canvas, CurParaBiDiMode, FormatCanvasDiffers(), PSaD, FRVStyle, ppi);
    item->LastBiDiMode = CurParaBiDiMode;
  }
  return item;
}

// ---- low resource -------------------------------------------------------------------------------

TRVFontInfoCacheItem* TRVFontInfoCacheLowResource::GetItems(Integer Index) {
  bool vertical = false;
  TRVFontInfoCacheItem* item = nullptr;
  Integer ppi = StartGetItems(Index, vertical, item);
  // Remembered now, because item is set below in either case and a new one must be measured even
  // if its fields happen to match.
  bool existed = item != nullptr;
  if (!existed) {
    auto fresh = std::make_unique<TRVFontInfoCacheItem>();
    // The canvas is borrowed, not owned, and the inherited Clear leaves it alone.
    fresh->Canvas = FCanvas;
    fresh->FontInfo = FRVStyle->TextStyles()->GetItem(Index);
    fresh->IsSymbolFont = fresh->FontInfo->Charset() == SYMBOL_CHARSET;
    item = fresh.release();
    StoreItem(Index, item);
  }
  // The shared canvas may hold another style's font. This comes before the early return because a
  // measured item, too, must leave its own font selected for the caller.
  if (Index != LastTextStyle || item->LastBiDiMode != CurParaBiDiMode) {
    item->LastBiDiMode = CurParaBiDiMode;
    ApplyStyleTo(FCanvas, Index, false, vertical, ppi);
  }
  if (existed && item->Rotation == Rotation && item->UseVerticalFont == vertical) return item;
  item->Rotation = Rotation;
  item->UseVerticalFont = vertical;
  TRVSubSuperScriptType type = item->FontInfo->SubSuperScriptType();
  if (type == rvsssSubscript || type == rvsssSuperScript) {
    // Full size for ScriptStep, then the reduced font again for MetricsStep and for the caller.
    ApplyStyleTo(FCanvas, Index, true, vertical, ppi);
    ScriptStep(item, FCanvas);
    ApplyStyleTo(FCanvas, Index, false, vertical, ppi);
  } else {
    // ScriptStep is skipped here, so the offset is cleared before MetricsStep adds to it.
    item->VerticalOffset = 0;
  }
  MetricsStep(item, FCanvas);
  return item;
}
