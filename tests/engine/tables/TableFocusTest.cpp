// Focus, cell entry and hyperlink numbers of a table in an editor: a cell's grid position and its
// cache, the column under an x, the caret refused entry, hyperlinks numbered through the cells
// (also in the open cell editor), Tab focus through the cells' focusable
// items, the focus taken by a control or a cell, and Shift+arrows moving a cell selection's
// corner, walked at random over merged grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "Forms.h"
#include "Messages.h"
#include "RVControlItem.h"
#include "RVERVData.h"
#include "StdCtrls.h"
#include "TableTestDocs.h"
#include "WinUser.h"

namespace {

// An editor that counts its repaints.
class TFocusCountingEdit : public RUrozEzadEdit {
 public:
  void Invalidate() override {
    ++Invalidations;
    RUrozEzadEdit::Invalidate();
  }
  int Invalidations = 0;
};

class TableFocusTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    Counting = new TFocusCountingEdit();
    Editor.reset(Counting);
    Editor->SetStyle(&Style);
    Editor->SetBounds(0, 0, 640, 400);
    Link = Style.TextStyles()->Count();
    Style.TextStyles()->Add()->SetJump(true);
  }
  // A table of Rows x Cols whose cells hold Links[r * Cols + c] hyperlinks (one item each, after
  // the cell's empty text), with Setup applied to the grid first, between two paragraphs of the
  // editor.
  TRVTableItemInfo* Table(Integer Rows, Integer Cols, const std::vector<int>& Links = {},
                          const std::function<void(TRVTableRows*)>& Setup = {}) {
    EditDoc()->AddNL(u"before", 0, 0);
    auto table = std::make_unique<TRVTableItemInfo>(Rows, Cols, EditDoc());
    if (Setup) Setup(table->Rows());
    for (Integer r = 0; r < Rows; ++r)
      for (Integer c = 0; c < Cols; ++c) {
        TRVTableCellData* cell = table->GetCells(r, c);
        if (!cell) continue;
        const size_t k = static_cast<size_t>(r * Cols + c);
        for (int i = 0; k < Links.size() && i < Links[k]; ++i) cell->AddNL(u"link", Link, -1);
      }
    TRVTableItemInfo* raw = table.get();
    EditDoc()->AddItem(u"", std::move(table));
    EditDoc()->AddNL(u"after", 0, 0);
    Editor->Format();
    return raw;
  }
  // The hyperlink numbers of a cell's items (-1 for an item that is not a hyperlink left out).
  std::vector<Integer> JumpIDs(TCustomRVData* Data) {
    std::vector<Integer> ids;
    for (Integer i = 0; i < Data->ItemCount(); ++i)
      if (Data->GetItem(i)->StyleNo == Link) ids.push_back(Data->GetItem(i)->JumpID);
    return ids;
  }
  // The cell editor is open on (Row, Col) with the caret, no selection, at the start or the end
  // of the cell; then it is closed.
  static void ExpectCaretInCell(TRVTableItemInfo* T, Integer Row, Integer Col, bool AtEnd) {
    Integer r = -1, c = -1;
    TCustomVazeVedaEdit* cellEditor = T->GetEditedCell(r, c);
    ASSERT_NE(cellEditor, nullptr);
    EXPECT_EQ(std::make_pair(r, c), std::make_pair(Row, Col));
    TCustomRVFormattedData* data = cellEditor->RVData;
    Integer sNo, sOffs, eNo, eOffs;
    data->GetSelectionBounds(sNo, sOffs, eNo, eOffs, true);
    EXPECT_EQ(std::make_pair(sNo, sOffs), std::make_pair(eNo, eOffs));
    const Integer item = AtEnd ? data->ItemCount() - 1 : 0;
    EXPECT_EQ(sNo, item);
    EXPECT_EQ(sOffs, AtEnd ? data->GetOffsAfterItem(item) : data->GetOffsBeforeItem(item));
    T->DestroyInplace(true);
    Application()->ProcessMessages();
  }
  struct TCorner {
    Integer RowOffs, ColOffs;
    bool operator==(const TCorner&) const = default;
  };
  static TCorner Corner(TRVTableItemInfo* T) { return {T->FSelRowOffs, T->FSelColOffs}; }
  static void Key(TRVTableItemInfo* T, Word K) { T->KeyDown(K, TShiftState{ssShift}); }

  TFocusCountingEdit* Counting = nullptr;
  Integer Link = 0;
};

