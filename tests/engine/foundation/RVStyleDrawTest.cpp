// Text styles applied to a raster canvas and drawn at 96 and 600 dpi: font heights, underline
// kinds, strike-out and overline, special-character marks, the hidden-text mark, selection and
// colour modes, and the sheet's event-first wrappers.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "FontTypes.h"
#include "Graphics.h"
#include "RVGrIn.h"
#include "RVStyle.h"
#include "WinGdi.h"

namespace {

// Draws text styles onto a white bitmap and reads the pixels back, comparing them with positions
// worked out from the font's own metrics. The parameterised cases run at 96 and 600 dpi and share
// one sheet, one bitmap and its canvas. A case adds a style, sets its properties and calls Draw,
// which applies the style, measures it and paints it; InkRows and Runs then turn the pixels into
// rows and stretches. Measurements use whatever font the canvas holds, so a style must be applied
// before anything is measured. The cases at the end build their own sheets and check the event
// handlers, line drawing, checkpoints and page breaks.
TColor PxAt(TCanvas* c, Integer x, Integer y) { return ColorToRGB(c->GetPixel(x, y)); }
// Red ink, also where it is blended with the white around it.
bool Reddish(TColor p) { return GetRValue(p) > GetGValue(p) + 60 && GetGValue(p) == GetBValue(p); }

// The parameter is the resolution in dpi. It reaches the code both as the canvas font's pixels per
// inch and as the last argument of ApplyStyle.
class RVStyleDrawTest : public ::testing::TestWithParam<Integer> {
 protected:
  // The scans cover the whole bitmap, so it must hold the largest text: 14 points at 600 dpi is
  // about 117 pixels high, starting at row 60.
  static constexpr Integer W = 900, H = 260;
  void SetUp() override {
    sheet = std::make_unique<TRVStyle>();
    bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(pf24bit);
    bmp->SetSize(W, H);
    // The canvas belongs to the bitmap, so c is valid only while bmp lives.
    c = bmp->Canvas();
    c->Font()->SetPixelsPerInch(GetParam());
    Clear();
  }
  // Resets the brush style as well as its colour, because applying a style without a background
  // leaves the brush clear, and a clear brush would leave the old pixels in place.
  void Clear() {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, W, H));
  }
  Integer Ppi() const { return GetParam(); }
  TRVGraphicInterface* gi() const { return sheet->GraphicInterface(); }
  // A new style of the sheet with the given font height in pixels at 96 dpi (scaled to the
  // canvas's resolution by the style's points).
  Integer AddStyle(Integer size = 10) {
    Integer n = sheet->AddTextStyle();
    sheet->TextStyles()->GetItem(n)->SetSize(size);
    return n;
  }
  TFontInfo* Style(Integer n) { return sheet->TextStyles()->GetItem(n); }
  // Sets the font first and the colours second. Only the colour step takes the state, the printing
  // flag and the colour mode.
  void Apply(Integer n, TRVTextDrawStates state = {}, bool printing = false, TRVColorMode mode = rvcmColor) {
    sheet->ApplyStyle(c, n, rvbdUnspecified, false, false, nullptr, false, false, false, nullptr, Ppi());
    sheet->ApplyStyleColor(c, n, state, printing, mode, nullptr);
  }
  TEXTMETRICW Metrics() {
    // A failed call is reported, but the function still returns zeroed metrics, as a fatal
    // assertion cannot be used in a function that returns a value.
    TEXTMETRICW tm{};
    EXPECT_TRUE(gi()->GetTextMetrics(c, tm));
    return tm;
  }
  OUTLINETEXTMETRICW Otm() {
    auto otm = RVGetOutlineTextMetrics(c, gi());
    EXPECT_TRUE(otm);
    // Falls back to an empty structure, so that a font without outline metrics fails the test
    // instead of dereferencing null.
    return otm ? *otm : OUTLINETEXTMETRICW{};
  }
  // Draws s of style n at (Left, Top) with its measured width; returns the baseline.
  Integer Draw(Integer n, const UnicodeString& s, TRVTextDrawStates state = {}, bool printing = false,
               TRVColorMode mode = rvcmColor) {
    Apply(n, state, printing, mode);
    // The height and the width below are those of the font Apply has just put on the canvas.
    TEXTMETRICW tm = Metrics();
    Integer w = gi()->TextWidth(c, s, false, false);
    Integer base = Top + tm.tmAscent;
    // The width is passed twice, with a count of 0 after it, so nothing is stretched. The
    // justified case passes tw + 60, tw and 2 in the same places.
    sheet->DrawStyleText(s, c, 0, 1, n, nullptr, 0, Left, Top, w, tm.tmHeight, base, w, 0, state, printing, false,
                         false, mode, rvbdUnspecified, nullptr, 0, 0, nullptr, nullptr);
    return base;
  }
  // Collects the rows with at least one pixel that is not pure white in columns x1 up to but not
  // including x2. Faint smoothed edges count as ink too.
  std::set<Integer> InkRows(Integer x1, Integer x2) {
    std::set<Integer> rows;
    for (Integer y = 0; y < H; ++y)
      for (Integer x = x1; x < x2; ++x)
        if (PxAt(c, x, y) != clWhite) {
          rows.insert(y);
          break;
        }
    return rows;
  }
  // Returns the stretches of ink in one row as pairs of start and length, not start and end. Ink
  // at columns 20, 21 and 25 gives {20, 2} and {25, 1}.
  std::vector<std::pair<Integer, Integer>> Runs(Integer y, Integer x1, Integer x2) {
    std::vector<std::pair<Integer, Integer>> r;
    for (Integer x = x1; x < x2; ++x) {
      bool ink = PxAt(c, x, y) != clWhite;
      // A new stretch begins when the last one does not end exactly at x. It starts with length 0
      // because the next line counts this pixel.
      if (ink && (r.empty() || r.back().first + r.back().second != x)) r.push_back({x, 0});
      if (ink) ++r.back().second;
    }
    return r;
  }
  // The rows from, from + 1 and so on, count of them; empty when count is zero or less.
  static std::set<Integer> Span(Integer from, Integer count) {
    std::set<Integer> s;
    for (Integer i = 0; i < count; ++i) s.insert(from + i);
    return s;
  }

  // The top-left corner of the drawn text. Top leaves room for the overline, which is drawn above
  // the text's first row.
  static constexpr Integer Left = 20, Top = 60;
  std::unique_ptr<TRVStyle> sheet;
  std::unique_ptr<TBitmap> bmp;
  TCanvas* c = nullptr;
};

