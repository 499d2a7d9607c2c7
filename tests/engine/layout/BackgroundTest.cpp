// Backgrounds: every placement on screen and on paper checked by its pixels, the colour around
// and through pictures, the tile limit, thumbnails in the root's cache, and the state queries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Graphics.h"
#include "LayoutTestDocs.h"
#include "RVBack.h"
#include "RVGrCache.h"
#include "RVGrHandler.h"
#include "RVThumbCache.h"
#include "WinPictures.h"

namespace {

// A picture of w x h in Color with its top-left pixel in Mark (where a tile begins).
TBitmap* ColorPicture(Integer w, Integer h, TColor color = clRed, TColor mark = clLime) {
  auto* bmp = new TBitmap(w, h);
  bmp->Canvas()->Brush()->SetStyle(bsSolid);
  bmp->Canvas()->Brush()->SetColor(color);
  bmp->Canvas()->FillRect(TRect(0, 0, w, h));
  bmp->Canvas()->SetPixel(0, 0, mark);
  return bmp;
}

// A white picture, transparent where white, with a black square of 4 in its middle.
TBitmap* TransparentPicture() {
  TBitmap* bmp = ColorPicture(10, 10, clWhite, clWhite);
  bmp->Canvas()->Brush()->SetColor(clBlack);
  bmp->Canvas()->FillRect(TRect(3, 3, 7, 7));
  bmp->SetTransparentColor(clWhite);
  bmp->SetTransparent(true);
  return bmp;
}

// A picture that cannot draw itself.
class TFailingPicture : public TGraphic {
 public:
  bool GetEmpty() const override { return false; }
  Integer GetWidth() const override { return 10; }
  Integer GetHeight() const override { return 10; }
  void SetWidth(Integer) override {}
  void SetHeight(Integer) override {}
  void LoadFromStream(TStream*) override {}
  void SaveToStream(TStream*) override {}
  void Draw(TCanvas*, const TRect&) override { throw Exception(u"cannot draw"); }
};

// A document that owns a background, as a viewer's root does.
class TBackgroundDoc : public TTestFormattedData {
 public:
  using TTestFormattedData::TTestFormattedData;
  TRVBackground* GetBackground() override { return &Background; }
  TRVBackground Background{false, nullptr};
};

// A printable document that lets the page be drawn with transparency (a preview).
class TPreviewDoc : public TTestFormattedData, public IRVBackgroundPrintingData {
 public:
  using TTestFormattedData::TTestFormattedData;
  bool AllowTransparentDrawing() override { return true; }
  void DrawBackToBitmap(Integer, Integer, TBitmap*, const TRVScreenAndDevice&, Integer, bool, bool, bool,
                        Integer) override {}
};

TColor RGBOf(TColor c) { return c & 0xFFFFFF; }

bool Near(TColor a, TColor b, int tolerance = 3) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

class BackgroundTest : public testing::Test {
 protected:
  BackgroundTest() : gi(style.GraphicInterface()) { Clear(target, 100, 100); }

  static void Clear(TBitmap& bmp, Integer w, Integer h) {
    bmp.SetSize(w, h);
    bmp.Canvas()->Brush()->SetStyle(bsSolid);
    bmp.Canvas()->Brush()->SetColor(clWhite);
    bmp.Canvas()->FillRect(TRect(0, 0, w, h));
  }
  TColor At(Integer x, Integer y) { return RGBOf(target.Canvas()->GetPixel(x, y)); }

  // Draws bg over the whole 100 x 100 target in blue.
  void DrawAll(TRVBackground& bg, Integer hOffs = 0, Integer vOffs = 0, bool printSimulation = false,
               Integer ppi = 96) {
    bg.Draw(target.Canvas(), TRect(0, 0, 100, 100), hOffs, vOffs, 0, 0, 100, 100, clBlue, 100000, false,
            printSimulation, gi, nullptr, nullptr, false, &style, ppi);
  }

