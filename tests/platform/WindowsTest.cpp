// Windows of controls driven headless: scroll bars, the posted queue and its payloads, timers,
// exceptions in handlers, painting through the back buffer, focus and forms with their tab
// order, and the messages that mouse and keys become.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Cursors.h"
#include "LogControl.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "WinUser.h"
#include "WindowInternal.h"

namespace {

class TPayload : public TObject {
 public:
  explicit TPayload(int& alive) : FAlive(alive) { ++FAlive; }
  ~TPayload() override { --FAlive; }
  int Value = 7;

 private:
  int& FAlive;
};

std::unique_ptr<TLogControl> MakeWindow(DWORD style = 0, DWORD exStyle = 0) {
  auto c = std::make_unique<TLogControl>();
  c->ExtraStyle = style;
  c->ExtraExStyle = exStyle;
  EXPECT_TRUE(c->HandleNeeded());
  return c;
}

TEST(WindowsTest, ScrollInfoClampsAsThePlatformDoes) {
  auto c = MakeWindow(WS_VSCROLL);
  HWND h = c->WindowHandle();
  struct Case {
    UINT mask;
    int min, max;
    UINT page;
    int pos;
    int readPos;
    UINT readPage;
    bool shown, disabled;
  } cases[] = {
      {SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 40, 500, 60, 40, true, false},   // max - page + 1
      {SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 40, -5, 0, 40, true, false},
      {SIF_RANGE | SIF_PAGE | SIF_POS, 10, 20, 0, 30, 20, 0, true, false},    // no page: up to max
      {SIF_RANGE | SIF_PAGE | SIF_POS, 0, 9, 50, 3, 0, 10, false, true},      // page cut to the range; nothing to scroll
      {SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 9, 50, 3, 0, 10, true, true},
      {SIF_RANGE | SIF_PAGE | SIF_POS, 0, 1, 2, 0, 0, 2, false, true},       // the hiding values
      {SIF_RANGE | SIF_PAGE | SIF_POS, 0, 1000, 100, 950, 901, 100, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.max);
    SCROLLINFO si;
    si.fMask = k.mask;
    si.nMin = k.min;
    si.nMax = k.max;
    si.nPage = k.page;
    si.nPos = k.pos;
    EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, TRUE), k.readPos);
    SCROLLINFO r;
    r.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &r));
    EXPECT_EQ(r.nPos, k.readPos);
    EXPECT_EQ(r.nTrackPos, k.readPos);
    EXPECT_EQ(r.nPage, k.readPage);
    EXPECT_EQ((GetWindowLong(h, GWL_STYLE) & WS_VSCROLL) != 0, k.shown);
    EXPECT_EQ(WindowFromHandle(h)->Bars[SB_VERT].Disabled, k.disabled);
  }
  // A position alone neither shows nor hides a bar.
  ShowScrollBar(h, SB_VERT, FALSE);
  EXPECT_EQ(SetScrollPos(h, SB_VERT, 5, TRUE), 901);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 5);
  EXPECT_FALSE(GetWindowLong(h, GWL_STYLE) & WS_VSCROLL);
  EXPECT_EQ(GetScrollInfo(nullptr, SB_VERT, nullptr), FALSE);
}

TEST(WindowsTest, ShowingABarResizesTheClientAreaAtOnce) {
  auto c = MakeWindow(0, WS_EX_CLIENTEDGE);
  HWND h = c->WindowHandle();
  EXPECT_EQ(c->ClientWidth(), 196);  // the sunken edge takes 2 pixels a side
  std::vector<Integer> told;
  c->OnResize = [&](TObject*) { told.push_back(c->ClientWidth()); };
  ShowScrollBar(h, SB_VERT, TRUE);
  EXPECT_EQ(told, std::vector<Integer>{196 - 17});  // WM_SIZE came before the call returned
  EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & WS_VSCROLL);
  RECT r;
  GetClientRect(h, &r);
  EXPECT_EQ(r.right, 179);
  ShowScrollBar(h, SB_BOTH, TRUE);
  EXPECT_EQ(c->ClientHeight(), 96 - 17);
  SetWindowLong(h, GWL_EXSTYLE, GetWindowLong(h, GWL_EXSTYLE) | WS_EX_LEFTSCROLLBAR);
  EXPECT_EQ(WindowFromHandle(h)->ClientInWindow().left, 2 + 17);
}

