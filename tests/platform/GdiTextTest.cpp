// Text on device contexts: measuring equals drawing, extents, character extra, placement.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FontTypes.h"
#include "GdiText.h"
#include "WinGdi.h"

namespace {

class GdiTextTest : public ::testing::Test {
 protected:
  static constexpr int W = 300, H = 40;
  void SetUp() override {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bmp = CreateCompatibleBitmap(screen, W, H);
    ReleaseDC(nullptr, screen);
    oldBmp = SelectObject(dc, bmp);
    font = MakeFont(u"Arial", -13);
    oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    Clear();
  }
  void TearDown() override {
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBmp);
    DeleteObject(font);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  static HFONT MakeFont(const char16_t* face, int height) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&lf);
  }
  void Clear() { PatBlt(dc, 0, 0, W, H, WHITENESS); }
  int Width(const std::u16string& s) {
    SIZE sz{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, s.data(), int(s.size()), &sz));
    return sz.cx;
  }
  // Columns holding ink: [first, last], or (-1, -1).
  std::pair<int, int> InkColumns() {
    int first = -1, last = -1;
    for (int x = 0; x < W; ++x)
      for (int y = 0; y < H; ++y)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return {first, last};
  }
  std::vector<COLORREF> Pixels() {
    std::vector<COLORREF> v;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) v.push_back(GetPixel(dc, x, y));
    return v;
  }
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HFONT font = nullptr;
  HGDIOBJ oldBmp = nullptr, oldFont = nullptr;
};

}  // namespace

TEST_F(GdiTextTest, MetricsOfTheSelectedFont) {
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 13);
  UINT need = GetOutlineTextMetricsW(dc, 0, nullptr);
  std::vector<uint8_t> buf(need);
  EXPECT_EQ(GetOutlineTextMetricsW(dc, need, reinterpret_cast<OUTLINETEXTMETRICW*>(buf.data())), need);
  EXPECT_EQ(reinterpret_cast<OUTLINETEXTMETRICW*>(buf.data())->otmTextMetrics.tmHeight, tm.tmHeight);
  WCHAR face[LF_FACESIZE];
  EXPECT_GT(GetTextFaceW(dc, LF_FACESIZE, face), 0);
  EXPECT_EQ(std::u16string(face), u"Liberation Sans");
  EXPECT_NE(GetFontLanguageInfo(dc), GCP_ERROR);
}

TEST_F(GdiTextTest, WidthIsSumOfExtentsAndInkLiesWithin) {
  const std::u16string s = u"Hello";
  int w = Width(s);
  std::vector<int> dx(s.size());
  int fit = 0;
  SIZE sz{};
  ASSERT_TRUE(GetTextExtentExPointW(dc, s.data(), int(s.size()), MaxInt, &fit, dx.data(), &sz));
  EXPECT_EQ(fit, 5);
  EXPECT_EQ(dx.back(), w);
  EXPECT_EQ(sz.cx, w);
  ASSERT_TRUE(TextOutW(dc, 10, 5, s.data(), int(s.size())));
  auto [first, last] = InkColumns();
  EXPECT_GE(first, 10);
  EXPECT_LT(last, 10 + w);
  EXPECT_GT(last, 10 + w / 2);
}

TEST_F(GdiTextTest, LatinWidthsAddUp) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"AV", u"To"}, {u"f", u"i"}, {u"ff", u"l"}, {u"W", u"A."}, {u"\u00AD", u"x"}, {u"Tr", u"y,"}};
  for (auto& [a, b] : cases) EXPECT_EQ(Width(a) + Width(b), Width(a + b)) << std::string(a.begin(), a.end());
}

TEST_F(GdiTextTest, CharacterExtraAndFit) {
  const std::u16string s = u"abcdef";
  int plain = Width(s);
  SetTextCharacterExtra(dc, 2);
  EXPECT_EQ(Width(s), plain + 12);
  std::vector<int> dx(s.size());
  int fit = 0;
  SIZE sz{};
  GetTextExtentExPointW(dc, s.data(), 6, plain / 2, &fit, dx.data(), &sz);
  EXPECT_EQ(sz.cx, plain + 12);
  EXPECT_LE(dx[fit - 1], plain / 2);
  EXPECT_GT(dx[fit], plain / 2);
  // Drawing follows the measure.
  TextOutW(dc, 0, 5, s.data(), 6);
  EXPECT_LT(InkColumns().second, plain + 12);
  EXPECT_GT(InkColumns().second, plain);
  SetTextCharacterExtra(dc, 0);
  GetTextExtentExPointW(dc, s.data(), 6, 0, &fit, dx.data(), &sz);
  EXPECT_EQ(fit, 0);
}