// ---- positions

TEST_F(TableFocusTest, CellPositionsAndTheirCache) {
  TRVTableItemInfo* t = Table(3, 2);
  TRVTableItemInfo* other = Table(1, 1);
  Integer r, c;
  EXPECT_FALSE(t->GetCellPosition(other->GetCells(0, 0), r, c));
  EXPECT_EQ(r, -1);
  EXPECT_EQ(c, -1);
  TRVTableCellData* cell = t->GetCells(1, 1);
  ASSERT_TRUE(t->GetCellPosition(cell, r, c));
  EXPECT_EQ((std::vector<Integer>{r, c, cell->FCachedRow, cell->FCachedCol}), (std::vector<Integer>{1, 1, 1, 1}));
  // A row inserted above moves the cell: the cache is checked, not trusted.
  t->InsertRows(0, 1, 0, false);
  ASSERT_TRUE(t->GetCellPosition(cell, r, c));
  EXPECT_EQ((std::vector<Integer>{r, c, cell->FCachedRow}), (std::vector<Integer>{2, 1, 2}));
  // A cache pointing outside the grid.
  cell->FCachedRow = 99;
  ASSERT_TRUE(t->GetCellPosition(cell, r, c));
  EXPECT_EQ(r, 2);
}

TEST_F(TableFocusTest, TheColumnUnderAnX) {
  TRVTableItemInfo* t = Table(1, 3);
  const TRVTableItemFormattingInfo* f = t->GetFormattingInfo();
  ASSERT_EQ(f->ColStarts.Count(), 3);
  const Integer s0 = f->ColStarts[0], e0 = s0 + f->ColWidths[0], s1 = f->ColStarts[1];
  const Integer e2 = f->ColStarts[2] + f->ColWidths[2];
  ASSERT_LT(e0 + 1, s1) << "the columns need a gap between them";
  const std::vector<std::pair<Integer, Integer>> cases = {
      {s0 - 1, -1}, {s0, 0}, {e0, 0}, {e0 + 1, -1}, {s1, 1}, {e2, 2}, {e2 + 1, -1}};
  for (auto [x, col] : cases) EXPECT_EQ(t->GetColAtX(x), col) << x;
}

// ---- entering the table

TEST_F(TableFocusTest, TheCaretIsRefusedEntry) {
  TRVTableItemInfo* t = Table(2, 2);
  const Integer left = t->GetFormattingInfo()->ColStarts[0];
  EXPECT_FALSE(t->EnterItem(rvedTop, left - 1));
  EXPECT_FALSE(t->EnterItem(rvedBottom, t->GetFormattingInfo()->FWidth + 5));
  EXPECT_FALSE(t->EnterItem(17, 0));
  // A cell that may not be edited is not entered: the caret stays outside.
  t->FOnCellEditing = [](TObject*, Integer, Integer, bool, bool& AllowEdit) { AllowEdit = false; };
  for (Integer d : {rvedLeft, rvedRight}) EXPECT_FALSE(t->EnterItem(d, 0)) << d;
  t->FOnCellEditing = nullptr;
  t->SetOptions(t->Options() - TRVTableOptions{rvtoEditing});
  for (Integer d : {rvedLeft, rvedRight, rvedTop, rvedBottom}) EXPECT_FALSE(t->EnterItem(d, left + 1)) << d;
  t->SetOptions(t->Options() + TRVTableOptions{rvtoEditing});
  auto empty = std::make_unique<TRVTableItemInfo>(1, 1, EditDoc());
  empty->Rows()->DeleteRowsAt(0, 1);
  EXPECT_FALSE(empty->EnterItem(rvedLeft, 0));
}

