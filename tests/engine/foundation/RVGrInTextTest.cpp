// The graphic interface's text helpers on the device-context interface: spreading, character
// extra, fitting without special characters, range coordinates and clipping, drawing with the
// positions of another resolution, canvas font and transform save/restore.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "FontTypes.h"
#include "GdiText.h"
#include "Graphics.h"
#include "RVUni.h"
#include "RVWinGrIn.h"

namespace {

using Ints = std::vector<Integer>;

// Every test has its own 300x40 white bitmap with Arial at height -13, a negative height being
// that of the characters without the internal leading. Expected positions come from measuring with
// the same canvas wherever possible, so the tests do not depend on exact font widths.
class GrInTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bmp = std::make_unique<TBitmap>(300, 40);
    c = bmp->Canvas();
    c->Font()->SetName(u"Arial");
    c->Font()->SetHeight(-13);
    Clear();
  }
  // Paints the bitmap white and leaves the brush clear. A test that fills an area afterwards must
  // first set bsSolid again, or nothing is painted.
  void Clear() {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, 300, 40));
    c->Brush()->SetStyle(bsClear);
  }
  // The plain width of a string through TextSizeBasic, which counts a soft hyphen at its full
  // width, unlike TextSize when special characters are not kept.
  Integer W(const std::u16string& s) { return gi.TextSizeBasic(c, s.data(), Integer(s.size()), false).cx; }
  bool Inked(Integer x, Integer y) { return c->GetPixel(x, y) != clWhite; }
  bool ColumnInked(Integer x) {
    for (Integer y = 0; y < 40; ++y)
      if (Inked(x, y)) return true;
    return false;
  }
  // Takes all pixels row by row, so that two ways of drawing the same text can be compared
  // exactly.
  std::vector<TColor> Pixels() {
    std::vector<TColor> v;
    for (Integer y = 0; y < 40; ++y)
      for (Integer x = 0; x < 300; ++x) v.push_back(c->GetPixel(x, y));
    return v;
  }
  TRVWinGraphicInterface gi;
  std::unique_ptr<TBitmap> bmp;
  TCanvas* c = nullptr;
};

TEST(GrInSpreading, DistributeSpacingToDX) {
  // The spacing is shared among the characters that may expand, and the remainder is scattered,
  // not piled up at one end. For 10 over four characters the share is 2 and the remaining 2 go to
  // the middle ones: 7, 8, 8, 7. In the fourth case the zero advance and index 3 are left out, so
  // 4 is split between indices 0 and 2.
  struct Case {
    Ints dx;
    Integer extra, leftNo, rightNo;
    Ints want;
  } cases[] = {
      {{5, 5, 5, 5}, 10, -1, -1, {7, 8, 8, 7}},
      {Ints(10, 5), 3, -1, -1, {5, 5, 6, 5, 5, 6, 5, 6, 5, 5}},
      {{1, 5, 5, 5}, -3, -1, -1, {0, 4, 4, 5}},
      {{5, 0, 5, 5}, 4, -1, 3, {7, 0, 7, 5}},  // zero advances and no-expansion indices get nothing
      {{5, 5}, 0, -1, -1, {5, 5}},
  };
  for (auto& k : cases) {
    std::u16string s(k.dx.size(), u'x');
    // The call changes the advances in place, so it works on a copy and the case keeps its input
    // for the coordinate form below.
    Ints dx = k.dx;
    TRVGraphicInterface::DistributeSpacingToDX(s.data(), Integer(s.size()), dx.data(), k.extra, k.leftNo, k.rightNo,
                                               nullptr);
    EXPECT_EQ(dx, k.want) << k.extra;
    // The coordinate form gives the same edges.
    Ints l(k.dx.size()), r(k.dx.size()), cp(k.dx.size() + 1);
    // Builds the same run as left edges, right edges and caret positions; the carets have one
    // entry more than the characters, for the end of the run.
    Integer x = 0;
    for (size_t i = 0; i < k.dx.size(); ++i) {
      l[i] = x;
      x += k.dx[i];
      r[i] = x;
      cp[i + 1] = x;
    }
    TRVGraphicInterface::DistributeSpacingInCoords(s.data(), Integer(s.size()), l.data(), r.data(), cp.data(),
                                                   k.extra, k.leftNo, k.rightNo);
    Integer sum = 0;
    for (size_t i = 0; i < k.want.size(); ++i) {
      // A character that had no width and gets none is skipped, as index 1 of {5, 0, 5, 5}. The
      // first character of {1, 5, 5, 5}, which shrinks from 1 to 0, is still checked.
      if (k.want[i] != 0 || k.dx[i] != 0) { EXPECT_EQ(r[i] - l[i], k.want[i]) << k.extra << " at " << i; }
      sum += k.want[i];
    }
    EXPECT_EQ(cp.back(), sum);
  }
}

