// Text search: overlapping occurrences with a smart start, searching upwards, whole words, matches
// over several items of a line, tab items, hidden items, documents not formatted yet, and
// sub-documents of items chosen on a hit; a property test against a plain scan of paragraphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "Forms.h"
#include "GuiApplication.h"
#include "LayoutTestDocs.h"
#include "RVRVData.h"
#include "VazeVeda.h"

namespace {

// The two ends of a selection, each an item number and a caret offset. In a text item offset 1
// stands before the first character, so "ab" at the start of "abab" is 1 to 3; a tab has just the
// offsets 0 and 1.
struct TBounds {
  Integer StartNo, StartOffs, EndNo, EndOffs;
  bool operator==(const TBounds&) const = default;
};
// GoogleTest finds this operator when a comparison fails and prints the four numbers instead of
// raw bytes.
std::ostream& operator<<(std::ostream& os, const TBounds& b) {
  return os << "(" << b.StartNo << ", " << b.StartOffs << ")-(" << b.EndNo << ", " << b.EndOffs << ")";
}

// The anchor first (not normalised): a search upwards leaves it at the match's end.
TBounds Selection(TCustomRVFormattedData& d, bool Normalize = true) {
  TBounds b{};
  d.GetSelectionBounds(b.StartNo, b.StartOffs, b.EndNo, b.EndOffs, Normalize);
  return b;
}

// A document that records the matches it is asked to select.
class TSearchDoc : public TTestFormattedData {
 public:
  using TTestFormattedData::TTestFormattedData;
  // Keeps the arguments exactly as the search passes them, before the base class acts on them, so
  // a test can check the hits even where it can't go by the selection afterwards.
  void SrchSelectIt(Integer StartItemNo, Integer StartOffs, Integer EndItemNo, Integer EndOffs, bool Invert) override {
    Selected.push_back({StartItemNo, StartOffs, EndItemNo, EndOffs});
    TTestFormattedData::SrchSelectIt(StartItemNo, StartOffs, EndItemNo, EndOffs, Invert);
  }
  std::vector<TBounds> Selected;
};

// Each test gets a fresh document, but within a test the selection carries over from one search to
// the next: unless FromStart is set, a search goes on from what the last one selected.
class SearchTest : public testing::Test {
 protected:
  bool Search(const std::u16string& s, bool Down = true, bool SmartStart = true, bool MultiItem = false,
              bool WholeWord = false, bool MatchCase = false, bool FromStart = false) {
    // The order here differs from that of the wrapper's own parameters, and all but the text are
    // bool, so a swapped pair would still compile and quietly test another option.
    return doc.SearchText(Down, MatchCase, WholeWord, FromStart, MultiItem, SmartStart, s);
  }
  // Declared before doc, which is built with its address: members are destroyed in reverse order,
  // so the style outlives the document.
  TRVStyle style;
  TSearchDoc doc{&style};
};

TEST_F(SearchTest, SmartStartFindsOverlappingOccurrencesBothWays) {
  doc.AddNL(u"abab", 0, 0);
  doc.AddNL(u"aaa", 0, 0);
  doc.FormatNow();
  ASSERT_TRUE(Search(u"ab"));
  EXPECT_EQ(Selection(doc), (TBounds{0, 1, 0, 3}));
  ASSERT_TRUE(Search(u"ab"));
  EXPECT_EQ(Selection(doc), (TBounds{0, 3, 0, 5}));
  // "aaa" holds no "ab", so the third search fails, and a failed search must leave the last hit
  // selected.
  EXPECT_FALSE(Search(u"ab"));
  EXPECT_EQ(Selection(doc), (TBounds{0, 3, 0, 5}));

  // The pattern is in capitals because MatchCase is off by default. The search leaves the first
  // item and goes on into the second.
  ASSERT_TRUE(Search(u"AA"));
  EXPECT_EQ(Selection(doc), (TBounds{1, 1, 1, 3}));
  ASSERT_TRUE(Search(u"aa"));
  // The smart start resumes one character after the start of the last hit, not at its end, so 2 to
  // 4 is found although it shares a character with 1 to 3.
  EXPECT_EQ(Selection(doc), (TBounds{1, 2, 1, 4}));

  // Upwards from the end: the last occurrence first, the anchor at its end.
  ASSERT_TRUE(Search(u"ab", false, true, false, false, false, true));
  // Read without normalising: the anchor is at 5 and the moving end at 3. With the ends put in
  // order this would look like a hit found downwards.
  EXPECT_EQ(Selection(doc, false), (TBounds{0, 5, 0, 3}));
  ASSERT_TRUE(Search(u"ab", false));
  EXPECT_EQ(Selection(doc, false), (TBounds{0, 3, 0, 1}));
  EXPECT_FALSE(Search(u"ab", false));

  // Without a smart start the search goes on from the moving end: no overlaps.
  ASSERT_TRUE(Search(u"aa", true, false, false, false, false, true));
  EXPECT_EQ(Selection(doc), (TBounds{1, 1, 1, 3}));
  // The last hit ended at 3, and from there one "a" is left, too short for the pattern.
  EXPECT_FALSE(Search(u"aa", true, false));
}

TEST_F(SearchTest, CaseWholeWordsAndEmptyPatterns) {
  struct Case {
    const char* name;
    std::u16string text, pattern;
    bool wholeWord, matchCase;
    Integer from;  // the search starts after the selection of characters 1 .. from - 1 (none: 1)
    TBounds want;  // StartNo -1: not found
  } cases[] = {
      {"before a full stop", u"cats cat.", u"cat", true, false, 1, {0, 6, 0, 9}},
      {"not inside a longer word", u"cats", u"cat", true, false, 1, {-1, 0, 0, 0}},
      {"a word that repeats the pattern", u"catcat.", u"cat", true, false, 1, {-1, 0, 0, 0}},
      {"a match overlapping a refused one", u"goodbye bye bye", u"bye bye", true, false, 1, {0, 9, 0, 16}},
      {"a match overlapping a refused one over two", u"ba a a", u"a a", true, false, 1, {0, 4, 0, 7}},
      {"a search that starts inside a word finds no part of it", u"xcat.", u"cat", true, false, 2, {-1, 0, 0, 0}},
      {"a search that starts after a delimiter", u"x cat.", u"cat", true, false, 3, {0, 3, 0, 6}},
      {"case folded", u"A CAT", u"cat", false, false, 1, {0, 3, 0, 6}},
      {"case kept", u"A CAT cat", u"cat", false, true, 1, {0, 7, 0, 10}},
      {"Greek folded", u"\u039C\u03CD\u03B8\u03BF\u03C2", u"\u03BC\u038E\u0398\u039F\u03A3", false, false, 1,
       {0, 1, 0, 6}},
      {"beyond the basic plane", u"x\U00010400y", u"\U00010428Y", false, false, 1, {0, 2, 0, 5}},
  };
  // Offsets are one more than positions in the string. In "goodbye bye bye" the "bye bye" at
  // position 4 follows a "d" and is refused; the one at 8 overlaps it and must still be found,
  // giving 9 to 16. Outside the basic plane a character takes two units, so the pair and "y" after
  // "x" run from 2 to 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc.Clear();
    doc.AddNL(c.text, 0, 0);
    doc.FormatNow();
    // Puts the moving end at c.from. In "xcat." with 2 the search starts right before "cat", yet
    // must still look back at the "x" and refuse the word.
    if (c.from > 1) doc.SetSelectionBounds(0, 1, 0, c.from);
    // The smart start is off, so that the search begins at the end of the selection set above and
    // not one character after its start.
    const bool found = Search(c.pattern, true, false, false, c.wholeWord, c.matchCase);
    EXPECT_EQ(found, c.want.StartNo >= 0);
    if (found) { EXPECT_EQ(Selection(doc), c.want); }
  }

