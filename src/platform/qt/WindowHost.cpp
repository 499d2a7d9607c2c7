// The window host: the widget that shows a control's window (its frame image, its client area
// from the back buffer, its scroll bars as QScrollBars) and turns Qt's events into the window's
// messages as the platform delivers them. It also runs the window layer's message loop from Qt's
// (posted messages, paints and timers) and tells the window layer where Qt moved the focus.
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEvent>
#include <QHelpEvent>
#include <QInputMethod>
#include <QLocale>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>
#include <QToolTip>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWidget>
#include <atomic>
#include <cstdlib>

#include "Controls.h"
#include "QtStrings.h"
#include "Cursors.h"
#include "DCInternal.h"
#include "Forms.h"
#include "WinUser.h"
#include "WindowInternal.h"

namespace {

const char* const HandleProperty = "rvWindowHandle";


// ---- keys

WORD VirtualKeyOf(const QKeyEvent* e) {
  int k = e->key();
  bool keypad = e->modifiers() & Qt::KeypadModifier;
  if (keypad) {
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<WORD>(VK_NUMPAD0 + (k - Qt::Key_0));
    switch (k) {
      case Qt::Key_Asterisk: return VK_MULTIPLY;
      case Qt::Key_Plus: return VK_ADD;
      case Qt::Key_Minus: return VK_SUBTRACT;
      case Qt::Key_Period: case Qt::Key_Comma: return VK_DECIMAL;
      case Qt::Key_Slash: return VK_DIVIDE;
      default: break;
    }
  }
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<WORD>('A' + (k - Qt::Key_A));
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<WORD>('0' + (k - Qt::Key_0));
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<WORD>(VK_F1 + (k - Qt::Key_F1));
  switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Meta: case Qt::Key_Super_L: return VK_LWIN;
    case Qt::Key_Super_R: return VK_RWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Semicolon: case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Plus: case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Comma: case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Minus: case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Period: case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Slash: case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash: case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return VK_OEM_7;
    default: return 0;
  }
}

// The characters a key press types, each a whole code point: Tab 9, Backspace 8, Enter 13,
// Escape 27; with Ctrl (and no Alt) letters give 1 to 26, Backspace 127, Enter 10 and the brackets
// and backslash 27 to 29, while Ctrl+Tab and other Ctrl keys type nothing.
std::vector<uint32_t> CharactersOf(const QKeyEvent* e, WORD vk) {
  Qt::KeyboardModifiers m = e->modifiers();
  bool ctrl = m & Qt::ControlModifier, alt = m & Qt::AltModifier;
  if (ctrl && !alt) {
    if (vk >= 'A' && vk <= 'Z') return {static_cast<uint32_t>(vk - 'A' + 1)};
    switch (vk) {
      case VK_BACK: return {127};
      case VK_RETURN: return {10};
      case VK_OEM_4: return {27};
      case VK_OEM_5: return {28};
      case VK_OEM_6: return {29};
      default: return {};
    }
  }
  switch (vk) {
    case VK_TAB: return {9};
    case VK_BACK: return {8};
    case VK_RETURN: return {13};
    case VK_ESCAPE: return {27};
    default: break;
  }
  std::vector<uint32_t> out;
  for (char32_t c : e->text().toUcs4())
    if (c >= 32 && c != 127) out.push_back(c);
  return out;
}

// The digit of a keypad key, with Num Lock on or off (the keypad's navigation keys); -1 for others.
int KeypadDigit(const QKeyEvent* e) {
  if (!(e->modifiers() & Qt::KeypadModifier)) return -1;
  int k = e->key();
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return k - Qt::Key_0;
  switch (k) {
    case Qt::Key_Insert: return 0;
    case Qt::Key_End: return 1;
    case Qt::Key_Down: return 2;
    case Qt::Key_PageDown: return 3;
    case Qt::Key_Left: return 4;
    case Qt::Key_Clear: return 5;
    case Qt::Key_Right: return 6;
    case Qt::Key_Home: return 7;
    case Qt::Key_Up: return 8;
    case Qt::Key_PageUp: return 9;
    default: return -1;
  }
}

void SyncModifiers(Qt::KeyboardModifiers m) {
  SetKeyDownFromHost(VK_SHIFT, m & Qt::ShiftModifier);
  SetKeyDownFromHost(VK_CONTROL, m & Qt::ControlModifier);
  SetKeyDownFromHost(VK_MENU, m & Qt::AltModifier);
}

WORD MouseKeys(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
  WORD k = 0;
  if (b & Qt::LeftButton) k |= MK_LBUTTON;
  if (b & Qt::RightButton) k |= MK_RBUTTON;
  if (b & Qt::MiddleButton) k |= MK_MBUTTON;
  if (m & Qt::ShiftModifier) k |= MK_SHIFT;
  if (m & Qt::ControlModifier) k |= MK_CONTROL;
  return k;
}

// ---- cursors

