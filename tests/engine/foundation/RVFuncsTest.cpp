// The general engine helpers: numbers, colours by mode, units, URLs, texts, patterned lines,
// rotation transforms and bitmap rotation.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>

#include "FontTypes.h"
#include "Graphics.h"
#include "RVFuncs.h"
#include "RVGrIn.h"
#include "SysUtils.h"

namespace {

// Pins down helper functions mainly by running small tables of inputs and expected results. Some
// tests work through small graphic interfaces defined between them, which answer outline metrics,
// count shapes or switch GDI graphics modes when the helpers call back into them. Drawing is
// judged by reading pixels back from small bitmaps. Several settings and hooks are globals that
// outlive a test, so a test that sets one puts it back to 0, false or nullptr at its end; a
// left-over value could change what later tests see.
TEST(RVFuncs, RomanAndAlphabeticNumbers) {
  struct Case {
    Integer n;
    // The letters count in base 26 without a zero digit, as spreadsheet columns do: 702 is 26 * 26
    // + 26, so ZZ, and 703 is 676 + 26 + 1, so AAA. Zero and negative numbers have no form in
    // either system and give a question mark.
    const char16_t *roman, *alpha;
  } cases[] = {{1994, u"MCMXCIV", u"BXR"}, {0, u"?", u"?"}, {-3, u"?", u"?"}, {4, u"IV", u"D"},
               {4000, u"MMMM", u"EWV"},   {26, u"XXVI", u"Z"}, {27, u"XXVII", u"AA"}, {702, u"DCCII", u"ZZ"},
               {703, u"DCCIII", u"AAA"}};
  for (const auto& c : cases) {
    EXPECT_EQ(RVIntToRoman(c.n), c.roman) << c.n;
    EXPECT_EQ(RVIntToAlpha(c.n), c.alpha) << c.n;
  }
}

TEST(RVFuncs, SmallValues) {
  // Indexed by n. The result goes to the nearest whole number: 2 gives 1.33 and so 1, while 4
  // gives 2.67 and so 3.
  const Integer twoThirds[] = {0, 1, 1, 2, 3, 3, 4};
  for (Integer n = 0; n <= 6; ++n) EXPECT_EQ(RVRoundTwoThirds(n), twoThirds[n]) << n;
  struct {
    // The pairs 22 and 23, then 37 and 38, sit on both sides of the steps in thickness. Negative
    // sizes count by their absolute value.
    Integer size, thickness;
  } lines[] = {{10, 1}, {22, 1}, {-22, 1}, {23, 2}, {37, 2}, {38, 3}, {-40, 3}};
  for (const auto& l : lines) EXPECT_EQ(RVGetDefaultLineThickness(l.size), l.thickness) << l.size;
  EXPECT_EQ(RVSign(-5), -1);
  EXPECT_EQ(RVSign(0), 0);
  EXPECT_EQ(RVZeroIfNegative(-2), 0);
  EXPECT_TRUE(RVPointInRect(0, 0, 0, 0, 10, 5));
  // The left and top edges belong to the rectangle, the right and bottom ones do not, so
  // rectangles that touch share no point.
  EXPECT_FALSE(RVPointInRect(10, 0, 0, 0, 10, 5));
  EXPECT_FALSE(RVPointInRect(0, 5, 0, 0, 10, 5));
  EXPECT_EQ(RVHexDigitValue(u'f'), 15);
  EXPECT_FALSE(RVIsHexDigit(u'g'));
}

TEST(RVFuncs, OpacityToAlpha) {
  struct {
    // Full opacity is 100000 and maps to 255, rounded to nearest: 50000 gives 127.5 and so 128,
    // 1000 gives 2.55 and so 3. Values outside the range are clamped to 0 or 255.
    Integer opacity, alpha;
  } cases[] = {{50000, 128}, {99999, 255}, {0, 0}, {-1, 0}, {100000, 255}, {250000, 255}, {1000, 3}};
  for (const auto& c : cases) EXPECT_EQ(RVOpacityToAlpha(c.opacity), c.alpha) << c.opacity;
}

TEST(RVFuncs, ColoursByMode) {
  struct Case {
    TColor color;
    TRVColorMode mode;
    // Text and background can part ways for the same colour: clWindow in black and white gives
    // black as a text colour but white as a background. The printer and grey modes turn system
    // colours into fixed values, the two colour modes leave them symbolic, and clNone passes
    // through unchanged.
    TColor fore, back;
  } cases[] = {
      {clWindow, rvcmBlackAndWhite, clBlack, clWhite},   {TColor(0xFFFFFF), rvcmBlackAndWhite, clWhite, clWhite},
      {clRed, rvcmBlackOnWhite, clBlack, clWhite},       {clNone, rvcmBlackAndWhite, clNone, clNone},
      {clBtnFace, rvcmPrinterColor, 0xC0C0C0, 0xC0C0C0}, {clWindowText, rvcmPrinterColor, 0, 0},
      {clBtnShadow, rvcmPrinterColor, 0x808080, 0x808080}, {clRed, rvcmPrinterColor, clRed, clRed},
      {clBlue, rvcmGrayScale, TColor(RGB(28, 28, 28)), TColor(RGB(28, 28, 28))},
      {clWindow, rvcmGrayScale, clWhite, clWhite},       {clHighlight, rvcmColor, clHighlight, clHighlight},
      {clHighlight, rvcmVCLThemeColor, clHighlight, clHighlight},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RVGetColorForMode(nullptr, c.color, c.mode), c.fore) << std::hex << c.color << " " << c.mode;
    EXPECT_EQ(RVGetBackColorForMode(nullptr, c.color, c.mode), c.back) << std::hex << c.color << " " << c.mode;
  }
  EXPECT_EQ(RVGetColorLuminance(clWhite), 255);
  // Scaling multiplies, so black stays black at any factor, and clNone has no luminance to scale.
  EXPECT_EQ(RVScaleColorLuminance(clBlack, 2.0), clBlack);
  EXPECT_EQ(RVScaleColorLuminance(clNone, 0.5), clNone);
  TColor darker = RVScaleColorLuminance(TColor(RGB(200, 100, 100)), 0.5);
  EXPECT_LT(RVGetColorLuminance(darker), RVGetColorLuminance(TColor(RGB(200, 100, 100))));
  EXPECT_GT(GetRValue(darker), GetGValue(darker));  // the hue stays red
}

