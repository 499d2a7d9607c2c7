// The formatting stream: draw items written and read back without formatting again, with the
// items' own formatting data; damaged streams are refused and leave the layout as it was.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LayoutTestDocs.h"
#include "RVStyleValues.h"
#include "RVTabItem.h"

namespace {

// The fields of a plain draw item as the stream holds them (36 bytes).
std::string PlainFields(Integer left, Integer top, Integer width, Integer height, Integer itemNo, Integer offs,
                        Integer length, Integer baseline, int fromNewLine, int fromNewPara, int aboveUsed) {
  // Eight integers make 32 bytes; the three flag bytes and a zero byte bring it to 36. The class
  // code is not part of it, so callers put it in front themselves.
  return Ints({left, top, width, height, itemNo, offs, length, baseline}) +
         Bytes({fromNewLine, fromNewPara, aboveUsed, 0});
}

// Compares through the bytes that WriteFields gives, so a field that it leaves out would not be
// noticed here. The class code is checked on its own, which reports a wrong class as such.
void ExpectSameFields(const TRVDrawLineInfo& a, const TRVDrawLineInfo& b) {
  EXPECT_EQ(a.GetClassCode(), b.GetClassCode());
  std::string fa, fb;
  a.WriteFields(fa);
  b.WriteFields(fb);
  EXPECT_EQ(fa, fb);
}

// The items of the documents here: a text "abcdef" and a tab.
void AddTextAndTab(TTestFormattedData& d) {
  // The order matters: the text becomes item 0 and the tab item 1, and the tests cast item 1 to a
  // tab without a check.
  d.AddNL(u"abcdef", 0, 0);
  d.AddTab(0, -1);
}

// A document laid out by hand.
class DrawItemStreamTest : public testing::Test {
 protected:
  DrawItemStreamTest() {
    AddTextAndTab(doc);
    tab = static_cast<TRVTabItemInfo*>(doc.GetItem(1));
  }
  std::string Saved(TCustomRVFormattedData& d) {
    TMemoryStream s;
    d.SaveFormattingToStream(s);
    return s.Bytes();
  }
  // A document of the same items that has read the bytes, all of them, with the draw items of
  // the document laid out by hand.
  void ExpectReadBack(const std::string& bytes, TTestFormattedData& back) {
    // The document passed in must come without items. Items already there would push the text and
    // the tab to other numbers than those the draw items in the stream refer to.
    AddTextAndTab(back);
    TBytesStream in(bytes);
    back.LoadFormattingFromStream(in);
    // Reading must stop right behind the end mark, with no byte left over.
    EXPECT_EQ(in.Position(), in.Size());
    // The loop below indexes both lists by the count of doc, so a shorter list has to stop here.
    // The assertion leaves this helper, not the calling test.
    ASSERT_EQ(back.DrawItems.Count(), doc.DrawItems.Count());
    for (Integer i = 0; i < doc.DrawItems.Count(); ++i) ExpectSameFields(*back.DrawItems[i], *doc.DrawItems[i]);
  }
  // Declared before doc, which is constructed with its address, so that it is made first and
  // destroyed last.
  TRVStyle style;
  TTestFormattedData doc{&style};
  TRVTabItemInfo* tab;
};

// One draw item of each class, each field a different value, against bytes written from the
// stream's grammar.
TEST_F(DrawItemStreamTest, EachClassWritesItsFieldsInOrder) {
  // The five draw items cut the six letters into pieces of 1, 1, 1, 1 and 2 starting at 1 to 5, so
  // the same bytes also pass the range checks when they are read back. Values not set below stay
  // as AddDrawItem gives them: left 10, top 0, size 20 by 12, baseline 9.
  auto* d0 = AddDrawItem<TRVDrawLineInfo>(doc, 0, 1, 1, true);
  auto* d1 = AddDrawItem<TRVJustifyDrawLineInfo>(doc, 0, 2, 1, false);
  auto* d2 = AddDrawItem<TRVSimpleLineHeightDrawLineInfo>(doc, 0, 3, 1, false);
  auto* d3 = AddDrawItem<TRVComplexLineHeightDrawLineInfo>(doc, 0, 4, 1, true);
  auto* d4 = AddDrawItem<TRVFloatingDrawLineInfo>(doc, 0, 5, 2, false);
  d0->SetData(1, 2, 0, true);
  d0->SetSize(3, 4);
  d0->BaseLine = 5;
  d0->FromNewPara = true;
  d1->FTextWidth = 11;
  d1->FSpaceCount = 12;
  d1->FLeftNoExpandIndex = 13;
  d1->FRightNoExpandIndex = 14;
  // Together with d0 and d3 this makes the flag bytes 1 1 0, 0 0 1, 0 0 0 and 1 0 0, so two flags
  // written in each other's place would show.
  d1->FloatingAboveUsed = true;
  d2->FExtraSpaceBelow = 21;
  d3->FExtraSpaceAbove = 31;
  // The space below goes into the stream ahead of the space above: 32, then 31.
  d3->FExtraSpaceBelow = 32;
  d4->FloatLeft = 41;
  d4->FloatTop = 42;
  d4->FloatWidth = 43;
  d4->FloatHeight = 44;
  d4->FloatBaseLine = 45;
  d4->FloatType = rvdifRight;
  doc.LastItemFormatted = 1;
  doc.DocumentWidth = 600;
  doc.DocumentHeight = 300;
  doc.TextWidth = 590;

  // The header's four numbers and the count take 20 bytes. The sizes noted at the line ends leave
  // out the 4-byte class code, so the draw items take 40, 56, 60, 64 and 88 bytes, and with the
  // end mark -2 the stream is 332 bytes long.
  const std::string expected =
      Ints({1, 600, 300, 590}) + I32(5) +                                                   //
      I32(0) + PlainFields(1, 2, 3, 4, 0, 1, 1, 5, 1, 1, 0) +                               // 36
      I32(1) + PlainFields(10, 0, 20, 12, 0, 2, 1, 9, 0, 0, 1) + Ints({11, 12, 13, 14}) +   // 52
      I32(2) + PlainFields(10, 0, 20, 12, 0, 3, 1, 9, 0, 0, 0) + Ints({0, 0, 0, 0, 21}) +   // 56
      I32(3) + PlainFields(10, 0, 20, 12, 0, 4, 1, 9, 1, 0, 0) + Ints({0, 0, 0, 0, 32, 31}) +  // 60
      I32(4) + PlainFields(10, 0, 20, 12, 0, 5, 2, 9, 0, 0, 0) + Ints({0, 0, 0, 0, 0, 0}) +  //
      Ints({41, 42, 43, 44, 45}) + Bytes({1, 0, 0, 0}) +                                    // 84
      I32(-2);
  EXPECT_EQ(Saved(doc), expected);

  TTestFormattedData back(&style);
  ExpectReadBack(expected, back);
  EXPECT_EQ(back.LastItemFormatted, 1);
  EXPECT_EQ(back.DocumentWidth, 600);
  EXPECT_EQ(back.DocumentHeight, 300);
  EXPECT_EQ(back.TextWidth, 590);
  // The stream has no field for this number; loading works it out from the first draw item of the
  // item.
  EXPECT_EQ(back.GetItem(0)->DrawItemNo, 0);
}

// A list that ends in a tab ends in the tab's data: -1, its alignment, the leader's length and
// UTF-16 code units, then -2.
TEST_F(DrawItemStreamTest, ATabAtTheEndWritesItsLeaderLast) {
  AddDrawItem<TRVJustifyDrawLineInfo>(doc, 0, 1, 6, true);
  AddDrawItem(doc, 1, 0, 0, false);
  tab->Align = rvtaRight;
  tab->Leader = u"._\u2026";
  // The header is that of a document whose sizes were never set. The leader's length counts code
  // units, not bytes: 3 units take 6 bytes, low byte first, so U+2026 becomes 0x26 0x20.
  const std::string expected = Ints({-1, -1, 0, -1}) + I32(2) + I32(1) +
                               PlainFields(10, 0, 20, 12, 0, 1, 6, 9, 1, 0, 0) + Ints({0, 0, 0, 0}) + I32(0) +
                               PlainFields(10, 0, 20, 12, 1, 0, 0, 9, 0, 0, 0) + I32(-1) + Bytes({1}) + I32(3) +
                               Bytes({'.', 0, '_', 0, 0x26, 0x20}) + I32(-2);
  EXPECT_EQ(Saved(doc), expected);

  TTestFormattedData back(&style);
  ExpectReadBack(expected, back);
  auto* backTab = static_cast<TRVTabItemInfo*>(back.GetItem(1));
  EXPECT_EQ(backTab->Leader, u"._\u2026");
  EXPECT_EQ(backTab->Align, rvtaRight);
  EXPECT_EQ(back.GetItem(1)->DrawItemNo, 1);
}

// The sizes in Header, 500, 400 and 480, differ from the 100, 50 and 90 set here, so header values
// stored before a later fault is found would leave doc changed.
class DamagedStreamTest : public DrawItemStreamTest {
 protected:
  DamagedStreamTest() {
    // The document being loaded into has a layout of its own, which a refused stream keeps.
    AddDrawItem(doc, 0, 1, 3, true);
    AddDrawItem(doc, 0, 4, 3, true);
    AddDrawItem(doc, 1, 0, 0, false);
    doc.LastItemFormatted = 1;
    doc.DocumentWidth = 100;
    doc.DocumentHeight = 50;
    doc.TextWidth = 90;
  }
  // Loads bytes that must be refused: EReadError, and the layout as it was.
  void ExpectRefused(const std::string& bytes) {
    // Taken anew for each stream, which lets a test refuse many streams in a row on the same doc.
    TLayoutSnapshot before(doc);
    TBytesStream in(bytes);
    EXPECT_THROW(doc.LoadFormattingFromStream(in), EReadError);
    EXPECT_TRUE(TLayoutSnapshot(doc) == before);
  }
  static std::string Header() { return Ints({1, 500, 400, 480}); }
  static std::string Plain(Integer itemNo, Integer offs, Integer length) {
    return I32(0) + PlainFields(0, 0, 10, 10, itemNo, offs, length, 8, 1, 0, 0);
  }
};

TEST_F(DamagedStreamTest, EveryCutOfAGoodStreamIsRefused) {
  // Differs from the leader "--" in the stream, so the last check shows that the tab's data was
  // really read.
  tab->Leader = u"..";
  TTestFormattedData other(&style);
  AddTextAndTab(other);
  AddDrawItem<TRVFloatingDrawLineInfo>(other, 0, 1, 6, true);
  AddDrawItem<TRVComplexLineHeightDrawLineInfo>(other, 1, 0, 0, false);
  static_cast<TRVTabItemInfo*>(other.GetItem(1))->Leader = u"--";
  const std::string good = Saved(other);
  // Starts at 0, the empty stream, and ends one byte short of the whole, which leaves out only the
  // last byte of the end mark.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    SCOPED_TRACE(cut);
    ExpectRefused(good.substr(0, cut));
  }
  // The whole stream is taken, and the draw items it replaces are freed (the sanitizers see it).
  TBytesStream in(good);
  doc.LoadFormattingFromStream(in);
  EXPECT_EQ(doc.DrawItems.Count(), 2);
  EXPECT_EQ(doc.DocumentWidth, other.DocumentWidth);
  EXPECT_EQ(tab->Leader, u"--");
}

