// The window layer: window handles of controls, the message queue and timers that the
// application's loop runs, scroll bars, the update region and the back buffer, focus, capture,
// the pointer and the keyboard state. Qt-free: the host (qt/WindowHost.cpp) mirrors the state on
// widgets and feeds the window system's events in.
#include "WinUser.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "CodePage.h"
#include "Controls.h"
#include "DCInternal.h"
#include "Threads.h"
#include "Ole2.h"
#include "WindowInternal.h"

// ---------------------------------------------------------------------------------------------
// Windows and their handles

namespace {

// Maps a handle's number to its window. Entries change only under QueueLock, because posting
// threads look handles up; the main thread, which alone adds and removes them, reads without the
// lock.
std::unordered_map<uintptr_t, TWindow*>& Windows() {
  static std::unordered_map<uintptr_t, TWindow*> map;
  return map;
}
// Numbers only count up, so a handle kept after its window is gone finds nothing instead of a
// newer window, and sorting handles gives creation order.
uintptr_t NextWindowNumber = 0x10000;

HWND gFocus = nullptr;
HWND gCapture = nullptr;
// True while a focus change that came from the host runs through SetFocus, which then does not ask
// the host to move the focus again.
bool gHostFocusing = false;
POINT gCursorPos{0, 0};
// One byte per virtual key: bit 0x80 is set while the key is down, bit 0x01 is the toggle state of
// the lock keys.
BYTE gKeys[256] = {};
// Time of the last posted message, timer or host input dispatched. A message sent directly leaves
// it as it is.
LONG gMessageTime = 0;
uintptr_t gExtraInfo = 0;
// Meaningful only once gWheelLinesSet is true; -1 then stands for scrolling by pages.
int gWheelLines = 0;
bool gWheelLinesSet = false;

// The count wraps modulo 2^32 and turns negative for half of each cycle, so only unsigned
// differences between two values mean anything.
LONG TickCount() {
  using namespace std::chrono;
  return static_cast<LONG>(
      static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()));
}

TRegionData ClientRegion(const TWindow* w) { return TRegionData::FromRect(0, 0, w->ClientWidth(), w->ClientHeight()); }

TRegionData RegionOfRect(const RECT& r) { return TRegionData::FromRect(r.left, r.top, r.right, r.bottom); }

RECT RectOf(const TRegionRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }

// Gives nullptr for a null window, a window without a control, a control without a parent, and a
// parent whose handle names no window.
TWindow* ParentWindow(const TWindow* w) {
  TWinControl* p = w && w->Control ? w->Control->Parent() : nullptr;
  return p ? WindowFromHandle(p->WindowHandle()) : nullptr;
}

// The window and all its parents are visible and painting.
bool Showing(const TWindow* w) {
  // Visibility is asked of each control up the parent chain, but redraw only of this window.
  for (const TControl* c = w->Control; c; c = c->Parent())
    if (!c->Visible()) return false;
  return w->Redraw;
}

// A bitmap needs at least one pixel each way, so a window with an empty client area still gets a 1
// by 1 image.
HBITMAP NewImage(int width, int height) {
  HDC screen = GetDC(nullptr);
  HBITMAP b = CreateCompatibleBitmap(screen, std::max(width, 1), std::max(height, 1));
  ReleaseDC(nullptr, screen);
  return b;
}

void FillWhite(HBITMAP b, int width, int height) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  PatBlt(dc, 0, 0, width, height, WHITENESS);
  // The bitmap is deselected before the context goes, so that it is free to be selected into
  // another one.
  SelectObject(dc, old);
  DeleteDC(dc);
}

std::unique_ptr<TDCBackend> BackendOn(HBITMAP b) {
  TGdiBitmap* obj = BitmapFromHandle(b);
  return CreateRasterBackend(obj ? obj->Image.get() : nullptr, TDCKind::Window, 96, 96, obj);
}

// Contexts handed out on an image end their painting before the image is read or replaced.
void FlushDCs(const std::vector<HDC>& dcs) {
  for (HDC h : dcs)
    if (TDC* dc = DCFromHandle(h))
      if (dc->Backend) dc->Backend->Flush();
}

// Keeps contexts that callers still hold usable after a resize: the HDC stays the same and only
// its backend changes. The old backend refers to the image of the bitmap that ResizedImage
// deleted, so nothing may draw between that call and this one.
void Retarget(const std::vector<HDC>& dcs, HBITMAP b) {
  for (HDC h : dcs)
    if (TDC* dc = DCFromHandle(h)) {
      dc->Backend = BackendOn(b);
      // The new backend has not been given the context's attributes yet.
      dc->PainterDirty = true;
    }
}

// A new image of the size given, with the old one's pixels at its top-left.
HBITMAP ResizedImage(HBITMAP old, int oldW, int oldH, int width, int height) {
  // Takes over old and deletes it; the caller must not use that handle again. Going from 100x50 to
  // 80x70 copies 80x50 pixels and leaves the 20 new rows white. With no old bitmap the result is
  // plain white.
  HBITMAP b = NewImage(width, height);
  FillWhite(b, width, height);
  if (old) {
    HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
    HGDIOBJ os = SelectObject(src, old), od = SelectObject(dst, b);
    BitBlt(dst, 0, 0, std::min(oldW, width), std::min(oldH, height), src, 0, 0, SRCCOPY);
    SelectObject(src, os);
    SelectObject(dst, od);
    DeleteDC(src);
    DeleteDC(dst);
    DeleteObject(old);
  }
  return b;
}

// The image at the size given, keeping its pixels at the top-left; the contexts on it follow.
void EnsureImage(TWindow::TImage& image, int width, int height) {
  // The recorded size is the one asked for, not the bitmap's own, so an empty area (0 wide, with a
  // 1 pixel bitmap) also matches here and is not made again at each call.
  if (image.Bitmap && image.Width == width && image.Height == height) return;
  // Drawing still held by open contexts has to reach the old bitmap before its pixels are copied,
  // or it would be lost with it.
  FlushDCs(image.DCs);
  image.Bitmap = ResizedImage(image.Bitmap, image.Width, image.Height, width, height);
  image.Width = width;
  image.Height = height;
  Retarget(image.DCs, image.Bitmap);
}

void EnsureBuffer(TWindow* w) { EnsureImage(w->Buffer, w->ClientWidth(), w->ClientHeight()); }

// A frame context covers the whole window with its borders, the other one the client area only;
// each has its origin at the corner of its own image. The context is listed with the image so that
// a resize can flush and retarget it, and CloseDC must end it.
HDC OpenDC(TWindow* w, bool frame) {
  TWindow::TImage& image = frame ? w->Frame : w->Buffer;
  if (frame)
    EnsureImage(image, w->Width, w->Height);
  else
    EnsureBuffer(w);
  HDC dc = CreateDCOnBackend(OBJ_DC, BackendOn(image.Bitmap));
  image.DCs.push_back(dc);
  return dc;
}

// The caller does not say which image the context belongs to, so both lists are searched. A
// context that is not this window's is left alone and answers false, which also makes a second
// close of the same one harmless.
bool CloseDC(TWindow* w, HDC dc) {
  for (std::vector<HDC>* list : {&w->Buffer.DCs, &w->Frame.DCs}) {
    auto it = std::find(list->begin(), list->end(), dc);
    if (it == list->end()) continue;
    list->erase(it);
    DeleteDC(dc);
    return true;
  }
  return false;
}

// ---- the caret

struct TCaret {
  // A default TCaret means that there is no caret; DestroyCaret and DestroyWindowOf assign one to
  // reset the state.
  HWND Owner = nullptr;
  int X = 0, Y = 0, Width = 0, Height = 0;
  // The caret shows only at 0. It starts at 1, so a new caret stays hidden until ShowCaret is
  // called once.
  int HideCount = 1;
  bool Phase = true;  // the blink phase in which the caret shows
  bool Drawn = false;  // its rectangle is inverted in the owner's buffer now
  std::chrono::steady_clock::time_point NextBlink;
};
TCaret gCaret;
int gCaretPaintHold = 0;  // paints and scrolls in progress: the caret stays off the buffer
UINT gCaretBlinkTime = 0;
bool gCaretBlinkSet = false;

