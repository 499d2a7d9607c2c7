// The editor's undo and redo, its edit messages of undo, search and the selection of the
// current word or line, page breaks, text flow and lists.
#include "Forms.h"
#include "RVEdit.h"
#include "RVErrors.h"
#include "RVStyle.h"
#include "CodePage.h"
#include "RVThread.h"
#include "RVUni.h"
#include "StdCtrls.h"
#include "WinUser.h"


// ---------------------------------------------------------------------------------------------
// Undo and redo

void TCustomVazeVedaEdit::DoUndo(bool AllowMessages) { UndoOrRedo(false, AllowMessages); }

void TCustomVazeVedaEdit::DoRedo(bool AllowMessages) { UndoOrRedo(true, AllowMessages); }

// Runs one step of undo or redo, or hands it to the cell editor. FUndoStepRan tells
// DispatchUndoMessage whether a step ran or was posted; it is cleared first, so every early return
// below reports that nothing happened.
void TCustomVazeVedaEdit::UndoOrRedo(bool Redo, bool AllowMessages) {
  FUndoStepRan = false;
  if (GetReadOnly()) {
    MessageBeep(0);
    return;
  }
  TRVEditRVData* data = EditData();
  TRVUndoList* list = Redo ? data->RedoList.get() : data->UndoList.get();
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) {
    // The cell editor's own steps go first. The outer document's list is used only when the cell
    // editor has nothing left in that direction.
    if ((Redo ? inner->RedoAction() : inner->UndoAction()) != rvutNone) {
      inner->FUndoStepRan = false;
      if (Redo)
        inner->Redo();
      else
        inner->Undo();
      FUndoStepRan = inner->FUndoStepRan;
    } else if (list->CurrentUndoType() != rvutNone) {
      // FUndoStepRan becomes true here as soon as the message is posted, although the step itself
      // runs later, when DispatchUndoMessage receives it. Without a window handle there is nothing
      // to post to, and the flag stays false.
      if (AllowMessages) {
        // The cell editor may be in the middle of its own message: the step is replayed once it
        // is gone.
        if (HandleAllocated())
          FUndoStepRan =
              PostMessage(WindowHandle(), Redo ? WM_RVREDOFROMINPLACE : WM_RVUNDOFROMINPLACE, 0, 0) != 0;
      } else {
        // The cell editor must be closed first, otherwise the call below would come back to this
        // same branch. For undo the list is asked again after closing, and an empty one ends
        // quietly instead of with a beep.
        DestroyInplace();
        if (Redo || UndoAction() != rvutNone) UndoOrRedo(Redo, false);
      }
    }
    return;
  }
  if (list->CurrentUndoType() == rvutNone) {
    data->Beep();
    return;
  }
  // A veto leaves FUndoStepRan false and the document as it was.
  if (!QueryChanging()) return;
  TCustomVazeVedaEdit* root = GetRootEditor();
  if (!root) root = this;
  // The word enumeration thread belongs to the root editor and is stopped before the list starts
  // changing the document.
  if (TRVWordEnumThread* thread = root->GetRootWordEnumThread()) thread->Stop(true, false);
  if (!Redo) root->ClearSoftPageBreaks();
  if (Redo)
    list->Redo(data);
  else
    list->Undo(data);
  // Set after the list has returned, so a step that throws is not reported as done.
  FUndoStepRan = true;
  DoChange(false);
}

// Looks in the same order as UndoOrRedo, cell editor first and then this document, so the type
// returned is that of the step Undo would run.
TRVUndoType TCustomVazeVedaEdit::UndoAction() {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) {
    const TRVUndoType t = inner->UndoAction();
    if (t != rvutNone) return t;
  }
  return EditData()->UndoList->CurrentUndoType();
}

TRVUndoType TCustomVazeVedaEdit::RedoAction() {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) {
    const TRVUndoType t = inner->RedoAction();
    if (t != rvutNone) return t;
  }
  return EditData()->RedoList->CurrentUndoType();
}

// The caption must come from the same editor as the type in UndoAction, or a menu would name one
// step and run another. The test is made on the type and not on the caption.
TRVUnicodeString TCustomVazeVedaEdit::UndoName() {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor())
    if (inner->UndoAction() != rvutNone) return inner->UndoName();
  return EditData()->UndoList->CurrentUndoCaption();
}

TRVUnicodeString TCustomVazeVedaEdit::RedoName() {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor())
    if (inner->RedoAction() != rvutNone) return inner->RedoName();
  return EditData()->RedoList->CurrentUndoCaption();
}

