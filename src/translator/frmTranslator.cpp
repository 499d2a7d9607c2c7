/*
 * Runs the translator's main window, joining the rows in TTranslatorModel to a searchable,
 * sortable list and two memos that show the selected row. New and Open first pass SavePrompt, then
 * load into the model, then refresh the window through RowsReplaced and UpdateFileLabels. A typed
 * translation stays in txtNative until F2 or a save commits it to the row; FShownNative remembers
 * what the box was filled with, so that untouched text is not taken for typing. Keys and list
 * resizes arrive through eventFilter, which hands them to the method for the widget concerned.
 * Message boxes and dialogs are reached through replaceable callbacks set in the constructor.
 */
#include "frmTranslator.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextDocument>
#include <QVBoxLayout>

#include "ButtonPictures.h"
#include "Classes.h"
#include "FormFont.h"
#include "OpenDialog.h"
#include "RowListModel.h"
#include "SysUtils.h"
#include "TranslatorModel.h"
#include "frmDlgNew.h"

namespace {

constexpr int kButtonBarHeight = 50;
constexpr int kSearchEditHeight = 21;
constexpr int kRightPanelWidth = 428;
// The list's starting column widths; the number and identifier search panels are one pixel
// wider, and every later width follows the panels.
constexpr int kInitialColumnWidths[ListColumnCount] = {45, 76, 200, 216};

QString ToQ(const UnicodeString& s) { return QString::fromStdU16String(s); }
UnicodeString ToU(const QString& s) { return s.toStdU16String(); }

QString FormatQ(const char16_t* fmt, std::initializer_list<TVarRec> args) { return ToQ(Format(fmt, args)); }

// Qt gives the main Enter key and the one on the numeric pad different codes; both count.
bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

QPushButton* MakeButton(QWidget* parent, const QString& caption, TButtonPicture picture) {
  auto* button = new QPushButton(ButtonPicture(picture), caption, parent);
  button->setFixedSize(89, 42);
  button->setIconSize(QSize(32, 32));
  // Enter presses the button that has the focus, as Space does.
  button->setAutoDefault(true);
  return button;
}

// A label over a read-only name box.
QLineEdit* MakeNameBox(QWidget* parent, QHBoxLayout* bar, const QString& caption, QLabel*& label) {
  auto* column = new QVBoxLayout();
  column->setSpacing(2);
  label = new QLabel(caption, parent);
  auto* edit = new QLineEdit(parent);
  edit->setReadOnly(true);
  edit->setFixedWidth(150);
  column->addWidget(label);
  column->addWidget(edit);
  bar->addLayout(column);
  return edit;
}

// One panel of the search strip: its accelerator label over its edit.
QLineEdit* MakeSearchPanel(QWidget* strip, const QString& caption, QWidget*& panel) {
  panel = new QWidget(strip);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* label = new QLabel(caption, panel);
  label->setContentsMargins(2, 1, 0, 1);
  auto* edit = new QLineEdit(panel);
  edit->setFixedHeight(kSearchEditHeight);
  label->setBuddy(edit);
  column->addWidget(label);
  column->addWidget(edit);
  return edit;
}

// The text of a memo as typed: its plain-text form would turn non-breaking spaces into blanks.
UnicodeString MemoText(const QPlainTextEdit* memo) {
  // The raw text marks the end of a paragraph with U+2029, so two typed lines "a" and "b" arrive
  // as one string with that mark between them and leave here as "a\nb".
  UnicodeString text = ToU(memo->document()->toRawText());
  for (Char& c : text)
    if (c == 0x2029 || c == 0x2028) c = u'\n';  // paragraph and line separators: line breaks
  return text;
}

QPlainTextEdit* MakeMemo(QWidget* parent, bool readOnly) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setReadOnly(readOnly);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab leaves the memo as it leaves every other box: a tab typed into a translation would only
  // end up in the language file.
  memo->setTabChangesFocus(true);
  return memo;
}

}  // namespace

