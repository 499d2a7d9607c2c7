#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CRVData.h"
#include "RVFontInfo.h"
#include "RVItem.h"
#include "RVLineBreak.h"
#include "RVStyle.h"

namespace {

const Char Emoji[] = u"\U0001F600";  // a surrogate pair

// ---- classes

TEST(RVLineBreakTest, ClassesAtRangeEdges) {
  struct TCase {
    Char Ch;
    Integer Class;
  } cases[] = {
      {0x2E99, 14}, {0x2E9A, 12}, {0x0350, 12}, {0x0360, 21}, {0xD7A3, 14}, {0xD7A4, 12},
      {0x0000, 21}, {0x0009, 17}, {0x000A, 12}, {0x000B, 21}, {0x0020, 12}, {0x0028, 0},
      {0x3008, 1},  {0x0029, 2},  {0x4E00, 14}, {0x9FA5, 14}, {0x9FA6, 12}, {0x200B, 20},
      {0x2014, 19}, {0xD800, 23}, {0xDBFF, 23}, {0xDC00, 22}, {0xDFFF, 22}, {0xFFFF, 12},
  };
  for (const TCase& c : cases) EXPECT_EQ(RVLBCharClass(c.Ch), c.Class) << std::hex << Integer(c.Ch);
  EXPECT_EQ(RVLBSupplementaryClass(0x1F600), 12);
  EXPECT_EQ(RVLBSupplementaryClass(0x10FFFF), 12);
}

TEST(RVLineBreakTest, EveryCodeUnitHasAClassAndClassEightHasNoMember) {
  std::vector<Integer> members(RVLBClassCount);
  for (Integer u = 0; u <= 0xFFFF; ++u) {
    Integer c = RVLBCharClass(static_cast<Char>(u));
    ASSERT_GE(c, 0);
    ASSERT_LT(c, RVLBClassCount);
    ++members[c];
  }
  EXPECT_EQ(members[8], 0);
  for (Integer c = 0; c < RVLBClassCount; ++c) {
    if (c != 8) {
      EXPECT_GT(members[c], 0) << c;
    }
  }
}

// ---- the last break at or before a position

// The answer as an index into the text, -1 for none.
Integer BreakBefore(const std::u16string& s, Integer Index, bool AtFinalSpace = false, bool SkipSpaces = false) {
  const Char* p = RVLBFindBreakBefore(s.data(), static_cast<Integer>(s.size()), Index, AtFinalSpace, SkipSpaces);
  return p ? static_cast<Integer>(p - s.data()) : -1;
}

TEST(RVLineBreakTest, FindBreakBefore) {
  struct TCase {
    std::u16string Text;
    Integer Index;
    bool AtFinalSpace, SkipSpaces;
    Integer Result;
  } cases[] = {
      {u"ab cd", 3, false, false, 2},                    // the space stays on the line
      {u"ab(cd", 2, false, false, -1},                   // "(" after a letter needs a space
      {u"ab (cd", 3, false, false, 2},
      {u"ab\u3008cd", 2, false, false, 1},               // other opening brackets break directly
      {u"\u6F22\u5B57", 1, false, false, 0},             // between two ideographs
      {u"a)", 1, false, false, -1},                      // never before a closing bracket...
      {u"\u200B)", 1, false, false, 0},                  // ...except after a zero-width space
      {u"\u6F22" + std::u16string(Emoji) + u"\u6F22", 3, false, false, 2},  // the pair stays whole
      {u"ab " + std::u16string(Emoji), 4, false, true, 2},  // the last word is a pair...
      {u"\u6F22\u3002" + std::u16string(Emoji), 3, false, false, 1},  // ...or the pair is cut
      {u"ab   cd", 5, false, false, 4},                  // after the last of several spaces
      {u"well-known", 7, false, false, 4},               // after a hyphen
      {u"ab cd", 2, true, false, 2},                     // a space at Index may end the line
      {u"ab cd", 2, false, false, 1},
      {u"ab cd  ", 6, false, true, 2},                   // trailing spaces passed over
      {u"   ", 2, false, true, -1},                      // spaces only: nothing to break after
      {u"abcdef", 4, false, false, -1},
      {u"ab cd", -1, false, false, -1},                  // an Index outside the text finds nothing
      {u"ab cd", 5, true, false, -1},
      {u"ab cd", 1000, false, true, -1},
      {u"", 0, true, true, -1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(BreakBefore(c.Text, c.Index, c.AtFinalSpace, c.SkipSpaces), c.Result)
        << std::string(c.Text.begin(), c.Text.end()) << " at " << c.Index;
}

// The search reads only the Length code units it is given: what follows them is never looked at.
TEST(RVLineBreakTest, FindBreakBeforeStaysInsideLength) {
  std::u16string s = u"ab cd";
  EXPECT_EQ(RVLBFindBreakBefore(s.data(), 2, 2, true, false), nullptr);  // the space is beyond Length
  EXPECT_EQ(RVLBFindBreakBefore(nullptr, 0, 0, false, false), nullptr);
  EXPECT_EQ(RVLBFindBreakBefore(s.data(), 4, 3, false, false), s.data() + 2);
}

// ---- the first break in text that follows other text

struct TFirstBreak {
  Integer Result;
  Integer LastClass;
  Char LastChar;
};

TFirstBreak FirstBreak(const std::u16string& s, Char PrevChar, Integer PrevClass, bool SpacesBefore) {
  TFirstBreak r{0, -7, 0x7777};
  r.Result = RVLBFindFirstBreak(s.data(), static_cast<Integer>(s.size()), PrevChar, PrevClass, r.LastClass,
                                r.LastChar, SpacesBefore);
  return r;
}

TEST(RVLineBreakTest, FindFirstBreak) {
  const std::u16string emojiEnd = u"ab" + std::u16string(Emoji);
  struct TCase {
    std::u16string Text;
    Char PrevChar;
    Integer PrevClass;
    bool SpacesBefore;
    TFirstBreak Expected;
  } cases[] = {
      {u"   ", 0, 0, false, {0, -7, 32}},               // spaces only: LastClass kept
      {u"cd", u'b', 12, true, {-1, -7, 0}},              // the break lies at the start
      {u"cd ef", u'b', 12, false, {2, -7, 0}},           // the word goes on to "cd"
      {u"  cd", u'b', 12, false, {0, -7, 0}},            // the item's spaces end the word
      {u"\u6F22\u5B57", u'b', 12, false, {0, -7, 0}},    // ideographs break directly
      {u"cd", u'b', 12, false, {2, 12, u'd'}},           // no break: the last character
      {u"cd  ", u'(', 0, true, {2, 12, u'd'}},            // after "(" nothing breaks
      {emojiEnd, u'z', 12, false, {4, 12, 0xDE00}},      // a pair ends the text: class 12
      {u"x", 0, 0, false, {1, 12, u'x'}},               // the first character is the previous one
      {std::u16string(Emoji) + u" cd", 0, 0, false, {2, -7, 0}},  // ...also when it is a pair
      {u"cd", u'b', 99, false, {2, 12, u'd'}},           // a class outside the table: a letter's
      {u"cd", u'b', -3, true, {-1, -7, 0}},
  };
  for (const TCase& c : cases) {
    TFirstBreak r = FirstBreak(c.Text, c.PrevChar, c.PrevClass, c.SpacesBefore);
    SCOPED_TRACE(std::string(c.Text.begin(), c.Text.end()));
    EXPECT_EQ(r.Result, c.Expected.Result);
    EXPECT_EQ(r.LastClass, c.Expected.LastClass);
    EXPECT_EQ(r.LastChar, c.Expected.LastChar);
  }
  // An empty text answers 0 and leaves both results alone.
  TFirstBreak empty = FirstBreak(u"", u'b', 12, true);
  EXPECT_EQ(empty.Result, 0);
  EXPECT_EQ(empty.LastChar, 0x7777);
  EXPECT_EQ(empty.LastClass, -7);
}

// Walking every break backwards (each search before the last break found) and forwards (each
// search from the character after the last break) must find the same opportunities.
TEST(RVLineBreakTest, BothSearchesFindTheSameBreaks) {
  const std::u16string s = u"The fox (quick), well-known; 12,345.67 $50 25% \u2014 \u041C\u0438\u0440! "
                           u"\u6F22\u5B57\u3068\u304B\u3001\u30C6\u30B9\u30C8\u3002" + std::u16string(Emoji) +
                           u" emoji" + std::u16string(Emoji) +
                           u" \u201Cq\u201D\u2026 e\u0301t\u00E9\tna\u00EFve \u00ABx\u00BB";
  const Char* text = s.data();
  const Integer len = static_cast<Integer>(s.size());
  std::set<Integer> backwards, forwards;
  Integer index = len - 1;
  while (const Char* p = RVLBFindBreakBefore(text, len, index, false, true)) {
    index = static_cast<Integer>(p - text);
    backwards.insert(index + 1);
  }
  for (Integer pos = 0; pos < len;) {
    Integer lastClass = 0;
    Char lastChar = 0;
    Integer r = RVLBFindFirstBreak(text + pos, len - pos, 0, 0, lastClass, lastChar, false);
    if (lastChar != 0) break;
    for (pos += r; pos < len && text[pos] == u' ';) ++pos;
    forwards.insert(pos);
  }
  EXPECT_EQ(backwards, forwards);
  EXPECT_GT(backwards.size(), 20u);
}

// ---- words across items

class TLineBreakRVData : public TCustomRVData {
 public:
  explicit TLineBreakRVData(TRVStyle* AStyle) : Style(AStyle) {}
  ~TLineBreakRVData() override { Clear(); }
  TRVFlags GetFlags() override { return Flags; }
  void SetFlags(TRVFlags Value) override { Flags = Value; }
  TRVStyle* GetRVStyle() override { return Style; }
  TRVStyle* Style;
  TRVFlags Flags;
};

// An object in the text; a note reference is kept with the text before it.
class TLineBreakObject : public TCustomRVItemInfo {
 public:
  TLineBreakObject(TCustomRVData* ARVData, bool AKeepWithPrior)
      : TCustomRVItemInfo(ARVData), KeepWithPrior(AKeepWithPrior) {
    StyleNo = -3;
  }
  bool GetBoolValue(TRVItemBoolProperty Prop) const override {
    return Prop == rvbpKeepWithPrior ? KeepWithPrior : TCustomRVItemInfo::GetBoolValue(Prop);
  }
  bool KeepWithPrior;
};

class WordEndTest : public testing::Test {
 protected:
  // Text item; an item that starts a line begins with '|' in the description.
  void Text(std::u16string s, Integer StyleNo = 0) {
    bool newLine = !s.empty() && s[0] == u'|';
    if (newLine) s.erase(0, 1);
    Place(RVCreateItemByStyleNo(StyleNo, &doc), s, newLine);
  }
  void Object(bool KeepWithPrior = false) {
    Place(std::make_unique<TLineBreakObject>(&doc, KeepWithPrior), u"", false);
  }
  void Place(std::unique_ptr<TCustomRVItemInfo> item, const std::u16string& s, bool newLine) {
    item->SetSameAsPrev(doc.ItemCount() > 0 && !newLine);
    doc.AddItemAsIs(s, std::move(item));
  }
  // (ItemNo, Offs) of the end of the word that ends item ItemNo.
  std::pair<Integer, Integer> WordEnd(Integer ItemNo) {
    Integer offs = -5;
    EXPECT_TRUE(FindWordEndAcrossItems(doc, displayed, ItemNo, offs));
    return {ItemNo, offs};
  }

  TRVStyle style;
  TLineBreakRVData doc{&style};
  std::set<Integer> hidden;
  TRVLBDisplayedItems displayed{[this](Integer i) { return hidden.count(i) > 0; },
                                [this](Integer i) { return doc.IsFromNewLine(i); }};
};

using TWordEnd = std::pair<Integer, Integer>;

TEST_F(WordEndTest, WordRunsOnIntoNextText) {
  Text(u"ab");
  Text(u"cd ef");
  EXPECT_EQ(WordEnd(0), TWordEnd(1, 3));
  EXPECT_EQ(WordEnd(1), TWordEnd(1, 6));  // the last item: its own end
}

TEST_F(WordEndTest, SpaceEndsTheWord) {
  Text(u"ab ");
  Text(u"cd");
  EXPECT_EQ(WordEnd(0), TWordEnd(0, 4));
}

TEST_F(WordEndTest, ObjectEndsTheWordUnlessKeptWithPrior) {
  Text(u"ab");
  Object();
  EXPECT_EQ(WordEnd(0), TWordEnd(0, 3));
  EXPECT_EQ(WordEnd(1), TWordEnd(1, 1));  // from an object

  doc.Clear();
  Text(u"ab");
  Object(true);  // a note reference takes the word's end, and text right after it starts anew
  Text(u"cd");
  EXPECT_EQ(WordEnd(0), TWordEnd(1, 1));
}

TEST_F(WordEndTest, WordRunsThroughSeveralItems) {
  Text(u"a" + std::u16string(Emoji));  // ends in a pair: a letter's class
  Text(u"b");
  Text(u"cd");
  Text(u"e fg");
  EXPECT_EQ(WordEnd(0), TWordEnd(3, 2));
}

TEST_F(WordEndTest, LineStartsAndHiddenItems) {
  Text(u"ab");
  Text(u"x y");  // hidden: passed
  Text(u"cd ef");
  Text(u"|gh");
  hidden = {1};
  EXPECT_EQ(WordEnd(0), TWordEnd(2, 3));
  EXPECT_EQ(WordEnd(2), TWordEnd(2, 6));  // the next line is another word

  // Looking back for the character before a text of spaces: the spaces count and hidden items
  // are passed ("(" would hold on to what follows).
  doc.Clear();
  Text(u"|ab");
  Text(u"(");
  Text(u"  ");
  Text(u"cd");
  hidden = {1};
  EXPECT_EQ(WordEnd(2), TWordEnd(2, 3));
  hidden = {};
  EXPECT_EQ(WordEnd(2), TWordEnd(3, 3));
}

TEST_F(WordEndTest, SpacesOnlyAndEmptyItems) {
  style.TextStyles()->GetItem(1)->SetEmptyWidth(10);
  Text(u"ab");
  Text(u"  ");
  Text(u"cd");
  EXPECT_EQ(WordEnd(0), TWordEnd(0, 3));  // the spaces come between the words

  doc.Clear();
  Text(u"ab");
  Text(u"");  // an empty text is passed...
  Text(u"cd");
  Text(u"", 1);  // ...unless it has a width of its own
  Text(u"ef");
  EXPECT_EQ(WordEnd(0), TWordEnd(2, 3));
}

TEST_F(WordEndTest, ItemOutsideTheDocumentFindsNothing) {
  Text(u"ab");
  for (Integer itemNo : {-1, 1, 100}) {
    Integer item = itemNo, offs = 0;
    EXPECT_FALSE(FindWordEndAcrossItems(doc, displayed, item, offs));
    EXPECT_EQ(item, itemNo);
    EXPECT_EQ(offs, -1);
  }
}

}  // namespace