TEST(GrInSpreading, SpacesCharacterExtraAndOrder) {
  const std::u16string s = u"a b c d";
  Ints dx(7, 4);
  // 7 over three spaces gives 2, 2 and 3, so the whole amount is used and no pixel is lost to
  // rounding.
  TRVGraphicInterface::ExpandSpacesInDX(s.data(), 7, dx.data(), 3, 7, nullptr);
  EXPECT_EQ(dx, (Ints{4, 6, 4, 6, 4, 7, 4}));
  // More spaces than counted: the uncounted ones get nothing, and nothing divides by zero.
  Ints dx2(7, 4);
  TRVGraphicInterface::ExpandSpacesInDX(s.data(), 7, dx2.data(), 2, 5, nullptr);
  EXPECT_EQ(dx2, (Ints{4, 6, 4, 7, 4, 4, 4}));
  // Through a display order.
  const std::u16string h = u"\u05D0 \u05D1";
  Ints dx3{4, 3, 5};
  // The space stands in the middle in either direction, so the whole 4 goes to index 1.
  const Cardinal order[3] = {2, 1, 0};
  TRVGraphicInterface::ExpandSpacesInDX(h.data(), 3, dx3.data(), 1, 4, order);
  EXPECT_EQ(dx3, (Ints{4, 7, 5}));

  Ints ce{10, 3, 0};
  // A negative extra cannot take an advance below 1: 10 gives up 4, 3 gives up only 2, and the
  // zero advance nothing, -6 in all. The width has to be asked for before ApplyCharExtraToDX
  // changes the same array.
  EXPECT_EQ(TRVGraphicInterface::GetCharExtraWidth(nullptr, 3, -4, ce.data()), -6);
  TRVGraphicInterface::ApplyCharExtraToDX(nullptr, 3, -4, ce.data());
  EXPECT_EQ(ce, (Ints{6, 1, 0}));
  // A combining mark is not a character start.
  const std::u16string m = u"e\u0301x";
  Ints dm{6, 0, 6};
  TRVGraphicInterface::ApplyCharExtraToDX(m.data(), 3, 2, dm.data());
  EXPECT_EQ(dm, (Ints{8, 0, 8}));

  const std::u16string sh = u"ab\u00ADc\u2060";
  // The coordinates are running right edges. The soft hyphen's 3 and the word joiner's 2 are taken
  // out, and everything after them moves left: 13 falls back to 10, 18 to 15 and 20 to 15.
  Ints coords{5, 10, 13, 18, 20};
  TRVGraphicInterface::AdjustCoordArray(sh.data(), 5, coords.data());
  EXPECT_EQ(coords, (Ints{5, 10, 10, 15, 15}));
}

TEST_F(GrInTextTest, SoftHyphenMeasuresZeroUnlessKept) {
  const std::u16string s = u"abc\u00ADdef";
  Integer six = W(u"abcdef");
  EXPECT_EQ(gi.TextSize(c, s.data(), 7, false, false).cx, six);
  EXPECT_EQ(gi.TextSize(c, s.data(), 7, false, true).cx, six + W(u"\u00AD"));
  Integer fit = 0;
  TSize sz;
  // The limit is exactly the width of the six letters. All seven characters fit because the soft
  // hyphen takes no room.
  gi.GetTextExtentExPoint(c, s.data(), 7, six, false, false, nullptr, fit, sz);
  EXPECT_EQ(fit, 7);
  EXPECT_EQ(sz.cx, six);
  Ints coords(7);
  gi.GetTextExtentExPoint(c, s.data(), 7, MaxInt, false, false, coords.data(), fit, sz);
  // The hyphen at index 3 ends where "c" ends, so its own cell is empty.
  EXPECT_EQ(coords[2], coords[3]);
  EXPECT_EQ(coords[6], six);
  gi.MaxFit(c, s.data(), 0, 100, false, false, fit, sz);
  EXPECT_EQ(fit, 0);
  gi.MaxFit(c, s.data(), 7, MaxInt - 1, false, false, fit, sz);  // no wrap-round past the top
  EXPECT_EQ(fit, 7);
  EXPECT_EQ(sz.cx, six);

  // The zero-width space and the word joiner count as special on older systems only.
  const std::u16string z = u"a\u200Bb\u2060";
  Integer zws = gi.TextSizeBasic(c, z.data() + 1, 1, false).cx, wj = gi.TextSizeBasic(c, z.data() + 3, 1, false).cx;
  EXPECT_EQ(gi.GetTextWidthAdjustingDelta(c, z.data(), 4), 0);
  // This switch is global to the program, so it is put back to true before the test ends. A
  // failing EXPECT does not leave the function, so the reset is still reached.
  RVIsVistaOrLater = false;
  EXPECT_EQ(gi.GetTextWidthAdjustingDelta(c, z.data(), 4), -(zws + wj));
  RVIsVistaOrLater = true;
}

