// Undoable properties of tables, cells and rows: what each setter records (kind of step, record,
// size flags), the plain path outside an editor, the records' replay and their opposites, and a
// property test of random changes undone and redone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>

#include "RVErrors.h"
#include "RVGrCache.h"
#include "RVTablePropsUndo.h"
#include "RandomSeeds.h"
#include "TableTestDocs.h"
#include "TypInfo.h"
#include "engine/editing/EditTestDocs.h"

namespace {

// Adds helpers that work straight on the editing document's own undo and redo lists. An editor
// must exist before a table can record steps, so SetUp() lets the base fixture run first and then
// sizes its editor.
class TablePropsTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    // A fixed client area gives long texts the same wrapping width in each test, so layouts can be
    // compared between two formattings.
    Editor->SetBounds(0, 0, 640, 400);
  }
  TRVUndoList& UndoList() { return *EditDoc()->UndoList; }
  TRVUndoInfos* Newest() { return UndoList().Newest(); }
  // The only record of the newest step (nil when that step holds another count).
  template <typename T>
  T* OnlyRecord() {
    TRVUndoInfos* step = Newest();
    // The cast also gives nil when the single record is of an unrelated class, so one ASSERT_NE
    // covers both a wrong count and a wrong kind. A derived record passes, which is why some tests
    // compare ClassType() as well. The pointer belongs to the step; the tests read it before they
    // undo that step.
    return step && step->Count() == 1 ? dynamic_cast<T*>(step->Get(0)) : nullptr;
  }
  void UndoOnce() { UndoList().Undo(EditDoc()); }
  void RedoOnce() { EditDoc()->RedoList->Redo(EditDoc()); }
};

// Converts character by character, so only text whose characters fit in a char keeps its value.
// The property names, hints and tags used here are plain ASCII.
std::string Narrow(const UnicodeString& S) { return std::string(S.begin(), S.end()); }

// ---- what each setter records

struct TSetterCase {
  // Serves three times: as the trace text, as the published name that GetOrdProp() looks up, and
  // as the PropertyName expected in the record. It must therefore be spelled exactly as the
  // property is published.
  const char* Name;
  std::function<void(TRVTableItemInfo*)> Set;
  // The flags expected on the record. AffectWidth is the narrower one: in the table below no
  // property has it without AffectSize, while the vertical spacings have AffectSize alone.
  bool AffectSize, AffectWidth;
};

TEST_F(TablePropsTest, TableSettersRecordOneStepByNameWithTheirFlags) {
  using T = TRVTableItemInfo;
  // Each value must differ from the one a new table has, because the loop expects the property to
  // change and one step to appear. For example the horizontal padding starts at 1 and is set to 4.
  // A property whose default is changed to the value listed here would fail at the count of steps.
  const TSetterCase cases[] = {
      {"BestWidth", [](T* t) { t->SetBestWidth(-50); }, true, true},
      {"BorderHSpacing", [](T* t) { t->SetBorderHSpacing(5); }, true, true},
      {"BorderVSpacing", [](T* t) { t->SetBorderVSpacing(5); }, true, false},
      {"BorderWidth", [](T* t) { t->SetBorderWidth(3); }, true, true},
      {"CellBorderWidth", [](T* t) { t->SetCellBorderWidth(2); }, true, true},
      {"CellHSpacing", [](T* t) { t->SetCellHSpacing(4); }, true, true},
      {"CellVSpacing", [](T* t) { t->SetCellVSpacing(4); }, true, false},
      {"CellHPadding", [](T* t) { t->SetCellHPadding(4); }, true, true},
      {"CellVPadding", [](T* t) { t->SetCellVPadding(4); }, true, true},
      {"BorderStyle", [](T* t) { t->SetBorderStyle(rvtbColor); }, false, false},
      {"CellBorderStyle", [](T* t) { t->SetCellBorderStyle(rvtbRaised); }, false, false},
      {"HOutermostRule", [](T* t) { t->SetHOutermostRule(true); }, false, false},
      {"VOutermostRule", [](T* t) { t->SetVOutermostRule(true); }, false, false},
      {"HRuleWidth", [](T* t) { t->SetHRuleWidth(1); }, false, false},
      {"VRuleWidth", [](T* t) { t->SetVRuleWidth(2); }, false, false},
      {"Opacity", [](T* t) { t->SetOpacity(50000); }, false, false},
      {"Color", [](T* t) { t->SetColor(rvtcColor, clYellow); }, false, false},
      {"BorderColor", [](T* t) { t->SetColor(rvtcBorderColor, clRed); }, false, false},
      {"EvenColumnsColor", [](T* t) { t->SetColor(rvtcEvenColumnsColor, clRed); }, false, false},
      {"CellOverrideColor", [](T* t) { t->SetColorProp<rvtcCellOverrideColor>(clRed); }, false, false},
      {"RowBandSize", [](T* t) { t->SetIntegerProperty(rvtipRowBandSize, 2); }, false, false},
      {"ColBandSize", [](T* t) { t->SetIntProp<rvtipColBandSize>(3); }, false, false},
      {"HeadingRowCount", [](T* t) { t->SetIntegerProperty(rvtipHeadingRowCount, 1); }, false, false},
      {"BackgroundStyle", [](T* t) { t->SetBackgroundStyle(rvbsTiled); }, false, false},
  };
  for (const TSetterCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EditDoc()->Clear();
    // Emptied after the document is cleared and before the new table is added, so the count of 1
    // below also shows that building the document through AddNL() and AddTable() records nothing.
    UndoList().Clear();
    EditDoc()->AddNL(u"before", 0, 0);
    TRVTableItemInfo* t = AddTable(EditDoc(), 2, 2);
    const UnicodeString name(c.Name, c.Name + strlen(c.Name));
    const Int64 old = GetOrdProp(t, name);
    // Taken off first, so that finding rvtsModified afterwards proves that this setter put it
    // there and not the insertion of the table.
    t->SetState(t->State() - rvtsModified);
    c.Set(t);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(Newest()->UndoType, rvutTable);
    auto* info = OnlyRecord<TRVUndoModifyItemIntProperty>();
    ASSERT_NE(info, nullptr);
    // OnlyRecord() would accept a derived record too; comparing the class itself demands exactly
    // the plain table record and not, say, a more specialised one.
    EXPECT_EQ(info->ClassType(), TRVUndoModifyItemIntProperty::StaticClass());
    EXPECT_EQ(Narrow(info->PropertyName), c.Name);
    EXPECT_EQ(info->Value, old);
    // The text "before" is item 0, so the table is item 1. A record that kept a default of 0 would
    // be noticed.
    EXPECT_EQ(info->ItemNo, 1);
    EXPECT_EQ(info->AffectSize, c.AffectSize);
    EXPECT_EQ(info->AffectWidth, c.AffectWidth);
    EXPECT_NE(GetOrdProp(t, name), old);
    EXPECT_TRUE(t->State().Contains(rvtsModified));
    // The flag has to survive the setter: a table without rvtsInserted takes the plain path, so
    // losing it here would silently stop the recording of every later change.
    EXPECT_TRUE(t->State().Contains(rvtsInserted));
    // The same value again records nothing; undo gives the old value back.
    c.Set(t);
    EXPECT_EQ(UndoList().Count(), 1);
    UndoOnce();
    EXPECT_EQ(GetOrdProp(t, name), old);
    EXPECT_TRUE(t->State().Contains(rvtsInserted));
  }
}

