// Finishing lines: alignment, justification and distribution, tabs, line spacing, objects
// aligned to the line, floating boxes and the visual order of mixed writing directions. Whole
// documents are formatted where the outcome can be told from the draw items themselves; the steps
// are driven on hand-made lines where exact numbers matter.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "Graphics.h"
#include "LayoutTestDocs.h"
#include "RVFormattingState.h"
#include "RVItem.h"
#include "RVRectItem.h"
#include "RVStyle.h"

namespace {

// The text area of the test document: margins of 5 in a client 600 wide.
constexpr Integer kLeft = 5, kRight = 595;

// The right edge is exclusive: a draw item at 5 with width 20 gives 25, which is also the Left of
// a neighbour that touches it.
Integer RightOf(const TRVDrawLineInfo* d) { return d->Left + d->Width; }

// Googletest builds a new fixture for each test, so paragraph settings changed in one test do not
// reach the next. Within a test they stay in force until they are set again.
class FinishLineTest : public ::testing::Test {
 protected:
  FinishLineTest() : doc(&style) {}

  // Returns the live paragraph style, so a change made through it shows up at the next FormatNow.
  // The local documents that some tests build on the same style see the change too.
  TParaInfo* Para(Integer No = 0) { return style.ParaStyles()->GetItem(No); }

  // The draw-item ranges of the lines.
  std::vector<std::pair<Integer, Integer>> Lines() {
    // Both ends of a range are inclusive. Draw items whose FromNewLine flags are true, false, true
    // give (0,1) and (2,2). The check for an empty list opens a line even if the first draw item
    // lacks the flag, so lines.back() is valid.
    std::vector<std::pair<Integer, Integer>> lines;
    for (Integer i = 0; i < doc.DrawItems.Count(); ++i) {
      if (doc.DrawItems[i]->FromNewLine || lines.empty()) lines.emplace_back(i, i);
      lines.back().second = i;
    }
    return lines;
  }

  // A formatting state for driving the steps on hand-made lines.
  TRVFormattingState State() {
    // Call this after the draw items of the line have been added: InsertIndex is taken from the
    // count at the moment of the call and does not follow later additions.
    TRVFormattingState st;
    doc.FillScreenAndDevice(st.SaD);
    st.MinLineLeft = st.LineLeft = kLeft;
    st.MaxLineRight = kRight;
    st.LineWidth = kRight - kLeft;
    st.InsertIndex = doc.DrawItems.Count();
    return st;
  }

  // A hand-made text draw item of item ItemNo (all of its text) at Left with Width and Height.
  template <typename T = TRVComplexLineHeightDrawLineInfo>
  T* Piece(Integer ItemNo, Integer Left, Integer Width, Integer Height, bool FromNewLine = false) {
    // The item must already be in the document, because the length of the draw item is read from
    // its text. Top and BaseLine are not set here; a test that depends on them sets them itself.
    T* d = AddDrawItem<T>(doc, ItemNo, 1, static_cast<Integer>(doc.GetItemTextW(ItemNo).size()), FromNewLine);
    d->Left = Left;
    d->Width = Width;
    d->Height = Height;
    return d;
  }

  // Long enough to wrap into at least three lines at the test width, which several tests assert
  // before they rely on having first, middle and last lines. It is a single item, so each of its
  // lines is one draw item.
  static const std::u16string& LongText() {
    static const std::u16string text =
        u"Lines of a paragraph are finished one by one when the next line begins, and the last one when the "
        u"paragraph ends, so that every line of this text gets its alignment and its spacing before the "
        u"following line is laid out below it.";
    return text;
  }

