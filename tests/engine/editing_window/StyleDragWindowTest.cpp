// A text style applied in a shown editor to a word selected by dragging the mouse over it with
// Qt's own events: exactly that word takes the style, in one undo step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "DLines.h"
#include "Forms.h"
#include "GuiApplication.h"
#include "RVEdit.h"
#include "RVStyle.h"
#include "WindowInternal.h"
#include "engine/editing/EditTestDocs.h"

namespace {

TEST(StyleDragWindowTest, ATextStyleChangesExactlyTheDraggedWord) {
  RVEnsureGuiApplication();
  TRVStyle style;
  auto form = std::make_unique<TForm>();
  form->SetBounds(40, 40, 420, 200);
  auto* editor = new RUrozEzadEdit(form.get());
  editor->SetParent(form.get());
  editor->SetStyle(&style);
  editor->SetBounds(0, 0, 400, 180);
  editor->AddNL(u"alpha beta gamma", 0, 0);
  form->Show();
  QWidget* top = form->Widget()->Widget;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
  top->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  editor->Format();
  QApplication::processEvents();

  // The client points of the caret stops before "beta" and after it.
  TRVEditRVData* data = editor->EditData();
  auto stop = [&](Integer Offs) {
    data->SetSelectionBounds(0, Offs, 0, Offs);
    const TRVDrawLineInfo* line = data->DrawItems[data->CaretDrawItemNo];
    return QPoint(data->CharEnds->Items(data->CaretOffs)->X - editor->HScrollPos(),
                  line->Top + line->Height / 2 - editor->VScrollPos() * editor->VSmallStep());
  };
  const QPoint from = stop(7), to = stop(11);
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