TEST_F(GrInTextTest, SlowPathFitIsOneCharacterShort) {
  // A right-to-left run with character extra is measured character by character.
  const std::u16string h = u"\u05D0\u05D1\u05D2\u05D3";
  Integer plainTwo = W(u"\u05D0\u05D1");
  gi.SetTextCharacterExtra(c, 2);
  Integer two = gi.TextSizeBasic(c, h.data(), 2, true).cx;
  EXPECT_EQ(two, plainTwo + 4);
  Integer fit = 0;
  TSize sz;
  // The limit is exactly the width of two letters and fit says 2, but the size returned is that of
  // three, because it includes the character that no longer fitted. The size from this path is
  // therefore not the width of the fitted part.
  gi.GetTextExtentExPoint(c, h.data(), 4, two, true, false, nullptr, fit, sz);
  EXPECT_EQ(fit, 2);
  EXPECT_EQ(sz.cx, gi.TextSizeBasic(c, h.data(), 3, true).cx);
  gi.SetTextCharacterExtra(c, 0);
}

TEST_F(GrInTextTest, JustifiedRunsEndAtTheirWidth) {
  const std::u16string s = u"ab cd ef";
  Integer n = Integer(s.size()), plain = W(s);
  // With a space count of 2, or with -100, the run grows or shrinks by exactly extra. With a count
  // of 0 the extra is ignored, so the 40 must not show up in the width.
  struct Case {
    Integer spaceCount, extra;
  } cases[] = {{2, 13}, {-100, 17}, {-100, -5}, {0, 40}};
  for (auto k : cases) {
    // GetGlyphDX returns an object that the caller has to free, hence the unique_ptr.
    std::unique_ptr<TCustomRVGlyphDXData> d(gi.GetGlyphDX(c, s.data(), n, k.spaceCount, k.extra, false, false, true,
                                                          true, -1, -1));
    Integer sum = std::accumulate(d->PDX, d->PDX + n, 0);
    Integer want = plain + (k.spaceCount == 0 ? 0 : k.extra);
    EXPECT_EQ(sum, want) << k.spaceCount;
    EXPECT_EQ(d->PXR[n - 1], want);
    Ints cp(n + 1);
    gi.GetCaretPositions(c, s.data(), n, k.spaceCount, k.extra, false, false, cp.data(), -1, -1);
    EXPECT_EQ(cp[n], want);
    // In left-to-right text the caret after character i stands at that character's right edge;
    // cp[0] is the start of the run.
    for (Integer i = 0; i < n; ++i) EXPECT_EQ(cp[i + 1], d->PXR[i]);
    Clear();
    gi.TextOutWithDX(c, 10, 5, s.data(), n, false, d.get());
    // The last letter's ink lies inside its own cell, which ends at the width.
    Integer last = 0;
    for (Integer x = 0; x < 300; ++x)
      if (ColumnInked(x)) last = x;
    EXPECT_LT(last, 10 + want) << k.spaceCount;
    EXPECT_GE(last, 10 + d->PXL[n - 1]) << k.spaceCount;
  }
}

