// The mouse in a shown viewer through Qt's own mouse events: a drag selects words, Shift+click
// extends, a click inside the selection collapses it, a double click selects a word, a
// hyperlink shows its cursor and is followed after the release has returned, and the selection
// is dragged into another program's editor.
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
#include <QWidget>
#include <memory>
#include <vector>

#include "Forms.h"
#include "GuiApplication.h"
#include "Ole2.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "VazeVeda.h"
#include "WinUser.h"
#include "WindowInternal.h"
#include "engine/layout/SelectionTextWriter.h"

namespace {

struct TSel {
  Integer StartNo, StartOffs, EndNo, EndOffs;
  bool operator==(const TSel&) const = default;
};

class ViewerMouseWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    RVEnsureGuiApplication();
    Form = std::make_unique<TForm>();
    Form->SetBounds(40, 40, 420, 200);
    V = new RUrozEzad(Form.get());
    V->SetParent(Form.get());
    V->SetStyle(&Style);
    V->SetBounds(0, 0, Form->ClientWidth(), Form->ClientHeight());
    V->FOnJump = [this](TObject*, Integer id) { Jumps.push_back(id); };
    V->FOnSelect = [this](TObject*) { Selected = Selection(); };
    V->RVData->AddNL(u"alpha beta gamma", 0, 0);
    V->RVData->AddNL(u" and a link", 4, -1);
    Form->Show();
    QWidget* top = Form->Widget()->Widget;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    V->Format();
    QApplication::processEvents();
  }
  void TearDown() override {
    Form.reset();
    QApplication::processEvents();
  }
  QWidget* Client() { return V->Widget()->Client; }
  // Just right of the caret place before offset Offs of the item, in the viewer's client area.
  QPoint At(Integer ItemNo, Integer Offs) {
    Integer x, top, bottom;
    V->RVData->GetCoordsOf(ItemNo, Offs, x, top, bottom);
    const TPoint p = V->DocumentToClient(TPoint(x + 1, (top + bottom) / 2));
    return QPoint(p.X, p.Y);
  }
  // A mouse event as the window system delivers it, Dt milliseconds after the one before.
  void Mouse(QEvent::Type type, QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier,
             ulong Dt = 1000) {
    Clock += Dt;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), QPointF(Client()->mapToGlobal(p)), button, buttons, mods);
    e.setTimestamp(Clock);
    QApplication::sendEvent(Client(), &e);
  }
  void Press(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier, ulong Dt = 1000) {
    Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, mods, Dt);
  }
  void Drag(QPoint p) { Mouse(QEvent::MouseMove, p, Qt::LeftButton); }
  void Hover(QPoint p) { Mouse(QEvent::MouseMove, p, Qt::NoButton); }
  void Release(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier, ulong Dt = 1000) {
    Mouse(QEvent::MouseButtonRelease, p, Qt::NoButton, mods, Dt);
  }
  TSel Selection() {
    TSel s;
    V->RVData->GetSelectionBounds(s.StartNo, s.StartOffs, s.EndNo, s.EndOffs, true);
    return s;
  }

  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  RUrozEzad* V = nullptr;
  std::vector<Integer> Jumps;
  TSel Selected{-1, 0, -1, 0};
  ulong Clock = 100000;
};

TEST_F(ViewerMouseWindowTest, DragShiftClickAndClickInsideTheSelection) {
  Press(At(0, 3));
  Drag(At(0, 9));
  Drag(At(0, 15));
  Release(At(0, 15));
  EXPECT_EQ(Selection(), (TSel{0, 1, 0, 17}));
  Press(At(0, 8));
  Release(At(0, 8));
  EXPECT_EQ(Selected, (TSel{0, 8, 0, 8}));
  EXPECT_FALSE(V->RVData->SelectionExists(false, false));

  Style.SetSelectionMode(rvsmChar);
  Press(At(0, 3));
  Release(At(0, 3));
  Press(At(0, 14), Qt::ShiftModifier);
  Release(At(0, 14), Qt::ShiftModifier);
  EXPECT_EQ(Selection(), (TSel{0, 3, 0, 14}));
}

