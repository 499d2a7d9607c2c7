// Font matching, metrics from the font tables, faces copied under a family of their own, and the
// shaper's clusters and order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fontconfig/fontconfig.h>

#include "FontEngine.h"
#include "SysUtils.h"
#include "TextShaper.h"

namespace {

LOGFONTW MakeLogFont(const char16_t* face, int height, int weight = FW_NORMAL, bool italic = false) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  return lf;
}

int RoundScaled(double design, int ppem, int upem) { return int(std::floor(design * ppem / upem + 0.5)); }

}  // namespace

TEST(FontEngine, ArialResolvesToLiberationSansWithTableMetrics) {
  // 10 pt at 96 dpi.
  auto font = TFontInstance::Get(MakeLogFont(u"Arial", -13));
  const TFontFace& f = *font->Face();
  EXPECT_EQ(f.FamilyName, u"Liberation Sans");
  EXPECT_EQ(font->PixelsPerEm(), 13);
  const TEXTMETRICW& tm = font->Metrics();
  int upem = f.UnitsPerEm();
  EXPECT_EQ(tm.tmAscent, RoundScaled(f.OS2.usWinAscent, 13, upem));
  EXPECT_EQ(tm.tmDescent, RoundScaled(f.OS2.usWinDescent, 13, upem));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 13);
  EXPECT_GE(tm.tmExternalLeading, 0);
  // The weighted average of a..z and the space, not the table's plain average.
  static const int weights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                                  56, 17, 4,  49, 56, 71, 31, 10, 18, 3, 18, 2,  166};
  double sum = 0;
  for (int i = 0; i < 27; ++i) sum += weights[i] * f.DesignAdvance(f.GlyphOf(i < 26 ? 'a' + i : ' '));
  EXPECT_EQ(tm.tmAveCharWidth, RoundScaled(sum / 1000.0, 13, upem));
  EXPECT_EQ(tm.tmMaxCharWidth, RoundScaled(f.Head.xMax - f.Head.xMin, 13, upem));  // the bounding box
  EXPECT_EQ(tm.tmWeight, FW_NORMAL);
  EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_SWISS);
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);  // variable pitch
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);

  std::vector<uint8_t> buf(font->OutlineMetrics(0, nullptr));
  ASSERT_GT(buf.size(), sizeof(OUTLINETEXTMETRICW));
  auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buf.data());
  EXPECT_EQ(font->OutlineMetrics(uint32_t(buf.size()), otm), buf.size());
  EXPECT_EQ(font->OutlineMetrics(uint32_t(buf.size()) - 1, otm), 0u);
  EXPECT_EQ(otm->otmEMSquare, uint32_t(upem));
  EXPECT_EQ(otm->otmsUnderscorePosition, RoundScaled(f.Post.underlinePosition, 13, upem));
  EXPECT_EQ(otm->otmsStrikeoutPosition, RoundScaled(f.OS2.yStrikeoutPosition, 13, upem));
  EXPECT_EQ(otm->otmptSubscriptSize.y, RoundScaled(f.OS2.ySubscriptYSize, 13, upem));
  EXPECT_EQ(otm->otmptSuperscriptOffset.y, RoundScaled(f.OS2.ySuperscriptYOffset, 13, upem));
  auto* family = reinterpret_cast<const char16_t*>(buf.data() + otm->otmpFamilyName);
  EXPECT_EQ(UnicodeString(family), u"Liberation Sans");
}

TEST(FontEngine, TheSystemsSubstitutesStandForItsDialogAndRasterFaces) {
  // The names that no font file carries take the faces the system puts in their place.
  for (const char16_t* name : {u"MS Sans Serif", u"Microsoft Sans Serif", u"MS Shell Dlg"})
    EXPECT_EQ(TFontInstance::Get(MakeLogFont(name, -11))->Face()->FamilyName, u"Liberation Sans");
  EXPECT_EQ(TFontInstance::Get(MakeLogFont(u"MS Serif", -11))->Face()->FamilyName, u"Liberation Serif");
}

