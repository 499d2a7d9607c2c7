// The complex-script graphic interface: the binding and the style sheet's choice, the outermost
// characters, character extra, fitting with special characters, clusters of Thai and Devanagari
// kept whole, a justified Arabic line drawn inside its width, and the GDI answers when the service
// is unbound or an analysis fails.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include "FontTypes.h"
#include "GdiText.h"
#include "Graphics.h"
#include "RVStyle.h"
#include "RVUniscribe.h"
#include "RVUniscribeGrIn.h"

namespace {

using IntVec = std::vector<Integer>;

// Gives each test a 400 by 60 white bitmap to draw on, with the service bound in SetUp and
// released in TearDown. gi is the interface under test and gdi the plain one whose answers serve
// as the reference. Tests draw or measure through the canvas c and then read the bitmap back as
// ink columns or whole pixel sets, so a test that draws twice calls Clear in between. Canvas
// settings such as character extra and text alignment outlast a call, which is why tests put them
// back to 0.
class UniscribeGrInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RVLoadUniscribe();
    bmp = std::make_unique<TBitmap>(400, 60);
    c = bmp->Canvas();
    UseFont(u"DejaVu Sans");
    Clear();
  }
  // Some tests have released the service themselves by now, so the release has to bear being
  // called a second time.
  void TearDown() override { RVFreeUniscribe(); }
  void UseFont(const UnicodeString& name) {
    c->Font()->SetName(name);
    // A negative height asks for the size of the characters without internal leading, here 16
    // pixels.
    c->Font()->SetHeight(-16);
  }
  void Clear() {
    // The style is set back to solid first, because several tests leave the brush clear and the
    // fill needs a brush that paints.
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, 400, 60));
  }
  // The left-most and right-most columns holding ink (-1, -1 when none).
  std::pair<int, int> InkColumns() {
    // Columns are visited from left to right: l is set once, by the first column with ink, while r
    // is overwritten by each later one. The mask drops the top byte of the colour, and anything
    // but pure white counts as ink, smoothed edges included.
    int l = -1, r = -1;
    for (int x = 0; x < 400; ++x)
      for (int y = 0; y < 60; ++y)
        if ((c->GetPixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
          if (l < 0) l = x;
          r = x;
          break;
        }
    return {l, r};
  }
  std::vector<TColor> Pixels() {
    // Row by row, 24000 values in all, so that two drawings can be compared exactly.
    std::vector<TColor> v;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 400; ++x) v.push_back(c->GetPixel(x, y));
    return v;
  }
  Integer Len(const std::u16string& s) { return Integer(s.size()); }
  // RV_SCRIPT_PNG=<folder> keeps what a test drew, to be looked at.
  void SavePng(const QString& name) {
    if (!qEnvironmentVariableIsSet("RV_SCRIPT_PNG")) return;
    QImage img(400, 60, QImage::Format_RGB32);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 400; ++x) {
        TColor v = c->GetPixel(x, y);
        // A TColor holds red in its lowest byte and blue in its third, so 0x0000FF becomes
        // qRgb(255, 0, 0).
        img.setPixel(x, y, qRgb(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF));
      }
    img.scaled(1200, 180).save(qEnvironmentVariable("RV_SCRIPT_PNG") + "/" + name);
  }

  TRVUniscribeGraphicInterface gi;
  TRVWinGraphicInterface gdi;
  std::unique_ptr<TBitmap> bmp;
  TCanvas* c = nullptr;
};

TEST_F(UniscribeGrInTest, BindingDecidesWhatStyleSheetsCreate) {
  EXPECT_TRUE(RVIsUniscribeAvailable());
  {
    TRVStyle s;
    EXPECT_NE(dynamic_cast<TRVUniscribeGraphicInterface*>(s.GraphicInterface()), nullptr);
    // Changing the text engine has to change the interface of a sheet that has already handed one
    // out.
    s.SetTextEngine(rvteWindows);
    EXPECT_EQ(dynamic_cast<TRVUniscribeGraphicInterface*>(s.GraphicInterface()), nullptr);
  }
  RVFreeUniscribe();
  EXPECT_FALSE(RVIsUniscribeAvailable());
  // A sheet made after the release, still with its default text engine, must fall back to the
  // plain interface by itself.
  TRVStyle s;
  EXPECT_EQ(dynamic_cast<TRVUniscribeGraphicInterface*>(s.GraphicInterface()), nullptr);
  EXPECT_NE(dynamic_cast<TRVWinGraphicInterface*>(s.GraphicInterface()), nullptr);
}

