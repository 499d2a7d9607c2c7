// A table command that moves a cell's items (a merge puts the lower right cell's content into the
// cell above it, before the lower left cell in reading order) moves their notes and list markers
// in the document's numbering. After the command, its undo and its redo, every note and marker is
// listed once, in document order, and numbered and laid out as a fresh load of the saved document
// gives.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RVEdit.h"
#include "RVMarker.h"
#include "RVTable.h"
#include "engine/editing/EditStepGenerator.h"
#include "engine/editing/EditTestDocs.h"
#include "engine/editing/FreshLoadCheck.h"

namespace {

// What numbers the document: notes, or the markers of a numbered list.
enum class TNumberKind { Notes, Markers };

class NumbersMovedBetweenCells : public ::testing::Test {
 public:
  void SetUp() override {
    RVEnsureGuiApplication();
    RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
    PrepareEditStyle(Style);
    // Without an indent a marker is as wide as its number: "10." is wider than "9.".
    ListNo = AddNumberedList(Style, 0);
    Ed.SetStyle(&Style);
    Ed.SetBounds(0, 0, 600, 400);
    Ed.HandleNeeded();
  }

  TRVEditRVData& D() { return *static_cast<TRVEditRVData*>(Ed.RVData); }
  TRVTableItemInfo* Table() { return dynamic_cast<TRVTableItemInfo*>(D().GetItem(TableItemNo)); }

  // Text, then a note or a numbered paragraph's marker before it, in Data.
  void AddNumbered(TCustomRVData& Data, const std::u16string& Text) {
    if (Kind == TNumberKind::Markers) {
      auto marker = std::make_unique<TRVMarkerItemInfo>(&Data, ListNo, 0, 1, false);
      marker->ParaNo = 0;
      Data.AddItem(u"", std::move(marker));
      Data.AddNL(Text, 0, -1);
    } else {
      Data.AddNL(Text, 0, 0);
      Data.AddItem(u"", NewFootnoteItem(Data, u"n", 0, true));
    }
  }
  // Eight numbered paragraphs, a 2x2 table with text above and numbers in its lower cells (the
  // ninth on the left, the tenth and eleventh on the right, inside a nested 1x1 table with
  // Nested), and the twelfth after it. With Merged the right column is one cell from the start
  // (a table built so, not edited).
  void Build(TNumberKind AKind, bool Nested, bool Merged) {
    Kind = AKind;
    Ed.Clear();
    D().UndoList->Clear();
    D().RedoList->Clear();
    for (int i = 0; i < 8; ++i) AddNumbered(D(), u"x");
    auto table = std::make_unique<TRVTableItemInfo>(2, 2, &D());
    auto cell = [&](Integer r, Integer c) {
      TRVTableCellData* data = table->GetCells(r, c);
      data->Clear();
      return data;
    };
    cell(0, 0)->AddNL(u"a", 0, 0);
    cell(0, 1)->AddNL(u"b", 0, 0);
    AddNumbered(*cell(1, 0), u"c");
    TRVTableCellData* last = cell(1, 1);
    if (Nested) {
      auto inner = std::make_unique<TRVTableItemInfo>(1, 1, last);
      TRVTableCellData* innerCell = inner->GetCells(0, 0);
      innerCell->Clear();
      AddNumbered(*innerCell, u"d");
      AddNumbered(*innerCell, u"e");
      last->AddItem(u"", std::move(inner));
    } else {
      AddNumbered(*last, u"d");
      AddNumbered(*last, u"e");
    }
    if (Merged) table->Rows()->MergeCells(0, 1, 1, 2, true, true);
    TableItemNo = D().ItemCount();
    D().AddItem(u"", std::move(table));
    AddNumbered(D(), u"y");
    Ed.Format();
  }

  // What differs from a fresh load of the saved RVF (the draw items, the numbers, the layout of
  // every table, nested ones included: this program's fresh-load check reaches into tables) and
  // what the numbering lists hold otherwise.
  std::string Fault() { return FreshLoadFault(Ed) + ListsFault(D()); }

  TRVStyle Style;
  Integer ListNo = -1;
  TNumberKind Kind = TNumberKind::Notes;
  Integer TableItemNo = -1;
  RUrozEzadEdit Ed{nullptr};
};

TEST_F(NumbersMovedBetweenCells, NumbersFollowTheItemsATableCommandMoves) {
  // A command of the table, inside the editor's item-modify bracket (the way a caller runs one).
  using TCommand = std::function<void(TRVTableItemInfo&)>;
  const struct {
    const char* Name;
    bool Nested, Merged;
    TCommand Command;
  } cases[] = {
      {"the right column merged (the tenth and eleventh above the ninth)", false, false,
       [](TRVTableItemInfo& t) {
         t.Select(0, 1, 1, 0);
         t.MergeSelectedCells(true);
       }},
      {"the right column merged, its numbers in a nested table", true, false,
       [](TRVTableItemInfo& t) {
         t.Select(0, 1, 1, 0);
         t.MergeSelectedCells(true);
       }},
      {"the right column merged while its lower cell is edited", false, false,
       [](TRVTableItemInfo& t) {
         t.EditCell(1, 1);
         t.MergeCells(0, 1, 1, 2, true);
       }},
      {"the lower row merged (the order kept)", false, false,
       [](TRVTableItemInfo& t) {
         t.Select(1, 0, 0, 1);
         t.MergeSelectedCells(true);
       }},
      {"the lower right cell split into two columns", false, false,
       [](TRVTableItemInfo& t) {
         t.Select(1, 1, 0, 0);
         t.SplitSelectedCellsVertically(2);
       }},
      {"the lower left cell split into two rows", false, false,
       [](TRVTableItemInfo& t) {
         t.Select(1, 0, 0, 0);
         t.SplitSelectedCellsHorizontally(2);
       }},
      {"the merged right column unmerged", false, true,
       [](TRVTableItemInfo& t) { t.UnmergeCells(0, 1, 1, 2, true, true); }},
  };
  for (TNumberKind kind : {TNumberKind::Notes, TNumberKind::Markers}) {
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(kind == TNumberKind::Notes ? "notes: " : "markers: ") + k.Name);
      Build(kind, k.Nested, k.Merged);
      ASSERT_EQ(Fault(), "") << "as built";
      const Integer steps = D().UndoList->Count();
      Integer data = 0;
      Ed.BeginItemModify(TableItemNo, data);
      k.Command(*Table());
      Ed.EndItemModify(TableItemNo, data);
      ASSERT_EQ(D().UndoList->Count(), steps + 1) << "the command made no step";
      EXPECT_EQ(Fault(), "") << "after the command";
      Ed.Undo();
      EXPECT_EQ(Fault(), "") << "after undo";
      Ed.Redo();
      EXPECT_EQ(Fault(), "") << "after redo";
    }
  }
}

}  // namespace
