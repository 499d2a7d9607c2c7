// An edited document checked against an independent load of itself: a second editor of the same
// size and style sheet reads the first one's saved RVF and formats it whole. Its draw items must
// be those that the edits left (every place, size, item and offset, and the document height), its
// notes and list markers, those in tables included, must show the same numbers, what its items
// hold must be laid out the same where the program checks that (every table's cells, see
// ItemLayoutCheck), and its own saved RVF must be the bytes it read.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DLines.h"
#include "EditTestDocs.h"
#include "RVDataRootProps.h"
#include "RVDocParams.h"
#include "RVEdit.h"
#include "RVStyle.h"

// Text RVF with the layout and the document's properties. The style sheet stays out: both
// editors share it.
inline TRVFOptions FreshLoadRVFOptions() {
  return TRVFOptions{rvfoSavePicturesBody, rvfoSaveControlsBody, rvfoSaveLayout,   rvfoLoadLayout,
                     rvfoSaveDocProperties, rvfoLoadDocProperties, rvfoSaveDocObjects, rvfoLoadDocObjects};
}

inline std::string FreshLoadSavedBytes(TCustomVazeVeda& V) {
  const TRVFOptions old = V.RVFOptions();
  V.SetRVFOptions(FreshLoadRVFOptions());
  TRVMemoryStream s;
  V.SaveRVFToStream(s, false);
  V.SetRVFOptions(old);
  return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// What a reader of the screen sees of the draw items, one entry each, and the document height;
// the number each note and list marker shows; the layout of what the items hold.
inline std::vector<std::string> FreshLoadLayoutRows(TCustomVazeVeda& V) {
  std::vector<std::string> r;
  TCustomRVFormattedData* d = V.RVData;
  for (Integer i = 0; i < d->DrawItems.Count(); ++i) {
    const TRVDrawLineInfo* x = d->DrawItems[i];
    std::ostringstream o;
    o << "#" << i << " item " << x->ItemNo << " offs " << x->Offs << " len " << x->TextLength << " at " << x->Left
      << "," << x->Top << " size " << x->Width << "x" << x->Height;
    r.push_back(o.str());
  }
  r.push_back("document height " + std::to_string(d->DocumentHeight));
  const std::vector<TNumberedItem> numbers = NumberedItems(*d);
  for (size_t i = 0; i < numbers.size(); ++i)
    r.push_back("number " + std::to_string(i) + (numbers[i].Nested ? " (in a table) " : " ") +
                std::to_string(numbers[i].Counter) + " '" + UnicodeToUTF8(numbers[i].Shown) + "'");
  if (ItemLayoutCheck().Rows)
    for (std::string& row : ItemLayoutCheck().Rows(*d)) r.push_back(std::move(row));
  return r;
}

// Where layout rows Kept differ from Made ("" where they do not): the first row that differs,
// ended as every fault of these checks is ("; ").
inline std::string LayoutRowsFault(const std::vector<std::string>& Kept, const std::vector<std::string>& Made,
                                   const char* KeptName, const char* MadeName) {
  if (Kept == Made) return "";
  if (std::getenv("FRESH_LOAD_ROWS"))
    for (size_t i = 0; i < std::max(Kept.size(), Made.size()); ++i)
      std::fprintf(stderr, "%-60s | %s\n", i < Kept.size() ? Kept[i].c_str() : "", i < Made.size() ? Made[i].c_str() : "");
  for (size_t i = 0;; ++i) {
    const std::string a = i < Kept.size() ? Kept[i] : "(none)", b = i < Made.size() ? Made[i] : "(none)";
    if (a != b) return "layout: " + RowsDiffer(a, b, KeptName, MadeName) + "; ";
  }
}

// Loads the saved RVF of edited documents into an editor of its own, kept for many checks (a new
// editor for each would cost more than the edits); what a load does not set is cleared first.
class TFreshLoader {
 public:
  // "" when Editor's layout rows (FreshLoadLayoutRows) are those of a fresh load of its saved
  // RVF, formatted whole, and that load saves the same bytes; else what differs first.
  std::string Fault(TCustomVazeVedaEdit& Editor) {
    const std::string saved = FreshLoadSavedBytes(Editor);
    Fresh.Clear();
    // A page setup that an earlier load made must go, not only be reset: one that exists is saved.
    if (TRVDataRootProperties* props = Fresh.RVData->GetRootProperties()) {
      props->SetDocParameters(nullptr);
      props->GetDocProperties()->Clear();
    }
    Fresh.SetStyle(Editor.Style());
    Fresh.SetOptions(Editor.Options());
    Fresh.SetBounds(Editor.Left(), Editor.Top(), Editor.Width(), Editor.Height());
    Fresh.SetVSmallStep(Editor.VSmallStep());
    Fresh.SetVScrollVisible(Editor.VScrollVisible());
    Fresh.SetRVFOptions(FreshLoadRVFOptions());
    TRVMemoryStream in;
    in.WriteString(saved);
    in.SetPosition(0);
    if (!Fresh.LoadRVFFromStream(in)) return "the saved RVF does not load";
    Fresh.Format();
    std::ostringstream o;
    o << LayoutRowsFault(FreshLoadLayoutRows(Editor), FreshLoadLayoutRows(Fresh), "edited", "fresh load");
    if (const std::string again = FreshLoadSavedBytes(Fresh); again != saved) {
      o << "the saved RVF reloads to other bytes; ";
      // FRESH_LOAD_DEBUG=path keeps both (path.saved, path.reloaded) for a look.
      if (const char* debug = std::getenv("FRESH_LOAD_DEBUG")) {
        std::ofstream(std::string(debug) + ".saved", std::ios::binary) << saved;
        std::ofstream(std::string(debug) + ".reloaded", std::ios::binary) << again;
      }
    }
    // Nothing of the style sheet stays in use here once the check is done.
    Fresh.Clear();
    Fresh.SetStyle(nullptr);
    return o.str();
  }

 private:
  RUrozEzadEdit Fresh{nullptr};
};

// The shared loader lives until the tests are done: it goes before the program ends, while the
// application its control belongs to still exists (a static would be destroyed after it).
inline std::unique_ptr<TFreshLoader>& FreshLoaderSlot() {
  static std::unique_ptr<TFreshLoader> loader;
  return loader;
}

class TFreshLoaderCleanup : public ::testing::Environment {
 public:
  void TearDown() override { FreshLoaderSlot().reset(); }
};
inline ::testing::Environment* const FreshLoaderCleanupEnvironment =
    ::testing::AddGlobalTestEnvironment(new TFreshLoaderCleanup);

inline std::string FreshLoadFault(TCustomVazeVedaEdit& Editor) {
  std::unique_ptr<TFreshLoader>& loader = FreshLoaderSlot();
  if (!loader) loader = std::make_unique<TFreshLoader>();
  return loader->Fault(Editor);
}
