// The antialiased graphic interface: the one-pixel correction against GDI's pixels, translucent
// brushes, fill then outline, dashes, caps and smoothing, gradients with per-end alpha, paths with
// alternate fill, brush clones, and the operations it does not offer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "FontTypes.h"
#include "Graphics.h"
#include "RVGDIPlusGrIn.h"
#include "RVWinGrIn.h"

namespace {

struct Rgb {
  int r, g, b;
};

class GDIPlusGrInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bmp = std::make_unique<TBitmap>(60, 40);
    c = bmp->Canvas();
    Clear();
  }
  void TearDown() override {
    if (ctx) gi.DoneDrawing(ctx);
  }
  void Clear() {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, 60, 40));
  }
  Pointer Begin() {
    if (ctx) gi.DoneDrawing(ctx);
    ctx = gi.InitDrawing(c);
    return ctx;
  }
  Rgb At(int x, int y) {
    TColor v = c->GetPixel(x, y);
    return {int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)};
  }
  bool Dark(int x, int y) { return At(x, y).r < 128; }
  bool White(int x, int y) {
    Rgb p = At(x, y);
    return p.r == 255 && p.g == 255 && p.b == 255;
  }
  bool AllWhite() {
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x)
        if (!White(x, y)) return false;
    return true;
  }

  TRVGDIPlusGraphicInterface gi;
  std::unique_ptr<TBitmap> bmp;
  TCanvas* c = nullptr;
  Pointer ctx = nullptr;
};

TEST_F(GDIPlusGrInTest, CorrectionMatchesGdiRectangles) {
  // GDI's pixels of Rectangle(0, 0, 10, 10) with a black pen and no brush.
  TBitmap ref(60, 40);
  ref.Canvas()->Brush()->SetColor(clWhite);
  ref.Canvas()->FillRect(TRect(0, 0, 60, 40));
  ref.Canvas()->Pen()->SetColor(clBlack);
  ref.Canvas()->Brush()->SetStyle(bsClear);
  TRVWinGraphicInterface gdi;
  gdi.Rectangle(ref.Canvas(), 0, 0, 10, 10);

  Pointer p = Begin();
  gi.SetPen(p, clBlack, 1, psSolid);
  gi.SetBrush(p, clNone, 255);
  gi.Rectangle(p, 0, 0, 10, 10);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(c->GetPixel(x, y) & 0xFFFFFF, ref.Canvas()->GetPixel(x, y) & 0xFFFFFF) << x << "," << y;

  Clear();
  gi.SetCoordCorrectionMode(false);
  gi.Rectangle(p, 0, 0, 10, 10);
  EXPECT_TRUE(Dark(10, 5)) << "without the correction the outline reaches x = 10";
  EXPECT_TRUE(Dark(5, 10));
  EXPECT_FALSE(Dark(11, 5));
}

TEST_F(GDIPlusGrInTest, TranslucentFillsAndFillThenOutline) {
  Pointer p = Begin();
  gi.SetPen(p, clBlack, 1, psClear);
  gi.SetBrush(p, clRed, 128);
  gi.Rectangle(p, 0, 0, 20, 20);
  Rgb m = At(10, 10);
  EXPECT_EQ(m.r, 255);
  EXPECT_NEAR(m.g, 127, 2);
  EXPECT_NEAR(m.b, 127, 2);

  // An ellipse without a brush is only outlined; with a clear pen only filled.
  Clear();
  gi.SetPen(p, clBlue, 1, psSolid);
  gi.SetBrush(p, clNone, 255);
  gi.Ellipse(p, 0, 0, 21, 21);
  EXPECT_TRUE(White(10, 10));
  EXPECT_LT(At(10, 0).r, 100);
  Clear();
  gi.SetPen(p, clBlue, 1, psClear);
  gi.SetBrush(p, clLime, 255);
  gi.Ellipse(p, 0, 0, 21, 21);
  Rgb in = At(10, 10);
  EXPECT_EQ(in.g, 255);
  EXPECT_EQ(in.r, 0);
  EXPECT_EQ(At(10, 0).b, At(10, 0).r) << "no blue outline over the fill's edge";

  // The canvas's pen and brush are the context's at the start.
  Clear();
  c->Pen()->SetColor(clRed);
  c->Brush()->SetColor(clYellow);
  Pointer q = Begin();
  gi.Rectangle(q, 2, 2, 12, 12);
  EXPECT_EQ(At(2, 5).r, 255);
  EXPECT_EQ(At(2, 5).g, 0);
  Rgb y = At(6, 6);
  EXPECT_EQ(y.r, 255);
  EXPECT_EQ(y.g, 255);
  EXPECT_EQ(y.b, 0);
}

