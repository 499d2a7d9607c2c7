// Selection queries: when a selection exists, what single item it covers, where it may start,
// which items, draw items and paragraphs it holds, what a draw item is in its line and paragraph,
// selecting lines and controls, and protection before typing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "Graphics.h"
#include "LayoutTestDocs.h"
#include "RVFontInfo.h"
#include "RVGraphicItem.h"
#include "RVParaInfo.h"
#include "RVScroll.h"

namespace {

// An item of a chosen kind with no behaviour of its own (a list marker for StyleNo -11).
class TKindItem : public TCustomRVItemInfo {
 public:
  TKindItem(TCustomRVData* data, Integer styleNo) : TCustomRVItemInfo(data) { StyleNo = styleNo; }
};

int GBeeps = 0;

struct TSelectionBounds {
  Integer StartNo, StartOffs, EndNo, EndOffs;
  bool operator==(const TSelectionBounds&) const = default;
};
std::ostream& operator<<(std::ostream& os, const TSelectionBounds& b) {
  return os << "(" << b.StartNo << ", " << b.StartOffs << ")-(" << b.EndNo << ", " << b.EndOffs << ")";
}

class SelectionQueryTest : public testing::Test {
 protected:
  SelectionQueryTest() {
    GBeeps = 0;
    oldBeep = RVBeepHook;
    RVBeepHook = [] { ++GBeeps; };
  }
  ~SelectionQueryTest() override { RVBeepHook = oldBeep; }

  TSelectionBounds Bounds(TCustomRVFormattedData& d) {
    TSelectionBounds b{};
    d.GetSelectionBounds(b.StartNo, b.StartOffs, b.EndNo, b.EndOffs, true);
    return b;
  }