QPixmap DrawnCursor(bool flipArrow) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::black);
  if (flipArrow) {
    // The arrow pointing up and to the right, for selecting lines in the margin.
    QPainterPath path;
    path.moveTo(19, 1);
    path.lineTo(19, 17);
    path.lineTo(15, 13);
    path.lineTo(12, 20);
    path.lineTo(9, 19);
    path.lineTo(12, 12);
    path.lineTo(7, 12);
    path.closeSubpath();
    p.fillPath(path, Qt::white);
    p.drawPath(path);
  } else {
    // The text cursor lying on its side, for vertical text.
    p.drawLine(4, 15, 27, 15);
    p.drawLine(4, 11, 4, 19);
    p.drawLine(27, 11, 27, 19);
  }
  return pm;
}

QCursor CursorOf(TCursor c) {
  if (c == crDefault) return QCursor(Qt::ArrowCursor);
  if (c == crNone) return QCursor(Qt::BlankCursor);
  TCursorEntry e = ScreenCursors().GetCursor(c);
  if (e.SystemShape == 0) {
    if (e.ResourceName == u"RV_FLIPARROW_CURSOR") return QCursor(DrawnCursor(true), 19, 1);
    if (e.ResourceName == u"RV_LAYINGIBEAM_CURSOR") return QCursor(DrawnCursor(false), 15, 15);
    if (e.ResourceName == u"RV_SELECTCOL_CURSOR") return QCursor(Qt::SplitVCursor);
    if (e.ResourceName == u"RV_SELECTROW_CURSOR") return QCursor(Qt::SplitHCursor);
    return QCursor(Qt::PointingHandCursor);
  }
  switch (e.SystemShape) {
    case IDC_IBEAM: return QCursor(Qt::IBeamCursor);
    case IDC_WAIT: return QCursor(Qt::WaitCursor);
    case IDC_CROSS: return QCursor(Qt::CrossCursor);
    case IDC_UPARROW: return QCursor(Qt::UpArrowCursor);
    case IDC_SIZENWSE: return QCursor(Qt::SizeFDiagCursor);
    case IDC_SIZENESW: return QCursor(Qt::SizeBDiagCursor);
    case IDC_SIZEWE: return QCursor(Qt::SizeHorCursor);
    case IDC_SIZENS: return QCursor(Qt::SizeVerCursor);
    case IDC_SIZEALL: return QCursor(Qt::SizeAllCursor);
    case IDC_NO: return QCursor(Qt::ForbiddenCursor);
    case IDC_HAND: return QCursor(Qt::PointingHandCursor);
    case IDC_APPSTARTING: return QCursor(Qt::BusyCursor);
    case IDC_HELP: return QCursor(Qt::WhatsThisCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}

// Runs engine code for a Qt event: no exception goes on into Qt's loop; the application's handler
// gets it. The result of the code, false after an exception.
template <typename F>
bool Guarded(TWinControl* sender, F&& code) {
  try {
    return code();
  } catch (...) {
    Application()->HandleException(sender);
    return false;
  }
}

// ---- the widgets

class THostFrame;
THostFrame* FrameOf(TWindow* w);

// The client area: shows the back buffer; input arriving here becomes the window's messages.
// Inertia of a pan: a step every 16 ms; each step keeps 90% of the speed; coasting begins above
// 0.1 pixel per millisecond and ends below 0.02.
constexpr int kInertiaInterval = 16;
constexpr double kInertiaDecay = 0.9, kInertiaMinSpeed = 0.1, kInertiaStopSpeed = 0.02;

class THostClient : public QWidget {
 public:
  THostClient(THostFrame* frame);
  THostFrame* Frame;

 protected:
  bool event(QEvent* e) override;
  bool focusNextPrevChild(bool) override { return false; }  // Tab is the window's or the form's
  void paintEvent(QPaintEvent* e) override;
  // The input method's pre-edit text, drawn over the window at the composition point, underlined;
  // it is no part of the window's image.
  void PaintPreedit(QPainter& p);
  // Where the composition shows: the composition form's point (CFS_DEFAULT: the caret), and the
  // height of a line of its font.
  QRect CompositionRect() const;
  QFont CompositionFont() const;
  void mousePressEvent(QMouseEvent* e) override { Mouse(e, true); }
  void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, false); }
  // The window decides itself which press is a double click (below); Qt's own judgement only
  // stands in for a press that Qt did not send.
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->timestamp() != FLastPress.Time || e->button() != FLastPress.Button) Mouse(e, true);
  }
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override { Key(e, true); }
  void keyReleaseEvent(QKeyEvent* e) override { Key(e, false); }
  void inputMethodEvent(QInputMethodEvent* e) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void enterEvent(QEnterEvent*) override { Send(CM_MOUSEENTER, 0, 0); }
  void leaveEvent(QEvent*) override { Send(CM_MOUSELEAVE, 0, 0); }

 private:
  LRESULT Send(UINT msg, WPARAM w, LPARAM l);
  // The window that a pointer message at p (client coordinates, moved into the target's) goes to.
  TWindow* MouseTarget(QPoint& p);
  void Mouse(QMouseEvent* e, bool down);
  void Key(QKeyEvent* e, bool down);
  bool Touch(QTouchEvent* e);
  bool Tooltip(QHelpEvent* e);
  QPoint FTouchStart;
  bool FPanning = false;
  // Inertia after a pan: the finger's last speed (pixels per millisecond), from the last two
  // updates, carries the point on, slowing down, until it nearly stops; then the end follows.
  void StartInertia();
  void StopInertia();
  void InertiaStep();
  QPointF FLastTouch;
  ulong FLastTouchTime = 0;
  QPointF FVelocity;
  QPointF FInertiaPos;
  QTimer* FInertiaTimer = nullptr;
  std::string FAltDigits;  // typed on the keypad while Alt is held
  // The last press, for telling double clicks as the platform does: the same button again
  // within the double-click time and a few pixels; the press after a double click is a new one.
  struct {
    ulong Time = 0;
    QPoint Pos;
    Qt::MouseButton Button = Qt::NoButton;
    bool Double = false;
  } FLastPress;
};