TEST(WindowsTest, PostedMessagesInOrderAndTheirPayloads) {
  auto c = MakeWindow();
  HWND h = c->WindowHandle();
  int alive = 0;
  std::vector<int> seen;
  c->Handler = [&](TMessage& m) {
    if (m.Msg == WM_USER + 1) seen.push_back(static_cast<int>(m.WParam));
    if (m.Msg == WM_USER + 2) seen.push_back(reinterpret_cast<TPayload*>(m.LParam)->Value);
  };
  ASSERT_TRUE(PostMessage(h, WM_USER + 1, 1, 0));
  ASSERT_TRUE(PostObjectMessage(h, WM_USER + 2, 0, std::make_unique<TPayload>(alive)));
  ASSERT_TRUE(PostMessage(h, WM_USER + 1, 3, 0));
  EXPECT_EQ(alive, 1);
  EXPECT_TRUE(seen.empty());  // nothing before the loop runs
  Application()->ProcessMessages();
  EXPECT_EQ(seen, (std::vector<int>{1, 7, 3}));
  EXPECT_EQ(alive, 0);  // the queue freed it after the handler read it

  // A window destroyed before delivery: its payloads are freed, never handed on.
  PostObjectMessage(h, WM_USER + 2, 0, std::make_unique<TPayload>(alive));
  PostObjectMessage(h, WM_USER + 2, 0, std::make_unique<TPayload>(alive));
  EXPECT_EQ(alive, 2);
  c.reset();
  EXPECT_EQ(alive, 0);
  Application()->ProcessMessages();
  EXPECT_EQ(seen.size(), 3u);
  // No window at all: refused and freed at once.
  EXPECT_FALSE(PostObjectMessage(h, WM_USER + 2, 0, std::make_unique<TPayload>(alive)));
  EXPECT_FALSE(PostMessage(h, WM_USER + 1, 0, 0));
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
}

TEST(WindowsTest, PostingFromAnotherThread) {
  auto c = MakeWindow();
  std::vector<int> seen;
  c->Handler = [&](TMessage& m) {
    if (m.Msg == WM_APP) seen.push_back(static_cast<int>(m.WParam));
  };
  std::thread t([h = c->WindowHandle()] {
    for (int i = 0; i < 100; ++i) PostMessage(h, WM_APP, i, 0);
  });
  t.join();
  Application()->ProcessMessages();
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
}

TEST(WindowsTest, ExceptionsOfHandlersGoToTheApplication) {
  auto c = MakeWindow();
  HWND h = c->WindowHandle();
  std::vector<std::u16string> reported;
  TObject* sender = nullptr;
  Application()->OnException = [&](TObject* s, const Exception& e) {
    sender = s;
    reported.push_back(e.Message());
  };
  int handled = 0;
  c->Handler = [&](TMessage& m) {
    if (m.Msg == WM_USER + 5) throw EConvertError(u"bad value");
    if (m.Msg == WM_USER + 6) ++handled;
  };
  PostMessage(h, WM_USER + 5, 0, 0);
  PostMessage(h, WM_USER + 6, 0, 0);
  Application()->ProcessMessages();
  EXPECT_EQ(reported, std::vector<std::u16string>{u"bad value"});
  EXPECT_EQ(sender, c.get());
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(SendMessage(h, WM_USER + 5, 0, 0), 0);
  EXPECT_EQ(reported.size(), 2u);
  // Perform is a direct call: the exception reaches the caller.
  EXPECT_THROW(c->Perform(WM_USER + 5), EConvertError);
  Application()->OnException = nullptr;
}