TEST(RVFuncs, UnitsAndScaling) {
  // 2.54 cm is one inch, which is 1440 twips. By the same measure a pixel at 96 per inch is 15
  // twips and a point is 20.
  EXPECT_EQ(RVUnitsToTwips(rvuCentimeters, 96, 2.54L), 1440);
  EXPECT_EQ(RVUnitsToTwips(rvuPixels, 96, 1), 15);
  EXPECT_EQ(RVUnitsToTwips(rvuPoints, 96, 1), 20);
  EXPECT_NEAR(double(RVTwipsToUnits(1440, rvuMillimeters, 96)), 25.4, 1e-9);
  EXPECT_NEAR(double(RVConvertUnits(rvuInches, rvuPicas, 96, 2)), 12, 1e-9);
  EXPECT_EQ(RVUnitsToPixels(rvuPoints, 96, 96, 72), 96);
  // The second argument is the density the pixel unit is counted in, the third the density of the
  // result: 96 pixels at 96 per inch are one inch, so 600 at 600 per inch.
  EXPECT_EQ(RVUnitsToPixels(rvuPixels, 96, 600, 96), 600);
  // Lengths beyond 32 bits stop at the ends of the range rather than change sign.
  EXPECT_EQ(RVUnitsToTwips(rvuInches, 96, 1e7L), MaxInt);
  // The lowest 32-bit value is written as -MaxInt - 1 because negating a positive literal of that
  // size would not fit in 32 bits.
  EXPECT_EQ(RVUnitsToTwips(rvuInches, 96, -1e7L), -MaxInt - 1);
  EXPECT_EQ(RVUnitsToPixels(rvuInches, 96, 600, 1e7L), MaxInt);
  // Screen density is 96 both ways, the device has 600 across and 300 down, and the document
  // counts 72 per inch. Unequal device densities make a mix-up of X and Y show: 10 screen pixels
  // become 62.5 across but 31.25 down.
  TRVScreenAndDevice sad{96, 96, 600, 300, 72};
  EXPECT_EQ(RVScreenToDeviceX(10, sad), 63);  // 62.5, halves away from zero
  EXPECT_EQ(RVScreenToDeviceY(10, sad), 31);
  EXPECT_EQ(RVDocumentToDeviceX(72, sad), 600);
  EXPECT_EQ(RVDeviceToScreenX(600, sad), 96);
  TRect r(0, 0, 600, 300);
  RVDeviceToScreenRect(r, sad);
  EXPECT_EQ(r, Rect(0, 0, 96, 96));
  EXPECT_EQ(RVGetScreenPPI(nullptr), 96);
  // A value other than 0 replaces the screen density that is otherwise reported. It must return to
  // 0 below, as it is global.
  RVScreenPPIOverride = 120;
  EXPECT_EQ(RVGetScreenPPI(nullptr), 120);
  RVScreenPPIOverride = 0;
  EXPECT_EQ(RVScaleToPPI(10, 144), 15);
}

