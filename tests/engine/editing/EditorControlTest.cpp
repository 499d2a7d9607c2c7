// The editor control driven by messages: its defaults and published properties, the dialog codes
// and focus handling, the change protocol (read-only, OnChanging, the mouse capture, the beep),
// the redo list after changes, the editor chain with a cell editor, painting suspended by
// BeginUpdate and exceptions raised inside message handlers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Cursors.h"
#include "EditorTestFixture.h"
#include "Ole2.h"
#include "RVDragDrop.h"
#include "RVEditRootProps.h"
#include "RVErrors.h"
#include "RVItem.h"
#include "TypInfo.h"

// Runs a live editor on a form through window messages, focus changes and direct calls, then
// compares what it leaves behind: document text, undo and redo lists, recorded carets and beeps,
// and the Sender of each event. Each test first calls MakeEditor; those that need text add it and
// call Format before touching items. Carets, Beeps and the event logs accumulate, so a test clears
// them just before the step it measures. With a cell editor open, calls on the outer editor act on
// the cell's document, while events still name the outer editor as Sender.
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TTestEditData, TRVEditRVData, TRVScroller*)

namespace {

class EditorControlTest : public EditorOnFormTest {};

TEST_F(EditorControlTest, DefaultsAndPublishedProperties) {
  MakeEditor();
  EXPECT_EQ(E->EditorOptions().Bits(), 18u);
  // The published defaults below repeat these masks in decimal: 0xBF is 191 and 0x1BF is 447. A
  // changed default has to be changed in both places, or the property information no longer
  // matches a newly made editor.
  EXPECT_EQ(E->AcceptDragDropFormats().Bits(), 0xBFu);
  EXPECT_EQ(E->AcceptPasteFormats().Bits(), 0x1BFu);
  EXPECT_TRUE(E->Flags.Contains(rvflRootEditor));
  EXPECT_FALSE(E->Flags.Contains(rvflUseJumps));
  EXPECT_FALSE(E->Flags.Contains(rvflUseExternalLeading));
  EXPECT_EQ(E->UndoLimit(), -1);
  EXPECT_EQ(E->RVCursor(), crIBeam);
  EXPECT_EQ(E->TabNavigation(), rvtnNone);
  EXPECT_EQ(E->LiveSpellingMode(), rvlspOnChange);
  EXPECT_FALSE(E->KeyboardScroll);
  EXPECT_FALSE(E->Modified());
  // Nothing to scroll: the vertical bar stays, disabled.
  EXPECT_TRUE(E->VDisableNoScroll());
  EXPECT_EQ(E->GerUrozEzadEdit(), E);

  // Each row pairs a property name with the default in its type information. The values checked
  // above on the live object have to agree with these.
  struct {
    const char* Name;
    Int64 Default;
  } published[] = {{"Cursor", crIBeam},          {"TabNavigation", rvtnNone}, {"UndoLimit", -1},
                   {"EditorOptions", 18},        {"AcceptDragDropFormats", 191}, {"AcceptPasteFormats", 447},
                   {"LiveSpellingMode", rvlspOnChange}, {"ReadOnly", 0}, {"LeftMargin", 5}};
  for (auto& p : published) {
    const TPropInfo* info = GetPropInfo(RUrozEzadEdit::StaticClass(), UTF8ToString(p.Name));
    ASSERT_NE(info, nullptr) << p.Name;
    EXPECT_TRUE(info->HasDefault) << p.Name;
    EXPECT_EQ(info->DefaultValue, p.Default) << p.Name;
  }
  EXPECT_EQ(GetPropInfo(RUrozEzadEdit::StaticClass(), u"CPEventKind"), nullptr);
  EXPECT_EQ(GetOrdProp(E, u"UndoLimit"), -1);

  try {
    // The setter has to raise here. If it returned normally, FAIL would record the failure and
    // leave the test, so the catch block is the passing path and also checks the message text.
    E->SetTabNavigation(rvtnTab);
    FAIL() << "an editor took Tab navigation";
  } catch (const EVazeVedaError& e) {
    EXPECT_EQ(UnicodeString(e.Message()), u"Not supported in editor");
  }
  E->SetTabNavigation(rvtnNone);
  EXPECT_EQ(E->TabNavigation(), rvtnNone);
}

TEST_F(EditorControlTest, TheDropTargetServesEveryWindowOfTheEditor) {
  MakeEditor();
  ASSERT_NE(E->FDropTarget, nullptr);
  IDropTarget* target = RVRegisteredDropTarget(E->Handle());
  EXPECT_EQ(target, static_cast<IDropTarget*>(E->FDropTarget));
  // A new window is registered with the same drop target.
  E->RecreateWnd();
  E->HandleNeeded();
  EXPECT_EQ(RVRegisteredDropTarget(E->Handle()), target);
  // The handle is saved because the editor can't be asked for it after the delete. The last check
  // needs it to show that destroying the editor also removed the drop target's registration.
  const HWND wnd = E->Handle();
  delete E;
  E = nullptr;
  EXPECT_EQ(RVRegisteredDropTarget(wnd), nullptr);
}

TEST_F(EditorControlTest, DialogCodesAndSpecialKeys) {
  MakeEditor();
  // The codes are sums of Win32 DLGC flags: arrows 1, Tab 2, all keys 4, characters 0x80. The
  // defaults give 0x87; rvoDoNotWantReturns drops the 4, leaving 0x83 and refusing Return; leaving
  // out rvoWantTabs drops the 2, leaving 0x85.
  struct {
    TRVEditorOptions Options;
    LRESULT DlgCode, WantsReturn;
  } cases[] = {
      {RVDefaultEditorOptions, 0x87, 1},
      {TRVEditorOptions{rvoCtrlJumps, rvoWantTabs, rvoDoNotWantReturns}, 0x83, 0},
      {TRVEditorOptions{rvoCtrlJumps}, 0x85, 1},
  };
  for (auto& c : cases) {
    E->SetEditorOptions(c.Options);
    EXPECT_EQ(SendMessage(E->Handle(), WM_GETDLGCODE, 0, 0), c.DlgCode) << c.Options.Bits();
    EXPECT_EQ(SendMessage(E->Handle(), CM_WANTSPECIALKEY, VK_RETURN, 0), c.WantsReturn) << c.Options.Bits();
    // Escape is refused under all three option sets, so the form can still use it, for example for
    // a Cancel button.
    EXPECT_EQ(SendMessage(E->Handle(), CM_WANTSPECIALKEY, VK_ESCAPE, 0), 0);
  }
  // Timer 3 is the custom caret's; the viewer's timers are not.
  SendMessage(E->Handle(), WM_TIMER, 3, 0);
  SendMessage(E->Handle(), WM_TIMER, 1, 0);
  EXPECT_EQ(D().CustomCaretTicks, 1);
  // What the dialog code says decides whether the form takes Tab.
  auto* other = new TEdit(Form.get());
  other->SetParent(Form.get());
  other->SetBounds(420, 10, 100, 21);
  other->SetTabStop(true);
  E->SetTabStop(true);
  E->SetFocus();
  E->SetEditorOptions(RVDefaultEditorOptions);
  EXPECT_FALSE(RVIsDialogKey(E, VK_TAB, 0));
  EXPECT_FALSE(RVIsDialogKey(E, VK_RETURN, 0));
  EXPECT_TRUE(E->Focused());
  // Without rvoWantTabs the dialog code lacks the Tab flag, so the same key that stayed in the
  // editor above is now taken by the form and moves the focus to the other tab stop.
  E->SetEditorOptions(TRVEditorOptions{rvoCtrlJumps});
  EXPECT_TRUE(RVIsDialogKey(E, VK_TAB, 0));
  EXPECT_TRUE(other->Focused());
}

TEST_F(EditorControlTest, FocusPlacesTheCaretAndLosingItDropsIt) {
  MakeEditor();
  auto* other = new TEdit(Form.get());
  other->SetParent(Form.get());
  other->SetBounds(420, 10, 100, 21);
  // An empty editor gets its first line and the caret when it gets the focus.
  D().Carets.clear();
  E->SetFocus();
  ASSERT_TRUE(E->Focused());
  EXPECT_EQ(D().ItemCount(), 1);
  ASSERT_FALSE(D().Carets.empty());
  // Gaining the focus must create the system caret anew, yet neither scroll the view nor change
  // the current text style. The three flags of the last recorded request state exactly that.
  EXPECT_TRUE(D().Carets.back().ForceCreate);
  EXPECT_FALSE(D().Carets.back().ScrollToCaret);
  EXPECT_TRUE(D().Carets.back().DontChangeStyle);
  EXPECT_EQ(RVGetCaretState().Owner, E->Handle());
  EXPECT_EQ(D().CaretDrawItemNo, 0);

  // Not while the document is being formatted.
  D().Carets.clear();
  D().State.Include(rvstFormatting);
  // The message is sent by hand because the editor already has the focus, and Windows sends no
  // WM_SETFOCUS when the focused window is focused again.
  SendMessage(E->Handle(), WM_SETFOCUS, 0, 0);
  D().State.Exclude(rvstFormatting);
  EXPECT_TRUE(D().Carets.empty());

  // Losing the focus makes the hyperlinks that Ctrl made live inactive and destroys the caret.
  D().BuildJumpsInfo(true);
  ASSERT_TRUE(E->Flags.Contains(rvflUseJumps));
  other->SetFocus();
  EXPECT_FALSE(E->Flags.Contains(rvflUseJumps));
  EXPECT_EQ(RVGetCaretState().Owner, nullptr);
  // Nothing of it while kill-focus events are off.
  E->SetFocus();
  ASSERT_EQ(RVGetCaretState().Owner, E->Handle());
  D().BuildJumpsInfo(true);
  D().State.Include(rvstNoKillFocusEvents);
  other->SetFocus();
  D().State.Exclude(rvstNoKillFocusEvents);
  EXPECT_TRUE(E->Flags.Contains(rvflUseJumps));
  // The editor still owns the caret although the other control now has the focus, because the
  // state flag made the editor skip its whole kill-focus handling.
  EXPECT_EQ(RVGetCaretState().Owner, E->Handle());
}

TEST_F(EditorControlTest, TheCaretFollowsTheScrolledDocument) {
  MakeEditor();
  // Sixty lines make the document taller than the control, so there is something to scroll.
  for (int i = 0; i < 60; ++i) E->AddNL(u"line", 0, 0);
  E->Format();
  E->SetFocus();
  ASSERT_EQ(RVGetCaretState().Owner, E->Handle());
  const LONG top = RVGetCaretState().Rect.top;
  E->SetVScrollPos(3);
  // The scroll position counts small steps, not pixels, so it is multiplied by the step size:
  // position 3 with a step of 10 would move the caret up by 30. The position is read back rather
  // than assumed, and the check for more than zero stops the test passing when nothing scrolled.
  const Integer moved = E->VScrollPos() * E->VSmallStep();
  ASSERT_GT(moved, 0);
  // Scrolling does not bring the caret back into view; it moves with its line.
  EXPECT_EQ(RVGetCaretState().Rect.top, top - moved);
  EXPECT_EQ(RVGetCaretState().Owner, E->Handle());
}

TEST_F(EditorControlTest, RefusedChangesBeepAndChangeNothing) {
  MakeEditor();
  E->AddNL(u"abc", 0, 0);
  E->Format();
  bool vetoed = false;
  E->FOnChanging = [&](TCustomVazeVedaEdit* Sender, bool& CanEdit) {
    EXPECT_EQ(Sender, E);
    CanEdit = !vetoed;
  };
  TCustomRVItemInfo* item = D().GetItem(0);
  // Each row sets the conditions for one BeforeChange call. Read-only mode and an OnChanging veto
  // refuse the change whoever asks, whereas a captured mouse refuses it only when the change does
  // not come from outside. A refusal beeps once if the style sheet allows sound.
  struct {
    const char* Name;
    bool ReadOnly, UseSound, Vetoed, Capture, FromOutside;
    bool Permitted;
    int Beeps;
  } cases[] = {
      {"read-only, sound", true, true, false, false, false, false, 1},
      {"read-only, silent", true, false, false, false, false, false, 0},
      {"read-only, from outside", true, true, false, false, true, false, 1},
      {"OnChanging says no", false, true, true, false, true, false, 1},
      {"an item holds the mouse", false, true, false, true, false, false, 1},
      {"an item holds the mouse, from outside", false, true, false, true, true, true, 0},
      {"free", false, true, false, false, false, true, 0},
  };
  for (auto& c : cases) {
    E->SetReadOnly(c.ReadOnly);
    Style.SetUseSound(c.UseSound);
    vetoed = c.Vetoed;
    D().EditPointerState().CaptureMouseItem = c.Capture ? item : nullptr;
    Beeps.clear();
    const Integer undoSteps = D().UndoList->Count();
    EXPECT_EQ(E->BeforeChange(c.FromOutside), c.Permitted) << c.Name;
    EXPECT_EQ(Beeps.size(), static_cast<size_t>(c.Beeps)) << c.Name;
    EXPECT_EQ(D().UndoList->Count(), undoSteps) << c.Name;
    EXPECT_EQ(D().ItemCount(), 1) << c.Name;
    EXPECT_FALSE(E->Modified()) << c.Name;
    // CanChange has no parameter for the origin, so it is compared only in rows from outside with
    // no mouse capture, here the third and fourth, which are both refused. It comes after the beep
    // count, so a beep of its own can't disturb that number.
    if (c.FromOutside && !c.Capture) { EXPECT_EQ(E->CanChange(), c.Permitted) << c.Name; }
  }
  D().EditPointerState().CaptureMouseItem = nullptr;
  for (TBeepKind kind : Beeps) EXPECT_EQ(kind, bkBeep);
  // The platform's message beep sounds whatever the style sheet says.
  Style.SetUseSound(false);
  Beeps.clear();
  MessageBeep(0);
  // With sound off in the style sheet this call adds nothing to the log, so the single entry is
  // the platform beep from the line before.
  D().Beep();
  EXPECT_EQ(Beeps, std::vector<TBeepKind>{bkMessageBeep});
}

TEST_F(EditorControlTest, ChangeClearsTheRedoListAndUndoKeepsIt) {
  MakeEditor();
  E->AddNL(u"abc", 0, 0);
  E->Format();
  Integer changes = 0;
  E->FOnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, E);
    ++changes;
  };
  // Performs one whole edit in the order the editor expects: ask permission, record the insertion
  // inside an undo sequence, lay the document out, then report the change. Offset 1 is before the
  // first character, so "y" turns "abc" into "yabc".
  auto edit = [&](const char16_t* s) {
    ASSERT_TRUE(E->BeforeChange(false));
    D().BeginUndoSequence(rvutInsert, true);
    D().Do_InsertSubstring(0, 1, s);
    D().EndUndoSequence();
    E->Format();
    E->Change();
  };
  edit(u"x");
  EXPECT_TRUE(E->Modified());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(E->UndoAction(), rvutInsert);

  // Undo reports its change itself and keeps the redo list.
  E->DoUndo(false);
  EXPECT_EQ(D().GetItemTextW(0), u"abc");
  EXPECT_EQ(E->RedoAction(), rvutInsert);
  // One notification came from the edit and one from the undo. A caller that also called Change
  // after DoUndo would report the same undo twice.
  EXPECT_EQ(changes, 2);

  edit(u"y");
  EXPECT_EQ(D().GetItemTextW(0), u"yabc");
  EXPECT_EQ(E->RedoAction(), rvutNone);
  EXPECT_EQ(D().RedoList->CurrentUndoType(), rvutNone);
  // The editor never clears the flag itself.
  EXPECT_TRUE(E->Modified());
}

