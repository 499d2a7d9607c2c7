// Styles and tables: a change of the style sheet undone and redone lays out the whole document
// again, and a table's cells with it, though their text stayed the same (a cell keeps its lines
// while its items do); a paragraph style applied over a table changes the width the table needs.
#include <gtest/gtest.h>

#include <memory>

#include "GuiApplication.h"
#include "RVEdit.h"
#include "RVTable.h"
#include "engine/editing/EditTestDocs.h"
#include "engine/editing/FreshLoadCheck.h"
#include "engine/tables/TableTestDocs.h"

namespace {

TEST(StylesInTables, CellsAreLaidOutInTheStylesTheUndoGivesBack) {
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

// A table whose cell holds a line that does not wrap is what makes the document wider than its
// window; a paragraph style that wraps, applied over a selection holding the table, gives the
// cell, and the document, the window's width again.
TEST(StylesInTables, AParagraphStyleGivenToTheCellsGivesTheDocumentItsNewWidth) {
  RVEnsureGuiApplication();
  TRVStyle style;
  PrepareEditStyle(style);
  RUrozEzadEdit ed{nullptr};
  ed.SetStyle(&style);
  ed.SetBounds(0, 0, 600, 400);
  auto& d = *static_cast<TRVEditRVData*>(ed.RVData);
  d.AddNL(u"before", 0, 0);
  auto table = std::make_unique<TRVTableItemInfo>(1, 2, &d);
  std::u16string line;
  for (int i = 0; i < 20; ++i) line += u"lorem ipsum ";
  table->GetCells(0, 0)->Clear();
  table->GetCells(0, 0)->AddNL(line, 0, 5);
  table->GetCells(0, 1)->Clear();
  table->GetCells(0, 1)->AddNL(u"short", 0, 0);
  d.AddItem(u"", std::move(table));
  d.AddNL(u"after", 0, 0);
  ed.Format();
  ASSERT_GT(d.DocumentWidth, 600);
  ed.SetSelectionBounds(0, 1, 2, 2);
  ed.ApplyParaStyle(0);
  EXPECT_LT(d.DocumentWidth, 600);
  EXPECT_EQ(FreshLoadFault(ed), "");
  ed.Undo();
  EXPECT_GT(d.DocumentWidth, 600);
  EXPECT_EQ(FreshLoadFault(ed), "");
  ed.Redo();
  EXPECT_EQ(FreshLoadFault(ed), "");
  FreshLoaderSlot().reset();
}

// A paragraph style converted over a selection holding a table, without going into its cells:
// the table's paragraph takes indents, and the table the width they leave.
TEST(StylesInTables, AParagraphStyleOfTheTablesOwnParagraphGivesItItsWidth) {
  RVEnsureGuiApplication();
  TRVStyle style;
  PrepareEditStyle(style);
  RUrozEzadEdit ed{nullptr};
  ed.SetStyle(&style);
  ed.SetBounds(0, 0, 600, 400);
  // Every paragraph takes style 2 (indented on both sides).
  ed.FOnParaStyleConversion = [](TObject*, Integer, Integer UserData, bool, Integer& NewStyleNo) {
    NewStyleNo = UserData;
  };
  auto& d = *static_cast<TRVEditRVData*>(ed.RVData);
  d.AddNL(u"before", 0, 0);
  auto table = std::make_unique<TRVTableItemInfo>(1, 2, &d);
  table->SetBestWidth(-100);
  d.AddItem(u"", std::move(table));
  d.AddNL(u"after", 0, 0);
  ed.Format();
  const Integer wide = d.DrawItems[1]->Width;
  ed.SetSelectionBounds(0, 1, 2, 2);
  ed.ApplyParaStyleConversion(2, false);
  EXPECT_LT(d.DrawItems[1]->Width, wide);
  EXPECT_EQ(FreshLoadFault(ed), "");
  ed.Undo();
  EXPECT_EQ(d.DrawItems[1]->Width, wide);
  EXPECT_EQ(FreshLoadFault(ed), "");
  ed.Redo();
  EXPECT_EQ(FreshLoadFault(ed), "");
  FreshLoaderSlot().reset();
}

}  // namespace
