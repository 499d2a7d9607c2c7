// The input method's context of a window: where the composition window stands, its font, the
// composition string being typed and the result string that a commit delivers. The host's input
// method fills the strings; a window reads them while it handles WM_IME_COMPOSITION.
#pragma once

#include "Messages.h"
#include "WinGdi.h"

using HIMC = void*;

// ---- messages
constexpr UINT WM_IME_STARTCOMPOSITION = 0x010D, WM_IME_ENDCOMPOSITION = 0x010E, WM_IME_COMPOSITION = 0x010F,
               WM_IME_CHAR = 0x0286, WM_UNICHAR = 0x0109;
// WM_UNICHAR's probe: a window that answers 1 takes the message.
constexpr WPARAM UNICODE_NOCHAR = 0xFFFF;

// ---- WM_IME_COMPOSITION's lParam and ImmGetCompositionString's index
constexpr DWORD GCS_COMPSTR = 0x0008, GCS_CURSORPOS = 0x0080, GCS_RESULTSTR = 0x0800;
// ---- ImmSetCompositionString
constexpr DWORD SCS_SETSTR = 0x0009;
// ---- ImmNotifyIME
constexpr DWORD NI_COMPOSITIONSTR = 0x0015, CPS_COMPLETE = 0x0001, CPS_CANCEL = 0x0004;

// ---- the composition form
constexpr DWORD CFS_DEFAULT = 0x0000, CFS_RECT = 0x0001, CFS_POINT = 0x0002;
struct COMPOSITIONFORM {
  DWORD dwStyle = CFS_DEFAULT;
  POINT ptCurrentPos{0, 0};
  RECT rcArea{0, 0, 0, 0};
};

// nullptr for a window that does not exist.
HIMC ImmGetContext(HWND wnd);
BOOL ImmReleaseContext(HWND wnd, HIMC imc);
BOOL ImmSetCompositionWindow(HIMC imc, const COMPOSITIONFORM* form);
BOOL ImmGetCompositionWindow(HIMC imc, COMPOSITIONFORM* form);
BOOL ImmSetCompositionFontW(HIMC imc, const LOGFONTW* font);
BOOL ImmGetCompositionFontW(HIMC imc, LOGFONTW* font);
// GCS_COMPSTR or GCS_RESULTSTR in bytes of UTF-16 (no terminating NUL); the size needed when
// buffer is nullptr or size 0; a negative value for another index.
LONG ImmGetCompositionStringW(HIMC imc, DWORD index, void* buffer, DWORD size);
// SCS_SETSTR: the composition string becomes comp (size in bytes); the window hears of it as
// the input method would tell it (a composition starting, then changing).
BOOL ImmSetCompositionStringW(HIMC imc, DWORD index, const void* comp, DWORD compSize, const void* read,
                              DWORD readSize);
// NI_COMPOSITIONSTR with CPS_COMPLETE commits the composition in progress (the window receives
// the result and the end of the composition); CPS_CANCEL drops it.
BOOL ImmNotifyIME(HIMC imc, DWORD action, DWORD index, DWORD value);
