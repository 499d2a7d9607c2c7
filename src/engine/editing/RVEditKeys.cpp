// The editor's keyboard: key-down, the typed character, key-up, the Unicode and system character
// messages, and the input method's composition messages.
#include "Forms.h"
#include "Imm.h"
#include "RVEdit.h"
#include "RVEditRootProps.h"
#include "RVFontInfo.h"
#include "RVKeyboardFuncs.h"
#include "RVParaInfo.h"
#include "RVStyle.h"
#include "RVTabItem.h"
#include "RVUni.h"
#include "WinUser.h"

namespace {

// Code page 1252 at 0x80 to 0x9F; its five undefined positions stand for themselves.
constexpr char16_t Alt0CodePage1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Compared in KoreanKeyboard with the low word of the keyboard layout handle, which holds the
// language identifier.
constexpr WORD KoreanLanguage = 0x0412;

// Both ends of the range count. These values are halves of UTF-16 pairs and no characters, so
// callers test for them before making a string of a code.
bool IsSurrogate(uint32_t Code) { return Code >= 0xD800 && Code <= 0xDFFF; }

// One code point as UTF-16 (a surrogate pair above the basic plane).
TRVUnicodeString CodePointToString(uint32_t Code) {
  // Code must not exceed 0x10FFFF. A surrogate half would come out as a lone unit here, so both
  // callers exclude it first. Above 0xFFFF, take 0x1F600: less 0x10000 it is 0xF600, the upper
  // bits give 0x3D and the lower ten 0x200, hence the pair 0xD83D 0xDE00.
  if (Code <= 0xFFFF) return TRVUnicodeString(1, static_cast<char16_t>(Code));
  Code -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (Code >> 10)), static_cast<char16_t>(0xDC00 + (Code & 0x3FF))};
}

// Zero asks for the layout of the calling thread, so the answer follows a switch of keyboard at
// the next call.
bool KoreanKeyboard() { return LOWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0))) == KoreanLanguage; }

}  // namespace

// Only 0x80 to 0x9F go through the table. Alt+0150 is 0x96, entry 22, which gives the dash 0x2013.
// From 0xA0 to 0xFF the code page agrees with Unicode, and larger codes are taken as code points.
uint32_t RVMapAlt0Code(uint32_t Code) {
  return Code >= 0x80 && Code <= 0x9F ? Alt0CodePage1252[Code - 0x80] : Code;
}

// ---------------------------------------------------------------------------------------------
// Key actions

void TCustomVazeVedaEdit::DoBackspaceKey(bool Ctrl) {
  EditData()->OnBackSpacePress_(Ctrl, false, 0, false);
  if (!GetReadOnly()) Change();
}

void TCustomVazeVedaEdit::DoDeleteKey(bool Ctrl) {
  EditData()->OnDeletePress_(Ctrl, false);
  if (!GetReadOnly()) Change();
}

void TCustomVazeVedaEdit::DoEnterKey(bool Shift) {
  // Permission is asked here, and Change follows only when OnEnterPress_ returns true.
  if (!BeforeChange(false)) return;
  if (EditData()->OnEnterPress_(Shift, false)) {
    Change();
    EditData()->Refresh();
  }
}

void TCustomVazeVedaEdit::CallOnCaretGetOut(TRVGetOutDirection Direction) {
  if (FOnCaretGetOut) FOnCaretGetOut(this, Direction);
}