class THostFrame : public QWidget {
 public:
  THostFrame(TWinControl* control, QWidget* parent);
  HWND Hwnd;
  THostClient* Client;
  QScrollBar* Bars[2];
  bool Syncing = false;
  bool Grabbed = false;
  TWindow* Window() const { return WindowFromHandle(Hwnd); }
  void Sync();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void BarAction(int bar, int action);
  void BarReleased(int bar);
};

THostClient::THostClient(THostFrame* frame) : QWidget(frame), Frame(frame) {
  setMouseTracking(true);
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_AcceptTouchEvents);
  // The input method's text arrives as the window's composition messages.
  setAttribute(Qt::WA_InputMethodEnabled);
  // Drops reach the window's registered target; without one they are refused.
  setAcceptDrops(true);
}

LRESULT THostClient::Send(UINT msg, WPARAM w, LPARAM l) { return WindowDispatch(Frame->Window(), msg, w, l); }

void THostClient::paintEvent(QPaintEvent* e) {
  PaintPendingNow(Frame->Window());
  TWindow* w = Frame->Window();
  if (!w) return;
  TGdiBitmap* b = BitmapFromHandle(FlushedBuffer(w));
  if (!b || !b->Image) return;
  QPainter p(this);
  QRect r = e->rect().intersected(QRect(0, 0, w->Buffer.Width, w->Buffer.Height));
  if (!r.isEmpty()) p.drawImage(r.topLeft(), *b->Image, r);
  PaintPreedit(p);
}

// What the window layer keeps of every pointer event: the modifiers, the pointer's place, the
// time and whether it came from touch.
void PointerInput(QMouseEvent* e) {
  e->accept();
  SyncModifiers(e->modifiers());
  QPointF g = e->globalPosition();
  SetCursorPosFromHost(static_cast<int>(g.x()), static_cast<int>(g.y()));
  bool touch = e->pointingDevice() && e->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen;
  SetInputMessageState(touch ? (MI_WP_SIGNATURE | 0x80) : 0, static_cast<LONG>(e->timestamp()));
}

void THostClient::Mouse(QMouseEvent* e, bool down) {
  PointerInput(e);
  SetKeyDownFromHost(VK_LBUTTON, e->buttons() & Qt::LeftButton);
  SetKeyDownFromHost(VK_RBUTTON, e->buttons() & Qt::RightButton);
  SetKeyDownFromHost(VK_MBUTTON, e->buttons() & Qt::MiddleButton);
  UINT base;
  switch (e->button()) {
    case Qt::LeftButton: base = WM_LBUTTONDOWN; break;
    case Qt::RightButton: base = WM_RBUTTONDOWN; break;
    case Qt::MiddleButton: base = WM_MBUTTONDOWN; break;
    default: return;
  }
  QPoint p = e->position().toPoint();
  TWindow* target = MouseTarget(p);
  UINT msg = base + 1;  // WM_xBUTTONUP
  if (down) {
    int near = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
    bool dbl = !FLastPress.Double && FLastPress.Button == e->button() &&
               e->timestamp() - FLastPress.Time <= GetDoubleClickTime() &&
               std::abs(p.x() - FLastPress.Pos.x()) <= near && std::abs(p.y() - FLastPress.Pos.y()) <= near;
    FLastPress.Time = e->timestamp();
    FLastPress.Pos = p;
    FLastPress.Button = e->button();
    FLastPress.Double = dbl;
    msg = dbl ? base + 2 : base;  // WM_xBUTTONDBLCLK : WM_xBUTTONDOWN
  }
  WindowDispatch(target, msg, MouseKeys(e->buttons(), e->modifiers()), MAKELPARAM(p.x(), p.y()));
}

void THostClient::mouseMoveEvent(QMouseEvent* e) {
  PointerInput(e);
  QPoint p = e->position().toPoint();
  TWindow* target = MouseTarget(p);
  WindowDispatch(target, WM_MOUSEMOVE, MouseKeys(e->buttons(), e->modifiers()), MAKELPARAM(p.x(), p.y()));
}

