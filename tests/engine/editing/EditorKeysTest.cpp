// The editor's keyboard, undo and redo, search, page breaks and input method, driven by the
// messages the platform sends: key-down first, then the character.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "EditTestDocs.h"
#include "EditorTestFixture.h"
#include "Imm.h"
#include "RVEditRootProps.h"
#include "Clipbrd.h"
#include "RVErrors.h"
#include "RVItem.h"
#include "RVMarker.h"
#include "RVParaInfo.h"
#include "RVUni.h"
#include "WindowInternal.h"

namespace {

class EditorKeysTest : public EditorOnFormTest {
 public:
  // The editor under test, for the tables' key sequences.
  TTestEditor* Editor() { return E; }

  void TearDown() override {
    SetShift({});
    ActivateKeyboardLayout(nullptr, 0);
    EditorOnFormTest::TearDown();
  }
  static void SetShift(TShiftState Shift) {
    BYTE state[256] = {};
    if (Shift.Contains(ssShift)) state[VK_SHIFT] = 0x80;
    if (Shift.Contains(ssCtrl)) state[VK_CONTROL] = 0x80;
    if (Shift.Contains(ssAlt)) state[VK_MENU] = 0x80;
    SetKeyboardState(state);
  }
  // A key as the platform delivers it: key-down (system key-down with Alt), its character when
  // it types one, key-up.
  void Key(WORD Vk, TShiftState Shift = {}, Char Ch = 0, TWinControl* Target = nullptr) {
    TWinControl* c = Target ? Target : E;
    SetShift(Shift);
    const bool alt = Shift.Contains(ssAlt);
    const LPARAM data = 1 | (alt ? KF_ALTDOWN_BIT : 0);
    c->Perform(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, Vk, data);
    if (Ch) c->Perform(alt ? WM_SYSCHAR : WM_CHAR, Ch, data);
    c->Perform(alt ? WM_SYSKEYUP : WM_KEYUP, Vk, data | (1 << 30));
    SetShift({});
  }
  // Alt held, keypad digits, Alt let go (the platform's character follows).
  void AltCode(const std::vector<int>& Digits, Char Ch) {
    SetShift({ssAlt});
    E->Perform(WM_SYSKEYDOWN, VK_MENU, 1 | KF_ALTDOWN_BIT);
    for (int d : Digits) E->Perform(WM_SYSKEYDOWN, VK_NUMPAD0 + d, 1 | KF_ALTDOWN_BIT);
    SetShift({});
    E->Perform(WM_KEYUP, VK_MENU, 1 | (1 << 30));
    if (Ch) E->Perform(WM_CHAR, Ch, 1);
  }
  Int64 AltCodeNow() { return D().RootEditProperties()->AltCode; }
  void Doc(std::initializer_list<const char16_t*> Paras) {
    for (const char16_t* p : Paras) E->AddNL(p, 0, 0);
    E->Format();
  }
  // An undoable edit of the kind the editor makes: one step, then Change.
  void Edit(const char16_t* Text, Integer Offs = 1) {
    ASSERT_TRUE(E->BeforeChange(false));
    D().BeginUndoSequence(rvutInsert, true);
    D().Do_InsertSubstring(0, Offs, Text);
    D().EndUndoSequence();
    E->Format();
    E->Change();
  }
  void Caret(Integer ItemNo, Integer Offs) { E->SetSelectionBounds(ItemNo, Offs, ItemNo, Offs); }
  void Sel(Integer& sNo, Integer& sOffs, Integer& eNo, Integer& eOffs) {
    E->GetSelectionBounds(sNo, sOffs, eNo, eOffs, false);
  }
};

TEST_F(EditorKeysTest, Alt0CodesMapThroughCodePage1252) {
  struct {
    uint32_t Code, Char;
  } cases[] = {{0x7F, 0x7F},     {0x80, 0x20AC}, {0x81, 0x81},     {0x8D, 0x8D}, {0x8F, 0x8F}, {0x90, 0x90},
               {0x9D, 0x9D},     {0x9F, 0x178},  {0x96, 0x2013},   {0xA0, 0xA0}, {0xE9, 0xE9}, {0x20AC, 0x20AC},
               {0x1F600, 0x1F600}};
  for (auto& c : cases) EXPECT_EQ(RVMapAlt0Code(c.Code), c.Char) << std::hex << c.Code;
}

TEST_F(EditorKeysTest, AltWithKeypadDigitsCollectsOnlyCodesThatBeginWithZero) {
  MakeEditor();
  Doc({u"abc"});
  struct {
    std::vector<int> Digits;
    Int64 Code;
  } cases[] = {
      {{0, 2, 3, 3}, 233},
      {{0, 1, 2, 8}, 128},
      {{1, 2, 8}, -1},
      {{0, 5, 5, 2, 9, 6}, 0xD800},
      {{0, 1, 1, 1, 4, 1, 1, 2}, -1},  // passes U+10FFFF
      {{0, 1, 1, 1, 4, 1, 1, 2, 0, 6, 5}, 65},  // dropped, then a new code begins with 0
  };
  for (auto& c : cases) {
    SetShift({ssAlt});
    E->Perform(WM_SYSKEYDOWN, VK_MENU, 1 | KF_ALTDOWN_BIT);
    for (int d : c.Digits) E->Perform(WM_SYSKEYDOWN, VK_NUMPAD0 + d, 1 | KF_ALTDOWN_BIT);
    SetShift({});
    EXPECT_EQ(AltCodeNow(), c.Code) << testing::PrintToString(c.Digits);
    // Any other key ends the code.
    E->Perform(WM_KEYDOWN, VK_SHIFT, 1);
    EXPECT_EQ(AltCodeNow(), -1);
  }
  // A surrogate half is refused: the code ends and nothing is typed.
  const TRVUnicodeString before = D().GetItemTextW(0);
  AltCode({0, 5, 5, 2, 9, 6}, u'?');
  EXPECT_EQ(AltCodeNow(), -1);
  EXPECT_EQ(D().GetItemTextW(0), before);
  EXPECT_EQ(E->UndoAction(), rvutNone);
  // Alt and keypad 0 alone: the code ends with the character.
  AltCode({0}, u'x');
  EXPECT_EQ(AltCodeNow(), -1);
}

TEST_F(EditorKeysTest, CharacterMessagesOutsideTheBasicPlaneAndAltBackspace) {
  MakeEditor();
  Doc({u"abc"});
  EXPECT_EQ(E->Perform(WM_UNICHAR, UNICODE_NOCHAR, 0), 1);
  // Alt+Backspace undoes from key-down; its system character is swallowed while undo is on, and
  // no system character types anything.
  Integer keyPresses = 0;
  E->OnKeyPress = [&](TObject*, Char&) { ++keyPresses; };
  E->Perform(WM_SYSCHAR, 8, KF_ALTDOWN_BIT);
  E->SetUndoLimit(0);
  E->Perform(WM_SYSCHAR, 8, KF_ALTDOWN_BIT);
  E->Perform(WM_SYSCHAR, u'x', KF_ALTDOWN_BIT);
  EXPECT_EQ(keyPresses, 0);
  EXPECT_EQ(D().GetItemTextW(0), u"abc");
}

TEST_F(EditorKeysTest, ArrowKeysFollowRotationAndDirection) {
  MakeEditor();
  Doc({u"abc"});
  struct {
    TRVBiDiMode BiDi;
    WORD Key, Mapped;
  } cases[] = {
      {rvbdUnspecified, VK_LEFT, VK_LEFT}, {rvbdRightToLeft, VK_LEFT, VK_RIGHT}, {rvbdRightToLeft, VK_RIGHT, VK_LEFT},
      {rvbdRightToLeft, VK_UP, VK_UP},     {rvbdLeftToRight, VK_RIGHT, VK_RIGHT}, {rvbdRightToLeft, VK_HOME, VK_HOME},
  };
  for (auto& c : cases) {
    E->SetBiDiMode(c.BiDi);
    EXPECT_EQ(E->RemapArrowKey(c.Key), c.Mapped) << c.BiDi << " " << c.Key;
  }
}

TEST_F(EditorKeysTest, CaretKeysMoveExtendScrollAndReportLeavingTheDocument) {
  MakeEditor();
  for (int i = 0; i < 60; ++i) E->AddNL(u"line of text", 0, 0);
  E->Format();
  std::vector<TRVGetOutDirection> outs;
  E->FOnCaretGetOut = [&](TObject* Sender, TRVGetOutDirection Direction) {
    EXPECT_EQ(Sender, E);
    outs.push_back(Direction);
  };
  Caret(0, 1);
  Key(VK_LEFT);
  Key(VK_UP);
  Key(VK_HOME, {ssCtrl});
  EXPECT_EQ(outs, (std::vector<TRVGetOutDirection>{rvdLeft, rvdUp, rvdTop}));

  // Shift extends the selection from the caret.
  Key(VK_RIGHT, {ssShift});
  Key(VK_RIGHT, {ssShift});
  Integer sNo, sOffs, eNo, eOffs;
  Sel(sNo, sOffs, eNo, eOffs);
  EXPECT_EQ(sNo, 0);
  EXPECT_EQ(sOffs, 1);
  EXPECT_EQ(eNo, 0);
  EXPECT_EQ(eOffs, 3);
  // An arrow without Shift drops it.
  Key(VK_RIGHT);
  EXPECT_FALSE(E->SelectionExists());

  // Ctrl+Down scrolls one step; the caret stays where it was.
  const Integer caretItem = D().GetCurItemNo(), caretOffs = D().GetOffsetInCurItem();
  const Integer pos = E->VScrollPos();
  Key(VK_DOWN, {ssCtrl});
  EXPECT_EQ(E->VScrollPos(), pos + 1);
  Key(VK_UP, {ssCtrl});
  EXPECT_EQ(E->VScrollPos(), pos);
  EXPECT_EQ(D().GetCurItemNo(), caretItem);
  EXPECT_EQ(D().GetOffsetInCurItem(), caretOffs);
}

TEST_F(EditorKeysTest, UnwantedReturnsAndReadOnlyTyping) {
  MakeEditor();
  Doc({u"abcd"});
  Style.SetUseSound(true);
  E->SetEditorOptions(TRVEditorOptions{rvoDoNotWantReturns});
  Caret(0, 2);
  Beeps.clear();
  Key(VK_RETURN, {}, 13);
  Key(VK_RETURN, {ssShift}, 13);
  EXPECT_TRUE(Beeps.empty());
  EXPECT_EQ(D().ItemCount(), 1);

  // Typing over a selection in a read-only editor: refused at key-down and at key-press.
  E->SetEditorOptions(RVDefaultEditorOptions);
  E->SetReadOnly(true);
  E->SetSelectionBounds(0, 2, 0, 4);
  Beeps.clear();
  Key('X', {}, u'x');
  EXPECT_EQ(Beeps.size(), 2u);
  EXPECT_EQ(D().GetItemTextW(0), u"abcd");
}

TEST_F(EditorKeysTest, TypingThroughKeyMessages) {
  MakeEditor();
  struct Case {
    const char* Name;
    const char16_t* Text;
    Integer Caret;
    std::function<void(EditorKeysTest&)> Keys;
    const char16_t* Result;
  };
  const Case cases[] = {
      {"letter", u"ad", 2, [](EditorKeysTest& t) { t.Key('B', {ssShift}, u'B'); }, u"aBd"},
      {"Alt+X to the character", u"20AC", 5, [](EditorKeysTest& t) { t.Key('X', {ssAlt}, u'x'); }, u"\u20AC"},
      {"Alt+X and back", u"20AC", 5,
       [](EditorKeysTest& t) {
         t.Key('X', {ssAlt}, u'x');
         t.Key('X', {ssAlt}, u'x');
       },
       u"20AC"},
      {"Alt 0233", u"", 1, [](EditorKeysTest& t) { t.AltCode({0, 2, 3, 3}, 0xE9); }, u"\u00E9"},
      {"Alt 0128", u"", 1, [](EditorKeysTest& t) { t.AltCode({0, 1, 2, 8}, 0x20AC); }, u"\u20AC"},
      {"Alt 0129", u"", 1, [](EditorKeysTest& t) { t.AltCode({0, 1, 2, 9}, 0x81); }, u"\u0081"},
      {"Alt 128 is the platform's", u"", 1, [](EditorKeysTest& t) { t.AltCode({1, 2, 8}, 0xC7); }, u"\u00C7"},
      {"Alt 055296 types nothing", u"", 1, [](EditorKeysTest& t) { t.AltCode({0, 5, 5, 2, 9, 6}, u'?'); }, u""},
      {"Enter", u"abcd", 3, [](EditorKeysTest& t) { t.Key(VK_RETURN, {}, 13); }, u"ab\ncd"},
      {"Backspace", u"abcd", 3, [](EditorKeysTest& t) { t.Key(VK_BACK, {}, 8); }, u"acd"},
      {"Ctrl+Backspace", u"ab cd", 6, [](EditorKeysTest& t) { t.Key(VK_BACK, {ssCtrl}, 127); }, u"ab "},
      {"Delete", u"abcd", 3, [](EditorKeysTest& t) { t.Key(VK_DELETE); }, u"abd"},
      {"Delete joins", u"ab", 3, [](EditorKeysTest& t) { t.Key(VK_DELETE); }, u"abcd"},
      {"beyond the basic plane", u"ab", 2,
       [](EditorKeysTest& t) { t.Editor()->Perform(WM_UNICHAR, 0x1F600, 0); }, u"a\U0001F600b"},
      {"and one Backspace takes it", u"ab", 2,
       [](EditorKeysTest& t) {
         t.Editor()->Perform(WM_UNICHAR, 0x1F600, 0);
         t.Key(VK_BACK, {}, 8);
       },
       u"ab"},
  };
  for (const Case& c : cases) {
    E->Clear();
    Doc({c.Text});
    if (std::string(c.Name) == "Delete joins") E->AddNL(u"cd", 0, 0);
    E->Format();
    Caret(0, c.Caret);
    c.Keys(*this);
    TRVUnicodeString text;
    for (Integer i = 0; i < D().ItemCount(); ++i) {
      if (i > 0 && D().IsParaStart(i)) text += u"\n";
      text += D().GetItemTextW(i);
    }
    EXPECT_EQ(text, c.Result) << c.Name;
  }
}

TEST_F(EditorKeysTest, TabsSelectionsAndReadOnly) {
  MakeEditor();
  Doc({u"ab"});
  Caret(0, 2);
  Style.SetSpacesInTab(4);
  Key(VK_TAB, {}, 9);
  EXPECT_EQ(D().GetItemTextW(0), u"a    b");
  Style.SetSpacesInTab(0);
  Key(VK_TAB, {}, 9);
  ASSERT_EQ(D().ItemCount(), 3);
  EXPECT_EQ(D().GetItem(1)->StyleNo, -12);
  // Ctrl+Tab: the platform types nothing; the editor posts the tab itself.
  E->Clear();
  Doc({u"ab"});
  Caret(0, 2);
  Key(VK_TAB, {ssCtrl});
  EXPECT_EQ(D().ItemCount(), 1);
  Application()->ProcessMessages();
  EXPECT_EQ(D().ItemCount(), 3);

  // A letter over a selection: deleted at key-down, typed at key-press.
  E->Clear();
  Doc({u"abcd"});
  E->SetSelectionBounds(0, 2, 0, 4);
  SetShift({});
  E->Perform(WM_KEYDOWN, 'X', 1);
  EXPECT_EQ(D().GetItemTextW(0), u"ad");
  E->Perform(WM_CHAR, u'x', 1);
  EXPECT_EQ(D().GetItemTextW(0), u"axd");
}

TEST_F(EditorKeysTest, UndoLimitTwoKeepsTheLastTwoKeySteps) {
  MakeEditor();
  Doc({u""});
  Caret(0, 1);
  E->SetUndoLimit(2);
  Key('A', {}, u'a');
  Key(VK_RETURN, {}, 13);
  Key('B', {}, u'b');
  ASSERT_EQ(D().ItemCount(), 2);
  Key('Z', {ssCtrl}, 26);
  Key('Z', {ssCtrl}, 26);
  EXPECT_EQ(D().ItemCount(), 1);
  EXPECT_EQ(D().GetItemTextW(0), u"a");
  EXPECT_EQ(E->UndoAction(), rvutNone);
}

TEST_F(EditorKeysTest, TheCommittedCompositionIsOneStep) {
  MakeEditor();
  Doc({u"ab"});
  Caret(0, 2);
  HWND wnd = E->WindowHandle();
  RVImeCommit(wnd, u"\u65E5\u672C");
  EXPECT_EQ(D().GetItemTextW(0), u"a\u65E5\u672Cb");
  EXPECT_EQ(E->UndoAction(), rvutInsert);
  E->Undo();
  EXPECT_EQ(D().GetItemTextW(0), u"ab");
  EXPECT_EQ(E->UndoAction(), rvutNone);
}

// ---------------------------------------------------------------------------------------------
// Undo and redo

TEST_F(EditorKeysTest, UndoAndRedoThroughKeysAndMessages) {
  MakeEditor();
  Doc({u"abc"});
  Style.SetUseSound(true);
  Beeps.clear();
  // Nothing to undo: WM_UNDO answers 0 and the document beeps.
  EXPECT_EQ(E->Perform(WM_UNDO, 0, 0), 0);
  EXPECT_EQ(Beeps, std::vector<TBeepKind>{bkBeep});
  EXPECT_EQ(E->Perform(EM_CANUNDO, 0, 0), 0);

  Edit(u"x");
  EXPECT_EQ(E->Perform(EM_CANUNDO, 0, 0), 1);
  EXPECT_EQ(E->Perform(EM_UNDO, 0, 0), 1);
  EXPECT_EQ(D().GetItemTextW(0), u"abc");
  EXPECT_EQ(E->Perform(EM_CANREDO, 0, 0), 1);
  EXPECT_EQ(E->Perform(EM_REDO, 0, 0), 1);
  EXPECT_EQ(D().GetItemTextW(0), u"xabc");
  EXPECT_EQ(E->Perform(EM_REDO, 0, 0), 0);

  // Ctrl+Z and Ctrl+Shift+Z, Alt+Backspace.
  Key('Z', {ssCtrl}, 26);
  EXPECT_EQ(D().GetItemTextW(0), u"abc");
  Key('Z', {ssCtrl, ssShift}, 26);
  EXPECT_EQ(D().GetItemTextW(0), u"xabc");
  Key(VK_BACK, {ssAlt}, 8);
  EXPECT_EQ(D().GetItemTextW(0), u"abc");

  // Read-only: the message beep, whatever UseSound says; nothing undone.
  Edit(u"y");
  E->SetReadOnly(true);
  Style.SetUseSound(false);
  Beeps.clear();
  E->Undo();
  E->Redo();
  EXPECT_EQ(Beeps, (std::vector<TBeepKind>{bkMessageBeep, bkMessageBeep}));
  EXPECT_EQ(D().GetItemTextW(0), u"yabc");
}

TEST_F(EditorKeysTest, UndoMessagesAnswerWhatHappened) {
  // One step to undo and one to redo; each message under each condition, with the document it
  // leaves. The "can" messages follow read-only (as EM_CANPASTE does), not a veto, which only
  // the change itself meets.
  struct {
    const char* Name;
    bool ReadOnly, Veto, Cleared;
    LRESULT CanUndo, CanRedo, Undo, Redo;
    const char16_t *AfterUndo, *AfterRedo;
  } cases[] = {
      {"free", false, false, false, 1, 1, 1, 1, u"xabc", u"yxabc"},
      {"read-only", true, false, false, 0, 0, 0, 0, u"yxabc", u"yxabc"},
      {"OnChanging says no", false, true, false, 1, 1, 0, 0, u"yxabc", u"yxabc"},
      {"nothing to undo or redo", false, false, true, 0, 0, 0, 0, u"yxabc", u"yxabc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeEditor();
    Doc({u"abc"});
    Edit(u"x");
    Edit(u"y");
    Edit(u"z");
    E->Undo();
    ASSERT_EQ(D().GetItemTextW(0), u"yxabc");
    if (c.Cleared) E->ClearUndo();
    E->SetReadOnly(c.ReadOnly);
    E->FOnChanging = [&](TCustomVazeVedaEdit*, bool& CanEdit) { CanEdit = !c.Veto; };
    EXPECT_EQ(E->Perform(EM_CANUNDO, 0, 0), c.CanUndo);
    EXPECT_EQ(E->Perform(EM_CANREDO, 0, 0), c.CanRedo);
    EXPECT_EQ(E->Perform(WM_UNDO, 0, 0), c.Undo);
    EXPECT_EQ(D().GetItemTextW(0), c.AfterUndo);
    EXPECT_EQ(E->Perform(EM_REDO, 0, 0), c.Redo);
    EXPECT_EQ(D().GetItemTextW(0), c.AfterRedo);
    EXPECT_EQ(E->Perform(EM_UNDO, 0, 0), c.Undo);
  }
}

TEST_F(EditorKeysTest, UndoLimitGroupsAndNames) {
  MakeEditor();
  Doc({u"abc"});
  E->SetUndoLimit(2);
  Edit(u"1");
  Edit(u"2");
  Edit(u"3");
  E->Undo();
  E->Undo();
  EXPECT_EQ(D().GetItemTextW(0), u"1abc");
  EXPECT_EQ(E->UndoAction(), rvutNone);

  // A Group2 bracket: one undo and one redo for three edits.
  E->SetUndoLimit(-1);
  E->ClearUndo();
  EXPECT_EQ(E->RedoAction(), rvutNone);
  E->BeginUndoCustomGroup2(u"Three");
  Edit(u"a");
  Edit(u"b");
  Edit(u"c");
  E->EndUndoCustomGroup2(u"Three");
  EXPECT_EQ(E->UndoName(), u"Three");
  Key('Z', {ssCtrl}, 26);
  EXPECT_EQ(D().GetItemTextW(0), u"1abc");
  Key('Z', {ssCtrl, ssShift}, 26);
  EXPECT_EQ(D().GetItemTextW(0), u"cba1abc");

  // A group opened by the application takes the changes that follow; its name is the step's.
  E->BeginUndoCustomGroup(u"Bold");
  D().Do_InsertSubstring(0, 1, u"B");
  EXPECT_EQ(E->UndoName(), u"Bold");
  EXPECT_EQ(E->UndoAction(), rvutCustom);
  D().EndUndoSequence();

  E->SetUndoGroupMode(true);
  EXPECT_THROW(E->BeginUndoGroup2(rvutInsert), EVazeVedaError);
  EXPECT_THROW(E->EndUndoGroup2(rvutInsert), EVazeVedaError);
  E->SetUndoGroupMode(false);
}

// Unhooks the cell editor from its outer editor when it is freed, as a table does with its
// in-place editor.
class TCellWatcher : public TComponent {
 public:
  TTestEditor* Outer = nullptr;
  bool Freed = false;
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove || !Outer || AComponent != Outer->Cell) return;
    Outer->Cell = nullptr;
    Outer->SilentReplaceChosenRVData(nullptr);
    Freed = true;
  }
};