TEST_F(GrInTextTest, HebrewCaretsOrderAndOutermost) {
  const std::u16string h = u"\u05D0\u05D1\u05D2";
  Ints cp(4);
  gi.GetCaretPositions(c, h.data(), 3, 0, 0, true, false, cp.data(), -1, -1);
  // In right-to-left text the caret before the first letter stands at the right edge, and the
  // positions fall to 0 after the last letter.
  EXPECT_EQ(cp[0], W(h));
  EXPECT_EQ(cp[3], 0);
  EXPECT_GT(cp[1], cp[2]);
  std::unique_ptr<TCustomRVGlyphDXData> d(gi.GetGlyphDX(c, h.data(), 3, 0, 0, true, false, true, true, -1, -1));
  // The first character is shown in the last place, 2, and the last one in place 0. The edges
  // below agree: character 0 ends at the full width and character 2 starts at 0.
  EXPECT_EQ(d->POrder[0], 2u);
  EXPECT_EQ(d->POrder[2], 0u);
  EXPECT_EQ(d->PXR[0], W(h));
  EXPECT_EQ(d->PXL[2], 0);
  // Both results start at 5, a value no answer here uses, so the checks show that the call writes
  // -1 itself when there is no such character.
  Integer l = 5, r = 5;
  gi.GetOutermostNonExpandableCharacters(c, h.data(), 3, true, false, true, true, l, r);
  EXPECT_EQ(l, -1);
  EXPECT_EQ(r, 0);  // the first letter is shown right-most
  gi.GetOutermostNonExpandableCharacters(c, h.data(), 3, true, false, true, false, l, r);
  EXPECT_EQ(l, -1);
  EXPECT_EQ(r, -1);
  const std::u16string ltr = u"abc";
  gi.GetOutermostNonExpandableCharacters(c, ltr.data(), 3, false, false, true, true, l, r);
  EXPECT_EQ(r, 2);
  // The combining accent belongs to the "a" before it, so three UTF-16 units give two places that
  // can expand.
  EXPECT_EQ(gi.GetExpandableCharCount(c, u"a\u0301b", 3, false, false), 2);
  // Glyph output of a bidirectional run draws what plain output draws.
  gi.TextOut(c, 20, 5, h.data(), 3, false);
  auto plain = Pixels();
  Clear();
  gi.TextOutWithDX(c, 20, 5, h.data(), 3, false, d.get());
  EXPECT_EQ(Pixels(), plain);
}

TEST_F(GrInTextTest, RangeCoordinatesAndClipping) {
  const std::u16string s = u"abcdef";
  TRVCoordRangeRecord r;
  // The range 2 to 4 includes both ends, "c" to "e": it starts after "ab" and ends after "abcde".
  gi.GetTextRangeCoords(c, s.data(), 6, 0, 0, false, false, 2, 4, r, -1, -1);
  EXPECT_EQ(r.PNext, nullptr);
  EXPECT_EQ(r.Left, W(u"ab"));
  EXPECT_EQ(r.Right, W(u"abcde"));

  // Across a direction change: two ranges.
  const std::u16string m = u"ab\u05D0\u05D1";
  // "b" and the first Hebrew letter are neighbours in the text, but the second Hebrew letter is
  // displayed between them, so the range falls into two separate pieces on screen.
  gi.GetTextRangeCoords(c, m.data(), 4, 0, 0, true, false, 1, 2, r, -1, -1);
  ASSERT_NE(r.PNext, nullptr);
  EXPECT_EQ(r.PNext->PNext, nullptr);
  // The second record is copied before the list is freed, because its position is still needed
  // below; r.PNext points to nothing afterwards.
  TRVCoordRangeRecord second = *r.PNext;
  gi.FreeAdditionalCoordRangeRecords(r);
  EXPECT_EQ(r.PNext, nullptr);

  // The canvas has no clipping: the selected ranges alone are painted, and the canvas's clipping
  // can be taken back to none afterwards.
  Integer state = gi.SaveCanvasState(c);
  EXPECT_TRUE(gi.ApplyTextRangeRegion(c, c, m.data(), 4, 0, 0, true, false, 1, 2, 10, 10, 0, 40, -1, -1));
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBlack);
  c->FillRect(TRect(0, 0, 300, 40));
  gi.RestoreCanvasState(c, state);
  // Starting from 99 shows that the call really writes the value; 0 stands for no clip region.
  NativeUInt rgn = 99;
  gi.GetClipRgn(c, rgn);
  EXPECT_EQ(rgn, 0u);
  Integer a0 = W(u"a");
  EXPECT_FALSE(ColumnInked(10 + a0 - 1));  // "a" is not selected
  EXPECT_TRUE(ColumnInked(10 + a0));       // "b" is
  EXPECT_TRUE(ColumnInked(10 + second.Left));
  EXPECT_FALSE(ColumnInked(9));
  EXPECT_FALSE(ColumnInked(10 + W(m) + 1));
  // A range whose end lies before its start is empty, and the call reports that with false.
  EXPECT_FALSE(gi.ApplyTextRangeRegion(c, c, m.data(), 4, 0, 0, true, false, 2, 1, 10, 10, 0, 40, -1, -1));

  // With a clip of its own, the ranges stay inside it.
  Clear();
  // The clip ends two columns into "b", so only columns 10 + a0 and 10 + a0 + 1 may be painted,
  // and the second range lies wholly outside it.
  gi.IntersectClipRect(c, 0, 0, 10 + a0 + 2, 40);
  gi.ApplyTextRangeRegion(c, c, m.data(), 4, 0, 0, true, false, 1, 2, 10, 10, 0, 40, -1, -1);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBlack);
  c->FillRect(TRect(0, 0, 300, 40));
  NativeUInt own = 0;
  gi.RemoveClipRgn(c, own);  // pixels outside a clip do not read
  gi.FreeClipRgn(own);
  EXPECT_TRUE(ColumnInked(10 + a0 + 1));
  EXPECT_FALSE(ColumnInked(10 + a0 + 2));
  EXPECT_FALSE(ColumnInked(10 + second.Left + 1));
}