// Turns the arrow pressed on screen into the direction inside the document. Three steps work on
// each other's result: rotation, right-to-left, reversed line order. At rvrot90 in a right-to-left
// editor, Up first becomes Left and then Right. Other keys come through unchanged, apart from the
// page keys in the last step.
Word TCustomVazeVedaEdit::RemapArrowKey(Word Key) {
  switch (RVData->GetRealRotation(true)) {
    case rvrot90:
      switch (Key) {
        case VK_LEFT: Key = VK_DOWN; break;
        case VK_UP: Key = VK_LEFT; break;
        case VK_RIGHT: Key = VK_UP; break;
        case VK_DOWN: Key = VK_RIGHT; break;
        default: break;
      }
      break;
    case rvrot180:
      switch (Key) {
        case VK_LEFT: Key = VK_RIGHT; break;
        case VK_UP: Key = VK_DOWN; break;
        case VK_RIGHT: Key = VK_LEFT; break;
        case VK_DOWN: Key = VK_UP; break;
        default: break;
      }
      break;
    case rvrot270:
      switch (Key) {
        case VK_LEFT: Key = VK_UP; break;
        case VK_UP: Key = VK_RIGHT; break;
        case VK_RIGHT: Key = VK_DOWN; break;
        case VK_DOWN: Key = VK_LEFT; break;
        default: break;
      }
      break;
    default: break;
  }
  // The test looks at the key as rotation left it, not at the one pressed, so this step must stay
  // after the rotation.
  if (BiDiMode() == rvbdRightToLeft) {
    if (Key == VK_LEFT)
      Key = VK_RIGHT;
    else if (Key == VK_RIGHT)
      Key = VK_LEFT;
  }
  // The page keys are swapped along with Up and Down, so that paging runs the same way as moving
  // by lines.
  if (EditData()->IsLineOrderReversed()) {
    switch (Key) {
      case VK_PRIOR: Key = VK_NEXT; break;
      case VK_NEXT: Key = VK_PRIOR; break;
      case VK_UP: Key = VK_DOWN; break;
      case VK_DOWN: Key = VK_UP; break;
      default: break;
    }
  }
  return Key;
}

// ---------------------------------------------------------------------------------------------
// Key-down

void TCustomVazeVedaEdit::ProcessShortCut(Word& Key, TShiftState Shift) {
  constexpr Word VK_X = 0x58;
  // Ctrl is excluded because AltGr arrives as Ctrl+Alt and must remain free for typing characters.
  if (Key == VK_X && Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl)) {
    EditData()->ReplaceCharCode();
    Key = 0;
  } else if (RVIsUndoShortcut(Shift, Key)) {
    Undo();
    Key = 0;
  } else if (RVIsRedoShortcut(Shift, Key)) {
    Redo();
    Key = 0;
  } else if (RVIsCutShortcut(Shift, Key)) {
    // Cut and paste go through window messages, so the shortcut takes the same path as a command
    // sent from outside. Without a window nothing is sent, but the key still counts as used.
    if (HandleAllocated()) SendMessage(WindowHandle(), WM_CUT, 0, 0);
    Key = 0;
  } else if (RVIsPasteShortcut(Shift, Key)) {
    if (HandleAllocated()) SendMessage(WindowHandle(), WM_PASTE, 0, 0);
    Key = 0;
  } else {
    // Keys not used here go to the base class. A Key of 0 afterwards tells KeyDown that the
    // shortcut was handled.
    TCustomVazeVeda::ProcessShortCut(Key, Shift);
  }
}

