/*
 * Classifies key-down events as clipboard, undo or caret-keeping keys, and reads ANSI text in the
 * code page of the current keyboard layout's language. The tests keep no state.
 */
#include "RVKeyboardFuncs.h"

#include "CodePage.h"
#include "Messages.h"
#include "WinUser.h"

namespace {

// The virtual-key code of a letter is the ASCII code of its capital.
constexpr Word VK_C = 0x43, VK_X = 0x58, VK_V = 0x56, VK_Z = 0x5A;

// Windows reports AltGr as Ctrl+Alt, so without the Alt test characters typed with AltGr would
// count as shortcuts.
bool CtrlWithoutAlt(TShiftState Shift) { return Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt); }

// Ctrl+Z without Alt, or Alt+Backspace: undo, and with Shift redo.
bool IsUndoOrRedoKey(TShiftState Shift, Word Key) {
  return (CtrlWithoutAlt(Shift) && Key == VK_Z) || (Shift.Contains(ssAlt) && Key == VK_BACK);
}

}  // namespace

Integer RVGetKeyboardCodePage() {
  // The low word of a layout handle is its language identifier; 0 asks for the calling thread's
  // layout.
  const LANGID language = LOWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)));
  return static_cast<Integer>(RVLocaleToCodePage(MAKELCID(language, SORT_DEFAULT)));
}

TRVUnicodeString RVKeyboardAnsiToUnicode(const TRVAnsiString& s) {
  return RVAnsiToUnicode(static_cast<Cardinal>(RVGetKeyboardCodePage()), s);
}

bool RVIsCopyShortcut(TShiftState Shift, Word Key) {
  return CtrlWithoutAlt(Shift) && (Key == VK_C || Key == VK_INSERT);
}

bool RVIsCutShortcut(TShiftState Shift, Word Key) {
  return (CtrlWithoutAlt(Shift) && Key == VK_X) || (Shift.Contains(ssShift) && Key == VK_DELETE);
}

bool RVIsPasteShortcut(TShiftState Shift, Word Key) {
  return (CtrlWithoutAlt(Shift) && Key == VK_V) || (Shift.Contains(ssShift) && Key == VK_INSERT);
}

bool RVIsUndoShortcut(TShiftState Shift, Word Key) { return !Shift.Contains(ssShift) && IsUndoOrRedoKey(Shift, Key); }

bool RVIsRedoShortcut(TShiftState Shift, Word Key) { return Shift.Contains(ssShift) && IsUndoOrRedoKey(Shift, Key); }

bool RVKeepsUpDownMovingX(TShiftState Shift, Word Key) {
  if (Shift.Contains(ssAlt) || Shift.Contains(ssCtrl)) return false;
  return Key == VK_SHIFT || Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN;
}
