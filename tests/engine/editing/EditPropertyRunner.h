// The runner of the edit property (see EditPropertyTest.cpp): random documents and random edit
// steps, each one undo step, checked after each step against undo, redo and a fresh load, and
// shrunk to the shortest list of steps that still fails. A test program runs it through a fixture
// derived from EditPropertyRunner, which may add operations and prepare the world of each run
// (PrepareWorld: the style sheet's lists, the context's table maker), check more after each undo
// and redo (ReplayFault) and let what a replay posts run (Settle).
//
// EDIT_PROPERTY_SEED=n runs seed n alone, EDIT_PROPERTY_STEPS=n sets the steps per seed,
// EDIT_PROPERTY_SEEDS=a-b runs seeds a to b, EDIT_PROPERTY_ONLY=i,j,... runs only those steps of
// the seed. EDIT_PROPERTY_TRACE=1 prints each step with the document before it (and after a
// failing one); FRESH_LOAD_ROWS=1 prints both layouts of a fresh-load mismatch;
// EDIT_PROPERTY_COUNTS=1 prints how often the steps reached the shapes they are there for;
// EDIT_PROPERTY_SURVEY=1 reports every failing seed without shrinking.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EditStepGenerator.h"
#include "FreshLoadCheck.h"
#include "RVEdit.h"


inline Integer EditPropertyEnvNumber(const char* Name, Integer Default) {
  const char* v = std::getenv(Name);
  return v && *v ? Integer(std::strtol(v, nullptr, 10)) : Default;
}

inline std::vector<Integer> EditPropertyEnvList(const char* Name) {
  std::vector<Integer> r;
  const char* v = std::getenv(Name);
  if (!v) return r;
  std::stringstream s(v);
  std::string part;
  while (std::getline(s, part, ','))
    if (!part.empty()) r.push_back(Integer(std::strtol(part.c_str(), nullptr, 10)));
  return r;
}

// One seed's run: the steps that ran, what failed ("" when nothing) and at which step; the
// operation of each step that had a place, with what it did (its log).
struct TSeedRun {
  std::string Fault;
  Integer FailedStep = -1;
  std::string History, Items;
  std::map<std::string, Integer> Applied;
  std::vector<std::pair<std::string, std::string>> Done;
  // Whether a step ran Operation and had a place, its log holding Did.
  bool Reached(const std::string& Operation, const std::string& Did) const {
    return std::any_of(Done.begin(), Done.end(), [&](const auto& d) {
      return d.first == Operation && d.second.find(Did) != std::string::npos;
    });
  }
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
    AddNumberedList(Style, 24);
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


class EditPropertyRunner : public ::testing::Test {
 protected:
  EditPropertyRunner() {
    RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
    for (const TEditOperation& op : Ops) TotalWeight += op.Weight;
  }
  // The shared loader goes with the runs: a later test's checks start from a new one.
  ~EditPropertyRunner() override { FreshLoaderSlot().reset(); }

