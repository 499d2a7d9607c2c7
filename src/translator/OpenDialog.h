// The open dialogs of the translator: a filter written as the platform writes it ("text|patterns|
// text|patterns"), files that must exist, and the current directory left as it was.
#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// The filters of the new-language dialog and of the main window's Open.
extern const char* const DlgNewFileFilter;
extern const char* const TranslationFileFilter;

// The dialog's name filters for a platform filter: each pair shows its text exactly as given and
// matches its ";"-separated patterns ("*.*" matches every file, with or without an extension).
QStringList OpenDialogNameFilters(const QString& filter);
// Sets a file dialog up as an open dialog with the filter.
void SetUpOpenDialog(QFileDialog& dialog, const QString& filter, bool allowSeveral);
// Runs an open dialog; answers the chosen files (at most one unless several are allowed), none
// when it was cancelled.
QStringList RunOpenDialog(QWidget* parent, const QString& filter, bool allowSeveral);
