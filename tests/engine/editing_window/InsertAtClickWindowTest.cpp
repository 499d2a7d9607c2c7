// An insertion through the editor in a shown window: a click between two letters, through Qt's
// own mouse events, places the caret, and a picture inserted then goes in at that point.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>

#include "Forms.h"
#include "Graphics.h"
#include "GuiApplication.h"
#include "RVEdit.h"
#include "DLines.h"
#include "RVStyle.h"
#include "WindowInternal.h"

namespace {

TEST(InsertAtClickWindowTest, APictureGoesInWhereTheClickPutTheCaret) {
  RVEnsureGuiApplication();
  TRVStyle style;
  auto form = std::make_unique<TForm>();
  form->SetBounds(40, 40, 420, 200);
  auto* editor = new RUrozEzadEdit(form.get());
  editor->SetParent(form.get());
  editor->SetStyle(&style);
  editor->SetBounds(0, 0, 400, 180);
  editor->AddNL(u"alpha beta", 0, 0);
  form->Show();
  QWidget* top = form->Widget()->Widget;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
  top->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  editor->Format();
  QApplication::processEvents();

  // The point between "alph" and "a": the caret stop there, in the middle of the line. The caret
  // goes back to the start before the click.
  TRVEditRVData* data = editor->EditData();
  data->SetSelectionBounds(0, 5, 0, 5);
  const Integer stopX = data->CharEnds->Items(data->CaretOffs)->X;
  data->SetSelectionBounds(0, 1, 0, 1);
  const TRVDrawLineInfo* line = data->DrawItems[0];
  const Integer x = stopX - editor->HScrollPos();
  const Integer y = line->Top + line->Height / 2 - editor->VScrollPos() * editor->VSmallStep();
  QTest::mouseClick(editor->Widget()->Client, Qt::LeftButton, {}, QPoint(x, y));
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
