/*
 * Exercises text styles and their collection: defaults, lookup, comparison, copying, unit
 * conversion and storage. Most tests add styles to the sheet of the fixture, change a few
 * properties and check either the index a search returns or the set of properties that differ.
 * Sizes are kept in half points, so odd values recur as the case that whole points cannot express.
 * The last two tests work on the component stream at byte level, first written from a sheet and
 * read back, then assembled by hand to feed in outdated and wrong values.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Classes.h"
#include "ComponentStream.h"
#include "Graphics.h"
#include "RVErrors.h"
#include "RVFontInfo.h"
#include "StyleTestSheet.h"
#include "SysUtils.h"

namespace {

// A fresh sheet is built for each test, so indexes start at 0. The sheet owns its styles; the
// pointers returned by Add are not to be deleted.
class FontInfoTest : public ::testing::Test {
 protected:
  TFontInfos& Fonts() { return *FSheet.TextStyles(); }
  TFontInfo* Add(const char16_t* name = u"Arial", Integer sizeDouble = 20) {
    TFontInfo* f = Fonts().Add();
    f->SetFontName(name);
    f->SetSizeDouble(sizeDouble);
    return f;
  }
  TTestStyleSheet FSheet;
};

// Builds a stream name: one length byte, then the characters, so "Size" becomes 04 and four
// letters. The length byte also keeps a search for "Size" from matching inside "SizeDouble", whose
// length is 10. The text must not exceed 255 characters.
std::string ShortString(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }

TEST_F(FontInfoTest, DefaultsOfANewStyle) {
  TFontInfo* f = Fonts().Add();
  EXPECT_EQ(f->StyleName(), u"Font Style");
  EXPECT_EQ(f->FontName(), u"Arial");
  EXPECT_EQ(f->SizeDouble(), 20);
  EXPECT_EQ(f->Size(), 10);
  EXPECT_EQ(f->Color(), clWindowText);
  EXPECT_EQ(f->BackColor(), clNone);
  EXPECT_EQ(f->JumpCursor(), 101);
  EXPECT_EQ(f->Charset(), 1);
  EXPECT_EQ(f->CharScale(), 100);
  EXPECT_EQ(f->NextStyleNo(), -1);
  EXPECT_EQ(f->StyleTemplateId(), -1);
  EXPECT_EQ(f->ParaStyleTemplateId(), -1);
  EXPECT_TRUE(f->Standard());
  EXPECT_TRUE(f->Unicode());
  // An odd half-point size loses its half when read as whole points, so Size alone cannot restore
  // it.
  f->SetSizeDouble(21);
  EXPECT_EQ(f->Size(), 10);
  f->SetSizeDouble(-21);
  EXPECT_EQ(f->Size(), -10);  // toward zero
}

TEST_F(FontInfoTest, AnIndexOutsideGivesTheErrorStyle) {
  TFontInfo* first = Add(u"Courier New", 24);
  // The error style is created by the first bad index, not together with the collection.
  EXPECT_FALSE(Fonts().InvalidItemMade());
  TFontInfo* bad = Fonts()[-1];
  EXPECT_TRUE(Fonts().InvalidItemMade());
  EXPECT_EQ(bad, Fonts()[Fonts().Count()]);
  EXPECT_EQ(bad, Fonts().InvalidItem());
  EXPECT_EQ(bad->Color(), clWhite);
  EXPECT_EQ(bad->BackColor(), clRed);
  EXPECT_EQ(bad->FontName(), u"Courier New");  // a copy of style 0 ...
  first->SetFontName(u"Tahoma");
  EXPECT_EQ(Fonts()[5]->FontName(), u"Courier New");  // ... made once
  EXPECT_EQ(bad->GetStyleSheet(), &FSheet);
  // It belongs to no collection, so it takes up no index, yet it still reaches the sheet.
  EXPECT_EQ(bad->Collection(), nullptr);
  EXPECT_EQ(Fonts()[0], first);
  // Reading with a bad index is forgiving, writing is not: otherwise the assignment would be lost
  // in the shared error style.
  EXPECT_THROW(Fonts().SetItem(3, first), EListError);
  // Assigning the error style into itself changes nothing.
  Fonts().SetInvalidItem(bad);
  EXPECT_EQ(bad->Color(), clWhite);
}

TEST_F(FontInfoTest, EqualityInBothStrengths) {
  TFontInfo* a = Add();
  TFontInfo* b = Add();
  const TRVFontInfoProperties none;
  b->SetStyleTemplateId(5);
  // The qualified call runs the base class comparison, which knows nothing of the style template;
  // the override compares it as well.
  EXPECT_TRUE(a->TCustomRVFontInfo::IsEqual(b, none));
  EXPECT_FALSE(a->IsEqual(b, none));
  EXPECT_FALSE(a->IsSimpleEqual(b, true, false));
  b->SetStyleTemplateId(-1);

  // Each row changes a single property of a new style. Naming that property in the ignore set must
  // make the styles equal again, which ties every change to its set member.
  struct {
    const char* what;
    std::function<void(TFontInfo*)> change;
    TRVFontInfoProperty member;
    bool simpleEqual;  // IsSimpleEqual with IgnoreReferences still equal
  } cases[] = {
      {"font name case", [](TFontInfo* f) { f->SetFontName(u"ARIAL"); }, rvfiFontName, true},
      {"font name", [](TFontInfo* f) { f->SetFontName(u"Tahoma"); }, rvfiFontName, false},
      {"size", [](TFontInfo* f) { f->SetSizeDouble(21); }, rvfiSize, false},
      {"bold", [](TFontInfo* f) { f->SetStyle({fsBold}); }, rvfiBold, false},
      {"overline", [](TFontInfo* f) { f->SetStyleEx({rvfsOverline}); }, rvfiOverline, false},
      {"docx in run", [](TFontInfo* f) { f->SetOptions({rvteoDocXInRunCode}); }, rvfiDocXCode, false},
      {"hover underline", [](TFontInfo* f) { f->SetHoverEffects({rvheUnderline}); }, rvfiHoverUnderline, false},
      {"jump", [](TFontInfo* f) { f->SetJump(true); }, rvfiJump, false},
      {"next style", [](TFontInfo* f) { f->SetNextStyleNo(0); }, rvfiNextStyleNo, true},
      {"base style", [](TFontInfo* f) { f->SetBaseStyleNo(0); }, rvfiBaseStyleNo, true},
      {"empty width", [](TFontInfo* f) { f->SetEmptyWidth(3); }, rvfiEmptyWidth, false},
  };
  for (auto& c : cases) {
    TFontInfo* x = Add();
    c.change(x);
    // A change of letter case in the font name is the one row that stays equal with nothing
    // ignored.
    bool caseOnly = std::string(c.what) == "font name case";
    EXPECT_EQ(a->IsEqual(x, none), caseOnly) << c.what;
    EXPECT_TRUE(a->IsEqual(x, {c.member})) << c.what;
    EXPECT_EQ(a->IsSimpleEqual(x, true, false), c.simpleEqual) << c.what;
  }
  TFontInfo* named = Add();
  named->SetStyleName(u"Other");
  EXPECT_TRUE(a->IsEqual(named, none));
  // A global switch, so it is set back at the end. The checks in between are not fatal, and a
  // failure therefore still reaches the reset.
  RVStyleNamesMatter = true;
  EXPECT_FALSE(a->IsEqual(named, none));
  EXPECT_FALSE(a->IsSimpleEqual(named, false, false));
  RVStyleNamesMatter = false;
}

TEST_F(FontInfoTest, SimilarityScores) {
  TFontInfo* a = Add();
  TFontInfo* b = Add();
  // The score of two equal styles that are not hyperlinks; the sums below are written as
  // departures from it.
  EXPECT_EQ(a->SimilarityValue(b), 756300);
  a->SetJump(true);
  EXPECT_EQ(a->SimilarityValue(b), 756300);  // the hyperlink terms need both
  b->SetJump(true);
  // The halves are whole-number divisions: 12999 / 2 counts as 6499, so the hyperlink terms add
  // 61499 in all.
  EXPECT_EQ(a->SimilarityValue(b), 756300 + 10000 + 5000 + 12999 / 2 + 80000 / 2);
  // With only one hyperlink left those terms drop out, and the next sum starts from 756300 again.
  b->SetJump(false);
  b->SetProtection({rvprStyleProtect});
  b->SetCharset(0);
  b->SetStyle({fsBold});
  // -100000 for protection, 12500 instead of 50000 for the charset, one style bit and the
  // empty-styles term lost.
  EXPECT_EQ(a->SimilarityValue(b), 756300 - 100000 - 37500 - 100000);
  FSheet.SetUnits(rvstuTwips);
  // With the sheet in twips the spacing weight shrinks by whole-number division, 1000 / 15 = 66,
  // giving 755366 even for equal styles.
  EXPECT_EQ(Add()->SimilarityValue(Add()), 756300 - 1000 + 66);  // spacing weight 1000 div 15

  // Lengths from a damaged file drive several terms to the Integer limit; their sum stays the
  // lowest score instead of wrapping round to a high one.
  TFontInfo *far1 = Add(), *far2 = Add();
  // The two shifts differ by 1999999999, which still fits an Integer, but weighting such a
  // difference does not. The protection term then pulls the sum down further.
  far1->SetVShift(1000000000);
  far1->SetEmptyWidth(1000000000);
  far2->SetVShift(-999999999);
  far2->SetEmptyWidth(-999999999);
  far2->SetProtection({rvprStyleProtect});
  EXPECT_EQ(far1->SimilarityValue(far2), INT32_MIN);
}

TEST_F(FontInfoTest, FindOperations) {
  // The expectations below are indexes, so the order of these additions matters. Near misses are
  // placed before the right answers: style 1 is bold too, but of an odd size, and comes before
  // style 2.
  TFontInfo* base = Add(u"Arial", 20);          // 0
  Add(u"Arial", 21)->SetStyle({fsBold});        // 1: odd size
  Add(u"Arial", 20)->SetStyle({fsBold});        // 2
  Add(u"Arial", 24);                            // 3
  Add(u"Arial", 20)->SetCharset(204);           // 4
  Add(u"ARIAL", 20)->SetColor(clRed);           // 5
  Add(u"Tahoma", 20);                           // 6
  TFontInfo* big = Add(u"Arial", 25);           // 7: 12.5 points
  big->SetStyle({fsBold});
  Add(u"arial", 20);                            // 8
  Add(u"Arial", 24)->SetStyle({fsBold});        // 9

  // The first set holds the wanted values and the second tells which flags to look at. All else
  // must match the base, which is why style 1 with its size of 21 is passed over.
  EXPECT_EQ(Fonts().FindStyleWithFontStyle(0, {fsBold}, {fsBold}), 2);
  EXPECT_EQ(Fonts().FindStyleWithFontStyle(2, {}, {fsBold}), 0);
  EXPECT_EQ(Fonts().FindStyleWithFontStyle(0, {fsItalic}, {fsBold}), 0);  // bold not wanted: base has it
  EXPECT_EQ(Fonts().FindStyleWithFontSize(0, 12), 3);
  // Style 7 comes first and is bold, but its 12.5 points are not 12. The search compares half
  // points, 25 against 24, not the truncated size.
  EXPECT_EQ(Fonts().FindStyleWithFontSize(2, 12), 9);
  EXPECT_EQ(Fonts().FindStyleWithFontSize(2, 10), 2);
  EXPECT_EQ(Fonts().FindStyleWithFontSize(1, 10), 2);  // never the odd size, not even the base
  EXPECT_EQ(Fonts().FindStyleWithCharset(0, 204), 4);
  EXPECT_EQ(Fonts().FindStyleWithCharset(0, 77), -1);
  // Style 5 is spelled ARIAL and still matches the base, since names of the kept properties
  // compare without regard to case.
  EXPECT_EQ(Fonts().FindStyleWithColor(0, clRed, clNone), 5);
  EXPECT_EQ(Fonts().FindStyleWithFontName(0, u"Tahoma"), 6);
  EXPECT_EQ(Fonts().FindStyleWithFontName(0, u"arial"), 8);  // case-sensitive
  // A base outside the collection is the error style, which no style equals; its index is never
  // an answer.
  EXPECT_EQ(Fonts().FindStyleWithFontName(-5, u"Tahoma"), -1);
  EXPECT_EQ(Fonts().FindStyleWithFontName(99, u"Arial"), -1);
  // With an empty property set nothing is compared, so any style fits. The base is preferred, as
  // the calls with 6 and 3 below show, but 99 is not a real index and the search falls to style 0.
  EXPECT_EQ(Fonts().FindSuchStyle(99, Fonts()[0], {}), 0);

  TFont font;
  font.SetName(u"Arial");
  font.SetSize(12);
  font.SetStyle({fsBold});
  font.SetColor(clWindowText);
  font.SetCharset(1);
  EXPECT_EQ(Fonts().FindStyleWithFont(0, &font), 9);

  // A style may exist outside a collection; here it serves as a pattern that takes no index.
  TFontInfo probe(nullptr);
  probe.Assign(Fonts()[6]);
  EXPECT_EQ(Fonts().FindSuchStyle(0, &probe, RVAllFontInfoProperties), 6);
  // The probe is a Tahoma style, but only its size of 20 is compared, and the base has that.
  EXPECT_EQ(Fonts().FindSuchStyle(0, &probe, {rvfiSize}), 0);  // only the size matters: the base
  EXPECT_EQ(Fonts().FindSuchStyle(6, &probe, {}), 6);
  EXPECT_EQ(Fonts().FindSuchStyleEx(3, &probe, {}), 3);
  probe.SetVShift(33);
  // Read before the call, because the Ex search appends a style when none fits. The new one then
  // has the old count as its index.
  Integer count = Fonts().Count();
  EXPECT_EQ(Fonts().FindSuchStyleEx(0, &probe, RVAllFontInfoProperties), count);
  EXPECT_FALSE(Fonts()[count]->Standard());
  EXPECT_EQ(Fonts()[count]->VShift(), 33);
  (void)base;
}

TEST_F(FontInfoTest, ModifiedPropertiesAndSelectiveCopies) {
  TFontInfo* a = Add();
  EXPECT_TRUE(a->CalculateModifiedProperties2(RVAllFontInfoProperties).Empty());
  a->SetFontName(u"ARIAL");  // the same name for these comparisons
  a->SetStyle({fsItalic});
  a->SetOptions({rvteoDocXCode});
  a->SetJump(true);
  a->SetNextStyleNo(4);
  a->SetBaseStyleNo(2);
  // The full set is asked for, yet the respelled font name and the two style references are not
  // reported. The comparison is with the default values, as no other style is given.
  EXPECT_EQ(a->CalculateModifiedProperties2(RVAllFontInfoProperties),
            (TRVFontInfoProperties{rvfiItalic, rvfiDocXCode, rvfiJump}));
  EXPECT_EQ(a->CalculateModifiedProperties2({rvfiItalic, rvfiSize}), (TRVFontInfoProperties{rvfiItalic}));
  TFontInfo* b = Add();
  b->SetColor(clRed);
  // Compared with another style, the colour counts too, although it is b that was changed: a
  // difference is reported from either side.
  EXPECT_EQ(a->CalculateModifiedProperties(b, RVAllFontInfoProperties),
            (TRVFontInfoProperties{rvfiItalic, rvfiDocXCode, rvfiJump, rvfiColor}));
  // Each call adds to the stored set, limited to the members named, so the colour remains after
  // the second call adds italic.
  a->IncludeModifiedProperties(b, {rvfiColor});
  a->IncludeModifiedProperties2({rvfiItalic});
  EXPECT_EQ(a->ModifiedProperties(), (TRVFontInfoProperties{rvfiColor, rvfiItalic}));

  TFontInfo* c = Add();
  // The hyperlink flag and the two style references are left alone even when named here; only a
  // full Assign carries them over.
  c->AssignSelectedProperties(a, {rvfiItalic, rvfiDocXCode, rvfiJump, rvfiNextStyleNo, rvfiBaseStyleNo});
  EXPECT_EQ(c->Style(), TFontStyles{fsItalic});
  EXPECT_EQ(c->Options(), TRVTextOptions{rvteoDocXCode});
  EXPECT_FALSE(c->Jump());
  EXPECT_EQ(c->NextStyleNo(), -1);
  EXPECT_EQ(c->BaseStyleNo(), -1);

  c->Assign(a);
  EXPECT_TRUE(c->Jump());
  EXPECT_EQ(c->NextStyleNo(), 4);
  EXPECT_EQ(c->ModifiedProperties(), a->ModifiedProperties());
  c->SetHoverColor(clRed);
  // Set before the reset to show what survives it: the paragraph template reference and the style
  // name are kept, while everything else checked returns to its default.
  c->SetParaStyleTemplateId(9);
  c->SetStyleName(u"Kept");
  c->Reset();
  EXPECT_FALSE(c->Jump());
  EXPECT_EQ(c->NextStyleNo(), -1);
  EXPECT_EQ(c->BaseStyleNo(), -1);
  EXPECT_EQ(c->HoverColor(), clNone);
  EXPECT_EQ(c->FontName(), u"Arial");
  EXPECT_EQ(c->ParaStyleTemplateId(), 9);
  EXPECT_EQ(c->StyleName(), u"Kept");
  TStringList notAStyle;
  EXPECT_THROW(c->Assign(static_cast<TPersistent*>(Fonts().Add()->Collection())), EConvertError);
}

TEST_F(FontInfoTest, FontsUnitsAndSymbols) {
  TFont font;
  font.SetName(u"Times New Roman");
  font.SetSize(13);
  font.SetColor(clBlue);
  font.SetStyle({fsUnderline});
  font.SetCharset(238);
  // A TFont has no vertical shift, so the value set here must still be there after the font is
  // assigned.
  TFontInfo* f = Add();
  f->SetVShift(5);
  f->Assign(&font);
  EXPECT_EQ(f->FontName(), u"Times New Roman");
  EXPECT_EQ(f->SizeDouble(), 26);
  // Doubling to half points would overflow at both ends. The upper result is held at 2147483646,
  // the largest even Integer, and the lower at INT32_MIN, which is even already.
  for (auto [points, halves] : {std::pair<Integer, Integer>{INT32_MAX, INT32_MAX - 1}, {INT32_MIN, INT32_MIN}}) {
    TFontInfo huge(nullptr);
    huge.SetSize(points);
    EXPECT_EQ(huge.SizeDouble(), halves) << "held, not wrapped";
  }
  EXPECT_EQ(f->Color(), clBlue);
  EXPECT_EQ(f->Style(), TFontStyles{fsUnderline});
  EXPECT_EQ(f->Charset(), 238);
  EXPECT_EQ(f->VShift(), 5);
  TFont back;
  // 23 half points are 11.5 points; the font receives the whole part, 11.
  f->SetSizeDouble(23);
  f->AssignTo(&back);
  EXPECT_EQ(back.GetName(), u"Times New Roman");
  EXPECT_EQ(back.GetSize(), 11);
  EXPECT_EQ(back.GetCharset(), 238);
  // The same copy asked from the font's side; a destination that is no font raises.
  TFont asked;
  asked.Assign(f);
  EXPECT_EQ(asked.GetName(), u"Times New Roman");
  EXPECT_EQ(asked.GetSize(), 11);
  TPen notAFont;
  EXPECT_THROW(notAFont.Assign(f), EConvertError);

  f->SetCharSpacing(15);
  f->SetEmptyWidth(-3);
  // At 96 dpi a pixel is 1440 / 96 = 15 twips, so 15 becomes 225 and -3 becomes -45. The sign is
  // kept, and negative widths are converted like others.
  f->ConvertToDifferentUnits(&FSheet, rvstuPixels, rvstuTwips);
  EXPECT_EQ(f->CharSpacing(), 225);
  EXPECT_EQ(f->EmptyWidth(), -45);
  // The collection converts all its styles in one call, here back to the starting value.
  Fonts().ConvertToDifferentUnits(&FSheet, rvstuTwips, rvstuPixels);
  EXPECT_EQ(f->CharSpacing(), 15);

  EXPECT_FALSE(f->IsSymbolCharset());
  // The name alone is enough and its case does not matter; the charset is still 238. The second
  // half shows the reverse, with a plain name and a symbol charset.
  f->SetFontName(u"wingdings");
  EXPECT_TRUE(f->IsSymbolCharset());
  f->SetFontName(u"Arial");
  f->SetCharset(2);
  EXPECT_TRUE(f->IsSymbolCharset());
}

TEST_F(FontInfoTest, ComponentStreamSpecials) {
  Add(u"Arial", 20);
  TFontInfo* odd = Add(u"Tahoma", 21);
  odd->SetStyleName(u"Half");
  // Stored as a set of names, as the byte check below shows, so the written form does not depend
  // on the numeric order of the members.
  odd->SetModifiedProperties({rvfiSize, rvfiColor});
  odd->SetStyleTemplateId(12);
  TFontInfo* even = Add(u"Tahoma", 24);
  even->SetColor(clRed);
  even->SetCharset(204);
  odd->SetCharset(163);  // a charset without a name stays a number
  TMemoryStream stream;
  WriteComponentToStream(stream, &FSheet);
  std::string bytes = stream.Bytes();
  EXPECT_NE(bytes.find(ShortString("SizeDouble") + "\x02\x15"), std::string::npos);  // 21 as Int8
  // A whole-point size is written as Size in points, 24 half points becoming 12. An odd one goes
  // out as SizeDouble instead, so a reader never sees a cut value.
  EXPECT_NE(bytes.find(ShortString("Size") + "\x02\x0C"), std::string::npos);        // 12 points
  EXPECT_NE(bytes.find(ShortString("Size") + "\x02\x0A"), std::string::npos);        // 10 points too
  size_t sizes = 0;
  // Counts the occurrences including the length byte, so the SizeDouble entry of the odd style is
  // not taken for a third one.
  for (size_t at = bytes.find(ShortString("Size")); at != std::string::npos; at = bytes.find(ShortString("Size"), at + 1))
    ++sizes;
  EXPECT_EQ(sizes, 2u);  // not for the odd size
  EXPECT_NE(bytes.find(ShortString("Color") + "\x07" + ShortString("clRed")), std::string::npos);
  // A style name equal to the default is left out of the stream; reading relies on a new style
  // already having it.
  EXPECT_EQ(bytes.find(ShortString("StyleName") + "\x06" + ShortString("Font Style")), std::string::npos);
  EXPECT_NE(bytes.find(ShortString("Charset") + "\x07" + ShortString("RUSSIAN_CHARSET")), std::string::npos);
  // 163 does not fit a signed byte, so the number is written as two bytes, low byte first, behind
  // the marker 03.
  EXPECT_NE(bytes.find(ShortString("Charset") + "\x03\xA3\x00"), std::string::npos);
  // A set is a marker, the names of its members and an empty name as the end. That zero is built
  // with a count, because a literal would stop at it.
  EXPECT_NE(bytes.find(ShortString("ModifiedProps") + "\x0B" + ShortString("rvfiSize") + ShortString("rvfiColor") +
                       std::string(1, '\0')),
            std::string::npos);

  TTestStyleSheet copy;
  // Writing leaves the position at the end, so the stream is wound back before it is read.
  stream.SetPosition(0);
  ReadComponentFromStream(stream, &copy);
  ASSERT_EQ(copy.TextStyles()->Count(), 3);
  // An empty ignore set makes this the strictest comparison, covering the template reference 12
  // and the odd size.
  for (Integer i = 0; i < 3; ++i) EXPECT_TRUE((*copy.TextStyles())[i]->IsEqual(Fonts()[i], {})) << i;
  EXPECT_EQ((*copy.TextStyles())[1]->StyleName(), u"Half");
  EXPECT_EQ((*copy.TextStyles())[1]->ModifiedProperties(), (TRVFontInfoProperties{rvfiSize, rvfiColor}));

  // Template references and modified properties stay out when the sheet ignores templates.
  FSheet.IgnoreStyleTemplates = true;
  (*FSheet.TextStyles())[0]->SetParaStyleTemplateId(7);
  TMemoryStream stream2;
  // The same styles are written again, still with their references and modified sets in memory;
  // only the switch on the sheet keeps them out.
  WriteComponentToStream(stream2, &FSheet);
  EXPECT_EQ(stream2.Bytes().find("ModifiedProps"), std::string::npos);
  EXPECT_EQ(stream2.Bytes().find("StyleTemplateId"), std::string::npos);
}

TEST_F(FontInfoTest, ReadingOldAndBadSpecials) {
  // Assembles the smallest sheet with one style: signature, class name, empty component name, then
  // the collection. The first zero ends the item, and the three after it end the collection, the
  // component's properties and its list of children.
  auto streamWith = [](const std::string& itemProps) {
    return "TPF0" + ShortString("TTestStyleSheet") + ShortString("") + ShortString("TextStyles") + "\x0E" + "\x01" +
           itemProps + std::string(1, '\0') + std::string(3, '\0');
  };
  TTestStyleSheet sheet;
  // Two allowances for other data are tested at once: a true SingleSymbols is turned into two
  // protection options, and the unknown member rvfiFuture is skipped without losing rvfiBold
  // beside it.
  TBytesStream good(streamWith(ShortString("SingleSymbols") + "\x09" + ShortString("ModifiedProps") + "\x0B" +
                               ShortString("rvfiBold") + ShortString("rvfiFuture") + std::string(1, '\0') +
                               ShortString("Charset") + "\x07" + ShortString("EASTEUROPE_CHARSET")));
  ReadComponentFromStream(good, &sheet);
  ASSERT_EQ(sheet.TextStyles()->Count(), 1);
  TFontInfo* f = (*sheet.TextStyles())[0];
  EXPECT_EQ(f->Charset(), 238);
  EXPECT_EQ(f->Protection(), (TRVProtectOptions{rvprStyleProtect, rvprDoNotAutoSwitch}));
  EXPECT_EQ(f->ModifiedProperties(), TRVFontInfoProperties{rvfiBold});

  // A number stands where a set is expected. Unlike an unknown member name, a wrong kind of value
  // is an error.
  TBytesStream bad(streamWith(ShortString("ModifiedProps") + "\x02\x05"));
  // Caught by hand because the message matters: it has to name the property. The check searches
  // for that text within the message, so further wording around it is allowed.
  try {
    ReadComponentFromStream(bad, &sheet);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(u"Invalid value of property ModifiedProps (text)"), UnicodeString::npos)
        << UnicodeToUTF8(e.Message());
  }
}

}  // namespace
