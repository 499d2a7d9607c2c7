// The mouse over a table, driven through its document's own mouse handling: the rule hit tests,
// the cursors over rules and borders, rows, columns and cells selected with the mouse, and rules
// dragged into new cell widths and heights as one undo step each.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "Controls.h"
#include "Cursors.h"
#include "Forms.h"
#include "RVErrors.h"
#include "RVTableInplaceEdit.h"
#include "TableTestDocs.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "engine/editing/EditTestDocs.h"

namespace {

// Shared ground for the tests: Table() builds and formats one table and stores it in T with its
// document in D, and the pointer helpers take points relative to the table's corner and pass them
// to D as document mouse events. Since events go through the document, mouse capture, cell editors
// and undo take part as they do in real use. Tests that loop over cases must clear the document,
// and the undo list and Resizes where they count them, before calling Table() again.
class TableMouseTest : public TableFixture {
 public:
  void SetUp() override {
    TableFixture::SetUp();
    Editor->SetBounds(0, 0, 640, 400);
    Viewer->SetBounds(0, 0, 640, 400);
    // Each resize event is kept with its numbers, so a test can check both that it fired and that
    // it fired once per drag.
    Editor->FOnItemResize = [this](TObject*, TCustomRVFormattedData*, Integer ItemNo, Integer Val1, Integer Val2) {
      Resizes.push_back({ItemNo, Val1, Val2});
    };
  }
  // A table of empty cells with BestWidth 50 (Setup may change it first), laid out in the editor
  // (or the viewer) as the document's first item, with a paragraph after it.
  TRVTableItemInfo* Table(Integer Rows, Integer Cols, const std::function<void(TRVTableItemInfo*)>& Setup = {},
                          bool InViewer = false) {
    // The table is constructed for the same document that receives it below, so the choice between
    // viewer and editor has to be made first.
    TCustomRVData* data = InViewer ? static_cast<TCustomRVData*>(Doc()) : EditDoc();
    auto table = std::make_unique<TRVTableItemInfo>(Rows, Cols, data);
    for (Integer r = 0; r < Rows; ++r)
      for (Integer c = 0; c < Cols; ++c) table->GetCells(r, c)->SetBestWidth(50);
    if (Setup) Setup(table.get());
    // The plain pointer is taken before ownership moves to the document; from then on T is valid
    // only as long as that document, or its undo list, keeps the table.
    TRVTableItemInfo* raw = table.get();
    // The table becomes item 0 only when the document is empty, which is why looping tests clear
    // it first; the resize tests rely on that item number.
    data->AddItem(u"", std::move(table));
    data->AddNL(u"after", 0, 0);
    if (InViewer)
      Viewer->Format();
    else
      Editor->Format();
    T = raw;
    D = InViewer ? static_cast<TCustomRVFormattedData*>(Doc()) : EditDoc();
    return raw;
  }
  // Document events at a point of the table.
  TPoint Client(Integer X, Integer Y) {
    // Needs a formatted document, because the table's draw item supplies the offset. The scroll
    // offsets are subtracted, so the same table point works at any scroll position. T and D must
    // belong together.
    const Integer d = T->DrawItemNo;
    return TPoint(X + D->DrawItems[d]->Left - D->GetHOffs(), Y + D->GetTransformedDItemTop(d) - D->GetVOffs());
  }
  void Down(Integer X, Integer Y, TShiftState Shift = {}, Integer Button = mbLeft) {
    // The pressed button is added to the shift state, so callers pass only the keys.
    Shift.Include(Button == mbLeft ? ssLeft : ssRight);
    const TPoint p = Client(X, Y);
    D->MouseDown(Button, Shift, p.X, p.Y);
  }
  // Unlike Down, this adds no button. A drag has to pass ssLeft itself, and leaving it out stands
  // for a button released elsewhere, which ends a selection drag.
  void Move(Integer X, Integer Y, TShiftState Shift = {}) {
    const TPoint p = Client(X, Y);
    D->MouseMove(Shift, p.X, p.Y);
  }
  // The released button is not in Shift, since at a release it is no longer held.
  void Up(Integer X, Integer Y, TShiftState Shift = {}, Integer Button = mbLeft) {
    const TPoint p = Client(X, Y);
    D->MouseUp(Button, Shift, p.X, p.Y);
  }
  // A press, one move with the button down and the release.
  void Drag(Integer X0, Integer Y0, Integer X1, Integer Y1, TShiftState Shift = {}) {
    Down(X0, Y0, Shift);
    // The button is held only for the move; the release gets the bare keys again.
    TShiftState held = Shift;
    held.Include(ssLeft);
    Move(X1, Y1, held);
    Up(X1, Y1, Shift);
  }
  TRVTableItemFormattingInfo* F() { return T->GetFormattingInfo(); }
  // The middle of a row or column stays clear of the rule zones at its edges, so such a point
  // lands in the cell.
  Integer MidRow(Integer Row) { return F()->RowStarts[Row] + F()->RowHeights[Row] / 2; }
  Integer MidCol(Integer Col) { return F()->ColStarts[Col] + F()->ColWidths[Col] / 2; }
  Integer Steps() { return EditDoc()->UndoList->Count(); }
  // The order is Top, Left, ColSpan, RowSpan, with columns before rows: {0, 0, 2, 1} is two cells
  // side by side in row 0.
  struct TSelRect {
    Integer Top, Left, ColSpan, RowSpan;
    bool operator==(const TSelRect&) const = default;
  };
  TSelRect Selection() {
    TSelRect r{-1, -1, -1, -1};
    // With no cell selection all four fields are set back to -1, so that whatever the call left in
    // them cannot reach a comparison.
    if (!T->GetNormalizedSelectionBounds(false, r.Top, r.Left, r.ColSpan, r.RowSpan)) r = {-1, -1, -1, -1};
    return r;
  }
  // One entry per row, so {60} for a one-row table says that its single cell in the column has a
  // best width of 60.
  std::vector<TRVHTMLLength> ColBestWidths(Integer Col) {
    std::vector<TRVHTMLLength> r;
    for (Integer i = 0; i < T->RowCount(); ++i) r.push_back(T->GetCells(i, Col)->BestWidth());
    return r;
  }
  struct TResize {
    Integer ItemNo, Val1, Val2;
    bool operator==(const TResize&) const = default;
  };
  std::vector<TResize> Resizes;
  TRVTableItemInfo* T = nullptr;
  TCustomRVFormattedData* D = nullptr;
};

// ---- look-ups

TEST_F(TableMouseTest, RuleHitTests) {
  Table(2, 3);
  // A layout given by hand: columns at 2, 5 and 97 in a table 100 wide, rows at 2 and 30 in 60.
  auto layout = [&] {
    F()->ColStarts.Clear();
    F()->ColWidths.Clear();
    F()->RowStarts.Clear();
    F()->RowHeights.Clear();
    for (Integer v : {2, 5, 97}) F()->ColStarts.Add(v);
    for (Integer v : {1, 90, 1}) F()->ColWidths.Add(v);
    for (Integer v : {2, 30}) F()->RowStarts.Add(v);
    for (Integer v : {26, 26}) F()->RowHeights.Add(v);
    F()->FWidth = 100;
    F()->FHeight = 60;
  };
  // ZeroChangeX is the position at which a drag would leave the width as it is, and MinX the start
  // of the column to the left of the rule. A miss gives -1, -1 and 0.
  struct TCase {
    const char* Name;
    Integer HSpacing, CellBorder, X;
    bool Strict;
    Integer Rule, MinX, ZeroChangeX;
  };
  // Outer zone 2 (border spacing 2): the left border is at 1, the right at 99.
  const TCase cases[] = {
      {"inner zone 4: within 3 of the rule", 2, 1, 5 - 2 + 3, true, 1, 2, 3},
      {"inner zone 4: 4 away", 2, 1, 5 - 2 + 4, true, -1, -1, 0},
      {"inner zone 10: tolerance 5", 8, 1, 5 - 5 + 5 + 40, true, -1, -1, 0},
      {"left border wins over rule 1", 2, 0, 2, true, 0, -1, 1},
      {"right border wins over rule 2", 2, 0, 97, true, 3, 97, 99},
      {"strict, left of the table", 2, 0, -1, true, -1, -1, 0},
      {"strict, right of the table", 2, 0, 101, true, -1, -1, 0},
      {"not strict, held to the left edge", 2, 0, -20, false, 0, -1, 1},
      {"not strict, held to the right edge", 2, 0, 130, false, 3, 97, 99},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    T->FCellHSpacing = c.HSpacing;
    T->FCellBorderWidth = c.CellBorder;
    layout();
    // The 7s are values no case expects, so a miss must really write -1 and 0 to pass.
    Integer minX = 7, zero = 7;
    EXPECT_EQ(T->GetVerticalRuleNo(c.X, minX, zero, c.Strict), c.Rule);
    EXPECT_EQ(minX, c.MinX);
    EXPECT_EQ(zero, c.ZeroChangeX);
  }
  // A zone of 10 pixels around rule 1 (at 5 - 5): 5 away is on it, 6 away is not.
  T->FCellHSpacing = 8;
  T->FCellBorderWidth = 1;
  layout();
  // Column 1 moves to 40, away from the left border, which would otherwise take the points near
  // rule 1. The zone 8 + 2 x 1 = 10 then puts the rule at 40 - 5 = 35, so 40 hits it and 41
  // misses.
  F()->ColStarts.Put(1, 40);
  Integer minX, zero;
  EXPECT_EQ(T->GetVerticalRuleNo(35 + 5, minX, zero, true), 1);
  EXPECT_EQ(zero, 40 - 5);
  EXPECT_EQ(T->GetVerticalRuleNo(35 + 6, minX, zero, true), -1);
  // Rows alike: rule 1 above row 1, the bottom border at 59.
  T->FCellVSpacing = 2;
  T->FCellBorderWidth = 0;
  Integer minY, zeroY;
  // With a spacing of 2 and no cell border, rule 1 lies at 30 - 1 = 29, and the drag's lower limit
  // is the start of row 0, which is 2.
  EXPECT_EQ(T->GetHorizontalRuleNo(29, minY, zeroY, true), 1);
  EXPECT_EQ(minY, 2);
  EXPECT_EQ(zeroY, 29);
  EXPECT_EQ(T->GetHorizontalRuleNo(58, minY, zeroY, true), 2);
  EXPECT_EQ(T->GetHorizontalRuleNo(15, minY, zeroY, true), -1);
  // The column and row whose content range holds a coordinate.
  EXPECT_EQ(T->GetColAtX(1), -1);
  // The end of a range counts as inside: column 0 starts at 2 and is 1 wide, and 3 still belongs
  // to it. Column 1 now runs from 40 to 130, so 135 is in no column, and 29 falls between row 0,
  // ending at 28, and row 1, starting at 30.
  EXPECT_EQ(T->GetColAtX(3), 0);
  EXPECT_EQ(T->GetColAtX(60), 1);
  EXPECT_EQ(T->GetColAtX(135), -1);
  EXPECT_EQ(T->GetRowAtY(40), 1);
  EXPECT_EQ(T->GetRowAtY(29), -1);
}

// The mouse, focus and selecting state of a document is made when the mouse first reaches it:
// laying a table out, clearing its cells and laying it out again make none, and a cell that had
// it reads as reset once its layout is cleared.
TEST_F(TableMouseTest, OnlyCellsTheMouseReachedHoldPointerState) {
  Table(2, 3, [](TRVTableItemInfo* t) {
    for (Integer r = 0; r < 2; ++r)
      for (Integer c = 0; c < 3; ++c) SetCellText(t->GetCells(r, c), u"ab");
  });
  // Looks at the field itself, because PointerState() also answers for a cell that holds nothing,
  // giving -1 as its positions.
  auto holders = [&] {
    std::vector<std::pair<Integer, Integer>> cells;
    for (Integer r = 0; r < 2; ++r)
      for (Integer c = 0; c < 3; ++c)
        if (T->GetCells(r, c)->FPointerState) cells.emplace_back(r, c);
    return cells;
  };
  const std::vector<std::pair<Integer, Integer>> none, hovered{{1, 1}};
  EXPECT_EQ(holders(), none);
  TRVTableCellData* cell = T->GetCells(1, 1);
  EXPECT_EQ(cell->PointerState().LastDIMovedAbove, -1);
  EXPECT_EQ(cell->PointerState().FocusedItemNo, -1);
  EXPECT_EQ(cell->GetSoftPageBreaks(), nullptr);

  Move(F()->ColStarts[1] + 6, MidRow(1));  // over the text
  EXPECT_EQ(holders(), hovered);
  EXPECT_EQ(cell->PointerState().LastDIMovedAbove, 0);
  // Formatting again keeps the state object but resets what it holds: the draw item under the
  // mouse goes from 0 back to -1, as its index belonged to the old layout.
  Editor->Format();
  EXPECT_EQ(holders(), hovered);
  EXPECT_EQ(cell->PointerState().LastDIMovedAbove, -1);
  EXPECT_EQ(cell->PointerState().ClickedDrawItemNo, -1);

  // Clearing, refilling and deselecting touch cells the mouse has not reached, and none of these
  // may create state for them.
  T->GetCells(0, 2)->Clear();
  T->GetCells(0, 2)->AddNL(u"again", 0, 0);
  EditDoc()->Deselect(nullptr, true);
  Editor->Format();
  EXPECT_EQ(holders(), hovered);
}

TEST_F(TableMouseTest, FindStartBefore) {
  auto list = [](std::initializer_list<Integer> v) {
    TRVIntegerList l;
    for (Integer x : v) l.Add(x);
    return l;
  };
  const TRVIntegerList four = list({2, 10, 20, 30});
  struct TCase {
    Integer V;
    const TRVIntegerList* List;
    Integer Expected;
  };
  const TRVIntegerList one = list({5}), none = list({});
  // The result is the index of the last start below V: 15 lies after 10, giving 1. A V equal to an
  // inner start gives the one before it, so 10 gives 0, while 30, the last start, gives its own
  // index 3. With no start below V, or an empty list, the result is 0.
  const TCase cases[] = {{15, &four, 1}, {10, &four, 0}, {11, &four, 1}, {30, &four, 3}, {99, &four, 3},
                         {-5, &four, 0}, {21, &four, 2}, {7, &one, 0},   {7, &none, 0}};
  for (const TCase& c : cases)
    EXPECT_EQ(TRVTableItemInfo::FindStartBefore(c.V, *c.List), c.Expected) << "V " << c.V;
}

TEST_F(TableMouseTest, CellHitBoxKeepsClearOfRulesAndSelectingBorders) {
  const TRVTableOptions all = RVTableDefaultOptions;
  struct TCase {
    const char* Name;
    TRVTableOptions Options;
    Integer Col, DX, DY;  // from the cell's left (right when DX < 0) and top
    bool Hit;
  };
  // The cases come in pairs at the same point, differing only in options. A strip along an edge is
  // withheld from the cell only while an option needs it for selecting or sizing; without that
  // option the point hits the cell.
  const TCase cases[] = {
      {"2 in from the left border, rows selectable", all, 0, 2, 8, false},
      {"2 in from the left border", {rvtoEditing, rvtoColSizing}, 0, 2, 8, true},
      {"2 below the top border, columns selectable", all, 1, 8, 2, false},
      {"2 below the top border", {rvtoEditing, rvtoRowSizing}, 1, 8, 2, true},
      {"3 in from the right border, columns sizable", all, 1, -3, 8, false},
      {"3 in from the right border", {rvtoEditing}, 1, -3, 8, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EditDoc()->Clear();
    Table(2, 2, [&](TRVTableItemInfo* t) { t->SetOptions(c.Options); });
    TRVTableCellData* cell = T->GetCells(0, c.Col);
    // A negative DX counts back from the right edge, so -3 is three pixels inside it.
    const Integer x = c.DX >= 0 ? cell->Left() + c.DX : cell->Left() + cell->Width() + c.DX;
    Integer row, col;
    EXPECT_EQ(T->GetCellAtMouse(x, cell->Top() + c.DY, row, col), c.Hit);
    if (c.Hit) { EXPECT_EQ(T->MouseCol, c.Col); }
  }
}

// ---- cursors

TEST_F(TableMouseTest, CursorOverRulesAndBorders) {
  struct TCase {
    const char* Name;
    bool InViewer;
    TRVTableOptions Options;
    // A function rather than a point, because the coordinates depend on a layout that exists only
    // after Table() has run for the case.
    std::function<TPoint(TableMouseTest&)> At;
    TCursor Expected;
  };
  const TRVTableOptions all = RVTableDefaultOptions;
  TRVTableOptions noRowSelect = all;
  noRowSelect.Exclude(rvtoRowSelect);
  // The viewer cases show which features depend on editing: over an inner rule the cursor stays an
  // arrow, as nothing can be resized there, while selecting rows still works.
  const TCase cases[] = {
      {"left border", false, all, [](TableMouseTest& t) { return TPoint(1, t.MidRow(1)); }, crRVSelectRow},
      {"left border without row selection", false, noRowSelect,
       [](TableMouseTest& t) { return TPoint(1, t.MidRow(1)); }, crArrow},
      {"inner column rule", false, all,
       [](TableMouseTest& t) { return TPoint(t.F()->ColStarts[1] - 1, t.MidRow(0)); }, crHSplit},
      {"right border", false, all, [](TableMouseTest& t) { return TPoint(t.F()->FWidth - 1, t.MidRow(0)); },
       crHSplit},
      {"top border", false, all, [](TableMouseTest& t) { return TPoint(t.MidCol(1), 1); }, crRVSelectCol},
      {"inner row rule", false, all,
       [](TableMouseTest& t) { return TPoint(t.MidCol(0), t.F()->RowStarts[1] - 1); }, crVSplit},
      {"inner column rule in a viewer", true, all,
       [](TableMouseTest& t) { return TPoint(t.F()->ColStarts[1] - 1, t.MidRow(0)); }, crArrow},
      {"left border in a viewer", true, all, [](TableMouseTest& t) { return TPoint(1, t.MidRow(1)); }, crRVSelectRow},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both documents are emptied because the cases switch between them, and the new table has to
    // be the first item of whichever it goes to.
    Doc()->Clear();
    EditDoc()->Clear();
    Table(2, 2, [&](TRVTableItemInfo* t) { t->SetOptions(c.Options); }, c.InViewer);
    const TPoint p = c.At(*this);
    Move(p.X, p.Y);
    EXPECT_EQ((c.InViewer ? static_cast<TControl*>(Viewer.get()) : Editor.get())->Cursor(), c.Expected);
  }
}

TEST_F(TableMouseTest, VerticalTextSwapsTheSelectingCursors) {
  // The table's document is a cell whose text runs vertically.
  TRVTableItemInfo* outer = Table(1, 1);
  TRVTableCellData* cell = outer->GetCells(0, 0);
  cell->SetRotation(rvrot90);
  auto inner = std::make_unique<TRVTableItemInfo>(2, 2, cell);
  TRVTableItemInfo* t = inner.get();
  for (Integer r = 0; r < 2; ++r)
    for (Integer c = 0; c < 2; ++c) t->GetCells(r, c)->SetBestWidth(50);
  // Cleared first so that the nested table is the cell's only content.
  cell->Clear();
  cell->AddItem(u"", std::move(inner));
  Editor->Format();
  ASSERT_TRUE(cell->IsReallyVerticalText());
  TRVTableItemFormattingInfo* f = t->GetFormattingInfo();
  ASSERT_EQ(f->RowStarts.Count(), 2);
  // Sent to the inner table directly and in its own coordinates, since Client() converts for T,
  // which is the outer table. X 1 is the left border, which selects a row; seen through the turned
  // cell that row stands upright, hence the column cursor. The two checks below swap in the same
  // way.
  t->MouseMove(TShiftState(), 1, f->RowStarts[1] + 2, 0, cell);
  EXPECT_EQ(Editor->Cursor(), crRVSelectCol);
  t->MouseMove(TShiftState(), f->ColStarts[1] + f->ColWidths[1] / 2, 1, 0, cell);
  EXPECT_EQ(Editor->Cursor(), crRVSelectRow);
  t->MouseMove(TShiftState(), f->ColStarts[1] - 1, f->RowStarts[0] + 2, 0, cell);
  EXPECT_EQ(Editor->Cursor(), crVSplit);
}

// ---- selecting

TEST_F(TableMouseTest, SelectionDragAcrossCells) {
  // Built in the viewer, where a press on a cell only starts a selection; in the editor the same
  // press would also open a cell editor.
  Table(2, 3, {}, true);
  TShiftState left{ssLeft};
  Down(MidCol(0), MidRow(0));
  EXPECT_TRUE(T->FMakingSelection);
  Move(MidCol(2), MidRow(1), left);
  // The selection is stored as an anchor and signed distances from it: from cell (0, 0) to cell
  // (1, 2) is 1 row and 2 columns.
  EXPECT_EQ(T->FSelRowOffs, 1);
  EXPECT_EQ(T->FSelColOffs, 2);
  EXPECT_TRUE(T->State().Contains(rvtsSelExists));
  for (Integer r = 0; r < 2; ++r)
    for (Integer c = 0; c < 3; ++c) EXPECT_TRUE(T->GetCells(r, c)->State.Contains(rvstCompletelySelected));
  // Back over the anchor: no cell selection. Only the cells of the old and the new rectangle are
  // marked again: a mark planted on a cell outside both stays.
  T->GetCells(1, 2)->State.Exclude(rvstCompletelySelected);
  Move(MidCol(1), MidRow(0), left);
  EXPECT_FALSE(T->GetCells(1, 2)->State.Contains(rvstCompletelySelected));
  T->GetCells(1, 2)->State.Include(rvstCompletelySelected);
  // The rectangle shrinks from cells (0, 0) and (0, 1) to the anchor alone. Cell (1, 2) is in
  // neither, so its planted mark must survive; repainting marks over the whole table would remove
  // it.
  Move(MidCol(0), MidRow(0), left);
  EXPECT_TRUE(T->GetCells(1, 2)->State.Contains(rvstCompletelySelected));
  T->GetCells(1, 2)->State.Exclude(rvstCompletelySelected);
  EXPECT_FALSE(T->State().Contains(rvtsSelExists));
  EXPECT_FALSE(T->GetCells(0, 1)->State.Contains(rvstCompletelySelected));
  Move(MidCol(1), MidRow(0), left);
  Up(MidCol(1), MidRow(0));
  EXPECT_FALSE(T->FMakingSelection);
  EXPECT_EQ(Selection(), (TSelRect{0, 0, 2, 1}));
  EXPECT_EQ(D->CaptureMouseItem(), nullptr);
  // A move without the button after a release that went elsewhere ends the drag first.
  Down(MidCol(0), MidRow(1));
  // No ssLeft here, so the table has to notice that the button is up and give back the capture.
  Move(MidCol(2), MidRow(1));
  EXPECT_FALSE(T->FMakingSelection);
  EXPECT_EQ(D->CaptureMouseItem(), nullptr);
}

TEST_F(TableMouseTest, ShiftPressAnchorsANewSelection) {
  Table(2, 3, {}, true);
  T->Select(0, 0, 1, 1);
  // Shift does not extend the existing selection: it is dropped and the pressed cell becomes the
  // new anchor. Released on the same cell, no cell selection remains.
  Down(MidCol(2), MidRow(1), TShiftState{ssShift});
  EXPECT_FALSE(T->State().Contains(rvtsSelExists));
  EXPECT_EQ(T->FSelStartRow, 1);
  EXPECT_EQ(T->FSelStartCol, 2);
  EXPECT_TRUE(T->FMakingSelection);
  Up(MidCol(2), MidRow(1), TShiftState{ssShift});
  EXPECT_EQ(Selection(), (TSelRect{-1, -1, -1, -1}));
}

TEST_F(TableMouseTest, BordersSelectOneRowOrColumn) {
  Table(3, 2);
  // Beside row 2, dragged down along the border and into the table: row 2 only.
  Down(1, MidRow(2));
  EXPECT_EQ(Selection(), (TSelRect{2, 0, 2, 1}));
  Move(1, F()->FHeight - 1, TShiftState{ssLeft});
  // Once a press on the border has selected a row, the drag neither extends the selection nor
  // turns it into a cell selection, even inside the table.
  Move(MidCol(1), MidRow(1), TShiftState{ssLeft});
  Up(MidCol(1), MidRow(1));
  EXPECT_EQ(Selection(), (TSelRect{2, 0, 2, 1}));
  EXPECT_EQ(D->CaptureMouseItem(), nullptr);
  // Above column 1.
  Down(MidCol(1), 1);
  Up(MidCol(1), 1);
  EXPECT_EQ(Selection(), (TSelRect{0, 1, 1, 3}));
  EXPECT_EQ(Steps(), 0);
}

TEST_F(TableMouseTest, LeftBorderWithoutRowSelectDoesNothing) {
  // Column sizing stays on, so this also shows that the left border, though it is hit as rule 0,
  // cannot be dragged to resize.
  Table(2, 2, [](TRVTableItemInfo* t) { t->SetOptions(TRVTableOptions{rvtoEditing, rvtoColSizing}); });
  Down(1, MidRow(1));
  EXPECT_EQ(D->CaptureMouseItem(), nullptr);
  EXPECT_FALSE(T->IsDraggingRule(D));
  Move(40, MidRow(1), TShiftState{ssLeft});
  Up(40, MidRow(1));
  EXPECT_EQ(Selection(), (TSelRect{-1, -1, -1, -1}));
  EXPECT_EQ(Steps(), 0);
  EXPECT_EQ(T->GetCells(0, 0)->BestWidth(), 50);
}

TEST_F(TableMouseTest, RightClickKeepsTheCellSelection) {
  Table(2, 2);
  // The last two arguments are distances from the first cell, not counts: 1 and 1 select 2 x 2
  // cells.
  T->Select(0, 0, 1, 1);
  // The option must be on for the test to mean anything: a right click is then set to deselect,
  // and the cell selection has to survive all the same.
  ASSERT_TRUE(EditDoc()->GetOptions().Contains(rvoRClickDeselects));
  Down(MidCol(0), MidRow(0), {}, mbRight);
  Up(MidCol(0), MidRow(0), {}, mbRight);
  EXPECT_EQ(Selection(), (TSelRect{0, 0, 2, 2}));
  EXPECT_EQ(T->FInplaceEditor, nullptr);
}

// ---- resizing

TEST_F(TableMouseTest, DraggingAColumnRule) {
  struct TCase {
    const char* Name;
    TShiftState Shift;
    Integer DX;
    std::vector<TRVHTMLLength> Col0, Col1;
    Integer Width;
  };
  // Each column is 50 plus two paddings of 1, with spacings of 2 around it: 2 + 3 x 54 = 164. A
  // plain drag by 10 keeps the sum, 60 + 40 = 100, and the table's width; with Shift the neighbour
  // stays at 50 and the table grows to 174. Dragging by -80 stops at a best width of 1, and the
  // neighbour takes the other 49.
  const TCase cases[] = {
      {"the neighbour absorbs the change", {}, 10, {60}, {40}, 164},
      {"with Shift the table grows", {ssShift}, 10, {60}, {50}, 174},
      {"dragged left past the column's start", {}, -80, {1}, {99}, 164},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EditDoc()->Clear();
    // Undo steps and resize events pile up across the cases, and each case expects exactly one of
    // both.
    EditDoc()->UndoList->Clear();
    Resizes.clear();
    Table(1, 3);
    ASSERT_EQ(F()->ColStarts[0], 2);
    ASSERT_EQ(F()->ColStarts[1], 56);
    ASSERT_EQ(F()->ColStarts[2], 110);
    ASSERT_EQ(F()->FWidth, 164);
    const std::string before = SaveRVFText(*EditDoc());
    // The press is near the rule, not exactly on its position; the change is measured from the
    // press, so a drag by DX changes the width by exactly DX.
    const Integer x0 = F()->ColStarts[1] - 2;
    Down(x0, MidRow(0), c.Shift);
    EXPECT_TRUE(T->IsDraggingRule(D));
    // While a rule is dragged the table answers false to a move, though over a plain cell it
    // answers true.
    EXPECT_FALSE(T->MouseMove(TShiftState{ssLeft}, x0 + 3, MidRow(0), 0, D));
    Move(x0 + c.DX, MidRow(0), TShiftState{ssLeft});
    Up(x0 + c.DX, MidRow(0), c.Shift);
    EXPECT_FALSE(T->IsDraggingRule(D));
    EXPECT_EQ(D->CaptureMouseItem(), nullptr);
    EXPECT_EQ(ColBestWidths(0), c.Col0);
    EXPECT_EQ(ColBestWidths(1), c.Col1);
    EXPECT_EQ(F()->FWidth, c.Width);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(EditDoc()->UndoList->CurrentUndoType(), rvutResize);
    EXPECT_EQ(Resizes, (std::vector<TResize>{{0, 1, 0}}));
    EXPECT_EQ(EditReplayFault(*EditDoc(), before, 1, "the resize"), "");
  }
}

TEST_F(TableMouseTest, DraggingARowRule) {
  Table(2, 2);
  const std::string before = SaveRVFText(*EditDoc());
  // One pixel above row 1 lies in the zone of the rule between the rows, and moving it 20 down
  // must push row 1 down by the same 20.
  const Integer y0 = F()->RowStarts[1] - 1;
  const Integer oldTop = F()->RowStarts[1];
  Drag(MidCol(0), y0, MidCol(0), y0 + 20);
  EXPECT_EQ(F()->RowStarts[1], oldTop + 20);
  EXPECT_EQ(Steps(), 1);
  EXPECT_EQ(Resizes, (std::vector<TResize>{{0, 0, 0}}));
  EXPECT_EQ(EditReplayFault(*EditDoc(), before, 1, "the row resize"), "");
}

TEST_F(TableMouseTest, ResizeLineIsDrawnInvertedAndErasedByDrawingItAgain) {
  Table(1, 3);
  Editor->Repaint();
  // One column of the editor's window, from the table's top down.
  auto column = [&](Integer X) {
    std::vector<COLORREF> v;
    FreeControlCanvasContexts();
    HDC dc = GetDC(Editor->Handle());
    const TPoint p = Client(X, 0);
    for (Integer y = p.Y; y < p.Y + 40; ++y) v.push_back(GetPixel(dc, p.X, y));
    ReleaseDC(Editor->Handle(), dc);
    return v;
  };
  const Integer x0 = F()->ColStarts[1] - 2;
  // Both samples are taken before the press. The line is drawn by inverting, so drawing it a
  // second time must bring back exactly these pixels.
  const std::vector<COLORREF> at20 = column(x0 + 20), atStart = column(F()->ColStarts[0]);
  Down(x0, 1);
  Move(x0 + 20, 1, TShiftState{ssLeft});
  EXPECT_NE(column(x0 + 20), at20);
  Move(x0 + 30, 1, TShiftState{ssLeft});
  EXPECT_EQ(column(x0 + 20), at20);
  // Not left of the column's start.
  Move(-40, 1, TShiftState{ssLeft});
  EXPECT_NE(column(F()->ColStarts[0]), atStart);
  Up(x0, 1);
  EXPECT_EQ(column(F()->ColStarts[0]), atStart);
  EXPECT_EQ(Steps(), 0);
}

TEST_F(TableMouseTest, ReleaseAtThePressChangesNothing) {
  Table(2, 2);
  // The cell editor open before the drag is closed for it and opened again on the same cell.
  T->EditCell(1, 1);
  ASSERT_NE(T->FInplaceEditor, nullptr);
  const Integer x0 = F()->ColStarts[1] - 1;
  Down(x0, MidRow(0));
  // Only the release position decides the result: a move of 30 followed by a return to the press
  // leaves no undo step, no resize event and no changed width.
  Move(x0 + 30, MidRow(0), TShiftState{ssLeft});
  Up(x0, MidRow(0));
  EXPECT_EQ(Steps(), 0);
  EXPECT_TRUE(Resizes.empty());
  EXPECT_EQ(T->GetCells(0, 0)->BestWidth(), 50);
  EXPECT_EQ(D->CaptureMouseItem(), nullptr);
  Integer r = -1, c = -1;
  EXPECT_NE(T->GetEditedCell(r, c), nullptr);
  EXPECT_EQ(std::make_pair(r, c), std::make_pair(Integer(1), Integer(1)));
}

TEST_F(TableMouseTest, ShiftPressInAnEditorOpensTheCellEditor) {
  Table(2, 3);
  // In an editor a press with Shift on a cell still opens that cell's editor, where the viewer
  // only sets a new anchor.
  Down(MidCol(2), MidRow(1), TShiftState{ssShift});
  Integer r = -1, c = -1;
  EXPECT_NE(T->GetEditedCell(r, c), nullptr);
  EXPECT_EQ(std::make_pair(r, c), std::make_pair(Integer(1), Integer(2)));
  Up(MidCol(2), MidRow(1), TShiftState{ssShift});
}

TEST_F(TableMouseTest, ResizeRowAndPercentColumns) {
  Table(2, 2);
  T->ResizeRow(0, 30);
  // The given height is measured at the rules, so the cell gets 30 less two paddings of 1 and half
  // the spacing of 2: 30 - 2 - 1 = 27. Every cell of the row receives it and row 1 is left alone.
  EXPECT_EQ(T->GetCells(0, 0)->BestHeight(), 27);
  EXPECT_EQ(T->GetCells(0, 1)->BestHeight(), 27);
  EXPECT_EQ(T->GetCells(1, 0)->BestHeight(), 0);
  T->ResizeRow(0, 3);
  // 3 - 2 - 1 leaves 0, which is a best height of none.
  EXPECT_EQ(T->GetCells(0, 0)->BestHeight(), 0);
  EditDoc()->Clear();
  Table(1, 2, [](TRVTableItemInfo* t) {
    t->SetBestWidth(206);
    // A negative best width is a percentage of the table, so -50 is half of it. Resizing must keep
    // the unit: 61 of 206 becomes -30, and the neighbour without a width stays at 0.
    t->GetCells(0, 0)->SetBestWidth(-50);
    t->GetCells(0, 1)->SetBestWidth(0);
  });
  ASSERT_EQ(F()->FWidth, 206);
  T->ResizeCol(0, 61, false);
  EXPECT_EQ(T->GetCells(0, 0)->BestWidth(), -30);
  EXPECT_EQ(T->GetCells(0, 1)->BestWidth(), 0);
  T->ResizeCol(0, 1, false);
  // The percentage does not go below 1, because 0 would stop being a percentage at all.
  EXPECT_EQ(T->GetCells(0, 0)->BestWidth(), -1);
  // A table narrower than its frame still gives a percentage.
  F()->FWidth = 0;
  T->ResizeCol(0, 40, false);
  EXPECT_LT(T->GetCells(0, 0)->BestWidth(), 0);
}

TEST_F(TableMouseTest, MergedCellsEndingAtTheRule) {
  // Row 0: a cell over both columns; row 1: two cells. Column 1's rule ends the merged cell.
  Table(2, 2, [](TRVTableItemInfo* t) { t->Rows()->MergeCells(0, 0, 2, 1, true, false); });
  // Taken before the resize, which lays the table out again and changes both.
  const Integer mergedWidth = T->GetCells(0, 0)->Width(), colWidth = F()->ColWidths[1];
  T->ResizeCol(1, 80, false);
  EXPECT_EQ(T->GetCells(1, 1)->BestWidth(), 80 - 2 - 1);
  // The merged cell ends at the same rule, so it has to grow too: its width outside column 1 is
  // kept and 80 takes the place of that column, less the two paddings.
  EXPECT_EQ(T->GetCells(0, 0)->BestWidth(), mergedWidth - colWidth + 80 - 2);
  // Rows alike: a cell over both rows of column 0 ends in row 1; row 1 has a cell of its own.
  EditDoc()->Clear();
  Table(2, 2, [](TRVTableItemInfo* t) { t->Rows()->MergeCells(0, 0, 1, 2, true, false); });
  T->ResizeRow(1, 40);
  // The unmerged cell gets 40 - 2 - 1 = 37. The merged cell keeps 0, because the cell ending in
  // row 1 alone is enough to hold the row's height.
  EXPECT_EQ(T->GetCells(1, 1)->BestHeight(), 40 - 2 - (0 + 2) / 2 + 0);
  EXPECT_EQ(T->GetCells(0, 0)->BestHeight(), 0);
}

TEST_F(TableMouseTest, TwipsStyleSheet) {
  Style.SetUnits(rvstuTwips);
  Table(1, 2);
  T->ResizeCol(0, 0, true);
  // Widths are in twips here, and the smallest one is still a pixel: 1440 / 96 = 15.
  EXPECT_EQ(T->GetCells(0, 0)->BestWidth(), 15);
}

TEST_F(TableMouseTest, BadIndexesRaiseBeforeAnythingIsRecorded) {
  Table(2, 2);
  const std::string before = SaveRVFText(*EditDoc());
  // The indexes -1 and 2 lie just outside a 2 x 2 table. The last call empties the layout, so that
  // even column 0 is not valid; it has to stay last because the table has no layout afterwards.
  const std::function<void()> calls[] = {
      [&] { T->ResizeCol(-1, 10, false); }, [&] { T->ResizeCol(2, 10, false); }, [&] { T->ResizeRow(-1, 10); },
      [&] { T->ResizeRow(2, 10); },
      [&] {
        F()->Clear();
        T->ResizeCol(0, 10, false);
      }};
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const EVazeVedaError& e) {
      EXPECT_EQ(e.Message(), u"Invalid row or column index");
    }
  }
  EXPECT_EQ(Steps(), 0);
  // An undo group opened before the check and not closed by the raise would show here.
  EXPECT_EQ(EditDoc()->UndoList->GroupModeCount, 0);
  EXPECT_EQ(SaveRVFText(*EditDoc()), before);
}

