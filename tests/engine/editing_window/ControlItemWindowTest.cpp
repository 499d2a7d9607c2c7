// A control inside a shown editor, through Qt's own events: its line-edit widget resized by Qt
// makes the document's layout follow it, and after scrolling it still sits in its draw item.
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
#include "StdCtrls.h"
#include "WindowInternal.h"

namespace {

// Puts a line edit into an editor as its last item, below twelve paragraphs, and checks the
// agreement in both directions. Resizing the Qt widget must reach the control and then the draw
// item, and scrolling the editor must move the widget. Events are processed after each step,
// before anything is compared.
TEST(ControlItemWindowTest, AHostedLineEditResizedByQtIsFollowedByTheLayout) {
  RVEnsureGuiApplication();
  TRVStyle style;
  auto form = std::make_unique<TForm>();
  form->SetBounds(40, 40, 420, 240);
  auto* e = new RUrozEzadEdit(form.get());
  e->SetParent(form.get());
  e->SetStyle(&style);
  e->SetBounds(0, 0, 400, 200);
  for (int i = 0; i < 12; ++i) e->AddNL(u"a paragraph that gives the editor something to scroll", 0, 0);
  auto* edit = new TEdit(e);
  edit->SetBounds(0, 0, 60, 22);
  e->AddControl(u"edit", edit, -1, rvvaBaseline);
  form->Show();
  QWidget* top = form->Widget()->Widget;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
  e->Format();
  QApplication::processEvents();
  TRVEditRVData* d = e->EditData();
  const Integer itemNo = d->ItemCount() - 1;
  ASSERT_NE(edit->Widget(), nullptr);
  QWidget* w = edit->Widget()->Widget;

  w->resize(130, 30);
  QApplication::processEvents();
  EXPECT_EQ(edit->Width(), 130);
  EXPECT_EQ(edit->Height(), 30);
  const Integer dNo = d->FindDrawItemByItem(itemNo);
  ASSERT_GE(dNo, 0);
  // The draw item is one pixel larger than the control on every side: 130 + 2 = 132 and 30 + 2 =
  // 32. The position checks below rely on the same pixel.
  EXPECT_EQ(d->DrawItems[dNo]->Width, 132);
  EXPECT_EQ(d->DrawItems[dNo]->Height, 32);

  e->ScrollTo(40);
  QApplication::processEvents();
  const TRVDrawLineInfo* dli = d->DrawItems[dNo];
  EXPECT_EQ(w->x(), dli->Left + 1 - d->GetHOffs());
  EXPECT_EQ(w->y(), d->GetTransformedDItemTop(dNo) + 1 - d->GetVOffs());
  EXPECT_EQ(w->width(), dli->Width - 2);
  // From here on e, edit, d and w must not be used.
  form.reset();
  QApplication::processEvents();
}

}  // namespace
