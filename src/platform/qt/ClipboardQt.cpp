// Text on the desktop's clipboard, through Qt's clipboard.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "Clipbrd.h"
#include "GuiApplication.h"
#include "QtStrings.h"

// Each call makes sure the Qt application exists before touching its clipboard; text crosses as
// UTF-16 between QString and UnicodeString.
bool IsClipboardFormatAvailable(TClipboardFormat format) {
  RVEnsureGuiApplication();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return false;
  // The three text formats share one answer, whatever encoding the caller asked for.
  if (format == CF_TEXT || format == CF_OEMTEXT || format == CF_UNICODETEXT) return data->hasText();
  UnicodeString mime = ClipboardFormatMimeType(format);
  return !mime.empty() && data->hasFormat(QStr(mime));
}

void RVSetClipboardText(const UnicodeString& text) {
  RVEnsureGuiApplication();
  QGuiApplication::clipboard()->setText(QStr(text));
}

UnicodeString RVGetClipboardText() {
  RVEnsureGuiApplication();
  QString t = QGuiApplication::clipboard()->text();
  // The length goes along with the pointer, so a zero character inside the text does not mark its
  // end.
  return UnicodeString(reinterpret_cast<const char16_t*>(t.utf16()), static_cast<size_t>(t.size()));
}
