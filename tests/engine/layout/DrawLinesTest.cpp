// Draw items, the draw-item list with its hole, and the floating boxes that narrow lines.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LayoutTestDocs.h"
#include "RVBreakItem.h"
#include "RVClasses.h"
#include "RVItem.h"
#include "RVLabelItem.h"
#include "RVMarker.h"
#include "RVRectItem.h"

namespace {

// A draw item that counts how many of its kind are alive, to see what the list frees.
struct TCountedDrawItem : TRVDrawLineInfo {
  static inline int Alive = 0;
  explicit TCountedDrawItem(Integer tag = 0) : Tag(tag) { ++Alive; }
  ~TCountedDrawItem() override { --Alive; }
  Integer Tag;
};

// A list of Count counted draw items tagged 0 .. Count - 1; the fixture frees what is left.
class DrawLinesTest : public testing::Test {
 protected:
  void Fill(Integer Count) {
    for (Integer i = 0; i < Count; ++i) Lines.Insert(i, new TCountedDrawItem(i));
  }
  std::vector<Integer> Tags() const {
    std::vector<Integer> tags;
    for (Integer i = 0; i < Lines.Count(); ++i)
      tags.push_back(Lines[i] ? static_cast<TCountedDrawItem*>(Lines[i])->Tag : -1);
    return tags;
  }
  void TearDown() override {
    Lines.DeleteMarked();
    Lines.FreeAndClear();
    EXPECT_EQ(TCountedDrawItem::Alive, 0);
  }
  TRVDrawLines Lines;
};

// ---- draw-item classes

TEST(DrawItemClasses, CodesSizesAndWhatEachClassKeeps) {
  struct Case {
    TClass Class;
    Integer Code, Size;
    bool Justify, Below, Above;
  };
  for (const Case& c : {Case{TRVDrawLineInfo::StaticClass(), 0, 36, false, false, false},
                        Case{TRVJustifyDrawLineInfo::StaticClass(), 1, 52, true, false, false},
                        Case{TRVSimpleLineHeightDrawLineInfo::StaticClass(), 2, 56, true, true, false},
                        Case{TRVComplexLineHeightDrawLineInfo::StaticClass(), 3, 60, true, true, true},
                        Case{TRVFloatingDrawLineInfo::StaticClass(), 4, 84, true, true, true}}) {
    SCOPED_TRACE(c.Code);
    // Made by name, as items make their printing draw items.
    std::unique_ptr<TRVDrawLineInfo> d(static_cast<TRVDrawLineInfo*>(c.Class->Create(nullptr)));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetClassCode(), c.Code);
    EXPECT_EQ(d->StreamSize(), c.Size);
    d->SetData(1, 2, 3, true);
    d->SetSize(40, 12);
    d->SetSpaceAtLeft(7);
    d->SetTextWidth(33);
    d->SetSpaceCount(4);
    d->SetLeftNoExpandIndex(1);
    d->SetRightNoExpandIndex(2);
    d->SetExtraSpaceBelow(5);
    d->SetExtraSpaceAbove(6);
    EXPECT_EQ(d->GetSpaceAtLeft(), 0);
    EXPECT_EQ(d->GetTextWidth(), c.Justify ? 33 : 40);
    EXPECT_EQ(d->GetSpaceCount(), c.Justify ? 4 : 0);
    EXPECT_EQ(d->GetLeftNoExpandIndex(), c.Justify ? 1 : 0);
    EXPECT_EQ(d->GetRightNoExpandIndex(), c.Justify ? 2 : 0);
    EXPECT_EQ(d->GetExtraSpaceBelow(), c.Below ? 5 : 0);
    EXPECT_EQ(d->GetExtraSpaceAbove(), c.Above ? 6 : 0);
    TRVScreenAndDevice sad;
    Integer maxHeight = 0;
    TRVFootnoteRefList* notes = nullptr;
    EXPECT_FALSE(d->InitSplit(sad, false));
    EXPECT_FALSE(d->CanSplitFirst(100, sad, true, false, false, false));
    EXPECT_FALSE(d->SplitAt(100, sad, true, notes, maxHeight, false, false));
  }
  TRVDrawLineInfo made(1, 2, 30, 40, 5, true);
  EXPECT_EQ(made.Left, 1);
  EXPECT_EQ(made.Top, 2);
  EXPECT_EQ(made.Width, 30);
  EXPECT_EQ(made.Height, 40);
  EXPECT_EQ(made.ItemNo, 5);
  EXPECT_TRUE(made.FromNewLine);
  EXPECT_EQ(made.Offs, 0);
  EXPECT_FALSE(made.FromNewPara);
}

