// The formatted document: its lifecycle, selection, positions, displayed items and the
// formatting stream that keeps the selection.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "LayoutTestDocs.h"
#include "RVFormattingState.h"
#include "RVParaInfo.h"
#include "RVTableServices.h"
#include "Cursors.h"
#include "StdCtrls.h"

namespace {

// An item in a line that answers what the tests ask of it (a list marker when StyleNo is -11).
class TProbeItem : public TCustomRVItemInfo {
 public:
  TProbeItem(TCustomRVData* data, Integer styleNo, bool floating = false)
      : TCustomRVItemInfo(data), Floating(floating) {
    StyleNo = styleNo;
  }
  // Floating is the one property the probe decides for itself; other questions, and a probe that
  // does not float, get the base class's answer.
  bool GetBoolValue(TRVItemBoolProperty p) const override {
    return (p == rvbpFloating && Floating) || TCustomRVItemInfo::GetBoolValue(p);
  }
  // Counts the calls instead of doing any work, so a test can tell a single deselection from a
  // repeated one.
  void DeselectPartial() override { ++PartialDeselections; }
  bool Floating;
  int PartialDeselections = 0;
};

class FormattedDataTest : public testing::Test {
 protected:
  FormattedDataTest() {
    // The count before Add() is the index the new style receives, so it has to be read first.
    // Items added with this style number are hidden text.
    hidden = style.TextStyles()->Count();
    style.TextStyles()->Add()->SetOptions({rvteoHidden});
  }
  TProbeItem* AddProbe(Integer styleNo, bool newPara) {
    auto item = std::make_unique<TProbeItem>(&doc, styleNo);
    // The document takes ownership in AddItemAsIs and the unique_ptr is empty after the move, so
    // the plain pointer is taken beforehand. It stays usable as long as the document keeps the
    // item.
    TProbeItem* p = item.get();
    if (!newPara) item->SetSameAsPrev(true);
    doc.AddItemAsIs(u"", std::move(item));
    return p;
  }
  // "hello world" on two lines, then "x": draw items "hello ", "world", "x".
  void TwoLines() {
    doc.AddNL(u"hello world", 0, 0);
    doc.AddNL(u"x", 0, 0);
    // Draw items are placed by hand as item number, first offset, length and line start, so no
    // formatting pass or font decides where the text breaks. Offsets count from 1: "hello " takes
    // 1 to 6, so "world" starts at 7 with 5 characters.
    AddDrawItem(doc, 0, 1, 6, true);
    AddDrawItem(doc, 0, 7, 5, true);
    AddDrawItem(doc, 1, 1, 1, true);
  }
  // Compares the raw selection fields, which hold draw item numbers and offsets inside the draw
  // item. After TwoLines, item 1 is therefore expected as draw item 2, because item 0 takes two
  // draw items.
  void ExpectSelection(Integer sNo, Integer sOffs, Integer eNo, Integer eOffs) {
    EXPECT_EQ(doc.FSelStartNo, sNo);
    EXPECT_EQ(doc.FSelStartOffs, sOffs);
    EXPECT_EQ(doc.FSelEndNo, eNo);
    EXPECT_EQ(doc.FSelEndOffs, eOffs);
  }
  // The document is built with a pointer to the style sheet, so the style has to be declared
  // before it. Members are destroyed in reverse order, which also lets the document go first.
  TRVStyle style;
  Integer hidden;
  TTestFormattedData doc{&style};
};

TEST_F(FormattedDataTest, StartsUnformattedAndEmpty) {
  EXPECT_EQ(doc.DrawItems.Count(), 0);
  EXPECT_EQ(doc.DocumentWidth, -1);
  EXPECT_EQ(doc.TextWidth, -1);
  EXPECT_EQ(doc.DocumentHeight, 0);
  EXPECT_EQ(doc.LastItemFormatted, -1);
  // A new document starts with 0 here, while ClearTemporal leaves -1 in the same field, so the two
  // states are not interchangeable.
  EXPECT_EQ(doc.PointerState().ClickedDrawItemNo, 0);
  EXPECT_EQ(doc.PointerState().FocusedItemNo, -1);
  EXPECT_EQ(doc.PointerState().LastJumpDIMovedAboveFirst, -1);
  EXPECT_EQ(doc.FSelStartNo, -1);
  EXPECT_EQ(doc.FSelEndNo, -1);
  EXPECT_EQ(doc.GetSoftPageBreaks(), nullptr);
  // The cast moves the pointer to the interface part of the object, so both sides compare the same
  // base.
  EXPECT_EQ(RVGetFormattedData(&doc), static_cast<IRVFormattedData*>(&doc));
}

// ---- displayed items

TEST_F(FormattedDataTest, AMarkerShowsOnlyWithSomethingShownAfterIt) {
  // The line section is first the marker and a hidden text, which leaves nothing for the marker to
  // stand before. Adding "shown" later changes the answer for item 0 although item 0 itself is
  // untouched, so its visibility depends on what follows it in the line.
  AddProbe(-11, true);
  doc.AddNL(u"secret", hidden, -1);
  EXPECT_TRUE(doc.IsItemNotDisplayed(0));
  EXPECT_TRUE(doc.IsLineSectionNotDisplayed(0));
  EXPECT_FALSE(doc.IsItemInfoNotDisplayed(doc.GetItem(0)));  // the item alone is not hidden
  EXPECT_EQ(doc.GetFirstDisplayedItemNo(), -1);
  doc.AddNL(u"shown", 0, -1);
  EXPECT_FALSE(doc.IsItemNotDisplayed(0));
  EXPECT_EQ(doc.GetFirstDisplayedItemNo(), 0);
  // The walks in both directions step over hidden item 1, from 0 to 2 and from 2 back to 0.
  EXPECT_EQ(doc.GetNextDisplayedItemNo(0), 2);
  EXPECT_EQ(doc.GetPrevDisplayedItemNo(2), 0);
  EXPECT_EQ(doc.GetLastDisplayedItemNo(), 2);
  // Shown hidden text shows everything.
  doc.Options.Include(rvoShowHiddenText);
  EXPECT_FALSE(doc.IsItemNotDisplayed(1));
  EXPECT_FALSE(doc.IsItemInfoNotDisplayed(doc.GetItem(1)));
}

// Paragraph starts as displayed, when hidden items stand before an item.
TEST_F(FormattedDataTest, HiddenItemsPassTheirParagraphStartOn) {
  struct Case {
    const char* What;
    std::function<void()> Build;
    bool ParaStart;
    Integer ParaNo, ParaNoOrCurrent;
  };
  // Changes the paragraph number of one item without making it a paragraph start. An answer read
  // from the item itself then differs from one read from the start of its displayed paragraph.
  auto para1 = [&](Integer i) { doc.GetItem(i)->ParaNo = 1; };
  for (const Case& c : std::vector<Case>{
           {"a hidden paragraph start before it",
            [&] {
              // The hidden item starts paragraph 1 and "b" merely continues it. With the start
              // hidden, "b" is the first thing shown of that paragraph and takes over its start
              // and its number.
              doc.AddNL(u"a", 0, 0);
              doc.AddNL(u"h", hidden, 1);
              doc.AddNL(u"b", 0, -1);
            },
            true, 1, 1},
           {"hidden text inside the paragraph",
            [&] {
              doc.AddNL(u"a", 0, 0);
              doc.AddNL(u"h", hidden, -1);
              doc.AddNL(u"b", 0, -1);
              // "b" now carries number 1, but its displayed paragraph starts at "a" with number 0,
              // so 0 is the expected answer.
              para1(2);
            },
            false, 0, 7},
           {"nothing shown before it",
            [&] {
              // Both items before "b" are hidden, so the search backwards finds nothing shown and
              // "b" counts as the start.
              doc.AddNL(u"h", hidden, 0);
              doc.AddNL(u"h", hidden, -1);
              doc.AddNL(u"b", 0, -1);
            },
            true, 0, 0},
           {"a full-width item shown before it",
            [&] {
              doc.AddBreak();
              doc.AddNL(u"h", hidden, 1);
              // Takes the paragraph start away from the hidden item again, so that the start of
              // "b" comes from the full-width item above and not from a start passed on by hidden
              // text.
              doc.GetItem(1)->SetSameAsPrev(true);
              doc.AddNL(u"b", 0, -1);
            },
            true, 1, 1},
       }) {
    SCOPED_TRACE(c.What);
    // The cases share one document, so each begins by emptying it. In each of them item 1 is
    // hidden and item 2 is the shown text being asked about.
    doc.Clear();
    c.Build();
    EXPECT_EQ(doc.IsDisplayedParaStart(2), c.ParaStart);
    EXPECT_EQ(doc.IsDisplayedFromNewLine(2), c.ParaStart);
    // Asked from hidden item 1, the next displayed item is item 2, so the answer has to agree with
    // the two checks above.
    EXPECT_EQ(doc.IsNextDisplayedParaStart(1), c.ParaStart);
    EXPECT_EQ(doc.GetDisplayedItemParaNo(2), c.ParaNo);
    // The 7 stands for the caller's current paragraph and comes back when item 2 does not start a
    // displayed paragraph, as in the second case. Otherwise the number of the paragraph that
    // starts there is returned.
    EXPECT_EQ(doc.GetDisplayedParaNoOrCurrent(2, 7), c.ParaNoOrCurrent);
    EXPECT_EQ(doc.GetDisplayedParaStartItemNo(2), c.ParaStart ? 2 : 0);
    EXPECT_TRUE(doc.IsNextDisplayedParaStart(2));  // nothing shown after it
  }
  // With hidden text shown, the items' own flags decide.
  doc.Options.Include(rvoShowHiddenText);
  // The document still holds the last case. Item 1 is now shown, so "b" follows it as a plain
  // continuation and no longer starts a paragraph.
  EXPECT_FALSE(doc.IsDisplayedParaStart(2));
}

// The walks that a formatting pass shortens for lines asked in order answer as the walks from
// scratch do, whatever hidden items, paragraph starts and full-width items stand between them,
// and when an item before the last one asked comes in between.
TEST_F(FormattedDataTest, ShortenedWalksToTheParagraphAnswerAsWholeWalks) {
  // A fixed seed gives the same documents in each run, so the round number in the trace is enough
  // to find a failing one again.
  std::mt19937 random(20261217);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    doc.Clear();
    // The option outlives Clear(), so it is removed before every third round turns it on again.
    doc.Options.Exclude(rvoShowHiddenText);
    if (round % 3 == 0) doc.Options.Include(rvoShowHiddenText);
    const int count = 1 + int(random() % 40);
    for (int i = 0; i < count; ++i) {
      // Of the eight kinds, 0 is a full-width break except at the first item, 1 and 2 start a
      // paragraph, 3 and 4 continue one, and 5 to 7 are hidden text. The first item always starts
      // a paragraph.
      const unsigned kind = random() % 8;
      const Integer para = Integer(random() % 3);
      if (kind == 0 && i > 0) {
        doc.AddBreak();
      } else {
        const bool starts = i == 0 || kind == 1 || kind == 2;
        doc.AddNL(u"x", kind >= 5 ? hidden : 0, starts ? para : -1);
        // Continuing items get a random paragraph number of their own, so a walk that stops at the
        // wrong item is likely to return a different number.
        if (!starts) doc.GetItem(i)->ParaNo = para;
      }
    }
    // Carries what was learned from one question to the next, so it may serve one set of items
    // only. A new one is made for each round because the document has been refilled.
    TRVDisplayedParaWalks walks;
    Integer item = 0;
    for (int ask = 0; ask < 60; ++ask) {
      // About one question in six jumps anywhere, also backwards. The others stay or move forward
      // by up to three items, held at the last one, which is the order in which a formatting pass
      // asks.
      item = random() % 6 == 0 ? Integer(random() % count) : std::min<Integer>(count - 1, item + Integer(random() % 4));
      ASSERT_EQ(doc.GetDisplayedItemParaNo(item, &walks), doc.GetDisplayedItemParaNo(item)) << "item " << item;
      ASSERT_EQ(doc.GetDisplayedParaStartItemNo(item, &walks), doc.GetDisplayedParaStartItemNo(item))
          << "item " << item;
    }
  }
}