// A window inside this one that took the mouse (SetCapture) while a press on this window is held
// gets the pointer's messages, moved into its client area: Qt goes on sending the drag and the
// release to the widget that was pressed, and the host asks Qt for no grab while a button is
// down. So a child made and given the mouse by the press (a cell editor opened by a click into
// its cell) gets the rest of the drag and the release, as the window that holds the mouse does.
TWindow* THostClient::MouseTarget(QPoint& p) {
  TWindow* own = Frame->Window();
  TWindow* captured = WindowFromHandle(GetCapture());
  if (!captured || captured == own) return own;
  THostFrame* frame = FrameOf(captured);
  if (!frame || !frame->Client->isVisible() || !Frame->isAncestorOf(frame)) return own;
  p = frame->Client->mapFromGlobal(mapToGlobal(p));
  return captured;
}

void THostClient::wheelEvent(QWheelEvent* e) {
  e->accept();
  SyncModifiers(e->modifiers());
  SetInputMessageState(0, static_cast<LONG>(e->timestamp()));
  QPointF g = e->globalPosition();
  SetCursorPosFromHost(static_cast<int>(g.x()), static_cast<int>(g.y()));
  LPARAM pos = MAKELPARAM(static_cast<int>(g.x()), static_cast<int>(g.y()));
  WORD keys = MouseKeys(e->buttons(), e->modifiers());
  // The deltas go as they come (a touchpad's small ones too); the control adds them up.
  auto send = [&](UINT msg, int delta) {
    QPointer<THostClient> self(this);
    while (delta != 0 && self) {
      int part = std::clamp(delta, -32767, 32767);
      delta -= part;
      Send(msg, MAKEWPARAM(keys, static_cast<WORD>(static_cast<SHORT>(part))), pos);
    }
  };
  send(WM_MOUSEWHEEL, e->angleDelta().y());
  send(WM_MOUSEHWHEEL, -e->angleDelta().x());
}

void THostClient::Key(QKeyEvent* e, bool down) {
  e->accept();
  SyncModifiers(e->modifiers());
  SetInputMessageState(0, static_cast<LONG>(e->timestamp()));
  WORD vk = VirtualKeyOf(e);
  if (vk) SetKeyDownFromHost(vk, down);
  bool alt = e->modifiers() & Qt::AltModifier, ctrl = e->modifiers() & Qt::ControlModifier;
  bool sys = (alt && !ctrl) || vk == VK_F10;
  LPARAM data = 1 | (alt ? KF_ALTDOWN_BIT : 0) | (e->isAutoRepeat() || !down ? (1 << 30) : 0) |
                (down ? 0 : static_cast<LPARAM>(static_cast<int32_t>(0x80000000u)));
  TWindow* w = Frame->Window();
  if (!w) return;
  TWinControl* control = w->Control;
  QPointer<THostClient> self(this);
  if (!down) {
    if (vk) Send(sys || vk == VK_MENU ? WM_SYSKEYUP : WM_KEYUP, vk, data);
    // Alt and keypad digits type one character when Alt is let go.
    if (vk == VK_MENU && !FAltDigits.empty()) {
      uint32_t c = AltNumpadCharacter(FAltDigits);
      FAltDigits.clear();
      if (c && self && Frame->Window()) Send(WM_CHAR, c, 1);
    }
    return;
  }
  int digit = KeypadDigit(e);
  if (vk == VK_MENU || (alt && !ctrl && digit >= 0)) {
    if (vk == VK_MENU) FAltDigits.clear();
    if (digit >= 0) FAltDigits += static_cast<char>('0' + digit);
    Send(WM_SYSKEYDOWN, vk, data);
    return;
  }
  FAltDigits.clear();
  if (vk && Guarded(control, [&] { return RVIsDialogKey(control, vk, data); })) return;
  if (!self || !Frame->Window()) return;
  if (vk) Send(sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, data);
  for (uint32_t c : CharactersOf(e, vk)) {
    if (!self || !Frame->Window()) return;
    // A character beyond the basic plane comes whole, in the message made for it.
    Send(c > 0xFFFF ? WM_UNICHAR : sys ? WM_SYSCHAR : WM_CHAR, c, data);
  }
}

