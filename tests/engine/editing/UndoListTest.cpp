// The undo list's steps: opening, grouping, limits, Group2 brackets, typing runs and the
// misuse errors. The records here flip a flag and record the opposite flip, so that replaying a
// step builds the step of the other list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditTestControl.h"
#include "RVErrors.h"

namespace {

// A flip is its own inverse, so the same kind of record serves both undo and redo. The flag is
// borrowed, not owned, so it must outlive any list whose records may still be replayed.
class TFlipRecord : public TRVUndoInfo {
 public:
  explicit TFlipRecord(bool* Value) : FValue(Value) {}
  bool RequiresFormat() override { return false; }
  void Undo(TCustomRVData* RVData) override {
    *FValue = !*FValue;
    // The cast holds because these tests replay with their TRVEditRVData. The new record goes
    // wherever the data currently directs its records, which during a replay is the opposite list;
    // with no list to take it, the flag still flips and nothing is recorded.
    if (TRVUndoList* list = static_cast<TRVEditRVData*>(RVData)->GetUndoList())
      list->AddInfo(std::make_unique<TFlipRecord>(FValue));
  }

 private:
  bool* FValue;
};

// Style comes before Control, which keeps a pointer to it, and the references are bound through
// Control, so the order of these members matters. Each test gets a fresh fixture, but the cases of
// a table share one and must clear the lists themselves.
class UndoListTest : public ::testing::Test {
 public:
  TRVStyle Style;
  TEditTestControl Control{&Style};
  TRVEditRVData& Data = *Control.Data;
  TRVUndoList& Undo = *Data.UndoList;
  TRVUndoList& Redo = *Data.RedoList;
  // Starting from false, a single operation sets its flag, undo clears it and redo sets it again.
  bool Values[4] = {false, false, false, false};