  // The style has to be declared before the document: the document is constructed with its address
  // and, as members are destroyed in reverse order, goes away first.
  TRVStyle style;
  TTestFormattedData doc;
};

// ---- alignment

TEST_F(FinishLineTest, ALineTakesItsParagraphsAlignment) {
  doc.AddNL(u"A short line", 0, 0);
  for (TRVAlignment a : {rvaLeft, rvaCenter, rvaRight}) {
    Para()->SetAlignment(a);
    doc.FormatNow();
    ASSERT_EQ(doc.DrawItems.Count(), 1);
    const TRVDrawLineInfo* d = doc.DrawItems[0];
    // The width is read back after formatting, so no font metrics are built into the test. With a
    // width of 101 the free space is 489, and centring moves the line by 489 / 2 = 244, rounded
    // down.
    const Integer free = kRight - kLeft - d->Width;
    EXPECT_EQ(d->Left, kLeft + (a == rvaLeft ? 0 : a == rvaCenter ? free / 2 : free)) << a;
  }
}

TEST_F(FinishLineTest, JustifiedLinesReachTheRightEdgeAndTheLastLineTakesItsOwnAlignment) {
  struct TCase {
    TRVBiDiMode Direction;
    TRVLastLineAlignment Last;
    TRVAlignment Expected;  // rvaJustify: stretched like the others
  };
  // With the default setting the last line follows the direction of the paragraph: left when it is
  // unspecified, right when it is right-to-left. The explicit settings are tried with the
  // unspecified direction.
  const TCase cases[] = {
      {rvbdUnspecified, rvllaDefault, rvaLeft},  {rvbdRightToLeft, rvllaDefault, rvaRight},
      {rvbdUnspecified, rvllaRight, rvaRight},   {rvbdUnspecified, rvllaCenter, rvaCenter},
      {rvbdUnspecified, rvllaJustify, rvaJustify},
  };
  doc.AddNL(LongText(), 0, 0);
  Para()->SetAlignment(rvaJustify);
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Direction << " " << c.Last);
    Para()->SetBiDiMode(c.Direction);
    Para()->SetLastLineAlignment(c.Last);
    doc.FormatNow();
    const auto lines = Lines();
    // Three lines guarantee that a middle line is checked as well as the first and the last.
    ASSERT_GE(lines.size(), 3u);
    for (size_t k = 0; k < lines.size(); ++k) {
      ASSERT_EQ(lines[k].first, lines[k].second);  // one text item: one draw item a line
      const TRVDrawLineInfo* d = doc.DrawItems[lines[k].first];
      // The spaces are counted in the part of the text that this draw item shows, since the one
      // text item is divided among all the lines.
      const std::u16string text = doc.DrawItems.GetString(lines[k].first, doc.Items());
      const Integer spaces = static_cast<Integer>(std::count(text.begin(), text.end(), u' '));
      const bool last = k + 1 == lines.size();
      if (!last || c.Expected == rvaJustify) {
        EXPECT_EQ(d->Left, kLeft);
        EXPECT_EQ(RightOf(d), kRight);
        EXPECT_EQ(d->GetSpaceCount(), spaces);
        // GetTextWidth keeps the width from before the stretching while Width includes the added
        // space, so the first has to be smaller on a stretched line.
        EXPECT_LT(d->GetTextWidth(), d->Width);
      } else {
        const Integer free = kRight - kLeft - d->Width;
        // A space count of 0 marks a line that was moved as a whole and not stretched.
        EXPECT_EQ(d->GetSpaceCount(), 0);
        EXPECT_EQ(d->Left, kLeft + (c.Expected == rvaLeft ? 0 : c.Expected == rvaCenter ? free / 2 : free));
      }
    }
  }
}

TEST_F(FinishLineTest, AJustifiedLineWithoutSpacesTakesTheLastLineAlignment) {
  doc.AddNL(std::u16string(300, u'm'), 0, 0);  // cut into lines where it stops fitting
  Para()->SetAlignment(rvaJustify);
  for (TRVLastLineAlignment last : {rvllaDefault, rvllaCenter, rvllaRight}) {
    Para()->SetLastLineAlignment(last);
    doc.FormatNow();
    // With two lines or more, draw item 0 is not on the last line of the paragraph, so its
    // alignment can only come from the rule for lines without spaces.
    ASSERT_GE(Lines().size(), 2u);
    const TRVDrawLineInfo* d = doc.DrawItems[0];
    const Integer free = kRight - kLeft - d->Width;
    // Without free space the left and right positions would coincide and the comparison below
    // would prove nothing.
    EXPECT_GT(free, 0);
    EXPECT_EQ(d->GetSpaceCount(), 0);
    EXPECT_EQ(d->Left, kLeft + (last == rvllaDefault ? 0 : last == rvllaCenter ? free / 2 : free)) << last;
  }
}