TEST(WindowsTest, TimersRepeatAreReplacedAndDieWithTheirWindow) {
  auto c = MakeWindow();
  HWND h = c->WindowHandle();
  std::vector<WPARAM> ticks;
  c->Handler = [&](TMessage& m) {
    if (m.Msg == WM_TIMER) ticks.push_back(m.WParam);
  };
  auto runFor = [](int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      Application()->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  EXPECT_EQ(SetTimer(h, 1, 100000), 1u);
  EXPECT_EQ(SetTimer(h, 1, 10), 1u);  // the same id again: the new interval
  EXPECT_EQ(SetTimer(h, 2, 100000), 2u);
  // Three ticks of 10 ms; a loaded machine may take far longer to serve them.
  for (int waited = 0; waited < 3000 && ticks.size() < 3; waited += 50) runFor(50);
  EXPECT_GE(ticks.size(), 3u);
  for (WPARAM id : ticks) EXPECT_EQ(id, 1u);
  EXPECT_TRUE(KillTimer(h, 1));
  EXPECT_FALSE(KillTimer(h, 1));
  ticks.clear();
  runFor(40);
  EXPECT_TRUE(ticks.empty());
  SetTimer(h, 3, 10);
  c.reset();
  runFor(30);  // no tick reaches the freed control
  EXPECT_FALSE(KillTimer(h, 3));
  EXPECT_EQ(SetTimer(h, 4, 10), 0u);
}

TEST(WindowsTest, TheDefaultHandlerAnswersWithTheWindowsText) {
  auto c = MakeWindow();
  HWND h = c->WindowHandle();
  EXPECT_TRUE(SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"caption")));
  EXPECT_EQ(c->Text(), u"caption");
  EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH, 0, 0), 7);
  WCHAR buffer[8] = {u'Z', u'Z', u'Z', u'Z', u'Z', u'Z', u'Z', u'Z'};
  EXPECT_EQ(SendMessage(h, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 3);
  EXPECT_EQ(std::u16string(buffer, 5), std::u16string(u"cap\0Z", 5));
  EXPECT_EQ(SendMessage(h, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
  // The interval a timer runs at, short ones raised to 10 ms.
  SetTimer(h, 7, 0);
  EXPECT_EQ(WindowTimerInterval(h, 7), 10);
  EXPECT_EQ(WindowTimerInterval(h, 8), -1);
}

TEST(WindowsTest, PaintingThroughTheBackBuffer) {
  auto c = MakeWindow();
  HWND h = c->WindowHandle();
  Application()->ProcessMessages();
  ASSERT_EQ(c->PaintRects.size(), 1u);  // the new window paints once, whole
  EXPECT_EQ(c->PaintRects[0], (RECT{0, 0, 200, 100}));
  HDC dc = GetDC(h);
  EXPECT_EQ(GetPixel(dc, 50, 50), ColorToRGB(clRed));
  ReleaseDC(h, dc);

  c->PaintRects.clear();
  RECT r{10, 20, 30, 40};
  InvalidateRect(h, &r, FALSE);
  RECT u;
  EXPECT_TRUE(GetUpdateRect(h, &u, FALSE));
  EXPECT_EQ(u, r);
  c->PaintColor = clBlue;
  UpdateWindow(h);
  ASSERT_EQ(c->PaintRects.size(), 1u);
  EXPECT_EQ(c->PaintRects[0], r);  // only the invalid part is painted
  dc = GetDC(h);
  EXPECT_EQ(GetPixel(dc, 15, 25), ColorToRGB(clBlue));
  EXPECT_EQ(GetPixel(dc, 50, 50), ColorToRGB(clRed));
  ReleaseDC(h, dc);
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));

  // No painting while redrawing is off; what was invalidated meanwhile waits.
  c->Perform(WM_SETREDRAW, FALSE, 0);
  c->Invalidate();
  Application()->ProcessMessages();
  EXPECT_EQ(c->PaintRects.size(), 1u);
  c->Perform(WM_SETREDRAW, TRUE, 0);
  Application()->ProcessMessages();
  EXPECT_EQ(c->PaintRects.size(), 2u);

  // Scrolling moves the pixels and the pending update region; the uncovered band is invalid.
  c->PaintColor = clLime;
  RECT band{0, 0, 200, 10};
  dc = GetDC(h);
  HBRUSH yellow = CreateSolidBrush(ColorToRGB(clYellow));
  FillRect(dc, &band, yellow);
  DeleteObject(yellow);
  ReleaseDC(h, dc);
  RECT pending{50, 50, 60, 60};
  InvalidateRect(h, &pending, FALSE);
  RECT uncovered;
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(ScrollWindowEx(h, 0, 30, nullptr, nullptr, rgn, &uncovered, SW_INVALIDATE), SIMPLEREGION);
  EXPECT_EQ(uncovered, (RECT{0, 0, 200, 30}));
  HRGN upd = CreateRectRgn(0, 0, 0, 0);
  GetUpdateRgn(h, upd, FALSE);
  EXPECT_TRUE(PtInRegion(upd, 55, 85));   // moved with the pixels
  EXPECT_FALSE(PtInRegion(upd, 55, 55));
  EXPECT_TRUE(PtInRegion(upd, 5, 5));     // the band
  dc = GetDC(h);
  EXPECT_EQ(GetPixel(dc, 5, 35), ColorToRGB(clYellow));  // the yellow band moved down by 30
  ReleaseDC(h, dc);
  DeleteObject(rgn);
  DeleteObject(upd);
}

