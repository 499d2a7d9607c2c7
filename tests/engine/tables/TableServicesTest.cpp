// What documents ask of a table besides layout and output: cells as sub-documents in reading
// order and the chosen cell, style maintenance and unit conversion reaching into (nested) cells,
// heading rows and page breaks, copying properties, the table's place in the outermost document,
// and the walkers of the document (search, live spelling, unused styles) stepping into cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "CRVFData.h"
#include "RVFieldItems.h"
#include "TableTestDocs.h"
#include "TypInfo.h"
#include "engine/layout/ViewerOnForm.h"

namespace {

using TPos = std::pair<Integer, Integer>;

// Fixture for the table tests that run on the shared Viewer and Editor. Its helpers either build
// nested tables or take snapshots (property values, saved bytes) that a test compares before and
// after a change.
class TableServicesTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    Viewer->SetBounds(0, 0, 640, 400);
    Editor->SetBounds(0, 0, 640, 400);
  }
  // Yields (-9, -9) for an empty pointer as well as for a record of another type, because
  // dynamic_cast gives null in both cases. That pair is neither a cell nor the (-1, -1) used for
  // "none", so a missing record can't pass for an expected position.
  static TPos StorePos(const std::unique_ptr<TRVStoreSubRVData>& Store) {
    auto* s = dynamic_cast<TRVTableStoreSubRVData*>(Store.get());
    return s ? TPos(s->Row, s->Col) : TPos(-9, -9);
  }
  // The cell takes ownership of the new table. The raw pointer is fetched before the move, since
  // the unique_ptr is empty afterwards, and it is good only while the item stays in the cell.
  static TRVTableItemInfo* AddNested(TRVTableCellData* Cell, Integer Rows, Integer Cols) {
    auto table = std::make_unique<TRVTableItemInfo>(Rows, Cols, Cell);
    TRVTableItemInfo* raw = table.get();
    Cell->AddItem(u"", std::move(table));
    return raw;
  }
  // Snapshot of the published values in property-list order, so two results can be compared with
  // ==. Properties of class type are left out, which means a change inside an object such as
  // VisibleBorders doesn't show here.
  static std::vector<TPropValue> Props(TRVTableItemInfo* T) {
    std::vector<TPropValue> values;
    for (const TPropInfo* p : GetPropList(TRVTableItemInfo::StaticClass()))
      if (p->Kind != TTypeKind::tkClass)
        values.push_back(GetPropValue(T, UnicodeString(p->Name.begin(), p->Name.end())));
    return values;
  }
  // Saved form of the editor's document, used as a second snapshot beside Props: it also covers
  // content that the property list doesn't give.
  std::string EditorRVF() {
    TMemoryStream s;
    Editor->SaveRVFToStream(s, false);
    return s.Bytes();
  }
};

// ---- the sub-document protocol

