// The desktop's message box behind TApplication::MessageBox.
#include <QApplication>
#include <QMessageBox>

#include "Forms.h"
#include "GuiApplication.h"

// Shows a modal Qt message box described by a Win32-style flag word and returns the ID constant of
// the button pressed. The lowest hexadecimal digit of Flags picks the buttons, the next one the
// icon, and higher bits are ignored. Without a QApplication, which widgets need, nothing is shown
// and the answer is IDCANCEL.
Integer RVHostMessageBox(const UnicodeString& Text, const UnicodeString& Caption, Integer Flags) {
  RVEnsureGuiApplication();
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return IDCANCEL;
  auto qs = [](const UnicodeString& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); };
  QMessageBox box;
  box.setWindowTitle(qs(Caption));
  box.setText(qs(Text));
  switch (Flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
  }
  struct Choice {
    QMessageBox::StandardButton Button;
    Integer Id;
  };
  // One table both fills the box and translates the answer, so the two cannot disagree. Order
  // matters: the first pair becomes the default button, so MB_YESNO defaults to Yes.
  std::vector<Choice> choices;
  switch (Flags & 0xF) {
    case MB_OKCANCEL: choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
      choices = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
      break;
    case MB_YESNOCANCEL:
      choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_YESNO: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: choices = {{QMessageBox::Ok, IDOK}}; break;
  }
  QMessageBox::StandardButtons buttons;
  for (const Choice& c : choices) buttons |= c.Button;
  box.setStandardButtons(buttons);
  box.setDefaultButton(choices.front().Button);
  auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
  for (const Choice& c : choices)
    if (c.Button == answer) return c.Id;
  // Reached only when exec returns a value that is in no pair.
  return IDCANCEL;
}
