// The window host under real Qt events (QTest on a shown form): what mouse, keys, wheel, touch,
// the scroll bars and hints become, the back buffer on screen, focus moved by Qt, cursors, and
// the message loop run by Qt's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <memory>

#include "Cursors.h"
#include "Forms.h"
#include "GuiApplication.h"
#include "LogControl.h"
#include "QtMessageLog.h"
#include "StdCtrls.h"
#include "WinUser.h"
#include "Imm.h"
#include "WindowInternal.h"

namespace {

class WindowHostTest : public testing::Test {
 protected:
  void SetUp() override {
    RVEnsureGuiApplication();
    Form = std::make_unique<TForm>();
    Form->SetBounds(40, 30, 420, 300);
    A = new TLogControl(Form.get());
    A->SetParent(Form.get());
    A->SetBounds(10, 10, 200, 120);
    B = new TLogControl(Form.get());
    B->SetParent(Form.get());
    B->SetBounds(10, 150, 200, 100);
    B->SetTabStop(true);
    A->SetTabStop(true);
    Form->Show();
    QWidget* top = Form->Widget()->Widget;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    Application()->ProcessMessages();
  }
  void TearDown() override {
    Form.reset();
    Application()->OnException = nullptr;
    QApplication::processEvents();
  }
  static QWidget* ClientOf(TWinControl* c) { return c->Widget()->Client; }
  static std::vector<WPARAM> Params(const TLogControl* c, UINT msg) {
    std::vector<WPARAM> out;
    for (const TMessage& m : c->Log)
      if (m.Msg == msg) out.push_back(m.WParam);
    return out;
  }
  // The keys of key messages, the modifier keys (which come as keys of their own) left out.
  static std::vector<WPARAM> Keys(const TLogControl* c, UINT msg) {
    std::vector<WPARAM> out;
    for (WPARAM k : Params(c, msg))
      if (k != VK_SHIFT && k != VK_CONTROL && k != VK_MENU) out.push_back(k);
    return out;
  }
  std::unique_ptr<TForm> Form;
  TLogControl *A = nullptr, *B = nullptr;
};

TEST_F(WindowHostTest, ClicksAndDoubleClicks) {
  A->Log.clear();
  QTest::mouseClick(ClientOf(A), Qt::LeftButton, Qt::ShiftModifier, QPoint(15, 25));
  EXPECT_EQ(A->Events, (std::vector<std::string>{"down 0 shift 15,25", "click", "up 0 15,25"}));
  // Double clicks as the window system tells them (the second press, then Qt's double click of
  // it), with their own times: down, up, double click, up; a third press is a new one. QTest
  // spaces its own clicks apart, so the events are sent here with their times.
  QWidget* client = ClientOf(A);
  auto send = [&](QEvent::Type type, ulong time, QPoint pos = QPoint(30, 40)) {
    Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, client->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
    e.setTimestamp(time);
    QApplication::sendEvent(client, &e);
  };
  std::vector<LONG> times;
  A->Handler = [&](TMessage& m) {
    if (m.Msg >= WM_LBUTTONDOWN && m.Msg <= WM_LBUTTONDBLCLK) times.push_back(GetMessageTime());
  };
  A->Log.clear();
  send(QEvent::MouseButtonPress, 100000);
  send(QEvent::MouseButtonRelease, 100010);
  send(QEvent::MouseButtonPress, 100100);
  send(QEvent::MouseButtonDblClick, 100100);
  send(QEvent::MouseButtonRelease, 100110);
  send(QEvent::MouseButtonPress, 100200);
  send(QEvent::MouseButtonRelease, 100210);
  EXPECT_EQ(A->Messages(WM_LBUTTONDOWN, WM_LBUTTONDBLCLK),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN,
                               WM_LBUTTONUP}));
  EXPECT_EQ(times, (std::vector<LONG>{100000, 100010, 100100, 100110, 100200, 100210}));
  // Slower than the double-click time, or farther than a few pixels: two single clicks. A
  // double click that Qt sends without its press stands for the press.
  A->Log.clear();
  send(QEvent::MouseButtonPress, 200000);
  send(QEvent::MouseButtonRelease, 200010);
  send(QEvent::MouseButtonPress, 200020 + GetDoubleClickTime());
  send(QEvent::MouseButtonRelease, 200030 + GetDoubleClickTime());
  send(QEvent::MouseButtonPress, 300000);
  send(QEvent::MouseButtonRelease, 300010);
  send(QEvent::MouseButtonPress, 300020, QPoint(60, 40));
  send(QEvent::MouseButtonRelease, 300030, QPoint(60, 40));
  send(QEvent::MouseButtonDblClick, 300040, QPoint(60, 40));
  send(QEvent::MouseButtonRelease, 300050, QPoint(60, 40));
  EXPECT_EQ(A->Messages(WM_LBUTTONDOWN, WM_LBUTTONDBLCLK),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN,
                               WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
  A->Handler = nullptr;
  // The right button's release asks for the context menu.
  A->Events.clear();
  QTest::mouseClick(ClientOf(A), Qt::RightButton, {}, QPoint(7, 8));
  EXPECT_EQ(A->Events, (std::vector<std::string>{"down 1 7,8", "popup 7,8", "up 1 7,8"}));
}

