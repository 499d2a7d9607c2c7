// A text style applied in a shown editor to a word selected by dragging the mouse over it with
// Qt's own events: exactly that word takes the style, in one undo step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "ShownEditor.h"
#include "engine/editing/EditTestDocs.h"

namespace {

TEST(StyleDragWindowTest, ATextStyleChangesExactlyTheDraggedWord) {
  TRVStyle style;
  std::unique_ptr<TForm> form;
  RUrozEzadEdit* editor = nullptr;
  ASSERT_TRUE(ShowEditorWithText(form, style, u"alpha beta gamma", editor));

  // The client points of the caret stops before "beta" and after it.
  TRVEditRVData* data = editor->EditData();
  const QPoint from = CaretStopPoint(editor, 0, 7), to = CaretStopPoint(editor, 0, 11);
  data->SetSelectionBounds(0, 1, 0, 1);
  QWidget* client = editor->Widget()->Client;
  auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), QPointF(client->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(client, &e);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  QApplication::processEvents();
  Integer startNo, startOffs, endNo, endOffs;
  data->GetSelectionBoundsEx(startNo, startOffs, endNo, endOffs, true);
  ASSERT_EQ(std::vector<Integer>({startNo, startOffs, endNo, endOffs}), std::vector<Integer>({0, 7, 0, 11}));

  editor->ApplyTextStyle(1);
  QApplication::processEvents();
  ASSERT_EQ(data->ItemCount(), 3);
  EXPECT_EQ(data->GetItemTextW(0), u"alpha ");
  EXPECT_EQ(data->GetItemTextW(1), u"beta");
  EXPECT_EQ(data->GetItemTextW(2), u" gamma");
  EXPECT_EQ(data->GetItemStyle(0), 0);
  EXPECT_EQ(data->GetItemStyle(1), 1);
  EXPECT_EQ(data->GetItemStyle(2), 0);
  EXPECT_EQ(data->UndoList->Count(), 1);
  EXPECT_EQ(data->UndoList->CurrentUndoType(), rvutStyleNo);
  EXPECT_EQ(LayoutFault(*data), "");
  form.reset();
  QApplication::processEvents();
}

}  // namespace
