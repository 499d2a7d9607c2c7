// Pixel tests of the device-context layer on the raster back-end: GDI's raster rules, state,
// save levels, mapping, transforms and clipping.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "DCInternal.h"
#include "WinGdi.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// A memory context over a white 40 x 40 device bitmap.
class Canvas40 : public ::testing::Test {
 protected:
  void SetUp() override {
    dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HDC screen = GetDC(nullptr);
    bmp = CreateCompatibleBitmap(screen, 40, 40);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(bmp, nullptr);
    oldBmp = SelectObject(dc, bmp);
    Clear(kWhite);
  }
  void TearDown() override {
    SelectObject(dc, oldBmp);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  // Runs f in device space whatever mapping, transform and clip a test has set.
  template <typename F>
  auto InDeviceSpace(F f) {
    int saved = SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    // The world transform outlives the advanced mode: it is dropped while the mode allows it.
    SetGraphicsMode(dc, GM_ADVANCED);
    ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
    SetGraphicsMode(dc, GM_COMPATIBLE);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SelectClipRgn(dc, nullptr);
    auto result = f();
    RestoreDC(dc, saved);
    return result;
  }
  void Clear(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    RECT r{0, 0, 40, 40};
    InDeviceSpace([&] { return FillRect(dc, &r, b); });
    DeleteObject(b);
  }
  COLORREF Px(int x, int y) {
    return InDeviceSpace([&] { return GetPixel(dc, x, y); });
  }
  // The row y from x0 to x1 (exclusive) as a string: '#' for ink (not white), '.' for white.
  std::string Row(int y, int x0, int x1) {
    std::string s;
    for (int x = x0; x < x1; ++x) s += Px(x, y) == kWhite ? '.' : '#';
    return s;
  }
  std::string Col(int x, int y0, int y1) {
    std::string s;
    for (int y = y0; y < y1; ++y) s += Px(x, y) == kWhite ? '.' : '#';
    return s;
  }
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HGDIOBJ oldBmp = nullptr;
};

// A memory context over a small device bitmap filled with a stock brush, as a blit source.
struct SourceBitmap {
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
  SourceBitmap(HDC like, int w, int h, int stockBrush) {
    dc = CreateCompatibleDC(like);
    bmp = CreateCompatibleBitmap(like, w, h);
    old = SelectObject(dc, bmp);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(stockBrush)));
  }
  ~SourceBitmap() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
};

TEST_F(Canvas40, RectangleIsExclusiveAtRightAndBottom) {
  SelectObject(dc, GetStockObject(BLACK_PEN));
  HBRUSH red = CreateSolidBrush(kRed);
  SelectObject(dc, red);
  ASSERT_TRUE(Rectangle(dc, 0, 0, 10, 10));
  EXPECT_EQ(Row(0, 0, 12), "##########..");
  EXPECT_EQ(Col(0, 0, 12), "##########..");
  EXPECT_EQ(Px(9, 5), kBlack);
  EXPECT_EQ(Px(5, 9), kBlack);
  EXPECT_EQ(Px(5, 5), kRed);
  EXPECT_EQ(Px(10, 5), kWhite);
  EXPECT_EQ(Px(5, 10), kWhite);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
}

TEST_F(Canvas40, NullPenShrinksTheFillByOnePixel) {
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Rectangle(dc, 2, 2, 12, 12);
  EXPECT_EQ(Row(5, 0, 14), "..#########...");
  EXPECT_EQ(Col(5, 0, 14), "..#########...");
  Clear(kWhite);
  Ellipse(dc, 2, 2, 12, 12);
  EXPECT_EQ(Px(11, 7), kWhite);
  EXPECT_EQ(Px(7, 11), kWhite);
  EXPECT_EQ(Px(7, 7), kBlack);
}

TEST_F(Canvas40, LineToLeavesItsEndPixel) {
  MoveToEx(dc, 0, 5, nullptr);
  LineTo(dc, 10, 5);
  EXPECT_EQ(Row(5, 0, 12), "##########..");
  POINT p;
  GetCurrentPositionEx(dc, &p);
  EXPECT_EQ(p, (POINT{10, 5}));
  Clear(kWhite);
  MoveToEx(dc, 3, 0, nullptr);
  LineTo(dc, 3, 8);
  EXPECT_EQ(Col(3, 0, 10), "########..");
}

struct DashCase {
  int style;
  const char* row;  // the first 36 pixels of a line from x = 0
};

class DashPatterns : public Canvas40, public ::testing::WithParamInterface<DashCase> {};

TEST_P(DashPatterns, CosmeticPatternsOfGdi) {
  HPEN pen = CreatePen(GetParam().style, 0, kBlack);
  SelectObject(dc, pen);
  SetBkMode(dc, TRANSPARENT);
  MoveToEx(dc, 0, 3, nullptr);
  LineTo(dc, 40, 3);
  EXPECT_EQ(Row(3, 0, 36), GetParam().row);
  // In the opaque mode the gaps take the background colour.
  Clear(kWhite);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, kRed);
  MoveToEx(dc, 0, 3, nullptr);
  LineTo(dc, 40, 3);
  EXPECT_EQ(Row(3, 0, 36), std::string(36, '#'));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

INSTANTIATE_TEST_SUITE_P(Gdi, DashPatterns,
                         ::testing::Values(DashCase{PS_DOT, "###...###...###...###...###...###..."},
                                           DashCase{PS_DASH, "##################......############"},
                                           DashCase{PS_DASHDOT, "#########......###......#########..."},
                                           DashCase{PS_DASHDOTDOT, "#########...###...###...#########..."}));

TEST_F(Canvas40, HatchBrushFollowsItsOrigin) {
  HBRUSH hatch = CreateHatchBrush(HS_VERTICAL, kBlack);
  SetBkMode(dc, TRANSPARENT);
  RECT r{0, 0, 40, 40};
  FillRect(dc, &r, hatch);
  std::string at0 = Row(10, 0, 24);
  EXPECT_EQ(std::count(at0.begin(), at0.end(), '#'), 3);
  Clear(kWhite);
  SetBrushOrgEx(dc, 3, 0, nullptr);
  FillRect(dc, &r, hatch);
  std::string at3 = Row(10, 0, 24);
  EXPECT_EQ(at3, std::string(at0).insert(0, 3, '.').substr(0, 24)) << at0 << " / " << at3;
  // Opaque background fills the gaps with the background colour.
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, kRed);
  FillRect(dc, &r, hatch);
  EXPECT_EQ(Row(10, 0, 24), std::string(24, '#'));
  DeleteObject(hatch);
}