  TRVStyle style;
  TRVGraphicInterface* gi;
  TBitmap target;
};

// ---- the state

TEST_F(BackgroundTest, StateQueries) {
  TRVBackground bg(false, nullptr);
  EXPECT_TRUE(bg.Empty());
  EXPECT_FALSE(bg.Visible());
  EXPECT_FALSE(bg.ScrollRequiresFullRedraw());
  bg.Style = bsTiled;
  EXPECT_FALSE(bg.Empty()) << "a placement without a picture";
  EXPECT_TRUE(bg.EmptyImage());
  EXPECT_FALSE(bg.Visible());
  EXPECT_FALSE(bg.ScrollRequiresFullRedraw()) << "no picture";
  bg.AssignImage(ColorPicture(10, 10), nullptr, false, nullptr);
  EXPECT_TRUE(bg.Visible());
  EXPECT_EQ(bg.GetStyleOrdinal(), 2);
  EXPECT_EQ(bg.GetImage(), bg.Bitmap());
  struct TCase {
    TBackgroundStyle Style;
    bool FullRedraw, Semitransparent;
    TRVItemBackgroundStyle ItemStyle;
  };
  const TCase cases[] = {
      {bsNoBitmap, false, false, rvbsColor},     {bsStretched, true, false, rvbsStretched},
      {bsTiled, true, false, rvbsTiled},         {bsTiledAndScrolled, false, false, rvbsTiled},
      {bsCentered, true, true, rvbsCentered},    {bsTopLeft, true, true, rvbsCentered},
      {bsBottomRight, true, true, rvbsCentered},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Style);
    bg.Style = c.Style;
    EXPECT_EQ(bg.ScrollRequiresFullRedraw(), c.FullRedraw);
    EXPECT_EQ(bg.IsSemitransparent(), c.Semitransparent);
    EXPECT_EQ(bg.ItemBackStyle(), c.ItemStyle);
  }
  // Writing an item style gives its plain placement.
  for (auto [item, expected] : {std::pair{rvbsColor, bsNoBitmap}, std::pair{rvbsStretched, bsStretched},
                                std::pair{rvbsTiled, bsTiled}, std::pair{rvbsCentered, bsCentered}}) {
    bg.Style = bsBottomLeft;
    bg.SetItemBackStyle(item);
    EXPECT_EQ(bg.Style, expected);
  }
  // A transparent picture lets the colour through wherever it is.
  bg.Style = bsStretched;
  bg.AssignImage(TransparentPicture(), nullptr, false, nullptr);
  EXPECT_TRUE(bg.IsSemitransparent());
  bg.FreeImage();
  EXPECT_TRUE(bg.EmptyImage());
  EXPECT_FALSE(bg.IsSemitransparent());

  TRVBackground withBitmap(true, nullptr);
  ASSERT_NE(withBitmap.Bitmap(), nullptr);
  EXPECT_TRUE(withBitmap.EmptyImage()) << "an empty bitmap";
  EXPECT_EQ(withBitmap.Style, bsNoBitmap);
}

TEST_F(BackgroundTest, AssigningPictures) {
  TRVDataRootProperties props(nullptr);
  TBackgroundDoc doc(&style);
  doc.RootProps = &props;
  TRVBackground& bg = doc.Background;
  std::unique_ptr<TBitmap> source(ColorPicture(10, 10));
  bg.Style = bsStretched;
  bg.AssignImage(source.get(), &doc, true, &doc);
  TGraphic* held = bg.Bitmap();
  ASSERT_NE(held, nullptr);
  EXPECT_NE(held, source.get()) << "a copy";
  EXPECT_EQ(bg.GraphicHolder->GetCache(), props.GetGraphicCache());
  // A thumbnail for the stretched area, kept in the root's cache under the owner.
  bg.Draw(target.Canvas(), TRect(0, 0, 100, 100), 0, 0, 0, 0, 100, 100, clBlue, 100000, false, false, gi, &doc, &doc,
          true, &style, 96);
  ASSERT_TRUE(bg.HasThumbnail());
  EXPECT_EQ(bg.Thumbnail()->GetWidth(), 100);
  EXPECT_GE(props.GetThumbnailCache()->IndexOf(&doc), 0);
  // The thumbnail is resampled: the marked corner shows green, the rest red.
  EXPECT_GT(GetGValue(At(1, 1)), 0x40);
  EXPECT_EQ(At(50, 50), clRed);
  // The picture held already: nothing changes.
  bg.AssignImage(held, &doc, false, &doc);
  EXPECT_EQ(bg.Bitmap(), held);
  EXPECT_TRUE(bg.HasThumbnail());
  bg.AssignImage(held, &doc, true, &doc);
  EXPECT_EQ(bg.Bitmap(), held);
  // Another picture, taken over: the thumbnail leaves the cache.
  bg.AssignImage(ColorPicture(20, 20, clBlue), &doc, false, &doc);
  EXPECT_FALSE(bg.HasThumbnail());
  EXPECT_LT(props.GetThumbnailCache()->IndexOf(&doc), 0);
  EXPECT_EQ(bg.Bitmap()->GetWidth(), 20);
  // No picture.
  bg.AssignImage(nullptr, &doc, false, &doc);
  EXPECT_TRUE(bg.EmptyImage());
  bg.AssignImage(nullptr, &doc, true, &doc);
  EXPECT_TRUE(bg.EmptyImage());
}

