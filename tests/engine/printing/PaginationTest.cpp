// Page records, pagination and the first-part question, on documents laid out by hand: every line
// has a known height, so page starts are known exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "PrintTestDocs.h"

namespace {

// Parentheses matter here: they select the count-and-value constructor, so Lines(3, 10) is {10,
// 10, 10}, while braces would build the two-element list {3, 10}.
std::vector<Integer> Lines(Integer Count, Integer Height) { return std::vector<Integer>(Count, Height); }

// One entry in LineHeights becomes one draw item in the built layout, which is why the tests can
// name page starts by counting lines. Fields not set here keep the defaults of TTestPara.
TTestPara Para(std::vector<Integer> LineHeights, TRVParaOptions Options = {}) {
  TTestPara p;
  p.Lines = std::move(LineHeights);
  p.Options = Options;
  return p;
}

// Takes and returns the paragraph by value, so it can wrap Para() inside a case's initializer
// list. The break comes before the paragraph: its first line opens the new page.
TTestPara WithBreak(TTestPara p) {
  p.PageBreak = true;
  return p;
}

// Line counts from zero within the paragraph. The reference gets a draw item of its own after the
// text of its line, so a noted paragraph shifts the numbers of the draw items behind it by one.
TTestPara WithNote(TTestPara p, Integer Line, Integer Height) {
  p.NoteLine = Line;
  p.NoteHeight = Height;
  return p;
}

// Both heights are in screen pixels, unlike the line heights, which are in device pixels. At 300
// device to 96 screen dots, a picture of 60 takes about 187 device pixels.
TTestPara PicturePara(Integer ImageHeight, Integer MinHeightOnPage) {
  TTestPara p;
  p.PictureHeight = ImageHeight;
  p.MinHeightOnPage = MinHeightOnPage;
  return p;
}

// Page numbers run from 1, draw item numbers from 0. StartPart is left out, so a page continuing a
// split object shows the number of that object again. Pages must exist when this is called.
std::vector<Integer> StartsOf(TTestPrintableData& d) {
  std::vector<Integer> r;
  for (Integer n = 1; n <= d.Pages->Count(); ++n) r.push_back(d.Page(n)->StartDrawItemNo);
  return r;
}

// ---------------------------------------------------------------------------------------------
// Records and lists

TEST(PageRecordsTest, FreshRecordsAndNoteLists) {
  TRVPageCollection pages;
  TRVPageInfo* page = pages.Add();
  EXPECT_EQ(std::vector<Integer>({page->StartY, page->StartDrawItemNo, page->StartPart, page->StartY2,
                                  page->DocumentHeight}),
            std::vector<Integer>(5, 0));
  EXPECT_EQ(page->FootnoteRVDataList, nullptr);
  EXPECT_EQ(page->Sidenotes, nullptr);

  TTestPrintLayout layout;
  layout.Build({WithNote(Para({10}), 0, 5), WithNote(Para({10}), 0, 5)});
  TRVFootnoteItemInfo *a = layout.Notes[0], *b = layout.Notes[1];
  TRVFootnotePtblRVData *na = layout.Print->View.GetFootnoteRVData(a), *nb = layout.Print->View.GetFootnoteRVData(b);
  TRVFootnoteRefList list;
  // A note that is not in the list gives -1, and deleting it next must leave the list as it was.
  EXPECT_EQ(list.GetFootnoteIndex(a), -1);
  list.DeleteByFootnote(a);
  EXPECT_EQ(list.Count(), 0);
  // A duplicate: the later one is found and deleted.
  list.Add(na);
  list.Add(nb);
  list.Add(na);
  // The list is na, nb, na, so a search from the front would give 0; the expected 2 pins the
  // search from the back.
  EXPECT_EQ(list.GetFootnoteIndex(a), 2);
  list.DeleteByFootnote(a);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0], na);
  EXPECT_EQ(list[1], nb);
  // By the notes' numbers.
  a->Counter = 7;
  b->Counter = 3;
  list.Sort();
  EXPECT_EQ(list[0], nb);
  EXPECT_EQ(list[1], na);
}