TEST_F(WindowHostTest, MovesWhileAButtonIsHeldComeFromOutside) {
  QWidget* client = ClientOf(A);
  QTest::mousePress(client, Qt::LeftButton, {}, QPoint(20, 20));
  A->Log.clear();
  QTest::mouseMove(client, QPoint(250, 180));  // beyond the client area, over B
  QTest::mouseRelease(client, Qt::LeftButton, {}, QPoint(250, 180));
  auto moves = A->Messages(WM_MOUSEMOVE, WM_MOUSEMOVE);
  ASSERT_FALSE(moves.empty());
  bool outside = false;
  for (const TMessage& m : A->Log)
    if (m.Msg == WM_MOUSEMOVE && GET_X_LPARAM(m.LParam) == 250 && GET_Y_LPARAM(m.LParam) == 180) outside = true;
  EXPECT_TRUE(outside);
  EXPECT_EQ(A->Messages(WM_LBUTTONUP, WM_LBUTTONUP).size(), 1u);
  POINT p;
  GetCursorPos(&p);
  QPoint g = client->mapToGlobal(QPoint(250, 180));
  EXPECT_EQ(p.x, g.x());
  EXPECT_EQ(p.y, g.y());
}

// A control whose first left press makes a child over the pressed point that takes the mouse.
class TPressMakesChild : public TLogControl {
 public:
  using TLogControl::TLogControl;
  TLogControl* Child = nullptr;

 protected:
  void MouseDown(TMouseButton b, TShiftState s, Integer x, Integer y) override {
    TLogControl::MouseDown(b, s, x, y);
    if (b != mbLeft || Child) return;
    Child = new TLogControl(Owner());
    Child->SetParent(this);
    Child->SetBounds(50, 40, 100, 60);
    Child->HandleNeeded();
    Child->SetMouseCapture(true);
  }
};

// A child made by a press on its parent, which takes the mouse during that press, gets the rest
// of the drag and the release in its own client coordinates, though Qt sends them to the widget
// that was pressed; once it has let the mouse go, the parent gets the pointer again.
TEST_F(WindowHostTest, AChildThatTakesTheMouseDuringAPressGetsTheDrag) {
  auto* parent = new TPressMakesChild(Form.get());
  parent->SetParent(Form.get());
  parent->SetBounds(220, 10, 190, 130);
  Application()->ProcessMessages();
  QWidget* client = ClientOf(parent);
  QTest::mousePress(client, Qt::LeftButton, {}, QPoint(60, 50));
  TLogControl* child = parent->Child;
  ASSERT_NE(child, nullptr);
  parent->Log.clear();
  QTest::mouseMove(client, QPoint(70, 55));
  QTest::mouseRelease(client, Qt::LeftButton, {}, QPoint(80, 58));
  EXPECT_TRUE(parent->Messages(WM_MOUSEMOVE, WM_LBUTTONUP).empty());
  std::vector<std::string> got;
  for (const TMessage& m : child->Log)
    if (m.Msg == WM_MOUSEMOVE || m.Msg == WM_LBUTTONUP)
      got.push_back(std::to_string(m.Msg) + " " + std::to_string(GET_X_LPARAM(m.LParam)) + "," +
                    std::to_string(GET_Y_LPARAM(m.LParam)));
  EXPECT_EQ(got, (std::vector<std::string>{std::to_string(WM_MOUSEMOVE) + " 20,15",
                                           std::to_string(WM_LBUTTONUP) + " 30,18"}));
  // The child took the mouse only with the press: the release let it go.
  EXPECT_EQ(GetCapture(), nullptr);
  QTest::mouseMove(client, QPoint(5, 5));
  EXPECT_FALSE(parent->Messages(WM_MOUSEMOVE, WM_MOUSEMOVE).empty());
}

