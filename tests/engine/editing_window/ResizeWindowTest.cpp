// A picture in a shown editor resized through Qt's own mouse events: a press on a corner handle,
// a drag and a release give the picture the dragged size in one undo step, laid out as a fresh
// format lays it out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <memory>

#include "Forms.h"
#include "GuiApplication.h"
#include "RVResize.h"
#include "WindowInternal.h"
#include "engine/editing/EditTestDocs.h"
#include "engine/editing/EditViewerTestControl.h"
#include "SelectedPicture.h"

namespace {

TEST(ResizeWindowTest, DraggingACornerHandleResizesThePicture) {
  RVEnsureGuiApplication();
  TRVStyle style;
  auto form = std::make_unique<TForm>();
  form->SetBounds(40, 40, 420, 240);
  auto owned = std::make_unique<TEditViewerControl>(&style);
  TEditViewerControl* editor = owned.get();
  editor->SetParent(form.get());
  editor->SetBounds(0, 0, form->ClientWidth(), form->ClientHeight());
  TRVEditRVData& data = editor->Data();
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()->Widget));
  const TPoint c = SelectPictureAndFindHandle(*editor, rvrhRightBottom);
  ASSERT_NE(data.Resizer(), nullptr);
  QWidget* client = editor->Widget()->Client;
  auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), QPointF(client->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(client, &e);
  };
  send(QEvent::MouseButtonPress, QPoint(c.X, c.Y), Qt::LeftButton, Qt::LeftButton);
  ASSERT_TRUE(data.Resizer() && data.Resizer()->Dragging());
  EXPECT_EQ(client->cursor().shape(), Qt::CrossCursor);
  send(QEvent::MouseMove, QPoint(c.X + 10, c.Y + 25), Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseMove, QPoint(c.X + 40, c.Y + 20), Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, QPoint(c.X + 40, c.Y + 20), Qt::LeftButton, Qt::NoButton);
  QApplication::processEvents();
  Integer w = 0, h = 0;
  data.GetItem(1)->GetExtraIntPropertyEx(rvepImageWidth, w);
  data.GetItem(1)->GetExtraIntPropertyEx(rvepImageHeight, h);
  // 40 pixels wider and 20 higher keep the picture's proportions.
  EXPECT_EQ(w, 140);
  EXPECT_EQ(h, 70);
  EXPECT_EQ(data.UndoList->Count(), 1);
  EXPECT_EQ(data.UndoList->CurrentUndoType(), rvutResize);
  EXPECT_EQ(LayoutFault(data), "");
  owned.reset();
  form.reset();
  QApplication::processEvents();
}

}  // namespace