TEST_F(EditorKeysTest, CtrlZInACellWithNothingToUndoUndoesTheOuterStepOnceTheCellIsGone) {
  MakeEditor();
  Doc({u"abc"});
  Edit(u"x");
  MakeCellEditor();
  TCellWatcher watcher;
  watcher.Outer = E;
  Cell->FreeNotification(&watcher);
  EXPECT_EQ(Cell->UndoAction(), rvutNone);
  EXPECT_EQ(E->UndoAction(), rvutInsert);
  Key('Z', {ssCtrl}, 26);
  // Posted, not yet run: the cell editor is still there.
  EXPECT_EQ(D().GetItemTextW(0), u"xabc");
  EXPECT_FALSE(watcher.Freed);
  // The fixture no longer owns it: the posted undo frees it.
  Cell = nullptr;
  Application()->ProcessMessages();
  EXPECT_TRUE(watcher.Freed);
  EXPECT_EQ(D().GetItemTextW(0), u"abc");
  EXPECT_EQ(E->RedoAction(), rvutInsert);
}

// ---------------------------------------------------------------------------------------------
// Search, lines, page breaks and text flow

TEST_F(EditorKeysTest, SearchStartsAtTheCaretAndSelectsTheMatch) {
  MakeEditor();
  Doc({u"abc", u"xabc"});
  // The caret at the end of the first item: the search begins with the next one.
  Caret(0, 4);
  ASSERT_TRUE(E->SearchTextW(u"abc", TRVESearchOptions{rvseoDown}));
  Integer sNo, sOffs, eNo, eOffs;
  Sel(sNo, sOffs, eNo, eOffs);
  EXPECT_EQ(sNo, 1);
  EXPECT_EQ(sOffs, 2);
  EXPECT_EQ(eNo, 1);
  EXPECT_EQ(eOffs, 5);
  EXPECT_EQ(D().GetCurItemNo(), 1);
  EXPECT_EQ(D().GetOffsetInCurItem(), 5);
  // Up: the caret at the match's start.
  Caret(1, 1);
  ASSERT_TRUE(E->SearchTextW(u"ab", TRVESearchOptions{}));
  EXPECT_EQ(D().GetCurItemNo(), 0);
  EXPECT_EQ(D().GetOffsetInCurItem(), 1);
  // 8-bit text in the default code page.
  E->Clear();
  Doc({u"\u00E9t\u00E9"});
  Caret(0, 1);
  Style.SetDefCodePage(1252);
  EXPECT_TRUE(E->SearchTextA("\xE9t", TRVESearchOptions{rvseoDown}));
  Caret(0, 1);
  Style.SetDefCodePage(1251);
  EXPECT_FALSE(E->SearchTextA("\xE9t", TRVESearchOptions{rvseoDown}));
}