TEST_F(TableFocusTest, TheCaretLandsNearItsXInTheEnteredCell) {
  // The cells of column 1 hold two lines, "ab" and "cdefgh"; entered from above the caret goes
  // on the first line of (0, 1), from below on the last line of (1, 1).
  TRVTableItemInfo* t = Table(2, 2, {}, [](TRVTableRows* Rows) {
    for (Integer r = 0; r < 2; ++r) {
      TRVTableCellData* cell = Rows->Get(r)->Get(1);
      cell->Clear();
      cell->AddNL(u"ab", 0, 0);
      cell->AddNL(u"cdefgh", 0, 0);
    }
  });
  const Integer colStart = t->GetFormattingInfo()->ColStarts[1];
  struct TCase {
    const char* Name;
    Integer From, Row, DX;
    Integer ItemNo;
    bool AtLineStart;
  };
  const std::vector<TCase> cases = {
      {"from above, at the left", rvedTop, 0, 0, 0, true},
      {"from above, far right", rvedTop, 0, 1000, 0, false},
      {"from below, at the left", rvedBottom, 1, 0, 1, true},
      {"from below, far right", rvedBottom, 1, 1000, 1, false},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    // Far right is still over the column: its last pixel.
    const Integer dx = std::min(k.DX, t->GetFormattingInfo()->ColWidths[1]);
    ASSERT_TRUE(t->EnterItem(k.From, colStart + dx));
    Integer r = -1, c = -1;
    TCustomVazeVedaEdit* cellEditor = t->GetEditedCell(r, c);
    ASSERT_NE(cellEditor, nullptr);
    EXPECT_EQ(std::make_pair(r, c), std::make_pair(k.Row, Integer(1)));
    TCustomRVFormattedData* data = cellEditor->RVData;
    Integer sNo, sOffs, eNo, eOffs;
    data->GetSelectionBounds(sNo, sOffs, eNo, eOffs, true);
    EXPECT_EQ((std::vector<Integer>{sNo, sOffs}), (std::vector<Integer>{eNo, eOffs}));
    EXPECT_EQ(sNo, k.ItemNo);
    EXPECT_EQ(sOffs, k.AtLineStart ? 1 : static_cast<Integer>(data->GetItemTextW(k.ItemNo).size()) + 1);
    t->DestroyInplace(true);
    Application()->ProcessMessages();
  }
}

TEST_F(TableFocusTest, ArrowKeysBesideTheTableOpenItsCells) {
  // Cells (0, 0) and (1, 2) hold a hyperlink after their empty text, so that their start and end
  // differ.
  TRVTableItemInfo* t = Table(2, 3, {1, 0, 0, 0, 0, 1});
  auto press = [&](WORD Vk) { TableSendKey(Editor.get(), Vk); };
  struct TCase {
    const char* Name;
    Integer Offs;
    WORD Key;
    Integer Row, Col;
    bool AtEnd;
  };
  const std::vector<TCase> cases = {{"Right before the table", 0, VK_RIGHT, 0, 0, false},
                                    {"Left after the table", 1, VK_LEFT, 1, 2, true}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    EditDoc()->SetSelectionBounds(1, k.Offs, 1, k.Offs);
    press(k.Key);
    ExpectCaretInCell(t, k.Row, k.Col, k.AtEnd);
  }
}