TEST_F(EditorControlTest, DeletingTheSelectionAsksTheEditorsEvents) {
  MakeEditor();
  E->AddNL(u"abcdef", 0, 0);
  E->Format();
  std::vector<TObject*> senders;
  bool allow = false;
  E->FOnDeleting = [&](TObject* Sender, bool& CanDelete) {
    senders.push_back(Sender);
    CanDelete = allow;
  };
  std::vector<TRVUnicodeString> oldTexts;
  // NewTag is a reference: what the handler stores there becomes the item's tag, which is read
  // back after the loop. OldText still holds the text from before the deletion.
  E->FOnItemTextEdit = [&](TObject* Sender, const TRVUnicodeString& OldText, TCustomRVData*, Integer,
                           TRVTag& NewTag, Integer&) {
    senders.push_back(Sender);
    oldTexts.push_back(OldText);
    NewTag = u"edited";
  };
  Integer changes = 0;
  E->FOnChange = [&](TObject*) { ++changes; };
  Style.SetUseSound(true);
  // The rows share one document, so the one that really deletes has to be last. In the read-only
  // row the handler would allow the deletion, which leaves read-only mode as the only reason to
  // refuse.
  struct {
    const char* Name;
    bool ReadOnly, Allow;
    const char16_t* Text;
    size_t Beeps;
  } cases[] = {
      {"read-only", true, true, u"abcdef", 1},
      {"OnDeleting says no", false, false, u"abcdef", 1},
      {"deleted", false, true, u"adef", 0},
  };
  for (auto& c : cases) {
    E->SetReadOnly(c.ReadOnly);
    allow = c.Allow;
    Beeps.clear();
    // Offsets count from 1 and name the position before a character, so 2 to 4 covers "bc" and
    // "abcdef" becomes "adef".
    E->SetSelectionBounds(0, 2, 0, 4);
    E->DeleteSelection();
    EXPECT_EQ(D().GetItemTextW(0), c.Text) << c.Name;
    EXPECT_EQ(Beeps.size(), c.Beeps) << c.Name;
  }
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(oldTexts, std::vector<TRVUnicodeString>{u"abcdef"});
  EXPECT_EQ(D().GetItem(0)->Tag(), u"edited");
  for (TObject* sender : senders) EXPECT_EQ(sender, E);
  EXPECT_EQ(E->UndoAction(), rvutDelete);
  // Nothing selected: nothing asked, nothing changed.
  senders.clear();
  E->DeleteSelection();
  EXPECT_TRUE(senders.empty());
  EXPECT_EQ(changes, 1);

  EXPECT_FALSE(E->ClearTagOnStyleApp());
  E->SetEditorOptions(TRVEditorOptions{rvoClearTagOnStyleApp});
  EXPECT_TRUE(E->ClearTagOnStyleApp());
}

