// Paragraph styles: properties, comparisons, modified properties, searches, the error style and
// INI keys.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <random>

#include "Graphics.h"
#include "IniFiles.h"
#include "RVClasses.h"
#include "RVGrIn.h"
#include "RVStyle.h"
#include "SysUtils.h"

namespace {

// A sheet whose paragraph collection the tests fill themselves.
struct ParaFixture : ::testing::Test {
  // A new sheet already holds two paragraph styles, 0 plain and 1 "Centered", so the first Make()
  // in a test gives index 2 unless the test calls Clear() first.
  TRVStyle sheet;
  // Points into the sheet, which owns the collection. Members are initialized in declaration
  // order, so this line has to stay below the sheet.
  TParaInfos* paras = sheet.ParaStyles();
  TParaInfo* Make() { return paras->Add(); }
};

TEST_F(ParaFixture, SpacingIsNeverNegative) {
  TParaInfo* p = Make();
  p->SetSpaceBefore(-5);
  p->SetSpaceAfter(-1);
  EXPECT_EQ(p->SpaceBefore(), 0);
  EXPECT_EQ(p->SpaceAfter(), 0);
  TMemIniFile ini(u"");
  ini.WriteInteger(u"S", u"ParaSpaceBefore0", -7);
  ini.WriteInteger(u"S", u"ParaSpaceAfter0", 4);
  // The %s in the pattern takes the property name, so SpaceBefore is read from "ParaSpaceBefore0".
  // The stored -7 must end up as 0 just as through the setter, while the valid 4 passes unchanged.
  p->LoadFromINI(&ini, u"S", u"Para%s0", u"Paragraph Style");
  EXPECT_EQ(p->SpaceBefore(), 0);
  EXPECT_EQ(p->SpaceAfter(), 4);
}

TEST_F(ParaFixture, IsHeading) {
  TParaInfo* p = Make();
  // With 9 as the argument of IsHeading, levels 1 to 9 are headings. Both ends are tested together
  // with their neighbours 0 and 10, and -1 stands for negative levels.
  const std::pair<Integer, bool> cases[] = {{0, false}, {1, true}, {9, true}, {10, false}, {-1, false}};
  for (auto [level, heading] : cases) {
    p->SetOutlineLevel(level);
    EXPECT_EQ(p->IsHeading(9), heading) << level;
  }
}

// The set given to IsEqual names the properties to leave out, so an empty set is the strictest
// form. Each step takes back the previous difference before it makes the next one, so only one
// difference decides each result.
TEST_F(ParaFixture, EqualityStrengths) {
  TParaInfo *a = Make(), *b = Make();
  b->SetModifiedProperties(TRVParaInfoProperties{rvpiLeftIndent});
  EXPECT_TRUE(a->IsEqual(b, {}));
  // IsSimpleEqual also looks at the modified properties, which IsEqual passes over even with an
  // empty set.
  EXPECT_FALSE(a->IsSimpleEqual(b, false, false));

  b->SetModifiedProperties({});
  b->Tabs()->Add()->SetPosition(10);
  EXPECT_FALSE(a->IsEqual(b, {}));
  EXPECT_TRUE(a->IsEqual(b, TRVParaInfoProperties{rvpiTabs}));

  b->SetTabs(b->Tabs());
  EXPECT_EQ(b->Tabs()->Count(), 1) << "assigning the own tabs keeps them";
  b->Tabs()->Clear();
  b->SetStyleTemplateId(5);
  EXPECT_FALSE(a->IsEqual(b, RVAllParaInfoProperties)) << "template ids are always compared";

  b->SetStyleTemplateId(-1);
  b->SetNextParaNo(1);
  EXPECT_TRUE(a->IsEqual(b, TRVParaInfoProperties{rvpiNextParaNo}));
  // The first flag makes IsSimpleEqual pass over the next style number; without it the 1 against
  // -1 counts as a difference.
  EXPECT_TRUE(a->IsSimpleEqual(b, true, false));
  EXPECT_FALSE(a->IsSimpleEqual(b, false, false));

  b->SetNextParaNo(-1);
  // Each side's visibility is a property of its own, so leaving out rvpiBorder_Vis_Left alone is
  // enough to make the styles equal again.
  b->Border()->VisibleBorders()->SetLeft(false);
  EXPECT_FALSE(a->IsEqual(b, {}));
  EXPECT_TRUE(a->IsEqual(b, TRVParaInfoProperties{rvpiBorder_Vis_Left}));

  b->Border()->VisibleBorders()->SetLeft(true);
  b->SetOptions(TRVParaOptions{rvpaoKeepWithNext});
  // Options are left out one by one too: excluding rvpiKeepLinesTogether must not hide a
  // difference in rvpaoKeepWithNext.
  EXPECT_FALSE(a->IsEqual(b, TRVParaInfoProperties{rvpiKeepLinesTogether}));
  EXPECT_TRUE(a->IsEqual(b, TRVParaInfoProperties{rvpiKeepWithNext}));
}

TEST_F(ParaFixture, StyleNamesMatterOnlyWhenAsked) {
  TParaInfo *a = Make(), *b = Make();
  b->SetStyleName(u"Other");
  EXPECT_TRUE(a->IsEqual(b, {}));
  // This switch is global, so it must be set back before the test ends or later tests in the same
  // process would compare names too. The checks in between are EXPECT, which lets the test go on
  // to the reset after a failure.
  RVStyleNamesMatter = true;
  EXPECT_FALSE(a->IsEqual(b, {}));
  EXPECT_FALSE(a->IsSimpleEqual(b, false, false));
  RVStyleNamesMatter = false;
}

TEST_F(ParaFixture, IsSimpleEqualExMapsTheNextStyle) {
  TParaInfo *mine = Make(), *incoming = Make();
  TRVIntegerList map;
  // The position in the map is the incoming style number and the value is the number in the
  // receiving sheet. Incoming style 0 is therefore 7 here, and a next style of 0 on the incoming
  // side equals 7 on the other.
  map.Add(7);
  incoming->SetNextParaNo(0);
  mine->SetNextParaNo(7);
  EXPECT_TRUE(mine->IsSimpleEqualEx(incoming, &map));
  mine->SetNextParaNo(3);
  EXPECT_FALSE(mine->IsSimpleEqualEx(incoming, &map));
  // Not mapped yet (a forward link): equal for now, and the incoming style keeps its link.
  incoming->SetNextParaNo(5);
  // The map has one entry, so 5 lies beyond its end and cannot be translated. The 3 in the other
  // style does not count against the match.
  EXPECT_TRUE(mine->IsSimpleEqualEx(incoming, &map));
  EXPECT_EQ(incoming->NextParaNo(), 5);
}

TEST_F(ParaFixture, ForwardNextParaLinksSurviveTheMerge) {
  // The default sheet: 0 plain, 1 "Centered". Incoming plain style 0 continues with its style 1,
  // which is not mapped yet when style 0 is compared.
  TRVStyle incoming;
  incoming.ParaStyles()->GetItem(0)->SetNextParaNo(1);
  TRVIntegerList map;
  // Incoming style 0 finds no counterpart and is appended as number 2, behind the two default
  // styles. Incoming style 1 matches the existing "Centered", so the map becomes {2, 1}.
  paras->MergeWith(incoming.ParaStyles(), rvs_merge_SmartMerge, &map, nullptr, nullptr);
  ASSERT_EQ(map.Count(), 2);
  EXPECT_EQ(map[0], 2) << "the existing plain style has no next style, so it cannot stand for it";
  EXPECT_EQ(map[1], 1);
  ASSERT_EQ(paras->Count(), 3);
  // The link of the copy goes through the map as well: incoming 1 is map[1], which is again 1.
  EXPECT_EQ(paras->GetItem(2)->NextParaNo(), 1);
  EXPECT_EQ(paras->GetItem(0)->NextParaNo(), -1);
  EXPECT_EQ(incoming.ParaStyles()->GetItem(0)->NextParaNo(), 1) << "the incoming styles stay as they were";

  // Merged again, the copy made the first time now stands for it.
  paras->MergeWith(incoming.ParaStyles(), rvs_merge_SmartMerge, &map, nullptr, nullptr);
  EXPECT_EQ(map[0], 2);
  EXPECT_EQ(paras->Count(), 3);
}

TEST_F(ParaFixture, SelectedPropertiesAndModifiedProperties) {
  TParaInfo *a = Make(), *b = Make();
  // CalculateModifiedProperties2 compares with the default values, so an untouched style has
  // nothing to report.
  EXPECT_TRUE(a->CalculateModifiedProperties2(RVAllParaInfoProperties).Empty());
  b->SetLeftIndent(20);
  b->SetLineSpacingType(rvlsLineHeightExact);
  b->Background()->SetColor(clYellow);
  b->SetOptions(TRVParaOptions{rvpaoNoWrap});
  EXPECT_EQ(b->CalculateModifiedProperties2(RVAllParaInfoProperties),
            (TRVParaInfoProperties{rvpiLeftIndent, rvpiLineSpacing, rvpiLineSpacingType, rvpiBackground_Color,
                                   rvpiNoWrap}));
  // Line spacing and its type are reported as a pair, because the number means nothing without the
  // type. The type appears here though the mask asks only for rvpiLineSpacing, and rvpiRightIndent
  // stays out because both styles have the same value.
  EXPECT_EQ(b->CalculateModifiedProperties(a, TRVParaInfoProperties{rvpiLineSpacing, rvpiNoWrap, rvpiRightIndent}),
            (TRVParaInfoProperties{rvpiLineSpacing, rvpiLineSpacingType, rvpiNoWrap}));
  EXPECT_EQ(b->CalculateModifiedProperties(nullptr, RVAllParaInfoProperties),
            b->CalculateModifiedProperties2(RVAllParaInfoProperties))
      << "no source: against the defaults";

  a->AssignSelectedProperties(b, TRVParaInfoProperties{rvpiLineSpacingType, rvpiBackground_Color});
  EXPECT_EQ(a->LineSpacingType(), rvlsLineHeightExact);
  EXPECT_EQ(a->Background()->Color(), clYellow);
  EXPECT_EQ(a->LeftIndent(), 0);
  EXPECT_TRUE(a->Options().Empty());

  // Adds the properties within the mask in which the two styles differ: the left indent is 0 here
  // and 20 in b. The next call does the same against the defaults, where yellow differs from
  // clNone, and keeps what is already in the set.
  a->IncludeModifiedProperties(b, TRVParaInfoProperties{rvpiLeftIndent});
  a->IncludeModifiedProperties2(TRVParaInfoProperties{rvpiBackground_Color});
  EXPECT_EQ(a->ModifiedProperties(), (TRVParaInfoProperties{rvpiLeftIndent, rvpiBackground_Color}));
  a->Reset();
  EXPECT_EQ(a->ModifiedProperties(), (TRVParaInfoProperties{rvpiLeftIndent, rvpiBackground_Color}))
      << "Reset keeps the modified properties";
  EXPECT_EQ(a->Background()->Color(), clNone);
}

TEST_F(ParaFixture, Finds) {
  paras->Clear();
  TParaInfo style(nullptr);
  style.SetLeftIndent(10);
  // The collection is empty, so nothing can match. FindSuchStyleEx then adds a copy of the style
  // and returns its index, where FindSuchStyle would return -1.
  EXPECT_EQ(paras->FindSuchStyleEx(0, &style, RVAllParaInfoProperties), 0);
  EXPECT_FALSE(paras->GetItem(0)->Standard());

  TParaInfo* right = Make();
  right->SetAlignment(rvaRight);
  // The same indent as in style 0, so the two differ in alignment alone. The search by alignment
  // further down depends on that.
  right->SetLeftIndent(10);
  TParaInfo probe(nullptr);
  probe.SetAlignment(rvaRight);
  probe.SetSpaceAfter(99);
  // Here the set names the properties to compare, the opposite of its role in IsEqual. The indent
  // of 10 against 0 and the space of 99 do not matter until the full set is given below.
  EXPECT_EQ(paras->FindSuchStyle(1, &probe, TRVParaInfoProperties{rvpiAlignment}), 1);
  EXPECT_EQ(paras->FindSuchStyle(0, &probe, TRVParaInfoProperties{rvpiAlignment}), 1);
  EXPECT_EQ(paras->FindSuchStyle(0, &probe, RVAllParaInfoProperties), -1);

  EXPECT_EQ(paras->FindStyleWithAlignment(0, rvaLeft), 0);
  // Looks for a style that is like style 0 in everything but has the given alignment. Style 1
  // qualifies until its right indent changes.
  EXPECT_EQ(paras->FindStyleWithAlignment(0, rvaRight), 1);
  EXPECT_EQ(paras->FindStyleWithAlignment(0, rvaCenter), -1);
  right->SetRightIndent(1);
  EXPECT_EQ(paras->FindStyleWithAlignment(0, rvaRight), -1) << "other properties must match";
}

TEST_F(ParaFixture, ErrorStyleForBadIndexes) {
  paras->Clear();
  TParaInfo* e = paras->GetItem(-1);
  // Indexes below and above the range give the same object, never null, so callers can use the
  // result without a check.
  EXPECT_EQ(e, paras->GetItem(paras->Count()));
  EXPECT_EQ(e->SpaceBefore(), 3);
  EXPECT_EQ(e->RightIndent(), 3);
  EXPECT_EQ(e->Border()->Style(), rvbSingle);
  EXPECT_EQ(e->Border()->Color(), clRed);
  EXPECT_EQ(e->Border()->Width(), 2);
  EXPECT_TRUE(e->Border()->BorderOffsets()->IsAllEqual(1));
  EXPECT_EQ(e->Alignment(), rvaLeft);
  EXPECT_EQ(e->GetRVStyle(), &sheet);

  // In twips the error lengths follow the sheet's units.
  TRVStyle twips;
  twips.SetUnits(rvstuTwips);
  // 3 pixels at 15 twips each make 45.
  EXPECT_EQ(twips.ParaStyles()->GetItem(5)->SpaceBefore(), 45);
  // It copies style 0 as it was at first use.
  EXPECT_EQ(twips.ParaStyles()->GetItem(-1)->Alignment(), rvaLeft);
}

TEST_F(ParaFixture, SimilarityPrefersTheCloserStyle) {
  TParaInfo *base = Make(), *near = Make(), *far = Make();
  base->SetLeftIndent(20);
  near->SetLeftIndent(22);
  // The same indent as in near, so the indent costs both styles the same and only the alignment
  // and the option set them apart.
  far->SetLeftIndent(22);
  far->SetAlignment(rvaCenter);
  far->SetOptions(TRVParaOptions{rvpaoReadOnly});
  EXPECT_GT(base->SimilarityValue(near), base->SimilarityValue(far));
  EXPECT_GT(base->SimilarityValue(base), base->SimilarityValue(near));
  // Different types with one non-default value cost 20000.
  TParaInfo* plain = Make();
  TParaInfo* other = Make();
  other->SetLineSpacingType(rvlsSpaceBetween);
  // 0 is taken as the default for rvlsSpaceBetween. The score is measured first with both styles
  // at the default of their own type, so the later 5 brings in the 20000 and nothing else.
  other->SetLineSpacing(0);
  Integer sameDefault = plain->SimilarityValue(other);
  other->SetLineSpacing(5);
  EXPECT_EQ(plain->SimilarityValue(other), sameDefault - 20000);
}

// The score's terms added up by hand: two default styles agree on everything, so every term
// counts in full; in twips the length weights shrink by the units' scale.
TEST_F(ParaFixture, SimilarityOfDefaultStylesSumsEveryTerm) {
  // Lengths 5 x 1000; background 3 x 10000 + 50000 + 1000 + 4 x 100; border 4 x 20000;
  // alignments 66666; direction 10000; outline 50000; options 113500; line spacing 5000.
  TParaInfo *a = Make(), *b = Make();
  EXPECT_EQ(a->SimilarityValue(b), 411566);
  b->SetLeftIndent(30);
  a->SetLeftIndent(10);
  EXPECT_EQ(a->SimilarityValue(b), 410566) << "10 against 30 scores 0 instead of 1000";
  TRVStyle twips;
  twips.SetUnits(rvstuTwips);
  TParaInfo *c = twips.ParaStyles()->Add(), *d = twips.ParaStyles()->Add();
  // Lengths 5 x 66, background offsets 400 div 15.
  EXPECT_EQ(c->SimilarityValue(d), 406522);
}

TEST_F(ParaFixture, IniKeysRoundTrip) {
  TParaInfo* p = Make();
  p->SetLeftIndent(12);
  p->SetFirstIndent(-6);
  p->SetSpaceAfter(4);
  p->SetLineSpacing(150);
  p->SetAlignment(rvaJustify);
  p->SetLastLineAlignment(rvllaCenter);
  p->SetBiDiMode(rvbdRightToLeft);
  p->SetOutlineLevel(2);
  p->SetOptions(TRVParaOptions{rvpaoReadOnly, rvpaoWidowOrphanControl});
  p->Border()->SetStyle(rvbDouble);
  p->Background()->SetColor(clAqua);
  p->Background()->SetOpacity(40000);
  p->Tabs()->Add()->SetPosition(100);
  p->SetNextParaNo(0);
  p->SetStyleName(u"Body");

  TMemIniFile ini(u"");
  paras->SaveToINI(&ini, u"Styles");
  const Integer idx = p->Index();
  EXPECT_EQ(ini.ReadInteger(u"Styles", u"ParasCount", -1), paras->Count());
  EXPECT_EQ(ini.ReadInteger(u"Styles", u"ParaLeftIndent" + IntToStr(idx), -1), 12);
  EXPECT_EQ(ini.ReadString(u"Styles", u"ParaReadOnly" + IntToStr(idx), u""), u"Yes");
  // An option that is off leaves no key at all, and loading reads the missing key as off.
  EXPECT_FALSE(ini.ValueExists(u"Styles", u"ParaNoWrap" + IntToStr(idx)));
  EXPECT_EQ(ini.ReadInteger(u"Styles", u"ParaTabTabCount" + IntToStr(idx), -1), 1);
  // Tab keys have the style number in the middle and the tab number at the end, as in
  // "ParaTab2TabPos0" for the first tab of style 2.
  EXPECT_EQ(ini.ReadInteger(u"Styles", u"ParaTab" + IntToStr(idx) + u"TabPos0", -1), 100);
  EXPECT_EQ(ini.ReadInteger(u"Styles", u"ParaBorderStyle" + IntToStr(idx), -1), 2);
  EXPECT_EQ(ini.ReadInteger(u"Styles", u"ParaBackgroundOpacity" + IntToStr(idx), -1), 40000);

  TRVStyle other;
  other.ParaStyles()->LoadFromINI(&ini, u"Styles");
  ASSERT_EQ(other.ParaStyles()->Count(), paras->Count());
  for (Integer i = 0; i < paras->Count(); ++i) {
    EXPECT_TRUE(other.ParaStyles()->GetItem(i)->IsEqual(paras->GetItem(i), {})) << i;
    // Checked apart because IsEqual passes over names while RVStyleNamesMatter is false.
    EXPECT_EQ(other.ParaStyles()->GetItem(i)->StyleName(), paras->GetItem(i)->StyleName());
  }
  ini.WriteString(u"Styles", u"ParaReadOnly" + IntToStr(idx), u"yes");
  // The earlier load gave this style rvaJustify, so rvaLeft below can only come from the default
  // and not from a value left behind.
  ini.WriteString(u"Styles", u"ParaAlignment" + IntToStr(idx), u"99");
  other.ParaStyles()->LoadFromINI(&ini, u"Styles");
  EXPECT_TRUE(other.ParaStyles()->GetItem(idx)->Options().Contains(rvpaoReadOnly));
  EXPECT_EQ(other.ParaStyles()->GetItem(idx)->Alignment(), rvaLeft) << "an impossible ordinal gives the default";
}

TEST_F(ParaFixture, MergingMapsTheLinksOfAppendedStyles) {
  TRVStyle incoming;
  TParaInfo* quote = incoming.ParaStyles()->Add();
  quote->SetLeftIndent(5);
  quote->SetNextParaNo(1);
  quote->SetDefStyleNo(4);
  TRVIntegerList map, textMap;
  // Translates text style numbers. Position 4 holds 9, so the DefStyleNo of 4 must arrive as 9,
  // while NextParaNo goes through the paragraph map.
  for (Integer i : {0, 1, 2, 3, 9, 5}) textMap.Add(i);
  paras->MergeWith(incoming.ParaStyles(), rvs_merge_SmartMerge, &map, &textMap, nullptr);
  ASSERT_EQ(map.Count(), 3);
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map[1], 1);
  EXPECT_EQ(map[2], 2);
  const TParaInfo* added = paras->GetItem(2);
  EXPECT_EQ(added->LeftIndent(), 5);
  EXPECT_EQ(added->NextParaNo(), 1);
  EXPECT_EQ(added->DefStyleNo(), 9);
  // An appended style is not a standard one in the receiving sheet.
  EXPECT_FALSE(added->Standard());
}

