// The clipboard's format registry: formats registered by name get process-wide ids from 0xC000
// up, the same id for the same name (names compare without regard to ASCII case, as the desktop's
// registry does). Each registered name also has the MIME type under which the Qt back-end offers
// and looks for its data on this desktop. The predefined formats keep their documented numbers.
#pragma once

#include <memory>
#include <vector>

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

// ---- the clipboard object
// The clipboard of this process: a list of formats, each with its data, in the order they were
// set. Memory formats hold a global block (HGLOBAL; "VazeVeda Format", "Rich Text Format",
// CF_TEXT, CF_UNICODETEXT, CF_HDROP, CF_DIB, and CF_METAFILEPICT, whose block holds the picture
// as a placeable Windows metafile); CF_BITMAP holds a bitmap (HBITMAP) and CF_ENHMETAFILE an
// enhanced metafile (HENHMETAFILE). The clipboard owns what it holds.
//
// The desktop's clipboard (qt/ClipboardQt) is kept in step: what this process puts on the
// clipboard is offered to every program once the clipboard is closed, and when another program
// has put data on it since, opening reads that data instead, rendered in a format only when the
// format is asked for. CF_TEXT and CF_UNICODETEXT are each offered when the other is, 8-bit text
// in the code page of the keyboard's language (no CF_LOCALE is offered).
using HANDLE = void*;

class TGraphic;
class IDataObject;

class TClipboard {
 public:
  TClipboard();
  ~TClipboard();
  TClipboard(const TClipboard&) = delete;
  TClipboard& operator=(const TClipboard&) = delete;

  // Opens the clipboard (nested opens count); raises Exception "Cannot open clipboard" when
  // another program holds it.
  void Open();
  void Close();
  bool IsOpen() const { return FOpenCount > 0; }
  // Empties the clipboard (opening it around that).
  void Clear();
  bool HasFormat(TClipboardFormat Format);
  // The data of the format, owned by the clipboard until it is emptied; nullptr when the format
  // is absent or its data cannot be had.
  HANDLE GetAsHandle(TClipboardFormat Format);
  // Puts the data under the format, replacing what it held; the clipboard takes it over. A
  // nullptr offers the format without data (reading it then gives nullptr).
  void SetAsHandle(TClipboardFormat Format, HANDLE Data);
  // A picture beside what the clipboard holds: a bitmap as CF_BITMAP, an enhanced metafile as
  // CF_ENHMETAFILE, any other picture drawn into a bitmap.
  void Assign(TGraphic* Graphic);
  // Fills a bitmap or metafile picture from the clipboard (CF_BITMAP or CF_DIB for a bitmap,
  // CF_ENHMETAFILE or CF_METAFILEPICT for a metafile); false when nothing fitting is there.
  bool AssignTo(TGraphic* Graphic);
  // CF_UNICODETEXT (empty when the clipboard holds no text); setting replaces every format.
  UnicodeString AsText();
  void SetAsText(const UnicodeString& Text);
  Integer FormatCount();
  TClipboardFormat Formats(Integer Index);

 private:
  struct TEntry;
  void SyncFromDesktop();
  void Empty();
  TEntry* Find(TClipboardFormat Format);
  void Publish();

  Integer FOpenCount = 0;
  bool FChanged = false;
  std::vector<std::unique_ptr<TEntry>> FEntries;
  // Another program's data when the desktop's clipboard holds it (referenced), else nullptr.
  IDataObject* FForeign = nullptr;
  std::vector<TClipboardFormat> FForeignFormats;
};

TClipboard* Clipboard();

// Test hooks. Busy: the next Count opens fail as when another program holds the clipboard.
void RVSetClipboardBusyOpens(Integer Count);
// The code page that 8-bit clipboard text is read and synthesised in: the keyboard language's.
Cardinal RVClipboardTextCodePage();

// ---- the bridge to the desktop's clipboard (qt/ClipboardQt)
// Offers the data to every program (the object is referenced while the desktop holds it).
void RVHostClipboardPublish(IDataObject* Data);
// Whether the desktop's clipboard changed since this process last published; then Data is what
// another program put there (referenced; nullptr when the clipboard is empty).
bool RVHostClipboardChanged(IDataObject*& Data);

// ---- text on the clipboard
// Whether data of the format can be had: CF_TEXT, CF_OEMTEXT and CF_UNICODETEXT whenever the
// clipboard holds text, as the platform converts among them.
bool IsClipboardFormatAvailable(TClipboardFormat format);
void RVSetClipboardText(const UnicodeString& text);
// Empty when the clipboard holds no text.
UnicodeString RVGetClipboardText();

// ---- file lists (CF_HDROP blocks)
// The number of names (Index 0xFFFFFFFF), or the length of name Index copied into Buffer (Size
// units with its zero; nullptr asks for the length); 0 for an index or a block that is not there.
// Reads nothing beyond the block.
struct HGLOBAL__;
using HDROP = HGLOBAL__*;
uint32_t DragQueryFileW(HDROP Drop, uint32_t Index, Char* Buffer, uint32_t Size);
// All the names of a file list at once (empty for a block that is no list).
std::vector<UnicodeString> RVDropFileNames(HDROP Drop);
