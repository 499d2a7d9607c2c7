// Borders, backgrounds, rectangles and tab stops of paragraph styles.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Graphics.h"
#include "IniFiles.h"
#include "RVClasses.h"
#include "RVWinGrIn.h"
#include "RVStyleValues.h"

namespace {

// A white bitmap to draw on, with the pixel-unit converter and the base graphic interface.
struct DrawFixture : ::testing::Test {
  // The side of 60 recurs as a bare number in Runs and in the loops over whole rows and columns,
  // so a new size has to be carried there too.
  TBitmap bmp{60, 60};
  TRVStyleUnitsConverter units;  // pixels at 96
  TRVWinGraphicInterface gi;  // the GDI interface: borders and backgrounds draw through it
  // Besides running before each test, it is called again inside the loops of
  // HugeLengthsDoNotWrapAround and ColourModes, to wipe the ink of the pass before.
  void SetUp() override {
    bmp.Canvas()->Brush()->SetColor(clWhite);
    bmp.Canvas()->Brush()->SetStyle(bsSolid);
    bmp.Canvas()->FillRect(TRect(0, 0, 60, 60));
  }
  // A pixel counts as ink as soon as it differs from pure white, so pale or half-blended colours
  // are ink as well. The mask drops the top byte before the comparison.
  bool Ink(Integer x, Integer y) { return (ColorToRGB(bmp.Canvas()->GetPixel(x, y)) & 0xFFFFFF) != 0xFFFFFF; }
  // Runs of ink and gaps from (x, y) stepping by (dx, dy) to the bitmap's edge, ink first:
  // {ink, gap, ink, ...}; the gap up to the edge is not counted.
  std::vector<int> Runs(Integer x, Integer y, Integer dx, Integer dy) {
    // With ink at y = 19 and 16 and a scan upward from 19, the line gives 1, the gap at 18 and 17
    // gives 2 and the second line gives 1, so the result is {1, 2, 1}.
    std::vector<int> runs;
    // Because the scan starts in the ink state, a clear first pixel pushes a 0. A line that does
    // not touch the paragraph therefore shows up as {0, gap, ...} and cannot pass for one in its
    // place.
    bool ink = true;
    int n = 0;
    for (; x >= 0 && y >= 0 && x < 60 && y < 60; x += dx, y += dy) {
      if (Ink(x, y) == ink) {
        ++n;
      } else {
        runs.push_back(n);
        ink = !ink;
        // The pixel that ended the old run is already the first of the new one, hence 1 and not 0.
        n = 1;
      }
    }
    // A run of ink that reaches the bitmap's edge never meets the change that would push it in the
    // loop, so it is pushed here.
    if (ink) runs.push_back(n);
    return runs;
  }
  std::vector<int> RunsUp(Integer x, Integer y0) { return Runs(x, y0, 0, -1); }
};

// Width and Internal are in pixels here, because the converter of the fixture works in pixels at
// 96 dpi and Draw is called with 96. The thicknesses in Runs can therefore be compared with the
// bitmap directly.
struct BorderCase {
  TRVBorderStyle Style;
  Integer Width, Internal;
  std::vector<int> Runs;  // from the paragraph outward: line, gap, line, ...
};

class BorderLines : public DrawFixture, public ::testing::WithParamInterface<BorderCase> {};

// The rectangle starts at y = 20, so the innermost line must begin at y = 19. The column x = 30
// lies midway between the left and right sides, where the corners cannot disturb the count.
TEST_P(BorderLines, LinesAndGapsFromTheInsideOut) {
  const BorderCase& c = GetParam();
  TRVBorder border;
  border.SetStyle(c.Style);
  border.SetWidth(c.Width);
  border.SetInternalWidth(c.Internal);
  border.SetColor(clBlack);
  border.Draw(TRect(20, 20, 40, 40), bmp.Canvas(), &units, &gi, rvcmColor, 96, nullptr);
  EXPECT_EQ(RunsUp(30, 19), c.Runs);
  EXPECT_FALSE(Ink(30, 20)) << "the paragraph's own area stays clear";
  EXPECT_FALSE(Ink(30, 30));
}

// The thick line of a thick-and-thin pair is twice the width. With width 2 and gap 1, thick inside
// reads {4, 1, 2} from the paragraph outward and thick outside reads the same list backwards.
INSTANTIATE_TEST_SUITE_P(Styles, BorderLines,
                         ::testing::Values(BorderCase{rvbSingle, 1, 1, {1}}, BorderCase{rvbSingle, 3, 1, {3}},
                                           BorderCase{rvbDouble, 1, 2, {1, 2, 1}},
                                           BorderCase{rvbTriple, 1, 1, {1, 1, 1, 1, 1}},
                                           BorderCase{rvbThickInside, 2, 1, {4, 1, 2}},
                                           BorderCase{rvbThickOutside, 2, 1, {2, 1, 4}}));

// Every style drawn at a device resolution that differs across and along: the runs of lines and
// gaps going outward from each side, the closed corners and a clean bitmap beyond the outer edge.
struct RingCase {
  TRVBorderStyle Style;
  std::vector<int> Lines;  // line thicknesses in units of Width, from the paragraph outward
};

class BorderRings : public DrawFixture, public ::testing::WithParamInterface<RingCase> {
 public:
  // Lines of the case with a width and a gap in pixels: {line, gap, line, ...}.
  static std::vector<int> Expected(const std::vector<int>& lines, int w, int gap) {
    // For lines {2, 1} with a width of 3 and a gap of 3 this gives {6, 3, 3}. The gap is pushed
    // before each line but the first, so the list begins and ends with a line, as the result of
    // Runs does.
    std::vector<int> r;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i) r.push_back(gap);
      r.push_back(lines[i] * w);
    }
    return r;
  }
};

