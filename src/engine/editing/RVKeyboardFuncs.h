// The keyboard's code page and the clipboard and undo shortcuts of a key-down event. The viewer
// asks the copy shortcut; the editor's key handling asks the others and, on every key that does
// not keep it, forgets the x that Up and Down moves remember; the input method and the plain-text
// clipboard read ANSI text in the keyboard's code page.
#pragma once

#include "Classes.h"
#include "RVUni.h"

// The default ANSI code page of the language of the current keyboard layout; the system's ANSI
// code page when it cannot be read.
Integer RVGetKeyboardCodePage();
// ANSI text read in that code page (the system's page, then "?" for every byte, when it fails).
TRVUnicodeString RVKeyboardAnsiToUnicode(const TRVAnsiString& s);

// Ctrl+C or Ctrl+Insert without Alt (Shift does not matter).
bool RVIsCopyShortcut(TShiftState Shift, Word Key);
// Ctrl+X without Alt, or Shift+Delete with any other keys.
bool RVIsCutShortcut(TShiftState Shift, Word Key);
// Ctrl+V without Alt, or Shift+Insert.
bool RVIsPasteShortcut(TShiftState Shift, Word Key);
// Without Shift: Ctrl+Z without Alt, or Alt+Backspace.
bool RVIsUndoShortcut(TShiftState Shift, Word Key);
// The same keys with Shift.
bool RVIsRedoShortcut(TShiftState Shift, Word Key);
// Neither Alt nor Ctrl, and the key is Shift, Page Up, Page Down, Up or Down: vertical moves
// keep the x of the caret that they started from.
bool RVKeepsUpDownMovingX(TShiftState Shift, Word Key);