// Spaces have no ink of their own, so any pixel found after drawing them belongs to a line or a
// mark.
const UnicodeString kBlanks(12, u' ');

TEST_P(RVStyleDrawTest, FontHeightFromSizeAndResolution) {
  Integer n = AddStyle();
  // The double size counts half points: 21 is 10.5 points, which gives a height of 14 at 96 dpi
  // and, with 87.5 rounded up, 88 at 600.
  Style(n)->SetSizeDouble(21);
  Apply(n);
  EXPECT_EQ(c->Font()->GetHeight(), -MulDiv(21, Ppi(), 144));  // -14 at 96 dpi
  Style(n)->SetSizeDouble(20);
  Apply(n);
  EXPECT_EQ(c->Font()->GetSize(), 10);
  EXPECT_EQ(c->Font()->GetHeight(), -MulDiv(10, Ppi(), 72));
  // The formatting canvas: 10 points at 9600 dpi.
  sheet->ApplyStyle(c, n, rvbdUnspecified, false, false, nullptr, false, true, false, nullptr, Ppi());
  // 10 * 9600 / 72 is 1333.3, whatever the resolution of the test.
  EXPECT_EQ(c->Font()->GetHeight(), -1333);
  // The collection's own resolution when the caller allows it.
  sheet->TextStyles()->PixelsPerInch = 120;
  // The first true flag lets the collection's 120 dpi win over the Ppi() passed last: 20 * 120 /
  // 144 rounds to 17 in both runs.
  sheet->ApplyStyle(c, n, rvbdUnspecified, true, false, nullptr, false, false, false, nullptr, Ppi());
  EXPECT_EQ(c->Font()->GetHeight(), -MulDiv(20, 120, 144));
  // Right-to-left reading and character spacing.
  Style(n)->SetBiDiMode(rvbdRightToLeft);
  Style(n)->SetCharSpacing(2);
  // Apply passes false for that flag, so the test's resolution counts again: a spacing of 2 stays
  // 2 at 96 dpi and becomes 13 at 600.
  Apply(n);
  EXPECT_EQ(gi()->GetTextAlign(c), Cardinal(TA_BASELINE | TA_RTLREADING));
  EXPECT_EQ(gi()->GetTextCharacterExtra(c), MulDiv(2, Ppi(), 96));
}