TEST_P(BorderRings, EverySideAndCorner) {
  const RingCase& c = GetParam();
  TRVBorder border;
  border.SetStyle(c.Style);
  border.SetWidth(1);
  border.SetInternalWidth(1);
  border.SetColor(clBlack);
  // Twice the screen across, three times down.
  TRVScreenAndDevice sad{96, 96, 192, 288, 96};
  // A pen width other than 1 is set beforehand, so that the check for 1 after drawing shows that
  // the border code set it itself.
  bmp.Canvas()->Pen()->SetWidth(3);
  border.DrawSaD(TRect(25, 25, 35, 35), bmp.Canvas(), &units, sad, rvcmColor, &gi, nullptr);
  // Callers draw on with what the border leaves: a 1-pixel clear pen and a solid brush of its colour.
  EXPECT_EQ(bmp.Canvas()->Pen()->GetWidth(), 1);
  // These four pen and brush checks are a contract on the state left in the canvas. Code that
  // draws after a border relies on it without setting pen and brush again.
  EXPECT_EQ(bmp.Canvas()->Pen()->GetStyle(), psClear);
  EXPECT_EQ(bmp.Canvas()->Brush()->GetStyle(), bsSolid);
  EXPECT_EQ(bmp.Canvas()->Brush()->GetColor(), clBlack);
  // The lines hug the rectangle grown by one pixel; the rectangle's own area stays clear.
  const std::vector<int> across = Expected(c.Lines, 2, 2), down = Expected(c.Lines, 3, 3);
  // The scans start one pixel outside the area from 25 to 35, at 24 and at 36. A line displaced by
  // a single pixel would put a 0 at the front of the list and fail.
  EXPECT_EQ(Runs(30, 24, 0, -1), down) << "top";
  EXPECT_EQ(Runs(30, 36, 0, 1), down) << "bottom";
  EXPECT_EQ(Runs(24, 30, -1, 0), across) << "left";
  EXPECT_EQ(Runs(36, 30, 1, 0), across) << "right";
  // The upper bound 35 is included, since the right and bottom lines begin one pixel past the
  // rectangle and not on its edge coordinate.
  for (Integer i = 25; i <= 35; ++i)
    for (Integer j = 25; j <= 35; ++j) EXPECT_FALSE(Ink(i, j)) << i << "," << j;
  // The outermost line closes at each corner; nothing lies beyond it.
  int outX = 0, outY = 0;
  // Gaps count as well as lines. The triple border comes to 2 * 5 = 10 pixels across and 3 * 5 =
  // 15 down, so its outermost pixels lie at x = 15 and 45 and at y = 10 and 50.
  for (int v : across) outX += v;
  for (int v : down) outY += v;
  const Integer L = 25 - outX, T = 25 - outY, R = 35 + outX, B = 35 + outY;
  EXPECT_TRUE(Ink(L, T) && Ink(R, T) && Ink(L, B) && Ink(R, B));
  // The columns and rows just past the outer edge are scanned over the full bitmap, so that a line
  // running on beyond its corner is caught too.
  for (Integer i = 0; i < 60; ++i) {
    EXPECT_FALSE(Ink(L - 1, i) || Ink(R + 1, i)) << i;
    EXPECT_FALSE(Ink(i, T - 1) || Ink(i, B + 1)) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Styles, BorderRings,
                         ::testing::Values(RingCase{rvbSingle, {1}}, RingCase{rvbDouble, {1, 1}},
                                           RingCase{rvbTriple, {1, 1, 1}}, RingCase{rvbThickInside, {2, 1}},
                                           RingCase{rvbThickOutside, {1, 2}}));

// A new border has the style rvbNone and must draw nothing even with a colour set. After that the
// style stays single and the visible sides alone decide what appears.
TEST_F(DrawFixture, BorderDrawsOnlyVisibleSidesAndNothingForNone) {
  TRVBorder border;
  border.SetColor(clBlack);
  border.Draw(TRect(20, 20, 40, 40), bmp.Canvas(), &units, &gi, rvcmColor, 96, nullptr);
  EXPECT_FALSE(Ink(30, 19)) << "rvbNone";
  border.SetStyle(rvbSingle);
  border.VisibleBorders()->SetAll(false);
  border.Draw(TRect(20, 20, 40, 40), bmp.Canvas(), &units, &gi, rvcmColor, 96, nullptr);
  for (Integer i = 0; i < 60; ++i) EXPECT_FALSE(Ink(i, 19) || Ink(19, i) || Ink(i, 40) || Ink(40, i));
  // The arguments stand for left, top, right and bottom, so this leaves the top side alone
  // visible.
  border.VisibleBorders()->SetValues(false, true, false, false);
  border.Draw(TRect(20, 20, 40, 40), bmp.Canvas(), &units, &gi, rvcmColor, 96, nullptr);
  EXPECT_TRUE(Ink(30, 19));
  EXPECT_FALSE(Ink(30, 40));
  EXPECT_FALSE(Ink(19, 30));
  EXPECT_FALSE(Ink(40, 30));
}

TEST_F(DrawFixture, HugeLengthsDoNotWrapAround) {
  // Lengths from a damaged file: the lines and offsets run far beyond any device, but the
  // rectangle's edges must not wrap around into the paragraph.
  const std::pair<Integer, Integer> cases[] = {{1 << 30, 0}, {INT_MAX, 0}, {1, INT_MAX}, {1 << 30, 1 << 30}};
  for (auto [width, offset] : cases) {
    for (TRVBorderStyle style : {rvbDouble, rvbTriple, rvbThickOutside}) {
      SetUp();
      TRVBorder border;
      border.SetStyle(style);
      border.SetColor(clBlack);
      border.SetWidth(width);
      border.SetInternalWidth(width);
      border.BorderOffsets()->SetAll(offset);
      border.Draw(TRect(20, 20, 40, 40), bmp.Canvas(), &units, &gi, rvcmColor, 96, nullptr);
      // A device of twice the resolution doubles the lengths once more, so the scaling step meets
      // the same extremes as the sums.
      border.DrawSaD(TRect(20, 20, 40, 40), bmp.Canvas(), &units, TRVScreenAndDevice{96, 96, 192, 192, 96},
                     rvcmColor, &gi, nullptr);
      // The middle of the paragraph is the pixel to watch: an edge that wrapped round to the
      // opposite sign would turn the border's rectangles inside out and fill across it.
      EXPECT_FALSE(Ink(30, 30)) << width << " " << offset << " " << style;
    }
  }
}

TEST_F(DrawFixture, DeviceResolutionScalesTheLines) {
  TRVBorder border;
  border.SetStyle(rvbDouble);
  border.SetColor(clBlack);
  TRVScreenAndDevice sad{96, 96, 192, 192, 96};
  border.DrawSaD(TRect(20, 20, 40, 40), bmp.Canvas(), &units, sad, rvcmColor, &gi, nullptr);
  EXPECT_EQ(RunsUp(30, 19), (std::vector<int>{2, 2, 2}));
}

TEST_F(DrawFixture, ColourModes) {
  struct Case {
    TRVColorMode Mode;
    TColor Color;
    // The red component sits in the low byte, so clRed is expected as 0x0000FF.
    Cardinal BorderRGB;
  };
  // Red and even white lines turn black in the two black modes; a white line would otherwise
  // vanish on white paper. The printer mode resolves the system colour clWindowText to black.
  const Case cases[] = {{rvcmColor, clRed, 0x0000FF},
                        {rvcmBlackAndWhite, clRed, 0},
                        {rvcmBlackOnWhite, clWhite, 0},
                        {rvcmPrinterColor, clWindowText, 0}};
  for (const Case& c : cases) {
    SetUp();
    TRVBorder border;
    border.SetStyle(rvbSingle);
    border.SetColor(c.Color);
    border.Draw(TRect(20, 20, 40, 40), bmp.Canvas(), &units, &gi, c.Mode, 96, nullptr);
    EXPECT_EQ(ColorToRGB(bmp.Canvas()->GetPixel(30, 19)) & 0xFFFFFF, c.BorderRGB) << c.Mode;
  }
  TRVBackgroundRect back;
  back.SetColor(clRed);
  back.Draw(TRect(0, 0, 5, 5), bmp.Canvas(), true, rvcmGrayScale, &gi, true, nullptr);
  Cardinal grey = ColorToRGB(bmp.Canvas()->GetPixel(2, 2)) & 0xFFFFFF;
  // Grey means that the three components are equal. The exact shade is left open, and the last
  // check only makes sure that something other than white was drawn.
  EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
  EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF);
  EXPECT_NE(grey, 0xFFFFFFu);
}

