// Drives the main window and the new-language dialog as a user does: clicks, typed keys, and the
// answers a user gives to the modal boxes (through the window's dialog hooks).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <deque>
#include <filesystem>
#include <fstream>

#include "Classes.h"
#include "RowListModel.h"
#include "SysUtils.h"
#include "TranslatorModel.h"
#include "OpenDialog.h"
#include "frmDlgNew.h"
#include "frmTranslator.h"

namespace fs = std::filesystem;

namespace {

// The UTF-8 byte order mark that Save and Export put in front of their text. Files are compared
// byte by byte, so the expected strings start with it. The input files the tests write mostly
// leave it out, and those still load.
const char* const kBom = "\xEF\xBB\xBF";

// Gives seven rows, numbered 1 to 7 and found at list positions 0 to 6: [CONTROLS], btnOpen,
// btnSave, btnClose, [MESSAGES], msgDone, msgAsk. The [LANGUAGE] part and the blank lines make no
// rows. The line holding two spaces comes back from a save as an empty line. Adding or moving an
// entry shifts the positions that nearly all the tests rely on.
const char* const kEnglishEng =
    ";Base language file\r\n[LANGUAGE]\r\nName=English\r\nDateFormat=mm/dd/yyyy\r\n\r\n"
    "[CONTROLS]\r\nbtnOpen=Open File\r\nbtnSave=Save\r\nbtnClose=Close the file\r\n  \r\n"
    "[MESSAGES]\r\nmsgDone=Done\\nAll files saved\r\nmsgAsk=Ask first\r\n";
// The first five lines are a header and make no rows, so the list has three: caption at 0, hint at
// 1 and quit at 2. The text of hint holds a backslash and an n, not a real line break.
const char* const kBaseUil =
    "Base UIL header 1\r\nheader 2\r\nheader 3\r\nheader 4\r\nheader 5\r\n"
    "caption=Open file\r\nhint=Opens a file\\nfrom disk\r\nquit=Quit\r\n";

// Widgets need a QApplication, and a process may have just one, so one that exists already is
// reused. QApplication keeps references to argc and argv for its whole life, which is why they are
// static. The object is not deleted, so it serves the tests that follow in the same process.
QApplication& App() {
  static int argc = 1;
  static char arg0[] = "translator_window_test";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) app = new QApplication(argc, argv);
  return *app;
}

