// Scenes drawn through the device-context graphic interface as the engine draws them: a
// paragraph's border and background, pattern lines at two zooms, a translucent fill over ink, a
// rotated picture, a picture stretched for printing, clipping and its restoration; on a raster
// bitmap and on a PDF page.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include "DCInternal.h"
#include "Graphics.h"
#include "RVFuncs.h"
#include "RVWinGrIn.h"

namespace {

void EnsureApp() {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
  }
}

TColor Px(TCanvas* c, Integer x, Integer y) { return ColorToRGB(c->GetPixel(x, y)); }

std::unique_ptr<TBitmap> WhiteBitmap(Integer w, Integer h) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  b->Canvas()->Brush()->SetColor(clWhite);
  b->Canvas()->FillRect(TRect(0, 0, w, h));
  return b;
}

// The ink runs of one row between two columns, as (start, length) pairs.
std::vector<std::pair<Integer, Integer>> Runs(TCanvas* c, Integer y, Integer x1, Integer x2) {
  std::vector<std::pair<Integer, Integer>> r;
  for (Integer x = x1; x < x2; ++x) {
    bool ink = Px(c, x, y) != clWhite;
    if (ink && (r.empty() || r.back().first + r.back().second != x)) r.push_back({x, 0});
    if (ink) ++r.back().second;
  }
  return r;
}

// Draws the scene used on both back-ends: a paragraph background with its border, and a clip
// that is taken away and put back.
void ParagraphScene(TRVWinGraphicInterface& gi, TCanvas* c) {
  gi.FillColorRect(c, TRect(20, 20, 220, 80), clYellow);
  Pointer dc = gi.InitDrawing(c);
  gi.SetPen(dc, clBlue, 1, psSolid);
  gi.SetBrush(dc, clNone, 255);
  gi.Rectangle(dc, 20, 20, 220, 80);
  NativeUInt rgn = 0;
  gi.IntersectClipRectEx(c, 40, 100, 100, 140, rgn);
  gi.FillColorRect(c, TRect(0, 90, 300, 150), clRed);  // only 40..100 x 100..140 is inked
  gi.RestoreClipRgn(c, rgn);
  gi.FillColorRect(c, TRect(120, 100, 160, 140), clGreen);  // no clip any more
  gi.DoneDrawing(dc);
}

}  // namespace

TEST(GraphicInterfaceScene, BorderBackgroundAndClipRestoredOnRaster) {
  EnsureApp();
  TRVWinGraphicInterface gi;
  auto bmp = WhiteBitmap(300, 160);
  TCanvas* c = bmp->Canvas();
  ParagraphScene(gi, c);
  // The border is exclusive at the right and bottom; the background stays inside it.
  EXPECT_EQ(Px(c, 20, 50), TColor(clBlue));
  EXPECT_EQ(Px(c, 219, 50), TColor(clBlue));
  EXPECT_EQ(Px(c, 220, 50), TColor(clWhite));
  EXPECT_EQ(Px(c, 100, 79), TColor(clBlue));
  EXPECT_EQ(Px(c, 100, 80), TColor(clWhite));
  EXPECT_EQ(Px(c, 100, 50), TColor(clYellow));
  // Clipped fill, then the fill after the clip was restored.
  EXPECT_EQ(Px(c, 40, 100), TColor(clRed));
  EXPECT_EQ(Px(c, 99, 139), TColor(clRed));
  EXPECT_EQ(Px(c, 100, 120), TColor(clWhite));
  EXPECT_EQ(Px(c, 39, 120), TColor(clWhite));
  EXPECT_EQ(Px(c, 10, 95), TColor(clWhite));
  EXPECT_EQ(Px(c, 120, 100), TColor(clGreen));
  EXPECT_EQ(Px(c, 159, 139), TColor(clGreen));
}

