// Script strings: sizes, clusters, order, caret positions, tabs, hot keys, clipping, widths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GdiText.h"
#include "ScriptString.h"
#include "WinGdi.h"

namespace {

// All tests share this set-up of one memory DC with Arial selected. A test that selects another
// font or a bitmap puts the previous one back before it ends, so that TearDown() finds the DC as
// SetUp() left it.
class ScriptStringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dc = CreateCompatibleDC(nullptr);
    LOGFONTW lf{};
    // A negative height asks for the height of the characters without the internal leading; a
    // positive one would mean the whole cell.
    lf.lfHeight = -13;
    const char16_t name[] = u"Arial";
    // Six units are the five letters and the terminating null.
    std::copy(name, name + 6, lf.lfFaceName);
    font = CreateFontIndirectW(&lf);
    old = SelectObject(dc, font);
  }
  void TearDown() override {
    // The font has to leave the DC before it is deleted, and the DC goes last.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
  }
  // The caller owns the result and releases it with ScriptStringFree(). req matters for clipping,
  // and dx, if given, holds one advance for each unit of s. A failed analysis is reported here,
  // but the function still returns, because the fatal ASSERT macros work only in functions that
  // return void.
  SCRIPT_STRING_ANALYSIS Analyse(const std::u16string& s, DWORD flags, int req = -1, const int* dx = nullptr) {
    SCRIPT_STRING_ANALYSIS ssa = nullptr;
    // A zeroed TABDEF asks for the default tab stops; it is passed only along with SSA_TAB.
    SCRIPT_TABDEF tab{};
    // The glyph buffer is sized at one and a half times the text plus 16, for scripts that need
    // more glyphs than characters. The charset -1 marks the text as Unicode.
    EXPECT_EQ(ScriptStringAnalyse(dc, s.data(), int(s.size()), int(s.size() * 3 / 2 + 16), -1,
                                  flags | SSA_FALLBACK | SSA_GLYPHS | SSA_LINK, req, nullptr, nullptr, dx,
                                  (flags & SSA_TAB) ? &tab : nullptr, nullptr, &ssa),
              S_OK);
    return ssa;
  }
  // Measures in the font selected at the moment of the call, so it compares only with analyses
  // made under the same font.
  int Width(const std::u16string& s) {
    SIZE sz{};
    GetTextExtentPoint32W(dc, s.data(), int(s.size()), &sz);
    return sz.cx;
  }
  HDC dc = nullptr;
  HFONT font = nullptr;
  HGDIOBJ old = nullptr;
};

TEST_F(ScriptStringTest, SizeWidthsOrderAndCarets) {
  const std::u16string s = u"ab \u05D0\u05D1";
  auto ssa = Analyse(s, 0);
  ASSERT_NE(ssa, nullptr);
  EXPECT_EQ(ScriptString_pSize(ssa)->cx, Width(s));
  EXPECT_EQ(*ScriptString_pcOutChars(ssa), 5);
  std::vector<int> w(5);
  std::vector<UINT> order(5);
  ScriptStringGetLogicalWidths(ssa, w.data());
  ScriptStringGetOrder(ssa, order.data());
  // Entry i is the visual place of unit i: the two Hebrew letters, units 3 and 4, swap places
  // because they run from right to left.
  EXPECT_EQ(order, (std::vector<UINT>{0, 1, 2, 4, 3}));
  int sum = 0;
  for (int v : w) sum += v;
  EXPECT_EQ(sum, Width(s));
  int lead = 0, trail = 0;
  ScriptStringCPtoX(ssa, 3, FALSE, &lead);
  ScriptStringCPtoX(ssa, 3, TRUE, &trail);
  EXPECT_EQ(lead, Width(s));  // the first Hebrew letter stands at the right end
  // The trailing edge of a right-to-left letter is its left one, so lead minus trail is positive
  // and equals the letter's width.
  EXPECT_EQ(lead - trail, w[3]);
  int cp = -1, tr = -1;
  // One pixel from the left is still in the leading half of the "a", hence unit 0 and no trailing
  // edge.
  ScriptStringXtoCP(ssa, 1, &cp, &tr);
  EXPECT_EQ(cp, 0);
  EXPECT_EQ(tr, 0);
  ScriptStringFree(&ssa);
  EXPECT_EQ(ssa, nullptr);
}