bool THostClient::Touch(QTouchEvent* e) {
  TWindow* w = Frame->Window();
  if (!w || !w->Control->Touch().InteractiveGestures.Contains(igPan) || e->points().size() != 1) return false;
  e->accept();
  QPoint p = e->points().first().position().toPoint();
  QPointF g = e->points().first().globalPosition();
  SetCursorPosFromHost(static_cast<int>(g.x()), static_cast<int>(g.y()));
  SetInputMessageState(MI_WP_SIGNATURE | 0x80, static_cast<LONG>(e->timestamp()));
  TGestureEventInfo info;
  info.GestureID = igiPan;
  info.Location = TPoint(p.x(), p.y());
  switch (e->type()) {
    case QEvent::TouchBegin:
      // A finger that comes down while a pan coasts stops it.
      if (FInertiaTimer && FInertiaTimer->isActive()) StopInertia();
      FTouchStart = p;
      FPanning = false;
      FLastTouch = e->points().first().position();
      FLastTouchTime = e->timestamp();
      FVelocity = QPointF();
      return true;
    case QEvent::TouchUpdate:
      if (e->timestamp() > FLastTouchTime) {
        FVelocity = (e->points().first().position() - FLastTouch) / double(e->timestamp() - FLastTouchTime);
        FLastTouch = e->points().first().position();
        FLastTouchTime = e->timestamp();
      }
      if (!FPanning) {
        // A pan begins once the finger moved farther than a drag would need.
        if ((p - FTouchStart).manhattanLength() < GetSystemMetrics(SM_CXDRAG)) return true;
        FPanning = true;
        TGestureEventInfo begin = info;
        begin.Location = TPoint(FTouchStart.x(), FTouchStart.y());
        begin.Flags.Include(gfBegin);
        Send(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&begin));
        if (!Frame->Window()) return true;
      }
      Send(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&info));
      return true;
    default:  // end, cancel
      if (FPanning && e->type() == QEvent::TouchEnd &&
          w->Control->Touch().InteractiveGestureOptions.Contains(igoPanInertia) &&
          QPointF::dotProduct(FVelocity, FVelocity) >= kInertiaMinSpeed * kInertiaMinSpeed) {
        FInertiaPos = e->points().first().position();
        StartInertia();
      } else if (FPanning) {
        FPanning = false;
        info.Flags.Include(gfEnd);
        Send(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&info));
      } else if (e->type() == QEvent::TouchEnd) {
        // A tap is a click made by touch.
        QPointer<THostClient> self(this);
        SetKeyDownFromHost(VK_LBUTTON, true);
        Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x(), p.y()));
        SetKeyDownFromHost(VK_LBUTTON, false);
        if (self) Send(WM_LBUTTONUP, 0, MAKELPARAM(p.x(), p.y()));
      }
      return true;
  }
}

void THostClient::StartInertia() {
  if (!FInertiaTimer) {
    FInertiaTimer = new QTimer(this);
    FInertiaTimer->setInterval(kInertiaInterval);
    connect(FInertiaTimer, &QTimer::timeout, this, [this] { InertiaStep(); });
  }
  FInertiaTimer->start();
}

void THostClient::InertiaStep() {
  FVelocity *= kInertiaDecay;
  FInertiaPos += FVelocity * double(kInertiaInterval);
  if (QPointF::dotProduct(FVelocity, FVelocity) < kInertiaStopSpeed * kInertiaStopSpeed) {
    StopInertia();
    return;
  }
  TGestureEventInfo info;
  info.GestureID = igiPan;
  info.Location = TPoint(qRound(FInertiaPos.x()), qRound(FInertiaPos.y()));
  info.Flags.Include(gfInertia);
  if (Frame->Window()) Send(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&info));
}

void THostClient::StopInertia() {
  if (FInertiaTimer) FInertiaTimer->stop();
  if (!FPanning) return;
  FPanning = false;
  TGestureEventInfo info;
  info.GestureID = igiPan;
  info.Location = TPoint(qRound(FInertiaPos.x()), qRound(FInertiaPos.y()));
  info.Flags = {gfInertia, gfEnd};
  if (Frame->Window()) Send(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&info));
}

bool THostClient::Tooltip(QHelpEvent* e) {
  TWindow* w = Frame->Window();
  if (!w || !w->Control->ShowHint()) {
    QToolTip::hideText();
    return true;
  }
  THintInfo hint;
  hint.HintControl = w->Control;
  hint.CursorPos = TPoint(e->pos().x(), e->pos().y());
  hint.HintPos = TPoint(e->globalPos().x(), e->globalPos().y());
  hint.HintStr = w->Control->Hint();
  hint.CursorRect = TRect(0, 0, width(), height());
  if (Send(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&hint)) == 0 && !hint.HintStr.empty())
    QToolTip::showText(QPoint(hint.HintPos.X, hint.HintPos.Y), QStr(hint.HintStr), this);
  else
    QToolTip::hideText();
  return true;
}

bool THostClient::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      if (Touch(static_cast<QTouchEvent*>(e))) return true;
      break;
    case QEvent::ToolTip:
      return Tooltip(static_cast<QHelpEvent*>(e));
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
      return RVHostDragEvent(Frame->Hwnd, this, e);
    default:
      break;
  }
  return QWidget::event(e);
}

THostFrame::THostFrame(TWinControl* control, QWidget* parent)
    : QWidget(parent), Hwnd(control->WindowHandle()), Client(new THostClient(this)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusProxy(Client);
  for (int bar : {SB_HORZ, SB_VERT}) {
    auto* sb = new QScrollBar(bar == SB_VERT ? Qt::Vertical : Qt::Horizontal, this);
    sb->setFocusPolicy(Qt::NoFocus);
    sb->hide();
    sb->installEventFilter(this);
    connect(sb, &QAbstractSlider::actionTriggered, this, [this, bar](int action) { BarAction(bar, action); });
    connect(sb, &QAbstractSlider::sliderReleased, this, [this, bar] { BarReleased(bar); });
    Bars[bar] = sb;
  }
  Client->setProperty(HandleProperty, QVariant::fromValue(reinterpret_cast<qulonglong>(Hwnd)));
}