TEST_F(EditorKeysTest, AWholeWordSearchFromTheCaretJudgesTheWordsAroundIt) {
  MakeEditor();
  // "foobar bar", then "foo" and "bar" in two styles as one word.
  E->AddNL(u"foobar bar", 0, 0);
  E->AddNL(u"foo", 0, 0);
  E->AddNL(u"bar", 1, -1);
  E->Format();
  struct {
    const char16_t* Pattern;
    bool Down;
    Integer CaretNo, CaretOffs;
    std::vector<Integer> Want;  // the match's bounds; empty: none
  } cases[] = {
      {u"bar", true, 0, 4, {0, 8, 0, 11}},
      {u"foo", false, 0, 4, {}},
      {u"foo", true, 0, 8, {}},
      {u"bar", false, 2, 4, {0, 8, 0, 11}},
      {u"bar", true, 2, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Pattern, c.Pattern + std::char_traits<char16_t>::length(c.Pattern)) +
                 (c.Down ? " down" : " up"));
    Caret(c.CaretNo, c.CaretOffs);
    TRVESearchOptions options{rvseoWholeWord};
    if (c.Down) options.Include(rvseoDown);
    ASSERT_EQ(E->SearchTextW(c.Pattern, options), !c.Want.empty());
    if (c.Want.empty()) continue;
    Integer sNo, sOffs, eNo, eOffs;
    E->GetSelectionBounds(sNo, sOffs, eNo, eOffs, true);
    EXPECT_EQ(std::vector<Integer>({sNo, sOffs, eNo, eOffs}), c.Want);
  }
}

