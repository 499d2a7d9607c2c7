// Text on device contexts: measuring equals drawing, extents, character extra, placement.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CodePage.h"
#include "FontEngine.h"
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

TEST_F(GdiTextTest, MetricsOfTheSelectedFont) {
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 13);
  EXPECT_EQ(tm.tmDigitizedAspectY, GetDeviceCaps(dc, LOGPIXELSY));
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
  // Placement's carets take the extra of every character before them.
  std::vector<int> caret(6);
  GCP_RESULTSW r{};
  r.lStructSize = sizeof(r);
  r.lpCaretPos = caret.data();
  r.nGlyphs = 6;
  ASSERT_NE(GetCharacterPlacementW(dc, s.data(), 6, 0, &r, 0), 0u);
  SetTextCharacterExtra(dc, 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(caret[i], Width(s.substr(0, i)) + 2 * i) << i;
  SetTextCharacterExtra(dc, 2);
  // Drawing follows the measure.
  TextOutW(dc, 0, 5, s.data(), 6);
  EXPECT_LT(InkColumns().second, plain + 12);
  EXPECT_GT(InkColumns().second, plain);
  SetTextCharacterExtra(dc, 0);
  GetTextExtentExPointW(dc, s.data(), 6, 0, &fit, dx.data(), &sz);
  EXPECT_EQ(fit, 0);
}

TEST_F(GdiTextTest, ExtentsOfTextThatNeedsShapingAfterPlainUnits) {
  // Plain units first, then one that needs shaping: the extents are those of the whole text
  // shaped, with the character extra taken once per character, and end at its width.
  const std::u16string cases[] = {u"abc\u05D0\u05D1de", u"xy\u0301z", u"plain"};
  for (int extra : {0, 3})
    for (const std::u16string& s : cases) {
      SCOPED_TRACE(::testing::Message() << "extra " << extra << " length " << s.size());
      SetTextCharacterExtra(dc, extra);
      const int n = int(s.size());
      std::vector<int> dx(n);
      int fit = 0;
      SIZE sz{};
      ASSERT_TRUE(GetTextExtentExPointW(dc, s.data(), n, -1, &fit, dx.data(), &sz));
      EXPECT_EQ(fit, n);
      EXPECT_EQ(sz.cx, Width(s));
      EXPECT_EQ(dx.back(), sz.cx);
      for (int i = 1; i < n; ++i) EXPECT_GE(dx[i], dx[i - 1]) << i;
      const int half = sz.cx / 2;
      ASSERT_TRUE(GetTextExtentExPointW(dc, s.data(), n, half, &fit, dx.data(), &sz));
      ASSERT_GT(fit, 0);
      ASSERT_LT(fit, n);
      EXPECT_LE(dx[fit - 1], half);
      EXPECT_GT(dx[fit], half);
    }
  SetTextCharacterExtra(dc, 0);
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

TEST_F(GdiTextTest, EveryRowOfClipGetsWhatTheWholeTextHasThere) {
  // Glyphs that cannot show are left out of the drawing: text whose ink reaches past its line
  // (accents, descenders, slant, weight), also half off the bitmap, drawn through a clip of one
  // row, of one column, or of two rectangles apart, gives there exactly what the text drawn whole
  // does.
  struct TCase {
    const char16_t* Face;
    int Height, Weight;
    bool Italic;
    int Y;
  };
  const TCase cases[] = {{u"Arial", -13, FW_NORMAL, false, 12},
                         {u"Times New Roman", -16, FW_BOLD, true, 10},
                         {u"Times New Roman", -20, FW_NORMAL, true, -9},
                         {u"Courier New", -18, FW_NORMAL, false, H - 8}};
  const std::u16string s = u"\u00C5\u00C9gjpqy|\u0141 W\u0627\u0644";
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "height " << c.Height << " at " << c.Y);
    LOGFONTW lf{};
    lf.lfHeight = c.Height;
    lf.lfWeight = c.Weight;
    lf.lfItalic = c.Italic;
    for (int i = 0; c.Face[i]; ++i) lf.lfFaceName[i] = c.Face[i];
    HFONT f = CreateFontIndirectW(&lf);
    SelectObject(dc, f);
    Clear();
    TextOutW(dc, 4, c.Y, s.data(), int(s.size()));
    const std::vector<COLORREF> whole = Pixels();
    int inked = 0;
    for (int row = 0; row < H; ++row) {
      Clear();
      HRGN strip = CreateRectRgn(0, row, W, row + 1);
      SelectClipRgn(dc, strip);
      DeleteObject(strip);
      TextOutW(dc, 4, c.Y, s.data(), int(s.size()));
      SelectClipRgn(dc, nullptr);
      for (int x = 0; x < W; ++x) {
        ASSERT_EQ(GetPixel(dc, x, row), whole[size_t(row) * W + x]) << "row " << row << " x " << x;
        if (whole[size_t(row) * W + x] != RGB(255, 255, 255)) ++inked;
      }
    }
    EXPECT_GT(inked, 0);
    for (int column = 0; column < W; ++column) {
      Clear();
      HRGN strip = CreateRectRgn(column, 0, column + 1, H);
      SelectClipRgn(dc, strip);
      DeleteObject(strip);
      TextOutW(dc, 4, c.Y, s.data(), int(s.size()));
      SelectClipRgn(dc, nullptr);
      for (int y = 0; y < H; ++y)
        ASSERT_EQ(GetPixel(dc, column, y), whole[size_t(y) * W + column]) << "column " << column << " y " << y;
    }
    // Two pieces, each cutting through glyphs: what lies inside them is drawn, nothing outside.
    Clear();
    HRGN pieces = CreateRectRgn(37, 3, 81, 17);
    HRGN second = CreateRectRgn(9, 15, 46, 33);
    CombineRgn(pieces, pieces, second, RGN_OR);
    SelectClipRgn(dc, pieces);
    TextOutW(dc, 4, c.Y, s.data(), int(s.size()));
    SelectClipRgn(dc, nullptr);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        ASSERT_EQ(GetPixel(dc, x, y), PtInRegion(pieces, x, y) ? whole[size_t(y) * W + x] : RGB(255, 255, 255))
            << "x " << x << " y " << y;
    DeleteObject(pieces);
    DeleteObject(second);
    SelectObject(dc, font);
    DeleteObject(f);
  }
}

