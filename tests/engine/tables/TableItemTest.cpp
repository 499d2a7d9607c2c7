// The table item: creation and defaults, the storing rules of its published properties, the
// stored cell position, its life in documents (inserting, announcing the cells' items, undo
// lists), the undo records and brackets of grid operations in an editor, registration, services
// and the hidden editor of cell-by-cell operations.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Cursors.h"
#include "RVErrors.h"
#include "RVNote.h"
#include "RVSeqItem.h"
#include "RVTableServices.h"
#include "RVTableTemporalEditor.h"
#include "RVUndoProps.h"
#include "TableTestDocs.h"
#include "TypInfo.h"

namespace {

class TableItemTest : public TableFixture {};

bool Stored(TRVTableItemInfo* T, const char* Name) {
  const TPropInfo* p = GetPropInfo(T, UnicodeString(Name, Name + strlen(Name)));
  EXPECT_NE(p, nullptr) << Name;
  return p && IsStoredProp(T, *p);
}

TEST_F(TableItemTest, CreateGivesAOneByOneTableWithItsDefaults) {
  ScreenCursors().SetCursor(105, TCursorEntry{IDC_ARROW, {}});
  ScreenCursors().SetCursor(104, TCursorEntry{IDC_ARROW, {}});
  TRVTableItemInfo t(Doc());
  EXPECT_EQ(t.StyleNo, -60);
  EXPECT_EQ(t.RowCount(), 1);
  EXPECT_EQ(t.ColCount(), 1);
  EXPECT_EQ(t.GetCells(0, 0)->ItemCount(), 1);
  EXPECT_EQ(t.State(), (TRVTableStates{rvtsModified, rvtsJustCreated}));
  EXPECT_EQ(t.Options().Bits(), 31u);
  EXPECT_EQ(t.PrintOptions().Bits(), 3u);
  EXPECT_EQ(t.TextRowSeparator(), u"\r\n");
  EXPECT_EQ(t.TextColSeparator(), u"\r\n");
  EXPECT_EQ(t.GetColor(rvtcColor), clWindow);
  EXPECT_EQ(t.GetColor(rvtcBorderLightColor), clBtnHighlight);
  EXPECT_EQ(t.GetColor(rvtcHRuleColor), clWindowText);
  EXPECT_EQ(t.GetColor(rvtcEvenRowsColor), clNone);
  EXPECT_EQ(t.CellHPadding(), 1);
  EXPECT_EQ(t.BorderHSpacing(), 2);
  EXPECT_EQ(t.IntProp<rvtipRowBandSize>(), 1);
  EXPECT_TRUE(t.GetBoolValue(rvbpFullWidth));
  EXPECT_TRUE(t.GetBoolValue(rvbpHasSubRVData));
  EXPECT_FALSE(t.GetBoolValue(rvbpDocXInRun));
  EXPECT_FALSE(t.GetBoolValueEx(rvbpPrintToBMP, &Style));
  // Of a new table only the separators are streamed (they are not empty).
  for (const TPropInfo* p : GetPropList(TRVTableItemInfo::StaticClass()))
    EXPECT_EQ(IsStoredProp(&t, *p), p->Name == "TextRowSeparator" || p->Name == "TextColSeparator") << p->Name;
  // The cursors of selecting columns and rows are the program's own.
  EXPECT_EQ(ScreenCursors().GetCursor(105).ResourceName, u"RV_SELECTCOL_CURSOR");
  EXPECT_EQ(ScreenCursors().GetCursor(104).ResourceName, u"RV_SELECTROW_CURSOR");
}

TEST_F(TableItemTest, StoringRulesOfPaddingsAndColours) {
  TRVTableItemInfo t(Doc());
  struct TCase {
    TRVStyleLength H, V;
    bool Padding, HPadding, VPadding;
  };
  for (const TCase& c : {TCase{4, 4, true, false, false}, TCase{4, 1, false, true, false},
                         TCase{1, 4, false, false, true}, TCase{1, 1, false, false, false},
                         TCase{3, 5, false, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.H << "/" << c.V);
    t.SetCellHPadding(c.H);
    t.SetCellVPadding(c.V);
    EXPECT_EQ(Stored(&t, "CellPadding"), c.Padding);
    EXPECT_EQ(Stored(&t, "CellHPadding"), c.HPadding);
    EXPECT_EQ(Stored(&t, "CellVPadding"), c.VPadding);
  }
  // The mean of the paddings, halves to even; setting sets both, by name as well.
  t.SetCellHPadding(2);
  t.SetCellVPadding(3);
  EXPECT_EQ(t.GetCellPadding(), 2);
  t.SetCellHPadding(3);
  t.SetCellVPadding(4);
  EXPECT_EQ(t.GetCellPadding(), 4);
  SetOrdProp(&t, u"CellPadding", 6);
  EXPECT_EQ(t.CellHPadding(), 6);
  EXPECT_EQ(t.CellVPadding(), 6);
  t.SetColorProp<rvtcColor>(clWindow);
  EXPECT_FALSE(Stored(&t, "Color"));
  t.SetColorProp<rvtcColor>(clWhite);
  EXPECT_TRUE(Stored(&t, "Color"));
  t.SetColorProp<rvtcBorderColor>(static_cast<TColor>(0xFF000008));
  EXPECT_FALSE(Stored(&t, "BorderColor"));
  SetOrdProp(&t, u"RowBandSize", 3);
  EXPECT_EQ(t.IntProp<rvtipRowBandSize>(), 3);
  EXPECT_TRUE(Stored(&t, "RowBandSize"));
  t.VisibleBorders()->SetTop(false);
  EXPECT_TRUE(Stored(&t, "VisibleBorders"));
}

TEST_F(TableItemTest, StoredCellPositions) {
  TRVTableStoreSubRVData a(2, 5), b(2, 3), c(4, 0);
  EXPECT_EQ(a.Compare(&b), 2);
  EXPECT_EQ(a.Compare(&c), -2);
  auto copy = a.Duplicate();
  EXPECT_EQ(copy->Compare(&a), 0);
  TRVStoreSubRVData other;
  EXPECT_THROW(a.Compare(&other), EInvalidCast);
}

TEST_F(TableItemTest, SettingACellSlot) {
  TRVTableItemInfo t(2, 2, Doc());
  t.Rows()->MergeCells(0, 0, 2, 1, true, false);
  TRVTableCellData* before = t.GetCells(0, 0);
  TRVTableItemInfo other(Doc());
  t.SetCells(0, 1, other.GetCells(0, 0));
  EXPECT_EQ(t.GetCells(0, 1), nullptr);
  EXPECT_THROW(t.SetCells(0, 0, other.GetCells(0, 0)), EConvertError);
  EXPECT_EQ(t.GetCells(0, 0), before);
  EXPECT_TRUE(TableGridIsSound(&t));
}

TEST_F(TableItemTest, InsertingGivesEmptiedCellsAnEmptyLine) {
  auto table = std::make_unique<TRVTableItemInfo>(2, 2, nullptr);
  for (Integer r = 0; r < 2; ++r)
    for (Integer c = 0; c < 2; ++c) table->GetCells(r, c)->Clear();
  TRVTableItemInfo* t = table.get();
  Doc()->AddNL(u"before", 0, 0);
  Doc()->AddItem(u"", std::move(table));
  EXPECT_TRUE(t->State().Contains(rvtsInserted));
  EXPECT_FALSE(t->State().Contains(rvtsEditMode));
  EXPECT_FALSE(t->State().Contains(rvtsJustCreated));
  EXPECT_EQ(t->Rows()->MainRVData(), Doc());
  for (Integer r = 0; r < 2; ++r)
    for (Integer c = 0; c < 2; ++c) {
      TRVTableCellData* cell = t->GetCells(r, c);
      ASSERT_EQ(cell->ItemCount(), 1);
      EXPECT_EQ(cell->GetItem(0)->StyleNo, 0);
      EXPECT_EQ(cell->GetItem(0)->ParaNo, 0);
    }
  EXPECT_EQ(t->GetMyItemNo(), 1);
  Doc()->AddNL(u"after", 0, 0);
  Doc()->Items()->Move(2, 0);
  EXPECT_EQ(t->GetMyItemNo(), 2);
  EXPECT_TRUE(RVTableServices().IsTable(t));
  EXPECT_TRUE(RVTableServices().IsTableCell(t->GetCells(0, 0)));
  EXPECT_FALSE(RVTableServices().IsTableCell(Doc()));
  EXPECT_FALSE(RVTableServices().IsTable(Doc()->GetItem(0)));
  TRVTableItemInfo* edited = AddTable(EditDoc(), 1, 1);
  EXPECT_TRUE(edited->State().Contains(rvtsEditMode));
}

// The table remembers where it stands in its document and that it does not stand there (a table
// being read is asked for its number at every cell); each answer must follow every change of the
// document's list. Each number is asked twice, the second answer coming from what was remembered.
TEST_F(TableItemTest, TheItemNumberFollowsTheTableInAndOutOfTheList) {
  auto owned = std::make_unique<TRVTableItemInfo>(1, 1, Doc());
  TRVTableItemInfo* t = owned.get();
  Doc()->AddNL(u"a", 0, 0);
  Doc()->AddNL(u"b", 0, 0);
  TRVItemList* items = Doc()->Items();
  TCustomRVItemInfo *a = items->At(0), *b = items->At(1);
  struct Step {
    const char* name;
    std::function<void()> change;
    Integer want;
  } steps[] = {
      {"never listed", [] {}, -1},
      {"inserted", [&] { items->InsertObject(1, u"", t); }, 1},
      {"moved", [&] { items->Move(1, 2); }, 2},
      {"exchanged", [&] { items->Exchange(0, 2); }, 0},
      {"taken out", [&] { items->Delete(0); }, -1},
      {"added", [&] { items->AddObject(u"", t); }, 2},
      {"its entry emptied", [&] { items->SetObject(2, nullptr); }, -1},
      {"its entry set", [&] { items->SetObject(2, t); }, 2},
      {"a range taken out", [&] { items->DeleteRange(2, 1); }, -1},
      {"inserted first", [&] { items->InsertObject(0, u"", t); }, 0},
      {"moved behind an item", [&] { items->Move(0, 1); }, 1},
      {"an item before it packed away", [&] { items->SetObject(0, nullptr), items->Pack(0, 3); }, 0},
      {"the item back before it", [&] { items->InsertObject(0, u"b", b); }, 1},
      {"cleared", [&] { items->Clear(); }, -1},
      {"the list refilled", [&] { items->AddObject(u"a", a), items->AddObject(u"", t); }, 1},
  };
  for (Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    EXPECT_EQ(t->GetMyItemNo(), step.want);
    EXPECT_EQ(t->GetMyItemNo(), step.want);
  }
  // The table leaves the list before its owner frees it; "b" is no longer listed.
  items->Delete(1);
  std::unique_ptr<TCustomRVItemInfo> unlisted(b);
}

// A note inside a cell of a table inside a cell joins the root's sequence list once, when the
// outer table reaches the document.
TEST_F(TableItemTest, ANoteInACellIsAnnouncedOnceTheChainReachesARoot) {
  auto outer = std::make_unique<TRVTableItemInfo>(1, 1, Doc());
  TRVTableCellData* outerCell = outer->GetCells(0, 0);
  auto inner = std::make_unique<TRVTableItemInfo>(1, 1, outerCell);
  TRVTableItemInfo* innerRaw = inner.get();
  TRVTableCellData* innerCell = inner->GetCells(0, 0);
  innerCell->AddItem(u"", std::make_unique<TRVFootnoteItemInfo>(innerCell, 0, 1, false));
  outerCell->AddItem(u"", std::move(inner));
  EXPECT_TRUE(innerRaw->State().Contains(rvtsJustCreated));
  TRVSeqList* seq = Doc()->GetSeqList(false);
  EXPECT_TRUE(!seq || seq->Count() == 0);
  TRVTableItemInfo* outerRaw = outer.get();
  Doc()->AddItem(u"", std::move(outer));
  EXPECT_FALSE(innerRaw->State().Contains(rvtsJustCreated));
  seq = Doc()->GetSeqList(false);
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(seq->Count(), 1);
  outerRaw->Inserted(Doc(), 0);
  innerRaw->Inserted(outerCell, 1);
  EXPECT_EQ(Doc()->GetSeqList(false)->Count(), 1);
  // Freeing the table takes the note out of the list again.
  Doc()->DeleteItems(0, 1);
  seq = Doc()->GetSeqList(false);
  EXPECT_TRUE(!seq || seq->Count() == 0);
}

TEST_F(TableItemTest, RegistrationOfTheKind) {
  auto made = RVCreateItemByStyleNo(-60, Doc());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->ClassType(), TRVTableItemInfo::StaticClass());
  RVRegisterItemClass(-60, TRVTableItemInfo::StaticClass());
  try {
    RVRegisterItemClass(-60, TRVBreakItemInfo::StaticClass());
    ADD_FAILURE() << "no error";
  } catch (const EVazeVedaError& e) {
    EXPECT_EQ(e.Message(), u"Can't register VazeVeda item type - this StyleNo is already registered");
  }
}

TEST_F(TableItemTest, GridOperationsOfAnEditedTableRecordUndo) {
  TRVTableItemInfo* t = AddTable(EditDoc(), 3, 2);
  EXPECT_EQ(t->GetUndoItemNo(), 0);
  // The properties the operations give new cells join the operation's step.
  t->BeginUndoGroup(rvutTable);
  TRVUndoInfos* step = EditDoc()->UndoList->Newest();
  t->Rows()->InsertRows(1, 2, 0, false);
  ASSERT_GE(step->Count(), 3);
  auto* open = dynamic_cast<TRVUndoModifyItemTerminator*>(step->Get(0));
  auto* close = dynamic_cast<TRVUndoModifyItemTerminator*>(step->Get(step->Count() - 1));
  ASSERT_TRUE(open && close);
  EXPECT_TRUE(open->Opening);
  EXPECT_FALSE(close->Opening);
  auto* rows = dynamic_cast<TRVUndoInsertTableRows*>(step->Get(1));
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->Row, 1);
  EXPECT_EQ(rows->Count, 2);
  EXPECT_EQ(rows->ItemNo, 0);
  EXPECT_EQ(rows->Action, rvuModifyItem);
  EXPECT_TRUE(rows->AffectSize && rows->AffectWidth);
  EXPECT_FALSE(rows->Flag);
  // A cut in the row direction does not change the width.
  t->Rows()->MergeCells(0, 0, 1, 3, true, false);
  const Integer before = step->Count();
  t->Rows()->DeleteRows(0, 1, false);
  auto* cut = dynamic_cast<TRVUndoCellSpitHorz*>(step->Get(before + 1));
  ASSERT_NE(cut, nullptr);
  EXPECT_TRUE(cut->AffectSize);
  EXPECT_FALSE(cut->AffectWidth);
  t->EndUndoGroup();
  // Without undo nothing is recorded and removed cells are freed.
  Editor->SetUndoLimit(0);
  EXPECT_EQ(t->GetUndoItemNo(), -1);
  EditDoc()->UndoDest = udNone;
  t->Rows()->DeleteRows(0, 2, false);
  EXPECT_TRUE(TableGridIsSound(t));
}

