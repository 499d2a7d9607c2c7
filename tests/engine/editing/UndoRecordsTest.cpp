// The undo records of items and text: who owns the items they hold and what the application
// hears when those go, the ranges and item counts their replay reports, and when a replay
// formats the whole document.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditTestDocs.h"
#include "StdCtrls.h"

namespace {

// The handlers only collect what the application is told, so a test can compare counts and
// pointers after the step or the lists change. The pointers in the two vectors may name objects
// already freed: compare them, never dereference them.
class UndoRecordsTest : public ::testing::Test {
 protected:
  UndoRecordsTest() {
    PrepareEditStyle(Style);
    Control.FOnControlAction = [this](TObject*, TRVControlAction Action, Integer ItemNo, TControl* Ctrl) {
      if (Action == rvcaDestroyInUndoList) DestroyedInUndoList.push_back({ItemNo, Ctrl});
    };
    Control.FOnItemAction = [this](TObject*, TRVItemAction Action, TCustomRVItemInfo* Item, TRVUnicodeString& Text,
                                   TCustomRVData*) {
      if (Action == rviaDestroying) Destroyed.push_back({Item, Text});
    };
  }
  // What the application heard (before the control, which may still speak while it goes).
  std::vector<std::pair<Integer, TControl*>> DestroyedInUndoList;
  std::vector<std::pair<TCustomRVItemInfo*, TRVUnicodeString>> Destroyed;
  // The order of these three matters: Control is built with the address of Style, and Data refers
  // to the object that Control.Data points at, so Style must be constructed first and destroyed
  // last.
  TRVStyle Style;
  TEditTestControl Control{&Style};
  TRVEditRVData& Data = *Control.Data;