TEST_F(GdiTextTest, WhatIsDrawnAfterTextKeepsTheClipOfSeveralRectangles) {
  // The text's own clipping rectangle, transform and blending end with the text; the DC's clip
  // of several rectangles stays, and a clip selected later takes its place.
  HRGN pieces = CreateRectRgn(37, 3, 81, 17);
  HRGN second = CreateRectRgn(9, 15, 46, 33);
  CombineRgn(pieces, pieces, second, RGN_OR);
  SelectClipRgn(dc, pieces);
  SetViewportOrgEx(dc, 3, 2, nullptr);
  RECT textClip{0, 0, 20, 12};
  ExtTextOutW(dc, 4, 5, ETO_CLIPPED, &textClip, u"WWWWWWWW", 8, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  RECT all{0, 0, W, H};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SelectClipRgn(dc, nullptr);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      ASSERT_EQ(GetPixel(dc, x, y), PtInRegion(pieces, x, y) ? RGB(0, 0, 0) : RGB(255, 255, 255))
          << "x " << x << " y " << y;
  Clear();
  SelectClipRgn(dc, pieces);
  TextOutW(dc, 4, 5, u"WWWWWWWW", 8);
  HRGN other = CreateRectRgn(100, 5, 120, 25);
  SelectClipRgn(dc, other);
  TextOutW(dc, 4, 5, u"WWWWWWWW", 8);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SelectClipRgn(dc, nullptr);
  for (int y = 0; y < H; ++y)
    for (int x = 81; x < W; ++x)
      ASSERT_EQ(GetPixel(dc, x, y) == RGB(0, 0, 0), PtInRegion(other, x, y) != 0) << "x " << x << " y " << y;
  for (HRGN r : {pieces, second, other}) DeleteObject(r);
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

TEST_F(GdiTextTest, AlignmentBaselineAndCurrentPosition) {
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  auto inkRows = [&] {
    int top = -1, bottom = -1;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
          if (top < 0) top = y;
          bottom = y;
          break;
        }
    return std::pair{top, bottom};
  };
  // "H" sits on the baseline: with TA_BASELINE at y its ink ends just above y.
  SetTextAlign(dc, TA_BASELINE);
  TextOutW(dc, 5, 25, u"H", 1);
  EXPECT_EQ(inkRows().second, 24);
  Clear();
  SetTextAlign(dc, TA_TOP);
  TextOutW(dc, 5, 25 - tm.tmAscent, u"H", 1);
  EXPECT_EQ(inkRows().second, 24);
  Clear();
  SetTextAlign(dc, TA_BOTTOM);
  TextOutW(dc, 5, 25 + tm.tmDescent, u"H", 1);
  EXPECT_EQ(inkRows().second, 24);

  // The current position moves by the width of each output.
  SetTextAlign(dc, TA_UPDATECP | TA_TOP);
  MoveToEx(dc, 7, 5, nullptr);
  TextOutW(dc, 0, 0, u"ab", 2);
  POINT p{};
  GetCurrentPositionEx(dc, &p);
  EXPECT_EQ(p.x, 7 + Width(u"ab"));
  SetTextAlign(dc, TA_TOP);
}

TEST_F(GdiTextTest, ExtentsPerUtf16UnitAndRightToLeftReading) {
  // A character outside the basic plane: its extent sits on its first unit, the second adds nothing.
  std::u16string s = u"a??b";
  s[1] = char16_t(0xD835);
  s[2] = char16_t(0xDC00);  // mathematical bold capital A
  std::vector<int> dx(4);
  int fit = 0;
  SIZE sz{};
  ASSERT_TRUE(GetTextExtentExPointW(dc, s.data(), 4, MaxInt, &fit, dx.data(), &sz));
  EXPECT_GT(dx[1], dx[0]);
  EXPECT_EQ(dx[2], dx[1]);
  EXPECT_EQ(dx[3], sz.cx);
  EXPECT_EQ(sz.cx, Width(s));

  // Right-to-left reading puts a leading Latin word to the right of what follows it.
  const std::u16string m = u"abc \u05D0\u05D1";
  std::vector<uint32_t> order(m.size());
  GCP_RESULTSW r{};
  r.lStructSize = sizeof(r);
  r.lpOrder = order.data();
  r.nGlyphs = uint32_t(m.size());
  GetCharacterPlacementW(dc, m.data(), int(m.size()), 0, &r, GCP_REORDER);
  EXPECT_LT(order[0], order[2]);
  SetTextAlign(dc, TA_RTLREADING);
  GetCharacterPlacementW(dc, m.data(), int(m.size()), 0, &r, GCP_REORDER);
  EXPECT_GT(order[0], order[4]);  // "abc" now stands right of the Hebrew
  SetTextAlign(dc, TA_TOP);
}

TEST_F(GdiTextTest, EscapementTurnsTheText) {
  LOGFONTW lf{};
  GetObjectW(font, sizeof(lf), &lf);
  lf.lfEscapement = lf.lfOrientation = 900;  // reads upwards
  HFONT turned = CreateFontIndirectW(&lf);
  HGDIOBJ prev = SelectObject(dc, turned);
  const std::u16string s = u"Hello";
  int w = Width(s);
  TextOutW(dc, 10, 38, s.data(), int(s.size()));
  auto [first, last] = InkColumns();
  EXPECT_GE(first, 10);
  EXPECT_LT(last - first, 16);  // one line high, not a word wide
  int top = H;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W && top == H; ++x)
      if (GetPixel(dc, x, y) != RGB(255, 255, 255)) top = y;
  EXPECT_LE(top, 38 - w + 3);
  SelectObject(dc, prev);
  DeleteObject(turned);
}