// The line flags share the height's word: each keeps its value whatever the others hold, and a
// height beyond what a draw item holds is held at the nearest one it does.
TEST(DrawItemClasses, HeightAndLineFlagsKeepTheirOwnValues) {
  struct Case {
    Integer Height, Kept;
    bool NewLine, NewPara, FloatingAbove;
  };
  for (const Case& c : {Case{12, 12, true, false, true}, Case{-1, -1, false, true, false},
                        Case{kMaxDrawItemHeight, kMaxDrawItemHeight, true, true, true},
                        Case{kMinDrawItemHeight, kMinDrawItemHeight, true, true, true},
                        Case{kMaxDrawItemHeight + 1, kMaxDrawItemHeight, false, false, false},
                        Case{MaxInt, kMaxDrawItemHeight, true, false, false},
                        Case{-MaxInt - 1, kMinDrawItemHeight, false, false, true}}) {
    SCOPED_TRACE(c.Height);
    TRVDrawLineInfo d;
    d.FromNewLine = c.NewLine;
    d.FromNewPara = c.NewPara;
    d.FloatingAboveUsed = c.FloatingAbove;
    d.SetSize(7, c.Height);
    EXPECT_EQ(d.Height, c.Kept);
    EXPECT_EQ(d.Width, 7);
    EXPECT_EQ(d.FromNewLine, c.NewLine);
    EXPECT_EQ(d.FromNewPara, c.NewPara);
    EXPECT_EQ(d.FloatingAboveUsed, c.FloatingAbove);
    d.FromNewPara = !c.NewPara;
    EXPECT_EQ(d.Height, c.Kept);
  }
}

TEST(DrawItemClasses, FloatingBoxIsItsObject) {
  TRVFloatingDrawLineInfo box;
  box.SetData(10, 20, 0, true);
  box.SetSize(1, 1);
  box.BaseLine = 28;
  box.FloatLeft = 100;
  box.FloatTop = 50;
  box.FloatWidth = 30;
  box.FloatHeight = 40;
  box.FloatBaseLine = 80;
  EXPECT_EQ(box.GetObjectLeft(), 100);
  EXPECT_EQ(box.GetObjectTop(), 50);
  EXPECT_EQ(box.GetObjectWidth(), 30);
  EXPECT_EQ(box.GetObjectHeight(), 40);
  EXPECT_EQ(box.GetObjectBaseLine(), 80);
  EXPECT_EQ(box.FloatRight(), 130);
  EXPECT_EQ(box.FloatBottom(), 90);
  // The marker offset of a justified draw item is its text width.
  TRVJustifyDrawLineInfo marker;
  marker.SetMarkerOffset(-12);
  EXPECT_EQ(marker.FTextWidth, -12);
  EXPECT_EQ(marker.GetTextWidth(), -12);
}