TEST_F(TableFocusTest, EnteredFromEitherSideOrFromTheLineAbove) {
  // Cells (0, 0) and (1, 1) hold a hyperlink after their empty text, so that their start and end
  // differ; (1, 1) spans the last two columns.
  struct TCase {
    const char* Name;
    std::function<void(TRVTableItemInfo*)> Enter;
    Integer Row, Col;
    bool AtEnd;
  };
  const std::vector<TCase> cases = {
      {"from the left", [](TRVTableItemInfo* t) { EXPECT_TRUE(t->EnterItem(rvedLeft, 0)); }, 0, 0, false},
      {"from the right, the last cell spanning two columns",
       [](TRVTableItemInfo* t) { EXPECT_TRUE(t->EnterItem(rvedRight, 0)); }, 1, 1, true},
      {"Down from the line above, over column 2",
       [this](TRVTableItemInfo* t) {
         EditDoc()->SetSelectionBounds(0, 1, 0, 1);
         Integer left = 0, top = 0;
         ASSERT_TRUE(EditDoc()->GetItemCoords(t->GetMyItemNo(), left, top));
         EditDoc()->SetUpDownMovingX(left + t->GetFormattingInfo()->ColStarts[2] + 2);
         Editor->Perform(WM_KEYDOWN, VK_DOWN, 1);
         Editor->Perform(WM_KEYUP, VK_DOWN, 1 | (1 << 30));
       },
       0, 2, false},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    EditDoc()->Clear();
    TRVTableItemInfo* t = Table(2, 3, {1, 0, 0, 0, 1, 0}, [](TRVTableRows* g) { g->MergeCells(1, 1, 2, 1, false, false); });
    k.Enter(t);
    ExpectCaretInCell(t, k.Row, k.Col, k.AtEnd);
  }
}

// ---- hyperlink numbers

TEST_F(TableFocusTest, HyperlinksAreNumberedThroughTheCells) {
  TRVTableItemInfo* t = Table(2, 2, {1, 0, 2, 1});
  for (Integer mainFirst : {0, 10}) {
    SCOPED_TRACE(mainFirst);
    EditDoc()->SetFirstJumpNo(mainFirst);
    Integer start = 0;
    t->BuildJumps(start);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(JumpIDs(t->GetCells(0, 0)), (std::vector<Integer>{0}));
    EXPECT_EQ(JumpIDs(t->GetCells(1, 0)), (std::vector<Integer>{1, 2}));
    EXPECT_EQ(JumpIDs(t->GetCells(1, 1)), (std::vector<Integer>{3}));
    // The numbers the events see are counted from the main document's.
    for (Integer r = 0; r < 2; ++r)
      for (Integer c = 0; c < 2; ++c) EXPECT_EQ(t->GetCells(r, c)->FirstJumpNo(), mainFirst);
  }
  // From a running number; a merged cell is visited once.
  EditDoc()->Clear();
  TRVTableItemInfo* m = Table(2, 2, {1, 0, 1, 1}, [](TRVTableRows* g) { g->MergeCells(0, 0, 2, 1, false, false); });
  Integer start = 7;
  m->BuildJumps(start);
  EXPECT_EQ(start, 10);
  EXPECT_EQ(JumpIDs(m->GetCells(1, 1)), (std::vector<Integer>{9}));
}

TEST_F(TableFocusTest, TheEditedCellsLinksAreNumberedByItsEditor) {
  // The cell editor is open on (0, 1), whose 3 links its document holds.
  TRVTableItemInfo* t = Table(1, 3, {1, 3, 2});
  EditDoc()->SetFirstJumpNo(100);
  t->EditCell(0, 1);
  Integer r = -1, c = -1;
  TCustomVazeVedaEdit* cellEditor = t->GetEditedCell(r, c);
  ASSERT_NE(cellEditor, nullptr);
  Integer start = 5;
  t->BuildJumps(start);
  EXPECT_EQ(JumpIDs(t->GetCells(0, 0)), (std::vector<Integer>{5}));
  EXPECT_EQ(cellEditor->FirstJumpNo(), 106);
  EXPECT_EQ(JumpIDs(cellEditor->RVData), (std::vector<Integer>{0, 1, 2}));
  EXPECT_EQ(JumpIDs(t->GetCells(0, 2)), (std::vector<Integer>{9, 10}));
  EXPECT_EQ(start, 11);
  t->DestroyInplace(true);
  Application()->ProcessMessages();
}

// ---- keyboard focus

