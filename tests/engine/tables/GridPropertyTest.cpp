// Random grids with merged cells: every structure primitive keeps the grid sound; in an editor
// with undo on, each record holds exactly the cells and rows the primitive removed, and replaying
// the records' inverse primitives backwards gives back the same cell and row objects in the same
// slots, with the same spans, best sizes and items. The seed is fixed (TABLE_PROPERTY_SEED and
// TABLE_PROPERTY_CASES change it and the number of cases of a seed; TABLE_PROPERTY_SEEDS=a-b runs
// seeds a to b).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <sstream>

#include "RVTablePropsUndo.h"
#include "RVUndoProps.h"
#include "RandomSeeds.h"
#include "TableTestDocs.h"

namespace {

// One slot of the grid as it stood at one moment; a slot without a cell keeps the defaults. The
// defaulted comparison takes cells and items by address, so an equal-looking replacement object
// still counts as a difference. The pointers are borrowed, and comparing two shots never
// dereferences them.
struct TSlotShot {
  TRVTableCellData* Cell = nullptr;
  Integer RowSpan = 0, ColSpan = 0;
  TRVHTMLLength BestWidth = 0;
  TRVStyleLength BestHeight = 0;
  // Items, Texts, Styles and Paras run in parallel, one entry per item of the cell. The addresses
  // alone would miss an item that stayed in place but had its text or style changed.
  std::vector<TCustomRVItemInfo*> Items;
  std::vector<std::u16string> Texts;
  std::vector<Integer> Styles, Paras;
  bool operator==(const TSlotShot&) const = default;
};

// Slots[r] belongs to Rows[r] and has an entry for each of its slots, empty ones included. Rows
// are kept by address, so a restored row must be the same object.
struct TGridShot {
  std::vector<TRVTableRow*> Rows;
  std::vector<std::vector<TSlotShot>> Slots;
  bool operator==(const TGridShot&) const = default;
};

// Takes each row's length from the row itself and not from ColCount, so a row with too many or too
// few slots shows up in the shot instead of being hidden.
TGridShot ShootGrid(TRVTableItemInfo* Table) {
  TGridShot shot;
  for (Integer r = 0; r < Table->RowCount(); ++r) {
    TRVTableRow* row = Table->Rows()->Get(r);
    shot.Rows.push_back(row);
    shot.Slots.emplace_back();
    for (Integer c = 0; c < row->Count(); ++c) {
      TSlotShot s;
      s.Cell = row->Get(c);
      if (s.Cell) {
        s.RowSpan = s.Cell->RowSpan();
        s.ColSpan = s.Cell->ColSpan();
        s.BestWidth = s.Cell->BestWidth();
        s.BestHeight = s.Cell->BestHeight();
        for (Integer i = 0; i < s.Cell->ItemCount(); ++i) {
          TCustomRVItemInfo* item = s.Cell->GetItem(i);
          s.Items.push_back(item);
          s.Texts.push_back(item->ItemText);
          s.Styles.push_back(item->StyleNo);
          s.Paras.push_back(item->ParaNo);
        }
      }
      shot.Slots.back().push_back(s);
    }
  }
  return shot;
}

// The first difference of two shots, for the failure message.
testing::AssertionResult SameGrid(const TGridShot& A, const TGridShot& B) {
  // Equal row lists have equal lengths, so from here on a row index of A is also an index of B.
  if (A.Rows != B.Rows) return testing::AssertionFailure() << "other row objects";
  for (size_t r = 0; r < A.Slots.size(); ++r)
    for (size_t c = 0; c < A.Slots[r].size() || c < B.Slots[r].size(); ++c) {
      // The column loop runs to the longer of the two rows: with 3 slots against 2 it reaches c =
      // 2 and reports the count here, before either row is indexed past its end.
      if (c >= A.Slots[r].size() || c >= B.Slots[r].size())
        return testing::AssertionFailure() << "row " << r << " has another slot count";
      const TSlotShot &a = A.Slots[r][c], &b = B.Slots[r][c];
      // Only the first differing slot is described, but with everything that differs in it. Values
      // print as A / B, and spans as rows x columns.
      if (a == b) continue;
      testing::AssertionResult f = testing::AssertionFailure();
      f << "slot (" << r << "," << c << "):";
      if (a.Cell != b.Cell) f << " another cell";
      if (a.RowSpan != b.RowSpan || a.ColSpan != b.ColSpan)
        f << " spans " << a.RowSpan << "x" << a.ColSpan << " / " << b.RowSpan << "x" << b.ColSpan;
      if (a.BestWidth != b.BestWidth || a.BestHeight != b.BestHeight)
        f << " sizes " << a.BestWidth << "," << a.BestHeight << " / " << b.BestWidth << "," << b.BestHeight;
      if (a.Items != b.Items) f << " items " << a.Items.size() << " / " << b.Items.size();
      if (a.Texts != b.Texts || a.Styles != b.Styles || a.Paras != b.Paras) f << " item properties";
      return f;
    }
  return testing::AssertionSuccess();
}

std::set<TRVTableCellData*> CellsOf(const TGridShot& Shot) {
  std::set<TRVTableCellData*> cells;
  for (const auto& row : Shot.Slots)
    for (const TSlotShot& s : row)
      if (s.Cell) cells.insert(s.Cell);
  return cells;
}

// The cells that the records of a step hold, each checked to name its record as its container.
testing::AssertionResult CellsHeldBy(TRVUndoInfos* Step, std::set<TRVTableCellData*>& Held) {
  // Fails for a cell that names another container, for one whose FList is still set, and for one
  // already in Held, which catches a cell held by two records or twice by one. A null entry, as in
  // an empty slot of a deleted row, passes.
  auto hold = [&](TObject* obj, TRVUndoInfo* record) -> bool {
    auto* cell = static_cast<TRVTableCellData*>(obj);
    if (!cell) return true;
    if (cell->ContainerUndoItem() != record || cell->FList) return false;
    return Held.insert(cell).second;
  };
  // A null Step runs no iteration and succeeds with Held unchanged. Record kinds other than the
  // three tested below pass without adding any cell.
  for (Integer i = 0; Step && i < Step->Count(); ++i) {
    TRVUndoInfo* info = Step->Get(i);
    bool ok = true;
    if (auto* rows = dynamic_cast<TRVUndoDeleteRows*>(info)) {
      for (Integer k = 0; k < rows->Rows.Count(); ++k) {
        auto* row = static_cast<TRVTableRow*>(static_cast<TObject*>(rows->Rows.Get(k)));
        for (Integer c = 0; c < row->Count(); ++c) ok = ok && hold(row->Get(c), info);
      }
    } else if (auto* cells = dynamic_cast<TCustomRVUndoWithCells*>(info)) {
      for (Integer k = 0; k < cells->CellsList.Count(); ++k) ok = ok && hold(static_cast<TObject*>(cells->CellsList.Get(k)), info);
    } else if (auto* merge = dynamic_cast<TRVUndoMerge*>(info)) {
      for (Integer k = 0; k < merge->MergedItemsList.Count(); ++k) ok = ok && hold(merge->Item(k)->Cell, info);
    }
    if (!ok) return testing::AssertionFailure() << "record " << i << " holds a cell it does not contain";
  }
  return testing::AssertionSuccess();
}

// What replaying a record with Flag false does to the grid: the inverse of the change it records.
void ReplayInverse(TRVTableItemInfo* Table, TRVUndoInfo* Info) {
  TRVTableRows* rows = Table->Rows();
  if (auto* r = dynamic_cast<TRVUndoInsertTableRows*>(Info)) {
    rows->DeleteRowsAt(r->Row, r->Count);
  } else if (auto* r = dynamic_cast<TRVUndoInsertTableCell*>(Info)) {
    rows->Get(r->Row)->Delete(r->Col);
  } else if (auto* r = dynamic_cast<TRVUndoSpreadOverEmptyCells*>(Info)) {
    rows->UnspreadOverEmptyCells(r->Row, r->Col, r->ColSpan);
  } else if (auto* r = dynamic_cast<TRVUndoSpan*>(Info)) {
    // One record carries one direction: IsColSpan picks the span that gets OldSpan back, and the
    // other is left alone.
    TRVTableCellData* cell = rows->Get(r->Row)->Get(r->Col);
    (r->IsColSpan ? cell->FColSpan : cell->FRowSpan) = r->OldSpan;
  } else if (auto* r = dynamic_cast<TRVUndoFreeEmptyCell*>(Info)) {
    rows->CreateCellsInRect(r->Row, r->Col, r->RowSpan, r->ColSpan);
  } else if (auto* r = dynamic_cast<TRVUndoChangeEmptyCellStyles*>(Info)) {
    TRVTableCellData* cell = rows->Get(r->Row)->Get(r->Col);
    // Without clearing first, the empty item would be added after the present ones; the cell must
    // end with this single item in the recorded text and paragraph styles.
    cell->Clear();
    cell->AddNL(u"", r->StyleNo, r->ParaNo);
  } else if (auto* r = dynamic_cast<TRVUndoInsertEmptyCell*>(Info)) {
    rows->DeleteSlots(r->Row, r->Col, r->RowCount, r->ColCount);
  } else if (auto* r = dynamic_cast<TRVUndoCellSpitHorz*>(Info)) {
    rows->JoinCellAtRow(r->Row, r->Col, r->Row2, r->OldBestHeight);
  } else if (auto* r = dynamic_cast<TRVUndoCellSpitVert*>(Info)) {
    rows->JoinCellAtCol(r->Row, r->Col, r->Col2, r->OldBestWidth);
  } else if (auto* r = dynamic_cast<TRVUndoDeleteRows*>(Info)) {
    // The Restore calls that take a list get the record's own one and must empty it as the cells
    // go back: after the replay the test expects CellsHeldBy to find nothing.
    rows->RestoreRows(r->Row, r->Rows);
  } else if (auto* r = dynamic_cast<TRVUndoDeleteCols*>(Info)) {
    rows->RestoreCols(r->Col, r->Count, r->CellsList);
  } else if (auto* r = dynamic_cast<TRVUndoCellsClear*>(Info)) {
    rows->RestoreCells(r->CellsList, r->RowList, r->ColList);
  } else if (auto* r = dynamic_cast<TRVUndoMerge*>(Info)) {
    rows->RestoreMergedCells(r->Row, r->Col, r->OldColSpan, r->OldRowSpan, r->MergedItemsList, r->OldBestWidth);
  } else if (auto* r = dynamic_cast<TRVUndoUnmerge*>(Info)) {
    rows->RestoreUnmergedCell(r->Row, r->Col, r->OldColSpan, r->OldRowSpan, r->OldBestWidth, r->OldBestHeight);
  } else if (dynamic_cast<TRVUndoModifyCellIntProperty*>(Info) || dynamic_cast<TRVUndoModifyCellStrProperty*>(Info) ||
             dynamic_cast<TRVUndoModifyCellIntProperties*>(Info) || dynamic_cast<TRVUndoModifyVisibleBorders*>(Info) ||
             dynamic_cast<TRVUndoModifyBackgroundImage*>(Info) || dynamic_cast<TRVUndoRowProperty*>(Info)) {
    // Properties the operation gave its new cells and rows: restored through the record itself
    // (the document records no opposite while it takes no records).
    Info->Undo(Table->Rows()->MainRVData());
  } else {
    // The terminator changes nothing in the grid. A new kind of record fails here until it gets a
    // branch above; the assertion leaves only this helper, so the caller's loop still goes on to
    // the remaining records.
    ASSERT_NE(dynamic_cast<TRVUndoModifyItemTerminator*>(Info), nullptr) << "an unknown record";
  }
}

// An unset or empty variable gives Default. The number is read as decimal up to the first other
// character, so "12x" gives 12 and text without leading digits gives 0.
unsigned EnvNumber(const char* Name, unsigned Default) {
  const char* v = std::getenv(Name);
  return v && *v ? static_cast<unsigned>(std::strtoul(v, nullptr, 10)) : Default;
}

class GridPropertyTest : public TableFixture {
 protected:
  // All random choices of a seed come from this one generator, so adding, removing or reordering a
  // Rand call changes every later grid of that seed. The distribution is left to the standard
  // library, so a seed may give other cases on another platform.
  std::mt19937 Rng;
  // Set just before each primitive runs. If the primitive throws, RandomPrimitive returns no
  // description, and the test takes the failing call from here.
  std::string LastWhat;
  // Both bounds are included, and Lo must not exceed Hi.
  Integer Rand(Integer Lo, Integer Hi) { return std::uniform_int_distribution<Integer>(Lo, Hi)(Rng); }

