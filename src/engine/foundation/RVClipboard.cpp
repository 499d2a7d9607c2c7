/*
 * Moves text, links and raw blocks between the platform clipboard and the engine's strings.
 * Reading follows one path: test that the format is present, open with retries, copy the whole
 * memory block into a std::string, close, and only then decode the copy. Writing builds a movable
 * global block and hands it over under a format. The parsers that take a block as an argument use
 * no clipboard, and they check lengths before they index into it.
 */
#include "RVClipboard.h"

#include <algorithm>
#include <cstring>

#include "CodePage.h"
#include "Ole2.h"
#include "RVClasses.h"
#include "RVErrors.h"
#include "RVFileNames.h"
#include "RVStartupRegistrations.h"
#include "SysUtils.h"
#include "Threads.h"

std::function<void(Cardinal Milliseconds)> RVClipboardSleep = [](Cardinal ms) { Sleep(ms); };

namespace {

// The caller must make sure that four bytes exist from at onwards. The uint8_t casts stop a byte
// such as 0x80 from being sign-extended and flooding the higher bits.
uint32_t ReadLE32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | (uint32_t(uint8_t(s[at + 1])) << 8) | (uint32_t(uint8_t(s[at + 2])) << 16) |
         (uint32_t(uint8_t(s[at + 3])) << 24);
}

// The bytes of a block handed out by the open clipboard.
bool BytesOfHandle(HANDLE Handle, std::string& Block) {
  Block.clear();
  auto mem = static_cast<HGLOBAL>(Handle);
  const void* p = mem ? GlobalLock(mem) : nullptr;
  if (!p) return false;
  // GlobalSize can exceed the size first asked for, so the copy may carry trailing bytes; decoders
  // rely on a terminating zero or a stored count, not on the block's length.
  Block.assign(static_cast<const char*>(p), GlobalSize(mem));
  GlobalUnlock(mem);
  return true;
}

HGLOBAL NewBlock(const void* Data, size_t Bytes) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, Bytes);
  void* p = mem ? GlobalLock(mem) : nullptr;
  if (!p) {
    // A block that was allocated but could not be locked has no other owner yet, so it is freed
    // before the error is raised.
    if (mem) GlobalFree(mem);
    RaiseVazeVedaError(TRVErrorMessage::rverrNoMemory);
  }
  if (Bytes) std::memcpy(p, Data, Bytes);
  GlobalUnlock(mem);
  return mem;
}

// A nonzero Kept is used as it is; zero means the format is looked up by name, and registering the
// same name again yields the same number.
TClipboardFormat Registered(TClipboardFormat Kept, const char16_t* Name) {
  return Kept ? Kept : RegisterClipboardFormat(Name);
}

}  // namespace

bool RVOpenClipboard() {
  static const Cardinal kWaits[] = {250, 500, 750, 1000};
  for (int attempt = 0;; ++attempt) {
    try {
      Clipboard()->Open();
      // Attempts 0 to 3 each sleep for their entry of kWaits; attempt 4 rethrows above, so the
      // index stays inside the array.
      return true;
    } catch (const Exception&) {
      // Another program holds the clipboard: it lets go soon, mostly.
      if (attempt >= 4) throw;
      RVClipboardSleep(kWaits[attempt]);
    }
  }
}

bool RVGetClipboardBlock(TClipboardFormat Format, std::string& Block) {
  Block.clear();
  // Tested before opening, so that an absent format costs no retries or sleeps.
  if (!Clipboard()->HasFormat(Format)) return false;
  if (!RVOpenClipboard()) return false;
  bool ok = false;
  try {
    ok = BytesOfHandle(Clipboard()->GetAsHandle(Format), Block);
  } catch (...) {
    // Every successful open is paired with one close, also when fetching the handle throws.
    Clipboard()->Close();
    throw;
  }
  Clipboard()->Close();
  return ok;
}

bool RVGetClipboardUnicodeText(TRVUnicodeString& Text, TClipboardFormat Format) {
  Text.clear();
  if (!Clipboard()->HasFormat(Format)) return false;
  std::string block;
  // The result is not used: a format that is present but whose block cannot be locked gives empty
  // text and true.
  RVGetClipboardBlock(Format, block);
  // Whole units only: an odd last byte has no partner inside the block.
  const size_t units = block.size() / 2;
  Text.reserve(units);
  for (size_t i = 0; i < units; ++i) {
    // Low byte first: the bytes 41 04 make the unit 0x0441.
    const char16_t c = static_cast<char16_t>(uint8_t(block[2 * i]) | (uint8_t(block[2 * i + 1]) << 8));
    if (c == 0) break;
    Text += c;
  }
  return true;
}

bool RVGetClipboardAnsiText(TRVAnsiString& Text, TClipboardFormat Format) {
  Text.clear();
  if (!Clipboard()->HasFormat(Format)) return false;
  std::string block;
  RVGetClipboardBlock(Format, block);
  Text.assign(block.begin(), std::find(block.begin(), block.end(), '\0'));
  return true;
}

