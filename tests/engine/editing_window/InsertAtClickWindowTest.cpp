// An insertion through the editor in a shown window: a click between two letters, through Qt's
// own mouse events, places the caret, and a picture inserted then goes in at that point.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>

#include "Graphics.h"
#include "ShownEditor.h"

namespace {

TEST(InsertAtClickWindowTest, APictureGoesInWhereTheClickPutTheCaret) {
  TRVStyle style;
  std::unique_ptr<TForm> form;
  RUrozEzadEdit* editor = nullptr;
  ASSERT_TRUE(ShowEditorWithText(form, style, u"alpha beta", editor));

  // The point between "alph" and "a": the caret stop there, in the middle of the line. The caret
  // goes back to the start before the click.
  TRVEditRVData* data = editor->EditData();
  const QPoint point = CaretStopPoint(editor, 0, 5);
  data->SetSelectionBounds(0, 1, 0, 1);
  QTest::mouseClick(editor->Widget()->Client, Qt::LeftButton, {}, point);
  QApplication::processEvents();
  ASSERT_EQ(data->GetCurItemNo(), 0);
  ASSERT_EQ(data->GetOffsetInCurItem(), 5);

  auto* picture = new TBitmap();
  picture->SetSize(12, 12);
  ASSERT_TRUE(editor->InsertPicture(u"", picture, rvvaBaseline));
  QApplication::processEvents();
  ASSERT_EQ(data->ItemCount(), 3);
  EXPECT_EQ(data->GetItemTextW(0), u"alph");
  EXPECT_EQ(data->GetItem(1)->StyleNo, -3);
  EXPECT_EQ(data->GetItemTextW(2), u"a beta");
  // The caret stands after the picture.
  EXPECT_EQ(data->GetCurItemNo(), 1);
  EXPECT_EQ(data->GetOffsetInCurItem(), 1);
  form.reset();
  QApplication::processEvents();
}

}  // namespace