TEST_F(EditorKeysTest, CurrentLineAndColumn) {
  MakeEditor();
  Doc({u"abc", u"defg"});
  Caret(1, 3);
  Integer line = 0, col = 0;
  E->GetCurrentLineCol(line, col);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(col, 3);
  E->SelectCurrentLine();
  Integer sNo, sOffs, eNo, eOffs;
  Sel(sNo, sOffs, eNo, eOffs);
  EXPECT_EQ(sNo, 1);
  EXPECT_EQ(eNo, 1);
  EXPECT_EQ(eOffs - sOffs, 4);
}

TEST_F(EditorKeysTest, PageBreaksAndTextFlowAreOneStepEachAndRefusedInACell) {
  MakeEditor();
  Doc({u"abc", u"def"});
  D().GetItem(1)->SetPageBreakBefore(true);
  Caret(1, 2);
  E->RemoveCurrentPageBreak();
  EXPECT_FALSE(D().GetItem(1)->PageBreakBefore());
  EXPECT_EQ(E->UndoAction(), rvutRemovePageBreak);
  E->Undo();
  EXPECT_TRUE(D().GetItem(1)->PageBreakBefore());

  E->ClearTextFlow(true, false);
  EXPECT_TRUE(D().GetItem(1)->ClearLeft());
  EXPECT_FALSE(D().GetItem(1)->ClearRight());
  EXPECT_EQ(E->UndoAction(), rvutTextFlow);
  // The step is closed: the next change opens its own.
  Edit(u"x");
  EXPECT_EQ(E->UndoAction(), rvutInsert);

  MakeCellEditor();
  Beeps.clear();
  E->RemoveCurrentPageBreak();
  E->InsertPageBreak();
  EXPECT_EQ(Beeps, (std::vector<TBeepKind>{bkMessageBeep, bkMessageBeep}));
  EXPECT_TRUE(D().GetItem(1)->PageBreakBefore());
}