TEST(FontEngine, HeightsWeightsAndWidths) {
  auto cell = TFontInstance::Get(MakeLogFont(u"Arial", 15));
  // A positive height is the cell: ascent + descent of the table.
  EXPECT_NEAR(cell->Metrics().tmHeight, 15, 1);
  EXPECT_EQ(cell->PixelsPerEm(), 13);

  auto bold = TFontInstance::Get(MakeLogFont(u"Times New Roman", -20, FW_BOLD, true));
  EXPECT_EQ(bold->Face()->FamilyName, u"Liberation Serif");
  EXPECT_GE(bold->Face()->OS2.usWeightClass, 700);
  EXPECT_EQ(bold->Metrics().tmWeight, FW_BOLD);
  EXPECT_NE(bold->Metrics().tmItalic, 0);
  EXPECT_EQ(bold->Metrics().tmPitchAndFamily & 0xF0, FF_ROMAN);

  auto mono = TFontInstance::Get(MakeLogFont(u"Courier New", -13));
  EXPECT_EQ(mono->Metrics().tmPitchAndFamily & (0xF0 | TMPF_FIXED_PITCH), FF_MODERN);

  // Width scales horizontally against the average character width.
  LOGFONTW wide = MakeLogFont(u"Arial", -13);
  wide.lfWidth = cell->Metrics().tmAveCharWidth * 2;
  auto w = TFontInstance::Get(wide);
  EXPECT_NEAR(w->Metrics().tmAveCharWidth, wide.lfWidth, 1);
  EXPECT_EQ(w->Metrics().tmHeight, TFontInstance::Get(MakeLogFont(u"Arial", -13))->Metrics().tmHeight);
  // The outline metrics' horizontal lengths widen with it, the vertical ones do not.
  auto outline = [](const TFontInstance& font) {
    std::vector<uint8_t> buf(font.OutlineMetrics(0, nullptr));
    font.OutlineMetrics(uint32_t(buf.size()), reinterpret_cast<OUTLINETEXTMETRICW*>(buf.data()));
    return *reinterpret_cast<OUTLINETEXTMETRICW*>(buf.data());
  };
  OUTLINETEXTMETRICW narrow = outline(*TFontInstance::Get(MakeLogFont(u"Arial", -13))), widened = outline(*w);
  EXPECT_NEAR(widened.otmrcFontBox.right, narrow.otmrcFontBox.right * w->XScale(), 1);
  EXPECT_NEAR(widened.otmptSubscriptSize.x, narrow.otmptSubscriptSize.x * w->XScale(), 1);
  EXPECT_EQ(widened.otmrcFontBox.top, narrow.otmrcFontBox.top);
  EXPECT_EQ(widened.otmptSubscriptSize.y, narrow.otmptSubscriptSize.y);

  LOGFONTW vertical = MakeLogFont(u"@Arial", -13);
  EXPECT_EQ(TFontInstance::Get(vertical)->Face()->FamilyName, u"Liberation Sans");
}

TEST(FontEngine, LatinAdvancesAreAdditiveAndRounded) {
  auto font = TFontInstance::Get(MakeLogFont(u"Arial", -13));
  const TFontFace& f = *font->Face();
  TShapedText t;
  const std::u16string s = u"Hello, office fi";
  RVShapeText(*font, s.data(), int(s.size()), false, t);
  EXPECT_TRUE(t.Simple);
  ASSERT_EQ(t.Glyphs.size(), s.size());  // no ligatures
  int sum = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t g = f.GlyphOf(s[i]);
    EXPECT_EQ(t.Glyphs[i].Advance, RoundScaled(f.DesignAdvance(g), 13, f.UnitsPerEm()));
    sum += t.Glyphs[i].Advance;
  }
  EXPECT_EQ(t.Width, sum);
  int64_t a = 0, b = 0, ab = 0;
  ASSERT_TRUE(RVSimpleTextWidth(*font, u"AV", 2, a));
  ASSERT_TRUE(RVSimpleTextWidth(*font, u"To", 2, b));
  ASSERT_TRUE(RVSimpleTextWidth(*font, u"AVTo", 4, ab));
  EXPECT_EQ(a + b, ab);

  // The shaped path (forced by a Hebrew letter) gives the same Latin advances.
  TShapedText mixed;
  const std::u16string m = u"AVTo \u05D0";
  RVShapeText(*font, m.data(), int(m.size()), false, mixed);
  EXPECT_FALSE(mixed.Simple);
  EXPECT_EQ(mixed.CharRight[3], ab);
}

