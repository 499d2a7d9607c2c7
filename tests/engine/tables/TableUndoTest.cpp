// Undoing and redoing table edits in an editor: the structure commands, emptied cells, styles
// applied to cells and property changes come back with the very cell and row objects, the
// records refuse what does not fit their table, and the replay formats only what it must.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Graphics.h"
#include "RVErrors.h"
#include "RVGrCache.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVTableInplaceEdit.h"
#include "RVTablePropsUndo.h"
#include "RandomSeeds.h"
#include "TableTestDocs.h"

namespace {

// Every slot's cell object, row by row (nil for covered slots).
using TSlotGrid = std::vector<std::vector<TRVTableCellData*>>;

// The raw pointers serve to compare identity: two results are equal only when each slot holds the
// very same object, so a cell rebuilt with equal content still differs. Row lengths come from each
// row's own count, not from ColCount, so rows of unequal length show as well.
TSlotGrid UndoSlots(TRVTableItemInfo* T) {
  TSlotGrid g(static_cast<size_t>(T->RowCount()));
  for (Integer r = 0; r < T->RowCount(); ++r)
    for (Integer c = 0; c < T->Rows()->Get(r)->Count(); ++c) g[static_cast<size_t>(r)].push_back(T->GetCells(r, c));
  return g;
}

// The string takes its length from the stream's size, so zero bytes in the saved form do not cut
// it short. Comparing two results tells whether what RVF stores is equal; which object holds it is
// a matter for UndoSlots.
std::string UndoRVF(TCustomRVData* Data) {
  TRVMemoryStream m;
  Data->SaveRVFToStream(m, false, clNone, nullptr, nullptr, false);
  return std::string(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

// The document's lines and the table's layout, to compare with a fresh format.
std::vector<Integer> UndoLayout(TRVEditRVData* Doc, TRVTableItemInfo* T) {
  std::vector<Integer> s;
  for (Integer d = 0; d < Doc->DrawItems.Count(); ++d) {
    const TRVDrawLineInfo* x = Doc->DrawItems[d];
    s.insert(s.end(), {x->Left, x->Top, x->Width, x->Height, x->ItemNo});
  }
  TRVTableItemFormattingInfo* f = T->GetFormattingInfo();
  // The -1 before each list keeps the lists apart in the flat vector. Without it the lists 1 2 and
  // 3 would read the same as 1 and 2 3; with it they give -1 1 2 -1 3 and -1 1 -1 2 3.
  for (const TRVIntegerList* l : {&f->ColWidths, &f->RowHeights, &f->ColStarts, &f->RowStarts}) {
    s.push_back(-1);
    for (Integer i = 0; i < l->Count(); ++i) s.push_back(l->Get(i));
  }
  // Covered slots are skipped, and each cell puts its row and column before its box, so a cell
  // that moved to another slot changes the result even where its box stayed the same.
  for (Integer r = 0; r < T->RowCount(); ++r)
    for (Integer c = 0; c < T->ColCount(); ++c)
      if (TRVTableCellData* cell = T->GetCells(r, c)) {
        s.insert(s.end(), {-2, r, c, cell->Left(), cell->Top(), cell->Width(), cell->Height()});
        // These are the cell's own lines, not those of a cell editor open on it, so the tests
        // close the cell editor before they take a layout. The lines inside a nested table are not
        // followed; the nested table counts as one item of its cell.
        for (Integer d = 0; d < cell->DrawItems.Count(); ++d) {
          const TRVDrawLineInfo* x = cell->DrawItems[d];
          s.insert(s.end(), {x->Left, x->Top, x->Width, x->Height, x->ItemNo, x->Offs});
        }
      }
  s.push_back(Doc->DocumentHeight);
  return s;
}

// The tests share one arrangement: Table puts the table into an empty document as item 0, and
// Modify and the hand-made records name it by that number. A test that builds a second table must
// call Editor->Clear() first, or the new table would get a later number and the commands would go
// to the old one.
class TableUndoTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    // The size is fixed because line breaks and the full-format test depend on it: a cell asked to
    // be 2000 wide must not fit, while a small table must.
    Editor->SetBounds(0, 0, 640, 400);
  }
  // A table whose cells hold "a", "b", ... with Setup applied before it enters the editor (nothing
  // recorded), a paragraph after it, laid out, with empty undo lists.
  TRVTableItemInfo* Table(Integer Rows, Integer Cols, const std::function<void(TRVTableItemInfo*)>& Setup = {}) {
    auto table = std::make_unique<TRVTableItemInfo>(Rows, Cols, EditDoc());
    // The letters run row by row: in a 2 by 2 table cell (1, 0) gets 'a' + 1 * 2 + 0 = 'c'.
    // Several tests rely on these letters when they read a cell back.
    for (Integer r = 0; r < Rows; ++r)
      for (Integer c = 0; c < Cols; ++c)
        SetCellText(table->GetCells(r, c), TRVUnicodeString(1, static_cast<char16_t>(u'a' + r * Cols + c)));
    if (Setup) Setup(table.get());
    // The plain pointer is taken before the move, after which the document owns the table. It is
    // good until the document is cleared, so callers neither free it nor keep it across
    // Editor->Clear().
    TRVTableItemInfo* raw = table.get();
    EditDoc()->AddItem(u"", std::move(table));
    // This paragraph becomes item 1, the text item that the refusal test names in place of a
    // table.
    EditDoc()->AddNL(u"after", 0, 0);
    Editor->Format();
    // Both lists start empty, so a test can count steps from 0 and Newest() is the step of its own
    // command.
    EditDoc()->UndoList->Clear();
    EditDoc()->RedoList->Clear();
    return raw;
  }
  // A structure command between the editing bracket of the table's item, as an application
  // calls it.
  void Modify(const std::function<void()>& Command) {
    // The same variable goes to both calls, which makes them a pair around the command. The 0
    // passed with it is the table's item number.
    Integer data = 0;
    Editor->BeginItemModify(0, data);
    Command();
    Editor->EndItemModify(0, data);
  }
  TRVUndoList& Undos() { return *EditDoc()->UndoList; }
  TRVUndoList& Redos() { return *EditDoc()->RedoList; }
  // The records of the newest redo step.
  template <class T>
  T* RedoRecord() {
    // Finds the first record of type T in the step that the next redo would replay, and answers
    // nil when the redo list is empty or the step has no such record. The record stays the list's
    // property, so read it before the next undo, redo or clear.
    TRVUndoInfos* step = Redos().Newest();
    for (Integer i = 0; step && i < step->Count(); ++i)
      if (auto* r = dynamic_cast<T*>(step->Get(i))) return r;
    return nullptr;
  }
};

// ---- structure commands

TEST_F(TableUndoTest, InsertedRowsGoAndComeBackWithTheCopiedRowsProperties) {
  TRVTableItemInfo* t = Table(3, 2, [](TRVTableItemInfo* T) {
    T->Rows()->Get(0)->SetVAlign(rvcBottom);
    T->Rows()->Get(0)->SetKeepTogether(true);
    T->GetCells(0, 1)->SetColor(clRed);
  });
  const TSlotGrid before = UndoSlots(t);
  const std::string rvf = UndoRVF(EditDoc());
  // Two rows go in at index 1 with row 0 as the model, so 3 rows become 5 and the old rows 1 and 2
  // move to 3 and 4.
  Modify([&] { t->InsertRows(1, 2, 0, false); });
  ASSERT_EQ(t->RowCount(), 5);
  const std::string inserted = UndoRVF(EditDoc());
  Editor->Undo();
  // Undo must leave the original cells in their slots, not equal copies: other records and callers
  // may still point at them.
  EXPECT_EQ(UndoSlots(t), before);
  EXPECT_EQ(UndoRVF(EditDoc()), rvf);
  EXPECT_TRUE(TableGridIsSound(t));
  Editor->Redo();
  ASSERT_EQ(t->RowCount(), 5);
  EXPECT_TRUE(TableGridIsSound(t));
  for (Integer r = 1; r <= 2; ++r) {
    EXPECT_EQ(t->Rows()->Get(r)->VAlign(), rvcBottom);
    EXPECT_TRUE(t->Rows()->Get(r)->KeepTogether());
    EXPECT_EQ(t->GetCells(r, 1)->Color(), clRed);
    // The redone rows must have cells of their own. A new slot that held one of the earlier cells
    // would put one object into the grid twice.
    for (Integer c = 0; c < 2; ++c)
      for (const auto& row : before)
        for (TRVTableCellData* old : row) EXPECT_NE(t->GetCells(r, c), old);
  }
  EXPECT_EQ(UndoRVF(EditDoc()), inserted);
}

// Emptying with undo does not wipe a cell in place: a new empty cell takes its slot and the old
// one, with its content, moves into the undo record. Undo and redo pass that same object back and
// forth between grid and record, which is what the pointer checks follow.
TEST_F(TableUndoTest, EmptiedCellsComeBackAndGoAgain) {
  TRVTableItemInfo* t = Table(2, 2);
  TRVTableCellData* const a = t->GetCells(0, 0);
  TRVTableCellData* const b = t->GetCells(0, 1);
  TRVTableCellData* const c = t->GetCells(1, 1);
  SetCellText(c, u"third");
  // The last two arguments count the rows and columns beyond the first cell, so 0, 0, 1, 1 selects
  // all four cells.
  t->Select(0, 0, 1, 1);
  // (1, 0) is left alone by refusing it.
  t->FOnCellEditing = [](TObject*, Integer Row, Integer Col, bool, bool& Allow) { Allow = !(Row == 1 && Col == 0); };
  t->DeletePartiallySelected();
  t->FOnCellEditing = nullptr;
  ASSERT_EQ(TableCellText(t->GetCells(0, 0)), "");
  ASSERT_NE(t->GetCells(0, 0), a);
  auto* cleared = dynamic_cast<TRVUndoCellsClear*>(Undos().Newest()->Get(Undos().Newest()->Count() - 1));
  ASSERT_NE(cleared, nullptr);
  // Three of the four selected cells are held; the refused one at (1, 0) has no entry.
  EXPECT_EQ(cleared->CellsList.Count(), 3);
  Editor->Undo();
  EXPECT_EQ(t->GetCells(0, 0), a);
  EXPECT_EQ(t->GetCells(0, 1), b);
  EXPECT_EQ(t->GetCells(1, 1), c);
  EXPECT_EQ(TableCellText(a), "a");
  EXPECT_EQ(TableCellText(c), "third");
  // The right pointer in the slot is not enough: the cell must also have lost the state it had
  // while the record held it.
  EXPECT_FALSE(a->IsDetached());
  Editor->Redo();
  EXPECT_NE(t->GetCells(0, 0), a);
  EXPECT_EQ(TableCellText(t->GetCells(1, 1)), "");
  EXPECT_EQ(TableCellText(t->GetCells(1, 0)), "c");
  // The content cells are held again by the record of the undo list.
  cleared = nullptr;
  for (Integer i = 0; i < Undos().Newest()->Count(); ++i)
    if (auto* r = dynamic_cast<TRVUndoCellsClear*>(Undos().Newest()->Get(i))) cleared = r;
  ASSERT_NE(cleared, nullptr);
  ASSERT_EQ(cleared->CellsList.Count(), 3);
  // Entries follow the order of the cells, row by row: (0, 0), (0, 1), (1, 1). Entry 0 is
  // therefore a and entry 2 is c.
  EXPECT_EQ(cleared->CellsList.Get(0), static_cast<TObject*>(a));
  EXPECT_EQ(cleared->CellsList.Get(2), static_cast<TObject*>(c));
  // While a record holds a cell, the cell names that record as its container. TableGridIsSound
  // demands the opposite of cells in the grid, where this must be nil.
  EXPECT_EQ(a->ContainerUndoItem(), cleared);
}

// The four cells get different numbers of items, so an undo that cut the merged content at the
// wrong places would hand an item to the wrong cell and show in the texts.
TEST_F(TableUndoTest, UndoneMergeGivesEachCellItsItems) {
  TRVTableItemInfo* t = Table(2, 2, [](TRVTableItemInfo* T) {
    auto fill = [](TRVTableCellData* Cell, std::initializer_list<const char16_t*> Texts) {
      Cell->Clear();
      for (const char16_t* s : Texts) Cell->AddNL(s, 0, 0);
    };
    fill(T->GetCells(0, 0), {u"1"});
    fill(T->GetCells(0, 1), {u"2a", u"2b", u"2c"});
    fill(T->GetCells(1, 0), {u""});
    fill(T->GetCells(1, 1), {u"4a", u"4b"});
  });
  const TSlotGrid before = UndoSlots(t);
  const std::string rvf = UndoRVF(EditDoc());
  Modify([&] { t->MergeCells(0, 0, 2, 2, true); });
  // The cells bring 1 + 3 + 0 + 2 = 6 items: the cell whose only item is an empty text adds
  // nothing to the merged one. Undo still has to give that empty item back, which the byte
  // comparison below covers.
  ASSERT_EQ(t->GetCells(0, 0)->ItemCount(), 6);
  const std::string merged = UndoRVF(EditDoc());
  Editor->Undo();
  EXPECT_EQ(UndoSlots(t), before);
  EXPECT_EQ(TableCellText(t->GetCells(0, 0)), "1");
  EXPECT_EQ(TableCellText(t->GetCells(0, 1)), "2a|2b|2c");
  EXPECT_EQ(TableCellText(t->GetCells(1, 0)), "");
  EXPECT_EQ(TableCellText(t->GetCells(1, 1)), "4a|4b");
  // The spans are read through the pointers taken before the merge, so they are those of the
  // original objects, back in the grid by now.
  for (const auto& row : before)
    for (TRVTableCellData* cell : row) {
      EXPECT_EQ(cell->RowSpan(), 1);
      EXPECT_EQ(cell->ColSpan(), 1);
    }
  EXPECT_EQ(UndoRVF(EditDoc()), rvf);
  Editor->Redo();
  EXPECT_EQ(UndoRVF(EditDoc()), merged);
  EXPECT_TRUE(TableGridIsSound(t));
}

// Cells with list markers merged, and the merge undone: the cells come back while the merged
// cell still held their items, and each marker, as it comes back, looks through the cells before
// its own for the marker before it (the emptied entries of the merged cell must not be in the
// way). The markers stay listed in document order.
TEST_F(TableUndoTest, UndoneMergeOfCellsWithListMarkersKeepsTheMarkerList) {
  // Ties the marker class to style number -11, the number by which markersInOrder picks the
  // markers out of the cells.
  RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
  TRVListLevel* level = Style.ListStyles()->Add()->Levels()->Add();
  level->SetListType(rvlstDecimal);
  level->SetFormatString(u"%0:s.");
  TRVTableItemInfo* t = Table(2, 2, [](TRVTableItemInfo* T) {
    // k walks the cells row by row: k = 2 gives cell (1, 0) and the letter c. Each cell holds a
    // marker followed by its text.
    for (Integer k = 0; k < 4; ++k) {
      TRVTableCellData* cell = T->GetCells(k / 2, k % 2);
      cell->Clear();
      auto marker = std::make_unique<TRVMarkerItemInfo>(cell, 0, 0, 1, false);
      marker->ParaNo = 0;
      cell->AddItem(u"", std::move(marker));
      cell->AddNL(TRVUnicodeString(1, static_cast<char16_t>(u'a' + k)), 0, -1);
    }
  });
  // Compares two views of the markers: the document's own list, and those met when walking the
  // cells in reading order. The walk skips covered slots, so it works for four cells and for the
  // one merged cell alike. Requiring exactly 4 keeps two empty lists, or a missing marker list,
  // from passing as a match.
  auto markersInOrder = [&] {
    std::vector<TCustomRVItemInfo*> listed, shown;
    TRVMarkerList* list = EditDoc()->GetMarkers(false);
    for (Integer i = 0; list && i < list->Count(); ++i) listed.push_back(list->GetMarker(i));
    for (Integer r = 0; r < t->RowCount(); ++r)
      for (Integer c = 0; c < t->ColCount(); ++c)
        if (TRVTableCellData* cell = t->GetCells(r, c))
          for (Integer i = 0; i < cell->ItemCount(); ++i)
            if (cell->GetItem(i)->StyleNo == -11) shown.push_back(cell->GetItem(i));
    return listed == shown && shown.size() == 4;
  };
  ASSERT_TRUE(markersInOrder());
  const std::string rvf = UndoRVF(EditDoc());
  Modify([&] { t->MergeCells(0, 0, 2, 2, true); });
  EXPECT_TRUE(markersInOrder());
  Editor->Undo();
  EXPECT_TRUE(markersInOrder());
  EXPECT_EQ(UndoRVF(EditDoc()), rvf);
  Editor->Redo();
  EXPECT_TRUE(markersInOrder());
  EXPECT_TRUE(TableGridIsSound(t));
}

// A pending end checkpoint of a merged cell comes back to it, whichever of the two cells had one.
TEST_F(TableUndoTest, PendingCheckpointsComeBackToTheirCells) {
  // Each pair names the checkpoint of the upper and of the lower cell; an empty string leaves that
  // cell without one.
  const char* cases[][2] = {{"top", ""}, {"", "bottom"}, {"top", "bottom"}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c[0] << "/" << c[1]);
    Editor->Clear();
    TRVTableItemInfo* t = Table(2, 1, [&](TRVTableItemInfo* T) {
      for (Integer r = 0; r < 2; ++r)
        if (*c[r]) T->GetCells(r, 0)->AddNamedCheckpoint(TRVUnicodeString(c[r], c[r] + std::strlen(c[r])));
    });
    const std::string rvf = UndoRVF(EditDoc());
    // The column span comes before the row span: 1, 2 merges one column over two rows. The
    // checkpoints are then checked through the saved bytes alone.
    Modify([&] { t->MergeCells(0, 0, 1, 2, true); });
    const std::string merged = UndoRVF(EditDoc());
    Editor->Undo();
    EXPECT_EQ(UndoRVF(EditDoc()), rvf);
    Editor->Redo();
    EXPECT_EQ(UndoRVF(EditDoc()), merged);
  }
}

