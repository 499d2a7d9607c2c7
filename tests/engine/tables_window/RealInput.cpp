/*
 * Feeds pointer, wheel and key input to one top-level widget along one of two paths. The
 * constructor picks the path once: a usable X connection makes each action a series of fake device
 * requests ended by a round trip, and otherwise the same action is handed to the widget's window
 * as Qt events. Points arrive in screen coordinates on both paths and are mapped to the widget
 * only for Qt. Handling on the X path is asynchronous, so a test waits with Settle before it looks
 * at results.
 */
#include "RealInput.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>

TRealInput::TRealInput(QWidget* Top) : FTop(Top) {
  // Each early return leaves FConnection null, which is what ThroughX tests, so the object falls
  // back to Qt events.
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  // The test extension must be there: without it nothing would reach the server.
  xcb_test_get_version_reply_t* version = xcb_test_get_version_reply(c, xcb_test_get_version(c, 2, 1), nullptr);
  if (!version) return;
  std::free(version);
  // The connection is Qt's own and only borrowed here, so nothing in this class closes it.
  FConnection = c;
  FRoot = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// Waiting for the reply also flushes the requests that xcb still holds in its output buffer.
void TRealInput::Sync() const {
  // A round trip: the server has made its events of everything asked before it.
  std::free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
}

// Only queues the request, so callers end their sequence with Sync. X and Y matter for motion
// alone, where Detail 0 means absolute coordinates on the root window; buttons and keys act
// wherever the pointer or the focus is.
void TRealInput::Fake(uint8_t Type, uint8_t Detail, int X, int Y) {
  xcb_test_fake_input(FConnection, Type, Detail, XCB_CURRENT_TIME, FRoot, static_cast<int16_t>(X),
                      static_cast<int16_t>(Y), XCB_NONE);
}

// Searches the server's current keyboard map, since key codes differ between layouts. 0 can mean
// "not found" because X key codes start at 8.
uint8_t TRealInput::KeyCode(uint32_t KeySym) {
  const xcb_setup_t* setup = xcb_get_setup(FConnection);
  const uint8_t first = setup->min_keycode, count = static_cast<uint8_t>(setup->max_keycode - first + 1);
  std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
      xcb_get_keyboard_mapping_reply(FConnection, xcb_get_keyboard_mapping(FConnection, first, count), nullptr),
      &std::free);
  if (!map) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
  const int per = map->keysyms_per_keycode;
  // The map is one flat array with a row of `per` symbols for each key code: with 7 per code,
  // symbol 1 of the third code is at 2 * 7 + 1 = 15.
  for (int k = 0; k < count; ++k)
    for (int i = 0; i < per; ++i)
      if (syms[k * per + i] == KeySym) return static_cast<uint8_t>(first + k);
  return 0;
}

void TRealInput::MoveTo(QPoint Global) {
  // Kept on both paths, but read only by the Qt branch of Release, which has no pointer to ask.
  FLast = Global;
  if (!ThroughX()) {
    QTest::mouseMove(FTop->windowHandle(), FTop->mapFromGlobal(Global));
    return;
  }
  Fake(XCB_MOTION_NOTIFY, 0, Global.x(), Global.y());
  Sync();
}

void TRealInput::Click(QPoint Global, Qt::MouseButton Button) {
  if (!ThroughX()) {
    FLast = Global;
    QTest::mouseClick(FTop->windowHandle(), Button, {}, FTop->mapFromGlobal(Global));
    return;
  }
  // The core pointer's buttons: 1 left, 2 middle, 3 right.
  const uint8_t button = Button == Qt::RightButton ? 3 : Button == Qt::MiddleButton ? 2 : 1;
  // A fake button press carries no position, so the pointer has to be there first.
  MoveTo(Global);
  Fake(XCB_BUTTON_PRESS, button);
  Fake(XCB_BUTTON_RELEASE, button);
  Sync();
}

void TRealInput::DoubleClick(QPoint Global) {
  MoveTo(Global);
  Click(Global);
  // Qt takes a press of the same millisecond as the release before it for a repeat of it.
  QTest::qWait(30);
  Click(Global);
}