TEST(PageRecordsTest, AssignCopiesNumbersAndANewNoteListKeepingSidenotes) {
  TTestPrintLayout layout;
  layout.Build({WithNote(Para({10}), 0, 5)});
  TRVPageCollection pages;
  TRVPageInfo* source = pages.Add();
  TRVPageInfo* target = pages.Add();
  source->StartY = 1, source->StartDrawItemNo = 2, source->StartPart = 3, source->StartY2 = 4;
  source->DocumentHeight = 5;
  source->FootnoteRVDataList = std::make_unique<TRVFootnoteRefList>();
  source->FootnoteRVDataList->Add(layout.Print->View.GetFootnoteRVData(layout.Notes[0]));
  target->FootnoteRVDataList = std::make_unique<TRVFootnoteRefList>();  // freed by the assignment
  target->Sidenotes = std::make_unique<TRVSidenoteList>();
  TRVSidenoteList* sidenotes = target->Sidenotes.get();
  // SetItem copies into the record already at index 1 instead of replacing it, so the target
  // pointer stays usable for the checks below.
  pages.SetItem(1, source);
  EXPECT_EQ(std::vector<Integer>({target->StartY, target->StartDrawItemNo, target->StartPart, target->StartY2,
                                  target->DocumentHeight}),
            std::vector<Integer>({1, 2, 3, 4, 5}));
  ASSERT_NE(target->FootnoteRVDataList, nullptr);
  // Each record must own a separate list object, since both hold it by unique_ptr.
  EXPECT_NE(target->FootnoteRVDataList.get(), source->FootnoteRVDataList.get());
  EXPECT_EQ(target->FootnoteRVDataList->Count(), 1);
  EXPECT_EQ(target->Sidenotes.get(), sidenotes);
  // A source without notes must also clear the target's list; otherwise the target would keep the
  // notes of its previous contents.
  source->FootnoteRVDataList.reset();
  target->Assign(source);
  EXPECT_EQ(target->FootnoteRVDataList, nullptr);
}

TEST(PageRecordsTest, DrawItemRangesOfPages) {
  TTestPrintLayout layout;
  layout.Build({Para(Lines(6, 10))});
  TTestPrintableData& d = *layout.Print;
  // Builds a page record by hand, without Paginate. The tops are derived from the start, and
  // StartY2 is one more than StartY (start 3 gives 30 and 31), so that mixing up the two fields
  // shows in the checks.
  auto page = [&](Integer start, Integer part) {
    TRVPageInfo* r = d.Pages->Add();
    r->StartDrawItemNo = start;
    r->StartPart = part;
    r->StartY = 10 * start;
    r->StartY2 = 10 * start + 1;
  };
  page(0, 0);
  page(3, 1);  // the object at 3 starts this page: page 1 ends before it
  page(3, 2);  // its second part: page 2 holds its first part
  Integer s = 0, e = 0, part = 0;
  struct {
    Integer PageNo, Start, End, Part;
  } cases[] = {{1, 0, 2, -1}, {2, 3, 3, 0}, {3, 3, 5, 1}, {4, -1, -1, -1}, {0, -1, -1, -1}, {-2, -1, -1, -1}};
  for (const auto& c : cases) {
    // The part comes back counted from zero, one less than StartPart: 0 gives -1 (not a split
    // object), 1 gives 0 and 2 gives 1. A page's end depends on the next record: a StartPart of 2
    // there keeps draw item 3 on page 2 as well.
    d.GetDrawItemsRange(c.PageNo, s, e, part);
    EXPECT_EQ(std::vector<Integer>({s, e, part}), std::vector<Integer>({c.Start, c.End, c.Part})) << c.PageNo;
    const bool exists = c.PageNo >= 1 && c.PageNo <= 3;
    EXPECT_EQ(d.HasPage(c.PageNo), exists) << c.PageNo;
    // The qualified name calls the base class's own version and bypasses any override in the test
    // class. A page number without a record gives 0.
    EXPECT_EQ(d.TCustomMultiPagePtblRVData::GetPageTop(c.PageNo, c.PageNo), exists ? 10 * c.Start : 0);
    EXPECT_EQ(d.TCustomMultiPagePtblRVData::GetPageTop2(c.PageNo, c.PageNo), exists ? 10 * c.Start + 1 : 0);
    EXPECT_EQ(d.GetSidenoteList(c.PageNo), nullptr);
  }
  // Without records: one page holding everything.
  d.Pages.reset();
  // With no records the range is taken from the draw items themselves, here 0 to 5 for six lines,
  // and page 0 is accepted as well as page 1.
  d.GetDrawItemsRange(1, s, e, part);
  EXPECT_EQ(std::vector<Integer>({s, e, part}), std::vector<Integer>({0, 5, -1}));
  EXPECT_TRUE(d.HasPage(0));
  EXPECT_TRUE(d.HasPage(1));
  EXPECT_FALSE(d.HasPage(2));
}