  // Runs the steps Steps of Seed on a new random document.
  TSeedRun Run(uint32_t Seed, const std::vector<Integer>& Steps) {
    TSeedRun r;
    World = std::make_unique<TEditWorld>();
    RUrozEzadEdit& Control = World->Control;
    TRVEditRVData& Data = *Control.EditData();
    TEditContext c(Data, Seed);
    c.FreshLoads = true;
    c.KeepLayout = KeepsLayout();
    PrepareWorld(*World, c);
    BuildRandomDocument(c);
    Control.Format();
    // A run without undo makes its steps and compares each with a fresh load, nothing more.
    const bool noUndo = WithoutUndo(Seed);
    if (noUndo) Control.SetUndoLimit(0);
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
        // The layouts that the undo and the redo leave are those of the documents before and after
        // the step, which a fresh load gave: the one before, and the one after where the step
        // formatted itself and was compared with a fresh load then; the others are compared with
        // a fresh load after the redo.
        const std::vector<std::string> layoutBefore = FreshLoadLayoutRows(Control);
        std::vector<std::string> layoutAfter;
        bool replayed = false;
        if (noUndo) {
          done = op->Apply(c);
          // As the undoable steps are: formatted whole unless the step laid itself out.
          if (!c.FreshLoaded) Data.Format(true, false);
        } else {
          fault = RunUndoableStep(
              Data,
              [&] {
                done = op->Apply(c);
                if (std::getenv("EDIT_PROPERTY_TRACE")) std::fprintf(stderr, "  %s\n", c.Log.c_str());
                if (c.FreshLoaded) layoutAfter = FreshLoadLayoutRows(Control);
              },
              [&](bool Redo) {
                replayed = true;
                const std::string f = ReplayFault(*World);
                if (!Redo)
                  return f + LayoutRowsFault(FreshLoadLayoutRows(Control), layoutBefore, "undone", "before the step");
                if (!layoutAfter.empty())
                  return f + LayoutRowsFault(FreshLoadLayoutRows(Control), layoutAfter, "redone", "after the step");
                return f + FreshLoadFault(Control);
              },
              [&] { Settle(*World); }, [&] { return c.KeepLayout && c.FreshLoaded; });
        }
        // A step that recorded nothing was not replayed: it is compared with a fresh load once
        // formatted whole, unless it formatted itself and was compared already.
        if (fault.empty() && !replayed && !c.FreshLoaded)
          if (std::string f = FreshLoadFault(Control); !f.empty()) fault = "fresh load after the step: " + f;
        // The selection is checked where an undo or a redo placed it: the steps work on the data
        // and leave the caret's draw item to the editor's next move.
        if (fault.empty() && !noUndo) fault = SelectionFault(Data);
        if (fault.empty() && ItemLayoutCheck().Shapes)
          for (const std::string& shape : ItemLayoutCheck().Shapes(Data)) ++PasteShapes()["steps checked with " + shape];
      } catch (const Exception& e) {
        fault = "raised " + std::string(e.what());
      }
      history << "  step " << step << ": " << op->Name << (done || !fault.empty() ? ": " + c.Log : " (no place)") << "\n";
      // A crash prints no report: EDIT_PROPERTY_TRACE shows each step as it ends.
      if (std::getenv("EDIT_PROPERTY_TRACE")) std::fprintf(stderr, "%s%s", r.Items.c_str(), history.str().c_str() + traced);
      traced = history.str().size();
      if (done) {
        ++r.Applied[op->Name];
        r.Done.emplace_back(op->Name, c.Log);
      }
      if (!fault.empty()) {
        if (std::getenv("EDIT_PROPERTY_TRACE")) std::fprintf(stderr, "after the step:\n%s", DescribeItems(Data).c_str());
        r.Fault = fault;
        r.FailedStep = step;
        r.History = history.str();
        return r;
      }
    }
    r.History = history.str();
    if (noUndo) return r;
    // Every step undone gives the first document; every one redone the last.
    const std::string last = FreshLoadSavedBytes(Control);
    const Integer recorded = Data.UndoList->Count() - firstSteps;
    for (Integer n = 0; n < recorded; ++n) {
      Control.Undo();
      Settle(*World);
    }
    if (FreshLoadSavedBytes(Control) != first) r.Fault = "undoing every step did not give the first document; ";
    if (std::string f = FreshLoadFault(Control); !f.empty()) r.Fault += "after undoing every step: " + f;
    for (Integer n = 0; n < recorded; ++n) {
      Control.Redo();
      Settle(*World);
    }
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