  // A random grid of random content, widths and heights, with cells merged at random.
  TRVTableItemInfo* RandomTable(TCustomRVData* Data) {
    TRVTableItemInfo* t = AddTable(Data, Rand(1, 12), Rand(1, 12));
    for (Integer r = 0; r < t->RowCount(); ++r)
      for (Integer c = 0; c < t->ColCount(); ++c) {
        TRVTableCellData* cell = t->GetCells(r, c);
        // About a quarter of the widths are negative, three eighths are 0 and three eighths lie
        // between 10 and 200.
        cell->SetBestWidth(Rand(0, 3) == 0 ? -Rand(5, 50) : Rand(0, 1) * Rand(10, 200));
        cell->SetBestHeight(Rand(0, 1) * Rand(5, 50));
        const Integer n = Rand(0, 3);
        // A quarter of the cells stay as AddTable made them; the others are cleared and get one to
        // three items.
        if (n == 0) continue;
        cell->Clear();
        for (Integer k = 0; k < n; ++k) {
          // One text in five is empty. Otherwise item k = 1 in row 12 would read "tb2": the
          // remainder keeps the row to one digit.
          std::u16string text = Rand(0, 4) == 0 ? u"" : u"t" + std::u16string(1, char16_t(u'a' + k)) +
                                                            std::u16string(1, char16_t(u'0' + r % 10));
          // The first item always gets paragraph style 0 or 1; a later one gets -1 half of the
          // time.
          cell->AddNL(text, Rand(0, 2), k == 0 || Rand(0, 1) ? Rand(0, 1) : -1);
        }
      }
    TTableBeepCounter quiet;
    // Up to six merges, drawn without regard to the grid's edge or to earlier merges: in a grid of
    // 3 columns, column 2 may be asked to span 4.
    for (Integer k = Rand(0, 6); k > 0; --k)
      t->Rows()->MergeCells(Rand(0, t->RowCount() - 1), Rand(0, t->ColCount() - 1), Rand(1, 4), Rand(1, 4), true,
                            true);
    return t;
  }