// ---------------------------------------------------------------------------------------------
// Pagination

struct TPaginationCase {
  // Becomes the last part of the generated test's name, so it must be unique in the table and hold
  // only characters that googletest accepts there.
  const char* Name;
  std::vector<TTestPara> Paras;
  // The expected first draw item of each page, counted from zero across paragraphs.
  std::vector<Integer> Starts;
  Integer PageHeight = 100;
  // Changes settings of the built document just before pagination; null means the defaults are
  // used.
  std::function<void(TTestPrintableData&)> Setup = nullptr;
};

const TRVParaOptions kKeepTogether{rvpaoKeepLinesTogether};
const TRVParaOptions kKeepWithNext{rvpaoKeepWithNext};
const TRVParaOptions kWidowOrphan{rvpaoWidowOrphanControl};

class PaginationTableTest : public testing::TestWithParam<TPaginationCase> {};

TEST_P(PaginationTableTest, PagesStartWhereTheRulesSay) {
  const TPaginationCase& c = GetParam();
  TTestPrintLayout layout(c.PageHeight);
  layout.Build(c.Paras);
  // Has to run between Build and Paginate: the document must exist, and the flags must be set
  // before pages are computed.
  if (c.Setup) c.Setup(*layout.Print);
  layout.Print->Paginate();
  EXPECT_EQ(StartsOf(*layout.Print), c.Starts);
}

// Worked cases for a height of 100. TallLineAlone: the 150 line does not fit after 20, takes page
// 2 alone despite overflowing it, and item 3 opens page 3. NoWidow: after 80, two of three lines
// fit; leaving one behind makes a widow and moving two makes an orphan, so the whole paragraph
// moves to item 8. KeepWithNextChainMovesAlong: 60 + 20 + 30 is 110, so the last paragraph moves
// and pulls the one before it along, starting page 2 at item 6.
INSTANTIATE_TEST_SUITE_P(
    Rules, PaginationTableTest,
    testing::Values(
        TPaginationCase{"TallLineAlone", {Para({10, 10}), Para({150}), Para({10})}, {0, 2, 3}},
        TPaginationCase{"KeepTogetherMoves", {Para(Lines(8, 10)), Para(Lines(5, 10), kKeepTogether)}, {0, 8}},
        TPaginationCase{"KeepTogetherAtTopBreaksAtOverflow", {Para(Lines(15, 10), kKeepTogether)}, {0, 10}},
        TPaginationCase{"NoWidow", {Para(Lines(8, 10)), Para(Lines(3, 10), kWidowOrphan)}, {0, 8}},
        TPaginationCase{"WidowAllowedWithoutControl", {Para(Lines(8, 10)), Para(Lines(3, 10))}, {0, 10}},
        TPaginationCase{"NoOrphan", {Para(Lines(9, 10)), Para(Lines(4, 10), kWidowOrphan)}, {0, 9}},
        TPaginationCase{"WidowWhenParagraphStartsThePage", {Para(Lines(3, 10), kWidowOrphan)}, {0, 2}, 25},
        TPaginationCase{"KeepWithNextChainMovesAlong",
                        {Para(Lines(6, 10)), Para(Lines(2, 10), kKeepWithNext), Para(Lines(3, 10), kKeepTogether)},
                        {0, 6}},
        TPaginationCase{"PageBreakEndsTheChain",
                        {Para(Lines(4, 10)), Para(Lines(3, 10), kKeepWithNext),
                         WithBreak(Para(Lines(3, 10), kKeepWithNext)), Para(Lines(2, 10))},
                        {0, 7}},
        TPaginationCase{"PageBreakOnFirstItemIgnored", {WithBreak(Para(Lines(3, 10))), Para(Lines(3, 10))}, {0}},
        TPaginationCase{"PageBreakAfterFullPage", {Para(Lines(10, 10)), WithBreak(Para(Lines(2, 10)))}, {0, 10}},
        TPaginationCase{"PageBreaksIgnored",
                        {Para(Lines(3, 10)), WithBreak(Para(Lines(2, 10)))},
                        {0},
                        100,
                        [](TTestPrintableData& d) { d.IgnorePB = true; }},
        TPaginationCase{"StartAtLeavesFirstPageEmpty",
                        {Para(Lines(2, 10), kKeepTogether)},
                        {0, 0},
                        100,
                        [](TTestPrintableData& d) { d.FirstStartAt = 95; }},
        TPaginationCase{"NoEmptyPageWhenNotAllowed",
                        {Para(Lines(2, 10), kKeepTogether)},
                        {0, 1},
                        100,
                        [](TTestPrintableData& d) {
                          // Only 5 of the 100 pixels remain on page 1, less than one line of 10.
                          // In the previous case this leaves page 1 empty, and both pages start at
                          // item 0.
                          d.FirstStartAt = 95;
                          d.MayLeaveEmpty = false;
                        }}),
    [](const testing::TestParamInfo<TPaginationCase>& info) { return std::string(info.param.Name); });

