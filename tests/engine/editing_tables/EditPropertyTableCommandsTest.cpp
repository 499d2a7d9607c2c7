// The edit property (tests/engine/editing/EditPropertyRunner.h) with the table commands among the
// steps: cells merged (blocks, parts of rows, parts of columns), unmerged, split into rows and into
// columns, rows and columns inserted (as copies of a row or column, one holding notes and markers
// where there is one) and deleted. Each runs as an application runs it: on the table's selection
// (or a rectangle while a cell editor is open), inside the item-modify bracket of the editor whose
// document holds the table and followed by that editor's change notice, one undo step. A table in
// a cell is reached as a user reaches it, through the editor of that cell (and down a chain of
// cell editors up to three deep): the command is that editor's step, undone and redone first
// through an editor of the chain, then as one step of the root, whose undo and redo the cell
// editor runs through posted messages. One seed in five runs in an editor without undo.
//
// The cells hold notes (some restarting their numbers), list markers of a list whose markers are
// as wide as their numbers and of a list of two levels (some restarting), bullets, and now and
// then a table. After each command, and after its undo and its redo: the numbers shown and every
// table's layout at every depth against a fresh load of a copy of the saved document
// (TableLayoutChecks.cpp), which leaves the edited document's layout as the command and each
// replay made it, and the root's marker and note lists against the document.
//
// CI runs seeds 41 to 80 in blocks of 10, 30 steps each, and every block expects each shape below
// to have happened, counted from what the step changed (the grid, the order and the numbers of the
// notes and markers), not from what it tried; EDIT_PROPERTY_SEEDS=a-b runs seeds a to b,
// EDIT_PROPERTY_COUNTS=1 prints what they reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Forms.h"
#include "RVNote.h"
#include "engine/editing/EditPropertyRunner.h"
#include "engine/editing_tables/EditRunTables.h"