TEST_F(EditorControlTest, AChangeStartsLiveSpellingOnlyInItsMode) {
  MakeEditor();
  E->AddNL(u"abc", 0, 0);
  E->Format();
  E->FOnSpellingCheck = [](TObject*, const TRVUnicodeString&, Integer, bool& Misspelled) { Misspelled = false; };
  E->SetLiveSpellingMode(rvlspManualStart);
  E->Change();
  // The manual mode has to be tested first, while no worker exists yet. After the on-change mode
  // has started one, a null check could no longer show that Change left spelling alone.
  EXPECT_EQ(E->GetRootWordEnumThread(), nullptr);
  E->SetLiveSpellingMode(rvlspOnChange);
  E->Change();
  ASSERT_NE(E->GetRootWordEnumThread(), nullptr);
  // The next change stops the worker first and lets it go on after.
  EXPECT_TRUE(E->BeforeChange(false));
  E->Change();
  EXPECT_NE(E->GetRootWordEnumThread(), nullptr);
}

TEST_F(EditorControlTest, ReadOnlyMakesHyperlinksLiveUnlessTheyStayInactive) {
  MakeEditor();
  E->AddNL(u"abc", 0, 0);
  E->Format();
  auto live = [&] { return E->Flags.Contains(rvflUseJumps); };
  struct {
    bool NoReadOnlyJumps, LiveWhenReadOnly;
  } cases[] = {{false, true}, {true, false}};
  for (auto& c : cases) {
    TRVEditorOptions options = RVDefaultEditorOptions;
    if (c.NoReadOnlyJumps) options.Include(rvoNoReadOnlyJumps);
    E->SetEditorOptions(options);
    // Cleared for each row, so the two or more requests expected below must come from the two
    // SetReadOnly calls that follow.
    D().Carets.clear();
    E->SetReadOnly(true);
    EXPECT_EQ(live(), c.LiveWhenReadOnly) << c.NoReadOnlyJumps;
    EXPECT_TRUE(E->GetReadOnly());
    E->SetReadOnly(false);
    EXPECT_FALSE(live()) << c.NoReadOnlyJumps;
    // The caret is placed again each time (a read-only editor may hide it), its style kept.
    ASSERT_GE(D().Carets.size(), 2u);
    EXPECT_TRUE(D().Carets.back().DontChangeStyle);
  }
  // The plain setter has no side effect.
  D().Carets.clear();
  // Under these same default options SetReadOnly(true) made the links live in the first row. Their
  // staying inactive here is therefore due to SetFReadOnly, which changes the flag alone.
  E->SetEditorOptions(RVDefaultEditorOptions);
  E->SetFReadOnly(true);
  EXPECT_TRUE(E->GetReadOnly());
  EXPECT_FALSE(live());
  EXPECT_TRUE(D().Carets.empty());
  E->SetFReadOnly(false);
}