// A time set by SetCaretBlinkTime wins over the host's. A negative answer from the host means it
// has none, and 530 is used; 0 means that the caret does not blink.
UINT CaretBlinkTime() {
  if (gCaretBlinkSet) return gCaretBlinkTime;
  int t = RVHostCaretBlinkTime();
  return t < 0 ? 530 : static_cast<UINT>(t);
}

// Inverting the rectangle twice gives back the pixels under it.
void InvertCaret(TWindow* w) {
  // Draws through a plain buffer context, so the window's update region is not touched. Each call
  // toggles the pixels, so the caller has to keep gCaret.Drawn in step.
  HDC dc = OpenDC(w, false);
  PatBlt(dc, gCaret.X, gCaret.Y, gCaret.Width, gCaret.Height, DSTINVERT);
  CloseDC(w, dc);
  RVHostShowBuffer(w, RECT{gCaret.X, gCaret.Y, gCaret.X + gCaret.Width, gCaret.Y + gCaret.Height});
}

bool CaretWanted(const TWindow* w) {
  return w && gCaretPaintHold == 0 && gCaret.HideCount == 0 && gCaret.Phase && gFocus == gCaret.Owner &&
         gCaret.Width > 0 && gCaret.Height > 0 && Showing(w);
}

// The buffer follows what the caret's state asks for.
void UpdateCaret() {
  // Brings the buffer in line after a change of focus, phase, hide count or hold. It inverts at
  // the current rectangle, so a change of position must erase first: moving X from 10 to 20 while
  // drawn would otherwise leave the pixels at 10 inverted.
  TWindow* w = WindowFromHandle(gCaret.Owner);
  const bool want = CaretWanted(w);
  if (w && want != gCaret.Drawn) InvertCaret(w);
  // With no owner window there is no buffer to hold the caret, so it counts as not drawn.
  gCaret.Drawn = w && want;
}

// Takes the caret off whatever its state asks for. UpdateCaret would keep it while it is still
// wanted.
void EraseCaret() {
  if (!gCaret.Drawn) return;
  if (TWindow* w = WindowFromHandle(gCaret.Owner)) InvertCaret(w);
  gCaret.Drawn = false;
}

// A caret that moves or appears starts in its shown phase, as the platform's does.
void RestartCaretBlink() {
  gCaret.Phase = true;
  // A blink time of 0 is raised to 1 only to keep the time point in the future; CaretBlinks then
  // stops it from being used.
  gCaret.NextBlink = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<UINT>(CaretBlinkTime(), 1));
}

bool CaretBlinks() { return gCaret.Owner && gCaret.HideCount == 0 && CaretBlinkTime() > 0; }

// Holds the caret off a window's buffer while its pixels are painted or moved.
class TCaretHold {
 public:
  explicit TCaretHold(HWND wnd) : FActive(wnd && wnd == gCaret.Owner) {
    if (!FActive) return;
    // The caret must come off before the hold is counted and the pixels change; inverting after a
    // paint or scroll would damage the new pixels.
    EraseCaret();
    ++gCaretPaintHold;
  }
  ~TCaretHold() { Release(); }
  void Release() {
    if (!FActive) return;
    // Cleared first, so that the destructor after an explicit Release does not lower the count
    // twice.
    FActive = false;
    // CaretWanted refuses while the count is above 0, so it has to drop before UpdateCaret can
    // draw the caret again. Nested holds show it only when the last one ends.
    --gCaretPaintHold;
    UpdateCaret();
  }

 private:
  bool FActive;
};

// ---- the posted-message queue

struct TPosted {
  // A number and not a TWindow pointer: the window may be gone by the time the message is taken
  // out.
  uintptr_t Window;
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  // Owns the object that LParam points to in a message from PostObjectMessage; null for plain
  // messages. It lives until the message has been handled or dropped.
  std::unique_ptr<TObject> Payload;
  LONG Time;
};

// Guards the queue and changes to the window map. The mutex is not recursive, so neither a handler
// nor a payload's destructor may run while it is held: both may post.
std::mutex& QueueLock() {
  static std::mutex m;
  return m;
}
std::deque<TPosted>& Queue() {
  static std::deque<TPosted> q;
  return q;
}

// ---- timers

struct TTimer {
  // Window and Id together are the key; SetTimer keeps at most one entry for a pair.
  uintptr_t Window;
  uintptr_t Id;
  UINT Interval;
  std::chrono::steady_clock::time_point Due;
};
std::vector<TTimer>& Timers() {
  static std::vector<TTimer> t;
  return t;
}

// The host is asked for a single wake-up, at the earliest of the timers and the caret's blink. A
// moment already past asks for 0 ms. The cast cuts fractions, so 9.7 ms asks for 9; if that wakes
// the loop too early, DispatchDueTimers finds nothing due and arms again.
void ArmNextTimer() {
  auto& timers = Timers();
  std::optional<std::chrono::steady_clock::time_point> due;
  if (!timers.empty())
    due = std::min_element(timers.begin(), timers.end(), [](const TTimer& a, const TTimer& b) { return a.Due < b.Due; })->Due;
  if (CaretBlinks() && (!due || gCaret.NextBlink < *due)) due = gCaret.NextBlink;
  if (!due) return;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now()).count();
  RVHostArmTimer(static_cast<int>(std::max<long long>(ms, 0)));
}

// The caret's blink runs with the timers, without a message of its own.
void BlinkCaretIfDue() {
  if (!CaretBlinks()) return;
  auto now = std::chrono::steady_clock::now();
  if (gCaret.NextBlink > now) return;
  gCaret.Phase = !gCaret.Phase;
  // Counted from now and not from the missed moment, so a loop that was busy for several blinks
  // toggles once and does not catch up.
  gCaret.NextBlink = now + std::chrono::milliseconds(CaretBlinkTime());
  UpdateCaret();
}

void DispatchDueTimers() {
  BlinkCaretIfDue();
  auto now = std::chrono::steady_clock::now();
  // The keys are collected first because a handler may set or kill timers, which moves the entries
  // of the vector while they are being walked.
  std::vector<std::pair<uintptr_t, uintptr_t>> due;
  for (const TTimer& t : Timers())
    if (t.Due <= now) due.emplace_back(t.Window, t.Id);
  for (const auto& entry : due) {
    // Plain variables, not structured bindings: the lambda below captures them, which Clang
    // before 16 refuses for bindings.
    const uintptr_t window = entry.first, id = entry.second;
    auto& timers = Timers();
    auto it = std::find_if(timers.begin(), timers.end(), [&](const TTimer& t) { return t.Window == window && t.Id == id; });
    if (it == timers.end() || it->Due > now) continue;  // killed or set again meanwhile
    // Set before the dispatch, since the iterator may be invalid after the handler. Counting from
    // now merges missed ticks: a 10 ms timer reached 35 ms late sends one WM_TIMER, not three.
    it->Due = now + std::chrono::milliseconds(it->Interval);
    if (TWindow* w = WindowFromHandle(reinterpret_cast<HWND>(window))) {
      gMessageTime = TickCount();
      WindowDispatch(w, WM_TIMER, id, 0);
    }
  }
  // The wake-up that led here is used up, so the next one has to be asked for even when nothing
  // was due.
  ArmNextTimer();
}

// ---- the client area after a change of size or style

void ClientAreaChanged(TWindow* w, int oldW, int oldH) {
  // oldW and oldH are the client size measured before the caller changed the style or size;
  // afterwards it can no longer be worked out from the window.
  int cw = w->ClientWidth(), ch = w->ClientHeight();
  w->FramePending = true;
  RVHostWindowChanged(w);
  // With the client area unchanged only the frame is painted again; no WM_SIZE goes out.
  if (cw == oldW && ch == oldH) return;
  // As without CS_HREDRAW and CS_VREDRAW: what the window showed stays, the newly exposed part is
  // to be painted.
  TRegionData exposed = TRegionData::Combine(ClientRegion(w), TRegionData::FromRect(0, 0, oldW, oldH), TRegionOp::Diff);
  // Growing from 100x50 to 120x50 adds the strip from x 100 to 120. The last step cuts off update
  // parts that lie outside a client area that shrank.
  w->Update = TRegionData::Combine(TRegionData::Combine(w->Update, exposed, TRegionOp::Or), ClientRegion(w), TRegionOp::And);
  if (!exposed.IsEmpty()) w->Erase = true;
  // A window that has not been drawn yet has no buffer; it is made at the right size on first use.
  if (w->Buffer.Bitmap) EnsureBuffer(w);
  RVHostWakeUp();
  // Sent last, so that the handler sees the new size, update region and buffer. The handler may
  // change styles again and come back here, and it may destroy the window.
  WindowDispatch(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cw, ch));
}