TEST_P(RVStyleDrawTest, UnderlineKindsDrawTheirRows) {
  struct TCase {
    TRVUnderlineType Type;
    bool Solid;
  };
  const TCase cases[] = {{rvutNormal, true},        {rvutThick, true},           {rvutDouble, true},
                         {rvutDotted, false},       {rvutThickDotted, false},    {rvutDashed, false},
                         {rvutThickDashed, false},  {rvutLongDashed, false},     {rvutThickLongDashed, false},
                         {rvutDashDotted, false},   {rvutThickDashDotted, false}, {rvutDashDotDotted, false},
                         {rvutThickDashDotDotted, false}};
  Integer n = AddStyle(14);
  Style(n)->SetStyle({fsUnderline});
  Style(n)->SetColor(clBlack);
  Style(n)->SetUnderlineColor(clBlue);
  for (const TCase& k : cases) {
    SCOPED_TRACE(Integer(k.Type));
    Clear();
    Style(n)->SetUnderlineType(k.Type);
    Draw(n, kBlanks);
    // Draw leaves the style's font on the canvas, so these are the metrics of the text just drawn.
    OUTLINETEXTMETRICW otm = Otm();
    Integer T = otm.otmsUnderscoreSize;
    // The row on which the line is centred. The underscore position is measured upwards from the
    // baseline and is negative below it, hence the minus sign. With T = 3, a position of -2 and an
    // ascent of 20, Y is 60 + 1 + 2 + 20 = 83.
    Integer Y = Top + T / 2 - otm.otmsUnderscorePosition + otm.otmTextMetrics.tmAscent;
    // Depends on the numeric order of the enumeration: among the patterned kinds, the thick ones
    // have even values. A value inserted between them would break this.
    bool thick = k.Type == rvutThick || (!k.Solid && k.Type % 2 == 0);
    std::set<Integer> want;
    if (k.Type == rvutDouble) {
      // Each of the two lines is half as thick, but at least one row. For T = 4 they are two rows
      // each, at Y - 5 and Y - 4, and at Y + 3 and Y + 4.
      Integer t = std::max<Integer>(Round(static_cast<Extended>(T) / 2), 1);
      want = Span(Y - T - t / 2, t);
      for (Integer r : Span(Y + T - t / 2, t)) want.insert(r);
    } else {
      // A thick line has twice the rows, still centred on Y: T = 3 gives six rows, from Y - 3 to Y
      // + 2.
      Integer t = thick ? 2 * T : T;
      want = Span(Y - t / 2, t);
    }
    Integer width = gi()->TextWidth(c, kBlanks, false, false);
    // The sets must match exactly over the full width, so stray ink in any other row fails as
    // well.
    EXPECT_EQ(InkRows(0, W), want);
    EXPECT_EQ(PxAt(c, Left + 1, *want.begin()), clBlue);
    auto runs = Runs(*want.begin(), 0, W);
    if (k.Solid) {
      // Fatal on a mismatch, because the next lines index the first run.
      ASSERT_EQ(runs.size(), 1u);
      EXPECT_NEAR(runs[0].first, Left, 1);
      EXPECT_NEAR(runs[0].first + runs[0].second, Left + width, 1);
    } else {
      EXPECT_GT(runs.size(), 2u);
    }
  }
  // Dots come closer than dashes, and long dashes are longer than dashes.
  auto runsOf = [&](TRVUnderlineType t) {
    Clear();
    Style(n)->SetUnderlineType(t);
    Draw(n, kBlanks);
    // Takes the topmost inked row. The span is the same for each kind, so more runs in it means
    // closer spacing.
    return Runs(*InkRows(0, W).begin(), 0, W);
  };
  auto dotted = runsOf(rvutDotted), dashed = runsOf(rvutDashed), longDashed = runsOf(rvutLongDashed);
  EXPECT_GT(dotted.size(), dashed.size());
  EXPECT_LT(dashed[0].second, longDashed[0].second);
}

TEST_P(RVStyleDrawTest, StrikeOutAndOverlineFromTheFontsOutlineMetrics) {
  Integer n = AddStyle(14);
  Style(n)->SetStyle({fsStrikeOut});
  Style(n)->SetStyleEx({rvfsOverline});
  Style(n)->SetColor(clBlack);
  Integer base = Draw(n, kBlanks);
  OUTLINETEXTMETRICW otm = Otm();
  Integer T = otm.otmsUnderscoreSize;
  // The strike-out position is measured upwards from the baseline, so it is subtracted. A font
  // that reports a thickness of 0 still gets one row.
  std::set<Integer> want = Span(base - otm.otmsStrikeoutPosition, std::max<Integer>(otm.otmsStrikeoutSize, 1));
  // Halving twice is not the same as subtracting T: for T = 3 the overline starts at Top - 2 and
  // covers rows 58 to 60.
  for (Integer r : Span(Top - T / 2 - T / 2, T)) want.insert(r);
  std::set<Integer> got = InkRows(0, W);
  // The font's own strike-out may round its position by a row.
  ASSERT_EQ(got.size(), want.size());
  // Pairs the rows in ascending order. The equal sizes asserted above keep b from running past its
  // end.
  for (auto a = got.begin(), b = want.begin(); a != got.end(); ++a, ++b) EXPECT_NEAR(*a, *b, 1);
  EXPECT_TRUE(got.count(Top - T / 2 - T / 2));  // the overline is exact
}