  TRVStyle style;
  TTestFormattedData doc{&style};
  void (*oldBeep)() = nullptr;
};

// ---- when a selection exists

TEST_F(SelectionQueryTest, PositionsAtOneCaretPlaceAreNoSelection) {
  doc.AddNL(u"ab", 0, 0);
  doc.AddNL(u"cd", 0, -1);
  doc.AddNL(u"ef", 0, 0);
  auto* br = doc.Items()->At(2);
  br->SetBR(true);
  doc.FormatNow();
  ASSERT_EQ(doc.DrawItems.Count(), 3);
  ASSERT_FALSE(doc.DrawItems[1]->FromNewLine);
  ASSERT_TRUE(doc.DrawItems[2]->FromNewLine);

  // The end of "ab" and the start of "cd" on the same line: one caret place. Asked without a
  // reset, the start joins the end, where a caret stands, so that an edit there moves both; while
  // the mouse is selecting, its anchor stays.
  doc.SetSelectionBounds(0, 3, 1, 1);
  doc.State.Include(rvstMakingSelection);
  EXPECT_FALSE(doc.SelectionExists(false, false));
  EXPECT_EQ((std::vector<Integer>{doc.FSelStartNo, doc.FSelStartOffs}), (std::vector<Integer>{0, 3}));
  doc.State.Exclude(rvstMakingSelection);
  EXPECT_FALSE(doc.SelectionExists(false, false));
  EXPECT_EQ((std::vector<Integer>{doc.FSelStartNo, doc.FSelStartOffs, doc.FSelEndNo, doc.FSelEndOffs}),
            (std::vector<Integer>{1, 1, 1, 1}));
  // The same backwards.
  doc.SetSelectionBounds(1, 1, 0, 3);
  EXPECT_FALSE(doc.SelectionExists(false, false));
  EXPECT_EQ((std::vector<Integer>{doc.FSelStartNo, doc.FSelStartOffs, doc.FSelEndNo, doc.FSelEndOffs}),
            (std::vector<Integer>{0, 3, 0, 3}));
  // The end of "cd" and the start of "ef" on the next line: two places.
  doc.SetSelectionBounds(1, 3, 2, 1);
  EXPECT_TRUE(doc.SelectionExists(true, false));
  EXPECT_TRUE(doc.IsDrawItemInsideSelection(2, 1, true));
  EXPECT_FALSE(doc.IsDrawItemInsideSelection(2, 1, false));
  // A selection made backwards counts as well.
  doc.SetSelectionBounds(2, 2, 0, 2);
  EXPECT_TRUE(doc.SelectionExists(true, false));

  // Equal positions: none; while the mouse is selecting they stay, otherwise AllowReset removes
  // them.
  doc.SetSelectionBounds(0, 2, 0, 2);
  doc.State.Include(rvstMakingSelection);
  EXPECT_FALSE(doc.SelectionExists(true, false));
  EXPECT_EQ(doc.FSelStartNo, 0);
  doc.State.Exclude(rvstMakingSelection);
  EXPECT_FALSE(doc.SelectionExists(false, false));
  EXPECT_EQ(doc.FSelStartNo, 0);
  EXPECT_FALSE(doc.SelectionExists(true, false));
  EXPECT_EQ(doc.FSelStartNo, -1);
  EXPECT_EQ(doc.FSelEndNo, -1);

  // Bounds left from an older layout are none.
  doc.FSelStartNo = 0;
  doc.FSelEndNo = 7;
  EXPECT_FALSE(doc.SelectionExists(false, false));
}

// An item holding a selection of its own (a table with selected cells).
class TPartialItem : public TCustomRVItemInfo {
 public:
  explicit TPartialItem(TCustomRVData* data) : TCustomRVItemInfo(data) { StyleNo = -100; }
  bool PartiallySelected() const override { return Selected; }
  bool Selected = true;
};

TEST_F(SelectionQueryTest, APartiallySelectedItemCountsWhenAsked) {
  doc.AddNL(u"ab", 0, 0);
  auto item = std::make_unique<TPartialItem>(&doc);
  TPartialItem* partial = item.get();
  doc.AddItem(u"", std::move(item));
  doc.EditPointerState().PartialSelectedItem = partial;
  EXPECT_TRUE(doc.SelectionExists(false, true));
  EXPECT_FALSE(doc.SelectionExists(false, false));
  partial->Selected = false;
  EXPECT_FALSE(doc.SelectionExists(false, true));
  doc.EditPointerState().PartialSelectedItem = nullptr;
}

// ---- what is selected

TEST_F(SelectionQueryTest, TheSingleSelectedItem) {
  doc.AddNL(u"ab", 0, 0);
  TBitmap* bmp = BlankPicture(20, 20);
  doc.AddPicture(u"", bmp, -1);
  doc.AddNL(u"cd", 0, -1);
  doc.FormatNow();
  struct TCase {
    TSelectionBounds Selection;
    Integer Expected;
  };
  const TCase cases[] = {
      {{1, 0, 1, 1}, 1},  // the picture itself
      {{0, 3, 2, 1}, 1},  // from the end of "ab" to the start of "cd"
      {{0, 1, 1, 0}, 0},  // "ab" up to the picture
      {{0, 3, 1, 1}, 1},  // from the end of "ab" over the picture
      {{0, 2, 2, 1}, -1},
      {{0, 1, 0, 3}, 0},
      {{0, 1, 0, 2}, -1},
      {{1, 1, 2, 3}, 2},
      {{0, 1, 2, 3}, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Selection);
    doc.SetSelectionBounds(c.Selection.StartNo, c.Selection.StartOffs, c.Selection.EndNo, c.Selection.EndOffs);
    TCustomRVData* data = nullptr;
    Integer itemNo = -2;
    EXPECT_EQ(doc.GetSingleSelectedItem(data, itemNo), c.Expected >= 0);
    EXPECT_EQ(itemNo, c.Expected);
    EXPECT_EQ(data, &doc);
    EXPECT_EQ(doc.GetSelectedImage(), c.Expected == 1 ? bmp : nullptr);
  }
  doc.Deselect(nullptr, false);
  TCustomRVData* data = nullptr;
  Integer itemNo = 0;
  EXPECT_FALSE(doc.GetSingleSelectedItem(data, itemNo));
  EXPECT_EQ(itemNo, -1);
  EXPECT_EQ(doc.GetSelectedImage(), nullptr);
}

TEST_F(SelectionQueryTest, ASelectionDoesNotBeginOrEndOnAListMarker) {
  doc.AddItem(u"", std::make_unique<TKindItem>(&doc, -11));
  doc.AddNL(u"text", 0, -1);
  doc.AddNL(u"more", 0, 0);
  AddDrawItem(doc, 0, 0, 0, true);
  AddDrawItem(doc, 1, 1, 4, false);
  AddDrawItem(doc, 2, 1, 4, true);
  doc.SetSelectionBounds(0, 0, 2, 3);
  EXPECT_EQ(Bounds(doc), (TSelectionBounds{1, 1, 2, 3}));
  EXPECT_EQ(doc.FSelStartNo, 1);
  EXPECT_EQ(doc.FSelStartOffs, 1);
  // Backwards, the moving end too.
  doc.SetSelectionBounds(2, 3, 0, 1);
  EXPECT_EQ(doc.FSelEndNo, 1);
  EXPECT_EQ(doc.FSelEndOffs, 1);
  // The text after a marker starts its line as far as the caret is concerned, and selected
  // whole it is a whole paragraph.
  EXPECT_TRUE(doc.IsDrawItemFromNewLine(1));
  doc.SetSelectionBounds(1, 1, 1, 5);
  EXPECT_TRUE(doc.IsWholeParagraphSelection());
  // A marker as the last item stays.
  TTestFormattedData last(&style);
  last.AddNL(u"x", 0, 0);
  last.AddItem(u"", std::make_unique<TKindItem>(&last, -11));
  AddDrawItem(last, 0, 1, 1, true);
  AddDrawItem(last, 1, 0, 0, false);
  last.SetSelectionBounds(0, 1, 1, 1);
  EXPECT_EQ(Bounds(last), (TSelectionBounds{0, 1, 1, 1}));
}

TEST_F(SelectionQueryTest, OffsetsAreHeldInsideTheirDrawItems) {
  doc.AddNL(u"abc", 0, 0);
  doc.AddPicture(u"", BlankPicture(10, 10), -1);
  doc.FormatNow();
  doc.SetSelectionBounds(0, -4, 1, 9);
  EXPECT_EQ(Bounds(doc), (TSelectionBounds{0, 1, 1, 1}));
}

TEST_F(SelectionQueryTest, ItemsParagraphsAndTheSelection) {
  doc.AddNL(u"one", 0, 0);
  doc.AddNL(u"two", 0, -1);
  doc.AddNL(u"three", 0, 0);
  doc.AddNL(u"four", 0, 0);
  doc.FormatNow();
  ASSERT_EQ(doc.DrawItems.Count(), 4);
  doc.SetSelectionBounds(0, 2, 2, 3);
  struct TCase {
    Integer ItemNo, Offs;
    bool Inclusive, Exclusive;
  };
  for (const TCase& c : {TCase{0, 1, false, false}, TCase{0, 2, true, false}, TCase{0, 3, true, true},
                         TCase{1, 1, true, true}, TCase{2, 3, true, false}, TCase{2, 4, false, false},
                         TCase{3, 1, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.ItemNo << ", " << c.Offs);
    EXPECT_EQ(doc.Item_InsideSelection(c.ItemNo, c.Offs, true), c.Inclusive);
    EXPECT_EQ(doc.Item_InsideSelection(c.ItemNo, c.Offs, false), c.Exclusive);
  }
  EXPECT_TRUE(doc.IsMultiParagraphSelection());
  EXPECT_FALSE(doc.IsWholeParagraphSelection());
  // Within one paragraph of two items.
  doc.SetSelectionBounds(0, 1, 1, 4);
  EXPECT_FALSE(doc.IsMultiParagraphSelection());
  EXPECT_TRUE(doc.IsWholeParagraphSelection());
  doc.SetSelectionBounds(0, 1, 1, 3);
  EXPECT_FALSE(doc.IsWholeParagraphSelection());
  doc.SetSelectionBounds(1, 1, 2, 6);
  EXPECT_TRUE(doc.IsMultiParagraphSelection());
  EXPECT_FALSE(doc.IsWholeParagraphSelection());
  doc.SetSelectionBounds(2, 1, 3, 5);
  EXPECT_TRUE(doc.IsWholeParagraphSelection());
  // An empty selection holds nothing.
  doc.SetSelectionBounds(1, 2, 1, 2);
  EXPECT_FALSE(doc.Item_InsideSelection(1, 2, true));
  doc.Deselect(nullptr, false);
  EXPECT_FALSE(doc.Item_InsideSelection(1, 2, true));
  EXPECT_FALSE(doc.IsMultiParagraphSelection());
  EXPECT_FALSE(doc.IsWholeParagraphSelection());
}

// ---- draw items in lines and paragraphs

TEST_F(SelectionQueryTest, WhatADrawItemIsInItsLineAndParagraph) {
  // "aaa bbb" wrapped after its space (not displayed), "cc" going on, "dd" a new paragraph, "ee"
  // a new line in it.
  doc.AddNL(u"aaa bbb", 0, 0);
  doc.AddNL(u"cc", 0, -1);
  doc.AddNL(u"dd", 0, 0);
  doc.AddNL(u"ee", 0, 0);
  doc.Items()->At(3)->SetBR(true);
  AddDrawItem(doc, 0, 1, 3, true);
  AddDrawItem(doc, 0, 5, 3, true);
  AddDrawItem(doc, 1, 1, 2, false);
  AddDrawItem(doc, 2, 1, 2, true);
  AddDrawItem(doc, 3, 1, 2, true);
  using TQuery = bool (TCustomRVFormattedData::*)(Integer);
  struct TRow {
    const char* Name;
    TQuery Query;
    std::vector<bool> Expected;  // draw items 0 .. 4
  };
  const TRow rows[] = {
      {"item start", &TCustomRVFormattedData::IsDrawItemItemStart, {true, false, true, true, true}},
      {"paragraph start", &TCustomRVFormattedData::IsDrawItemParaStart, {true, false, false, true, false}},
      {"section start", &TCustomRVFormattedData::IsDrawItemParaSectionStart, {true, false, false, true, true}},
      {"paragraph end", &TCustomRVFormattedData::IsDrawItemParaEnd, {false, false, true, false, true}},
      {"section end", &TCustomRVFormattedData::IsDrawItemParaSectionEnd, {false, false, true, true, true}},
      {"from a new line", &TCustomRVFormattedData::IsDrawItemFromNewLine, {true, true, false, true, true}},
      {"last on a wrapped line", &TCustomRVFormattedData::IsDrawItemLastOnWrappedLine,
       {true, false, false, false, false}},
      {"second line", &TCustomRVFormattedData::IsDrawItemStartsTheSecondParaLine, {false, true, false, false, true}},
      {"last line", &TCustomRVFormattedData::IsDrawItemStartsTheLastParaLine, {false, true, false, false, true}},
      {"undisplayed text after", &TCustomRVFormattedData::IsDrawItemFollowedByUndisplayedText,
       {true, false, false, false, false}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    for (Integer d = 0; d < 5; ++d) EXPECT_EQ((doc.*row.Query)(d), row.Expected[static_cast<size_t>(d)]) << d;
    EXPECT_FALSE((doc.*row.Query)(5));
  }
  EXPECT_TRUE(doc.IsDrawItemParaEnd(-1));
  EXPECT_TRUE(doc.IsDrawItemParaSectionEnd(-1));
  EXPECT_EQ(doc.GetDrawItemStyle(2), 0);
  EXPECT_EQ(doc.GetDrawItemStyle(9), -1);

  // Without draw items nothing is anything, and selecting a line changes nothing.
  TTestFormattedData empty(&style);
  empty.AddNL(u"x", 0, 0);
  for (const TRow& row : rows)
    for (Integer d : {-1, 0, 1}) EXPECT_FALSE((empty.*row.Query)(d)) << row.Name << " " << d;
  empty.SelectLine(0, 1);
  EXPECT_EQ(empty.FSelStartNo, -1);
  EXPECT_EQ(empty.SelectEvents, 0);
}

TEST_F(SelectionQueryTest, SelectLineTakesTheWholeLine) {
  doc.AddNL(u"aaa bbb", 0, 0);
  doc.AddNL(u"cc", 0, -1);
  doc.AddNL(u"dd", 0, 0);
  AddDrawItem(doc, 0, 1, 3, true);
  AddDrawItem(doc, 0, 5, 3, true);
  AddDrawItem(doc, 1, 1, 2, false);
  AddDrawItem(doc, 2, 1, 2, true);
  doc.SelectLine(0, 2);
  EXPECT_EQ(Bounds(doc), (TSelectionBounds{0, 1, 0, 4}));
  doc.SelectLine(1, 2);
  EXPECT_EQ(Bounds(doc), (TSelectionBounds{0, 5, 1, 3}));
  // The last line ends with the last draw item.
  doc.SelectLine(2, 1);
  EXPECT_EQ(Bounds(doc), (TSelectionBounds{2, 1, 2, 3}));
}

// ---- controls

TEST_F(SelectionQueryTest, SelectControlSelectsItsItemWhole) {
  auto* owner = new TControl(nullptr);
  auto* other = new TControl(nullptr);
  doc.AddNL(u"before", 0, 0);
  doc.AddControl(u"", owner, -1);
  AddDrawItem(doc, 0, 1, 6, true);
  AddDrawItem(doc, 1, 0, 0, false);
  EXPECT_FALSE(doc.SelectControl(other));
  EXPECT_EQ(doc.FSelStartNo, -1);
  EXPECT_TRUE(doc.SelectControl(owner));
  EXPECT_EQ(Bounds(doc), (TSelectionBounds{1, 0, 1, 1}));
  delete other;
}

// ---- protection

TEST_F(SelectionQueryTest, WhereTextMayBeTyped) {
  const Integer sticking = style.TextStyles()->Count();
  style.TextStyles()->Add()->SetProtection({rvprSticking});
  const Integer modify = style.TextStyles()->Count();
  style.TextStyles()->Add()->SetProtection({rvprModifyProtect, rvprStickToBottom});
  const Integer top = style.TextStyles()->Count();
  style.TextStyles()->Add()->SetProtection({rvprStickToTop});
  const Integer readOnly = style.ParaStyles()->Count();
  style.ParaStyles()->Add()->SetOptions({rvpaoReadOnly});
  style.SetUseSound(true);

  doc.AddNL(u"xx", sticking, 0);
  doc.AddNL(u"yy", sticking, -1);
  doc.AddNL(u"zz", modify, -1);
  doc.AddNL(u"ro", 0, readOnly);
  doc.AddNL(u"end", modify, 0);
  struct TCase {
    Integer ItemNo, Offs;
    bool Allowed;
  };
  for (const TCase& c : {
           TCase{1, 1, false},  // between two sticking items
           TCase{0, 3, false},  // the same place from the other side
           TCase{0, 2, true},   // inside a sticking item
           TCase{2, 2, false},  // inside a modify-protected item
           TCase{2, 1, true},   // before it (its neighbour does not stick to it)
           TCase{3, 2, false},  // in a read-only paragraph
           TCase{4, 4, false},  // after the last item, which sticks to the bottom
           TCase{0, 1, true},   // before the first, which does not stick to the top
           TCase{7, 1, false},
       }) {
    SCOPED_TRACE(testing::Message() << c.ItemNo << ", " << c.Offs);
    EXPECT_EQ(doc.CanInsertHere(c.ItemNo, c.Offs), c.Allowed);
  }
  // Refusals there are silent; asking IsSticking aloud beeps.
  EXPECT_EQ(GBeeps, 0);
  EXPECT_TRUE(doc.IsSticking(0, false));
  EXPECT_EQ(GBeeps, 1);
  EXPECT_FALSE(doc.IsSticking(1, false));
  EXPECT_FALSE(doc.IsSticking(-1, false));
  EXPECT_FALSE(doc.IsSticking(-2, false));
  EXPECT_EQ(GBeeps, 1);
  doc.Items()->At(0)->StyleNo = top;
  EXPECT_TRUE(doc.IsSticking(-1, true));
  EXPECT_FALSE(doc.CanInsertHere(0, 1));

  EXPECT_TRUE(doc.IsItemParaProtected(3));
  EXPECT_FALSE(doc.IsItemParaProtected(2));
  EXPECT_TRUE(doc.IsParaProtected(readOnly, rvpaoReadOnly));
  EXPECT_FALSE(doc.IsParaProtected(99, rvpaoReadOnly));
}

TEST_F(SelectionQueryTest, ObjectsAreProtectedByTheirTextStyleAndTheirOwnFlag) {
  const Integer modify = style.TextStyles()->Count();
  style.TextStyles()->Add()->SetProtection({rvprModifyProtect});
  doc.AddPicture(u"", BlankPicture(5, 5), 0);
  doc.AddTab(modify, 0);
  EXPECT_FALSE(doc.IsProtected(0, rvprDeleteProtect));
  doc.Items()->At(0)->SetExtraIntProperty(rvepDeleteProtect, 1);
  EXPECT_TRUE(doc.IsProtected(0, rvprDeleteProtect));
  EXPECT_FALSE(doc.IsProtected(0, rvprModifyProtect));
  EXPECT_TRUE(doc.IsProtected(1, rvprModifyProtect));
  EXPECT_FALSE(doc.IsProtected(1, rvprDeleteProtect));
  EXPECT_FALSE(doc.IsProtected(5, rvprDeleteProtect));
}

}  // namespace

namespace {

// ---- words and items under a point

class WordAtTest : public SelectionQueryTest {
 protected:
  // The client point inside the character after offset Offs of draw item D (one pixel right of
  // its caret place, halfway down the line).
  TPoint InsideAfter(TCustomRVFormattedData& d, Integer D, Integer Offs, TPoint Shift = TPoint(0, 0)) {
    Integer x, top, bottom;
    d.GetCoordsOfDrawItem(D, Offs, x, top, bottom);
    return TPoint(x + 1 + Shift.X, (top + bottom) / 2 + Shift.Y);
  }
  struct TWord {
    bool Found;
    std::u16string Word;
    Integer StyleNo, ItemNo, Offs;
    TCustomRVData* Data;
  };
  TWord WordAt(TCustomRVFormattedData& d, TPoint p) {
    TWord w{false, u"?", 99, 99, 99, nullptr};
    w.Found = d.FindWordAt(w.Word, p.X, p.Y, w.StyleNo, w.ItemNo, w.Offs, w.Data);
    return w;
  }
};

TEST_F(WordAtTest, TheWordUnderAPoint) {
  doc.AddNL(u"hello world", 0, 0);
  doc.AddPicture(u"pic", BlankPicture(20, 20), -1);
  doc.FormatNow();
  TWord w = WordAt(doc, InsideAfter(doc, 0, 9));  // on the "r"
  EXPECT_TRUE(w.Found);
  EXPECT_EQ(w.Word, u"world");
  EXPECT_EQ(w.Offs, 7);
  EXPECT_EQ(w.ItemNo, 0);
  EXPECT_EQ(w.StyleNo, 0);
  EXPECT_EQ(w.Data, &doc);
  w = WordAt(doc, InsideAfter(doc, 0, 1));
  EXPECT_EQ(w.Word, u"hello");
  EXPECT_EQ(w.Offs, 1);
  // On a delimiter: found, but no word.
  w = WordAt(doc, InsideAfter(doc, 0, 6));
  EXPECT_TRUE(w.Found);
  EXPECT_EQ(w.Word, u"");
  // On a picture: its text and its kind.
  w = WordAt(doc, InsideAfter(doc, 1, 0));
  EXPECT_TRUE(w.Found);
  EXPECT_EQ(w.Word, u"pic");
  EXPECT_EQ(w.StyleNo, -3);
  EXPECT_EQ(w.ItemNo, 1);
  // Beside the line: nothing.
  EXPECT_FALSE(WordAt(doc, TPoint(1000, 10)).Found);
  TCustomRVData* data = nullptr;
  Integer itemNo = 5;
  TRVUnicodeString word = u"x";
  doc.GetWordAt(1000, 10, data, itemNo, word);
  EXPECT_EQ(itemNo, -1);
  EXPECT_EQ(word, u"");
  // The scroll position moves the document under the client point.
  doc.VOffs = 50;
  const TPoint r = InsideAfter(doc, 0, 9, TPoint(0, -50));
  EXPECT_EQ(WordAt(doc, r).Word, u"world");
  doc.VOffs = 0;

  // Selecting the word: only when selection is allowed; an object whole.
  doc.SelectWordAt(InsideAfter(doc, 0, 9).X, InsideAfter(doc, 0, 9).Y);
  EXPECT_EQ(doc.FSelStartNo, -1);
  doc.Options = {rvoAllowSelection};
  doc.SelectWordAt(InsideAfter(doc, 0, 9).X, InsideAfter(doc, 0, 9).Y);
  EXPECT_EQ(Bounds(doc), (TSelectionBounds{0, 7, 0, 12}));
  doc.SelectWordAt(InsideAfter(doc, 1, 0).X, InsideAfter(doc, 1, 0).Y);
  EXPECT_EQ(Bounds(doc), (TSelectionBounds{1, 0, 1, 1}));
}

TEST_F(WordAtTest, WordsAndItemsInsideSubDocuments) {
  doc.AddNL(u"before", 0, 0);
  TTestCellsItem* item = AddCellsItem(doc, 2);
  item->Cell(0)->AddNL(u"alpha beta", 0, 0);
  item->Cell(1)->AddNL(u"gamma", 0, 0);
  doc.FormatNow();
  item->FormatCells();
  TTestCellData* cell = item->Cell(1);
  const TRect box = item->CellBox(1);
  TWord w = WordAt(doc, InsideAfter(*cell, 0, 2, TPoint(box.Left, box.Top)));
  EXPECT_TRUE(w.Found);
  EXPECT_EQ(w.Data, cell);
  EXPECT_EQ(w.Word, u"gamma");
  EXPECT_EQ(w.ItemNo, 0);
  EXPECT_EQ(w.Offs, 1);
  const TRect first = item->CellBox(0);
  EXPECT_EQ(WordAt(doc, InsideAfter(*item->Cell(0), 0, 8, TPoint(first.Left, first.Top))).Word, u"beta");

  // Items: in a cell, or on the item between its cells.
  TCustomRVData* data = nullptr;
  Integer itemNo = -5, offs = -5;
  bool onOwner = true;
  const TPoint inGamma = InsideAfter(*cell, 0, 3, TPoint(box.Left, box.Top));
  doc.GetItemAtEx(inGamma.X, inGamma.Y, data, itemNo, offs, true, false, onOwner, false, true);
  EXPECT_EQ(data, cell);
  EXPECT_EQ(itemNo, 0);
  EXPECT_EQ(offs, 3);
  EXPECT_FALSE(onOwner);
  const Integer gapX = first.Right + 1, midY = (box.Top + box.Bottom) / 2;
  doc.GetItemAtEx(gapX, midY, data, itemNo, offs, true, false, onOwner, false, true);
  EXPECT_EQ(data, &doc);
  EXPECT_EQ(itemNo, 1);
  EXPECT_TRUE(onOwner);
  // Asking for the closest document finds a cell from the gap too.
  doc.GetItemAtEx(gapX, midY, data, itemNo, offs, false, true, onOwner, false, true);
  EXPECT_TRUE(data == item->Cell(0) || data == cell);
  EXPECT_FALSE(onOwner);
  // The strict item under a point of the document itself.
  doc.GetItemAt(gapX, midY, itemNo, offs);
  EXPECT_EQ(itemNo, 1);
  doc.GetItemAt(3000, 3000, itemNo, offs);
  EXPECT_EQ(itemNo, -1);
}

TEST_F(SelectionQueryTest, AChosenSubDocumentAnswersForItsRoot) {
  TTestFormattedData root(&style);
  root.AddNL(u"outer", 0, 0);
  TTestCellsItem* item = AddCellsItem(root, 2);
  TTestCellData* cell = item->Cell(0);
  cell->AddNL(u"ab", 0, 0);
  cell->AddPicture(u"", BlankPicture(8, 8), -1);
  root.FormatNow();
  item->FormatCells();
  root.SetSelectionBounds(0, 1, 0, 6);

  // The cell's own selection counts once it is chosen.
  cell->SetSelectionBounds(1, 0, 1, 1);
  root.Chosen = cell;
  EXPECT_TRUE(root.SelectionExists(false, false));
  TCustomRVData* data = nullptr;
  Integer itemNo = -1;
  ASSERT_TRUE(root.GetSingleSelectedItem(data, itemNo));
  EXPECT_EQ(data, cell);
  EXPECT_EQ(itemNo, 1);
  cell->SetSelectionBounds(0, 2, 0, 2);
  EXPECT_FALSE(root.SelectionExists(false, false));
  root.Chosen = nullptr;
  EXPECT_TRUE(root.SelectionExists(false, false));

  // Choosing: the owner item hears which of its documents; not in an editor, nor twice.
  item->Cell(1)->ChooseMe();
  EXPECT_EQ(item->Chosen, 1);
  item->Chosen = -1;
  root.Chosen = item->Cell(1);
  item->Cell(1)->ChooseMe();
  EXPECT_EQ(item->Chosen, -1);
  root.Chosen = nullptr;
  root.Flags = {rvflRootEditor};
  cell->ChooseMe();
  EXPECT_EQ(item->Chosen, -1);
  root.Flags = {};

  // A document whose owner item is selected in its parent is selected whole.
  EXPECT_FALSE(cell->Item_InsideSelection(0, 1, false));
  root.SetSelectionBounds(0, 1, 1, 1);
  EXPECT_TRUE(cell->Item_InsideSelection(0, 1, false));
}

TEST_F(SelectionQueryTest, SelectControlFindsControlsInSubDocuments) {
  auto* control = new TControl(nullptr);
  doc.AddNL(u"outer", 0, 0);
  TTestCellsItem* item = AddCellsItem(doc, 2);
  item->Cell(1)->AddNL(u"x", 0, 0);
  item->Cell(1)->AddControl(u"", control, -1);
  doc.FormatNow();
  item->FormatCells();
  EXPECT_TRUE(doc.SelectControl(control));
  EXPECT_EQ(doc.FSelStartNo, -1);
  EXPECT_EQ(Bounds(*item->Cell(1)), (TSelectionBounds{1, 0, 1, 1}));
}

}  // namespace

namespace {

// A viewer control in place of a cell: it shows a document of its own.
class TInplaceViewer : public TCustomRVControl {
 public:
  explicit TInplaceViewer(TCustomRVData* data) : Data(data) {}
  TCustomRVData* GetViewerRVData() override { return Data; }
  TCustomRVData* Data;
};

// A document that hears of deleted styles.
class TStylesListener : public TTestFormattedData {
 public:
  using TTestFormattedData::TTestFormattedData;
  void AfterDeleteStyles(TRVDeleteUnusedStylesData& Data) override {
    ++Heard;
    TTestFormattedData::AfterDeleteStyles(Data);
  }
  int Heard = 0;
};

// A document edited in place by a control.
class TEditedDoc : public TTestFormattedData {
 public:
  using TTestFormattedData::TTestFormattedData;
  TControl* GetInplaceEditor() override { return Editor; }
  TControl* Editor = nullptr;
};

TEST_F(SelectionQueryTest, AnInPlaceViewersDocumentAnswersAndHears) {
  TEditedDoc outer(&style);
  outer.AddNL(u"outer", 0, 0);
  outer.FormatNow();
  TStylesListener inner(&style);
  inner.AddNL(u"inner text", 0, 0);
  inner.VOffs = 0;
  inner.FormatNow();
  inner.SetSelectionBounds(0, 1, 0, 3);
  TInplaceViewer viewer(&inner);
  TRVDeleteUnusedStylesData data(true, true, true);
  outer.AfterDeleteStyles(data);
  EXPECT_EQ(inner.Heard, 0);
  EXPECT_EQ(outer.GetSelectionRect(), TRect(0, 0, outer.GetWidth(), outer.GetHeight()));
  outer.Editor = &viewer;
  outer.AfterDeleteStyles(data);
  EXPECT_EQ(inner.Heard, 1);
  EXPECT_EQ(outer.GetSelectionRect(), inner.GetSelectionRect());
  const TRVDrawLineInfo* d = inner.DrawItems[0];
  EXPECT_EQ(outer.GetSelectionRect(), TRect(d->Left, d->Top, d->Left + d->Width, d->Top + d->Height));
  // A control that shows no document passes nothing on.
  TCustomRVControl plain;
  outer.Editor = &plain;
  outer.AfterDeleteStyles(data);
  EXPECT_EQ(inner.Heard, 1);
}

TEST_F(SelectionQueryTest, TheSelectionBoxOfAChosenSubDocumentIsInItsRootsWindow) {
  TTestFormattedData root(&style);
  root.AddNL(u"outer", 0, 0);
  TTestCellsItem* item = AddCellsItem(root, 2);
  TTestCellData* cell = item->Cell(1);
  cell->AddNL(u"cell text", 0, 0);
  root.FormatNow();
  item->FormatCells();
  cell->SetSelectionBounds(0, 1, 0, 5);
  root.Chosen = cell;
  const TRect box = item->CellBox(1);
  const TRVDrawLineInfo* d = cell->DrawItems[0];
  const TRect inCell(d->Left, d->Top, std::min(d->Left + d->Width, item->CellWidth),
                     std::min(d->Top + d->Height, item->CellHeight));
  TRect expected = inCell;
  expected.Offset(box.Left, box.Top);
  EXPECT_EQ(root.GetSelectionRect(), expected);
}

}  // namespace