TEST_F(TableItemTest, RowsFilledByAnApplicationAreEmptiedByUndo) {
  TRVTableItemInfo* t = AddTable(EditDoc(), 3, 2);
  t->Rows()->MergeCells(1, 0, 2, 1, true, false);
  t->DoAfterFillingRows(1, 5);
  TRVUndoInfos* step = EditDoc()->UndoList->Newest();
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->UndoType, rvutDelete);
  ASSERT_EQ(step->Count(), 1);
  auto* clear = dynamic_cast<TRVUndoCellsClear*>(step->Get(0));
  ASSERT_NE(clear, nullptr);
  EXPECT_TRUE(clear->Flag);
  EXPECT_EQ(clear->CellsList.Count(), 0);
  ASSERT_EQ(clear->RowList.Count(), 3);
  EXPECT_EQ(clear->RowList.Get(0), 1);
  EXPECT_EQ(clear->ColList.Get(0), 0);
  EXPECT_EQ(clear->RowList.Get(2), 2);
  EXPECT_EQ(clear->ColList.Get(2), 1);
  EXPECT_EQ(EditDoc()->UndoList->GroupModeCount, 0);
  // Outside an editor, and for no rows, nothing happens.
  TRVTableItemInfo* viewed = AddTable(Doc(), 2, 2);
  viewed->DoAfterFillingRows(0, 2);
  t->DoAfterFillingRows(3, 1);
  t->DoAfterFillingRows(0, 0);
  EXPECT_EQ(EditDoc()->UndoList->Count(), 1);
}

