#include "CodePage.h"

#include <iconv.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include "SysUtils.h"

namespace {
std::atomic<Cardinal> gAnsiCodePage{1252};

Cardinal Resolve(Cardinal cp) {
  if (cp == CP_ACP) return GetACP();
  if (cp == CP_OEMCP) return GetOEMCP();
  return cp;
}

std::string IconvName(Cardinal cp) {
  switch (cp) {
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    case 10000: return "MACINTOSH";
    case 65000: return "UTF-7";
    default: return "CP" + std::to_string(cp);
  }
}

// A single-byte page as a 256-entry table, built once from iconv. Bytes iconv refuses keep
// their own value as the character, which is what Windows does for the holes of its pages.
struct SingleByteTable {
  bool valid = false;
  std::array<char16_t, 256> toUnicode{};
};

const SingleByteTable* SingleByte(Cardinal cp) {
  static std::mutex lock;
  static std::map<Cardinal, std::unique_ptr<SingleByteTable>> tables;
  std::lock_guard<std::mutex> g(lock);
  auto it = tables.find(cp);
  if (it != tables.end()) return it->second->valid ? it->second.get() : nullptr;
  auto t = std::make_unique<SingleByteTable>();
  iconv_t cd = iconv_open("UTF-16LE", IconvName(cp).c_str());
  if (cd != reinterpret_cast<iconv_t>(-1)) {
    t->valid = true;
    for (int b = 0; b < 256; ++b) {
      char in = static_cast<char>(b);
      char out[8];
      char* ip = &in;
      char* op = out;
      size_t il = 1, ol = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      size_t r = iconv(cd, &ip, &il, &op, &ol);
      if (r == static_cast<size_t>(-1) && errno == EINVAL) {
        // A lead byte of a multi-byte page: not a single-byte page at all.
        t->valid = false;
        break;
      }
      if (r != static_cast<size_t>(-1) && op - out == 2)
        t->toUnicode[b] = static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
      else
        t->toUnicode[b] = static_cast<char16_t>(b);
    }
    iconv_close(cd);
  }
  const SingleByteTable* result = t->valid ? t.get() : nullptr;
  tables[cp] = std::move(t);
  return result;
}

UnicodeString IconvToUnicode(const std::string& bytes, Cardinal cp, bool& ok) {
  ok = false;
  iconv_t cd = iconv_open("UTF-16LE", IconvName(cp).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return UnicodeString();
  ok = true;
  UnicodeString out;
  std::string buf(bytes.size() * 4 + 16, '\0');
  char* ip = const_cast<char*>(bytes.data());
  size_t il = bytes.size();
  while (il > 0) {
    char* op = buf.data();
    size_t ol = buf.size();
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    for (char* q = buf.data(); q + 1 < op; q += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(q[0]) | (static_cast<unsigned char>(q[1]) << 8)));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // An invalid or truncated sequence: one byte becomes the default character.
      out.push_back(u'?');
      ++ip;
      --il;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  // Flush stateful pages so that no last character stays behind.
  char* op = buf.data();
  size_t ol = buf.size();
  iconv(cd, nullptr, nullptr, &op, &ol);
  for (char* q = buf.data(); q + 1 < op; q += 2)
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(q[0]) | (static_cast<unsigned char>(q[1]) << 8)));
  iconv_close(cd);
  return out;
}
}  // namespace

Cardinal GetACP() { return gAnsiCodePage.load(); }
Cardinal GetOEMCP() { return 437; }
void SetSystemAnsiCodePage(Cardinal codePage) { gAnsiCodePage.store(codePage == 0 ? 1252 : codePage); }

UnicodeString CodePageToUnicode(const std::string& bytes, Cardinal codePage) {
  Cardinal cp = Resolve(codePage);
  if (cp == CP_UTF8) return UTF8ToUnicode(bytes);
  if (const SingleByteTable* t = SingleByte(cp)) {
    UnicodeString out(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = t->toUnicode[static_cast<unsigned char>(bytes[i])];
    return out;
  }
  bool ok;
  UnicodeString r = IconvToUnicode(bytes, cp, ok);
  if (ok) return r;
  if (cp != GetACP()) return CodePageToUnicode(bytes, CP_ACP);
  // Not even the system page converts: keep the bytes as Latin-1 rather than lose them.
  UnicodeString out(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
  return out;
}

std::string UnicodeToCodePage(const UnicodeString& s, Cardinal codePage, bool* usedDefault) {
  Cardinal cp = Resolve(codePage);
  if (usedDefault) *usedDefault = false;
  if (cp == CP_UTF8) return UnicodeToUTF8(s);
  if (const SingleByteTable* t = SingleByte(cp)) {
    static std::mutex lock;
    static std::map<Cardinal, std::map<char16_t, unsigned char>> reverse;
    std::map<char16_t, unsigned char>* rev;
    {
      std::lock_guard<std::mutex> g(lock);
      rev = &reverse[cp];
      if (rev->empty())
        for (int b = 255; b >= 0; --b) (*rev)[t->toUnicode[b]] = static_cast<unsigned char>(b);
    }
    std::string out;
    out.reserve(s.size());
    for (char16_t c : s) {
      auto it = rev->find(c);
      if (it != rev->end()) {
        out.push_back(static_cast<char>(it->second));
      } else {
        out.push_back('?');
        if (usedDefault) *usedDefault = true;
      }
    }
    return out;
  }
  iconv_t cd = iconv_open(IconvName(cp).c_str(), "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return cp != GetACP() ? UnicodeToCodePage(s, CP_ACP, usedDefault) : std::string();
  std::string out;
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
      out.push_back('?');
      if (usedDefault) *usedDefault = true;
      size_t skip = il >= 2 ? 2 : il;
      // A surrogate pair is one character: one default character for both halves.
      if (il >= 4) {
        char16_t c = static_cast<char16_t>(static_cast<unsigned char>(ip[0]) | (static_cast<unsigned char>(ip[1]) << 8));
        char16_t d = static_cast<char16_t>(static_cast<unsigned char>(ip[2]) | (static_cast<unsigned char>(ip[3]) << 8));
        if (c >= 0xD800 && c <= 0xDBFF && d >= 0xDC00 && d <= 0xDFFF) skip = 4;
      }
      ip += skip;
      il -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* op = buf.data();
  size_t ol = buf.size();
  iconv(cd, nullptr, nullptr, &op, &ol);
  out.append(buf.data(), static_cast<size_t>(op - buf.data()));
  iconv_close(cd);
  return out;
}