TEST_F(DamagedStreamTest, DamagedStreamsAreRefused) {
  struct Case {
    const char* What;
    std::string Bytes;
  };
  // The shortest data a tab can have: an alignment byte and a leader of length 0. It keeps the
  // cases that use it well formed apart from the fault they are named for.
  const std::string tabData = Bytes({0}) + I32(0);
  // Offsets count from 1 and the text has six letters, so Plain(0, 1, 6) is the whole text.
  // Plain(0, 4, 4) would end at letter 7, and Plain(0, 8, 0) is refused for its place although it
  // covers no letter. The two height cases lie just one outside the limits. A new case should hold
  // a single fault, since the test cannot tell which one caused the refusal.
  for (const Case& c : std::vector<Case>{
           {"count beyond the stream", Header() + I32(0x7FFFFFFF) + Plain(0, 1, 1) + I32(-2)},
           {"negative count", Header() + I32(-3) + I32(-2)},
           {"class 9", Header() + I32(1) + I32(9) + PlainFields(0, 0, 1, 1, 0, 1, 1, 0, 1, 0, 0) + I32(-2)},
           {"class code -5", Header() + I32(1) + I32(-5) + PlainFields(0, 0, 1, 1, 0, 1, 1, 0, 1, 0, 0) + I32(-2)},
           {"data before any draw item", Header() + I32(1) + I32(-1) + tabData + Plain(1, 0, 0) + I32(-2)},
           {"data in an empty list", Header() + I32(0) + I32(-1) + tabData + I32(-2)},
           {"no end mark", Header() + I32(1) + Plain(0, 1, 6) + I32(-3)},
           {"end mark cut off", Header() + I32(1) + Plain(0, 1, 6)},
           {"item beyond the document", Header() + I32(1) + Plain(2, 0, 0) + I32(-2)},
           {"negative item", Header() + I32(1) + Plain(-1, 0, 0) + I32(-2)},
           {"items going backwards", Header() + I32(2) + Plain(1, 0, 0) + I32(-1) +
                                         tabData + Plain(0, 1, 1) + I32(-2)},
           {"text beyond the item", Header() + I32(1) + Plain(0, 4, 4) + I32(-2)},
           {"text before the item", Header() + I32(1) + Plain(0, 0, 2) + I32(-2)},
           {"offset beyond the end", Header() + I32(1) + Plain(0, 8, 0) + I32(-2)},
           {"negative length", Header() + I32(1) + Plain(0, 2, -1) + I32(-2)},
           {"a height no draw item holds",
            Header() + I32(1) + I32(0) + PlainFields(0, 0, 10, kMaxDrawItemHeight + 1, 0, 1, 6, 8, 1, 0, 0) + I32(-2)},
           {"a height below what a draw item holds",
            Header() + I32(1) + I32(0) + PlainFields(0, 0, 10, kMinDrawItemHeight - 1, 0, 1, 6, 8, 1, 0, 0) + I32(-2)},
           {"text in an object", Header() + I32(2) + Plain(0, 1, 6) + Plain(1, 0, 1) + I32(-2)},
           {"floating type 2", Header() + I32(1) + I32(4) + PlainFields(0, 0, 1, 1, 0, 1, 1, 0, 1, 0, 0) +
                                   Ints({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) + Bytes({2, 0, 0, 0}) + I32(-2)},
           {"data after a draw item that continues its item",
            Header() + I32(2) + Plain(0, 1, 3) + Plain(0, 4, 3) + I32(-1) + I32(-2)},
           {"data twice", Header() + I32(2) + Plain(0, 1, 6) + Plain(1, 0, 0) + I32(-1) + tabData + I32(-1) +
                              tabData + I32(-2)},
           {"the item's data runs past the stream", Header() + I32(1) + Plain(1, 0, 0) + I32(-1) + Bytes({0}) +
                                                       I32(1000) + Bytes({'x', 0})},
           {"header cut", Ints({1, 2, 3})},
       }) {
    SCOPED_TRACE(c.What);
    ExpectRefused(c.Bytes);
  }
}

TEST_F(DamagedStreamTest, TheRefusalNamesTheFault) {
  // Code 9 is outside the known codes 0 to 4, while the rest of the stream is well formed, so no
  // other fault can be reported first.
  TBytesStream in(Header() + I32(1) + I32(9) + PlainFields(0, 0, 1, 1, 0, 1, 1, 0, 1, 0, 0) + I32(-2));
  try {
    doc.LoadFormattingFromStream(in);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), u"Stream read error: unknown draw-item class code 9");
  }
}