// Whether a merge adds up the widths is a choice made at the call, so the redo must repeat the
// choice and not fall back on a default. Both choices are replayed, and a second undo checks that
// the redo left records as good as the first ones.
TEST_F(TableUndoTest, RedoneMergeGivesTheWidthTheMergeGave) {
  for (const bool change : {true, false}) {
    SCOPED_TRACE(change);
    Editor->Clear();
    TRVTableItemInfo* t = Table(2, 2, [](TRVTableItemInfo* T) {
      T->GetCells(0, 0)->SetBestWidth(100);
      T->GetCells(0, 1)->SetBestWidth(50);
    });
    Modify([&] {
      // The command is called on the grid, where the width choice can be passed, so the undo step
      // that takes its records is opened by hand first.
      EditDoc()->BeginUndoSequence(rvutTableMerge, true);
      t->Rows()->MergeCells(0, 0, 2, 1, true, change);
    });
    // With the change allowed the widths add up, 100 + 50 = 150; without it the merged cell keeps
    // the 100 of its first cell.
    const TRVHTMLLength merged = change ? 150 : 100;
    EXPECT_EQ(t->GetCells(0, 0)->BestWidth(), merged);
    Editor->Undo();
    EXPECT_EQ(t->GetCells(0, 0)->BestWidth(), 100);
    EXPECT_EQ(t->GetCells(0, 1)->BestWidth(), 50);
    Editor->Redo();
    EXPECT_EQ(t->GetCells(0, 0)->BestWidth(), merged);
    Editor->Undo();
    EXPECT_EQ(t->GetCells(0, 1)->BestWidth(), 50);
  }
}