TEST_F(DrawFixture, BorderOffsetsMoveTheLines) {
  TRVBorder border;
  border.SetStyle(rvbSingle);
  border.SetColor(clBlack);
  border.BorderOffsets()->SetAll(5);
  border.Draw(TRect(20, 20, 40, 40), bmp.Canvas(), &units, &gi, rvcmColor, 96, nullptr);
  // The offset of 5 moves the rectangle from 20..40 to 15..45, so the top line lies at y = 14 and
  // the right line at x = 46, while the old place at y = 19 is empty.
  EXPECT_TRUE(Ink(30, 14));
  EXPECT_FALSE(Ink(30, 19));
  EXPECT_TRUE(Ink(46, 30)) << "right and bottom lines start one pixel past the rectangle";
}

TEST_F(DrawFixture, BackgroundOpacityAndColourModes) {
  TRVBackgroundRect back;
  back.SetColor(clBlack);
  back.SetOpacity(0);
  back.Draw(TRect(10, 10, 20, 20), bmp.Canvas(), false, rvcmColor, &gi, true, nullptr);
  EXPECT_FALSE(Ink(15, 15)) << "opacity 0 draws nothing";
  // Opacity is counted in thousandths of a percent: 100000 is opaque, 50000 is half and 1000 is
  // one percent.
  back.SetOpacity(100000);
  back.Draw(TRect(40, 40, 45, 45), bmp.Canvas(), false, rvcmColor, &gi, true, nullptr);
  EXPECT_EQ(bmp.Canvas()->Pen()->GetStyle(), psSolid) << "the pen is solid again afterwards";
  EXPECT_EQ(bmp.Canvas()->Brush()->GetStyle(), bsClear);
  back.SetOpacity(0);
  back.SetOpacity(100000);
  back.Draw(TRect(10, 10, 20, 20), bmp.Canvas(), false, rvcmBlackAndWhite, &gi, true, nullptr);
  EXPECT_FALSE(Ink(15, 15)) << "black-and-white output has no backgrounds";
  back.SetOpacity(1000);
  // The last flag switches the use of opacity off, so the one percent set above is ignored and the
  // fill comes out fully black.
  back.Draw(TRect(10, 10, 20, 20), bmp.Canvas(), false, rvcmColor, &gi, false, nullptr);
  EXPECT_EQ(ColorToRGB(bmp.Canvas()->GetPixel(15, 15)) & 0xFFFFFF, 0u) << "without UseOpacity the fill is opaque";
  EXPECT_TRUE(Ink(20, 20)) << "the rectangle is widened by one pixel right and down";
  EXPECT_FALSE(Ink(21, 21));
  back.SetOpacity(50000);
  back.Draw(TRect(30, 30, 40, 40), bmp.Canvas(), false, rvcmColor, &gi, true, nullptr);
  Cardinal half = ColorToRGB(bmp.Canvas()->GetPixel(35, 35)) & 0xFF;
  // Half black over white is about 127. The range leaves room for the rounding of the blend, but
  // excludes both an opaque and a missing fill.
  EXPECT_GT(half, 100u);
  EXPECT_LT(half, 160u);
}