TEST_F(Canvas40, HatchCellsSitWhereGdiPutsThem) {
  struct Case {
    int hatch;
    const char* rows[8];  // the 8 x 8 cell at brush origin (0, 0)
  } cases[] = {
      {HS_HORIZONTAL, {"........", "........", "........", "########", "........", "........", "........", "........"}},
      {HS_VERTICAL, {"....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#..."}},
      {HS_FDIAGONAL, {"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.", ".......#"}},
      {HS_BDIAGONAL, {".......#", "......#.", ".....#..", "....#...", "...#....", "..#.....", ".#......", "#......."}},
      {HS_CROSS, {"....#...", "....#...", "....#...", "########", "....#...", "....#...", "....#...", "....#..."}},
      {HS_DIAGCROSS, {"#......#", ".#....#.", "..#..#..", "...##...", "...##...", "..#..#..", ".#....#.", "#......#"}},
  };
  SetBkMode(dc, TRANSPARENT);
  RECT r{0, 0, 16, 16};
  for (const auto& k : cases) {
    Clear(kWhite);
    HBRUSH hatch = CreateHatchBrush(k.hatch, kBlack);
    FillRect(dc, &r, hatch);
    for (int y = 0; y < 8; ++y) {
      EXPECT_EQ(Row(y, 0, 8), k.rows[y]) << "hatch " << k.hatch << " row " << y;
      EXPECT_EQ(Row(y + 8, 8, 16), k.rows[y]) << "hatch " << k.hatch << " repeats";
    }
    DeleteObject(hatch);
  }
}

TEST_F(Canvas40, DrawFocusRectTwiceRestoresTheImage) {
  HBRUSH red = CreateSolidBrush(kRed);
  RECT half{0, 0, 20, 40};
  FillRect(dc, &half, red);
  DeleteObject(red);
  std::vector<COLORREF> before;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) before.push_back(Px(x, y));
  RECT fr{5, 5, 30, 25};
  DrawFocusRect(dc, &fr);
  int changed = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) changed += Px(x, y) != before[y * 40 + x];
  EXPECT_GT(changed, 20);
  DrawFocusRect(dc, &fr);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(Px(x, y), before[y * 40 + x]) << x << "," << y;
}

TEST_F(Canvas40, XorAndNotPensInvertTwiceToNothing) {
  for (int rop : {R2_XORPEN, R2_NOT}) {
    Clear(kWhite);
    SetROP2(dc, rop);
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(0, 255, 255));
    SelectObject(dc, pen);
    MoveToEx(dc, 0, 4, nullptr);
    LineTo(dc, 10, 4);
    EXPECT_EQ(Px(2, 4), rop == R2_NOT ? kBlack : kRed);
    MoveToEx(dc, 0, 4, nullptr);
    LineTo(dc, 10, 4);
    EXPECT_EQ(Px(2, 4), kWhite);
    SetROP2(dc, R2_COPYPEN);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
}

TEST_F(Canvas40, RestoreDcToLevelTwoAfterThreeSaves) {
  SetGraphicsMode(dc, GM_ADVANCED);
  EXPECT_EQ(SaveDC(dc), 1);
  IntersectClipRect(dc, 0, 0, 30, 30);
  XFORM shift{1, 0, 0, 1, 2, 0};
  SetWorldTransform(dc, &shift);
  EXPECT_EQ(SaveDC(dc), 2);
  IntersectClipRect(dc, 0, 0, 10, 10);
  XFORM other{1, 0, 0, 1, 7, 7};
  SetWorldTransform(dc, &other);
  EXPECT_EQ(SaveDC(dc), 3);
  ASSERT_TRUE(RestoreDC(dc, 2));
  XFORM xf;
  GetWorldTransform(dc, &xf);
  EXPECT_EQ(xf.eDx, 2);
  EXPECT_EQ(xf.eDy, 0);
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetClipRgn(dc, rgn), 1);
  RECT box;
  GetRgnBox(rgn, &box);
  EXPECT_EQ(box, (RECT{0, 0, 30, 30}));
  DeleteObject(rgn);
  // Level 2 is now the current state; a further SaveDC gives level 2 again.
  EXPECT_EQ(SaveDC(dc), 2);
  EXPECT_FALSE(RestoreDC(dc, 5));
  EXPECT_TRUE(RestoreDC(dc, -2));
  EXPECT_FALSE(RestoreDC(dc, -1));
  EXPECT_EQ(GetGraphicsMode(dc), GM_ADVANCED);
}

TEST_F(Canvas40, SavedObjectsSurviveDeletionUntilRestored) {
  HPEN pen = CreatePen(PS_SOLID, 0, kRed);
  SelectObject(dc, pen);
  int level = SaveDC(dc);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  EXPECT_TRUE(DeleteObject(pen));  // still held by the saved level
  RestoreDC(dc, level);
  MoveToEx(dc, 0, 1, nullptr);
  LineTo(dc, 5, 1);
  EXPECT_EQ(Px(1, 1), kRed);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetObjectType(pen), 0u);  // freed once nothing refers to it
}

TEST_F(Canvas40, AnisotropicMapping) {
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 9600, 9600, nullptr);
  SetViewportExtEx(dc, 96, 96, nullptr);
  POINT p{9600, 0};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p, (POINT{96, 0}));
  DPtoLP(dc, &p, 1);
  EXPECT_EQ(p, (POINT{9600, 0}));
  // Extents are ignored in MM_TEXT and come back when the mode allows them.
  SetMapMode(dc, MM_TEXT);
  p = {9600, 0};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p.x, 9600);
}

TEST_F(Canvas40, IsotropicModeEqualisesTheScales) {
  SetMapMode(dc, MM_ISOTROPIC);
  SetWindowExtEx(dc, 100, 100, nullptr);
  SetViewportExtEx(dc, 200, 50, nullptr);
  SIZE ve;
  GetViewportExtEx(dc, &ve);
  EXPECT_EQ(ve.cx, 50);
  EXPECT_EQ(ve.cy, 50);
  SetViewportExtEx(dc, 40, -80, nullptr);
  GetViewportExtEx(dc, &ve);
  EXPECT_EQ(ve.cx, 40);
  EXPECT_EQ(ve.cy, -40);
}