TEST_F(GDIPlusGrInTest, DashesCapsAndSmoothing) {
  Pointer p = Begin();
  gi.SetPen(p, clBlack, 1, psDash);
  gi.Line(p, 0, 5, 40, 5);
  int gaps = 0, ink = 0;
  for (int x = 0; x < 40; ++x) (Dark(x, 5) ? ink : gaps)++;
  EXPECT_GT(ink, 20);
  EXPECT_GT(gaps, 5);

  // A round start reaches behind its point, a flat end stops at its point.
  Clear();
  gi.SetPen(p, clBlack, 6, psSolid);
  gi.SetStartCap(p, rvlcRound);
  gi.SetEndCap(p, rvlcFlat);
  gi.Line(p, 10, 20, 40, 20);
  EXPECT_TRUE(Dark(8, 20));
  EXPECT_TRUE(White(44, 20));
  EXPECT_TRUE(Dark(39, 20));
  gi.SetEndCap(p, rvlcSquare);
  gi.Line(p, 10, 30, 40, 30);
  EXPECT_TRUE(Dark(42, 30));

  // Without a pen, caps are nothing to set and lines draw nothing.
  Clear();
  gi.SetPen(p, clBlack, 1, psClear);
  gi.SetStartCap(p, rvlcRound);
  gi.SetEndCap(p, rvlcRound);
  gi.MoveTo(p, 0, 0);
  gi.LineTo(p, 50, 30);
  EXPECT_TRUE(AllWhite());

  // Smoothing leaves partly covered pixels along a slanted line; without it there are none.
  auto greys = [&] {
    int n = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) {
        int r = At(x, y).r;
        if (r > 20 && r < 235) ++n;
      }
    return n;
  };
  gi.SetPen(p, clBlack, 1, psSolid);
  gi.MoveTo(p, 0, 0);
  gi.LineTo(p, 50, 30);
  EXPECT_GT(greys(), 10);
  Clear();
  gi.SetPenAntiAliasing(p, false);
  gi.Line(p, 0, 0, 50, 30);
  EXPECT_EQ(greys(), 0);
  EXPECT_TRUE(Dark(25, 15));
}

TEST_F(GDIPlusGrInTest, GradientsWithAlphaAtEachEnd) {
  Pointer p = Begin();
  gi.SetPen(p, clBlack, 1, psClear);
  gi.RectangleGradient(p, 0, 0, 50, 10, clRed, clBlue, false);
  EXPECT_GT(At(1, 5).r, 230);
  EXPECT_GT(At(48, 5).b, 230);
  EXPECT_NEAR(At(25, 5).r, 128, 20);
  gi.RectangleGradient(p, 0, 20, 10, 40, clRed, clBlue, true);
  EXPECT_GT(At(5, 21).r, 200);
  EXPECT_GT(At(5, 38).b, 200);

  // A translucent-to-opaque brush kept in the context.
  Clear();
  gi.SetRectangleGradientBrush(p, 0, 0, 50, 10, clBlack, clBlack, false, 0, 255);
  gi.Rectangle(p, 0, 0, 51, 11);
  EXPECT_GT(At(1, 5).r, 230) << "transparent at the start";
  EXPECT_LT(At(48, 5).r, 25) << "opaque at the end";
}

