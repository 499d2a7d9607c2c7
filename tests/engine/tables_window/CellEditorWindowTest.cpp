// The cell editor in a shown editor, through Qt's own events: a click into a table cell, typing,
// Tab to the next cell and Ctrl+Z undoing the typing one character at a time, with the posted
// messages of the editors handled by the event loop in between; saving while a cell is open;
// Ctrl+Tab in a cell; a drag from the desktop over the cell being edited.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <string>

#include "Controls.h"
#include "Forms.h"
#include "GuiApplication.h"
#include "RVDragDrop.h"
#include "RVEdit.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "RVTableInplaceEdit.h"
#include "ShownTable.h"
#include "WinUser.h"
#include "WindowInternal.h"

namespace {

class CellEditorWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ShowEditorWithTable(Form, Style, E, T, 3, 3, [](Integer R, Integer C) {
      return TRVUnicodeString(1, static_cast<char16_t>(u'k' + R * 3 + C));
    }));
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
  // The middle of cell (Row, Col) in the client area of the editor.
  QPoint InCell(Integer Row, Integer Col) {
    Integer x = 0, y = 0;
    E->RVData->GetItemClientCoords(1, x, y);
    TRVTableCellData* cell = T->GetCells(Row, Col);
    return QPoint(x + cell->Left() + cell->Width() / 2, y + cell->Top() + cell->Height() / 2);
  }
  // A click and keys through the window, as the window system hands them to Qt (Qt picks the
  // widget: the one under the pointer, or the one with the focus).
  void ClickInWindow(QPoint Client) {
    QWidget* top = Form->Widget()->Widget;
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, E->Widget()->Client->mapTo(top, Client));
    QApplication::processEvents();
  }
  void KeyInWindow(Qt::Key Key, Qt::KeyboardModifiers Modifiers = {}) {
    QTest::keyClick(Form->Widget()->Widget->windowHandle(), Key, Modifiers);
    QApplication::processEvents();
  }
  // Bytes loaded into an editor of their own: the text of cell (Row, Col) of its table, and what
  // it saves.
  std::pair<std::u16string, std::string> Reloaded(const std::string& Bytes, Integer Row, Integer Col) {
    RUrozEzadEdit other(nullptr);
    other.SetStyle(&Style);
    TRVMemoryStream in;
    in.WriteString(Bytes);
    in.SetPosition(0);
    EXPECT_TRUE(other.LoadRVFFromStream(in));
    std::u16string text;
    if (auto* t = other.RVData->ItemCount() > 1 ? dynamic_cast<TRVTableItemInfo*>(other.RVData->GetItem(1)) : nullptr)
      for (Integer i = 0; i < t->GetCells(Row, Col)->ItemCount(); ++i) text += t->GetCells(Row, Col)->GetItemTextW(i);
    TRVMemoryStream out;
    other.SaveRVFToStream(out, false);
    return {text, std::string(static_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()))};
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

// Saved while a cell is open, the document is what it shows: a click into a cell saves the
// bytes saved before it; typed text is in the file, and a reload gives the same document.
TEST_F(CellEditorWindowTest, SavingWithACellOpen) {
  const std::string before = Rvf();
  ClickInWindow(InCell(1, 2));
  Integer row = -1, col = -1;
  ASSERT_NE(T->GetEditedCell(row, col), nullptr);
  ASSERT_EQ(std::make_pair(row, col), std::make_pair(1, 2));
  EXPECT_EQ(Rvf(), before);
  KeyInWindow(Qt::Key_X);
  KeyInWindow(Qt::Key_Y);
  const std::u16string shown = CellText(1, 2);
  EXPECT_EQ(shown.size(), 3u);
  EXPECT_NE(shown.find(u"xy"), std::u16string::npos);
  const std::string typed = Rvf();
  EXPECT_EQ(Reloaded(typed, 1, 2), std::make_pair(shown, typed));
  T->DestroyInplace(true);
  EXPECT_EQ(Rvf(), typed);
}

