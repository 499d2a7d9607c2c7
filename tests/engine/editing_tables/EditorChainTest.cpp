// Commands asked of the root editor or of a cell editor in the middle of a chain of cell editors
// open in tables nested up to three deep. Undo and redo take the step that the asked editor
// reports, wherever in the chain it is held; every other command goes whole to the innermost
// editor, as if it had been asked of it. After every call the document is compared with its
// bytes and with a fresh load of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Forms.h"
#include "RVClipboard.h"
#include "RVTableInplaceEdit.h"
#include "RVUndoProps.h"
#include "engine/tables/TableTestDocs.h"
#include "WinUser.h"
#include "engine/editing/EditTestDocs.h"
#include "engine/editing/FreshLoadCheck.h"

namespace {

std::string ClipboardText() {
  TRVUnicodeString text;
  if (!RVGetClipboardUnicodeText(text, CF_UNICODETEXT)) return "(none)";
  return UnicodeToUTF8(text);
}

class EditorChainTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    PrepareEditStyle(Style);
    Editor->SetBounds(0, 0, 640, 480);
    Editor->HandleNeeded();
    OldBeep = Application()->OnBeep;
    Application()->OnBeep = [](TBeepKind, UINT) {};
  }
  void TearDown() override {
    Pump();
    Application()->OnBeep = OldBeep;
    TableFixture::TearDown();
  }
  static void Pump() { Application()->ProcessMessages(); }

  // "before", then tables nested as Sizes says (rows and columns, outermost first), then
  // "after"; each cell holds a word, and cell (0,0) of every table but the innermost holds the
  // next table after its word.
  void Build(const std::vector<std::pair<Integer, Integer>>& Sizes) {
    EditDoc()->Clear();
    EditDoc()->UndoList->Clear();
    EditDoc()->RedoList->Clear();
    EditDoc()->AddNL(u"before", 0, 0);
    TCustomRVData* owner = EditDoc();
    for (size_t level = 0; level < Sizes.size(); ++level) {
      auto table = std::make_unique<TRVTableItemInfo>(Sizes[level].first, Sizes[level].second, owner);
      for (Integer r = 0; r < table->RowCount(); ++r)
        for (Integer c = 0; c < table->ColCount(); ++c)
          SetCellText(table->GetCells(r, c), u"cat" + TRVUnicodeString(1, char16_t(u'a' + level)) +
                                                 TRVUnicodeString(1, char16_t(u'0' + r * 2 + c)));
      TCustomRVData* next = table->GetCells(0, 0);
      owner->AddItem(u"", std::move(table));
      owner = next;
    }
    EditDoc()->AddNL(u"after cat", 0, 0);
    Editor->Format();
  }
  // The first table of an editor's document.
  static TRVTableItemInfo* FirstTable(TCustomVazeVedaEdit* E) {
    for (Integer i = 0; i < E->RVData->ItemCount(); ++i)
      if (auto* t = dynamic_cast<TRVTableItemInfo*>(E->RVData->GetItem(i))) return t;
    return nullptr;
  }
  // Opens cell editors on cell (0,0) down to Depth editors (the chain's end is the innermost).
  void OpenChain(size_t Depth) {
    TCustomVazeVedaEdit* e = Editor->GetTopLevelEditor();
    while (Chain().size() <= Depth) {
      TRVTableItemInfo* t = FirstTable(e);
      ASSERT_NE(t, nullptr);
      t->EditCell(0, 0);
      ASSERT_NE(e->InplaceEditEditor(), nullptr);
      e = e->InplaceEditEditor();
    }
  }
  // The root editor and the cell editors open in it, outermost first.
  std::vector<TCustomVazeVedaEdit*> Chain() {
    std::vector<TCustomVazeVedaEdit*> r;
    for (TCustomVazeVedaEdit* e = Editor.get(); e; e = e->InplaceEditEditor()) r.push_back(e);
    return r;
  }
  std::string Bytes() { return FreshLoadSavedBytes(*Editor); }
  std::string Fresh() { return FreshLoadFault(*Editor); }
  // Selects the first word of the innermost editor's first paragraph.
  void SelectInInnermost() {
    TCustomVazeVedaEdit* e = Editor->GetTopLevelEditor();
    e->SetSelectionBounds(0, 1, 0, 4);
  }
  std::function<void(TBeepKind, UINT)> OldBeep;
};