TEST_F(UniscribeGrInTest, OutermostCharactersSpacingAdviceAndMaxFit) {
  struct Case {
    std::u16string text;
    bool rtlReading;
    Integer left, right;
  } cases[] = {
      {u"abc", false, -1, 2},
      // Hebrew under right-to-left reading: the last (left-most) character, no right one.
      {u"\u05D0\u05D1\u05D2", true, 2, -1},
  };
  for (const Case& k : cases) {
    gi.SetTextAlign(c, k.rtlReading ? TA_RTLREADING : 0);
    // 7 is an answer that no case expects, so an output left unwritten shows up.
    Integer l = 7, r = 7;
    gi.GetOutermostNonExpandableCharacters(c, k.text.data(), Len(k.text), true, false, true, true, l, r);
    EXPECT_EQ(l, k.left);
    EXPECT_EQ(r, k.right);
    // With no characters both answers are -1, and they must overwrite what the call above left in
    // l and r.
    gi.GetOutermostNonExpandableCharacters(c, k.text.data(), 0, true, false, true, true, l, r);
    EXPECT_EQ(l, -1);
    EXPECT_EQ(r, -1);
  }
  gi.SetTextAlign(c, 0);

  EXPECT_TRUE(gi.DoesTextOutSupportSpacing(3, true));
  EXPECT_FALSE(gi.DoesTextOutSupportSpacing(0, true));  // the GDI answer for an empty run
  EXPECT_TRUE(gi.DoesTextOutSupportSpacing(0, false));

  // Length / fit below 4, or below 8 with character extra.
  for (auto [extra, fit, want] : {std::tuple{0, 30, true}, {0, 20, false}, {2, 30, true}, {2, 20, true}}) {
    // With 100 characters, a fit of 30 gives a ratio of about 3.3, below both limits. A fit of 20
    // gives 5, which is too much without character extra but still below 8 with it.
    gi.SetTextCharacterExtra(c, extra);
    EXPECT_EQ(gi.PreferMaxFit(c, false, false, 100, fit), want) << extra << " " << fit;
  }
  gi.SetTextCharacterExtra(c, 0);
}

TEST_F(UniscribeGrInTest, CharacterExtraWidensEveryCharacterStart) {
  const std::u16string ar = u"\u0643\u062A\u0628";  // كتب
  // Measured before the extra is set, as the base for the sums below.
  TSize plain = gi.TextSizeBasic(c, ar.data(), 3, true);
  ASSERT_GT(plain.cx, 0);
  gi.SetTextCharacterExtra(c, 2);
  // Three characters with 2 pixels each make 6.
  EXPECT_EQ(gi.TextSizeBasic(c, ar.data(), 3, true).cx, plain.cx + 6);
  // The caller owns the returned data, hence the smart pointer.
  std::unique_ptr<TCustomRVGlyphDXData> d(gi.GetGlyphDX(c, ar.data(), 3, 0, 0, true, false, true, true, -1, -1));
  ASSERT_NE(dynamic_cast<TRVUniscribeGlyphDXData*>(d.get()), nullptr);
  EXPECT_EQ(d->POrder, nullptr);
  EXPECT_EQ(d->PDX[0] + d->PDX[1] + d->PDX[2], plain.cx + 6);
  // Right to left: the first character stands at the right end.
  EXPECT_EQ(d->PXR[0], plain.cx + 6);
  // The last character in reading order begins at the left edge.
  EXPECT_EQ(d->PXL[2], 0);
  EXPECT_EQ(gi.GetTextCharacterExtra(c), 2) << "restored";
  gi.SetTextCharacterExtra(c, 0);

  // A run of n characters has n + 1 caret places, one before each character and one after the
  // last.
  IntVec cp(4);
  EXPECT_FALSE(gi.GetCaretPositions(c, ar.data(), 3, 0, 0, true, false, cp.data(), -1, -1));
  // The extra is 0 again, so the caret before the first character stands at the plain width, on
  // the right, and the caret after the last one at 0.
  EXPECT_EQ(cp[0], plain.cx);
  EXPECT_EQ(cp[3], 0);
}