  // An empty pattern finds nothing and keeps the selection.
  doc.SetSelectionBounds(0, 1, 0, 3);
  // The document still holds the text of the last case, so there is something an empty pattern
  // could wrongly match.
  EXPECT_FALSE(Search(u""));
  EXPECT_EQ(Selection(doc), (TBounds{0, 1, 0, 3}));
}

TEST_F(SearchTest, RunsOverItemsOfOneLineTabsAndHiddenItems) {
  // Read before Add, the count is the index that the new style will get.
  const Integer hidden = style.TextStyles()->Count();
  style.TextStyles()->Add()->SetOptions({rvteoHidden});
  doc.AddNL(u"ca", 0, 0);
  // The last argument decides the layout: 0 starts a new paragraph, -1 continues the line of the
  // item before.
  doc.AddNL(u"t", 1, -1);     // "cat" over two styles on one line
  doc.AddNL(u"do", 0, 0);
  doc.AddNL(u"g", 1, 0);      // "dog" over a paragraph break
  doc.AddNL(u"hid", hidden, 0);
  doc.AddNL(u"den", 0, -1);
  doc.AddNL(u"a", 0, 0);
  doc.AddTab(0, -1);
  doc.AddNL(u"b", 0, -1);
  doc.FormatNow();

  ASSERT_TRUE(Search(u"cat", true, true, true));
  EXPECT_EQ(Selection(doc), (TBounds{0, 1, 1, 2}));
  // The same text as above with MultiItem off: neither "ca" nor "t" holds the whole pattern.
  EXPECT_FALSE(Search(u"cat", true, true, false, false, false, true));
  // MultiItem joins the items of one paragraph and must not join "do" and "g" across the break.
  EXPECT_FALSE(Search(u"dog", true, true, true, false, false, true));
  // Hidden text takes no part, shown text does.
  EXPECT_FALSE(Search(u"hid", true, true, true, false, false, true));
  // With the option on, "hid" and "den" are neighbours in the searched text and match as one word.
  // The document is formatted again after each change of the option, and the option is taken back
  // for the searches below.
  doc.Options.Include(rvoShowHiddenText);
  doc.FormatNow();
  EXPECT_TRUE(Search(u"hidden", true, true, true, false, false, true));
  doc.Options.Exclude(rvoShowHiddenText);
  doc.FormatNow();
  // A tab: selected alone, and a character of a run.
  ASSERT_TRUE(Search(u"\t", true, true, false, false, false, true));
  // The tab is item 7 and is selected as an object, from 0 to 1, not from 1 to 2 as a character of
  // text would be.
  EXPECT_EQ(Selection(doc), (TBounds{7, 0, 7, 1}));
  ASSERT_TRUE(Search(u"a\tb", true, true, true, false, false, true));
  // The run begins before "a" at text offset 1, takes the tab whole and ends after "b" at offset
  // 2. When a run begins with the tab, as in the next search, its start offset is 0.
  EXPECT_EQ(Selection(doc), (TBounds{6, 1, 8, 2}));
  ASSERT_TRUE(Search(u"\tb", false, true, true, false, false, true));
  EXPECT_EQ(Selection(doc), (TBounds{7, 0, 8, 2}));
  // Goes on upwards from the selected tab, past the hidden item and the other paragraphs, to "a"
  // in item 0 and "t" in item 1.
  ASSERT_TRUE(Search(u"at", false, true, true));
  EXPECT_EQ(Selection(doc), (TBounds{0, 2, 1, 2}));
}