namespace {

// A paragraph of a cell: words after a list marker (of the widening list, some restarting at 5
// or 9; of the list of levels at either level, some restarting; a bullet) or none, and now and
// then a footnote, some restarting at 9.
void AddNumberedCellParagraph(TEditContext& C, TCustomRVData& Cell, Integer LevelsListNo) {
  if (C.Chance(50)) {
    Integer listNo = 0, level = 0, start = 1;
    bool reset = false;
    const Integer which = C.Pick(10);
    if (which < 5) {
      listNo = C.NumberedListNo;
    } else if (which < 9) {
      listNo = LevelsListNo;
      level = C.Pick(2);
    }
    if (listNo != 0 && C.Chance(15)) {
      start = C.Chance(50) ? 5 : 9;
      reset = true;
    }
    auto marker = std::make_unique<TRVMarkerItemInfo>(&Cell, listNo, level, start, reset);
    marker->ParaNo = 0;
    Cell.AddItem(u"", std::move(marker));
    Cell.AddNL(C.Words(), C.TextStyle(), -1);
  } else {
    Cell.AddNL(C.Words(), C.TextStyle(), 0);
  }
  if (C.Chance(40)) {
    const bool restart = C.Chance(15);
    auto note = std::make_unique<TRVFootnoteItemInfo>(&Cell, 0, restart ? 9 : 1, restart);
    note->Document()->AddNL(C.Words(), 0, 0);
    note->ParaNo = 0;
    note->IncludeOption(rvioSameAsPrev);
    Cell.AddItem(u"", std::move(note));
  }
}

// A draw that leaves the context's own draws as they were (Salt tells draws at one place apart):
// the tables nested deeper than one cell, and the ways to them, came after seeds kept below,
// whose steps must draw what they drew.
uint32_t SideDraw(TEditContext& C, unsigned Salt) {
  std::mt19937 fork = C.Rng;
  fork.discard(Salt);
  return fork();
}
bool SideChance(TEditContext& C, unsigned Salt, uint32_t Percent) { return SideDraw(C, Salt) % 100 < Percent; }

// Tables lie at most this many cells deep: the deepest is reached through three cell editors.
constexpr int kDeepestTable = 3;

// A random table of up to 4 x 3 cells (a table in a cell up to 2 x 2), with up to two merges, one
// to three paragraphs a cell and, at the outer level, now and then a table in a cell; a table in a
// cell holds now and then a table in one of its own cells, down to kDeepestTable.
std::unique_ptr<TCustomRVItemInfo> NewCommandTable(TEditContext& C, TCustomRVData& Owner, Integer LevelsListNo,
                                                   int Depth) {
  const Integer rows = 1 + C.Pick(Depth ? 2 : 4), cols = 1 + C.Pick(Depth ? 2 : 3);
  auto table = std::make_unique<TRVTableItemInfo>(rows, cols, &Owner);
  for (Integer r = 0; r < rows; ++r)
    for (Integer c = 0; c < cols; ++c) {
      TRVTableCellData* cell = table->GetCells(r, c);
      cell->Clear();
      for (Integer p = 1 + C.Pick(3); p > 0; --p) AddNumberedCellParagraph(C, *cell, LevelsListNo);
      if (Depth == 0 && C.Chance(12)) cell->AddItem(u"", NewCommandTable(C, *cell, LevelsListNo, Depth + 1));
      if (Depth > 0 && Depth < kDeepestTable && SideChance(C, 1, 45)) {
        // Made from a stream of its own, so that the draws of this table go on as before.
        const std::mt19937 saved = C.Rng;
        C.Rng.seed(SideDraw(C, 2));
        cell->AddItem(u"", NewCommandTable(C, *cell, LevelsListNo, Depth + 1));
        C.Rng = saved;
      }
    }
  for (int merges = C.Pick(3); merges > 0; --merges) {
    const Integer r = C.Pick(rows), c = C.Pick(cols), rs = 1 + C.Pick(rows - r), cs = 1 + C.Pick(cols - c);
    if (table->Rows()->CanMergeCells(r, c, cs, rs, false)) table->Rows()->MergeCells(r, c, cs, rs, false, false);
  }
  return table;
}

// The grid: its size and every cell with its place and spans.
std::string GridShape(TRVTableItemInfo& T) {
  std::ostringstream o;
  o << T.RowCount() << "x" << T.ColCount() << ":";
  for (Integer r = 0; r < T.RowCount(); ++r)
    for (Integer c = 0; c < T.ColCount(); ++c)
      if (TRVTableCellData* cell = T.GetCells(r, c))
        o << " " << r << "," << c << ":" << cell->RowSpan() << "x" << cell->ColSpan();
  return o.str();
}

// The notes and markers in the cells of T, at any depth.
std::set<TCustomRVItemInfo*> NumbersInTable(TRVTableItemInfo& T) {
  std::set<TCustomRVItemInfo*> found;
  for (Integer r = 0; r < T.RowCount(); ++r)
    for (Integer c = 0; c < T.ColCount(); ++c)
      if (TRVTableCellData* cell = T.GetCells(r, c))
        for (const TNumberedItem& n : NumberedItems(*cell->GetRVData())) found.insert(n.Item);
  return found;
}

// Whether the cells of row R (those beginning in it) hold a note or a marker; likewise column C.
bool RowHoldsNumbers(TRVTableItemInfo& T, Integer R) {
  for (Integer c = 0; c < T.ColCount(); ++c)
    if (TRVTableCellData* cell = T.GetCells(R, c); cell && !NumberedItems(*cell->GetRVData()).empty()) return true;
  return false;
}
bool ColHoldsNumbers(TRVTableItemInfo& T, Integer C) {
  for (Integer r = 0; r < T.RowCount(); ++r)
    if (TRVTableCellData* cell = T.GetCells(r, C); cell && !NumberedItems(*cell->GetRVData()).empty()) return true;
  return false;
}

// A table that a user reaches: one of the root document's, or one in a cell of one, through the
// editor of that cell, and so on down a chain of cell editors.
struct TReachedTable {
  TRVTableItemInfo* Table = nullptr;
  // The editor whose document holds Table.
  TCustomVazeVedaEdit* Editor = nullptr;
  // For a table in a cell: the table whose cell editor holds it.
  TRVTableItemInfo* Outer = nullptr;
  // The cell editors open down to Editor.
  int Depth = 0;
};

// The tables of an editor's document that lie in cells of its tables (directly), with their
// places.
struct TNestedPlace {
  TRVTableItemInfo* Outer;
  Integer Row, Col, Index;
};
std::vector<TNestedPlace> TablesInCellsOf(TRVTableItemInfo& T) {
  std::vector<TNestedPlace> r;
  for (Integer row = 0; row < T.RowCount(); ++row)
    for (Integer col = 0; col < T.ColCount(); ++col)
      if (TRVTableCellData* cell = T.GetCells(row, col)) {
        TCustomRVData* d = cell->GetRVData();
        for (Integer k = 0, index = 0; k < d->ItemCount(); ++k)
          if (dynamic_cast<TRVTableItemInfo*>(d->GetItem(k))) r.push_back({&T, row, col, index++});
      }
  return r;
}
std::vector<TNestedPlace> TablesInCells(TCustomRVData& Data) {
  std::vector<TNestedPlace> r;
  for (Integer i = 0; i < Data.ItemCount(); ++i)
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(Data.GetItem(i)))
      for (const TNestedPlace& p : TablesInCellsOf(*t)) r.push_back(p);
  return r;
}
// The table at Place.
TRVTableItemInfo* TableAt(const TNestedPlace& Place) {
  TCustomRVData* d = Place.Outer->GetCells(Place.Row, Place.Col)->GetRVData();
  for (Integer k = 0, index = 0; k < d->ItemCount(); ++k)
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(d->GetItem(k)); t && index++ == Place.Index) return t;
  return nullptr;
}