void TCustomVazeVedaEdit::KeyDown(Word& Key, TShiftState Shift) {
  TRVEditRVData* data = EditData();
  data->PrepareForEdit();
  TCustomVazeVeda::KeyDown(Key, Shift);

  // Alt with keypad digits that begin with 0 collects a character code.
  Int64& altCode = data->RootEditProperties()->AltCode;
  // Alt with 0, 1, 2, 8 takes the value from -1 to 0, then 1, 12 and 128, which KeyPress turns
  // into a character. If the first digit is not 0, the value stays at -1 and the later digits are
  // ignored. Passing 0x10FFFF also drops back to -1.
  if (Shift.Contains(ssAlt) && Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9) {
    if (Key == VK_NUMPAD0 && altCode < 0) altCode = 0;
    if (altCode >= 0) altCode = altCode * 10 + (Key - VK_NUMPAD0);
    if (altCode > 0x10FFFF) altCode = -1;
  } else {
    // A key that is not an Alt digit ends the collection, so digits typed before and after it
    // never join into one code.
    altCode = -1;
  }

  if (Key == VK_RETURN && FEditorOptions.Contains(rvoDoNotWantReturns)) Key = 0;
  // The key may also be 0 because a key-down handler run by the base class used it up.
  if (Key == 0) return;
  // Escape that stops a resize is spent on that and does nothing else.
  if (Key == VK_ESCAPE && data->CancelResize()) return;
  const bool shift = Shift.Contains(ssShift), ctrl = Shift.Contains(ssCtrl), alt = Shift.Contains(ssAlt);
  // Ctrl+Up and Ctrl+Down scroll by one unit and leave the caret where it is. The key is taken
  // before any remapping, so a rotated cell scrolls the same way, and from a cell it is the root
  // editor that moves.
  if (ctrl && !shift && (Key == VK_UP || Key == VK_DOWN)) {
    TCustomVazeVedaEdit* root = GetRootEditor();
    if (!root) root = this;
    root->SetVScrollPos(root->VScrollPos() + (Key == VK_UP ? -1 : 1));
    return;
  }
  if (!RVKeepsUpDownMovingX(Shift, Key)) data->ResetUpDownMovingX();

  bool selectionChanged = false;
  // This first switch looks at the key as pressed and settles the selection and the shortcuts. The
  // second one, further down, takes the remapped key and does the action.
  switch (Key) {
    case VK_BACK:
    case VK_DELETE:
      // With a selection, Backspace and Delete both remove just the selection and return, so no
      // further character is lost. The cut shortcut is tested first, since it may come as a
      // variant of Delete.
      if (data->SelectionExists(false, true)) {
        if (RVIsCutShortcut(Shift, Key)) {
          if (HandleAllocated()) SendMessage(WindowHandle(), WM_CUT, 0, 0);
        } else if (BeforeChange(false)) {
          data->DeleteSelection_();
          data->Refresh();
        }
        return;
      }
      break;
    case VK_CONTROL:
      // The flag is checked so that the jumps are not built again when they are already in use.
      // The made-up mouse move lets the pointer react without the mouse being touched; KeyUp
      // undoes this for the same key.
      if (FEditorOptions.Contains(rvoCtrlJumps) && !data->GetAbsoluteRootData()->GetFlags().Contains(rvflUseJumps)) {
        data->BuildJumpsInfo(false);
        GenerateMouseMove();
      }
      break;
    case VK_SHIFT: case VK_MENU: case VK_PAUSE: case VK_CAPITAL: case VK_ESCAPE: case VK_SNAPSHOT:
    case VK_LWIN: case VK_RWIN: case VK_APPS: case VK_NUMLOCK: case VK_SCROLL: case 0xE5:
      break;
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_LEFT: case VK_UP: case VK_RIGHT:
    case VK_DOWN:
      data->LiveSpellCurrentItem();
      // With Shift the selection is about to grow, so it is prepared before the caret moves.
      // Without Shift an existing selection is dropped first, and the key then moves a plain
      // caret.
      if (shift) {
        data->StartShiftMoving();
        selectionChanged = true;
      } else if (data->SelectionExists(false, true)) {
        data->Deselect(nullptr, false);
        selectionChanged = true;
      }
      break;
    default: {
      // These keys skip the shortcuts and the deletion below, so pressing a function key leaves
      // the selection alone.
      const bool passedOn = (Key >= VK_F1 && Key <= VK_F24) || (Key >= 0xA0 && Key <= 0xB7) || Key >= 0xF6;
      if (passedOn) break;
      ProcessShortCut(Key, Shift);
      if (Key == 0) return;
      // Tab and Enter come through here as well, so they too replace a selection. Alt and Ctrl
      // combinations and Insert type nothing over it and are left out.
      if (!alt && !ctrl && Key != VK_INSERT && !data->PartialSelectedItem() && data->SelectionExists(false, true)) {
        selectionChanged = true;
        // Typing replaces the selection: it goes now, the character comes with key-press.
        if (!BeforeChange(false)) return;
        data->DeleteSelection_();
      }
    }
  }

  // Cases that return have dealt with their own change. Cases that break have moved the caret, or
  // posted the tab, and go on to the selection and caret work at the end.
  switch (RemapArrowKey(Key)) {
    case VK_BACK: DoBackspaceKey(ctrl); return;
    case VK_TAB:
      // The platform types nothing for Ctrl+Tab; the editor types the tab itself.
      if (ctrl && HandleAllocated()) PostMessage(WindowHandle(), WM_CHAR, 9, 0);
      break;
    case VK_RETURN:
      if (!(shift && FEditorOptions.Contains(rvoDoNotWantShiftReturns))) DoEnterKey(shift);
      return;
    case VK_PRIOR: data->OnPgUpPress(shift); break;
    case VK_NEXT: data->OnPgDownPress(shift); break;
    case VK_HOME:
      // A true result raises the event. Its direction follows the remapped key, so in a rotated
      // document it need not match the arrow that was pressed.
      if (data->OnHomePress(shift, ctrl)) CallOnCaretGetOut(rvdTop);
      break;
    case VK_END:
      if (data->OnEndPress(shift, ctrl)) CallOnCaretGetOut(rvdBottom);
      break;
    case VK_LEFT:
      if (data->OnLeftPress(shift, ctrl)) CallOnCaretGetOut(rvdLeft);
      break;
    case VK_UP:
      if (data->OnUpPress(shift, ctrl)) CallOnCaretGetOut(rvdUp);
      break;
    case VK_RIGHT:
      if (data->OnRightPress(shift, ctrl)) CallOnCaretGetOut(rvdRight);
      break;
    case VK_DOWN:
      if (data->OnDownPress(shift, ctrl)) CallOnCaretGetOut(rvdDown);
      break;
    case VK_DELETE: DoDeleteKey(ctrl); return;
    default:
      // A selection deleted in the first switch still has to disappear from the screen, even
      // though the character itself arrives only with key-press.
      if (selectionChanged) Invalidate();
      return;
  }
  // The extension is finished after the caret has moved, and only then is the selection reported,
  // so handlers see its final range.
  if (shift) data->EndShiftMoving();
  if (selectionChanged) {
    data->DoOnSelection(true);
    Invalidate();
  }
  if (CustomCaretInterval() > 0) data->DrawCustomCaret();
}