TEST_F(UniscribeGrInTest, FittingSkipsSoftHyphensAndAsksForNoCoordinates) {
  // Nine units, with the soft hyphen at index 2; "ab", the hyphen and "cd" make up the first five.
  const std::u16string s = u"ab\u00ADcd efg";
  Integer abcd = gi.TextSizeBasic(c, u"abcd", 4, false).cx;
  Integer fit = 0;
  TSize sz;
  for (Integer extra : {0, 3}) {
    gi.SetTextCharacterExtra(c, extra);
    // Measured anew under each extra, so the room is exactly that of four characters. If the
    // hyphen took 3 pixels of extra, the fifth unit would no longer fit and the answer would be 4.
    Integer want = gi.TextSizeBasic(c, u"abcd", 4, false).cx;
    gi.GetTextExtentExPoint(c, s.data(), Len(s), want, false, false, nullptr, fit, sz);
    EXPECT_EQ(fit, 5) << "the soft hyphen takes no room, extra " << extra;
    EXPECT_LE(sz.cx, want);
    // The largest width stands for no limit, and the whole run must fit.
    gi.GetTextExtentExPoint(c, s.data(), Len(s), MaxInt, false, false, nullptr, fit, sz);
    EXPECT_EQ(fit, Len(s));
  }
  gi.SetTextCharacterExtra(c, 0);
  EXPECT_GT(abcd, 0);
  Integer coords[9];
  // Partial widths are not offered by this interface: a caller that passes an array for them gets
  // an assertion instead of numbers.
  EXPECT_THROW(gi.GetTextExtentExPoint(c, s.data(), Len(s), 100, false, false, coords, fit, sz), EAssertionFailed);
}

TEST_F(UniscribeGrInTest, ThaiAndDevanagariClustersStayWhole) {
  struct Case {
    const char16_t* font;
    std::u16string text;
    bool conjunct;
  } cases[] = {
      // Marks above and below stay with their consonant.
      {u"Garuda", u"\u0E01\u0E33\u0E25\u0E31\u0E07\u0E17\u0E35\u0E48", false},                      // กำลังที่
      {u"Lohit Devanagari", u"\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F \u0939\u093F", true},  // क्षत्रिय हि
  };
  for (const Case& k : cases) {
    UseFont(k.font);
    Clear();
    const Integer n = Len(k.text);
    // Cluster boundaries: units of one cluster share their display position.
    std::vector<UINT> order(n);
    SCRIPT_STRING_ANALYSIS ssa = nullptr;
    // The analysis below works on the raw device context, so the canvas has to bring its font into
    // it first.
    c->RequiredState(false, false, true);
    // The charset of -1 marks the text as Unicode. The glyph buffer is roomy, 3 * n + 16, because
    // a run that overflows it would fail to be analysed.
    ASSERT_EQ(ScriptStringAnalyse(c->GetHandle(), k.text.data(), n, 3 * n + 16, -1, SSA_GLYPHS | SSA_FALLBACK, -1,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, &ssa),
              S_OK);
    ScriptStringGetOrder(ssa, order.data());
    ScriptStringFree(&ssa);
    // Both ends of the run count as boundaries; inside, a boundary lies where two neighbouring
    // units have different display positions.
    auto boundary = [&](Integer i) { return i == 0 || i == n || order[i] != order[i - 1]; };
    std::vector<bool> starts;
    RVGetCharStarts(k.text.data(), n, starts);
    // A fit may end at a place that splits neither a cluster nor a character, so both tests have
    // to agree.
    auto whole = [&](Integer i) { return boundary(i) && (i == n || starts[i]); };
    if (k.conjunct) { EXPECT_FALSE(boundary(1)) << "the first cluster is a conjunct of several units"; }

    TSize size = gi.TextSizeBasic(c, k.text.data(), n, false);
    std::unique_ptr<TCustomRVGlyphDXData> d(gi.GetGlyphDX(c, k.text.data(), n, 0, 0, false, false, true, false, -1, -1));
    EXPECT_EQ(std::accumulate(d->PDX, d->PDX + n, 0), size.cx);
    // The sweep starts at width 0, where nothing fits, and goes up in steps of 2 so that many
    // widths fall inside a cluster.
    for (Integer w = 0; w <= size.cx; w += 2) {
      Integer fit = -1;
      TSize sz;
      gi.GetTextExtentExPoint(c, k.text.data(), n, w, false, false, nullptr, fit, sz);
      EXPECT_TRUE(whole(fit)) << "width " << w << " fit " << fit;
      EXPECT_LE(sz.cx, w);
      // The size reported is that of the fitted part measured alone, not the width that was
      // offered.
      EXPECT_EQ(sz.cx, gi.TextSizeBasic(c, k.text.data(), fit, false).cx);
    }
    // Drawn inside the measured width (marks may overhang by a pixel or two).
    gi.TextOut(c, 20, 10, k.text.data(), n, false);
    SavePng(QString::fromUtf16(k.font) + ".png");
    auto [l, r] = InkColumns();
    // Without ink l is -1 and the limits below would say nothing useful.
    ASSERT_GE(l, 0);
    // The text starts at 20, less two pixels of overhang.
    EXPECT_GE(l, 18);
    EXPECT_LE(r, 20 + size.cx + 2);
  }
}