// Tabs stand at both ends of the document, so each direction starts right at an object. That
// object must be found once, and the next search must pass it instead of selecting it again.
TEST_F(SearchTest, AnObjectWhereTheSearchStartsIsSearchedWhenTheSearchHasNotPassedIt) {
  doc.AddTab(0, 0);
  doc.AddNL(u"x", 0, -1);
  doc.AddTab(0, -1);
  doc.FormatNow();
  ASSERT_TRUE(Search(u"\t", true, true, false, false, false, true));
  EXPECT_EQ(Selection(doc), (TBounds{0, 0, 0, 1}));
  ASSERT_TRUE(Search(u"\t"));
  EXPECT_EQ(Selection(doc), (TBounds{2, 0, 2, 1}));
  EXPECT_FALSE(Search(u"\t"));
  ASSERT_TRUE(Search(u"\t", false, true, false, false, false, true));
  EXPECT_EQ(Selection(doc), (TBounds{2, 0, 2, 1}));
  ASSERT_TRUE(Search(u"\t", false));
  EXPECT_EQ(Selection(doc), (TBounds{0, 0, 0, 1}));
  EXPECT_FALSE(Search(u"\t", false));
}

TEST_F(SearchTest, ADocumentNotFormattedIsSearchedFromItsEnds) {
  doc.AddNL(u"cat", 0, 0);
  doc.AddNL(u"cat", 0, 0);
  // States the precondition: FormatNow has not been called, and there is no first visible item to
  // start from.
  ASSERT_EQ(doc.GetFirstItemVisible(), -1);
  EXPECT_TRUE(Search(u"cat"));
  EXPECT_TRUE(Search(u"cat", false));
  // The search upwards hits item 1 although the search before it hit item 0: it started from the
  // end of the document and not from that hit. The recorded calls show this for both searches.
  EXPECT_EQ(doc.Selected, (std::vector<TBounds>{{0, 1, 0, 4}, {1, 1, 1, 4}}));
}

