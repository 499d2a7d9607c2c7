// The RTF reader's records driven the way the reader drives them: a small feeder turns a token
// text (groups, control words with or without parameter, \'hh bytes, other bytes) into calls of
// the keyword lookup and the records' dispatch, and the tests read the records afterwards.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RVRTFKeywords.h"
#include "RVRTFReaderRecords.h"

namespace {

// Packs red into the low byte, green into bits 8 to 15 and blue into bits 16 to 23, so (0, 0, 255)
// gives 0xFF0000. The components are not clamped: a value above 255 would spill into the next
// channel.
constexpr TColor RGBColor(int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); }

// Feeds tokens to the records as the reader core does, with the reader's own actions reduced to
// what the records need: \u units go to the collectors, \row finishes the cell list, \v sets
// Hidden, and destinations that the records leave to the reader are skipped.
class TTokenFeeder {
 public:
  // Clear runs before the first token, so a test starts from the same records that a new read
  // starts from.
  TTokenFeeder() { R.Clear(); }

  TRVRTFReaderState& State() { return R.RTFState(); }
  TRVRTFCharProperties& Run() { return State().CharProps(); }
  TRVRTFParaProperties& Para() { return State().ParaProps(); }
  // Rows can be shared between states until one of them changes, and a group's end assigns the
  // whole state. Take this reference again after feeding tokens instead of keeping an old one.
  TRVRTFRowProperties& Row() { return *State().RowProps(); }

  // Groups may stay open when the text ends: the saved states live in the feeder, so a later call
  // can go on inside the group or close it. A backslash that is the last character has no word
  // after it and goes in as a plain byte.
  void Feed(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
      const char c = s[i];
      if (c == '{') {
        Open();
        ++i;
      } else if (c == '}') {
        Close();
        ++i;
      } else if (c == '\\' && i + 1 < s.size()) {
        // ControlWord gets the index just after the backslash and returns the index of the first
        // character it did not use, so the loop goes on from there.
        i = ControlWord(s, i + 1);
      } else {
        Byte(static_cast<unsigned char>(c));
        ++i;
      }
    }
  }

  // Acts on one control word, named without its backslash. The keyword table's entry gives the
  // kind of action, the action's number in Idx and the default value; what the records decline is
  // handled here or dropped.
  void Word(const std::string& kw, std::optional<Integer> param = std::nullopt) {
    const Integer index = FindKeyword(kw);
    if (index < 0) {
      // An unknown word right after \* makes the group a skipped destination until Close brings
      // back the saved rds. Without \* an unknown word is ignored and the text after it is still
      // read.
      if (FSkipIfUnknown) State().rds = rdsSkip;
      FSkipIfUnknown = false;
      return;
    }
    // The mark from \* covers one word, so a known word uses it up. This must come before the
    // switch, because \* is itself a known word and sets the mark again in its own case.
    FSkipIfUnknown = false;
    const TRVRTFsymbol& s = RVRTFKeywordTable()[index];
    switch (s.Kwd) {
      case rtf_kwd_Char:
        Byte(static_cast<::Byte>(s.Idx));
        break;
      case rtf_kwd_WideChar:
        // An entry with Idx 0 has no byte to stand in for its character, so nothing is passed on.
        if (s.Idx != 0) Byte(static_cast<::Byte>(s.Idx));
        break;
      case rtf_kwd_Dest:
        // A destination word inside a skipped group must not start collecting again, so rds stays
        // as it is until the group ends.
        if (State().rds == rdsSkip || State().rds == rdsUpr) break;
        // A false result means that the records do not take this destination, as with pictures or
        // with a style sheet that is not wanted. The whole group is skipped then, so its text does
        // not reach Text.
        if (!R.ChangeTableDestination(static_cast<TRVRTFDestAction>(s.Idx), StyleSheetWanted)) State().rds = rdsSkip;
        break;
      case rtf_kwd_Prop: {
        // UseDef makes the table's value win over a written parameter, as for \qc5, which still
        // centres. Otherwise the default only fills in for a missing parameter: \fs alone gives
        // 24.
        const Integer value = s.UseDef || !param ? s.DefValue : *param;
        const auto action = static_cast<TRVRTFPropAction>(s.Idx);
        // True means that the records have dealt with the keyword, also when they chose to change
        // nothing. Of the declined actions the three below are carried out and the others are
        // dropped.
        if (R.ApplyPropChange(action, value)) break;
        if (action == rtf_prop_Unicode)
          Unicode(static_cast<Char>(value & 0xFFFF));
        else if (action == rtf_prop_Row)
          R.FinishRow();
        else if (action == rtf_prop_Hidden)
          Run().Hidden = value != 0;
        break;
      }
      case rtf_kwd_Spec:
        // The mark outlives this call and waits for the next control word. Bytes and braces in
        // between do not clear it.
        if (s.Idx == rtf_spec_SkipDest) FSkipIfUnknown = true;
        break;
    }
  }

  // The records are asked first; a byte that no collector takes belongs to the document text.
  // Skipped groups are sorted out before that, so their bytes reach neither.
  void Byte(::Byte b) {
    if (State().rds == rdsSkip) return;
    if (!R.CollectByte(b)) Text += static_cast<char>(b);
  }

  // The collector's answer is not used, so a unit outside the collecting destinations is dropped
  // and does not appear in Text.
  void Unicode(Char c) {
    if (State().rds != rdsSkip) R.CollectUnicodeChar(c);
  }

  // The copy is made before StartGroup, so whatever the group's start or its contents change is
  // undone when Close assigns the copy back.
  void Open() {
    auto saved = std::make_unique<TRVRTFReaderState>();
    saved->Assign(State());
    if (OnSaved) OnSaved(*saved);
    FSaved.push_back(std::move(saved));
    R.StartGroup();
  }

  // A closing brace without an open group fails the test and returns here, before back() would be
  // called on an empty vector.
  void Close() {
    ASSERT_FALSE(FSaved.empty());
    std::unique_ptr<TRVRTFReaderState> saved = std::move(FSaved.back());
    FSaved.pop_back();
    const TRTFrds ending = State().rds;
    // The destination is ended while the live state is still the inner one, so the records can
    // finish what they collected with the group's own properties. A group that ends in the
    // destination it started in, such as plain braces inside a name, ends nothing.
    if (ending != saved->rds) R.EndDestination(ending, saved->rds);
    if (OnRestoring) OnRestoring(*saved);
    State().Assign(*saved);
    if (OnRestored) OnRestored(*saved);
    // The marker is taken after the restore: taken earlier, it would land in the paragraph
    // properties that the restore throws away. Braces nested in \pn end with rdsPN on both sides
    // and take nothing, so the outermost \pn group hands the marker over once.
    if (ending == rdsPN && saved->rds != rdsPN) R.TakeOldStyleMarker();
  }

  // The number of open groups; the random test uses it to limit nesting and to close what is left
  // open.
  size_t Depth() const { return FSaved.size(); }

  // Told of each saved state when it is made, before it is restored and after.
  std::function<void(const TRVRTFReaderState&)> OnSaved, OnRestoring, OnRestored;

  void End() { R.EndOfRead(); }

  TRVRTFReaderRecords R;
  // Passed with each destination word. When false, \stylesheet is declined, Word sets rdsSkip, and
  // no entry is made.
  bool StyleSheetWanted = true;
  std::string Text;  // bytes that reached the document text

 private:
  // Reads one control word, where i points just after the backslash. Returns the index after the
  // word, its parameter and one delimiting space.
  size_t ControlWord(const std::string& s, size_t i) {
    // The two characters after the quote must be hex digits, since std::stoi throws when it finds
    // none: \'e9 gives 233. No delimiter follows this form, so a space after it is text.
    if (s[i] == '\'' && i + 2 < s.size()) {
      Byte(static_cast<::Byte>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
      return i + 3;
    }
    // A control symbol such as \* is one character long, takes no parameter and does not swallow a
    // following space.
    if (!isalpha(static_cast<unsigned char>(s[i]))) {
      Word(std::string(1, s[i]));
      return i + 1;
    }
    size_t j = i;
    while (j < s.size() && isalpha(static_cast<unsigned char>(s[j]))) ++j;
    const std::string kw = s.substr(i, j - i);
    std::optional<Integer> param;
    size_t k = j;
    // The minus sign is looked at through k while j stays on it. Without a digit after it j does
    // not move, so \b-x leaves the minus to be read as text.
    if (k < s.size() && s[k] == '-') ++k;
    if (k < s.size() && isdigit(static_cast<unsigned char>(s[k]))) {
      while (k < s.size() && isdigit(static_cast<unsigned char>(s[k]))) ++k;
      // std::stoi throws for a number outside the range of int, so token texts have to stay within
      // it; the largest used here is 2147483647.
      param = std::stoi(s.substr(j, k - j));
      j = k;
    }
    // One space ends the word and is eaten; a second one is text. In "\f1  Heading" the name
    // therefore starts with a space, which the style-sheet test expects to be trimmed.
    if (j < s.size() && s[j] == ' ') ++j;
    Word(kw, param);
    return j;
  }

  // The innermost group is last. Close takes its state out before calling the records or the
  // hooks, so Depth already counts the outer groups alone at that point.
  std::vector<std::unique_ptr<TRVRTFReaderState>> FSaved;
  bool FSkipIfUnknown = false;
};

// The entries by index: 0 is the automatic colour, 1 red, 2 blue, 3 white and 4 black. The colour
// numbers in the tests below refer to this order.
const char* const kColors = R"({\colortbl;\red255\green0\blue0;\red0\green0\blue255;\red255\green255\blue255;\red0\green0\blue0;})";

// ---------------------------------------------------------------------------------------------
// Character and paragraph properties