TEST(RVRect, InflateWithAndWithoutNegativeOffsets) {
  TRVStyleUnitsConverter units;
  TRVRect r;
  r.SetLeft(-2);
  r.SetTop(3);
  r.SetRight(-4);
  r.SetBottom(5);
  TRect a(10, 10, 20, 20), b(10, 10, 20, 20);
  // Positive offsets push a side outward and negative ones pull it inward: left 10 + 2 = 12, top
  // 10 - 3 = 7, right 20 - 4 = 16, bottom 20 + 5 = 25. With the flag off, the negative left and
  // right are skipped.
  r.InflateRect(a, &units, true, 96);
  r.InflateRect(b, &units, false, 96);
  EXPECT_EQ(a, TRect(12, 7, 16, 25));
  EXPECT_EQ(b, TRect(10, 7, 20, 25));
  // Twips: a non-zero offset never vanishes.
  units.SetUnits(rvstuTwips);
  TRVRect t;
  // One twip is a fifteenth of a pixel at 96 dpi and would round to 0, yet each side is expected
  // to move by a whole pixel.
  t.SetAll(1);
  TRect c(10, 10, 20, 20);
  t.InflateRect(c, &units, true, 96);
  EXPECT_EQ(c, TRect(9, 9, 21, 21));
  // Offsets from a damaged file: the edges are held so that the width and height still fit.
  for (Integer v : {INT_MAX, -INT_MAX}) {
    TRVRect huge;
    huge.SetAll(v);
    TRect h(0, 0, 10, 10);
    huge.InflateRect(h, &units, true, 96);
    // The difference is taken in 64 bits, so the check itself cannot overflow. The absolute value
    // is needed because -INT_MAX turns the rectangle inside out.
    EXPECT_LE(std::abs(Int64(h.Right) - h.Left), Int64(INT32_MAX)) << v;
    EXPECT_LE(std::abs(Int64(h.Bottom) - h.Top), Int64(INT32_MAX)) << v;
  }
  TRect m(0, 5, 0, 1);
  // Each side keeps the larger of the two values. Against -2, 3, -4 and 5, the sides 0, 5 and 0
  // stay, and only the bottom rises from 1 to 5.
  r.AssignToRectIfGreater(m);
  EXPECT_EQ(m, TRect(0, 5, 0, 5));
}

