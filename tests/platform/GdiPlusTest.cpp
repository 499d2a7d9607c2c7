// Antialiased drawing on device contexts: pixel centres on integer coordinates, the context's
// mapping, different caps at the two ends of a line, contexts that do not draw.
#include <gtest/gtest.h>

#include "GdiPlus.h"
#include "Graphics.h"

namespace {

int Red(TCanvas* c, int x, int y) { return c->GetPixel(x, y) & 0xFF; }

}  // namespace

TEST(GdiPlus, PixelCentresMappingAndCaps) {
  TBitmap bmp(40, 30);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect(0, 0, 40, 30));
  HDC dc = c->GetHandle();
  TGPGraphics g(dc);
  g.SetSmoothingMode(SmoothingModeHighQuality);
  TGPPen pen(MakeARGB(255, 0x000000), 1);
  // A one-pixel line on integer coordinates covers exactly its pixel row.
  g.DrawLine(pen, 2, 3, 20, 3);
  EXPECT_EQ(Red(c, 10, 3), 0);
  EXPECT_EQ(Red(c, 10, 2), 255);
  EXPECT_EQ(Red(c, 10, 4), 255);
  // The context's window origin moves what is drawn.
  SetWindowOrgEx(dc, -5, 0, nullptr);
  g.DrawLine(pen, 2, 8, 20, 8);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  EXPECT_EQ(Red(c, 6, 8), 255);
  EXPECT_EQ(Red(c, 24, 8), 0);
  // A round start and a flat end.
  TGPPen thick(MakeARGB(255, 0x000000), 6);
  thick.SetStartCap(LineCapRound);
  thick.SetEndCap(LineCapFlat);
  g.DrawLine(thick, 10, 20, 30, 20);
  EXPECT_LT(Red(c, 8, 20), 60);
  EXPECT_EQ(Red(c, 33, 20), 255);
  EXPECT_LT(Red(c, 29, 20), 60);
  EXPECT_EQ(MakeARGB(128, 0x0000FF), 0x80FF0000u);

  // A measuring context has nothing to draw on.
  HDC measure = CreateCompatibleDC(nullptr);
  TGPGraphics none(measure);
  none.FillRectangle(TGPSolidBrush(MakeARGB(255, 0)), 0, 0, 10, 10);
  DeleteDC(measure);
}