TEST_F(GdiTextTest, JustifiedLineEndsAtItsWidth) {
  const std::u16string s = u"a b c";
  std::vector<int> dx(s.size());
  int fit;
  SIZE sz;
  GetTextExtentExPointW(dc, s.data(), 5, MaxInt, &fit, dx.data(), &sz);
  for (size_t i = s.size() - 1; i > 0; --i) dx[i] -= dx[i - 1];
  dx[1] += 20;  // spaces take the extra
  dx[3] += 21;
  int total = 0;
  for (int d : dx) total += d;
  ExtTextOutW(dc, 0, 5, 0, nullptr, s.data(), 5, dx.data());
  auto [first, last] = InkColumns();
  EXPECT_LT(last, total);
  EXPECT_GE(last, total - dx[4]);
  // Right alignment puts the end of the same line at the reference point.
  Clear();
  SetTextAlign(dc, TA_RIGHT | TA_TOP);
  ExtTextOutW(dc, 250, 5, 0, nullptr, s.data(), 5, dx.data());
  EXPECT_LT(InkColumns().second, 250);
  EXPECT_GE(InkColumns().first, 250 - total);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
}

TEST_F(GdiTextTest, OpaqueRectangleAndClipping) {
  SetBkColor(dc, RGB(255, 0, 0));
  RECT r{5, 5, 40, 30};
  ExtTextOutW(dc, 10, 8, ETO_OPAQUE | ETO_CLIPPED, &r, u"WWWWWWWWWW", 10, nullptr);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 4, 5), RGB(255, 255, 255));
  auto [first, last] = InkColumns();
  EXPECT_EQ(first, 5);
  EXPECT_EQ(last, 39);
}

TEST_F(GdiTextTest, PlacementGlyphsDrawLikeTheString) {
  // Caret positions and glyphs of a mixed string match the drawn string.
  const std::u16string s = u"ab \u05D0\u05D1\u05D2 \u0633\u0644\u0627\u0645 cd";
  int n = int(s.size());
  std::vector<uint32_t> order(n);
  std::vector<int> dx(2 * n + 16), caret(n);
  std::vector<char> cls(n);
  std::vector<WCHAR> glyphs(2 * n + 16);
  GCP_RESULTSW r{};
  r.lStructSize = sizeof(r);
  r.lpOrder = order.data();
  r.lpDx = dx.data();
  r.lpCaretPos = caret.data();
  r.lpClass = cls.data();
  r.lpGlyphs = glyphs.data();
  r.nGlyphs = 2 * n + 16;
  DWORD res = GetCharacterPlacementW(dc, s.data(), n, 0, &r, GCP_REORDER | GCP_GLYPHSHAPE | GCP_LIGATE | GCP_DIACRITIC);
  ASSERT_NE(res, 0u);
  EXPECT_LT(r.nGlyphs, uint32_t(n));  // the lam-alef ligature
  EXPECT_EQ(int(res & 0xFFFF), Width(s));
  TextOutW(dc, 5, 5, s.data(), n);
  auto drawn = Pixels();
  Clear();
  ExtTextOutW(dc, 5, 5, ETO_GLYPH_INDEX, nullptr, glyphs.data(), r.nGlyphs, dx.data());
  EXPECT_EQ(Pixels(), drawn);
  // Hebrew runs right to left: the first letter's caret is at the right edge of the block.
  EXPECT_EQ(cls[3], GCPCLASS_HEBREW);
  EXPECT_GT(caret[3], caret[4]);
  EXPECT_GT(caret[4], caret[5]);
  EXPECT_LT(caret[0], caret[1]);
  EXPECT_LT(order[0], order[1]);
  EXPECT_GT(order[3], order[5]);
}