TEST_F(TablePropsTest, CellAndRowSettersRecordTheCellPositionAndTheirFlags) {
  using T = TRVTableItemInfo;
  // One cell setter with its expectations. Text chooses the record class to look for: a string
  // record whose old value must be empty, or an ordinal record.
  struct TCellCase {
    const char* Name;
    std::function<void(T*)> Set;
    bool AffectSize, AffectWidth, Text;
  };
  // All calls address row 1, column 2 of a 3 x 3 table. The two numbers differ, so a record that
  // swapped row and column would fail. The vertical alignment changes the size without the width,
  // while rotation and options count as changing both.
  const TCellCase cells[] = {
      {"BestHeight", [](T* t) { t->SetCellBestHeight(30, 1, 2); }, true, false, false},
      {"BestWidth", [](T* t) { t->SetCellBestWidth(-20, 1, 2); }, true, true, false},
      {"Rotation", [](T* t) { t->SetCellRotation(rvrot90, 1, 2); }, true, true, false},
      {"Options", [](T* t) { t->SetCellOptions(TRVTableCellOptions{rvtcoUseVerticalFonts}, 1, 2); }, true, true, false},
      {"Color", [](T* t) { t->SetCellColor(clRed, 1, 2); }, false, false, false},
      {"Opacity", [](T* t) { t->SetCellOpacity(100, 1, 2); }, false, false, false},
      {"BackgroundStyle", [](T* t) { t->SetCellBackgroundStyle(rvbsCentered, 1, 2); }, false, false, false},
      {"BorderColor", [](T* t) { t->SetCellBorderColor(clGreen, 1, 2); }, false, false, false},
      {"BorderLightColor", [](T* t) { t->SetCellBorderLightColor(clGreen, 1, 2); }, false, false, false},
      {"VAlign", [](T* t) { t->SetCellVAlign(rvcBottom, 1, 2); }, true, false, false},
      {"Tag", [](T* t) { t->SetCellTag(u"tag", 1, 2); }, false, false, true},
      {"BackgroundImageFileName", [](T* t) { t->SetCellBackgroundImageFileName(u"a.png", 1, 2); }, false, false, true},
      {"Hint", [](T* t) { t->SetCellHint(u"hint", 1, 2); }, false, false, true},
  };
  for (const TCellCase& c : cells) {
    SCOPED_TRACE(c.Name);
    EditDoc()->Clear();
    UndoList().Clear();
    TRVTableItemInfo* t = AddTable(EditDoc(), 3, 3);
    c.Set(t);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(Newest()->UndoType, rvutTableCell);
    // Both record classes share this base, so the size flags are checked once after the branches
    // whichever kind was found.
    TRVUndoModifyItemProps* info = nullptr;
    if (c.Text) {
      auto* s = OnlyRecord<TRVUndoModifyCellStrProperty>();
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(Narrow(s->PropertyName), c.Name);
      EXPECT_EQ(s->Value, u"");
      EXPECT_EQ(s->Row, 1);
      EXPECT_EQ(s->Col, 2);
      info = s;
    } else {
      auto* n = OnlyRecord<TRVUndoModifyCellIntProperty>();
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(Narrow(n->PropertyName), c.Name);
      EXPECT_EQ(n->Row, 1);
      EXPECT_EQ(n->Col, 2);
      info = n;
    }
    EXPECT_EQ(info->AffectSize, c.AffectSize);
    EXPECT_EQ(info->AffectWidth, c.AffectWidth);
    // Setting the value that the cell already has must not add a second step.
    c.Set(t);
    EXPECT_EQ(UndoList().Count(), 1);
  }

  struct TRowCase {
    const char* Name;
    std::function<void(T*)> Set;
    // The exact record class expected; each of the three row properties has its own, all reached
    // below through the common TRVUndoRowProperty.
    TClass Record;
  };
  const TRowCase rows[] = {
      {"VAlign", [](T* t) { t->SetRowVAlign(rvcMiddle, 2); }, TRVUndoRowVAlign::StaticClass()},
      {"PageBreakBefore", [](T* t) { t->SetRowPageBreakBefore(true, 2); }, TRVUndoRowPageBreakBefore::StaticClass()},
      {"KeepTogether", [](T* t) { t->SetRowKeepTogether(true, 2); }, TRVUndoRowKeepTogether::StaticClass()},
  };
  for (const TRowCase& c : rows) {
    SCOPED_TRACE(c.Name);
    EditDoc()->Clear();
    UndoList().Clear();
    TRVTableItemInfo* t = AddTable(EditDoc(), 3, 3);
    // Taken off so that the check further down judges the row setter alone. The expectation is the
    // reverse of that for the table setters, which must leave the flag on.
    t->SetState(t->State() - rvtsModified);
    c.Set(t);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(Newest()->UndoType, rvutTableRow);
    auto* info = OnlyRecord<TRVUndoRowProperty>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->ClassType(), c.Record);
    EXPECT_EQ(info->Row, 2);
    // All three row properties may move content vertically but cannot change column widths, so the
    // same pair of flags holds for each case.
    EXPECT_TRUE(info->AffectSize);
    EXPECT_FALSE(info->AffectWidth);
    // Row properties leave the table's cached widths alone.
    EXPECT_FALSE(t->State().Contains(rvtsModified));
    c.Set(t);
    EXPECT_EQ(UndoList().Count(), 1);
  }
}

// ---- the live layout

// A geometry property changed on a table that an editor has laid out, with the table's paragraph
// laid out again as an application does after a change: the table is laid out as a fresh load of
// the saved document lays it out, also with a cell editor open on the first cell (its lines
// follow the new paddings, it follows its cell). Two tables: a centred text in the first of two
// cells, and a long text that wraps in the first of six.
TEST_F(TablePropsTest, GeometryChangesLayTheTableOutAsAFreshLoadDoes) {
  using T = TRVTableItemInfo;
  struct TCase {
    const char* Name;
    std::function<void(T*)> Set;
  };
  // The setters address at most row 0 and column 1, so they are valid for both the two-column and
  // the six-column table. CellPadding is the one entry that changes two properties in one call.
  const TCase cases[] = {
      {"CellPadding", [](T* t) { t->SetCellPadding(5); }},
      {"CellHPadding", [](T* t) { t->SetCellHPadding(3); }},
      {"CellVPadding", [](T* t) { t->SetCellVPadding(4); }},
      {"CellHSpacing", [](T* t) { t->SetCellHSpacing(6); }},
      {"CellVSpacing", [](T* t) { t->SetCellVSpacing(6); }},
      {"BorderWidth", [](T* t) { t->SetBorderWidth(3); }},
      {"CellBorderWidth", [](T* t) { t->SetCellBorderWidth(2); }},
      {"BorderHSpacing", [](T* t) { t->SetBorderHSpacing(7); }},
      {"BorderVSpacing", [](T* t) { t->SetBorderVSpacing(7); }},
      {"BestWidth", [](T* t) { t->SetBestWidth(300); }},
      {"BestWidth percent", [](T* t) { t->SetBestWidth(-60); }},
      {"cell BestWidth", [](T* t) { t->SetCellBestWidth(80, 0, 1); }},
      {"cell BestHeight", [](T* t) { t->SetCellBestHeight(60, 0, 0); }},
      {"cell VAlign", [](T* t) { t->SetCellVAlign(rvcBottom, 0, 0); }},
      {"cell Rotation", [](T* t) { t->SetCellRotation(rvrot90, 0, 1); }},
      {"row VAlign", [](T* t) { t->SetRowVAlign(rvcBottom, 0); }},
  };
  // The count before Add() is the index of the style added next: with one style present it is 1,
  // and the new centred style is number 1.
  const Integer centred = Style.ParaStyles()->Count();
  Style.ParaStyles()->Add()->SetAlignment(rvaCenter);
  TTableFreshLoad fresh;
  // Two editor states, two column counts and sixteen setters give 64 combinations, each on a
  // document built anew. The cleared undo list keeps the steps of one combination away from the
  // next.
  for (const bool open : {false, true}) {
    for (const Integer cols : {2, 6})
      for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Name << ", " << cols << " columns" << (open ? ", cell editor open" : ""));
        EditDoc()->Clear();
        UndoList().Clear();
        EditDoc()->AddNL(u"before", 0, 0);
        TRVTableItemInfo* t = AddTable(EditDoc(), 1, cols);
        SetCellText(t->GetCells(0, 0), cols == 2 ? u"mid" : u"a longer text that wraps in a narrow cell");
        // Written straight into the item, before any formatting and without a step, so the centred
        // paragraph is part of the starting document and not of the change under test.
        t->GetCells(0, 0)->GetItem(0)->ParaNo = centred;
        for (Integer k = 1; k < cols; ++k) SetCellText(t->GetCells(0, k), u"x");
        EditDoc()->AddNL(u"after", 0, 0);
        // The table must have a layout before the change; otherwise the later formatting would
        // start from nothing and could not show a stale width or position left behind by the
        // setter.
        Editor->Format();
        if (open) {
          t->EditCell(0, 0);
          ASSERT_NE(t->FInplaceEditor, nullptr);
        }
        Integer data = 0;
        // The setter has to stand between the two calls: BeginItemModify() leaves in data what
        // EndItemModify() needs for laying item 1 out again. The number is the table's, as
        // "before" is item 0.
        Editor->BeginItemModify(1, data);
        c.Set(t);
        Editor->EndItemModify(1, data);
        // Saves the document as it is after the change, loads that copy and lays it out from
        // scratch, then compares item 1 of both. The expected layout therefore needs no
        // hand-written coordinates and follows the formatting rules when they change.
        EXPECT_EQ(TableLayoutShot(t, EditDoc()), fresh.Layout(*Editor, TTableFreshLoad::Saved(*Editor), 1));
        if (!open) continue;
        // The editor stands over its cell, as high as the cell less what its alignment moves the
        // content down by.
        Integer x = 0, y = 0;
        EditDoc()->GetItemClientCoords(1, x, y);
        TRVTableCellData* cell = t->GetCells(0, 0);
        TControl* editor = t->FInplaceEditor;
        EXPECT_EQ(editor->Left(), x + cell->Left());
        // The offset is added to the top and taken from the height, so the lower edges of the
        // editor and the cell stay together. A cell 60 high whose content is moved down by 20
        // would have an editor 20 lower and 40 high.
        EXPECT_EQ(editor->Top(), y + cell->Top() + cell->GetExtraVOffs());
        EXPECT_EQ(editor->Width(), cell->Width());
        EXPECT_EQ(editor->Height(), cell->Height() - cell->GetExtraVOffs());
        // Closes the cell editor before the next combination clears the document and with it the
        // cell that the editor stands on.
        t->DestroyInplace(true);
      }
  }
}

