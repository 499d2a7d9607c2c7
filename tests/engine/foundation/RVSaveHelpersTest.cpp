// The text, colour and markup helpers that items and styles write their HTML, OOXML and RTF
// fragments with.
#include <gtest/gtest.h>

#include <random>

#include "Classes.h"
#include "CodePage.h"
#include "Graphics.h"
#include "RVDocXSaveFuncs.h"
#include "RVHTMLFuncs.h"
#include "RVRTFSave.h"
#include "SysUtils.h"

namespace {

TEST(HTMLHelpers, AttributeAndTextEscaping) {
  // Here the first blank of a pair becomes the no-break entity and the second stays plain, while
  // RVMakeHTMLText below does it the other way round. The control character 0x01 turns into a
  // question mark.
  EXPECT_EQ(RVMakeHTMLAttrStrW(u"a&b <c>  \"d\" 'e'\x01"), u"a&amp;b &lt;c&gt;&nbsp; &quot;d&quot; &apos;e&apos;?");
  EXPECT_EQ(RVMakeHTMLAttrStrW(u"&lt;"), u"&amp;lt;");  // escaping runs once
  EXPECT_EQ(RVMakeHTMLStrUTF8("a<b>&", false, false, false), "a&lt;b&gt;&amp;");
  EXPECT_EQ(RVMakeHTMLStrUTF8("a<b", true, false, false), "a<b");
  // The last flag protects runs of blanks: three in a row get one entity at the front and keep two
  // plain blanks. The blank at the end stays plain unless the middle flag is set too, as in the
  // next call.
  EXPECT_EQ(RVMakeHTMLStrUTF8("a   b ", false, false, true), "a&nbsp;  b ");
  EXPECT_EQ(RVMakeHTMLStrUTF8("a ", false, true, true), "a&nbsp;");
  EXPECT_EQ(RVMakeHTMLStrUTF8(std::string("a\x02\t", 3), false, false, false), "a?\t");
  EXPECT_EQ(RVQuoteHTMLAttrVal("left", {rvsoXHTML}), "\"left\"");
  EXPECT_EQ(RVQuoteHTMLAttrVal("\"left\"", {rvsoXHTML}), "\"left\"");
  EXPECT_EQ(RVQuoteHTMLAttrVal("left", {}), "left");
}

TEST(HTMLHelpers, TextOfTextItems) {
  struct Case {
    const char16_t* text;
    // The call takes these in another order, with the font before utf8. With nbsp on, a blank at
    // the start, or at the end when nextFromSpace is set, becomes an entity, and in a run inside
    // the text plain blanks and entities alternate. Without utf8, non-ASCII characters become
    // references: U+1F600 gives the number 128512.
    bool html, nextFromSpace, utf8, quotes, nbsp;
    // The font decides how codes are read, whatever the case of its name: under Symbol the letter
    // a and the private-use 0xF061, whose low byte is the same 0x61, both give alpha.
    const char* font;
    const char* out;
  } cases[] = {
      {u"a  b", false, false, true, false, true, "Arial", "a &nbsp;b"},
      {u" ", false, false, true, false, true, "Arial", "&nbsp;"},
      {u"a ", false, true, true, false, true, "Arial", "a&nbsp;"},
      {u"a   b", false, false, false, false, true, "Arial", "a &nbsp; b"},
      {u"a  b", false, false, true, false, false, "Arial", "a  b"},
      {u"<a & 'b'>\u00A0", false, false, true, true, false, "Arial", "&lt;a &amp; &apos;b&apos;&gt;&nbsp;"},
      {u"'q'", false, false, true, false, false, "Arial", "'q'"},
      {u"\u00e9\U0001F600", false, false, false, false, false, "Arial", "&#233;&#128512;"},
      {u"\u00e9", false, false, true, false, false, "Arial", "\xC3\xA9"},
      {u"<b>\u00e9", true, false, false, false, false, "Arial", "<b>&#233;"},
      {u"<b>\u00e9", true, false, true, false, false, "Arial", "<b>\xC3\xA9"},
      {u"a", false, false, false, false, false, "Symbol", "&alpha;"},
      {u"\xF061\xF022", false, false, false, false, false, "symbol", "&alpha;&forall;"},
      {u"a", false, false, true, false, false, "Symbol", "\xCE\xB1"},
      {u"  a ", false, true, false, false, true, "Symbol", "&nbsp; &alpha;&nbsp;"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RVMakeHTMLText(c.text, c.html, c.nextFromSpace, UTF8ToUnicode(c.font), c.utf8, c.quotes, c.nbsp), c.out)
        << UnicodeToUTF8(c.text);
  // Lone surrogate halves are dropped, control characters become "?".
  const UnicodeString lone{u'a', u'\t', u'b', char16_t(0xDC00), u'c', char16_t(0xD800)};
  EXPECT_EQ(RVMakeHTMLText(lone, false, false, u"Arial", false, false, false), "a?bc");
  EXPECT_EQ(RVMakeHTMLText(u"a\tb\x01\n\uFFFF", false, false, u"Arial", true, false, false), "a\tb???");
  // U+FFFE is a non-character and is replaced, but U+FFFD is a real character and keeps its
  // number, 65533.
  EXPECT_EQ(RVMakeHTMLText(u"\uFFFE\uFFFDx", false, false, u"Arial", false, false, false), "?&#65533;x");
  std::string wing = RVMakeHTMLText(u"J", false, false, u"Wingdings", false, false, false);
  EXPECT_EQ(wing.substr(0, 2), "&#");
}

TEST(HTMLHelpers, Colours) {
  EXPECT_EQ(RVGetHTMLColorStrA(clRed, false), "#FF0000");
  EXPECT_EQ(RVGetHTMLColorStrW(clRed, true), u"\"#ff0000\"");
  EXPECT_EQ(RVGetHTMLColorStrA(clWindowText, true), "\"#000000\"");
  EXPECT_EQ(RVGetHTMLColorStrA(clBtnFace, false), "#F0F0F0");
  EXPECT_EQ(RVGetHTMLColorStrA(clNone, true), "");
  EXPECT_EQ(RVGetCSSBackColorStr(clNone), "transparent");
  EXPECT_EQ(RVGetCSSBackColorStrEx(clRed, 100000), "#FF0000");
  EXPECT_EQ(RVGetCSSBackColorStrEx(clRed, 50000), "rgba(255,0,0,0.5)");
  // Opacity counts in thousandths of a percent, with 100000 as opaque. The form depends on the raw
  // number, not the rounded one: 99999 is 0.99999, which rounds to 1 in the text yet still takes
  // the rgba form.
  EXPECT_EQ(RVGetCSSBackColorStrEx(clBlue, 99999), "rgba(0,0,255,1)");
  EXPECT_EQ(RVGetOOXMLColorStr(clBlue, false), "0000FF");
  // With the flag on, both clNone and the window text colour are left to the reader as auto; with
  // it off, clNone falls back to white.
  EXPECT_EQ(RVGetOOXMLColorStr(clNone, true), "auto");
  EXPECT_EQ(RVGetOOXMLColorStr(clWindowText, true), "auto");
  EXPECT_EQ(RVGetOOXMLColorStr(clNone, false), "FFFFFF");
}

TEST(HTMLHelpers, NumbersSizesAndNames) {
  struct {
    // Values keep at most two decimals, without trailing zeros: 0.999 rounds up to 1, and 0.125,
    // an exact tie in binary, goes to the even digit, 0.12.
    long double v;
    const char* s;
  } floats[] = {{0.5L, "0.5"}, {0.05L, "0.05"}, {0.25L, "0.25"}, {1, "1"}, {0.999L, "1"}, {12.346L, "12.35"}, {0.125L, "0.12"}, {0, "0"}};
  for (const auto& f : floats) EXPECT_EQ(RVFloatToCSSStr(f.v), f.s) << double(f.v);
  const int sizes[][2] = {{8, 1}, {10, 2}, {12, 3}, {14, 4}, {18, 5}, {24, 6}, {25, 7}};
  for (const auto& s : sizes) EXPECT_EQ(RVGetHTMLFontSize(s[0]), s[1]);
  EXPECT_EQ(RVGetHTMLCharsetName(204), "Windows-1251");
  EXPECT_EQ(RVGetHTMLCharsetName(1), "");
  EXPECT_EQ(RVGetCSSFontFamily(u"courier NEW"), u"'Courier New', 'Courier', monospace");
  EXPECT_EQ(RVGetCSSFontFamily(u"Liberation Sans"), u"'Liberation Sans'");
  // Quotes and backslashes inside the name get a backslash, since a bare quote would end the CSS
  // string.
  EXPECT_EQ(RVGetCSSFontFamily(u"Bob's \\Font"), u"'Bob\\'s \\\\Font'");
  EXPECT_EQ(RVGetCSSDirectionStr(0), "inherit");
  EXPECT_EQ(RVGetCSSDirectionStr(1), "ltr");
  EXPECT_EQ(RVGetCSSDirectionStr(2), "rtl");
}

TEST(HTMLHelpers, FontCss) {
  TFont f;
  f.SetName(u"Arial");
  f.SetSize(12);
  f.SetStyle({fsBold, fsUnderline, fsStrikeOut});
  f.SetColor(clRed);
  // Underline and strikeout share one text-decoration, because a second declaration of that
  // property would override the first. Styles that are off, such as italic, are not written.
  EXPECT_EQ(RVGetFontCSS(&f, true),
            u"font-weight: bold; font-size: 12pt; font-family: 'Arial', 'Helvetica', sans-serif; "
            u"text-decoration: underline line-through; color: #FF0000;");
  f.SetStyle({});
  // RVMakeHTMLText turns text in Symbol into Unicode characters, so the CSS lists fonts for such
  // characters instead of Symbol itself.
  f.SetName(u"Symbol");
  f.SetColor(clBlack);
  EXPECT_EQ(RVGetFontCSS(&f, true),
            u"font-size: 12pt; font-family: Symbola, 'Arial Unicode MS', 'Lucida Sans Unicode', 'Arial', "
            u"'Helvetica', sans-serif; color: #000000;");
  f.SetHeight(0);
  EXPECT_EQ(RVGetFontCSS(&f, false), u"font-size: 0px; color: #000000;");
}

TEST(OOXMLHelpers, EscapingAndProperties) {
  EXPECT_EQ(RVMakeOOXMLStr(u"&lt; \"q\"\x01\u00e9"), "&amp;lt; \"q\"?\xC3\xA9");
  EXPECT_EQ(RVMakeOOXMLAttrStr(u"a\"b'"), "a&quot;b&apos;");
  EXPECT_EQ(RVMakeOOXMLMultilineStr(u"a\r\n\tb\x0B"), "a\r\n\tb?");
  // The flag tells whether the link is already percent-encoded. If not, its percent sign becomes
  // %25; if so, the sign stays, as encoding it again would change the target, and the blank is
  // still replaced.
  EXPECT_EQ(RVMakeOOXMLLinkStr(u"a b&c%", false), "a%20b&amp;c%25");
  EXPECT_EQ(RVMakeOOXMLLinkStr(u"a b%", true), "a%20b%");
  EXPECT_EQ(RVMakeXMLStrA("<\"x\">", true, false), "&lt;&quot;x&quot;&gt;");
  EXPECT_EQ(RVMakeXMLStrA("<\"x\"\x01", false, true), "&lt;\"x\"?");
  // An element without a value means on, so switching a property off needs an explicit 0.
  EXPECT_EQ(RVGetOOXMLBoolProp("b", false), "<w:b w:val=\"0\"/>");
  EXPECT_EQ(RVGetOOXMLBoolProp("b", true), "<w:b/>");
  EXPECT_EQ(RVGetOOXMLIntProp("sz", 24), "<w:sz w:val=\"24\"/>");
  EXPECT_EQ(RVGetOOXMLColorProp("color", clWindowText), "<w:color w:val=\"auto\"/>");
  EXPECT_EQ(RVGetOOXMLFontsProp(u"A&B"),
            "<w:rFonts w:ascii=\"A&amp;B\" w:hAnsi=\"A&amp;B\" w:cs =\"A&amp;B\" w:eastAsia=\"A&amp;B\"/>");
  // A quote in a font name stays inside the attribute value.
  EXPECT_EQ(RVGetOOXMLFontsProp(u"A\"B"),
            "<w:rFonts w:ascii=\"A&quot;B\" w:hAnsi=\"A&quot;B\" w:cs =\"A&quot;B\" w:eastAsia=\"A&quot;B\"/>");
}

TEST(OOXMLHelpers, TextElementsAndFontRunProperties) {
  struct {
    const char *text, *out;
  } cases[] = {{"a b", "<w:t>a b</w:t>"}, {" a", "<w:t xml:space=\"preserve\"> a</w:t>"},
               {"a ", "<w:t xml:space=\"preserve\">a </w:t>"}, {"", "<w:t></w:t>"}};
  // XML readers may drop blanks at the edges of the text unless xml:space is set to preserve;
  // blanks inside it need no such mark.
  for (const auto& c : cases) {
    TMemoryStream m;
    RVWriteOOXMLTextElement(&m, "w:t", c.text);
    m.SetPosition(0);
    EXPECT_EQ(m.ReadAll(), c.out);
  }
  TFont f;
  f.SetName(u"arial");
  f.SetSize(10);
  // The short form leaves out what matches its defaults: Arial in any case and 10 points give
  // nothing at all.
  EXPECT_EQ(RVGetOOXMLFontRunProps(&f, false), "");
  f.SetStyle({fsBold, fsUnderline});
  f.SetSize(12);
  f.SetColor(clRed);
  EXPECT_EQ(RVGetOOXMLFontRunProps(&f, false),
            "<w:b/><w:u w:val=\"single\"/><w:sz w:val=\"24\"/><w:color w:val=\"FF0000\"/>");
  // The full form also writes the styles that are off, so that the run does not inherit them.
  // Sizes are in half-points: 12 points give 24.
  EXPECT_EQ(RVGetOOXMLFontRunProps(&f, true),
            "<w:rFonts w:ascii=\"arial\" w:hAnsi=\"arial\" w:cs =\"arial\" w:eastAsia=\"arial\"/><w:b/>"
            "<w:i w:val=\"0\"/><w:strike w:val=\"0\"/><w:sz w:val=\"24\"/><w:color w:val=\"FF0000\"/>"
            "<w:u w:val=\"single\"/>");
}

TEST(RTFHelpers, EightBitText) {
  EXPECT_EQ(RVMakeRTFStr("a\\b{c}", false, false, false, false), "a\\\\b\\{c\\}");
  EXPECT_EQ(RVMakeRTFStr("\xE9\x01", false, false, false, false), "\\'e9\\'01");
  EXPECT_EQ(RVMakeRTFStr("\xA0", false, true, false, false), "\\~");
  EXPECT_EQ(RVMakeRTFStr("\xA0", false, false, false, false), "\\'a0");
  EXPECT_EQ(RVMakeRTFStr("\\{", false, false, true, false), "\\'5c\\'7b");
  // Inside a field a quote needs a backslash before it, and RTF needs that backslash doubled, so
  // two of them precede the quote.
  EXPECT_EQ(RVMakeRTFStr("a\"b", false, false, false, true), "a\\\\\"b");
  EXPECT_EQ(RVMakeRTFStr("{x}", true, false, false, false), "{x}");
  // In hexadecimal form the backslash that a field needs before a quote is one \'5c.
  EXPECT_EQ(RVMakeRTFStr("a\"b", false, false, true, true), "a\\'5c\"b");
}

TEST(RTFHelpers, UnicodeText) {
  // A character the code page lacks: \u with a question mark as its fallback.
  EXPECT_EQ(RVMakeRTFUnicodeStr(u"\u4E2D", 1252, true), "\\u20013 ?");
  // A double-byte code page that has it: two fallback bytes, announced and restored.
  std::string gbk = RVMakeRTFUnicodeStr(u"\u4E2D", 936, true);
  EXPECT_EQ(gbk.substr(0, 13), "\\uc2\\u20013 \\");
  EXPECT_EQ(gbk.substr(gbk.size() - 5), "\\uc1 ");  // the blank keeps what the caller writes next apart
  EXPECT_EQ(RVMakeRTFUnicodeStrEx(u"\uFEFF", 1252, false, false, false, false), "\\u65279 ");
  EXPECT_EQ(RVMakeRTFUnicodeStrEx(u"a\u2014b\u00A0", 1252, false, false, false, false), "a\\emdash b\\~");
  // The blank ends the control word and is not text. Without it the 1 would be read as the
  // parameter of zwnj. After zwj two blanks remain, one ending the word and one from the text.
  EXPECT_EQ(RVMakeRTFUnicodeStrEx(u"a\u200C1\u200D b", 1252, false, false, false, false), "a\\zwnj 1\\zwj  b");
  EXPECT_EQ(RVMakeRTFUnicodeStrEx(u"\u00E9", 1252, false, false, true, false), "\\u233 ");
  EXPECT_EQ(RVMakeRTFUnicodeStrEx(u"\u00E9", 1252, true, false, false, false), "\\u233 \\'e9");
  // One backslash grows to four: the field syntax doubles it, and the RTF escaping doubles each of
  // those again.
  EXPECT_EQ(RVMakeRTFFieldStr(u"C:\\a", 1252, false), "C:\\\\\\\\a");
  EXPECT_EQ(RVMakeRTFFieldStr(u"say \"x\"", 1252, false), "say \\\\\"x\\\\\"");
}

// Random texts made of the characters that escaping cares about, including lone and paired
// surrogate halves and the non-characters.
UnicodeString RandomMarkupText(std::mt19937& rng) {
  // The blank is listed twice to make runs likelier. 0xD83D and 0xDE00 form a pair when they meet
  // in that order and are lone halves otherwise.
  static const char16_t alphabet[] = {u'a', u' ', u' ', u'&', u'<', u'>', u'"', u'\'', u'\t', u'\n', 0x01,
                                      0x1F,  0x7F, 0xA0, 0xE9, 0x4E2D, 0xD83D, 0xDE00, 0xFFFE, 0xFFFF, u'%', u'+'};
  UnicodeString s(rng() % 12, u' ');
  for (auto& c : s) c = alphabet[rng() % (sizeof alphabet / sizeof alphabet[0])];
  return s;
}

// Markup is well-formed when every "&" starts a reference, no "<" or ">" stands bare, and no
// control character but TAB is left.
void ExpectEscaped(const std::string& out, const UnicodeString& in) {
  for (size_t i = 0; i < out.size(); ++i) {
    // Without the cast, bytes of 128 and up would be negative where char is signed and would fail
    // the comparison with 32.
    const auto c = static_cast<unsigned char>(out[i]);
    ASSERT_TRUE(c != '<' && c != '>' && (c >= 32 || c == '\t')) << UnicodeToUTF8(in);
    ASSERT_TRUE(c != '&' || out.find(';', i) != std::string::npos) << UnicodeToUTF8(in);
  }
}

bool IsWellFormedUTF8(const std::string& s) { return UnicodeToUTF8(UTF8ToUnicode(s)) == s; }

TEST(MarkupHelpers, RandomTextsComeOutEscaped) {
  std::mt19937 rng(7);
  for (int n = 0; n < 2000; ++n) {
    UnicodeString in = RandomMarkupText(rng);
    // n % 2 and n % 3 change independently, so six rounds in a row cover all four pairs of these
    // flags.
    std::string ascii = RVMakeHTMLText(in, false, n % 2, u"Arial", false, true, n % 3 == 0);
    ExpectEscaped(ascii, in);
    for (char c : ascii) ASSERT_LT(static_cast<unsigned char>(c), 128) << UnicodeToUTF8(in);
    std::string utf8 = RVMakeHTMLText(in, false, n % 2, u"Arial", true, true, n % 3 == 0);
    ExpectEscaped(utf8, in);
    ASSERT_TRUE(IsWellFormedUTF8(utf8)) << UnicodeToUTF8(in);
    for (const std::string& x : {RVMakeOOXMLStr(in), RVMakeOOXMLAttrStr(in), RVMakeOOXMLLinkStr(in, n % 2)}) {
      ExpectEscaped(x, in);
      ASSERT_TRUE(IsWellFormedUTF8(x)) << UnicodeToUTF8(in);
    }
    ExpectEscaped(UnicodeToUTF8(RVMakeHTMLAttrStrW(in)), in);
    ExpectEscaped(UnicodeToUTF8(RVMakeXMLStrW(in)), in);
    // RTF text is 8-bit and never leaves a group open or closed.
    std::string rtf = RVMakeRTFUnicodeStr(in, 1252, n % 2);
    for (size_t i = 0; i < rtf.size(); ++i) {
      ASSERT_LT(static_cast<unsigned char>(rtf[i]), 128) << UnicodeToUTF8(in);
      // Skipping the character after a backslash lets an escaped brace pass; a brace met in any
      // other way would open or close a group.
      if (rtf[i] == '\\') ++i;  // the escaped character
      else ASSERT_TRUE(rtf[i] != '{' && rtf[i] != '}') << UnicodeToUTF8(in);
    }
  }
}

TEST(RTFHelpers, BookmarkNames) {
  // Each unfit character becomes its own underscore, so the colon and the blank after it give two.
  EXPECT_EQ(RVMakeBookmarkName(u"Chapter 1: Intro"), u"Chapter_1__Intro");
  EXPECT_EQ(RVMakeBookmarkName(UnicodeString(50, u'x')), UnicodeString(43, u'x'));
  EXPECT_EQ(RVMakeBookmarkName(u"\u00e9t\u00e9-1"), u"\u00e9t\u00e9_1");
}

}  // namespace