// What the document model asks of draw items goes through hooks that this layer installs.
TEST(DrawItemHooks, AnswerFromTheDrawItems) {
  ASSERT_NE(RVDrawItemObjectWidthHook, nullptr);
  ASSERT_NE(RVDrawItemObjectHeightHook, nullptr);
  ASSERT_NE(RVDrawItemBaselineHook, nullptr);
  ASSERT_NE(RVSetMarkerOffsetHook, nullptr);
  ASSERT_NE(RVGetMarkerOffsetHook, nullptr);
  ASSERT_NE(RVSetDrawItemSizeHook, nullptr);
  ASSERT_NE(RVGetDrawItemSizeHook, nullptr);

  TRVFloatingDrawLineInfo box;
  box.SetSize(5, 6);
  box.FloatTop = 50;
  box.FloatWidth = 30;
  box.FloatHeight = 40;
  box.FloatBaseLine = 82;
  EXPECT_EQ(RVDrawItemObjectWidthHook(&box), 30);
  EXPECT_EQ(RVDrawItemObjectHeightHook(&box), 40);
  EXPECT_EQ(RVDrawItemBaselineHook(&box), 32);  // from the object's top
  RVSetDrawItemSizeHook(&box, 70, 80);
  EXPECT_EQ(box.Width, 70);
  EXPECT_EQ(box.Height, 80);

  // Only a draw item of a line that can be justified holds a marker offset.
  TRVDrawLineInfo plain;
  TRVJustifyDrawLineInfo justify;
  Integer offset = 0;
  EXPECT_FALSE(RVSetMarkerOffsetHook(&plain, 9));
  EXPECT_FALSE(RVGetMarkerOffsetHook(&plain, offset));
  EXPECT_TRUE(RVSetMarkerOffsetHook(&justify, 9));
  EXPECT_TRUE(RVGetMarkerOffsetHook(&justify, offset));
  EXPECT_EQ(offset, 9);

  // Sizes by number, from a formatted document only.
  TRVStyle style;
  TTestFormattedData doc(&style);
  doc.AddNL(u"x", 0, 0);
  AddDrawItem(doc, 0, 1, 1, true)->SetSize(44, 11);
  Integer w = 0, h = 0;
  EXPECT_TRUE(RVGetDrawItemSizeHook(&doc, 0, w, h));
  EXPECT_EQ(w, 44);
  EXPECT_EQ(h, 11);
  EXPECT_FALSE(RVGetDrawItemSizeHook(&doc, 1, w, h));
  EXPECT_FALSE(RVGetDrawItemSizeHook(nullptr, 0, w, h));
}

// ---- the hole

TEST_F(DrawLinesTest, ReplacingARangeFillsTheHole) {
  Fill(10);
  TRVDrawLineInfo* tail = Lines[8];
  Lines.MarkForDelete(5, 7);
  EXPECT_EQ(TCountedDrawItem::Alive, 7);  // the old draw items are freed at once
  EXPECT_EQ(Lines.StartDeletedIndex(), 5);
  EXPECT_EQ(Lines.DeletedCount(), 3);
  Lines.Insert(5, new TCountedDrawItem(50));
  Lines.Insert(6, new TCountedDrawItem(60));
  EXPECT_EQ(Lines[8], tail);  // filling never moves the tail
  Lines.DeleteMarked();
  EXPECT_EQ(Tags(), (std::vector<Integer>{0, 1, 2, 3, 4, 50, 60, 8, 9}));
  EXPECT_EQ(Lines.DeletedCount(), 0);
  // With the hole gone, insertions are ordinary again.
  Lines.Insert(0, new TCountedDrawItem(-5));
  EXPECT_EQ(Lines.Count(), 10);
}

TEST_F(DrawLinesTest, InsertsBeyondAUsedUpHoleAreOrdinary) {
  Fill(6);
  Lines.MarkForDelete(2, 2);
  Lines.Insert(2, new TCountedDrawItem(20));
  Lines.Insert(3, new TCountedDrawItem(30));
  Lines.DeleteMarked();
  EXPECT_EQ(Tags(), (std::vector<Integer>{0, 1, 20, 30, 3, 4, 5}));
}

TEST_F(DrawLinesTest, AnEmptyRangeOpensNoHole) {
  Fill(8);
  Lines.MarkForDelete(5, 4);
  EXPECT_EQ(Lines.DeletedCount(), 0);
  EXPECT_EQ(TCountedDrawItem::Alive, 8);
  Lines.Insert(5, new TCountedDrawItem(50));
  Lines.Insert(2, new TCountedDrawItem(20));  // anywhere: no hole to fill
  Lines.DeleteMarked();
  EXPECT_EQ(Tags(), (std::vector<Integer>{0, 1, 20, 2, 3, 4, 50, 5, 6, 7}));
}

