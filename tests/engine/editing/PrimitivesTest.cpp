// The undoable primitives, each case made as one undo step and then undone and redone: what
// each changes, records and refuses, and what it tells about formatting the whole document.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditTestDocs.h"
#include "RVErrors.h"
#include "StdCtrls.h"

namespace {

// The document and the state of its undo list belong to one test at a time, since gtest builds a
// fresh fixture for each TEST_F. Member order matters: Control takes the address of Style, and
// Data is bound to what Control.Data points at, so both must be declared after what they use.
class PrimitivesTest : public ::testing::Test {
 protected:
  PrimitivesTest() {
    // Style number -11 is tied to the marker class here, before a test body can add a marker to
    // the document.
    RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
    // Runs after Control has been built on the still unprepared Style, because member initializers
    // come before the constructor body. Tests therefore format explicitly once their content is in
    // place.
    PrepareEditStyle(Style);
  }
  TRVStyle Style;
  TEditTestControl Control{&Style};
  TRVEditRVData& Data = *Control.Data;

  // A text item of its own paragraph (ParaNo >= 0) or of the paragraph before (-1).
  TCustomRVItemInfo* Text(const std::u16string& s, Integer ParaNo = -1, Integer StyleNo = 0) {
    // AddNL appends, so the item just made is the last one. The pointer returned still belongs to
    // the document; tests use it to set options before formatting.
    Data.AddNL(s, StyleNo, ParaNo);
    return Data.GetItem(Data.ItemCount() - 1);
  }
  // Runs the edit as one undo step, then undoes and redoes it (the document ends edited).
  void Step(const std::function<void()>& Edit) {
    // An empty string means no fault. EXPECT rather than ASSERT lets the test go on to its own
    // checks, which often name the broken detail more precisely.
    const std::string fault = RunUndoableStep(Data, Edit);
    EXPECT_EQ(fault, "");
  }
  std::vector<Integer> ParaNos() {
    std::vector<Integer> r;
    for (Integer i = 0; i < Data.ItemCount(); ++i) r.push_back(Data.GetItem(i)->ParaNo);
    return r;
  }
  std::vector<std::u16string> Texts() {
    std::vector<std::u16string> r;
    for (Integer i = 0; i < Data.ItemCount(); ++i) r.push_back(Data.GetItemTextW(i));
    return r;
  }
  // Turns a raised Exception into its message so that a table can compare it. A call that raises
  // nothing yields a text no case expects, so a missing refusal fails the comparison too.
  static std::u16string ErrorOf(const std::function<void()>& Call) {
    try {
      Call();
    } catch (const Exception& e) {
      return e.Message();
    }
    return u"(nothing raised)";
  }
};

TEST_F(PrimitivesTest, DeletedItemsComeBackAsTheSameObjectsInTheirOrder) {
  // Passing 0 as the paragraph style gives each word a paragraph of its own.
  for (const char16_t* s : {u"one", u"two", u"three", u"four", u"five"}) Text(s, 0);
  Control.FormatNow();
  // Addresses are kept because equal text would not be enough: undo has to put back the very
  // objects that were taken out, not copies of them.
  std::vector<TCustomRVItemInfo*> items;
  for (Integer i = 0; i < 5; ++i) items.push_back(Data.GetItem(i));
  Step([&] {
    bool fr;
    // Both bounds are inclusive: 1 to 3 takes out two, three and four and leaves one and five.
    Data.Do_DeleteItems(1, 3, fr);
  });
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"one", u"five"}));
  // Step leaves the document edited, so one more undo is needed to look at the restored state.
  Data.UndoList->Undo(&Data);
  for (Integer i = 0; i < 5; ++i) EXPECT_EQ(Data.GetItem(i), items[i]) << i;
  // One item at a time, too.
  Step([&] {
    bool fr;
    Data.Do_DeleteItem(2, fr);
  });
  Data.UndoList->Undo(&Data);
  EXPECT_EQ(Data.GetItem(2), items[2]);
}