TEST_F(EditorKeysTest, BackspaceBeforeTheFirstItemRemovesItsPageBreakThroughTheEditor) {
  MakeEditor();
  Doc({u"abc", u"def"});
  D().GetItem(0)->SetPageBreakBefore(true);
  Caret(0, 1);
  const Integer undoCount = D().UndoList->Count();
  Key(VK_BACK, {}, 8);
  EXPECT_FALSE(D().GetItem(0)->PageBreakBefore());
  EXPECT_EQ(D().GetItemTextW(0), u"abc");
  EXPECT_EQ(D().UndoList->Count(), undoCount + 1);
  EXPECT_EQ(E->UndoAction(), rvutRemovePageBreak);
  Key('Z', {ssCtrl}, 26);
  EXPECT_TRUE(D().GetItem(0)->PageBreakBefore());
  EXPECT_EQ(E->UndoAction(), rvutNone);
}

// In group mode typed characters join the step of the change before them, with a Backspace
// after them: one Ctrl+Z takes the whole step back and one Ctrl+Shift+Z replays it.
TEST_F(EditorKeysTest, TypingInAGroupStepIsUndoneAndRedoneWithItsStep) {
  MakeEditor();
  Doc({u"xy"});
  const std::string before = SaveRVFText(D());
  E->SetUndoGroupMode(true);
  Edit(u"Q", 1);
  Caret(0, 3);
  Key('A', {}, u'a');
  Key('B', {}, u'b');
  Key(VK_BACK, {}, 8);
  E->SetUndoGroupMode(false);
  ASSERT_EQ(D().GetItemTextW(0), u"Qxay");
  ASSERT_EQ(D().UndoList->Count(), 1);
  const std::string after = SaveRVFText(D());
  Key('Z', {ssCtrl}, 26);
  EXPECT_EQ(SaveRVFText(D()), before);
  EXPECT_EQ(E->UndoAction(), rvutNone);
  EXPECT_EQ(LayoutFault(D()), "");
  Key('Z', {ssCtrl, ssShift}, 26);
  EXPECT_EQ(SaveRVFText(D()), after);
  EXPECT_EQ(E->RedoAction(), rvutNone);
  Key('Z', {ssCtrl}, 26);
  EXPECT_EQ(SaveRVFText(D()), before);
}

// The list operations work through the top-level editor's data, each one closed rvutList step.
TEST_F(EditorKeysTest, ListOperationsAreOneStepEach) {
  RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
  TRVListInfo* list = Style.ListStyles()->Add();
  for (Integer n = 0; n < 2; ++n) {
    TRVListLevel* level = list->Levels()->Add();
    level->SetListType(rvlstDecimal);
    level->SetFormatString(u"%" + UnicodeString(1, char16_t(u'0' + n)) + u":s.");
    level->SetLeftIndent(24 + 20 * n);
  }
  MakeEditor();
  Doc({u"abc"});
  Caret(0, 2);
  auto markerLevel = [&]() -> Integer {
    auto* m = dynamic_cast<TRVMarkerItemInfo*>(D().GetItem(0));
    return m ? m->Level : -1;
  };
  auto expectOneListStep = [&](const std::function<void()>& Op, Integer Level) {
    const Integer steps = D().UndoList->Count();
    const Integer levelBefore = markerLevel();
    Op();
    EXPECT_EQ(markerLevel(), Level);
    EXPECT_EQ(D().UndoList->Count(), steps + 1);
    EXPECT_EQ(E->UndoAction(), rvutList);
    EXPECT_EQ(LayoutFault(D()), "");
    // The step is closed: the next change opens its own.
    Key('X', {}, u'x');
    EXPECT_EQ(E->UndoAction(), rvutTyping);
    E->Undo();
    E->Undo();
    EXPECT_EQ(markerLevel(), levelBefore);
    E->Redo();
    EXPECT_EQ(markerLevel(), Level);
  };
  expectOneListStep([&] { E->ApplyListStyle(0, 0, 1, false, false); }, 0);
  expectOneListStep([&] { E->ChangeListLevels(1); }, 1);
  expectOneListStep([&] { E->RemoveLists(false); }, -1);
}

// ---------------------------------------------------------------------------------------------
// The input method

TEST_F(EditorKeysTest, CompositionWindowByAreaOrByPointForKorean) {
  MakeEditor();
  E->SetLeftMargin(10);
  E->SetRightMargin(20);
  TParaInfo* para = Style.ParaStyles()->GetItem(0);
  para->SetLeftIndent(7);
  para->SetRightIndent(3);
  Doc({u"abc"});
  Caret(0, 2);
  ActivateKeyboardLayout(reinterpret_cast<HKL>(0x04090409), 0);
  COMPOSITIONFORM form;
  E->GetIMECompositionForm(form);
  EXPECT_EQ(form.dwStyle, CFS_RECT);
  EXPECT_EQ(form.rcArea.left, 17);
  EXPECT_EQ(form.rcArea.right, E->ClientWidth() - 23);
  EXPECT_EQ(form.rcArea.top, 0);
  const TPoint caret = D().GetIMEWinCoord();
  EXPECT_EQ(form.ptCurrentPos.x, std::max<LONG>(caret.X, 17));
  EXPECT_EQ(form.ptCurrentPos.y, std::max<LONG>(caret.Y, 0));

  ActivateKeyboardLayout(reinterpret_cast<HKL>(0x04120412), 0);
  COMPOSITIONFORM korean;
  E->GetIMECompositionForm(korean);
  EXPECT_EQ(korean.dwStyle, CFS_POINT);
  EXPECT_EQ(korean.rcArea.left, form.ptCurrentPos.x);
  EXPECT_EQ(korean.rcArea.top, form.ptCurrentPos.y + 1);

  // The window's context follows the composition's start.
  E->Perform(WM_IME_STARTCOMPOSITION, 0, 0);
  HIMC imc = ImmGetContext(E->WindowHandle());
  COMPOSITIONFORM stored;
  ASSERT_TRUE(ImmGetCompositionWindow(imc, &stored));
  EXPECT_EQ(stored.dwStyle, CFS_POINT);
  LOGFONTW font{};
  EXPECT_TRUE(ImmGetCompositionFontW(imc, &font));
  ImmReleaseContext(E->WindowHandle(), imc);
}