TEST(TextShaper, HebrewOrderAndClasses) {
  auto font = TFontInstance::Get(MakeLogFont(u"Arial", -13));
  const std::u16string heb = u"\u05D0\u05D1\u05D2";
  std::vector<uint32_t> order(3);
  std::vector<char> cls(3);
  std::vector<int32_t> dx(3), caret(3);
  std::vector<char16_t> glyphs(3);
  GCP_RESULTSW r;
  r.lStructSize = sizeof(r);
  r.lpOrder = order.data();
  r.lpClass = cls.data();
  r.lpDx = dx.data();
  r.lpCaretPos = caret.data();
  r.lpGlyphs = glyphs.data();
  r.nGlyphs = 3;
  uint32_t size = RVGetCharacterPlacement(*font, heb.data(), 3, 0, &r, GCP_REORDER | GCP_GLYPHSHAPE | GCP_LIGATE | GCP_DIACRITIC, false, 0);
  ASSERT_NE(size >> 16, 0u);
  EXPECT_EQ(order, (std::vector<uint32_t>{2, 1, 0}));
  for (char c : cls) EXPECT_EQ(c, GCPCLASS_HEBREW);
  EXPECT_EQ(int(size & 0xFFFF), dx[0] + dx[1] + dx[2]);
  // The first letter stands at the right: its caret (leading edge) is the run's right edge.
  EXPECT_EQ(caret[0], int(size & 0xFFFF));

  // "abc " keeps its order; only the Hebrew is reversed.
  const std::u16string mixed = u"abc \u05D0\u05D1\u05D2";
  TShapedText t;
  RVShapeText(*font, mixed.data(), int(mixed.size()), false, t);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.CharGlyph[i], i);
  EXPECT_EQ(t.CharGlyph[4], 6);
  EXPECT_EQ(t.CharGlyph[5], 5);
  EXPECT_EQ(t.CharGlyph[6], 4);
  EXPECT_EQ(t.CharLeft[4], t.CharRight[5]);
  EXPECT_EQ(t.CharRight[6], t.CharLeft[5]);
  EXPECT_EQ(t.CharLeft[6], t.CharRight[3]);
}

TEST(TextShaper, ArabicLigatureGivesFewerGlyphsAndExactEdges) {
  auto font = TFontInstance::Get(MakeLogFont(u"Arial", -13));
  // "salaam": seen, lam, alef (lam-alef ligature), meem.
  const std::u16string s = u"\u0633\u0644\u0627\u0645";
  TShapedText t;
  RVShapeText(*font, s.data(), int(s.size()), false, t);
  EXPECT_LT(t.Glyphs.size(), s.size());
  // Edges tile the run without gaps or overlaps, right to left.
  EXPECT_EQ(t.CharRight[0], t.Width);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(t.CharRight[i], t.CharLeft[i - 1]);
  EXPECT_EQ(t.CharLeft[3], 0);
  for (int i = 0; i < 4; ++i) EXPECT_GT(t.LogicalWidth(i), 0);
  EXPECT_EQ(t.CharGlyph[1], t.CharGlyph[2]);  // one glyph for lam and alef
  EXPECT_NE(t.Glyphs[0].Face, font->Face());  // drawn by a face that has Arabic
}

