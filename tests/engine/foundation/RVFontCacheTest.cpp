// Font-info caches: script offsets, vertical shift, vertical faces, typographic metrics, the
// paragraph direction, and the fast and low-resource caches agreeing on every default style.
#include <gtest/gtest.h>

#include <memory>

#include "FontTypes.h"
#include "Graphics.h"
#include "RVFontCache.h"
#include "RVGrIn.h"
#include "RVStyle.h"

namespace {

// Holds the style sheet and the bitmaps whose canvases the caches work on. The caches get plain
// pointers to them, so each test keeps its cache in a local variable, which is gone before the
// fixture's members are destroyed.
class RVFontCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sheet = std::make_unique<TRVStyle>();
    bmp = std::make_unique<TBitmap>(50, 50);
    drawBmp = std::make_unique<TBitmap>(50, 50);
  }
  TCanvas* FormatCanvas() { return bmp->Canvas(); }
  // Passing the same canvas twice gives ordinary formatting; a separate second canvas is what the
  // high-resolution case needs. The result is held by the base type so that both cache kinds can
  // go through the same checks.
  template <typename TCache>
  std::unique_ptr<TRVFontInfoCache> Make(bool highResolution = false) {
    return std::make_unique<TCache>(nullptr, sheet.get(), FormatCanvas(),
                                    highResolution ? drawBmp->Canvas() : FormatCanvas(), false);
  }
  // The size is in half points, so 27 means 13.5 points. The returned index stays usable after
  // further styles are added, as they go to the end.
  Integer AddStyle(const char16_t* face, Integer sizeDouble) {
    Integer n = sheet->AddTextStyle();
    sheet->TextStyles()->GetItem(n)->SetFontName(face);
    sheet->TextStyles()->GetItem(n)->SetSizeDouble(sizeDouble);
    return n;
  }
  // Reads the metrics of the font selected in the canvas at this moment, so the style must be
  // applied first. A fatal ASSERT cannot be used in a function that returns a value; on failure
  // the zeroed structure lets the test go on without dereferencing an empty result.
  OUTLINETEXTMETRICW Otm(TCanvas* c) {
    auto otm = RVGetOutlineTextMetrics(c, sheet->GraphicInterface());
    EXPECT_TRUE(otm);
    return otm ? *otm : OUTLINETEXTMETRICW{};
  }
  std::unique_ptr<TRVStyle> sheet;
  std::unique_ptr<TBitmap> bmp, drawBmp;
};