TEST_F(UniscribeGrInTest, JustifiedArabicLineStaysInsideItsWidth) {
  const std::u16string s = u"\u0643\u062A\u0628 \u0643\u062A\u0628 \u0643\u062A\u0628";
  const Integer n = Len(s);
  gi.SetTextAlign(c, TA_RTLREADING);
  Integer measured = gi.TextSizeBasic(c, s.data(), n, true).cx;
  const Integer extra = 60;
  std::unique_ptr<TCustomRVGlyphDXData> d(gi.GetGlyphDX(c, s.data(), n, -100, extra, true, false, true, true, -1, -1));
  // The advances must add up to the natural width plus all 60 pixels, with nothing lost in
  // rounding.
  EXPECT_EQ(std::accumulate(d->PDX, d->PDX + n, 0), measured + extra);
  // A copy to compare with after the metafile drawing below.
  IntVec pdx(d->PDX, d->PDX + n);
  c->Brush()->SetStyle(bsClear);
  gi.TextOutWithDX(c, 20, 10, s.data(), n, false, d.get());
  SavePng("justified-arabic.png");
  auto [l, r] = InkColumns();
  ASSERT_GE(l, 0);
  EXPECT_GE(l, 20);
  EXPECT_LE(r, 20 + measured + extra);
  // The line has to end within 6 pixels of its right edge. Drawn without the added spacing it
  // would be 60 pixels shorter and miss one of the two edges.
  EXPECT_GE(r, 20 + measured + extra - 6) << "the spacing is used";

  // Metafile output writes per-character advances without touching the caller's widths.
  Clear();
  gi.TextOutWithDX(c, 20, 10, s.data(), n, true, d.get());
  EXPECT_EQ(IntVec(d->PDX, d->PDX + n), pdx);
  EXPECT_GE(InkColumns().first, 0);
  gi.SetTextAlign(c, 0);
}

