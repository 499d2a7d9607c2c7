// The editing document's own operations: clearing, the undo switch around style changes made by
// style templates, the guard of FinalizeUndoGroup, and restyling a range of paragraphs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditTestControl.h"
#include "RVNonTextItem.h"
#include "RVParaInfo.h"

namespace {

// Each test works on the editing document through Data, which refers to the document that Control
// holds, and reads back its items, undo lists and state flags instead of anything drawn. The
// fixture is built anew for each test, so nothing carries over between tests. The tests that loop
// over cases do keep one document for all their passes: they must clear it or detach their items
// before the next pass.
class EditRVDataTest : public ::testing::Test {
 protected:
  // The order of these three members matters: Control takes the address of Style, and Data is
  // bound through Control, so each must be declared after the one it uses.
  TRVStyle Style;
  TEditTestControl Control{&Style};
  TRVEditRVData& Data = *Control.Data;
};

// Closes its own undo step when asked, and asks the document to finalize again meanwhile.
class TFinalizingItem : public TRVNonTextItemInfo {
 public:
  TFinalizingItem(TRVEditRVData* AData, bool AThrows) : TRVNonTextItemInfo(AData), Data(AData), Throws(AThrows) {}
  // The call is counted before the document is asked again, so a nested pass that got back to this
  // item would show as a second call. The exception comes after the nested call, when the outer
  // pass is still running.
  void FinalizeUndoGroup() override {
    ++Calls;
    Data->FinalizeUndoGroup();
    if (Throws) throw Exception(u"cell editor failed");
  }
  TRVEditRVData* Data;
  bool Throws;
  int Calls = 0;
};

TEST_F(EditRVDataTest, ClearLeavesAnEmptyUnformattedDocumentWithEmptyLists) {
  Style.TextStyles()->Add();
  Data.AddNL(u"Some text", 1, 0);
  Control.FormatNow();
  // These values and the one entry in each list differ from what Clear must leave, so the zeros
  // expected below can only come from the reset.
  Data.FCurTextStyleNo = 1;
  Data.FPrevTextStyleNo = 1;
  Data.UndoList->AddTyping(0, 1);
  Data.RedoList->BeginItem(rvutDelete, u"", 0, 1);

  Data.Clear();
  EXPECT_EQ(Data.ItemCount(), 0);
  EXPECT_TRUE(Data.State.Contains(rvstEditorUnformatted));
  EXPECT_EQ(Data.UndoList->Count(), 0);
  EXPECT_EQ(Data.RedoList->Count(), 0);
  EXPECT_EQ(Data.FCurTextStyleNo, 0);
  EXPECT_EQ(Data.FCurParaStyleNo, 0);
  EXPECT_EQ(Data.FPrevTextStyleNo, 0);
  EXPECT_FALSE(Control.Modified);
  EXPECT_EQ(Control.StyleSetterCalls, 4);
  EXPECT_EQ(Data.CaretDrawItemNo, -1);
  EXPECT_EQ(Data.FCurTagStyleNo, -1);

  // While the editor is being destroyed nobody hears of style changes.
  Control.StyleSetterCalls = 0;
  // The flag is set for this one call and taken off again, so the fixture is torn down as usual.
  Control.Include(TComponentStateFlag::csDestroying);
  Data.Clear();
  Control.Exclude(TComponentStateFlag::csDestroying);
  EXPECT_EQ(Control.StyleSetterCalls, 0);
}

TEST_F(EditRVDataTest, StyleChangesByTemplatesAreRecordedAndLeaveTheUndoSwitchAsItWas) {
  Style.TextStyles()->Add();
  Data.AddNL(u"Text", 0, 0);
  Control.FormatNow();
  Data.BeginUndoSequence(rvutStyleTemplate, true);
  // With the destination set to none, the test sees both halves: the change must still reach
  // UndoList, and the switch must read none again afterwards.
  Data.UndoDest = udNone;
  Data.ModifyStyleNoByTemplate(Data.GetItem(0), 1);
  EXPECT_EQ(Data.GetItem(0)->StyleNo, 1);
  EXPECT_EQ(Data.UndoDest, udNone);
  ASSERT_EQ(Data.UndoList->Count(), 1);
  ASSERT_EQ(Data.UndoList->Newest()->Count(), 1);
  auto* info = dynamic_cast<TRVUndoStyleNoInfo*>(Data.UndoList->Newest()->Get(0));
  ASSERT_NE(info, nullptr);
  // The record keeps the style from before the change: 0 here, while the item already has 1.
  EXPECT_EQ(info->WasStyleNo, 0);
  EXPECT_EQ(info->Action, rvuStyleNo);

  Data.UndoList->Undo(&Data);
  EXPECT_EQ(Data.GetItem(0)->StyleNo, 0);
  ASSERT_EQ(Data.RedoList->Count(), 1);
  EXPECT_EQ(Data.RedoList->CurrentUndoType(), rvutStyleTemplate);
  Data.RedoList->Redo(&Data);
  EXPECT_EQ(Data.GetItem(0)->StyleNo, 1);
}

TEST_F(EditRVDataTest, FinalizeUndoGroupIsNotReentered) {
  // Both passes use the same document, so the second also needs the guard to have been released by
  // the first: were it still set, the item would not be called at all.
  for (bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "the item raises" : "the item finalizes");
    TFinalizingItem item(&Data, throws);
    Data.EditPointerState().PartialSelectedItem = &item;
    if (throws)
      EXPECT_THROW(Data.FinalizeUndoGroup(), Exception);
    else
      Data.FinalizeUndoGroup();
    // The item is a local of this pass, so the document must drop its pointer before the item
    // goes.
    Data.EditPointerState().PartialSelectedItem = nullptr;
    EXPECT_EQ(item.Calls, 1);
    // This must hold after the exception too, or later calls would be refused.
    EXPECT_FALSE(Data.State.Contains(rvstFinalizingUndo));
  }
}