  // Runs Seed's steps 0 .. StepCount - 1, or Only; a failure is shrunk and reported. Answers the
  // run.
  TSeedRun Check(uint32_t Seed, Integer StepCount, std::vector<Integer> Only = {}) {
    std::vector<Integer> steps = Only;
    if (steps.empty())
      for (Integer s = 0; s < StepCount; ++s) steps.push_back(s);
    TSeedRun r = Run(Seed, steps);
    for (const auto& [name, n] : r.Applied) Applied[name] += n;
    if (r.Fault.empty()) return r;
    if (std::getenv("EDIT_PROPERTY_SURVEY")) {
      ADD_FAILURE() << "seed " << Seed << " step " << r.FailedStep << ": " << r.Fault.substr(0, 300);
      return r;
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
    return r;
  }

  // Shrunk failures that a run once found: a seed, the steps that showed the fault and the
  // operation (with a part of its log) that reached it. A seed replays its steps through the
  // weights of the operation table: an operation added or a weight changed points every seed at
  // other steps, and then these cases must be found again (the fault put back, the runs surveyed
  // with EDIT_PROPERTY_SURVEY, the failures shrunk); a case that no longer reaches its operation
  // fails. Where the run counts the shape a case was kept for (PasteShapes: what a step did, not
  // what it asked for), Shape names it and the case must reach it too.
  struct TShrunkCase {
    uint32_t Seed;
    std::vector<Integer> Steps;
    const char* Operation;
    const char* Did;
    const char* Shape = nullptr;
  };
  void CheckShrunkCases(const std::vector<TShrunkCase>& Cases) {
    for (const TShrunkCase& k : Cases) {
      const Integer shapesBefore = k.Shape ? PasteShapes()[k.Shape] : 0;
      const TSeedRun r = Check(k.Seed, 0, k.Steps);
      EXPECT_TRUE(r.Reached(k.Operation, k.Did)) << "seed " << k.Seed << " no longer reaches \"" << k.Operation
                                                 << "\" (" << k.Did << "):\n" << r.History;
      if (k.Shape) {
        EXPECT_GT(PasteShapes()[k.Shape], shapesBefore)
            << "seed " << k.Seed << " no longer reaches its shape, " << k.Shape << ":\n" << r.History;
      }
    }
  }

  // Runs seeds From .. To of a block of seeds, Steps each (EDIT_PROPERTY_SEEDS=a-b runs seeds a
  // to b in the first block instead, EDIT_PROPERTY_SEED and EDIT_PROPERTY_ONLY one seed's steps),
  // and prints what the generators reached when EDIT_PROPERTY_COUNTS is set; answers how many
  // seeds it ran.
  Integer RunSeeds(Integer Block, Integer From, Integer To, Integer Steps) {
    if (const Integer onlySeed = EditPropertyEnvNumber("EDIT_PROPERTY_SEED", -1); onlySeed >= 0) {
      if (Block == 0) Check(uint32_t(onlySeed), Steps, EditPropertyEnvList("EDIT_PROPERTY_ONLY"));
      return 0;
    }
    if (const char* range = std::getenv("EDIT_PROPERTY_SEEDS"); range && *range) {
      if (Block != 0) return 0;
      From = Integer(std::strtol(range, nullptr, 10));
      const char* dash = std::strchr(range, '-');
      To = dash ? Integer(std::strtol(dash + 1, nullptr, 10)) : From;
    }
    for (Integer seed = From; seed <= To && (!HasFailure() || std::getenv("EDIT_PROPERTY_SURVEY")); ++seed)
      Check(uint32_t(seed), Steps);
    if (std::getenv("EDIT_PROPERTY_COUNTS")) {
      for (const auto& [shape, n] : PasteShapes()) std::printf("%s: %d\n", shape.c_str(), int(n));
      for (const auto& [name, n] : Applied) std::printf("applied in this block, %s: %d\n", name.c_str(), int(n));
    }
    return To - From + 1;
  }

  // What a run adds to its world and to the context of its steps before the document is built.
  virtual void PrepareWorld(TEditWorld& World, TEditContext& Context) {}
  // Whether the checks leave the layout of each step to its undo, comparing it with a fresh load
  // of a copy only (see TEditContext::KeepLayout).
  virtual bool KeepsLayout() const { return false; }
  // Whether Seed runs in an editor without undo.
  virtual bool WithoutUndo(uint32_t Seed) const { return false; }
  // What is wrong after an undo or a redo besides the layout ("" when nothing; each fault ended
  // by "; ").
  virtual std::string ReplayFault(TEditWorld& World) { return ""; }
  // Runs after every undo and redo, as part of it: a run whose steps a cell editor replays through
  // posted messages lets them run here.
  virtual void Settle(TEditWorld& World) {}

  std::unique_ptr<TEditWorld> World;
  std::vector<TEditOperation> Ops = EditOperations();
  Integer TotalWeight = 0;
  std::map<std::string, Integer> Applied;
};
