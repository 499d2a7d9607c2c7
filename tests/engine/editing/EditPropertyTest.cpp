// The edit property: random documents, random edit steps (the undoable primitives, the editing
// document's operations and the editor's public calls), each one undo step. After each step the
// document keeps its invariants; Undo gives back the document as it was (its RVF text), Redo the
// document after the step; after every replay the draw items are those of a fresh format, and
// the whole document was formatted only when a record asked for it. The draw items that an edit
// leaves are those of a second editor that loads the saved RVF and formats it whole, and that RVF
// reloads to the same bytes. At the end, undoing every step gives the first document back and
// redoing them all the last one.
//
// Every step draws from a generator of its own (seeded by the seed and the step's number), so a
// failing run can be replayed with steps left out: a failure is shrunk to the shortest list of
// steps that still fails, which is printed as a case for the table below.
//
// CI runs fixed seeds. EDIT_PROPERTY_SEED=n runs seed n alone, EDIT_PROPERTY_STEPS=n sets the
// steps per seed, EDIT_PROPERTY_SEEDS=a-b runs seeds a to b, EDIT_PROPERTY_ONLY=i,j,... runs only
// those steps of the seed. EDIT_PROPERTY_TRACE=1 prints each step with the document before it
// (and after a failing one); FRESH_LOAD_ROWS=1 prints both layouts of a fresh-load mismatch;
// EDIT_PROPERTY_COUNTS=1 prints how often the pastes reached the shapes they are there for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EditStepGenerator.h"
#include "FreshLoadCheck.h"
#include "RVEdit.h"

namespace {

Integer EnvNumber(const char* Name, Integer Default) {
  const char* v = std::getenv(Name);
  return v && *v ? Integer(std::strtol(v, nullptr, 10)) : Default;
}

std::vector<Integer> EnvList(const char* Name) {
  std::vector<Integer> r;
  const char* v = std::getenv(Name);
  if (!v) return r;
  std::stringstream s(v);
  std::string part;
  while (std::getline(s, part, ','))
    if (!part.empty()) r.push_back(Integer(std::strtol(part.c_str(), nullptr, 10)));
  return r;
}

// One seed's run: the steps that ran, what failed ("" when nothing) and at which step.
struct TSeedRun {
  std::string Fault;
  Integer FailedStep = -1;
  std::string History, Items;
  std::map<std::string, Integer> Applied;
};

// The style sheet and the editor of one run, made anew for each so that nothing of one run (the
// editor's properties, the style sheet's) reaches the next.
struct TEditWorld {
  TEditWorld() {
    PrepareEditStyle(Style);
    // Paragraphs aligned right and justified, with space around: lines that move when their
    // paragraph changes its style.
    TParaInfo* p = Style.ParaStyles()->Add();
    p->SetAlignment(rvaRight);
    p->SetSpaceAfter(5);
    p = Style.ParaStyles()->Add();
    p->SetAlignment(rvaJustify);
    p->SetLeftIndent(15);
    p->SetFirstIndent(10);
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
    // The application's conversions give the style they are handed.
    Control.FOnStyleConversion = [](TObject*, Integer, Integer UserData, bool, Integer& NewStyleNo) {
      NewStyleNo = UserData;
    };
    Control.FOnParaStyleConversion = Control.FOnStyleConversion;
  }
  TRVStyle Style;
  // The editor control, so that its own properties and its frame around every change take part.
  RUrozEzadEdit Control{nullptr};
};

// Seeds whose runs still fail (open), left out of the blocks below until their fault is mended;
// none at present.
const std::set<Integer> kOpenSeeds = {};

class EditPropertyTest : public ::testing::Test {
 protected:
  EditPropertyTest() {
    RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
    for (const TEditOperation& op : Ops) TotalWeight += op.Weight;
  }
  // The shared loader goes with the runs: a later test's checks start from a new one.
  ~EditPropertyTest() override { FreshLoaderSlot().reset(); }