// A redraw of a window and all its children, done now, paints the windows at every depth before
// it returns, and only what is pending where it neither invalidates nor validates.
TEST(WindowsTest, ARedrawOfAllChildrenPaintsEveryDepthNow) {
  auto top = MakeWindow();
  TLogControl child, grandchild;
  child.SetParent(top.get());
  grandchild.SetParent(&child);
  ASSERT_TRUE(grandchild.HandleNeeded());
  Application()->ProcessMessages();
  std::vector<TLogControl*> all = {top.get(), &child, &grandchild};
  for (TLogControl* c : all) c->PaintRects.clear();
  RedrawWindow(top->WindowHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  for (TLogControl* c : all) EXPECT_EQ(c->PaintRects.size(), 1u);
  RECT r{5, 5, 10, 10};
  InvalidateRect(grandchild.WindowHandle(), &r, FALSE);
  RedrawWindow(top->WindowHandle(), nullptr, nullptr, RDW_ALLCHILDREN | RDW_UPDATENOW);
  for (TLogControl* c : all) EXPECT_EQ(c->PaintRects.size(), c == &grandchild ? 2u : 1u);
  if (grandchild.PaintRects.size() == 2) {
    EXPECT_EQ(grandchild.PaintRects[1], r);
  }
  grandchild.SetParent(nullptr);
  child.SetParent(nullptr);
}

TEST(WindowsTest, ClientAreaGrowsWithTheWindow) {
  auto c = MakeWindow();
  HWND h = c->WindowHandle();
  Application()->ProcessMessages();
  c->PaintRects.clear();
  c->SetBounds(0, 0, 250, 100);
  Application()->ProcessMessages();
  // What the window showed stays; only the new part is painted.
  ASSERT_EQ(c->PaintRects.size(), 1u);
  EXPECT_EQ(c->PaintRects[0], (RECT{200, 0, 250, 100}));
  HDC dc = GetDC(h);
  EXPECT_EQ(GetPixel(dc, 10, 10), ColorToRGB(clRed));
  ReleaseDC(h, dc);
}

TEST(WindowsTest, FocusMessagesNameTheOtherWindow) {
  auto a = MakeWindow(), b = MakeWindow();
  a->SetFocus();
  EXPECT_TRUE(a->Focused());
  b->Log.clear();
  a->Log.clear();
  b->SetFocus();
  ASSERT_FALSE(a->Log.empty());
  EXPECT_EQ(a->Log.back().Msg, WM_KILLFOCUS);
  EXPECT_EQ(reinterpret_cast<HWND>(a->Log.back().WParam), b->WindowHandle());
  auto set = std::find_if(b->Log.begin(), b->Log.end(), [](const TMessage& m) { return m.Msg == WM_SETFOCUS; });
  ASSERT_NE(set, b->Log.end());
  EXPECT_EQ(reinterpret_cast<HWND>(set->WParam), a->WindowHandle());
  EXPECT_EQ(GetFocus(), b->WindowHandle());
  b.reset();
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST(WindowsTest, FormsTabOrderAndDialogKeys) {
  TForm form;
  std::vector<TLogControl*> c;
  for (int i = 0; i < 4; ++i) {
    auto* k = new TLogControl(&form);
    k->SetParent(&form);
    k->SetTabStop(i != 2);
    c.push_back(k);
  }
  c[3]->SetTabOrder(0);  // now 3, 0, 1, 2
  EXPECT_EQ(c[3]->TabOrder(), 0);
  EXPECT_EQ(c[0]->TabOrder(), 1);
  std::vector<TWinControl*> list;
  form.GetTabOrderList(list);
  EXPECT_EQ(list, (std::vector<TWinControl*>{c[3], c[0], c[1], c[2]}));
  // Hidden form: nothing can take the focus.
  EXPECT_THROW(c[0]->SetFocus(), EInvalidOperation);
  form.Show();
  c[0]->SetFocus();
  EXPECT_EQ(form.ActiveControl(), c[0]);
  // Tab goes to the next tab stop (2 is none), wrapping; Shift+Tab back.
  EXPECT_TRUE(RVIsDialogKey(c[0], VK_TAB, 0));
  EXPECT_TRUE(c[1]->Focused());
  EXPECT_TRUE(RVIsDialogKey(c[1], VK_TAB, 0));
  EXPECT_TRUE(c[3]->Focused());
  BYTE keys[256] = {};
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  EXPECT_TRUE(RVIsDialogKey(c[3], VK_TAB, 0));
  EXPECT_TRUE(c[1]->Focused());
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  // A control that wants Tab keeps it; one that wants arrows keeps them.
  c[1]->DlgCode = DLGC_WANTTAB | DLGC_WANTARROWS;
  EXPECT_FALSE(RVIsDialogKey(c[1], VK_TAB, 0));
  EXPECT_FALSE(RVIsDialogKey(c[1], VK_DOWN, 0));
  EXPECT_TRUE(c[1]->Focused());
  // Without, the arrows move among all siblings (tab stops or not), Enter is not a dialog key.
  c[1]->DlgCode = 0;
  EXPECT_TRUE(RVIsDialogKey(c[1], VK_DOWN, 0));
  EXPECT_TRUE(c[2]->Focused());
  EXPECT_FALSE(RVIsDialogKey(c[2], VK_RETURN, 0));
  // A freed active control is forgotten.
  delete c[2];
  EXPECT_EQ(form.ActiveControl(), nullptr);
}

TEST(WindowsTest, MouseMessagesBecomeMouseEvents) {
  auto c = MakeWindow();
  // The last input came from a mouse (a touch earlier in the run would mark these messages).
  SetInputMessageState(0, GetMessageTime());
  c->Perform(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(10, 20));
  EXPECT_EQ(GetCapture(), c->WindowHandle());  // a pressed control receives every move
  c->Perform(WM_LBUTTONUP, 0, MAKELPARAM(11, 21));
  EXPECT_EQ(GetCapture(), nullptr);
  c->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(11, 21));
  c->Perform(WM_LBUTTONUP, 0, MAKELPARAM(-5, 21));  // released outside: no click
  SetInputMessageState(MI_WP_SIGNATURE | 0x80, GetMessageTime());
  c->Perform(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 4));
  SetInputMessageState(0, GetMessageTime());
  EXPECT_EQ(c->Events, (std::vector<std::string>{"down 0 shift 10,20", "click", "up 0 11,21", "dblclick",
                                                  "down 0 double 11,21", "up 0 -5,21", "down 1 touch 3,4"}));
  // The right button's release asks for the context menu (at its screen point) before the
  // control hears of the release; the menu key asks from the keyboard.
  c->Events.clear();
  c->Perform(WM_RBUTTONUP, 0, MAKELPARAM(3, 4));
  c->Perform(WM_KEYUP, VK_APPS, 0);
  EXPECT_EQ(c->Events, (std::vector<std::string>{"popup 3,4", "up 1 3,4", "popup -1,-1"}));
}

