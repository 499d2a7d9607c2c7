// The graphic interface contract: abstract operations raise on the base class, and the base
// behaviours draw as specified on a real canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "Graphics.h"
#include "RVGrIn.h"

namespace {

// Each test runs on its own new 40x40 bitmap painted white, so any pixel that is not clWhite
// counts as ink drawn by the call under test. The canvas pointer belongs to bmp and lives as long
// as it.
class GrInBase : public ::testing::Test {
 protected:
  void SetUp() override {
    bmp.SetSize(40, 40);
    c = bmp.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 40, 40));
  }
  // Gives one pixel row as text, '.' for white and '#' for anything else, over the half-open range
  // x0 to x1 - 1. A failed comparison then shows the drawn line itself.
  std::string Row(int y, int x0, int x1) {
    std::string s;
    for (int x = x0; x < x1; ++x) s += c->GetPixel(x, y) == clWhite ? '.' : '#';
    return s;
  }
  int InkCount(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += c->GetPixel(x, y) != clWhite;
    return n;
  }
  TRVGraphicInterface gi;
  TBitmap bmp;
  TCanvas* c = nullptr;
};

TEST_F(GrInBase, AbstractOperationsRaiseOnTheBaseClass) {
  PWideChar str = u"a";
  NativeUInt rgn = 0;
  XFORM xf{};
  TSize sz;
  // Each call is wrapped in a lambda so that it runs only inside EXPECT_THROW. The number printed
  // on a failure is the position in this list, starting from 0 for TextOut, so a new entry in the
  // middle shifts the later numbers.
  const std::vector<std::function<void()>> calls = {
      [&] { gi.TextOut(c, 0, 0, str, 1, false); },
      [&] { gi.TextSizeBasic(c, str, 1, false); },
      [&] { gi.GetTextAlign(c); },
      [&] { gi.SetFontHandle(c, 0); },
      [&] { gi.CreateScreenCanvas(); },
      [&] { gi.PrinterSupportsCopies(2); },
      [&] { gi.GetViewportExtEx(c, sz); },
      [&] { gi.SetMapMode(c, MM_TEXT); },
      [&] { gi.ModifyWorldTransform(c, xf); },
      [&] { gi.IntersectClipRect(c, 0, 0, 1, 1); },
      [&] { gi.RemoveClipRgn(c, rgn); },
      [&] { gi.SaveCanvasState(c); },
      [&] { gi.FillColorRect(c, Rect(0, 0, 1, 1), clRed); },
      [&] { gi.Polyline(c, nullptr, 0); },
      [&] { gi.DrawBitmap(c, 0, 0, &bmp); },
      [&] { gi.GetDeviceCaps(c, LOGPIXELSX); },
      [&] { gi.GetGlyphDX(c, str, 1, 0, 0, false, false, true, true, -1, -1); },
      [&] { gi.FillRectAlpha(c, Rect(0, 0, 1, 1), clRed, 128); },
      [&] { gi.BeginPath(c); },
      [&] { gi.PathCloseFigure(c); },
  };
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_THROW(calls[i](), EAbstractError) << "call " << i;
}

TEST_F(GrInBase, DrawingContextIsTheCanvas) {
  EXPECT_EQ(gi.InitDrawing(c), c);
  gi.DoneDrawing(c);
  EXPECT_EQ(gi.GetFontHandle(c), reinterpret_cast<NativeUInt>(c->Font()->GetHandle()));
  EXPECT_FALSE(gi.SupportTabs);
  EXPECT_FALSE(gi.SupportHotkeys);
}

TEST_F(GrInBase, LineLeavesItsEndPoint) {
  gi.SetPen(c, clBlack, 1, psSolid);
  gi.Line(c, 0, 0, 10, 0);
  // The line from x = 0 to x = 10 inks the ten pixels 0 to 9; pixel 10, the end point, stays
  // white.
  EXPECT_EQ(Row(0, 0, 12), "##########..");
}

