/*
 * Checks the string helpers in their 8-bit (A) and UTF-16 (W) forms, and the conversion of symbol
 * fonts to Unicode or plain text. Tables of inputs and results cover numbers, searching, trimming,
 * formatting, replacing and quoting, with the empty, missing and out-of-range cases among them.
 * The symbol tests go from the font name to an index, from index and code to a character through
 * the tables, and then to whole strings. One test switches a global platform flag and has to set
 * it back.
 */
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include "RVStrFuncs.h"
#include "RVUni.h"

TEST(RVStrFuncs, Numbers) {
  EXPECT_EQ(RVIntToStrA(-12), "-12");
  EXPECT_EQ(RVIntToStrW(2147483647), u"2147483647");
  EXPECT_EQ(RVIntToHexA(255, 4), "00FF");
  EXPECT_EQ(RVIntToHexW(0xABC, 1), u"ABC");
  // A negative number shows its 32-bit pattern. The second argument is a minimum of digits, so
  // nothing is cut off.
  EXPECT_EQ(RVIntToHexA(-1, 2), "FFFFFFFF");
  EXPECT_EQ(RVStrToIntA("42"), 42);
  EXPECT_EQ(RVStrToIntW(u"-7"), -7);
  EXPECT_DOUBLE_EQ(static_cast<double>(RVStrToFloatA("1.5")), 1.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(RVStrToFloatW(u"-0.25")), -0.25);
  try {
    RVStrToIntA("4x");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'4x' is not a valid integer value");
  }
  try {
    RVStrToFloatW(u"1,5x");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'1,5x' is not a valid floating point value");
  }
  // The A form reads its bytes in the system page: the error names the text as it reads.
  try {
    RVStrToIntA("\x80");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'\u20AC' is not a valid integer value");
  }
}

TEST(RVStrFuncs, AnsiSearchStopsAtTheFirstZeroByte) {
  const std::string withZero("AB\0C", 4);
  const struct {
    // Positions count from 1, and 0 means not found, also for an empty search text or an offset
    // outside the string. A match may include the first zero byte but not lie beyond it: in the
    // four bytes A, B, zero, C the zero is found at 3 and B with the zero at 2, while C is not
    // found.
    std::string sub, s;
    Integer offset, pos;
  } cases[] = {
      {std::string(1, '\0'), "AB", 1, 0},
      {std::string(1, '\0'), withZero, 1, 3},
      {"C", withZero, 1, 0},
      {std::string("B\0", 2), withZero, 1, 2},
      {"B", "AB", 1, 2},
      {"", "AB", 1, 0},
      {"A", "ABA", 2, 3},
      {"A", "ABA", 0, 0},
      {"B", "AB", 3, 0},
      {"AB", "AB", 2, 0},
      {"x", "AB", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.sub) + " in " + testing::PrintToString(c.s));
    EXPECT_EQ(RVPosExA(c.sub, c.s, c.offset), c.pos);
    if (c.offset == 1) { EXPECT_EQ(RVPosA(c.sub, c.s), c.pos); }
  }
  EXPECT_EQ(RVPosW(u"b", u"abab"), 2);
  EXPECT_EQ(RVPosExW(u"b", u"abab", 3), 4);
  EXPECT_EQ(RVPosExW(u"b", u"abab", 9), 0);
  EXPECT_EQ(RVPosExW(u"b", u"abab", 0), 0);
  // Without a length the literal ends at its zero and makes an empty search text, which is not
  // found; with length 1 the zero itself is sought and found at 2.
  EXPECT_EQ(RVPosW(u"\0", TRVUnicodeString(u"a\0b", 3)), 0);
  EXPECT_EQ(RVPosW(TRVUnicodeString(u"\0", 1), TRVUnicodeString(u"a\0b", 3)), 2);
}