  // Empty slots have no cell to change and are skipped.
  static void ZeroSizes(TRVTableItemInfo* T) {
    for (Integer r = 0; r < T->RowCount(); ++r)
      for (Integer c = 0; c < T->ColCount(); ++c)
        if (TRVTableCellData* cell = T->GetCells(r, c)) {
          cell->SetBestWidth(0);
          cell->SetBestHeight(0);
        }
  }

  // One random primitive; a description of it for the failure message.
  std::string RandomPrimitive(TRVTableItemInfo* T, bool Undo, Integer Kind) {
    // An empty answer means that nothing was run, because the grid was too small or the drawn slot
    // had no cell; the test then skips its checks for that step.
    TRVTableRows* rows = T->Rows();
    const Integer n = T->RowCount(), m = T->ColCount();
    std::ostringstream what;
    // The test draws Kind from 0 to 9. Two values lead to the splits and two, 8 and 9, to
    // ClearCells, so these come up twice as often as the others.
    switch (Kind) {
      case 0: {
        Integer r = Rand(0, n - 1), c = Rand(0, m - 1), cs = Rand(1, 4), rs = Rand(1, 4);
        bool rc = Rand(0, 1);
        what << "MergeCells(" << r << "," << c << "," << cs << "," << rs << "," << rc << ")";
        LastWhat = what.str();
        TTableBeepCounter quiet;
        rows->MergeCells(r, c, cs, rs, rc, true);
        break;
      }
      case 1: {
        Integer r = Rand(0, n - 1), c = Rand(0, m - 1);
        // Unlike a merge, this rectangle is kept inside the grid: with 5 rows and r = 3, rs is 1
        // or 2.
        Integer rs = Rand(1, n - r), cs = Rand(1, m - c);
        bool ur = Rand(0, 1), uc = Rand(0, 1);
        what << "UnmergeCells(" << r << "," << c << "," << cs << "," << rs << "," << ur << "," << uc << ")";
        LastWhat = what.str();
        rows->UnmergeCells(r, c, cs, rs, ur, uc);
        break;
      }
      case 2: {
        // Position n is allowed and appends after the last row. The copy index refers to the rows
        // before the insertion, and -1 names none of them.
        Integer at = Rand(0, n), count = Rand(1, 3), copy = Rand(-1, n - 1);
        what << "InsertRows(" << at << "," << count << "," << copy << ")";
        LastWhat = what.str();
        rows->InsertRows(at, count, copy, false);
        break;
      }
      case 3: {
        Integer at = Rand(0, m), count = Rand(1, 3), copy = Rand(-1, m - 1);
        what << "InsertCols(" << at << "," << count << "," << copy << ")";
        LastWhat = what.str();
        rows->InsertCols(at, count, copy, false);
        break;
      }
      case 4: {
        if (n < 2) return "";
        // At least one row must remain. From row 0 the count stops at n - 1; from a later row the
        // rows above it survive, so the count may run past the end, as 4 rows from row 3 of 5.
        Integer at = Rand(0, n - 1), count = at == 0 ? Rand(1, n - 1) : Rand(1, 4);
        what << "DeleteRows(" << at << "," << count << ")";
        LastWhat = what.str();
        rows->DeleteRows(at, count, false);
        break;
      }
      case 5: {
        if (m < 2) return "";
        // The same rule for columns: with 3 columns, a deletion from column 0 takes 1 or 2.
        Integer at = Rand(0, m - 1), count = at == 0 ? Rand(1, m - 1) : Rand(1, 4);
        what << "DeleteCols(" << at << "," << count << ")";
        LastWhat = what.str();
        rows->DeleteCols(at, count, false);
        break;
      }
      case 6:
      case 7: {
        Integer r = Rand(0, n - 1), c = Rand(0, m - 1), k = Rand(1, 4);
        // Only a slot that holds a cell can be split.
        if (!rows->Get(r)->Get(c)) return "";
        TTableBeepCounter quiet;
        if (Rand(0, 1)) {
          what << "SplitCellVertically(" << r << "," << c << "," << k << ")";
          LastWhat = what.str();
          rows->SplitCellVertically(r, c, k);
        } else {
          what << "SplitCellHorizontally(" << r << "," << c << "," << k << ")";
          LastWhat = what.str();
          rows->SplitCellHorizontally(r, c, k);
        }
        break;
      }
      default: {
        // Entry i of both lists together names one cell. Each cell is taken with a chance of one
        // in three, so the lists may be empty, and the call is made even then.
        TRVIntegerList rl, cl;
        for (Integer r = 0; r < n; ++r)
          for (Integer c = 0; c < m; ++c)
            if (rows->Get(r)->Get(c) && Rand(0, 2) == 0) {
              rl.Add(r);
              cl.Add(c);
            }
        what << "ClearCells(" << rl.Count() << " cells)";
        LastWhat = what.str();
        // Here the caller makes the undo record and hands its list to ClearCells. The record is
        // looked up only afterwards, as the last one of the newest step, and is passed along
        // because CellsHeldBy expects every held cell to name it. Without undo both stay null.
        TRVList* list = Undo ? rows->AddUndoCellsClear(T->GetUndoItemNo(), rl, cl) : nullptr;
        TRVUndoInfo* record = list ? EditDoc()->UndoList->Newest()->Get(EditDoc()->UndoList->Newest()->Count() - 1)
                                   : nullptr;
        rows->ClearCells(list, rl, cl, record);
        break;
      }
    }
    return what.str();
  }
};

TEST_F(GridPropertyTest, PrimitivesAndTheirInversesKeepTheGrid) {
  const unsigned cases = EnvNumber("TABLE_PROPERTY_CASES", 300);
  for (const unsigned seed : RandomRunSeeds("TABLE_PROPERTY_SEED", 75)) {
    Rng.seed(seed);
    for (unsigned k = 0; k < cases; ++k) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", case " << k);
      // Even cases run in the editor's document and are replayed backwards; odd cases run in a
      // plain document and check only that the grid stays sound.
      const bool undo = k % 2 == 0;
      TCustomRVData* data = undo ? static_cast<TCustomRVData*>(EditDoc()) : Doc();
      data->Clear();
      EditDoc()->UndoList->Clear();
      // Nothing is recorded while the random grid is built, so the step opened later holds only
      // the primitive's changes.
      EditDoc()->UndoDest = udNone;
      TRVTableItemInfo* t = RandomTable(data);
      ASSERT_TRUE(TableGridIsSound(t));
      // With undo, each replay brings the grid back, so the three steps start from the same grid
      // apart from zeroed sizes. Without undo the changes pile up.
      for (Integer step = 0; step < 3; ++step) {
        const Integer kind = Rand(0, 9);
        // Splitting shrinks the copied cells' best sizes with plain stores, which record nothing
        // yet: the sizes are left at 0 there.
        if (kind == 6 || kind == 7) ZeroSizes(t);
        // Taken after the sizes are zeroed, so that the zeros belong to the state the replay must
        // reach.
        TGridShot before = ShootGrid(t);
        // One step for the whole operation: the property changes it makes join it.
        if (undo) t->BeginUndoGroup(rvutTable);
        // Read after BeginUndoGroup, which must have opened a step for the records to go into.
        TRVUndoInfos* records = undo ? EditDoc()->UndoList->Newest() : nullptr;
        ASSERT_EQ(records != nullptr, undo);
        std::string what;
        try {
          what = RandomPrimitive(t, undo, kind);
        } catch (const Exception& e) {
          FAIL() << LastWhat << " raised " << e.what();
        }
        // Closed before the check for an empty description, so that a primitive that did not run
        // leaves no group open.
        if (undo) t->EndUndoGroup();
        if (what.empty()) continue;
        SCOPED_TRACE(what);
        ASSERT_TRUE(TableGridIsSound(t));
        // Recording is off before the replay; otherwise the inverse primitives could add records
        // to the step being walked.
        EditDoc()->UndoDest = udNone;
        if (!undo) continue;
        // Every cell that left the grid is held by a record, and no record holds a cell of the grid
        // (records may also hold cells that the operation made and merged away again).
        std::set<TRVTableCellData*> gone = CellsOf(before), held, now = CellsOf(ShootGrid(t));
        // With cells A, B and C before and A and D now, B and C remain in gone, and both must be
        // found in held.
        for (TRVTableCellData* cell : now) gone.erase(cell);
        ASSERT_TRUE(CellsHeldBy(records, held));
        for (TRVTableCellData* cell : gone) ASSERT_TRUE(held.count(cell)) << "a removed cell is in no record";
        for (TRVTableCellData* cell : held) ASSERT_FALSE(now.count(cell)) << "a record holds a cell of the grid";
        // (Between two records the grid need not be sound: a restored row waits for its spans.)
        for (Integer i = records->Count() - 1; i >= 0; --i) ReplayInverse(t, records->Get(i));
        ASSERT_TRUE(TableGridIsSound(t));
        ASSERT_TRUE(SameGrid(ShootGrid(t), before));
        // The set must be emptied first, since the cells found before the replay would both fail
        // as duplicates and spoil the check for emptiness.
        held.clear();
        ASSERT_TRUE(CellsHeldBy(records, held));
        // A cell still held now would be in the grid and in a record at once, or would not have
        // been given back.
        EXPECT_TRUE(held.empty());
      }
    }
  }
}