TEST(RVFuncs, Urls) {
  struct {
    const char16_t *in, *out;
    // Decides whether escaped line breaks decode; when false, %0D and %0A stay as escapes. Among
    // the byte cases, %ED%A0%80 would be a surrogate, %C0%AF an overlong slash and %F4%90%80%80 a
    // code point above U+10FFFF, none of which is valid UTF-8.
    bool lineBreaks;
  } decode[] = {{u"a+b", u"a b", false},          {u"%41+", u"A ", false},
                {u"%C3%A9", u"\u00e9", false},     {u"%0D%0A", u"%0D%0A", false},
                {u"%0D%0A", u"\r\n", true},        {u"x%4", u"x%4", false},
                {u"%zz%41", u"%zzA", false},       {u"%E2%82%AC+%41", u"\u20ac A", false},
                // Bytes that are no UTF-8 keep their escapes; the well-formed ones around them decode.
                {u"caf%E9.txt", u"caf%E9.txt", false}, {u"%c3%a9%e9", u"\u00e9%e9", false},
                {u"%C3", u"%C3", false},           {u"%C3%41", u"%C3A", false},
                {u"%ED%A0%80", u"%ED%A0%80", false}, {u"%C0%AF", u"%C0%AF", false},
                {u"%F0%9F%98%80", u"\U0001F600", false}, {u"%F4%90%80%80", u"%F4%90%80%80", false}};
  for (const auto& d : decode) EXPECT_EQ(RVDecodeURL(d.in, d.lineBreaks), d.out) << UnicodeToUTF8(d.in);
  EXPECT_EQ(RVEncodeURL(u"a b\"%+\r\nc"), u"a%20b%22%25%2B%0D%0Ac");
  // Whatever a text holds, encoding and decoding with line breaks give it back.
  std::mt19937 rng(3);
  // With the percent sign and the digits 4 and 1 a text can hold a literal %41, which must come
  // back as those three characters and not as A. The last two entries are surrogate halves, which
  // may turn up unpaired.
  const char16_t alphabet[] = {u'a', u' ', u'%', u'+', u'"', u'\r', u'\n', u'4', u'1', 0xE9, 0xD800, 0xDC00};
  for (int n = 0; n < 2000; ++n) {
    UnicodeString s(rng() % 10, u' ');
    for (auto& c : s) c = alphabet[rng() % (sizeof alphabet / sizeof alphabet[0])];
    ASSERT_EQ(RVDecodeURL(RVEncodeURL(s), true), s) << UnicodeToUTF8(s);
  }
  // Escaped bytes, well-formed UTF-8 or not: well-formed runs decode, nothing becomes U+FFFD.
  for (int n = 0; n < 2000; ++n) {
    std::string bytes(rng() % 6, '\0');
    UnicodeString escaped;
    for (auto& b : bytes) {
      // A mix of ASCII, continuation bytes, lead bytes and 0xFF, which never occurs in UTF-8, so
      // random strings hit both complete and broken sequences.
      static const unsigned char pool[] = {0x41, 0x80, 0xA9, 0xBF, 0xC3, 0xE2, 0x82, 0xAC, 0xED, 0xF0, 0x9F, 0xFF};
      b = static_cast<char>(pool[rng() % sizeof pool]);
      // The cast keeps bytes from 0x80 up from turning negative, which would not give two hex
      // digits.
      escaped += u"%" + IntToHex(static_cast<unsigned char>(b), 2);
    }
    UnicodeString decoded = RVDecodeURL(escaped, false);
    // U+FFFD itself would need the byte 0xEF, which the pool lacks, so finding it can only mean
    // that a broken byte was replaced.
    ASSERT_EQ(decoded.find(u'\uFFFD'), UnicodeString::npos) << UnicodeToUTF8(escaped);
    // Bytes that survive the trip to UTF-16 and back count as well-formed, and then the decoder
    // must agree with the plain conversion. For other bytes only the check above applies.
    if (UnicodeToUTF8(UTF8ToUnicode(bytes)) == bytes) {
      ASSERT_EQ(decoded, UTF8ToUnicode(bytes)) << UnicodeToUTF8(escaped);
    }
  }
  // Unlike the full encoder, this one changes the space and leaves quotes, percent signs and plus
  // signs alone.
  EXPECT_EQ(RVEncodeURLBlanks(u"a b\"%+"), u"a%20b\"%+");
  EXPECT_EQ(RVFileURLToPath(u"file:///C:/dir/a.txt"), u"C:/dir/a.txt");
  // The scheme matches in any letter case. The slash after the empty host stays as the root here,
  // but is dropped before a drive letter as in the case above.
  EXPECT_EQ(RVFileURLToPath(u"FILE:///home/u/a.txt"), u"/home/u/a.txt");
  EXPECT_EQ(RVFileURLToPath(u"file:\\\\srv\\share\\x"), u"/srv/share/x");
  EXPECT_EQ(RVFileURLToPath(u"http://example/x"), u"http://example/x");
}

