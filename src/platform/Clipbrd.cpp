/*
 * Keeps a table of clipboard formats registered by name, and one process-wide clipboard object
 * that trades data with the desktop. The outermost Open pulls in what another program put there;
 * changes are marked while the clipboard is open, and the outermost Close publishes a snapshot of
 * them. GetAsHandle serves data already held, else renders the other program's, else converts
 * between text formats, and keeps what it made as an entry. The picture and text methods build on
 * it and on SetAsHandle. The file-list functions at the end work on a block alone. The registry is
 * guarded by a mutex; the clipboard object takes no lock.
 */
#include "Clipbrd.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "Classes.h"
#include "CodePage.h"
#include "Graphics.h"
#include "Metafile.h"
#include "Ole2.h"
#include "SysUtils.h"
#include "WinUser.h"

namespace {

struct TRegisteredFormat {
  UnicodeString Name;
  UnicodeString MimeType;
};

struct TFormatRegistry {
  // Held for the whole of each lookup or registration, so the vector and both maps are seen in
  // step.
  std::mutex Lock;
  std::vector<TRegisteredFormat> Formats;  // index i holds id CF_REGISTERED_FIRST + i
  // Lower-cased name and lower-cased MIME type to the index in Formats.
  std::unordered_map<UnicodeString, size_t> ByName, ByMimeType;
};

// Built on first use, so a static initialiser elsewhere can register a format before this unit's
// own statics are set up.
TFormatRegistry& FormatRegistry() {
  static TFormatRegistry registry;
  return registry;
}

// MIME types of the formats that other programs here exchange under standard types.
UnicodeString MimeTypeForName(const UnicodeString& name) {
  if (SameText(name, u"Rich Text Format")) return u"text/rtf";
  if (SameText(name, u"HTML Format")) return u"text/html";
  if (SameText(name, u"VazeVeda Format")) return u"application/x-vazeveda-format";
  // A private type that keeps the format's name, so that two of our processes understand each
  // other; quotes inside the name are escaped as a MIME parameter value needs.
  UnicodeString quoted;
  // For example, the name my"fmt gives the type application/x-clipboard-format;name="my\"fmt".
  for (Char c : name) {
    if (c == u'"' || c == u'\\') quoted += u'\\';
    quoted += c;
  }
  return u"application/x-clipboard-format;name=\"" + quoted + u"\"";
}

}  // namespace

// The id is the base plus the position in Formats, and nothing here removes or reorders entries,
// so an id stays good for the life of the process. The first name gets 0xC000, the second 0xC001.
TClipboardFormat RegisterClipboardFormat(const UnicodeString& name) {
  if (name.empty() || Length(name) > MaxClipboardFormatNameLength) return 0;
  auto& reg = FormatRegistry();
  std::lock_guard<std::mutex> guard(reg.Lock);
  const UnicodeString key = LowerCase(name);
  auto found = reg.ByName.find(key);
  if (found != reg.ByName.end()) return CF_REGISTERED_FIRST + static_cast<TClipboardFormat>(found->second);
  // The range holds 0x4000 ids. With 0x3FFF formats stored the next one still gets 0xFFFF; with
  // 0x4000 stored the call returns 0.
  if (reg.Formats.size() > CF_REGISTERED_LAST - CF_REGISTERED_FIRST) return 0;
  const size_t index = reg.Formats.size();
  reg.Formats.push_back({name, MimeTypeForName(name)});
  reg.ByName.emplace(key, index);
  reg.ByMimeType.emplace(LowerCase(reg.Formats.back().MimeType), index);
  return CF_REGISTERED_FIRST + static_cast<TClipboardFormat>(index);
}

UnicodeString GetClipboardFormatName(TClipboardFormat format) {
  auto& reg = FormatRegistry();
  std::lock_guard<std::mutex> guard(reg.Lock);
  // The lower bound is tested first because the subtraction is unsigned: a predefined id such as
  // 13 would wrap to a huge number. The name goes out as a copy, since a later registration may
  // move the vector's elements once the lock is released.
  if (format < CF_REGISTERED_FIRST || format - CF_REGISTERED_FIRST >= reg.Formats.size()) return UnicodeString();
  return reg.Formats[format - CF_REGISTERED_FIRST].Name;
}