void RVSetClipboardAnsiText(const TRVAnsiString& Text, TClipboardFormat Format) {
  Clipboard()->SetAsHandle(Format, NewBlock(Text.c_str(), Text.size() + 1));
}

void RVSetClipboardUnicodeText(const TRVUnicodeString& Text, TClipboardFormat Format) {
  std::string bytes;
  bytes.reserve((Text.size() + 1) * 2);
  for (char16_t c : Text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  // Two zero bytes form the UTF-16 terminator, so a text of 2 units takes 6 bytes.
  bytes.append(2, '\0');
  Clipboard()->SetAsHandle(Format, NewBlock(bytes.data(), bytes.size()));
}

bool RVGetClipboardURL(TRVUnicodeString& URL) {
  URL.clear();
  if (RVGetClipboardUnicodeText(URL, Registered(RVClipboardFormatURLW, u"UniformResourceLocatorW"))) return true;
  TRVAnsiString s;
  if (!RVGetClipboardAnsiText(s, Registered(RVClipboardFormatURL, u"UniformResourceLocator"))) return false;
  URL = RVAnsiToUnicode(CP_ACP, s);
  return true;
}

Cardinal RVGetClipboardTextCodePage() {
  std::string block;
  if (Clipboard()->HasFormat(CF_LOCALE) && RVGetClipboardBlock(CF_LOCALE, block) && block.size() >= 4)
    return RVLocaleToCodePage(ReadLE32(block, 0));
  return RVClipboardTextCodePage();
}

bool RVReadRVFClipboardBlock(const std::string& Block, TRVMemoryStream& Stream) {
  Stream.Clear();
  if (Block.size() < 4) return false;
  const size_t n = ReadLE32(Block, 0);
  // Size minus 4 cannot wrap after the check above, whereas n + 4 could with a 32-bit size_t. A
  // block of 10 bytes accepts n up to 6.
  if (n > Block.size() - 4) return false;
  if (n) Stream.WriteBuffer(Block.data() + 4, static_cast<Integer>(n));
  Stream.SetPosition(0);
  return true;
}

TRVUnicodeString RVFileGroupDescriptorName(const std::string& Block, bool Wide) {
  constexpr size_t kName = 76, kNameChars = 260;
  TRVUnicodeString name;
  if (Block.size() <= kName) return name;
  const size_t bytes = std::min(Block.size() - kName, Wide ? kNameChars * 2 : kNameChars);
  if (Wide) {
    // Testing i + 1 drops an odd last byte when the block ends inside a unit.
    for (size_t i = 0; i + 1 < bytes; i += 2) {
      const char16_t c = static_cast<char16_t>(uint8_t(Block[kName + i]) | (uint8_t(Block[kName + i + 1]) << 8));
      if (c == 0) break;
      name += c;
    }
    return name;
  }
  const std::string raw = Block.substr(kName, bytes);
  return RVAnsiToUnicode(CP_ACP, raw.substr(0, raw.find('\0')));
}

TRVUnicodeString ExtractSourceURLPath(const TRVAnsiString& Text) {
  const size_t at = Text.find("SourceURL:");
  if (at == std::string::npos) return TRVUnicodeString();
  const size_t from = at + 10;
  // The explicit length 3 keeps the zero character in the set of terminators; without it the
  // string would end after the line feed.
  const size_t to = Text.find_first_of(std::string("\r\n\0", 3), from);
  TRVUnicodeString url = RVUTF8ToUnicode(Text.substr(from, to == std::string::npos ? std::string::npos : to - from));
  const TRVUnicodeString lower = LowerCase(url);
  if (lower.rfind(u"file://", 0) == 0) {
    // A local page: its folder as this system names folders ("/" between them). A drive letter
    // after the slashes keeps its own form; otherwise the path is absolute.
    url.erase(0, 7);
    const size_t first = url.find_first_not_of(u"/\\");
    url.erase(0, first == TRVUnicodeString::npos ? url.size() : first);
    const bool drive = url.size() >= 2 && url[1] == u':';
    if (!drive) url.insert(0, u"/");
    return RVExtractFilePath(url);
  }
  for (const char16_t* scheme : {u"http://", u"https://"})
    if (lower.rfind(scheme, 0) == 0) {
      const size_t len = std::char_traits<char16_t>::length(scheme);
      return url.substr(0, len) + RVExtractFilePath(url.substr(len));
    }
  return RVExtractFilePath(url);
}

TRVUnicodeString GetClipboardHTMLBasePath() {
  std::string block;
  if (!RVGetClipboardBlock(Registered(RVClipboardFormatHTML, u"HTML Format"), block)) return TRVUnicodeString();
  return ExtractSourceURLPath(block);
}