// Using a bar sends its code; the position is the control's to set.
void THostFrame::BarAction(int bar, int action) {
  TWindow* w = Window();
  if (!w) return;
  QPointer<QScrollBar> sb(Bars[bar]);
  UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  WORD code;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: {
      int pos = sb->sliderPosition();
      w->Bars[bar].Tracking = true;
      w->Bars[bar].TrackPos = pos;
      WindowDispatch(w, msg, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(pos & 0xFFFF)), 0);
      return;
    }
    default: return;
  }
  WindowDispatch(w, msg, MAKEWPARAM(code, 0), 0);
  if (sb && (w = Window())) sb->setSliderPosition(w->Bars[bar].Pos);
}

void THostFrame::BarReleased(int bar) {
  TWindow* w = Window();
  if (!w) return;
  UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  int pos = Bars[bar]->sliderPosition();
  w->Bars[bar].TrackPos = pos;
  WindowDispatch(w, msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(pos & 0xFFFF)), 0);
  if ((w = Window())) {
    w->Bars[bar].Tracking = false;
    w->Bars[bar].TrackPos = w->Bars[bar].Pos;
    Sync();
  }
}

bool THostFrame::eventFilter(QObject* o, QEvent* e) {
  // The end of any use of a bar, as the platform tells it.
  if (e->type() == QEvent::MouseButtonRelease)
    for (int bar : {SB_HORZ, SB_VERT})
      if (o == Bars[bar]) {
        QPointer<THostFrame> self(this);
        QTimer::singleShot(0, this, [self, bar] {
          if (self && self->Window())
            WindowDispatch(self->Window(), bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
        });
      }
  return QWidget::eventFilter(o, e);
}

void THostFrame::paintEvent(QPaintEvent* e) {
  TWindow* w = Window();
  if (!w) return;
  PaintPendingNow(w);
  if (!(w = Window())) return;
  TGdiBitmap* b = BitmapFromHandle(FlushedFrame(w));
  if (!b || !b->Image) return;
  QPainter p(this);
  p.drawImage(e->rect().topLeft(), *b->Image, e->rect());
}

void THostFrame::resizeEvent(QResizeEvent*) {
  // A top-level window that the window system resized: the control takes the size.
  TWindow* w = Window();
  if (Syncing || !w || parentWidget() || (width() == w->Control->Width() && height() == w->Control->Height())) return;
  TWinControl* c = w->Control;
  Guarded(c, [&] {
    c->SetBounds(c->Left(), c->Top(), width(), height());
    return true;
  });
}

void THostFrame::closeEvent(QCloseEvent* e) {
  e->ignore();
  if (TWindow* w = Window()) {
    TWinControl* c = w->Control;
    Guarded(c, [&] {
      c->SetVisible(false);
      return true;
    });
  }
}

void THostFrame::Sync() {
  TWindow* w = Window();
  if (!w) return;
  TWinControl* c = w->Control;
  Syncing = true;
  TControlWidget* pw = c->Parent() ? c->Parent()->Widget() : nullptr;
  QWidget* parent = pw ? pw->Client : nullptr;
  if (parentWidget() != parent) setParent(parent);
  // A top-level popup (the pan's origin mark) is a borderless tool window that never takes the
  // activation from the window it belongs to.
  const bool popup = !parent && (w->Style & WS_POPUP);
  if (popup && !(windowFlags() & Qt::ToolTip)) {
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
  }
  QRect g(c->Left(), c->Top(), w->Width, w->Height);
  if (geometry() != g) setGeometry(g);
  setEnabled(c->Enabled());
  // A top-level window is titled by its control's caption (which WM_SETTEXT sets too).
  if (!parent) {
    const QString title = QStr(c->Caption());
    if (windowTitle() != title) setWindowTitle(title);
  }
  RECT cr = w->ClientInWindow();
  Client->setGeometry(cr.left, cr.top, cr.right - cr.left, cr.bottom - cr.top);
  for (int bar : {SB_HORZ, SB_VERT}) {
    QScrollBar* sb = Bars[bar];
    if (!w->BarShown(bar)) {
      sb->hide();
      continue;
    }
    const TScrollBarState& s = w->Bars[bar];
    if (bar == SB_VERT) {
      int x = (w->ExStyle & WS_EX_LEFTSCROLLBAR) ? cr.left - RVScrollBarSize : cr.right;
      sb->setGeometry(x, cr.top, RVScrollBarSize, cr.bottom - cr.top);
    } else
      sb->setGeometry(cr.left, cr.bottom, cr.right - cr.left, RVScrollBarSize);
    sb->setEnabled(!s.Disabled);
    if (!sb->isSliderDown()) {
      QSignalBlocker block(sb);
      int64_t top = static_cast<int64_t>(s.Max) - std::max<int64_t>(static_cast<int64_t>(s.Page) - 1, 0);
      sb->setRange(s.Min, static_cast<int>(std::max<int64_t>(top, s.Min)));
      sb->setPageStep(std::max<int>(static_cast<int>(s.Page), 1));
      sb->setSingleStep(1);
      sb->setValue(s.Pos);
    }
    sb->show();
  }
  // Top-level windows are shown for forms only; children follow their control.
  bool visible = c->Visible() && (parent || popup || dynamic_cast<TCustomForm*>(c));
  if (isVisible() != visible) setVisible(visible);
  Syncing = false;
  update();
  Client->update();
}

// ---- the message loop inside Qt's

std::atomic<bool> WakePending{false};
QTimer* TimerOfLoop = nullptr;

void RunPending() {
  WakePending = false;
  DispatchPendingMessages();
  FreeControlCanvasContexts();
}

THostFrame* FrameOf(TWindow* w) {
  TControlWidget* cw = w && w->Control ? w->Control->Widget() : nullptr;
  return cw && cw->Hosted ? static_cast<THostFrame*>(cw->Widget) : nullptr;
}

QWidget* FocusWidgetOf(TWindow* w) {
  TControlWidget* cw = w && w->Control ? w->Control->Widget() : nullptr;
  if (!cw) return nullptr;
  return cw->Hosted ? static_cast<THostFrame*>(cw->Widget)->Client : cw->Widget;
}

// The window of a widget (or of the nearest of its parents that is a control's).
HWND WindowOfWidget(QWidget* widget) {
  for (QWidget* q = widget; q; q = q->parentWidget()) {
    QVariant v = q->property(HandleProperty);
    if (v.isValid()) return reinterpret_cast<HWND>(v.toULongLong());
  }
  return nullptr;
}

bool FocusWatched = false;

}  // namespace