// Gives each test a fresh window in an empty folder of its own, with the two base files in place.
// The modal boxes are replaced by hooks: error texts and save questions are recorded in errors and
// questions, while the replies come from answers and openChoice. A test therefore queues its
// replies first and clicks afterwards.
class TranslatorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    old = fs::current_path();
    // The process id and the test name keep test processes running side by side out of each
    // other's folders. What an earlier run left under the same name is removed before the folder
    // is made.
    dir = fs::temp_directory_path() / ("zvt_window_" + std::to_string(::getpid()) + "_" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The tests use bare file names, and Save and Export write beside them, so the folder has to
    // be current before the first Write and before the window exists.
    fs::current_path(dir);
    Write("English.eng", kEnglishEng);
    // On a case-sensitive file system this is a second file, not the same one again. A refusal of
    // ENGLISH.ENG then comes from its extension and not from a missing file.
    Write("ENGLISH.ENG", kEnglishEng);
    Write("Base.uil", kBaseUil);

    w = std::make_unique<TfrmTranslator>();
    w->ShowError = [this](const QString& message) { errors.push_back(message.toStdString()); };
    // Replies are used up from the front, one for each question. A question that finds the queue
    // empty gets Cancel, so an unexpected prompt stops the command instead of blocking the run,
    // and it still shows up in questions.
    w->AskSaveChanges = [this](const QString& question) {
      questions.push_back(question.toStdString());
      if (answers.empty()) return TSaveAnswer::Cancel;
      TSaveAnswer a = answers.front();
      answers.pop_front();
      return a;
    };
    w->ChooseTranslationFiles = [this] { return openChoice; };
    w->resize(1200, 700);
    w->show();
    w->activateWindow();
    // Focus checks such as hasFocus() hold only in an active window, so the test body must not
    // start before the window system has activated this one.
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
  }
  void TearDown() override {
    w->Model().modified = false;  // no prompt when the window goes
    w.reset();
    // The process has to leave the folder before it is removed, since some systems refuse to
    // delete a current directory.
    fs::current_path(old);
    fs::remove_all(dir);
  }

  static void Write(const std::string& name, const std::string& bytes) {
    // Binary mode keeps the \r\n of the test data as written; text mode could turn it into \r\r\n
    // on Windows. The stream is a temporary, so the file is flushed and closed by the end of the
    // statement.
    std::ofstream(name, std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as an empty string. A test that only looks for the absence
  // of a text would pass on a missing file too.
  static std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // New, with the dialog filled in by typing and confirmed with OK.
  void New(const QString& file, const QString& english, const QString& native) {
    // Stays false when the window stops before the dialog, for instance after Cancel at the save
    // prompt, which is how tests tell whether the command went on. If there is unsaved work, an
    // answer has to be queued before this call.
    dialogShown = false;
    w->ExecNewDialog = [&](TfrmDlgNew& d) {
      dialogShown = true;
      d.show();
      QTest::keyClicks(d.edtFile, file);
      QTest::keyClicks(d.edtEnglishName, english);
      d.edtNativeName->setText(native);  // may hold letters a key click cannot type
      // The native name may be empty here: a file and an English name are enough to enable OK. A
      // click on a disabled button would do nothing and leave the result at Rejected.
      EXPECT_TRUE(d.btnOK->isEnabled());
      QTest::mouseClick(d.btnOK, Qt::LeftButton);
      return d.result();
    };
    QTest::mouseClick(w->btnNew, Qt::LeftButton);
  }
  void Open(const QString& file) {
    // The chooser may hand back several names, and the window is expected to take the first. The
    // second file does not exist, so an attempt to load it would end in errors or change the file
    // name.
    openChoice = QStringList{file, QStringLiteral("ignored.uil")};
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
  }
  void ClickRow(int row) {
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // table itself. The row is a position in the list as sorted now, counted from 0, and not the
    // row number shown in the first column.
    QRect r = w->lvwMain->visualRect(w->lvwMainModel->index(row, 1));
    QTest::mouseClick(w->lvwMain->viewport(), Qt::LeftButton, {}, r.center());
  }
  void ClickHeader(int column) {
    QHeaderView* h = w->lvwMain->horizontalHeader();
    // Aims at the middle of the section, away from the dividers, where a press could count as a
    // resize. A section starting at 42 and 300 wide is clicked at x = 192.
    QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
  }
  void Search(QLineEdit* edit, const QString& text) {
    // Changing the text sets the box's search position back to the top, so a search made here
    // begins at row 0. To walk on to the next match, send Return alone, without calling this
    // again.
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  // A row line as files write it: the native text after a second "=".
  std::string Line(int i) const {
    UnicodeString line = w->Model().lvData->Get(i);
    // The model keeps the native text behind kNativeSeparator, not behind a second equals sign.
    // Replacing it lets tests write rows as plain text, such as btnOpen=Open File=c. A row without
    // a translation has no separator and comes back as identifier=English.
    std::replace(line.begin(), line.end(), kNativeSeparator, u'=');
    return UnicodeToUTF8(line);
  }
  int Number(int i) const { return w->Model().GetRowNumber(i); }
  // Lists the row numbers in display order, which makes a sort easy to check: {3, 2, 1} means that
  // the file's third row now stands first.
  std::vector<int> Numbers() const {
    std::vector<int> out;
    for (int i = 0; i < w->Model().RowCount(); ++i) out.push_back(Number(i));
    return out;
  }
  std::string Caption(int column) const { return w->lvwMainModel->Caption(column).toStdString(); }
  std::string Native() const { return w->txtNative->toPlainText().toStdString(); }

  fs::path old, dir;
  std::unique_ptr<TfrmTranslator> w;
  // Both lists grow for the whole test. A test that checks an exact count or content after an
  // earlier message has to clear them first.
  std::vector<std::string> errors, questions;
  std::deque<TSaveAnswer> answers;
  // An empty list stands for a cancelled open dialog.
  QStringList openChoice;
  bool dialogShown = false;
};

TEST_F(TranslatorWindow, StartsEmptyWithSaveAndExportDisabled) {
  EXPECT_EQ(w->windowTitle().toStdString(), "ZV Translator");
  EXPECT_TRUE(w->btnNew->isEnabled());
  EXPECT_TRUE(w->btnOpen->isEnabled());
  EXPECT_FALSE(w->btnSave->isEnabled());
  EXPECT_FALSE(w->btnExport->isEnabled());
  EXPECT_EQ(w->btnExport->text().toStdString(), "E&xport");
  EXPECT_EQ(w->btnNew->iconSize(), QSize(32, 32));
  EXPECT_FALSE(w->btnNew->icon().isNull());
  EXPECT_TRUE(w->edtEnglishLanguage->isReadOnly());
  EXPECT_TRUE(w->edtNativeLanguage->isReadOnly());
  EXPECT_TRUE(w->txtEnglish->isReadOnly());
  EXPECT_FALSE(w->txtNative->isReadOnly());
  EXPECT_EQ(w->lvwMainModel->rowCount(), 0);
  EXPECT_EQ(w->lblReplaceHint->text().toStdString(), "F2: Replace - ESC: Cancel");
  // Clicking a header of an empty list sorts nothing and leaves the captions.
  ClickHeader(1);
  // With rows loaded, the same click would add an arrow to the caption and flip SortAscending, as
  // the sort test shows.
  EXPECT_EQ(Caption(1), "English");
  EXPECT_TRUE(w->Model().SortAscending);
}

TEST_F(TranslatorWindow, NewFromEngBaseAndRefusedBases) {
  New("English.eng", "Vietnamese", "vie");
  ASSERT_TRUE(errors.empty());
  EXPECT_EQ(w->Model().filetype, ftLanguageCode);
  EXPECT_EQ(w->lblSaveFile->text().toStdString(), "Save File: English.vie");
  EXPECT_EQ(w->lblBaseFile->text().toStdString(), "Base File: English.eng");
  EXPECT_EQ(w->lblExportFile->text().toStdString(), "");
  EXPECT_EQ(w->lblNativeLanguage->text().toStdString(), "File extension");
  EXPECT_EQ(w->edtEnglishLanguage->text().toStdString(), "Vietnamese");
  EXPECT_EQ(w->edtNativeLanguage->text().toStdString(), "vie");
  EXPECT_TRUE(w->btnSave->isEnabled());
  EXPECT_FALSE(w->btnExport->isEnabled());
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(Caption(1), "English");
  EXPECT_EQ(Caption(2), "Vietnamese");
  // What the list shows of a row: its number, English text, native text, identifier.
  auto cell = [&](int row, int column) { return w->lvwMainModel->index(row, column).data().toString().toStdString(); };
  // Position 1 holds row number 2, because the numbers count from 1 and the section line
  // [CONTROLS] takes number 1.
  EXPECT_EQ(cell(1, 0), "2");
  EXPECT_EQ(cell(1, 1), "Open File");
  EXPECT_EQ(cell(1, 3), "btnOpen");
  EXPECT_EQ(cell(0, 3), "[CONTROLS]");

  // Refused bases change nothing: the kind, names, labels, buttons and rows stay.
  ClickRow(1);
  w->Model().modified = false;
  // The first name exists but has an extension in capitals, the second is missing, and the third
  // has an unknown extension. Each must give exactly one error, so errors is cleared at the start
  // of every round.
  for (const char* refused : {"ENGLISH.ENG", "Missing.eng", "notes.txt"}) {
    errors.clear();
    New(refused, "French", "fra");
    EXPECT_TRUE(dialogShown);
    ASSERT_EQ(errors.size(), 1u) << refused;
    EXPECT_EQ(w->Model().filetype, ftLanguageCode) << refused;
    EXPECT_EQ(UnicodeToUTF8(w->Model().fileName), "English.vie");
    EXPECT_EQ(UnicodeToUTF8(w->Model().baseFile), "English.eng");
    EXPECT_EQ(w->lblSaveFile->text().toStdString(), "Save File: English.vie");
    EXPECT_EQ(w->edtEnglishLanguage->text().toStdString(), "Vietnamese");
    EXPECT_TRUE(w->btnSave->isEnabled());
    EXPECT_FALSE(w->btnExport->isEnabled());
    EXPECT_EQ(w->Model().RowCount(), 7);
    EXPECT_EQ(w->txtEnglish->toPlainText().toStdString(), "Open File");
  }
  // The loop counts messages without reading them. Here the texts are pinned: an existing file of
  // the wrong type and a missing file are told apart.
  errors.clear();
  New("ENGLISH.ENG", "French", "fra");
  EXPECT_EQ(errors, std::vector<std::string>{"Cannot open this file type"});
  errors.clear();
  New("Missing.eng", "French", "fra");
  EXPECT_EQ(errors, std::vector<std::string>{"File Missing.eng not found"});
}

TEST_F(TranslatorWindow, NewFromUilBaseWithoutNativeName) {
  New(QString::fromStdString((dir / "Base.uil").string()), "Vietnamese", "");
  EXPECT_EQ(w->Model().filetype, ftUil);
  EXPECT_EQ(UnicodeToUTF8(w->Model().baseFile), "Base.uil");  // only the name is kept
  // An empty native name falls back to the English one, and both output names are built from it:
  // Vietnamese.uil for Save and Vietnamese.lang for Export. A .eng base differs in this: its
  // output keeps the base's name and takes the typed code as extension.
  EXPECT_EQ(w->edtNativeLanguage->text().toStdString(), "Vietnamese");
  EXPECT_EQ(w->lblNativeLanguage->text().toStdString(), "Native language name");
  EXPECT_EQ(w->lblSaveFile->text().toStdString(), "Save File: Vietnamese.uil");
  EXPECT_EQ(w->lblExportFile->text().toStdString(), "Export File: Vietnamese.lang");
  EXPECT_TRUE(w->btnExport->isEnabled());
  EXPECT_EQ(Caption(1), "Base");
}

TEST_F(TranslatorWindow, CommitWithF2AndCancelWithEsc) {
  New("English.eng", "Vietnamese", "vie");
  ClickRow(1);
  EXPECT_EQ(w->txtEnglish->toPlainText().toStdString(), "Open File");
  EXPECT_EQ(Native(), "");
  // Enter on the list moves to the native memo.
  w->lvwMain->setFocus();
  // QTest delivers a key to the widget it is given, whatever has the focus. The move to the memo
  // is therefore checked separately with hasFocus() on the next line.
  QTest::keyClick(w->lvwMain, Qt::Key_Return);
  EXPECT_TRUE(w->txtNative->hasFocus());
  QTest::keyClicks(w->txtNative, "a");
  QTest::keyClick(w->txtNative, Qt::Key_Return);
  QTest::keyClicks(w->txtNative, "b");
  QTest::keyClick(w->txtNative, Qt::Key_F2);
  // The Return typed between a and b is stored as the two characters backslash and n, which keeps
  // the row on one line of the file. Shown again, it becomes a real line break, so the memo then
  // has two blocks.
  EXPECT_EQ(Line(1), "btnOpen=Open File=a\\nb");
  EXPECT_TRUE(w->Model().modified);
  EXPECT_TRUE(w->lvwMain->hasFocus());
  EXPECT_EQ(w->lvwMainModel->index(1, 2).data().toString().toStdString(), "a\\nb");

  // Leaving the row and coming back loads the memo anew from the model, so the check that follows
  // sees the stored text and not what was left in the box.
  ClickRow(2);
  EXPECT_EQ(w->txtEnglish->toPlainText().toStdString(), "Save");
  ClickRow(1);
  EXPECT_EQ(Native(), "a\nb");
  EXPECT_EQ(w->txtNative->blockCount(), 2);

  // Esc throws the typing away and shows the row again.
  QTest::keyClicks(w->txtNative, "zzz");
  QTest::keyClick(w->txtNative, Qt::Key_Escape);
  EXPECT_EQ(Native(), "a\nb");
  EXPECT_EQ(Line(1), "btnOpen=Open File=a\\nb");
  EXPECT_TRUE(w->lvwMain->hasFocus());

  // A second commit replaces the first; an empty memo commits nothing.
  w->txtNative->setPlainText("c");
  QTest::keyClick(w->txtNative, Qt::Key_F2);
  EXPECT_EQ(Line(1), "btnOpen=Open File=c");
  // F2 on an empty memo keeps the translation c. Emptying the box is therefore no way to delete a
  // translation.
  w->txtNative->clear();
  QTest::keyClick(w->txtNative, Qt::Key_F2);
  EXPECT_EQ(Line(1), "btnOpen=Open File=c");

  // A section row leaves the memos as they were; a row's "\n" shows as two lines.
  ClickRow(5);
  EXPECT_EQ(w->txtEnglish->toPlainText().toStdString(), "Done\nAll files saved");
  // Position 4 is the section line [MESSAGES]. The memos go on showing msgDone, the row clicked
  // just before.
  ClickRow(4);
  EXPECT_EQ(w->txtEnglish->toPlainText().toStdString(), "Done\nAll files saved");
  QTest::keyClick(w->lvwMain, Qt::Key_Return);
  EXPECT_TRUE(w->lvwMain->hasFocus());  // a section has no texts to translate
}

TEST_F(TranslatorWindow, TabLeavesTheMemosInsteadOfTypingIntoThem) {
  New("English.eng", "Vietnamese", "vie");
  ClickRow(1);
  QTest::keyClick(w->lvwMain, Qt::Key_Return);
  ASSERT_TRUE(w->txtNative->hasFocus());
  QTest::keyClicks(w->txtNative, "a");
  QTest::keyClick(w->txtNative, Qt::Key_Tab);
  EXPECT_FALSE(w->txtNative->hasFocus());
  // A Tab taken as input would have left a tab character after the a.
  EXPECT_EQ(Native(), "a");
  w->txtNative->setFocus();
  QTest::keyClick(w->txtNative, Qt::Key_F2);
  EXPECT_EQ(Line(1), "btnOpen=Open File=a");
  w->txtEnglish->setFocus();
  QTest::keyClick(w->txtEnglish, Qt::Key_Tab);
  EXPECT_FALSE(w->txtEnglish->hasFocus());
}

TEST_F(TranslatorWindow, F2StoresTheTextAsTyped) {
  New("English.eng", "Vietnamese", "vie");
  ClickRow(1);
  // A non-breaking space (French puts one before ":") and a pasted tab (the Tab key moves on)
  // stay what they are; a line break typed with Shift+Enter is a line break like any other.
  QTest::keyClicks(w->txtNative, QString::fromUtf8("Ouvrir\u00A0:"));
  w->txtNative->insertPlainText(QStringLiteral("\t"));
  QTest::keyClicks(w->txtNative, "x");
  // Qt inserts a line separator, U+2028, for Shift+Enter rather than starting a new block. It must
  // be stored as backslash and n, like the break that Enter makes.
  QTest::keyClick(w->txtNative, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(w->txtNative, "y");
  QTest::keyClick(w->txtNative, Qt::Key_F2);
  EXPECT_EQ(Line(1), "btnOpen=Open File=Ouvrir\u00A0:\tx\\ny");
  // Shown again and committed again, the text does not change.
  ClickRow(2);
  ClickRow(1);
  QTest::keyClick(w->txtNative, Qt::Key_F2);
  EXPECT_EQ(Line(1), "btnOpen=Open File=Ouvrir\u00A0:\tx\\ny");
}

TEST_F(TranslatorWindow, HeaderClicksSortAndTheSelectionFollowsItsRow) {
  New("English.eng", "Vietnamese", "vie");
  ClickRow(2);  // btnSave
  w->txtNative->setPlainText("typed, not committed");
  ClickHeader(1);
  EXPECT_EQ(Caption(1), "English \u25BC");
  // A header click puts back the fixed captions before adding the arrow, so the language name
  // Vietnamese gives way to Your language.
  EXPECT_EQ(Caption(2), "Your language");
  EXPECT_FALSE(w->Model().SortAscending);
  // The first click sorts downwards, because SortAscending starts as true and each click flips it.
  // By English text that gives Save, Open File, Done, Close the file, Ask first, and then the two
  // section rows, which have no English text.
  EXPECT_EQ(Numbers(), (std::vector<int>{3, 2, 6, 4, 7, 1, 5}));
  // The memos and the selection stay with the row, so F2 writes where the user typed.
  EXPECT_EQ(Native(), "typed, not committed");
  // btnSave has moved from position 2 to position 0. Had the selection stayed at position 2, F2
  // would have written the text into msgDone.
  ASSERT_EQ(w->lvwMain->SelectedRow(), 0);
  QTest::keyClick(w->txtNative, Qt::Key_F2);
  EXPECT_EQ(Line(0), "btnSave=Save=typed, not committed");

  // The direction flips even when another column is clicked: down for column 1, up for column 0,
  // then down again for column 3.
  ClickHeader(0);
  EXPECT_EQ(Caption(0), "No. \u25B2");
  EXPECT_EQ(Caption(1), "English");
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  ClickHeader(3);
  EXPECT_EQ(Caption(3), "TextID \u25BC");
  EXPECT_EQ(Line(0), "msgDone=Done\\nAll files saved");

  // The header's dividers cannot be dragged and its text is in the hot-light colour.
  QHeaderView* h = w->lvwMain->horizontalHeader();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(h->sectionResizeMode(i), QHeaderView::Fixed);
  EXPECT_EQ(w->lvwMainModel->headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(),
            QColor(0, 102, 204));
}

TEST_F(TranslatorWindow, SearchWalksMatchesThenStartsAtTheTop) {
  New("English.eng", "Vietnamese", "vie");
  // Case is ignored: file matches Open File at 1, Close the file at 3 and the plural files at 5.
  Search(w->edtSearchEnglish, "file");
  EXPECT_EQ(w->lvwMain->SelectedRow(), 1);
  std::vector<int> walk;
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(w->edtSearchEnglish, Qt::Key_Return);
    walk.push_back(w->lvwMain->SelectedRow());
  }
  // Matches at 1, 3 and 5; after the last, one Enter finds nothing (the selection stays), the
  // next starts at the top again.
  EXPECT_EQ(walk, (std::vector<int>{3, 5, 5, 1}));
  EXPECT_EQ(w->edtSearchEnglish->text().toStdString(), "file");  // Enter is swallowed

  // Typing starts the search at the top again.
  EXPECT_EQ(w->SearchResume(w->edtSearchEnglish), 2);
  QTest::keyClicks(w->edtSearchEnglish, "s");
  EXPECT_EQ(w->SearchResume(w->edtSearchEnglish), 0);
  // The box now holds files, which only row 5 contains. Going on from position 2 would find it as
  // well, so the reset itself is checked on SearchResume just above.
  QTest::keyClick(w->edtSearchEnglish, Qt::Key_Return);
  EXPECT_EQ(w->lvwMain->SelectedRow(), 5);

  Search(w->edtSearchTextIDs, "BTNCLOSE");
  EXPECT_EQ(w->lvwMain->SelectedRow(), 3);
  ClickRow(1);
  w->txtNative->setPlainText("Mở tệp");
  QTest::keyClick(w->txtNative, Qt::Key_F2);
  // Row 1 is the sole row with a translation, so a match can come from nowhere else.
  Search(w->edtSearchNative, "t");
  EXPECT_EQ(w->lvwMain->SelectedRow(), 1);
  // A sort starts every search at the top again.
  ClickHeader(0);
  EXPECT_EQ(w->SearchResume(w->edtSearchNative), 0);
}

TEST_F(TranslatorWindow, NumberSearch) {
  New("English.eng", "Vietnamese", "vie");
  // The order becomes 3, 2, 6, 4, 7, 1, 5, which puts number 7 at position 4. A search that took
  // the number for a position would select another row.
  ClickHeader(1);  // the number, not the place in the list, is looked for
  Search(w->edtSearchNumber, "7");
  ASSERT_GE(w->lvwMain->SelectedRow(), 0);
  EXPECT_EQ(Number(w->lvwMain->SelectedRow()), 7);
  // A number names a single row, so there is no next match to go on to and the resume position
  // stays at 0.
  EXPECT_EQ(w->SearchResume(w->edtSearchNumber), 0);
  Search(w->edtSearchNumber, "70");  // above the row count: the last number
  EXPECT_EQ(Number(w->lvwMain->SelectedRow()), 7);
  for (const char* none : {"0", "-1", "x"}) {
    // Clears the selection first. Otherwise a row left selected by the search before could not be
    // told from one that this search had found.
    w->lvwMain->SelectRow(-1);
    Search(w->edtSearchNumber, none);
    EXPECT_EQ(w->lvwMain->SelectedRow(), -1) << none;
  }
}

TEST_F(TranslatorWindow, SaveAndExportWriteTheFiles) {
  New("English.eng", "Vietnamese", "vie");
  ClickRow(1);
  w->txtNative->setPlainText("a\nb");
  QTest::keyClick(w->txtNative, Qt::Key_F2);
  QTest::mouseClick(w->btnSave, Qt::LeftButton);
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(w->Model().modified);
  // Save writes the native text alone after the identifier and leaves untranslated rows empty.
  // Name takes the new language's name and the first comment line is replaced, while DateFormat is
  // carried over from the base.
  EXPECT_EQ(Read("English.vie"), std::string(kBom) +
                                     ";Use ISO 639-3 code table for naming extension\r\n[LANGUAGE]\r\n"
                                     "Name=Vietnamese\r\nDateFormat=mm/dd/yyyy\r\n\r\n[CONTROLS]\r\n"
                                     "btnOpen=a\\nb\r\nbtnSave=\r\nbtnClose=\r\n\r\n[MESSAGES]\r\n"
                                     "msgDone=\r\nmsgAsk=\r\n");

  New("Base.uil", "Vietnamese", QString::fromUtf8("Tiếng Việt"));
  ClickRow(0);
  w->txtNative->setPlainText(QString::fromUtf8("Mở tệp"));
  QTest::keyClick(w->txtNative, Qt::Key_F2);
  // Puts the list out of file order on purpose: both files written below must still list the rows
  // by number.
  ClickHeader(1);  // descending: quit, hint, caption
  EXPECT_EQ(Numbers(), (std::vector<int>{3, 2, 1}));
  QTest::mouseClick(w->btnExport, Qt::LeftButton);
  EXPECT_TRUE(errors.empty());
  // Export writes texts without identifiers, in row order, and falls back to the base text where
  // there is no translation: hint and quit appear in English. Save leaves the same two rows empty.
  EXPECT_EQ(Read("Vietnamese.lang"), std::string(kBom) +
                                         "Vietnamese\r\nTiếng Việt\r\n0\r\n\r\n"
                                         "Mở tệp\r\nOpens a file\\nfrom disk\r\nQuit\r\n");
  // Export leaves the list in row-number order; the captions stay as they were.
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3}));
  // The caption reads English although the base is Base.uil, since the header click replaced the
  // caption Base with the fixed one.
  EXPECT_EQ(Caption(1), "English \u25BC");
  QTest::mouseClick(w->btnSave, Qt::LeftButton);
  EXPECT_EQ(Read("Vietnamese.uil"), std::string(kBom) +
                                        "EnglishLanguageName=Vietnamese\r\nNativeLanguageName=Tiếng Việt\r\n"
                                        "EnglishFile=Base.uil\r\n\r\ncaption=Mở tệp\r\nhint=\r\nquit=\r\n");
}