TEST_P(RVStyleDrawTest, SpaceAndNonBreakingSpaceMarks) {
  Integer n = AddStyle(14);
  Style(n)->SetColor(clBlack);
  sheet->SetSpecialCharactersColor(clRed);
  const UnicodeString s = u"ab c\u00A0d";
  Apply(n);
  // Running widths: ext[i] is the right edge of character i, so its cell reaches from ext[i - 1]
  // to ext[i]. Here the space is character 2 and the non-breaking space character 4.
  std::vector<Integer> ext(s.size());
  Integer fit = 0;
  TSize sz;
  gi()->GetTextExtentExPoint(c, const_cast<PWideChar>(s.data()), Integer(s.size()), MaxInt, false, false, ext.data(),
                             fit, sz);
  // The text is black, so red in a cell can only come from a mark. It reads ext[i - 1], so i must
  // be at least 1.
  auto redRows = [&](Integer i) {
    std::set<Integer> rows;
    for (Integer y = 0; y < H; ++y)
      for (Integer x = Left + ext[i - 1]; x < Left + ext[i]; ++x)
        if (Reddish(PxAt(c, x, y))) rows.insert(y);
    return rows;
  };
  Integer base = Draw(n, s, {rvtsSpecialCharacters});
  std::set<Integer> dot = redRows(2), degree = redRows(4);
  ASSERT_FALSE(dot.empty());
  ASSERT_FALSE(degree.empty());
  // The middle dot sits at the middle of the small letters, the degree sign above it; both
  // above the baseline and inside their cells.
  EXPECT_LT(*dot.rbegin(), base);
  // Rows grow downwards, so the lowest row of the degree sign must lie above the highest row of
  // the dot.
  EXPECT_LT(*degree.rbegin(), *dot.begin());
  EXPECT_TRUE(redRows(1).empty());
  // Only the kinds the switch names get marks.
  Clear();
  // The switch is a global, so it is put back right after the one drawing that needs it, before
  // other drawings or tests can see the change.
  const TRVShownSpecialCharacters saved = RVShownSpecialCharacters;
  RVShownSpecialCharacters = {rvsscNBSP};
  Draw(n, s, {rvtsSpecialCharacters});
  RVShownSpecialCharacters = saved;
  EXPECT_TRUE(redRows(2).empty());
  EXPECT_FALSE(redRows(4).empty());
  // Without the state there are none.
  Clear();
  Draw(n, s);
  EXPECT_TRUE(redRows(2).empty() && redRows(4).empty());
}

TEST_P(RVStyleDrawTest, HiddenTextGetsADottedMarkInTheFontColour) {
  Integer n = AddStyle(14);
  Style(n)->SetColor(clGreen);
  Style(n)->SetOptions({rvteoHidden});
  Draw(n, kBlanks);
  // The font is left as it was: hidden text does not make it underlined.
  EXPECT_FALSE(c->Font()->GetStyle().Contains(fsUnderline));
  std::set<Integer> rows = InkRows(0, W);
  ASSERT_EQ(rows.size(), 1u);
  auto runs = Runs(*rows.begin(), 0, W);
  ASSERT_GT(runs.size(), 5u);
  // The dots are one pixel wide and three apart in both runs, so the pattern does not grow with
  // the resolution.
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].second, 1);
    if (i > 0) { EXPECT_EQ(runs[i].first - runs[i - 1].first, 3); }
    EXPECT_EQ(PxAt(c, runs[i].first, *rows.begin()), ColorToRGB(clGreen));
  }
}