// A chain of Depth documents, each holding the next inside its only item.
std::string NestedStream(TRVStyle& style, int Depth, std::vector<std::unique_ptr<TTestFormattedData>>& keep) {
  // Frees the chain of an earlier call. The list holds just the outermost document; the inner ones
  // live inside the nesting items. With Depth 1 the loop does not run and the outermost document
  // holds the text itself.
  keep.clear();
  keep.push_back(std::make_unique<TTestFormattedData>(&style));
  TTestFormattedData* doc = keep.back().get();
  for (int level = 1; level < Depth; ++level) {
    auto item = std::make_unique<TNestingItem>(doc, &style);
    // Taken before the item is moved into the document, because the pointer item is empty
    // afterwards.
    TTestFormattedData* inner = &item->Inner;
    doc->AddItem(u"", std::move(item));
    AddDrawItem(*doc, 0, 0, 0, true);
    doc = inner;
  }
  doc->AddNL(u"x", 0, 0);
  AddDrawItem(*doc, 0, 1, 1, true);
  TMemoryStream s;
  keep.front()->SaveFormattingToStream(s);
  return s.Bytes();
}

TEST(NestedStreams, NestingIsBounded) {
  TRVStyle style;
  // Declared after style, so the documents are destroyed while the style they point to still
  // exists.
  std::vector<std::unique_ptr<TTestFormattedData>> written, reading;
  for (int depth : {TRVDrawLines::MaxStreamDepth, TRVDrawLines::MaxStreamDepth + 1}) {
    SCOPED_TRACE(depth);
    const std::string bytes = NestedStream(style, depth, written);
    // Read into a document of the same shape.
    NestedStream(style, depth, reading);
    TBytesStream in(bytes);
    if (depth <= TRVDrawLines::MaxStreamDepth) {
      EXPECT_NO_THROW(reading.front()->LoadFormattingFromStream(in));
    } else {
      EXPECT_THROW(reading.front()->LoadFormattingFromStream(in), EReadError);
      // The outermost document still has the one draw item it was built with, though the fault
      // lies at the innermost level.
      EXPECT_EQ(reading.front()->DrawItems.Count(), 1);
    }
  }
}