// A merged cell whose pending checkpoint the top-left cell cannot take (it has its own) keeps it
// in the record, and undoing gives it back; the top-left cell keeps its own after its content.
TEST_F(GridPropertyTest, AMergeKeepsAPendingCheckpointTheTopLeftCellCannotTake) {
  TRVTableItemInfo* t = AddTable(EditDoc(), 1, 2);
  TRVTableCellData* left = t->GetCells(0, 0);
  TRVTableCellData* right = t->GetCells(0, 1);
  SetCellText(left, u"a");
  SetCellText(right, u"b");
  left->AddNamedCheckpoint(u"left");
  right->AddNamedCheckpoint(u"right");
  // Opened only after the texts and checkpoints are set, so that the step holds nothing but the
  // merge.
  TRVUndoInfos* records = OpenUndoStep();
  // The column span comes before the row span: 2 and 1 join both cells of the single row.
  t->Rows()->MergeCells(0, 0, 2, 1, true, false);
  ASSERT_EQ(records->Count(), 1);
  EXPECT_EQ(TableCellText(left), "a|b");
  ASSERT_NE(left->NotAddedCP, nullptr);
  EXPECT_EQ(left->NotAddedCP->Name, u"left");
  // The merged cell is out of the grid but still alive in the record, so the pointer taken at the
  // start can be read.
  ASSERT_NE(right->NotAddedCP, nullptr);
  EXPECT_EQ(right->NotAddedCP->Name, u"right");
  ReplayInverse(t, records->Get(0));
  ASSERT_TRUE(TableGridIsSound(t));
  // The same cell object must return, not a new one with equal content.
  EXPECT_EQ(t->GetCells(0, 1), right);
  EXPECT_EQ(TableCellText(right), "b");
  ASSERT_NE(right->NotAddedCP, nullptr);
  EXPECT_EQ(right->NotAddedCP->Name, u"right");
  // Each cell counts one checkpoint again: the merge and its inverse neither lost nor doubled any.
  EXPECT_EQ(right->CPCount, 1);
  EXPECT_EQ(left->CPCount, 1);
}

}  // namespace