void SetStyle(TWindow* w, DWORD style, DWORD exStyle) {
  // Stops a repeated request, such as a WM_SIZE handler setting the same scroll ranges again, from
  // sending WM_SIZE without end.
  if (style == w->Style && exStyle == w->ExStyle) return;
  int oldW = w->ClientWidth(), oldH = w->ClientHeight();
  w->Style = style;
  w->ExStyle = exStyle;
  ClientAreaChanged(w, oldW, oldH);
}

void ShowBar(TWindow* w, int bar, bool show) {
  DWORD flag = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  SetStyle(w, show ? w->Style | flag : w->Style & ~flag, w->ExStyle);
}

bool BarScrollable(const TScrollBarState& b) {
  // The page must be smaller than the number of values: with a range of 0 to 99 a page of 99
  // scrolls and one of 100 does not. The 64-bit arithmetic keeps Max - Min from overflowing.
  return b.Max > b.Min && static_cast<int64_t>(b.Page) <= static_cast<int64_t>(b.Max) - b.Min;
}

int MaxBarPos(const TScrollBarState& b) {
  // The last position still shows a full page: a range of 0 to 99 with a page of 10 stops at 90,
  // and with a page of 0 at 99. The result is never below Min, which std::clamp in SetScrollInfo
  // needs.
  int64_t m = static_cast<int64_t>(b.Max) - std::max<int64_t>(static_cast<int64_t>(b.Page) - 1, 0);
  return static_cast<int>(std::max<int64_t>(m, b.Min));
}

// ---- the default frame

void DrawDefaultFrame(TWindow* w) {
  // Draws into the frame image, in coordinates from the window's top-left corner. The scroll bars
  // themselves are not drawn here.
  HDC dc = OpenDC(w, true);
  RECT all{0, 0, w->Width, w->Height};
  RECT client = w->ClientInWindow();
  auto fill = [&](int l, int t, int r, int b, int color) {
    RECT rc{l, t, r, b};
    HBRUSH br = CreateSolidBrush(GetSysColor(color));
    FillRect(dc, &rc, br);
    DeleteObject(br);
  };
  // Shrinks by one pixel after each ring, so every edge is drawn inside the one before it.
  RECT inner = all;
  if (w->Style & WS_BORDER) {
    HBRUSH br = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(dc, &inner, br);
    DeleteObject(br);
    inner = RECT{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1};
  }
  if (w->ExStyle & WS_EX_CLIENTEDGE) {
    // The sunken edge: shadow above and left, light below and right, twice.
    const int outer[2] = {COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT}, innerc[2] = {COLOR_3DDKSHADOW, COLOR_3DLIGHT};
    for (const int* c : {outer, innerc}) {
      // The shadow lines stop one pixel short, and the light lines drawn after them take the
      // top-right and bottom-left corners.
      fill(inner.left, inner.top, inner.right - 1, inner.top + 1, c[0]);
      fill(inner.left, inner.top, inner.left + 1, inner.bottom - 1, c[0]);
      fill(inner.left, inner.bottom - 1, inner.right, inner.bottom, c[1]);
      fill(inner.right - 1, inner.top, inner.right, inner.bottom, c[1]);
      inner = RECT{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1};
    }
  }
  // The square where the two bars meet belongs to neither of them and would otherwise keep its old
  // pixels. It lies under the vertical bar, on whichever side that is.
  if (w->BarShown(SB_VERT) && w->BarShown(SB_HORZ)) {
    bool left = (w->ExStyle & WS_EX_LEFTSCROLLBAR) != 0;
    int x = left ? client.left - RVScrollBarSize : client.right;
    fill(x, client.bottom, x + RVScrollBarSize, client.bottom + RVScrollBarSize, COLOR_BTNFACE);
  }
  CloseDC(w, dc);
  RVHostShowFrame(w);
}

void PaintFrameIfPending(TWindow* w) {
  if (!w->FramePending) return;
  // Cleared before the dispatch, so that a frame change made by the handler stays pending for the
  // next round.
  w->FramePending = false;
  WindowDispatch(w, WM_NCPAINT, 1, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TWindow

int TWindow::BorderWidth() const { return ((Style & WS_BORDER) ? 1 : 0) + ((ExStyle & WS_EX_CLIENTEDGE) ? 2 : 0); }

// The top is the border alone, since the horizontal bar lies below the client area. The left side
// also moves by the bar's size when the vertical bar is on the left.
RECT TWindow::ClientInWindow() const {
  int b = BorderWidth();
  int left = b + (BarShown(SB_VERT) && (ExStyle & WS_EX_LEFTSCROLLBAR) ? RVScrollBarSize : 0);
  return RECT{left, b, left + ClientWidth(), b + ClientHeight()};
}

int TWindow::ClientWidth() const {
  // With WS_BORDER and WS_EX_CLIENTEDGE the border is 3 on each side, so a 200 wide window without
  // a vertical bar has a client width of 194. A window smaller than its own borders gives 0, never
  // a negative width.
  return std::max(0, Width - 2 * BorderWidth() - (BarShown(SB_VERT) ? RVScrollBarSize : 0));
}

int TWindow::ClientHeight() const {
  return std::max(0, Height - 2 * BorderWidth() - (BarShown(SB_HORZ) ? RVScrollBarSize : 0));
}

TWindow* WindowFromHandle(HWND wnd) {
  // The handle is only looked up, never dereferenced, so a stale one answers nullptr. Code that
  // has dispatched a message uses this to learn whether its window survived.
  if (!wnd) return nullptr;
  auto it = Windows().find(reinterpret_cast<uintptr_t>(wnd));
  return it == Windows().end() ? nullptr : it->second;
}

TWindow* CreateWindowOf(TWinControl* control, DWORD style, DWORD exStyle, int width, int height) {
  auto* w = new TWindow;
  w->Handle = reinterpret_cast<HWND>(NextWindowNumber++);
  w->Control = control;
  w->Style = style;
  w->ExStyle = exStyle;
  w->Width = std::max(width, 0);
  w->Height = std::max(height, 0);
  // Computed after style and size are set, as the client area depends on both. The whole area, the
  // background and the frame start as due, so the first paint covers everything.
  w->Update = ClientRegion(w);
  w->Erase = true;
  w->FramePending = true;
  {
    // Other threads look handles up while they post.
    std::lock_guard<std::mutex> g(QueueLock());
    Windows()[reinterpret_cast<uintptr_t>(w->Handle)] = w;
  }
  RVHostWakeUp();
  return w;
}

void DestroyWindowOf(TWindow* w) {
  // A WM_DESTROY handler may lead back here for the same window; the flag makes the second call
  // return at once.
  if (!w || w->Destroying) return;
  w->Destroying = true;
  // Sent while the handle still resolves and the buffers still exist, so the handler can use the
  // window as usual.
  WindowDispatch(w, WM_DESTROY, 0, 0);
  // A drop target left registered goes with its window.
  RVRevokeDragDropOfWindow(w->Handle);
  RVImeForget(w->Handle);
  uintptr_t id = reinterpret_cast<uintptr_t>(w->Handle);
  auto& timers = Timers();
  timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const TTimer& t) { return t.Window == id; }), timers.end());
  std::vector<std::unique_ptr<TObject>> freed;  // freed outside the lock: a payload's destructor may post
  {
    std::lock_guard<std::mutex> g(QueueLock());
    // The window leaves the map and its messages leave the queue under one lock. A thread posting
    // meanwhile either gets in before and is swept out here, or finds no window.
    Windows().erase(id);
    auto& q = Queue();
    for (auto it = q.begin(); it != q.end();)
      if (it->Window == id) {
        freed.push_back(std::move(it->Payload));
        it = q.erase(it);
      } else
        ++it;
  }
  freed.clear();
  // Focus and capture are dropped without a message, since the window can no longer receive one.
  if (gFocus == w->Handle) gFocus = nullptr;
  if (gCapture == w->Handle) gCapture = nullptr;
  if (gCaret.Owner == w->Handle) gCaret = TCaret();  // its pixels go with the buffer
  for (TWindow::TImage* image : {&w->Buffer, &w->Frame}) {
    // Contexts that were never released are deleted before the bitmap they draw on.
    for (HDC dc : image->DCs) DeleteDC(dc);
    if (image->Bitmap) DeleteObject(image->Bitmap);
  }
  delete w;
}