// The rows the glyphs of a string cover hold every row TextOutW inks for it (a pixel of
// antialiasing or hinting beyond), follow the letters the string holds, and are refused for
// turned text.
TEST_F(GdiTextTest, InkRowsHoldTheRowsTheTextInks) {
  SetTextAlign(dc, TA_BASELINE);
  const int baseline = 26;
  struct TCase {
    std::u16string Text;
    int Above, Below;  // of the text itself
  } cases[] = {{u"x", 0, 0}, {u"xl", 0, 0}, {u"xp", 0, 0}, {u" ", 0, 0}, {u"\u00C9x", 0, 0},
               {u"e\u0301", 0, 0}, {u"\u05E9\u05DC\u05D5\u05DD", 0, 0}, {u"Qy\u00E7", 0, 0}};
  for (TCase& c : cases) {
    ASSERT_TRUE(RVGetTextInkRows(dc, c.Text.data(), int(c.Text.size()), &c.Above, &c.Below));
    Clear();
    TextOutW(dc, 10, baseline, c.Text.data(), int(c.Text.size()));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
          EXPECT_GE(y, baseline - c.Above - 1) << "row " << y;
          EXPECT_LE(y, baseline + c.Below) << "row " << y;
        }
  }
  EXPECT_EQ(cases[3].Above, 0);  // a space inks nothing
  EXPECT_EQ(cases[3].Below, 0);
  EXPECT_LT(cases[0].Above, cases[1].Above);  // an ascender
  EXPECT_LT(cases[0].Below, cases[2].Below);  // a descender
  EXPECT_LT(cases[1].Above, cases[4].Above);  // an accented capital
  EXPECT_LT(cases[0].Above, cases[5].Above);  // a combining accent placed by shaping
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  EXPECT_LE(cases[1].Above, tm.tmAscent);
  EXPECT_LE(cases[2].Below, tm.tmDescent);
  SetTextAlign(dc, TA_TOP);

  LOGFONTW lf{};
  GetObjectW(font, sizeof(lf), &lf);
  lf.lfEscapement = lf.lfOrientation = 900;
  HFONT turned = CreateFontIndirectW(&lf);
  HGDIOBJ prev = SelectObject(dc, turned);
  int above = 0, below = 0;
  EXPECT_FALSE(RVGetTextInkRows(dc, u"x", 1, &above, &below));
  SelectObject(dc, prev);
  DeleteObject(turned);
}

