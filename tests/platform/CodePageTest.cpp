#include <gtest/gtest.h>
#include <iconv.h>
#include <unicode/ustring.h>

#include <random>
#include <vector>

#include "CodePage.h"

namespace {

const Cardinal kSingleBytePages[] = {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 437, 850, 10000};
const Cardinal kDoubleBytePages[] = {932, 936, 949, 950};

std::string IconvName(Cardinal cp) { return cp == 10000 ? "MACINTOSH" : "CP" + std::to_string(cp); }

// iconv's own answer, or false when it refuses the input.
bool IconvDecode(Cardinal cp, const std::string& in, UnicodeString& out) {
  iconv_t cd = iconv_open("UTF-16LE", IconvName(cp).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string buf(in.size() * 4 + 16, '\0');
  char* ip = const_cast<char*>(in.data());
  char* op = buf.data();
  size_t il = in.size(), ol = buf.size();
  bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) &&
            iconv(cd, nullptr, nullptr, &op, &ol) != static_cast<size_t>(-1);
  iconv_close(cd);
  out.clear();
  for (char* q = buf.data(); q + 1 < op; q += 2)
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(q[0]) | (static_cast<unsigned char>(q[1]) << 8)));
  return ok;
}

bool IconvEncode(Cardinal cp, const UnicodeString& s, std::string& out) {
  iconv_t cd = iconv_open(IconvName(cp).c_str(), "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in(reinterpret_cast<const char*>(s.data()), s.size() * 2);
  std::string buf(in.size() * 2 + 16, '\0');
  char* ip = in.data();
  char* op = buf.data();
  size_t il = in.size(), ol = buf.size();
  bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) &&
            iconv(cd, nullptr, nullptr, &op, &ol) != static_cast<size_t>(-1);
  iconv_close(cd);
  out.assign(buf.data(), static_cast<size_t>(op - buf.data()));
  return ok;
}

// The bytes that iconv defines on its own in a single-byte page.
std::vector<unsigned char> DefinedBytes(Cardinal cp) {
  std::vector<unsigned char> bytes;
  for (int b = 0; b < 256; ++b) {
    UnicodeString u;
    if (IconvDecode(cp, std::string(1, static_cast<char>(b)), u) && u.size() == 1) bytes.push_back(static_cast<unsigned char>(b));
  }
  return bytes;
}

// Every valid double-byte character of the page, as iconv decodes it.
std::vector<std::string> DoubleByteChars(Cardinal cp) {
  std::vector<std::string> chars;
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      std::string s{static_cast<char>(lead), static_cast<char>(trail)};
      UnicodeString u;
      if (IconvDecode(cp, s, u) && u.size() == 1) chars.push_back(s);
    }
  return chars;
}

}  // namespace

TEST(CodePage, SingleBytePagesRoundTripEveryDefinedByte) {
  for (Cardinal cp : kSingleBytePages) {
    SCOPED_TRACE(cp);
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    UnicodeString u = CodePageToUnicode(all, cp);
    ASSERT_EQ(u.size(), 256u);
    bool usedDefault = true;
    // Every byte, the ones Windows gives a character of its own included, comes back.
    EXPECT_EQ(UnicodeToCodePage(u, cp, &usedDefault), all);
    EXPECT_FALSE(usedDefault);
  }
}

TEST(CodePage, DoubleBytePagesRoundTripTheirCharacters) {
  for (Cardinal cp : kDoubleBytePages) {
    SCOPED_TRACE(cp);
    std::string all;
    for (const std::string& c : DoubleByteChars(cp)) all += c;
    ASSERT_GT(all.size(), 10000u);
    UnicodeString expected;
    ASSERT_TRUE(IconvDecode(cp, all, expected));
    UnicodeString u = CodePageToUnicode(all, cp);
    EXPECT_EQ(u, expected);
    // Pages with duplicate codes (the vendor extensions of 932) write one of them: the text is
    // what comes back.
    EXPECT_EQ(CodePageToUnicode(UnicodeToCodePage(u, cp), cp), u);
  }
}

