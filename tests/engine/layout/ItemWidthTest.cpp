// Widths: the minimum widths of documents, ranges and items; a draw item whose width changes in
// place (page numbers) and the repair of its line; the controls of items moved to their draw
// items while the control does not align its children.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "Graphics.h"
#include "LayoutTestDocs.h"
#include "RVFieldItems.h"
#include "RVGraphicItem.h"
#include "RVItem.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVStyle.h"

namespace {

// Checks computed widths against sums worked out by hand from indents, tab stops, markers and
// pictures of known size. A test uses either the shared style sheet and document or a local pair,
// so that each pass of a loop starts from fresh styles. The first group asks mainly for minimum
// widths; the second formats a line, changes the width of one draw item and compares places before
// and after; the last formats a document that holds a window control. Text widths depend on the
// font, so they are measured or compared as differences.
class ItemWidthTest : public ::testing::Test {
 protected:
  // Marker items carry style number -11, so their class is registered under it before a test
  // builds a list paragraph.
  ItemWidthTest() : doc(&style) { RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass()); }
  TParaInfo* AddPara() { return style.ParaStyles()->Add(); }
  // Measures in text style 0 on a temporary canvas, which goes back to the graphic interface that
  // created it. The fixture's style sheet is used, so the result fits a local document only while
  // both sheets keep the same text style 0.
  Integer TextWidth(const std::u16string& s) {
    TRVGraphicInterface* gi = style.GraphicInterface();
    TCanvas* c = gi->CreateScreenCompatibleCanvas();
    style.ApplyStyle(c, 0, rvbdUnspecified, false, false, nullptr, false, false, false, nullptr, 96);
    const Integer w = gi->TextWidth(c, s, false, false);
    gi->DestroyCompatibleCanvas(c);
    return w;
  }
  TRVStyle style;
  TListFormattedData doc;
};

// ---------------------------------------------------------------------------------------------
// Minimum widths

TEST_F(ItemWidthTest, AWidePictureSetsTheDocumentWidthWithItsIndents) {
  // The added style has index 2, the paragraph number passed to AddNL below.
  TParaInfo* p = AddPara();
  p->SetLeftIndent(20);
  p->SetRightIndent(10);
  p->SetFirstIndent(15);
  doc.AddNL(u"Text before", 0, 2);
  doc.AddPicture(u"", BlankPicture(500, 20), -1);
  // Narrower than the 500-pixel picture, so the formatted width has to come from the minimum width
  // and not from the client area.
  doc.ClientWidth = 300;
  // The picture's box (its spacing around the 500 pixels) and the indents.
  const Integer box = doc.GetItem(1)->GetMinWidth(nullptr, doc.GetFormatCanvas(), &doc);
  ASSERT_GE(box, 500);
  // Both side indents and the positive first-line indent count: a box of exactly 500 would need
  // 500 + 45 = 545.
  const Integer needed = box + 20 + 10 + 15;
  EXPECT_EQ(doc.CalculateMinDocWidthPlus(0, nullptr, doc.GetFormatCanvas()), needed);
  doc.FormatNow();
  EXPECT_EQ(doc.DocumentWidth, needed);
  // A range of it and an insertion into it.
  EXPECT_EQ(doc.CalculateMinItemsWidthPlusEx(1, 1), needed);
  EXPECT_EQ(doc.CalculateMinItemsWidthPlusEx(0, 0), 5 + 45) << "a text item needs little; the picture is outside";
  EXPECT_EQ(doc.CalculateMinItemWidthPlusEx(0), needed);
  auto bigger = std::make_unique<TRVGraphicItemInfo>(&doc, BlankPicture(250, 20), rvvaBaseline);
  // Box less 500 is the spacing around a picture, so the expected value is the new picture's own
  // box. With 2 pixels of spacing it would be 502 - 500 + 250 = 252, with none of the 45 pixels of
  // indents.
  EXPECT_EQ(doc.CalculateMinWidthAfterInsert(bigger.get(), 1), box - 500 + 250) << "a wrapping paragraph adds nothing";
}

