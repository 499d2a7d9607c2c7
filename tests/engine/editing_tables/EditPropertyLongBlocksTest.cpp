// The edit property (tests/engine/editing/EditPropertyRunner.h) with long blocks among the steps:
// pastes of hundreds of paragraphs and deletions of a quarter to a half of a document that they
// made long, each undone and redone with the other steps. The documents and the blocks hold
// tables whose cells hold notes, numbered paragraphs and now and then a table of their own, and
// paragraphs of a numbered list whose markers are as wide as their numbers: a block or a deletion
// renumbers the notes and markers after it, in the document and in the cells, to numbers of
// another width.
//
// Every layout compared (with a fresh load, with a whole format) takes in every table's cells, at
// any depth, and those of an open cell editor, with the numbers shown in them (see
// TableLayoutChecks.cpp).
//
// CI runs seeds 1 to 24 in blocks of 6, 30 steps each, and every block expects each shape below to
// have happened (a step the editor refused counts as refused, not as its shape);
// EDIT_PROPERTY_SEEDS=a-b runs seeds a to b, EDIT_PROPERTY_COUNTS=1 prints what they reached.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/editing/EditPropertyRunner.h"
#include "engine/editing_tables/EditRunTables.h"

namespace {

class EditPropertyLongBlocksTest : public EditPropertyRunner {
 protected:
  EditPropertyLongBlocksTest() {
    // About one step in five is a long one.
    AddLongBlockOperations(Ops, TotalWeight / 8);
    TotalWeight += 2 * (TotalWeight / 8);
  }
  void PrepareWorld(TEditWorld& World, TEditContext& Context) override {
    Context.NumberedListNo = AddWideningNumberedList(World.Style);
    Context.NewTable = [](TEditContext& C, TCustomRVData& Owner) { return NewRandomTable(C, Owner, 0); };
  }
};
class EditPropertyLongBlocks : public EditPropertyLongBlocksTest, public ::testing::WithParamInterface<Integer> {};

TEST_P(EditPropertyLongBlocks, LongBlocksAreUndoneAndRedoneExactly) {
  const Integer from = 1 + GetParam() * 6;
  PasteShapes().clear();
#ifdef RV_SANITIZED_TESTS
  RunSeeds(GetParam(), from, from, EditPropertyEnvNumber("EDIT_PROPERTY_STEPS", 30));
#else
  // Each shape the steps are there for happened, as the step's own result shows.
  if (RunSeeds(GetParam(), from, from + 5, EditPropertyEnvNumber("EDIT_PROPERTY_STEPS", 30)) >= 6 && !HasFailure()) {
    for (const char* shape :
         {"long blocks pasted", "long blocks pasted over a selection",
          "long blocks with tables holding notes or markers pasted",
          "long blocks pasted that renumbered a marker or note to another width",
          "long blocks pasted that renumbered a marker or note in a table to another width", "long selections deleted",
          "long selections deleted with numbered markers", "long selections deleted with tables holding notes or markers",
          "long selections deleted that renumbered a marker or note to another width",
          "long selections deleted that renumbered a marker or note in a table to another width",
          "steps checked with tables", "steps checked with nested tables",
          "caret moves that ended in a cell, checked with its editor open"})
      EXPECT_GE(PasteShapes()[shape], 1) << shape;
  }
#endif
}

INSTANTIATE_TEST_SUITE_P(Seeds, EditPropertyLongBlocks, ::testing::Range<Integer>(0, 4));

// Shrunk failures that these runs once found (see TShrunkCase).
TEST_F(EditPropertyLongBlocksTest, ShrunkCasesHold) {
  CheckShrunkCases({
      // A block of notes pasted before a table with notes in its cells: the table's notes took
      // two-digit numbers and kept the widths of one-digit ones (the renumbered range was laid
      // out at its own level, and a table whose width stays kept its layout).
      {11, {10}, "paste a long block", "", "long blocks with tables holding notes or markers pasted"},
      // A paragraph style applied over tables, cell by cell in a hidden editor that numbered the
      // cells' notes and markers in lists of its own, from 1.
      {1, {8, 13, 19}, "apply paragraph style", "apply paragraph style"},
      // A style sheet changed and text styles renumbered, undone: the cells of tables kept the
      // lines of the styles before the undo.
      {16, {9}, "style sheet", ""},
      {5, {8, 20}, "renumber styles", "renumber text styles"},
      // A deletion that took a bulleted paragraph before numbered ones: the numbered paragraph
      // left after it was passed over by the search for the renumbered markers.
      {803, {7, 8, 9, 10, 11, 13}, "delete a long selection", "", "long selections deleted with numbered markers"},
      // A paragraph style given to the cells of a table that held the document's width, and one
      // converted over a table's own paragraph without its cells: the document, and the table,
      // kept their old widths.
      {29, {1, 3, 4, 5, 7, 8}, "editor calls", "editor call 7"},
      {106, {22, 23}, "apply paragraph style", "convert paragraph style"},
      // A deletion up to a table, which then stood in the deletion's own paragraph: its notes
      // took new numbers and its cells kept the old ones' widths.
      {661, {1, 2, 3}, "delete a long selection", "", "long selections deleted with tables holding notes or markers"},
      // A bulleted fragment pasted into an empty numbered line: the line's list lost a marker,
      // and its last number a digit, unseen.
      {758, {0, 1, 3, 5, 6, 8, 9, 13, 15, 16, 18}, "paste a list fragment", "enter after"},
      // A paragraph style applied over tables, redone: a table of two columns (one of them in a
      // cell) laid out a pixel apart from a fresh load of the document (376/324 where a fresh load
      // gives 377/323): the cells kept the minimums the hidden editor had measured on its canvas.
      {200, {6, 9, 24, 25}, "apply paragraph style", "apply paragraph style"},
      {29, {1, 3, 5, 7, 8}, "editor calls", "editor call 7"},
      {516, {8, 9, 14, 15, 18}, "apply paragraph style", "apply paragraph style"},
      // The document's reading order turned after a long block with tables was pasted, and the
      // turn undone and redone: the cells kept the lines laid out in the other order.
      {751, {18, 19}, "editor property", "editor property 2"},
  });
}

}  // namespace