TEST_F(TranslatorWindow, SaveFailureKeepsTheWorkModified) {
  New("English.eng", "Vietnamese", "vie");
  ClickRow(1);
  w->txtNative->setPlainText("x");
  QTest::keyClick(w->txtNative, Qt::Key_F2);
  // A folder cannot be opened for writing, whatever rights the user has, so the save fails in the
  // same way on every machine.
  fs::create_directory("English.vie");  // a folder where the file should go
  QTest::mouseClick(w->btnSave, Qt::LeftButton);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_TRUE(w->Model().modified);
  // Yes to the prompt with a failing save must not go on and lose the work.
  answers = {TSaveAnswer::Yes};
  dialogShown = false;
  QTest::mouseClick(w->btnNew, Qt::LeftButton);
  EXPECT_FALSE(dialogShown);
  EXPECT_EQ(Line(1), "btnOpen=Open File=x");
}

TEST_F(TranslatorWindow, SavePromptBeforeNewOpenAndClose) {
  New("English.eng", "Vietnamese", "vie");
  w->close();  // nothing to save: no question
  EXPECT_TRUE(questions.empty());
  EXPECT_FALSE(w->isVisible());
  // Closing only hides the window here: the fixture owns it, so it can be shown again with its
  // model unchanged.
  w->show();

  ClickRow(1);
  w->txtNative->setPlainText("mở");
  QTest::keyClick(w->txtNative, Qt::Key_F2);

  answers = {TSaveAnswer::Cancel};
  dialogShown = false;
  QTest::mouseClick(w->btnNew, Qt::LeftButton);
  EXPECT_FALSE(dialogShown);
  answers = {TSaveAnswer::Cancel};
  // A valid file is on offer, so if Cancel were ignored the window would load it and the kind
  // would change to ftUil.
  openChoice = QStringList{QStringLiteral("Base.uil")};
  QTest::mouseClick(w->btnOpen, Qt::LeftButton);
  EXPECT_EQ(w->Model().filetype, ftLanguageCode);
  EXPECT_EQ(Line(1), "btnOpen=Open File=mở");

  answers = {TSaveAnswer::Cancel};
  w->close();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(questions.back(), "Do you want to save changes to English.vie");
  EXPECT_FALSE(fs::exists("English.vie"));

  answers = {TSaveAnswer::Yes};
  w->close();
  EXPECT_FALSE(w->isVisible());
  // One question each for New, Open, the cancelled close and this one.
  EXPECT_EQ(questions.size(), 4u);
  EXPECT_NE(Read("English.vie").find("btnOpen=mở\r\n"), std::string::npos);
  EXPECT_FALSE(w->Model().modified);

  // No answers the prompt and goes on without saving.
  w->show();
  ClickRow(2);
  w->txtNative->setPlainText("y");
  QTest::keyClick(w->txtNative, Qt::Key_F2);
  // With No the change to btnSave is dropped, and English.vie keeps what the earlier Yes wrote to
  // it.
  answers = {TSaveAnswer::No};
  New("Base.uil", "Vietnamese", "");
  EXPECT_TRUE(dialogShown);
  EXPECT_EQ(w->Model().filetype, ftUil);
  EXPECT_EQ(Read("English.vie").find("btnSave=y"), std::string::npos);
}

