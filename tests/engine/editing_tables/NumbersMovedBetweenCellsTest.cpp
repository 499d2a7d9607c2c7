// A table command that moves a cell's items (a merge puts the lower right cell's content into the
// cell above it, before the lower left cell in reading order) moves their notes and list markers
// in the document's numbering, and may renumber those after the table: a restart or a parent
// moved ahead of numbered lines counts them and the lines after the table on from itself. After
// the command, its undo and its redo, every note and marker is listed once, in document order,
// and numbered and laid out (the lines after the table included, whose numbers change width) as a
// fresh load of the saved document gives.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GuiApplication.h"
#include "RVEdit.h"
#include "RVMarker.h"
#include "RVTable.h"
#include "engine/editing/EditStepGenerator.h"
#include "engine/editing/EditTestDocs.h"
#include "engine/editing/FreshLoadCheck.h"

namespace {

// What numbers the document: notes, or the markers of a numbered list.
enum class TNumberKind { Notes, Markers };

// A numbered line: its list level (markers only) and the number it restarts its list or its
// notes at (0: none).
struct TNumberedLine {
  Integer Level = 0;
  Integer RestartAt = 0;
};
using TNumberedLines = std::vector<TNumberedLine>;
TNumberedLines Lines(size_t Count, Integer Level = 0) { return TNumberedLines(Count, TNumberedLine{Level, 0}); }

// The numbered lines of a document with a 2x2 table: before it, in its lower cells, after it.
// The upper cells hold text. The lower right cell's lines lie Nesting 1x1 tables deep in it;
// with Merged the right column is one cell from the start (a table built so, not edited); with
// Wrapped the table itself lies in the cell of a 1x1 table, edited in that cell's editor.
struct TNumberedDoc {
  TNumberedLines Before, LowerLeft, LowerRight, After;
  Integer Nesting = 0;
  bool Merged = false, Wrapped = false;
};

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
  TRVTableItemInfo* Table() { return dynamic_cast<TRVTableItemInfo*>(TableEditor().RVData->GetItem(TableNo())); }

  // A note, or a numbered paragraph's marker before the text, in Data.
  void AddNumbered(TCustomRVData& Data, const TNumberedLine& Line) {
    const bool reset = Line.RestartAt > 0;
    const Integer startFrom = reset ? Line.RestartAt : 1;
    if (Kind == TNumberKind::Markers) {
      auto marker = std::make_unique<TRVMarkerItemInfo>(&Data, ListNo, Line.Level, startFrom, reset);
      marker->ParaNo = 0;
      Data.AddItem(u"", std::move(marker));
      Data.AddNL(u"x", 0, -1);
    } else {
      Data.AddNL(u"x", 0, 0);
      auto note = std::make_unique<TRVFootnoteItemInfo>(&Data, 0, startFrom, reset);
      note->Document()->AddNL(u"n", 0, 0);
      note->ParaNo = 0;
      note->IncludeOption(rvioSameAsPrev);
      Data.AddItem(u"", std::move(note));
    }
  }
  void AddNumbered(TCustomRVData& Data, const TNumberedLines& Lines) {
    for (const TNumberedLine& line : Lines) AddNumbered(Data, line);
  }
  // A cell without numbered lines holds text.
  void Fill(TCustomRVData& Data, const TNumberedLines& Lines) {
    if (Lines.empty()) Data.AddNL(u"c", 0, 0);
    AddNumbered(Data, Lines);
  }
  // Depth 1x1 tables, each in the cell of the next, the innermost cell filled with Lines: the
  // outermost one (none for a depth of 0).
  std::unique_ptr<TRVTableItemInfo> NestedTables(const TNumberedLines& Lines, Integer Depth) {
    std::unique_ptr<TRVTableItemInfo> nested;
    for (Integer i = 0; i < Depth; ++i) {
      auto outer = std::make_unique<TRVTableItemInfo>(1, 1, &D());
      TRVTableCellData* outerCell = outer->GetCells(0, 0);
      outerCell->Clear();
      if (nested)
        outerCell->AddItem(u"", std::move(nested));
      else
        Fill(*outerCell, Lines);
      nested = std::move(outer);
    }
    return nested;
  }
  void Build(TNumberKind AKind, const TNumberedDoc& Doc) {
    Kind = AKind;
    Ed.Clear();
    D().UndoList->Clear();
    D().RedoList->Clear();
    AddNumbered(D(), Doc.Before);
    auto table = std::make_unique<TRVTableItemInfo>(2, 2, &D());
    auto cell = [&](Integer r, Integer c) {
      TRVTableCellData* data = table->GetCells(r, c);
      data->Clear();
      return data;
    };
    cell(0, 0)->AddNL(u"a", 0, 0);
    cell(0, 1)->AddNL(u"b", 0, 0);
    Fill(*cell(1, 0), Doc.LowerLeft);
    if (std::unique_ptr<TRVTableItemInfo> nested = NestedTables(Doc.LowerRight, Doc.Nesting))
      cell(1, 1)->AddItem(u"", std::move(nested));
    else
      Fill(*cell(1, 1), Doc.LowerRight);
    if (Doc.Merged) table->Rows()->MergeCells(0, 1, 1, 2, true, true);
    TableItemNo = D().ItemCount();
    if (Doc.Wrapped) {
      auto outer = std::make_unique<TRVTableItemInfo>(1, 1, &D());
      TRVTableCellData* outerCell = outer->GetCells(0, 0);
      outerCell->Clear();
      outerCell->AddItem(u"", std::move(table));
      D().AddItem(u"", std::move(outer));
    } else {
      D().AddItem(u"", std::move(table));
    }
    AddNumbered(D(), Doc.After);
    Ed.Format();
    if (Doc.Wrapped) dynamic_cast<TRVTableItemInfo*>(D().GetItem(TableItemNo))->EditCell(0, 0);
  }

