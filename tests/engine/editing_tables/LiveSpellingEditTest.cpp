// Live spelling in an editor with a window, with a spelling check that answers at once and one
// that takes its time: after each kind of edit, style change, table command and undo, once the
// worker is idle, every item's marks lie exactly on the words the check rejects (in cells at any
// depth, also while a cell is edited) and the window shows what a paint of the whole window shows.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Forms.h"
#include "LiveSpellingEditTest.h"
#include "RVTable.h"
#include "RVTableInplaceEdit.h"
#include "engine/tables/TableTestDocs.h"

namespace {

// The cases' steps drive the fixture from outside it.
class LiveSpellingEditTest : public testing::TestWithParam<bool> {
 public:
  void SetUp() override {
    RVEnsureGuiApplication();
    Style.TextStyles()->Add()->SetStyle({fsBold});
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 620, 480);
    E = new RUrozEzadEdit(Form.get());
    E->SetParent(Form.get());
    E->SetBounds(0, 0, 600, 460);
    E->SetStyle(&Style);
    Form->Show();
    // Asked in the worker: the slow check takes a while over each word, so that edits come while
    // the worker is still on its way.
    E->FOnSpellingCheck = [this](TObject*, const TRVUnicodeString& Word, Integer, bool& Misspelled) {
      if (GetParam()) std::this_thread::sleep_for(std::chrono::milliseconds(15));
      Misspelled = Rejects(Word);
    };
  }
  void TearDown() override { Form.reset(); }
  static bool Rejects(const TRVUnicodeString& Word) { return Word == u"teh" || Word == u"wrod"; }

  static void CellText(TRVTableCellData* Cell, const TRVUnicodeString& Text) {
    Cell->Clear();
    Cell->AddNL(Text, 0, 0);
  }
  // Paragraphs, and a table whose cells hold words and, in one, a table of their own.
  void Build() {
    E->Clear();
    E->AddNL(u"xx teh wrod yy", 0, 0);
    E->AddNL(u"ok x\u2019tehz end", 0, 0);
    auto table = std::make_unique<TRVTableItemInfo>(2, 2, E->RVData);
    T = table.get();
    CellText(T->GetCells(0, 0), u"teh cell");
    CellText(T->GetCells(0, 1), u"fine wrod");
    CellText(T->GetCells(1, 0), u"in");
    auto nested = std::make_unique<TRVTableItemInfo>(1, 1, T->GetCells(1, 0));
    Nested = nested.get();
    CellText(Nested->GetCells(0, 0), u"deep teh wrod");
    T->GetCells(1, 0)->AddItem(u"", std::move(nested));
    CellText(T->GetCells(1, 1), u"yy teh");
    E->AddItem(u"", std::move(table));
    E->AddNL(u"after teh wrod", 0, 0);
    E->Format();
    E->StartLiveSpelling();
  }

  // The editor the user types into: the innermost cell editor, else the editor itself.
  TCustomVazeVedaEdit* Typed() {
    TCustomVazeVedaEdit* e = E;
    while (TCustomVazeVedaEdit* inner = e->InplaceEditEditor()) e = inner;
    return e;
  }
  void Key(Word Vk, Char Ch = 0, TShiftState Shift = {}) { TableSendKey(Typed(), Vk, Shift, Ch); }
  void Type(const std::u16string& Text) {
    for (Char c : Text) Key(c >= u'a' && c <= u'z' ? Word(c - 32) : Word(c), c);
  }
  void Caret(Integer ItemNo, Integer Offs) { Typed()->SetSelectionBounds(ItemNo, Offs, ItemNo, Offs); }
  void Select(Integer From, Integer FromOffs, Integer To, Integer ToOffs) {
    Typed()->SetSelectionBounds(From, FromOffs, To, ToOffs);
  }

  // A command of the table as an application gives it: inside the item-modify bracket of the
  // editor, followed by its change notice.
  void TableCommand(const std::function<void()>& Command) {
    const Integer itemNo = E->RVData->GetItemNo(T);
    Integer modify = 0;
    E->BeginItemModify(itemNo, modify);
    Command();
    E->EndItemModify(itemNo, modify);
    E->Change();
  }

  // "" when the marks and the window are as they must be.
  std::string Faults() {
    std::string f = LiveSpellFaults(E->RVData, Rejects);
    if (std::string w = DiffersFromAWholeRepaint(E); !w.empty()) f += "window: " + w + "\n";
    return f;
  }

  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  RUrozEzadEdit* E = nullptr;
  TRVTableItemInfo* T = nullptr;
  TRVTableItemInfo* Nested = nullptr;
};

struct TSpellCase {
  const char* What;
  std::function<void(LiveSpellingEditTest&)> Do;
};