UnicodeString ClipboardFormatMimeType(TClipboardFormat format) {
  auto& reg = FormatRegistry();
  std::lock_guard<std::mutex> guard(reg.Lock);
  if (format < CF_REGISTERED_FIRST || format - CF_REGISTERED_FIRST >= reg.Formats.size()) return UnicodeString();
  return reg.Formats[format - CF_REGISTERED_FIRST].MimeType;
}

TClipboardFormat ClipboardFormatFromMimeType(const UnicodeString& mimeType) {
  auto& reg = FormatRegistry();
  std::lock_guard<std::mutex> guard(reg.Lock);
  // Lower-cased like the stored key. The whole string has to match, parameters and their spacing
  // included.
  auto found = reg.ByMimeType.find(LowerCase(mimeType));
  return found == reg.ByMimeType.end() ? 0 : CF_REGISTERED_FIRST + static_cast<TClipboardFormat>(found->second);
}

// ---------------------------------------------------------------------------------------------
// The clipboard object


struct TClipboard::TEntry {
  TClipboardFormat Format = 0;
  // The data: a global block, a bitmap or an enhanced metafile by the format; nothing for a
  // format offered without data.
  STGMEDIUM Medium;
  // Made from the other text format when asked for, not put there.
  bool Synthesised = false;
  // Dropping an entry from FEntries is what frees its data, so a handle obtained from GetAsHandle
  // dies with its entry.
  ~TEntry() { ReleaseStgMedium(&Medium); }
};

namespace {

Integer gBusyOpens = 0;

// The kind chosen here decides which member of the medium holds the handle and how
// ReleaseStgMedium frees it, so a handle given to SetAsHandle must be of the kind listed for its
// format.
DWORD StorageOf(TClipboardFormat format) {
  switch (format) {
    case CF_BITMAP: return TYMED_GDI;
    case CF_ENHMETAFILE: return TYMED_ENHMF;
    case CF_METAFILEPICT: return TYMED_MFPICT;
    default: return TYMED_HGLOBAL;
  }
}

HANDLE HandleOf(const STGMEDIUM& m) {
  switch (m.tymed) {
    case TYMED_GDI: return m.hBitmap;
    case TYMED_ENHMF: return m.hEnhMetaFile;
    // Covers TYMED_MFPICT as well as TYMED_HGLOBAL. This must agree with the switch in
    // SetAsHandle, which stores both in hGlobal.
    default: return m.hGlobal;
  }
}

std::string BlockBytes(HGLOBAL mem) {
  const void* p = GlobalLock(mem);
  if (!p) return {};
  std::string bytes(static_cast<const char*>(p), GlobalSize(mem));
  GlobalUnlock(mem);
  return bytes;
}

// Text up to its terminating zero (the whole block when it has none).
UnicodeString WideTextOfBlock(HGLOBAL mem) {
  const std::string bytes = BlockBytes(mem);
  UnicodeString s;
  // Units are stored low byte first, so 41 00 00 00 reads as "A". An odd last byte is ignored.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const Char c = static_cast<Char>(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
    if (c == 0) break;
    s += c;
  }
  return s;
}

HGLOBAL BlockOfWideText(const UnicodeString& s) {
  std::string bytes;
  bytes.reserve((s.size() + 1) * 2);
  for (Char c : s) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  // The terminating zero is written for empty text too, which therefore becomes a block of two
  // bytes.
  bytes.append(2, '\0');
  return RVGlobalFromBytes(bytes.data(), bytes.size());
}

}  // namespace

Cardinal RVClipboardTextCodePage() {
  const LANGID language = LOWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)));
  const UnicodeString cp = GetLocaleInfo(MAKELCID(language, SORT_DEFAULT), LOCALE_IDEFAULTANSICODEPAGE);
  const Integer n = StrToIntDef(cp, 0);
  // A language without an ANSI page reports "0" and falls back to the system page: keyboard
  // language 0x0419 gives 1251, while 0x0439 gives GetACP().
  return n > 0 ? static_cast<Cardinal>(n) : GetACP();
}

