// Pasting into a shown editor through Qt's own events, from data that another program put on the
// desktop's clipboard: Ctrl+V takes the plain text beside HTML and a link, and RTF alone goes to
// the RTF reader, which refuses it while none is installed, leaving the document as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "Forms.h"
#include "GuiApplication.h"
#include "RVClasses.h"
#include "RVFReader.h"
#include "RVEdit.h"
#include "RVStyle.h"
#include "ShownEditor.h"
#include "SysUtils.h"
#include "WindowInternal.h"

namespace {

class PasteWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ShowEditorWithText(Form, Style, u"alpha beta", E, 220, 320, 200));
    E->SetFocus();
    QApplication::processEvents();
  }
  void TearDown() override {
    Form.reset();
    QApplication::processEvents();
  }
  // Another program's data on the desktop's clipboard, then Ctrl+V in the editor's window.
  void PasteFromOutside(QMimeData* Data) {
    QGuiApplication::clipboard()->setMimeData(Data);
    QApplication::processEvents();
    QTest::keyClick(E->Widget()->Client, Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
  }
  std::string RVF() {
    TRVMemoryStream s;
    E->SaveRVFToStream(s, false);
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  }

  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  RUrozEzadEdit* E = nullptr;
};

TEST_F(PasteWindowTest, CtrlVPastesThePlainTextThatABrowserPutBesideHTMLAndALink) {
  auto* data = new QMimeData();
  data->setHtml(QStringLiteral("<b>bold</b> words"));
  data->setText(QStringLiteral("bold words"));
  const std::u16string link = u"https://example.com/page\nPage";
  data->setData(QStringLiteral("text/x-moz-url"),
                QByteArray(reinterpret_cast<const char*>(link.data()), static_cast<qsizetype>(link.size() * 2)));
  E->SetSelectionBounds(0, 11, 0, 11);
  PasteFromOutside(data);
  EXPECT_EQ(E->GetItemTextW(0), u"alpha betabold words");
  EXPECT_EQ(E->ItemCount(), 1);
}

TEST_F(PasteWindowTest, RTFAloneGoesToTheRTFReaderAndARefusalChangesNothing) {
  const std::string before = RVF();
  auto* data = new QMimeData();
  data->setData(QStringLiteral("text/rtf"), QByteArray("{\\rtf1 hello}"));
  // The RTF reader's seam, here one that reads nothing and reports a damaged block.
  const TRVRTFReadingHooks saved = RVGetRTFReadingHooks();
  TRVRTFReadingHooks hooks = saved;
  std::string read;
  hooks.InsertFromStream = [&](TRVRTFReaderProperties*, TStream& Stream, TCustomRVData*, Integer& Index) {
    read.assign(static_cast<size_t>(Stream.Size() - Stream.Position()), '\0');
    Stream.ReadBuffer(read.data(), static_cast<Integer>(read.size()));
    Index = -1;
    return rtf_ec_UnmatchedBrace;
  };
  RVSetRTFReadingHooks(hooks);
  PasteFromOutside(data);
  RVSetRTFReadingHooks(saved);
  EXPECT_EQ(read, "{\\rtf1 hello}");
  EXPECT_EQ(RVF(), before);
  EXPECT_EQ(E->UndoAction(), rvutNone);
}

}  // namespace