TEST_F(TableFocusTest, TabFocusWalksTheCellsInReadingOrder) {
  // Focusable items (hyperlinks) in (0, 1) and (1, 0).
  TRVTableItemInfo* t = Table(2, 2, {0, 1, 1, 0});
  TCustomRVData* top = nullptr;
  Integer topItem = -1;
  auto at = [&] { return std::vector<Integer>{t->FocusedCellRow, t->FocusedCellCol}; };
  ASSERT_TRUE(t->MoveFocus(true, top, topItem));
  EXPECT_EQ(at(), (std::vector<Integer>{0, 1}));
  EXPECT_EQ(top, t->GetCells(0, 1));
  EXPECT_EQ(topItem, 1);
  ASSERT_TRUE(t->MoveFocus(true, top, topItem));
  EXPECT_EQ(at(), (std::vector<Integer>{1, 0}));
  EXPECT_EQ(top, t->GetCells(1, 0));
  EXPECT_FALSE(t->MoveFocus(true, top, topItem));
  EXPECT_EQ(at(), (std::vector<Integer>{-1, -1}));
  // Backward: the reverse, from the last cell.
  ASSERT_TRUE(t->MoveFocus(false, top, topItem));
  EXPECT_EQ(at(), (std::vector<Integer>{1, 0}));
  ASSERT_TRUE(t->MoveFocus(false, top, topItem));
  EXPECT_EQ(at(), (std::vector<Integer>{0, 1}));
  EXPECT_FALSE(t->MoveFocus(false, top, topItem));
  EXPECT_EQ(at(), (std::vector<Integer>{-1, -1}));
  // Cleared: no cell, and the next Tab starts again from the first.
  ASSERT_TRUE(t->MoveFocus(true, top, topItem));
  t->ClearFocus();
  EXPECT_EQ(at(), (std::vector<Integer>{-1, -1}));
  EXPECT_EQ(t->GetCells(0, 1)->PointerState().FocusedItemNo, -1);
  ASSERT_TRUE(t->MoveFocus(true, top, topItem));
  EXPECT_EQ(at(), (std::vector<Integer>{0, 1}));
}

TEST_F(TableFocusTest, TabFocusBackwardStartsInTheCellCoveringTheLastSlot) {
  TRVTableItemInfo* t = Table(2, 3, {0, 0, 0, 0, 2, 0}, [](TRVTableRows* g) { g->MergeCells(1, 1, 2, 1, false, false); });
  TCustomRVData* top = nullptr;
  Integer topItem = -1;
  ASSERT_TRUE(t->MoveFocus(false, top, topItem));
  EXPECT_EQ(t->FocusedCellRow, 1);
  EXPECT_EQ(t->FocusedCellCol, 1);
  EXPECT_EQ(topItem, 2);
  // A focused slot that a merge covered, or one outside the grid, is put right first.
  t->FocusedCellRow = 1;
  t->FocusedCellCol = 2;
  t->ValidateFocusedCell();
  EXPECT_EQ(t->FocusedCellCol, 1);
  t->FocusedCellRow = 5;
  t->ValidateFocusedCell();
  EXPECT_EQ(t->FocusedCellRow, -1);
  EXPECT_EQ(t->FocusedCellCol, -1);
  // No focusable item anywhere: the walk ends.
  EditDoc()->Clear();
  TRVTableItemInfo* plain = Table(3, 3);
  EXPECT_FALSE(plain->MoveFocus(true, top, topItem));
  EXPECT_FALSE(plain->MoveFocus(false, top, topItem));
}