void RVSetClipboardBusyOpens(Integer Count) { gBusyOpens = std::max(0, Count); }

// Defined here and not in the header because destroying FEntries needs the complete TEntry.
TClipboard::TClipboard() = default;

TClipboard::~TClipboard() {
  if (FForeign) FForeign->Release();
}

TClipboard* Clipboard() {
  // Kept to the end of the process: what it holds lives in the global blocks and GDI objects,
  // whose registries may already be gone when static objects are destroyed.
  static TClipboard* clipboard = new TClipboard();
  return clipboard;
}

void TClipboard::Open() {
  if (FOpenCount == 0) {
    if (gBusyOpens > 0) {
      --gBusyOpens;
      // Thrown before FOpenCount is raised, so a failed Open must not be paired with Close.
      throw Exception(u"Cannot open clipboard");
    }
    // Done by the outermost Open alone: the contents cannot be swapped for the desktop's while a
    // caller has the clipboard open.
    SyncFromDesktop();
  }
  ++FOpenCount;
}

void TClipboard::Close() {
  if (FOpenCount == 0) return;
  // Nested closes only count down, so several changes inside one Open and Close pair are published
  // once, together.
  if (--FOpenCount == 0 && FChanged) {
    FChanged = false;
    Publish();
  }
}

void TClipboard::SyncFromDesktop() {
  IDataObject* data = nullptr;
  if (!RVHostClipboardChanged(data)) return;
  // Drops this process's own entries too, and must come before FForeign is set, because Empty
  // releases whatever FForeign points to.
  Empty();
  FForeign = data;
  if (!data) return;
  // The formats are known at once; their data is rendered when asked for.
  IEnumFORMATETC* e = nullptr;
  if (data->EnumFormatEtc(DATADIR_GET, &e) == S_OK && e) {
    FORMATETC fe;
    ULONG fetched = 0;
    // Takes at most 1024 formats, so an enumerator that never ends cannot hang the program. A
    // format listed for several storage kinds is kept once.
    for (int guard = 0; guard < 1024 && e->Next(1, &fe, &fetched) == S_OK && fetched == 1; ++guard)
      if (std::find(FForeignFormats.begin(), FForeignFormats.end(), fe.cfFormat) == FForeignFormats.end())
        FForeignFormats.push_back(fe.cfFormat);
    e->Release();
  }
}

// Does not set FChanged: SyncFromDesktop uses it as well, and taking over the desktop's data must
// not cause it to be published back.
void TClipboard::Empty() {
  FEntries.clear();
  if (FForeign) FForeign->Release();
  FForeign = nullptr;
  FForeignFormats.clear();
}

void TClipboard::Clear() {
  Open();
  Empty();
  // Makes the outermost Close publish a snapshot without entries, which is how the desktop learns
  // of the clearing.
  FChanged = true;
  Close();
}

TClipboard::TEntry* TClipboard::Find(TClipboardFormat Format) {
  for (auto& e : FEntries)
    if (e->Format == Format) return e.get();
  return nullptr;
}

bool TClipboard::HasFormat(TClipboardFormat Format) {
  if (FOpenCount == 0) SyncFromDesktop();
  if (Find(Format)) return true;
  if (std::find(FForeignFormats.begin(), FForeignFormats.end(), Format) != FForeignFormats.end()) return true;
  // The text formats stand in for each other.
  if (Format == CF_TEXT || Format == CF_OEMTEXT) return Find(CF_UNICODETEXT) != nullptr;
  if (Format == CF_UNICODETEXT) return Find(CF_TEXT) != nullptr;
  return false;
}