// Clears the nested cell editors first, through the recursion, then both lists of this document.
// Clearing one level alone would leave UndoAction finding steps at another.
void TCustomVazeVedaEdit::ClearUndo() {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) inner->ClearUndo();
  EditData()->UndoList->Clear();
  EditData()->RedoList->Clear();
}

// The group methods from here on act on this editor's own document and are not passed to an open
// cell editor, unlike Undo and Redo.
void TCustomVazeVedaEdit::BeginUndoGroup(TRVUndoType UndoType) { EditData()->BeginUndoSequence(UndoType, true); }

void TCustomVazeVedaEdit::BeginUndoCustomGroup(const TRVUnicodeString& AName) {
  EditData()->BeginNamedUndoSequence(rvutCustom, AName, true);
}

void TCustomVazeVedaEdit::SetUndoGroupMode(bool GroupUndo) { EditData()->SetUndoGroupMode(GroupUndo); }

void TCustomVazeVedaEdit::BeginUndoGroup2(TRVUndoType UndoType) { EditData()->BeginUndoGroup2(UndoType); }

void TCustomVazeVedaEdit::EndUndoGroup2(TRVUndoType UndoType) { EditData()->EndUndoGroup2(UndoType); }

// The named markers: the same checks and place as the data's, with the caption.
void TCustomVazeVedaEdit::BeginUndoCustomGroup2(const TRVUnicodeString& AName) {
  TRVEditRVData* data = EditData();
  // The check comes before anything is changed: a marker may not be placed while group mode is on,
  // and the error leaves the list untouched.
  if (data->UndoList->GroupModeCount > 0) RaiseVazeVedaError(TRVErrorMessage::rverrUndoGroupStart);
  data->FinalizeUndoGroup();
  // The marker records the caret's item and offset. The group before it has been finalized by now,
  // so the marker does not fall inside it.
  data->UndoList->AddBeginGroup2(rvutCustom, AName, data->GetCurItemNo(), data->GetOffsetInCurItem());
  data->UndoDest = udNone;
}

void TCustomVazeVedaEdit::EndUndoCustomGroup2(const TRVUnicodeString& AName) {
  TRVEditRVData* data = EditData();
  if (data->UndoList->GroupModeCount > 0) RaiseVazeVedaError(TRVErrorMessage::rverrUndoGroupEnd);
  data->FinalizeUndoGroup();
  data->UndoList->AddEndGroup2(rvutCustom, AName, data->GetCurItemNo(), data->GetOffsetInCurItem());
  data->UndoDest = udNone;
}

