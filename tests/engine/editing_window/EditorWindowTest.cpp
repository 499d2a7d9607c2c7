// The editor in a shown window beside another widget, through Qt's own events: a click gives the
// editor the focus and shows its caret in the back buffer, Tab stays in an editor that wants
// tabs, a click in the other widget takes the focus and the caret away again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QWidget>
#include <memory>
#include <utility>

#include "Forms.h"
#include "GuiApplication.h"
#include "RVEdit.h"
#include "DCInternal.h"
#include "RVStyle.h"
#include "StdCtrls.h"
#include "RVClasses.h"
#include "WindowInternal.h"
#include "engine/editing/CaretPixels.h"

namespace {

class EditorWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    RVEnsureGuiApplication();
    Form = std::make_unique<TForm>();
    Form->SetBounds(40, 40, 480, 220);
    E = new RUrozEzadEdit(Form.get());
    E->SetParent(Form.get());
    E->SetStyle(&Style);
    E->SetBounds(0, 0, 320, 200);
    E->SetTabStop(true);
    Other = new TEdit(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(340, 10, 120, 24);
    Other->SetTabStop(true);
    E->AddNL(u"alpha beta", 0, 0);
    Form->Show();
    QWidget* top = Form->Widget()->Widget;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    E->Format();
    QApplication::processEvents();
  }
  void TearDown() override {
    SetCaretBlinkTime(530);
    Form.reset();
    QApplication::processEvents();
  }
  QWidget* Client() { return E->Widget()->Client; }
  QImage Buffer() {
    TGdiBitmap* b = BitmapFromHandle(FlushedBuffer(WindowFromHandle(E->WindowHandle())));
    return b && b->Image ? b->Image->copy() : QImage();
  }

  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  RUrozEzadEdit* E = nullptr;
  TEdit* Other = nullptr;
};