TEST_F(GrInTextTest, TextOutRefRescalesWithoutDrift) {
  TBitmap ref(10, 10);
  TCanvas* rc = ref.Canvas();
  // The resolution is set before the size, because a size in points is turned into a pixel height
  // with it. Both canvases then hold the same 10-point font at very different pixel sizes.
  rc->Font()->SetPixelsPerInch(600);
  rc->Font()->SetName(u"Arial");
  rc->Font()->SetSize(10);
  c->Font()->SetSize(10);
  const std::u16string s = u"Justified text sample";
  Integer n = Integer(s.size());
  std::unique_ptr<TCustomRVGlyphDXData> d(gi.GetGlyphDX(rc, s.data(), n, 0, 0, false, false, true, true, -1, -1));
  Integer refTotal = std::accumulate(d->PDX, d->PDX + n, 0);
  // The scaled advances drawn on the 96-dpi canvas add up to the scaled total.
  Integer s0 = 0, scaled = 0;
  for (Integer i = 0; i < n; ++i) {
    scaled += MulDiv(s0 + d->PDX[i], 96, 600) - MulDiv(s0, 96, 600);
    s0 += d->PDX[i];
  }
  EXPECT_EQ(scaled, MulDiv(refTotal, 96, 600));
  gi.TextOutRef(c, rc, 5, 5, s.data(), n, false, false, false, -1, -1);
  // The last letter reaches close to the scaled end and nothing goes past it, which would fail if
  // the small canvas used its own advances and they drifted.
  EXPECT_TRUE(ColumnInked(5 + MulDiv(refTotal, 96, 600) - 2));
  EXPECT_FALSE(ColumnInked(5 + MulDiv(refTotal, 96, 600) + 1));

  // A run shown as more glyphs than characters (Thai SARA AM is two glyphs): every glyph's
  // advance is rescaled, not only the first Length.
  Clear();
  const std::u16string thai = u"\u0E01\u0E33 \u0E01\u0E33 \u0E01\u0E33";
  const Integer tn = Integer(thai.size());
  std::unique_ptr<TCustomRVGlyphDXData> t(gi.GetGlyphDX(rc, thai.data(), tn, 0, 0, true, false, true, true, -1, -1));
  // This is an ASSERT because with no more glyphs than characters the rest of the test would prove
  // nothing about the extra advances.
  ASSERT_GT(t->AdvanceCount(tn), tn);
  Integer thaiTotal = 0;
  for (Integer k = 0; k < t->AdvanceCount(tn); ++k) thaiTotal += t->PDX[k];
  gi.TextOutRef(c, rc, 5, 5, thai.data(), tn, true, false, false, -1, -1);
  EXPECT_TRUE(ColumnInked(6));
  for (Integer x = 5 + MulDiv(thaiTotal, 96, 600); x < 300; ++x) EXPECT_FALSE(ColumnInked(x)) << x;
}