// Returns true for a message handled here and false for any other, which the caller then has to
// process itself.
bool TCustomVazeVedaEdit::DispatchUndoMessage(TMessage& Message) {
  switch (Message.Msg) {
    // Each answers what happened: 0 after a read-only beep or a veto as after nothing to undo.
    case WM_UNDO:
    case EM_UNDO:
      FUndoStepRan = false;
      Undo();
      Message.Result = FUndoStepRan ? 1 : 0;
      return true;
    case EM_REDO:
      // Redo is skipped when there is nothing to redo, so UndoOrRedo does not get to clear the
      // flag; without this line a true left by an earlier step would be answered.
      FUndoStepRan = false;
      if (RedoAction() != rvutNone) Redo();
      Message.Result = FUndoStepRan ? 1 : 0;
      return true;
    // A read-only editor can undo nothing, as it can paste nothing (EM_CANPASTE).
    case EM_CANUNDO: Message.Result = !GetReadOnly() && UndoAction() != rvutNone ? 1 : 0; return true;
    case EM_CANREDO: Message.Result = !GetReadOnly() && RedoAction() != rvutNone ? 1 : 0; return true;
    case WM_CLEAR: DeleteSelection(); return true;
    // Posted by UndoOrRedo when the cell editor had no step left. With the cell editor closed,
    // Undo works on this document's list.
    case WM_RVUNDOFROMINPLACE:
      DestroyInplace();
      Undo();
      return true;
    case WM_RVREDOFROMINPLACE:
      DestroyInplace();
      Redo();
      return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Search and selection

bool TCustomVazeVedaEdit::SearchTextW(const TRVUnicodeString& s, TRVESearchOptions SrchOptions) {
  return RVData->SearchText(SrchOptions.Contains(rvseoDown), SrchOptions.Contains(rvseoMatchCase),
                            SrchOptions.Contains(rvseoWholeWord), false, SrchOptions.Contains(rvseoMultiItem),
                            SrchOptions.Contains(rvseoSmartStart), s);
}

bool TCustomVazeVedaEdit::SearchTextA(const TRVAnsiString& s, TRVESearchOptions SrchOptions) {
  // The bytes are read in the style sheet's default code page or, without a style sheet, in the
  // system's ANSI code page; the search itself is done in Unicode.
  return SearchTextW(RVAnsiToUnicode(Style() ? static_cast<Cardinal>(Style()->DefCodePage()) : GetACP(), s), SrchOptions);
}

void TCustomVazeVedaEdit::SelectCurrentLine() {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->SelectCurrentLine();
  TRVEditRVData* data = EditData();
  data->SelectLine(data->GetCurItemNo(), data->GetOffsetInCurItem());
  Invalidate();
}

void TCustomVazeVedaEdit::GetCurrentLineCol(Integer& Line, Integer& Column) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->GetCurrentLineCol(Line, Column);
  TRVEditRVData* data = EditData();
  Line = data->GetLineNo(data->GetCurItemNo(), data->GetOffsetInCurItem());
  // Columns count from 1: a caret at offset 0 is in column 1.
  Column = data->CaretOffs + 1;
}

// ---------------------------------------------------------------------------------------------
// Page breaks and text flow

void TCustomVazeVedaEdit::RemoveCurrentPageBreak() {
  // An open in-place editor refuses the command with a beep; it is not passed on as in
  // ClearTextFlow.
  if (GetInplaceEditor()) {
    MessageBeep(0);
    return;
  }
  if (!BeforeChange(false)) return;
  TRVEditRVData* data = EditData();
  const Integer itemNo = data->GetCurItemNo();
  if (itemNo < 0) return;
  data->BeginUndoSequence(rvutRemovePageBreak, true);
  // The break is removed from the paragraph's first item, so the caret may be in any item of the
  // paragraph.
  data->Do_PageBreak(data->GetFirstParaItem(itemNo), false);
  // The step is closed here: the next change opens its own.
  data->EndUndoSequence();
  Reformat();
  Change();
  Invalidate();
}

void TCustomVazeVedaEdit::ClearTextFlow(bool ALeft, bool ARight) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->ClearTextFlow(ALeft, ARight);
  if (!BeforeChange(false)) return;
  TRVEditRVData* data = EditData();
  Integer startNo, startOffs, endNo, endOffs;
  // Without a selection the bounds are expected to be the caret's place; a negative start means
  // there is nothing to work on, and no undo step has been opened yet.
  data->GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
  if (startNo < 0) return;
  Integer firstNo, lastNo;
  data->ExpandToParaSection(startNo, endNo, firstNo, lastNo);
  data->BeginUndoSequence(rvutTextFlow, true);
  data->Do_ClearTextFlow(firstNo, ALeft, ARight);
  data->EndUndoSequence();
  // Floating boxes above the item's line move its lines: only then is the document laid out again.
  bool floating = false;
  // Walks back to the draw item that starts the line, since that one's flag is read. If items 4 to
  // 6 share a line and the search starts at 6, it stops at 4. An item without a valid draw item
  // leaves floating false, so the view is just repainted.
  Integer d = data->GetItem(firstNo)->DrawItemNo;
  if (d >= 0 && d < data->DrawItems.Count()) {
    while (d > 0 && !data->DrawItems[d]->FromNewLine) --d;
    floating = data->DrawItems[d]->FloatingAboveUsed;
  }
  if (floating)
    Reformat();
  else
    Invalidate();
  Change();
  Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Lists

void TCustomVazeVedaEdit::ApplyListStyle(Integer AListNo, Integer AListLevel, Integer AStartFrom, bool AUseStartFrom,
                                         bool ARecursive) {
  // BeforeChange is asked of this editor, while the list change is made in the document of the
  // editor that GetTopLevelEditor returns. The same holds for the two methods below.
  if (!BeforeChange(false)) return;
  GetTopLevelEditor()->EditData()->ApplyListStyle(AListNo, AListLevel, AStartFrom, AUseStartFrom, ARecursive,
                                                 rvplopChange);
}

void TCustomVazeVedaEdit::RemoveLists(bool ARecursive) {
  if (!BeforeChange(false)) return;
  GetTopLevelEditor()->EditData()->ApplyListStyle(-1, -1, -1, false, ARecursive, rvplopRemove);
}

void TCustomVazeVedaEdit::ChangeListLevels(Integer LevelDelta) {
  if (!BeforeChange(false)) return;
  // LevelDelta travels in the level argument: in rvplopLevel mode it is a difference, so 1 and -1
  // move the level by one in opposite directions. The list number and the start value are passed
  // as -1, as this call chooses neither.
  GetTopLevelEditor()->EditData()->ApplyListStyle(-1, LevelDelta, -1, false, false, rvplopLevel);
}
