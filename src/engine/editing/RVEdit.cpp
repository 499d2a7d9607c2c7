/*
 * Turns the document viewer into an editor: window messages, property setters and style changes
 * come in here and are passed on to a TRVEditRVData, which holds the caret, current styles and
 * undo lists. A table cell being edited has an editor of its own inside the outer one, so a call
 * may have to travel inward to the innermost editor, where the typing happens, or outward to the
 * root, which is the sender of most events. An edit is bracketed by BeforeChange, which may refuse
 * it, and DoChange, which records it and reports it. Live spelling runs in a worker thread that is
 * stopped before an edit and continued after it.
 */
#include "RVEdit.h"

#include <utility>

#include "Cursors.h"
#include "Forms.h"
#include "RVDragDrop.h"
#include "RVEditRootProps.h"
#include "RVErrors.h"
#include "RVEventHandlers.h"
#include "RVStyle.h"
#include "RVThread.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "WinUser.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TCustomVazeVedaEdit, TCustomVazeVeda, TComponent*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(RUrozEzadEdit, TCustomVazeVedaEdit, TComponent*)

RV_ENUM_NAMES(TRVEditorOption, "rvoClearTagOnStyleApp", "rvoCtrlJumps", "rvoDoNotWantReturns",
              "rvoDoNotWantShiftReturns", "rvoWantTabs", "rvoAutoSwitchLang", "rvoHideReadOnlyCaret",
              "rvoNoImageResize", "rvoNoCaretHighlightJumps", "rvoNoReadOnlyJumps", "rvoDragDropPicturesFromLinks",
              "rvoAlt0CodesUseKeyboardCodepage")
RV_ENUM_NAMES(TRVDragDropFormat, "rvddRVF", "rvddRTF", "rvddText", "rvddUnicodeText", "rvddBitmap", "rvddMetafile",
              "rvddURL", "rvddFiles", "rvddHTML")
RV_ENUM_NAMES(TRVVAlign, "rvvaBaseline", "rvvaMiddle", "rvvaAbsTop", "rvvaAbsBottom", "rvvaAbsMiddle", "rvvaLeft",
              "rvvaRight")
RV_ENUM_NAMES(TRVTabNavigationType, "rvtnNone", "rvtnTab", "rvtnCtrlTab")
RV_ENUM_NAMES(TRVLiveSpellingMode, "rvlspManualStart", "rvlspOnChange")

