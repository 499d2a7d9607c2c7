// Inside the window layer: what a window handle stands for, and the calls between the window
// layer (WinUser.cpp, Qt-free) and the host that shows windows (qt/WindowHost.cpp). Platform code
// only; the engine does not include this header.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "GdiRegion.h"
#include "Imm.h"
#include "Messages.h"

class TWinControl;
class QWidget;
class QMimeData;
class QEvent;

// The widgets of a windowed control: a standard Qt widget (QPushButton, QLineEdit...), or the
// host's frame widget with its client area (where input arrives and child controls sit).
struct TControlWidget {
  QWidget* Widget = nullptr;  // owned
  QWidget* Client = nullptr;  // the widget in which children sit (the frame's client area)
  bool Hosted = false;
};

// Windows' state of one of a window's own scroll bars.
struct TScrollBarState {
  int Min = 0, Max = 100;
  UINT Page = 0;
  int Pos = 0, TrackPos = 0;
  bool Disabled = false;  // shown but disabled (nothing to scroll under SIF_DISABLENOSCROLL)
  bool Tracking = false;  // the thumb is being dragged: TrackPos is where it is
};

// A window: the state Windows keeps for it, held here so that a control works with or without a
// window system. The host mirrors it on a widget.
struct TWindow {
  HWND Handle = nullptr;  // a number, never reused, so that a stale handle finds no window
  TWinControl* Control = nullptr;
  DWORD Style = 0, ExStyle = 0;
  int Width = 0, Height = 0;  // the whole window
  TScrollBarState Bars[2];    // SB_HORZ, SB_VERT
  // A persistent image of the window, made when first drawn on, and the contexts on it handed
  // out and not yet released.
  struct TImage {
    HBITMAP Bitmap = nullptr;
    int Width = 0, Height = 0;
    std::vector<HDC> DCs;
  };
  // The back buffer: the client area's image; every drawing on the window goes here.
  TImage Buffer;
  // The non-client image (border, the square between the scroll bars), window-sized.
  TImage Frame;
  TRegionData Update;        // client coordinates
  bool Erase = false;        // the background is to be erased before the next paint
  bool FramePending = false;  // WM_NCPAINT is due
  bool Redraw = true;        // WM_SETREDRAW
  bool Destroying = false;