TEST_P(RVStyleDrawTest, SelectedCharactersInTheHighlightColours) {
  Integer n = AddStyle(14);
  Style(n)->SetColor(clBlack);
  sheet->SetSelColor(clNavy);
  sheet->SetSelTextColor(clYellow);
  const UnicodeString s = u"HHHHHH";
  Integer base = Draw(n, s);
  TEXTMETRICW tm = Metrics();
  // Six equal letters make equal cells, so characters 3 and 4 fill the span from Left + 2 * cw to
  // Left + 4 * cw.
  Integer w = gi()->TextWidth(c, s, false, false), cw = w / 6;
  TRVTextDrawStates sel{rvtsSelected, rvtsControlFocused};
  // The background of the whole run in the selection colour, clipped to characters 3 and 4.
  NativeUInt rgn = 0;
  // Saves the current clip region before narrowing it, so that RestoreClipRgn can undo the
  // intersection afterwards.
  gi()->GetClipRgn(c, rgn);
  gi()->IntersectClipRect(c, Left + 2 * cw, Top, Left + 4 * cw, Top + tm.tmHeight);
  sheet->DrawTextBack(c, 0, n, nullptr, Left, Top, w, tm.tmHeight, sel, false, rvcmColor, nullptr);
  gi()->RestoreClipRgn(c, rgn);
  // Applied again with the selected state, so that the letters take the selection's text colour
  // instead of the style's black.
  Apply(n, sel);
  // The characters 3 and 4 passed here count from 1 and include both ends.
  sheet->DrawSelectedStyleText(s, c, 0, 1, n, nullptr, 0, Left, Top, w, tm.tmHeight, base, w, 0, sel, false, false,
                               false, rvcmColor, rvbdUnspecified, nullptr, 3, 4, 0, 0, nullptr, nullptr);
  // The loop leaves out one column at each side of the selection. No black may remain, since the
  // navy background must have covered the letters drawn first.
  Integer yellow = 0, blackInside = 0;
  for (Integer y = Top; y < Top + tm.tmHeight; ++y)
    for (Integer x = Left + 2 * cw + 1; x < Left + 4 * cw - 1; ++x) {
      yellow += PxAt(c, x, y) == clYellow;
      blackInside += PxAt(c, x, y) == clBlack;
    }
  EXPECT_GT(yellow, 20);
  EXPECT_EQ(blackInside, 0);
  // The top row of the line lies above the capital letters, so it shows only the background.
  EXPECT_EQ(PxAt(c, Left + 2 * cw + 1, Top), ColorToRGB(clNavy));
  EXPECT_EQ(PxAt(c, Left + 1, Top), clWhite);
  // The clip region is back: a fill reaches outside the selection again.
  c->Brush()->SetColor(clRed);
  c->FillRect(TRect(0, 0, W, 5));
  EXPECT_EQ(PxAt(c, 1, 1), clRed);
}

TEST_P(RVStyleDrawTest, ColourModesWhenPrinting) {
  struct TCase {
    TColor Text, Back;
    TRVColorMode Mode;
    TColor WantText, WantBack;  // clNone: a clear brush
  };
  // In black and white without a background, red text turns black but white text stays white. With
  // a background, yellow behind black becomes white, and yellow on navy becomes white on black.
  // Black on white drops the background altogether.
  const TCase cases[] = {
      {clRed, clNone, rvcmBlackAndWhite, clBlack, clNone},
      {clWhite, clNone, rvcmBlackAndWhite, clWhite, clNone},
      {clBlack, clYellow, rvcmBlackAndWhite, clBlack, clWhite},
      {clYellow, clNavy, rvcmBlackAndWhite, clWhite, clBlack},
      {clRed, clYellow, rvcmBlackOnWhite, clBlack, clNone},
      {clRed, clYellow, rvcmGrayScale, RVColorToGray(clRed), RVColorToGray(clYellow)},
      {clRed, clYellow, rvcmColor, clRed, clYellow},
  };
  Integer n = AddStyle(14);
  for (const TCase& k : cases) {
    SCOPED_TRACE(Integer(k.Mode));
    Style(n)->SetColor(k.Text);
    Style(n)->SetBackColor(k.Back);
    // Only the colours on the canvas are checked here; nothing is drawn until after the loop.
    Apply(n, {}, true, k.Mode);
    EXPECT_EQ(ColorToRGB(c->Font()->GetColor()), ColorToRGB(k.WantText));
    if (k.WantBack == clNone) {
      EXPECT_EQ(c->Brush()->GetStyle(), bsClear);
    } else {
      EXPECT_EQ(c->Brush()->GetStyle(), bsSolid);
      EXPECT_EQ(ColorToRGB(c->Brush()->GetColor()), ColorToRGB(k.WantBack));
    }
  }
  // Coloured text printed in black and white has no colour left.
  Style(n)->SetColor(clRed);
  Style(n)->SetBackColor(clNone);
  Clear();
  Draw(n, u"Hello", {}, true, rvcmBlackAndWhite);
  Integer ink = 0;
  for (Integer y = 0; y < H; ++y)
    for (Integer x = 0; x < 300; ++x) {
      TColor p = PxAt(c, x, y);
      if (p == clWhite) continue;
      ++ink;
      // Equal red, green and blue also admits the greys of smoothed edges.
      EXPECT_TRUE(GetRValue(p) == GetGValue(p) && GetGValue(p) == GetBValue(p)) << x << "," << y;
    }
  // Without this the check above would pass on an empty bitmap.
  EXPECT_GT(ink, 20);
}