// Ctrl+Tab in a cell types what the editor types for Tab (a tab item), and the editor stays. The
// window system hands over the four key events at once (Ctrl goes up before the event loop gets
// to the character that the key posts), as it does when the keys come quickly.
TEST_F(CellEditorWindowTest, CtrlTabInACellTypesATab) {
  ClickInWindow(InCell(0, 1));
  Integer row = -1, col = -1;
  ASSERT_NE(T->GetEditedCell(row, col), nullptr);
  TCustomRVData* data = T->FInplaceEditor->RVData;
  const Integer items = data->ItemCount();
  QWidget* focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr);
  QCoreApplication::postEvent(focused, new QKeyEvent(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier));
  QCoreApplication::postEvent(focused, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier));
  QCoreApplication::postEvent(focused, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Tab, Qt::ControlModifier));
  QCoreApplication::postEvent(focused, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier));
  QApplication::processEvents();
  Application()->ProcessMessages();
  ASSERT_NE(T->GetEditedCell(row, col), nullptr);
  EXPECT_EQ(std::make_pair(row, col), std::make_pair(0, 1));
  EXPECT_EQ(data->ItemCount(), items + 1);
  bool tab = false;
  for (Integer i = 0; i < data->ItemCount(); ++i) tab = tab || data->GetItem(i)->StyleNo == -12;
  EXPECT_TRUE(tab);
}

// Text dragged from another program over the cell being edited: the drop caret follows it in
// the cell, the outer editor's drag-over handler hears of it at the point of its own client
// area, and its refusal refuses the drop there.
TEST_F(CellEditorWindowTest, ADragOverTheEditedCellMovesItsDropCaret) {
  T->GetCells(1, 1)->Clear();
  T->GetCells(1, 1)->AddNL(u"abcdefgh", 0, 0);
  E->Format();
  T->EditCell(1, 1);
  QApplication::processEvents();
  auto* editor = dynamic_cast<TCustomVazeVedaEdit*>(T->FInplaceEditor);
  ASSERT_NE(editor, nullptr);
  std::vector<std::pair<TPoint, TDragState>> heard;
  bool refuse = false;
  E->OnDragOver = [&](TObject* Sender, TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
    EXPECT_EQ(Sender, E);
    EXPECT_NE(Source, nullptr);
    heard.emplace_back(TPoint(X, Y), State);
    if (refuse) Accept = false;
  };
  QWidget* client = editor->Widget()->Client;
  TRVEditRVData* data = editor->EditData();
  // A point just right of the caret stop before offset Offs of the cell's text.
  auto at = [&](Integer Offs) {
    Integer x = 0, top = 0, bottom = 0;
    data->GetCoordsOf(0, Offs, x, top, bottom);
    const TPoint p = editor->DocumentToClient(TPoint(x + 1, (top + bottom) / 2));
    return QPoint(p.X, p.Y);
  };
  auto caret = [&] {
    TRVDragDropCaretInfo* info = data->GetDragDropCaretInfo();
    return info && info->RVData ? info->ItemOffs : -1;
  };
  QMimeData mime;
  mime.setText(QStringLiteral("dropped"));
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent enter(at(2), actions, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(client, &enter);
  QDragMoveEvent first(at(2), actions, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(client, &first);
  QApplication::processEvents();
  EXPECT_TRUE(first.isAccepted());
  EXPECT_EQ(caret(), 2);
  QDragMoveEvent second(at(7), actions, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(client, &second);
  QApplication::processEvents();
  EXPECT_TRUE(second.isAccepted());
  EXPECT_EQ(caret(), 7);
  refuse = true;
  QDragMoveEvent refused(at(4), actions, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(client, &refused);
  EXPECT_FALSE(refused.isAccepted());
  QDragLeaveEvent leave;
  QApplication::sendEvent(client, &leave);
  QApplication::processEvents();
  ASSERT_EQ(heard.size(), 5u);
  const TDragState states[] = {dsDragEnter, dsDragMove, dsDragMove, dsDragMove, dsDragLeave};
  for (size_t i = 0; i < heard.size(); ++i) EXPECT_EQ(heard[i].second, states[i]) << i;
  // The points of the outer editor's client area: the cell editor's moved by its place.
  EXPECT_EQ(heard[2].first, TPoint(at(7).x() + editor->Left(), at(7).y() + editor->Top()));
  E->OnDragOver = nullptr;
  T->DestroyInplace(true);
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