TEST_F(Canvas40, ModifyWorldTransformMultipliesOnTheLeft) {
  EXPECT_FALSE(ModifyWorldTransform(dc, nullptr, MWT_IDENTITY));  // compatible mode
  SetGraphicsMode(dc, GM_ADVANCED);
  XFORM scale{2, 0, 0, 2, 0, 0};
  SetWorldTransform(dc, &scale);
  XFORM shift{1, 0, 0, 1, 5, 0};
  ModifyWorldTransform(dc, &shift, MWT_LEFTMULTIPLY);
  // The shift acts in the caller's logical space: x' = (x + 5) * 2.
  POINT p{1, 0};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p.x, 12);
  ModifyWorldTransform(dc, &shift, MWT_RIGHTMULTIPLY);
  p = {1, 0};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p.x, 17);
  // Leaving the advanced mode keeps the transform, and it still maps.
  SetGraphicsMode(dc, GM_COMPATIBLE);
  XFORM xf;
  GetWorldTransform(dc, &xf);
  EXPECT_EQ(xf.eM11, 2);
  EXPECT_EQ(xf.eDx, 15);
  p = {1, 0};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p.x, 17);
  EXPECT_FALSE(SetWorldTransform(dc, &scale));  // only the advanced mode changes it
}

TEST_F(Canvas40, UnionClipOfTwoRectanglesClipsBoth) {
  HRGN a = CreateRectRgn(0, 0, 5, 5);
  HRGN b = CreateRectRgn(20, 20, 25, 25);
  HRGN both = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(both, a, b, RGN_OR), COMPLEXREGION);
  SelectClipRgn(dc, both);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT all{0, 0, 40, 40};
  FillRect(dc, &all, black);
  EXPECT_EQ(Px(2, 2), kBlack);
  EXPECT_EQ(Px(22, 22), kBlack);
  EXPECT_EQ(Px(10, 10), kWhite);
  EXPECT_EQ(Px(5, 2), kWhite);
  EXPECT_EQ(Px(25, 22), kWhite);
  for (HRGN r : {a, b, both}) DeleteObject(r);
}

TEST_F(Canvas40, ClipStaysInDeviceSpaceWhenTheTransformChanges) {
  IntersectClipRect(dc, 0, 0, 10, 10);
  SetViewportOrgEx(dc, 5, 5, nullptr);
  RECT all{-10, -10, 40, 40};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(Px(9, 9), kBlack);
  EXPECT_EQ(Px(10, 9), kWhite);
  RECT box;
  GetClipBox(dc, &box);  // logical
  EXPECT_EQ(box, (RECT{-5, -5, 5, 5}));
}

TEST_F(Canvas40, AnEmptyClipHidesEverything) {
  EXPECT_EQ(IntersectClipRect(dc, 5, 5, 5, 5), NULLREGION);
  RECT all{0, 0, 40, 40};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  Rectangle(dc, 0, 0, 40, 40);
  EXPECT_EQ(Px(5, 5), kWhite);
  EXPECT_EQ(Px(0, 0), kWhite);
  EXPECT_FALSE(PtVisible(dc, 5, 5));
  RECT r{0, 0, 40, 40};
  EXPECT_FALSE(RectVisible(dc, &r));
}

TEST_F(Canvas40, ExcludeClipRectCutsAHole) {
  ExcludeClipRect(dc, 5, 5, 10, 10);
  RECT all{0, 0, 40, 40};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(Px(4, 4), kBlack);
  EXPECT_EQ(Px(5, 5), kWhite);
  EXPECT_EQ(Px(9, 9), kWhite);
  EXPECT_EQ(Px(10, 9), kBlack);
}

TEST_F(Canvas40, PolygonFillModes) {
  // A five-pointed star: the centre is outside with the alternate rule, inside with winding.
  POINT star[5] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SetPolyFillMode(dc, ALTERNATE);
  Polygon(dc, star, 5);
  EXPECT_EQ(Px(20, 21), kWhite);
  EXPECT_EQ(Px(20, 8), kBlack);
  Clear(kWhite);
  SetPolyFillMode(dc, WINDING);
  Polygon(dc, star, 5);
  EXPECT_EQ(Px(20, 21), kBlack);
}

TEST_F(Canvas40, PieRunsCounterClockwiseFromTheFirstRadialPoint) {
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // From the right (3 o'clock) counter-clockwise to the top: the upper-right quarter.
  Pie(dc, 0, 0, 40, 40, 40, 20, 20, 0);
  EXPECT_EQ(Px(30, 10), kBlack);
  EXPECT_EQ(Px(10, 10), kWhite);
  EXPECT_EQ(Px(30, 30), kWhite);
  EXPECT_EQ(Px(10, 30), kWhite);
}

TEST_F(Canvas40, PieOfAFlatEllipseEndsOnTheRayThroughTheRadialPoint) {
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // Box 40 x 20 with its centre at (20, 10); from 3 o'clock to the ray at 45 degrees up-right.
  // Taking 45 degrees on the stretched circle would stop the pie near 27 degrees on screen.
  Pie(dc, 0, 0, 40, 20, 40, 10, 1020, -990);
  EXPECT_EQ(Px(25, 6), kBlack);   // about 32 degrees: inside the pie
  EXPECT_EQ(Px(30, 8), kBlack);   // about 10 degrees
  EXPECT_EQ(Px(22, 5), kWhite);   // about 61 degrees: beyond the end ray
  EXPECT_EQ(Px(25, 14), kWhite);  // below the start ray
}

TEST_F(Canvas40, PathsStrokeAndFill) {
  BeginPath(dc);
  MoveToEx(dc, 5, 5, nullptr);
  LineTo(dc, 30, 5);
  LineTo(dc, 30, 30);
  CloseFigure(dc);
  EndPath(dc);
  EXPECT_EQ(Px(20, 5), kWhite);  // nothing drawn while recording
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(FillPath(dc));
  EXPECT_EQ(Px(25, 10), kBlack);
  EXPECT_EQ(Px(10, 25), kWhite);
  EXPECT_FALSE(StrokePath(dc));  // the path is used up
}