TEST(RVStrFuncs, BufferScans) {
  const Char text[] = u"abcabc";
  EXPECT_EQ(RVStrLScanW(text, u'c', 6), text + 2);
  EXPECT_EQ(RVStrLScanW(text, u'c', 2), nullptr);
  EXPECT_EQ(RVStrLScanW(nullptr, u'c', 6), nullptr);
  EXPECT_EQ(RVStrScanW(text, u'b'), text + 1);
  EXPECT_EQ(RVStrScanW(text, 0), text + 6);
  EXPECT_EQ(RVStrScanW(text, u'z'), nullptr);
  EXPECT_EQ(RVStrScanW(nullptr, u'a'), nullptr);

  EXPECT_EQ(RVStrLCompW(u"abc", u"abd", 3), -1);
  EXPECT_EQ(RVStrLCompW(u"abc", u"abd", 2), 0);
  const Char x[] = {u'a', 0, u'x'}, y[] = {u'a', 0, u'y'};
  EXPECT_EQ(RVStrLCompW(x, y, 3), 0);  // stops after the zero both share

  // The buffer has a zero inside and none at its end, so the lengths passed are the only limit:
  // the scan goes past the zero and finds the first match at 2.
  const Char hay[] = {u'a', 0, u'b', u'c', u'b', u'c'};
  EXPECT_EQ(RVStrLPosW(hay, u"bc", 6, 2), hay + 2);
  EXPECT_EQ(RVStrLPosW(hay, u"cb", 6, 2), hay + 3);
  EXPECT_EQ(RVStrLPosW(hay, u"bc", 6, 0), nullptr);
  EXPECT_EQ(RVStrLPosW(hay, u"abcbcbc", 6, 7), nullptr);
  EXPECT_EQ(RVStrLPosW(hay, u"bd", 6, 2), nullptr);

  EXPECT_TRUE(RVCharInSet(u'a', "abc"));
  EXPECT_FALSE(RVCharInSet(u'd', "abc"));
  EXPECT_FALSE(RVCharInSet(0x0161, "abca"));  // its low byte is "a"
  // Only ASCII characters can match, so the byte 0xE9 does not stand for U+00E9 here.
  EXPECT_FALSE(RVCharInSet(0x00E9, "\xE9"));
}

TEST(RVStrFuncs, CaseTrimAndFormat) {
  // The sharp s has no single capital letter and stays as it is, so the length does not change.
  EXPECT_EQ(RVUpperCaseW(u"stra\u00DFe \u00E9"), u"STRA\u00DFE \u00C9");
  EXPECT_EQ(RVLowerCaseW(u"ABC\u0178"), u"abc\u00FF");
  EXPECT_EQ(RVUpperCaseA("caf\xE9 \x9C"), "CAF\xC9 \x8C");
  // Letters whose capitals the page lacks keep their bytes rather than turning into "?".
  EXPECT_EQ(RVUpperCaseA("\xB5m \x83x \xFF"), "\xB5M \x83X \x9F");
  // With this global flag off the W form returns its text unchanged. RVInitOSVersionFlags sets the
  // flag again, or later tests would see the wrong value.
  RVIsNTPlatform = false;
  EXPECT_EQ(RVUpperCaseW(u"abc"), u"abc");
  RVInitOSVersionFlags();

  // The literal is split because \x01 would otherwise take the a and b after it as hexadecimal
  // digits. The length 9 keeps the zero at the end, which is trimmed like blanks and control
  // characters.
  EXPECT_EQ(RVTrimA(std::string(" \t\x01" "ab c \0", 9)), "ab c");
  EXPECT_EQ(RVTrimA("\xA0x\xA0"), "\xA0x\xA0");
  EXPECT_EQ(RVTrimA("   "), "");

  // 8-bit arguments keep their bytes.
  EXPECT_EQ(RVFormatA("%s=%d;%x", {"caf\xE9", 5, 255}), "caf\xE9=5;FF");
  EXPECT_EQ(RVFormatA("\\%s %d %s %d", {std::string("a"), -1, TRVAnsiString("b"), 2}), "\\a -1 b 2");
  EXPECT_EQ(RVFormatW(u"%s: %d%%", {u"\u00E9t\u00E9", 3}), u"\u00E9t\u00E9: 3%");

  // CR LF and LF CR each count as one break, and a lone CR or LF as one too. So CR CR LF is a lone
  // CR and then a pair, which gives two breaks.
  const struct {
    const char16_t* in;
    const char16_t* out;
  } breaks[] = {{u"a\rb", u"a\r\nb"},         {u"a\nb", u"a\r\nb"},         {u"a\n\rb", u"a\r\nb"},
                {u"a\r\nb", u"a\r\nb"},       {u"a\r\r\nb", u"a\r\n\r\nb"}, {u"\n\n", u"\r\n\r\n"},
                {u"a\n\r\n\rb", u"a\r\n\r\nb"}, {u"", u""}};
  for (const auto& c : breaks) EXPECT_EQ(RVAdjustLineBreaksW(c.in), c.out) << UnicodeToUTF8(c.in);

  EXPECT_EQ(RVStringOfCharW(u'x', 3), u"xxx");
  EXPECT_EQ(RVStringOfCharW(u'x', 0), u"");
  EXPECT_EQ(RVStringOfCharW(u'x', -2), u"");
}

TEST(RVStrFuncs, NarrowAndWiden) {
  // Narrowing keeps the low byte of each character: U+0141 becomes 0x41, the letter A.
  EXPECT_EQ(RVNarrowToAnsi(u"12 \u0141\u00E9"), "12 A\xE9");
  EXPECT_EQ(RVWidenToUnicode("12 \xE9\xFF"), u"12 \u00E9\u00FF");
  EXPECT_EQ(RVNarrowToAnsi(RVWidenToUnicode(std::string("\0\x80\xFF", 3))), std::string("\0\x80\xFF", 3));
}

