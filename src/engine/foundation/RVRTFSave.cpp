#include "RVRTFSave.h"

#include <unicode/uchar.h>

#include <cstdint>
#include <unordered_map>

#include "Classes.h"
#include "CodePage.h"
#include "Graphics.h"
#include "RVStyle.h"
#include "RVUni.h"

UnicodeString RVMakeBookmarkName(const UnicodeString& name) {
  UnicodeString out;
  for (size_t i = 0; i < name.size() && out.size() < 43; ++i) {
    UChar32 c = name[i];
    size_t units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
      units = 2;
    }
    if (u_isalnum(c) && out.size() + units <= 43)
      out.append(name, i, units);
    else
      out += u'_';
    i += units - 1;
  }
  return out;
}

namespace {

bool IsRTFSpecialByte(unsigned char b) { return b == '\\' || b == '{' || b == '}'; }

// One byte of 8-bit text as RTF, appended to Out. Equivalent to escaping the whole text first
// (a backslash before each special byte, two before a quote in field text) and then looking at
// every byte once: what a replacement writes is never looked at again.
void AppendRTFByte(TRVAnsiString& Out, unsigned char b, bool noEscaping, bool nbspAsTilde, bool hexSpecials,
                   bool fieldQuotes) {
  static const char kHexDigits[] = "0123456789abcdef";
  // The field must see one backslash before the quote: "\\" in plain RTF, a single \'5c in
  // hexadecimal form (two inserted backslashes would each become a \'5c, and the field would see
  // two, which ends its quoted text at the quote).
  if (fieldQuotes && b == '"') Out += hexSpecials ? "\\'5c" : "\\\\";
  if (!noEscaping && !hexSpecials && IsRTFSpecialByte(b)) Out += '\\';
  if (b == 0xA0 && nbspAsTilde) {
    Out += "\\~";
  } else if (b < 0x20 || b >= 0x80 || (hexSpecials && IsRTFSpecialByte(b))) {
    Out += "\\'";
    Out += kHexDigits[b >> 4];
    Out += kHexDigits[b & 15];
  } else {
    Out += static_cast<char>(b);
  }
}

}  // namespace

TRVAnsiString RVMakeRTFStr(const TRVAnsiString& s, bool noEscaping, bool nbspAsTilde, bool hexSpecials,
                           bool fieldQuotes) {
  TRVAnsiString out;
  out.reserve(s.size() + s.size() / 4);
  for (char ch : s)
    AppendRTFByte(out, static_cast<unsigned char>(ch), noEscaping, nbspAsTilde, hexSpecials, fieldQuotes);
  return out;
}

namespace {
const char* SpecialWord(Char c) {
  switch (c) {
    case 0x00A0: return "\\~";
    case 0x00AD: return "\\-";
    case 0x2002: return "{\\enspace }";
    case 0x2003: return "{\\emspace }";
    case 0x2005: return "{\\qmspace }";
    // A control word ends at its delimiting blank: without one, a following letter or digit
    // would join the word and a following blank would be taken as the delimiter and lost.
    case 0x200C: return "\\zwnj ";
    case 0x200D: return "\\zwj ";
    case 0x2013: return "\\endash ";
    case 0x2014: return "\\emdash ";
    case 0x2018: return "\\lquote ";
    case 0x2019: return "\\rquote ";
    case 0x201C: return "\\ldblquote ";
    case 0x201D: return "\\rdblquote ";
    case 0x2022: return "\\bullet ";
    default: return nullptr;
  }
}
}  // namespace

namespace {

// A character in a code page, remembered: long texts repeat the same few characters outside
// ASCII, and converting one character at a time costs allocations.
const TRVAnsiString& RTFCharInCodePage(Char c, Cardinal codePage) {
  static thread_local std::unordered_map<uint64_t, TRVAnsiString> cache;
  const uint64_t key = (uint64_t(codePage) << 16) | c;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // Bounded: a text of every character there is does not keep them all.
  if (cache.size() >= 4096) cache.clear();
  TRVAnsiString bytes = UnicodeToCodePage(UnicodeString(1, c), codePage);
  if (bytes.empty()) bytes.assign(1, '?');
  return cache.emplace(key, std::move(bytes)).first->second;
}

void AppendRTFDecimal(TRVAnsiString& out, unsigned value) {
  char buf[12];
  char* p = buf + sizeof buf;
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  out.append(p, static_cast<size_t>(buf + sizeof buf - p));
}

}  // namespace

