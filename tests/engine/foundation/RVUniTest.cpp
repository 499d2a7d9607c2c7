/*
 * Exercises the Unicode helpers from code page choice and text conversion through byte order
 * marks, stream detection and surrogate stepping to the text prepared for display. Most tests are
 * tables of inputs and expected results run through a loop, with a scoped trace naming the failing
 * row. The helpers read process-wide state: the system ANSI code page, the OS generation flags and
 * a soft-hyphen callback. Tests that change it put it back before they end, because later
 * expectations, such as page 0 behaving as 1252, rest on the defaults.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "Classes.h"
#include "CodePage.h"
#include "RVUni.h"
#include "SysUtils.h"

#include "RVErrors.h"

namespace {

// Sets the system ANSI code page for one test and puts 1252 back.
struct SystemPage {
  explicit SystemPage(Cardinal cp) { SetSystemAnsiCodePage(cp); }
  ~SystemPage() { SetSystemAnsiCodePage(1252); }
};

// Runs a test as on an older system generation and restores the flags.
struct OSFlags {
  // Sets just two of the flags. The destructor recomputes them through the normal start-up routine
  // instead of saving the old values.
  OSFlags(bool nt, bool vista) {
    RVIsNTPlatform = nt;
    RVIsVistaOrLater = vista;
  }
  ~OSFlags() { RVInitOSVersionFlags(); }
};

// Writes the bytes to a new file and returns its path; the caller must remove the file. The name
// is a writable array because mkstemp replaces the X characters in place.
std::string TempFile(const std::string& bytes) {
  char name[] = "/tmp/rvuni_XXXXXX";
  int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  FILE* f = fdopen(fd, "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  // Closes the descriptor from mkstemp as well, since fdopen handed it to the stream.
  fclose(f);
  return name;
}

}  // namespace

TEST(RVUni, OSFlagsAreAllSetHere) {
  // Cleared beforehand so that the checks below prove the routine sets the flags, not that they
  // were already true.
  RVIsNTPlatform = RVIsVistaOrLater = RVIsWin10OrLater = false;
  RVInitOSVersionFlags();
  EXPECT_TRUE(RVIsNTPlatform);
  EXPECT_TRUE(RVIsVistaOrLater);
  EXPECT_TRUE(RVIsWin10OrLater);
}

TEST(RVUni, CharsetsToCodePagesAndLanguages) {
  // Code page 0 stands for the system page. Charset 100 is not a listed one and gets the same
  // answer as charset 2: page 0 and language 1024.
  const struct {
    int charset;
    Cardinal cp;
    Word lang;
  } cases[] = {{0, 1252, 0},      {1, 0, 0},         {2, 0, 1024},      {77, 2, 1024},     {128, 932, 1041},
               {129, 949, 1042},  {130, 1361, 2066}, {134, 936, 2052},  {136, 950, 1028},  {161, 1253, 1032},
               {162, 1254, 1055}, {163, 1258, 1066}, {177, 1255, 1037}, {178, 1256, 0},    {186, 1257, 0},
               {204, 1251, 1049}, {222, 874, 1054},  {238, 1250, 0},    {254, 1252, 1024}, {255, 1, 1024},
               {100, 0, 1024}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    EXPECT_EQ(RVCharsetToCodePage(static_cast<TFontCharset>(c.charset)), c.cp);
    EXPECT_EQ(RVCharsetToLanguage(static_cast<TFontCharset>(c.charset)), c.lang);
  }
  EXPECT_FALSE(RVIsMultiByteSystem());
  SystemPage japanese(932);
  EXPECT_TRUE(RVIsMultiByteSystem());
  // Charset 2 gave 0 in the table while the system page was 1252. Under a multi-byte system page
  // it names 1252 outright, so the answer depends on the current system page.
  EXPECT_EQ(RVCharsetToCodePage(2), 1252u);
}

TEST(RVUni, LocalesAndTheirPages) {
  // The default sublanguage 1 goes above the ten bits of the primary language: 1 << 10 is 0x400,
  // and 0x400 + 0x11 gives 0x0411.
  EXPECT_EQ(RVPrimaryLanguageToLocale(0x11), 0x0411u);
  EXPECT_EQ(RVPrimaryLanguageToLocale(0x19), 0x0419u);
  EXPECT_EQ(RVLocaleToCodePage(RVPrimaryLanguageToLocale(0x11)), 932u);
  EXPECT_EQ(RVLocaleToCodePage(RVPrimaryLanguageToLocale(0x19)), 1251u);
  EXPECT_EQ(RVLocaleToCodePage(0x0409), 1252u);
  // A locale whose script has no ANSI page answers 0: the system page.
  EXPECT_EQ(RVLocaleToCodePage(0x0439), 0u);
}

TEST(RVUni, ConversionsFallBackAndNeverFail) {
  EXPECT_EQ(RVAnsiToUnicode(1251, "\xC0\xE1"), u"\u0410\u0431");
  // Page 0 resolves to the system page, 1252 here, where byte 0x80 is the euro sign.
  EXPECT_EQ(RVAnsiToUnicode(0, "\x80"), u"\u20AC");
  EXPECT_EQ(RVAnsiToUnicode(1252, ""), u"");
  EXPECT_EQ(RVUnicodeToAnsi(1251, u"\u0410z\u4E00"), "\xC0z?");
  // A character outside the BMP: one "?" per UTF-16 unit, as the system writes it.
  EXPECT_EQ(RVUnicodeToAnsi(932, u"\u3042\U0001F600"), "\x82\xA0??");
  // A page that cannot convert: the system page.
  EXPECT_EQ(RVAnsiToUnicode(12345, "\x80"), u"\u20AC");
  EXPECT_EQ(RVUnicodeToAnsi(12345, u"\u20AC"), "\x80");
  // Neither converts: "?" for every byte or unit.
  SystemPage broken(54321);
  // Even plain ASCII letters are lost once both pages fail. Below, a, b and the two halves of the
  // surrogate pair make four question marks.
  EXPECT_EQ(RVAnsiToUnicode(12345, "ab\x80"), u"???");
  EXPECT_EQ(RVUnicodeToAnsi(0, u"ab\U0001F600"), "????");
}

TEST(RVUni, UTF8AndPrivateUse) {
  // Each byte is added to 0xF000, so 0x41 becomes U+F041 and 0xFF becomes U+F0FF.
  EXPECT_EQ(RVSymbolAnsiToPrivateUse("A\xFF"), u"\uF041\uF0FF");
  EXPECT_EQ(RVAnsiOrUTF8ToUnicode("\xC3\xA9", true), u"\u00E9");
  // With the flag off the same two bytes are separate characters of the system page, not one UTF-8
  // sequence.
  EXPECT_EQ(RVAnsiOrUTF8ToUnicode("\xC3\xA9", false), u"\u00C3\u00A9");
  EXPECT_EQ(RVUnicodeToAnsiOrUTF8(u"\u00E9\U0001F600", true), "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(RVUnicodeToAnsiOrUTF8(u"\u00E9", false), "\xE9");
  // An unpaired surrogate becomes U+FFFD, never invalid UTF-8.
  EXPECT_EQ(RVUnicodeToAnsiOrUTF8(u"a\xDC00", true), "a\xEF\xBF\xBD");
  EXPECT_EQ(RVUTF8ToUnicode("a\xE2\x82\xAC\xFF"), u"a\u20AC\uFFFD");
  EXPECT_EQ(RVUTF8ToStr("\xF0\x9F\x98\x80"), u"\U0001F600");
}

TEST(RVUni, RawUnicodeBytes) {
  // Units are little-endian: 41 00 is A, 3D D8 is 0xD83D and 00 DE is 0xDE00, which pair up as
  // U+1F600. The explicit length keeps the embedded zeros from cutting the string short.
  EXPECT_EQ(RVRawBytesToUnicode(std::string("A\0=\xD8\x00\xDE", 6)), u"A\U0001F600");
  EXPECT_EQ(RVUnicodeToRawBytes(u"A\U0001F600"), std::string("A\0=\xD8\x00\xDE", 6));
  EXPECT_EQ(RVRawBytesToUnicode(""), u"");
  try {
    RVRawBytesToUnicode("abc");
    FAIL() << "odd byte count accepted";
  } catch (const EVazeVedaError& e) {
    EXPECT_EQ(e.Message(), u"Can't perform Unicode operation");
  }

  TMemoryStream m;
  m.WriteString(std::string("xxA\0B\0", 6));
  m.SetPosition(2);
  EXPECT_EQ(RVReadRawUnicode(m), u"AB");
  // Reading runs from the current position to the end, so starting at 1 leaves five bytes, an odd
  // count that cannot form whole units.
  m.SetPosition(1);
  EXPECT_THROW(RVReadRawUnicode(m), EVazeVedaError);
  m.SetPosition(2);
  EXPECT_EQ(RVReadUnicodeAsAnsi(m, 1252), "AB");
  TBytesStream src(std::string("\xAC\x20\x10\x04", 4));
  TMemoryStream target;
  RVCopyUnicodeAsAnsi(src, target, 1251);
  // AC 20 is U+20AC, byte 0x88 in page 1251, and 10 04 is U+0410, byte 0xC0.
  EXPECT_EQ(target.Bytes(), "\x88\xC0");
}

TEST(RVUni, ByteOrderMarks) {
  TRVUnicodeString s = u"\uFEFFab";
  // The result points into the string's own buffer, so it is good only while the string is neither
  // changed nor destroyed.
  EXPECT_EQ(RVSkipUnicodeBOM(s), s.data() + 1);
  s = u"\uFFFE\u4100\u4200";
  // A swapped mark makes the call swap the rest in place: 0x4100 becomes 0x0041, which is A.
  Char* p = RVSkipUnicodeBOM(s);
  EXPECT_EQ(p, s.data() + 1);
  EXPECT_EQ(TRVUnicodeString(p), u"AB");
  s = u"ab";
  EXPECT_EQ(RVSkipUnicodeBOM(s), s.data());
  s.clear();
  EXPECT_EQ(RVSkipUnicodeBOM(s), s.data());
  Char units[] = {0x1234, 0xFF00};
  // Returns the position just past the last swapped unit.
  EXPECT_EQ(RVSwapWordBytes(units, 2), units + 2);
  EXPECT_EQ(units[0], 0x3412);
  EXPECT_EQ(units[1], 0x00FF);
}

TEST(RVUni, StreamUnicodeDetection) {
  // An odd size or an empty input is reported as such; otherwise a zero byte near the start marks
  // UTF-16. Zeros at offsets 500 and 501 are noticed but those at 502 and 503 are not, so the
  // tested stretch ends at one of the first 502 bytes.
  const struct {
    std::string bytes;
    Integer code;
  } cases[] = {
      {std::string("A\0B\0", 4), rvutUnicode},
      {"ABCD", rvutNoZero},
      {"ABC", rvutOddSize},
      {"", rvutEmpty},
      {"\xFF\xFE" "AB", rvutUnicode},
      {std::string(502, 'a') + std::string(2, '\0'), rvutNoZero},  // the zero lies beyond the bytes tested
      {std::string(500, 'a') + std::string(2, '\0'), rvutUnicode},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    TBytesStream stream(c.bytes);
    EXPECT_EQ(RVTestStreamUnicode(stream), c.code);
  }
  // A mark decides without reading further.
  TBytesStream marked(std::string("\xFE\xFF" "abcdef"));
  // Without its mark this text has an even size and no zero byte, which would give rvutNoZero.
  EXPECT_EQ(RVTestStreamUnicode(marked), rvutUnicode);
  // The stream is left just after the mark, so a caller that wants the whole content must set the
  // position again.
  EXPECT_EQ(marked.Position(), 2);
  // Reading beyond the end is an error, reported as such.
  TBytesStream atEnd("ABCD");
  atEnd.SetPosition(4);
  EXPECT_EQ(RVTestStreamUnicode(atEnd), rvutError);

  EXPECT_EQ(RVTestStringUnicode(std::string("A\0B\0", 4)), rvutUnicode);
  EXPECT_EQ(RVTestStringUnicode("ABC"), rvutOddSize);
  EXPECT_EQ(RVTestStringUnicode(""), rvutEmpty);
  EXPECT_EQ(RVTestStringUnicode(std::string(600, 'a') + std::string(2, '\0')), rvutNoZero);
}

TEST(RVUni, FileDetectionAndUTF8Marks) {
  std::string utf16 = TempFile(std::string("\xFF\xFEh\0i\0", 6));
  std::string utf8 = TempFile("\xEF\xBB\xBFhi");
  std::string plain = TempFile("hi");
  EXPECT_EQ(RVTestFileUnicode(UTF8ToUnicode(utf16)), rvutUnicode);
  // The UTF-8 mark plays no part in this test: three mark bytes and two letters make five, an odd
  // size.
  EXPECT_EQ(RVTestFileUnicode(UTF8ToUnicode(utf8)), rvutOddSize);
  EXPECT_EQ(RVTestFileUnicode(u"/nonexistent/file.txt"), rvutError);
  EXPECT_TRUE(RVFileHasUTF8BOM(UTF8ToUnicode(utf8)));
  EXPECT_FALSE(RVFileHasUTF8BOM(UTF8ToUnicode(plain)));
  EXPECT_FALSE(RVFileHasUTF8BOM(u"/nonexistent/file.txt"));
  TBytesStream threeBytes("\xEF\xBB\xBF");
  EXPECT_TRUE(RVStreamHasUTF8BOM(threeBytes));
  TBytesStream twoBytes("\xEF\xBB");
  EXPECT_FALSE(RVStreamHasUTF8BOM(twoBytes));
  // The checks above are EXPECTs, which do not leave the test on failure, so the files are still
  // removed.
  for (const std::string& f : {utf16, utf8, plain}) std::remove(f.c_str());
}

TEST(RVUni, Surrogates) {
  // 0x1F600 - 0x10000 is 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower ten,
  // 0x200, to 0xDC00.
  EXPECT_EQ(RVCodePointToString(0x1F600), u"\xD83D\xDE00");
  EXPECT_EQ(RVSurrogatePairToCodePoint(0xD83D, 0xDE00), 0x1F600u);
  // 0 reports a wrong pair and cannot be mistaken for a result, as real pairs start at 0x10000.
  EXPECT_EQ(RVSurrogatePairToCodePoint(0x0041, 0xDE00), 0u);
  EXPECT_EQ(RVSurrogatePairToCodePoint(0xD83D, 0xD83D), 0u);
  EXPECT_EQ(RVSurrogatePairToCodePoint(0xDBFF, 0xDFFF), 0x10FFFFu);
  EXPECT_EQ(RVCodePointToString(0x41), u"A");
  EXPECT_EQ(RVCodePointToString(0x10000), u"\xD800\xDC00");
  EXPECT_EQ(RVCodePointToString(0x110000), u"\uFFFD");
  EXPECT_TRUE(RVIsHighSurrogate(0xDBFF));
  EXPECT_FALSE(RVIsHighSurrogate(0xDC00));
  EXPECT_TRUE(RVIsLowSurrogate(0xDFFF));
  for (Char c : {u'\'', u'\u0092', u'\u2019'}) EXPECT_TRUE(RVIsApostrophe(c));
  EXPECT_FALSE(RVIsApostrophe(u'`'));
}

TEST(RVUni, CharacterSteps) {
  const struct {
    TRVUnicodeString text;
    std::vector<int> starts;  // the positions stepped through, ending at the terminator
  } cases[] = {
      {u"ab", {0, 1, 2}},
      {u"a\U0001F600b", {0, 1, 3, 4}},
      {u"e\u0301x", {0, 2, 3}},
      {u"\xD83Dx", {0, 1, 2}},          // a high surrogate alone
      {u"x\xDE00y", {0, 2, 3}},         // a low surrogate alone is stepped over
      {u"\xDE00\xDE00", {0, 2}},    // a lone low surrogate joins the unit before it
      {u"a\u0301\U0001F600", {0, 2, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.starts));
    const Char* s = c.text.c_str();
    // Each entry must lead to the next: for {0, 1, 3, 4} the steps are 0 to 1, 1 to 3 across the
    // pair, and 3 to 4.
    for (size_t k = 0; k + 1 < c.starts.size(); ++k) EXPECT_EQ(RVNextCharPtr(s + c.starts[k]) - s, c.starts[k + 1]);
    const Char* end = s + c.text.size();
    // At the terminator the step stays put, so a loop cannot run past the end of the text.
    EXPECT_EQ(RVNextCharPtr(end), end);
  }
  const struct {
    TRVUnicodeString text;
    int from, to;
  } back[] = {
      {u"ab", 2, 1},
      {u"a\U0001F600", 3, 1},
      {u"a\U0001F600", 2, 0},  // from inside a pair: the pair, then the step
      {u"e\u0301", 2, 0},
      {u"a\xDE00", 2, 0},      // a lone low surrogate goes with the unit before it
      {u"ab", 0, 0},
  };
  for (const auto& c : back) {
    const Char* s = c.text.c_str();
    // The first argument is the lower bound; stepping back from it returns it unchanged.
    EXPECT_EQ(RVPrevCharPtr(s, s + c.from) - s, c.to);
  }
  // Without the system's steps every unit is a character, but pairs still hold together.
  OSFlags old(false, false);
  const Char* s = u"e\u0301\U0001F600";
  // The units are e, the accent, then the two halves of the pair. The step now stops at the
  // accent, where the full rules would pass over it.
  EXPECT_EQ(RVNextCharPtr(s) - s, 1);
  EXPECT_EQ(RVNextCharPtr(s + 2) - s, 4);
  EXPECT_EQ(RVPrevCharPtr(s, s + 4) - s, 2);
  EXPECT_EQ(RVPrevCharPtr(s, s + 2) - s, 1);
}

TEST(RVUni, DisplayText) {
  // A soft hyphen at the line end becomes a real hyphen, which takes precedence over the U+00AC
  // shown elsewhere. Every replacement is one unit for one, so capitals leave U+00DF alone rather
  // than lengthen the text.
  const struct {
    const char16_t* text;
    bool allCaps, endsLine, showSoftHyphens;
    const char16_t* result;
  } cases[] = {
      {u"co\u00ADop", false, true, false, u"co\u00ADop"},
      {u"coop\u00AD", false, true, false, u"coop-"},
      {u"coop\u00AD", false, false, false, u"coop\u00AD"},
      {u"co\u00ADop\u00AD", false, false, true, u"co\u00ACop\u00AC"},
      {u"co\u00ADop\u00AD", false, true, true, u"co\u00ACop-"},
      {u"a\u2011b", false, false, false, u"a-b"},
      {u"stra\u00DFe \u01C6", true, false, false, u"STRA\u00DFE \u01C4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(c.text));
    TRVUnicodeString r;
    RVGetDisplayText(c.text, c.allCaps, c.endsLine, c.showSoftHyphens, false, false, r);
    EXPECT_EQ(r, c.result);
    // The last argument is true only in this call, and it overrides all the other requests.
    RVGetDisplayText(c.text, true, true, true, true, true, r);
    EXPECT_EQ(r, c.text);  // left as is
  }
  // Soft hyphens are shown only while the engine shows them among its special characters.
  auto* installed = RVSoftHyphenIsShownSpecialCharacter;
  RVSoftHyphenIsShownSpecialCharacter = [] { return false; };
  TRVUnicodeString r;
  RVGetDisplayText(u"a\u00ADb", false, false, true, false, false, r);
  EXPECT_EQ(r, u"a\u00ADb");
  // The callback is global, so it must be put back for later tests.
  RVSoftHyphenIsShownSpecialCharacter = installed;
}

TEST(RVUni, DisplayTextDeletesHiddenCharacters) {
  TRVUnicodeString r;
  // The two offsets count from 1 and follow the text as characters are deleted. The soft hyphen is
  // at 1, so o1 stays there and now means b, while o2, one past the end, drops from 3 to 2.
  Integer o1 = 1, o2 = 3;
  RVGetDisplayTextEx(u"\u00ADb", false, false, false, true, false, o1, o2, r);
  EXPECT_EQ(r, u"b");
  EXPECT_EQ(o1, 1);
  EXPECT_EQ(o2, 2);
  o1 = 2, o2 = 6;
  // Only the soft hyphen at 4 goes, so o1 before it stays and o2 moves from 6 to 5.
  RVGetDisplayTextEx(u"a\u200Bb\u00ADc\u2060", false, false, false, true, false, o1, o2, r);
  EXPECT_EQ(r, u"a\u200Bbc\u2060");
  EXPECT_EQ(o1, 2);
  EXPECT_EQ(o2, 5);
  {
    OSFlags old(true, false);
    o1 = 2, o2 = 7;
    // With the Vista flag off, U+200B and U+2060 are deleted too. Three characters before offset 7
    // vanish, giving 4; the one deleted at 2 leaves o1 in place.
    RVGetDisplayTextEx(u"a\u200Bb\u00ADc\u2060", false, false, false, true, false, o1, o2, r);
    EXPECT_EQ(r, u"abc");
    EXPECT_EQ(o1, 2);
    EXPECT_EQ(o2, 4);
  }
  // A soft hyphen drawn as a hyphen at the line end stays.
  o1 = o2 = 0;
  RVGetDisplayTextEx(u"ab\u00AD", false, true, false, true, false, o1, o2, r);
  EXPECT_EQ(r, u"ab-");
}