TEST_F(Canvas40, RegionsCombineAndOffset) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode, kind;
    bool in55, in00, in1212;
  } cases[] = {{RGN_AND, SIMPLEREGION, true, false, false},
               {RGN_OR, COMPLEXREGION, true, true, true},
               {RGN_DIFF, COMPLEXREGION, false, true, false},
               {RGN_XOR, COMPLEXREGION, false, true, true},
               {RGN_COPY, SIMPLEREGION, true, true, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(CombineRgn(r, a, b, c.mode), c.kind) << c.mode;
    EXPECT_EQ(bool(PtInRegion(r, 5, 5)), c.in55) << c.mode;
    EXPECT_EQ(bool(PtInRegion(r, 0, 0)), c.in00) << c.mode;
    EXPECT_EQ(bool(PtInRegion(r, 12, 12)), c.in1212) << c.mode;
  }
  OffsetRgn(a, 100, 0);
  EXPECT_TRUE(PtInRegion(a, 100, 0));
  EXPECT_FALSE(PtInRegion(a, 110, 0));
  HRGN e = CreateEllipticRgn(0, 0, 20, 10);
  EXPECT_TRUE(PtInRegion(e, 10, 5));
  EXPECT_FALSE(PtInRegion(e, 0, 0));
  EXPECT_EQ(CombineRgn(r, a, nullptr, RGN_AND), ERROR);
  for (HRGN x : {a, b, r, e}) DeleteObject(x);
  EXPECT_FALSE(DeleteObject(a));  // a dead handle
}

TEST_F(Canvas40, BitBltAndStretchBlt) {
  SourceBitmap source(dc, 4, 4, BLACK_BRUSH);
  HDC src = source.dc;
  SetPixel(src, 0, 0, kRed);
  ASSERT_TRUE(BitBlt(dc, 10, 10, 4, 4, src, 0, 0, SRCCOPY));
  EXPECT_EQ(Px(10, 10), kRed);
  EXPECT_EQ(Px(13, 13), kBlack);
  EXPECT_EQ(Px(14, 14), kWhite);
  SetStretchBltMode(dc, COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(dc, 20, 20, 8, 8, src, 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(Px(21, 21), kRed);
  EXPECT_EQ(Px(27, 27), kBlack);
  EXPECT_EQ(Px(28, 28), kWhite);
  // XOR with the same source twice restores the target.
  BitBlt(dc, 0, 0, 4, 4, src, 0, 0, SRCINVERT);
  EXPECT_EQ(Px(0, 0), RGB(0, 255, 255));
  BitBlt(dc, 0, 0, 4, 4, src, 0, 0, SRCINVERT);
  EXPECT_EQ(Px(0, 0), kWhite);
  // Partly off the target: the part that lands is the matching part of the source.
  SetPixel(src, 2, 2, RGB(0, 0, 255));
  BitBlt(dc, -2, -2, 4, 4, src, 0, 0, SRCCOPY);
  EXPECT_EQ(Px(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(Px(1, 1), kBlack);
  StretchBlt(dc, 36, 36, 8, 8, src, 0, 0, 4, 4, SRCCOPY);
  EXPECT_EQ(Px(37, 37), kRed);
  EXPECT_EQ(Px(39, 39), kBlack);
  // Mirrored by a negative width, which covers x + w + 1 to x.
  StretchBlt(dc, 24, 0, -4, 4, src, 0, 0, 4, 4, SRCCOPY);
  EXPECT_EQ(Px(24, 0), kRed);
  EXPECT_EQ(Px(21, 0), kBlack);
  EXPECT_EQ(Px(20, 0), kWhite);
  SetPixel(src, 2, 2, kBlack);
  // Transparent colour drawing leaves the key colour out.
  Clear(kWhite);
  TransparentBlt(dc, 0, 0, 4, 4, src, 0, 0, 4, 4, kBlack);
  EXPECT_EQ(Px(0, 0), kRed);
  EXPECT_EQ(Px(1, 1), kWhite);
}

TEST_F(Canvas40, BitBltThroughAClipOfSeveralRectanglesCopiesTheMatchingPixels) {
  // Every source pixel its own colour: a part copied from the wrong place shows.
  SourceBitmap source(dc, 30, 30, BLACK_BRUSH);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) SetPixel(source.dc, x, y, RGB(x * 8, y * 8, 100));
  // Three rectangles in two bands, one reaching past the blit and one past the target.
  HRGN clip = CreateRectRgn(2, 2, 6, 6);
  for (RECT r : {RECT{10, 4, 14, 12}, RECT{20, 20, 45, 45}}) {
    HRGN part = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    CombineRgn(clip, clip, part, RGN_OR);
    DeleteObject(part);
  }
  SelectClipRgn(dc, clip);
  DeleteObject(clip);
  ASSERT_TRUE(BitBlt(dc, 1, 3, 25, 25, source.dc, 2, 1, SRCCOPY));
  auto inside = [](int x, int y, int l, int t, int r, int b) { return x >= l && x < r && y >= t && y < b; };
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool shown = inside(x, y, 1, 3, 26, 28) && (inside(x, y, 2, 2, 6, 6) || inside(x, y, 10, 4, 14, 12) ||
                                                         inside(x, y, 20, 20, 40, 40));
      const COLORREF want = shown ? RGB((x - 1 + 2) * 8, (y - 3 + 1) * 8, 100) : kWhite;
      ASSERT_EQ(Px(x, y), want) << x << "," << y;
    }
}

TEST_F(Canvas40, AlphaBlendConstantAndPerPixel) {
  HDC src = CreateCompatibleDC(dc);
  // Pixel 0: opaque black; pixel 1: half-transparent premultiplied black (B, G, R, A).
  const uint8_t bits[8] = {0, 0, 0, 255, 0, 0, 0, 128};
  HBITMAP sb = CreateBitmap(2, 1, 1, 32, bits);
  HGDIOBJ old = SelectObject(src, sb);
  BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(AlphaBlend(dc, 0, 0, 2, 1, src, 0, 0, 2, 1, perPixel));
  EXPECT_EQ(Px(0, 0), kBlack);
  EXPECT_NEAR(GetRValue(Px(1, 0)), 127, 1);
  BLENDFUNCTION constant{AC_SRC_OVER, 0, 128, 0};
  Clear(kWhite);
  ASSERT_TRUE(AlphaBlend(dc, 0, 5, 2, 1, src, 0, 0, 2, 1, constant));
  EXPECT_NEAR(GetRValue(Px(0, 5)), 127, 1);
  EXPECT_NEAR(GetRValue(Px(1, 5)), 127, 1);  // without per-pixel alpha the alpha byte is ignored
  // A source rectangle outside the source fails.
  EXPECT_FALSE(AlphaBlend(dc, 0, 0, 2, 1, src, 1, 0, 2, 1, constant));
  SelectObject(src, old);
  DeleteObject(sb);
  DeleteDC(src);
}

TEST(Gdi, DeviceCapsAndSystemColours) {
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_TRUE(GetDeviceCaps(screen, RASTERCAPS) & RC_STRETCHBLT);
  EXPECT_EQ(GetDeviceCaps(screen, PHYSICALWIDTH), 0);
  // A screen of few colours: its contexts, and the memory contexts made for it, say so.
  HDC memory = CreateCompatibleDC(screen);
  SetScreenBitsPerPixel(8);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 8);
  EXPECT_EQ(GetDeviceCaps(memory, BITSPIXEL), 8);
  EXPECT_EQ(GetDeviceCaps(screen, NUMCOLORS), 256);
  SetScreenBitsPerPixel(32);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  HDC m = CreateMeasureDC(9600, 9600);
  EXPECT_EQ(GetDeviceCaps(m, LOGPIXELSY), 9600);
  EXPECT_TRUE(Rectangle(m, 0, 0, 10, 10));  // measuring contexts accept drawing and ignore it
  DeleteDC(m);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), kBlack);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
  EXPECT_EQ(GetSysColor(-1), 0u);
}