TEST_F(TablePropsTest, CellPaddingIsTwoStepsOrOneInAGroup) {
  TRVTableItemInfo* t = AddTable(EditDoc(), 2, 2);
  t->SetCellPadding(3);
  // Outside a group each padding is stored by its own setter, so one call leaves two steps, the
  // horizontal one first. A single undo would then take back only the vertical padding.
  ASSERT_EQ(UndoList().Count(), 2);
  const char* names[] = {"CellHPadding", "CellVPadding"};
  for (Integer i = 0; i < 2; ++i) {
    TRVUndoInfos* step = UndoList().Get(i);
    EXPECT_EQ(step->UndoType, rvutTable);
    ASSERT_EQ(step->Count(), 1);
    auto* info = dynamic_cast<TRVUndoModifyItemIntProperty*>(step->Get(0));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Narrow(info->PropertyName), names[i]);
    // 1 is the padding of a new table, so both steps hold the value from before the call.
    EXPECT_EQ(info->Value, 1);
  }
  EXPECT_EQ(t->GetCellPadding(), 3);
  t->BeginUndoGroup(rvutTable);
  // Set through the published name, which leads to the same pair of setters. The group gathers
  // their records, so the count of steps goes from 2 to 3 and the newest step holds two records.
  SetOrdProp(t, u"CellPadding", 5);
  t->EndUndoGroup();
  ASSERT_EQ(UndoList().Count(), 3);
  EXPECT_EQ(Newest()->Count(), 2);
  UndoOnce();
  // One undo brings both paddings back to 3, the value before the group, and not to 1, the value
  // before the first call.
  EXPECT_EQ(t->CellHPadding(), 3);
  EXPECT_EQ(t->CellVPadding(), 3);
}

TEST_F(TablePropsTest, UndoGroupsAndTheItemNumberFollowingTheTable) {
  TRVTableItemInfo* t = AddTable(EditDoc(), 2, 2);
  // Makes the table remember number 0, which the two insertions below turn into a wrong answer.
  // Without this call there would be nothing stale to find.
  EXPECT_EQ(t->GetMyItemNo(), 0);
  // Items that come before the table move it; the remembered number is found stale.
  for (int i = 0; i < 2; ++i) {
    TRVUnicodeString text = u"text";
    auto item = std::make_unique<TRVTextItemInfo>(EditDoc());
    item->StyleNo = 0;
    item->ParaNo = 0;
    bool full = false;
    EditDoc()->Do_InsertItem(0, text, std::move(item), false, full);
  }
  // Drops whatever the insertions recorded, so that the group below is the only step.
  UndoList().Clear();
  EXPECT_EQ(t->GetMyItemNo(), 2);
  EXPECT_EQ(t->GetUndoItemNo(), 2);
  t->BeginUndoGroup(rvutTable);
  // A cell property, a table property, a row property and visible borders each use a different
  // record class and, alone, up to three different kinds of step. Inside the group they share one
  // step of the kind given to BeginUndoGroup().
  t->SetCellColor(clRed, 0, 1);
  t->SetBorderWidth(2);
  t->SetRowKeepTogether(true, 1);
  t->SetTableVisibleBorders(false, true, true, true);
  t->EndUndoGroup();
  ASSERT_EQ(UndoList().Count(), 1);
  ASSERT_EQ(Newest()->Count(), 4);
  // The cast relies on all four classes being derived from TRVUndoItemNoInfo. Each record must
  // hold 2, the number found anew, because undo uses it to find the table.
  for (Integer i = 0; i < 4; ++i) EXPECT_EQ(static_cast<TRVUndoItemNoInfo*>(Newest()->Get(i))->ItemNo, 2);
  // EndUndoGroup() must bring the nesting back to zero; a count left above it would let later
  // changes run into the same group.
  EXPECT_EQ(UndoList().GroupModeCount, 0);
}

// ---- the plain path and refusals