QWidget* RVCreateHostWidget(TWinControl* control, QWidget* parent, QWidget** client) {
  auto* frame = new THostFrame(control, parent);
  frame->setProperty(HandleProperty, QVariant::fromValue(reinterpret_cast<qulonglong>(control->WindowHandle())));
  if (client) *client = frame->Client;
  frame->Client->setCursor(CursorOf(control->Cursor()));
  return frame;
}

void RVSyncHostWidget(TWinControl*, QWidget* frame) { static_cast<THostFrame*>(frame)->Sync(); }

void RVDestroyHostWidget(QWidget* frame) {
  auto* f = static_cast<THostFrame*>(frame);
  f->Hwnd = nullptr;  // events still queued for it find no window
  f->hide();
  f->setParent(nullptr);
  f->deleteLater();
}

void RVWatchWidgetFocus(QWidget* widget, HWND wnd) {
  if (!widget) return;
  widget->setProperty(HandleProperty, QVariant::fromValue(reinterpret_cast<qulonglong>(wnd)));
  if (FocusWatched || !qApp) return;
  FocusWatched = true;
  QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
    if (!now) {
      if (GetFocus()) FocusFromHost(nullptr);
      return;
    }
    HWND h = WindowOfWidget(now);
    if (h && GetFocus() != h && IsWindow(h)) {
      try {
        FocusFromHost(h);
      } catch (...) {
        Application()->HandleException(nullptr);
      }
    }
  });
}

void RVHostWindowChanged(TWindow* w) { RVSyncControlWidget(w ? w->Control : nullptr); }

void RVHostShowBuffer(TWindow* w, const RECT& r) {
  if (THostFrame* f = FrameOf(w)) f->Client->update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

void RVHostShowFrame(TWindow* w) {
  if (THostFrame* f = FrameOf(w)) f->update();
}

void RVHostSetFocus(TWindow* w) {
  if (QWidget* q = FocusWidgetOf(w)) q->setFocus(Qt::OtherFocusReason);
}

void RVHostSetCapture(TWindow* w, bool capture) {
  THostFrame* f = FrameOf(w);
  if (!f) return;
  if (!capture) {
    if (f->Grabbed) f->Client->releaseMouse();
    f->Grabbed = false;
    return;
  }
  // While a button is held Qt sends every move to the pressed widget already; a capture taken
  // without one asks Qt for the mouse.
  bool held = GetKeyState(VK_LBUTTON) < 0 || GetKeyState(VK_RBUTTON) < 0 || GetKeyState(VK_MBUTTON) < 0;
  if (held || f->Grabbed || !f->Client->isVisible()) return;
  f->Client->grabMouse();
  f->Grabbed = true;
}

bool RVHostClientOrigin(TWindow* w, POINT& origin) {
  QWidget* q = FocusWidgetOf(w);
  if (!q || !q->isVisible()) return false;
  QPoint g = q->mapToGlobal(QPoint(0, 0));
  origin = POINT{g.x(), g.y()};
  return true;
}

void RVHostSetCursor(TWindow* w, int cursor) {
  if (THostFrame* f = FrameOf(w)) f->Client->setCursor(CursorOf(static_cast<TCursor>(cursor)));
}

void RVHostWakeUp() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || WakePending.exchange(true)) return;
  QMetaObject::invokeMethod(app, &RunPending, Qt::QueuedConnection);
}