TEST_F(TranslatorWindow, TypedTextIsSavedOrAskedAbout) {
  // Text typed in the box and not committed with F2: Save commits it first; closing, Open and
  // New ask before they drop it, as they do for a committed change.
  New("English.eng", "Vietnamese", "vie");
  ClickRow(1);
  QTest::keyClicks(w->txtNative, "typed");
  // Typing alone does not set the model's flag. The window has to compare the box with the
  // selected row to notice text that is not committed yet.
  ASSERT_FALSE(w->Model().modified);
  QTest::mouseClick(w->btnSave, Qt::LeftButton);
  EXPECT_EQ(Line(1), "btnOpen=Open File=typed");
  EXPECT_NE(Read("English.vie").find("btnOpen=typed\r\n"), std::string::npos);
  EXPECT_FALSE(w->Model().modified);
  // The box showing the row's own text, or nothing: there is nothing to ask about.
  w->close();
  EXPECT_TRUE(questions.empty());
  w->show();
  // The row still holds typed, but an empty box counts as nothing entered, in line with F2
  // committing nothing from an empty memo.
  w->txtNative->clear();
  w->close();
  EXPECT_TRUE(questions.empty());
  w->show();
  // A translation that the box shows otherwise (a line separator as a line break): its row
  // selected, nothing is typed, and F2 leaves it as it is.
  ASSERT_TRUE(w->Model().CommitTranslation(2, u"p\u2028q"));
  // The commit above set the flag. With it cleared, a question on close could come only from the
  // text in the box.
  w->Model().modified = false;
  ClickRow(2);
  QTest::keyClick(w->txtNative, Qt::Key_F2);
  EXPECT_EQ(Line(2), "btnSave=Save=p\u2028q");
  w->close();
  EXPECT_TRUE(questions.empty());
  w->show();

  struct {
    const char* name;
    std::function<void()> run;
  } commands[] = {
      {"close", [&] { w->close(); }},
      {"Open", [&] { Open(QStringLiteral("Base.uil")); }},
      {"New", [&] { New("Base.uil", "Vietnamese", ""); }},
  };
  for (auto& c : commands) {
    SCOPED_TRACE(c.name);
    ClickRow(2);
    w->txtNative->setPlainText("not committed");
    questions.clear();
    // Cancel leaves the window, the model and the typed text as they were, so the next command
    // starts from the same state. Each round needs its own answer, as a question uses one up.
    answers = {TSaveAnswer::Cancel};
    c.run();
    EXPECT_EQ(questions, std::vector<std::string>{"Do you want to save changes to English.vie"});
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Model().filetype, ftLanguageCode);
    EXPECT_EQ(Native(), "not committed");
  }
  answers = {TSaveAnswer::Yes};
  w->close();
  EXPECT_FALSE(w->isVisible());
  // Yes has to commit the text in the box before it saves; a save of the model alone would leave
  // btnSave empty in the file.
  EXPECT_NE(Read("English.vie").find("btnSave=not committed\r\n"), std::string::npos);
}

