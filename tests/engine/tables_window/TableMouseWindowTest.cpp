// A table in a shown editor, through Qt's own mouse events: the cursor over a column rule, over
// the left border (selecting rows) and over the top border (selecting columns), and a column
// rule dragged to a new width as one undo step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <memory>

#include "Forms.h"
#include "GuiApplication.h"
#include "RVEdit.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "WindowInternal.h"

namespace {

// Drives one 2 x 3 table through hover, drag and undo checks. The widths are preset to 50 so that
// the result of the drag can be worked out exactly.
TEST(TableMouseWindowTest, CursorsAndAColumnRuleDrag) {
  RVEnsureGuiApplication();
  TRVStyle style;
  auto form = std::make_unique<TForm>();
  form->SetBounds(40, 40, 420, 240);
  auto* editor = new RUrozEzadEdit(form.get());
  editor->SetParent(form.get());
  editor->SetStyle(&style);
  editor->SetBounds(0, 0, form->ClientWidth(), form->ClientHeight());
  TRVEditRVData* data = editor->EditData();
  auto owned = std::make_unique<TRVTableItemInfo>(2, 3, data);
  for (Integer r = 0; r < 2; ++r)
    for (Integer c = 0; c < 3; ++c) owned->GetCells(r, c)->SetBestWidth(50);
  // Taken before the move below, which empties `owned`; the table lives on in the document.
  TRVTableItemInfo* table = owned.get();
  data->AddItem(u"", std::move(owned));
  data->AddNL(u"after", 0, 0);
  form->Show();
  QWidget* top = form->Widget()->Widget;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
  // Row and column positions exist only after formatting, so the pointer to them is fetched after
  // this.
  editor->Format();
  QApplication::processEvents();
  QWidget* client = editor->Widget()->Client;
  TRVTableItemFormattingInfo* f = table->GetFormattingInfo();
  ASSERT_EQ(f->ColStarts.Count(), 3);
  // A point of the table in the editor's client area.
  auto at = [&](Integer X, Integer Y) {
    // Looked up on each call, so the point follows the table's current place in the layout.
    const TRVDrawLineInfo* d = data->DrawItems[table->DrawItemNo];
    const TPoint p = editor->DocumentToClient(TPoint(d->Left + X, d->Top + Y));
    return QPoint(p.X, p.Y);
  };
  // `button` is the one that changed and `buttons` those held afterwards: a drag move has no
  // changed button but the left one held, and a release has the left one changed and none held.
  auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), QPointF(client->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(client, &e);
  };
  const Integer midRow0 = f->RowStarts[0] + f->RowHeights[0] / 2;
  // One pixel left of the second column's start, which falls on the rule between columns 0 and 1.
  const QPoint rule = at(f->ColStarts[1] - 1, midRow0);
  send(QEvent::MouseMove, rule, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(client->cursor().shape(), Qt::SizeHorCursor);
  send(QEvent::MouseMove, at(1, f->RowStarts[1] + f->RowHeights[1] / 2), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(client->cursor().shape(), Qt::SplitHCursor);
  send(QEvent::MouseMove, at(f->ColStarts[2] + 10, 1), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(client->cursor().shape(), Qt::SplitVCursor);

  // Back to the rule first, as the checks above left the pointer over the top border.
  send(QEvent::MouseMove, rule, Qt::NoButton, Qt::NoButton);
  send(QEvent::MouseButtonPress, rule, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(table->IsDraggingRule(data));
  send(QEvent::MouseMove, rule + QPoint(8, 0), Qt::NoButton, Qt::LeftButton);
  // Offsets count from the press and do not add up: the result is 50 + 15 = 65, not 50 + 8 + 15 =
  // 73. The 3 pixels downwards have no effect on the widths.
  send(QEvent::MouseMove, rule + QPoint(15, 3), Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, rule + QPoint(15, 3), Qt::LeftButton, Qt::NoButton);
  QApplication::processEvents();
  EXPECT_FALSE(table->IsDraggingRule(data));
  EXPECT_EQ(table->GetCells(0, 0)->BestWidth(), 65);
  EXPECT_EQ(table->GetCells(1, 0)->BestWidth(), 65);
  // The neighbour gives up what the first column gains, 50 - 15 = 35, so the pair still takes 100.
  EXPECT_EQ(table->GetCells(0, 1)->BestWidth(), 35);
  // Cells of both rows changed, yet a single undo record covers them.
  EXPECT_EQ(data->UndoList->Count(), 1);
  EXPECT_EQ(data->UndoList->CurrentUndoType(), rvutResize);
  form.reset();
  QApplication::processEvents();
}

}  // namespace
