// Typing repaints only the lines whose pixels it changed, from where they changed: after each
// character the window shows exactly what a paint of the whole window shows (italic overhangs,
// lines that wrap again or get shorter, glyphs of the lines around, the caret).
#include <gtest/gtest.h>

#include <vector>

#include "EditorTestFixture.h"
#include "RVFontInfo.h"
#include "engine/layout/ScrollTestControl.h"

namespace {

class TypingRepaintTest : public EditorOnFormTest {
 protected:
  void SetUp() override {
    EditorOnFormTest::SetUp();
    // 1: italic, 2: large italic with accented capitals that reach above their line, 3: small.
    TFontInfo* italic = Style.TextStyles()->Add();
    italic->SetStyle({fsItalic});
    italic->SetFontName(u"Times New Roman");
    TFontInfo* big = Style.TextStyles()->Add();
    big->SetSize(20);
    big->SetStyle({fsItalic, fsBold});
    TFontInfo* small = Style.TextStyles()->Add();
    small->SetSize(7);
    MakeEditor();
    E->SetBounds(10, 10, 260, 300);
  }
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
  E->AddNL(u"\u00C9\u00C5 Jagged fjords: Wj\u00C5 qypg \u00C9t\u00C9 flat fill fij", 2, 0);
  E->AddNL(u"fluffy jagged figures, italic and wide, wrap often here", 1, 0);
  E->AddNL(u"Plain small text sits between the lines of larger type", 3, 0);
  E->AddNL(u"\u00C5ngstr\u00F6m fjords \u00C9j\u00C5 jumping yoga", 2, 0);
  E->AddNL(u"last plain line", 0, 0);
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
  };
  for (const TCase& c : cases) {
    const Integer offs = c.Offs > 0 ? c.Offs : Integer(E->RVData->GetItemTextW(c.Item).size()) + 1;
    E->SetSelectionBounds(c.Item, offs, c.Item, offs);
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
  // Only the second paragraph's line, from about where the character went.
  const TRect area = D().PointerState().LastReformattedArea;
  EXPECT_GT(area.Left, 20);
  EXPECT_GT(area.Bottom, lineTop);
  EXPECT_GT(area.Top, D().DrawItems[0]->Top - D().GetVOffs());
  ExpectWholePaint("inside a line");
}

}  // namespace
