// List markers: counters and texts recomputed across a document, the marker list's lock and
// parent search, the preceding-markers block, and the RVF, RTF, HTML and text forms.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "DocTestShape.h"
#include "ListTestKinds.h"
#include "MarkerNumberingScan.h"
#include "RVLayoutInfo.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVFMisc.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVHtmlSave.h"
#include "ComponentStream.h"
#include "Classes.h"
#include "Graphics.h"
#include "ImgList.h"
#include "Picture.h"
#include "RVErrors.h"
#include "RVParaInfo.h"
#include "RVLabelItem.h"
#include "RVBreakItem.h"

namespace {

// A root that has markers preceding it (as a page of a longer document has) and that saves a
// page from a given item.
class TPagedMarkerRoot : public TMarkerRootData {
 public:
  using TMarkerRootData::TMarkerRootData;
  ~TPagedMarkerRoot() override { Clear(); }
  TRVMarkerList* GetMarkers(bool AllowCreate) override {
    bool created = !Markers && AllowCreate;
    TRVMarkerList* list = TMarkerRootData::GetMarkers(AllowCreate);
    if (created) list->PrevMarkerList = &Prev;
    return list;
  }
  TRVMarkerList* GetPrevMarkers() override { return &Prev; }
  void GetRVFSaveRange(TRVFSaveScope SaveScope, Integer& StartItem, Integer& EndItem, Integer& StartOffs,
                       Integer& EndOffs, TRVMultiDrawItemPart*& FirstPart, TRVMultiDrawItemPart*& LastPart,
                       TCustomRVItemInfo*& SelectedItem) override {
    TMarkerRootData::GetRVFSaveRange(SaveScope, StartItem, EndItem, StartOffs, EndOffs, FirstPart, LastPart,
                                     SelectedItem);
    if (SaveScope != rvfss_Page) return;
    StartItem = PageStart;
    StartOffs = GetOffsBeforeItem(PageStart);
  }
  TRVMarkerList Prev;
  Integer PageStart = 0;
};

class RVMarkerTest : public testing::Test {
 protected:
  RVMarkerTest() {
    PrepareListRoot(doc, props);
  }
  Integer AddList(std::vector<std::pair<TRVListType, std::u16string>> levels, const std::u16string& name = u"") {
    return AddTestList(style, levels, name);
  }
  TRVListLevel* Level(Integer list, Integer level) { return style.ListStyles()->GetItem(list)->Levels()->GetItem(level); }
  TRVMarkerItemInfo* AddPara(Integer list, Integer level, bool reset = false, Integer startFrom = 1) {
    return AddTestListPara(doc, list, level, reset, startFrom);
  }
  std::vector<Integer> Counters() {
    std::vector<Integer> r;
    if (TRVMarkerList* list = doc.GetMarkers(false))
      for (Integer i = 0; i < list->Count(); ++i) r.push_back(list->GetMarker(i)->Counter);
    return r;
  }
  std::vector<std::u16string> Texts() {
    std::vector<std::u16string> r;
    for (Integer i = 0; i < doc.GetMarkers(false)->Count(); ++i)
      r.push_back(doc.GetMarkers(false)->GetMarker(i)->DisplayString);
    return r;
  }
  TRVStyle style;
  TRVDataRootProperties props{nullptr};
  TMarkerRootData doc{&style};
};

TEST_F(RVMarkerTest, CountersFollowLevelsResetsAndLists) {
  struct Case {
    const char* name;
    bool levelReset;
    std::vector<std::pair<Integer, Integer>> paras;  // list, level
    std::vector<Integer> expected;
  };
  const std::vector<Case> cases = {
      {"level 0 continues after a level-1 item", true, {{0, 0}, {0, 0}, {0, 1}, {0, 0}}, {1, 2, 1, 3}},
      {"level reset restarts the second level-1 run", true, {{0, 0}, {0, 1}, {0, 1}, {0, 0}, {0, 1}}, {1, 1, 2, 2, 1}},
      {"without level reset the run continues", false, {{0, 0}, {0, 1}, {0, 1}, {0, 0}, {0, 1}}, {1, 1, 2, 2, 3}},
      {"a list that begins on level 1", true, {{0, 1}, {0, 0}}, {1, 2}},
      {"another list between two runs", true, {{0, 0}, {1, 0}, {0, 0}, {1, 0}}, {1, 1, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc.Clear();
    style.ListStyles()->Clear();
    for (int i = 0; i < 2; ++i) {
      Integer l = AddList({{rvlstDecimal, u"%0:s."}, {rvlstDecimal, u"%1:s."}});
      TRVListLevelOptions opts{rvloContinuous};
      if (c.levelReset) opts.Include(rvloLevelReset);
      Level(l, 1)->SetOptions(opts);
    }
    for (auto [list, level] : c.paras) AddPara(list, level);
    EXPECT_EQ(Counters(), c.expected);
  }
}

// Making paragraphs list paragraphs by their markers' values, reading the values back, and the
// last marker of some lists after markers come and go.
TEST_F(RVMarkerTest, MarkerInfoMakesListParagraphs) {
  RVSetBuiltInItemClass(-1, TRVBreakItemInfo::StaticClass());  // other tests put a stand-in there
  Integer a = AddList({{rvlstDecimal, u"%0:s."}});
  Integer b = AddList({{rvlstUpperRoman, u"%0:s)"}, {rvlstDecimal, u"%1:s"}});
  style.ParaStyles()->Add();
  doc.AddNL(u"one", 0, 0);
  doc.AddNL(u" more", 0, -1);
  doc.AddBreak();
  doc.AddNL(u"two", 0, 1);
  doc.SetPageBreaksBeforeItems(3, true);
  Integer list = -5, level = -5, start = -5;
  bool reset = true;
  EXPECT_EQ(doc.GetListMarkerInfo(1, list, level, start, reset), -1);
  EXPECT_EQ(list, -5) << "nothing given back without a marker";
  EXPECT_EQ(doc.GetListMarkerInfo(99, list, level, start, reset), -1);

  // A new marker begins the paragraph of its item; the item continues the marker's line.
  EXPECT_EQ(doc.SetListMarkerInfo(1, a, 0, 1, -1, false), 0);
  EXPECT_EQ(doc.SetListMarkerInfo(3, a, 0, 1, -1, false), -1) << "a full-width paragraph holds no marker";
  EXPECT_EQ(doc.SetListMarkerInfo(4, a, 0, 1, -1, false), 4);
  ExpectShape(doc, {{-11, 0, {}, u""},
                    {0, 0, {rvioSameAsPrev}, u"one"},
                    {0, 0, {rvioSameAsPrev}, u" more"},
                    {-1, 0, {}, u""},
                    {-11, 1, {rvioPageBreakBefore}, u""},
                    {0, 1, {rvioSameAsPrev}, u"two"}});
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"1.", u"2."}));
  // An existing marker takes the values, and the lists after it are counted again.
  EXPECT_EQ(doc.SetListMarkerInfo(5, a, 0, 7, -1, true), 4);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"1.", u"7."}));
  EXPECT_EQ(doc.SetListMarkerInfo(5, a, 0, 7, -1, false), 4);
  EXPECT_EQ(doc.SetListMarkerInfo(2, b, 0, 1, -1, false), 0);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"I)", u"1."})) << "the old list counts without it";
  EXPECT_EQ(doc.GetListMarkerInfo(5, list, level, start, reset), 4);
  EXPECT_EQ(list, a);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(start, 7);
  EXPECT_FALSE(reset);
  // Outside the items: a new paragraph at the end, in the given style or the last item's; a
  // marker never ends a paragraph once another follows.
  EXPECT_EQ(doc.SetListMarkerInfo(-1, b, 0, 1, -1, false), 6);
  EXPECT_EQ(doc.GetItem(6)->ParaNo, 1);
  EXPECT_EQ(doc.SetListMarkerInfo(100, b, 1, 1, 0, false), 8);
  EXPECT_EQ(doc.GetItem(7)->StyleNo, 0);
  EXPECT_TRUE(doc.GetItem(7)->SameAsPrev());
  EXPECT_EQ(doc.GetItem(8)->ParaNo, 0);
  EXPECT_TRUE(doc.IsParaStart(8));
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"I)", u"1.", u"II)", u"1"}));

  // The last marker of some lists, above FromIndex in the marker list.
  TRVIntegerList ofA, ofB;
  ofA.Add(a);
  ofB.Add(b);
  EXPECT_EQ(doc.FindLastMarkerWithListNo(-1, &ofA), 1);
  EXPECT_EQ(doc.FindLastMarkerWithListNo(-1, &ofB), 3);
  EXPECT_EQ(doc.FindLastMarkerWithListNo(3, &ofB), -1);
  EXPECT_EQ(doc.FindLastMarkerWithListNo(1, &ofA), -1);
  doc.RemoveListMarker(8);
  doc.RemoveListMarker(5);
  EXPECT_EQ(doc.FindLastMarkerWithListNo(-1, &ofA), -1);
  EXPECT_EQ(doc.FindLastMarkerWithListNo(-1, &ofB), 1);
  EXPECT_EQ(doc.FindLastMarkerWithListNo(0, &ofB), 1);
  TRVIntegerList none;
  EXPECT_EQ(doc.FindLastMarkerWithListNo(-1, &none), -1);
}

TEST_F(RVMarkerTest, ResetMarkerStartsItsOwnNumbering) {
  AddList({{rvlstDecimal, u"%0:s."}});
  AddPara(0, 0);
  AddPara(0, 0, true, 5);
  AddPara(0, 0);
  EXPECT_EQ(Counters(), (std::vector<Integer>{1, 5, 6}));
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"1.", u"5.", u"6."}));
}