// Dashes measured in 96-dpi units grow with the canvas resolution: at 300 % (288 dpi) every
// dash and gap is three times as long as at 100 %, and the first dash starts at the left end.
TEST(GraphicInterfaceScene, PatternLinesScaleWithZoom) {
  EnsureApp();
  TRVWinGraphicInterface gi;
  struct Case {
    Integer pattern, ppi;
    std::vector<std::pair<Integer, Integer>> runs;  // first runs of the row
  } cases[] = {
      {2, 96, {{10, 6}, {22, 6}, {34, 6}}},    // dashes of u/2 every u, u = 12
      {2, 288, {{10, 18}, {46, 18}, {82, 18}}},  // u = 36
      {3, 96, {{10, 8}, {22, 8}}},             // long dashes 2u/3
      {4, 96, {{10, 7}, {19, 2}, {22, 7}}},    // 4u/7 = 7, 5u/7 = 9, u/7 = 2, 2u/7 = 3
      {4, 288, {{10, 21}, {36, 5}, {46, 21}}},  // u = 36: 21, 26, 5, 10
  };
  for (const auto& k : cases) {
    auto bmp = WhiteBitmap(400, 20);
    TCanvas* c = bmp->Canvas();
    c->SetPixelsPerInch(k.ppi);
    RVDrawPatternHLine(c, clBlack, k.pattern, 2, 10, 390, 10, 12, &gi);
    auto runs = Runs(c, 10, 0, 400);
    ASSERT_GE(runs.size(), k.runs.size()) << k.pattern << " " << k.ppi;
    for (size_t i = 0; i < k.runs.size(); ++i)
      EXPECT_EQ(runs[i], k.runs[i]) << "pattern " << k.pattern << " at " << k.ppi << " dpi, run " << i;
    EXPECT_LE(runs.back().first + runs.back().second, 390);  // never past the right end
    // The thickness: rows 9 and 10 (top = y - T div 2) are inked, 8 and 11 are not.
    EXPECT_NE(Px(c, 10, 9), TColor(clWhite));
    EXPECT_EQ(Px(c, 10, 8), TColor(clWhite));
    EXPECT_EQ(Px(c, 10, 11), TColor(clWhite));
  }
}

// A translucent fill over text ink and over paper: each pixel is the mix of its own colour and the
// fill's, so the ink stays visible and no tile seam shows.
TEST(GraphicInterfaceScene, TranslucentFillOverInkKeepsTheInk) {
  EnsureApp();
  TRVWinGraphicInterface gi;
  auto bmp = WhiteBitmap(1200, 40);
  TCanvas* c = bmp->Canvas();
  gi.FillColorRect(c, TRect(995, 10, 1010, 30), clBlack);  // "ink" across the tile seam at 1000
  gi.FillRectAlpha(c, TRect(0, 0, 1200, 40), clBlue, 128);
  auto near = [](TColor a, TColor b) {
    for (int s = 0; s < 24; s += 8)
      if (std::abs(Integer((a >> s) & 0xFF) - Integer((b >> s) & 0xFF)) > 2) return false;
    return true;
  };
  const TColor overPaper = RGB(127, 127, 255), overInk = RGB(0, 0, 128);
  for (Integer x : {0, 500, 999, 1000, 1199}) EXPECT_TRUE(near(Px(c, x, 5), overPaper)) << x;
  for (Integer x : {995, 999, 1000, 1009}) EXPECT_TRUE(near(Px(c, x, 20), overInk)) << std::hex << Px(c, x, 20);
}

// A picture of a turned page, turned back through the device-context interface: the frame goes,
// and the inside's top left lands at the bottom left (a quarter page turn), the top right (three
// quarters) or the bottom right (half).
TEST(GraphicInterfaceScene, RotatedPictureKeepsEveryPixel) {
  EnsureApp();
  TRVWinGraphicInterface gi;
  struct Case {
    TRVDocRotation rot;
    Integer w, h;  // of the result
    Integer mx, my;  // where the inside's top-left marker lands
  } cases[] = {{rvrot90, 4, 6, 0, 5}, {rvrot270, 4, 6, 3, 0}, {rvrot180, 6, 4, 5, 3}};
  for (const auto& k : cases) {
    // 8 x 6 with a one-pixel grey frame: the inside is 6 x 4, marker red at its (0, 0), green
    // at its (5, 0).
    TBitmap* b = WhiteBitmap(8, 6).release();
    b->Canvas()->Brush()->SetColor(clGray);
    b->Canvas()->FrameRect(TRect(0, 0, 8, 6));
    b->Canvas()->SetPixel(1, 1, clRed);
    b->Canvas()->SetPixel(6, 1, clLime);
    RVRotateBitmap(b, k.rot, &gi);
    ASSERT_EQ(b->GetWidth(), k.w);
    ASSERT_EQ(b->GetHeight(), k.h);
    Integer reds = 0, greys = 0;
    for (Integer y = 0; y < k.h; ++y)
      for (Integer x = 0; x < k.w; ++x) {
        TColor p = Px(b->Canvas(), x, y);
        reds += p == TColor(clRed);
        greys += p == TColor(clGray);
      }
    EXPECT_EQ(reds, 1) << k.rot;
    EXPECT_EQ(greys, 0) << k.rot;
    EXPECT_EQ(Px(b->Canvas(), k.mx, k.my), TColor(clRed)) << k.rot;
    delete b;
  }
}