namespace {

// The window timer of the custom caret.
constexpr WPARAM EditCustomCaretTimerID = 3;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and window

TCustomVazeVedaEdit::TCustomVazeVedaEdit(TComponent* AOwner)
    : TCustomVazeVedaEdit(AOwner, TRVEditRVData::StaticClass()) {}

// A null class falls back to TRVEditRVData, so the base constructor gets a usable document class
// either way.
TCustomVazeVedaEdit::TCustomVazeVedaEdit(TComponent* AOwner, TClass ADataClass)
    : TCustomVazeVeda(AOwner, ADataClass ? ADataClass : TRVEditRVData::StaticClass()) {
  // The base constructor has already created RVData from the class it was given. The check must
  // come before InitEditor, whose SetUndoLimit already reaches into the UndoList of the editing
  // document.
  if (!dynamic_cast<TRVEditRVData*>(RVData)) {
    // A class that is no editing document: the editor's own.
    delete RVData;
    RVData = new TRVEditRVData(this);
  }
  InitEditor();
}

// Several values set here are repeated as defaults in RUrozEzadEdit::PublishedProperties: the
// cursor, editor options, accepted formats, the undo limit of -1 and rvlspOnChange. Change both
// places together, or a new editor will differ from its published defaults.
void TCustomVazeVedaEdit::InitEditor() {
  KeyboardScroll = false;
  Flags.Exclude(rvflUseJumps);
  Flags.Exclude(rvflUseExternalLeading);
  Flags.Include(rvflRootEditor);
  SetCursor(crIBeam);
  SetRVCursor(crIBeam);
  FEditorOptions = RVDefaultEditorOptions;
  SetUndoLimit(-1);
  FAcceptDragDropFormats = RVDefaultAcceptDragDropFormats;
  FAcceptPasteFormats = RVDefaultAcceptPasteFormats;
  FLiveSpellingMode = rvlspOnChange;
}

TCustomVazeVedaEdit::~TCustomVazeVedaEdit() {
  // The window goes while this class still answers its messages (WM_DESTROY).
  Include(TComponentStateFlag::csDestroying);
  DestroyHandle();
  // Released after DestroyHandle, because the WM_DESTROY branch of Dispatch still calls
  // UnRegisterDragDropWindow through this field. This gives back the reference taken by AddRef in
  // CreateWnd.
  if (TRVDropTarget* target = std::exchange(FDropTarget, nullptr)) target->Release();
}

void TCustomVazeVedaEdit::CreateParams(TCreateParams& Params) {
  TCustomVazeVeda::CreateParams(Params);
  // Nothing to scroll leaves the vertical bar shown, disabled.
  SetVDisableNoScroll(true);
}

// May run more than once in the life of the editor, as a window can be destroyed and created
// again. The drop target object is made the first time and kept, while its registration belongs to
// the window and is renewed here for the new handle. At design time neither exists.
void TCustomVazeVedaEdit::CreateWnd() {
  TCustomVazeVeda::CreateWnd();
  if (Designing()) return;
  if (!FDropTarget) {
    // The editor holds the drop target; the window registration holds it too while it lasts.
    FDropTarget = new TRVDropTarget(this);
    // The editor's own reference, which keeps the object alive between the loss of one window and
    // the creation of the next.
    FDropTarget->AddRef();
    SetDropTargetInterface(FDropTarget);
  }
  FDropTarget->RegisterDragDropWindow();
}

// ---------------------------------------------------------------------------------------------
// The editor chain

TCustomVazeVedaEdit* TCustomVazeVedaEdit::InplaceEditEditor() {
  // Null when no inplace editor is open, and also when the open one is a control of another kind,
  // since the cast then fails. Callers use null to mean that this editor is the innermost.
  return dynamic_cast<TCustomVazeVedaEdit*>(GetInplaceEditor());
}

// Walks inward until an editor has no inner editor. With a cell editor A open in the root and B
// open in a cell of A, the root and A both return B, and B returns itself, so the result is not
// null.
TCustomVazeVedaEdit* TCustomVazeVedaEdit::GetTopLevelEditor() {
  TCustomVazeVedaEdit* editor = this;
  while (TCustomVazeVedaEdit* inner = editor->InplaceEditEditor()) editor = inner;
  return editor;
}

// The way outward: the document finds its absolute root, and the control that owns that root is
// cast to an editor. The result is null without a document, without a root, or when the root
// belongs to a control that is no editor, so callers that dereference it must check.
TCustomVazeVedaEdit* TCustomVazeVedaEdit::GetRootEditor() {
  if (!RVData) return nullptr;
  TCustomRVData* root = RVData->GetAbsoluteRootData();
  return root ? dynamic_cast<TCustomVazeVedaEdit*>(root->GetParentControl()) : nullptr;
}

TCustomRVControl* TCustomVazeVedaEdit::SRVGetActiveEditor(bool) {
  // No page-layout host can name another active editor here.
  return GetRootEditor();
}

// ---------------------------------------------------------------------------------------------
// Current styles

Integer TCustomVazeVedaEdit::GetCurParaStyleNo() { return GetTopLevelEditor()->EditData()->FCurParaStyleNo; }

// The stored number as it stands. GetCurTextStyleNo takes the same field but resolves it through
// GetActualStyleEx with the current paragraph style, so the two can differ.
Integer TCustomVazeVedaEdit::GetActualCurTextStyleNo() { return GetTopLevelEditor()->EditData()->FCurTextStyleNo; }

Integer TCustomVazeVedaEdit::GetCurTextStyleNo() {
  TRVEditRVData* data = GetTopLevelEditor()->EditData();
  return data->GetActualStyleEx(data->FCurTextStyleNo, data->FCurParaStyleNo);
}

void TCustomVazeVedaEdit::SetCurParaStyleNo(Integer Value) {
  // An open cell editor takes the call, and passes it on in turn, so the value lands in the
  // innermost editor, the same one the getters read.
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->SetCurParaStyleNo(Value);
  TRVEditRVData* data = EditData();
  // Setting the present value raises no event unless rvstForceStyleChangeEvent is set. This method
  // leaves that flag set and SetCurTextStyleNo clears it, so to force both events the paragraph
  // style has to be set first.
  if (Value == data->FCurParaStyleNo && !data->State.Contains(rvstForceStyleChangeEvent)) return;
  data->FCurParaStyleNo = Value;
  CurParaStyleChange();
}

void TCustomVazeVedaEdit::SetCurTextStyleNo(Integer Value) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->SetCurTextStyleNo(Value);
  TRVEditRVData* data = EditData();
  if (Value == data->FCurTextStyleNo && !data->State.Contains(rvstForceStyleChangeEvent)) return;
  // The flag is cleared and the new number stored before the event is raised. A handler then reads
  // the new style, and one that sets the same style again returns at the comparison above instead
  // of recursing.
  data->State.Exclude(rvstForceStyleChangeEvent);
  data->FCurTextStyleNo = Value;
  CurTextStyleChange();
}