TEST_F(TableItemTest, MovingIntoAndOutOfAnUndoList) {
  TRVTableItemInfo* t = AddTable(EditDoc(), 2, 2);
  SetCellText(t->GetCells(1, 1), u"kept");
  EditDoc()->BeginUndoSequence(rvutDelete, true);
  bool full = false;
  EditDoc()->Do_DeleteItem(0, full);
  EXPECT_EQ(t->Rows()->MainRVData(), nullptr);
  TRVTableCellData* cell = t->GetCells(1, 1);
  EXPECT_NE(cell->ContainerUndoItem(), nullptr);
  EXPECT_EQ(cell->GetTable(), nullptr);
  EXPECT_EQ(cell->GetRVStyle(), nullptr);
  // The record holding the cell is kept with its rare properties but is none of them.
  TRVUndoInfo* holder = cell->ContainerUndoItem();
  cell->SetHint(u"h");
  cell->ResetProperties();
  EXPECT_EQ(cell->Hint(), u"");
  EXPECT_EQ(cell->ContainerUndoItem(), holder);
  t->MovingFromUndoList(0, EditDoc());
  EXPECT_TRUE(t->State().Contains(rvtsJustCreated));
  EXPECT_EQ(cell->GetTable(), t);
  EXPECT_EQ(cell->ContainerUndoItem(), nullptr);
  EXPECT_TRUE(TableGridIsSound(t));
  // Back in the record, as the undo list expects when it frees it.
  t->MovingToUndoList(0, EditDoc(), EditDoc()->UndoList->Newest()->Get(0));
  EditDoc()->UndoList->Clear();
}

