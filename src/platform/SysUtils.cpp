#include "SysUtils.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <locale.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// UTF-8

UnicodeString UTF8ToUnicode(const std::string& s) {
  UnicodeString out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    int len;
    char32_t cp, min;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
      min = 0x10000;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    int k = 1;
    for (; k < len && i + k < n && (p[i + k] & 0xC0) == 0x80; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
    if (k < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      i += k;
      continue;
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

bool IsWellFormedUTF8(std::string_view b) {
  size_t i = 0, n = b.size();
  while (i < n) {
    auto c = static_cast<unsigned char>(b[i]);
    size_t len;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      auto d = static_cast<unsigned char>(b[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static const uint32_t minOf[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minOf[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

std::string UnicodeToUTF8(const UnicodeString& s) {
  const size_t n = s.size();
  // No unit makes more than three bytes (a surrogate pair makes four for its two units); the
  // string is cut to what was written at the end.
  std::string out(n * 3, '\0');
  char* o = out.data();
  const char16_t* p = s.data();
  size_t i = 0;
  while (i < n) {
    // ASCII runs go four units at a time.
    while (i + 4 <= n) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (w & 0xFF80FF80FF80FF80ULL) break;
      o[0] = static_cast<char>(p[i]);
      o[1] = static_cast<char>(p[i + 1]);
      o[2] = static_cast<char>(p[i + 2]);
      o[3] = static_cast<char>(p[i + 3]);
      o += 4;
      i += 4;
    }
    if (i >= n) break;
    char32_t cp = p[i];
    if (cp < 0x80) {
      *o++ = static_cast<char>(cp);
      ++i;
      continue;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (p[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    ++i;
    if (cp < 0x800) {
      *o++ = static_cast<char>(0xC0 | (cp >> 6));
      *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *o++ = static_cast<char>(0xE0 | (cp >> 12));
      *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *o++ = static_cast<char>(0xF0 | (cp >> 18));
      *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

// ---------------------------------------------------------------------------------------------
// 1-based helpers

template <typename S>
static S CopyT(const S& s, Integer index, Integer count) {
  if (index < 1) index = 1;
  if (count <= 0 || index > static_cast<Integer>(s.size())) return S();
  size_t start = static_cast<size_t>(index - 1);
  size_t avail = s.size() - start;
  return s.substr(start, std::min<size_t>(avail, static_cast<size_t>(count)));
}
UnicodeString Copy(const UnicodeString& s, Integer index, Integer count) { return CopyT(s, index, count); }
std::string Copy(const std::string& s, Integer index, Integer count) { return CopyT(s, index, count); }

template <typename S>
static Integer PosT(const S& sub, const S& s, Integer offset) {
  if (sub.empty() || offset < 1 || offset > static_cast<Integer>(s.size())) return 0;
  size_t p = s.find(sub, static_cast<size_t>(offset - 1));
  return p == S::npos ? 0 : static_cast<Integer>(p + 1);
}
Integer Pos(const UnicodeString& sub, const UnicodeString& s, Integer offset) { return PosT(sub, s, offset); }
Integer Pos(const std::string& sub, const std::string& s, Integer offset) { return PosT(sub, s, offset); }
Integer Pos(Char c, const UnicodeString& s) {
  size_t p = s.find(c);
  return p == UnicodeString::npos ? 0 : static_cast<Integer>(p + 1);
}

template <typename S>
static void DeleteT(S& s, Integer index, Integer count) {
  if (index < 1 || index > static_cast<Integer>(s.size()) || count <= 0) return;
  s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}
void Delete(UnicodeString& s, Integer index, Integer count) { DeleteT(s, index, count); }
void Delete(std::string& s, Integer index, Integer count) { DeleteT(s, index, count); }

template <typename S>
static void InsertT(const S& sub, S& s, Integer index) {
  if (sub.empty()) return;
  if (index < 1) index = 1;
  if (index > static_cast<Integer>(s.size()) + 1) index = static_cast<Integer>(s.size()) + 1;
  s.insert(static_cast<size_t>(index - 1), sub);
}
void Insert(const UnicodeString& sub, UnicodeString& s, Integer index) { InsertT(sub, s, index); }
void Insert(const std::string& sub, std::string& s, Integer index) { InsertT(sub, s, index); }

UnicodeString StringOfChar(Char c, Integer count) { return count > 0 ? UnicodeString(count, c) : UnicodeString(); }

template <typename S>
static S TrimT(const S& s, bool left, bool right) {
  size_t b = 0, e = s.size();
  if (left)
    while (b < e && static_cast<std::make_unsigned_t<typename S::value_type>>(s[b]) <= ' ') ++b;
  if (right)
    while (e > b && static_cast<std::make_unsigned_t<typename S::value_type>>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}
UnicodeString Trim(const UnicodeString& s) { return TrimT(s, true, true); }
UnicodeString TrimLeft(const UnicodeString& s) { return TrimT(s, true, false); }
UnicodeString TrimRight(const UnicodeString& s) { return TrimT(s, false, true); }
std::string Trim(const std::string& s) { return TrimT(s, true, true); }

template <typename S>
static S AsciiCase(S s, bool upper) {
  for (auto& c : s) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<typename S::value_type>(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<typename S::value_type>(c + 32);
  }
  return s;
}
UnicodeString UpperCase(const UnicodeString& s) { return AsciiCase(s, true); }
UnicodeString LowerCase(const UnicodeString& s) { return AsciiCase(s, false); }
std::string UpperCase(const std::string& s) { return AsciiCase(s, true); }
std::string LowerCase(const std::string& s) { return AsciiCase(s, false); }

Integer CompareStr(const UnicodeString& a, const UnicodeString& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<Integer>(a[i]) - static_cast<Integer>(b[i]);
  return static_cast<Integer>(a.size() > b.size()) - static_cast<Integer>(a.size() < b.size());
}
Integer CompareText(const UnicodeString& a, const UnicodeString& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    Char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<Char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<Char>(y - 32);
    if (x != y) return static_cast<Integer>(x) - static_cast<Integer>(y);
  }
  return static_cast<Integer>(a.size() > b.size()) - static_cast<Integer>(a.size() < b.size());
}
bool SameStr(const UnicodeString& a, const UnicodeString& b) { return a == b; }
bool SameText(const UnicodeString& a, const UnicodeString& b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

static UnicodeString IcuCase(const UnicodeString& s, bool upper) {
  if (s.empty()) return s;
  UnicodeString out(s.size() + 16, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t len = upper ? u_strToUpper(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                       reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()), "", &err)
                        : u_strToLower(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                       reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()), "", &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<size_t>(len), u'\0');
      continue;
    }
    if (U_FAILURE(err)) return s;
    out.resize(static_cast<size_t>(len));
    return out;
  }
  return s;
}
UnicodeString AnsiUpperCase(const UnicodeString& s) { return IcuCase(s, true); }
UnicodeString AnsiLowerCase(const UnicodeString& s) { return IcuCase(s, false); }

namespace {
// The linguistic comparison of the user's locale; one collator per strength, shared.
UCollator* Collator(bool ignoreCase) {
  static UCollator* collators[2] = {nullptr, nullptr};
  static std::once_flag once;
  std::call_once(once, [] {
    for (int i = 0; i < 2; ++i) {
      UErrorCode err = U_ZERO_ERROR;
      collators[i] = ucol_open("en_US", &err);
      if (U_FAILURE(err)) {
        collators[i] = nullptr;
        continue;
      }
      ucol_setStrength(collators[i], i ? UCOL_SECONDARY : UCOL_TERTIARY);
    }
  });
  return collators[ignoreCase ? 1 : 0];
}
Integer Collate(const UnicodeString& a, const UnicodeString& b, bool ignoreCase) {
  UCollator* c = Collator(ignoreCase);
  if (!c) return ignoreCase ? CompareText(a, b) : CompareStr(a, b);
  UCollationResult r = ucol_strcoll(c, reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                                    reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()));
  if (r == UCOL_EQUAL && !ignoreCase) return CompareStr(a, b) < 0 ? -1 : (a == b ? 0 : 1);
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}
}  // namespace

Integer AnsiCompareStr(const UnicodeString& a, const UnicodeString& b) { return Collate(a, b, false); }
Integer AnsiCompareText(const UnicodeString& a, const UnicodeString& b) { return Collate(a, b, true); }
bool AnsiSameText(const UnicodeString& a, const UnicodeString& b) { return AnsiLowerCase(a) == AnsiLowerCase(b); }

bool StartsText(const UnicodeString& sub, const UnicodeString& s) {
  return sub.size() <= s.size() && SameText(sub, s.substr(0, sub.size()));
}
bool EndsText(const UnicodeString& sub, const UnicodeString& s) {
  return sub.size() <= s.size() && SameText(sub, s.substr(s.size() - sub.size()));
}
bool StartsStr(const UnicodeString& sub, const UnicodeString& s) {
  return sub.size() <= s.size() && s.compare(0, sub.size(), sub) == 0;
}
bool EndsStr(const UnicodeString& sub, const UnicodeString& s) {
  return sub.size() <= s.size() && s.compare(s.size() - sub.size(), sub.size(), sub) == 0;
}

UnicodeString StringReplace(const UnicodeString& s, const UnicodeString& oldPattern,
                            const UnicodeString& newPattern, TSet<TReplaceFlag> flags) {
  if (oldPattern.empty()) return s;
  bool all = flags.Contains(TReplaceFlag::rfReplaceAll);
  bool ic = flags.Contains(TReplaceFlag::rfIgnoreCase);
  UnicodeString hay = ic ? AnsiUpperCase(s) : s;
  UnicodeString needle = ic ? AnsiUpperCase(oldPattern) : oldPattern;
  if (hay.size() != s.size()) {  // casing changed lengths: fall back to ASCII-only folding
    hay = ic ? UpperCase(s) : s;
    needle = ic ? UpperCase(oldPattern) : oldPattern;
  }
  UnicodeString out;
  size_t pos = 0;
  while (true) {
    size_t f = hay.find(needle, pos);
    if (f == UnicodeString::npos) break;
    out.append(s, pos, f - pos);
    out += newPattern;
    pos = f + needle.size();
    if (!all) break;
  }
  out.append(s, pos, UnicodeString::npos);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Numbers

UnicodeString IntToStr(Int64 value) { return UTF8ToUnicode(std::to_string(value)); }
UnicodeString UIntToStr(UInt64 value) { return UTF8ToUnicode(std::to_string(value)); }

UnicodeString IntToHex(Int64 value, Integer digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(value));
  std::string s = buf;
  if (digits > 32) digits = 32;
  while (static_cast<Integer>(s.size()) < digits) s.insert(s.begin(), '0');
  return UTF8ToUnicode(s);
}

bool TryStrToInt64(const UnicodeString& s, Int64& value) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;  // leading blanks are accepted, as the platform's Val does
  bool neg = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) {
    neg = s[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < n && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= n) return false;
  UInt64 acc = 0;
  const UInt64 limit = neg ? static_cast<UInt64>(INT64_MAX) + 1 : (base == 16 ? UINT64_MAX : INT64_MAX);
  for (; i < n; ++i) {
    Char c = s[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    if (acc > (limit - static_cast<UInt64>(d)) / static_cast<UInt64>(base)) return false;
    acc = acc * static_cast<UInt64>(base) + static_cast<UInt64>(d);
  }
  value = neg ? static_cast<Int64>(0 - acc) : static_cast<Int64>(acc);
  return true;
}

bool TryStrToInt(const UnicodeString& s, Integer& value) {
  Int64 v;
  if (!TryStrToInt64(s, v)) return false;
  // Hexadecimal input may name the full 32-bit pattern ($FFFFFFFF is -1), as the platform allows.
  bool hex = s.find(u'$') != UnicodeString::npos || s.find(u'x') != UnicodeString::npos ||
             s.find(u'X') != UnicodeString::npos;
  if (hex && v >= 0 && v <= 0xFFFFFFFFLL) {
    value = static_cast<Integer>(static_cast<uint32_t>(v));
    return true;
  }
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<Integer>(v);
  return true;
}

Integer StrToInt(const UnicodeString& s) {
  Integer v;
  if (!TryStrToInt(s, v)) throw EConvertError(Format(RTLConsts::SInvalidInteger, {s}));
  return v;
}
Int64 StrToInt64(const UnicodeString& s) {
  Int64 v;
  if (!TryStrToInt64(s, v)) throw EConvertError(Format(RTLConsts::SInvalidInteger, {s}));
  return v;
}
Integer StrToIntDef(const UnicodeString& s, Integer def) {
  Integer v;
  return TryStrToInt(s, v) ? v : def;
}
Int64 StrToInt64Def(const UnicodeString& s, Int64 def) {
  Int64 v;
  return TryStrToInt64(s, v) ? v : def;
}

namespace {
// Number text is the same in whatever locale the process runs: the GUI toolkit takes the user's
// locale at start-up, and a decimal comma from it must not reach the files we write, nor make
// the numbers in them unreadable. The C conventions hold for this thread while one of these lives.
class TCNumericScope {
 public:
  TCNumericScope() : FPrevious(uselocale(CLocale())) {}
  ~TCNumericScope() { uselocale(FPrevious); }
  TCNumericScope(const TCNumericScope&) = delete;
  TCNumericScope& operator=(const TCNumericScope&) = delete;

 private:
  static locale_t CLocale() {
    // Made once and never freed: threads may be using it until the process ends. Should it fail
    // (null), uselocale leaves the thread's locale as it is.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
  }
  locale_t FPrevious;
};
}  // namespace

namespace {
// The platform rounds a decimal half away from zero when it writes a float (0.25 to one decimal
// is 0.3), where the C library rounds an exact half to even. The number is printed with this many
// more decimals than are kept - beyond what a long double can hold, so the printed digits tell
// an exact half from a near one - and the kept digits are then rounded by hand.
constexpr int kGuardDigits = 25;

// Rounds "[-]digits.digits" to keep decimals, half away from zero.
std::string RoundDecimals(const std::string& text, int keep) {
  bool neg = !text.empty() && text[0] == '-';
  std::string body = neg ? text.substr(1) : text;
  size_t dot = body.find('.');
  std::string intPart = dot == std::string::npos ? body : body.substr(0, dot);
  std::string frac = dot == std::string::npos ? std::string() : body.substr(dot + 1);
  bool up = static_cast<int>(frac.size()) > keep && frac[static_cast<size_t>(keep)] >= '5';
  frac.resize(static_cast<size_t>(keep), '0');
  std::string digits = intPart + frac;
  if (up) {
    size_t k = digits.size();
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k == 0) digits.insert(digits.begin(), '1');
    else ++digits[k - 1];
  }
  std::string out = neg ? "-" : "";
  out += digits.substr(0, digits.size() - static_cast<size_t>(keep));
  if (keep > 0) out += "." + digits.substr(digits.size() - static_cast<size_t>(keep));
  return out;
}

// The value with precision significant digits, rounded half away from zero: the mantissa
// "d.ddd" (with its sign) and the decimal exponent. value must be finite.
std::string RoundedMantissa(long double value, int precision, int& exponent) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.*LE", precision - 1 + kGuardDigits, value);
  std::string s = buf;
  size_t e = s.find('E');
  exponent = e == std::string::npos ? 0 : std::atoi(s.c_str() + e + 1);
  std::string mant = RoundDecimals(s.substr(0, e), precision - 1);
  size_t dot = mant.find('.');
  size_t intDigits = (dot == std::string::npos ? mant.size() : dot) - (mant[0] == '-' ? 1 : 0);
  if (intDigits > 1) {  // 9.99 became 10.0: one digit more to the left
    ++exponent;
    mant = RoundDecimals(std::string(mant[0] == '-' ? "-" : "") + "1", precision - 1);
  }
  return mant;
}
}  // namespace

static std::string FloatGeneral(long double value, int precision) {
  TCNumericScope cNumbers;
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // Round half away first; the decimal so rounded has at most 18 digits, which a long double
  // gives back unchanged, so the C library's shortest form then only chooses the layout.
  int exponent;
  std::string mant = RoundedMantissa(value, precision, exponent);
  value = std::strtold((mant + "E" + std::to_string(exponent)).c_str(), nullptr);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*Lg", precision, value);
  std::string s = buf;
  size_t e = s.find('e');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e), ex = s.substr(e + 1);
    bool neg = !ex.empty() && ex[0] == '-';
    size_t k = (!ex.empty() && (ex[0] == '-' || ex[0] == '+')) ? 1 : 0;
    while (k + 1 < ex.size() && ex[k] == '0') ++k;
    s = mant + "E" + (neg ? "-" : "") + ex.substr(k);
  }
  return s;
}

UnicodeString FloatToStr(long double value) { return UTF8ToUnicode(FloatGeneral(value, 15)); }

bool TryStrToFloat(const UnicodeString& s, long double& value) {
  std::string a = UnicodeToUTF8(Trim(s));
  if (a.empty()) return false;
  for (char c : a)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  char* end = nullptr;
  errno = 0;
  TCNumericScope cNumbers;
  long double v = std::strtold(a.c_str(), &end);
  if (end != a.c_str() + a.size() || errno == ERANGE) return false;
  value = v;
  return true;
}
long double StrToFloat(const UnicodeString& s) {
  long double v;
  if (!TryStrToFloat(s, v)) throw EConvertError(Format(RTLConsts::SInvalidFloat, {s}));
  return v;
}
long double StrToFloatDef(const UnicodeString& s, long double def) {
  long double v;
  return TryStrToFloat(s, v) ? v : def;
}

// ---------------------------------------------------------------------------------------------
// Format

namespace {
std::string WithThousands(const std::string& fixed) {
  size_t start = (!fixed.empty() && fixed[0] == '-') ? 1 : 0;
  size_t dot = fixed.find('.');
  size_t intEnd = dot == std::string::npos ? fixed.size() : dot;
  std::string out = fixed.substr(0, start);
  for (size_t i = start; i < intEnd; ++i) {
    out.push_back(fixed[i]);
    size_t left = intEnd - i - 1;
    if (left > 0 && left % 3 == 0) out.push_back(',');
  }
  out += fixed.substr(intEnd);
  return out;
}

std::string ScientificText(long double v, int prec) {
  // The platform writes at least three exponent digits: 1.5E+003.
  TCNumericScope cNumbers;
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (prec < 1) prec = 1;
  if (prec > 18) prec = 18;
  int exponent;
  std::string mant = RoundedMantissa(v, prec, exponent);
  std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
  while (digits.size() < 3) digits.insert(digits.begin(), '0');
  return mant + "E" + (exponent < 0 ? '-' : '+') + digits;
}

// Fixed notation with prec decimals, rounded half away from zero.
std::string FixedText(long double v, int prec) {
  TCNumericScope cNumbers;
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  char buf[512];
  if (std::fabs(v) >= 1e300L) {  // too long to write out: the scientific form instead
    std::snprintf(buf, sizeof buf, "%.*LE", prec, v);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.*Lf", prec + kGuardDigits, v);
  return RoundDecimals(buf, prec);
}
}  // namespace

UnicodeString Format(const UnicodeString& fmt, const std::vector<TVarRec>& args) {
  UnicodeString out;
  out.reserve(fmt.size() + 16);
  size_t argIndex = 0, n = fmt.size(), i = 0;
  while (i < n) {
    Char c = fmt[i];
    if (c != '%') {
      out.push_back(c);
      ++i;
      continue;
    }
    size_t start = i++;
    if (i < n && fmt[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    auto readNumber = [&](long& value) -> bool {
      if (i < n && fmt[i] == '*') {
        ++i;
        if (argIndex < args.size() && (args[argIndex].kind == TVarRec::vtInt || args[argIndex].kind == TVarRec::vtUInt)) {
          value = static_cast<long>(std::clamp<Int64>(args[argIndex++].i, -100000, 100000));
          return true;
        }
        return false;
      }
      bool any = false;
      value = 0;
      while (i < n && fmt[i] >= '0' && fmt[i] <= '9') {
        if (value < 100000) value = value * 10 + (fmt[i] - '0');
        ++i;
        any = true;
      }
      return any;
    };
    bool ok = true;
    // [index:]
    // A "*" here that is not followed by ":" is the width: give back the argument it took.
    size_t save = i, savedArg = argIndex;
    long num = 0;
    if (readNumber(num) && i < n && fmt[i] == ':') {
      argIndex = static_cast<size_t>(num);
      ++i;
    } else {
      i = save;
      argIndex = savedArg;
    }
    bool leftAlign = false;
    if (i < n && fmt[i] == '-') {
      leftAlign = true;
      ++i;
    }
    long width = -1, prec = -1;
    {
      long w;
      size_t s2 = i;
      if (readNumber(w))
        width = w;
      else if (i != s2)
        ok = false;
    }
    if (i < n && fmt[i] == '.') {
      ++i;
      long p;
      if (readNumber(p)) prec = p;
      else prec = 0;
    }
    if (!ok || i >= n || argIndex >= args.size()) {
      out.append(fmt, start, (i < n ? i + 1 : n) - start);
      i = i < n ? i + 1 : n;
      continue;
    }
    Char type = fmt[i++];
    if (type >= 'A' && type <= 'Z' && type != 'X') type = static_cast<Char>(type + 32);
    const TVarRec& a = args[argIndex];
    std::string text;
    UnicodeString utext;
    bool isU = false;
    bool isInt = a.kind == TVarRec::vtInt || a.kind == TVarRec::vtUInt;
    switch (type) {
      case 'd':
      case 'u': {
        if (!isInt) {
          ok = false;
          break;
        }
        Int64 v = a.i;
        bool neg = false;
        UInt64 mag;
        if (type == 'u' || a.kind == TVarRec::vtUInt) {
          mag = type == 'u' ? static_cast<UInt64>(static_cast<uint32_t>(v)) : static_cast<UInt64>(v);
          if (a.kind == TVarRec::vtUInt) mag = static_cast<UInt64>(v);
        } else {
          neg = v < 0;
          mag = neg ? static_cast<UInt64>(0) - static_cast<UInt64>(v) : static_cast<UInt64>(v);
        }
        text = std::to_string(mag);
        while (prec > 0 && static_cast<long>(text.size()) < prec) text.insert(text.begin(), '0');
        if (neg) text.insert(text.begin(), '-');
        break;
      }
      case 'x':
      case 'X': {
        if (!isInt) {
          ok = false;
          break;
        }
        char buf[32];
        UInt64 v = static_cast<UInt64>(a.i);
        if (a.kind == TVarRec::vtInt && a.i >= INT32_MIN && a.i <= INT32_MAX) v = static_cast<uint32_t>(a.i);
        std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
        text = buf;
        while (prec > 0 && static_cast<long>(text.size()) < prec) text.insert(text.begin(), '0');
        break;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        long double v;
        if (a.kind == TVarRec::vtFloat)
          v = a.f;
        else if (isInt)
          v = static_cast<long double>(a.i);
        else {
          ok = false;
          break;
        }
        if (type == 'e') {
          text = ScientificText(v, prec < 0 ? 15 : static_cast<int>(prec));
        } else if (type == 'g') {
          text = FloatGeneral(v, prec < 0 || prec > 18 ? 15 : std::max<int>(1, static_cast<int>(prec)));
        } else {
          int p = prec < 0 ? 2 : static_cast<int>(std::min<long>(prec, 18));
          text = FixedText(v, p);
          if (type == 'n' || type == 'm') text = WithThousands(text);
          if (type == 'm') text = (text[0] == '-' ? "-$" + text.substr(1) : "$" + text);
        }
        break;
      }
      case 'p': {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%016llX",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a.p)));
        text = buf;
        break;
      }
      case 's': {
        if (a.kind == TVarRec::vtString || a.kind == TVarRec::vtChar) {
          utext = a.s;
          isU = true;
          if (prec >= 0 && static_cast<long>(utext.size()) > prec) utext.resize(static_cast<size_t>(prec));
        } else {
          ok = false;
        }
        break;
      }
      default:
        ok = false;
    }
    if (!ok) {
      out.append(fmt, start, i - start);
      continue;
    }
    ++argIndex;
    if (!isU) utext = UTF8ToUnicode(text);
    if (width > 0 && static_cast<long>(utext.size()) < width) {
      UnicodeString pad(static_cast<size_t>(width) - utext.size(), u' ');
      utext = leftAlign ? utext + pad : pad + utext;
    }
    out += utext;
  }
  return out;
}

UnicodeString Format(const UnicodeString& fmt, std::initializer_list<TVarRec> args) {
  return Format(fmt, std::vector<TVarRec>(args));
}

std::string FormatA(const std::string& fmt, std::initializer_list<TVarRec> args) {
  return UnicodeToUTF8(Format(UTF8ToUnicode(fmt), std::vector<TVarRec>(args)));
}

// ---------------------------------------------------------------------------------------------
// File names

bool IsPathDelimiter(Char c) { return c == u'/' || c == u'\\'; }

static size_t LastDelimiter(const UnicodeString& s) {
  for (size_t i = s.size(); i > 0; --i)
    if (IsPathDelimiter(s[i - 1])) return i - 1;
  return UnicodeString::npos;
}

UnicodeString ExtractFileName(const UnicodeString& fileName) {
  size_t p = LastDelimiter(fileName);
  return p == UnicodeString::npos ? fileName : fileName.substr(p + 1);
}
UnicodeString ExtractFilePath(const UnicodeString& fileName) {
  size_t p = LastDelimiter(fileName);
  return p == UnicodeString::npos ? UnicodeString() : fileName.substr(0, p + 1);
}
UnicodeString ExtractFileDir(const UnicodeString& fileName) {
  size_t p = LastDelimiter(fileName);
  if (p == UnicodeString::npos) return UnicodeString();
  if (p == 0) return fileName.substr(0, 1);  // the root keeps its delimiter
  // So does the root of a drive in a name from a Windows-made file ("C:\x.txt" lies in "C:\").
  if (p == 2 && fileName[1] == u':' && ((fileName[0] | 0x20) >= u'a' && (fileName[0] | 0x20) <= u'z'))
    return fileName.substr(0, 3);
  return fileName.substr(0, p);
}
UnicodeString ExtractFileExt(const UnicodeString& fileName) {
  for (size_t i = fileName.size(); i > 0; --i) {
    Char c = fileName[i - 1];
    if (IsPathDelimiter(c)) break;
    if (c == u'.') return fileName.substr(i - 1);
  }
  return UnicodeString();
}
UnicodeString ChangeFileExt(const UnicodeString& fileName, const UnicodeString& ext) {
  UnicodeString old = ExtractFileExt(fileName);
  return fileName.substr(0, fileName.size() - old.size()) + ext;
}
UnicodeString IncludeTrailingPathDelimiter(const UnicodeString& s) {
  if (!s.empty() && IsPathDelimiter(s.back())) return s;
  return s + PathDelim;
}
UnicodeString ExcludeTrailingPathDelimiter(const UnicodeString& s) {
  if (s.size() > 1 && IsPathDelimiter(s.back())) return s.substr(0, s.size() - 1);
  return s;
}
UnicodeString NormalizePathDelimiters(const UnicodeString& s) {
  UnicodeString r = s;
  for (auto& c : r)
    if (c == u'\\') c = u'/';
  return r;
}

std::string SysFileName(const UnicodeString& fileName) { return UnicodeToUTF8(NormalizePathDelimiters(fileName)); }

UnicodeString ExpandFileName(const UnicodeString& fileName) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(SysFileName(fileName)), ec);
  if (ec) return NormalizePathDelimiters(fileName);
  return UTF8ToUnicode(p.lexically_normal().string());
}
UnicodeString GetCurrentDir() {
  std::error_code ec;
  auto p = fs::current_path(ec);
  return ec ? UnicodeString() : UTF8ToUnicode(p.string());
}
bool SetCurrentDir(const UnicodeString& dir) {
  std::error_code ec;
  fs::current_path(fs::path(SysFileName(dir)), ec);
  return !ec;
}

bool FileExists(const UnicodeString& fileName) {
  if (fileName.empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(fs::path(SysFileName(fileName)), ec);
}
bool DirectoryExists(const UnicodeString& dir) {
  if (dir.empty()) return false;
  std::error_code ec;
  return fs::is_directory(fs::path(SysFileName(dir)), ec);
}
bool ForceDirectories(const UnicodeString& dir) {
  std::error_code ec;
  fs::create_directories(fs::path(SysFileName(dir)), ec);
  return DirectoryExists(dir);
}
bool DeleteFile(const UnicodeString& fileName) {
  // Files only: the file system would also remove an empty folder of that name.
  std::error_code ec;
  fs::path p(SysFileName(fileName));
  if (fs::is_directory(fs::symlink_status(p, ec))) return false;
  return fs::remove(p, ec) && !ec;
}
bool RenameFile(const UnicodeString& oldName, const UnicodeString& newName) {
  std::error_code ec;
  if (fs::exists(fs::path(SysFileName(newName)), ec)) return false;  // the platform never overwrites here
  fs::rename(fs::path(SysFileName(oldName)), fs::path(SysFileName(newName)), ec);
  return !ec;
}
Int64 FileSizeOf(const UnicodeString& fileName) {
  std::error_code ec;
  auto sz = fs::file_size(fs::path(SysFileName(fileName)), ec);
  return ec ? -1 : static_cast<Int64>(sz);
}

bool MatchesMask(const UnicodeString& name, const UnicodeString& mask) {
  UnicodeString n = AnsiLowerCase(name), m = AnsiLowerCase(mask);
  // Iterative wildcard match with one backtrack point: linear in practice, never recursive.
  size_t ni = 0, mi = 0, starM = UnicodeString::npos, starN = 0;
  while (ni < n.size()) {
    if (mi < m.size() && (m[mi] == u'?' || m[mi] == n[ni])) {
      ++ni;
      ++mi;
    } else if (mi < m.size() && m[mi] == u'*') {
      starM = mi++;
      starN = ni;
    } else if (starM != UnicodeString::npos) {
      mi = starM + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (mi < m.size() && m[mi] == u'*') ++mi;
  return mi == m.size();
}

std::vector<std::string> ListSysFileNames(const UnicodeString& dir, const UnicodeString& mask) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(fs::path(SysFileName(dir.empty() ? u"." : dir)), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    if (!it->is_regular_file(ec2)) continue;
    std::string name = it->path().filename().string();
    if (MatchesMask(UTF8ToUnicode(name), mask)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<UnicodeString> ListFiles(const UnicodeString& dir, const UnicodeString& mask) {
  std::vector<UnicodeString> out;
  for (const std::string& n : ListSysFileNames(dir, mask)) out.push_back(UTF8ToUnicode(n));
  return out;
}

UnicodeString SysErrorMessage(int errorCode) { return UTF8ToUnicode(std::strerror(errorCode)); }
UnicodeString LastSysErrorMessage() { return SysErrorMessage(errno); }

namespace {
// The file a chain of symbolic links ends at (path itself when it is no link). Replacing the link
// by a new file would cut it from the file it stands for, leaving that file with the old content,
// so the new content goes where the link leads and the link stays. Sets errno and returns false
// when the chain does not end.
bool ResolveLinks(std::string& path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::error_code ec;
    fs::path target = fs::read_symlink(fs::path(path), ec);
    if (ec) return true;
    if (target.is_relative()) target = fs::path(path).parent_path() / target;
    path = target.string();
  }
  errno = ELOOP;
  return false;
}
}  // namespace

namespace {
// Temporary files of a save are named "." + the target's name + ".tmp" + digits, so that what a
// killed save left behind can be told from everything else in the folder.
std::string TempPrefix(const std::string& targetName) { return "." + targetName + ".tmp"; }

bool IsTempOf(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// When each folder was last seen by a save of ours that left it clean, by folder and target: a
// folder whose change time has not moved since holds no leftovers, and is not read again (an INI
// file writes itself after every change, maybe in a folder of thousands of files).
struct TCleanFolders {
  std::mutex lock;
  std::map<std::string, struct timespec> seen;
};
TCleanFolders& CleanFolders() {
  static TCleanFolders folders;
  return folders;
}
bool SameTime(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool FolderUnchangedSinceClean(const std::string& dir, const std::string& prefix) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return false;
  TCleanFolders& f = CleanFolders();
  std::lock_guard<std::mutex> guard(f.lock);
  auto it = f.seen.find(dir + '/' + prefix);
  return it != f.seen.end() && SameTime(it->second, st.st_mtim);
}

void RememberCleanFolder(const std::string& dir, const std::string& prefix) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return;
  TCleanFolders& f = CleanFolders();
  std::lock_guard<std::mutex> guard(f.lock);
  if (f.seen.size() > 1000) f.seen.clear();
  f.seen[dir + '/' + prefix] = st.st_mtim;
}

// What a save of this target left behind when it failed or was killed goes before a new one.
void RemoveLeftoverTemps(const std::string& dir, const std::string& prefix) {
  if (FolderUnchangedSinceClean(dir, prefix)) return;
  std::error_code ec;
  fs::directory_iterator it(fs::path(dir), ec), end;
  std::vector<std::string> stale;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code ec2;
    if (IsTempOf(name, prefix) && it->is_regular_file(ec2) && !it->is_symlink(ec2)) stale.push_back(it->path().string());
  }
  for (const std::string& path : stale) ::unlink(path.c_str());
}

// The permission bits a new file gets: what the user's mask leaves of 0666.
mode_t NewFileMode() {
  // The mask is read from the process status where the kernel gives it; changing it to read it
  // would race with other threads that create files.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "Umask:") == 0) return 0666 & ~static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

void SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // some file systems cannot sync a folder; the rename itself has been done
  ::close(fd);
}
}  // namespace

void WriteFileAtomically(const UnicodeString& fileName, std::string_view bytes, bool flush) {
  auto createError = [&](int e) {
    return EFCreateError(Format(RTLConsts::SFCreateErrorEx, {ExpandFileName(fileName), SysErrorMessage(e)}));
  };
  std::string target = SysFileName(fileName);
  if (!ResolveLinks(target)) throw createError(errno);
  struct stat st;
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists) {
    // A file without write permission is not replaced, as opening it for writing would fail. A
    // file that nobody may write is read-only for a privileged user too.
    if (S_ISDIR(st.st_mode)) throw createError(EISDIR);
    if (::access(target.c_str(), W_OK) != 0) throw createError(errno);
    if ((st.st_mode & 0222) == 0) throw createError(EACCES);
  }
  fs::path tp(target);
  std::string dir = tp.has_parent_path() ? tp.parent_path().string() : std::string(".");
  const std::string prefix = TempPrefix(tp.filename().string());
  RemoveLeftoverTemps(dir, prefix);
  // Only the owner may read the temporary file while it fills; it gets its final mode when the
  // content is complete.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = (fs::path(dir) / (prefix + std::to_string(rng() % 1000000000))).string();
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw createError(errno);
  auto fail = [&](int e) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return EWriteError(Format(u"%s: %s", {fileName, SysErrorMessage(e)}));
  };
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      throw fail(errno);
    }
    done += static_cast<size_t>(w);
  }
  if (flush && ::fsync(fd) != 0) throw fail(errno);
  // Keep the owner (where we may) and the permissions of the file being replaced; a new file
  // gets what the user's mask allows, as any file the program creates.
  if (exists) {
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Only a privileged process may give a file away; the new file then stays ours.
    }
  }
  if (::fchmod(fd, exists ? (st.st_mode & 07777) : NewFileMode()) != 0) throw fail(errno);
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    throw EWriteError(Format(u"%s: %s", {fileName, SysErrorMessage(e)}));
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    throw createError(e);
  }
  // Without this a power cut could bring the old file back after the save reported success.
  if (flush) SyncDirectory(dir);
  RememberCleanFolder(dir, prefix);
}

namespace {
// A descriptor of a file open for reading, closed when it goes.
struct TReadDescriptor {
  // Opens the file of the system's name; raises EFOpenError with the name that shownName gives.
  template <class ShownName>
  TReadDescriptor(const std::string& sysName, ShownName shownName) : Fd(::open(sysName.c_str(), O_RDONLY | O_CLOEXEC)) {
    int e = Fd < 0 ? errno : ::fstat(Fd, &St) == 0 && S_ISDIR(St.st_mode) ? EISDIR : 0;
    if (e) throw EFOpenError(Format(RTLConsts::SFOpenErrorEx, {shownName(), SysErrorMessage(e)}));
  }
  ~TReadDescriptor() {
    if (Fd >= 0) ::close(Fd);
  }
  TReadDescriptor(const TReadDescriptor&) = delete;
  TReadDescriptor& operator=(const TReadDescriptor&) = delete;
  // Reads into data from used on: the bytes read, 0 at the end; EReadError on failure.
  size_t Read(std::string& data, size_t used, const UnicodeString& shownName) const {
    while (true) {
      ssize_t r = ::read(Fd, data.data() + used, data.size() - used);
      if (r >= 0) return static_cast<size_t>(r);
      const int e = errno;
      if (e != EINTR) throw EReadError(Format(u"%s: %s", {shownName, SysErrorMessage(e)}));
    }
  }
  int Fd;
  struct stat St {};
};
}  // namespace

void ReadSysFileBlocks(const std::string& sysName, const std::function<bool(std::string_view block)>& onBlock) {
  const UnicodeString shown = UTF8ToUnicode(sysName);
  TReadDescriptor file(sysName, [&] { return shown; });
  std::string block(65536, '\0');
  while (size_t n = file.Read(block, 0, shown))
    if (!onBlock(std::string_view(block.data(), n))) break;
}

std::string ReadFileBytes(const UnicodeString& fileName) {
  TReadDescriptor file(SysFileName(fileName), [&] { return ExpandFileName(fileName); });
  // Read straight into a string of the file's size, so that a big file costs its size once and
  // not the doubling steps of a growing buffer; a file that grows meanwhile is read on to its end.
  std::string data;
  size_t used = 0;
  if (S_ISREG(file.St.st_mode) && file.St.st_size > 0) data.resize(static_cast<size_t>(file.St.st_size) + 1);
  while (true) {
    if (used == data.size()) data.resize(std::max<size_t>(65536, data.size() + data.size() / 2));
    size_t n = file.Read(data, used, fileName);
    if (n == 0) break;
    used += n;
  }
  data.resize(used);
  return data;
}

void AdviseLargePages(void* buffer, size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr size_t kLargePage = size_t(2) << 20;
  if (!buffer || bytes < 2 * kLargePage) return;
  const long small = ::sysconf(_SC_PAGESIZE);
  const uintptr_t page = small > 0 ? static_cast<uintptr_t>(small) : 4096;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(buffer) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + bytes) & ~(page - 1);
  // Advice only: a system that declines it fills the buffer as before.
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)buffer;
  (void)bytes;
#endif
}