TEST_F(FinishLineTest, OnlyThePartAfterTheLastTabStretches) {
  doc.AddNL(u"a b", 0, 0);
  doc.AddTab(0, -1);
  doc.AddNL(LongText(), 0, -1);
  // This first pass runs before justification is switched on. It records the natural width of the
  // text before the tab and the place of the tab, and the second pass must leave both unchanged.
  doc.FormatNow();
  const Integer naturalWidth = doc.DrawItems[0]->Width, tabLeft = doc.DrawItems[1]->Left;
  Para()->SetAlignment(rvaJustify);
  doc.FormatNow();
  const auto lines = Lines();
  ASSERT_GE(lines.size(), 2u);
  // The first line must hold exactly the text, the tab and the beginning of the long text, because
  // the checks below address draw items 0 to 2 directly.
  ASSERT_EQ(lines[0].second, 2);
  const TRVDrawLineInfo* before = doc.DrawItems[0];
  EXPECT_EQ(before->Left, kLeft);
  EXPECT_EQ(before->Width, naturalWidth);
  EXPECT_EQ(before->GetSpaceCount(), 0);
  EXPECT_EQ(doc.DrawItems[1]->Left, tabLeft);
  const TRVDrawLineInfo* after = doc.DrawItems[2];
  // The stretched part still starts where the tab ends, so all the added width goes to its right.
  EXPECT_EQ(after->Left, RightOf(doc.DrawItems[1]));
  EXPECT_EQ(RightOf(after), kRight);
  EXPECT_GT(after->GetSpaceCount(), 0);
}

TEST_F(FinishLineTest, SpacesTakeTheFreeSpaceByTheHeightOfTheirText) {
  struct TCase {
    std::vector<Integer> Spaces, Heights;
    Integer F;
    std::vector<Integer> Growth;
  };
  // Each part is weighted by its spaces times its height. In the first case 30 x 20 / 60 = 10 and
  // 30 x 40 / 60 = 20. In the second, equal weights share 10 as 3, 3 and 4, so that the sum stays
  // exact. In the fourth the product is 3,000,000,000,000, far above the 32-bit limit.
  const TCase cases[] = {
      {{2, 2}, {10, 20}, 30, {10, 20}},          // weights 20 and 40
      {{1, 1, 1}, {10, 10, 10}, 10, {3, 3, 4}},  // the rounding goes to the following ones
      {{0, 3}, {10, 10}, 9, {0, 9}},
      {{3000}, {1000}, 1000000, {1000000}},      // F x S x Height beyond 32 bits
      {{2}, {10}, -7, {0}},                       // an overfull line gives nothing back
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.F);
    TTestFormattedData d(&style);
    // Each text is an x, the spaces and a y, which is why the draw items below are given a length
    // of the space count plus 2.
    for (Integer s : c.Spaces) d.AddNL(u"x" + std::u16string(static_cast<size_t>(s), u' ') + u"y", 0, -1);
    std::vector<TRVJustifyDrawLineInfo*> items;
    for (size_t i = 0; i < c.Spaces.size(); ++i) {
      auto* p = AddDrawItem<TRVJustifyDrawLineInfo>(d, static_cast<Integer>(i), 1, c.Spaces[i] + 2, i == 0);
      // The parts start edge to edge, 20 apart. After stretching they must touch again, so the
      // growth of one part has to move all the parts that follow it.
      p->Left = kLeft + 20 * static_cast<Integer>(i);
      p->Width = 20;
      p->Height = c.Heights[i];
      items.push_back(p);
    }
    // The last argument is the offset for a line with nothing to stretch. It is 0 here because
    // every case has at least one space.
    d.JustifyLine(0, d.DrawItems.Count() - 1, c.F, 0);
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i]->Width, 20 + c.Growth[i]) << i;
      EXPECT_EQ(items[i]->Left, i == 0 ? kLeft : RightOf(items[i - 1]));
      // The count and the natural width of 20 are recorded even for the overfull line, which gains
      // no width. A part without spaces reports 0 for both.
      EXPECT_EQ(items[i]->GetSpaceCount(), c.Spaces[i]);
      EXPECT_EQ(items[i]->GetTextWidth(), c.Spaces[i] > 0 ? 20 : 0);
    }
  }
  // Nothing to stretch: the part moves by the last-line alignment's offset.
  doc.AddNL(u"xy", 0, 0);
  auto* p = Piece(0, kLeft, 20, 10, true);
  // The text has no spaces, so the free space of 30 is not used for stretching. Only the offset of
  // 15 counts, and the width stays 20.
  doc.JustifyLine(0, 0, 30, 15);
  EXPECT_EQ(p->Left, kLeft + 15);
  EXPECT_EQ(p->Width, 20);
}

TEST_F(FinishLineTest, DistributedLinesStretchTheirCharactersButNotTheOutermost) {
  doc.AddNL(LongText(), 0, 0);
  Para()->SetAlignment(rvaDistribute);
  doc.FormatNow();
  const auto lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  // The last line is left out here because it is not stretched; its count of 0 is checked after
  // the loop.
  for (size_t k = 0; k + 1 < lines.size(); ++k) {
    const TRVDrawLineInfo* d = doc.DrawItems[lines[k].first];
    EXPECT_EQ(RightOf(d), kRight);
    // A distributed line reports -100 here instead of a number of spaces, so code that reads the
    // count must not take it for a real quantity.
    EXPECT_EQ(d->GetSpaceCount(), -100);
    EXPECT_LT(d->GetTextWidth(), d->Width);
    EXPECT_EQ(d->GetLeftNoExpandIndex(), 0);
    EXPECT_EQ(d->GetRightNoExpandIndex(), d->TextLength);  // its last character, as 1-based index
  }
  EXPECT_EQ(doc.DrawItems[lines.back().first]->GetSpaceCount(), 0);
}