TEST_P(RVStyleDrawTest, ScaledFontIsUnderlinedByHand) {
  Integer n = AddStyle(14);
  Style(n)->SetStyle({fsUnderline});
  Style(n)->SetCharScale(150);
  Style(n)->SetColor(clBlack);
  Apply(n);
  // The horizontally scaled font must not carry the underline itself, yet the blanks drawn below
  // must still show ink, so the line comes from separate drawing.
  EXPECT_FALSE(c->Font()->GetStyle().Contains(fsUnderline));
  LOGFONTW lf{};
  GetObjectW(reinterpret_cast<HGDIOBJ>(c->Font()->GetHandle()), sizeof(lf), &lf);
  EXPECT_EQ(lf.lfUnderline, 0);
  // A width of 0 would let the system choose the font's natural proportions; a scaled font needs
  // an explicit one.
  EXPECT_GT(lf.lfWidth, 0);
  Draw(n, kBlanks);
  EXPECT_FALSE(InkRows(0, W).empty());
}

TEST_P(RVStyleDrawTest, RunMeasuredOnTheFormattingCanvasDrawsInPlace) {
  Integer n = AddStyle(14);
  Style(n)->SetStyle({fsUnderline});
  Style(n)->SetColor(clBlack);
  // The drawing canvas maps through its extents, as formatted documents draw.
  gi()->SetMapMode(c, MM_ANISOTROPIC);
  // Extents take effect only in a mapping mode that allows them, so the mode is set first. One to
  // one keeps logical units equal to pixels at the start.
  gi()->SetWindowExtEx(c, 1, 1, nullptr);
  gi()->SetViewportExtEx(c, 1, 1, nullptr);
  // Used only for measuring, never drawn on, so its small size does not matter.
  TBitmap ref(10, 10);
  TCanvas* rc = ref.Canvas();
  sheet->ApplyStyle(rc, n, rvbdUnspecified, false, false, nullptr, false, true, false, nullptr, 96);
  sheet->ApplyStyle(c, n, rvbdUnspecified, false, false, nullptr, false, true, false, nullptr, 96);
  sheet->ApplyStyleColor(c, n, {}, false, rvcmColor, nullptr);
  const UnicodeString s = u"Hello world";
  // Measured at the formatting scale of 9600 dpi and converted back, so that the width does not
  // depend on the rounding of a small screen font.
  Integer w = RVFromFormatCanvas(gi()->TextWidth(rc, s, false, false), true);
  TEXTMETRICW tm{};
  gi()->GetTextMetrics(rc, tm);
  Integer ascent = RVFromFormatCanvas(tm.tmAscent, true), height = RVFromFormatCanvas(tm.tmHeight, true);
  sheet->SetSpecialCharactersColor(clRed);
  sheet->DrawStyleText(s, c, 0, 1, n, nullptr, 0, Left, Top, w, height, Top + ascent, w, 0, {rvtsSpecialCharacters},
                       false, false, false, rvcmColor, rvbdUnspecified, rc, 0, 0, nullptr, nullptr);
  std::set<Integer> rows = InkRows(0, W);
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(*rows.begin(), Top);
  EXPECT_LE(*rows.rbegin(), Top + height + 1);
  // The underline at the font's own position, measured at 9600 dpi, spans the run.
  auto otm = RVGetOutlineTextMetrics(rc, gi());
  ASSERT_TRUE(otm);
  // The sum is formed in formatting units and converted once, so rounding errors do not add up.
  Integer y = Top + RVFromFormatCanvas(otm->otmsUnderscoreSize / 2 - otm->otmsUnderscorePosition + tm.tmAscent, true);
  auto runs = Runs(y, 0, W);
  ASSERT_FALSE(runs.empty());
  EXPECT_NEAR(runs.front().first, Left, 1);
  EXPECT_NEAR(runs.back().first + runs.back().second, Left + w, 1);
  // Looks at each column past the run separately, so a failure names the column with the stray
  // ink.
  for (Integer x = Left + w + 2; x < W; ++x) EXPECT_EQ(InkRows(x, x + 1).size(), 0u) << x;
  // The space's mark in the space's cell, at the run's scale.
  std::vector<Integer> ext(s.size());
  Integer fit = 0;
  TSize sz;
  gi()->GetTextExtentExPoint(rc, const_cast<PWideChar>(s.data()), Integer(s.size()), MaxInt, false, false,
                             ext.data(), fit, sz);
  Integer red = 0, redOutside = 0;
  for (Integer yy = 0; yy < H; ++yy)
    for (Integer x = 0; x < W; ++x) {
      if (!Reddish(PxAt(c, x, yy))) continue;
      // Character 5 of "Hello world" is the space, so its mark belongs between ext[4] and ext[5],
      // converted from the formatting scale.
      bool inside = x >= Left + RVFromFormatCanvas(ext[4], true) && x <= Left + RVFromFormatCanvas(ext[5], true);
      (inside ? red : redOutside) += 1;
    }
  EXPECT_GT(red, 0);
  EXPECT_EQ(redOutside, 0);
}