TEST_F(BackgroundTest, PaletteCopies) {
  TRVBackground bg(false, nullptr);
  bg.Style = bsTiled;
  bg.AssignImage(ColorPicture(10, 10), nullptr, false, nullptr);
  struct {
    LOGPALETTE Head;
    PALETTEENTRY More[1];
  } palette{{0x300, 2, {{0, 0, 0, 0}}}, {{255, 255, 255, 0}}};
  auto* logPalette = reinterpret_cast<tagLOGPALETTE*>(&palette);
  bg.UpdatePaletted(rvpaCreateCopies, nullptr, logPalette);
  ASSERT_NE(bg.Thumbnail(), nullptr);
  EXPECT_FALSE(bg.HasThumbnail()) << "a palette copy, not a thumbnail";
  EXPECT_NE(bg.Thumbnail(), bg.Bitmap());
  // Thumbnails leave a palette copy alone; without a palette there is none.
  bg.UpdateThumbnail(nullptr, nullptr, 100, 100, &style, 96);
  EXPECT_NE(bg.Thumbnail(), nullptr);
  bg.UpdatePaletted(rvpaCreateCopies, nullptr, nullptr);
  EXPECT_EQ(bg.Thumbnail(), nullptr);
  bg.UpdatePaletted(rvpaDoNothing, nullptr, logPalette);
  EXPECT_EQ(bg.Thumbnail(), nullptr);
}

TEST_F(BackgroundTest, ThumbnailsComeAndGoWithTheirUse) {
  TRVDataRootProperties props(nullptr);
  TBackgroundDoc doc(&style), other(&style);
  doc.RootProps = other.RootProps = &props;
  for (TBackgroundDoc* d : {&doc, &other}) {
    d->Background.Style = bsStretched;
    d->Background.AssignImage(ColorPicture(10, 10), d, false, d);
  }
  auto drawWith = [&](TBackgroundDoc& d) {
    d.Background.Draw(target.Canvas(), TRect(0, 0, 100, 100), 0, 0, 0, 0, 100, 100, clBlue, 100000, false, false, gi,
                      &d, &d, true, &style, 96);
  };
  drawWith(doc);
  ASSERT_TRUE(doc.Background.HasThumbnail());
  // A full cache makes room by freeing the oldest owner's thumbnail.
  props.GetThumbnailCache()->MaxCount = 1;
  drawWith(other);
  EXPECT_TRUE(other.Background.HasThumbnail());
  EXPECT_FALSE(doc.Background.HasThumbnail());
  // Shown at its own size, a picture needs no thumbnail.
  other.Background.Style = bsTopLeft;
  drawWith(other);
  EXPECT_FALSE(other.Background.HasThumbnail());
  EXPECT_EQ(props.GetThumbnailCache()->Count(), 0);
  // A cache that keeps none allows none.
  props.GetThumbnailCache()->MaxCount = 0;
  drawWith(doc);
  EXPECT_FALSE(doc.Background.HasThumbnail());
}

// ---- on screen

