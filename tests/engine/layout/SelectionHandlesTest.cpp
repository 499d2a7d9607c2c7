// Touch selection handles: sizes by resolution, hits, placement of circles and of a handle at
// the document's end, dragging the selection's ends, and the look on screens of few colours.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "Forms.h"
#include "Graphics.h"
#include "GuiApplication.h"
#include "RVFuncs.h"
#include "RVRVData.h"
#include "RVSelectionHandles.h"
#include "RVStyle.h"
#include "VazeVeda.h"
#include "ViewerOnForm.h"
#include "WinGdi.h"

namespace {

class SelectionHandlesTest : public ViewerOnFormTest {
 protected:
  void SetUp() override {
    MakeViewer(400, 300);
  }
  void TearDown() override {
    Form.reset();
    RVScreenPPIOverride = 0;
    SetScreenBitsPerPixel(32);
  }
  // The handles of a selection of the one-line document, shown by the viewer.
  TRVSelectionHandles* Select(Integer From, Integer To) {
    D().SetSelectionBounds(0, From, 0, To);
    V->SetSelectionHandlesVisible(true);
    return D().GetSelectionHandles();
  }

};

TEST_F(SelectionHandlesTest, SizesFollowTheScreenResolution) {
  TRVSelectionHandles h;
  h.RVData = &D();
  for (auto [ppi, s, height, wedge] : std::vector<std::tuple<Integer, Integer, Integer, Integer>>{
           {96, 19, 21, 12}, {144, 28, 32, 17}, {192, 38, 42, 23}}) {
    RVScreenPPIOverride = ppi;
    Style.SetSelectionHandleKind(rvshkWedge);
    EXPECT_EQ(std::make_tuple(h.HandleSize(), h.LayoutHeight(), h.LayoutWidth()), std::make_tuple(s, height, wedge))
        << ppi;
    Style.SetSelectionHandleKind(rvshkCircle);
    EXPECT_EQ(h.LayoutWidth(), height) << ppi;
  }
}

TEST_F(SelectionHandlesTest, HitsAndPlacement) {
  D().AddNL(u"a line of words", 0, 0);
  V->Format();
  TRVSelectionHandles h;
  h.RVData = &D();
  h.X1 = 100;
  h.X2 = 120;
  h.Bottom1 = h.Bottom2 = 50;
  bool upper = true;
  // The centres lie at (99, 60) and (121, 60): the middle is as far from both, and the end wins.
  ASSERT_TRUE(h.GetHandleAt(110, 60, upper));
  EXPECT_FALSE(upper);
  ASSERT_TRUE(h.GetHandleAt(99, 62, upper));
  EXPECT_TRUE(upper);
  EXPECT_FALSE(h.GetHandleAt(160, 60, upper));

  // Circles 2 pixels apart on one line are pushed apart, 11 pixels each.
  Style.SetSelectionHandleKind(rvshkCircle);
  h.X2 = 102;
  h.CalculatePositions();
  EXPECT_EQ(std::make_pair(h.Offset1.cx, h.Offset2.cx), std::make_pair(-11, 11));
  EXPECT_EQ(std::make_pair(h.Offset1.cy, h.Offset2.cy), std::make_pair(0, 0));
}

TEST_F(SelectionHandlesTest, AnEndOnTheLastLineKeepsItsHandleInTheDocument) {
  V->SetBounds(0, 0, 400, 40);
  D().AddNL(u"first", 0, 0);
  D().AddNL(u"last", 0, 0);
  V->Format();
  D().SetSelectionBounds(0, 1, 1, 5);
  V->SetSelectionHandlesVisible(true);
  TRVSelectionHandles* h = D().GetSelectionHandles();
  ASSERT_NE(h, nullptr);
  const Integer maxY = std::max(D().GetHeight(), D().GetFullDocumentHeight());
  ASSERT_GT(h->Bottom2 + h->LayoutHeight(), maxY);
  EXPECT_EQ(h->Bottom2 + h->Offset2.cy + h->LayoutHeight(), maxY);
}

TEST_F(SelectionHandlesTest, DraggingTheStartPastTheEndSwapsTheRoles) {
  D().AddNL(u"abcdefghijklmnop", 0, 0);
  V->Format();
  TRVSelectionHandles* h = Select(3, 6);
  ASSERT_NE(h, nullptr);
  Integer x9 = 0, top = 0, bottom = 0;
  D().GetCoordsOf(0, 9, x9, top, bottom);
  const Integer sx = h->X1 + h->Offset1.cx - 1, sy = h->Bottom1 + h->HalfHandleSize();
  bool upper = false;
  ASSERT_TRUE(h->GetHandleAt(sx, sy, upper));
  ASSERT_TRUE(upper);
  h->StartDrag(sx, sy, upper);
  const Integer px = sx + x9 - h->X1;
  ASSERT_TRUE(h->MoveTo(px, sy));
  Integer sn, so, en, eo;
  D().GetSelectionBounds(sn, so, en, eo, false);
  EXPECT_EQ(std::vector<Integer>({sn, so, en, eo}), std::vector<Integer>({0, 6, 0, 9}));
  EXPECT_FALSE(h->FDraggingUpperBound);
  EXPECT_EQ(D().GetSelectionHandles(), h);
  EXPECT_EQ(h->X2, x9);
  // The pointer's start moved with the handle: the same point again changes nothing.
  EXPECT_FALSE(h->MoveTo(px, sy));
  h->EndDrag();
  EXPECT_FALSE(h->Dragging());
}

TEST_F(SelectionHandlesTest, ScreensOfFewColoursGetWhiteHandlesWithBlackOutlines) {
  TRVSelectionHandles h;
  h.RVData = &D();
  h.X1 = 30;
  h.X2 = 70;
  h.Bottom1 = h.Bottom2 = 20;
  // The start wedge: (30, 20), (30, 39), (20, 39), (20, 30).
  auto draw = [&](int Bits) {
    SetScreenBitsPerPixel(Bits);
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetSize(100, 100);
    bmp->Canvas()->Brush()->SetColor(clBlack);
    bmp->Canvas()->FillRect(TRect(0, 0, 100, 100));
    h.Draw(bmp->Canvas(), 0, 0, &Style, true, true);
    return bmp;
  };
  auto few = draw(8);
  EXPECT_EQ(few->Canvas()->GetPixel(25, 35), clWhite);
  EXPECT_EQ(few->Canvas()->GetPixel(30, 30), clBlack);  // the outline
  EXPECT_EQ(few->Canvas()->GetPixel(22, 22), clBlack);  // in the box, outside the wedge

  auto many = draw(32);
  const TColor inside = many->Canvas()->GetPixel(25, 35);
  EXPECT_NEAR(GetRValue(inside), 135, 2);
  EXPECT_NEAR(GetGValue(inside), 135, 2);
  // The translucent fill stays inside the wedge.
  EXPECT_EQ(many->Canvas()->GetPixel(22, 22), clBlack);
  EXPECT_EQ(many->Canvas()->GetPixel(30, 30), RVScaleColorLuminance(ColorToRGB(clHighlight), 0.65));
}

}  // namespace