TEST_P(RVStyleDrawTest, JustifiedAndPrintedRunsEndAtTheirWidth) {
  Integer n = AddStyle(14);
  Style(n)->SetColor(clBlack);
  const UnicodeString s = u"ab cd ef";
  Apply(n);
  TEXTMETRICW tm = Metrics();
  Integer tw = gi()->TextWidth(c, s, false, false);
  for (bool printing : {false, true}) {
    SCOPED_TRACE(printing);
    Clear();
    // Applied again because the printing flag can change the colours left on the canvas.
    Apply(n, {}, printing);
    // Two spaces share 60 extra pixels.
    sheet->DrawStyleText(s, c, 0, 1, n, nullptr, 0, Left, Top, tw + 60, tm.tmHeight, Top + tm.tmAscent, tw, 2, {},
                         printing, false, false, rvcmColor, rvbdUnspecified, nullptr, 0, 0, nullptr, nullptr);
    Integer last = -1;
    for (Integer x = 0; x < W; ++x)
      if (!InkRows(x, x + 1).empty()) last = x;
    // Each space should widen by 30. If only one did, the ink would end near tw + 30, short of
    // this limit; the slack leaves room for the blank edge of the last letter.
    EXPECT_GT(last, Left + tw + 40);
    EXPECT_LE(last, Left + tw + 60);
  }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, RVStyleDrawTest, ::testing::Values(96, 600),
                         [](const ::testing::TestParamInfo<Integer>& info) {
                           // Gives the runs names such as Dpi96; test name suffixes may contain
                           // only letters, digits and underscores.
                           return "Dpi" + std::to_string(info.param);
                         });

// ---- the sheet's wrappers ---------------------------------------------------------------------

std::unique_ptr<TBitmap> WhiteDrawBitmap(Integer w, Integer h) {
  auto b = std::make_unique<TBitmap>(w, h);
  b->Canvas()->Brush()->SetColor(clWhite);
  b->Canvas()->FillRect(TRect(0, 0, w, h));
  return b;
}

}  // namespace

TEST(RVStyleDrawEvents, HandlersThatTakeOverTheWork) {
  TRVStyle sheet;
  TBitmap bmp(200, 60);
  TCanvas* c = bmp.Canvas();
  int after = 0;
  sheet.OnAfterApplyStyle = [&](TRVStyle*, TCanvas*, Integer) { ++after; };
  sheet.ApplyStyle(c, 0, rvbdUnspecified, false, false, nullptr, false, false, false, nullptr, 96);
  EXPECT_EQ(after, 1);
  sheet.OnApplyStyle = [](TRVStyle*, TCanvas* cv, Integer, const TRVScreenAndDevice*, bool& d) {
    cv->Font()->SetHeight(-12);
    // Clearing the flag tells the sheet that the handler did the work. The default is skipped, and
    // so is the event after it, so the counter stays at 1.
    d = false;
  };
  sheet.ApplyStyle(c, 0, rvbdUnspecified, false, false, nullptr, false, false, false, nullptr, 96);
  EXPECT_EQ(after, 1);
  // The handler's font is scaled to the formatting canvas.
  sheet.ApplyStyle(c, 0, rvbdUnspecified, false, false, nullptr, false, true, false, nullptr, 96);
  EXPECT_EQ(c->Font()->GetHeight(), -12 * RVFormatCanvasFactor);

  // A simple text background is filled even when the handler declines it.
  sheet.TextStyles()->GetItem(0)->SetBackColor(clYellow);
  sheet.OnDrawTextBack = [](TRVStyle*, TCanvas*, Integer, Integer, Integer, Integer, Integer, TRVTextDrawStates,
                            bool& d) { d = false; };
  // Starts from white each time, so that yellow at (15, 15), inside the filled rectangle, can only
  // come from this call.
  auto fillAt = [&](TRVTextBackgroundKind kind) {
    c->Brush()->SetColor(clWhite);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(TRect(0, 0, 200, 60));
    sheet.SetTextBackgroundKind(kind);
    sheet.DrawTextBack(c, 3, 0, nullptr, 10, 10, 20, 20, {}, false, rvcmColor, nullptr);
    return ColorToRGB(c->GetPixel(15, 15));
  };
  EXPECT_EQ(fillAt(rvtbkSimple), ColorToRGB(clYellow));
  EXPECT_EQ(fillAt(rvtbkItems), clWhite);
  // The sheet keeps the item number passed to DrawTextBack.
  EXPECT_EQ(sheet.ItemNo, 3);

  // Hover sensitivity and its event: a hover background that differs counts.
  EXPECT_TRUE(sheet.StyleHoverSensitive(0));
  // With the yellow background gone, nothing changes under the mouse any more. A hover underline
  // colour alone is then enough to make the style sensitive again.
  sheet.TextStyles()->GetItem(0)->SetBackColor(clNone);
  EXPECT_FALSE(sheet.StyleHoverSensitive(0));
  sheet.TextStyles()->GetItem(0)->SetHoverUnderlineColor(clRed);
  EXPECT_TRUE(sheet.StyleHoverSensitive(0));
  sheet.OnStyleHoverSensitive = [](TRVStyle*, Integer, bool& s) { s = false; };
  EXPECT_FALSE(sheet.StyleHoverSensitive(0));
}