void WindowResized(TWindow* w, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Compared after negative sizes have become 0, so repeated reports of the same size cost
  // nothing.
  if (width == w->Width && height == w->Height) return;
  // Has to be read before Width and Height change; ClientAreaChanged works out the exposed part
  // from it.
  int oldW = w->ClientWidth(), oldH = w->ClientHeight();
  w->Width = width;
  w->Height = height;
  ClientAreaChanged(w, oldW, oldH);
}

LRESULT WindowDispatch(TWindow* w, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The handler may destroy w. Only the local message is read after it, and a caller that goes on
  // has to look the handle up again.
  if (!w || !w->Control) return 0;
  TMessage m{msg, wParam, lParam, 0};
  w->Control->MainWndProc(m);
  return m.Result;
}

// The bitmap stays the window's own: the caller must not delete it, and a later resize replaces
// it.
HBITMAP FlushedBuffer(TWindow* w) {
  EnsureBuffer(w);
  FlushDCs(w->Buffer.DCs);
  return w->Buffer.Bitmap;
}

HBITMAP FlushedFrame(TWindow* w) {
  EnsureImage(w->Frame, w->Width, w->Height);
  FlushDCs(w->Frame.DCs);
  return w->Frame.Bitmap;
}

void PaintPendingNow(TWindow* w) {
  if (!w || !Showing(w)) return;
  PaintFrameIfPending(w);
  if (!w->Update.IsEmpty()) UpdateWindow(w->Handle);
}

// Called by Gdi.cpp's GetDC and ReleaseDC for window handles.
HDC WindowGetDC(HWND wnd) {
  TWindow* w = WindowFromHandle(wnd);
  return w ? OpenDC(w, false) : nullptr;
}

int WindowReleaseDC(HWND wnd, HDC dc) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w || !CloseDC(w, dc)) return 0;
  // The context may come from GetDC or GetWindowDC and does not tell where it was drawn on, so the
  // whole client area and the frame are both shown.
  RVHostShowBuffer(w, RECT{0, 0, w->ClientWidth(), w->ClientHeight()});
  RVHostShowFrame(w);
  return 1;
}

namespace {
// Worker threads that queue a synchronized call wake the loop, which serves it.
[[maybe_unused]] const bool gWakeHookInstalled = [] {
  // The constant exists only for this side effect of its initializer, which installs the hook when
  // the unit's statics are set up.
  RVWakeMainThreadHook = RVHostWakeUp;
  return true;
}();
}  // namespace

void DispatchPendingMessages() {
  // Synchronized calls of worker threads, then posted messages in order; then the frames and
  // paints due; then the timers due.
  if (GetCurrentThreadId() == MainThreadID()) CheckSynchronize(0);
  // Runs until the queue is empty, so messages posted by the handlers are served in the same call,
  // before any painting.
  for (;;) {
    TPosted p;
    {
      std::lock_guard<std::mutex> g(QueueLock());
      if (Queue().empty()) break;
      // Moved out and popped under the lock, then dispatched without it, because a handler that
      // posts would otherwise wait for itself.
      p = std::move(Queue().front());
      Queue().pop_front();
    }
    if (TWindow* w = WindowFromHandle(reinterpret_cast<HWND>(p.Window))) {
      gMessageTime = p.Time;
      WindowDispatch(w, p.Msg, p.WParam, p.LParam);
    }
  }  // the payload is freed as p goes
  // Handles and not pointers or iterators: paint handlers may create or destroy windows, which
  // would break a walk over the map.
  std::vector<HWND> handles;
  for (auto& [id, w] : Windows())
    if (w->FramePending || !w->Update.IsEmpty()) handles.push_back(w->Handle);
  std::sort(handles.begin(), handles.end());  // creation order: parents before children
  for (HWND h : handles) {
    TWindow* w = WindowFromHandle(h);
    if (!w || !Showing(w)) continue;
    PaintFrameIfPending(w);
    if (w->Update.IsEmpty() || !(w = WindowFromHandle(h))) continue;
    WindowDispatch(w, WM_PAINT, 0, 0);
    // A handler that paints without BeginPaint would be asked forever.
    if ((w = WindowFromHandle(h))) w->Update = TRegionData();
  }
  DispatchDueTimers();
}

// The extra info stays until the next input event, while posted messages and timers replace the
// time alone.
void SetInputMessageState(uintptr_t extraInfo, LONG time) {
  gMessageTime = time;
  gExtraInfo = extraInfo;
}

void SetCursorPosFromHost(int x, int y) { gCursorPos = POINT{x, y}; }

void SetKeyDownFromHost(int vk, bool down) {
  if (vk <= 0 || vk > 255) return;
  BYTE& k = gKeys[vk];
  // Flips the toggle only when the key goes from up to down, so auto-repeat does not flip it
  // again. It has to come before the line that sets 0x80, which would hide that change.
  if (down && !(k & 0x80) && (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL)) k ^= 0x01;
  k = down ? (k | 0x80) : (k & ~0x80);
  // The sided keys also move the generic ones.
  auto both = [&](int generic, int l, int r) {
    // The generic key is down while either side is: with both Shift keys held, letting go of the
    // left one leaves VK_SHIFT down. Its own toggle bit is kept.
    if (vk == l || vk == r) gKeys[generic] = ((gKeys[l] | gKeys[r]) & 0x80) | (gKeys[generic] & 0x01);
  };
  both(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  both(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  both(VK_MENU, VK_LMENU, VK_RMENU);
}

uint32_t AltNumpadCharacter(const std::string& digits) {
  // Nine digits at most keep the value within 32 bits. A result of 0 means that no character was
  // made.
  if (digits.empty() || digits.size() > 9) return 0;
  uint32_t value = 0;
  for (char d : digits) {
    if (d < '0' || d > '9') return 0;
    value = value * 10 + static_cast<uint32_t>(d - '0');
  }
  // Only the low byte counts: 321 gives 65, the letter A, and 256 gives 0 and so no character.
  value &= 0xFF;
  if (value == 0) return 0;
  // With the leading 0 the byte is read in the ANSI code page of the keyboard's language.
  UINT page = GetOEMCP();
  if (digits[0] == '0') {
    page = GetACP();
    const LANGID language = LOWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)));
    const UnicodeString number = GetLocaleInfo(MAKELCID(language, SORT_DEFAULT), LOCALE_IDEFAULTANSICODEPAGE);
    UINT n = 0;
    // A character that is not a digit resets the number, so a text ending in one gives 0 and the
    // page from GetACP stays.
    for (char16_t c : number) n = c >= u'0' && c <= u'9' ? n * 10 + (c - u'0') : 0;
    if (n > 0) page = n;
  }
  UnicodeString s = CodePageToUnicode(std::string(1, static_cast<char>(value)), page);
  // A byte that is not one complete character in the page, such as the first half of a double-byte
  // one, may not convert to a single unit; it then gives 0.
  return s.size() == 1 ? s[0] : 0;
}

void FocusFromHost(HWND wnd) {
  gHostFocusing = true;
  try {
    SetFocus(wnd);
  } catch (...) {
    // The flag must also be reset when a focus handler throws, or later SetFocus calls would no
    // longer reach the host.
    gHostFocusing = false;
    throw;
  }
  gHostFocusing = false;
}

// ---------------------------------------------------------------------------------------------
// Messages

LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Runs the handler at once, ahead of whatever is queued, and answers 0 for a handle without a
  // window.
  return WindowDispatch(WindowFromHandle(wnd), msg, wParam, lParam);
}