TEST(PaginationTest, FloatReachingBelowThePageTakesItsAnchorLine) {
  TTestPrintLayout layout(100);
  // The control run: ten lines of 10 fill the page exactly, so without a box the break falls after
  // the tenth line.
  layout.Build({Para(Lines(10, 10)), Para(Lines(2, 10))});
  TTestPrintableData& d = *layout.Print;
  d.Paginate();
  EXPECT_EQ(StartsOf(d), std::vector<Integer>({0, 10}));
  // A box anchored in the tenth line that reaches 40 pixels below the page.
  TTestPrintLayout floated(100);
  floated.Build({Para(Lines(10, 10)), Para(Lines(2, 10))});
  TTestPrintableData& f = *floated.Print;
  auto* box = new TRVFloatingDrawLineInfo();
  box->SetData(50, 90, 0, false);
  box->SetSize(5, 5);
  // The Float fields give the box its reach, 90 + 50 = 140 on a page of 100. The 5 by 5 size of
  // the draw item alone would still fit.
  box->FloatTop = 90;
  box->FloatHeight = 50;
  f.DrawItems.Insert(10, box);
  f.Paginate();
  EXPECT_EQ(StartsOf(f), std::vector<Integer>({0, 9}));
}

TEST(PaginationTest, FootnoteFollowsItsLineAndAnEmptiedListGoes) {
  // The reference's note (20 pixels and the separator) does not fit under the tenth line.
  TTestPrintLayout layout(100);
  // The line itself would fit, 90 + 10 being exactly 100, so the note alone causes the break.
  layout.Build({Para(Lines(9, 10)), WithNote(Para({10}), 0, 20)});
  TTestPrintableData& d = *layout.Print;
  d.Paginate();
  ASSERT_EQ(StartsOf(d), std::vector<Integer>({0, 9}));
  // The note is first tried on page 1. Once it has moved on, the record must hold no list at all,
  // not an empty one.
  EXPECT_EQ(d.Page(1)->FootnoteRVDataList, nullptr);
  ASSERT_NE(d.Page(2)->FootnoteRVDataList, nullptr);
  TRVFootnotePtblRVData* note = (*d.Page(2)->FootnoteRVDataList)[0];
  EXPECT_EQ(note->Footnote, layout.Notes[0]);
  EXPECT_EQ(note->FootnoteItemRVData, &d);
  // Item 9 is the text of the tenth line and item 10 the reference behind it; the note's document
  // and that draw item must point at each other.
  EXPECT_EQ(note->FootnoteDItemNo, 10);
  EXPECT_EQ(static_cast<TRVFootnoteDrawItem*>(d.DrawItems[10])->DocumentRVData, note);
  // The view is told of the placement once, with the final page, and not for the attempt on page
  // 1.
  EXPECT_EQ(d.View.PlacedNotePages, std::vector<Integer>({2}));
  // Room enough: the note stays with its line on page 1.
  TTestPrintLayout roomy(100);
  roomy.Build({Para(Lines(5, 10)), WithNote(Para({10}), 0, 20)});
  roomy.Print->Paginate();
  ASSERT_EQ(roomy.Print->Pages->Count(), 1);
  ASSERT_NE(roomy.Print->Page(1)->FootnoteRVDataList, nullptr);
  EXPECT_EQ(roomy.Print->Page(1)->FootnoteRVDataList->Count(), 1);
}