TEST_F(EditorKeysTest, AMousePressCommitsTheCompositionFirst) {
  MakeEditor();
  Doc({u"abc"});
  Caret(0, 1);
  std::vector<UINT> messages;
  HWND wnd = E->WindowHandle();
  RVImeComposition(wnd, u"\u306B\u307B");
  UnicodeString preedit;
  COMPOSITIONFORM form;
  EXPECT_TRUE(RVImeComposing(wnd, preedit, form, nullptr));
  EXPECT_EQ(preedit, u"\u306B\u307B");
  // The pre-edit text is no part of the document.
  EXPECT_EQ(D().GetItemTextW(0), u"abc");
  E->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  E->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_FALSE(RVImeComposing(wnd, preedit, form, nullptr));
  HIMC imc = ImmGetContext(wnd);
  UnicodeString result(2, u'\0');
  EXPECT_EQ(ImmGetCompositionStringW(imc, GCS_RESULTSTR, result.data(), 4), 4);
  EXPECT_EQ(result, u"\u306B\u307B");
  ImmReleaseContext(wnd, imc);
  EXPECT_EQ(D().GetItemTextW(0).substr(0, 2), u"\u306B\u307B");
}

}  // namespace

namespace {

// A Backspace right after typing is a step of its own: undo gives the character back, then takes
// the typed characters away one per Ctrl+Z; redo replays the same states forwards. Each state has
// the RVF bytes, the caret and the layout it had when it was first reached.
TEST_F(EditorKeysTest, BackspaceAfterTypingIsUndoneByItself) {
  MakeEditor();
  Doc({u"xy"});
  Caret(0, 2);
  struct TState {
    std::u16string Text;
    Integer Offs;
    std::string RVF;
  };
  std::vector<TState> states;
  auto snap = [&] { states.push_back({D().GetItemTextW(0), D().GetOffsetInCurItem(), SaveRVFText(D())}); };
  auto expectState = [&](const TState& s, const char* When) {
    SCOPED_TRACE(When);
    EXPECT_EQ(D().GetItemTextW(0), s.Text);
    EXPECT_EQ(D().GetOffsetInCurItem(), s.Offs);
    EXPECT_EQ(SaveRVFText(D()), s.RVF);
    EXPECT_EQ(LayoutFault(D()), "");
  };
  snap();
  Key('A', {}, u'a');
  snap();
  Key('B', {}, u'b');
  snap();
  Key(VK_BACK, {}, 8);
  snap();
  ASSERT_EQ(states.back().Text, u"xay");
  EXPECT_EQ(E->UndoAction(), rvutDelete);
  for (int i = 2; i >= 0; --i) {
    Key('Z', {ssCtrl}, 26);
    expectState(states[i], "undo");
  }
  EXPECT_EQ(E->UndoAction(), rvutNone);
  for (int i = 1; i <= 3; ++i) {
    Key('Z', {ssCtrl, ssShift}, 26);
    expectState(states[i], "redo");
  }
  EXPECT_EQ(E->RedoAction(), rvutNone);
}

// A selection whose two ends are one caret place on either side of an item boundary selects
// nothing: a key edits at the caret, and afterwards the selection is that caret, whichever end
// came first. Typing "ab" after the key then gives both letters, at the caret.
TEST_F(EditorKeysTest, AnEditAtTheCaretLeavesNoSelectionBehindWhenTheEndsMeetAcrossItems) {
  RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
  TRVListLevel* level = Style.ListStyles()->Add()->Levels()->Add();
  level->SetListType(rvlstBullet);
  level->SetLeftIndent(24);
  MakeEditor();
  Style.SetSpacesInTab(0);
  struct TDoc {
    const char* Name;
    std::function<void()> Build;
    Integer First;  // the item before the boundary
    bool TextFirst, TextSecond;
    Integer FirstEnd;  // the offset after it
  };
  auto picture = [this](bool Same) { E->AddItem(u"", NewPictureItem(D(), 20, 20, Same ? -1 : 0, false)); };
  auto tab = [this] { E->AddItem(u"", NewTabItem(D(), -1, false)); };
  const TDoc docs[] = {
      {"a picture, a tab", [=] { picture(false); tab(); }, 0, false, false, 1},
      {"a text, a tab", [=, this] { E->AddNL(u"xy", 0, 0); tab(); }, 0, true, false, 3},
      {"a text, a picture", [=, this] { E->AddNL(u"xy", 0, 0); picture(true); }, 0, true, false, 3},
      {"a note, a picture", [=, this] { E->AddItem(u"", NewFootnoteItem(D(), u"n", 0, false)); picture(true); }, 0,
       false, false, 1},
      {"two pictures", [=] { picture(false); picture(true); }, 0, false, false, 1},
      {"texts in two styles", [this] { E->AddNL(u"xy", 0, 0); E->AddNL(u"zw", 1, -1); }, 0, true, true, 3},
      {"texts in two styles in a list",
       [this] {
         E->AddItem(u"", NewMarkerItem(D(), 0));
         E->AddNL(u"xy", 0, -1);
         E->AddNL(u"zw", 1, -1);
       },
       1, true, true, 3},
  };
  // What the key leaves, as the document would read (below) with "|" for the caret, from what
  // the items on either side of the boundary read.
  struct TKey {
    const char* Name;
    std::function<void()> Press;
    std::function<std::u16string(const TDoc&, std::u16string Before, std::u16string After)> Leaves;
  };
  const TKey keys[] = {
      {"Delete", [this] { Key(VK_DELETE); },
       [](const TDoc& d, auto a, auto b) { return a + u"|" + (d.TextSecond ? b.substr(1) : u""); }},
      {"Backspace", [this] { Key(VK_BACK, {}, 8); },
       [](const TDoc& d, auto a, auto b) { return (d.TextFirst ? a.substr(0, a.size() - 1) : u"") + u"|" + b; }},
      {"a letter", [this] { Key('A', {}, u'a'); }, [](const TDoc&, auto a, auto b) { return a + u"a|" + b; }},
      {"Enter", [this] { Key(VK_RETURN, {}, 13); }, [](const TDoc&, auto a, auto b) { return a + u"\n|" + b; }},
      {"Tab", [this] { Key(VK_TAB, {}, 9); }, [](const TDoc&, auto a, auto b) { return a + u"T|" + b; }},
      {"a character beyond the basic plane", [this] { E->Perform(WM_UNICHAR, 0x1F600, 0); },
       [](const TDoc&, auto a, auto b) { return a + u"\U0001F600|" + b; }},
      {"text pasted",
       [this] {
         Clipboard()->SetAsText(u"cd");
         E->Perform(WM_PASTE, 0, 0);
       },
       [](const TDoc&, auto a, auto b) { return a + u"cd|" + b; }},
      {"Right", [this] { Key(VK_RIGHT); },
       [](const TDoc& d, auto a, auto b) {
         return d.TextSecond ? a + b.substr(0, 1) + u"|" + b.substr(1) : a + b + u"|";
       }},
      {"a picture inserted",
       [this] {
         auto* bmp = new TBitmap();
         bmp->SetSize(8, 8);
         E->InsertPicture(u"", bmp, rvvaBaseline);
       },
       [](const TDoc&, auto a, auto b) { return a + u"P|" + b; }},
  };
  // The document as one string: text as it is, "P" a picture, "T" a tab, "N" a note, nothing for
  // a list marker, a new line between paragraphs.
  auto text = [&] {
    std::u16string s;
    for (Integer i = 0; i < D().ItemCount(); ++i) {
      if (i > 0 && D().IsParaStart(i)) s += u"\n";
      const Integer style = D().GetItemStyle(i);
      if (style >= 0)
        s += D().GetItemTextW(i);
      else if (style != -11)
        s += style == -12 ? u"T" : dynamic_cast<TRVFootnoteItemInfo*>(D().GetItem(i)) ? u"N" : u"P";
    }
    return s;
  };
  auto bounds = [&] {
    Integer sNo, sOffs, eNo, eOffs;
    E->GetSelectionBounds(sNo, sOffs, eNo, eOffs, false);
    return std::vector<Integer>{sNo, sOffs, eNo, eOffs};
  };
  // The selection must be the caret, at an item position that exists.
  auto expectCaretOnly = [&](const char* When) {
    SCOPED_TRACE(When);
    const std::vector<Integer> b = bounds();
    EXPECT_EQ(b, (std::vector<Integer>{D().GetCurItemNo(), D().GetOffsetInCurItem(), D().GetCurItemNo(),
                                       D().GetOffsetInCurItem()}));
    EXPECT_TRUE(b[0] >= 0 && b[0] < D().ItemCount() && b[1] >= D().GetOffsBeforeItem(b[0]) &&
                b[1] <= D().GetOffsAfterItem(b[0]));
  };
  for (const TDoc& doc : docs)
    for (const TKey& key : keys)
      for (bool endFirst : {true, false}) {
        SCOPED_TRACE(std::string(doc.Name) + ", " + key.Name + (endFirst ? ", the end first" : ", the start first"));
        E->Clear();
        doc.Build();
        E->Format();
        const std::u16string before = text().substr(0, doc.TextFirst ? 2 : 1), after = text().substr(before.size());
        const Integer next = doc.First + 1, nextStart = doc.TextSecond ? 1 : 0;
        if (endFirst) {
          E->SetSelectionBounds(next, nextStart, doc.First, doc.FirstEnd);
          ASSERT_EQ(bounds(), (std::vector<Integer>{next, nextStart, doc.First, doc.FirstEnd}));
        } else {
          E->SetSelectionBounds(doc.First, doc.FirstEnd, next, nextStart);
        }
        key.Press();
        expectCaretOnly("after the key");
        Key('A', {}, u'a');
        Key('B', {}, u'b');
        expectCaretOnly("after typing");
        std::u16string expected = key.Leaves(doc, before, after);
        expected.replace(expected.find(u'|'), 1, u"ab");
        EXPECT_EQ(text(), expected);
        EXPECT_EQ(LayoutFault(D()), "");
      }
  // Where the first keys leave the caret in a picture followed by a tab.
  struct {
    const TKey& Key;
    std::vector<Integer> Bounds;
  } at[] = {{keys[0], {0, 1, 0, 1}}, {keys[1], {0, 0, 0, 0}}, {keys[2], {1, 2, 1, 2}}};
  for (auto& a : at) {
    E->Clear();
    docs[0].Build();
    E->Format();
    E->SetSelectionBounds(1, 0, 0, 1);
    a.Key.Press();
    EXPECT_EQ(bounds(), a.Bounds) << a.Key.Name;
  }
}

}  // namespace