TEST(RVFuncs, Texts) {
  EXPECT_EQ(RVReplaceControlCharsA(std::string("a\tb\x01", 4)), "a\tb?");
  // A line feed is replaced here although a tab is kept; the XML variant below keeps tab, line
  // feed and carriage return.
  EXPECT_EQ(RVReplaceControlCharsW(u"a\tb\x01\n\uFFFE"), u"a\tb???");
  EXPECT_EQ(RVReplaceXMLInvalidChars(u"\t\n\r\x0B\x0C\x01\uFFFF"), u"\t\n\r????");
  EXPECT_EQ(RVEscapeXMLText(u"<a href=\"x\">&'\x02"), u"&lt;a href=&quot;x&quot;&gt;&amp;&apos;?");
  // A tab becomes a fixed number of spaces, not a jump to the next tab stop; with 0 it vanishes.
  EXPECT_EQ(RVReplaceTabs(u"a\tb", 2), u"a  b");
  EXPECT_EQ(RVReplaceTabs(u"a\tb", 0), u"ab");
  UnicodeString s = u"a,b;c";
  TRVAnsiCharSet set;
  set.set(',');
  set.set(';');
  RVReplaceCharsInSet(s, u'_', set);
  EXPECT_EQ(s, u"a_b_c");
  UnicodeString w;
  RVAppendWithSpaceW(w, u"x");
  // An empty part adds no separator, so a single space stands between x and y.
  RVAppendWithSpaceW(w, u"");
  RVAppendWithSpaceW(w, u"y");
  EXPECT_EQ(w, u"x y");
  std::string a = "p", b = "q";
  RVSwapAnsiStrings(a, b);
  EXPECT_EQ(a, "q");
  EXPECT_TRUE(RVIsHorizontalFontName(u"Arial"));
  // On Windows a leading @ marks the variant of a font meant for vertical text.
  EXPECT_FALSE(RVIsHorizontalFontName(u"@MS Mincho"));
  EXPECT_FALSE(RVIsHorizontalFontName(u""));
}

