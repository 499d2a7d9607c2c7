// A table cell: its defaults and what counts as content, alignment and geometry, unit conversion,
// copying attributes, what lies behind its items, and its life outside the grid.
#include <gtest/gtest.h>

#include "Graphics.h"
#include "RVFontInfo.h"
#include "RVParaInfo.h"
#include "RVTableLayout.h"
#include "TableTestDocs.h"
#include "TypInfo.h"

namespace {

// Builds small tables, sets state on a cell by hand and checks what its getters then answer.
// NewTable gives a table that is told of the fixture's document but is not added to it as an item,
// which is enough for questions about the cell itself; tests that need a real place in a document
// use AddTable instead. Heights and state flags are written directly rather than reached by
// formatting, so the expected numbers follow from the values just set. Many tests carry one cell
// from step to step, so the order of their statements matters.
class CellTest : public TableFixture {
 protected:
  // The caller owns the table, and cell pointers taken from it with GetCells are good just as long
  // as the returned pointer lives.
  std::unique_ptr<TRVTableItemInfo> NewTable(Integer Rows, Integer Cols) {
    return std::make_unique<TRVTableItemInfo>(Rows, Cols, Doc());
  }
};

TEST_F(CellTest, ANewCellHoldsOneEmptyLineAndDefaults) {
  auto t = NewTable(1, 1);
  TRVTableCellData* cell = t->GetCells(0, 0);
  ASSERT_EQ(cell->ItemCount(), 1);
  EXPECT_EQ(cell->GetItem(0)->StyleNo, 0);
  EXPECT_EQ(cell->GetItem(0)->ParaNo, 0);
  EXPECT_EQ(cell->GetItemTextW(0), u"");
  EXPECT_EQ(cell->Color(), static_cast<TColor>(0x1FFFFFFF));
  EXPECT_EQ(cell->Opacity(), 100000);
  EXPECT_EQ(cell->VAlign(), rvcVDefault);
  EXPECT_TRUE(cell->VisibleBorders()->IsAllEqual(true));
  EXPECT_EQ(cell->RowSpan(), 1);
  EXPECT_EQ(cell->ColSpan(), 1);
  EXPECT_FALSE(cell->HasData(true));
  EXPECT_FALSE(cell->HasData(false));
  // Nothing of a new cell is streamed.
  for (const TPropInfo* p : GetPropList(TRVTableCellData::StaticClass()))
    EXPECT_FALSE(IsStoredProp(cell, *p)) << p->Name;
  EXPECT_EQ(t->GetCells(0, 0)->GetTable(), t.get());
  EXPECT_FALSE(cell->SupportsPageBreaks());
}

// The argument of HasData decides whether a text style counts as content. It makes a difference in
// one case here, a lone empty line in another style: true with styles, false without.
TEST_F(CellTest, WhatCountsAsContent) {
  Style.TextStyles()->Add();
  Style.TextStyles()->Add();
  auto t = NewTable(1, 1);
  TRVTableCellData* cell = t->GetCells(0, 0);
  struct TCase {
    const char* Name;
    std::function<void(TRVTableCellData*)> Fill;
    // The expected answers of HasData(true) and HasData(false), in that order.
    bool WithStyles, WithoutStyles;
  };
  for (const TCase& c : std::vector<TCase>{
           {"an empty line in text style 3", [](TRVTableCellData* d) { SetCellText(d, u"", 3); }, true, false},
           {"an empty line with a checkpoint",
            [](TRVTableCellData* d) {
              // The cell is emptied first so that the checkpoint goes in ahead of a single empty
              // line. There is still no text, so the checkpoint alone must make both answers true.
              d->Clear();
              d->AddNamedCheckpoint(u"cp");
              d->AddNL(u"", 0, 0);
            },
            true, true},
           {"a text", [](TRVTableCellData* d) { SetCellText(d, u"x"); }, true, true},
           {"two empty lines",
            [](TRVTableCellData* d) {
              SetCellText(d, u"");
              // Neither line has text; having a second line is what counts, since one empty line
              // in the default style is no content.
              d->AddNL(u"", 0, 0);
            },
            true, true},
           {"no items", [](TRVTableCellData* d) { d->Clear(); }, false, false}}) {
    SCOPED_TRACE(c.Name);
    c.Fill(cell);
    EXPECT_EQ(cell->HasData(true), c.WithStyles);
    EXPECT_EQ(cell->HasData(false), c.WithoutStyles);
  }
}

TEST_F(CellTest, ContentProtectedFromDeletion) {
  TFontInfo* prot = Style.TextStyles()->Add();
  prot->SetProtection(TRVProtectOptions{rvprDeleteProtect});
  auto t = NewTable(1, 2);
  SetCellText(t->GetCells(0, 0), u"free");
  // Count() - 1 is the index of the style just added, the one protected from deletion. Styles are
  // given to items by index, so adding another style in between would point this cell at the wrong
  // one.
  SetCellText(t->GetCells(0, 1), u"kept", Style.TextStyles()->Count() - 1);
  EXPECT_TRUE(t->GetCells(0, 0)->CanDeleteContent());
  EXPECT_FALSE(t->GetCells(0, 1)->CanDeleteContent());
}

// The cell keeps rvcVDefault through the first two checks, so GetRealVAlign has to look at the
// row; once the cell gets an alignment of its own, the offsets follow that one.
TEST_F(CellTest, VerticalAlignmentAndItsOffset) {
  auto t = NewTable(1, 1);
  TRVTableCellData* cell = t->GetCells(0, 0);
  // A new row aligns to the top; a row without its own alignment centres.
  EXPECT_EQ(cell->GetRealVAlign(), rvcTop);
  t->Rows()->Get(0)->SetVAlign(rvcVDefault);
  EXPECT_EQ(cell->GetRealVAlign(), rvcMiddle);
  // Both heights are set by hand with no layout afterwards, since formatting would replace them.
  cell->FHeight = 101;
  cell->DocumentHeight = 50;
  struct TCase {
    TRVCellVAlign Align;
    Integer Offset;
  };
  // The free height comes to 49, two less than the plain difference 101 - 50 = 51. Top uses none
  // of it, middle takes 49 / 2 = 24 with the half dropped, and bottom takes all 49.
  for (const TCase& c : {TCase{rvcTop, 0}, TCase{rvcMiddle, 24}, TCase{rvcBottom, 49}}) {
    SCOPED_TRACE(c.Align);
    cell->SetVAlign(c.Align);
    EXPECT_EQ(cell->GetExtraVOffs(), c.Offset);
  }
  // The cell is still aligned to the bottom from the last round, where the offset was 49, so the 0
  // is due to the rotation.
  cell->SetRotation(rvrot90);
  EXPECT_EQ(cell->GetExtraVOffs(), 0);
}

TEST_F(CellTest, HeightsAndMinimumWidths) {
  TParaInfo* indented = Style.ParaStyles()->Add();
  indented->SetLeftIndent(10);
  indented->SetRightIndent(5);
  indented->SetFirstIndent(20);
  auto t = NewTable(1, 1);
  TRVTableCellData* cell = t->GetCells(0, 0);
  cell->Clear();
  cell->AddNL(u"", 0, Style.ParaStyles()->Count() - 1);
  // With no text the paragraph's indents are all that is left: 10 left + 5 right + 20 first line =
  // 35.
  EXPECT_EQ(cell->GetMinWidth(nullptr, nullptr), 35);
  cell->DocumentHeight = 40;
  EXPECT_EQ(cell->GetCellHeight(), 40);
  // The best height acts as a minimum: the larger of it and the document's height wins, so 60
  // beats 40, while 30 below gives way to 40.
  cell->SetBestHeight(60);
  EXPECT_EQ(cell->GetCellHeight(), 60);
  cell->SetBestHeight(30);
  EXPECT_EQ(cell->GetCellHeight(), 40);
  // With this option the content no longer pushes the cell taller, so the best height of 30 holds
  // although the document needs 40.
  t->SetOptions(t->Options() + rvtoIgnoreContentHeight);
  EXPECT_EQ(cell->GetCellHeight(), 30);
}

TEST_F(CellTest, UnitConversionKeepsPercentages) {
  auto t = NewTable(1, 1);
  TRVTableCellData* cell = t->GetCells(0, 0);
  // A negative best width is a percentage, here 30%, and has no unit to convert. The height is a
  // length: 20 pixels at 15 twips each make 300.
  cell->SetBestWidth(-30);
  cell->SetBestHeight(20);
  cell->ConvertToDifferentUnits(rvstuPixels, rvstuTwips, false);
  EXPECT_EQ(cell->BestWidth(), -30);
  EXPECT_EQ(cell->BestHeight(), 300);
  cell->SetBestWidth(10);
  // This converts the height a second time too, although it is already in twips, so just the width
  // is checked: 10 * 15 = 150.
  cell->ConvertToDifferentUnits(rvstuPixels, rvstuTwips, false);
  EXPECT_EQ(cell->BestWidth(), 150);
}

TEST_F(CellTest, CopyingAttributesDividesSizes) {
  auto t = NewTable(1, 2);
  TRVTableCellData* source = t->GetCells(0, 0);
  TRVTableCellData* target = t->GetCells(0, 1);
  source->SetColor(clRed);
  source->SetHint(u"hint");
  source->SetTag(u"tag");
  source->SetRotation(rvrot180);
  source->VisibleBorders()->SetLeft(false);
  source->SetBestHeight(31);
  // Widths are divided by 3 and heights by 2, as when a cell is split. Integer division drops the
  // fraction towards zero, for percentages too: 100 / 3 = 33, -50 / 3 = -16, 31 / 2 = 15.
  for (auto [width, expected] : {std::pair{100, 33}, std::pair{-50, -16}}) {
    source->SetBestWidth(width);
    target->AssignAttributesFrom(source, true, 3, 2);
    EXPECT_EQ(target->BestWidth(), expected);
    EXPECT_EQ(target->BestHeight(), 15);
  }
  EXPECT_EQ(target->Color(), clRed);
  EXPECT_EQ(target->Hint(), u"hint");
  EXPECT_EQ(target->Tag(), u"tag");
  EXPECT_EQ(target->Rotation(), rvrot180);
  EXPECT_FALSE(target->VisibleBorders()->Left());
  EXPECT_EQ(target->RowSpan(), 1);
  // Without sizes the target keeps its own.
  source->SetBestWidth(7);
  // The -16 is left from the last round of the loop; the source's new width of 7 must not reach
  // the target.
  target->AssignAttributesFrom(source, false, 1, 1);
  EXPECT_EQ(target->BestWidth(), -16);
}

// What few cells set lives apart from the cell and is made only when a property leaves its
// default: setting a default makes nothing, and resetting the properties frees it again, but not
// the sub-document chosen inside the cell, which is no property.
TEST_F(CellTest, RarePropertiesAreMadeWhenSet) {
  auto t = NewTable(1, 1);
  TRVTableCellData* cell = t->GetCells(0, 0);
  EXPECT_EQ(cell->FExtras, nullptr);
  // Each value set from here on is the property's default, so none of these calls may allocate the
  // extras.
  cell->SetBorderColor(clNone);
  cell->SetBorderLightColor(clNone);
  cell->SetOpacity(100000);
  cell->SetRotation(rvrotNone);
  cell->SetCellOptions({});
  cell->SetHint(u"");
  cell->SetTag(u"");
  cell->SetBackgroundImageFileName(u"");
  cell->SetBackgroundStyle(rvbsColor);
  EXPECT_EQ(cell->FExtras, nullptr);

  using TCellTest = std::function<bool(TRVTableCellData*)>;
  struct TCase {
    const char* Name;
    std::function<void(TRVTableCellData*)> Set;
    TCellTest IsSet;
  };
  for (const TCase& c : std::vector<TCase>{
           {"border colour", [](TRVTableCellData* d) { d->SetBorderColor(clRed); },
            [](TRVTableCellData* d) { return d->BorderColor() == clRed; }},
           {"light border colour", [](TRVTableCellData* d) { d->SetBorderLightColor(clBlue); },
            [](TRVTableCellData* d) { return d->BorderLightColor() == clBlue; }},
           {"opacity", [](TRVTableCellData* d) { d->SetOpacity(0); },
            [](TRVTableCellData* d) { return d->Opacity() == 0; }},
           {"rotation", [](TRVTableCellData* d) { d->SetRotation(rvrot90); },
            [](TRVTableCellData* d) { return d->Rotation() == rvrot90 && d->GetRotation() == rvrot90; }},
           {"options", [](TRVTableCellData* d) { d->SetCellOptions({rvtcoReverseLineOrder}); },
            [](TRVTableCellData* d) { return d->IsLineOrderReversed(); }},
           {"hint", [](TRVTableCellData* d) { d->SetHint(u"h"); },
            [](TRVTableCellData* d) { return d->Hint() == u"h" && d->GetItemHint(d, 0, {}) == u"h"; }},
           {"tag", [](TRVTableCellData* d) { d->SetTag(u"t"); },
            [](TRVTableCellData* d) { return d->Tag() == u"t" && d->IsTagStored(); }},
           {"picture file name", [](TRVTableCellData* d) { d->SetBackgroundImageFileName(u"a.png"); },
            [](TRVTableCellData* d) { return d->BackgroundImageFileName() == u"a.png"; }},
           {"background style", [](TRVTableCellData* d) { d->SetBackgroundStyle(rvbsTiled); },
            [](TRVTableCellData* d) { return d->BackgroundStyle() == rvbsTiled && d->GetBackground(); }},
       }) {
    // Each round ends with FExtras null again, so every property has to make the extras by itself
    // and cannot lean on the case before. IsSet is asked again after the reset, so it must be
    // false for the default value.
    c.Set(cell);
    EXPECT_TRUE(c.IsSet(cell)) << c.Name;
    EXPECT_NE(cell->FExtras, nullptr) << c.Name;
    cell->ResetProperties();
    EXPECT_FALSE(c.IsSet(cell)) << c.Name;
    EXPECT_EQ(cell->FExtras, nullptr) << c.Name;
  }

  TRVTableItemInfo inner(1, 1, cell);
  TRVTableCellData* chosen = inner.GetCells(0, 0);
  // Extras() makes the block when there is none, as after the loop above. The next line can then
  // go through FExtras directly; swapping the two would dereference null.
  cell->Extras().ChosenRVData = chosen;
  cell->FExtras->ChosenItem = &inner;
  // The hint gives the reset something to clear, which shows that it empties the properties while
  // keeping the block for the chosen table.
  cell->SetHint(u"h");
  cell->ResetProperties();
  EXPECT_EQ(cell->Hint(), u"");
  EXPECT_EQ(cell->GetChosenRVData(), chosen);
  EXPECT_EQ(cell->GetChosenItem(), &inner);
  // The extras hold plain pointers to the local inner table, which is destroyed before the outer
  // table and its cell. They are dropped here while inner still exists.
  cell->FExtras.reset();
}

// While a table is laid out its cells share what the document above answers. A table in no
// document has nothing above it: each of its cells is its own root.
TEST_F(CellTest, WhatCellsShareWhileTheirTableIsLaidOut) {
  TRVTableItemInfo lone(1, 2, nullptr);
  TRVTableItemInfo* placed = AddTable(Doc(), 1, 2);
  // The shared answers are in force until this goes out of scope at the end of the test. The lone
  // table is asked first and the placed one after it in the same pass, so an answer kept for one
  // table must not be given to the other, nor the first lone cell be named as root of the second.
  TRVTableFormatPassScope pass;
  for (Integer c = 0; c < 2; ++c) {
    TRVTableCellData* cell = lone.GetCells(0, c);
    EXPECT_EQ(cell->GetAbsoluteRootData(), cell) << c;
    EXPECT_EQ(cell->GetRootProperties(), nullptr) << c;
  }
  for (Integer c = 0; c < 2; ++c) {
    TRVTableCellData* cell = placed->GetCells(0, c);
    EXPECT_EQ(cell->GetAbsoluteRootData(), Doc()) << c;
    EXPECT_EQ(cell->GetRootProperties(), Doc()->GetRootProperties()) << c;
    EXPECT_EQ(cell->GetRVStyle(), &Style) << c;
  }
}

TEST_F(CellTest, WhatLiesBehindAnItem) {
  TParaInfo* yellow = Style.ParaStyles()->Add();
  yellow->Background()->SetColor(clYellow);
  auto t = NewTable(1, 1);
  TRVTableCellData* cell = t->GetCells(0, 0);
  TRVGraphicInterface* gi = Style.GraphicInterface();
  const TRect r(0, 0, 10, 10);
  TColor color = clNone;
  TBitmap* bmp = nullptr;
  // Starts as true so that the false expected below must have been written by the call.
  bool useBitmap = true;

  // An opaque paragraph background is all there is to see.
  cell->Clear();
  cell->AddNL(u"x", 0, Style.ParaStyles()->Count() - 1);
  // GetItemBackground answers in two ways: false with a plain colour in color, or true with
  // useBitmap set and a picture in bmp for the caller to draw.
  EXPECT_FALSE(cell->GetItemBackground(0, r, false, color, bmp, useBitmap, gi, false, false, 0));
  EXPECT_FALSE(useBitmap);
  EXPECT_EQ(color, clYellow);
  EXPECT_EQ(bmp, nullptr);

  // A completely selected cell shows the selection colour.
  SetCellText(cell, u"x");
  // The flag is set directly instead of making a selection, and is taken off again below, or the
  // selection colour would hide the colours tested next.
  cell->State.Include(rvstCompletelySelected);
  cell->GetItemBackground(0, r, false, color, bmp, useBitmap, gi, false, false, 0);
  EXPECT_FALSE(useBitmap);
  EXPECT_EQ(color, cell->GetActualColor(Style.SelColor()));
  cell->State.Exclude(rvstCompletelySelected);

  // A half-transparent red cell in an opaque white table: pink.
  t->SetColorProp<rvtcColor>(clWhite);
  cell->SetColor(clRed);
  cell->SetOpacity(50000);
  EXPECT_TRUE(cell->GetItemBackground(0, r, false, color, bmp, useBitmap, gi, false, false, 0));
  ASSERT_TRUE(useBitmap);
  ASSERT_NE(bmp, nullptr);
  // White under red at 50000 of 100000: red stays 255, as both colours have it in full, while
  // green and blue are halfway between 255 and 0, at 127.5. Either rounding is accepted.
  const COLORREF px = bmp->Canvas()->GetPixel(5, 5);
  EXPECT_EQ(GetRValue(px), 255);
  EXPECT_TRUE(GetGValue(px) == 127 || GetGValue(px) == 128) << int(GetGValue(px));
  EXPECT_TRUE(GetBValue(px) == 127 || GetBValue(px) == 128) << int(GetBValue(px));
  // The caller owns the bitmap it was given, so the test frees it and clears the pointer before
  // the next call.
  delete bmp;

  // An opaque cell colour: no bitmap.
  bmp = nullptr;
  cell->SetOpacity(100000);
  EXPECT_FALSE(cell->GetItemBackground(0, r, false, color, bmp, useBitmap, gi, false, false, 0));
  EXPECT_EQ(color, clRed);
}

TEST_F(CellTest, DocumentQuestionsOfACellInATable) {
  TRVTableItemInfo* t = AddTable(Doc(), 2, 2);
  TRVTableCellData* cell = t->GetCells(1, 0);
  cell->SetHint(u"cell hint");
  // A value that is no item number, so the 0 checked below must have been written by
  // GetParentInfo. It is the table's own index in the document.
  Integer parentItemNo = -2;
  std::unique_ptr<TRVStoreSubRVData> location;
  cell->GetParentInfo(parentItemNo, location);
  EXPECT_EQ(parentItemNo, 0);
  // The location comes back as a general type; for a cell it must be the table's kind, which
  // carries the row and column.
  auto* where = dynamic_cast<TRVTableStoreSubRVData*>(location.get());
  ASSERT_NE(where, nullptr);
  EXPECT_EQ(where->Row, 1);
  EXPECT_EQ(where->Col, 0);
  // The cell passes on the viewer's options except this one, which must be masked out even when
  // the viewer has it.
  Viewer->SetOptions(Viewer->Options() + rvoClientTextWidth);
  EXPECT_FALSE(cell->GetOptions().Contains(rvoClientTextWidth));
  EXPECT_EQ(cell->GetParentData(), Doc());
  EXPECT_EQ(cell->GetRVStyle(), &Style);
  EXPECT_FALSE(cell->KeepTogether());
  // The cell's answer follows its row, so it changes without the cell being touched.
  t->Rows()->Get(1)->SetKeepTogether(true);
  EXPECT_TRUE(cell->KeepTogether());
  EXPECT_EQ(cell->GetItemHint(cell, 0, {}), u"cell hint");
}

// A cell outside any table stores its background; a cell held by an undo record answers for the
// editor's document and never reaches the table it came from, which may be gone.
TEST_F(CellTest, CellsOutsideTheGrid) {
  TRVTableCellData lone(nullptr);
  EXPECT_EQ(lone.GetTable(), nullptr);
  TBitmap picture(4, 4);
  lone.SetBackgroundStyle(rvbsTiled);
  lone.SetBackgroundImage(&picture);
  EXPECT_EQ(lone.BackgroundStyle(), rvbsTiled);
  EXPECT_TRUE(lone.HasBackgroundImage());
  lone.SetBackgroundStyle(rvbsColor);
  lone.SetBackgroundImage(nullptr);
  EXPECT_EQ(lone.BackgroundImage(), nullptr);

  TRVTableItemInfo* t = AddTable(EditDoc(), 2, 1);
  SetCellText(t->GetCells(0, 0), u"removed");
  // The pointer stays good after the row is deleted because the undo record takes the cell over
  // instead of freeing it.
  TRVTableCellData* held = t->GetCells(0, 0);
  TRVUndoInfos* step = OpenUndoStep();
  t->Rows()->DeleteRows(0, 1, false);
  // Ends the recording, so that deleting the table below adds nothing to the undo list; the check
  // that step is still the newest relies on this.
  EditDoc()->UndoDest = udNone;
  ASSERT_EQ(held->GetTable(), nullptr);
  ASSERT_NE(held->ContainerUndoItem(), nullptr);
  EXPECT_EQ(held->ContainerUndoItem()->GetUndoListOwnerRVData(), EditDoc());
  // The table goes; the record and its cell stay in the undo list.
  EditDoc()->DeleteItems(0, 1);
  ASSERT_EQ(EditDoc()->ItemCount(), 0);
  EXPECT_EQ(held->GetTable(), nullptr);
  // These two answers would have to come by way of a table, so a held cell gives null, while its
  // options below still come from the editor through the undo record.
  EXPECT_EQ(held->GetSeqList(false), nullptr);
  EXPECT_EQ(held->GetRVStyle(), nullptr);
  Editor->SetOptions(Editor->Options() + rvoClientTextWidth + rvoShowItemHints);
  EXPECT_TRUE(held->GetOptions().Contains(rvoShowItemHints));
  EXPECT_FALSE(held->GetOptions().Contains(rvoClientTextWidth));
  EXPECT_EQ(TableCellText(held), "removed");
  ASSERT_EQ(step, EditDoc()->UndoList->Newest());
  // The cell lives in the undo list, so held must not be used after this.
  EditDoc()->UndoList->Clear();
}

}  // namespace