TEST_F(FormattedDataTest, RangesWidenToDisplayedParagraphsAndLines) {
  doc.AddNL(u"a", 0, 0);
  doc.AddNL(u"b", 0, -1);
  doc.AddNL(u"h", hidden, 0);  // a hidden paragraph start passes it on to "c"
  doc.AddNL(u"c", 0, -1);
  doc.AddNL(u"d", 0, 0);
  // With this mode off, the next text that would start a paragraph starts a line inside the
  // current one instead.
  doc.SetAddParagraphMode(false);
  doc.AddNL(u"e", 0, 0);  // a line break inside the paragraph of "d"
  Integer first, last;
  doc.ExpandToDisplayedPara(1, 1, first, last);
  // Hidden item 2 is counted with the paragraph shown before it, giving 0 to 2, although it is the
  // one that starts the next paragraph. The range of "c" therefore begins at 3.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 2);
  doc.ExpandToDisplayedPara(3, 3, first, last);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 3);
  doc.ExpandToDisplayedPara(5, 5, first, last);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(last, 5);
  // The same item gives 4 to 5 as a paragraph but 5 to 5 as a line, because the break before "e"
  // ends a line and not a paragraph.
  doc.ExpandToDisplayedLines(5, 5, first, last);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(last, 5);
  EXPECT_EQ(doc.GetDisplayedLineStartItemNo(5), 5);
  EXPECT_EQ(doc.GetDisplayedParaStartItemNo(5), 4);
}

