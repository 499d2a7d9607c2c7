/*
 * Checks how a document's item list reacts to appended text, checkpoints, deletion, and the
 * copying, moving or sharing of items between documents. The tests build small documents on the
 * fixture's style sheet, then compare the items with an expected list or follow the checkpoint
 * links. A checkpoint added by name or tag waits in NotAddedCP until the next item takes it, so
 * the order of the Add calls decides which item owns it. Paragraph numbers work in a similar way:
 * -1 continues the current paragraph, while other values normally start a new one.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "DocTestKinds.h"
#include "DocTestShape.h"
#include "RVDataRootProps.h"
#include "RVClasses.h"
#include "RVErrors.h"

namespace {

class CRVDataTest : public testing::Test {
 protected:
  TTestKinds kinds;
  TRVStyle style;
  // Declared after style, whose address it takes, so the document is destroyed while its style
  // sheet still exists.
  TTestRVData doc{&style};
};

// ---- the paragraph rule

TEST_F(CRVDataTest, ParagraphRule) {
  doc.AddNL(u"first", 0, -1);  // empty document, -1: a paragraph in style 0
  doc.AddNL(u"same", 1, -1);   // continues
  doc.AddNL(u"next", 2, 1);    // a new paragraph
  doc.AddBreak();              // always its own paragraph in style 0
  doc.AddNL(u"after", -5, -1); // after a full-width item: a paragraph; negative style: MaxInt
  doc.SetAddParagraphMode(false);
  doc.AddNL(u"line", 0, 1);    // a new line instead
  // Each row gives style, paragraph, options and text. "after" was added with -1 but starts
  // paragraph 0, because the break above it cannot be continued. "line" keeps the paragraph number
  // 1 it was given although it is marked as a line break under paragraph 0.
  ExpectShape(doc, {{0, 0, {}, u"first"},
                    {1, 0, {rvioSameAsPrev}, u"same"},
                    {2, 1, {}, u"next"},
                    {-1, 0, {}, u""},
                    {MaxInt, 0, {}, u"after"},
                    {0, 1, {rvioBR}, u"line"}});
  // The cast relies on the break being item 3, which the shape above has just confirmed.
  auto* br = static_cast<TTestBreakItem*>(doc.Items()->At(3));
  EXPECT_EQ(br->Width, style.StandardPixelsToUnits(1));
  EXPECT_EQ(br->LineStyle, 0);
  EXPECT_EQ(br->Color, clNone);

  TTestRVData other(&style);
  other.SetAddParagraphMode(false);
  other.AddNL(u"x", 0, 2);  // into an empty document it still starts a paragraph
  ExpectShape(other, {{0, 2, {}, u"x"}});
}

// A marker needs an item after it in its own paragraph. Starting a new paragraph straight after
// one therefore inserts an empty text item first, in style 0 and with the marker's paragraph
// number 1, joined to it by rvioSameAsPrev.
TEST_F(CRVDataTest, MarkerIsNeverLastOfItsParagraph) {
  auto marker = RVCreateItemByStyleNo(-11, &doc);
  marker->ParaNo = 1;
  doc.AddItem(u"", std::move(marker));
  doc.AddNL(u"next para", 0, 0);
  ExpectShape(doc, {{-11, 1, {}, u""}, {0, 1, {rvioSameAsPrev}, u""}, {0, 0, {}, u"next para"}});
}

TEST_F(CRVDataTest, TabsBecomeSpaces) {
  style.SetSpacesInTab(2);
  doc.AddNL(u"a\tb", 0, 0);
  // The final false turns the conversion off, so this tab is stored as it is, while the one above
  // becomes two spaces.
  doc.AddNLW(u"c\td", 0, -1, {}, false);
  EXPECT_EQ(doc.Items()->GetItem(0), u"a  b");
  EXPECT_EQ(doc.Items()->GetItem(1), u"c\td");
}

TEST_F(CRVDataTest, TextSplitter) {
  // Both \r\n and \n\r count as a single paragraph end. The first piece takes paragraph 1 and the
  // later ones paragraph 0. U+2028 gives a new line and \f a page break. The literal is read up to
  // its null character, so "y" does not reach the document.
  doc.AddTextNL(u"one\r\ntwo\n\rthree\u2028four\fz\0y", 3, 1, 0);
  ExpectShape(doc, {{3, 1, {}, u"one"},
                    {3, 0, {}, u"two"},
                    {3, 0, {}, u"three"},
                    {3, 0, {rvioBR}, u"four"},
                    {3, 0, {rvioPageBreakBefore}, u"z"}});
  TTestRVData single(&style);
  // The block form keeps the whole text in paragraph 1: later lines become line breaks, and the
  // blank line between the two \r\n pairs survives as an empty item.
  single.AddTextBlockNLA("a\r\n\r\nb", 0, 1);
  ExpectShape(single, {{0, 1, {}, u"a"}, {0, 1, {rvioBR}, u""}, {0, 1, {rvioBR}, u"b"}});
  TTestRVData nul(&style);
  // The explicit length of 3 keeps the null character inside the string, unlike the literal above;
  // it is stored as a question mark.
  nul.AddTextNL(std::u16string(u"a\0b", 3), 0, 0, 0);
  EXPECT_EQ(nul.Items()->GetItem(0), u"a?b");
}

TEST_F(CRVDataTest, TabItems) {
  style.SetSpacesInTab(0);  // tabs are items of their own
  // Each tab becomes an item in style -12 with empty text. The leading tab opens paragraph 1, and
  // the one after \n opens paragraph 0, so the text that follows each of them continues its
  // paragraph.
  doc.AddTextNL(u"\ta\tb\n\tc", 2, 1, 0);
  ExpectShape(doc, {{-12, 1, {}, u""},
                    {2, 1, {rvioSameAsPrev}, u"a"},
                    {-12, 1, {rvioSameAsPrev}, u""},
                    {2, 1, {rvioSameAsPrev}, u"b"},
                    {-12, 0, {}, u""},
                    {2, 0, {rvioSameAsPrev}, u"c"}});
  // The item's own style number is taken up by the tab kind, so the text style it was added with
  // is kept separately.
  EXPECT_EQ(doc.Items()->At(0)->AssociatedTextStyleNo(), 2);
  doc.AddTab(4, -1);
  EXPECT_EQ(doc.Items()->At(6)->AssociatedTextStyleNo(), 4);
  EXPECT_TRUE(doc.Items()->At(6)->SameAsPrev());
  // A tab's style is renumbered with the text styles.
  std::unique_ptr<TRVIntegerList> map(TRVIntegerList::CreateEx(6, 0));
  // The list is indexed by old text style and holds the new one: entry 4 is 1, so the tab added
  // with style 4 must move to style 1.
  map->Put(4, 1);
  Integer index = 0;
  doc.Items()->At(6)->ChangeTextStyles(map.get(), nullptr, nullptr, index);
  EXPECT_EQ(doc.Items()->At(6)->AssociatedTextStyleNo(), 1);
  EXPECT_EQ(index, 1);
}

TEST_F(CRVDataTest, AddNLAUsesTheCodePageOfTheStyle) {
  style.TextStyles()->GetItem(1)->SetCharset(204);  // Cyrillic
  // The same byte goes in twice: Cyrillic style 1 decodes 0xC0 as U+0410, while style 0 gives
  // U+00C0.
  doc.AddNLA("\xC0", 1, 0);
  doc.AddNLA("\xC0", 0, 0);
  EXPECT_EQ(doc.Items()->GetItem(0), u"\u0410");
  EXPECT_EQ(doc.Items()->GetItem(1), u"\u00C0");
}

// ---- checkpoints

TEST_F(CRVDataTest, PendingCheckpoint) {
  // The result is the checkpoint's number. While "a" is pending the second call adds nothing: it
  // returns 0 again, the count stays at 1 and the name "b" is dropped.
  EXPECT_EQ(doc.AddNamedCheckpoint(u"a"), 0);
  EXPECT_EQ(doc.AddNamedCheckpoint(u"b"), 0);  // the first stays pending
  EXPECT_EQ(doc.CPCount, 1);
  EXPECT_EQ(doc.GetCheckpointNo(doc.NotAddedCP), 0);
  // A pending checkpoint has a number but no item yet, hence -1.
  EXPECT_EQ(doc.GetCheckpointItemNo(doc.NotAddedCP), -1);
  // The next item added takes the pending checkpoint over, which empties NotAddedCP without
  // changing the count.
  doc.AddNL(u"x", 0, 0);
  EXPECT_EQ(doc.NotAddedCP, nullptr);
  EXPECT_EQ(doc.CPCount, 1);
  TRVCPInfo* cp = doc.GetItemCheckpoint(0);
  ASSERT_NE(cp, nullptr);
  EXPECT_EQ(cp->Name, u"a");
  EXPECT_EQ(doc.GetCheckpointItemNo(cp), 0);
  EXPECT_EQ(doc.FindCheckpointByName(u"b"), nullptr);

  doc.AddCheckpointTag(u"t");
  EXPECT_EQ(doc.CPCount, 2);
  EXPECT_EQ(doc.GetCheckpointNo(doc.NotAddedCP), 1);
  // The pending checkpoint counts as the last in the chain, after those already held by items, so
  // next, previous, number and tag lookups reach it too.
  EXPECT_EQ(doc.GetNextCheckpoint(cp), doc.NotAddedCP);
  EXPECT_EQ(doc.GetNextCheckpoint(doc.NotAddedCP), nullptr);
  EXPECT_EQ(doc.GetPrevCheckpoint(doc.NotAddedCP), cp);
  EXPECT_EQ(doc.GetCheckpointByNo(1), doc.NotAddedCP);
  EXPECT_EQ(doc.FindCheckpointByTag(u"t"), doc.NotAddedCP);
  EXPECT_EQ(doc.GetLastCheckpoint(), doc.NotAddedCP);

  try {
    // With two checkpoints the valid numbers are 0 and 1, so 2 is the first one out of range.
    // ADD_FAILURE marks the path where nothing was thrown.
    doc.GetCheckpointByNo(2);
    ADD_FAILURE();
  } catch (const EVazeVedaError& e) {
    EXPECT_EQ(e.Message(), u"Invalid checkpoint index - 2");
  }
  try {
    doc.GetNextCheckpoint(nullptr);
    ADD_FAILURE();
  } catch (const EVazeVedaError& e) {
    EXPECT_EQ(e.Message(), u"Parameter can't be NIL");
  }
  // A checkpoint that does not belong to this document raises an error instead of getting a
  // number.
  TRVCPInfo stray;
  EXPECT_THROW(doc.GetCheckpointNo(&stray), EVazeVedaError);
}

TEST_F(CRVDataTest, CheckpointsStayInItemOrder) {
  for (int i = 0; i < 5; ++i) doc.AddNL(u"p", 0, 0);
  // Set in the order 3, 1, 4, 2 so that insertion is needed at the front, at the end and in the
  // middle of the chain.
  doc.SetCheckpointInfo(3, u"", u"c3", false);
  doc.SetCheckpointInfo(1, u"", u"c1", false);
  doc.SetCheckpointInfo(4, u"", u"c4", false);
  doc.SetCheckpointInfo(2, u"", u"c2", true);
  doc.SetCheckpointInfo(2, u"tag", u"c2b", false);  // updates the one there
  // Five calls give four checkpoints, because item 2 was set twice and its second call replaced
  // the name.
  EXPECT_EQ(doc.CPCount, 4);
  std::vector<TRVUnicodeString> names;
  for (TRVCPInfo* cp = doc.GetFirstCheckpoint(); cp; cp = doc.GetNextCheckpoint(cp)) names.push_back(cp->Name);
  EXPECT_EQ(names, (std::vector<TRVUnicodeString>{u"c1", u"c2b", u"c3", u"c4"}));
  EXPECT_EQ(doc.GetCheckpointByNo(2)->Name, u"c3");
  // The result tells whether the item had a checkpoint, so a repeated removal returns false and
  // leaves the count alone.
  EXPECT_TRUE(doc.RemoveCheckpoint(2));
  EXPECT_FALSE(doc.RemoveCheckpoint(2));
  EXPECT_EQ(doc.CPCount, 3);
  EXPECT_EQ(doc.GetNextCheckpoint(doc.GetFirstCheckpoint())->Name, u"c3");
}

// Checkpoints set on items in any order, among items added, deleted and read into the middle with
// checkpoints of their own: walked from the first, they are always those the items hold, in the
// items' order.
TEST_F(CRVDataTest, CheckpointsSetInAnyOrderAmongEditsStayInItemOrder) {
  // The fixed seed makes each run perform the same steps, so the step number printed on failure
  // can be reproduced.
  std::mt19937 rng(2718);
  // Yields 0 to n - 1. It divides by n, so n must be above zero; the ItemCount tests below
  // guarantee that.
  auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
  TRVDataRootProperties props(nullptr);
  props.RVFOptions = {};
  doc.RootProps = &props;
  for (int i = 0; i < 40; ++i) doc.AddNL(u"p", 0, 0);
  for (int step = 0; step < 400; ++step) {
    // About half the steps set a checkpoint. The value 9, or an operation whose size condition
    // fails, changes nothing, and the chain is still checked.
    const int op = pick(10);
    if (op < 5 && doc.ItemCount() > 0) {
      doc.SetCheckpointInfo(pick(doc.ItemCount()), u"", u"c" + std::u16string(1, char16_t(u'a' + pick(6))), false);
    } else if (op == 5) {
      for (int n = 1 + pick(5); n > 0; --n) doc.AddNL(u"p", 0, 0);
    } else if (op == 6 && doc.ItemCount() > 10) {
      const Integer first = pick(doc.ItemCount());
      // Deletes 1 to 8 items, limited to those from first to the end. With first = 38 of 40 items,
      // at most 2 go.
      doc.DeleteItems(first, 1 + pick(std::min<Integer>(8, doc.ItemCount() - first)));
    } else if (op == 7 && doc.ItemCount() > 0) {
      doc.RemoveCheckpoint(pick(doc.ItemCount()));
    } else if (op == 8 && doc.ItemCount() > 0) {
      TTestRVData part(&style);
      part.RootProps = &props;
      for (int n = 1 + pick(6); n > 0; --n) part.AddNL(u"q", 0, 0);
      // Zero to three calls, which may hit the same item, so the inserted part can hold fewer
      // checkpoints than calls.
      for (int n = pick(4); n > 0; --n) part.SetCheckpointInfo(pick(part.ItemCount()), u"", u"r", false);
      TRVMemoryStream rvf;
      ASSERT_TRUE(part.SaveRVFToStream(rvf, false, clNone, nullptr, nullptr, false));
      // Saving leaves the position at the end of the stream, so it is rewound before reading.
      rvf.SetPosition(0);
      TColor color = clNone;
      // The random position is moved back to the start of its paragraph, so the insertion does not
      // land inside one.
      Integer at = pick(doc.ItemCount());
      while (at > 0 && !doc.IsParaStart(at)) --at;
      doc.InsertRVFFromStream(rvf, at, color, nullptr, nullptr, false);
    }
    // One list is read from the items, the other by following the links. Comparing pointers
    // catches a wrong order as well as a lost, stale or duplicated link.
    std::vector<TRVCPInfo*> inItems, linked;
    for (Integer i = 0; i < doc.ItemCount(); ++i)
      if (TRVCPInfo* cp = doc.GetItemCheckpoint(i)) inItems.push_back(cp);
    // A pending checkpoint belongs to no item, so the walk stops before it to stay comparable with
    // the other list.
    for (TRVCPInfo* cp = doc.GetFirstCheckpoint(); cp && cp != doc.NotAddedCP; cp = doc.GetNextCheckpoint(cp))
      linked.push_back(cp);
    ASSERT_EQ(linked, inItems) << "step " << step;
    if (!linked.empty()) {
      ASSERT_EQ(doc.GetLastCheckpoint(), doc.NotAddedCP ? doc.NotAddedCP : linked.back());
    }
  }
}

TEST_F(CRVDataTest, DeleteSection) {
  // Builds eight items: each name at an even index, followed by its "tail". The empty name gets no
  // checkpoint, so items 4 and 5 still belong to the section "two".
  for (const char16_t* name : {u"one", u"two", u"", u"three"}) {
    if (*name) doc.AddNamedCheckpoint(name);
    doc.AddNL(name, 0, 0);
    doc.AddNL(u"tail", 0, -1);
  }
  doc.SetCheckpointInfo(4, u"", u"", false);  // an unnamed checkpoint inside the section
  // The section runs from its checkpoint to the next named one. The unnamed checkpoint on item 4
  // does not end it, so items 2 to 5 go, with two of the four checkpoints, and "three" moves from
  // index 6 to 2.
  doc.DeleteSection(u"two");
  std::vector<TRVUnicodeString> texts;
  for (Integer i = 0; i < doc.ItemCount(); ++i) texts.push_back(doc.Items()->GetItem(i));
  EXPECT_EQ(texts, (std::vector<TRVUnicodeString>{u"one", u"tail", u"three", u"tail"}));
  EXPECT_EQ(doc.CPCount, 2);
  EXPECT_EQ(doc.GetCheckpointItemNo(doc.FindCheckpointByName(u"three")), 2);
  // An unknown name deletes nothing.
  doc.DeleteSection(u"missing");
  EXPECT_EQ(doc.ItemCount(), 4);
}

TEST_F(CRVDataTest, AddItemAsIsKeepsOptionsAndTheCheckpoint) {
  auto item = RVCreateItemByStyleNo(0, &doc);
  item->ParaNo = 1;
  item->IncludeOption(rvioSameAsPrev);  // kept as it is, even as the first item
  auto cp = std::make_unique<TRVCPInfo>();
  cp->Name = u"own";
  cp->RaiseEvent = true;
  cp->Tag = u"t";
  // Ownership passes to the item here and, with the item, to the document below; from then on the
  // checkpoint is read back through the document.
  item->SetCheckpoint(std::move(cp));
  doc.AddItemAsIs(u"x", std::move(item));
  ExpectShape(doc, {{0, 1, {rvioSameAsPrev}, u"x"}});
  TRVCPInfo* linked = doc.GetItemCheckpoint(0);
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(linked->Name, u"own");
  EXPECT_TRUE(linked->RaiseEvent);
  EXPECT_EQ(linked->Tag, u"t");
  // Adding the item also links the checkpoint it brought along and counts it.
  EXPECT_EQ(doc.CPCount, 1);
  EXPECT_EQ(doc.FirstCP, linked);

  // With a checkpoint pending, the pending one wins and the item's own is freed.
  doc.AddNamedCheckpoint(u"pending");
  auto second = RVCreateItemByStyleNo(0, &doc);
  auto cp2 = std::make_unique<TRVCPInfo>();
  cp2->Name = u"lost";
  second->SetCheckpoint(std::move(cp2));
  doc.AddItemAsIs(u"y", std::move(second));
  EXPECT_EQ(doc.GetItemCheckpoint(1)->Name, u"pending");
  EXPECT_EQ(doc.CPCount, 2);
}

// ---- deleting, clearing

TEST_F(CRVDataTest, DeleteItemsClampsAndRaisesActions) {
  for (int i = 0; i < 4; ++i) doc.AddNL(u"p", 0, 0);
  doc.SetCheckpointInfo(3, u"", u"c", false);
  // Adding the items recorded actions as well, so the log is emptied to leave just those of the
  // deletion.
  doc.Actions.clear();
  // Ten items are asked for from index 2, but the count is cut to the two that exist, and the
  // checkpoint on item 3 goes with them.
  doc.DeleteItems(2, 10);
  EXPECT_EQ(doc.ItemCount(), 2);
  EXPECT_EQ(doc.CPCount, 0);
  EXPECT_EQ(doc.FirstCP, nullptr);
  EXPECT_EQ(doc.Actions, (std::vector<TRVItemAction>{rviaDestroying, rviaDestroying}));
  // A start index outside the list, on either side, is ignored without an error.
  doc.DeleteItems(5, 1);
  doc.DeleteItems(-1, 1);
  EXPECT_EQ(doc.ItemCount(), 2);
}

TEST_F(CRVDataTest, ClearFreesEveryItemWhenAHandlerRaises) {
  for (int i = 0; i < 5; ++i) doc.AddNL(u"p", 0, 0);
  doc.AddNamedCheckpoint(u"pending");
  // Set by hand so that the last check can show Clear resets it even when an exception passes
  // through.
  doc.State.Include(rvstFirstParaAborted);
  int destroyed = 0;
  doc.OnItemAction = [&](TRVItemAction a, TCustomRVItemInfo*, TRVUnicodeString&) {
    if (a != rviaDestroying) return;
    // Throws on the second of five items. Clear still has to release the other three and reset its
    // state before the exception reaches the caller.
    if (++destroyed == 2) throw Exception("handler failed");
  };
  EXPECT_THROW(doc.Clear(), Exception);
  EXPECT_EQ(destroyed, 5);  // every item was still freed (the sanitizers check the rest)
  EXPECT_EQ(doc.ItemCount(), 0);
  EXPECT_EQ(doc.CPCount, 0);
  EXPECT_EQ(doc.NotAddedCP, nullptr);
  EXPECT_FALSE(doc.State.Contains(rvstClearing));
  EXPECT_FALSE(doc.State.Contains(rvstFirstParaAborted));
}

TEST_F(CRVDataTest, RootDocumentClearsItsPropertiesAndDelimitersComeFromTheRoot) {
  TRVDataRootProperties props(nullptr);
  doc.RootProps = &props;
  props.GetDocProperties()->Add(u"author=me");
  doc.Clear();  // not the root: kept
  EXPECT_EQ(props.GetDocProperties()->Count(), 1);
  doc.SetFlags({rvflRoot});
  doc.Clear();
  EXPECT_EQ(props.GetDocProperties()->Count(), 0);

  EXPECT_TRUE(doc.IsDelimiterW(u'\t'));
  EXPECT_TRUE(doc.IsDelimiterW(u'\u2026'));
  // The assigned string replaces the default delimiters instead of adding to them, so the space
  // stops being one.
  props.Delimiters = u"#";
  EXPECT_TRUE(doc.IsDelimiterW(u'#'));
  EXPECT_FALSE(doc.IsDelimiterW(u' '));
  // Without root properties the built-in delimiters apply again.
  doc.RootProps = nullptr;
  EXPECT_TRUE(doc.IsDelimiterW(u' '));
}

// ---- moving items between documents

TEST_F(CRVDataTest, AppendFromCopies) {
  TTestRVData src(&style);
  // Pending in src until "a" is added, so it is item 0 there and item 1 in doc, after "mine".
  src.AddNamedCheckpoint(u"cp");
  src.AddNL(u"a", 1, 2);
  src.AddNL(u"b", 2, -1);
  doc.AddNL(u"mine", 0, 0);
  doc.AppendFrom(&src);
  ExpectShape(doc, {{0, 0, {}, u"mine"}, {1, 2, {}, u"a"}, {2, 2, {rvioSameAsPrev}, u"b"}});
  EXPECT_EQ(src.ItemCount(), 2);
  EXPECT_EQ(doc.GetItemCheckpoint(1)->Name, u"cp");
  // The copy has its own checkpoint object, so each document can free its own.
  EXPECT_NE(doc.GetItemCheckpoint(1), src.GetItemCheckpoint(0));
  EXPECT_EQ(doc.CPCount, 1);
}

TEST_F(CRVDataTest, AppendFromDropsInvalidCopies) {
  TTestRVData src(&style);
  src.AddNL(u"a", 0, 0);
  // An item that may not be kept, carrying a checkpoint: its copy and the copy's checkpoint go.
  auto bad = std::make_unique<TTestInvalidItem>(&src);
  bad->StyleNo = -302;
  src.AddItem(u"", std::move(bad));
  src.SetCheckpointInfo(1, u"", u"on bad", false);
  src.AddNL(u"b", 0, -1);
  doc.AppendFrom(&src);
  // Once the invalid item between them is dropped, "b" directly follows "a" and still continues
  // its paragraph.
  ExpectShape(doc, {{0, 0, {}, u"a"}, {0, 0, {rvioSameAsPrev}, u"b"}});
  EXPECT_EQ(doc.CPCount, 0);
  EXPECT_EQ(doc.FirstCP, nullptr);
}

TEST_F(CRVDataTest, DrainFromMoves) {
  TTestRVData victim(&style);
  victim.AddNamedCheckpoint(u"cp");
  victim.AddNL(u"a", 1, 2);
  victim.AddNL(u"b", 2, -1);
  // Left pending on purpose: it has no item to travel with, so it must arrive as the pending
  // checkpoint of doc.
  victim.AddNamedCheckpoint(u"tail");
  // Remembered before the move, as victim no longer has the item afterwards.
  TCustomRVItemInfo* moved = victim.Items()->At(0);
  doc.DrainFrom(&victim);
  ExpectShape(doc, {{1, 2, {}, u"a"}, {2, 2, {rvioSameAsPrev}, u"b"}});
  EXPECT_EQ(doc.Items()->At(0), moved);  // the same object, not a copy
  EXPECT_EQ(doc.GetItemCheckpoint(0)->Name, u"cp");
  ASSERT_NE(doc.NotAddedCP, nullptr);
  EXPECT_EQ(doc.NotAddedCP->Name, u"tail");
  EXPECT_EQ(doc.CPCount, 2);
  // The victim must give up its items, count and pending checkpoint, or both documents would hold
  // the same objects.
  EXPECT_EQ(victim.ItemCount(), 0);
  EXPECT_EQ(victim.CPCount, 0);
  EXPECT_EQ(victim.NotAddedCP, nullptr);
  EXPECT_FALSE(victim.State.Contains(rvstPreserveSoftPageBreaks));
}

TEST_F(CRVDataTest, BorrowedItemsAreNeverFreed) {
  doc.AddNL(u"a", 0, 0);
  {
    TTestRVData copy(&style);
    // Must be set before ShareItemsFrom: without it the call does not share the list, as the last
    // document in this test shows.
    copy.Borrowing = true;
    copy.ShareItemsFrom(&doc);
    EXPECT_EQ(copy.Items(), doc.Items());
    // Neither these calls nor the destructor at the end of the block may free items that doc still
    // owns.
    copy.DeleteItems(0, 1);
    copy.Clear();
  }
  EXPECT_EQ(doc.ItemCount(), 1);
  TTestRVData notBorrowing(&style);
  notBorrowing.ShareItemsFrom(&doc);
  EXPECT_NE(notBorrowing.Items(), doc.Items());
}

// A cell-like document: everything that depends on the tree is asked of its parent and root.
class TSubRVData : public TCustomRVData {
 public:
  // The parent is not owned and must outlive this object.
  explicit TSubRVData(TCustomRVData* parent) : FParent(parent) {}
  // Clearing here, while the overrides below are still in effect, matters because virtual calls
  // made from the base destructor would no longer reach FParent.
  ~TSubRVData() override { Clear(); }
  TRVFlags GetFlags() override { return {}; }
  void SetFlags(TRVFlags) override {}
  TCustomRVData* GetParentData() override { return FParent; }
  // Root and parent are the same object here, so this class models exactly one level of nesting.
  TCustomRVData* GetRootData() override { return FParent; }
  TCustomRVData* GetAbsoluteParentData() override { return FParent; }
  TCustomRVData* GetAbsoluteRootData() override { return FParent; }

 private:
  TCustomRVData* FParent;
};

TEST_F(CRVDataTest, SubDocumentsAskTheirRoot) {
  TRVDataRootProperties props(nullptr);
  doc.RootProps = &props;
  doc.Opts.Include(rvoShowItemHints);
  TSubRVData sub(&doc);
  EXPECT_EQ(sub.GetRVStyle(), &style);
  EXPECT_EQ(sub.GetRootProperties(), &props);
  EXPECT_TRUE(sub.GetOptions().Contains(rvoShowItemHints));
  doc.Actions.clear();
  sub.AddNL(u"cell", 0, 0);
  // The item was added to sub, yet both actions arrive in the log of doc: item actions are
  // reported to the root.
  EXPECT_EQ(doc.Actions, (std::vector<TRVItemAction>{rviaInserting, rviaInserted}));
  EXPECT_EQ(sub.GetSeqList(true), nullptr);
  EXPECT_EQ(sub.GetVudizOderEzuvInterface(), nullptr);
}

TEST_F(CRVDataTest, BaseAnswers) {
  TRVUnicodeString text;
  EXPECT_EQ(doc.GetRootProperties(), nullptr);
  EXPECT_EQ(doc.GetAbsoluteRootData(), &doc);
  EXPECT_EQ(doc.GetParentData(), nullptr);
  EXPECT_TRUE(doc.SupportsPageBreaks());
  EXPECT_FALSE(doc.CanLoadLayout());
  EXPECT_EQ(doc.GetColor(), clNone);
  EXPECT_EQ(doc.GetCurParaStyleNo(), 0);
  // Starts at 5 so that the -1 below proves the call wrote the value: a document without a parent
  // has no parent item.
  Integer parent = 5;
  std::unique_ptr<TRVStoreSubRVData> loc;
  doc.GetParentInfo(parent, loc);
  EXPECT_EQ(parent, -1);
  doc.AddNL(u"abc", 0, 0);
  Integer si, ei, so, eo;
  TRVMultiDrawItemPart *fp, *lp;
  TCustomRVItemInfo* sel;
  // A full save covers items 0 to 0. Offsets are positions between characters counted from 1, so
  // the three characters of "abc" run from 1 to 4.
  doc.GetRVFSaveRange(rvfss_Full, si, ei, so, eo, fp, lp, sel);
  EXPECT_EQ(si, 0);
  EXPECT_EQ(ei, 0);
  EXPECT_EQ(so, 1);
  EXPECT_EQ(eo, 4);
}

}  // namespace