// A replacement with many more draw items than its hole had: the hole reopens where it ends,
// wider each time, so that the tail moves a few times rather than once for every draw item; the
// draw items end in order, the tail found after the hole all along.
TEST_F(DrawLinesTest, ALongReplacementMovesTheTailAFewTimes) {
  Fill(100);
  TRVDrawLineInfo* firstOfTail = Lines[52];
  Lines.MarkForDelete(50, 51);
  Integer at = 50, moves = 0, where = 52;
  for (Integer i = 0; i < 1000; ++i, ++at) {
    Lines.Insert(at, new TCountedDrawItem(1000 + i));
    ASSERT_EQ(Lines.StartDeletedIndex(), at + 1);
    ASSERT_EQ(Lines[at + 1 + Lines.DeletedCount()], firstOfTail);
    if (Lines.IndexOf(firstOfTail) != where) ++moves, where = Lines.IndexOf(firstOfTail);
  }
  EXPECT_LE(moves, 16);
  // The draw item before the hole taken away widens it, as in any hole.
  Lines.Delete(at - 1);
  --at;
  Lines.Insert(at, new TCountedDrawItem(5000));
  Lines.DeleteMarked();
  std::vector<Integer> want;
  for (Integer i = 0; i < 50; ++i) want.push_back(i);
  for (Integer i = 0; i < 999; ++i) want.push_back(1000 + i);
  want.push_back(5000);
  for (Integer i = 52; i < 100; ++i) want.push_back(i);
  EXPECT_EQ(Tags(), want);
}

// An insertion elsewhere ends the reopening: the next insertion where the hole ended is an
// ordinary one, as after any hole used up.
TEST_F(DrawLinesTest, AnInsertionElsewhereEndsTheReopening) {
  Fill(6);
  Lines.MarkForDelete(2, 2);
  Lines.Insert(2, new TCountedDrawItem(20));
  Lines.Insert(0, new TCountedDrawItem(-1));
  Lines.Insert(3, new TCountedDrawItem(30));
  EXPECT_EQ(Lines.DeletedCount(), 0);
  Lines.DeleteMarked();
  EXPECT_EQ(Tags(), (std::vector<Integer>{-1, 0, 1, 30, 20, 3, 4, 5}));
}

// However wide the reopened hole has grown, an insertion or a deletion before or after it ends
// the reopening: the empty slots go, an index after them counts without them, and the next
// insertion where the hole ended is an ordinary one. After four reopenings of one slot the next
// would open four.
TEST_F(DrawLinesTest, AChangeElsewhereEndsAReopeningOfAnyWidth) {
  struct Case {
    const char* What;
    Integer Reopenings;  // 4: the hole used up; 5: three slots of a four-slot hole still empty
    bool Insert;
    bool Before;  // the change at the list's first draw item, else at its last
  };
  for (const Case& c : {Case{"insertion before, hole used up", 4, true, true},
                        Case{"deletion before, hole used up", 4, false, true},
                        Case{"insertion after, hole used up", 4, true, false},
                        Case{"deletion after, hole used up", 4, false, false},
                        Case{"insertion before, slots empty", 5, true, true},
                        Case{"deletion before, slots empty", 5, false, true},
                        Case{"insertion after, slots empty", 5, true, false},
                        Case{"deletion after, slots empty", 5, false, false}}) {
    SCOPED_TRACE(c.What);
    Lines.DeleteMarked();
    Lines.FreeAndClear();
    Fill(6);
    Lines.MarkForDelete(2, 2);
    std::vector<Integer> want{0, 1, 3, 4, 5};
    Integer at = 2;
    for (Integer i = 0; i <= c.Reopenings; ++i, ++at) {
      Lines.Insert(at, new TCountedDrawItem(100 + i));
      want.insert(want.begin() + at, 100 + i);
    }
    ASSERT_EQ(Lines.DeletedCount(), c.Reopenings == 5 ? 3 : 0);
    const Integer last = Lines.Count() - 1;  // the last draw item, after any empty slots
    if (c.Insert) {
      Lines.Insert(c.Before ? 0 : last, new TCountedDrawItem(-7));
      want.insert(c.Before ? want.begin() : want.end() - 1, -7);
    } else {
      Lines.Delete(c.Before ? 0 : last);
      want.erase(c.Before ? want.begin() : want.end() - 1);
    }
    EXPECT_EQ(Lines.DeletedCount(), 0);
    EXPECT_EQ(Lines.StartDeletedIndex(), -1);  // no hole left
    EXPECT_EQ(Tags(), want);
    // Where the hole ended, by number: an ordinary insertion, opening nothing.
    Lines.Insert(at, new TCountedDrawItem(-8));
    want.insert(want.begin() + at, -8);
    EXPECT_EQ(Lines.DeletedCount(), 0);
    EXPECT_EQ(Lines.StartDeletedIndex(), -1);
    EXPECT_EQ(Tags(), want);
  }
}