TEST(CodePage, RandomStringsMatchIconv) {
  std::mt19937 rng(20240611);
  for (Cardinal cp : kSingleBytePages) {
    SCOPED_TRACE(cp);
    std::vector<unsigned char> defined = DefinedBytes(cp);
    ASSERT_FALSE(defined.empty());
    for (int n = 0; n < 1000; ++n) {
      std::string bytes(rng() % 40, '\0');
      for (char& c : bytes) c = static_cast<char>(defined[rng() % defined.size()]);
      UnicodeString expected;
      if (cp == 1255 || cp == 1258) {
        // iconv composes Vietnamese and Hebrew letters with the marks after them (even where
        // Unicode does not); the system's conversion, like ours, keeps every byte a character.
        for (char c : bytes) {
          UnicodeString one;
          ASSERT_TRUE(IconvDecode(cp, std::string(1, c), one));
          expected += one;
        }
      } else {
        ASSERT_TRUE(IconvDecode(cp, bytes, expected));
      }
      ASSERT_EQ(CodePageToUnicode(bytes, cp), expected) << n;
      std::string back;
      ASSERT_TRUE(IconvEncode(cp, expected, back));
      ASSERT_EQ(UnicodeToCodePage(expected, cp), back) << n;
    }
  }
  for (Cardinal cp : kDoubleBytePages) {
    SCOPED_TRACE(cp);
    std::vector<std::string> chars = DoubleByteChars(cp);
    for (int n = 0; n < 1000; ++n) {
      std::string bytes;
      for (int k = rng() % 30; k > 0; --k) bytes += rng() % 3 == 0 ? std::string(1, static_cast<char>(0x20 + rng() % 95)) : chars[rng() % chars.size()];
      UnicodeString expected;
      ASSERT_TRUE(IconvDecode(cp, bytes, expected));
      ASSERT_EQ(CodePageToUnicode(bytes, cp), expected) << n;
    }
  }
}