  // In an empty document, a Count of 3 gives items 0 to 2 with the texts Line A, Line B and Line
  // C.
  void Lines(Integer Count) {
    for (Integer i = 0; i < Count; ++i) Data.AddNL(u"Line " + UnicodeString(1, char16_t(u'A' + i)), 0, 0);
  }
  // One step of the edit, as an editing operation makes it (the document is not formatted).
  void Edit(const std::function<void()>& Body) {
    Data.BeginUndoSequence(rvutModifyItem, true);
    Body();
    Data.EndUndoSequence();
    // Recording leaves the destination at the undo list; it is put back to none here so that the
    // step ends with no destination set.
    Data.UndoDest = udNone;
  }
  // RunUndoableStep answers a fault text, empty when the step held; the step is left in the undo
  // list, which the tests then undo or clear.
  void Expect(const std::function<void()>& Body) { EXPECT_EQ(RunUndoableStep(Data, Body), ""); }
};

TEST_F(UndoRecordsTest, AnItemInAFreedStepIsAnnouncedAndFreedOnce) {
  auto* button = new TButton();
  Lines(1);
  Data.AddControl(u"button", button, -1);
  Control.FormatNow();
  TCustomRVItemInfo* item = Data.GetItem(1);
  // Line A is item 0, so the button is item 1. Deleting it moves it into the step's record, which
  // keeps it alive until the list is cleared.
  Edit([&] {
    bool fr;
    Data.Do_DeleteItem(1, fr);
  });
  EXPECT_TRUE(DestroyedInUndoList.empty());
  Data.UndoList->Clear();
  ASSERT_EQ(DestroyedInUndoList.size(), 1u);
  // The item has no place in the document any more, so the handler gets -1 and not its old number
  // 1.
  EXPECT_EQ(DestroyedInUndoList[0].first, -1);
  EXPECT_EQ(DestroyedInUndoList[0].second, button);
  ASSERT_EQ(Destroyed.size(), 1u);
  EXPECT_EQ(Destroyed[0].first, item);
  EXPECT_EQ(Destroyed[0].second, u"");
}

TEST_F(UndoRecordsTest, AnItemGivenBackIsTheDocumentsAgain) {
  Lines(3);
  Data.AddItem(u"", NewPictureItem(Data, 30, 30, -1, true));
  Control.FormatNow();
  // Takes items 1 to 3, two lines and the picture, and leaves item 0, so the final count of 4
  // needs all three back.
  Expect([&] {
    bool fr;
    Data.Do_DeleteItems(1, 3, fr);
  });
  Data.UndoList->Undo(&Data);
  // The redo step holds no item: freeing it frees nothing of the document.
  Data.RedoList->Clear();
  Data.UndoList->Clear();
  EXPECT_TRUE(Destroyed.empty());
  EXPECT_EQ(Data.ItemCount(), 4);
}

TEST_F(UndoRecordsTest, AStepDroppedByTheLimitFreesItsItems) {
  Data.UndoList->SetLimit(1);
  Lines(4);
  Control.FormatNow();
  // Each pass records one step holding one deleted item. With a limit of 1, the second and third
  // steps push out the one before, so two items are freed and the third is still held until the
  // limit becomes 0.
  for (Integer i = 0; i < 3; ++i)
    Edit([&] {
      bool fr;
      Data.Do_DeleteItem(0, fr);
    });
  EXPECT_EQ(Data.UndoList->Count(), 1);
  EXPECT_EQ(Destroyed.size(), 2u);
  Data.UndoList->SetLimit(0);
  EXPECT_EQ(Destroyed.size(), 3u);
}

TEST_F(UndoRecordsTest, ItemsAddedAndTheRangeOfAReplay) {
  Lines(4);
  Control.FormatNow();
  Edit([&] {
    TRVItemList items;
    // release() gives up the unique_ptr's ownership, as the list takes a plain pointer that passes
    // to the document with the insertion.
    for (const char16_t* s : {u"three", u"two", u"one"}) items.AddObject(s, NewTextItem(Data, 0, 1, false).release());
    bool fr;
    Data.Do_InsertItems(2, items, false, fr);
  });
  TRVUndoInfos* step = Data.UndoList->Newest();
  ASSERT_EQ(step->Count(), 1);
  // The count tells what replaying the record does, not what the edit did: three items were
  // inserted, so undoing adds -3.
  EXPECT_EQ(step->Get(0)->ItemsAdded(), -3);
  const TRVUndoReplayRange range = step->GetReplayRange(&Data);
  EXPECT_EQ(range.Added, -3);
  EXPECT_EQ(range.MinStart, 2);
  Control.FormatNow();
  // Read after the format above, so that a difference can only come from the undo, which must
  // manage by formatting less than the whole document.
  const Int64 formats = RVGetFullFormatCount();
  Data.UndoList->Undo(&Data);
  EXPECT_EQ(RVGetFullFormatCount(), formats);
  EXPECT_EQ(Data.ItemCount(), 4);
  EXPECT_EQ(LayoutFault(Data), "");

  struct Case {
    const char* Name;
    std::function<void()> Edit;
    Integer ItemsAdded;
  };
  const std::vector<Case> cases = {
      {"an inserted item", [&] {
         TRVUnicodeString s = u"x";
         bool fr;
         Data.Do_InsertItem(1, s, NewTextItem(Data, 0, 0, false), false, fr);
       },
       -1},
      {"a deleted item", [&] {
         bool fr;
         Data.Do_DeleteItem(1, fr);
       },
       1},
      {"deleted items", [&] {
         bool fr;
         Data.Do_DeleteItems(1, 2, fr);
       },
       2},
      {"changed text", [&] { Data.Do_ChangeText(1, u"changed"); }, 0},
  };
  // The cases share one document. Each ends with its own undo, so the next one starts from the
  // same four lines.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Expect(c.Edit);
    Data.UndoList->Undo(&Data);
    // Still one step on every pass, so the redo step left by the previous case must be gone by
    // now.
    ASSERT_EQ(Data.RedoList->Count(), 1);
    // The redo step's record does the opposite.
    EXPECT_EQ(Data.RedoList->Newest()->Get(0)->ItemsAdded(), -c.ItemsAdded);
  }
}