void TCustomVazeVedaEdit::CurParaStyleChange() {
  if (!Style() || Destroying()) return;
  TCustomVazeVedaEdit* root = GetRootEditor();
  // The event field is this editor's own, while the sender is the root, so a handler sees the
  // outer editor even when the change happened in a cell. Components registered with the root are
  // told afterwards.
  if (FOnCurParaStyleChanged) FOnCurParaStyleChanged(root);
  EditData()->RootEditEvents()->ExecuteCurParaStyleChange(root);
}

void TCustomVazeVedaEdit::CurTextStyleChange() {
  if (!Style() || Destroying()) return;
  TCustomVazeVedaEdit* root = GetRootEditor();
  if (FOnCurTextStyleChanged) FOnCurTextStyleChanged(root);
  EditData()->RootEditEvents()->ExecuteCurTextStyleChange(root);
}

void TCustomVazeVedaEdit::AfterCaretMove() {
  if (Destroying() || !RVData) return;
  TRVEditRootEvents* events = EditData()->RootEditEvents();
  // The lock silences both the event and the registered handlers. Nothing is remembered here, so a
  // move made under the lock is not reported later by this method.
  if (events->IsCaretMoveLocked()) return;
  TCustomVazeVedaEdit* root = GetRootEditor();
  if (FOnCaretMove) FOnCaretMove(root);
  events->ExecuteCaretMove(root);
}

// ---------------------------------------------------------------------------------------------
// Handler lists of the root

namespace {

using TEditHandlerList = std::unique_ptr<TRVEventHandlerList> TRVEditRootEvents::*;

// Serves registration and removal alike: the member pointer picks one of the lists in the root
// events, and a null Event means that Component is to be removed. Without a document the request
// is dropped silently.
void RegisterEditHandler(TRVEditRVData* Data, TEditHandlerList List, TComponent* Component,
                         const TNotifyEvent* Event) {
  if (!Data) return;
  TRVEditRootEvents* events = Data->RootEditEvents();
  if (Event)
    TCustomRVDataEvents::RegisterEventHandler(Component, *Event, events->*List);
  else
    TCustomRVDataEvents::UnregisterEventHandler(Component, events->*List);
}

}  // namespace

// Event is a by-value parameter, so the address passed on is good for the length of this call;
// RegisterEditHandler dereferences it at once and does not keep the pointer.
void TCustomVazeVedaEdit::RegisterCurTextStyleChangeHandler(TComponent* Component, TNotifyEvent Event) {
  RegisterEditHandler(EditData(), &TRVEditRootEvents::CurTextStyleChangeHandlers, Component, &Event);
}
void TCustomVazeVedaEdit::UnregisterCurTextStyleChangeHandler(TComponent* Component) {
  RegisterEditHandler(EditData(), &TRVEditRootEvents::CurTextStyleChangeHandlers, Component, nullptr);
}
void TCustomVazeVedaEdit::RegisterCurParaStyleChangeHandler(TComponent* Component, TNotifyEvent Event) {
  RegisterEditHandler(EditData(), &TRVEditRootEvents::CurParaStyleChangeHandlers, Component, &Event);
}
void TCustomVazeVedaEdit::UnregisterCurParaStyleChangeHandler(TComponent* Component) {
  RegisterEditHandler(EditData(), &TRVEditRootEvents::CurParaStyleChangeHandlers, Component, nullptr);
}
void TCustomVazeVedaEdit::RegisterCaretMoveHandler(TComponent* Component, TNotifyEvent Event) {
  RegisterEditHandler(EditData(), &TRVEditRootEvents::CaretMoveHandlers, Component, &Event);
}
void TCustomVazeVedaEdit::UnregisterCaretMoveHandler(TComponent* Component) {
  RegisterEditHandler(EditData(), &TRVEditRootEvents::CaretMoveHandlers, Component, nullptr);
}