TEST(CodePage, BytesIconvRefusesMapAsWindowsMapsThem) {
  struct Case {
    Cardinal cp;
    std::string bytes;
    UnicodeString text;
  } cases[] = {
      {1252, "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
      {1250, "\x81\x83\x88\x90\x98", u"\u0081\u0083\u0088\u0090\u0098"},
      {874, "\xDB\xDE\xFC\xFF", u"\uF8C1\uF8C4\uF8C5\uF8C8"},
      {1253, "\xAA\xD2\xFF", u"\uF8F9\uF8FA\uF8FB"},
      {1255, "\xD9\xDF\xFB\xFC\xFF", u"\uF88D\uF893\uF894\uF895\uF896"},
      {1257, "\xA1\xA5\x81", u"\uF8FC\uF8FD\u0081"},
      {932, "\x80\xA0\xFD\xFE\xFF" "a\x82\xA0", u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3a\u3042"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    EXPECT_EQ(CodePageToUnicode(c.bytes, c.cp), c.text);
    EXPECT_EQ(UnicodeToCodePage(c.text, c.cp), c.bytes);
  }
  // The holes of the Baltic page are not the Latin-1 characters of the same value.
  EXPECT_EQ(UnicodeToCodePage(u"\u00A1\u00A5", 1257), "??");
}

TEST(CodePage, DefaultCharacterAndItsReport) {
  std::string out;
  bool used = false;
  // A surrogate pair is one character, an unpaired surrogate one more.
  ASSERT_TRUE(TryUnicodeToCodePage(u"a\U0001F600b\xD800", 1252, out, "*", &used));
  EXPECT_EQ(out, "a*b*");
  EXPECT_TRUE(used);
  ASSERT_TRUE(TryUnicodeToCodePage(u"a\U0001F600\xDC00", 932, out, nullptr, &used));
  EXPECT_EQ(out, "a??");
  EXPECT_TRUE(used);
  ASSERT_TRUE(TryUnicodeToCodePage(u"abc", 1252, out, nullptr, &used));
  EXPECT_FALSE(used);
  // Unpaired surrogates never make invalid UTF-8.
  ASSERT_TRUE(TryUnicodeToCodePage(u"\xD800x\xDC00", CP_UTF8, out));
  EXPECT_EQ(out, "\xEF\xBF\xBDx\xEF\xBF\xBD");
}

TEST(CodePage, FailureIsReported) {
  UnicodeString u;
  std::string s;
  EXPECT_FALSE(TryCodePageToUnicode("abc", 12345, u));
  EXPECT_FALSE(TryUnicodeToCodePage(u"abc", 12345, s));
  EXPECT_FALSE(IsValidCodePage(12345));
  EXPECT_TRUE(IsValidCodePage(1252));
  // Bad UTF-8: the replacement character, or a failure when asked to be strict.
  ASSERT_TRUE(TryCodePageToUnicode("a\xC0\xAF" "b\xED\xA0\x80" "c\xF0\x9F", CP_UTF8, u));
  EXPECT_EQ(u, u"a\uFFFD\uFFFDb\uFFFD\uFFFD\uFFFDc\uFFFD");
  EXPECT_FALSE(TryCodePageToUnicode("a\xC0\xAF", CP_UTF8, u, MB_ERR_INVALID_CHARS));
  EXPECT_TRUE(TryCodePageToUnicode("a\xE2\x82\xAC\xF0\x9F\x98\x80", CP_UTF8, u, MB_ERR_INVALID_CHARS));
  EXPECT_EQ(u, u"a\u20AC\U0001F600");
  // A byte Windows reads in a double-byte page is no error.
  EXPECT_TRUE(TryCodePageToUnicode("\xA0", 932, u, MB_ERR_INVALID_CHARS));
  // A truncated double-byte character.
  EXPECT_FALSE(TryCodePageToUnicode("a\x82", 932, u, MB_ERR_INVALID_CHARS));
  EXPECT_EQ(CodePageToUnicode("a\x82", 932), u"a?");
  // The never-failing form reads an unknown page as the system page.
  EXPECT_EQ(CodePageToUnicode("\x80", 12345), u"\u20AC");
}

TEST(CodePage, StatefulPagesAreFlushed) {
  // The Japanese mail page ends in its single-byte state.
  std::string out;
  ASSERT_TRUE(TryUnicodeToCodePage(u"\u65E5\u672C", 50220, out));
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out.substr(out.size() - 3), "\x1B(B");
  EXPECT_EQ(CodePageToUnicode(out, 50220), u"\u65E5\u672C");
  // The Vietnamese and Hebrew pages keep no last letter back, and write what they lack as the
  // letter and marks they have.
  EXPECT_EQ(CodePageToUnicode("ba", 1258), u"ba");
  EXPECT_EQ(CodePageToUnicode("\xEA\xEC", 1258), u"\u00EA\u0301");
  EXPECT_EQ(UnicodeToCodePage(u"\u1EBFa", 1258), "\xEA\xEC" "a");
  EXPECT_EQ(CodePageToUnicode("\xE0", 1255), u"\u05D0");
}

TEST(CodePage, Information) {
  TCPInfo info;
  ASSERT_TRUE(GetCPInfo(1252, info));
  EXPECT_EQ(info.MaxCharSize, 1u);
  EXPECT_EQ(info.DefaultChar[0], '?');
  EXPECT_EQ(info.LeadByte[0], 0);
  ASSERT_TRUE(GetCPInfo(932, info));
  EXPECT_EQ(info.MaxCharSize, 2u);
  EXPECT_EQ(info.LeadByte[0], 0x81);
  EXPECT_EQ(info.LeadByte[1], 0x9F);
  EXPECT_EQ(info.LeadByte[2], 0xE0);
  EXPECT_FALSE(GetCPInfo(12345, info));
  EXPECT_EQ(CodePageMaxCharSize(CP_UTF8), 4);
  EXPECT_EQ(CodePageMaxCharSize(CP_ACP), 1);
  EXPECT_EQ(CodePageMaxCharSize(936), 2);
  EXPECT_EQ(CodePageMaxCharSize(12345), 0);
  SetSystemAnsiCodePage(932);
  EXPECT_EQ(CodePageMaxCharSize(CP_ACP), 2);
  SetSystemAnsiCodePage(1252);
  EXPECT_EQ(CodePageToUnicode("\x88\x61", 1361), u"\uAC00");
  EXPECT_EQ(CodePageToUnicode("\x8E", CP_MACCP), u"\u00E9");
  EXPECT_EQ(CodePageToUnicode("\x82", CP_OEMCP), u"\u00E9");
}

TEST(CodePage, LocaleDefaultAnsiPage) {
  struct Case {
    LCID locale;
    Cardinal cp;
  } cases[] = {{0x0409, 1252}, {0x0407, 1252}, {0x0411, 932}, {0x0412, 949}, {0x0804, 936}, {0x0404, 950},
               {0x0C04, 950},  {0x041E, 874},  {0x042A, 1258}, {0x040D, 1255}, {0x0401, 1256}, {0x0408, 1253},
               {0x041F, 1254}, {0x0426, 1257}, {0x0419, 1251}, {0x0C1A, 1251}, {0x081A, 1250}, {0x0415, 1250},
               {0x201A, 1251}, {0x141A, 1250}, {0x0442, 1250},
               {0x0439, 0},    {0x0437, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(LocaleDefaultAnsiCodePage(c.locale), c.cp);
  }
  EXPECT_EQ(GetLocaleInfo(0x0411, LOCALE_IDEFAULTANSICODEPAGE), u"932");
  EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE), u"1252");
  EXPECT_EQ(GetLocaleInfo(0x0419, LOCALE_IDEFAULTCODEPAGE), u"866");
  EXPECT_EQ(GetLocaleInfo(0x0411, 0xFFFF), u"");
}