TEST_F(TableFocusTest, FocusTakenByAControlOrACell) {
  auto* button = new TButton();
  TRVTableItemInfo* t = Table(2, 2, {}, [&](TRVTableRows* g) {
    TRVTableCellData* cell = g->Get(1)->Get(1);
    cell->AddItem(u"", std::make_unique<TRVControlItemInfo>(cell, button, rvvaBaseline));
  });
  TCustomRVData* top = nullptr;
  Integer topItem = -1;
  TButton other;
  EXPECT_FALSE(t->AdjustFocusToControl(&other, top, topItem));
  ASSERT_TRUE(t->AdjustFocusToControl(button, top, topItem));
  EXPECT_EQ(t->FocusedCellRow, 1);
  EXPECT_EQ(t->FocusedCellCol, 1);
  EXPECT_EQ(t->GetCells(1, 1)->PointerState().FocusedItemNo, 1);
  EXPECT_EQ(top, t->GetCells(1, 1));
  EXPECT_EQ(topItem, 1);
  // A cell that takes the focus tells the table, which moves the document's focus to itself.
  TRVTableCellData* cell = t->GetCells(0, 1);
  cell->AdjustFocus(0, cell, 0);
  EXPECT_EQ(t->FocusedCellRow, 0);
  EXPECT_EQ(t->FocusedCellCol, 1);
  EXPECT_EQ(EditDoc()->PointerState().FocusedItemNo, t->GetMyItemNo());
  EXPECT_EQ(EditDoc()->TopLevelFocusedRVData, cell);
  EXPECT_EQ(EditDoc()->TopLevelFocusedItemNo, 0);
}

// ---- Shift+arrows

TEST_F(TableFocusTest, ShiftArrowsMoveTheCorner) {
  TRVTableItemInfo* t = Table(3, 3);
  ASSERT_TRUE(t->StartSelecting(1, 1, true));
  const std::vector<std::pair<Word, TCorner>> walk = {
      {VK_RIGHT, {0, 1}}, {VK_DOWN, {1, 1}}, {VK_LEFT, {1, 0}}, {VK_UP, {0, 0}}, {VK_UP, {-1, 0}},
      {VK_UP, {-1, 0}},   {VK_LEFT, {-1, -1}}, {VK_LEFT, {-1, -1}}, {VK_RIGHT, {-1, 0}}, {VK_RIGHT, {-1, 1}},
      {VK_RIGHT, {-1, 1}}, {VK_DOWN, {0, 1}}, {VK_DOWN, {1, 1}},  {VK_DOWN, {1, 1}}};
  for (auto [key, corner] : walk) {
    Key(t, key);
    EXPECT_EQ(Corner(t), corner) << key;
    EXPECT_TRUE(t->State().Contains(rvtsSelExists));
    EXPECT_TRUE(TableMarksMatch(t)) << key;
  }
  // The corner on the grid's edge: nothing changes and nothing is repainted.
  const int painted = Counting->Invalidations;
  Key(t, VK_DOWN);
  Key(t, VK_RIGHT);
  EXPECT_EQ(Counting->Invalidations, painted);
  Key(t, VK_LEFT);
  EXPECT_GT(Counting->Invalidations, painted);
}

TEST_F(TableFocusTest, ShiftArrowsFromTheCellEditorGrowACellSelection) {
  TRVTableItemInfo* t = Table(3, 3);
  t->EditCell(1, 1);
  Integer r = -1, c = -1;
  TCustomVazeVedaEdit* cellEditor = t->GetEditedCell(r, c);
  ASSERT_NE(cellEditor, nullptr);
  TCustomRVFormattedData* data = cellEditor->RVData;
  const Integer last = data->ItemCount() - 1;
  data->SetSelectionBounds(last, data->GetOffsAfterItem(last), last, data->GetOffsAfterItem(last));
  // A key as the focused control gets it: the cell editor while it is open, else the editor.
  auto press = [&](WORD Vk) {
    Integer er, ec;
    TWinControl* target = t->GetEditedCell(er, ec);
    TableSendKey(target ? target : Editor.get(), Vk, TShiftState{ssShift});
  };
  press(VK_RIGHT);
  EXPECT_TRUE(t->State().Contains(rvtsSelExists));
  EXPECT_EQ(Corner(t), (TCorner{0, 1}));
  press(VK_DOWN);
  EXPECT_EQ(Corner(t), (TCorner{1, 1}));
  press(VK_LEFT);
  EXPECT_EQ(Corner(t), (TCorner{1, 0}));
  press(VK_UP);
  EXPECT_EQ(Corner(t), (TCorner{0, 0}));
  // Back on the anchor: the selection ends and the cell editor is open on (1, 1) again.
  EXPECT_FALSE(t->State().Contains(rvtsSelExists));
  EXPECT_NE(t->GetEditedCell(r, c), nullptr);
  EXPECT_EQ(std::make_pair(r, c), std::make_pair(Integer(1), Integer(1)));
  t->DestroyInplace(true);
  Application()->ProcessMessages();
}