// Opens the editor of the cell at Place and answers the Index-th table of its document.
TReachedTable OpenNested(const TNestedPlace& Place, int Depth) {
  Place.Outer->EditCell(Place.Row, Place.Col);
  Integer row = -1, col = -1;
  TCustomVazeVedaEdit* editor = Place.Outer->GetEditedCell(row, col);
  if (!editor || row != Place.Row || col != Place.Col) return {};
  TRVEditRVData* d = editor->EditData();
  for (Integer k = 0, index = 0; k < d->ItemCount(); ++k)
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(d->GetItem(k)); t && index++ == Place.Index)
      return {t, editor, Place.Outer, Depth};
  return {};
}

TReachedTable ReachTable(TEditContext& C) {
  auto* root = dynamic_cast<TCustomVazeVedaEdit*>(C.Data.GetEditorControl());
  if (!root) return {};
  struct TNested {
    Integer ItemNo, Row, Col, Index;
  };
  std::vector<Integer> tables;
  std::vector<TNested> nested;
  for (Integer i = 0; i < C.Count(); ++i) {
    auto* t = dynamic_cast<TRVTableItemInfo*>(C.Item(i));
    if (!t) continue;
    tables.push_back(i);
    for (Integer r = 0; r < t->RowCount(); ++r)
      for (Integer c = 0; c < t->ColCount(); ++c)
        if (TRVTableCellData* cell = t->GetCells(r, c)) {
          TCustomRVData* d = cell->GetRVData();
          for (Integer k = 0, index = 0; k < d->ItemCount(); ++k)
            if (dynamic_cast<TRVTableItemInfo*>(d->GetItem(k))) nested.push_back({i, r, c, index++});
        }
  }
  if (tables.empty()) return {};
  if (!nested.empty() && C.Chance(35)) {
    const TNested n = nested[size_t(C.Pick(Integer(nested.size())))];
    auto* outer = static_cast<TRVTableItemInfo*>(C.Item(n.ItemNo));
    TReachedTable reached = OpenNested({outer, n.Row, n.Col, n.Index}, 1);
    if (reached.Table) {
      C.Note("in the table of cell " + std::to_string(n.Row) + "," + std::to_string(n.Col) + " of table " +
             std::to_string(n.ItemNo) + ", item " + std::to_string(reached.Editor->EditData()->GetItemNo(reached.Table)));
      return reached;
    }
  }
  // Now and then a table deeper down, through a chain of two or three cell editors.
  if (SideChance(C, 3, 40)) {
    std::vector<std::vector<TNestedPlace>> paths;
    std::function<void(std::vector<TNestedPlace>)> walk = [&](std::vector<TNestedPlace> Path) {
      if (Path.size() >= 2) paths.push_back(Path);
      if (int(Path.size()) >= kDeepestTable) return;
      if (TRVTableItemInfo* t = TableAt(Path.back()))
        for (const TNestedPlace& p : TablesInCellsOf(*t)) {
          std::vector<TNestedPlace> longer = Path;
          longer.push_back(p);
          walk(longer);
        }
    };
    for (const TNestedPlace& p : TablesInCells(C.Data)) walk({p});
    // Two deep or three, as often where both are there; then one way there of those.
    const size_t length = 2 + SideDraw(C, 5) % 2;
    if (std::any_of(paths.begin(), paths.end(), [&](const auto& p) { return p.size() == length; }))
      std::erase_if(paths, [&](const auto& p) { return p.size() != length; });
    if (!paths.empty()) {
      const std::vector<TNestedPlace> path = paths[SideDraw(C, 4) % paths.size()];
      TReachedTable reached;
      for (const TNestedPlace& p : path) {
        reached = OpenNested(p, reached.Depth + 1);
        if (!reached.Table) break;
        C.Note("in the table of cell " + std::to_string(p.Row) + "," + std::to_string(p.Col) + ", " +
               std::to_string(reached.Depth) + " deep");
      }
      if (reached.Table) return reached;
    }
  }
  const Integer i = tables[size_t(C.Pick(Integer(tables.size())))];
  C.Note("table " + std::to_string(i));
  return {static_cast<TRVTableItemInfo*>(C.Item(i)), root, nullptr};
}

