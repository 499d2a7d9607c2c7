// Live spelling through random edits: random documents with tables (a table now and then in a
// cell), the steps of the edit runs (tests/engine/editing/EditStepGenerator.h: the undoable
// primitives, the editing document's operations, the editor's calls and keys, cell editors
// opened by caret moves), table commands (some while a cell is edited and typed in) and undo and
// redo, with the editor's live spelling on. After each step,
// once the caret has left its word and the worker is idle, every item's marks are the words that
// the spelling check rejects, found by a scan of the text of its own (LiveSpellingEditTest.h).
//
// A step that is not an editor's own call changes the document as an application does: with the
// worker stopped, continuing it afterwards.
//
// CI runs seeds 1 to 6, 20 steps each; LIVE_SPELL_SEEDS=a-b runs seeds a to b and
// LIVE_SPELL_STEPS=n sets the steps; a failure names its seed, its step and the steps before it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "LiveSpellingEditTest.h"
#include "RVTable.h"
#include "WinUser.h"
#include "engine/editing/EditPropertyRunner.h"
#include "engine/editing_tables/EditRunTables.h"

namespace {

bool RunRejects(const TRVUnicodeString& Word) {
  return Word == u"ipsum" || Word == u"iii" || Word == u"x" || Word == u"elit";
}

// A structure command on a table of the document, as an application gives it (inside the
// item-modify bracket and mostly followed by the change notice), now and then while a cell of it is
// edited and after typing there; the cell editor may stay open afterwards.
bool RunTableStep(TEditContext& C) {
  auto* editor = dynamic_cast<TCustomVazeVedaEdit*>(C.Data.GetEditorControl());
  const Integer itemNo = C.PickItem([&](Integer i) { return dynamic_cast<TRVTableItemInfo*>(C.Item(i)) != nullptr; });
  if (!editor || itemNo < 0) return false;
  auto* t = static_cast<TRVTableItemInfo*>(C.Item(itemNo));
  if (C.Chance(50)) {
    const Integer r = C.Pick(t->RowCount()), c = C.Pick(t->ColCount());
    Integer mr = 0, mc = 0;
    t->Rows()->GetMainCell(r, c, mr, mc);
    t->EditCell(mr, mc);
    Integer er = -1, ec = -1;
    if (TCustomVazeVedaEdit* cell = t->GetEditedCell(er, ec)) {
      TRVEditRVData* d = cell->EditData();
      const Integer k = C.Pick(d->ItemCount());
      const Integer offs = d->GetItem(k)->StyleNo >= 0 ? 1 + C.Pick(Integer(d->GetItemTextW(k).size()) + 1) : 1;
      cell->SetSelectionBounds(k, offs, k, offs);
      const Char ch = C.Chance(30) ? u' ' : u"xiplm"[C.Pick(5)];
      cell->Perform(WM_CHAR, ch, 0);
      C.Note("typed in cell " + std::to_string(mr) + "," + std::to_string(mc) + " at " + std::to_string(k) + "," +
             std::to_string(offs));
    }
  }
  const Integer rows = t->RowCount(), cols = t->ColCount();
  std::function<void()> command;
  switch (C.Pick(6)) {
    case 0:
      if (rows >= 6) return false;
      command = [&, at = C.Pick(rows + 1), copy = C.Pick(rows)] { t->InsertRows(at, 1, copy, false); };
      C.Note("insert a row");
      break;
    case 1:
      if (cols >= 5) return false;
      command = [&, at = C.Pick(cols + 1), copy = C.Pick(cols)] { t->InsertCols(at, 1, copy, false); };
      C.Note("insert a column");
      break;
    case 2:
      if (rows < 2) return false;
      command = [&, at = C.Pick(rows)] { t->DeleteRows(at, 1, true, C.Chance(50)); };
      C.Note("delete a row");
      break;
    case 3:
      if (cols < 2) return false;
      command = [&, at = C.Pick(cols)] { t->DeleteCols(at, 1, true, C.Chance(50)); };
      C.Note("delete a column");
      break;
    case 4: {
      const Integer r = C.Pick(rows), c = C.Pick(cols), rs = 1 + C.Pick(rows - r), cs = 1 + C.Pick(cols - c);
      if (rs * cs < 2 || !t->CanMergeCells(r, c, cs, rs, false)) return false;
      command = [=] { t->MergeCells(r, c, cs, rs, false); };
      C.Note("merge cells");
      break;
    }
    default:
      t->Select(C.Pick(rows), C.Pick(cols), 0, 0);
      command = [&] { t->SplitSelectedCellsVertically(2); };
      C.Note("split a cell");
      break;
  }
  // Now and then with no change notice: the table sends the worker back and on by itself.
  const bool notice = !C.Chance(25);
  if (!notice) C.Note("no change notice");
  const Integer no = C.Data.GetItemNo(t);
  Integer modify = 0;
  editor->BeginItemModify(no, modify);
  command();
  editor->EndItemModify(no, modify);
  if (notice) editor->Change();
  return true;
}

// The seed's steps; "" when every check held, else what failed after which steps. Applied counts
// the steps of each operation that had a place.
std::string RunLiveSpellSeed(uint32_t Seed, Integer Steps, std::map<std::string, Integer>& Applied) {
  TEditWorld world;
  RUrozEzadEdit& control = world.Control;
  TRVEditRVData& data = *control.EditData();
  TEditContext c(data, Seed);
  c.NumberedListNo = AddWideningNumberedList(world.Style);
  c.NewTable = [](TEditContext& C, TCustomRVData& Owner) { return NewRandomTable(C, Owner, 0); };
  BuildRandomDocument(c);
  // Every document has a table for the table commands.
  bool hasTable = false;
  for (Integer i = 0; i < data.ItemCount(); ++i) hasTable = hasTable || dynamic_cast<TRVTableItemInfo*>(data.GetItem(i));
  if (!hasTable) data.AddItem(u"", NewRandomTable(c, data, 0));
  control.Format();
  control.FOnSpellingCheck = [](TObject*, const TRVUnicodeString& Word, Integer, bool& Misspelled) {
    Misspelled = RunRejects(Word);
  };
  control.StartLiveSpelling();
  std::ostringstream history;
  if (!WaitLiveSpellingIdle(&control)) return "the worker never became idle at the start";
  if (std::string f = LiveSpellFaults(control.RVData, RunRejects); !f.empty()) return "at the start:\n" + f;

  std::vector<TEditOperation> ops = EditOperations();
  ops.push_back({"undo", 12, [](TEditContext& C) {
                   auto* e = dynamic_cast<TCustomVazeVedaEdit*>(C.Data.GetEditorControl());
                   if (!e || e->UndoAction() == rvutNone) return false;
                   e->Undo();
                   return true;
                 }});
  ops.push_back({"redo", 8, [](TEditContext& C) {
                   auto* e = dynamic_cast<TCustomVazeVedaEdit*>(C.Data.GetEditorControl());
                   if (!e || e->RedoAction() == rvutNone) return false;
                   e->Redo();
                   return true;
                 }});
  ops.push_back({"table command", 25, RunTableStep});
  Integer total = 0;
  for (const TEditOperation& op : ops) total += op.Weight;
  for (Integer step = 0; step < Steps; ++step) {
    c.Rng.seed(Seed * 7919u + uint32_t(step) * 104729u + 31u);
    Integer pick = c.Pick(total);
    const TEditOperation* op = &ops[0];
    for (const TEditOperation& o : ops) {
      if (pick < o.Weight) {
        op = &o;
        break;
      }
      pick -= o.Weight;
    }
    c.Log.clear();
    bool done = false;
    std::string fault;
    try {
      // The editor's own calls, which stop the worker and tell of the change themselves.
      if (std::strcmp(op->Name, "undo") == 0 || std::strcmp(op->Name, "redo") == 0 ||
          std::strcmp(op->Name, "table command") == 0) {
        done = op->Apply(c);
      } else {
        if (TRVWordEnumThread* thread = control.FWordEnumThread.get()) thread->Stop(false, false);
        data.RedoList->Clear();
        data.BeginUndoSequence(rvutModifyItem, true);
        try {
          done = op->Apply(c);
        } catch (...) {
          data.EndUndoSequence();
          data.UndoDest = udNone;
          throw;
        }
        data.EndUndoSequence();
        data.UndoDest = udNone;
        data.Format(true, false);
      }
      // The caret leaves the word it is in, and the worker goes on.
      data.LiveSpellCurrentItem();
      control.ContinueLiveSpelling();
    } catch (const Exception& e) {
      fault = "raised " + std::string(e.what());
    }
    if (done) ++Applied[op->Name];
    history << "  step " << step << ": " << op->Name << (done || !fault.empty() ? ": " + c.Log : " (no place)") << "\n";
    // A step raises only on a fault of the engine; the worker would also stay where it stopped.
    if (!fault.empty()) return fault + "\n" + history.str();
    if (!WaitLiveSpellingIdle(&control)) return "the worker never became idle\n" + history.str();
    if (std::string f = LiveSpellFaults(control.RVData, RunRejects); !f.empty())
      return f + "after the steps\n" + history.str() + DescribeItems(data);
  }
  return "";
}

TEST(LiveSpellingRunTest, RandomEditsLeaveMarksOnTheRejectedWords) {
  RVEnsureGuiApplication();
  Integer from = 1, to = 6;
  if (const char* range = std::getenv("LIVE_SPELL_SEEDS"); range && *range) {
    from = Integer(std::strtol(range, nullptr, 10));
    const char* dash = std::strchr(range, '-');
    to = dash ? Integer(std::strtol(dash + 1, nullptr, 10)) : from;
  }
#ifdef RV_SANITIZED_TESTS
  to = from;
#endif
  const Integer steps = EditPropertyEnvNumber("LIVE_SPELL_STEPS", 20);
  std::map<std::string, Integer> applied;
  for (Integer seed = from; seed <= to; ++seed)
    if (std::string f = RunLiveSpellSeed(uint32_t(seed), steps, applied); !f.empty())
      ADD_FAILURE() << "seed " << seed << ": " << f << "run it alone: LIVE_SPELL_SEEDS=" << seed;
  // CI's block reaches the steps that bring items back and the table commands.
  if (to - from + 1 >= 6 && steps >= 20)
    for (const char* name : {"undo", "redo", "table command", "convert text style", "backspace"}) {
      EXPECT_GE(applied[name], 1) << name;
    }
}

}  // namespace
