#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <vector>

#include "IniFiles.h"
#include "RVClasses.h"
#include "RVFontInfo.h"
#include "RVParaInfo.h"
#include "RVStyleInfos.h"
#include "StyleTestSheet.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS_CREATABLE(TTestStyleSheet, TComponent)
RV_PUBLISHED(TTestStyleSheet, Prop("TextStyles", &TTestStyleSheet::TextStyles))

namespace {

std::vector<Integer> ToVector(const TRVIntegerList& l) {
  std::vector<Integer> v;
  for (Integer i = 0; i < l.Count(); ++i) v.push_back(l.Get(i));
  return v;
}

// A list style as merging sees it: equal by its name, numbered or not, with a list id.
class TTestListInfo : public TCustomRVInfo {
  RV_DECLARE_CLASS(TTestListInfo)
 public:
  explicit TTestListInfo(TCollection* c) : TCustomRVInfo(c) {}
  bool Numbered = false;
  Integer ListID = 0;
  void Assign(TPersistent* Source) override {
    if (auto* s = dynamic_cast<TTestListInfo*>(Source)) Numbered = s->Numbered;
    TCustomRVInfo::Assign(Source);
  }
  bool HasNumbering() const override { return Numbered; }
  void TakeListIdFrom(const TCustomRVInfo* Source) override {
    ListID = static_cast<const TTestListInfo*>(Source)->ListID;
  }
  bool IsSimpleEqualEx(const TCustomRVInfo* Value, const TRVIntegerList*) const override {
    auto* v = static_cast<const TTestListInfo*>(Value);
    return v->StyleName() == StyleName() && v->Numbered == Numbered;
  }
  void ConvertToDifferentUnits(const TRVStyleUnitsConverter*, TRVStyleUnits, TRVStyleUnits) override {}
};
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TTestListInfo, TCustomRVInfo, TCollection*)

class TTestListInfos : public TCustomRVInfos {
 public:
  explicit TTestListInfos(TPersistent* owner) : TCustomRVInfos(TTestListInfo::StaticClass(), owner) {}
  TTestListInfo* AddList(const char16_t* name, bool numbered, Integer id) {
    auto* l = static_cast<TTestListInfo*>(Add());
    l->SetStyleName(name);
    l->Numbered = numbered;
    l->ListID = id;
    return l;
  }

 protected:
  bool IsListCollection() const override { return true; }
};

struct TAddCounter : IRVStyleAddListener {
  std::vector<Integer> added;
  std::vector<Integer> listIds;  // list styles: the id each had when the document learnt of it
  void AfterAddStyle(TCustomRVInfo* s) override {
    added.push_back(s->Index());
    if (auto* l = dynamic_cast<TTestListInfo*>(s)) listIds.push_back(l->ListID);
  }
};

class StyleMergeTest : public ::testing::Test {
 protected:
  TFontInfo* Font(TFontInfos* infos, const char16_t* name, Integer size = 10) {
    TFontInfo* f = infos->Add();
    f->SetFontName(name);
    f->SetSize(size);
    return f;
  }
  TTestStyleSheet FSheet, FIncomingSheet;
  TFontInfos& Dest() { return *FSheet.TextStyles(); }
  TFontInfos& Incoming() { return *FIncomingSheet.TextStyles(); }
  TRVIntegerList FMap;
};

TEST_F(StyleMergeTest, SmartMergeIntoAnEmptySheetAppendsCopiesOfAll) {
  Font(&Incoming(), u"Arial");
  Font(&Incoming(), u"Courier New")->SetBaseStyleNo(0);
  Font(&Incoming(), u"Arial", 12)->SetBaseStyleNo(7);  // a reference outside the incoming styles
  TAddCounter counter;
  Dest().MergeWith(&Incoming(), rvs_merge_SmartMerge, &FMap, nullptr, &counter);
  EXPECT_EQ(ToVector(FMap), (std::vector<Integer>{0, 1, 2}));
  EXPECT_EQ(counter.added, (std::vector<Integer>{0, 1, 2}));
  ASSERT_EQ(Dest().Count(), 3);
  EXPECT_EQ(Dest()[1]->FontName(), u"Courier New");
  EXPECT_FALSE(Dest()[0]->Standard());
  EXPECT_EQ(Dest()[1]->BaseStyleNo(), 0);
  EXPECT_EQ(Dest()[2]->BaseStyleNo(), -1);
}