TEST_F(PrimitivesTest, AParagraphStartInsertedInsideAParagraphGivesTheRestItsStyle) {
  Text(u"aa", 0);
  Text(u"bb");
  Text(u"cc");
  Text(u"dd");
  Text(u"next", 0);
  Control.FormatNow();
  Step([&] {
    TRVUnicodeString s = u"new";
    bool fr;
    // The new item opens a paragraph of style 2 at index 2. The items cc and dd now continue that
    // paragraph and must take its style, while next starts its own and keeps 0: five zeros become
    // 0, 0, 2, 2, 2, 0.
    Data.Do_InsertItem(2, s, NewTextItem(Data, 0, 2, false), false, fr);
  });
  EXPECT_EQ(ParaNos(), (std::vector<Integer>{0, 0, 2, 2, 2, 0}));
  Data.UndoList->Undo(&Data);
  // Removing the inserted item is not enough here; undo must also give cc and dd their former
  // style 0.
  EXPECT_EQ(ParaNos(), (std::vector<Integer>{0, 0, 0, 0, 0}));
}

TEST_F(PrimitivesTest, ParagraphFlagsOfAListParagraphLiveOnItsMarker) {
  Text(u"before", 0);
  Data.AddItem(u"", NewMarkerItem(Data, 0));
  Text(u"listed");
  Control.FormatNow();
  // Item 2 is the text after the marker. The call names the text, but the flag has to land on item
  // 1, which starts the paragraph.
  Step([&] { Data.Do_PageBreak(2, true); });
  EXPECT_TRUE(Data.GetItem(1)->PageBreakBefore());
  EXPECT_FALSE(Data.GetItem(2)->PageBreakBefore());
  Step([&] { Data.Do_ClearTextFlow(2, true, false); });
  EXPECT_TRUE(Data.GetItem(1)->ClearLeft());
  // There were two steps, so two undos: the first takes back the text flow change, the second the
  // page break.
  Data.UndoList->Undo(&Data);
  Data.UndoList->Undo(&Data);
  EXPECT_FALSE(Data.GetItem(1)->PageBreakBefore());
  EXPECT_FALSE(Data.GetItem(1)->ClearLeft());
}

TEST_F(PrimitivesTest, JoiningALineToItsParagraphTakesItsBreaksAndUndoGivesThemBack) {
  Text(u"first", 0);
  TCustomRVItemInfo* line = Text(u"second");
  // Text() made this item a continuation of the one before. Dropping that option and adding the
  // break turns it into a line of its own within the same paragraph.
  line->ExcludeOption(rvioSameAsPrev);
  line->IncludeOption(rvioBR);
  line->IncludeOption(rvioPageBreakBefore);
  Text(u"third");
  Control.FormatNow();
  Step([&] {
    bool fr;
    // Passing true joins the item to what stands before it. An item in the middle of a line cannot
    // keep a line break or a page break, so both must go in the same step, and undo must restore
    // all three flags together.
    Data.Do_NewLine(1, true, -1, fr);
  });
  EXPECT_TRUE(line->SameAsPrev());
  EXPECT_FALSE(line->BR());
  EXPECT_FALSE(line->PageBreakBefore());
  Data.UndoList->Undo(&Data);
  EXPECT_FALSE(line->SameAsPrev());
  EXPECT_TRUE(line->BR());
  EXPECT_TRUE(line->PageBreakBefore());
}

TEST_F(PrimitivesTest, ALineMadeAParagraphOfItsOwnStyleTakesTheRestOfItsParagraphAlong) {
  Text(u"first", 0);
  Text(u"second");
  Text(u"third");
  Text(u"fourth", 0);
  Control.FormatNow();
  Step([&] {
    bool fr;
    // Passing false makes item 1 start a paragraph, here with style 3. The third item continues it
    // and follows to 3; the fourth already starts its own paragraph and stays at 0.
    Data.Do_NewLine(1, false, 3, fr);
  });
  EXPECT_EQ(ParaNos(), (std::vector<Integer>{0, 3, 3, 0}));
  EXPECT_TRUE(Data.IsParaStart(1));
}