// A rectangle of T: top row, left column and the spans.
struct TCellRect {
  Integer Top, Left, Rows, Cols;
};
TCellRect RandomRect(TEditContext& C, TRVTableItemInfo& T) {
  TCellRect r;
  r.Top = C.Pick(T.RowCount());
  r.Left = C.Pick(T.ColCount());
  r.Rows = 1 + C.Pick(T.RowCount() - r.Top);
  r.Cols = 1 + C.Pick(T.ColCount() - r.Left);
  return r;
}
void SelectRect(TRVTableItemInfo& T, const TCellRect& R) { T.Select(R.Top, R.Left, R.Rows - 1, R.Cols - 1); }
std::string RectText(const TCellRect& R) {
  return std::to_string(R.Top) + "," + std::to_string(R.Left) + " " + std::to_string(R.Rows) + "x" +
         std::to_string(R.Cols);
}

// A command on a reached table: Prepare selects what it works on and answers the command (none
// when the table offers no place for it), which then runs in the item-modify bracket of the
// table's editor.
using TTableCommand = std::function<void(TRVTableItemInfo&)>;
using TPrepareCommand = std::function<TTableCommand(TEditContext&, TRVTableItemInfo&, std::string& Kind)>;

// Tables are kept small: commands that add rows or columns leave those of this many alone.
constexpr Integer kCommandTableLimit = 8;

// The command just made through a chain of cell editors is undone, then redone, each asked of an
// editor of the chain drawn at random (the root, one between or the one that holds the table), as
// an application's Undo and Redo ask the editor they hold, with the chain left open: each must
// give back the document before (after) the command, laid out as a fresh load lays it out. What
// they did is counted by the level they were asked of.
void ReplayThroughTheChain(TEditContext& C, TCustomVazeVedaEdit& Root, const TReachedTable& Reached,
                           const std::string& BytesBefore) {
  const std::string bytesAfter = FreshLoadSavedBytes(Root);
  if (bytesAfter == BytesBefore) return;
  std::vector<TCustomVazeVedaEdit*> chain;
  for (TCustomVazeVedaEdit* e = &Root; e; e = e->InplaceEditEditor()) {
    chain.push_back(e);
    if (e == Reached.Editor) break;
  }
  if (chain.back() != Reached.Editor) throw Exception(u"the chain of cell editors did not reach the table");
  auto& shapes = PasteShapes();
  unsigned salt = 20;
  for (const bool redo : {false, true}) {
    const size_t level = SideDraw(C, salt++) % chain.size();
    const char* name = redo ? "redo" : "undo";
    TCustomVazeVedaEdit* asked = chain[level];
    C.Note(std::string(name) + " asked of editor " + std::to_string(level));
    if (redo)
      asked->Redo();
    else
      asked->Undo();
    Application()->ProcessMessages();
    if (FreshLoadSavedBytes(Root) != (redo ? bytesAfter : BytesBefore))
      throw Exception(UTF8ToUnicode(std::string(name) + " asked of editor " + std::to_string(level) +
                                    " of the chain did not give back the document"));
    if (std::string f = FreshLoadFault(Root); !f.empty())
      throw Exception(UTF8ToUnicode(std::string(name) + " asked of editor " + std::to_string(level) + ": " + f));
    ++shapes[std::string("table commands undone or redone through the chain, asked of ") +
             (level == 0 ? "the root" : level + 1 == chain.size() ? "the editor of the table" : "an editor between")];
  }
}