TEST_F(EditorControlTest, AssignEventsCopiesAllButChangeAndCaretGetOut) {
  MakeEditor();
  RUrozEzadEdit target(nullptr);
  int fromSource = 0, targetOwn = 0;
  E->FOnCaretMove = [&](TObject*) { ++fromSource; };
  E->FOnCurTextStyleChanged = [&](TObject*) { ++fromSource; };
  E->FOnChanging = [&](TCustomVazeVedaEdit*, bool&) { ++fromSource; };
  E->FOnAfterOleDrop = [&](TObject*) { ++fromSource; };
  E->FOnChange = [&](TObject*) { ADD_FAILURE() << "OnChange was copied"; };
  E->FOnCaretGetOut = [&](TObject*, TRVGetOutDirection) { ADD_FAILURE() << "OnCaretGetOut was copied"; };
  // The target gets its own two handlers before AssignEvents, so the count of 2 at the end shows
  // that they were neither replaced nor cleared. The other four events run the source's handlers
  // and count to 4.
  target.FOnChange = [&](TObject*) { ++targetOwn; };
  target.FOnCaretGetOut = [&](TObject*, TRVGetOutDirection) { ++targetOwn; };
  target.AssignEvents(E);
  bool can = true;
  target.FOnCaretMove(&target);
  target.FOnCurTextStyleChanged(&target);
  target.FOnChanging(&target, can);
  target.FOnAfterOleDrop(&target);
  target.FOnChange(&target);
  target.FOnCaretGetOut(&target, rvdLeft);
  EXPECT_EQ(fromSource, 4);
  EXPECT_EQ(targetOwn, 2);
}