TEST_F(ParaFixture, SectionWithoutCountLoadsTwoStyles) {
  TMemIniFile ini(u"");
  paras->LoadFromINI(&ini, u"Nothing");
  // Without "ParasCount" the count falls back to 2, and styles without a stored name get the
  // default one.
  EXPECT_EQ(paras->Count(), 2);
  EXPECT_EQ(paras->GetItem(1)->StyleName(), u"Paragraph Style");
}

TEST_F(ParaFixture, DamagedSectionsLoadSaveAndLoadAlike) {
  // Keys of paragraph style 0 with values at random: extremes, junk, yes/no in any case, broken
  // hexadecimal text, tab stops in any order.
  std::mt19937 rng(99);
  const char16_t* words[] = {u"SpaceBefore", u"SpaceAfter", u"LeftIndent", u"RightIndent", u"FirstIndent",
                             u"LineSpacing", u"LSType", u"Alignment", u"LastLineAlignment", u"BiDiMode",
                             u"OutlineLevel", u"NextParaNo", u"DefStyleNo", u"BaseStyleNo", u"Standard",
                             u"StyleTemplateId", u"BorderWidth", u"BorderStyle", u"BorderColor",
                             u"BorderInternalWidth", u"BorderOffsetsLeft", u"BorderVisibleTop", u"BackgroundColor",
                             u"BackgroundOpacity", u"BackgroundOffsetsBottom", u"NoWrap", u"ReadOnly",
                             u"StyleName", u"StyleName_Hex", u"TabTabCount", u"Tab0TabPos", u"Tab0TabPos1",
                             u"Tab0TabAlign1", u"Tab0TabLeader1", u"Tab0TabLeader1_Hex", u"Tab0TabPos2"};
  const char16_t* values[] = {u"2147483647", u"-2147483648", u"-1", u"0", u"3", u"7", u"yes", u"NO", u"junk",
                              u"$7FFFFFFF", u"0041", u"00E", u"", u"1000000"};
  for (int round = 0; round < 200; ++round) {
    TMemIniFile ini(u"");
    ini.WriteInteger(u"S", u"ParasCount", 1);
    for (int k = 0; k < 12; ++k) {
      UnicodeString w = words[rng() % std::size(words)];
      UnicodeString key = u"Para" + w + u"0";
      // rfind with position 0 tests only the start of the word. Adding the "0" here would turn
      // "Tab0TabPos1" into the key of tab 10.
      if (w.rfind(u"Tab0", 0) == 0) key = u"Para" + w;  // tab keys carry their index last
      if (w == u"TabTabCount") key = u"ParaTabTabCount0";
      ini.WriteString(u"S", key, values[rng() % std::size(values)]);
    }
    TRVStyle first, second;
    first.ParaStyles()->LoadFromINI(&ini, u"S");
    ASSERT_EQ(first.ParaStyles()->Count(), 1);
    const TParaInfo* p = first.ParaStyles()->GetItem(0);
    EXPECT_GE(p->SpaceBefore(), 0);
    EXPECT_GE(p->SpaceAfter(), 0);
    TMemIniFile out(u"");
    first.ParaStyles()->SaveToINI(&out, u"S");
    second.ParaStyles()->LoadFromINI(&out, u"S");
    const TParaInfo* q = second.ParaStyles()->GetItem(0);
    // Compares with what the first load made of the damaged values, not with the raw text:
    // whatever was accepted or replaced must survive saving unchanged.
    EXPECT_TRUE(q->IsEqual(p, {})) << "round " << round;
    EXPECT_EQ(q->StyleName(), p->StyleName()) << round;
    EXPECT_EQ(q->Standard(), p->Standard()) << round;
    EXPECT_EQ(q->BaseStyleNo(), p->BaseStyleNo()) << round;
    // Whatever was read draws without harm.
    TBitmap bmp;
    bmp.SetSize(20, 20);
    // The caller owns the created interface, so the unique_ptr frees it at the end of each round.
    std::unique_ptr<TRVGraphicInterface> gi(TRVStyle::CreateSystemGraphicInterface());
    p->Border()->Draw(TRect(5, 5, 15, 15), bmp.Canvas(), &first, gi.get(), rvcmColor, 96, nullptr);
    TRect r(5, 5, 15, 15);
    p->Background()->PrepareDraw(r, &first, 96);
    p->Background()->Draw(r, bmp.Canvas(), false, rvcmColor, gi.get(), true, nullptr);
  }
}