TEST(Gdi, InvalidHandlesAreRefused) {
  EXPECT_EQ(SelectObject(nullptr, GetStockObject(BLACK_PEN)), nullptr);
  int dummy = 0;
  HDC bogus = reinterpret_cast<HDC>(&dummy);
  EXPECT_EQ(SaveDC(bogus), 0);
  EXPECT_FALSE(Rectangle(bogus, 0, 0, 1, 1));
  EXPECT_EQ(GetObjectType(&dummy), 0u);
  EXPECT_EQ(CreateHatchBrush(42, 0), nullptr);
  EXPECT_EQ(CreateBitmap(-1, 5, 1, 32, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(100000, 100000, 1, 32, nullptr), nullptr);
}

}  // namespace

namespace {

// Outside data may carry any coordinates: drawing must neither crash nor hang.
TEST_F(Canvas40, ExtremeCoordinatesAreSurvived) {
  const int lo = INT32_MIN, hi = INT32_MAX;
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  EXPECT_TRUE(Rectangle(dc, lo, lo, hi, hi));
  EXPECT_TRUE(Ellipse(dc, lo, lo, hi, hi));
  EXPECT_TRUE(Pie(dc, lo, lo, hi, hi, 0, 0, hi, hi));
  MoveToEx(dc, lo, lo, nullptr);
  EXPECT_TRUE(LineTo(dc, hi, hi));
  POINT pts[3] = {{lo, 0}, {hi, lo}, {0, hi}};
  EXPECT_TRUE(Polygon(dc, pts, 3));
  HPEN wide = CreatePen(PS_SOLID, hi, RGB(0, 0, 255));
  SelectObject(dc, wide);
  EXPECT_TRUE(Rectangle(dc, 0, 0, 10, 10));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(wide);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1, 1, nullptr);
  SetViewportExtEx(dc, hi, hi, nullptr);
  EXPECT_TRUE(Rectangle(dc, 0, 0, 1000, 1000));
  IntersectClipRect(dc, lo, lo, hi, hi);
  RECT r{lo, lo, hi, hi};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  BitBlt(dc, lo, lo, hi, hi, dc, 0, 0, SRCCOPY);
  SetMapMode(dc, MM_TEXT);
  SelectClipRgn(dc, nullptr);
  // A blit far larger than the target copies only what lands on it.
  EXPECT_TRUE(StretchBlt(dc, -1000000, -1000000, 2000000, 2000000, dc, 0, 0, 40, 40, SRCCOPY));
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 128, 0};
  EXPECT_TRUE(AlphaBlend(dc, -1000000, -1000000, 2000000, 2000000, dc, 0, 0, 40, 40, bf));
  EXPECT_TRUE(TransparentBlt(dc, -1000000, -1000000, 2000000, 2000000, dc, 0, 0, 40, 40, 0));
  // A focus frame far larger than the image inverts the part of its edge that lies on it.
  Clear(kWhite);
  RECT huge{lo, 5, hi, hi};
  EXPECT_TRUE(DrawFocusRect(dc, &huge));
  EXPECT_EQ(Row(5, 0, 6), ".#.#.#");
  EXPECT_EQ(Row(6, 0, 40), std::string(40, '.'));
  EXPECT_TRUE(DrawFocusRect(dc, &huge));
  EXPECT_EQ(Row(5, 0, 40), std::string(40, '.'));
}

}  // namespace

namespace {

TEST_F(Canvas40, StretchModesWhenShrinking) {
  SourceBitmap source(dc, 4, 1, WHITE_BRUSH);
  HDC src = source.dc;
  SetPixel(src, 1, 0, kBlack);  // one black pixel among white ones
  struct {
    int mode;
    COLORREF result;
  } cases[] = {{BLACKONWHITE, kBlack}, {WHITEONBLACK, kWhite}};
  for (const auto& c : cases) {
    Clear(kRed);
    SetStretchBltMode(dc, c.mode);
    ASSERT_TRUE(StretchBlt(dc, 0, 0, 1, 1, src, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(Px(0, 0), c.result) << c.mode;
  }
  SetStretchBltMode(dc, HALFTONE);
  StretchBlt(dc, 0, 0, 1, 1, src, 0, 0, 4, 1, SRCCOPY);
  EXPECT_GT(GetRValue(Px(0, 0)), 100);  // averaged towards light grey
  EXPECT_LT(GetRValue(Px(0, 0)), 255);
}

TEST_F(Canvas40, ExtSelectClipRgnModes) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 0, 15, 10);
  struct {
    int mode;
    bool in2, in7, in12;
  } cases[] = {{RGN_AND, false, true, false},
               {RGN_OR, true, true, true},
               {RGN_DIFF, true, false, false},
               {RGN_XOR, true, false, true},
               {RGN_COPY, false, true, true}};
  for (const auto& c : cases) {
    SelectClipRgn(dc, a);
    EXPECT_NE(ExtSelectClipRgn(dc, b, c.mode), ERROR);
    EXPECT_EQ(bool(PtVisible(dc, 2, 5)), c.in2) << c.mode;
    EXPECT_EQ(bool(PtVisible(dc, 7, 5)), c.in7) << c.mode;
    EXPECT_EQ(bool(PtVisible(dc, 12, 5)), c.in12) << c.mode;
  }
  // Without a clip region the whole surface is the starting point.
  SelectClipRgn(dc, nullptr);
  ExtSelectClipRgn(dc, b, RGN_DIFF);
  EXPECT_TRUE(PtVisible(dc, 2, 5));
  EXPECT_FALSE(PtVisible(dc, 7, 5));
  EXPECT_EQ(ExtSelectClipRgn(dc, nullptr, RGN_AND), ERROR);
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  SelectClipRgn(dc, nullptr);
  EXPECT_EQ(GetClipRgn(dc, got), 0);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 40, 40}));
  IntersectClipRect(dc, 2, 2, 8, 8);
  OffsetClipRgn(dc, 10, 0);
  EXPECT_TRUE(PtVisible(dc, 12, 2));
  EXPECT_FALSE(PtVisible(dc, 2, 2));
  for (HRGN r : {a, b, got}) DeleteObject(r);
}