  int BorderWidth() const;
  // The client rectangle in window coordinates.
  RECT ClientInWindow() const;
  int ClientWidth() const;
  int ClientHeight() const;
  bool BarShown(int bar) const { return (Style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0; }
};

// The width of a vertical scroll bar and the height of a horizontal one.
constexpr int RVScrollBarSize = 17;

// ---- window layer (WinUser.cpp)
TWindow* WindowFromHandle(HWND wnd);
// Makes the window of a control (its handle is then a live handle); DestroyWindowOf sends
// WM_DESTROY, kills its timers, drops its posted messages (freeing their payloads) and frees it.
TWindow* CreateWindowOf(TWinControl* control, DWORD style, DWORD exStyle, int width, int height);
void DestroyWindowOf(TWindow* w);
// The control's size changed: the client area and the buffer follow, WM_SIZE when the client
// size changed.
void WindowResized(TWindow* w, int width, int height);
// Calls the control's window procedure through MainWndProc (exceptions go to the application).
LRESULT WindowDispatch(TWindow* w, UINT msg, WPARAM wParam, LPARAM lParam);
// The message loop's work: posted messages, then paints, then due timers. Runs until nothing of
// that is pending (timers once each).
void DispatchPendingMessages();
// The host tells of input: the time of the event (GetMessageTime), its extra information
// (GetMessageExtraInfo), the pointer's screen position, the keys and buttons held.
void SetInputMessageState(uintptr_t extraInfo, LONG time);
void SetCursorPosFromHost(int x, int y);
void SetKeyDownFromHost(int vk, bool down);
// The character that Alt and digits typed on the numeric keypad give on Alt's release: with a
// leading 0 the value's byte in the ANSI code page of the keyboard's language, else in the OEM code page (values taken
// modulo 256); 0 for none.
uint32_t AltNumpadCharacter(const std::string& digits);
// The window the host focused (Qt moved the focus itself): WM_KILLFOCUS and WM_SETFOCUS follow.
void FocusFromHost(HWND wnd);
// The buffer's image as it stands (contexts on it ended first); for the host's painting.
HBITMAP FlushedBuffer(TWindow* w);
HBITMAP FlushedFrame(TWindow* w);
// GetDC and ReleaseDC of a window handle (WinGdi.h): a context on the back buffer.
HDC WindowGetDC(HWND wnd);
int WindowReleaseDC(HWND wnd, HDC dc);
// Runs WM_PAINT now when the window has something to paint (the host is about to show it).
void PaintPendingNow(TWindow* w);
// The interval of a window's timer, -1 when the window has no timer of that id.
int WindowTimerInterval(HWND wnd, uintptr_t id);

// ---- host (qt/WindowHost.cpp); each does nothing where the window has no widget
// The host's widget of a control that paints itself (or of a plain windowed control); its client
// area in Client.
QWidget* RVCreateHostWidget(TWinControl* control, QWidget* parent, QWidget** client);
void RVSyncHostWidget(TWinControl* control, QWidget* frame);
// Frees a host widget safely even from inside one of its own event handlers.
void RVDestroyHostWidget(QWidget* frame);
// Keeps the window layer told of the focus that Qt moves, for every control's widget.
void RVWatchWidgetFocus(QWidget* widget, HWND wnd);
// The window's style, geometry, scroll bars or visibility changed.
void RVHostWindowChanged(TWindow* w);
// The client area's pixels in the rectangle (client coordinates) changed in the buffer.
void RVHostShowBuffer(TWindow* w, const RECT& r);
void RVHostShowFrame(TWindow* w);
void RVHostSetFocus(TWindow* w);
void RVHostSetCapture(TWindow* w, bool capture);
// The screen position of the client area's top-left corner where the host shows the window;
// false where it does not.
bool RVHostClientOrigin(TWindow* w, POINT& origin);
void RVHostSetCursor(TWindow* w, int cursor);
// Something for DispatchPendingMessages arrived (from any thread); the host runs it soon.
void RVHostWakeUp();
// A timer falls due in ms milliseconds; the host runs DispatchPendingMessages then.
void RVHostArmTimer(int ms);
// Lets the window system deliver its own events (input, exposure).
void RVHostProcessEvents();
// The window system's settings: double-click time, drag distance, wheel lines (-1 when unknown).
int RVHostDoubleClickTime();
int RVHostDragDistance();
// A tooltip with the text at a screen point; hidden again by the second.
void RVHostShowHint(const UnicodeString& Text, const POINT& ScreenPos);
void RVHostHideHint();
int RVHostWheelScrollLines();
// The window system's caret blink: milliseconds of one phase (-1 when unknown, 0: no blinking).
int RVHostCaretBlinkTime();
// The locale name of the window system's input method ("ru-RU"); empty when none is known.
UnicodeString RVHostInputLocaleName();
// ---- the input method (Imm.cpp): the host tells a window of its input method's pre-edit text
// and of a commit as the platform's input method would (WM_IME_STARTCOMPOSITION,
// WM_IME_COMPOSITION with GCS_COMPSTR or GCS_RESULTSTR, WM_IME_ENDCOMPOSITION); an empty
// pre-edit ends a composition that commits nothing.
void RVImeComposition(HWND wnd, const UnicodeString& Preedit);
void RVImeCommit(HWND wnd, const UnicodeString& Result);
// The pre-edit text, the composition form and font (when one was set; Font may be nullptr);
// whether a composition is in progress.
bool RVImeComposing(HWND wnd, UnicodeString& Preedit, COMPOSITIONFORM& Form, LOGFONTW* Font);
// The window is gone: its context goes too.
void RVImeForget(HWND wnd);
// The host: the composition's form, font or text changed (its overlay follows); its input method
// commits what it shows (nothing when it has none), or forgets it.
void RVHostImeChanged(HWND wnd);
void RVHostImeCommit(HWND wnd);
void RVHostImeReset(HWND wnd);

// ---- drag and drop (qt/DragDropQt.cpp)
// A drag or drop event on a window's client area goes to the drop target registered for it.
bool RVHostDragEvent(HWND wnd, QWidget* client, QEvent* e);
// Tests: when set, a drag does not run the desktop's loop; its MIME data goes to the hook, which
// answers the effect performed (DROPEFFECT_NONE: cancelled). Where no drag loop exists (the
// offscreen platform) a drag without the hook ends at once.
extern std::function<DWORD(QMimeData* Data, DWORD OkEffects)> RVDragTestHook;