TEST_F(UndoRecordsTest, AReplayFormatsTheWholeDocumentOnlyWhenAnItemsWidthRequiresIt) {
  // A line that does not wrap, wider than the document, then ordinary text.
  Data.AddNL(std::u16string(150, u'W'), 0, 5);
  Data.AddNL(u"some words of ordinary text", 0, 0);
  Data.AddNL(u"and more of them", 0, 0);
  Control.FormatNow();
  struct Case {
    const char* Name;
    std::function<void()> Edit;
    Int64 FullFormats;
  };
  // The first case cuts 150 letters down to 10. Its undo brings back a line wider than the
  // document, which moves the document's width and costs one whole format; the other cases leave
  // the widest line alone and cost none.
  const std::vector<Case> cases = {
      {"the wide word shortened", [&] { Data.Do_DeleteSubstring(0, 2, 140); }, 1},
      {"a short word changed", [&] { Data.Do_DeleteSubstring(1, 1, 2); }, 0},
      {"a short word's text replaced", [&] { Data.Do_ChangeText(2, u"and mare of them"); }, 0},
      {"a line break", [&] {
         bool fr;
         Data.Do_BR(1, true, fr);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Edit(c.Edit);
    // Lays out the edited text first, so that the undo starts from a valid layout and this format
    // stays out of the count.
    Control.FormatNow();
    const Int64 formats = RVGetFullFormatCount();
    Data.UndoList->Undo(&Data);
    EXPECT_EQ(RVGetFullFormatCount() - formats, c.FullFormats);
    EXPECT_EQ(LayoutFault(Data), "");
  }
}

TEST_F(UndoRecordsTest, ReformatTypesOfExtraProperties) {
  Lines(1);
  Data.AddItem(u"", NewPictureItem(Data, 30, 30, -1, true));
  Control.FormatNow();
  struct Case {
    TRVReformatType Type;
    bool Format, Full;
  };
  for (const Case& c : std::vector<Case>{{rvrfNone, false, false},
                                         {rvrfRepaint, false, false},
                                         {rvrfSRVRepaint, false, false},
                                         {rvrfNormal, true, false},
                                         {rvrfSRVReformat, true, false},
                                         {rvrfFull, true, true}}) {
    SCOPED_TRACE(static_cast<int>(c.Type));
    // The type's number goes into the hint, so each pass sets a text that differs from the one
    // before.
    Edit([&] { Data.Do_ExtraStrProperty(1, rvespHint, u"hint " + UnicodeString(1, char16_t(u'0' + c.Type)), c.Type); });
    TRVUndoInfo* info = Data.UndoList->Newest()->Get(0);
    EXPECT_EQ(info->RequiresFormat(), c.Format);
    EXPECT_EQ(info->RequiresFullReformat2(&Data), c.Full);
    // Counts the requests for a whole format that undoing makes, not the formats themselves; only
    // rvrfFull may add one.
    const Int64 requests = RVGetUndoFullFormatRequests();
    // Compared below only for types that need no formatting: their undo must leave every layout
    // field as it was.
    const auto before = LayoutFields(Data);
    Data.UndoList->Undo(&Data);
    EXPECT_EQ(RVGetUndoFullFormatRequests() - requests, c.Full ? 1 : 0);
    if (!c.Format) {
      EXPECT_EQ(LayoutFields(Data), before);
    }
  }
}

// Whatever the primitive answered when the break was made (here: a line beyond the document's
// width), the undo asks by its own change of width.
TEST_F(UndoRecordsTest, UndoingABreakThatChangesNoWidthAsksForNoFullFormat) {
  Data.AddNL(u"first", 0, 5);
  Data.AddNL(std::u16string(150, u'W'), 0, 5);
  Control.FormatNow();
  bool fr = false;
  Edit([&] { Data.Do_BR(1, true, fr); });
  TRVUndoInfo* info = Data.UndoList->Newest()->Get(0);
  // Asked before the undo, while the break is still in the document. The wide line stays the
  // widest with or without the break, so the answer is no.
  EXPECT_FALSE(info->RequiresFullReformat1(&Data));
  const Int64 requests = RVGetUndoFullFormatRequests();
  Data.UndoList->Undo(&Data);
  EXPECT_EQ(RVGetUndoFullFormatRequests(), requests);
}

TEST_F(UndoRecordsTest, ACheckpointDeletedIntoARecordIsFreedWithIt) {
  Lines(2);
  Data.SetCheckpointInfo(1, u"tag", u"cp", false);
  // This checkpoint belongs to no item yet; it waits in the document, and -1 names it below where
  // an item number would stand.
  Data.AddNamedCheckpoint(u"pending");
  Control.FormatNow();
  Edit([&] {
    Data.Do_DeleteCP(1);
    Data.Do_DeleteCP(-1);
  });
  // The count takes in both kinds of checkpoint, the one on item 1 and the pending one, so 0 means
  // that both have moved into the records.
  EXPECT_EQ(Data.CPCount, 0);
  EXPECT_EQ(Data.FirstCP, nullptr);
  Data.UndoList->Undo(&Data);
  EXPECT_EQ(Data.CPCount, 2);
  EXPECT_EQ(Data.GetItem(1)->Checkpoint()->Name, u"cp");
  EXPECT_EQ(DocInvariantFault(Data), "");
  // The redo takes both checkpoints out of the document again, so the new undo step holds them
  // when the list is cleared, and the document's count stays 0.
  Data.RedoList->Redo(&Data);
  Data.UndoList->Clear();
  EXPECT_EQ(Data.CPCount, 0);
}

}  // namespace