TEST_F(GdiTextTest, ComplexTextDrawnWithItsOwnWidthsIsUnchanged) {
  // Logical widths in logical order given back as advances draw the same pixels, also for
  // right-to-left runs and ligatures.
  for (std::u16string s : {std::u16string(u"\u05E9\u05DC\u05D5\u05DD"), std::u16string(u"\u0633\u0644\u0627\u0645 ab"),
                           std::u16string(u"ab \u05D0\u05D1 cd")}) {
    int n = int(s.size());
    std::vector<int> ext(n);
    int fit;
    SIZE sz;
    GetTextExtentExPointW(dc, s.data(), n, MaxInt, &fit, ext.data(), &sz);
    std::vector<int> dx(n);
    for (int i = 0; i < n; ++i) dx[i] = ext[i] - (i ? ext[i - 1] : 0);
    Clear();
    TextOutW(dc, 5, 5, s.data(), n);
    auto plain = Pixels();
    Clear();
    ExtTextOutW(dc, 5, 5, 0, nullptr, s.data(), n, dx.data());
    EXPECT_EQ(Pixels(), plain);
  }
}

TEST_F(GdiTextTest, ManySizesLaterTheFirstDrawsTheSame) {
  // Zooming through sizes realizes a font at each; the early sizes still draw as before.
  TextOutW(dc, 2, 2, u"Hello", 5);
  std::vector<COLORREF> first = Pixels();
  for (int h = 5; h < 400; ++h) {
    HFONT f = MakeFont(u"Arial", -h);
    HGDIOBJ old = SelectObject(dc, f);
    TextOutW(dc, 2, 2, u"x", 1);
    SelectObject(dc, old);
    DeleteObject(f);
  }
  Clear();
  TextOutW(dc, 2, 2, u"Hello", 5);
  EXPECT_EQ(Pixels(), first);
}