TEST(RVRect, AssignFromAnotherClassIsRefused) {
  TRVRect r;
  TRVBooleanRect b;
  EXPECT_THROW(r.Assign(&b), Exception);
  TRVRect s;
  s.SetAll(7);
  r.AssignValidProperties(&s, true, false, false, true);
  // The flags here mean the opposite of those in AssignValidProperties: true names a side to leave
  // out of the comparison. The two sides that were not copied are the ones ignored.
  EXPECT_TRUE(r.IsEqualEx(&s, false, true, true, false));
  EXPECT_FALSE(r.IsEqual(&s));
}

TEST(RVBorder, TotalWidthAndSemitransparency) {
  TRVBorder b;
  b.SetWidth(3);
  b.SetInternalWidth(2);
  // With width 3 and gap 2, double is 3 + 2 + 3 = 8, triple is 3 * 3 + 2 * 2 = 13, and both thick
  // kinds are 6 + 2 + 3 = 11.
  const std::pair<TRVBorderStyle, Integer> widths[] = {{rvbNone, 0},         {rvbSingle, 3},     {rvbDouble, 8},
                                                       {rvbTriple, 13},      {rvbThickInside, 11}, {rvbThickOutside, 11}};
  for (auto [style, w] : widths) {
    b.SetStyle(style);
    EXPECT_EQ(b.GetTotalWidth(), w) << style;
  }
  // Widths from a damaged file: the total is held at the limit, never wrapped to a negative.
  b.SetWidth(INT32_MAX / 2);
  b.SetInternalWidth(INT32_MAX / 2);
  for (TRVBorderStyle style : {rvbDouble, rvbTriple, rvbThickInside, rvbThickOutside}) {
    b.SetStyle(style);
    EXPECT_EQ(b.GetTotalWidth(), INT32_MAX) << style;
  }
  TRVBackgroundRect back;
  // Only the values strictly between the two ends count as semitransparent. A background without a
  // colour never does, whatever its opacity, as the check with clNone below shows.
  const std::pair<TRVOpacity, bool> opac[] = {{100000, false}, {0, false}, {1, true}, {99999, true}};
  back.SetColor(clRed);
  for (auto [o, semi] : opac) {
    back.SetOpacity(o);
    EXPECT_EQ(back.IsSemitransparent(), semi) << o;
  }
  back.SetColor(clNone);
  back.SetOpacity(5000);
  EXPECT_FALSE(back.IsSemitransparent());
}