TEST_F(StyleMergeTest, SmartMergePrefersAnEqualStyleAtTheSameIndex) {
  Font(&Dest(), u"Arial");
  Font(&Dest(), u"Tahoma");
  Font(&Dest(), u"Arial");  // equal to style 0
  Font(&Incoming(), u"Tahoma");
  Font(&Incoming(), u"Verdana");
  Font(&Incoming(), u"ARIAL");  // font names without regard to case
  Dest().MergeWith(&Incoming(), rvs_merge_SmartMerge, &FMap, nullptr, nullptr);
  EXPECT_EQ(ToVector(FMap), (std::vector<Integer>{1, 3, 2}));
  EXPECT_EQ(Dest().Count(), 4);
  EXPECT_TRUE(Dest()[2]->Standard());   // reused styles keep their flag
  EXPECT_FALSE(Dest()[3]->Standard());  // appended ones are marked
}

TEST_F(StyleMergeTest, MapAndAppendModes) {
  Font(&Incoming(), u"Arial");
  Font(&Incoming(), u"Verdana", 20)->SetJump(true);
  Dest().MergeWith(&Incoming(), rvs_merge_Map, &FMap, nullptr, nullptr);
  EXPECT_EQ(ToVector(FMap), (std::vector<Integer>{-1, -1}));
  EXPECT_EQ(Dest().Count(), 0);

  // A hyperlink maps to the closest hyperlink style, and a plain style to the closest plain one.
  Font(&Dest(), u"Verdana", 20);
  Font(&Dest(), u"Arial", 30)->SetJump(true);
  Font(&Dest(), u"Arial", 11);
  Dest().MergeWith(&Incoming(), rvs_merge_Map, &FMap, nullptr, nullptr);
  EXPECT_EQ(ToVector(FMap), (std::vector<Integer>{2, 1}));
  EXPECT_EQ(Dest().Count(), 3);

  // A collection appended to itself doubles once.
  Incoming().MergeWith(&Incoming(), rvs_merge_Append, &FMap, nullptr, nullptr);
  EXPECT_EQ(ToVector(FMap), (std::vector<Integer>{2, 3}));
  Incoming().Delete(3);
  Incoming().Delete(2);

  RVMarkAddedStylesNonStandard = false;
  Dest().MergeWith(&Incoming(), rvs_merge_Append, &FMap, nullptr, nullptr);
  RVMarkAddedStylesNonStandard = true;
  EXPECT_EQ(ToVector(FMap), (std::vector<Integer>{3, 4}));
  EXPECT_TRUE(Dest()[4]->Standard());
  EXPECT_TRUE(Dest()[4]->Jump());
}

TEST_F(StyleMergeTest, ForwardNextStyleReferencesSurviveTheMerge) {
  // Incoming style 0 continues with style 2, which the map does not cover yet when style 0 is
  // compared with the existing styles.
  Font(&Incoming(), u"Arial")->SetNextStyleNo(2);
  Font(&Incoming(), u"Tahoma");
  Font(&Incoming(), u"Verdana")->SetNextStyleNo(1);

  // Pasted into a sheet that has the same styles, everything maps onto itself.
  TTestStyleSheet same;
  same.TextStyles()->Assign(&Incoming());
  same.TextStyles()->MergeWith(&Incoming(), rvs_merge_SmartMerge, &FMap, nullptr, nullptr);
  EXPECT_EQ(ToVector(FMap), (std::vector<Integer>{0, 1, 2}));
  EXPECT_EQ(same.TextStyles()->Count(), 3);

  // An existing style that continues with another style cannot stand for incoming style 0: it
  // is appended after all, with its reference translated, and the incoming styles stay as they
  // were.
  Font(&Dest(), u"Arial")->SetNextStyleNo(0);
  Dest().MergeWith(&Incoming(), rvs_merge_SmartMerge, &FMap, nullptr, nullptr);
  EXPECT_EQ(ToVector(FMap), (std::vector<Integer>{3, 1, 2}));
  EXPECT_EQ(Dest()[3]->NextStyleNo(), 2);
  EXPECT_EQ(Dest()[2]->NextStyleNo(), 1);
  EXPECT_EQ(Incoming()[0]->NextStyleNo(), 2);
  // Merged a second time, the copy made the first time stands for it: no style is added.
  Dest().MergeWith(&Incoming(), rvs_merge_SmartMerge, &FMap, nullptr, nullptr);
  EXPECT_EQ(ToVector(FMap), (std::vector<Integer>{3, 1, 2}));
  EXPECT_EQ(Dest().Count(), 4);

  // A chain: once B turns out to differ, A, which continues with B, must follow it.
  TTestStyleSheet chainDest, chainIn;
  Font(chainDest.TextStyles(), u"A")->SetNextStyleNo(1);
  Font(chainDest.TextStyles(), u"B");
  Font(chainIn.TextStyles(), u"A")->SetNextStyleNo(1);
  Font(chainIn.TextStyles(), u"B")->SetNextStyleNo(2);
  Font(chainIn.TextStyles(), u"C");
  chainDest.TextStyles()->MergeWith(chainIn.TextStyles(), rvs_merge_SmartMerge, &FMap, nullptr, nullptr);
  EXPECT_EQ(ToVector(FMap), (std::vector<Integer>{4, 3, 2}));
  EXPECT_EQ((*chainDest.TextStyles())[4]->NextStyleNo(), 3);
  EXPECT_EQ((*chainDest.TextStyles())[3]->NextStyleNo(), 2);
  EXPECT_EQ((*chainDest.TextStyles())[0]->NextStyleNo(), 1);  // existing styles untouched

  // A style that continues with itself continues with "the same" style: an existing style
  // without a next style stands for it, and no copy is made.
  TTestStyleSheet selfDest, selfIn;
  Font(selfDest.TextStyles(), u"Tahoma");
  Font(selfDest.TextStyles(), u"Arial");
  Font(selfIn.TextStyles(), u"Arial")->SetNextStyleNo(0);
  Font(selfIn.TextStyles(), u"Tahoma")->SetNextStyleNo(2);
  Font(selfIn.TextStyles(), u"Tahoma");  // the same as incoming style 1, so also "the same"
  selfDest.TextStyles()->MergeWith(selfIn.TextStyles(), rvs_merge_SmartMerge, &FMap, nullptr, nullptr);
  EXPECT_EQ(ToVector(FMap), (std::vector<Integer>{1, 0, 0}));
  EXPECT_EQ(selfDest.TextStyles()->Count(), 2);

  // Appended at once, forward references are translated through the finished map.
  TTestStyleSheet other;
  Font(other.TextStyles(), u"Courier");
  other.TextStyles()->MergeWith(&Incoming(), rvs_merge_SmartMerge, &FMap, nullptr, nullptr);
  EXPECT_EQ(ToVector(FMap), (std::vector<Integer>{1, 2, 3}));
  EXPECT_EQ((*other.TextStyles())[1]->NextStyleNo(), 3);
  EXPECT_EQ((*other.TextStyles())[3]->NextStyleNo(), 2);
}