// ---- tabs

TEST_F(FinishLineTest, RightAndCentreTabsPlaceTheTextAfterThem) {
  struct TCase {
    TRVTabAlign Align;
    Integer Position;
  };
  doc.AddTab(0, 0);
  doc.AddNL(u"word", 0, -1);
  for (const TCase c : {TCase{rvtaRight, 300}, TCase{rvtaCenter, 300}, TCase{rvtaRight, 1000}}) {
    SCOPED_TRACE(c.Position);
    // The old stop is removed first, so that the tab can only go to the one added for this case.
    Para()->Tabs()->Clear();
    auto* tab = static_cast<TRVTabInfo*>(Para()->Tabs()->Add());
    tab->SetPosition(c.Position);
    tab->SetAlign(c.Align);
    doc.FormatNow();
    ASSERT_EQ(doc.DrawItems.Count(), 2);
    const TRVDrawLineInfo* word = doc.DrawItems[1];
    // The tab reaches the stop by its own width: the text always begins where the tab ends,
    // whatever the alignment of the stop.
    EXPECT_EQ(word->Left, RightOf(doc.DrawItems[0]));
    // Stops count from the left margin; one beyond the line's end stands at the end.
    const Integer stop = std::min(kLeft + c.Position, kRight);
    if (c.Align == rvtaRight)
      EXPECT_EQ(RightOf(word), stop);
    else
      EXPECT_NEAR(word->Left + word->Width / 2.0, stop, 1.0);
  }
}

// ---- line spacing

TEST_F(FinishLineTest, LineSpacingGivesExtraSpaceToTheLine) {
  struct TCase {
    TRVLineSpacingType Type;
    Integer Spacing;
    Integer Height;  // of the text: 12 above its baseline, the rest below
    Integer Above, Below;
  };
  // For percentages the extra space goes below: 150 percent of 15 is 22.5, which leaves 7 after
  // the height is taken off, and 80 percent gives 12 - 15 = -3. A negative space between lines
  // adds nothing. An exact height of 10 is split into 8 and 2 against the text's 12 and 4, which
  // gives -4 and -2.
  const TCase cases[] = {
      {rvlsPercent, 200, 16, 0, 16},  {rvlsPercent, 150, 15, 0, 7},          {rvlsPercent, 40, 15, 0, 0},
      {rvlsPercent, 80, 15, 0, -3},   {rvlsSpaceBetween, 6, 16, 0, 6},       {rvlsSpaceBetween, -2, 16, 0, 0},
      {rvlsLineHeightAtLeast, 25, 16, 8, 1},  // 20 above and 5 below the baseline
      {rvlsLineHeightAtLeast, 10, 16, 0, 0},  // smaller than the text: nothing changes
      {rvlsLineHeightExact, 10, 16, -4, -2},  // 8 above and 2 below
  };
  doc.AddNL(u"Text", 0, 0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Type << " " << c.Spacing);
    // The draw item of the previous case is removed, so that the new one is at index 0, the one
    // that ApplyLineSpacing is given.
    doc.DrawItems.FreeAndClear();
    Para()->SetLineSpacingType(c.Type);
    Para()->SetLineSpacing(c.Spacing);
    auto* d = Piece(0, kLeft, 30, c.Height, true);
    // The top is 88 and the baseline is 100, which puts 12 pixels of the text above the baseline
    // in every case.
    d->Top = 100 - 12;
    TRVFormattingState st = State();
    st.LineBaseline = 100;
    // A spacing of 25 becomes 20 above and 5 below. The lower part is taken as the remainder, so
    // the two always add up to the spacing in spite of the rounding.
    st.ReqAscent = static_cast<Integer>(Round(c.Spacing * 0.8L));
    st.ReqDescent = c.Spacing - st.ReqAscent;
    // The return value is the extra space below the line, the same amount that is stored in the
    // draw item.
    EXPECT_EQ(doc.ApplyLineSpacing(0, 0, 0, st), c.Below);
    EXPECT_EQ(d->GetExtraSpaceAbove(), c.Above);
    EXPECT_EQ(d->GetExtraSpaceBelow(), c.Below);
  }
}

