/*
 * Gives the button, edit, memo and panel their starting state and property tables, and carries out
 * text editing for the edit controls. The selection is kept as a start and a length beside FText,
 * and its getters cut both to the current text. Cut, paste, clear and replace meet in SetSelText,
 * which saves the single undo state before it changes the text. Dispatch maps the edit messages
 * onto these same methods and hands other messages to TWinControl.
 */
#include "StdCtrls.h"

#include <algorithm>

#include "Clipbrd.h"
#include "TypInfo.h"

RV_ENUM_NAMES(TBorderStyle, "bsNone", "bsSingle")
RV_ENUM_NAMES(TAlignment, "taLeftJustify", "taRightJustify", "taCenter")

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TButton, TWinControl, TComponent*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TCustomEdit, TWinControl, TComponent*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TEdit, TCustomEdit, TComponent*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TMemo, TCustomEdit, TComponent*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TPanel, TWinControl, TComponent*)

RV_PUBLISHED(TButton, Prop("Caption", &TButton::Caption, &TButton::SetCaption))
RV_PUBLISHED(TCustomEdit, Prop("BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle).Default(bsSingle),
             Prop("Ctl3D", &TCustomEdit::Ctl3D, &TCustomEdit::SetCtl3D).Default(true),
             Prop("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly).Default(false),
             Prop("Text", &TCustomEdit::Text, &TCustomEdit::SetText))
RV_PUBLISHED(TMemo, Prop("Alignment", &TMemo::Alignment, &TMemo::SetAlignment).Default(taLeftJustify))
RV_PUBLISHED(TPanel, Prop("Caption", &TPanel::Caption, &TPanel::SetCaption))

// Sizes and colours of new controls, as the platform's own controls come.
TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 75, 25);
  FTabStop = true;
}

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, 21);
  FColor = clWindow;
  FTabStop = true;
}

void TCustomEdit::SetBorderStyle(TBorderStyle v) {
  FBorderStyle = v;
  StateChanged();
}

void TCustomEdit::SetReadOnly(bool v) {
  FReadOnly = v;
  StateChanged();
}

// The base constructor runs first, so the memo keeps the edit's window colour and tab stop and
// only its size is replaced.
TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner) { SetBounds(0, 0, 185, 89); }

void TMemo::SetAlignment(TAlignment v) {
  FAlignment = v;
  StateChanged();
}

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 185, 41); }

void RVRegisterStdControls() {
  for (TClass cls : {TControl::StaticClass(), TWinControl::StaticClass(), TButton::StaticClass(),
                     TEdit::StaticClass(), TMemo::StaticClass(), TPanel::StaticClass()})
    RegisterClass(cls);
}

// ---- the selection and the editing commands of edit controls

Integer TCustomEdit::SelStart() const { return std::min<Integer>(FSelStart, static_cast<Integer>(FText.size())); }

// With 5 characters selected from 4 and a text cut to 6, the start stays 4 and the length becomes
// 2; with a text of 3 they become 3 and 0.
Integer TCustomEdit::SelLength() const {
  return std::clamp<Integer>(static_cast<Integer>(FText.size()) - SelStart(), 0, FSelLength);
}

// Both ends are clamped before they are ordered, so in a text of 10 the call (12, 4) selects 4 to
// 10.
void TCustomEdit::SetSelection(Integer Start, Integer End) {
  const Integer len = static_cast<Integer>(FText.size());
  Start = std::clamp(Start, 0, len);
  End = std::clamp(End, 0, len);
  if (Start > End) std::swap(Start, End);
  FSelStart = Start;
  FSelLength = End - Start;
}

void TCustomEdit::SetSelStart(Integer v) { SetSelection(v, v); }

void TCustomEdit::SetSelLength(Integer v) { SetSelection(SelStart(), SelStart() + std::max(v, 0)); }

UnicodeString TCustomEdit::SelText() const { return FText.substr(SelStart(), SelLength()); }

// Does not look at FReadOnly; cut, paste and clear test it before they call.
void TCustomEdit::SetSelText(const UnicodeString& v) {
  // Writes the clamped selection back to the fields, because replace throws when its start lies
  // beyond the end of the text.
  SetSelection(SelStart(), SelStart() + SelLength());
  FUndoText = FText;
  FUndoSelStart = FSelStart;
  FCanUndo = true;
  FText.replace(FSelStart, FSelLength, v);
  FSelStart += static_cast<Integer>(v.size());
  FSelLength = 0;
  StateChanged();
}

void TCustomEdit::CopyToClipboard() {
  if (SelLength() > 0) RVSetClipboardText(SelText());
}

void TCustomEdit::CutToClipboard() {
  // An empty selection returns here, which also keeps the earlier undo state from being
  // overwritten.
  if (FReadOnly || SelLength() == 0) return;
  CopyToClipboard();
  SetSelText(UnicodeString());
}

void TCustomEdit::PasteFromClipboard() {
  if (!FReadOnly && IsClipboardFormatAvailable(CF_UNICODETEXT)) SetSelText(RVGetClipboardText());
}

void TCustomEdit::ClearSelection() {
  if (!FReadOnly && SelLength() > 0) SetSelText(UnicodeString());
}

// Swaps the current text and caret with the saved ones and leaves FCanUndo set, so a second call
// redoes the change.
void TCustomEdit::Undo() {
  if (!FCanUndo) return;
  UnicodeString text = FText;
  Integer start = FSelStart;
  FText = FUndoText;
  FUndoText = text;
  // The text must be back in place by now, since SetSelection clamps to FText.
  SetSelection(FUndoSelStart, FUndoSelStart);
  FUndoSelStart = start;
  StateChanged();
}

void TCustomEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case EM_GETSEL: {
      const DWORD start = static_cast<DWORD>(SelStart()), end = start + static_cast<DWORD>(SelLength());
      if (Message.WParam) *reinterpret_cast<DWORD*>(Message.WParam) = start;
      if (Message.LParam) *reinterpret_cast<DWORD*>(Message.LParam) = end;
      // The result has 16 bits for each end: 3 to 5 gives 0x00050003. Larger positions arrive
      // whole only through the two pointers.
      Message.Result = static_cast<LRESULT>((start & 0xFFFF) | ((end & 0xFFFF) << 16));
      return;
    }
    case EM_SETSEL: {
      // -1 as start removes the selection; an end of -1 reaches the end of the text.
      Integer start = static_cast<Integer>(Message.WParam), end = static_cast<Integer>(Message.LParam);
      if (start == -1)
        SetSelection(SelStart(), SelStart());
      else
        SetSelection(start, end == -1 ? static_cast<Integer>(FText.size()) : end);
      return;
    }
    case EM_REPLACESEL:
      if (Message.LParam) SetSelText(reinterpret_cast<const char16_t*>(Message.LParam));
      return;
    case WM_CUT: CutToClipboard(); return;
    case WM_COPY: CopyToClipboard(); return;
    case WM_PASTE: PasteFromClipboard(); return;
    case WM_CLEAR: ClearSelection(); return;
    case WM_UNDO:
    case EM_UNDO:
      Message.Result = FCanUndo ? 1 : 0;
      Undo();
      return;
    case EM_CANUNDO: Message.Result = FCanUndo ? 1 : 0; return;
  }
  TWinControl::Dispatch(Message);
}
