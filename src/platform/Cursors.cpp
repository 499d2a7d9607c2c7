/*
 * Resolves cursor numbers to entries that name a system shape or a program resource, and tracks
 * the cursor shown. The two loaders fill an entry, which a caller can register in the table;
 * lookup falls back to built-in shapes. Showing a cursor passes its number, packed in a handle, to
 * the window host.
 */
#include "Cursors.h"

#include "SysUtils.h"
#include "WinUser.h"
#include "WindowInternal.h"

namespace {
// The cursor resources the program carries; the window host draws them.
const char16_t* const ProgramCursorResources[] = {u"RV_JUMP_CURSOR", u"RV_FLIPARROW_CURSOR",
                                                  u"RV_LAYINGIBEAM_CURSOR", u"RV_SELECTCOL_CURSOR",
                                                  u"RV_SELECTROW_CURSOR"};
}  // namespace

// On false, Entry keeps its previous contents.
bool LoadSystemCursor(Integer Shape, TCursorEntry& Entry) {
  switch (Shape) {
    case IDC_ARROW: case IDC_IBEAM: case IDC_WAIT: case IDC_CROSS: case IDC_UPARROW: case IDC_SIZENWSE:
    case IDC_SIZENESW: case IDC_SIZEWE: case IDC_SIZENS: case IDC_SIZEALL: case IDC_NO: case IDC_HAND:
    case IDC_APPSTARTING: case IDC_HELP:
      Entry = TCursorEntry{Shape, UnicodeString()};
      return true;
    default:
      return false;
  }
}

bool LoadCursorResource(const UnicodeString& Name, TCursorEntry& Entry) {
  for (const char16_t* r : ProgramCursorResources)
    if (SameText(Name, r)) {
      // Matching ignores case, so the name is stored in upper case: entries loaded through
      // different spellings compare equal.
      Entry = TCursorEntry{0, UpperCase(Name)};
      return true;
    }
  return false;
}

TCursorEntry TScreenCursors::GetCursor(TCursor Index) const {
  // A lookup with find adds nothing to the map, so Exists stays false for a standard number that
  // was never registered.
  auto it = FCursors.find(Index);
  if (it != FCursors.end()) return it->second;
  // The standard numbers show the system's shapes unless a cursor was registered for them.
  switch (Index) {
    case crCross: return TCursorEntry{IDC_CROSS, UnicodeString()};
    case crIBeam: return TCursorEntry{IDC_IBEAM, UnicodeString()};
    case crSizeNESW: return TCursorEntry{IDC_SIZENESW, UnicodeString()};
    case crSizeNS: case crVSplit: return TCursorEntry{IDC_SIZENS, UnicodeString()};
    case crSizeNWSE: return TCursorEntry{IDC_SIZENWSE, UnicodeString()};
    case crSizeWE: case crHSplit: return TCursorEntry{IDC_SIZEWE, UnicodeString()};
    case crUpArrow: return TCursorEntry{IDC_UPARROW, UnicodeString()};
    case crHourGlass: case crSQLWait: return TCursorEntry{IDC_WAIT, UnicodeString()};
    case crNoDrop: case crNo: return TCursorEntry{IDC_NO, UnicodeString()};
    case crAppStart: return TCursorEntry{IDC_APPSTARTING, UnicodeString()};
    case crHelp: return TCursorEntry{IDC_HELP, UnicodeString()};
    case crHandPoint: return TCursorEntry{IDC_HAND, UnicodeString()};
    case crSizeAll: return TCursorEntry{IDC_SIZEALL, UnicodeString()};
    // Numbers without a case land here, crArrow, crDefault and crDrag among them.
    default: return TCursorEntry{IDC_ARROW, UnicodeString()};
  }
}

TScreenCursors& ScreenCursors() {
  static TScreenCursors table;
  return table;
}

namespace {
HCURSOR gShownCursor = nullptr;
// A handle carries the cursor number, offset so that no number gives the null handle.
constexpr intptr_t CursorHandleBase = 0x10000;
}  // namespace

HCURSOR ScreenCursorHandle(TCursor Cursor) {
  // For example, crHourGlass (-11) becomes 0x10000 - 11 = 0xFFF5, and CursorOfHandle subtracts the
  // base to get -11 back.
  return reinterpret_cast<HCURSOR>(static_cast<intptr_t>(Cursor) + CursorHandleBase);
}

TCursor CursorOfHandle(HCURSOR Cursor) {
  return static_cast<TCursor>(reinterpret_cast<intptr_t>(Cursor) - CursorHandleBase);
}

HCURSOR SetCursor(HCURSOR Cursor) {
  HCURSOR old = gShownCursor;
  // Stored even when no window receives the cursor, so GetCursor and the next call's result still
  // reflect it. A null handle is stored too, but the host is not told.
  gShownCursor = Cursor;
  if (Cursor) {
    HWND wnd = GetCapture() ? GetCapture() : GetFocus();
    if (TWindow* w = WindowFromHandle(wnd)) RVHostSetCursor(w, CursorOfHandle(Cursor));
  }
  return old;
}

HCURSOR GetCursor() { return gShownCursor; }