TEST_F(GrInBase, RadialPointsOfPiesAndArcs) {
  // The points lie 1000 units from the centre, with angles growing clockwise on screen because y
  // points down. From centre (10, 10), 0 degrees gives (1010, 10), 45 gives 10 + 707.1, cut to
  // 717, on both axes, and 90 + 180 = 270 gives (10, -990).
  struct Case {
    double start, sweep;
    TPoint s, e;
  } cases[] = {{0, 90, {1010, 10}, {10, 1010}},
               {90, 180, {10, 1010}, {10, -990}},
               {45, 45, {717, 717}, {10, 1010}}};
  for (const auto& k : cases) {
    TPoint s, e;
    RVGetArcRadialPoints(0, 0, 21, 21, k.start, k.sweep, s, e);  // centre (10, 10)
    EXPECT_EQ(s, k.s) << k.start;
    EXPECT_EQ(e, k.e) << k.start;
  }
  // A box at the end of the coordinate range: the centre is taken without overflow and the
  // radial points stay in range; a start angle that is no number gives no wild point.
  TPoint s, e;
  RVGetArcRadialPoints(INT32_MAX - 10, 0, INT32_MAX, 20, 0, 90, s, e);
  // The centre is x = INT32_MAX - 5, so adding the radius of 1000 would pass the top of the range;
  // the result is held at INT32_MAX.
  EXPECT_EQ(s, TPoint(INT32_MAX, 10));
  EXPECT_EQ(e, TPoint(INT32_MAX - 5, 1010));
  RVGetArcRadialPoints(0, 0, 20, 20, std::nan(""), 90, s, e);
  EXPECT_EQ(s, TPoint(0, 0));
}

TEST_F(GrInBase, PieOfNinetyDegreesFromZeroIsTheLowerRightQuarter) {
  gi.SetPen(c, clBlack, 1, psClear);
  gi.SetBrush(c, clBlack, 255);
  // With the pen clear only the brush leaves ink. The four probes below take one point from each
  // quarter around the centre, so a wrong direction or start angle fills a probe that must stay
  // white.
  gi.Pie(c, 0, 0, 39, 39, 0, 90);
  EXPECT_EQ(c->GetPixel(28, 28), clBlack);
  EXPECT_EQ(c->GetPixel(10, 10), clWhite);
  EXPECT_EQ(c->GetPixel(28, 10), clWhite);
  EXPECT_EQ(c->GetPixel(10, 28), clWhite);
}

TEST_F(GrInBase, ZeroAndNegativeSweepsDrawNothing) {
  gi.SetPen(c, clBlack, 1, psSolid);
  gi.SetBrush(c, clBlack, 255);
  // A NaN sweep makes every ordered comparison false, so a plain "sweep <= 0" test would let it
  // through; it has to be caught separately, as does a positive sweep too small to draw.
  for (double sweep : {0.0, -30.0, 0.0000001, std::nan("")}) {
    gi.Pie(c, 0, 0, 39, 39, 10, sweep);
    gi.Arc(c, 0, 0, 39, 39, 10, sweep);
  }
  EXPECT_EQ(InkCount(0, 0, 40, 40), 0);
  // The same pen does draw with a real sweep, which shows that the empty canvas above comes from
  // the sweeps and not from the pen.
  gi.Arc(c, 0, 0, 39, 39, 0, 90);
  EXPECT_GT(InkCount(20, 20, 40, 40), 10);
  EXPECT_EQ(InkCount(0, 0, 19, 19), 0);
}

TEST_F(GrInBase, ClearBrushDrawsOnlyTheOutline) {
  gi.SetPen(c, clBlack, 1, psSolid);
  // clNone selects a clear brush even though the opacity passed with it is 128.
  gi.SetBrush(c, clNone, 128);
  EXPECT_EQ(c->Brush()->GetStyle(), bsClear);
  c->Brush()->SetColor(clRed);  // a clear brush paints nothing whatever its colour
  gi.Rectangle(c, 2, 2, 12, 12);
  EXPECT_EQ(c->GetPixel(2, 5), clBlack);
  EXPECT_EQ(c->GetPixel(6, 6), clWhite);
  // A real colour has to set the style back to solid as well, since the clNone call above left the
  // brush clear.
  gi.SetBrush(c, clRed, 255);
  EXPECT_EQ(c->Brush()->GetStyle(), bsSolid);
  gi.Rectangle(c, 2, 2, 12, 12);
  EXPECT_EQ(c->GetPixel(6, 6), clRed);
}

TEST_F(GrInBase, GradientsWithoutGradientsUseTheSecondColour) {
  gi.SetPen(c, clBlack, 1, psSolid);
  // The base class fills with the second colour alone and still outlines with the pen, hence black
  // at x = 0 and blue inside.
  gi.RectangleGradient(c, 0, 0, 10, 10, clRed, clBlue, true);
  EXPECT_EQ(c->GetPixel(5, 5), clBlue);
  EXPECT_EQ(c->GetPixel(0, 5), clBlack);
  // The brush is made clear first, so the checks show that the call sets the style as well as the
  // colour.
  c->Brush()->SetStyle(bsClear);
  gi.SetRectangleGradientBrush(c, 0, 0, 10, 10, clRed, clLime, false, 0, 255);
  EXPECT_EQ(c->Brush()->GetColor(), clLime);
  EXPECT_EQ(c->Brush()->GetStyle(), bsSolid);
}