// ---------------------------------------------------------------------------------------------
// The change protocol

bool TCustomVazeVedaEdit::QueryChanging() {
  // Without a handler the change is allowed; a handler refuses it by setting the flag to false.
  bool canEdit = true;
  if (FOnChanging) FOnChanging(GetRootEditor(), canEdit);
  return canEdit;
}

// The gate in front of an edit: the caller may touch the document after true and must leave it
// alone after false, as DeleteSelection does. A refusal is signalled with a beep. FromOutside
// waives just the test for an item that has captured the mouse; read-only and a missing style
// still refuse.
bool TCustomVazeVedaEdit::BeforeChange(bool FromOutside) {
  TRVEditRVData* data = EditData();
  // The order matters, as evaluation stops at the first failure: QueryChanging comes last, so
  // OnChanging is not raised for an edit that is refused anyway.
  const bool permitted =
      !GetReadOnly() && Style() && (FromOutside || !data->CaptureMouseItem()) && QueryChanging();
  if (!permitted) {
    data->Beep();
    return false;
  }
  // The worker is stopped before PrepareForEdit and the edit itself. Outside a key press it is
  // also set back to the current item of the innermost editor, where the change is about to
  // happen. During a key press that step is skipped and Stop gets false as its first argument.
  if (TRVWordEnumThread* thread = GetRootWordEnumThread()) {
    TRVEditRVData* top = GetTopLevelEditor()->EditData();
    const bool keyPress = top->State.Contains(rvstKeyPress);
    thread->Stop(!keyPress, false);
    if (!keyPress) thread->SetBackToCurItem(top->GetSourceRVData(), top->GetCurItemNo());
  }
  data->PrepareForEdit();
  if (TCustomVazeVedaEdit* root = GetRootEditor()) root->ClearSoftPageBreaks();
  HideSmartPopup();
  return true;
}

// The closing half of the protocol, called once the document has changed. FModified is set before
// OnChange, so a handler already sees the document as modified. The sender here is this editor,
// not the root. A caller that still needs the redo steps passes false for AClearRedo.
void TCustomVazeVedaEdit::DoChange(bool AClearRedo) {
  TRVEditRVData* data = EditData();
  data->CreateResizer();
  FModified = true;
  ClearSoftPageBreaks();
  data->ClearJumpsInfo();
  if (AClearRedo) ClearRedo();
  // A page-layout host would hear of the change here; none exists.
  if (FOnChange) FOnChange(this);
  TRVWordEnumThread* thread = GetRootWordEnumThread();
  TCustomVazeVedaEdit* top = GetTopLevelEditor();
  // A group may be open in the undo list of this editor or in that of the innermost one, so both
  // are asked. With a count of 0 here and 1 in the cell editor, the change still counts as part of
  // a group.
  const bool grouping = data->UndoList->GroupModeCount > 0 || top->EditData()->UndoList->GroupModeCount > 0;
  if (grouping) {
    // Steps of one group are still coming: the worker goes on when the group ends.
    if (thread) thread->ContinueCheckWithoutResuming();
  } else if (thread) {
    TCustomVazeVedaEdit* root = GetRootEditor();
    (root ? root : this)->ContinueLiveSpelling();
  } else if (FLiveSpellingMode == rvlspOnChange) {
    // Reached when no worker exists yet and no group is open. A change inside a group does not
    // start one; a later change outside a group will.
    StartLiveSpelling();
  }
  HideSmartPopup();
}

void TCustomVazeVedaEdit::ClearRedo() { EditData()->RedoList->Clear(); }

// ---------------------------------------------------------------------------------------------
// Events that the editing document raises through its editor

void TCustomVazeVedaEdit::DoItemResize(TCustomRVFormattedData* AData, Integer ItemNo, Integer Val1, Integer Val2) {
  if (FOnItemResize) FOnItemResize(GetRootEditor(), AData, ItemNo, Val1, Val2);
}

