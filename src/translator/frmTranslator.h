// The translator's main window: the buttons New, Open, Save and Export, the names of the
// translation in hand, the row list with its search edits, and the two memos in which a row's
// English text is read and its translation typed.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "RowListView.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class TfrmDlgNew;
class TListView;
class TRowListModel;
class TTranslatorModel;

// The answers of the save prompt.
enum class TSaveAnswer { Yes, No, Cancel };

class TfrmTranslator : public QMainWindow {
  Q_OBJECT
 public:
  explicit TfrmTranslator(QWidget* parent = nullptr);
  ~TfrmTranslator() override;

  // The button bar.
  QPushButton* btnNew;
  QPushButton* btnOpen;
  QPushButton* btnSave;
  QPushButton* btnExport;
  QLabel* lblEnglishLanguage;
  QLineEdit* edtEnglishLanguage;
  QLabel* lblNativeLanguage;
  QLineEdit* edtNativeLanguage;
  QLabel* lblBaseFile;
  QLabel* lblSaveFile;
  QLabel* lblExportFile;
  // The left panel: search strip and list.
  QWidget* pnlLeft;
  QWidget* pnlSearch;
  QWidget* pnlNumber;
  QWidget* pnlEnglish;
  QWidget* pnlNative;
  QWidget* pnlTextIDs;
  QLineEdit* edtSearchNumber;
  QLineEdit* edtSearchEnglish;
  QLineEdit* edtSearchNative;
  QLineEdit* edtSearchTextIDs;
  TListView* lvwMain;
  TRowListModel* lvwMainModel;
  // The splitter between the panels, and the right panel with its own splitter.
  QSplitter* splMain;
  QWidget* pnlRight;
  QSplitter* splRight;
  QPlainTextEdit* txtEnglish;
  QLabel* lblReplaceHint;
  QPlainTextEdit* txtNative;
  // The translation box's text as it read right after showing its row: the box turns some
  // characters (line and paragraph separators) into line breaks, so text typed is told from
  // the row's own by this, not by the row.
  UnicodeString FShownNative;

  // The rows and the translation in hand.
  TTranslatorModel& Model() { return *FModel; }
  // The row at which a search edit's next search starts.
  int SearchResume(const QLineEdit* edit) const;

  // The window's modal dialogs, replaceable so that tests can answer them.
  std::function<TSaveAnswer(const QString& question)> AskSaveChanges;
  std::function<void(const QString& message)> ShowError;
  // The open dialog of Open: the chosen files (only the first is used), none when cancelled.
  std::function<QStringList()> ChooseTranslationFiles;
  // Runs the new-language dialog and answers its result (QDialog::Accepted on OK).
  std::function<int(TfrmDlgNew& dialog)> ExecNewDialog;

  // The commands.
  void btnNewClick();
  void btnOpenClick();
  void btnSaveClick();
  void btnExportClick();
  // The save prompt; false when the user cancelled (or the save failed) and the window stays.
  bool FormCloseQuery();

  // The row list.
  void lvwMainSelectItem();
  void lvwMainColumnClick(int column);
  void pnlLeftResize();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What describes the translation in hand besides its rows.
  struct TFileState {
    int filetype;
    UnicodeString fileName, baseFile, BasePath, SavePath;
    bool modified;
    UnicodeString EnglishName, NativeName, Column1Caption, Column2Caption;
  };
  TFileState SaveFileState() const;
  void RestoreFileState(const TFileState& state);
  void BuildButtonBar(QWidget* bar);
  void BuildLeftPanel();
  void BuildRightPanel();
  // Asks to save unsaved changes, typed text not yet committed among them; false when the
  // command must end.
  bool SavePrompt();
  // Commits text typed for the selected row as F2 would, then writes the translation; false
  // (after the error box) when Save refused or writing failed.
  bool SaveTranslation();
  // Whether the native memo holds text that F2 would commit as a new translation of its row.
  bool TypedTextPending() const;
  // After New or Open loaded other rows: the list, its captions and the search positions.
  void RowsReplaced();
  void UpdateFileLabels();
  void ClearMemos();
  void ShowSelectedRow();
  bool lvwMainKeyPress(int key);
  bool txtNativeKeyDown(int key);
  // The key handler of all four search edits.
  bool edtSearchTextIDsKeyPress(QLineEdit* edit, int key, const QString& text);
  // Sorts the rows by the model's sort state and keeps the selection on the row it was on.
  void SortRows();
  void ReportException(const std::exception& e);

  std::unique_ptr<TTranslatorModel> FModel;
  QLineEdit* FSearchEdits[4];
  int FSearchResume[4] = {0, 0, 0, 0};
};