TEST_F(StyleMergeTest, RandomSmartMergesKeepEveryNextStyle) {
  std::mt19937 rng(4242);
  const char16_t* names[] = {u"A", u"B", u"C"};
  for (int round = 0; round < 300; ++round) {
    TTestStyleSheet dest, in;
    const Integer nd = static_cast<Integer>(rng() % 5), ni = 1 + static_cast<Integer>(rng() % 6);
    // Next styles at random: none, backward, forward, itself, and past the end (corrupt).
    for (Integer i = 0; i < nd; ++i)
      Font(dest.TextStyles(), names[rng() % 3])->SetNextStyleNo(static_cast<Integer>(rng() % (nd + 2)) - 1);
    for (Integer i = 0; i < ni; ++i)
      Font(in.TextStyles(), names[rng() % 3])->SetNextStyleNo(static_cast<Integer>(rng() % (ni + 2)) - 1);
    std::vector<Integer> before;
    for (Integer i = 0; i < ni; ++i) before.push_back((*in.TextStyles())[i]->NextStyleNo());
    TFontInfos& d = *dest.TextStyles();
    d.MergeWith(in.TextStyles(), rvs_merge_SmartMerge, &FMap, nullptr, nullptr);
    ASSERT_EQ(FMap.Count(), ni) << round;
    for (Integer i = 0; i < ni; ++i) {
      const TFontInfo* s = (*in.TextStyles())[i];
      EXPECT_EQ(s->NextStyleNo(), before[static_cast<size_t>(i)]) << "incoming styles stay as they were";
      const Integer m = FMap[i];
      ASSERT_TRUE(m >= 0 && m < d.Count()) << round;
      EXPECT_EQ(d[m]->FontName(), s->FontName()) << round;
      const Integer n = s->NextStyleNo();
      if (n < 0 || n >= ni) continue;
      // The style it maps to continues with the style that its next style maps to ("the same"
      // style and -1 count as one).
      Integer ours = d[m]->NextStyleNo(), theirs = FMap[n];
      if (ours == m) ours = -1;
      if (theirs == m) theirs = -1;
      EXPECT_EQ(ours, theirs) << "round " << round << ", style " << i;
    }
  }
}