TEST_F(ViewerMouseWindowTest, DoubleClickSelectsAWordAndALinkIsFollowedAfterTheRelease) {
  Press(At(0, 8));
  Release(At(0, 8), Qt::NoModifier, 30);
  Press(At(0, 8), Qt::NoModifier, 30);
  Release(At(0, 8), Qt::NoModifier, 30);
  EXPECT_EQ(Selection(), (TSel{0, 7, 0, 11}));

  Hover(At(1, 9));
  EXPECT_EQ(Client()->cursor().shape(), Qt::PointingHandCursor);
  Press(At(1, 9));
  Release(At(1, 9));
  EXPECT_TRUE(Jumps.empty());
  QApplication::processEvents();
  Application()->ProcessMessages();
  EXPECT_EQ(Jumps, (std::vector<Integer>{0}));
  Hover(At(0, 2));
  EXPECT_NE(Client()->cursor().shape(), Qt::PointingHandCursor);
}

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

// Notes that a widget was told of a drag moving over it.
class TDragMoveSpy : public QObject {
 public:
  bool Seen = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::DragMove || e->type() == QEvent::DragEnter) Seen = true;
    return false;
  }
};

// A press in the selection and a move beyond the drag size start the desktop's drag; a plain
// QTextEdit that gets the drag's data through Qt's drop events inserts the selected text. On a
// display the whole drag runs (the pointer goes over the editor and is let go there); offscreen,
// where Qt runs no drag loop, the test takes the drag's data and drops it by hand.
TEST_F(ViewerMouseWindowTest, TheSelectionDraggedIntoAPlainEditorIsInsertedThere) {
  TSelectionTextWriter writer;
  QTextEdit edit;
  edit.setGeometry(40, 300, 300, 120);
  edit.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
  V->RVData->SetSelectionBounds(0, 7, 0, 11);  // "beta"
  const QPoint from = At(0, 9);
  const bool display = QGuiApplication::platformName() == QStringLiteral("xcb");
  bool dropped = false;
  QTimer overEditor;
  TDragMoveSpy spy;
  edit.viewport()->installEventFilter(&spy);
  int moves = 0;
  if (display) {
    // Once the drag runs (however long a loaded machine takes to start it), the pointer goes over
    // the editor, and is let go there once the editor has been told of the drag over it (the
    // desktop's drag protocol answers asynchronously).
    QObject::connect(&overEditor, &QTimer::timeout, [&] {
      if (!V->RVData->IsDragging()) return;
      const QPoint over(40 + moves % 2, 40);
      ++moves;
      QTest::mouseMove(edit.viewport(), over);
      if (!spy.Seen) return;
      overEditor.stop();
      QTest::mouseRelease(edit.viewport(), Qt::LeftButton, Qt::NoModifier, over);
    });
    overEditor.start(50);
    // Never stuck: a drag still running after a while is cancelled.
    QTimer::singleShot(5000, [] { QDrag::cancel(); });
  } else {
    RVDragTestHook = [&](QMimeData* data, DWORD ok) {
      dropped = true;
      EXPECT_EQ(ok, DWORD(DROPEFFECT_COPY));
      return DropOn(edit.viewport(), data, Qt::CopyAction) == Qt::CopyAction ? DWORD(DROPEFFECT_COPY)
                                                                             : DWORD(DROPEFFECT_NONE);
    };
  }
  Press(from);
  EXPECT_TRUE(V->RVData->State.Contains(rvstStartingDragDrop));
  Drag(from + QPoint(GetSystemMetrics(SM_CXDRAG) + 2, 0));
  // The drag starts from the message queue, after the move has been handled.
  Application()->ProcessMessages();
  QApplication::processEvents();
  RVDragTestHook = nullptr;
  if (!display) {
    EXPECT_TRUE(dropped);
  }
  EXPECT_EQ(edit.toPlainText(), QStringLiteral("beta"));
  EXPECT_FALSE(V->RVData->IsDragging());
  EXPECT_FALSE(V->RVData->State.Contains(rvstStartingDragDrop));
  EXPECT_FALSE(V->ScrollTimerActive);
  // The viewer only lets its content be copied: its document stays as it was.
  EXPECT_EQ(V->RVData->GetItemTextW(0), u"alpha beta gamma");
}

}  // namespace
