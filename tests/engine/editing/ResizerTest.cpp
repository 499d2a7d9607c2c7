// The resize handles on their own: their size and places at a resolution, the handle under a
// point (with and without the touch radius), the rectangle a dragged handle makes, and the
// cursors of the handles.
#include <gtest/gtest.h>

#include "Cursors.h"
#include "DLines.h"
#include "RVERVData.h"
#include "RVResize.h"

namespace {

// An object of W x H pixels at (10, 20) of the document.
struct TObjectFixture {
  TObjectFixture(Integer W, Integer H, Integer Border = 0, bool Rotated = false)
      : DrawItem(10, 20, W, H, 0, true), Resizer(&DrawItem, nullptr, 0, Border, Border, Rotated, nullptr) {}
  TRVDrawLineInfo DrawItem;
  TRVItemResizer Resizer;
  // The document point of a handle, as drawn.
  TPoint Handle(TRVResizeHandleIndex Index, Integer PPI = 96) {
    Integer x, y;
    Resizer.GetResizeHandleCoords(Index, true, PPI, x, y);
    return TPoint(10 + x, 20 + y);
  }
  // Presses on a handle and drags the mouse by (DX, DY); the dragged rectangle.
  TRect Drag(TRVResizeHandleIndex Index, Integer DX, Integer DY, TShiftState Shift = {}) {
    const TPoint p = Handle(Index);
    EXPECT_TRUE(Resizer.MouseDown(p.X, p.Y, false, 96));
    Resizer.DragTo(Shift, p.X + DX, p.Y + DY);
    return Resizer.DragRect();
  }
};

TEST(ResizerTest, HandleSizeAndTouchRadiusFollowTheResolution) {
  const struct {
    Integer PPI, Side, Radius;
  } cases[] = {{96, 6, 18}, {144, 10, 27}, {192, 12, 36}, {120, 8, 23}};
  for (const auto& c : cases) {
    EXPECT_EQ(TRVItemResizer::HandleSize(c.PPI), c.Side) << c.PPI;
    EXPECT_EQ(TRVItemResizer::TouchRadius(c.PPI), c.Radius) << c.PPI;
  }
}

TEST(ResizerTest, HandlesMoveInsideOnlyOnObjectsLargeEnough) {
  const struct {
    Integer W, H;
    TRVResizeHandlesPosition Position;
    Integer LeftTopX, BottomX, BottomY;
  } cases[] = {
      {100, 50, rvhpInside, 3, 50, 47},
      {100, 50, rvhpOutside, -3, 50, 53},
      {10, 10, rvhpInside, -3, 5, 13},   // smaller than twice the side: outside anyway
      {100, 11, rvhpInside, -3, 50, 14},
  };
  for (const auto& c : cases) {
    TObjectFixture f(c.W, c.H);
    f.Resizer.SetPosition(c.Position);
    Integer x, y;
    f.Resizer.GetResizeHandleCoords(rvrhLeftTop, true, 96, x, y);
    EXPECT_EQ(x, c.LeftTopX) << c.W << "x" << c.H;
    EXPECT_EQ(y, c.LeftTopX) << c.W << "x" << c.H;
    f.Resizer.GetResizeHandleCoords(rvrhBottom, true, 96, x, y);
    EXPECT_EQ(x, c.BottomX) << c.W << "x" << c.H;
    EXPECT_EQ(y, c.BottomY) << c.W << "x" << c.H;
    f.Resizer.GetResizeHandleCoords(rvrhBottom, false, 96, x, y);
    EXPECT_EQ(y, c.H);
  }
}

TEST(ResizerTest, HandleUnderAPoint) {
  TObjectFixture f(42, 100);
  TRVResizeHandleIndex index = rvrhLeft;
  // Without the touch radius: within half a side (rounded up) of the square's centre.
  const TPoint right = f.Handle(rvrhRight);
  ASSERT_TRUE(f.Resizer.GetResizeHandleAt(right.X + 3, right.Y - 3, false, 96, index));
  EXPECT_EQ(index, rvrhRight);
  EXPECT_FALSE(f.Resizer.GetResizeHandleAt(right.X + 4, right.Y, false, 96, index));
  // With it: the nearest within 18 pixels; RightTop (39, 3) and Top (21, 3) are 9 pixels from
  // (30, 3): the lower index wins.
  ASSERT_TRUE(f.Resizer.GetResizeHandleAt(10 + 30, 20 + 3, true, 96, index));
  EXPECT_EQ(index, rvrhRightTop);
  ASSERT_TRUE(f.Resizer.GetResizeHandleAt(10 + 26, 20 + 3, true, 96, index));
  EXPECT_EQ(index, rvrhTop);
  EXPECT_FALSE(f.Resizer.GetResizeHandleAt(10 + 21, 20 + 30, true, 96, index));
}

TEST(ResizerTest, DraggedRectangles) {
  const bool keep = RVResizeKeepsAspectRatio;
  RVResizeKeepsAspectRatio = true;
  const struct {
    const char* Name;
    Integer W, H, Border;
    TRVResizeHandleIndex Handle;
    Integer DX, DY;
    TShiftState Shift;
    TRect Expected;
  } cases[] = {
      {"left handle past the right edge", 100, 50, 0, rvrhLeft, 150, 0, {}, TRect(98, 0, 100, 50)},
      {"top handle past the bottom edge", 100, 50, 0, rvrhTop, 0, 80, {}, TRect(0, 48, 100, 50)},
      // 100 x 50 of content in a 2-pixel border: twice the height gives twice the width.
      {"corner keeps the content's proportions", 104, 54, 2, rvrhRightBottom, 0, 50, {}, TRect(0, 0, 204, 104)},
      {"Ctrl resizes about the centre", 100, 50, 0, rvrhRight, 10, 0, {ssCtrl}, TRect(-10, 0, 110, 50)},
      {"a side handle without Shift keeps no ratio", 100, 50, 0, rvrhTop, 0, -20, {}, TRect(0, -20, 100, 50)},
      {"a side handle with Shift keeps it", 100, 50, 0, rvrhTop, 0, -50, {ssShift}, TRect(0, -50, 200, 50)},
      {"the width wins when it grew more", 100, 50, 0, rvrhLeftTop, -100, -10, {}, TRect(-100, -50, 100, 50)},
      {"Ctrl and a ratio move both sides by half", 100, 50, 0, rvrhBottom, 0, 50, {ssCtrl, ssShift},
       TRect(-100, -50, 200, 100)},
  };
  for (const auto& c : cases) {
    TObjectFixture f(c.W, c.H, c.Border);
    EXPECT_EQ(f.Drag(c.Handle, c.DX, c.DY, c.Shift), c.Expected) << c.Name;
  }
  // Without the global switch a corner keeps no ratio.
  RVResizeKeepsAspectRatio = false;
  TObjectFixture f(100, 50);
  EXPECT_EQ(f.Drag(rvrhRightBottom, 0, 50), TRect(0, 0, 100, 100));
  RVResizeKeepsAspectRatio = keep;
}

TEST(ResizerTest, ReleaseTakesTheDraggedSizeUnlessCancelled) {
  TObjectFixture f(100, 50);
  f.Drag(rvrhRight, 30, 0);
  EXPECT_TRUE(f.Resizer.Dragging());
  f.Resizer.CancelDrag();
  EXPECT_FALSE(f.Resizer.Dragging());
  EXPECT_TRUE(f.Resizer.DragCancelled());
  f.Resizer.MouseUp(0, 0);
  EXPECT_EQ(f.Resizer.Width(), 100);
  EXPECT_FALSE(f.Resizer.DragCancelled());
  f.Drag(rvrhRight, 30, 0);
  f.Resizer.MouseUp(0, 0);
  EXPECT_EQ(f.Resizer.Width(), 130);
  EXPECT_EQ(f.Resizer.Height(), 50);
  // A press beside every handle starts nothing.
  EXPECT_FALSE(f.Resizer.MouseDown(10 + 50, 20 + 25, false, 96));
}

TEST(ResizerTest, RotationSwapsTheCursors) {
  const struct {
    TRVResizeHandleIndex Handle;
    TCursor Plain, Rotated;
  } cases[] = {{rvrhLeftTop, crSizeNWSE, crSizeNESW}, {rvrhRightBottom, crSizeNWSE, crSizeNESW},
               {rvrhRightTop, crSizeNESW, crSizeNWSE}, {rvrhLeftBottom, crSizeNESW, crSizeNWSE},
               {rvrhTop, crSizeNS, crSizeWE},          {rvrhBottom, crSizeNS, crSizeWE},
               {rvrhLeft, crSizeWE, crSizeNS},         {rvrhRight, crSizeWE, crSizeNS}};
  TObjectFixture plain(100, 50), rotated(100, 50, 0, true);
  for (const auto& c : cases) {
    EXPECT_EQ(plain.Resizer.GetResizeHandleCursor(c.Handle), c.Plain) << c.Handle;
    EXPECT_EQ(rotated.Resizer.GetResizeHandleCursor(c.Handle), c.Rotated) << c.Handle;
  }
}

}  // namespace