TEST_F(StyleMergeTest, NumberedListsAreReusedOnceEach) {
  TTestListInfos dest(&FSheet), incoming(&FIncomingSheet);
  dest.AddList(u"Numbers", true, 11);
  incoming.AddList(u"Numbers", true, 21);
  incoming.AddList(u"Numbers", true, 22);
  incoming.AddList(u"Bullets", false, 23);
  incoming.AddList(u"Bullets", false, 24);
  TAddCounter counter;
  dest.MergeWith(&incoming, rvs_merge_SmartMerge, &FMap, nullptr, &counter);
  EXPECT_EQ(ToVector(FMap), (std::vector<Integer>{0, 1, 2, 2}));
  EXPECT_EQ(static_cast<TTestListInfo*>(dest.InfoItem(1))->ListID, 22);  // the copy takes the list id
  EXPECT_EQ(counter.listIds, (std::vector<Integer>{22, 23}));           // before the document is told

  {
    struct TNeverMergeReset {
      ~TNeverMergeReset() { RVNeverMergeNumberedLists = false; }
    } neverMergeReset;
    RVNeverMergeNumberedLists = true;
    dest.MergeWith(&incoming, rvs_merge_SmartMerge, &FMap, nullptr, nullptr);
  }
  EXPECT_EQ(ToVector(FMap), (std::vector<Integer>{3, 4, 2, 2}));
}

TEST_F(StyleMergeTest, FindDuplicateAndNames) {
  Font(&Dest(), u"Arial");
  EXPECT_EQ(Dest().FindDuplicate(0), -1);
  Font(&Dest(), u"Tahoma");
  Font(&Dest(), u"arial");
  Font(&Dest(), u"Arial")->SetStyleName(u"Named");
  EXPECT_EQ(Dest().FindDuplicate(0), 2);
  EXPECT_EQ(Dest().FindDuplicate(3), 0);
  EXPECT_EQ(Dest().FindDuplicate(1), -1);
  EXPECT_EQ(Dest().FindDuplicate(9), -1);
  RVStyleNamesMatter = true;
  EXPECT_EQ(Dest().FindDuplicate(3), -1);
  RVStyleNamesMatter = false;
  TTestListInfos lists(&FSheet);
  lists.AddList(u"A", false, 1);
  lists.AddList(u"A", false, 2);
  EXPECT_EQ(lists.FindDuplicate(0), -1);  // list styles have no duplicates

  TStringList names;
  Dest().AssignToStrings(&names);
  EXPECT_EQ(names.Text(), u"Font Style\r\nFont Style\r\nFont Style\r\nNamed\r\n");
}

TEST_F(StyleMergeTest, BaseKeysInIni) {
  // The keys that every style shares (text styles add their own after them).
  TMemIniFile ini(u"");
  TFontInfo* f = Font(&Dest(), u"Arial");
  f->TCustomFontOrParaRVInfo::SaveToINI(&ini, u"S", u"Font%s0");
  EXPECT_EQ(ini.GetBytes(), "[S]\r\nFontStyleName0=Font Style\r\n");
  ini.Clear();
  f->SetStyleName(u"\u00C9t\u00E9");
  f->SetBaseStyleNo(3);
  f->SetStandard(false);
  f->SetStyleTemplateId(77);
  f->TCustomFontOrParaRVInfo::SaveToINI(&ini, u"S", u"Font%s0");
  EXPECT_EQ(ini.GetBytes(),
            "[S]\r\nFontStyleName0=\xC3\x89t\xC3\xA9\r\nFontStyleName0_Hex=00C9007400E9\r\nFontBaseStyleNo0=3\r\n"
            "FontStandard0=0\r\nFontStyleTemplateId0=77\r\n");
  TFontInfo* g = Font(&Dest(), u"Arial");
  g->TCustomFontOrParaRVInfo::LoadFromINI(&ini, u"S", u"Font%s0", u"Default");
  EXPECT_EQ(g->StyleName(), u"\u00C9t\u00E9");
  EXPECT_EQ(g->BaseStyleNo(), 3);
  EXPECT_FALSE(g->Standard());
  EXPECT_EQ(g->StyleTemplateId(), 77);
  g->TCustomFontOrParaRVInfo::LoadFromINI(&ini, u"Empty", u"Font%s0", u"Default");
  EXPECT_EQ(g->StyleName(), u"Default");
  EXPECT_EQ(g->BaseStyleNo(), -1);
  EXPECT_TRUE(g->Standard());
  EXPECT_EQ(g->StyleTemplateId(), -1);

  FSheet.IgnoreStyleTemplates = true;
  ini.Clear();
  f->TCustomFontOrParaRVInfo::SaveToINI(&ini, u"S", u"F%s");
  EXPECT_FALSE(ini.ValueExists(u"S", u"FStyleTemplateId"));
}