// Printing a 96-dpi picture at 600 dpi: each source pixel becomes a block of 6 or 7 device
// pixels, with no blur between the blocks.
TEST(GraphicInterfaceScene, PictureStretchedForPrintingKeepsItsBlocks) {
  EnsureApp();
  TRVWinGraphicInterface gi;
  auto src = WhiteBitmap(4, 2);
  src->Canvas()->SetPixel(0, 0, clBlack);
  src->Canvas()->SetPixel(3, 1, clRed);
  auto page = WhiteBitmap(60, 30);
  TCanvas* c = page->Canvas();
  TRect box(5, 5, 5 + MulDiv(4, 600, 96), 5 + MulDiv(2, 600, 96));  // 25 x 13 (rounded half up)
  gi.PrintBitmap(c, box, src.get());
  EXPECT_EQ(Px(c, 5, 5), TColor(clBlack));
  EXPECT_EQ(Px(c, 10, 10), TColor(clBlack));
  EXPECT_EQ(Px(c, 12, 5), TColor(clWhite));
  EXPECT_EQ(Px(c, box.Right - 1, box.Bottom - 1), TColor(clRed));
  EXPECT_EQ(Px(c, box.Right, box.Bottom - 1), TColor(clWhite));
  EXPECT_EQ(Px(c, 4, 5), TColor(clWhite));
  // No mixed colour anywhere: every pixel of the box is one of the source colours.
  for (Integer y = box.Top; y < box.Bottom; ++y)
    for (Integer x = box.Left; x < box.Right; ++x) {
      TColor p = Px(c, x, y);
      EXPECT_TRUE(p == TColor(clBlack) || p == TColor(clWhite) || p == TColor(clRed)) << x << "," << y;
    }
}

namespace {

class GraphicInterfacePdfScene : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    ASSERT_TRUE(dir.isValid());
  }
  QTemporaryDir dir;
};

// The same scenes on a PDF page: the page renders, the border, background, clipped fill,
// translucent fill and a printed 32-bit picture show where they do on the raster.
TEST_F(GraphicInterfacePdfScene, ScenesRenderOnAPage) {
  QString file = dir.filePath("scene.pdf");
  {
    QPdfWriter writer(file);
    writer.setResolution(96);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    HDC dc = CreatePdfDC(&writer);
    ASSERT_NE(dc, nullptr);
    TCanvas c;
    c.SetHandle(dc);
    TRVWinGraphicInterface gi;
    ParagraphScene(gi, &c);
    gi.FillColorRect(&c, TRect(20, 200, 120, 260), clBlack);
    gi.FillRectAlpha(&c, TRect(0, 190, 300, 270), clBlue, 128);
    // A 32-bit picture whose alpha bytes are zero still prints opaque.
    TBitmap pic;
    pic.SetPixelFormat(pf32bit);
    pic.SetSize(4, 4);
    pic.Canvas()->Brush()->SetColor(clRed);
    pic.Canvas()->FillRect(TRect(0, 0, 4, 4));
    for (Integer y = 0; y < 4; ++y) {
      auto* row = static_cast<Byte*>(pic.ScanLine(y));
      for (Integer x = 0; x < 4; ++x) row[x * 4 + 3] = 0;
    }
    gi.PrintBitmap(&c, TRect(200, 300, 280, 380), &pic);
    RVDrawPatternHLine(&c, clBlack, 2, 4, 20, 280, 420, 12, &gi);
    // Line art copied 1:1: a checkerboard of single red and white pixels.
    TBitmap art;
    art.SetPixelFormat(pf24bit);
    art.SetSize(16, 16);
    for (Integer y = 0; y < 16; ++y)
      for (Integer x = 0; x < 16; ++x) art.Canvas()->SetPixel(x, y, (x + y) % 2 ? clWhite : clRed);
    gi.DrawBitmap(&c, 40, 300, &art);
    c.SetHandle(nullptr);
    DeleteDC(dc);
  }
  if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) GTEST_SKIP() << "pdftoppm (poppler-utils) is missing";
  QProcess p;
  p.start("pdftoppm", {"-r", "96", "-png", "-singlefile", file, dir.filePath("out")});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  QImage img(dir.filePath("out.png"));
  ASSERT_FALSE(img.isNull());
  if (qEnvironmentVariableIsSet("RV_SCENE_PNG")) img.save(qEnvironmentVariable("RV_SCENE_PNG"));
  auto rgb = [&](int x, int y) { return img.pixel(x, y) & 0xFFFFFF; };
  auto close = [&](int x, int y, QRgb want) {
    QRgb v = rgb(x, y);
    return std::abs(qRed(v) - qRed(want)) < 40 && std::abs(qGreen(v) - qGreen(want)) < 40 &&
           std::abs(qBlue(v) - qBlue(want)) < 40;
  };
  EXPECT_TRUE(close(100, 50, qRgb(255, 255, 0))) << std::hex << rgb(100, 50);  // background
  EXPECT_TRUE(close(20, 50, qRgb(0, 0, 255))) << std::hex << rgb(20, 50);      // border
  EXPECT_TRUE(close(70, 120, qRgb(255, 0, 0))) << std::hex << rgb(70, 120);    // inside the clip
  EXPECT_TRUE(close(20, 120, qRgb(255, 255, 255))) << std::hex << rgb(20, 120);  // outside it
  EXPECT_TRUE(close(140, 120, qRgb(0, 128, 0))) << std::hex << rgb(140, 120);  // after restoring
  EXPECT_TRUE(close(200, 230, qRgb(127, 127, 255))) << std::hex << rgb(200, 230);  // over paper
  EXPECT_TRUE(close(70, 230, qRgb(0, 0, 128))) << std::hex << rgb(70, 230);        // over ink
  EXPECT_TRUE(close(240, 340, qRgb(255, 0, 0))) << std::hex << rgb(240, 340);      // printed picture
  EXPECT_TRUE(close(22, 420, qRgb(0, 0, 0))) << std::hex << rgb(22, 420);          // first dash
  EXPECT_TRUE(close(29, 420, qRgb(255, 255, 255))) << std::hex << rgb(29, 420);    // first gap
  // The picture keeps its exact pixels on the page (no lossy encoding smears the checkerboard);
  // rendered four times larger, where the renderer does not smooth pictures, each pixel's centre.
  QProcess zoom;
  zoom.start("pdftoppm", {"-r", "384", "-x", "160", "-y", "1200", "-W", "64", "-H", "64", "-png", "-singlefile", file,
                          dir.filePath("art")});
  ASSERT_TRUE(zoom.waitForFinished(60000));
  ASSERT_EQ(zoom.exitCode(), 0);
  QImage art(dir.filePath("art.png"));
  ASSERT_EQ(art.size(), QSize(64, 64));
  Integer wrong = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      wrong += (art.pixel(4 * x + 2, 4 * y + 2) & 0xFFFFFF) != ((x + y) % 2 ? 0xFFFFFFu : 0xFF0000u);
  EXPECT_EQ(wrong, 0);
}