// ---- undo and redo

struct TUndoCase {
  size_t Depth;     // cell editors open: 1 to 3
  size_t Holder;    // the editor that makes the step: 0 the root, k the k-th cell editor
  bool Merge;       // the step merges cells of the innermost table (else it types)
  bool Closed;      // the editors are closed before the calls
  size_t Asked;     // the editor asked (the innermost open one where the chain is shorter)
  bool Messages;    // WM_UNDO and EM_REDO instead of the methods
};

std::string CaseName(const TUndoCase& K) {
  return "depth " + std::to_string(K.Depth) + ", step held by " + std::to_string(K.Holder) +
         (K.Merge ? " (merge)" : " (typing)") + (K.Closed ? ", editors closed" : ", editors open") + ", asked of " +
         std::to_string(K.Asked) + (K.Messages ? " by message" : " by method");
}

std::vector<TUndoCase> UndoCases() {
  std::vector<TUndoCase> cases;
  for (size_t depth = 1; depth <= 3; ++depth)
    for (size_t holder = 0; holder <= depth; ++holder)
      for (bool merge : {false, true}) {
        // The innermost table is in the document of the editor at level 2.
        if (merge && holder != 2) continue;
        for (bool closed : {false, true})
          for (size_t asked = 0; asked <= depth; ++asked)
            for (bool messages : {false, true}) cases.push_back({depth, holder, merge, closed, asked, messages});
      }
  return cases;
}

TEST_F(EditorChainTest, UndoAndRedoTakeTheStepTheAskedEditorReports) {
  for (const TUndoCase& k : UndoCases()) {
    SCOPED_TRACE(CaseName(k));
    Build({{1, 1}, {1, 1}, {2, 2}});
    OpenChain(k.Holder);
    const std::string before = Bytes();
    TCustomVazeVedaEdit* maker = Chain()[k.Holder];
    if (k.Merge) {
      TRVTableItemInfo* t = FirstTable(maker);
      t->Select(0, 0, 0, 1);
      t->MergeSelectedCells(true);
    } else {
      if (k.Holder == 0) maker->SetSelectionBounds(maker->RVData->ItemCount() - 1, 1, maker->RVData->ItemCount() - 1, 1);
      maker->InsertText(u"Z", false);
    }
    const std::string after = Bytes();
    ASSERT_NE(after, before);
    OpenChain(k.Depth);
    if (k.Closed) Editor->DestroyInplace();
    Pump();
    ASSERT_EQ(Bytes(), after);
    // Undo, redo and undo again, each asked of the same level; the chain holds one step.
    const struct {
      bool Redo;
      const std::string& Gives;
    } calls[] = {{false, before}, {true, after}, {false, before}};
    for (const auto& call : calls) {
      std::vector<TCustomVazeVedaEdit*> chain = Chain();
      TCustomVazeVedaEdit* asked = chain[std::min(k.Asked, chain.size() - 1)];
      const TRVUndoType reported = call.Redo ? asked->RedoAction() : asked->UndoAction();
      EXPECT_NE(reported, rvutNone) << (call.Redo ? "redo" : "undo");
      if (k.Messages)
        asked->Perform(call.Redo ? EM_REDO : WM_UNDO, 0, 0);
      else if (call.Redo)
        asked->Redo();
      else
        asked->Undo();
      Pump();
      EXPECT_EQ(Bytes(), call.Gives) << (call.Redo ? "redo" : "undo");
      EXPECT_EQ(Fresh(), "") << (call.Redo ? "redo" : "undo");
      // Every editor of the chain reports what its own undo and redo now take: the other kind's
      // step, and nothing of this kind.
      for (TCustomVazeVedaEdit* e : Chain()) {
        EXPECT_EQ(call.Redo ? e->RedoAction() : e->UndoAction(), rvutNone);
        EXPECT_NE(call.Redo ? e->UndoAction() : e->RedoAction(), rvutNone);
      }
    }
    Editor->DestroyInplace();
    Pump();
    EXPECT_EQ(Bytes(), before);
  }
}