// Leaves the button down until Release; MoveTo calls in between make a drag.
void TRealInput::Press(QPoint Global) {
  if (!ThroughX()) {
    FLast = Global;
    QTest::mousePress(FTop->windowHandle(), Qt::LeftButton, {}, FTop->mapFromGlobal(Global));
    return;
  }
  MoveTo(Global);
  Fake(XCB_BUTTON_PRESS, 1);
  Sync();
}

void TRealInput::Release() {
  if (!ThroughX()) {
    QTest::mouseRelease(FTop->windowHandle(), Qt::LeftButton, {}, FTop->mapFromGlobal(FLast));
    return;
  }
  Fake(XCB_BUTTON_RELEASE, 1);
  Sync();
}

void TRealInput::Wheel(QPoint Global, int Notches) {
  if (!ThroughX()) {
    // Qt hands a wheel turn to its window, which finds the widget under the pointer.
    for (int i = 0; i < std::abs(Notches); ++i) {
      const QPoint local = FTop->mapFromGlobal(Global);
      // Qt counts a turn away from the user as positive, 120 to a notch, hence the reversed sign:
      // Notches = 3 sends three events of -120.
      QWheelEvent e(local, Global, QPoint(), QPoint(0, Notches > 0 ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
      QApplication::sendEvent(FTop->windowHandle(), &e);
    }
    return;
  }
  MoveTo(Global);
  // Buttons 4 and 5 of the core pointer are the wheel turned up and down by a notch.
  const uint8_t button = Notches > 0 ? 5 : 4;
  for (int i = 0; i < std::abs(Notches); ++i) {
    Fake(XCB_BUTTON_PRESS, button);
    Fake(XCB_BUTTON_RELEASE, button);
  }
  Sync();
}

void TRealInput::Key(Qt::Key K, Qt::KeyboardModifiers Modifiers) {
  if (!ThroughX()) {
    QTest::keyClick(FTop->windowHandle(), K, Modifiers);
    return;
  }
  uint32_t sym = 0;
  // Keysyms of Latin letters equal their character codes, so Key_C becomes 'a' + 2 = 'c'.
  if (K >= Qt::Key_A && K <= Qt::Key_Z) sym = static_cast<uint32_t>('a' + (K - Qt::Key_A));
  else if (K == Qt::Key_PageDown) sym = 0xff56;
  else if (K == Qt::Key_Down) sym = 0xff54;
  else if (K == Qt::Key_End) sym = 0xff57;
  const uint8_t code = KeyCode(sym), control = KeyCode(0xffe3);
  // Checked before anything is pressed, so a missing code cannot leave Control held down.
  if (!code || ((Modifiers & Qt::ControlModifier) && !control)) return;
  if (Modifiers & Qt::ControlModifier) Fake(XCB_KEY_PRESS, control);
  Fake(XCB_KEY_PRESS, code);
  Fake(XCB_KEY_RELEASE, code);
  if (Modifiers & Qt::ControlModifier) Fake(XCB_KEY_RELEASE, control);
  Sync();
}

void TRealInput::HoldControl(bool Down) {
  if (!ThroughX()) return;
  if (const uint8_t control = KeyCode(0xffe3)) {
    Fake(Down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, control);
    Sync();
  }
}

// Done is asked before the first wait, so a condition that already holds costs only the final 50
// ms.
bool TRealInput::Settle(const std::function<bool()>& Done) {
  QElapsedTimer timer;
  timer.start();
  bool done = false;
  while (!(done = Done()) && timer.elapsed() < 5000) QTest::qWait(5);
  // What the handling posted (repaints, the caret) runs too.
  QTest::qWait(50);
  return done;
}

QImage TRealInput::Shown(QWidget* W) const {
  QApplication::processEvents();
  if (!ThroughX()) return W->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Drawing requests sent so far must have reached the server before its pixels are read.
  Sync();
  const QPoint at = W->mapToGlobal(QPoint(0, 0));
  QScreen* screen = W->screen();
  // Window 0 is the whole screen, so anything covering the widget shows up in the image as well.
  return screen->grabWindow(0, at.x(), at.y(), W->width(), W->height()).toImage().convertToFormat(QImage::Format_RGB32);
}