BOOL PostObjectMessage(HWND wnd, UINT msg, WPARAM wParam, std::unique_ptr<TObject> payload) {
  // Read before payload is moved into the queue. The queue keeps ownership, so a handler may use
  // the object only during the message and must not delete it.
  LPARAM l = reinterpret_cast<LPARAM>(payload.get());
  {
    std::lock_guard<std::mutex> g(QueueLock());
    // Handles are only made and freed on the main thread; a stale one finds no window here.
    if (!Windows().count(reinterpret_cast<uintptr_t>(wnd))) return FALSE;  // payload freed on return
    Queue().push_back(TPosted{reinterpret_cast<uintptr_t>(wnd), msg, wParam, l, std::move(payload), TickCount()});
  }
  RVHostWakeUp();
  return TRUE;
}

// Takes lParam as a bare number: if it is a pointer, the poster must keep its target alive until
// the message is handled. PostObjectMessage is the call that ties the object to the message.
BOOL PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  {
    std::lock_guard<std::mutex> g(QueueLock());
    if (!Windows().count(reinterpret_cast<uintptr_t>(wnd))) return FALSE;
    Queue().push_back(TPosted{reinterpret_cast<uintptr_t>(wnd), msg, wParam, lParam, nullptr, TickCount()});
  }
  RVHostWakeUp();
  return TRUE;
}

BOOL PeekMessage(MSG* Msg, HWND wnd, UINT FilterMin, UINT FilterMax, UINT RemoveMsg) {
  std::unique_ptr<TObject> payload;  // freed after the lock is let go
  std::lock_guard<std::mutex> g(QueueLock());
  auto& queue = Queue();
  // Both filters 0 accept any message number; otherwise the range includes both ends. A null wnd
  // accepts any window. Timers and paints are never found here, because they do not pass through
  // the queue.
  const bool anyNumber = FilterMin == 0 && FilterMax == 0;
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (wnd && it->Window != reinterpret_cast<uintptr_t>(wnd)) continue;
    if (!anyNumber && (it->Msg < FilterMin || it->Msg > FilterMax)) continue;
    if (Msg) *Msg = MSG{reinterpret_cast<HWND>(it->Window), it->Msg, it->WParam, it->LParam, static_cast<DWORD>(it->Time)};
    if (RemoveMsg & PM_REMOVE) {
      payload = std::move(it->Payload);
      queue.erase(it);
    }
    return TRUE;
  }
  return FALSE;
}

LRESULT DefWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w) return 0;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty pair still does the work that counts: it empties the update region and has the
      // background erased.
      BeginPaint(wnd, &ps);
      EndPaint(wnd, &ps);
      return 0;
    }
    case WM_NCPAINT:
      DrawDefaultFrame(w);
      return 0;
    case WM_SETREDRAW:
      // Turning redraw back on paints nothing by itself; what was invalidated meanwhile is still
      // in the update region.
      w->Redraw = wParam != 0;
      return 0;
    // The window's text is its control's.
    case WM_GETTEXTLENGTH:
      return w->Control ? static_cast<LRESULT>(w->Control->Text().size()) : 0;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<WCHAR*>(lParam);
      if (!buffer || wParam == 0) return 0;
      const UnicodeString text = w->Control ? w->Control->Text() : UnicodeString();
      // wParam counts the buffer's characters including the final null: 5 for the text "Hello"
      // copies "Hell" and answers 4.
      const size_t n = std::min<size_t>(text.size(), wParam - 1);
      std::copy_n(text.data(), n, buffer);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_SETTEXT:
      if (w->Control) w->Control->SetText(lParam ? UnicodeString(reinterpret_cast<const WCHAR*>(lParam)) : UnicodeString());
      return TRUE;
    // A parent that leaves the message to this default passes it on in turn, so it climbs until a
    // window handles it or there is no parent left.
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      // Passed on to the parent, which may handle it.
      if (TWindow* p = ParentWindow(w)) return WindowDispatch(p, msg, wParam, lParam);
      return 0;
    case WM_RBUTTONUP: {
      // The message carries client coordinates, while WM_CONTEXTMENU takes screen ones.
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(wnd, &pt);
      return WindowDispatch(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd), MAKELPARAM(pt.x, pt.y));
    }
    case WM_KEYUP:
      // The position -1, -1 says that the menu was asked for by keyboard, with no pointer position
      // to go by.
      if (wParam == VK_APPS) return WindowDispatch(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd), MAKELPARAM(-1, -1));
      return 0;
    // A committed composition becomes characters: one WM_IME_CHAR per UTF-16 unit, each then a
    // WM_CHAR (the pair of a surrogate as two).
    case WM_IME_COMPOSITION:
      if (lParam & GCS_RESULTSTR) {
        HIMC imc = ImmGetContext(wnd);
        // The first call asks for the length in bytes, which is halved for UTF-16 units; the
        // second fills the text. The handle is then checked before each character, because
        // handling one may destroy the window.
        LONG bytes = ImmGetCompositionStringW(imc, GCS_RESULTSTR, nullptr, 0);
        UnicodeString text(bytes > 0 ? static_cast<size_t>(bytes) / 2 : 0, u'\0');
        if (!text.empty()) ImmGetCompositionStringW(imc, GCS_RESULTSTR, text.data(), static_cast<DWORD>(bytes));
        ImmReleaseContext(wnd, imc);
        for (char16_t c : text)
          if (WindowFromHandle(wnd)) SendMessage(wnd, WM_IME_CHAR, c, 1);
      }
      return 0;
    case WM_IME_CHAR:
      return WindowDispatch(w, WM_CHAR, wParam, lParam);
    case WM_SYSKEYDOWN:
      // GetKeyState puts the down bit in the sign of a SHORT, so a negative value means that Shift
      // is held.
      if (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0)
        return WindowDispatch(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd), MAKELPARAM(-1, -1));
      return 0;
    default:
      return 0;
  }
}

LONG GetMessageTime() { return gMessageTime; }
uintptr_t GetMessageExtraInfo() { return gExtraInfo; }

// ---------------------------------------------------------------------------------------------
// Windows

BOOL IsWindow(HWND wnd) { return WindowFromHandle(wnd) != nullptr; }

BOOL IsWindowVisible(HWND wnd) {
  TWindow* w = WindowFromHandle(wnd);
  return w && Showing(w);
}

HWND GetParent(HWND wnd) {
  TWindow* p = ParentWindow(WindowFromHandle(wnd));
  return p ? p->Handle : nullptr;
}

LONG GetWindowLong(HWND wnd, int index) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w) return 0;
  if (index == GWL_STYLE) return static_cast<LONG>(w->Style);
  if (index == GWL_EXSTYLE) return static_cast<LONG>(w->ExStyle);
  return 0;
}

LONG SetWindowLong(HWND wnd, int index, LONG value) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w) return 0;
  // Read before SetStyle runs. That call may send WM_SIZE before this function returns, when the
  // new style changes the client area.
  LONG old = GetWindowLong(wnd, index);
  if (index == GWL_STYLE) SetStyle(w, static_cast<DWORD>(value), w->ExStyle);
  if (index == GWL_EXSTYLE) SetStyle(w, w->Style, static_cast<DWORD>(value));
  return old;
}

BOOL SetWindowPos(HWND wnd, HWND, int, int, int, int, UINT flags) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w) return FALSE;
  // Position, size and order are ignored here. The current client size is passed as the old one,
  // so the frame is painted again and the host told, without a WM_SIZE.
  if (flags & SWP_FRAMECHANGED) ClientAreaChanged(w, w->ClientWidth(), w->ClientHeight());
  return TRUE;
}

BOOL GetClientRect(HWND wnd, LPRECT r) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w || !r) return FALSE;
  *r = RECT{0, 0, w->ClientWidth(), w->ClientHeight()};
  return TRUE;
}

namespace {
POINT ClientOrigin(TWindow* w) {
  // The host's answer is preferred. Without it the positions are added up the parent chain: a
  // control at 10, 5 with a 1 pixel border, in a parent whose client origin is 100, 200, has its
  // origin at 111, 206.
  POINT o{0, 0};
  if (RVHostClientOrigin(w, o)) return o;
  RECT c = w->ClientInWindow();
  o = POINT{w->Control->Left() + c.left, w->Control->Top() + c.top};
  if (TWindow* p = ParentWindow(w)) {
    POINT po = ClientOrigin(p);
    o.x += po.x;
    o.y += po.y;
  }
  return o;
}
}  // namespace