// ---- the other commands

// A command asked of an editor; answers what it gave (its result, the clipboard).
using TChainCommand = std::function<std::string(TCustomVazeVedaEdit&)>;

struct TCommandCase {
  const char* Name;
  TChainCommand Command;
  // The command is an undoable step (else a pass that leaves no step to undo).
  bool Step = true;
};

std::string Yes(bool B) { return B ? "true" : "false"; }

std::vector<TCommandCase> CommandCases() {
  auto clear = [] {
    Clipboard()->Open();
    Clipboard()->Clear();
    RVSetClipboardUnicodeText(u"held", CF_UNICODETEXT);
    Clipboard()->Close();
  };
  return {
      {"CutDef", [=](TCustomVazeVedaEdit& E) { clear(); E.CutDef(); return ClipboardText(); }},
      {"WM_CUT", [=](TCustomVazeVedaEdit& E) { clear(); E.Perform(WM_CUT, 0, 0); return ClipboardText(); }},
      {"Copy", [=](TCustomVazeVedaEdit& E) { clear(); E.Copy(); return ClipboardText(); }},
      {"CopyDef", [=](TCustomVazeVedaEdit& E) { clear(); return Yes(E.CopyDef()) + ClipboardText(); }},
      {"WM_COPY",
       [=](TCustomVazeVedaEdit& E) {
         clear();
         E.Perform(WM_COPY, 0, 0);
         Application()->ProcessMessages();
         return ClipboardText();
       }},
      {"GetSelText", [](TCustomVazeVedaEdit& E) { return UnicodeToUTF8(E.GetSelText()); }},
      {"SelectionExists", [](TCustomVazeVedaEdit& E) { return Yes(E.SelectionExists()); }},
      {"SaveTextToStream of the selection",
       [](TCustomVazeVedaEdit& E) {
         TRVMemoryStream s;
         const bool ok = E.SaveTextToStreamW(u"", s, 80, true, true, false);
         return Yes(ok) + std::string(static_cast<const char*>(s.Memory()), size_t(s.Size()));
       }},
      {"WM_CHAR", [](TCustomVazeVedaEdit& E) { return std::to_string(E.Perform(WM_CHAR, 'Q', 0)); }},
      {"WM_UNICHAR", [](TCustomVazeVedaEdit& E) { return std::to_string(E.Perform(WM_UNICHAR, 0x1F600, 0)); }},
      {"Enter", [](TCustomVazeVedaEdit& E) { return std::to_string(E.Perform(WM_KEYDOWN, VK_RETURN, 0)); }},
      {"Delete with a selection", [](TCustomVazeVedaEdit& E) { return std::to_string(E.Perform(WM_KEYDOWN, VK_DELETE, 0)); }},
      // What held before: paste, insertion and a style applied.
      {"Paste",
       [](TCustomVazeVedaEdit& E) {
         Clipboard()->Open();
         Clipboard()->Clear();
         RVSetClipboardUnicodeText(u"pasted", CF_UNICODETEXT);
         Clipboard()->Close();
         E.Paste();
         return std::string();
       }},
      {"InsertText", [](TCustomVazeVedaEdit& E) { E.InsertText(u"inserted", false); return std::string(); }},
      {"ApplyTextStyle", [](TCustomVazeVedaEdit& E) { E.ApplyTextStyle(1); return std::string(); }},
  };
}

