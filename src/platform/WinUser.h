// The window-system calls that controls make on their window handles, answered as the platform
// answers them: sending and posting messages, timers, scroll bars, invalidation and painting
// through the window's persistent back buffer, focus, capture, the pointer, the keyboard state
// and the system's settings. A window handle belongs to a windowed control (TWinControl::Handle);
// everything here works without a window system, and the window host mirrors it on a widget.
// Messages are delivered on the main thread; PostMessage may be called from any thread.
#pragma once

#include <memory>

#include "Messages.h"
#include "System.h"

// ---- messages
// Calls the window's procedure now; 0 for a handle that is no window. An exception raised by the
// handler goes to the application's exception handler (TApplication::HandleException).
LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues the message; delivered in order by the message loop. FALSE for a handle that is no window.
BOOL PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues a message whose LParam is the address of an object that the queue owns: the handler
// reads it while the message is handled, and the queue frees it afterwards, or when the window
// is destroyed before the message is delivered, or at once when the handle is no window.
BOOL PostObjectMessage(HWND wnd, UINT msg, WPARAM wParam, std::unique_ptr<TObject> payload);
// A queued message as PeekMessage hands it out.
struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
};
constexpr UINT PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001;
// The oldest queued message for the window (nullptr: any window) whose number lies in
// FilterMin .. FilterMax (both 0: any number); FALSE when none is waiting. With PM_REMOVE it
// leaves the queue, and the object a PostObjectMessage gave it is freed at once (its LParam is
// then no longer to be read).
BOOL PeekMessage(MSG* Msg, HWND wnd, UINT FilterMin, UINT FilterMax, UINT RemoveMsg);
// The platform's default handling of a message (painting validates, the frame is drawn, a
// context-menu request and the wheel go on to the parent, a right-button release asks for the
// context menu, WM_SETREDRAW switches painting).
LRESULT DefWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The time of the message being handled, in milliseconds of the system's clock, and its extra
// information (the touch signature MI_WP_SIGNATURE for mouse messages made from touch).
LONG GetMessageTime();
uintptr_t GetMessageExtraInfo();