TEST(RVBorder, PartialCopyAndComparison) {
  TRVBorder a, b;
  b.SetStyle(rvbDouble);
  b.SetColor(clRed);
  b.BorderOffsets()->SetLeft(4);
  b.VisibleBorders()->SetTop(false);
  a.AssignValidProperties(&b, TRVParaInfoProperties{rvpiBorder_Style, rvpiBorder_BO_Left});
  EXPECT_EQ(a.Style(), rvbDouble);
  EXPECT_EQ(a.Color(), clWindowText);
  EXPECT_EQ(a.BorderOffsets()->Left(), 4);
  EXPECT_TRUE(a.VisibleBorders()->Top());
  EXPECT_FALSE(a.IsEqual(&b));
  // The set names the properties to ignore. Colour and top visibility are the two that differ
  // after the partial copy, so the rest compares as equal.
  EXPECT_TRUE(a.IsEqual_Para(&b, TRVParaInfoProperties{rvpiBorder_Color, rvpiBorder_Vis_Top}));
  a.Assign(&b);
  EXPECT_TRUE(a.IsEqual(&b));
  a.Reset();
  EXPECT_TRUE(a.IsEqual(std::make_unique<TRVBorder>().get()));
}

TEST(RVBorder, SimilarityTerms) {
  struct Case {
    const char* Name;
    TRVBorderStyle StyleA, StyleB;
    Integer WidthB;
    bool TopB;
    // With three sides shared, each gives 3000 + 1000 + 1000 + 1000 and 100 for offsets, and the
    // top, drawn in one border only, takes 20000 off: 18300 - 20000 = -1700. Sides drawn in
    // neither border give 4 * 20000.
    Integer Score;
  };
  // A drawn side scores colour 3000 + widths 1000 each + equal style 1000, and 100 for its
  // offsets; a side drawn in neither border +20000, in exactly one -20000.
  const Case cases[] = {{"neither", rvbNone, rvbNone, 1, true, 80000},
                        {"one", rvbSingle, rvbNone, 1, true, -80000},
                        {"three sides shared", rvbSingle, rvbSingle, 1, false, 3 * 6000 - 20000 + 300},
                        {"other style and width", rvbSingle, rvbDouble, 3, true, 4 * 4000 + 400}};
  for (const Case& c : cases) {
    TRVBorder a, b;
    a.SetColor(clBlack);
    b.SetColor(clBlack);
    a.SetStyle(c.StyleA);
    b.SetStyle(c.StyleB);
    b.SetWidth(c.WidthB);
    b.VisibleBorders()->SetTop(c.TopB);
    EXPECT_EQ(a.SimilarityValue(&b, 1), c.Score) << c.Name;
  }
  TRVBackgroundRect x, y;
  x.SetColor(clRed);
  y.SetOpacity(50000);
  EXPECT_EQ(x.SimilarityValue(&y, 1), 333 + 400) << "one colour missing scores 0";
  TRVTabInfos t1, t2;
  t1.Add()->SetPosition(10);
  t2.Add()->SetPosition(10);
  EXPECT_EQ(t1.SimilarityValue(&t2, 1), 200 + 100 + 50 + 800 - 400 - 400);

  // Lengths from a damaged file: every sum stays the lowest score instead of wrapping round.
  TRVBorder far1, far2;
  far1.SetStyle(rvbSingle);
  far2.SetStyle(rvbSingle);
  // The two widths lie 1999999999 apart, which still fits in 32 bits. It is the weighting and
  // adding up over the sides that would overflow, so the sum has to be held at the limit.
  far1.SetWidth(1000000000);
  far2.SetWidth(-999999999);
  far1.BorderOffsets()->SetAll(1000000000);
  far2.BorderOffsets()->SetAll(-999999999);
  EXPECT_EQ(far1.SimilarityValue(&far2, 1), INT32_MIN);
  EXPECT_EQ(far1.BorderOffsets()->SimilarityValue(far2.BorderOffsets(), 1000, 1), INT32_MIN);
  x.BorderOffsets()->SetAll(1000000000);
  y.BorderOffsets()->SetAll(-999999999);
  EXPECT_LT(x.SimilarityValue(&y, 1), INT32_MIN / 2);
  TRVTabInfos far3, far4;
  // Each pair of stops lies 2000000001 apart, which fits in 32 bits, while the sum over three
  // pairs does not.
  for (Integer i = 1; i <= 3; ++i) {
    far3.Add()->SetPosition(1000000000 + i);
    far4.Add()->SetPosition(-1000000000 + i - 1);
  }
  EXPECT_EQ(far3.SimilarityValue(&far4, 1), INT32_MIN);
}

