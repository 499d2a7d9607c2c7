// The screen's cursor table: the cursors that controls show, by number (the platform's Screen
// Cursors). A cursor is either one of the system's shapes or a cursor resource of the program,
// named; the window host turns an entry into the pointer it shows.
#pragma once

#include <map>

#include "GraphicsNames.h"
#include "System.h"

// System cursor shapes (the platform's IDC_ numbers).
enum : Integer {
  IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515, IDC_UPARROW = 32516,
  IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644, IDC_SIZENS = 32645, IDC_SIZEALL = 32646,
  IDC_NO = 32648, IDC_HAND = 32649, IDC_APPSTARTING = 32650, IDC_HELP = 32651
};

// The standard cursor numbers of the table.
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSize = -22,
                  crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10,
                  crHourGlass = -11, crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15,
                  crMultiDrag = -16, crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20,
                  crHandPoint = -21, crSizeAll = -22;

// What a cursor number shows: a system shape, or a named cursor resource of the program.
struct TCursorEntry {
  Integer SystemShape = 0;  // an IDC_ value; 0 for a resource cursor
  UnicodeString ResourceName;
  bool operator==(const TCursorEntry&) const = default;
};

// The system's cursor of a shape; false when the system has no such shape (all IDC_ shapes
// above exist here).
bool LoadSystemCursor(Integer Shape, TCursorEntry& Entry);
// A cursor resource of the program; false when the program has none of that name.
bool LoadCursorResource(const UnicodeString& Name, TCursorEntry& Entry);

class TScreenCursors {
 public:
  // Registers (or replaces) the cursor of a number.
  void SetCursor(TCursor Index, const TCursorEntry& Entry) { FCursors[Index] = Entry; }
  // The cursor of a number; the arrow for a number that holds none.
  TCursorEntry GetCursor(TCursor Index) const;
  bool Exists(TCursor Index) const { return FCursors.count(Index) != 0; }

 private:
  std::map<TCursor, TCursorEntry> FCursors;
};

// The process-wide table (the main thread's).
TScreenCursors& ScreenCursors();

// Cursor handles: the cursors of the table by number. SetCursor shows one at once over the window
// that has the mouse (the capture, else the focus), until that window's own cursor takes over
// again at the next mouse move; it answers the cursor shown before (nullptr: none yet).
struct HCURSOR__;
using HCURSOR = HCURSOR__*;
HCURSOR ScreenCursorHandle(TCursor Cursor);
TCursor CursorOfHandle(HCURSOR Cursor);
HCURSOR SetCursor(HCURSOR Cursor);
HCURSOR GetCursor();
