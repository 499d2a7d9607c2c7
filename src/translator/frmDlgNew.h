// The new-language dialog: the base English file and the two names of a new translation.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmDlgNew : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmDlgNew(QWidget* parent = nullptr);
  ~TfrmDlgNew() override;

  QLineEdit* edtFile;
  QPushButton* btnBrowse;
  QLineEdit* edtEnglishName;
  QLineEdit* edtNativeName;
  QLabel* lblFile;
  QLabel* lblEnglishName;
  QLabel* lblNativeName;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  // The dialog's open dialog: answers the chosen file, or an empty text when none was chosen.
  // Tests replace it to answer without a modal dialog.
  std::function<QString()> ChooseBaseFile;
  // The error box of OK; tests replace it too.
  std::function<void(const QString& message)> ShowError;

  void btnBrowseClick();
  void edtEnglishNameChange();
  // Closes the dialog with OK unless the names would save the translation where it could not be
  // opened again, or over its base: then it says why and stays open.
  void btnOKClick();
};