TEST(RVStrFuncs, ReplaceAll) {
  const struct {
    const char* text;
    const char* search;
    const char* replacement;
    const char* result;
  } cases[] = {
      {"aaa", "a", "aa", "aaaaaa"},  // the inserted text is never searched again
      {"abcabc", "bc", "", "aa"},
      {"abc", "", "x", "abc"},
      {"", "a", "x", ""},
      {"aAa", "A", "b", "aba"},
      {"abab", "aba", "X", "Xb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RVReplaceAllA(c.text, c.search, c.replacement), c.result);
    EXPECT_EQ(RVReplaceAllW(RVWidenToUnicode(c.text), RVWidenToUnicode(c.search), RVWidenToUnicode(c.replacement)),
              RVWidenToUnicode(c.result));
  }
}

TEST(RVStrFuncs, QuotedStrings) {
  EXPECT_EQ(RVQuotedStrA("it's", '\''), "'it''s'");
  EXPECT_EQ(RVQuotedStrA("", '"'), "\"\"");
  EXPECT_EQ(RVQuotedStrW(u"say \"hi\"", u'"'), u"\"say \"\"hi\"\"\"");

  const std::string quoted = RVQuotedStrA("it's", '\'') + " rest";
  // The extraction moves this pointer past the closing quote, so the caller can go on reading from
  // there.
  const char* cursor = quoted.c_str();
  EXPECT_EQ(RVExtractQuotedStrA(cursor, '\''), "it's");
  EXPECT_STREQ(cursor, " rest");

  const struct {
    std::string in;
    char quote;
    std::string text;
    // The count of bytes passed, quotes included. In the second row the last two quotes are a
    // doubled one, so the text ends without a closing quote and all 4 bytes are used.
    size_t consumed;
  } cases[] = {
      {"'abc", '\'', "abc", 4},       // no closing quote: up to the end
      {"'a''", '\'', "a'", 4},
      {"''x", '\'', "", 2},
      {"abc'", '\'', "", 0},          // not at the quote: nothing
      {"\"a\"\"b\"c", '"', "a\"b", 6},
      {"", '\'', "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const char* p = c.in.data();
    EXPECT_EQ(RVExtractQuotedStrA(p, c.in.data() + c.in.size(), c.quote), c.text);
    EXPECT_EQ(static_cast<size_t>(p - c.in.data()), c.consumed);
  }
}

TEST(RVSymbolFonts, NamesAndTellingEntries) {
  Integer index = -1;
  EXPECT_TRUE(RVGetSymbolFontIndex(u"wingdings 2", index));
  EXPECT_EQ(index, rvsfWingdings2);
  EXPECT_TRUE(RVGetSymbolFontIndex(u"WEBDINGS", index));
  EXPECT_EQ(index, rvsfWebdings);
  EXPECT_FALSE(RVGetSymbolFontIndex(u"Arial", index));
  // The whole name must match; a known name at its start is not enough.
  EXPECT_FALSE(RVGetSymbolFontIndex(u"Wingdings 4", index));

  const struct {
    Integer font, code;
    Cardinal cp;
  } cases[] = {
      {rvsfSymbol, 'A', 0x0391},      {rvsfSymbol, 'a', 0x03B1},       {rvsfSymbol, 0xA7, 0x2663},
      {rvsfSymbol, 0xAE, 0x2192},     {rvsfSymbol, 0xB7, 0x2022},      {rvsfSymbol, 0xFF, '?'},
      {rvsfWingdings, 'A', 0x270C},   {rvsfWingdings, 0xFC, 0x2713},   {rvsfWingdings, 0xAE, 0x1F7D3},
      {rvsfWingdings3, 'A', 0x2B91},  {rvsfWebdings, 'a', 0x2714},     {rvsfSymbol, 31, '?'},
      {rvsfSymbol, 256, '?'},         {rvsfSymbol, -1, '?'},           {5, 'A', '?'},
      {-1, 'A', '?'},
      // The mathematical forms the font draws, not the ASCII characters of the same codes, and
      // nothing for the code the font leaves empty.
      {rvsfSymbol, 0x27, 0x220B},     {rvsfSymbol, 0x2A, 0x2217},      {rvsfSymbol, 0x7E, 0x223C},
      {rvsfSymbol, 0xF0, '?'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.font << "/" << c.code);
    // A code outside 32 to 255, a font index outside the tables and a code without a character all
    // give a question mark.
    EXPECT_EQ(RVSymbolCharToUnicode(c.code, c.font), c.cp);
  }
  for (Integer font = 0; font < RVSymbolFontCount; ++font) EXPECT_EQ(RVSymbolCharToUnicode(32, font), 0x20u);
}

// Every entry is a character Unicode has (or 0), never a surrogate, and never a "?" standing in
// for a symbol.
TEST(RVSymbolFonts, TablesHoldRealCharacters) {
  for (Integer font = 0; font < RVSymbolFontCount; ++font) {
    int mapped = 0;
    for (int code = 32; code < 256; ++code) {
      // The tables start at code 32, the first printable one, so each font has 224 entries.
      Cardinal cp = RVSymbolFontTable[font][code - 32];
      if (cp == 0) continue;
      ++mapped;
      SCOPED_TRACE(testing::Message() << font << "/" << code);
      EXPECT_LE(cp, 0x10FFFFu);
      EXPECT_FALSE(cp >= 0xD800 && cp <= 0xDFFF);
      EXPECT_NE(u_charType(static_cast<UChar32>(cp)), U_UNASSIGNED);
      if (cp == '?') { EXPECT_TRUE(font == rvsfSymbol && code == '?'); }
    }
    // Empty entries skip the checks above, so a table left mostly blank would pass without this
    // count.
    EXPECT_GT(mapped, 180) << font;
  }
}

TEST(RVSymbolFonts, Conversions) {
  // Codes 0xF000 to 0xF0FF give their low byte, and other characters go through the code page,
  // where the euro sign is 0x80. U+F100 lies just past that range, and U+1F600 gives one question
  // mark for its two halves.
  EXPECT_EQ(RVSymbolUnicodeToAnsi(u"a\uF041\u20AC\uF0FF\uF100\U0001F600"), "aA\x80\xFF??");
  EXPECT_EQ(RVSymbolAnsiToUnicode("A\xAE", rvsfWingdings), u"\u270C\U0001F7D3");
  EXPECT_EQ(RVSymbolAnsiToUnicode("a\x1F", rvsfSymbol), u"\u03B1?");
  EXPECT_EQ(RVSymbolTextToUnicode(u"\uF061b", rvsfSymbol), u"\u03B1\u03B2");

  // Arrows come out as ASCII drawings placed end to end, and the letter a, which the font draws as
  // alpha, has no plain form and gives a question mark.
  EXPECT_EQ(RVSymbolCodesToPlainText("\xA7\xAB\xAC\xAE\xDB\xDC\xDE\xE0" "a"), u"*<-><--><=><==>*?");
  // Spaces, digits and punctuation that the font draws as themselves stay in plain text.
  EXPECT_EQ(RVSymbolCodesToPlainText("a + 1.5 = (b)*~"), u"? + 1.5 = (?)*~");
  EXPECT_EQ(RVWingdingsCodesToPlainText("J J"), u":) :)");

  const struct {
    unsigned char code;
    const char16_t* text;
  } wingdings[] = {
      {0x80, u"(0)"}, {0x89, u"(9)"}, {0x8A, u"(10)"}, {0x8B, u"(0)"}, {0x94, u"(9)"}, {0x95, u"(10)"},
      {'J', u":)"},   {'K', u":|"},   {'L', u":("},    {'j', u"et"},   {'k', u"&"},    {'l', u"*"},
      {'o', u"[ ]"},  {'p', u"[ ]"},  {'x', u"[x]"},   {0xFD, u"[x]"}, {0xFE, u"[v]"}, {0xFC, u"v"},
      {0x9E, u"*"},   {0xC2, u"*"},   {0xC3, u"?"},    {0xD7, u"<-"},  {0xE0, u"->"},  {0xE9, u"^"},
      {0xE7, u"=>"},  {0xF0, u"<="},  {0xF3, u"<=>"},  {'|', u"*"},    {'}', u"?"},    {'A', u"?"},
  };
  for (const auto& c : wingdings) {
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(RVWingdingsCodesToPlainText(std::string(1, static_cast<char>(c.code))), c.text);
  }

  // Webdings has no plain-text form, so even with the flag set its text comes back unchanged.
  EXPECT_EQ(RVConvertSymbolFontText(u"\uF080\uF041", true, u"Webdings"), u"\uF080\uF041");
  for (bool plain : {false, true}) EXPECT_EQ(RVConvertSymbolFontText(u"\uF0AE", plain, u"Arial"), u"\uF0AE");
  EXPECT_EQ(RVConvertSymbolFontText(u"\uF080\uF04A", true, u"wingdings"), u"(0):)");
  // The flag chooses the result for the same code: an ASCII arrow with it, the Unicode arrow
  // without it.
  EXPECT_EQ(RVConvertSymbolFontText(u"\uF0AE", true, u"Symbol"), u"->");
  EXPECT_EQ(RVConvertSymbolFontText(u"\uF0AE", false, u"Symbol"), u"\u2192");
  EXPECT_EQ(RVConvertSymbolFontText(u"\uF041", false, u"Wingdings 3"), u"\u2B91");
}