// An insertion at a place outside the list raises and leaves a reopened hole as it was: its empty
// slots stay, or, used up, it still reopens at the next insertion where it ended.
TEST_F(DrawLinesTest, AnInsertionOutsideTheListKeepsAReopenedHole) {
  struct Case {
    const char* What;
    Integer Reopenings;  // as above: 4, the hole used up; 5, three slots still empty
    bool Before;         // the place before the list's start, else past its end
    Integer EmptyAfter;  // the empty slots after the next insertion where the hole ended
  };
  for (const Case& c : {Case{"used up, before the start", 4, true, 3},
                        Case{"used up, past the end", 4, false, 3},
                        Case{"slots empty, before the start", 5, true, 2},
                        Case{"slots empty, past the end", 5, false, 2}}) {
    SCOPED_TRACE(c.What);
    Lines.DeleteMarked();
    Lines.FreeAndClear();
    Fill(6);
    Lines.MarkForDelete(2, 2);
    Integer at = 2;
    for (Integer i = 0; i <= c.Reopenings; ++i, ++at) Lines.Insert(at, new TCountedDrawItem(100 + i));
    const std::vector<Integer> before = Tags();
    const Integer start = Lines.StartDeletedIndex(), deleted = Lines.DeletedCount();
    ASSERT_EQ(start, at);
    auto* stray = new TCountedDrawItem(99);
    EXPECT_THROW(Lines.Insert(c.Before ? -1 : Lines.Count() + 1, stray), EListError);
    delete stray;
    EXPECT_EQ(Tags(), before);
    EXPECT_EQ(Lines.StartDeletedIndex(), start);
    EXPECT_EQ(Lines.DeletedCount(), deleted);
    // The hole goes on where it ended.
    Lines.Insert(at, new TCountedDrawItem(200));
    EXPECT_EQ(Lines.StartDeletedIndex(), at + 1);
    EXPECT_EQ(Lines.DeletedCount(), c.EmptyAfter);
    Lines.DeleteMarked();
    std::vector<Integer> want{0, 1};
    for (Integer i = 0; i <= c.Reopenings; ++i) want.push_back(100 + i);
    want.insert(want.end(), {200, 3, 4, 5});
    EXPECT_EQ(Tags(), want);
  }
}

TEST_F(DrawLinesTest, DeletingBeforeTheHoleWidensIt) {
  Fill(10);
  Lines.MarkForDelete(5, 6);
  TRVDrawLineInfo* tail = Lines[7];
  Lines.Delete(4);
  EXPECT_EQ(Lines.Count(), 10);
  EXPECT_EQ(Lines[7], tail);
  EXPECT_EQ(Lines.StartDeletedIndex(), 4);
  EXPECT_EQ(Lines.DeletedCount(), 3);
  EXPECT_EQ(TCountedDrawItem::Alive, 7);
  Lines.Insert(4, new TCountedDrawItem(40));
  Lines.DeleteMarked();
  EXPECT_EQ(Tags(), (std::vector<Integer>{0, 1, 2, 3, 40, 7, 8, 9}));
}