BOOL GetWindowRect(HWND wnd, LPRECT r) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w || !r) return FALSE;
  POINT o = ClientOrigin(w);
  RECT c = w->ClientInWindow();
  *r = RECT{o.x - c.left, o.y - c.top, o.x - c.left + w->Width, o.y - c.top + w->Height};
  return TRUE;
}

BOOL ClientToScreen(HWND wnd, LPPOINT p) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w || !p) return FALSE;
  POINT o = ClientOrigin(w);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND wnd, LPPOINT p) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w || !p) return FALSE;
  POINT o = ClientOrigin(w);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Timers

uintptr_t SetTimer(HWND wnd, uintptr_t id, UINT elapse, void*) {
  // Id 0 is refused because 0 is the answer for failure. The callback argument is ignored: a timer
  // only ever sends WM_TIMER.
  if (!WindowFromHandle(wnd) || id == 0) return 0;
  elapse = std::max<UINT>(elapse, 10);
  auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(elapse);
  auto& timers = Timers();
  uintptr_t window = reinterpret_cast<uintptr_t>(wnd);
  auto it = std::find_if(timers.begin(), timers.end(), [&](const TTimer& t) { return t.Window == window && t.Id == id; });
  if (it != timers.end()) {
    // Setting a timer that already runs restarts it with the new interval, counted from now.
    it->Interval = elapse;
    it->Due = due;
  } else
    timers.push_back(TTimer{window, id, elapse, due});
  ArmNextTimer();
  return id;
}

// Answers the interval in force, after the floor of 10 ms, or -1 when there is no such timer.
int WindowTimerInterval(HWND wnd, uintptr_t id) {
  const uintptr_t window = reinterpret_cast<uintptr_t>(wnd);
  for (const TTimer& t : Timers())
    if (t.Window == window && t.Id == id) return static_cast<int>(t.Interval);
  return -1;
}

BOOL KillTimer(HWND wnd, uintptr_t id) {
  auto& timers = Timers();
  uintptr_t window = reinterpret_cast<uintptr_t>(wnd);
  auto it = std::find_if(timers.begin(), timers.end(), [&](const TTimer& t) { return t.Window == window && t.Id == id; });
  if (it == timers.end()) return FALSE;
  // The host's wake-up is not taken back; when it comes, nothing is due for this timer and the
  // next one is armed.
  timers.erase(it);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Scroll bars

int SetScrollInfo(HWND wnd, int bar, const SCROLLINFO* si, BOOL) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w || !si || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  // SB_HORZ and SB_VERT index the array directly, so the check above must stay in front of this
  // line.
  TScrollBarState& b = w->Bars[bar];
  if (si->fMask & SIF_RANGE) {
    b.Min = si->nMin;
    // A maximum below the minimum is raised to it, which leaves a range of one value.
    b.Max = std::max(si->nMin, si->nMax);
  }
  if (si->fMask & SIF_PAGE) b.Page = si->nPage;
  int64_t range = static_cast<int64_t>(b.Max) - b.Min + 1;
  // A range of 0 to 99 has 100 values, so a page of 500 becomes 100.
  if (static_cast<int64_t>(b.Page) > range) b.Page = static_cast<UINT>(range);
  if (si->fMask & SIF_POS) b.Pos = si->nPos;
  // Applied whatever the mask holds: at position 95 in a range of 0 to 99, setting only a page of
  // 10 moves the position to 90.
  b.Pos = std::clamp(b.Pos, b.Min, MaxBarPos(b));
  // While the thumb is being dragged, the track position follows the drag and must not be
  // overwritten.
  if (!b.Tracking) b.TrackPos = b.Pos;
  // A call that sets only the position never shows or hides the bar, so it cannot change the
  // client size. With SIF_DISABLENOSCROLL a bar with nothing to scroll stays visible but disabled.
  if (si->fMask & (SIF_RANGE | SIF_PAGE)) {
    bool scrollable = BarScrollable(b);
    b.Disabled = !scrollable;
    if (scrollable || (si->fMask & SIF_DISABLENOSCROLL))
      ShowBar(w, bar, true);
    else
      ShowBar(w, bar, false);
  }
  RVHostWindowChanged(w);
  return b.Pos;
}

BOOL GetScrollInfo(HWND wnd, int bar, SCROLLINFO* si) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w || !si || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
  const TScrollBarState& b = w->Bars[bar];
  if (si->fMask & SIF_RANGE) {
    si->nMin = b.Min;
    si->nMax = b.Max;
  }
  if (si->fMask & SIF_PAGE) si->nPage = b.Page;
  if (si->fMask & SIF_POS) si->nPos = b.Pos;
  // Outside a drag the track position is simply the current position.
  if (si->fMask & SIF_TRACKPOS) si->nTrackPos = b.Tracking ? b.TrackPos : b.Pos;
  return TRUE;
}

int SetScrollPos(HWND wnd, int bar, int pos, BOOL redraw) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  int old = w->Bars[bar].Pos;
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(wnd, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND wnd, int bar) {
  TWindow* w = WindowFromHandle(wnd);
  return w && (bar == SB_HORZ || bar == SB_VERT) ? w->Bars[bar].Pos : 0;
}

BOOL ShowScrollBar(HWND wnd, int bar, BOOL show) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w) return FALSE;
  DWORD flags = bar == SB_BOTH ? WS_HSCROLL | WS_VSCROLL : bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : 0;
  if (!flags) return FALSE;
  SetStyle(w, show ? w->Style | flags : w->Style & ~flags, w->ExStyle);
  return TRUE;
}

BOOL EnableScrollBar(HWND wnd, UINT bar, UINT arrows) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w) return FALSE;
  // Only disabling both arrows disables the bar; any other value of arrows enables it.
  for (int b : {SB_HORZ, SB_VERT})
    if (bar == static_cast<UINT>(b) || bar == SB_BOTH) w->Bars[b].Disabled = arrows == ESB_DISABLE_BOTH;
  RVHostWindowChanged(w);
  return TRUE;
}

// Scroll messages carry only 16 bits of the position. If the low half of the bar's own value
// matches, that full value is returned: a track position of 70000 arrives as 4464 and comes back
// as 70000. Without a match the 16-bit value is used.
int ScrollThumbPosition(HWND wnd, int bar, WPARAM wParam) {
  int low = HIWORD(wParam);
  TWindow* w = WindowFromHandle(wnd);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return low;
  const TScrollBarState& b = w->Bars[bar];
  int track = b.Tracking ? b.TrackPos : b.Pos;
  return (track & 0xFFFF) == low ? track : low;
}

// ---------------------------------------------------------------------------------------------
// Painting

BOOL InvalidateRgn(HWND wnd, HRGN rgn, BOOL erase) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w) return FALSE;
  TRegionData area = ClientRegion(w);
  if (rgn) {
    TGdiRegion* r = RegionFromHandle(rgn);
    if (!r) return FALSE;
    area = TRegionData::Combine(area, r->Data, TRegionOp::And);
  }
  // Invalid areas add up until a paint takes them. The erase flag is one for the window, so a
  // request with erase holds for the whole pending area.
  w->Update = TRegionData::Combine(w->Update, area, TRegionOp::Or);
  if (erase) w->Erase = true;
  RVHostWakeUp();
  return TRUE;
}

BOOL InvalidateRect(HWND wnd, const RECT* r, BOOL erase) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w) return FALSE;
  TRegionData area;
  if (r) {
    // A rectangle within the client area is a rectangle (no regions combined: typing asks for
    // a few at every key).
    const int32_t l = std::max<int32_t>(std::min(r->left, r->right), 0);
    const int32_t t = std::max<int32_t>(std::min(r->top, r->bottom), 0);
    const int32_t rr = std::min<int32_t>(std::max(r->left, r->right), w->ClientWidth());
    const int32_t b = std::min<int32_t>(std::max(r->top, r->bottom), w->ClientHeight());
    // The edges were ordered and cut to the client area above, so a rectangle with swapped sides
    // works and one wholly outside leaves area empty.
    if (l < rr && t < b) area = TRegionData::FromRect(l, t, rr, b);
  } else {
    area = ClientRegion(w);
  }
  if (w->Update.IsEmpty())
    w->Update = std::move(area);
  else if (!area.IsEmpty())
    w->Update = TRegionData::Combine(w->Update, area, TRegionOp::Or);
  if (erase) w->Erase = true;
  RVHostWakeUp();
  return TRUE;
}

