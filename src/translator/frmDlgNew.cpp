/*
 * Builds the dialog that collects a base file and two names for a new translation, and closes with
 * OK only when NewTranslationNameProblem has nothing to say against them. Browsing or typing fills
 * the boxes, and each change to the file or English name decides whether OK can be pressed. The
 * names are checked only when OK is clicked. The dialog loads and saves nothing itself: its owner
 * reads the boxes once it is accepted.
 */
#include "frmDlgNew.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "FormFont.h"
#include "OpenDialog.h"
#include "SysUtils.h"
#include "TranslatorModel.h"

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& text, int top) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(10, top, 86, 21);
  return label;
}

QLineEdit* MakeEdit(QWidget* parent, int top, int width) {
  auto* edit = new QLineEdit(parent);
  edit->setGeometry(100, top, width, 21);
  return edit;
}

}  // namespace

TfrmDlgNew::TfrmDlgNew(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("New language"));
  setFixedSize(338, 169);
  setFont(FormFont());

  lblFile = MakeLabel(this, QStringLiteral("English file"), 14);
  edtFile = MakeEdit(this, 14, 196);
  btnBrowse = new QPushButton(QStringLiteral("..."), this);
  btnBrowse->setGeometry(302, 13, 25, 23);
  lblEnglishName = MakeLabel(this, QStringLiteral("English name"), 46);
  edtEnglishName = MakeEdit(this, 46, 227);
  lblNativeName = MakeLabel(this, QStringLiteral("Native name"), 78);
  edtNativeName = MakeEdit(this, 78, 227);
  lblFile->setBuddy(edtFile);
  lblEnglishName->setBuddy(edtEnglishName);
  lblNativeName->setBuddy(edtNativeName);

  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setGeometry(166, 128, 75, 25);
  btnOK->setDefault(true);
  // Both boxes start empty and edtEnglishNameChange runs only on a change, so OK has to be
  // disabled here.
  btnOK->setEnabled(false);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setGeometry(252, 128, 75, 25);
  // "..." and Cancel keep answering Enter while they hold the focus (a dialog's buttons do); from
  // the boxes Enter is OK's.

  ChooseBaseFile = [this] {
    const QStringList chosen = RunOpenDialog(this, QString::fromLatin1(DlgNewFileFilter), false);
    return chosen.isEmpty() ? QString() : chosen.first();
  };

  connect(btnBrowse, &QPushButton::clicked, this, &TfrmDlgNew::btnBrowseClick);
  connect(edtFile, &QLineEdit::textChanged, this, &TfrmDlgNew::edtEnglishNameChange);
  connect(edtEnglishName, &QLineEdit::textChanged, this, &TfrmDlgNew::edtEnglishNameChange);
  ShowError = [this](const QString& message) { QMessageBox::critical(this, QStringLiteral("Error"), message); };

  connect(btnOK, &QPushButton::clicked, this, &TfrmDlgNew::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmDlgNew::~TfrmDlgNew() = default;

void TfrmDlgNew::btnBrowseClick() {
  const QString chosen = ChooseBaseFile ? ChooseBaseFile() : QString();
  // An empty answer means the choice was cancelled: the path already in the box stays.
  if (chosen.isEmpty()) return;
  // Setting the text emits textChanged, so OK's state is worked out again without a call here.
  edtFile->setText(chosen);
  // A language-code base: the third box asks for the code that becomes the file's extension.
  if (ExtractFileExt(chosen.toStdU16String()) != u".uil")
    lblNativeName->setText(QStringLiteral("File extension"));
}

void TfrmDlgNew::edtEnglishNameChange() {
  // The third box is not asked for here; whether its text will do depends on the kind of base and
  // is left to NewTranslationNameProblem.
  btnOK->setEnabled(!edtFile->text().isEmpty() && !edtEnglishName->text().isEmpty());
}

void TfrmDlgNew::btnOKClick() {
  const UnicodeString problem = NewTranslationNameProblem(edtFile->text().toStdU16String(),
                                                          edtEnglishName->text().toStdU16String(),
                                                          edtNativeName->text().toStdU16String());
  if (problem.empty()) {
    accept();
    return;
  }
  // Reached only with a problem to tell: accept() was not called, so the dialog stays open with
  // its boxes as typed.
  if (ShowError) ShowError(QString::fromStdU16String(problem));
  // The box that makes the name: the English name for a ".uil" base, else the code.
  (ExtractFileExt(edtFile->text().toStdU16String()) == u".uil" ? edtEnglishName : edtNativeName)->setFocus();
}