namespace {

// Whether a UTF-16 unit of a surrogate pair stands alone in s.
bool HasLoneSurrogate(const std::u16string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (RVIsLowSurrogate(s[i])) return true;
    if (RVIsHighSurrogate(s[i])) {
      if (i + 1 >= s.size() || !RVIsLowSurrogate(s[i + 1])) return true;
      ++i;
    }
  }
  return false;
}

// The code points of s.
std::vector<char32_t> CodePoints(const std::u16string& s) {
  std::vector<char32_t> r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (RVIsHighSurrogate(s[i]) && i + 1 < s.size() && RVIsLowSurrogate(s[i + 1])) {
      r.push_back(RVSurrogatePairToCodePoint(s[i], s[i + 1]));
      ++i;
    } else {
      r.push_back(s[i]);
    }
  }
  return r;
}

std::u16string Utf16(const std::vector<char32_t>& Cps) {
  std::u16string s;
  for (char32_t c : Cps) s += RVCodePointToString(c);
  return s;
}

class AstralCharactersTest : public EditorKeysTest {
 public:
  // The whole text of the editor, paragraphs on lines of their own.
  std::u16string Text() {
    std::u16string t;
    for (Integer i = 0; i < D().ItemCount(); ++i) {
      if (i > 0 && D().IsParaStart(i)) t += u"\n";
      t += D().GetItemTextW(i);
    }
    return t;
  }
  void ExpectWhole(const char* When) {
    EXPECT_FALSE(HasLoneSurrogate(Text())) << When << ": a lone surrogate in " << UnicodeToUTF8(Text());
  }
  // Undo, then redo, step by step to the ends of both lists, the text whole at every step; the
  // texts passed on the way.
  std::vector<std::u16string> UndoAndRedoAll() {
    std::vector<std::u16string> seen{Text()};
    while (E->UndoAction() != rvutNone) {
      Key('Z', {ssCtrl}, 26);
      ExpectWhole("undo");
      seen.push_back(Text());
    }
    while (E->RedoAction() != rvutNone) {
      Key('Z', {ssCtrl, ssShift}, 26);
      ExpectWhole("redo");
      seen.push_back(Text());
    }
    return seen;
  }
};

// The clusters typed: a character beyond the basic plane alone, with a variation selector, with
// a combining mark, and a flag of two such characters.
const std::vector<std::vector<char32_t>> kClusters = {
    {0x1F600}, {0x1F3F3, 0xFE0F}, {0x1D400, 0x0301}, {0x1F1EB, 0x1F1F7}};