TEST_F(ScriptStringTest, TabsHotKeysClippingAndGivenWidths) {
  auto tab = Analyse(u"a\tb", SSA_TAB);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  int x = 0;
  ScriptStringCPtoX(tab, 2, FALSE, &x);
  // The "b" starts at the first tab stop, eight average widths from the start, and not at the
  // width of "a" plus something.
  EXPECT_EQ(x, 8 * tm.tmAveCharWidth);
  ScriptStringFree(&tab);

  auto hot = Analyse(u"&File && more", SSA_HOTKEY);
  // A single ampersand marks the hot key and takes no room; a double one stands for one visible
  // ampersand.
  EXPECT_EQ(ScriptString_pSize(hot)->cx, Width(u"File & more"));
  ScriptStringFree(&hot);

  const std::u16string s = u"abcdefgh";
  // One pixel more than "abc" is too little for the "d". The size reported is that of the three
  // letters kept, not the width asked for.
  auto clip = Analyse(s, SSA_CLIP, Width(u"abc") + 1);
  EXPECT_EQ(*ScriptString_pcOutChars(clip), 3);
  EXPECT_EQ(ScriptString_pSize(clip)->cx, Width(u"abc"));
  ScriptStringFree(&clip);

  // Lam and alef, the second and third letters, normally join into one glyph, yet each must report
  // the width given for it. The widths are in logical order and add up to 46.
  const int dx[4] = {10, 11, 12, 13};
  auto given = Analyse(u"\u0633\u0644\u0627\u0645", 0, -1, dx);
  std::vector<int> w(4);
  ScriptStringGetLogicalWidths(given, w.data());
  EXPECT_EQ(w, (std::vector<int>{10, 11, 12, 13}));
  EXPECT_EQ(ScriptString_pSize(given)->cx, 46);
  ScriptStringFree(&given);

  // Analyse() expects success, so the refused empty string goes to the function directly. The
  // handle stays null and there is nothing to free.
  SCRIPT_STRING_ANALYSIS none = nullptr;
  EXPECT_EQ(ScriptStringAnalyse(dc, u"", 0, 16, -1, 0, -1, nullptr, nullptr, nullptr, nullptr, nullptr, &none),
            E_INVALIDARG);
  EXPECT_EQ(none, nullptr);
}

TEST_F(ScriptStringTest, OutputDrawsWhatTextOutDrawsAndUnderlinesHotKeys) {
  HDC screen = GetDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 200, 30);
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldBmp = SelectObject(dc, bmp);
  // With a transparent background only the glyphs leave pixels, so old ink would show through.
  // That is why the bitmap is whitened before each drawing.
  SetBkMode(dc, TRANSPARENT);
  auto pixels = [&] {
    std::vector<COLORREF> v;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 200; ++x) v.push_back(GetPixel(dc, x, y));
    return v;
  };
  // Latin, Hebrew and a lam-alef pair, so that reordering and joining both have to match
  // TextOutW() pixel for pixel.
  const std::u16string s = u"ab \u05D0\u05D1 \u0644\u0627";
  PatBlt(dc, 0, 0, 200, 30, WHITENESS);
  TextOutW(dc, 4, 4, s.data(), int(s.size()));
  auto viaText = pixels();
  PatBlt(dc, 0, 0, 200, 30, WHITENESS);
  auto ssa = Analyse(s, 0);
  EXPECT_EQ(ScriptStringOut(ssa, 4, 4, 0, nullptr, 0, 0, FALSE), S_OK);
  ScriptStringFree(&ssa);
  EXPECT_EQ(pixels(), viaText);

  // "&F" underlines the F below the baseline, where plain "F" has no ink.
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  auto inkBelowBaseline = [&] {
    int n = 0;
    for (int y = 4 + tm.tmAscent + 1; y < 4 + tm.tmHeight; ++y)
      for (int x = 0; x < 200; ++x) n += GetPixel(dc, x, y) != RGB(255, 255, 255);
    return n;
  };
  PatBlt(dc, 0, 0, 200, 30, WHITENESS);
  auto hot = Analyse(u"&File", SSA_HOTKEY);
  ScriptStringOut(hot, 4, 4, 0, nullptr, 0, 0, FALSE);
  ScriptStringFree(&hot);
  EXPECT_GT(inkBelowBaseline(), 0);
  PatBlt(dc, 0, 0, 200, 30, WHITENESS);
  // SSA_HIDEHOTKEY still removes the ampersand from text and width but draws no line.
  auto hidden = Analyse(u"&File", SSA_HIDEHOTKEY);
  EXPECT_EQ(ScriptString_pSize(hidden)->cx, Width(u"File"));
  ScriptStringOut(hidden, 4, 4, 0, nullptr, 0, 0, FALSE);
  ScriptStringFree(&hidden);
  EXPECT_EQ(inkBelowBaseline(), 0);

  // Opaque output fills the string's box with the background colour.
  SetBkColor(dc, RGB(0, 0, 255));
  PatBlt(dc, 0, 0, 200, 30, WHITENESS);
  auto box = Analyse(u"ab", 0);
  ScriptStringOut(box, 4, 4, ETO_OPAQUE, nullptr, 0, 0, FALSE);
  // The width has to be read before the analysis is freed.
  int w = ScriptString_pSize(box)->cx;
  ScriptStringFree(&box);
  // The box covers columns 4 to 4 + w - 1 and tmHeight rows: two opposite corners are blue, and
  // the next column is still white.
  EXPECT_EQ(GetPixel(dc, 4, 4), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 4 + w - 1, 4 + tm.tmHeight - 1), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 4 + w, 4), RGB(255, 255, 255));
  SelectObject(dc, oldBmp);
  DeleteObject(bmp);
}