TEST_F(EditorWindowTest, ClickFocusesTabStaysAndAClickElsewhereTakesTheFocus) {
  // The caret stays put while the test looks at it.
  SetCaretBlinkTime(60000);
  const QImage before = Buffer();
  QTest::mouseClick(Client(), Qt::LeftButton, {}, QPoint(30, 12));
  QApplication::processEvents();
  ASSERT_TRUE(E->Focused());
  EXPECT_EQ(GetFocus(), E->WindowHandle());
  const TRVCaretState caret = RVGetCaretState();
  ASSERT_EQ(caret.Owner, E->WindowHandle());
  ASSERT_TRUE(caret.Drawn);
  const RECT& r = caret.Rect;
  EXPECT_GT(r.bottom - r.top, 0);
  EXPECT_EQ(CaretPixelChanges(before, Buffer(), r), std::make_pair(int((r.right - r.left) * (r.bottom - r.top)), 0));

  // rvoWantTabs (the default): Tab is the editor's.
  QTest::keyClick(Client(), Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_TRUE(E->Focused());
  EXPECT_FALSE(Other->Focused());
  // It typed a tab; taken back, the document looks as before.
  EXPECT_EQ(E->UndoAction(), rvutInsert);
  E->Undo();
  QApplication::processEvents();

  QTest::mouseClick(Other->Widget()->Widget, Qt::LeftButton, {}, QPoint(10, 10));
  QApplication::processEvents();
  EXPECT_TRUE(Other->Focused());
  EXPECT_FALSE(E->Focused());
  EXPECT_EQ(RVGetCaretState().Owner, nullptr);
  EXPECT_TRUE(Buffer() == before);

  // Without rvoWantTabs the form moves the focus on with Tab.
  E->SetFocus();
  E->SetEditorOptions(TRVEditorOptions{rvoCtrlJumps});
  QTest::keyClick(Client(), Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_TRUE(Other->Focused());
}

}  // namespace

namespace {

std::string RVFOf(RUrozEzadEdit* E) {
  TRVMemoryStream stream;
  E->SaveRVFToStream(stream, false);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

TEST_F(EditorWindowTest, PreeditTextShowsOverTheCaretAndStaysOutOfTheDocument) {
  SetCaretBlinkTime(60000);
  QTest::mouseClick(Client(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QApplication::processEvents();
  ASSERT_TRUE(E->Focused());
  const std::string rvf = RVFOf(E);
  const QImage plain = Client()->grab().toImage();
  QInputMethodEvent preedit(QString::fromUtf16(u"\u306B\u307B"), {});
  QApplication::sendEvent(Client(), &preedit);
  QApplication::processEvents();
  const QImage shown = Client()->grab().toImage();
  // The window shows the pre-edit text; the document and its image are as they were.
  EXPECT_NE(shown, plain);
  EXPECT_EQ(RVFOf(E), rvf);
  const QRect cursor = Client()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_GT(cursor.height(), 0);
  // Cancelled: the overlay goes.
  QInputMethodEvent cancel(QString(), {});
  QApplication::sendEvent(Client(), &cancel);
  QApplication::processEvents();
  EXPECT_EQ(Client()->grab().toImage(), plain);
  EXPECT_EQ(RVFOf(E), rvf);
  // A commit goes into the document at the caret.
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf16(u"\u65E5\u672C"));
  QApplication::sendEvent(Client(), &commit);
  QApplication::processEvents();
  EXPECT_NE(E->RVData->GetItemTextW(0).find(u"\u65E5\u672C"), TRVUnicodeString::npos);
}

TEST_F(EditorWindowTest, KeysTypeEraseUndoAndTakeAltCodes) {
  QTest::mouseClick(Client(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QApplication::processEvents();
  ASSERT_TRUE(E->Focused());
  E->SetSelectionBounds(0, 1, 0, 1);
  QTest::keyClicks(Client(), "Hello");
  QApplication::processEvents();
  EXPECT_EQ(E->RVData->GetItemTextW(0), u"Helloalpha beta");
  QTest::keyClick(Client(), Qt::Key_Backspace);
  EXPECT_EQ(E->RVData->GetItemTextW(0), u"Hellalpha beta");
  // Ctrl+Z gives the erased character back, Ctrl+Shift+Z erases it again.
  QTest::keyClick(Client(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(E->RVData->GetItemTextW(0), u"Helloalpha beta");
  QTest::keyClick(Client(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(E->RVData->GetItemTextW(0), u"Hellalpha beta");
  // Alt held, keypad 0, 2, 3, 3, Alt let go.
  auto key = [&](QEvent::Type type, Qt::Key k, Qt::KeyboardModifiers mods) {
    QKeyEvent e(type, k, mods);
    QApplication::sendEvent(Client(), &e);
  };
  key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
  for (Qt::Key k : {Qt::Key_0, Qt::Key_2, Qt::Key_3, Qt::Key_3}) {
    key(QEvent::KeyPress, k, Qt::AltModifier | Qt::KeypadModifier);
    key(QEvent::KeyRelease, k, Qt::AltModifier | Qt::KeypadModifier);
  }
  key(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
  QApplication::processEvents();
  EXPECT_EQ(E->RVData->GetItemTextW(0), u"Hell\u00E9alpha beta");
  // Ctrl+Z takes the inserted character back.
  QTest::keyClick(Client(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(E->RVData->GetItemTextW(0), u"Hellalpha beta");
}

}  // namespace

namespace {

// Undo and redo of typing repaint only the lines they format again: what the window shows then
// is what a repaint of the whole view shows, also when the paragraph loses or gains a line and
// the lines below it move.
TEST_F(EditorWindowTest, UndoAndRedoOfTypingShowWhatAWholeRepaintShows) {
  E->Clear();
  E->AddNL(u"first paragraph", 0, 0);
  E->AddNL(u"the second paragraph takes typed letters at its end", 0, 0);
  for (int i = 0; i < 6; ++i) E->AddNL(u"a paragraph below that moves", 0, 0);
  E->Format();
  const Integer end = Integer(E->RVData->GetItemTextW(1).size()) + 1;
  E->SetSelectionBounds(1, end, 1, end);
  auto key = [&](WORD Vk, bool Ctrl, bool Shift, Char Ch) {
    BYTE state[256] = {};
    if (Ctrl) state[VK_CONTROL] = 0x80;
    if (Shift) state[VK_SHIFT] = 0x80;
    SetKeyboardState(state);
    E->Perform(WM_KEYDOWN, Vk, 1);
    if (Ch) E->Perform(WM_CHAR, Ch, 1);
    E->Perform(WM_KEYUP, Vk, 1 | (1 << 30));
    BYTE none[256] = {};
    SetKeyboardState(none);
    QApplication::processEvents();
  };
  auto expectWholeRepaint = [&](const char* When) {
    SCOPED_TRACE(When);
    const QImage shown = Buffer();
    E->Refresh();
    QApplication::processEvents();
    EXPECT_TRUE(shown == Buffer());
  };
  // Letters until the paragraph wraps onto a second line.
  const Integer drawItems = E->RVData->DrawItems.Count();
  int typed = 0;
  while (E->RVData->DrawItems.Count() == drawItems && typed < 200) {
    key('W', false, false, u'w');
    ++typed;
  }
  ASSERT_GT(E->RVData->DrawItems.Count(), drawItems);
  const QImage wrapped = Buffer();
  key('Z', true, false, 26);
  ASSERT_EQ(E->RVData->DrawItems.Count(), drawItems);
  expectWholeRepaint("undo that takes the line away");
  key('Z', true, false, 26);
  expectWholeRepaint("undo inside the line");
  key('Z', true, true, 26);
  expectWholeRepaint("redo inside the line");
  key('Z', true, true, 26);
  expectWholeRepaint("redo that wraps again");
  EXPECT_TRUE(Buffer() == wrapped);
  // A selection shown elsewhere goes with the undo.
  const QImage unselected = Buffer();
  E->SetSelectionBounds(3, 1, 4, 5);
  E->Refresh();
  QApplication::processEvents();
  ASSERT_FALSE(Buffer() == unselected);
  E->Undo();
  QApplication::processEvents();
  expectWholeRepaint("undo with a selection below");
}

}  // namespace