TEST_F(FormattedDataTest, OffsetsAroundDrawItems) {
  doc.AddNL(u"abc", 0, 0);
  doc.AddNL(u"", 0, 0);
  AddProbe(-50, false);
  AddDrawItem(doc, 0, 1, 3, true);
  AddDrawItem(doc, 1, 1, 0, true);
  AddDrawItem(doc, 2, 0, 0, false);
  // A text's offsets run from its first character to one past its last, here 1 and 1 + 3 = 4. An
  // empty text has the same offset on both sides, and an object uses 0 before and 1 after.
  EXPECT_EQ(doc.GetOffsBeforeDrawItem(0), 1);
  EXPECT_EQ(doc.GetOffsAfterDrawItem(0), 4);
  EXPECT_EQ(doc.GetOffsAfterDrawItem(1), 1);
  EXPECT_EQ(doc.GetOffsBeforeDrawItem(2), 0);
  EXPECT_EQ(doc.GetOffsAfterDrawItem(2), 1);
  // An empty text shown with a width has a place after it.
  style.TextStyles()->GetItem(0)->SetEmptyWidth(4);
  EXPECT_EQ(doc.GetOffsAfterDrawItem(1), 2);
  EXPECT_EQ(doc.GetOffsAfterDrawItem(0), 4);
}