// A right tab ends the word at the stop, so the line needs 200 + 10. A left tab starts the word
// there, so the word's width comes on top: a 30-pixel word needs 200 + 30 + 10 = 240.
TEST_F(ItemWidthTest, ANonWrappingLineWithARightTabNeedsTheTabStop) {
  for (TRVTabAlign align : {rvtaRight, rvtaLeft}) {
    SCOPED_TRACE(align);
    TRVStyle st;
    TListFormattedData d(&st);
    TParaInfo* p = st.ParaStyles()->Add();
    p->SetOptions(TRVParaOptions{rvpaoNoWrap});
    p->SetRightIndent(10);
    TRVTabInfo* tab = p->Tabs()->Add();
    tab->SetPosition(200);
    tab->SetAlign(align);
    d.AddNL(u"", 0, 2);
    d.AddTab(0, -1);
    d.AddNL(u"word", 0, -1);
    const Integer word = TextWidth(u"word");
    // Holds the right-tab case to its simple form: the word must fit in front of the stop at 200,
    // or the line could not end there.
    ASSERT_LT(word, 200);
    Integer first = -1;
    // Asked about the tab, item 1, the method still measures the whole section, including the word
    // that follows it.
    const Integer w = d.CalculateParaSectionMinWidth(1, first, nullptr, d.GetFormatCanvas());
    EXPECT_EQ(w, align == rvtaRight ? 200 + 10 : 200 + word + 10);
    EXPECT_EQ(d.CalculateParaSectionsMinWidthDef(0, 2), w);
    EXPECT_EQ(d.CalculateMinItemsWidthPlusEx(2, 2), w) << "a non-wrapping paragraph counts whole";
    // Inserting into it needs the item and the whole line.
    auto pic = std::make_unique<TRVGraphicItemInfo>(&d, BlankPicture(30, 10), rvvaBaseline);
    // Without wrapping the inserted picture cannot move to a line of its own, so its width is
    // added to the line's, unlike the wrapping paragraph in the test above.
    EXPECT_EQ(d.CalculateMinWidthAfterInsert(pic.get(), 2), pic->GetMinWidth(nullptr, d.GetFormatCanvas(), &d) + w);
  }
}

// A marker of a fixed minimum width.
class TFixedMarker : public TRVMarkerItemInfo {
 public:
  using TRVMarkerItemInfo::TRVMarkerItemInfo;
  // A constant keeps the expected sums below independent of the font and of the marker's text.
  Integer GetMinWidth(const TRVScreenAndDevice*, TCanvas*, TCustomRVData*) override { return 20; }
};

TEST_F(ItemWidthTest, TheEmptySectionOfAListParagraph) {
  struct TCase {
    Integer LeftIndent;
    TRVMarkerAlignment Align;
    bool RightToLeft;
    // With a level indent of 40 the marker adds the part of its 20 pixels that lies past the
    // indent: 40 + 20 when left-aligned, 40 + 10 when centred, 40 + 0 when right-aligned. With an
    // indent of 5 the marker's own end decides in all three cases, 10 + 20 = 30. The paragraph's
    // indent on the far side is then added: 3, or 7 when the text runs right to left.
    Integer Expected;
  };
  // Level MarkerIndent 10, marker 20 wide; the paragraph's indents 7 (left) and 3 (right).
  const TCase cases[] = {
      {40, rvmaLeft, false, 60 + 3},  {40, rvmaRight, false, 40 + 3}, {40, rvmaCenter, false, 50 + 3},
      {5, rvmaLeft, false, 30 + 3},   {5, rvmaRight, false, 30 + 3},  {5, rvmaCenter, false, 30 + 3},
      {40, rvmaLeft, true, 60 + 7},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.LeftIndent) + " " + std::to_string(c.Align) + (c.RightToLeft ? " rtl" : ""));
    TRVStyle st;
    TListFormattedData d(&st);
    TParaInfo* p = st.ParaStyles()->Add();
    p->SetLeftIndent(7);
    p->SetRightIndent(3);
    if (c.RightToLeft) p->SetBiDiMode(rvbdRightToLeft);
    TRVListLevel* level = st.ListStyles()->Add()->Levels()->Add();
    level->SetListType(rvlstBullet);
    level->SetLeftIndent(c.LeftIndent);
    level->SetMarkerIndent(10);
    level->SetFirstIndent(0);
    level->SetMarkerAlignment(c.Align);
    auto marker = std::make_unique<TFixedMarker>(&d, 0, 0, 1, false);
    // Set before the item is added, because the marker opens the paragraph; the text after it
    // joins with -1.
    marker->ParaNo = 2;
    d.AddItem(u"", std::move(marker));
    d.AddNL(u"text", 0, -1);
    Integer first = -1;
    // The question is put to the text, item 1, yet the answer must include the marker in front of
    // it, so the section is taken from its start.
    EXPECT_EQ(d.CalculateEmptyParaSectionWidth(1, first, nullptr, d.GetFormatCanvas(), true), c.Expected);
  }
}