TEST_F(PrimitivesTest, ChangesThatChangeNothingRecordNothing) {
  TCustomRVItemInfo* item = Text(u"tagged", 0);
  item->SetTag(u"t");
  Data.AddItem(u"", NewPictureItem(Data, 20, 10, -1, true));
  Control.FormatNow();
  // Each edit runs against the same two items, a tagged text and a picture. Because none of them
  // may change anything, the document needs no rebuilding between cases.
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"an equal tag", [&] { Data.Do_Tag(0, u"t", false); }},
      {"the same text", [&] { Data.Do_ChangeText(0, u"tagged"); }},
      {"no characters", [&] { Data.Do_DeleteSubstring(0, 2, 0); }},
      {"an empty string", [&] { Data.Do_InsertSubstring(0, 2, u""); }},
      {"the same alignment", [&] { Data.Do_ChangeVAlign(1, rvvaBaseline); }},
      {"the same break", [&] {
         bool fr;
         Data.Do_BR(0, false, fr);
       }},
      {"a page break inside a paragraph", [&] { Data.Do_PageBreak(1, true); }},
      {"an equal extra property", [&] {
         Integer w = 0;
         Data.GetItem(1)->GetExtraIntPropertyEx(rvepImageWidth, w);
         // Writes back the value just read, so the case holds whatever width the picture reports.
         Data.Do_ExtraIntProperty(1, rvepImageWidth, w, rvrfNormal);
       }},
      {"a moved checkpoint that is not there", [&] { Data.Do_MoveCP(0, 1); }},
      {"an empty list of items", [&] {
         TRVItemList none;
         bool fr;
         Data.Do_InsertItems(1, none, false, fr);
       }},
  };
  for (const auto& [name, edit] : cases) {
    SCOPED_TRACE(name);
    Data.BeginUndoSequence(rvutModifyItem, true);
    edit();
    // Checked while the step is still open, because an empty step does not survive its closing:
    // the list then holds no step at all.
    EXPECT_EQ(Data.UndoList->Newest()->Count(), 0);
    Data.EndUndoSequence();
    EXPECT_EQ(Data.UndoList->Count(), 0);
  }
  Data.UndoDest = udNone;
  // A counter-check: a tag that does differ goes through, so the cases above did not pass merely
  // because tagging had stopped working.
  Step([&] { Data.Do_Tag(0, u"other", false); });
  EXPECT_EQ(Data.GetItemTag(0), u"other");
}