TEST_F(TablePropsTest, WithoutAnEditorOrWithoutUndoTheValueIsStoredPlainly) {
  // Not inserted: a change by name stores and marks the table changed.
  TRVTableItemInfo loose(2, 2, EditDoc());
  loose.SetState(loose.State() - rvtsModified);
  // Both size flags are passed, yet with no record to carry them they matter only for the mark on
  // the table, checked below.
  loose.ChangeIntProperty(u"BorderWidth", 3, true, true);
  EXPECT_EQ(loose.BorderWidth(), 3);
  EXPECT_TRUE(loose.State().Contains(rvtsModified));
  EXPECT_FALSE(loose.State().Contains(rvtsInserted));
  loose.SetCellColor(clRed, 1, 1);
  loose.SetCellHint(u"h", 1, 1);
  loose.SetRowVAlign(rvcBottom, 1);
  EXPECT_EQ(loose.GetCells(1, 1)->Color(), clRed);
  EXPECT_EQ(loose.GetCells(1, 1)->Hint(), u"h");
  EXPECT_EQ(loose.Rows()->Get(1)->VAlign(), rvcBottom);
  // Inserted into an editing document that does not hold it: no step for item -1.
  loose.SetState(loose.State() + rvtsInserted);
  // The document is searched and does not hold this table. The setters that follow must treat -1
  // as "store without a step", even though the table claims to be inserted and the document has an
  // undo list.
  EXPECT_EQ(loose.GetMyItemNo(), -1);
  loose.SetBorderWidth(5);
  loose.SetCellColor(clBlue, 0, 0);
  loose.SetTableVisibleBorders(false, true, true, true);
  loose.SetRowPageBreakBefore(true, 0);
  EXPECT_EQ(loose.BorderWidth(), 5);
  EXPECT_EQ(loose.GetCells(0, 0)->Color(), clBlue);
  EXPECT_FALSE(loose.VisibleBorders()->Left());
  EXPECT_TRUE(loose.Rows()->Get(0)->PageBreakBefore());
  EXPECT_EQ(UndoList().Count(), 0);
  EXPECT_TRUE(loose.State().Contains(rvtsInserted));
  // The local table was never in the document, so the borrowed flag is taken off before it is
  // destroyed at the end of the test.
  loose.SetState(loose.State() - rvtsInserted);
  // In a viewer.
  TRVTableItemInfo* viewed = AddTable(Doc(), 2, 2);
  // The setter is the same as for an editor; only the document that owns the table differs. The
  // values must arrive and the inserted flag must stay.
  viewed->SetCellPadding(4);
  viewed->SetColor(rvtcOddRowsColor, clAqua);
  EXPECT_EQ(viewed->CellVPadding(), 4);
  EXPECT_EQ(viewed->GetColor(rvtcOddRowsColor), clAqua);
  EXPECT_TRUE(viewed->State().Contains(rvtsInserted));
  // An editor without undo.
  TRVTableItemInfo* t = AddTable(EditDoc(), 2, 2);
  // A limit of zero turns recording off. GetUndoItemNo() then answers -1 although the table really
  // is in the document, unlike GetMyItemNo(), so the setters take the same plain path as for a
  // table that is not found.
  Editor->SetUndoLimit(0);
  EXPECT_FALSE(t->IsUndoEnabled());
  EXPECT_EQ(t->GetUndoItemNo(), -1);
  t->SetBorderWidth(4);
  t->SetCellColor(clRed, 0, 0);
  t->SetRowPageBreakBefore(true, 1);
  t->SetTableVisibleBorders(false, false, true, true);
  EXPECT_EQ(t->BorderWidth(), 4);
  EXPECT_EQ(t->GetCells(0, 0)->Color(), clRed);
  EXPECT_TRUE(t->Rows()->Get(1)->PageBreakBefore());
  EXPECT_FALSE(t->VisibleBorders()->Left());
  EXPECT_EQ(UndoList().Count(), 0);
  EXPECT_TRUE(t->State().Contains(rvtsInserted));
}

TEST_F(TablePropsTest, PositionsOutsideTheGridOrOnACoveredSlotAreRefused) {
  TRVTableItemInfo* t = AddTable(EditDoc(), 3, 3);
  // Joins the first two slots of row 0, two columns wide and one row high. Slot (0, 1) then lies
  // inside the grid but holds no cell, which is the covered case the calls below need.
  t->Rows()->MergeCells(0, 0, 2, 1, true, false);
  // Covers both ends of the range: a covered slot, a row beyond the end, a row of -1, and column 3
  // and row 3, each equal to the count and so just outside. The attributes call has a valid
  // source, so only its target can be the reason for the error.
  const std::function<void()> calls[] = {
      [&] { t->SetCellColor(clRed, 0, 1); },       [&] { t->SetCellColor(clRed, 5, 0); },
      [&] { t->SetCellHint(u"x", -1, 0); },        [&] { t->SetCellBestWidth(10, 0, 3); },
      [&] { t->SetCellVisibleBorders(false, true, true, true, 0, 1); },
      [&] { t->SetRowVAlign(rvcBottom, 3); },      [&] { t->SetRowKeepTogether(true, -1); },
      [&] { t->AssignCellAttributes(-1, 0, 1, t->GetCells(1, 1), true, 1, 1); },
  };
  for (size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE(i);
    // Caught by hand, since EXPECT_THROW would check the type but not the message.
    try {
      calls[i]();
      ADD_FAILURE() << "no error";
    } catch (const EVazeVedaError& e) {
      EXPECT_EQ(e.Message(), u"Invalid row or column index");
    }
    // The position has to be checked before a step is begun; a refused call that left an empty
    // step behind would give the user an undo that does nothing.
    EXPECT_EQ(UndoList().Count(), 0);
    EXPECT_TRUE(t->State().Contains(rvtsInserted));
  }
  // A store that raises gives the table its state back.
  EXPECT_THROW(t->ChangeIntProperty(u"HOutermostRule", 2, false, false), EPropertyError);
  // Hint is a text property, so storing a number in it raises. The line before fails because 2 is
  // no value of a Boolean, and the line after because no such property exists.
  EXPECT_THROW(t->ChangeCellIntProperty(-1, u"Hint", 1, 1, 1, false, false), EPropertyError);
  EXPECT_THROW(t->ChangeCellStrProperty(-1, u"NoSuchText", 1, 1, u"x"), EPropertyError);
  // The flag is read after three failures in a row; had one of them left it off, the table would
  // record no more changes.
  EXPECT_TRUE(t->State().Contains(rvtsInserted));
  EXPECT_FALSE(t->HOutermostRule());
}

TEST_F(TablePropsTest, UnchangedBordersAndPicturesRecordNothing) {
  TRVTableItemInfo* t = AddTable(EditDoc(), 2, 2);
  TBitmap picture(5, 4);
  t->SetBackgroundImage(&picture);
  ASSERT_EQ(UndoList().Count(), 1);
  t->SetState(t->State() - rvtsModified);
  // Hands the table its own picture, not the local bitmap: the table keeps an object of its own,
  // and giving that one back is what counts as unchanged.
  t->SetBackgroundImage(t->BackgroundImage());
  t->SetTableVisibleBorders(true, true, true, true);
  t->SetCellVisibleBorders(true, true, true, true, 1, 1);
  t->SetCellBackgroundImage(nullptr, 1, 1);
  EXPECT_EQ(UndoList().Count(), 1);
  // Covers all four calls above at once, as none of them may mark the table changed.
  EXPECT_FALSE(t->State().Contains(rvtsModified));
}

// ---- replaying the records

TEST_F(TablePropsTest, VisibleBordersUndoAndRedo) {
  TRVTableItemInfo* t = AddTable(EditDoc(), 2, 2);
  t->SetTableVisibleBorders(false, true, false, true);
  auto* info = OnlyRecord<TRVUndoModifyVisibleBorders>();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(Newest()->UndoType, rvutTable);
  // A position of -1, -1 stands for the table's own borders; the same record class serves a cell
  // when it holds a real row and column, as in the second half of this test.
  EXPECT_EQ(info->Row, -1);
  EXPECT_EQ(info->Col, -1);
  // The record holds the sides from before the change, all of them visible, and not the new ones.
  EXPECT_TRUE(info->Left && info->Top && info->Right && info->Bottom);
  EXPECT_FALSE(info->AffectSize || info->AffectWidth);
  UndoOnce();
  EXPECT_TRUE(t->VisibleBorders()->IsAllEqual(true));
  TRVUndoInfos* redo = EditDoc()->RedoList->Newest();
  ASSERT_TRUE(redo && redo->Count() == 1);
  auto* opposite = dynamic_cast<TRVUndoModifyVisibleBorders*>(redo->Get(0));
  ASSERT_NE(opposite, nullptr);
  EXPECT_EQ(opposite->Row, -1);
  EXPECT_EQ(opposite->Col, -1);
  // The opposite is filled while undo runs and keeps the sides that undo replaces: left and right
  // hidden, top and bottom shown. Redo needs nothing else to restore them.
  EXPECT_TRUE(!opposite->Left && opposite->Top && !opposite->Right && opposite->Bottom);
  RedoOnce();
  EXPECT_TRUE(t->VisibleBorders()->IsEqual2(false, true, false, true));
  // A cell's sides.
  t->SetCellVisibleBorders(true, false, true, true, 1, 0);
  auto* cell = OnlyRecord<TRVUndoModifyVisibleBorders>();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(Newest()->UndoType, rvutTableCell);
  EXPECT_EQ(cell->Row, 1);
  EXPECT_EQ(cell->Col, 0);
  UndoOnce();
  EXPECT_TRUE(t->GetCells(1, 0)->VisibleBorders()->IsAllEqual(true));
  RedoOnce();
  EXPECT_FALSE(t->GetCells(1, 0)->VisibleBorders()->Top());
}