TEST_F(GrInTextTest, CanvasFontAndTransformSaveRestore) {
  TBitmap other(10, 10);
  TCanvas* dst = other.Canvas();
  dst->Font()->SetName(u"Courier New");
  dst->Font()->SetHeight(-20);
  dst->Font()->SetCharset(ANSI_CHARSET);
  c->Font()->SetCharset(HEBREW_CHARSET);
  gi.SetTextCharacterExtra(c, 3);
  const std::u16string s = u"Hello";
  Integer srcW = gi.TextSizeBasic(c, s.data(), 5, false).cx;
  Integer dstW = gi.TextSizeBasic(dst, s.data(), 5, false).cx;
  // The record keeps what dst had before, and the same pair of canvases and the same record must
  // go to FinalizeCopyCanvasFont. Equal widths after the copy show that face, height and character
  // extra all arrived, since the two fonts differ in each of them.
  TRVCanvasStoreFontParams old;
  gi.CopyCanvasFont(c, dst, old);
  EXPECT_EQ(gi.TextSizeBasic(dst, s.data(), 5, false).cx, srcW);
  EXPECT_EQ(dst->Font()->GetCharset(), HEBREW_CHARSET);
  gi.FinalizeCopyCanvasFont(c, dst, old);
  EXPECT_EQ(dst->Font()->GetCharset(), ANSI_CHARSET);
  gi.SetTextCharacterExtra(dst, 0);
  EXPECT_EQ(gi.TextSizeBasic(dst, s.data(), 5, false).cx, dstW);

  // Window and viewport extents can be set only in a mapping mode such as MM_ANISOTROPIC; in
  // MM_TEXT those calls have no effect.
  gi.SetMapMode(c, MM_ANISOTROPIC);
  gi.SetWindowExtEx(c, 10, 10, nullptr);
  gi.SetViewportExtEx(c, 10, 10, nullptr);
  gi.SetWindowOrgEx(c, 3, 4, nullptr);
  TRVCanvasStoreTransformParams ts;
  // Scaling by 100 multiplies the window extent, 10 to 1000, and the origin, (3, 4) to (300, 400),
  // while the viewport is left alone. One old unit is then 100 new ones and the origin stays at
  // the same place on the device.
  gi.ScaleCanvasTransform(c, ts, 100);
  TSize ext;
  TPoint org;
  gi.GetWindowExtEx(c, ext);
  gi.GetWindowOrgEx(c, org);
  EXPECT_EQ(ext, TSize(1000, 1000));
  EXPECT_EQ(org, TPoint(300, 400));
  gi.RestoreCanvasTransform(c, ts);
  gi.GetWindowExtEx(c, ext);
  gi.GetWindowOrgEx(c, org);
  EXPECT_EQ(ext, TSize(10, 10));
  EXPECT_EQ(org, TPoint(3, 4));
  // The distance is subtracted from the origin: 3 - 2 = 1 and 4 - 1 = 3.
  gi.MoveWindowOrgAdvanced(c, 2, 1);
  gi.GetWindowOrgEx(c, org);
  EXPECT_EQ(org, TPoint(1, 3));

  gi.SetMapMode(c, MM_TEXT);
  // In MM_TEXT the extents are fixed, so the scaling goes through the world transform, which GDI
  // offers only in the advanced graphics mode. A factor of 4 becomes 1/4 in eM11.
  gi.SetGraphicsMode(c, true);
  gi.ScaleCanvasTransform(c, ts, 4);
  XFORM xf;
  gi.GetWorldTransform(c, xf);
  EXPECT_FLOAT_EQ(xf.eM11, 0.25f);
  gi.RestoreCanvasTransform(c, ts);
  gi.GetWorldTransform(c, xf);
  EXPECT_FLOAT_EQ(xf.eM11, 1.0f);
  EXPECT_FALSE(gi.SetGraphicsMode(c, true) == false);
}

TEST_F(GrInTextTest, LineDrawings) {
  c->Pen()->SetColor(clBlack);
  // The caret is two pixels wide, columns 10 and 11, and dotted on even rows; row 8, the end
  // given, is drawn too.
  gi.LineDragDropCaret(c, 10, 3, 8);
  for (Integer y = 3; y <= 8; ++y) {
    EXPECT_EQ(Inked(10, y), y % 2 == 0) << y;
    EXPECT_EQ(Inked(11, y), y % 2 == 0) << y;
    EXPECT_FALSE(Inked(12, y));
  }
  Clear();
  gi.DrawTableResizeVLine(c, 20, 0, 16);
  // The pattern repeats every 8 pixels: three single dots at 0, 2 and 4, then a gap of three.
  const bool pattern[8] = {true, false, true, false, true, false, false, false};
  for (Integer y = 0; y < 16; ++y) EXPECT_EQ(Inked(20, y), pattern[y % 8]) << y;
  Clear();
  // The horizontal form takes both ends first and the fixed coordinate last, while the vertical
  // form takes the fixed coordinate first.
  gi.DrawTableResizeHLine(c, 0, 16, 20);
  for (Integer x = 0; x < 16; ++x) EXPECT_EQ(Inked(x, 20), pattern[x % 8]) << x;
}

}  // namespace