// ---------------------------------------------------------------------------------------------
// Characters

void TCustomVazeVedaEdit::KeyPress(Char& Key) {
  TRVEditRVData* data = EditData();
  if (data->State.Contains(rvstIgnoreNextChar)) return;
  // A character beyond the basic plane may come as two messages, one per half of its surrogate
  // pair: the high half waits for the low one, and the pair is typed as one character. A half
  // that makes no pair (a low half alone, a high half followed by anything else) is dropped: it
  // is no character, and alone in the text it could be neither shown nor saved.
  const Char pendingHigh = FPendingHighSurrogate;
  // The stored half is cleared on every call that gets this far, so it can only join the very next
  // character. With 0xD83D then 0xDE00 the second call types the pair; with 0xD83D then A, only A
  // is typed.
  FPendingHighSurrogate = 0;
  Int64& altCode = data->RootEditProperties()->AltCode;
  if (altCode > 0 && !FEditorOptions.Contains(rvoAlt0CodesUseKeyboardCodepage)) {
    // A collected Alt code replaces the character the platform sent, and Key is set to 0 so that
    // one is not typed as well. Alt+0128 arrives as 0x80 and becomes 0x20AC.
    const uint32_t code = RVMapAlt0Code(static_cast<uint32_t>(altCode));
    altCode = -1;
    Key = 0;
    // A code of a surrogate half is no character: typing it would leave a lone half in the text.
    if (!IsSurrogate(code)) InsertTextW(CodePointToString(code));
    return;
  }
  // Only zeros were entered, which is no code; the character that came is handled in the ordinary
  // way.
  if (altCode == 0) altCode = -1;
  if (RVIsHighSurrogate(Key)) {
    FPendingHighSurrogate = Key;
    return;
  }
  if (RVIsLowSurrogate(Key) && !pendingHigh) return;
  // Set only when this character is a low half and the call before left a high one; zero means a
  // single character.
  const Char pairHigh = RVIsLowSurrogate(Key) ? pendingHigh : Char(0);
  // Control characters other than tab go to the key-press handlers but are not inserted. Enter and
  // Backspace have already done their work in KeyDown.
  if (Key != 0 && (Key < 32 || Key == 127) && Key != 9) {
    TWinControl::KeyPress(Key);
    return;
  }
  // The flag is on only while BeforeChange runs, which marks that request as coming from a
  // keystroke. It is taken off on an exception too, or later requests would pass for typing.
  data->State.Include(rvstKeyPress);
  bool permitted;
  try {
    permitted = BeforeChange(false);
  } catch (...) {
    data->State.Exclude(rvstKeyPress);
    throw;
  }
  data->State.Exclude(rvstKeyPress);
  if (!permitted) return;
  TWinControl::KeyPress(Key);
  // A handler may have changed Key or set it to 0 to swallow the character. That is why the pair
  // test below looks at Key again instead of relying on pairHigh alone.
  if (Key == 0) return;
  if (data->PartialSelectedItem()) {
    data->Beep();
    return;
  }
  DeleteSelection();
  if (Key == 9) {
    // A positive SpacesInTab types that many spaces, four for 4. Zero or less inserts a tab item.
    const Integer spaces = Style()->SpacesInTab();
    if (spaces > 0)
      InsertTextW(TRVUnicodeString(static_cast<size_t>(spaces), u' '));
    else
      InsertTab();
  } else if (pairHigh && RVIsLowSurrogate(Key)) {
    // Both halves go in as one string, so the text never holds half a character between two edits.
    data->InsertTextTyping(TRVUnicodeString{pairHigh, Key});
  } else {
    data->KeyPress(Key);
  }
}