TEST_F(BackgroundTest, EveryPlacementPutsThePictureWhereItBelongs) {
  struct TProbe {
    Integer X, Y;
    TColor Color;
  };
  struct TCase {
    TBackgroundStyle Style;
    Integer HOffs, VOffs;
    std::vector<TProbe> Probes;
  };
  const TColor B = clBlue, R = clRed, L = clLime;
  const std::vector<TCase> cases = {
      {bsNoBitmap, 0, 0, {{0, 0, B}, {50, 50, B}, {99, 99, B}}},
      {bsStretched, 0, 0, {{5, 5, L}, {50, 50, R}, {99, 0, R}, {0, 99, R}, {99, 99, R}}},
      {bsTiled, 0, 0, {{0, 0, L}, {10, 10, L}, {90, 90, L}, {53, 57, R}, {99, 99, R}, {99, 0, R}}},
      {bsTiledAndScrolled, 3, 4, {{7, 6, L}, {97, 96, L}, {0, 0, R}, {8, 6, R}, {99, 99, R}}},
      {bsCentered, 0, 0, {{45, 45, L}, {50, 50, R}, {54, 54, R}, {44, 50, B}, {55, 50, B}, {0, 0, B}, {99, 99, B}}},
      {bsTopLeft, 0, 0, {{0, 0, L}, {9, 9, R}, {10, 9, B}, {99, 99, B}}},
      {bsTopRight, 0, 0, {{90, 0, L}, {99, 9, R}, {89, 0, B}, {0, 0, B}, {99, 99, B}}},
      {bsBottomLeft, 0, 0, {{0, 90, L}, {9, 99, R}, {0, 89, B}, {99, 99, B}}},
      {bsBottomRight, 0, 0, {{90, 90, L}, {99, 99, R}, {89, 99, B}, {0, 0, B}, {99, 0, B}}},
  };
  // The same places through the bitmap path, the general path (a PNG) and the printing path.
  enum TPath { kBitmap, kGeneral, kPrintSimulation };
  for (TPath path : {kBitmap, kGeneral, kPrintSimulation})
    for (const TCase& c : cases) {
      SCOPED_TRACE("path " + std::to_string(path) + " style " + std::to_string(c.Style));
      TRVBackground bg(false, nullptr);
      bg.Style = c.Style;
      std::unique_ptr<TBitmap> bmp(ColorPicture(10, 10));
      TGraphic* picture = path == kGeneral ? RVGraphicHandler()->BitmapToPng(bmp.get()) : bmp.release();
      ASSERT_NE(picture, nullptr);
      bg.AssignImage(picture, nullptr, false, nullptr);
      Clear(target, 100, 100);
      DrawAll(bg, c.HOffs, c.VOffs, path == kPrintSimulation);
      for (const TProbe& p : c.Probes) EXPECT_EQ(At(p.X, p.Y), p.Color) << "at " << p.X << ", " << p.Y;
    }
}

TEST_F(BackgroundTest, TheAreaAndTheRepaintedRectangle) {
  TRVBackground bg(false, nullptr);
  bg.Style = bsCentered;
  bg.AssignImage(ColorPicture(10, 10), nullptr, false, nullptr);
  // With clipping: the rectangle lies at its own place on the canvas; nothing outside changes,
  // and the canvas is given back as it was.
  Clear(target, 200, 200);
  bg.Draw(target.Canvas(), TRect(50, 40, 150, 140), 0, 0, 60, 50, 80, 80, clBlue, 100000, true, false, gi, nullptr,
          nullptr, false, &style, 96);
  EXPECT_EQ(At(95, 85), clLime) << "the area's centre";
  EXPECT_EQ(At(50, 40), clBlue);
  EXPECT_EQ(At(149, 139), clBlue);
  EXPECT_EQ(At(49, 100), clWhite);
  EXPECT_EQ(At(100, 140), clWhite);
  target.Canvas()->Brush()->SetColor(clBlack);
  target.Canvas()->FillRect(TRect(0, 0, 1, 1));
  EXPECT_EQ(At(0, 0), clBlack) << "origin and clip restored";
  // Without: the canvas begins at the rectangle's corner.
  Clear(target, 100, 100);
  bg.Draw(target.Canvas(), TRect(50, 40, 150, 140), 0, 0, 60, 50, 80, 80, clBlue, 100000, false, false, gi, nullptr,
          nullptr, false, &style, 96);
  EXPECT_EQ(At(45, 45), clLime);
  EXPECT_EQ(At(0, 0), clBlue);
  // Tiles of an area that begins right of and below the rectangle cover the rectangle too.
  bg.Style = bsTiled;
  Clear(target, 100, 100);
  bg.Draw(target.Canvas(), TRect(0, 0, 100, 100), 0, 0, 35, 35, 65, 65, clBlue, 100000, false, false, gi, nullptr,
          nullptr, false, &style, 96);
  EXPECT_EQ(At(5, 5), clLime);
  EXPECT_EQ(At(0, 0), clRed);
  EXPECT_EQ(At(35, 35), clLime);
}