TEST(WindowsTest, ScreenCoordinatesKeysAndSettings) {
  TForm form;
  form.SetBounds(100, 50, 400, 300);
  auto* panel = new TLogControl(&form);
  panel->SetParent(&form);
  panel->SetBounds(10, 20, 200, 100);
  panel->ExtraExStyle = WS_EX_CLIENTEDGE;
  ASSERT_TRUE(panel->HandleNeeded());
  POINT p{1, 1};
  ClientToScreen(panel->WindowHandle(), &p);
  EXPECT_EQ(p.x, 100 + 10 + 2 + 1);
  EXPECT_EQ(p.y, 50 + 20 + 2 + 1);
  ScreenToClient(panel->WindowHandle(), &p);
  EXPECT_EQ(p.x, 1);
  SetCursorPos(300, 200);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 300);

  BYTE keys[256] = {};
  keys[VK_CONTROL] = 0x80;
  keys[VK_CAPITAL] = 0x01;
  SetKeyboardState(keys);
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  EXPECT_EQ(GetKeyState(VK_CAPITAL), 1);
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);

  EXPECT_GT(GetSystemMetrics(SM_CXDRAG), 0);
  EXPECT_GT(GetSystemMetrics(SM_CYDRAG), 0);
  EXPECT_GT(GetDoubleClickTime(), 0u);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
  UINT lines = 0;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_EQ(lines, 3u);
  SystemParametersInfo(SPI_SETWHEELSCROLLLINES, WHEEL_PAGESCROLL, nullptr, 0);
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  EXPECT_EQ(static_cast<Integer>(lines), -1);
  SystemParametersInfo(SPI_SETWHEELSCROLLLINES, 3, nullptr, 0);
}