TEST(RVFuncs, PlatformQueriesFallBackWithoutTheirLayers) {
  EXPECT_EQ(RVGetCursorPos(), Point(0, 0));
  RVCursorPosHook = [](TPoint& p) {
    p = Point(5, 7);
    return true;
  };
  EXPECT_EQ(RVGetCursorPos(), Point(5, 7));
  // A hook that returns false reports failure, and the result is the origin, just as without a
  // hook.
  RVCursorPosHook = [](TPoint&) { return false; };
  EXPECT_EQ(RVGetCursorPos(), Point(0, 0));
  RVCursorPosHook = nullptr;
  EXPECT_FALSE(RVPrinterSupportsCopies(2));
  // The hook gives the largest number of copies, so 3 is accepted and 4 is not. Without a hook
  // even 2 copies are refused.
  RVPrinterCopiesHook = [] { return Integer(3); };
  EXPECT_TRUE(RVPrinterSupportsCopies(3));
  EXPECT_FALSE(RVPrinterSupportsCopies(4));
  RVPrinterCopiesHook = nullptr;
  EXPECT_TRUE(RVGetAsyncShiftState().Empty());
  RVAsyncShiftStateHook = [] { return TShiftState{ssCtrl, ssAlt, ssLeft}; };
  EXPECT_EQ(RVGetAsyncShiftState().Bits(), (TShiftState{ssAlt, ssCtrl}).Bits());  // mouse buttons are not keys
  RVAsyncShiftStateHook = nullptr;
}

namespace {
// Answers outline metrics like a font would: the record plus a tail of names, or none at all.
class TOutlineMetricsStub : public TRVGraphicInterface {
 public:
  bool HasOutline = true;
  int32_t Underscore = 0;
  // Follows the two-step protocol of the Windows call: a null buffer asks for the size in bytes, a
  // second call fills the block. A result of 0 means there are no outline metrics or the buffer is
  // too small.
  Cardinal GetOutlineTextMetrics(TCanvas*, Cardinal Size, OUTLINETEXTMETRICW* POTM) override {
    const Cardinal need = sizeof(OUTLINETEXTMETRICW) + 8;
    if (!HasOutline) return 0;
    if (!POTM) return need;
    if (Size < need) return 0;
    POTM->otmSize = need;
    POTM->otmsUnderscoreSize = Underscore;
    // Marks the last byte of the tail, so the test can tell that the whole block came back and not
    // just the fixed record.
    reinterpret_cast<char*>(POTM)[need - 1] = 'x';
    return need;
  }
};
}  // namespace

TEST(RVFuncs, OutlineTextMetricsBlock) {
  TBitmap bmp(4, 4);
  TOutlineMetricsStub gi;
  auto otm = RVGetOutlineTextMetrics(bmp.Canvas(), &gi);
  ASSERT_NE(otm, nullptr);
  EXPECT_EQ(otm->otmSize, sizeof(OUTLINETEXTMETRICW) + 8);
  EXPECT_EQ(otm->otmsUnderscoreSize, 1);  // a font's 0 would draw no underline at all
  EXPECT_EQ(reinterpret_cast<const char*>(otm.get())[otm->otmSize - 1], 'x');
  gi.Underscore = 3;
  EXPECT_EQ(RVGetOutlineTextMetrics(bmp.Canvas(), &gi)->otmsUnderscoreSize, 3);
  gi.HasOutline = false;
  EXPECT_EQ(RVGetOutlineTextMetrics(bmp.Canvas(), &gi), nullptr);
  EXPECT_EQ(RVGetOutlineTextMetrics(nullptr, &gi), nullptr);
}

TEST(RVFuncs, HintAttributes) {
  // The first of two spaces becomes a non-breaking one, since HTML would otherwise fold them; a
  // single space stays plain.
  EXPECT_EQ(RVMakeHintAttribute(rvsfHTML, u"a \"b\"  <c>"), u"title=\"a &quot;b&quot;&nbsp; &lt;c&gt;\"");
  // The RTF switch encloses the text in double quotes, so those inside become single quotes and
  // cannot end it early.
  EXPECT_EQ(RVMakeHintAttribute(rvsfRTF, u"say \"hi\""), u"\\o \"say 'hi'\"");
  EXPECT_EQ(RVMakeHintAttribute(rvsfDocX, u"a&b"), u"w:tooltip=\"a&amp;b\"");
  // This global switches DocX from an attribute to field syntax. The XML escaping is the same in
  // both.
  RVDocXHyperlinksAsFields = true;
  EXPECT_EQ(RVMakeHintAttribute(rvsfDocX, u"a&b"), u"\\o \"a&amp;b\"");
  RVDocXHyperlinksAsFields = false;
  // Plain text has no attribute syntax, so the hint comes back as it is. An empty hint gives an
  // empty string, not an empty title.
  EXPECT_EQ(RVMakeHintAttribute(rvsfText, u"a&b"), u"a&b");
  EXPECT_EQ(RVMakeHintAttribute(rvsfHTML, u""), u"");
}