// False means that nobody answered and Sticking is untouched, so the caller has to apply its own
// rule.
bool TCustomVazeVedaEdit::DoCheckStickingItems(TCustomRVData* AData, Integer FirstItemNo, bool& Sticking) {
  if (!FOnCheckStickingItems) return false;
  FOnCheckStickingItems(GetRootEditor(), AData, FirstItemNo, Sticking);
  return true;
}

void TCustomVazeVedaEdit::DoMeasureCustomCaret(TRect& Rect) {
  if (FOnMeasureCustomCaret) FOnMeasureCustomCaret(GetRootEditor(), Rect);
}

void TCustomVazeVedaEdit::DoDrawCustomCaret(TCanvas* Canvas, const TRect& Rect) {
  if (FOnDrawCustomCaret) FOnDrawCustomCaret(GetRootEditor(), Canvas, Rect);
}

// Without a handler CanDelete keeps the value the caller gave it, so the caller must initialise
// it.
void TCustomVazeVedaEdit::DoDeleting(bool& CanDelete) {
  if (FOnDeleting) FOnDeleting(GetRootEditor(), CanDelete);
}

bool TCustomVazeVedaEdit::DoItemTextEdit(const TRVUnicodeString& OldText, TCustomRVData* AData, Integer ItemNo,
                                         TRVTag& NewTag, Integer& NewStyleNo) {
  // As with DoCheckStickingItems, false tells the caller that NewTag and NewStyleNo were not
  // offered to anyone.
  if (!FOnItemTextEdit) return false;
  FOnItemTextEdit(GetRootEditor(), OldText, AData, ItemNo, NewTag, NewStyleNo);
  return true;
}

