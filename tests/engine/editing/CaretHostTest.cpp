// The caret of an editor on a shown window under real Qt events: a click gives the focus and the
// caret appears in the back buffer, blinks while the editor keeps the focus, and goes when a
// click gives the focus to another widget.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <chrono>

#include "CaretPixels.h"
#include "CaretTestControl.h"
#include "DCInternal.h"
#include "WindowInternal.h"

namespace {

class CaretHostTest : public CaretTestBase {
 protected:
  QImage Buffer() {
    TGdiBitmap* b = BitmapFromHandle(FlushedBuffer(WindowFromHandle(C->WindowHandle())));
    return b && b->Image ? b->Image->copy() : QImage();
  }
};

TEST_F(CaretHostTest, AClickShowsTheBlinkingCaretAndTheFocusElsewhereTakesItAway) {
  QWidget* top = Form->Widget()->Widget;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
  top->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  Other->SetFocus();
  D().AddNL(u"abcd", 6, 0);
  C->FormatNow();
  PlaceCaret(0, 3);  // between "b" and "c"
  C->Invalidate();
  C->Update();
  QApplication::processEvents();
  const QImage before = Buffer();
  const TRVCharPos* stop = D().CharEnds->Items(D().CaretOffs);
  const Integer stopX = stop->X - D().GetHOffs();  // the click builds the line's stops again
  const QPoint at(stopX, D().GetTransformedDItemTop(0) - D().GetVOffs() + 5);

  SetCaretBlinkTime(40);
  QTest::mouseClick(C->Widget()->Client, Qt::LeftButton, {}, at);
  ASSERT_TRUE(C->Focused());
  TRVCaretState st = RVGetCaretState();
  ASSERT_EQ(st.Owner, C->WindowHandle());
  ASSERT_TRUE(st.Drawn);
  EXPECT_EQ(st.Rect.left, stopX);
  // Inside the caret's rectangle every pixel is inverted, outside none changed.
  const int area = (st.Rect.right - st.Rect.left) * (st.Rect.bottom - st.Rect.top);
  EXPECT_EQ(CaretPixelChanges(before, Buffer(), st.Rect), std::make_pair(area, 0));

  // It blinks while the editor has the focus.
  int changes = 0;
  bool last = true;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < end && changes < 3) {
    QTest::qWait(5);
    if (RVGetCaretState().Drawn != last) {
      last = !last;
      ++changes;
    }
  }
  EXPECT_GE(changes, 3);

  // A click on the other widget takes the focus, and the caret with it.
  QTest::mouseClick(Other->Widget()->Widget, Qt::LeftButton, {}, QPoint(5, 5));
  QApplication::processEvents();
  EXPECT_TRUE(Other->Focused());
  EXPECT_FALSE(RVGetCaretState().Drawn);
  EXPECT_EQ(RVGetCaretState().Owner, nullptr);
  EXPECT_TRUE(Buffer() == before);
  SetCaretBlinkTime(530);
}

}  // namespace