TEST(RTFReaderRecords, KeywordValuesDefaultsAndFixedValues) {
  // One feeder runs through the whole test without groups, so properties add up from one Feed to
  // the next and the order of the feeds matters.
  TTokenFeeder f;
  f.Feed(R"(\fs24\fs31)");
  EXPECT_EQ(f.Run().SizeDouble, 31);
  f.Feed(R"(\fs)");
  EXPECT_EQ(f.Run().SizeDouble, 24);
  f.Feed(R"(\qc5)");
  EXPECT_EQ(f.Para().Alignment, rtf_al_Center);
  f.Feed(R"(\paperh)");
  EXPECT_EQ(f.R.DocProps().PaperHeightTw, 15840);
  // The stored outline level is one above the parameter: \outlinelevel0 gives 1, which leaves 0
  // for a paragraph without a level. The keyword without a parameter gives that 0.
  f.Feed(R"(\paperh100\outlinelevel0)");
  EXPECT_EQ(f.R.DocProps().PaperHeightTw, 100);
  EXPECT_EQ(f.Para().OutlineLevel, 1);
  f.Feed(R"(\outlinelevel)");
  EXPECT_EQ(f.Para().OutlineLevel, 0);
  f.Feed(R"(\b\i0\strike\caps\up4\ltrch\super\lang1049\charscalex80\expndtw-20\protect)");
  EXPECT_EQ(f.Run().Style, TFontStyles({fsBold, fsStrikeOut}));
  EXPECT_TRUE(f.Run().StyleEx.Contains(rtf_fs_AllCaps));
  EXPECT_EQ(f.Run().VShiftPt, 4);
  EXPECT_EQ(f.Run().BiDiMode, rtf_bidi_LTR);
  EXPECT_EQ(f.Run().SScriptType, rtf_ss_Superscript);
  EXPECT_EQ(f.Run().Language, 1049u);
  EXPECT_EQ(f.Run().CharScaleX, 80);
  EXPECT_EQ(f.Run().CharSpacingTw, -20);
  EXPECT_TRUE(f.Run().IsProtected);
  f.Feed(R"(\dn)");
  EXPECT_EQ(f.Run().VShiftPt, -6);
  f.Feed(R"(\li100\ri200\fi-50\sb10\sa20\keepn\nowidctlpar\rtlpar\pagebb\intbl)");
  EXPECT_EQ(f.Para().LeftIndentTw, 100);
  EXPECT_EQ(f.Para().RightIndentTw, 200);
  EXPECT_EQ(f.Para().FirstIndentTw, -50);
  EXPECT_EQ(f.Para().SpaceAfterTw, 20);
  EXPECT_TRUE(f.Para().KeepWithNext);
  EXPECT_EQ(f.Para().WidowOrphanControl, rtf_woc_Off);
  EXPECT_EQ(f.Para().BiDiMode, rtf_bidi_RTL);
  EXPECT_TRUE(f.Para().PageBreakBefore);
  EXPECT_TRUE(f.Para().InTable);
  // The nesting level is a field of its own beside InTable; \pard has to reset both, the level to
  // 1 and not to 0.
  f.Feed(R"(\itap2)");
  EXPECT_EQ(f.Para().NestingLevel, 2);
  f.Feed(R"(\pard)");
  EXPECT_EQ(f.Para().LeftIndentTw, 0);
  EXPECT_FALSE(f.Para().InTable);
  EXPECT_EQ(f.Para().NestingLevel, 1);
}

TEST(RTFReaderRecords, UnderlineTypesAndValuesThatNameNoMember) {
  TTokenFeeder f;
  f.Feed(R"(\uld)");
  EXPECT_TRUE(f.Run().Style.Contains(fsUnderline));
  EXPECT_EQ(f.Run().UnderlineType, rtf_rvut_Dotted);
  // A zero parameter clears the underline style but leaves the type, so Dotted is still there
  // after the underline is gone.
  f.Feed(R"(\uld0)");
  EXPECT_FALSE(f.Run().Style.Contains(fsUnderline));
  EXPECT_EQ(f.Run().UnderlineType, rtf_rvut_Dotted);
  f.Feed(R"(\ulthdashdd)");
  EXPECT_EQ(f.Run().UnderlineType, rtf_rvut_ThickDashDotDotted);
  // A low byte that names no member leaves the type.
  f.Feed(R"(\uld200)");
  EXPECT_TRUE(f.Run().Style.Contains(fsUnderline));
  EXPECT_EQ(f.Run().UnderlineType, rtf_rvut_ThickDashDotDotted);
  f.Feed(R"(\ul)");
  EXPECT_EQ(f.Run().UnderlineType, rtf_rvut_Normal);
  f.Feed(R"(\ulnone)");
  EXPECT_FALSE(f.Run().Style.Contains(fsUnderline));
  // 9 names no zoom kind, so the value set by 2 stays.
  f.Feed(R"(\viewzk2\viewzk9)");
  EXPECT_EQ(f.R.DocProps().ZoomKind, rtf_zk_BestFit);
}

TEST(RTFReaderRecords, HighlightAndBackgroundColours) {
  TTokenFeeder f;
  f.Feed(kColors);
  // In the default mode the number selects from a fixed set of colours and not from the document's
  // table: 7 is yellow and 16 light grey, though the table read above has neither.
  f.Feed(R"(\highlight7)");
  EXPECT_EQ(f.Run().BackColor, RGBColor(255, 255, 0));
  f.Feed(R"(\highlight16)");
  EXPECT_EQ(f.Run().BackColor, RGBColor(192, 192, 192));
  f.Feed(R"(\highlight0)");
  EXPECT_EQ(f.Run().BackColor, clNone);
  // Even \highlight0 counts as a highlight. The background from \chcbpat is ignored until \plain
  // clears that mark.
  f.Feed(R"(\chcbpat2)");
  EXPECT_EQ(f.Run().BackColor, clNone) << "after a highlight, \\chcbpat waits for \\plain";
  f.Feed(R"(\plain\chcbpat2)");
  EXPECT_EQ(f.Run().BackColor, RGBColor(0, 0, 255));

  // The colour table mode takes the entry; the automatic colour gives none.
  TTokenFeeder t;
  // The mode is read when the keyword arrives, so it must be set before the tokens are fed. Entry
  // 1 is then the table's red.
  t.R.ConvertHighlight = rtf_hl_ColorTable;
  t.Feed(kColors);
  t.Feed(R"(\highlight1)");
  EXPECT_EQ(t.Run().BackColor, RGBColor(255, 0, 0));
  t.Feed(R"(\highlight0)");
  EXPECT_EQ(t.Run().BackColor, clNone);
  TTokenFeeder ignore;
  ignore.R.ConvertHighlight = rtf_hl_Ignore;
  ignore.Feed(R"(\highlight7)");
  EXPECT_EQ(ignore.Run().BackColor, clNone);
  // The ignore mode leaves the background alone but still records the number.
  EXPECT_EQ(ignore.Run().FHighlight, 7);
}

// Entry 1 has no components, so it has no colour of its own: as a background it gives clNone, as a
// text colour clWindowText. Indices that the table does not have, negative ones too, leave the
// earlier colour in place.
TEST(RTFReaderRecords, ColourEntriesWithoutComponentsAndIndicesOutsideTheTable) {
  TTokenFeeder f;
  f.Feed(R"({\colortbl;;\red255;})");
  f.Feed(R"(\cbpat1)");
  EXPECT_EQ(f.Para().Color, clNone);
  f.Feed(R"(\cf1)");
  EXPECT_EQ(f.Run().Color, clWindowText);
  f.Feed(R"(\cf2\cbpat2)");
  EXPECT_EQ(f.Run().Color, RGBColor(255, 0, 0));
  EXPECT_EQ(f.Para().Color, RGBColor(255, 0, 0));
  f.Feed(R"(\cf9\cf-1\cbpat99)");
  EXPECT_EQ(f.Run().Color, RGBColor(255, 0, 0));
  EXPECT_EQ(f.Para().Color, RGBColor(255, 0, 0));
}

// Shading counts in ten-thousandths of the foreground. With 5000, red over blue gives 255 / 2 =
// 127 in both channels. Finalize then sets Shading to 0, so a second call has nothing left to mix
// and the colour stays.
TEST(RTFReaderRecords, ShadingMixesOnceAtFinalize) {
  TTokenFeeder f;
  f.Feed(kColors);
  f.Feed(R"(\cbpat1\cfpat2\shading5000)");
  f.Para().Finalize();
  EXPECT_EQ(f.Para().Color, RGBColor(127, 0, 127));
  EXPECT_EQ(f.Para().Shading, 0);
  f.Para().Finalize();
  EXPECT_EQ(f.Para().Color, RGBColor(127, 0, 127));
  // No background is white; a shading far outside 0..10000 stays within 8 bits a channel.
  f.Feed(R"(\pard\cfpat4\shading2500)");
  f.Para().Finalize();
  EXPECT_EQ(f.Para().Color, RGBColor(191, 191, 191));
  f.Feed(R"(\pard\cfpat4\shading2000000000)");
  f.Para().Finalize();
  EXPECT_EQ(static_cast<Cardinal>(f.Para().Color) >> 24, 0u);
}

// \tqr and \tldot describe the next \tx and are used up by it, so the tab at 4000 is back to left
// alignment without a leader.
TEST(RTFReaderRecords, TabsAndTheListTab) {
  TTokenFeeder f;
  f.Feed(R"(\tqr\tldot\tx2000\tx4000)");
  f.Para().Finalize();
  const TRVRTFTabList* tabs = f.Para().TabsIfAny();
  ASSERT_TRUE(tabs);
  ASSERT_EQ(tabs->Count(), 2);
  EXPECT_EQ(tabs->Get(0)->PositionTW, 2000);
  EXPECT_EQ(tabs->Get(0)->Align, rtf_tab_Right);
  EXPECT_EQ(tabs->Get(0)->Leader, rtf_tl_Dot);
  EXPECT_EQ(tabs->Get(1)->PositionTW, 4000);
  EXPECT_EQ(tabs->Get(1)->Align, rtf_tab_Left);
  EXPECT_EQ(tabs->Get(1)->Leader, rtf_tl_None);

  // \jclisttab marks the coming tab as the list's own. Finalize moves its position to MarkerTabTw
  // and removes it from the list, which leaves the paragraph without tabs here.
  f.Feed(R"(\pard\jclisttab\tx360)");
  f.Para().Finalize();
  EXPECT_FALSE(f.Para().HasTabs());
  EXPECT_EQ(f.Para().MarkerTabTw, 360);

  // Of several list tabs the first wins; the others go too.
  f.Feed(R"(\pard\tx100\jclisttab\tx200\jclisttab\tx300)");
  f.Para().Finalize();
  ASSERT_EQ(f.Para().TabsIfAny()->Count(), 1);
  EXPECT_EQ(f.Para().TabsIfAny()->Get(0)->PositionTW, 100);
  EXPECT_EQ(f.Para().MarkerTabTw, 200);
}

// While a paragraph is read, the list ends with a pending tab that alignment and leader keywords
// write to; Finalize drops it. Keywords that come later must start a new one, or \tqr would change
// the finished tab at 1000 from centred to right.
TEST(RTFReaderRecords, TabKeywordsAfterFinalizeDescribeAFurtherTab) {
  TTokenFeeder f;
  f.Feed(R"(\tqc\tx1000)");
  f.Para().Finalize();
  f.Feed(R"(\tqr\tx3000)");
  f.Para().Finalize();
  const TRVRTFTabList* tabs = f.Para().TabsIfAny();
  ASSERT_EQ(tabs->Count(), 2);
  EXPECT_EQ(tabs->Get(0)->PositionTW, 1000);
  EXPECT_EQ(tabs->Get(0)->Align, rtf_tab_Center);
  EXPECT_EQ(tabs->Get(1)->PositionTW, 3000);
  EXPECT_EQ(tabs->Get(1)->Align, rtf_tab_Right);
}

// \sl clears the multiple flag and \slmult sets it, so \slmult has to follow its \sl. A repeated
// \sl360 keeps the number but is no longer a multiple.
TEST(RTFReaderRecords, LineSpacing) {
  TTokenFeeder f;
  f.Feed(R"(\sl360\slmult1)");
  EXPECT_EQ(f.Para().LineSpacing, 360);
  EXPECT_TRUE(f.Para().LineSpacingMulti);
  f.Feed(R"(\sl360)");
  EXPECT_EQ(f.Para().LineSpacing, 360);
  EXPECT_FALSE(f.Para().LineSpacingMulti);
}