// ---- positions

TEST_F(FormattedDataTest, ItemAndDrawItemPositions) {
  TwoLines();
  Integer d = 0, o = 0, i = 0, io = 0;
  // Offset 9 lies in the draw item that starts at 7, so it becomes 9 - 7 + 1 = 3 there.
  // DrawItem2Item undoes the same sum.
  doc.Item2DrawItem(0, 9, d, o, rvdpStrict);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(o, 3);
  doc.DrawItem2Item(d, o, i, io);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(io, 9);
  // The boundary of two draw items belongs to the first; shifted, it starts the next line.
  doc.Item2DrawItem(0, 7, d, o, rvdpStrict);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(o, 7);
  doc.ShiftPosToTheNewLine(d, o);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(o, 1);
  doc.Item2FirstDrawItem(0, d);
  EXPECT_EQ(d, 0);
  doc.Item2LastDrawItem(0, d);
  EXPECT_EQ(d, 1);
  // There are draw items 0 to 2, so 3 is out of range and is answered with item -1 rather than an
  // error.
  doc.DrawItem2Item(3, 1, i, io);
  EXPECT_EQ(i, -1);
  doc.Item2DrawItem(-1, 0, d, o, rvdpBetterBelow);
  EXPECT_EQ(d, -1);

  // Parts are counted within the item, so item 1 has part 0 although it is draw item 2. The last
  // argument settles offset 7, which both parts of item 0 share: false gives the earlier part,
  // true the later one. Item numbers out of range give -1.
  EXPECT_EQ(doc.GetItemPart(0, 1, false), 0);
  EXPECT_EQ(doc.GetItemPart(0, 7, false), 0);
  EXPECT_EQ(doc.GetItemPart(0, 7, true), 1);
  EXPECT_EQ(doc.GetItemPart(0, 12, true), 1);
  EXPECT_EQ(doc.GetItemPart(1, 2, false), 0);
  EXPECT_EQ(doc.GetItemPart(-1, 0, false), -1);
  EXPECT_EQ(doc.GetItemPart(2, 0, false), -1);
}

TEST_F(FormattedDataTest, HiddenItemsTakeANeighbouringPosition) {
  doc.AddNL(u"a", 0, 0);
  doc.AddNL(u"h", hidden, -1);
  doc.AddNL(u"b", 0, -1);
  AddDrawItem(doc, 0, 1, 1, true);
  // The hidden item gets no draw item, so item 2 is draw item 1.
  AddDrawItem(doc, 2, 1, 1, false);
  Integer d = 0, o = 0;
  // The strict mode reports that the hidden item has no place. The other two modes pick a
  // neighbour: below gives the start of "b", offset 1, and above gives the end of "a", offset 2.
  doc.Item2DrawItem(1, 1, d, o, rvdpStrict);
  EXPECT_EQ(d, -1);
  doc.Item2DrawItem(1, 1, d, o, rvdpBetterBelow);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(o, 1);
  doc.Item2DrawItem(1, 1, d, o, rvdpBetterAbove);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(o, 2);
  EXPECT_EQ(doc.GetItemPart(1, 1, false), -1);
}

TEST_F(FormattedDataTest, RangesOfWholeLinesLeaveTheMarkerOut) {
  AddProbe(-11, true);
  doc.AddNL(u"hello world", 0, -1);
  doc.AddNL(u"next", 0, 0);
  AddDrawItem(doc, 0, 0, 0, true);
  AddDrawItem(doc, 1, 1, 6, false);
  AddDrawItem(doc, 1, 7, 5, true);
  AddDrawItem(doc, 2, 1, 4, true);
  Integer d1 = 0, d2 = 0;
  // The draw items are the marker, "hello ", "world" and "next". The first line holds 0 and 1, and
  // the range starts at 1 because the marker is left out.
  doc.ExpandToLines(1, 3, 1, 3, d1, d2);
  EXPECT_EQ(d1, 1);
  EXPECT_EQ(d2, 1);
  // A first position at the start of the item's next draw item is taken there.
  doc.ExpandToLines(1, 7, 1, 9, d1, d2);
  EXPECT_EQ(d1, 2);
  EXPECT_EQ(d2, 2);
  doc.ExpandToLines(1, 9, 2, 2, d1, d2);
  EXPECT_EQ(d1, 2);
  EXPECT_EQ(d2, 3);
}

