// Dropping into a shown editor through Qt's own drag events: plain text and then a file list
// naming a picture land where they are dropped, text in UTF-8 lands under every type that
// programs offer it under, and a drag that leaves takes its drop caret out of the window's back
// buffer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <string>

#include "DCInternal.h"
#include "Forms.h"
#include "GuiApplication.h"
#include "RVEdit.h"
#include "RVStyle.h"
#include "ShownEditor.h"
#include "WindowInternal.h"

namespace {

// Shows an editor holding "abcd" and sends hand-made drag events straight to its client widget, so
// no real drag loop or pointer is needed. A test turns a caret position into a client point, then
// either drops there or only enters, and reads back the items, the selection or the pixels of the
// back buffer. Enter leaves its result in Accepted, while DropAt returns the action that was
// taken.
class DropWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ShowEditorWithText(Form, Style, u"abcd", E, 220, 320, 200));
  }
  void TearDown() override {
    Form.reset();
    QApplication::processEvents();
  }
  QWidget* Client() { return E->Widget()->Client; }
  // The client point of a caret position in the first line.
  QPoint At(Integer ItemNo, Integer Offs) {
    // GetCoordsOf gives document coordinates, so the scroll offsets are subtracted. The vertical
    // middle of the line keeps the point clear of its edges.
    Integer x = 0, top = 0, bottom = 0;
    E->RVData->GetCoordsOf(ItemNo, Offs, x, top, bottom);
    return QPoint(x - E->RVData->GetHOffs(), (top + bottom) / 2 - E->RVData->GetVOffs());
  }
  void Enter(QMimeData* Data, QPoint P) {
    QDragEnterEvent enter(P, Qt::CopyAction | Qt::MoveAction, Data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent returns once the event is handled, so the events can live on the stack and
    // acceptance can be read straight afterwards.
    QApplication::sendEvent(Client(), &enter);
    QDragMoveEvent move(P, Qt::CopyAction | Qt::MoveAction, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Client(), &move);
    Accepted = move.isAccepted();
  }
  // Runs the enter and move steps first, as a drag would, and reports a refused drop as
  // IgnoreAction.
  Qt::DropAction DropAt(QMimeData* Data, QPoint P) {
    Enter(Data, P);
    QDropEvent drop(QPointF(P), Qt::CopyAction | Qt::MoveAction, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Client(), &drop);
    QApplication::processEvents();
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
  }
  // The selection as "item:offset-item:offset".
  std::string Selection() {
    Integer a = 0, ao = 0, b = 0, bo = 0;
    E->GetSelectionBounds(a, ao, b, bo, true);
    return std::to_string(a) + ":" + std::to_string(ao) + "-" + std::to_string(b) + ":" + std::to_string(bo);
  }
  QImage Buffer() {
    // A deep copy, since later painting would otherwise change a picture taken earlier.
    TGdiBitmap* b = BitmapFromHandle(FlushedBuffer(WindowFromHandle(E->WindowHandle())));
    return b && b->Image ? b->Image->copy() : QImage();
  }

  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  RUrozEzadEdit* E = nullptr;
  bool Accepted = false;
};

TEST_F(DropWindowTest, TextAndThenAPictureFileLandWhereTheyAreDropped) {
  QMimeData text;
  text.setText(QStringLiteral("xy"));
  EXPECT_EQ(DropAt(&text, At(0, 3)), Qt::CopyAction);
  ASSERT_EQ(E->RVData->ItemCount(), 1);
  // Offsets count from 1, so offset 3 lies between b and c; the two dropped characters end up
  // selected as 3 to 5.
  EXPECT_EQ(E->RVData->GetItemTextW(0), u"abxycd");
  EXPECT_EQ(Selection(), "0:3-0:5");

  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QStringLiteral(TEST_DATA_DIR "/pictures/alpha.png"))});
  EXPECT_EQ(DropAt(&files, At(0, 1)), Qt::CopyAction);
  ASSERT_EQ(E->RVData->ItemCount(), 2);
  // Offset 1 is before the first character, so the picture becomes item 0 and the text moves to
  // item 1.
  EXPECT_LT(E->RVData->GetItemStyle(0), 0);
  EXPECT_EQ(E->RVData->GetItemTextW(1), u"abxycd");
  EXPECT_EQ(E->UndoAction(), rvutInsert);
}

TEST_F(DropWindowTest, UTF8TextLandsUnderEveryTypeItIsOfferedAs) {
  const char* types[] = {"UTF8_STRING", "text/plain", "text/plain;charset=utf-8"};
  for (const char* type : types) {
    SCOPED_TRACE(type);
    QMimeData data;
    // The line break splits the paragraph: the first part joins "ab", the second goes before "cd".
    data.setData(QString::fromLatin1(type), QByteArray("\xc3\xbc\xe2\x98\x83\n\xc3\x9f"));
    EXPECT_EQ(DropAt(&data, At(0, 3)), Qt::CopyAction);
    ASSERT_EQ(E->RVData->ItemCount(), 2);
    EXPECT_EQ(E->RVData->GetItemTextW(0), u"ab\u00fc\u2603");
    EXPECT_EQ(E->RVData->GetItemTextW(1), u"\u00dfcd");
    // Brings back "abcd", so the next type is dropped into the same text.
    E->Undo();
    ASSERT_EQ(E->RVData->ItemCount(), 1);
    EXPECT_EQ(E->RVData->GetItemTextW(0), u"abcd");
  }
}

TEST_F(DropWindowTest, ADragThatLeavesTakesItsCaretOutOfTheBackBuffer) {
  E->Invalidate();
  E->Update();
  QApplication::processEvents();
  const QImage before = Buffer();
  QMimeData text;
  text.setText(QStringLiteral("xy"));
  Enter(&text, At(0, 3));
  EXPECT_TRUE(Accepted);
  // Also fails if no buffer was found, as two null images compare equal.
  EXPECT_NE(Buffer(), before);
  QDragLeaveEvent leave;
  QApplication::sendEvent(Client(), &leave);
  EXPECT_EQ(Buffer(), before);
  EXPECT_EQ(E->RVData->GetItemTextW(0), u"abcd");
}

}  // namespace