TEST_F(Canvas40, MetricModesPutTheYAxisUpwards) {
  SetMapMode(dc, MM_LOENGLISH);  // hundredths of an inch
  POINT p{100, -100};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p, (POINT{96, 96}));
  SIZE we;
  SetWindowExtEx(dc, 5, 5, &we);  // ignored in the fixed modes
  GetWindowExtEx(dc, &we);
  EXPECT_EQ(we.cx, 2000);  // the screen's 508 mm in hundredths of an inch, over its 1920 pixels
  SetMapMode(dc, MM_TWIPS);
  p = {1440, 0};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p.x, 96);
  // A rectangle given upwards still covers the same pixels.
  SetMapMode(dc, MM_LOENGLISH);
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Rectangle(dc, 0, 0, 10, -10);  // 0..9.6 pixels: 0..10 device
  EXPECT_EQ(Px(5, 5), kBlack);
  EXPECT_EQ(Px(10, 5), kWhite);
}

TEST_F(Canvas40, ClipUnderARotatedWorldIsThePolygonOfTheRectangle) {
  SetGraphicsMode(dc, GM_ADVANCED);
  XFORM quarter{0, 1, -1, 0, 40, 0};  // (x, y) -> (40 - y, x)
  SetWorldTransform(dc, &quarter);
  IntersectClipRect(dc, 0, 0, 10, 20);  // device x 20..40, y 0..10
  ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
  RECT all{0, 0, 40, 40};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(Px(25, 5), kBlack);
  EXPECT_EQ(Px(15, 5), kWhite);
  EXPECT_EQ(Px(25, 15), kWhite);
}

TEST_F(Canvas40, ArcDirectionAndSelectClipPath) {
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SetArcDirection(dc, AD_CLOCKWISE);
  Pie(dc, 0, 0, 40, 40, 40, 20, 20, 0);  // clockwise from 3 o'clock to 12: three quarters
  EXPECT_EQ(Px(30, 10), kWhite);
  EXPECT_EQ(Px(10, 10), kBlack);
  EXPECT_EQ(Px(30, 30), kBlack);
  Clear(kWhite);
  SetArcDirection(dc, AD_COUNTERCLOCKWISE);
  BeginPath(dc);
  Ellipse(dc, 0, 0, 20, 20);
  EndPath(dc);
  ASSERT_TRUE(SelectClipPath(dc, RGN_COPY));
  RECT all{0, 0, 40, 40};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(Px(10, 10), kBlack);
  EXPECT_EQ(Px(1, 1), kWhite);
  EXPECT_EQ(Px(30, 30), kWhite);
}

}  // namespace

namespace {

TEST_F(Canvas40, OutlinesStayInsideTheirBoxes) {
  // Ellipse: ink within columns and rows 0..9.
  Ellipse(dc, 0, 0, 10, 10);
  EXPECT_EQ(Row(5, 0, 11).front(), '#');
  EXPECT_EQ(Row(5, 0, 11).substr(9), "#.");
  EXPECT_EQ(Col(5, 0, 11).substr(9), "#.");
  // Polyline: corners drawn, the very last point left out.
  Clear(kWhite);
  POINT pts[3] = {{20, 2}, {25, 2}, {25, 7}};
  Polyline(dc, pts, 3);
  EXPECT_EQ(Row(2, 19, 27), ".######.");
  EXPECT_EQ(Col(25, 2, 8), "#####.");
}

TEST_F(Canvas40, WidePensCentredOrInsideTheFrame) {
  HPEN centred = CreatePen(PS_SOLID, 3, kBlack);
  SelectObject(dc, centred);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 10, 10, 20, 20);
  EXPECT_EQ(Row(15, 7, 23), "..###......###..");
  HPEN inside = CreatePen(PS_INSIDEFRAME, 3, kBlack);
  SelectObject(dc, inside);
  Clear(kWhite);
  Rectangle(dc, 10, 10, 20, 20);
  EXPECT_EQ(Row(15, 7, 23), "...###....###...");
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(centred);
  DeleteObject(inside);
}

// What can be drawn never reaches beyond the surface: a clip made from no clip at all (excluding a
// rectangle, or adding a region) covers everything, but the box of it, and what counts as visible,
// stop at the bitmap's edges.
TEST_F(Canvas40, ClipBoxAndVisibilityStopAtTheSurface) {
  EXPECT_EQ(ExcludeClipRect(dc, 5, 5, 10, 10), COMPLEXREGION);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  EXPECT_EQ(box, (RECT{0, 0, 40, 40}));
  EXPECT_TRUE(PtVisible(dc, 20, 20));
  EXPECT_FALSE(PtVisible(dc, 7, 7));
  EXPECT_FALSE(PtVisible(dc, 45, 5));
  RECT off{50, 50, 60, 60}, across{35, 35, 60, 60};
  EXPECT_FALSE(RectVisible(dc, &off));
  EXPECT_TRUE(RectVisible(dc, &across));
  // A clip region larger than the surface: its box is the surface, in logical units.
  HRGN big = CreateRectRgn(-100, -100, 200, 200);
  SelectClipRgn(dc, big);
  SetViewportOrgEx(dc, 10, 0, nullptr);
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{-10, 0, 30, 40}));
  // Without a clip the whole surface is the box, and nothing outside it is visible.
  SelectClipRgn(dc, nullptr);
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{-10, 0, 30, 40}));
  EXPECT_FALSE(RectVisible(dc, &off));
  DeleteObject(big);
}