// ---- selection

TEST_F(FormattedDataTest, SelectAllAndItsEvent) {
  doc.SelectAll();
  // Without draw items there is nothing to select, so the fields keep their unselected values and
  // no event is raised.
  ExpectSelection(-1, 0, -1, 0);
  EXPECT_EQ(doc.SelectEvents, 0);
  TwoLines();
  doc.SelectAll();
  // The end is one past "x", offset 2 of draw item 2. GetSelectionBounds below turns the same end
  // into item 1, offset 2.
  ExpectSelection(0, 1, 2, 2);
  EXPECT_EQ(doc.SelectEvents, 1);
  Integer sn, so, en, eo;
  doc.GetSelectionBounds(sn, so, en, eo, true);
  EXPECT_EQ(sn, 0);
  EXPECT_EQ(so, 1);
  EXPECT_EQ(en, 1);
  EXPECT_EQ(eo, 2);
}

TEST_F(FormattedDataTest, SelectionBoundsAreKeptInsideDrawItems) {
  TwoLines();
  doc.SetSelectionBounds(1, 2, 0, 3);  // backwards
  // The fields keep the direction in which the selection was made, so the start may lie after the
  // end. Code that needs document order has to ask GetSelBounds for it.
  ExpectSelection(2, 2, 0, 3);
  Integer sNo, eNo, sOffs, eOffs;
  // This call returns both numbers and then both offsets, unlike GetSelectionBounds, which pairs
  // each number with its offset. With true, the earlier end comes first.
  doc.GetSelBounds(sNo, eNo, sOffs, eOffs, true);
  EXPECT_EQ(sNo, 0);
  EXPECT_EQ(eNo, 2);
  doc.SetSelectionBounds(0, 0, 1, 40);  // offsets outside the items are clamped
  ExpectSelection(0, 1, 2, 2);
  EXPECT_EQ(doc.SelectEvents, 2);
}

TEST_F(FormattedDataTest, DeselectingFromItsOwnEventDoesNothing) {
  TwoLines();
  TProbeItem* partial = AddProbe(-50, false);
  doc.SelectAll();
  doc.SetPartialSelectedItem(partial);
  EXPECT_EQ(doc.PartialSelectedItem(), partial);
  // SelectAll above has already raised an event, so the count restarts to measure Deselect alone.
  doc.SelectEvents = 0;
  int nested = 0;
  // The handler deselects again while the outer Deselect is still running. Without a guard the two
  // would call each other endlessly; here the inner call has to return without another event or a
  // second DeselectPartial.
  doc.OnSelect = [&] {
    ++nested;
    doc.Deselect(nullptr, true);
  };
  doc.Deselect(nullptr, true);
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(doc.SelectEvents, 1);
  EXPECT_FALSE(doc.State.Contains(rvstDeselecting));
  ExpectSelection(-1, 0, -1, 0);
  EXPECT_EQ(partial->PartialDeselections, 1);
  EXPECT_EQ(doc.PartialSelectedItem(), nullptr);
  // The handler refers to a local variable of this test, while the document lives on until the
  // fixture is destroyed.
  doc.OnSelect = nullptr;
}

// ---- lifecycle

TEST_F(FormattedDataTest, ClearingWhileClearingLeavesTheStateSet) {
  TwoLines();
  doc.Clear();
  EXPECT_FALSE(doc.State.Contains(rvstClearing));
  EXPECT_EQ(doc.ItemCount(), 0);
  EXPECT_EQ(doc.DrawItems.Count(), 0);
  TwoLines();
  // Imitates an outer clear in progress. The inner call must leave the flag to whoever set it,
  // whereas the first Clear() above set and removed its own.
  doc.State.Include(rvstClearing);
  doc.Clear();
  EXPECT_TRUE(doc.State.Contains(rvstClearing));
}

TEST_F(FormattedDataTest, ClearTemporalForgetsTheLayoutButKeepsTheItems) {
  TwoLines();
  // Each field gets a value different from its reset value, so the checks below cannot pass by
  // accident.
  doc.LastItemFormatted = 1;
  doc.DocumentHeight = 80;
  doc.nJmps = 3;
  doc.EditPointerState().LastDIMovedAbove = 2;
  doc.EditPointerState().LastJumpDIMovedAboveFirst = 1;
  doc.EditPointerState().SelectingInfo = std::make_unique<TRVSelectingInfo>();
  doc.State.Include(rvstDrawHover);
  doc.ClearTemporal();
  EXPECT_EQ(doc.DrawItems.Count(), 0);
  EXPECT_EQ(doc.ItemCount(), 2);
  EXPECT_EQ(doc.LastItemFormatted, -1);
  EXPECT_EQ(doc.DocumentHeight, 0);
  EXPECT_EQ(doc.nJmps, 0);
  EXPECT_EQ(doc.PointerState().LastDIMovedAbove, -1);
  EXPECT_EQ(doc.PointerState().LastJumpDIMovedAboveFirst, -1);
  EXPECT_EQ(doc.PointerState().ClickedDrawItemNo, -1);
  EXPECT_EQ(doc.PointerState().SelectingInfo, nullptr);
  EXPECT_FALSE(doc.State.Contains(rvstDrawHover));
  EXPECT_TRUE(doc.MouseMoves.empty());  // no event while clearing
}