TEST(TextShaper, StringTypes) {
  const std::u16string s = u"a\u05D01 ,\u0661";
  std::vector<uint16_t> types(s.size());
  ASSERT_TRUE(RVGetStringTypeEx(0, CT_CTYPE2, s.data(), int(s.size()), types.data()));
  EXPECT_EQ(types, (std::vector<uint16_t>{C2_LEFTTORIGHT, C2_RIGHTTOLEFT, C2_EUROPENUMBER, C2_WHITESPACE,
                                          C2_COMMONSEPARATOR, C2_ARABICNUMBER}));
}

TEST(FontEngine, SymbolCharsetShowsBytesThroughAFaceWithTheGlyphs) {
  LOGFONTW lf = MakeLogFont(u"Symbol", -16);
  lf.lfCharSet = SYMBOL_CHARSET;
  auto font = TFontInstance::Get(lf);
  EXPECT_TRUE(font->SymbolFont());
  EXPECT_EQ(font->Metrics().tmCharSet, SYMBOL_CHARSET);
  // U+F061 is the byte 0x61, alpha in the symbol encoding; the plain byte shows the same.
  const std::u16string s = u"\uF061\uF062a";
  TShapedText t;
  RVShapeText(*font, s.data(), 3, false, t);
  ASSERT_EQ(t.Glyphs.size(), 3u);
  for (auto& g : t.Glyphs) {
    EXPECT_NE(g.Glyph, 0u);
    EXPECT_GT(g.Advance, 0);
  }
  EXPECT_EQ(t.Glyphs[0].Glyph, t.Glyphs[2].Glyph);
  EXPECT_EQ(t.Glyphs[0].Face, t.Glyphs[2].Face);
  EXPECT_NE(t.Glyphs[0].Glyph, t.Glyphs[1].Glyph);

  // A text face asked for with the symbol charset shows what the bytes mean.
  LOGFONTW text = MakeLogFont(u"Arial", -16);
  text.lfCharSet = SYMBOL_CHARSET;
  auto plain = TFontInstance::Get(text);
  RVShapeText(*plain, s.data(), 3, false, t);
  EXPECT_EQ(t.Glyphs[0].Glyph, t.Glyphs[0].Face->GlyphOf(0x3B1));
  EXPECT_EQ(t.Glyphs[2].Glyph, t.Glyphs[0].Glyph);
}

TEST(FontEngine, SymbolFaceWithoutTheSymbolCharsetShowsStoredSymbols) {
  // The symbol face asked for with the default charset, its characters stored as U+F0xx: each
  // shows the glyph of its byte, as with the symbol charset; the reported charset stays.
  auto font = TFontInstance::Get(MakeLogFont(u"Symbol", -16));
  if (!font->SymbolFace()) GTEST_SKIP() << "no symbol face installed";
  EXPECT_EQ(font->Metrics().tmCharSet, ANSI_CHARSET);
  const std::u16string s = u"\uF061a\uF062b";
  TShapedText t;
  RVShapeText(*font, s.data(), int32_t(s.size()), false, t);
  ASSERT_EQ(t.Glyphs.size(), 4u);
  for (auto& g : t.Glyphs) EXPECT_NE(g.Glyph, 0u);
  EXPECT_EQ(t.Glyphs[0].Glyph, t.Glyphs[1].Glyph);
  EXPECT_EQ(t.Glyphs[0].Face, t.Glyphs[1].Face);
  EXPECT_EQ(t.Glyphs[2].Glyph, t.Glyphs[3].Glyph);
  // Text faces keep U+F0xx as it is.
  auto text = TFontInstance::Get(MakeLogFont(u"Arial", -16));
  EXPECT_EQ(text->MapCodePoint(0xF061), 0xF061u);
}