// Entries added here do not set FChanged, so reading publishes nothing. The handle outlives the
// inner Close, but once the clipboard is closed a later call may sync and release it; keep it open
// around longer use.
HANDLE TClipboard::GetAsHandle(TClipboardFormat Format) {
  Open();
  HANDLE result = nullptr;
  try {
    if (TEntry* e = Find(Format)) {
      result = HandleOf(e->Medium);
    } else if (FForeign &&
               std::find(FForeignFormats.begin(), FForeignFormats.end(), Format) != FForeignFormats.end()) {
      // Rendered from the other program's data now, and kept while it stays.
      FORMATETC fe;
      fe.cfFormat = static_cast<CLIPFORMAT>(Format);
      fe.tymed = StorageOf(Format);
      auto entry = std::make_unique<TEntry>();
      entry->Format = Format;
      // A failed rendering is kept as an entry with an empty medium, so Find answers the next
      // request and the other program is not asked again.
      if (FForeign->GetData(&fe, &entry->Medium) != S_OK) entry->Medium = STGMEDIUM();
      result = HandleOf(entry->Medium);
      FEntries.push_back(std::move(entry));
    } else if ((Format == CF_TEXT || Format == CF_OEMTEXT) && Find(CF_UNICODETEXT)) {
      const UnicodeString text = WideTextOfBlock(Find(CF_UNICODETEXT)->Medium.hGlobal);
      std::string bytes =
          UnicodeToCodePage(text, Format == CF_OEMTEXT ? GetOEMCP() : RVClipboardTextCodePage());
      // The converted bytes carry no terminator of their own, and readers of 8-bit text look for
      // one.
      bytes += '\0';
      auto entry = std::make_unique<TEntry>();
      entry->Format = Format;
      entry->Synthesised = true;
      entry->Medium.tymed = TYMED_HGLOBAL;
      entry->Medium.hGlobal = RVGlobalFromBytes(bytes.data(), bytes.size());
      result = entry->Medium.hGlobal;
      FEntries.push_back(std::move(entry));
    } else if (Format == CF_UNICODETEXT && Find(CF_TEXT)) {
      std::string bytes = BlockBytes(Find(CF_TEXT)->Medium.hGlobal);
      // Cuts at the first zero, so padding in the block is not converted: "ab", a zero and two
      // more bytes give 2. Without a zero the whole block stays.
      bytes.resize(std::find(bytes.begin(), bytes.end(), '\0') - bytes.begin());
      auto entry = std::make_unique<TEntry>();
      entry->Format = Format;
      entry->Synthesised = true;
      entry->Medium.tymed = TYMED_HGLOBAL;
      entry->Medium.hGlobal = BlockOfWideText(CodePageToUnicode(bytes, RVClipboardTextCodePage()));
      result = entry->Medium.hGlobal;
      FEntries.push_back(std::move(entry));
    }
  } catch (...) {
    // Balances the Open above. Otherwise the count would stay above zero, and later calls would
    // neither sync nor publish.
    Close();
    throw;
  }
  Close();
  return result;
}

void TClipboard::SetAsHandle(TClipboardFormat Format, HANDLE Data) {
  Open();
  // What this process puts there replaces another program's data as a whole.
  if (FForeign) Empty();
  auto entry = std::make_unique<TEntry>();
  entry->Format = Format;
  entry->Medium.tymed = StorageOf(Format);
  switch (entry->Medium.tymed) {
    case TYMED_GDI: entry->Medium.hBitmap = static_cast<HBITMAP>(Data); break;
    case TYMED_ENHMF: entry->Medium.hEnhMetaFile = static_cast<HENHMETAFILE>(Data); break;
    default: entry->Medium.hGlobal = static_cast<HGLOBAL>(Data); break;
  }
  // Text made from the text put before no longer matches.
  if (Format == CF_TEXT || Format == CF_UNICODETEXT || Format == CF_OEMTEXT)
    FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(),
                                  [](const std::unique_ptr<TEntry>& e) { return e->Synthesised; }),
                   FEntries.end());
  // Looked up after the converted texts are gone: swapping into one of those would leave the new
  // data marked Synthesised, and Publish would skip it. After a swap the old data sits in the
  // local entry and is freed when this method returns.
  if (TEntry* old = Find(Format))
    std::swap(old->Medium, entry->Medium);
  else
    FEntries.push_back(std::move(entry));
  FChanged = true;
  Close();
}

