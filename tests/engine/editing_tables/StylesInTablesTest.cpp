// Styles and tables: a change of the style sheet undone and redone lays out the whole document
// again, and a table's cells with it, though their text stayed the same (a cell keeps its lines
// while its items do); a paragraph style applied over a table changes the width the table needs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CRVFData.h"
#include "GuiApplication.h"
#include "RVEdit.h"
#include "RVSidenote.h"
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

// A table away from its document, in the undo or redo list or, as a row, in the record of the
// row's deletion, while the document changed what layouts depend on: back, it is laid out as a
// fresh load of the saved document lays it out, with the tables in its cells at every depth. Its
// cells keep their items all the while: what they remember of their lines and widths was made for
// the document as it was.
class TAwayCase {
 public:
  enum TContent { ctText, ctNested, ctTwoDeep };
  enum TAway { awTableDeleted, awTableInserted, awRowDeleted };
  enum TChange { chNothing, chStyleSheet, chWidth, chResolution };

  TAwayCase() {
    PrepareEditStyle(Style);
    Ed.SetStyle(&Style);
    Ed.SetBounds(0, 0, 600, 400);
  }
  TRVEditRVData& D() { return *static_cast<TRVEditRVData*>(Ed.RVData); }

  // A 2x2 table whose first cell holds Content (its two lines, a note and a text box in the
  // innermost cell), the other cells a line each.
  static std::unique_ptr<TRVTableItemInfo> NewTable(TCustomRVData& Owner, TContent Content) {
    auto table = std::make_unique<TRVTableItemInfo>(2, 2, &Owner);
    const char16_t* others[] = {u"a line beside it", u"below", u"below too"};
    for (Integer k = 1; k < 4; ++k) {
      table->GetCells(k / 2, k % 2)->Clear();
      table->GetCells(k / 2, k % 2)->AddNL(others[k - 1], 0, 0);
    }
    // Columns of half the table each, whatever their content needs: a cell of text only keeps
    // its width when the text grows.
    for (Integer k = 0; k < 4; ++k) table->GetCells(k / 2, k % 2)->SetBestWidth(-50);
    // The innermost cell's content first, each table put into its cell once it holds it.
    std::function<void(TCustomRVData&, int)> fill = [&](TCustomRVData& cell, int depth) {
      cell.Clear();
      if (depth > 0) {
        auto nested = std::make_unique<TRVTableItemInfo>(1, 1, &cell);
        fill(*nested->GetCells(0, 0), depth - 1);
        cell.AddItem(u"", std::move(nested));
        return;
      }
      cell.AddNL(u"words in a cell that wrap when the table narrows", 0, 0);
      cell.AddNL(u"and a second line", 0, 0);
      cell.AddItem(u"", NewFootnoteItem(cell, u"a note", -1, true));
      auto box = std::make_unique<TRVTextBoxItemInfo>(&cell, 0, 1, false);
      box->Document()->AddNL(u"in the box", 0, 0);
      box->ParaNo = -1;
      cell.AddItem(u"", std::move(box));
    };
    fill(*table->GetCells(0, 0), Content == ctText ? 0 : Content == ctNested ? 1 : 2);
    return table;
  }

  // The layout of a fresh load of Ed's saved document into an editor of the same size, style
  // sheet and resolution, against Ed's: "" when they are the same.
  std::string FreshLoadFault() {
    const std::string saved = FreshLoadSavedBytes(Ed);
    RUrozEzadEdit fresh{nullptr};
    fresh.SetStyle(&Style);
    fresh.SetOptions(Ed.Options());
    fresh.SetBounds(Ed.Left(), Ed.Top(), Ed.Width(), Ed.Height());
    fresh.SetDocumentPixelsPerInch(Ed.DocumentPixelsPerInch());
    fresh.SetRVFOptions(FreshLoadRVFOptions());
    TRVMemoryStream in;
    in.WriteString(saved);
    in.SetPosition(0);
    if (!fresh.LoadRVFFromStream(in)) return "the saved RVF does not load";
    fresh.Format();
    return LayoutRowsFault(FreshLoadLayoutRows(Ed), FreshLoadLayoutRows(fresh), "back", "fresh load");
  }

