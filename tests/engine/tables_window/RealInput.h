// Input for window tests that goes the way a user's goes. On an X display (the virtual X server
// of CI) the pointer, the wheel and the keys are driven through the server's test extension: the
// server turns them into the events a mouse and a keyboard make, for the window under the pointer
// or the one with the keyboard focus, and Qt reads them back from it. On Qt's offscreen platform
// they are handed to Qt's windows as its window-system layer hands events over.
#pragma once

#include <QImage>
#include <QPoint>
#include <Qt>
#include <functional>

class QWidget;

class TRealInput {
 public:
  // Input to the top-level widget Top (shown and active).
  explicit TRealInput(QWidget* Top);
  // Whether the events go through an X server.
  bool ThroughX() const { return FConnection != nullptr; }
  // The pointer to a point of the screen, the left button clicked there, wheel notches turned
  // there (positive: down, towards the user).
  void MoveTo(QPoint Global);
  void Click(QPoint Global, Qt::MouseButton Button = Qt::LeftButton);
  // Two clicks of the left button within the double-click time.
  void DoubleClick(QPoint Global);
  // The left button pressed there, or let go where the pointer is.
  void Press(QPoint Global);
  void Release();
  void Wheel(QPoint Global, int Notches);
  // A key pressed and let go, with Control held when asked. Letters, PageDown, Down and End.
  void Key(Qt::Key K, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);
  // The Control key pressed down or let go (through X only: offscreen Qt keeps no key state).
  void HoldControl(bool Down);
  // Events handled until Done says so (at most a few seconds), then those the handling posted;
  // false when Done never did.
  static bool Settle(const std::function<bool()>& Done);
  // What the screen shows of a widget's rectangle: the X server's own pixels through X, the
  // widget rendered offscreen.
  QImage Shown(QWidget* W) const;

 private:
  QWidget* FTop;
  struct xcb_connection_t* FConnection = nullptr;
  uint32_t FRoot = 0;
  void Fake(uint8_t Type, uint8_t Detail, int X = 0, int Y = 0);
  QPoint FLast;  // where the pointer went last (offscreen)
  uint8_t KeyCode(uint32_t KeySym);
  void Sync() const;
};