void RVAppendRTFUnicodeText(TRVAnsiString& out, const UnicodeString& s, Cardinal codePage, bool defaultFallback,
                            bool forceFallback, bool raw, bool fieldText, bool hexSpecials, bool fieldQuotes) {
  const int startLen = defaultFallback ? 1 : 0;
  int curLen = startLen;
  const bool fallbacks = defaultFallback || forceFallback;
  out.reserve(out.size() + s.size() + s.size() / 4);
  const auto plain = [fieldQuotes](Char c) {
    return c >= 0x20 && c <= 127 && c != u'\\' && c != u'{' && c != u'}' && !(fieldQuotes && c == u'"');
  };
  const size_t n = s.size();
  for (size_t i = 0; i < n; ++i) {
    const Char c = s[i];
    if (plain(c)) {
      // A run of characters written as they are goes in at once.
      size_t j = i + 1;
      while (j < n && plain(s[j])) ++j;
      const size_t at = out.size();
      out.resize(at + (j - i));
      char* dst = out.data() + at;
      for (size_t k = i; k < j; ++k) *dst++ = static_cast<char>(s[k]);
      i = j - 1;
      continue;
    }
    if (c >= 1 && c <= 127) {
      if (fieldText && !raw && c == u'\\')
        out += "\\\\\\\\";
      else
        AppendRTFByte(out, static_cast<unsigned char>(c), raw, false, hexSpecials, fieldQuotes);
      continue;
    }
    if (!raw) {
      if (const char* w = SpecialWord(c)) {
        out += w;
        continue;
      }
    }
    // The fallback: the character in the code page, as many RTF characters as a reader skips
    // after \u. Its bytes are written with backslash and braces in hexadecimal form: a double-byte
    // character's second byte may be one of them (0x5C, 0x7B, 0x7D in Shift-JIS and GBK), and
    // common readers, skipping a fallback, let an escaped "\{" or "\\" there into the text. The
    // count includes the backslash that a quote in field text takes, so that a reader skips it too.
    TRVAnsiString fb;
    if (fallbacks) {
      const TRVAnsiString& bytes = RTFCharInCodePage(c, codePage);
      int units = 0;
      for (char b : bytes) {
        AppendRTFByte(fb, static_cast<unsigned char>(b), false, true, true, fieldQuotes);
        units += fieldQuotes && b == '"' ? 2 : 1;
      }
      if (units != curLen) {
        curLen = units;
        out += "\\uc";
        AppendRTFDecimal(out, static_cast<unsigned>(curLen));
      }
    }
    out += "\\u";
    AppendRTFDecimal(out, static_cast<unsigned>(c));
    out += ' ';
    out += fb;
  }
  // The closing word gets its delimiting blank: the caller's next text may begin with a digit or
  // a blank (a field switch after a sequence name), which would otherwise join the word.
  if (curLen != startLen) {
    out += "\\uc";
    AppendRTFDecimal(out, static_cast<unsigned>(startLen));
    out += ' ';
  }
}

void RVWriteRTFUnicodeText(TStream* stream, const UnicodeString& s, Cardinal codePage, bool defaultFallback,
                           bool forceFallback, bool raw, bool fieldText, bool hexSpecials, bool fieldQuotes) {
  if (!stream) return;
  TRVAnsiString out;
  RVAppendRTFUnicodeText(out, s, codePage, defaultFallback, forceFallback, raw, fieldText, hexSpecials, fieldQuotes);
  stream->WriteString(out);
}

TRVAnsiString RVMakeRTFUnicodeStrEx(const UnicodeString& s, Cardinal codePage, bool defaultFallback, bool hexSpecials,
                                    bool raw, bool forceFallback) {
  TMemoryStream m;
  RVWriteRTFUnicodeText(&m, s, codePage, defaultFallback, forceFallback, raw, false, hexSpecials, false);
  m.SetPosition(0);
  return m.ReadAll();
}

TRVAnsiString RVMakeRTFUnicodeStr(const UnicodeString& s, Cardinal codePage, bool defaultFallback) {
  return RVMakeRTFUnicodeStrEx(s, codePage, defaultFallback, false, false, true);
}

TRVAnsiString RVMakeRTFFieldStr(const UnicodeString& s, Cardinal codePage, bool defaultFallback) {
  TMemoryStream m;
  RVWriteRTFUnicodeText(&m, s, codePage, defaultFallback, true, false, true, false, true);
  m.SetPosition(0);
  return m.ReadAll();
}

// ---------------------------------------------------------------------------------------------
// Fonts and the tables

RV_IMPLEMENT_CLASS(TCustomRVRTFTables, TObject)

Integer RVGetRTFColorNumber(TCustomRVRTFTables* RTFTables, TColor Color) {
  const Integer index = RTFTables ? RTFTables->GetColorIndex(Color) : -1;
  return index < 0 ? 0 : index;
}

void RVWriteRTFFontProps(TStream* Stream, TFont* Font, TCustomRVRTFTables* RTFTables, TRVStyle* RVStyle) {
  if (!Stream || !Font) return;
  TRVAnsiString s;
  const Integer fontNo = RTFTables ? RTFTables->GetFontIndex(Font) : -1;
  if (fontNo >= 0) s += "\\f" + std::to_string(fontNo);
  const TFontStyles style = Font->GetStyle();
  if (style.Contains(fsBold)) s += "\\b";
  if (style.Contains(fsItalic)) s += "\\i";
  if (style.Contains(fsUnderline)) s += "\\ul";
  if (style.Contains(fsStrikeOut)) s += "\\strike";
  s += "\\fs" + std::to_string(Int64(Font->GetSize()) * 2);
  // The language goes with a character set of the marker's own; text style 0's set is the
  // document's default language already.
  const TFontCharset charset = Font->GetCharset();
  const TFontCharset charset0 =
      RVStyle && RVStyle->TextStyles()->Count() > 0 ? RVStyle->TextStyles()->GetItem(0)->Charset() : DEFAULT_CHARSET;
  if (charset != DEFAULT_CHARSET && charset != charset0) {
    const Word lang = RVCharsetToLanguage(charset);
    if (lang != 0) s += "\\lang" + std::to_string(lang);
  }
  if (Font->GetColor() != clWindowText) s += "\\cf" + std::to_string(RVGetRTFColorNumber(RTFTables, Font->GetColor()));
  Stream->WriteString(s);
}