// Each path by which a character comes: its halves as two character messages, the Unicode
// character message, the input method's result, an Alt code, Alt+X after its code (typed after a
// letter that is no hexadecimal digit). Typed at the caret between "z" and "b", undone and redone
// step by step: no step leaves half a pair, and typing, whose undo takes one character at a
// time, passes exactly the states it was typed in.
TEST_F(AstralCharactersTest, TypedThroughEveryPathUndoneAndRedoneWhole) {
  MakeEditor();
  struct TPath {
    const char* Name;
    bool Typing;  // undo takes one character at a time
    std::function<void(AstralCharactersTest&, char32_t)> Type;
  };
  const TPath paths[] = {
      {"WM_CHAR halves", true,
       [](AstralCharactersTest& t, char32_t c) {
         const std::u16string units = RVCodePointToString(c);
         for (char16_t u : units) {
           t.Editor()->Perform(WM_CHAR, u, 1);
           t.ExpectWhole("after a character message");
         }
       }},
      {"WM_UNICHAR", true, [](AstralCharactersTest& t, char32_t c) { t.Editor()->Perform(WM_UNICHAR, c, 0); }},
      {"input method", false,
       [](AstralCharactersTest& t, char32_t c) { RVImeCommit(t.Editor()->WindowHandle(), RVCodePointToString(c)); }},
      {"Alt code", false,
       [](AstralCharactersTest& t, char32_t c) {
         std::vector<int> digits{0};
         for (char d : std::to_string(static_cast<uint32_t>(c))) digits.push_back(d - '0');
         t.AltCode(digits, u'?');
       }},
      {"Alt+X", false,
       [](AstralCharactersTest& t, char32_t c) {
         for (char16_t d : IntToHex(static_cast<Integer>(c), 4)) t.Editor()->Perform(WM_CHAR, d, 1);
         t.Key('X', {ssAlt}, u'x');
       }},
  };
  for (const TPath& path : paths)
    for (const std::vector<char32_t>& cluster : kClusters) {
      SCOPED_TRACE(std::string(path.Name) + " " + UnicodeToUTF8(Utf16(cluster)));
      E->Clear();
      Doc({u"zb"});
      Caret(0, 2);
      std::vector<std::u16string> typed{Text()};
      for (char32_t c : cluster) {
        path.Type(*this, c);
        ExpectWhole("typed");
        typed.push_back(Text());
      }
      ASSERT_EQ(Text(), u"z" + Utf16(cluster) + u"b");
      const std::vector<std::u16string> seen = UndoAndRedoAll();
      if (path.Typing) {
        // Back through the states typed, then forward through them again.
        std::vector<std::u16string> expected(typed.rbegin(), typed.rend());
        expected.insert(expected.end(), typed.begin() + 1, typed.end());
        EXPECT_EQ(seen, expected);
      } else {
        EXPECT_EQ(seen[seen.size() / 2], u"zb");
        EXPECT_EQ(seen.back(), typed.back());
      }
    }
}

// Halves of surrogate pairs that arrive as character messages and make no pair are dropped; a
// high half waits for its low half, whatever came before it.
TEST_F(AstralCharactersTest, HalvesThatMakeNoPairAreDropped) {
  MakeEditor();
  const char16_t high = 0xD83D, low = 0xDE00, otherHigh = 0xD83C;
  const struct {
    const char* Name;
    std::vector<char16_t> Units;
    std::u16string Result;
  } cases[] = {
      {"a high half, then a letter", {high, u'x'}, u"axb"},
      {"a low half alone", {low}, u"ab"},
      {"a low half after a letter", {u'x', low}, u"axb"},
      {"two high halves, then a low one", {otherHigh, high, low}, u"a\U0001F600b"},
      {"a high half typed last", {high}, u"ab"},
      {"a pair, then a high half and a letter", {high, low, high, u'y'}, u"a\U0001F600yb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    E->Clear();
    Doc({u"ab"});
    Caret(0, 2);
    for (char16_t u : c.Units) E->Perform(WM_CHAR, u, 1);
    EXPECT_EQ(Text(), c.Result);
    UndoAndRedoAll();
  }
  // A whole character between the halves: the high half that waited makes no pair with a low
  // half after it.
  E->Clear();
  Doc({u"ab"});
  Caret(0, 2);
  E->Perform(WM_CHAR, high, 1);
  E->Perform(WM_UNICHAR, 0x1F601, 0);
  E->Perform(WM_CHAR, low, 1);
  EXPECT_EQ(Text(), u"a\U0001F601b");
}

// A cluster that begins with a character beyond the basic plane is stepped over, deleted and
// selected as the same cluster that begins with a letter of the basic plane: the keys reach the
// same characters, counted in code points, in both.
TEST_F(AstralCharactersTest, ClustersBeginningWithAPairAreTreatedAsThoseBeginningWithALetter) {
  MakeEditor();
  // What each key sequence gives: the caret's place (in code points) after each key, or the
  // text after each key.
  struct TRun {
    std::vector<std::pair<Integer, Integer>> Carets;  // the selection's ends
    std::vector<std::vector<char32_t>> Texts;
  };
  auto codePointsBefore = [&](Integer ItemNo, Integer Offs) {
    return static_cast<Integer>(CodePoints(D().GetItemTextW(ItemNo).substr(0, static_cast<size_t>(Offs - 1))).size());
  };
  auto run = [&](const std::vector<char32_t>& Cluster, Integer StartCp, WORD Vk, TShiftState Shift, Integer Count) {
    E->Clear();
    std::vector<char32_t> all{u'a'};
    all.insert(all.end(), Cluster.begin(), Cluster.end());
    all.push_back(u'b');
    Doc({Utf16(all).c_str()});
    const std::u16string s = Utf16(all);
    Integer offs = 1;
    for (Integer k = 0; k < StartCp; ++k) offs += RVIsHighSurrogate(s[static_cast<size_t>(offs - 1)]) ? 2 : 1;
    Caret(0, offs);
    TRun r;
    for (Integer k = 0; k < Count; ++k) {
      Key(Vk, Shift, Vk == VK_BACK ? 8 : 0);
      ExpectWhole("after a key");
      Integer sNo, sOffs, eNo, eOffs;
      Sel(sNo, sOffs, eNo, eOffs);
      r.Carets.push_back({codePointsBefore(sNo, sOffs), codePointsBefore(eNo, eOffs)});
      r.Texts.push_back(CodePoints(Text()));
    }
    return r;
  };
  // The same text with the cluster's first character standing for a letter of the basic plane.
  auto asLetter = [](TRun r, char32_t First) {
    for (auto& t : r.Texts)
      for (char32_t& c : t)
        if (c == First) c = u'e';
    return r;
  };
  const struct {
    const char* Name;
    Integer StartCp;
    WORD Vk;
    TShiftState Shift;
    Integer Count;
  } keys[] = {
      {"Delete before the cluster", 1, VK_DELETE, {}, 2},
      {"Right through the text", 0, VK_RIGHT, {}, 5},
      {"Shift+Left from the end", 4, VK_LEFT, {ssShift}, 4},
      {"Shift+Right from the start", 0, VK_RIGHT, {ssShift}, 4},
      {"Backspace after the cluster", 3, VK_BACK, {}, 2},
  };
  for (const std::vector<char32_t>& cluster : {std::vector<char32_t>{0x1F3F3, 0xFE0F}, {0x1D400, 0x0301}})
    for (const auto& k : keys) {
      SCOPED_TRACE(std::string(k.Name) + " " + UnicodeToUTF8(Utf16(cluster)));
      std::vector<char32_t> letter = cluster;
      letter[0] = u'e';
      const TRun astral = asLetter(run(cluster, k.StartCp, k.Vk, k.Shift, k.Count), cluster[0]);
      const TRun basic = run(letter, k.StartCp, k.Vk, k.Shift, k.Count);
      EXPECT_EQ(astral.Carets, basic.Carets);
      EXPECT_EQ(astral.Texts, basic.Texts);
    }
  // Delete before the cluster takes it whole and leaves the caret before "b".
  E->Clear();
  Doc({u"a\U0001F3F3\uFE0Fb"});
  Caret(0, 2);
  Key(VK_DELETE);
  EXPECT_EQ(Text(), u"ab");
  EXPECT_EQ(D().GetOffsetInCurItem(), 2);
}

}  // namespace