TEST_F(DrawLinesTest, DeletingElsewhereKeepsTheHoleInPlace) {
  Fill(10);
  Lines.MarkForDelete(5, 6);
  Lines.Delete(1);  // before the hole: the hole moves down with the slots
  EXPECT_EQ(Lines.StartDeletedIndex(), 4);
  Lines.Delete(8);  // after it
  EXPECT_EQ(Lines.StartDeletedIndex(), 4);
  EXPECT_THROW(Lines.Delete(5), EListError);  // a slot of the hole
  Lines.Insert(4, new TCountedDrawItem(50));
  Lines.DeleteMarked();
  EXPECT_EQ(Tags(), (std::vector<Integer>{0, 2, 3, 4, 50, 7, 8}));
}

TEST_F(DrawLinesTest, MisusedHoleRaisesAndChangesNothing) {
  Fill(10);
  EXPECT_THROW(Lines.MarkForDelete(8, 10), EListError);
  EXPECT_THROW(Lines.MarkForDelete(-1, 2), EListError);
  EXPECT_THROW(Lines.MarkForDelete(11, 10), EListError);
  EXPECT_EQ(TCountedDrawItem::Alive, 10);
  EXPECT_EQ(Lines.DeletedCount(), 0);

  Lines.MarkForDelete(5, 7);
  auto* stray = new TCountedDrawItem(99);
  try {
    Lines.Insert(6, stray);
    FAIL() << "inserted outside the hole";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), u"Assertion failure (DLines, line 751)");
  }
  delete stray;
  EXPECT_EQ(Lines.StartDeletedIndex(), 5);
  EXPECT_EQ(Lines.DeletedCount(), 3);
  EXPECT_THROW(Lines.MarkForDelete(1, 2), EInvalidOperation);  // one hole at a time
  EXPECT_EQ(TCountedDrawItem::Alive, 7);
}

TEST_F(DrawLinesTest, ClearingDoesNotFreeDeletingDoes) {
  Fill(3);
  Lines.Delete(0);
  EXPECT_EQ(TCountedDrawItem::Alive, 2);
  std::vector<TRVDrawLineInfo*> kept{Lines[0], Lines[1]};
  Lines.Clear();
  EXPECT_EQ(TCountedDrawItem::Alive, 2);
  for (TRVDrawLineInfo* d : kept) delete d;
  // The floating-box list only refers to its boxes.
  TRVFloatingDrawItems floats;
  TRVFloatingDrawLineInfo box;
  floats.Insert(0, &box);
  floats.Delete(0);
  EXPECT_EQ(floats.Count(), 0);
}

// ---- texts of draw items

TEST(DrawLineStrings, PiecesOfTheItemText) {
  TRVStyle style;
  TTestFormattedData doc(&style);
  doc.AddNL(u"hello world", 0, 0);
  AddDrawItem(doc, 0, 1, 6, true);
  AddDrawItem(doc, 0, 7, 5, true);
  const TRVItemList* items = doc.Items();
  EXPECT_EQ(doc.DrawItems.GetString(0, items), u"hello ");
  EXPECT_EQ(doc.DrawItems.GetString(1, items), u"world");
  EXPECT_EQ(doc.DrawItems.GetRightString(1, items, 3), u"rld");
  EXPECT_EQ(doc.DrawItems.GetSubString(0, items, 2, 3), u"ell");
  EXPECT_EQ(doc.DrawItems.GetSubString(0, items, 5, 10), u"o ");  // cut at the draw item's end
  EXPECT_EQ(doc.DrawItems.GetSubString(1, items, 6, 2), u"");
  // A draw item that claims more than its item holds reads no further than the text.
  doc.DrawItems[1]->TextLength = 50;
  EXPECT_EQ(doc.DrawItems.GetString(1, items), u"world");
}