TEST_F(TranslatorWindow, SaveNeverWritesOverTheBase) {
  // The base opened as a translation of itself: Save says why it does not write, the base stays,
  // and the work stays unsaved.
  Open(QString::fromStdString((dir / "English.eng").string()));
  ASSERT_TRUE(errors.empty());
  ClickRow(1);
  w->txtNative->setPlainText("x");
  QTest::keyClick(w->txtNative, Qt::Key_F2);
  QTest::mouseClick(w->btnSave, Qt::LeftButton);
  EXPECT_EQ(errors, std::vector<std::string>{"English.eng is the base file: the translation cannot be saved over it"});
  EXPECT_EQ(Read("English.eng"), kEnglishEng);
  EXPECT_TRUE(w->Model().modified);
}

TEST_F(TranslatorWindow, NewDialogTakesOnlyNamesThatOpenAgain) {
  // OK with a code that names the base or no file the program opens again: the dialog says why
  // and stays open; a three-letter code starts the translation.
  std::vector<std::string> said;
  bool stayedOpen = true;
  w->ExecNewDialog = [&](TfrmDlgNew& d) {
    d.ShowError = [&](const QString& m) { said.push_back(m.toStdString()); };
    d.show();
    d.edtFile->setText(QStringLiteral("English.eng"));
    d.edtEnglishName->setText(QStringLiteral("English"));
    for (const char* code : {"eng", "pt.br", ""}) {
      d.edtNativeName->setText(QString::fromLatin1(code));
      QTest::mouseClick(d.btnOK, Qt::LeftButton);
      // Collects the result over the three refused codes, so a single early close turns it false
      // for good.
      stayedOpen = stayedOpen && d.isVisible();
    }
    // The output name is the base's name with the code as its extension: eng would give
    // English.eng, the base itself, while fra gives English.fra. The hook returns once this click
    // has closed the dialog.
    d.edtNativeName->setText(QStringLiteral("fra"));
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    return d.result();
  };
  QTest::mouseClick(w->btnNew, Qt::LeftButton);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(said, (std::vector<std::string>{
                      "English.eng is the base file: the translation cannot be saved over it",
                      "The file extension must be a language code of three letters, such as fra",
                      "The file extension must be a language code of three letters, such as fra"}));
  EXPECT_EQ(w->lblSaveFile->text().toStdString(), "Save File: English.fra");
}

