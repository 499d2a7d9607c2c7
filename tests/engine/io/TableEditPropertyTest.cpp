// Random selections and structure commands on random tables in an editor: after each command
// the grid is sound, the selection lies in the grid with its marks exactly on the selected
// cells, a command that changed the table left exactly one undo step (none otherwise), group
// mode is off, and the layout the command's reformat left equals a full format without caching.
// The seed is fixed (TABLE_EDIT_SEED and TABLE_EDIT_CASES change it and the number of cases).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>

#include "TableTestDocs.h"

namespace {

// The cells, their spans, texts and styles, to tell whether a command changed anything.
std::string EditGridText(TRVTableItemInfo* T) {
  std::ostringstream o;
  for (Integer r = 0; r < T->RowCount(); ++r) {
    o << "|";
    for (Integer c = 0; c < T->ColCount(); ++c) {
      TRVTableCellData* cell = T->GetCells(r, c);
      if (!cell) {
        o << "_;";
        continue;
      }
      o << static_cast<const void*>(cell) << ":" << cell->RowSpan() << "x" << cell->ColSpan() << ":"
        << cell->BestWidth() << ":";
      for (Integer i = 0; i < cell->ItemCount(); ++i)
        o << cell->GetItem(i)->StyleNo << "/" << cell->GetItem(i)->ParaNo << "/" << cell->GetItemTextW(i).size() << ",";
      o << ";";
    }
  }
  return o.str();
}

class TableEditPropertyTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    Editor->SetBounds(0, 0, 700, 400);
    Style.ParaStyles()->Add()->SetSpaceBefore(6);
  }
};

