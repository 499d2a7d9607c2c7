#include "CodePage.h"

#include <iconv.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "CodePageTables.h"
#include "SysUtils.h"

namespace {
std::atomic<Cardinal> gAnsiCodePage{1252};

constexpr Cardinal kMacCodePage = 10000;
const iconv_t kBadIconv = reinterpret_cast<iconv_t>(-1);

Cardinal Resolve(Cardinal cp) {
  switch (cp) {
    case CP_ACP:
    case CP_THREAD_ACP: return GetACP();
    case CP_OEMCP: return GetOEMCP();
    case CP_MACCP: return GetMacCP();
    default: return cp;
  }
}

std::string IconvName(Cardinal cp) {
  switch (cp) {
    case 1361: return "JOHAB";
    case 10000: return "MACINTOSH";
    case 10007: return "MAC-CYRILLIC";
    case 10029: return "MAC-CENTRALEUROPE";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 50220: return "ISO-2022-JP";
    case 51932: return "EUC-JP";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    case 65000: return "UTF-7";
    default:
      if (cp >= 28591 && cp <= 28599) return "ISO-8859-" + std::to_string(cp - 28590);
      if (cp == 28603 || cp == 28605) return "ISO-8859-" + std::to_string(cp - 28590);
      return "CP" + std::to_string(cp);
  }
}

// A single byte that iconv refuses in a page we have no table of: Windows gives the C1 range its
// own value; 0 where there is no character.
char16_t WindowsDoubleByteHoleChar(int b) { return b >= 0x80 && b <= 0x9F ? static_cast<char16_t>(b) : 0; }

// What we know of one code page, built once on first use. Single-byte pages and the pages we have
// tables of are converted through arrays, never through iconv per character; the other pages of
// two-byte or longer characters go through iconv a whole string at a time.
struct PageInfo {
  bool valid = false;
  bool singleByte = false;
  bool fromTable = false;  // our own table: Windows' rules for defaults and the strict flag apply
  Cardinal maxCharSize = 0;
  std::array<bool, 256> leadByte{};
  // Single bytes read; a lead byte's entry is what it reads as alone at the end of the text.
  std::array<char16_t, 256> toUnicode{};
  // Bytes the strict flag refuses (table pages only).
  std::array<bool, 256> strictInvalid{};
  // Table pages of two-byte characters: every pair, indexed lead << 8 | trail.
  std::unique_ptr<char16_t[]> pairs;
  // 65536 entries: the code written for each UTF-16 unit (a byte, or lead << 8 | trail);
  // kCodePageNoCode where the page has none.
  std::unique_ptr<uint16_t[]> fromUnicode;
  uint16_t defaultByte = '?';
  char16_t unicodeDefault = '?';     // read for a pair the page does not list
  uint16_t unicodeDefaultCode = '?';  // the code of unicodeDefault itself, which is no error
};

size_t ConvertOne(iconv_t cd, const char* in, size_t len, char* out, size_t outLen, int& err) {
  char* ip = const_cast<char*>(in);
  char* op = out;
  size_t il = len, ol = outLen;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  err = 0;
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
    err = errno;
    return 0;
  }
  // Stateful converters keep a letter back until flushed.
  iconv(cd, nullptr, nullptr, &op, &ol);
  return static_cast<size_t>(op - out);
}

bool IsPrivateUse(char16_t c) { return c >= 0xE000 && c <= 0xF8FF; }