// Deterministic random bytes after a good start: refused or taken, never anything else.
TEST_F(DamagedStreamTest, RandomTailsAreRefusedOrTaken) {
  // A fixed seed gives the same 300 streams in every run, so a failure can be repeated. The
  // unsigned arithmetic wraps around by definition.
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int run = 0; run < 300; ++run) {
    std::string bytes = Header() + I32(1 + next() % 3);
    const size_t tail = next() % 120;
    // Takes bits 16 to 23, since the low bits of such a generator repeat after short periods.
    for (size_t i = 0; i < tail; ++i) bytes.push_back(static_cast<char>(next() >> 16));
    TBytesStream in(bytes);
    // Any other exception escapes and fails the test. The document is not reset between runs, so a
    // stream that was taken leaves its layout as the start for the next.
    try {
      doc.LoadFormattingFromStream(in);
    } catch (const EReadError&) {
    }
    for (Integer i = 0; i < doc.DrawItems.Count(); ++i) {
      const TRVDrawLineInfo* d = doc.DrawItems[i];
      // These two stop the test before GetItem is called with a number outside the document.
      ASSERT_GE(d->ItemNo, 0);
      ASSERT_LT(d->ItemNo, doc.ItemCount());
      EXPECT_LE(doc.DrawItems.GetString(i, doc.Items()).size(), doc.GetItem(d->ItemNo)->ItemText.size());
    }
  }
}

}  // namespace