TEST_F(RVFontCacheTest, SuperscriptNeverRisesAboveTheAscent) {
  for (const char16_t* face : {u"Liberation Sans", u"DejaVu Sans", u"Liberation Serif"}) {
    SCOPED_TRACE(std::string(face, face + 3));
    // 60 half points at 96 dpi make 40 pixels (60 * 96 / 144). The reduced font checked below is
    // never smaller than a third of that, rounded to 13.
    Integer n = AddStyle(face, 60);
    sheet->TextStyles()->GetItem(n)->SetSubSuperScriptType(rvsssSuperScript);
    auto cache = Make<TRVFontInfoCacheFast>();
    // The full-size font's own figures.
    sheet->ApplyStyle(FormatCanvas(), n, rvbdUnspecified, false, false, nullptr, true, false, false, nullptr, 96);
    // Taken as a copy, so the figures stay those of the full-size font whatever is selected into
    // the canvas later.
    OUTLINETEXTMETRICW otm = Otm(FormatCanvas());
    TRVFontInfoCacheItem* item = cache->GetItems(n);
    EXPECT_EQ(item->ExtraFontInfo.ScriptHeight, otm.otmptSuperscriptSize.y);
    Integer offset = otm.otmptSuperscriptOffset.y;
    // The offset is lowered just enough for the raised text to end at the ascent. With an ascent
    // of 36, an offset of 20 and a script size of 25, the top would be at 45, so the offset
    // becomes 36 - 25 = 11.
    Integer want = otm.otmTextMetrics.tmAscent < offset + otm.otmptSuperscriptSize.y
                       ? otm.otmTextMetrics.tmAscent - otm.otmptSuperscriptSize.y
                       : offset;
    EXPECT_EQ(item->VerticalOffset, want);
    EXPECT_LE(item->VerticalOffset + item->ExtraFontInfo.ScriptHeight, otm.otmTextMetrics.tmAscent);
    // The item's canvas holds the reduced font.
    EXPECT_EQ(item->Canvas->Font()->GetHeight(),
              -std::max<Integer>(otm.otmptSuperscriptSize.y, Round(Extended(MulDiv(60, 96, 144)) / 3)));
  }
  // At least one of these faces has the case (offset plus size above the ascent).
  Integer n = AddStyle(u"Liberation Sans", 60);
  // The loop left another face in the formatting canvas, so the style is applied again before
  // measuring. It has no script type yet, which keeps these the full-size figures.
  sheet->ApplyStyle(FormatCanvas(), n, rvbdUnspecified, false, false, nullptr, true, false, false, nullptr, 96);
  OUTLINETEXTMETRICW otm = Otm(FormatCanvas());
  EXPECT_LT(otm.otmTextMetrics.tmAscent, otm.otmptSuperscriptOffset.y + otm.otmptSuperscriptSize.y);
  // A subscript goes down by its offset.
  sheet->TextStyles()->GetItem(n)->SetSubSuperScriptType(rvsssSubscript);
  auto cache = Make<TRVFontInfoCacheLowResource>();
  // The font reports the subscript offset as a positive distance downwards, while VerticalOffset
  // is positive upwards, hence the minus sign.
  EXPECT_EQ(cache->GetItems(n)->VerticalOffset, -otm.otmptSubscriptOffset.y);
}

TEST_F(RVFontCacheTest, VerticalShiftIsAPercentOfTheHeight) {
  // 13.5 points at 96 dpi: an 18-pixel em, a 20-pixel cell.
  Integer n = AddStyle(u"Arial", 27);
  // The percentage is taken of the 20-pixel cell, giving 10; taken of the 18-pixel em it would
  // give 9.
  sheet->TextStyles()->GetItem(n)->SetVShift(50);
  for (bool fast : {true, false}) {
    auto cache = fast ? Make<TRVFontInfoCacheFast>() : Make<TRVFontInfoCacheLowResource>();
    TRVFontInfoCacheItem* item = cache->GetItems(n);
    EXPECT_EQ(item->TextMetric.tmHeight, 20);
    EXPECT_EQ(item->VerticalOffset, 10);
  }
}

TEST_F(RVFontCacheTest, FacesNamedWithTheAtSignAreVerticalByThemselves) {
  Integer at = AddStyle(u"@Arial", 20), plain = AddStyle(u"Arial", 20);
  auto cache = Make<TRVFontInfoCacheFast>();
  cache->UseVerticalFonts = true;
  // The flag tells that the cache itself switched to the vertical face. Here the style's own name
  // already asks for it, so no second @ is to be put in front.
  EXPECT_FALSE(cache->GetItems(at)->UseVerticalFont);
  TRVFontInfoCacheItem* item = cache->GetItems(plain);
  EXPECT_TRUE(item->UseVerticalFont);
  EXPECT_EQ(item->Canvas->Font()->GetName(), u"@Arial");
  // The outcome changes: the item's canvas gets the horizontal face again.
  cache->UseVerticalFonts = false;
  // The item is fetched again after the change, because the setting is checked as part of GetItems
  // and not at the moment it is assigned.
  item = cache->GetItems(plain);
  EXPECT_FALSE(item->UseVerticalFont);
  EXPECT_EQ(item->Canvas->Font()->GetName(), u"Arial");
}

