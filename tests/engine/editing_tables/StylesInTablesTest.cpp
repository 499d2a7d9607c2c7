// Styles and tables: a change of the style sheet undone and redone lays out the whole document
// again, and a table's cells with it, though their text stayed the same (a cell keeps its lines
// while its items do); a paragraph style applied over a table changes the width the table needs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "GuiApplication.h"
#include "RVEdit.h"
#include "RVTable.h"
#include "engine/editing/EditTestDocs.h"
#include "engine/editing/FreshLoadCheck.h"
#include "engine/tables/TableTestDocs.h"

namespace {

class StylesInTables : public ::testing::Test {
 protected:
  void SetUp() override {
    RVEnsureGuiApplication();
    PrepareEditStyle(Style);
    Ed.SetStyle(&Style);
    Ed.SetBounds(0, 0, 600, 400);
  }
  void TearDown() override { FreshLoaderSlot().reset(); }

  TRVEditRVData& D() { return *static_cast<TRVEditRVData*>(Ed.RVData); }
  // "before", a table of Rows x Cols that Fill fills, "after"; laid out.
  TRVTableItemInfo* Build(Integer Rows, Integer Cols, const std::function<void(TRVTableItemInfo&)>& Fill) {
    D().AddNL(u"before", 0, 0);
    auto table = std::make_unique<TRVTableItemInfo>(Rows, Cols, &D());
    Fill(*table);
    TRVTableItemInfo* t = table.get();
    D().AddItem(u"", std::move(table));
    D().AddNL(u"after", 0, 0);
    Ed.Format();
    return t;
  }
  // Edit over the whole document, then its undo and its redo, each laid out as a fresh load lays
  // out the saved document; After checks the edit's own result, Undone the undo's.
  void CheckOverAll(const std::function<void()>& Edit, const std::function<void()>& After,
                    const std::function<void()>& Undone) {
    Ed.SetSelectionBounds(0, 1, 2, 2);
    Edit();
    After();
    EXPECT_EQ(FreshLoadFault(Ed), "");
    Ed.Undo();
    Undone();
    EXPECT_EQ(FreshLoadFault(Ed), "");
    Ed.Redo();
    EXPECT_EQ(FreshLoadFault(Ed), "");
  }

  TRVStyle Style;
  RUrozEzadEdit Ed{nullptr};
};

TEST_F(StylesInTables, CellsAreLaidOutInTheStylesTheUndoGivesBack) {
  TRVTableItemInfo* t = Build(2, 2, [](TRVTableItemInfo& T) {
    for (Integer k = 0; k < 4; ++k) {
      TRVTableCellData* cell = T.GetCells(k / 2, k % 2);
      cell->Clear();
      cell->AddNL(u"words in a cell that wrap when the text grows", 0, 0);
    }
  });
  // The shape of the table as a fresh load of the same document lays it out.
  RUrozEzadEdit fresh{nullptr};
  fresh.SetStyle(&Style);
  fresh.SetBounds(0, 0, 600, 400);
  auto freshShot = [&] {
    TRVMemoryStream s;
    Ed.SaveRVFToStream(s, false);
    s.SetPosition(0);
    fresh.LoadRVFFromStream(s);
    fresh.Format();
    return TableLayoutShot(dynamic_cast<TRVTableItemInfo*>(fresh.RVData->GetItem(1)), fresh.RVData);
  };
  const TTableLayoutShot before = TableLayoutShot(t, &D());
  ASSERT_EQ(before, freshShot());

  // The text style of the cells grows, as an application changes its style sheet in one step.
  D().BeginUndoSequence(rvutStyleNo, true);
  D().Do_RememberStyles(&D(), D().GetUndoList());
  Style.TextStyles()->GetItem(0)->SetSize(24);
  D().EndUndoSequence();
  Ed.Format();
  const TTableLayoutShot grown = TableLayoutShot(t, &D());
  ASSERT_NE(grown, before);
  ASSERT_EQ(grown, freshShot());

  Ed.Undo();
  EXPECT_EQ(TableLayoutShot(t, &D()), before);
  EXPECT_EQ(TableLayoutShot(t, &D()), freshShot());
  Ed.Redo();
  EXPECT_EQ(TableLayoutShot(t, &D()), grown);
  EXPECT_EQ(TableLayoutShot(t, &D()), freshShot());
}

// A table whose cell holds a line that does not wrap is what makes the document wider than its
// window; a paragraph style that wraps, applied over a selection holding the table, gives the
// cell, and the document, the window's width again.
TEST_F(StylesInTables, AParagraphStyleGivenToTheCellsGivesTheDocumentItsNewWidth) {
  Build(1, 2, [](TRVTableItemInfo& T) {
    std::u16string line;
    for (int i = 0; i < 20; ++i) line += u"lorem ipsum ";
    T.GetCells(0, 0)->Clear();
    T.GetCells(0, 0)->AddNL(line, 0, 5);
    T.GetCells(0, 1)->Clear();
    T.GetCells(0, 1)->AddNL(u"short", 0, 0);
  });
  ASSERT_GT(D().DocumentWidth, 600);
  CheckOverAll([&] { Ed.ApplyParaStyle(0); }, [&] { EXPECT_LT(D().DocumentWidth, 600); },
               [&] { EXPECT_GT(D().DocumentWidth, 600); });
}

// A paragraph style converted over a selection holding a table, without going into its cells:
// the table's paragraph takes indents, and the table the width they leave.
TEST_F(StylesInTables, AParagraphStyleOfTheTablesOwnParagraphGivesItItsWidth) {
  // Every paragraph takes style 2 (indented on both sides).
  Ed.FOnParaStyleConversion = [](TObject*, Integer, Integer UserData, bool, Integer& NewStyleNo) {
    NewStyleNo = UserData;
  };
  Build(1, 2, [](TRVTableItemInfo& T) { T.SetBestWidth(-100); });
  const Integer wide = D().DrawItems[1]->Width;
  CheckOverAll([&] { Ed.ApplyParaStyleConversion(2, false); }, [&] { EXPECT_LT(D().DrawItems[1]->Width, wide); },
               [&] { EXPECT_EQ(D().DrawItems[1]->Width, wide); });
}

}  // namespace