TEST(TextShaper, OddInputStaysInBounds) {
  auto font = TFontInstance::Get(MakeLogFont(u"Arial", -13));
  // Lone surrogates, controls, marks at the start, bidi controls, private use.
  std::u16string s = u"?\u0301a?\u202E\u05D0\u0000\uE000\t\u200Dz";
  s[0] = char16_t(0xDC00);
  s[3] = char16_t(0xD800);
  TShapedText t;
  RVShapeText(*font, s.data(), int(s.size()), true, t);
  int n = int(s.size());
  ASSERT_EQ(t.Length(), n);
  for (int i = 0; i < n; ++i) {
    EXPECT_GE(t.CharLeft[i], 0);
    EXPECT_LE(t.CharRight[i], t.Width);
    EXPECT_LE(t.CharLeft[i], t.CharRight[i]);
    EXPECT_GE(t.CharGlyph[i], 0);
    EXPECT_LT(t.CharGlyph[i], int(t.Glyphs.size()));
  }
  RVShapeText(*font, s.data(), 0, false, t);
  EXPECT_EQ(t.Width, 0);
  uint32_t none = RVGetCharacterPlacement(*font, nullptr, 0, 0, nullptr, 0, false, 0);
  EXPECT_EQ(none & 0xFFFF, 0u);
}

TEST(FontEngine, AbsurdLogicalFontsStayBounded) {
  for (int32_t h : {INT32_MIN, -1, 0, 1, INT32_MAX}) {
    LOGFONTW lf = MakeLogFont(u"No Such Face At All", h);
    lf.lfWidth = h;
    lf.lfWeight = h;
    auto font = TFontInstance::Get(lf);
    ASSERT_NE(font->Face(), nullptr);
    EXPECT_GE(font->PixelsPerEm(), 1);
    EXPECT_LE(font->PixelsPerEm(), 0x7FFF);
    EXPECT_GE(font->Metrics().tmHeight, 0);
    int64_t w = 0;
    EXPECT_TRUE(RVSimpleTextWidth(*font, u"Wide", 4, w));
    EXPECT_GE(w, 0);
    EXPECT_LT(w, int64_t(1) << 31);
  }
}

TEST(TextShaper, RepeatedRunsFollowTheirFontAndDirection) {
  const std::u16string s = u"ab \u05D0\u05D1";
  TShapedText small, big, again, rtl;
  auto f13 = TFontInstance::Get(MakeLogFont(u"Arial", -13));
  auto f26 = TFontInstance::Get(MakeLogFont(u"Arial", -26));
  RVShapeText(*f13, s.data(), 5, false, small);
  RVShapeText(*f26, s.data(), 5, false, big);
  RVShapeText(*f13, s.data(), 5, false, again);
  RVShapeText(*f13, s.data(), 5, true, rtl);
  EXPECT_GT(big.Width, small.Width + small.Width / 2);
  EXPECT_EQ(again.Width, small.Width);
  EXPECT_EQ(again.CharLeft, small.CharLeft);
  EXPECT_EQ(small.CharLeft[0], 0);
  EXPECT_GT(rtl.CharLeft[0], 0);  // right-to-left reading puts "ab" to the right
}

TEST(FontEngine, CharacterSetChoosesAFaceWithItsLettersWhenTheNameDoesNot) {
  LOGFONTW lf = MakeLogFont(u"", -13);
  lf.lfCharSet = ARABIC_CHARSET;
  EXPECT_TRUE(TFontInstance::Get(lf)->Face()->HasGlyph(0x627));
  LOGFONTW named = MakeLogFont(u"Arial", -13);
  named.lfCharSet = ARABIC_CHARSET;
  EXPECT_EQ(TFontInstance::Get(named)->Face()->FamilyName, u"Liberation Sans");  // the name decides
}