  // The table (or its first row) goes away, Change happens, and the table comes back.
  void Run(TContent Content, TAway Away, TChange Change) {
    D().AddNL(u"before", 0, 0);
    if (Away != awTableInserted) D().AddItem(u"", NewTable(D(), Content));
    D().AddNL(u"after", 0, 0);
    Ed.Format();
    if (Away == awTableInserted) {
      Ed.SetSelectionBounds(0, D().GetOffsAfterItem(0), 0, D().GetOffsAfterItem(0));
      ASSERT_TRUE(Ed.InsertItem(u"", NewTable(D(), Content).release()));
    }
    auto* table = dynamic_cast<TRVTableItemInfo*>(D().GetItem(1));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(FreshLoadFault(), "");
    const std::vector<std::string> tablesBefore = ItemLayoutCheck().Rows(D());

    switch (Away) {
      case awTableDeleted:
        Ed.SetSelectionBounds(1, 0, 1, 1);
        Ed.DeleteSelection();
        break;
      case awTableInserted: Ed.Undo(); break;
      case awRowDeleted: {
        Integer modifyData = 0;
        D().BeginItemModify(1, modifyData);
        table->DeleteRows(0, 1, true, false);
        D().EndItemModify(1, modifyData);
        break;
      }
    }
    ASSERT_TRUE(Away == awRowDeleted ? table->RowCount() == 1 : D().GetItem(1) != table);

    switch (Change) {
      case chNothing: break;
      case chStyleSheet:
        Style.TextStyles()->GetItem(0)->SetSize(16);
        Ed.Format();
        break;
      case chWidth: Ed.SetBounds(0, 0, 360, 400); break;
      case chResolution:
        Ed.SetDocumentPixelsPerInch(120);
        Ed.Format();
        break;
    }

    const Int64 before = RVGetFullFormatCount();
    if (Away == awTableInserted)
      Ed.Redo();
    else
      Ed.Undo();
    const Int64 layouts = RVGetFullFormatCount() - before;
    ASSERT_EQ(D().GetItem(1), table);
    ASSERT_EQ(table->RowCount(), 2);
    EXPECT_EQ(FreshLoadFault(), "");
    // Each change shows in the table's layout; with none, the table comes back with the layout
    // it had, and laying it out costs no more than before it went: nothing (a table keeps its
    // layout at the same width), or, for the row that came back, its cell that holds more than
    // text (every layout of a row lays out such a cell; the one beside it keeps its lines).
    EXPECT_EQ(ItemLayoutCheck().Rows(D()) == tablesBefore, Change == chNothing);
    if (Change == chNothing) {
      EXPECT_EQ(layouts, Away == awRowDeleted ? 1 : 0);
    }
  }

  TRVStyle Style;
  RUrozEzadEdit Ed{nullptr};
};

TEST(TablesBackFromUndo, AreLaidOutForTheDocumentAsItIsNow) {
  RVEnsureGuiApplication();
  const char* contents[] = {"text", "a nested table", "a table nested two deep"};
  const char* aways[] = {"the table deleted and undone", "the table inserted, undone and redone",
                         "its first row deleted and undone"};
  const char* changes[] = {"nothing changed", "the style sheet changed", "the window narrowed",
                           "the resolution changed"};
  for (int content = 0; content < 3; ++content)
    for (int away = 0; away < 3; ++away)
      for (int change = 0; change < 4; ++change) {
        SCOPED_TRACE(std::string(contents[content]) + ", " + aways[away] + ", " + changes[change]);
        TAwayCase c;
        c.Run(static_cast<TAwayCase::TContent>(content), static_cast<TAwayCase::TAway>(away),
              static_cast<TAwayCase::TChange>(change));
      }
}

}  // namespace