// The passes over the whole document that an application asks of the editor it holds, whatever
// cell editors are open in it.
std::vector<TCommandCase> DocumentPasses() {
  return {
      // Deleting unused styles is no step: it empties the undo lists of the chain, whose steps
      // name the old style numbers.
      {"DeleteUnusedStyles", [](TCustomVazeVedaEdit& E) { E.DeleteUnusedStyles(true, true, true); return std::string(); },
       false},
      // As an application converts units: the document, then the style sheet, then a new
      // layout. The conversion is no step, and the steps recorded before it hold lengths in
      // the old units, so the application starts its undo afresh.
      {"units converted",
       [](TCustomVazeVedaEdit& E) {
         TRVStyle* style = E.Style();
         const TRVStyleUnits to = style->Units() == rvstuTwips ? rvstuPixels : rvstuTwips;
         E.ConvertDocToDifferentUnits(to);
         style->ConvertToDifferentUnits(to);
         TCustomVazeVedaEdit* root = E.GetRootEditor() ? E.GetRootEditor() : &E;
         root->Format();
         root->ClearUndo();
         return std::string();
       },
       false},
  };
}

TEST_F(EditorChainTest, CommandsAskedOfAnOuterEditorGoToTheInnermost) {
  for (const TCommandCase& k : CommandCases())
    for (size_t depth = 1; depth <= 3; ++depth) {
      // The command asked of the innermost editor, then of each editor of the chain.
      std::string expectedResult, expectedBytes;
      for (size_t asked = depth + 1; asked-- > 0;) {
        SCOPED_TRACE(std::string(k.Name) + ", depth " + std::to_string(depth) + ", asked of " + std::to_string(asked));
        Build({{2, 2}, {2, 2}, {2, 2}});
        OpenChain(depth);
        SelectInInnermost();
        const std::string before = Bytes();
        const std::string result = k.Command(*Chain()[asked]);
        Pump();
        const std::string bytes = Bytes();
        EXPECT_EQ(Fresh(), "");
        if (asked == depth) {
          expectedResult = result;
          expectedBytes = bytes;
          continue;
        }
        EXPECT_EQ(result, expectedResult);
        EXPECT_EQ(bytes, expectedBytes);
        // Undone from the root (a character typed over a selection is two steps, as in the
        // innermost editor).
        if (bytes != before) {
          for (int n = 0; n < 3 && Editor->UndoAction() != rvutNone; ++n) {
            Editor->Undo();
            Pump();
          }
          EXPECT_EQ(Bytes(), before);
          EXPECT_EQ(Fresh(), "");
        }
      }
    }
}

// ---- replace-all

struct TReplaceCase {
  size_t Depth;   // tables nested 1 to 3 deep, each 2x2 with a match in every cell
  bool MainText;  // the text after the tables holds a match too (else the search ends in a cell)
  bool Group2;    // the loop in a named bracket (else one named step in group mode)
};