TEST_F(FormattedDataTest, HoveredLinksClearAndGrowByTag) {
  for (const char16_t* tag : {u"t", u"t", u"u", u"t"}) doc.AddNLTag(u"x", 0, -1, tag);
  // One draw item per link, all on one line, so draw item and item numbers agree.
  for (Integer i = 0; i < 4; ++i) AddDrawItem(doc, i, 1, 1, i == 0);
  doc.EditPointerState().LastJumpDIMovedAboveFirst = 1;
  // The hovered range grows from draw item 1 over neighbours with the same tag. It reaches 0 on
  // the left and stops at "u" on the right, so the last "t" stays out although its tag matches.
  doc.ExpandHoveredJumpByTag();
  EXPECT_EQ(doc.PointerState().LastJumpDIMovedAboveFirst, 0);
  EXPECT_EQ(doc.PointerState().LastJumpDIMovedAboveLast, 1);
  doc.State.Include(rvstDrawHover);
  doc.ClearJumps(true);
  EXPECT_EQ(doc.MouseMoves, std::vector<Integer>{-1});
  EXPECT_FALSE(doc.State.Contains(rvstDrawHover));
  EXPECT_EQ(doc.PointerState().LastJumpDIMovedAboveLast, -1);
  doc.ClearJumps(true);  // nothing hovered: no event
  EXPECT_EQ(doc.MouseMoves.size(), 1u);
}

TEST_F(FormattedDataTest, SoftPageBreaksClearUnlessPreserved) {
  // The result tells whether a list was actually dropped: false when there is none, and false when
  // the state flag protects it.
  EXPECT_FALSE(doc.ClearSoftPageBreaks());
  doc.EditPointerState().SoftPageBreaks = std::make_unique<TRVSoftPageBreakList>();
  doc.State.Include(rvstPreserveSoftPageBreaks);
  EXPECT_FALSE(doc.ClearSoftPageBreaks());
  EXPECT_NE(doc.SoftPageBreaks(), nullptr);
  doc.State.Exclude(rvstPreserveSoftPageBreaks);
  EXPECT_TRUE(doc.ClearSoftPageBreaks());
  EXPECT_EQ(doc.SoftPageBreaks(), nullptr);
}

TEST_F(FormattedDataTest, NormalizeMergesWhatItCan) {
  doc.AddNL(u"a", 0, 0);
  doc.AddNL(u"b", 0, -1);
  doc.AddNL(u"c", 0, 0);
  // This style follows the hidden one, so its index is hidden + 1. "d" is in the same paragraph as
  // "c" but has another style, so they stay apart; "a" and "b" share both and merge, turning four
  // items into three.
  style.TextStyles()->Add();
  doc.AddNL(u"d", hidden + 1, -1);
  doc.Normalize();
  ASSERT_EQ(doc.ItemCount(), 3);
  EXPECT_EQ(doc.GetItem(0)->ItemText, u"ab");
  EXPECT_EQ(doc.GetItem(1)->ItemText, u"c");
}

// ---- the formatting stream keeps the selection

// A stream that refuses to grow beyond Limit bytes.
class TLimitedStream : public TMemoryStream {
 public:
  explicit TLimitedStream(Int64 limit) : Limit(limit) {}
  Integer Write(const void* buffer, Integer count) override {
    // A write that does not fit is refused whole, without storing a part of it. The returned 0 is
    // what the saving code turns into EWriteError.
    if (Position() + count > Limit) return 0;
    return TMemoryStream::Write(buffer, count);
  }
  Int64 Limit;
};

TEST_F(FormattedDataTest, SavingTheLayoutKeepsTheSelection) {
  TwoLines();
  doc.SetSelectionBounds(0, 3, 1, 2);
  // The first limit is about a million bytes, enough for the layout. The second ends the saving
  // early, and the selection must be the same after the exception as after success.
  for (Int64 limit : {Int64(1) << 20, Int64(30)}) {
    SCOPED_TRACE(limit);
    TLimitedStream s(limit);
    if (limit < 100)
      EXPECT_THROW(doc.SaveFormattingToStream(s), EWriteError);
    else
      EXPECT_NO_THROW(doc.SaveFormattingToStream(s));
    ExpectSelection(0, 3, 2, 2);
  }
  // A document without items keeps whatever it holds.
  TTestFormattedData empty(&style);
  empty.FSelStartNo = 4;
  empty.FSelEndOffs = 3;
  TMemoryStream s;
  empty.SaveFormattingToStream(s);
  EXPECT_EQ(empty.FSelStartNo, 4);
  EXPECT_EQ(empty.FSelEndOffs, 3);
  EXPECT_EQ(s.Bytes(), Ints({-1, -1, 0, -1, 0, -2}));
}