bool RunTableCommand(TEditContext& C, const TPrepareCommand& Prepare) {
  const TReachedTable reached = ReachTable(C);
  if (!reached.Table) return false;
  TRVTableItemInfo& table = *reached.Table;
  std::string kind;
  const TTableCommand command = Prepare(C, table, kind);
  if (!command) return false;
  const std::string gridBefore = GridShape(table);
  const std::vector<TNumberedItem> before = NumberedItems(C.Data);
  std::set<TCustomRVItemInfo*> inTable = NumbersInTable(table);
  TRVEditRVData& data = *reached.Editor->EditData();
  auto* root = dynamic_cast<TCustomVazeVedaEdit*>(C.Data.GetEditorControl());
  const std::string bytesBefore = FreshLoadSavedBytes(*root);
  const Integer itemNo = data.GetItemNo(&table);
  Integer modify = 0;
  reached.Editor->BeginItemModify(itemNo, modify);
  command(table);
  reached.Editor->EndItemModify(itemNo, modify);
  // The change told, as the table's own commands tell it: a cell editor's table lays out anew.
  reached.Editor->Change();
  if (std::string f = ListsFault(C.Data); !f.empty()) throw Exception(UTF8ToUnicode("after the command: " + f));
  C.CheckPartialLayout();
  auto& shapes = PasteShapes();
  const bool undoable = C.Data.UndoList->Limit() != 0;
  if (reached.Outer && undoable) ReplayThroughTheChain(C, *root, reached, bytesBefore);
  // The cell editors' steps become the root's, as when the root opens its next one.
  if (reached.Outer) C.Data.FinalizeUndoGroup();

  // What the command did: the grid it changed, the notes and markers it moved (the order of those
  // it kept), and those outside the table that took other numbers (those after it).
  if (GridShape(table) == gridBefore) {
    ++shapes[kind + " that changed no grid"];
    return true;
  }
  ++shapes[kind];
  if (reached.Outer) ++shapes["table commands in a table in a cell"];
  if (reached.Depth > 1) ++shapes["table commands " + std::to_string(reached.Depth) + " cell editors deep"];
  if (!undoable) ++shapes["table commands in an editor without undo"];
  const std::vector<TNumberedItem> after = NumberedItems(C.Data);
  for (TCustomRVItemInfo* item : NumbersInTable(table)) inTable.insert(item);
  std::vector<TCustomRVItemInfo*> keptBefore, keptAfter;
  bool renumberedPast = false, widthPast = false;
  for (const TNumberedItem& a : after) {
    const auto b = std::find_if(before.begin(), before.end(), [&](const TNumberedItem& x) { return x.Item == a.Item; });
    if (b == before.end()) continue;
    keptAfter.push_back(a.Item);
    if (!inTable.count(a.Item) && b->Counter != a.Counter) {
      renumberedPast = true;
      widthPast = widthPast || std::to_string(b->Counter).size() != std::to_string(a.Counter).size();
    }
  }
  for (const TNumberedItem& b : before)
    if (std::find(keptAfter.begin(), keptAfter.end(), b.Item) != keptAfter.end()) keptBefore.push_back(b.Item);
  const bool merge = kind.rfind("merges", 0) == 0;
  if (keptBefore != keptAfter) ++shapes[(merge ? "merges" : kind) + " that moved notes or markers"];
  if (renumberedPast) ++shapes["table commands that renumbered notes or markers after the table"];
  if (widthPast) ++shapes["table commands that renumbered notes or markers after the table to another width"];
  return true;
}

// ---- the commands

TTableCommand PrepareMerge(TEditContext& C, TRVTableItemInfo& T, std::string& Kind) {
  const Integer shape = C.Pick(3);
  static const char* names[] = {"merges of blocks", "merges in a row", "merges in a column"};
  Kind = names[shape];
  const bool allowRC = C.Chance(70);
  for (int tries = 0; tries < 12; ++tries) {
    TCellRect r = RandomRect(C, T);
    if (shape == 1) r.Rows = 1;
    if (shape == 2) r.Cols = 1;
    if (r.Rows * r.Cols < 2 || !T.Rows()->CanMergeCells(r.Top, r.Left, r.Cols, r.Rows, allowRC)) continue;
    C.Note(std::string(Kind) + " " + RectText(r) + (allowRC ? ", rows and columns may go" : ""));
    // Mostly on the selection; else on the rectangle while a cell editor is open in it.
    if (C.Chance(75)) {
      SelectRect(T, r);
      return [allowRC](TRVTableItemInfo& t) { t.MergeSelectedCells(allowRC); };
    }
    Integer mr = 0, mc = 0;
    T.Rows()->GetMainCell(r.Top + C.Pick(r.Rows), r.Left + C.Pick(r.Cols), mr, mc);
    T.EditCell(mr, mc);
    C.Note("edited cell " + std::to_string(mr) + "," + std::to_string(mc));
    return [r, allowRC](TRVTableItemInfo& t) { t.MergeCells(r.Top, r.Left, r.Cols, r.Rows, allowRC); };
  }
  return {};
}