TEST_F(TablePropsTest, ACellRecordRestoresTheCellThatIsAtItsPositionThen) {
  TRVTableItemInfo* t = AddTable(EditDoc(), 3, 3);
  t->SetCellColor(clRed, 1, 2);
  auto* info = OnlyRecord<TRVUndoModifyCellIntProperty>();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Row, 1);
  EXPECT_EQ(info->Col, 2);
  EXPECT_EQ(info->Value, clNone);
  // Another step replaces the cell by an emptied one with its attributes.
  TRVTableCellData* first = t->GetCells(1, 2);
  // Built by hand as the clearing of cells would be: the sequence is opened first, then a record
  // is added whose list will take the removed cell. ClearCells() needs both that list and the
  // record, which is the last one in the newest step.
  EditDoc()->BeginUndoSequence(rvutTable, true);
  TRVIntegerList rl, cl;
  rl.Add(1);
  cl.Add(2);
  TRVList* held = t->Rows()->AddUndoCellsClear(t->GetUndoItemNo(), rl, cl);
  t->Rows()->ClearCells(held, rl, cl, Newest()->Get(Newest()->Count() - 1));
  TRVTableCellData* second = t->GetCells(1, 2);
  // The old cell must stay readable for the check further down, which works because the step now
  // holds it.
  ASSERT_NE(second, first);
  ASSERT_EQ(second->Color(), clRed);
  // The colour record, replayed into the redo list, changes the cell found now.
  EditDoc()->BeginRedoSequence(rvutTableCell, u"");
  // The record is replayed directly because its step is no longer the newest; UndoOnce() would
  // take back the clearing instead. It stores only a position, so it must find the cell again and
  // not rely on the one it was made for.
  info->Undo(EditDoc());
  // The redo sequence was begun by hand, so the destination is put back by hand too; otherwise
  // changes made later would still go where the sequence sent them.
  EditDoc()->UndoDest = udNone;
  EXPECT_EQ(second->Color(), clNone);
  EXPECT_EQ(first->Color(), clRed);
  TRVUndoInfos* redo = EditDoc()->RedoList->Newest();
  ASSERT_TRUE(redo && redo->Count() == 1);
  auto* opposite = dynamic_cast<TRVUndoModifyCellIntProperty*>(redo->Get(0));
  ASSERT_NE(opposite, nullptr);
  EXPECT_EQ(opposite->Row, 1);
  EXPECT_EQ(opposite->Col, 2);
  EXPECT_EQ(opposite->Value, clRed);
  EXPECT_EQ(Narrow(opposite->PropertyName), "Color");
}

TEST_F(TablePropsTest, RowPageBreakUndoRecordsAnOppositeWithoutFlags) {
  TRVTableItemInfo* t = AddTable(EditDoc(), 3, 1);
  // False is the value of a new row, so this call must leave the list empty before the real change
  // is made.
  t->SetRowPageBreakBefore(false, 1);
  EXPECT_EQ(UndoList().Count(), 0);
  t->SetState(t->State() - rvtsModified);
  t->SetRowPageBreakBefore(true, 1);
  auto* info = OnlyRecord<TRVUndoRowPageBreakBefore>();
  ASSERT_NE(info, nullptr);
  EXPECT_FALSE(info->OldValue);
  EXPECT_FALSE(t->State().Contains(rvtsModified));
  UndoOnce();
  EXPECT_FALSE(t->Rows()->Get(1)->PageBreakBefore());
  TRVUndoInfos* redo = EditDoc()->RedoList->Newest();
  ASSERT_TRUE(redo && redo->Count() == 1);
  auto* opposite = dynamic_cast<TRVUndoRowPageBreakBefore*>(redo->Get(0));
  ASSERT_NE(opposite, nullptr);
  // OldValue in the opposite is the value undo has just replaced, so it is true here where the
  // first record held false.
  EXPECT_TRUE(opposite->OldValue);
  EXPECT_EQ(opposite->Row, 1);
  // The first record did have AffectSize, as the test of the row setters shows; only the opposite
  // made during undo lacks it.
  EXPECT_FALSE(opposite->AffectSize || opposite->AffectWidth);
  RedoOnce();
  EXPECT_TRUE(t->Rows()->Get(1)->PageBreakBefore());
  // The vertical alignment's opposite keeps AffectSize.
  t->SetRowVAlign(rvcBottom, 0);
  UndoOnce();
  auto* valign = dynamic_cast<TRVUndoRowVAlign*>(EditDoc()->RedoList->Newest()->Get(0));
  ASSERT_NE(valign, nullptr);
  EXPECT_EQ(valign->OldVAlign, rvcBottom);
  EXPECT_TRUE(valign->AffectSize);
  EXPECT_FALSE(valign->AffectWidth);
  EXPECT_EQ(t->Rows()->Get(0)->VAlign(), rvcTop);
}

TEST_F(TablePropsTest, BackgroundPicturesMoveBetweenTheTableAndTheSteps) {
  TRVTableItemInfo* t = AddTable(EditDoc(), 2, 2);
  // The widths 5 and 7 tell the two pictures apart after they have been copied, when their
  // addresses no longer can.
  TBitmap first(5, 4), second(7, 3);
  t->SetBackgroundImage(&first);
  auto* info = OnlyRecord<TRVUndoModifyBackgroundImage>();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Row, -1);
  // The table had no picture, so the step has nothing to keep. Depending on the record that is no
  // holder or an empty one, and both are accepted.
  EXPECT_TRUE(!info->GraphicHolder || info->GraphicHolder->IsEmpty());
  ASSERT_NE(t->BackgroundImage(), nullptr);
  // The table shows its own copy, so the local bitmap stays with the caller.
  EXPECT_NE(t->BackgroundImage(), &first);
  // Remembered to follow the object itself: it should go from the table into the second step and
  // come back from there, without being copied on the way.
  TGraphic* shown = t->BackgroundImage();
  t->SetBackgroundImage(&second);
  auto* replaced = OnlyRecord<TRVUndoModifyBackgroundImage>();
  ASSERT_TRUE(replaced && replaced->GraphicHolder);
  // The step holds the very picture the table showed.
  EXPECT_EQ(replaced->GraphicHolder->GetGraphic(), shown);
  EXPECT_EQ(t->BackgroundImage()->GetWidth(), 7);
  UndoOnce();
  // The same object returns after the undo, which rules out a copy being made when the picture is
  // replaced or restored.
  EXPECT_EQ(t->BackgroundImage(), shown);
  UndoOnce();
  EXPECT_EQ(t->BackgroundImage(), nullptr);
  // Setting and undoing pictures does not touch the background style, which is a property of its
  // own with its own record.
  EXPECT_EQ(t->BackgroundStyle(), rvbsColor);
  RedoOnce();
  RedoOnce();
  ASSERT_NE(t->BackgroundImage(), nullptr);
  EXPECT_EQ(t->BackgroundImage()->GetWidth(), 7);
  // A cell's picture, undone, redone and dropped with the lists.
  t->SetCellBackgroundImage(&first, 1, 1);
  EXPECT_EQ(Newest()->UndoType, rvutTableCell);
  t->SetCellBackgroundImage(nullptr, 1, 1);
  EXPECT_EQ(t->GetCells(1, 1)->BackgroundImage(), nullptr);
  UndoOnce();
  ASSERT_NE(t->GetCells(1, 1)->BackgroundImage(), nullptr);
  EXPECT_EQ(t->GetCells(1, 1)->BackgroundImage()->GetWidth(), 5);
  RedoOnce();
  EXPECT_EQ(t->GetCells(1, 1)->BackgroundImage(), nullptr);
  UndoList().Clear();
  EditDoc()->RedoList->Clear();
}