TEST(PaginationTest, SplitPicture) {
  // Eight lines of 30 leave 60 device pixels (19 screen pixels) for the 60-pixel picture: a part
  // of 17 pixels (with its padding 19), the rest on page 2, where the lines after it follow its
  // last part.
  TTestPrintLayout layout(300);
  layout.Build({Para(Lines(8, 30)), PicturePara(60, 10), Para(Lines(2, 30))});
  TTestPrintableData& d = *layout.Print;
  d.Paginate();
  ASSERT_EQ(d.Pages->Count(), 2);
  EXPECT_EQ(d.Page(2)->StartDrawItemNo, 8);
  // StartPart counts from 1, so 2 is the second part. GetDrawItemsRange reports the same part
  // below as index 1.
  EXPECT_EQ(d.Page(2)->StartPart, 2);
  auto* picture = static_cast<TRVMultiDrawItemInfo*>(d.DrawItems[8]);
  ASSERT_EQ(picture->PartsList().Count(), 2);
  const Integer first = picture->PartsList()[0]->Height, last = picture->PartsList()[1]->Height;
  // 19 * 300 / 96 is 59.4, rounded to 59, which stays within the 60 device pixels left. Page 1 is
  // then 240 + 59 = 299 high.
  EXPECT_EQ(first, MulDiv(19, 300, 96));
  EXPECT_EQ(d.Page(1)->DocumentHeight, 240 + first);
  // The top of page 2 lies inside the picture, measured up from its bottom by the height of the
  // last part. The page's height below is counted from there to the bottom of item 10.
  EXPECT_EQ(d.Page(2)->StartY2, picture->Top + picture->Height - last);
  EXPECT_EQ(d.Page(2)->DocumentHeight, d.DrawItems[10]->Top + 30 - d.Page(2)->StartY2);
  Integer s = 0, e = 0, part = 0;
  d.GetDrawItemsRange(1, s, e, part);
  EXPECT_EQ(std::vector<Integer>({s, e, part}), std::vector<Integer>({0, 8, -1}));
  d.GetDrawItemsRange(2, s, e, part);
  EXPECT_EQ(std::vector<Integer>({s, e, part}), std::vector<Integer>({8, 10, 1}));
  // Ending a page with a part reports the step.
  EXPECT_EQ(d.Steps, (std::vector<std::pair<Integer, TRVPrintingStep>>{{1, rvpsProceeding}, {2, rvpsProceeding}}));

  // A minimum of 20 pixels does not fit in 30 device pixels: the picture starts page 2 whole.
  TTestPrintLayout moved(300);
  // Nine lines use 270 of 300; the 30 left are under 10 screen pixels.
  moved.Build({Para(Lines(9, 30)), PicturePara(60, 20), Para(Lines(1, 30))});
  TTestPrintableData& m = *moved.Print;
  m.Paginate();
  ASSERT_EQ(m.Pages->Count(), 2);
  EXPECT_EQ(m.Page(2)->StartDrawItemNo, 9);
  // Part 1 means the picture begins on this page. Page 1 therefore ends at item 8, before the
  // picture, whereas a value of 2 would put the picture on both pages.
  EXPECT_EQ(m.Page(2)->StartPart, 1);
  m.GetDrawItemsRange(1, s, e, part);
  EXPECT_EQ(e, 8);
  EXPECT_EQ(m.Page(2)->StartY2, m.DrawItems[9]->Top);
}

// An object that claims more parts follow without giving one of any height.
class TStuckSplitItem : public TRVMultiDrawItemInfo {
 public:
  explicit TStuckSplitItem(bool AddEmptyPart) : AddEmpty(AddEmptyPart) {}
  // Starts the split with a single part as high as the whole object, discarding parts of an
  // earlier run.
  bool InitSplit(const TRVScreenAndDevice&, bool) override {
    PartsList().Clear();
    auto* part = new TRVMultiDrawItemPart(this);
    part->Height = Height;
    PartsList().Add(part);
    return true;
  }
  bool CanSplitFirst(Integer, const TRVScreenAndDevice&, bool, bool, bool, bool) override { return true; }
  // True means more parts follow. Either the list does not grow, or it gains a part whose height
  // is not set here; both give pagination no progress, and trusting the result alone would repeat
  // the split without end.
  bool SplitAt(Integer, const TRVScreenAndDevice&, bool, TRVFootnoteRefList*&, Integer&, bool, bool) override {
    if (AddEmpty) PartsList().Add(new TRVMultiDrawItemPart(this));
    return true;
  }
  bool AddEmpty;
};

