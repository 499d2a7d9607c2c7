#include "OpenDialog.h"

#include <QFileDialog>

const char* const DlgNewFileFilter = "Language files (*.uil,*.eng)|*.uil;*.eng|All files (*.*)|*.*";
const char* const TranslationFileFilter = "Text files (*.uil)|*.uil|All files (*.*)|*.*";

QStringList OpenDialogNameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString pattern = p.trimmed();
      patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
    }
    // The dialog reads the patterns from the last parentheses and, with its filter details
    // hidden, shows only the text before them: the text as given.
    out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return out;
}

void SetUpOpenDialog(QFileDialog& dialog, const QString& filter, bool allowSeveral) {
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(allowSeveral ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(OpenDialogNameFilters(filter));
  dialog.setDefaultSuffix(QStringLiteral("txt"));
}

QStringList RunOpenDialog(QWidget* parent, const QString& filter, bool allowSeveral) {
  QFileDialog dialog(parent);
  SetUpOpenDialog(dialog, filter, allowSeveral);
  // The file dialog never changes the process's current directory, so relative names keep
  // resolving where they did.
  if (dialog.exec() != QDialog::Accepted) return {};
  QStringList chosen = dialog.selectedFiles();
  chosen.removeAll(QString());
  return chosen;
}