// ---------------------------------------------------------------------------------------------
// Tabs

std::vector<Integer> Positions(const TRVTabInfos& tabs) {
  std::vector<Integer> r;
  for (Integer i = 0; i < tabs.Count(); ++i) r.push_back(tabs[i]->Position());
  return r;
}

TEST(RVTabInfos, StayInPositionOrder) {
  TRVTabInfos tabs;
  for (Integer p : {100, 50, 200}) tabs.Add()->SetPosition(p);
  EXPECT_EQ(Positions(tabs), (std::vector<Integer>{50, 100, 200}));
  // The stop at 50 moves behind the one at 100, so index 0 names another stop afterwards. Code
  // that goes on editing a stop has to hold its pointer and not its index.
  tabs[0]->SetPosition(150);
  EXPECT_EQ(Positions(tabs), (std::vector<Integer>{100, 150, 200}));
  TRVTabInfo* same = tabs[1];
  same->SetPosition(150);
  EXPECT_EQ(tabs[1], same);
  // Far-apart positions must not overflow the comparison.
  tabs.Add()->SetPosition(INT_MIN);
  tabs.Add()->SetPosition(INT_MAX);
  tabs.Add()->SetPosition(-5);
  EXPECT_EQ(Positions(tabs), (std::vector<Integer>{INT_MIN, -5, 100, 150, 200, INT_MAX}));
  // A reader adds a stop and then sets its position; a stop at 0 keeps the default position and
  // never sees a change, yet must not stay behind larger ones.
  TRVTabInfos read;
  // Between BeginUpdate and EndUpdate the list may be out of order; the order is checked again
  // once EndUpdate has run.
  read.BeginUpdate();
  read.Add()->SetPosition(300);
  read.Add()->SetPosition(0);
  read.EndUpdate();
  EXPECT_EQ(Positions(read), (std::vector<Integer>{0, 300}));
  EXPECT_EQ(read.Find(0), 0);
}

TEST(RVTabInfos, FindIntersectAddFromDelete) {
  TRVTabInfos tabs;
  EXPECT_EQ(tabs.Find(0), -1);
  tabs.Add()->SetPosition(40);
  EXPECT_EQ(tabs.Find(40), 0);
  EXPECT_EQ(tabs.Find(39), -1);
  for (Integer p : {10, 20, 30, 50, 60, 70}) tabs.Add()->SetPosition(p);
  // Find is tried on each stop of a seven-stop list, including both ends. The two checks after it
  // cover a missing position between stops and one beyond the last.
  for (Integer i = 0; i < tabs.Count(); ++i) EXPECT_EQ(tabs.Find(tabs[i]->Position()), i);
  EXPECT_EQ(tabs.Find(35), -1);
  EXPECT_EQ(tabs.Find(80), -1);

  TRVTabInfos other;
  for (Integer p : {20, 50, 90}) other.Add()->SetPosition(p);
  other[1]->SetAlign(rvtaRight);
  TRVTabInfos inter;
  inter.Assign(&tabs);
  inter.Intersect(&other);
  EXPECT_EQ(Positions(inter), (std::vector<Integer>{20})) << "50 differs in alignment, 90 is not there";

  TRVTabInfos src;
  src.Add()->SetPosition(0);
  src.Add()->SetPosition(50);
  src[1]->SetLeader(u".");
  // The stop at 0 is new and goes to the front. The one at 50 exists already, so no second stop
  // appears, but it takes over the leader of the source.
  tabs.AddFrom(&src);
  EXPECT_EQ(Positions(tabs), (std::vector<Integer>{0, 10, 20, 30, 40, 50, 60, 70}));
  EXPECT_EQ(tabs[5]->Leader(), u".");

  TRVIntegerList del;
  del.Add(10);
  del.Add(999);
  del.Add(70);
  // The list holds positions and not indexes. The 999 matches no stop and is passed over, while
  // the first and the last stop go.
  tabs.DeleteList(&del);
  EXPECT_EQ(Positions(tabs), (std::vector<Integer>{0, 20, 30, 40, 50, 60}));
}