// ---- whole words from every start point: what a plain scan of each paragraph's text finds

TEST_F(SearchTest, WholeWordsFromEveryStartPointAreThoseOfAPlainScanOfTheText) {
  // Paragraphs of items (the styles alternate), and patterns that overlap refused matches, that
  // run over items and that lie inside words of items written in two styles; then random ones.
  struct Case {
    // For each paragraph, the texts of its items in order.
    std::vector<std::vector<std::u16string>> paras;
    std::vector<std::u16string> patterns;
  };
  std::vector<Case> cases = {
      {{{u"goodbye bye bye"}, {u"good", u"bye by", u"e bye."}}, {u"bye bye", u"bye"}},
      {{{u"ba a a"}, {u"b", u"a a", u" a"}}, {u"a a", u"a"}},
      {{{u"foo", u"bar"}, {u"foobar foo", u" bar"}, {u"bar"}}, {u"foo", u"bar", u"foobar"}},
  };
  // A fixed seed gives the same documents in every run, so a failure can be repeated.
  std::mt19937 rng(7);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  auto randomText = [&](size_t most) {
    std::u16string s;
    // The doubled "a" makes repeats and overlapping matches more frequent. There are no capitals
    // here or in the fixed cases: the search below folds case while the scan compares exactly, and
    // the two agree just because of that.
    for (size_t i = 0, n = 1 + pick(most); i < n; ++i) s += u"aab ."[pick(5)];
    return s;
  };
  for (int round = 0; round < 30; ++round) {
    Case c;
    for (size_t p = 0, n = 1 + pick(3); p < n; ++p) {
      c.paras.emplace_back();
      for (size_t i = 0, m = 1 + pick(4); i < m; ++i) c.paras.back().push_back(randomText(4));
    }
    c.patterns = {randomText(3), randomText(3)};
    cases.push_back(c);
  }
  // Covers the two characters other than letters that these texts use. Another kind of punctuation
  // in the texts would have to be added here too, or the scan would judge word edges differently
  // from the search.
  auto isDelimiter = [](char16_t c) { return c == u' ' || c == u'.'; };
  for (const Case& c : cases) {
    doc.Clear();
    std::vector<std::u16string> texts;
    std::vector<Integer> itemPara, itemStart;  // per item
    for (size_t p = 0; p < c.paras.size(); ++p) {
      std::u16string text;
      for (const std::u16string& piece : c.paras[p]) {
        // Before the push below, the size of itemPara is the index of the item being added, so the
        // style changes from each item to the next. An empty paragraph text marks the first piece,
        // which starts the paragraph.
        doc.AddNL(piece, static_cast<Integer>(itemPara.size() % 2), text.empty() ? 0 : -1);
        itemPara.push_back(static_cast<Integer>(p));
        itemStart.push_back(static_cast<Integer>(text.size()));
        text += piece;
      }
      texts.push_back(text);
    }
    doc.FormatNow();
    const Integer count = doc.ItemCount();
    // Every caret position: each place between characters, once for each item it borders.
    struct TStart {
      // At is the place counted from 0 in the text of the whole paragraph, which makes starts in
      // different items comparable.
      Integer ItemNo, Offs, Para, At;
    };
    std::vector<TStart> starts;
    // With items "foo" and "bar", offset 4 of the first and offset 1 of the second are both place
    // 3. Both are tried, since the search may treat the end of one item and the start of the next
    // differently.
    for (Integer i = 0; i < count; ++i)
      for (Integer o = 1; o <= doc.GetOffsAfterItem(i); ++o)
        starts.push_back({i, o, itemPara[i], itemStart[i] + o - 1});
    using TMatch = std::tuple<Integer, Integer, Integer>;  // paragraph, first character, end
    for (const std::u16string& pattern : c.patterns) {
      // Whole words of the scan, and which of them lie in one item.
      std::vector<TMatch> words, inOneItem;
      // Steps by one character and not by the length of the pattern, so that matches overlapping a
      // refused one are seen.
      for (size_t p = 0; p < texts.size(); ++p)
        for (size_t at = texts[p].find(pattern); at != std::u16string::npos; at = texts[p].find(pattern, at + 1)) {
          const size_t end = at + pattern.size();
          // A match needs a delimiter or an end of the paragraph on both sides. In "foobar foo
          // bar" the "foo" at 0 is refused for the "b" after it, and the one at 7 is kept. The
          // test uses the joined text, so an item boundary doesn't count as a word edge.
          if ((at > 0 && !isDelimiter(texts[p][at - 1])) || (end < texts[p].size() && !isDelimiter(texts[p][end])))
            continue;
          words.emplace_back(p, at, end);
          // Adds the match when one item contains it whole. For "foobar" written as "foo" and
          // "bar" it stays out, and a search without MultiItem must then not find it.
          for (Integer i = 0; i < count; ++i)
            if (itemPara[i] == static_cast<Integer>(p) && itemStart[i] <= static_cast<Integer>(at) &&
                static_cast<Integer>(end) <= itemStart[i] + static_cast<Integer>(doc.GetItemTextW(i).size()))
              inOneItem.emplace_back(p, at, end);
        }
      for (bool multiItem : {false, true})
        for (bool down : {true, false})
          for (const TStart& s : starts) {
            SCOPED_TRACE(std::string(pattern.begin(), pattern.end()) + (multiItem ? " multi-item" : "") +
                         (down ? " down" : " up") + " from " + std::to_string(s.ItemNo) + ":" +
                         std::to_string(s.Offs));
            const std::vector<TMatch>& found = multiItem ? words : inOneItem;
            std::optional<TMatch> want;
            // The matches are in order of paragraph and position. Downwards the first one at or
            // after the start is the answer; upwards each one that ends at or before the start
            // replaces the last, which leaves the nearest.
            for (const TMatch& m : found) {
              const auto [p, at, end] = m;
              if (down && std::tie(p, at) >= std::tie(s.Para, s.At)) {
                want = m;
                break;
              }
              if (!down && std::tie(p, end) <= std::tie(s.Para, s.At)) want = m;
            }
            // The search starts where the selection's moving end is.
            if (down)
              doc.SetSelectionBounds(0, 1, s.ItemNo, s.Offs);
            else
              doc.SetSelectionBounds(count - 1, doc.GetOffsAfterItem(count - 1), s.ItemNo, s.Offs);
            const bool hit = Search(pattern, down, false, multiItem, true);
            // Stops the whole test at the first disagreement, because the lines below read a
            // selection that means something just when both sides found a match.
            ASSERT_EQ(hit, want.has_value());
            if (!hit) continue;
            const TBounds b = Selection(doc);
            ASSERT_EQ(itemPara[b.StartNo], itemPara[b.EndNo]);
            // Compares places in the paragraph, not item numbers: a match that begins between two
            // items may be reported at the end of the one or at the start of the other, and both
            // turn into the same place.
            EXPECT_EQ(TMatch(itemPara[b.StartNo], itemStart[b.StartNo] + b.StartOffs - 1,
                             itemStart[b.EndNo] + b.EndOffs - 1),
                      *want);
          }
    }
  }
}

