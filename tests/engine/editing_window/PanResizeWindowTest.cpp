// A picture in a shown editor resized by touch: a finger put down on a resize handle, moved and
// lifted gives the picture the dragged size in one undo step; the coasting after the lift moves
// nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointingDevice>
#include <QTest>
#include <QWidget>
#include <memory>

#include "Forms.h"
#include "GuiApplication.h"
#include "RVEdit.h"
#include "RVResize.h"
#include "WindowInternal.h"
#include "engine/editing/EditTestDocs.h"
#include "SelectedPicture.h"

namespace {

TEST(PanResizeWindowTest, APanFromAResizeHandleResizesThePicture) {
  RVEnsureGuiApplication();
  TRVStyle style;
  auto form = std::make_unique<TForm>();
  form->SetBounds(40, 40, 420, 240);
  auto owned = std::make_unique<RUrozEzadEdit>();
  RUrozEzadEdit* editor = owned.get();
  editor->SetStyle(&style);
  editor->SetParent(form.get());
  editor->SetBounds(0, 0, form->ClientWidth(), form->ClientHeight());
  TRVEditRVData& data = *editor->EditData();
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()->Widget));
  const TPoint c = SelectPictureAndFindHandle(*editor, rvrhRight);
  ASSERT_NE(data.Resizer(), nullptr);
  QWidget* client = editor->Widget()->Client;
  static QPointingDevice* device = QTest::createTouchDevice();
  QTest::touchEvent(client, device).press(0, QPoint(c.X, c.Y));
  QTest::qWait(10);
  QTest::touchEvent(client, device).move(0, QPoint(c.X + 20, c.Y));
  QTest::qWait(10);
  QTest::touchEvent(client, device).move(0, QPoint(c.X + 40, c.Y));
  QTest::touchEvent(client, device).release(0, QPoint(c.X + 40, c.Y));
  // The pan coasts on for a while, then ends.
  for (int i = 0; i < 100 && data.UndoList->Count() == 0; ++i) QTest::qWait(20);
  Integer w = 0;
  data.GetItem(1)->GetExtraIntPropertyEx(rvepImageWidth, w);
  EXPECT_EQ(w, 140);
  EXPECT_EQ(data.UndoList->Count(), 1);
  EXPECT_EQ(data.UndoList->CurrentUndoType(), rvutResize);
  EXPECT_EQ(LayoutFault(data), "");
  owned.reset();
  form.reset();
  QApplication::processEvents();
}

}  // namespace