TEST_F(GDIPlusGrInTest, PathsAndBrushClones) {
  Pointer p = Begin();
  gi.SetPen(p, clBlack, 1, psClear);
  gi.SetBrush(p, clBlue, 255);
  // Before any BeginPath there is no path: nothing is added or drawn.
  gi.PathAddRect(p, 0, 0, 30, 30);
  gi.FillPath(p, true, true);
  EXPECT_TRUE(AllWhite());

  // Alternate fill: the inner rectangle is a hole.
  gi.BeginPath(p);
  gi.PathAddRect(p, 0, 0, 31, 31);
  gi.PathAddRect(p, 10, 10, 21, 21);
  gi.EndPath(p);
  gi.FillPath(p, false, true);
  EXPECT_EQ(At(5, 5).b, 255);
  EXPECT_EQ(At(5, 5).r, 0);
  EXPECT_TRUE(White(15, 15));
  // An outline only: the pen draws nothing when cleared, the brush is not asked for.
  Clear();
  gi.FillPath(p, true, false);
  EXPECT_TRUE(AllWhite());
  gi.SetPen(p, clRed, 1, psSolid);
  gi.BeginPath(p);
  gi.PathAddLine(p, 0, 35, 40, 35);
  gi.PathAddLine(p, 40, 35, 40, 5);
  gi.PathCloseFigure(p);
  gi.FillPath(p, true, false);
  EXPECT_EQ(At(20, 35).r, 255);
  EXPECT_LT(At(20, 35).g, 30);
  EXPECT_TRUE(White(30, 30)) << "inside stays unfilled";

  // A clone keeps the brush it was taken from.
  Clear();
  gi.SetBrush(p, clLime, 255);
  Pointer saved = gi.CloneBrush(p);
  ASSERT_NE(saved, nullptr);
  gi.SetPenColorToBrush(p);  // red now
  gi.SetPen(p, clBlack, 1, psClear);
  gi.Rectangle(p, 0, 0, 10, 10);
  EXPECT_EQ(At(4, 4).r, 255);
  gi.SetRVBrush(p, saved);  // owned by the context from here on
  gi.Rectangle(p, 20, 0, 30, 10);
  EXPECT_EQ(At(24, 4).g, 255);
  EXPECT_EQ(At(24, 4).r, 0);
  gi.SetPenColorToBrush(p);  // no pen: no brush
  EXPECT_EQ(gi.CloneBrush(p), nullptr);
  Clear();
  gi.SetPen(p, clBlack, 1, psSolid);
  gi.Polygon(p, {TPoint(0, 0), TPoint(20, 0), TPoint(0, 20)});
  EXPECT_TRUE(White(5, 5)) << "no brush: outline only";
  EXPECT_TRUE(Dark(10, 0));
}

TEST_F(GDIPlusGrInTest, TextCanvasAndClipOperationsAreNotImplemented) {
  const std::u16string s = u"abc";
  std::vector<std::pair<const char*, std::function<void()>>> ops = {
      {"TextOut", [&] { gi.TextOut(c, 0, 0, s.data(), 3, false); }},
      {"TextSizeBasic", [&] { gi.TextSizeBasic(c, s.data(), 3, false); }},
      {"GetTextMetrics", [&] { TEXTMETRICW tm; gi.GetTextMetrics(c, tm); }},
      {"IntersectClipRect", [&] { gi.IntersectClipRect(c, 0, 0, 1, 1); }},
      {"SaveCanvasState", [&] { gi.SaveCanvasState(c); }},
      {"DrawBitmap", [&] { gi.DrawBitmap(c, 0, 0, nullptr); }},
      {"PreferMaxFit", [&] { gi.PreferMaxFit(c, false, false, 1, 1); }},
      {"CreateScreenCanvas", [&] { gi.CreateScreenCanvas(); }},
      {"FillRectAlpha", [&] { gi.FillRectAlpha(c, TRect(0, 0, 1, 1), clRed, 10); }},
  };
  for (auto& [name, op] : ops) {
    try {
      op();
      ADD_FAILURE() << name << " did not raise";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), u"The method is not implemented") << name;
    }
  }
  // What the base class gives every interface still works on the canvas.
  gi.FillRect(c, TRect(0, 0, 5, 5));
  EXPECT_EQ(gi.GetFontHandle(c), reinterpret_cast<NativeUInt>(c->Font()->GetHandle()));
}

}  // namespace