  // Runs the steps Steps of Seed on a new random document.
  TSeedRun Run(uint32_t Seed, const std::vector<Integer>& Steps) {
    TSeedRun r;
    World = std::make_unique<TEditWorld>();
    RUrozEzadEdit& Control = World->Control;
    TRVEditRVData& Data = *Control.EditData();
    TEditContext c(Data, Seed);
    c.FreshLoads = true;
    BuildRandomDocument(c);
    Control.Format();
    r.Fault = DocInvariantFault(Data) + FreshLoadFault(Control);
    if (!r.Fault.empty()) return r;
    const std::string first = FreshLoadSavedBytes(Control);
    const Integer firstSteps = Data.UndoList->Count();
    std::ostringstream history;
    size_t traced = 0;
    for (Integer step : Steps) {
      c.Rng.seed(Seed * 7919u + uint32_t(step) * 104729u + 17u);
      Integer pick = c.Pick(TotalWeight);
      const TEditOperation* op = &Ops[0];
      for (const TEditOperation& o : Ops) {
        if (pick < o.Weight) {
          op = &o;
          break;
        }
        pick -= o.Weight;
      }
      c.Log.clear();
      c.FreshLoaded = false;
      r.Items = DescribeItems(Data);
      bool done = false;
      std::string fault;
      if (std::getenv("EDIT_PROPERTY_TRACE")) std::fprintf(stderr, "running step %d: %s\n", int(step), op->Name);
      try {
        fault = RunUndoableStep(Data, [&] {
          done = op->Apply(c);
          if (std::getenv("EDIT_PROPERTY_TRACE")) std::fprintf(stderr, "  %s\n", c.Log.c_str());
        });
        // A step that formats itself was compared with a fresh load already; the others are,
        // once formatted whole.
        if (fault.empty() && !c.FreshLoaded)
          if (std::string f = FreshLoadFault(Control); !f.empty()) fault = "fresh load after the step: " + f;
        if (fault.empty()) fault = SelectionFault(Data);
      } catch (const Exception& e) {
        fault = "raised " + std::string(e.what());
      }
      history << "  step " << step << ": " << op->Name << (done || !fault.empty() ? ": " + c.Log : " (no place)") << "\n";
      // A crash prints no report: EDIT_PROPERTY_TRACE shows each step as it ends.
      if (std::getenv("EDIT_PROPERTY_TRACE")) std::fprintf(stderr, "%s%s", r.Items.c_str(), history.str().c_str() + traced);
      traced = history.str().size();
      if (done) ++r.Applied[op->Name];
      if (!fault.empty()) {
        if (std::getenv("EDIT_PROPERTY_TRACE")) std::fprintf(stderr, "after the step:\n%s", DescribeItems(Data).c_str());
        r.Fault = fault;
        r.FailedStep = step;
        r.History = history.str();
        return r;
      }
    }
    r.History = history.str();
    // Every step undone gives the first document; every one redone the last.
    const std::string last = FreshLoadSavedBytes(Control);
    const Integer recorded = Data.UndoList->Count() - firstSteps;
    for (Integer n = 0; n < recorded; ++n) Control.Undo();
    if (FreshLoadSavedBytes(Control) != first) r.Fault = "undoing every step did not give the first document; ";
    if (std::string f = FreshLoadFault(Control); !f.empty()) r.Fault += "after undoing every step: " + f;
    for (Integer n = 0; n < recorded; ++n) Control.Redo();
    if (FreshLoadSavedBytes(Control) != last) r.Fault += "redoing every step did not give the last document; ";
    if (std::string f = FreshLoadFault(Control); !f.empty()) r.Fault += "after redoing every step: " + f;
    return r;
  }