// The isotropic mode: choosing it again keeps the caller's extents; on a device whose pixels are
// not square the scales are equal in inches; an extreme window never shrinks an extent to zero.
TEST(Gdi, IsotropicExtents) {
  HDC dc = CreateMeasureDC(96, 96);
  SetMapMode(dc, MM_ISOTROPIC);
  SetWindowExtEx(dc, 100, 100, nullptr);
  SetViewportExtEx(dc, 200, 200, nullptr);
  EXPECT_EQ(SetMapMode(dc, MM_ISOTROPIC), MM_ISOTROPIC);
  SIZE ve;
  GetViewportExtEx(dc, &ve);
  EXPECT_EQ(ve, (SIZE{200, 200}));
  SetWindowExtEx(dc, 100000, 1, nullptr);
  SetViewportExtEx(dc, 1, -1000, nullptr);
  GetViewportExtEx(dc, &ve);
  EXPECT_EQ(ve, (SIZE{1, -1}));
  POINT p{5, 5};
  EXPECT_TRUE(DPtoLP(dc, &p, 1));
  DeleteDC(dc);

  HDC wide = CreateMeasureDC(600, 300);
  SetMapMode(wide, MM_ISOTROPIC);
  SetWindowExtEx(wide, 100, 100, nullptr);
  SetViewportExtEx(wide, 600, 600, nullptr);
  GetViewportExtEx(wide, &ve);
  EXPECT_EQ(ve, (SIZE{600, 300}));
  POINT q{100, 100};
  LPtoDP(wide, &q, 1);
  EXPECT_EQ(q, (POINT{600, 300}));  // one inch each way
  DeleteDC(wide);
}

}  // namespace

namespace {

// A rectangle recorded into a path covers what Rectangle itself covers: stroked, its outline sits
// on the outermost pixels; stroked and filled, it inks exactly the plain rectangle.
TEST_F(Canvas40, RectangleInAPathMatchesThePlainRectangle) {
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Rectangle(dc, 10, 10, 20, 20);
  const std::string plainRow = Row(15, 8, 23), plainCol = Col(15, 8, 23);
  EXPECT_EQ(plainRow, "..##########...");
  struct {
    BOOL (*use)(HDC);
    const char* ink;
  } cases[] = {{StrokePath, "..#........#..."}, {StrokeAndFillPath, "..##########..."}, {FillPath, "..#########...."}};
  for (const auto& c : cases) {
    Clear(kWhite);
    BeginPath(dc);
    Rectangle(dc, 10, 10, 20, 20);
    EndPath(dc);
    ASSERT_TRUE(c.use(dc));
    EXPECT_EQ(Row(15, 8, 23), c.ink) << c.ink;
    EXPECT_EQ(Col(15, 8, 23), c.ink) << c.ink;
  }
}

}  // namespace

namespace {

// Region kinds follow the pixels, not the way the region was made: touching rectangles that
// form one rectangle are a simple region, and a region emptied by a combination is a null one.
TEST(Gdi, RegionKindsFollowThePixels) {
  struct {
    RECT a, b;
    int mode, kind;
  } cases[] = {{{0, 0, 5, 10}, {5, 0, 10, 10}, RGN_OR, SIMPLEREGION},     // side by side
               {{0, 0, 10, 5}, {0, 5, 10, 10}, RGN_OR, SIMPLEREGION},     // one above the other
               {{0, 0, 10, 10}, {0, 5, 10, 10}, RGN_DIFF, SIMPLEREGION},  // a band cut off
               {{0, 0, 10, 10}, {0, 0, 10, 10}, RGN_XOR, NULLREGION},
               {{0, 0, 10, 10}, {20, 20, 30, 30}, RGN_AND, NULLREGION},
               {{0, 0, 10, 10}, {3, 3, 6, 6}, RGN_DIFF, COMPLEXREGION},
               {{0, 0, 10, 10}, {5, 5, 15, 15}, RGN_OR, COMPLEXREGION}};
  for (const auto& c : cases) {
    HRGN a = CreateRectRgnIndirect(&c.a), b = CreateRectRgnIndirect(&c.b), d = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind) << c.mode << " " << c.a.right << " " << c.b.left;
    RECT box;
    EXPECT_EQ(GetRgnBox(d, &box), c.kind);
    if (c.kind == NULLREGION) { EXPECT_EQ(box, (RECT{0, 0, 0, 0})); }
    // The destination may be one of the sources.
    EXPECT_EQ(CombineRgn(a, a, b, c.mode), c.kind);
    EXPECT_TRUE(EqualRgn(a, d));
    for (HRGN r : {a, b, d}) DeleteObject(r);
  }
}

}  // namespace

namespace {

// A memory context reports the resolution of the device it was made compatible with, whatever
// bitmap it holds, so that measuring on it matches the device; without a device it is the screen's.
TEST(Gdi, MemoryContextsReportTheirDevicesResolution) {
  HDC printer = CreateMeasureDC(600, 300);
  HDC mem = CreateCompatibleDC(printer);
  EXPECT_EQ(GetDeviceCaps(mem, LOGPIXELSX), 600);
  EXPECT_EQ(GetDeviceCaps(mem, LOGPIXELSY), 300);
  HBITMAP bmp = CreateBitmap(10, 10, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(mem, bmp);
  EXPECT_EQ(GetDeviceCaps(mem, LOGPIXELSX), 600);
  SetMapMode(mem, MM_LOENGLISH);  // hundredths of an inch at the device's resolution
  POINT p{100, -100};
  LPtoDP(mem, &p, 1);
  EXPECT_EQ(p, (POINT{600, 300}));
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  DeleteDC(printer);
  HDC plain = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(plain, LOGPIXELSY), 96);
  DeleteDC(plain);
}

}  // namespace