TEST_F(EditorControlTest, ACellEditorServesTheRootEditor) {
  MakeEditor();
  E->AddNL(u"abc", 0, 0);
  E->Format();
  MakeCellEditor();
  ASSERT_EQ(E->GetTopLevelEditor(), Cell);
  EXPECT_EQ(Cell->GetRootEditor(), E);
  EXPECT_EQ(E->GetRootEditor(), E);
  EXPECT_EQ(Cell->SRVGetActiveEditor(true), E);

  std::vector<TObject*> senders;
  E->FOnCurTextStyleChanged = [&](TObject* Sender) { senders.push_back(Sender); };
  E->FOnCaretMove = [&](TObject* Sender) { senders.push_back(Sender); };
  E->FOnChanging = [&](TCustomVazeVedaEdit* Sender, bool&) { senders.push_back(Sender); };
  // The cell editor gets copies of the root's handlers, so they have to be set on the root before
  // this call.
  Cell->AssignEvents(E);

  // The outer editor forwards the setter; the getters read the top-level editor's document.
  E->SetCurTextStyleNo(2);
  EXPECT_EQ(CellData().FCurTextStyleNo, 2);
  EXPECT_EQ(D().FCurTextStyleNo, 0);
  EXPECT_EQ(E->CurTextStyleNo(), 2);
  EXPECT_EQ(E->ActualCurTextStyleNo(), 2);
  CellData().FCurTextStyleNo = MaxInt;  // the paragraph's own style
  EXPECT_EQ(E->CurTextStyleNo(), 0);
  E->SetCurParaStyleNo(0);
  // A single entry for everything so far: the change to style 2 raised the event once, while the
  // direct write to the field and the paragraph style call added nothing.
  EXPECT_EQ(senders, std::vector<TObject*>{E});
  // Same value: nothing, unless a style change event is forced.
  E->SetCurTextStyleNo(MaxInt);
  CellData().State.Include(rvstForceStyleChangeEvent);
  E->SetCurTextStyleNo(MaxInt);
  // The forcing flag works once: the setter clears it, even though the style number is unchanged.
  EXPECT_FALSE(CellData().State.Contains(rvstForceStyleChangeEvent));

  // Deleting is the cell editor's too.
  Cell->SetSelectionBounds(0, 1, 0, 2);
  E->DeleteSelection();
  EXPECT_EQ(CellData().GetItemTextW(0), u"ell");
  EXPECT_EQ(D().GetItemTextW(0), u"abc");
  senders.clear();
  senders.push_back(E);
  senders.push_back(E);

  // The cell editor asks OnChanging and reports caret moves with the root editor as Sender.
  EXPECT_TRUE(Cell->BeforeChange(false));
  Cell->AfterCaretMove();
  // Four entries: the two put in by hand above, one from OnChanging and one from OnCaretMove.
  EXPECT_EQ(senders, (std::vector<TObject*>{E, E, E, E}));

  // Handlers registered on the cell editor live in the root's lists and serve the root editor.
  TComponent listener(nullptr);
  std::vector<TObject*> heard;
  Cell->RegisterCaretMoveHandler(&listener, [&](TObject* Sender) { heard.push_back(Sender); });
  EXPECT_NE(D().RootEditEvents()->CaretMoveHandlers, nullptr);
  E->AfterCaretMove();
  Cell->AfterCaretMove();
  EXPECT_EQ(heard, (std::vector<TObject*>{E, E}));
  // A lock on the root's caret-move counter silences both.
  D().RootEditEvents()->LockOnCaretMove();
  Cell->AfterCaretMove();
  // The lock is released before the handler is unregistered, so that the silence checked last is
  // caused by the missing handler and not by a remaining lock.
  D().RootEditEvents()->UnlockOnCaretMove();
  EXPECT_EQ(heard.size(), 2u);
  // Unregistering through the root removes a handler registered through the cell, since both use
  // the root's list.
  E->UnregisterCaretMoveHandler(&listener);
  Cell->AfterCaretMove();
  EXPECT_EQ(heard.size(), 2u);
}