// ---- the property: multi-item searches find what a plain scan of each paragraph finds

TEST_F(SearchTest, MultiItemSearchesFindEveryOccurrenceOfAPlainScan) {
  // Both cases of "a" are present, so that folding and keeping case give different results; the
  // space and the full stop are plain characters here, as whole words are not asked for.
  const std::u16string alphabet = u"aAb .";
  std::mt19937 rng(51);
  auto pick = [&](size_t n) { return static_cast<Integer>(rng() % n); };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    doc.Clear();
    std::vector<std::u16string> paras;
    std::vector<Integer> itemPara, itemStart;
    for (int p = 0, n = 1 + pick(5); p < n; ++p) {
      std::u16string text;
      for (int i = 0, len = 1 + pick(14); i < len; ++i) text += alphabet[pick(alphabet.size())];
      paras.push_back(text);
      for (size_t at = 0; at < text.size();) {
        // Cuts the paragraph at random into items of one to four characters; the minimum keeps the
        // last piece from running past the end of the text.
        const size_t len = std::min<size_t>(text.size() - at, 1 + pick(4));
        doc.AddNL(text.substr(at, len), pick(3), at == 0 ? 0 : -1);
        itemPara.push_back(p);
        itemStart.push_back(static_cast<Integer>(at));
        at += len;
      }
    }
    doc.FormatNow();
    // Takes its text by value and so leaves the stored paragraph alone. Subtracting 32 turns a
    // small ASCII letter into its capital, which is enough for this alphabet.
    auto fold = [](std::u16string s, bool matchCase) {
      if (!matchCase)
        for (auto& c : s)
          if (c >= u'a' && c <= u'z') c -= 32;
      return s;
    };
    for (bool matchCase : {false, true}) {
      std::u16string pattern;
      for (int i = 0, len = 1 + pick(3); i < len; ++i) pattern += alphabet[pick(alphabet.size())];
      SCOPED_TRACE(std::string(pattern.begin(), pattern.end()) + (matchCase ? " case" : ""));
      using TOccurrence = std::tuple<Integer, Integer, Integer>;  // paragraph, first character, end
      std::vector<TOccurrence> want;
      for (size_t p = 0; p < paras.size(); ++p) {
        const std::u16string text = fold(paras[p], matchCase), pat = fold(pattern, matchCase);
        // Moves on by one character, as the smart start does: in "aaa" the pattern "aa" is
        // expected at 0 and at 1.
        for (size_t at = text.find(pat); at != std::u16string::npos; at = text.find(pat, at + 1))
          want.emplace_back(p, at, at + pat.size());
      }
      for (bool down : {true, false}) {
        std::vector<TOccurrence> got;
        bool fromStart = true;
        // The first call starts from the end of the document that suits the direction, the later
        // ones from the last hit. The size check lets at most one hit too many be collected, so a
        // search that kept returning the same match would fail the comparison and not loop for
        // ever.
        while (doc.SearchText(down, matchCase, false, fromStart, true, true, pattern) && got.size() <= want.size()) {
          fromStart = false;
          const TBounds b = Selection(doc);
          ASSERT_EQ(itemPara[b.StartNo], itemPara[b.EndNo]);
          got.emplace_back(itemPara[b.StartNo], itemStart[b.StartNo] + b.StartOffs - 1,
                           itemStart[b.EndNo] + b.EndOffs - 1);
        }
        // Upward hits come last first; reversed, they can be compared with the same list as the
        // downward ones.
        if (!down) std::reverse(got.begin(), got.end());
        EXPECT_EQ(got, want) << (down ? "down" : "up");
      }
    }
  }
}