  // A shortest list of Steps that still fails: runs of steps are left out while the run still
  // fails, halves first, then ever shorter runs down to single steps.
  std::vector<Integer> Shrink(uint32_t Seed, std::vector<Integer> Steps) {
    for (size_t chunk = std::max<size_t>(Steps.size() / 2, 1);; chunk /= 2) {
      for (size_t i = 0; i < Steps.size();) {
        std::vector<Integer> fewer = Steps;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i),
                    fewer.begin() + static_cast<std::ptrdiff_t>(std::min(i + chunk, fewer.size())));
        const TSeedRun r = Run(Seed, fewer);
        if (r.Fault.empty()) {
          i += chunk;
          continue;
        }
        // Steps after the one that failed never ran.
        if (r.FailedStep >= 0) fewer.resize(size_t(std::find(fewer.begin(), fewer.end(), r.FailedStep) - fewer.begin()) + 1);
        Steps = fewer;
      }
      if (chunk == 1) break;
    }
    return Steps;
  }

  // Runs Seed's steps 0 .. StepCount - 1, or Only; a failure is shrunk and reported.
  void Check(uint32_t Seed, Integer StepCount, std::vector<Integer> Only = {}) {
    std::vector<Integer> steps = Only;
    if (steps.empty())
      for (Integer s = 0; s < StepCount; ++s) steps.push_back(s);
    TSeedRun r = Run(Seed, steps);
    for (const auto& [name, n] : r.Applied) Applied[name] += n;
    if (r.Fault.empty()) return;
    if (std::getenv("EDIT_PROPERTY_SURVEY")) {
      ADD_FAILURE() << "seed " << Seed << " step " << r.FailedStep << ": " << r.Fault.substr(0, 300);
      return;
    }
    if (r.FailedStep >= 0) steps.resize(size_t(std::find(steps.begin(), steps.end(), r.FailedStep) - steps.begin()) + 1);
    const std::vector<Integer> shortest = Shrink(Seed, steps);
    const TSeedRun again = Run(Seed, shortest);
    std::string list;
    for (Integer s : shortest) list += (list.empty() ? "" : ",") + std::to_string(s);
    ADD_FAILURE() << "seed " << Seed << ": " << r.Fault << "\nshrunk to EDIT_PROPERTY_SEED=" << Seed
                  << " EDIT_PROPERTY_ONLY=" << list << ": " << again.Fault << "\nsteps:\n"
                  << again.History << "the document before the last step:\n"
                  << again.Items;
  }

  // Runs seeds From .. To of a block of seeds, Steps each (EDIT_PROPERTY_SEEDS=a-b runs seeds a
  // to b in the first block instead, EDIT_PROPERTY_SEED and EDIT_PROPERTY_ONLY one seed's steps),
  // and prints what the generators reached when EDIT_PROPERTY_COUNTS is set; answers how many
  // seeds it ran.
  Integer RunSeeds(Integer Block, Integer From, Integer To, Integer Steps) {
    if (const Integer onlySeed = EnvNumber("EDIT_PROPERTY_SEED", -1); onlySeed >= 0) {
      if (Block == 0) Check(uint32_t(onlySeed), Steps, EnvList("EDIT_PROPERTY_ONLY"));
      return 0;
    }
    if (const char* range = std::getenv("EDIT_PROPERTY_SEEDS"); range && *range) {
      if (Block != 0) return 0;
      From = Integer(std::strtol(range, nullptr, 10));
      const char* dash = std::strchr(range, '-');
      To = dash ? Integer(std::strtol(dash + 1, nullptr, 10)) : From;
    }
    for (Integer seed = From; seed <= To && (!HasFailure() || std::getenv("EDIT_PROPERTY_SURVEY")); ++seed)
      if (!kOpenSeeds.count(seed)) Check(uint32_t(seed), Steps);
    if (std::getenv("EDIT_PROPERTY_COUNTS")) {
      for (const auto& [shape, n] : PasteShapes()) std::printf("%s: %d\n", shape.c_str(), int(n));
      for (const auto& [name, n] : Applied) std::printf("applied in this block, %s: %d\n", name.c_str(), int(n));
    }
    return To - From + 1;
  }

  std::unique_ptr<TEditWorld> World;
  std::vector<TEditOperation> Ops = EditOperations();
  Integer TotalWeight = 0;
  std::map<std::string, Integer> Applied;
};

// CI: seeds 1 to 216 (200 and more that pass) in blocks of 27, so that the blocks run side by
// side, 50 steps each.
class EditPropertyBlock : public EditPropertyTest, public ::testing::WithParamInterface<Integer> {};

TEST_P(EditPropertyBlock, RandomStepsAreUndoneAndRedoneExactly) {
  const Integer steps = EnvNumber("EDIT_PROPERTY_STEPS", 50);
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

// Long blocks among the steps: pastes of hundreds of paragraphs and deletions of a quarter to a
// half of a document that they made long, each undone and redone with the other steps. CI runs
// seeds 1 to 24 in blocks of 6, 30 steps each; EDIT_PROPERTY_SEEDS=a-b runs seeds a to b.
class EditPropertyLongBlocksTest : public EditPropertyTest {
 protected:
  EditPropertyLongBlocksTest() {
    // About one step in five is a long one.
    AddLongBlockOperations(Ops, TotalWeight / 8);
    TotalWeight += 2 * (TotalWeight / 8);
  }
};
class EditPropertyLongBlocks : public EditPropertyLongBlocksTest, public ::testing::WithParamInterface<Integer> {};

TEST_P(EditPropertyLongBlocks, LongBlocksAreUndoneAndRedoneExactly) {
  const Integer from = 1 + GetParam() * 6;
#ifdef RV_SANITIZED_TESTS
  RunSeeds(GetParam(), from, from, EnvNumber("EDIT_PROPERTY_STEPS", 30));
#else
  RunSeeds(GetParam(), from, from + 5, EnvNumber("EDIT_PROPERTY_STEPS", 30));
#endif
}

INSTANTIATE_TEST_SUITE_P(Seeds, EditPropertyLongBlocks, ::testing::Range<Integer>(0, 4));

// Shrunk failures of the runs with long blocks.
TEST_F(EditPropertyLongBlocksTest, ShrunkCasesHold) {
  const struct {
    uint32_t Seed;
    std::vector<Integer> Steps;
  } cases[] = {
      // A long block with footnotes pasted before others, in a paste that formatted the whole
      // document (the block was wider than it): the paste recorded no range for the notes it
      // renumbered, so its undo formatted only the lines around the block, and the notes after it
      // kept the width of their two-digit numbers.
      {439, {1, 7, 8, 10, 12, 14, 15, 16}},
      {488, {0, 2, 3, 4, 5, 6, 8, 9, 11, 12, 15, 24, 25}},
  };
  for (const auto& k : cases) Check(k.Seed, 0, k.Steps);
}

// Shrunk failures that the runs above once found: a seed and the steps that showed the fault.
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