void TClipboard::Assign(TGraphic* Graphic) {
  if (!Graphic) return;
  if (auto* mf = dynamic_cast<TMetafile*>(Graphic)) {
    // The clipboard frees what it is given, so it gets a copy and the picture keeps its own
    // handle.
    HENHMETAFILE copy = CopyEnhMetaFileW(mf->GetHandle(), nullptr);
    if (!copy) throw Exception(u"Cannot assign the picture to the clipboard");
    SetAsHandle(CF_ENHMETAFILE, copy);
    return;
  }
  // Declared outside the branch that fills it because bmp may point to it until the handle has
  // been copied.
  TBitmap drawn;
  auto* bmp = dynamic_cast<TBitmap*>(Graphic);
  if (!bmp) {
    drawn.SetSize(Graphic->GetWidth(), Graphic->GetHeight());
    drawn.Canvas()->Draw(0, 0, Graphic);
    bmp = &drawn;
  }
  HBITMAP copy = RVCopyBitmapHandle(bmp->GetHandle());
  if (!copy) throw Exception(u"Cannot assign the picture to the clipboard");
  SetAsHandle(CF_BITMAP, copy);
}

bool TClipboard::AssignTo(TGraphic* Graphic) {
  if (auto* bmp = dynamic_cast<TBitmap*>(Graphic)) {
    HBITMAP h = HasFormat(CF_BITMAP) ? static_cast<HBITMAP>(GetAsHandle(CF_BITMAP)) : nullptr;
    HBITMAP copy = h ? RVCopyBitmapHandle(h) : nullptr;
    if (!copy) return false;
    bmp->SetHandle(copy);
    return true;
  }
  if (auto* mf = dynamic_cast<TMetafile*>(Graphic)) {
    // The enhanced form is tried first; if it cannot be copied, the placeable one below still gets
    // its chance.
    if (HasFormat(CF_ENHMETAFILE)) {
      HENHMETAFILE h = static_cast<HENHMETAFILE>(GetAsHandle(CF_ENHMETAFILE));
      HENHMETAFILE copy = h ? CopyEnhMetaFileW(h, nullptr) : nullptr;
      if (copy) {
        mf->SetHandle(copy);
        return true;
      }
    }
    if (HasFormat(CF_METAFILEPICT)) {
      const std::string bytes = BlockBytes(static_cast<HGLOBAL>(GetAsHandle(CF_METAFILEPICT)));
      if (bytes.empty()) return false;
      TMemoryStream stream;
      stream.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
      // Writing left the position at the end, where the loader would find nothing to read.
      stream.SetPosition(0);
      try {
        mf->LoadFromStream(&stream);
      } catch (const Exception&) {
        return false;
      }
      return true;
    }
  }
  return false;
}

UnicodeString TClipboard::AsText() {
  if (!HasFormat(CF_UNICODETEXT)) return UnicodeString();
  HGLOBAL mem = static_cast<HGLOBAL>(GetAsHandle(CF_UNICODETEXT));
  return mem ? WideTextOfBlock(mem) : UnicodeString();
}

void TClipboard::SetAsText(const UnicodeString& Text) {
  Open();
  // Inside the outer Open, so that emptying and setting reach the desktop as one change.
  Empty();
  SetAsHandle(CF_UNICODETEXT, BlockOfWideText(Text));
  Close();
}

Integer TClipboard::FormatCount() {
  if (FOpenCount == 0) SyncFromDesktop();
  Integer n = static_cast<Integer>(FForeignFormats.size());
  // A rendered format is in both lists and counts once. Formats merges the lists by the same rule,
  // so valid indexes run from 0 to this count less one.
  for (auto& e : FEntries)
    if (std::find(FForeignFormats.begin(), FForeignFormats.end(), e->Format) == FForeignFormats.end()) ++n;
  return n;
}

TClipboardFormat TClipboard::Formats(Integer Index) {
  if (FOpenCount == 0) SyncFromDesktop();
  std::vector<TClipboardFormat> all = FForeignFormats;
  for (auto& e : FEntries)
    if (std::find(all.begin(), all.end(), e->Format) == all.end()) all.push_back(e->Format);
  return Index >= 0 && Index < static_cast<Integer>(all.size()) ? all[static_cast<size_t>(Index)] : 0;
}

