// Typing repaints only the lines whose pixels it changed, from where they changed: after each
// character the window shows exactly what a paint of the whole window shows (italic overhangs,
// lines that wrap again or get shorter, glyphs of the lines around, the caret).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EditorTestFixture.h"
#include "RVFontInfo.h"
#include "RVNote.h"
#include "engine/layout/ScrollTestControl.h"

namespace {

class TypingRepaintTest : public EditorOnFormTest {
 protected:
  void SetUp() override {
    EditorOnFormTest::SetUp();
    // Styles added after the standard ones: italic; large italic with accented capitals that
    // reach above their line; small; and three that draw more than their glyphs: underlined,
    // on a background colour, struck out.
    auto add = [&] {
      Style.TextStyles()->Add();
      return Style.TextStyles()->Count() - 1;
    };
    Italic = add();
    Style.TextStyles()->GetItem(Italic)->SetStyle({fsItalic});
    Style.TextStyles()->GetItem(Italic)->SetFontName(u"Times New Roman");
    Big = add();
    Style.TextStyles()->GetItem(Big)->SetSize(20);
    Style.TextStyles()->GetItem(Big)->SetStyle({fsItalic, fsBold});
    Small = add();
    Style.TextStyles()->GetItem(Small)->SetSize(7);
    Underlined = add();
    Style.TextStyles()->GetItem(Underlined)->SetStyle({fsUnderline});
    Yellow = add();
    Style.TextStyles()->GetItem(Yellow)->SetBackColor(clYellow);
    Struck = add();
    Style.TextStyles()->GetItem(Struck)->SetStyle({fsStrikeOut});
    MakeEditor();
    E->SetBounds(10, 10, 260, 300);
  }
  Integer Italic = 0, Big = 0, Small = 0, Underlined = 0, Yellow = 0, Struck = 0;
  void Type(Char Ch) {
    E->Perform(WM_KEYDOWN, 'X', 1);
    E->Perform(WM_CHAR, Ch, 1);
    E->Perform(WM_KEYUP, 'X', 1 | (1 << 30));
  }
  // The window after the paints that typing asked for, and after a paint of the whole window.
  void ExpectWholePaint(const char* What) {
    std::vector<uint32_t> shown, repainted;
    ShownAndRepainted(E, shown, repainted);
    size_t wrong = 0;
    for (size_t i = 0; i < shown.size(); ++i) wrong += shown[i] != repainted[i];
    EXPECT_EQ(wrong, 0u) << What;
  }
};

TEST_F(TypingRepaintTest, TheWindowShowsWhatAWholePaintShows) {
  // Clearing leaves an empty paragraph: the items below are numbered from First.
  const Integer First = E->RVData->ItemCount();
  E->AddNL(u"\u00C9\u00C5 Jagged fjords: Wj\u00C5 qypg \u00C9t\u00C9 flat fill fij", Big, 0);
  E->AddNL(u"fluffy jagged figures, italic and wide, wrap often here", Italic, 0);
  E->AddNL(u"Plain small text sits between the lines of larger type", Small, 0);
  E->AddNL(u"\u00C5ngstr\u00F6m fjords \u00C9j\u00C5 jumping yoga", Big, 0);
  E->AddNL(u"last plain line", 0, 0);
  E->AddNL(u"a sea as cross as an ocean", Underlined, 0);
  E->AddNL(u"aaa ooo", Yellow, 0);
  E->AddNL(u"   ", Struck, 0);
  E->AddNL(u"pygmy jug", 0, 0);
  E->Format();
  E->Update();
  struct TCase {
    const char* What;
    Integer Item, Offs;
    Char Ch;
    Integer Times;
  };
  const TCase cases[] = {
      {"mid-line in italic text", 1, 8, u'f', 3},
      {"a word that no longer fits its line", 1, 20, u'W', 6},
      {"a space that lets a word go up a line", 1, 30, u' ', 2},
      {"at the start of large italic type", 0, 1, u'j', 2},
      {"small type between large lines", 2, 10, u'g', 4},
      {"at the end of a paragraph", 3, 0, u'f', 3},
      {"below a line whose glyphs reach down", 4, 5, u'\u00C9', 2},
      {"in underlined short letters", 5, 11, u'a', 3},
      {"short letters on a background colour", 6, 3, u'a', 3},
      {"struck-out spaces", 7, 2, u' ', 3},
      {"letters that reach down below struck-out text", 8, 6, u'g', 2},
  };
  for (const TCase& c : cases) {
    const Integer item = First + c.Item;
    const Integer offs = c.Offs > 0 ? c.Offs : Integer(E->RVData->GetItemTextW(item).size()) + 1;
    E->SetSelectionBounds(item, offs, item, offs);
    E->Update();
    for (Integer i = 0; i < c.Times; ++i) {
      Type(c.Ch);
      ExpectWholePaint(c.What);
    }
  }
}

TEST_F(TypingRepaintTest, ACharacterInsideALineRepaintsFromWhereItGoes) {
  E->AddNL(u"one two three four", 0, 0);
  E->AddNL(u"five six seven eight", 0, 0);
  E->Format();
  E->Update();
  const Integer lineTop = D().DrawItems[1]->Top - D().GetVOffs();
  E->SetSelectionBounds(1, 10, 1, 10);
  E->Update();
  Type(u'x');
  // Only the second paragraph's line, from about where the character went, over the rows its
  // glyphs cover: not up to the line above's baseline, as the face's whole height would reach.
  const TRect area = D().PointerState().LastReformattedArea;
  EXPECT_GT(area.Left, 20);
  EXPECT_GT(area.Bottom, lineTop);
  EXPECT_GT(area.Top, D().DrawItems[0]->BaseLine - D().GetVOffs());
  ExpectWholePaint("inside a line");
}

// A Backspace that lets a wrapped word back onto the line above paints before the caret has its
// new place: the note after the text, now the draw item where the caret's line was, does not
// show as selected.
TEST_F(TypingRepaintTest, BackspaceThatJoinsLinesLeavesTheNoteAfterUnselected) {
  const Integer text = E->RVData->ItemCount(), line = D().DrawItems.Count();
  E->AddNL(u"aaaa bbbbbbbbbbb", 0, 0);
  auto note = std::make_unique<TRVFootnoteItemInfo>(E->RVData, 0, 1, false);
  note->Document()->AddNL(u"a note", 0, 0);
  note->IncludeOption(rvioSameAsPrev);
  E->RVData->AddItem(u"", std::move(note));
  // The widest window that still wraps the second word (the note alone wraps first).
  Integer width = 300;
  for (; width > 40; --width) {
    E->SetBounds(10, 10, width, 300);
    E->Format();
    if (D().DrawItems.Count() == line + 3 && D().DrawItems[line + 1]->ItemNo == text) break;
  }
  ASSERT_GT(width, 40);
  const Integer end = Integer(E->RVData->GetItemTextW(text).size()) + 1;
  E->SetSelectionBounds(text, end, text, end);
  E->Update();
  E->Perform(WM_KEYDOWN, VK_BACK, 1);
  E->Perform(WM_KEYUP, VK_BACK, 1 | (1 << 30));
  ASSERT_EQ(D().DrawItems.Count(), line + 2);
  ExpectWholePaint("the note after a joined line");
}

}  // namespace