TEST_F(TableMouseTest, Results) {
  Table(2, 2);
  EXPECT_TRUE(T->MouseMove(TShiftState(), MidCol(0), MidRow(0), 0, D));
  EXPECT_TRUE(T->MouseMove(TShiftState(), 1, 1, 0, D));
  EXPECT_FALSE(T->MouseDown(mbLeft, TShiftState{ssLeft}, 1, MidRow(0), 0, D));
  EXPECT_FALSE(T->MouseUp(mbLeft, TShiftState(), 1, MidRow(0), 0, D));
  EXPECT_FALSE(T->MouseDown(mbLeft, TShiftState{ssLeft}, MidCol(0), MidRow(0), 0, D));
  EXPECT_FALSE(T->MouseUp(mbLeft, TShiftState(), MidCol(0), MidRow(0), 0, D));
  // A table without cells that was never put into the document: the handlers must return before
  // they look for a rule or a cell.
  TRVTableItemInfo empty(0, 0, EditDoc());
  EXPECT_FALSE(empty.MouseMove(TShiftState(), 1, 1, 0, D));
  EXPECT_FALSE(empty.MouseDown(mbLeft, TShiftState{ssLeft}, 1, 1, 0, D));
}

TEST_F(TableMouseTest, OpenCellEditorShowsItsCellInADraggedSelection) {
  Table(2, 3);
  TShiftState left{ssLeft};
  // One press does two things in an editor: it opens the cell editor and starts a selection drag
  // from that cell.
  Down(MidCol(0), MidRow(0));
  auto* editor = dynamic_cast<TRVTableInplaceEdit*>(T->FInplaceEditor);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(T->FMakingSelection);
  Move(MidCol(2), MidRow(1), left);
  // The open editor covers its cell with a copy of its own, so the mark has to be set on that copy
  // as well for the cell to look selected.
  EXPECT_TRUE(editor->InplaceData()->State.Contains(rvstCompletelySelected));
  Move(MidCol(0), MidRow(0), left);
  EXPECT_FALSE(editor->InplaceData()->State.Contains(rvstCompletelySelected));
}