void TCustomVazeVedaEdit::KeyUp(Word& Key, TShiftState Shift) {
  if (Key == VK_CONTROL && RVData) {
    EditData()->ClearJumpsInfo();
    GenerateMouseMove();
  }
  TCustomVazeVeda::KeyUp(Key, Shift);
}

// True means that the message is finished and Result is set; false leaves it to the caller.
bool TCustomVazeVedaEdit::DispatchKeyMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_UNICHAR: {
      // This is the sender's question whether the window takes WM_UNICHAR at all; 1 answers yes,
      // and nothing is typed.
      if (Message.WParam == UNICODE_NOCHAR) {
        Message.Result = 1;
        return true;
      }
      Message.Result = 0;
      // A whole character: a high half that waited for its low one makes no pair.
      FPendingHighSurrogate = 0;
      TRVEditRVData* data = EditData();
      const auto code = static_cast<uint32_t>(Message.WParam);
      // Values that are no character are dropped but still count as handled. The check also meets
      // the precondition of CodePointToString.
      if (code > 0x10FFFF || IsSurrogate(code)) return true;
      if (data->PartialSelectedItem()) {
        data->Beep();
      } else if (BeforeChange(false)) {
        DeleteSelection();
        data->InsertTextTyping(CodePointToString(code));
      }
      return true;
    }
    case WM_SYSCHAR:
      // Alt+Backspace undoes from key-down; its character would only make the system beep.
      if (Message.WParam == 8 && UndoLimit() != 0) {
        Message.Result = 0;
        return true;
      }
      // A system character types nothing: it is the window's (menus, the system's beep).
      DefaultHandler(Message);
      return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------------------------
// The input method

void TCustomVazeVedaEdit::GetIMECompositionForm(COMPOSITIONFORM& Form) {
  // Describes where the composition may appear: the client area less the margins and the indents
  // of the current paragraph, with the caret as the starting point.
  TRVEditRVData* data = EditData();
  const TRect client = ClientRect();
  TRect area = client;
  area.Left += data->GetLeftMargin();
  area.Right -= data->GetRightMargin();
  const Integer paraNo = GetCurParaStyleNo();
  // Without a style, or with a paragraph number out of range, only the margins narrow the area.
  if (Style() && paraNo >= 0 && paraNo < Style()->ParaStyles()->Count()) {
    TParaInfo* para = Style()->ParaStyles()->GetItem(paraNo);
    const Integer ppi = data->GetPixelsPerInch();
    area.Left += Style()->GetAsPixels(para->LeftIndent(), ppi, 0);
    area.Right -= Style()->GetAsPixels(para->RightIndent(), ppi, 0);
  }
  TPoint pos = data->GetIMEWinCoord();
  // The position is held to the left and top edges only, for a caret that is scrolled out of view
  // there.
  pos.X = std::max(pos.X, area.Left);
  pos.Y = std::max(pos.Y, area.Top);
  Form.dwStyle = CFS_RECT;
  Form.ptCurrentPos = POINT{pos.X, pos.Y};
  Form.rcArea = RECT{area.Left, area.Top, area.Right, area.Bottom};
  if (KoreanKeyboard()) {
    Form.dwStyle = CFS_POINT;
    // The whole rectangle is shifted so that it starts at the caret, one pixel lower. With the
    // area at 10, 10 and the caret at 50, 30, dx is 40 and dy is 21, so it starts at 50, 31.
    const LONG dx = pos.X - area.Left, dy = pos.Y - area.Top + 1;
    Form.rcArea = RECT{area.Left + dx, area.Top + dy, area.Right + dx, area.Bottom + dy};
  }
}