TEST_F(GdiTextTest, BoldFontEmboldensFallbackGlyphsWithoutABoldFace) {
  // The ideographs of a bold Latin font come from a fallback face; where that face has no bold
  // weight they are emboldened like any synthetic bold, and measure the same.
  const std::u16string s = u"\u4E2D\u6587";
  auto arial = [](int weight) {
    LOGFONTW lf{};
    lf.lfHeight = -24;
    lf.lfWeight = weight;
    const char16_t name[] = u"Arial";
    std::copy(name, name + 6, lf.lfFaceName);
    return CreateFontIndirectW(&lf);
  };
  {
    HFONT f = arial(FW_BOLD);
    const TFontInstance* inst = RVFontInstanceOfHandle(f);
    TFontFace* cjk = inst->FaceFor(0x4E2D);
    bool synthetic = cjk->HasGlyph(0x4E2D) && cjk->OS2.usWeightClass < 600;
    DeleteObject(f);
    if (!synthetic) GTEST_SKIP() << "the ideographs have a bold face";
  }
  auto ink = [&](int weight) {
    HFONT f = arial(weight);
    HGDIOBJ old = SelectObject(dc, f);
    Clear();
    TextOutW(dc, 2, 2, s.data(), int(s.size()));
    int n = 0;
    for (COLORREF c : Pixels()) n += c != RGB(255, 255, 255);
    int w = Width(s);
    SelectObject(dc, old);
    DeleteObject(f);
    return std::make_pair(n, w);
  };
  auto regular = ink(FW_NORMAL), bold = ink(FW_BOLD);
  EXPECT_GT(bold.first, regular.first);
  EXPECT_EQ(bold.second, regular.second);
}

TEST_F(GdiTextTest, OpaqueAndClippedOptionsTable) {
  // Each case: options, whether a rectangle is given, the background mode, the text; then what
  // the rectangle's corner and a pixel right of it show.
  const COLORREF red = RGB(255, 0, 0), white = RGB(255, 255, 255);
  struct TCase {
    UINT Options;
    bool Rect;
    int BkMode;
    const char16_t* Text;
    COLORREF Corner, Beyond;
  } cases[] = {
      {ETO_OPAQUE, true, TRANSPARENT, u"", red, white},              // an empty text fills the rectangle
      {ETO_OPAQUE, false, TRANSPARENT, u"", white, white},           // no rectangle, nothing to fill
      {0, true, TRANSPARENT, u"", white, white},                     // a rectangle alone does nothing
      {ETO_CLIPPED, true, OPAQUE, u"WWWWWWWWWW", red, white},        // the cell is clipped to it
      {ETO_OPAQUE | ETO_CLIPPED, true, OPAQUE, u"WW", red, white},   // the rectangle, nothing more
  };
  for (const TCase& c : cases) {
    Clear();
    SetBkColor(dc, red);
    SetBkMode(dc, c.BkMode);
    RECT r{5, 20, 40, 30};
    std::u16string s = c.Text;
    ExtTextOutW(dc, 5, 18, c.Options, c.Rect ? &r : nullptr, s.data(), UINT(s.size()), nullptr);
    EXPECT_EQ(GetPixel(dc, 39, 20), c.Corner) << c.Options << " " << c.Rect;
    EXPECT_EQ(GetPixel(dc, 60, 25), c.Beyond) << c.Options << " " << c.Rect;
    if (!s.empty() && (c.Options & ETO_CLIPPED)) {
      auto [first, last] = InkColumns();
      EXPECT_GE(first, 5);
      EXPECT_LE(last, 39);
    }
  }
  SetBkMode(dc, TRANSPARENT);
}

