// A text style applied in a shown editor to a word selected by dragging the mouse over it with
// Qt's own events: exactly that word takes the style, in one undo step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>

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
  QTest::mousePress(client, Qt::LeftButton, {}, from);
  QTest::mouseMove(client, (from + to) / 2);
  QTest::mouseMove(client, to);
  QTest::mouseRelease(client, Qt::LeftButton, {}, to);
  QApplication::processEvents();
  ASSERT_EQ(editor->GetSelTextW(), u"beta");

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