TTableCommand PrepareUnmerge(TEditContext& C, TRVTableItemInfo& T, std::string& Kind) {
  Kind = "unmerges";
  std::vector<TCellRect> merged;
  for (Integer r = 0; r < T.RowCount(); ++r)
    for (Integer c = 0; c < T.ColCount(); ++c)
      if (TRVTableCellData* cell = T.GetCells(r, c); cell && (cell->RowSpan() > 1 || cell->ColSpan() > 1))
        merged.push_back({r, c, cell->RowSpan(), cell->ColSpan()});
  if (merged.empty()) return {};
  const TCellRect r = merged[size_t(C.Pick(Integer(merged.size())))];
  // Rows, columns or both, of those the cell spans.
  const Integer how = r.Rows > 1 && r.Cols > 1 ? C.Pick(3) : r.Rows > 1 ? 2 : 1;
  const bool rows = how != 1, cols = how != 2;
  C.Note("unmerge " + RectText(r) + (rows ? " rows" : "") + (cols ? " columns" : ""));
  if (C.Chance(70)) {
    SelectRect(T, r);
    return [rows, cols](TRVTableItemInfo& t) { t.UnmergeSelectedCells(rows, cols); };
  }
  return [r, rows, cols](TRVTableItemInfo& t) { t.UnmergeCells(r.Top, r.Left, r.Cols, r.Rows, rows, cols); };
}

TTableCommand PrepareSplit(TEditContext& C, TRVTableItemInfo& T, std::string& Kind) {
  const bool intoRows = C.Chance(50);
  Kind = intoRows ? "splits into rows" : "splits into columns";
  if ((intoRows ? T.RowCount() : T.ColCount()) >= kCommandTableLimit) return {};
  TCellRect r = RandomRect(C, T);
  if (C.Chance(60)) r.Rows = r.Cols = 1;
  const Integer parts = 2 + C.Pick(2);
  C.Note(Kind + " " + RectText(r) + ", " + std::to_string(parts) + " parts");
  SelectRect(T, r);
  return [intoRows, parts](TRVTableItemInfo& t) {
    if (intoRows)
      t.SplitSelectedCellsHorizontally(parts);
    else
      t.SplitSelectedCellsVertically(parts);
  };
}

TTableCommand PrepareInsert(TEditContext& C, TRVTableItemInfo& T, std::string& Kind) {
  const bool rows = C.Chance(50);
  Kind = rows ? "rows inserted" : "columns inserted";
  const Integer lines = rows ? T.RowCount() : T.ColCount();
  if (lines >= kCommandTableLimit) return {};
  const Integer count = 1 + C.Pick(2);
  if (C.Chance(50)) {
    // Around the selection, as copies of its first or last row or column.
    const TCellRect r = RandomRect(C, T);
    const bool before = C.Chance(50);
    C.Note(Kind + (before ? " before " : " after ") + RectText(r) + ", " + std::to_string(count));
    SelectRect(T, r);
    return [rows, before, count](TRVTableItemInfo& t) {
      if (rows && before)
        t.InsertRowsAbove(count);
      else if (rows)
        t.InsertRowsBelow(count);
      else if (before)
        t.InsertColsLeft(count);
      else
        t.InsertColsRight(count);
    };
  }
  // At a place of its own, as copies of a row or column that holds notes or markers where one does.
  std::vector<Integer> holding;
  for (Integer k = 0; k < lines; ++k)
    if (rows ? RowHoldsNumbers(T, k) : ColHoldsNumbers(T, k)) holding.push_back(k);
  const Integer copy =
      !holding.empty() && C.Chance(80) ? holding[size_t(C.Pick(Integer(holding.size())))] : C.Pick(lines + 1) - 1;
  const Integer index = C.Pick(lines + 1);
  const bool select = C.Chance(50);
  C.Note(Kind + " at " + std::to_string(index) + ", " + std::to_string(count) + " copying " + std::to_string(copy));
  return [rows, index, count, copy, select](TRVTableItemInfo& t) {
    if (rows)
      t.InsertRows(index, count, copy, select);
    else
      t.InsertCols(index, count, copy, select);
  };
}

