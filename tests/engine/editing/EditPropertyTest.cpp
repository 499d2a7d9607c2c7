// The edit property: random documents, random edit steps of the undoable primitives, each one
// undo step. After each step the document keeps its invariants; Undo gives back the document as
// it was (its RVF text), Redo the document after the step; after every replay the draw items are
// those of a fresh format, and the whole document was formatted only when a record asked for it.
//
// CI runs fixed seeds. EDIT_PROPERTY_SEED=n runs seed n alone, EDIT_PROPERTY_STEPS=n sets the
// steps per seed; a failure prints its seed and its steps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "EditStepGenerator.h"
#include "RVEdit.h"

namespace {

class EditPropertyTest : public ::testing::Test {
 protected:
  EditPropertyTest() {
    RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
    PrepareEditStyle(Style);
    Control.SetStyle(&Style);
    Control.SetBounds(0, 0, 600, 400);
    Control.SetVSmallStep(10);
    Control.SetVScrollVisible(false);
    // A numbered list, whose markers change width with their numbers.
    TRVListInfo* numbered = Style.ListStyles()->Add();
    for (Integer n = 0; n < 2; ++n) {
      TRVListLevel* level = numbered->Levels()->Add();
      level->SetListType(rvlstDecimal);
      level->SetFormatString(n == 0 ? u"%0:s." : u"%0:s.%1:s.");
      level->SetLeftIndent(24 + 24 * n);
    }
    // Style application converts to the style it is given.
    Control.FCurStyleConversion = [](TObject*, Integer, Integer, Integer UserData, bool, Integer& NewStyleNo) {
      NewStyleNo = UserData;
    };
  }
  TRVStyle Style;
  // The editor control, so that its own properties and its frame around every change take part.
  RUrozEzadEdit Control{nullptr};
  TRVEditRVData& Data = *Control.EditData();
};

Integer EnvNumber(const char* Name, Integer Default) {
  const char* v = std::getenv(Name);
  return v && *v ? Integer(std::strtol(v, nullptr, 10)) : Default;
}

TEST_F(EditPropertyTest, RandomStepsAreUndoneAndRedoneExactly) {
  const std::vector<TEditOperation> ops = EditOperations();
  Integer totalWeight = 0;
  for (const TEditOperation& op : ops) totalWeight += op.Weight;
  const Integer steps = EnvNumber("EDIT_PROPERTY_STEPS", 200);
  const Integer onlySeed = EnvNumber("EDIT_PROPERTY_SEED", -1);
  std::vector<uint32_t> seeds;
  if (onlySeed >= 0)
    seeds.push_back(uint32_t(onlySeed));
  else {
    for (uint32_t s = 1; s <= 12; ++s) seeds.push_back(s);
    // Seeds that once found faults the first ones miss: a replay that moved the document's
    // width, a nested step whose later records removed items, renumbered notes below an edit.
    for (uint32_t s : {38u, 629u, 787u}) seeds.push_back(s);
  }

  std::map<std::string, Integer> applied;
  for (uint32_t seed : seeds) {
    Data.Clear();
    TEditContext c(Data, seed);
    BuildRandomDocument(c);
    Control.Format();
    ASSERT_EQ(DocInvariantFault(Data), "") << "seed " << seed << ": the random document";
    std::ostringstream history;
    for (Integer step = 0; step < steps; ++step) {
      Integer r = c.Pick(totalWeight);
      const TEditOperation* op = &ops[0];
      for (const TEditOperation& o : ops) {
        if (r < o.Weight) {
          op = &o;
          break;
        }
        r -= o.Weight;
      }
      c.Log.clear();
      const std::string items = DescribeItems(Data);
      bool done = false;
      std::string fault;
      try {
        fault = RunUndoableStep(Data, [&] { done = op->Apply(c); });
      } catch (const Exception& e) {
        fault = "raised " + std::string(e.what());
      }
      history << "  step " << step << ": " << op->Name << (done || !fault.empty() ? ": " + c.Log : " (no place)") << "\n";
      if (done) ++applied[op->Name];
      ASSERT_EQ(fault, "") << "seed " << seed << " (EDIT_PROPERTY_SEED=" << seed << "), steps:\n"
                           << history.str() << "the document before the last step:\n"
                           << items;
    }
  }
  // Every operation was drawn, and had a place, many times.
  if (onlySeed < 0)
    for (const TEditOperation& op : ops) EXPECT_GE(applied[op.Name], 10) << op.Name;
}

}  // namespace
