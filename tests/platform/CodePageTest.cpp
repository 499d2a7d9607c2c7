#include <gtest/gtest.h>
#include <iconv.h>
#include <unicode/ustring.h>

#include <random>
#include <vector>

#include "CodePage.h"

namespace {

struct TableDigest {
  Cardinal cp;
  uint64_t read, strict, written;
};
#include "CodePageDigests.inc"

const Cardinal kSingleBytePages[] = {874,  1250, 1251, 1252,  1253,  1254, 1255,
                                     1256, 1257, 1258, 437, 850, 10000, 10007, 10029};
// Single-byte pages that iconv converts for us (no table of our own), among them the Mac pages
// that glibc's iconv has.
const Cardinal kIconvSingleBytePages[] = {437, 850, 10000, 10007, 10029};

std::string IconvName(Cardinal cp) {
  switch (cp) {
    case 10000: return "MACINTOSH";
    case 10007: return "MAC-CYRILLIC";
    case 10029: return "MAC-CENTRALEUROPE";
    default: return "CP" + std::to_string(cp);
  }
}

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

struct Fnv {
  uint64_t h = 0xCBF29CE484222325ull;
  void Add16(unsigned v) {
    for (unsigned b : {v & 0xFF, (v >> 8) & 0xFF}) {
      h ^= b;
      h *= 0x100000001B3ull;
    }
  }
};

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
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

TEST(CodePage, PagesWithoutATableMatchIconv) {
  std::mt19937 rng(20240611);
  for (Cardinal cp : kIconvSingleBytePages) {
    SCOPED_TRACE(cp);
    std::vector<unsigned char> defined = DefinedBytes(cp);
    ASSERT_FALSE(defined.empty());
    for (int n = 0; n < 1000; ++n) {
      std::string bytes(rng() % 40, '\0');
      for (char& c : bytes) c = static_cast<char>(defined[rng() % defined.size()]);
      UnicodeString expected;
      ASSERT_TRUE(IconvDecode(cp, bytes, expected));
      ASSERT_EQ(CodePageToUnicode(bytes, cp), expected) << n;
      std::string back;
      ASSERT_TRUE(IconvEncode(cp, expected, back));
      ASSERT_EQ(UnicodeToCodePage(expected, cp), back) << n;
    }
  }
}

// Every byte and pair each table page reads, which of them the strict flag accepts, and every
// UTF-16 unit it writes (with the used-default report), against digests the table generator
// computed from Microsoft's tables themselves.
TEST(CodePage, TablePagesConvertAsTheirTablesSay) {
  for (const TableDigest& d : kTableDigests) {
    SCOPED_TRACE(d.cp);
    TCPInfo info;
    ASSERT_TRUE(GetCPInfo(d.cp, info));
    std::vector<int> leads;
    for (int r = 0; r + 1 < MAX_LEADBYTES && info.LeadByte[r]; r += 2)
      for (int b = info.LeadByte[r]; b <= info.LeadByte[r + 1]; ++b) leads.push_back(b);
    EXPECT_EQ(info.MaxCharSize, leads.empty() ? 1u : 2u);
    std::vector<std::string> inputs;
    for (int b = 0; b < 256; ++b) inputs.push_back(Bytes({b}));
    for (int lead : leads)
      for (int t = 0; t < 256; ++t) inputs.push_back(Bytes({lead, t}));
    Fnv read, strict, written;
    for (const std::string& in : inputs) {
      UnicodeString u = CodePageToUnicode(in, d.cp);
      // A zero byte is never taken as a trail byte: it follows the lead's default as U+0000.
      const bool zeroTrail = in.size() == 2 && in[1] == '\0';
      ASSERT_EQ(u.size(), zeroTrail ? 2u : 1u) << testing::PrintToString(in);
      if (zeroTrail) ASSERT_EQ(u[1], u'\0');
      read.Add16(u[0]);
      UnicodeString s;
      bool ok = TryCodePageToUnicode(in, d.cp, s, MB_ERR_INVALID_CHARS);
      strict.Add16(ok ? 1 : 0);
      if (ok) {
        ASSERT_EQ(s, u);
      }
    }
    EXPECT_EQ(read.h, d.read);
    EXPECT_EQ(strict.h, d.strict);
    for (unsigned c = 0; c < 0x10000; ++c) {
      std::string out;
      bool used = false;
      ASSERT_TRUE(TryUnicodeToCodePage(UnicodeString(1, static_cast<Char>(c)), d.cp, out, nullptr, &used));
      ASSERT_TRUE(out.size() == 1 || out.size() == 2) << c;
      unsigned code = static_cast<unsigned char>(out[0]);
      if (out.size() == 2) code = (code << 8) | static_cast<unsigned char>(out[1]);
      written.Add16(code);
      written.Add16(used ? 1 : 0);
    }
    EXPECT_EQ(written.h, d.written);
  }
}

TEST(CodePage, WritingTakesTheTablesBestFitAndNothingElse) {
  struct Case {
    Cardinal cp;
    UnicodeString text;
    std::string bytes;
    bool usedDefault;
  } cases[] = {
      {1251, u"\u00E4", "a", false},          // best fit
      {1252, u"\u2261\uFF21", "=A", false},   // best fit
      {1252, u"\u2260", "?", true},           // not in the table
      {1253, u"\u037E", ";", false},          // the table lists it
      {1252, u"\u037E", ";", false},
      {1251, u"\u037E", "?", true},           // no decomposition
      {1258, u"\u00C3", "?", true},           // no letter plus combining mark
      {1258, u"\u1EBF", "?", true},
      {932, u"\u2014", "?", true},            // no mapping the table lacks
      {932, u"\u2015", "\x81\x5C", false},
      {936, u"\u0080", "?", true},
      {936, u"\u20AC", "\x80", false},
      {950, u"\u2550", "\xF9\xF9", false},
      {936, u"\uE4C6", "\xA1\x40", false},   // private use and user-defined ranges
      {949, u"\uE000", "\xC9\xA1", false},
      {950, u"\uEEB8", "\x81\x40", false},
      {932, u"\u30FB", "\x81\x45", false},
      {1253, u"\uF8F9", "\xAA", false},
      // Outside the BMP: one default character per UTF-16 unit, paired or not.
      {1252, u"a\U0001F600b", "a??b", true},
      {932, u"\U0001F600\xDC00", "???", true},
      {1252, u"\xD800", "?", true},
      // Best fit onto the default character is no mapping of its own.
      {1252, u"\uFF1F", "?", true},
      {1250, u"\u00BF", "?", true},
      {1252, u"?", "?", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cp << " " << testing::PrintToString(c.bytes));
    bool used = !c.usedDefault;
    EXPECT_EQ(UnicodeToCodePage(c.text, c.cp, &used), c.bytes);
    EXPECT_EQ(used, c.usedDefault);
  }
  // A default character of the caller's.
  std::string out;
  bool used = false;
  ASSERT_TRUE(TryUnicodeToCodePage(u"a\U0001F600\uFF1F\u00E9", 1252, out, "*", &used));
  EXPECT_EQ(out, "a***\xE9");
  EXPECT_TRUE(used);
  ASSERT_TRUE(TryUnicodeToCodePage(u"x\u4E00\u2603", 936, out, "\xA1\xA1", &used));
  EXPECT_EQ(out, "x\xD2\xBB\xA1\xA1");
}

TEST(CodePage, ReadingTakesTheTablesRanges) {
  struct Case {
    Cardinal cp;
    std::string bytes;
    UnicodeString text;
    bool strictOk;
  } cases[] = {
      {936, "\xA1\x40", u"\uE4C6", true},  // user-defined ranges
      {949, "\xC9\xA1", u"\uE000", true},
      {950, "\x81\x40", u"\uEEB8", true},
      {936, "\xFF", u"\uF8F5", false},      // the single last byte
      {949, "\xFF", u"\uF8F7", false},
      {950, "\xFF", u"\uF8F8", false},
      {936, "\x80", u"\u20AC", true},
      {932, "\x85\x41", u"\u30FB", false},  // a pair the table lacks
      {932, "\x81\x45", u"\u30FB", true},   // the default character itself
      {932, "a\x82", u"a\u30FB", false},    // a lead byte at the end
      {949, "a\xB0", u"a?", false},
      {949, "\xA2\xE8", u"?", false},       // a pair the table lacks: one default character
      {949, "x\xA2\xE8y z", u"x?y z", false},
      {949, "\x81\x41\xFE\xFE", u"\uAC02\uE0BB", true},  // lead bytes 81 to FE
      {950, "\x87\x40\xFE\xFE", u"\uF266\uE310", true},
      {932, "\x81\x20", u"\u30FB", false},  // a lead byte takes the next byte with it
      // ... but never a zero byte, which stays U+0000 after the lead's default character (Windows'
      // MultiByteToWideChar on these pages, as Wine's conformance tests for code page 936 record).
      {936, std::string("\xBF\xB4\xC7\x00", 4), UnicodeString(u"\u770B?\0", 3), false},
      {932, std::string("\x82\x00z", 3), UnicodeString(u"\u30FB\0z", 3), false},
      {949, std::string("\xB0\x00", 2), UnicodeString(u"?\0", 2), false},
      {950, std::string("\xA4\x40\xA4\x00", 4), UnicodeString(u"\u4E00?\0", 3), false},
      // Single bytes mapped to private use fail the strict flag; a defined hole does not.
      {1253, "\xAA", u"\uF8F9", false},
      {874, "\xDB", u"\uF8C1", false},
      {1255, "\xD9", u"\uF88D", false},
      {1255, "\xCA", u"\u05BA", true},
      {1257, "\xA1", u"\uF8FC", false},
      {932, "\xA0", u"\uF8F0", false},
      {932, "\xFD\xFE\xFF", u"\uF8F1\uF8F2\uF8F3", false},
      {932, "\x80", u"\u0080", true},
      {1252, "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D", true},
      // Every byte is a character of its own: no composition with the marks after it.
      {1258, "\xEA\xEC", u"\u00EA\u0301", true},
      {1255, "\xE0\xC8", u"\u05D0\u05B8", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cp << " " << testing::PrintToString(c.bytes));
    EXPECT_EQ(CodePageToUnicode(c.bytes, c.cp), c.text);
    UnicodeString strict = u"old";
    EXPECT_EQ(TryCodePageToUnicode(c.bytes, c.cp, strict, MB_ERR_INVALID_CHARS), c.strictOk);
    EXPECT_EQ(strict, c.strictOk ? c.text : UnicodeString());
  }
}

// A lead byte alone, at the end or before any byte, in every page of two-byte characters: in
// ours nothing is lost beyond the one byte a pair takes; in those iconv converts (which resume
// one byte on) nothing breaks and the text after the pair stays.
TEST(CodePage, LeadBytesNeverLoseText) {
  for (Cardinal cp : {932u, 936u, 949u, 950u, 1361u, 51949u, 20932u}) {
    SCOPED_TRACE(cp);
    TCPInfo info;
    if (!GetCPInfo(cp, info)) continue;
    const bool ours = cp < 1000;
    for (int lead = 0x80; lead < 0x100; ++lead) {
      bool isLead = false;
      for (int r = 0; r + 1 < MAX_LEADBYTES && info.LeadByte[r]; r += 2)
        isLead = isLead || (lead >= info.LeadByte[r] && lead <= info.LeadByte[r + 1]);
      if (!isLead) continue;
      UnicodeString alone = CodePageToUnicode(Bytes({lead}), cp);
      EXPECT_EQ(alone.size(), 1u) << lead;
      for (int t : {0x00, 0x0A, 0x20, 0x41, 0x7F, 0xA1, 0xE8, 0xFF}) {
        UnicodeString u = CodePageToUnicode(Bytes({'x', lead, t, 'y', ' ', 'z'}), cp);
        ASSERT_GE(u.size(), 4u);
        EXPECT_EQ(u.substr(u.size() - (ours ? 3 : 2)), ours ? u"y z" : u" z") << lead << " " << t;
      }
    }
  }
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
  // Unpaired surrogates never make invalid UTF-8.
  ASSERT_TRUE(TryUnicodeToCodePage(u"\xD800x\xDC00", CP_UTF8, s));
  EXPECT_EQ(s, "\xEF\xBF\xBDx\xEF\xBF\xBD");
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
  // A page without a table writes what it cannot hold as one default per UTF-16 unit.
  ASSERT_TRUE(TryUnicodeToCodePage(u"a\U0001F600", 437, out));
  EXPECT_EQ(out, "a??");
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
  EXPECT_EQ(info.LeadByte[3], 0xFC);
  EXPECT_EQ(info.LeadByte[4], 0);
  for (Cardinal cp : {936u, 949u, 950u}) {
    ASSERT_TRUE(GetCPInfo(cp, info));
    EXPECT_EQ(info.LeadByte[0], 0x81) << cp;
    EXPECT_EQ(info.LeadByte[1], 0xFE) << cp;
    EXPECT_EQ(info.LeadByte[2], 0) << cp;
  }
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