void RVHostArmTimer(int ms) {
  if (!qApp) return;
  if (!TimerOfLoop) {
    TimerOfLoop = new QTimer(qApp);
    TimerOfLoop->setSingleShot(true);
    TimerOfLoop->setTimerType(Qt::PreciseTimer);
    QObject::connect(TimerOfLoop, &QTimer::timeout, qApp, &RunPending);
  }
  if (!TimerOfLoop->isActive() || TimerOfLoop->remainingTime() > ms) TimerOfLoop->start(ms);
}

void RVHostProcessEvents() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

int RVHostDoubleClickTime() { return qApp ? QGuiApplication::styleHints()->mouseDoubleClickInterval() : -1; }
int RVHostDragDistance() { return qApp ? QGuiApplication::styleHints()->startDragDistance() : -1; }

void RVHostShowHint(const UnicodeString& Text, const POINT& ScreenPos) {
  if (qobject_cast<QApplication*>(qApp)) QToolTip::showText(QPoint(ScreenPos.x, ScreenPos.y), QStr(Text));
}

void RVHostHideHint() {
  if (qobject_cast<QApplication*>(qApp)) QToolTip::hideText();
}
int RVHostWheelScrollLines() { return qApp ? QApplication::wheelScrollLines() : -1; }
// Qt tells a whole on-and-off cycle; the platform tells one phase.
int RVHostCaretBlinkTime() { return qApp ? QGuiApplication::styleHints()->cursorFlashTime() / 2 : -1; }

UnicodeString RVHostInputLocaleName() {
  if (!qApp) return UnicodeString();
  const QString name = QGuiApplication::inputMethod()->locale().bcp47Name();
  return UnicodeString(reinterpret_cast<const char16_t*>(name.utf16()), static_cast<size_t>(name.size()));
}

// ---- the input method

QFont THostClient::CompositionFont() const {
  QFont font = this->font();
  UnicodeString preedit;
  COMPOSITIONFORM form;
  LOGFONTW lf{};
  RVImeComposing(Frame->Hwnd, preedit, form, &lf);
  if (lf.lfFaceName[0]) {
    font.setFamily(QString::fromUtf16(reinterpret_cast<const char16_t*>(lf.lfFaceName)));
    if (lf.lfHeight != 0) font.setPixelSize(std::abs(static_cast<int>(lf.lfHeight)));
    font.setBold(lf.lfWeight >= 600);
    font.setItalic(lf.lfItalic != 0);
  }
  return font;
}

QRect THostClient::CompositionRect() const {
  UnicodeString preedit;
  COMPOSITIONFORM form;
  RVImeComposing(Frame->Hwnd, preedit, form, nullptr);
  QPoint at(form.ptCurrentPos.x, form.ptCurrentPos.y);
  if (form.dwStyle == CFS_DEFAULT) {
    POINT caret{0, 0};
    GetCaretPos(&caret);
    at = QPoint(caret.x, caret.y);
  }
  const QFontMetrics metrics(CompositionFont());
  return QRect(at, QSize(std::max(1, metrics.horizontalAdvance(QStr(preedit))), metrics.height()));
}

void THostClient::PaintPreedit(QPainter& p) {
  UnicodeString preedit;
  COMPOSITIONFORM form;
  if (!RVImeComposing(Frame->Hwnd, preedit, form, nullptr) || preedit.empty()) return;
  const QRect r = CompositionRect();
  p.setFont(CompositionFont());
  p.fillRect(r, palette().base());
  p.setPen(palette().text().color());
  const QFontMetrics metrics(p.font());
  p.drawText(QPoint(r.left(), r.top() + metrics.ascent()), QStr(preedit));
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

void THostClient::inputMethodEvent(QInputMethodEvent* e) {
  e->accept();
  HWND wnd = Frame->Hwnd;
  TWindow* w = Frame->Window();
  if (!w) return;
  auto text = [](const QString& s) {
    return UnicodeString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
  };
  QPointer<THostClient> self(this);
  Guarded(w->Control, [&] {
    if (!e->commitString().isEmpty()) RVImeCommit(wnd, text(e->commitString()));
    if (self && WindowFromHandle(wnd)) RVImeComposition(wnd, text(e->preeditString()));
    return true;
  });
  if (self) update();
}

QVariant THostClient::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: return CompositionRect();
    case Qt::ImFont: return CompositionFont();
    default: return QWidget::inputMethodQuery(query);
  }
}

void RVHostImeChanged(HWND wnd) {
  THostFrame* f = FrameOf(WindowFromHandle(wnd));
  if (!f) return;
  f->Client->update();
  if (f->Client->hasFocus() && QGuiApplication::inputMethod())
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImFont);
}

void RVHostImeCommit(HWND wnd) {
  THostFrame* f = FrameOf(WindowFromHandle(wnd));
  if (f && f->Client->hasFocus() && QGuiApplication::inputMethod()) QGuiApplication::inputMethod()->commit();
}

void RVHostImeReset(HWND wnd) {
  THostFrame* f = FrameOf(WindowFromHandle(wnd));
  if (f && f->Client->hasFocus() && QGuiApplication::inputMethod()) QGuiApplication::inputMethod()->reset();
}