TEST(FontEngine, FallbackFacesHaveTheGlyphsAndStayOneFaceAcrossAScript) {
  auto font = TFontInstance::Get(MakeLogFont(u"Arial", -13));
  // Many different ideographs, as a page of Chinese has: each is drawn by a face with its glyph,
  // and all by the same face, so that a line does not change face from character to character.
  TFontFace* cjk = font->FaceFor(0x4E00);
  ASSERT_NE(cjk, nullptr);
  for (uint32_t cp = 0x4E00; cp < 0x4E00 + 2000; cp += 3) {
    TFontFace* f = font->FaceFor(cp);
    ASSERT_TRUE(f->HasGlyph(cp)) << std::hex << cp;
    EXPECT_EQ(f, cjk) << std::hex << cp;
  }
  for (uint32_t cp : {0x0627u, 0x05D0u, 0x3042u, 0xAC00u, 0x2022u}) {
    TFontFace* f = RVFallbackFontFace(cp, font->Face()->FamilyName, FW_NORMAL, false);
    if (f) {
      EXPECT_TRUE(f->HasGlyph(cp)) << std::hex << cp;
    }
  }
  // A code point no font has: no face, and the instance keeps its own.
  EXPECT_EQ(RVFallbackFontFace(0x10FFFD, font->Face()->FamilyName, FW_NORMAL, false), nullptr);
  EXPECT_EQ(font->FaceFor(0x10FFFD), font->Face());
}

TEST(FontEngine, OneInstanceMeasuresAlikeOnSeveralThreads) {
  // A fresh size, so that its character pages are made while the threads race for them.
  LOGFONTW lf = MakeLogFont(u"Arial", -37);
  auto font = TFontInstance::Get(lf);
  std::u16string text;
  for (char16_t c = 0x20; c < 0x2200; c += 3) text += c;
  std::vector<int64_t> widths(4, -1);
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&, k] {
      TShapedText t;
      RVShapeText(*font, text.data(), int32_t(text.size()), false, t);
      widths[k] = t.Width;
    });
  for (auto& t : threads) t.join();
  TShapedText again;
  RVShapeText(*font, text.data(), int32_t(text.size()), false, again);
  for (int64_t w : widths) EXPECT_EQ(w, again.Width);
}

TEST(FontEngine, EachDescriptionHasOneInstanceWhicheverThreadAsks) {
  // Descriptions asked for in turn, more of them than a thread remembers, each again: every one
  // gives its own instance, the same on every asking and on another thread; bytes after the
  // name's terminator do not count.
  std::vector<LOGFONTW> descriptions;
  for (int height = -9; height >= -20; --height) descriptions.push_back(MakeLogFont(u"Arial", height));
  descriptions.push_back(MakeLogFont(u"Arial", -12, FW_BOLD));
  descriptions.push_back(MakeLogFont(u"Times New Roman", -12));
  std::vector<std::shared_ptr<TFontInstance>> first;
  for (const LOGFONTW& lf : descriptions) first.push_back(TFontInstance::Get(lf));
  for (size_t i = 0; i < first.size(); ++i)
    for (size_t j = 0; j < i; ++j) EXPECT_NE(first[i], first[j]) << i << " " << j;
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < descriptions.size(); ++i) {
      LOGFONTW lf = descriptions[i];
      lf.lfFaceName[LF_FACESIZE - 1] = char16_t(round + 1);  // after the terminator
      EXPECT_EQ(TFontInstance::Get(lf), first[i]) << "round " << round << " description " << i;
      EXPECT_EQ(TFontInstance::Get(descriptions[(i + 1) % descriptions.size()]), first[(i + 1) % descriptions.size()]);
    }
  std::vector<std::shared_ptr<TFontInstance>> other;
  std::thread([&] {
    for (const LOGFONTW& lf : descriptions) other.push_back(TFontInstance::Get(lf));
  }).join();
  EXPECT_EQ(other, first);
}