TEST_F(TableItemTest, CopyingAnotherTablesProperties) {
  TRVTableItemInfo source(Doc()), target(Doc());
  source.SetBestWidth(-80);
  source.SetBorderWidth(3);
  source.SetCellHPadding(5);
  source.SetOpacity(40000);
  source.SetIntProp<rvtipHeadingRowCount>(2);
  source.SetColorProp<rvtcOddRowsColor>(clYellow);
  source.SetTextColSeparator(u"\t");
  source.SetOptions(TRVTableOptions{rvtoEditing});
  source.VisibleBorders()->SetLeft(false);
  target.AssignProperties(&source);
  for (const TPropInfo* p : GetPropList(TRVTableItemInfo::StaticClass())) {
    if (p->Kind == TTypeKind::tkClass) continue;
    EXPECT_EQ(GetPropValue(&target, UnicodeString(p->Name.begin(), p->Name.end())),
              GetPropValue(&source, UnicodeString(p->Name.begin(), p->Name.end())))
        << p->Name;
  }
  // The visible borders are the target's own.
  EXPECT_TRUE(target.VisibleBorders()->Left());
}

TEST_F(TableItemTest, LayoutRecordAndPageBreakOffsets) {
  TRVTableItemInfo t(3, 1, Doc());
  TRVTableItemFormattingInfo* fmt = t.GetFormattingInfo();
  fmt->RowStarts.Add(0);
  fmt->RowStarts.Add(20);
  fmt->RowStarts.Add(45);
  fmt->FHeight = 70;
  EXPECT_EQ(t.GetSoftPageBreakDY(1), 20);
  EXPECT_EQ(t.GetSoftPageBreakDY(3), 70);
  TRVTableItemFormattingInfo copy(true);
  copy.Assign(*fmt);
  EXPECT_EQ(copy.RowStarts.Count(), 3);
  EXPECT_EQ(copy.FHeight, 70);
  ASSERT_NE(copy.Rows, nullptr);
  copy.QuickClear();
  EXPECT_EQ(copy.RowStarts.Count(), 0);
}

TEST_F(TableItemTest, TheHiddenEditorLivesInsideTheOuterEditor) {
  TRVTableTemporalEditor hidden(Editor.get());
  auto* data = static_cast<TRVEditRVData*>(hidden.RVData);
  EXPECT_NE(dynamic_cast<TRVTableTemporalEditorData*>(data), nullptr);
  EXPECT_FALSE(hidden.Visible());
  EXPECT_EQ(data->GetAbsoluteParentData(), EditDoc());
  EXPECT_EQ(data->GetAbsoluteRootData(), EditDoc());
  EXPECT_EQ(data->UndoList->FRVData, EditDoc());
  EXPECT_EQ(data->RedoList->FRVData, EditDoc());
  EXPECT_EQ(hidden.LiveSpellingMode(), rvlspManualStart);
  EXPECT_EQ(hidden.GetRootWordEnumThread(), nullptr);
  EXPECT_EQ(data->GetVudizOderEzuvInterface(), nullptr);
  // Without a parent it is a document of its own (and can be freed so).
  hidden.SetParent(nullptr);
  EXPECT_EQ(data->GetAbsoluteParentData(), nullptr);
  EXPECT_EQ(data->GetAbsoluteRootData(), data);
}

}  // namespace
