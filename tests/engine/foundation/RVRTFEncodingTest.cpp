// RTF text encoding against RTF's own reading rules: every string, in every code page and under
// every fallback switch, comes out as 7-bit text that a reader decodes back into the same UTF-16
// (\uN with its \ucN fallbacks skipped, \'hh, escaped symbols, the special words).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <random>
#include <string>

#include "Classes.h"
#include "RVRTFSave.h"
#include "RandomSeeds.h"
#include "SysUtils.h"

namespace {

// One token of RTF text.
struct TRTFTok {
  enum Kind { Text, Hex, Symbol, Word, Open, Close } kind = Text;
  char ch = 0;         // Text, Symbol
  unsigned byte = 0;   // Hex
  std::string word;    // Word
  bool hasParam = false;
  long param = 0;
};

// Reads the token at i and moves i past it (a control word takes its delimiting blank).
TRTFTok NextRTFToken(const std::string& s, size_t& i) {
  TRTFTok t;
  const char c = s[i++];
  if (c == '{' || c == '}') {
    t.kind = c == '{' ? TRTFTok::Open : TRTFTok::Close;
    return t;
  }
  if (c != '\\') {
    t.ch = c;
    return t;
  }
  if (i >= s.size()) ADD_FAILURE() << "a backslash ends the text: " << s;
  const char n = i < s.size() ? s[i++] : ' ';
  if (n == '\'') {
    t.kind = TRTFTok::Hex;
    t.byte = unsigned(std::stoul(s.substr(i, 2), nullptr, 16));
    i += 2;
    return t;
  }
  if (!std::isalpha(static_cast<unsigned char>(n))) {
    t.kind = TRTFTok::Symbol;
    t.ch = n;
    return t;
  }
  t.kind = TRTFTok::Word;
  t.word = n;
  while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) t.word += s[i++];
  const size_t digits = i;
  if (i < s.size() && s[i] == '-') ++i;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  if (i > digits && std::isdigit(static_cast<unsigned char>(s[i - 1]))) {
    t.hasParam = true;
    t.param = std::stol(s.substr(digits, i - digits));
  } else {
    i = digits;
  }
  if (i < s.size() && s[i] == ' ') ++i;
  return t;
}

// The text an RTF reader makes of s, starting with the fallback count uc.
UnicodeString DecodeRTFText(const std::string& s, int uc) {
  static const std::pair<const char*, Char> kWords[] = {
      {"zwnj", 0x200C},   {"zwj", 0x200D},    {"endash", 0x2013},    {"emdash", 0x2014},    {"lquote", 0x2018},
      {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"bullet", 0x2022}, {"enspace", 0x2002},
      {"emspace", 0x2003}, {"qmspace", 0x2005}};
  UnicodeString out;
  size_t i = 0;
  while (i < s.size()) {
    const TRTFTok t = NextRTFToken(s, i);
    switch (t.kind) {
      case TRTFTok::Text: out += Char(static_cast<unsigned char>(t.ch)); break;
      case TRTFTok::Hex: out += Char(t.byte); break;
      case TRTFTok::Symbol:
        out += t.ch == '~' ? Char(0xA0) : t.ch == '-' ? Char(0xAD) : Char(static_cast<unsigned char>(t.ch));
        break;
      case TRTFTok::Open:
      case TRTFTok::Close: break;
      case TRTFTok::Word:
        if (t.word == "uc") {
          uc = int(t.param);
        } else if (t.word == "u") {
          out += Char(t.param < 0 ? t.param + 65536 : t.param);
          // The fallback: uc characters, each a byte, an escaped symbol or a plain character.
          for (int k = 0; k < uc && i < s.size(); ++k) NextRTFToken(s, i);
        } else {
          bool known = false;
          for (const auto& [name, ch] : kWords)
            if (t.word == name) {
              out += ch;
              known = true;
            }
          if (!known) ADD_FAILURE() << "unexpected control word \\" << t.word << " in " << s;
        }
        break;
    }
  }
  return out;
}

// A field instruction's reading of its text: a backslash takes the next character as it is.
UnicodeString DecodeFieldText(const UnicodeString& s) {
  UnicodeString out;
  for (size_t i = 0; i < s.size(); ++i) out += s[i] == u'\\' && i + 1 < s.size() ? s[++i] : s[i];
  return out;
}