TEST_F(WindowHostTest, KeysAndTheCharactersTheyType) {
  QWidget* client = ClientOf(A);
  A->DlgCode = DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTARROWS;
  A->SetFocus();
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    WORD vk;
    std::vector<WPARAM> chars;
    UINT down;
  } cases[] = {
      {Qt::Key_A, Qt::NoModifier, 'A', {'a'}, WM_KEYDOWN},
      {Qt::Key_A, Qt::ControlModifier, 'A', {1}, WM_KEYDOWN},
      {Qt::Key_Z, Qt::ControlModifier, 'Z', {26}, WM_KEYDOWN},
      {Qt::Key_Backspace, Qt::NoModifier, VK_BACK, {8}, WM_KEYDOWN},
      {Qt::Key_Backspace, Qt::ControlModifier, VK_BACK, {127}, WM_KEYDOWN},
      {Qt::Key_Tab, Qt::NoModifier, VK_TAB, {9}, WM_KEYDOWN},
      {Qt::Key_Tab, Qt::ControlModifier, VK_TAB, {}, WM_KEYDOWN},
      {Qt::Key_Return, Qt::NoModifier, VK_RETURN, {13}, WM_KEYDOWN},
      {Qt::Key_Escape, Qt::NoModifier, VK_ESCAPE, {27}, WM_KEYDOWN},
      {Qt::Key_Delete, Qt::NoModifier, VK_DELETE, {}, WM_KEYDOWN},
      {Qt::Key_PageDown, Qt::NoModifier, VK_NEXT, {}, WM_KEYDOWN},
      {Qt::Key_5, Qt::KeypadModifier, VK_NUMPAD0 + 5, {'5'}, WM_KEYDOWN},
      {Qt::Key_F1, Qt::NoModifier, VK_F1, {}, WM_KEYDOWN},
      {Qt::Key_X, Qt::AltModifier, 'X', {'x'}, WM_SYSKEYDOWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    A->Log.clear();
    QTest::keyClick(client, c.key, c.mods);
    EXPECT_EQ(Keys(A, c.down), std::vector<WPARAM>{c.vk});
    EXPECT_EQ(Params(A, c.down == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR), c.chars);
    EXPECT_EQ(Keys(A, c.down == WM_SYSKEYDOWN ? WM_SYSKEYUP : WM_KEYUP), std::vector<WPARAM>{c.vk});
  }
  // Alt and keypad digits: one character when Alt is let go.
  A->Log.clear();
  auto key = [&](QEvent::Type type, Qt::Key k, Qt::KeyboardModifiers mods, const QString& text = QString()) {
    QKeyEvent e(type, k, mods, text);
    QApplication::sendEvent(client, &e);
  };
  key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
  for (Qt::Key k : {Qt::Key_0, Qt::Key_2, Qt::Key_3, Qt::Key_3}) {
    key(QEvent::KeyPress, k, Qt::AltModifier | Qt::KeypadModifier, QString(QChar('0' + (k - Qt::Key_0))));
    key(QEvent::KeyRelease, k, Qt::AltModifier | Qt::KeypadModifier, QString(QChar('0' + (k - Qt::Key_0))));
  }
  EXPECT_TRUE(Params(A, WM_CHAR).empty());
  EXPECT_TRUE(Params(A, WM_SYSCHAR).empty());
  key(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
  EXPECT_EQ(Params(A, WM_CHAR), std::vector<WPARAM>{0xE9});
  EXPECT_EQ(Keys(A, WM_SYSKEYDOWN), (std::vector<WPARAM>{VK_NUMPAD0, VK_NUMPAD0 + 2, VK_NUMPAD0 + 3, VK_NUMPAD0 + 3}));
  // Without the leading 0 the code is read in the OEM code page; with it, in the ANSI code page
  // of the keyboard's language.
  auto altCode = [&](std::initializer_list<Qt::Key> digits) {
    A->Log.clear();
    key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    for (Qt::Key k : digits) key(QEvent::KeyPress, k, Qt::AltModifier | Qt::KeypadModifier);
    key(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    return Params(A, WM_CHAR);
  };
  EXPECT_EQ(altCode({Qt::Key_1, Qt::Key_2, Qt::Key_8}), std::vector<WPARAM>{0xC7});
  ActivateKeyboardLayout(reinterpret_cast<HKL>(0x04190419), 0);
  EXPECT_EQ(altCode({Qt::Key_0, Qt::Key_2, Qt::Key_3, Qt::Key_3}), std::vector<WPARAM>{0x439});
  ActivateKeyboardLayout(nullptr, 0);
  // Ctrl+Enter types a line feed.
  A->Log.clear();
  QTest::keyClick(client, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(Params(A, WM_CHAR), std::vector<WPARAM>{10});
  // A character outside the basic plane arrives as one message of its own.
  A->Log.clear();
  QTest::sendKeyEvent(QTest::Press, client, Qt::Key_unknown, QString::fromUcs4(U"\U0001F600"), Qt::NoModifier);
  EXPECT_EQ(Params(A, WM_UNICHAR), std::vector<WPARAM>{0x1F600});
  EXPECT_TRUE(Params(A, WM_CHAR).empty());
  EXPECT_TRUE(A->Focused());
}

TEST_F(WindowHostTest, TheInputMethodsTextArrivesAsCompositionMessages) {
  QWidget* client = ClientOf(A);
  A->SetFocus();
  A->Log.clear();
  QInputMethodEvent preedit(QString::fromUtf16(u"\u306B"), {});
  QApplication::sendEvent(client, &preedit);
  EXPECT_EQ(A->Messages(WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION),
            (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION}));
  EXPECT_EQ(Params(A, WM_IME_COMPOSITION), std::vector<WPARAM>{0x306B});
  EXPECT_TRUE(Params(A, WM_CHAR).empty());
  A->Log.clear();
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf16(u"\u65E5\u672C"));
  QApplication::sendEvent(client, &commit);
  // A window that leaves the result to the default handling gets its characters.
  EXPECT_EQ(A->Messages(WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION),
            (std::vector<UINT>{WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}));
  EXPECT_EQ(Params(A, WM_IME_CHAR), (std::vector<WPARAM>{0x65E5, 0x672C}));
  EXPECT_EQ(Params(A, WM_CHAR), (std::vector<WPARAM>{0x65E5, 0x672C}));
  // The composition window the window sets is where Qt's input method is told to show.
  HIMC imc = ImmGetContext(A->WindowHandle());
  COMPOSITIONFORM form;
  form.dwStyle = CFS_POINT;
  form.ptCurrentPos = POINT{30, 40};
  ImmSetCompositionWindow(imc, &form);
  ImmReleaseContext(A->WindowHandle(), imc);
  EXPECT_EQ(client->inputMethodQuery(Qt::ImCursorRectangle).toRect().topLeft(), QPoint(30, 40));
}

TEST_F(WindowHostTest, TabStaysInAControlThatWantsIt) {
  A->SetFocus();
  A->DlgCode = DLGC_WANTTAB;
  QTest::keyClick(ClientOf(A), Qt::Key_Tab);
  EXPECT_TRUE(A->Focused());
  EXPECT_EQ(Params(A, WM_KEYDOWN), std::vector<WPARAM>{VK_TAB});
  A->DlgCode = 0;
  A->Log.clear();
  QTest::keyClick(ClientOf(A), Qt::Key_Tab);
  EXPECT_TRUE(B->Focused());
  EXPECT_TRUE(ClientOf(B)->hasFocus());
  EXPECT_TRUE(Params(A, WM_KEYDOWN).empty());
  QTest::keyClick(ClientOf(B), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(A->Focused());
  EXPECT_EQ(Form->ActiveControl(), A);
}

TEST_F(WindowHostTest, FocusMovedByQtReachesTheWindows) {
  auto* edit = new TEdit(Form.get());
  edit->SetParent(Form.get());
  edit->SetBounds(230, 10, 120, 21);
  A->SetFocus();
  EXPECT_TRUE(ClientOf(A)->hasFocus());
  A->Log.clear();
  QTest::mouseClick(edit->Widget()->Widget, Qt::LeftButton);
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(Form->ActiveControl(), edit);
  auto kill = Params(A, WM_KILLFOCUS);
  ASSERT_EQ(kill.size(), 1u);
  EXPECT_EQ(reinterpret_cast<HWND>(kill[0]), edit->WindowHandle());
}

TEST_F(WindowHostTest, WheelAndTouch) {
  QWidget* client = ClientOf(A);
  QPoint local(50, 60), global = client->mapToGlobal(local);
  QWheelEvent wheel(local, global, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(client, &wheel);
  ASSERT_EQ(Params(A, WM_MOUSEWHEEL).size(), 1u);
  const TMessage& m = *std::find_if(A->Log.begin(), A->Log.end(), [](const TMessage& x) { return x.Msg == WM_MOUSEWHEEL; });
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(m.WParam), -120);
  EXPECT_TRUE(GET_KEYSTATE_WPARAM(m.WParam) & MK_CONTROL);
  EXPECT_EQ(GET_X_LPARAM(m.LParam), global.x());

  // With the pan gesture enabled a finger's drag is a pan, and a tap a click made by touch.
  A->Touch().InteractiveGestures = {igPan};
  std::vector<std::pair<TPoint, TInteractiveGestureFlags>> pans;
  A->Handler = [&](TMessage& msg) {
    if (msg.Msg == CM_GESTURE) {
      auto* g = reinterpret_cast<const TGestureEventInfo*>(msg.LParam);
      if (g->GestureID == igiPan) pans.emplace_back(g->Location, g->Flags);
    }
  };
  static QPointingDevice* device = QTest::createTouchDevice();
  QTest::touchEvent(client, device).press(0, QPoint(100, 100));
  QTest::touchEvent(client, device).move(0, QPoint(100, 70));
  QTest::touchEvent(client, device).move(0, QPoint(100, 40));
  QTest::touchEvent(client, device).release(0, QPoint(100, 40));
  ASSERT_GE(pans.size(), 3u);
  EXPECT_EQ(pans.front().first, TPoint(100, 100));
  EXPECT_TRUE(pans.front().second.Contains(gfBegin));
  EXPECT_EQ(pans.back().first, TPoint(100, 40));
  EXPECT_TRUE(pans.back().second.Contains(gfEnd));
  A->Events.clear();
  QTest::touchEvent(client, device).press(0, QPoint(30, 30));
  QTest::touchEvent(client, device).release(0, QPoint(30, 30));
  EXPECT_EQ(A->Events, (std::vector<std::string>{"down 0 touch 30,30", "click", "up 0 30,30"}));
}

TEST_F(WindowHostTest, TheBackBufferIsWhatTheScreenShows) {
  QWidget* client = ClientOf(A);
  QApplication::processEvents();
  EXPECT_EQ(client->grab().toImage().pixelColor(50, 50), QColor(255, 0, 0));
  A->PaintColor = clBlue;
  A->Invalidate();
  QTest::qWait(20);  // the loop paints what was invalidated
  EXPECT_EQ(client->grab().toImage().pixelColor(50, 50), QColor(0, 0, 255));
  // Drawing outside a paint shows as well.
  HDC dc = GetDC(A->WindowHandle());
  RECT r{0, 0, 10, 10};
  HBRUSH g = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(dc, &r, g);
  DeleteObject(g);
  ReleaseDC(A->WindowHandle(), dc);
  EXPECT_EQ(client->grab().toImage().pixelColor(5, 5), QColor(0, 255, 0));
}

// Contexts on one window draw in turn, as GDI lets them, without Qt complaining that two
// painters paint the back buffer at once; each drawing shows.
TEST_F(WindowHostTest, ContextsOnOneWindowDrawInTurn) {
  QApplication::processEvents();
  TQtMessageLog log;
  HDC first = GetDC(A->WindowHandle());
  HDC second = GetDC(A->WindowHandle());
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT r1{0, 0, 10, 10}, r2{20, 0, 30, 10}, r3{40, 0, 50, 10};
  FillRect(first, &r1, green);
  FillRect(second, &r2, blue);
  FillRect(first, &r3, blue);
  ReleaseDC(A->WindowHandle(), second);
  ReleaseDC(A->WindowHandle(), first);
  DeleteObject(green);
  DeleteObject(blue);
  EXPECT_EQ(log.PainterWarnings(), std::vector<std::string>());
  const QImage shown = ClientOf(A)->grab().toImage();
  EXPECT_EQ(shown.pixelColor(5, 5), QColor(0, 255, 0));
  EXPECT_EQ(shown.pixelColor(25, 5), QColor(0, 0, 255));
  EXPECT_EQ(shown.pixelColor(45, 5), QColor(0, 0, 255));
}

// A form's window is titled by its caption, set before or after it is shown or by WM_SETTEXT;
// a child's caption titles nothing.
TEST_F(WindowHostTest, AFormIsTitledByItsCaption) {
  QWidget* top = Form->Widget()->Widget;
  auto title = [](QWidget* w) { return w->windowHandle() ? w->windowHandle()->title() : w->windowTitle(); };
  Form->SetCaption(u"P\u0159eklad \u2013 main");
  EXPECT_EQ(title(top), QString::fromUtf16(u"P\u0159eklad \u2013 main"));
  SendMessage(Form->WindowHandle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Second"));
  EXPECT_EQ(Form->Caption(), u"Second");
  EXPECT_EQ(title(top), QStringLiteral("Second"));
  A->SetCaption(u"child");
  EXPECT_EQ(title(top), QStringLiteral("Second"));

  TForm other;
  other.SetBounds(60, 60, 200, 100);
  other.SetCaption(u"Before showing");
  other.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(other.Widget()->Widget));
  EXPECT_EQ(title(other.Widget()->Widget), QStringLiteral("Before showing"));
}

TEST_F(WindowHostTest, UsingABarSendsItsCodeOnly) {
  auto* c = new TLogControl(Form.get());
  c->ExtraStyle = WS_VSCROLL;
  c->SetParent(Form.get());
  c->SetBounds(230, 60, 150, 200);
  HWND h = c->WindowHandle();
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = 99;
  si.nPage = 10;
  si.nPos = 0;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  QScrollBar* bar = nullptr;
  for (QScrollBar* b : c->Widget()->Widget->findChildren<QScrollBar*>())
    if (b->orientation() == Qt::Vertical && b->isVisible()) bar = b;
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->maximum(), 90);
  c->Log.clear();
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 30));
  QTest::qWait(10);
  std::vector<WPARAM> codes;
  for (WPARAM w : Params(c, WM_VSCROLL)) codes.push_back(LOWORD(w));
  EXPECT_EQ(codes, (std::vector<WPARAM>{SB_PAGEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(bar->value(), 0);  // the control did not move it
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
  // A thumb dragged far: the 32-bit track position stands behind the message's 16 bits.
  si.nMax = 199999;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  c->Log.clear();
  bar->setSliderDown(true);
  bar->setSliderPosition(70000);
  auto track = Params(c, WM_VSCROLL);
  ASSERT_FALSE(track.empty());
  EXPECT_EQ(LOWORD(track.back()), SB_THUMBTRACK);
  EXPECT_EQ(ScrollThumbPosition(h, SB_VERT, track.back()), 70000);
  bar->setSliderDown(false);
}

TEST_F(WindowHostTest, CursorsShowAtOnce) {
  QWidget* client = ClientOf(A);
  A->SetCursor(crIBeam);
  EXPECT_EQ(client->cursor().shape(), Qt::IBeamCursor);
  A->SetCursor(crArrow);
  EXPECT_EQ(client->cursor().shape(), Qt::ArrowCursor);
  TCursorEntry flip;
  ASSERT_TRUE(LoadCursorResource(u"RV_FLIPARROW_CURSOR", flip));
  ScreenCursors().SetCursor(106, flip);
  A->SetCursor(106);
  EXPECT_EQ(client->cursor().shape(), Qt::BitmapCursor);
}

TEST_F(WindowHostTest, TheLoopRunsInsideQtsAndSurvivesExceptions) {
  HWND h = A->WindowHandle();
  int ticks = 0, posted = 0;
  std::vector<std::u16string> reported;
  Application()->OnException = [&](TObject*, const Exception& e) { reported.push_back(e.Message()); };
  A->Handler = [&](TMessage& m) {
    if (m.Msg == WM_TIMER) ++ticks;
    if (m.Msg == WM_USER) ++posted;
    if (m.Msg == WM_LBUTTONDOWN && m.WParam & MK_SHIFT) throw Exception("failed click");
  };
  SetTimer(h, 1, 15);
  PostMessage(h, WM_USER, 0, 0);
  QTest::qWait(120);
  EXPECT_GE(ticks, 2);
  EXPECT_EQ(posted, 1);
  KillTimer(h, 1);
  QTest::mouseClick(ClientOf(A), Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 5));
  EXPECT_EQ(reported, std::vector<std::u16string>{u"failed click"});
  A->Events.clear();
  QTest::mouseClick(ClientOf(A), Qt::LeftButton, {}, QPoint(6, 6));
  EXPECT_EQ(A->Events.front(), "down 0 6,6");
}

TEST_F(WindowHostTest, HintsAndThePointerComingAndGoing) {
  A->SetHint(u"a hint");
  A->SetShowHint(true);
  THintInfo seen;
  A->Handler = [&](TMessage& m) {
    if (m.Msg == CM_HINTSHOW) seen = *reinterpret_cast<THintInfo*>(m.LParam);
  };
  QWidget* client = ClientOf(A);
  QHelpEvent help(QEvent::ToolTip, QPoint(12, 13), client->mapToGlobal(QPoint(12, 13)));
  QApplication::sendEvent(client, &help);
  EXPECT_EQ(seen.HintControl, A);
  EXPECT_EQ(seen.HintStr, u"a hint");
  EXPECT_EQ(seen.CursorPos, TPoint(12, 13));
  A->Log.clear();
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), client->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(client, &enter);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(client, &leave);
  EXPECT_EQ(A->Messages(CM_MOUSEENTER, CM_MOUSELEAVE), (std::vector<UINT>{CM_MOUSEENTER, CM_MOUSELEAVE}));
}

}  // namespace