TEST(FontEngine, DingbatFaceShowsItsPictographsNotSymbolLetters) {
  // Bullets and marks as documents store them: bytes through U+F0xx of the dingbat face, which
  // is not installed; each shows its pictograph in a face that has it.
  LOGFONTW lf = MakeLogFont(u"Wingdings", -16);
  lf.lfCharSet = SYMBOL_CHARSET;
  auto font = TFontInstance::Get(lf);
  ASSERT_TRUE(font->SymbolFont());
  const struct {
    char16_t Stored;
    uint32_t Shown;
  } cases[] = {{0xF06C, 0x25CF}, {0xF0A7, 0x25AA}, {0xF0D8, 0x27A2}, {0xF0FC, 0x2713},
               {0xF076, 0x2756}, {0x6E, 0x25A0},   {0xF04A, 0x263A}, {0xF081, 0x2460}};
  for (const auto& c : cases) {
    if (font->Face()->HasGlyph(c.Stored)) continue;  // a real dingbat face is installed
    EXPECT_EQ(font->MapCodePoint(c.Stored), c.Shown) << std::hex << int(c.Stored);
    TShapedText t;
    RVShapeText(*font, &c.Stored, 1, false, t);
    ASSERT_EQ(t.Glyphs.size(), 1u);
    if (RVFallbackFontFace(c.Shown, font->Face()->FamilyName, FW_NORMAL, false)) {
      EXPECT_EQ(t.Glyphs[0].Glyph, t.Glyphs[0].Face->GlyphOf(c.Shown)) << std::hex << int(c.Stored);
    }
  }
  // The symbol face keeps the letters of its encoding; other dingbat faces are not this one.
  LOGFONTW sym = MakeLogFont(u"Symbol", -16);
  sym.lfCharSet = SYMBOL_CHARSET;
  auto symbol = TFontInstance::Get(sym);
  if (!symbol->Face()->HasGlyph(0xF06C) && !symbol->Face()->HasGlyph(0x6C)) {
    EXPECT_EQ(symbol->MapCodePoint(0xF06C), 0x3BBu);
  }
  // Asked for without the symbol charset, the stored U+F0xx characters still mean pictographs.
  auto plain = TFontInstance::Get(MakeLogFont(u"Wingdings", -16));
  if (!plain->Face()->HasGlyph(0xF06C)) {
    EXPECT_EQ(plain->MapCodePoint(0xF06C), 0x25CFu);
    EXPECT_EQ(plain->MapCodePoint(0x6C), 0x6Cu);
  }
  LOGFONTW two = MakeLogFont(u"Wingdings 2", -16);
  two.lfCharSet = SYMBOL_CHARSET;
  if (!TFontInstance::Get(two)->Face()->HasGlyph(0xF06C)) {
    EXPECT_NE(TFontInstance::Get(two)->MapCodePoint(0xF06C), 0x25CFu);
  }
}

TEST(FontEngine, FallbackGlyphNumbersHoldForEveryInstanceOfTheFace) {
  // Arabic in a face without Arabic letters: placement numbers the fallback glyphs above the
  // face's own. Measured with one realization, drawn with another made later.
  const std::u16string s = u"\u0633\u0644\u0627\u0645";
  LOGFONTW lf = MakeLogFont(u"Arial", -23);
  std::vector<uint16_t> ids;
  std::vector<std::pair<TFontFace*, uint32_t>> meant;
  {
    auto first = TFontInstance::Get(lf);
    TShapedText t;
    RVShapeText(*first, s.data(), int32_t(s.size()), false, t);
    for (const TShapedGlyph& g : t.Glyphs) {
      ids.push_back(first->ExternalGlyph(g.Face, g.Glyph));
      meant.emplace_back(g.Face, g.Glyph);
    }
  }
  if (meant.empty() || meant[0].first == TFontInstance::Get(lf)->Face()) GTEST_SKIP() << "face has Arabic";
  LOGFONTW other = lf;
  other.lfHeight = -31;
  for (const LOGFONTW& l : {lf, other}) {
    auto later = TFontInstance::Get(l);
    for (size_t k = 0; k < ids.size(); ++k) {
      TFontFace* face = nullptr;
      uint32_t glyph = 0;
      EXPECT_TRUE(later->ResolveExternalGlyph(ids[k], face, glyph));
      EXPECT_EQ(face, meant[k].first);
      EXPECT_EQ(glyph, meant[k].second);
    }
  }
}