TEST_F(TablePropsTest, AssignCellAttributesDividesSizesAndIsUndoable) {
  struct TCase {
    TRVHTMLLength Width;
    Integer Div;
    TRVHTMLLength Expected;
  };
  for (bool edited : {true, false}) {
    // The width is divided and rounded towards zero: 100 / 3 gives 33 and -50 / 3 gives -16.
    // Divisors below 1 leave it whole, so 100 with 0 stays 100 and 90 with -2 stays 90.
    for (const TCase& c : {TCase{100, 3, 33}, TCase{-50, 3, -16}, TCase{100, 0, 100}, TCase{90, -2, 90}}) {
      SCOPED_TRACE(testing::Message() << (edited ? "editor " : "viewer ") << c.Width << "/" << c.Div);
      TCustomRVData* data = edited ? static_cast<TCustomRVData*>(EditDoc()) : Doc();
      data->Clear();
      UndoList().Clear();
      TRVTableItemInfo* t = AddTable(data, 2, 2);
      TRVTableCellData* source = t->GetCells(0, 0);
      // Set on the cell itself, which records nothing, so the steps counted below come from
      // AssignCellAttributes() alone.
      source->SetBestWidth(c.Width);
      source->SetBestHeight(40);
      source->SetColor(clRed);
      source->SetHint(u"hint");
      source->VisibleBorders()->SetLeft(false);
      // The target is cell (1, 1) and sizes are included. The last argument, the divisor of the
      // height, is 0, so the height of 40 must arrive undivided.
      t->AssignCellAttributes(-1, 1, 1, source, true, c.Div, 0);
      TRVTableCellData* target = t->GetCells(1, 1);
      EXPECT_EQ(target->BestWidth(), c.Expected);
      EXPECT_EQ(target->BestHeight(), 40);
      EXPECT_EQ(target->Color(), clRed);
      EXPECT_EQ(target->Hint(), u"hint");
      EXPECT_FALSE(target->VisibleBorders()->Left());
      if (!edited) continue;
      // Borders, hint, then the ordinal properties: three steps (the rest did not change).
      ASSERT_EQ(UndoList().Count(), 3);
      // The newest step is the one for the ordinal properties, which are gathered in a single
      // record: width, height and colour changed together. Since sizes are among them it carries
      // both flags.
      auto* props = OnlyRecord<TRVUndoModifyCellIntProperties>();
      ASSERT_NE(props, nullptr);
      EXPECT_EQ(props->Row, 1);
      EXPECT_EQ(props->Col, 1);
      EXPECT_TRUE(props->AffectSize && props->AffectWidth);
      while (UndoList().Count() > 0) UndoOnce();
      // The steps are taken back newest first, and the target returns to the values of a new cell.
      // Undo writes the properties into the same cell, so the pointer stays good throughout.
      EXPECT_EQ(target->BestWidth(), 0);
      EXPECT_EQ(target->Color(), clNone);
      EXPECT_EQ(target->Hint(), u"");
      EXPECT_TRUE(target->VisibleBorders()->IsAllEqual(true));
    }
  }
}

// The attributes of a cell given to another without its sizes may still change the layout (a
// rotation turns the cell's lines, an alignment moves them down): the step, its undo and its redo
// lay the table out as a fresh load does.
TEST_F(TablePropsTest, CellAttributesWithoutSizesLayTheTableOutAsAFreshLoadDoes) {
  struct TCase {
    const char* Name;
    std::function<void(TRVTableCellData*)> Set;
  };
  const TCase cases[] = {
      {"rotation", [](TRVTableCellData* c) { c->SetRotation(rvrot90); }},
      {"vertical alignment", [](TRVTableCellData* c) { c->SetVAlign(rvcBottom); }},
  };
  TTableFreshLoad fresh;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EditDoc()->Clear();
    UndoList().Clear();
    EditDoc()->RedoList->Clear();
    EditDoc()->AddNL(u"before", 0, 0);
    TRVTableItemInfo* t = AddTable(EditDoc(), 1, 2);
    SetCellText(t->GetCells(0, 0), u"a longer text that wraps in a narrow cell");
    SetCellText(t->GetCells(0, 1), u"two words");
    // The source's width, not given, keeps the other cell narrow.
    t->GetCells(0, 0)->SetBestWidth(200);
    // Applied to the source before the first formatting, so the only change made to a finished
    // layout is the one that gives the attributes to the second cell.
    c.Set(t->GetCells(0, 0));
    EditDoc()->AddNL(u"after", 0, 0);
    Editor->Format();
    Integer data = 0;
    Editor->BeginItemModify(1, data);
    // With false for the sizes, the width of 200 is not passed on and the divisors of 1 have no
    // effect.
    t->AssignCellAttributes(-1, 0, 1, t->GetCells(0, 0), false, 1, 1);
    Editor->EndItemModify(1, data);
    ASSERT_EQ(UndoList().Count(), 1);
    // Kept because redo must lead back to exactly this layout, without another fresh load to
    // compare with.
    const TTableLayoutShot after = TableLayoutShot(t, EditDoc());
    EXPECT_EQ(after, fresh.Layout(*Editor, TTableFreshLoad::Saved(*Editor), 1)) << "done";
    // Undo and redo go through the editor here and no Format() is called in between, so the
    // layouts compared are those that the replay itself produced.
    Editor->Undo();
    EXPECT_EQ(TableLayoutShot(t, EditDoc()), fresh.Layout(*Editor, TTableFreshLoad::Saved(*Editor), 1)) << "undone";
    Editor->Redo();
    EXPECT_EQ(TableLayoutShot(t, EditDoc()), after) << "redone";
  }
}

TEST_F(TablePropsTest, HeadingRowsEndOnARowBoundary) {
  TRVTableItemInfo* t = AddTable(Doc(), 3, 2);
  EXPECT_EQ(t->GetRealHeadingRowCount(), 0);
  t->SetIntProp<rvtipHeadingRowCount>(5);
  // A count beyond the table is cut to its rows: 5 asked for, 3 given.
  EXPECT_EQ(t->GetRealHeadingRowCount(), 3);
  t->SetIntProp<rvtipHeadingRowCount>(1);
  EXPECT_EQ(t->GetRealHeadingRowCount(), 1);
  // Makes one cell in column 1 cover rows 0 and 1. A heading of one row would cut through it, so
  // the stored count of 1 becomes unusable and the real count is 0; a heading of two rows ends
  // below the cell and is accepted again.
  t->Rows()->MergeCells(0, 1, 1, 2, true, false);
  EXPECT_FALSE(t->CanUseHeadingRowCount());
  EXPECT_EQ(t->GetRealHeadingRowCount(), 0);
  t->SetIntProp<rvtipHeadingRowCount>(2);
  EXPECT_EQ(t->GetRealHeadingRowCount(), 2);
}

// ---- random changes undone and redone
//
// The seed is fixed: TABLE_PROPS_SEED picks another, TABLE_PROPS_SEEDS=a-b runs seeds a to b,
// TABLE_PROPS_RUNS and TABLE_PROPS_CHANGES set the tables of a seed and the changes of a table.

unsigned TablePropsEnvNumber(const char* Name, unsigned Default) {
  // A variable that is unset or empty gives the default. Other text is read as far as its digits
  // go, so "12x" gives 12 and a word gives 0, which would make the loops run no times at all.
  const char* v = std::getenv(Name);
  return v && *v ? static_cast<unsigned>(std::strtoul(v, nullptr, 10)) : Default;
}