BOOL ValidateRect(HWND wnd, const RECT* r) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w) return FALSE;
  // Takes the rectangle out of the area to paint; null clears all of it. A pending erase stays
  // pending.
  w->Update = r ? TRegionData::Combine(w->Update, RegionOfRect(*r), TRegionOp::Diff) : TRegionData();
  return TRUE;
}

BOOL RedrawWindow(HWND wnd, const RECT* r, HRGN rgn, UINT flags) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w) return FALSE;
  // A region takes precedence over the rectangle, and with neither the whole client area is meant.
  TRegionData area = ClientRegion(w);
  if (rgn) {
    if (TGdiRegion* g = RegionFromHandle(rgn)) area = TRegionData::Combine(area, g->Data, TRegionOp::And);
  } else if (r)
    area = TRegionData::Combine(area, RegionOfRect(*r), TRegionOp::And);
  if (flags & RDW_INVALIDATE) {
    w->Update = TRegionData::Combine(w->Update, area, TRegionOp::Or);
    if (flags & RDW_ERASE) w->Erase = true;
    if (flags & RDW_FRAME) w->FramePending = true;
    RVHostWakeUp();
  }
  if (flags & RDW_VALIDATE) {
    w->Update = TRegionData::Combine(w->Update, area, TRegionOp::Diff);
    if (flags & RDW_NOERASE) w->Erase = false;
    if (flags & RDW_NOFRAME) w->FramePending = false;
  }
  if (flags & RDW_ALLCHILDREN) {
    // First pass: the children only mark their areas, without the flags that paint at once, so the
    // whole tree is invalid before any handler runs.
    for (Integer i = 0; i < w->Control->ControlCount(); ++i)
      if (auto* child = dynamic_cast<TWinControl*>(w->Control->Controls(i)))
        if (child->HandleAllocated()) RedrawWindow(child->WindowHandle(), nullptr, nullptr, flags & ~RDW_UPDATENOW & ~RDW_ERASENOW);
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    // Second pass: this window paints before its children. The handle is looked up again between
    // the steps because a handler may have destroyed the window.
    if (Showing(w)) PaintFrameIfPending(w);
    if ((flags & RDW_UPDATENOW) && (w = WindowFromHandle(wnd))) UpdateWindow(wnd);
    if ((flags & RDW_ALLCHILDREN) && (w = WindowFromHandle(wnd)))
      for (Integer i = 0; i < w->Control->ControlCount(); ++i)
        if (auto* child = dynamic_cast<TWinControl*>(w->Control->Controls(i)))
          if (child->HandleAllocated())
            RedrawWindow(child->WindowHandle(), nullptr, nullptr, flags & (RDW_UPDATENOW | RDW_ERASENOW | RDW_ALLCHILDREN));
  }
  return TRUE;
}

BOOL UpdateWindow(HWND wnd) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w) return FALSE;
  // Paints directly, without waiting for the loop or the messages queued before it. Having nothing
  // to paint, or redraw turned off, counts as success.
  if (!w->Redraw || w->Update.IsEmpty()) return TRUE;
  WindowDispatch(w, WM_PAINT, 0, 0);
  // A handler that never calls BeginPaint leaves the region full; emptying it here keeps the loop
  // from asking again.
  if ((w = WindowFromHandle(wnd))) w->Update = TRegionData();
  return TRUE;
}

BOOL GetUpdateRect(HWND wnd, LPRECT r, BOOL) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w) return FALSE;
  if (r) *r = RectOf(w->Update.Bounds());
  return !w->Update.IsEmpty();
}

int GetUpdateRgn(HWND wnd, HRGN rgn, BOOL) {
  TWindow* w = WindowFromHandle(wnd);
  TGdiRegion* r = RegionFromHandle(rgn);
  if (!w || !r) return ERROR;
  // The caller's region receives a copy, so changing it later does not affect the window.
  r->Data = w->Update;
  return w->Update.IsEmpty() ? NULLREGION : w->Update.IsRect() ? SIMPLEREGION : COMPLEXREGION;
}

HDC BeginPaint(HWND wnd, PAINTSTRUCT* ps) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w || !ps) return nullptr;
  // The area is taken and the update region emptied before anything is drawn. The context is then
  // clipped to that area, so drawing elsewhere does not reach the buffer.
  TRegionData area = TRegionData::Combine(w->Update, ClientRegion(w), TRegionOp::And);
  w->Update = TRegionData();
  // The caret leaves the buffer while the window paints; EndPaint puts it back.
  if (wnd == gCaret.Owner) {
    EraseCaret();
    ++gCaretPaintHold;
  }
  HDC dc = OpenDC(w, false);
  if (TDC* d = DCFromHandle(dc)) DCSelectClip(d, &area, RGN_COPY);
  ps->hdc = dc;
  ps->rcPaint = RectOf(area.Bounds());
  ps->fErase = FALSE;
  if (w->Erase) {
    // Cleared before the message goes out, so that each request to erase is passed on once.
    w->Erase = false;
    // A background that the handler did not erase is left for the painting to erase.
    ps->fErase = WindowDispatch(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  }
  return dc;
}

BOOL EndPaint(HWND wnd, const PAINTSTRUCT* ps) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w || !ps) return FALSE;
  // CloseDC succeeds only once for a context, so a repeated EndPaint does not release the hold a
  // second time.
  const bool held = CloseDC(w, ps->hdc) && wnd == gCaret.Owner && gCaretPaintHold > 0;
  RVHostShowBuffer(w, ps->rcPaint);
  if (held) {
    --gCaretPaintHold;
    UpdateCaret();
  }
  return TRUE;
}

int ScrollWindowEx(HWND wnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect,
                   UINT flags) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w) return ERROR;
  TRegionData area = ClientRegion(w);
  if (scroll) area = TRegionData::Combine(area, RegionOfRect(*scroll), TRegionOp::And);
  if (clip) area = TRegionData::Combine(area, RegionOfRect(*clip), TRegionOp::And);
  TRegionData moved = area;
  // For an area of 0 to 100 in y and dy of -10, the moved area is -10 to 90, kept is 0 to 90 and
  // uncovered is 90 to 100.
  moved.Offset(dx, dy);
  TRegionData kept = TRegionData::Combine(moved, area, TRegionOp::And);
  TRegionData uncovered = TRegionData::Combine(area, kept, TRegionOp::Diff);
  // Without the hold, the blit would carry the caret's inverted pixels along. It ends when the
  // function returns, which redraws the caret at its own position.
  TCaretHold caret(wnd);
  if (!area.IsEmpty() && (dx != 0 || dy != 0)) {
    HDC dc = OpenDC(w, false);
    TDC* d = DCFromHandle(dc);
    // The source is blitted whole, so the clip is what keeps pixels from landing outside the
    // scrolled area.
    if (d) DCSelectClip(d, &kept, RGN_COPY);
    TRegionRect b = area.Bounds();
    BitBlt(dc, b.Left + dx, b.Top + dy, b.Right - b.Left, b.Bottom - b.Top, dc, b.Left, b.Top, SRCCOPY);
    CloseDC(w, dc);
    // What was to be painted inside the area moves with the pixels.
    TRegionData inside = TRegionData::Combine(w->Update, area, TRegionOp::And);
    TRegionData outside = TRegionData::Combine(w->Update, area, TRegionOp::Diff);
    inside.Offset(dx, dy);
    // With the same scroll, a pending strip at y 50 to 60 becomes 40 to 50. Parts pushed out of
    // the area are dropped, and those outside it stay where they were.
    w->Update = TRegionData::Combine(TRegionData::Combine(inside, area, TRegionOp::And), outside, TRegionOp::Or);
    if (flags & SW_INVALIDATE) {
      w->Update = TRegionData::Combine(w->Update, uncovered, TRegionOp::Or);
      if (flags & SW_ERASE) w->Erase = true;
      RVHostWakeUp();
    }
    RVHostShowBuffer(w, RectOf(area.Bounds()));
  }
  if (TGdiRegion* r = RegionFromHandle(update)) r->Data = uncovered;
  if (updateRect) *updateRect = RectOf(uncovered.Bounds());
  return uncovered.IsEmpty() ? NULLREGION : uncovered.IsRect() ? SIMPLEREGION : COMPLEXREGION;
}