TEST(RVFuncs, RotationTransforms) {
  struct Case {
    TRVDocRotation rot;
    // Modes 0, 1 and 2 shift the content by none, half or all of the free space. Without rotation
    // or at a half turn that space is 20 - 4 = 16, hence steps of 8; at a quarter turn it is 10 -
    // 4 = 6, hence steps of 3.
    Integer mode;
    float m11, m12, m21, m22, dx, dy;
  } cases[] = {
      {rvrotNone, 0, 1, 0, 0, 1, 0, 0},     {rvrotNone, 1, 1, 0, 0, 1, 0, 8},    {rvrotNone, 2, 1, 0, 0, 1, 0, 16},
      {rvrot90, 0, 0, 1, -1, 0, 7, -1},     {rvrot90, 1, 0, 1, -1, 0, 4, -1},    {rvrot90, 2, 0, 1, -1, 0, 1, -1},
      {rvrot180, 0, -1, 0, 0, -1, 8, 16},   {rvrot180, 1, -1, 0, 0, -1, 8, 8},   {rvrot180, 2, -1, 0, 0, -1, 8, 0},
      {rvrot270, 0, 0, -1, 1, 0, 1, 17},    {rvrot270, 1, 0, -1, 1, 0, 4, 17},   {rvrot270, 2, 0, -1, 1, 0, 7, 17},
  };
  for (const auto& c : cases) {
    XFORM xf;
    RVGetRotationTransform(xf, c.rot, 1, 2, 10, 20, 4, c.mode);
    // Exact comparison of floats works because the expected values are small whole numbers, which
    // a float holds exactly.
    EXPECT_EQ(xf.eM11, c.m11);
    EXPECT_EQ(xf.eM12, c.m12);
    EXPECT_EQ(xf.eM21, c.m21);
    EXPECT_EQ(xf.eM22, c.m22);
    EXPECT_EQ(xf.eDx, c.dx) << c.rot << " mode " << c.mode;
    EXPECT_EQ(xf.eDy, c.dy) << c.rot << " mode " << c.mode;
  }
}

// A graphic interface with the mapping side filled in from the platform, as the GDI
// implementation does, for the helpers that switch graphics modes.
class MappingGrIn : public TRVGraphicInterface {
 public:
  // Returns whether the canvas was in advanced mode before the call, not whether the call
  // succeeded. The transform is reset first because GDI refuses to leave advanced mode while it is
  // not the identity.
  Boolean SetGraphicsMode(TCanvas* c, Boolean advanced) override {
    if (!advanced) ::ModifyWorldTransform(c->GetHandle(), nullptr, MWT_IDENTITY);  // GDI keeps it otherwise
    int old = ::SetGraphicsMode(c->GetHandle(), advanced ? GM_ADVANCED : GM_COMPATIBLE);
    return old == GM_ADVANCED;
  }
  Boolean SetWorldTransform(TCanvas* c, const XFORM& xf) override { return ::SetWorldTransform(c->GetHandle(), &xf); }
};

class PatternLines : public ::testing::Test {
 protected:
  // Besides running before each test, this is called inside tests to wipe the previous line, so it
  // must stay repeatable.
  void SetUp() override {
    bmp.SetSize(40, 12);
    bmp.Canvas()->Brush()->SetColor(clWhite);
    bmp.Canvas()->FillRect(Rect(0, 0, 40, 12));
  }
  // Turns the first n pixels of a row into text, a dot for white and a hash for any other colour,
  // so a mismatch shows the pattern itself.
  std::string Row(int y, int n = 24) {
    std::string s;
    for (int x = 0; x < n; ++x) s += bmp.Canvas()->GetPixel(x, y) == clWhite ? '.' : '#';
    return s;
  }
  TRVGraphicInterface gi;
  TBitmap bmp;
};

