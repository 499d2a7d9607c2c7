// The draw items of a vertical band, line bounds and where lines are drawn, repainting parts of
// the control, and the XOR image of a document.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Controls.h"
#include "LayoutTestDocs.h"
#include "RVBack.h"
#include "WinPictures.h"
#include "WinUser.h"

namespace {

// Five lines of two draw items each, 20 pixels apart, the items 0 .. 9 one a draw item.
class VisibleRangeTest : public ::testing::Test {
 protected:
  VisibleRangeTest() : doc(&style) {}

  static void FillLines(TTestFormattedData& d) {
    for (Integer i = 0; i < 10; ++i) d.AddNL(u"ab", 0, i % 2 ? -1 : 0);
    for (Integer i = 0; i < 10; ++i) {
      auto* di = AddDrawItem<TRVSimpleLineHeightDrawLineInfo>(d, i, 1, 2, i % 2 == 0, (i / 2) * 20 + i % 2);
      di->Left = 5 + 20 * (i % 2);
    }
  }

  TRVStyle style;
  TTestFormattedData doc;
};

TEST_F(VisibleRangeTest, DrawItemsOfABand) {
  for (Integer option : {0, 1, 2, 3}) EXPECT_EQ(doc.GetDrawItemNo(10, option), -1);
  EXPECT_EQ(doc.GetFirstItemVisible(), -1);
  EXPECT_EQ(doc.GetLastItemVisible(), -1);
  FillLines(doc);
  struct TCase {
    Integer BoundLine, Option, Expected;
  };
  const TCase cases[] = {
      {-5, 0, 0},  {-5, 1, 0},  {-5, 3, 0},   // above the first line
      {1000, 3, 9}, {1000, 0, 9},              // below the last line
      {40, 0, 4},  {41, 0, 5},  {41, 2, 5},   // the first draw item at or below the bound
      {41, 3, 5},  {20, 3, 2},
      {41, 1, 1},  {81, 1, 5},                // the last draw item of the line two lines above
      {21, 1, 0},  {1, 1, 0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(doc.GetDrawItemNo(c.BoundLine, c.Option), c.Expected) << c.BoundLine << " option " << c.Option;
  EXPECT_EQ(doc.GetFirstVisible(41), 1);
  doc.VOffs = 41;
  doc.ClientHeight = 20;
  EXPECT_EQ(doc.GetFirstItemVisible(), 1);
  EXPECT_EQ(doc.GetLastItemVisible(), 7);
  doc.ClientHeight = 400;
  EXPECT_EQ(doc.GetLastItemVisible(), 9);
}

TEST_F(VisibleRangeTest, LineBoundsTakeTheExtraSpaceBelow) {
  FillLines(doc);
  doc.DrawItems[3]->SetExtraSpaceBelow(4);
  Integer top = 0, bottom = 0, first = 0, last = 0;
  doc.GetLineVerticalBoundsOrig(2, top, bottom, last);
  EXPECT_EQ(std::vector<Integer>({top, bottom, last}), std::vector<Integer>({20, 21 + 12 + 4, 3}));
  doc.GetLineVerticalBoundsOrigEx(9, top, bottom, first, last);
  EXPECT_EQ(std::vector<Integer>({top, bottom, first, last}), std::vector<Integer>({80, 93, 8, 9}));
}

// A document that draws its lines bottom up, as a table cell may.
class TReversedData : public TTestFormattedData {
 public:
  using TTestFormattedData::TTestFormattedData;
  bool IsLineOrderReversed() override { return Reversed; }
  Integer GetTransformedY(Integer Y, Integer LineTopY, Integer LineBottomY) override {
    return Reversed ? DocumentHeight + Y - LineBottomY - LineTopY : Y;
  }
  TRVDocRotation GetRotation() override { return Rotation; }
  bool Reversed = false;
  TRVDocRotation Rotation = rvrotNone;
};

TEST_F(VisibleRangeTest, TransformedTopsOfReversedLines) {
  TReversedData d(&style);
  FillLines(d);
  d.DocumentHeight = 100;
  EXPECT_EQ(d.BuildTransformedYCoords(), nullptr);
  d.Reversed = true;
  auto coords = d.BuildTransformedYCoords();
  ASSERT_TRUE(coords);
  ASSERT_EQ(coords->Count(), 10);
  // The first line (0 .. 13) goes to the bottom: 100 - 13 - 0; its second draw item one lower.
  EXPECT_EQ(coords->Get(0), 87);
  EXPECT_EQ(coords->Get(1), 88);
  EXPECT_EQ(coords->Get(8), 100 + 80 - 93 - 80);
}

// Records what reaches the control; its window (once made) keeps the rectangles to repaint.
class TRepaintRecorder : public TWinControl {
 public:
  using TWinControl::TWinControl;
  void Invalidate() override {
    ++Whole;
    TWinControl::Invalidate();
  }
  void Update() override { ++Updates; }
  void Repaint() override { ++Repaints; }
  // The bounds of what the window has to repaint, and nothing any more.
  RECT TakeUpdateRect() {
    RECT r{};
    GetUpdateRect(WindowHandle(), &r, FALSE);
    ValidateRect(WindowHandle(), nullptr);
    return r;
  }
  int Whole = 0, Updates = 0, Repaints = 0;
};

TEST_F(VisibleRangeTest, RepaintingRectanglesOfTheControl) {
  TReversedData d(&style);
  FillLines(d);
  d.DocumentHeight = 100;
  // Without a control nothing happens.
  d.InvalidateDrawItem(3, 2, false);
  d.Invalidate();
  d.Refresh();
  d.UpdateView();

  TRepaintRecorder control;
  control.SetBounds(0, 0, 300, 200);
  TRecordingHost host;
  d.ParentControl = &control;
  d.Host = &host;
  d.Invalidate();
  d.Refresh();
  d.UpdateView();
  EXPECT_EQ(control.Whole, 1);
  EXPECT_EQ(control.Repaints, 1);
  EXPECT_EQ(control.Updates, 1);

  // Without a window only the host hears of the rectangle.
  d.VOffs = 15;
  d.InvalidateDrawItem(3, 2, true);
  const TRect box(25 - 2, 21 - 15 - 2, 45 + 2, 33 - 15 + 2);
  EXPECT_FALSE(control.HandleAllocated());
  ASSERT_EQ(host.Rects.size(), 1u);
  EXPECT_EQ(host.Rects[0], box);
  EXPECT_TRUE(host.LiveSpelling[0]);

  // The hovered hyperlink, each of its draw items grown by 5.
  d.EditPointerState().LastJumpDIMovedAboveFirst = 4;
  d.EditPointerState().LastJumpDIMovedAboveLast = 5;
  d.InvalidateHighlightedJump();
  ASSERT_EQ(host.Rects.size(), 3u);
  EXPECT_EQ(host.Rects[1], TRect(0, 40 - 15 - 5, 30, 52 - 15 + 5));
  EXPECT_FALSE(host.LiveSpelling[2]);

  // Rotated, or drawn in reversed line order: the whole control, whatever the rectangle.
  for (int variant = 0; variant < 2; ++variant) {
    d.Rotation = variant == 0 ? rvrot90 : rvrotNone;
    d.Reversed = variant == 1;
    const int whole = control.Whole;
    d.InvalidateRect(TRect(1, 2, 3, 4), false);
    EXPECT_EQ(control.Whole, whole + 1);
    EXPECT_EQ(host.Rects.size(), 3u);
  }
  d.Rotation = rvrotNone;
  d.Reversed = false;

  // A window gets the rectangle.
  ASSERT_TRUE(control.HandleNeeded());
  control.TakeUpdateRect();
  d.InvalidateDrawItem(3, 2, false);
  EXPECT_EQ(control.TakeUpdateRect(), (RECT{box.Left, box.Top, box.Right, box.Bottom}));
}

TEST_F(VisibleRangeTest, TheXorImage) {
  std::vector<std::pair<int, TPoint>> calls;  // handler, point
  auto handler = [&calls](int id) {
    return TMouseMoveEvent([&calls, id](TObject*, TShiftState, Integer X, Integer Y) { calls.push_back({id, TPoint(X, Y)}); });
  };
  const TMouseMoveEvent first = handler(1);
  const TMouseMoveEvent other = [&calls](TObject*, TShiftState, Integer X, Integer Y) {
    calls.push_back({2, TPoint(X, Y)});
  };

  EXPECT_FALSE(doc.ClearXorDrawing());
  doc.AssignXorDrawing(first);
  doc.XorDrawingEx(10, 20);
  EXPECT_TRUE(doc.XorImageDrawn());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].second, TPoint(10, 20));

  // A new handler first erases what the old one drew.
  doc.AssignXorDrawing(other);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].first, 1);
  EXPECT_FALSE(doc.XorImageDrawn());
  EXPECT_TRUE(doc.UsingThisXorDrawing(other));
  EXPECT_FALSE(doc.UsingThisXorDrawing(first));

  // Unassigning a handler that is not the current one changes nothing.
  doc.XorDrawingEx(30, 40);
  doc.UnAssignXorDrawing(first);
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_TRUE(doc.XorImageDrawn());
  EXPECT_TRUE(doc.UsingThisXorDrawing(other));

  // Clearing erases at the same point and tells that an image was there.
  EXPECT_TRUE(doc.ClearXorDrawing());
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[3].second, TPoint(30, 40));
  EXPECT_FALSE(doc.ClearXorDrawing());
  EXPECT_EQ(calls.size(), 4u);

  // The same code made again for another use is the current handler: it goes, erasing first.
  doc.AssignXorDrawing(first);
  doc.XorDrawingEx(1, 1);
  doc.UnAssignXorDrawing(handler(7));
  EXPECT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls.back().first, 1);
  EXPECT_FALSE(doc.XorImageDrawn());
  EXPECT_FALSE(doc.UsingThisXorDrawing(first));
  doc.XorDrawingEx(1, 1);
  EXPECT_EQ(calls.size(), 6u);
}