// ---- what the root and the control answer

// A document inside another: the questions of the root go to the outer one.
class TInnerData : public TTestFormattedData {
 public:
  // Keeps a plain pointer to the outer document without owning it, so the outer one has to live
  // longer.
  TInnerData(TRVStyle* style, TCustomRVData* root) : TTestFormattedData(style), Root(root) {}
  TCustomRVData* GetAbsoluteRootData() override { return Root; }
  TCustomRVData* GetRootData() override { return Root; }
  // The root's canvases, as any document that is not a root has them.
  TCanvas* GetFormatCanvasEx(TCanvas* DefCanvas) override { return TCustomRVFormattedData::GetFormatCanvasEx(DefCanvas); }
  TCustomRVData* Root;
};

class TAllowingRoot : public TTestFormattedData {
 public:
  using TTestFormattedData::TTestFormattedData;
  bool AllowChanging() override { return Allow; }
  bool AllowAnimation() override { return true; }
  TCanvas* GetFormatCanvasEx(TCanvas*) override { return FormatCanvas; }
  void SetControlHint(const UnicodeString& Hint) override { Hints.push_back(Hint); }
  bool Allow = true;
  TCanvas* FormatCanvas = nullptr;
  std::vector<UnicodeString> Hints;
};

TEST_F(FormattedDataTest, TheRootAnswersForItsDocuments) {
  TAllowingRoot root(&style);
  TInnerData inner(&style, &root);
  EXPECT_TRUE(inner.AllowChanging());
  root.Allow = false;
  EXPECT_FALSE(inner.AllowChanging());
  root.Allow = true;
  // The outer document allows changes again, so this refusal comes from the inner document's own
  // root flag.
  inner.Flags.Include(rvflRoot);
  EXPECT_FALSE(inner.AllowChanging());
  EXPECT_FALSE(doc.AllowChanging());  // its own root, and no root flag either

  EXPECT_TRUE(inner.AllowAnimation());
  EXPECT_FALSE(doc.AllowAnimation());
  // Nothing is drawn here; the bitmap supplies a real canvas whose address shows where the answer
  // came from.
  TBitmap bitmap;
  root.FormatCanvas = bitmap.Canvas();
  EXPECT_EQ(inner.GetFormatCanvasEx(nullptr), bitmap.Canvas());
  EXPECT_EQ(RVFormattedGetFormatCanvasEx(&inner, nullptr), bitmap.Canvas());
  EXPECT_EQ(doc.GetFormatCanvasEx(nullptr), nullptr);
  inner.SetControlHint(u"tip");
  EXPECT_EQ(root.Hints, std::vector<UnicodeString>{u"tip"});
}

TEST_F(FormattedDataTest, DrawItemClassesByLineSpacing) {
  TParaInfo* para = style.ParaStyles()->GetItem(0);
  struct Case {
    TRVLineSpacingType Type;
    Integer Spacing;
    TRVAlignment Alignment;
    Integer StyleNo;
    TClass Expected;
  };
  // A spacing of 100 percent, or 0 between lines, adds nothing and keeps the plain class, unless
  // justified or distributed text or a marker needs the justifying one. Other spacings decide
  // before the alignment does: 150 percent with justified text gives the simple line height class.
  // Line heights in fixed units give the complex one.
  for (const Case& c : {Case{rvlsPercent, 100, rvaLeft, 0, TRVDrawLineInfo::StaticClass()},
                        Case{rvlsPercent, 100, rvaJustify, 0, TRVJustifyDrawLineInfo::StaticClass()},
                        Case{rvlsPercent, 100, rvaDistribute, 0, TRVJustifyDrawLineInfo::StaticClass()},
                        Case{rvlsPercent, 100, rvaLeft, -11, TRVJustifyDrawLineInfo::StaticClass()},
                        Case{rvlsSpaceBetween, 0, rvaCenter, 0, TRVDrawLineInfo::StaticClass()},
                        Case{rvlsPercent, 150, rvaJustify, 0, TRVSimpleLineHeightDrawLineInfo::StaticClass()},
                        Case{rvlsSpaceBetween, 4, rvaLeft, 0, TRVSimpleLineHeightDrawLineInfo::StaticClass()},
                        Case{rvlsLineHeightAtLeast, 100, rvaLeft, 0, TRVComplexLineHeightDrawLineInfo::StaticClass()},
                        Case{rvlsLineHeightExact, 20, rvaLeft, 0, TRVComplexLineHeightDrawLineInfo::StaticClass()}}) {
    // All three properties are set each time because the cases share one paragraph style and would
    // otherwise inherit the values before them.
    para->SetLineSpacingType(c.Type);
    para->SetLineSpacing(c.Spacing);
    para->SetAlignment(c.Alignment);
    TProbeItem item(&doc, c.StyleNo);
    EXPECT_EQ(doc.GetStandardDrawLineInfoClass(&item, para), c.Expected) << c.Type << " " << c.Spacing;
  }
  TProbeItem floating(&doc, -50, true);
  // The paragraph still has the exact line height of the last case, so floating takes precedence
  // over line spacing.
  EXPECT_EQ(doc.GetStandardDrawLineInfoClass(&floating, para), TRVFloatingDrawLineInfo::StaticClass());
  // Items make their draw items by that class.
  std::unique_ptr<TObject> made(floating.CreatePrintingDrawItem(&doc, para, nullptr));
  EXPECT_NE(dynamic_cast<TRVFloatingDrawLineInfo*>(made.get()), nullptr);
}

