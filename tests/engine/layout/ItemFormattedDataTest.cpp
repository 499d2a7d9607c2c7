// Documents owned by items: their neutral answers, the list that holds them and passes their
// questions on to the documents above, and their cursor.
#include <gtest/gtest.h>

#include "Cursors.h"
#include "LayoutTestDocs.h"
#include "RVDataList.h"
#include "RVErrors.h"

namespace {

// The root that holds the item: it records the rectangles it is asked to show.
class TRootDoc : public TTestFormattedData {
 public:
  using TTestFormattedData::TTestFormattedData;
  TRVDocRotation GetRotation() override { return Rotation; }
  void ShowRectangle(Integer Left, Integer Top, Integer Width, Integer Height) override {
    Shown = TRect(Left, Top, Left + Width, Top + Height);
  }
  TCursor GetNormalCursor() override { return crHandPoint; }
  TRVDocRotation Rotation = rvrotNone;
  TRect Shown;
};

// A row of cells in that root.
class TRowList : public TRVDataList {
 public:
  explicit TRowList(TCustomRVData* parent) : Parent(parent) {}
  TCustomRVData* GetParentRVData() override { return Parent; }
  TCustomRVData* Parent;
};

// A cell: the size and place its table gives it.
class TCellData : public TRVItemFormattedData {
 public:
  using TRVItemFormattedData::TRVItemFormattedData;
  Integer GetWidth() override { return 50; }
  Integer GetHeight() override { return 20; }
  TRVDocRotation GetRotation() override { return Rotation; }
  void GetOriginEx(Integer& ALeft, Integer& ATop) override {
    ALeft = 30;
    ATop = 40;
  }
  TRVDocRotation Rotation = rvrotNone;
};

class ItemFormattedDataTest : public testing::Test {
 protected:
  TRVStyle style;
  TRootDoc root{&style};
  TRowList row{&root};
};

TEST_F(ItemFormattedDataTest, NeutralAnswers) {
  TCellData cell(&row);
  EXPECT_EQ(row.Flags.Bits(), 0x1024u);
  EXPECT_EQ(cell.GetFlags().Bits(), 0x1024u);
  EXPECT_TRUE(cell.GetFlags().Contains(rvflTrim) && cell.GetFlags().Contains(rvflMouseXYAlwaysCorrect) &&
              cell.GetFlags().Contains(rvflCanUseCustomPPI));
  try {
    cell.SetFlags({rvflRoot});
    ADD_FAILURE() << "setting the flags is refused";
  } catch (const EVazeVedaError& e) {
    EXPECT_EQ(e.Message(), u"This method is not supported for TRVItemFormattedData");
  }
  for (Integer v :
       {cell.GetAreaWidth(), cell.GetAreaHeight(), cell.GetLeftMargin(), cell.GetRightMargin(), cell.GetTopMargin(),
        cell.GetBottomMargin(), cell.GetMinTextWidth(), cell.GetMaxTextWidth(), cell.GetVSmallStep()})
    EXPECT_EQ(v, 0);
  EXPECT_FALSE(cell.IsAssignedRVMouseUp() || cell.IsAssignedRVMouseDown() || cell.IsAssignedJump() ||
               cell.IsAssignedCheckpointVisible());
  EXPECT_EQ(cell.GetBackground(), nullptr);
  // Scrolling and the control's mouse events do nothing here.
  cell.ScrollTo(10, true);
  cell.HScrollTo(10);
  cell.SetDocumentAreaSize(10, 10, true, true);
  cell.AdjustVScrollUnits();
  cell.DoRVMouseDown(1, {}, 0, 0, 0);
  cell.DoRVMouseUp(1, {}, 0, 0, 0);
  cell.DoRVMouseMove(0);
  cell.DoJump(0);
  EXPECT_TRUE(root.Jumps.empty());
  EXPECT_TRUE(root.MouseMoves.empty());
  // The visible range is the whole document.
  EXPECT_EQ(cell.GetFirstItemVisible(), 0);
  EXPECT_EQ(cell.GetLastItemVisible(), -1);
  cell.AddNL(u"a", 0, 0);
  cell.AddNL(u"b", 0, 0);
  EXPECT_EQ(cell.GetLastItemVisible(), 1);
}

TEST_F(ItemFormattedDataTest, QuestionsGoUpThroughTheList) {
  TCellData cell(&row);
  EXPECT_EQ(cell.GetParentData(), &root);
  EXPECT_EQ(cell.GetAbsoluteParentData(), &root);
  EXPECT_EQ(cell.GetRootData(), &root);
  EXPECT_EQ(cell.GetAbsoluteRootData(), &root);
  // Without a list: no flags, no parent, its own root.
  TCellData alone(nullptr);
  EXPECT_TRUE(alone.GetFlags().Empty());
  EXPECT_EQ(alone.GetParentData(), nullptr);
  EXPECT_EQ(alone.GetRootData(), &alone);
  EXPECT_EQ(alone.GetAbsoluteRootData(), &alone);
  alone.ShowRectangle(1, 2, 3, 4);  // nobody above to show it
  // A plain list names no parent.
  TRVDataList plain;
  TCellData orphan(&plain);
  EXPECT_EQ(orphan.GetParentData(), nullptr);
  EXPECT_EQ(orphan.GetFlags().Bits(), 0x1024u);
}

TEST_F(ItemFormattedDataTest, ARectangleIsShownByTheRootInItsWindow) {
  TCellData cell(&row);
  cell.ShowRectangle(1, 2, 3, 4);
  EXPECT_EQ(root.Shown, TRect(31, 42, 34, 46)) << "moved by the cell's place in the root";
  // A root turned upside down shows it at the turned place.
  root.Rotation = rvrot180;
  root.ClientWidth = 200;
  root.ClientHeight = 100;
  cell.ShowRectangle(1, 2, 3, 4);
  EXPECT_EQ(root.Shown, TRect(166, 54, 169, 58));
}

TEST_F(ItemFormattedDataTest, AClickWhereNothingCanBeMeasured) {
  // A root that has no canvas yet (its control shows no window).
  class TNoCanvasRoot : public TRootDoc {
   public:
    using TRootDoc::TRootDoc;
    TCanvas* GetCanvas() override { return nullptr; }
    TCanvas* GetFormatCanvasEx(TCanvas*) override { return nullptr; }
  } bare(&style);
  TRowList bareRow(&bare);
  TCellData cell(&bareRow);
  cell.AddNL(u"text", 0, 0);
  AddDrawItem(cell, 0, 1, 4, true);
  Integer no = 0, offs = 0;
  cell.FindDrawItemForSel(12, 6, no, offs, false, false, true, false);
  EXPECT_EQ(no, 0);
  EXPECT_EQ(offs, 1);
  cell.FindDrawItemForSel(29, 6, no, offs, false, false, true, false);
  EXPECT_EQ(offs, 5);
}

TEST_F(ItemFormattedDataTest, TheCursorOverVerticalText) {
  EXPECT_TRUE(ScreenCursors().Exists(107)) << "the style sheet registers the laid I-beam";
  TCellData cell(&row);
  EXPECT_EQ(cell.GetNormalCursor(), crHandPoint) << "the root's";
  for (TRVDocRotation rotation : {rvrot90, rvrot270}) {
    cell.Rotation = rotation;
    EXPECT_EQ(cell.GetNormalCursor(), 107);
  }
  // Turned twice by 90 degrees the text is upright again.
  cell.Rotation = rvrot90;
  root.Rotation = rvrot90;
  EXPECT_EQ(cell.GetNormalCursor(), crHandPoint);
  TCellData alone(nullptr);
  EXPECT_EQ(alone.GetNormalCursor(), crDefault);
}

}  // namespace