TEST_F(RVMarkerTest, DisplayStringsTakeParentLevels) {
  AddList({{rvlstDecimal, u"%0:s."}, {rvlstDecimal, u"%0:s.%1:s"}});
  AddPara(0, 1);  // no level-0 marker before it: the level-0 text is the level's start
  AddPara(0, 0);
  AddPara(0, 0);
  AddPara(0, 1);
  AddPara(0, 1);
  AddPara(0, 1);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"1.1", u"2.", u"3.", u"3.1", u"3.2", u"3.3"}));
  // Parent counter 2, child counter 3.
  doc.Clear();
  AddPara(0, 0);
  AddPara(0, 0);
  for (int i = 0; i < 3; ++i) AddPara(0, 1);
  EXPECT_EQ(Texts().back(), u"2.3");
}

TEST_F(RVMarkerTest, LegalNumberingShowsParentsAsDecimal) {
  AddList({{rvlstUpperRoman, u"%0:s."}, {rvlstLowerAlpha, u"%0:s.%1:s"}});
  AddPara(0, 0);
  AddPara(0, 0);
  AddPara(0, 1);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"I.", u"II.", u"II.a"}));
  Level(0, 1)->SetOptions({rvloContinuous, rvloLevelReset, rvloLegalStyleNumbering});
  doc.GetMarkers(false)->RecalcDisplayStrings(&style);
  // Only the ancestors change notation; the level's own number keeps its letters.
  EXPECT_EQ(Texts().back(), u"2.a");
}

TEST_F(RVMarkerTest, BadLevelsAndFormatsNeverRaise) {
  AddList({{rvlstDecimal, u"%0:s."}, {rvlstDecimal, u"%0:s.%1:d %9999:s %"}});
  TRVMarkerItemInfo* deep = AddPara(0, 300);  // beyond the levels (and beyond the 256 texts)
  EXPECT_EQ(deep->GetLevelInfo(&style), Level(0, 1));
  EXPECT_NO_THROW(doc.GetMarkers(false)->RecalcCounters(0, &style, true));
  EXPECT_EQ(deep->Counter, 1);
  EXPECT_FALSE(deep->DisplayString.empty());
  // A bullet template that cannot be formatted shows as it stands.
  Integer b = AddList({{rvlstBullet, u"%d%"}});
  TRVMarkerItemInfo* bullet = AddPara(b, 0);
  EXPECT_EQ(bullet->DisplayString, u"%d%");
  // No list: no level, empty text, and a recount that starts at it does nothing.
  TRVMarkerItemInfo* none = AddPara(-1, 0);
  none->Counter = 42;
  TRVMarkerList* list = doc.GetMarkers(false);
  list->RecalcCounters(none->GetIndexInList(list), &style, false);
  EXPECT_EQ(none->Counter, 42);
  EXPECT_EQ(none->GetLevelInfo(&style), nullptr);
  EXPECT_EQ(none->DisplayString, u"");
  EXPECT_EQ(none->AsTextEx(&style, false), u"");
  // A damaged file's negative level before a numbered marker is no parent of it.
  Integer two = AddList({{rvlstDecimal, u"%0:s."}, {rvlstDecimal, u"%0:s.%1:s"}});
  AddPara(two, -3);
  TRVMarkerItemInfo* child = AddPara(two, 1);
  EXPECT_NO_THROW(list->RecalcCounters(0, &style, true));
  EXPECT_EQ(child->DisplayString, u"1.1");
}

TEST_F(RVMarkerTest, LockedListRecountsOnceOnUnlock) {
  AddList({{rvlstDecimal, u"%0:s."}});
  doc.LockRecalcMarkers();  // nothing without a list
  AddPara(0, 0);
  TRVMarkerList* list = doc.GetMarkers(false);
  list->LockRecalc();
  AddPara(0, 0);
  AddPara(0, 0);
  EXPECT_TRUE(list->FNeedRecalc);
  EXPECT_EQ(Counters(), (std::vector<Integer>{1, 1, 1}));
  list->UnlockRecalc(&style);
  EXPECT_EQ(Counters(), (std::vector<Integer>{1, 2, 3}));
  EXPECT_FALSE(list->FNeedRecalc);
}

TEST_F(RVMarkerTest, DeletingAMarkerRenumbersAndTheLastOneDropsTheList) {
  AddList({{rvlstDecimal, u"%0:s."}});
  AddPara(0, 0);
  AddPara(0, 0);
  AddPara(0, 0);
  doc.DeleteItems(2, 2);  // the second paragraph
  EXPECT_EQ(Counters(), (std::vector<Integer>{1, 2}));
  doc.Clear();
  EXPECT_EQ(doc.Markers, nullptr);
  // A document built again after clearing numbers from the start, each marker listed once.
  for (int i = 0; i < 3; ++i) AddPara(0, 0);
  doc.AddMarkerInList(doc.GetItemNo(doc.GetMarkers(false)->GetMarker(1)));  // already listed: no change
  EXPECT_EQ(Counters(), (std::vector<Integer>{1, 2, 3}));
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"1.", u"2.", u"3."}));
}

// The stamp of the marker list, and of each marker whose text changed, moves when a count gives a
// marker that showed a number another one; not for a count that gives every marker the text it
// had, a new marker's first text, or a document read elsewhere.
TEST_F(RVMarkerTest, TheStampMovesWhenAShownNumberChanges) {
  AddList({{rvlstDecimal, u"%0:s."}});
  for (int i = 0; i < 3; ++i) AddPara(0, 0);
  TRVMarkerList* list = doc.GetMarkers(false);
  EXPECT_EQ(list->NumbersStamp, 0) << "the first texts of new markers";
  list->RecalcCounters(0, &style, true);
  EXPECT_EQ(list->NumbersStamp, 0) << "a count that gives every marker its text";
  AddPara(0, 0);
  EXPECT_EQ(list->NumbersStamp, 0) << "a marker added at the end";

  TRVMemoryStream rvf;
  TMarkerRootData part(&style);
  part.RootProps = &props;
  part.FFlags = {rvflRoot};
  AddTestListPara(part, 0, 0);
  ASSERT_TRUE(part.SaveRVFToStream(rvf, false, clNone, nullptr, nullptr, false));
  TMarkerRootData other(&style);
  other.RootProps = &props;
  other.FFlags = {rvflRoot};
  rvf.SetPosition(0);
  TColor color = clNone;
  ASSERT_TRUE(other.LoadRVFFromStream(rvf, color, nullptr, nullptr));
  ASSERT_NE(other.GetMarkers(false), nullptr);
  EXPECT_EQ(other.GetMarkers(false)->NumbersStamp, 0) << "a document read";
  EXPECT_EQ(list->NumbersStamp, 0) << "another document read";

  // A list paragraph read in at the start: the four shown numbers move up, the new one is 1.
  rvf.SetPosition(0);
  ASSERT_TRUE(doc.InsertRVFFromStream(rvf, 0, color, nullptr, nullptr, false));
  ASSERT_EQ(Texts(), (std::vector<std::u16string>{u"1.", u"2.", u"3.", u"4.", u"5."}));
  const Int64 moved = list->NumbersStamp;
  EXPECT_GT(moved, 0);
  EXPECT_EQ(list->GetMarker(0)->NumbersStamp, 0) << "the new marker";
  for (Integer i = 1; i < list->Count(); ++i) {
    EXPECT_GT(list->GetMarker(i)->NumbersStamp, 0) << i;
    EXPECT_LE(list->GetMarker(i)->NumbersStamp, moved) << i;
  }
  // Taken out again: the numbers go back, the stamps move on.
  doc.DeleteItems(0, 2);
  ASSERT_EQ(Texts(), (std::vector<std::u16string>{u"1.", u"2.", u"3.", u"4."}));
  EXPECT_GT(list->NumbersStamp, moved);
  for (Integer i = 0; i < list->Count(); ++i) EXPECT_GT(list->GetMarker(i)->NumbersStamp, moved) << i;
}

TEST_F(RVMarkerTest, PrecedingMarkersBlock) {
  AddList({{rvlstDecimal, u"%0:s."}, {rvlstDecimal, u"%0:s.%1:s"}});
  AddPara(0, 0);
  AddPara(0, 1, true, 7);
  AddPara(0, 1);
  TRVMemoryStream ms;
  doc.GetMarkers(false)->SaveToStream(ms, 3, true);
  std::string expected = std::string("\x3B\0\0\0", 4) + std::string(4, '\0') + std::string("\x03\0\0\0", 4) +
                         std::string("\0\0\0\0\0\0\0\0\0\x01\0\0\0\x01\0\0\0", 17) +
                         std::string("\0\0\0\0\x01\0\0\0\x01\x07\0\0\0\x07\0\0\0", 17) +
                         std::string("\0\0\0\0\x01\0\0\0\0\x01\0\0\0\x08\0\0\0", 17);
  EXPECT_EQ(StreamBytes(ms), expected);  // 3 x 17 + 8 = 59 in the size field

  TRVMarkerList read;
  ms.SetPosition(0);
  ASSERT_TRUE(read.LoadFromStream(ms, nullptr, true));
  ASSERT_EQ(read.Count(), 3);
  EXPECT_EQ(read.GetMarker(1)->Level, 1);
  EXPECT_TRUE(read.GetMarker(1)->Reset);
  EXPECT_EQ(read.GetMarker(2)->Counter, 8);
  // The text line form has no size.
  TRVMemoryStream text;
  doc.GetMarkers(false)->SaveTextToStream(text, 2);
  TRVMarkerList fromText;
  std::string line = StreamBytes(text);
  ASSERT_TRUE(fromText.LoadText(line.substr(0, line.size() - 2), nullptr));
  EXPECT_EQ(fromText.Count(), 2);

  // Counts that the bytes do not hold leave the list as it was.
  for (std::string bad : {expected.substr(0, 50), [&] {
         std::string s = expected;
         s[0] = 60;  // size field disagrees
         return s;
       }(), [&] {
         std::string s = expected;
         s[8] = 0x7F, s[11] = 0x7F;  // a huge count
         return s;
       }()}) {
    TBytesStream in(bad);
    EXPECT_FALSE(read.LoadFromStream(in, nullptr, true));
    EXPECT_EQ(read.Count(), 3);
  }
  EXPECT_FALSE(read.LoadBinary(std::string("\0\0\0\0\xFF\xFF\xFF\xFF", 8), nullptr));
}

