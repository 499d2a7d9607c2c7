// Commands asked of the root editor or of a cell editor in the middle of a chain of cell editors
// open in tables nested up to three deep. Undo and redo take the step that the asked editor
// reports, wherever in the chain it is held; every other command goes whole to the innermost
// editor, as if it had been asked of it. After every call the document is compared with its
// bytes and with a fresh load of them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Forms.h"
#include "RVClipboard.h"
#include "RVTableInplaceEdit.h"
#include "RVUndoProps.h"
#include "TableTestDocs.h"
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
        if (getenv("DBG")) fprintf(stderr, "editor %p undo %d (%d) redo %d (%d)\n", (void*)e, (int)e->EditData()->UndoList->Count(), (int)e->EditData()->UndoList->CurrentUndoType(), (int)e->EditData()->RedoList->Count(), (int)e->EditData()->RedoList->CurrentUndoType());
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

// Replace-all as an application writes it: one custom step, the searches and the insertions in
// the top-level editor, which the searches move into cells at every depth.
TEST_F(EditorChainTest, ReplaceAllInTheTopLevelEditorIsOneStep) {
  Build({{2, 2}, {2, 2}, {2, 2}});
  Editor->SetSelectionBounds(0, 1, 0, 1);
  const std::string before = Bytes();
  Editor->BeginUndoCustomGroup(u"Replace");
  Editor->SetUndoGroupMode(true);
  int replaced = 0;
  while (Editor->SearchTextW(u"cat", TRVESearchOptions{rvseoDown}) && replaced < 100) {
    Editor->TopLevelEditor()->InsertTextW(u"dog");
    ++replaced;
  }
  Editor->SetUndoGroupMode(false);
  Pump();
  EXPECT_EQ(replaced, 13);
  const std::string after = Bytes();
  EXPECT_EQ(Fresh(), "");
  EXPECT_EQ(Editor->UndoName(), u"Replace");
  if (getenv("DBG"))
    for (TCustomVazeVedaEdit* e : Chain()) {
      fprintf(stderr, "editor undo:");
      for (Integer i = 0; i < e->EditData()->UndoList->Count(); ++i) {
        TRVUndoInfos* st = e->EditData()->UndoList->Get(i);
        fprintf(stderr, " [%d:%d recs", int(st->UndoType), int(st->Count()));
        for (Integer j = 0; j < st->Count(); ++j) {
          auto* cm = dynamic_cast<TRVCompositeUndo*>(st->Get(j));
          if (cm) fprintf(stderr, " cm(%d)", cm->UndoList ? int(cm->UndoList->Count()) : -1);
        }
        fprintf(stderr, "]");
      }
      fprintf(stderr, "\n");
    }
  Editor->Undo();
  Pump();
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(Fresh(), "");
  Editor->Redo();
  Pump();
  EXPECT_EQ(Bytes(), after);
  EXPECT_EQ(Fresh(), "");
}

}  // namespace