// Without an undo destination a record still makes its change, and what it removes is freed.
TEST_F(TableUndoTest, WithoutADestinationTheChangeIsStillMade) {
  TRVTableItemInfo* t = Table(3, 3);
  // A limit of 0 leaves the document without an undo list, so the records below have nowhere to
  // put their opposites.
  Editor->SetUndoLimit(0);
  ASSERT_EQ(EditDoc()->GetUndoList(), nullptr);
  // A record of rows that performs its operation forwards.
  auto rows = [](auto& Record, Integer Row, Integer Count) {
    Record.ItemNo = 0;
    Record.Row = Row;
    Record.Count = Count;
    Record.Flag = true;
  };
  // The records live on the stack and are run directly, each on the grid the last one left: 3 rows
  // plus 2 make 5, and 5 less 2 make 3 again for the merge and the clearing.
  TRVUndoInsertTableRows insert;
  rows(insert, 1, 2);
  insert.Undo(EditDoc());
  EXPECT_EQ(t->RowCount(), 5);
  TRVUndoDeleteRows remove;
  rows(remove, 0, 2);
  remove.Undo(EditDoc());
  EXPECT_EQ(t->RowCount(), 3);
  TRVUndoMerge merge;
  merge.ItemNo = 0;
  merge.Flag = true;
  merge.NewColSpan = merge.NewRowSpan = 2;
  merge.Undo(EditDoc());
  EXPECT_EQ(t->GetCells(0, 0)->ColSpan(), 2);
  EXPECT_EQ(t->GetCells(1, 1), nullptr);
  TRVUndoCellsClear clear;
  clear.ItemNo = 0;
  clear.Flag = true;
  // RowList and ColList run in parallel, one entry in each for every cell. Cell (2, 2) lies
  // outside the merged 2 by 2 block, so the slot holds a cell of its own.
  clear.RowList.Add(2);
  clear.ColList.Add(2);
  TRVTableCellData* kept = t->GetCells(2, 2);
  clear.Undo(EditDoc());
  // With no record to hold the old content the cell is emptied in place and stays the same object,
  // unlike in EmptiedCellsComeBackAndGoAgain, where a new cell takes the slot.
  EXPECT_EQ(t->GetCells(2, 2), kept);
  EXPECT_EQ(TableCellText(kept), "");
  EXPECT_TRUE(TableGridIsSound(t));
}

