// Combining marks stay on their letters when text output widens characters: with a dx array,
// with character extra, through glyph numbers from placement and through a script string.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FontTypes.h"
#include "GdiText.h"
#include "ScriptString.h"
#include "WinGdi.h"

namespace {

constexpr int W = 200, H = 70;
// Far more than the one pixel of tolerance in the check, so a mark that moves along with the
// widening lands beside its letter.
constexpr int kExtra = 20;

// The values serve as indexes into the names in PathName(), so both lists have to keep the same
// order.
enum TPath { pathDx, pathCharExtra, pathGlyphs, pathScriptString };

// Every case is drawn by Draw() into the same bitmap and judged by its pixels. Black text on white
// with a transparent background makes each pixel that is not white count as ink.
class TextMarksTest : public ::testing::TestWithParam<TPath> {
 protected:
  void SetUp() override {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bmp = CreateCompatibleBitmap(screen, W, H);
    ReleaseDC(nullptr, screen);
    oldBmp = SelectObject(dc, bmp);
    LOGFONTW lf{};
    lf.lfHeight = -30;
    lf.lfWeight = FW_NORMAL;
    const char16_t face[] = u"DejaVu Sans";
    for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
    font = CreateFontIndirectW(&lf);
    oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
  }
  void TearDown() override {
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBmp);
    DeleteObject(font);
    DeleteObject(bmp);
    DeleteDC(dc);
  }

  // Draws s at (X, Y) through the path, every character widened by kExtra pixels, and returns
  // the inked pixels.
  std::vector<bool> Draw(const std::u16string& s, TPath path) {
    PatBlt(dc, 0, 0, W, H, WHITENESS);
    // Starting 60 pixels in leaves room on the left as well, so a mark that strays that way is
    // still caught in the bitmap.
    const int X = 60, Y = 10;
    int n = static_cast<int>(s.size());
    switch (path) {
      case pathDx:
      case pathScriptString: {
        // Per-unit advances as measuring gives them, each advancing unit widened.
        std::vector<int> ext(n), dx(n);
        SIZE sz{};
        int fit = 0;
        EXPECT_TRUE(GetTextExtentExPointW(dc, s.data(), n, 10000, &fit, ext.data(), &sz));
        for (int i = 0; i < n; ++i) {
          // The extents are running totals, so their differences are the advances. Extents of 18
          // and 18 give 18 and 0, then 38 and 0: the mark keeps its zero advance, and only the
          // letter is widened.
          dx[i] = ext[i] - (i > 0 ? ext[i - 1] : 0);
          if (dx[i] > 0) dx[i] += kExtra;
        }
        if (path == pathDx) {
          ExtTextOutW(dc, X, Y, 0, nullptr, s.data(), n, dx.data());
          break;
        }
        SCRIPT_STRING_ANALYSIS ssa = nullptr;
        EXPECT_EQ(ScriptStringAnalyse(dc, s.data(), n, 2 * n + 16, -1, SSA_GLYPHS, 0, nullptr, nullptr, dx.data(),
                                      nullptr, nullptr, &ssa),
                  S_OK);
        EXPECT_EQ(ScriptStringOut(ssa, X, Y, 0, nullptr, 0, 0, FALSE), S_OK);
        ScriptStringFree(&ssa);
        break;
      }
      case pathCharExtra:
        // The extra belongs to the DC and would widen the later drawings too, so it is set back to
        // 0 at once.
        SetTextCharacterExtra(dc, kExtra);
        TextOutW(dc, X, Y, s.data(), n);
        SetTextCharacterExtra(dc, 0);
        break;
      case pathGlyphs: {
        std::vector<char16_t> glyphs(2 * n + 4);
        std::vector<int> dx(2 * n + 4);
        GCP_RESULTSW r{};
        r.lStructSize = sizeof(r);
        r.lpGlyphs = glyphs.data();
        r.lpDx = dx.data();
        // nGlyphs goes in as the room in the arrays and comes back as the number of glyphs made.
        // That can be less than the number of characters when a letter and its mark become one
        // glyph, so the code below counts by it and not by n.
        r.nGlyphs = static_cast<UINT>(glyphs.size());
        EXPECT_NE(GetCharacterPlacementW(dc, s.data(), n, 0, &r, GCP_REORDER | GCP_GLYPHSHAPE | GCP_LIGATE), 0u);
        for (UINT k = 0; k < r.nGlyphs; ++k)
          if (dx[k] > 0) dx[k] += kExtra;
        // With ETO_GLYPH_INDEX the array is read as glyph numbers, not as text; the cast only
        // suits the parameter's type.
        ExtTextOutW(dc, X, Y, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<const WCHAR*>(glyphs.data()), r.nGlyphs,
                    dx.data());
        break;
      }
    }
    std::vector<bool> ink(W * H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) ink[y * W + x] = GetPixel(dc, x, y) != RGB(255, 255, 255);
    return ink;
  }

  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HFONT font = nullptr;
  HGDIOBJ oldBmp = nullptr, oldFont = nullptr;
};

// Columns [first, last] of the inked pixels, (-1, -1) for none.
std::pair<int, int> Columns(const std::vector<bool>& ink) {
  int first = -1, last = -1;
  // The columns are visited from left to right, so the last one with ink is the rightmost. One
  // inked pixel settles a column, and the break moves on to the next.
  for (int x = 0; x < W; ++x)
    for (int y = 0; y < H; ++y)
      if (ink[y * W + x]) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

TEST_P(TextMarksTest, MarkInkLiesOverItsLetter) {
  struct TCase {
    const char* Name;
    std::u16string Letter, Mark;
  };
  const TCase cases[] = {
      {"e with acute", u"e", u"\u0301"},
      // No letter holds both: the acute stays a glyph of its own.
      {"q with acute", u"q", u"\u0301"},
      {"x with dot below and acute", u"x", u"\u0323\u0301"},
      {"Hebrew alef with qamats", u"\u05D0", u"\u05B8"},
      {"Arabic beh with fatha", u"\u0628", u"\u064E"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<bool> letter = Draw(c.Letter, GetParam());
    std::vector<bool> both = Draw(c.Letter + c.Mark, GetParam());
    // The mark's ink: what the pair inks beyond the letter alone.
    std::vector<bool> mark(W * H);
    int markPixels = 0;
    for (int i = 0; i < W * H; ++i) {
      // The letter is drawn at the same place both times, so taking its pixels away leaves the
      // mark, even where both come as a single glyph. Mark pixels that fall on the letter are not
      // counted.
      mark[i] = both[i] && !letter[i];
      markPixels += mark[i];
    }
    // Makes sure that a mark was drawn at all. Without ink Columns() would give (-1, -1), which
    // says nothing about its place.
    ASSERT_GT(markPixels, 3);
    auto [l0, l1] = Columns(letter);
    auto [m0, m1] = Columns(mark);
    ASSERT_GE(l0, 0);
    // A letter in columns 61 to 76 allows its mark columns 60 to 77; the spare pixel is for marks
    // slightly wider than the letter.
    EXPECT_GE(m0, l0 - 1);
    EXPECT_LE(m1, l1 + 1);
  }
}

std::string PathName(const ::testing::TestParamInfo<TPath>& info) {
  static const char* const names[] = {"DxArray", "CharacterExtra", "GlyphIndexes", "ScriptString"};
  return names[info.param];
}

// Runs the whole list of cases once for each path, as a test named after it.
INSTANTIATE_TEST_SUITE_P(EveryOutputPath, TextMarksTest, ::testing::Values(pathDx, pathCharExtra, pathGlyphs, pathScriptString),
                         PathName);

}  // namespace