TEST_F(TranslatorWindow, ATranslationFromAnotherFolderIsSavedUnderItsOwnName) {
  // Opened from a folder that is not the current directory: Save writes the file that was
  // opened, which opens again with the translation.
  fs::create_directory("work");
  Write("work/Base.uil", kBaseUil);
  // The literal is split after \xA7 because a hex escape takes in all the hex digits that follow,
  // and the a of ais is one.
  Write("work/fr.uil", "EnglishLanguageName=French\r\nNativeLanguageName=Fran\xC3\xA7" "ais\r\nEnglishFile=Base.uil\r\n\r\n");
  const QString fr = QString::fromStdString((dir / "work" / "fr.uil").string());
  Open(fr);
  EXPECT_EQ(w->lblSaveFile->text().toStdString(), "Save File: fr.uil");
  ClickRow(2);
  w->txtNative->setPlainText("Quitter");
  QTest::keyClick(w->txtNative, Qt::Key_F2);
  QTest::mouseClick(w->btnSave, Qt::LeftButton);
  EXPECT_TRUE(errors.empty());
  // French.uil is the name that the language name would give, as it does for a new translation. An
  // opened file must be saved under the name it was opened by.
  EXPECT_FALSE(fs::exists("French.uil"));
  EXPECT_EQ(Read("work/fr.uil"), std::string(kBom) +
                                     "EnglishLanguageName=French\r\nNativeLanguageName=Fran\xC3\xA7" "ais\r\n"
                                     "EnglishFile=Base.uil\r\n\r\ncaption=\r\nhint=\r\nquit=Quitter\r\n");
  Open(fr);
  EXPECT_EQ(Line(2), "quit=Quit=Quitter");
}