TTableCommand PrepareDelete(TEditContext& C, TRVTableItemInfo& T, std::string& Kind) {
  const bool rows = C.Chance(50);
  Kind = rows ? "rows deleted" : "columns deleted";
  const Integer lines = rows ? T.RowCount() : T.ColCount();
  // A command that would take every row or column is the table's deletion, not one of these.
  if (lines < 2) return {};
  for (int tries = 0; tries < 8; ++tries) {
    const TCellRect r = RandomRect(C, T);
    SelectRect(T, r);
    Integer top, left, cols, rowSpan;
    if (!T.GetNormalizedSelectionBounds(true, top, left, cols, rowSpan)) continue;
    const Integer from = rows ? top : left, count = rows ? rowSpan : cols;
    if (count >= lines) continue;
    C.Note(Kind + " " + std::to_string(from) + ", " + std::to_string(count));
    if (C.Chance(60))
      return [rows](TRVTableItemInfo& t) {
        if (rows)
          t.DeleteSelectedRows();
        else
          t.DeleteSelectedCols();
      };
    T.Deselect();
    const bool decrease = C.Chance(50), editAfter = C.Chance(50);
    return [rows, from, count, decrease, editAfter](TRVTableItemInfo& t) {
      if (rows)
        t.DeleteRows(from, count, decrease, editAfter);
      else
        t.DeleteCols(from, count, decrease, editAfter);
    };
  }
  return {};
}

class EditPropertyTableCommandsTest : public EditPropertyRunner {
 protected:
  EditPropertyTableCommandsTest() {
    // About half the steps are table commands.
    const Integer w = TotalWeight / 10;
    auto add = [&](const char* Name, Integer Weight, TPrepareCommand Prepare) {
      Ops.push_back({Name, Weight, [Prepare](TEditContext& c) { return RunTableCommand(c, Prepare); }});
      TotalWeight += Weight;
    };
    add("merge cells", 3 * w, PrepareMerge);
    add("unmerge cells", 2 * w, PrepareUnmerge);
    add("split cells", w, PrepareSplit);
    add("insert rows or columns", w, PrepareInsert);
    add("delete rows or columns", 2 * w, PrepareDelete);
    // A document that holds no table gets one now and then: one of the random tables, put in at
    // the start of a paragraph as the editor inserts an item.
    Ops.push_back({"insert a table", w, [this](TEditContext& c) {
                     auto* editor = dynamic_cast<TCustomVazeVedaEdit*>(c.Data.GetEditorControl());
                     const Integer p = c.PickItem([&](Integer k) { return c.StartsPara(k) && !c.IsMarker(k); });
                     if (!editor || p < 0) return false;
                     c.Data.Deselect(nullptr, false);
                     c.Data.DestroyResizer();
                     c.PlaceCaret(p, c.Data.GetOffsBeforeItem(p));
                     c.Note("table inserted at " + std::to_string(p));
                     editor->InsertItem(u"", NewCommandTable(c, c.Data, LevelsListNo, 0).release());
                     c.CheckPartialLayout();
                     return true;
                   }});
    TotalWeight += w;
  }
  void PrepareWorld(TEditWorld& World, TEditContext& Context) override {
    Context.NumberedListNo = AddWideningNumberedList(World.Style);
    // Two levels ("1." and "1.1.") with no indent: a marker of either is as wide as its number.
    LevelsListNo = AddNumberedList(World.Style, 0);
    const Integer levels = LevelsListNo;
    Context.NewTable = [levels](TEditContext& C, TCustomRVData& Owner) { return NewCommandTable(C, Owner, levels, 0); };
    // A cell editor is a window of its own: the undo and redo of its steps are posted to it.
    World.Control.HandleNeeded();
  }
  std::string ReplayFault(TEditWorld& World) override { return ListsFault(*World.Control.EditData()); }
  // Each undo runs on the layout the command left, each redo on the one the undo left.
  bool KeepsLayout() const override { return true; }
  // One seed in five runs in an editor without undo (and so do its cell editors).
  bool WithoutUndo(uint32_t Seed) const override { return Seed % 5 == 0; }
  void Settle(TEditWorld& World) override {
    Application()->ProcessMessages();
    // A cell editor's replayed step goes back to the outer editor, as when that one opens its next.
    World.Control.EditData()->FinalizeUndoGroup();
  }

  Integer LevelsListNo = -1;
};
class EditPropertyTableCommands : public EditPropertyTableCommandsTest,
                                  public ::testing::WithParamInterface<Integer> {};