TEST(RVTabInfos, SimilarityAndDisplayName) {
  TRVTabInfos a, b;
  EXPECT_EQ(a.SimilarityValue(&b, 1), 0);
  a.Add()->SetPosition(10);
  EXPECT_EQ(a.SimilarityValue(&b, 1), -400);
  TRVTabInfo* t = a[0];
  t->SetPosition(100);
  t->SetLeader(u".");
  // The leader is repeated six times in the name; without a leader the parentheses are left out
  // altogether.
  EXPECT_EQ(t->GetDisplayName(), u"left at 100 (......)");
  t->SetAlign(rvtaCenter);
  t->SetLeader(u"");
  EXPECT_EQ(t->GetDisplayName(), u"center at 100");
}

TEST(RVTabInfos, IniKeysRoundTripAndBadCounts) {
  TMemIniFile ini(u"");
  TRVTabInfos tabs;
  tabs.Add()->SetPosition(30);
  tabs.Add()->SetPosition(10);
  tabs[1]->SetAlign(rvtaRight);
  tabs[1]->SetLeader(u"\u2026");
  // The %s in the pattern takes the property name for the count, giving ParaTabTabCount0. The keys
  // of single stops put TabPos or TabAlign and the stop's index after the 0 instead.
  tabs.SaveToINI(&ini, u"S", u"ParaTab%s0");
  EXPECT_EQ(ini.ReadInteger(u"S", u"ParaTabTabCount0", -1), 2);
  EXPECT_EQ(ini.ReadInteger(u"S", u"ParaTab0TabPos0", -1), 10);
  EXPECT_EQ(ini.ReadInteger(u"S", u"ParaTab0TabPos1", -1), 30);
  EXPECT_EQ(ini.ReadInteger(u"S", u"ParaTab0TabAlign1", -1), 1);
  TRVTabInfos back;
  back.LoadFromINI(&ini, u"S", u"ParaTab%s0");
  EXPECT_TRUE(back.IsEqual(&tabs));

  // Out-of-range alignment, counts beyond reason and unsorted positions in a damaged file.
  ini.WriteString(u"S", u"ParaTab0TabAlign0", u"77");
  ini.WriteString(u"S", u"ParaTab0TabPos0", u"500");
  // The first stop read now has the position 500 and must end up behind the 30. Its alignment 77
  // names no member of the type and falls back to left.
  back.LoadFromINI(&ini, u"S", u"ParaTab%s0");
  EXPECT_EQ(Positions(back), (std::vector<Integer>{30, 500}));
  EXPECT_EQ(back[1]->Align(), rvtaLeft);
  ini.WriteString(u"S", u"ParaTabTabCount0", u"-3");
  // A negative count empties the list, and the stops of the earlier load do not survive it.
  back.LoadFromINI(&ini, u"S", u"ParaTab%s0");
  EXPECT_EQ(back.Count(), 0);
}

TEST(RVBorder, IniKeysOnlyForChosenMembers) {
  TMemIniFile ini(u"");
  TRVBorder b;
  b.SetStyle(rvbTriple);
  b.SetWidth(2);
  b.BorderOffsets()->SetLeft(3);
  b.BorderOffsets()->SetTop(4);
  b.VisibleBorders()->SetBottom(false);
  b.SaveToINI(&ini, u"S", u"ParaBorder%s0",
              RVAllParaInfoProperties - TRVParaInfoProperties{rvpiBorder_Width, rvpiBorder_BO_Top});
  // Styles are stored by ordinal, and the triple border is number 3.
  EXPECT_EQ(ini.ReadInteger(u"S", u"ParaBorderStyle0", -1), 3);
  EXPECT_FALSE(ini.ValueExists(u"S", u"ParaBorderWidth0"));
  EXPECT_EQ(ini.ReadInteger(u"S", u"ParaBorderOffsetsLeft0", -1), 3);
  EXPECT_FALSE(ini.ValueExists(u"S", u"ParaBorderOffsetsTop0"));
  EXPECT_EQ(ini.ReadString(u"S", u"ParaBorderVisibleBottom0", u""), u"No");
  EXPECT_FALSE(ini.ValueExists(u"S", u"ParaBorderColor0")) << "defaults are not written";
  TRVBorder back;
  // A colour other than the default is set first, so that the check after loading can tell a reset
  // from a value left alone.
  back.SetColor(clRed);
  back.LoadFromINI(&ini, u"S", u"ParaBorder%s0");
  EXPECT_EQ(back.Color(), clWindowText) << "a missing key restores the default";
  EXPECT_EQ(back.Style(), rvbTriple);
  // The saved border had width 2, but that property was left out of the set. No key exists and the
  // default 1 comes back.
  EXPECT_EQ(back.Width(), 1);
  EXPECT_FALSE(back.VisibleBorders()->Bottom());
}

}  // namespace
