// The scroller on a shown form under real Qt events (QTest): the wheel, keys, the scroll bar,
// the focus a click gives and Tab.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "Forms.h"
#include "GuiApplication.h"
#include "ScrollTestControl.h"
#include "StdCtrls.h"
#include "WindowInternal.h"

namespace {

// Drives a scroller inside a real shown window, so input passes through Qt's own delivery before
// it changes the scroll position. The fixture builds a form with the scroller and an edit box
// beside it that can take the focus away. A failed assertion in its setup skips the test body, so
// the tests can rely on an active window and a set Client.
class RVScrollHostTest : public testing::Test {
 protected:
  void SetUp() override {
    RVEnsureGuiApplication();
    // The setting outlives a single test, and the distance of a wheel notch depends on it, so it
    // is fixed here.
    SystemParametersInfo(SPI_SETWHEELSCROLLLINES, 3, nullptr, 0);
    Form = std::make_unique<TForm>();
    Form->SetBounds(20, 20, 500, 480);
    S = new TStripeScroller(Form.get());
    S->SetParent(Form.get());
    S->SetBounds(10, 10, 300, 405 + 17);  // with the horizontal bar the client area is 405 high
    S->DocWidth = 1000;
    S->DocHeight = 1000;
    Other = new TEdit(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(330, 10, 120, 21);
    Form->Show();
    S->Format();
    QWidget* top = Form->Widget()->Widget;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    // Page sizes follow from this height: 405 div 10 gives the 40 steps that the tests expect.
    ASSERT_EQ(S->ClientHeight(), 405);
    Client = S->Widget()->Client;
  }
  void TearDown() override {
    // S and Other have the form as their owner, so both pointers are dead after this.
    Form.reset();
    QApplication::processEvents();
  }
  QScrollBar* Bar(Qt::Orientation o) {
    for (QScrollBar* b : S->Widget()->Widget->findChildren<QScrollBar*>())
      if (b->orientation() == o && b->isVisible()) return b;
    return nullptr;
  }
  std::unique_ptr<TForm> Form;
  TStripeScroller* S = nullptr;
  TEdit* Other = nullptr;
  QWidget* Client = nullptr;
};

TEST_F(RVScrollHostTest, WheelKeysAndTheBarScroll) {
  QPoint at(50, 50);
  // An angle delta of -120 is one notch towards the user.
  QWheelEvent notch(at, Client->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(Client, &notch);
  EXPECT_EQ(S->VPos, 2);

  S->SetFocus();
  QTest::keyClick(Client, Qt::Key_PageDown);
  // One page on from the wheel's position: 2 + 40.
  EXPECT_EQ(S->VPos, 42);
  QTest::keyClick(Client, Qt::Key_Up);
  EXPECT_EQ(S->VPos, 41);
  QTest::keyClick(Client, Qt::Key_Right);
  EXPECT_EQ(S->HPos, 10);

  QScrollBar* bar = Bar(Qt::Vertical);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->value(), 41);
  EXPECT_EQ(bar->pageStep(), 40);
  // The keys above have left their codes here, and front() must be the click's.
  S->VCodes.clear();
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 25));  // the page area above the thumb
  EXPECT_EQ(S->VCodes.front(), SB_PAGEUP);
  EXPECT_EQ(S->VPos, 1);
  EXPECT_EQ(bar->value(), 1);
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 25));
  EXPECT_EQ(S->VPos, 41);

  // What the screen shows is what a full repaint shows.
  QApplication::processEvents();
  // Taken before Invalidate, or both pictures would show the repaint.
  QImage shown = Client->grab().toImage();
  S->Invalidate();
  S->Update();
  EXPECT_TRUE(shown == Client->grab().toImage());
  // Position 41 at 10 pixels a step puts document y 410 at the top, and HPos shifts x by 10.
  EXPECT_EQ(shown.pixel(7, 3) & 0xFFFFFF, PixelOf(TStripeScroller::ColorAt(7 + 10, 410 + 3)));
}

TEST_F(RVScrollHostTest, AClickFocusesAndTabStaysWhileWanted) {
  // The focus starts elsewhere, so that the click has to move it.
  Other->SetFocus();
  EXPECT_FALSE(S->Focused());
  QTest::mouseClick(Client, Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_TRUE(S->Focused());
  EXPECT_TRUE(Client->hasFocus());
  EXPECT_EQ(Form->ActiveControl(), S);

  S->DlgCode = DLGC_WANTARROWS | DLGC_WANTTAB;
  QTest::keyClick(Client, Qt::Key_Tab);
  EXPECT_TRUE(S->Focused());
  S->DlgCode = -1;  // the scroller's own answer: arrows only
  QTest::keyClick(Client, Qt::Key_Tab);
  EXPECT_TRUE(Other->Focused());
  EXPECT_FALSE(S->FocusedEx());
}

}  // namespace
