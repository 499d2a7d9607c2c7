// The clipboard's format registry: formats registered by name get process-wide ids from 0xC000
// up, the same id for the same name (names compare without regard to ASCII case, as the desktop's
// registry does). Each registered name also has the MIME type under which the Qt back-end offers
// and looks for its data on this desktop. The predefined formats keep their documented numbers.
#pragma once

#include "System.h"

using TClipboardFormat = uint32_t;

// Predefined formats (documented values).
constexpr TClipboardFormat CF_TEXT = 1;
constexpr TClipboardFormat CF_BITMAP = 2;
constexpr TClipboardFormat CF_METAFILEPICT = 3;
constexpr TClipboardFormat CF_OEMTEXT = 7;
constexpr TClipboardFormat CF_DIB = 8;
constexpr TClipboardFormat CF_PALETTE = 9;
constexpr TClipboardFormat CF_UNICODETEXT = 13;
constexpr TClipboardFormat CF_ENHMETAFILE = 14;
constexpr TClipboardFormat CF_HDROP = 15;
constexpr TClipboardFormat CF_LOCALE = 16;
constexpr TClipboardFormat CF_DIBV5 = 17;

// The first and last ids that registration hands out.
constexpr TClipboardFormat CF_REGISTERED_FIRST = 0xC000;
constexpr TClipboardFormat CF_REGISTERED_LAST = 0xFFFF;
// The longest name that can be registered.
constexpr Integer MaxClipboardFormatNameLength = 255;

// The id of the format of that name, registering it on first use; 0 when the name is empty or
// longer than MaxClipboardFormatNameLength, or when every id is taken.
TClipboardFormat RegisterClipboardFormat(const UnicodeString& name);
// The name under which a format was registered (its first spelling); empty for the predefined
// formats and for ids that were never handed out.
UnicodeString GetClipboardFormatName(TClipboardFormat format);
// The MIME type of a registered format: a standard type for the names other programs on this
// desktop know by another name ("Rich Text Format" is text/rtf, "HTML Format" text/html), else a
// private type carrying the name. Empty for formats that were not registered.
UnicodeString ClipboardFormatMimeType(TClipboardFormat format);
// The registered format whose MIME type this is; 0 when none.
TClipboardFormat ClipboardFormatFromMimeType(const UnicodeString& mimeType);

// ---- text on the clipboard (the desktop's clipboard through the window system)
// Whether data of the format can be had: CF_TEXT, CF_OEMTEXT and CF_UNICODETEXT whenever the
// clipboard holds text, as the platform converts among them; a registered format when its MIME
// type is there.
bool IsClipboardFormatAvailable(TClipboardFormat format);
void RVSetClipboardText(const UnicodeString& text);
// Empty when the clipboard holds no text.
UnicodeString RVGetClipboardText();