TEST_F(PatternLines, ThicknessAndPatterns) {
  struct Case {
    // A baseLength of 0 lets the dashes follow the thickness. In the two cases that set it, it is
    // the period: 8 gives 4 on and 4 off, 6 gives 4 on and 2 off. In the last row the final dash
    // is cut to 2 pixels, as the line ends at 20.
    Integer pattern, thickness, baseLength;
    const char* row;  // the row at y = 5
  } cases[] = {
      {0, 1, 0, "####################...."},
      {0, 3, 0, "####################...."},
      {1, 1, 0, "#.#.#.#.#.#.#.#.#.#....."},
      {2, 2, 0, "##..##..##..##..##......"},
      {3, 1, 0, "##.##.##.##.##.##.##...."},
      {4, 1, 0, "##.#.##.#.##.#.##.#....."},
      {5, 1, 0, "##.#.#.##.#.#.##.#.#...."},
      {6, 2, 0, "##....##....##....##...."},
      {2, 1, 8, "####....####....####...."},
      {3, 1, 6, "####..####..####..##...."},
  };
  for (const auto& c : cases) {
    SetUp();
    RVDrawPatternHLine(bmp.Canvas(), clBlack, c.pattern, c.thickness, 0, 20, 5, c.baseLength, &gi);
    EXPECT_EQ(Row(5), c.row) << "pattern " << c.pattern << " T " << c.thickness;
  }
  // The thickness spans rows from y - T div 2.
  SetUp();
  RVDrawPatternHLine(bmp.Canvas(), clBlack, 0, 3, 0, 20, 5, 0, &gi);
  // With T = 3 the line starts at 5 - 3 div 2 = 4 and covers rows 4 to 6, so rows 3 and 7 stay
  // white.
  EXPECT_EQ(Row(3, 2), "..");
  EXPECT_EQ(Row(4, 2), "##");
  EXPECT_EQ(Row(6, 2), "##");
  EXPECT_EQ(Row(7, 2), "..");
}

namespace {
// Counts the shapes a pattern line asks for; far more than a short line needs means that the
// walk along the line has lost its way.
class CountingGrIn : public TRVGraphicInterface {
 public:
  int Shapes = 0;
  // Starts at the lowest value so that the first shape sets it.
  Integer MaxRight = INT32_MIN;
  void Rectangle(Pointer, Integer x1, Integer, Integer x2, Integer) override { Count(x1, x2); }
  void Ellipse(Pointer, Integer x1, Integer, Integer x2, Integer) override { Count(x1, x2); }
  void Count(Integer x1, Integer x2) {
    // Throwing ends a walk that would otherwise never stop; a failed expectation alone would let
    // it go on.
    if (++Shapes > 100) throw std::runtime_error("runaway pattern line");
    // A right end that wrapped past the top of the range would turn negative and fall below the
    // left one.
    EXPECT_LE(x1, x2);
    MaxRight = std::max(MaxRight, x2);
  }
};
}  // namespace

TEST_F(PatternLines, EndsOfTheCoordinateRange) {
  // The bitmap shows the last coordinates of the range (only what can show is walked).
  SetWindowOrgEx(bmp.Canvas()->GetHandle(), MaxInt - 30, 0, nullptr);
  for (Integer pattern = 1; pattern <= 6; ++pattern) {
    CountingGrIn counting;
    // Ten pixels up to the last coordinate: a few shapes, none reaching back to the left.
    EXPECT_NO_THROW(RVDrawPatternHLine(bmp.Canvas(), clBlack, pattern, 4, MaxInt - 10, MaxInt, 5, 0, &counting))
        << pattern;
    EXPECT_GE(counting.Shapes, 1) << pattern;
    EXPECT_LE(counting.Shapes, 3) << pattern;
    // A right end beyond the start of the line proves that something was drawn on the line itself
    // and not at wrapped coordinates.
    EXPECT_GT(counting.MaxRight, MaxInt - 10) << pattern;
  }
  // A thickness near the top of the range spans rows without wrapping.
  SetWindowOrgEx(bmp.Canvas()->GetHandle(), 0, 0, nullptr);
  CountingGrIn counting;
  // The top row is MaxInt - MaxInt div 2 = 1073741824, and adding the thickness to it exceeds 32
  // bits.
  EXPECT_NO_THROW(RVDrawPatternHLine(bmp.Canvas(), clBlack, 0, MaxInt, 0, 20, MaxInt, 0, &counting));
  EXPECT_EQ(counting.Shapes, 1);
}