// The last argument decides whether a negative first indent is subtracted: 30 + 4 - 10 = 24 with
// true, 30 + 4 = 34 with false. A positive one counts even with false: 30 + 4 + 6 = 40.
TEST_F(ItemWidthTest, ANegativeFirstIndentCountsOnlyWhenAsked) {
  TParaInfo* p = AddPara();
  p->SetLeftIndent(30);
  p->SetRightIndent(4);
  p->SetFirstIndent(-10);
  doc.AddNL(u"text", 0, 2);
  Integer first = -1;
  EXPECT_EQ(doc.CalculateEmptyParaSectionWidth(0, first, nullptr, doc.GetFormatCanvas(), true), 24);
  EXPECT_EQ(doc.CalculateEmptyParaSectionWidth(0, first, nullptr, doc.GetFormatCanvas(), false), 34);
  p->SetFirstIndent(6);
  EXPECT_EQ(doc.CalculateEmptyParaSectionWidth(0, first, nullptr, doc.GetFormatCanvas(), false), 40);
}

// ---------------------------------------------------------------------------------------------
// A draw item that changes its width in place

struct TLineShape {
  // Plain copies of the numbers, since the draw items themselves are changed in place and could
  // not serve as the earlier state.
  std::vector<Integer> Lefts, Widths;
  explicit TLineShape(TCustomRVFormattedData& d) {
    for (Integer i = 0; i < d.DrawItems.Count(); ++i) {
      Lefts.push_back(d.DrawItems[i]->Left);
      Widths.push_back(d.DrawItems[i]->Width);
    }
  }
};