  // The editor of the table's document: the root's, or the outer cell's editor.
  TCustomVazeVedaEdit& TableEditor() {
    auto* outer = dynamic_cast<TRVTableItemInfo*>(D().GetItem(TableItemNo));
    auto* cellEditor = outer ? dynamic_cast<TCustomVazeVedaEdit*>(outer->FInplaceEditor) : nullptr;
    return cellEditor ? *cellEditor : Ed;
  }
  Integer TableNo() { return &TableEditor() == &Ed ? TableItemNo : 0; }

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

// The controls, which move no numbered item: the lower row merged (its cells keep their order),
// the splits (the content stays in the first part), the unmerge (the content stays in the top
// cell) and the row inserted as a copy (a copy takes the cells' attributes, not their items).
// The others move numbers: past the cell on their left, or past the lines after the table, whose
// numbers change width ("6." to "10.", "2.1." to "2.10.", "12." to "9.").
TEST_F(NumbersMovedBetweenCells, NumbersFollowTheItemsATableCommandMoves) {
  // A command of the table, inside the editor's item-modify bracket (the way a caller runs one).
  using TCommand = std::function<void(TRVTableItemInfo&)>;
  const TCommand mergeRightColumn = [](TRVTableItemInfo& t) {
    t.Select(0, 1, 1, 0);
    t.MergeSelectedCells(true);
  };
  // Eight lines before the table, the ninth in the lower left cell, the tenth and the eleventh in
  // the lower right one, the twelfth after the table.
  const TNumberedDoc twelve{Lines(8), Lines(1), Lines(2), Lines(1)};
  TNumberedDoc twelveNested = twelve, twelveMerged = twelve;
  twelveNested.Nesting = 1;
  twelveMerged.Merged = true;
  // Four lines in the lower left cell, one restarting at 5 in the lower right one, one after the
  // table: merged, the restart comes first, and the line after the table goes from 6 to 10.
  const TNumberedDoc restart{{}, Lines(4), {{0, 5}}, Lines(1)};
  TNumberedDoc restartNested = restart, restartWrapped = restart;
  restartNested.Nesting = 1;
  restartWrapped.Wrapped = true;
  // A line of level 0 before the table, nine of level 1 in the lower left cell, one of level 0 in
  // the lower right one, one of level 1 after the table: merged, the nine become "2.1." to "2.9.",
  // and the line after the table "2.10." instead of "2.1.".
  const TNumberedDoc parent{Lines(1), Lines(9, 1), Lines(1), Lines(1, 1)};
  const struct {
    const char* Name;
    TNumberedDoc Doc;
    TCommand Command;
    // Whether the line after the table shows another number.
    bool RenumbersAfter = false;
    bool MarkersOnly = false;
  } cases[] = {
      {"the right column merged (the tenth and eleventh above the ninth)", twelve, mergeRightColumn},
      {"the right column merged, its numbers in a nested table", twelveNested, mergeRightColumn},
      {"the right column merged while its lower cell is edited", twelve,
       [](TRVTableItemInfo& t) {
         t.EditCell(1, 1);
         t.MergeCells(0, 1, 1, 2, true);
       }},
      {"the right column merged, a restart moved ahead", restart, mergeRightColumn, true},
      {"the right column merged, a restart in a nested table moved ahead", restartNested, mergeRightColumn, true},
      {"the right column merged, a parent moved ahead", parent, mergeRightColumn, true, true},
      {"the right column of a table in a cell merged, a restart moved ahead", restartWrapped, mergeRightColumn, true},
      {"the lower row deleted", twelve, [](TRVTableItemInfo& t) { t.DeleteRows(1, 1, true, false); }, true},
      {"the right column deleted", twelve, [](TRVTableItemInfo& t) { t.DeleteCols(1, 1, true, false); }, true},
      {"the lower row merged (the order kept)", twelve,
       [](TRVTableItemInfo& t) {
         t.Select(1, 0, 0, 1);
         t.MergeSelectedCells(true);
       }},
      {"the lower right cell split into two columns", twelve,
       [](TRVTableItemInfo& t) {
         t.Select(1, 1, 0, 0);
         t.SplitSelectedCellsVertically(2);
       }},
      {"the lower left cell split into two rows", twelve,
       [](TRVTableItemInfo& t) {
         t.Select(1, 0, 0, 0);
         t.SplitSelectedCellsHorizontally(2);
       }},
      {"the merged right column unmerged", twelveMerged,
       [](TRVTableItemInfo& t) { t.UnmergeCells(0, 1, 1, 2, true, true); }},
      {"a row inserted below as a copy of the lower row", twelve,
       [](TRVTableItemInfo& t) { t.InsertRows(2, 1, 1, false); }},
  };
  for (TNumberKind kind : {TNumberKind::Notes, TNumberKind::Markers}) {
    for (const auto& k : cases) {
      if (k.MarkersOnly && kind != TNumberKind::Markers) continue;
      SCOPED_TRACE(std::string(kind == TNumberKind::Notes ? "notes: " : "markers: ") + k.Name);
      Build(kind, k.Doc);
      ASSERT_EQ(Fault(), "") << "as built";
      TCustomVazeVedaEdit& editor = TableEditor();
      auto& data = *static_cast<TRVEditRVData*>(editor.RVData);
      const Integer steps = data.UndoList->Count();
      const TRVUnicodeString after = NumberedItems(D()).back().Shown;
      Integer modify = 0;
      editor.BeginItemModify(TableNo(), modify);
      k.Command(*Table());
      editor.EndItemModify(TableNo(), modify);
      ASSERT_EQ(data.UndoList->Count(), steps + 1) << "the command made no step";
      EXPECT_EQ(NumberedItems(D()).back().Shown != after, k.RenumbersAfter) << "the number after the table";
      EXPECT_EQ(Fault(), "") << "after the command";
      editor.Undo();
      EXPECT_EQ(Fault(), "") << "after undo";
      editor.Redo();
      EXPECT_EQ(Fault(), "") << "after redo";
    }
  }
}

// A merge moves the notes and markers inside the cells' tables at every depth a reader builds:
// with the restart as deep as that (the 2x2 table and the tables around the restart nest as deep
// as documents read from a file may), it still comes first in the list, after the merge and its
// redo, and the line after the table is numbered on from it. (Compared with no fresh load: a
// table's text RVF holds its cells' RVF as hex, twice as long at each depth.)
TEST_F(NumbersMovedBetweenCells, NumbersNestedAsDeepAsAReaderBuildsMoveWithTheirCell) {
  TNumberedDoc deep{{}, Lines(4), {{0, 5}}, Lines(1)};
  deep.Nesting = RVFMaxNestingDepth - 1;
  for (TNumberKind kind : {TNumberKind::Notes, TNumberKind::Markers}) {
    SCOPED_TRACE(kind == TNumberKind::Notes ? "notes" : "markers");
    Build(kind, deep);
    ASSERT_EQ(ListsFault(D()), "") << "as built";
    ASSERT_EQ(NumberedItems(D()).back().Counter, 6) << "as built";
    Integer modify = 0;
    Ed.BeginItemModify(TableItemNo, modify);
    Table()->MergeCells(0, 1, 1, 2, true);
    Ed.EndItemModify(TableItemNo, modify);
    EXPECT_EQ(ListsFault(D()), "") << "after the merge";
    EXPECT_EQ(NumberedItems(D()).back().Counter, 10) << "after the merge";
    Ed.Undo();
    EXPECT_EQ(ListsFault(D()), "") << "after undo";
    EXPECT_EQ(NumberedItems(D()).back().Counter, 6) << "after undo";
    Ed.Redo();
    EXPECT_EQ(ListsFault(D()), "") << "after redo";
    EXPECT_EQ(NumberedItems(D()).back().Counter, 10) << "after redo";
  }
}

// An editor that keeps no undo frees what a command takes out: the numbers after it are counted
// again and laid out all the same (the freed cells took their numbers out of the lists uncounted).
TEST_F(NumbersMovedBetweenCells, WithoutUndoACommandLaysOutTheNumbersAfterTheTable) {
  Ed.SetUndoLimit(0);
  // Inside the editor's item-modify bracket, as in the test above.
  auto tableCommand = [](std::function<void(TRVTableItemInfo&)> Command) {
    return [Command](NumbersMovedBetweenCells& t) {
      Integer modify = 0;
      t.Ed.BeginItemModify(t.TableItemNo, modify);
      Command(*t.Table());
      t.Ed.EndItemModify(t.TableItemNo, modify);
    };
  };
  const TNumberedDoc twelve{Lines(8), Lines(1), Lines(2), Lines(1)};
  const struct {
    const char* Name;
    TNumberedDoc Doc;
    std::function<void(NumbersMovedBetweenCells&)> Edit;
  } cases[] = {
      {"the right column merged, a restart moved ahead", {{}, Lines(4), {{0, 5}}, Lines(1)},
       tableCommand([](TRVTableItemInfo& t) { t.MergeCells(0, 1, 1, 2, true); })},
      {"the lower row deleted", twelve, tableCommand([](TRVTableItemInfo& t) { t.DeleteRows(1, 1, true, false); })},
      {"the right column deleted", twelve, tableCommand([](TRVTableItemInfo& t) { t.DeleteCols(1, 1, true, false); })},
      {"the table deleted", twelve,
       [](NumbersMovedBetweenCells& t) {
         t.Ed.SetSelectionBounds(t.TableItemNo, 0, t.TableItemNo, 1);
         t.Ed.DeleteSelection();
       }},
  };
  for (TNumberKind kind : {TNumberKind::Notes, TNumberKind::Markers}) {
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(kind == TNumberKind::Notes ? "notes: " : "markers: ") + k.Name);
      Build(kind, k.Doc);
      const TRVUnicodeString after = NumberedItems(D()).back().Shown;
      k.Edit(*this);
      EXPECT_NE(NumberedItems(D()).back().Shown, after) << "the number after the table";
      EXPECT_EQ(Fault(), "");
    }
  }
}

