// Dragging a viewer's selection into another program's editor through real Qt events: a press in
// the selection and a move beyond the drag size start the desktop's drag, and a plain QTextEdit
// that receives the drag's data through Qt's drop events inserts the selected text. On a display
// the whole drag runs (the pointer moves over the editor and is released there); offscreen,
// where Qt runs no drag loop, the drag's data is taken by the test and dropped by hand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <memory>

#include "Forms.h"
#include "GuiApplication.h"
#include "Ole2.h"
#include "RVIOServices.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "VazeVeda.h"
#include "WinUser.h"
#include "WindowInternal.h"

namespace {

class ViewerDragWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    RVEnsureGuiApplication();
    Saved = RVWritingHooks();
    // Text of the selection of the single text item, as the text writer gives it.
    RVWritingHooks().SaveTextToStreamW = [](TCustomRVData* RVData, const TRVUnicodeString&, TStream& Stream, Integer,
                                            bool, bool, bool, bool, bool) {
      auto* d = dynamic_cast<TCustomRVFormattedData*>(RVData);
      Integer sn, so, en, eo;
      d->GetSelectionBounds(sn, so, en, eo, true);
      const TRVUnicodeString text = d->GetItemTextW(sn).substr(so - 1, eo - so);
      Stream.WriteBuffer(text.data(), static_cast<Integer>(text.size() * 2));
      return true;
    };
    Form = std::make_unique<TForm>();
    Form->SetBounds(40, 40, 420, 200);
    V = new RUrozEzad(Form.get());
    V->SetParent(Form.get());
    V->SetStyle(&Style);
    V->SetBounds(0, 0, Form->ClientWidth(), Form->ClientHeight());
    V->RVData->AddNL(u"alpha beta gamma", 0, 0);
    Form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form->Widget()->Widget));
    V->Format();
    Edit = std::make_unique<QTextEdit>();
    Edit->setGeometry(40, 300, 300, 120);
    Edit->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Edit.get()));
    QApplication::processEvents();
  }
  void TearDown() override {
    RVDragTestHook = nullptr;
    Edit.reset();
    Form.reset();
    RVWritingHooks() = Saved;
    QApplication::processEvents();
  }
  QWidget* Client() { return V->Widget()->Client; }
  QPoint At(Integer ItemNo, Integer Offs) {
    Integer x, top, bottom;
    V->RVData->GetCoordsOf(ItemNo, Offs, x, top, bottom);
    const TPoint p = V->DocumentToClient(TPoint(x + 1, (top + bottom) / 2));
    return QPoint(p.X, p.Y);
  }
  void Mouse(QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    Clock += 1000;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), QPointF(Client()->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    e.setTimestamp(Clock);
    QApplication::sendEvent(Client(), &e);
  }

  TRVWritingHooks Saved;
  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  RUrozEzad* V = nullptr;
  std::unique_ptr<QTextEdit> Edit;
  ulong Clock = 500000;
};

// Gives dragged data to a widget as Qt's drop events do; the action the widget took.
Qt::DropAction DropOn(QWidget* w, const QMimeData* data, Qt::DropActions actions) {
  const QPointF p(10, 10);
  QDragEnterEvent enter(p.toPoint(), actions, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  if (!enter.isAccepted()) return Qt::IgnoreAction;
  QDragMoveEvent move(p.toPoint(), actions, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QDropEvent drop(p, actions, data, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &drop);
  return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

TEST_F(ViewerDragWindowTest, TheSelectionDraggedIntoAPlainEditorIsInsertedThere) {
  V->RVData->SetSelectionBounds(0, 7, 0, 11);  // "beta"
  const QPoint from = At(0, 9);
  const bool display = QGuiApplication::platformName() == QStringLiteral("xcb");
  bool dropped = false;
  if (display) {
    // The desktop's own drag: once it runs, the pointer goes over the editor and is let go.
    QTimer::singleShot(200, [&] {
      const QPoint over(40, 40);
      QTest::mouseMove(Edit->viewport(), over);
      QTest::mouseMove(Edit->viewport(), over + QPoint(2, 2));
      QTest::mouseRelease(Edit->viewport(), Qt::LeftButton, Qt::NoModifier, over + QPoint(2, 2));
    });
    // Never stuck: a drag still running after a while is cancelled.
    QTimer::singleShot(5000, [] { QDrag::cancel(); });
  } else {
    RVDragTestHook = [&](QMimeData* data, DWORD ok) {
      dropped = true;
      EXPECT_EQ(ok, DWORD(DROPEFFECT_COPY));
      return DropOn(Edit->viewport(), data, Qt::CopyAction) == Qt::CopyAction ? DWORD(DROPEFFECT_COPY)
                                                                              : DWORD(DROPEFFECT_NONE);
    };
  }
  Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
  EXPECT_TRUE(V->RVData->State.Contains(rvstStartingDragDrop));
  Mouse(QEvent::MouseMove, from + QPoint(GetSystemMetrics(SM_CXDRAG) + 2, 0), Qt::LeftButton);
  // The drag starts from the message queue, after the move has been handled.
  Application()->ProcessMessages();
  QApplication::processEvents();
  if (!display) EXPECT_TRUE(dropped);
  EXPECT_EQ(Edit->toPlainText(), QStringLiteral("beta"));
  EXPECT_FALSE(V->RVData->IsDragging());
  EXPECT_FALSE(V->RVData->State.Contains(rvstStartingDragDrop));
  EXPECT_FALSE(V->ScrollTimerActive);
  // The viewer keeps its document and selection: it only lets its content be copied.
  EXPECT_EQ(V->RVData->GetItemTextW(0), u"alpha beta gamma");
}

}  // namespace