TEST_F(TranslatorWindow, OpenTranslations) {
  // CAPTION finds the row caption, as identifiers are matched without regard to case. The entry
  // unknown has no row in the base and is dropped, so the list still has the base's three rows.
  Write("Vietnamese.uil", std::string(kBom) +
                              "EnglishLanguageName=Vietnamese\r\nNativeLanguageName=Tiếng Việt\r\n"
                              "EnglishFile=Base.uil\r\n\r\nCAPTION=Mở tệp\r\nunknown=x\r\n");
  // This kind of file does not name its base. It is found by name, English.fra leading to
  // English.eng. Only btnSave is given, and the other rows still come from the base.
  Write("English.fra", ";x\r\n[LANGUAGE]\r\nName=French\r\nDateFormat=x\r\n\r\n[CONTROLS]\r\nbtnSave=Enregistrer\r\n");
  Write("Lost.uil", "EnglishLanguageName=Lost\r\nNativeLanguageName=Lost\r\nEnglishFile=Nowhere.uil\r\n\r\nquit=x\r\n");

  New("English.eng", "Vietnamese", "vie");
  Search(w->edtSearchEnglish, "file");
  QTest::keyClick(w->edtSearchEnglish, Qt::Key_Return);
  QTest::keyClick(w->edtSearchEnglish, Qt::Key_Return);
  // Three Enters have found rows 1, 3 and 5, so the search stands at 6, beyond the three rows of
  // the list opened next.
  EXPECT_EQ(w->SearchResume(w->edtSearchEnglish), 6);

  Open(QString::fromStdString((dir / "Vietnamese.uil").string()));
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(w->Model().filetype, ftUil);
  EXPECT_EQ(UnicodeToUTF8(w->Model().fileName), "Vietnamese.uil");
  EXPECT_EQ(Line(0), "caption=Open file=Mở tệp");
  EXPECT_EQ(w->Model().RowCount(), 3);
  EXPECT_EQ(w->edtNativeLanguage->text().toStdString(), "Tiếng Việt");
  EXPECT_EQ(w->lblSaveFile->text().toStdString(), "Save File: Vietnamese.uil");
  EXPECT_EQ(w->lblExportFile->text().toStdString(), "Export File: Vietnamese.lang");
  EXPECT_EQ(w->lblBaseFile->text().toStdString(), "Base File: Base.uil");
  EXPECT_TRUE(w->btnExport->isEnabled());
  EXPECT_TRUE(w->btnSave->isEnabled());
  EXPECT_TRUE(w->lvwMain->hasFocus());
  // The old rows' search position would point past the new last row.
  EXPECT_EQ(w->SearchResume(w->edtSearchEnglish), 0);
  // The search box keeps file across the change of list, so Enter alone searches the new rows and
  // finds Open file at the top.
  QTest::keyClick(w->edtSearchEnglish, Qt::Key_Return);
  EXPECT_EQ(w->lvwMain->SelectedRow(), 0);

  Open(QStringLiteral("English.fra"));
  EXPECT_EQ(w->Model().filetype, ftLanguageCode);
  EXPECT_EQ(w->edtNativeLanguage->text().toStdString(), "fra");
  EXPECT_EQ(w->lblNativeLanguage->text().toStdString(), "File extension");
  EXPECT_EQ(w->lblSaveFile->text().toStdString(), "Save File: English.fra");
  EXPECT_FALSE(w->btnExport->isEnabled());
  EXPECT_EQ(Line(2), "btnSave=Save=Enregistrer");

  // A file that cannot be read: its error, and the translation in hand stays whole.
  fs::create_directory("Folder.uil");
  // The translation in hand survives here because the file itself cannot be read. With Lost.uil
  // below, the file is read and its base is missing, so the old rows are gone and the file name
  // has changed.
  Open(QStringLiteral("Folder.uil"));
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(w->Model().filetype, ftLanguageCode);
  EXPECT_EQ(UnicodeToUTF8(w->Model().fileName), "English.fra");
  EXPECT_EQ(UnicodeToUTF8(w->Model().EnglishName), "French");
  EXPECT_EQ(w->Model().RowCount(), 7);
  EXPECT_TRUE(w->btnSave->isEnabled());
  EXPECT_EQ(w->lblSaveFile->text().toStdString(), "Save File: English.fra");
  errors.clear();

  // A translation whose base is missing: the error, then an empty list that cannot be saved
  // over the translation.
  Open(QStringLiteral("Lost.uil"));
  EXPECT_EQ(errors, std::vector<std::string>{"File Nowhere.uil not found"});
  EXPECT_EQ(w->lvwMainModel->rowCount(), 0);
  EXPECT_EQ(w->txtEnglish->toPlainText().toStdString(), "");
  EXPECT_FALSE(w->btnSave->isEnabled());
  EXPECT_FALSE(w->btnExport->isEnabled());

  // Cancelling the open dialog changes nothing.
  openChoice.clear();
  QTest::mouseClick(w->btnOpen, Qt::LeftButton);
  EXPECT_EQ(UnicodeToUTF8(w->Model().fileName), "Lost.uil");
}

TEST_F(TranslatorWindow, ColumnsFollowTheSearchPanels) {
  // The window shrinks first and then grows, so the columns have to follow in both directions.
  for (int width : {1200, 900, 1500}) {
    w->resize(width, 700);
    QApplication::processEvents();
    EXPECT_EQ(w->lvwMain->columnWidth(0), w->pnlNumber->width() - 4);
    EXPECT_EQ(w->lvwMain->columnWidth(1), w->pnlEnglish->width());
    EXPECT_EQ(w->lvwMain->columnWidth(2), w->pnlNative->width());
    EXPECT_EQ(w->lvwMain->columnWidth(3), w->pnlTextIDs->width() - 4);
    // The outer panels keep 46 and 217 at each of the three widths, which makes their columns 42
    // and 213. The two panels between them take up the change.
    EXPECT_EQ(w->pnlNumber->width(), 46);
    EXPECT_EQ(w->pnlTextIDs->width(), 217);
    // The panels sit side by side over the columns, and the columns fit the list.
    EXPECT_EQ(w->pnlEnglish->x(), w->pnlNumber->width());
    EXPECT_EQ(w->pnlTextIDs->x(), w->pnlNative->x() + w->pnlNative->width());
    int total = 0;
    for (int i = 0; i < 4; ++i) total += w->lvwMain->columnWidth(i);
    EXPECT_LE(total, w->lvwMain->viewport()->width());
    // Up to 5 pixels may stay free on the right. More would mean that the columns no longer fill
    // the list.
    EXPECT_GE(total, w->lvwMain->viewport()->width() - 5);
  }
}

TEST_F(TranslatorWindow, ALongPathDoesNotWidenTheWindow) {
  // Two folder names of 120 characters stay below the usual limit of 255 for one name, yet make
  // the path far longer than the window could show on one line.
  const fs::path deep = dir / std::string(120, 'd') / std::string(120, 'e');
  fs::create_directories(deep);
  Write((deep / "English.eng").string(), kEnglishEng);
  Write((deep / "English.fra").string(), ";x\r\n[LANGUAGE]\r\nName=French\r\nDateFormat=x\r\n\r\n");
  Open(QString::fromStdString((deep / "English.fra").string()));
  ASSERT_TRUE(errors.empty());
  // Shows that the folder really is part of the label. Without it, the width checks below would
  // prove nothing.
  EXPECT_NE(w->lblBaseFile->text().indexOf(QStringLiteral("eeee")), -1);
  QApplication::processEvents();
  EXPECT_LE(w->minimumSizeHint().width(), 1200);
  EXPECT_EQ(w->width(), 1200);
}