TEST_F(TableEditPropertyTest, RandomCommandsKeepGridSelectionStepsAndLayout) {
  const char* seedText = std::getenv("TABLE_EDIT_SEED");
  const char* casesText = std::getenv("TABLE_EDIT_CASES");
  const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 9140u;
  const int caseCount = casesText ? std::atoi(casesText) : 12;
  std::mt19937 rng(seed);
  auto rnd = [&](Integer lo, Integer hi) { return std::uniform_int_distribution<Integer>(lo, hi)(rng); };
  const char16_t* words[] = {u"x", u"two words", u"a longer text that wraps in a narrow cell", u""};
  const Integer lastPara = Style.ParaStyles()->Count() - 1;
  TTableBeepCounter quiet;
  for (int k = 0; k < caseCount; ++k) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " case " << k);
    EditDoc()->Clear();
    EditDoc()->UndoList->Clear();
    const Integer rows0 = rnd(1, 5), cols0 = rnd(1, 5);
    auto owned = std::make_unique<TRVTableItemInfo>(rows0, cols0, EditDoc());
    for (Integer r = 0; r < rows0; ++r)
      for (Integer c = 0; c < cols0; ++c) SetCellText(owned->GetCells(r, c), words[rnd(0, 3)], rnd(0, 2));
    TRVTableItemInfo* t = owned.get();
    EditDoc()->AddItem(u"", std::move(owned));
    EditDoc()->AddNL(u"after", 0, 0);
    Editor->Format();
    for (int step = 0; step < 30; ++step) {
      if (t->RowCount() == 0 || t->ColCount() == 0) break;
      const Integer n = t->RowCount(), m = t->ColCount();
      // A random rectangle inside the grid.
      const Integer top = rnd(0, n - 1), left = rnd(0, m - 1);
      const Integer rs = rnd(1, n - top), cs = rnd(1, m - left);
      const int kind = rnd(0, 11);
      SCOPED_TRACE(testing::Message() << "step " << step << " kind " << kind << " grid " << n << "x" << m << " rect "
                                      << top << "," << left << " " << rs << "x" << cs);
      const std::string before = EditGridText(t);
      const Integer steps = EditDoc()->UndoList->Count();
      Integer data = 0;
      // The structure commands leave the reformat to their caller, as an application does.
      auto modify = [&](auto&& Command) {
        Editor->BeginItemModify(0, data);
        Command();
        Editor->EndItemModify(0, data);
      };
      const bool big = n > 10 || m > 10;
      switch (kind) {
        case 0:
          modify([&] { t->InsertRows(rnd(0, n), big ? 1 : rnd(1, 3), rnd(-1, n - 1), rnd(0, 1) == 1); });
          break;
        case 1:
          modify([&] { t->InsertCols(rnd(0, m), big ? 1 : rnd(1, 3), rnd(-1, m - 1), rnd(0, 1) == 1); });
          break;
        case 2: modify([&] { t->DeleteRows(top, rs, rnd(0, 1) == 1, true); }); break;
        case 3: modify([&] { t->DeleteCols(left, cs, rnd(0, 1) == 1, true); }); break;
        case 4: modify([&] { t->MergeCells(top, left, cs, rs, rnd(0, 1) == 1); }); break;
        case 5: modify([&] { t->UnmergeCells(top, left, cs, rs, rnd(0, 1) == 1, rnd(0, 1) == 1); }); break;
        case 6:
        case 7:
          if (big) break;
          t->Select(top, left, rs - 1, cs - 1);
          modify([&] {
            if (kind == 6)
              t->SplitSelectedCellsVertically(rnd(2, 4));
            else
              t->SplitSelectedCellsHorizontally(rnd(2, 4));
          });
          break;
        case 8:
          t->Select(top, left, rs - 1, cs - 1);
          t->DeletePartiallySelected();
          break;
        case 9:
          t->Select(top + rs - 1, left + cs - 1, -(rs - 1), -(cs - 1));
          if (rnd(0, 1))
            Editor->ApplyParaStyle(rnd(0, lastPara));
          else
            Editor->ApplyTextStyle(rnd(0, 3));
          break;
        case 10:
          if (big) break;
          t->Select(top, left, rs - 1, cs - 1);
          modify([&] {
            switch (rnd(0, 3)) {
              case 0: t->InsertRowsAbove(1); break;
              case 1: t->InsertRowsBelow(2); break;
              case 2: t->InsertColsLeft(1); break;
              default: t->InsertColsRight(2); break;
            }
          });
          break;
        default:
          t->Select(top, left, rs - 1, cs - 1);
          modify([&] { t->MergeSelectedCells(true); });
          break;
      }
      ASSERT_TRUE(TableGridIsSound(t));
      ASSERT_EQ(EditDoc()->UndoList->GroupModeCount, 0);
      const Integer added = EditDoc()->UndoList->Count() - steps;
      // (A style that a cell already has still leaves the editor's records of the cell.)
      if (EditGridText(t) != before)
        ASSERT_EQ(added, 1);
      else if (kind == 9)
        ASSERT_LE(added, 1);
      else
        ASSERT_EQ(added, 0);
      Integer sTop, sLeft, sCols, sRows;
      if (t->GetNormalizedSelectionBounds(false, sTop, sLeft, sCols, sRows)) {
        ASSERT_GE(sTop, 0);
        ASSERT_GE(sLeft, 0);
        ASSERT_LE(sTop + sRows, t->RowCount());
        ASSERT_LE(sLeft + sCols, t->ColCount());
      }
      for (Integer r = 0; r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->ColCount(); ++c)
          if (TRVTableCellData* cell = t->GetCells(r, c))
            ASSERT_EQ(cell->State.Contains(rvstCompletelySelected), t->IsCellSelected(r, c)) << r << "," << c;
      if (t->RowCount() == 0 || t->ColCount() == 0) break;
      // A deletion with EditCellAfter leaves the cell editor open on a cell, whose lines are then
      // the editor's: the comparison is of the table's own layout.
      if (t->FInplaceEditor) {
        t->DestroyInplace(true);
        Editor->Format();
      }
      const TTableLayoutShot after = TableLayoutShot(t, EditDoc());
      Editor->Format();
      ASSERT_EQ(after, TableLayoutShot(t, EditDoc()));
    }
  }
}

TEST_F(TableEditPropertyTest, MergingSingleCellsAndUnmergingGivesSingleCellsBack) {
  std::mt19937 rng(6140);
  auto rnd = [&](Integer lo, Integer hi) { return std::uniform_int_distribution<Integer>(lo, hi)(rng); };
  for (int k = 0; k < 20; ++k) {
    SCOPED_TRACE(k);
    EditDoc()->Clear();
    TRVTableItemInfo* t = AddTable(EditDoc(), rnd(1, 6), rnd(1, 6));
    Editor->Format();
    const Integer n = t->RowCount(), m = t->ColCount();
    const Integer top = rnd(0, n - 1), left = rnd(0, m - 1), rs = rnd(1, n - top), cs = rnd(1, m - left);
    t->MergeCells(top, left, cs, rs, true);
    ASSERT_EQ(t->GetCells(top, left)->RowSpan(), rs);
    ASSERT_EQ(t->GetCells(top, left)->ColSpan(), cs);
    t->UnmergeCells(top, left, cs, rs, true, true);
    ASSERT_TRUE(TableGridIsSound(t));
    for (Integer r = 0; r < n; ++r)
      for (Integer c = 0; c < m; ++c) {
        TRVTableCellData* cell = t->GetCells(r, c);
        ASSERT_NE(cell, nullptr) << r << "," << c;
        ASSERT_EQ(cell->RowSpan(), 1);
        ASSERT_EQ(cell->ColSpan(), 1);
      }
  }
}

}  // namespace
