// The cell editor in a shown editor, through Qt's own events: a click into a table cell, typing,
// Tab to the next cell and Ctrl+Z undoing the typing one character at a time, with the posted
// messages of the editors handled by the event loop in between.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>

#include "Controls.h"
#include "Forms.h"
#include "GuiApplication.h"
#include "RVEdit.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "RVTableInplaceEdit.h"
#include "WinUser.h"
#include "WindowInternal.h"

namespace {

class CellEditorWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    RVEnsureGuiApplication();
    Form = std::make_unique<TForm>();
    Form->SetBounds(40, 40, 480, 260);
    E = new RUrozEzadEdit(Form.get());
    E->SetParent(Form.get());
    E->SetStyle(&Style);
    E->SetBounds(0, 0, 460, 240);
    E->AddNL(u"before", 0, 0);
    auto table = std::make_unique<TRVTableItemInfo>(3, 3, E->RVData);
    for (Integer r = 0; r < 3; ++r)
      for (Integer c = 0; c < 3; ++c) {
        TRVTableCellData* cell = table->GetCells(r, c);
        cell->Clear();
        cell->AddNL(TRVUnicodeString(1, static_cast<char16_t>(u'k' + r * 3 + c)), 0, 0);
      }
    T = table.get();
    E->RVData->AddItem(u"", std::move(table));
    E->AddNL(u"after", 0, 0);
    Form->Show();
    QWidget* top = Form->Widget()->Widget;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    E->Format();
    QApplication::processEvents();
  }
  void TearDown() override {
    Form.reset();
    QApplication::processEvents();
  }
  std::string Rvf() {
    TRVMemoryStream s;
    E->SaveRVFToStream(s, false);
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  }
  // Keys go where the window system sends them: to the widget with the focus.
  static void KeyClick(Qt::Key Key, Qt::KeyboardModifiers Modifiers = {}) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Key, Modifiers);
    QApplication::processEvents();
  }
  // The text of a cell as the user sees it (in the cell editor while it edits the cell).
  std::u16string CellText(Integer Row, Integer Col) {
    TCustomRVData* data = T->GetCells(Row, Col)->GetRVData();
    std::u16string s;
    for (Integer i = 0; i < data->ItemCount(); ++i) s += data->GetItemTextW(i);
    return s;
  }

  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  RUrozEzadEdit* E = nullptr;
  TRVTableItemInfo* T = nullptr;
};

TEST_F(CellEditorWindowTest, TypingTabAndUndoInCells) {
  const std::string before = Rvf();
  Integer x = 0, y = 0;
  E->RVData->GetItemClientCoords(1, x, y);
  TRVTableCellData* first = T->GetCells(0, 0);
  const QPoint inCell(x + first->Left() + first->Width() / 2, y + first->Top() + first->Height() / 2);
  QTest::mouseClick(E->Widget()->Client, Qt::LeftButton, {}, inCell);
  QApplication::processEvents();
  Integer row = -1, col = -1;
  ASSERT_NE(T->GetEditedCell(row, col), nullptr);
  ASSERT_EQ(row, 0);
  ASSERT_EQ(col, 0);
  ASSERT_TRUE(T->FInplaceEditor->Focused());

  KeyClick(Qt::Key_A);
  KeyClick(Qt::Key_B);
  EXPECT_EQ(CellText(0, 0), u"kab");
  KeyClick(Qt::Key_Tab);
  ASSERT_NE(T->GetEditedCell(row, col), nullptr);
  EXPECT_EQ(std::make_pair(row, col), std::make_pair(0, 1));
  ASSERT_TRUE(T->FInplaceEditor->Focused());
  KeyClick(Qt::Key_C);
  // Tab enters the next cell with the caret at its start.
  EXPECT_EQ(CellText(0, 1), u"cl");

  // "c", "b", "a" go in that order.
  const std::u16string expected[][2] = {{u"kab", u"l"}, {u"ka", u"l"}, {u"k", u"l"}};
  for (const auto& step : expected) {
    KeyClick(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(CellText(0, 0), step[0]);
    EXPECT_EQ(CellText(0, 1), step[1]);
  }
  T->DestroyInplace(true);
  EXPECT_EQ(Rvf(), before);
}

TEST_F(CellEditorWindowTest, MiddleButtonInACellShowsThePanOrigin) {
  E->SetControlStyle(E->ControlStyle() + TControlStyle{csPannable});
  T->EditCell(1, 1);
  ASSERT_NE(T->FInplaceEditor, nullptr);
  QApplication::processEvents();
  QWidget* cell = T->FInplaceEditor->Widget()->Client;
  QTest::mousePress(cell, Qt::MiddleButton, {}, QPoint(4, 4));
  QApplication::processEvents();
  TPanningWindow* pan = TPanningWindow::Active();
  ASSERT_NE(pan, nullptr);
  EXPECT_EQ(pan->PannedControl(), E);
  // A borderless tool window on screen, centred where the pan started.
  QWidget* mark = pan->Widget()->Widget;
  EXPECT_TRUE(mark->isVisible());
  EXPECT_TRUE(mark->windowFlags() & Qt::ToolTip);
  POINT p{0, 0};
  GetCursorPos(&p);
  const QRect g = mark->geometry();
  EXPECT_EQ(g.left() + g.width() / 2, p.x);
  EXPECT_EQ(g.top() + g.height() / 2, p.y);
  // Any button ends it; the mark goes with it.
  QTest::mouseRelease(cell, Qt::MiddleButton, {}, QPoint(4, 4));
  SendMessage(pan->WindowHandle(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  QApplication::processEvents();
  EXPECT_EQ(TPanningWindow::Active(), nullptr);
  T->DestroyInplace(true);
}

}  // namespace