TEST_F(RVMarkerTest, PrecedingMarkersGiveParentsButNotCounters) {
  AddList({{rvlstDecimal, u"%0:s."}, {rvlstDecimal, u"%0:s.%1:s"}});
  TRVMarkerList prev;
  ASSERT_TRUE(prev.LoadBinary(std::string("\0\0\0\0\x01\0\0\0", 8) + std::string("\0\0\0\0\0\0\0\0\0\x01\0\0\0\x04\0\0\0", 17),
                              nullptr));
  doc.GetMarkers(true)->PrevMarkerList = &prev;
  AddPara(0, 1);
  AddPara(0, 0);
  // The level-0 marker follows a deeper one: its start + 1.
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"4.1", u"2."}));
}

// The preceding-markers block read in both forms: the page's markers count on from the parents
// it names.
TEST_F(RVMarkerTest, PrecedingMarkersBlockInRVF) {
  AddList({{rvlstDecimal, u"%0:s."}, {rvlstDecimal, u"%0:s.%1:s"}});
  props.RVFOptions = {rvfoLoadLayout};
  for (const char* name : {"read/prev_markers.txt.rvf", "read/prev_markers.bin.rvf"}) {
    SCOPED_TRACE(name);
    TPagedMarkerRoot page(&style);
    page.RootProps = &props;
    page.FFlags = {rvflRoot};
    TBytesStream in(ReadRVFFixture(name));
    TColor color = clNone;
    ASSERT_TRUE(page.LoadRVFFromStream(in, color, nullptr, nullptr));
    ASSERT_EQ(page.Prev.Count(), 2);
    EXPECT_EQ(page.Prev.GetMarker(0)->Counter, 3);
    EXPECT_TRUE(page.Prev.GetMarker(1)->Reset);
    ASSERT_EQ(page.ItemCount(), 2);
    EXPECT_EQ(page.GetMarkers(false)->GetMarker(0)->DisplayString, u"3.1");
  }
}

// A page saved from the middle of a list: the markers before it go in the block, its markers
// restart at the numbers they show, a page inside a list paragraph names the paragraph's list,
// and the page read elsewhere shows the same numbers.
TEST_F(RVMarkerTest, PageSaveKeepsTheNumbering) {
  AddList({{rvlstDecimal, u"%0:s."}, {rvlstDecimal, u"%0:s.%1:s"}});
  TPagedMarkerRoot doc2(&style);
  doc2.RootProps = &props;
  doc2.FFlags = {rvflRoot};
  for (auto [list, level] : {std::pair{0, 0}, {0, 0}, {0, 1}, {0, 1}}) AddTestListPara(doc2, list, level);
  ASSERT_EQ(doc2.GetMarkers(false)->GetMarker(3)->DisplayString, u"2.2");
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    props.RVFOptions = binary ? TRVFOptions{rvfoSaveBinary} : TRVFOptions{};
    doc2.PageStart = 6;
    TRVLayoutInfo layout;
    TRVMemoryStream ms;
    ASSERT_TRUE(doc2.SaveRVFToStreamEx(ms, rvfss_Page, clNone, nullptr, &layout, true, nullptr));
    std::string bytes = StreamBytes(ms);
    EXPECT_NE(bytes.find("-9 2 0 0 " + std::string(binary ? "2" : "0") + " 0 6\r\n\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("-11 0 0 0 0 0 0 1 2 1\r\n"), std::string::npos);  // reset at its counter
    auto* saved = static_cast<TRVMarkerItemInfo*>(doc2.Items()->At(6));
    EXPECT_FALSE(saved->Reset);
    EXPECT_EQ(saved->StartFrom, 1);

    props.RVFOptions.Include(rvfoLoadLayout);
    TPagedMarkerRoot page(&style);
    page.RootProps = &props;
    page.FFlags = {rvflRoot};
    TBytesStream in(bytes);
    TColor color = clNone;
    ASSERT_TRUE(page.LoadRVFFromStream(in, color, nullptr, nullptr));
    EXPECT_EQ(page.Prev.Count(), 3);
    ASSERT_EQ(page.ItemCount(), 2);
    EXPECT_EQ(page.GetMarkers(false)->GetMarker(0)->DisplayString, u"2.2");

    // A page that begins with the text of a list paragraph.
    doc2.PageStart = 5;
    TRVLayoutInfo inside;
    TRVMemoryStream ms2;
    ASSERT_TRUE(doc2.SaveRVFToStreamEx(ms2, rvfss_Page, clNone, nullptr, &inside, true, nullptr));
    EXPECT_EQ(inside.FirstParaAborted, 1);
    EXPECT_EQ(inside.FirstMarkerListNo, 0);
    EXPECT_EQ(inside.FirstMarkerLevel, 1);
  }
}

// Markers read into a document whose sheet merges the stream's lists at other indexes follow the
// list map; a list beyond the stream's lists becomes the first list with a warning.
TEST_F(RVMarkerTest, ReadMarkersFollowMergedLists) {
  AddList({{rvlstDecimal, u"%0:s."}}, u"Numbers");
  AddList({{rvlstLowerRoman, u"%0:s)"}}, u"Roman");
  TRVStyle streamSheet;
  AddTestList(streamSheet, {{rvlstLowerRoman, u"%0:s)"}}, u"Roman");
  AddTestList(streamSheet, {{rvlstUpperAlpha, u"%0:s:"}}, u"Alpha");
  TMemoryStream coll;
  {
    TWriter writer(coll);
    writer.WriteCollection(streamSheet.ListStyles());
  }
  std::string bytes(static_cast<const char*>(coll.Memory()), static_cast<size_t>(coll.Size()));
  std::string rvf = "-8 1 3 2\r\n-9 2 0 0 0 0 4\r\nsheet\r\n" + RVRawStrToHex(bytes) + "\r\n" +
                    "-11 0 0 0 0 0 1 0 1 0\r\n0 1 -1 8 3 0\r\n6100\r\n" +  // Alpha
                    "-11 0 0 0 0 0 0 0 1 0\r\n0 1 -1 8 3 0\r\n6200\r\n" +  // Roman
                    "-11 0 0 0 0 0 7 0 1 0\r\n0 1 -1 8 3 0\r\n6300\r\n";   // no such list
  doc.AddNL(u"keep", 0, 0);
  TBytesStream in(rvf);
  TColor color = clNone;
  ASSERT_TRUE(doc.InsertRVFFromStream(in, 1, color, nullptr, nullptr, false));
  ASSERT_EQ(doc.ItemCount(), 7);
  auto listName = [&](Integer i) {
    return style.ListStyles()->GetItem(static_cast<TRVMarkerItemInfo*>(doc.Items()->At(i))->ListNo)->StyleName();
  };
  EXPECT_EQ(listName(1), u"Alpha");
  EXPECT_EQ(Level(static_cast<TRVMarkerItemInfo*>(doc.Items()->At(1))->ListNo, 0)->ListType(), rvlstUpperAlpha);
  EXPECT_EQ(listName(3), u"Roman");
  EXPECT_EQ(static_cast<TRVMarkerItemInfo*>(doc.Items()->At(5))->ListNo, 0);
  EXPECT_TRUE(props.RVFWarnings.Contains(rvfwConvUnknownStyles));
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"A:", u"i)", u"1."}));
}