void TCustomVazeVedaEdit::UpdateIMECompositionWindow() {
  if (!HandleAllocated()) return;
  HIMC imc = ImmGetContext(WindowHandle());
  if (!imc) return;
  try {
    COMPOSITIONFORM form;
    GetIMECompositionForm(form);
    ImmSetCompositionWindow(imc, &form);
  } catch (...) {
    // The context must be released once for every successful ImmGetContext, so the failing path
    // does it too before passing the exception on.
    ImmReleaseContext(WindowHandle(), imc);
    throw;
  }
  ImmReleaseContext(WindowHandle(), imc);
}

void TCustomVazeVedaEdit::CompleteIMEComposition() {
  if (!HandleAllocated()) return;
  HWND wnd = WindowHandle();
  if (HIMC imc = ImmGetContext(wnd)) {
    // Completing makes the input method deliver the text composed so far as a result, instead of
    // throwing it away.
    ImmNotifyIME(imc, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
    ImmReleaseContext(wnd, imc);
  }
}

void TCustomVazeVedaEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // This comes before the base class handles the click, so the composed text lands at the old
  // caret and not where the mouse was pressed.
  CompleteIMEComposition();
  TCustomVazeVeda::MouseDown(Button, Shift, X, Y);
}

bool TCustomVazeVedaEdit::DispatchIMEMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_IME_STARTCOMPOSITION: {
      // The default handler goes first so that the composition is under way before its font and
      // place are set. Without a style there is no font to give, and the default result stands.
      DefaultHandler(Message);
      if (!Style()) return true;
      Message.Result = 1;
      HWND wnd = WindowHandle();
      if (HIMC imc = ImmGetContext(wnd)) {
        try {
          const Integer styleNo = GetCurTextStyleNo();
          // With a style number out of range the input method keeps its own font, but the position
          // is still set.
          if (styleNo >= 0 && styleNo < Style()->TextStyles()->Count()) {
            LOGFONTW font{};
            Style()->TextStyles()->GetItem(styleNo)->AssignToLogFont(font, RVData->GetCanvas(), true, false, false, false,
                                                                     Style());
            ImmSetCompositionFontW(imc, &font);
          }
          COMPOSITIONFORM form;
          GetIMECompositionForm(form);
          ImmSetCompositionWindow(imc, &form);
        } catch (...) {
          ImmReleaseContext(wnd, imc);
          throw;
        }
        ImmReleaseContext(wnd, imc);
      }
      return true;
    }
    case WM_IME_COMPOSITION: {
      HWND wnd = WindowHandle();
      // Only a message that carries finished text is taken over. A composition still in progress,
      // or one that BeforeChange refuses, goes to the default handler.
      if ((Message.LParam & GCS_RESULTSTR) && BeforeChange(false)) {
        TRVUnicodeString text;
        if (HIMC imc = ImmGetContext(wnd)) {
          // The first call, without a buffer, returns the size in bytes: 6 bytes make 3 UTF-16
          // units. Zero or a negative error value leaves the text empty.
          const LONG bytes = ImmGetCompositionStringW(imc, GCS_RESULTSTR, nullptr, 0);
          if (bytes > 0) {
            text.assign(static_cast<size_t>(bytes) / 2, u'\0');
            ImmGetCompositionStringW(imc, GCS_RESULTSTR, text.data(), static_cast<DWORD>(bytes));
            // The text is cut at the first zero unit, so that no padding gets into the document.
            const size_t nul = text.find(u'\0');
            if (nul != TRVUnicodeString::npos) text.resize(nul);
          }
          ImmReleaseContext(wnd, imc);
        }
        // The default handler is not called on this path; it would send the same result again as
        // character messages and the text would appear twice.
        InsertTextW(text);
        Message.Result = 0;
        // The next composition gets its window and font at once.
        if (KoreanKeyboard() && HandleAllocated()) PostMessage(wnd, WM_IME_STARTCOMPOSITION, 0, 0);
      } else {
        DefaultHandler(Message);
      }
      // The caret may have moved with the inserted text, so the composition window is placed anew
      // on both paths.
      UpdateIMECompositionWindow();
      return true;
    }
    case WM_IME_ENDCOMPOSITION: DefaultHandler(Message); return true;
    case WM_IME_CHAR:
      // The window is placed before the default handler turns this message into ordinary character
      // input.
      UpdateIMECompositionWindow();
      DefaultHandler(Message);
      return true;
    default: return false;
  }
}