// ---- floating boxes over lines

// Lines of draw items with floating boxes: line starts, boxes with their bottoms.
class FloatingTest : public testing::Test {
 protected:
  TRVFloatingDrawLineInfo* Box(Integer bottom, TRVDItemFloatingType type = rvdifLeft, bool lineStart = false,
                               bool aboveUsed = true, Integer left = 0, Integer width = 100) {
    auto* b = new TRVFloatingDrawLineInfo();
    b->FromNewLine = lineStart;
    b->FloatingAboveUsed = aboveUsed;
    b->FloatType = type;
    b->FloatLeft = left;
    b->FloatWidth = width;
    b->FloatTop = 0;
    b->FloatHeight = bottom;
    Lines.Insert(Lines.Count(), b);
    return b;
  }
  TRVDrawLineInfo* Line(Integer top, bool aboveUsed) {
    auto* d = new TRVDrawLineInfo(0, top, 10, 10, 0, true);
    d->FloatingAboveUsed = aboveUsed;
    Lines.Insert(Lines.Count(), d);
    return d;
  }
  ~FloatingTest() override { Lines.FreeAndClear(); }
  TRVDrawLines Lines;
};

TEST_F(FloatingTest, BoxesReachingALineAreFoundUpToALineTheyDoNotReach) {
  Box(500);              // 0: before the stop, never found
  Line(100, false);      // 1: a line that no earlier box reaches stops every walk
  Box(200);              // 2
  Box(149);              // 3: ends just above 150
  Line(150, true);       // 4
  Box(150);              // 5
  Line(300, true);       // 6
  EXPECT_EQ(Lines.FindFirstFloatingAboveDrawItem(4, 0, 0, false), 2);
  EXPECT_EQ(Lines.FindFirstFloatingAboveDrawItem(6, 0, 0, false), -1);
  EXPECT_EQ(Lines.FindFirstFloatingAboveDrawItem(6, 3, 150, true), 5);
  TRVIntegerList found;
  Lines.AssignFloatingAboveDrawItem(4, &found);  // Y - 1 = 149 keeps box 3
  EXPECT_EQ(found.Count(), 2);
  EXPECT_EQ(found[0], 2);
  EXPECT_EQ(found[1], 3);
  TRVIntegerList crossing;
  Lines.AssignFloatingCrossingY(151, 7, &crossing);
  ASSERT_EQ(crossing.Count(), 2);
  EXPECT_EQ(crossing[0], 2);
  EXPECT_EQ(crossing[1], 5);

  TRVFloatingDrawItems floats;
  floats.FillFloatingAboveDrawItem(4, &Lines);
  ASSERT_EQ(floats.Count(), 2);
  EXPECT_EQ(floats[0], Lines[2]);
  EXPECT_EQ(floats[1], Lines[3]);
  // Removing keeps a box whose bottom is Y itself.
  TRVFloatingDrawItems::RemoveNonOverlapping(&floats, 149);
  EXPECT_EQ(floats.Count(), 2);
  TRVIntegerList marks;
  marks.InitWith(1, 2);
  TRVFloatingDrawItems::MarkNonOverlapping(&floats, 150, &marks);
  EXPECT_EQ(marks[0], 1);
  EXPECT_EQ(marks[1], 0);
  EXPECT_EQ(TRVFloatingDrawItems::GetFloatBottom(&floats), 200);
  TRVFloatingDrawItems::RemoveNonOverlapping(&floats, 150);
  ASSERT_EQ(floats.Count(), 1);
  EXPECT_EQ(floats[0], Lines[2]);
  // Nothing to do without a list.
  TRVFloatingDrawItems::RemoveNonOverlapping(nullptr, 0);
  TRVFloatingDrawItems::MarkNonOverlapping(nullptr, 0, &marks);
  EXPECT_EQ(TRVFloatingDrawItems::GetFloatBottom(nullptr), 0);
  TRVFloatingDrawItems empty;
  EXPECT_EQ(TRVFloatingDrawItems::GetFloatBottom(&empty), 0);
}

