// The colour scheme of cells, the transparency questions and the rows at which a table may be cut.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "Graphics.h"
#include "RVParaInfo.h"
#include "TableTestDocs.h"

namespace {

constexpr TColor clA = clRed, clB = clBlue, clY = clYellow, clF = clLime;

class TableColorsTest : public TableFixture {
 protected:
  // A table in the viewer's document with no colour of its own anywhere.
  TRVTableItemInfo* BareTable(Integer Rows, Integer Cols) {
    TRVTableItemInfo* t = AddTable(Doc(), Rows, Cols);
    t->SetColor(rvtcColor, clNone);
    return t;
  }
  // The colours of one column (Col >= 0) or one row (Row >= 0) with (false, false).
  static std::vector<TColor> Column(TRVTableItemInfo* T, Integer Col) {
    std::vector<TColor> v;
    for (Integer r = 0; r < T->RowCount(); ++r) v.push_back(T->GetCellColor(r, Col, false, false));
    return v;
  }
  static std::vector<TColor> Row(TRVTableItemInfo* T, Integer Row) {
    std::vector<TColor> v;
    for (Integer c = 0; c < T->ColCount(); ++c) v.push_back(T->GetCellColor(Row, c, false, false));
    return v;
  }
};

TEST_F(TableColorsTest, HeadingRowsBandsAndColumns) {
  struct Case {
    const char* what;
    std::function<void(TRVTableItemInfo*)> set;
    bool byColumn;
    std::vector<TColor> expected;
  };
  const std::vector<Case> cases = {
      {"heading colour with a count of 0 colours row 0; bands start at row 1",
       [](TRVTableItemInfo* t) {
         t->SetColor(rvtcHeadingRowColor, clY);
         t->SetColor(rvtcOddRowsColor, clA);
         t->SetColor(rvtcEvenRowsColor, clB);
       },
       false,
       {clY, clA, clB, clA, clB}},
      {"two heading rows without a heading colour: bands count from row 2",
       [](TRVTableItemInfo* t) {
         t->SetIntegerProperty(rvtipHeadingRowCount, 2);
         t->SetColor(rvtcOddRowsColor, clA);
         t->SetColor(rvtcEvenRowsColor, clB);
       },
       false,
       {clA, clB, clA, clB, clA}},
      {"row bands of 2",
       [](TRVTableItemInfo* t) {
         t->SetIntegerProperty(rvtipRowBandSize, 2);
         t->SetColor(rvtcOddRowsColor, clA);
         t->SetColor(rvtcEvenRowsColor, clB);
       },
       false,
       {clA, clA, clB, clB, clA}},
      {"only the even band coloured: odd rows fall through to nothing",
       [](TRVTableItemInfo* t) { t->SetColor(rvtcEvenRowsColor, clB); },
       false,
       {clNone, clB, clNone, clB, clNone}},
      {"last row beats the bands",
       [](TRVTableItemInfo* t) {
         t->SetColor(rvtcLastRowColor, clY);
         t->SetColor(rvtcOddRowsColor, clA);
       },
       false,
       {clA, clNone, clA, clNone, clY}},
      {"row bands of 0 or less are skipped",
       [](TRVTableItemInfo* t) {
         t->SetIntegerProperty(rvtipRowBandSize, -3);
         t->SetColor(rvtcOddRowsColor, clA);
         t->SetColor(rvtcEvenRowsColor, clB);
       },
       false,
       {clNone, clNone, clNone, clNone, clNone}},
      {"huge band size and heading count from a file: no overflow",
       [](TRVTableItemInfo* t) {
         t->SetIntegerProperty(rvtipRowBandSize, INT_MAX);
         t->SetIntegerProperty(rvtipHeadingRowCount, INT_MIN);
         t->SetColor(rvtcOddRowsColor, clA);
         t->SetColor(rvtcEvenRowsColor, clB);
       },
       false,
       // Row - H is 2^31 + Row, at or above the band size 2^31 - 1 from row 0 on.
       {clB, clB, clB, clB, clB}},
      {"first column coloured: column 1 is the first odd column",
       [](TRVTableItemInfo* t) {
         t->SetColor(rvtcFirstColumnColor, clF);
         t->SetColor(rvtcOddColumnsColor, clA);
         t->SetColor(rvtcEvenColumnsColor, clB);
       },
       true,
       {clF, clA, clB, clA}},
      {"without a first column colour column 0 is odd",
       [](TRVTableItemInfo* t) {
         t->SetColor(rvtcOddColumnsColor, clA);
         t->SetColor(rvtcEvenColumnsColor, clB);
       },
       true,
       {clA, clB, clA, clB}},
      {"last column, and column bands before row bands",
       [](TRVTableItemInfo* t) {
         t->SetColor(rvtcLastColumnColor, clY);
         t->SetColor(rvtcOddColumnsColor, clA);
         t->SetColor(rvtcEvenRowsColor, clB);
       },
       true,
       {clA, clB, clA, clY}},
  };
  for (const Case& c : cases) {
    TRVTableItemInfo* t = BareTable(5, 4);
    c.set(t);
    EXPECT_EQ(c.byColumn ? Row(t, 1) : Column(t, 1), c.expected) << c.what;
  }
}

TEST_F(TableColorsTest, OwnColourOverrideAndWhatLiesBehind) {
  TRVTableItemInfo* t = BareTable(3, 3);
  t->SetColor(rvtcHeadingRowColor, clY);
  t->SetColor(rvtcFirstColumnColor, clF);
  t->SetColor(rvtcOddRowsColor, clA);
  t->SetColor(rvtcOddColumnsColor, clA);
  t->GetCells(0, 0)->SetColor(clMaroon);
  EXPECT_EQ(t->GetCellColor(0, 0, true, true), clMaroon);
  EXPECT_EQ(t->GetCells(0, 0)->GetCellColor(), clMaroon);
  t->SetColor(rvtcCellOverrideColor, clNavy);
  EXPECT_EQ(t->GetCellColor(0, 0, false, false), clNavy);
  EXPECT_EQ(t->GetCellColor(2, 2, false, false), clNavy);
  EXPECT_EQ(t->GetCells(2, 2)->GetColor(), clNavy);

  // Nothing set: none, or the table's colour.
  TRVTableItemInfo* plain = AddTable(Doc(), 2, 2);
  EXPECT_EQ(plain->GetCellColor(1, 1, false, false), clNone);
  EXPECT_EQ(plain->GetCellColor(1, 1, true, true), clWindow);
  EXPECT_EQ(plain->GetCells(1, 1)->GetColor(), clWindow);
  // A table without colour: its paragraph's background, else the document's colour.
  plain->SetColor(rvtcColor, clNone);
  Viewer->SetColor(clTeal);
  EXPECT_EQ(plain->GetCellColor(1, 1, true, true), Doc()->GetColor());
  EXPECT_EQ(plain->GetCellColor(1, 1, true, true), clTeal);
  EXPECT_EQ(plain->GetCellColor(1, 1, true, false), clNone);
  TParaInfo* para = Style.ParaStyles()->Add();
  para->Background()->SetColor(clPurple);
  plain->ParaNo = Style.ParaStyles()->Count() - 1;
  EXPECT_EQ(plain->GetCellColor(1, 1, true, true), clPurple);
  // A paragraph number the style sheet lacks falls back to the document.
  plain->ParaNo = 1000;
  EXPECT_EQ(plain->GetCellColor(1, 1, true, true), clTeal);
}

// A covered slot answers for the cell that covers it, with that cell's row and column.
TEST_F(TableColorsTest, CoveredSlotsAnswerForTheirCell) {
  TRVTableItemInfo* t = BareTable(4, 3);
  t->SetColor(rvtcOddRowsColor, clA);
  t->SetColor(rvtcEvenRowsColor, clB);
  t->Rows()->MergeCells(1, 1, 2, 2, true, false);
  ASSERT_EQ(t->GetCells(2, 2), nullptr);
  EXPECT_EQ(t->GetCellColor(2, 2, false, false), clB);  // row 1's band, not row 2's
  EXPECT_FALSE(t->IsCellTransparent(2, 2));
  t->GetCells(1, 1)->SetOpacity(50000);
  EXPECT_TRUE(t->IsCellTransparent(2, 2));
  EXPECT_TRUE(t->IsTransparentBehindCell(2, 2));
  t->GetCells(1, 1)->SetColor(clY);
  t->GetCells(1, 1)->SetOpacity(100000);
  EXPECT_EQ(t->GetCellColor(2, 1, false, false), clY);
  EXPECT_FALSE(t->IsTransparentBehindCell(2, 2));
}

TEST_F(TableColorsTest, Transparency) {
  TRVTableItemInfo* t = BareTable(1, 2);
  TRVTableCellData* cell = t->GetCells(0, 0);
  // No colour anywhere and a transparent paragraph: the document shows through.
  EXPECT_TRUE(t->IsCellTransparent(0, 0));
  EXPECT_TRUE(t->IsTransparentBehindCell(0, 0));
  // An opaque paragraph background under the table hides the document.
  TParaInfo* para = Style.ParaStyles()->Add();
  para->Background()->SetColor(clPurple);
  t->ParaNo = Style.ParaStyles()->Count() - 1;
  EXPECT_FALSE(t->IsTransparentBehindCell(0, 0));
  EXPECT_TRUE(t->IsCellTransparent(0, 0));
  para->Background()->SetOpacity(99999);
  EXPECT_TRUE(t->IsTransparentBehindCell(0, 0));
  // An opaque table hides it too, a translucent one does not.
  t->SetColor(rvtcColor, clWhite);
  EXPECT_FALSE(t->IsTransparentBehindCell(0, 0));
  t->SetOpacity(50000);
  EXPECT_TRUE(t->IsTransparentBehindCell(0, 0));
  // A band colour makes the cell opaque; a translucent cell is transparent whatever its colour.
  t->SetColor(rvtcOddColumnsColor, clA);
  EXPECT_FALSE(t->IsCellTransparent(0, 0));
  EXPECT_FALSE(t->IsTransparentBehindCell(0, 0));
  EXPECT_TRUE(t->IsCellTransparent(0, 1));
  cell->SetOpacity(99999);
  EXPECT_TRUE(t->IsCellTransparent(0, 0));
  EXPECT_TRUE(t->IsTransparentBehindCell(0, 0));
}

TEST_F(TableColorsTest, RowBoundaries) {
  // 4 x 2 with (0,0) over rows 0-2.
  TRVTableItemInfo* t = AddTable(Doc(), 4, 2);
  t->Rows()->MergeCells(0, 0, 1, 3, true, false);
  ASSERT_TRUE(TableGridIsSound(t));
  EXPECT_EQ(t->GetSplitRowBelow(0), 2);
  EXPECT_EQ(t->GetSplitRowBelow(1), 2);
  EXPECT_EQ(t->GetSplitRowBelow(3), 3);
  EXPECT_EQ(t->GetSplitRowAbove(2), 0);
  EXPECT_EQ(t->GetSplitRowAbove(3), 3);
  EXPECT_FALSE(t->CanSplitBelowRow(0, 0, -1));
  EXPECT_FALSE(t->CanSplitBelowRow(1, 0, -1));
  EXPECT_TRUE(t->CanSplitBelowRow(0, 1, 1));  // column 1 alone is cut freely
  EXPECT_TRUE(t->CanSplitBelowRow(2, 0, -1));
  EXPECT_TRUE(t->CanSplitBelowRow(3, 0, -1));
  EXPECT_TRUE(t->CanSplitBelowRow(4, 0, -1));

  // Chains: (0,1) over rows 0-1 and (1,0) over rows 1-3 push the boundary below to row 3 and
  // the boundary above to row 0; a wide cell is found once across the columns it covers.
  TRVTableItemInfo* u = AddTable(Doc(), 5, 3);
  u->Rows()->MergeCells(0, 1, 2, 2, true, false);
  u->Rows()->MergeCells(1, 0, 1, 3, true, false);
  ASSERT_TRUE(TableGridIsSound(u));
  EXPECT_EQ(u->GetSplitRowBelow(0), 3);
  EXPECT_EQ(u->GetSplitRowAbove(3), 0);
  EXPECT_EQ(u->GetSplitRowAbove(4), 4);
  EXPECT_EQ(u->GetSplitRowBelow(4), 4);
  EXPECT_FALSE(u->CanSplitBelowRow(0, 1, 2));
  EXPECT_TRUE(u->CanSplitBelowRow(1, 1, 2));
  EXPECT_FALSE(u->CanSplitBelowRow(1, 0, 2));
}

}  // namespace