// Text and paragraph styles that count the comparisons merging makes of them.
class TCountingFontInfo : public TFontInfo {
  RV_DECLARE_CLASS(TCountingFontInfo)
 public:
  explicit TCountingFontInfo(TCollection* c) : TFontInfo(c) {}
  static inline Integer Comparisons = 0, NextReads = 0;
  bool IsSimpleEqualEx(const TCustomRVInfo* Value, const TRVIntegerList* Mapping) const override {
    ++Comparisons;
    return TFontInfo::IsSimpleEqualEx(Value, Mapping);
  }
  Integer MergeNextStyle() const override {
    ++NextReads;
    return TFontInfo::MergeNextStyle();
  }
};
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TCountingFontInfo, TFontInfo, TCollection*)

class TCountingParaInfo : public TParaInfo {
  RV_DECLARE_CLASS(TCountingParaInfo)
 public:
  explicit TCountingParaInfo(TCollection* c) : TParaInfo(c) {}
  static inline Integer Comparisons = 0, NextReads = 0;
  bool IsSimpleEqualEx(const TCustomRVInfo* Value, const TRVIntegerList* Mapping) const override {
    ++Comparisons;
    return TParaInfo::IsSimpleEqualEx(Value, Mapping);
  }
  Integer MergeNextStyle() const override {
    ++NextReads;
    return TParaInfo::MergeNextStyle();
  }
};
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TCountingParaInfo, TParaInfo, TCollection*)

TEST_F(StyleMergeTest, SmartMergeComparesEachIncomingStyleWithTheFewThatMayEqualIt) {
  // 2,000 styles of their own colour or indent pasted into a sheet of 2,000 others, then the
  // same pasted again: a merge that compared each incoming style with every style would make
  // millions of comparisons.
  constexpr Integer n = 2000;
  TFontInfos fonts(TCountingFontInfo::StaticClass(), &FSheet), fontsIn(TCountingFontInfo::StaticClass(), &FIncomingSheet);
  TParaInfos paras(TCountingParaInfo::StaticClass(), &FSheet), parasIn(TCountingParaInfo::StaticClass(), &FIncomingSheet);
  for (Integer i = 0; i < n; ++i) {
    fonts.Add()->SetColor(TColor(i));
    fontsIn.Add()->SetColor(TColor(n + i));
    paras.Add()->SetLeftIndent(i);
    parasIn.Add()->SetLeftIndent(n + i);
  }
  for (TCustomRVInfos* in : std::initializer_list<TCustomRVInfos*>{&fontsIn, &parasIn}) {
    TCustomRVInfos& dest = in == &fontsIn ? static_cast<TCustomRVInfos&>(fonts) : paras;
    for (int paste = 0; paste < 2; ++paste) {
      TCountingFontInfo::Comparisons = TCountingParaInfo::Comparisons = 0;
      dest.MergeWith(in, rvs_merge_SmartMerge, &FMap, nullptr, nullptr);
      ASSERT_EQ(dest.Count(), 2 * n);
      for (Integer i = 0; i < n; ++i) ASSERT_EQ(FMap[i], n + i) << "paste " << paste;
      EXPECT_LE(TCountingFontInfo::Comparisons + TCountingParaInfo::Comparisons, 4 * n) << "paste " << paste;
    }
  }
}