// A line of the text area 10 .. 510 proposed at (10, Y 50, width 500) among boxes.
struct TFit {
  Integer Y = 50, Left = 10, Width = 500;
};

TFit Fit(TRVFloatingDrawItems* floats, Integer minWidth, bool clearLeft = false, bool clearRight = false,
         bool allowDelete = true, const TRVDrawLines* ignore = nullptr) {
  TFit f;
  TRVFloatingDrawItems::AdjustLineSize(floats, 10, minWidth, 510, f.Y, f.Left, f.Width, allowDelete, clearLeft,
                                       clearRight, ignore);
  return f;
}

TEST_F(FloatingTest, LinesFitBetweenBoxes) {
  TRVFloatingDrawLineInfo* left = Box(100, rvdifLeft, false, true, 10, 100);  // right edge 110
  TRVFloatingDrawItems floats;
  floats.Insert(0, left);
  TFit f = Fit(&floats, 50);
  EXPECT_EQ(f.Y, 50);
  EXPECT_EQ(f.Left, 110);
  EXPECT_EQ(f.Width, 400);
  ASSERT_EQ(floats.Count(), 1);

  // Clearing the box, or too little room beside it, moves the line below the box.
  for (TFit g : {Fit(&floats, 50, true), [&] {
                   TRVFloatingDrawItems again;
                   again.Insert(0, left);
                   return Fit(&again, 450);
                 }()}) {
    EXPECT_EQ(g.Y, 101);
    EXPECT_EQ(g.Left, 10);
    EXPECT_EQ(g.Width, 500);
  }
  EXPECT_EQ(floats.Count(), 0);  // the box above the line left the list

  // A box that clearing ignores narrows the line instead.
  TRVFloatingDrawItems ignoring;
  ignoring.Insert(0, left);
  TRVFloatingDrawItems ignore;
  ignore.Insert(0, left);
  TFit h = Fit(&ignoring, 50, true, false, true, &ignore);
  EXPECT_EQ(h.Y, 50);
  EXPECT_EQ(h.Left, 110);

  // Without deleting, the list is left as it was.
  TRVFloatingDrawItems kept;
  kept.Insert(0, left);
  TFit k = Fit(&kept, 50, true, false, false);
  EXPECT_EQ(k.Y, 101);
  EXPECT_EQ(kept.Count(), 1);

  TFit none = Fit(nullptr, 50);
  EXPECT_EQ(none.Left, 10);
  EXPECT_EQ(none.Width, 500);
}

TEST_F(FloatingTest, BoxesOnBothSidesAndEarlierBoxesThatReachFurther) {
  TRVFloatingDrawLineInfo* right = Box(80, rvdifRight, false, true, 400, 110);  // 400 .. 510
  TRVFloatingDrawLineInfo* wide = Box(90, rvdifLeft, false, true, 10, 200);     // to 210
  TRVFloatingDrawLineInfo* narrow = Box(120, rvdifLeft, false, true, 10, 50);   // to 60, latest
  TRVFloatingDrawItems floats;
  for (auto* b : {right, wide, narrow}) floats.Insert(floats.Count(), b);
  // The latest left box is narrower than an earlier one: the line goes below the earlier one,
  // where the right box has ended too, and then sits beside the narrow box.
  TFit f = Fit(&floats, 50);
  EXPECT_EQ(f.Y, 91);
  EXPECT_EQ(f.Left, 60);
  EXPECT_EQ(f.Width, 450);

  TRVFloatingDrawItems rightOnly;
  rightOnly.Insert(0, right);
  TFit r = Fit(&rightOnly, 50);
  EXPECT_EQ(r.Left, 10);
  EXPECT_EQ(r.Width, 390);
  TRVFloatingDrawItems clearing;
  clearing.Insert(0, right);
  EXPECT_EQ(Fit(&clearing, 50, false, true).Y, 81);
}

}  // namespace