TEST_F(UniscribeGrInTest, OutputIsOpaqueUnlessTheBrushIsClear) {
  const std::u16string s = u"\u05D0\u05D1";
  Integer w = gi.TextSizeBasic(c, s.data(), 2, true).cx;
  c->Brush()->SetColor(clYellow);
  gi.TextOut(c, 10, 10, s.data(), 2, false);
  EXPECT_EQ(c->GetPixel(10, 10) & 0xFFFFFF, ColorToRGB(clYellow));
  // The last column of the text's own box; with a solid brush the background reaches the full
  // measured width.
  EXPECT_EQ(c->GetPixel(10 + w - 1, 10) & 0xFFFFFF, ColorToRGB(clYellow));
  Clear();
  c->Brush()->SetStyle(bsClear);
  gi.TextOut(c, 10, 10, s.data(), 2, false);
  EXPECT_EQ(c->GetPixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_GE(InkColumns().first, 10);
}

// Without the service, or when an analysis cannot be made, every answer is the GDI interface's.
TEST_F(UniscribeGrInTest, GdiAnswersWithoutAnAnalysis) {
  // Puts the same questions to both interfaces and expects equal answers, with and without
  // bidirectional mode.
  auto compare = [&](const std::u16string& s, const char* what) {
    const Integer n = Len(s);
    for (bool bidi : {false, true}) {
      SCOPED_TRACE(testing::Message() << what << " bidi " << bidi);
      EXPECT_EQ(gi.TextSizeBasic(c, s.data(), n, bidi).cx, gdi.TextSizeBasic(c, s.data(), n, bidi).cx);
      Integer f1 = 0, f2 = 0;
      TSize s1, s2;
      gi.GetTextExtentExPoint(c, s.data(), n, 40, bidi, false, nullptr, f1, s1);
      gdi.GetTextExtentExPoint(c, s.data(), n, 40, bidi, false, nullptr, f2, s2);
      EXPECT_EQ(f1, f2);
      EXPECT_EQ(s1.cx, s2.cx);
      std::unique_ptr<TCustomRVGlyphDXData> a(gi.GetGlyphDX(c, s.data(), n, 0, 0, bidi, false, true, true, -1, -1));
      std::unique_ptr<TCustomRVGlyphDXData> b(gdi.GetGlyphDX(c, s.data(), n, 0, 0, bidi, false, true, true, -1, -1));
      // A run shown as more glyphs than characters has an advance per glyph, so the number to
      // compare comes from the data and not from n.
      Integer count = b->AdvanceCount(n);
      EXPECT_EQ(IntVec(a->PDX, a->PDX + count), IntVec(b->PDX, b->PDX + count));
      // The filler of -7 makes an entry that one interface writes and the other leaves alone show
      // as a difference.
      IntVec cp1(n + 1, -7), cp2(n + 1, -7);
      gi.GetCaretPositions(c, s.data(), n, 0, 0, bidi, false, cp1.data(), -1, -1);
      gdi.GetCaretPositions(c, s.data(), n, 0, 0, bidi, false, cp2.data(), -1, -1);
      EXPECT_EQ(cp1, cp2);
      EXPECT_EQ(gi.GetExpandableCharCount(c, s.data(), n, bidi, false),
                gdi.GetExpandableCharCount(c, s.data(), n, bidi, false));
      Integer l1, r1, l2, r2;
      gi.GetOutermostNonExpandableCharacters(c, s.data(), n, bidi, false, true, true, l1, r1);
      gdi.GetOutermostNonExpandableCharacters(c, s.data(), n, bidi, false, true, true, l2, r2);
      EXPECT_EQ(l1, l2);
      EXPECT_EQ(r1, r2);
      // Drawing: the same pixels, not nothing.
      Clear();
      // Both drawings use the glyph data that gi returned, so that data must also be usable by the
      // plain interface.
      gi.TextOutWithDX(c, 5, 5, s.data(), n, false, a.get());
      auto viaUniscribe = Pixels();
      Clear();
      gdi.TextOutWithDX(c, 5, 5, s.data(), n, false, a.get());
      EXPECT_EQ(viaUniscribe, Pixels());
      // Two empty bitmaps would be equal as well, so there has to be ink.
      EXPECT_GE(InkColumns().first, 0);
    }
  };
  // A run needing more glyphs than the recommended buffer: the analysis fails.
  UseFont(u"Garuda");
  std::u16string many;
  for (int i = 0; i < 40; ++i) many += u"\u0E33";
  SCRIPT_STRING_ANALYSIS ssa = nullptr;
  c->RequiredState(false, false, true);
  // The buffer of 76 is one and a half times the 40 characters plus 16. The vowel is shown as two
  // glyphs, so the run needs about 80.
  HRESULT hr = ScriptStringAnalyse(c->GetHandle(), many.data(), 40, 76, -1, SSA_GLYPHS | SSA_FALLBACK | SSA_LINK, -1,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, &ssa);
  ScriptStringFree(&ssa);
  EXPECT_EQ(hr, E_OUTOFMEMORY);
  // If the analysis went through, the two interfaces would have no reason to agree.
  if (hr != S_OK) compare(many, "overflowing run");

  UseFont(u"DejaVu Sans");
  RVFreeUniscribe();
  for (const std::u16string& s : {std::u16string(u"abc def"), std::u16string(u"\u05D0\u05D1 \u05D2 12")})
    compare(s, "unbound");
}

}  // namespace