// A cell editor opened in one table closes the editors open in another, whose items go back to
// their cells and take their places in the numbering by a walk of the document. The walk must
// find the items of the cell just opened in its editor: a note or marker in a later table, put
// back while an earlier table's cell is edited, was listed ahead of that cell's, and those of
// the earlier cell ended up listed after the whole document. The later table's cell is edited
// one editor deep or through a chain of two; then the editors go back to it.
TEST_F(NumbersMovedBetweenCells, EditorsClosedByAnotherCellsEditorKeepTheNumbersInOrder) {
  // Opens the editors of a table Depth tables deep at ItemNo, down to the innermost cell.
  auto edit = [&](Integer ItemNo, int Depth) {
    auto* t = dynamic_cast<TRVTableItemInfo*>(D().GetItem(ItemNo));
    for (int d = 0; t && d < Depth; ++d) {
      t->EditCell(0, 0);
      auto* editor = dynamic_cast<TCustomVazeVedaEdit*>(t->FInplaceEditor);
      ASSERT_NE(editor, nullptr) << "the editor " << d + 1 << " deep";
      t = d + 1 < Depth ? dynamic_cast<TRVTableItemInfo*>(editor->RVData->GetItem(0)) : nullptr;
    }
  };
  for (TNumberKind kind : {TNumberKind::Notes, TNumberKind::Markers})
    for (int depth : {1, 2}) {
      SCOPED_TRACE(std::string(kind == TNumberKind::Notes ? "notes, " : "markers, ") + std::to_string(depth) +
                   " deep");
      Kind = kind;
      Ed.Clear();
      AddNumbered(D(), Lines(1));
      const Integer first = D().ItemCount();
      D().AddItem(u"", NestedTables(Lines(2), 1));
      D().AddNL(u"between", 0, 0);
      const Integer second = D().ItemCount();
      D().AddItem(u"", NestedTables(Lines(2), depth));
      AddNumbered(D(), Lines(1));
      Ed.Format();
      edit(second, depth);
      ASSERT_EQ(ListsFault(D()), "") << "the later table edited";
      edit(first, 1);
      EXPECT_EQ(ListsFault(D()), "") << "the earlier table edited";
      edit(second, depth);
      EXPECT_EQ(ListsFault(D()), "") << "the later table edited again";
      EXPECT_EQ(FreshLoadFault(Ed), "");
    }
}

}  // namespace
