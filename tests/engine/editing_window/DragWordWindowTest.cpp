// A word moved with the mouse inside a shown editor through Qt's own events: a double click
// selects it, a press in it and moves with the button held drag it until the drop caret stands
// before another word of the same paragraph, and the release drops it there. The word lands at
// the drop caret, stays selected, one Undo takes the move back, and nothing paints on the back
// buffer with a second painter meanwhile (Qt would warn of it).
//
// On a display the desktop's drag loop runs: the pointer goes over the target and is let go
// there. Offscreen, where Qt runs no drag loop, the test gives the drag's data to the editor as
// Qt's drag and drop events, moving over the same points.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Ole2.h"
#include "QtMessageLog.h"
#include "RVDragDrop.h"
#include "ShownEditor.h"
#include "WinUser.h"

namespace {

class DragWordWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ShowEditorWithText(Form, Style, u"alpha beta gamma delta epsilon zeta eta theta.", E));
  }
  void TearDown() override {
    RVDragTestHook = nullptr;
    Form.reset();
    QApplication::processEvents();
  }
  QWidget* Client() { return E->Widget()->Client; }
  // Just right of the caret stop before offset Offs of the first item, in the client area.
  QPoint At(Integer Offs) {
    Integer x = 0, top = 0, bottom = 0;
    E->RVData->GetCoordsOf(0, Offs, x, top, bottom);
    const TPoint p = E->DocumentToClient(TPoint(x + 1, (top + bottom) / 2));
    return QPoint(p.X, p.Y);
  }
  // A mouse event as the window system delivers it, Dt milliseconds after the one before.
  void Mouse(QEvent::Type Type, QPoint P, Qt::MouseButtons Buttons, ulong Dt) {
    Clock += Dt;
    const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(Type, QPointF(P), QPointF(Client()->mapToGlobal(P)), button, Buttons, Qt::NoModifier);
    e.setTimestamp(Clock);
    QApplication::sendEvent(Client(), &e);
  }
  std::string Selection() {
    Integer a = 0, ao = 0, b = 0, bo = 0;
    E->GetSelectionBounds(a, ao, b, bo, true);
    return std::to_string(a) + ":" + std::to_string(ao) + "-" + std::to_string(b) + ":" + std::to_string(bo);
  }
  // Where the drop caret stands now, "item:offset", or "none".
  std::string DropCaret() {
    TRVDragDropCaretInfo* info = E->RVData->GetDragDropCaretInfo();
    if (!info || !info->RVData) return "none";
    return std::to_string(info->ItemNo) + ":" + std::to_string(info->ItemOffs);
  }

  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  RUrozEzadEdit* E = nullptr;
  ulong Clock = 100000;
};

TEST_F(DragWordWindowTest, AWordDraggedBeforeAnotherWordLandsThereSelectedAndUndoesInOneStep) {
  const std::u16string original = u"alpha beta gamma delta epsilon zeta eta theta.";
  // "gamma" is offsets 12-17; "theta" begins at offset 41.
  const QPoint inWord = At(14), beforeTheta = At(41);
  Mouse(QEvent::MouseButtonPress, inWord, Qt::LeftButton, 1000);
  Mouse(QEvent::MouseButtonRelease, inWord, Qt::NoButton, 30);
  Mouse(QEvent::MouseButtonPress, inWord, Qt::LeftButton, 30);
  Mouse(QEvent::MouseButtonRelease, inWord, Qt::NoButton, 30);
  QApplication::processEvents();
  ASSERT_EQ(Selection(), "0:12-0:17");

  TQtMessageLog log;
  // The pointer's way from the word to the target, over the words between.
  std::vector<QPoint> way;
  for (Integer offs : {20, 26, 33, 38}) way.push_back(At(offs));
  way.push_back(beforeTheta);
  std::string caretBeforeDrop;
  bool dropped = false;
  const bool display = QGuiApplication::platformName() == QStringLiteral("xcb");
  QTimer mover;
  size_t step = 0;
  if (display) {
    // Once the drag runs, the pointer goes along the way; it is let go at the target once the
    // drop caret stands there (the drag protocol answers asynchronously).
    QObject::connect(&mover, &QTimer::timeout, [&] {
      if (!E->RVData->IsDragging()) return;
      const QPoint p = way[std::min(step, way.size() - 1)] + QPoint(step >= way.size() ? int(step % 2) : 0, 0);
      ++step;
      QTest::mouseMove(Client(), p);
      if (step < way.size() || DropCaret() != "0:41") return;
      mover.stop();
      caretBeforeDrop = DropCaret();
      dropped = true;
      QTest::mouseRelease(Client(), Qt::LeftButton, Qt::NoModifier, beforeTheta);
    });
    mover.start(50);
    // Never stuck: a drag still running after a while is cancelled.
    QTimer::singleShot(5000, [] { QDrag::cancel(); });
  } else {
    RVDragTestHook = [&](QMimeData* Data, DWORD Ok) -> DWORD {
      EXPECT_TRUE(Ok & DROPEFFECT_MOVE);
      const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
      QDragEnterEvent enter(way.front(), actions, Data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(Client(), &enter);
      for (const QPoint& p : way) {
        QDragMoveEvent move(p, actions, Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Client(), &move);
        QApplication::processEvents();
      }
      caretBeforeDrop = DropCaret();
      QDropEvent drop(QPointF(beforeTheta), actions, Data, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(Client(), &drop);
      dropped = true;
      return drop.isAccepted() && drop.dropAction() == Qt::MoveAction ? DWORD(DROPEFFECT_MOVE) : DWORD(DROPEFFECT_NONE);
    };
  }
  Mouse(QEvent::MouseButtonPress, inWord, Qt::LeftButton, 1000);
  ASSERT_TRUE(E->RVData->State.Contains(rvstStartingDragDrop));
  Mouse(QEvent::MouseMove, inWord + QPoint(GetSystemMetrics(SM_CXDRAG) + 2, 0), Qt::LeftButton, 20);
  // The drag starts from the message queue, after the move has been handled.
  Application()->ProcessMessages();
  QApplication::processEvents();
  RVDragTestHook = nullptr;
  ASSERT_TRUE(dropped);
  EXPECT_EQ(caretBeforeDrop, "0:41");
  EXPECT_FALSE(E->RVData->IsDragging());

  ASSERT_EQ(E->RVData->ItemCount(), 1);
  EXPECT_EQ(E->RVData->GetItemTextW(0), u"alpha beta  delta epsilon zeta eta gammatheta.");
  EXPECT_EQ(Selection(), "0:36-0:41");
  EXPECT_EQ(log.PainterWarnings(), std::vector<std::string>());

  ASSERT_TRUE(E->UndoAction() != rvutNone);
  E->Undo();
  QApplication::processEvents();
  ASSERT_EQ(E->RVData->ItemCount(), 1);
  EXPECT_EQ(E->RVData->GetItemTextW(0), original);
  EXPECT_EQ(E->UndoAction(), rvutNone);
  EXPECT_EQ(log.PainterWarnings(), std::vector<std::string>());
}

}  // namespace
