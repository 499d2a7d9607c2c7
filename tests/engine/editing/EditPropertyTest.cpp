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

// Shrunk failures that these runs once found (see TShrunkCase).
TEST_F(EditPropertyTest, ShrunkCasesHold) {
  CheckShrunkCases({
      // A list applied to paragraphs, one of which cleared the text flow: the item after its new
      // marker kept the clearing, which only a paragraph start may carry.
      {449, {1, 7, 23}, "apply list style", "list operation 0"},
      // A pasted range whose first item started a paragraph with a page break, continuing the
      // caret's paragraph: it kept the page break, which only a paragraph start may carry (the
      // saved file read back to other bytes); the same dropped.
      {823, {0, 1, 6, 7, 8, 10}, "copy and paste", ""},
      {957, {0, 1, 2, 4, 8, 9, 11, 12, 13, 21}, "drag and drop", ""},
      // A range whose first item carried a checkpoint, pasted where the editor joined that item to
      // the caret's, which held a checkpoint of its own: the reader put the read one on the item
      // and freed the linked one, still in the chain.
      {327, {0, 2, 8, 15, 17, 24}, "copy and paste", ""},
      // A note's reference measured in a text style that the style sheet then changed: it kept
      // its old size.
      {619, {0}, "style sheet", ""},
      // Undo of a deletion put a paragraph start back before lines that, at that moment of the
      // undo, still had the style of the paragraph they had been joined from, and restyled them
      // as if it had split a paragraph: nothing gave them their style back.
      {285, {4, 5}, "editor calls", "editor call 9"},
      // Shift+Enter before the first item of a paragraph that began with a page break: that item
      // became a line of the new empty paragraph and kept the page break, which the RVF reader
      // drops from a line (the saved file read back to other bytes).
      {574, {0, 1, 3, 12, 13, 18, 19, 20, 22, 24, 44}, "enter", "enter+modifier"},
      // A fragment pasted into a line whose paragraph held the document's width through a later
      // line: that line went to the pasted paragraph and its style, which made the document
      // narrower, but only the caret's item was measured before the paste.
      {79, {0, 1, 2, 11, 12, 13, 14, 16, 17, 18, 21, 23, 28, 32, 34, 35, 37, 42, 44}, "paste a list fragment", ""},
      // A pasted copy with notes renumbered the ones after it, whose wider numbers made a line
      // wider than the document: only their paragraphs were formatted again.
      {237, {8, 11, 14, 16, 21, 24, 25, 26, 27, 28}, "copy and paste", ""},
      // A selection deleted from an empty line-break line into a paragraph that began with a
      // page break: what was left of that paragraph became a line of the one before and kept
      // the page break, which the RVF reader drops from a line.
      {69, {0, 2, 3, 5, 6, 9, 13, 14, 20, 25, 27}, "delete the selection", ""},
      // A fragment copied after a picture that ended a list paragraph, pasted into the empty line
      // that Enter made: the fragment's marker was followed by a paragraph start, and stayed alone.
      {3, {3}, "paste a list fragment", "enter after"},
      // A list fragment pasted into text: the editor dropped the marker and refused the rest.
      {8, {12}, "paste a list fragment", ""},
      // A nested step that set a document property and deleted the last paragraphs, redone: the
      // property's record, which refers to no item, started the step's range at the first item,
      // and the range ended short of the items removed, so their lines stayed on screen.
      {116, {9, 10, 11, 12, 14}, "nested step", "delete paragraphs"},
      // A copied range with a checkpoint after its last item, pasted over a selection that reached
      // the document's end: the checkpoint became the document's end checkpoint, outside the
      // paste's undo step.
      {14, {11}, "copy and paste", ""},
      // The same pasted before the document's last item, which took the fragment's first text:
      // the read ended at the document's end, and the checkpoint stayed there.
      {164, {1, 2, 3, 4, 5, 6, 11, 12}, "copy and paste", ""},
      // A fragment that ended with a break, pasted before an empty text that went on with a tab
      // on the caret's line: the break took the empty text, and the tab went on in a line after
      // the break, which the RVF reader makes a paragraph start (the saved file read back to
      // other bytes).
      {4500022, {1, 3, 5, 6, 8, 9, 12, 13, 14, 15, 16, 17, 22, 24, 26}, "paste a list fragment", "pasted at 5,1"},
      // A nested step that set a picture's size and deleted paragraphs after it, redone: the
      // deletion, replayed first, named only the first item it removed, and the range ended
      // short of the removed items, so that lines after them kept their old places.
      {3100605, {2, 9, 14, 15, 19, 35}, "nested step", "picture size"},
      // A range dragged away that took the start of a paragraph that did not wrap: the rest of that
      // paragraph, whose lines held the document's width, went on in the wrapping paragraph where
      // the range began, and the document kept its width.
      {3500156, {0, 4, 5, 6, 7, 9, 23, 25, 26, 34}, "drag and drop", "drag and drop 17,29"},
      // A character typed next to the one a step before had typed, in a step of its own: its redo
      // joined the typing to that step, and undoing as many steps as were taken left one undone.
      {3700489, {2, 3, 4, 5, 7, 8, 9}, "editor keys", "editor key kind 3"},
      // A page break put at the start of a list item's line-break line: the lines after it in
      // the paragraph went with it out of the list's indent, and one of them, which did not wrap,
      // had held the document's width; only the broken line was measured, and the document kept
      // its width.
      {8103780, {0, 1, 2, 7, 8, 10, 11, 15, 17, 19, 23, 24, 28, 29, 31, 33, 36, 37}, "insert a page break",
       "insert a page break 10,1"},
  });
}

}  // namespace