TEST(GetStringTypeExW, BidirectionalClassesOfTheSecondTable) {
  struct TCase {
    char16_t Char;
    WORD Type;
  };
  const TCase cases[] = {
      {u'a', C2_LEFTTORIGHT},       {0x05D0, C2_RIGHTTOLEFT},      {0x0627, C2_RIGHTTOLEFT},  // Arabic letters too
      {u'7', C2_EUROPENUMBER},      {u'+', C2_EUROPESEPARATOR},    {u'%', C2_EUROPETERMINATOR},
      {0x0661, C2_ARABICNUMBER},    {u',', C2_COMMONSEPARATOR},    {u'\n', C2_BLOCKSEPARATOR},
      {u'\t', C2_SEGMENTSEPARATOR}, {u' ', C2_WHITESPACE},         {u'!', C2_OTHERNEUTRAL},
      {0x200E, C2_LEFTTORIGHT},     {0x200F, C2_RIGHTTOLEFT},      {0x202B, C2_OTHERNEUTRAL},  // marks; RLE
      {0x202C, C2_OTHERNEUTRAL},    {0x2067, C2_OTHERNEUTRAL},     {0x0301, C2_NOTAPPLICABLE},  // PDF, RLI, mark
      {0x200D, C2_NOTAPPLICABLE},   {0x0001, C2_NOTAPPLICABLE},    {0x0378, C2_NOTAPPLICABLE},  // ZWJ, control, unassigned
  };
  std::u16string s;
  for (const TCase& c : cases) s += c.Char;
  std::vector<WORD> types(s.size(), 0xFFFF);
  ASSERT_TRUE(GetStringTypeExW(LOCALE_USER_DEFAULT, CT_CTYPE2, s.c_str(), static_cast<int>(s.size()), types.data()));
  for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(types[i], cases[i].Type) << std::hex << int(s[i]);
  // -1: up to the terminator, which is typed as well.
  const WCHAR hebrew[] = {0x05D1, 0};
  WORD two[2] = {0xFFFF, 0xFFFF};
  ASSERT_TRUE(GetStringTypeExW(LOCALE_USER_DEFAULT, CT_CTYPE2, hebrew, -1, two));
  EXPECT_EQ(two[0], C2_RIGHTTOLEFT);
  EXPECT_EQ(two[1], C2_NOTAPPLICABLE);
  EXPECT_FALSE(GetStringTypeExW(LOCALE_USER_DEFAULT, CT_CTYPE2, nullptr, 1, two));
}

}  // namespace

namespace {

// Formatted text: where lines break, what DT_CALCRECT measures, and that drawing puts each line
// where ExtTextOutW would.
class DrawTextTest : public GdiTextTest {};

TEST_F(DrawTextTest, LinesBreakAtLineEndsAndBetweenWords) {
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  const int lh = tm.tmHeight;
  const int wide = Width(u"alpha beta");
  const struct {
    std::u16string Text;
    int Width;
    UINT Format;
    int Lines;
  } cases[] = {
      {u"alpha beta", wide, DT_WORDBREAK, 1},
      {u"alpha beta", wide - 1, DT_WORDBREAK, 2},       // "beta" goes down
      {u"alpha beta", wide - 1, 0, 1},                  // no wrapping without DT_WORDBREAK
      {u"one\rtwo\nthree\r\nfour", W, 0, 4},             // CR, LF and CR LF each end a line
      {u"one\rtwo", W, DT_SINGLELINE, 1},
      {u"abcdefghij", Width(u"abcd"), DT_WORDBREAK, 3},  // a long word alone is cut: abcd efgh ij
      {u"a      b", Width(u"a"), DT_WORDBREAK, 2},       // the spaces at a wrap belong to no line
  };
  for (const auto& c : cases) {
    RECT r{0, 0, c.Width, 0};
    EXPECT_EQ(DrawTextW(dc, c.Text.data(), int(c.Text.size()), &r, c.Format | DT_CALCRECT), c.Lines * lh)
        << std::string(c.Text.begin(), c.Text.end());
    EXPECT_EQ(r.bottom, c.Lines * lh);
  }
  // The prefix character is not shown: "&&" is one "&".
  RECT r{0, 0, W, 0};
  DrawTextW(dc, u"&File && more", -1, &r, DT_CALCRECT);
  EXPECT_EQ(r.right, Width(u"File & more"));
  r = RECT{0, 0, W, 0};
  DrawTextW(dc, u"&File", -1, &r, DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(r.right, Width(u"&File"));
}

TEST_F(DrawTextTest, EachLineIsDrawnAsTextOutDrawsIt) {
  RECT r{0, 0, Width(u"alpha"), H};
  DrawTextW(dc, u"alpha beta", -1, &r, DT_WORDBREAK | DT_NOCLIP);
  const std::vector<COLORREF> drawn = Pixels();
  Clear();
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  TextOutW(dc, 0, 0, u"alpha", 5);
  TextOutW(dc, 0, tm.tmHeight, u"beta", 4);
  EXPECT_EQ(drawn, Pixels());
  // Right alignment puts the line's end at the rectangle's right edge.
  Clear();
  r = RECT{0, 0, W, H};
  DrawTextW(dc, u"alpha", -1, &r, DT_RIGHT | DT_SINGLELINE);
  EXPECT_LT(InkColumns().second, W);
  EXPECT_GE(InkColumns().first, W - Width(u"alpha"));
}

}  // namespace