UnicodeString RandomRTFText(std::mt19937& rng) {
  static const Char alphabet[] = {
      u'a', u'Z', u'0', u' ', u'\\', u'{', u'}', u'"', u'\'', u';', u'\t', u'\r', u'\n', 0x01, 0x1F, 0x7F,
      0x00, 0xA0, 0xAD, 0xE9, 0xFF, 0x0416, 0x044F, 0x3042, 0x30BD, 0x8868, 0x4E2D, 0x6587, 0x2002, 0x2003,
      0x2005, 0x200C, 0x200D, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x20AC, 0xFEFF,
      0xD83D, 0xDE00, 0xDC00, 0xFFFF, 0x3000, 0x672C, 0x8868, 0xFF02, 0x4E57, 0x4E84, 0x4E87, 0x30DE};
  UnicodeString s(rng() % 16, u' ');
  for (auto& c : s) c = alphabet[rng() % (sizeof alphabet / sizeof alphabet[0])];
  return s;
}

// CI keeps the fixed seed; RTF_PROPERTY_SEED tries another one, RTF_PROPERTY_SEEDS=a-b seeds a to b.
TEST(RTFEncoding, RandomTextsDecodeBackInEveryCodePage) {
  for (const unsigned seed : RandomRunSeeds("RTF_PROPERTY_SEED", 20240611u)) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int n = 0; n < 3000; ++n) {
      const UnicodeString in = RandomRTFText(rng);
      for (Cardinal cp : {1252u, 1251u, 932u, 936u}) {
        const bool defaultFallback = n % 2 == 0, forceFallback = n % 3 == 0, hexSpecials = n % 5 == 0;
        TMemoryStream ms;
        RVWriteRTFUnicodeText(&ms, in, cp, defaultFallback, forceFallback, false, false, hexSpecials, false);
        const std::string rtf = ms.Bytes();
        SCOPED_TRACE("code page " + std::to_string(cp) + ", text " + UnicodeToUTF8(in) + ", rtf " + rtf);
        for (char c : rtf) ASSERT_LT(static_cast<unsigned char>(c), 0x80);
        ASSERT_EQ(DecodeRTFText(rtf, defaultFallback ? 1 : 0), in);
        // The names of the tables take the same road; field text is escaped once more for the
        // field's own reading.
        ASSERT_EQ(DecodeRTFText(RVMakeRTFUnicodeStr(in, cp, defaultFallback), defaultFallback ? 1 : 0), in);
        ASSERT_EQ(DecodeFieldText(DecodeRTFText(RVMakeRTFFieldStr(in, cp, defaultFallback), defaultFallback ? 1 : 0)), in);
      }
    }
  }
}

TEST(RTFEncoding, FallbacksSpecialWordsAndSwitches) {
  struct Case {
    const char* name;
    std::string got, want;
  } cases[] = {
      {"missing from 1252", RVMakeRTFUnicodeStr(u"\u4E2D", 1252, true), "\\u20013 ?"},
      {"two bytes in 936", RVMakeRTFUnicodeStr(u"\u4E2D", 936, true), "\\uc2\\u20013 \\'d6\\'d0\\uc1 "},
      {"above U+7FFF unsigned", RVMakeRTFUnicodeStrEx(u"\uFEFF", 1252, false, false, false, false), "\\u65279 "},
      {"field text", RVMakeRTFFieldStr(u"C:\\a", 1252, false), "C:\\\\\\\\a"},
      {"escaped", RVMakeRTFStr("{a}\\\xE9", false, false, false, false), "\\{a\\}\\\\\\'e9"},
      {"hexadecimal specials", RVMakeRTFStr("{a}\\\xE9", false, false, true, false), "\\'7ba\\'7d\\'5c\\'e9"},
      {"non-breaking space", RVMakeRTFStr("\xA0", false, true, false, false), "\\~"},
      // A second byte that is a backslash or a brace in a double-byte page is written in
      // hexadecimal form, one character that readers skip whole.
      {"Shift-JIS backslash byte", RVMakeRTFUnicodeStr(u"\u30BD", 932, true), "\\uc2\\u12477 \\'83\\'5c\\uc1 "},
      {"Shift-JIS brace byte", RVMakeRTFUnicodeStr(u"\u672C", 932, true), "\\uc2\\u26412 \\'96\\'7b\\uc1 "},
      // A fallback quote in field text takes a backslash, which the fallback count includes.
      {"field quote fallback", RVMakeRTFFieldStr(u"\uFF02", 1252, true), "\\uc2\\u65282 \\'5c\"\\uc1 "},
      // Forced fallbacks without the document's \uc1 announce one byte, then go back to none.
      {"forced", RVMakeRTFUnicodeStrEx(u"\u00E9x", 1252, false, false, false, true), "\\uc1\\u233 \\'e9x\\uc0 "},
      // Raw text (RTF code) keeps its words and braces.
      {"raw", RVMakeRTFUnicodeStrEx(u"{\\b x}\u2014", 1252, false, false, true, false), "{\\b x}\\u8212 "},
      {"field quotes", RVMakeRTFFieldStr(u"a\"b", 1252, false), "a\\\\\"b"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

}  // namespace
