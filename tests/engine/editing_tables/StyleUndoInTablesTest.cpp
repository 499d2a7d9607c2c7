// A change of the style sheet undone and redone: the whole document is laid out again, and a
// table's cells with it, though their text stayed the same (a cell keeps its lines while its
// items do).
#include <gtest/gtest.h>

#include <memory>

#include "GuiApplication.h"
#include "RVEdit.h"
#include "RVTable.h"
#include "engine/editing/EditTestDocs.h"
#include "engine/tables/TableTestDocs.h"

namespace {

TEST(StyleUndoInTables, CellsAreLaidOutInTheStylesTheUndoGivesBack) {
  RVEnsureGuiApplication();
  TRVStyle style;
  PrepareEditStyle(style);
  RUrozEzadEdit ed{nullptr};
  ed.SetStyle(&style);
  ed.SetBounds(0, 0, 600, 400);
  auto& d = *static_cast<TRVEditRVData*>(ed.RVData);
  d.AddNL(u"before", 0, 0);
  auto table = std::make_unique<TRVTableItemInfo>(2, 2, &d);
  for (Integer k = 0; k < 4; ++k) {
    TRVTableCellData* cell = table->GetCells(k / 2, k % 2);
    cell->Clear();
    cell->AddNL(u"words in a cell that wrap when the text grows", 0, 0);
  }
  TRVTableItemInfo* t = table.get();
  d.AddItem(u"", std::move(table));
  d.AddNL(u"after", 0, 0);
  ed.Format();
  // The shape of the table as a fresh load of the same document lays it out.
  RUrozEzadEdit fresh{nullptr};
  fresh.SetStyle(&style);
  fresh.SetBounds(0, 0, 600, 400);
  auto freshShot = [&] {
    TRVMemoryStream s;
    ed.SaveRVFToStream(s, false);
    s.SetPosition(0);
    fresh.LoadRVFFromStream(s);
    fresh.Format();
    return TableLayoutShot(dynamic_cast<TRVTableItemInfo*>(fresh.RVData->GetItem(1)), fresh.RVData);
  };
  const TTableLayoutShot before = TableLayoutShot(t, &d);
  ASSERT_EQ(before, freshShot());

  // The text style of the cells grows, as an application changes its style sheet in one step.
  d.BeginUndoSequence(rvutStyleNo, true);
  d.Do_RememberStyles(&d, d.GetUndoList());
  style.TextStyles()->GetItem(0)->SetSize(24);
  d.EndUndoSequence();
  ed.Format();
  const TTableLayoutShot grown = TableLayoutShot(t, &d);
  ASSERT_NE(grown, before);
  ASSERT_EQ(grown, freshShot());

  ed.Undo();
  EXPECT_EQ(TableLayoutShot(t, &d), before);
  EXPECT_EQ(TableLayoutShot(t, &d), freshShot());
  ed.Redo();
  EXPECT_EQ(TableLayoutShot(t, &d), grown);
  EXPECT_EQ(TableLayoutShot(t, &d), freshShot());
}

}  // namespace