TEST_F(FinishLineTest, DoubleSpacedLinesStandTwoLineHeightsApart) {
  doc.AddNL(LongText(), 0, 0);
  Para()->SetLineSpacing(200);
  doc.FormatNow();
  const auto lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  const Integer h = doc.DrawItems[0]->Height;
  for (size_t k = 0; k < lines.size(); ++k) {
    const TRVDrawLineInfo* d = doc.DrawItems[lines[k].first];
    // The last line gets the extra space too, which is why the document height below counts two
    // heights for every line. The 10 added there is the top and bottom margins.
    EXPECT_EQ(d->GetExtraSpaceBelow(), h);
    if (k > 0) { EXPECT_EQ(d->BaseLine - doc.DrawItems[lines[k - 1].first]->BaseLine, 2 * h); }
  }
  EXPECT_EQ(doc.DocumentHeight, 10 + static_cast<Integer>(lines.size()) * 2 * h);
}

// ---- objects aligned to the line

TEST_F(FinishLineTest, ObjectsAlignToTheTopBottomOrMiddleOfTheLine) {
  doc.AddNL(u"Text", 0, 0);
  // These pictures are lower than the text, so the text alone sets the height of the line and the
  // pictures only move inside it.
  doc.AddPicture(u"", BlankPicture(20, 6), -1, rvvaAbsTop);
  doc.AddPicture(u"", BlankPicture(20, 6), -1, rvvaAbsBottom);
  doc.AddPicture(u"", BlankPicture(20, 6), -1, rvvaAbsMiddle);
  doc.FormatNow();
  ASSERT_EQ(doc.DrawItems.Count(), 4);
  const TRVDrawLineInfo* text = doc.DrawItems[0];
  // The height is read from the draw item and not taken as 6, since a picture may have spacing
  // around it.
  const Integer T = text->Top, B = text->Top + text->Height, h = doc.DrawItems[1]->Height;
  EXPECT_EQ(doc.DrawItems[1]->Top, T);
  EXPECT_EQ(doc.DrawItems[2]->Top + h, B);
  // With a line from 5 to 21 and an object 6 high, the middle position is (5 + 21 - 6) / 2 = 10.
  EXPECT_EQ(doc.DrawItems[3]->Top, (T + B - h) / 2);
  // Their baselines moved with them.
  for (Integer i = 2; i < 4; ++i)
    EXPECT_EQ(doc.DrawItems[i]->BaseLine - doc.DrawItems[i]->Top, doc.DrawItems[1]->BaseLine - T);
  EXPECT_EQ(doc.DocumentHeight, 10 + text->Height);

  // An object taller than the line takes the line down with it; the line below follows.
  doc.Clear();
  doc.AddNL(u"Text", 0, 0);
  doc.AddPicture(u"", BlankPicture(20, 100), -1, rvvaAbsMiddle);
  doc.AddNL(u"Next", 0, 0);
  doc.FormatNow();
  ASSERT_EQ(doc.DrawItems.Count(), 3);
  const TRVDrawLineInfo* tall = doc.DrawItems[1];
  // The pointer has to be fetched again, because the document was cleared and formatted anew since
  // it was last set.
  text = doc.DrawItems[0];
  EXPECT_EQ(tall->Top, 5);
  EXPECT_NEAR(text->Top + text->Height / 2.0, tall->Top + tall->Height / 2.0, 1.0);
  EXPECT_GE(doc.DrawItems[2]->Top, tall->Top + tall->Height);
}

// ---- floating boxes