void TCustomVazeVedaEdit::DeleteSelection() {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->DeleteSelection();
  TRVEditRVData* data = EditData();
  // The selection is tested first, so with nothing selected there is no beep, no OnChanging and no
  // interruption of the spelling worker.
  if (!data->SelectionExists(false, true) || !BeforeChange(false)) return;
  data->DeleteSelection_();
  // The step ends here: a refused deletion leaves no empty step behind. In group mode the newest
  // step is the group's, opened by whoever turned the mode on: it stays even while empty, or
  // what follows would join the step before it.
  if (data->UndoList) data->UndoList->PopIfEmpty();
  data->UndoDest = udNone;
  Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Painting suspended

void TCustomVazeVedaEdit::BeginUpdate() {
  // Calls nest and the outermost pair does the work. For two nested pairs the count goes 0, 1, 2,
  // 1, 0: drawing is switched off on leaving 0 and on again on returning to it.
  if (FLockCount == 0 && HandleAllocated() && Visible()) SendMessage(WindowHandle(), WM_SETREDRAW, FALSE, 0);
  ++FLockCount;
}

void TCustomVazeVedaEdit::EndUpdate() {
  // An EndUpdate without its BeginUpdate is ignored: a negative count would leave the next
  // BeginUpdate without effect.
  if (FLockCount <= 0) return;
  --FLockCount;
  if (FLockCount == 0 && HandleAllocated() && Visible()) {
    SendMessage(WindowHandle(), WM_SETREDRAW, TRUE, 0);
    // Switching drawing on again does not repaint what changed meanwhile, so the whole chain is
    // refreshed here.
    RefreshAll();
  }
}

// Starts at the root whichever editor is called, then follows the inplace editors inward, so open
// cells are repainted along with the document around them.
void TCustomVazeVedaEdit::RefreshAll() {
  TCustomVazeVedaEdit* root = GetRootEditor();
  for (TCustomVazeVedaEdit* editor = root ? root : this; editor; editor = editor->InplaceEditEditor()) {
    editor->RVData->Refresh();
    // Embedded controls repaint by being shown again.
    TWinControl* inplace = editor->GetInplaceEditor();
    for (Integer i = 0; i < editor->ControlCount(); ++i) {
      TControl* child = editor->Controls(i);
      // The inplace control is left out because hiding it could take the keyboard focus from the
      // place being edited; if it is an editor, the outer loop refreshes it next. Hidden children
      // are skipped, or Show would reveal them.
      if (child == inplace || !child->Visible()) continue;
      child->Hide();
      child->Show();
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Read-only and enabling

void TCustomVazeVedaEdit::SetReadOnly(bool Value) {
  FReadOnly = Value;
  // Hyperlink information is built on entering read-only mode and dropped on leaving it. With
  // rvoNoReadOnlyJumps set, neither happens.
  if (!FEditorOptions.Contains(rvoNoReadOnlyJumps)) {
    if (Value)
      EditData()->BuildJumpsInfo(true);
    else
      EditData()->ClearJumpsInfo();
  }
  // The caret lives in the innermost editor, so that one is updated even when the property is set
  // on an outer editor.
  GetTopLevelEditor()->EditData()->ChangeCaret(false, false, true, false);
  Invalidate();
}

void TCustomVazeVedaEdit::SetEnabled(bool Value) {
  TCustomVazeVeda::SetEnabled(Value);
  RefreshAll();
}

void RUrozEzadEdit::SetTabNavigation(TRVTabNavigationType Value) {
  // The property remains published, but rvtnNone is the one value accepted without an error.
  if (Value != rvtnNone) RaiseVazeVedaError(TRVErrorMessage::rverrNotSupportedInEditor);
  TCustomVazeVeda::SetTabNavigation(Value);
}

// ---------------------------------------------------------------------------------------------
// Messages

void TCustomVazeVedaEdit::WndProc(TMessage& Message) {
  // However a message arrives (sent, posted or performed), an exception of its handling goes
  // to the application and the editor goes on with the next one.
  try {
    TCustomVazeVeda::WndProc(Message);
  } catch (...) {
    Application()->HandleException(this);
  }
}

void TCustomVazeVedaEdit::DoOnVScrolled() {
  // Windows places a caret in client coordinates, so it has to be put in its new place after the
  // text has moved under it.
  if (RVData) EditData()->ChangeCaret(false, false, true, false);
  TCustomVazeVeda::DoOnVScrolled();
}

void TCustomVazeVedaEdit::DoOnHScrolled() {
  if (RVData) EditData()->ChangeCaret(false, false, true, false);
  TCustomVazeVeda::DoOnHScrolled();
}

void TCustomVazeVedaEdit::PrepareVScrollRedraw() {
  // The custom caret is painted by the editor itself, so it is removed before the scroll, or its
  // image could move along with the scrolled pixels.
  if (RVData) EditData()->ClearCustomCaret();
}

// Formatted here means that at least one draw item exists. RVData must not be null.
bool TCustomVazeVedaEdit::DocumentFormatted() { return RVData->DrawItems.Count() > 0; }

void TCustomVazeVedaEdit::WMSetFocus(TMessage& Message) {
  TCustomVazeVeda::Dispatch(Message);
  TRVEditRVData* data = EditData();
  // The focus can arrive while the layout is being built. The caret is left alone then, because
  // the draw items it is placed by are incomplete.
  if (!data || data->State.Contains(rvstFormatting) || data->State.Contains(rvstFormattingPart)) return;
  data->PrepareForEdit();
  // Even outside formatting the caret needs a style and draw items, and a root document that is
  // being cleared is about to lose them.
  if (Style() && DocumentFormatted() && !data->GetAbsoluteRootData()->State.Contains(rvstClearing)) {
    data->ChangeCaret(true, false, true, false);
    Invalidate();
  }
}

void TCustomVazeVedaEdit::WMKillFocus(TMessage& Message) {
  TCustomVazeVeda::Dispatch(Message);
  TRVEditRVData* data = EditData();
  // The flag on the root document lets code that moves the focus about suppress all that follows,
  // so links and caret stay as they are.
  if (Destroying() || !data || data->GetAbsoluteRootData()->State.Contains(rvstNoKillFocusEvents)) return;
  data->ClearJumpsInfo();
  if (!GetReadOnly())
    if (auto* outer = dynamic_cast<TRVEditRVData*>(data->GetAbsoluteParentData())) {
      // The outer editor of a cell drops the hyperlinks that Ctrl made live there.
      outer->ClearJumps(true);
      TRVFlags flags = outer->GetFlags();
      flags.Exclude(rvflUseJumps);
      outer->SetFlags(flags);
      outer->State.Exclude(rvstDrawHover);
    }
  GenerateMouseMove();
  if (Style() && DocumentFormatted() && HandleAllocated()) {
    // Windows keeps one caret per message queue, so a window gives up its caret when the focus
    // leaves. The handle is checked first, since HideCaret needs a window.
    HideCaret(WindowHandle());
    DestroyCaret();
  }
}

// Messages pass through stages: keys go to an open cell editor, then the key, undo and IME
// dispatchers may each claim the message, then the switch below handles what belongs to the
// editor, and the rest goes to the viewer. A message claimed at one stage does not reach the next.
void TCustomVazeVedaEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // A key that reaches an editor with a cell editor open is the cell editor's, as the caret
    // and the selection are.
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_UNICHAR:
      if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) {
        // Perform runs the inner editor's own dispatch, so with nested cells the key is handed
        // down level by level to the innermost editor. Its result is returned as that of the outer
        // window.
        Message.Result = inner->Perform(Message.Msg, Message.WParam, Message.LParam);
        return;
      }
      break;
    default: break;
  }
  if (DispatchKeyMessage(Message) || DispatchUndoMessage(Message) || DispatchIMEMessage(Message)) return;
  switch (Message.Msg) {
    case WM_SETFOCUS: WMSetFocus(Message); return;
    case WM_KILLFOCUS: WMKillFocus(Message); return;
    case WM_DESTROY:
      // Must precede the base handling, while the window still exists. The target object itself
      // survives for a later CreateWnd.
      if (!Designing() && FDropTarget) FDropTarget->UnRegisterDragDropWindow();
      if (RVData) EditData()->DeactivateCustomCaretTimer();
      TCustomVazeVeda::Dispatch(Message);
      return;
    case WM_GETDLGCODE: {
      // Tells a dialog which keys to leave to the editor. With rvoWantTabs set and
      // rvoDoNotWantReturns clear, all four codes combine to 0x87; with the options the other way
      // round, arrows and characters remain, 0x81.
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      if (!FEditorOptions.Contains(rvoDoNotWantReturns)) code |= DLGC_WANTALLKEYS;
      if (FEditorOptions.Contains(rvoWantTabs)) code |= DLGC_WANTTAB;
      Message.Result = code;
      return;
    }
    case CM_WANTSPECIALKEY:
      // Return is claimed under the same option as in WM_GETDLGCODE, so the two answers agree;
      // other keys get 0.
      Message.Result = Message.WParam == VK_RETURN && !FEditorOptions.Contains(rvoDoNotWantReturns) ? 1 : 0;
      return;
    case WM_INPUTLANGCHANGE: DefaultHandler(Message); return;
    case CM_CHILDRESIZED: {
      // A control inside the document changed its size: the layout follows it (not while the
      // layout itself sizes controls).
      TRVEditRVData* data = EditData();
      if (data && !data->State.Contains(rvstFormatting) && !data->State.Contains(rvstFormattingPart) &&
          DocumentFormatted())
        AdjustControlPlacement2(reinterpret_cast<TControl*>(Message.LParam));
      return;
    }
    // ---- the clipboard (RVEditClipboard.cpp)
    case WM_CUT: CutDef(); return;
    case WM_PASTE: Paste(); return;
    case EM_CANPASTE: Message.Result = CanPasteFormat(Message.WParam); return;
    case WM_TIMER:
      TCustomVazeVeda::Dispatch(Message);
      // The window's timers share this message, so the base sees it first and the custom caret is
      // redrawn just for its own identifier.
      if (Message.WParam == EditCustomCaretTimerID && RVData) EditData()->DrawCustomCaret();
      return;
    default: TCustomVazeVeda::Dispatch(Message);
  }
}

// ---------------------------------------------------------------------------------------------
// Events and properties

void TCustomVazeVedaEdit::AssignEvents(TCustomVazeVeda* Source) {
  TCustomVazeVeda::AssignEvents(Source);
  auto* src = dynamic_cast<TCustomVazeVedaEdit*>(Source);
  // A source that is a plain viewer supplies the events copied by the base call, and the editor's
  // own events keep their present handlers.
  if (!src) return;
  FOnCurParaStyleChanged = src->FOnCurParaStyleChanged;
  FOnCurTextStyleChanged = src->FOnCurTextStyleChanged;
  FOnCaretMove = src->FOnCaretMove;
  FOnChanging = src->FOnChanging;
  FOnDeleting = src->FOnDeleting;
  FOnStyleConversion = src->FOnStyleConversion;
  FOnParaStyleConversion = src->FOnParaStyleConversion;
  FOnPaste = src->FOnPaste;
  FOnDrawCustomCaret = src->FOnDrawCustomCaret;
  FOnMeasureCustomCaret = src->FOnMeasureCustomCaret;
  FOnItemTextEdit = src->FOnItemTextEdit;
  FOnItemResize = src->FOnItemResize;
  FOnCheckStickingItems = src->FOnCheckStickingItems;
  FOnDropFiles = src->FOnDropFiles;
  FOnDropFile = src->FOnDropFile;
  FOnOleDragEnter = src->FOnOleDragEnter;
  FOnOleDrop = src->FOnOleDrop;
  FOnOleDragOver = src->FOnOleDragOver;
  FOnOleDragLeave = src->FOnOleDragLeave;
  FOnBeforeOleDrop = src->FOnBeforeOleDrop;
  FOnAfterOleDrop = src->FOnAfterOleDrop;
}

// The limit has no field in the editor; it is read from and written to the undo list, so the
// document must exist.
Integer TCustomVazeVedaEdit::UndoLimit() const { return EditData()->UndoList->Limit(); }

void TCustomVazeVedaEdit::SetUndoLimit(Integer Value) { EditData()->UndoList->SetLimit(Value); }

Integer TCustomVazeVedaEdit::CustomCaretInterval() const { return EditData()->RootEditProperties()->CustomCaretInterval; }

void TCustomVazeVedaEdit::SetCustomCaretInterval(Integer Value) {
  // Kept in the root's edit properties, so an editor in a cell and its outer editor share one
  // interval.
  EditData()->RootEditProperties()->CustomCaretInterval = Value;
}

// The viewer's published properties (without CPEventKind, and with the I-beam as the default
// cursor), then the editor's own.
std::vector<TPropInfo> RUrozEzadEdit::PublishedProperties() {
  std::vector<TPropInfo> list;
  for (TPropInfo& p : RUrozEzad::PublishedProperties()) {
    if (p.Name == "CPEventKind") continue;
    if (p.Name == "Cursor") p.Default(crIBeam);
    list.push_back(std::move(p));
  }
  using E = RUrozEzadEdit;
  // Each Default states the value that an untouched editor has, so it must agree with what
  // InitEditor sets. SmartPopupProperties is given no default.
  std::vector<TPropInfo> own{
      Prop("AcceptDragDropFormats", &E::AcceptDragDropFormats, &E::SetAcceptDragDropFormats)
          .Default(RVDefaultAcceptDragDropFormats),
      Prop("AcceptPasteFormats", &E::AcceptPasteFormats, &E::SetAcceptPasteFormats)
          .Default(RVDefaultAcceptPasteFormats),
      Prop("CustomCaretInterval", &E::CustomCaretInterval, &E::SetCustomCaretInterval).Default(0),
      Prop("DefaultPictureVAlign", &E::DefaultPictureVAlign, &E::SetDefaultPictureVAlign).Default(rvvaBaseline),
      Prop("EditorOptions", &E::EditorOptions, &E::SetEditorOptions).Default(RVDefaultEditorOptions),
      Prop("ReadOnly", &E::ReadOnlyProp, &E::SetReadOnlyProp).Default(false),
      Prop("UndoLimit", &E::UndoLimit, &E::SetUndoLimit).Default(-1),
      Prop("TabNavigation", &E::PublishedTabNavigation, &E::SetTabNavigation).Default(rvtnNone),
      Prop("LiveSpellingMode", &E::LiveSpellingModeProp, &E::SetLiveSpellingMode).Default(rvlspOnChange),
      Prop("SmartPopupProperties", &E::SmartPopupPropertiesProp, &E::SetSmartPopupProperties)};
  for (TPropInfo& p : own) list.push_back(std::move(p));
  return list;
}
// Runs during static initialisation, before any editor is created by main. It hands over the
// address of PublishedProperties, not a finished list, so the list can be built when it is asked
// for.
static const TPublishedRegistration RVPublishedRegistration_RUrozEzadEdit(RUrozEzadEdit::StaticClass(),
                                                                        &RUrozEzadEdit::PublishedProperties);
