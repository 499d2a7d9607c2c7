// A viewer in a real window: a form holding a viewer that fills it is shown, a document is loaded
// from RVF, the form is resized and the viewer scrolled through Qt's own events, and what the
// viewer's window shows is compared with reference pictures (tests/data/viewer). The references
// are written anew, after a change that is meant, with RV_UPDATE_VIEWER_REFERENCES=1 (look at
// them before committing).
//
// Under CI (the CI variable set) the program runs on a virtual X server of its own when one can
// be started, so that the window goes through a real window system; elsewhere on Qt's offscreen
// platform. Both show the same pixels: the viewer draws into its own back buffer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "Classes.h"
#include "Forms.h"
#include "GuiApplication.h"
#include "RVListInfo.h"
#include "RVParaInfo.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "RVStyleValues.h"
#include "SysUtils.h"
#include "VazeVeda.h"
#include "VirtualXServer.h"
#include "WindowInternal.h"

namespace {

const std::string kData = std::string(TEST_DATA_DIR) + "/viewer/";

// The style sheet the fixture's style numbers refer to: the default text styles (non-antialiased
// text, so that pictures do not depend on the rasterizer's smoothing), a plain paragraph, a
// right-to-left one and one with a dotted tab stop, and a numbered list.
void MakeStyleSheet(TRVStyle& style) {
  style.SetFontQuality(fqNonAntialiased);
  style.ParaStyles()->Clear();
  style.ParaStyles()->Add();
  style.ParaStyles()->Add()->SetBiDiMode(rvbdRightToLeft);
  TRVTabInfo* tab = style.ParaStyles()->Add()->Tabs()->Add();
  tab->SetPosition(160);
  tab->SetLeader(u".");
  TRVListLevel* level = style.ListStyles()->Add()->Levels()->Add();
  level->SetListType(rvlstDecimal);
  level->SetFormatString(u"%0:s.");
  level->SetLeftIndent(24);
  level->SetMarkerIndent(6);
}

bool LoadFixture(TCustomVazeVeda* viewer, const char* name) {
  TFileStream file(UTF8ToString(kData + name), fmOpenRead);
  TColor color = clNone;
  return viewer->RVData->LoadRVFFromStream(file, color, nullptr, nullptr);
}

// One line a draw item: what a layout is made of.
std::string Layout(TCustomRVFormattedData& d) {
  std::ostringstream o;
  for (Integer i = 0; i < d.DrawItems.Count(); ++i) {
    TRVDrawLineInfo* di = d.DrawItems[i];
    o << di->ItemNo << ":" << di->Offs << "+" << di->TextLength << " base" << di->BaseLine << " @" << di->Left << "," << di->Top << " " << di->Width
      << "x" << di->Height << (di->FromNewLine ? " nl" : "") << (di->FromNewPara ? " np" : "") << "\n";
  }
  o << "height " << d.DocumentHeight << " width " << d.DocumentWidth << "\n";
  return o.str();
}

class ViewerWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    RVEnsureGuiApplication();
    MakeStyleSheet(Style);
    Form = std::make_unique<TForm>();
    Form->SetBounds(30, 30, 600, 360);
    V = new RUrozEzad(Form.get());
    V->SetParent(Form.get());
    V->SetStyle(&Style);
    V->SetBounds(0, 0, Form->ClientWidth(), Form->ClientHeight());
    // The viewer fills the form, as an application lays it out.
    Form->OnResize = [this](TObject*) { V->SetBounds(0, 0, Form->ClientWidth(), Form->ClientHeight()); };
  }
  void TearDown() override {
    Form.reset();
    QApplication::processEvents();
  }
  void ShowForm() {
    Form->Show();
    QWidget* top = Form->Widget()->Widget;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    QApplication::processEvents();
  }
  // Resizes the form's window as the window system does: Qt tells it its new size.
  void ResizeWindow(int width, int height) {
    QWidget* top = Form->Widget()->Widget;
    top->resize(width, height);
    QResizeEvent e(QSize(width, height), top->size());
    QApplication::sendEvent(top, &e);
    QApplication::processEvents();
  }
  QImage Shown() {
    QApplication::processEvents();
    return V->Widget()->Client->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  void ExpectReference(const QImage& shown, const char* name) {
    const std::string file = kData + name + ".png";
    if (const char* update = std::getenv("RV_UPDATE_VIEWER_REFERENCES"); update && *update == '1') {
      shown.save(QString::fromStdString(file));
      GTEST_SKIP() << "reference written: " << file;
    }
    QImage expected(QString::fromStdString(file));
    ASSERT_FALSE(expected.isNull()) << file;
    expected = expected.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size(), shown.size()) << file;
    int count = 0, left = shown.width(), top = shown.height(), right = -1, bottom = -1;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if ((shown.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF)) {
          ++count;
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    EXPECT_EQ(count, 0) << file << ": pixels differ in (" << left << ", " << top << ") - (" << right << ", " << bottom
                        << ")";
  }
  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  RUrozEzad* V = nullptr;
};

TEST_F(ViewerWindowTest, ShowsReWrapsAndScrollsALoadedDocument) {
  ASSERT_TRUE(LoadFixture(V, "mixed.rvf"));
  ShowForm();
  // Loading never formats: the application asks for it.
  V->Format();
  ASSERT_GT(V->RVData->DrawItems.Count(), 0);
  EXPECT_EQ(V->RVData->GetWidth(), V->ClientWidth());
  ExpectReference(Shown(), "mixed_600");

  // Narrower: the document wraps again, as a fresh viewer of that width lays it out.
  ResizeWindow(300, 100);
  ASSERT_EQ(V->Width(), 300);
  {
    RUrozEzad fresh;
    fresh.SetStyle(&Style);
    fresh.SetBounds(0, 0, V->Width(), V->Height());
    ASSERT_TRUE(LoadFixture(&fresh, "mixed.rvf"));
    fresh.HandleNeeded();
    ASSERT_EQ(fresh.ClientWidth(), V->ClientWidth());
    EXPECT_EQ(Layout(*V->RVData), Layout(*fresh.RVData));
  }
  ExpectReference(Shown(), "mixed_300");

  // A wheel notch down scrolls by the wheel step; the window shows what a repaint shows.
  QWidget* client = V->Widget()->Client;
  QPoint at(40, 40);
  QWheelEvent notch(at, client->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(client, &notch);
  EXPECT_EQ(V->VPos, 2);
  const QImage scrolled = Shown();
  V->Invalidate();
  V->Update();
  EXPECT_TRUE(scrolled == Shown());
  ExpectReference(scrolled, "mixed_300_scrolled");
}

}  // namespace

int main(int argc, char** argv) { return RVWindowTestMain(argc, argv); }