TfrmTranslator::TfrmTranslator(QWidget* parent) : QMainWindow(parent), FModel(std::make_unique<TTranslatorModel>()) {
  setWindowTitle(QStringLiteral("ZV Translator"));
  setFont(FormFont());

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QWidget(central);
  bar->setFixedHeight(kButtonBarHeight);
  BuildButtonBar(bar);
  layout->addWidget(bar);

  // Both panels are built as children of this splitter, so it must exist before BuildLeftPanel and
  // BuildRightPanel run.
  splMain = new QSplitter(Qt::Horizontal, central);
  splMain->setChildrenCollapsible(false);
  BuildLeftPanel();
  BuildRightPanel();
  splMain->addWidget(pnlLeft);
  splMain->addWidget(pnlRight);
  // Extra width goes to the list; the memo side keeps its own width when the window grows.
  splMain->setStretchFactor(0, 1);
  splMain->setStretchFactor(1, 0);
  layout->addWidget(splMain, 1);
  setCentralWidget(central);
  resize(1100, 700);
  // Reads width(), so it has to follow resize(): at 1100 the list side is given 1100 - 428 = 672.
  splMain->setSizes({width() - kRightPanelWidth, kRightPanelWidth});

  AskSaveChanges = [this](const QString& question) {
    switch (QMessageBox::question(this, QStringLiteral("Confirm"), question,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
      case QMessageBox::Yes: return TSaveAnswer::Yes;
      case QMessageBox::No: return TSaveAnswer::No;
      // Closing the box without choosing counts as Cancel too, so it never discards work.
      default: return TSaveAnswer::Cancel;
    }
  };
  ShowError = [this](const QString& message) { QMessageBox::critical(this, QStringLiteral("Error"), message); };
  ChooseTranslationFiles = [this] { return RunOpenDialog(this, QString::fromLatin1(TranslationFileFilter), true); };
  ExecNewDialog = [](TfrmDlgNew& dialog) { return dialog.exec(); };
  // Goes through the ShowError member at the time of the call, so replacing ShowError also
  // redirects the model's errors.
  FModel->OnError = [this](const UnicodeString& message) { ShowError(ToQ(message)); };

  // Starting state of the form: the number and identifier panels one pixel wider than their
  // columns, an empty row list.
  for (int i = 0; i < ListColumnCount; ++i) lvwMain->setColumnWidth(i, kInitialColumnWidths[i]);
  // pnlLeftResize hands these two panel widths to LayoutColumns and puts them back unchanged, so
  // the values set here last through later resizes.
  pnlNumber->resize(kInitialColumnWidths[0] + 1, pnlSearch->height());
  pnlTextIDs->resize(kInitialColumnWidths[3] + 1, pnlSearch->height());
  lvwMainModel->SetSource(FModel.get());
  // The view gets its selection model from setModel, which BuildLeftPanel calls, so this must come
  // after it. Setting another model later would need this connection made again.
  connect(lvwMain->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { lvwMainSelectItem(); });
  connect(lvwMain->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { lvwMainColumnClick(column); });
}

// FModel is a member and is destroyed as soon as this body ends, while the list and its row model
// are child objects that live on until the base class destructor deletes them.
TfrmTranslator::~TfrmTranslator() {
  // The list must stop reading the rows before they go.
  lvwMainModel->SetSource(nullptr);
}

void TfrmTranslator::BuildButtonBar(QWidget* bar) {
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(4);
  btnNew = MakeButton(bar, QStringLiteral("&New"), TButtonPicture::New);
  btnOpen = MakeButton(bar, QStringLiteral("&Open"), TButtonPicture::Open);
  btnSave = MakeButton(bar, QStringLiteral("&Save"), TButtonPicture::Save);
  btnExport = MakeButton(bar, QStringLiteral("E&xport"), TButtonPicture::Export);
  // There is nothing to write yet; btnNewClick and btnOpenClick enable these two after a load.
  btnSave->setEnabled(false);
  btnExport->setEnabled(false);
  for (QPushButton* b : {btnNew, btnOpen, btnSave, btnExport}) row->addWidget(b);
  row->addSpacing(12);
  edtEnglishLanguage = MakeNameBox(bar, row, QStringLiteral("English language name"), lblEnglishLanguage);
  row->addSpacing(8);
  edtNativeLanguage = MakeNameBox(bar, row, QStringLiteral("Native language name"), lblNativeLanguage);
  row->addSpacing(16);
  auto* files = new QVBoxLayout();
  files->setSpacing(0);
  lblBaseFile = new QLabel(QStringLiteral("Base File:"), bar);
  lblSaveFile = new QLabel(QStringLiteral("Save File:"), bar);
  lblExportFile = new QLabel(QStringLiteral("Export File:"), bar);
  for (QLabel* l : {lblBaseFile, lblSaveFile, lblExportFile}) {
    // A long path is cut at the window's edge rather than widening the window past the screen.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    files->addWidget(l);
  }
  row->addLayout(files, 1);

  connect(btnNew, &QPushButton::clicked, this, &TfrmTranslator::btnNewClick);
  connect(btnOpen, &QPushButton::clicked, this, &TfrmTranslator::btnOpenClick);
  connect(btnSave, &QPushButton::clicked, this, &TfrmTranslator::btnSaveClick);
  connect(btnExport, &QPushButton::clicked, this, &TfrmTranslator::btnExportClick);
}

void TfrmTranslator::BuildLeftPanel() {
  pnlLeft = new QWidget(splMain);
  auto* column = new QVBoxLayout(pnlLeft);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  pnlSearch = new QWidget(pnlLeft);
  edtSearchNumber = MakeSearchPanel(pnlSearch, QStringLiteral("Nu&mber"), pnlNumber);
  edtSearchEnglish = MakeSearchPanel(pnlSearch, QStringLiteral("&English"), pnlEnglish);
  edtSearchNative = MakeSearchPanel(pnlSearch, QStringLiteral("&Your language"), pnlNative);
  edtSearchTextIDs = MakeSearchPanel(pnlSearch, QStringLiteral("&TextIDs"), pnlTextIDs);
  // The strip has no layout, since pnlLeftResize places its panels by hand, so its height must be
  // taken from one of them.
  pnlSearch->setFixedHeight(pnlNumber->sizeHint().height());
  // The order is shared with FSearchResume and with the fields table in edtSearchTextIDsKeyPress;
  // an edit in another slot would search the wrong column.
  FSearchEdits[0] = edtSearchNumber;
  FSearchEdits[1] = edtSearchEnglish;
  FSearchEdits[2] = edtSearchNative;
  FSearchEdits[3] = edtSearchTextIDs;
  for (QLineEdit* e : FSearchEdits) e->installEventFilter(this);

  lvwMain = new TListView(pnlLeft);
  lvwMainModel = new TRowListModel(lvwMain);
  lvwMain->setModel(lvwMainModel);
  // Two filters are needed: key presses go to the list itself, while the resize that pnlLeftResize
  // waits for is the viewport's.
  lvwMain->installEventFilter(this);
  lvwMain->viewport()->installEventFilter(this);
  column->addWidget(pnlSearch);
  column->addWidget(lvwMain, 1);
}

void TfrmTranslator::BuildRightPanel() {
  pnlRight = new QWidget(splMain);
  auto* column = new QVBoxLayout(pnlRight);
  column->setContentsMargins(0, 0, 0, 0);
  splRight = new QSplitter(Qt::Vertical, pnlRight);
  splRight->setChildrenCollapsible(false);
  txtEnglish = MakeMemo(splRight, true);
  auto* lower = new QWidget(splRight);
  auto* lowerColumn = new QVBoxLayout(lower);
  lowerColumn->setContentsMargins(0, 0, 0, 0);
  lowerColumn->setSpacing(2);
  lblReplaceHint = new QLabel(QStringLiteral("F2: Replace - ESC: Cancel"), lower);
  lblReplaceHint->setContentsMargins(3, 2, 0, 0);
  txtNative = MakeMemo(lower, false);
  txtNative->installEventFilter(this);
  lowerColumn->addWidget(lblReplaceHint);
  lowerColumn->addWidget(txtNative, 1);
  splRight->addWidget(txtEnglish);
  splRight->addWidget(lower);
  column->addWidget(splRight);
}

// The resume position of one search edit; a widget that is not among the four gives 0.
int TfrmTranslator::SearchResume(const QLineEdit* edit) const {
  for (int i = 0; i < 4; ++i)
    if (FSearchEdits[i] == edit) return FSearchResume[i];
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Commands

bool TfrmTranslator::TypedTextPending() const {
  // Both tests are needed. The first rules out a box nobody touched; the second rules out typing
  // that would commit nothing, such as an emptied box. After a commit FShownNative may still hold
  // the older text, and it is then the second test that answers no.
  const UnicodeString typed = MemoText(txtNative);
  return typed != FShownNative && FModel->CommitWouldChange(lvwMain->SelectedRow(), typed);
}

bool TfrmTranslator::SavePrompt() {
  // True tells the caller to go on, false to drop the command. Text typed but not yet committed
  // counts as a change, although modified may still be false.
  if (!FModel->modified && !TypedTextPending()) return true;
  switch (AskSaveChanges(FormatQ(u"Do you want to save changes to %s", {FModel->fileName}))) {
    case TSaveAnswer::Yes:
      // Going on after a failed save would throw the unsaved work away.
      return SaveTranslation();
    case TSaveAnswer::No: return true;
    case TSaveAnswer::Cancel: return false;
  }
  return false;
}

void TfrmTranslator::btnNewClick() {
  if (!SavePrompt()) return;
  TfrmDlgNew dialog(this);
  if (ExecNewDialog(dialog) != QDialog::Accepted) return;

  // A refused base (other type, missing, not a language file) leaves the translation in hand
  // as it was: its kind, names, labels and buttons, so that a later Save still writes the
  // layout it was loaded with.
  const TFileState before = SaveFileState();
  // Stays NotFound when NewTranslation throws, so the check after the handler returns before any
  // label, button or memo is touched.
  TNewResult result = TNewResult::NotFound;
  try {
    result = FModel->NewTranslation(ToU(dialog.edtFile->text()), ToU(dialog.edtEnglishName->text()),
                                    ToU(dialog.edtNativeName->text()));
  } catch (const std::exception& e) {
    RestoreFileState(before);
    ReportException(e);
  }
  if (result != TNewResult::Loaded) return;

  // The memos still show a row of the previous file; left there, its text could be committed to a
  // row of the new one.
  ClearMemos();
  const bool uil = FModel->filetype == ftUil;
  lblNativeLanguage->setText(uil ? QStringLiteral("Native language name") : QStringLiteral("File extension"));
  btnExport->setEnabled(uil);
  btnSave->setEnabled(true);
  RowsReplaced();
  UpdateFileLabels();
}

void TfrmTranslator::btnOpenClick() {
  if (!SavePrompt()) return;
  const QStringList chosen = ChooseTranslationFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return;
  const UnicodeString fileName = ToU(chosen.first());

  // A file that cannot be read leaves the rows in hand; their kind and names must stay with them.
  const TFileState before = SaveFileState();
  ClearMemos();
  FModel->modified = false;
  FModel->fileName = fileName;
  // Failure comes in two forms. An exception leaves the old rows, so their state is restored and
  // the method ends. A false result means the base did not load and the rows were emptied, so the
  // window is still refreshed but Save and Export stay disabled.
  bool loaded = false;
  try {
    loaded = FModel->OpenLanguageFile(fileName);
  } catch (const std::exception& e) {
    RestoreFileState(before);
    ReportException(e);
    return;
  }
  RowsReplaced();
  lvwMain->setFocus();
  const bool uil = ExtractFileExt(fileName) == u".uil";
  lblNativeLanguage->setText(uil ? QStringLiteral("Native language name") : QStringLiteral("File extension"));
  // Without its base the list is empty: saving it would write an empty translation over the one
  // just opened, so Save and Export wait for a translation that loaded.
  btnExport->setEnabled(uil && loaded);
  btnSave->setEnabled(loaded);
  UpdateFileLabels();
  // Only the save prompt shows this name, so the folder is dropped: "/texts/French.uil" is asked
  // about as "French.uil". The path that Save writes is held apart, in SavePath.
  FModel->fileName = ExtractFileName(fileName);
}

// Copies what describes the file in hand, but not its rows, so restoring it is right only where
// the rows were left alone. The values go in by position and many are strings: two swapped ones
// would still compile.
TfrmTranslator::TFileState TfrmTranslator::SaveFileState() const {
  const TTranslatorModel& m = *FModel;
  return {m.filetype, m.fileName,    m.baseFile,   m.BasePath,       m.SavePath,
          m.modified, m.EnglishName, m.NativeName, m.Column1Caption, m.Column2Caption};
}

// The counterpart of SaveFileState; a field added to one has to be added to the other, or a failed
// load would leave the new file's value beside the old rows.
void TfrmTranslator::RestoreFileState(const TFileState& state) {
  TTranslatorModel& m = *FModel;
  m.filetype = state.filetype;
  m.fileName = state.fileName;
  m.baseFile = state.baseFile;
  m.BasePath = state.BasePath;
  m.SavePath = state.SavePath;
  m.modified = state.modified;
  m.EnglishName = state.EnglishName;
  m.NativeName = state.NativeName;
  m.Column1Caption = state.Column1Caption;
  m.Column2Caption = state.Column2Caption;
}

bool TfrmTranslator::SaveTranslation() {
  // What the box shows is what the user means to save.
  const int row = lvwMain->SelectedRow();
  // The commit comes before the refusal check and the write, so when either stops the save the
  // typed text is already kept in its row.
  if (TypedTextPending() && FModel->CommitTranslation(row, MemoText(txtNative))) lvwMainModel->RowChanged(row);
  // The target may be the base file itself; writing would then replace the English source with the
  // translation.
  if (const UnicodeString refusal = FModel->SaveRefusal(); !refusal.empty()) {
    ShowError(ToQ(refusal));
    return false;
  }
  try {
    FModel->SaveLanguageFile(FModel->SaveTarget());
  } catch (const std::exception& e) {
    ReportException(e);
    return false;
  }
  // Reached only when the write raised nothing. After a refusal or an error the flag keeps its
  // value, and the false result stops New, Open or closing from going on.
  FModel->modified = false;
  return true;
}

void TfrmTranslator::btnSaveClick() { SaveTranslation(); }

void TfrmTranslator::btnExportClick() {
  // BuildExportLines writes the rows in the order the list holds them, so the list itself is first
  // put back in ascending row-number order.
  FModel->SortColumn = 0;
  FModel->SortAscending = true;
  SortRows();
  try {
    FModel->ExportLangFile(FModel->ExportTarget(), FModel->EnglishName, FModel->NativeName);
  } catch (const std::exception& e) {
    ReportException(e);
  }
}

bool TfrmTranslator::FormCloseQuery() { return SavePrompt(); }

void TfrmTranslator::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window open, both after Cancel and after a save that failed.
  if (FormCloseQuery())
    event->accept();
  else
    event->ignore();
}

void TfrmTranslator::ReportException(const std::exception& e) {
  // The platform's exceptions carry their message as a UnicodeString, which is shown as it is; for
  // other exceptions the bytes of what() are read as UTF-8.
  if (auto* platform = dynamic_cast<const Exception*>(&e))
    ShowError(ToQ(platform->Message()));
  else
    ShowError(QString::fromUtf8(e.what()));
}

void TfrmTranslator::RowsReplaced() {
  lvwMainModel->Reload();
  lvwMainModel->SetCaption(1, ToQ(FModel->Column1Caption));
  lvwMainModel->SetCaption(2, ToQ(FModel->Column2Caption));
  // Other rows: a resume position of the old rows could point past the new last row.
  for (int& resume : FSearchResume) resume = 0;
  // The names come from the model, which may have read them from the file's header, so this must
  // run after the load.
  edtEnglishLanguage->setText(ToQ(FModel->EnglishName));
  edtNativeLanguage->setText(ToQ(FModel->NativeName));
}

void TfrmTranslator::UpdateFileLabels() {
  lblBaseFile->setText(FormatQ(u"Base File: %s", {FModel->baseFile}));
  // The name Save writes, which for a translation that was opened is its own.
  lblSaveFile->setText(FormatQ(u"Save File: %s", {ExtractFileName(FModel->SaveTarget())}));
  // Only the ".uil" kind can be exported; for a language-code file the label is blanked, or it
  // would keep the previous file's name.
  if (FModel->filetype == ftUil)
    lblExportFile->setText(FormatQ(u"Export File: %s.lang", {FModel->EnglishName}));
  else
    lblExportFile->setText(QString());
}

// ---------------------------------------------------------------------------------------------
// The row list

void TfrmTranslator::ClearMemos() {
  // The boxes and FShownNative are emptied together; otherwise the empty box would differ from the
  // remembered text and look edited.
  txtEnglish->clear();
  txtNative->clear();
  FShownNative.clear();
}

void TfrmTranslator::ShowSelectedRow() {
  TRowTexts texts = RowTexts(*FModel->lvData, lvwMain->SelectedRow());
  switch (texts.Display) {
    case TRowDisplay::Clear: ClearMemos(); break;
    // Leaves the memos and FShownNative as they are, so text being typed survives.
    case TRowDisplay::Keep: break;
    case TRowDisplay::Show:
      txtEnglish->setPlainText(ToQ(texts.English));
      txtNative->setPlainText(ToQ(texts.Native));
      // Read back from the memo rather than copied from texts.Native: the memo turns a CR LF into
      // a paragraph break, which MemoText returns as "\n", and a direct comparison would take an
      // untouched text for an edited one.
      FShownNative = MemoText(txtNative);
      break;
  }
}

void TfrmTranslator::lvwMainSelectItem() { ShowSelectedRow(); }

bool TfrmTranslator::lvwMainKeyPress(int key) {
  // The result goes back through eventFilter: false lets the list handle the key, true swallows
  // it. Enter is swallowed even when the row has no texts to show and the focus stays in the list.
  if (!IsEnterKey(key)) return false;
  if (RowTexts(*FModel->lvData, lvwMain->SelectedRow()).Display == TRowDisplay::Show) txtNative->setFocus();
  return true;
}

bool TfrmTranslator::txtNativeKeyDown(int key) {
  if (key == Qt::Key_Escape) {
    lvwMain->setFocus();
    // Fills the boxes from the stored row again, which drops what was typed.
    ShowSelectedRow();
    return true;
  }
  if (key != Qt::Key_F2) return false;
  lvwMain->setFocus();
  const int row = lvwMain->SelectedRow();
  // An untouched or emptied box commits nothing, so F2 cannot erase a translation. RowChanged lets
  // the list show the new text.
  if (row >= 0 && TypedTextPending() && FModel->CommitTranslation(row, MemoText(txtNative)))
    lvwMainModel->RowChanged(row);
  return true;
}

void TfrmTranslator::SortRows() {
  TStringList& rows = *FModel->lvData;
  const int selected = lvwMain->SelectedRow();
  // The row number is read before sorting because the index will point at another row afterwards.
  // The 0 used without a selection is never looked up, as the method returns first.
  const NativeInt selectedNumber = selected >= 0 ? rows.GetInt(selected) : 0;
  SortDataLines(rows, FModel->SortColumn, FModel->SortAscending);
  lvwMainModel->RowsChanged();
  if (selected < 0) return;
  // The selection stays with its row, not with its place in the list: the memos show that row,
  // and F2 must write into it.
  for (int i = 0; i < rows.Count(); ++i) {
    // With ten rows turned from ascending to descending number order, row 7 is found at index 3
    // instead of index 6.
    if (rows.GetInt(i) == selectedNumber) {
      // With the signal let through, lvwMainSelectItem would refill the memos and lose text not
      // yet committed. The view does not hear of the change either, hence the explicit repaint
      // below.
      QSignalBlocker quiet(lvwMain->selectionModel());
      lvwMain->SelectRow(i);
      lvwMain->viewport()->update();
      break;
    }
  }
}

void TfrmTranslator::lvwMainColumnClick(int column) {
  if (FModel->lvData->Count() == 0 || column < 0 || column >= ListColumnCount) return;
  // The direction flips at each click, whichever column is hit: from the starting ascending state
  // the first click sorts descending, and a second click on a different column sorts ascending.
  FModel->SortAscending = !FModel->SortAscending;
  FModel->SortColumn = column;
  // All captions go back to their plain titles first, so that only the column now sorted carries
  // the mark of its direction.
  for (int i = 0; i < ListColumnCount; ++i) lvwMainModel->SetCaption(i, ToQ(ColumnTitles[i]));
  lvwMainModel->SetCaption(column, ToQ(SortedColumnCaption(column, FModel->SortAscending)));
  SortRows();
  // A resume position is a place in the old order; after sorting it would skip rows at random.
  for (int& resume : FSearchResume) resume = 0;
}

bool TfrmTranslator::edtSearchTextIDsKeyPress(QLineEdit* edit, int key, const QString& text) {
  int slot = 0;
  while (slot < 4 && FSearchEdits[slot] != edit) ++slot;
  if (slot == 4) return false;
  // Other keys are passed on to the edit. Keys that carry no text, such as the arrows, leave the
  // resume position alone, so moving the cursor does not restart the search.
  if (!IsEnterKey(key)) {
    // Typing starts the edit's next search at the top again.
    if (!text.isEmpty()) FSearchResume[slot] = 0;
    return false;
  }
  static const TSearchField fields[4] = {TSearchField::Number, TSearchField::English, TSearchField::Native,
                                         TSearchField::TextID};
  const int found = SearchRows(*FModel->lvData, fields[slot], ToU(edit->text()), FSearchResume[slot]);
  // Selecting the row also fills the memos, through the selection signal. A negative result means
  // no match and leaves the selection where it was; Enter is swallowed in both cases.
  if (found >= 0) lvwMain->SelectRow(found);
  return true;
}

void TfrmTranslator::pnlLeftResize() {
  // The list's width as its columns count it: the visible area plus the two-pixel border on
  // either side that the column widths leave for.
  const int listWidth = lvwMain->viewport()->width() + 4;
  // The two outer panels are given and the middle two are worked out from the remaining width. A
  // viewport of 600 pixels is counted as 604 here.
  TColumnLayout l = LayoutColumns(listWidth, listWidth, pnlNumber->width(), pnlTextIDs->width());
  const int h = pnlSearch->height();
  int x = 0;
  for (auto [panel, w] : {std::pair{pnlNumber, pnlNumber->width()}, {pnlEnglish, l.EnglishPanel},
                          {pnlNative, l.NativePanel}, {pnlTextIDs, pnlTextIDs->width()}}) {
    // A width below zero, possible in a very narrow window, counts as zero both for the panel and
    // for x; otherwise the next panel would slide left over its neighbour. With a number panel of
    // 46, the English one starts at x = 46.
    panel->setGeometry(x, 0, std::max(w, 0), h);
    x += std::max(w, 0);
  }
  for (int i = 0; i < ListColumnCount; ++i) lvwMain->setColumnWidth(i, std::max(l.Columns[i], 0));
}

bool TfrmTranslator::eventFilter(QObject* watched, QEvent* event) {
  // The viewport is watched rather than the list because it also changes size when a scroll bar
  // comes or goes. Returning false lets the view handle the resize as well.
  if (event->type() == QEvent::Resize && watched == lvwMain->viewport()) {
    pnlLeftResize();
    return false;
  }
  if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // Each handler's answer is returned as it is: true stops the key here, false lets the widget
  // have it.
  if (watched == lvwMain) return lvwMainKeyPress(key->key());
  if (watched == txtNative) return txtNativeKeyDown(key->key());
  if (auto* edit = qobject_cast<QLineEdit*>(watched)) return edtSearchTextIDsKeyPress(edit, key->key(), key->text());
  return QMainWindow::eventFilter(watched, event);
}