// Draws random changes and describes tables as text. RandomChange() leaves in Unchanged whether it
// chose to repeat the present value, and the test reads that right after the call to decide if a
// step may exist.
class TablePropsPropertyTest : public TablePropsTest {
 protected:
  // Seeded once for each seed and then shared by its runs, so a failure in a later run is repeated
  // only by running the earlier ones with the same counts too.
  std::mt19937 Rng;
  // The last change gave the value the property had.
  bool Unchanged = false;
  // Both ends are included. The standard fixes the engine's numbers but not how this distribution
  // maps them, so one seed can give other changes with another standard library.
  Integer Rand(Integer Lo, Integer Hi) { return std::uniform_int_distribution<Integer>(Lo, Hi)(Rng); }
  // True one time in three.
  bool Often() { return Rand(0, 2) == 0; }

  // Every published ordinal and text property of an object, with the rows' three properties.
  static std::string Snapshot(TRVTableItemInfo* T) {
    std::ostringstream o;
    auto props = [&o](TObject* Obj) {
      // The list comes from the type information, so a newly published property joins the
      // comparison by itself. Object, floating-point and byte-string properties are left out by
      // the tests below.
      for (const TPropInfo* p : GetPropList(Obj->ClassType())) {
        const UnicodeString name(p->Name.begin(), p->Name.end());
        if (p->Kind == TTypeKind::tkUString)
          o << p->Name << "=" << Narrow(GetStrProp(Obj, name)) << ";";
        else if (p->Kind != TTypeKind::tkClass && p->Kind != TTypeKind::tkFloat && p->Kind != TTypeKind::tkLString)
          o << p->Name << "=" << GetOrdProp(Obj, name) << ";";
      }
    };
    props(T);
    bool l, t, r, b;
    T->VisibleBorders()->GetValues(l, t, r, b);
    // Visible borders and pictures are not ordinal or text properties, so they are added by hand.
    // A picture is described by its width alone, with 0 for none, which suffices because the two
    // test bitmaps differ in width.
    o << "borders " << l << t << r << b << "; picture " << (T->BackgroundImage() ? T->BackgroundImage()->GetWidth() : 0)
      << "\n";
    for (Integer row = 0; row < T->RowCount(); ++row) {
      TRVTableRow* R = T->Rows()->Get(row);
      o << "row " << row << " " << R->VAlign() << R->PageBreakBefore() << R->KeepTogether() << "\n";
      // Slots covered by a merged cell give nil and are skipped, but the column number is still
      // written for the others, so a cell that moved would show.
      for (Integer col = 0; col < R->Count(); ++col)
        if (TRVTableCellData* cell = R->Get(col)) {
          o << " cell " << col << ": ";
          props(cell);
          cell->VisibleBorders()->GetValues(l, t, r, b);
          o << "borders " << l << t << r << b << "; picture "
            << (cell->BackgroundImage() ? cell->BackgroundImage()->GetWidth() : 0) << "\n";
        }
    }
    return o.str();
  }

  // A cell that begins at a random slot (the table has one at (0, 0)).
  void RandomCell(TRVTableItemInfo* T, Integer& Row, Integer& Col) {
    // The number of tries is limited, so a table made mostly of covered slots cannot keep the loop
    // going.
    for (Integer k = 0; k < 20; ++k) {
      Row = Rand(0, T->RowCount() - 1);
      Col = Rand(0, T->ColCount() - 1);
      if (T->GetCells(Row, Col)) return;
    }
    Row = Col = 0;
  }

  // One random change; its description.
  std::string RandomChange(TRVTableItemInfo* T, TBitmap* Pictures[2]) {
    std::ostringstream what;
    Integer row, col;
    // Drawn before the kind of change is known, so it is also spent on table and row changes that
    // have no use for it.
    RandomCell(T, row, col);
    TRVTableCellData* cell = T->GetCells(row, col);
    Unchanged = false;
    // Assigns and returns at once: one time in three the present value is chosen again and
    // Unchanged tells the test that no step may appear.
    auto same = [&] { return Unchanged = Often(); };
    auto pick = [&](Integer Current, std::initializer_list<Integer> Values) {
      if (same()) return Current;
      // The drawn value may happen to equal the present one without Unchanged being set. That is
      // harmless: when no step was made, the test only asks that the snapshot stayed the same.
      return *(Values.begin() + Rand(0, static_cast<Integer>(Values.size()) - 1));
    };
    // Eleven equally likely numbers: the borders, the pictures and the attributes (through
    // default, for 9 and 10) each take two, the other kinds one.
    switch (Rand(0, 10)) {
      case 0: {
        static const char16_t* const lengths[] = {u"BestWidth",   u"BorderHSpacing", u"BorderVSpacing", u"BorderWidth",
                                                  u"CellBorderWidth", u"CellHSpacing", u"CellVSpacing", u"CellHPadding",
                                                  u"CellVPadding", u"CellPadding",   u"HRuleWidth",     u"VRuleWidth",
                                                  u"Opacity",     u"RowBandSize",    u"ColBandSize",    u"HeadingRowCount"};
        const char16_t* name = lengths[Rand(0, static_cast<Integer>(std::size(lengths)) - 1)];
        const Integer current = static_cast<Integer>(GetOrdProp(T, name));
        // Only the table's width may be negative, so it gets a list of its own; the spacings,
        // counts and opacity share the other one.
        const Integer v = name == std::u16string_view(u"BestWidth") ? pick(current, {0, 300, -40})
                                                                    : pick(current, {0, 1, 2, 5, 40});
        // The mean of two different paddings, set, changes both.
        if (name == std::u16string_view(u"CellPadding")) Unchanged = false;
        what << "table " << Narrow(name) << " := " << v;
        // Goes through the published name and so through the undoable setter, which lets one list
        // of names stand for sixteen separate calls.
        SetOrdProp(T, name, v);
        break;
      }
      case 1: {
        const auto index = static_cast<TRVTableColorProperty>(Rand(0, RVTableColorCount - 1));
        const TColor v = pick(T->GetColor(index), {clRed, clNone, TRVTableItemInfo::GetDefaultColorValue(index)});
        what << "table colour " << index << " := " << v;
        T->SetColor(index, v);
        break;
      }
      case 2: {
        static const char16_t* const enums[] = {u"BorderStyle", u"CellBorderStyle", u"HOutermostRule",
                                                u"VOutermostRule", u"BackgroundStyle"};
        const char16_t* name = enums[Rand(0, static_cast<Integer>(std::size(enums)) - 1)];
        // A Boolean has no value 2, and storing one raises an error, so 0 is offered a second time
        // in its place.
        const bool flag = GetPropInfo(T, name)->IsBoolean;
        const Integer v = pick(static_cast<Integer>(GetOrdProp(T, name)), {0, 1, flag ? 0 : 2});
        what << "table " << Narrow(name) << " := " << v;
        SetOrdProp(T, name, v);
        break;
      }
      case 3: {
        what << "cell (" << row << "," << col << ") ";
        switch (Rand(0, 9)) {
          case 0: what << "colour"; T->SetCellColor(pick(cell->Color(), {clRed, clNone}), row, col); break;
          case 1: what << "best width"; T->SetCellBestWidth(pick(cell->BestWidth(), {0, 30, -40}), row, col); break;
          case 2: what << "best height"; T->SetCellBestHeight(pick(cell->BestHeight(), {0, 25}), row, col); break;
          case 3: what << "valign"; T->SetCellVAlign(static_cast<TRVCellVAlign>(pick(cell->VAlign(), {0, 1, 2, 3})), row, col); break;
          case 4: what << "rotation"; T->SetCellRotation(static_cast<TRVDocRotation>(pick(cell->Rotation(), {0, 1})), row, col); break;
          case 5: what << "opacity"; T->SetCellOpacity(pick(cell->Opacity(), {100000, 500}), row, col); break;
          case 6: what << "border colour"; T->SetCellBorderColor(pick(cell->BorderColor(), {clBlue, clNone}), row, col); break;
          case 7: what << "background style"; T->SetCellBackgroundStyle(static_cast<TRVItemBackgroundStyle>(pick(cell->BackgroundStyle(), {0, 2})), row, col); break;
          // The new hint is one of four, "ha" to "hd", so that the same text sometimes comes up
          // twice in a row.
          case 8: what << "hint"; T->SetCellHint(same() ? cell->Hint() : u"h" + std::u16string(1, char16_t(u'a' + Rand(0, 3))), row, col); break;
          default: what << "tag"; T->SetCellTag(same() ? cell->Tag() : UnicodeString(u"t"), row, col); break;
        }
        break;
      }
      case 4: {
        const Integer r = Rand(0, T->RowCount() - 1);
        TRVTableRow* R = T->Rows()->Get(r);
        what << "row " << r;
        switch (Rand(0, 2)) {
          case 0: T->SetRowVAlign(static_cast<TRVCellVAlign>(pick(R->VAlign(), {0, 1, 2})), r); break;
          // Without a repeat the flag is turned over, so this always is a real change; the same
          // holds for KeepTogether below.
          case 1: T->SetRowPageBreakBefore(same() ? R->PageBreakBefore() : !R->PageBreakBefore(), r); break;
          default: T->SetRowKeepTogether(same() ? R->KeepTogether() : !R->KeepTogether(), r); break;
        }
        break;
      }
      case 5:
      case 6: {
        // Three sides are shown half of the time. The bottom one is shown two times in three: one
        // third from Often(), and half of the remaining two thirds.
        const bool l = Rand(0, 1), t = Rand(0, 1), r = Rand(0, 1), b = Often() || Rand(0, 1);
        if (Rand(0, 1)) {
          what << "table borders";
          // Compared before the setter runs, as afterwards the sides would match in every case.
          Unchanged = T->VisibleBorders()->IsEqual2(l, t, r, b);
          T->SetTableVisibleBorders(l, t, r, b);
        } else {
          what << "cell borders (" << row << "," << col << ")";
          Unchanged = cell->VisibleBorders()->IsEqual2(l, t, r, b);
          T->SetCellVisibleBorders(l, t, r, b, row, col);
        }
        break;
      }
      case 7:
      case 8: {
        const Integer k = Rand(0, 2);
        // Numbers 0 and 1 choose a bitmap and 2 takes the picture away.
        TGraphic* picture = k == 2 ? nullptr : Pictures[k];
        if (Rand(0, 1)) {
          what << "table picture " << k;
          T->SetBackgroundImage(same() ? T->BackgroundImage() : picture);
        } else {
          what << "cell picture " << k << " (" << row << "," << col << ")";
          T->SetCellBackgroundImage(same() ? cell->BackgroundImage() : picture, row, col);
        }
        break;
      }
      default: {
        Integer sr, sc;
        RandomCell(T, sr, sc);
        const bool size = Rand(0, 1);
        // The divisors run from 0 to 3, so undivided sizes are covered as well. The source may be
        // the target itself, in which case nothing need change; Unchanged stays false and the
        // snapshots decide.
        const Integer dc = Rand(0, 3), dr = Rand(0, 3);
        what << "attributes of (" << sr << "," << sc << ") to (" << row << "," << col << ") " << size << " " << dc
             << " " << dr;
        T->AssignCellAttributes(-1, row, col, T->GetCells(sr, sc), size, dc, dr);
        break;
      }
    }
    return what.str();
  }
};