// Deleted rows and cells must return as the same objects, whichever part of a tall cell the
// deletion hits. Slots, row objects and saved bytes are compared separately, because equal bytes
// would not reveal a rebuilt row.
TEST_F(TableUndoTest, DeletedColumnsAndRowsComeBackAsTheSameObjects) {
  struct TCase {
    const char* Name;
    std::function<void(TRVTableItemInfo*)> Delete;
  };
  // The tall cell fills column 3 over all three rows. Deleting columns 1 and 2 leaves it whole;
  // rows 0 and 1 take away the row that owns it; row 1 cuts only its middle; and the last case
  // removes the grid's whole content.
  const TCase cases[] = {
      {"columns 1 and 2", [](TRVTableItemInfo* T) { T->DeleteCols(1, 2, true, false); }},
      {"rows 0 and 1", [](TRVTableItemInfo* T) { T->DeleteRows(0, 2, true, false); }},
      {"a row under a tall cell", [](TRVTableItemInfo* T) { T->DeleteRows(1, 1, true, false); }},
      {"every row", [](TRVTableItemInfo* T) { T->DeleteRows(0, 3, false, false); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Editor->Clear();
    TRVTableItemInfo* t = Table(3, 4, [](TRVTableItemInfo* T) {
      T->Rows()->MergeCells(0, 3, 1, 3, true, true);
      T->GetCells(0, 3)->SetBestHeight(60);
    });
    // UndoSlots sees cells only, so the row objects are noted apart.
    std::vector<TRVTableRow*> rows;
    for (Integer r = 0; r < 3; ++r) rows.push_back(t->Rows()->Get(r));
    const TSlotGrid before = UndoSlots(t);
    const std::string rvf = UndoRVF(EditDoc());
    Modify([&] { c.Delete(t); });
    const std::string deleted = UndoRVF(EditDoc());
    Editor->Undo();
    EXPECT_EQ(UndoSlots(t), before);
    for (Integer r = 0; r < 3; ++r) EXPECT_EQ(t->Rows()->Get(r), rows[static_cast<size_t>(r)]);
    EXPECT_EQ(UndoRVF(EditDoc()), rvf);
    EXPECT_TRUE(TableGridIsSound(t));
    Editor->Redo();
    EXPECT_EQ(UndoRVF(EditDoc()), deleted);
  }
}

// Splitting one cell changes the spans of its neighbours, and unmerging gives covered slots cells
// of their own; undo has to take back both side effects.
TEST_F(TableUndoTest, SplitAndUnmergeUndoneAndRedone) {
  TRVTableItemInfo* t = Table(3, 2);
  t->Select(0, 0, 0, 0);
  Modify([&] { t->SplitSelectedCellsVertically(3); });
  // Splitting cell (0, 0) into three turns 2 columns into 4. The cells below it in column 0 keep
  // their width by spanning 3 columns, while the three parts span 1 each. A failed ASSERT in here
  // leaves only the lambda, so the test goes on after it.
  auto checkSplit = [&] {
    ASSERT_EQ(t->ColCount(), 4);
    EXPECT_TRUE(TableGridIsSound(t));
    for (Integer r = 1; r < 3; ++r) EXPECT_EQ(t->GetCells(r, 0)->ColSpan(), 3);
    for (Integer c = 0; c < 3; ++c) EXPECT_EQ(t->GetCells(0, c)->ColSpan(), 1);
  };
  checkSplit();
  Editor->Undo();
  ASSERT_EQ(t->ColCount(), 2);
  for (Integer r = 0; r < 3; ++r)
    for (Integer c = 0; c < 2; ++c) EXPECT_EQ(t->GetCells(r, c)->ColSpan(), 1);
  Editor->Redo();
  checkSplit();

  // Clearing frees the first table, so t must be set anew before its next use.
  Editor->Clear();
  t = Table(3, 3, [](TRVTableItemInfo* T) {
    T->Rows()->MergeCells(0, 0, 2, 2, true, false);
    T->GetCells(0, 0)->SetBestWidth(90);
    T->GetCells(0, 0)->SetBestHeight(40);
  });
  const std::string rvf = UndoRVF(EditDoc());
  // The unmerge fills slot (1, 1) with a cell and may share out the size of 90 by 40. After the
  // undo that slot must be covered again and the merged cell must have its spans and both sizes
  // back.
  Modify([&] { t->UnmergeCells(0, 0, 2, 2, true, true); });
  ASSERT_NE(t->GetCells(1, 1), nullptr);
  Editor->Undo();
  TRVTableCellData* cell = t->GetCells(0, 0);
  EXPECT_EQ(cell->RowSpan(), 2);
  EXPECT_EQ(cell->ColSpan(), 2);
  EXPECT_EQ(cell->BestWidth(), 90);
  EXPECT_EQ(cell->BestHeight(), 40);
  EXPECT_EQ(t->GetCells(1, 1), nullptr);
  EXPECT_EQ(UndoRVF(EditDoc()), rvf);
}

// ---- property records

TEST_F(TableUndoTest, BordersAndPicturesOfTheTableAndTheirOpposites) {
  TRVTableItemInfo* t = Table(2, 2);
  t->SetTableVisibleBorders(false, true, false, true);
  Editor->Undo();
  EXPECT_TRUE(t->VisibleBorders()->IsAllEqual(true));
  auto* borders = RedoRecord<TRVUndoModifyVisibleBorders>();
  ASSERT_NE(borders, nullptr);
  // Row and Col of -1 mean the table itself; a cell's record carries the cell's real position, as
  // the picture cases below show with row 1.
  EXPECT_EQ(borders->Row, -1);
  EXPECT_EQ(borders->Col, -1);
  // The redo record holds the values the undo took away, here the false for left and true for top
  // given above, not the all-true state now in the table.
  EXPECT_FALSE(borders->Left);
  EXPECT_TRUE(borders->Top);

  TBitmap picture(6, 5);
  for (const bool table : {true, false}) {
    SCOPED_TRACE(table);
    if (table)
      t->SetBackgroundImage(&picture);
    else
      t->SetCellBackgroundImage(&picture, 1, 0);
    Editor->Undo();
    EXPECT_FALSE(table ? t->HasBackgroundImage() : t->GetCells(1, 0)->HasBackgroundImage());
    auto* image = RedoRecord<TRVUndoModifyBackgroundImage>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Row, table ? -1 : 1);
    // After the undo the redo record must hold a picture of its own accord; the width of 6 tells
    // that it is the one that was set.
    ASSERT_NE(image->GraphicHolder, nullptr);
    ASSERT_NE(image->GraphicHolder->GetGraphic(), nullptr);
    EXPECT_EQ(image->GraphicHolder->GetGraphic()->GetWidth(), 6);
    Editor->Redo();
    EXPECT_TRUE(table ? t->HasBackgroundImage() : t->GetCells(1, 0)->HasBackgroundImage());
  }
}

// Each kind of change decides whether its records ask for a new size and a new width. The
// opposites made during an undo must carry the flags of their kind, or a redo would format too
// little or more than needed.
TEST_F(TableUndoTest, OppositesTakeTheSizeFlagsOfTheirKind) {
  struct TCase {
    const char* Name;
    std::function<void(TRVTableItemInfo*)> Change;
    bool AffectSize, AffectWidth;
  };
  const TCase cases[] = {
      {"page break", [](TRVTableItemInfo* T) { T->SetRowPageBreakBefore(true, 1); }, false, false},
      {"keep together", [](TRVTableItemInfo* T) { T->SetRowKeepTogether(true, 1); }, false, false},
      {"row alignment", [](TRVTableItemInfo* T) { T->SetRowVAlign(rvcBottom, 1); }, true, false},
      {"rows deleted", [](TRVTableItemInfo* T) { T->DeleteRows(1, 1, false, false); }, true, true},
      {"merge", [](TRVTableItemInfo* T) { T->MergeCells(0, 0, 2, 1, true); }, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Editor->Clear();
    // Column 2 is one cell over all three rows, so deleting row 1 also cuts a tall cell and its
    // step holds more than one kind of record.
    TRVTableItemInfo* t = Table(3, 3, [](TRVTableItemInfo* T) { T->Rows()->MergeCells(0, 2, 1, 3, true, true); });
    Modify([&] { c.Change(t); });
    Editor->Undo();
    TRVUndoInfos* step = Redos().Newest();
    ASSERT_NE(step, nullptr);
    // Counts the records actually compared, so a step without any property record fails instead of
    // passing with nothing checked.
    Integer seen = 0;
    for (Integer i = 0; i < step->Count(); ++i) {
      auto* r = dynamic_cast<TRVUndoModifyItemProps*>(step->Get(i));
      if (!r || dynamic_cast<TRVUndoModifyItemTerminator*>(r)) continue;
      ++seen;
      // A row-direction cut (a tall cell cut by the deleted row) keeps the width alone.
      const bool horz = dynamic_cast<TRVUndoCellSpitHorz*>(r) != nullptr;
      EXPECT_EQ(r->AffectSize, c.AffectSize);
      EXPECT_EQ(r->AffectWidth, c.AffectWidth && !horz);
    }
    EXPECT_GT(seen, 0);
  }
}

// Records that hold rows and cells free them however they go: dropped by the undo limit, cleared
// from the redo list, or cleared with the document (the sanitizer build checks the freeing).
TEST_F(TableUndoTest, HeldRowsAndCellsGoWithTheirRecords) {
  Editor->SetUndoLimit(2);
  TRVTableItemInfo* t = Table(4, 4);
  Modify([&] { t->DeleteRows(0, 1, false, false); });
  Modify([&] { t->DeleteCols(1, 2, false, false); });
  Modify([&] { t->MergeCells(0, 0, 2, 2, true); });
  // Three commands under a limit of 2 push out the oldest step, and the deleted row it held goes
  // with it.
  EXPECT_EQ(Undos().Count(), 2);
  t->Select(1, 0, 1, 1);
  t->DeletePartiallySelected();
  // Clearing the cells made a further step, which pushed out the deleted columns. The two steps
  // left are the merge and the clearing, so two undos move both to the redo list and leave (0, 0)
  // unmerged.
  Editor->Undo();
  Editor->Undo();
  EXPECT_EQ(Redos().Count(), 2);
  EXPECT_EQ(t->GetCells(0, 0)->RowSpan(), 1);
  Modify([&] { t->DeleteRows(2, 1, false, false); });
  Redos().Clear();
  EXPECT_TRUE(TableGridIsSound(t));
  Editor->Clear();
  EXPECT_EQ(Undos().Count(), 0);
}

// ---- refusals and formatting

TEST_F(TableUndoTest, ARecordThatDoesNotFitItsTableIsAnUndoError) {
  struct TCase {
    const char* Name;
    std::function<void(TRVUndoInfos*)> Add;
  };
  auto add = [this](TRVUndoInfos*, std::unique_ptr<TRVUndoModifyItemProps> R, Integer ItemNo) {
    R->ItemNo = ItemNo;
    Undos().AddInfo(std::move(R));
  };
  // Each record breaks a different condition. With the table, "after" and "more" the document has
  // items 0 to 2, so item 1 is text and item 7 does not exist. The grid is 3 by 3 with its upper
  // left 2 by 2 block merged.
  const TCase cases[] = {
      {"a text item", [&](TRVUndoInfos* S) { add(S, std::make_unique<TRVUndoInsertTableRows>(), 1); }},
      {"past the items", [&](TRVUndoInfos* S) { add(S, std::make_unique<TRVUndoSpan>(), 7); }},
      {"rows past the grid",
       [&](TRVUndoInfos* S) {
         auto r = std::make_unique<TRVUndoInsertTableRows>();
         // Row 2 and 5 rows would reach row 7 of a grid that has 3.
         r->Row = 2;
         r->Count = 5;
         add(S, std::move(r), 0);
       }},
      {"a covered cell",
       [&](TRVUndoInfos* S) {
         auto r = std::make_unique<TRVUndoModifyCellIntProperty>();
         // Slot (1, 1) lies under the merged cell at (0, 0), so there is no cell whose colour
         // could be set.
         r->Row = 1;
         r->Col = 1;
         r->PropertyName = u"Color";
         add(S, std::move(r), 0);
       }},
      {"merge items beyond the merged cell's items",
       [&](TRVUndoInfos* S) {
         auto r = std::make_unique<TRVUndoMerge>();
         r->OldColSpan = r->OldRowSpan = 1;
         auto item = std::make_unique<TRVUndoMergeItem>();
         item->Row = 1;
         item->Col = 1;
         // The merged cell got one item from each of four cells, so it cannot give back 5.
         item->ItemCount = 5;
         item->Cell = new TRVTableCellData(nullptr);
         r->MergedItemsList.Add(static_cast<TObject*>(item.release()));
         add(S, std::move(r), 0);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Editor->Clear();
    TRVTableItemInfo* t = Table(3, 3, [](TRVTableItemInfo* T) { T->Rows()->MergeCells(0, 0, 2, 2, true, true); });
    EditDoc()->AddNL(u"more", 0, 0);
    Editor->Format();
    // An ordinary edit opens the step that the bad record then joins. The bytes are taken after
    // it, with the cell already red, so equal bytes after the error show that the colour was not
    // undone either.
    t->SetCellColor(clRed, 2, 2);
    c.Add(Undos().Newest());
    const std::string rvf = UndoRVF(EditDoc());
    try {
      Editor->Undo();
      ADD_FAILURE() << "no error";
    } catch (const EVazeVedaError& e) {
      EXPECT_EQ(e.Message(), u"Undo error");
    }
    // A failed undo empties both lists: the remaining steps were recorded against states the
    // document can no longer be brought to one by one.
    EXPECT_EQ(Undos().Count(), 0);
    EXPECT_EQ(Redos().Count(), 0);
    EXPECT_EQ(UndoRVF(EditDoc()), rvf);
    EXPECT_TRUE(TableGridIsSound(t));
    const std::vector<Integer> shown = UndoLayout(EditDoc(), t);
    Editor->Format();
    EXPECT_EQ(UndoLayout(EditDoc(), t), shown);
  }
}

// Replaying a table edit normally lays out the table alone. Only when the table's minimal width
// passes the document width, in either direction, must the whole document be formatted, and the
// request counter shows which way was taken.
TEST_F(TableUndoTest, FullFormatOnlyWhenTheTableCrossesTheDocumentWidth) {
  TRVTableItemInfo* t = Table(2, 2);
  Modify([&] { t->InsertCols(2, 1, -1, false); });
  // The counter runs on across edits, so only differences count, and it is read again after the
  // second command.
  Int64 requests = RVGetUndoFullFormatRequests();
  Editor->Undo();
  EXPECT_EQ(RVGetUndoFullFormatRequests(), requests);
  Editor->Redo();
  EXPECT_EQ(RVGetUndoFullFormatRequests(), requests);
  // A cell wider than the window: the table's minimal width passes the document width.
  Modify([&] { t->SetCellBestWidth(2000, 0, 0); });
  requests = RVGetUndoFullFormatRequests();
  Editor->Undo();
  // The undo brings the table from 2000 back within the window's 640 and the redo takes it out
  // again. Each crossing asks for one full format, hence + 1 and then + 2.
  EXPECT_EQ(RVGetUndoFullFormatRequests(), requests + 1);
  Editor->Redo();
  EXPECT_EQ(RVGetUndoFullFormatRequests(), requests + 2);
  const std::vector<Integer> shown = UndoLayout(EditDoc(), t);
  Editor->Format();
  EXPECT_EQ(UndoLayout(EditDoc(), t), shown);
}

// ---- operations applied to many cells

// A cell editor's typing, undone and redone from the outer editor, goes back to the cell editor
// and lays out the table, not the whole document.
TEST_F(TableUndoTest, ACellEditorsStepReplayedFromTheOuterEditorFormatsOnlyTheTable) {
  // The cell editor is a window, so the editor it opens in needs its own window first.
  Editor->HandleNeeded();
  TRVTableItemInfo* t = Table(2, 2);
  for (int i = 0; i < 30; ++i) EditDoc()->AddNL(u"a paragraph after the table", 0, 0);
  Editor->Format();
  t->EditCell(0, 0);
  TableSendKey(t->FInplaceEditor, 'W', {}, u'w');
  // Closing the cell editor hands its typing to the outer document. The messages it posts are
  // pumped before anything is read, so that the cell and the undo list are settled.
  t->DestroyInplace(true);
  Application()->ProcessMessages();
  ASSERT_EQ(TableCellText(t->GetCells(0, 0)), "wa");
  for (const bool redo : {false, true}) {
    SCOPED_TRACE(redo ? "redo" : "undo");
    const Int64 formats = RVGetRootFullFormatCount(), requests = RVGetUndoFullFormatRequests();
    if (redo)
      Editor->Redo();
    else
      Editor->Undo();
    Application()->ProcessMessages();
    // The number of full formats must equal the number asked for, not be 0: a replay may ask for
    // one, but none may happen unasked.
    EXPECT_EQ(RVGetRootFullFormatCount() - formats, RVGetUndoFullFormatRequests() - requests);
    // The replay may have opened the cell editor again, so it is closed before the cell's text and
    // lines are read.
    t->DestroyInplace(true);
    Application()->ProcessMessages();
    EXPECT_EQ(TableCellText(t->GetCells(0, 0)), redo ? "wa" : "a");
    const std::vector<Integer> shown = UndoLayout(EditDoc(), t);
    Editor->Format();
    EXPECT_EQ(UndoLayout(EditDoc(), t), shown);
  }
}

TEST_F(TableUndoTest, StylesAppliedToCellsAreUndoneAndRedoneCellByCell) {
  // The new style's index is the count before it is added.
  const Integer para = Style.ParaStyles()->Count();
  Style.ParaStyles()->Add()->SetSpaceBefore(12);
  TRVTableItemInfo* t = Table(3, 3);
  const std::string rvf = UndoRVF(EditDoc());
  const TSlotGrid before = UndoSlots(t);
  t->Select(1, 1, 1, 1);
  Editor->ApplyParaStyle(para);
  const std::string applied = UndoRVF(EditDoc());
  ASSERT_NE(applied, rvf);
  Editor->Undo();
  EXPECT_EQ(UndoRVF(EditDoc()), rvf);
  EXPECT_EQ(UndoSlots(t), before);
  auto* redo = RedoRecord<TRVUndoMultiCellsModify>();
  ASSERT_NE(redo, nullptr);
  EXPECT_TRUE(redo->IsRedo);
  // The selection covers cells (1, 1) to (2, 2), so the one record has 2 * 2 = 4 positions and as
  // many steps, one for each cell.
  EXPECT_EQ(redo->RowList.Count(), 4);
  EXPECT_EQ(redo->UndoList->Count(), 4);
  Editor->Redo();
  EXPECT_EQ(UndoRVF(EditDoc()), applied);
  // Only the four selected cells may have the new paragraph style; the other five stay at 0.
  for (Integer r = 0; r < 3; ++r)
    for (Integer c = 0; c < 3; ++c) EXPECT_EQ(t->GetCells(r, c)->GetItem(0)->ParaNo, r >= 1 && c >= 1 ? para : 0);
  Editor->Undo();
  EXPECT_EQ(UndoRVF(EditDoc()), rvf);
  const std::vector<Integer> shown = UndoLayout(EditDoc(), t);
  Editor->Format();
  EXPECT_EQ(UndoLayout(EditDoc(), t), shown);
}

// A cell's step is replayed in a hidden editor, so an error in the middle of it must not lose the
// content of the cell. The outer undo throws and empties both lists, as for a record that does not
// fit its table.
TEST_F(TableUndoTest, ACellStepThatFailsLeavesTheCellItsContent) {
  TRVTableItemInfo* t = Table(2, 2);
  SetCellText(t->GetCells(0, 1), u"kept");
  OpenUndoStep();
  TRVUndoMultiCellsModify* record = AddMultiCellsUndoInfo(EditDoc(), 0);
  ASSERT_NE(record, nullptr);
  // A step of the cell that names a table the hidden editor does not have.
  auto step = std::make_unique<TRVUndoInfos>();
  auto bad = std::make_unique<TRVUndoSpan>();
  bad->ItemNo = 3;
  step->Add(static_cast<TObject*>(bad.release()));
  record->UndoList->AddInfos(std::move(step));
  // The three lists and the record's UndoList go entry by entry: one step belongs to cell (0, 1).
  // An entry added to one needs its partner in the others.
  record->RowList.Add(0);
  record->ColList.Add(1);
  record->CountList.Add(1);
  EXPECT_THROW(Editor->Undo(), EVazeVedaError);
  EXPECT_EQ(TableCellText(t->GetCells(0, 1)), "kept");
  EXPECT_EQ(Undos().Count(), 0);
  EXPECT_EQ(Redos().Count(), 0);
}

// ---- random commands undone to the start and redone to the end

// The seed is fixed (TABLE_UNDO_SEED and TABLE_UNDO_CASES change it and the number of cases of a
// seed; TABLE_UNDO_SEEDS=a-b runs seeds a to b).
TEST_F(TableUndoTest, RandomEditsUndoneAndRedoneGiveTheSameBytesAndObjects) {
  const char* casesText = std::getenv("TABLE_UNDO_CASES");
  // Text that is not a number counts as 0 and runs no cases at all.
  const int caseCount = casesText ? std::atoi(casesText) : 10;
  std::mt19937 rng;
  // All choices come from one generator, so adding or dropping a single call changes every command
  // after it, and a seed that used to show a failure may no longer do so.
  auto rnd = [&](Integer lo, Integer hi) { return std::uniform_int_distribution<Integer>(lo, hi)(rng); };
  const Integer para = Style.ParaStyles()->Count();
  Style.ParaStyles()->Add()->SetSpaceBefore(6);
  const char16_t* words[] = {u"x", u"two words", u"a longer text that wraps in a narrow cell", u""};
  TBitmap picture(7, 5);
  TTableBeepCounter quiet;
  // The cell editor is a window of its own.
  Editor->HandleNeeded();
  auto pump = [] { Application()->ProcessMessages(); };
  auto cellEditor = [](TRVTableItemInfo* T) { return dynamic_cast<TRVTableInplaceEdit*>(T->FInplaceEditor); };
  // Undo or redo until the outer list holds Left steps and an open cell editor has no steps of
  // its own left that way, then the editor closes.
  auto replay = [&](TRVTableItemInfo* T, bool Undo, Integer Left) {
    // The outer count alone does not end the replay: an undo may open a cell editor that still has
    // steps of its own, and these must be used up too. The guard ends a replay that makes no
    // progress, and the caller's check of the count then fails instead of the test hanging.
    for (int guard = 0; guard < 200; ++guard) {
      TRVUndoList& outer = Undo ? Undos() : Redos();
      TRVTableInplaceEdit* e = cellEditor(T);
      TRVUndoList* own = e ? (Undo ? e->EditData()->UndoList.get() : e->EditData()->RedoList.get()) : nullptr;
      if (outer.Count() <= Left && (!own || own->Count() == 0)) break;
      if (Undo)
        Editor->Undo();
      else
        Editor->Redo();
      pump();
    }
    if (cellEditor(T)) T->DestroyInplace(true);
    pump();
  };
  for (const unsigned seed : RandomRunSeeds("TABLE_UNDO_SEED", 6142u)) {
    // The generator is seeded once for each seed and not for each case, so case 7 can only be
    // repeated by running cases 0 to 7 of that seed.
    rng.seed(seed);
    for (int k = 0; k < caseCount; ++k) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " case " << k);
      Editor->Clear();
      const Integer rows0 = rnd(2, 4), cols0 = rnd(2, 4);
      TRVTableItemInfo* t = Table(rows0, cols0, [&](TRVTableItemInfo* T) {
        for (Integer r = 0; r < rows0; ++r)
          for (Integer c = 0; c < cols0; ++c) SetCellText(T->GetCells(r, c), words[rnd(0, 3)], rnd(0, 2));
        // A picture, a nested table, an empty cell with a pending checkpoint and a merged cell.
        T->GetCells(0, 0)->AddPicture(u"pic", new TBitmap(9, 6), 0);
        auto nested = std::make_unique<TRVTableItemInfo>(2, 2, T->GetCells(rows0 - 1, 0));
        SetCellText(nested->GetCells(1, 1), u"inner");
        T->GetCells(rows0 - 1, 0)->AddItem(u"", std::move(nested));
        // There are at least two columns, so this cell is never (0, 0) and the picture stays.
        TRVTableCellData* pending = T->GetCells(0, cols0 - 1);
        SetCellText(pending, u"");
        pending->AddNamedCheckpoint(u"pending");
        // The merge starts at (1, 1) and runs down one column, so it misses the picture, the
        // nested table and the pending checkpoint. With 4 rows it covers rows 1 to 3; with 2 rows
        // it is a single cell.
        if (rnd(0, 1)) T->Rows()->MergeCells(1, 1, 1, rows0 - 1, true, true);
      });
      // The state just before a command: the saved bytes, the cell objects and the length of the
      // undo list, to which the undo phase later returns.
      struct TMark {
        std::string Bytes;
        TSlotGrid Slots;
        Integer Steps;
      };
      std::vector<TMark> marks;
      for (int step = 0; step < 14; ++step) {
        const Integer n = t->RowCount(), m = t->ColCount();
        // The rectangle always lies within the grid: with 3 rows and top at 2, rs can only be 1.
        const Integer top = rnd(0, n - 1), left = rnd(0, m - 1);
        const Integer rs = rnd(1, n - top), cs = rnd(1, m - left);
        // The values 16, 17 and 18 all become 16, so the cell editor's turn comes three times in
        // 19, as often as any three other commands together.
        const int kind = std::min(rnd(0, 18), 16);
        // TABLE_UNDO_TRACE lists the commands, to follow a failure in the undo or redo phase.
        if (std::getenv("TABLE_UNDO_TRACE"))
          std::fprintf(stderr, "case %d step %d kind %d grid %dx%d rect %d,%d %dx%d marks %d\n", k, step, kind, n, m,
                       top, left, rs, cs, (int)marks.size());
        SCOPED_TRACE(testing::Message() << "step " << step << " kind " << kind);
        TMark mark{UndoRVF(EditDoc()), UndoSlots(t), Undos().Count()};
        // Holds down the growth of the grid: past 7 rows or columns, inserts add one at a time,
        // and splits and the Tab that adds a row are left out.
        const bool big = n > 7 || m > 7;
        Integer mr = 0, mc = 0;
        // The random slot may be covered, so the commands that work on one cell take the cell that
        // covers it.
        t->Rows()->GetMainCell(top, left, mr, mc);
        switch (kind) {
          case 0: Modify([&] { t->InsertRows(rnd(0, n), big ? 1 : rnd(1, 2), rnd(-1, n - 1), rnd(0, 1) == 1); }); break;
          case 1: Modify([&] { t->InsertCols(rnd(0, m), big ? 1 : rnd(1, 2), rnd(-1, m - 1), rnd(0, 1) == 1); }); break;
          // (Never the whole table: the case goes on to undo and redo.)
          case 2:
            if (rs < n) Modify([&] { t->DeleteRows(top, rs, rnd(0, 1) == 1, false); });
            break;
          case 3:
            if (cs < m) Modify([&] { t->DeleteCols(left, cs, rnd(0, 1) == 1, false); });
            break;
          case 4: Modify([&] { t->MergeCells(top, left, cs, rs, true); }); break;
          case 5: Modify([&] { t->UnmergeCells(top, left, cs, rs, rnd(0, 1) == 1, rnd(0, 1) == 1); }); break;
          case 6:
            if (big) break;
            t->Select(top, left, rs - 1, cs - 1);
            Modify([&] {
              if (rnd(0, 1))
                t->SplitSelectedCellsVertically(rnd(2, 3));
              else
                t->SplitSelectedCellsHorizontally(rnd(2, 3));
            });
            break;
          case 7:
            t->Select(top, left, rs - 1, cs - 1);
            t->DeletePartiallySelected();
            break;
          case 8:
            t->Select(top, left, rs - 1, cs - 1);
            if (rnd(0, 1))
              Editor->ApplyParaStyle(rnd(0, para));
            else
              Editor->ApplyTextStyle(rnd(0, 3));
            break;
          case 9: t->SetCellColor(rnd(0, 1) ? clRed : clNone, mr, mc); break;
          case 10: t->SetCellBestWidth(rnd(0, 1) ? rnd(10, 200) : -rnd(5, 50), mr, mc); break;
          case 11: t->SetRowVAlign(static_cast<TRVCellVAlign>(rnd(0, 3)), top); break;
          case 12:
            if (rnd(0, 1))
              t->SetRowKeepTogether(rnd(0, 1) == 1, top);
            else
              t->SetRowPageBreakBefore(rnd(0, 1) == 1, top);
            break;
          case 13:
            if (rnd(0, 1))
              t->SetTableVisibleBorders(rnd(0, 1), rnd(0, 1), rnd(0, 1), rnd(0, 1));
            else
              t->SetCellVisibleBorders(rnd(0, 1), rnd(0, 1), rnd(0, 1), rnd(0, 1), mr, mc);
            break;
          case 14:
            if (rnd(0, 1))
              t->SetBackgroundImage(rnd(0, 1) ? &picture : nullptr);
            else
              t->SetCellBackgroundImage(rnd(0, 1) ? &picture : nullptr, mr, mc);
            break;
          case 15: t->SetBorderWidth(rnd(0, 3)); break;
          default: {
            // The cell editor: typing and deleting, Tab and the arrows between cells, Tab past the
            // last cell (a new row), then closed. Each cell left with changes is an outer step.
            t->EditCell(mr, mc);
            // A key may close the editor or move it to another cell, so the loop tests for it each
            // time and fetches it anew instead of keeping the pointer.
            for (Integer a = rnd(2, 7); a > 0 && cellEditor(t); --a) {
              TRVTableInplaceEdit* e = cellEditor(t);
              switch (rnd(0, 6)) {
                case 0:
                case 1: {
                  const Char ch = static_cast<Char>(u'a' + rnd(0, 25));
                  // A letter key's code is its capital letter: for the character d this gives 'A'
                  // + 3, which is 'D'.
                  TableSendKey(e, static_cast<Word>(u'A' + (ch - u'a')), {}, ch);
                  break;
                }
                case 2: TableSendKey(e, rnd(0, 1) ? VK_BACK : VK_DELETE); break;
                case 3: TableSendKey(e, VK_TAB, rnd(0, 2) ? TShiftState{} : TShiftState{ssShift}); break;
                case 4: {
                  const Word arrows[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN};
                  TableSendKey(e, arrows[rnd(0, 3)]);
                  break;
                }
                case 5:
                  if (big) break;
                  // The last slot may be covered by a merged cell, so the cell to open is looked
                  // up before Tab is sent from it.
                  t->Rows()->GetMainCell(t->RowCount() - 1, t->ColCount() - 1, mr, mc);
                  t->EditCell(mr, mc);
                  if (cellEditor(t)) TableSendKey(cellEditor(t), VK_TAB);
                  break;
                default: TableSendKey(e, VK_END); break;
              }
            }
            if (cellEditor(t)) t->DestroyInplace(true);
            pump();
            // The session must be over here, or part of its typing would still be in the cell
            // editor when the next mark is taken.
            ASSERT_EQ(cellEditor(t), nullptr);
            if (std::getenv("TABLE_UNDO_TRACE"))
              std::fprintf(stderr, "  cell editor: %d steps, grid %dx%d\n", Undos().Count() - mark.Steps, t->RowCount(),
                           t->ColCount());
            break;
          }
        }
        ASSERT_TRUE(TableGridIsSound(t));
        // An undo group left open would draw the next command's records into this step, and the
        // counts in the marks would no longer fit.
        ASSERT_EQ(Undos().GroupModeCount, 0);
        // One command makes one step, or none when it was refused or changed nothing. The cell
        // editor is exempt because each cell it leaves changed adds a step.
        if (kind < 16) { ASSERT_LE(Undos().Count(), mark.Steps + 1); }
        if (Undos().Count() > mark.Steps) marks.push_back(std::move(mark));
      }
      Editor->Format();
      // The last command has no mark after it, so these bytes serve as the expected result of its
      // redo.
      const std::string end = UndoRVF(EditDoc());
      // Undone one command at a time (a cell editor's session may be several steps): the bytes and
      // the very cell objects before each command.
      std::vector<Integer> redoLeft(marks.size());
      for (size_t i = marks.size(); i-- > 0;) {
        SCOPED_TRACE(testing::Message() << "undo of command " << i);
        // Notes how long the redo list is before command i is undone, which is where its redo must
        // stop. With three commands of one step each, commands 2, 1 and 0 note 0, 1 and 2; redoing
        // command 0 then stops with 2 steps left.
        redoLeft[i] = Redos().Count();
        replay(t, true, marks[i].Steps);
        ASSERT_TRUE(TableGridIsSound(t));
        ASSERT_EQ(Undos().Count(), marks[i].Steps);
        ASSERT_EQ(UndoRVF(EditDoc()), marks[i].Bytes);
        ASSERT_EQ(UndoSlots(t), marks[i].Slots);
      }
      EXPECT_EQ(Undos().Count(), 0);
      std::vector<Integer> shown = UndoLayout(EditDoc(), t);
      // The replays laid the table out piece by piece; a format of the whole document must change
      // nothing in that result.
      Editor->Format();
      EXPECT_EQ(UndoLayout(EditDoc(), t), shown);
      for (size_t i = 0; i < marks.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "redo of command " << i);
        replay(t, false, redoLeft[i]);
        ASSERT_TRUE(TableGridIsSound(t));
        ASSERT_EQ(Redos().Count(), redoLeft[i]);
        // The state after command i is the one noted before command i + 1. Cell objects are not
        // compared here, because a redone insertion makes new cells.
        if (i + 1 < marks.size()) { ASSERT_EQ(UndoRVF(EditDoc()), marks[i + 1].Bytes); }
      }
      EXPECT_EQ(Redos().Count(), 0);
      EXPECT_EQ(UndoRVF(EditDoc()), end);
      shown = UndoLayout(EditDoc(), t);
      Editor->Format();
      EXPECT_EQ(UndoLayout(EditDoc(), t), shown);
    }
  }
}

}  // namespace