TEST_P(LiveSpellingEditTest, MarksLieOnTheRejectedWordsAfterEveryKindOfChange) {
  using F = LiveSpellingEditTest;
  // Items: 0 "xx teh wrod yy", 1 "ok x’tehz end", 2 the table, 3 "after teh wrod".
  const std::vector<TSpellCase> cases = {
      {"bold on the first word", [](F& t) { t.Select(0, 1, 0, 3); t.E->ApplyTextStyle(1); }},
      {"bold on a rejected word", [](F& t) { t.Select(0, 4, 0, 7); t.E->ApplyTextStyle(1); }},
      {"bold from one word into the next", [](F& t) { t.Select(0, 5, 0, 10); t.E->ApplyTextStyle(1); }},
      {"typing before a word", [](F& t) { t.Caret(0, 8); t.Type(u"ok "); }},
      {"typing into a word", [](F& t) { t.Caret(0, 6); t.Type(u"x"); }},
      {"typing a character of two units before the words",
       [](F& t) {
         t.Caret(0, 1);
         t.Typed()->Perform(WM_UNICHAR, 0x1F600, 0);
       }},
      {"typing in a paragraph the worker has not come back to",
       [](F& t) {
         t.Caret(0, 1);
         t.Type(u"a");
         t.Caret(3, 11);
         t.Type(u"ok ");
       }},
      {"backspace after a mid-word apostrophe", [](F& t) { t.Caret(1, 10); t.Key(VK_BACK); }},
      {"delete joining two words", [](F& t) { t.Caret(0, 7); t.Key(VK_DELETE); }},
      {"enter inside a word", [](F& t) { t.Caret(0, 5); t.Key(VK_RETURN); }},
      {"a selection deleted across words", [](F& t) { t.Select(0, 4, 0, 12); t.Key(VK_DELETE); }},
      {"text inserted with a line break", [](F& t) { t.Caret(3, 1); t.E->InsertText(u"teh and\rwrod ", false); }},
      {"a style change undone", [](F& t) { t.Select(0, 4, 0, 9); t.E->ApplyTextStyle(1); t.E->Undo(); }},
      {"a style change undone and redone",
       [](F& t) {
         t.Select(0, 2, 0, 9);
         t.E->ApplyTextStyle(1);
         t.E->Undo();
         t.E->Redo();
       }},
      {"typing undone", [](F& t) { t.Caret(0, 8); t.Type(u"ok "); t.E->Undo(); }},
      {"typing in a cell, the cell editor closed",
       [](F& t) {
         t.T->EditCell(0, 1);
         t.Caret(0, 6);
         t.Type(u"ok ");
         t.E->SetSelectionBounds(3, 1, 3, 1);
       }},
      {"typing in a cell, the cell editor open",
       [](F& t) {
         t.T->EditCell(0, 0);
         t.Caret(0, 4);
         t.Type(u"x");
         t.Key(VK_END);
       }},
      {"typing in a cell of a cell",
       [](F& t) {
         t.T->EditCell(1, 0);
         t.Nested->EditCell(0, 0);
         t.Caret(0, 6);
         t.Type(u"ok ");
         t.Key(VK_BACK);
         t.Key(VK_END);
       }},
      {"bold in a cell", [](F& t) { t.T->EditCell(1, 1); t.Select(0, 2, 0, 5); t.E->ApplyTextStyle(1); }},
      {"a row inserted while a cell is edited",
       [](F& t) {
         t.T->EditCell(0, 1);
         t.Caret(0, 6);
         t.TableCommand([&] { t.T->InsertRows(1, 1, 0, false); });
       }},
      {"a row inserted while a cell is edited, told of no change",
       [](F& t) {
         t.T->EditCell(0, 1);
         t.T->InsertRows(1, 1, 0, false);
       }},
      {"a row inserted while a cell is edited, then typing in it",
       [](F& t) {
         t.T->EditCell(0, 1);
         t.Caret(0, 6);
         t.TableCommand([&] { t.T->InsertRows(1, 1, 0, false); });
         t.T->EditCell(0, 1);
         t.Caret(0, 6);
         t.Type(u"ok ");
         t.E->SetSelectionBounds(3, 1, 3, 1);
       }},
      {"a row deleted while a cell is edited",
       [](F& t) {
         t.T->EditCell(1, 1);
         t.TableCommand([&] { t.T->DeleteRows(0, 1, true, false); });
       }},
      {"cells merged, then undone",
       [](F& t) {
         t.T->Select(0, 0, 0, 1);
         t.TableCommand([&] { t.T->MergeSelectedCells(true); });
         t.E->Undo();
       }},
      {"a column deleted, undone and redone",
       [](F& t) {
         t.T->EditCell(0, 0);
         t.TableCommand([&] { t.T->DeleteCols(0, 1, true, false); });
         t.E->Undo();
         t.E->Redo();
       }},
  };
  for (const TSpellCase& c : cases) {
    SCOPED_TRACE(c.What);
    Build();
    ASSERT_TRUE(WaitLiveSpellingIdle(E));
    ASSERT_EQ(Faults(), "") << "before the change";
    c.Do(*this);
    ASSERT_TRUE(WaitLiveSpellingIdle(E));
    // A word typed at the caret, whose letters touched no mark, is checked once the caret leaves
    // it; nothing else waits for that.
    if (!E->FWordEnumThread->HasModifiedWord) {
      EXPECT_EQ(Faults(), "") << "with the caret where the change left it";
    }
    Key(VK_HOME);
    ASSERT_TRUE(WaitLiveSpellingIdle(E));
    EXPECT_EQ(Faults(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Checks, LiveSpellingEditTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Slow" : "Fast"; });

}  // namespace