TEST(RVStyleDrawEvents, DoubleUnderlineOfThicknessOne) {
  TRVStyle sheet;
  auto bmp = WhiteDrawBitmap(100, 40);
  TCanvas* c = bmp->Canvas();
  // The lines lie one thickness either side of row 20, at 20 - 1 and 20 + 1, and row 20 itself
  // stays blank.
  RVDrawUnderline(c, rvutDouble, clBlack, sheet.GraphicInterface(), 1, 20, 80, 10);
  std::set<Integer> rows;
  for (Integer y = 0; y < 40; ++y)
    if (ColorToRGB(c->GetPixel(40, y)) != clWhite) rows.insert(y);
  EXPECT_EQ(rows, (std::set<Integer>{19, 21}));
  // Nothing for an empty span.
  c->FillRect(TRect(0, 0, 100, 40));
  // Both ends are at column 10, so even a thick line must leave no pixel.
  RVDrawUnderline(c, rvutThick, clBlack, sheet.GraphicInterface(), 3, 20, 10, 10);
  EXPECT_EQ(ColorToRGB(c->GetPixel(10, 20)), clWhite);
}

TEST(RVStyleDrawEvents, CheckpointAndPageBreak) {
  TRVStyle sheet;
  auto bmp = WhiteDrawBitmap(200, 60);
  TCanvas* c = bmp->Canvas();
  sheet.SetCheckpointColor(clRed);
  sheet.DrawCheckpoint(c, 30, 20, 0, 150, nullptr, 1, 0, false, nullptr);
  EXPECT_EQ(ColorToRGB(c->GetPixel(28, 20)), clRed);  // the circle
  // Counts from column 40, clear of the circle. Of 110 columns a solid line would colour all, so a
  // count between 20 and 100 means a broken line.
  Integer dots = 0;
  for (Integer x = 40; x < 150; ++x) dots += ColorToRGB(c->GetPixel(x, 20)) == clRed;
  EXPECT_GT(dots, 20);
  EXPECT_LT(dots, 100);  // dotted
  // The pen is solid again after the dotted line, but the brush stays clear, so a later fill must
  // set its style first.
  EXPECT_EQ(c->Pen()->GetStyle(), psSolid);
  EXPECT_EQ(c->Brush()->GetStyle(), bsClear);

  // The page break: a line and the folded corner at the document's right.
  struct TDoc : TPersistent, IRVDrawnDocument {
    Integer GetDrawnDocumentWidth() const override { return 120; }
  } doc;
  sheet.SetPageBreakColor(clBlue);
  sheet.DrawPageBreak(c, 40, 0, rvpbPageBreak, nullptr, &doc, 2);
  EXPECT_EQ(ColorToRGB(c->GetPixel(50, 40)), ColorToRGB(clBlue));
  EXPECT_EQ(ColorToRGB(c->GetPixel(112, 45)), ColorToRGB(clBlue));  // the corner's edge
  EXPECT_EQ(ColorToRGB(c->GetPixel(150, 40)), clWhite);
  bool called = false;
  sheet.OnDrawPageBreak = [&](TRVStyle*, TCanvas*, Integer, Integer, TRVPageBreakType, TControl*, bool& d) {
    called = true;
    d = false;
  };
  // Erases the first page break; its blue line would otherwise still be at (50, 40) when the
  // handler declines to draw.
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect(0, 0, 200, 60));
  sheet.DrawPageBreak(c, 40, 0, rvpbPageBreak, nullptr, &doc, 2);
  EXPECT_TRUE(called);
  EXPECT_EQ(ColorToRGB(c->GetPixel(50, 40)), clWhite);
}