  // One editing operation: a step of the type with one flip of Values[i].
  void Operation(TRVUndoType Type, int i = 0) {
    // The list is asked for only after the sequence is opened, since opening decides whether a
    // list takes records. The flag is flipped by hand because a record acts only when replayed.
    Data.BeginUndoSequence(Type, true);
    if (TRVUndoList* list = Data.GetUndoList()) list->AddInfo(std::make_unique<TFlipRecord>(&Values[i]));
    Values[i] = !Values[i];
    Data.EndUndoSequence();
  }
  // Oldest step first: index 0 is the first to go when a limit is reached, and the last index is
  // the next step to be undone.
  static std::vector<TRVUndoType> Types(const TRVUndoList& List) {
    std::vector<TRVUndoType> r;
    for (Integer i = 0; i < List.Count(); ++i) r.push_back(List.Get(i)->UndoType);
    return r;
  }
  // Records per step, in the same order. A Group2 marker is a step with no records, so it shows as
  // 0.
  static std::vector<Integer> Sizes(const TRVUndoList& List) {
    std::vector<Integer> r;
    for (Integer i = 0; i < List.Count(); ++i) r.push_back(List.Get(i)->Count());
    return r;
  }
};

TEST_F(UndoListTest, OpeningGroupingAndLimitingSteps) {
  struct Case {
    const char* Name;
    // -1 lets steps pile up without dropping any, and 0 turns recording off.
    Integer Limit;
    std::function<void(UndoListTest&)> Script;
    std::vector<TRVUndoType> Steps;
    std::vector<Integer> Records;
  };
  const std::vector<Case> cases = {
      {"limit 2 frees the oldest", 2,
       [](UndoListTest& t) {
         t.Operation(rvutInsert);
         t.Operation(rvutDelete);
         t.Operation(rvutPara);
       },
       {rvutDelete, rvutPara}, {1, 1}},
      {"limit 0 takes nothing", 0,
       [](UndoListTest& t) {
         EXPECT_FALSE(t.Undo.BeginItem(rvutInsert, u"", 0, 0));
         t.Operation(rvutInsert);
         EXPECT_EQ(t.Data.UndoDest, udNone);
         EXPECT_EQ(t.Data.GetUndoList(), nullptr);
         // With recording off, typing is ignored quietly; it does not raise for want of a step.
         t.Undo.AddTyping(0, 1);
       },
       {}, {}},
      {"group mode joins operations", -1,
       [](UndoListTest& t) {
         t.Data.SetUndoGroupMode(true);
         t.Operation(rvutInsert);
         t.Operation(rvutDelete);
         t.Data.SetUndoGroupMode(false);
       },
       {rvutInsert}, {2}},
      {"group mode does not join a lone typing step", -1,
       [](UndoListTest& t) {
         // Typing makes a step of its own. The first operation of the group therefore opens a
         // second step, and only the next one joins it, giving sizes 1 and 2.
         t.Undo.AddTyping(0, 1);
         t.Data.SetUndoGroupMode(true);
         t.Operation(rvutInsert);
         t.Operation(rvutDelete);
         t.Data.SetUndoGroupMode(false);
       },
       {rvutTyping, rvutInsert}, {1, 2}},
      {"typed in group mode joins the group's step, empty as it is", -1,
       [](UndoListTest& t) {
         t.Operation(rvutInsert);
         // The sequence is left open on purpose: its empty step is the one the typing record goes
         // into, and the step keeps the type rvutCustom instead of becoming rvutTyping.
         t.Data.BeginUndoSequence(rvutCustom, true);
         t.Data.SetUndoGroupMode(true);
         t.Undo.AddTyping(0, 1);
         t.Data.SetUndoGroupMode(false);
       },
       {rvutInsert, rvutCustom}, {1, 1}},
      {"group mode does not join a Group2 marker", -1,
       [](UndoListTest& t) {
         t.Data.BeginUndoGroup2(rvutCustom);
         t.Data.SetUndoGroupMode(true);
         t.Operation(rvutInsert);
         t.Operation(rvutDelete);
         t.Data.SetUndoGroupMode(false);
       },
       {rvutCustom, rvutInsert}, {0, 2}},
      {"an empty step is dropped when closed", -1,
       [](UndoListTest& t) {
         t.Operation(rvutInsert);
         t.Data.BeginUndoSequence(rvutDelete, true);
         t.Data.EndUndoSequence();
       },
       {rvutInsert}, {1}},
      {"lowering the limit drops the oldest steps, a bracket whole", -1,
       [](UndoListTest& t) {
         t.Data.BeginUndoGroup2(rvutCustom);
         t.Operation(rvutInsert);
         t.Operation(rvutDelete);
         t.Data.EndUndoGroup2(rvutCustom);
         t.Operation(rvutPara);
         t.Operation(rvutTag);
         // Six steps are held here: two markers, two operations between them and two after.
         // Dropping just three would leave a closing marker without its opening one, so all four
         // bracket steps go and two remain, below the limit of 3.
         t.Undo.SetLimit(3);
       },
       {rvutPara, rvutTag}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Undo.Clear();
    Undo.SetLimit(c.Limit);
    c.Script(*this);
    EXPECT_EQ(Types(Undo), c.Steps);
    EXPECT_EQ(Sizes(Undo), c.Records);
    EXPECT_EQ(Undo.CurrentUndoType(), c.Steps.empty() ? rvutNone : c.Steps.back());
  }
}

TEST_F(UndoListTest, AStepOpenedAfterAnEmptyOneKeepsItsCaretAndCaption) {
  ASSERT_TRUE(Undo.BeginItem(rvutCustom, u"Named", 4, 7));
  // The step opened before has no records, so it is reused: the count stays 1 and only the type
  // changes.
  ASSERT_TRUE(Undo.BeginItem(rvutDelete, u"Other", 1, 1));
  ASSERT_EQ(Undo.Count(), 1);
  EXPECT_EQ(Undo.CurrentUndoType(), rvutDelete);
  EXPECT_EQ(Undo.CurrentUndoCaption(), u"Named");
  EXPECT_EQ(Undo.Newest()->CaretItemNo, 4);
  EXPECT_EQ(Undo.Newest()->CaretOffs, 7);
}

TEST_F(UndoListTest, AStepTakenOverFromAnotherListIsReplayedHere) {
  TRVUndoList cellList(nullptr);
  cellList.BeginItem(rvutTableCell, u"", 0, 0);
  cellList.AddInfo(std::make_unique<TFlipRecord>(&Values[0]));
  Values[0] = true;
  // The pointer takes ownership before the list lets go of its entry. DeleteAsPointer must remove
  // the entry without freeing the step, or it would be freed twice.
  auto step = std::unique_ptr<TRVUndoInfos>(cellList.Newest());
  cellList.DeleteAsPointer(0);
  Undo.AddInfos(std::move(step));
  ASSERT_EQ(Undo.Count(), 1);
  // The record must be re-pointed at its new list, or it would go on referring to cellList, where
  // it was created.
  EXPECT_EQ(Undo.Newest()->Get(0)->FUndoList, &Undo);
  Undo.Undo(&Data);
  EXPECT_FALSE(Values[0]);
  EXPECT_EQ(Redo.CurrentUndoType(), rvutTableCell);
}

TEST_F(UndoListTest, UndoAndRedoReplayOneStepIntoTheOtherList) {
  Data.BeginNamedUndoSequence(rvutCustom, u"Flip both", true);
  Data.GetUndoList()->AddInfo(std::make_unique<TFlipRecord>(&Values[0]));
  Data.GetUndoList()->AddInfo(std::make_unique<TFlipRecord>(&Values[1]));
  Values[0] = Values[1] = true;
  Data.EndUndoSequence();
  Operation(rvutInsert, 2);
  // A replay redirects recording to the other list for its duration; the value saved here checks
  // that it is put back afterwards.
  const TRVUndoDest dest = Data.UndoDest;

  Undo.Undo(&Data);
  EXPECT_FALSE(Values[2]);
  EXPECT_TRUE(Values[0]);
  Undo.Undo(&Data);
  EXPECT_FALSE(Values[0]);
  EXPECT_FALSE(Values[1]);
  EXPECT_EQ(Undo.Count(), 0);
  // The step undone first is the oldest on the redo list, so the named step, undone last, is the
  // one Redo takes first.
  EXPECT_EQ(Types(Redo), (std::vector<TRVUndoType>{rvutInsert, rvutCustom}));
  EXPECT_EQ(Redo.CurrentUndoCaption(), u"Flip both");
  EXPECT_EQ(Sizes(Redo), (std::vector<Integer>{1, 2}));
  EXPECT_EQ(Data.UndoDest, dest);

  Redo.Redo(&Data);
  EXPECT_TRUE(Values[0] && Values[1]);
  EXPECT_EQ(Undo.CurrentUndoCaption(), u"Flip both");
  EXPECT_EQ(Undo.Newest()->Get(0)->FUndoList, &Undo);
  EXPECT_EQ(Undo.Newest()->Get(0)->GetUndoListOwnerRVData(), &Data);
}

TEST_F(UndoListTest, OneUndoReplaysAGroup2BracketAndLeavesItsMirrorOnTheRedoList) {
  // Nested brackets count: the outer closing marker is matched by the outer opening one.
  Data.BeginUndoGroup2(rvutCustom);
  Operation(rvutInsert, 0);
  Data.BeginUndoGroup2(rvutPara);
  Operation(rvutDelete, 1);
  Data.EndUndoGroup2(rvutPara);
  Operation(rvutTag, 2);
  Data.EndUndoGroup2(rvutCustom);
  Operation(rvutStyleNo, 3);
  // Four operations and four markers, two for each bracket.
  ASSERT_EQ(Undo.Count(), 8);

  Undo.Undo(&Data);
  EXPECT_FALSE(Values[3]);
  EXPECT_TRUE(Values[0] && Values[1] && Values[2]);
  EXPECT_EQ(Control.Updates, 0);

  // The newest step is now the outer closing marker. Going back, the inner closing marker raises
  // the depth to 2 and the inner opening one lowers it to 1, so the replay runs on to the outer
  // opening marker.
  Undo.Undo(&Data);
  EXPECT_FALSE(Values[0] || Values[1] || Values[2]);
  EXPECT_EQ(Undo.Count(), 0);
  EXPECT_EQ(Control.Updates, 0);  // BeginUpdate and EndUpdate paired
  // Steps are mirrored newest first, so the order is reversed, and each closing marker must come
  // back as an opening one. Index 1 thus opens the outer bracket and index 7 closes it, which lets
  // a single Redo replay all seven steps.
  const std::vector<TRVUndoType> mirrored = {rvutStyleNo, rvutCustom, rvutTag,   rvutPara,
                                             rvutDelete,  rvutPara,   rvutInsert, rvutCustom};
  EXPECT_EQ(Types(Redo), mirrored);
  EXPECT_TRUE(dynamic_cast<TRVUndoInfosBegin2*>(Redo.Get(1)));
  EXPECT_TRUE(dynamic_cast<TRVUndoInfosEnd2*>(Redo.Get(7)));

  Redo.Redo(&Data);
  EXPECT_TRUE(Values[0] && Values[1] && Values[2]);
  EXPECT_FALSE(Values[3]);
  EXPECT_EQ(Redo.Count(), 1);
  EXPECT_EQ(Undo.Count(), 7);
  EXPECT_TRUE(dynamic_cast<TRVUndoInfosBegin2*>(Undo.Get(0)));
  EXPECT_TRUE(dynamic_cast<TRVUndoInfosEnd2*>(Undo.Get(6)));
}

// With a positive limit the bracket calls are accepted but leave no markers, so the operation
// between them stays an ordinary step that is undone by itself.
TEST_F(UndoListTest, NoGroup2MarkersUnderALimit) {
  Undo.SetLimit(5);
  EXPECT_FALSE(Undo.AddBeginGroup2(rvutCustom, u"", 0, 0));
  Data.BeginUndoGroup2(rvutCustom);
  Operation(rvutInsert);
  Data.EndUndoGroup2(rvutCustom);
  EXPECT_EQ(Types(Undo), std::vector<TRVUndoType>{rvutInsert});
  EXPECT_EQ(Data.UndoDest, udNone);
}

TEST_F(UndoListTest, MisuseRaisesWithTheEnginesTexts) {
  struct Case {
    const char* Name;
    std::function<void(UndoListTest&)> Script;
    const char16_t* Message;
  };
  const std::vector<Case> cases = {
      {"undo of an empty list", [](UndoListTest& t) { t.Undo.Undo(&t.Data); }, u"Undo buffer is empty"},
      {"redo of an empty list", [](UndoListTest& t) { t.Redo.Redo(&t.Data); }, u"Undo buffer is empty"},
      {"a record without a step",
       [](UndoListTest& t) { t.Undo.AddInfo(std::make_unique<TFlipRecord>(&t.Values[0])); },
       u"Can't modify empty undo list"},
      {"a record onto a marker",
       [](UndoListTest& t) {
         // The marker is the newest step but cannot hold records, so adding to it fails with the
         // same text as adding to an empty list.
         t.Data.BeginUndoGroup2(rvutCustom);
         t.Undo.AddInfo(std::make_unique<TFlipRecord>(&t.Values[0]));
       },
       u"Can't modify empty undo list"},
      {"a record after a lone typing record",
       [](UndoListTest& t) {
         t.Undo.AddTyping(0, 1);
         t.Undo.AddInfo(std::make_unique<TFlipRecord>(&t.Values[0]));
       },
       u"Incorrect adding into undo list"},
      {"a bracket opened in group mode",
       [](UndoListTest& t) {
         t.Data.SetUndoGroupMode(true);
         t.Data.BeginUndoGroup2(rvutCustom);
       },
       u"Can't start undo group: undo is already in a grouping mode"},
      {"a bracket closed in group mode",
       [](UndoListTest& t) {
         t.Data.SetUndoGroupMode(true);
         t.Data.EndUndoGroup2(rvutCustom);
       },
       u"Can't end undo group: undo is in a grouping mode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Undo.Clear();
    Redo.Clear();
    // The group mode scripts throw before they can switch the mode off. Without this reset the
    // count would carry over into the next case.
    Undo.GroupModeCount = 0;
    try {
      c.Script(*this);
      ADD_FAILURE() << "no error";
    } catch (const EVazeVedaError& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
  // A refused bracket records nothing.
  EXPECT_EQ(Undo.Count(), 0);
}

}  // namespace
