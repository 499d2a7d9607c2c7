// The mouse in a shown viewer through Qt's own mouse events: a drag selects words, Shift+click
// extends, a click inside the selection collapses it, a double click selects a word, and a
// hyperlink shows its cursor and is followed after the release has returned.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "Forms.h"
#include "GuiApplication.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "VazeVeda.h"
#include "WindowInternal.h"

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

}  // namespace