// A list marker starts its paragraph and is never its last item, however the stream puts it: a
// marker that a new paragraph, another marker or a full-width item follows gets an empty text of
// style 0 on its line, in the middle of a file as at its end, read whole, inserted into a
// document or as a sub-document; a marker inside a line or on a line-break line starts a
// paragraph.
TEST_F(RVMarkerTest, AMarkerThatWouldEndItsParagraphGetsAnEmptyTextAfterIt) {
  AddList({{rvlstDecimal, u"%0:s."}});
  const std::string v = "-8 1 3 2\r\n", marker = "-11 0 1 0 0 0 0 0 1 0\r\n";
  const std::string a = "0 1 0 8 3 0\r\n6100\r\n";  // "a", starting a paragraph
  const TRVItemOptions cont{rvioSameAsPrev};
  enum { kLoad, kInsert, kSubDoc };
  struct Case {
    const char* name;
    int how;
    std::string bytes;
    std::vector<Shape> want;
  } cases[] = {
      {"a paragraph after the marker", kLoad, v + marker + a,
       {{-11, 1, {}, u""}, {0, 1, cont, u""}, {0, 0, {}, u"a"}}},
      {"two markers", kLoad, v + marker + marker + "2 1 -1 9 3 0\r\n6200\r\n",
       {{-11, 1, {}, u""}, {0, 1, cont, u""}, {-11, 1, {}, u""}, {2, 1, cont, u"b"}}},
      {"a horizontal line after the marker", kLoad, v + marker + "-1 0 0 0 0 0\r\n",
       {{-11, 1, {}, u""}, {0, 1, cont, u""}, {-1, 0, {}, u""}}},
      // Markers before a paragraph, a marker, a horizontal line and the end; one inside a line.
      {"a file", kLoad, ReadRVFFixture("read/markers_ending_paragraphs.rvf"),
       {{0, 0, {}, u"x"}, {-11, 1, {}, u""}, {0, 1, cont, u""}, {0, 0, {}, u"a"}, {-11, 1, {}, u""},
        {0, 1, cont, u""}, {-11, 1, {}, u""}, {2, 1, cont, u"b"}, {-11, 1, {}, u""}, {0, 1, cont, u""},
        {-1, 0, {}, u""}, {-11, 0, {}, u""}, {0, 0, cont, u""}, {-11, 1, {}, u""}, {0, 1, cont, u""}}},
      {"a marker inside a line, and one on a line-break line", kLoad,
       v + "1 1 1 8 3 0\r\n7800\r\n-11 0 -1 1 0 0 0 0 1 0\r\n" + a + "-11 0 0 4 0 0 0 0 1 0\r\n",
       {{1, 1, {}, u"x"}, {-11, 1, {}, u""}, {0, 1, cont, u""}, {0, 0, {}, u"a"}, {-11, 0, {}, u""},
        {0, 0, cont, u""}}},
      {"inserted between two paragraphs", kInsert, v + marker + a,
       {{0, 0, {}, u"keep"}, {-11, 1, {}, u""}, {0, 1, cont, u""}, {0, 0, {}, u"a"}, {0, 0, {}, u"next"}}},
      {"a sub-document", kSubDoc, v + marker + a, {{-11, 1, {}, u""}, {0, 1, cont, u""}, {0, 0, {}, u"a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc.Clear();
    TColor color = clNone;
    if (c.how == kLoad) {
      TBytesStream in(c.bytes);
      ASSERT_TRUE(doc.LoadRVFFromStream(in, color, nullptr, nullptr));
    } else if (c.how == kInsert) {
      doc.AddNL(u"keep", 0, 0);
      doc.AddNL(u"next", 0, 0);
      TBytesStream in(c.bytes);
      ASSERT_TRUE(doc.InsertRVFFromStream(in, 1, color, nullptr, nullptr, false));
    } else {
      const auto size = static_cast<uint32_t>(c.bytes.size());
      TBytesStream in(std::string(reinterpret_cast<const char*>(&size), 4) + c.bytes);
      doc.ReadRVFSubDoc(in);
    }
    ExpectShape(doc, c.want);
  }
}

TEST_F(RVMarkerTest, RVFTailWithNumbersAndStyleNames) {
  AddList({{rvlstDecimal, u"%0:s."}});
  AddList({{rvlstDecimal, u"%0:s."}}, u"My \"List\"");
  TRVMarkerItemInfo* m = AddPara(1, 0, true, 5);
  m->NoHTMLImageSize = true;
  TRVMemoryStream ms;
  m->SaveRVF(ms, &doc, 0, -1, u"", nullptr, true, nullptr);
  EXPECT_EQ(StreamBytes(ms), "-11 1 0 0 0 0 1 0 5 1\r\nnohtmlsize=1\r\n");
  props.RVFOptions.Include(rvfoUseStyleNames);
  TRVMemoryStream named;
  m->SaveRVF(named, &doc, 0, -1, u"", nullptr, true, nullptr);
  EXPECT_EQ(StreamBytes(named).substr(0, StreamBytes(named).find('\r')), "-11 1 \"Paragraph Style\" 0 0 0 \"My \"\"List\"\"\" 0 5 1");

  struct Case {
    const char* tail;
    bool ok;
    Integer list, level, start;
    bool reset, nameUsed;
  };
  for (const Case& c : {Case{"1 2 3 1", true, 1, 2, 3, true, false},
                        Case{"\"My \"\"List\"\"\" 0 5 0", true, 1, 0, 5, false, true},
                        Case{"\"Unknown\" 1 1 0", true, 0, 1, 1, false, true},
                        Case{"1 2", false, 1, 2, 1, false, false}}) {
    SCOPED_TRACE(c.tail);
    TRVMarkerItemInfo r(nullptr);
    const char* p = c.tail;
    bool nameUsed = false;
    EXPECT_EQ(r.ReadRVFHeaderTail(p, &doc, true, nameUsed), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(r.ListNo, c.list);
    EXPECT_EQ(r.Level, c.level);
    EXPECT_EQ(r.StartFrom, c.start);
    EXPECT_EQ(r.Reset, c.reset);
    EXPECT_EQ(nameUsed, c.nameUsed);
  }
}

TEST_F(RVMarkerTest, ThreeLevelListAsRTF) {
  AddList({{rvlstDecimal, u"%0:s."}, {rvlstLowerAlpha, u"%1:s)"}, {rvlstUnicodeBullet, u""}});
  Level(0, 2)->SetFormatStringW(u"\u2022");
  AddPara(0, 0);
  AddPara(0, 1);
  AddPara(0, 2);
  AddPara(0, 0, true, 1);
  TRVIntegerList counts, offsets;
  counts.Add(0);
  offsets.Add(1);
  // The writer counts restarts first, then numbers them after the base overrides.
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (auto* m = dynamic_cast<TRVMarkerItemInfo*>(doc.GetItem(i))) m->FillRTFTables(nullptr, &counts, &doc);
  EXPECT_EQ(counts.Get(0), 1);
  std::string rtf;
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (auto* m = dynamic_cast<TRVMarkerItemInfo*>(doc.GetItem(i)))
      rtf += m->GetRTFText(&doc, "\\f1\\fs16", &counts, &offsets, false);
  EXPECT_EQ(rtf,
            "{\\listtext\\pard\\plain\\f1\\fs16 1.\\tab}\\ls1\\ilvl0 "
            "{\\listtext\\pard\\plain\\f1\\fs16 a)\\tab}\\ls1\\ilvl1 "
            "{\\listtext\\pard\\plain\\f1\\fs16 \\bullet \\tab}\\ls1\\ilvl2 "
            "{\\listtext\\pard\\plain\\f1\\fs16 1.\\tab}\\ls2\\ilvl0 ");
  // Without the override lists: the text group alone.
  EXPECT_EQ(static_cast<TRVMarkerItemInfo*>(doc.GetItem(2))->GetRTFText(&doc, "", nullptr, nullptr, false),
            "{\\pard\\plain a)\\tab}");
}

// Lists as nested elements, two blanks of indent per level.
TEST_F(RVMarkerTest, ThreeLevelListAsHTML) {
  AddList({{rvlstDecimal, u"%0:s."}, {rvlstBullet, u"\u00B7"}, {rvlstLowerRoman, u"%2:s."}});
  Integer other = AddList({{rvlstBullet, u"\u00B7"}});
  for (auto [list, level] : std::vector<std::pair<Integer, Integer>>{{0, 0}, {0, 2}, {0, 1}, {0, 0}, {other, 0}})
    AddPara(list, level);
  TRVHTMLSavingData lists;
  lists.IndentStep = "  ";
  TRVMemoryStream ms;
  TRVMarkerItemInfo* prev = nullptr;
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (auto* m = dynamic_cast<TRVMarkerItemInfo*>(doc.GetItem(i))) {
      m->SaveHTMLSpecial(ms, prev, &style, rvbdUnspecified, lists);
      ms.WriteString("<li>" + std::to_string(i) + "\r\n");
      prev = m;
    }
  prev->HTMLOpenOrCloseTags(ms, prev->Level, -1, &style, rvbdUnspecified, lists);
  EXPECT_EQ(StreamBytes(ms),
            "<ol>\r\n<li>0\r\n"
            "  <ul type=\"disc\">\r\n  <li style=\"list-style-type: none\">\r\n    <ol type=\"i\">\r\n<li>2\r\n"
            "    </ol>\r\n  </li>\r\n<li>4\r\n"
            "  </ul>\r\n</li>\r\n<li>6\r\n"
            "</ol>\r\n<ul type=\"disc\">\r\n<li>8\r\n"
            "</ul>\r\n");
}

TEST_F(RVMarkerTest, PlainTextCopyAndStyleRenumbering) {
  AddList({{rvlstDecimal, u"%0:s."}});
  Integer pic = AddList({{rvlstPicture, u""}});
  TRVMarkerItemInfo* num = AddPara(0, 0);
  TRVMarkerItemInfo* picture = AddPara(pic, 0);
  EXPECT_EQ(num->AsText(&doc, 0, u"", nullptr), u"1. ");
  EXPECT_EQ(picture->AsText(&doc, 2, u"", nullptr), u"* ");
  EXPECT_TRUE(picture->GetBoolValueEx(rvbpImageSizeInDocDPI, &style) == false);

  TRVMarkerItemInfo copy(nullptr);
  num->Counter = 9;
  copy.Assign(num);
  EXPECT_EQ(copy.ListNo, 0);
  EXPECT_EQ(copy.Counter, 1);  // counters are recomputed, not copied

  // List style 0 unused and deleted: the picture list moves down to 0.
  for (Integer i = 0; i < 2; ++i) style.ListStyles()->GetItem(i)->SetStandard(false);
  TRVDeleteUnusedStylesData data(false, false, true);
  data.Init(&style);
  picture->MarkStylesInUse(data);
  data.ConvertFlagsToShifts(&style);
  picture->UpdateStyles(data);
  EXPECT_EQ(picture->ListNo, 0);
}

}  // namespace

namespace {

// A picture marker 20 x 10 standard pixels wide: its size split around the marker position by
// the level's alignment and widened to the room its indents leave.
TEST_F(RVMarkerTest, SizeFollowsAlignmentIndentsAndDirection) {
  props.DocumentPixelsPerInch = 96;
  Integer list = AddList({{rvlstPicture, u""}});
  TBitmap bmp(20, 10);
  TPicture pic;
  pic.SetGraphic(&bmp);
  Level(list, 0)->SetPicture(&pic);
  TRVMarkerItemInfo* m = AddPara(list, 0);
  struct Case {
    TRVMarkerAlignment align;
    TRVStyleLength first;
    bool rtl;
    Integer width, hshift, offset, minWidth;
  };
  for (const Case& c : {Case{rvmaLeft, 10, false, 20, 0, 0, 20}, Case{rvmaRight, 10, false, 30, -20, 0, 10},
                        Case{rvmaCenter, 10, false, 20, -10, 0, 10}, Case{rvmaLeft, 30, false, 30, 0, 0, 30},
                        Case{rvmaRight, 10, true, 30, 20, 10, 10}}) {
    SCOPED_TRACE(testing::Message() << c.align << " " << c.first << " " << c.rtl);
    Level(list, 0)->SetMarkerAlignment(c.align);
    Level(list, 0)->SetFirstIndent(c.first);
    style.ParaStyles()->GetItem(0)->SetBiDiMode(c.rtl ? rvbdRightToLeft : rvbdUnspecified);
    TRVMarkerMetrics r = m->CalcMetrics(&doc, nullptr, nullptr);
    EXPECT_EQ(r.Width, c.width);
    EXPECT_EQ(r.Height, 10);
    EXPECT_EQ(r.HShift, c.hshift);
    EXPECT_EQ(r.MarkerOffset, c.offset);
    EXPECT_EQ(r.MinWidth, c.minWidth);
    EXPECT_EQ(m->GetMinWidth(nullptr, nullptr, &doc), c.minWidth);
  }
  // A draw item that cannot hold a marker is refused; one that can gets the size, which the
  // marker keeps for the screen.
  Integer hshift = 0, desc = 0;
  auto* dli = reinterpret_cast<TRVDrawLineInfo*>(&doc);
  EXPECT_THROW(m->OnDocWidthChange(100, dli, nullptr, &doc, nullptr, hshift, desc, {}), EVazeVedaError);
  static Integer offset = -1;
  RVSetMarkerOffsetHook = [](TRVDrawLineInfo*, Integer o) {
    offset = o;
    return true;
  };
  m->OnDocWidthChange(100, dli, nullptr, &doc, nullptr, hshift, desc, {});
  RVSetMarkerOffsetHook = nullptr;
  EXPECT_EQ(offset, 10);
  EXPECT_EQ(hshift, 20);
  EXPECT_EQ(m->GetWidth(&style, 96), 30);
  EXPECT_EQ(m->GetLeftOverhang(), 20);
  // No list: nothing to show.
  TRVMarkerItemInfo* none = AddPara(-1, 0);
  EXPECT_EQ(none->CalcMetrics(&doc, nullptr, nullptr).Width, 0);
}

}  // namespace

namespace {

// A text marker is measured in its level's font: a longer number is wider, and the height is
// the font's.
TEST_F(RVMarkerTest, TextMarkersAreMeasuredInTheLevelFont) {
  props.DocumentPixelsPerInch = 96;
  Integer list = AddList({{rvlstDecimal, u"%0:s."}});
  Level(list, 0)->SetFirstIndent(0);
  TRVMarkerItemInfo* first = AddPara(list, 0);
  for (int i = 0; i < 9; ++i) AddPara(list, 0);
  TRVMarkerItemInfo* tenth = doc.Markers->GetMarker(9);
  EXPECT_EQ(tenth->DisplayString, u"10.");
  TRVMarkerMetrics one = first->CalcMetrics(&doc, nullptr, nullptr);
  TRVMarkerMetrics ten = tenth->CalcMetrics(&doc, nullptr, nullptr);
  EXPECT_GT(one.Width, 0);
  EXPECT_GT(ten.Width, one.Width);
  EXPECT_GT(one.Height, one.Descent);
  EXPECT_GT(one.Descent, 0);
}

}  // namespace

namespace {

// Non-white pixels of a canvas in columns [x1, x2).
int Ink(TCanvas* c, int x1, int x2, int h) {
  int n = 0;
  for (int x = x1; x < x2; ++x)
    for (int y = 0; y < h; ++y)
      if ((c->GetPixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++n;
  return n;
}

TEST_F(RVMarkerTest, PaintDrawsTextOnTheBaselineAndPicturesAtTheirSize) {
  props.DocumentPixelsPerInch = 96;
  Integer text = AddList({{rvlstDecimal, u"%0:s."}});
  Integer pict = AddList({{rvlstPicture, u""}});
  TBitmap red(20, 10);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(TRect(0, 0, 20, 10));
  red.Canvas()->SetPixel(0, 9, clWhite);  // level pictures are transparent in their corner's colour
  TPicture pic;
  pic.SetGraphic(&red);
  Level(pict, 0)->SetPicture(&pic);
  TRVMarkerItemInfo* number = AddPara(text, 0);
  TRVMarkerItemInfo* picture = AddPara(pict, 0);
  auto* dli = reinterpret_cast<TRVDrawLineInfo*>(&doc);
  // Without a draw item that holds a marker offset, nothing is drawn.
  TBitmap canvas(120, 40);
  canvas.Canvas()->Brush()->SetColor(clWhite);
  canvas.Canvas()->FillRect(TRect(0, 0, 120, 40));
  EXPECT_THROW(number->Paint(10, 5, canvas.Canvas(), {}, dli, &doc, false), EVazeVedaError);
  RVGetMarkerOffsetHook = [](TRVDrawLineInfo*, Integer& o) {
    o = 30;
    return true;
  };
  RVDrawItemBaselineHook = [](TRVDrawLineInfo*) { return 20; };
  number->Paint(10, 5, canvas.Canvas(), {}, dli, &doc, false);
  Integer w = number->CalcMetrics(&doc, nullptr, nullptr).Width;
  EXPECT_EQ(Ink(canvas.Canvas(), 0, 40, 40), 0);  // moved by the marker offset
  EXPECT_GT(Ink(canvas.Canvas(), 40, 40 + w, 40), 0);
  for (int x = 40; x < 40 + w; ++x)  // nothing below the baseline's descent
    EXPECT_EQ((canvas.Canvas()->GetPixel(x, 36) & 0xFFFFFF), 0xFFFFFFu);
  TBitmap second(120, 40);
  second.Canvas()->Brush()->SetColor(clWhite);
  second.Canvas()->FillRect(TRect(0, 0, 120, 40));
  picture->Paint(10, 5, second.Canvas(), {}, dli, &doc, false);
  RVGetMarkerOffsetHook = nullptr;
  RVDrawItemBaselineHook = nullptr;
  EXPECT_EQ(second.Canvas()->GetPixel(40, 5) & 0xFFFFFF, static_cast<TColor>(clRed));
  EXPECT_EQ(second.Canvas()->GetPixel(59, 14) & 0xFFFFFF, static_cast<TColor>(clRed));
  EXPECT_EQ(second.Canvas()->GetPixel(60, 14) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(second.Canvas()->GetPixel(40, 15) & 0xFFFFFF, 0xFFFFFFu);
}

// A number is drawn over what lies behind it, whatever background the drawing before it left on
// the canvas (a selected text leaves its colour, to be painted opaque).
TEST_F(RVMarkerTest, ANumberLeavesWhatLiesBehindIt) {
  props.DocumentPixelsPerInch = 96;
  TRVMarkerItemInfo* number = AddPara(AddList({{rvlstDecimal, u"%0:s."}}), 0);
  TBitmap canvas(120, 40);
  TCanvas* c = canvas.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect(0, 0, 120, 40));
  c->Brush()->SetColor(clBlue);
  c->RequiredState(false, true, false);
  RVGetMarkerOffsetHook = [](TRVDrawLineInfo*, Integer& o) {
    o = 0;
    return true;
  };
  RVDrawItemBaselineHook = [](TRVDrawLineInfo*) { return 20; };
  number->Paint(10, 5, c, {}, reinterpret_cast<TRVDrawLineInfo*>(&doc), &doc, false);
  RVGetMarkerOffsetHook = nullptr;
  RVDrawItemBaselineHook = nullptr;
  EXPECT_GT(Ink(c, 0, 120, 40), 0);
  int blue = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) blue += (c->GetPixel(x, y) & 0xFFFFFF) == static_cast<TColor>(clBlue);
  EXPECT_EQ(blue, 0);
}

}  // namespace

namespace {

TEST_F(RVMarkerTest, HTMLMarkersAsTextAndListItemCSS) {
  Integer list = AddList({{rvlstDecimal, u"%0:s."}});
  TRVMarkerItemInfo* m = AddPara(list, 0);
  const TRVAnsiString font = "font-size: 8pt; font-family: 'Arial', 'Helvetica', sans-serif; color: #000000;";
  // The level leaves 10 pixels of room (first indent 10 beyond the marker position).
  EXPECT_EQ(m->GetHTMLMarkerCSS(&doc, {}), font + " display: inline-block; text-indent: 0px; min-width: 10px;");
  EXPECT_EQ(m->GetHTMLMarkerText(&doc, 0, true, {}, false, "", "", ""),
            "<span style=\"" + font + " display: inline-block; text-indent: 0px; min-width: 10px;\">1.</span>");
  EXPECT_EQ(m->GetHTMLMarkerText(&doc, 0, true, {}, false, "\"bullet0\"", "", ""),
            "<span class=\"bullet0\">1.</span>");
  EXPECT_EQ(m->GetHTMLMarkerText(&doc, 0, false, {}, false, "", "<font size=1>", "</font>"),
            "<font size=1>1.</font> ");
  EXPECT_EQ(m->GetLICSS(&doc, 0, ""), "");
  // A level whose text starts left of the marker: the first indent is the li's text indent;
  // a paragraph with its own left indent has the li's margin taken away; a hidden marker.
  Level(list, 0)->SetLeftIndent(24);
  style.ParaStyles()->GetItem(0)->SetLeftIndent(5);
  m->Hidden = true;
  EXPECT_EQ(m->GetLICSS(&doc, 0, "img/b.png"), "margin-left: 0px; text-indent: 10px; display : none");
  EXPECT_EQ(m->GetHTMLMarkerText(&doc, 0, true, {}, false, "", "", ""),
            "<span style=\"" + font + " text-indent: 0px; min-width: 34px;display: none;\">1.</span>");
  EXPECT_EQ(m->GetHTMLMarkerText(&doc, 0, true, {}, false, "\"bullet0\"", "", ""),
            "<span class=\"bullet0\" style=\"display: none;\">1.</span>");
}

}  // namespace

namespace {

TEST_F(RVMarkerTest, PrintingScalesPicturesToTheDevice) {
  props.DocumentPixelsPerInch = 96;
  Integer pict = AddList({{rvlstPicture, u""}});
  TBitmap red(20, 10);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(TRect(0, 0, 20, 10));
  red.Canvas()->SetPixel(0, 9, clWhite);
  TPicture pic;
  pic.SetGraphic(&red);
  Level(pict, 0)->SetPicture(&pic);
  TRVMarkerItemInfo* picture = AddPara(pict, 0);
  TBitmap page(120, 60);
  page.Canvas()->Brush()->SetColor(clWhite);
  page.Canvas()->FillRect(TRect(0, 0, 120, 60));
  TRVScreenAndDevice sad{96, 96, 192, 192, 96};
  EXPECT_THROW(picture->Print(page.Canvas(), 10, 5, 100, true, false, false, sad, nullptr, rvcmPrinterColor, &doc, 0,
                              1, false),
               EVazeVedaError);
  RVGetPrintMarkerOffsetHook = [](TCustomRVData*, Integer, Integer& o) {
    o = 4;
    return true;
  };
  picture->Print(page.Canvas(), 10, 5, 100, true, false, false, sad, nullptr, rvcmPrinterColor, &doc, 0, 1, false);
  RVGetPrintMarkerOffsetHook = nullptr;
  // 40 x 20 device pixels from (14, 5).
  EXPECT_EQ(page.Canvas()->GetPixel(14, 5) & 0xFFFFFF, static_cast<TColor>(clRed));
  EXPECT_EQ(page.Canvas()->GetPixel(53, 22) & 0xFFFFFF, static_cast<TColor>(clRed));
  EXPECT_EQ(page.Canvas()->GetPixel(54, 22) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(page.Canvas()->GetPixel(13, 5) & 0xFFFFFF, 0xFFFFFFu);

  TBitmap bmp(20, 10);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(TRect(0, 0, 20, 10));
  EXPECT_TRUE(picture->PrintToBitmap(bmp.Canvas(), false, &doc, 0, nullptr, rvcmColor));
  EXPECT_EQ(bmp.Canvas()->GetPixel(0, 0) & 0xFFFFFF, static_cast<TColor>(clRed));
  EXPECT_EQ(bmp.Canvas()->GetPixel(19, 8) & 0xFFFFFF, static_cast<TColor>(clRed));
  TRVMarkerItemInfo* none = AddPara(-1, 0);
  EXPECT_FALSE(none->PrintToBitmap(bmp.Canvas(), false, &doc, 0, nullptr, rvcmColor));
}

}  // namespace

namespace {

// An image list of 16 x 10 images: image i filled with Colors[i].
struct TTestImageList {
  explicit TTestImageList(std::initializer_list<TColor> colors) {
    list.SetWidth(16);
    list.SetHeight(10);
    for (TColor c : colors) {
      TBitmap b(16, 10);
      b.Canvas()->Brush()->SetColor(c);
      b.Canvas()->FillRect(TRect(0, 0, 16, 10));
      list.Add(&b, nullptr);
    }
  }
  TCustomImageList list;
};

TBitmap* WhitePage(TBitmap& b) {
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect(TRect(0, 0, b.GetWidth(), b.GetHeight()));
  return &b;
}

// Image-list levels: sized by the list, scaled for a device, drawn by index (moved on by the
// counter for the counter type), nothing for an index outside the list or without a list.
TEST_F(RVMarkerTest, ImageListLevelsShowTheirImage) {
  props.DocumentPixelsPerInch = 96;
  TTestImageList images{clRed, clLime, clBlue};
  Integer plain = AddList({{rvlstImageList, u""}});
  Integer counted = AddList({{rvlstImageListCounter, u""}});
  for (Integer l : {plain, counted}) {
    Level(l, 0)->SetImageList(&images.list);
    Level(l, 0)->SetImageIndex(1);
    Level(l, 0)->SetFirstIndent(0);
  }
  TRVMarkerItemInfo* first = AddPara(plain, 0);
  TRVMarkerItemInfo* second = AddPara(plain, 0);
  TRVMarkerItemInfo* c1 = AddPara(counted, 0);
  TRVMarkerItemInfo* c2 = AddPara(counted, 0);
  TRVMarkerItemInfo* c3 = AddPara(counted, 0);

  TRVMarkerMetrics m = first->CalcMetrics(&doc, nullptr, nullptr);
  EXPECT_EQ(m.Width, 16);
  EXPECT_EQ(m.Height, 10);
  EXPECT_EQ(m.Descent, 0);
  TRVScreenAndDevice sad{96, 96, 192, 192, 96};
  m = first->CalcMetrics(&doc, nullptr, &sad);
  EXPECT_EQ(m.Width, 32);
  EXPECT_EQ(m.Height, 20);
  EXPECT_EQ(first->GetImageWidth(&style, 144), 16);  // the list's pixels are the document's
  EXPECT_EQ(first->GetImageHeight(&style, 144), 10);
  EXPECT_TRUE(first->GetBoolValueEx(rvbpPrintToBMP, &style));
  EXPECT_TRUE(first->GetBoolValueEx(rvbpImageSizeInDocDPI, &style));
  EXPECT_EQ(first->AsTextEx(&style, false), u"* ");

  struct Case {
    TRVMarkerItemInfo* marker;
    TColor color;  // clNone: nothing drawn
  };
  RVGetMarkerOffsetHook = [](TRVDrawLineInfo*, Integer& o) {
    o = 2;
    return true;
  };
  auto* dli = reinterpret_cast<TRVDrawLineInfo*>(&doc);
  for (const Case& c : {Case{first, clLime}, Case{second, clLime}, Case{c1, clLime}, Case{c2, clBlue},
                        Case{c3, clNone}}) {
    SCOPED_TRACE(c.marker->Counter);
    TBitmap page(40, 20);
    c.marker->Paint(4, 3, WhitePage(page)->Canvas(), {}, dli, &doc, false);
    const TColor want = c.color == clNone ? TColor(0xFFFFFF) : c.color;
    EXPECT_EQ(page.Canvas()->GetPixel(6, 3) & 0xFFFFFF, want);
    EXPECT_EQ(page.Canvas()->GetPixel(21, 12) & 0xFFFFFF, want);
    EXPECT_EQ(page.Canvas()->GetPixel(22, 12) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(page.Canvas()->GetPixel(6, 13) & 0xFFFFFF, 0xFFFFFFu);
  }
  RVGetMarkerOffsetHook = nullptr;
  TBitmap bmp(16, 10);
  EXPECT_TRUE(c2->PrintToBitmap(WhitePage(bmp)->Canvas(), false, &doc, 0, nullptr, rvcmColor));
  EXPECT_EQ(bmp.Canvas()->GetPixel(15, 9) & 0xFFFFFF, static_cast<TColor>(clBlue));

  // The list going away leaves a marker of no size that draws nothing.
  Level(plain, 0)->SetImageList(nullptr);
  m = first->CalcMetrics(&doc, nullptr, nullptr);
  EXPECT_EQ(m.Width, 0);
  EXPECT_EQ(m.Height, 0);
  TCustomImageList* list = nullptr;
  Integer index = 0;
  EXPECT_FALSE(first->GetImageListImage(&style, list, index));
}

// The pictures of picture and image-list levels in RTF (tagged with the item's object id when
// it has one) and as HTML images when markers are written as text.
TEST_F(RVMarkerTest, PictureAndImageListLevelsInRTFAndHTML) {
  TTestImageList images{clRed, clLime};
  Integer il = AddList({{rvlstImageListCounter, u""}});
  Level(il, 0)->SetImageList(&images.list);
  Level(il, 0)->SetFirstIndent(10);
  Integer pict = AddList({{rvlstPicture, u""}});
  TBitmap red(2, 1);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(TRect(0, 0, 2, 1));
  TPicture pic;
  pic.SetGraphic(&red);
  Level(pict, 0)->SetPicture(&pic);
  Integer text = AddList({{rvlstDecimal, u"%0:s."}});
  TRVMarkerItemInfo* i1 = AddPara(il, 0);
  TRVMarkerItemInfo* i2 = AddPara(il, 0);
  TRVMarkerItemInfo* i3 = AddPara(il, 0);
  TRVMarkerItemInfo* p = AddPara(pict, 0);
  TRVMarkerItemInfo* t = AddPara(text, 0);
  auto rtf = [&](TRVMarkerItemInfo* m) {
    TRVMemoryStream ms;
    m->SaveRTF(ms, &doc, doc.GetItemNo(m), 0, nullptr, 0, false);
    return StreamBytes(ms);
  };
  props.RTFOptions = {rvrtfSaveBitmapDefault};
  const std::string s1 = rtf(i1), s2 = rtf(i2);
  EXPECT_EQ(s1.rfind("{\\pict\\picwgoal240\\pichgoal150\\dibitmap0\\wbmwidthbytes48\\picw16\\pich10 ", 0), 0u) << s1;
  // Image 0 red, image 1 green: the first pixel's blue, green, red bytes in the DIB (bottom row first).
  EXPECT_NE(s1.find(" 28000000100000000a000000010018"), std::string::npos) << s1;
  EXPECT_EQ(s1.substr(s1.size() - 7), "0000ff}");
  EXPECT_EQ(s2.substr(s2.size() - 7), "00ff00}");
  EXPECT_EQ(rtf(i3), "");  // the counter runs past the list
  // A text level writes its text group, its font without the export's tables only by its
  // properties.
  EXPECT_EQ(rtf(t), "{\\pard\\plain\\fs16 1.\\tab}");
  props.RTFOptions = {rvrtfSaveBitmapDefault, rvrtfSavePicturesBinary};
  const std::string bp = rtf(p);
  EXPECT_EQ(bp.rfind("{\\pict\\picwgoal30\\pichgoal15\\dibitmap0\\wbmwidthbytes8\\picw2\\pich1 {\\bin48 ", 0), 0u) << bp;
  // The bitmap's own 32-bit pixels.
  EXPECT_EQ(bp.substr(bp.size() - 10), std::string("\0\0\xff\xff\0\0\xff\xff}}", 10));

  // HTML: the image in a span as wide as the indents' room; sizes left out on request; hidden.
  EXPECT_EQ(i1->GetHTMLMarkerImage(&doc, 0, true, " id=\"i\"", " width=16 height=10 ", "a.png", ""),
            "<span style=\"width : 10px;\"><img id=\"i\" width=16 height=10 src=\"a.png\"></span>");
  EXPECT_EQ(i1->GetHTMLMarkerImage(&doc, 0, false, "", "", "a.png", " /"), "<img src=\"a.png\" />");
  EXPECT_EQ(i1->GetHTMLMarkerImage(&doc, 0, true, "", " ", "", ""), "");
  EXPECT_EQ(i3->GetHTMLMarkerImage(&doc, 4, true, "", " ", "c.png", ""), "");
  Integer pItem = doc.GetItemNo(p);
  p->Hidden = true;
  p->NoHTMLImageSize = true;
  EXPECT_EQ(p->GetHTMLMarkerImage(&doc, pItem, true, "", " width=2 height=1 ", "p.png", ""),
            "<img src=\"p.png\" style = \"display : none;\">");
  i1->Hidden = true;
  EXPECT_EQ(i1->GetHTMLMarkerImage(&doc, 0, true, "", " ", "a.png", ""),
            "<span style=\"width : 10px; display : none;\"><img src=\"a.png\" style=\" display : none;\"></span>");
  EXPECT_EQ(t->GetHTMLMarkerImage(&doc, doc.GetItemNo(t), true, "", " ", "t.png", ""), "");
}

}  // namespace

namespace {

// The parent search skips from a marker to its remembered parent; after any sequence of
// insertions, deletions and level or list changes (each followed by the recount the document
// runs), it must find what a plain backward scan finds.
TEST_F(RVMarkerTest, ParentSearchAgreesWithAPlainScanAfterEdits) {
  for (int l = 0; l < 2; ++l) AddList({{rvlstDecimal, u"%0:s."}, {rvlstDecimal, u"%0:s.%1:s"}, {rvlstDecimal, u"%2:s"}});
  TRVMarkerList list;
  std::vector<std::unique_ptr<TRVMarkerItemInfo>> owned;
  uint32_t seed = 12345;
  auto rnd = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return Integer((seed >> 8) % n);
  };
  auto plain = [&](Integer index) {
    TRVMarkerItemInfo* m = list.GetMarker(index);
    for (Integer i = index - 1; i >= 0; --i)
      if (list.GetMarker(i)->ListNo == m->ListNo && list.GetMarker(i)->Level < m->Level) return i;
    return Integer(-1);
  };
  for (int step = 0; step < 3000; ++step) {
    const Integer op = list.Count() < 5 ? 0 : rnd(6);  // the list grows to a few hundred markers
    if (op <= 2) {
      owned.push_back(std::make_unique<TRVMarkerItemInfo>(nullptr, rnd(2), rnd(3), 1, false));
      TRVMarkerItemInfo* after = list.Count() ? list.GetMarker(rnd(uint32_t(list.Count()))) : nullptr;
      if (rnd(8) == 0) after = nullptr;
      list.RecalcCounters(list.InsertAfter(owned.back().get(), after), &style, false);
    } else if (op == 3) {
      const Integer i = rnd(uint32_t(list.Count()));
      list.Delete(i);
      list.RecalcCounters(i, &style, true);
    } else {
      const Integer i = rnd(uint32_t(list.Count()));
      if (op == 4)
        list.GetMarker(i)->Level = rnd(3);
      else
        list.GetMarker(i)->ListNo = rnd(2);
      list.RecalcCounters(i, &style, false);
    }
    // Checked now and then, last marker first, so that the searches meet what the edits left.
    if (step % 7 != 6) continue;
    for (Integer i = list.Count() - 1; i >= 0; --i) {
      Integer parent = -1;
      TRVMarkerList* where = nullptr;
      list.FindParentMarker(i, nullptr, parent, where);
      ASSERT_EQ(parent, plain(i)) << "step " << step << " marker " << i;
    }
  }
}

}  // namespace

namespace {

// Deleting a range takes its markers and sequence items out of their lists together, and
// reading RVF into the middle recounts once at the end: either way the document is numbered as
// one built in its final order.
TEST_F(RVMarkerTest, DeletingAndInsertingRangesNumberAsABuiltDocument) {
  for (int l = 0; l < 2; ++l) AddList({{rvlstDecimal, u"%0:s."}, {rvlstLowerAlpha, u"%0:s.%1:s"}, {rvlstDecimal, u"%2:s"}});
  // An item: a marker (list, level), a sequence item (name) or text.
  struct TPlanned {
    int Kind;  // 0 marker, 1 sequence, 2 text
    Integer A, B;
  };
  uint32_t seed = 777;
  auto rnd = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return Integer((seed >> 8) % n);
  };
  auto build = [&](TMarkerRootData& d, const std::vector<TPlanned>& plan) {
    for (const TPlanned& s : plan) {
      if (s.Kind == 0) {
        auto m = std::make_unique<TRVMarkerItemInfo>(&d, s.A, s.B, 1, false);
        m->ParaNo = 0;
        d.AddItem(u"", std::move(m));
      } else if (s.Kind == 1) {
        d.AddItem(u"", std::make_unique<TRVSeqItemInfo>(&d, s.A ? u"Table" : u"Figure", rvseqDecimal, 0, 0, false));
      } else {
        d.AddNL(u"text", 0, 0);
      }
    }
  };
  auto numbers = [](TMarkerRootData& d) {
    std::vector<std::u16string> r;
    for (Integer i = 0; i < d.ItemCount(); ++i) {
      if (auto* m = dynamic_cast<TRVMarkerItemInfo*>(d.GetItem(i))) r.push_back(u"m" + m->DisplayString);
      if (auto* q = dynamic_cast<TRVSeqItemInfo*>(d.GetItem(i))) r.push_back(u"s" + q->Text());
    }
    return r;
  };
  // The numbered items of a document as plan, in order (texts left out: they number nothing).
  auto plannedOf = [](TMarkerRootData& d) {
    std::vector<TPlanned> r;
    for (Integer i = 0; i < d.ItemCount(); ++i) {
      if (auto* m = dynamic_cast<TRVMarkerItemInfo*>(d.GetItem(i))) r.push_back({0, m->ListNo, m->Level});
      if (auto* q = dynamic_cast<TRVSeqItemInfo*>(d.GetItem(i))) r.push_back({1, q->SeqName == u"Table" ? 1 : 0, 0});
    }
    return r;
  };
  auto randomPlan = [&](int n) {
    std::vector<TPlanned> plan;
    for (int i = 0; i < n; ++i) {
      const int kind = rnd(3);
      plan.push_back({kind, rnd(2), rnd(3)});
    }
    return plan;
  };
  build(doc, randomPlan(300));
  for (int round = 0; round < 30 && doc.ItemCount() > 4; ++round) {
    if (round % 3 == 2) {
      // A document of list paragraphs and captions read into the middle, as pasting does.
      TMarkerRootData part(&style);
      part.RootProps = &props;
      part.FFlags = {rvflRoot};
      build(part, randomPlan(30));
      TRVMemoryStream rvf;
      ASSERT_TRUE(part.SaveRVFToStream(rvf, false, clNone, nullptr, nullptr, false));
      rvf.SetPosition(0);
      TColor color = clNone;
      ASSERT_TRUE(doc.InsertRVFFromStream(rvf, rnd(uint32_t(doc.ItemCount())), color, nullptr, nullptr, false));
    } else {
      const Integer first = rnd(uint32_t(doc.ItemCount()));
      const Integer count = 1 + rnd(uint32_t(std::min<Integer>(40, doc.ItemCount() - first)));
      doc.DeleteItems(first, count);
    }
    TMarkerRootData fresh(&style);
    fresh.RootProps = &props;
    fresh.FFlags = {rvflRoot};
    build(fresh, plannedOf(doc));
    const std::vector<std::u16string> got = numbers(doc), want = numbers(fresh);
    ASSERT_EQ(got.size(), want.size()) << "round " << round;
    for (size_t k = 0; k < got.size(); ++k)
      ASSERT_EQ(got[k], want[k]) << "round " << round << " number " << k;
  }
}

}  // namespace

namespace {

// Documents of many lists (a few with their markers close together, many with theirs far apart)
// built, edited, read and recounted in every way the marker list is counted: markers appended one
// by one, fragments read into the middle and at the end, ranges
// deleted, markers changed (one list recounted, or all after it), levels of the style changed and
// everything recounted, and the whole document read anew; after each step every marker has the
// counter and text of the plain scans, and the marker list holds the document's markers in order.
TEST_F(RVMarkerTest, ManyListsNumberAsThePlainScansSay) {
  std::mt19937 rng(5150);
  auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
  constexpr int kLists = 40;
  for (int l = 0; l < kLists; ++l) {
    if (l == kLists - 1) {
      AddList({{rvlstBullet, u"*"}});
      continue;
    }
    AddList({{rvlstDecimal, u"%0:s."}, {rvlstDecimal, u"%0:s.%1:s."}, {rvlstDecimal, u"%0:s.%1:s.%2:s."}});
    for (int k = 0; k < 3; ++k) {
      Level(l, k)->SetStartFrom(pick(4));
      Level(l, k)->SetOptions(pick(2) ? TRVListLevelOptions{rvloContinuous, rvloLevelReset}
                                      : TRVListLevelOptions{rvloContinuous});
    }
  }
  props.RVFOptions = {};
  // Markers before the page, of lists the page uses.
  std::vector<std::unique_ptr<TRVMarkerItemInfo>> before;
  TPagedMarkerRoot page(&style);
  page.RootProps = &props;
  page.FFlags = {rvflRoot};
  for (int k = 0; k < 3; ++k) {
    before.push_back(std::make_unique<TRVMarkerItemInfo>(nullptr, pick(kLists - 1), k, 1, false));
    before.back()->Counter = 7 + k;
    page.Prev.Add(before.back().get());
  }
  auto addParas = [&](TCustomRVData& d, int count) {
    for (int p = 0; p < count; ++p) {
      if (pick(5) == 0) {
        d.AddNL(u"plain", 0, 0);
        continue;
      }
      // A few lists often (their markers close together), the others now and then (far apart).
      const Integer list = pick(8) == 0 ? -1 : pick(2) ? pick(4) : pick(kLists);
      AddTestListPara(d, list, list == kLists - 1 ? 0 : pick(3), pick(10) == 0, pick(6));
    }
  };
  auto check = [&](TCustomRVData& d, const char* what, int step) {
    TRVMarkerList* list = d.GetMarkers(false);
    std::vector<TRVMarkerItemInfo*> inDoc;
    for (Integer i = 0; i < d.ItemCount(); ++i)
      if (auto* m = dynamic_cast<TRVMarkerItemInfo*>(d.GetItem(i))) inDoc.push_back(m);
    ASSERT_EQ(list ? size_t(list->Count()) : 0u, inDoc.size()) << what << " step " << step;
    if (!list) return;
    for (size_t k = 0; k < inDoc.size(); ++k) ASSERT_EQ(list->GetMarker(Integer(k)), inDoc[k]) << what << " step " << step;
    const TPlainNumbering plain = PlainNumbering(*list, style);
    for (Integer k = 0; k < list->Count(); ++k) {
      // A marker of no list is counted only by a recount of every list: its counter means nothing.
      if (list->GetMarker(k)->ListNo >= 0) {
        ASSERT_EQ(list->GetMarker(k)->Counter, plain.Counters[size_t(k)]) << what << " step " << step << " marker " << k;
      }
      ASSERT_EQ(list->GetMarker(k)->DisplayString, plain.Texts[size_t(k)]) << what << " step " << step << " marker " << k;
    }
  };
  addParas(page, 150);
  check(page, "built", -1);
  for (int step = 0; step < 120; ++step) {
    const int op = pick(7);
    if (op == 0) {
      addParas(page, 1 + pick(20));
    } else if (op == 1 && page.ItemCount() > 0) {
      TMarkerRootData part(&style);
      part.RootProps = &props;
      part.FFlags = {rvflRoot};
      addParas(part, 1 + pick(30));
      TRVMemoryStream rvf;
      ASSERT_TRUE(part.SaveRVFToStream(rvf, false, clNone, nullptr, nullptr, false));
      rvf.SetPosition(0);
      TColor color = clNone;
      const Integer at = pick(3) == 0 ? page.ItemCount() : Integer(pick(page.ItemCount()));
      ASSERT_TRUE(page.InsertRVFFromStream(rvf, at, color, nullptr, nullptr, false));
    } else if (op == 2 && page.ItemCount() > 10) {
      const Integer first = pick(page.ItemCount());
      page.DeleteItems(first, 1 + pick(std::min<Integer>(30, page.ItemCount() - first)));
    } else if (op == 3 || op == 4) {
      TRVMarkerList* list = page.GetMarkers(false);
      if (!list || list->Count() == 0) continue;
      const Integer k = pick(list->Count());
      TRVMarkerItemInfo* m = list->GetMarker(k);
      const Integer newList = pick(kLists - 1), newLevel = pick(3);
      if (op == 3) {
        page.SetListMarkerInfo(page.GetItemNo(m), newList, newLevel, pick(6), -1, pick(6) == 0);
      } else {
        // A marker changed where it stands and its list recounted from it, as a read does.
        m->ListNo = newList;
        m->Level = newLevel;
        list->RecalcCounters(k, &style, false);
        // The markers of its old list after it keep their counters until all are recounted.
        list->RecalcCounters(k, &style, true);
      }
    } else if (op == 5) {
      Level(pick(kLists - 1), pick(3))->SetStartFrom(pick(4));
      if (TRVMarkerList* list = page.GetMarkers(false)) {
        list->RecalcCounters(0, &style, true);
        list->RecalcDisplayStrings(&style);
      }
    } else {
      TRVMemoryStream rvf;
      ASSERT_TRUE(page.SaveRVFToStream(rvf, false, clNone, nullptr, nullptr, false));
      rvf.SetPosition(0);
      TMarkerRootData read(&style);
      read.RootProps = &props;
      read.FFlags = {rvflRoot};
      TColor color = clNone;
      ASSERT_TRUE(read.LoadRVFFromStream(rvf, color, nullptr, nullptr));
      check(read, "read anew", step);
    }
    check(page, "edited", step);
    if (HasFailure()) break;
  }
}

}  // namespace

namespace {

// A hold recounts from the first marker that something touched while it held the list: the
// markers before it stay as they stood (here one whose text was set by hand), the new last one
// is counted.
TEST_F(RVMarkerTest, AHoldRecountsFromTheFirstMarkerTouched) {
  const Integer l = AddList({{rvlstDecimal, u"%0:s."}});
  for (int i = 0; i < 4; ++i) AddPara(l, 0);
  TRVMarkerList* list = doc.GetMarkers(false);
  list->GetMarker(1)->DisplayString = u"as it stood";
  {
    TRVNumberingHold hold(doc);
    AddPara(l, 0);
    AddPara(l, 0);
    EXPECT_EQ(list->GetMarker(4)->DisplayString, u"") << "held";
  }
  EXPECT_EQ(Counters(), (std::vector<Integer>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"1.", u"as it stood", u"3.", u"4.", u"5.", u"6."}));
}

// Edits of every kind made while a hold is on, markers added, changed and taken out with or
// without a recount noted (shifting the markers after them), fragments read in with holds of
// their own, then a marker appended: once the hold ends, every marker has the counter and text
// of the plain scans.
TEST_F(RVMarkerTest, EditsUnderAHoldNumberAsThePlainScansSay) {
  std::mt19937 rng(1848);
  auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
  constexpr int kLists = 6;
  for (int l = 0; l < kLists; ++l) {
    AddList({{rvlstDecimal, u"%0:s."}, {rvlstDecimal, u"%0:s.%1:s."}, {rvlstDecimal, u"%0:s.%1:s.%2:s."}});
    for (int k = 0; k < 3; ++k)
      Level(l, k)->SetOptions(pick(2) ? TRVListLevelOptions{rvloContinuous, rvloLevelReset}
                                      : TRVListLevelOptions{rvloContinuous});
  }
  auto addParas = [&](TCustomRVData& d, int count) {
    for (int p = 0; p < count; ++p) {
      if (pick(4) == 0)
        d.AddNL(u"plain", 0, 0);
      else
        AddTestListPara(d, pick(kLists), pick(3), pick(12) == 0, 1 + pick(3));
    }
  };
  auto markerAt = [&](Integer& ItemNo) -> TRVMarkerItemInfo* {
    TRVMarkerList* list = doc.GetMarkers(false);
    if (!list || list->Count() == 0) return nullptr;
    TRVMarkerItemInfo* m = list->GetMarker(pick(list->Count()));
    ItemNo = doc.GetItemNo(m);
    return m;
  };
  addParas(doc, 60);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    {
      TRVNumberingHold hold(doc, pick(2) == 0);
      for (int step = 0, steps = 1 + pick(6); step < steps; ++step) {
        Integer itemNo = -1;
        switch (pick(6)) {
          case 0: addParas(doc, 1 + pick(4)); break;
          case 1:
            if (doc.ItemCount() > 0)
              doc.SetListMarkerInfo(pick(doc.ItemCount()), pick(kLists), pick(3), 1 + pick(3), -1, pick(8) == 0);
            break;
          case 2:
            if (doc.ItemCount() > 20) doc.DeleteItems(pick(doc.ItemCount() - 10), 1 + pick(6));
            break;
          case 3:
            // Taken out of the list without a recount, then deleted.
            if (markerAt(itemNo)) {
              doc.RemoveMarkerItemsFromList(itemNo, 1, false);
              doc.DeleteItems(itemNo, 1);
            }
            break;
          case 4:
            // Taken out as a document being cleared takes it out (no recount), then deleted.
            if (TRVMarkerItemInfo* m = markerAt(itemNo)) {
              doc.DeleteMarkerFromList(m, true);
              doc.DeleteItems(itemNo, 1);
            }
            break;
          default: {
            TMarkerRootData part(&style);
            part.RootProps = &props;
            part.FFlags = {rvflRoot};
            addParas(part, 1 + pick(8));
            TRVMemoryStream rvf;
            ASSERT_TRUE(part.SaveRVFToStream(rvf, false, clNone, nullptr, nullptr, false));
            rvf.SetPosition(0);
            Integer at = doc.ItemCount() > 0 ? pick(doc.ItemCount()) : 0;
            while (at > 0 && at < doc.ItemCount() && !doc.IsParaStart(at)) --at;
            TColor color = clNone;
            ASSERT_TRUE(doc.InsertRVFFromStream(rvf, at, color, nullptr, nullptr, false));
          }
        }
      }
      // A recount noted at the end: it starts where the first change was.
      AddTestListPara(doc, pick(kLists), pick(3));
    }
    TRVMarkerList* list = doc.GetMarkers(false);
    if (!list) continue;
    EXPECT_EQ(list->FLockCount, 0);
    const TPlainNumbering plain = PlainNumbering(*list, style);
    for (Integer k = 0; k < list->Count(); ++k) {
      ASSERT_EQ(list->GetMarker(k)->Counter, plain.Counters[size_t(k)]) << "marker " << k;
      ASSERT_EQ(list->GetMarker(k)->DisplayString, plain.Texts[size_t(k)]) << "marker " << k;
    }
  }
}

}  // namespace