TEST_F(TableFocusTest, TheEditorHandsShiftArrowsToTheSelectedTable) {
  TRVTableItemInfo* t = Table(3, 3);
  t->Select(1, 1, 0, 0);
  ASSERT_EQ(EditDoc()->PartialSelectedItem(), t);
  auto press = [&](WORD Vk) { TableSendKey(Editor.get(), Vk, TShiftState{ssShift}); };
  press(VK_RIGHT);
  EXPECT_EQ(Corner(t), (TCorner{0, 1}));
  press(VK_DOWN);
  EXPECT_EQ(Corner(t), (TCorner{1, 1}));
  press(VK_LEFT);
  press(VK_UP);
  EXPECT_EQ(Corner(t), (TCorner{0, 0}));
  EXPECT_TRUE(TableMarksMatch(t));
}

TEST_F(TableFocusTest, BackOnTheAnchorAStoredCellEditorEndsTheSelection) {
  TRVTableItemInfo* t = Table(3, 3);
  ASSERT_TRUE(t->StartSelecting(1, 1, true));
  Key(t, VK_RIGHT);
  // A cell editor was closed for this selection.
  t->FStoredInplace.Stored = true;
  t->FStoredInplace.Row = t->FStoredInplace.Col = 1;
  Key(t, VK_LEFT);
  EXPECT_EQ(Corner(t), (TCorner{0, 0}));
  EXPECT_FALSE(t->State().Contains(rvtsSelExists));
  EXPECT_FALSE(t->FStoredInplace.Stored);
  EXPECT_TRUE(TableMarksMatch(t));
  // Without a selection the keys do nothing.
  Key(t, VK_RIGHT);
  EXPECT_EQ(Corner(t), (TCorner{0, 0}));
}

TEST_F(TableFocusTest, ShiftArrowsAreIgnoredWhereCellsCannotBeSelected) {
  struct TCase {
    const char* Name;
    std::function<void(TRVTableItemInfo*)> Setup;
    bool SelectionKept;
  };
  const std::vector<TCase> cases = {
      {"cell selection off", [](TRVTableItemInfo* t) { t->SetOptions(t->Options() + TRVTableOptions{rvtoNoCellSelect}); },
       true},
      {"a corner left outside the grid", [](TRVTableItemInfo* t) { t->FSelRowOffs = 7; }, false},
      {"an anchor left outside the grid", [](TRVTableItemInfo* t) { t->FSelStartCol = 9; }, false},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    EditDoc()->Clear();
    TRVTableItemInfo* t = Table(3, 3);
    ASSERT_TRUE(t->StartSelecting(1, 1, true));
    k.Setup(t);
    const TCorner before = Corner(t);
    const int painted = Counting->Invalidations;
    for (Word key : {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN}) Key(t, key);
    EXPECT_EQ(Counting->Invalidations, painted);
    EXPECT_EQ(t->State().Contains(rvtsSelExists), k.SelectionKept);
    if (k.SelectionKept) {
      EXPECT_EQ(Corner(t), before);
    }
  }
}