TEST_F(FinishLineTest, FloatingBoxesTakeWidthFromTheLinesBesideThem) {
  doc.AddPicture(u"", BlankPicture(100, 30), 0, rvvaLeft);
  doc.AddNL(LongText(), 0, -1);
  doc.AddNL(u"After", 0, 0);
  doc.FormatNow();
  // One draw item describes both places of a floating picture: Left and Top belong to the anchor
  // in the text, and the Float members to the box itself.
  auto* box = dynamic_cast<TRVFloatingDrawLineInfo*>(doc.DrawItems[0]);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->FloatLeft, kLeft);
  EXPECT_EQ(box->FloatTop, 5);
  EXPECT_GE(box->FloatWidth, 100);  // the picture and its spacing
  bool beside = false, below = false;
  for (Integer i = 1; i < doc.DrawItems.Count(); ++i) {
    const TRVDrawLineInfo* d = doc.DrawItems[i];
    // Only the first draw item of a line has a known left edge. Draw item 1 is let through without
    // the flag because it follows the anchor on the first line.
    if (!d->FromNewLine && i > 1) continue;
    // FloatBottom is inclusive, so a line whose top equals it still stands beside the box. The
    // first free position is one pixel lower, as the cleared paragraph further down shows.
    const bool besideBox = d->Top <= box->FloatBottom();
    EXPECT_EQ(d->Left, besideBox ? box->FloatRight() : kLeft) << i;
    EXPECT_LE(RightOf(d), kRight);
    (besideBox ? beside : below) = true;
  }
  // Both kinds of line must have occurred, or the checks in the loop would have covered only one
  // of them.
  EXPECT_TRUE(beside && below);

  // A paragraph that clears the left side starts below the box; a right box keeps to the right.
  doc.Clear();
  doc.AddPicture(u"", BlankPicture(100, 60), 0, rvvaLeft);
  doc.AddNL(u"Beside", 0, -1);
  doc.AddNL(u"Cleared", 0, 0);
  doc.GetItem(2)->SetClearLeft(true);
  doc.AddPicture(u"", BlankPicture(100, 60), 0, rvvaRight);
  doc.AddNL(LongText(), 0, -1);
  doc.FormatNow();
  box = dynamic_cast<TRVFloatingDrawLineInfo*>(doc.DrawItems[0]);
  // Draw items are found through their item, because a wrapped text takes several of them and the
  // two numberings drift apart.
  const TRVDrawLineInfo* cleared = doc.DrawItems[doc.GetItem(2)->DrawItemNo];
  EXPECT_EQ(cleared->Top, box->FloatBottom() + 1);
  EXPECT_EQ(cleared->Left, kLeft);
  auto* right = dynamic_cast<TRVFloatingDrawLineInfo*>(doc.DrawItems[doc.GetItem(3)->DrawItemNo]);
  ASSERT_TRUE(right);
  EXPECT_EQ(right->FloatRight(), kRight);
  const TRVDrawLineInfo* nextLine = doc.DrawItems[doc.GetItem(4)->DrawItemNo];
  EXPECT_LE(RightOf(nextLine), right->FloatLeft);
}

TEST_F(FinishLineTest, ABoxAnchoredAfterTextGoesBelowItsLine) {
  doc.AddNL(u"Some text", 0, 0);
  doc.AddPicture(u"", BlankPicture(100, 40), -1, rvvaLeft);
  doc.AddNL(u"more", 0, -1);
  doc.AddNL(u"Next paragraph", 0, 0);
  doc.FormatNow();
  ASSERT_EQ(doc.DrawItems.Count(), 4);
  const TRVDrawLineInfo* text = doc.DrawItems[0];
  auto* anchor = dynamic_cast<TRVFloatingDrawLineInfo*>(doc.DrawItems[1]);
  ASSERT_TRUE(anchor);
  // The anchor takes the top and height of its line, while the box starts at the bottom of that
  // line and so narrows only what comes below.
  EXPECT_EQ(anchor->Top, text->Top);
  EXPECT_EQ(anchor->Height, text->Height);
  EXPECT_EQ(anchor->FloatTop, text->Top + text->Height);
  EXPECT_EQ(anchor->FloatLeft, kLeft);
  EXPECT_EQ(doc.DrawItems[3]->Left, anchor->FloatRight());
}

// An object that stands in for another (as a sidenote's anchor does).
class TPlaceholderItem : public TRVRectItemInfo {
 public:
  using TRVRectItemInfo::TRVRectItemInfo;
  // Only the placeholder property is forced to true; every other property keeps the answer of the
  // base class.
  bool GetBoolValue(TRVItemBoolProperty Prop) const override {
    return Prop == rvbpPlaceholder || TRVRectItemInfo::GetBoolValue(Prop);
  }
};