class TCoordsHost : public IRVVudizOderEzuvInterface {
 public:
  bool IsOnCopyAssigned() override { return false; }
  bool IsOnReadHyperlinkAssigned() override { return false; }
  bool IsOnWriteHyperlinkAssigned() override { return false; }
  bool IsOnReadMergeFieldAssigned() override { return false; }
  void BeforeFormat() override { ++Formats; }
  // Negating the point makes the host's conversion impossible to mistake for the control's own
  // subtraction.
  void GetMouseClientCoords(TControl*, Integer& X, Integer& Y) override {
    X = -X;
    Y = -Y;
  }
  int Formats = 0;
};

TEST_F(FormattedDataTest, MousePointsInClientCoordinates) {
  TPanel panel;
  panel.SetBounds(100, 50, 200, 100);
  Integer x = 130, y = 70;
  // The point is converted in place. The panel stands at (100, 50), so (130, 70) becomes (30, 20).
  doc.GetMouseClientCoords(&panel, x, y);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 20);
  doc.ParentControl = &panel;
  EXPECT_EQ(doc.ScreenToClient(TPoint(101, 51)), TPoint(1, 1));
  EXPECT_EQ(doc.ClientToScreen(TPoint(1, 1)), TPoint(101, 51));
  doc.SetCursor(crHandPoint);
  EXPECT_EQ(panel.Cursor(), crHandPoint);
  // A page-layout host converts instead, and hears of formatting at the root.
  TCoordsHost host;
  doc.Host = &host;
  // x still holds 30 from the first conversion, and -30 shows that the host was asked and the
  // panel's position left out.
  doc.GetMouseClientCoords(&panel, x, y);
  EXPECT_EQ(x, -30);
  doc.NotifyLayoutHostBeforeFormat();
  EXPECT_EQ(host.Formats, 0);
  doc.Flags.Include(rvflRoot);
  doc.NotifyLayoutHostBeforeFormat();
  EXPECT_EQ(host.Formats, 1);
  // The host and the panel are locals that are destroyed before the fixture's document, so its
  // pointers to them are cleared first.
  doc.Host = nullptr;
  doc.ParentControl = nullptr;
}

TEST_F(FormattedDataTest, OtherAnswersOfTheBase) {
  // The printing state comes from this flag, and the two other expected states from the two true
  // arguments.
  doc.Flags.Include(rvflPrinting);
  EXPECT_EQ(doc.GetDocWidthChangeStates(true, false, true, false),
            TRVDocWidthChangeStates({rvdwcsPrinting, rvdwcsNoCaching, rvdwcsUseFormatCanvas}));
  // Both start away from -1, which proves that they are written even when the answer is false.
  Integer list = 5, level = 5;
  EXPECT_FALSE(doc.GetAbortedFirstParaList(list, level));
  EXPECT_EQ(list, -1);
  EXPECT_EQ(level, -1);
  TRVScreenAndDevice sad;
  doc.FillScreenAndDevice(sad);
  EXPECT_EQ(sad.ppixScreen, style.UnitsPixelsPerInch());
  EXPECT_EQ(sad.ppiDocument, doc.GetPixelsPerInch());
  EXPECT_FALSE(doc.IgnorePageBreaks());
  // A document that is its own root and no viewer's drags nothing and shows no drop caret.
  EXPECT_FALSE(doc.IsDragging());
  EXPECT_EQ(doc.GetDragDropCaretInfo(), nullptr);
  // No tables until their unit answers.
  EXPECT_FALSE(RVTableServices().IsTable(nullptr));
  EXPECT_FALSE(RVTableServices().IsTableCell(&doc));
}

}  // namespace