TEST_F(StyleMergeTest, StylesMovingOnForTheirNextStylesAreComparedWithTheFewThatMayStandForThem) {
  // 2,000 styles pasted into a sheet of the same styles with other next styles. Each case gives
  // an existing style's next style and an incoming style's (by index and count), and the map
  // that results. A merge that compared each style moving on with every later style, or that
  // walked every style once per link of a chain, would make millions of comparisons or reads of
  // next styles.
  constexpr Integer n = 2000;
  struct TCase {
    const char* Name;
    bool OneFormat;  // all styles alike but for their next styles
    Integer (*OurNext)(Integer, Integer);
    Integer (*TheirNext)(Integer, Integer);
    Integer (*Mapped)(Integer, Integer);  // where incoming style i goes
    // Pasted again, each style finds where the first paste put it (in a cycle of next styles the
    // first link taken on trust differs, and the cycle is copied again).
    bool FoundAgain;
  };
  const TCase cases[] = {
      // Followed by the first in the sheet, by itself in the paste: all but the first are copied.
      {"followed by the first / by itself", false, [](Integer, Integer) { return 0; },
       [](Integer i, Integer) { return i; }, [](Integer i, Integer c) { return i == 0 ? 0 : c + i - 1; }, true},
      // A chain whose last link differs: the difference runs back to the first style, one step
      // per pass; copies come last first.
      {"chain, last link differs", false, [](Integer i, Integer c) { return i + 1 < c ? i + 1 : i; },
       [](Integer i, Integer c) { return i + 1 < c ? i + 1 : 0; },
       [](Integer i, Integer c) { return i + 1 < c ? 2 * c - 1 - i : c; }, false},
      // One format chained in the sheet, each followed by itself in the paste: the last existing
      // style, followed by itself, stands for every one of them.
      {"one format, chain / by itself", true, [](Integer i, Integer c) { return i + 1 < c ? i + 1 : i; },
       [](Integer i, Integer) { return i; }, [](Integer, Integer c) { return c - 1; }, true},
  };
  for (const TCase& c : cases) {
    TFontInfos fonts(TCountingFontInfo::StaticClass(), &FSheet);
    TFontInfos fontsIn(TCountingFontInfo::StaticClass(), &FIncomingSheet);
    TParaInfos paras(TCountingParaInfo::StaticClass(), &FSheet);
    TParaInfos parasIn(TCountingParaInfo::StaticClass(), &FIncomingSheet);
    for (Integer i = 0; i < n; ++i) {
      const Integer look = c.OneFormat ? 0 : i;
      fonts.Add()->SetColor(TColor(look));
      fonts[i]->SetNextStyleNo(c.OurNext(i, n));
      fontsIn.Add()->SetColor(TColor(look));
      fontsIn[i]->SetNextStyleNo(c.TheirNext(i, n));
      paras.Add()->SetLeftIndent(look);
      paras[i]->SetNextParaNo(c.OurNext(i, n));
      parasIn.Add()->SetLeftIndent(look);
      parasIn[i]->SetNextParaNo(c.TheirNext(i, n));
    }
    for (TCustomRVInfos* in : std::initializer_list<TCustomRVInfos*>{&fontsIn, &parasIn}) {
      TCustomRVInfos& dest = in == &fontsIn ? static_cast<TCustomRVInfos&>(fonts) : paras;
      const char* kind = in == &fontsIn ? "text" : "paragraph";
      std::vector<Integer> first;
      for (int paste = 0; paste < 2; ++paste) {
        TCountingFontInfo::Comparisons = TCountingParaInfo::Comparisons = 0;
        TCountingFontInfo::NextReads = TCountingParaInfo::NextReads = 0;
        const Integer before = dest.Count();
        dest.MergeWith(in, rvs_merge_SmartMerge, &FMap, nullptr, nullptr);
        if (paste == 0) {
          for (Integer i = 0; i < n; ++i)
            ASSERT_EQ(FMap[i], c.Mapped(i, n)) << c.Name << ", " << kind << ", style " << i;
          first = ToVector(FMap);
        } else if (c.FoundAgain) {
          EXPECT_EQ(ToVector(FMap), first) << c.Name << ", " << kind;
          EXPECT_EQ(dest.Count(), before) << c.Name << ", " << kind;
        }
        EXPECT_LE(TCountingFontInfo::Comparisons + TCountingParaInfo::Comparisons, 4 * n)
            << c.Name << ", " << kind << ", paste " << paste;
        EXPECT_LE(TCountingFontInfo::NextReads + TCountingParaInfo::NextReads, 12 * n)
            << c.Name << ", " << kind << ", paste " << paste;
      }
    }
  }
}

// Smart merge as a walk over every style of the target in index order gives it: the map, and
// the incoming style that each appended style copies (the target's own styles first, as null).
std::vector<Integer> WalkedSmartMerge(const TCustomRVInfos& Dest, const TCustomRVInfos& In,
                                      std::vector<const TCustomRVInfo*>& Appended) {
  std::vector<const TCustomRVInfo*> all;
  for (Integer j = 0; j < Dest.Count(); ++j) all.push_back(Dest.InfoItem(j));
  const Integer oldCount = Dest.Count();
  TRVIntegerList map;
  std::vector<bool> copied(static_cast<size_t>(In.Count()));
  const auto append = [&](Integer i) {
    all.push_back(In.InfoItem(i));
    copied[static_cast<size_t>(i)] = true;
    return static_cast<Integer>(all.size()) - 1;
  };
  for (Integer i = 0; i < In.Count(); ++i) {
    const TCustomRVInfo* S = In.InfoItem(i);
    Integer found = -1;
    if (i < static_cast<Integer>(all.size()) && all[static_cast<size_t>(i)]->IsSimpleEqualEx(S, &map)) found = i;
    for (Integer j = 0; found < 0 && j < static_cast<Integer>(all.size()); ++j)
      if (all[static_cast<size_t>(j)]->IsSimpleEqualEx(S, &map)) found = j;
    map.Add(found >= 0 ? found : append(i));
  }
  // An incoming style whose next style is not that of the style it was taken for moves on to a
  // later existing style or to a copy of its own.
  const auto mapped = [&](Integer n) { return TCustomRVInfo::MapIndex(&map, n); };
  const auto nextAgrees = [&](Integer i, Integer m) {
    const Integer next = In.InfoItem(i)->MergeNextStyle();
    if (next < 0) return true;
    Integer theirs = next == i ? m : mapped(next), ours = all[static_cast<size_t>(m)]->MergeNextStyle();
    if (m >= oldCount && ours >= 0) ours = mapped(ours);
    return (theirs == m ? -1 : theirs) == (ours == m ? -1 : ours);
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (Integer i = 0; i < In.Count(); ++i) {
      if (copied[static_cast<size_t>(i)] || nextAgrees(i, map[i])) continue;
      Integer found = -1;
      for (Integer j = map[i] + 1; j < oldCount && found < 0; ++j)
        if (all[static_cast<size_t>(j)]->IsSimpleEqualEx(In.InfoItem(i), nullptr) && nextAgrees(i, j)) found = j;
      map.Put(i, found >= 0 ? found : append(i));
      changed = true;
    }
  }
  Appended.assign(all.begin() + oldCount, all.end());
  return ToVector(map);
}