TEST_F(ItemWidthTest, AFieldThatGrowsKeepsItsLineAligned) {
  // The line: text, the field (a 30-pixel picture stands in for it), text; or, with a right tab
  // wider than 10 before the field, text, tab, text, field, text.
  struct TCase {
    const char* Name;
    TRVAlignment Align;
    bool RightTab;
    std::vector<Integer> Moves;  // of each draw item's Left
  };
  // The field grows by 10. A centred line starts 5 earlier, so the text after the field moves by
  // -5 + 10 = 5. A right-aligned line starts 10 earlier and its last text stays. After a right tab
  // the tab gives up the 10 pixels, so what stands between it and the field's end moves left and
  // the rest stays.
  const TCase cases[] = {
      {"centred", rvaCenter, false, {-5, -5, 5}},
      {"right", rvaRight, false, {-10, -10, 0}},
      {"left", rvaLeft, false, {0, 0, 10}},
      {"after a right tab", rvaLeft, true, {0, 0, -10, -10, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRVStyle st;
    TListFormattedData d(&st);
    TParaInfo* p = st.ParaStyles()->Add();
    p->SetAlignment(c.Align);
    if (c.RightTab) {
      TRVTabInfo* tab = p->Tabs()->Add();
      tab->SetPosition(300);
      tab->SetAlign(rvtaRight);
    }
    d.AddNL(u"Page ", 0, 2);
    Integer field = 1;
    if (c.RightTab) {
      d.AddTab(0, -1);
      d.AddNL(u"of ", 0, -1);
      // The tab and the extra text push the field from index 1 to 3.
      field = 3;
    }
    d.AddPicture(u"", BlankPicture(30, 10), -1);
    d.AddNL(u" end", 0, -1);
    d.FormatNow();
    // One draw item for each item: nothing wrapped, so item numbers can be used as draw item
    // numbers below.
    ASSERT_EQ(d.DrawItems.Count(), Integer(c.Moves.size()));
    if (c.RightTab) { ASSERT_GT(d.DrawItems[1]->Width, 10); }
    const TLineShape before(d);
    // ChangeDItemWidth takes the new total width and not the difference, which is why repeating
    // the call with the same value must change nothing.
    const Integer grown = d.DrawItems[field]->Width + 10;
    d.ChangeDItemWidth(field, grown);
    const TLineShape after(d);
    for (Integer i = 0; i < d.DrawItems.Count(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(after.Lefts[i] - before.Lefts[i], c.Moves[i]);
      const Integer grow = i == field ? 10 : c.RightTab && i == 1 ? -10 : 0;
      EXPECT_EQ(after.Widths[i] - before.Widths[i], grow);
    }
    // No change, no repair.
    d.ChangeDItemWidth(field, grown);
    EXPECT_EQ(TLineShape(d).Lefts, after.Lefts);
  }
}

TEST_F(ItemWidthTest, AJustifiedLineGivesBackItsStretch) {
  TParaInfo* p = AddPara();
  p->SetAlignment(rvaJustify);
  // The paragraph has a single line, which is also its last, so the last-line alignment has to ask
  // for justification too.
  p->SetLastLineAlignment(rvllaJustify);
  doc.AddNL(u"one two three", 0, 2);
  doc.AddPicture(u"", BlankPicture(30, 10), -1);
  doc.AddNL(u"four five", 0, -1);
  doc.FormatNow();
  ASSERT_EQ(doc.DrawItems.Count(), 3);
  // The line as justification leaves it: the texts stretched by 20 and 10, side by side.
  TRVDrawLineInfo* a = doc.DrawItems[0];
  TRVDrawLineInfo* field = doc.DrawItems[1];
  TRVDrawLineInfo* b = doc.DrawItems[2];
  // The natural width is recorded before the stretch is added; the difference between Width and
  // the text width is what the line can give back later.
  a->SetTextWidth(a->Width);
  a->SetSpaceCount(2);
  a->Width += 20;
  field->Left = a->Left + a->Width;
  b->SetTextWidth(b->Width);
  b->SetSpaceCount(1);
  b->Left = field->Left + field->Width;
  b->Width += 10;
  const Integer end = b->Left + b->Width, aWidth = a->Width, bWidth = b->Width, fieldWidth = field->Width;
  // The total stretch is 20 + 10 = 30, and each text gives back its share of the 12 pixels: 8 from
  // the first, 4 from the second. That leaves 12 + 6 = 18 for the next change.
  doc.ChangeDItemWidth(1, fieldWidth + 12);
  EXPECT_EQ(field->Width, fieldWidth + 12);
  EXPECT_EQ(a->Width, aWidth - 8);  // 12 x 20 / 30
  EXPECT_EQ(b->Width, bWidth - 4);
  EXPECT_EQ(field->Left, a->Left + a->Width);
  EXPECT_EQ(b->Left, field->Left + field->Width);
  EXPECT_EQ(b->Left + b->Width, end) << "the line still ends where it did";
  // More than the stretch: the rest moves the line's end.
  doc.ChangeDItemWidth(1, fieldWidth + 12 + 40);
  EXPECT_EQ(a->Width, a->GetTextWidth());
  EXPECT_EQ(b->Width, b->GetTextWidth());
  // Of the further 40 pixels the remaining stretch absorbs 18, and the other 40 - 18 = 22 push the
  // end to the right.
  EXPECT_EQ(b->Left + b->Width, end + 22);
}

TEST_F(ItemWidthTest, PageNumbersTakeTheWidthOfTheirPage) {
  doc.AddNL(u"Page ", 0, 0);
  doc.AddItem(u"", std::make_unique<TRVPageNumberItemInfo>(&doc, rvpntDecimal, 0));
  // Keeps the number on the line of the text before it, so that a change of its width has a
  // neighbour to move.
  doc.GetItem(1)->SetSameAsPrev(true);
  doc.AddNL(u" of the book", 0, -1);
  doc.FormatNow();
  ASSERT_EQ(doc.DrawItems.Count(), 3);
  TRVDrawLineInfo* field = doc.DrawItems[1];
  const Integer after = doc.DrawItems[2]->Left - (field->Left + field->Width);
  // The second page is applied to the line already adjusted for the first, so the repair must
  // start from the current widths.
  for (Integer page : {7, 1234}) {
    doc.AdjustAllItemsPrintingWidth(page, 2000, nullptr);
    EXPECT_EQ(field->Width, doc.GetItem(1)->GetFinalPrintingWidth(doc.GetFormatCanvas(), field, &doc, page, 2000,
                                                                  nullptr));
    EXPECT_EQ(doc.DrawItems[2]->Left - (field->Left + field->Width), after) << "the text after it follows";
  }
  // Shows that the two page numbers really differ in width, so the loop above did exercise a
  // change.
  EXPECT_LT(TextWidth(u"7"), TextWidth(u"1234"));
}

// ---------------------------------------------------------------------------------------------
// Controls of items

// A parent that counts its alignments; a child that asks for one whenever it moves.
class TAligningParent : public TWinControl {
 public:
  int Alignments = 0;

 protected:
  // Counts and aligns nothing, so a child's bounds change only through the calls under test.
  void AlignControls() override { ++Alignments; }
};
class TAlignedChild : public TWinControl {
 public:
  void SetBounds(Integer L, Integer T, Integer W, Integer H) override {
    TWinControl::SetBounds(L, T, W, H);
    // The check is needed because the test sets the child's size before it has a parent.
    if (Parent()) Parent()->Realign();
  }
};

TEST_F(ItemWidthTest, ControlsMoveToTheirDrawItemsWithoutAligning) {
  TAligningParent parent;
  TAlignedChild* child = new TAlignedChild();
  child->SetBounds(0, 0, 40, 20);
  // The parent is named before the control is added, since adding the control is what puts it
  // there.
  doc.ParentControl = &parent;
  doc.AddNL(u"A control:", 0, 0);
  doc.AddControl(u"c", child, -1);
  ASSERT_EQ(child->Parent(), &parent);
  // Drops alignments caused by adding the control, leaving those of formatting alone.
  parent.Alignments = 0;
  doc.FormatNow();
  TRVDrawLineInfo* d = doc.DrawItems[doc.GetItem(1)->DrawItemNo];
  // Inside the draw item's box (within its border).
  EXPECT_GE(child->Left(), d->Left);
  // The + 1 makes the limit inclusive: in a box 42 wide at 0 a control 40 wide may start at 2,
  // since 2 < 3.
  EXPECT_LT(child->Left(), d->Left + d->Width - 40 + 1);
  EXPECT_GE(child->Top(), d->Top);
  EXPECT_LT(child->Top(), d->Top + d->Height - 20 + 1);
  EXPECT_EQ(parent.Alignments, 0);
  EXPECT_FALSE(parent.AlignDisabled());
  // The child's request during formatting must be dropped and not merely postponed: a pending one
  // would align the parent later.
  EXPECT_FALSE(parent.AlignmentNeeded());
  // Outside formatting the child's request aligns at once.
  child->SetLeft(3);
  EXPECT_EQ(parent.Alignments, 1);
  // The document outlives the local parent, so its items are cleared while that parent still
  // exists.
  doc.Clear();
}

}  // namespace