TEST_F(GrInBase, PenColourToBrush) {
  // A clear pen must give a clear brush; copying only the colour would fill shapes whose pen was
  // meant to be invisible.
  gi.SetPen(c, clRed, 1, psClear);
  gi.SetPenColorToBrush(c);
  EXPECT_EQ(c->Brush()->GetStyle(), bsClear);
  gi.SetPen(c, clBlue, 1, psSolid);
  gi.SetPenColorToBrush(c);
  EXPECT_EQ(c->Brush()->GetStyle(), bsSolid);
  EXPECT_EQ(c->Brush()->GetColor(), clBlue);
}

TEST_F(GrInBase, CloneBrushAndSetRVBrushRestoreTheBrush) {
  c->Brush()->SetColor(clTeal);
  c->Brush()->SetStyle(bsDiagCross);
  // The clone is taken before the brush changes and handed back exactly once. After SetRVBrush the
  // pointer is dead and must not be used again.
  Pointer saved = gi.CloneBrush(c);
  gi.SetBrush(c, clNone, 0);
  c->Brush()->SetColor(clRed);
  gi.SetRVBrush(c, saved);  // also frees the clone
  EXPECT_EQ(c->Brush()->GetColor(), clTeal);
  EXPECT_EQ(c->Brush()->GetStyle(), bsDiagCross);
}

TEST_F(GrInBase, PathFiguresDrawDirectlyInTheBase) {
  gi.SetPen(c, clBlack, 1, psSolid);
  gi.SetBrush(c, clRed, 255);
  // No BeginPath comes first, since that call raises on the base class; each figure is painted at
  // once with the current pen and brush.
  gi.PathAddRect(c, 0, 0, 10, 10);
  EXPECT_EQ(c->GetPixel(5, 5), clRed);
  gi.PathAddLine(c, 0, 20, 10, 20);
  EXPECT_EQ(Row(20, 0, 11), "##########.");
  gi.PathAddPolygon(c, {{20, 0}, {30, 0}, {30, 10}, {20, 10}});
  EXPECT_EQ(c->GetPixel(25, 5), clRed);
  gi.PathAddEllipse(c, 20, 20, 36, 36);
  EXPECT_EQ(c->GetPixel(28, 28), clRed);
}

TEST_F(GrInBase, PicturesAndRectangleCopies) {
  TBitmap small(2, 2);
  small.Canvas()->Brush()->SetColor(clBlue);
  small.Canvas()->FillRect(Rect(0, 0, 2, 2));
  gi.DrawGraphic(c, 5, 5, &small);
  EXPECT_EQ(c->GetPixel(6, 6), clBlue);
  // The 2x2 picture at (5, 5) covers pixels 5 and 6 only, so 7 is still white.
  EXPECT_EQ(c->GetPixel(7, 7), clWhite);
  gi.StretchDrawGraphic(c, Rect(10, 10, 14, 14), &small);
  EXPECT_EQ(c->GetPixel(13, 13), clBlue);
  gi.PrintBitmap(c, Rect(20, 20, 23, 23), &small);
  EXPECT_EQ(c->GetPixel(22, 22), clBlue);
  gi.CopyRect(c, Rect(30, 30, 32, 32), small.Canvas(), Rect(0, 0, 2, 2));
  EXPECT_EQ(c->GetPixel(31, 31), clBlue);
  gi.FillRect(c, Rect(0, 0, 40, 40));
  // FillRect uses the canvas's current brush, still the white one from SetUp, so the blue pixel
  // copied just before is covered.
  EXPECT_EQ(c->GetPixel(31, 31), c->Brush()->GetColor());
}

TEST(GlyphDXData, BlocksAreZeroedAndFreedWithTheObject) {
  auto* d = new TCustomRVGlyphDXData();
  // The object takes over both blocks and its destructor frees them. The order block comes from
  // the same allocator, which returns Integer storage, hence the cast. A count of 0 gives a null
  // pointer instead of an empty block.
  d->PDX = TCustomRVGlyphDXData::AllocBlock(5);
  d->POrder = reinterpret_cast<PCardinal>(TCustomRVGlyphDXData::AllocBlock(5));
  EXPECT_EQ(d->PDX[4], 0);
  EXPECT_EQ(TCustomRVGlyphDXData::AllocBlock(0), nullptr);
  delete d;  // the sanitizer build shows any leak or double free
}

}  // namespace