TEST_F(TableFocusTest, RandomShiftArrowWalksStayInTheGrid) {
  std::mt19937 rng(951);
  auto pick = [&](Integer n) { return static_cast<Integer>(rng() % static_cast<unsigned>(n)); };
  const Word keys[] = {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN};
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    EditDoc()->Clear();
    const Integer rows = 1 + pick(5), cols = 1 + pick(5);
    TRVTableItemInfo* t = Table(rows, cols, {}, [&](TRVTableRows* g) { TableMergeAtRandom(g, pick, 3); });
    ASSERT_TRUE(t->StartSelecting(pick(rows), pick(cols), true));
    for (int step = 0; step < 40; ++step) {
      Key(t, keys[pick(4)]);
      const Integer r = t->FSelStartRow + t->FSelRowOffs, c = t->FSelStartCol + t->FSelColOffs;
      ASSERT_TRUE(r >= 0 && r < rows && c >= 0 && c < cols) << r << "," << c;
      ASSERT_TRUE(TableMarksMatch(t)) << step;
    }
  }
}

// ---- hyperlink numbers at random, nested tables and the cell editor included

TEST_F(TableFocusTest, RandomTablesNumberTheirLinksInReadingOrder) {
  std::mt19937 rng(9511);
  auto pick = [&](Integer n) { return static_cast<Integer>(rng() % static_cast<unsigned>(n)); };
  // The hyperlink numbers of a document in reading order, nested tables walked cell by cell.
  std::function<void(TCustomRVData*, std::vector<Integer>&)> collect = [&](TCustomRVData* d,
                                                                             std::vector<Integer>& ids) {
    for (Integer i = 0; i < d->ItemCount(); ++i) {
      TCustomRVItemInfo* item = d->GetItem(i);
      if (item->StyleNo == Link) ids.push_back(item->JumpID + d->FirstJumpNo() - EditDoc()->FirstJumpNo());
      if (auto* nested = dynamic_cast<TRVTableItemInfo*>(item))
        for (Integer r = 0; r < nested->RowCount(); ++r)
          for (Integer c = 0; c < nested->ColCount(); ++c)
            if (TRVTableCellData* cell = nested->GetCells(r, c)) collect(cell->GetRVData(), ids);
    }
  };
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    EditDoc()->Clear();
    const Integer rows = 1 + pick(4), cols = 1 + pick(4);
    std::vector<int> links;
    for (Integer k = 0; k < rows * cols; ++k) links.push_back(pick(3));
    EditDoc()->AddNL(u"link", Link, 0);
    TRVTableItemInfo* t = Table(rows, cols, links, [&](TRVTableRows* g) {
      const Integer r = pick(rows), c = pick(cols);
      const Integer rs = 1 + pick(rows - r), cs = 1 + pick(cols - c);
      if (g->CanMergeCells(r, c, cs, rs, false)) g->MergeCells(r, c, cs, rs, false, false);
      if (TRVTableCellData* cell = g->Get(0)->Get(0); pick(2) == 0) {
        auto inner = std::make_unique<TRVTableItemInfo>(1, 2, cell);
        inner->GetCells(0, 1)->AddNL(u"link", Link, 0);
        cell->AddItem(u"", std::move(inner));
      }
    });
    EditDoc()->AddNL(u"link", Link, 0);
    Editor->Format();
    EditDoc()->SetFirstJumpNo(pick(5));
    ASSERT_GE(EditDoc()->BuildJumpsInfo(true), 2);
    // Without, then with a random cell open in the cell editor (whose document then holds the
    // cell's links).
    for (bool open : {false, true}) {
      SCOPED_TRACE(open);
      if (open) {
        Integer er = pick(rows), ec = pick(cols);
        while (!t->GetCells(er, ec)) er = pick(rows), ec = pick(cols);
        t->EditCell(er, ec);
        Integer r1 = -1, c1 = -1;
        ASSERT_NE(t->GetEditedCell(r1, c1), nullptr);
        ASSERT_EQ(std::make_pair(r1, c1), std::make_pair(er, ec));
        ASSERT_GE(EditDoc()->BuildJumpsInfo(true), 2);
      }
      std::vector<Integer> ids;
      collect(EditDoc(), ids);
      for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], static_cast<Integer>(i)) << t->RowCount();
    }
    t->DestroyInplace(true);
    Application()->ProcessMessages();
  }
}

}  // namespace