TEST_F(BackgroundTest, TheColourShowsAroundAndThroughPictures) {
  TRVBackground bg(false, nullptr);
  bg.Style = bsCentered;
  bg.AssignImage(TransparentPicture(), nullptr, false, nullptr);
  DrawAll(bg);
  EXPECT_EQ(At(0, 0), clBlue) << "around";
  EXPECT_EQ(At(46, 46), clBlue) << "through";
  EXPECT_EQ(At(50, 50), clBlack);
  // Half opaque: blended with what was there.
  Clear(target, 100, 100);
  bg.Draw(target.Canvas(), TRect(0, 0, 100, 100), 0, 0, 0, 0, 100, 100, clBlue, 50000, false, false, gi, nullptr,
          nullptr, false, &style, 96);
  EXPECT_TRUE(Near(At(0, 0), 0xFF8080)) << std::hex << At(0, 0);
  // No colour at all: the picture alone.
  Clear(target, 100, 100);
  bg.Draw(target.Canvas(), TRect(0, 0, 100, 100), 0, 0, 0, 0, 100, 100, clNone, 100000, false, false, gi, nullptr,
          nullptr, false, &style, 96);
  EXPECT_EQ(At(0, 0), clWhite);
  EXPECT_EQ(At(50, 50), clBlack);
}

TEST_F(BackgroundTest, TooManyTilesOrTilesOfNoSizeGiveTheColour) {
  struct TCase {
    Integer Size, PixelsPerInch;
    TColor Expected;
  };
  const TCase cases[] = {
      {1, 96, clBlue},  // 101 x 101 = 10,201 tiles
      {2, 96, clRed},   // 51 x 51 = 2,601 tiles
      {1, 40, clBlue},  // no pixel at this resolution
  };
  for (const TCase& c : cases)
    for (TBackgroundStyle s : {bsTiled, bsTiledAndScrolled}) {
      SCOPED_TRACE(std::to_string(c.Size) + " px at " + std::to_string(c.PixelsPerInch) + ", style " +
                   std::to_string(s));
      TRVBackground bg(false, nullptr);
      bg.Style = s;
      bg.AssignImage(ColorPicture(c.Size, c.Size, clRed, clRed), nullptr, false, nullptr);
      Clear(target, 100, 100);
      DrawAll(bg, 0, 0, false, c.PixelsPerInch);
      EXPECT_EQ(At(50, 51), c.Expected);
    }
}

TEST_F(BackgroundTest, APictureThatCannotDrawLeavesTheRest) {
  TRVBackground bg(false, nullptr);
  bg.AssignImage(new TFailingPicture(), nullptr, false, nullptr);
  for (TBackgroundStyle s : {bsCentered, bsTiled, bsStretched}) {
    bg.Style = s;
    Clear(target, 100, 100);
    EXPECT_NO_THROW(DrawAll(bg));
    EXPECT_EQ(At(50, 50), clBlue);
  }
}

// ---- on paper

class BackgroundPrintTest : public BackgroundTest {
 protected:
  BackgroundPrintTest() {
    sad.ppixScreen = sad.ppiyScreen = 96;
    sad.ppixDevice = sad.ppiyDevice = sad.ppiDocument = 300;
    Clear(target, 400, 400);
  }
  void Print(TRVBackground& bg, const TRect& r, TColor color, TRVOpacity opacity, bool printing = true,
             TCustomRVData* printingData = nullptr) {
    bg.Print(target.Canvas(), r, r, sad, color, opacity, printing, nullptr, printingData, 0, gi, 1, rvcmColor);
  }
  // The pixels inside and outside r that are not as expected.
  int Misses(const TRect& r, TColor inside, TColor outside) {
    int misses = 0;
    for (Integer y = 0; y < 400; ++y)
      for (Integer x = 0; x < 400; ++x) {
        const bool in = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
        misses += At(x, y) != (in ? inside : outside) ? 1 : 0;
      }
    return misses;
  }
  TRVScreenAndDevice sad;
};