// A document shown with a palette: backgrounds make palette copies of their pictures.
class TPaletteData : public TTestFormattedData {
 public:
  using TTestFormattedData::TTestFormattedData;
  TRVPaletteAction GetDoInPaletteMode() override { return rvpaCreateCopies; }
  tagLOGPALETTE* GetRVLogPalette() override { return reinterpret_cast<tagLOGPALETTE*>(&Palette); }
  LOGPALETTE Palette{0x300, 1, {{0, 0, 0, 0}}};
};

TEST_F(VisibleRangeTest, BackgroundPalettesAreUpdatedInTheirOwnState) {
  TPaletteData d(&style);
  TRVBackground background(false, nullptr);
  background.AssignImage(new TBitmap(4, 4), nullptr, false, nullptr);
  ASSERT_EQ(background.Thumbnail(), nullptr);
  d.UpdateBackgroundPaletteInfo(&background);
  ASSERT_NE(background.Thumbnail(), nullptr) << "a palette copy by the document's palette mode";
  EXPECT_FALSE(background.HasThumbnail());
  EXPECT_FALSE(d.UpdatingBackgroundPalette());
  // Without a palette the copy goes.
  doc.UpdateBackgroundPaletteInfo(&background);
  EXPECT_EQ(background.Thumbnail(), nullptr);
  doc.UpdateBackgroundPaletteInfo(nullptr);
  EXPECT_FALSE(doc.UpdatingBackgroundPalette());
}

}  // namespace