TEST_F(FinishLineTest, AnchorsAreAtLeastFivePixelsHighAndBoxesFitBelowTheOthers) {
  doc.AddNL(u"a", 0, 0);
  doc.AddPicture(u"", BlankPicture(100, 10), -1, rvvaLeft);
  auto* item = new TPlaceholderItem(&doc);
  item->StyleNo = -200;
  item->ParaNo = 0;
  item->SetSameAsPrev(true);
  doc.Items()->InsertObject(2, u"", item);
  doc.AddPicture(u"", BlankPicture(1000, 10), -1, rvvaLeft);  // wider than the text area

  // The line is just 2 pixels high, from 10 to 12, so the minimum of 5 comes into play. The
  // anchors keep their bottom at 12 and grow upwards to 7.
  Piece(0, kLeft, 10, 2, true)->Top = 10;
  auto* anchor = AddDrawItem<TRVFloatingDrawLineInfo>(doc, 1, 0, 0, false, 11);
  anchor->Height = 1;
  auto* stand = AddDrawItem(doc, 2, 0, 0, false, 11);
  stand->Height = 1;
  TRVFormattingState st = State();
  // Two boxes of earlier lines are still in force.
  std::vector<std::unique_ptr<TRVFloatingDrawLineInfo>> earlier;
  // The vector owns the boxes and the state gets plain pointers to them, so the vector has to live
  // as long as the state is in use.
  st.Floats = std::make_unique<TRVFloatingDrawItems>();
  for (Integer bottom : {50, 80}) {
    earlier.push_back(std::make_unique<TRVFloatingDrawLineInfo>());
    earlier.back()->FloatLeft = kLeft;
    earlier.back()->FloatWidth = 50;
    earlier.back()->FloatHeight = bottom;
    st.Floats->Add(earlier.back().get());
  }
  // The third argument is the extra height of the line, 3, which pushes the box from 12 down to
  // 15.
  doc.SizeLineAnchors(0, 2, 3, st);
  EXPECT_EQ(anchor->Top, 12 - 5);
  EXPECT_EQ(anchor->Height, 5);
  EXPECT_EQ(stand->Top, 7);
  EXPECT_EQ(stand->Height, 5);
  EXPECT_EQ(anchor->FloatTop, 12 + 3);  // below the line and its extra height
  // Both earlier boxes reach past 15 and end at the same right edge, so the new box moves over by
  // 50 once, not twice.
  EXPECT_EQ(anchor->FloatLeft, kLeft + 50);
  // The placeholder is sized like an anchor but adds no box of its own.
  EXPECT_EQ(st.FloatsOfLine->Count(), 1);

  // A box wider than the text area goes below every box in force, each passed once.
  auto* wide = AddDrawItem<TRVFloatingDrawLineInfo>(doc, 3, 0, 0, false, 11);
  Integer y = 0;
  // The position is passed by reference and comes back changed. It starts at 0 and ends at 81, one
  // pixel past the lowest bottom of 80.
  doc.PlaceFloatingBox(st, y, doc.DrawItems.Count() - 1);
  EXPECT_EQ(y, 81);
  EXPECT_EQ(wide->FloatTop, 81);
  EXPECT_EQ(wide->FloatLeft, kLeft);
  // The two earlier boxes, the one placed for the line and the wide one.
  EXPECT_EQ(st.Floats->Count(), 4);
}

// ---- visual order

// The items of a line from the left.
std::vector<Integer> ItemsFromTheLeft(TCustomRVFormattedData& d, Integer First, Integer Last) {
  std::vector<Integer> order(static_cast<size_t>(Last - First + 1));
  std::iota(order.begin(), order.end(), First);
  // Sorting works on draw item numbers, which are needed to look up Left. They are replaced by
  // item numbers only afterwards.
  std::sort(order.begin(), order.end(), [&](Integer a, Integer b) { return d.DrawItems[a]->Left < d.DrawItems[b]->Left; });
  for (Integer& i : order) i = d.DrawItems[i]->ItemNo;
  return order;
}