TEST_P(EditPropertyTableCommands, TableCommandsAreUndoneAndRedoneExactly) {
  const Integer from = 41 + GetParam() * 10;
  PasteShapes().clear();
#ifdef RV_SANITIZED_TESTS
  RunSeeds(GetParam(), from, from, EditPropertyEnvNumber("EDIT_PROPERTY_STEPS", 30));
#else
  // Each shape the commands are there for happened, as what the step changed shows.
  if (RunSeeds(GetParam(), from, from + 9, EditPropertyEnvNumber("EDIT_PROPERTY_STEPS", 30)) >= 10 && !HasFailure()) {
    for (const char* shape :
         {"merges of blocks", "merges in a row", "merges in a column", "unmerges", "splits into rows",
          "splits into columns", "rows inserted", "columns inserted", "rows deleted", "columns deleted",
          "merges that moved notes or markers", "table commands in a table in a cell",
          "table commands that renumbered notes or markers after the table", "table commands 2 cell editors deep",
          "table commands 3 cell editors deep", "table commands undone or redone through the chain, asked of the root",
          "table commands undone or redone through the chain, asked of an editor between",
          "table commands undone or redone through the chain, asked of the editor of the table",
          "table commands in an editor without undo"})
      EXPECT_GE(PasteShapes()[shape], 1) << shape;
  }
#endif
}

INSTANTIATE_TEST_SUITE_P(Seeds, EditPropertyTableCommands, ::testing::Range<Integer>(0, 4));

// Shrunk failures that these runs once found (see TShrunkCase).
TEST_F(EditPropertyTableCommandsTest, ShrunkCasesHold) {
  CheckShrunkCases({
      // A table in a cell split through the cell editor, undone and redone from the outer editor:
      // the record that hands the step back to the cell editor laid out the whole document first.
      {61, {0}, "split cells", "in the table of cell", "table commands in a table in a cell"},
      // A column with notes deleted in a table in a cell, undone and redone: the root laid out
      // again for the numbers past the table, which the records ask for, was not counted as
      // asked for.
      {116, {1}, "delete rows or columns", "in the table of cell", "table commands in a table in a cell"},
      // A column deleted in a table in a cell, through the cell editor: the notes after it in the
      // same cell took one digit less and kept the width of two (the numbers reached past the
      // table, and the root was laid out again, but not the cell editor's own document).
      {2717, {1, 11}, "delete rows or columns", "in the table of cell", "table commands in a table in a cell"},
      // List markers removed from paragraphs before a table among the selected ones, undone and
      // redone: the markers in the table's cells took other numbers and kept the widths of the
      // old ones (the numbers were renewed only past the selection).
      {8736, {0, 3, 8}, "apply list style", "list operation 1"},
      // A merge that put a lower right cell's markers ahead of the lower left cell's, with a
      // restart among them, in the table and in a table in a cell through its editor: the lines
      // after the table took other numbers and kept the widths of the old ones, after the merge,
      // its undo and its redo (only row and column deletions laid out what they renumbered).
      {1202, {23}, "merge cells", "merges of blocks", "table commands that renumbered notes or markers after the table"},
      {1801, {13, 28}, "merge cells", "in the table of cell", "table commands in a table in a cell"},
      // Columns deleted with a cell editor opened after them, undone on the layout the command
      // left: the editor, closing with nothing to hand over, dropped the redo step the undo was
      // filling, and the undo's next record found none.
      {61, {9}, "delete rows or columns", "columns deleted", "columns deleted"},
      // A paste in the root while cell editors two deep were open: the editors, closing with
      // nothing to hand over, dropped the step the paste had opened, and its records joined the
      // step before.
      {51, {10, 12, 26}, "paste a list fragment", "pasted at", "pastes"},
      // Columns with notes deleted in a table two cell editors deep, and the step undone from a
      // cell editor of the chain: the notes of the middle editor's document took one digit less
      // and kept the width of two (the root's layout does not reach the documents of the cell
      // editors between it and the edited table).
      {20437536, {5, 9, 11}, "delete rows or columns", "2 deep", "table commands 2 cell editors deep"},
      {20437074, {1, 12, 19}, "delete rows or columns", "2 deep", "table commands 2 cell editors deep"},
      // A cell editor opened in a table before one whose cell editors (a chain of two, or one)
      // were left open by the step before: the notes and markers of the closing editors were put
      // back by a walk that passed over the cell just opened, so they were listed ahead of its
      // items, and the command that followed found the lists out of order.
      {20438369, {1, 13, 18, 20, 21}, "delete rows or columns", "in the table of cell 2,0 of table 3",
       "table commands in a table in a cell"},
      {20438893, {3, 16, 17, 18, 19, 22, 23, 26, 27}, "delete rows or columns", "in the table of cell 0,0 of table 6",
       "table commands in a table in a cell"},
  });
}

}  // namespace