TEST_F(WindowHostTest, APanThatIsStillMovingWhenTheFingerLiftsCoastsThenEnds) {
  QWidget* client = ClientOf(A);
  A->Touch().InteractiveGestures = {igPan};
  std::vector<std::pair<TPoint, TInteractiveGestureFlags>> pans;
  A->Handler = [&](TMessage& msg) {
    if (msg.Msg != CM_GESTURE) return;
    auto* g = reinterpret_cast<const TGestureEventInfo*>(msg.LParam);
    if (g->GestureID == igiPan) pans.emplace_back(g->Location, g->Flags);
  };
  static QPointingDevice* device = QTest::createTouchDevice();
  auto pan = [&] {
    pans.clear();
    QTest::touchEvent(client, device).press(0, QPoint(100, 100));
    QTest::qWait(10);
    QTest::touchEvent(client, device).move(0, QPoint(100, 80));
    QTest::qWait(10);
    QTest::touchEvent(client, device).move(0, QPoint(100, 60));
    QTest::touchEvent(client, device).release(0, QPoint(100, 60));
    for (int i = 0; i < 100 && (pans.empty() || !pans.back().second.Contains(gfEnd)); ++i) QTest::qWait(20);
  };
  // Without the inertia option the lift ends the pan where the finger was.
  pan();
  ASSERT_FALSE(pans.empty());
  EXPECT_EQ(pans.back().first, TPoint(100, 60));
  EXPECT_EQ(pans.back().second, TInteractiveGestureFlags{gfEnd});
  // With it, inertia events carry the point on upwards, slowing down, and the end follows them.
  A->Touch().InteractiveGestureOptions = {igoPanInertia};
  pan();
  ASSERT_FALSE(pans.empty());
  ASSERT_TRUE(pans.back().second.Contains(gfEnd));
  EXPECT_TRUE(pans.back().second.Contains(gfInertia));
  std::vector<Integer> coasting;
  for (const auto& [p, flags] : pans)
    if (flags == TInteractiveGestureFlags{gfInertia}) coasting.push_back(p.Y);
  ASSERT_GE(coasting.size(), 3u);
  EXPECT_LT(coasting.front(), 60);
  for (size_t i = 1; i < coasting.size(); ++i) EXPECT_LE(coasting[i], coasting[i - 1]);
  // Slowing down: each step no longer than the one before (rounding aside).
  for (size_t i = 2; i < coasting.size(); ++i) EXPECT_LE(coasting[i - 1] - coasting[i], coasting[i - 2] - coasting[i - 1] + 1);
}