TEST(PaginationTest, ASplitThatGivesNoPartEndsTheObjectOnItsPage) {
  for (bool addEmpty : {false, true}) {
    TTestPrintLayout layout(100);
    layout.Build({Para(Lines(5, 10)), PicturePara(100, 0), Para(Lines(2, 10))});
    TTestPrintableData& d = *layout.Print;
    TRVDrawLineInfo* old = d.DrawItems[5];
    auto* stuck = new TStuckSplitItem(addEmpty);
    stuck->SetData(old->Left, old->Top, old->ItemNo, true);
    stuck->SetSize(old->Width, old->Height);
    // Put does not free the item it replaces, so the test deletes it, and only after its position
    // and size have been copied to the new one.
    d.DrawItems.Put(5, stuck);
    delete old;
    d.Paginate();
    EXPECT_TRUE(d.Finished) << addEmpty;
    // The object stays on page 1 with the five lines before it, and the next page starts behind it
    // at item 6.
    EXPECT_EQ(StartsOf(d), std::vector<Integer>({0, 6})) << addEmpty;
  }
}

TEST(PaginationTest, PlainLinesReportOnceAtTheEnd) {
  TTestPrintLayout layout(100);
  layout.Build({Para(Lines(30, 10))});
  layout.Print->Paginate();
  EXPECT_EQ(StartsOf(*layout.Print), std::vector<Integer>({0, 10, 20}));
  // Pages ended by ordinary lines add no step of their own; the single entry carries the last page
  // number, 3.
  EXPECT_EQ(layout.Print->Steps, (std::vector<std::pair<Integer, TRVPrintingStep>>{{3, rvpsProceeding}}));
  EXPECT_EQ(layout.Print->Page(3)->DocumentHeight, 100);
}

TEST(PaginationTest, EmptyDocumentHasNoPage) {
  TTestPrintLayout layout(100);
  // Build is not called, so there are no draw items and the returned page count is 0.
  EXPECT_EQ(layout.Print->Paginate(), 0);
}

// ---------------------------------------------------------------------------------------------
// The first part in a container

TEST(CanPlaceFirstPageHereTest, Answers) {
  const TRVScreenAndDevice sad{96, 96, 300, 300, 300};
  {
    TTestPrintLayout empty;
    // The height is a variable because the call takes it by reference and may lower it, as the
    // last check of this test shows.
    Integer h = 0;
    EXPECT_TRUE(empty.Print->CanPlaceFirstPageHere(h, false, sad, false, false));
  }
  for (Integer lines : {1, 2}) {
    TTestPrintLayout layout;
    layout.Build({Para(Lines(lines, 10))});
    Integer h = 5;
    // With the second argument true the answer follows the number of lines, not the height: 5 is
    // less than a line of 10, yet two lines give true and one gives false.
    EXPECT_EQ(layout.Print->CanPlaceFirstPageHere(h, true, sad, false, false), lines >= 2) << lines;
  }
  struct {
    Integer Height;
    bool Fits;
  } cases[] = {{10, false}, {11, true}};
  for (const auto& c : cases) {
    TTestPrintLayout layout;
    layout.Build({Para({10}), Para({10})});
    Integer h = c.Height;
    EXPECT_EQ(layout.Print->CanPlaceFirstPageHere(h, false, sad, false, false), c.Fits) << c.Height;
  }
  // A note of the first line takes its room and the separator's.
  TTestPrintLayout noted;
  noted.Build({WithNote(Para({10}), 0, 20), Para({10})});
  Integer h = 30;
  EXPECT_FALSE(noted.Print->CanPlaceFirstPageHere(h, false, sad, false, true));
  // The height is lowered even though the answer is false. After the note at most 10 remains,
  // which is not more than the line's 10.
  EXPECT_EQ(h, 30 - 20 - noted.Print->View.Separator);
}

// ---------------------------------------------------------------------------------------------
// The properties of any pagination (no floating boxes)