TEST_F(RVFontCacheTest, TypographicMetricsWhenTheFontAsksForThem) {
  // This face sets USE_TYPO_METRICS in its OS/2 selection flags.
  Integer n = AddStyle(u"DejaVu Math TeX Gyre", 24);
  sheet->ApplyStyle(FormatCanvas(), n, rvbdUnspecified, false, false, nullptr, false, false, false, nullptr, 96);
  OUTLINETEXTMETRICW otm = Otm(FormatCanvas());
  // Fatal on purpose: if the system substitutes another face, the figures below would be compared
  // under the wrong rule.
  ASSERT_NE(otm.otmfsSelection & 0x80, 0u) << "the face is not the one with typographic metrics";
  for (bool fast : {true, false}) {
    auto cache = fast ? Make<TRVFontInfoCacheFast>() : Make<TRVFontInfoCacheLowResource>();
    TRVFontInfoCacheItem* item = cache->GetItems(n);
    // The whole line gap is added above the baseline. With an ascent of 20, a gap of 3 and a
    // descent of -6, the ascent used is 23 and an empty line is 29 high.
    Integer ascent = otm.otmAscent + Integer(otm.otmLineGap);
    EXPECT_EQ(item->EmptyLineHeight, ascent + std::abs(otm.otmDescent));
    // The difference between the ascent the canvas reports and the one used for layout; it is
    // negative when the latter is larger.
    EXPECT_EQ(item->DrawOffsetY, otm.otmTextMetrics.tmAscent - ascent);
    EXPECT_EQ(item->TextMetric.tmAscent, ascent);
    EXPECT_EQ(item->TextMetric.tmDescent, -otm.otmDescent);
    // The height leaves the gap out, so with a gap it is less than tmAscent plus tmDescent: 26
    // against 29 in the figures above.
    EXPECT_EQ(item->TextMetric.tmHeight, otm.otmAscent - otm.otmDescent);
  }
  // A face without the flag keeps its text metrics and the height of a measured line.
  Integer arial = AddStyle(u"Arial", 24);
  auto cache = Make<TRVFontInfoCacheFast>();
  TRVFontInfoCacheItem* item = cache->GetItems(arial);
  EXPECT_EQ(item->DrawOffsetY, 0);
  EXPECT_EQ(item->EmptyLineHeight, item->TextMetric.tmHeight);
}

TEST_F(RVFontCacheTest, BothCachesAgreeOnEveryDefaultStyle) {
  // The default styles have no script types of their own to rely on here, so a subscript and a
  // superscript with a negative shift are added before any cache is made.
  Integer sub = AddStyle(u"Arial", 24), super = AddStyle(u"Times New Roman", 21);
  sheet->TextStyles()->GetItem(sub)->SetSubSuperScriptType(rvsssSubscript);
  sheet->TextStyles()->GetItem(super)->SetSubSuperScriptType(rvsssSuperScript);
  sheet->TextStyles()->GetItem(super)->SetVShift(-30);
  for (Integer pass = 0; pass < 3; ++pass) {
    // The canvas itself at 96 and at 600 dpi, then a high-resolution formatting canvas.
    bool highResolution = pass == 2;
    // The resolution is set before the caches are constructed, so both start from the same canvas
    // state.
    FormatCanvas()->Font()->SetPixelsPerInch(pass == 1 ? 600 : 96);
    SCOPED_TRACE(pass);
    auto fast = Make<TRVFontInfoCacheFast>(highResolution);
    auto low = Make<TRVFontInfoCacheLowResource>(highResolution);
    for (Integer i = 0; i < sheet->TextStyles()->Count(); ++i) {
      SCOPED_TRACE(i);
      // Both items are held at once and compared field by field, so fetching from one cache must
      // not disturb the item of the other, even though one of them works on the shared formatting
      // canvas.
      TRVFontInfoCacheItem* a = fast->GetItems(i);
      TRVFontInfoCacheItem* b = low->GetItems(i);
      low->LastTextStyle = i;
      EXPECT_EQ(a->TextMetric.tmHeight, b->TextMetric.tmHeight);
      EXPECT_EQ(a->TextMetric.tmAscent, b->TextMetric.tmAscent);
      EXPECT_EQ(a->TextMetric.tmDescent, b->TextMetric.tmDescent);
      EXPECT_EQ(a->TextMetric.tmAveCharWidth, b->TextMetric.tmAveCharWidth);
      EXPECT_EQ(a->EmptyLineHeight, b->EmptyLineHeight);
      EXPECT_EQ(a->AverageCharWidth, b->AverageCharWidth);
      EXPECT_EQ(a->HyphenWidth, b->HyphenWidth);
      EXPECT_EQ(a->HyphenWidthFC, b->HyphenWidthFC);
      EXPECT_EQ(a->VerticalOffset, b->VerticalOffset);
      EXPECT_EQ(a->ExtraFontInfo.ScriptHeight, b->ExtraFontInfo.ScriptHeight);
      EXPECT_EQ(a->DrawOffsetY, b->DrawOffsetY);
      // Compares pointers: the item refers to the sheet's own style and holds no copy of it.
      EXPECT_EQ(a->FontInfo, sheet->TextStyles()->GetItem(i));
      EXPECT_GT(a->HyphenWidth, 0);
      EXPECT_GE(a->AverageCharWidth, 1);
      if (highResolution) {
        // Measured at 9600 dpi, stored in screen units: 10 points is about 13 pixels high.
        if (i == 0) {
          // 10 points are 13.3 pixels of em at 96 dpi; the cell with its ascent and descent comes
          // to about 15.
          EXPECT_NEAR(a->TextMetric.tmHeight, 15, 1);
          // HyphenWidthFC stays in the 9600 dpi units, 100 to a screen pixel. Rounding up to whole
          // pixels can add nearly one pixel, so a width of 4 only guarantees more than 300 units.
          EXPECT_GT(a->HyphenWidthFC, 100 * a->HyphenWidth - 100);
        }
      }
    }
    // The fast cache's canvases are its own; the low-resource one shares the formatting canvas.
    EXPECT_NE(fast->GetItems(0)->Canvas, FormatCanvas());
    EXPECT_EQ(low->GetItems(0)->Canvas, FormatCanvas());
  }
}