// ---------------------------------------------------------------------------------------------
// Borders

struct TBorderCase {
  const char* Tokens;
  TRVRTFBorderType Styles[4];  // left, top, right, bottom; None also for a side never made
  // In the same order as Styles, in twips. A side that gets a style without \brdrw is 10 wide, and
  // 0 stands for a side without a border.
  Integer Widths[4];
};

// \box selects all four sides at once. In the third case the top side already has a style when
// \brdrdb comes, and the second style then goes to all four sides.
TEST(RTFReaderRecords, ParagraphBorders) {
  const TBorderCase cases[] = {
      {R"(\brdrt\brdrs)", {rtf_brdr_None, rtf_brdr_SingleThickness, rtf_brdr_None, rtf_brdr_None}, {0, 10, 0, 0}},
      {R"(\box\brdrs\brdrw20)",
       {rtf_brdr_SingleThickness, rtf_brdr_SingleThickness, rtf_brdr_SingleThickness, rtf_brdr_SingleThickness},
       {20, 20, 20, 20}},
      {R"(\brdrt\brdrs\brdrdb)", {rtf_brdr_Double, rtf_brdr_Double, rtf_brdr_Double, rtf_brdr_Double}, {10, 10, 10, 10}},
      {R"(\brdrb\brdrw30\brdrdot\brsp40)", {rtf_brdr_None, rtf_brdr_None, rtf_brdr_None, rtf_brdr_Dot}, {0, 0, 0, 30}},
      // \trbrdrh selects a border that no record keeps: what follows changes nothing.
      {R"(\trbrdrh\brdrs\brdrw15)", {rtf_brdr_None, rtf_brdr_None, rtf_brdr_None, rtf_brdr_None}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    TTokenFeeder f;
    f.Feed(c.Tokens);
    const TRVRTFParaBorder* border = f.Para().BorderIfAny();
    for (int s = 0; s < 4; ++s) {
      // Both the border and its sides are made on demand, so either pointer can be null. A missing
      // one is compared as style None and width 0.
      const TRVRTFBorderSide* side = border ? border->SideIfAny(TRVRTFSide(s)) : nullptr;
      EXPECT_EQ(side ? side->BorderType : rtf_brdr_None, c.Styles[s]) << c.Tokens << " side " << s;
      EXPECT_EQ(side ? side->WidthTw : 0, c.Widths[s]) << c.Tokens << " side " << s;
    }
  }
  TTokenFeeder f;
  f.Feed(R"(\brdrb\brdrw30\brdrdot\brsp40)");
  EXPECT_EQ(f.Para().BorderIfAny()->SideIfAny(rtf_side_Bottom)->SpaceTw, 40);
  // The extra space is the line's total width plus its distance from the text: 30 + 40 = 70.
  EXPECT_EQ(f.Para().BorderIfAny()->SideIfAny(rtf_side_Bottom)->GetAdditionalSpaceTw(), 70);
  EXPECT_TRUE(f.Para().HasBorder());
  // \pard keeps the selection but goes back to the left side.
  f.Feed(R"(\pard)");
  EXPECT_FALSE(f.Para().HasBorder());
  EXPECT_EQ(f.Para().FCurBorderSide, rtf_side_Left);
}

// \chbrdr sends the border keywords that follow to the run. The paragraph must not even get an
// empty border object from them.
TEST(RTFReaderRecords, CharacterBorder) {
  TTokenFeeder f;
  f.Feed(kColors);
  f.Feed(R"(\chbrdr\brdrs\brdrcf1\brsp20)");
  EXPECT_EQ(f.Run().BorderType, rtf_brdr_SingleThickness);
  EXPECT_EQ(f.Run().BorderWidthTw, 10);
  EXPECT_EQ(f.Run().BorderColor, RGBColor(255, 0, 0));
  EXPECT_EQ(f.Run().BorderSpacingTw, 20);
  EXPECT_FALSE(f.Para().BorderIfAny());
}

TEST(RTFReaderRecords, BorderWidthsByStyle) {
  struct {
    TRVRTFBorderType Style;
    Integer Total;
  } cases[] = {{rtf_brdr_None, 0},           {rtf_brdr_DoubleWavy, 0},         {rtf_brdr_DoubleThickness, 40},
               {rtf_brdr_ThickThinMed, 40},  {rtf_brdr_Double, 60},             {rtf_brdr_ThinThickThinMed, 60},
               {rtf_brdr_Hairline, 1},       {rtf_brdr_Triple, 100},            {rtf_brdr_ThinThickSmall, 50},
               {rtf_brdr_ThinThickThinSmall, 80}, {rtf_brdr_ThickThinLarge, 65}, {rtf_brdr_ThinThickThinLarge, 100},
               {rtf_brdr_Dot, 20}};
  for (const auto& c : cases) {
    TRVRTFBorderSide side;
    side.BorderType = c.Style;
    side.WidthTw = 20;
    side.SpaceTw = 5;
    EXPECT_EQ(side.GetTotalBorderWidthTw(), c.Total) << int(c.Style);
    // Style None drops the spacing along with the line. DoubleWavy also has a total of 0 but is a
    // real border, so its 5 twips of spacing still count.
    EXPECT_EQ(side.GetAdditionalSpaceTw(), c.Style == rtf_brdr_None ? 0 : c.Total + 5) << int(c.Style);
  }
}

// ---------------------------------------------------------------------------------------------
// Section and document

TEST(RTFReaderRecords, SectionAndDocumentKeywords) {
  TTokenFeeder f;
  f.Feed(R"(\cols2\pgnx100\pgny200\headery300\footery400\titlepg\sbkodd\pgnucrm)");
  const TRVRTFSectionProperties& sp = f.State().SectProps();
  EXPECT_EQ(sp.ColumnCount, 2);
  EXPECT_EQ(sp.PageNumberYTw, 200);
  EXPECT_EQ(sp.FooterYTw, 400);
  EXPECT_TRUE(sp.HasTitlePage);
  EXPECT_EQ(sp.SectionBreakType, rtf_sbk_Odd);
  EXPECT_EQ(sp.PageNumberFormat, rtf_pg_UpperRoman);
  // \sectd goes back to the defaults, which for the header distance is 720 and not 0.
  f.Feed(R"(\sectd)");
  EXPECT_EQ(sp.ColumnCount, 1);
  EXPECT_EQ(sp.HeaderYTw, 720);
  f.Feed(R"(\paperw1000\margl1\margr2\margt3\margb4\pgnstart5\facingp\margmirror\landscape\viewscale150\ftnrstpg)");
  const TRVRTFDocProperties& dp = f.R.DocProps();
  EXPECT_EQ(dp.PaperWidthTw, 1000);
  EXPECT_EQ(dp.BottomMarginTw, 4);
  EXPECT_EQ(dp.PageNumberStart, 5);
  EXPECT_TRUE(dp.FacingPages && dp.MirrorMargins && dp.Landscape);
  EXPECT_EQ(dp.ViewScale, 150);
  EXPECT_TRUE(dp.FootnotePageRestart);
  // \ftnrestart and \ftnrstpg write the same flag: the page restart set in the feed before is
  // switched off here.
  f.Feed(R"(\ftnrestart\widowctrl\ansicpg1251\deflang1033)");
  EXPECT_FALSE(dp.FootnotePageRestart);
  EXPECT_TRUE(f.R.WidowOrphanControl);
  EXPECT_EQ(f.R.CodePage, 1251u);
  EXPECT_EQ(f.State().DefLanguage, 1033u);
}

// ---------------------------------------------------------------------------------------------
// Fonts, colours, style sheet

TEST(RTFReaderRecords, FontTableNamesCharsetsAndSuffixes) {
  // A script suffix such as CE, Cyr or GREEK is cut from the end of a name, but a name that is
  // nothing but "Tur" is kept whole. A font without \fcharset has charset 1, and the 300 that does
  // not fit a byte comes out as 77, not as its low byte 44.
  TTokenFeeder f;
  f.Feed(R"({\fonttbl{\f0\fswiss Arial;}{\f1\froman\fcharset238 Times New Roman CE;}{\f2\fcharset162 Tur;})"
         R"({\f3\fcharset204 Courier New Cyr;}{\f4\fcharset300 Big;}{\f5\fcharset161 Caf\'e9 \u945? GREEK;}})");
  const TRVRTFFontList& fonts = f.R.FontTable();
  ASSERT_EQ(fonts.Count(), 6);
  EXPECT_EQ(fonts[0]->Name, u"Arial");
  EXPECT_EQ(fonts[0]->Family, rtf_ff_Swiss);
  EXPECT_EQ(fonts[0]->Charset, 1);
  EXPECT_EQ(fonts[1]->Name, u"Times New Roman");
  EXPECT_EQ(fonts[1]->Charset, 238);
  EXPECT_EQ(fonts[2]->Name, u"Tur");
  EXPECT_EQ(fonts[3]->Name, u"Courier New");
  EXPECT_EQ(fonts[4]->Charset, 77);
  // Bytes before a \u join the name first; the fallback "?" stays since this feeder does not
  // skip fallbacks; the suffix is compared without regard to case.
  EXPECT_EQ(fonts[5]->Name, u"Caf\u00e9 \u03b1?");
  EXPECT_EQ(fonts[1]->Number, 1);

  // The first argument is the wanted font number and the second the default font's number; the
  // result is an index into the list. When neither is there, or the list is empty, the result is
  // 0, so a caller must still check the count before using it.
  EXPECT_EQ(fonts.GetFontIndex(3, 0), 3);
  EXPECT_EQ(fonts.GetFontIndex(42, 1), 1) << "a missing number falls back to the default font";
  EXPECT_EQ(fonts.GetFontIndex(42, 43), 0);
  EXPECT_EQ(TRVRTFFontList().GetFontIndex(1, 1), 0);

  // \f in the text uses the index; the first \plain fixes the default font.
  f.Feed(R"(\deff2\f3)");
  EXPECT_EQ(f.Run().FontIndex, 3);
  f.Feed(R"(\f99)");
  EXPECT_EQ(f.Run().FontIndex, 2);
  f.Feed(R"(\fs30\uc2\plain)");
  EXPECT_EQ(f.Run().FontIndex, 2);
  EXPECT_EQ(f.Run().SizeDouble, 24);
  EXPECT_EQ(f.Run().FSkipAnsiCount, 2);
  f.Feed(R"(\deff1\plain)");
  EXPECT_EQ(f.Run().FontIndex, 2) << "the default font is fixed once per read";
}

TEST(RTFReaderRecords, ColourTableEntriesAndTheEndOfTheRead) {
  TTokenFeeder f;
  // Four semicolons make five entries, since the last one opens an entry that nothing fills.
  // EndOfRead removes that entry and turns the automatic colour at index 0 into clWindowText. Of
  // 300 the low byte is kept: 300 - 256 = 44.
  f.Feed(R"({\colortbl;\red255;\green128\blue1;\red300;})");
  ASSERT_EQ(f.R.ColorTable().Count(), 5);
  f.End();
  const TRVRTFColorList& colors = f.R.ColorTable();
  ASSERT_EQ(colors.Count(), 4);
  EXPECT_EQ(colors[0], clWindowText);
  EXPECT_EQ(colors[1], RGBColor(255, 0, 0));
  EXPECT_EQ(colors[2], RGBColor(0, 128, 1));
  EXPECT_EQ(colors[3], RGBColor(44, 0, 0)) << "a component keeps its low byte";

  TTokenFeeder g;
  g.Feed(R"({\colortbl;\red255;})");
  g.End();
  ASSERT_EQ(g.R.ColorTable().Count(), 2);
  EXPECT_EQ(g.R.ColorTable()[0], clWindowText);
  EXPECT_EQ(g.R.ColorTable()[1], RGBColor(255, 0, 0));
  // Without a colour table there is no unfinished entry to remove, and the end of the read must
  // leave the list empty.
  TTokenFeeder none;
  none.End();
  EXPECT_EQ(none.R.ColorTable().Count(), 0);
}

// Entries refer to each other by number, and the number may belong to a later entry: \snext2 in
// the second entry names the third. The first entry has no \s and counts as number 0, so
// \sbasedon0 finds it.
TEST(RTFReaderRecords, StyleSheetEntriesAndLinks) {
  TTokenFeeder f;
  f.Feed(R"({\fonttbl{\f0 A;}{\f1 B;}})");
  f.Feed(R"({\stylesheet{\ql\fs20 Normal;}{\s1\sbasedon0\snext2\li720\b\f1  Heading \u8470?1 ;})"
         R"({\*\cs2\additive\slink1\i Heading Char;}{\s3\shidden\sqformat Hidden;}})");
  const TRVRTFStyleSheet& sheet = f.R.StyleSheet();
  ASSERT_EQ(sheet.Count(), 4);
  EXPECT_EQ(sheet[0]->Name, u"Normal");
  EXPECT_EQ(sheet[0]->StyleType, rtf_sst_Par);
  EXPECT_EQ(sheet[0]->CharProps().SizeDouble, 20);
  EXPECT_EQ(sheet[1]->Number, 1);
  EXPECT_EQ(sheet[1]->Name, u"Heading \u2116?1") << "trimmed, \\u unit and fallback kept in order";
  EXPECT_EQ(sheet[1]->ParaProps().LeftIndentTw, 720);
  EXPECT_TRUE(sheet[1]->CharProps().Style.Contains(fsBold));
  EXPECT_EQ(sheet[1]->CharProps().FontIndex, 1);
  EXPECT_EQ(sheet[1]->BasedOnIndex, 0);
  EXPECT_EQ(sheet[1]->NextIndex, 2);
  EXPECT_EQ(sheet[2]->StyleType, rtf_sst_Char);
  EXPECT_TRUE(sheet[2]->Additive);
  EXPECT_EQ(sheet[2]->LinkIndex, 1);
  EXPECT_TRUE(sheet[2]->CharProps().Style.Contains(fsItalic));
  EXPECT_FALSE(sheet[2]->CharProps().Style.Contains(fsBold)) << "each entry starts from the sheet's state";
  EXPECT_TRUE(sheet[3]->Hidden && sheet[3]->QuickAccess);
  EXPECT_EQ(sheet[3]->NextIndex, -1);
  // The style keywords of the text name entries by number.
  f.Feed(R"(\s3\cs2)");
  EXPECT_EQ(f.Para().StyleSheetIndex, 3);
  EXPECT_EQ(f.Run().StyleSheetIndex, 2);
  // A number without an entry gives -1 and does not leave the style named before it.
  f.Feed(R"(\s7\cs-1)");
  EXPECT_EQ(f.Para().StyleSheetIndex, -1);
  EXPECT_EQ(f.Run().StyleSheetIndex, -1);
  EXPECT_FALSE(f.Run().Style.Contains(fsBold)) << "the sheet's keywords stayed in its groups";

  // Without a style-sheet handler the sheet is skipped.
  TTokenFeeder skipped;
  skipped.StyleSheetWanted = false;
  skipped.Feed(R"({\stylesheet{\s1\b Heading;}})");
  EXPECT_EQ(skipped.R.StyleSheet().Count(), 0);
  EXPECT_FALSE(skipped.Run().Style.Contains(fsBold));
}

// The entry a style number names is the first of that number, as a walk over the sheet finds
// it: numbers repeat, entries link to entries before and after them and to none, sheets come
// again (nested in a sheet too), and the text names styles between them.
TEST(RTFReaderRecords, StyleNumbersFindTheirFirstEntries) {
  // The seed is fixed, so a failing round and step come back on the next run.
  std::mt19937 rng(2203);
  auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
  // The reference search: it walks from the start and returns the first match, or -1 for a
  // negative or missing number. The records' own look-up has to agree with it, however it finds
  // its result.
  const auto first = [](const TRVRTFStyleSheet& sheet, Integer number) {
    if (number < 0) return Integer(-1);
    for (Integer i = 0; i < sheet.Count(); ++i)
      if (sheet[i]->Number == number) return i;
    return Integer(-1);
  };
  for (int round = 0; round < 40; ++round) {
    TTokenFeeder f;
    const TRVRTFStyleSheet& sheet = f.R.StyleSheet();
    auto entry = [&] {
      const char* kinds[] = {"\\s", "\\*\\cs", "\\ds", "\\ts"};
      std::string e = "{";
      // One entry in five has no style keyword. With up to 60 entries and 40 numbers in a sheet,
      // repeated numbers are common.
      e += pick(5) ? std::string(kinds[pick(4)]) + std::to_string(pick(40)) : std::string();
      // The number runs from -1 to 39, so it may name no entry, the entry itself, an earlier one
      // or a later one.
      if (pick(2)) e += "\\sbasedon" + std::to_string(pick(41) - 1);
      if (pick(2)) e += "\\snext" + std::to_string(pick(41) - 1);
      if (pick(3) == 0) e += "\\slink" + std::to_string(pick(40));
      if (pick(4) == 0) e += "\\s" + std::to_string(pick(40));  // renumbered while read
      return e + " Style;}";
    };
    // Checked after the whole sheet has been read, because a link to a later entry cannot be
    // resolved sooner. The F...Number fields keep what the keywords said and the ...Index fields
    // what was found.
    auto checkLinks = [&] {
      for (Integer i = 0; i < sheet.Count(); ++i) {
        const TRVRTFStyleSheetEntry* e = sheet[i];
        EXPECT_EQ(e->BasedOnIndex, first(sheet, e->FBasedOnNumber)) << i;
        EXPECT_EQ(e->NextIndex, first(sheet, e->FNextNumber)) << i;
        EXPECT_EQ(e->LinkIndex, first(sheet, e->FLinkNumber)) << i;
      }
    };
    for (int step = 0; step < 30; ++step) {
      SCOPED_TRACE(testing::Message() << "round " << round << " step " << step);
      switch (pick(4)) {
        case 0: {
          f.Feed("{\\stylesheet");
          for (int n = pick(4) ? pick(60) : pick(12); n > 0; --n) {  // short sheets are walked
            // A sheet inside the sheet starts it again.
            if (pick(12) == 0) f.Feed("{\\stylesheet" + entry() + entry() + "}");
            f.Feed(entry());
          }
          f.Feed("}");
          checkLinks();
          break;
        }
        default: {
          // The values run from -1 to 40. Entries use 0 to 39, so both ends name a style that does
          // not exist and must give -1.
          const Integer para = pick(42) - 1, run = pick(42) - 1;
          f.Feed("\\s" + std::to_string(para) + "\\cs" + std::to_string(run));
          EXPECT_EQ(f.Para().StyleSheetIndex, first(sheet, para)) << para;
          EXPECT_EQ(f.Run().StyleSheetIndex, first(sheet, run)) << run;
          break;
        }
      }
      // Later steps build on the same sheet, so one wrong look-up would cause a long row of
      // further failures; the test stops at the first.
      if (HasFailure()) return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Lists

const char* const kListTable =
    R"({\*\listtable{\list\listtemplateid5\listsimple0{\listlevel\levelnfc0\leveljc0\levelfollow1)"
    R"(\levelstartat1{\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720\jclisttab\tx720\b\fs21\f1}{\listname L}\listid100})"
    R"({\list\listid200{\listlevel\levelnfc23{\leveltext\'01\u8226 ?;}\li360}{\listlevel\levelnfc0\li1000}{\listlevel\levelnfc2\li2000}}})"
    R"({\*\listoverridetable{\listoverride\listid200\listoverridecount3\ls1{\lfolevel})"
    R"({\lfolevel\listoverrideformat{\listlevel\levelnfc4\levelstartat5}}}{\listoverride\listid100\ls2}})";

TEST(RTFReaderRecords, ListTableLevelsAndOverrides) {
  // List 100 has one level and list 200 has three. Override 1 belongs to list 200 and changes the
  // format of its second level; override 2 belongs to list 100 and changes nothing.
  TTokenFeeder f;
  f.Feed(R"({\fonttbl{\f0 A;}{\f1 Symbol;}})");
  f.Feed(kListTable);
  TRVRTFListTable97& lists = f.R.ListTable();
  ASSERT_EQ(lists.Count(), 2);
  TRVRTFList97* list = lists[0];
  EXPECT_EQ(list->Id, 100);
  EXPECT_EQ(list->Name, "L");
  ASSERT_EQ(list->Count(), 1);
  const TRVRTFListLevel97* level = list->Level(0);
  // The length is given because the text holds a zero unit, at which a plain literal would end.
  // The count unit 2 stays in front, and the semicolon after the two counted units is cut; Numbers
  // below keeps its semicolon.
  EXPECT_EQ(level->Text, std::u16string(u"\x02\x00.", 3));
  EXPECT_EQ(level->Numbers, "\x01;");
  EXPECT_EQ(level->ListType, rtf_pn_Decimal);
  EXPECT_EQ(level->Follow, rtf_lf_Space);
  EXPECT_EQ(level->FirstIndentTw, -360);
  EXPECT_EQ(level->LeftIndentTw, 720);
  EXPECT_EQ(level->TabPosTw, 720);
  EXPECT_EQ(level->FontSize, 10) << "21 half points: 10.5, halves to even";
  EXPECT_TRUE(level->FFontSizeDefined);
  EXPECT_EQ(level->FontIndex, 1);
  EXPECT_TRUE(level->FontStyle.Contains(fsBold));
  // The sets record which properties the level's own keywords gave, apart from their values.
  // Italic is missing since no \i was read, so the text's italics can still be applied to the
  // marker.
  EXPECT_EQ(level->FDefinedProperties,
            TRVRTFMarkerProps({rtfmp_ListType, rtfmp_Alignment, rtfmp_Start, rtfmp_Bold, rtfmp_Size, rtfmp_FontIndex}));
  EXPECT_EQ(level->FDefinedProperties97, TRVRTFMarkerProps97({rtfmp_Follow, rtfmp_Text, rtfmp_Numbers,
                                                              rtfmp_FirstIndent, rtfmp_LeftIndent, rtfmp_TabPos}));
  EXPECT_EQ(lists[1]->Level(0)->Text, u"\x01\u2022") << "the \\u fallback is cut with the count";
  EXPECT_EQ(lists[1]->Level(0)->ListType, rtf_pn_Bullet);
  EXPECT_EQ(lists.FindListById(200), 1);
  EXPECT_EQ(lists.FindListById(7), -1);

  const TRVRTFListOverrideTable97& overrides = f.R.ListOverrideTable();
  ASSERT_EQ(overrides.Count(), 2);
  EXPECT_EQ(overrides[0]->ListIndex, 1);
  EXPECT_EQ(overrides[0]->Number, 1);
  // This is the number written in \listoverridecount. It is independent of the two \lfolevel
  // groups actually read.
  EXPECT_EQ(overrides[0]->OverrideCount, 3);
  ASSERT_EQ(overrides[0]->Count(), 2);
  EXPECT_TRUE(overrides[0]->HasFormatOverride());
  EXPECT_FALSE(overrides[1]->HasFormatOverride());
  EXPECT_EQ(overrides.FindOverrideByNumber(2), 1);
  f.Feed(R"(\ls2\ilvl3)");
  EXPECT_EQ(f.Para().ListOverrideIndex, 1);
  EXPECT_EQ(f.Para().ListLevel, 3);
  f.Feed(R"(\ls9)");
  EXPECT_EQ(f.Para().ListOverrideIndex, -1);

  // For an override that changes a format, a new list is added: a copy of the base list with the
  // overridden levels replaced. Here levels 0 and 2 come from list 200 and level 1 from the
  // override, and the override's ListIndex moves from 1 to the new list at 2.
  f.R.CreateListsFromOverrides();
  ASSERT_EQ(lists.Count(), 3);
  EXPECT_EQ(overrides[0]->ListIndex, 2);
  EXPECT_EQ(overrides[1]->ListIndex, 0) << "an override without a format change keeps its list";
  TRVRTFList97* made = lists[2];
  EXPECT_EQ(made->Id, 0);
  ASSERT_EQ(made->Count(), 3);
  EXPECT_EQ(made->Level(0)->Text, lists[1]->Level(0)->Text);
  EXPECT_EQ(made->Level(0)->LeftIndentTw, 360);
  EXPECT_EQ(made->Level(1)->ListType, rtf_pn_LowerLetter);
  EXPECT_EQ(made->Level(1)->Start, 5);
  EXPECT_EQ(made->Level(2)->ListType, rtf_pn_LowerRoman);
  EXPECT_EQ(made->Level(2)->LeftIndentTw, 2000);
}

// Lists found by id and overrides by number while the tables grow, are read again, and gain
// lists made from overrides, with look-ups between the entries of a table (an override table
// inside a list, a paragraph's \ls between overrides): an override takes the first list of its id
// there is when its \listid comes, a paragraph the first override of its number there is when its
// \ls comes (ids and numbers repeat).
TEST(RTFReaderRecords, ListIdsAndOverrideNumbersFindTheirFirstEntries) {
  std::mt19937 rng(1207);
  auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
  for (int round = 0; round < 40; ++round) {
    TTokenFeeder f;
    TRVRTFListTable97& lists = f.R.ListTable();
    TRVRTFListOverrideTable97& overrides = f.R.ListOverrideTable();
    // An override of a list id, checked against the list table's own search as it stands.
    auto override = [&](const std::string& format) {
      const Integer id = pick(16);
      // The expected list is looked up before the feed, since the records bind the override when
      // \listid comes. Ids go up to 15 here, while \listid in the list table stops at 14, so some
      // searches find nothing.
      const Integer want = lists.FindListById(id);
      f.Feed("{\\listoverride\\listid" + std::to_string(id) + "\\listoverridecount1" + format + "\\ls" +
             std::to_string(pick(12)) + "}");
      // A failed assertion returns from the lambda and not from the test. The HasFailure check at
      // the end of the step is what stops the run.
      ASSERT_GT(overrides.Count(), 0);
      EXPECT_EQ(overrides.GetLast()->ListIndex, want) << id;
    };
    auto paragraph = [&] {
      // Overrides are numbered 0 to 11, so 12 asks for one that does not exist.
      const Integer number = pick(13);
      f.Feed("\\ls" + std::to_string(number));
      EXPECT_EQ(f.Para().ListOverrideIndex, overrides.FindOverrideByNumber(number)) << number;
    };
    for (int step = 0; step < 60; ++step) {
      SCOPED_TRACE(testing::Message() << "round " << round << " step " << step);
      const int op = pick(10);
      if (op == 0) {
        f.Feed("{\\*\\listtable");
        for (int n = pick(12); n > 0; --n) {
          f.Feed("{\\list{\\listlevel\\levelnfc0}");
          // The nested override table stands before the list's own \listid, so the look-ups run
          // while the newest list does not yet have its final id.
          if (pick(4) == 0) {
            f.Feed("{\\*\\listoverridetable");
            override("");
            f.Feed("}");
          }
          f.Feed("\\listid" + std::to_string(pick(15)) + "}");
        }
        f.Feed("}");
      } else if (op == 1 || op == 2) {
        f.Feed("{\\*\\listoverridetable");
        for (int n = 1 + pick(10); n > 0; --n) {
          // One override in four changes a format. Without these, CreateListsFromOverrides would
          // have no list to add between the look-ups.
          override(pick(4) == 0 ? "{\\lfolevel\\listoverrideformat{\\listlevel\\levelnfc4}}" : "");
          if (pick(3) == 0) paragraph();
        }
        f.Feed("}");
      } else if (op == 3) {
        f.R.CreateListsFromOverrides();
      } else {
        paragraph();
      }
      if (HasFailure()) return;
    }
  }
}

// Get(3) on a list with one level fills up to index 3 by copying the last level and adding 720 to
// the left indent each time: 820, 1540, 2260. The first-line indent and the tab stay, and
// FIndentsUpdated starts as false, as the new indents have not been adjusted yet.
TEST(RTFReaderRecords, ListLevelsBeyondTheLastAreMadeFromIt) {
  TRVRTFList97 list;
  EXPECT_EQ(list.Get(2), nullptr) << "a list without levels has none to give";
  EXPECT_EQ(list.Count(), 0);
  TRVRTFListLevel97* first = list.AddNew();
  first->LeftIndentTw = 100;
  first->FirstIndentTw = -50;
  first->TabPosTw = 400;
  first->ListType = rtf_pn_UpperRoman;
  first->FIndentsUpdated = true;
  TRVRTFListLevel97* third = list.Get(3);
  ASSERT_TRUE(third);
  ASSERT_EQ(list.Count(), 4);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(list.Level(i)->LeftIndentTw, 100 + 720 * i);
    EXPECT_EQ(list.Level(i)->FirstIndentTw, -50);
    EXPECT_EQ(list.Level(i)->TabPosTw, 400);
    EXPECT_EQ(list.Level(i)->ListType, rtf_pn_UpperRoman);
    EXPECT_FALSE(list.Level(i)->FIndentsUpdated);
  }
  // A list holds at most nine levels, index 0 to 8. An index outside that gives null and must not
  // add levels on the way.
  EXPECT_EQ(list.Get(9), nullptr);
  EXPECT_EQ(list.Get(-1), nullptr);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_TRUE(list.Get(8));
  EXPECT_EQ(list.Count(), 9);
}

TEST(RTFReaderRecords, MarkerPropertiesDefinedAndTakenFromText) {
  TRVRTFListLevel97 source;
  source.ListType = rtf_pn_Bullet;
  source.Color = RGBColor(1, 2, 3);
  source.FontStyle = {fsItalic};
  source.Text = u"\x01x";
  source.LeftIndentTw = 99;
  // The sets decide what is copied, not the values. Bold is defined but not set in the source, so
  // it is removed from the target; the colour and the left indent are set but not defined, so the
  // target keeps its own.
  source.FDefinedProperties = {rtfmp_ListType, rtfmp_Italic, rtfmp_Bold};
  source.FDefinedProperties97 = {rtfmp_Text};
  TRVRTFListLevel97 target;
  target.Color = RGBColor(9, 9, 9);
  target.FontStyle = {fsBold};
  target.LeftIndentTw = 5;
  target.AssignDefinedProperties(source);
  EXPECT_EQ(target.ListType, rtf_pn_Bullet);
  EXPECT_EQ(target.Color, RGBColor(9, 9, 9));
  EXPECT_EQ(target.FontStyle, TFontStyles({fsItalic}));
  EXPECT_EQ(target.Text, u"\x01x");
  EXPECT_EQ(target.LeftIndentTw, 5);
  EXPECT_EQ(target.FDefinedProperties, source.FDefinedProperties);

  TRVRTFCharProperties run;
  run.Reset(0, 3);
  run.Color = RGBColor(4, 5, 6);
  run.SizeDouble = 25;
  run.Style = {fsBold, fsUnderline, fsStrikeOut};
  TRVRTFMarkerProperties marker;
  // UpdateFrom works the other way round: what the marker defines is kept and the rest comes from
  // the run. The colour stays at the marker's default though the run has one, and italic stays
  // though the run is upright. The 25 half points become 12, since 12.5 is rounded to even.
  marker.FDefinedProperties = {rtfmp_Color, rtfmp_Italic};
  marker.FontStyle = {fsItalic};
  marker.UpdateFrom(run);
  EXPECT_EQ(marker.Color, clWindowText);
  EXPECT_EQ(marker.FontIndex, 3);
  EXPECT_EQ(marker.FontSize, 12);
  EXPECT_EQ(marker.FontStyle, TFontStyles({fsBold, fsItalic, fsStrikeOut})) << "the underline is not taken";
}

TEST(RTFReaderRecords, OldStyleNumbering) {
  TTokenFeeder f;
  f.Feed(kColors);
  f.Feed(R"({\fonttbl{\f0 A;}{\f1 Symbol;}})");
  // \pnul followed by \pnulnone leaves no underline but marks the property as defined. \pnucrm and
  // \pnqr set the list type and alignment without marking them, so neither is in the set compared
  // below.
  f.Feed(R"({\*\pn\pnlvlbody\pnucrm\pnstart3\pnindent360\pnsp120\pnhang\pnb\pnul\pnulnone\pncf1\pnf1\pnfs25\pnqr)"
         R"({\pntxtb (}{\pntxta )}})");
  ASSERT_TRUE(f.Para().HasMarker());
  const TRVRTFMarkerProperties* m = f.Para().MarkerPropsIfAny();
  EXPECT_EQ(m->Level, 10);
  EXPECT_EQ(m->ListType, rtf_pn_UpperRoman);
  EXPECT_EQ(m->Start, 3);
  EXPECT_EQ(m->IndentTw, 360);
  EXPECT_EQ(m->SpaceTw, 120);
  EXPECT_TRUE(m->Hanging);
  EXPECT_EQ(m->FontStyle, TFontStyles({fsBold}));
  EXPECT_EQ(m->Color, RGBColor(255, 0, 0));
  EXPECT_EQ(m->FontIndex, 1);
  EXPECT_EQ(m->FontSize, 12);
  EXPECT_EQ(m->Alignment, rtf_al_Right);
  EXPECT_EQ(m->TextBefore, u"(");
  EXPECT_EQ(m->TextAfter, u")");
  EXPECT_EQ(m->FDefinedProperties, TRVRTFMarkerProps({rtfmp_Start, rtfmp_Bold, rtfmp_Underline, rtfmp_Color,
                                                        rtfmp_FontIndex, rtfmp_Size}));
  // The marker has moved to the paragraph, so the records must not hold on to it and hand it to a
  // later group as well.
  EXPECT_EQ(f.R.PNMarker(), nullptr);

  // A level's default marker is copied into a \pn that names that level.
  f.Feed(R"({\*\pnseclvl3\pnlcltr\pnstart7{\pntxta .}\pnlvl3\pnucltr})");
  EXPECT_FALSE(f.State().SectProps().DefMarkerPropsListIfAny()) << "the section's markers stay in their group";
  // The group is left open on purpose: the level's default marker lives in the section properties,
  // which are restored at the group's end. While it is open, \pnlvl2 copies list type and start
  // from that default.
  f.Feed(R"({\*\pnseclvl2\pnlcltr\pnstart7{\*\pn\pnlvl2})");
  EXPECT_EQ(f.Para().MarkerPropsIfAny()->ListType, rtf_pn_LowerLetter);
  EXPECT_EQ(f.Para().MarkerPropsIfAny()->Start, 7);
  EXPECT_EQ(f.Para().MarkerPropsIfAny()->Level, 2);
  f.Feed(R"(\pnucltr})");
  EXPECT_EQ(f.Para().MarkerPropsIfAny()->Level, 10) << "the paragraph's marker follows the groups too";
}

// ---------------------------------------------------------------------------------------------
// Rows and cells

TEST(RTFReaderRecords, RowDefinitionAndCells) {
  TTokenFeeder f;
  // \cellx closes a cell and opens the next one, so one unfinished cell trails the list. \row
  // removes it, which leaves two cells for two boundaries.
  f.Feed(R"(\trowd\cellx1000\cellx2000\row)");
  ASSERT_EQ(f.Row().CellProps.Count(), 2);
  EXPECT_EQ(f.Row().CellProps[0]->RightBoundaryTw, 1000);
  EXPECT_EQ(f.Row().CellProps[1]->RightBoundaryTw, 2000);
  // A row without its own \trowd keeps the definition.
  f.Feed(R"(\row)");
  EXPECT_EQ(f.Row().CellProps.Count(), 2);

  // The first cell gets both merge marks, and \clvmgf is not overwritten by the \clvmrg after it.
  // A negative row height is stored without its sign. Padding and spacing count as used when their
  // unit keyword is 3; with 2 the number is kept but not used.
  f.Feed(R"(\trowd\trqc\trgaph108\trleft-108\trrh-400\trkeep\lastrow\trpaddl50\trpaddfl3\trpaddr60\trpaddfr2)"
         R"(\trspdt5\trspdft3\clvmgf\clvmrg\clmrg\cltxbtlr\clvertalc\cellx500\vazevedacbw0\cellx900\vazevedacbw10)"
         R"(\vazevedacbh2\vazevedatbw4\cellx1000\vazevedacbwtw7\vazevedacbhtw8\cellx1100\row)");
  TRVRTFRowProperties& row = f.Row();
  EXPECT_EQ(row.Alignment, rtf_al_Center);
  EXPECT_TRUE(row.AlignmentDefined);
  EXPECT_EQ(row.GapHTw, 108);
  EXPECT_EQ(row.LeftTw, -108);
  EXPECT_EQ(row.HeightTw, 400);
  EXPECT_TRUE(row.KeepTogether && row.LastRow);
  EXPECT_EQ(row.GetPaddingTw(rtf_side_Left), 50);
  EXPECT_TRUE(row.GetUsePadding(rtf_side_Left));
  EXPECT_EQ(row.GetPaddingTw(rtf_side_Right), 60);
  EXPECT_FALSE(row.GetUsePadding(rtf_side_Right));
  EXPECT_EQ(row.GetSpacingTw(rtf_side_Top), 5);
  EXPECT_TRUE(row.GetUseSpacing(rtf_side_Top));
  EXPECT_FALSE(row.GetUseSpacing(rtf_side_Bottom));
  ASSERT_EQ(row.CellProps.Count(), 4);
  EXPECT_EQ(row.CellProps[0]->VMerge, rtf_cm_First);
  EXPECT_EQ(row.CellProps[0]->HMerge, rtf_cm_Merged);
  EXPECT_EQ(row.CellProps[0]->TextFlow, rtf_ctf_BottomUp);
  EXPECT_EQ(row.CellProps[0]->VAlign, rtf_val_Center);
  EXPECT_EQ(row.CellProps[1]->BestWidth, 0);
  // These keywords give a size that is multiplied by 15: 10 becomes 150, the height 2 becomes 30
  // and the row's 4 becomes 60. The forms ending in tw are stored as they stand, as the 7 and 8 of
  // the last cell show.
  EXPECT_EQ(row.CellProps[2]->BestWidth, 150);
  EXPECT_EQ(row.CellProps[2]->BestHeightTw, 30);
  EXPECT_EQ(row.CellProps[3]->BestWidth, 7);
  EXPECT_EQ(row.CellProps[3]->BestHeightTw, 8);
  EXPECT_EQ(row.BestWidth, 60);
  EXPECT_TRUE(row.VazeVedaSpecial);
}

TEST(RTFReaderRecords, RowAndCellWidthTypes) {
  struct {
    const char* Tokens;
    Integer RowWidth;
  } cases[] = {{R"(\trwWidth2500\trftsWidth2)", -2500},
               {R"(\trftsWidth2\trwWidth2500)", -2500},
               {R"(\trwWidth2500\trftsWidth1)", 0},
               {R"(\trftsWidth1\trwWidth2500)", 2500},
               {R"(\trwWidth2500\trftsWidth3)", 2500},
               // A second percentage mark keeps the percentage.
               {R"(\trwWidth2500\trftsWidth2\trftsWidth2)", -2500}};
  for (const auto& c : cases) {
    TTokenFeeder f;
    f.Feed(std::string(R"(\trowd)") + c.Tokens);
    EXPECT_EQ(f.Row().BestWidth, c.RowWidth) << c.Tokens;
  }
  TTokenFeeder f;
  // The cells follow the same rule as the rows: either order gives a negative width, a second
  // percentage mark does not turn the sign back, and type 0 after the number clears it.
  f.Feed(R"(\trowd\clwWidth3000\clftsWidth2\cellx100\clftsWidth2\clwWidth1000\cellx200\clwWidth50\clftsWidth0\cellx300)"
         R"(\clwWidth300\clftsWidth2\clftsWidth2\cellx400\row)");
  EXPECT_EQ(f.Row().CellProps[0]->BestWidth, -3000);
  EXPECT_EQ(f.Row().CellProps[1]->BestWidth, -1000);
  EXPECT_EQ(f.Row().CellProps[2]->BestWidth, 0);
  EXPECT_EQ(f.Row().CellProps[3]->BestWidth, -300);
}

TEST(RTFReaderRecords, RowAndCellBordersAndShading) {
  TTokenFeeder f;
  f.Feed(kColors);
  // \trbrdrt and \clbrdrb decide where the style, width and colour after them go: to the row or to
  // the cell being read. The first cell mixes a quarter of black into white when it is finished,
  // 255 * 0.75 = 191, and its Shading returns to 0.
  f.Feed(R"(\trowd\trbrdrt\brdrs\brdrw15\brdrcf1\clbrdrb\brdrdb\clcbpat3\clcfpat4\clshdng2500\cellx1000)"
         R"(\clcbpat2\cellx2000\row)");
  TRVRTFRowProperties& row = f.Row();
  const TRVRTFBorderSide* top = row.Border.SideIfAny(rtf_side_Top);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->BorderType, rtf_brdr_SingleThickness);
  EXPECT_EQ(top->WidthTw, 15);
  EXPECT_EQ(top->Color, RGBColor(255, 0, 0));
  EXPECT_FALSE(f.Para().BorderIfAny()) << "row borders leave the paragraph's alone";
  const TRVRTFBorderSide* bottom = row.CellProps[0]->Border.SideIfAny(rtf_side_Bottom);
  ASSERT_TRUE(bottom);
  EXPECT_EQ(bottom->BorderType, rtf_brdr_Double);
  EXPECT_EQ(bottom->WidthTw, 10);
  EXPECT_EQ(row.CellProps[0]->Color, RGBColor(191, 191, 191));
  EXPECT_EQ(row.CellProps[0]->Shading, 0);
  EXPECT_EQ(row.CellProps[1]->Color, RGBColor(0, 0, 255));
  // A second style keyword for a cell side that has one changes nothing.
  f.Feed(R"(\trowd\clbrdrl\brdrs\brdrdot\cellx100\row)");
  EXPECT_EQ(f.Row().CellProps[0]->Border.SideIfAny(rtf_side_Left)->BorderType, rtf_brdr_SingleThickness);
}

// ---------------------------------------------------------------------------------------------
// Groups

TEST(RTFReaderRecords, GroupsRestoreAllButWhatStaysWithTheState) {
  TTokenFeeder f;
  f.Feed(kColors);
  // Leaves two cells before the group opens: the finished one at 100 and the pending one. The
  // group marks the pending cell as a percentage and finishes it, but the saved row still has two
  // cells afterwards.
  f.Feed(R"(\trowd\clftsWidth2\cellx100)");
  // Set directly on the run, since the font name is one of the fields that a group's end leaves
  // alone.
  f.Run().FontName = u"Symbol";
  f.Feed(R"({\b\fs40\cf1\li500\tx100\brdrt\brdrs\headery999\footery888\cols3\trhdr\trgaph50\clftsWidth2\cellx300)"
         R"(\pnseclvl1})");
  EXPECT_EQ(f.Run().FontName, u"Symbol");
  EXPECT_EQ(f.State().SectProps().HeaderYTw, 999);
  EXPECT_EQ(f.State().SectProps().FooterYTw, 888);
  EXPECT_TRUE(f.Row().Heading);
  EXPECT_TRUE(f.Row().CellProps[0]->InvertWidth);
  EXPECT_TRUE(f.Row().CellProps[1]->InvertWidth) << "the pending cell was the saved row's too";
  // All else returns.
  EXPECT_FALSE(f.Run().Style.Contains(fsBold));
  EXPECT_EQ(f.Run().SizeDouble, 24);
  EXPECT_EQ(f.Run().Color, clWindowText);
  EXPECT_EQ(f.Para().LeftIndentTw, 0);
  EXPECT_FALSE(f.Para().HasTabs());
  EXPECT_FALSE(f.Para().HasBorder());
  EXPECT_EQ(f.State().SectProps().ColumnCount, 1);
  EXPECT_EQ(f.Row().GapHTw, 0);
  EXPECT_EQ(f.Row().CellProps.Count(), 2);
  // \pnseclvl1 changed the destination inside the group; the restore has to bring it back, or the
  // text that follows would be collected as part of a marker.
  EXPECT_EQ(f.State().rds, rdsNorm);
  // The heading mark lasts until the next \trowd.
  f.Feed(R"(\trowd)");
  EXPECT_FALSE(f.Row().Heading);
}

TEST(RTFReaderRecords, GroupsShareUnchangedPartsAndCopyChangedOnes) {
  TTokenFeeder f;
  f.Feed(R"(\tx100\tx200\brdrt\brdrs\trowd\cellx100)");
  TRVRTFReaderState saved;
  saved.Assign(f.State());
  EXPECT_EQ(saved.ParaProps().TabsIfAny(), f.Para().TabsIfAny()) << "tabs shared while unchanged";
  EXPECT_EQ(saved.ParaProps().BorderIfAny(), f.Para().BorderIfAny());
  EXPECT_EQ(saved.RowPropsIfAny(), f.State().RowPropsIfAny());
  f.Feed(R"(\tx300\brdrw40\cellx200)");
  EXPECT_NE(saved.ParaProps().TabsIfAny(), f.Para().TabsIfAny());
  // Three tabs for two \tx: the last is the pending one. In the same way the saved row counts two
  // cells for one \cellx.
  EXPECT_EQ(saved.ParaProps().TabsIfAny()->Count(), 3);
  EXPECT_EQ(f.Para().TabsIfAny()->Count(), 4);
  EXPECT_EQ(saved.ParaProps().BorderIfAny()->SideIfAny(rtf_side_Top)->WidthTw, 10);
  EXPECT_EQ(saved.RowPropsIfAny()->CellProps.Count(), 2);
  EXPECT_EQ(f.State().RowPropsIfAny()->CellProps.Count(), 3);
  // Assigning back shares the saved parts again, so the pointers are equal once more and the
  // changes made in between are gone.
  f.State().Assign(saved);
  EXPECT_EQ(f.Para().TabsIfAny()->Count(), 3);
  EXPECT_EQ(f.Para().BorderIfAny()->SideIfAny(rtf_side_Top)->WidthTw, 10);
  EXPECT_EQ(f.State().RowPropsIfAny(), saved.RowPropsIfAny());
}

// ---------------------------------------------------------------------------------------------
// Input that addresses what is not there

TEST(RTFReaderRecords, IndicesOfMissingLevelsListsAndFontsAreIgnored) {
  TTokenFeeder f;
  // \pnlvl outside 1 to 11 with default markers present, and \pnseclvl outside them.
  f.Feed(R"({\*\pnseclvl1{\*\pn\pnlvl12\pnlvl0\pnucrm}})");
  f.Feed(R"({\*\pnseclvl0\pnucrm\b}{\*\pnseclvl12\pnlcrm})");
  EXPECT_FALSE(f.Run().Style.Contains(fsBold));
  // A list without levels asked for a level; a nested \listtable inside \leveltext empties the
  // table while the outer groups still write into it.
  TRVRTFList97 empty;
  EXPECT_EQ(empty.Get(2), nullptr);
  f.Feed(R"({\*\listtable{\list{\listlevel{\leveltext{\listtable}x\u8226 \'02}\levelnfc4\b{\levelnumbers\'01;}}}})");
  EXPECT_EQ(f.R.ListTable().Count(), 0);
  f.Feed(R"({\*\listoverridetable{\listoverride{\lfolevel{\listoverridetable}\listoverrideformat{\listlevel\b)"
         R"({\leveltext\'05ab}}}}})");
  EXPECT_EQ(f.R.ListOverrideTable().Count(), 0);
  // Run with an empty override table here, which must neither add a list nor reach for one.
  f.R.CreateListsFromOverrides();
  // A level text whose count asks for more than follows keeps what is there.
  f.Feed(R"({\*\listtable{\list{\listlevel{\leveltext\'09ab;}{\levelnumbers\'07\'01;}}}})");
  // The literal is split because a hex escape takes all the hex digits that follow: written in one
  // piece, the "ab" would be read as part of the number.
  EXPECT_EQ(f.R.ListTable()[0]->Level(0)->Text, u"\x09" u"ab;");
  EXPECT_EQ(f.R.ListTable()[0]->Level(0)->Numbers, "\x07\x01;");
  // Font and style keywords without a font or entry; \levelfollow naming no member.
  f.Feed(R"({\fonttbl\fcharset238\froman Orphan;{\fonttbl}\u65 x})");
  EXPECT_EQ(f.R.FontTable().Count(), 0);
  f.Feed(R"({\stylesheet{\s1{\stylesheet}\b\u65 Name;}})");
  EXPECT_EQ(f.R.StyleSheet().Count(), 0);
  f.Feed(R"({\*\listtable{\list{\listlevel\levelfollow9}}})");
  // Tab is the value the level starts with, and 9 leaves it there.
  EXPECT_EQ(f.R.ListTable()[0]->Level(0)->Follow, rtf_lf_Tab);
  // Cell keywords after the last cell was finished away.
  f.Feed(R"(\trowd\row\clbrdrl\brdrs\clcbpat1\cellx100\clwWidth5)");
  EXPECT_EQ(f.Row().CellProps.Count(), 0);
  // Extreme parameters stay defined.
  f.Feed(R"(\trowd\trrh-2147483647\dn-2147483647\vazevedacbw2147483647\cellx1\outlinelevel2147483647)");
  // Each value meets an operation that could overflow: the height and the shift are negated, the
  // width is multiplied by 15 and the outline level raised by one. The last two stay at the
  // largest integer and do not wrap round.
  EXPECT_EQ(f.Row().HeightTw, 2147483647);
  EXPECT_EQ(f.Run().VShiftPt, 2147483647);
  EXPECT_EQ(f.Row().CellProps[0]->BestWidth, 2147483647);
  EXPECT_EQ(f.Para().OutlineLevel, 2147483647);
}

TEST(RTFReaderRecords, InformationTextsAndKeywordsLeftToTheReader) {
  TTokenFeeder f;
  // \title counts inside \info alone. The second one, outside it, must change neither the title
  // nor the document text.
  f.Feed(R"({\info{\title Report \u8212 ?2024}{\author A\'e9}{\doccomm c}{\operator x}}{\title not info})");
  EXPECT_EQ(f.R.DocProps().Title, u"Report \u2014?2024");
  EXPECT_EQ(f.R.DocProps().Author, u"A\u00e9");
  EXPECT_EQ(f.R.DocProps().Comments, u"c");
  EXPECT_EQ(f.Text, "");
  // The keywords that act on the reader come back to it; pictures and objects too.
  EXPECT_FALSE(f.R.ApplyPropChange(rtf_prop_Page, 0));
  EXPECT_FALSE(f.R.ApplyPropChange(rtf_prop_Cell, 0));
  EXPECT_FALSE(f.R.ApplyPropChange(rtf_prop_Unicode, 65));
  EXPECT_TRUE(f.R.ApplyPropChange(rtf_prop_Bold, 1));
  f.State().rds = rdsPict;
  EXPECT_FALSE(f.R.ApplyPropChange(rtf_prop_PicW, 10));
  f.State().rds = rdsSkip;
  // In a skipped group the records report the keyword as handled but change nothing, so the reader
  // does not act on it either.
  EXPECT_TRUE(f.R.ApplyPropChange(rtf_prop_Italic, 1));
  EXPECT_FALSE(f.Run().Style.Contains(fsItalic));
  f.State().rds = rdsNorm;
  EXPECT_FALSE(f.R.ChangeTableDestination(rtf_dst_Pict, true));
  EXPECT_FALSE(f.R.CollectByte('a'));
  EXPECT_FALSE(f.R.CollectUnicodeChar(u'a'));
}

TEST(RTFReaderRecords, ClearStartsAReadAfreshButKeepsTheDocumentProperties) {
  TTokenFeeder f;
  // DefCodePage is what a new read starts with, while \ansicpg changes CodePage for the current
  // one. Clear goes back from 1251 to 1250.
  f.R.DefCodePage = 1250;
  f.Feed(kColors);
  f.Feed(R"({\fonttbl{\f0 A;}}\ansicpg1251\b{\info{\title T}})");
  f.R.Clear();
  EXPECT_EQ(f.R.ColorTable().Count(), 0);
  EXPECT_EQ(f.R.FontTable().Count(), 0);
  EXPECT_FALSE(f.Run().Style.Contains(fsBold));
  EXPECT_EQ(f.R.CodePage, 1250u);
  EXPECT_EQ(f.R.DocProps().Title, u"T");
}

// A descendant of the character properties is what states and entries get.
class TTestCharProps : public TRVRTFCharProperties {
  RV_DECLARE_CLASS(TTestCharProps)
 public:
  // Answers to a word that the base class does not know, which lets the test below tell which
  // class an object was made from.
  bool CanParseKeyword(const TRVAnsiString& Keyword) override { return Keyword == "mine"; }
};
RV_IMPLEMENT_CLASS_CREATABLE(TTestCharProps, TRVRTFCharProperties)

TEST(RTFReaderRecords, CharacterPropertiesComeFromTheClassReference) {
  // The class reference is read when a state or entry is constructed, so it is changed between the
  // declarations and their order matters.
  RVRTFCharPropertiesClass = TTestCharProps::StaticClass();
  TRVRTFReaderState state;
  TRVRTFStyleSheetEntry entry;
  // TObject does not descend from the character properties, so the state has to fall back to the
  // base class and not create an object of the wrong type.
  RVRTFCharPropertiesClass = TObject::StaticClass();
  TRVRTFReaderState fallback;
  // The reference is global, so it is set back before the checks; otherwise the tests that run
  // later would get the wrong class.
  RVRTFCharPropertiesClass = TRVRTFCharProperties::StaticClass();
  EXPECT_TRUE(state.CharProps().CanParseKeyword("mine"));
  EXPECT_TRUE(entry.CharProps().CanParseKeyword("mine"));
  EXPECT_FALSE(fallback.CharProps().CanParseKeyword("mine"));
  EXPECT_EQ(fallback.CharProps().ClassType(), TRVRTFCharProperties::StaticClass());
}

// ---------------------------------------------------------------------------------------------
// Random token streams

// Everything a state holds, as text; Copied leaves out what a group's end does not restore.
std::string DescribeState(const TRVRTFReaderState& st, bool Copied) {
  // Uses the const and IfAny getters, which create nothing and separate no shared parts, so
  // describing a state does not disturb the sharing under test. A field added to a state has to be
  // added here too, or the random test will not notice when it leaks.
  std::ostringstream o;
  const auto marker = [&o](const TRVRTFMarkerProperties* m) {
    if (!m) {
      o << "-;";
      return;
    }
    o << int(m->ListType) << ',' << m->FontIndex << ',' << m->IndentTw << ',' << m->SpaceTw << ',' << m->Start << ','
      << m->FontStyle.Bits() << ',' << m->Color << ',' << int(m->Alignment) << ',' << m->FDefinedProperties.Bits()
      << ',' << m->FontSize << ',' << m->Level << ',' << m->Hanging << ',' << m->TextAfter.size() << ','
      << m->TextBefore.size() << ';';
  };
  // Sides that were never made are left out, and the bar at the end is written even without a
  // border, so a missing border cannot be confused with the fields after it.
  const auto border = [&o](const TRVRTFParaBorder* b) {
    for (int i = 0; b && i < 4; ++i)
      if (const TRVRTFBorderSide* s = b->SideIfAny(TRVRTFSide(i)))
        o << i << ':' << int(s->BorderType) << ',' << s->WidthTw << ',' << s->Color << ',' << s->SpaceTw << ';';
    o << '|';
  };
  const TRVRTFCharProperties& c = st.CharProps();
  o << "C" << c.Hidden << c.IsProtected << int(c.BiDiMode) << ',' << c.Color << ',' << c.BackColor << ','
    << c.UnderlineColor << ',' << c.BorderColor << ',' << c.SizeDouble << ',' << c.FontIndex << ',' << c.CharScaleX
    << ',' << c.VShiftPt << ',' << c.CharSpacingTw << ',' << c.FHighlight << ',' << c.FSkipAnsiCount << ','
    << c.StyleSheetIndex << ',' << c.BorderWidthTw << ',' << c.BorderSpacingTw << ',' << c.Style.Bits() << ','
    << c.StyleEx.Bits() << ',' << int(c.SScriptType) << ',' << c.Language << ',' << int(c.UnderlineType) << ','
    << int(c.BorderType);
  // The fields behind !Copied are those that a group's end leaves as they are: the font name here,
  // and further down the header and footer distances, the row's heading mark and the cells'
  // InvertWidth.
  if (!Copied) o << ',' << c.FontName.size();
  const TRVRTFParaProperties& p = st.ParaProps();
  o << "\nP" << p.LeftIndentTw << ',' << p.RightIndentTw << ',' << p.FirstIndentTw << ',' << p.MarkerTabTw << ','
    << p.OutlineLevel << ',' << p.SpaceBeforeTw << ',' << p.SpaceAfterTw << ',' << int(p.Alignment) << ','
    << int(p.BiDiMode) << ',' << int(p.FCurBorderSide) << ',' << p.LineSpacing << ',' << p.LineSpacingMulti << ','
    << p.PageBreakBefore << ',' << p.Color << ',' << p.NestingLevel << ',' << p.InTable << ',' << p.Shading << ','
    << p.ForeColor << ',' << p.ListOverrideIndex << ',' << p.ListLevel << ',' << p.StyleSheetIndex << ','
    << p.KeepLinesTogether << p.KeepWithNext << p.NoTableEv << p.NoResetLev << int(p.WidowOrphanControl)
    << p.PageBreakPara << p.FTabsReady << " tabs ";
  if (const TRVRTFTabList* tabs = p.TabsIfAny())
    for (Integer i = 0; i < tabs->Count(); ++i)
      o << tabs->Get(i)->PositionTW << '/' << int(tabs->Get(i)->Align) << int(tabs->Get(i)->Leader)
        << tabs->Get(i)->IsListTab << ' ';
  o << "border ";
  border(p.BorderIfAny());
  o << "marker ";
  marker(p.MarkerPropsIfAny());
  const TRVRTFSectionProperties& sp = st.SectProps();
  o << "\nS" << sp.ColumnCount << ',' << int(sp.SectionBreakType) << ',' << sp.PageNumberXTw << ',' << sp.PageNumberYTw
    << ',' << int(sp.PageNumberFormat) << ',' << sp.HasTitlePage;
  if (!Copied) o << ',' << sp.HeaderYTw << ',' << sp.FooterYTw;
  if (const TRVRTFMarkerPropsList* list = sp.DefMarkerPropsListIfAny())
    for (Integer i = 0; i < list->Count(); ++i) marker(list->Get(i));
  o << "\nR";
  if (const TRVRTFRowProperties* r = st.RowPropsIfAny()) {
    o << r->InvertWidth << r->LastRow << ',' << r->GapHTw << ',' << r->LeftTw << ',' << r->HeightTw << ','
      << r->BestWidth << ',' << int(r->FCurBorderSide) << ',' << r->NewCellProps << r->AssumedLastCell << ','
      << int(r->Alignment) << r->AlignmentDefined << r->KeepTogether << r->VazeVedaSpecial;
    if (!Copied) o << ",h" << r->Heading;
    for (int i = 0; i < 4; ++i)
      o << ',' << r->FPaddingTw[i] << '/' << r->FSpacingTw[i] << '/' << r->FUsePadding[i] << r->FUseSpacing[i];
    border(&r->Border);
    for (Integer i = 0; i < r->CellProps.Count(); ++i) {
      const TRVRTFCellProperties* cell = r->CellProps[i];
      o << " cell " << int(cell->HMerge) << int(cell->VMerge) << ',' << cell->BestWidth << ',' << cell->Color << ','
        << int(cell->VAlign) << ',' << int(cell->FCurBorderSide) << ',' << cell->RightBoundaryTw << ','
        << cell->ForeColor << ',' << int(cell->TextFlow) << ',' << cell->Shading << ',' << cell->BestHeightTw;
      if (!Copied) o << ",i" << cell->InvertWidth;
      border(&cell->Border);
    }
  }
  o << "\nX" << st.DefLanguage << st.FInNote << int(st.FCurrentBorderType) << ',' << int(st.rds) << ','
    << int(st.ris) << ',' << st.FieldCode.size() << st.FFieldInserted << int(st.FHFType);
  return o.str();
}

// Random keywords, parameters, bytes and groups, weighted towards the table destinations and the
// keywords of rows, borders, tabs and lists; every group's end must give back exactly what its
// start saved (shared parts included: a change inside the group must never reach the saved
// state), while the fields that stay with the state keep their values.
TEST(RTFReaderRecords, RandomTokenStreamsKeepGroupsApartAndNeverFail) {
  // Names without the backslash, as Word expects them. \cellx, \tx and the border words appear
  // because they change parts that states share, and the nested destinations because they restart
  // tables that outer groups still write to.
  const char* const favourites[] = {
      "fonttbl", "colortbl", "stylesheet", "listtable", "list", "listlevel", "leveltext", "levelnumbers",
      "listname", "listoverridetable", "listoverride", "lfolevel", "pn", "pnseclvl", "pntxta", "pntxtb", "info",
      "title", "trowd", "cellx", "row", "clbrdrl", "clbrdrb", "trbrdrt", "trbrdrh", "brdrt", "box", "brdrs",
      "brdrdb", "brdrw", "brdrcf", "tx", "tqr", "jclisttab", "pard", "plain", "sectd", "f", "s", "cs", "ls",
      "pnlvl", "levelnfc", "listoverrideformat", "listid", "trhdr", "clftsWidth", "clwWidth", "trftsWidth",
      "trwWidth", "clcbpat", "clshdng", "cbpat", "shading", "highlight", "chcbpat", "red", "fcharset", "headery"};
  const auto table = RVRTFKeywordTable();
  // The smallest value is INT_MIN + 1, whose negation still fits, since keywords such as \dn and
  // \trrh change the sign.
  const Integer extremes[] = {INT_MIN + 1, INT_MAX, -1, 0, 256, 300, 1000000, 2, 3};
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    const auto chance = [&rng](int percent) { return int(rng() % 100) < percent; };
    TTokenFeeder f;
    // The remainder runs through 1, 2 and 0, so six seeds use each of the three highlight modes
    // twice.
    f.R.ConvertHighlight = TRVRTFHighlightConvert(seed % 3);
    // Both vectors run in step with the feeder's saved states: an entry is added for a group and
    // removed when that group has been restored.
    std::vector<std::string> savedCopies;
    std::vector<std::string> kept;
    f.OnSaved = [&](const TRVRTFReaderState& saved) { savedCopies.push_back(DescribeState(saved, true)); };
    f.OnRestoring = [&](const TRVRTFReaderState& saved) {
      // The saved state must still read as it did when the group opened. A difference means that a
      // change inside the group wrote into a part shared with it.
      ASSERT_EQ(DescribeState(saved, true), savedCopies.back()) << "seed " << seed;
      const TRVRTFReaderState& st = f.State();
      std::ostringstream o;
      // These fields are read from the live state before the restore, so the check afterwards can
      // tell whether they were overwritten by the saved ones.
      o << st.CharProps().FontName.size() << ',' << st.SectProps().HeaderYTw << ',' << st.SectProps().FooterYTw;
      kept.push_back(o.str());
    };
    f.OnRestored = [&](const TRVRTFReaderState& saved) {
      EXPECT_EQ(DescribeState(f.State(), true), DescribeState(saved, true)) << "seed " << seed;
      std::ostringstream o;
      o << f.State().CharProps().FontName.size() << ',' << f.State().SectProps().HeaderYTw << ','
        << f.State().SectProps().FooterYTw;
      EXPECT_EQ(o.str(), kept.back());
      savedCopies.pop_back();
      kept.pop_back();
    };
    for (int step = 0; step < 6000; ++step) {
      // Out of a hundred steps about 14 open a group, 14 close one, 47 send a keyword, 17 a byte,
      // 4 a Unicode unit, 2 finalize the paragraph and 2 make lists. At 40 open groups an opening
      // turns into a closing, and with none open a closing turns into a keyword.
      const int what = int(rng() % 100);
      if (what < 14 && f.Depth() < 40) {
        f.Feed("{");
      } else if (what < 28 && f.Depth() > 0) {
        f.Feed("}");
      } else if (what < 75) {
        std::string kw = chance(55) ? favourites[rng() % std::size(favourites)]
                                    : std::string(table[rng() % table.size()].Keyword);
        // The quote needs two hex digits, which ControlWord reads itself; as a bare word it has no
        // meaning, so the step is skipped.
        if (kw == "'") continue;
        // About 15 in 100 words get an extreme value, some 60 get one from -5 to 34, and the rest
        // have none and use the table's default.
        std::optional<Integer> param;
        if (chance(15))
          param = extremes[rng() % std::size(extremes)];
        else if (chance(70))
          param = Integer(rng() % 40) - 5;
        f.Word(kw, param);
      } else if (what < 92) {
        // The semicolon ends table entries and the low bytes serve as counts in level texts. The
        // array's closing zero is left out of the choice by the - 1.
        const char bytes[] = " ;ab\x01\x02\x09\xe9?";
        f.Byte(static_cast<Byte>(bytes[rng() % (sizeof bytes - 1)]));
      } else if (what < 96) {
        // Units below 0x3000 keep clear of the surrogate range.
        f.Unicode(static_cast<Char>(rng() % 0x3000));
      } else if (what < 98) {
        // Finalizing in the middle of a stream checks that tab, shading and border keywords can go
        // on after it.
        f.Para().Finalize();
        if (chance(20)) f.Run().FontName = u"Sym";
      } else {
        f.R.CreateListsFromOverrides();
      }
    }
    while (f.Depth() > 0) f.Feed("}");
    // EndOfRead comes after all groups are closed, since closing a group may still end a
    // destination and finish its entries.
    f.End();
    f.R.CreateListsFromOverrides();
    // Asking for index 5 makes the missing levels of each list, and a list without levels has to
    // return null without failing.
    for (Integer i = 0; i < f.R.ListTable().Count(); ++i) f.R.ListTable()[i]->Get(5);
  }
}

}  // namespace
