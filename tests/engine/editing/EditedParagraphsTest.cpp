// Edits through the editor's public calls on paragraphs with line-break lines, break items and
// paragraph styles that differ in alignment and indents. After each edit: every paragraph has
// one paragraph style, no line break follows a full-width item, the draw items are those of an
// independent load of the saved RVF formatted whole, and that RVF reloads to the same bytes;
// Undo gives back the bytes from before, Redo those from after.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditTestDocs.h"
#include "FreshLoadCheck.h"
#include "RVBreakItem.h"
#include "RVEdit.h"
#include "RVNote.h"
#include "WinUser.h"

namespace {

// Paragraph styles: 0 plain, 1 centred, 2 indented with space around, 3 hanging indent,
// 4 right-aligned, 5 justified.
void PrepareAlignedParaStyles(TRVStyle& Style) {
  while (Style.ParaStyles()->Count() < 6) Style.ParaStyles()->Add();
  auto p = [&](Integer n) { return Style.ParaStyles()->GetItem(n); };
  p(1)->SetAlignment(rvaCenter);
  p(2)->SetSpaceBefore(6);
  p(2)->SetSpaceAfter(8);
  p(2)->SetLeftIndent(20);
  p(3)->SetLeftIndent(40);
  p(3)->SetFirstIndent(-30);
  p(4)->SetAlignment(rvaRight);
  p(5)->SetAlignment(rvaJustify);
}

class EditedParagraphsTest : public ::testing::Test {
 protected:
  EditedParagraphsTest() {
    RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
    PrepareAlignedParaStyles(Style);
    E.SetStyle(&Style);
    // Narrow enough that "one two" and the paragraphs below wrap nowhere else.
    E.SetBounds(0, 0, 300, 400);
    E.SetVSmallStep(10);
    E.SetVScrollVisible(false);
  }

  // ---- the document, one call a line
  void Para(Integer ParaNo, const std::u16string& Text) { E.AddNL(Text, 0, ParaNo); }
  void Same(const std::u16string& Text) { E.AddNL(Text, 0, -1); }
  void BR(const std::u16string& Text) {
    E.AddNL(Text, 0, -1);
    TCustomRVItemInfo* item = D().GetItem(D().ItemCount() - 1);
    item->ExcludeOption(rvioSameAsPrev);
    item->IncludeOption(rvioBR);
  }
  void Break() { E.AddBreak(1, rvbsLine, clNone, TRVTag()); }
  void Ready() {
    E.Format();
    ASSERT_EQ(DocInvariantFault(D()), "");
    ASSERT_EQ(FreshLoadFault(E), "");
    Before = FreshLoadSavedBytes(E);
  }

  TRVEditRVData& D() { return *E.EditData(); }
  void Select(Integer A, Integer AOffs, Integer B, Integer BOffs) { E.SetSelectionBounds(A, AOffs, B, BOffs); }
  void Caret(Integer ItemNo, Integer Offs) { Select(ItemNo, Offs, ItemNo, Offs); }
  void Type(Char Ch) { E.Perform(WM_CHAR, Ch, 1); }
  void Key(WORD Vk) {
    E.Perform(WM_KEYDOWN, Vk, 1);
    E.Perform(WM_KEYUP, Vk, 1 | (1 << 30));
  }
  // The RVF of a document of its own, as a fragment to insert.
  template <typename Build>
  std::string Fragment(Build B) {
    RUrozEzadEdit other(nullptr);
    other.SetStyle(&Style);
    B(other);
    TRVMemoryStream s;
    other.SaveRVFToStream(s, false);
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  }
  bool Paste(const std::string& Rvf) {
    TRVMemoryStream s;
    s.WriteString(Rvf);
    s.SetPosition(0);
    return E.InsertRVFFromStreamEd(s);
  }