TEST_F(RVFontCacheTest, ParagraphDirectionFollowsTheCaller) {
  auto cache = Make<TRVFontInfoCacheFast>();
  TRVGraphicInterface* gi = sheet->GraphicInterface();
  cache->CurParaBiDiMode = rvbdRightToLeft;
  TRVFontInfoCacheItem* item = cache->GetItems(0);
  EXPECT_EQ(gi->GetTextAlign(item->Canvas), Cardinal(TA_BASELINE | TA_RTLREADING));
  cache->CurParaBiDiMode = rvbdLeftToRight;
  // The same item is returned and its canvas is realigned in place, so a cached item has to notice
  // that the direction has changed since its last use.
  EXPECT_EQ(cache->GetItems(0), item);
  EXPECT_EQ(gi->GetTextAlign(item->Canvas), Cardinal(TA_BASELINE));
  EXPECT_EQ(item->LastBiDiMode, rvbdLeftToRight);
}

TEST_F(RVFontCacheTest, IndexOutsideTheStylesGivesTheInvalidItem) {
  for (bool fast : {true, false}) {
    auto cache = fast ? Make<TRVFontInfoCacheFast>() : Make<TRVFontInfoCacheLowResource>();
    TRVFontInfoCacheItem* item = cache->GetItems(100);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->FontInfo, sheet->TextStyles()->InvalidItem());
    // One shared item serves every bad index, above or below the range, and it is not counted as a
    // style.
    EXPECT_EQ(cache->GetItems(100), item);
    EXPECT_EQ(cache->GetItems(-1), item);
    EXPECT_EQ(cache->Count(), sheet->TextStyles()->Count());
    // A style added after the cache was made grows the list.
    Integer n = sheet->AddTextStyle();
    EXPECT_NE(cache->GetItems(n), item);
    EXPECT_EQ(cache->Count(), n + 1);
    // Clearing empties the list but leaves the cache usable: the next request builds its item
    // anew.
    cache->Clear();
    EXPECT_EQ(cache->Count(), 0);
    EXPECT_NE(cache->GetItems(0), nullptr);
  }
}

}  // namespace