TEST_F(PatternLines, LineBetweenNearestCorners) {
  // The helper below takes no colour or width, so the pen has to be set beforehand.
  gi.SetPen(bmp.Canvas(), clBlack, 1, psSolid);
  // Right edge of the first (x 10) to the left edge of the second (x 20); bottom 3 to top 8.
  RVDrawLineBetweenNearestCorners(&gi, bmp.Canvas(), Rect(0, 0, 10, 3), Rect(20, 8, 30, 11));
  EXPECT_NE(bmp.Canvas()->GetPixel(10, 3), clWhite);
  EXPECT_EQ(bmp.Canvas()->GetPixel(20, 8), clWhite);  // the end point is not drawn
}

TEST_F(PatternLines, DrawOrPrintGraphic) {
  TBitmap pic(2, 2);
  pic.Canvas()->Brush()->SetColor(clRed);
  pic.Canvas()->FillRect(Rect(0, 0, 2, 2));
  TRVScreenAndDevice sad{96, 96, 192, 192, 96};
  // The size of -1 stands for the picture's own, scaled from screen to device density: 2 * 192 /
  // 96 = 4 pixels.
  RVDrawOrPrintGraphic(bmp.Canvas(), 0, 0, &gi, false, &pic, &sad, -1, -1);  // printed 4 x 4
  EXPECT_EQ(bmp.Canvas()->GetPixel(3, 3), clRed);
  EXPECT_EQ(bmp.Canvas()->GetPixel(4, 4), clWhite);
  // The last argument, 5, is the width: columns 10 to 14 are painted and 15 is not.
  RVDrawOrPrintGraphic(bmp.Canvas(), 10, 0, &gi, true, &pic, nullptr, 3, 5);
  EXPECT_EQ(bmp.Canvas()->GetPixel(14, 2), clRed);
  EXPECT_EQ(bmp.Canvas()->GetPixel(15, 2), clWhite);
}

// A 6 x 5 bitmap whose inner 4 x 3 area holds a marker pixel at inner (0, 0), i.e. (1, 1).
TBitmap* MarkedBitmap() {
  // The caller owns the bitmap and deletes it.
  auto* b = new TBitmap(6, 5);
  b->Canvas()->Brush()->SetColor(clWhite);
  b->Canvas()->FillRect(Rect(0, 0, 6, 5));
  b->Canvas()->Brush()->SetColor(clBlue);
  b->Canvas()->FrameRect(Rect(0, 0, 6, 5));  // the frame that rotation drops
  b->Canvas()->SetPixel(1, 1, clRed);
  return b;
}

TEST(RVRotateBitmap, QuarterAndHalfTurnsDropTheFrame) {
  struct Case {
    TRVDocRotation rot;
    // The size is that of the inner 4 x 3 area, with the sides swapped at quarter turns. rvrot90
    // turns counterclockwise: inner (x, y) goes to (y, 3 - x), so the marker at the top left lands
    // at the bottom left, (0, 3). rvrot270 takes it to the top right, (2, 0).
    Integer w, h, mx, my;  // new size and where the marker lands
  } cases[] = {{rvrot90, 3, 4, 0, 3}, {rvrot180, 4, 3, 3, 2}, {rvrot270, 3, 4, 2, 0}};
  MappingGrIn gi;
  for (const auto& c : cases) {
    TBitmap* b = MarkedBitmap();
    RVRotateBitmap(b, c.rot, &gi);
    // Asserted rather than expected, since the pixel loop below relies on the new size.
    ASSERT_EQ(b->GetWidth(), c.w) << c.rot;
    ASSERT_EQ(b->GetHeight(), c.h) << c.rot;
    int red = 0, blue = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        TColor px = b->Canvas()->GetPixel(x, y);
        red += px == clRed;
        blue += px == clBlue;
      }
    // Exactly one red pixel means the marker was neither lost nor smeared, and no blue means that
    // nothing of the frame came along.
    EXPECT_EQ(red, 1) << c.rot;
    EXPECT_EQ(blue, 0) << c.rot;
    EXPECT_EQ(b->Canvas()->GetPixel(c.mx, c.my), clRed) << c.rot;
    delete b;
  }
  TBitmap* b = MarkedBitmap();
  // Remembers the pointer so the check below would notice a bitmap swapped for a new one when
  // there is nothing to rotate.
  TBitmap* same = b;
  RVRotateBitmap(b, rvrotNone, &gi);
  EXPECT_EQ(b, same);
  delete b;
}

}  // namespace