TEST_F(TableMouseTest, TableLeavingDuringARuleDragTakesItsLineAndCapture) {
  Table(2, 2);
  const Integer x0 = F()->ColStarts[1] - 1;
  Down(x0, MidRow(0));
  Move(x0 + 10, MidRow(0), TShiftState{ssLeft});
  ASSERT_TRUE(T->IsDraggingRule(D));
  // The document drops the table in the middle of the drag. T must not be used from here until it
  // is set again, so the checks go through EditDoc().
  EditDoc()->Clear();
  // The handler that draws the resize line refers to the table, so it has to go together with it,
  // as does the mouse capture.
  EXPECT_FALSE(static_cast<bool>(EditDoc()->XorHandler()));
  EXPECT_EQ(EditDoc()->CaptureMouseItem(), nullptr);
  // Later events reach no table.
  EditDoc()->MouseMove(TShiftState{ssLeft}, 50, 20);
  EditDoc()->MouseUp(mbLeft, TShiftState(), 50, 20);
  EXPECT_EQ(Steps(), 0);

  // A table inserted as an edit and undone during a selection drag (the undo list keeps it).
  EditDoc()->AddNL(u"text", 0, 0);
  Editor->Format();
  auto* inserted = new TRVTableItemInfo(2, 2, EditDoc());
  for (Integer r = 0; r < 2; ++r)
    for (Integer c = 0; c < 2; ++c) inserted->GetCells(r, c)->SetBestWidth(50);
  EditDoc()->SetSelectionBounds(0, 0, 0, 0);
  ASSERT_TRUE(Editor->InsertItem(u"", inserted));
  // Set by hand because this table did not come from Table(); D still points to the editor's
  // document, so the helpers work again.
  T = inserted;
  Down(MidCol(0), MidRow(0));
  Move(MidCol(1), MidRow(1), TShiftState{ssLeft});
  ASSERT_TRUE(T->FMakingSelection);
  ASSERT_EQ(EditDoc()->CaptureMouseItem(), T);
  // The press opened the cell editor, so the outer editor's undo comes as a posted message.
  Editor->Undo();
  // Until the queue is pumped the undo has not run, and the table would still hold the capture.
  Application()->ProcessMessages();
  EXPECT_EQ(EditDoc()->CaptureMouseItem(), nullptr);
  EXPECT_FALSE(T->FMakingSelection);
  EditDoc()->MouseMove(TShiftState{ssLeft}, 50, 20);
  EditDoc()->MouseUp(mbLeft, TShiftState(), 50, 20);
}

}  // namespace
