// The 4-million-character document the document benchmarks build: 40,000 paragraphs of 100
// characters through AddNL in the 6 text styles of a default style sheet, one run per paragraph
// (styles taking turns) or several runs per paragraph (one style each, in turn).
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include "CRVData.h"
#include "RVDataRootProps.h"
#include "RVMarker.h"
#include "RVSeqItem.h"
#include "RVStyle.h"

// A root document; it keeps its marker and sequence lists, as a viewer's document does.
class TBenchRVData : public TCustomRVData {
  RV_DECLARE_CLASS(TBenchRVData)
 public:
  explicit TBenchRVData(TRVStyle* style, TRVDataRootProperties* props = nullptr) : FStyle(style), FProps(props) {}
  ~TBenchRVData() override { Clear(); }
  TRVFlags GetFlags() override { return {rvflRoot}; }
  void SetFlags(TRVFlags) override {}
  TRVStyle* GetRVStyle() override { return FStyle; }
  TRVDataRootProperties* GetRootProperties() override { return FProps; }
  TRVMarkerList* GetMarkers(bool AllowCreate) override {
    if (!FMarkers && AllowCreate) FMarkers = std::make_unique<TRVMarkerList>();
    return FMarkers.get();
  }
  void DestroyMarkers() override { FMarkers.reset(); }
  TRVSeqList* GetSeqList(bool AllowCreate) override {
    if (!FSeqs && AllowCreate) FSeqs = std::make_unique<TRVSeqList>();
    return FSeqs.get();
  }
  void DestroySeqList() override { FSeqs.reset(); }

 private:
  TRVStyle* FStyle;
  TRVDataRootProperties* FProps;
  std::unique_ptr<TRVMarkerList> FMarkers;
  std::unique_ptr<TRVSeqList> FSeqs;
};

// Each benchmark program is one source file, which defines the class once.
RV_IMPLEMENT_CLASS(TBenchRVData, TCustomRVData)

namespace bench_document {

constexpr int kParagraphs = 40000;
constexpr int kParaChars = 100;
constexpr int kStyles = 6;

// The texts of the runs, made once: the benchmarks measure the document, not making strings.
inline std::vector<std::u16string> Runs(int runsPerPara) {
  const std::u16string source =
      u"The quick brown fox jumps over the lazy dog; 0123456789 \u00E9t\u00E9, na\u00EFve text for a paragraph. ";
  std::vector<std::u16string> runs;
  runs.reserve(static_cast<size_t>(kParagraphs) * runsPerPara);
  size_t pos = 0;
  for (int p = 0; p < kParagraphs; ++p) {
    int left = kParaChars;
    for (int r = 0; r < runsPerPara; ++r) {
      int len = r + 1 == runsPerPara ? left : kParaChars / runsPerPara;
      left -= len;
      std::u16string s(static_cast<size_t>(len), u' ');
      for (int i = 0; i < len; ++i) s[i] = source[pos++ % source.size()];
      runs.push_back(std::move(s));
    }
  }
  return runs;
}

inline void Build(TCustomRVData& doc, const std::vector<std::u16string>& runs, int runsPerPara) {
  size_t k = 0;
  for (int p = 0; p < kParagraphs; ++p)
    for (int r = 0; r < runsPerPara; ++r)
      doc.AddNL(runs[k++], runsPerPara == 1 ? p % kStyles : r % kStyles, r == 0 ? p % 2 : -1);
}

// The main of a benchmark program whose iterations free a document and make another: the heap is
// not handed back to the system between iterations, as a running editor keeps the memory of the
// documents it freed, so that the repeated runs measure the document code rather than the
// system's page faults.
inline int RunKeepingHeap(int argc, char** argv) {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Times deleting the middle half of the items of documents that Build makes (untimed), as an
// editor deletes a selection.
template <typename TBuild>
void TimeDeletingTheMiddleHalf(benchmark::State& state, TBuild Build) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<TBenchRVData> doc = Build();
    state.ResumeTiming();
    doc->DeleteItems(doc->ItemCount() / 4, doc->ItemCount() / 2);
    benchmark::DoNotOptimize(doc->ItemCount());
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

}  // namespace bench_document