// ---- sub-documents: the cells of an item searched in order, the hit's cell chosen

// An item of cells that hands them out in order and chooses one in its viewer's root document.
class TSearchCellsItem : public TTestCellsItem {
 public:
  using TTestCellsItem::TTestCellsItem;
  TCustomRVData* GetSubRVData(std::unique_ptr<TRVStoreSubRVData>& StoreState, TRVSubRVDataPos Position,
                              TCustomRVData* CurRVData) override {
    Integer index = -1;
    const Integer last = CellCount() - 1;
    // Gives -1 for null and for data that is not a cell of this item, for instance when the chosen
    // cell belongs to another item.
    auto indexOf = [&](TCustomRVData* data) {
      for (Integer i = 0; i <= last; ++i)
        if (Cell(i) == data) return i;
      return -1;
    };
    switch (Position) {
      case rvdFirst: index = 0; break;
      case rvdLast: index = last; break;
      // If none of this item's cells is chosen, the -1 becomes 0 and a search downwards enters at
      // the first cell; the case below enters at the last one.
      case rvdChosenDown: index = std::max<Integer>(indexOf(Parent->GetChosenRVData()), 0); break;
      case rvdChosenUp: index = indexOf(Parent->GetChosenRVData()); if (index < 0) index = last; break;
      // Unknown data must stay at -1. Adding one to it would give 0 and start the cells over
      // again.
      case rvdNext: index = indexOf(CurRVData) < 0 ? -1 : indexOf(CurRVData) + 1; break;
      case rvdPrev: index = indexOf(CurRVData) - 1; break;
    }
    // Cleared before the range check, so that a null result also comes with no stored state. The
    // check ends the walk after the last cell and before the first, and covers an item without
    // cells, where last is -1.
    StoreState.reset();
    if (index < 0 || index > last) return nullptr;
    // Remembers which cell was handed out, so that ChooseSubRVData can choose it later if the
    // search hits there.
    StoreState = std::make_unique<TTestCellLocation>(index);
    return Cell(index);
  }
  void ChooseSubRVData(TRVStoreSubRVData* StoreState) override {
    auto* location = dynamic_cast<TTestCellLocation*>(StoreState);
    if (!location) return;
    if (auto* root = dynamic_cast<TCustomRVFormattedData*>(Parent)) root->AssignChosenRVData(Cell(location->Index), this);
    // Set after the root has taken the new cell: a CleanUpChosen run during that call still finds
    // the index of the earlier cell and can't wipe the new one.
    Chosen = location->Index;
  }
  // A cell given up loses its selection.
  void CleanUpChosen() override {
    if (Chosen >= 0) Cell(Chosen)->Deselect(nullptr, false);
    // Back to none, so that a second call does nothing.
    Chosen = -1;
  }
};