// ---- windows
BOOL IsWindow(HWND wnd);
BOOL IsWindowVisible(HWND wnd);
HWND GetParent(HWND wnd);
LONG GetWindowLong(HWND wnd, int index);  // GWL_STYLE, GWL_EXSTYLE
LONG SetWindowLong(HWND wnd, int index, LONG value);
// Only SWP_FRAMECHANGED is acted on here (position and size belong to the control): the client
// area is computed again and the frame redrawn.
BOOL SetWindowPos(HWND wnd, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL GetClientRect(HWND wnd, LPRECT r);
BOOL GetWindowRect(HWND wnd, LPRECT r);  // screen coordinates
BOOL ClientToScreen(HWND wnd, LPPOINT p);
BOOL ScreenToClient(HWND wnd, LPPOINT p);

// ---- timers: WM_TIMER with the id in WParam, per window; setting an id again replaces its
// interval. Intervals below 10 ms are 10 ms.
uintptr_t SetTimer(HWND wnd, uintptr_t id, UINT elapse, void* timerProc = nullptr);
BOOL KillTimer(HWND wnd, uintptr_t id);

// ---- scroll bars of a window (SB_HORZ, SB_VERT). Page is clamped to 0 .. max - min + 1 and the
// position to min .. max - max(page - 1, 0). A bar with nothing to scroll is hidden, or shown
// disabled under SIF_DISABLENOSCROLL; a bar that gets something to scroll is shown. Showing or
// hiding a bar changes the client area at once (WM_SIZE is sent before the call returns).
int SetScrollInfo(HWND wnd, int bar, const SCROLLINFO* si, BOOL redraw);
BOOL GetScrollInfo(HWND wnd, int bar, SCROLLINFO* si);
int SetScrollPos(HWND wnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND wnd, int bar);
BOOL ShowScrollBar(HWND wnd, int bar, BOOL show);
BOOL EnableScrollBar(HWND wnd, UINT bar, UINT arrows);
// The thumb position of a WM_HSCROLL/WM_VSCROLL message in full 32 bits: the message carries the
// low 16 bits, which complete the bar's track position when they agree with it.
int ScrollThumbPosition(HWND wnd, int bar, WPARAM wParam);

// ---- painting. The back buffer is the client area's persistent image: GetDC of a window and
// BeginPaint draw into it, the host shows it.
BOOL InvalidateRect(HWND wnd, const RECT* r, BOOL erase);  // nullptr: the whole client area
BOOL InvalidateRgn(HWND wnd, HRGN rgn, BOOL erase);
BOOL ValidateRect(HWND wnd, const RECT* r);
BOOL RedrawWindow(HWND wnd, const RECT* r, HRGN rgn, UINT flags);
// Sends WM_PAINT at once when the window has an update region.
BOOL UpdateWindow(HWND wnd);
BOOL GetUpdateRect(HWND wnd, LPRECT r, BOOL erase);
int GetUpdateRgn(HWND wnd, HRGN rgn, BOOL erase);
// Sends WM_ERASEBKGND when the background is to be erased; the context draws into the buffer
// clipped to the update region, which becomes valid.
HDC BeginPaint(HWND wnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND wnd, const PAINTSTRUCT* ps);
// Shifts the client area's pixels (all of it, or scroll, cut to clip) by (dx, dy), and the
// update region with them; with SW_INVALIDATE the uncovered band joins the update region.
int ScrollWindowEx(HWND wnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect,
                   UINT flags);
// A context on the whole window (the frame image): non-client drawing.
HDC GetWindowDC(HWND wnd);

// ---- focus, capture, pointer
HWND GetFocus();
HWND SetFocus(HWND wnd);  // the window that had the focus
HWND GetCapture();
HWND SetCapture(HWND wnd);
BOOL ReleaseCapture();
// The last pointer position seen (screen coordinates); the window system may not tell it otherwise.
BOOL GetCursorPos(LPPOINT p);
BOOL SetCursorPos(int x, int y);

// ---- keyboard
SHORT GetKeyState(int vk);       // high bit: down; low bit: toggled
SHORT GetAsyncKeyState(int vk);
BOOL GetKeyboardState(BYTE* state);  // 256 bytes
BOOL SetKeyboardState(const BYTE* state);

// ---- keyboard layouts. The low word of a layout handle is its language identifier, the high
// word its device identifier (the language again for the system's own layouts). A thread's
// active layout is that of the language of the window system's input method; a language that
// the table of language names does not know is the user's default language (LANG_USER_DEFAULT,
// whose default ANSI code page is the system's).
struct HKL__;
using HKL = HKL__*;
// The layout of the given thread (0: the calling thread; all threads share one layout here).
HKL GetKeyboardLayout(DWORD threadId);
// Makes the layout the active one and answers the one active before. nullptr hands the choice
// back to the input method (the system's layout selection, which tests stand in for).
HKL ActivateKeyboardLayout(HKL layout, UINT flags);
// The layout handle of a language: the language in both words.
HKL RVKeyboardLayoutOfLanguage(WORD language);
// The language identifier of a locale name as the window system gives it ("ru-RU", "ru_RU",
// "sr-Latn-RS", "de"): the most specific known entry (language with script and region, then
// with region or script, then the language alone); LANG_USER_DEFAULT when none is known.
WORD RVLanguageOfLocaleName(const UnicodeString& name);

// ---- sounds. Nothing is played: each beep reaches the application's beep hook
// (TApplication::OnBeep) with its kind.
enum TBeepKind { bkBeep, bkMessageBeep };
// The framework's plain beep (a refused action).
void Beep();
// The window system's sound of a message type (MB_OK 0 ...).
BOOL MessageBeep(UINT type);

// ---- the caret. One caret exists at a time, as the platform keeps one per thread (and the window
// layer has one thread): it belongs to the window that created it, and creating it anew for any
// window destroys the former one. It starts hidden; hiding counts (ShowCaret undoes one
// HideCaret) and only the owner's handle, or nullptr, hides and shows it. It blinks at
// GetCaretBlinkTime, inverting its rectangle in the owner's back buffer (a solid caret: no
// bitmap), and is drawn only while its window has the keyboard focus. Painting and scrolling the
// window take it off the buffer first and put it back after.
BOOL CreateCaret(HWND wnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(LPPOINT p);
BOOL ShowCaret(HWND wnd);
BOOL HideCaret(HWND wnd);
// Milliseconds between two blink phases: the window system's rate (530 without one).
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT ms);
// What the window layer knows of the caret, for tests: its owner (nullptr: none), its rectangle
// in client coordinates, its hide count, and whether it is inverted in the buffer now.
struct TRVCaretState {
  HWND Owner = nullptr;
  RECT Rect{0, 0, 0, 0};
  int HideCount = 0;
  bool Drawn = false;
};
TRVCaretState RVGetCaretState();

// ---- system settings
int GetSystemMetrics(int index);
UINT GetDoubleClickTime();
// SPI_GETWHEELSCROLLLINES (pv: UINT*; WHEEL_PAGESCROLL for page scrolling) and
// SPI_SETWHEELSCROLLLINES (param: the lines); SPI_GETCARETWIDTH (pv: DWORD*) answers 1.
BOOL SystemParametersInfo(UINT action, UINT param, void* pv, UINT winIni);