std::unique_ptr<PageInfo> BuildTablePage(const TCodePageTable& t) {
  auto page = std::make_unique<PageInfo>();
  page->valid = page->fromTable = true;
  page->singleByte = t.MaxCharSize == 1;
  page->maxCharSize = t.MaxCharSize;
  page->defaultByte = t.DefaultByte;
  page->unicodeDefault = t.UnicodeDefault;
  page->unicodeDefaultCode = t.UnicodeDefaultCode;
  for (int r = 0; r + 1 < 4 && t.LeadRanges[r]; r += 2)
    for (int b = t.LeadRanges[r]; b <= t.LeadRanges[r + 1]; ++b) page->leadByte[b] = true;
  page->toUnicode.fill(t.UnicodeDefault);
  if (!page->singleByte) {
    page->pairs.reset(new char16_t[65536]);
    std::fill_n(page->pairs.get(), 65536, t.UnicodeDefault);
  }
  page->fromUnicode.reset(new uint16_t[65536]);
  uint16_t* rev = page->fromUnicode.get();
  std::fill_n(rev, 65536, kCodePageNoCode);
  ForEachCodePageRun(t.ToUnicode, t.ToUnicodeSize, [&](unsigned code, uint16_t u) {
    if (code < 0x100) {
      if (!page->leadByte[code]) page->toUnicode[code] = u;
    } else if (page->pairs && page->leadByte[code >> 8]) {
      page->pairs[code] = u;
    } else {
      return;
    }
    // The lowest code of a character is the one written back, unless the table says otherwise.
    if (rev[u] == kCodePageNoCode) rev[u] = static_cast<uint16_t>(code);
  });
  ForEachCodePageRun(t.FromUnicode, t.FromUnicodeSize, [&](unsigned u, uint16_t code) { rev[u] = code; });
  // A code that equals the default byte is a mapping only when it reads back as the unit (best
  // fit onto "?" is none, as in Windows, where the two cannot be told apart).
  const char16_t defaultByteReadsAs = page->toUnicode[t.DefaultByte];
  for (size_t u = 0; u < 65536; ++u)
    if (rev[u] == t.DefaultByte && u != defaultByteReadsAs) rev[u] = kCodePageNoCode;
  // The strict flag refuses what reads as the page's default character without being it, and the
  // single bytes that Windows maps to private use because the page leaves them undefined.
  for (int b = 0; b < 256; ++b) {
    char16_t u = page->toUnicode[b];
    page->strictInvalid[b] = page->leadByte[b] || (u == t.UnicodeDefault && b != t.UnicodeDefaultCode) || IsPrivateUse(u);
  }
  return page;
}

std::unique_ptr<PageInfo> BuildPage(Cardinal cp) {
  if (const TCodePageTable* t = FindCodePageTable(cp)) return BuildTablePage(*t);
  auto page = std::make_unique<PageInfo>();
  if (cp == CP_UTF8) {
    page->valid = true;
    page->maxCharSize = 4;
    return page;
  }
  iconv_t cd = iconv_open("UTF-16LE", IconvName(cp).c_str());
  if (cd == kBadIconv) return page;
  page->valid = true;
  page->singleByte = true;
  bool refused[256] = {};
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char out[16];
    int err;
    size_t n = ConvertOne(cd, &in, 1, out, sizeof out, err);
    if (err == EINVAL) {
      // An incomplete sequence: b starts a character of two or more bytes.
      page->singleByte = false;
      page->leadByte[b] = true;
    } else if (n == 2) {
      page->toUnicode[b] = static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                                 (static_cast<unsigned char>(out[1]) << 8));
    } else {
      // A byte iconv refuses keeps its value, as Windows keeps the C1 range.
      refused[b] = true;
      page->toUnicode[b] = static_cast<char16_t>(b);
    }
  }
  iconv_close(cd);
  if (!page->singleByte) {
    switch (cp) {
      case 54936: page->maxCharSize = 4; break;
      case 50220:
      case 65000: page->maxCharSize = 5; break;
      default: page->maxCharSize = 2;
    }
    return page;
  }
  page->maxCharSize = 1;
  page->fromUnicode.reset(new uint16_t[65536]);
  std::fill_n(page->fromUnicode.get(), 65536, kCodePageNoCode);
  // Defined bytes take precedence over refused ones; among equals the lowest byte wins.
  for (int pass = 0; pass < 2; ++pass)
    for (int b = 255; b >= 0; --b)
      if (refused[b] == (pass == 0)) page->fromUnicode[page->toUnicode[b]] = static_cast<uint16_t>(b);
  return page;
}

const PageInfo* Page(Cardinal cp) {
  static std::mutex lock;
  static std::map<Cardinal, std::unique_ptr<PageInfo>> pages;
  std::lock_guard<std::mutex> g(lock);
  auto it = pages.find(cp);
  if (it == pages.end()) {
    // Documents name code pages: an unknown one is remembered as nothing, not as a page.
    std::unique_ptr<PageInfo> page = BuildPage(cp);
    if (!page->valid) page.reset();
    it = pages.emplace(cp, std::move(page)).first;
  }
  return it->second.get();
}