namespace {

// Typing in the cell editor and undoing it there leave the editor's size as it was; the columns
// still follow the content once the editor closes, as a fresh format gives them.
TEST_F(TableUndoTest, ColumnsFollowTheContentTheCellEditorGivesBack) {
  Editor->HandleNeeded();
  // All cells are empty but (0, 1) and (0, 2), whose long texts make the columns compete for
  // width. The two merges then join columns 2 to 4 and 5 to 7 of row 0, so the widths also depend
  // on cells that span columns.
  TRVTableItemInfo* t = Table(2, 8, [](TRVTableItemInfo* T) {
    for (Integer r = 0; r < 2; ++r)
      for (Integer c = 0; c < 8; ++c) SetCellText(T->GetCells(r, c), u"");
    for (Integer c = 1; c < 3; ++c) SetCellText(T->GetCells(0, c), u"a longer text that wraps in a narrow cell");
    T->Rows()->MergeCells(0, 2, 3, 1, true, true);
    T->Rows()->MergeCells(0, 5, 3, 1, true, true);
  });
  // Takes the layout as the edits left it, then formats the whole document and compares. The
  // format also gives the next part of the test a fresh layout to start from.
  auto sameAsFresh = [&](const char* What) {
    const std::vector<Integer> shown = UndoLayout(EditDoc(), t);
    Editor->Format();
    EXPECT_EQ(UndoLayout(EditDoc(), t), shown) << What;
  };
  t->EditCell(0, 0);
  TableSendKey(t->FInplaceEditor, 'W', {}, u'w');
  // The letter is taken away again, so the text ends as it began while the cell editor has
  // recorded steps to undo.
  TableSendKey(t->FInplaceEditor, VK_BACK);
  t->DestroyInplace(true);
  Application()->ProcessMessages();
  sameAsFresh("typed");
  Editor->Undo();
  Application()->ProcessMessages();
  // The first undo may bring the cell editor back with steps of its own. They are undone one by
  // one through the outer editor until none are left, so that closing it hands back the empty
  // cell.
  while (t->FInplaceEditor && t->FInplaceEditor->EditData()->UndoList->Count() > 0) {
    Editor->Undo();
    Application()->ProcessMessages();
  }
  t->DestroyInplace(true);
  Application()->ProcessMessages();
  ASSERT_EQ(TableCellText(t->GetCells(0, 0)), "");
  sameAsFresh("undone");
}

}  // namespace
