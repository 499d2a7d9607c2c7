// How the cost of a keystroke that grows the edited row grows with the table: a paragraph break
// and the Backspace that joins the paragraphs again, typed in the middle row of a table of 3
// columns and of ten times as many rows. Only the edited row is laid out again and the rows after
// it move: ten times the rows must cost far less than ten times the time.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "RVTableInplaceEdit.h"
#include "engine/tables/TableTestDocs.h"
#include "GrowthCheck.h"

namespace {

// An editor holding a table of Rows x 3 cells with a short text each, a cell editor open on the
// middle row's second cell with the caret between two words.
struct TGrowthTable {
  explicit TGrowthTable(TRVStyle& Style, Integer Rows) {
    Editor.SetStyle(&Style);
    // A low editor: painting what is shown costs little beside the layout.
    Editor.SetBounds(0, 0, 600, 60);
    auto owned = std::make_unique<TRVTableItemInfo>(Rows, 3, Editor.RVData);
    for (Integer r = 0; r < Rows; ++r)
      for (Integer c = 0; c < 3; ++c) owned->GetCells(r, c)->SetItemTextW(0, u"Cell words " + IntToStr(r * 3 + c));
    Table = owned.get();
    Editor.AddNL(u"before", 0, 0);
    Editor.RVData->AddItem(u"", std::move(owned));
    Editor.AddNL(u"after", 0, 0);
    Editor.Format();
    Table->EditCell(Rows / 2, 1);
    Cell = dynamic_cast<TRVTableInplaceEdit*>(Table->FInplaceEditor);
  }
  void Press(Word Vk) {
    Word key = Vk;
    Cell->KeyDown(key, {});
  }
  // A paragraph break after "Cell " and the Backspace that takes it back, Count times.
  void Type(int Count) {
    TRVEditRVData* data = Cell->EditData();
    for (int i = 0; i < Count; ++i) {
      data->SetSelectionBounds(0, 6, 0, 6);
      Press(VK_RETURN);
      Press(VK_BACK);
    }
  }

  RUrozEzadEdit Editor{nullptr};
  TRVTableItemInfo* Table = nullptr;
  TRVTableInplaceEdit* Cell = nullptr;
};

class CellTypingGrowthTest : public TableFixture {};

TEST_F(CellTypingGrowthTest, GrowingARowCostsLittleMoreInTenTimesTheRows) {
  std::map<int, std::unique_ptr<TGrowthTable>> tables;
  Integer heights[2] = {0, 0};
  const double ratio = GrowthRatio(
      [&](int n) {
        std::unique_ptr<TGrowthTable>& t = tables[n];
        if (!t) {
          t = std::make_unique<TGrowthTable>(Style, n);
          // The first keystroke places every cell that the layout before it placed.
          t->Type(1);
        }
        if (!t->Cell) return 0.0;
        const Integer rowsAlone = t->Table->InplaceRowLayouts;
        const double s = SecondsOf([&] { t->Type(10); });
        // Every keystroke laid out the edited row alone.
        EXPECT_EQ(t->Table->InplaceRowLayouts - rowsAlone, 20);
        heights[n > 300] = t->Table->GetFormattingInfo()->FHeight;
        return s;
      },
      300);
  ASSERT_NE(tables[300]->Cell, nullptr);
  EXPECT_GT(heights[1], heights[0]);
  // Laying the whole table out again gives about 6 (the rest of a keystroke stays the same).
  EXPECT_LT(ratio, 3.0) << "a row's growth costs in proportion to the table's rows";
}

}  // namespace