TEST_F(PrimitivesTest, BadArgumentsAreRefusedBeforeAnythingIsRecordedOrChanged) {
  Text(u"text", 0);
  Data.AddItem(u"", NewPictureItem(Data, 20, 10, -1, true));
  Control.FormatNow();
  // Taken before the first case and compared after each one, so a refused call that altered the
  // document shows up even if it recorded nothing.
  const std::string before = SaveRVFText(Data);
  const std::u16string undoError = u"Undo error";
  struct Case {
    const char* Name;
    std::function<void()> Call;
    std::u16string Message;
  };
  // The document has two items, a text of four characters and a picture. Character positions start
  // at 1, so position 0 lies before the text and 6 lies past 5, the place just behind the last
  // character. Deleting 5 characters from position 3 fails because two are left.
  const std::vector<Case> cases = {
      {"a substring into no item", [&] { Data.Do_InsertSubstring(5, 1, u"x"); }, undoError},
      {"a substring into a picture", [&] { Data.Do_InsertSubstring(1, 1, u"x"); }, undoError},
      {"a substring beyond the text", [&] { Data.Do_InsertSubstring(0, 6, u"x"); }, undoError},
      {"deleting beyond the text", [&] { Data.Do_DeleteSubstring(0, 3, 5); }, undoError},
      {"deleting before the text", [&] { Data.Do_DeleteSubstring(0, 0, 1); }, undoError},
      {"deleting from a picture", [&] { Data.Do_DeleteSubstring(1, 1, 1); }, undoError},
      {"the text of no item", [&] { Data.Do_ChangeText(-1, u"x"); }, undoError},
      {"deleting no item", [&] {
         bool fr;
         Data.Do_DeleteItem(2, fr);
       },
       undoError},
      {"inserting beyond the end", [&] {
         TRVUnicodeString s = u"x";
         bool fr;
         // With two items, index 2 would append; 3 leaves a gap and is refused.
         Data.Do_InsertItem(3, s, NewTextItem(Data, 0, 0, false), false, fr);
       },
       undoError},
      {"paragraphs beyond the end", [&] {
         bool fr;
         Data.Do_Para(0, 4, 1, fr);
       },
       undoError},
      {"the alignment of text", [&] { Data.Do_ChangeVAlign(0, rvvaMiddle); }, undoError},
      {"a checkpoint where one is", [&] {
         Data.Do_AddCP(0, NewCheckpoint(u"a"));
         // The first call succeeds and is recorded, the second finds the place taken and raises.
         // That is why the loop below allows one record more than before.
         Data.Do_AddCP(0, NewCheckpoint(u"b"));
       },
       u"Checkpoint error"},
      {"a pending checkpoint where one is", [&] {
         // Index -1 stands for the pending checkpoint, which is not attached to an item; it too
         // has room for one.
         Data.Do_AddCP(-1, NewCheckpoint(u"a"));
         Data.Do_AddCP(-1, NewCheckpoint(u"b"));
       },
       u"Checkpoint error"},
      {"deleting a checkpoint that is not there", [&] { Data.Do_DeleteCP(1); }, u"Checkpoint error"},
      {"deleting a pending checkpoint that is not there", [&] { Data.Do_DeleteCP(-1); }, u"Checkpoint error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Data.BeginUndoSequence(rvutModifyItem, true);
    const Integer records = Data.UndoList->Newest()->Count();
    EXPECT_EQ(ErrorOf(c.Call), c.Message);
    // Only what succeeded before the refused call stays (the first checkpoint).
    EXPECT_LE(Data.UndoList->Newest()->Count(), records + 1);
    // The step is closed although the call raised, since the next case opens its own.
    Data.EndUndoSequence();
    Data.UndoDest = udNone;
    EXPECT_EQ(DocInvariantFault(Data), "");
    while (Data.UndoList->Count() > 0) Data.UndoList->Undo(&Data);
    // Undoing whatever the case recorded must lead back to the same saved text, which also gives
    // the next case a clean start.
    EXPECT_EQ(SaveRVFText(Data), before);
  }
}

TEST_F(PrimitivesTest, ConcatenationKeepsTextFlagsAndOneCheckpoint) {
  // Build fills an emptied document, ItemNo is the first of the two neighbours to be joined, and
  // Check looks at what the surviving item took over besides the text.
  struct Case {
    const char* Name;
    std::function<void()> Build;
    Integer ItemNo;
    std::vector<std::u16string> Texts;
    std::function<void()> Check;
  };
  const std::vector<Case> cases = {
      {"the second has a checkpoint",
       [&] {
         Text(u"ab", 0);
         Text(u"cd");
         Data.SetCheckpointInfo(1, u"", u"second", false);
       },
       0, {u"abcd"},
       [&] {
         EXPECT_EQ(Data.CPCount, 1);
         // ASSERT leaves this lambda when there is no checkpoint, so the next line never
         // dereferences null.
         ASSERT_NE(Data.GetItem(0)->Checkpoint(), nullptr);
         EXPECT_EQ(Data.GetItem(0)->Checkpoint()->Name, u"second");
       }},
      {"an empty second item", [&] {
         Text(u"ab", 0);
         Text(u"");
       },
       0, {u"ab"}, [] {}},
      {"an empty first line", [&] {
         Text(u"x", 0);
         // The empty item opens the second line. Once it is joined with y, y must open that line
         // in its place; otherwise y would slide up behind x.
         TCustomRVItemInfo* empty = Text(u"");
         empty->ExcludeOption(rvioSameAsPrev);
         empty->IncludeOption(rvioBR);
         Text(u"y");
       },
       1, {u"x", u"y"},
       [&] {
         EXPECT_TRUE(Data.GetItem(1)->BR());
         EXPECT_FALSE(Data.GetItem(1)->SameAsPrev());
       }},
      {"an empty first paragraph with its flags and checkpoint",
       [&] {
         Text(u"x", 0);
         // Here the empty item carries everything about the paragraph: its start, style 2, both
         // flags and the checkpoint. All of it has to pass to y, which was a mere continuation.
         TCustomRVItemInfo* empty = Text(u"", 2);
         empty->IncludeOption(rvioClearLeft);
         empty->IncludeOption(rvioPageBreakBefore);
         Data.SetCheckpointInfo(1, u"", u"cp", false);
         Text(u"y");
       },
       1, {u"x", u"y"},
       [&] {
         TCustomRVItemInfo* y = Data.GetItem(1);
         EXPECT_TRUE(Data.IsParaStart(1));
         EXPECT_EQ(y->ParaNo, 2);
         EXPECT_TRUE(y->ClearLeft());
         EXPECT_TRUE(y->PageBreakBefore());
         ASSERT_NE(y->Checkpoint(), nullptr);
         EXPECT_EQ(y->Checkpoint()->Name, u"cp");
       }},
      {"an empty item within a paragraph", [&] {
         Text(u"x", 0);
         Text(u"");
         // Text style 6 differs from the 0 of the empty item, yet the two can be joined, because
         // the empty one has no characters whose look would be lost.
         Text(u"y", -1, 6);
       },
       1, {u"x", u"y"}, [&] { EXPECT_TRUE(Data.GetItem(1)->SameAsPrev()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cases share one fixture, so each starts by emptying the document the last one left.
    Data.Clear();
    c.Build();
    Control.FormatNow();
    Step([&] { Data.Do_Concate(c.ItemNo); });
    EXPECT_EQ(Texts(), c.Texts);
    c.Check();
  }
}

TEST_F(PrimitivesTest, CheckpointsAreAddedMovedAndDeletedUndoably) {
  Text(u"a", 0);
  Text(u"b");
  Text(u"c", 1);
  Control.FormatNow();
  Step([&] { Data.Do_AddCP(1, NewCheckpoint(u"one")); });
  Step([&] { Data.Do_AddCP(-1, NewCheckpoint(u"pending")); });
  // The pending checkpoint is counted along with the one on item 1.
  EXPECT_EQ(Data.CPCount, 2);
  Step([&] { Data.Do_AddCP(2, NewCheckpoint(u"two")); });
  // Item 2 already has a checkpoint, and the moved one replaces it. Of one, two and the pending
  // one, two is gone, so the count falls from 3 to 2.
  Step([&] { Data.Do_MoveCP(1, 2); });
  EXPECT_EQ(Data.GetItem(1)->Checkpoint(), nullptr);
  EXPECT_EQ(Data.GetItem(2)->Checkpoint()->Name, u"one");
  EXPECT_EQ(Data.CPCount, 2);
  Step([&] { Data.Do_DeleteCP(-1); });
  EXPECT_EQ(Data.NotAddedCP, nullptr);
  // Deleting an item takes its checkpoint along in a record of its own.
  Step([&] {
    bool fr;
    // Item 2 holds the last checkpoint left after the pending one was deleted, so the count must
    // reach 0.
    Data.Do_DeleteItem(2, fr);
  });
  EXPECT_EQ(Data.CPCount, 0);
}

TEST_F(PrimitivesTest, ItemsAreModifiedAndReplacedInPlace) {
  Text(u"a", 0);
  Data.AddItem(u"pic", NewPictureItem(Data, 40, 30, -1, true));
  Data.SetCheckpointInfo(1, u"", u"cp", false);
  Data.GetItem(1)->SetTag(u"tag");
  Text(u"c");
  Control.FormatNow();
  TCustomRVItemInfo* old = Data.GetItem(1);
  // The replacement is made as a paragraph start, but it must take over the old item's place in
  // the line, and its checkpoint as well; the text comes from the call.
  Step([&] { Data.Do_ModifyItem(1, u"bigger", NewPictureItem(Data, 200, 60, 0, false)); });
  EXPECT_NE(Data.GetItem(1), old);
  EXPECT_EQ(Data.GetItemTextW(1), u"bigger");
  EXPECT_TRUE(Data.GetItem(1)->SameAsPrev());
  EXPECT_EQ(Data.GetItem(1)->Checkpoint()->Name, u"cp");
  Data.UndoList->Undo(&Data);
  EXPECT_EQ(Data.GetItem(1), old);
  // The checkpoint points back at its item, so undo has to redirect that pointer to the old object
  // as well as move the checkpoint.
  EXPECT_EQ(Data.GetItem(1)->Checkpoint()->ItemInfo, old);

  // Unlike the modification above, no text is passed: text, tag and checkpoint all carry over from
  // the old item, and just the object and its class change.
  Step([&] { Data.Do_ReplaceItem(1, std::make_unique<TRVHotGraphicItemInfo>(&Data)); });
  EXPECT_EQ(Data.GetItem(1)->ClassType(), TRVHotGraphicItemInfo::StaticClass());
  EXPECT_EQ(Data.GetItemTag(1), u"tag");
  EXPECT_EQ(Data.GetItemTextW(1), u"pic");
  EXPECT_EQ(Data.GetItem(1)->Checkpoint()->Name, u"cp");
}

TEST_F(PrimitivesTest, PropertiesOfItems) {
  Text(u"a", 0);
  Data.AddItem(u"", NewPictureItem(Data, 40, 30, -1, true));
  Data.AddItem(u"", NewTabItem(Data, -1, true));
  Text(u"b", -1, 1);
  Control.FormatNow();
  Step([&] { Data.Do_ChangeVAlign(1, rvvaAbsMiddle); });
  Step([&] { Data.Do_ExtraIntProperty(1, rvepImageWidth, 120, rvrfNormal); });
  Step([&] { Data.Do_ExtraStrProperty(1, rvespHint, u"hint", rvrfNone); });
  Step([&] { Data.Do_StyleNo(3, 6); });
  Step([&] { Data.Do_AssociatedTextStyleNo(2, 6); });
  // Sets no property, but still has to pass through undo and redo like the other steps.
  Step([&] { Data.Do_ReformateRange(0, 2, false); });
  Integer w = 0;
  Data.GetItem(1)->GetExtraIntPropertyEx(rvepImageWidth, w);
  EXPECT_EQ(w, 120);
  EXPECT_EQ(Data.GetItemStyle(3), 6);
  EXPECT_EQ(Data.GetItem(2)->GetAssociatedTextStyleNo(), 6);
}

TEST_F(PrimitivesTest, AControlIsResizedUndoably) {
  auto* button = new TButton();
  button->SetBounds(0, 0, 60, 20);
  Text(u"a", 0);
  Data.AddControl(u"button", button, -1);
  Control.FormatNow();
  // The size lives in the control itself, so the test reads the button and not the item, both
  // after the step and after undo.
  Step([&] { Data.Do_Resize(1, 90, 30, false); });
  EXPECT_EQ(button->Width(), 90);
  Data.UndoList->Undo(&Data);
  EXPECT_EQ(button->Width(), 60);
  EXPECT_EQ(button->Height(), 20);
}

TEST_F(PrimitivesTest, WithoutAnUndoListEveryPrimitiveChangesTheDocumentAndRecordsNothing) {
  // A limit of 0 makes GetUndoList return null, so every primitive below takes its path without a
  // record.
  Data.UndoList->SetLimit(0);
  Text(u"abc", 0);
  Text(u"def");
  Data.AddItem(u"", NewPictureItem(Data, 40, 30, -1, true));
  Text(u"ghi", 1);
  Text(u"jkl", 1);
  Control.FormatNow();
  Data.BeginUndoSequence(rvutModifyItem, true);
  EXPECT_EQ(Data.GetUndoList(), nullptr);
  bool fr;
  TRVUnicodeString s = u"new";
  // Shifts the old items up by one: from here abc is 1, def 2, the picture 3, ghi 4 and jkl 5. The
  // indices below count on this.
  Data.Do_InsertItem(0, s, NewTextItem(Data, 0, 2, false), false, fr);
  Data.Do_InsertSubstring(1, 1, u"x");
  Data.Do_DeleteSubstring(1, 2, 1);
  Data.Do_ChangeText(2, u"DEF");
  Data.Do_Para(4, 5, 3, fr);
  Data.Do_BR(5, true, fr);
  Data.Do_PageBreak(4, true);
  Data.Do_Tag(2, u"tag", false);
  Data.Do_AddCP(2, NewCheckpoint(u"cp"));
  Data.Do_MoveCP(2, 1);
  Data.Do_ExtraIntProperty(3, rvepImageWidth, 50, rvrfNormal);
  // Item 1 went from abc to xabc to xbc, and joined with DEF it becomes xbcDEF. The items behind
  // move down by one, so the picture is at 2 for the deletion that follows.
  Data.Do_Concate(1);
  Data.Do_DeleteItem(2, fr);
  Data.Do_DeleteItems(0, 0, fr);
  Data.Do_ReformateRange(0, 1, false);
  Data.EndUndoSequence();
  EXPECT_EQ(Data.UndoList->Count(), 0);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"xbcDEF", u"ghi", u"jkl"}));
  EXPECT_EQ(Data.GetItem(0)->Checkpoint()->Name, u"cp");
  EXPECT_EQ(Data.CPCount, 1);
  // The page break was set on index 4 and the line break on 5; the join and the two deletions
  // brought those items down to 1 and 2.
  EXPECT_TRUE(Data.GetItem(1)->PageBreakBefore());
  EXPECT_TRUE(Data.GetItem(2)->BR());
  EXPECT_EQ(DocInvariantFault(Data), "");
}

// ---------------------------------------------------------------------------------------------
// What the primitives tell about formatting the whole document

TEST_F(PrimitivesTest, DeletingTheItemThatSetsTheDocumentWidthNeedsAFullFormat) {
  Text(u"short", 0);
  Data.AddItem(u"", NewPictureItem(Data, 1000, 20, 0, false));
  Text(u"also short", 0);
  Control.FormatNow();
  // The test means something only if the picture really sets the width, so this is asserted before
  // the deletions.
  ASSERT_EQ(Data.CalculateMinItemWidthPlusEx(1), Data.DocumentWidth);
  // Starts as true so that the false expected below must have been written by the call. The narrow
  // text goes first, the widest item second.
  bool fr = true;
  Data.Do_DeleteItem(2, fr);
  EXPECT_FALSE(fr);
  Data.Do_DeleteItem(1, fr);
  EXPECT_TRUE(fr);
}

// A list marker sets the indents of its whole paragraph: when a later line of it sets the
// document's width, taking the marker away (or giving it back) changes that width.
TEST_F(PrimitivesTest, AMarkerOfAParagraphWhoseLaterLineSetsTheDocumentWidthNeedsAFullFormat) {
  Text(u"before", 0);
  Data.AddItem(u"", NewMarkerItem(Data, 0));
  Text(u"listed");
  Data.AddItem(u"", NewPictureItem(Data, 640, 10, 0, true));
  // Puts the picture on a later line of the marker's paragraph, where it still gets the indents
  // the marker sets.
  Data.GetItem(Data.ItemCount() - 1)->SetBR(true);
  Text(u"end");
  Text(u"after", 0);
  Control.FormatNow();
  const Integer width = Data.DocumentWidth;
  bool fr = false;
  Step([&] { Data.Do_DeleteItem(1, fr); });
  EXPECT_TRUE(fr);
  EXPECT_LT(Data.DocumentWidth, width);
  Data.UndoList->Undo(&Data);
  // Undo has to bring the old width back as well as the marker, and the layout must then match.
  EXPECT_EQ(Data.DocumentWidth, width);
  EXPECT_EQ(LayoutFault(Data), "");
}

TEST_F(PrimitivesTest, WidthRules) {
  // An unchanged width never counts, even at the document's width: 500 to 500 is false. Growing to
  // exactly 500 is false too, while 400 to 501 goes beyond it, and 501 to 499 may let the document
  // narrow.
  struct Case {
    Integer W0, W1;
    bool Full;
  };
  // Document width 500: the change counts when it was at or beyond the width, or ends beyond it.
  for (const Case& c : std::vector<Case>{{100, 100, false},
                                         {100, 200, false},
                                         {200, 500, false},
                                         {400, 501, true},
                                         {500, 400, true},
                                         {600, 400, true},
                                         {500, 500, false},
                                         {501, 499, true}}) {
    SCOPED_TRACE(std::to_string(c.W0) + " -> " + std::to_string(c.W1));
    EXPECT_EQ(RVWidthChangeNeedsFullFormat(c.W0, c.W1, 500), c.Full);
  }
}

// Paragraph style 2 has 30 pixels of indents where style 0 has none: restyling a picture's
// paragraph widens its line by that much. The document's width is set by a wider picture. A line
// break leaves the picture's line as wide as it was.
TEST_F(PrimitivesTest, ParagraphStylesAndBreaksFollowTheWidthRule) {
  auto build = [&](Integer PictureWidth) {
    Data.Clear();
    Data.AddItem(u"", NewPictureItem(Data, 700, 10, 0, false));
    Text(u"a", 0);
    Data.AddItem(u"", NewPictureItem(Data, PictureWidth, 10, 0, false));
    Control.FormatNow();
  };
  build(100);
  const Integer documentWidth = Data.DocumentWidth;
  // What the line adds around a picture of width 100. Subtracting it from a wanted line width
  // gives the picture width to build with.
  const Integer overhead = Data.CalculateMinItemWidthPlusEx(2) - 100;
  struct Case {
    const char* Name;
    Integer W0;  // the picture's line before the change
    bool Full;
  };
  for (const Case& c : std::vector<Case>{{"below the width", documentWidth - 100, false},
                                         {"ending beyond it", documentWidth - 5, true},
                                         {"at the width", documentWidth, true}}) {
    SCOPED_TRACE(c.Name);
    build(c.W0 - overhead);
    ASSERT_EQ(Data.CalculateMinItemWidthPlusEx(2), c.W0);
    ASSERT_EQ(Data.DocumentWidth, documentWidth);
    TRVIntegerList paras;
    paras.Add(2);
    // Starts as the opposite of what is expected, so a call that leaves it untouched fails.
    bool fr = !c.Full;
    EXPECT_TRUE(Data.Do_ParaList(2, paras, fr));
    // The 30 pixels decide each case: from 100 below the width the line ends 70 below it, from 5
    // below it ends 25 beyond. At the width the change counts in any case.
    EXPECT_EQ(Data.CalculateMinItemWidthPlusEx(2), c.W0 + 30);
    EXPECT_EQ(fr, c.Full);
    // The line break changes no width, even at the document's width.
    build(c.W0 - overhead);
    fr = true;
    Data.Do_BR(2, true, fr);
    EXPECT_TRUE(Data.GetItem(2)->BR());
    EXPECT_FALSE(fr);
  }
  build(100);
  TRVIntegerList same;
  // Style 0 is what the paragraph already has, so the call reports that nothing changed and asks
  // for no full format.
  same.Add(0);
  bool fr = true;
  EXPECT_FALSE(Data.Do_ParaList(2, same, fr));
  EXPECT_FALSE(fr);
}

}  // namespace