TEST_F(EditorControlTest, BeginUpdateSuspendsPaintingUntilTheLastEndUpdate) {
  MakeEditor();
  E->AddNL(u"abc", 0, 0);
  E->Format();
  // Invalidate only marks the window as dirty; Update then makes it paint at once, so Paints can
  // be compared without waiting for the message loop.
  auto paintNow = [&] {
    E->Invalidate();
    E->Update();
  };
  paintNow();
  E->Paints = 0;
  E->BeginUpdate();
  E->BeginUpdate();
  paintNow();
  E->EndUpdate();
  paintNow();
  EXPECT_EQ(E->Paints, 0);
  E->EndUpdate();  // painting resumes with one refresh
  EXPECT_EQ(E->Paints, 1);
  E->EndUpdate();  // a stray one changes nothing
  // The count stops at 0. If the stray call took it to -1, the next BeginUpdate would only bring
  // it back to 0 and painting would not be suspended.
  EXPECT_EQ(E->FLockCount, 0);
  E->BeginUpdate();
  paintNow();
  EXPECT_EQ(E->Paints, 1);
  E->EndUpdate();
  EXPECT_EQ(E->Paints, 2);
}

TEST_F(EditorControlTest, AnExceptionInAHandlerReachesTheApplication) {
  MakeEditor();
  std::vector<UnicodeString> reported;
  auto oldHandler = Application()->OnException;
  Application()->OnException = [&](TObject* Sender, const Exception& e) {
    EXPECT_EQ(Sender, E);
    reported.push_back(e.Message());
  };
  E->OnKeyDown = [](TObject*, Word&, TShiftState) { RaiseVazeVedaError(TRVErrorMessage::rverrNotSupportedInEditor); };
  // Perform hands the message straight to the control, while SendMessage goes through Windows and
  // the window procedure. Neither may let the exception escape, and each reports it once, which
  // makes two entries.
  EXPECT_NO_THROW(E->Perform(WM_KEYDOWN, VK_F1, 0));
  EXPECT_NO_THROW(SendMessage(E->Handle(), WM_KEYDOWN, VK_F1, 0));
  // The application object outlives the test, and the handler refers to the local list, so the old
  // handler has to be put back before the list is destroyed.
  Application()->OnException = oldHandler;
  EXPECT_EQ(reported, (std::vector<UnicodeString>{u"Not supported in editor", u"Not supported in editor"}));
  // The editor goes on answering.
  EXPECT_EQ(SendMessage(E->Handle(), WM_GETDLGCODE, 0, 0), 0x87);
}

}  // namespace