// Replace-all as an application writes it: the searches and the insertions in the top-level
// editor, which the searches move into cells at every depth, all in one named step. One undo
// asked of the root takes all of it, one redo gives it back, and one undo takes it again.
TEST_F(EditorChainTest, ReplaceAllInTheTopLevelEditorIsOneStep) {
  std::vector<TReplaceCase> cases;
  for (size_t depth = 1; depth <= 3; ++depth)
    for (bool mainText : {true, false})
      for (bool group2 : {false, true}) cases.push_back({depth, mainText, group2});
  for (const TReplaceCase& k : cases) {
    SCOPED_TRACE("depth " + std::to_string(k.Depth) + (k.MainText ? ", a match in the main text" : ", cells only") +
                 (k.Group2 ? ", bracket" : ", group mode"));
    Build(std::vector<std::pair<Integer, Integer>>(k.Depth, {2, 2}));
    if (!k.MainText) {
      EditDoc()->SetItemTextW(EditDoc()->ItemCount() - 1, u"after");
      Editor->Format();
    }
    Editor->SetSelectionBounds(0, 1, 0, 1);
    const std::string before = Bytes();
    if (k.Group2) {
      Editor->BeginUndoCustomGroup2(u"Replace");
    } else {
      Editor->BeginUndoCustomGroup(u"Replace");
      Editor->SetUndoGroupMode(true);
    }
    int replaced = 0;
    while (Editor->SearchTextW(u"cat", TRVESearchOptions{rvseoDown}) && replaced < 100) {
      Editor->TopLevelEditor()->InsertTextW(u"dog");
      ++replaced;
    }
    if (k.Group2)
      Editor->EndUndoCustomGroup2(u"Replace");
    else
      Editor->SetUndoGroupMode(false);
    Pump();
    EXPECT_EQ(replaced, int(4 * k.Depth + (k.MainText ? 1 : 0)));
    const std::string after = Bytes();
    EXPECT_EQ(Fresh(), "");
    EXPECT_EQ(Editor->UndoName(), u"Replace");
    const struct {
      bool Redo;
      const std::string& Gives;
    } calls[] = {{false, before}, {true, after}, {false, before}};
    for (const auto& call : calls) {
      SCOPED_TRACE(call.Redo ? "redo" : "undo");
      if (call.Redo)
        Editor->Redo();
      else
        Editor->Undo();
      Pump();
      EXPECT_TRUE(Bytes() == call.Gives) << "not the document " << (call.Redo ? "after" : "before") << " the loop";
      EXPECT_EQ(Fresh(), "");
      // One step: nothing more of this kind is left, in the root or in an editor of its chain.
      EXPECT_EQ(call.Redo ? Editor->RedoAction() : Editor->UndoAction(), rvutNone);
    }
  }
}

// ---- the random run