TEST_F(BackgroundPrintTest, TilesCoverTheRectangleAndNothingOutsideIt) {
  TRVBackground bg(false, nullptr);
  bg.Style = bsTiled;
  bg.AssignImage(ColorPicture(10, 10, clRed, clRed), nullptr, false, nullptr);
  const TRect r(50, 60, 350, 330);
  Print(bg, r, clNone, 100000);
  EXPECT_EQ(Misses(r, clRed, clWhite), 0);
  // Tiles at device size: 10 screen pixels are 31 at 300 per inch.
  bg.AssignImage(ColorPicture(10, 10), nullptr, false, nullptr);
  Clear(target, 400, 400);
  Print(bg, r, clNone, 100000);
  EXPECT_EQ(At(50, 60), clLime);
  EXPECT_EQ(At(50 + 31, 60 + 31), clLime);
  EXPECT_EQ(At(50 + 36, 60 + 36), clRed);
  EXPECT_EQ(At(349, 329), clRed);
}

TEST_F(BackgroundPrintTest, TooManyTilesOnPaperGiveTheColourAndNoColourGivesNothing) {
  TRVBackground bg(false, nullptr);
  bg.Style = bsTiled;
  bg.AssignImage(ColorPicture(1, 1, clRed, clRed), nullptr, false, nullptr);
  const TRect r(50, 60, 350, 330);  // tiles of 3 device pixels: 101 x 91
  Print(bg, r, clBlue, 100000);
  EXPECT_EQ(Misses(r, clBlue, clWhite), 0);
  // A colour that lets everything through prints nothing over the paper.
  bg.FreeImage();
  Clear(target, 400, 400);
  Print(bg, r, clBlue, 0);
  EXPECT_EQ(Misses(r, clWhite, clWhite), 0);
}

TEST_F(BackgroundPrintTest, PlacementsAndColoursOnPaper) {
  TRVBackground bg(false, nullptr);
  bg.Style = bsCentered;
  bg.AssignImage(ColorPicture(10, 10), nullptr, false, nullptr);
  const TRect r(100, 100, 300, 300);
  Print(bg, r, clBlue, 100000);
  // A picture of 31 device pixels in the middle of the rectangle, the colour around it.
  EXPECT_EQ(At(100 + 84, 100 + 84), clLime);
  EXPECT_EQ(At(200, 200), clRed);
  EXPECT_EQ(At(100, 100), clBlue);
  EXPECT_EQ(At(299, 299), clBlue);
  EXPECT_EQ(At(99, 200), clWhite);
  // Stretched over the rectangle, cut to it.
  bg.Style = bsStretched;
  Clear(target, 400, 400);
  Print(bg, r, clNone, 100000);
  EXPECT_EQ(At(105, 105), clLime);
  EXPECT_EQ(At(299, 299), clRed);
  EXPECT_EQ(At(300, 300), clWhite);
  // A colour half through, on a printer: blended over the paper.
  bg.FreeImage();
  Clear(target, 400, 400);
  Print(bg, r, clBlue, 50000);
  EXPECT_TRUE(Near(At(200, 200), 0xFF8080)) << std::hex << At(200, 200);
  EXPECT_EQ(At(99, 200), clWhite);
  // A transparent picture without a colour: the paper through it.
  bg.Style = bsBottomRight;
  bg.AssignImage(TransparentPicture(), nullptr, false, nullptr);
  Clear(target, 400, 400);
  Print(bg, r, clNone, 100000);
  EXPECT_EQ(At(300 - 16, 300 - 16), clBlack);
  EXPECT_EQ(At(300 - 30, 300 - 30), clWhite);
}

TEST_F(BackgroundPrintTest, APreviewDrawsWithTransparency) {
  TPreviewDoc preview(&style);
  TRVBackground bg(false, nullptr);
  bg.Style = bsTopLeft;
  bg.AssignImage(TransparentPicture(), nullptr, false, nullptr);
  const TRect r(100, 100, 300, 300);
  Print(bg, r, clBlue, 50000, false, &preview);
  EXPECT_TRUE(Near(At(250, 250), 0xFF8080)) << std::hex << At(250, 250);
  EXPECT_TRUE(Near(At(100, 100), 0xFF8080)) << "through the picture";
  EXPECT_EQ(At(100 + 15, 100 + 15), clBlack);
  EXPECT_EQ(At(99, 99), clWhite);
}

}  // namespace