  // What is wrong after the edit(s) since Ready: the document, its layout, and Steps undone and
  // redone through the editor.
  std::string Fault(Integer Steps = 1) {
    std::string o = DocInvariantFault(D()) + FreshLoadFault(E);
    const std::string after = FreshLoadSavedBytes(E);
    for (Integer n = 0; n < Steps; ++n) E.Undo();
    if (FreshLoadSavedBytes(E) != Before) o += "undo did not give back the document; ";
    o += FreshLoadFault(E);
    for (Integer n = 0; n < Steps; ++n) E.Redo();
    if (FreshLoadSavedBytes(E) != after) o += "redo did not give back the edit; ";
    o += FreshLoadFault(E);
    return o;
  }
  // The draw item of the first line of item ItemNo.
  TRVDrawLineInfo* FirstDrawItem(Integer ItemNo) { return D().DrawItems[D().GetItem(ItemNo)->DrawItemNo]; }

  TRVStyle Style;
  RUrozEzadEdit E{nullptr};
  std::string Before;
};

// ---- the current paragraph style follows the caret's paragraph

TEST_F(EditedParagraphsTest, DeletingASelectionMakesTheCaretsParagraphStyleCurrent) {
  Para(1, u"abc");
  Para(0, u"def");
  Ready();
  Select(0, 4, 1, 2);
  E.SetCurParaStyleNo(0);
  E.DeleteSelection();
  EXPECT_EQ(E.GetCurParaStyleNo(), 1);
  EXPECT_EQ(D().GetItemTextW(0), u"abcef");
  EXPECT_EQ(Fault(), "");
  // The next paragraph typed takes it.
  Key(VK_RETURN);
  Type(u'x');
  EXPECT_EQ(D().GetItem(D().ItemCount() - 1)->ParaNo, 1);
}

TEST_F(EditedParagraphsTest, ApplyingAParagraphStyleMakesItCurrent) {
  Para(0, u"abc");
  Para(2, u"def");
  Ready();
  Caret(0, 2);
  E.SetCurParaStyleNo(2);
  E.ApplyParaStyle(4);
  EXPECT_EQ(E.GetCurParaStyleNo(), 4);
  EXPECT_EQ(Fault(), "");
}

// ---- a paragraph restyled by an edit is laid out again in all its lines

TEST_F(EditedParagraphsTest, TypingThatRestylesAParagraphLaysOutAllItsLines) {
  // Over a selection from a line-break line into an empty paragraph: the paragraph keeps one style
  // (the caret's, which is current after the deletion), its lines laid out by it.
  Para(4, u"one two");
  BR(u"three");
  Para(5, u"");
  Ready();
  Select(1, 1, 2, 1);
  Type(u'a');
  // Two steps: the deletion, then the typing.
  EXPECT_EQ(Fault(2), "");
  ASSERT_EQ(D().ItemCount(), 2);
  EXPECT_EQ(D().GetItem(1)->ParaNo, D().GetItem(0)->ParaNo);
  // On the empty line, with the paragraph style that the program chose current: the first
  // character gives the whole paragraph that style, and the line above moves to the margin.
  E.Clear();
  Para(4, u"one two");
  BR(u"");
  Ready();
  Caret(1, 1);
  E.SetCurParaStyleNo(5);
  Type(u'a');
  EXPECT_EQ(Fault(), "");
  EXPECT_EQ(D().GetItem(0)->ParaNo, 5);
  EXPECT_EQ(FirstDrawItem(0)->Left, D().GetLeftMargin());
}

TEST_F(EditedParagraphsTest, APastedParagraphThatRestylesOneLaysOutAllItsLines) {
  const std::string abc = Fragment([](RUrozEzadEdit& O) { O.AddNL(u"abc", 0, 5); });
  Para(3, u"one");
  BR(u"two");
  BR(u"three");
  Para(5, u"abc");
  Ready();
  Caret(0, 1);
  ASSERT_TRUE(Paste(abc));
  EXPECT_EQ(Fault(), "");
}

TEST_F(EditedParagraphsTest, TextInsertedAfterARestyleMovesEveryLine) {
  Para(3, u"one two");
  BR(u"three");
  BR(u"four");
  Ready();
  Caret(0, 1);
  E.ApplyParaStyle(0);
  E.InsertText(u"x", false);
  EXPECT_EQ(Fault(2), "");
  EXPECT_EQ(FirstDrawItem(2)->Left, D().GetLeftMargin());
}

// ---- an item that fills an empty line-break line takes its paragraph's style

TEST_F(EditedParagraphsTest, AnItemOnAnEmptyLineBreakLineTakesItsParagraphsStyle) {
  const std::vector<std::pair<const char*, std::function<bool(RUrozEzadEdit&)>>> inserts = {
      {"note", [](RUrozEzadEdit& Ed) {
         auto note = NewFootnoteItem(*Ed.EditData(), u"note", 0, false);
         return Ed.InsertItem(u"", note.release());
       }},
      {"picture", [](RUrozEzadEdit& Ed) {
         auto* bmp = new TBitmap();
         bmp->SetSize(16, 12);
         return Ed.InsertPicture(u"", bmp, rvvaBaseline);
       }},
      {"tab", [](RUrozEzadEdit& Ed) { return Ed.InsertTab(); }},
  };
  for (const auto& [name, insert] : inserts) {
    SCOPED_TRACE(name);
    E.Clear();
    Para(0, u"a");
    BR(u"");
    Ready();
    Caret(1, 1);
    E.ApplyParaStyle(2);
    ASSERT_TRUE(insert(E));
    for (Integer i = 0; i < D().ItemCount(); ++i) EXPECT_EQ(D().GetItem(i)->ParaNo, 2) << "item " << i;
    EXPECT_EQ(Fault(2), "");
  }
}

// ---- no line break right after a full-width item

TEST_F(EditedParagraphsTest, DeletingAfterABreakLeavesNoLineBreakOnTheParagraphStart) {
  const std::vector<std::pair<const char*, std::function<void(RUrozEzadEdit&)>>> deletions = {
      {"DeleteSelection", [](RUrozEzadEdit& Ed) { Ed.DeleteSelection(); }},
      {"Delete", [](RUrozEzadEdit& Ed) {
         Ed.Perform(WM_KEYDOWN, VK_DELETE, 1);
         Ed.Perform(WM_KEYUP, VK_DELETE, 1 | (1 << 30));
       }},
      {"Backspace", [](RUrozEzadEdit& Ed) {
         Ed.Perform(WM_KEYDOWN, VK_BACK, 1);
         Ed.Perform(WM_KEYUP, VK_BACK, 1 | (1 << 30));
       }},
  };
  for (const auto& [name, remove] : deletions) {
    SCOPED_TRACE(name);
    E.Clear();
    Para(0, u"x");
    Break();
    Para(0, u"one");
    BR(u"two");
    Ready();
    Select(1, 1, 2, 4);
    remove(E);
    ASSERT_EQ(D().ItemCount(), 3);
    EXPECT_EQ(D().GetItemTextW(2), u"two");
    EXPECT_FALSE(D().GetItem(2)->BR());
    EXPECT_TRUE(D().IsParaStart(2));
    EXPECT_EQ(Fault(), "");
  }
}

// ---- undoing a paste that ends with a full-width item

TEST_F(EditedParagraphsTest, UndoingAPasteThatEndsWithABreakJoinsTheSplitParagraph) {
  const std::string pasted = Fragment([](RUrozEzadEdit& O) {
    O.AddNL(u"one", 0, 0);
    O.AddBreak(1, rvbsLine, clNone, TRVTag());
  });
  for (bool picture : {false, true}) {
    SCOPED_TRACE(picture ? "a picture after the caret" : "text after the caret");
    E.Clear();
    Para(0, u"abc");
    if (picture) {
      auto pic = NewPictureItem(D(), 20, 10, -1, true);
      D().AddItem(u"", std::move(pic));
    } else {
      E.AddNL(u"def", 1, -1);
    }
    Ready();
    ASSERT_TRUE(D().GetItem(1)->SameAsPrev());
    Caret(0, 4);
    ASSERT_TRUE(Paste(pasted));
    EXPECT_EQ(Fault(), "");
    E.Undo();
    ASSERT_EQ(D().ItemCount(), 2) << DescribeItems(D());
    EXPECT_TRUE(D().GetItem(1)->SameAsPrev());
    EXPECT_EQ(FreshLoadSavedBytes(E), Before);
  }
}
}  // namespace