TEST_F(FinishLineTest, MixedDirectionsAreLaidOutInVisualOrder) {
  const std::u16string E1 = u"one", E2 = u"two", H1 = u"\u05D0\u05D1", H2 = u"\u05D2\u05D3\u05D3",
                       H3 = u"\u05D4\u05D5", N = u"123";
  struct TCase {
    TRVBiDiMode Direction;
    std::vector<std::u16string> Logical;
    std::vector<Integer> Visual;  // item numbers from the left
  };
  // Neighbouring right-to-left pieces swap places inside a left-to-right line. Digits between two
  // of them are carried along in that reversed run, while digits after Latin text stay in place.
  // In a right-to-left paragraph the whole line is reversed, but Latin neighbours keep their own
  // order, hence 3, 1, 2, 0.
  const TCase cases[] = {
      {rvbdLeftToRight, {E1, H1, H2, E2}, {0, 2, 1, 3}},
      {rvbdLeftToRight, {E1, H1, H2, H3, E2}, {0, 3, 2, 1, 4}},
      {rvbdLeftToRight, {E1, H1, N, H2, E2}, {0, 3, 2, 1, 4}},
      {rvbdLeftToRight, {E1, N, H1}, {0, 1, 2}},
      {rvbdRightToLeft, {H1, E1, E2, H2}, {3, 1, 2, 0}},
      {rvbdRightToLeft, {H1, N, H2}, {2, 1, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Direction << " " << c.Logical.size());
    TTestFormattedData d(&style);
    Para()->SetBiDiMode(c.Direction);
    for (size_t i = 0; i < c.Logical.size(); ++i) d.AddNL(c.Logical[i], 0, i == 0 ? 0 : -1);
    d.FormatNow();
    const Integer last = d.DrawItems.Count() - 1;
    // Each piece must give exactly one draw item, so that item numbers can serve as draw item
    // numbers in the checks below.
    ASSERT_EQ(last + 1, static_cast<Integer>(c.Logical.size()));
    for (Integer i = 0; i <= last; ++i) EXPECT_EQ(d.DrawItems[i]->ItemNo, i);  // the list stays logical
    EXPECT_EQ(ItemsFromTheLeft(d, 0, last), c.Visual);
    // Side by side from the line's start, as they were before.
    Integer x = kLeft;
    for (Integer item : c.Visual) {
      EXPECT_EQ(d.DrawItems[item]->Left, x);
      x += d.DrawItems[item]->Width;
    }
  }
}

TEST_F(FinishLineTest, ReorderingPermutesTheLineAndKeepsTheGaps) {
  const std::u16string pieces[] = {u"Latin",      u"\u05E9\u05DC\u05D5\u05DD", u"\u0633\u0644\u0627\u0645",
                                   u"2024",       u" , ",                      u"ab\u05D0",
                                   u"\u05D0 cd",  u"(",                        u"\u0661\u0662"};
  // The seed is fixed, so a failing round shown in the trace occurs again in the next run.
  std::mt19937 rng(38);
  for (int round = 0; round < 400; ++round) {
    const TRVBiDiMode direction = round % 2 ? rvbdRightToLeft : rvbdLeftToRight;
    SCOPED_TRACE(::testing::Message() << "round " << round);
    TTestFormattedData d(&style);
    Para()->SetBiDiMode(direction);
    // Between one and eight pieces, so a line with a single draw item is covered as well.
    const Integer n = 1 + static_cast<Integer>(rng() % 8);
    for (Integer i = 0; i < n; ++i) d.AddNL(pieces[rng() % std::size(pieces)], 0, i == 0 ? 0 : -1);
    std::vector<Integer> gaps(static_cast<size_t>(n), 0);
    Integer x = kLeft + static_cast<Integer>(rng() % 20);
    const Integer start = x;
    std::vector<TRVDrawLineInfo*> items;
    for (Integer i = 0; i < n; ++i) {
      if (i > 0) x += gaps[i] = static_cast<Integer>(rng() % 6);
      auto* p = AddDrawItem(d, i, 1, static_cast<Integer>(d.GetItemTextW(i).size()), i == 0);
      p->Left = x;
      // A width of at least 1 keeps any two draw items from sharing the same left edge.
      p->Width = 1 + static_cast<Integer>(rng() % 30);
      x += p->Width;
      items.push_back(p);
    }
    std::vector<Integer> order;
    // This order is the reference for the positions checked below, so the test shows that
    // ReorderLine agrees with it. Whether the order suits the directions is checked by the
    // hand-written cases of the previous test.
    d.GetLineVisualOrder(0, n - 1, direction, order);
    std::vector<Integer> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<Integer> all(static_cast<size_t>(n));
    std::iota(all.begin(), all.end(), 0);
    ASSERT_EQ(sorted, all);  // every draw item once

    TRVFormattingState st = State();
    d.ReorderLine(0, n - 1, 0, st);
    // Reordering changes positions only: the list must still hold the same objects in logical
    // order.
    for (Integer i = 0; i < n; ++i) EXPECT_EQ(d.DrawItems[i], items[static_cast<size_t>(i)]);
    Integer expected = start;
    for (Integer i : order) {
      EXPECT_EQ(d.DrawItems[i]->Left, expected) << "draw item " << i;
      expected += d.DrawItems[i]->Width + gaps[static_cast<size_t>(i)];
    }
  }
}

TEST_F(FinishLineTest, TheFirstLineIndentOfARightToLeftParagraphIsAtTheRight) {
  doc.AddNL(LongText(), 0, 0);
  Para()->SetBiDiMode(rvbdRightToLeft);
  Para()->SetAlignment(rvaRight);
  Para()->SetFirstIndent(20);
  doc.FormatNow();
  const auto lines = Lines();
  ASSERT_GE(lines.size(), 2u);
  // The first line ends at 595 - 20 = 575; the second has no indent and reaches 595.
  EXPECT_EQ(RightOf(doc.DrawItems[lines[0].first]), kRight - 20);
  EXPECT_EQ(RightOf(doc.DrawItems[lines[1].first]), kRight);
}

}  // namespace