TEST_F(EditRVDataTest, SetParaNoInRangeKeepsProtectedParagraphs) {
  // Paragraph styles: 0 plain, 1 protected, 2 the new style, 3 indented far beyond the window.
  Style.ParaStyles()->Clear();
  Style.ParaStyles()->Add();
  Style.ParaStyles()->Add()->SetOptions({rvpaoStyleProtect});
  Style.ParaStyles()->Add();
  Style.ParaStyles()->Add()->SetLeftIndent(2000);
  struct TItem {
    const char16_t* Text;
    Integer ParaNo;
    bool SameAsPrev;
  };
  struct Case {
    const char* Name;
    std::vector<TItem> Items;
    Integer ParaNo;
    bool Changed;
    std::vector<Integer> ParaNos;
    bool FullReformat;
  };
  // Protection is decided by the item that starts the paragraph. In the third case A has style 0
  // and may change, so B follows it to 2 although its own style 1 is protected; in the second case
  // A itself is protected and both stay at 1. The last two cases enter and leave the indent of
  // 2000, which changes the document's width and so asks for a full format.
  const std::vector<Case> cases = {
      {"a plain paragraph and a protected one", {{u"A", 0, false}, {u"B", 1, false}}, 2, true, {2, 1}, false},
      {"a protected paragraph alone", {{u"A", 1, false}, {u"B", 1, true}}, 2, false, {1, 1}, false},
      {"items that continue a changed paragraph", {{u"A", 0, false}, {u"B", 1, true}}, 2, true, {2, 2}, false},
      {"nothing to change", {{u"A", 2, false}, {u"B", 2, false}}, 2, false, {2, 2}, false},
      {"the range becomes wider than the document", {{u"A", 0, false}, {u"B", 0, false}}, 3, true, {3, 3}, true},
      {"the range was as wide as the document",
       {{u"A", 3, false}, {u"B", 0, false}}, 0, true, {0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Data.Clear();
    for (const TItem& it : c.Items) {
      Data.AddNL(it.Text, 0, it.ParaNo);
      // The option joins the item to the paragraph before it while it keeps its own ParaNo, which
      // lets a case mix two styles in one paragraph.
      if (it.SameAsPrev) Data.GetItem(Data.ItemCount() - 1)->IncludeOption(rvioSameAsPrev);
    }
    Control.FormatNow();
    // It starts as the opposite of the expected answer, so a call that left it untouched would
    // fail.
    bool full = !c.FullReformat;
    EXPECT_EQ(Data.SetParaNoInRange(0, Data.ItemCount() - 1, c.ParaNo, full), c.Changed);
    std::vector<Integer> paras;
    for (Integer i = 0; i < Data.ItemCount(); ++i) paras.push_back(Data.GetItem(i)->ParaNo);
    EXPECT_EQ(paras, c.ParaNos);
    EXPECT_EQ(full, c.FullReformat);
  }
}

TEST_F(EditRVDataTest, TheDisplayedParagraphEndsBeforeTheNextParagraphStart) {
  Data.AddNL(u"A", 0, 0);
  Data.AddNL(u"B", 0, -1);
  Data.AddNL(u"C", 0, -1);
  Data.AddNL(u"D", 0, 0);
  // A paragraph number of -1 continues the paragraph, so items 0 to 2 are one paragraph and give 2
  // from its start or its middle; D starts the next and ends with the document.
  EXPECT_EQ(Data.GetDisplayedParaEndItemNo(0), 2);
  EXPECT_EQ(Data.GetDisplayedParaEndItemNo(1), 2);
  EXPECT_EQ(Data.GetDisplayedParaEndItemNo(3), 3);
}

}  // namespace
