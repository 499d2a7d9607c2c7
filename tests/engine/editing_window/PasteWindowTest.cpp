// Pasting into a shown editor through Qt's own events, from data that another program put on the
// desktop's clipboard: Ctrl+V takes the plain text beside HTML and a link, RTF alone goes to
// the RTF reader, which refuses it while none is installed, leaving the document as it was, and
// text in UTF-8 is pasted under every type that programs offer it under.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QWidget>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Clipbrd.h"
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

// Another program that holds the desktop's clipboard with Bytes under one type: xclip on an X
// display, serving the selection until it is ended; nothing (Started false) where there is no X
// display or no xclip.
class TClipboardOwner {
 public:
  TClipboardOwner(const char* Type, const std::string& Bytes) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || access("/usr/bin/xclip", X_OK) != 0) return;
    // This process holds the clipboard first, so that losing it tells that xclip took it.
    QGuiApplication::clipboard()->setMimeData(new QMimeData());
    QApplication::processEvents();
    int in[2];
    if (pipe(in) != 0) return;
    FPid = fork();
    if (FPid == 0) {
      dup2(in[0], 0);
      close(in[0]);
      close(in[1]);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1);
      dup2(quiet, 2);
      execl("/usr/bin/xclip", "xclip", "-quiet", "-selection", "clipboard", "-t", Type, "-i",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    if (FPid > 0 && write(in[1], Bytes.data(), Bytes.size()) != static_cast<ssize_t>(Bytes.size())) Stop();
    close(in[1]);
    // Until the desktop says the clipboard is xclip's.
    QElapsedTimer waited;
    waited.start();
    while (FPid > 0 && waited.elapsed() < 5000) {
      QApplication::processEvents();
      if (!QGuiApplication::clipboard()->ownsClipboard()) return;
      QTest::qWait(10);
    }
    Stop();
  }
  ~TClipboardOwner() { Stop(); }
  bool Started() const { return FPid > 0; }

 private:
  void Stop() {
    if (FPid <= 0) return;
    kill(FPid, SIGTERM);
    waitpid(FPid, nullptr, 0);
    FPid = -1;
  }
  pid_t FPid = -1;
};

TEST_F(PasteWindowTest, UTF8TextOfAnotherProgramIsPastedUnderEveryTypeItIsOfferedAs) {
  // Each type with the encoding of its bytes (Latin-1 where the charset says so).
  const std::pair<const char*, bool> types[] = {
      {"UTF8_STRING", false},
      {"text/plain", false},
      {"text/plain;charset=utf-8", false},
      {"text/plain;charset=utf8", false},
      {"text/plain; charset='UTF-8'", false},
      {"text/plain;charset=utf-8;format=flowed", false},
      {"text/plain;charset=iso-8859-1", true},
  };
  const std::u16string texts[] = {u"Gr\u00fc\u00dfe \u2603", u"one\ntwo \u2603\nthree"};
  for (const auto& [type, latin1] : types)
    for (std::u16string text : texts) {
      SCOPED_TRACE(std::string(type) + " " + std::to_string(text.size()));
      if (latin1) std::erase(text, u'\u2603');
      const std::string utf8 =
          latin1 ? QString::fromStdU16String(text).toLatin1().toStdString() : QString::fromStdU16String(text).toStdString();
      // Where no other program can play the part, MIME data of this process with only that type.
      TClipboardOwner owner(type, utf8);
      if (!owner.Started()) {
        auto* data = new QMimeData();
        data->setData(QString::fromLatin1(type), QByteArray::fromStdString(utf8));
        QGuiApplication::clipboard()->setMimeData(data);
        QApplication::processEvents();
      }
      E->SelectAll();
      EXPECT_TRUE(E->CanPaste());
      EXPECT_NE(E->CanPasteFormat(0), 0);
      EXPECT_NE(E->CanPasteFormat(CF_UNICODETEXT), 0);
      QTest::keyClick(E->Widget()->Client, Qt::Key_V, Qt::ControlModifier);
      QApplication::processEvents();
      std::u16string got;
      for (Integer i = 0; i < E->ItemCount(); ++i)
        got += (i > 0 && E->RVData->IsParaStart(i) ? u"\n" : u"") + E->GetItemTextW(i);
      EXPECT_EQ(got, text);
    }
}

// A list of files is no text: the other program offered only the files' addresses.
TEST_F(PasteWindowTest, AListOfFilesIsNoText) {
  const std::string list = "file:///tmp/picture.png\r\n";
  TClipboardOwner owner("text/uri-list", list);
  if (!owner.Started()) {
    auto* data = new QMimeData();
    data->setData(QStringLiteral("text/uri-list"), QByteArray::fromStdString(list));
    QGuiApplication::clipboard()->setMimeData(data);
    QApplication::processEvents();
  }
  EXPECT_EQ(E->CanPasteFormat(CF_UNICODETEXT), 0);
  EXPECT_EQ(E->CanPasteFormat(CF_TEXT), 0);
}

}  // namespace