TEST(WindowsTest, AltAndKeypadDigitsTypeACharacter) {
  struct Case {
    const char* digits;
    uint32_t ch;
  } cases[] = {{"0233", 0xE9}, {"130", 0xE9}, {"65", 'A'}, {"321", 'A'}, {"0128", 0x20AC}, {"0", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(AltNumpadCharacter(c.digits), c.ch) << c.digits;
}

TEST(WindowsTest, CursorNumbersShowTheirShapes) {
  struct Case {
    TCursor cursor;
    Integer shape;
  } cases[] = {{crArrow, IDC_ARROW}, {crIBeam, IDC_IBEAM}, {crHandPoint, IDC_HAND}, {crSizeNS, IDC_SIZENS},
               {crHourGlass, IDC_WAIT}, {12345, IDC_ARROW}};
  for (const Case& c : cases) EXPECT_EQ(ScreenCursors().GetCursor(c.cursor).SystemShape, c.shape) << c.cursor;
}

}  // namespace

// Feedback drawn outside painting goes into the window's back buffer: an inverted dotted frame
// with a clear brush shows on the frame's dots only, and drawn again gives back every pixel.
TEST(WindowsTest, InvertedDottedFrameOutsidePaintIsUndoneByDrawingItAgain) {
  auto c = MakeWindow();
  HWND h = c->WindowHandle();
  Application()->ProcessMessages();
  auto pixels = [&] {
    std::vector<COLORREF> all;
    HDC dc = GetDC(h);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) all.push_back(GetPixel(dc, x, y));
    ReleaseDC(h, dc);
    return all;
  };
  const std::vector<COLORREF> before = pixels();
  auto frame = [&] {
    TCanvas* canvas = c->Canvas();
    canvas->Pen()->SetMode(pmNot);
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetStyle(psDot);
    canvas->Brush()->SetStyle(bsClear);
    canvas->Rectangle(20, 10, 120, 60);
    canvas->Pen()->SetMode(pmCopy);
    FreeControlCanvasContexts();
  };
  frame();
  const std::vector<COLORREF> drawn = pixels();
  auto at = [](const std::vector<COLORREF>& p, int x, int y) { return p[y * 200 + x]; };
  EXPECT_EQ(at(drawn, 20, 10), ColorToRGB(clAqua));  // the first dot, red inverted
  EXPECT_EQ(at(drawn, 70, 35), ColorToRGB(clRed));   // the inside: the brush is clear
  int inverted = 0;
  for (int x = 20; x < 120; ++x) inverted += at(drawn, x, 10) != ColorToRGB(clRed);
  EXPECT_GT(inverted, 30);  // dots and gaps along the top edge
  EXPECT_LT(inverted, 70);
  frame();
  EXPECT_EQ(pixels(), before);
}

// SetCursor shows a cursor of the screen's table at once and answers the one shown before; the
// size cursors and the cross are the system's shapes.
TEST(WindowsTest, CursorHandlesShowAtOnce) {
  auto c = MakeWindow();
  SetCapture(c->WindowHandle());
  const HCURSOR before = GetCursor();
  EXPECT_EQ(SetCursor(ScreenCursorHandle(crCross)), before);
  EXPECT_EQ(CursorOfHandle(GetCursor()), crCross);
  EXPECT_EQ(CursorOfHandle(SetCursor(ScreenCursorHandle(crSizeWE))), crCross);
  ReleaseCapture();
  const struct {
    TCursor Cursor;
    Integer Shape;
  } shapes[] = {{crSizeNWSE, IDC_SIZENWSE}, {crSizeNESW, IDC_SIZENESW}, {crSizeNS, IDC_SIZENS},
                {crSizeWE, IDC_SIZEWE}, {crCross, IDC_CROSS}};
  for (const auto& s : shapes) EXPECT_EQ(ScreenCursors().GetCursor(s.Cursor).SystemShape, s.Shape) << s.Cursor;
}