TEST_F(StyleMergeTest, SmartMergeFindsWhatAWalkOverEveryStyleFinds) {
  // Sheets of many near-duplicates: font names differing in case only, colours, sizes, links,
  // style templates, names (which count only when names matter), indents, alignment, and next
  // styles before, after, at and beyond each style.
  std::mt19937 rng(90210);
  const auto pick = [&rng](Integer n) { return static_cast<Integer>(rng() % static_cast<Cardinal>(n)); };
  const char16_t* fontNames[] = {u"Arial", u"ARIAL", u"arial", u"Tahoma", u"École", u"éCOLE"};
  const char16_t* styleNames[] = {u"One", u"one", u"Two"};
  const auto randomFont = [&](TFontInfos& styles, Integer count) {
    TFontInfo* f = styles.Add();
    f->SetFontName(fontNames[pick(6)]);
    f->SetSize(10 + pick(2));
    f->SetColor(pick(2) ? clRed : clWindowText);
    if (pick(4) == 0) f->SetStyle(TFontStyles{fsBold});
    if (pick(6) == 0) f->SetJump(true);
    if (pick(5) == 0) f->SetStyleTemplateId(7);
    if (pick(5) == 0) f->SetParaStyleTemplateId(pick(2) ? 7 : 8);
    f->SetStyleName(styleNames[pick(3)]);
    f->SetNextStyleNo(pick(3) == 0 ? pick(count + 2) - 1 : -1);
  };
  const auto randomPara = [&](TParaInfos& styles, Integer count) {
    TParaInfo* p = styles.Add();
    p->SetLeftIndent(10 * pick(3));
    p->SetFirstIndent(5 * pick(2));
    p->SetAlignment(pick(3) == 0 ? rvaCenter : rvaLeft);
    if (pick(5) == 0) p->SetSpaceBefore(4);
    if (pick(5) == 0) p->SetStyleTemplateId(7);
    p->SetStyleName(styleNames[pick(3)]);
    p->SetNextParaNo(pick(3) == 0 ? pick(count + 2) - 1 : -1);
  };
  struct TNamesMatterReset {
    ~TNamesMatterReset() { RVStyleNamesMatter = false; }
  } namesMatterReset;
  for (int round = 0; round < 400; ++round) {
    RVStyleNamesMatter = round % 4 == 3;
    const Integer nd = pick(40), ni = 1 + pick(40);
    TTestStyleSheet destSheet, inSheet;
    TFontInfos& fonts = *destSheet.TextStyles();
    TFontInfos& fontsIn = *inSheet.TextStyles();
    TParaInfos paras(TParaInfo::StaticClass(), &destSheet), parasIn(TParaInfo::StaticClass(), &inSheet);
    for (Integer i = 0; i < nd; ++i) {
      randomFont(fonts, nd);
      randomPara(paras, nd);
    }
    for (Integer i = 0; i < ni; ++i) {
      randomFont(fontsIn, ni);
      randomPara(parasIn, ni);
    }
    for (TCustomRVInfos* in : std::initializer_list<TCustomRVInfos*>{&fontsIn, &parasIn}) {
      TCustomRVInfos& dest = in == &fontsIn ? static_cast<TCustomRVInfos&>(fonts) : paras;
      std::vector<const TCustomRVInfo*> appended;
      const std::vector<Integer> want = WalkedSmartMerge(dest, *in, appended);
      dest.MergeWith(in, rvs_merge_SmartMerge, &FMap, nullptr, nullptr);
      ASSERT_EQ(ToVector(FMap), want) << "round " << round;
      ASSERT_EQ(dest.Count(), nd + static_cast<Integer>(appended.size())) << "round " << round;
      for (size_t k = 0; k < appended.size(); ++k) {
        const TCustomRVInfo* copy = dest.InfoItem(nd + static_cast<Integer>(k));
        EXPECT_TRUE(copy->IsSimpleEqual(appended[k], true, false) && copy->StyleName() == appended[k]->StyleName())
            << "round " << round << ", appended " << k;
        const Integer next = appended[k]->MergeNextStyle();
        EXPECT_EQ(copy->MergeNextStyle(), next < 0 ? next : TCustomRVInfo::MapIndex(&FMap, next))
            << "round " << round << ", appended " << k;
      }
    }
  }
}

