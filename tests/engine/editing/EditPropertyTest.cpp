// The edit property: random documents, random edit steps (the undoable primitives, the editing
// document's operations and the editor's public calls), each one undo step. After each step the
// document keeps its invariants; Undo gives back the document as it was (its RVF text), Redo the
// document after the step; after every replay the draw items are those of a fresh format, and
// the whole document was formatted only when a record asked for it. The layout that an edit
// leaves (the draw items, the numbers the notes and list markers show) is that of a second editor
// that loads the saved RVF and formats it whole, and that RVF reloads to the same bytes; the
// layout after its undo is the one before the edit, after its redo the one after it. At the end,
// undoing every step gives the first document back and redoing them all the last one.
//
// Every step draws from a generator of its own (seeded by the seed and the step's number), so a
// failing run can be replayed with steps left out: a failure is shrunk to the shortest list of
// steps that still fails, which is printed as a case for the table below. The runner and its
// settings (EDIT_PROPERTY_SEED, _SEEDS, _STEPS, _ONLY, _TRACE, _COUNTS) are in
// EditPropertyRunner.h; the runs with long blocks and tables are in tests/engine/editing_tables.
//
// CI runs fixed seeds.
#include <gtest/gtest.h>

#include "EditPropertyRunner.h"

namespace {

class EditPropertyTest : public EditPropertyRunner {};

// CI: seeds 1 to 216 (200 and more that pass) in blocks of 27, so that the blocks run side by
// side, 50 steps each.
class EditPropertyBlock : public EditPropertyTest, public ::testing::WithParamInterface<Integer> {};

TEST_P(EditPropertyBlock, RandomStepsAreUndoneAndRedoneExactly) {
  const Integer steps = EditPropertyEnvNumber("EDIT_PROPERTY_STEPS", 50);
  Integer from = 1 + GetParam() * 27, to = from + 26;
#ifdef RV_SANITIZED_TESTS
  // Under the sanitizers a seed costs some twenty times more and the blocks run one after the
  // other: there they look for memory faults in the first seeds of each block; the optimised build
  // runs every seed.
  to = from + 1;
#endif
  // Every operation was drawn, and had a place, many times.
  if (RunSeeds(GetParam(), from, to, steps) >= 27)
    for (const TEditOperation& op : Ops)
      if (op.Weight >= 2) { EXPECT_GE(Applied[op.Name], 1) << op.Name; }
}

INSTANTIATE_TEST_SUITE_P(Seeds, EditPropertyBlock, ::testing::Range<Integer>(0, 8));

// Shrunk failures that the runs above once found: a seed and the steps that showed the fault. A
// seed replays its steps through the weights of the operation table: an operation added or a
// weight changed points every seed at other steps, and then these cases must be found again (the
// fault put back, the runs surveyed, the failures shrunk).
TEST_F(EditPropertyTest, ShrunkCasesHold) {
  struct TCase {
    uint32_t Seed;
    std::vector<Integer> Steps;
  };
  const std::vector<TCase> cases = {
      // A list marker put before a paragraph start that cleared the text flow: the item after the
      // marker kept the clearing, which only a paragraph start may carry.
      {3, {0, 1, 2, 3, 4, 6, 7, 8, 11, 12, 18, 19, 23}},
      // A pasted range whose first item cleared the text flow, continuing the caret's paragraph.
      {30, {4, 11, 13, 14, 17, 18, 21, 23, 24, 25}},
      // A range pasted before a picture whose first item carried a checkpoint: the reader gave the
      // checkpoint to the item it had handed to the editor, which may have freed or joined it, so
      // a linked checkpoint was replaced and freed while still linked.
      {789, {2, 3, 4, 5, 6, 7, 10, 12, 17, 18, 19, 21, 23}},
      // A note's reference measured in a text style that the style sheet then changed: it kept
      // its old size.
      {164, {0}},
      // Undo of a deletion put a paragraph start back before lines that, at that moment of the
      // undo, still had the style of the paragraph they had been joined from, and restyled them
      // as if it had split a paragraph: nothing gave them their style back.
      {631, {3, 6, 8, 14, 15, 19, 27, 28, 29, 30, 35, 39, 40, 41}},
      // Shift+Enter before a tab that started a paragraph with a page break: the tab became a
      // line of the new empty paragraph and kept the page break, which the RVF reader drops
      // from a line (the saved file read back to other bytes, the tab a line lower).
      {122, {5, 6, 9, 11, 12, 13, 14, 21, 25, 26}},
      // A pasted range that ended at a list marker (the selection ended at the marker), pasted
      // before a line-break line: the marker was left alone on its line, the line kept the
      // caret's paragraph style.
      {580, {1, 2, 3}},
      // A dropped copy of a selection that began on the empty line-break line of a list
      // paragraph: saved with the paragraph's marker before that line, it read back as a marker
      // alone on its line.
      {403, {6, 9, 12, 20, 21, 27, 31}},
      // A paragraph dropped into a line whose paragraph held the document's width through a
      // picture on a later line: that line went to the dropped paragraph and its style, which
      // made the document narrower, but only the caret's item was measured before the drop.
      {784, {0, 5, 6}},
      // A dropped copy with sequence items renumbered the ones after it, whose wider numbers made
      // a line wider than the document: only their paragraphs were formatted again.
      {383, {5, 9, 18, 20, 21, 32, 34, 35, 39}},
      // A selection deleted from an empty line-break line into a paragraph that began with a
      // page break: what was left of that paragraph became a line of the one before and kept
      // the page break, which the RVF reader drops from a line.
      {860, {0, 1, 2, 5, 6}},
      // A fragment copied after a picture that ended a list paragraph, pasted into the empty line
      // that Enter made: the fragment's marker was followed by a paragraph start, and stayed alone.
      {3, {3}},
      // A list fragment pasted into text: the editor dropped the marker and refused the rest.
      {8, {12}},
      // A nested step that set a document property and deleted the last paragraphs, redone: the
      // property's record, which refers to no item, started the step's range at the first item,
      // and the range ended short of the items removed, so their lines stayed on screen.
      {116, {9, 10, 11, 12, 14}},
      // A copied range with a checkpoint after its last item, pasted over a selection that reached
      // the document's end: the checkpoint became the document's end checkpoint, outside the
      // paste's undo step.
      {14, {11}},
      // The same pasted before the document's last item, which took the fragment's first text:
      // the read ended at the document's end, and the checkpoint stayed there.
      {164, {1, 2, 3, 4, 5, 6, 11, 12}},
  };
  for (const TCase& k : cases) Check(k.Seed, 0, k.Steps);
}

}  // namespace