namespace {

// A pattern brush from a 32-bit bitmap paints its colours whatever its alpha bytes hold (GDI
// ignores them), zero included.
TEST_F(Canvas40, PatternBrushesIgnoreAlphaBytes) {
  const uint8_t bits[4] = {0x00, 0x00, 0xFF, 0x00};  // red, alpha byte zero
  HBITMAP one = CreateBitmap(1, 1, 1, 32, bits);
  HBRUSH pattern = CreatePatternBrush(one);
  ASSERT_NE(pattern, nullptr);
  RECT r{0, 0, 4, 4};
  FillRect(dc, &r, pattern);
  EXPECT_EQ(Px(2, 2), kRed);
  DeleteObject(pattern);
  DeleteObject(one);
}

}  // namespace
namespace {

// Every filled shape covers its box [l, r) with a pen and one pixel less at the right and bottom
// without one, as rectangles do.
TEST_F(Canvas40, NullPenShrinksEveryFilledShape) {
  struct {
    const char* name;
    BOOL (*draw)(HDC);
  } shapes[] = {
      {"ellipse", [](HDC d) { return Ellipse(d, 10, 10, 20, 20); }},
      {"pie", [](HDC d) { return Pie(d, 10, 10, 20, 20, 20, 15, 20, 15); }},
      {"chord", [](HDC d) { return Chord(d, 10, 10, 20, 20, 20, 15, 20, 15); }},
      {"round rectangle", [](HDC d) { return RoundRect(d, 10, 10, 20, 20, 4, 4); }},
      {"rectangle", [](HDC d) { return Rectangle(d, 10, 10, 20, 20); }},
  };
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  for (int pen : {NULL_PEN, BLACK_PEN}) {
    SelectObject(dc, GetStockObject(pen));
    const std::string want = pen == NULL_PEN ? "..#########...." : "..##########...";
    for (const auto& sh : shapes) {
      Clear(kWhite);
      ASSERT_TRUE(sh.draw(dc));
      EXPECT_EQ(Row(15, 8, 23), want) << sh.name << " pen " << pen;
      EXPECT_EQ(Col(15, 8, 23), want) << sh.name << " pen " << pen;
    }
  }
  SelectObject(dc, GetStockObject(BLACK_PEN));
}

// A dashed line or frame keeps the phase it has when the device holds it whole, wherever the
// device or the clip cuts it: drawn onto a small bitmap at an offset, or onto a large one through
// a small clip, it shows exactly the pixels of the same figure drawn onto a large one, for lines
// in the four directions and frames of every size, each pattern, with and without the background
// filled and XORed, also in a world turned by a quarter or half turn (as a rotated cell turns
// it), moved by whole or half pixels.
TEST(GdiDashes, DashesRunFromTheFiguresStartWhereverTheDeviceOrTheClipCutsIt) {
  std::mt19937 rng(0x5eed);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int cut = 0;
  for (int round = 0; round < 1000; ++round) {
    const int styles[] = {PS_DOT, PS_DASH, PS_DASHDOT, PS_DASHDOTDOT};
    const int style = styles[round % 4];
    const bool opaque = round % 3 == 0, xorPen = round % 5 == 1, frame = round % 2 == 0;
    // 0: no turn; 1 to 3: a quarter, half and three-quarter turn that keeps the figure on the
    // large device.
    const int turn = round % 7 < 3 ? round % 7 + 1 : 0;
    const FLOAT halfX = rnd(0, 2) == 0 ? 0.5f : 0.0f, halfY = rnd(0, 2) == 0 ? 0.5f : 0.0f;
    HDC screen = GetDC(nullptr);
    SourceBitmap big(screen, 260, 260, WHITE_BRUSH), small(screen, 40, 40, WHITE_BRUSH),
        clipped(screen, 260, 260, WHITE_BRUSH);
    ReleaseDC(nullptr, screen);
    // The small device sits at (ox, oy) of the large one.
    const int ox = 110, oy = 110;
    int x1 = rnd(10, 250), y1 = rnd(10, 250), x2 = rnd(10, 250), y2 = rnd(10, 250);
    if (frame) {
      if (x2 < x1) std::swap(x1, x2);
      if (y2 < y1) std::swap(y1, y2);
      x2 = std::max(x2, x1 + rnd(1, 3));
      y2 = std::max(y2, y1 + rnd(1, 3));
    } else if (rnd(0, 1)) {
      y2 = y1;
    } else {
      x2 = x1;
    }
    IntersectClipRect(clipped.dc, ox, oy, ox + 40, oy + 40);
    for (SourceBitmap* d : {&big, &small, &clipped}) {
      const int dx = d == &small ? ox : 0, dy = d == &small ? oy : 0;
      HPEN pen = CreatePen(style, 0, RGB(20, 40, 200));
      HGDIOBJ oldPen = SelectObject(d->dc, pen);
      HGDIOBJ oldBrush = SelectObject(d->dc, GetStockObject(NULL_BRUSH));
      SetBkMode(d->dc, opaque ? OPAQUE : TRANSPARENT);
      SetBkColor(d->dc, RGB(250, 200, 0));
      SetROP2(d->dc, xorPen ? R2_XORPEN : R2_COPYPEN);
      if (turn > 0) {
        const XFORM turns[] = {{0, 1, -1, 0, 260, 0}, {-1, 0, 0, -1, 260, 260}, {0, -1, 1, 0, 0, 260}};
        XFORM xf = turns[turn - 1];
        xf.eDx += halfX - FLOAT(dx);
        xf.eDy += halfY - FLOAT(dy);
        SetGraphicsMode(d->dc, GM_ADVANCED);
        SetWorldTransform(d->dc, &xf);
      }
      // A turned world moves the figure onto the small device itself.
      const int mx = turn > 0 ? 0 : dx, my = turn > 0 ? 0 : dy;
      if (frame) {
        Rectangle(d->dc, x1 - mx, y1 - my, x2 - mx, y2 - my);
      } else {
        MoveToEx(d->dc, x1 - mx, y1 - my, nullptr);
        LineTo(d->dc, x2 - mx, y2 - my);
      }
      ModifyWorldTransform(d->dc, nullptr, MWT_IDENTITY);
      SelectObject(d->dc, oldBrush);
      SelectObject(d->dc, oldPen);
      DeleteObject(pen);
    }
    cut += x1 < ox || y1 < oy || x2 < ox || y2 < oy || x1 > ox + 40 || y1 > oy + 40 || x2 > ox + 40 || y2 > oy + 40;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        for (COLORREF part : {GetPixel(small.dc, x, y), GetPixel(clipped.dc, x + ox, y + oy)})
          ASSERT_EQ(part, GetPixel(big.dc, x + ox, y + oy))
              << "round " << round << (frame ? " frame " : " line ") << x1 << "," << y1 << " - " << x2 << "," << y2
              << " at " << x << "," << y << " style " << style << (opaque ? " opaque" : "") << (xorPen ? " xor" : "")
              << " turn " << turn << " moved " << halfX << "," << halfY;
  }
  EXPECT_GT(cut, 300);
}

}  // namespace