TEST_F(TablePropsPropertyTest, RandomChangesUndoAndRedoExactly) {
  const unsigned runs = TablePropsEnvNumber("TABLE_PROPS_RUNS", 6);
  const unsigned changes = TablePropsEnvNumber("TABLE_PROPS_CHANGES", 40);
  for (const unsigned seed : RandomRunSeeds("TABLE_PROPS_SEED", 86)) {
    Rng.seed(seed);
    TBitmap first(6, 5), second(9, 4);
    TBitmap* pictures[2] = {&first, &second};
    for (unsigned run = 0; run < runs; ++run) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", run " << run);
      EditDoc()->Clear();
      UndoList().Clear();
      EditDoc()->RedoList->Clear();
      EditDoc()->AddNL(u"above", 0, 0);
      TRVTableItemInfo* t = AddTable(EditDoc(), Rand(1, 4), Rand(1, 4));
      EditDoc()->AddNL(u"below", 0, 0);
      // A merge of two by two needs at least two rows and two columns. It starts at column 0 and
      // at the latest in the last row but one, so with four rows it starts in row 0, 1 or 2.
      if (t->RowCount() > 1 && t->ColCount() > 1 && Rand(0, 1))
        t->Rows()->MergeCells(Rand(0, t->RowCount() - 2), 0, 2, 2, true, false);
      EditDoc()->Format(false, false);
      // Taken once per run, for the check after all its steps have been undone.
      const std::string start = Snapshot(t);
      for (unsigned k = 0; k < changes; ++k) {
        // One change as one step, laid out as its caller would, then undone and redone: the
        // published properties, the RVF bytes and the invariants and layout of the document (the
        // replay's formatting compared with a fresh one) each time as before and after the change.
        TRVEditRVData& d = *EditDoc();
        // Emptied so that the redo further down can replay this change and no earlier one.
        d.RedoList->Clear();
        const std::string before = Snapshot(t), beforeRVF = SaveRVFText(d);
        const Integer steps = UndoList().Count();
        // Some changes make several steps when left alone, such as CellPadding or the attributes
        // of a cell. The group joins them, which is what allows the limit of one step below.
        t->BeginUndoGroup(rvutTable);
        std::string what;
        // The group has to be closed on an error too, or its nesting count would stay raised for
        // everything that follows; the error is then passed on.
        try {
          what = RandomChange(t, pictures);
        } catch (...) {
          t->EndUndoGroup();
          throw;
        }
        t->EndUndoGroup();
        // (An empty step is dropped when the caller ends its sequence.)
        d.EndUndoSequence();
        d.UndoDest = udNone;
        SCOPED_TRACE(testing::Message() << "change " << k << ": " << what);
        // Both are taken before formatting, while the texts after undo and redo are taken from a
        // document that the replay has laid out. Formatting must therefore not alter published
        // properties or saved bytes.
        const std::string after = Snapshot(t), afterRVF = SaveRVFText(d);
        d.Format(false, false);
        const Integer made = UndoList().Count() - steps;
        ASSERT_LE(made, 1);
        // The braces are needed because the assertion macro contains an if and else of its own.
        if (Unchanged) { ASSERT_EQ(made, 0) << "the same value recorded a step"; }
        if (made == 0) {
          // The reverse check: a change that made no step must have changed nothing, or undo could
          // never restore it. The loop then goes on at once, since an undo here would take back
          // the step of an earlier change.
          ASSERT_EQ(after, before) << "a change recorded nothing";
          continue;
        }
        ASSERT_EQ(DocInvariantFault(d), "");
        UndoOnce();
        ASSERT_EQ(Snapshot(t), before);
        ASSERT_EQ(SaveRVFText(d), beforeRVF);
        ASSERT_EQ(DocInvariantFault(d), "");
        // Nothing has called Format() since the undo, so this judges the layout left by the replay
        // and not one made for the check.
        ASSERT_EQ(LayoutFault(d), "") << "after undo";
        RedoOnce();
        ASSERT_EQ(Snapshot(t), after);
        // Redo must give the same saved bytes as the change did, which also covers content that
        // the snapshot leaves out.
        ASSERT_EQ(SaveRVFText(d), afterRVF);
        ASSERT_EQ(DocInvariantFault(d), "");
        ASSERT_EQ(LayoutFault(d), "") << "after redo";
        ASSERT_EQ(UndoList().GroupModeCount, 0);
      }
      while (UndoList().Count() > 0) UndoOnce();
      // Each change left at most one step and each was redone, so undoing them all must pass back
      // through every state to the first. This finds records that work alone but not in a row,
      // such as one that relies on an object a later step has replaced.
      EXPECT_EQ(Snapshot(t), start);
    }
    UndoList().Clear();
    EditDoc()->RedoList->Clear();
  }
}

}  // namespace