TEST_F(ScriptStringTest, AnalysisOutlivesTheFontItWasMadeWith) {
  // A size no one else holds: freeing the font object frees its realization.
  LOGFONTW lf{};
  lf.lfHeight = -29;
  const char16_t name[] = u"Arial";
  std::copy(name, name + 6, lf.lfFaceName);
  HFONT big = CreateFontIndirectW(&lf);
  HGDIOBJ prev = SelectObject(dc, big);
  const std::u16string s = u"Wide \u05D0\u05D1";
  auto ssa = Analyse(s, 0);
  const int width = ScriptString_pSize(ssa)->cx;
  int x5 = 0;
  // Unit 5 is the first Hebrew letter, after the five units of "Wide ". Its caret is kept to
  // compare with the one asked for once the font is gone.
  ScriptStringCPtoX(ssa, 5, FALSE, &x5);
  SelectObject(dc, prev);
  DeleteObject(big);
  for (int h = 30; h < 40; ++h) {  // other fonts take the freed memory, if any was freed
    lf.lfHeight = -h;
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ o = SelectObject(dc, f);
    // Measuring makes the DC really use the new font, which selecting alone need not do.
    Width(u"x");
    SelectObject(dc, o);
    DeleteObject(f);
  }
  EXPECT_EQ(ScriptString_pSize(ssa)->cx, width);
  int again = 0;
  EXPECT_EQ(ScriptStringCPtoX(ssa, 5, FALSE, &again), S_OK);
  EXPECT_EQ(again, x5);
  EXPECT_EQ(ScriptStringOut(ssa, 0, 0, ETO_OPAQUE, nullptr, 0, 0, FALSE), S_OK);
  ScriptStringFree(&ssa);
}

TEST_F(ScriptStringTest, ClippingKeepsClustersWhole) {
  // A Devanagari conjunct (KA, VIRAMA, SSA) is one cluster: its width is shared by its two
  // letters, and clipping takes all three units or none.
  LOGFONTW lf{};
  lf.lfHeight = -16;
  // The name is copied without a null; the zeroed LOGFONTW supplies it.
  const std::u16string face = u"Lohit Devanagari";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT deva = CreateFontIndirectW(&lf);
  HGDIOBJ prev = SelectObject(dc, deva);
  const std::u16string s = u"\u0915\u094D\u0937\u0930";
  auto whole = Analyse(s, 0);
  std::vector<int> w(4);
  ScriptStringGetLogicalWidths(whole, w.data());
  EXPECT_GT(w[0], 0);
  EXPECT_EQ(w[1], 0);  // the virama is no character start
  EXPECT_GT(w[2], 0);
  ScriptStringFree(&whole);
  // The first width has room for the KA part only, the second is one pixel short of the whole
  // cluster. Neither may show a piece of it.
  for (int req : {w[0], w[0] + w[2] - 1}) {
    auto clip = Analyse(s, SSA_CLIP, req);
    EXPECT_EQ(*ScriptString_pcOutChars(clip), 0) << req;
    ScriptStringFree(&clip);
  }
  // Exactly the cluster's width takes its three units and leaves out the RA that follows.
  auto clip = Analyse(s, SSA_CLIP, w[0] + w[2]);
  EXPECT_EQ(*ScriptString_pcOutChars(clip), 3);
  ScriptStringFree(&clip);
  SelectObject(dc, prev);
  DeleteObject(deva);
}

}  // namespace