TEST(PaginationPropertyTest, RandomDocuments) {
  // A fixed seed repeats the same documents from run to run with one standard library, so the
  // round number in a failure message is enough to find the document again.
  std::mt19937 rng(48);
  auto pick = [&](Integer lo, Integer hi) { return std::uniform_int_distribution<Integer>(lo, hi)(rng); };
  for (int round = 0; round < 2000; ++round) {
    const Integer pageHeight = pick(40, 400);
    TTestPrintLayout layout(pageHeight);
    std::vector<TTestPara> paras;
    const Integer count = pick(1, 14);
    for (Integer k = 0; k < count; ++k) {
      if (pick(0, 9) == 0) {
        // Half of the pictures get a minimum height of 0, the others 1 to 30.
        TTestPara p = PicturePara(pick(5, 150), pick(0, 1) ? pick(1, 30) : 0);
        p.PageBreak = pick(0, 7) == 0;
        paras.push_back(p);
        continue;
      }
      std::vector<Integer> lines;
      // About one line in 13 is 50 to 500 high, so some exceed even the largest page of 400 and
      // must still be placed.
      for (Integer l = pick(1, 8); l > 0; --l) lines.push_back(pick(0, 12) == 0 ? pick(50, 500) : pick(5, 40));
      TRVParaOptions options;
      if (pick(0, 4) == 0) options.Include(rvpaoKeepLinesTogether);
      if (pick(0, 4) == 0) options.Include(rvpaoKeepWithNext);
      if (pick(0, 2) == 0) options.Include(rvpaoWidowOrphanControl);
      TTestPara p = Para(lines, options);
      p.PageBreak = pick(0, 7) == 0;
      if (pick(0, 3) == 0) {
        // The bounds of pick are inclusive, hence the - 1 to stay on an existing line.
        p.NoteLine = pick(0, static_cast<Integer>(lines.size()) - 1);
        p.NoteHeight = pick(1, 60);
      }
      paras.push_back(p);
    }
    layout.Build(paras);
    TTestPrintableData& d = *layout.Print;
    d.Together = pick(0, 9) == 0;
    d.IgnorePB = pick(0, 4) == 0;
    d.Paginate();
    const Integer n = d.DrawItems.Count(), pages = d.Pages->Count();
    SCOPED_TRACE(testing::Message() << "round " << round << ", page height " << pageHeight);
    ASSERT_TRUE(d.Finished);
    ASSERT_GE(pages, 1);
    Integer expected = 0;  // the next draw item not yet on a page
    for (Integer p = 1; p <= pages; ++p) {
      TRVPageInfo* r = d.Page(p);
      Integer s = 0, e = 0, part = 0;
      d.GetDrawItemsRange(p, s, e, part);
      // In order, each draw item once: only a page continuing a split object shares its draw item.
      if (r->StartPart > 1)
        ASSERT_EQ(s, expected - 1) << "page " << p;
      else
        ASSERT_EQ(s, expected) << "page " << p;
      // An end one before the start is an empty page; expected then stays the same for the next
      // page.
      ASSERT_GE(e, s - 1) << "page " << p;
      expected = e + 1;
      // A page begins at a line start or a split part.
      EXPECT_TRUE(r->StartPart > 0 || d.DrawItems[s]->FromNewLine) << "page " << p;
      // Its notes are exactly those referenced on it.
      std::set<TRVFootnoteItemInfo*> referenced, listed;
      Integer lines = 0;
      for (Integer k = s; k <= e; ++k) {
        if (d.DrawItems[k]->FromNewLine) ++lines;
        // The cast gives null for items that are not note references. Sets are compared, so the
        // order of the notes on the page does not matter here.
        if (auto* note = dynamic_cast<TRVFootnoteItemInfo*>(d.GetItem(d.DrawItems[k]->ItemNo))) referenced.insert(note);
      }
      Integer notesHeight = 0;
      if (r->FootnoteRVDataList) {
        EXPECT_GT(r->FootnoteRVDataList->Count(), 0);
        for (Integer k = 0; k < r->FootnoteRVDataList->Count(); ++k) {
          listed.insert((*r->FootnoteRVDataList)[k]->Footnote);
          notesHeight += (*r->FootnoteRVDataList)[k]->DocumentHeight;
        }
        // The separator is counted once per page with notes, however many there are.
        notesHeight += d.View.Separator;
      }
      EXPECT_EQ(referenced, listed) << "page " << p;
      // A page of several lines keeps within its room.
      if (lines > 1) {
        EXPECT_LE(r->DocumentHeight, pageHeight - notesHeight) << "page " << p;
      }
    }
    // Together with the start checks above, this shows that no draw item was lost after the last
    // page.
    EXPECT_EQ(expected, n);
  }
}

}  // namespace