// A pattern line reaching far beyond the drawing surface on both sides shows the same dots and
// dashes, in the same phase, as the part of it that lies on the surface; it is drawn as quickly.
TEST(GraphicInterfaceScene, PatternLinesFarBeyondTheSurfaceKeepTheirPhase) {
  EnsureApp();
  TRVWinGraphicInterface gi;
  const Integer farLeft = -2000000000, farRight = 2000000000;
  for (Integer pattern = 1; pattern <= 6; ++pattern)
    for (Integer t : {1, 3})
      for (Integer base : {0, 12}) {
        // The same phase near the surface: a whole number of periods of every pattern used here
        // (2, 3, 5, 6, 7, 9, 12, 15, 21 all divide 2520) further to the right.
        const Integer period = 2520;
        Integer nearLeft = farLeft + Integer((Int64(-40) - farLeft) / period * period);
        auto far = WhiteBitmap(200, 20), near = WhiteBitmap(200, 20);
        RVDrawPatternHLine(far->Canvas(), clBlack, pattern, t, farLeft, farRight, 10, base, &gi);
        RVDrawPatternHLine(near->Canvas(), clBlack, pattern, t, nearLeft, 400, 10, base, &gi);
        Integer diff = 0, ink = 0;
        for (Integer y = 0; y < 20; ++y)
          for (Integer x = 0; x < 200; ++x) {
            diff += Px(far->Canvas(), x, y) != Px(near->Canvas(), x, y);
            ink += Px(far->Canvas(), x, y) != TColor(clWhite);
          }
        EXPECT_EQ(diff, 0) << pattern << " " << t << " " << base;
        EXPECT_GT(ink, 0) << pattern << " " << t << " " << base;
      }
  // Clipped to a narrow box, the part inside the box is the same as without the clip.
  TRVWinGraphicInterface g2;
  auto whole = WhiteBitmap(200, 20), clipped = WhiteBitmap(200, 20);
  RVDrawPatternHLine(whole->Canvas(), clBlack, 4, 2, 3, 200, 10, 12, &g2);
  NativeUInt rgn = 0;
  g2.IntersectClipRectEx(clipped->Canvas(), 101, 0, 130, 20, rgn);
  RVDrawPatternHLine(clipped->Canvas(), clBlack, 4, 2, 3, 200, 10, 12, &g2);
  g2.RestoreClipRgn(clipped->Canvas(), rgn);
  for (Integer x = 0; x < 200; ++x) {
    TColor want = x >= 101 && x < 130 ? Px(whole->Canvas(), x, 10) : TColor(clWhite);
    EXPECT_EQ(Px(clipped->Canvas(), x, 10), want) << x;
  }
}

}  // namespace
