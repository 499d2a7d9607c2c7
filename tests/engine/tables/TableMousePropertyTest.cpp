// Random rule drags through the document's mouse handling on random tables in an editor (pixel
// and percentage columns, merged cells ending at the dragged rule, the right and bottom borders,
// both directions, with and without Shift): each drag leaves at most one undo step, of the
// resize kind; its undo gives the RVF bytes from before, its redo those from after, and the
// layout after each equals a fresh format. The seed is fixed (TABLE_MOUSE_SEED and
// TABLE_MOUSE_CASES change it and the number of tables of a seed; TABLE_MOUSE_SEEDS=a-b runs seeds
// a to b).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "RandomSeeds.h"
#include "TableTestDocs.h"
#include "engine/editing/EditTestDocs.h"

namespace {

class TableMousePropertyTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    Editor->SetBounds(0, 0, 700, 400);
  }
  // A document event at a point of the table.
  void Send(TRVTableItemInfo* T, int Kind, Integer X, Integer Y, TShiftState Shift) {
    TRVEditRVData* d = EditDoc();
    const Integer di = T->DrawItemNo;
    const Integer cx = X + d->DrawItems[di]->Left - d->GetHOffs(), cy = Y + d->GetTransformedDItemTop(di) - d->GetVOffs();
    if (Kind == 0)
      d->MouseDown(mbLeft, Shift, cx, cy);
    else if (Kind == 1)
      d->MouseMove(Shift, cx, cy);
    else
      d->MouseUp(mbLeft, Shift, cx, cy);
  }
};

TEST_F(TableMousePropertyTest, RandomRuleDragsAreOneUndoStepEach) {
  const char* casesText = std::getenv("TABLE_MOUSE_CASES");
  const int caseCount = casesText ? std::atoi(casesText) : 10;
  for (const unsigned seed : RandomRunSeeds("TABLE_MOUSE_SEED", 6141u)) {
    std::mt19937 rng(seed);
    auto rnd = [&](Integer lo, Integer hi) { return std::uniform_int_distribution<Integer>(lo, hi)(rng); };
    const char16_t* words[] = {u"x", u"two words", u"a longer text that wraps in a narrow cell", u""};
    TTableBeepCounter quiet;
    int resized = 0;
    for (int k = 0; k < caseCount; ++k) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " case " << k);
      EditDoc()->Clear();
      EditDoc()->UndoList->Clear();
      EditDoc()->RedoList->Clear();
      const Integer rows = rnd(1, 4), cols = rnd(1, 4);
      auto owned = std::make_unique<TRVTableItemInfo>(rows, cols, EditDoc());
      TRVTableItemInfo* t = owned.get();
      if (rnd(0, 2) == 0) t->SetBestWidth(rnd(0, 1) ? 400 : -80);
      t->FCellBorderWidth = rnd(0, 2);
      t->FCellHSpacing = rnd(0, 4);
      t->FCellVSpacing = rnd(0, 4);
      for (Integer c = 0; c < cols; ++c) {
        // Pixel, percentage or automatic columns.
        const int kind = rnd(0, 2);
        const TRVHTMLLength w = kind == 0 ? rnd(20, 90) : kind == 1 ? -rnd(10, 40) : 0;
        for (Integer r = 0; r < rows; ++r) {
          t->GetCells(r, c)->SetBestWidth(w);
          SetCellText(t->GetCells(r, c), words[rnd(0, 3)]);
        }
      }
      if (rnd(0, 1) && (rows > 1 || cols > 1)) {
        const Integer top = rnd(0, rows - 1), left = rnd(0, cols - 1);
        t->Rows()->MergeCells(top, left, rnd(1, cols - left), rnd(1, rows - top), true, false);
      }
      ASSERT_TRUE(TableGridIsSound(t));
      EditDoc()->AddItem(u"", std::move(owned));
      EditDoc()->AddNL(u"after", 0, 0);
      Editor->Format();
      for (int drag = 0; drag < 6; ++drag) {
        TRVTableItemFormattingInfo* f = t->GetFormattingInfo();
        const bool vertical = rnd(0, 1) == 1;
        const Integer n = vertical ? cols : rows;
        const Integer rule = rnd(1, n);
        // The rule's own position, on the top (left) border, outside every cell.
        Integer min = 0, at = -1, probe = 0;
        for (Integer v = 0; v <= (vertical ? f->FWidth : f->FHeight); ++v) {
          const Integer found = vertical ? t->GetVerticalRuleNo(v, min, probe, true)
                                         : t->GetHorizontalRuleNo(v, min, probe, true);
          if (found == rule) {
            at = v;
            break;
          }
        }
        const Integer delta = rnd(-70, 70) * (rnd(0, 4) == 0 ? 0 : 1);
        TShiftState shift;
        if (rnd(0, 1)) shift.Include(ssShift);
        // Columns (rows) of no width put their rules in one place, where the first of them
        // is the one the mouse takes: the others are not drawn apart.
        if (at < 0) continue;
        SCOPED_TRACE(testing::Message() << "drag " << drag << (vertical ? " column" : " row") << " rule " << rule
                                        << " at " << at << " by " << delta
                                        << (shift.Contains(ssShift) ? " shift" : ""));
        const std::string before = SaveRVFText(*EditDoc());
        const Integer steps = EditDoc()->UndoList->Count();
        const Integer x = vertical ? at : 1, y = vertical ? 1 : at;
        TShiftState held = shift;
        held.Include(ssLeft);
        Send(t, 0, x, y, held);
        ASSERT_TRUE(t->IsDraggingRule(EditDoc()));
        Send(t, 1, vertical ? x + delta / 2 : x, vertical ? y : y + delta / 2, held);
        Send(t, 1, vertical ? x + delta : x, vertical ? y : y + delta, held);
        Send(t, 2, vertical ? x + delta : x, vertical ? y : y + delta, shift);
        EXPECT_FALSE(t->IsDraggingRule(EditDoc()));
        EXPECT_EQ(EditDoc()->CaptureMouseItem(), nullptr);
        EXPECT_EQ(EditDoc()->UndoList->GroupModeCount, 0);
        const Integer made = EditDoc()->UndoList->Count() - steps;
        ASSERT_LE(made, 1);
        if (made == 1) {
          EXPECT_EQ(EditDoc()->UndoList->CurrentUndoType(), rvutResize);
          ++resized;
        }
        EXPECT_TRUE(TableGridIsSound(t));
        EXPECT_EQ(EditReplayFault(*EditDoc(), before, made, "the drag"), "");
      }
    }
    // The random cases did resize something.
    EXPECT_GT(resized, 0) << "seed " << seed;
  }
}

}  // namespace