TEST(CodePage, CasingKeepsTheLength) {
  EXPECT_EQ(CharUpperString(u"stra\u00DFe \u01C6 \u03C3\u03C2 abc\U00010428"), u"STRA\u00DFE \u01C4 \u03A3\u03A3 ABC\U00010400");
  EXPECT_EQ(CharLowerString(u"\u0130X\u03A3\U00010400"), u"ix\u03C3\U00010428");
  // Unpaired surrogates stay as they are.
  EXPECT_EQ(CharUpperString(u"a\xD800" "b\xDC00"), u"A\xD800" "B\xDC00");
  Char buf[] = u"ab";
  EXPECT_EQ(CharUpperBuffW(buf, 1), 1u);
  EXPECT_EQ(UnicodeString(buf), u"Ab");
}

TEST(CodePage, CharacterSteps) {
  struct Case {
    UnicodeString text;
    std::vector<int> starts;  // every character start, then the terminator
  } cases[] = {
      {u"abc", {0, 1, 2, 3}},
      {u"e\u0301\u0327x", {0, 3, 4}},          // marks stay with their letter
      {u"\U0001F600x", {0, 2, 3}},              // a pair is one character
      {u"a\U0001D165\U0001D165b", {0, 5, 6}},  // supplementary marks
      {u"\xDC00\xD800x\u0301", {0, 1, 2, 4}},  // unpaired surrogates step alone
      {u"\u0301a", {0, 1, 2}},                  // a mark at the start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.starts)));
    const Char* s = c.text.c_str();
    for (size_t k = 0; k + 1 < c.starts.size(); ++k) {
      EXPECT_EQ(CharNextW(s + c.starts[k]) - s, c.starts[k + 1]);
      EXPECT_EQ(CharPrevW(s, s + c.starts[k + 1]) - s, c.starts[k]);
    }
    const Char* end = s + c.text.size();
    EXPECT_EQ(CharNextW(end), end);
  }
  const Char* s = u"ab";
  EXPECT_EQ(CharPrevW(s, s), s);
}

TEST(CodePage, UTF8DecodingMatchesICU) {
  // Well-formed sequences, their broken variants and bytes that never start a sequence.
  const std::vector<std::string> pieces = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3",
                                           "\xE2\x82", "\xF0\x9F", "\x80", "\xBF", "\xC0\xAF", "\xE0\x80\xAF",
                                           "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xFF"};
  std::mt19937 rng(99);
  for (int n = 0; n < 2000; ++n) {
    std::string bytes;
    for (int k = rng() % 12; k > 0; --k) bytes += pieces[rng() % pieces.size()];
    UErrorCode err = U_ZERO_ERROR;
    std::u16string expected(bytes.size() * 2 + 1, u'\0');
    int32_t len = 0;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(expected.data()), static_cast<int32_t>(expected.size()), &len,
                         bytes.data(), static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &err);
    ASSERT_TRUE(U_SUCCESS(err));
    expected.resize(static_cast<size_t>(len));
    UnicodeString ours;
    ASSERT_TRUE(TryCodePageToUnicode(bytes, CP_UTF8, ours));
    ASSERT_EQ(ours, expected) << testing::PrintToString(bytes);
    UnicodeString strict;
    EXPECT_EQ(TryCodePageToUnicode(bytes, CP_UTF8, strict, MB_ERR_INVALID_CHARS),
              expected.find(u'\uFFFD') == UnicodeString::npos);
  }
}

// Random bytes and random UTF-16 (lone surrogates included) through every kind of page: nothing
// breaks, and the UTF-8 written is always well-formed.
TEST(CodePage, RandomInputNeverBreaksAConversion) {
  const Cardinal pages[] = {1252, 1255, 1258, 874, 932, 936, 949, 950, 1361, 50220, 65000, 65001, CP_OEMCP, CP_MACCP};
  std::mt19937 rng(5);
  for (Cardinal cp : pages) {
    SCOPED_TRACE(cp);
    for (int n = 0; n < 200; ++n) {
      std::string bytes(rng() % 24, '\0');
      for (char& c : bytes) c = static_cast<char>(rng() % 256);
      UnicodeString u = CodePageToUnicode(bytes, cp);
      EXPECT_LE(u.size(), bytes.size() * 2);
      UnicodeString text(rng() % 16, u'\0');
      for (Char& c : text) c = static_cast<Char>(rng() % 4 == 0 ? 0xD800 + rng() % 0x800 : rng() % 0x10000);
      std::string out = UnicodeToCodePage(text, cp);
      if (cp == CP_UTF8) {
        UnicodeString back;
        EXPECT_TRUE(TryCodePageToUnicode(out, CP_UTF8, back, MB_ERR_INVALID_CHARS));
      }
    }
  }
}