TEST(DlgNew, FieldsButtonsAndBrowse) {
  App();
  TfrmDlgNew d;
  EXPECT_EQ(d.windowTitle().toStdString(), "New language");
  EXPECT_EQ(d.size(), QSize(338, 169));
  EXPECT_EQ(d.btnBrowse->text().toStdString(), "...");
  EXPECT_TRUE(d.btnOK->isDefault());
  EXPECT_FALSE(d.btnOK->isEnabled());
  EXPECT_EQ(d.lblNativeName->text().toStdString(), "Native name");
  d.show();
  QTest::keyClicks(d.edtEnglishName, "Vietnamese");
  EXPECT_FALSE(d.btnOK->isEnabled());
  QString answer;
  // The hook reads answer by reference, so giving answer a new value changes what the next click
  // on the browse button returns.
  d.ChooseBaseFile = [&] { return answer; };
  QTest::mouseClick(d.btnBrowse, Qt::LeftButton);  // cancelled: nothing changes
  EXPECT_EQ(d.edtFile->text().toStdString(), "");
  answer = QStringLiteral("/bases/Base.uil");
  QTest::mouseClick(d.btnBrowse, Qt::LeftButton);
  EXPECT_EQ(d.edtFile->text().toStdString(), "/bases/Base.uil");
  EXPECT_EQ(d.lblNativeName->text().toStdString(), "Native name");
  EXPECT_TRUE(d.btnOK->isEnabled());
  answer = QStringLiteral("/bases/English.eng");
  QTest::mouseClick(d.btnBrowse, Qt::LeftButton);
  // The label follows the kind of base: a .uil base asks for a native name, a .eng base for the
  // extension that the new file is to have.
  EXPECT_EQ(d.lblNativeName->text().toStdString(), "File extension");
  d.edtEnglishName->clear();
  EXPECT_FALSE(d.btnOK->isEnabled());
  QTest::keyClicks(d.edtEnglishName, "V");
  QTest::mouseClick(d.btnCancel, Qt::LeftButton);
  EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST(OpenDialog, FiltersShowTheirTextsAndMatchTheirPatterns) {
  App();
  struct {
    const char* filter;
    std::vector<std::string> shown;
    // The patterns differ from the texts shown. The list shows a comma between *.uil and *.eng,
    // while Qt wants blanks between patterns, and *.* is shown where the pattern is a bare *,
    // which also matches names without a dot.
    std::vector<std::vector<std::string>> patterns;
  } cases[] = {
      {DlgNewFileFilter,
       {"Language files (*.uil,*.eng)", "All files (*.*)"},
       {{"*.uil", "*.eng"}, {"*"}}},
      {TranslationFileFilter, {"Text files (*.uil)", "All files (*.*)"}, {{"*.uil"}, {"*"}}},
  };
  for (auto& c : cases) {
    QFileDialog dialog;
    // A native dialog has no Qt child widgets, so the combo box looked up below would not be
    // found.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    SetUpOpenDialog(dialog, QString::fromLatin1(c.filter), false);
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    std::vector<std::string> shown;
    for (int i = 0; i < types->count(); ++i) shown.push_back(types->itemText(i).toStdString());
    EXPECT_EQ(shown, c.shown) << c.filter;
    // The dialog filters by the blank-separated patterns in each filter's last parentheses.
    const QStringList filters = dialog.nameFilters();
    ASSERT_EQ(filters.size(), static_cast<qsizetype>(c.patterns.size()));
    for (qsizetype i = 0; i < filters.size(); ++i) {
      const QString& f = filters[i];
      ASSERT_TRUE(f.endsWith(QLatin1Char(')')));
      const qsizetype open = f.lastIndexOf(QLatin1Char('('));
      std::vector<std::string> patterns;
      // Cuts out what stands between the last parentheses. For a filter X (*.uil), of length 9
      // with the bracket at 2, that is mid(3, 5), which gives *.uil.
      for (const QString& p : f.mid(open + 1, f.size() - open - 2).split(QLatin1Char(' ')))
        patterns.push_back(p.toStdString());
      EXPECT_EQ(patterns, c.patterns[static_cast<size_t>(i)]) << c.filter;
    }
  }
}

TEST(DlgNew, EnterPressesTheFocusedButtonAndOtherwiseOK) {
  App();
  struct TCase {
    const char* focus;
    // A plain function pointer, which lambdas without captures convert to. They state QWidget* as
    // return type because the members they return are of different widget classes.
    QWidget* (*widget)(TfrmDlgNew&);
    // QDialog::Rejected is 0 and Accepted is 1, so a negative value is free to mean that the
    // dialog is still open.
    int result;  // the dialog's result after Enter; -1: still open
    bool browsed;
  };
  const TCase cases[] = {
      {"English name", [](TfrmDlgNew& d) -> QWidget* { return d.edtEnglishName; }, QDialog::Accepted, false},
      {"Cancel", [](TfrmDlgNew& d) -> QWidget* { return d.btnCancel; }, QDialog::Rejected, false},
      {"...", [](TfrmDlgNew& d) -> QWidget* { return d.btnBrowse; }, -1, true},
      {"OK", [](TfrmDlgNew& d) -> QWidget* { return d.btnOK; }, QDialog::Accepted, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.focus);
    TfrmDlgNew d;
    bool browsed = false;
    d.ChooseBaseFile = [&] {
      browsed = true;
      // An empty name counts as a cancelled choice, so the file typed below stays in its field and
      // OK stays enabled.
      return QString();
    };
    d.show();
    d.activateWindow();
    // setFocus() takes effect only once the dialog is the active window, and the button that
    // answers Enter depends on the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QTest::keyClicks(d.edtFile, "English.uil");
    QTest::keyClicks(d.edtEnglishName, "Vietnamese");
    QWidget* target = c.widget(d);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    EXPECT_EQ(browsed, c.browsed);
    EXPECT_EQ(d.isVisible(), c.result < 0);
    if (c.result >= 0) { EXPECT_EQ(d.result(), c.result); }
    // The button that answers Enter where no button has the focus is still OK.
    if (c.result < 0) {
      // Reached only in the browse case, the one that leaves the dialog open. Enter on the browse
      // button must not have made it the default for the other fields.
      d.edtEnglishName->setFocus();
      QTest::keyClick(d.edtEnglishName, Qt::Key_Return);
      EXPECT_EQ(d.result(), QDialog::Accepted);
    }
  }
}

TEST_F(TranslatorWindow, EnterPressesTheFocusedButton) {
  New("Base.uil", "Vietnamese", "");
  w->btnExport->setFocus();
  QTest::keyClick(w->btnExport, Qt::Key_Return);
  EXPECT_TRUE(fs::exists("Vietnamese.lang"));
  w->btnSave->setFocus();
  // Key_Enter is the key on the number pad, while Key_Return above is the main one; the buttons
  // have to answer both. The folder starts without either output file, so their existence proves
  // that the buttons were pressed.
  QTest::keyClick(w->btnSave, Qt::Key_Enter);
  EXPECT_TRUE(fs::exists("Vietnamese.uil"));
}

}  // namespace
