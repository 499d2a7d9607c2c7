// The grid's structure primitives: the covering cell of a slot, merging and its refusals, best
// widths of merged and unmerged cells, deleting, inserting and splitting, each followed by the
// check of the grid's invariants.
#include <gtest/gtest.h>

#include "RVErrors.h"
#include "TableTestDocs.h"

namespace {

// Exercises the table's row collection directly: each test builds a small table, changes its
// structure through Rows(), then reads spans, sizes, colours and text back through the cells. The
// soundness check runs as an ASSERT before those reads, because a broken grid could hand out null
// cells that the following lines would dereference. MergeCells takes the top row, the left column,
// then the number of columns and the number of rows, so (0, 0, 3, 2) covers columns 0-2 of rows
// 0-1.
class GridTest : public TableFixture {
 protected:
  // A table that no document holds yet (its structure changes record nothing).
  std::unique_ptr<TRVTableItemInfo> NewTable(Integer Rows, Integer Cols) {
    return std::make_unique<TRVTableItemInfo>(Rows, Cols, Doc());
  }
  // A slot covered by a merged cell gives nullptr here, not the covering cell, so callers must
  // pass the position where a cell starts.
  static TRVTableCellData* Cell(TRVTableItemInfo* T, Integer R, Integer C) { return T->GetCells(R, C); }
};

TEST_F(GridTest, MainCellOfACoveredSlotIsTheMergedCell) {
  auto t = NewTable(3, 3);
  TRVTableCellData* first = Cell(t.get(), 0, 0);
  t->Rows()->MergeCells(0, 0, 2, 2, true, false);
  ASSERT_TRUE(TableGridIsSound(t.get()));
  // Starting at -1 makes sure that the zeros checked below were really written by GetMainCell.
  Integer mr = -1, mc = -1;
  EXPECT_EQ(t->Rows()->GetMainCell(1, 1, mr, mc), first);
  EXPECT_EQ(mr, 0);
  EXPECT_EQ(mc, 0);
  // A slot holding a cell answers that cell where it is.
  EXPECT_EQ(t->Rows()->GetMainCell(2, 1, mr, mc), Cell(t.get(), 2, 1));
  EXPECT_EQ(mr, 2);
  EXPECT_EQ(mc, 1);
}

TEST_F(GridTest, SlotAccessNeverLeavesTheGrid) {
  auto t = NewTable(2, 2);
  // A broken grid: a nil slot that no cell covers.
  delete t->Rows()->Get(1)->Extract(1);
  Integer mr, mc;
  EXPECT_THROW(t->Rows()->GetMainCell(1, 1, mr, mc), EListError);
  // A new cell fills the hole again, so that the soundness checks below judge the failed merges
  // and not the damage done above.
  t->Rows()->Get(1)->Put(1, t->Rows()->NewCell(t->Rows()->Get(1)));
  ASSERT_TRUE(TableGridIsSound(t.get()));
  // A merge whose left column lies outside its row changes nothing.
  EXPECT_THROW(t->Rows()->MergeCells(0, 5, 1, 2, true, true), EListError);
  EXPECT_THROW(t->Rows()->MergeCells(0, -1, 2, 2, true, true), EListError);
  // Row 4 does not exist in a table of two rows; a bad top row raises the same error as a bad left
  // column.
  EXPECT_THROW(t->Rows()->MergeCells(4, 0, 2, 2, true, true), EListError);
  EXPECT_TRUE(TableGridIsSound(t.get()));
  EXPECT_EQ(Cell(t.get(), 0, 0)->ColSpan(), 1);
}

TEST_F(GridTest, MergingJoinsTheDocumentsRowByRow) {
  auto t = NewTable(3, 3);
  SetCellText(Cell(t.get(), 0, 0), u"A");
  SetCellText(Cell(t.get(), 0, 1), u"B");
  SetCellText(Cell(t.get(), 1, 0), u"C");
  SetCellText(Cell(t.get(), 1, 1), u"D");
  // The fifth argument can stay false: row 2 and column 2 lie outside the rectangle, so no row or
  // column loses its last own cell.
  t->Rows()->MergeCells(0, 0, 2, 2, false, true);
  ASSERT_TRUE(TableGridIsSound(t.get()));
  TRVTableCellData* m = Cell(t.get(), 0, 0);
  EXPECT_EQ(TableCellText(m), "A|B|C|D");
  EXPECT_EQ(m->ColSpan(), 2);
  EXPECT_EQ(m->RowSpan(), 2);
  // Item 0 opens the document anyway; each later item must start a paragraph, or the joined texts
  // would run together on one line.
  for (Integer i = 1; i < m->ItemCount(); ++i) EXPECT_TRUE(m->IsParaStart(i));
  // Cells holding only their empty line add nothing.
  SetCellText(Cell(t.get(), 2, 0), u"E");
  // Both cells of column 2 in rows 1-2 are empty, and the cell at (1, 2) now also covers (2, 2).
  t->Rows()->MergeCells(1, 2, 1, 2, false, true);
  // This rectangle takes in slot (2, 2), which belongs to the cell starting one row higher. The
  // test asks for a sound grid and an unchanged text, and leaves the resulting span open.
  t->Rows()->MergeCells(2, 0, 3, 1, true, true);
  ASSERT_TRUE(TableGridIsSound(t.get()));
  EXPECT_EQ(TableCellText(Cell(t.get(), 2, 0)), "E");
}

TEST_F(GridTest, MergeRectanglesThatAreEmptyOrBrokenOrRefused) {
  TTableBeepCounter beeps;
  auto t = NewTable(3, 2);
  // A rectangle of one cell has nothing to join and is not a refusal, so no beep is counted.
  t->Rows()->MergeCells(0, 0, 1, 1, false, true);
  EXPECT_EQ(TTableBeepCounter::Count(), 0);
  try {
    // A width of zero columns is an error in the call and raises, unlike the refused merge below,
    // which beeps and returns.
    t->Rows()->MergeCells(0, 0, 0, 3, false, true);
    ADD_FAILURE() << "no error";
  } catch (const EVazeVedaError& e) {
    EXPECT_EQ(e.Message(), u"Parameters for cell merging are not correct");
  }
  // Rows 0 and 1 over all columns would leave row 1 without a cell of its own.
  t->Rows()->MergeCells(0, 0, 2, 2, false, true);
  EXPECT_EQ(TTableBeepCounter::Count(), 1);
  EXPECT_EQ(Cell(t.get(), 0, 0)->RowSpan(), 1);
  // The slot still has its own cell, which shows that the refusal came before anything was
  // changed.
  ASSERT_NE(Cell(t.get(), 1, 0), nullptr);
  // The same rectangle goes through once the fifth argument is true: it permits merges that leave
  // a whole row or column without a cell of its own.
  t->Rows()->MergeCells(0, 0, 2, 2, true, true);
  EXPECT_EQ(TTableBeepCounter::Count(), 1);
  EXPECT_EQ(Cell(t.get(), 0, 0)->RowSpan(), 2);
  EXPECT_EQ(Cell(t.get(), 0, 0)->ColSpan(), 2);
  ASSERT_TRUE(TableGridIsSound(t.get()));
  // A covered top-left slot, and a rectangle the merged cell already spans: nothing.
  t->Rows()->MergeCells(1, 1, 2, 2, true, true);
  t->Rows()->MergeCells(0, 0, 2, 2, true, true);
  EXPECT_EQ(TTableBeepCounter::Count(), 1);
  ASSERT_TRUE(TableGridIsSound(t.get()));
}

TEST_F(GridTest, MergedAndUnmergedBestWidths) {
  struct TCase {
    const char* Name;
    Integer Rows, Cols;
    // Positive values are lengths, negative ones percentages, and 0 means no width is set.
    std::vector<TRVHTMLLength> Widths;  // row by row
    TRVHTMLLength Expected;
  };
  // Widths are added along a row and the rows then compete. In the fourth case row 0 gives 100 +
  // 20 = 120 and row 1 gives 200 + 0, so 200 wins; in the third, the -20 of row 1 beats the 120 of
  // row 0.
  for (const TCase& c : {TCase{"lengths add up", 1, 2, {100, 50}, 150},
                         TCase{"a percentage wins over lengths", 1, 2, {-30, 100}, -30},
                         TCase{"a percentage row wins over a length row", 2, 2, {100, 20, -20, 0}, -20},
                         TCase{"the wider length row", 2, 2, {100, 20, 200, 0}, 200},
                         TCase{"the larger percentage", 2, 1, {-20, -40}, -40}}) {
    SCOPED_TRACE(c.Name);
    auto t = NewTable(c.Rows, c.Cols);
    for (Integer r = 0, k = 0; r < c.Rows; ++r)
      for (Integer col = 0; col < c.Cols; ++col) Cell(t.get(), r, col)->SetBestWidth(c.Widths[k++]);
    t->Rows()->MergeCells(0, 0, c.Cols, c.Rows, true, true);
    EXPECT_EQ(Cell(t.get(), 0, 0)->BestWidth(), c.Expected);
  }
  // The width is shared among ten columns: 100 gives 10 each, while 5 and -5 would divide to 0,
  // which means no width, and are therefore held at 1 and -1.
  for (TRVHTMLLength w : {5, -5, 100}) {
    SCOPED_TRACE(w);
    auto t = NewTable(1, 10);
    t->Rows()->MergeCells(0, 0, 10, 1, true, false);
    Cell(t.get(), 0, 0)->SetBestWidth(w);
    // The third argument splits the rows and the fourth the columns; the cell is one row high, so
    // splitting the columns is enough.
    t->Rows()->UnmergeCell(0, 0, false, true);
    ASSERT_TRUE(TableGridIsSound(t.get()));
    for (Integer col = 0; col < 10; ++col)
      EXPECT_EQ(Cell(t.get(), 0, col)->BestWidth(), w == 100 ? 10 : (w > 0 ? 1 : -1));
  }
}

TEST_F(GridTest, UnmergingGivesNewCellsTheAttributes) {
  auto t = NewTable(3, 3);
  t->Rows()->MergeCells(0, 0, 3, 2, true, false);
  TRVTableCellData* m = Cell(t.get(), 0, 0);
  SetCellText(m, u"content");
  m->SetColor(clRed);
  m->SetBestHeight(30);
  t->Rows()->UnmergeCell(0, 0, true, true);
  ASSERT_TRUE(TableGridIsSound(t.get()));
  for (Integer r = 0; r < 2; ++r)
    for (Integer c = 0; c < 3; ++c) {
      TRVTableCellData* cell = Cell(t.get(), r, c);
      EXPECT_EQ(cell->Color(), clRed);
      // The rows share the height; the columns are copied without sizes.
      EXPECT_EQ(cell->BestHeight(), c == 0 ? 15 : 0);
      if (r || c) { EXPECT_EQ(TableCellText(cell), ""); }
    }
  // The merged cell survives as the top-left one, so the pointer taken before the split stays
  // valid and the text remains there.
  EXPECT_EQ(TableCellText(m), "content");
}

TEST_F(GridTest, DeletingRows) {
  auto t = NewTable(3, 2);
  TRVTableCellData* kept = Cell(t.get(), 0, 0);
  try {
    // Taking every row is refused with an exception, and the row count checked below shows that
    // nothing was removed first.
    t->Rows()->DeleteRows(0, 5, false);
    ADD_FAILURE() << "no error";
  } catch (const EVazeVedaError& e) {
    EXPECT_EQ(e.Message(), u"Invalid row or column index");
  }
  EXPECT_EQ(t->RowCount(), 3);
  EXPECT_THROW(t->Rows()->DeleteRows(3, 1, false), EVazeVedaError);
  EXPECT_THROW(t->Rows()->DeleteRows(1, 0, false), EVazeVedaError);
  // A count that reaches past the end is cut to the rows present: rows 1 and 2 go and row 0 stays.
  t->Rows()->DeleteRows(1, 5, false);
  EXPECT_EQ(t->RowCount(), 1);
  EXPECT_EQ(Cell(t.get(), 0, 0), kept);
  ASSERT_TRUE(TableGridIsSound(t.get()));
}

TEST_F(GridTest, DeletingTheTopOfATallCellLeavesItsLowerPart) {
  auto t = NewTable(3, 1);
  t->Rows()->MergeCells(0, 0, 1, 3, true, false);
  TRVTableCellData* tall = Cell(t.get(), 0, 0);
  tall->SetColor(clRed);
  tall->SetBestHeight(30);
  SetCellText(tall, u"gone");
  t->Rows()->DeleteRows(0, 1, false);
  ASSERT_TRUE(TableGridIsSound(t.get()));
  ASSERT_EQ(t->RowCount(), 2);
  // The cell is fetched again because the row that held the old one is gone. What remains takes
  // over the colour and two of the three row shares of the height, 30 - 10 = 20, but not the text.
  TRVTableCellData* lower = Cell(t.get(), 0, 0);
  EXPECT_EQ(lower->Color(), clRed);
  EXPECT_EQ(lower->RowSpan(), 2);
  EXPECT_EQ(lower->BestHeight(), 20);
  EXPECT_EQ(lower->ItemCount(), 1);
  EXPECT_EQ(TableCellText(lower), "");
}

TEST_F(GridTest, DeletingRowsAndColumnsShrinksCellsReachingIn) {
  auto t = NewTable(4, 4);
  t->Rows()->MergeCells(0, 0, 2, 3, true, false);
  Cell(t.get(), 0, 0)->SetBestHeight(30);
  Cell(t.get(), 0, 0)->SetBestWidth(40);
  // Row 1 lies inside the merged cell, which loses one of its three rows and a third of its
  // height: 30 becomes 20.
  t->Rows()->DeleteRows(1, 1, true);
  ASSERT_TRUE(TableGridIsSound(t.get()));
  EXPECT_EQ(Cell(t.get(), 0, 0)->RowSpan(), 2);
  EXPECT_EQ(Cell(t.get(), 0, 0)->BestHeight(), 20);
  // Of the deleted columns 1 and 2, the merged cell covers just column 1, so its span drops from 2
  // to 1 and its width from 40 to 20.
  t->Rows()->DeleteCols(1, 2, true);
  ASSERT_TRUE(TableGridIsSound(t.get()));
  EXPECT_EQ(t->ColCount(), 2);
  EXPECT_EQ(Cell(t.get(), 0, 0)->ColSpan(), 1);
  EXPECT_EQ(Cell(t.get(), 0, 0)->BestWidth(), 20);
  EXPECT_THROW(t->Rows()->DeleteCols(0, 3, false), EVazeVedaError);
  EXPECT_THROW(t->Rows()->InsertCols(3, 1, -1, false), EVazeVedaError);
  // Three rows are left by now, so 3 is no valid row to copy from, although the insert position
  // itself is fine.
  EXPECT_THROW(t->Rows()->InsertRows(0, 1, 3, false), EVazeVedaError);
}

TEST_F(GridTest, InsertingCopiesTheNeighbourAndWidensCellsAcrossThePlace) {
  auto t = NewTable(2, 3);
  t->Rows()->MergeCells(0, 0, 2, 1, true, false);
  Cell(t.get(), 1, 1)->SetColor(clBlue);
  // Two columns go in before column 1, copied from column 1 as numbered before the insertion. The
  // place lies inside the cell spanning columns 0-1, which grows from 2 to 4 columns instead of
  // being copied.
  t->Rows()->InsertCols(1, 2, 1, false);
  ASSERT_TRUE(TableGridIsSound(t.get()));
  EXPECT_EQ(t->ColCount(), 5);
  EXPECT_EQ(Cell(t.get(), 0, 0)->ColSpan(), 4);
  EXPECT_EQ(Cell(t.get(), 1, 1)->Color(), clBlue);
  EXPECT_EQ(Cell(t.get(), 1, 2)->Color(), clBlue);
  // Rows appended at the end widen nothing.
  t->Rows()->InsertRows(2, 2, 1, false);
  ASSERT_TRUE(TableGridIsSound(t.get()));
  EXPECT_EQ(t->RowCount(), 4);
  EXPECT_EQ(Cell(t.get(), 0, 0)->RowSpan(), 1);
  EXPECT_EQ(Cell(t.get(), 3, 2)->Color(), clBlue);
}

TEST_F(GridTest, CopiesStopBeforeSlotsThatWidenedCellsCover) {
  // Column 2's cell spans rows 0-1; the cell of row 1 spans columns 0-1 and reaches the place
  // where columns go in: the copies of column 2 may not span into row 1.
  auto t = NewTable(3, 3);
  t->Rows()->MergeCells(0, 2, 1, 2, true, false);
  t->Rows()->MergeCells(1, 0, 2, 1, true, false);
  t->Rows()->InsertCols(1, 1, 2, false);
  ASSERT_TRUE(TableGridIsSound(t.get()));
  EXPECT_EQ(Cell(t.get(), 0, 1)->RowSpan(), 1);
  EXPECT_EQ(Cell(t.get(), 1, 0)->ColSpan(), 3);
  // The same with rows: row 2's cell spans columns 0-1; the cell of column 1 spans rows 0-1.
  auto u = NewTable(3, 3);
  u->Rows()->MergeCells(2, 0, 2, 1, true, false);
  u->Rows()->MergeCells(0, 1, 1, 2, true, false);
  u->Rows()->InsertRows(1, 1, 2, false);
  ASSERT_TRUE(TableGridIsSound(u.get()));
  // The tall cell grows from two rows to three and so covers (1, 1). The copy of row 2's wide cell
  // therefore has to end at column 0.
  EXPECT_EQ(u->GetCells(0, 1)->RowSpan(), 3);
  EXPECT_EQ(u->GetCells(1, 0)->ColSpan(), 1);
}

TEST_F(GridTest, SplittingCells) {
  auto t = NewTable(2, 1);
  // The result is the number of columns added to the table: one column cut in three needs two
  // more, and the cell in row 1 widens to 3 to keep the grid whole.
  EXPECT_EQ(t->Rows()->SplitCellVertically(0, 0, 3), 2);
  ASSERT_TRUE(TableGridIsSound(t.get()));
  EXPECT_EQ(t->ColCount(), 3);
  EXPECT_EQ(Cell(t.get(), 0, 1)->ColSpan(), 1);
  EXPECT_EQ(Cell(t.get(), 1, 0)->ColSpan(), 3);

  auto u = NewTable(1, 4);
  u->Rows()->MergeCells(0, 0, 4, 1, true, false);
  // Four spanned columns divide evenly into two cells of two, so existing column borders suffice
  // and none is added.
  EXPECT_EQ(u->Rows()->SplitCellVertically(0, 0, 2), 0);
  ASSERT_TRUE(TableGridIsSound(u.get()));
  EXPECT_EQ(u->GetCells(0, 0)->ColSpan(), 2);
  EXPECT_EQ(u->GetCells(0, 2)->ColSpan(), 2);

  auto v = NewTable(1, 2);
  EXPECT_EQ(v->Rows()->SplitCellHorizontally(0, 1, 3), 2);
  ASSERT_TRUE(TableGridIsSound(v.get()));
  EXPECT_EQ(v->RowCount(), 3);
  EXPECT_EQ(v->GetCells(0, 0)->RowSpan(), 3);
  EXPECT_EQ(v->GetCells(2, 1)->RowSpan(), 1);
  // Splitting into one part changes nothing and adds no rows. The next call halves both columns,
  // which adds one column for each.
  EXPECT_EQ(v->Rows()->SplitCellsHorizontally(0, 0, 2, 3, 1), 0);
  EXPECT_EQ(v->Rows()->SplitCellsVertically(0, 0, 2, 3, 2), 2);
  ASSERT_TRUE(TableGridIsSound(v.get()));
}

TEST_F(GridTest, RowHelpers) {
  auto t = NewTable(3, 2);
  Cell(t.get(), 1, 0)->SetBestHeight(7);
  EXPECT_EQ(t->Rows()->Get(1)->GetBestHeight(), 7);
  t->Rows()->MergeCells(0, 0, 2, 2, true, false);
  // Row 1's slots are all covered from above.
  EXPECT_EQ(t->Rows()->Get(1)->GetHeight(), 10);
  // The cell that asked for a height of 7 was merged away, and the covering cell starts in row 0,
  // so it does not count for this row.
  EXPECT_EQ(t->Rows()->Get(1)->GetBestHeight(), 0);
  EXPECT_FALSE(t->Rows()->Get(2)->HasCellEndingWithin(2, 3, 1));
  EXPECT_TRUE(t->Rows()->Get(2)->HasCellEndingWithin(2, 0, 3));
  EXPECT_FALSE(t->Rows()->Get(0)->HasCellEndingWithin(0, 0, 1));
}

TEST_F(GridTest, ColumnMeasures) {
  auto t = NewTable(2, 3);
  Cell(t.get(), 0, 0)->SetBestWidth(40);
  Cell(t.get(), 1, 0)->SetBestWidth(60);
  Cell(t.get(), 0, 1)->SetBestWidth(50);
  Cell(t.get(), 1, 1)->SetBestWidth(-25);
  t->Rows()->MergeCells(0, 2, 1, 2, true, false);
  Cell(t.get(), 0, 2)->SetBestWidth(-10);
  EXPECT_EQ(t->Rows()->GetColBestWidth(0), 60);
  // One percentage cell is enough to make the column's length 0, even though the other cell asks
  // for 50. The percentage is read by the next call instead: 25 % of 400 is 100.
  EXPECT_EQ(t->Rows()->GetColBestWidth(1), 0);
  EXPECT_EQ(t->Rows()->GetColPercentWidth(1, 400), 100);
  EXPECT_FALSE(t->Rows()->IsPercentCol(0));
  EXPECT_TRUE(t->Rows()->IsPercentCol(1));
  EXPECT_TRUE(t->Rows()->IsPercentCol(2));
  // A percentage cell spanning columns makes its last column a percentage one.
  auto u = NewTable(2, 3);
  u->Rows()->MergeCells(1, 0, 2, 1, true, false);
  u->GetCells(1, 0)->SetBestWidth(-50);
  EXPECT_FALSE(u->Rows()->IsPercentCol(0));
  EXPECT_TRUE(u->Rows()->IsPercentCol(1));
  EXPECT_FALSE(u->Rows()->IsPercentCol(2));
}

TEST_F(GridTest, EmptyingCellsInPlaceKeepsTheirFirstStyles) {
  auto t = NewTable(1, 2);
  TRVTableCellData* cell = Cell(t.get(), 0, 1);
  // A new cell already holds an empty line, which must go first so that the item with text style 2
  // and paragraph style 1 becomes item 0.
  cell->Clear();
  cell->AddNL(u"x", 2, 1);
  cell->AddNL(u"y", 0, 0);
  TRVIntegerList rows, cols;
  rows.Add(0);
  cols.Add(1);
  t->Rows()->ClearCells(nullptr, rows, cols, nullptr);
  // The same cell object must remain in the slot: its contents are replaced by one empty line with
  // the styles of the former first item, and those of the second are dropped.
  EXPECT_EQ(Cell(t.get(), 0, 1), cell);
  ASSERT_EQ(cell->ItemCount(), 1);
  EXPECT_EQ(cell->GetItem(0)->StyleNo, 2);
  EXPECT_EQ(cell->GetItem(0)->ParaNo, 1);
  EXPECT_EQ(TableCellText(cell), "");
}

}  // namespace