void TClipboard::Publish() {
  // A copy of everything that has data, so that the desktop may ask for it while this process
  // goes on changing its own.
  auto* snapshot = new TRVDataObject();
  snapshot->AddRef();
  for (auto& e : FEntries) {
    // Formats offered without data stay local, and so does converted text, which can be made again
    // from its source.
    if (!HandleOf(e->Medium) || e->Synthesised) continue;
    FORMATETC fe;
    fe.cfFormat = static_cast<CLIPFORMAT>(e->Format);
    fe.tymed = e->Medium.tymed;
    STGMEDIUM m = e->Medium;
    // FALSE leaves ownership of the handle with the entry; m is only a view of it.
    snapshot->SetData(&fe, &m, FALSE);
  }
  RVHostClipboardPublish(snapshot);
  snapshot->Release();
}

// ---------------------------------------------------------------------------------------------
// Text through the clipboard object

bool IsClipboardFormatAvailable(TClipboardFormat format) { return Clipboard()->HasFormat(format); }

void RVSetClipboardText(const UnicodeString& text) { Clipboard()->SetAsText(text); }

UnicodeString RVGetClipboardText() { return Clipboard()->AsText(); }

// ---------------------------------------------------------------------------------------------
// File lists

std::vector<UnicodeString> RVDropFileNames(HDROP Drop) {
  const std::string block = BlockBytes(Drop);
  std::vector<UnicodeString> names;
  // The header: the offset of the names, the drop point, the non-client flag, the wide flag.
  constexpr size_t kHeader = 20;
  if (block.size() < kHeader) return names;
  auto le32 = [&](size_t at) {
    // Each byte goes through uint8_t first, as a signed char from 0x80 up would spread ones over
    // the higher bytes. The bytes 14 00 00 00 give 20.
    return uint32_t(uint8_t(block[at])) | (uint32_t(uint8_t(block[at + 1])) << 8) |
           (uint32_t(uint8_t(block[at + 2])) << 16) | (uint32_t(uint8_t(block[at + 3])) << 24);
  };
  const size_t offset = le32(0);
  const bool wide = le32(16) != 0;
  size_t i = offset;
  // An offset past the block yields no names. With offset 20 and the wide flag set, 61 00 00 00 00
  // 00 gives "a", moves i to 24, reads an empty name there and stops.
  while (i < block.size()) {
    UnicodeString name;
    if (wide) {
      for (; i + 1 < block.size(); i += 2) {
        const Char c = static_cast<Char>(uint8_t(block[i]) | (uint8_t(block[i + 1]) << 8));
        if (c == 0) break;
        name += c;
      }
      i += 2;
    } else {
      std::string bytes;
      for (; i < block.size() && block[i] != 0; ++i) bytes += block[i];
      ++i;
      name = CodePageToUnicode(bytes, GetACP());
    }
    // An empty name ends the list; so does the block's end.
    if (name.empty()) break;
    names.push_back(std::move(name));
  }
  return names;
}

uint32_t DragQueryFileW(HDROP Drop, uint32_t Index, Char* Buffer, uint32_t Size) {
  // The block is parsed anew on each call, so a loop over many files is cheaper with
  // RVDropFileNames.
  const std::vector<UnicodeString> names = RVDropFileNames(Drop);
  if (Index == 0xFFFFFFFFu) return static_cast<uint32_t>(names.size());
  if (Index >= names.size()) return 0;
  const UnicodeString& name = names[Index];
  if (!Buffer) return static_cast<uint32_t>(name.size());
  if (Size == 0) return 0;
  // One unit is kept for the zero: "abcdef" with Size 4 copies "abc" and returns 3, so a cut name
  // shows only by comparing with the length asked for through a null Buffer.
  const size_t n = std::min<size_t>(name.size(), Size - 1);
  std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n), Buffer);
  Buffer[n] = 0;
  return static_cast<uint32_t>(n);
}