TEST_F(TableServicesTest, SubDocumentRequestsAnswerTheCellsAndTheirPositions) {
  struct TCase {
    const char* Name;
    Integer Rows, Cols;
    // May be empty: rows that need no change to the grid pass nullptr, so the loop tests it before
    // calling.
    std::function<void(TRVTableItemInfo*)> Prepare;
    TRVSubRVDataPos Position;
    TPos From;      // the record handed in (-1: none)
    TPos Expected;  // (-1, -1): nil
  };
  // MergeCells takes row, column, column span, row span. In the 2 by 3 grids, (1, 1, 2, 1) lets
  // cell (1,1) cover (1,2), while (0, 2, 1, 2) lets (0,2) cover it from above. Either way the last
  // slot holds no cell and rvdLast has to step back to (1,1).
  const TCase cases[] = {
      {"no rows, first", 1, 1, [](TRVTableItemInfo* t) { t->Rows()->Clear(); }, rvdFirst, {0, 0}, {-1, -1}},
      {"no rows, next", 1, 1, [](TRVTableItemInfo* t) { t->Rows()->Clear(); }, rvdNext, {0, 0}, {-1, -1}},
      {"no rows, chosen", 1, 1, [](TRVTableItemInfo* t) { t->Rows()->Clear(); }, rvdChosenDown, {0, 0}, {-1, -1}},
      {"first", 2, 2, nullptr, rvdFirst, {-1, -1}, {0, 0}},
      {"last of a plain grid", 2, 2, nullptr, rvdLast, {-1, -1}, {1, 1}},
      {"last slot covered from the left", 2, 3,
       [](TRVTableItemInfo* t) { t->Rows()->MergeCells(1, 1, 2, 1, true, false); }, rvdLast, {-1, -1}, {1, 1}},
      {"last slot covered from above", 2, 3,
       [](TRVTableItemInfo* t) { t->Rows()->MergeCells(0, 2, 1, 2, true, false); }, rvdLast, {-1, -1}, {1, 1}},
      {"next from the end of a row", 2, 2, nullptr, rvdNext, {0, 1}, {1, 0}},
      {"prev from the first cell", 2, 2, nullptr, rvdPrev, {0, 0}, {-1, -1}},
      {"next from the last cell", 2, 2, nullptr, rvdNext, {1, 1}, {-1, -1}},
      {"next without a record", 2, 2, nullptr, rvdNext, {-1, -1}, {-1, -1}},
      {"next from outside the grid", 2, 2, nullptr, rvdNext, {5, 0}, {-1, -1}},
      {"chosen down", 2, 2,
       [](TRVTableItemInfo* t) {
         // The fields are written directly, without ChooseCell, so only the lookup is tested. The
         // record handed in says (0,0), yet the answer is (1,0): a request for the chosen cell
         // goes by these fields and not by the record.
         t->ChosenCellRow = 1;
         t->ChosenCellCol = 0;
       },
       rvdChosenDown, {0, 0}, {1, 0}},
      {"chosen up, a covered slot", 2, 2,
       [](TRVTableItemInfo* t) {
         // Cell (0,0) now covers (0,1). The chosen position names the covered slot, and the
         // request must answer with the covering cell and put (0,0) into the record.
         t->Rows()->MergeCells(0, 0, 2, 1, true, false);
         t->ChosenCellRow = 0;
         t->ChosenCellCol = 1;
       },
       rvdChosenUp, {0, 0}, {0, 0}},
      {"no chosen cell", 2, 2, nullptr, rvdChosenDown, {0, 0}, {-1, -1}},
      {"chosen cell outside the grid", 2, 2,
       [](TRVTableItemInfo* t) {
         // Row 4 doesn't exist in a grid of two rows; the lookup must answer nil instead of
         // indexing with it.
         t->ChosenCellRow = 4;
         t->ChosenCellCol = 0;
       },
       rvdChosenUp, {0, 0}, {-1, -1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new table for each case, so merges, cleared rows and chosen positions don't carry over to
    // the next one.
    TRVTableItemInfo t(c.Rows, c.Cols, Doc());
    if (c.Prepare) c.Prepare(&t);
    std::unique_ptr<TRVStoreSubRVData> store;
    // With no From position the pointer stays empty. For rvdFirst and rvdLast the call then has to
    // create the record itself, which the StorePos check below relies on.
    if (c.From.first >= 0) store = std::make_unique<TRVTableStoreSubRVData>(c.From.first, c.From.second);
    // The record is passed by reference and works both ways: it tells where the walk stands and
    // comes back holding the position of the returned cell, or empty when there is none.
    TCustomRVData* sub = t.GetSubRVData(store, c.Position, nullptr);
    if (c.Expected.first < 0) {
      EXPECT_EQ(sub, nullptr);
      EXPECT_EQ(store, nullptr);  // freed
    } else {
      EXPECT_EQ(sub, t.GetCells(c.Expected.first, c.Expected.second));
      EXPECT_EQ(StorePos(store), c.Expected);
    }
  }
  // A record of another kind is no position in this table.
  TRVTableItemInfo t(2, 2, Doc());
  // An object of the base record type carries no row or column. The request must give nil and
  // still free the record, just as at the end of a walk.
  std::unique_ptr<TRVStoreSubRVData> foreign = std::make_unique<TRVStoreSubRVData>();
  EXPECT_EQ(t.GetSubRVData(foreign, rvdNext, nullptr), nullptr);
  EXPECT_EQ(foreign, nullptr);
  // A current document that is no cell of this table is not found.
  TRVTableItemInfo other(1, 1, Doc());
  // The record alone would lead from (0,0) to (0,1). The result is nil because a current document,
  // when given, decides the position, and this one belongs to another table.
  std::unique_ptr<TRVStoreSubRVData> store = std::make_unique<TRVTableStoreSubRVData>(0, 0);
  EXPECT_EQ(t.GetSubRVData(store, rvdNext, other.GetCells(0, 0)), nullptr);
}

TEST_F(TableServicesTest, WalksVisitEveryCellOnceInReadingOrder) {
  // A fixed seed makes the sequence of grids repeatable, so the round number in a failure message
  // is enough to find the grid again.
  std::mt19937 gen(90);
  auto rnd = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(gen); };
  for (int round = 0; round < 200; ++round) {
    const Integer rows = rnd(1, 6), cols = rnd(1, 6);
    TRVTableItemInfo t(rows, cols, Doc());
    for (int m = rnd(0, 4); m > 0; --m) {
      const Integer r = rnd(0, rows - 1), c = rnd(0, cols - 1);
      if (t.Rows()->CanMergeCells(r, c, rnd(1, cols - c), rnd(1, rows - r), true))
        t.Rows()->MergeCells(r, c, rnd(1, cols - c), rnd(1, rows - r), true, false);
    }
    // The expected list below is read from the grid itself, so it means something only if the
    // merges left the grid sound. ASSERT ends the test here otherwise.
    ASSERT_TRUE(TableGridIsSound(&t));
    std::vector<TRVTableCellData*> expected;
    // Covered slots give null and are skipped. What remains, row by row and left to right, is the
    // reading order, with each merged cell standing at its top left slot.
    for (Integer r = 0; r < rows; ++r)
      for (Integer c = 0; c < cols; ++c)
        if (TRVTableCellData* cell = t.GetCells(r, c)) expected.push_back(cell);
    // The same walk is done twice: once with the position taken from the record alone, once with
    // the current cell passed along as well. Both must give the same sequence.
    for (bool byDocument : {false, true}) {
      SCOPED_TRACE(testing::Message() << "round " << round << (byDocument ? " by document" : " by record"));
      std::vector<TRVTableCellData*> down, up;
      std::unique_ptr<TRVStoreSubRVData> store;
      for (TCustomRVData* sub = t.GetSubRVData(store, rvdFirst, nullptr); sub;
           sub = t.GetSubRVData(store, rvdNext, byDocument ? sub : nullptr)) {
        down.push_back(static_cast<TRVTableCellData*>(sub));
        // Guards against a walk that never ends: as soon as more cells come than the grid has, the
        // test stops.
        ASSERT_LE(down.size(), expected.size());
        Integer r, c;
        // Asks the table independently where the returned cell lies, so the record is checked
        // against the grid and not merely against the walk that filled it.
        ASSERT_TRUE(t.GetCellPosition(down.back(), r, c));
        ASSERT_EQ(StorePos(store), TPos(r, c));
      }
      EXPECT_EQ(down, expected);
      // Running off the end must leave the record empty. The backward walk below reuses the same
      // variable and starts from that state.
      EXPECT_EQ(store, nullptr);
      for (TCustomRVData* sub = t.GetSubRVData(store, rvdLast, nullptr); sub;
           sub = t.GetSubRVData(store, rvdPrev, byDocument ? sub : nullptr)) {
        up.push_back(static_cast<TRVTableCellData*>(sub));
        ASSERT_LE(up.size(), expected.size());
      }
      EXPECT_EQ(up, std::vector<TRVTableCellData*>(expected.rbegin(), expected.rend()));
    }
  }
}

TEST_F(TableServicesTest, ChoosingACellInAViewer) {
  Doc()->AddNL(u"before", 0, 0);
  TRVTableItemInfo* t = AddTable(Doc(), 2, 2);
  Doc()->AddNL(u"after", 0, 0);
  for (Integer i = 0; i < 4; ++i) SetCellText(t->GetCells(i / 2, i % 2), u"some cell text");
  Viewer->Format();
  TRVTableCellData* cell = t->GetCells(1, 0);
  // Set before the cell is chosen, to show that choosing keeps a selection the cell already has.
  // Offsets count from 1, so 3 to 7 takes the four characters "me c".
  cell->SetSelectionBounds(0, 3, 0, 7);
  t->ChooseCell(1, 0);
  EXPECT_EQ(Doc()->GetChosenRVData(), cell);
  EXPECT_EQ(Doc()->GetChosenItem(), t);
  EXPECT_EQ(TPos(t->ChosenCellRow, t->ChosenCellCol), TPos(1, 0));
  Integer sn, so, en, eo;
  // The qualified name switches off virtual dispatch, so this reads the selection of the outer
  // document through the base implementation and no override can redirect it.
  Doc()->TCustomRVFormattedData::GetSelectionBoundsEx(sn, so, en, eo, false);
  // Item 1 is the table, and offset 1 is the place behind it. Start and end are equal, so the
  // outer document has only a caret position there while the real selection lives in the cell.
  EXPECT_EQ(std::vector<Integer>({sn, so, en, eo}), std::vector<Integer>({1, 1, 1, 1}));
  cell->GetSelectionBoundsEx(sn, so, en, eo, false);
  EXPECT_EQ(std::vector<Integer>({sn, so, en, eo}), std::vector<Integer>({0, 3, 0, 7}));
  EXPECT_TRUE(t->ChosenCellHasSelection());
  // Choosing it again changes nothing; a covered slot chooses the cell over it.
  t->ChooseCell(1, 0);
  EXPECT_EQ(Doc()->GetChosenRVData(), cell);
  t->UnassignChosenCell();
  EXPECT_EQ(TPos(t->ChosenCellRow, t->ChosenCellCol), TPos(-1, -1));
  EXPECT_EQ(Doc()->GetChosenRVData(), nullptr);
  EXPECT_FALSE(t->ChosenCellHasSelection());
  // Cell (0,0) now covers (0,1), so choosing column 1 must end at (0,0). The layout is rebuilt
  // before the choice because the merge changed the cells.
  t->Rows()->MergeCells(0, 0, 2, 1, true, false);
  Viewer->Format();
  t->ChooseCell(0, 1);
  EXPECT_EQ(TPos(t->ChosenCellRow, t->ChosenCellCol), TPos(0, 0));
  EXPECT_EQ(Doc()->GetChosenRVData(), t->GetCells(0, 0));
  // Row 7 lies outside the grid. The request is ignored and the earlier choice stays, instead of
  // being cleared.
  t->ChooseCell(7, 0);
  EXPECT_EQ(TPos(t->ChosenCellRow, t->ChosenCellCol), TPos(0, 0));
  // A chosen position that a change left covered or outside is put right when checked.
  t->ChosenCellCol = 1;
  // Position (0,1) is covered by (0,0), so validation moves the choice to the covering cell. For
  // row 3, further down, no cell covers the position and both fields drop to -1.
  t->ValidateChosenCell();
  EXPECT_EQ(TPos(t->ChosenCellRow, t->ChosenCellCol), TPos(0, 0));
  t->ChosenCellRow = 3;
  t->ValidateChosenCell();
  EXPECT_EQ(TPos(t->ChosenCellRow, t->ChosenCellCol), TPos(-1, -1));
  // Cleaning up with nothing chosen must be harmless and leave both fields at -1.
  t->CleanUpChosen();
  EXPECT_EQ(TPos(t->ChosenCellRow, t->ChosenCellCol), TPos(-1, -1));
}

TEST_F(TableServicesTest, TheTableIsInsideASelectionThatCoversIt) {
  Doc()->AddNL(u"before", 0, 0);
  TRVTableItemInfo* t = AddTable(Doc(), 1, 1);
  Doc()->AddNL(u"after", 0, 0);
  Viewer->Format();
  struct TCase {
    Integer sn, so, en, eo;
    bool inside;
  };
  // Item 1 is the table, with offset 0 before it and 1 behind it. A selection contains the table
  // only if it starts at or before (1,0) and ends at or after (1,1): {1, 0, 1, 1} just does, {0,
  // 1, 1, 0} stops in front of it and {1, 1, 2, 3} begins behind it.
  const TCase cases[] = {
      {0, 1, 2, 3, true}, {1, 0, 1, 1, true}, {0, 1, 1, 0, false}, {1, 1, 2, 3, false}, {0, 2, 0, 4, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sn << "," << c.so << " - " << c.en << "," << c.eo);
    Doc()->SetSelectionBounds(c.sn, c.so, c.en, c.eo);
    EXPECT_EQ(t->IsInsideSelection(), c.inside);
  }
  // A table without a parent document has no selection to be in, and the question must be answered
  // with false.
  TRVTableItemInfo loose(1, 1, nullptr);
  EXPECT_FALSE(loose.IsInsideSelection());
}

TEST_F(TableServicesTest, CellToCellMoves) {
  TRVTableItemInfo t(4, 3, Doc());
  t.Rows()->MergeCells(0, 1, 1, 2, true, false);  // (0,1) spans rows 0 and 1
  struct TCase {
    Integer Row, Col;
    TRVCellDirection Dir;
    TPos Expected;  // (-1, -1): false
  };
  // Slot (1,1) is covered by (0,1). Sideways and vertical moves land on the covering cell: left
  // from (1,2) gives (0,1), as does up from (2,1). Down from (0,1) passes its whole span and gives
  // (2,1). Next and previous follow reading order, where (0,1) was already visited in row 0, so
  // next from (1,0) skips to (1,2).
  const TCase cases[] = {
      {1, 2, rvcdRight, {2, 0}}, {0, 0, rvcdRight, {0, 1}}, {3, 2, rvcdRight, {-1, -1}},
      {3, 0, rvcdLeft, {2, 2}},  {0, 0, rvcdLeft, {-1, -1}}, {1, 2, rvcdLeft, {0, 1}},
      {0, 1, rvcdUp, {-1, -1}},  {2, 1, rvcdUp, {0, 1}},    {0, 1, rvcdDown, {2, 1}},
      {3, 1, rvcdDown, {-1, -1}}, {0, 2, rvcdNext, {1, 0}},  {1, 0, rvcdNext, {1, 2}},
      {3, 2, rvcdNext, {-1, -1}}, {1, 2, rvcdPrev, {1, 0}},  {1, 0, rvcdPrev, {0, 2}},
      {0, 0, rvcdPrev, {-1, -1}}, {1, 1, rvcdDocTop, {-1, -1}}, {5, 0, rvcdNext, {-1, -1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Row << "," << c.Col << " dir " << c.Dir);
    // The outputs start at a value that is no position, so a move that reports success without
    // filling them fails the comparison.
    Integer r = -7, col = -7;
    const bool found = t.GetCellTo(c.Row, c.Col, c.Dir, r, col, true, false);
    EXPECT_EQ(found, c.Expected.first >= 0);
    if (found) { EXPECT_EQ(TPos(r, col), c.Expected); }
  }
  // Past the ends the system beeps unless asked to be quiet.
  int beeps = 0;
  // The handler belongs to the application, not to the fixture, and the new one captures a local
  // counter by reference. The old one must be put back before the test returns, so nothing in
  // between may leave early.
  auto old = Application()->OnBeep;
  Application()->OnBeep = [&](TBeepKind Kind, UINT) { beeps += Kind == bkMessageBeep; };
  Integer r, col;
  t.GetCellTo(3, 2, rvcdNext, r, col, true, false);
  EXPECT_EQ(beeps, 0);
  // Two failing moves, one past each end, with the quiet argument false: one beep each, so the
  // count goes from 0 to 2.
  t.GetCellTo(3, 2, rvcdNext, r, col, false, false);
  t.GetCellTo(0, 0, rvcdPrev, r, col, false, false);
  EXPECT_EQ(beeps, 2);
  Application()->OnBeep = old;
}

TEST_F(TableServicesTest, CellsAtPointsOfTheLayout) {
  Doc()->AddNL(u"before", 0, 0);
  TRVTableItemInfo* t = AddTable(Doc(), 2, 2);
  // The spacing must be wide enough to hold a test point: gapY lies 2 pixels below the merged
  // cell, inside the gap of 6.
  t->SetCellHSpacing(6);
  t->SetCellVSpacing(6);
  t->Rows()->MergeCells(0, 0, 2, 1, true, false);
  Viewer->Format();
  TRVTableCellData* wide = t->GetCells(0, 0);
  TRVTableCellData* last = t->GetCells(1, 1);
  // Midpoints keep clear of borders and spacing. They are built from the cells' own Left and Top
  // after formatting, the same coordinates that GetCellAt takes.
  const TPoint inWide(wide->Left() + wide->Width() / 2, wide->Top() + wide->Height() / 2);
  const TPoint inLast(last->Left() + last->Width() / 2, last->Top() + last->Height() / 2);
  Integer r, c;
  ASSERT_TRUE(t->GetCellAt(inWide.X, inWide.Y, r, c, false));
  EXPECT_EQ(TPos(r, c), TPos(0, 0));
  ASSERT_TRUE(t->GetCellAt(inLast.X, inLast.Y, r, c, false));
  EXPECT_EQ(TPos(r, c), TPos(1, 1));
  EXPECT_EQ(t->GetSubRVDataAt(inLast.X, inLast.Y, false), last);
  // On the spacing between the rows only the closest cell is answered.
  const Integer gapY = wide->Top() + wide->Height() + 2;
  EXPECT_FALSE(t->GetCellAt(inLast.X, gapY, r, c, false));
  EXPECT_EQ(t->GetSubRVDataAt(inLast.X, gapY, false), nullptr);
  // Only a non-null answer is asked for, so the test doesn't fix which neighbour counts as the
  // closest.
  EXPECT_NE(t->GetSubRVDataAt(inLast.X, gapY, true), nullptr);
  // The outermost pixel row inside a cell belongs to its border.
  EXPECT_FALSE(t->GetCellAt(inLast.X, last->Top(), r, c, false));
  EXPECT_FALSE(t->GetCellAt(-5, -5, r, c, false));
  // With no rows even the closest-cell request has nothing to answer. The points are plain copies,
  // so they can still be used, but the cell pointers above must not be.
  t->Rows()->Clear();
  EXPECT_FALSE(t->GetCellAt(inLast.X, inLast.Y, r, c, true));
}

// ---- pages and heading rows

TEST_F(TableServicesTest, HeadingRowsAndPageBreaksBeforeRows) {
  TRVTableItemInfo t(2, 2, Doc());
  // Cell (0,0) spans both rows, so a heading of one row would cut through it and can't be used. A
  // count of 0 is refused too, as there are no heading rows at all.
  t.Rows()->MergeCells(0, 0, 1, 2, true, false);
  t.SetIntProp<rvtipHeadingRowCount>(1);
  EXPECT_FALSE(t.CanUseHeadingRowCount());
  t.SetIntProp<rvtipHeadingRowCount>(0);
  EXPECT_FALSE(t.CanUseHeadingRowCount());
  TRVTableItemInfo one(1, 3, Doc());
  // A count above the number of rows is no obstacle: five headings in a table of one row are still
  // usable.
  one.SetIntProp<rvtipHeadingRowCount>(5);
  EXPECT_TRUE(one.CanUseHeadingRowCount());

  TRVTableItemInfo five(5, 1, Doc());
  five.SetIntProp<rvtipHeadingRowCount>(2);
  ASSERT_EQ(five.GetRealHeadingRowCount(), 2);
  // Rows 0 and 1 are headings, so row 2 is the first one after them. With (-1, -1) the table picks
  // the range itself and leaves that row out; the explicit range (2, 2) does ask it.
  five.Rows()->Get(2)->SetPageBreakBefore(true);
  EXPECT_FALSE(five.HasPageBreakBeforeRows(-1, -1));  // the first row after the headings is not asked
  EXPECT_TRUE(five.HasPageBreakBeforeRows(2, 2));
  five.Rows()->Get(2)->SetPageBreakBefore(false);
  five.Rows()->Get(3)->SetPageBreakBefore(true);
  EXPECT_TRUE(five.HasPageBreakBeforeRows(-1, -1));
  // The only break left is before row 3, so nothing is found from row 4 on. An end before the
  // start and an end far past the last row must both be tolerated.
  EXPECT_FALSE(five.HasPageBreakBeforeRows(4, 2));
  EXPECT_FALSE(five.HasPageBreakBeforeRows(4, 100));
}

TEST_F(TableServicesTest, PageNumbersInCellsTakeTheWidthOfTheirPage) {
  Doc()->AddNL(u"before", 0, 0);
  TRVTableItemInfo* t = AddTable(Doc(), 1, 2);
  TRVTableCellData* cell = t->GetCells(0, 1);
  SetCellText(cell, u"Page ");
  cell->AddItem(u"", std::make_unique<TRVPageNumberItemInfo>(cell, rvpntDecimal, 0));
  // Keeps the field on the same line as "Page ", so the cell has exactly two draw items and the
  // field is the second one.
  cell->GetItem(1)->SetSameAsPrev(true);
  Viewer->Format();
  ASSERT_EQ(cell->DrawItems.Count(), 2);
  TRVDrawLineInfo* field = cell->DrawItems[1];
  Integer widths[2];
  int k = 0;
  // One and four digits out of 2000 pages: the draw item must be adjusted anew for each page,
  // giving a smaller width for 7 than for 1234.
  for (Integer page : {7, 1234}) {
    // Without a page part every cell adjusts all its draw items.
    t->AdjustSubitemsDIWidth(page, 2000, nullptr, nullptr, nullptr);
    EXPECT_EQ(field->Width, cell->GetItem(1)->GetFinalPrintingWidth(Doc()->GetFormatCanvas(), field, cell, page, 2000,
                                                                    nullptr));
    widths[k++] = field->Width;
  }
  EXPECT_LT(widths[0], widths[1]);
}

// ---- units and properties

TEST_F(TableServicesTest, PixelsToTwipsReachesCellsAndNestedTablesWithoutUndo) {
  EditDoc()->AddNL(u"before", 0, 0);
  TRVTableItemInfo* t = AddTable(EditDoc(), 2, 2);
  TRVTableItemInfo* pct = AddTable(EditDoc(), 1, 1);
  EditDoc()->AddNL(u"after", 0, 0);
  // At 96 dots per inch a pixel is 1440 / 96 = 15 twips. So border 1 becomes 15, vertical padding
  // 2 becomes 30, best width 100 becomes 1500 and cell height 20 becomes 300.
  t->SetBorderWidth(1);
  t->SetCellHPadding(1);
  t->SetCellVPadding(2);
  t->SetBestWidth(100);
  t->GetCells(0, 1)->SetBestHeight(20);
  // A negative best width is a percentage, not a length, and must come through the conversion
  // unchanged.
  pct->SetBestWidth(-50);
  TRVTableItemInfo* nested = AddNested(t->GetCells(1, 1), 1, 1);
  nested->SetBorderWidth(2);
  Editor->Format();
  // Cleared after the set-up, so that the count of 0 at the end speaks for the conversion alone.
  EditDoc()->UndoList->Clear();
  // Precondition for the last check: the conversion must leave this state set, which proves
  // something only if it was set before.
  ASSERT_TRUE(t->State().Contains(rvtsInserted));
  Editor->ConvertDocToDifferentUnits(rvstuTwips);
  EXPECT_EQ(t->BorderWidth(), 15);
  EXPECT_EQ(t->CellHPadding(), 15);
  EXPECT_EQ(t->CellVPadding(), 30);
  EXPECT_EQ(t->CellHSpacing(), 30);
  EXPECT_EQ(t->BorderHSpacing(), 30);
  EXPECT_EQ(t->BestWidth(), 1500);
  EXPECT_EQ(pct->BestWidth(), -50);
  EXPECT_EQ(t->GetCells(0, 1)->BestHeight(), 300);
  EXPECT_EQ(nested->BorderWidth(), 30);
  EXPECT_EQ(EditDoc()->UndoList->Count(), 0);
  EXPECT_TRUE(t->State().Contains(rvtsInserted));
}

TEST_F(TableServicesTest, CopiedPropertiesAreUndoneStepByStep) {
  EditDoc()->AddNL(u"before", 0, 0);
  TRVTableItemInfo* t = AddTable(EditDoc(), 2, 2);
  Editor->Format();
  // Changed before the snapshots are taken, so that the copy has a non-default border to carry
  // over. It reaches t again through source and must still be false afterwards.
  t->VisibleBorders()->SetLeft(false);
  EditDoc()->UndoList->Clear();
  const std::string rvf = EditorRVF();
  const std::vector<TPropValue> props = Props(t);
  // The source starts as a copy of t and then differs in border width and colour only. Assigning
  // it back must record just those two changes; equal values add no undo entry.
  TRVTableItemInfo source(1, 1, nullptr);
  source.AssignProperties(t);
  source.SetBorderWidth(4);
  source.SetColor(rvtcColor, clYellow);
  t->AssignProperties(&source);
  EXPECT_EQ(EditDoc()->UndoList->Count(), 2);
  EXPECT_EQ(t->BorderWidth(), 4);
  EXPECT_EQ(t->GetColor(rvtcColor), clYellow);
  EXPECT_FALSE(t->VisibleBorders()->Left());
  // One undo for each recorded change. Both snapshots are then compared, since Props leaves out
  // class-typed properties and the saved bytes cover the document as a whole.
  EditDoc()->UndoList->Undo(EditDoc());
  EditDoc()->UndoList->Undo(EditDoc());
  EXPECT_EQ(Props(t), props);
  EXPECT_EQ(EditorRVF(), rvf);
}

TEST_F(TableServicesTest, ExtraPropertiesAndTheTopLevelItem) {
  // Seven lines take item numbers 0 to 6, so outer is item 7 and root item 8. Tables inside outer,
  // at whatever depth, must report 7: the number belongs to the outermost table, not to the item
  // in the cell.
  for (int i = 0; i < 7; ++i) Doc()->AddNL(u"line", 0, 0);
  TRVTableItemInfo* outer = AddTable(Doc(), 2, 2);
  TRVTableItemInfo* root = AddTable(Doc(), 1, 1);
  TRVTableItemInfo* nested = AddNested(outer->GetCells(1, 1), 1, 1);
  TRVTableItemInfo* deeper = AddNested(nested->GetCells(0, 0), 1, 1);
  EXPECT_EQ(outer->GetTopLevelItemNo(), 7);
  EXPECT_EQ(root->GetTopLevelItemNo(), 8);
  EXPECT_EQ(nested->GetTopLevelItemNo(), 7);
  EXPECT_EQ(deeper->GetTopLevelItemNo(), 7);

  outer->SetBackgroundImageFileName(u"back.png");
  TRVUnicodeString v;
  EXPECT_TRUE(outer->GetExtraStrProperty(rvespImageFileName, v));
  EXPECT_EQ(v, u"back.png");
  EXPECT_TRUE(outer->SetExtraStrProperty(rvespImageFileName, u"other.png"));
  EXPECT_EQ(outer->BackgroundImageFileName(), u"other.png");
  // A property of another kind goes through the same method and must leave the file name as it
  // was.
  EXPECT_TRUE(outer->SetExtraStrProperty(rvespHint, u"a hint"));
  EXPECT_EQ(outer->Hint(), u"a hint");
  EXPECT_EQ(outer->BackgroundImageFileName(), u"other.png");
  // The file name is one extra-property line of the item.
  EXPECT_EQ(outer->GetRVFExtraPropertyCount(), 2);
  TMemoryStream lines;
  outer->SaveRVFExtraProperties(lines);
  EXPECT_NE(lines.Bytes().find("filename=other.png"), std::string::npos);
  // A file name alone is no picture. No image was set, so the table reports none and saving writes
  // zero bytes.
  EXPECT_FALSE(outer->HasBackgroundImage());
  TMemoryStream none;
  outer->SaveBackgroundImageToStream(none);
  EXPECT_EQ(none.Size(), 0);
}

// ---- walkers of the document

TEST_F(TableServicesTest, UnusedStylesAreDeletedAndKeptStylesRenumberedInNestedCells) {
  // The index the next added style will get: unused becomes n and unique n + 1. Deleting the first
  // shifts the second down to n, which is the number the text must hold afterwards.
  const Integer n = Style.TextStyles()->Count();
  TFontInfo* unused = Style.TextStyles()->Add();
  unused->SetSize(29);
  // Standard styles are kept by the deletion even when no text uses them, so both added styles are
  // marked as not standard to make them candidates.
  unused->SetStandard(false);
  TFontInfo* unique = Style.TextStyles()->Add();
  unique->SetSize(31);
  unique->SetStandard(false);
  Doc()->AddNL(u"before", 0, 0);
  TRVTableItemInfo* outer = AddTable(Doc(), 2, 2);
  TRVTableItemInfo* nested = AddNested(outer->GetCells(0, 1), 1, 2);
  // The only text with this style sits two tables deep. If the walk missed nested cells, the style
  // would count as unused and be deleted as well.
  SetCellText(nested->GetCells(0, 1), u"deep", n + 1);
  Viewer->DeleteUnusedStyles(true, false, false);
  const Integer no = nested->GetCells(0, 1)->GetItem(0)->StyleNo;
  // An ASSERT, because the number is used as an index into the styles just below.
  ASSERT_EQ(no, n);
  ASSERT_EQ(Style.TextStyles()->Count(), n + 1);
  EXPECT_EQ(Style.TextStyles()->GetItem(no)->Size(), 31);
  for (Integer i = 0; i < Style.TextStyles()->Count(); ++i) EXPECT_NE(Style.TextStyles()->GetItem(i)->Size(), 29);
}

TEST_F(TableServicesTest, SearchFindsWordsInCellsInReadingOrder) {
  Doc()->AddNL(u"first line", 0, 0);
  TRVTableItemInfo* t = AddTable(Doc(), 2, 2);
  Doc()->AddNL(u"last word", 0, 0);
  // Cell (0,0) takes both rows of the first column, so (1,0) is covered and the reading order is
  // (0,0), (0,1), (1,1).
  t->Rows()->MergeCells(0, 0, 1, 2, true, false);
  SetCellText(t->GetCells(0, 0), u"a word here");
  SetCellText(t->GetCells(0, 1), u"nothing");
  SetCellText(t->GetCells(1, 1), u"word again");
  Viewer->Format();
  const TRVSearchOptions down{rvsroDown};
  ASSERT_TRUE(Viewer->SearchText(u"word", down));
  EXPECT_EQ(Doc()->GetChosenRVData(), t->GetCells(0, 0));
  Integer sn, so, en, eo;
  t->GetCells(0, 0)->GetSelectionBounds(sn, so, en, eo, true);
  EXPECT_EQ(std::vector<Integer>({sn, so, en, eo}), std::vector<Integer>({0, 3, 0, 7}));
  // Each search continues from the match before it. Cell (0,1) has no "word" and is passed over;
  // the next match is at offsets 1 to 5 of "word again".
  ASSERT_TRUE(Viewer->SearchText(u"word", down));
  EXPECT_EQ(Doc()->GetChosenRVData(), t->GetCells(1, 1));
  t->GetCells(1, 1)->GetSelectionBounds(sn, so, en, eo, true);
  EXPECT_EQ(std::vector<Integer>({sn, so, en, eo}), std::vector<Integer>({0, 1, 0, 5}));
  // Once the cells are used up the search goes back to the outer document: no cell stays chosen
  // and the match is in item 2, behind the table.
  ASSERT_TRUE(Viewer->SearchText(u"word", down));
  EXPECT_EQ(Doc()->GetChosenRVData(), nullptr);
  Doc()->GetSelectionBounds(sn, so, en, eo, true);
  EXPECT_EQ(sn, 2);
  // Upwards from the end the cells come in reverse order.
  const TRVSearchOptions up{rvsroFromStart};
  // Without rvsroDown the search runs upwards, and from-start then means the end of the document,
  // so "last word" comes first. The later calls pass an empty set and carry on from the current
  // match.
  ASSERT_TRUE(Viewer->SearchText(u"word", up));
  EXPECT_EQ(Doc()->GetChosenRVData(), nullptr);
  ASSERT_TRUE(Viewer->SearchText(u"word", TRVSearchOptions{}));
  EXPECT_EQ(Doc()->GetChosenRVData(), t->GetCells(1, 1));
  ASSERT_TRUE(Viewer->SearchText(u"word", TRVSearchOptions{}));
  EXPECT_EQ(Doc()->GetChosenRVData(), t->GetCells(0, 0));
  // The match in (0,0) is the topmost one, so another step up fails instead of wrapping around.
  EXPECT_FALSE(Viewer->SearchText(u"word", TRVSearchOptions{}));
}

TEST_F(TableServicesTest, ASmartStartBesideATableStepsIntoIt) {
  // "before", a table of two cells, "a cat": a selection that starts (down) or ends (up)
  // beside the table has the table's cells searched next, not stepped over.
  Doc()->AddNL(u"before", 0, 0);
  TRVTableItemInfo* t = AddTable(Doc(), 1, 2);
  Doc()->AddNL(u"a cat", 0, 0);
  SetCellText(t->GetCells(0, 0), u"cat one");
  SetCellText(t->GetCells(0, 1), u"two cat");
  Viewer->Format();
  struct TCase {
    const char* Name;
    bool Down;
    Integer StartNo, StartOffs, EndNo, EndOffs;  // the selection before the search
    Integer Col;                                 // the cell of the match; -1: "a cat"
  };
  // A downward search sets out from the start of the selection, an upward one from its end.
  // "before" has six characters, so offset 7 is its end. Starting at (1,1) is already behind the
  // table, and only that case finds "a cat". Upwards the match is in column 1, the last cell in
  // reading order.
  const TCase cases[] = {
      {"down from the end of the item before", true, 0, 7, 2, 3, 0},
      {"down from before the table", true, 1, 0, 2, 3, 0},
      {"down from inside the item before", true, 0, 6, 2, 3, 0},
      {"down from the end of the table", true, 1, 1, 2, 3, -1},
      {"up to the start of the item after", false, 0, 3, 2, 1, 1},
      {"up to after the table", false, 0, 3, 1, 1, 1},
      {"up to inside the item after", false, 0, 3, 2, 2, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The previous case may have left a cell chosen with a match selected. That is cleared first,
    // so that each search starts from the outer selection alone.
    Viewer->Deselect();
    Doc()->SetSelectionBounds(c.StartNo, c.StartOffs, c.EndNo, c.EndOffs);
    TRVSearchOptions options{rvsroSmartStart};
    if (c.Down) options.Include(rvsroDown);
    ASSERT_TRUE(Viewer->SearchText(u"cat", options));
    Integer sn, so, en, eo;
    if (c.Col < 0) {
      EXPECT_EQ(Doc()->GetChosenRVData(), nullptr);
      Doc()->GetSelectionBounds(sn, so, en, eo, true);
      EXPECT_EQ(std::vector<Integer>({sn, so, en, eo}), std::vector<Integer>({2, 3, 2, 6}));
      // Column -1 stands for a match outside the table, so the cell lookup below must not be
      // reached.
      continue;
    }
    TRVTableCellData* cell = t->GetCells(0, c.Col);
    EXPECT_EQ(Doc()->GetChosenRVData(), cell);
    cell->GetSelectionBounds(sn, so, en, eo, true);
    // In "cat one" the word takes offsets 1 to 4, in "two cat" 5 to 8.
    const std::vector<Integer> want = c.Col == 0 ? std::vector<Integer>{0, 1, 0, 4} : std::vector<Integer>{0, 5, 0, 8};
    EXPECT_EQ(std::vector<Integer>({sn, so, en, eo}), want);
  }
}

// Live spelling is tested with a viewer placed on a form, hence a base class and helpers of its
// own instead of TableFixture.
class TableLiveSpellTest : public ViewerOnFormTest {
 protected:
  void SetUp() override { MakeViewer(400, 300); }
  // Clearing first replaces the item as a whole, so the new text comes in as an item that has not
  // been spell-checked yet.
  static void SetText(TRVTableCellData* Cell, const TRVUnicodeString& Text) {
    Cell->Clear();
    Cell->AddNL(Text, 0, 0);
  }
  static TRVTableItemInfo* Nested(TRVTableCellData* Cell) {
    auto table = std::make_unique<TRVTableItemInfo>(1, 1, Cell);
    TRVTableItemInfo* raw = table.get();
    Cell->AddItem(u"", std::move(table));
    return raw;
  }
};

TEST_F(TableLiveSpellTest, MisspelledWordsInCellsAreMarkedAndTheTableRestartsTheWalk) {
  V->RVData->AddNL(u"good words", 0, 0);
  auto table = std::make_unique<TRVTableItemInfo>(1, 2, V->RVData);
  TRVTableItemInfo* t = table.get();
  V->RVData->AddItem(u"", std::move(table));
  SetText(t->GetCells(0, 0), u"fine");
  SetText(t->GetCells(0, 1), u"a bad word");
  // Added behind "fine", so the cell holds text and a table, and the walk must go down two levels
  // to reach "bad too".
  TRVTableItemInfo* nested = Nested(t->GetCells(0, 0));
  SetText(nested->GetCells(0, 0), u"bad too");
  V->Format();
  std::vector<TRVUnicodeString> words;
  // Notes each word it is asked about and calls only "bad" misspelled. The list shows later where
  // a walk has been, and the captured reference ties the handler to this test's locals.
  V->FOnSpellingCheck = [&](TObject*, const TRVUnicodeString& w, Integer, bool& misspelled) {
    words.push_back(w);
    misspelled = w == u"bad";
  };
  V->StartLiveSpelling();
  ASSERT_NE(V->FWordEnumThread, nullptr);
  // The walk goes on in the background, so the word marks may be read only once it has come to
  // rest.
  ASSERT_TRUE(WaitLiveSpellingIdle());
  EXPECT_EQ(V->RVData->GetItem(0)->WordPaintList(), nullptr);
  EXPECT_NE(t->GetCells(0, 1)->GetItem(0)->WordPaintList(), nullptr);
  EXPECT_NE(nested->GetCells(0, 0)->GetItem(0)->WordPaintList(), nullptr);
  // Restarting at the table walks on from there: an unchecked item before it stays unchecked, a
  // new one in a cell is checked.
  words.clear();
  // Makes "good words" look unchecked. A walk restarted at the top of the document would ask about
  // "good" again, so its absence from the list shows that the walk began at the table.
  V->RVData->GetItem(0)->SetItemState(V->RVData->GetItem(0)->ItemState() - rvisSpellChecked);
  SetText(t->GetCells(0, 1), u"another bad one");
  V->Format();
  // Resetting only moves the place where the walk resumes; the continue call that follows sets it
  // going again.
  t->ResetLiveSpelling();
  V->ContinueLiveSpelling();
  ASSERT_TRUE(WaitLiveSpellingIdle());
  EXPECT_NE(std::find(words.begin(), words.end(), u"another"), words.end());
  EXPECT_EQ(std::find(words.begin(), words.end(), u"good"), words.end());
  EXPECT_NE(t->GetCells(0, 1)->GetItem(0)->WordPaintList(), nullptr);
}

}  // namespace