inline void PutUnit(UnicodeString& out, const char* q) {
  out.push_back(static_cast<char16_t>(static_cast<unsigned char>(q[0]) | (static_cast<unsigned char>(q[1]) << 8)));
}

// UTF-8 as the system decodes it: each ill-formed sequence (overlong, surrogate, beyond U+10FFFF,
// truncated) becomes U+FFFD, or fails the conversion when strict.
bool DecodeUTF8(const std::string& bytes, UnicodeString& out, bool strict) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  out.resize(n);
  char16_t* o = out.data();
  size_t i = 0;
  while (i < n) {
    // ASCII runs go eight bytes at a time.
    while (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (w & 0x8080808080808080ULL) break;
      for (int k = 0; k < 8; ++k) o[k] = p[i + k];
      o += 8;
      i += 8;
    }
    if (i >= n) break;
    unsigned char c = p[i];
    if (c < 0x80) {
      *o++ = c;
      ++i;
      continue;
    }
    // The longest well-formed prefix of a sequence is one ill-formed unit (the Unicode practice
    // that the system follows): the second byte's range depends on the first.
    int len = 0;
    char32_t cp = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0F;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    }
    int k = 1;
    for (; k < len && i + k < n; ++k) {
      unsigned char d = p[i + k];
      if (d < (k == 1 ? lo : 0x80) || d > (k == 1 ? hi : 0xBF)) break;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (!len || k < len) {
      if (strict) {
        out.clear();
        return false;
      }
      *o++ = 0xFFFD;
      i += k;
      continue;
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(cp);
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return true;
}

// Opening a converter loads and parses its tables, which costs far more than converting a short
// run; documents convert many. Each thread keeps the converters it has opened (failures too) and
// hands them out reset to their initial state.
class TIconvCache {
 public:
  ~TIconvCache() {
    for (auto& [key, cd] : FOpen)
      if (cd != kBadIconv) iconv_close(cd);
  }
  iconv_t Get(const std::string& to, const std::string& from) {
    auto key = to + '\n' + from;
    auto it = FOpen.find(key);
    if (it == FOpen.end()) it = FOpen.emplace(key, iconv_open(to.c_str(), from.c_str())).first;
    if (it->second != kBadIconv) iconv(it->second, nullptr, nullptr, nullptr, nullptr);
    return it->second;
  }

 private:
  std::map<std::string, iconv_t> FOpen;
};

iconv_t CachedIconv(const std::string& to, const std::string& from) {
  thread_local TIconvCache cache;
  return cache.Get(to, from);
}

bool IconvToUnicode(const PageInfo& page, const std::string& bytes, Cardinal cp, UnicodeString& out, bool strict) {
  out.clear();
  iconv_t cd = CachedIconv("UTF-16LE", IconvName(cp));
  if (cd == kBadIconv) return false;
  std::string buf(bytes.size() * 4 + 16, '\0');
  char* ip = const_cast<char*>(bytes.data());
  size_t il = bytes.size();
  out.reserve(bytes.size());
  bool ok = true;
  while (il > 0) {
    char* op = buf.data();
    size_t ol = buf.size();
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    for (char* q = buf.data(); q + 1 < op; q += 2) PutUnit(out, q);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // Some converters consume an invalid sequence before they report it: with nothing left
      // there is no byte to step over.
      char16_t hole = il > 0 && !page.leadByte[static_cast<unsigned char>(*ip)]
                          ? WindowsDoubleByteHoleChar(static_cast<unsigned char>(*ip))
                          : 0;
      if (!hole && strict) {
        ok = false;
        break;
      }
      // An invalid or truncated sequence: one byte becomes the default character.
      out.push_back(hole ? hole : u'?');
      if (il > 0) {
        ++ip;
        --il;
      }
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  if (ok) {
    // Flush, so that a stateful page keeps no last character back.
    char* op = buf.data();
    size_t ol = buf.size();
    iconv(cd, nullptr, nullptr, &op, &ol);
    for (char* q = buf.data(); q + 1 < op; q += 2) PutUnit(out, q);
  }
  if (!ok) out.clear();
  return ok;
}

// Every UTF-16 unit is one character to the page, as Windows takes it: a surrogate (paired or not)
// that the page cannot hold gives one default character of its own.
void EncodeFromTable(const PageInfo& page, const UnicodeString& s, std::string& out, const std::string& def,
                     bool* usedDefault) {
  const uint16_t* rev = page.fromUnicode.get();
  const char16_t* src = s.data();
  const size_t n = s.size();
  size_t i = 0;
  if (page.singleByte) {
    out.resize(n);
    char* o = out.data();
    for (; i < n; ++i) {
      uint16_t b = rev[src[i]];
      if (b == kCodePageNoCode) break;
      *o++ = static_cast<char>(b);
    }
    out.resize(static_cast<size_t>(o - out.data()));
  } else {
    // Two bytes at most per unit until a default character is needed.
    out.resize(2 * n);
    char* o = out.data();
    for (; i < n; ++i) {
      uint16_t code = rev[src[i]];
      if (code == kCodePageNoCode) break;
      if (code >= 0x100) *o++ = static_cast<char>(code >> 8);
      *o++ = static_cast<char>(code & 0xFF);
    }
    out.resize(static_cast<size_t>(o - out.data()));
  }
  if (i == n) return;
  // The rare rest: characters the page lacks.
  for (; i < n; ++i) {
    uint16_t code = rev[src[i]];
    if (code == kCodePageNoCode) {
      out += def;
    } else {
      if (code >= 0x100) out.push_back(static_cast<char>(code >> 8));
      out.push_back(static_cast<char>(code & 0xFF));
    }
  }
  if (usedDefault) *usedDefault = true;
}

// Bytes of a table page to UTF-16, as Windows reads them: a lead byte takes the next byte with
// it whatever that is but a zero byte, and a pair the page does not list reads as the page's
// default character; a lead byte with nothing after it, or before a zero byte (which then reads
// as U+0000 of its own), reads as that default too. Strict: any of those, and the single bytes
// the strict flag refuses, fail the conversion.
bool DecodeFromTable(const PageInfo& page, const std::string& bytes, UnicodeString& out, bool strict) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  out.resize(n);
  char16_t* o = out.data();
  const char16_t* pairs = page.pairs.get();
  for (size_t i = 0; i < n;) {
    unsigned b = p[i];
    if (!page.leadByte[b]) {
      if (strict && page.strictInvalid[b]) return false;
      *o++ = page.toUnicode[b];
      ++i;
    } else if (i + 1 < n && p[i + 1] != 0) {
      unsigned code = (b << 8) | p[i + 1];
      char16_t u = pairs[code];
      if (strict && u == page.unicodeDefault && code != page.unicodeDefaultCode) return false;
      *o++ = u;
      i += 2;
    } else {
      if (strict) return false;
      *o++ = page.unicodeDefault;
      ++i;
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return true;
}

// The single byte that Windows reads as c in a page we have no table of, or -1.
int HoleByteOf(const PageInfo& page, char16_t c) {
  if (c < 0x80 || U16_IS_SURROGATE(c)) return -1;
  for (int b = 0x80; b < 256; ++b)
    if (!page.leadByte[b] && WindowsDoubleByteHoleChar(b) == c) return b;
  return -1;
}

bool IconvFromUnicode(const PageInfo& page, const UnicodeString& s, Cardinal cp, std::string& out,
                      const std::string& def, bool* usedDefault) {
  out.clear();
  iconv_t cd = CachedIconv(IconvName(cp), "UTF-16LE");
  if (cd == kBadIconv) return false;
  std::string in(s.size() * 2, '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    in[2 * i] = static_cast<char>(s[i] & 0xFF);
    in[2 * i + 1] = static_cast<char>(s[i] >> 8);
  }
  std::string buf(in.size() * 2 + 16, '\0');
  char* ip = in.data();
  size_t il = in.size();
  while (il > 0) {
    char* op = buf.data();
    size_t ol = buf.size();
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    out.append(buf.data(), static_cast<size_t>(op - buf.data()));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // Flush the state first, so that the default character is written in the page's base state.
      op = buf.data();
      ol = buf.size();
      iconv(cd, nullptr, nullptr, &op, &ol);
      out.append(buf.data(), static_cast<size_t>(op - buf.data()));
      size_t skip = il >= 2 ? 2 : il;
      int hole = il >= 2 ? HoleByteOf(page, static_cast<char16_t>(static_cast<unsigned char>(ip[0]) |
                                                                   (static_cast<unsigned char>(ip[1]) << 8)))
                         : -1;
      if (hole >= 0) {
        out.push_back(static_cast<char>(hole));
        ip += skip;
        il -= skip;
        continue;
      }
      out += def;
      if (usedDefault) *usedDefault = true;
      // Each UTF-16 unit the page cannot hold, either half of a surrogate pair too, is one
      // default character, as Windows writes them.
      ip += skip;
      il -= skip;
    }
  }
  // Flush: a stateful page returns to its base state, a buffered letter is written.
  char* op = buf.data();
  size_t ol = buf.size();
  iconv(cd, nullptr, nullptr, &op, &ol);
  out.append(buf.data(), static_cast<size_t>(op - buf.data()));
  return true;
}

bool IsCombiningMark(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0; }

UChar32 CodePointAt(const Char* p) {
  UChar32 c = p[0];
  if (U16_IS_LEAD(c) && U16_IS_TRAIL(p[1])) c = U16_GET_SUPPLEMENTARY(c, p[1]);
  return c;
}

Cardinal CaseBuffer(Char* buffer, Cardinal length, bool upper) {
  for (Cardinal i = 0; i < length;) {
    UChar32 c = buffer[i];
    Cardinal len = 1;
    if (U16_IS_LEAD(c) && i + 1 < length && U16_IS_TRAIL(buffer[i + 1])) {
      c = U16_GET_SUPPLEMENTARY(c, buffer[i + 1]);
      len = 2;
    }
    UChar32 m = upper ? u_toupper(c) : u_tolower(c);
    // Only mappings of the same length: the text keeps every offset.
    if (m != c && static_cast<Cardinal>(U16_LENGTH(m)) == len) {
      if (len == 1) {
        buffer[i] = static_cast<Char>(m);
      } else {
        buffer[i] = U16_LEAD(m);
        buffer[i + 1] = U16_TRAIL(m);
      }
    }
    i += len;
  }
  return length;
}
}  // namespace

Cardinal GetACP() { return gAnsiCodePage.load(); }
Cardinal GetOEMCP() { return 437; }
Cardinal GetMacCP() { return kMacCodePage; }
void SetSystemAnsiCodePage(Cardinal codePage) { gAnsiCodePage.store(codePage == 0 ? 1252 : codePage); }

bool TryCodePageToUnicode(const std::string& bytes, Cardinal codePage, UnicodeString& out, Cardinal flags) {
  out.clear();
  Cardinal cp = Resolve(codePage);
  const PageInfo* page = Page(cp);
  if (!page) return false;
  if (cp == CP_UTF8) return DecodeUTF8(bytes, out, (flags & MB_ERR_INVALID_CHARS) != 0);
  const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  if (page->singleByte && !(strict && page->fromTable)) {
    out.resize(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    char16_t* o = out.data();
    for (size_t i = 0, n = bytes.size(); i < n; ++i) o[i] = page->toUnicode[p[i]];
    return true;
  }
  bool ok = page->fromTable ? DecodeFromTable(*page, bytes, out, strict) : IconvToUnicode(*page, bytes, cp, out, strict);
  if (!ok) out.clear();
  return ok;
}

bool TryUnicodeToCodePage(const UnicodeString& s, Cardinal codePage, std::string& out, const char* defaultChar,
                          bool* usedDefault) {
  out.clear();
  if (usedDefault) *usedDefault = false;
  Cardinal cp = Resolve(codePage);
  const PageInfo* page = Page(cp);
  if (!page) return false;
  if (cp == CP_UTF8) {
    out = UnicodeToUTF8(s);
    return true;
  }
  std::string def = defaultChar && *defaultChar ? std::string(defaultChar)
                                                : std::string(1, static_cast<char>(page->defaultByte));
  if (page->singleByte || page->fromTable) {
    EncodeFromTable(*page, s, out, def, usedDefault);
    return true;
  }
  return IconvFromUnicode(*page, s, cp, out, def, usedDefault);
}

UnicodeString CodePageToUnicode(const std::string& bytes, Cardinal codePage) {
  UnicodeString out;
  if (TryCodePageToUnicode(bytes, codePage, out)) return out;
  if (Resolve(codePage) != GetACP() && TryCodePageToUnicode(bytes, CP_ACP, out)) return out;
  // Not even the system page converts: keep the bytes as Latin-1 rather than lose them.
  out.assign(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
  return out;
}

std::string UnicodeToCodePage(const UnicodeString& s, Cardinal codePage, bool* usedDefault) {
  std::string out;
  if (TryUnicodeToCodePage(s, codePage, out, nullptr, usedDefault)) return out;
  if (Resolve(codePage) != GetACP() && TryUnicodeToCodePage(s, CP_ACP, out, nullptr, usedDefault)) return out;
  // Not even the system page converts: every unit becomes the default character.
  if (usedDefault) *usedDefault = !s.empty();
  return std::string(s.size(), '?');
}

bool IsValidCodePage(Cardinal codePage) {
  // The pseudo pages name other pages; they are not pages of their own.
  if (codePage <= CP_THREAD_ACP) return false;
  return Page(codePage) != nullptr;
}

bool GetCPInfo(Cardinal codePage, TCPInfo& info) {
  info = TCPInfo();
  const PageInfo* page = Page(Resolve(codePage));
  if (!page) return false;
  info.MaxCharSize = page->maxCharSize;
  info.DefaultChar[0] = static_cast<Byte>(page->defaultByte);
  int k = 0;
  for (int b = 0; b < 256 && k + 1 < MAX_LEADBYTES - 1;) {
    if (!page->leadByte[b]) {
      ++b;
      continue;
    }
    int e = b;
    while (e + 1 < 256 && page->leadByte[e + 1]) ++e;
    info.LeadByte[k++] = static_cast<Byte>(b);
    info.LeadByte[k++] = static_cast<Byte>(e);
    b = e + 1;
  }
  return true;
}

Integer CodePageMaxCharSize(Cardinal codePage) {
  const PageInfo* page = Page(Resolve(codePage));
  return page ? static_cast<Integer>(page->maxCharSize) : 0;
}

// ---------------------------------------------------------------------------------------------
// Locales

LCID GetUserDefaultLCID() { return 0x0409; }
LCID GetSystemDefaultLCID() { return 0x0409; }

Cardinal LocaleDefaultAnsiCodePage(LCID locale) {
  if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT) return GetACP();
  LANGID lang = LANGIDFROMLCID(locale);
  Word sub = SUBLANGID(lang);
  switch (PRIMARYLANGID(lang)) {
    case 0x11: return 932;  // Japanese
    case 0x12: return 949;  // Korean
    case 0x04:              // Chinese: Taiwan, Hong Kong and Macao write traditional characters
      return (sub == 0x01 || sub == 0x03 || sub == 0x05) ? 950 : 936;
    case 0x1E: return 874;  // Thai
    case 0x2A: return 1258;  // Vietnamese
    case 0x0D: return 1255;  // Hebrew
    case 0x01: case 0x20: case 0x29: case 0x8C: case 0x92:  // Arabic, Urdu, Persian, Dari, Kurdish
      return 1256;
    case 0x08: return 1253;  // Greek
    case 0x1F: return 1254;  // Turkish
    case 0x2C: return sub == 0x02 ? 1251 : 1254;  // Azerbaijani: Cyrillic or Latin
    case 0x25: case 0x26: case 0x27: return 1257;  // Estonian, Latvian, Lithuanian
    case 0x19: case 0x22: case 0x23: case 0x02: case 0x2F: case 0x3F: case 0x40: case 0x44:
    case 0x50: case 0x28: case 0x6D: case 0x85:
      // Russian, Ukrainian, Belarusian, Bulgarian, Macedonian, Kazakh, Kyrgyz, Tatar, Mongolian,
      // Tajik, Bashkir, Sakha
      return 1251;
    case 0x43: return sub == 0x02 ? 1251 : 1254;  // Uzbek: Cyrillic or Latin
    case 0x1A:  // Croatian, Serbian and Bosnian share the primary language
      // Cyrillic: Serbian (Serbia and Montenegro 3, Bosnia 7, Serbia 10, Montenegro 12), Bosnian 8
      return (sub == 0x03 || sub == 0x07 || sub == 0x08 || sub == 0x0A || sub == 0x0C) ? 1251 : 1250;
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1B: case 0x1C: case 0x24: case 0x42:
      // Czech, Hungarian, Polish, Romanian, Slovak, Albanian, Slovenian, Turkmen
      return 1250;
    case 0x39: case 0x45: case 0x46: case 0x47: case 0x48: case 0x49: case 0x4A: case 0x4B:
    case 0x4C: case 0x4D: case 0x4E: case 0x4F: case 0x37: case 0x2B: case 0x5A: case 0x65:
    case 0x53: case 0x54: case 0x5E: case 0x61:
      // Indic languages, Georgian, Armenian, Syriac, Divehi, Khmer, Lao, Amharic, Nepali: their
      // scripts have no ANSI page
      return 0;
    default: return 1252;
  }
}

UnicodeString GetLocaleInfo(LCID locale, Cardinal type) {
  switch (type) {
    case LOCALE_IDEFAULTANSICODEPAGE: return IntToStr(LocaleDefaultAnsiCodePage(locale));
    case LOCALE_IDEFAULTCODEPAGE: {
      Cardinal ansi = LocaleDefaultAnsiCodePage(locale);
      switch (ansi) {
        case 932: case 936: case 949: case 950: case 874: return IntToStr(ansi);
        case 1250: return u"852";
        case 1251: return u"866";
        case 1253: return u"737";
        case 1254: return u"857";
        case 1255: return u"862";
        case 1256: return u"720";
        case 1257: return u"775";
        case 0: return u"1";
        default: return IntToStr(GetOEMCP());
      }
    }
    case LOCALE_IDEFAULTMACCODEPAGE: return IntToStr(GetMacCP());
    default: return UnicodeString();
  }
}

// ---------------------------------------------------------------------------------------------
// Character services

Cardinal CharUpperBuffW(Char* buffer, Cardinal length) { return buffer ? CaseBuffer(buffer, length, true) : 0; }
Cardinal CharLowerBuffW(Char* buffer, Cardinal length) { return buffer ? CaseBuffer(buffer, length, false) : 0; }

UnicodeString CharUpperString(const UnicodeString& s) {
  UnicodeString r = s;
  CaseBuffer(r.data(), static_cast<Cardinal>(r.size()), true);
  return r;
}

UnicodeString CharLowerString(const UnicodeString& s) {
  UnicodeString r = s;
  CaseBuffer(r.data(), static_cast<Cardinal>(r.size()), false);
  return r;
}

const Char* CharNextW(const Char* p) {
  if (!p || *p == 0) return p;
  p += U16_IS_LEAD(p[0]) && U16_IS_TRAIL(p[1]) ? 2 : 1;
  while (*p != 0) {
    UChar32 c = CodePointAt(p);
    if (!IsCombiningMark(c)) break;
    p += U16_LENGTH(c);
  }
  return p;
}

const Char* CharPrevW(const Char* start, const Char* current) {
  if (!start || !current || current <= start) return start;
  const Char* q = current - 1;
  if (U16_IS_TRAIL(*q) && q > start && U16_IS_LEAD(q[-1])) --q;
  // A combining mark belongs to the character before it.
  while (q > start) {
    UChar32 c = *q;
    if (U16_IS_LEAD(c) && U16_IS_TRAIL(q[1])) c = U16_GET_SUPPLEMENTARY(c, q[1]);
    if (!IsCombiningMark(c)) break;
    const Char* r = q - 1;
    if (U16_IS_TRAIL(*r) && r > start && U16_IS_LEAD(r[-1])) --r;
    q = r;
  }
  return q;
}