// Ended by ReleaseDC like a client context, since CloseDC searches both lists.
HDC GetWindowDC(HWND wnd) {
  TWindow* w = WindowFromHandle(wnd);
  return w ? OpenDC(w, true) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Focus, capture, pointer, keyboard

HWND GetFocus() { return gFocus; }

HWND SetFocus(HWND wnd) {
  TWindow* w = WindowFromHandle(wnd);
  // A null handle takes the focus away from every window; a handle that names no window changes
  // nothing.
  if (wnd && !w) return nullptr;
  HWND old = gFocus;
  if (old == wnd) return old;
  // Set before any message, so that handlers calling GetFocus already see the new window.
  gFocus = wnd;
  // The caret shows only in the window that has the focus.
  if (gCaret.Owner && (gCaret.Owner == old || gCaret.Owner == wnd)) UpdateCaret();
  if (TWindow* o = WindowFromHandle(old)) WindowDispatch(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(wnd), 0);
  // The WM_KILLFOCUS handler may have moved the focus or destroyed the new window; then neither
  // the host nor WM_SETFOCUS follows. A null wnd also ends here.
  if (gFocus != wnd || !(w = WindowFromHandle(wnd))) return old;  // moved on meanwhile
  if (!gHostFocusing) RVHostSetFocus(w);
  WindowDispatch(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetCapture() { return gCapture; }

HWND SetCapture(HWND wnd) {
  TWindow* w = WindowFromHandle(wnd);
  HWND old = gCapture;
  if (!w || old == wnd) return old;
  // Changed before the old owner is told, so its handler already sees the new owner, whose handle
  // it also gets in lParam.
  gCapture = wnd;
  if (TWindow* o = WindowFromHandle(old)) {
    RVHostSetCapture(o, false);
    WindowDispatch(o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(wnd));
  }
  RVHostSetCapture(w, true);
  return old;
}

BOOL ReleaseCapture() {
  HWND old = gCapture;
  // Cleared first, so that GetCapture answers null inside the WM_CAPTURECHANGED handler.
  gCapture = nullptr;
  if (TWindow* o = WindowFromHandle(old)) {
    RVHostSetCapture(o, false);
    WindowDispatch(o, WM_CAPTURECHANGED, 0, 0);
  }
  return TRUE;
}

BOOL GetCursorPos(LPPOINT p) {
  if (!p) return FALSE;
  *p = gCursorPos;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // Only the recorded position changes; the host is not called.
  gCursorPos = POINT{x, y};
  return TRUE;
}

SHORT GetKeyState(int vk) {
  if (vk <= 0 || vk > 255) return 0;
  BYTE k = gKeys[vk];
  // Bit 0x8000 makes the SHORT negative while the key is down, and bit 0x01 is the toggle.
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

// Reads the same table as GetKeyState, so it answers the state last fed in, without the toggle
// bit.
SHORT GetAsyncKeyState(int vk) { return static_cast<SHORT>(GetKeyState(vk) & 0x8000); }

BOOL GetKeyboardState(BYTE* state) {
  if (!state) return FALSE;
  std::copy(gKeys, gKeys + 256, state);
  return TRUE;
}

BOOL SetKeyboardState(const BYTE* state) {
  // The array must hold 256 bytes, one for each virtual key; all of them replace the table.
  if (!state) return FALSE;
  std::copy(state, state + 256, gKeys);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// System settings

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return 1920;
    case SM_CYSCREEN: return 1080;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return RVScrollBarSize;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG:
    case SM_CYDRAG: {
      int d = RVHostDragDistance();
      return d > 0 ? d : 4;
    }
    default: return 0;
  }
}

UINT GetDoubleClickTime() {
  int t = RVHostDoubleClickTime();
  return t > 0 ? static_cast<UINT>(t) : 500;
}

BOOL SystemParametersInfo(UINT action, UINT param, void* pv, UINT) {
  switch (action) {
    case SPI_GETCARETWIDTH:
      if (!pv) return FALSE;
      *static_cast<DWORD*>(pv) = 1;
      return TRUE;
    case SPI_GETWHEELSCROLLLINES: {
      if (!pv) return FALSE;
      int lines = gWheelLinesSet ? gWheelLines : RVHostWheelScrollLines();
      // A negative number means two things: from the host it is no answer, and 3 is used; from
      // SPI_SETWHEELSCROLLLINES it is the -1 stored for page scrolling.
      if (!gWheelLinesSet && lines < 0) lines = 3;
      *static_cast<UINT*>(pv) = lines < 0 ? WHEEL_PAGESCROLL : static_cast<UINT>(lines);
      return TRUE;
    }
    case SPI_SETWHEELSCROLLLINES:
      gWheelLines = param == WHEEL_PAGESCROLL ? -1 : static_cast<int>(param);
      gWheelLinesSet = true;
      return TRUE;
    default:
      return FALSE;
  }
}

// ---------------------------------------------------------------------------------------------
// The caret

BOOL CreateCaret(HWND wnd, HBITMAP, int width, int height) {
  if (!WindowFromHandle(wnd)) return FALSE;
  // There is one caret for all windows, so making a new one removes the old one wherever it was.
  DestroyCaret();
  gCaret.Owner = wnd;
  // A width or height of 0 takes the window border's, as the platform does.
  gCaret.Width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  gCaret.Height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  gCaret.HideCount = 1;
  RestartCaretBlink();
  return TRUE;
}

BOOL DestroyCaret() {
  if (!gCaret.Owner) return FALSE;
  // Erased before the reset, because taking it off the buffer needs the owner and rectangle that
  // the reset clears.
  EraseCaret();
  gCaret = TCaret();
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  if (!gCaret.Owner) return FALSE;
  // Setting the same position again must not restart the blink.
  if (x == gCaret.X && y == gCaret.Y) return TRUE;
  // Has to run while X and Y still hold the old position, as the erase inverts the pixels there.
  EraseCaret();
  gCaret.X = x;
  gCaret.Y = y;
  RestartCaretBlink();
  UpdateCaret();
  ArmNextTimer();
  return TRUE;
}

BOOL GetCaretPos(LPPOINT p) {
  if (!p || !gCaret.Owner) return FALSE;
  *p = POINT{gCaret.X, gCaret.Y};
  return TRUE;
}

BOOL ShowCaret(HWND wnd) {
  if (!gCaret.Owner || (wnd && wnd != gCaret.Owner) || gCaret.HideCount == 0) return FALSE;
  // Hides add up: a new caret that is hidden once more has a count of 2 and takes two ShowCaret
  // calls to appear.
  if (--gCaret.HideCount == 0) {
    RestartCaretBlink();
    UpdateCaret();
    ArmNextTimer();
  }
  return TRUE;
}

BOOL HideCaret(HWND wnd) {
  if (!gCaret.Owner || (wnd && wnd != gCaret.Owner)) return FALSE;
  // Counted even when the caret is already hidden, so every HideCaret needs its own ShowCaret.
  ++gCaret.HideCount;
  UpdateCaret();
  return TRUE;
}

UINT GetCaretBlinkTime() { return CaretBlinkTime(); }

BOOL SetCaretBlinkTime(UINT ms) {
  gCaretBlinkTime = ms;
  gCaretBlinkSet = true;
  // Puts the caret in its shown phase, so that a time of 0, which stops the blinking, leaves it
  // visible and not stuck in the hidden phase.
  RestartCaretBlink();
  UpdateCaret();
  ArmNextTimer();
  return TRUE;
}

TRVCaretState RVGetCaretState() {
  TRVCaretState st;
  st.Owner = gCaret.Owner;
  // The right and bottom edges are exclusive, as in the other rectangles here.
  st.Rect = RECT{gCaret.X, gCaret.Y, gCaret.X + gCaret.Width, gCaret.Y + gCaret.Height};
  st.HideCount = gCaret.HideCount;
  st.Drawn = gCaret.Drawn;
  return st;
}