// Random documents of tables nested one to three deep and random steps: a chain of cell editors
// opened one to three deep (on cell (0,0) down to the innermost, on any cell there), a selection
// made in the innermost editor's first item, and one of the commands above asked of a random
// editor of the chain. After each step the document is compared with a fresh load of its bytes;
// a step that changed it is undone from the root, compared with the bytes before it and a fresh
// load, and redone likewise. One seed in five runs in an editor without undo.
//
// EDITOR_CHAIN_SEEDS=a-b runs seeds a to b (CI runs 1 to 24), EDITOR_CHAIN_STEPS the steps of
// each (12); EDITOR_CHAIN_COUNTS=1 prints what the steps reached. The passes over the whole
// document (unused styles deleted, units converted) are among the commands unless
// EDITOR_CHAIN_PASSES=0.
TEST_F(EditorChainTest, RandomCommandsThroughTheChainKeepTheDocument) {
  unsigned from = 1, to = 24;
  if (const char* range = std::getenv("EDITOR_CHAIN_SEEDS"); range && *range) {
    from = unsigned(std::strtoul(range, nullptr, 10));
    const char* dash = std::strchr(range, '-');
    to = dash ? unsigned(std::strtoul(dash + 1, nullptr, 10)) : from;
  }
  const char* stepsText = std::getenv("EDITOR_CHAIN_STEPS");
  const int steps = stepsText && *stepsText ? std::atoi(stepsText) : 12;
  std::vector<TCommandCase> commands = CommandCases();
  const char* passes = std::getenv("EDITOR_CHAIN_PASSES");
  if (!passes || std::strcmp(passes, "0") != 0)
    for (TCommandCase& k : DocumentPasses()) commands.push_back(std::move(k));
  std::map<std::string, int> reached;
  for (unsigned seed = from; seed <= to && seed >= from && !HasFailure(); ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    std::vector<std::pair<Integer, Integer>> sizes;
    for (int level = 0; level < 3; ++level) sizes.push_back({1 + pick(2), 1 + pick(2)});
    Build(sizes);
    const bool noUndo = pick(5) == 0;
    Editor->SetUndoLimit(noUndo ? 0 : -1);
    for (int step = 0; step < steps && !HasFailure(); ++step) {
      if (pick(2) == 0 || Chain().size() > 1) {
        Editor->DestroyInplace();
        Pump();
      }
      const size_t depth = size_t(1 + pick(3));
      // Cell (0,0) down to the innermost table, whose cell is any.
      TCustomVazeVedaEdit* e = Editor.get();
      for (size_t level = 0; level < depth && e; ++level) {
        TRVTableItemInfo* t = FirstTable(e);
        if (!t) break;
        Integer r = 0, c = 0;
        if (level + 1 == depth) {
          r = pick(int(t->RowCount()));
          c = pick(int(t->ColCount()));
          Integer mr = r, mc = c;
          t->Rows()->GetMainCell(r, c, mr, mc);
          r = mr;
          c = mc;
        }
        t->EditCell(r, c);
        e = e->InplaceEditEditor();
      }
      if (!e || Chain().size() != depth + 1) continue;
      TRVEditRVData* inner = e->EditData();
      if (inner->ItemCount() > 0 && inner->GetItem(0)->StyleNo >= 0) {
        const Integer len = Integer(inner->GetItemTextW(0).size());
        const Integer a = 1 + pick(int(len) + 1), b = 1 + pick(int(len) + 1);
        e->SetSelectionBounds(0, std::min(a, b), 0, std::max(a, b));
      }
      const size_t asked = size_t(pick(int(depth) + 1));
      const TCommandCase& command = commands[size_t(pick(int(commands.size())))];
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " +
                                command.Name + ", " + std::to_string(depth) + " deep, asked of " +
                                std::to_string(asked);
      SCOPED_TRACE(where);
      const std::string before = Bytes();
      command.Command(*Chain()[asked]);
      Pump();
      const std::string after = Bytes();
      EXPECT_EQ(Fresh(), "");
      if (after == before) continue;
      // Counted by what the steps did: those that changed the document.
      ++reached["changes " + std::to_string(depth) + " deep"];
      ++reached[asked == 0               ? "changes asked of the root"
                : asked == depth         ? "changes asked of the innermost"
                                         : "changes asked of a middle editor"];
      if (!command.Step) {
        ++reached["passes that changed the document"];
        continue;
      }
      if (noUndo) {
        ++reached["changes in an editor without undo"];
        continue;
      }
      // Undone from the root (a character typed over a selection is two steps), then redone.
      int undone = 0;
      while (undone < 3 && Bytes() != before && Editor->UndoAction() != rvutNone) {
        Editor->Undo();
        Pump();
        ++undone;
      }
      EXPECT_EQ(Bytes(), before) << "after " << undone << " undos";
      EXPECT_EQ(Fresh(), "") << "undone";
      for (int n = 0; n < undone; ++n) {
        Editor->Redo();
        Pump();
      }
      EXPECT_EQ(Bytes(), after) << "redone";
      EXPECT_EQ(Fresh(), "") << "redone";
      ++reached["changes undone and redone from the root"];
    }
  }
  if (std::getenv("EDITOR_CHAIN_COUNTS"))
    for (const auto& [shape, n] : reached) std::printf("%s: %d\n", shape.c_str(), n);
  // CI's seeds reach every shape the run is there for.
  if (!std::getenv("EDITOR_CHAIN_SEEDS") && !HasFailure()) {
    for (const char* shape : {"changes 1 deep", "changes 2 deep", "changes 3 deep", "changes asked of the root",
                              "changes asked of a middle editor", "changes asked of the innermost",
                              "changes undone and redone from the root", "changes in an editor without undo",
                              "passes that changed the document"})
      EXPECT_GE(reached[shape], 1) << shape;
  }
}

}  // namespace