TEST(SearchSubDocumentTest, AHitChoosesItsCellAndTheNextSearchGoesOnInTheNextCell) {
  RVEnsureGuiApplication();
  TRVStyle style;
  TForm form;
  form.SetBounds(0, 0, 500, 400);
  auto* v = new RUrozEzad(&form);
  v->SetParent(&form);
  v->SetBounds(0, 0, 400, 300);
  v->SetStyle(&style);
  RUrozEzadRVData* root = v->RVData;
  root->AddNL(u"x", 0, 0);
  auto owned = std::make_unique<TSearchCellsItem>(root, 2);
  // Taken before the move below, which leaves the unique pointer empty; the test needs the item
  // later to fill and inspect its cells.
  TSearchCellsItem* item = owned.get();
  root->AddItem(u"", std::move(owned));
  root->AddNL(u"cat", 0, 0);
  item->Cell(0)->AddNL(u"a cat", 0, 0);
  item->Cell(1)->AddNL(u"cat", 0, 0);
  form.Show();
  v->Format();
  // The cells are formatted separately, after the viewer's own document.
  item->FormatCells();
  const TRVSearchOptions options{rvsroDown, rvsroSmartStart};

  // "x" has no match, so the search enters the item and stops in its first cell, where "cat"
  // follows "a " and runs from 3 to 6.
  ASSERT_TRUE(v->SearchText(u"cat", options));
  EXPECT_EQ(root->GetChosenRVData(), item->Cell(0));
  EXPECT_EQ(Selection(*item->Cell(0)), (TBounds{0, 3, 0, 6}));
  ASSERT_TRUE(v->SearchText(u"cat", options));
  EXPECT_EQ(root->GetChosenRVData(), item->Cell(1));
  EXPECT_EQ(Selection(*item->Cell(1)), (TBounds{0, 1, 0, 4}));
  // Then after the item, where the cell is given up.
  ASSERT_TRUE(v->SearchText(u"cat", options));
  // The match lies in the root's own item 2, so no cell may stay chosen beside it.
  EXPECT_EQ(root->GetChosenRVData(), nullptr);
  EXPECT_EQ(Selection(*root), (TBounds{2, 1, 2, 4}));
  EXPECT_FALSE(v->SearchText(u"cat", options));

  // Upwards the cells come last to first.
  ASSERT_TRUE(v->SearchText(u"cat", TRVSearchOptions{rvsroSmartStart}));
  // The search starts from the "cat" selected in item 2, passes it and enters the item from its
  // last cell.
  EXPECT_EQ(root->GetChosenRVData(), item->Cell(1));
  ASSERT_TRUE(v->SearchText(u"cat", TRVSearchOptions{rvsroSmartStart}));
  EXPECT_EQ(root->GetChosenRVData(), item->Cell(0));
  EXPECT_FALSE(v->SearchText(u"cat", TRVSearchOptions{rvsroSmartStart}));
  // The failed search has left the first cell chosen, and deselecting in the viewer must give up
  // the cell as well.
  v->Deselect();
  EXPECT_EQ(root->GetChosenRVData(), nullptr);
}

}  // namespace