TEST_F(ParaFixture, UnitConversionKeepsPercentSpacing) {
  TParaInfo* p = Make();
  p->SetLeftIndent(96);
  p->SetSpaceBefore(48);
  p->SetLineSpacing(120);
  p->Tabs()->Add()->SetPosition(96);
  p->Border()->SetWidth(2);
  p->Background()->BorderOffsets()->SetAll(1);
  p->ConvertToDifferentUnits(&sheet, rvstuPixels, rvstuTwips);
  EXPECT_EQ(p->LeftIndent(), 1440);
  EXPECT_EQ(p->SpaceBefore(), 720);
  // 120 is a percentage and not a length, so it stays, while the real lengths grow by 15: 96 to
  // 1440, 48 to 720.
  EXPECT_EQ(p->LineSpacing(), 120);
  EXPECT_EQ(p->Tabs()->GetItem(0)->Position(), 1440);
  EXPECT_EQ(p->Border()->Width(), 30);
  EXPECT_EQ(p->Background()->BorderOffsets()->Left(), 15);
  // With an exact line height the same 120 counts as a length in twips, and converting back gives
  // 120 / 15 = 8 pixels.
  p->SetLineSpacingType(rvlsLineHeightExact);
  p->ConvertToDifferentUnits(&sheet, rvstuTwips, rvstuPixels);
  EXPECT_EQ(p->LineSpacing(), 8);
}

}  // namespace
