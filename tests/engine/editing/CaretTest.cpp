// The caret of the editing document: the stops of its line, the caret made from a stop (height,
// alignment, direction, a caret as wide as its character), the current styles taken at the
// caret, the character code toggle, and an invalid stop.
#include <gtest/gtest.h>

#include <functional>

#include "CaretTestControl.h"
#include "RVErrors.h"
#include "RVFontInfo.h"

namespace {

class CaretTest : public CaretTestBase {};

std::vector<Integer> StopOffsets(TRVEditRVData& D) {
  std::vector<Integer> v;
  for (Integer i = 0; i < D.CharEnds->Count(); ++i) v.push_back(D.CharEnds->Items(i)->Offset);
  return v;
}

TEST_F(CaretTest, StopsOfALine) {
  // Two text draw items: one stop per character boundary, the boundary between them once.
  D().AddNL(u"ab", 0, 0);
  D().AddNL(u"cd", 1, -1);
  C->FormatNow();
  ASSERT_EQ(D().DrawItems.Count(), 2);
  D().CaretDrawItemNo = 1;
  D().OnChangeCaretLine(-1);  // before "c"
  ASSERT_EQ(D().CharEnds->Count(), 5);
  EXPECT_EQ(StopOffsets(D()), (std::vector<Integer>{1, 2, 3, 2, 3}));
  for (Integer i = 1; i < 5; ++i) EXPECT_GT(D().CharEnds->Items(i)->X, D().CharEnds->Items(i - 1)->X);
  // The start of the second draw item shows at the end of the firs
  EXPECT_EQ(D().CaretOffs, 2);
  D().ChangeCaret();
  EXPECT_EQ(D().CaretDrawItemNo, 0);
  // An offset beyond the text is held at its end.
  D().CaretDrawItemNo = 1;
  D().OnChangeCaretLine(40);
  EXPECT_EQ(D().CaretOffs, 4);
}

TEST_F(CaretTest, AShorterLineLeavesNoStopOfTheLongerOneBehind) {
  // The stops of a line are taken again for the next line: what the longer line had more goes.
  D().AddNL(u"abcdef", 0, 0);
  D().AddNL(u"g", 0, 0);
  C->FormatNow();
  ASSERT_EQ(D().DrawItems.Count(), 2);
  D().CaretDrawItemNo = 0;
  D().OnChangeCaretLine(2);
  EXPECT_EQ(StopOffsets(D()), (std::vector<Integer>{1, 2, 3, 4, 5, 6, 7}));
  D().CaretDrawItemNo = 1;
  D().OnChangeCaretLine(-1);
  EXPECT_EQ(StopOffsets(D()), (std::vector<Integer>{1, 2}));
  for (Integer i = 0; i < D().CharEnds->Count(); ++i) EXPECT_EQ(D().CharEnds->Items(i)->DrawItemNo, 1);
  EXPECT_EQ(D().CaretOffs, 0);
  D().CaretDrawItemNo = 0;
  D().OnChangeCaretLine(4);
  EXPECT_EQ(StopOffsets(D()), (std::vector<Integer>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(D().CaretOffs, 5);
}

TEST_F(CaretTest, AListMarkerHasNoStopAndASurrogatePairIsOneStep) {
  D().AddItem(u"", NewMarkerItem(D(), 0));
  D().AddNL(u"a\U0001F600b", 0, -1);
  C->FormatNow();
  ASSERT_EQ(D().DrawItems.Count(), 2);
  // A caret put on the marker goes after i
  D().CaretDrawItemNo = 0;
  D().OnChangeCaretLine(-2);
  EXPECT_EQ(D().CaretDrawItemNo, 1);
  EXPECT_EQ(D().CaretOffs, 0);
  for (Integer i = 0; i < D().CharEnds->Count(); ++i) EXPECT_EQ(D().CharEnds->Items(i)->DrawItemNo, 1);
  EXPECT_EQ(StopOffsets(D()), (std::vector<Integer>{1, 2, 4, 5}));
  // Inside the pair: the stop before i
  D().OnChangeCaretLine(1);
  EXPECT_EQ(D().CaretOffs, 1);
  // Moving right steps over the pair whole.
  D().ChangeCaret();
  D().OnRightPress(false, false);
  EXPECT_EQ(Caret(), std::make_pair(1, 4));
}

// One case of ChangeCaret: a document, a caret, settings, and what must hold afterwards.
struct TChangeCaretCase {
  const char* Name;
  std::function<void()> Run;
};

TEST_F(CaretTest, ChangeCaretCases) {
  C->SetFocus();
  const std::vector<TChangeCaretCase> cases = {
      {"a draw item 1198 pixels high gives a caret of 1000", [this] {
         D().AddNL(u"tall", 0, 0);
         C->FormatNow();
         D().DrawItems[0]->Height = 1198;
         PlaceCaret(0, 2);
         EXPECT_EQ(D().CaretHeight, 1000);
       }},
      {"a centred caret 3 wide starts a pixel left of the stop", [this] {
         TSettingScope<Byte> align(RVCaretAlignment, 1);
         TSettingScope<Integer> width(RVCaretWidth, 3);
         D().AddNL(u"abc", 0, 0);
         C->FormatNow();
         PlaceCaret(0, 2);
         const TRVCaretState st = RVGetCaretState();
         EXPECT_EQ(st.Rect.left, D().CharEnds->Items(1)->X - 1);
         EXPECT_EQ(st.Rect.right - st.Rect.left, 3);
       }},
      {"in right-to-left text the caret ends at its stop", [this] {
         TSettingScope<Integer> width(RVCaretWidth, 3);
         Style.TextStyles()->GetItem(2)->SetBiDiMode(rvbdRightToLeft);
         D().AddNL(u"abc", 2, 0);
         C->FormatNow();
         PlaceCaret(0, 2);
         const TRVCaretState st = RVGetCaretState();
         EXPECT_EQ(st.Rect.right - 1, D().CharEnds->Items(D().CaretOffs)->X);
         Style.TextStyles()->GetItem(2)->SetBiDiMode(rvbdUnspecified);
       }},
      {"a caret as wide as its character, and the normal width at the line's end", [this] {
         TSettingScope<Byte> mode(RVCaretMode, 1);
         D().AddNL(u"iW", 6, 0);
         C->FormatNow();
         PlaceCaret(0, 2);
         const TRVCaretState before = RVGetCaretState();
         EXPECT_EQ(before.Rect.left, D().CharEnds->Items(1)->X);
         EXPECT_EQ(before.Rect.right, D().CharEnds->Items(2)->X);
         EXPECT_GT(before.Rect.right - before.Rect.left, 5);
         PlaceCaret(0, 3);
         const TRVCaretState end = RVGetCaretState();
         EXPECT_EQ(end.Rect.right - end.Rect.left, D().GetCaretWidth());
       }},
      {"after the last letter of a word the caret takes the style on its left", [this] {
         D().AddNL(u"bold", 1, 0);
         D().AddNL(u" plain", 0, -1);
         C->FormatNow();
         PlaceCaret(1, 1);
         EXPECT_EQ(D().FCurTextStyleNo, 1);
         PlaceCaret(1, 3);
         EXPECT_EQ(D().FCurTextStyleNo, 0);
       }},
      {"a style that does not switch keeps the current style", [this] {
         Style.TextStyles()->GetItem(3)->SetProtection(TRVProtectOptions{rvprDoNotAutoSwitch});
         D().AddNL(u"text ", 1, 0);
         D().AddNL(u"link", 3, -1);
         C->FormatNow();
         PlaceCaret(0, 3);
         PlaceCaret(1, 3);
         EXPECT_EQ(D().FCurTextStyleNo, 1);
         Style.TextStyles()->GetItem(3)->SetProtection(TRVProtectOptions{});
       }},
      {"a read-only editor that hides its caret shows none", [this] {
         C->ReadOnly = C->HideReadOnlyCaret = true;
         D().AddNL(u"abc", 0, 0);
         C->FormatNow();
         PlaceCaret(0, 2);
         EXPECT_EQ(RVGetCaretState().Owner, nullptr);
         C->ReadOnly = C->HideReadOnlyCaret = false;
       }},
  };
  for (const TChangeCaretCase& c : cases) {
    SCOPED_TRACE(c.Name);
    D().Clear();
    c.Run();
    const TRVCaretState st = RVGetCaretState();
    if (st.Owner) {
      // The platform caret spans the caret's draw item, its bottom at the draw item's bottom.
      EXPECT_EQ(st.Owner, C->WindowHandle());
      EXPECT_EQ(st.HideCount, 0);
      const TRVDrawLineInfo* d = D().DrawItems[D().CaretDrawItemNo];
      EXPECT_EQ(st.Rect.bottom, D().GetTransformedDItemTop(D().CaretDrawItemNo) + d->Height - D().GetVOffs());
    }
  }
}

TEST_F(CaretTest, AnInvalidStopResetsTheCaretAndRaises) {
  D().AddItem(u"", NewMarkerItem(D(), 0));
  D().AddNL(u"abc", 0, -1);
  D().AddNL(u"def", 0, 0);
  C->FormatNow();
  PlaceCaret(2, 2);
  D().CaretOffs = 50;
  try {
    D().ChangeCaret();
    FAIL() << "no error";
  } catch (const EVazeVedaError& e) {
    EXPECT_EQ(e.Message(), u"Invalid caret position. Please contact the developer, if you can reproduce this problem");
  }
  // On the first draw item after the marker, and the editor goes on with i
  EXPECT_EQ(D().CaretDrawItemNo, 1);
  EXPECT_EQ(D().CaretOffs, 0);
  D().ChangeCaret();
  EXPECT_EQ(Caret(), std::make_pair(1, 1));
}

// ---------------------------------------------------------------------------------------------
// The character code toggle

struct TCodeCase {
  const char16_t* Text;
  Integer SelFrom, SelTo;  // item offsets of a selection; SelTo 0: the caret at SelFrom
  const char16_t* Inserted;  // nullptr: refused
  Integer WantFrom, WantTo;  // the selection that the text replaces
};

TEST_F(CaretTest, ReplaceCharCode) {
  const TCodeCase cases[] = {
      {u"x20AC", 6, 0, u"\u20AC", 2, 6},
      {u"x\u20AC", 3, 0, u"20AC", 2, 3},
      {u"1F600", 6, 0, u"\U0001F600", 1, 6},
      {u"a\U0001F600", 4, 0, u"1F600", 2, 4},
      {u"(A", 3, 0, u"0041", 2, 3},
      {u"x00e9y", 2, 6, u"\u00E9", 2, 6},
      {u"x0000041", 2, 9, nullptr, 0, 0},
      {u"x41", 2, 4, nullptr, 0, 0},
      {u"D800", 5, 0, nullptr, 0, 0},
      {u"110000", 7, 0, nullptr, 0, 0},
  };
  for (const TCodeCase& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Text));
    D().Clear();
    D().AddNL(c.Text, 1, 0);
    C->FormatNow();
    C->Inserted.clear();
    PlaceCaret(0, c.SelFrom);
    if (c.SelTo) D().SetSelectionBounds(0, c.SelFrom, 0, c.SelTo);
    Integer s0, o0, s1, o1;
    D().GetSelectionBounds(s0, o0, s1, o1, true);
    D().FCurTextStyleNo = 0;
    const bool done = D().ReplaceCharCode();
    Integer n0, f0, n1, f1;
    D().GetSelectionBounds(n0, f0, n1, f1, true);
    if (!c.Inserted) {
      EXPECT_FALSE(done);
      EXPECT_TRUE(C->Inserted.empty());
      EXPECT_EQ(std::make_pair(f0, f1), std::make_pair(o0, o1));
      continue;
    }
    EXPECT_TRUE(done);
    ASSERT_EQ(C->Inserted.size(), 1u);
    EXPECT_EQ(C->Inserted[0], c.Inserted);
    EXPECT_EQ(std::make_pair(f0, f1), std::make_pair(c.WantFrom, c.WantTo));
    // Without a selection the item's style becomes the current one.
    EXPECT_EQ(D().FCurTextStyleNo, c.SelTo ? 0 : 1);
  }
}

}  // namespace
