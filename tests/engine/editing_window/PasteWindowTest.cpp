// Pasting into a shown editor through Qt's own events, from data that another program put on the
// desktop's clipboard: Ctrl+V takes the plain text beside HTML and a link, and RTF alone goes to
// the RTF reader, which refuses it until it exists, leaving the document as it was.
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
#include "RVEdit.h"
#include "RVStyle.h"
#include "SysUtils.h"
#include "WindowInternal.h"

namespace {

// Records what pasting hands over; the RTF goes on to the editor's own reader.
class TRecordingEditor : public RUrozEzadEdit {
 public:
  explicit TRecordingEditor(TComponent* Owner) : RUrozEzadEdit(Owner) {}
  std::vector<std::string> Inserted;

 protected:
  bool PasteInsertText(const TRVUnicodeString& Text) override {
    Inserted.push_back("text:" + UTF8Encode(Text));
    return true;
  }
  bool PasteInsertRTF(TStream& Stream) override {
    std::string bytes(static_cast<size_t>(Stream.Size() - Stream.Position()), '\0');
    Stream.ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    Inserted.push_back("rtf:" + bytes);
    return RUrozEzadEdit::PasteInsertRTF(Stream);
  }
};

class PasteWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    RVEnsureGuiApplication();
    Form = std::make_unique<TForm>();
    Form->SetBounds(40, 40, 420, 220);
    E = new TRecordingEditor(Form.get());
    E->SetParent(Form.get());
    E->SetStyle(&Style);
    E->SetBounds(0, 0, 320, 200);
    E->AddNL(u"alpha beta", 0, 0);
    Form->Show();
    QWidget* top = Form->Widget()->Widget;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    E->Format();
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
  TRecordingEditor* E = nullptr;
};

}  // namespace

TEST_F(PasteWindowTest, CtrlVPastesThePlainTextThatABrowserPutBesideHTMLAndALink) {
  auto* data = new QMimeData();
  data->setHtml(QStringLiteral("<b>bold</b> words"));
  data->setText(QStringLiteral("bold words"));
  const std::u16string link = u"https://example.com/page\nPage";
  data->setData(QStringLiteral("text/x-moz-url"),
                QByteArray(reinterpret_cast<const char*>(link.data()), static_cast<qsizetype>(link.size() * 2)));
  PasteFromOutside(data);
  EXPECT_EQ(E->Inserted, (std::vector<std::string>{"text:bold words"}));
}

TEST_F(PasteWindowTest, RTFAloneGoesToTheRTFReaderAndARefusalChangesNothing) {
  const std::string before = RVF();
  auto* data = new QMimeData();
  data->setData(QStringLiteral("text/rtf"), QByteArray("{\\rtf1 hello}"));
  PasteFromOutside(data);
  EXPECT_EQ(E->Inserted, (std::vector<std::string>{"rtf:{\\rtf1 hello}"}));
  EXPECT_EQ(RVF(), before);
  EXPECT_EQ(E->UndoAction(), rvutNone);
}