TEST_F(StyleMergeTest, StylesMoveOnForTheirNextStylesAsPassesOverEveryStyleMoveThem) {
  // Sheets of a few formats whose next styles follow a pattern (chains, cycles, a common next
  // style, mirrored links) with some links at random, pasted three times in a row (later pastes
  // find the copies of earlier ones, or move on past them), compared with passes that check
  // every style in index order: the same map, and the same copies in the same order.
  std::mt19937 rng(5150);
  const auto pick = [&rng](Integer n) { return static_cast<Integer>(rng() % static_cast<Cardinal>(n)); };
  using TNext = Integer (*)(Integer, Integer);
  const TNext patterns[] = {
      [](Integer, Integer) { return -1; },
      [](Integer i, Integer) { return i; },
      [](Integer i, Integer n) { return i + 1 < n ? i + 1 : i; },
      [](Integer i, Integer n) { return (i + 1) % n; },
      [](Integer i, Integer) { return i - 1; },
      [](Integer, Integer) { return 0; },
      [](Integer, Integer n) { return n - 1; },
      [](Integer i, Integer n) { return n - 1 - i; },
  };
  constexpr Integer kPatterns = static_cast<Integer>(std::size(patterns));
  for (int round = 0; round < 300; ++round) {
    const Integer formats = 1 + pick(3), nd = pick(50), ni = 1 + pick(50);
    const TNext ours = patterns[pick(kPatterns)], theirs = patterns[pick(kPatterns)];
    const auto nextOf = [&](TNext pattern, Integer i, Integer n) {
      return pick(8) == 0 ? pick(n + 2) - 1 : pattern(i, n);
    };
    TTestStyleSheet destSheet, inSheet;
    TFontInfos& fonts = *destSheet.TextStyles();
    TFontInfos& fontsIn = *inSheet.TextStyles();
    TParaInfos paras(TParaInfo::StaticClass(), &destSheet), parasIn(TParaInfo::StaticClass(), &inSheet);
    for (Integer i = 0; i < nd; ++i) {
      fonts.Add()->SetColor(TColor(pick(formats)));
      fonts[i]->SetNextStyleNo(nextOf(ours, i, nd));
      paras.Add()->SetLeftIndent(10 * pick(formats));
      paras[i]->SetNextParaNo(nextOf(ours, i, nd));
    }
    for (Integer i = 0; i < ni; ++i) {
      fontsIn.Add()->SetColor(TColor(pick(formats)));
      fontsIn[i]->SetNextStyleNo(nextOf(theirs, i, ni));
      parasIn.Add()->SetLeftIndent(10 * pick(formats));
      parasIn[i]->SetNextParaNo(nextOf(theirs, i, ni));
    }
    for (TCustomRVInfos* in : std::initializer_list<TCustomRVInfos*>{&fontsIn, &parasIn}) {
      TCustomRVInfos& dest = in == &fontsIn ? static_cast<TCustomRVInfos&>(fonts) : paras;
      for (int paste = 0; paste < 3; ++paste) {
        const Integer before = dest.Count();
        std::vector<const TCustomRVInfo*> appended;
        const std::vector<Integer> want = WalkedSmartMerge(dest, *in, appended);
        dest.MergeWith(in, rvs_merge_SmartMerge, &FMap, nullptr, nullptr);
        ASSERT_EQ(ToVector(FMap), want) << "round " << round << ", paste " << paste;
        ASSERT_EQ(dest.Count(), before + static_cast<Integer>(appended.size())) << "round " << round;
        for (size_t k = 0; k < appended.size(); ++k) {
          const TCustomRVInfo* copy = dest.InfoItem(before + static_cast<Integer>(k));
          EXPECT_TRUE(copy->IsSimpleEqual(appended[k], true, false)) << "round " << round << ", appended " << k;
          const Integer next = appended[k]->MergeNextStyle();
          EXPECT_EQ(copy->MergeNextStyle(), next < 0 ? next : TCustomRVInfo::MapIndex(&FMap, next))
              << "round " << round << ", appended " << k;
        }
      }
    }
  }
}

}  // namespace