TEST(FontEngine, FamiliesInstalledAlsoInUnreadableFormatsMatchTheirReadableFaces) {
  // Some families are installed both as outline files the shaper reads and as older ones it
  // cannot; where fontconfig prefers an unreadable file, the family's readable face is taken,
  // never an unrelated font.
  for (const char16_t* family : {u"Nimbus Sans Narrow", u"Nimbus Sans", u"Nimbus Roman", u"URW Gothic",
                                 u"C059", u"P052", u"Liberation Sans", u"DejaVu Serif"}) {
    for (int weight : {FW_NORMAL, FW_BOLD}) {
      for (bool italic : {false, true}) {
        std::string name = UnicodeToUTF8(family);
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcObjectSet* os = FcObjectSetBuild(FC_FILE, nullptr);
        FcFontSet* set = FcFontList(nullptr, pat, os);
        bool readable = false;
        for (int i = 0; set && i < set->nfont && !readable; ++i) {
          FcChar8* file = nullptr;
          if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            readable = RVFontFaceOfFile(reinterpret_cast<const char*>(file), 0) != nullptr;
        }
        if (set) FcFontSetDestroy(set);
        FcObjectSetDestroy(os);
        FcPatternDestroy(pat);
        if (!readable) continue;
        TFontFace* face = RVMatchFontFace(family, weight, italic);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->FamilyName.substr(0, std::u16string(family).size()), family)
            << name << " " << weight << " " << italic << " -> " << UnicodeToUTF8(face->FullName);
      }
    }
  }
}

// A face copied into a font file of its own under another family reads back as the same face
// under that family: style, glyphs, advances and every table but the names alike. A TrueType and
// a CFF face.
TEST(FontEngine, AFaceCopiedUnderAFamilyOfItsOwnIsTheSameFaceUnderThatFamily) {
  const std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  int n = 0;
  for (const char16_t* family : {u"Liberation Serif", u"Nimbus Sans"}) {
    TFontFace* face = RVMatchFontFace(family, FW_BOLD, true);
    ASSERT_NE(face, nullptr);
    if (face->FamilyName != family) continue;
    const std::string data = face->DataUnderFamily(u"RV copy " + UTF8ToUnicode(std::to_string(n)));
    ASSERT_FALSE(data.empty());
    const std::string file = dir + "/rv_face_copy_" + std::to_string(::getpid()) + "_" + std::to_string(n++) + ".otf";
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(data.data(), 1, data.size(), out);
    std::fclose(out);
    TFontFace* copy = RVFontFaceOfFile(file, 0);
    std::remove(file.c_str());
    ASSERT_NE(copy, nullptr) << UnicodeToUTF8(family);
    EXPECT_EQ(copy->FamilyName, u"RV copy " + UTF8ToUnicode(std::to_string(n - 1)));
    EXPECT_EQ(copy->StyleName, face->StyleName);
    EXPECT_EQ(copy->UnitsPerEm(), face->UnitsPerEm());
    ASSERT_EQ(copy->NumGlyphs(), face->NumGlyphs());
    for (uint32_t g = 0; g < static_cast<uint32_t>(face->NumGlyphs()); ++g)
      ASSERT_EQ(copy->DesignAdvance(g), face->DesignAdvance(g)) << g;
    for (char16_t c : {u'A', u'g', u'\u00E9', u'\u20AC'}) EXPECT_EQ(copy->GlyphOf(c), face->GlyphOf(c));
    for (const char* tag : {"head", "hhea", "OS/2", "cmap", "post", "glyf", "CFF "})
      EXPECT_EQ(copy->TableData(tag), face->TableData(tag)) << tag;
    EXPECT_NE(copy->TableData("name"), face->TableData("name"));
  }
  EXPECT_EQ(n, 2);
}
